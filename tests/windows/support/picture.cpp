// An RGB picture read back from a device's surface, with a PNG writer for test artefacts.
#include "support/picture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Bit-by-bit CRC-32 in the form PNG uses. The inversion on entry undoes the one on exit, so an
// earlier result passed as crc continues the sum over the next bytes; the default 0 becomes the
// all-ones start value.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t length, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length field counts the body alone, while the checksum covers type and body together, which
// is why the two are joined before the CRC. The 13-byte IHDR body is written with length 13 and a
// CRC over 17 bytes.
void PutChunk(std::vector<std::uint8_t>& file, const char type[4], const std::vector<std::uint8_t>& body) {
  PutBigEndian(file, static_cast<std::uint32_t>(body.size()));
  std::vector<std::uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  file.insert(file.end(), typed.begin(), typed.end());
  PutBigEndian(file, Crc32(typed.data(), typed.size()));
}

}  // namespace

bool Picture::SavePng(const std::string& path) const {
  std::vector<std::uint8_t> raw;
  for (UINT y = 0; y < height; ++y) {
    raw.push_back(0);  // filter: none
    for (UINT x = 0; x < width; ++x) {
      const std::uint32_t p = At(x, y);
      raw.insert(raw.end(), {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                             static_cast<std::uint8_t>(p)});
    }
  }
  // zlib stream of stored blocks, with its Adler-32.
  std::vector<std::uint8_t> zlib = {0x78, 0x01};
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block holds at most 65535 bytes because its length field has 16 bits. A 640 x 480
  // picture gives 480 * 1921 = 922080 raw bytes, so 14 full blocks and a last one of 4590. The
  // offset == 0 case lets an empty picture still write one final block of length 0.
  for (std::size_t offset = 0; offset < raw.size() || offset == 0;) {
    const std::size_t length = std::min<std::size_t>(65535, raw.size() - offset);
    const bool last = offset + length >= raw.size();
    zlib.push_back(last ? 1 : 0);
    // Length and complement go low byte first, unlike the big-endian Adler-32 and chunk fields.
    zlib.insert(zlib.end(), {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
                             static_cast<std::uint8_t>(~length), static_cast<std::uint8_t>(~length >> 8)});
    zlib.insert(zlib.end(), raw.begin() + offset, raw.begin() + offset + length);
    offset += length;
    if (last) break;
  }
  PutBigEndian(zlib, (b << 16) | a);

  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB
  PutChunk(file, "IHDR", header);
  PutChunk(file, "IDAT", zlib);
  PutChunk(file, "IEND", {});
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // The close comes first in the expression, so the file is closed after a short write too, and an
  // error while flushing also gives false.
  return std::fclose(out) == 0 && written;
}

bool ColorsClose(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}
