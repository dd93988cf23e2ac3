// The effect parser: the embedded water effect compiles to technique T1 of two passes with the water's states;
// malformed texts are refused with a message naming the line.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "d3dx/d3dx_errors.h"
#include "d3dx/effect_parser.h"
#include "resource_files.h"

namespace {

// Device numbers the water's states must resolve to.
enum : std::uint32_t {
  // The first row numbers render states, the other rows texture-stage states. The two numberings
  // are separate, so a number identifies a state only together with the assignment's kind.
  kSrcBlend = 19, kDestBlend = 20, kAlphaBlendEnable = 27, kSpecularEnable = 29, kLighting = 137,
  kColorOp = 1, kColorArg1 = 2, kColorArg2 = 3, kAlphaOp = 4, kAlphaArg2 = 6, kTexCoordIndex = 11,
  kMagFilter = 16, kMinFilter = 17, kMipFilter = 18, kTextureTransformFlags = 24,
};

// One row of an expected pass, compared with the parsed assignment at the same index. Fields that
// do not apply are listed as 0: a render state has stage 0, and a vertex shader, texture or
// transform row has state 0. The parser must therefore leave such fields zero, not unset.
struct ExpectedAssignment {
  EffectStateKind kind;
  std::uint32_t state;
  std::uint32_t stage;
  std::uint32_t value;  // for parameter kinds: the parameter's index
};

// gtest builds a new fixture for each test, so no result passes from one test to the next. Within
// one test, repeated Parse calls share both members, so the parser has to reset what an earlier
// text left behind.
class EffectParserTest : public ::testing::Test {
 protected:
  // Passes the length explicitly, so a text with a NUL byte inside reaches the parser whole.
  HRESULT Parse(const std::string& text) {
    return ParseEffect(text.data(), text.size(), description.get(), message);
  }
  // The fixture owns the description; the parser only gets the raw pointer to fill.
  std::unique_ptr<EffectDescription> description = std::make_unique<EffectDescription>();
  // Zeroed, so printing it is well defined even if the parser has written nothing.
  char message[kEffectMessageLength] = {};
};

// The ASSERT below returns from this helper only, not from the test that calls it, so a wrong
// count in one pass does not keep the next pass from being compared.
void ExpectPass(const EffectPass& pass, const char* name, const std::vector<ExpectedAssignment>& expected) {
  EXPECT_STREQ(name, pass.name);
  // Must stop here on a mismatch: the loop indexes pass.assignments by the expected count and
  // would otherwise read entries the parser never filled.
  ASSERT_EQ(expected.size(), pass.assignmentCount) << name;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    const EffectAssignment& actual = pass.assignments[i];
    // Textures and transforms refer to a declared parameter, so their result is an index in
    // actual.parameter; the other kinds carry a number in actual.value. For example, a texture row
    // expecting texFL compares actual.parameter with 2.
    const bool parameter = actual.kind == EFFECT_STATE_TEXTURE || actual.kind == EFFECT_STATE_TEXTURE_TRANSFORM;
    EXPECT_EQ(expected[i].kind, actual.kind) << name << " assignment " << i << " (line " << actual.line << ")";
    EXPECT_EQ(expected[i].state, actual.state) << name << " assignment " << i << " (line " << actual.line << ")";
    EXPECT_EQ(expected[i].stage, actual.stage) << name << " assignment " << i << " (line " << actual.line << ")";
    EXPECT_EQ(expected[i].value, parameter ? actual.parameter : actual.value)
        << name << " assignment " << i << " (line " << actual.line << ")";
    // HasFailure covers the whole running test, so after a mismatch in P0 the loop for P1 ends
    // after its first row.
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
}

// Checks from the outside in: file size, parameters, technique, then each pass. The ASSERTs guard
// the indexing that follows them.
TEST_F(EffectParserTest, WaterEffectIsTechniqueT1OfTwoPasses) {
  const std::vector<std::uint8_t> file = ReadResourceFile("water_effect.fx");
  // A file that cannot be read arrives as an empty vector and is caught here, before the parser
  // would report it as an effect without a technique.
  ASSERT_EQ(918u, file.size());
  // The bytes have no terminating NUL; the parser must rely on the size alone.
  ASSERT_EQ(S_OK, ParseEffect(reinterpret_cast<const char*>(file.data()), file.size(), description.get(), message))
      << message;
  ASSERT_EQ(4u, description->parameterCount);
  // Listed by expected index, since FindParameter must return the loop index. Texture and
  // transform assignments refer to parameters by these same indexes.
  const char* names[4] = {"matDD", "matBK", "texFL", "texBK"};
  const EffectParameterKind kinds[4] = {EFFECT_PARAMETER_MATRIX, EFFECT_PARAMETER_MATRIX, EFFECT_PARAMETER_TEXTURE,
                                        EFFECT_PARAMETER_TEXTURE};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    EXPECT_EQ(i, description->FindParameter(names[i]));
    EXPECT_EQ(kinds[i], description->parameters[i].kind) << names[i];
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
  ASSERT_EQ(1u, description->techniqueCount);
  // The result is a signed index, because -1 stands for a name that is not found.
  EXPECT_EQ(0, description->FindTechnique("T1"));
  const EffectTechnique& technique = description->techniques[0];
  ASSERT_EQ(2u, technique.passCount);
  const std::uint32_t matDD = 0, matBK = 1, texFL = 2, texBK = 3;
  // A value has meaning only for its own state: 2 is selectArg1 for an operation, texture for an
  // argument, linear for a filter and One for a blend factor.
  const std::uint32_t disable = 1, selectArg1 = 2, selectArg2 = 3, blendDiffuseAlpha = 12;
  const std::uint32_t diffuse = 0, texture = 2, point = 1, linear = 2;
  // The rows follow the order of the statements in the pass, not the order of state numbers, so
  // moving a line in the effect file means moving its row here. The last two rows belong to stage
  // 1, the others that name a stage to stage 0.
  ExpectPass(technique.passes[0], "P0",
             {
                 {EFFECT_STATE_VERTEX_SHADER, 0, 0, 0x152},
                 {EFFECT_STATE_TEXTURE_STAGE, kAlphaOp, 0, disable},
                 {EFFECT_STATE_TEXTURE_STAGE, kColorOp, 0, selectArg1},
                 {EFFECT_STATE_TEXTURE_STAGE, kColorArg1, 0, texture},
                 {EFFECT_STATE_TEXTURE_STAGE, kMipFilter, 0, point},
                 {EFFECT_STATE_TEXTURE_STAGE, kMinFilter, 0, linear},
                 {EFFECT_STATE_TEXTURE_STAGE, kMagFilter, 0, linear},
                 {EFFECT_STATE_TEXTURE, 0, 0, texFL},
                 {EFFECT_STATE_TEXTURE_TRANSFORM, 0, 0, matDD},
                 {EFFECT_STATE_TEXTURE_STAGE, kTextureTransformFlags, 0, 2},
                 {EFFECT_STATE_TEXTURE_STAGE, kColorOp, 1, disable},
                 {EFFECT_STATE_TEXTURE_STAGE, kAlphaOp, 1, disable},
             });
  // The literal values are what the names in the effect text must resolve to, so InvSrcAlpha has
  // to give 6. Two rows use parameter indexes instead: texBK is 3 and matBK is 1.
  ExpectPass(technique.passes[1], "P1",
             {
                 {EFFECT_STATE_RENDER, kSrcBlend, 0, 2},     // One
                 {EFFECT_STATE_RENDER, kDestBlend, 0, 6},    // InvSrcAlpha
                 {EFFECT_STATE_RENDER, kSpecularEnable, 0, 1},
                 {EFFECT_STATE_RENDER, kAlphaBlendEnable, 0, 1},
                 {EFFECT_STATE_RENDER, kLighting, 0, 1},
                 {EFFECT_STATE_TEXTURE_STAGE, kAlphaOp, 0, selectArg2},
                 {EFFECT_STATE_TEXTURE_STAGE, kAlphaArg2, 0, diffuse},
                 {EFFECT_STATE_TEXTURE_STAGE, kColorOp, 0, blendDiffuseAlpha},
                 {EFFECT_STATE_TEXTURE_STAGE, kColorArg1, 0, texture},
                 {EFFECT_STATE_TEXTURE_STAGE, kColorArg2, 0, diffuse},
                 {EFFECT_STATE_TEXTURE_STAGE, kMipFilter, 0, point},
                 {EFFECT_STATE_TEXTURE_STAGE, kMinFilter, 0, linear},
                 {EFFECT_STATE_TEXTURE_STAGE, kMagFilter, 0, linear},
                 {EFFECT_STATE_TEXTURE, 0, 0, texBK},
                 {EFFECT_STATE_TEXTURE_TRANSFORM, 0, 0, matBK},
                 {EFFECT_STATE_TEXTURE_STAGE, kTextureTransformFlags, 0, 3},
                 {EFFECT_STATE_TEXTURE_STAGE, kTexCoordIndex, 0, 0x30000},  // camera-space reflection vector
                 {EFFECT_STATE_TEXTURE_STAGE, kColorOp, 1, disable},
                 {EFFECT_STATE_TEXTURE_STAGE, kAlphaOp, 1, disable},
             });
  // Lines are counted from 1 over the whole file, not from the start of the pass.
  EXPECT_EQ(9u, technique.passes[0].assignments[0].line) << "VertexShader is on line 9";
}

TEST_F(EffectParserTest, AcceptsCommentsNumbersCaseAndSeveralTechniques) {
  const std::string text =
      "// leading comment\n"
      "texture t; /* block\ncomment */ matrix m;\n"
      "technique A { pass X { colorop[3] = 0x7; TEXCOORDINDEX[1] = cameraspacenormal | 1; } }\n"
      "technique B { }\n";
  ASSERT_EQ(S_OK, Parse(text)) << message;
  ASSERT_EQ(2u, description->techniqueCount);
  const EffectPass& pass = description->techniques[0].passes[0];
  ASSERT_EQ(2u, pass.assignmentCount);
  // The text spells the state colorop, while the other tests write ColorOp: state names ignore
  // case.
  EXPECT_EQ(3u, pass.assignments[0].stage);
  EXPECT_EQ(7u, pass.assignments[0].value);
  // Values joined with '|' are combined bit by bit: cameraspacenormal is 0x10000, and with 1 it
  // gives 0x10001.
  EXPECT_EQ(0x10001u, pass.assignments[1].value);
  EXPECT_EQ(4u, pass.assignments[1].line);
  // A technique without passes is valid and still counts as a technique.
  EXPECT_EQ(0u, description->techniques[1].passCount);
  EXPECT_EQ(-1, description->FindTechnique("a")) << "technique names keep their case";
}

TEST_F(EffectParserTest, MalformedTextsAreRefusedWithAMessage) {
  const std::string header = "matrix m;\ntexture t;\n";
  // Closes the pass and then the technique, so that the statement between open and tail is the
  // only fault.
  const std::string tail = " } }";
  const std::string open = "technique T { pass P { ";
  // The member message holds the expected text and hides nothing in the loop, where plain message
  // is still the fixture's buffer. The text is a std::string because the NUL row needs an explicit
  // length of 15: 13 characters up to the brace, the NUL and the closing brace.
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // expected message
  } cases[] = {
      {"empty text", "", "line 1: the effect has no technique"},
      {"parameters only", header, "line 3: the effect has no technique"},
      {"unknown keyword", "float f;", "line 1: expected \"matrix\", \"texture\" or \"technique\", found 'float'"},
      {"parameter without a name", "matrix ;", "line 1: expected the name of the parameter, found ';'"},
      {"parameter without ';'", "matrix m technique", "line 1: expected ';', found 'technique'"},
      {"parameter declared twice", "matrix m;\ntexture m;", "line 2: parameter 'm' declared twice"},
      {"technique without braces", "technique T pass", "line 1: expected '{', found 'pass'"},
      {"technique never closed", "technique T {", "line 1: expected \"pass\" or '}', found end of text"},
      {"pass never closed", "technique T { pass P {", "line 1: expected a state or '}', found end of text"},
      {"two techniques of one name", "technique T { }\ntechnique T { }", "line 2: technique 'T' defined twice"},
      {"two passes of one name", "technique T { pass P { } pass P { } }", "line 1: pass 'P' defined twice"},
      {"unknown state", header + open + "Shininess = 1;" + tail, "line 3: unknown state 'Shininess'"},
      {"unknown value", header + open + "ColorOp[0] = Multiply;" + tail,
       "line 3: 'Multiply' is not a value of state 'ColorOp'"},
      {"value of another state", header + open + "SrcBlend = Linear;" + tail,
       "line 3: 'Linear' is not a value of state 'SrcBlend'"},
      {"unknown parameter", header + open + "Texture[0] = <nothing>;" + tail, "line 3: unknown parameter 'nothing'"},
      {"parameter of the wrong kind", header + open + "Texture[0] = <m>;" + tail,
       "line 3: parameter 'm' is not a texture"},
      {"constant where a parameter belongs", header + open + "TextureTransform[0] = 0;" + tail,
       "line 3: state 'TextureTransform' takes a <parameter>, found '0'"},
      {"parameter reference not closed", header + open + "Texture[0] = <t;" + tail, "line 3: expected '>', found ';'"},
      {"flags on a plain state", header + open + "SrcBlend = One | Zero;" + tail,
       "line 3: values of state 'SrcBlend' cannot be joined with '|'"},
      {"dangling '|'", header + open + "VertexShader = xyz | ;" + tail,
       "line 3: expected a value for state 'VertexShader', found ';'"},
      {"stage on a render state", header + open + "Lighting[0] = True;" + tail,
       "line 3: state 'Lighting' has no stage index"},
      {"stage out of range", header + open + "ColorOp[8] = Disable;" + tail, "line 3: stage 8 out of range 0-7"},
      {"stage not a number", header + open + "ColorOp[x] = Disable;" + tail,
       "line 3: expected a stage number, found 'x'"},
      {"missing '='", header + open + "ColorOp[0] Disable;" + tail, "line 3: expected '=', found 'Disable'"},
      {"missing ';'", header + open + "ColorOp[0] = Disable }" + tail, "line 3: expected ';', found '}'"},
      {"number too large", header + open + "AlphaRef = 4294967296;" + tail,
       "line 3: number '4294967296' does not fit in 32 bits"},
      {"hexadecimal without digits", header + open + "AlphaRef = 0x;" + tail,
       "line 3: hexadecimal number without digits"},
      {"letters after digits", header + open + "AlphaRef = 12ab;" + tail, "line 3: bad number '12ab'"},
      {"stray character", header + open + "AlphaRef = 1 + 2;" + tail, "line 3: unexpected character '+'"},
      {"NUL byte", std::string("technique T {\0}", 15), "line 1: unexpected byte 0x00"},
      {"comment never closed", "technique T { }\n/* open\n", "line 2: comment not closed"},
      {"name too long", "matrix m23456789012345678901234567890123;",
       "line 1: name 'm23456789012345678901234567890123' is longer than 31 characters"},
  };
  // The rows share one description. Many of them declare m and t again, so parameters kept from
  // the previous row would show up as "declared twice". Some rows sit right on a limit: 4294967296
  // is one more than 32 bits can hold, and stage 8 is one past the last stage.
  for (const Case& c : cases) {
    // Must run before the comparison below, since this call writes the message.
    EXPECT_EQ(D3DXERR_INVALIDDATA, Parse(c.text)) << c.what;
    EXPECT_STREQ(c.message, message) << c.what;
  }
}

TEST_F(EffectParserTest, FixedCapacitiesAreEnforced) {
  std::string parameters;
  for (unsigned i = 0; i <= kMaxEffectParameters; ++i) parameters += "matrix m" + std::to_string(i) + ";\n";
  EXPECT_EQ(D3DXERR_INVALIDDATA, Parse(parameters + "technique T { }"));
  EXPECT_STREQ("line 17: more than 16 parameters", message);

  std::string states = "technique T { pass P {\n";
  for (unsigned i = 0; i <= kMaxEffectAssignments; ++i) states += "Lighting = True;\n";
  EXPECT_EQ(D3DXERR_INVALIDDATA, Parse(states + "} }"));
  EXPECT_STREQ("line 34: more than 32 states in pass 'P'", message);

  std::string passes = "technique T {";
  for (unsigned i = 0; i <= kMaxEffectPasses; ++i) passes += " pass P" + std::to_string(i) + " { }";
  EXPECT_EQ(D3DXERR_INVALIDDATA, Parse(passes + " }"));
  EXPECT_STREQ("line 1: more than 8 passes in technique 'T'", message);
}

TEST_F(EffectParserTest, NullMessageAndNullTextAreSafe) {
  // The text ends where a technique name is due, so the parser has an error to report but no
  // buffer to write it to; the result code must still come back.
  EXPECT_EQ(D3DXERR_INVALIDDATA, ParseEffect("technique", 9, description.get(), nullptr));
  // Null with length 0 counts as an empty text, which is bad data rather than a bad argument.
  EXPECT_EQ(D3DXERR_INVALIDDATA, ParseEffect(nullptr, 0, description.get(), message));
  // Null with a length other than 0 describes no readable text, so it is an argument error.
  EXPECT_EQ(E_INVALIDARG, ParseEffect(nullptr, 5, description.get(), message));
  EXPECT_EQ(E_INVALIDARG, ParseEffect("x", 1, nullptr, message));
}

}  // namespace
