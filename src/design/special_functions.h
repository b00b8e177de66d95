#pragma once
// The numerical library of the synthesis, in extended precision.

namespace talverne {

long double Tan(long double x);
long double Power(long double x, long double y);  // exp(y ln x), x > 0
long double Log10(long double x);
long double Sinh(long double x);
long double Cosh(long double x);
long double Asinh(long double x);
long double Acosh(long double x);  // x >= 1
long double EllipticK(long double k);  // complete elliptic integral of the first kind, 0 <= k < 1

struct Complex {
  long double re = 0.0L;
  long double im = 0.0L;
};

// All roots of the real polynomial coefficients[0] + coefficients[1] x + ... +
// coefficients[n] x^n, written to roots[1..n] in the order the synthesis relies on.
// False when a quadratic factor did not converge (roots then unusable).
bool PolyRoots(int n, const long double* coefficients, Complex* roots);

}  // namespace talverne
