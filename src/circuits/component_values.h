#pragma once
// Standard component values (IEC 60063 series) and the rounding of an RC design's parts
// to them.

#include <span>

#include "core/design_state.h"

namespace talverne {

// Family codes of the Select Component Families dialog.
inline constexpr int kResistorsNone = 1, kResistors1Percent = 2, kResistors5Percent = 3, kResistors10Percent = 4;
inline constexpr int kCapacitorsNone = 1, kCapacitors5Percent = 2;
// Not offered by the dialog; for callers that round capacitors to E12.
inline constexpr int kCapacitors10Percent = 3;

// The mantissas of one decade in hundredths (E12: 100, 120, ... 820), entry l for l = 0..n-1.
std::span<const int> SeriesE12();
std::span<const int> SeriesE24();
// Round(10^(2 + l/96)) for l = 0..95.
std::span<const int> SeriesE96();

enum class PartKind { Resistor, Capacitor };

// x rounded to the series on the ideal logarithmic grid 10^(l/n) of its decade (not to the
// nearest listed value). Resistors take the decade Trunc(log10 x), capacitors one lower.
// The open and absent markers, zero and non-finite values come back unchanged; a negative
// value is rounded by its magnitude and keeps its sign.
double RoundToSeries(double x, std::span<const int> series, PartKind kind);

// R1..R8 of stages 1..StageCount to the resistor family, and the capacitors (C1, C2, and C3
// for Akerberg-Mossberg) to the capacitor family; code 1 leaves that kind unchanged.
void RoundComponents(DesignState& d, int resistorFamily, int capacitorFamily);

}  // namespace talverne
