// The configuration dialog's template, its picture, the icon and the manifest, as embedded in the module.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

namespace {

// Reads an extended dialog template (DLGTEMPLATEEX and DLGITEMTEMPLATEEX, all fields WORD-aligned, items DWORD-
// aligned) into plain values.
class TemplateReader {
 public:
  // start_ stays on the first byte of the resource while at_ moves forward, because item alignment
  // is counted from the start of the template. No end pointer is kept, so the caller must ask for
  // no more fields than the template holds.
  explicit TemplateReader(const BYTE* start) : start_(start), at_(start) {}
  // Copies the bytes out and then steps past them, so the order of the calls is the order of the
  // fields in memory.
  WORD Word() {
    WORD value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  // Template fields are WORD-aligned, so a DWORD can start at an offset such as 26. Copying with
  // memcpy avoids dereferencing a misaligned pointer.
  DWORD Dword() {
    DWORD value;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  // A string, an ordinal (0xFFFF then a WORD, returned as "#n"), or empty (a single 0).
  std::string NameOrOrdinal() {
    // The first WORD decides the form: 0xFFFF followed by 0x0080 gives "#128", 0 gives an empty
    // string, and anything else is already the first character of the text.
    WORD first = Word();
    if (first == 0xFFFF) return "#" + std::to_string(Word());
    std::string text;
    while (first != 0) {
      // Keeps the low byte of the UTF-16 unit, which is enough for the ASCII names and titles
      // compared here.
      text += static_cast<char>(first);
      first = Word();
    }
    return text;
  }
  // Moves at_ up to the next multiple of four from start_: offset 26 becomes 28, and 28 stays
  // where it is.
  void AlignToDword() {
    while ((at_ - start_) % 4 != 0) ++at_;
  }
  void Skip(size_t bytes) { at_ += bytes; }

 private:
  const BYTE* start_;
  const BYTE* at_;
};

// The values expected of one control, in the order the template stores them. The help id and the
// creation data are left out because the test handles them itself.
struct ControlTemplate {
  DWORD exStyle;
  DWORD style;
  short x, y, cx, cy;
  DWORD id;
  std::string className;
  std::string text;
};

// A control class as stored (the atom 0x0080 or 0x0082, or its name in any case) in lower case.
std::string ClassName(std::string stored) {
  // NameOrOrdinal writes ordinals in decimal, so atom 0x0080 arrives as "#128" and 0x0082 as
  // "#130".
  if (stored == "#128") return "button";
  if (stored == "#130") return "static";
  for (char& c : stored) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return stored;
}

// Finds a resource in the running executable, which is what the null module means. On a missing
// resource it returns null and leaves *size as it was, so callers check the pointer first. The
// memory belongs to the loaded module and is not freed.
const BYTE* LockEmbedded(LPCSTR name, LPCSTR type, DWORD* size) {
  HRSRC found = FindResourceA(nullptr, name, type);
  if (found == nullptr) return nullptr;
  *size = SizeofResource(nullptr, found);
  return static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
}

// Reads the header field by field. Each expectation also advances the reader, so adding, dropping
// or reordering one shifts everything read after it.
TEST(ConfigDialogTemplate, HeaderHasTheStylesSizeTitleAndFont) {
  DWORD size = 0;
  const BYTE* data = LockEmbedded(MAKEINTRESOURCEA(106), MAKEINTRESOURCEA(5) /* RT_DIALOG */, &size);
  ASSERT_NE(data, nullptr) << "dialog 106 is missing";
  TemplateReader reader(data);
  EXPECT_EQ(reader.Word(), 1) << "dlgVer: an extended template";
  EXPECT_EQ(reader.Word(), 0xFFFF) << "signature of an extended template";
  EXPECT_EQ(reader.Dword(), 0u) << "help id";
  EXPECT_EQ(reader.Dword(), 0u) << "extended style";
  EXPECT_EQ(reader.Dword(), 0x80C808C0u) << "style";
  EXPECT_EQ(reader.Word(), 4) << "control count";
  // Braced initialisers are evaluated from left to right, so the four reads give x, y, width and
  // height in that order. Function arguments would not guarantee this.
  const short position[4] = {static_cast<short>(reader.Word()), static_cast<short>(reader.Word()),
                             static_cast<short>(reader.Word()), static_cast<short>(reader.Word())};
  EXPECT_EQ(position[0], 0);
  EXPECT_EQ(position[1], 0);
  EXPECT_EQ(position[2], 255) << "width in dialog units";
  EXPECT_EQ(position[3], 138) << "height in dialog units";
  EXPECT_EQ(reader.NameOrOrdinal(), "") << "menu";
  EXPECT_EQ(reader.NameOrOrdinal(), "") << "window class";
  EXPECT_EQ(reader.NameOrOrdinal(), "Lumiflare Screensaver (Demo version)");
  EXPECT_EQ(reader.Word(), 9) << "point size";
  EXPECT_EQ(reader.Word(), 0) << "weight";
  // Italic and character set are two single bytes. Read as one little-endian WORD, the italic flag
  // is the low byte and the character set the high one.
  const WORD italicAndCharset = reader.Word();
  EXPECT_EQ(italicAndCharset & 0xFF, 0) << "italic";
  EXPECT_EQ(italicAndCharset >> 8, 1) << "character set";
  EXPECT_EQ(reader.NameOrOrdinal(), "Arial");
}

TEST(ConfigDialogTemplate, ControlsComeInOrderWithTheirIdsClassesStylesAndPlaces) {
  DWORD size = 0;
  const BYTE* data = LockEmbedded(MAKEINTRESOURCEA(106), MAKEINTRESOURCEA(5), &size);
  ASSERT_NE(data, nullptr);
  TemplateReader reader(data);
  // These 26 bytes are version, signature, help id, extended style, style, control count and the
  // four position values. The reader then stands at the menu, the first field of variable length.
  reader.Skip(2 + 2 + 4 + 4 + 4 + 2 + 8);
  reader.NameOrOrdinal();
  reader.NameOrOrdinal();
  reader.NameOrOrdinal();
  // Point size, weight, and the italic and character set pair; the typeface name follows.
  reader.Skip(2 + 2 + 2);
  reader.NameOrOrdinal();

  const ControlTemplate expected[4] = {
      {0, 0x50010001, 170, 122, 38, 11, IDOK, "button", "&Ok"},
      {0, 0x5002020C, 9, 123, 122, 8, 1002, "static", "No settings: just enjoy the show."},
      {0, 0x50010000, 214, 122, 38, 11, IDCANCEL, "button", "&Cancel"},
      {WS_EX_STATICEDGE, 0x5000090E, 2, 1, 14, 12, 1012, "static", ""},
  };
  for (const ControlTemplate& want : expected) {
    SCOPED_TRACE("control " + std::to_string(want.id));
    // The typeface or the previous control may end on an odd WORD, while the next item starts on a
    // DWORD boundary. Without this step the help id would be read two bytes too early.
    reader.AlignToDword();
    EXPECT_EQ(reader.Dword(), 0u) << "help id";
    EXPECT_EQ(reader.Dword(), want.exStyle) << "extended style";
    EXPECT_EQ(reader.Dword(), want.style) << "style";
    EXPECT_EQ(static_cast<short>(reader.Word()), want.x);
    EXPECT_EQ(static_cast<short>(reader.Word()), want.y);
    EXPECT_EQ(static_cast<short>(reader.Word()), want.cx);
    EXPECT_EQ(static_cast<short>(reader.Word()), want.cy);
    EXPECT_EQ(reader.Dword(), want.id);
    EXPECT_EQ(ClassName(reader.NameOrOrdinal()), want.className);
    EXPECT_EQ(reader.NameOrOrdinal(), want.text);
    // The count tells how many bytes of creation data follow it; they must be passed over to reach
    // the next control.
    const WORD extraBytes = reader.Word();
    reader.Skip(extraBytes);
  }
}

TEST(ConfigDialogPicture, IsA414By214BitmapWithA256ColourPalette) {
  DWORD size = 0;
  const BYTE* data = LockEmbedded(MAKEINTRESOURCEA(105), MAKEINTRESOURCEA(2) /* RT_BITMAP */, &size);
  ASSERT_NE(data, nullptr) << "bitmap 105 is missing";
  // Stops the test before the copy below could read past a resource too short for the header.
  ASSERT_GE(size, sizeof(BITMAPINFOHEADER));
  BITMAPINFOHEADER header;
  std::memcpy(&header, data, sizeof header);
  EXPECT_EQ(header.biWidth, 414);
  EXPECT_EQ(header.biHeight, 214) << "bottom-up rows";
  EXPECT_EQ(header.biBitCount, 8);
  EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
  // 414 one-byte pixels round up to a multiple of four, 416. The total is 40 + 1024 + 89024 =
  // 90088 bytes.
  EXPECT_EQ(size, sizeof header + 256 * 4 + 416u * 214) << "palette of 256 entries, rows padded to 416 bytes";

  // Not a flat placeholder: the picture uses many colours, dark sky and bright sparks.
  const BYTE* pixels = data + sizeof header + 256 * 4;
  const RGBQUAD* palette = reinterpret_cast<const RGBQUAD*>(data + sizeof header);
  bool used[256] = {};
  // Both start at the opposite end of the range 0 to 765, so the first pixel replaces them.
  int darkest = 255 * 3, brightest = 0;
  for (int y = 0; y < 214; ++y) {
    for (int x = 0; x < 414; ++x) {
      // Rows are 416 bytes apart but x stops at 414, which keeps the two padding bytes out of the
      // statistics.
      const BYTE index = pixels[y * 416 + x];
      used[index] = true;
      const int level = palette[index].rgbRed + palette[index].rgbGreen + palette[index].rgbBlue;
      darkest = level < darkest ? level : darkest;
      brightest = level > brightest ? level : brightest;
    }
  }
  int usedCount = 0;
  for (bool u : used) usedCount += u ? 1 : 0;
  EXPECT_GT(usedCount, 128);
  EXPECT_LT(darkest, 3 * 40);
  EXPECT_GT(brightest, 3 * 200);

  // Loading through GDI shows that the system accepts the bitmap too, beyond the fields checked by
  // hand.
  HBITMAP loaded = LoadBitmapA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(105));
  ASSERT_NE(loaded, nullptr);
  BITMAP described{};
  ASSERT_NE(GetObjectA(loaded, sizeof described, &described), 0);
  EXPECT_EQ(described.bmWidth, 414);
  EXPECT_EQ(described.bmHeight, 214);
  DeleteObject(loaded);
}

// The group resource is three WORDs (reserved, type, count) followed by 14-byte entries, so the
// dialog reader can walk it as well.
TEST(SaverIcon, GroupHoldsSeveralSizesAndLoadsAtThirtyTwoAndSixteenPixels) {
  DWORD size = 0;
  const BYTE* data = LockEmbedded(MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, &size);
  ASSERT_NE(data, nullptr) << "icon group 101 is missing";
  TemplateReader reader(data);
  EXPECT_EQ(reader.Word(), 0);
  EXPECT_EQ(reader.Word(), 1) << "icon type";
  const WORD count = reader.Word();
  EXPECT_GE(count, 4);
  bool has16 = false, has32 = false, has48 = false;
  for (WORD i = 0; i < count; ++i) {
    // Width and height are one byte each, with the width in the low byte of the WORD.
    const WORD widthAndHeight = reader.Word();
    const BYTE width = widthAndHeight & 0xFF;
    has16 |= width == 16;
    has32 |= width == 32;
    has48 |= width == 48;
    reader.Skip(2 + 2 + 2 + 4 + 2);  // colours and reserved, planes, bits, bytes, id
  }
  EXPECT_TRUE(has16 && has32 && has48);
  for (int pixels : {16, 32}) {
    // Without LR_SHARED the caller owns the icon, hence the DestroyIcon below.
    HICON icon = static_cast<HICON>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(101), IMAGE_ICON, pixels, pixels, 0));
    EXPECT_NE(icon, nullptr) << pixels << " pixels";
    if (icon != nullptr) DestroyIcon(icon);
  }
}

TEST(SaverManifest, AsksForCommonControlsSixDpiAwarenessAndNamesTheSupportedSystems) {
  DWORD size = 0;
  const BYTE* data = LockEmbedded(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24) /* RT_MANIFEST */, &size);
  ASSERT_NE(data, nullptr) << "manifest 1 is missing";
  // The resource has no terminating zero, so its size sets the end of the text.
  const std::string text(reinterpret_cast<const char*>(data), size);
  // These are matched as plain substrings, so different quoting or letter case in the manifest
  // fails the test even where the XML means the same.
  const char* required[] = {
      "Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\"", "processorArchitecture=\"x86\"",
      "<dpiAware", "PerMonitorV2", "asInvoker",
      "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
      "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
  };
  for (const char* piece : required) EXPECT_NE(text.find(piece), std::string::npos) << piece;
}

TEST(SaverStrings, NameShownInTheSettingsListIsStringOne) {
  char name[256] = {};
  // LoadStringA returns the number of characters copied, and 0 when the string does not exist. The
  // name compared below has a capital V in "Version", unlike the dialog title.
  ASSERT_GT(LoadStringA(GetModuleHandleA(nullptr), 1, name, sizeof name), 0);
  EXPECT_STREQ(name, "Lumiflare Screensaver (Demo Version)");
}

}  // namespace
