// Error texts from the string table, the message box, and the error display: box placement, motion and painting.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "device_test_app.h"

namespace {

// Checks how error codes become text and how that text reaches the user. The first tests call
// GetErrorText and ShowError on a bare SaverApp. The ErrorDisplayTest cases put one real window
// into the monitor table, call ErrorStep to compose the text and place the box, then let
// PaintWindow draw into a PaintTarget bitmap whose pixels they compare. ErrorStep comes before
// PaintWindow, since it sets the text and box that the painting is expected to show.
TEST(GetErrorText, ReadsEveryCodesTextFromTheStringTable) {
  struct Case {
    HRESULT code;
    // The expected return value: true when the code has a text of its own, false when the general
    // sentence stands in, as it does for E_FAIL, S_OK and unknown codes.
    bool specific;
    const char* text;
  } cases[] = {
      {E_FAIL, false, "There was an unspecified problem with this screen saver."},
      {SAVER_E_DIRECT3D_UNAVAILABLE, true,
       "Direct3D 8.0 could not be initialized.  Please install the latest version of DirectX."},
      {SAVER_E_INIT_FAILED, true, "Could not initialize the screen saver."},
      {SAVER_E_DEVICE_CREATION_FAILED, true, "Could not create the Direct3D device."},
      {SAVER_E_NO_COMPATIBLE_DEVICE, true, "Could not find any compatible Direct3D devices."},
      {SAVER_E_NO_HARDWARE_DEVICE, true, "No hardware-accelerated Direct3D devices were found."},
      {SAVER_E_HARDWARE_LACKS_FEATURES, true,
       "This screen saver requires functionality that is not available on your Direct3D hardware accelerator."},
      {SAVER_E_DESKTOP_MODE_UNSUPPORTED, true,
       "This screen saver requires functionality that is not available on your Direct3D hardware accelerator with "
       "the current desktop display settings."},
      {SAVER_E_MEDIA_MISSING, true, "Could not load required media."},
      {SAVER_E_RESET_FAILED, true, "Could not reset the Direct3D device."},
      {E_OUTOFMEMORY, true, "Not enough memory."},
      {D3DERR_OUTOFVIDEOMEMORY, true, "Not enough video memory."},
      {SAVER_E_NO_PREVIEW, true, "No preview available"},
      {S_OK, false, "There was an unspecified problem with this screen saver."},
      {SAVER_E_DEVICE_RESOURCES_FAILED, false, "There was an unspecified problem with this screen saver."},
      {static_cast<HRESULT>(0x12345678), false, "There was an unspecified problem with this screen saver."},
  };
  SaverApp app;
  for (const Case& c : cases) {
    // Emptied for each row, so a call that writes nothing fails the comparison instead of passing
    // on the previous row's text.
    char text[400] = "";
    EXPECT_EQ(app.GetErrorText(c.code, text, sizeof text) != FALSE, c.specific) << std::hex << c.code;
    EXPECT_STREQ(text, c.text) << std::hex << c.code;
  }
}

TEST(GetErrorText, StaysWithinTheGivenSize) {
  SaverApp app;
  char text[16];
  // The filler makes a write beyond the given size visible.
  std::memset(text, '#', sizeof text);
  // Size 8 leaves room for seven characters and the terminator: "Not enough memory." is cut to
  // "Not eno", the zero lands in text[7] and text[8] keeps its '#'.
  app.GetErrorText(E_OUTOFMEMORY, text, 8);
  EXPECT_STREQ(text, "Not eno");
  EXPECT_EQ(text[8], '#');
  app.GetErrorText(E_OUTOFMEMORY, text, 0);  // nothing to write into
  EXPECT_EQ(text[8], '#');
}

TEST(ShowError, ShowsTheTextInAMessageBoxCaptionedWithTheDisplayName) {
  SaverApp app;
  // Must equal the caption the watcher searches for, or the box is never found.
  std::strcpy(app.displayName, "Device Test Saver");
  std::atomic<bool> found{false};
  std::string shownText;
  // The box is modal: a watcher waits until it holds its message (the box gets its caption and its text while
  // it initialises, one after the other), reads it and closes it; after 10 s it closes a box without a message
  // too, so the test cannot hang. Only a box of this process counts: the display is shared.
  std::thread watcher([&] {
    HWND box = nullptr;
    // 200 rounds of 50 ms make up the 10 s. A hit ends the loop before box is reset, so the handle
    // survives for the closing message.
    for (int i = 0; i < 200 && !found; ++i) {
      box = nullptr;
      // Passing the last hit back in continues the search behind it, which steps over boxes of
      // other processes. "#32770" is the system's dialog class.
      while ((box = FindWindowExA(nullptr, box, "#32770", "Device Test Saver")) != nullptr) {
        DWORD process = 0;
        GetWindowThreadProcessId(box, &process);
        if (process == GetCurrentProcessId()) break;
      }
      char text[512] = "";
      if (box != nullptr && GetDlgItemTextA(box, 0xFFFF, text, sizeof text) > 0) {  // the message's static control
        shownText = text;
        found = true;
      } else {
        Sleep(50);
      }
    }
    if (box != nullptr) PostMessageA(box, WM_COMMAND, IDOK, 0);
  });
  // Blocks until the box is closed, so the watcher has to be running already.
  EXPECT_EQ(app.ShowError(SAVER_E_NO_COMPATIBLE_DEVICE), SAVER_E_NO_COMPATIBLE_DEVICE);
  // The join must precede the read of shownText, a plain string the other thread writes.
  watcher.join();
  EXPECT_TRUE(found);
  EXPECT_EQ(shownText, "Could not find any compatible Direct3D devices.");
}

// A 32-bit top-down DIB to paint into and read back.
class PaintTarget {
 public:
  // Builds a DIB section, whose pixels GDI draws and the test reads through the same memory.
  PaintTarget(int width, int height) : width(width), height(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height puts row 0 at the top, and 32-bit rows have no padding, so pixel (x, y) is
    // simply bits[y * width + x].
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    previous = SelectObject(dc, bitmap);
    for (int i = 0; i < width * height; ++i) bits[i] = 0x00FF00FF;  // magenta: "not painted"
  }
  ~PaintTarget() {
    // The old bitmap goes back first, because a bitmap still selected into a DC cannot be deleted.
    // Deleting the bitmap also frees the memory behind bits.
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // The colour at (x, y) as a COLORREF.
  COLORREF At(int x, int y) const {
    // The DIB stores 0x00RRGGBB but a COLORREF is 0x00BBGGRR: 0x00FF8000 becomes RGB(255, 128, 0),
    // which is 0x000080FF.
    const DWORD p = bits[y * width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // Pixels of the rectangle that differ from the colour.
  int CountOther(RECT r, COLORREF colour) const {
    // Right and bottom are exclusive. The rectangle must lie inside the bitmap, as At checks no
    // bounds.
    int count = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) count += At(x, y) != colour ? 1 : 0;
    }
    return count;
  }
  int width, height;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
  DWORD* bits = nullptr;
};

class ErrorDisplayTest : public DeviceTest {
 protected:
  ErrorDisplayTest() {
    // A popup has no frame, so its client area is the full 640 x 480 of the PaintTarget. Without
    // WS_VISIBLE it stays hidden.
    window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 100, 50, 640, 480, nullptr, nullptr, nullptr, nullptr);
    app.mainWindow = window;
    // Set by hand, so the error display runs without a device having to fail first.
    app.inErrorState = TRUE;
  }
  ~ErrorDisplayTest() override { DestroyWindow(window); }
  HWND window;
  const COLORREF windowColour = GetSysColor(COLOR_WINDOW);
  const COLORREF black = RGB(0, 0, 0);
};

TEST_F(ErrorDisplayTest, FullScreenBoxStartsCentredOnItsMonitorAndMoves) {
  app.mode = RunMode::FullScreen;
  app.errorCode = SAVER_E_NO_COMPATIBLE_DEVICE;
  AddMonitor(1, RECT{100, 50, 740, 530}, window);  // the window covers its monitor
  AddMonitor(2, RECT{740, 50, 1380, 530});          // no window: no box
  app.ErrorStep();
  const MonitorRecord& monitor = app.monitors[0];
  EXPECT_STREQ(app.errorText, "Could not find any compatible Direct3D devices.");
  // Relative to the monitor's corner, not the desktop: (640 - 300) / 2 = 170 and (480 - 150) / 2 =
  // 165.
  EXPECT_FLOAT_EQ(monitor.errorBoxX, 170.0f);
  EXPECT_FLOAT_EQ(monitor.errorBoxY, 165.0f);
  EXPECT_FLOAT_EQ(monitor.errorBoxWidth, 300.0f);
  EXPECT_FLOAT_EQ(monitor.errorBoxHeight, 150.0f);
  // Velocities are in pixels per second, as the bounds after the sleep assume.
  EXPECT_FLOAT_EQ(monitor.errorBoxVelocityX, 64.0f);
  EXPECT_FLOAT_EQ(monitor.errorBoxVelocityY, 24.0f);
  EXPECT_FLOAT_EQ(app.monitors[1].errorBoxWidth, 0.0f);

  const DWORD before = timeGetTime();
  Sleep(250);
  app.errorCode = SAVER_E_NO_PREVIEW;  // the text was composed once and stays
  app.ErrorStep();
  const float seconds = static_cast<float>(timeGetTime() - before) * 0.001f;
  // 250 ms at 64 pixels per second is 16 pixels. The lower bound asks for only 12.8, to allow for
  // coarse timers, and the upper one uses the measured time.
  EXPECT_GT(monitor.errorBoxX, 170.0f + 64.0f * 0.2f);
  EXPECT_LE(monitor.errorBoxX, 170.0f + 64.0f * seconds + 0.01f);
  EXPECT_GT(monitor.errorBoxY, 165.0f);
  EXPECT_STREQ(app.errorText, "Could not find any compatible Direct3D devices.");
}

TEST_F(ErrorDisplayTest, PaintsABlackWindowWithTheFramedBoxAndItsText) {
  app.mode = RunMode::FullScreen;
  app.errorCode = SAVER_E_DEVICE_CREATION_FAILED;
  AddMonitor(1, RECT{100, 50, 740, 530}, window);
  // Replaces the fake handle with the real monitor's, so that a lookup from the window can arrive
  // at this record.
  app.monitors[0].monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  app.ErrorStep();
  PaintTarget target(640, 480);
  app.PaintWindow(window, target.dc);
  // Box (170, 165)-(470, 315): frame black, inside the window colour, text in its middle, black around it.
  EXPECT_EQ(target.CountOther(RECT{0, 0, 640, 160}, black), 0) << "black above the box";
  // The black areas stop five pixels short of the box, so they test the background and not its
  // edge.
  EXPECT_EQ(target.CountOther(RECT{0, 320, 640, 480}, black), 0) << "black below the box";
  EXPECT_EQ(target.CountOther(RECT{0, 165, 165, 315}, black), 0) << "black left of the box";
  EXPECT_EQ(target.At(170, 200), black) << "frame";
  // The right edge, 470, is exclusive, so the frame's last column is 469.
  EXPECT_EQ(target.At(469, 200), black) << "frame";
  // Starts two pixels inside the box to leave out the frame.
  EXPECT_EQ(target.CountOther(RECT{172, 167, 468, 200}, windowColour), 0) << "box above the text";
  EXPECT_EQ(target.CountOther(RECT{172, 280, 468, 313}, windowColour), 0) << "box below the text";
  // The box's middle is at y = 165 + 75 = 240. Counting pixels rather than matching shapes keeps
  // the check independent of the font.
  EXPECT_GT(target.CountOther(RECT{172, 220, 468, 260}, windowColour), 20) << "the text in the middle";
}

TEST_F(ErrorDisplayTest, PreviewShowsNoPreviewAvailableOverTheWholeWindow) {
  app.mode = RunMode::Preview;
  app.errorCode = SAVER_E_NO_PREVIEW;
  app.windowRect = RECT{0, 0, 640, 480};
  // Larger than windowRect on purpose: a box 640 wide below proves that the preview is sized from
  // the window, not from the monitor.
  AddMonitor(1, RECT{0, 0, 1024, 768}, window);
  app.monitors[0].monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  app.ErrorStep();
  EXPECT_STREQ(app.errorText, "No preview available");
  EXPECT_FLOAT_EQ(app.monitors[0].errorBoxX, 0.0f);
  EXPECT_FLOAT_EQ(app.monitors[0].errorBoxWidth, 640.0f);
  EXPECT_FLOAT_EQ(app.monitors[0].errorBoxHeight, 480.0f);
  Sleep(50);
  app.ErrorStep();
  EXPECT_FLOAT_EQ(app.monitors[0].errorBoxX, 0.0f) << "the preview's box stands still";
  PaintTarget target(640, 480);
  app.PaintWindow(window, target.dc);
  EXPECT_EQ(target.CountOther(RECT{2, 2, 638, 200}, windowColour), 0);
  EXPECT_EQ(target.CountOther(RECT{2, 280, 638, 478}, windowColour), 0);
  EXPECT_GT(target.CountOther(RECT{200, 225, 440, 255}, windowColour), 20) << "the text, centred";
  EXPECT_EQ(target.CountOther(RECT{2, 200, 180, 280}, windowColour), 0) << "a short line leaves the sides empty";
}

TEST_F(ErrorDisplayTest, ATestWindowOnAnotherMonitorStillShowsTheBoxWhereItMoves) {
  app.mode = RunMode::Test;
  app.errorCode = SAVER_E_DEVICE_CREATION_FAILED;
  app.windowRect = RECT{0, 0, 640, 480};
  // The one window belongs to the first record, while the monitor that contains it is the second record.
  AddMonitor(1, RECT{-1024, 0, 0, 768}, window);
  AddMonitor(2, RECT{0, 0, 1024, 768});
  // Only the second record gets the real handle. The first, which owns the window and its box,
  // keeps a fake one.
  app.monitors[1].monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
  app.ErrorStep();
  // Centred in the 640-wide windowRect. Centring in a 1024-wide monitor would give 362.
  EXPECT_FLOAT_EQ(app.monitors[0].errorBoxX, 170.0f);
  EXPECT_FLOAT_EQ(app.monitors[1].errorBoxWidth, 0.0f);
  PaintTarget target(640, 480);
  app.PaintWindow(window, target.dc);
  // The second record's box has no width, so this area can only be filled from the first record's
  // box.
  EXPECT_EQ(target.CountOther(RECT{172, 167, 468, 200}, windowColour), 0) << "the moving box is painted";
  EXPECT_EQ(target.CountOther(RECT{0, 0, 640, 160}, black), 0) << "black from the monitor under the window";
}

}  // namespace
