// The formatters scale by tabled powers of ten; every text must stay the one the former
// powl-per-call formulas gave. Those formulas live on here as the oracle.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/numbers.h"

namespace talverne {
namespace {
namespace former {

// A negative width is clamped first, since cast to size_t it would ask for an enormous string.
std::string Stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

std::string FormatFixed(double v, int w, int d) {
  if (w < 1) return std::string();
  if (d < 0) d = 0;
  const long double scaled = static_cast<long double>(v) * std::pow(10.0L, d);
  // Tested before rounding and before the integer cast, which is undefined for NaN or infinity.
  // With d = 0, 2147483647.5 already exceeds the limit and gives stars.
  if (!std::isfinite(scaled) || std::fabs(scaled) > std::numeric_limits<std::int32_t>::max()) {
    return Stars(w);
  }
  // Under the default rounding mode ties go to even: 0.0625 with d = 3 scales to 62.5 and becomes
  // 62.
  const long double r = std::nearbyint(scaled);
  const std::string D = std::to_string(static_cast<std::int64_t>(std::fabs(r)));
  const std::size_t k = D.size();
  const std::size_t dd = static_cast<std::size_t>(d);
  // Splits the digit string at the decimal point, padding with zeros when it is short. 62 with d =
  // 3 gives "062" after "0"; 1500 gives "500" after "1"; with d = 0 nothing follows the point.
  std::string decimals = k < dd ? std::string(dd - k, '0') + D : D.substr(k - dd);
  std::string integer = k > dd ? D.substr(0, k - dd) : "0";
  // The sign comes from v, so -0.0004 with d = 3 reads "-0.000", while negative zero gets no sign.
  std::string body = (v < 0 ? "-" : "") + integer + "." + decimals;
  if (body.size() > static_cast<std::size_t>(w)) return Stars(w);
  return std::string(static_cast<std::size_t>(w) - body.size(), ' ') + body;
}

std::string FormatEngineering(double x, int w, int d) {
  long double v = x;
  const long double a = std::fabs(v);
  // d is not clamped here as it is in FormatFixed: -1 makes this 0.1, which affects only the
  // second test in the loop below.
  const long double tens = std::pow(10.0L, d);
  const char* suffix = "";
  bool scaled = false;
  static constexpr int kLarge[] = {21, 18, 15, 12, 9, 6, 3};
  for (int E : kLarge) {
    const long double power = std::pow(10.0L, E);
    // Powers fall, so the first hit is the largest that qualifies. The second test moves up early
    // when many decimals are asked for: 250 with d = 4 gives 2500000, at least 1000 * 1000, hence
    // "0.2500e3". The first still catches 1500 with d = 0.
    if (a >= power || a * tens >= power * 1000.0L) {
      v /= power;
      static const char* const kSuffixes[] = {"e21", "e18", "e15", "e12", "e9", "e6", "e3"};
      suffix = kSuffixes[(21 - E) / 3];
      scaled = true;
      break;
    }
  }
  if (!scaled && !std::isnan(a)) {
    struct Small {
      long double below;
      long double factor;
      const char* suffix;
    };
    // Must stay in ascending order, because the first limit above the value wins. 0.05 passes over
    // the smaller limits, stops at 0.099 and becomes 50 with "e-3"; from 0.099 up the value stays
    // unscaled.
    static const Small kSmall[] = {
        {1e-18L, 1e21L, "e-21"},     {1e-15L, 1e18L, "e-18"},  {9.999e-13L, 1e15L, "e-15"},
        {9.999e-10L, 1e12L, "e-12"}, {9.999e-7L, 1e9L, "e-9"}, {0.0009999L, 1e6L, "e-6"},
        {0.099L, 1e3L, "e-3"},
    };
    for (const Small& s : kSmall) {
      if (a < s.below) {
        v *= s.factor;
        // Zero falls under the first limit, where scaling leaves it zero, but it must not show
        // "e-21".
        suffix = a == 0.0L ? "" : s.suffix;
        break;
      }
    }
  }
  std::string text = FormatFixed(static_cast<double>(v), w, d);
  // Stars go back without the suffix, so an overflow keeps the width w.
  if (text.find('*') != std::string::npos) return text;
  return text + suffix;
}

std::string FormatExponent(double x, int w, int d) {
  if (!std::isfinite(x)) return Stars(w);
  const long double a = std::fabs(static_cast<long double>(x));
  int n = 0;
  if (a != 0.0L) {
    // Finds r with 10^(r-1) <= a < 10^r, first down from -30, then up. 1234.5 ends at r = 4, so n
    // = 3 and the mantissa is 1.2345. Zero skips this, as no decade holds it.
    int r = -30;
    while (a < std::pow(10.0L, r - 1)) --r;
    while (!(a < std::pow(10.0L, r))) ++r;
    n = r - 1;
  }
  const long double mantissa = static_cast<long double>(x) / std::pow(10.0L, n);
  // Rounding may carry the mantissa to 10 and n is not adjusted: 9.999 with d = 2 gives
  // "10.00e+00".
  std::string text = FormatFixed(static_cast<double>(mantissa), w, d);
  if (text.find('*') != std::string::npos) return text;
  const std::string digits = std::to_string(std::abs(n));
  if (n >= 10) return text + "e+" + digits;
  if (n >= 0) return text + "e+0" + digits;
  if (n >= -9) return text + "e-0" + digits;
  return text + "e-" + digits;
}

}  // namespace former

// Both signs of: the special values, the edges where a suffix, a rounding or the 32-bit
// limit changes, powers of ten and their neighbours (every one over the decades the
// windows show and at the ends of the double range, every fifth between), mantissas that
// round up to the next decade, and random values over the windows' decades.
std::vector<double> Values() {
  std::vector<double> v = {0.0,
                           std::numeric_limits<double>::infinity(),
                           std::nan(""),
                           std::numeric_limits<double>::denorm_min(),
                           1e-310,
                           DBL_MIN,
                           DBL_MAX,
                           0.125,
                           0.375,
                           2.5,
                           3.5,
                           0.0625,
                           0.099,
                           0.0989,
                           0.0995,
                           0.0009999,
                           9.999e-7,
                           9.999e-10,
                           9.999e-13,
                           1e-15,
                           1e-18,
                           999.9996,
                           999.9995,
                           2147483647.0,
                           2147483647.5,
                           2147483648.0,
                           214748.3647,
                           214748.36475,
                           21474836.475,
                           6283.185307};
  for (int e = -325; e <= 308; ++e) {
    if (std::abs(e) > 45 && e > -300 && e < 290 && e % 5 != 0) continue;
    const double p = std::pow(10.0, e);
    // Drops the powers that underflow to zero at the low end of the range.
    if (p == 0.0 || !std::isfinite(p)) continue;
    v.insert(v.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, INFINITY)});
  }
  const double kMantissas[] = {1.25, 1.5, 2.2, 4.7, 4.9999995, 5.0005, 9.99, 9.995, 9.9995, 9.99995, 9.9999995};
  for (int e = -40; e <= 30; ++e) {
    for (double m : kMantissas) v.push_back(m * std::pow(10.0, e));
  }
  // The fixed seed repeats the same values on each run of a build, so a mismatch can be
  // reproduced.
  std::mt19937 rng(20261226);
  std::uniform_real_distribution<double> exponent(-40.0, 30.0);
  for (int i = 0; i < 600; ++i) v.push_back(std::pow(10.0, exponent(rng)));
  // Taken before the loop, which appends to v; testing v.size() there would never end.
  const std::size_t positive = v.size();
  for (std::size_t i = 0; i < positive; ++i) v.push_back(-v[i]);
  return v;
}

constexpr int kWidths[] = {0, 1, 3, 5, 7, 8, 9, 10, 12, 20};
constexpr int kDecimals[] = {-1, 0, 1, 2, 3, 4, 7};

TEST(FormattersAsBefore, FixedAndEngineering) {
  for (double x : Values()) {
    for (int w : kWidths) {
      for (int d : kDecimals) {
        ASSERT_EQ(FormatFixed(x, w, d), former::FormatFixed(x, w, d)) << x << " w " << w << " d " << d;
        ASSERT_EQ(FormatEngineering(x, w, d), former::FormatEngineering(x, w, d))
            << x << " w " << w << " d " << d;
      }
    }
  }
}

// The former exponent search costs a powl per decade from 10^-30, so fewer formats here;
// the mantissa goes through FormatFixed, compared over all of them above.
TEST(FormattersAsBefore, Exponent) {
  struct Format {
    int w, d;
  };
  // Width 1 cannot hold even a digit and the point, so it yields stars; -1 decimals exercises the
  // clamp to 0.
  constexpr Format kFormats[] = {{1, 0}, {7, 2}, {10, -1}, {12, 6}};
  for (double x : Values()) {
    for (const Format& f : kFormats) {
      ASSERT_EQ(FormatExponent(x, f.w, f.d, ExponentStyle::Scientific), former::FormatExponent(x, f.w, f.d))
          << x << " w " << f.w << " d " << f.d;
    }
  }
}

}  // namespace
}  // namespace talverne
