// Screenshots as PNG files: what is written reads back the same; a path that cannot be written is reported.
#include "gl/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

TEST(PngFile, WritesRowsTopFirstThatReadBackUnchanged) {
  const std::uint32_t width = 3, height = 2;
  const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255,  //
                                         10, 20, 30, 40, 50, 60, 70, 80, 90};
  const std::string path = testing::TempDir() + "lumiflare_png_test.png";
  std::string error;
  ASSERT_TRUE(WritePngFile(path, rgb.data(), width, height, &error)) << error;

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
  EXPECT_EQ(image.width, width);
  EXPECT_EQ(image.height, height);
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> read(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, read.data(), 0, nullptr), 0) << image.message;
  EXPECT_EQ(read, rgb);
  std::remove(path.c_str());
}

TEST(PngFile, ReportsAPathThatCannotBeWritten) {
  const std::uint8_t pixel[3] = {1, 2, 3};
  std::string error;
  EXPECT_FALSE(WritePngFile("/nonexistent-folder/shot.png", pixel, 1, 1, &error));
  EXPECT_NE(error.find("/nonexistent-folder/shot.png"), std::string::npos) << error;
}

}  // namespace
