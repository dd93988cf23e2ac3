// The programs list of XScreenSaver's settings file (~/.xscreensaver) as text: the hack's entry added right after
// the line "programs:" or taken out again, every other byte of the file kept.
//
// The file is X resource text: "name: value" lines, a line ending in a backslash continues on the next. The value of
// "programs" is the list, one entry per line as XScreenSaver writes it: an optional "-" (disabled), an optional
// visual ("GL:"), an optional "name" in quotes, the command, and the two characters \n that end the entry.
#pragma once

#include <string>

// The entry that lists the hack: the line users were told to add by hand, without the continuation backslash.
extern const char kLumiflareProgramsEntry[];

enum class ListEditOutcome {
  Changed,    // text is the new file
  Unchanged,  // nothing to do (already listed, or not listed when removing); text is the input
  Refused,    // the text is not understood; message says why and nothing may be written
};

struct ListEdit {
  ListEditOutcome outcome = ListEditOutcome::Refused;
  std::string text;
  std::string message;  // what was done or why not, without the file's name; a sentence without final full stop
  int line = 0;         // 1-based line of the entry added, found or removed; 0 where there is none
};

// Adds the entry as the list's first, directly after the line "programs:". Already listed (a command whose program
// is "lumiflare", by name or path, enabled or disabled): Unchanged.
ListEdit AddLumiflareEntry(const std::string& settings);

// Takes out every entry line whose entries all run "lumiflare", leaving the rest of the list as it was.
ListEdit RemoveLumiflareEntry(const std::string& settings);

// A new settings file from XScreenSaver's app-defaults text: a comment and the defaults' "*programs:" list as
// "programs:", so every hack XScreenSaver knows stays listed (the settings not written stay XScreenSaver's defaults).
// Refused when the defaults hold no list that ends.
ListEdit SettingsFromDefaults(const std::string& appDefaults);
