#include "brush/float_steps.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace vt {
namespace {

float AddLoop(float a, float inc, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) a += inc;
  return a;
}

float AccumulateLoop(float a, double x, std::int64_t count) {
  for (std::int64_t i = 0; i < count; ++i) a = static_cast<float>(double{a} + x);
  return a;
}

struct TAddCase {
  float a;
  float inc;
  std::int64_t count;
};

// The walks the closed forms stand in for: coordinates stepped by whole and fractional
// units, pressures stepped up and down through zero, additions that tie in the last place,
// sums that stop growing, subnormals, walks exact throughout.
std::vector<TAddCase> AddCases() {
  const float tiny = std::numeric_limits<float>::denorm_min();
  return {
      {-32767.0f, 1.0f, 65534},
      {32767.5f, -1.0f, 65534},
      {-32767.25f, 0.3333333f, 200000},
      {1023.99994f, 1.0f, 5000},
      {1.0f, -1.0f / 3000.0f, 6000},
      {0.0f, 1.0f / 7.0f, 100000},
      {16777200.0f, 1.0f, 100},
      {8388607.5f, 0.5f, 10},
      {1.0f, 0.5f * 1.1920929e-7f, 1000},
      {1.0f, 1.5f * 1.1920929e-7f, 999},
      {3.0f, -2.5f * 2.3841858e-7f, 777},
      {tiny * 5, -tiny, 20},
      {-0.0f, 0.0f, 3},
      {0.0f, -0.0f, 3},
      {-5.0f, 1e-9f, 1000000},
      {100.0f, 0.0f, 1 << 22},
      {-3.0e4f, 0.71f, 1 << 22},
      {1.0e-30f, 1.0e-31f, 300000},
      {0.5f, 0.25f, 1 << 22},
      {-32767.0f, -0.5f, 65534},
      {3.0f, 0.0f, 5},
  };
}

// Random walks: starts and addends over many binades, a third of the starts and half the
// addends scaled by powers of two, the other addends whole quarters.
std::vector<TAddCase> RandomAddCases(unsigned seed, int n) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> start(-40000.0f, 40000.0f), step(-3.0f, 3.0f);
  std::uniform_int_distribution<std::int32_t> count(0, 3000), exponent(-30, 3);
  std::vector<TAddCase> cases;
  for (int i = 0; i < n; ++i) {
    const float a = i % 3 == 0 ? std::ldexp(start(rng), exponent(rng)) : start(rng);
    const float inc = i % 2 == 0 ? std::ldexp(step(rng), exponent(rng)) : std::round(step(rng) * 4) / 4;
    cases.push_back({a, inc, count(rng)});
  }
  return cases;
}

TEST(FloatSteps, RepeatedStepsEqualTheLoopBitForBit) {
  for (const TAddCase& c : AddCases())
    EXPECT_EQ(std::bit_cast<std::uint32_t>(AddRepeated(c.a, c.inc, c.count)),
              std::bit_cast<std::uint32_t>(AddLoop(c.a, c.inc, c.count)))
        << c.a << " + " << c.inc << " x " << c.count;

  for (const TAddCase& c : RandomAddCases(22, 3000))
    ASSERT_EQ(std::bit_cast<std::uint32_t>(AddRepeated(c.a, c.inc, c.count)),
              std::bit_cast<std::uint32_t>(AddLoop(c.a, c.inc, c.count)))
        << c.a << " + " << c.inc << " x " << c.count;
}

// A float sum fed double addends: it grows through the binades until the addend is below
// half its spacing, where it stops; ties of the double-then-float rounding included.
TEST(FloatSteps, RepeatedAccumulationEqualsTheLoopBitForBit) {
  struct Case {
    float a;
    double x;
    std::int64_t count;
  };
  const Case cases[] = {
      {0.0f, 4.0, 1 << 22},
      {0.0f, 5.656854249492381, 40000000},
      {0.0f, 0.004, 1 << 22},
      {1.0f, 1.1920928955078125e-7 * 0.5, 100},
      {1.0f, 1.1920928955078125e-7 * 1.5, 100},
      {3.0f, 2.384185791015625e-7 * 2.5, 100},
      {100.0f, -0.37, 500},
      {0.0f, 0.0, 10},
      {5.0e7f, 2.0, 1000},
      {1.0e8f, 5.66, 1 << 22},
      {-7.0f, 0.001, 20000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(AccumulateRepeated(c.a, c.x, c.count)),
              std::bit_cast<std::uint32_t>(AccumulateLoop(c.a, c.x, c.count)))
        << c.a << " + " << c.x << " x " << c.count;

  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::uniform_int_distribution<std::int32_t> count(0, 20000);
  for (int i = 0; i < 1000; ++i) {
    const float a = static_cast<float>(unit(rng) * 1.0e6);
    const double x = (unit(rng) - 0.1) * 6.0;
    const std::int64_t n = count(rng);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(AccumulateRepeated(a, x, n)),
              std::bit_cast<std::uint32_t>(AccumulateLoop(a, x, n)))
        << a << " + " << x << " x " << n;
  }
}

// Every step of a walk read back from its pieces equals the loop's value at that step.
TEST(FloatSteps, AWalkGivesEveryStepTheLoopReaches) {
  TFloatWalk walk;
  const auto check = [&](float a, float inc, std::int64_t count) {
    walk.Reset(a, inc, count);
    float v = a;
    for (std::int64_t i = 0; i <= count; ++i) {
      ASSERT_EQ(std::bit_cast<std::uint32_t>(walk.At(i)), std::bit_cast<std::uint32_t>(v))
          << a << " + " << inc << " step " << i << " of " << count;
      v += inc;
    }
  };
  for (const TAddCase& c : AddCases()) check(c.a, c.inc, std::min<std::int64_t>(c.count, 1 << 22));
  for (const TAddCase& c : RandomAddCases(23, 1000)) check(c.a, c.inc, c.count);
}

}  // namespace
}  // namespace vt
