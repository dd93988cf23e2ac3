// command_line_runner.exe: runs one command line exactly as given and exits with the program's exit code.
//
//   command_line_runner [--limited] "COMMAND LINE"
//
// Wine quotes each argument that holds a space when it builds a Windows command line, so a switch that must stand
// unquoted at its end (an NSIS uninstaller's "_?=C:\Program Files\Lumiflare") cannot be given as arguments; given as
// the one argument here, it reaches the program as written.
// --limited: the program gets the limited token linked to this process's full one (TokenLinkedToken), that of the
// same user without administrator rights, as when a user without them starts it. CreateProcessAsUserW with a token
// starts it with that token, without the elevation that a manifest asking for administrator rights gets otherwise.
// Prints "elevation-type=N" of the program's token (TOKEN_ELEVATION_TYPE: 1 default, 2 full, 3 limited). Exits with
// the program's exit code, or 255 with a message on stderr when it cannot be started.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "command_line_runner: %s (error %lu)\n", what, GetLastError());
  return 255;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  bool limited = count == 3 && std::wcscmp(arguments[1], L"--limited") == 0;
  if (count != (limited ? 3 : 2)) {
    std::fprintf(stderr, "usage: command_line_runner [--limited] \"COMMAND LINE\"\n");
    return 255;
  }
  HANDLE own = nullptr;
  HANDLE primary = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ALL_ACCESS, &own)) return Fail("no token");
  HANDLE source = own;
  TOKEN_LINKED_TOKEN linked = {};
  DWORD size = 0;
  if (limited) {
    if (!GetTokenInformation(own, TokenLinkedToken, &linked, sizeof linked, &size)) return Fail("no linked token");
    source = linked.LinkedToken;
  }
  if (!DuplicateTokenEx(source, TOKEN_ALL_ACCESS, nullptr, SecurityImpersonation, TokenPrimary, &primary)) {
    return Fail("the token cannot be duplicated");
  }
  TOKEN_ELEVATION_TYPE type = TokenElevationTypeDefault;
  GetTokenInformation(primary, TokenElevationType, &type, sizeof type, &size);
  std::printf("elevation-type=%d\n", static_cast<int>(type));
  std::fflush(stdout);

  // CreateProcess*W may write to the command line: a copy.
  static wchar_t command[32768];
  lstrcpynW(command, arguments[count - 1], sizeof command / sizeof command[0]);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessAsUserW(primary, nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process)) {
    return Fail("the program cannot be started");
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 255;
  GetExitCodeProcess(process.hProcess, &code);
  return static_cast<int>(code);
}
