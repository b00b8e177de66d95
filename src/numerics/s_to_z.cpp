/*
 * Converts stages between the s and z domains by substituting the method's expression for s or z
 * and collecting powers. ToZ and ToS check the period, pick the worker for the method and order,
 * and pass a result on only when its coefficients fit a double; the workers return false on a zero
 * divisor. The table functions go through these stage by stage and hold the results in a local
 * array, so a failing stage leaves the table untouched. A change to a scaling or a modified
 * numerator in one direction has to be matched in the other.
 */
#include "numerics/s_to_z.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <optional>

#include "core/numbers.h"
#include "numerics/special_functions.h"

namespace talverne {
namespace {

// Coefficients closer to zero than this count as absent in the modified bilinear forms.
constexpr long double kAbsent = 1e-8L;
// The split between the low-Q (D0 = 1) and the high-Q (D2 = 1) normalization.
constexpr long double kHighQ = 3.0L;

// The work is done in long double but PutSStage and PutZStage store doubles, so a value beyond
// DBL_MAX must be refused before that cast. NaN and infinity fail as well.
bool FitsDouble(long double v) { return std::isfinite(v) && std::fabs(v) <= DBL_MAX; }

// Both ends of the range count as absent; NaN does not.
bool Small(long double v) { return -kAbsent <= v && v <= kAbsent; }

// --- s to z, one stage; false on a zero divisor.

bool BilinearToZ(bool modified, int order, const SStage& s, long double T, ZStage& z) {
  // Substitutes s = (2/T)(z - 1)/(z + 1). At order 1 the denominator becomes (2 + a) z - (2 - a),
  // and dividing by P = 2 - a makes D0 exactly -1. With a = 1, K1 = 0 and K0 T = 1 this gives N1 =
  // N0 = 1, D1 = 3, D0 = -1, so the gain at z = 1 is 2/2 = K0/Wo.
  const long double a = s.Wo * T;
  if (order == 1) {
    const long double P = 2 - a;
    if (P == 0) return false;
    z.N2 = 0;
    z.N1 = (2 * s.K1 + s.K0 * T) / P;
    z.N0 = (s.K0 * T - 2 * s.K1) / P;
    z.D2 = 0;
    z.D1 = (a + 2) / P;
    z.D0 = -1;
    // Without an s term the plain form has its zero at z = -1. This form moves it to z = 0 and
    // keeps N1 + N0, so the gain at z = 1 does not change.
    if (modified && s.K1 <= kAbsent) {
      z.N1 = 2 * s.K0 * T / P;
      z.N0 = 0;
    }
    return true;
  }
  if (s.Q == 0) return false;
  // M2 and M0 are the z^2 and constant terms of the denominator before scaling; whichever one the
  // Q range selects as divisor becomes exactly 1.
  const long double M0 = 4 - 2 * a / s.Q + a * a;
  const long double M2 = 4 + 2 * a / s.Q + a * a;
  const long double T2 = T * T;
  if (s.Q <= kHighQ) {
    if (M0 == 0) return false;
    z.N2 = (4 * s.K2 + 2 * s.K1 * T + s.K0 * T2) / M0;
    z.N1 = (2 * s.K0 * T2 - 8 * s.K2) / M0;
    z.N0 = (4 * s.K2 - 2 * s.K1 * T + s.K0 * T2) / M0;
    z.D2 = M2 / M0;
    z.D1 = (2 * a * a - 8) / M0;
    z.D0 = 1;
    if (modified && s.K2 <= kAbsent) {
      // The numerator becomes 4z (K1 T (z - 1) + K0 T^2). Its coefficients still add up to 4 K0
      // T^2 / M0, as in the plain form, so the gain at z = 1 is kept.
      z.N2 = 4 * s.K1 * T / M0;
      z.N1 = 4 * (s.K0 * T2 - s.K1 * T) / M0;
      z.N0 = 0;
    }
  } else {
    if (M2 == 0) return false;
    z.N2 = (4 * s.K2 + 2 * s.K1 * T + s.K0 * T2) / M2;
    z.N1 = (2 * s.K0 * T2 - 8 * s.K2) / M2;
    z.N0 = (4 * s.K2 - 2 * s.K1 * T + s.K0 * T2) / M2;
    z.D2 = 1;
    z.D1 = (2 * a * a - 8) / M2;
    z.D0 = M0 / M2;
    if (modified && s.K2 <= 0) {  // here the bound is 0, not kAbsent
      // Here the numerator is 4 (K1 T (z - 1) + K0 T^2 z), with the z^2 term empty instead of the
      // constant one. BilinearToS tells the two modified forms apart by which end is absent.
      z.N2 = 0;
      z.N1 = 4 * (s.K1 * T + s.K0 * T2) / M2;
      z.N0 = -4 * s.K1 * T / M2;
    }
  }
  return true;
}

bool ForwardEulerToZ(int order, const SStage& s, long double T, ZStage& z) {
  // Substitutes s = (z - 1)/T. With a = 0.5 and Q = 1, F is 0.75, so the scaled denominator is D2
  // = 1.333, D1 = -2, D0 = 1.
  const long double a = s.Wo * T;
  if (order == 1) {
    const long double P = 1 - a;
    if (P == 0) return false;
    z.N2 = 0;
    z.N1 = s.K1 / P;
    z.N0 = (s.K0 * T - s.K1) / P;
    z.D2 = 0;
    z.D1 = 1 / P;
    z.D0 = -1;
    return true;
  }
  if (s.Q == 0) return false;
  const long double F = 1 - a / s.Q + a * a;
  const long double N2 = s.K2;
  const long double N1 = s.K1 * T - 2 * s.K2;
  const long double N0 = s.K2 - s.K1 * T + s.K0 * T * T;
  const long double D1 = a / s.Q - 2;
  if (s.Q <= kHighQ) {
    if (F == 0) return false;
    z = {2, N2 / F, N1 / F, N0 / F, 1 / F, D1 / F, 1};
  } else {
    // D2 is already 1 here, so nothing is divided and F = 0 is acceptable: it only puts a pole at
    // z = 0.
    z = {2, N2, N1, N0, 1, D1, F};
  }
  return true;
}

bool BackwardEulerToZ(int order, const SStage& s, long double T, ZStage& z) {
  // Substitutes s = (z - 1)/(T z). At order 2 this leaves D0 = 1 by itself, so only the high-Q
  // scaling needs a division.
  const long double a = s.Wo * T;
  if (order == 1) {
    // Left unnormalized.
    z = {1, 0, s.K0 * T + s.K1, -s.K1, 0, a + 1, -1};
    return true;
  }
  if (s.Q == 0) return false;
  z.N2 = s.K2 + s.K1 * T + s.K0 * T * T;
  z.N1 = -2 * s.K2 - s.K1 * T;
  z.N0 = s.K2;
  z.D2 = 1 + a / s.Q + a * a;
  z.D1 = -2 - a / s.Q;
  z.D0 = 1;
  if (s.Q >= kHighQ) {  // at or above, unlike the other methods
    if (z.D2 == 0) return false;
    z.N2 /= z.D2;
    z.N1 /= z.D2;
    z.N0 /= z.D2;
    z.D1 /= z.D2;
    z.D0 /= z.D2;
    z.D2 = 1;
  }
  return true;
}

// --- z to s, one stage; false on a zero divisor, or a square root that is negative or, for
// a second-order stage, zero (Wo = 0 gives Q = 0, and every use of the stage divides by Q).

bool BilinearToS(bool modified, int order, const ZStage& z, long double T, SStage& s) {
  // Inverse substitution z = (2 + s T)/(2 - s T). P is the factor of the highest power of s in the
  // denominator, which the s form requires to be 1.
  if (order == 1) {
    const long double P = (z.D1 - z.D0) * T;
    if (P == 0) return false;
    s.K2 = 0;
    s.K1 = T * (z.N1 - z.N0) / P;
    s.K0 = 2 * (z.N1 + z.N0) / P;
    s.Wo = 2 * (z.D1 + z.D0) / P;
    s.Q = 0;
    if (modified && Small(z.N0)) {
      s.K1 = 0;
      // Undoes N1 = 2 K0 T / P with P = 2 - Wo T, so it relies on the D0 = -1 scaling that
      // BilinearToZ gives.
      s.K0 = z.N1 * (2 - s.Wo * T) / (2 * T);
    }
    return true;
  }
  const long double P = T * T * (z.D2 - z.D1 + z.D0);
  // Equal D2 and D0 mean that the denominator has no s term, for which no finite Q exists.
  if (P == 0 || z.D2 == z.D0) return false;
  const long double square = 4 * (z.D2 + z.D1 + z.D0) / P;
  if (square <= 0) return false;
  s.K2 = T * T * (z.N2 - z.N1 + z.N0) / P;
  s.K1 = 4 * T * (z.N2 - z.N0) / P;
  s.K0 = 4 * (z.N2 + z.N1 + z.N0) / P;
  s.Wo = std::sqrt(square);
  // The s term of the denominator is Wo / Q = 4 T (D2 - D0) / P, solved here for Q.
  s.Q = P * s.Wo / (4 * T * (z.D2 - z.D0));
  if (!modified) return true;
  const bool smallN0 = Small(z.N0);
  const bool smallN2 = Small(z.N2);
  // With both numerator ends absent the form is told by the normalization the forward
  // transformation chose; Q read back within rounding of 3 could pick the wrong one.
  bool lowForm = s.Q <= kHighQ;
  if (z.D0 == 1 && z.D2 != 1) lowForm = true;
  if (z.D2 == 1 && z.D0 != 1) lowForm = false;
  const bool lowQ = (smallN0 && !smallN2) || (smallN0 && smallN2 && lowForm);
  const bool highQ = (smallN2 && !smallN0) || (smallN0 && smallN2 && !lowForm);
  // With both ends present, the plain inverse above already holds the answer.
  if (!lowQ && !highQ) return true;
  if (s.Q == 0) return false;
  const long double WoT = s.Wo * T;
  if (lowQ) {
    // Wo and Q come from the denominator, which the modified forms do not alter, so M0 or M2 can
    // be rebuilt from them to undo the numerator's scaling.
    const long double M0 = 4 - 2 * WoT / s.Q + WoT * WoT;
    s.K2 = 0;
    s.K1 = z.N2 * M0 / (4 * T);
    s.K0 = (z.N2 + z.N1) * M0 / (4 * T * T);
  } else {
    const long double M2 = 4 + 2 * WoT / s.Q + WoT * WoT;
    s.K2 = 0;
    s.K1 = -z.N0 * M2 / (4 * T);
    s.K0 = (z.N1 + z.N0) * M2 / (4 * T * T);
  }
  return true;
}

bool ForwardEulerToS(int order, const ZStage& z, long double T, SStage& s) {
  // Inverse substitution z = 1 + s T; the highest power of s comes from D1, or from D2 at order 2,
  // so that one must not be 0.
  if (order == 1) {
    if (z.D1 == 0) return false;
    s = {1, 0, z.N1 / z.D1, (z.N1 + z.N0) / (z.D1 * T), 0, (z.D1 + z.D0) / (z.D1 * T)};
    return true;
  }
  const long double qDivisor = 2 * z.D2 + z.D1;
  if (z.D2 == 0 || qDivisor == 0) return false;
  const long double square = (z.D2 + z.D1 + z.D0) / (z.D2 * T * T);
  if (square <= 0) return false;
  s.K2 = z.N2 / z.D2;
  s.K1 = (2 * z.N2 + z.N1) / (z.D2 * T);
  s.K0 = (z.N2 + z.N1 + z.N0) / (z.D2 * T * T);
  s.Wo = std::sqrt(square);
  s.Q = z.D2 * s.Wo * T / qDivisor;
  return true;
}

bool BackwardEulerToS(int order, const ZStage& z, long double T, SStage& s) {
  // With z = 1/(1 - s T) the highest power of s comes from D0 at either order, hence the single
  // test before the order is looked at.
  if (z.D0 == 0) return false;
  if (order == 1) {
    s = {1, 0, z.N0 / z.D0, -(z.N1 + z.N0) / (z.D0 * T), 0, -(z.D1 + z.D0) / (z.D0 * T)};
    return true;
  }
  const long double qDivisor = -z.D1 - 2 * z.D0;
  if (qDivisor == 0) return false;
  const long double square = (z.D2 + z.D1 + z.D0) / (z.D0 * T * T);
  if (square <= 0) return false;
  s.K2 = z.N0 / z.D0;
  s.K1 = -(2 * z.N0 + z.N1) / (z.D0 * T);
  s.K0 = (z.N2 + z.N1 + z.N0) / (z.D0 * T * T);
  s.Wo = std::sqrt(square);
  s.Q = z.D0 * T * s.Wo / qDivisor;
  return true;
}

bool FitsDouble(const ZStage& z) {
  return FitsDouble(z.N2) && FitsDouble(z.N1) && FitsDouble(z.N0) && FitsDouble(z.D2) && FitsDouble(z.D1) &&
         FitsDouble(z.D0);
}

bool FitsDouble(const SStage& s) {
  return FitsDouble(s.K2) && FitsDouble(s.K1) && FitsDouble(s.K0) && FitsDouble(s.Q) && FitsDouble(s.Wo);
}

}  // namespace

long double PeriodOf(const DesignState& d) {
  const long double fc = d.ClockFreq;
  // Written as a negated comparison so that a NaN clock also gives 0, which ToZ and ToS then
  // refuse as a period.
  if (!(fc > 0) || !std::isfinite(fc)) return 0;
  return 1 / fc;
}

long double PrewarpFreq(long double f, long double fc) {
  const long double pi = std::numbers::pi_v<long double>;
  // For fc = 1000 and f = 250 the tangent is 1 and the result is about 318.3. The correction grows
  // without bound as f nears fc / 2.
  return fc / pi * Tan(pi * f / fc);
}

std::optional<ZStage> ToZ(const SStage& s, SToZMethod method, long double T) {
  if (!(T > 0)) return std::nullopt;
  const int order = IsFirstOrder(s.order) ? 1 : 2;
  ZStage z;
  bool ok = false;
  switch (method) {
    case SToZMethod::Bilinear: ok = BilinearToZ(false, order, s, T, z); break;
    case SToZMethod::ModifiedBilinear: ok = BilinearToZ(true, order, s, T, z); break;
    case SToZMethod::ForwardEuler: ok = ForwardEulerToZ(order, s, T, z); break;
    case SToZMethod::BackwardEuler: ok = BackwardEulerToZ(order, s, T, z); break;
  }
  if (!ok || !FitsDouble(z)) return std::nullopt;
  // Restores the caller's order number, since the workers only distinguish 1 from everything else.
  z.order = s.order;
  return z;
}

std::optional<SStage> ToS(const ZStage& z, SToZMethod method, long double T) {
  if (!(T > 0)) return std::nullopt;
  const int order = IsFirstOrder(z.order) ? 1 : 2;
  SStage s;
  bool ok = false;
  switch (method) {
    case SToZMethod::Bilinear: ok = BilinearToS(false, order, z, T, s); break;
    case SToZMethod::ModifiedBilinear: ok = BilinearToS(true, order, z, T, s); break;
    case SToZMethod::ForwardEuler: ok = ForwardEulerToS(order, z, T, s); break;
    case SToZMethod::BackwardEuler: ok = BackwardEulerToS(order, z, T, s); break;
  }
  if (!ok || !FitsDouble(s)) return std::nullopt;
  s.order = z.order;
  return s;
}

TransformResult TransformSToZ(DesignState& d) {
  return TransformRowsSToZ(d, 1, StageSlotsInUse(d), d.SToZMethod, PeriodOf(d));
}

TransformResult TransformZToS(DesignState& d) {
  // Row numbers are 1-based, so result has an unused entry 0 and n must not exceed kMaxStages.
  // With n = 0 nothing is converted and the result is ok.
  const int n = StageSlotsInUse(d);
  const long double T = PeriodOf(d);
  SStage result[kMaxStages + 1];
  for (int i = 1; i <= n; ++i) {
    const std::optional<SStage> s = ToS(ZStageAt(d, i), d.SToZMethod, T);
    if (!s) return {false, i};
    result[i] = *s;
  }
  // Rows are written only after the last stage has converted; writing inside the first loop would
  // leave a half-changed table on failure.
  for (int i = 1; i <= n; ++i) PutSStage(d, i, result[i]);
  return {};
}

std::string TransformFailureText(const TransformResult& r) {
  return "Stage " + IntToText(static_cast<std::int16_t>(r.badStage)) + " cannot be transformed - nothing changed";
}

}  // namespace talverne
