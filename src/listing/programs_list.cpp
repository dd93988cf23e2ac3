// The programs list of XScreenSaver's settings file: finding it as XScreenSaver reads the file, reading its entries
// across wrapped lines, adding ours at the end, and taking it out with "selected" kept on the same screen saver.
#include "listing/programs_list.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <set>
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

// XScreenSaver joins a line ending in a backslash to the next, a comment's too; a line of the backslash alone it
// leaves as it is (it joins only lines of two characters or more, the line end counted).
bool Continues(const std::string& content) { return content.size() > 1 && content.back() == '\\'; }

std::string Trim(const std::string& text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string LineName(std::size_t index) { return "line " + std::to_string(index + 1); }

// One setting as XScreenSaver reads it: a line and the lines its backslashes join to it.
struct Resource {
  std::size_t first = 0;       // its first line
  std::size_t end = 0;         // one past its last line
  std::string name;            // "programs", "selected", ...; "" for a comment or a line without a colon
  std::size_t valueStart = 0;  // in the first line, just past the colon
};

// The resource a line starts: its name without a "*" or "Class." prefix (the app-defaults write "*programs:"), and
// the offset past the colon. A comment (#, ! or ; first, as XScreenSaver skips them) names nothing.
Resource ResourceOf(const std::string& content) {
  Resource resource;
  std::string trimmed = Trim(content);
  if (trimmed.empty() || trimmed[0] == '#' || trimmed[0] == '!' || trimmed[0] == ';') return resource;
  std::size_t colon = content.find(':');
  if (colon == std::string::npos) return resource;
  std::string name = Trim(content.substr(0, colon));
  std::size_t separator = name.find_last_of("*.");
  if (separator != std::string::npos) name = name.substr(separator + 1);
  resource.name = name;
  resource.valueStart = colon + 1;
  return resource;
}

// Every setting of the file, in order; false with *error set for text that XScreenSaver would misread or never
// writes: carriage returns (they hide the continuation backslashes), NUL bytes (they end its reading), a last line
// that continues, and a programs line that another line's backslash joins to that line, so that XScreenSaver never
// sees the list.
bool ReadResources(const std::vector<Line>& lines, std::vector<Resource>* resources, std::string* error) {
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string& content = lines[index].content;
    if (content.find('\0') != std::string::npos || content.find('\r') != std::string::npos) {
      *error = LineName(index) + " holds a " + (content.find('\0') != std::string::npos ? "NUL byte" : "carriage return") +
               ", which XScreenSaver's settings never do";
      return false;
    }
  }
  for (std::size_t index = 0; index < lines.size();) {
    Resource resource = ResourceOf(lines[index].content);
    resource.first = index;
    while (index < lines.size() && Continues(lines[index].content)) {
      ++index;
      if (index < lines.size() && ResourceOf(lines[index].content).name == "programs") {
        *error = LineName(index - 1) + " ends in a backslash, so XScreenSaver joins " + LineName(index) +
                 ", the programs list's start, to it and never sees the list: take out that backslash";
        return false;
      }
    }
    if (index == lines.size()) {
      *error = resource.name == "programs"
                   ? "the programs list does not end: its last line ends in a backslash at the end of the file"
                   : "the file ends in a backslash: its last setting does not end";
      return false;
    }
    resource.end = ++index;
    resources->push_back(resource);
  }
  return true;
}

// The one programs list; false with *error set when there is none or more than one.
bool FindList(const std::vector<Resource>& resources, Resource* list, std::string* error) {
  bool found = false;
  for (const Resource& resource : resources) {
    if (resource.name != "programs") continue;
    if (found) {
      *error = "it holds two programs lists (" + LineName(list->first) + " and " + LineName(resource.first) + ")";
      return false;
    }
    found = true;
    *list = resource;
  }
  if (!found) *error = "it has no line \"programs:\", the start of XScreenSaver's list of screen savers";
  return found;
}

// One entry of the list as XScreenSaver reads it, however it is wrapped.
struct Entry {
  std::string text;           // its characters from the first that is not blank, joined over its lines
  std::size_t firstLine = 0;  // the line of its first character that is not blank
  std::size_t lastLine = 0;   // the line of its \n, or of its last character that is not blank
  bool terminated = false;    // whether a \n ends it (the list's last entry may go without)
};

// The list's entries in order (the index "selected" counts); entries of blanks alone are none.
std::vector<Entry> ReadEntries(const std::vector<Line>& lines, const Resource& list) {
  // The list's value as XScreenSaver joins it (each continuation backslash and line end taken out), with the line
  // each character comes from.
  std::string value;
  std::vector<std::size_t> lineOf;
  for (std::size_t index = list.first; index < list.end; ++index) {
    std::string part = lines[index].content.substr(index == list.first ? list.valueStart : 0);
    if (index + 1 < list.end) part.pop_back();  // every line but the last continues
    value += part;
    lineOf.insert(lineOf.end(), part.size(), index);
  }
  std::vector<Entry> entries;
  bool open = false;
  for (std::size_t at = 0; at < value.size(); ++at) {
    if (value.compare(at, 2, "\\n") == 0) {
      if (open) {
        entries.back().lastLine = lineOf[at + 1];
        entries.back().terminated = true;
        open = false;
      }
      ++at;
    } else if (open) {
      entries.back().text += value[at];
      if (!IsBlank(value[at])) entries.back().lastLine = lineOf[at];
    } else if (!IsBlank(value[at])) {
      entries.push_back({std::string(1, value[at]), lineOf[at], lineOf[at], false});
      open = true;
    }
  }
  return entries;
}

bool IsDisabled(const Entry& entry) { return entry.text[0] == '-'; }

// Whether an entry runs our program (by name or path, enabled or disabled).
bool RunsLumiflare(const Entry& listed) {
  std::string entry = Trim(listed.text);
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

// The file's lines, settings and list, read once for an edit.
struct Parsed {
  std::vector<Line> lines;
  std::vector<Resource> resources;
  Resource list;
  std::vector<Entry> entries;
};

bool Parse(const std::string& text, Parsed* parsed, std::string* error) {
  parsed->lines = SplitLines(text);
  if (!ReadResources(parsed->lines, &parsed->resources, error) || !FindList(parsed->resources, &parsed->list, error)) {
    return false;
  }
  parsed->entries = ReadEntries(parsed->lines, parsed->list);
  return true;
}

ListEdit Refused(const std::string& message) {
  ListEdit edit;
  edit.outcome = ListEditOutcome::Refused;
  edit.message = message;
  return edit;
}

ListEdit Unchanged(const std::string& text, const std::string& message, int line, const std::string& notes = "") {
  return {ListEditOutcome::Unchanged, text, message, line, notes};
}

// A "selected: N" setting on one line: where its number is, and the number.
struct Selected {
  std::size_t line = 0;
  std::size_t begin = 0;   // the number's offset in the line
  std::size_t length = 0;  // its characters
  long index = 0;
};

std::vector<Selected> FindSelected(const Parsed& parsed) {
  std::vector<Selected> found;
  for (const Resource& resource : parsed.resources) {
    if (resource.name != "selected" || resource.end != resource.first + 1) continue;
    const std::string& content = parsed.lines[resource.first].content;
    std::size_t begin = resource.valueStart;
    while (begin < content.size() && IsBlank(content[begin])) ++begin;
    std::string number = Trim(content.substr(begin));
    if (number.empty()) continue;
    char* end = nullptr;
    errno = 0;
    long index = std::strtol(number.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') continue;  // not a number XScreenSaver reads as an index: left alone
    found.push_back({resource.first, begin, number.size(), index});
  }
  return found;
}

}  // namespace

ListEdit AddLumiflareEntry(const std::string& settings) {
  Parsed parsed;
  std::string error;
  if (!Parse(settings, &parsed, &error)) return Refused(error);
  const Entry* disabled = nullptr;
  for (const Entry& entry : parsed.entries) {
    if (!RunsLumiflare(entry)) continue;
    if (!IsDisabled(entry)) {
      return Unchanged(settings, "Lumiflare is already in the programs list", static_cast<int>(entry.firstLine) + 1);
    }
    if (disabled == nullptr) disabled = &entry;
  }
  if (disabled != nullptr) {
    const int line = static_cast<int>(disabled->firstLine) + 1;
    return Unchanged(settings, "Lumiflare is in the programs list, but disabled", line,
                     "To enable it, tick it in the list of xscreensaver-settings, or take out the \"-\" that starts "
                     "its entry on line " + std::to_string(line) + ".\n");
  }
  // At the end, no entry's index moves: "selected" names the same screen saver as before. Ours follows the line of
  // the last entry; XScreenSaver ends its list with a line of its own, blank, which stays the last.
  std::vector<Line>& lines = parsed.lines;
  const std::size_t last = parsed.list.end - 1;
  const std::size_t tail = parsed.entries.empty() ? parsed.list.first : parsed.entries.back().lastLine;
  const bool unterminated = !parsed.entries.empty() && !parsed.entries.back().terminated;
  std::string& tailText = lines[tail].content;
  if (tail < last) {
    // The tail line continues already: ours goes between it and the blank lines, with a backslash of its own.
    if (unterminated) tailText.insert(tailText.size() - 1, "\\n");
    lines.insert(lines.begin() + tail + 1, Line{kLumiflareProgramsEntry + std::string("\\"), "\n"});
  } else {
    // The tail line is the list's last: it continues now, and ours ends the list, with the tail line's line end.
    tailText += unterminated ? "\\n\\" : "\\";
    lines.insert(lines.begin() + tail + 1, Line{kLumiflareProgramsEntry, lines[tail].terminator});
    lines[tail].terminator = "\n";
  }
  std::string notes;
  if (unterminated) notes = LineName(tail) + ", the list's last entry, got the \\n that ends an entry.\n";
  return {ListEditOutcome::Changed, JoinLines(lines), "Lumiflare added as the last entry of the programs list",
          static_cast<int>(tail) + 2, notes};
}

ListEdit RemoveLumiflareEntry(const std::string& settings) {
  Parsed parsed;
  std::string error;
  if (!Parse(settings, &parsed, &error)) return Refused(error);
  std::set<std::size_t> othersLines, oursLines;
  std::vector<std::size_t> oursIndices;
  for (std::size_t index = 0; index < parsed.entries.size(); ++index) {
    const Entry& entry = parsed.entries[index];
    std::set<std::size_t>& spanned = RunsLumiflare(entry) ? oursLines : othersLines;
    for (std::size_t line = entry.firstLine; line <= entry.lastLine; ++line) spanned.insert(line);
    if (RunsLumiflare(entry)) oursIndices.push_back(index);
  }
  if (oursIndices.empty()) return Unchanged(settings, "Lumiflare is not in the programs list", 0);
  for (std::size_t line : oursLines) {
    if (line == parsed.list.first || othersLines.count(line) != 0) {
      return Refused(LineName(line) +
                     " holds Lumiflare's entry together with the list's start or another entry: edit it by hand");
    }
  }
  std::vector<Line>& lines = parsed.lines;
  std::string notes;
  // "selected" counts the entries: lowered by ours before the one it names, it names the same screen saver.
  for (const Selected& selected : FindSelected(parsed)) {
    if (selected.index < 0) continue;
    const auto index = static_cast<std::size_t>(selected.index);
    long now = selected.index;
    if (std::find(oursIndices.begin(), oursIndices.end(), index) != oursIndices.end()) {
      now = -1;
      notes += "Lumiflare was the screen saver chosen for the mode \"Only One Screen Saver\": " + LineName(selected.line) +
               " now says \"selected: -1\"; choose another in xscreensaver-settings.\n";
    } else {
      now -= std::count_if(oursIndices.begin(), oursIndices.end(), [&](std::size_t ours) { return ours < index; });
      if (now == selected.index) continue;
      notes += LineName(selected.line) + " now says \"selected: " + std::to_string(now) + "\" (it said " +
               std::to_string(selected.index) + "), so that it names the same screen saver as before.\n";
    }
    lines[selected.line].content.replace(selected.begin, selected.length, std::to_string(now));
  }
  // The list's last line has no continuation backslash; if that line goes, the last line kept becomes the last and
  // loses its backslash, or the list would swallow the setting after it.
  const std::size_t last = parsed.list.end - 1;
  if (oursLines.count(last) != 0) {
    std::size_t kept = last;
    while (oursLines.count(kept) != 0) --kept;  // the list's first line is never ours
    lines[kept].content.pop_back();  // a line before the last continues: it ends in the backslash
    // A last line without a line end passes that to the new last line.
    if (lines[last].terminator.empty()) lines[kept].terminator.clear();
  }
  for (auto line = oursLines.rbegin(); line != oursLines.rend(); ++line) lines.erase(lines.begin() + *line);
  return {ListEditOutcome::Changed, JoinLines(lines), "Lumiflare taken out of the programs list",
          static_cast<int>(*oursLines.begin()) + 1, notes};
}

ListEdit SettingsFromDefaults(const std::string& appDefaults) {
  Parsed parsed;
  std::string error;
  if (!Parse(appDefaults, &parsed, &error)) return Refused("XScreenSaver's defaults are not understood: " + error);
  std::string text =
      "# XScreenSaver Preferences File\n"
      "# Started by lumiflare-xscreensaver from XScreenSaver's defaults, with their whole programs list; every\n"
      "# setting not written here keeps XScreenSaver's default.\n\n";
  const Resource& list = parsed.list;
  text += "programs:" + parsed.lines[list.first].content.substr(list.valueStart) + "\n";
  for (std::size_t index = list.first + 1; index < list.end; ++index) text += parsed.lines[index].content + "\n";
  text += "\n";
  return {ListEditOutcome::Changed, text, "started from XScreenSaver's defaults", 0, ""};
}
