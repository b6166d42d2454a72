#include "brush/float_steps.h"

#include <cmath>

namespace vt {

namespace {

template <class TStep>
float Repeat(float a, std::int64_t count, const TStep& step) {
  while (count > 0) {
    const float a0 = a;
    const float a1 = step(a);
    if (--count == 0) return a1;
    const float a2 = step(a1);
    --count;
    // A step that leaves its value unchanged leaves it so for ever.
    if ((a2 == a1 && std::signbit(a1) == std::signbit(a2)) || std::isnan(a2)) return a2;
    a = a2;
    if (count == 0 || !std::isnormal(a0) || !std::isnormal(a1) || !std::isnormal(a2) ||
        std::signbit(a0) != std::signbit(a1) || std::signbit(a1) != std::signbit(a2))
      continue;
    int e0 = 0, e1 = 0, e2 = 0;
    std::frexp(a0, &e0);
    std::frexp(a1, &e1);
    std::frexp(a2, &e2);
    // The start in the binade too: a multiple of its spacing, so that a tie of the first
    // step gives an even result, from which the second step's increment holds.
    if (e0 != e2 || e1 != e2) continue;
    // Magnitudes in units of u = 2^(e - 24), the spacing of floats in [2^(e-1), 2^e),
    // which holds 2^23 .. 2^24 - 1 of them.
    const double u = std::ldexp(1.0, e2 - 24);
    const auto m1 = static_cast<std::int64_t>(std::fabs(double{a1}) / u);
    const auto m2 = static_cast<std::int64_t>(std::fabs(double{a2}) / u);
    constexpr std::int64_t kLow = std::int64_t{1} << 23, kHigh = (std::int64_t{1} << 24) - 1;
    // Both results a spacing clear of the binade's ends: their exact sums lay within half a
    // spacing of them, inside the binade, so a2 - a1 is the binade's constant increment.
    if (m1 <= kLow || m1 >= kHigh || m2 <= kLow || m2 >= kHigh) continue;
    const std::int64_t d = m2 - m1;
    const std::int64_t room = d > 0 ? (kHigh - 1 - m2) / d : (m2 - kLow - 1) / -d;
    const std::int64_t t = room < count ? room : count;
    if (t <= 0) continue;
    const double m = static_cast<double>(m2 + t * d) * u;
    a = static_cast<float>(std::signbit(a2) ? -m : m);
    count -= t;
  }
  return a;
}

}  // namespace

float AddRepeated(float a, float inc, std::int64_t count) {
  return Repeat(a, count, [inc](float v) { return v + inc; });
}

float AccumulateRepeated(float a, double x, std::int64_t count) {
  return Repeat(a, count, [x](float v) { return static_cast<float>(double{v} + x); });
}

}  // namespace vt
