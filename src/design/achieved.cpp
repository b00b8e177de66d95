#include "design/achieved.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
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
constexpr double kRefineTolerance = 1e-6;
constexpr int kMaxRefineSteps = 40;
constexpr double kGoldenStep = 0.3819660112501051;
// A refinement ends where the parabola through its bracket promises no more than this
// fraction above the best point.
constexpr double kSettled = 1e-14;
// An extreme whose neighbours differ from it by no more than this fraction is rounding.
constexpr double kFlatExtreme = 1e-13;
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

// Grid points kLanes at a time, in a vector of the compiler's: AVX instructions where the
// processor has them (the clone is chosen when the program starts), pairs of SSE2 ones
// elsewhere, with the same results either way (no fused multiply-add, nothing reordered).
constexpr std::size_t kLanes = 4;
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));
using Coefficients = std::array<double, 10>;  // z: see NearOneTerms; s: see GridStages::StageS

// What a z-domain stage reads of wT: sin wT, sin^2 wT/2 and sin^2 wT.
template <class T>
struct ZTerms {
  T s1, sh2, s12;
};

constexpr std::array<double, 19> kInverseFactorials = [] {
  std::array<double, 19> f{};
  double n = 1;
  for (std::size_t k = 0; k < f.size(); ++k) {
    if (k > 0) n *= static_cast<double>(k);
    f[k] = 1 / n;
  }
  return f;
}();

// From wT in [0, pi] (the z domain ends at half the clock) through the sine and cosine of
// wT/4, within [0, pi/4] where their Taylor series to the 18th power are good to the last
// bit of a double: a few vector operations instead of a library sine and cosine per point.
template <class T>
[[gnu::always_inline]] inline ZTerms<T> ZTermsOf(T wT) {
  const T y = wT / 4, y2 = y * y;
  T s = T{} + kInverseFactorials[17], c = T{} + kInverseFactorials[18];
  for (std::size_t n = 17; n > 1; n -= 2) {
    s = kInverseFactorials[n - 2] - y2 * s;
    c = kInverseFactorials[n - 1] - y2 * c;
  }
  s *= y;
  c = 1 - y2 * c;
  const T sh = 2 * s * c, ch = (c - s) * (c + s);  // of wT/2
  const T s1 = 2 * sh * ch;
  return {s1, sh * sh, s1 * s1};
}

// X2 z^2 + X1 z + X0 at z = e^jwT: Re = X(1) - 2 (X2 sin^2 wT + X1 sin^2 wT/2),
// Im = sin wT (2 X2 + X1 - 4 X2 sin^2 wT/2). Five terms of X: X(1), -2 X2, -2 X1, 2 X2 + X1,
// -4 X2 (the sums in extended precision, where an oversampled design's terms cancel).
void NearOneTerms(long double X2, long double X1, long double X0, double* terms) {
  const double x2 = static_cast<double>(X2), slope = static_cast<double>(2 * X2 + X1);
  terms[0] = static_cast<double>(X2 + X1 + X0);
  terms[1] = -2 * x2;
  terms[2] = -2 * (slope - 2 * x2);
  terms[3] = slope;
  terms[4] = -4 * x2;
}
template <class T>
[[gnu::always_inline]] inline GainSquaresOf<T> StageGainSquaresNearOne(const Coefficients& a, const ZTerms<T>& z) {
  const T reN = a[0] + (a[1] * z.s12 + a[2] * z.sh2), imN = z.s1 * (a[3] + a[4] * z.sh2);
  const T reD = a[5] + (a[6] * z.s12 + a[7] * z.sh2), imD = z.s1 * (a[8] + a[9] * z.sh2);
  return {reN * reN + imN * imN, reD * reD + imD * imD};
}

// The stages of a cascade in the units the grid takes: s, w / (their mean resonance);
// z, wT.
struct GridStages {
  bool sampled = false;
  double scale = 0;  // from Hz to those units
  std::size_t count = 0;
  std::array<int, kMaxStages> order{};
  std::array<Coefficients, kMaxStages> a{};
  // How a second-order s-domain numerator reads: (K0 - K2 v)^2 + K1^2 v in general (and
  // for every first-order stage), the square of K0 - K2 v where K1 = 0 (transmission
  // zeros), K1^2 v where K0 = K2 = 0 (an all-pole band pass).
  enum class Numerator : std::uint8_t { General, Square, Band };
  std::array<Numerator, kMaxStages> numerator{};

  // One s-domain stage's squared numerator and denominator at v = w^2:
  // (K0 - K2 v)^2 + K1^2 v over (Wo^2 - v)^2 + (Wo/Q)^2 v; first order K0^2 + K1^2 v over
  // v + Wo^2.
  template <class T>
  [[gnu::always_inline]] GainSquaresOf<T> StageS(std::size_t k, T v) const {
    const Coefficients& c = a[k];
    if (order[k] == 1) return {c[0] + c[1] * v, v + c[2]};
    const T reN = c[0] - c[3] * v, reD = c[2] - v;
    return {reN * reN + c[1] * v, reD * reD + c[4] * v};
  }

  // The squares of the cascade's numerator and denominator at w.
  template <class T>
  [[gnu::always_inline]] GainSquaresOf<T> At(T w) const {
    GainSquaresOf<T> g{T{} + 1, T{} + 1};
    auto take = [&g](const GainSquaresOf<T>& s) {
      g.num *= s.num;
      g.den *= s.den;
    };
    if (sampled) {
      const ZTerms<T> z = ZTermsOf(w);
      for (std::size_t k = 0; k < count; ++k) take(StageGainSquaresNearOne(a[k], z));
    } else {
      // As StageS has them, with the numerators that are squares multiplied unsquared and
      // their product squared once: fewer operations a stage.
      const T v = w * w;
      T roots = T{} + 1;
      for (std::size_t k = 0; k < count; ++k) {
        const Coefficients& c = a[k];
        switch (numerator[k]) {
          // StageS's numerator, unused there, is left out by the compiler.
          case Numerator::Square:
            roots *= c[0] - c[3] * v;
            g.den *= StageS(k, v).den;
            break;
          case Numerator::Band: take({c[1] * v, StageS(k, v).den}); break;
          case Numerator::General: take(StageS(k, v)); break;
        }
      }
      g.num *= roots * roots;
    }
    return g;
  }
};

// The cascade's squared gain at the grid points x = xLow + (1 - xLow) u, u[0..blocks *
// kLanes): at the frequencies loHz + x spanHz, or loHz / x towards infinity. Writes x and
// the gains, NaN where a point's products or gain leave the normal range of double; false
// when there is any such point.
__attribute__((target_clones("avx2", "default"))) bool GridSquares(const GridStages& stages, const double* u,
                                                                    std::size_t blocks, double xLow, double loHz,
                                                                    double spanHz, bool toInfinity, double* x,
                                                                    double* gain) {
  const double least = std::numeric_limits<double>::min(), most = std::numeric_limits<double>::max();
  using Mask = decltype(Lanes{} < Lanes{});
  Mask all = Lanes{} == 0;  // every lane true
  for (std::size_t k = 0; k < blocks * kLanes; k += kLanes) {
    Lanes us;
    std::memcpy(&us, u + k, sizeof us);
    const Lanes xs = xLow + (1 - xLow) * us;
    const Lanes f = toInfinity ? loHz / xs : loHz + xs * spanHz;
    const GainSquaresOf<Lanes> g = stages.At(stages.scale * f);
    const Lanes p = g.num / g.den;
    const Mask inRange =
        (g.num >= least) & (g.num <= most) & (g.den >= least) & (g.den <= most) & (p >= least) & (p <= most);
    all &= inRange;
    const Lanes marked = inRange ? p : std::numeric_limits<double>::quiet_NaN();
    std::memcpy(x + k, &xs, sizeof xs);
    std::memcpy(gain + k, &marked, sizeof marked);
  }
  bool every = true;
  for (std::size_t l = 0; l < kLanes; ++l) every = every && all[l] != 0;
  return every;
}

// The grid points 1..M-1 that are local extremes of g, in order: a largest value lies above
// the one before and not below the one after, a least one (looked for with wantMin) the
// reverse. Writes 2 i for a largest value at i, 2 i + 1 for a least one; returns how many.
// g holds at least M + kLanes values.
__attribute__((target_clones("avx2", "default"))) std::size_t LocalExtremes(const double* g, std::size_t M,
                                                                             bool wantMin, std::size_t* found) {
  std::size_t n = 0;
  for (std::size_t i = 1; i < M; i += kLanes) {
    Lanes before, at, after;
    std::memcpy(&before, g + i - 1, sizeof before);
    std::memcpy(&at, g + i, sizeof at);
    std::memcpy(&after, g + i + 1, sizeof after);
    const auto largest = (at > before) & (at >= after);
    const auto least = wantMin ? (at < before) & (at <= after) : largest & 0;
    const auto any = largest | least;
    std::uint64_t bits[kLanes];
    static_assert(sizeof bits == sizeof any);
    std::memcpy(bits, &any, sizeof bits);
    if ((bits[0] | bits[1] | bits[2] | bits[3]) == 0) continue;
    for (std::size_t l = 0; l < kLanes && i + l < M; ++l) {
      if (largest[l]) found[n++] = 2 * (i + l);
      if (least[l]) found[n++] = 2 * (i + l) + 1;
    }
  }
  return n;
}

// The largest and least squared gain on the same grid and extremes as ExtendedSearch, in
// double: the stages' squares multiplied as numerators and denominators, one division per
// point, the grid's cosines by rotation and the extremes refined by parabolas. A point whose
// products leave the normal range of double is taken a stage at a time; a band whose gain
// itself leaves it (beyond what a search for the largest may pass over) is searched by
// ExtendedSearch instead.
// (1 - cos(pi k / M)) / 2 for k = 0..M, M = 64 points a stage, each half from its own end
// so both ends are exact; padded to whole blocks of kLanes with the last point. Formed once
// per stage count: the rotation is a chain of M / 2 dependent steps.
const std::vector<double>& CosineGrid(int stages) {
  static thread_local std::array<std::vector<double>, kMaxStages + 1> grids;
  std::vector<double>& u = grids[static_cast<std::size_t>(std::clamp(stages, 1, kMaxStages))];
  if (!u.empty()) return u;
  const int M = kPointsPerStage * std::clamp(stages, 1, kMaxStages);
  u.resize(static_cast<std::size_t>(M) + 1);
  const double step = std::numbers::pi / M, cs = std::cos(step), sn = std::sin(step);
  double c = 1, s = 0;
  for (int k = 0; 2 * k <= M; ++k) {
    u[static_cast<std::size_t>(k)] = (1 - c) / 2;
    u[static_cast<std::size_t>(M - k)] = (1 + c) / 2;
    const double next = c * cs - s * sn;
    s = s * cs + c * sn;
    c = next;
  }
  u.resize((u.size() + kLanes - 1) / kLanes * kLanes, u.back());
  return u;
}

class FastSearch {
 public:
  FastSearch(const DesignState& d, const CascadeOptions& o)
      : d_(d),
        o_(o),
        u_(CosineGrid(o.stageCount)),
        points_(static_cast<std::size_t>(kPointsPerStage * std::clamp(o.stageCount, 1, kMaxStages)) + 1) {
    GridStages& g = stages_;
    g.count = static_cast<std::size_t>(std::clamp(o.stageCount, 0, kMaxStages));
    g.sampled = o.domain == ResponseDomain::Z;
    // The s domain in units of a power of two near the stages' mean resonance, so the
    // products of up to 30 stages stay within range far up the stop band, and the scaling
    // itself is exact.
    const int n = static_cast<int>(g.count);
    int exponents = 0;
    bool usable = n > 0;
    for (int i = 1; i <= n; ++i) {
      const double Wo = d.Wo[i];
      if (Wo > 0 && std::isfinite(Wo))
        exponents += std::ilogb(Wo);
      else
        usable = false;
    }
    const long double ref = usable ? std::ldexp(1.0L, exponents / n) : 1;
    g.scale = static_cast<double>(g.sampled ? 2 * kPi / d.ClockFreq : 2 * kPi / ref);
    for (int i = 1; i <= n; ++i) {
      const std::size_t k = static_cast<std::size_t>(i - 1);
      g.order[k] = d.StageOrder[i];
      if (g.sampled) {
        const bool first = g.order[k] == 1;
        NearOneTerms(first ? 0 : d.N2[i], d.N1[i], d.N0[i], &g.a[k][0]);
        NearOneTerms(first ? 0 : d.D2[i], d.D1[i], d.D0[i], &g.a[k][5]);
      } else {
        // The squares in extended precision, rounded once; as StageS reads them.
        const long double K1 = d.K1[i] / ref, K0 = d.K0[i] / (ref * ref), Wo = d.Wo[i] / ref;
        if (g.order[k] == 1) {
          g.a[k] = {static_cast<double>(K0 * K0), static_cast<double>(K1 * K1), static_cast<double>(Wo * Wo)};
        } else {
          const long double bandwidth = Wo / d.Q[i];
          g.a[k] = {static_cast<double>(K0), static_cast<double>(K1 * K1), static_cast<double>(Wo * Wo),
                    static_cast<double>(d.K2[i]), static_cast<double>(bandwidth * bandwidth)};
          const Coefficients& c = g.a[k];
          g.numerator[k] = c[1] == 0                 ? GridStages::Numerator::Square
                           : c[0] == 0 && c[3] == 0 ? GridStages::Numerator::Band
                                                    : GridStages::Numerator::General;
        }
      }
    }
    const std::size_t padded = u_.size();
    x_.resize(padded);
    g_.resize(padded + kLanes);  // LocalExtremes reads a block beyond
    extremes_.resize(points_);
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
    maxOnly_ = !wantMin;
    const double lo = static_cast<double>(b.loHz), hi = static_cast<double>(b.hiHz);
    const double xLow = b.toInfinity ? static_cast<double>(1 / kInfiniteReach) : 0.0;
    auto freqAt = [&](double x) { return b.toInfinity ? lo / x : lo + x * (hi - lo); };
    auto squaredAt = [&](double x) { return SquaredGain(freqAt(x)); };
    const std::size_t M = points_ - 1;
    if (!GridSquares(stages_, u_.data(), u_.size() / kLanes, xLow, lo, hi - lo, b.toInfinity, x_.data(), g_.data())) {
      for (std::size_t k = 0; k <= M; ++k) {
        if (std::isnan(g_[k])) g_[k] = SquaredGain(freqAt(x_[k]));
      }
    }
    // The grid's largest and least values lie at its ends or at its local extremes, and a
    // refinement only rises (falls) from its grid point: no other point needs a look.
    double top = std::max(g_.front(), g_[M]), bottom = std::min(g_.front(), g_[M]);
    const std::size_t count = LocalExtremes(g_.data(), M, wantMin, extremes_.data());
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t i = extremes_[k] / 2;
      if (extremes_[k] % 2 == 0)
        top = std::max(top, Refine(squaredAt, i, 1));
      else
        bottom = std::min(bottom, -Refine(squaredAt, i, -1));
    }
    if (!InRange(top)) outOfRange_ = true;  // the largest itself passed over
    return {std::sqrt(static_cast<long double>(top)), std::sqrt(static_cast<long double>(bottom))};
  }

  double SquaredGain(double freqHz) {
    const GridStages& st = stages_;
    const double w = st.scale * freqHz;  // s: w / ref; z: wT
    const GainSquares g = st.At(w);
    const double p = g.num / g.den;
    if (InRange(g.num) && InRange(g.den) && InRange(p)) return p;
    // The products alone may leave the range where the gain does not: a stage at a time,
    // the running product kept as a fraction and a power of two.
    const ZTerms<double> z = st.sampled ? ZTermsOf(w) : ZTerms<double>{};
    double q = 1;
    int exponent = 0;
    for (std::size_t k = 0; k < st.count; ++k) {
      const GainSquares s = st.sampled ? StageGainSquaresNearOne(st.a[k], z) : st.StageS(k, w * w);
      int e = 0;
      q = std::frexp(q * (s.num / s.den), &e);
      exponent += e;
    }
    const double gain = std::ldexp(q, exponent);
    if (InRange(gain)) return gain;
    // A gain below the least normal double cannot be a band's largest unless all of the
    // band's are (Search looks): a search for the largest alone passes over it. Far up an
    // order-30 stop band this spares the band its search in extended precision.
    if (maxOnly_ && q >= 0 && gain < std::numeric_limits<double>::min()) return 0;
    // An exact zero (a band pass at 0 Hz) is one in extended precision too.
    if (q == 0 && CascadeResponse(d_, o_, ResponseQuantity::Gain, freqHz) == 0) return 0;
    outOfRange_ = true;
    return gain;
  }

  static bool InRange(double v) {
    return v >= std::numeric_limits<double>::min() && v <= std::numeric_limits<double>::max();
  }

  // The largest of sign * squared gain between the grid neighbours of point i, by successive
  // parabolas through the best point and the bracket's ends, a golden-section step where a
  // parabola leaves the bracket. It stops once the step falls below 1e-6 of the two grid
  // steps or the parabola promises next to nothing more, where the gain is known to far
  // better than 1e-9 dB.
  template <class SquaredAt>
  double Refine(const SquaredAt& squaredAt, std::size_t i, int sign) const {
    double a = x_[i - 1], b = x_[i], c = x_[i + 1];
    double fa = sign * g_[i - 1], fb = sign * g_[i], fc = sign * g_[i + 1];
    // An extreme within rounding of both neighbours (the flat top of a Butterworth pass band,
    // a stop band's tail) is as flat as the arithmetic: between them it lies within about
    // that much of the grid, far below 1e-9 dB, and a parabola through noise would not settle.
    const double flat = kFlatExtreme * std::abs(fb);
    if (std::abs(fb - fa) <= flat && std::abs(fb - fc) <= flat) return fb;
    const double tol = kRefineTolerance * (c - a);
    for (int step = 0; step < kMaxRefineSteps && c - a > tol; ++step) {
      const double r = (b - a) * (fb - fc), q = (b - c) * (fb - fa);
      const double n = (b - a) * r - (b - c) * q, m = r - q;
      double u = b - n / (2 * m);
      // The parabola through the bracket peaks n^2 / (4 (b - a)(c - b)(c - a) m) above the
      // best point (m > 0: it opens downwards); where that is below kSettled of it, the best
      // point is the extreme to far better than 1e-9 dB.
      if (m > 0 && u > a && u < c && n * n <= 4 * kSettled * std::abs(fb) * (b - a) * (c - b) * (c - a) * m) break;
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
  GridStages stages_;
  bool outOfRange_ = false;
  bool maxOnly_ = false;  // the band searched for its largest gain alone
  const std::vector<double>& u_;  // CosineGrid's
  std::size_t points_;            // of the grid; its vectors are padded to whole blocks
  std::vector<double> x_, g_;
  std::vector<std::size_t> extremes_;  // as LocalExtremes writes them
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
