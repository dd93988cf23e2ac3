// The DDS parser: the embedded files parse to their size and format; malformed files are refused with their error.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "d3dx/d3dx_errors.h"
#include "d3dx/dds_parser.h"
#include "resource_files.h"

namespace {

// Feeds ParseDds the embedded textures, a small file built by hand and damaged variants of it,
// checking size, format and pitch where a file is accepted and the error code where it is refused.
// The fixture's SetUp writes a valid file and Put overwrites single header words; the table tests
// call SetUp again for each row, so that damage does not add up. An accepted image points into the
// caller's bytes, which must therefore outlive it. The last tests cover the mapping of errors to
// result codes and the length of a full mip chain.
TEST(DdsParserTest, EmbeddedTexturesParseToTheirSizeAndFormat) {
  struct Case {
    const char* file;
    DdsPixelFormat format;
    std::uint32_t bytesPerTexel;
  } cases[] = {
      {"pool_floor.dds", DDS_FORMAT_X8R8G8B8, 4},
      {"sky_face.dds", DDS_FORMAT_R8G8B8, 3},
      {"particle_flare.dds", DDS_FORMAT_X8R8G8B8, 4},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> file = ReadResourceFile(c.file);
    // The 128-byte header is followed by one level without padding: 65664 bytes at 4 bytes per
    // texel, 49280 at 3.
    ASSERT_EQ(128u + 128u * 128u * c.bytesPerTexel, file.size()) << c.file;
    DdsImage image;
    ASSERT_EQ(DDS_OK, ParseDds(file.data(), file.size(), &image)) << c.file;
    EXPECT_EQ(128u, image.width) << c.file;
    EXPECT_EQ(128u, image.height) << c.file;
    EXPECT_EQ(c.format, image.format) << c.file;
    EXPECT_EQ(c.bytesPerTexel, image.bytesPerTexel) << c.file;
    EXPECT_EQ(128u * c.bytesPerTexel, image.pitch) << c.file;
    EXPECT_EQ(1u, image.mipLevels) << c.file;
    // The pixels are not copied: the pointer leads into the file's own buffer, right behind the
    // header.
    EXPECT_EQ(file.data() + 128, image.pixels) << c.file;
  }
}

// A valid 4 x 2 X8R8G8B8 file to break one field at a time.
class DdsMalformedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 128 header bytes and 32 of texels, 160 in all; header words not set below stay 0.
    file.assign(128 + 4 * 2 * 4, 0);
    std::memcpy(file.data(), "DDS ", 4);
    Put(4, 124);
    // The last three bits declare height, width and pixel format; the table below drops some of
    // them to get DDS_ERROR_MISSING_FLAGS.
    Put(8, 0x1 | 0x2 | 0x4 | 0x1000);
    Put(12, 2);   // height
    Put(16, 4);   // width
    Put(76, 32);  // pixel format size
    Put(80, 0x40);
    Put(88, 32);
    Put(92, 0x00FF0000);
    Put(96, 0x0000FF00);
    Put(100, 0x000000FF);
    Put(108, 0x1000);
  }
  // Writes the value low byte first, as the file stores it, at an offset counted from the magic:
  // Put(16, 4) stores 04 00 00 00.
  void Put(std::size_t offset, std::uint32_t value) {
    for (unsigned i = 0; i < 4; ++i) file[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
  std::vector<std::uint8_t> file;
};

// Guards the tests below: if the base file were refused, their refusals would prove nothing about
// the changed field. The pitch is not declared here, so 16 is derived from 4 texels of 4 bytes.
TEST_F(DdsMalformedTest, TheBaseFileIsAccepted) {
  DdsImage image;
  ASSERT_EQ(DDS_OK, ParseDds(file.data(), file.size(), &image));
  EXPECT_EQ(4u, image.width);
  EXPECT_EQ(16u, image.pitch);
}

TEST_F(DdsMalformedTest, EachBrokenHeaderIsRefusedWithItsError) {
  struct Case {
    const char* what;
    std::size_t offset;  // word to overwrite; SIZE_MAX for none
    std::uint32_t value;
    std::size_t length;  // bytes handed to the parser; 0 for the whole file
    DdsError error;
  } cases[] = {
      {"empty", SIZE_MAX, 0, 1, DDS_ERROR_TOO_SHORT},
      {"header cut short", SIZE_MAX, 0, 127, DDS_ERROR_TOO_SHORT},
      {"bad magic", 0, 0x20534444 ^ 0x20, 0, DDS_ERROR_BAD_MAGIC},
      {"description size 0", 4, 0, 0, DDS_ERROR_BAD_HEADER_SIZE},
      {"description size 128", 4, 128, 0, DDS_ERROR_BAD_HEADER_SIZE},
      {"pixel format size 0", 76, 0, 0, DDS_ERROR_BAD_HEADER_SIZE},
      {"no pixel format flag", 8, 0x7, 0, DDS_ERROR_MISSING_FLAGS},
      {"no width flag", 8, 0x1003, 0, DDS_ERROR_MISSING_FLAGS},
      {"width 0", 16, 0, 0, DDS_ERROR_BAD_DIMENSIONS},
      {"height 0", 12, 0, 0, DDS_ERROR_BAD_DIMENSIONS},
      {"absurd width", 16, 0x40000000, 0, DDS_ERROR_BAD_DIMENSIONS},
      {"absurd height", 12, 0xFFFFFFFF, 0, DDS_ERROR_BAD_DIMENSIONS},
      {"width 4097", 16, 4097, 0, DDS_ERROR_BAD_DIMENSIONS},
      {"height larger than the data", 12, 3, 0, DDS_ERROR_TRUNCATED_PIXELS},
      {"pixels cut short by one byte", SIZE_MAX, 0, 128 + 31, DDS_ERROR_TRUNCATED_PIXELS},
      {"header only", SIZE_MAX, 0, 128, DDS_ERROR_TRUNCATED_PIXELS},
      {"four-character code (compressed)", 80, 0x4, 0, DDS_ERROR_UNSUPPORTED_FORMAT},
      {"palette", 80, 0x40 | 0x20, 0, DDS_ERROR_UNSUPPORTED_FORMAT},
      {"luminance", 80, 0x20000, 0, DDS_ERROR_UNSUPPORTED_FORMAT},
      {"16 bits per texel", 88, 16, 0, DDS_ERROR_UNSUPPORTED_FORMAT},
      {"8 bits per texel", 88, 8, 0, DDS_ERROR_UNSUPPORTED_FORMAT},
      {"blue-first masks", 92, 0x000000FF, 0, DDS_ERROR_UNSUPPORTED_FORMAT},
      {"alpha mask without the alpha flag", 104, 0xFF000000, 0, DDS_ERROR_UNSUPPORTED_FORMAT},
      {"cube map", 112, 0x200 | 0xFC00, 0, DDS_ERROR_UNSUPPORTED_FORMAT},
      {"volume", 112, 0x200000, 0, DDS_ERROR_UNSUPPORTED_FORMAT},
  };
  // Two rows traced: the bad magic changes only the lowest byte, 0x44 to 0x64, so the file begins
  // with "dDS "; a height of 3 needs 3 * 16 = 48 bytes of texels where 32 are present.
  for (const Case& c : cases) {
    SetUp();
    if (c.offset != SIZE_MAX) Put(c.offset, c.value);
    DdsImage image;
    // As 0 stands for the whole file, the row called empty passes one byte instead.
    const std::size_t length = c.length ? c.length : file.size();
    // A copy of exactly `length` bytes, so that a read past it is a sanitizer error.
    const std::vector<std::uint8_t> bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    const DdsError error = ParseDds(bytes.data(), bytes.size(), &image);
    EXPECT_EQ(c.error, error) << c.what << " (" << DdsErrorText(error) << ")";
  }
}

TEST_F(DdsMalformedTest, PitchAndMipCountAreCheckedAgainstTheData) {
  struct Case {
    const char* what;
    std::uint32_t flags;
    std::uint32_t pitch;
    std::uint32_t mipCount;
    DdsError error;
  } cases[] = {
      {"pitch of one row", 0x1007 | 0x8, 16, 0, DDS_OK},
      {"pitch smaller than a row", 0x1007 | 0x8, 15, 0, DDS_ERROR_BAD_PITCH},
      {"pitch 0", 0x1007 | 0x8, 0, 0, DDS_ERROR_BAD_PITCH},
      {"pitch past the data", 0x1007 | 0x8, 17, 0, DDS_ERROR_TRUNCATED_PIXELS},
      {"pitch near 4 GiB", 0x1007 | 0x8, 0xFFFFFFF0, 0, DDS_ERROR_TRUNCATED_PIXELS},
      {"pitch field ignored without its flag", 0x1007, 3, 0, DDS_OK},
      {"mip count of the full chain", 0x1007 | 0x20000, 0, 3, DDS_OK},
      {"mip count beyond the full chain", 0x1007 | 0x20000, 0, 4, DDS_ERROR_BAD_MIP_COUNT},
  };
  // With a pitch of 17 the second row would end at byte 33 of 32. Near 4 GiB, 0xFFFFFFF0 + 16 is 0
  // in 32 bits, so a sum of that width would let the row through. A 4 x 2 image has the levels 4 x
  // 2, 2 x 1 and 1 x 1, hence 3 is the largest count; it is accepted although the data holds only
  // the top level.
  for (const Case& c : cases) {
    SetUp();
    Put(8, c.flags);
    Put(20, c.pitch);
    Put(28, c.mipCount);
    DdsImage image;
    const DdsError error = ParseDds(file.data(), file.size(), &image);
    EXPECT_EQ(c.error, error) << c.what << " (" << DdsErrorText(error) << ")";
  }
}

TEST_F(DdsMalformedTest, AlphaAndTwentyFourBitFormatsAreAccepted) {
  // The alpha flag and the alpha mask go together: the same mask without the flag is refused in
  // the table above.
  Put(80, 0x41);
  Put(104, 0xFF000000);
  DdsImage image;
  ASSERT_EQ(DDS_OK, ParseDds(file.data(), file.size(), &image));
  EXPECT_EQ(DDS_FORMAT_A8R8G8B8, image.format);

  // Drops the alpha fields again, so that only the texel size differs from the base file.
  SetUp();
  Put(88, 24);
  // Rows of 4 * 3 = 12 bytes need 24 for the two, fewer than the buffer holds, so the length is
  // passed explicitly; one byte less must be refused.
  ASSERT_EQ(DDS_OK, ParseDds(file.data(), 128 + 4 * 3 * 2, &image));
  EXPECT_EQ(DDS_FORMAT_R8G8B8, image.format);
  EXPECT_EQ(12u, image.pitch);
  EXPECT_EQ(DDS_ERROR_TRUNCATED_PIXELS, ParseDds(file.data(), 128 + 4 * 3 * 2 - 1, &image));
}

TEST(DdsParserTest, RefusalsMapToFailureCodes) {
  EXPECT_EQ(S_OK, DdsErrorResult(DDS_OK));
  EXPECT_EQ(D3DXERR_UNSUPPORTEDFORMAT, DdsErrorResult(DDS_ERROR_UNSUPPORTED_FORMAT));
  // Walks the codes by number, so a new one placed before DDS_ERROR_COUNT is checked too and has
  // to map to D3DXERR_INVALIDDATA or get its own exception here.
  for (std::uint32_t e = DDS_ERROR_TOO_SHORT; e < DDS_ERROR_COUNT; ++e) {
    SCOPED_TRACE(testing::Message() << "e = " << e);
    if (e == DDS_ERROR_UNSUPPORTED_FORMAT) continue;
    EXPECT_EQ(D3DXERR_INVALIDDATA, DdsErrorResult(static_cast<DdsError>(e))) << DdsErrorText(static_cast<DdsError>(e));
    if (testing::Test::HasFailure()) break;  // the first failing e is enough
  }
  DdsImage image;
  // The length alone would be enough for a header, so it is the null pointer that gets the file
  // refused.
  EXPECT_EQ(DDS_ERROR_TOO_SHORT, ParseDds(nullptr, 1000, &image));
}

// The larger edge sets the length, and halving rounds down: 127, 63, 31, 15, 7, 3, 1 makes 7
// levels, whatever the other edge of 3 does.
TEST(DdsParserTest, FullMipChainLength) {
  EXPECT_EQ(8u, FullMipChainLength(128, 128));
  EXPECT_EQ(1u, FullMipChainLength(1, 1));
  EXPECT_EQ(3u, FullMipChainLength(4, 2));
  EXPECT_EQ(13u, FullMipChainLength(4096, 1));
  EXPECT_EQ(7u, FullMipChainLength(127, 3));
}

}  // namespace
