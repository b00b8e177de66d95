#pragma once
// Designs for the file and report tests: every stored field set to a value of its own, so
// a field written to the wrong place or not at all shows.

#include <cmath>

#include "core/design_state.h"

namespace talverne {

// A design of `stages` stages (orders alternate 2, 1, 2, ...), all stored fields distinct.
inline DesignState DistinctDesign(int stages, DataType type = DataType::Sampled) {
  DesignState d;
  ResetDesign(d);
  d.FileName = "work/BANDPASS.FIL";
  d.FilterType = FilterType::BandPass;
  d.Approximation = Approximation::Elliptic;
  d.DataType = type;
  d.SToZMethod = SToZMethod::ForwardEuler;
  d.StageCount = static_cast<std::int16_t>(stages);
  d.ButterworthOrder = 17;
  d.ChebyshevOrder = 11;
  d.EllipticOrder = 7;
  double v = 1.25;
  for (double* f : {&d.PassBandCutoff, &d.StopBandCutoff, &d.PassBandRipple, &d.StopBandAtten, &d.ClockFreq,
                    &d.LowerPassBandCutoff, &d.UpperPassBandCutoff, &d.LowerStopBandCutoff,
                    &d.UpperStopBandCutoff, &d.WarpedPassCutoff, &d.WarpedStopCutoff, &d.WarpedLowerPass,
                    &d.WarpedUpperPass, &d.WarpedLowerStop, &d.WarpedUpperStop}) {
    *f = v;
    v = v * 1.5 + 0.1;
  }
  d.FreqUnitScale = 1e6;
  int order = 0;
  for (int i = 1; i <= stages; ++i) {
    d.StageOrder[i] = static_cast<std::int16_t>(i % 2 == 1 ? 2 : 1);
    order += d.StageOrder[i];
    int k = 0;
    for (Slots<double>* a : {&d.K2, &d.K1, &d.K0, &d.Q, &d.Wo, &d.N2, &d.N1, &d.N0, &d.D2, &d.D1, &d.D0}) {
      (*a)[i] = -1.0 / 3.0 * (i * 100 + k) * std::pow(10.0, k - 5);  // no short binary fraction
      ++k;
    }
  }
  d.Order = static_cast<std::int16_t>(order);
  for (int k = 1; k <= kSpecPoints; ++k) {
    d.SpecFreq[k] = 1000.0 * k + 0.5;
    d.SpecMaxAtten[k] = 0.1 * k;
    d.SpecMinAtten[k] = 20.0 + k;
  }
  return d;
}

}  // namespace talverne
