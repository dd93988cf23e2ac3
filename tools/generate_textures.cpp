// Writes the embedded textures into a directory (the resources/ folder): generate_textures OUTPUT_DIRECTORY.
#include <cstdio>
#include <string>

#include "texture_generator.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
    return 2;
  }
  // The first failure ends the run with 1; files finished earlier stay in the directory.
  for (const GeneratedTexture& texture : kGeneratedTextures) {
    const std::string path = std::string(argv[1]) + "/" + texture.fileName;
    const std::vector<std::uint8_t> bytes = texture.generate();
    // Binary mode keeps Windows from expanding 0x0A bytes. The directory must already exist, as
    // fopen does not create it.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
      std::fprintf(stderr, "generate_textures: cannot write %s\n", path.c_str());
      return 1;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the test so the file is closed even after a short write, and its
    // result catches errors in flushing buffered bytes.
    if (std::fclose(file) != 0 || !written) {
      std::fprintf(stderr, "generate_textures: writing %s failed\n", path.c_str());
      return 1;
    }
    std::printf("%s: DDATA %u, %zu bytes\n", path.c_str(), static_cast<unsigned>(texture.resourceId), bytes.size());
  }
  return 0;
}
