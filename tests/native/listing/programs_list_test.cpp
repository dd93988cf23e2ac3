// XScreenSaver's programs list edited as text: the one line added or taken out, every other byte kept, and the
// files that are refused.
#include "listing/programs_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Hands settings texts to AddLumiflareEntry, RemoveLumiflareEntry and SettingsFromDefaults and
// checks the ListEdit that comes back: outcome, new text, line number and message. The edits take
// a string and return one, so no file is written. One test adds, adds again and removes on a real
// settings file; the parameterised suites cover small list shapes, entries already listed and
// refusals. In the literals, \\n is the two characters that end an entry of the list, while \\\n
// is a backslash and a real line end, which carries the setting on to the next line.
const std::string kEntry = kLumiflareProgramsEntry;

// A file written by xscreensaver-settings 6.06 (Debian 12) after one setting was changed, kept as it wrote it.
std::string SettingsWrittenByXScreenSaver() {
  // Without the variable the path starts at the current directory. A file that does not open gives
  // an empty string, which the caller has to catch by its size.
  const char* source = std::getenv("LUMIFLARE_SOURCE_DIR");
  std::ifstream file(std::string(source != nullptr ? source : ".") + "/tests/fixtures/xscreensaver-settings-6.06"
                                                                      ".xscreensaver",
                     std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Splits at the line ends and drops them. "a\nb\n" and "a\nb" both give two lines, so a lost final
// line end does not show here; the test that uses this also compares the whole text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

TEST(ProgramsList, TheEntryIsTheOneUsersWereToldToAdd) {
  // The entry ends in the two characters that close it, with neither a continuation backslash nor
  // a line end. Which of these follows depends on its place in the list, so the expected texts
  // below add them.
  EXPECT_EQ(kEntry, "  GL:              \"Lumiflare\"  lumiflare --root                            \\n");
}

TEST(ProgramsList, AddsOneLineAfterProgramsToXScreenSaversOwnFileAndRemoveGivesItBack) {
  const std::string original = SettingsWrittenByXScreenSaver();
  ASSERT_GT(original.size(), 5000u) << "the fixture is missing (LUMIFLARE_SOURCE_DIR)";
  const ListEdit added = AddLumiflareEntry(original);
  ASSERT_EQ(added.outcome, ListEditOutcome::Changed) << added.message;

  std::vector<std::string> before = Lines(original), after = Lines(added.text);
  // An index from 0. Searching backwards from position 0 can match only at the start of a line, so
  // a comment that mentions the setting is passed over.
  std::size_t programs = 0;
  while (programs < before.size() && before[programs].rfind("programs:", 0) != 0) ++programs;
  ASSERT_LT(programs, before.size());
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after[programs + 1], kEntry + "\\");
  EXPECT_EQ(added.line, static_cast<int>(programs) + 2);
  after.erase(after.begin() + programs + 1);
  EXPECT_EQ(after, before) << "a line other than the entry changed";

  // A second add changes nothing but still returns the whole text and the line of the entry found,
  // so a caller gets the same answer either way.
  const ListEdit again = AddLumiflareEntry(added.text);
  EXPECT_EQ(again.outcome, ListEditOutcome::Unchanged);
  EXPECT_EQ(again.text, added.text);
  EXPECT_EQ(again.line, added.line);

  const ListEdit removed = RemoveLumiflareEntry(added.text);
  ASSERT_EQ(removed.outcome, ListEditOutcome::Changed) << removed.message;
  EXPECT_EQ(removed.text, original) << "--remove does not give back the file byte for byte";
  EXPECT_EQ(RemoveLumiflareEntry(original).outcome, ListEditOutcome::Unchanged);
}

// Two whole files and the line the edit reports, counted from 1: for an addition the entry's line
// in the new text, for a removal the first line taken out of the old one.
struct EditCase {
  const char* name;
  std::string before;
  std::string after;
  int line;
};

// googletest finds this by the argument's type and prints the name in place of the struct's bytes.
// The name also becomes part of the test's name, so it has to be unique in its suite and made of
// letters and digits.
void PrintTo(const EditCase& edit, std::ostream* stream) { *stream << edit.name; }

class AddEntry : public testing::TestWithParam<EditCase> {};

TEST_P(AddEntry, PutsTheEntryFirstAndTheListStaysOneList) {
  const ListEdit edit = AddLumiflareEntry(GetParam().before);
  ASSERT_EQ(edit.outcome, ListEditOutcome::Changed) << edit.message;
  EXPECT_EQ(edit.text, GetParam().after);
  EXPECT_EQ(edit.line, GetParam().line);
}

// What follows the entry decides how it ends: a backslash where the list goes on, a bare line end
// where ours is the last. Where the list already starts on the "programs:" line, ours goes below
// that line and so comes second. In ListOnOneLine a new tab and backslash follow the colon, and
// the old entry moves down with the tab it had. A file without a final line end stays without one.
INSTANTIATE_TEST_SUITE_P(
    ListShapes, AddEntry,
    testing::Values(
        EditCase{"ListBelowProgramsLine", "mode: one\nprograms:\t\\\n  \"A\" a --root \\n\\\n  b --root \\n\n\nx: 1\n",
                 "mode: one\nprograms:\t\\\n" + kEntry + "\\\n  \"A\" a --root \\n\\\n  b --root \\n\n\nx: 1\n", 3},
        EditCase{"FirstEntryOnProgramsLine", "programs: a --root \\n\\\n  b --root \\n\n",
                 "programs: a --root \\n\\\n" + kEntry + "\\\n  b --root \\n\n", 2},
        // The list whole on the "programs:" line: split after the colon, its entry kept after ours.
        EditCase{"ListOnOneLine", "programs:\t\"X\" x --root\t\\n\nmode: one\n",
                 "programs:\t\\\n" + kEntry + "\\\n\t\"X\" x --root\t\\n\nmode: one\n", 2},
        // An empty list: ours is its only entry, and ends it (no backslash to swallow the next setting).
        EditCase{"EmptyList", "programs:\nmode: one\n", "programs:\t\\\n" + kEntry + "\nmode: one\n", 2},
        EditCase{"NoFinalLineEnd", "programs: \\\n  a --root \\n", "programs: \\\n" + kEntry + "\\\n  a --root \\n", 2},
        // A comment naming programs is not the list.
        EditCase{"CommentBeforeList", "# programs: old\nprograms: \\\n  a \\n\n",
                 "# programs: old\nprograms: \\\n" + kEntry + "\\\n  a \\n\n", 3}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// One line set among other entries; ours says whether it must be taken for an entry that runs
// lumiflare, so that nothing is added.
struct FoundCase {
  const char* name;
  const char* line;  // a line of the list
  bool ours;
};

void PrintTo(const FoundCase& found, std::ostream* stream) { *stream << found.name; }

class ListedAlready : public testing::TestWithParam<FoundCase> {};

TEST_P(ListedAlready, AnEntryRunningLumiflareLeavesTheFileAlone) {
  const std::string text = std::string("programs:\t\\\n  maze --root \\n\\\n") + GetParam().line + "\\\n  qix \\n\n";
  const ListEdit edit = AddLumiflareEntry(text);
  if (GetParam().ours) {
    EXPECT_EQ(edit.outcome, ListEditOutcome::Unchanged);
    EXPECT_EQ(edit.text, text);
    EXPECT_EQ(edit.line, 3);
  } else {
    EXPECT_EQ(edit.outcome, ListEditOutcome::Changed);
  }
}

// The program that is run decides, not the name shown. A leading dash, a visual such as "GL:" and
// a quoted name are passed over, and the folder in front of the program is ignored:
// /usr/libexec/xscreensaver/lumiflare counts. lumiflare2 is another program, and an argument to
// xwrapper is not looked at. A disabled entry counts too, so adding does not put an enabled one
// beside it.
INSTANTIATE_TEST_SUITE_P(
    Entries, ListedAlready,
    testing::Values(FoundCase{"AsUsersAddedIt", "  GL:   \"Lumiflare\"  lumiflare --root   \\n", true},
                    FoundCase{"Disabled", "- GL: \t\t\tlumiflare --root \\n", true},
                    FoundCase{"ByPath", "  \"Fireworks\" /usr/libexec/xscreensaver/lumiflare --root --fps \\n", true},
                    FoundCase{"NoVisualNoName", "lumiflare \\n", true},
                    FoundCase{"OtherHackNamedLumiflare", "  \"Lumiflare\"  skyrocket --root \\n", false},
                    FoundCase{"LongerProgramName", "  GL: lumiflare2 --root \\n", false},
                    FoundCase{"LumiflareAsArgument", "  GL: xwrapper lumiflare \\n", false}),
    [](const testing::TestParamInfo<FoundCase>& info) { return std::string(info.param.name); });

// text is a C string and would end at a NUL byte, which is why that refusal has a test of its own
// with an explicit length.
struct RefusedCase {
  const char* name;
  const char* text;
  const char* says;  // a part of the message
};

void PrintTo(const RefusedCase& refused, std::ostream* stream) { *stream << refused.name; }

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, BothEditsRefuseAndSayWhy) {
  for (const ListEdit& edit : {AddLumiflareEntry(GetParam().text), RemoveLumiflareEntry(GetParam().text)}) {
    EXPECT_EQ(edit.outcome, ListEditOutcome::Refused);
    EXPECT_NE(edit.message.find(GetParam().says), std::string::npos) << edit.message;
    // A refusal carries no text, so a caller must look at the outcome before writing, or it would
    // empty the user's file.
    EXPECT_TRUE(edit.text.empty());
  }
}

TEST(RefusedText, ANulByteIsRefusedWhereverItIs) {
  const char bytes[] = "programs: \\\n  a \\n\n\nfont: x\0y\n";
  const std::string text(bytes, sizeof bytes - 1);
  const ListEdit edit = AddLumiflareEntry(text);
  EXPECT_EQ(edit.outcome, ListEditOutcome::Refused);
  EXPECT_NE(edit.message.find("line 4 holds a NUL byte"), std::string::npos) << edit.message;
}

// A backslash before the last line end promises a line that is not there. LaterSettingDoesNotEnd
// has a complete list and is refused all the same, so the whole file is judged and not just the
// list. With Windows line ends a carriage return stands between the backslash and the line end;
// the first such line is the one reported.
INSTANTIATE_TEST_SUITE_P(
    Files, Refused,
    testing::Values(RefusedCase{"NoProgramsLine", "timeout: 0:10:00\nmode: random\n", "no line \"programs:\""},
                    RefusedCase{"OnlyACommentNamesIt", "# programs:\nmode: one\n", "no line \"programs:\""},
                    RefusedCase{"Empty", "", "no line \"programs:\""},
                    RefusedCase{"ListDoesNotEnd", "programs: \\\n  maze \\n\\\n  qix \\n\\\n", "does not end"},
                    RefusedCase{"LaterSettingDoesNotEnd", "programs: \\\n  maze \\n\n\nfont: a\\\n", "does not end"},
                    RefusedCase{"TwoLists", "programs: \\\n  a \\n\nprograms: b \\n\n", "two programs lists"},
                    RefusedCase{"WindowsLineEnds", "mode: one\r\nprograms: \\\r\n  a \\n\r\n",
                                "line 1 holds a carriage return"}),
    [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

class RemoveEntry : public testing::TestWithParam<EditCase> {};

TEST_P(RemoveEntry, TakesOutOurLinesAndTheListStillEnds) {
  const ListEdit edit = RemoveLumiflareEntry(GetParam().before);
  ASSERT_EQ(edit.outcome, ListEditOutcome::Changed) << edit.message;
  EXPECT_EQ(edit.text, GetParam().after);
  EXPECT_EQ(edit.line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    ListShapes, RemoveEntry,
    testing::Values(
        EditCase{"FirstEntry", "programs: \\\n" + kEntry + "\\\n  a \\n\n", "programs: \\\n  a \\n\n", 2},
        // Ours last: the line before it ends the list now, so it loses its backslash.
        EditCase{"LastEntry", "programs: \\\n  a \\n\\\n  lumiflare --root \\n\nmode: one\n",
                 "programs: \\\n  a \\n\nmode: one\n", 3},
        EditCase{"OnlyEntry", "programs:\t\\\n" + kEntry + "\nmode: one\n", "programs:\t\nmode: one\n", 2},
        EditCase{"EveryOneOfOurs", "programs: \\\n- lumiflare \\n\\\n  a \\n\\\n  GL: lumiflare --fps \\n",
                 "programs: \\\n  a \\n", 2}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(RemoveEntry, RefusesALineSharedWithAnotherEntryAndLeavesAnUnlistedFileAlone) {
  // Removal works on whole lines, and this one holds two entries: taking it out would lose the
  // entry a as well.
  const ListEdit shared = RemoveLumiflareEntry("programs: \\\n  a \\n lumiflare \\n\\\n  b \\n\n");
  EXPECT_EQ(shared.outcome, ListEditOutcome::Refused);
  EXPECT_NE(shared.message.find("line 2"), std::string::npos) << shared.message;
  const std::string unlisted = "programs: \\\n  a \\n\n";
  const ListEdit edit = RemoveLumiflareEntry(unlisted);
  EXPECT_EQ(edit.outcome, ListEditOutcome::Unchanged);
  EXPECT_EQ(edit.text, unlisted);
}

TEST(SettingsFromDefaults, KeepsEveryHackOfTheDefaultsListAndRefusesDefaultsWithoutOne) {
  // Defaults are X resources with a star before each name. The star goes, while the continued
  // lines stay as they are, the disabled superquadrics entry included.
  const std::string defaults =
      "*timeout: 0:10:00\n*programs:\t\\\n  maze --root \\n\\\n- GL: \t\tsuperquadrics --root \\n\n\n*font: x\n";
  const ListEdit started = SettingsFromDefaults(defaults);
  ASSERT_EQ(started.outcome, ListEditOutcome::Changed) << started.message;
  // The line end at the front of the searched text shows that "programs:" starts a line of its
  // own, without the star.
  EXPECT_NE(started.text.find("\nprograms:\t\\\n  maze --root \\n\\\n- GL: \t\tsuperquadrics --root \\n\n"),
            std::string::npos)
      << started.text;
  EXPECT_EQ(started.text.find("timeout"), std::string::npos) << "only the list is written";
  // The new text goes straight into AddLumiflareEntry, which shows that it is a settings file the
  // other edits accept.
  const ListEdit added = AddLumiflareEntry(started.text);
  ASSERT_EQ(added.outcome, ListEditOutcome::Changed);
  EXPECT_NE(added.text.find("programs:\t\\\n" + kEntry + "\\\n  maze --root \\n\\\n- GL:"), std::string::npos);

  const ListEdit refused = SettingsFromDefaults("*timeout: 0:10:00\n");
  EXPECT_EQ(refused.outcome, ListEditOutcome::Refused);
  // The message has to blame the defaults, not the user's own settings file, which plays no part
  // in this call.
  EXPECT_NE(refused.message.find("XScreenSaver's defaults"), std::string::npos) << refused.message;
}

}  // namespace
