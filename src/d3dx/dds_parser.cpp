// DDS header validation: magic, sizes, flags, dimensions, pixel format, pitch and data length.
#include "d3dx/dds_parser.h"

#include "d3dx/d3dx_errors.h"

namespace {

// Byte offsets into the file (the magic takes the first four bytes).
constexpr std::size_t kOffsetHeaderSize = 4;
constexpr std::size_t kOffsetFlags = 8;
constexpr std::size_t kOffsetHeight = 12;
constexpr std::size_t kOffsetWidth = 16;
constexpr std::size_t kOffsetPitch = 20;
constexpr std::size_t kOffsetDepth = 24;
constexpr std::size_t kOffsetMipCount = 28;
// The pixel format block starts here with its own size word; the flags, bit count and masks below
// lie inside it.
constexpr std::size_t kOffsetFormatSize = 76;
constexpr std::size_t kOffsetFormatFlags = 80;
constexpr std::size_t kOffsetBitCount = 88;
constexpr std::size_t kOffsetRedMask = 92;
constexpr std::size_t kOffsetGreenMask = 96;
constexpr std::size_t kOffsetBlueMask = 100;
constexpr std::size_t kOffsetAlphaMask = 104;
constexpr std::size_t kOffsetCaps2 = 112;

// Together with the four magic bytes this makes the 128-byte header. The size words are compared
// for equality, so a larger header is refused too.
constexpr std::uint32_t kSurfaceDescriptionBytes = 124;
constexpr std::uint32_t kPixelFormatBytes = 32;

// Surface description flags.
constexpr std::uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8;
constexpr std::uint32_t kFlagPixelFormat = 0x1000, kFlagMipCount = 0x20000, kFlagDepth = 0x800000;
// Pitch, mip count and depth are optional: their fields are used only when their flags are set.
constexpr std::uint32_t kRequiredFlags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat;
// Pixel format flags.
constexpr std::uint32_t kFormatAlphaPixels = 0x1, kFormatRgb = 0x40;
// Kinds of pixel format the layer never loads: alpha only, four-character code (compressed), palettes, YUV,
// luminance.
constexpr std::uint32_t kFormatOtherKinds = 0x2 | 0x4 | 0x20 | 0x200 | 0x20000;
// Second caps word: cube map and volume.
constexpr std::uint32_t kCaps2CubeMap = 0x200, kCaps2Volume = 0x200000;

// Assembles a little-endian word byte by byte, so neither host byte order nor alignment matters:
// 7C 00 00 00 gives 124. The caller must ensure four readable bytes at offset; ParseDds checks the
// full header length first.
std::uint32_t ReadWord(const std::uint8_t* bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// One accepted pairing of bit count and alpha, with the format it yields. The pairings must stay
// distinct, since ParseDds keeps the last match.
struct FormatRule {
  DdsPixelFormat format;
  std::uint32_t bitCount;
  bool alpha;  // ALPHAPIXELS set and alpha mask 0xFF000000, else no alpha mask at all
};

// Red 0x00FF0000, green 0x0000FF00, blue 0x000000FF in every accepted format.
constexpr FormatRule kFormatRules[] = {
    {DDS_FORMAT_R8G8B8, 24, false},
    {DDS_FORMAT_X8R8G8B8, 32, false},
    {DDS_FORMAT_A8R8G8B8, 32, true},
};

// Indexed by DdsError, so the order must follow the enum; an entry left out at the end would
// become a null pointer.
const char* const kErrorTexts[DDS_ERROR_COUNT] = {
    "no error",
    "shorter than the 128-byte header",
    "bad magic (not \"DDS \")",
    "bad header size",
    "caps, height, width or pixel format flag missing",
    "width or height 0 or too large",
    "more mip levels than the image has",
    "unsupported pixel format",
    "pitch smaller than a row of texels",
    "pixel rows run past the end of the data",
};

}  // namespace

// The longer edge decides, halved and rounded down until it is 1: 256 x 64 gives 9 levels, 5 x 5
// gives 3 (5, 2, 1).
std::uint32_t FullMipChainLength(std::uint32_t width, std::uint32_t height) {
  std::uint32_t edge = width > height ? width : height;
  std::uint32_t levels = 1;
  while (edge > 1) {
    edge >>= 1;
    ++levels;
  }
  return levels;
}

// Returns at the first failed check and writes image only once all have passed, so a failure
// leaves it unchanged. image must not be null.
DdsError ParseDds(const void* data, std::size_t size, DdsImage* image) {
  if (data == nullptr || size < kDdsHeaderBytes) return DDS_ERROR_TOO_SHORT;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (bytes[0] != 'D' || bytes[1] != 'D' || bytes[2] != 'S' || bytes[3] != ' ') return DDS_ERROR_BAD_MAGIC;
  if (ReadWord(bytes, kOffsetHeaderSize) != kSurfaceDescriptionBytes ||
      ReadWord(bytes, kOffsetFormatSize) != kPixelFormatBytes)
    return DDS_ERROR_BAD_HEADER_SIZE;

  const std::uint32_t flags = ReadWord(bytes, kOffsetFlags);
  if ((flags & kRequiredFlags) != kRequiredFlags) return DDS_ERROR_MISSING_FLAGS;
  const std::uint32_t width = ReadWord(bytes, kOffsetWidth);
  const std::uint32_t height = ReadWord(bytes, kOffsetHeight);
  // Capping the edges here keeps the 64-bit size arithmetic below from overflowing.
  if (width == 0 || height == 0 || width > kDdsMaxEdge || height > kDdsMaxEdge) return DDS_ERROR_BAD_DIMENSIONS;

  std::uint32_t mipLevels = 1;
  if (flags & kFlagMipCount) {
    const std::uint32_t count = ReadWord(bytes, kOffsetMipCount);
    // A count above the full chain is an error: 64 x 16 allows at most 7. A count of 0, or no
    // flag, means one level.
    if (count > FullMipChainLength(width, height)) return DDS_ERROR_BAD_MIP_COUNT;
    if (count > 0) mipLevels = count;
  }

  const std::uint32_t depth = ReadWord(bytes, kOffsetDepth);
  // The depth field counts only with its flag, and a depth of 0 or 1 still passes as a flat image.
  if ((ReadWord(bytes, kOffsetCaps2) & (kCaps2CubeMap | kCaps2Volume)) || ((flags & kFlagDepth) && depth > 1))
    return DDS_ERROR_UNSUPPORTED_FORMAT;
  const std::uint32_t formatFlags = ReadWord(bytes, kOffsetFormatFlags);
  if (!(formatFlags & kFormatRgb) || (formatFlags & kFormatOtherKinds)) return DDS_ERROR_UNSUPPORTED_FORMAT;
  // Comparing the masks exactly refuses files that store the channels in another order, such as
  // red in the low byte.
  if (ReadWord(bytes, kOffsetRedMask) != 0x00FF0000u || ReadWord(bytes, kOffsetGreenMask) != 0x0000FF00u ||
      ReadWord(bytes, kOffsetBlueMask) != 0x000000FFu)
    return DDS_ERROR_UNSUPPORTED_FORMAT;
  const std::uint32_t bitCount = ReadWord(bytes, kOffsetBitCount);
  const bool alphaPixels = (formatFlags & kFormatAlphaPixels) != 0;
  const std::uint32_t alphaMask = ReadWord(bytes, kOffsetAlphaMask);
  const FormatRule* rule = nullptr;
  for (const FormatRule& candidate : kFormatRules) {
    // The flag and the mask must agree: a 32-bit file with the alpha flag but a zero mask fits no
    // rule and is unsupported.
    const bool alphaMatches = candidate.alpha ? (alphaPixels && alphaMask == 0xFF000000u)
                                              : (!alphaPixels && alphaMask == 0);
    if (candidate.bitCount == bitCount && alphaMatches) rule = &candidate;
  }
  if (rule == nullptr) return DDS_ERROR_UNSUPPORTED_FORMAT;

  // Sizes in 64 bits: width and height are at most 4096, the pitch any 32-bit value.
  const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * (bitCount / 8);
  std::uint64_t pitch = rowBytes;
  if (flags & kFlagPitch) {
    pitch = ReadWord(bytes, kOffsetPitch);
    // Rows may be padded but not overlap: three 24-bit texels take 9 bytes, so a pitch of 12
    // passes and 8 is refused.
    if (pitch < rowBytes) return DDS_ERROR_BAD_PITCH;
  }
  // The last row needs no padding: two rows of 9 bytes at pitch 12 take 12 + 9 = 21 bytes.
  const std::uint64_t topLevelBytes = pitch * (height - 1) + rowBytes;
  // The subtraction cannot wrap, because the first check ensured a full header. Only the top level
  // is measured; mipLevels remains the header's count.
  if (topLevelBytes > size - kDdsHeaderBytes) return DDS_ERROR_TRUNCATED_PIXELS;

  image->width = width;
  image->height = height;
  // The narrowing loses nothing: the pitch is either a 32-bit header word or a row of at most 4096
  // texels.
  image->pitch = static_cast<std::uint32_t>(pitch);
  image->bytesPerTexel = bitCount / 8;
  image->format = rule->format;
  image->mipLevels = mipLevels;
  // Points into the caller's data without copying, so that buffer must outlive the image.
  image->pixels = bytes + kDdsHeaderBytes;
  return DDS_OK;
}

HRESULT DdsErrorResult(DdsError error) {
  if (error == DDS_OK) return S_OK;
  // Only an unsupported format keeps a code of its own; every other failure is reported as invalid
  // data, and DdsErrorText tells those apart.
  return error == DDS_ERROR_UNSUPPORTED_FORMAT ? D3DXERR_UNSUPPORTEDFORMAT : D3DXERR_INVALIDDATA;
}

const char* DdsErrorText(DdsError error) {
  // The bound keeps values from DDS_ERROR_COUNT upward from indexing past the table.
  return error < DDS_ERROR_COUNT ? kErrorTexts[error] : "unknown error";
}
