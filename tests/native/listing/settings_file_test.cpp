// The settings file on disk: found through HOME, refused when it is root's run, another user's, not a regular file,
// read-only or too large; links followed; backups that never replace a file; a replacement that keeps the mode and
// never overwrites a change made by another program since the file was read.
#include "listing/settings_file_posix.h"
#include "support/scratch_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Put(const std::string& at, const std::string& text, mode_t mode = 0644) {
  std::ofstream(at, std::ios::binary) << text;
  chmod(at.c_str(), mode);
}

// The user these tests run as: as root (as CI runs them), the real and effective ids become nobody's for each test
// and the saved id stays root's, so that a case can make a file of another user and each test ends as root again.
// Without root the tests run as the user who starts them, and the cases that need another user are skipped.
class SettingsFolder : public testing::Test {
 protected:
  void SetUp() override {
    asRoot = geteuid() == 0;
    if (asRoot) {
      const passwd* nobody = getpwnam("nobody");
      user = nobody != nullptr ? nobody->pw_uid : 65534;
      group = nobody != nullptr ? nobody->pw_gid : 65534;
      ASSERT_EQ(chown(folder.c_str(), user, group), 0);
      ASSERT_EQ(setresgid(group, group, 0), 0);
      ASSERT_EQ(setresuid(user, user, 0), 0);
    }
    path = folder + "/.xscreensaver";
    const char* home = std::getenv("HOME");
    savedHome = home != nullptr ? home : "";
    setenv("HOME", folder.c_str(), 1);
  }
  void TearDown() override {
    if (asRoot) {
      setresuid(0, 0, 0);
      setresgid(0, 0, 0);
    }
    setenv("HOME", savedHome.c_str(), 1);
  }
  // Runs a step as root (a file of another user); false where the tests do not run as root.
  template <typename Step>
  bool AsRoot(Step step) {
    if (!asRoot) return false;
    EXPECT_EQ(setresuid(0, 0, 0), 0);
    step();
    EXPECT_EQ(setresuid(user, user, 0), 0);
    return true;
  }
  std::vector<std::string> Names() const { return scratch.Names(); }
  static std::string Contents(const std::string& at) { return ScratchFolder::Contents(at); }
  SettingsFile Open() {
    SettingsFile file;
    std::string error;
    EXPECT_TRUE(OpenSettingsFile(&file, &error)) << error;
    return file;
  }

  bool asRoot = false;
  uid_t user = 0;
  gid_t group = 0;
  ScratchFolder scratch{"lumiflare_settings"};  // removed after TearDown, as root again where the tests run as root
  std::string folder = scratch.Path();
  std::string path, savedHome;
};

TEST_F(SettingsFolder, ReplacesTheFileKeepingItsModeAndLeavesNoOtherFile) {
  Put(path, "programs: \\\n  a \\n\n", 0640);
  const SettingsFile file = Open();
  ASSERT_TRUE(file.exists);
  EXPECT_EQ(file.text, "programs: \\\n  a \\n\n");
  EXPECT_EQ(file.mode, 0640u);
  std::string error;
  ASSERT_EQ(ReplaceSettings(file, "edited\n", &error), WriteOutcome::Written) << error;
  EXPECT_EQ(Contents(path), "edited\n");
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(status.st_uid, getuid());
  EXPECT_EQ(Names(), std::vector<std::string>{".xscreensaver"});
}

TEST_F(SettingsFolder, AMissingFileIsMadeOnlyWhileNoneIsThere) {
  SettingsFile file = Open();
  ASSERT_FALSE(file.exists);
  Put(path, "made by another program meanwhile\n");
  std::string error;
  EXPECT_EQ(ReplaceSettings(file, "ours\n", &error), WriteOutcome::Exists);
  EXPECT_EQ(Contents(path), "made by another program meanwhile\n");
  unlink(path.c_str());
  ASSERT_EQ(ReplaceSettings(file, "ours\n", &error), WriteOutcome::Written) << error;
  EXPECT_EQ(Contents(path), "ours\n");
}

TEST_F(SettingsFolder, AChangeMadeByAnotherProgramSinceTheReadingIsKept) {
  Put(path, "read\n");
  const SettingsFile file = Open();
  // xscreensaver-settings writes its file through a new file renamed into place; an editor may write in place.
  Put(path + ".tmp", "written by xscreensaver-settings\n");
  ASSERT_EQ(rename((path + ".tmp").c_str(), path.c_str()), 0);
  std::string error;
  EXPECT_EQ(ReplaceSettings(file, "edited\n", &error), WriteOutcome::Changed);
  EXPECT_EQ(Contents(path), "written by xscreensaver-settings\n");
  const SettingsFile again = Open();
  std::ofstream(path, std::ios::app) << "an editor's line\n";
  EXPECT_EQ(ReplaceSettings(again, "edited\n", &error), WriteOutcome::Changed);
  EXPECT_EQ(Contents(path), "written by xscreensaver-settings\nan editor's line\n");
  EXPECT_EQ(Names(), std::vector<std::string>{".xscreensaver"});
}

TEST_F(SettingsFolder, ALinkedFileIsReplacedAndTheLinkStays) {
  mkdir((folder + "/dotfiles").c_str(), 0755);
  Put(folder + "/dotfiles/xscreensaver", "linked\n");
  ASSERT_EQ(symlink("dotfiles/xscreensaver", path.c_str()), 0);
  const SettingsFile file = Open();
  EXPECT_EQ(file.text, "linked\n");
  EXPECT_EQ(file.shownPath, path);
  std::string error, backup;
  ASSERT_TRUE(WriteBackup(file, &backup, &error)) << error;
  EXPECT_EQ(backup, folder + "/dotfiles/xscreensaver.bak");
  ASSERT_EQ(ReplaceSettings(file, "edited\n", &error), WriteOutcome::Written) << error;
  struct stat status {};
  ASSERT_EQ(lstat(path.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link was replaced by a file";
  EXPECT_EQ(Contents(path), "edited\n");
  EXPECT_EQ(Contents(backup), "linked\n");
}

TEST_F(SettingsFolder, ABackupNeverReplacesAFileThatIsThere) {
  Put(path, "the file as it was\n", 0600);
  Put(path + ".bak", "the user's own backup\n");
  ASSERT_EQ(symlink("nowhere", (path + ".bak.1").c_str()), 0);  // a dangling link is a name taken too
  const SettingsFile file = Open();
  std::string error, backup;
  ASSERT_TRUE(WriteBackup(file, &backup, &error)) << error;
  EXPECT_EQ(backup, path + ".bak.2");
  EXPECT_EQ(Contents(backup), "the file as it was\n");
  EXPECT_EQ(Contents(path + ".bak"), "the user's own backup\n");
  struct stat status {};
  ASSERT_EQ(stat(backup.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u) << "the backup is not as private as the file";
  ASSERT_TRUE(WriteBackup(file, &backup, &error)) << error;
  EXPECT_EQ(backup, path + ".bak.3");
  EXPECT_EQ(Names(), (std::vector<std::string>{".xscreensaver", ".xscreensaver.bak", ".xscreensaver.bak.1",
                                               ".xscreensaver.bak.2", ".xscreensaver.bak.3"}));
}

struct RefusalCase {
  const char* name;
  void (*make)(const std::string& path);  // makes ~/.xscreensaver (path) what the case is
  const char* says;
};

void PrintTo(const RefusalCase& refusal, std::ostream* stream) { *stream << refusal.name; }

class Refusal : public SettingsFolder, public testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, SaysWhyAndWritesNothing) {
  GetParam().make(path);
  const std::vector<std::string> before = Names();
  SettingsFile file;
  std::string error;
  EXPECT_FALSE(OpenSettingsFile(&file, &error));
  EXPECT_NE(error.find(GetParam().says), std::string::npos) << error;
  EXPECT_EQ(Names(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Refusal,
    testing::Values(
        RefusalCase{"AFolder", [](const std::string& p) { mkdir(p.c_str(), 0755); }, "is not a regular file"},
        RefusalCase{"AFifo", [](const std::string& p) { mkfifo(p.c_str(), 0644); }, "is not a regular file"},
        RefusalCase{"ReadOnly", [](const std::string& p) { Put(p, "programs:\n", 0444); },
                    "is read-only"},
        RefusalCase{"ALinkLoop", [](const std::string& p) { symlink(".xscreensaver", p.c_str()); },
                    "cannot follow the link"},
        RefusalCase{"Huge",
                    [](const std::string& p) {
                      Put(p, "");
                      truncate(p.c_str(), 17 << 20);  // sparse: 17 MiB without the disk space
                    },
                    "too large"}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsFolder, AnotherUsersFileOrHomeIsRefusedEvenWhereItCouldBeWritten) {
  Put(path, "programs:\n", 0666);
  if (!AsRoot([&] { ASSERT_EQ(chown(path.c_str(), 0, 0), 0); })) GTEST_SKIP() << "another user's file needs root";
  SettingsFile file;
  std::string error;
  EXPECT_FALSE(OpenSettingsFile(&file, &error));
  EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
  EXPECT_EQ(Contents(path), "programs:\n");

  unlink(path.c_str());
  AsRoot([&] {  // a home of root's that the user can look into
    ASSERT_EQ(chown(folder.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  });
  EXPECT_FALSE(OpenSettingsFile(&file, &error));
  EXPECT_NE(error.find("the home folder " + folder + " belongs to another user"), std::string::npos) << error;
  AsRoot([&] { ASSERT_EQ(chown(folder.c_str(), user, group), 0); });
}

TEST(SettingsFile, RefusesRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "runs as root only";
  SettingsFile file;
  std::string error;
  EXPECT_FALSE(OpenSettingsFile(&file, &error));
  EXPECT_NE(error.find("not as root"), std::string::npos) << error;
}

TEST(SettingsFile, ReadsAFileWhoseSizeIsNotItsLengthAndNamesOneThatCannotBeRead) {
  std::string text, error;
  ASSERT_TRUE(ReadWholeFile("/proc/self/status", &text, &error)) << error;  // a size of 0 that is not its length
  EXPECT_NE(text.find("Name:"), std::string::npos);
  EXPECT_FALSE(ReadWholeFile("/nonexistent/.xscreensaver", &text, &error));
  EXPECT_NE(error.find("cannot read /nonexistent/.xscreensaver"), std::string::npos) << error;
}

}  // namespace
