// The saver password end to end under Wine: run once on Wine's default version (input ends the saver directly)
// and once with Wine reporting Windows 98 (the check asks the stand-in "PASSWORD.CPL" installed in the system
// directory). Both runs show the change dialog of the stand-in "MPR.DLL" and load nothing from beside the saver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "support/fake_direct3d.h"
#include "support/hang_guard.h"
#include "support/import_patch.h"
#include "support/probe_saver.h"

namespace {

// Runs a saver through its message loop and checks what input does when a password may be
// required. A global environment first puts the test libraries into the system directory. Most
// Password tests then set the registry value, script the answers through environment variables,
// open the windows and run the loop under a time limit. Meanwhile the patched Sleep counts idle
// passes and hands each number to onIdlePass, which posts input or inspects the saver at a chosen
// pass. The libraries report through environment variables and through ProbeDuringDialog, which
// fills dialogView. These globals are shared, so SetUp resets them and probedApp must point at the
// saver that is running.
std::string EnvironmentValue(const char* name) {
  char text[512] = {};
  const DWORD length = GetEnvironmentVariableA(name, text, sizeof(text));
  // On success the length excludes the terminator; for a buffer that is too small it is the size
  // needed. A missing value and one of 512 characters or more therefore both come back empty.
  return length > 0 && length < sizeof(text) ? std::string(text) : std::string();
}

std::string SystemDirectory() {
  char directory[MAX_PATH] = {};
  GetSystemDirectoryA(directory, MAX_PATH);
  return directory;
}

std::string ExecutableDirectory() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string text = path;
  // Cuts before the last backslash, so "C:\dir\a.exe" gives "C:\dir" and callers add their own
  // separator.
  return text.substr(0, text.find_last_of('\\'));
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool RunsAsWindows98() {
  OSVERSIONINFOA version = {};
  // GetVersionExA fails unless the structure's size is filled in first.
  version.dwOSVersionInfoSize = sizeof(version);
  GetVersionExA(&version);
  // This platform id covers the whole Windows 9x family, not Windows 98 alone.
  return version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

// Installs the stand-ins in the system directory for the whole run and puts back what was there.
class SystemStandIns : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string source = EnvironmentValue("LUMIFLARE_PASSWORD_STANDINS");
    ASSERT_FALSE(source.empty()) << "LUMIFLARE_PASSWORD_STANDINS names the built stand-ins";
    // A Unix path on Wine's Z: drive.
    for (char& c : source) c = c == '/' ? '\\' : c;
    // For example "/build/standins" has become "\build\standins" and now turns into
    // "Z:\build\standins".
    source = "Z:" + source;
    for (int i = 0; i < kNameCount; ++i) {
      const std::string target = SystemDirectory() + "\\" + kNames[i];
      const std::string backup = target + ".lumiflare-original";
      // An existing backup means an earlier run was cut short: the backup is then the true
      // original and the target a leftover copy, so the backup must not be replaced.
      if (Exists(target) && !Exists(backup)) {
        ASSERT_TRUE(MoveFileA(target.c_str(), backup.c_str())) << target;
      }
      installed[i] = true;  // from here on the target is ours to remove (the original is in the backup)
      // FALSE allows overwriting, which a leftover copy from an interrupted run needs.
      ASSERT_TRUE(CopyFileA((source + "\\" + kNames[i]).c_str(), target.c_str(), FALSE))
          << kNames[i] << " from " << source;
    }
  }
  void TearDown() override {
    // Only what SetUp took over goes: a run without the stand-ins' folder leaves the system's own files alone.
    for (int i = 0; i < kNameCount; ++i) {
      if (!installed[i]) continue;
      const std::string target = SystemDirectory() + "\\" + kNames[i];
      const std::string backup = target + ".lumiflare-original";
      // The copy has to go first, since MoveFileA does not replace an existing file. Where there
      // was no original, the name simply disappears again.
      DeleteFileA(target.c_str());
      if (Exists(backup)) MoveFileA(backup.c_str(), target.c_str());
      installed[i] = false;
    }
  }
  static constexpr int kNameCount = 2;
  static constexpr const char* kNames[kNameCount] = {"PASSWORD.CPL", "MPR.DLL"};
  bool installed[kNameCount] = {};
};

// Registers the environment during static initialisation, before the tests run. GoogleTest owns
// the object and deletes it; the variable exists only to make the call happen.
const auto* const registered = ::testing::AddGlobalTestEnvironment(new SystemStandIns);

// The saver's password setting, set per test and put back afterwards.
class PasswordSetting {
 public:
  PasswordSetting() {
    RegCreateKeyA(HKEY_CURRENT_USER, "Control Panel\\Desktop", &key_);
    // Goes in as the capacity of saved_ and comes out as the size of the stored data, which the
    // destructor writes back with the original type.
    savedSize_ = sizeof(saved_);
    hadValue_ = RegQueryValueExA(key_, "ScreenSaveUsePassword", nullptr, &savedType_, saved_, &savedSize_) ==
                ERROR_SUCCESS;
  }
  ~PasswordSetting() {
    if (hadValue_) {
      RegSetValueExA(key_, "ScreenSaveUsePassword", 0, savedType_, saved_, savedSize_);
    } else {
      // There was no value before, so anything a test wrote is removed rather than set to zero.
      RegDeleteValueA(key_, "ScreenSaveUsePassword");
    }
    RegCloseKey(key_);
  }
  void Set(DWORD value) {
    RegSetValueExA(key_, "ScreenSaveUsePassword", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  }
  void SetBinary(BYTE value) { RegSetValueExA(key_, "ScreenSaveUsePassword", 0, REG_BINARY, &value, 1); }
  void Remove() { RegDeleteValueA(key_, "ScreenSaveUsePassword"); }

 private:
  HKEY key_ = nullptr;
  bool hadValue_ = false;
  DWORD savedType_ = 0;
  BYTE saved_[64] = {};
  DWORD savedSize_ = 0;
};

// The loop's idle passes: the test acts on the n-th one.
std::function<void(int)> onIdlePass;
int idlePasses = 0;
ImportPatch* sleepPatch = nullptr;
void WINAPI StandInSleep(DWORD milliseconds) {
  // Only 10 ms sleeps count as idle passes; sleeps of other lengths go straight to the real
  // function.
  if (milliseconds == 10) {
    ++idlePasses;
    // Runs before the real sleep, so input posted in pass n is already queued when the loop wakes
    // up.
    if (onIdlePass) onIdlePass(idlePasses);
  }
  sleepPatch->Original<decltype(&Sleep)>()(milliseconds);
}

// What the saver looked like while the password dialog was up, taken by the stand-in's probe.
struct DialogView {
  int calls = 0;
  bool checking = false;
  bool devicesReleased = false;
  bool windowShown = false;
  int shutdownsDuringDialog = 0;
};
ProbeSaver* probedApp = nullptr;
DialogView dialogView;

// Called by the library inside this process, through the address SetUp publishes. Every field but
// calls is overwritten each time, so dialogView describes the latest dialog.
void WINAPI ProbeDuringDialog(HWND owner) {
  ++dialogView.calls;
  dialogView.checking = probedApp->checkingPassword != FALSE;
  // Assumed true until a unit with a device is found, so a saver whose units are already gone
  // counts as released too.
  dialogView.devicesReleased = true;
  for (DWORD i = 0; i < probedApp->unitCount; ++i) {
    if (probedApp->units[i].device != nullptr) dialogView.devicesReleased = false;
  }
  dialogView.windowShown = IsWindowVisible(owner) != FALSE;
  // Typing into the dialog reaches the saver windows too; it must not start a second check or end the saver.
  const int before = probedApp->shutdownSceneCalls;
  // SendMessageA returns only after the window procedure has handled the message, so the shutdown
  // count read below already includes its effect.
  SendMessageA(owner, WM_KEYDOWN, 'X', ProbeSaver::kScriptedInput);
  SendMessageA(owner, WM_LBUTTONDOWN, 0, ProbeSaver::kScriptedInput);
  dialogView.shutdownsDuringDialog = probedApp->shutdownSceneCalls - before;
}

class Password : public ::testing::Test {
 protected:
  // One patch serves the whole suite and SetUp only checks that it took hold. Without it no idle
  // pass would be seen and no test could post its input.
  static void SetUpTestSuite() {
    sleepPatch = new ImportPatch("kernel32.dll", "Sleep", reinterpret_cast<void*>(&StandInSleep));
  }
  static void TearDownTestSuite() { delete sleepPatch; }

  void SetUp() override {
    ASSERT_TRUE(sleepPatch->active());
    onIdlePass = nullptr;
    idlePasses = 0;
    dialogView = DialogView{};
    probedApp = &app;
    SetEnvironmentVariableA("LUMIFLARE_PASSWORD_ANSWERS", "");
    SetEnvironmentVariableA("LUMIFLARE_PASSWORD_CALLS", nullptr);
    SetEnvironmentVariableA("LUMIFLARE_PASSWORD_FROM", nullptr);
    SetEnvironmentVariableA("LUMIFLARE_PASSWORD_OWNER", nullptr);
    // The callback's address travels as decimal text, which works because the library is loaded
    // into this same process.
    SetEnvironmentVariableA("LUMIFLARE_PASSWORD_PROBE",
                            std::to_string(reinterpret_cast<UINT_PTR>(&ProbeDuringDialog)).c_str());
    // A quit message left by an earlier test would end the next loop at once.
    ProbeSaver::DrainQuitMessage();
  }
  void TearDown() override {
    // The callbacks capture locals of the test body by reference. Those are gone by now, so a
    // later 10 ms sleep must not reach them.
    onIdlePass = nullptr;
    SetEnvironmentVariableA("LUMIFLARE_PASSWORD_PROBE", nullptr);
  }

  // A saver in the given mode with its windows and one fake adapter on the test display's monitor, as Create
  // leaves it.
  void Open(RunMode mode, HWND parent = nullptr) {
    app.scriptedInputOnly = true;
    app.mode = mode;
    app.parentWindow = parent;
    // The order matters: the fake adapter needs the handle of the first collected monitor, and it
    // must be in the list before EnumerateAdapters reads it.
    app.CollectMonitors();
    ASSERT_EQ(app.OpenSaverWindows(), S_OK);
    d3d.adapters.push_back(fake::StandardAdapter(app.monitors[0].monitor));
    // This reference belongs to the saver, which gives it up at shutdown. The fixture's own
    // remains, so d3d.refs ends at 1.
    d3d.AddRef();
    app.direct3d = &d3d;
    ASSERT_EQ(app.EnumerateAdapters(), S_OK);
  }

  HRESULT RunBounded(const char* what) {
    // The guard lives until this function returns, so its 30 s cover the loop alone and not the
    // test's checks.
    HangGuard guard(what, 30000);
    return app.RunSaver();
  }

  // An unset counter reads as an empty string, which atoi turns into 0 calls.
  static int VerifyCalls() { return std::atoi(EnvironmentValue("LUMIFLARE_PASSWORD_CALLS").c_str()); }

  // Declared before app, so the saver is destroyed first, while the fake it may still point to
  // exists.
  fake::FakeDirect3D d3d;
  ProbeSaver app;
  PasswordSetting setting;
};

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body, ahead
// of any set-up.
#define REQUIRE_WINDOWS_98()                                                  \
  if (!RunsAsWindows98()) GTEST_SKIP() << "runs with Wine reporting Windows 98"
#define REQUIRE_DEFAULT_VERSION()                                             \
  if (RunsAsWindows98()) GTEST_SKIP() << "runs on Wine's default version"

// Without this check a version setting that did not take effect would merely skip the tests meant
// for the run, and the run would still look successful.
TEST(PasswordPlatform, ThisRunHasTheVersionItExpects) {
  const std::string expected = EnvironmentValue("LUMIFLARE_EXPECT_WIN98");
  ASSERT_FALSE(expected.empty()) << "LUMIFLARE_EXPECT_WIN98 says which run this is";
  EXPECT_EQ(RunsAsWindows98(), expected == "1") << "Wine's per-application version setting";
}

TEST_F(Password, FailedCheckResumesWithFreshDevicesAndTheNextInputAsksAgain) {
  REQUIRE_WINDOWS_98();
  setting.Set(1);
  SetEnvironmentVariableA("LUMIFLARE_PASSWORD_ANSWERS", "01");  // wrong first, right second
  Open(RunMode::FullScreen);
  IDirect3DDevice8* firstDevice = nullptr;
  bool resumedChecked = false;
  onIdlePass = [&](int pass) {
    if (pass == 3) {
      ASSERT_EQ(app.unitCount, 1u);
      // Kept for comparison only: this device is released during the dialog, so the pointer must
      // not be used later.
      firstDevice = app.units[0].device;
      // Any count but zero will do; it makes the reset expected in pass 5 visible.
      app.mouseMoveCount = 4;
      PostMessageA(app.mainWindow, WM_KEYDOWN, 'Q', ProbeSaver::kScriptedInput);
    }
    // The first answer, 0, has been given by now and the loop has resumed, so these checks see the
    // saver between its two password dialogs.
    if (pass == 5) {
      resumedChecked = true;
      EXPECT_EQ(VerifyCalls(), 1);
      EXPECT_EQ(app.shutdownSceneCalls, 0) << "the saver goes on";
      EXPECT_EQ(app.checkingPassword, FALSE);
      EXPECT_EQ(app.mouseMoveCount, 0u) << "moves made in the dialog do not count";
      // An ASSERT, because the lines below index the second device. Inside the lambda it leaves
      // only the callback, not the test.
      ASSERT_EQ(d3d.devices.size(), 2u) << "the device was created again";
      EXPECT_EQ(app.units[0].device, d3d.devices[1].get());
      EXPECT_NE(app.units[0].device, firstDevice);
      EXPECT_EQ(d3d.devices[0]->RefCount(), 0u) << "the first device was released";
      EXPECT_EQ(d3d.createCalls[1].focusWindow, app.mainWindow);
      EXPECT_EQ(d3d.createCalls[1].params.hDeviceWindow, d3d.createCalls[0].params.hDeviceWindow);
      EXPECT_TRUE(app.units[0].resourcesCreated && app.units[0].resourcesRestored);
      // Two creations against one destruction: the second device is still in use here, and the
      // totals even out at shutdown.
      EXPECT_EQ(app.createResourcesCalls, 2);
      EXPECT_EQ(app.restoreResourcesCalls, 2);
      EXPECT_EQ(app.releaseResourcesCalls, 1);
      EXPECT_EQ(app.destroyResourcesCalls, 1);
      EXPECT_EQ(app.inErrorState, FALSE);
      PostMessageA(app.mainWindow, WM_LBUTTONDOWN, 0, ProbeSaver::kScriptedInput);  // the next input asks again
    }
  };
  EXPECT_EQ(RunBounded("failed, then passed check"), S_OK);
  // Had the loop ended before pass 5, none of the checks in the callback would have run. This
  // turns that into a failure.
  EXPECT_TRUE(resumedChecked);
  EXPECT_EQ(VerifyCalls(), 2);
  EXPECT_EQ(EnvironmentValue("LUMIFLARE_PASSWORD_OWNER"), std::to_string(reinterpret_cast<UINT_PTR>(app.mainWindow)));
  EXPECT_EQ(dialogView.calls, 2);
  EXPECT_TRUE(dialogView.checking) << "checkingPassword is set while the dialog is up";
  EXPECT_TRUE(dialogView.devicesReleased) << "no device holds the screen during the dialog";
  EXPECT_TRUE(dialogView.windowShown);
  EXPECT_EQ(dialogView.shutdownsDuringDialog, 0) << "input during the dialog is ignored";
  EXPECT_EQ(app.shutdownSceneCalls, 1);
  // One release came before the first dialog and one before the second. The shutdown after the
  // passed check adds none.
  EXPECT_EQ(app.releaseResourcesCalls, 2) << "each device's resources released once";
  EXPECT_EQ(app.destroyResourcesCalls, 2);
  EXPECT_EQ(d3d.devices[1]->RefCount(), 0u);
  EXPECT_EQ(app.passwordModule, nullptr) << "freed by the shutdown";
  EXPECT_EQ(app.verifyPassword, nullptr);
  EXPECT_EQ(GetModuleHandleA("PASSWORD.CPL"), nullptr);
  EXPECT_EQ(app.direct3d, nullptr);
  EXPECT_EQ(d3d.refs, 1) << "the saver's reference to Direct3D was released";
}

TEST_F(Password, PassedCheckEndsWithoutReleasingAnythingTwice) {
  REQUIRE_WINDOWS_98();
  setting.Set(1);
  SetEnvironmentVariableA("LUMIFLARE_PASSWORD_ANSWERS", "1");
  Open(RunMode::FullScreen);
  onIdlePass = [&](int pass) {
    if (pass == 3) PostMessageA(app.mainWindow, WM_KEYDOWN, 'Q', ProbeSaver::kScriptedInput);
  };
  EXPECT_EQ(RunBounded("passed check"), S_OK);
  EXPECT_EQ(VerifyCalls(), 1);
  // The loop ends without another idle pass after the one that posted the key.
  EXPECT_EQ(idlePasses, 3);
  EXPECT_EQ(app.shutdownSceneCalls, 1);
  ASSERT_EQ(d3d.devices.size(), 1u) << "no device was created again";
  EXPECT_EQ(d3d.devices[0]->RefCount(), 0u);
  EXPECT_TRUE(d3d.devices[0]->Misuses().empty());
  EXPECT_EQ(app.releaseResourcesCalls, 1);
  EXPECT_EQ(app.destroyResourcesCalls, 1);
  EXPECT_EQ(app.unitCount, 0u);
}

TEST_F(Password, InputQueuedBehindAPassedCheckNeverCallsTheFreedLibrary) {
  REQUIRE_WINDOWS_98();
  setting.Set(1);
  SetEnvironmentVariableA("LUMIFLARE_PASSWORD_ANSWERS", "1");
  Open(RunMode::FullScreen);
  onIdlePass = [&](int pass) {
    if (pass == 3) {
      // A key and a click in one go: the key's check passes and the shutdown frees "PASSWORD.CPL"; the click is
      // still queued before the quit message and reaches the exit request once more.
      PostMessageA(app.mainWindow, WM_KEYDOWN, 'Q', ProbeSaver::kScriptedInput);
      PostMessageA(app.mainWindow, WM_LBUTTONDOWN, 0, ProbeSaver::kScriptedInput);
    }
  };
  // The click finds the library already freed. It must neither ask again nor go through a stale
  // function pointer.
  EXPECT_EQ(RunBounded("input behind a passed check"), S_OK);
  EXPECT_EQ(VerifyCalls(), 1) << "asked once; the freed verification function is never called";
  EXPECT_EQ(app.verifyPassword, nullptr);
  EXPECT_EQ(GetModuleHandleA("PASSWORD.CPL"), nullptr);
}

TEST_F(Password, SuspendDoesNotEndTheSaverWhileAPasswordIsRequired) {
  REQUIRE_WINDOWS_98();
  setting.Set(1);
  SetEnvironmentVariableA("LUMIFLARE_PASSWORD_ANSWERS", "1");
  Open(RunMode::FullScreen);
  onIdlePass = [&](int pass) {
    if (pass == 2) PostMessageA(app.mainWindow, WM_POWERBROADCAST, PBT_APMSUSPEND, 0);
    // Two passes after the notice was posted, so the loop has had time to handle it before the
    // checks.
    if (pass == 4) {
      EXPECT_EQ(app.shutdownSceneCalls, 0) << "the suspend notice did not end it";
      EXPECT_EQ(VerifyCalls(), 0) << "nor asked for the password";
      PostMessageA(app.mainWindow, WM_KEYDOWN, 'Q', ProbeSaver::kScriptedInput);
    }
  };
  EXPECT_EQ(RunBounded("suspend while a password is required"), S_OK);
  EXPECT_EQ(idlePasses, 4);
  EXPECT_EQ(VerifyCalls(), 1);
  EXPECT_EQ(app.shutdownSceneCalls, 1);
}

TEST_F(Password, TheSystemCopyIsLoadedNeverOneBesideTheSaver) {
  REQUIRE_WINDOWS_98();
  // A precondition: without a copy beside the executable, loading the system's one would prove
  // nothing about the search order.
  ASSERT_TRUE(Exists(ExecutableDirectory() + "\\PASSWORD.CPL")) << "a planted copy lies beside the executable";
  setting.Set(1);
  Open(RunMode::FullScreen);
  std::string loadedFrom;
  onIdlePass = [&](int pass) {
    if (pass == 2) {
      char path[MAX_PATH] = {};
      // Read while the loop runs, because the shutdown frees the module and clears the handle.
      if (app.passwordModule != nullptr) GetModuleFileNameA(app.passwordModule, path, MAX_PATH);
      loadedFrom = path;
      PostMessageA(app.mainWindow, WM_KEYDOWN, 'Q', ProbeSaver::kScriptedInput);
    }
  };
  EXPECT_EQ(RunBounded("system copy"), S_OK);
  // Compared without regard to case, as Windows paths are.
  EXPECT_EQ(lstrcmpiA(loadedFrom.c_str(), (SystemDirectory() + "\\PASSWORD.CPL").c_str()), 0) << loadedFrom;
  EXPECT_EQ(EnvironmentValue("LUMIFLARE_PASSWORD_FROM"), "system");
}

struct SettingCase {
  const char* message;
  int value;  // -1: the value is missing
  bool binary;
};

TEST_F(Password, NoLibraryIsLoadedWhenTheSettingIsZeroOrMissing) {
  REQUIRE_WINDOWS_98();
  const SettingCase cases[] = {
      {"value 0", 0, false},
      {"one-byte binary 0", 0, true},
      {"value missing", -1, false},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(c.message);
    // A new saver for each row, because the previous one has been shut down. It gets no Direct3D
    // object, so these runs work without devices.
    ProbeSaver saver;
    saver.scriptedInputOnly = true;
    probedApp = &saver;
    if (c.value < 0) {
      setting.Remove();
    } else if (c.binary) {
      setting.SetBinary(static_cast<BYTE>(c.value));
    } else {
      setting.Set(static_cast<DWORD>(c.value));
    }
    saver.mode = RunMode::FullScreen;
    saver.CollectMonitors();
    ASSERT_EQ(saver.OpenSaverWindows(), S_OK);
    // Starts as true, so a loop that never reaches pass 2 fails the check below instead of passing
    // unnoticed.
    bool loaded = true;
    idlePasses = 0;
    onIdlePass = [&](int pass) {
      if (pass == 2) {
        loaded = saver.passwordModule != nullptr || GetModuleHandleA("PASSWORD.CPL") != nullptr;
        PostMessageA(saver.mainWindow, WM_KEYDOWN, 'Q', ProbeSaver::kScriptedInput);
      }
    };
    {
      HangGuard guard(c.message, 30000);
      EXPECT_EQ(saver.RunSaver(), S_OK);
    }
    // Shows that the setting, and not the platform, kept the library out.
    EXPECT_TRUE(saver.isWindows9x);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(saver.shutdownSceneCalls, 1) << "input ended the saver directly";
    EXPECT_EQ(VerifyCalls(), 0);
    // The callback refers to this iteration's locals, which are about to be destroyed.
    onIdlePass = nullptr;
  }
  // The pointer still names the last saver of the loop, which no longer exists.
  probedApp = &app;
}

TEST_F(Password, OneByteBinarySettingRequiresThePassword) {
  REQUIRE_WINDOWS_98();
  // Written as one REG_BINARY byte rather than a REG_DWORD, so a reader that insisted on the type
  // or on four bytes would miss it.
  setting.SetBinary(1);  // read as up to four bytes, whatever the type
  SetEnvironmentVariableA("LUMIFLARE_PASSWORD_ANSWERS", "1");
  Open(RunMode::FullScreen);
  onIdlePass = [&](int pass) {
    if (pass == 2) PostMessageA(app.mainWindow, WM_KEYDOWN, 'Q', ProbeSaver::kScriptedInput);
  };
  EXPECT_EQ(RunBounded("binary setting"), S_OK);
  EXPECT_EQ(VerifyCalls(), 1);
}

TEST_F(Password, TestAndPreviewModesNeverPrepareThePassword) {
  REQUIRE_WINDOWS_98();
  // The password is switched on, so only the mode can be the reason that nothing is loaded.
  setting.Set(1);
  HWND parent = CreateWindowA("STATIC", "settings preview", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 200, 150,
                              nullptr, nullptr, nullptr, nullptr);
  struct ModeCase {
    const char* message;
    RunMode mode;
  };
  const ModeCase cases[] = {{"test window", RunMode::Test}, {"preview", RunMode::Preview}};
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.message);
    ProbeSaver saver;
    saver.scriptedInputOnly = true;
    probedApp = &saver;
    saver.mode = c.mode;
    saver.parentWindow = parent;
    saver.CollectMonitors();
    ASSERT_EQ(saver.OpenSaverWindows(), S_OK);
    bool loaded = true;
    idlePasses = 0;
    onIdlePass = [&](int pass) {
      if (pass == 2) {
        loaded = saver.passwordModule != nullptr || saver.verifyPassword != nullptr;
        // Test mode ends when its window closes, the preview when its window goes with the parent.
        PostMessageA(saver.mainWindow, WM_CLOSE, 0, 0);
      }
    };
    {
      HangGuard guard(c.message, 30000);
      EXPECT_EQ(saver.RunSaver(), S_OK);
    }
    EXPECT_FALSE(loaded);
    EXPECT_EQ(saver.shutdownSceneCalls, 1);
    EXPECT_EQ(VerifyCalls(), 0);
    onIdlePass = nullptr;
  }
  probedApp = &app;
  DestroyWindow(parent);
}

TEST_F(Password, InputEndsTheSaverDirectlyOnOtherVersions) {
  REQUIRE_DEFAULT_VERSION();
  // Switched on here as well, which leaves the platform as the only reason for input to end the
  // saver directly.
  setting.Set(1);
  Open(RunMode::FullScreen);
  bool loaded = true;
  onIdlePass = [&](int pass) {
    if (pass == 2) {
      loaded = app.passwordModule != nullptr;
      PostMessageA(app.mainWindow, WM_KEYDOWN, 'Q', ProbeSaver::kScriptedInput);
    }
  };
  EXPECT_EQ(RunBounded("default version"), S_OK);
  EXPECT_FALSE(app.isWindows9x);
  EXPECT_FALSE(loaded) << "no password handling on this platform";
  EXPECT_EQ(app.shutdownSceneCalls, 1);
  // The key posted in pass 2 ends the loop with no further idle pass, so there was no dialog to
  // resume from.
  EXPECT_EQ(idlePasses, 2);
  EXPECT_EQ(VerifyCalls(), 0);
}

TEST_F(Password, PasswordModeShowsTheSystemChangeDialog) {
  HWND owner = CreateWindowA("STATIC", "display settings", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                             nullptr);
  // Cleared first, so a record from an earlier call cannot satisfy the check.
  SetEnvironmentVariableA("LUMIFLARE_MPR_CALL", nullptr);
  app.mode = RunMode::Password;
  app.parentWindow = owner;
  // Open is not called: this mode is run through Run alone, with just the owner window set.
  EXPECT_EQ(app.Run(), 0);
  // The recorded call has the form "SCRSAVE|owner|0|0", with the owner's window handle written in
  // decimal.
  EXPECT_EQ(EnvironmentValue("LUMIFLARE_MPR_CALL"), "SCRSAVE|" + std::to_string(reinterpret_cast<UINT_PTR>(owner)) + "|0|0");
  EXPECT_EQ(EnvironmentValue("LUMIFLARE_MPR_FROM"), "system");
  EXPECT_EQ(EnvironmentValue("LUMIFLARE_MPR_LOADED"), "0") << "the library was freed again";
  DestroyWindow(owner);
}

TEST_F(Password, PasswordModeWithoutTheSystemLibraryShowsNothing) {
  const std::string installed = SystemDirectory() + "\\MPR.DLL";
  // A suffix other than the environment's ".lumiflare-original", so the backup of the system's own
  // file is left alone.
  const std::string aside = installed + ".lumiflare-aside";
  ASSERT_TRUE(MoveFileA(installed.c_str(), aside.c_str()));
  SetEnvironmentVariableA("LUMIFLARE_MPR_CALL", nullptr);
  app.mode = RunMode::Password;
  // From here to the move back the checks are EXPECTs: an ASSERT would leave early and the library
  // would stay missing for later tests.
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(EnvironmentValue("LUMIFLARE_MPR_CALL"), "") << "nothing was called, not even a copy beside the executable";
  EXPECT_TRUE(MoveFileA(aside.c_str(), installed.c_str()));
}

}  // namespace
