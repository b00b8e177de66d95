#include "design/synthesis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>

#include "numerics/response.h"
#include "numerics/s_to_z.h"
#include "numerics/special_functions.h"
#include "optimize/equalizer.h"

namespace talverne {

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

bool IsBand(FilterType t) { return t == FilterType::BandPass || t == FilterType::BandReject; }

// A pole pair sigma +- j omega (sigma < 0) as a second-order stage, a real pole as first.
void SetStageFromPole(DesignState& d, int i, long double sigma, long double omega) {
  if (std::fabs(omega) < 1e-6L) {
    d.StageOrder[i] = 1;
    d.Wo[i] = static_cast<double>(std::fabs(sigma));
    d.Q[i] = 0.0;
  } else {
    const long double wo = std::sqrt(sigma * sigma + omega * omega);
    d.StageOrder[i] = 2;
    d.Wo[i] = static_cast<double>(wo);
    d.Q[i] = static_cast<double>(-wo / (2.0L * sigma));
  }
}

long double EpsilonSquared(long double apDb) { return Power(10.0L, apDb / 10.0L) - 1.0L; }

// cos and sin of (2k - 1) pi / (2N), k = 1..count, the angles of every all-pole and inverse
// prototype: by rotation from two library calls, in extended precision, where the error
// after 30 steps stays some hundred times below a unit in the last place of double.
struct HalfAngles {
  std::array<long double, kMaxStandardOrder + 1> cos{}, sin{};
};
HalfAngles HalfAnglesOf(int N, int count) {
  // The rotation's seeds depend on N alone: formed once for every order a design can have.
  struct Seeds {
    long double c1, s1, c2, s2;
  };
  auto seedsOf = [](int n) {
    return Seeds{std::cos(kPi / (2 * n)), std::sin(kPi / (2 * n)), std::cos(kPi / n), std::sin(kPi / n)};
  };
  static const auto kSeeds = [&seedsOf] {
    std::array<Seeds, kMaxStandardOrder + 1> t{};
    for (int n = 1; n <= kMaxStandardOrder; ++n) t[static_cast<std::size_t>(n)] = seedsOf(n);
    return t;
  }();
  const Seeds seeds = N >= 1 && N <= kMaxStandardOrder ? kSeeds[static_cast<std::size_t>(N)] : seedsOf(N);
  const long double c2 = seeds.c2, s2 = seeds.s2;
  HalfAngles a;
  long double c = seeds.c1, s = seeds.s1;
  for (int k = 1; k <= count; ++k) {
    a.cos[static_cast<std::size_t>(k)] = c;
    a.sin[static_cast<std::size_t>(k)] = s;
    const long double next = c * c2 - s * s2;
    s = s * c2 + c * s2;
    c = next;
  }
  return a;
}

// Polynomials in ascending powers, long enough for the products of an order-30 prototype.
using Poly = std::array<long double, kPolyListSize>;

Poly Constant(long double c) {
  Poly p{};
  p[0] = c;
  return p;
}

// p (of the given degree, zero above it) times (x + c); the degree rises by one.
void MultiplyLinear(Poly& p, int& degree, long double c) {
  ++degree;
  p[static_cast<std::size_t>(degree)] = p[static_cast<std::size_t>(degree - 1)];
  for (int k = degree - 1; k >= 1; --k)
    p[static_cast<std::size_t>(k)] = p[static_cast<std::size_t>(k - 1)] + c * p[static_cast<std::size_t>(k)];
  p[0] = c * p[0];
}

// All n roots of a polynomial with leading coefficient `lead`, given as a function in
// product form, by simultaneous (Durand-Kerner) iteration; false when it does not settle.
//
// The elliptic poles come from such forms rather than from expanded coefficients: near a
// pole the two terms of P + K R cancel, and in product form each term keeps its full
// precision, while the expanded polynomial of a high order loses its high-Q poles (order
// 24 with a ratio of 1.2 already gets a Q of thousands for one of about 200 when its
// coefficients are merely rounded to extended precision).
template <class F>
bool ProductFormRoots(int n, std::complex<long double> lead, F value, std::complex<long double>* roots) {
  using C = std::complex<long double>;
  // Distinct, unsymmetric starts near the unit circle, where the poles lie.
  const C start(0.4L, 0.9L);
  C power = 1.0L;
  for (int i = 1; i <= n; ++i) {
    power *= start;
    roots[i] = power;
  }
  for (int iteration = 0; iteration < 2000; ++iteration) {
    // Squared relative step sizes: the same test as on the steps themselves, without a
    // square root per root.
    long double largest = 0.0L;
    for (int i = 1; i <= n; ++i) {
      C denominator = lead;
      for (int k = 1; k <= n; ++k)
        if (k != i) denominator *= roots[i] - roots[k];
      if (denominator == 0.0L) return false;
      const C step = value(roots[i]) / denominator;
      roots[i] -= step;
      largest = std::max(largest, std::norm(step) / std::max(std::norm(roots[i]), 1e-60L));
    }
    if (!std::isfinite(largest)) return false;
    if (largest < 1e-34L) return true;
  }
  return false;
}

}  // namespace

void ButterworthPoles(DesignState& d, int N, long double apDb) {
  const int h = (N + 1) / 2;
  const long double r = Power(EpsilonSquared(apDb), -1.0L / (2 * N));
  const HalfAngles angle = HalfAnglesOf(N, h);
  for (int i = 1; i <= h; ++i) {
    const auto k = static_cast<std::size_t>(h - i + 1);
    SetStageFromPole(d, i, -r * angle.sin[k], r * angle.cos[k]);
    d.ZeroFreq[i] = 0.0;
  }
}

void ChebyshevPoles(DesignState& d, int N, long double apDb) {
  const int h = (N + 1) / 2;
  const long double eps = std::sqrt(EpsilonSquared(apDb));
  const long double g = Power(1.0L / eps + std::sqrt(1.0L / (eps * eps) + 1.0L), 1.0L / N);
  const HalfAngles angle = HalfAnglesOf(N, h);
  for (int i = 1; i <= h; ++i) {
    const auto k = static_cast<std::size_t>(i);
    SetStageFromPole(d, i, -0.5L * angle.sin[k] * (g - 1.0L / g), 0.5L * angle.cos[k] * (g + 1.0L / g));
    d.ZeroFreq[i] = 0.0;
  }
}

void InverseChebyshevPoles(DesignState& d, int N, long double ratio, long double apDb) {
  const int h = (N + 1) / 2;
  const long double ws = ratio;
  const long double eps = std::sqrt(EpsilonSquared(apDb));
  const long double delta = 1.0L / (eps * Cosh(N * Acosh(ws)));
  // Zeros in descending frequency; the first-order stage of an odd order has none.
  const int m = N / 2;
  const int first = N % 2 == 1 ? 2 : 1;
  const HalfAngles angle = HalfAnglesOf(N, h);
  for (int i = 1; i <= m; ++i)
    d.ZeroFreq[first + i - 1] = static_cast<double>(ws / std::fabs(angle.cos[static_cast<std::size_t>(m - i + 1)]));
  const long double a = Asinh(1.0L / delta) / N;
  const auto [sinhA, coshA] = SinhCosh(a);
  for (int i = 1; i <= h; ++i) {
    const auto k = static_cast<std::size_t>(h - i + 1);
    const long double sigma = -sinhA * angle.sin[k];
    const long double omega = -coshA * angle.cos[k];
    if (std::fabs(omega) <= 1e-6L) {
      d.StageOrder[i] = 1;
      d.Wo[i] = static_cast<double>(ws / std::fabs(sigma));
      d.Q[i] = 0.0;
    } else {
      const long double wo = ws / std::sqrt(sigma * sigma + omega * omega);
      d.StageOrder[i] = 2;
      d.Wo[i] = static_cast<double>(wo);
      d.Q[i] = static_cast<double>(-ws / (2.0L * wo * sigma));
    }
  }
}

bool EllipticPoles(DesignState& d, int N, long double ratio, long double apDb) {
  const double ws = static_cast<double>(ratio);
  const double eps2 = std::expm1(static_cast<double>(apDb) * (std::numbers::ln10 / 10.0));
  if (!(N >= 1 && N <= kMaxStandardOrder) || !(ws > 1.0) || !std::isfinite(ws) || !(eps2 > 0.0) ||
      !std::isfinite(eps2))
    return false;
  const int m = N / 2;
  const bool odd = N % 2 == 1;
  // Modulus k = 1 / ws and its complement, which stays accurate for a ratio near 1.
  const double k = 1.0 / ws;
  const double kc = std::sqrt((ws - 1.0) / ws * ((ws + 1.0) / ws));
  const LandenChain chainK = DescendingLanden(k, kc);
  const LandenChain chainKc = DescendingLanden(kc, k);

  // The elliptic rational function of order N has its pass band extremes at cd(u K, k) and
  // its poles at ws / cd(u K, k), u = (2i - 1) / N; the degree equation gives the modulus k1
  // of its values, k1 = k^N prod sn^4(u K, k).
  std::array<JacobiValues, kMaxStandardOrder / 2 + 1> at{};
  double k1 = std::pow(k, N);
  for (int i = 1; i <= m; ++i) {
    const JacobiValues v = JacobiAtFraction(chainK, static_cast<double>(2 * i - 1) / N,
                                            static_cast<double>(N - 2 * i + 1) / N);
    at[static_cast<std::size_t>(i)] = v;
    k1 *= (v.sn * v.sn) * (v.sn * v.sn);
  }
  const double k1c = N == 1 ? kc : std::sqrt((1.0 - k1) * (1.0 + k1));
  // The poles lie at j cd((u - j v) K, k) where the function reaches j / eps: v K = x K' with
  // sn(j x K1 N K' / K, k1) = j / eps by the degree equation N K' / K = K1' / K1.
  const double y = 1.0 / std::sqrt(eps2);
  const LandenChain chainK1 = DescendingLanden(k1, k1c, 1e-9 / std::max(1.0, y));
  const double x = InverseScOverK(chainK1, y) * (Agm(1.0, k) / Agm(1.0, kc)) / N;
  const JacobiValues b = JacobiAtFraction(chainKc, x, 1.0 - x);

  // cd(a - j b) by the addition theorem, with s, c, d at a (modulus k) and s1, c1, d1 at b
  // (modulus k'): every term a product or a sum of positive terms, so that the small real
  // part of a high-Q pole keeps its relative accuracy.
  const double s1 = b.sn, c1 = b.cn, d1 = b.dn;
  int stage = 0;
  if (odd) SetStageFromPole(d, ++stage, -s1 / c1, 0.0L);  // u = 1: the real pole, -sc(b, k')
  if (odd) d.ZeroFreq[stage] = 0.0;
  // Pairs in rising Q (u falling towards 0), each with its own zero, which falls as Q rises.
  for (int i = m; i >= 1; --i) {
    const JacobiValues& a = at[static_cast<std::size_t>(i)];
    const double s = a.sn, c = a.cn, dn = a.dn;
    const double delta = c1 * c1 + k * k * s * s * s1 * s1;
    const double den = dn * dn * c1 * c1 * d1 * d1 + (k * k) * (k * k) * s * s * c * c * s1 * s1;
    const double sigma = -(kc * kc) * s * s1 * c1 * delta / den;
    const double omega = c * dn * d1 * delta / den;
    SetStageFromPole(d, ++stage, sigma, omega);
    d.ZeroFreq[stage] = ws * dn / c;
  }
  d.StageCount = static_cast<std::int16_t>(stage);
  for (int i = 1; i <= d.StageCount; ++i)
    if (!std::isfinite(d.Wo[i]) || !std::isfinite(d.Q[i]) || !std::isfinite(d.ZeroFreq[i]) || d.Wo[i] <= 0.0)
      return false;
  return true;
}

bool EllipticPolesByRefinement(DesignState& d, int N, long double ratio, long double apDb) {
  const long double ws = ratio;
  const long double eps = std::sqrt(EpsilonSquared(apDb));
  const int m = N / 2;
  const bool odd = N % 2 == 1;
  std::array<long double, kMaxStandardOrder + 1> Z{}, X{}, Y{};  // 1..m
  std::array<Complex, kPolyListSize + 1> roots{};

  for (int i = 1; i <= m; ++i) Z[i] = ws / std::fabs(std::cos((2 * i - 1) * kPi / (2 * N)));

  // Refine the zeros: at least 10 passes, then on until they settle. The refinement
  // converges only linearly, and the slower the closer the ratio is to 1: after 10 passes
  // a ratio of 1.001 still leaves the pass band up to 0.75 dB above its ripple.
  constexpr int kMinPasses = 10, kMaxPasses = 20000;
  Poly E = Constant(1.0L);
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    for (int i = 1; i <= m; ++i) X[i] = std::sqrt(1.0L - 1.0L / (Z[i] * Z[i]));
    // Only the entries up to the degree reached are formed; the list was zero beyond it.
    int degree = 0;
    E[0] = 1.0L;
    if (odd) MultiplyLinear(E, degree, 1.0L);
    for (int i = 1; i <= m; ++i) {
      MultiplyLinear(E, degree, X[i]);
      MultiplyLinear(E, degree, X[i]);
    }
    for (int k = 1; k <= degree; k += 2) E[static_cast<std::size_t>(k)] = 0.0L;
    if (m == 0) break;
    if (!PolyRoots(2 * m, E.data(), roots.data())) return false;
    long double change = 0.0L;
    for (int i = 1; i <= m; ++i) {
      const long double b = roots[2 * i].im;
      Y[i] = 1.0L / std::sqrt(b * b + 1.0L);
      const long double z = ws / Y[i];
      change = std::max(change, std::fabs(z - Z[i]) / z);
      Z[i] = z;
    }
    if (pass + 1 >= kMinPasses && !(change > 1e-16L)) break;
  }

  // Gain constant.
  long double S = 0.0L;
  for (int k = 0; k <= N; ++k) S += E[static_cast<std::size_t>(k)];
  long double T = 1.0L;
  for (int i = 1; i <= m; ++i) T *= Z[i] * Z[i];
  const long double K = eps * S * T;

  // Zeros to stage positions in descending frequency, whatever order the root finder gave
  // them: after the sort by ascending Q the lowest-Q pair meets the highest zero.
  std::array<long double, kMaxStandardOrder + 1> descending = Z;
  std::sort(descending.begin() + 1, descending.begin() + 1 + m, std::greater<long double>());

  using Cx = std::complex<long double>;
  std::array<Cx, kMaxStandardOrder + 1> poles{};
  if (odd) {
    // D(x) = P(x) + K R(x), P = prod(x^2 + Z^2), R = -x prod(x^2 + Y^2): its roots are the
    // poles; leading coefficient -K.
    auto D = [&](Cx x) {
      Cx p = 1.0L, r = -x;
      for (int i = 1; i <= m; ++i) {
        p *= x * x + Z[i] * Z[i];
        r *= x * x + Y[i] * Y[i];
      }
      return p + K * r;
    };
    if (!ProductFormRoots(N, Cx(-K, 0.0L), D, poles.data())) return false;
    for (int r = 1; r <= N; ++r) roots[r] = {poles[r].real(), poles[r].imag()};
    int stage = 0;
    for (int r = 1; r <= N; ++r) {
      const Complex root = roots[r];
      if (root.im > 1e-6L) {
        if (++stage > m + 1) return false;
        const long double wo = std::hypot(root.re, root.im);
        d.StageOrder[stage] = 2;
        d.Wo[stage] = static_cast<double>(wo);
        d.Q[stage] = static_cast<double>(std::fabs(wo / (2.0L * root.re)));
      } else if (std::fabs(root.im) < 1e-6L) {
        if (++stage > m + 1) return false;
        d.StageOrder[stage] = 1;
        d.Wo[stage] = static_cast<double>(std::fabs(root.re));
        d.Q[stage] = 0.0;
      }
    }
    if (stage != m + 1) return false;
    d.StageCount = static_cast<std::int16_t>(m + 1);
    d.ZeroFreq[1] = 0.0;
    for (int i = 1; i <= m; ++i) d.ZeroFreq[i + 1] = static_cast<double>(descending[i]);
  } else {
    // D(y), y = x^2, is K^2 R + P with R = prod(y + Y^2)^2, P = prod(y + Z^2)^2, that is
    // (P1 + jK R1)(P1 - jK R1) with P1 = prod(y + Z^2), R1 = prod(y + Y^2): each root of the
    // first factor stands for one conjugate pair of D; its positive-imaginary member is taken.
    const Cx jK(0.0L, K);
    auto C = [&](Cx y) {
      Cx p = 1.0L, r = 1.0L;
      for (int i = 1; i <= m; ++i) {
        p *= y + Z[i] * Z[i];
        r *= y + Y[i] * Y[i];
      }
      return p + jK * r;
    };
    if (!ProductFormRoots(m, 1.0L + jK, C, poles.data())) return false;
    for (int i = 1; i <= N / 2; ++i) {
      const Complex y{poles[i].real(), std::fabs(poles[i].imag())};
      const long double wo = std::pow(y.re * y.re + y.im * y.im, 0.25L);
      d.StageOrder[i] = 2;
      d.Wo[i] = static_cast<double>(wo);
      d.Q[i] = static_cast<double>(wo / std::sqrt(2.0L * (wo * wo + y.re)));
    }
    d.StageCount = static_cast<std::int16_t>(N / 2);
    for (int i = 1; i <= m; ++i) d.ZeroFreq[i] = static_cast<double>(descending[i]);
  }
  for (int i = 1; i <= d.StageCount; ++i)
    if (!std::isfinite(d.Wo[i]) || !std::isfinite(d.Q[i]) || d.Wo[i] <= 0.0) return false;
  return true;
}

void SortPrototypeStages(DesignState& d) {
  const int n = d.StageCount;
  // First-order stages, then those of a Q below 1e8 by ascending Q, then the rest (Q at or
  // above the bound, or not a number); each group keeps its index order among equals.
  auto group = [&d](int i) { return d.StageOrder[i] == 1 ? 0 : d.Q[i] < 1e8 ? 1 : 2; };
  auto before = [&](int a, int b) {
    const int ga = group(a), gb = group(b);
    if (ga != gb) return ga < gb;
    return ga == 1 && d.Q[a] < d.Q[b];
  };
  // Insertion sort of the indexes: stable, and at most 30 of them.
  std::array<int, kMaxStages + 1> index{};
  for (int i = 1; i <= n; ++i) {
    int k = i;
    for (; k > 1 && before(i, index[static_cast<std::size_t>(k - 1)]); --k)
      index[static_cast<std::size_t>(k)] = index[static_cast<std::size_t>(k - 1)];
    index[static_cast<std::size_t>(k)] = i;
  }
  const Slots<std::int16_t> order = d.StageOrder;
  const Slots<double> q = d.Q, wo = d.Wo;
  for (int k = 1; k <= n; ++k) {
    const int i = index[static_cast<std::size_t>(k)];
    d.StageOrder[k] = order[i];
    d.Q[k] = q[i];
    d.Wo[k] = wo[i];
  }
}

void TransformPrototype(DesignState& d, FilterType type, int& stageCount, long double referenceHz,
                        long double B) {
  const long double w0 = 2.0L * kPi * referenceHz;
  const int n = stageCount;
  // The band transformations write two stages per pole pair: read from a copy.
  Slots<std::int16_t> order = d.StageOrder;
  Slots<double> protoQ = d.Q, protoWo = d.Wo;
  auto hasZero = [&d](int i) { return d.ZeroFreq[i] > 1e-4; };

  if (type == FilterType::LowPass || type == FilterType::HighPass) {
    for (int i = 1; i <= n; ++i) {
      const long double Wo = protoWo[i];
      const long double Wz = d.ZeroFreq[i];
      const bool lowPass = type == FilterType::LowPass;
      const long double newWo = lowPass ? w0 * Wo : w0 / Wo;
      if (order[i] == 1) {
        d.K2[i] = 0.0;
        d.K1[i] = lowPass ? 0.0 : 1.0;
        d.K0[i] = lowPass ? static_cast<double>(w0 * Wo) : 0.0;
      } else if (lowPass) {
        d.K2[i] = hasZero(i) ? static_cast<double>((Wo / Wz) * (Wo / Wz)) : 0.0;
        d.K1[i] = 0.0;
        d.K0[i] = static_cast<double>((w0 * Wo) * (w0 * Wo));
      } else {
        d.K2[i] = 1.0;
        d.K1[i] = 0.0;
        d.K0[i] = hasZero(i) ? static_cast<double>((w0 / Wz) * (w0 / Wz)) : 0.0;
      }
      d.Wo[i] = static_cast<double>(newWo);
    }
    return;
  }

  const bool bandPass = type == FilterType::BandPass;
  int out = 0;
  for (int i = 1; i <= n; ++i) {
    const long double Q = protoQ[i];
    const long double Wo = protoWo[i];
    if (order[i] == 1) {
      ++out;
      d.StageOrder[out] = 2;
      d.Wo[out] = static_cast<double>(w0);
      if (bandPass) {
        d.Q[out] = static_cast<double>(1.0L / (Wo * B));
        d.K2[out] = 0.0;
        d.K1[out] = static_cast<double>(w0 * Wo * B);
        d.K0[out] = 0.0;
      } else {
        d.Q[out] = static_cast<double>(Wo / B);
        d.K2[out] = 1.0;
        d.K1[out] = 0.0;
        d.K0[out] = static_cast<double>(w0 * w0);
      }
      continue;
    }
    // A pole pair splits into two stages of equal Q, geometrically symmetric about w0.
    const long double a = bandPass ? B * Wo : B / Wo;
    const long double u = 1.0L + 4.0L / (a * a);
    const long double aQ = a * Q;
    const long double Qb = (Q / std::sqrt(2.0L)) * std::sqrt(u + std::sqrt(u * u - 4.0L / (aQ * aQ)));
    const long double t = a * Qb / Q;
    const long double dd = std::sqrt(t * t - 4.0L);
    const long double M[2] = {(t + dd) / 2.0L, (t - dd) / 2.0L};
    long double z[2] = {0.0L, 0.0L};
    if (hasZero(i)) {
      const long double Wz = d.ZeroFreq[i];
      const long double h = bandPass ? B * Wz / 2.0L : B / (2.0L * Wz);
      const long double r = std::sqrt(1.0L + h * h);
      z[0] = h + r;
      z[1] = h - r;
    }
    for (int k = 0; k < 2; ++k) {
      ++out;
      d.StageOrder[out] = 2;
      d.Q[out] = static_cast<double>(Qb);
      d.Wo[out] = static_cast<double>(w0 * M[k]);
      if (bandPass) {
        if (hasZero(i)) {
          const long double Wz = d.ZeroFreq[i];
          d.K2[out] = static_cast<double>(Wo / Wz);
          d.K1[out] = 0.0;
          d.K0[out] = static_cast<double>((Wo / Wz) * (w0 * z[k]) * (w0 * z[k]));
        } else {
          d.K2[out] = 0.0;
          d.K1[out] = static_cast<double>(w0 * Wo * B);
          d.K0[out] = 0.0;
        }
      } else {
        if (hasZero(i)) {
          d.K0[out] = static_cast<double>((w0 * M[k]) * (w0 * M[k]));
          d.K1[out] = 0.0;
          d.K2[out] = static_cast<double>((M[k] / z[k]) * (M[k] / z[k]));
        } else {
          d.K0[out] = static_cast<double>(w0 * w0);
          d.K1[out] = 0.0;
          d.K2[out] = 1.0;
        }
      }
    }
  }
  stageCount = out;
}

namespace {

// Top of the gain-scaling sweep in Hz: the clock, or ten times the highest edge.
long double ScalingTopHz(const DesignState& d, long double clockHz) {
  if (d.DataType != DataType::Continuous) return clockHz;
  switch (d.FilterType) {
    case FilterType::LowPass: return 10.0L * d.StopBandCutoff;
    case FilterType::HighPass: return 10.0L * d.PassBandCutoff;
    case FilterType::BandPass: return 10.0L * d.UpperStopBandCutoff;
    case FilterType::BandReject: return 10.0L * d.UpperPassBandCutoff;
    case FilterType::NonStandard: break;
  }
  return clockHz;
}

constexpr int kScalingPoints = 200;
using ScalingGrid = std::array<double, kScalingPoints>;

// Frequencies in vectors of the compiler's: two in SSE2, which every x86-64 has, four in
// AVX where the processor has it (twice the frequencies per division). The same operations
// either way, so the same results.
template <int L>
struct LanesOf;
template <>
struct LanesOf<2> {
  using type = double __attribute__((vector_size(2 * sizeof(double))));
};
template <>
struct LanesOf<4> {
  using type = double __attribute__((vector_size(4 * sizeof(double))));
};
template <int L>
using Lanes = typename LanesOf<L>::type;
static_assert(kScalingPoints % 4 == 0);

// Multiplies the squared magnitudes of stage i into the running products at the grid's
// frequencies (w rad/s, w2 its square) and returns the highest product. Each lane keeps its
// own running maximum, so that no comparison waits for the one before; the maximum of the
// products is the same however they are shared out.
template <int L>
[[gnu::always_inline]] inline double MultiplyInStageLanes(const DesignState& d, int i, const ScalingGrid& w,
                                                          const ScalingGrid& w2, ScalingGrid& product) {
  const int order = d.StageOrder[i];
  const double K2 = d.K2[i], K1 = d.K1[i], K0 = d.K0[i], Wo = d.Wo[i];
  const double WoOverQ = order == 1 ? 0.0 : Wo / d.Q[i];
  Lanes<L> highest{};
  for (std::size_t j = 0; j < product.size(); j += L) {
    Lanes<L> wj, w2j, p;
    std::memcpy(&wj, &w[j], sizeof wj);
    std::memcpy(&w2j, &w2[j], sizeof w2j);
    std::memcpy(&p, &product[j], sizeof p);
    const GainSquaresOf<Lanes<L>> g = StageGainSquaresS(order, K2, K1, K0, WoOverQ, Wo, wj, w2j);
    p *= g.num / g.den;
    std::memcpy(&product[j], &p, sizeof p);
    highest = highest < p ? p : highest;
  }
  double top = highest[0];
  for (int k = 1; k < L; ++k) top = std::max(top, highest[k]);
  return top;
}

#if defined(__x86_64__)
__attribute__((target("avx"))) double MultiplyInStageAvx(const DesignState& d, int i, const ScalingGrid& w,
                                                         const ScalingGrid& w2, ScalingGrid& product) {
  return MultiplyInStageLanes<4>(d, i, w, w2, product);
}
#endif

double MultiplyInStage(const DesignState& d, int i, const ScalingGrid& w, const ScalingGrid& w2,
                       ScalingGrid& product) {
#if defined(__x86_64__)
  static const bool avx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
  if (avx) return MultiplyInStageAvx(d, i, w, w2, product);
#endif
  return MultiplyInStageLanes<2>(d, i, w, w2, product);
}

// p - p is 0 for a finite p and not a number otherwise, and so is any sum with it.
bool AllFinite(const ScalingGrid& product) {
  Lanes<2> sum[2]{};
  for (std::size_t j = 0; j < product.size(); j += 4) {
    Lanes<2> p[2];
    std::memcpy(p, &product[j], sizeof p);
    sum[0] += p[0] - p[0];
    sum[1] += p[1] - p[1];
  }
  const Lanes<2> total = sum[0] + sum[1];
  return total[0] + total[1] == 0.0;
}

void DivideStageGains(DesignState& d, int stageCount, const std::array<long double, kMaxStages + 1>& peak) {
  long double prev = 1.0L;
  for (int i = 1; i <= stageCount; ++i) {
    const long double divisor = prev * peak[static_cast<std::size_t>(i)];
    d.K2[i] = static_cast<double>(d.K2[i] / divisor);
    d.K1[i] = static_cast<double>(d.K1[i] / divisor);
    d.K0[i] = static_cast<double>(d.K0[i] / divisor);
    prev = 1.0L / peak[static_cast<std::size_t>(i)];
  }
}

}  // namespace

void ScaleStageGainsExtended(DesignState& d, long double clockHz, int stageCount) {
  const long double top = ScalingTopHz(d, clockHz);
  std::array<long double, kMaxStages + 1> peak{};
  const long double span = Log10(500.0L * top);
  for (int j = 1; j <= kScalingPoints; ++j) {
    const long double f = Power(10.0L, span * (j - 1) / kScalingPoints);
    const long double w = 2.0L * kPi * f;
    long double g = 1.0L;
    for (int i = 1; i <= stageCount; ++i) {
      g *= std::sqrt(StageGainS(SStageAt(d, i), w));
      peak[static_cast<std::size_t>(i)] = std::max(peak[static_cast<std::size_t>(i)], g);
    }
  }
  DivideStageGains(d, stageCount, peak);
}

void ScaleStageGains(DesignState& d, long double clockHz, int stageCount) {
  // The same sweep in double, stage by stage over all frequencies: the running product of
  // squared magnitudes peaks where the product of square roots of magnitudes does, so one
  // fourth root per stage at the end replaces two square roots per stage and frequency.
  const long double top = ScalingTopHz(d, clockHz);
  const long double step = Power(10.0L, Log10(500.0L * top) / kScalingPoints);
  // The frequencies by a recurrence in extended precision, each rounded to double once:
  // within an ulp of a power of ten taken at every point.
  ScalingGrid w, w2, product;
  long double f = 1.0L;
  for (int j = 0; j < kScalingPoints; ++j) {
    const long double wj = 2.0L * kPi * f;
    w[static_cast<std::size_t>(j)] = static_cast<double>(wj);
    w2[static_cast<std::size_t>(j)] = static_cast<double>(wj * wj);
    product[static_cast<std::size_t>(j)] = 1.0;
    f *= step;
  }
  std::array<long double, kMaxStages + 1> peak{};
  for (int i = 1; i <= stageCount; ++i) {
    const double top = MultiplyInStage(d, i, w, w2, product);
    // Outside the range of double (edges near the ends of the number range) the sweep is
    // repeated in extended precision.
    if (!(top >= std::numeric_limits<double>::min() * 0x1p60)) {
      ScaleStageGainsExtended(d, clockHz, stageCount);
      return;
    }
    peak[static_cast<std::size_t>(i)] = std::sqrt(std::sqrt(static_cast<long double>(top)));
  }
  // An overflow or an undefined product at any stage stays in the products to the last.
  if (!AllFinite(product)) {
    ScaleStageGainsExtended(d, clockHz, stageCount);
    return;
  }
  DivideStageGains(d, stageCount, peak);
}

std::string DesignFailureText(const DesignOutcome& outcome) {
  switch (outcome.result) {
    case DesignResult::Ok: return {};
    case DesignResult::NoOrder: return kNoOrderText;
    case DesignResult::TooHigh: return kTooHighText;
    case DesignResult::NoConvergence: return kNoConvergenceText;
    case DesignResult::OutOfRange: return kOutOfRangeText;
    case DesignResult::BadTransform:
      return "Stage " + std::to_string(outcome.badStage) + " cannot be transformed to the z domain";
  }
  return kOutOfRangeText;
}

namespace {

// Everything a standard design writes: well under half of the record, so keeping it costs
// less than building the design on a copy of the whole and copying that back.
constexpr Slots<double> DesignState::*kWrittenColumns[] = {
    &DesignState::K2, &DesignState::K1, &DesignState::K0, &DesignState::Q,  &DesignState::Wo,
    &DesignState::ZeroFreq, &DesignState::N2, &DesignState::N1, &DesignState::N0, &DesignState::D2,
    &DesignState::D1, &DesignState::D0};
struct WrittenByDesign {
  std::array<Slots<double>, std::size(kWrittenColumns)> columns;
  Slots<std::int16_t> StageOrder;
  std::int16_t Order, StageCount, PlotStageCount, EqStageCount;
  std::uint8_t EqResultReady;
  ::talverne::CircuitType CircuitType;
};

WrittenByDesign Keep(const DesignState& d) {
  WrittenByDesign k;
  for (std::size_t c = 0; c < k.columns.size(); ++c) k.columns[c] = d.*kWrittenColumns[c];
  k.StageOrder = d.StageOrder;
  k.Order = d.Order, k.StageCount = d.StageCount, k.PlotStageCount = d.PlotStageCount;
  k.EqStageCount = d.EqStageCount, k.EqResultReady = d.EqResultReady, k.CircuitType = d.CircuitType;
  return k;
}

void PutBack(DesignState& d, const WrittenByDesign& k) {
  for (std::size_t c = 0; c < k.columns.size(); ++c) d.*kWrittenColumns[c] = k.columns[c];
  d.StageOrder = k.StageOrder;
  d.Order = k.Order, d.StageCount = k.StageCount, d.PlotStageCount = k.PlotStageCount;
  d.EqStageCount = k.EqStageCount, d.EqResultReady = k.EqResultReady, d.CircuitType = k.CircuitType;
}

}  // namespace

DesignOutcome DesignStandard(DesignState& d, Approximation approximation, EllipticPrototype elliptic) {
  if (d.ButterworthOrder == 0 && d.ChebyshevOrder == 0 && d.EllipticOrder == 0) return {DesignResult::NoOrder};
  std::int16_t order = 0;
  switch (approximation) {
    case Approximation::Butterworth: order = d.ButterworthOrder; break;
    case Approximation::Chebyshev:
    case Approximation::InverseChebyshev: order = d.ChebyshevOrder; break;
    case Approximation::Elliptic: order = d.EllipticOrder; break;
    default: return {DesignResult::NoOrder};
  }
  if (order > kMaxStandardOrder) {
    d.Order = order;  // the refused order stays visible
    return {DesignResult::TooHigh};
  }
  if (order < 1) return {DesignResult::NoOrder};

  // Built in place, with what the design writes kept aside: a failure on the way puts it
  // back and leaves the record as it was.
  const WrittenByDesign kept = Keep(d);
  auto refuse = [&d, &kept](DesignOutcome outcome) {
    PutBack(d, kept);
    return outcome;
  };
  d.Order = order;
  const bool band = IsBand(d.FilterType);
  const int N = band ? d.Order / 2 : d.Order;
  d.StageCount = static_cast<std::int16_t>((N + 1) / 2);
  const long double Ap = d.PassBandRipple;
  switch (approximation) {
    case Approximation::Butterworth: ButterworthPoles(d, N, Ap); break;
    case Approximation::Chebyshev: ChebyshevPoles(d, N, Ap); break;
    case Approximation::InverseChebyshev: InverseChebyshevPoles(d, N, d.SelectivityRatio, Ap); break;
    default:
      if (!elliptic(d, N, d.SelectivityRatio, Ap)) return refuse({DesignResult::NoConvergence});
      break;
  }
  SortPrototypeStages(d);
  int count = d.StageCount;
  TransformPrototype(d, d.FilterType, count, d.ReferenceFreq, d.RelativeBandwidth);
  d.StageCount = static_cast<std::int16_t>(count);
  ScaleStageGains(d, d.ClockFreq, count);
  d.PlotStageCount = d.StageCount;
  d.CircuitType = CircuitType::None;
  DropEqualizerSections(d);
  if (band) d.Order = static_cast<std::int16_t>(2 * N);
  // Edges near the ends of the number range (typed as 1e-250, say) underflow or overflow
  // on the way; such a table is refused, never stored.
  for (int i = 1; i <= d.StageCount; ++i) {
    if (!(d.Wo[i] > 0.0)) return refuse({DesignResult::OutOfRange});
    for (double v : {d.K2[i], d.K1[i], d.K0[i], d.Q[i], d.Wo[i]})
      if (!std::isfinite(v)) return refuse({DesignResult::OutOfRange});
  }
  if (d.DataType == DataType::Sampled) {
    const TransformResult t = TransformSToZ(d);
    if (!t.ok) return refuse({DesignResult::BadTransform, t.badStage});
  }
  d.Approximation = approximation;
  return {DesignResult::Ok};
}

}  // namespace talverne
