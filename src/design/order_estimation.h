#pragma once
// The standard specification: its checks, the mapping of the band edges onto one low-pass
// prototype and the order each approximation needs.

#include <cstdint>
#include <span>
#include <string>

#include "core/design_state.h"

namespace talverne {

// What Find Order tells the window; each failure has its warning text below.
enum class [[nodiscard]] OrderResult { Ok, BadSpec, GetSerious, BadClock };
inline constexpr const char* kBadSpecText = "Bad spec value";
inline constexpr const char* kGetSeriousText = "Get Serious!!";
inline constexpr const char* kBadClockText = "Error in Clock Frequency";

// Orders are capped here: the window shows anything above 100 as "> 100".
inline constexpr int kOrderCap = 2000;

// The specification rules, on the values as typed (strict comparisons).
bool CheckSpecification(const DesignState& d);
// Sampled designs, values in hertz: the upper edges must lie below fc / pi.
bool CheckClock(const DesignState& d);

// Hz in; writes ReferenceFreq (Hz), SelectivityRatio and, for band designs,
// RelativeBandwidth. Band designs take (lower pass, lower stop, upper pass, upper stop);
// low and high pass (pass, stop, 0, 0).
void ComputePrototypeRatio(DesignState& d, long double f1, long double f2, long double f3, long double f4);

// a is the normalized pass band edge (1); ratio the normalized stop band edge; dB losses.
// Band designs double the order. The elliptic estimate is at most ChebyshevOrder, so the
// three run in the order Butterworth, Chebyshev, elliptic.
std::int16_t EstimateButterworthOrder(const DesignState& d, long double a, long double ratio, long double apDb,
                                      long double asDb);
std::int16_t EstimateChebyshevOrder(const DesignState& d, long double a, long double ratio, long double apDb,
                                    long double asDb);
std::int16_t EstimateEllipticOrder(const DesignState& d, long double a, long double ratio, long double apDb,
                                   long double asDb);

// Parses the window's field texts (window field order, the clock last) into the
// specification, checks it, converts it to hertz, prewarps a sampled design and
// estimates the three orders.
OrderResult FindOrder(DesignState& d, std::span<const std::string> fieldTexts);

// The specification as numbers: edges and clock in hertz, losses in dB. Low and high pass
// take pass and stop, band designs the four band edges.
struct StandardSpec {
  double passHz = 0, stopHz = 0;
  double lowerPassHz = 0, upperPassHz = 0, lowerStopHz = 0, upperStopHz = 0;
  double rippleDb = 0, attenDb = 0, clockHz = 0;
};
// The specification the design holds, as it is stored (a reopened design).
StandardSpec StoredSpec(const DesignState& d);
// Find Order on numbers: no text is parsed and no value is rounded on the way.
OrderResult FindOrder(DesignState& d, const StandardSpec& spec);

}  // namespace talverne
