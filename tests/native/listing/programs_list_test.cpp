// XScreenSaver's programs list edited as text: our entry added at the end (no index moves) or taken out however it is
// wrapped, "selected" kept on the same screen saver, every other byte kept, and the files that are refused.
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

TEST(ProgramsList, AddsOneLineAtTheEndOfXScreenSaversOwnFileAndRemoveGivesItBack) {
  const std::string original = SettingsWrittenByXScreenSaver();
  ASSERT_GT(original.size(), 5000u) << "the fixture is missing (LUMIFLARE_SOURCE_DIR)";
  const ListEdit added = AddLumiflareEntry(original);
  ASSERT_EQ(added.outcome, ListEditOutcome::Changed) << added.message;
  EXPECT_NE(added.message.find("last"), std::string::npos) << added.message;

  // XScreenSaver ends its list with a blank line of its own: ours goes before it, after the last entry, and is the one
  // line that changes.
  std::vector<std::string> before = Lines(original), after = Lines(added.text);
  std::size_t last = 0;
  while (last < before.size() && before[last].find("squirtorus") == std::string::npos) ++last;
  ASSERT_LT(last + 1, before.size());
  ASSERT_EQ(before[last + 1], "") << "the fixture's list does not end as XScreenSaver ends it";
  ASSERT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(after[last + 1], kEntry + "\\");
  EXPECT_EQ(added.line, static_cast<int>(last) + 2);
  after.erase(after.begin() + last + 1);
  EXPECT_EQ(after, before) << "a line other than the entry changed";

  const ListEdit again = AddLumiflareEntry(added.text);
  EXPECT_EQ(again.outcome, ListEditOutcome::Unchanged);
  EXPECT_EQ(again.text, added.text);
  EXPECT_EQ(again.line, added.line);

  const ListEdit removed = RemoveLumiflareEntry(added.text);
  ASSERT_EQ(removed.outcome, ListEditOutcome::Changed) << removed.message;
  EXPECT_EQ(removed.text, original) << "--remove does not give back the file byte for byte";
  EXPECT_EQ(removed.notes, "");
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

TEST_P(AddEntry, PutsTheEntryLastAndTheListStaysOneList) {
  const ListEdit edit = AddLumiflareEntry(GetParam().before);
  ASSERT_EQ(edit.outcome, ListEditOutcome::Changed) << edit.message;
  EXPECT_EQ(edit.text, GetParam().after);
  EXPECT_EQ(edit.line, GetParam().line);
  EXPECT_NE(edit.message.find("last"), std::string::npos) << edit.message;
  // Every add is undone byte for byte, but where the list's last entry had to get its \n.
  if (edit.notes.empty()) {
    EXPECT_EQ(RemoveLumiflareEntry(edit.text).text, GetParam().before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    ListShapes, AddEntry,
    testing::Values(
        EditCase{"ListBelowProgramsLine", "mode: one\nprograms:\t\\\n  \"A\" a --root \\n\\\n  b --root \\n\n\nx: 1\n",
                 "mode: one\nprograms:\t\\\n  \"A\" a --root \\n\\\n  b --root \\n\\\n" + kEntry + "\n\nx: 1\n", 5},
        // As XScreenSaver writes it, a blank line ends the list: ours goes before it.
        EditCase{"BlankLineEndsList", "programs:\t\\\n  a \\n\\\n  b \\n\\\n\nx: 1\n",
                 "programs:\t\\\n  a \\n\\\n  b \\n\\\n" + kEntry + "\\\n\nx: 1\n", 4},
        EditCase{"BlankLineEndsEmptyList", "programs:\t\\\n\t\nx: 1\n", "programs:\t\\\n" + kEntry + "\\\n\t\nx: 1\n", 2},
        EditCase{"BlankLineEndsUnendedList", "programs:\t\\\n  a \\n\\\n  b\\\n\nx: 1\n",
                 "programs:\t\\\n  a \\n\\\n  b\\n\\\n" + kEntry + "\\\n\nx: 1\n", 4},
        // The list's first entry on the "programs:" line: ours still goes last, as the message says.
        EditCase{"FirstEntryOnProgramsLine", "programs: a --root \\n\\\n  b --root \\n\n",
                 "programs: a --root \\n\\\n  b --root \\n\\\n" + kEntry + "\n", 3},
        EditCase{"ListOnOneLine", "programs:\t\"X\" x --root\t\\n\nmode: one\n",
                 "programs:\t\"X\" x --root\t\\n\\\n" + kEntry + "\nmode: one\n", 2},
        // An empty list: ours is its only entry, and ends it (no backslash to swallow the next setting).
        EditCase{"EmptyList", "programs:\nmode: one\n", "programs:\\\n" + kEntry + "\nmode: one\n", 2},
        EditCase{"NoFinalLineEnd", "programs: \\\n  a --root \\n", "programs: \\\n  a --root \\n\\\n" + kEntry, 3},
        // A last entry without its \n gets one, or ours would join it.
        EditCase{"LastEntryUnended", "programs: \\\n  a --root \\n\\\n  b --root\n",
                 "programs: \\\n  a --root \\n\\\n  b --root\\n\\\n" + kEntry + "\n", 4},
        // A wrapped last entry: ours follows its second line.
        EditCase{"WrappedLastEntry", "programs: \\\n  a \\n\\\n  GL: \"B\" /usr/bin/b --root \\\n     -seed 4 \\n\n",
                 "programs: \\\n  a \\n\\\n  GL: \"B\" /usr/bin/b --root \\\n     -seed 4 \\n\\\n" + kEntry + "\n", 5},
        // A comment naming programs is not the list.
        EditCase{"CommentBeforeList", "# programs: old\nprograms: \\\n  a \\n\n",
                 "# programs: old\nprograms: \\\n  a \\n\\\n" + kEntry + "\n", 4}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(AddEntry, MovesNoIndexSoSelectedNamesTheSameScreenSaver) {
  const std::string text = "mode: one\nselected: 1\nprograms: \\\n  maze \\n\\\n- pyro \\n\\\n  qix \\n\n";
  const ListEdit edit = AddLumiflareEntry(text);
  ASSERT_EQ(edit.outcome, ListEditOutcome::Changed) << edit.message;
  EXPECT_EQ(edit.text.substr(0, text.size() - 1), text.substr(0, text.size() - 1)) << "a byte before ours changed";
  EXPECT_EQ(edit.notes, "");
}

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
    // A disabled entry of ours stays disabled, and the output says so and how to enable it.
    const bool disabled = GetParam().line[0] == '-';
    EXPECT_EQ(edit.message.find("disabled") != std::string::npos, disabled) << edit.message;
    EXPECT_EQ(edit.notes.find("take out the \"-\" that starts its entry on line 3") != std::string::npos, disabled)
        << edit.notes;
  } else {
    EXPECT_EQ(edit.outcome, ListEditOutcome::Changed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ListedAlready,
    testing::Values(FoundCase{"AsUsersAddedIt", "  GL:   \"Lumiflare\"  lumiflare --root   \\n", true},
                    FoundCase{"Disabled", "- GL: \t\t\tlumiflare --root \\n", true},
                    FoundCase{"Wrapped", "  GL: \"Lumiflare\" /usr/libexec/xscreensaver/lumiflare --root \\\n    -seed 4 \\n", true},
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

INSTANTIATE_TEST_SUITE_P(
    Files, Refused,
    testing::Values(RefusedCase{"NoProgramsLine", "timeout: 0:10:00\nmode: random\n", "no line \"programs:\""},
                    RefusedCase{"OnlyACommentNamesIt", "# programs:\nmode: one\n", "no line \"programs:\""},
                    RefusedCase{"Empty", "", "no line \"programs:\""},
                    RefusedCase{"ListDoesNotEnd", "programs: \\\n  maze \\n\\\n  qix \\n\\\n", "does not end"},
                    RefusedCase{"LaterSettingDoesNotEnd", "programs: \\\n  maze \\n\n\nfont: a\\\n", "does not end"},
                    RefusedCase{"TwoLists", "programs: \\\n  a \\n\nprograms: b \\n\n", "two programs lists"},
                    RefusedCase{"WindowsLineEnds", "mode: one\r\nprograms: \\\r\n  a \\n\r\n",
                                "line 1 holds a carriage return"},
                    // XScreenSaver joins a comment ending in a backslash to the next line: it never sees the list.
                    RefusedCase{"CommentJoinsProgramsLine", "# the list of hacks \\\nprograms: \\\n  a \\n\n",
                                "line 1 ends in a backslash, so XScreenSaver joins line 2"},
                    RefusedCase{"SettingJoinsProgramsLine", "mode: one \\\n\tprograms: \\\n  a \\n\n",
                                "joins line 2, the programs list's start"}),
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
                 "programs: \\\n  a \\n", 2},
        // Wrapped as xscreensaver-settings 6.06 wraps an entry longer than about 75 columns: both lines go.
        EditCase{"WrappedEntry",
                 "programs: \\\n  a \\n\\\n  GL:  \"Lumiflare\"  /usr/libexec/xscreensaver/lumiflare --root \\\n"
                 "\t\t\t\t  -seed 42 --visual best --install \\n\\\n  b \\n\n",
                 "programs: \\\n  a \\n\\\n  b \\n\n", 3},
        EditCase{"WrappedLastEntry",
                 "programs: \\\n  a \\n\\\n  GL: \"Lumiflare\" lumiflare --root \\\n    -seed 42 \\\n    --fps \\n\nx: 1\n",
                 "programs: \\\n  a \\n\nx: 1\n", 3},
        // Its \n alone on the next line: that line is the entry's too.
        EditCase{"EndOnItsOwnLine", "programs: \\\n  lumiflare --root \\\n\\n\\\n  a \\n\n", "programs: \\\n  a \\n\n", 2}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

TEST(RemoveEntry, RefusesALineSharedWithAnotherEntryAndLeavesAnUnlistedFileAlone) {
  for (const char* text : {"programs: \\\n  a \\n lumiflare \\n\\\n  b \\n\n",
                           // Wrapped, its second line shared with the next entry.
                           "programs: \\\n  a \\n\\\n  lumiflare --root \\\n  -seed 4 \\n b \\n\n"}) {
    const ListEdit shared = RemoveLumiflareEntry(text);
    EXPECT_EQ(shared.outcome, ListEditOutcome::Refused) << text;
    EXPECT_NE(shared.message.find("edit it by hand"), std::string::npos) << shared.message;
  }
  const std::string unlisted = "programs: \\\n  a \\n\n";
  const ListEdit edit = RemoveLumiflareEntry(unlisted);
  EXPECT_EQ(edit.outcome, ListEditOutcome::Unchanged);
  EXPECT_EQ(edit.text, unlisted);
}

struct SelectedCase {
  const char* name;
  const char* selectedBefore;
  const char* list;  // the list's entries, one a line, without "programs:"
  const char* selectedAfter;
  const char* says;  // a part of the notes; "" for none
};

void PrintTo(const SelectedCase& selected, std::ostream* stream) { *stream << selected.name; }

class SelectedOnRemove : public testing::TestWithParam<SelectedCase> {};

// "selected" is an index into the list: taking an entry out before the one it names would make it name the next.
TEST_P(SelectedOnRemove, StillNamesTheSameScreenSaver) {
  const SelectedCase& c = GetParam();
  const std::string head = "mode:\t\tone\nselected:\t";
  const std::string tail = "\n\nprograms: \\\n";
  const ListEdit edit = RemoveLumiflareEntry(head + c.selectedBefore + tail + c.list + "\n");
  ASSERT_EQ(edit.outcome, ListEditOutcome::Changed) << edit.message;
  EXPECT_EQ(edit.text.substr(0, edit.text.find(tail)), head + c.selectedAfter);
  if (c.says[0] == '\0') {
    EXPECT_EQ(edit.notes, "");
  } else {
    EXPECT_NE(edit.notes.find(c.says), std::string::npos) << edit.notes;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, SelectedOnRemove,
    testing::Values(
        SelectedCase{"OursBeforeIt", "2", "  lumiflare \\n\\\n  maze \\n\\\n  qix \\n", "1",
                     "line 2 now says \"selected: 1\" (it said 2)"},
        SelectedCase{"OursAfterIt", "1", "  maze \\n\\\n  qix \\n\\\n  lumiflare \\n", "1", ""},
        // Disabled entries count, and a wrapped one is one entry.
        SelectedCase{"TwoOfOursBeforeItAmongDisabled", "4",
                     "- maze \\n\\\n  lumiflare --root \\\n   --fps \\n\\\n- lumiflare \\n\\\n- pyro \\n\\\n  qix \\n", "2",
                     "(it said 4)"},
        SelectedCase{"OursIsTheOne", "1", "  maze \\n\\\n  lumiflare \\n\\\n  qix \\n", "-1",
                     "Lumiflare was the screen saver chosen"},
        SelectedCase{"NoneChosen", "-1", "  lumiflare \\n\\\n  qix \\n", "-1", ""}),
    [](const testing::TestParamInfo<SelectedCase>& info) { return std::string(info.param.name); });

TEST(SettingsFromDefaults, KeepsEveryHackOfTheDefaultsListAndRefusesDefaultsWithoutOne) {
  const std::string defaults =
      "*timeout: 0:10:00\n*programs:\t\\\n  maze --root \\n\\\n- GL: \t\tsuperquadrics --root \\n\n\n*font: x\n";
  const ListEdit started = SettingsFromDefaults(defaults);
  ASSERT_EQ(started.outcome, ListEditOutcome::Changed) << started.message;
  EXPECT_NE(started.text.find("\nprograms:\t\\\n  maze --root \\n\\\n- GL: \t\tsuperquadrics --root \\n\n"),
            std::string::npos)
      << started.text;
  EXPECT_EQ(started.text.find("timeout"), std::string::npos) << "only the list is written";
  const ListEdit added = AddLumiflareEntry(started.text);
  ASSERT_EQ(added.outcome, ListEditOutcome::Changed);
  EXPECT_NE(added.text.find("programs:\t\\\n  maze --root \\n\\\n- GL: \t\tsuperquadrics --root \\n\\\n" + kEntry + "\n"),
            std::string::npos)
      << added.text;

  const ListEdit refused = SettingsFromDefaults("*timeout: 0:10:00\n");
  EXPECT_EQ(refused.outcome, ListEditOutcome::Refused);
  EXPECT_NE(refused.message.find("XScreenSaver's defaults"), std::string::npos) << refused.message;
}

}  // namespace
