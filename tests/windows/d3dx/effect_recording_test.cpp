// The water effect on the recording fake, plain and pure: Begin keeps the caller's states in a state block without
// a single Get call, End puts every one back, and the block follows the device set-up.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "d3dx/d3dx.h"
#include "d3dx_device_test.h"
#include "support/recording_device.h"
#include "water_effect_states.h"

namespace {

// Reads through the fake's own accessors and not through the device's Get methods, so the checks
// do not add to the number that GetCalls reports.
DWORD FakeState(const fake::RecordingDevice& device, const StateValue& s) {
  switch (s.kind) {
    case RENDER:
      return device.RenderState(static_cast<D3DRENDERSTATETYPE>(s.state));
    case STAGE:
      return device.StageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.state));
    case SHADER:
      return device.CurrentVertexShader();
  }
  return 0xDEADBEEF;
}

// Every test ends with no broken rule, no refused call and nothing left alive.
class EffectOnFake : public ::testing::TestWithParam<fake::DeviceMode> {
 protected:
  // The order matters: the effect and its parameters come first, then the caller's states, and
  // ClearLog last. Call counts in the tests therefore start at zero and leave out everything done
  // here.
  void SetUp() override {
    const void* text = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(FindOwnResource("EFFECT", 130, &text, &size)) << "the water effect's text";
    ASSERT_EQ(S_OK, D3DXCreateEffect(&device, text, size, &effect, nullptr));
    ASSERT_EQ(S_OK, device.CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &bottom));
    ASSERT_EQ(S_OK, device.CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &before));
    ASSERT_EQ(S_OK, device.CreateCubeTexture(4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &reflection));
    ASSERT_EQ(S_OK, effect->SetTexture("texFL", bottom));
    ASSERT_EQ(S_OK, effect->SetTexture("texBK", reflection));
    D3DXMATRIX dd, bk;
    D3DXMatrixScaling(&dd, 2, 2, 2);
    D3DXMatrixScaling(&bk, 3, 3, 3);
    ASSERT_EQ(S_OK, effect->SetMatrix("matDD", &dd));
    ASSERT_EQ(S_OK, effect->SetMatrix("matBK", &bk));
    // The caller's states: each differs from what a pass sets.
    for (const StateValue& s : kBefore) WriteState(&device, s);
    device.SetTexture(0, before);
    D3DXMATRIX original;
    D3DXMatrixScaling(&original, 7, 7, 7);
    device.SetTransform(D3DTS_TEXTURE0, &original);
    device.ClearLog();
  }

  // The effect is released first because it holds the textures and the device, and stage 0 is
  // emptied before the textures go. Only after that can the fake report no live objects and a
  // single reference, the one of the fixture's own device member. A test that releases the effect
  // itself must set the pointer to null.
  void TearDown() override {
    if (effect != nullptr) EXPECT_EQ(0u, effect->Release());
    device.SetTexture(0, nullptr);
    for (IUnknown* texture : {static_cast<IUnknown*>(bottom), static_cast<IUnknown*>(before),
                              static_cast<IUnknown*>(reflection)}) {
      if (texture != nullptr) EXPECT_EQ(0u, texture->Release());
    }
    EXPECT_EQ(device.LiveObjectCount(), 0u) << device.LiveObjects();
    EXPECT_EQ(device.RuleBreaks(), "");
    EXPECT_EQ(device.RefCount(), 1u) << "the effect gave its device reference back";
  }

  // Count is deduced from the table, so callers pass the array alone. Texture and matrix are
  // compared here as well because the tables do not hold them.
  template <std::size_t Count>
  void ExpectStates(const StateValue (&states)[Count], IDirect3DBaseTexture8* texture, float transformScale,
                    const char* when) {
    for (const StateValue& s : states) EXPECT_EQ(s.value, FakeState(device, s)) << when << ": " << s.name;
    EXPECT_EQ(device.BoundTexture(0), texture) << when << ": stage 0 texture";
    EXPECT_FLOAT_EQ(device.Transform(D3DTS_TEXTURE0)._11, transformScale) << when << ": stage 0 texture transform";
  }

  int GetCalls() const {
    int count = 0;
    // Compares the first three letters of the method name: GetRenderState counts, SetTexture does
    // not.
    for (const fake::RecordedCall& call : device.Calls()) count += call.method.compare(0, 3, "Get") == 0 ? 1 : 0;
    return count;
  }

  // Built anew for each test from the behaviour flags of the current parameter, so every test runs
  // once for each entry of kDeviceModes.
  fake::RecordingDevice device{GetParam().behaviorFlags};
  ID3DXEffect* effect = nullptr;
  IDirect3DTexture8* bottom = nullptr;
  IDirect3DTexture8* before = nullptr;
  IDirect3DCubeTexture8* reflection = nullptr;
};

// Two rounds are needed to tell recording from capturing. The first Begin records the block and
// captures into it, the second only captures, which gives 1 BeginStateBlock, 2 captures and 2
// applies.
TEST_P(EffectOnFake, BeginAndEndPutBackEveryStateThePassesChanged) {
  for (int round = 0; round < 2; ++round) {
    const std::string when = round == 0 ? "first frame" : "second frame";
    UINT passes = 0;
    ASSERT_EQ(S_OK, effect->Begin(&passes, 0)) << when;
    ASSERT_EQ(2u, passes);
    ASSERT_EQ(S_OK, effect->Pass(0));
    ExpectStates(kPass0, bottom, 2.0f, (when + ", after P0").c_str());
    ASSERT_EQ(S_OK, effect->Pass(1));
    ExpectStates(kPass1, reflection, 3.0f, (when + ", after P1").c_str());
    ASSERT_EQ(S_OK, effect->End());
    ExpectStates(kBefore, before, 7.0f, (when + ", after End").c_str());
  }
  EXPECT_EQ(GetCalls(), 0) << "no state is read from the device:\n" << device.Log();
  EXPECT_EQ(device.CountOf("BeginStateBlock"), 1) << "the block is recorded once";
  EXPECT_EQ(device.CountOf("CaptureStateBlock"), 2) << "and captured at every Begin";
  EXPECT_EQ(device.CountOf("ApplyStateBlock"), 2) << "and applied at every End";
}

TEST_P(EffectOnFake, TheBlockGoesWithTheDeviceSetUpAndIsRecordedAgain) {
  UINT passes = 0;
  ASSERT_EQ(S_OK, effect->Begin(&passes, 0));
  // Called with a Begin still open, this has to put the caller's states back before it deletes the
  // block; the two checks below cover both halves.
  ASSERT_EQ(S_OK, effect->OnLostDevice()) << "ends the open Begin";
  ExpectStates(kBefore, before, 7.0f, "after OnLostDevice");
  EXPECT_EQ(device.CountOf("DeleteStateBlock"), 1);
  const fake::RecordedCall* recorded = device.Find("EndStateBlock");
  ASSERT_NE(recorded, nullptr);
  // The handle that was deleted must be the one that EndStateBlock returned.
  EXPECT_EQ(device.Find("DeleteStateBlock")->Arg(0), recorded->Arg(0));

  D3DPRESENT_PARAMETERS parameters{};
  ASSERT_EQ(S_OK, device.Reset(&parameters)) << "nothing of the effect's is in the default pool";
  ASSERT_EQ(S_OK, effect->OnResetDevice());
  // A reset puts the device's states back to their defaults, so the caller's values are written
  // again for the next Begin to capture.
  for (const StateValue& s : kBefore) WriteState(&device, s);
  device.SetTexture(0, before);
  D3DXMATRIX original;
  D3DXMatrixScaling(&original, 7, 7, 7);
  device.SetTransform(D3DTS_TEXTURE0, &original);
  ASSERT_EQ(S_OK, effect->Begin(&passes, 0));
  EXPECT_EQ(device.CountOf("BeginStateBlock"), 2) << "recorded again after the reset";
  // Only P1 runs this time, yet End must still leave all the caller's states in place.
  ASSERT_EQ(S_OK, effect->Pass(1));
  ASSERT_EQ(S_OK, effect->End());
  ExpectStates(kBefore, before, 7.0f, "after End, after the reset");

  ASSERT_EQ(0u, effect->Release());
  // Keeps TearDown from releasing the effect a second time.
  effect = nullptr;
  EXPECT_EQ(device.CountOf("DeleteStateBlock"), 2) << "the last release deletes the block";
}

// Each case breaks another step of Begin: opening the recording, setting a state inside it,
// closing it, and capturing the finished block. Begin must hand back that step's error code and
// leave the effect not begun.
TEST_P(EffectOnFake, AFailedRecordingOrCaptureBeginsNothing) {
  const struct {
    const char* method;
    HRESULT code;
    bool recordingLeftOpen;  // a failed EndStateBlock of the fake changes nothing: the device still records
  } cases[] = {{"BeginStateBlock", D3DERR_INVALIDCALL, false},
               {"SetTextureStageState", D3DERR_INVALIDCALL, false},
               {"EndStateBlock", E_OUTOFMEMORY, true},
               {"CaptureStateBlock", D3DERR_INVALIDCALL, false}};
  for (const auto& c : cases) {
    device.FailNext(c.method, c.code);
    UINT passes = 0;
    EXPECT_EQ(c.code, effect->Begin(&passes, 0)) << c.method;
    EXPECT_EQ(D3DXERR_BADCALLORDER, effect->Pass(0)) << c.method << ": nothing begun";
    if (!c.recordingLeftOpen) {
      // A device refuses to open a recording while another is open, so success here proves that
      // the effect closed its own. After a failed EndStateBlock the recording is still open, and
      // the test skips this step.
      EXPECT_EQ(S_OK, device.BeginStateBlock()) << c.method << ": the effect ended its recording";
    }
    // On both paths exactly one recording is open at this point. Ending it and deleting its block
    // leaves nothing behind for the live object check in TearDown.
    DWORD block = 0;
    EXPECT_EQ(S_OK, device.EndStateBlock(&block));
    device.DeleteStateBlock(block);
    ASSERT_EQ(S_OK, effect->Begin(&passes, 0)) << c.method << ": the next Begin works";
    ASSERT_EQ(S_OK, effect->End());
    ExpectStates(kBefore, before, 7.0f, c.method);
    ASSERT_EQ(S_OK, effect->OnLostDevice());  // the next case records afresh
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, EffectOnFake, ::testing::ValuesIn(fake::kDeviceModes), fake::DeviceModeName());

}  // namespace
