#pragma once
// Conversions of stages between the s and z domains under the four methods, one stage at a
// time and for the stage table, and the prewarping of band edges.

#include <optional>
#include <string>

#include "core/design_state.h"
#include "numerics/stage.h"

namespace talverne {

// The frequency (Hz) that the bilinear transformation maps onto f: (fc/pi) tan(pi f / fc).
long double PrewarpFreq(long double f, long double fc);

// The sampling period of the design's clock (s), or 0 when the clock cannot give one.
long double PeriodOf(const DesignState& d);

// One stage under method with sampling period T (s). Empty on a zero divisor, a square
// root that is negative (or zero for a second-order stage, whose Q would be 0), a period
// that is not positive, or a coefficient beyond the range of a double.
std::optional<ZStage> ToZ(const SStage& s, SToZMethod method, long double T);
std::optional<SStage> ToS(const ZStage& z, SToZMethod method, long double T);

// Result of a table transformation: Ok, or the first stage that could not be transformed;
// the table is then left exactly as it was.
struct [[nodiscard]] TransformResult {
  bool ok = true;
  int badStage = 0;
};

// Rows first..last of a stage table (the design, a design file's record) get the z
// coefficients of their s coefficients: all of them, or none.
template <class Table>
TransformResult TransformRowsSToZ(Table& t, int first, int last, SToZMethod method, long double T) {
  ZStage result[kMaxStages + 1];
  for (int i = first; i <= last; ++i) {
    const std::optional<ZStage> z = ToZ(SStageAt(t, i), method, T);
    if (!z) return {false, i};
    result[i] = *z;
  }
  for (int i = first; i <= last; ++i) PutZStage(t, i, result[i]);
  return {};
}

// Stages 1..StageCount under the design's method and clock.
TransformResult TransformSToZ(DesignState& d);
TransformResult TransformZToS(DesignState& d);

// What the user is told when a change was given up because of r.badStage.
std::string TransformFailureText(const TransformResult& r);

}  // namespace talverne
