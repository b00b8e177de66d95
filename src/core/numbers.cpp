#include "core/numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace talverne {
namespace {

// The parser's real has a 40-bit mantissa; powers of ten beyond its range overflow.
constexpr int kMantissaBits = 40;
constexpr int kLargestPowerOfTen = 38;

long double RoundToMantissa(long double v) {
  if (v == 0.0L || !std::isfinite(v)) return v;
  int exponent = 0;
  const long double fraction = std::frexp(v, &exponent);  // [0.5, 1)
  const long double scaled = std::nearbyint(std::ldexp(fraction, kMantissaBits));
  return std::ldexp(scaled, exponent - kMantissaBits);
}

// 10^k formed as e^(k ln 10), as the parser's real holds it.
long double ComputedPowerOfTen(int k) {
  static const long double kLn10 = std::log(10.0L);
  return RoundToMantissa(std::exp(static_cast<long double>(k) * kLn10));
}

// Every number read takes two powers of ten; the usual ones are formed once.
constexpr int kSmallestTabledPower = -80;
long double PowerOfTen(int k) {
  static const auto table = [] {
    std::array<long double, kLargestPowerOfTen - kSmallestTabledPower + 1> powers{};
    for (int i = kSmallestTabledPower; i <= kLargestPowerOfTen; ++i)
      powers[static_cast<std::size_t>(i - kSmallestTabledPower)] = ComputedPowerOfTen(i);
    return powers;
  }();
  if (k < kSmallestTabledPower || k > kLargestPowerOfTen) return ComputedPowerOfTen(k);
  return table[static_cast<std::size_t>(k - kSmallestTabledPower)];
}

// A digit string read as a 32-bit signed integer: empty or out of range reads as 0.
std::int32_t DigitsToInt32(const std::string& digits) {
  std::int64_t v = 0;
  for (char c : digits) {
    v = v * 10 + (c - '0');
    if (v > std::numeric_limits<std::int32_t>::max()) return 0;
  }
  return static_cast<std::int32_t>(v);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 10^k as the formatters scale by it: std::pow's own result, formed once for every
// exponent a double can show (a powl per field was most of a window's redraw).
constexpr int kShownPowerRange = 340;
constexpr std::size_t kShownPowers = 2 * kShownPowerRange + 1;
const std::array<long double, kShownPowers>& ShownPowersOfTen() {
  static const auto table = [] {
    std::array<long double, kShownPowers> powers{};
    for (int k = -kShownPowerRange; k <= kShownPowerRange; ++k)
      powers[static_cast<std::size_t>(k + kShownPowerRange)] = std::pow(10.0L, k);
    return powers;
  }();
  return table;
}

long double ShownPowerOfTen(int k) {
  if (k < -kShownPowerRange || k > kShownPowerRange) return std::pow(10.0L, k);
  return ShownPowersOfTen()[static_cast<std::size_t>(k + kShownPowerRange)];
}

std::string Stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

}  // namespace

void ParseNumber(std::string_view text, double& value, std::uint8_t& error) {
  std::string M, E;
  int s = 1, t = 1;
  std::size_t p = 0;
  bool pointSeen = false, inExponent = false;
  error = 0;
  for (char c : text) {
    if (c == ' ') continue;
    if (M.empty() && c == '-') {
      s = -1;
    } else if (M.empty() && c == '0') {
      if (pointSeen) M += '0';  // leading zeros before the point are dropped
    } else if (c == '.') {
      p = M.size();
      pointSeen = true;
    } else if (IsDigit(c) && !inExponent) {
      M += c;
    } else if (c == 'e' || c == 'E') {
      inExponent = true;
      if (!pointSeen) p = M.size();
    } else if (inExponent && c == '-') {
      t = -1;
    } else if (IsDigit(c) && inExponent) {
      E += c;
    } else {
      error = 1;
    }
  }
  const std::size_t n = M.size();
  if (!pointSeen) p = n;
  const long double mantissa = DigitsToInt32(M);
  // n is at most 255, so the point shift always fits an int.
  const int shift = static_cast<int>(p) - static_cast<int>(n);
  const int exponent = t * DigitsToInt32(E);
  if (shift > kLargestPowerOfTen || exponent > kLargestPowerOfTen) {
    // A wrapped or infinite value would be a plainly wrong number.
    value = 0.0;
    error = 1;
    return;
  }
  const long double v = s * mantissa * PowerOfTen(shift) * PowerOfTen(exponent);
  value = static_cast<double>(v);
}

void ParseInteger(std::string_view text, std::int16_t& value, std::uint8_t& error) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const std::size_t firstDigit = i;
  std::int64_t v = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    v = std::min<std::int64_t>(v * 10 + (text[i] - '0'), 100000);  // stays out of range
  }
  if (negative) v = -v;
  const bool ok = i == text.size() && i > firstDigit && v >= -32768 && v <= 32767;
  value = ok ? static_cast<std::int16_t>(v) : 0;
  error = ok ? 0 : 1;
}

std::string IntToText(std::int16_t v) { return std::to_string(v); }

std::string LongToText(std::int32_t v) { return std::to_string(v); }

std::string FormatFixed(double v, int w, int d) {
  if (w < 1) return std::string();
  if (d < 0) d = 0;
  const long double scaled = static_cast<long double>(v) * ShownPowerOfTen(d);
  if (!std::isfinite(scaled) || std::fabs(scaled) > std::numeric_limits<std::int32_t>::max()) {
    return Stars(w);
  }
  // rint rounds as nearbyint (ties to even in the default mode) without saving and
  // restoring the floating-point environment around it.
  const auto rounded = static_cast<std::uint32_t>(std::fabs(std::rint(scaled)));
  char digits[16];
  const std::size_t k = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, rounded).ptr - digits);
  const std::size_t dd = static_cast<std::size_t>(d);
  const std::size_t integerDigits = k > dd ? k - dd : 1;  // "0" when all digits are decimals
  const std::size_t body = (v < 0 ? 1 : 0) + integerDigits + 1 + dd;
  if (body > static_cast<std::size_t>(w)) return Stars(w);
  std::string text(static_cast<std::size_t>(w), ' ');
  char* out = text.data() + (text.size() - body);
  if (v < 0) *out++ = '-';
  // The digits before the last d, or "0"; the point; the d decimals, zeros first when the
  // digits are fewer.
  if (k > dd) {
    out = std::copy_n(digits, integerDigits, out);
  } else {
    *out++ = '0';
  }
  *out++ = '.';
  out = std::fill_n(out, k < dd ? dd - k : 0, '0');
  std::copy(digits + (k > dd ? integerDigits : 0), digits + k, out);
  return text;
}

std::string FormatFixedSpaced(double v, int w, int d) {
  const std::string fixed = FormatFixed(v, w, d);
  if (!std::isfinite(v) || d < 0) return fixed;
  const bool showsZero = fixed.find_first_of("123456789*") == std::string::npos;
  if (!fixed.empty() && fixed[0] == ' ' && (v == 0 || !showsZero)) return fixed;
  char buffer[400];  // the widest double in %.<d>f with d up to a few dozen
  std::snprintf(buffer, sizeof buffer, v != 0 && showsZero ? " %.*e" : " %.*f", d, v);
  return buffer;
}

std::string FormatEngineering(double x, int w, int d) {
  long double v = x;
  const long double a = std::fabs(v);
  const long double tens = ShownPowerOfTen(d);
  const char* suffix = "";
  bool scaled = false;
  static constexpr int kLarge[] = {21, 18, 15, 12, 9, 6, 3};
  for (int E : kLarge) {
    const long double power = ShownPowerOfTen(E);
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
    static const Small kSmall[] = {
        {1e-18L, 1e21L, "e-21"},   {1e-15L, 1e18L, "e-18"},    {9.999e-13L, 1e15L, "e-15"},
        {9.999e-10L, 1e12L, "e-12"}, {9.999e-7L, 1e9L, "e-9"}, {0.0009999L, 1e6L, "e-6"},
        {0.099L, 1e3L, "e-3"},
    };
    for (const Small& s : kSmall) {
      if (a < s.below) {
        v *= s.factor;
        suffix = a == 0.0L ? "" : s.suffix;
        break;
      }
    }
  }
  std::string text = FormatFixed(static_cast<double>(v), w, d);
  if (text.find('*') != std::string::npos) return text;
  return text + suffix;
}

std::string FormatEngineeringLeft(double x, int w, int d) {
  std::string text = FormatEngineering(x, w, d);
  const std::size_t blanks = text.find_first_not_of(' ');
  if (blanks == std::string::npos || blanks == 0) return text;
  return text.substr(blanks) + std::string(blanks, ' ');
}

std::string FormatExponent(double x, int w, int d, ExponentStyle style) {
  if (style == ExponentStyle::Plain) return FormatFixed(x, w, d);
  if (!std::isfinite(x)) return Stars(w);
  const long double a = std::fabs(static_cast<long double>(x));
  int n = 0;
  if (a != 0.0L) {
    // The exponent n with 10^n <= a < 10^(n + 1); the table holds every double's.
    const auto& powers = ShownPowersOfTen();
    const auto above = std::upper_bound(powers.begin(), powers.end(), a);
    n = static_cast<int>(above - powers.begin()) - kShownPowerRange - 1;
  }
  const long double mantissa = static_cast<long double>(x) / ShownPowerOfTen(n);
  std::string text = FormatFixed(static_cast<double>(mantissa), w, d);
  if (text.find('*') != std::string::npos) return text;
  const std::string digits = std::to_string(std::abs(n));
  if (n >= 10) return text + "e+" + digits;
  if (n >= 0) return text + "e+0" + digits;
  if (n >= -9) return text + "e-0" + digits;
  return text + "e-" + digits;
}

std::string ExactNumberText(double x) {
  if (!std::isfinite(x)) return "0";
  char buffer[40];
  // Nine digits: ParseNumber reads its mantissa digits as one 32-bit integer.
  std::snprintf(buffer, sizeof buffer, "%.9g", x);
  std::string text;
  for (const char* c = buffer; *c != '\0'; ++c) {
    if (*c != '+') text += *c;
  }
  return text;
}

std::string RoundTripText(double x) {
  char buffer[40];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 17).ptr;
  return std::string(buffer, end);
}

}  // namespace talverne
