/*
 * Rounds the resistors and capacitors of a design's stages, in place, to E12, E24 or E96 values. A
 * family number picks the series; a number without one gives an empty span, which leaves those
 * parts as they are. Each value is split into a decade and a step on a logarithmic grid, the step
 * indexes the series, and one scaling joins the two again.
 */
#include "circuits/component_values.h"

#include <initializer_list>
#include <array>
#include <cmath>

#include "circuits/rc_synthesis.h"

namespace talverne {
namespace {

using Real = long double;

// Mantissas in hundredths, ascending: entry l stands near 100 * 10^(l/12), so position matters as
// much as value.
constexpr std::array<int, 12> kE12 = {100, 120, 150, 180, 220, 270, 330, 390, 470, 560, 680, 820};
constexpr std::array<int, 24> kE24 = {100, 110, 120, 130, 150, 160, 180, 200, 220, 240, 270, 300,
                                      330, 360, 390, 430, 470, 510, 560, 620, 680, 750, 820, 910};

std::array<int, 96> MakeE96() {
  std::array<int, 96> v{};
  for (int l = 0; l < 96; ++l) v[static_cast<std::size_t>(l)] = static_cast<int>(std::nearbyint(std::pow(10.0L, 2 + l / 96.0L)));
  return v;
}

// 10^f times `hundredths`/100, with the power of ten applied in one step so decimal values
// such as 4.7e-9 come out as close as a double holds them.
double Scaled(Real hundredths, int f) {
  // 4.7e-9 arrives as 470 with f = -9 and becomes 470 / 10^11; dividing avoids a negative power of
  // ten, which binary cannot hold exactly.
  const int e = f - 2;
  return static_cast<double>(e >= 0 ? hundredths * std::pow(10.0L, e) : hundredths / std::pow(10.0L, -e));
}

bool IsMarker(double x, PartKind kind) {
  // Markers are not real part values and must pass through unrounded. x is positive here, since
  // the caller has dealt with zero and sign.
  return kind == PartKind::Resistor ? IsOpenResistor(x) : x < 1e-18;
}

std::span<const int> ResistorSeries(int family) {
  switch (family) {
    case kResistors1Percent: return SeriesE96();
    case kResistors5Percent: return SeriesE24();
    case kResistors10Percent: return SeriesE12();
    default: return {};
  }
}

std::span<const int> CapacitorSeries(int family) {
  switch (family) {
    case kCapacitors5Percent: return SeriesE24();
    case kCapacitors10Percent: return SeriesE12();
    default: return {};
  }
}

}  // namespace

std::span<const int> SeriesE12() { return kE12; }
std::span<const int> SeriesE24() { return kE24; }
std::span<const int> SeriesE96() {
  // Static, because the returned span points into the array after the call ends.
  static const std::array<int, 96> e96 = MakeE96();
  return e96;
}

double RoundToSeries(double x, std::span<const int> series, PartKind kind) {
  // These must leave before the logarithm, whose result could not be converted to an int.
  if (series.empty() || !std::isfinite(x) || x == 0.0) return x;
  if (x < 0) return -RoundToSeries(-x, series, kind);
  if (IsMarker(x, kind)) return x;
  const int n = static_cast<int>(series.size());
  const Real d = std::log10(static_cast<Real>(x));
  // Truncation goes toward zero, so a capacitor below 1 farad needs one less: 4.7e-9 has the
  // logarithm -8.33, giving f = -9 and, in E12, step 8, which is 470.
  int f = static_cast<int>(std::trunc(d)) - (kind == PartKind::Capacitor ? 1 : 0);
  // Nearest step of the ideal grid; ties to even.
  long long l = std::llrint(n * (d - f));
  // Below 1 ohm or from 1 farad up the mantissa leaves [1, 10]: carry into the decade.
  while (l < 0) {
    l += n;
    --f;
  }
  while (l > n) {
    l -= n;
    ++f;
  }
  // Step n is the start of the next decade and has no table entry: 9.7 ohms in E12 gives step 12,
  // hence 10.
  const Real v = l == n ? 1000.0L : series[static_cast<std::size_t>(l)];
  return Scaled(v, f);
}

void RoundComponents(DesignState& d, int resistorFamily, int capacitorFamily) {
  const std::span<const int> resistors = ResistorSeries(resistorFamily);
  const std::span<const int> capacitors = CapacitorSeries(capacitorFamily);
  const bool withC3 = d.CircuitType == CircuitType::AkerbergMossberg;
  for (int i = 1; i <= d.StageCount; ++i) {
    if (!resistors.empty()) {
      for (Slots<double>* r : {&d.R1, &d.R2, &d.R3, &d.R4, &d.R5, &d.R6, &d.R7, &d.R8}) {
        (*r)[i] = RoundToSeries((*r)[i], resistors, PartKind::Resistor);
      }
    }
    if (!capacitors.empty()) {
      d.C1[i] = RoundToSeries(d.C1[i], capacitors, PartKind::Capacitor);
      d.C2[i] = RoundToSeries(d.C2[i], capacitors, PartKind::Capacitor);
      if (withC3) d.C3[i] = RoundToSeries(d.C3[i], capacitors, PartKind::Capacitor);
    }
  }
}

}  // namespace talverne
