// The system-directory path of a component: separators, bounds and refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "shell/system_path.h"

namespace {

// Checks the joining of a directory and a file name into a caller's buffer of stated size,
// including the refusals. For an exact fit, "C:\s" (4), a backslash (1), "a.dll" (5) and the NUL
// need 11 bytes; with 10 the join is refused.
struct PathCase {
  const char* message;
  const char* directory;
  const char* name;
  std::size_t size;
  bool ok;
  const char* expected;
};

const PathCase kCases[] = {
    {"plain directory", "C:\\windows\\system32", "MPR.DLL", 260, true, "C:\\windows\\system32\\MPR.DLL"},
    {"root keeps its one backslash", "C:\\", "PASSWORD.CPL", 260, true, "C:\\PASSWORD.CPL"},
    {"exact fit including the NUL", "C:\\s", "a.dll", 11, true, "C:\\s\\a.dll"},
    {"one byte short", "C:\\s", "a.dll", 10, false, ""},
    {"empty directory refused", "", "MPR.DLL", 260, false, ""},
    {"empty name refused", "C:\\windows", "", 260, false, ""},
    {"missing directory refused", nullptr, "MPR.DLL", 260, false, ""},
};

TEST(SystemPath, JoinsWithinBounds) {
  for (const PathCase& c : kCases) {
    char out[260];
    // With the buffer full of x, the empty string expected after a refusal has to come from a NUL
    // written by JoinSystemPath.
    std::memset(out, 'x', sizeof(out));
    EXPECT_EQ(JoinSystemPath(c.directory, c.name, out, c.size), c.ok) << c.message;
    EXPECT_EQ(std::string(out), c.expected) << c.message;
  }
}

TEST(SystemPath, ZeroSizeWritesNothing) {
  char out[1] = {'x'};
  // With size 0 there is no room even for the NUL.
  EXPECT_FALSE(JoinSystemPath("C:\\", "a", out, 0));
  EXPECT_EQ(out[0], 'x');
}

}  // namespace
