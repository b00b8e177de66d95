#pragma once
// Conversions of the stage table between the s and z domains under the four methods, and
// the prewarping of band edges.

#include <string>

#include "core/design_state.h"

namespace talverne {

// The frequency (Hz) that the bilinear transformation maps onto f: (fc/pi) tan(pi f / fc).
long double PrewarpFreq(long double f, long double fc);

// Result of a transformation: Ok, or the first stage whose divisor was zero or whose square
// root would be negative (or zero for a second-order stage, whose Q would be 0); the table
// is then left exactly as it was.
struct TransformResult {
  bool ok = true;
  int badStage = 0;
};

TransformResult TransformSToZ(DesignState& d);

// What the user is told when a change was given up because of r.badStage.
std::string TransformFailureText(const TransformResult& r);
TransformResult TransformZToS(DesignState& d);

}  // namespace talverne
