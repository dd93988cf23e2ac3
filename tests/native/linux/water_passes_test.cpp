// The water effect's technique as the OpenGL renderer reads it from the embedded effect text.
#include "gl/water_passes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "gl/embedded_files.h"

namespace {

// Reads effect texts with ReadWaterTechnique and checks the passes it gives, then hands techniques
// to FuseWaterPasses and checks the factors for drawing floor and reflection in one pass. The
// embedded effect goes through both steps; texts built by Effect and techniques built by
// FloorThenReflection reach the cases it does not have. A WaterPass holds its blend factors as the
// device's numbers, and fusing turns each into a constant plus a multiple of the source alpha.
// Fusing needs exactly an opaque floor first and a reflection second.
TEST(WaterPasses, TheEmbeddedEffectIsTheFloorThenTheBlendedReflection) {
  WaterTechnique technique;
  std::string error;
  ASSERT_TRUE(ReadWaterTechnique(reinterpret_cast<const char*>(kWaterEffectText), kWaterEffectTextSize, &technique,
                                 &error))
      << error;
  // Asserted before the passes are looked at, since the entries of passes count only up to
  // passCount.
  ASSERT_EQ(technique.passCount, 2u);
  const WaterPass& floor = technique.passes[0];
  EXPECT_EQ(floor.kind, WaterPassKind::Floor);
  EXPECT_EQ(floor.texture, "texFL");
  EXPECT_EQ(floor.transform, "matDD");
  EXPECT_FALSE(floor.blend) << "the floor is opaque";
  const WaterPass& reflection = technique.passes[1];
  EXPECT_EQ(reflection.kind, WaterPassKind::Reflection);
  EXPECT_EQ(reflection.texture, "texBK");
  EXPECT_EQ(reflection.transform, "matBK");
  EXPECT_TRUE(reflection.blend);
  // Together the two factors add the reflection's colour in full and dim the floor by the
  // reflection's alpha.
  EXPECT_EQ(reflection.sourceBlend, 2u) << "One";
  EXPECT_EQ(reflection.destinationBlend, 6u) << "InvSrcAlpha";
}

// A small effect of one technique: the given pass bodies, with the two textures and matrices declared.
std::string Effect(const std::string& technique, const std::string& passes) {
  // The pass bodies go in unchanged, so each must close its own braces. Both textures and both
  // matrices are declared whether or not a pass uses them, so a refusal is not about an undeclared
  // name. An empty passes string gives a technique without passes.
  return "matrix matDD;\nmatrix matBK;\ntexture texFL;\ntexture texBK;\ntechnique " + technique + "\n{\n" + passes +
         "}\n";
}

// A floor pass that is accepted, for the refusal rows whose fault lies elsewhere: in the
// technique's name or in the second pass. It sets no lighting, so a pass after it inherits none.
const char kFloorPass[] =
    "pass P0 { ColorOp[0] = SelectArg1; ColorArg1[0] = Texture; Texture[0] = <texFL>; TextureTransform[0] = <matDD>; }\n";

TEST(WaterPasses, StatesCarryFromPassToPass) {
  // The second pass sets only the look-up and the colour operation; lighting and blending come from the first.
  const std::string text = Effect("T1",
                                  "pass P0 { Lighting = True; SpecularEnable = True; AlphaBlendEnable = True;"
                                  " SrcBlend = SrcAlpha; DestBlend = One; ColorOp[0] = SelectArg1;"
                                  " Texture[0] = <texFL>; TextureTransform[0] = <matDD>; Lighting = False; }\n"
                                  "pass P1 { Lighting = True; ColorOp[0] = BlendDiffuseAlpha;"
                                  " TexCoordIndex[0] = CameraSpaceReflectionVector; Texture[0] = <texBK>;"
                                  " TextureTransform[0] = <matBK>; }\n");
  WaterTechnique technique;
  std::string error;
  ASSERT_TRUE(ReadWaterTechnique(text.data(), text.size(), &technique, &error)) << error;
  ASSERT_EQ(technique.passCount, 2u);
  EXPECT_EQ(technique.passes[0].kind, WaterPassKind::Floor);
  EXPECT_TRUE(technique.passes[0].blend);
  EXPECT_EQ(technique.passes[1].kind, WaterPassKind::Reflection);
  // P1 names no blend state at all, so this flag and the two factors below can only have been
  // carried over from P0. P1 does set Lighting itself, because P0 ended with it False.
  EXPECT_TRUE(technique.passes[1].blend);
  EXPECT_EQ(technique.passes[1].sourceBlend, 5u) << "SrcAlpha, from pass P0";
  EXPECT_EQ(technique.passes[1].destinationBlend, 2u) << "One, from pass P0";
}

TEST(WaterPasses, RefusesWhatTheRendererCannotDraw) {
  // The rows fail at successive stages: the parse, the search for technique T1, the first pass (a
  // colour operation that is no floor's, then a missing texture), the second pass, and the count
  // of passes. errorMentions tells the stages apart, so a text refused for another reason still
  // fails the test.
  const struct {
    std::string text;
    const char* errorMentions;
  } cases[] = {
      {"technique T1 { pass P0 { ColorOp[0] = Bogus; } }", "does not parse"},
      {Effect("T2", kFloorPass), "no technique T1"},
      {Effect("T1", "pass P0 { ColorOp[0] = Modulate; Texture[0] = <texFL>; TextureTransform[0] = <matDD>; }\n"),
       "pass 0"},
      {Effect("T1", "pass P0 { ColorOp[0] = SelectArg1; TextureTransform[0] = <matDD>; }\n"), "pass 0"},
      {Effect("T1", std::string(kFloorPass) + "pass P1 { ColorOp[0] = BlendDiffuseAlpha;"
                                              " TexCoordIndex[0] = CameraSpaceReflectionVector;"
                                              " Texture[0] = <texBK>; TextureTransform[0] = <matBK>; }\n"),
       "pass 1"},  // unlit
      {Effect("T1", ""), "0 passes"},
  };
  for (const auto& c : cases) {
    // Fresh for each row, so a message left by an earlier row cannot satisfy the check.
    WaterTechnique technique;
    std::string error;
    EXPECT_FALSE(ReadWaterTechnique(c.text.data(), c.text.size(), &technique, &error)) << c.text;
    EXPECT_NE(error.find(c.errorMentions), std::string::npos) << error << "\nfor: " << c.text;
  }
}

// The passes as ReadWaterTechnique gives them: an opaque or blended floor pass, then a reflection pass.
WaterTechnique FloorThenReflection(bool floorBlends, bool reflectionBlends, std::uint32_t source,
                                   std::uint32_t destination) {
  // Both passes get the same two factors, also where their blend flag is false. Such factors must
  // then be ignored: the unblended reflection with 5 and 6 below comes out as 1 and 0.
  WaterTechnique technique;
  technique.passCount = 2;
  technique.passes[0] = WaterPass{WaterPassKind::Floor, "texFL", "matDD", floorBlends, source, destination};
  technique.passes[1] = WaterPass{WaterPassKind::Reflection, "texBK", "matBK", reflectionBlends, source, destination};
  return technique;
}

TEST(WaterPasses, TheEmbeddedEffectIsDrawnInOnePassWithItsBlendFactors) {
  WaterTechnique technique;
  std::string error;
  ASSERT_TRUE(ReadWaterTechnique(reinterpret_cast<const char*>(kWaterEffectText), kWaterEffectTextSize, &technique,
                                 &error))
      << error;
  FusedWaterPasses fused;
  ASSERT_TRUE(FuseWaterPasses(technique, &fused));
  // One x source + (1 - source alpha) x floor.
  EXPECT_EQ(fused.source.constant, 1.0f);
  EXPECT_EQ(fused.source.perAlpha, 0.0f);
  EXPECT_EQ(fused.destination.constant, 1.0f);
  // A factor is constant + perAlpha x alpha. At a reflection alpha of 0.25 the floor's share is 1
  // - 0.25 = 0.75, while the reflection's stays 1.
  EXPECT_EQ(fused.destination.perAlpha, -1.0f);
}

TEST(WaterPasses, FusesOnlyAnOpaqueFloorUnderAReflectionBlendedByItsAlpha) {
  // The device's D3DBLEND numbers: Zero 1, One 2, SrcColor 3, SrcAlpha 5, InvSrcAlpha 6, DestColor 9.
  const struct {
    const char* what;
    WaterTechnique technique;
    bool fuses;
    FusedWaterPasses expected;
  } cases[] = {
      {"SrcAlpha / InvSrcAlpha", FloorThenReflection(false, true, 5, 6), true, {{0, 1}, {1, -1}}},
      {"Zero / One", FloorThenReflection(false, true, 1, 2), true, {{0, 0}, {1, 0}}},
      {"an unblended reflection replaces the floor", FloorThenReflection(false, false, 5, 6), true, {{1, 0}, {0, 0}}},
      {"a blended floor reads the frame", FloorThenReflection(true, true, 2, 6), false, {}},
      {"SrcColor is no factor of alpha", FloorThenReflection(false, true, 3, 6), false, {}},
      {"DestColor is no factor of alpha", FloorThenReflection(false, true, 2, 9), false, {}},
  };
  for (const auto& c : cases) {
    FusedWaterPasses fused;
    ASSERT_EQ(FuseWaterPasses(c.technique, &fused), c.fuses) << c.what;
    // A technique that does not fuse has no factors to compare; expected is empty in those rows.
    if (!c.fuses) continue;
    EXPECT_EQ(fused.source.constant, c.expected.source.constant) << c.what;
    EXPECT_EQ(fused.source.perAlpha, c.expected.source.perAlpha) << c.what;
    EXPECT_EQ(fused.destination.constant, c.expected.destination.constant) << c.what;
    EXPECT_EQ(fused.destination.perAlpha, c.expected.destination.perAlpha) << c.what;
  }
  // Other shapes: one pass, the passes the other way round.
  WaterTechnique single = FloorThenReflection(false, true, 2, 6);
  // passes[1] stays filled in, so the count alone must make FuseWaterPasses refuse.
  single.passCount = 1;
  FusedWaterPasses fused;
  EXPECT_FALSE(FuseWaterPasses(single, &fused)) << "one pass";
  WaterTechnique swapped = FloorThenReflection(false, false, 2, 6);
  // Neither pass blends here, and an unblended reflection over a floor does fuse in the table
  // above, so the order is the one reason left to refuse.
  std::swap(swapped.passes[0], swapped.passes[1]);
  EXPECT_FALSE(FuseWaterPasses(swapped, &fused)) << "the reflection first";
}

}  // namespace
