#include "numerics/special_functions.h"

#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace talverne {

long double Tan(long double x) { return std::sin(x) / std::cos(x); }

namespace {
// ln 10 as the library's logarithm gives it (the same extended value), so powers of ten
// need no logarithm of their own.
constexpr long double kLn10 = std::numbers::ln10_v<long double>;
}  // namespace

long double Power(long double x, long double y) {
  if (x == 0.0L && y > 0.0L) return 0.0L;
  return std::exp(y * (x == 10.0L ? kLn10 : std::log(x)));
}

long double Log10(long double x) { return std::log(x) / kLn10; }

long double Sinh(long double x) { return (std::exp(x) - std::exp(-x)) / 2.0L; }

long double Cosh(long double x) { return (std::exp(x) + std::exp(-x)) / 2.0L; }

HyperbolicPair SinhCosh(long double x) {
  const long double up = std::exp(x), down = std::exp(-x);
  return {(up - down) / 2.0L, (up + down) / 2.0L};
}

long double Asinh(long double x) { return std::log(x + std::sqrt(x * x + 1.0L)); }

long double Acosh(long double x) { return std::log(x + std::sqrt(x * x - 1.0L)); }

long double EllipticK(long double k) {
  if (!(k >= 0.0L && k < 1.0L)) return std::numeric_limits<long double>::infinity();
  // First Gauss step of AGM(1, sqrt(1 - k^2)) taken in advance.
  long double a = 1.0L + k;
  long double b = 1.0L - k;
  // Quadratic convergence: a few steps suffice; the bound only stops a runaway.
  for (int step = 0; step < 100 && std::fabs(a - b) >= 1e-7L; ++step) {
    const long double next = (a + b) / 2.0L;
    b = std::sqrt(a * b);
    a = next;
  }
  return std::numbers::pi_v<long double> / (2.0L * a);
}

long double EllipticKComplement(long double k) {
  if (!(k > 0.0L && k <= 1.0L)) return std::numeric_limits<long double>::infinity();
  // AGM(1 + k', 1 - k') = AGM(1, k): the same iteration as EllipticK, one step earlier.
  long double a = 1.0L;
  long double b = k;
  for (int step = 0; step < 100 && std::fabs(a - b) >= 1e-7L; ++step) {
    const long double next = (a + b) / 2.0L;
    b = std::sqrt(a * b);
    a = next;
  }
  return std::numbers::pi_v<long double> / (2.0L * a);
}

LandenChain DescendingLanden(double k, double kc, double floor) {
  LandenChain c;
  c.k[0] = k;
  c.kc[0] = kc;
  while (c.k[c.levels] > floor && c.levels < LandenChain::kMaxLevels) {
    const int n = c.levels;
    // k1 = (1 - k') / (1 + k'), written so that a small k keeps its digits.
    const double q = c.k[n] / (1.0 + c.kc[n]);
    c.k[n + 1] = q * q;
    c.kc[n + 1] = 2.0 * std::sqrt(c.kc[n]) / (1.0 + c.kc[n]);
    ++c.levels;
  }
  return c;
}

namespace {

// sn, cn, dn at x K(k) for 0 <= x <= 1/2. Up the chain by sn = (1 + k1) s / (1 + k1 s^2),
// cn = c d / (1 + k1 s^2), dn = (1 - k1 s^2) / (1 + k1 s^2). cn and dn are carried as their
// distances from 1: taken as they are, the formulas multiply the rounding errors of c and
// d at every level (dn depends on c^2), while the distances only add positive terms.
JacobiValues JacobiBelowHalf(const LandenChain& chain, double x) {
  // At the bottom of the chain the modulus is negligible and K = pi/2: circular functions.
  constexpr double kQuarterPi = std::numbers::pi / 4.0;
  const double h = std::sin(x * kQuarterPi);
  double s = std::sin(2.0 * x * kQuarterPi);
  double cFar = 2.0 * h * h;  // 1 - cn
  double dFar = 0.0;          // 1 - dn
  for (int n = chain.levels; n >= 1; --n) {
    const double k1 = chain.k[n];
    const double ks2 = k1 * s * s;
    const double den = 1.0 + ks2;
    const double c = 1.0 - cFar;
    cFar = (ks2 + cFar + c * dFar) / den;
    dFar = 2.0 * ks2 / den;
    s = (1.0 + k1) * s / den;
  }
  return {s, 1.0 - cFar, 1.0 - dFar};
}

}  // namespace

JacobiValues JacobiAtFraction(const LandenChain& chain, double x, double xc) {
  if (x <= 0.5) return JacobiBelowHalf(chain, x);
  // Beyond K/2 from the other end: sn(u) = cd(K - u), cn(u) = k' sd(K - u), dn(u) = k' nd(K - u).
  const JacobiValues v = JacobiBelowHalf(chain, xc);
  const double kc = chain.kc[0];
  return {v.cn / v.dn, kc * v.sn / v.dn, kc / v.dn};
}

double InverseScOverK(const LandenChain& chain, double y) {
  // Down the chain: sn(u, k) = j y becomes sn(u / (1 + k1), k1) = j y (1 + k') / (1 + sqrt(1 + k^2 y^2)),
  // and u / K stays the same; at the bottom sn is sin and sin(j t) = j sinh t.
  for (int n = 0; n < chain.levels; ++n) {
    const double ky = chain.k[n] * y;
    y = (1.0 + chain.kc[n]) * y / (1.0 + std::sqrt(1.0 + ky * ky));
  }
  return std::asinh(y) / (std::numbers::pi / 2.0);
}

double Agm(double a, double b) {
  // Quadratic convergence: the bound only stops a runaway.
  for (int step = 0; step < 60 && std::fabs(a - b) > 0x1p-52 * a; ++step) {
    const double next = 0.5 * (a + b);
    b = std::sqrt(a * b);
    a = next;
  }
  return 0.5 * (a + b);
}

namespace {

// 1-based working lists, two spare entries above the top coefficient.
using PolyList = std::array<long double, kMaxPolyDegree + 4>;

// Quotient B[3..m+1] of A (degree m) divided by x^2 + v x + u.
void DivideByQuadratic(const PolyList& A, int m, long double u, long double v, PolyList& B) {
  B[m + 1] = A[m + 1];
  B[m] = A[m] - v * B[m + 1];
  for (int j = m - 1; j >= 3; --j) B[j] = A[j] - v * B[j + 1] - u * B[j + 2];
}

// One Newton step on the remainder of A / (x^2 + v x + u). False when singular.
bool BairstowStep(const PolyList& A, int m, long double u, long double v, long double& du,
                  long double& dv) {
  // Entries 3..m+1 are written before they are read; the rest are never used.
  PolyList B, C, D;
  DivideByQuadratic(A, m, u, v, B);
  const long double R0 = A[1] - u * B[3];
  const long double R1 = A[2] - u * B[4] - v * B[3];
  // Partial derivatives of the quotient with respect to v (C) and u (D).
  C[m + 1] = 0.0L;
  C[m] = -B[m + 1];
  D[m + 1] = 0.0L;
  D[m] = 0.0L;
  for (int j = m - 1; j >= 3; --j) {
    C[j] = -B[j + 1] - v * C[j + 1] - u * C[j + 2];
    D[j] = -B[j + 2] - v * D[j + 1] - u * D[j + 2];
  }
  const long double dR0du = -B[3] - u * D[3];
  const long double dR0dv = -u * C[3];
  const long double dR1du = -B[4] - u * D[4] - v * D[3];
  const long double dR1dv = -B[3] - u * C[4] - v * C[3];
  const long double det = dR1dv * dR0du - dR1du * dR0dv;
  if (det == 0.0L || !std::isfinite(det)) return false;
  du = (R1 * dR0dv - R0 * dR1dv) / det;
  dv = (R0 * dR1du - R1 * dR0du) / det;
  return std::isfinite(du) && std::isfinite(dv);
}

// Newton iteration on one quadratic factor x^2 + v x + u of A (degree m > 2) from the given
// start; false when it does not converge within the limit or a step is singular.
bool FindQuadraticFactor(const PolyList& A, int m, long double& u, long double& v) {
  constexpr int kIterationLimit = 1000;
  int count = 0;
  for (;;) {
    ++count;
    long double du = 0.0L, dv = 0.0L;
    if (!BairstowStep(A, m, u, v, du, dv)) return false;
    u += du;
    v += dv;
    if (std::fabs(dv) < 1e-6L && std::fabs(du) <= 1e-5L) break;
    if (count > kIterationLimit) return false;
  }
  // The loose acceptance test leaves errors that deflation would carry into every later
  // factor; two more (converged, so quadratic) steps remove them.
  for (int s = 0; s < 2; ++s) {
    long double du = 0.0L, dv = 0.0L;
    if (!BairstowStep(A, m, u, v, du, dv)) break;
    u += du;
    v += dv;
  }
  return std::isfinite(u) && std::isfinite(v);
}

void StoreQuadraticRoots(long double u, long double v, int top, Complex* roots) {
  const long double d = v * v - 4.0L * u;
  if (d >= 0.0L) {
    const long double r = std::sqrt(d);
    roots[top] = {(-v + r) / 2.0L, 0.0L};
    roots[top - 1] = {(-v - r) / 2.0L, 0.0L};
  } else {
    const long double r = std::sqrt(-d);
    roots[top] = {-v / 2.0L, r / 2.0L};
    roots[top - 1] = {-v / 2.0L, -r / 2.0L};
  }
}

}  // namespace

bool PolyRoots(int n, const long double* coefficients, Complex* roots) {
  if (n < 1 || n > kMaxPolyDegree) return false;
  PolyList A{}, B{};
  for (int k = 1; k <= n + 1; ++k) {
    A[k] = coefficients[k - 1];
    if (!std::isfinite(A[k])) return false;
  }
  if (A[n + 1] == 0.0L) return false;
  int m = n;

  // Zero roots, once at the start, take the highest indexes. A small constant alone is no
  // zero root: a product of many roots inside the unit circle is small too, so the root it
  // implies (constant over x term) must be negligible as well.
  while (std::fabs(A[1]) <= 1e-6L && std::fabs(A[1]) <= 1e-9L * std::fabs(A[2])) {
    for (int k = 1; k <= m; ++k) A[k] = A[k + 1];
    roots[m] = {0.0L, 0.0L};
    --m;
    if (m == 0) return true;
  }

  constexpr long double kPi = std::numbers::pi_v<long double>;
  constexpr int kRestarts = 8;
  for (;;) {
    if (m == 1) {
      roots[1] = {-A[1] / A[2], 0.0L};
      return true;
    }
    long double u = A[1] / A[3];
    long double v = A[2] / A[3];
    if (m > 2) {
      bool found = FindQuadraticFactor(A, m, u, v);
      // Bairstow's usual start can cycle (a cubic with one real root, for one); then try
      // factors on the circle of the roots' geometric mean radius, at several angles.
      const long double radius = found ? 0.0L : std::pow(std::fabs(A[1] / A[m + 1]), 1.0L / m);
      for (int k = 0; !found && k < kRestarts; ++k) {
        const long double angle = (2 * k + 1) * kPi / (2 * kRestarts);
        u = radius * radius;
        v = -2.0L * radius * std::cos(angle);
        found = FindQuadraticFactor(A, m, u, v);
      }
      if (!found) return false;
      // Deflate by the factor just accepted, not the one before its last step.
      DivideByQuadratic(A, m, u, v, B);
    }
    StoreQuadraticRoots(u, v, m, roots);
    m -= 2;
    if (m == 0) return true;
    for (int k = 1; k <= m + 1; ++k) A[k] = B[k + 2];
  }
}

}  // namespace talverne
