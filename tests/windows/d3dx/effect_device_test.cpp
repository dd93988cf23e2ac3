// The water effect on Wine's real device: Begin / Pass / End set the states of each pass with the parameter
// values and restore every changed state at End; compile errors come back as a message.
#include <cstring>
#include <string>

#include "d3dx/d3dx.h"
#include "d3dx_device_test.h"
#include "water_effect_states.h"

namespace {

// The getters' results are ignored, so value starts at a recognisable constant. A kind without a
// case, or a getter that writes nothing, then shows up in the comparison as 0xDEADBEEF and not as
// a random number.
DWORD ReadState(IDirect3DDevice8* device, const StateValue& s) {
  DWORD value = 0xDEADBEEF;
  switch (s.kind) {
    case RENDER:
      device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s.state), &value);
      break;
    case STAGE:
      device->GetTextureStageState(s.stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s.state), &value);
      break;
    // Direct3D 8 keeps a fixed-function vertex format and a shader handle in the same slot, so one
    // getter covers both; s.stage and s.state play no part here.
    case SHADER:
      device->GetVertexShader(&value);
      break;
  }
  return value;
}

class EffectDeviceTest : public D3dxDeviceTest {
 protected:
  void SetUp() override {
    D3dxDeviceTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so without this check the
    // lines below would go on to use a device that may not exist.
    if (HasFatalFailure()) return;
    const void* text = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(FindOwnResource("EFFECT", 130, &text, &size)) << "the water effect's text";
    ASSERT_EQ(918u, size);
    ASSERT_EQ(S_OK, D3DXCreateEffect(device, text, size, &effect, nullptr));
    // The three textures are never filled or drawn: the tests only compare their pointers to tell
    // which one is bound.
    ASSERT_EQ(S_OK, device->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &bottom));
    ASSERT_EQ(S_OK, device->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &before));
    ASSERT_EQ(S_OK, device->CreateCubeTexture(4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &reflection));
  }
  // Runs after a failed SetUp too, hence the null checks. The effect goes first because it holds
  // references on the textures set as its parameters; only then can each texture's own Release
  // come to 0. The base TearDown counts the device's references, so it must come last.
  void TearDown() override {
    if (effect) {
      EXPECT_EQ(0u, effect->Release());
    }
    for (IUnknown* texture : {static_cast<IUnknown*>(bottom), static_cast<IUnknown*>(before),
                              static_cast<IUnknown*>(reflection)})
      if (texture) {
        EXPECT_EQ(0u, texture->Release()) << "a texture reference was left behind";
      }
    D3dxDeviceTest::TearDown();
  }

  // Uses EXPECT and not ASSERT, so one run reports every state that differs, each with its name.
  void ExpectStates(const StateValue* states, std::size_t count, const char* when) {
    for (std::size_t i = 0; i < count; ++i)
      EXPECT_EQ(states[i].value, ReadState(device, states[i])) << when << ": " << states[i].name;
  }

  void ExpectStageTexture(IDirect3DBaseTexture8* expected, const char* when) {
    IDirect3DBaseTexture8* current = nullptr;
    device->GetTexture(0, &current);
    EXPECT_EQ(expected, current) << when << ": stage 0 texture";
    // GetTexture adds a reference to what it returns. Keeping it would make the zero check in
    // TearDown fail.
    if (current) current->Release();
  }

  // Looking at _11 alone is enough because the tests use uniform scalings with different factors:
  // 7 is the caller's matrix, 2 is matDD, and 3 or 5 is matBK.
  void ExpectTextureTransform(float element11, const char* when) {
    D3DMATRIX matrix;
    device->GetTransform(D3DTS_TEXTURE0, &matrix);
    EXPECT_FLOAT_EQ(element11, matrix._11) << when << ": stage 0 texture transform";
  }

  ID3DXEffect* effect = nullptr;
  IDirect3DTexture8* bottom = nullptr;
  IDirect3DTexture8* before = nullptr;
  IDirect3DCubeTexture8* reflection = nullptr;
};

TEST_F(EffectDeviceTest, PassesSetTheirStatesAndEndRestoresEveryOne) {
  // The caller's states, texture and matrix must be on the device before Begin, since these are
  // the values that End has to bring back.
  for (const StateValue& s : kBefore) WriteState(device, s);
  device->SetTexture(0, before);
  D3DXMATRIX original, dd, bk;
  D3DXMatrixScaling(&original, 7, 7, 7);
  D3DXMatrixScaling(&dd, 2, 2, 2);
  D3DXMatrixScaling(&bk, 3, 3, 3);
  device->SetTransform(D3DTS_TEXTURE0, &original);

  ASSERT_EQ(S_OK, effect->SetMatrix("matDD", &dd));
  ASSERT_EQ(S_OK, effect->SetMatrix("matBK", &bk));
  ASSERT_EQ(S_OK, effect->SetTexture("texFL", bottom));
  ASSERT_EQ(S_OK, effect->SetTexture("texBK", reflection));
  ASSERT_EQ(S_OK, effect->SetTechnique("T1"));
  UINT passes = 0;
  ASSERT_EQ(S_OK, effect->Begin(&passes, 0));
  ASSERT_EQ(2u, passes);

  ASSERT_EQ(S_OK, effect->Pass(0));
  ExpectStates(kPass0, sizeof(kPass0) / sizeof(kPass0[0]), "after P0");
  ExpectStageTexture(bottom, "after P0");
  ExpectTextureTransform(2.0f, "after P0 (matDD)");

  // A parameter changed between passes reaches the device at the next Pass.
  D3DXMatrixScaling(&bk, 5, 5, 5);
  // matBK was 3 when Begin ran. Reading 5 after P1 shows that Pass takes the current parameter and
  // not a copy made at Begin.
  ASSERT_EQ(S_OK, effect->SetMatrix("matBK", &bk));
  ASSERT_EQ(S_OK, effect->Pass(1));
  ExpectStates(kPass1, sizeof(kPass1) / sizeof(kPass1[0]), "after P1");
  ExpectStageTexture(reflection, "after P1");
  ExpectTextureTransform(5.0f, "after P1 (matBK)");
  // Pass indices start at 0, so 2 is one past the end. The refusal leaves the effect begun, and
  // the End below still succeeds.
  EXPECT_EQ(D3DXERR_NOTFOUND, effect->Pass(2)) << "T1 has two passes";

  ASSERT_EQ(S_OK, effect->End());
  ExpectStates(kBefore, sizeof(kBefore) / sizeof(kBefore[0]), "after End");
  ExpectStageTexture(before, "after End");
  ExpectTextureTransform(7.0f, "after End");
  EXPECT_EQ(D3DXERR_BADCALLORDER, effect->End()) << "End twice";
  EXPECT_EQ(D3DXERR_BADCALLORDER, effect->Pass(0)) << "Pass after End";
  // Clears the stage so that the device no longer has the before texture bound when TearDown
  // releases it.
  device->SetTexture(0, nullptr);
  EXPECT_EQ(2u, ReferenceCount(bottom)) << "the test's and the effect's";
}

TEST_F(EffectDeviceTest, ANullReflectionLeavesTheStageWithoutATexture) {
  // Binding a texture first gives the null check its meaning: an empty stage would pass even if P1
  // never touched it. The test also runs Begin without SetTechnique, and Pass(1) without Pass(0).
  device->SetTexture(0, before);
  ASSERT_EQ(S_OK, effect->SetTexture("texBK", nullptr));
  UINT passes = 0;
  ASSERT_EQ(S_OK, effect->Begin(&passes, 0));
  ASSERT_EQ(S_OK, effect->Pass(1));
  ExpectStageTexture(nullptr, "after P1 without a reflection");
  ASSERT_EQ(S_OK, effect->End());
  ExpectStageTexture(before, "after End");
  device->SetTexture(0, nullptr);
}

TEST_F(EffectDeviceTest, ParametersAndTechniquesAreFoundByName) {
  EXPECT_TRUE(effect->IsParameterUsed("matBK"));
  EXPECT_TRUE(effect->IsParameterUsed("texFL"));
  EXPECT_FALSE(effect->IsParameterUsed("matXX"));
  D3DXMATRIX matrix;
  D3DXMatrixIdentity(&matrix);
  // The calls run in order while the array is being filled, and the loop only compares their
  // stored results.
  struct Case {
    const char* what;
    HRESULT result;
    HRESULT expected;
  } cases[] = {
      {"matrix of an unknown name", effect->SetMatrix("matXX", &matrix), D3DXERR_NOTFOUND},
      {"matrix into a texture", effect->SetMatrix("texFL", &matrix), D3DERR_INVALIDCALL},
      {"null matrix", effect->SetMatrix("matDD", nullptr), D3DERR_INVALIDCALL},
      {"texture into a matrix", effect->SetTexture("matDD", bottom), D3DERR_INVALIDCALL},
      {"unknown technique", effect->SetTechnique("T2"), D3DXERR_NOTFOUND},
      {"technique names keep their case", effect->SetTechnique("t1"), D3DXERR_NOTFOUND},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, c.result) << c.what;
  D3DXMATRIX read;
  // Two of the refused calls above aimed at matDD, so an identity here also shows that they wrote
  // nothing into it.
  ASSERT_EQ(S_OK, effect->GetMatrix("matDD", &read));
  EXPECT_TRUE(D3DXMatrixIsIdentity(&read)) << "matrices start as identity";
  UINT passes = 0;
  ASSERT_EQ(S_OK, effect->Begin(&passes, 0));
  EXPECT_EQ(D3DXERR_BADCALLORDER, effect->Begin(&passes, 0)) << "Begin twice";
  EXPECT_EQ(S_OK, effect->OnLostDevice()) << "ends the open Begin";
  EXPECT_EQ(D3DXERR_BADCALLORDER, effect->End());
}

TEST_F(EffectDeviceTest, MalformedTextIsRefusedWithAMessage) {
  const char text[] = "matrix m;\ntechnique T { pass P { Texture[0] = <m>; } }\n";
  // Starts as a non-null dummy, so finding null afterwards proves that the failed call cleared the
  // pointer.
  ID3DXEffect* bad = reinterpret_cast<ID3DXEffect*>(1);
  ID3DXBuffer* errors = nullptr;
  EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXCreateEffect(device, text, sizeof(text) - 1, &bad, &errors));
  EXPECT_EQ(nullptr, bad);
  ASSERT_NE(nullptr, errors);
  EXPECT_STREQ("line 2: parameter 'm' is not a texture", static_cast<const char*>(errors->GetBufferPointer()));
  // The size counts the terminating zero: 38 characters make a buffer of 39 bytes.
  EXPECT_EQ(std::strlen("line 2: parameter 'm' is not a texture") + 1, errors->GetBufferSize());
  EXPECT_EQ(0u, errors->Release());
  EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXCreateEffect(device, text, 5, &bad, nullptr)) << "cut short, no buffer";
  EXPECT_EQ(D3DERR_INVALIDCALL, D3DXCreateEffect(nullptr, text, sizeof(text) - 1, &bad, nullptr)) << "no device";
}

}  // namespace
