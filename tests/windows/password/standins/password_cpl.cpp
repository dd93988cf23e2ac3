// Test stand-in for the system's "PASSWORD.CPL": its "VerifyScreenSavePwd" answers as the test scripts it through
// the process environment, so that the script and the record survive the library's unloading.
//
//   LUMIFLARE_PASSWORD_ANSWERS  answers still to give, one character each: '1' passed, '0' failed; empty: passed
//   LUMIFLARE_PASSWORD_CALLS    number of calls so far (written)
//   LUMIFLARE_PASSWORD_OWNER    the owner window of the last call, decimal (written)
//   LUMIFLARE_PASSWORD_FROM     "system" or "planted": which copy answered (written)
//   LUMIFLARE_PASSWORD_PROBE    decimal address of a void(__stdcall*)(HWND) the call runs first, if set
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef LUMIFLARE_PLANTED_COPY
#define LUMIFLARE_PLANTED_COPY 0
#endif

namespace {

typedef void(WINAPI* ProbeFunction)(HWND owner);

void SetNumber(const char* name, unsigned long value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%lu", value);
  SetEnvironmentVariableA(name, text);
}

unsigned long GetNumber(const char* name) {
  char text[32] = {};
  if (GetEnvironmentVariableA(name, text, sizeof(text)) == 0) return 0;
  return std::strtoul(text, nullptr, 10);
}

}  // namespace

extern "C" BOOL WINAPI VerifyScreenSavePwd(HWND owner) {
  SetNumber("LUMIFLARE_PASSWORD_CALLS", GetNumber("LUMIFLARE_PASSWORD_CALLS") + 1);
  SetNumber("LUMIFLARE_PASSWORD_OWNER", static_cast<unsigned long>(reinterpret_cast<UINT_PTR>(owner)));
  SetEnvironmentVariableA("LUMIFLARE_PASSWORD_FROM", LUMIFLARE_PLANTED_COPY ? "planted" : "system");
  const unsigned long probe = GetNumber("LUMIFLARE_PASSWORD_PROBE");
  if (probe != 0) reinterpret_cast<ProbeFunction>(static_cast<UINT_PTR>(probe))(owner);

  char answers[64] = {};
  GetEnvironmentVariableA("LUMIFLARE_PASSWORD_ANSWERS", answers, sizeof(answers));
  if (answers[0] == '\0') return TRUE;
  const BOOL passed = answers[0] == '1';
  SetEnvironmentVariableA("LUMIFLARE_PASSWORD_ANSWERS", answers + 1);
  return passed;
}
