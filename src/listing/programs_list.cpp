// The programs list of XScreenSaver's settings file: finding it, reading its entries, adding and removing ours.
#include "listing/programs_list.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

// Spaced as XScreenSaver's own entries line up in its file (the command from column 20, \n at column 77).
const char kLumiflareProgramsEntry[] =
    "  GL:              \"Lumiflare\"  lumiflare --root                            \\n";

namespace {

constexpr char kProgram[] = "lumiflare";

struct Line {
  std::string content;     // without the line end
  std::string terminator;  // "\n", or "" on a last line without one
};

std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back({text.substr(start), ""});
      break;
    }
    lines.push_back({text.substr(start, end - start), "\n"});
    start = end + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<Line>& lines) {
  std::string text;
  for (const Line& line : lines) text += line.content + line.terminator;
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool Continues(const std::string& content) { return !content.empty() && content.back() == '\\'; }

std::string Trim(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The offset just past the colon when the line names the resource "programs" (plain as in the settings file, or
// with a "*" or "Class." prefix as in the app-defaults); npos otherwise.
std::size_t ProgramsValueStart(const std::string& content) {
  std::size_t colon = content.find(':');
  if (colon == std::string::npos) return std::string::npos;
  std::string name = Trim(content.substr(0, colon));
  std::size_t separator = name.find_last_of("*.");
  if (separator != std::string::npos) name = name.substr(separator + 1);
  return name == "programs" ? colon + 1 : std::string::npos;
}

bool IsComment(const std::string& content) {
  std::string trimmed = Trim(content);
  return !trimmed.empty() && (trimmed[0] == '#' || trimmed[0] == '!');
}

// Where the list is: its first line (the one naming "programs") and one past its last line.
struct ListPlace {
  std::size_t first = 0;
  std::size_t end = 0;
  std::size_t valueStart = 0;  // offset in the first line just past the colon
};

// Finds the one programs list; false with *error set when there is none, more than one, or one that does not end,
// and for text that XScreenSaver never writes (carriage returns hide the continuation backslashes, NULs end it).
bool FindList(const std::vector<Line>& lines, ListPlace* place, std::string* error) {
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string& content = lines[index].content;
    if (content.find('\0') != std::string::npos || content.find('\r') != std::string::npos) {
      *error = "line " + std::to_string(index + 1) + " holds a " +
               (content.find('\0') != std::string::npos ? "NUL byte" : "carriage return") +
               ", which XScreenSaver's settings never do";
      return false;
    }
  }
  bool found = false;
  for (std::size_t index = 0; index < lines.size();) {
    std::size_t start = index;
    // One resource: this line and the lines its backslashes join to it.
    while (index < lines.size() && Continues(lines[index].content) && !IsComment(lines[start].content)) ++index;
    if (index == lines.size()) {
      std::size_t valueStart = ProgramsValueStart(lines[start].content);
      *error = valueStart != std::string::npos
                   ? "the programs list does not end: its last line ends in a backslash at the end of the file"
                   : "the file ends in a backslash: its last setting does not end";
      return false;
    }
    ++index;
    if (IsComment(lines[start].content)) continue;
    std::size_t valueStart = ProgramsValueStart(lines[start].content);
    if (valueStart == std::string::npos) continue;
    if (found) {
      *error = "it holds two programs lists (lines " + std::to_string(place->first + 1) + " and " +
               std::to_string(start + 1) + ")";
      return false;
    }
    found = true;
    *place = {start, index, valueStart};
  }
  if (!found) *error = "it has no line \"programs:\", the start of XScreenSaver's list of screen savers";
  return found;
}

// Whether one entry of the list (the text between two \n) runs our program.
bool EntryRunsLumiflare(const std::string& entryText) {
  std::string entry = Trim(entryText);
  if (!entry.empty() && entry[0] == '-') entry = Trim(entry.substr(1));  // disabled
  // A visual ("GL:", "default:", "0x21:"): one word ending in a colon before the name or command.
  std::size_t word = 0;
  while (word < entry.size() && !IsBlank(entry[word]) && entry[word] != '"' && entry[word] != ':') ++word;
  if (word > 0 && word < entry.size() && entry[word] == ':') entry = Trim(entry.substr(word + 1));
  if (!entry.empty() && entry[0] == '"') {
    std::size_t close = entry.find('"', 1);
    if (close == std::string::npos) return false;
    entry = Trim(entry.substr(close + 1));
  }
  std::size_t end = 0;
  while (end < entry.size() && !IsBlank(entry[end])) ++end;
  std::string program = entry.substr(0, end);
  std::size_t slash = program.rfind('/');
  if (slash != std::string::npos) program = program.substr(slash + 1);
  return program == kProgram;
}

// The entries on one line of the list: (how many, how many of them are ours). `value` is the line's part of the
// list (after the colon on the first line), with its continuation backslash.
std::pair<int, int> CountEntries(std::string value) {
  if (Continues(value)) value.pop_back();
  int entries = 0, ours = 0;
  std::size_t start = 0;
  while (start <= value.size()) {
    std::size_t end = value.find("\\n", start);
    std::string entry = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!Trim(entry).empty()) {
      ++entries;
      if (EntryRunsLumiflare(entry)) ++ours;
    }
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return {entries, ours};
}

std::string ListValue(const std::vector<Line>& lines, const ListPlace& place, std::size_t index) {
  return index == place.first ? lines[index].content.substr(place.valueStart) : lines[index].content;
}

ListEdit Refused(const std::string& message) {
  ListEdit edit;
  edit.outcome = ListEditOutcome::Refused;
  edit.message = message;
  return edit;
}

ListEdit Unchanged(const std::string& text, const std::string& message, int line) {
  return {ListEditOutcome::Unchanged, text, message, line};
}

}  // namespace

ListEdit AddLumiflareEntry(const std::string& settings) {
  std::vector<Line> lines = SplitLines(settings);
  ListPlace place;
  std::string error;
  if (!FindList(lines, &place, &error)) return Refused(error);
  for (std::size_t index = place.first; index < place.end; ++index) {
    if (CountEntries(ListValue(lines, place, index)).second > 0) {
      return Unchanged(settings, "Lumiflare is already in the programs list", static_cast<int>(index) + 1);
    }
  }
  Line& first = lines[place.first];
  std::string value = first.content.substr(place.valueStart);
  bool continues = Continues(value);
  std::string valueText = Trim(continues ? value.substr(0, value.size() - 1) : value);
  const std::string entry = kLumiflareProgramsEntry;
  if (continues && (valueText.empty() || EndsWith(valueText, "\\n"))) {
    // As XScreenSaver writes it: "programs:" alone (or ending an entry), the list on the lines below. The entry
    // becomes the line after it; no other byte moves.
    lines.insert(lines.begin() + place.first + 1, Line{entry + "\\", "\n"});
  } else {
    // The list starts on the "programs:" line itself: that line is split after the colon so that the entry can be
    // the first; the rest of the line, unchanged, follows the entry.
    std::string head = first.content.substr(0, place.valueStart);
    std::string terminator = first.terminator;
    std::vector<Line> replacement = {{head + "\t\\", "\n"}};
    if (valueText.empty()) {
      replacement.push_back({entry, terminator});  // an empty list: ours is the only entry, and the last
    } else {
      replacement.push_back({entry + "\\", "\n"});
      replacement.push_back({value, terminator});
    }
    lines.erase(lines.begin() + place.first);
    lines.insert(lines.begin() + place.first, replacement.begin(), replacement.end());
  }
  return {ListEditOutcome::Changed, JoinLines(lines), "Lumiflare added as the first entry of the programs list",
          static_cast<int>(place.first) + 2};
}

ListEdit RemoveLumiflareEntry(const std::string& settings) {
  std::vector<Line> lines = SplitLines(settings);
  ListPlace place;
  std::string error;
  if (!FindList(lines, &place, &error)) return Refused(error);
  std::vector<std::size_t> ours;
  for (std::size_t index = place.first; index < place.end; ++index) {
    auto [entries, mine] = CountEntries(ListValue(lines, place, index));
    if (mine == 0) continue;
    if (index == place.first || mine != entries) {
      return Refused("line " + std::to_string(index + 1) +
                     " holds Lumiflare's entry together with the list's start or other entries: edit it by hand");
    }
    ours.push_back(index);
  }
  if (ours.empty()) return Unchanged(settings, "Lumiflare is not in the programs list", 0);
  // The list's last line has no continuation backslash; if that line goes, the line before it becomes the last and
  // loses its backslash, or the list would swallow the setting after it.
  std::size_t last = place.end - 1;
  if (ours.back() == last) {
    std::size_t kept = last;
    while (kept > place.first && std::find(ours.begin(), ours.end(), kept) != ours.end()) --kept;
    if (Continues(lines[kept].content)) lines[kept].content.pop_back();
    // A last line without a line end passes that to the new last line.
    if (lines[last].terminator.empty()) lines[kept].terminator.clear();
  }
  for (auto index = ours.rbegin(); index != ours.rend(); ++index) lines.erase(lines.begin() + *index);
  return {ListEditOutcome::Changed, JoinLines(lines), "Lumiflare taken out of the programs list",
          static_cast<int>(ours.front()) + 1};
}

ListEdit SettingsFromDefaults(const std::string& appDefaults) {
  std::vector<Line> lines = SplitLines(appDefaults);
  ListPlace place;
  std::string error;
  if (!FindList(lines, &place, &error)) return Refused("XScreenSaver's defaults are not understood: " + error);
  std::string text =
      "# XScreenSaver Preferences File\n"
      "# Started by lumiflare-xscreensaver from XScreenSaver's defaults, with their whole programs list; every\n"
      "# setting not written here keeps XScreenSaver's default.\n\n";
  text += "programs:" + lines[place.first].content.substr(place.valueStart) + "\n";
  for (std::size_t index = place.first + 1; index < place.end; ++index) text += lines[index].content + "\n";
  text += "\n";
  return {ListEditOutcome::Changed, text, "started from XScreenSaver's defaults", 0};
}
