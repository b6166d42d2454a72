#include "brush/float_steps.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vt {

namespace {

// The exponent of the lowest set bit of a finite, non-zero float: the float is an odd
// multiple of 2 to that power.
int LowBit(float v) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(v) & 0x7FFFFFFFu;
  const int e = static_cast<int>(bits >> 23);
  const std::uint32_t m = bits & 0x7FFFFFu;
  if (e == 0) return -149 + std::countr_zero(m);
  return e - 150 + std::countr_zero(m | 0x800000u);
}

// Whether every value of the walk a + i * inc, i <= count, is a float: then no step
// rounds and step i gives a + i * inc, which a double holds exactly.
bool ExactWalk(float a, float inc, std::int64_t count) {
  if (!std::isfinite(a) || !std::isfinite(inc) || inc == 0.0f) return false;
  if (count < 0 || count >= (std::int64_t{1} << 29)) return false;
  int q = LowBit(inc);
  if (a != 0.0f) q = std::min(q, LowBit(a));
  // The values are multiples of 2^q; below 2^(24 + q) each has at most 24 bits.
  const double last = double{a} + static_cast<double>(count) * double{inc};
  const double largest = std::max(std::fabs(double{a}), std::fabs(last));
  return largest < std::ldexp(1.0, 24 + q);
}

struct TNoRecord {
  void Single(std::int64_t, float) {}
  void Constant(std::int64_t, float) {}
  void Linear(std::int64_t, std::int64_t, std::int64_t, double, bool) {}
};

template <class TStep, class TRecord>
float Repeat(float a, std::int64_t count, const TStep& step, TRecord& record) {
  std::int64_t done = 0;
  while (count > 0) {
    const float a0 = a;
    const float a1 = step(a);
    record.Single(++done, a1);
    if (--count == 0) return a1;
    const float a2 = step(a1);
    --count;
    ++done;
    // A step that leaves its value unchanged leaves it so for ever.
    if ((a2 == a1 && std::signbit(a1) == std::signbit(a2)) || std::isnan(a2)) {
      record.Constant(done, a2);
      return a2;
    }
    record.Single(done, a2);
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
    record.Linear(done + 1, m2 + d, d, u, std::signbit(a2));
    const double m = static_cast<double>(m2 + t * d) * u;
    a = static_cast<float>(std::signbit(a2) ? -m : m);
    count -= t;
    done += t;
  }
  return a;
}

}  // namespace

float AddRepeated(float a, float inc, std::int64_t count) {
  if (count > 0 && ExactWalk(a, inc, count))
    return static_cast<float>(double{a} + static_cast<double>(count) * double{inc});
  TNoRecord none;
  return Repeat(a, count, [inc](float v) { return v + inc; }, none);
}

float AccumulateRepeated(float a, double x, std::int64_t count) {
  TNoRecord none;
  return Repeat(a, count, [x](float v) { return static_cast<float>(double{v} + x); }, none);
}

// Writes the pieces of a walk as Repeat takes its steps.
struct TFloatWalkRecorder {
  std::vector<TFloatWalk::TPiece>& pieces;
  void Single(std::int64_t step, float value) {
    TFloatWalk::TPiece p;
    p.step = step;
    p.value = value;
    pieces.push_back(p);
  }
  void Constant(std::int64_t step, float value) {
    Single(step, value);
    pieces.back().kind = TFloatWalk::TPiece::TKind::Constant;
  }
  void Linear(std::int64_t step, std::int64_t m, std::int64_t d, double u, bool negative) {
    TFloatWalk::TPiece p;
    p.step = step;
    p.kind = TFloatWalk::TPiece::TKind::Linear;
    p.m = m;
    p.d = d;
    p.u = u;
    p.negative = negative;
    pieces.push_back(p);
  }
};

void TFloatWalk::Reset(float a, float inc, std::int64_t count) {
  a_ = a;
  inc_ = inc;
  pieces_.clear();
  exact_ = ExactWalk(a, inc, count);
  if (exact_) return;
  TFloatWalkRecorder record{pieces_};
  record.Single(0, a);
  Repeat(a, count, [inc](float v) { return v + inc; }, record);
}

float TFloatWalk::At(std::int64_t step) const {
  if (step <= 0) return a_;
  if (exact_) return static_cast<float>(double{a_} + static_cast<double>(step) * double{inc_});
  const auto it = std::upper_bound(pieces_.begin(), pieces_.end(), step,
                                   [](std::int64_t s, const TPiece& p) { return s < p.step; });
  const TPiece& p = *(it - 1);
  if (p.kind != TPiece::TKind::Linear) return p.value;
  const double m = static_cast<double>(p.m + (step - p.step) * p.d) * p.u;
  return static_cast<float>(p.negative ? -m : m);
}

}  // namespace vt
