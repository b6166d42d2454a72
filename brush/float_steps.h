#pragma once

#include <cstdint>
#include <vector>

namespace vt {

// The value a float walk reaches after `count` steps, exactly as the loop would reach it,
// in a time that grows with the binades crossed rather than with the count.
//
// Inside one binade (normal floats of one sign and exponent, spacing u) a step from a
// multiple of u whose exact sum stays in the binade rounds to a multiple of u, so the
// increment in units of u depends only on the fraction of the addend in units of u, and
// on the parity of the value when that fraction is exactly one half (ties to even). Such a
// step gives an even result in the tie case, so from the second such step on the increment
// is one constant. The walk takes single steps until two in a row start in the binade and
// end a spacing clear of its ends, then jumps while every result stays that clear.
// A walk whose every value is exact (start and addend multiples of one power of two, and
// no value too large for a float's 24 bits at that spacing) is worked out at once.

// a = a + inc in float, count times.
float AddRepeated(float a, float inc, std::int64_t count);

// a = float(double(a) + x), count times.
float AccumulateRepeated(float a, double x, std::int64_t count);

// Every value of the walk a, a + inc, (a + inc) + inc, ... up to step `count`, each as
// the loop reaches it: set up in the time AddRepeated takes for the whole walk, then each
// step's value by a search among the pieces the walk falls into (one binade each).
class TFloatWalk {
 public:
  void Reset(float a, float inc, std::int64_t count);
  // The value after `step` steps, 0 <= step <= count.
  float At(std::int64_t step) const;

 private:
  // Steps from `step` on (up to the next piece): one value, the same value for ever, or
  // the values (m + i * d) * u, negated when `negative`, at step + i.
  struct TPiece {
    std::int64_t step = 0;
    enum class TKind : std::uint8_t { Single, Constant, Linear } kind = TKind::Single;
    bool negative = false;
    float value = 0.0f;
    std::int64_t m = 0;
    std::int64_t d = 0;
    double u = 0.0;
  };
  friend struct TFloatWalkRecorder;

  bool exact_ = false;
  float a_ = 0.0f;
  float inc_ = 0.0f;
  std::vector<TPiece> pieces_;
};

}  // namespace vt
