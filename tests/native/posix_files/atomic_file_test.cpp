// posix_files: a file written whole or not at all, under each caller's rules (replace, keep an existing file, a
// special file in place, a version that must not have changed).
#include "posix_files/atomic_file_posix.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A folder of its own for each test, with the names in it listed (temporary files must not stay).
class AtomicFile : public testing::Test {
 protected:
  std::vector<std::string> Names() const { return scratch.Names(); }
  static std::string Contents(const std::string& path) { return ScratchFolder::Contents(path); }
  static void Put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // EXPECT_EQ records a failed stat and carries on, so status starts zeroed and StampOf still gets
  // defined values.
  static FileStamp Stamp(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    return StampOf(status);
  }
  static mode_t Mode(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(stat(path.c_str(), &status), 0) << path;
    // The mask drops the file type bits of st_mode, so that the result can be compared with a
    // plain mode such as 0640.
    return status.st_mode & 07777;
  }
  // The three members are initialised in this order and each needs the one before it: folder is
  // built from scratch.Path(), path from folder.
  ScratchFolder scratch{"lumiflare_atomic"};
  std::string folder = scratch.Path() + "/";
  std::string path = folder + "file";
};

TEST_F(AtomicFile, ReplacesTheFileWithANewOneOfTheModeGiven) {
  Put(path, "earlier");
  // A rename puts another inode under the name, while a write in place would keep this one.
  const ino_t earlier = Stamp(path).inode;
  std::string error;
  ASSERT_EQ(WriteFileWhole(path, "first", WriteRules{}, &error), WriteOutcome::Written) << error;
  EXPECT_NE(Stamp(path).inode, earlier) << "written in place, not renamed into place";
  // Each pass replaces the file of the pass before, which has another mode. The mode found must
  // therefore come from the rules: 0644 is expected although the file replaced had 0600.
  for (mode_t mode : {0600, 0644, 0640}) {
    WriteRules rules;
    rules.mode = mode;
    rules.syncFolder = true;
    ASSERT_EQ(WriteFileWhole(path, "new bytes", rules, &error), WriteOutcome::Written) << error;
    EXPECT_EQ(Contents(path), "new bytes");
    EXPECT_EQ(Mode(path), mode);
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"file"});
}

TEST_F(AtomicFile, AFailedWriteKeepsTheEarlierFileAndLeavesNoTemporaryFile) {
  Put(path, "earlier");
  const std::string big(64 * 1024, 'x');
  // Files may grow to 1000 bytes only: the write fails part way, as on a full disk (EFBIG, SIGXFSZ ignored).
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Only the soft limit is lowered. The hard limit stays as it was, so that the process may raise
  // the soft one again afterwards.
  rlimit small = saved;
  small.rlim_cur = 1000;
  // By default SIGXFSZ ends the process, and the whole test program with it. Ignored, it lets the
  // write return an error.
  void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const WriteOutcome outcome = WriteFileWhole(path, big, WriteRules{}, &error);
  // The limit and the signal's handling hold for the whole process, so both are put back before
  // the first check that could print or return early.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(outcome, WriteOutcome::Failed);
  EXPECT_NE(error.find("cannot write " + path), std::string::npos) << error;
  EXPECT_EQ(Contents(path), "earlier");
  EXPECT_EQ(Names(), std::vector<std::string>{"file"});
}

TEST_F(AtomicFile, KeepNeverReplacesAFileThatIsThere) {
  WriteRules rules;
  rules.existing = ExistingFile::Keep;
  std::string error;
  // Keep still writes where the name is free; only the second call meets a file.
  ASSERT_EQ(WriteFileWhole(path, "first", rules, &error), WriteOutcome::Written) << error;
  EXPECT_EQ(WriteFileWhole(path, "second", rules, &error), WriteOutcome::Exists);
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_EQ(Contents(path), "first");
  // A dangling link counts as a file there: it is kept, and nothing is made where it points.
  const std::string link = folder + "link";
  ASSERT_EQ(symlink((folder + "nowhere").c_str(), link.c_str()), 0);
  // A look-up that follows links finds nothing at this name, so the link itself has to be noticed.
  EXPECT_EQ(WriteFileWhole(link, "third", rules, &error), WriteOutcome::Exists);
  EXPECT_EQ(Names(), (std::vector<std::string>{"file", "link"}));
}

TEST_F(AtomicFile, AFileChangedSinceItWasReadIsNotReplaced) {
  const struct {
    const char* name;
    void (*change)(const std::string& path);
  } changes[] = {
      {"written in place", [](const std::string& p) { Put(p, "other"); }},
      {"grown", [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; }},
      {"replaced by another file",
       [](const std::string& p) {
         // The other file holds the same four bytes, "read", so neither size nor contents give the
         // change away. The rename uses up the ".other" name, which leaves one file in the folder.
         Put(p + ".other", "read");
         rename((p + ".other").c_str(), p.c_str());
       }},
      {"removed", [](const std::string& p) { unlink(p.c_str()); }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    // Every pass starts again from a file of 4 bytes, also after the removal. "other" makes it 5
    // bytes long and the appended "more" 8, so those two changes show in the size even if the
    // clock has not moved on.
    Put(path, "read");
    FileStamp stamp = Stamp(path);
    WriteRules rules;
    // The rules hold a pointer to the stamp, so the stamp must outlive the call to WriteFileWhole.
    rules.unchangedSince = &stamp;
    change.change(path);
    const bool present = access(path.c_str(), F_OK) == 0;
    const std::string before = present ? Contents(path) : "";
    std::string error;
    EXPECT_EQ(WriteFileWhole(path, "edited", rules, &error), WriteOutcome::Changed);
    EXPECT_NE(error.find("changed"), std::string::npos) << error;
    EXPECT_EQ(present ? Contents(path) : "", before) << "the other program's change was lost";
    EXPECT_LE(Names().size(), 1u) << "a temporary file stayed";
  }
  // The counterpart to the loop: with nothing changed since the stamp the write goes through, so a
  // stamp alone is no reason to refuse.
  Put(path, "read");
  FileStamp unchanged = Stamp(path);
  WriteRules rules;
  rules.unchangedSince = &unchanged;
  std::string error;
  EXPECT_EQ(WriteFileWhole(path, "edited", rules, &error), WriteOutcome::Written) << error;
}

TEST_F(AtomicFile, ASpecialFileIsWrittenInPlaceOnlyWhereTheRulesSaySo) {
  const std::string fifo = folder + "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  WriteRules rules;
  std::string error;
  // The FIFO has no reader, and a blocking open for writing would wait for one without end. The
  // refusal has to come before such an open.
  EXPECT_FALSE(CanWriteFileWhole(fifo, rules, &error));
  EXPECT_EQ(WriteFileWhole(fifo, "bytes", rules, &error), WriteOutcome::Failed);
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;

  rules.writeSpecialInPlace = true;
  // With the rule set, the FIFO is only asked about, not written, as nothing reads from it. The
  // writes in place are tried on device nodes instead.
  EXPECT_TRUE(CanWriteFileWhole(fifo, rules, &error)) << error;
  // /dev/full: every write fails with ENOSPC; the node stays.
  EXPECT_EQ(WriteFileWhole("/dev/full", "bytes", rules, &error), WriteOutcome::Failed);
  EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
  struct stat status {};
  ASSERT_EQ(stat("/dev/full", &status), 0);
  EXPECT_TRUE(S_ISCHR(status.st_mode));
  EXPECT_EQ(WriteFileWhole("/dev/null", "bytes", rules, &error), WriteOutcome::Written) << error;
  EXPECT_EQ(Names(), std::vector<std::string>{"fifo"});
}

TEST_F(AtomicFile, AFolderOrAMissingFolderIsReportedByName) {
  mkdir((folder + "sub").c_str(), 0755);
  // The first path exists but is a folder; the second has no parent folder to hold it.
  for (const std::string& bad : {folder + "sub", folder + "missing/file"}) {
    SCOPED_TRACE(bad);
    std::string error;
    EXPECT_FALSE(CanWriteFileWhole(bad, WriteRules{}, &error));
    EXPECT_NE(error.find(bad), std::string::npos) << error;
    EXPECT_EQ(WriteFileWhole(bad, "x", WriteRules{}, &error), WriteOutcome::Failed);
    EXPECT_NE(error.find(bad), std::string::npos) << error;
  }
  // rmdir removes only an empty folder, so a file left inside "sub" would keep that name in the
  // listing below.
  rmdir((folder + "sub").c_str());
  EXPECT_TRUE(Names().empty());
}

// New files get 0666 without the umask's bits: 0666 & ~027 = 0640. POSIX umask() can be read only
// by setting it, so the second call shows that the first one put 027 back.
TEST(NewFileMode, IsTheUmasksAndLeavesTheUmaskAsItWas) {
  const mode_t saved = umask(027);
  EXPECT_EQ(NewFileMode(), 0640u);
  EXPECT_EQ(NewFileMode(), 0640u);
  umask(saved);
}

}  // namespace
