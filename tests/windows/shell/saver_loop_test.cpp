// The saver loop: how it ends, that queued messages go before the next step, the error state from start-up,
// the system's screen-saver-running flag, and the ways each rendering mode ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/frame_timer.h"
#include "support/hang_guard.h"
#include "support/import_patch.h"
#include "support/probe_saver.h"

namespace {

// The loop's idle sleep and the screen-saver-running flag, recorded; the test acts on the n-th idle pass.
std::vector<std::string> events;
std::function<void(int)> onIdlePass;  // called with the pass number (1, 2, ...) before the real sleep
int idlePasses = 0;
ImportPatch* sleepPatch = nullptr;
ImportPatch* parametersPatch = nullptr;

void WINAPI StandInSleep(DWORD milliseconds) {
  if (milliseconds == 10) {
    ++idlePasses;
    events.push_back("idle");
    if (onIdlePass) onIdlePass(idlePasses);
  }
  sleepPatch->Original<decltype(&Sleep)>()(milliseconds);
}

BOOL WINAPI StandInSystemParametersInfoA(UINT action, UINT value, PVOID data, UINT flags) {
  if (action == SPI_SCREENSAVERRUNNING) {
    events.push_back(value ? "running on" : "running off");
    EXPECT_NE(data, nullptr) << "a scratch value receives the former state";
  }
  return parametersPatch->Original<decltype(&SystemParametersInfoA)>()(action, value, data, flags);
}

constexpr UINT kProbeMessage = WM_APP + 7;

class SaverLoop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sleepPatch = new ImportPatch("kernel32.dll", "Sleep", reinterpret_cast<void*>(&StandInSleep));
    parametersPatch =
        new ImportPatch("user32.dll", "SystemParametersInfoA", reinterpret_cast<void*>(&StandInSystemParametersInfoA));
  }
  static void TearDownTestSuite() {
    delete parametersPatch;
    delete sleepPatch;
  }
  void SetUp() override {
    ASSERT_TRUE(sleepPatch->active() && parametersPatch->active());
    events.clear();
    idlePasses = 0;
    onIdlePass = nullptr;
    ProbeSaver::DrainQuitMessage();
  }
  void TearDown() override {
    onIdlePass = nullptr;
    // The loop starts the process-wide frame timer; leave it as a fresh process has it (stopped, at zero), since
    // the frame timer's own tests in this executable expect that.
    FrameTimer(TIMER_RESET);
    FrameTimer(TIMER_STOP);
  }

  // Opens the mode's windows the way Create does. The devices are not the subject here: Direct3D stays absent,
  // so the device set-up records its error and the loop runs the error display.
  void Open(RunMode mode) {
    app.scriptedInputOnly = true;
    app.mode = mode;
    app.CollectMonitors();
    ASSERT_EQ(app.OpenSaverWindows(), S_OK);
    app.onMessage = [](HWND, UINT message, WPARAM wParam, LPARAM) {
      if (message == kProbeMessage) events.push_back("message " + std::to_string(wParam));
    };
  }

  HRESULT RunBounded(const char* what) {
    HangGuard guard(what, 20000);
    return app.RunSaver();
  }

  ProbeSaver app;
};

TEST_F(SaverLoop, PostedQuitEndsTheLoopWithSuccess) {
  Open(RunMode::Test);
  onIdlePass = [](int pass) {
    if (pass == 3) PostQuitMessage(0);  // posted by someone else than Shutdown
  };
  EXPECT_EQ(RunBounded("quit posted on the third idle pass"), S_OK);
  EXPECT_EQ(idlePasses, 3) << "the pass that posted it still steps; the next retrieves the quit";
  EXPECT_EQ(app.shutdownSceneCalls, 0);
}

TEST_F(SaverLoop, QueuedMessagesAreAllDispatchedBeforeTheNextStep) {
  Open(RunMode::Test);
  onIdlePass = [this](int pass) {
    if (pass == 1) {
      for (WPARAM i = 0; i < 20; ++i) PostMessageA(app.mainWindow, kProbeMessage, i, 0);
    } else {
      PostQuitMessage(0);
    }
  };
  for (WPARAM i = 100; i < 105; ++i) PostMessageA(app.mainWindow, kProbeMessage, i, 0);
  EXPECT_EQ(RunBounded("queued messages"), S_OK);

  std::vector<std::string> expected;
  for (int i = 100; i < 105; ++i) expected.push_back("message " + std::to_string(i));
  expected.push_back("idle");
  for (int i = 0; i < 20; ++i) expected.push_back("message " + std::to_string(i));
  expected.push_back("idle");
  EXPECT_EQ(events, expected);
}

TEST_F(SaverLoop, AnErrorFromStartUpSkipsSceneAndDevices) {
  Open(RunMode::Test);
  app.inErrorState = TRUE;
  app.errorCode = E_FAIL;
  app.windowed = FALSE;  // the device set-up would set it
  onIdlePass = [](int pass) {
    if (pass == 2) PostQuitMessage(0);
  };
  EXPECT_EQ(RunBounded("error from start-up"), S_OK);
  EXPECT_EQ(app.initSceneCalls, 0);
  EXPECT_EQ(app.windowed, FALSE) << "the device set-up did not run";
  EXPECT_EQ(app.errorCode, E_FAIL) << "the recorded error stays";
}

TEST_F(SaverLoop, FailedSceneStartIsReturnedBeforeTheLoop) {
  Open(RunMode::Test);
  app.initSceneResult = E_OUTOFMEMORY;
  EXPECT_EQ(RunBounded("scene start fails"), E_OUTOFMEMORY);
  EXPECT_EQ(app.initSceneCalls, 1);
  EXPECT_EQ(idlePasses, 0) << "the loop was not entered";
  EXPECT_EQ(app.inErrorState, FALSE);
}

TEST_F(SaverLoop, FullScreenEndsOnAKeyAndSetsTheRunningFlagAroundTheLoop) {
  Open(RunMode::FullScreen);
  onIdlePass = [this](int pass) {
    if (pass == 2) PostMessageA(app.mainWindow, WM_KEYDOWN, 'Q', ProbeSaver::kScriptedInput);
  };
  EXPECT_EQ(RunBounded("full screen, key"), S_OK);
  EXPECT_EQ(app.shutdownSceneCalls, 1);
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front(), "running on") << "set before the first pass";
  EXPECT_EQ(events.back(), "running off") << "cleared by the shutdown, nothing after it";
  EXPECT_EQ(idlePasses, 2);
}

struct EndingCase {
  const char* message;
  RunMode mode;
  UINT id;
  WPARAM wParam;
  bool ends;  // false: the test posts the quit itself after a few more passes
};

TEST_F(SaverLoop, HowEachRenderingModeEnds) {
  const EndingCase cases[] = {
      {"test window closed", RunMode::Test, WM_CLOSE, 0, true},
      {"test window: suspend notice", RunMode::Test, WM_POWERBROADCAST, PBT_APMSUSPEND, true},
      {"test window: a key does nothing", RunMode::Test, WM_KEYDOWN, 'Q', false},
      {"test window: a click does nothing", RunMode::Test, WM_LBUTTONDOWN, 0, false},
      {"full screen: deactivation", RunMode::FullScreen, WM_ACTIVATEAPP, FALSE, true},
      {"full screen: a click", RunMode::FullScreen, WM_LBUTTONDOWN, 0, true},
  };
  for (const EndingCase& c : cases) {
    SCOPED_TRACE(c.message);
    events.clear();
    idlePasses = 0;
    ProbeSaver saver;
    saver.scriptedInputOnly = true;
    saver.mode = c.mode;
    saver.CollectMonitors();
    ASSERT_EQ(saver.OpenSaverWindows(), S_OK);
    onIdlePass = [&saver, &c](int pass) {
      if (pass == 2) PostMessageA(saver.mainWindow, c.id, c.wParam, ProbeSaver::kScriptedInput);
      if (pass == 6) PostQuitMessage(0);
    };
    {
      HangGuard guard(c.message, 20000);
      EXPECT_EQ(saver.RunSaver(), S_OK);
    }
    EXPECT_EQ(saver.shutdownSceneCalls, c.ends ? 1 : 0);
    EXPECT_EQ(idlePasses, c.ends ? 2 : 6);
    const bool flagged = std::find(events.begin(), events.end(), "running on") != events.end();
    EXPECT_EQ(flagged, c.mode == RunMode::FullScreen) << "the running flag is for full screen only";
    onIdlePass = nullptr;
  }
}

}  // namespace
