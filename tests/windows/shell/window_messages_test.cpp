// The window procedure row by row on a real saver window: for each message, mode and flag, whether the saver
// ends, what the procedure returns, whether the default procedure is reached, and the row's own effect.
#include <gtest/gtest.h>

#include <vector>

#include "core/mouse_rule.h"
#include "support/import_patch.h"
#include "support/probe_saver.h"

namespace {

// While a message is delivered, the default procedure only counts and answers kDefaultAnswer for that message, so
// a row's result shows whether it came from there and no default handling (closing, minimising) disturbs the next
// row. What the procedure sends on the way gets the real default handling: BeginPaint sends WM_NCPAINT and
// WM_ERASEBKGND when another window on the display has just uncovered part of this one.
constexpr LRESULT kDefaultAnswer = 0x5EED;
struct Delivery {
  bool active;
  HWND window;
  UINT message;
};
Delivery delivery = {};
// Counts only while `swallowing` is set, and Deliver zeroes it first, so it describes the latest
// delivery alone.
int defaultCalls = 0;
ImportPatch* defaultPatch = nullptr;

LRESULT WINAPI StandInDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (delivery.active && window == delivery.window && message == delivery.message) {
    ++defaultCalls;
    return kDefaultAnswer;
  }
  return defaultPatch->Original<WNDPROC>()(window, message, wParam, lParam);
}

// Timer and cursor calls, recorded and passed on.
struct TimerCall {
  HWND window;
  UINT_PTR id;
  // Zero in records of KillTimer, which takes no period; the callback is null there for the same
  // reason.
  UINT period;
  TIMERPROC callback;
};
// The recorders are shared by the whole suite. SetUp clears them for each test and the table test
// clears them again for each row, so size checks refer to one row.
std::vector<TimerCall> setTimerCalls;
std::vector<TimerCall> killTimerCalls;
std::vector<HCURSOR> setCursorCalls;
ImportPatch* setTimerPatch = nullptr;
ImportPatch* killTimerPatch = nullptr;
ImportPatch* setCursorPatch = nullptr;

// The call must really reach Windows, because the preview delay tests wait on a true timer rather
// than on a simulated one.
UINT_PTR WINAPI StandInSetTimer(HWND window, UINT_PTR id, UINT period, TIMERPROC callback) {
  setTimerCalls.push_back({window, id, period, callback});
  return setTimerPatch->Original<decltype(&SetTimer)>()(window, id, period, callback);
}
BOOL WINAPI StandInKillTimer(HWND window, UINT_PTR id) {
  killTimerCalls.push_back({window, id, 0, nullptr});
  return killTimerPatch->Original<decltype(&KillTimer)>()(window, id);
}
HCURSOR WINAPI StandInSetCursor(HCURSOR cursor) {
  setCursorCalls.push_back(cursor);
  return setCursorPatch->Original<decltype(&SetCursor)>()(cursor);
}

// Its address only serves as a non-null verifyPassword, the sign that a password is required.
// Reaching the body fails the test.
BOOL WINAPI UnexpectedVerify(HWND) {
  ADD_FAILURE() << "the password check must not run in this test";
  return TRUE;
}

// The table test checks these both ways: the named effect must happen, and on the other rows
// statistics, delay, SetTimer calls and cursor must stay untouched.
enum class Effect { None, StatsShown, TimerStarted, DelayEnded, CursorHidden };

// The values are separate bits so that a row can combine them: kPresentWindow | kCheckingPassword
// is 4 | 1 = 5, and each is tested with & on its own.
enum Flags : unsigned {
  kNoFlags = 0,
  kCheckingPassword = 1,  // the password dialog is up
  kVerifyLoaded = 2,      // a password is required (verification function loaded)
  kPresentWindow = 4,     // the window is the one a screen unit's device presents into
};

// One delivery and its full expected outcome. The mode and flags are written into the saver before
// the message is sent, so a row does not depend on the rows before it.
struct MessageRow {
  const char* message;
  RunMode mode;
  UINT id;
  WPARAM wParam;
  unsigned flags;
  // True demands exactly one scene shutdown and a posted quit message; false demands neither.
  bool ends;       // the saver shuts down (the exit request, or the shutdown itself, was acted on)
  // A result other than kDefaultAnswer also means that the default procedure must not have been
  // called at all.
  LRESULT result;  // kDefaultAnswer: the default procedure's answer is returned
  Effect effect;
};

constexpr RunMode kFull = RunMode::FullScreen;
constexpr RunMode kTest = RunMode::Test;
constexpr RunMode kPreview = RunMode::Preview;
constexpr LRESULT kDef = kDefaultAnswer;

// The SC_ rows with low bits check the masking: SC_CLOSE | 1 is 0xF061, which & 0xFFF0 turns back
// into 0xF060, so it is swallowed like SC_CLOSE. SC_HOTKEY is 0xF150 and stays distinct from
// SC_SCREENSAVE, 0xF140, after the mask. The wParam of the erase rows is only a placeholder,
// replaced by a device context at delivery.
const MessageRow kRows[] = {
    {"destroy ends the preview", kPreview, WM_DESTROY, 0, kNoFlags, true, kDef, Effect::None},
    {"destroy ends the test window", kTest, WM_DESTROY, 0, kNoFlags, true, kDef, Effect::None},
    {"destroy of a full-screen window does not shut down", kFull, WM_DESTROY, 0, kNoFlags, false, kDef,
     Effect::None},
    {"paint full screen", kFull, WM_PAINT, 0, kNoFlags, false, 0, Effect::None},
    {"paint preview", kPreview, WM_PAINT, 0, kNoFlags, false, 0, Effect::None},
    {"erase of a present window is skipped", kFull, WM_ERASEBKGND, 0, kPresentWindow, false, 1, Effect::None},
    {"erase of a present window while the password dialog is up", kFull, WM_ERASEBKGND, 0,
     kPresentWindow | kCheckingPassword, false, kDef, Effect::None},
    {"erase of a window no device presents into", kFull, WM_ERASEBKGND, 0, kNoFlags, false, kDef, Effect::None},
    {"deactivation ends full screen", kFull, WM_ACTIVATEAPP, FALSE, kNoFlags, true, kDef, Effect::None},
    {"activation does not", kFull, WM_ACTIVATEAPP, TRUE, kNoFlags, false, kDef, Effect::None},
    {"deactivation in test mode", kTest, WM_ACTIVATEAPP, FALSE, kNoFlags, false, kDef, Effect::None},
    {"deactivation in preview", kPreview, WM_ACTIVATEAPP, FALSE, kNoFlags, false, kDef, Effect::None},
    {"F12 full screen", kFull, WM_KEYDOWN, VK_F12, kNoFlags, false, 1, Effect::StatsShown},
    {"F12 test mode", kTest, WM_KEYDOWN, VK_F12, kNoFlags, false, 1, Effect::StatsShown},
    {"F12 preview", kPreview, WM_KEYDOWN, VK_F12, kNoFlags, false, 1, Effect::StatsShown},
    {"a key ends full screen", kFull, WM_KEYDOWN, 'A', kNoFlags, true, kDef, Effect::None},
    {"escape ends full screen", kFull, WM_KEYDOWN, VK_ESCAPE, kNoFlags, true, kDef, Effect::None},
    {"a key in test mode", kTest, WM_KEYDOWN, 'A', kNoFlags, false, kDef, Effect::None},
    {"a key in preview", kPreview, WM_KEYDOWN, 'A', kNoFlags, false, kDef, Effect::None},
    {"a key while the password dialog is up", kFull, WM_KEYDOWN, 'A', kCheckingPassword, false, kDef,
     Effect::None},
    {"a system key has no row", kFull, WM_SYSKEYDOWN, VK_MENU, kNoFlags, false, kDef, Effect::None},
    {"left button ends full screen", kFull, WM_LBUTTONDOWN, 0, kNoFlags, true, kDef, Effect::None},
    {"right button ends full screen", kFull, WM_RBUTTONDOWN, 0, kNoFlags, true, kDef, Effect::None},
    {"middle button ends full screen", kFull, WM_MBUTTONDOWN, 0, kNoFlags, true, kDef, Effect::None},
    {"button release has no row", kFull, WM_LBUTTONUP, 0, kNoFlags, false, kDef, Effect::None},
    {"a button in test mode", kTest, WM_LBUTTONDOWN, 0, kNoFlags, false, kDef, Effect::None},
    {"a button in preview", kPreview, WM_RBUTTONDOWN, 0, kNoFlags, false, kDef, Effect::None},
    {"cursor hidden full screen", kFull, WM_SETCURSOR, 0, kNoFlags, false, 1, Effect::CursorHidden},
    {"cursor shown while the password dialog is up", kFull, WM_SETCURSOR, 0, kCheckingPassword, false, kDef,
     Effect::None},
    {"cursor in test mode", kTest, WM_SETCURSOR, 0, kNoFlags, false, kDef, Effect::None},
    {"SC_CLOSE swallowed", kFull, WM_SYSCOMMAND, SC_CLOSE, kNoFlags, false, 0, Effect::None},
    {"SC_NEXTWINDOW swallowed", kFull, WM_SYSCOMMAND, SC_NEXTWINDOW, kNoFlags, false, 0, Effect::None},
    {"SC_PREVWINDOW swallowed", kFull, WM_SYSCOMMAND, SC_PREVWINDOW, kNoFlags, false, 0, Effect::None},
    {"SC_SCREENSAVE swallowed", kFull, WM_SYSCOMMAND, SC_SCREENSAVE, kNoFlags, false, 0, Effect::None},
    {"SC_MINIMIZE reaches the default", kFull, WM_SYSCOMMAND, SC_MINIMIZE, kNoFlags, false, kDef, Effect::None},
    {"SC_CLOSE closes the test window", kTest, WM_SYSCOMMAND, SC_CLOSE, kNoFlags, false, kDef, Effect::None},
    // Windows keeps the low four bits of wParam for itself: the command is wParam & 0xFFF0.
    {"SC_CLOSE | 1 swallowed", kFull, WM_SYSCOMMAND, SC_CLOSE | 1, kNoFlags, false, 0, Effect::None},
    {"SC_NEXTWINDOW | 0xF swallowed", kFull, WM_SYSCOMMAND, SC_NEXTWINDOW | 0xF, kNoFlags, false, 0, Effect::None},
    {"SC_PREVWINDOW | 3 swallowed", kFull, WM_SYSCOMMAND, SC_PREVWINDOW | 3, kNoFlags, false, 0, Effect::None},
    {"SC_SCREENSAVE | 2 swallowed", kFull, WM_SYSCOMMAND, SC_SCREENSAVE | 2, kNoFlags, false, 0, Effect::None},
    {"SC_MINIMIZE | 2 reaches the default", kFull, WM_SYSCOMMAND, SC_MINIMIZE | 2, kNoFlags, false, kDef,
     Effect::None},
    {"SC_MOVE | 2 (a caption drag) reaches the default", kFull, WM_SYSCOMMAND, SC_MOVE | 2, kNoFlags, false, kDef,
     Effect::None},
    {"SC_HOTKEY, just above SC_SCREENSAVE, reaches the default", kFull, WM_SYSCOMMAND, SC_HOTKEY, kNoFlags, false,
     kDef, Effect::None},
    {"SC_CLOSE | 1 closes the test window", kTest, WM_SYSCOMMAND, SC_CLOSE | 1, kNoFlags, false, kDef,
     Effect::None},
    {"SC_SCREENSAVE | 2 in preview", kPreview, WM_SYSCOMMAND, SC_SCREENSAVE | 2, kNoFlags, false, kDef,
     Effect::None},
    {"timer 1 ends the preview delay", kPreview, WM_TIMER, 1, kNoFlags, false, kDef, Effect::DelayEnded},
    {"any timer ends the preview delay", kPreview, WM_TIMER, 7, kNoFlags, false, kDef, Effect::DelayEnded},
    {"suspend ends full screen", kFull, WM_POWERBROADCAST, PBT_APMSUSPEND, kNoFlags, true, kDef, Effect::None},
    {"suspend ends the test window", kTest, WM_POWERBROADCAST, PBT_APMSUSPEND, kNoFlags, true, kDef,
     Effect::None},
    {"suspend in preview", kPreview, WM_POWERBROADCAST, PBT_APMSUSPEND, kNoFlags, false, kDef, Effect::None},
    {"suspend while a password is required", kFull, WM_POWERBROADCAST, PBT_APMSUSPEND, kVerifyLoaded, false, kDef,
     Effect::None},
    {"resume notice", kFull, WM_POWERBROADCAST, PBT_APMRESUMESUSPEND, kNoFlags, false, kDef, Effect::None},
    {"WM_USER starts the preview timer", kPreview, WM_USER, 0, kNoFlags, false, kDef, Effect::TimerStarted},
    {"a message without a row", kFull, WM_NCHITTEST, 0, kNoFlags, false, kDef, Effect::None},
};

class WindowMessages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    defaultPatch = new ImportPatch("user32.dll", "DefWindowProcA", reinterpret_cast<void*>(&StandInDefWindowProc));
    setTimerPatch = new ImportPatch("user32.dll", "SetTimer", reinterpret_cast<void*>(&StandInSetTimer));
    killTimerPatch = new ImportPatch("user32.dll", "KillTimer", reinterpret_cast<void*>(&StandInKillTimer));
    setCursorPatch = new ImportPatch("user32.dll", "SetCursor", reinterpret_cast<void*>(&StandInSetCursor));
    // One real test-mode window receives every row of the suite (a window's destruction costs Wine two seconds
    // without a window manager); the rows then set the mode they are about.
    suiteApp = new ProbeSaver;
    suiteApp->mode = RunMode::Test;
    // The window is on the display the other suites share: their windows take the activation from it and the
    // pointer's crossings reach it, whenever the queue is pumped (each row drains it in the row's mode). Only
    // what a test delivers (Deliver) or posts tagged kScriptedInput acts as input.
    suiteApp->scriptedInputOnly = true;
    suiteApp->OpenSaverWindows();
  }
  static void TearDownTestSuite() {
    delete suiteApp;
    suiteApp = nullptr;
    delete setCursorPatch;
    delete killTimerPatch;
    delete setTimerPatch;
    delete defaultPatch;
  }

  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against calls
    // that are not intercepted.
    ASSERT_TRUE(defaultPatch->active() && setTimerPatch->active() && killTimerPatch->active() &&
                setCursorPatch->active());
    ASSERT_NE(app.mainWindow, nullptr);
    window = app.mainWindow;
    // Resets the state that the tests here alter on the shared saver. lastMousePosition is a
    // global outside it and is not reset here, so the mouse tests set it themselves.
    app.mode = RunMode::Test;
    app.onMessage = nullptr;
    app.shutdownSceneCalls = 0;
    app.mouseMoveCount = 0;
    app.showStats = FALSE;
    app.checkingPassword = FALSE;
    app.verifyPassword = nullptr;
    app.unitCount = 0;
    ProbeSaver::DrainQuitMessage();
    setTimerCalls.clear();
    killTimerCalls.clear();
    setCursorCalls.clear();
  }

  // Sends one message straight to the saver's procedure (past the probe's filter, which is for what the queue
  // brings) with the default procedure swallowing it.
  LRESULT Deliver(UINT id, WPARAM wParam, LPARAM lParam) {
    defaultCalls = 0;
    delivery = Delivery{true, window, id};
    const LRESULT result = app.SaverApp::HandleMessage(window, id, wParam, lParam);
    delivery = Delivery{};
    return result;
  }

  static ProbeSaver* suiteApp;
  // GoogleTest builds a new fixture object for each test after SetUpTestSuite has run, so suiteApp
  // is already set when this reference is bound.
  ProbeSaver& app = *suiteApp;
  HWND window = nullptr;
};

ProbeSaver* WindowMessages::suiteApp = nullptr;

TEST_F(WindowMessages, EveryRowOfTheTable) {
  AdapterRecord* adapter = new AdapterRecord{};
  app.adapters[0] = adapter;
  app.adapterCount = 1;
  for (const MessageRow& row : kRows) {
    SCOPED_TRACE(row.message);
    app.mode = row.mode;
    app.shutdownSceneCalls = 0;
    app.showStats = FALSE;
    app.previewDelayPending = TRUE;
    app.checkingPassword = (row.flags & kCheckingPassword) ? TRUE : FALSE;
    app.verifyPassword = (row.flags & kVerifyLoaded) ? &UnexpectedVerify : nullptr;
    adapter->window = (row.flags & kPresentWindow) ? window : nullptr;
    app.units[0].adapterIndex = 0;
    app.unitCount = (row.flags & kPresentWindow) ? 1 : 0;
    setTimerCalls.clear();
    killTimerCalls.clear();
    setCursorCalls.clear();

    HDC dc = GetDC(window);
    const WPARAM wParam = row.id == WM_ERASEBKGND ? reinterpret_cast<WPARAM>(dc) : row.wParam;
    const LRESULT result = Deliver(row.id, wParam, 0);
    ReleaseDC(window, dc);
    // A timer the row started stops before the queue is drained: on a loaded machine the drain may come after the
    // period, and its WM_TIMER would end the preview delay before the checks.
    if (!setTimerCalls.empty()) KillTimer(window, setTimerCalls[0].id);

    EXPECT_EQ(result, row.result);
    EXPECT_EQ(defaultCalls, row.result == kDefaultAnswer ? 1 : 0) << "default procedure reached";
    EXPECT_EQ(app.shutdownSceneCalls, row.ends ? 1 : 0) << "saver ended";
    EXPECT_EQ(ProbeSaver::DrainQuitMessage(), row.ends) << "quit message posted";
    EXPECT_EQ(app.showStats, row.effect == Effect::StatsShown ? TRUE : FALSE) << "statistics";
    EXPECT_EQ(app.previewDelayPending, row.effect == Effect::DelayEnded ? FALSE : TRUE) << "preview delay";
    if (row.effect == Effect::DelayEnded) {
      ASSERT_EQ(killTimerCalls.size(), 1u);
      EXPECT_EQ(killTimerCalls[0].window, window);
      EXPECT_EQ(killTimerCalls[0].id, 1u) << "timer 1 is killed whatever timer arrived";
    }
    if (row.effect == Effect::TimerStarted) {
      ASSERT_EQ(setTimerCalls.size(), 1u);
      EXPECT_EQ(setTimerCalls[0].window, window);
      EXPECT_EQ(setTimerCalls[0].id, 1u);
      EXPECT_EQ(setTimerCalls[0].period, 500u);
      EXPECT_EQ(setTimerCalls[0].callback, nullptr);
    } else {
      EXPECT_TRUE(setTimerCalls.empty());
    }
    if (row.effect == Effect::CursorHidden) {
      ASSERT_EQ(setCursorCalls.size(), 1u);
      EXPECT_EQ(setCursorCalls[0], nullptr);
    } else {
      EXPECT_TRUE(setCursorCalls.empty());
    }
  }
  app.unitCount = 0;
  app.verifyPassword = nullptr;
}

// showStats starts FALSE from SetUp and each press flips it, so odd presses show the statistics
// and even ones hide them. The key must not count as an exit key even in full screen.
TEST_F(WindowMessages, F12FiveTimesLeavesTheStatisticsShown) {
  app.mode = RunMode::FullScreen;
  const BOOL expected[] = {TRUE, FALSE, TRUE, FALSE, TRUE};
  for (int press = 0; press < 5; ++press) {
    EXPECT_EQ(Deliver(WM_KEYDOWN, VK_F12, 0), 1) << "press " << press + 1;
    EXPECT_EQ(app.showStats, expected[press]) << "press " << press + 1;
  }
  EXPECT_EQ(app.shutdownSceneCalls, 0);
  EXPECT_FALSE(ProbeSaver::DrainQuitMessage());
}

// The steps build on each other: countAfter is the running total after the step, not what the step
// adds.
struct MoveStep {
  const char* message;
  short x;
  short y;
  DWORD countAfter;
  bool ends;
};

// Packs x into the low and y into the high 16 bits, as mouse messages do. The casts through WORD
// stop a negative x from spreading into y: (-5, 10) gives 0x000AFFFB, whereas -5 widened directly
// would fill the upper half with ones.
LPARAM PackPosition(short x, short y) {
  return static_cast<LPARAM>(static_cast<DWORD>(static_cast<WORD>(x)) |
                             (static_cast<DWORD>(static_cast<WORD>(y)) << 16));
}

// A move counts only when its position differs from the last one stored. From (10, 10) to (11, 10)
// adds one, and a repeat of (11, 10) would add nothing. Five counted moves are tolerated, and the
// sixth, at (201, 300), ends the saver.
TEST_F(WindowMessages, MouseRuleCountsNewPositionsAndTheSixthEnds) {
  app.mode = RunMode::FullScreen;
  lastMousePosition = PointerPosition{-1, -1};  // as at process start
  const MoveStep steps[] = {
      {"a first report at (-1, -1) is no move", -1, -1, 0, false},
      {"the very first real move counts", 10, 10, 1, false},
      {"the same position again does not count", 10, 10, 1, false},
      {"second new position", 11, 10, 2, false},
      {"third, left of the window (negative x)", -5, 10, 3, false},
      {"repeated once more", -5, 10, 3, false},
      {"fourth", -5, 300, 4, false},
      {"fifth new position does not end it", 200, 300, 5, false},
      {"a repeat after five moves does not end it", 200, 300, 5, false},
      {"the sixth new position ends the saver", 201, 300, 6, true},
  };
  for (const MoveStep& step : steps) {
    SCOPED_TRACE(step.message);
    // Only the shutdown counter is cleared between steps. mouseMoveCount and lastMousePosition
    // must carry over, as they are what the rule works on.
    app.shutdownSceneCalls = 0;
    // The message goes on to the default procedure whether or not it counted, even on the step
    // that ends the saver.
    EXPECT_EQ(Deliver(WM_MOUSEMOVE, 0, PackPosition(step.x, step.y)), kDefaultAnswer);
    EXPECT_EQ(app.mouseMoveCount, step.countAfter);
    EXPECT_EQ(app.shutdownSceneCalls, step.ends ? 1 : 0);
    EXPECT_EQ(ProbeSaver::DrainQuitMessage(), step.ends);
  }
}

TEST_F(WindowMessages, MouseMovesNeverCountInTestModeAndNeverEndAPreview) {
  // Starting from (-1, -1) makes each of the positions (0, 0) to (7, 7) a new one, so a mode that
  // counts reaches 8.
  lastMousePosition = PointerPosition{-1, -1};
  app.mode = RunMode::Test;
  for (short i = 0; i < 8; ++i) Deliver(WM_MOUSEMOVE, 0, PackPosition(i, i));
  EXPECT_EQ(app.mouseMoveCount, 0u) << "test mode ignores the mouse";
  EXPECT_EQ(lastMousePosition.x, -1) << "and does not store its position";

  app.mode = RunMode::Preview;
  // Since test mode stored nothing, the last position is still (-1, -1) and (0, 0) counts here
  // too. Eight moves go past the sixth, which would have ended full screen.
  for (short i = 0; i < 8; ++i) Deliver(WM_MOUSEMOVE, 0, PackPosition(i, i));
  EXPECT_EQ(app.mouseMoveCount, 8u) << "preview counts the moves";
  EXPECT_EQ(app.shutdownSceneCalls, 0) << "but its exit requests do nothing";
  EXPECT_FALSE(ProbeSaver::DrainQuitMessage());
}

// Runs on real time, so it takes at least half a second. `swallowing` is off here and messages
// travel through the window's own procedure.
TEST_F(WindowMessages, PostedPreviewDelayEndsAfterTheTimer) {
  // The whole delay on the real timer: Create's wait loop returns once the 500 ms timer has fired.
  app.mode = RunMode::Preview;
  app.WaitForPreviewDelay();
  EXPECT_EQ(app.previewDelayPending, FALSE);
  ASSERT_EQ(setTimerCalls.size(), 1u);
  EXPECT_EQ(setTimerCalls[0].period, 500u);
  // At least one kill is required rather than exactly one; only the id of the last is checked.
  ASSERT_GE(killTimerCalls.size(), 1u);
  EXPECT_EQ(killTimerCalls.back().id, 1u);
}

TEST_F(WindowMessages, PreviewDelayEndsWhenTheWindowGoesAway) {
  // The parent of a preview may close during the delay; the wait must not outlive the window.
  HWND shared = app.mainWindow;
  app.mode = RunMode::Test;
  // Cleared so that the saver opens a second window for this test. The shared one stays open, with
  // its handle kept in `shared`.
  app.mainWindow = nullptr;
  ASSERT_EQ(app.OpenSaverWindows(), S_OK);
  HWND doomed = app.mainWindow;
  app.mode = RunMode::Config;  // no shutdown from WM_DESTROY here: the wait loop itself is under test
  // WM_USER is the message that starts the preview timer, so destroying the window at that moment
  // leaves no timer message to end the wait. The handle is captured by value because mainWindow
  // may change meanwhile.
  app.onMessage = [doomed](HWND, UINT message, WPARAM, LPARAM) {
    if (message == WM_USER) DestroyWindow(doomed);
  };
  app.WaitForPreviewDelay();
  app.onMessage = nullptr;
  EXPECT_EQ(app.previewDelayPending, FALSE);
  EXPECT_FALSE(IsWindow(doomed));
  // Gives the shared window back to the saver, since SetUp of a later test takes its window from
  // mainWindow. Opening a test window also overwrote the first monitor record, so both fields are
  // restored.
  app.mainWindow = shared;
  app.monitors[0].window = shared;
}

}  // namespace
