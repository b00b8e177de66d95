#pragma once
// The display units of frequency fields. Unit 1, 2, 3 is Hz, kHz, MHz (index 0 unused, so
// the unit number indexes the tables directly); its scale is hertz per display unit.

namespace talverne {

inline constexpr const char* kFreqUnitTexts[] = {"", "Hz ", "kHz", "MHz"};
inline constexpr double kFreqUnitScales[] = {0, 1.0, 1000.0, 1e6};

// "Hz ", "kHz" or "MHz" for a scale of 1, 1000 or anything else.
inline const char* FreqUnitText(double scale) { return scale == 1.0 ? "Hz " : scale == 1000.0 ? "kHz" : "MHz"; }

}  // namespace talverne
