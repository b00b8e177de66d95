#pragma once
// The numerical library of the synthesis, in extended precision.

namespace talverne {

long double Tan(long double x);
long double Power(long double x, long double y);  // exp(y ln x), x > 0
long double Log10(long double x);
long double Sinh(long double x);
long double Cosh(long double x);
// Sinh(x) and Cosh(x), the very same values, from two exponentials instead of four.
struct HyperbolicPair {
  long double sinh, cosh;
};
HyperbolicPair SinhCosh(long double x);
long double Asinh(long double x);
long double Acosh(long double x);  // x >= 1
long double EllipticK(long double k);  // complete elliptic integral of the first kind, 0 <= k < 1
// EllipticK(sqrt(1 - k^2)) without forming 1 - k^2, which rounds to 1 for k below about
// 3e-10; 0 < k <= 1.
long double EllipticKComplement(long double k);

// Jacobi elliptic functions of real argument by the descending Landen (Gauss)
// transformation, in double. The chain holds the moduli k = k[0] > k[1] > ... > k[levels],
// the last small enough to be taken as 0, with their complements k' = sqrt(1 - k^2) kept
// separately so that a modulus near 1 loses nothing.
struct LandenChain {
  static constexpr int kMaxLevels = 16;  // 13 take any modulus of a double to below 1e-9
  int levels = 0;
  double k[kMaxLevels + 1] = {};
  double kc[kMaxLevels + 1] = {};
};
// k and its complement kc (both in [0, 1], k^2 + kc^2 = 1); the chain stops once a
// modulus is at most floor.
LandenChain DescendingLanden(double k, double kc, double floor = 1e-9);

struct JacobiValues {
  double sn = 0.0, cn = 1.0, dn = 1.0;
};
// sn, cn, dn at u = x K(k) for 0 <= x <= 1; xc = 1 - x, given exactly by the caller so that
// cn keeps its relative accuracy near u = K. Each to a few units in the last place.
JacobiValues JacobiAtFraction(const LandenChain& chain, double x, double xc);

// The x >= 0 with sn(j x K(k), k) = j y, that is F(atan y, k') / K(k), for y >= 0. The chain
// must reach a modulus small beside 1 / y.
double InverseScOverK(const LandenChain& chain, double y);

// Arithmetic-geometric mean of a, b > 0.
double Agm(double a, double b);

struct Complex {
  long double re = 0.0L;
  long double im = 0.0L;
};

// Highest degree PolyRoots accepts; polynomial lists of the synthesis have kPolyListSize
// entries (ascending powers, constant first).
inline constexpr int kMaxPolyDegree = 62;
inline constexpr int kPolyListSize = kMaxPolyDegree + 1;

// All roots of the real polynomial coefficients[0] + coefficients[1] x + ... +
// coefficients[n] x^n by Bairstow's method, one quadratic factor at a time, written to
// roots[1..n] (the array holds n + 1 entries; roots[0] is not used). Order of the
// results, relied on by the elliptic synthesis: zero roots (|constant| <= 1e-6, and
// negligible beside the x term) first take the highest indexes; then each factor found
// fills indexes m and m - 1 of the remaining degree m, the root with the positive square
// root (larger real root, or positive imaginary part) at m. False when a factor did not
// converge, the Newton step was singular, the leading coefficient is 0, a coefficient is
// not finite or n is outside 1..kMaxPolyDegree; the roots are then unusable.
bool PolyRoots(int n, const long double* coefficients, Complex* roots);

}  // namespace talverne
