// version_info_reader.exe: prints a module's version resource as the system's file properties read it.
//
//   version_info_reader FILE
//
// Reads FILE with GetFileVersionInfoW and VerQueryValueW, the calls behind the Details page of the file's
// properties, so a resource that those calls cannot read fails here too. Prints, one "key=value" line each (UTF-8):
//   fixed.file=a.b.c.d  fixed.product=a.b.c.d   the VS_FIXEDFILEINFO numbers
//   fixed.type=N  fixed.os=0xN                  its file type and system
//   translation=LLLLCCCC                        the first entry of \VarFileInfo\Translation (language, code page)
//   string.NAME=TEXT                            each standard string of that translation's block that is present
// Exits 0, or 1 with a message on stderr when the file has no readable version resource.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The strings the Details page shows, in the order printed.
const wchar_t* const kStringNames[] = {L"CompanyName",     L"FileDescription",  L"FileVersion",
                                       L"InternalName",    L"LegalCopyright",   L"OriginalFilename",
                                       L"ProductName",     L"ProductVersion"};

std::string Utf8(const wchar_t* text, int length) {
  if (length < 0) length = lstrlenW(text);
  if (length == 0) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string result(size > 0 ? size : 0, '\0');
  if (size > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, &result[0], size, nullptr, nullptr);
  return result;
}

void PrintVersion(const char* key, DWORD high, DWORD low) {
  std::printf("%s=%lu.%lu.%lu.%lu\n", key, static_cast<unsigned long>(HIWORD(high)),
              static_cast<unsigned long>(LOWORD(high)), static_cast<unsigned long>(HIWORD(low)),
              static_cast<unsigned long>(LOWORD(low)));
}

}  // namespace

int main() {
  int argumentCount = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &argumentCount);
  if (arguments == nullptr || argumentCount != 2) {
    std::fprintf(stderr, "usage: version_info_reader FILE\n");
    return 1;
  }
  const wchar_t* path = arguments[1];
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  std::vector<BYTE> block(size);
  if (size == 0 || !GetFileVersionInfoW(path, 0, size, block.data())) {
    std::fprintf(stderr, "version_info_reader: no version resource in the file (error %lu)\n",
                 static_cast<unsigned long>(GetLastError()));
    return 1;
  }

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
      length < sizeof *fixed || fixed->dwSignature != 0xFEEF04BD) {
    std::fprintf(stderr, "version_info_reader: the fixed file information is missing or damaged\n");
    return 1;
  }
  PrintVersion("fixed.file", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
  PrintVersion("fixed.product", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
  std::printf("fixed.type=%lu\nfixed.os=0x%lX\n", static_cast<unsigned long>(fixed->dwFileType),
              static_cast<unsigned long>(fixed->dwFileOS));

  // The language and code page pairs, each two WORDs; the strings live in the block named after the first pair.
  WORD* translations = nullptr;
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                      &length) ||
      length < 2 * sizeof(WORD)) {
    std::fprintf(stderr, "version_info_reader: no translation entry\n");
    return 1;
  }
  wchar_t blockName[16];
  wsprintfW(blockName, L"%04x%04x", translations[0], translations[1]);
  std::printf("translation=%s\n", Utf8(blockName, -1).c_str());
  for (const wchar_t* name : kStringNames) {
    std::wstring query = std::wstring(L"\\StringFileInfo\\") + blockName + L"\\" + name;
    wchar_t* text = nullptr;
    if (VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&text), &length) && text != nullptr) {
      // length counts the characters including the terminating zero, where the resource has one.
      int characters = static_cast<int>(length);
      while (characters > 0 && text[characters - 1] == L'\0') --characters;
      std::printf("string.%s=%s\n", Utf8(name, -1).c_str(), Utf8(text, characters).c_str());
    }
  }
  LocalFree(arguments);
  return 0;
}
