#pragma once
// The one design record of a run: classification, specification, order estimates, the
// stage table, component values, plot settings and the remembered state of some windows.
// Frequencies are in hertz unless a field says "display units" (divided by FreqUnitScale);
// Wo is in rad/s; attenuation and ripple are positive decibels.

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/slots.h"

namespace talverne {

// Codes are fixed: design files store them.
enum class FilterType : std::uint8_t { NonStandard = 0, LowPass = 1, HighPass = 2, BandPass = 3, BandReject = 4 };
enum class Approximation : std::uint8_t {
  None = 0, User = 1, Butterworth = 2, Chebyshev = 3, InverseChebyshev = 4, Elliptic = 5
};
enum class DataType : std::uint8_t { Continuous = 0, Sampled = 1 };
enum class SToZMethod : std::uint8_t { Bilinear = 0, ModifiedBilinear = 1, ForwardEuler = 2, BackwardEuler = 3 };
enum class SwitchModel : std::uint8_t { Transistor = 0, IdealSwitch = 1 };
enum class CircuitType : std::uint8_t { None = 0, TowThomas = 2, AkerbergMossberg = 3, SwitchedCapacitor = 6 };
enum class TableView : std::uint8_t {
  SDomain = 0, ZDomain = 1, SwitchedCap = 2, NoTable = 3, TowThomas = 4, AkerbergMossberg = 5
};

inline constexpr int kMaxStages = 30;
inline constexpr int kSpecPoints = 6;
inline constexpr int kFieldCount = 20;

// An empty non-standard specification point; anything from kSpecUnsetFrom up reads as empty.
inline constexpr double kSpecUnset = 1e20;
inline constexpr double kSpecUnsetFrom = 1e19;
inline bool IsSpecUnset(double v) { return v >= kSpecUnsetFrom; }

// Component markers, always recognised by thresholds.
inline constexpr double kOpenResistor = 1e20;     // ohm
inline constexpr double kAbsentCapacitor = 1e-20;  // farad

// Entry error flags shared by all entry windows; the number parsers set them.
struct FieldErrors {
  Slots<std::uint8_t, kFieldCount> flag;  // 1 = that field's text was not a valid number
  std::uint8_t any = 0;                   // AnyFieldError
};
void ClearFieldErrors(FieldErrors& e);
void SummarizeFieldErrors(FieldErrors& e);

// The Preferences dialog's choices, kept beside the record for the whole run.
struct PreferenceChoices {
  int committedMethod = 1;  // 1 modified bilinear, 2 bilinear, 3 forward Euler, 4 backward Euler
  int committedSwitch = 1;  // 1 transistor, 2 ideal switch
  int workingMethod = 1;
  int workingSwitch = 1;
};

struct DesignState {
  // --- classification
  std::string FileName = "Untitled";  // at most 50 characters
  ::talverne::SToZMethod SToZMethod = ::talverne::SToZMethod::ModifiedBilinear;
  ::talverne::SwitchModel SwitchModel = ::talverne::SwitchModel::Transistor;
  ::talverne::FilterType FilterType = ::talverne::FilterType::NonStandard;
  ::talverne::Approximation Approximation = ::talverne::Approximation::None;
  ::talverne::DataType DataType = ::talverne::DataType::Continuous;
  ::talverne::CircuitType CircuitType = ::talverne::CircuitType::None;
  ::talverne::TableView TableView = ::talverne::TableView::NoTable;

  // --- counts and orders
  std::int16_t StageCount = 0;
  std::int16_t EqStageCount = 0;
  std::int16_t PlotStageCount = 0;
  std::int16_t Order = 0;
  std::int16_t ButterworthOrder = 0;
  std::int16_t ChebyshevOrder = 0;  // Chebyshev and inverse Chebyshev
  std::int16_t EllipticOrder = 0;

  // --- specification (Hz, dB)
  double ClockFreq = 0.0;
  double SelectivityRatio = 0.0;   // derived, not stored
  double RelativeBandwidth = 0.0;  // derived, not stored
  double ReferenceFreq = 0.0;      // derived, not stored
  double PassBandCutoff = 0.0;
  double StopBandCutoff = 0.0;
  double StopBandAtten = 0.0;
  double PassBandRipple = 0.0;
  double LowerPassBandCutoff = 0.0;
  double UpperPassBandCutoff = 0.0;
  double LowerStopBandCutoff = 0.0;
  double UpperStopBandCutoff = 0.0;
  double FreqUnitScale = 1000.0;  // 1, 1000 or 1e6
  double EqLowerFreq = 0.0;
  double EqUpperFreq = 0.0;
  // Prewarped edges, in display units.
  double WarpedPassCutoff = 0.0;
  double WarpedStopCutoff = 0.0;
  double WarpedLowerPass = 0.0;
  double WarpedUpperPass = 0.0;
  double WarpedLowerStop = 0.0;
  double WarpedUpperStop = 0.0;

  // --- non-standard specification, 1..6 (frequency in display units, attenuations in dB)
  Slots<double, kSpecPoints> SpecFreq;
  Slots<double, kSpecPoints> SpecMaxAtten;
  Slots<double, kSpecPoints> SpecMinAtten;
  std::string NsStageText;  // at most 8 characters
  std::string NsClockText;
  std::uint8_t InterpolationMode = 0;  // 0 none, 1 one point, 2 three points
  std::int16_t NsSpecCount = 0;
  std::uint8_t OptStatusByte = 0;

  // --- stage table, 1..30
  Slots<std::int16_t> StageSchematic;
  Slots<std::int16_t> StageOrder;
  Slots<double> K2, K1, K0, Q, Wo;  // Wo in rad/s
  Slots<double> ZeroFreq;           // synthesis working array, not stored
  Slots<double> N2, N1, N0, D2, D1, D0;
  Slots<double> C1, C2, C3, C4, C5, C6, Ca, Cb;  // farad
  Slots<double> R1, R2, R3, R4, R5, R6, R7, R8;  // ohm

  // --- Bode plot settings
  double PlotFreqMin = -1.0;
  double PlotFreqMax = 0.0;
  double PlotYMin = -1000.0;
  double PlotYMax = 0.0;
  double SampleHoldFreq = 0.0;
  double PlotUnitScale = 1000.0;
  std::string PlotUnitLabel = "kHz";  // "Hz ", "kHz" or "MHz"
  std::uint8_t PlotFreqAxis = 0;      // 0 linear, 1 log
  std::uint8_t PlotGainScale = 0;     // 0 linear, 1 dB
  std::uint8_t PlotQuantity = 0;      // 0 gain, 1 phase, 2 delay
  std::uint8_t PlotDomain = 0;        // 0 s, 1 z
  std::uint8_t SampleHoldInput = 0;   // 1 = z domain with sample-and-hold input
  std::uint8_t EqPlotActive = 0;      // 1 while the Bode plot serves the delay equalizer

  // --- delay equalizer
  std::uint8_t EqResultReady = 0;
  Slots<double, 6> EqResults;  // ms: initial min, max, difference; final min, max, difference
  // What the last Compute made its sections for (optimize/equalizer.h, EqualizerKey): rows
  // above the stages that do not match are leftovers of an earlier design.
  std::uint64_t EqSectionsKey = 0;
  std::int16_t EqSectionsComputed = 0;

  // --- pole-zero plot
  std::uint8_t PoleZeroDomain = 0;  // 0 s plane, 1 z plane

  // --- the stage count the circuit was last synthesized for; the netlists need them equal
  std::int16_t CircuitStageCount = 0;

  // --- kept beside the record
  FieldErrors FieldError;
  PreferenceChoices Preferences;
};

// StageCount as a bound for loops over the stage slots: within 0..kMaxStages whatever a
// loaded or damaged record holds.
inline int StageSlotsInUse(const DesignState& d) { return std::clamp<int>(d.StageCount, 0, kMaxStages); }

// Puts the record into the nothing-designed state. Applies the committed Preferences
// choices (modified bilinear and transistor at start-up).
void ResetDesign(DesignState& d);
void ResetNonStandardSpec(DesignState& d);
void ResetPreferences(DesignState& d);

// Index <-> code mappings of the Preferences dialog.
SToZMethod MethodForPreferenceIndex(int index);
SwitchModel SwitchForPreferenceIndex(int index);

}  // namespace talverne
