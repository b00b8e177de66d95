#include "design/achieved.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "design/order_estimation.h"
#include "numerics/response.h"

namespace talverne {

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

// Grid points per stage over every band; a cascade has at most about two ripples per
// stage, so this leaves dozens of points on each.
constexpr int kPointsPerStage = 64;
// Golden-section steps that refine one extreme of the grid: the bracket of two grid steps
// shrinks to 1e-10 of itself, far below anything 0.01 dB can see.
constexpr int kRefineSteps = 48;
// The fast refinement stops at this fraction of the two grid steps around an extreme, and
// after this many steps at the latest; a golden-section step takes this fraction of the
// wider side.
constexpr double kRefineTolerance = 1e-7;
constexpr int kMaxRefineSteps = 40;
constexpr double kGoldenStep = 0.3819660112501051;
// A band reaching to infinite frequency (s domain) is searched up to this many times its
// finite edge; a stage's response there differs from its limit by far less than 1e-6 dB.
constexpr long double kInfiniteReach = 1e6L;

// A band of frequencies in Hz, walked by x in 0..1. With toInfinity the band is
// [loHz, infinity) and x = loHz / f, which spreads the stop band ripples of an elliptic or
// inverse Chebyshev design as evenly as f spreads those of the pass band.
struct Band {
  long double loHz, hiHz;
  bool toInfinity = false;
};

long double BandFreq(const Band& b, long double x) {
  if (b.toInfinity) return b.loHz / x;
  return b.loHz + x * (b.hiHz - b.loHz);
}

struct Extremes {
  long double max = 0;                                             // linear gain
  long double min = std::numeric_limits<long double>::infinity();  // linear gain
};

// The largest and least gain over a band. The grid is cosine spaced, densest at the band
// edges where the ripples of every approximation crowd; each local extreme it finds is
// refined between its two neighbours, so a peak between grid points is not under-read.
// Every point in extended precision: the reference for FastSearch.
Extremes ExtendedSearch(const DesignState& d, const CascadeOptions& o, const Band& b, bool wantMin) {
  const int M = kPointsPerStage * std::max(o.stageCount, 1);
  const long double xLow = b.toInfinity ? 1 / kInfiniteReach : 0;
  auto gainAt = [&](long double x) { return CascadeResponse(d, o, ResponseQuantity::Gain, BandFreq(b, x)); };

  std::vector<long double> x(static_cast<std::size_t>(M) + 1), g(x.size());
  for (int k = 0; k <= M; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    x[i] = xLow + (1 - xLow) * (1 - std::cos(kPi * k / M)) / 2;
    g[i] = gainAt(x[i]);
  }

  Extremes e;
  auto take = [&e](long double gain) {
    e.max = std::max(e.max, gain);
    e.min = std::min(e.min, gain);
  };
  // Golden-section search for the largest (sign 1) or least (sign -1) gain in [a, c].
  auto refine = [&](long double a, long double c, int sign) {
    constexpr long double kGolden = 0.6180339887498948482L;
    long double p = c - kGolden * (c - a), q = a + kGolden * (c - a);
    long double gp = sign * gainAt(p), gq = sign * gainAt(q);
    for (int step = 0; step < kRefineSteps; ++step) {
      if (gp > gq) {
        c = q, q = p, gq = gp;
        p = c - kGolden * (c - a);
        gp = sign * gainAt(p);
      } else {
        a = p, p = q, gp = gq;
        q = a + kGolden * (c - a);
        gq = sign * gainAt(q);
      }
    }
    take(sign * std::max(gp, gq));
  };
  take(g.front());
  take(g.back());
  for (std::size_t i = 1; i < static_cast<std::size_t>(M); ++i) {
    take(g[i]);
    if (g[i] > g[i - 1] && g[i] >= g[i + 1]) refine(x[i - 1], x[i + 1], 1);
    if (wantMin && g[i] < g[i - 1] && g[i] <= g[i + 1]) refine(x[i - 1], x[i + 1], -1);
  }
  return e;
}

// The largest and least squared gain on the same grid and extremes as ExtendedSearch, in
// double: the stages' squares multiplied as numerators and denominators, one division per
// point, the grid's cosines by rotation and the extremes refined by parabolas. A band where
// any product leaves the normal range of double is searched by ExtendedSearch instead.
class FastSearch {
  // Two frequencies in one vector of the compiler's (SSE2 on every x86-64), for the grid.
  static constexpr std::size_t kLanes = 2;
  using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));
  using Coefficients = std::array<double, 6>;  // z: see StageGainSquaresNearOne; s: K2, K1, K0, Wo/Q, Wo

 public:
  FastSearch(const DesignState& d, const CascadeOptions& o)
      : d_(d), o_(o), n_(static_cast<std::size_t>(std::clamp(o.stageCount, 0, kMaxStages))) {
    sampled_ = o.domain == ResponseDomain::Z;
    // The s domain in units of the stages' mean resonance, so the products of up to 30
    // stages stay within range far up the stop band.
    long double logRef = 0;
    for (int i = 1; i <= static_cast<int>(n_); ++i) logRef += std::log(d.Wo[i]);
    const long double ref = n_ > 0 && std::isfinite(logRef) ? std::exp(logRef / n_) : 1;
    scale_ = static_cast<double>(sampled_ ? 2 * kPi / d.ClockFreq : 2 * kPi / ref);
    for (int i = 1; i <= static_cast<int>(n_); ++i) {
      const std::size_t k = static_cast<std::size_t>(i - 1);
      order_[k] = d.StageOrder[i];
      if (sampled_) {
        // About z = 1, where an oversampled design's terms cancel: the sums in extended
        // precision, the rest as multiples of sin^2(wT/2) and sin^2(wT).
        const bool first = order_[k] == 1;
        const long double N2 = first ? 0 : d.N2[i], D2 = first ? 0 : d.D2[i];
        a_[k] = {static_cast<double>(N2 + d.N1[i] + d.N0[i]), static_cast<double>(2 * N2 + d.N1[i]),
                 static_cast<double>(N2), static_cast<double>(D2 + d.D1[i] + d.D0[i]),
                 static_cast<double>(2 * D2 + d.D1[i]), static_cast<double>(D2)};
      } else {
        const long double Wo = d.Wo[i] / ref;
        a_[k] = {static_cast<double>(d.K2[i]), static_cast<double>(d.K1[i] / ref),
                 static_cast<double>(d.K0[i] / (ref * ref)), order_[k] == 1 ? 0.0 : static_cast<double>(Wo / d.Q[i]),
                 static_cast<double>(Wo), 0.0};
      }
    }
    // (1 - cos(pi k / M)) / 2, each half from its own end so both ends are exact.
    const int M = kPointsPerStage * std::max(o.stageCount, 1);
    u_.resize(static_cast<std::size_t>(M) + 1);
    const double step = std::numbers::pi / M, cs = std::cos(step), sn = std::sin(step);
    double c = 1, s = 0;
    for (int k = 0; 2 * k <= M; ++k) {
      u_[static_cast<std::size_t>(k)] = (1 - c) / 2;
      u_[static_cast<std::size_t>(M - k)] = (1 + c) / 2;
      const double next = c * cs - s * sn;
      s = s * cs + c * sn;
      c = next;
    }
  }

  // Linear gains, as ExtendedSearch returns them.
  Extremes operator()(const Band& b, bool wantMin) {
    outOfRange_ = false;
    Extremes e = Search(b, wantMin);
    if (outOfRange_) e = ExtendedSearch(d_, o_, b, wantMin);
    return e;
  }

 private:
  Extremes Search(const Band& b, bool wantMin) {
    const double lo = static_cast<double>(b.loHz), hi = static_cast<double>(b.hiHz);
    const double xLow = b.toInfinity ? static_cast<double>(1 / kInfiniteReach) : 0.0;
    auto squaredAt = [&](double x) { return SquaredGain(b.toInfinity ? lo / x : lo + x * (hi - lo)); };
    const std::size_t M = u_.size() - 1;
    x_.resize(M + 1);
    g_.resize(M + 1);
    for (std::size_t k = 0; k <= M; ++k) x_[k] = xLow + (1 - xLow) * u_[k];
    std::size_t k = 0;
    for (; k + kLanes <= M + 1; k += kLanes) {
      Lanes f;
      for (std::size_t l = 0; l < kLanes; ++l) f[l] = b.toInfinity ? lo / x_[k + l] : lo + x_[k + l] * (hi - lo);
      SquaredGains(f, &g_[k]);
    }
    for (; k <= M; ++k) g_[k] = squaredAt(x_[k]);
    double top = std::max(g_.front(), g_.back()), bottom = std::min(g_.front(), g_.back());
    for (std::size_t i = 1; i < M; ++i) {
      const double g = g_[i];
      top = std::max(top, g);
      bottom = std::min(bottom, g);
      if (g > g_[i - 1] && g >= g_[i + 1]) top = std::max(top, Refine(squaredAt, i, 1));
      if (wantMin && g < g_[i - 1] && g <= g_[i + 1]) bottom = std::min(bottom, -Refine(squaredAt, i, -1));
    }
    return {std::sqrt(static_cast<long double>(top)), std::sqrt(static_cast<long double>(bottom))};
  }

  // Grid points kLanes at once, each of them as SquaredGain has it.
  void SquaredGains(const Lanes& freqHz, double* out) {
    const Lanes w = scale_ * freqHz;
    Lanes num = Lanes{} + 1, den = num;
    if (sampled_) {
      Lanes s1, sh2;
      for (std::size_t l = 0; l < kLanes; ++l) {
        const double sh = std::sin(w[l] / 2);
        s1[l] = 2 * sh * std::cos(w[l] / 2);
        sh2[l] = sh * sh;
      }
      const Lanes s12 = s1 * s1;
      for (std::size_t k = 0; k < n_; ++k) {
        const GainSquaresOf<Lanes> g = StageGainSquaresNearOne(a_[k], s1, sh2, s12);
        num *= g.num;
        den *= g.den;
      }
    } else {
      const Lanes w2 = w * w;
      for (std::size_t k = 0; k < n_; ++k) {
        const Coefficients& a = a_[k];
        const GainSquaresOf<Lanes> g = StageGainSquaresS(order_[k], a[0], a[1], a[2], a[3], a[4], w, w2);
        num *= g.num;
        den *= g.den;
      }
    }
    const Lanes p = num / den;
    for (std::size_t l = 0; l < kLanes; ++l)
      out[l] = InRange(num[l]) && InRange(den[l]) && InRange(p[l]) ? p[l] : SquaredGain(freqHz[l]);
  }

  double SquaredGain(double freqHz) {
    const double w = scale_ * freqHz;  // s: w / ref; z: wT
    double num = 1, den = 1;
    auto stages = [&](auto stage) {
      for (std::size_t k = 0; k < n_; ++k) {
        const GainSquares g = stage(order_[k], a_[k]);
        num *= g.num;
        den *= g.den;
      }
    };
    if (sampled_) {
      const double sh = std::sin(w / 2), s1 = 2 * sh * std::cos(w / 2), sh2 = sh * sh, s12 = s1 * s1;
      stages([&](int, const Coefficients& a) { return StageGainSquaresNearOne(a, s1, sh2, s12); });
    } else {
      const double w2 = w * w;
      stages([&](int order, const Coefficients& a) { return StageGainSquaresS(order, a[0], a[1], a[2], a[3], a[4], w, w2); });
    }
    const double p = num / den;
    if (InRange(num) && InRange(den) && InRange(p)) return p;
    // The products alone may leave the range where the gain does not: a stage at a time.
    double q = 1;
    for (std::size_t k = 0; k < n_; ++k) {
      const Coefficients& a = a_[k];
      if (sampled_) {
        const double sh = std::sin(w / 2), s1 = 2 * sh * std::cos(w / 2);
        const GainSquares g = StageGainSquaresNearOne(a, s1, sh * sh, s1 * s1);
        q *= g.num / g.den;
      } else {
        q *= StageGainSquaredS(order_[k], a[0], a[1], a[2], a[3], a[4], w, w * w);
      }
    }
    if (InRange(q)) return q;
    // An exact zero (a band pass at 0 Hz) is one in extended precision too.
    if (q == 0 && CascadeResponse(d_, o_, ResponseQuantity::Gain, freqHz) == 0) return 0;
    outOfRange_ = true;
    return q;
  }

  // X2 z^2 + X1 z + X0 at z = e^jwT: Re = X(1) - 2 (X2 sin^2 wT + X1 sin^2 wT/2),
  // Im = sin wT (2 X2 + X1 - 4 X2 sin^2 wT/2); a holds X(1), 2 X2 + X1, X2 of N, then of D.
  template <class T>
  static GainSquaresOf<T> StageGainSquaresNearOne(const Coefficients& a, T s1, T sh2, T s12) {
    auto squared = [&](double sum, double slope, double x2, double x1) {
      const T re = sum - 2 * (x2 * s12 + x1 * sh2), im = s1 * (slope - 4 * x2 * sh2);
      return re * re + im * im;
    };
    return {squared(a[0], a[1], a[2], a[1] - 2 * a[2]), squared(a[3], a[4], a[5], a[4] - 2 * a[5])};
  }

  static bool InRange(double v) {
    return v >= std::numeric_limits<double>::min() && v <= std::numeric_limits<double>::max();
  }

  // The largest of sign * squared gain between the grid neighbours of point i, by successive
  // parabolas through the best point and the bracket's ends, a golden-section step where a
  // parabola leaves the bracket. It stops once the step falls below 1e-7 of the two grid
  // steps, where the gain is known to far better than 1e-9 dB.
  template <class SquaredAt>
  double Refine(const SquaredAt& squaredAt, std::size_t i, int sign) const {
    double a = x_[i - 1], b = x_[i], c = x_[i + 1];
    double fa = sign * g_[i - 1], fb = sign * g_[i], fc = sign * g_[i + 1];
    const double tol = kRefineTolerance * (c - a);
    for (int step = 0; step < kMaxRefineSteps && c - a > tol; ++step) {
      const double r = (b - a) * (fb - fc), q = (b - c) * (fb - fa);
      double u = b - ((b - a) * r - (b - c) * q) / (2 * (r - q));
      const bool converged = std::abs(u - b) < tol;
      if (!(u > a && u < c)) u = b - a > c - b ? b - kGoldenStep * (b - a) : b + kGoldenStep * (c - b);
      const double fu = sign * squaredAt(u);
      if (fu >= fb) {
        (u > b ? a : c) = b;
        (u > b ? fa : fc) = fb;
        b = u;
        fb = fu;
      } else {
        (u > b ? c : a) = u;
        (u > b ? fc : fa) = fu;
      }
      if (converged) break;
    }
    return fb;
  }

  const DesignState& d_;
  const CascadeOptions& o_;
  std::size_t n_;
  bool sampled_ = false;
  bool outOfRange_ = false;
  double scale_ = 0;  // from Hz to the frequency the stages take
  std::array<int, kMaxStages> order_{};
  std::array<Coefficients, kMaxStages> a_{};
  std::vector<double> u_, x_, g_;
};

bool IsStandardType(FilterType t) {
  return t == FilterType::LowPass || t == FilterType::HighPass || t == FilterType::BandPass ||
         t == FilterType::BandReject;
}

// The figures with `search(o, band, wantMin)` finding a band's extremes.
template <class Search>
AchievedFigures Measure(const DesignState& d, Search&& search) {
  AchievedFigures a;
  if (!IsStandardType(d.FilterType) || d.Approximation == Approximation::None) return a;
  if (d.StageCount < 1 || d.StageCount > kMaxStages) return a;
  // Edges that break the rules (the values of a refused Find Order) are no specification
  // to measure against.
  if (!CheckSpecification(d)) return a;
  const bool sampled = d.DataType == DataType::Sampled;
  if (sampled && !(d.ClockFreq > 0 && CheckClock(d))) return a;

  CascadeOptions o;
  o.domain = sampled ? ResponseDomain::Z : ResponseDomain::S;
  o.stageCount = d.StageCount;
  // Upwards the z domain ends at half the clock; the s domain never does.
  const long double nyquist = d.ClockFreq / 2.0L;
  auto upFrom = [&](long double edgeHz) { return sampled ? Band{edgeHz, nyquist} : Band{edgeHz, 0, true}; };

  std::vector<Band> pass, stop;
  switch (d.FilterType) {
    case FilterType::LowPass:
      pass = {{0, d.PassBandCutoff}};
      stop = {upFrom(d.StopBandCutoff)};
      break;
    case FilterType::HighPass:
      pass = {upFrom(d.PassBandCutoff)};
      stop = {{0, d.StopBandCutoff}};
      break;
    case FilterType::BandPass:
      pass = {{d.LowerPassBandCutoff, d.UpperPassBandCutoff}};
      stop = {{0, d.LowerStopBandCutoff}, upFrom(d.UpperStopBandCutoff)};
      break;
    case FilterType::BandReject:
      pass = {{0, d.LowerPassBandCutoff}, upFrom(d.UpperPassBandCutoff)};
      stop = {{d.LowerStopBandCutoff, d.UpperStopBandCutoff}};
      break;
    case FilterType::NonStandard:
      return a;
  }

  Extremes inPass, inStop;
  for (const Band& b : pass) {
    const Extremes e = search(o, b, true);
    inPass.max = std::max(inPass.max, e.max);
    inPass.min = std::min(inPass.min, e.min);
  }
  for (const Band& b : stop) inStop.max = std::max(inStop.max, search(o, b, false).max);

  // A pass band without gain, a stop band without any, or stages that give no number leave
  // nothing to measure.
  if (!(inPass.min > 0) || !(inStop.max > 0)) return a;
  const double ripple = static_cast<double>(GainDb(inPass.max) - GainDb(inPass.min));
  const double atten = static_cast<double>(GainDb(inPass.max) - GainDb(inStop.max));
  if (!std::isfinite(ripple) || !std::isfinite(atten)) return a;

  a.measured = true;
  a.rippleDb = ripple;
  a.attenDb = atten;
  a.rippleMet = a.rippleDb <= d.PassBandRipple + kAchievedToleranceDb;
  a.attenMet = a.attenDb >= d.StopBandAtten - kAchievedToleranceDb;
  return a;
}

}  // namespace

AchievedFigures MeasureAchieved(const DesignState& d) {
  std::optional<FastSearch> fast;
  return Measure(d, [&](const CascadeOptions& o, const Band& b, bool wantMin) {
    if (!fast) fast.emplace(d, o);
    return (*fast)(b, wantMin);
  });
}

AchievedFigures MeasureAchievedExtended(const DesignState& d) {
  return Measure(d, [&](const CascadeOptions& o, const Band& b, bool wantMin) { return ExtendedSearch(d, o, b, wantMin); });
}

}  // namespace talverne
