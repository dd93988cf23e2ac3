// Screenshots as PNG files: what is written reads back the same; a path that cannot be written is reported, found
// before any frame is drawn, and never removed or left half written.
#include "linux/png_file.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <algorithm>
#include <vector>

namespace {

// Puts small pictures through WritePngFile and judges the outcome from outside: by libpng's own
// reader, by file contents, mode and node type, and by the names left in a folder. The round trip
// and the missing folder need no fixture; the other tests work in PngFolder's scratch folder.
// Tests that change the file size limit, the signal handler or the umask put them back, since
// these belong to the whole process.
TEST(PngFile, WritesRowsTopFirstThatReadBackUnchanged) {
  const std::uint32_t width = 3, height = 2;
  const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255,  //
                                         10, 20, 30, 40, 50, 60, 70, 80, 90};
  const std::string path = testing::TempDir() + "lumiflare_png_test.png";
  std::string error;
  ASSERT_TRUE(WritePngFile(path, rgb.data(), width, height, &error)) << error;

  png_image image;
  // libpng's simplified reader wants the structure zeroed and its version set before the first
  // call, or it refuses to start.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
  EXPECT_EQ(image.width, width);
  EXPECT_EQ(image.height, height);
  // Set between the two read calls: the format decides the output layout and PNG_IMAGE_SIZE, here
  // 3 * 2 * 3 = 18 bytes.
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> read(PNG_IMAGE_SIZE(image));
  // A stride of 0 means closely packed rows, top row first, so the buffer compares byte for byte
  // with rgb.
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

// A folder of its own for each test, with the names in it listed (temporary files must not stay).
class PngFolder : public testing::Test {
 protected:
  std::vector<std::string> Names() const { return scratch.Names(); }
  static std::string Contents(const std::string& path) { return ScratchFolder::Contents(path); }
  // A picture that compresses badly (a few kilobytes as PNG).
  static std::vector<std::uint8_t> Noise(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> rgb(width * height * 3);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : rgb) {
      // Unsigned overflow wraps, and the fixed seed gives the same bytes on each run. The top byte
      // is taken because the low bits of such a generator repeat quickly.
      state = state * 1103515245u + 12345u;
      byte = static_cast<std::uint8_t>(state >> 24);
    }
    return rgb;
  }
  // Must stay above folder: members are initialised in declaration order, and folder reads
  // scratch.Path().
  ScratchFolder scratch{"lumiflare_png"};
  std::string folder = scratch.Path() + "/";
};

TEST_F(PngFolder, AFailedWriteKeepsTheFileItReplacesAndLeavesNoTemporaryFile) {
  const std::string path = folder + "shot.png";
  { std::ofstream(path) << "the earlier screenshot"; }
  // 64 * 64 * 3 = 12288 bytes of noise stay well above the 1000-byte limit as a PNG; a plain
  // picture could shrink below it and be written whole.
  const std::vector<std::uint8_t> rgb = Noise(64, 64);
  // Files may grow to 1000 bytes only: the write fails part way, as on a full disk (EFBIG, SIGXFSZ ignored).
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // The soft limit alone is lowered. A lowered hard limit could not be raised again without
  // privileges.
  small.rlim_cur = 1000;
  // SIGXFSZ ends the process by default; ignored, it lets the write return an error instead.
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  // Kept in a variable so that the limit and the handler are restored before a check can print or
  // leave the test.
  const bool written = WritePngFile(path, rgb.data(), 64, 64, &error);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_EQ(Contents(path), "the earlier screenshot");
  EXPECT_EQ(Names(), std::vector<std::string>{"shot.png"});
}

TEST_F(PngFolder, AWholeWriteReplacesTheFileAndLeavesNoTemporaryFile) {
  const std::string path = folder + "shot.png";
  { std::ofstream(path) << "the earlier screenshot"; }
  const std::vector<std::uint8_t> rgb = Noise(16, 8);
  std::string error;
  ASSERT_TRUE(WritePngFile(path, rgb.data(), 16, 8, &error)) << error;
  EXPECT_EQ(Contents(path).substr(1, 3), "PNG");
  EXPECT_EQ(Names(), std::vector<std::string>{"shot.png"});
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  // The umask can be read only by setting it, so 0 goes in for a moment. With a mask of 022 the
  // expected mode is 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << "the permissions of any new file";
}

TEST_F(PngFolder, AFailedWriteToADeviceKeepsTheDeviceNode) {
  // /dev/full's numbers: every write fails with ENOSPC, a full disk's stand-in.
  const std::string node = folder + "full";
  if (mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) GTEST_SKIP() << "mknod needs root";
  const std::vector<std::uint8_t> rgb = Noise(64, 64);
  std::string error;
  EXPECT_TRUE(CheckPngFileWritable(node, &error)) << error;
  EXPECT_FALSE(WritePngFile(node, rgb.data(), 64, 64, &error));
  EXPECT_NE(error.find(node), std::string::npos) << error;
  struct stat status {};
  ASSERT_EQ(stat(node.c_str(), &status), 0) << "the node is gone";
  // A rename over the path would leave a regular file here, and a removal would leave nothing.
  EXPECT_TRUE(S_ISCHR(status.st_mode));
  EXPECT_EQ(Names(), std::vector<std::string>{"full"});
}

TEST_F(PngFolder, APathThatCannotBeWrittenIsFoundBeforeAnyFrame) {
  const std::string missing = folder + "no-such-folder/shot.png";
  const std::string existing = folder + "earlier.png";
  { std::ofstream(existing) << "kept"; }
  mkdir((folder + "a-folder").c_str(), 0755);
  const struct {
    std::string path;
    bool writable;
  } cases[] = {{folder + "new.png", true},  {existing, true},          {missing, false},
               {folder + "a-folder", false}, {"/proc/lumiflare.png", false}, {"/dev/null", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(CheckPngFileWritable(c.path, &error), c.writable) << error;
    if (!c.writable) {
      EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
  }
  // The check must neither truncate an existing file nor leave new.png behind after finding it
  // writable.
  EXPECT_EQ(Contents(existing), "kept");
  std::vector<std::string> names = Names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a-folder", "earlier.png"}));
  rmdir((folder + "a-folder").c_str());
}

}  // namespace
