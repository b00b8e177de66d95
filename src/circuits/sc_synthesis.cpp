/*
 * Turns the z-domain coefficients of each stage into eight capacitor values and rescales stored
 * values to a wanted unit size. ScStageKind picks the kind, StageRatios applies its formulas, and
 * Scale divides each group from GroupsOf by its smallest positive member. SynthesizeScStages
 * collects the results in a local list and writes them to the design only when no stage failed.
 * ResizeUnitCapacitor works on those stored values, so it comes after a synthesis; it measures the
 * present unit itself and can be repeated.
 */
#include "circuits/sc_synthesis.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

namespace talverne {
namespace {

using Real = long double;
using Column = Slots<double> DesignState::*;

struct Ratios {
  Real C1 = 0, C2 = 0, C3 = 0, C4 = 0, C5 = 0, C6 = 0, Ca = 0, Cb = 0;
};

// The capacitors that meet at one op-amp input, and the start of its minimum search.
struct ScalingGroup {
  std::vector<Real Ratios::*> members;
  Real start;
};

// The groups and the formulas in StageRatios belong together: in the second-order kinds, the
// members beside C2 and Ca in the first group are the ones divided by s.
std::vector<ScalingGroup> GroupsOf(ScKind kind) {
  using R = Ratios;
  switch (kind) {
    case ScKind::LS: return {{{&R::C1, &R::C2, &R::C3, &R::Ca}, 1e6L}};
    case ScKind::LQ:
    case ScKind::LE: return {{{&R::C1, &R::C2, &R::Ca}, 1e6L}, {{&R::C3, &R::C4, &R::C5, &R::C6, &R::Cb}, 1e6L}};
    case ScKind::HQ: return {{{&R::C1, &R::C2, &R::C4, &R::C5, &R::Ca}, 1e6L}, {{&R::C3, &R::C6, &R::Cb}, 1e6L}};
    case ScKind::HE: return {{{&R::C1, &R::C2, &R::C4, &R::Ca}, 1e6L}, {{&R::C3, &R::C5, &R::C6, &R::Cb}, 1e10L}};
  }
  return {};
}

// The ratios of one stage; false when they are undefined.
bool StageRatios(const DesignState& d, int i, ScKind kind, Ratios& c) {
  const Real N2 = d.N2[i], N1 = d.N1[i], N0 = d.N0[i], D2 = d.D2[i], D1 = d.D1[i], D0 = d.D0[i];
  if (kind == ScKind::LS) {
    // The stage gives -((C1 + C2) z - C1) / ((Ca + C3) z - Ca): C2 is the input capacitor,
    // C3 the damping one, and D0 = -1.
    c = {-N0, N1 + N0, D1 - 1, 0, 0, 0, 1, 0};
    return true;
  }
  const Real S = N2 + N1 + N0;
  const Real T = D2 + D1 + D0;
  const bool highQ = kind == ScKind::HQ || kind == ScKind::HE;
  const Real norm = highQ ? D2 : D0;  // the coefficient the transformation made 1
  if (T == 0 || norm == 0 || T / norm < 0) return false;
  // With D2 = 1.5, D1 = -2.25 and D0 = 1 in a low-Q stage, T is 0.25, so s, C2 and C3 are 0.5.
  const Real s = std::sqrt(T / norm);
  c.C2 = s;
  c.C3 = s;
  c.Ca = 1;
  c.Cb = 1;
  switch (kind) {
    case ScKind::LQ:
      c.C1 = S / (D0 * s);
      c.C4 = (D2 - D0) / D0;
      c.C5 = (N2 - N0) / D0;
      c.C6 = N0 / D0;
      break;
    case ScKind::LE:
      c.C1 = S / (D0 * s);
      c.C4 = (D2 - D0) / D0;
      // The order is reversed against LQ: N0 = 1, N2 = 0.7 and D0 = 1 give 0.3 here instead of
      // -0.3.
      c.C5 = (N0 - N2) / D0;
      c.C6 = N2 / D0;
      break;
    case ScKind::HQ:
      c.C1 = S / (D2 * s);
      c.C4 = (1 - D0 / D2) / s;
      c.C5 = (N2 - N0) / (D2 * s);
      c.C6 = N2 / D2;
      break;
    case ScKind::HE:
      c.C1 = S / (D2 * s);
      c.C4 = (1 - D0 / D2) / s;
      c.C5 = (N0 - N2) / D2;
      c.C6 = N2 / D2;
      break;
    case ScKind::LS: break;
  }
  return true;
}

void Scale(Ratios& c, ScKind kind) {
  for (const ScalingGroup& g : GroupsOf(kind)) {
    Real m = g.start;
    for (Real Ratios::*member : g.members) {
      // Zero and negative members are passed over but still divided. Each group holds Ca or Cb,
      // which enter as 1, so m ends at 1 or less whatever the start: 0.25, 0.5 and 1 become 1, 2
      // and 4.
      if (c.*member < m && c.*member > 0) m = c.*member;
    }
    for (Real Ratios::*member : g.members) c.*member /= m;
  }
}

constexpr std::array<Column, 8> kCapacitors = {&DesignState::C1, &DesignState::C2, &DesignState::C3, &DesignState::C4,
                                               &DesignState::C5, &DesignState::C6, &DesignState::Ca, &DesignState::Cb};

}  // namespace

ScKind ScStageKind(const DesignState& d, int stage) {
  if (d.StageOrder[stage] == 1) return ScKind::LS;
  const bool highQ = d.Q[stage] > 3;
  const bool equalizer = d.K1[stage] < 0;
  if (equalizer) return highQ ? ScKind::HE : ScKind::LE;
  return highQ ? ScKind::HQ : ScKind::LQ;
}

ScSynthesisResult SynthesizeScStages(DesignState& d) {
  std::vector<Ratios> all(static_cast<std::size_t>(d.StageCount));
  for (int i = 1; i <= d.StageCount; ++i) {
    Ratios& c = all[static_cast<std::size_t>(i - 1)];
    const ScKind kind = ScStageKind(d, i);
    if (!StageRatios(d, i, kind, c)) return {false, i};
    Scale(c, kind);
  }
  for (int i = 1; i <= d.StageCount; ++i) {
    const Ratios& c = all[static_cast<std::size_t>(i - 1)];
    // Gives the same kind as in the first loop, because nothing written here feeds ScStageKind.
    d.StageSchematic[i] = static_cast<std::int16_t>(ScStageKind(d, i));
    d.C1[i] = static_cast<double>(c.C1);
    d.C2[i] = static_cast<double>(c.C2);
    d.C3[i] = static_cast<double>(c.C3);
    d.C4[i] = static_cast<double>(c.C4);
    d.C5[i] = static_cast<double>(c.C5);
    d.C6[i] = static_cast<double>(c.C6);
    d.Ca[i] = static_cast<double>(c.Ca);
    d.Cb[i] = static_cast<double>(c.Cb);
  }
  return {};
}

bool ResizeUnitCapacitor(DesignState& d, double unit) {
  // Written as a negation so that a NaN is refused too.
  if (!(unit > 0)) return false;
  if (d.StageCount < 1) return true;
  Real r = 1e20L;
  for (Column c : kCapacitors) {
    const Real v = (d.*c)[1];
    if (v > 0 && v < r) r = v;
  }
  // One factor serves all stages: if the smallest value is 2e-12, a unit of 5e-12 multiplies
  // everything by 2.5.
  const Real factor = unit / r;
  // A size so large that a capacitor leaves the range of a double would put "inf" in the
  // netlists; it is refused like any other bad size.
  for (int i = 1; i <= d.StageCount; ++i) {
    for (Column c : kCapacitors) {
      if (!(std::fabs((d.*c)[i] * factor) <= std::numeric_limits<double>::max())) return false;
    }
  }
  // Starts only after every product has passed the check, so a refusal leaves no stage half
  // scaled.
  for (int i = 1; i <= d.StageCount; ++i) {
    for (Column c : kCapacitors) (d.*c)[i] = static_cast<double>((d.*c)[i] * factor);
  }
  return true;
}

}  // namespace talverne
