// Every burst initialiser replayed from the random integers it is handed: the velocity, phase, phase rate and alpha
// of each particle are worked out here again from the patterns' formulas, in their order of draws, and compared
// with the emitter's, together with the number of integers the burst took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "emitter_fixture.h"

namespace {

// The constants of the patterns' formulas, written out here rather than taken from the simulation's headers.
constexpr float kReplayPi = 3.1415927f;
constexpr float kOneOver32767 = 3.0518509e-05f;  // 1/32767 in single precision

// What a burst leaves in the fields an initialiser may write, starting from the launch values.
struct BurstState {
  Float3 velocity{0.0f, 0.5f, 0.0f};
  float phase = 0.1f;
  float phaseRate = 0.1f;
  float alpha = 1.0f;
};

// The integers of the random source, handed out in order; `used` counts those taken.
class Draws {
 public:
  explicit Draws(std::vector<int> values) : values_(std::move(values)) {}

  int Next() {
    if (used >= values_.size()) {
      ADD_FAILURE() << "the replay needs more than " << values_.size() << " draws";
      return 0;
    }
    return values_[used++];
  }
  // U(low, high) = low + r x (1/32767) x (high - low), evaluated left to right in single precision.
  float Uniform(float low, float high) { return low + static_cast<float>(Next()) * kOneOver32767 * (high - low); }
  // D: z = U(-1, 1) first, then phi = U(-pi, pi); (r cos phi, r sin phi, z) with r = sqrt(1 - z z).
  Float3 Direction() {
    const float z = Uniform(-1.0f, 1.0f);
    const float phi = Uniform(-kReplayPi, kReplayPi);
    const float r = std::sqrt(1.0f - z * z);
    return Float3{r * std::cos(phi), r * std::sin(phi), z};
  }

  std::size_t used = 0;

 private:
  std::vector<int> values_;
};

Float3 Times(float s, const Float3& d) { return Float3{s * d.x, s * d.y, s * d.z}; }

// A whole burst: the particles' states from the draws, for count particles.
using Replay = std::function<std::vector<BurstState>(Draws&, std::uint32_t count)>;

// One particle of a pattern whose particles make their own draws, one particle after the other in index order.
using ParticleReplay = void (*)(Draws&, BurstState&, std::uint32_t index);

Replay EachParticle(ParticleReplay replay) {
  return [replay](Draws& draw, std::uint32_t count) {
    std::vector<BurstState> out(count);
    for (std::uint32_t i = 0; i < count; ++i) replay(draw, out[i], i);
    return out;
  };
}

void SphereParticle(Draws& draw, BurstState& p, std::uint32_t) {
  const float s = draw.Uniform(0.01f, 0.2f);
  p.velocity = Times(s, draw.Direction());
}

std::vector<BurstState> ReplayComets(Draws& draw, std::uint32_t count) {
  std::vector<BurstState> out(count);
  if (count <= 8) return out;  // the rocket goes on rising: no draws, nothing set
  for (std::uint32_t i = 0; i < 8; ++i) {
    const float s = draw.Uniform(0.4f, 0.55f);
    out[i].velocity = Times(s, draw.Direction());
    out[i].phase = draw.Uniform(0.0f, 2.0f * kReplayPi);
    out[i].phaseRate = draw.Uniform(-0.05f, 0.0f);
    out[i].alpha = 1.0f;
  }
  for (std::uint32_t i = 8; i < count; ++i) out[i].alpha = std::max(0.0f, out[i - 8].alpha - 0.05f);
  return out;
}

void CascadeParticle(Draws& draw, BurstState& p, std::uint32_t) {
  const float phi = draw.Uniform(0.0f, 2.0f * kReplayPi);
  const float psi = draw.Uniform(0.0f, kReplayPi / 4.0f);
  const float sigma = std::sin(psi);
  p.velocity = Float3{0.2f * std::cos(phi) * sigma, -0.25f * std::cos(psi), 0.25f * std::sin(phi) * sigma};
}

std::vector<BurstState> ReplayKnot(Draws& draw, std::uint32_t count) {
  int a = draw.Next() % 7 + 4;
  int b = draw.Next() % 7 + 4;
  int c = draw.Next() % 7 + 4;
  if (a == b && b == c) {
    a = 8;
    b = 10;
    c = 4;
  }
  std::vector<BurstState> out(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const float h = (draw.Uniform(0.0f, 1.0f) * 0.1666667f + 0.4f) * 0.16f;
    const float fi = static_cast<float>(i);
    out[i].velocity = Float3{h * std::cos(fi / a), h * std::sin(fi / b), h * std::cos(fi / c)};
  }
  return out;
}

void TiltedDiscParticle(Draws& draw, BurstState& p, std::uint32_t i) {
  const float b = (draw.Uniform(0.0f, 1.0f) * 0.1f - 0.05f) * 1.2f;
  const float theta = 0.1f * static_cast<float>(i);
  p.velocity = Float3{b * std::cos(theta), b * std::sin(theta), b * std::cos(theta)};
}

void FlatBurstParticle(Draws& draw, BurstState& p, std::uint32_t) {
  const float theta = static_cast<float>(draw.Next() % 360) * kReplayPi / 180.0f;
  const float s1 = static_cast<float>(draw.Next() % 32) * 0.015625f + 0.02f;
  p.velocity.x = -(s1 * std::sin(theta));
  const float s2 = static_cast<float>(draw.Next() % 32) * 0.015625f + 0.02f;
  p.velocity.y = -(s2 * std::cos(theta));
  p.velocity.z = 0.0f;
}

void SprayParticle(Draws& draw, BurstState& p, std::uint32_t) {
  const float phi = draw.Uniform(0.0f, 2.0f * kReplayPi);
  const float psi = draw.Uniform(0.0f, kReplayPi / 4.0f);
  p.velocity =
      Float3{0.2f * std::tan(phi) * std::sin(psi), -0.05f * std::cos(psi), 0.25f * std::tan(psi) * std::sin(phi)};
}

void PulsingSphereParticle(Draws& draw, BurstState& p, std::uint32_t) {
  const float s = draw.Uniform(0.12f, 0.18f);
  p.velocity = Times(s, draw.Direction());
  p.phase = draw.Uniform(0.0f, 2.0f * kReplayPi);
  p.phaseRate = draw.Uniform(-0.025f, 0.025f);
}

std::vector<BurstState> ReplayWave(Draws&, std::uint32_t count) {
  std::vector<BurstState> out(count);
  float x = 0.005f;  // accumulated from one particle to the next
  for (BurstState& p : out) {
    p.velocity = Float3{x, 0.05f, -0.002f};
    x += 0.0002f;
  }
  return out;
}

// Seeds: a fixed one, or the first whose draws the case asks for.
using SeedChoice = std::function<std::uint32_t()>;
SeedChoice Fixed(std::uint32_t seed) {
  return [seed] { return seed; };
}
bool KnotDrawsAllEqual(const std::vector<int>& d) { return d[0] % 7 == d[1] % 7 && d[1] % 7 == d[2] % 7; }
bool KnotDrawsAllDifferent(const std::vector<int>& d) {
  return d[0] % 7 != d[1] % 7 && d[1] % 7 != d[2] % 7 && d[0] % 7 != d[2] % 7;
}

struct ReplayCase {
  const char* name;
  BurstPattern pattern;
  std::uint32_t count;
  SeedChoice seed;
  Replay replay;
};

const ReplayCase kReplayCases[] = {
    {"Sphere", Sphere, 128, Fixed(1001), EachParticle(SphereParticle)},
    {"Comets", Comets, 128, Fixed(1002), ReplayComets},
    {"CometsWithTwelveLinks", Comets, 20, Fixed(1003), ReplayComets},
    {"CometsWithOnlyHeadsDrawNothing", Comets, 8, Fixed(1004), ReplayComets},
    {"Cascade", Cascade, 128, Fixed(1005), EachParticle(CascadeParticle)},
    {"Knot", Knot, 128, [] { return FindSeed(3, KnotDrawsAllDifferent); }, ReplayKnot},
    {"KnotOfThreeEqualDraws", Knot, 128, [] { return FindSeed(3, KnotDrawsAllEqual); }, ReplayKnot},
    {"TiltedDisc", TiltedDisc, 128, Fixed(1006), EachParticle(TiltedDiscParticle)},
    {"FlatBurst", FlatBurst, 128, Fixed(1007), EachParticle(FlatBurstParticle)},
    {"Spray", Spray, 128, Fixed(1008), EachParticle(SprayParticle)},
    {"PulsingSphere", PulsingSphere, 128, Fixed(1009), EachParticle(PulsingSphereParticle)},
    {"Wave", Wave, 128, Fixed(1010), ReplayWave},
};

// Single-precision results of the same formula may differ in the last bits with the order of the multiplications;
// any changed constant, formula or draw moves them by far more. The relative part keeps the tangents of Spray,
// which can be very large, to the same standard.
void ExpectSame(float actual, float expected, const char* field) {
  EXPECT_NEAR(actual, expected, 2e-7f + 2e-6f * std::fabs(expected)) << field;
}

void PrintTo(const ReplayCase& c, std::ostream* stream) {
  *stream << c.name << ": " << PatternName(c.pattern) << " of " << c.count << " particles";
}

class BurstReplay : public testing::TestWithParam<ReplayCase> {};

TEST_P(BurstReplay, EveryParticleIsWhatItsDrawsMakeOfTheFormulas) {
  const ReplayCase& c = GetParam();
  SeededEmitter seeded(c.count);
  seeded.ArmBurst(c.pattern);
  const std::uint32_t seed = c.seed();
  constexpr int kDrawsAtMost = 5 * 128 + 3;  // five per particle, three per burst, at the most
  const std::vector<int> sequence = DrawsAfterSeed(seed, kDrawsAtMost + 1);
  Draws draws(sequence);
  const std::vector<BurstState> expected = c.replay(draws, c.count);

  SeedRandom(seed);
  ASSERT_EQ(seeded.emitter.Update(kOneStepSeconds), S_OK);
  ASSERT_EQ(seeded.emitter.burst, 1) << "the burst ran";
  EXPECT_EQ(RandomNumber(), sequence[draws.used]) << "the burst took exactly " << draws.used << " draws";

  for (std::uint32_t i = 0; i < c.count; ++i) {
    SCOPED_TRACE("particle " + std::to_string(i));
    const Particle& p = seeded[i];
    ExpectSame(p.velocity.x, expected[i].velocity.x, "velocity.x");
    ExpectSame(p.velocity.y, expected[i].velocity.y, "velocity.y");
    ExpectSame(p.velocity.z, expected[i].velocity.z, "velocity.z");
    ExpectSame(p.phase, expected[i].phase, "phase");
    ExpectSame(p.phaseRate, expected[i].phaseRate, "phase rate");
    ExpectSame(p.alpha, expected[i].alpha, "alpha");
    if (testing::Test::HasFailure()) return;  // the first particle that differs tells the story
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, BurstReplay, testing::ValuesIn(kReplayCases),
                         [](const testing::TestParamInfo<ReplayCase>& info) { return std::string(info.param.name); });

}  // namespace
