#include "circuits/rc_synthesis.h"

#include <initializer_list>
#include <cmath>

namespace talverne {
namespace {

using Real = long double;

constexpr Real kBig = kOpenResistor;
constexpr Real kTiny = kAbsentCapacitor;

// Base capacitor of the decade n = Trunc(log10(Wo)); 0 when n lies outside the table.
Real DecadeCapacitor(long long n) {
  switch (n) {
    case 0: case 1: return 1e-5L;
    case 2: return 1e-7L;
    case 3: case 4: return 1e-8L;
    case 5: return 1e-9L;
    case 6: case 7: case 8: return 1e-10L;
    case 9: return 1e-11L;
    default: return 0.0L;
  }
}

void SynthesizeFirstOrder(DesignState& d, int i, Real C) {
  const Real K1 = d.K1[i], K0 = d.K0[i], Wo = d.Wo[i];
  const Real eps = kCoefficientFloor;
  d.C2[i] = static_cast<double>(C);
  d.R1[i] = static_cast<double>(K0 > eps ? 1 / (K0 * C) : kBig);
  // Wo = 0 is an integrator: no resistor across C2, rather than an infinite one.
  d.R2[i] = static_cast<double>(Wo != 0 ? 1 / (Wo * C) : kBig);
  d.C1[i] = static_cast<double>(K1 > eps ? K1 * C : kTiny);
  for (Slots<double>* r : {&d.R3, &d.R4, &d.R5, &d.R6, &d.R7, &d.R8}) (*r)[i] = kOpenResistor;
  if (d.CircuitType == CircuitType::AkerbergMossberg) d.C3[i] = kAbsentCapacitor;
}

void SynthesizeTowThomas(DesignState& d, int i, Real Ra, Real Rb, Real C) {
  const Real K2 = d.K2[i], K1 = d.K1[i], K0 = d.K0[i], Q = d.Q[i], Wo = d.Wo[i];
  const Real eps = kCoefficientFloor;
  d.R3[i] = static_cast<double>(Ra);
  d.R7[i] = static_cast<double>(Rb);
  d.R8[i] = static_cast<double>(Rb);
  d.C1[i] = static_cast<double>(C);
  d.C2[i] = static_cast<double>(C);
  const Real t = 1 / (Wo * Ra * C);
  d.R1[i] = static_cast<double>(t * Ra * Q);
  d.R2[i] = static_cast<double>(t * t * Ra);
  d.R5[i] = static_cast<double>(K0 >= eps ? 1 / (K0 * Ra * C * C) : kBig);
  Real R4 = kBig, R6 = kBig;
  if (K2 >= eps) {
    R6 = Rb / K2;
    const Real denominator = Rb - C * K1 * t * Q * Ra * R6;
    // A zero denominator asks for no current through R4 at all: an open R4 realizes it.
    if (denominator != 0) R4 = (Ra * R6 * t * Q) / denominator;
  } else if (std::fabs(K1) >= eps) {
    // Without the s^2 feed-in, R4 alone carries K1 = -1/(C R4): the stage is realized with
    // the opposite sign, which the magnitude does not see. A K1 read back from such a
    // circuit is negative already and must survive a resize.
    R4 = 1 / (C * std::fabs(K1));
  }
  d.R4[i] = static_cast<double>(R4);
  d.R6[i] = static_cast<double>(R6);
}

void SynthesizeAkerbergMossberg(DesignState& d, int i, Real Ra, Real Rb, Real C) {
  const Real K2 = d.K2[i], K1 = d.K1[i], K0 = d.K0[i], Q = d.Q[i], Wo = d.Wo[i];
  const Real eps = kCoefficientFloor;
  d.R7[i] = static_cast<double>(Ra);
  d.R1[i] = static_cast<double>(Rb);
  d.R2[i] = static_cast<double>(Rb);
  d.C1[i] = static_cast<double>(C);
  d.C2[i] = static_cast<double>(C);
  d.R6[i] = static_cast<double>(Q / (C * Wo));
  const Real R3 = 1 / (Ra * C * C * Wo * Wo);
  d.R3[i] = static_cast<double>(R3);
  const Real C3 = K2 * C;
  d.C3[i] = static_cast<double>(C3 < kTiny ? kTiny : C3);
  d.R8[i] = static_cast<double>(K0 >= eps ? Ra * Wo * Wo / K0 : kBig);
  // A positive K1 feeds in through R4, a negative one (an all-pass section) through R5 and
  // the inverter, which subtracts R2/(R3 R5 C2) from K1.
  Real R4 = kBig, R5 = kBig;
  if (K1 >= eps) {
    R4 = 1 / (K1 * C);
  } else if (K1 <= -eps) {
    R5 = Rb / (R3 * C * -K1);
  }
  d.R4[i] = static_cast<double>(R4);
  d.R5[i] = static_cast<double>(R5);
}

// 1/R, with an open resistor conducting nothing.
Real Conductance(double r) { return IsOpenResistor(r) ? 0.0L : 1 / static_cast<Real>(r); }

void AnalyzeFirstOrder(DesignState& d, int i) {
  const Real C1 = d.C1[i], C2 = d.C2[i], R1 = d.R1[i];
  d.K2[i] = 0.0;
  d.Q[i] = 0.0;
  d.K1[i] = static_cast<double>(IsAbsentCapacitor(d.C1[i]) ? 0.0L : C1 / C2);
  d.K0[i] = static_cast<double>(IsOpenResistor(d.R1[i]) ? 0.0L : 1 / (R1 * C2));
  d.Wo[i] = static_cast<double>(Conductance(d.R2[i]) / C2);
}

void AnalyzeTowThomas(DesignState& d, int i) {
  const Real R1 = d.R1[i], R2 = d.R2[i], R3 = d.R3[i], R7 = d.R7[i], R8 = d.R8[i];
  const Real C1 = d.C1[i], C2 = d.C2[i];
  d.K2[i] = static_cast<double>(R8 * Conductance(d.R6[i]));
  // An open R4 only drops its own term: with R6 in place the stage still has K1 (the
  // synthesis opens R4 exactly when that term is all K1 needs).
  d.K1[i] = static_cast<double>((R8 / C1) * (Conductance(d.R6[i]) / R1 - Conductance(d.R4[i]) / R7));
  d.K0[i] = static_cast<double>(R8 * Conductance(d.R5[i]) / (R3 * R7 * C1 * C2));
  const Real Wo = std::sqrt(R8 / (R2 * R3 * R7 * C1 * C2));
  d.Wo[i] = static_cast<double>(Wo);
  d.Q[i] = static_cast<double>(R1 * C1 * Wo);
}

void AnalyzeAkerbergMossberg(DesignState& d, int i) {
  const Real R1 = d.R1[i], R2 = d.R2[i], R3 = d.R3[i], R6 = d.R6[i], R7 = d.R7[i];
  const Real C1 = d.C1[i], C2 = d.C2[i], C3 = d.C3[i];
  d.K2[i] = static_cast<double>(IsAbsentCapacitor(d.C3[i]) ? 0.0L : C3 / C2);
  d.K1[i] = static_cast<double>((1 / C2) * (Conductance(d.R4[i]) - R2 * Conductance(d.R5[i]) / R3));
  d.K0[i] = static_cast<double>(R2 * Conductance(d.R8[i]) / (R1 * R3 * C1 * C2));
  const Real Wo = std::sqrt(R2 / (R1 * R3 * R7 * C1 * C2));
  d.Wo[i] = static_cast<double>(Wo);
  d.Q[i] = static_cast<double>(R6 * C2 * Wo);
}

}  // namespace

RcBaseValues ChooseRcBaseValues(const DesignState& d, int stage, RcBaseMemory& memory) {
  const Real Wo = d.Wo[stage];
  // A Wo of zero, negative or not finite lies below every decade.
  const Real decade = Wo > 0 && std::isfinite(Wo) ? std::trunc(std::log10(Wo)) : -1.0L;
  Real C = DecadeCapacitor(decade >= 0 && decade <= 9 ? static_cast<long long>(decade) : -1);
  if (C == 0) C = memory.capacitor > 0 ? memory.capacitor : (decade > 9 ? 1e-11L : 1e-5L);
  memory.capacitor = static_cast<double>(C);
  return {static_cast<double>(1 / (Wo * C)), static_cast<double>(C)};
}

void SynthesizeRcStage(DesignState& d, int stage, double Ra, double Rb, double C) {
  d.StageSchematic[stage] = d.StageOrder[stage];
  if (d.StageOrder[stage] == 1) {
    SynthesizeFirstOrder(d, stage, C);
  } else if (d.CircuitType == CircuitType::AkerbergMossberg) {
    SynthesizeAkerbergMossberg(d, stage, Ra, Rb, C);
  } else {
    SynthesizeTowThomas(d, stage, Ra, Rb, C);
  }
}

void AnalyzeRcStages(DesignState& d) {
  for (int i = 1; i <= d.StageCount; ++i) {
    if (d.StageOrder[i] == 1) {
      AnalyzeFirstOrder(d, i);
    } else if (d.CircuitType == CircuitType::AkerbergMossberg) {
      AnalyzeAkerbergMossberg(d, i);
    } else {
      AnalyzeTowThomas(d, i);
    }
  }
}

void SynthesizeRcStages(DesignState& d, RcBaseMemory& memory) {
  for (int i = 1; i <= d.StageCount; ++i) {
    const RcBaseValues base = ChooseRcBaseValues(d, i, memory);
    SynthesizeRcStage(d, i, base.R, base.R, base.C);
  }
}

}  // namespace talverne
