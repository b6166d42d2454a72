#pragma once

#include <cstdint>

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

// a = a + inc in float, count times.
float AddRepeated(float a, float inc, std::int64_t count);

// a = float(double(a) + x), count times.
float AccumulateRepeated(float a, double x, std::int64_t count);

}  // namespace vt
