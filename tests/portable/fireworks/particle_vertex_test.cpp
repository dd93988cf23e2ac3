// The particle vertex: layout and the conversion of colour and alpha into the ARGB word.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fireworks/particle_vertex.h"

namespace {

// Tests the step that turns simulated particles into vertices for drawing. Packing cases run as a
// parameterised test over one table, each row giving a colour, an alpha and the exact 32-bit word
// expected. The other tests fix the vertex layout in memory and then run the array writer, which
// must use the same packing for each vertex while leaving the texture coordinates and the vertices
// past the count alone.
struct ColorCase {
  const char* name;
  float r, g, b, alpha;
  std::uint32_t expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing case is shown by its
// name instead of as raw bytes.
void PrintTo(const ColorCase& c, std::ostream* stream) { *stream << c.name; }

class PackColor : public testing::TestWithParam<ColorCase> {};

TEST_P(PackColor, TruncatesEachComponentTimes255IntoItsByte) {
  const ColorCase c = GetParam();
  Particle particle{};
  particle.color = ParticleColor{c.r, c.g, c.b};
  particle.alpha = c.alpha;
  // Alpha takes the top byte, then red, green and blue. Truncation, not rounding, decides the
  // result: 0.5 * 255 = 127.5 gives 0x7F and 0.25 * 255 = 63.75 gives 0x3F, while 1.2 * 255 = 306
  // = 0x132 keeps only 0x32.
  EXPECT_EQ(PackParticleColor(particle), c.expected) << std::hex << PackParticleColor(particle);
}

INSTANTIATE_TEST_SUITE_P(
    Components, PackColor,
    testing::Values(ColorCase{"OneHalfQuarter", 1.0f, 0.5f, 0.25f, 1.0f, 0xFFFF7F3Fu},
                    ColorCase{"AlphaZeroKeepsTheColour", 0.25f, 1.0f, 0.5f, 0.0f, 0x003FFF7Fu},
                    ColorCase{"Black", 0.0f, 0.0f, 0.0f, 0.0f, 0x00000000u},
                    ColorCase{"JustBelowOneTruncates", 0.999f, 0.999f, 0.999f, 0.999f, 0xFEFEFEFEu},
                    ColorCase{"VariedChannelRange", 0.3f, 0.7f, 0.3f, 0.5f, 0x7F4CB24Cu},
                    // Outside [0, 1] only the low 8 bits remain; a value beyond the integer range gives 0.
                    ColorCase{"AboveOneWraps", 1.2f, 0.0f, 0.0f, 1.0f, 0xFF320000u},
                    ColorCase{"NotANumberGivesZero", std::nanf(""), 0.0f, 0.0f, 1.0f, 0xFF000000u},
                    ColorCase{"HugeGivesZero", 1e30f, 0.0f, 0.0f, 1.0f, 0xFF000000u}),
    [](const testing::TestParamInfo<ColorCase>& info) { return std::string(info.param.name); });

TEST(ParticleVertex, HasThe24ByteLayoutOfTheVertexFormat) {
  // Three position floats (12 bytes), the colour word (4) and two texture floats (8) leave no room
  // for padding.
  EXPECT_EQ(sizeof(ParticleVertex), 24u);
  EXPECT_EQ(offsetof(ParticleVertex, x), 0u);
  EXPECT_EQ(offsetof(ParticleVertex, diffuse), 12u);
  EXPECT_EQ(offsetof(ParticleVertex, u), 16u);
  EXPECT_EQ(kParticleVertexFormat, 0x142u);
}

TEST(ParticleVertex, WritesPositionsAndColoursInIndexOrderAndLeavesTextureCoordinates) {
  Particle particles[3] = {};
  for (int i = 0; i < 3; ++i) {
    particles[i].position = Float3{1.0f + i, -2.0f * i, 40.0f + i};
    particles[i].color = ParticleColor{1.0f, 0.0f, i * 0.25f};
    particles[i].alpha = 1.0f;
  }
  ParticleVertex vertices[4];
  // The 7 and 8 are markers that must survive the write; the fourth vertex is a guard behind the
  // three written ones.
  for (ParticleVertex& vertex : vertices) vertex = ParticleVertex{9, 9, 9, 9, 7.0f, 8.0f};
  WriteParticleVertices(particles, 3, vertices);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(testing::Message() << "i = " << i);
    EXPECT_EQ(vertices[i].x, 1.0f + i);
    EXPECT_EQ(vertices[i].y, -2.0f * i);
    EXPECT_EQ(vertices[i].z, 40.0f + i);
    // Blue is i * 0.25, so its byte is 0, 63 (from 63.75) and 127 (from 127.5); the last is 2 * 63
    // + 1, hence the extra 1 at i = 2.
    EXPECT_EQ(vertices[i].diffuse, 0xFFFF0000u | static_cast<std::uint32_t>(i * 63 + (i == 2 ? 1 : 0)));
    EXPECT_EQ(vertices[i].u, 7.0f);
    EXPECT_EQ(vertices[i].v, 8.0f);
    if (testing::Test::HasFailure()) break;  // the first failing i is enough
  }
  EXPECT_EQ(vertices[3].diffuse, 9u) << "only count vertices are written";
}

}  // namespace
