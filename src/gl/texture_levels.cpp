// An embedded DDS texture decoded for upload, with its full mip chain.
#include "gl/texture_levels.h"

#include "d3dx/dds_parser.h"
#include "d3dx/texel_image.h"

// Parses the DDS data, decodes its top level and derives each smaller level from the one before
// it. The output is cleared only after parsing succeeds, so a refused file leaves *levels as it
// was.
bool DecodeTextureLevels(const void* dds, std::size_t size, std::vector<TextureLevel>* levels, std::string* error) {
  DdsImage image;
  const DdsError parsed = ParseDds(dds, size, &image);
  if (parsed != DDS_OK) {
    *error = DdsErrorText(parsed);
    return false;
  }
  levels->clear();
  TextureLevel top;
  top.width = image.width;
  top.height = image.height;
  // Widened before multiplying, since 65536 x 65536 would wrap to 0 in 32 bits.
  top.texels.resize(static_cast<std::size_t>(image.width) * image.height);
  DecodeDdsTexels(image, top.texels.data());
  levels->push_back(std::move(top));
  const std::uint32_t chain = FullMipChainLength(image.width, image.height);
  for (std::uint32_t level = 1; level < chain; ++level) {
    // This reference dies when push_back reallocates, so next is finished before it is added.
    const TextureLevel& source = levels->back();
    TextureLevel next;
    next.width = NextMipEdge(source.width);
    next.height = NextMipEdge(source.height);
    next.texels.resize(static_cast<std::size_t>(next.width) * next.height);
    ReduceTexels(source.texels.data(), source.width, source.height, false, next.texels.data());
    levels->push_back(std::move(next));
  }
  return true;
}

bool IsFlatLevel(const TextureLevel& level, std::uint32_t* texel) {
  // An empty level has no first texel to compare with; *texel is written only on success.
  if (level.texels.empty()) return false;
  for (std::uint32_t value : level.texels) {
    if (value != level.texels.front()) return false;
  }
  *texel = level.texels.front();
  return true;
}
