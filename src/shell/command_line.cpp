// Command-line parsing: skip the program name, find the first switch character, read the letter and a handle.
#include "shell/command_line.h"

#include <cctype>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

const char* SkipProgramName(const char* p) {
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && *p != ' ') ++p;
    if (*p == ' ') ++p;  // one space only
  }
  return p;
}

// Skips to the first decimal digit and converts the run of digits there; leaves *handle alone without a digit.
// Saturates at 2^31 - 1 instead of overflowing.
void ReadWindowHandle(const char* p, std::uintptr_t* handle) {
  while (*p != '\0' && !IsDigit(*p)) ++p;
  if (!IsDigit(*p)) return;
  constexpr std::uint32_t kLargest = 2147483647u;
  std::uint32_t value = 0;
  for (; IsDigit(*p); ++p) {
    const std::uint32_t digit = static_cast<std::uint32_t>(*p - '0');
    value = (value > (kLargest - digit) / 10u) ? kLargest : value * 10u + digit;
  }
  *handle = value;
}

}  // namespace

RunMode ParseCommandLine(const char* text, std::uintptr_t* parentWindow) {
  *parentWindow = 0;
  if (text == nullptr) return RunMode::Config;
  const char* p = SkipProgramName(text);
  while (*p != '\0' && *p != '/' && *p != '-') ++p;
  if (*p == '\0') return RunMode::Config;
  const char* letter = p + 1;
  const char* afterLetter = (*letter == '\0') ? letter : letter + 1;
  switch (std::tolower(static_cast<unsigned char>(*letter))) {
    case 'a':
      ReadWindowHandle(afterLetter, parentWindow);
      return RunMode::Password;
    case 'c':
      ReadWindowHandle(afterLetter, parentWindow);
      return RunMode::Config;
    case 'p':
      ReadWindowHandle(afterLetter, parentWindow);
      return RunMode::Preview;
    case 't':
      return RunMode::Test;
    default:
      return RunMode::FullScreen;
  }
}
