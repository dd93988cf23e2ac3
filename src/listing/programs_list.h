// The programs list of XScreenSaver's settings file (~/.xscreensaver) as text: the hack's entry added at the end of
// the list or taken out again, every other byte of the file kept but those the list's shape needs.
//
// The file is X resource text: "name: value" lines, a line ending in a backslash continues on the next (a comment's
// too, as XScreenSaver reads it). The value of "programs" is the list: entries that each end in the two characters
// \n, one entry per line as XScreenSaver writes it, or wrapped over several lines when long: an optional "-"
// (disabled), an optional visual ("GL:"), an optional "name" in quotes, the command. "selected" is the 0-based index,
// among the list's entries, of the one screen saver run in the mode "Only One Screen Saver".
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
  std::string notes;    // further full sentences, each ending in a line end: what else changed, what to do next
};

// Adds the entry as the list's last, so that no entry's index moves and "selected" names the same screen saver.
// The list's former last line gets the continuation backslash (and the \n its last entry lacks, if it does). Already
// listed (a command whose program is "lumiflare", by name or path): Unchanged, and the notes say how to enable an
// entry of ours that is disabled.
ListEdit AddLumiflareEntry(const std::string& settings);

// Takes out every entry that runs "lumiflare", with every line it spans (however it is wrapped), leaving the rest of
// the list as it was; "selected" is lowered by the entries taken out before the one it names, so that it names the
// same screen saver. Refused when an entry of ours shares a line with another entry or the list's start.
ListEdit RemoveLumiflareEntry(const std::string& settings);

// A new settings file from XScreenSaver's app-defaults text: a comment and the defaults' "*programs:" list as
// "programs:", so every hack XScreenSaver knows stays listed (the settings not written stay XScreenSaver's defaults).
// Refused when the defaults hold no list that ends.
ListEdit SettingsFromDefaults(const std::string& appDefaults);
