/*
 * Puts the design record and its error flags into known states and turns Preferences choices into
 * the codes a design uses. ResetDesign calls the smaller resets and takes method and switch model
 * from the committed choices, which it leaves alone. ResetPreferences sets codes and choices
 * together so that they agree.
 */
#include "core/design_state.h"

namespace talverne {

void ClearFieldErrors(FieldErrors& e) {
  e.flag.Fill(0);
  e.any = 0;
}

// Built afresh from the flags each time, so any drops back to 0 once the last bad field is
// corrected.
void SummarizeFieldErrors(FieldErrors& e) {
  e.any = 0;
  for (int i = 1; i <= kFieldCount; ++i) {
    if (e.flag[i] == 1) e.any = 1;
  }
}

// Menu index and enum code differ, so a cast would not do: index 2 is Bilinear, code 0. An index
// outside 2..4 gives modified bilinear.
SToZMethod MethodForPreferenceIndex(int index) {
  switch (index) {
    case 2: return SToZMethod::Bilinear;
    case 3: return SToZMethod::ForwardEuler;
    case 4: return SToZMethod::BackwardEuler;
    default: return SToZMethod::ModifiedBilinear;
  }
}

SwitchModel SwitchForPreferenceIndex(int index) {
  return index == 2 ? SwitchModel::IdealSwitch : SwitchModel::Transistor;
}

void ResetNonStandardSpec(DesignState& d) {
  // Zero would not do as the empty mark, since IsSpecUnset looks for values from 1e19 up.
  d.SpecFreq.Fill(kSpecUnset);
  d.SpecMaxAtten.Fill(kSpecUnset);
  d.SpecMinAtten.Fill(kSpecUnset);
  d.NsStageText.clear();
  d.NsClockText.clear();
  d.InterpolationMode = 0;
}

void ResetDesign(DesignState& d) {
  d.DataType = DataType::Continuous;
  d.Approximation = Approximation::None;

  d.Order = d.ButterworthOrder = d.ChebyshevOrder = d.EllipticOrder = 0;
  d.StageCount = d.EqStageCount = 0;

  d.CircuitType = CircuitType::None;
  d.TableView = TableView::NoTable;

  d.PassBandCutoff = d.StopBandCutoff = 0.0;
  d.LowerPassBandCutoff = d.UpperPassBandCutoff = 0.0;
  d.LowerStopBandCutoff = d.UpperStopBandCutoff = 0.0;
  d.PassBandRipple = d.StopBandAtten = 0.0;
  d.WarpedPassCutoff = d.WarpedStopCutoff = 0.0;
  d.WarpedLowerPass = d.WarpedUpperPass = 0.0;
  d.WarpedLowerStop = d.WarpedUpperStop = 0.0;
  d.ClockFreq = 0.0;

  ClearFieldErrors(d.FieldError);
  d.FileName = "Untitled";

  d.PlotFreqMin = -1.0;
  d.PlotYMin = -1000.0;
  d.SampleHoldFreq = 0.0;
  d.PlotUnitScale = 1000.0;
  d.PlotUnitLabel = "kHz";
  d.PlotFreqAxis = d.PlotGainScale = d.PlotQuantity = d.PlotDomain = 0;
  d.SampleHoldInput = d.EqPlotActive = d.EqResultReady = 0;

  // The user's committed Preferences survive a new specification (at start-up these are
  // modified bilinear and transistor).
  d.SToZMethod = MethodForPreferenceIndex(d.Preferences.committedMethod);
  d.SwitchModel = SwitchForPreferenceIndex(d.Preferences.committedSwitch);
  d.FreqUnitScale = 1000.0;

  ResetNonStandardSpec(d);

  // Runs over all 30 slots because StageCount is already 0 here and can't tell which were used.
  for (int i = 1; i <= kMaxStages; ++i) {
    d.K2[i] = d.K1[i] = d.K0[i] = d.Q[i] = d.Wo[i] = 0.0;
  }
}

void ResetPreferences(DesignState& d) {
  d.SToZMethod = SToZMethod::ModifiedBilinear;
  d.SwitchModel = SwitchModel::Transistor;
  d.Preferences = PreferenceChoices{};
}

}  // namespace talverne
