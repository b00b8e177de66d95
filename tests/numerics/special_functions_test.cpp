#include "numerics/special_functions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace talverne {
namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

TEST(SpecialFunctions, ElementaryFunctionsAgreeWithTheLibrary) {
  struct Case { long double got, want; };
  const Case cases[] = {
      {Tan(0.3L), std::tan(0.3L)},
      {Power(10.0L, 2.0L), 100.0L},
      {Power(2.0L, -0.5L), 1.0L / std::sqrt(2.0L)},
      {Log10(1000.0L), 3.0L},
      {Log10(2.0L), std::log10(2.0L)},
      {Sinh(1.5L), std::sinh(1.5L)},
      {Cosh(-0.7L), std::cosh(0.7L)},
      {Asinh(2.0L), std::asinh(2.0L)},
      {Acosh(3.0L), std::acosh(3.0L)},
      {Acosh(1.0L), 0.0L},
  };
  for (const Case& c : cases) EXPECT_NEAR(static_cast<double>(c.got), static_cast<double>(c.want), 1e-15);
}

// Powers and logarithms of ten take ln 10 as a constant: the very value the library's
// logarithm gives, so every result stays what exp(y ln x) and ln x / ln 10 gave.
TEST(SpecialFunctions, PowersOfTenAsTheGeneralFormula) {
  volatile long double ten = 10.0L;  // kept from being folded at compile time
  const long double ln10 = std::log(ten);
  for (long double y : {-30.0L, -0.05L, 0.1L, 1.0L / 3.0L, 4.05L, 12.7L, 300.0L}) {
    EXPECT_EQ(Power(10.0L, y), std::exp(y * ln10)) << static_cast<double>(y);
    const long double x = std::exp(y);
    EXPECT_EQ(Log10(x), std::log(x) / ln10) << static_cast<double>(y);
  }
}

TEST(SpecialFunctions, SinhCoshAreSinhAndCosh) {
  for (long double x : {-3.0L, -1e-5L, 0.0L, 0.25L, 1.7L, 40.0L}) {
    const HyperbolicPair p = SinhCosh(x);
    EXPECT_EQ(p.sinh, Sinh(x)) << static_cast<double>(x);
    EXPECT_EQ(p.cosh, Cosh(x)) << static_cast<double>(x);
  }
}

TEST(SpecialFunctions, EllipticK) {
  EXPECT_NEAR(static_cast<double>(EllipticK(0.0L)), std::numbers::pi / 2, 1e-15);
  EXPECT_NEAR(static_cast<double>(EllipticK(0.5L)), 1.685750354812596, 1e-12);
  EXPECT_NEAR(static_cast<double>(EllipticK(0.99L)), 3.356600523361192, 1e-8);  // AGM stops at 1e-7
  for (long double k : {0.5L, 0.1L, 0.9L})
    EXPECT_NEAR(static_cast<double>(EllipticKComplement(k)), static_cast<double>(EllipticK(std::sqrt(1 - k * k))), 1e-9);
  // ln(4/k) asymptote where 1 - k^2 rounds to 1.
  EXPECT_NEAR(static_cast<double>(EllipticKComplement(1e-16L)), std::log(4e16), 1e-4);  // AGM stops at 1e-7
  // Outside 0 <= k < 1 no endless iteration.
  EXPECT_TRUE(std::isinf(EllipticK(1.0L)));
  EXPECT_TRUE(std::isinf(EllipticK(1.5L)));
}

// Roots at their indexes, exactly in the order the synthesis relies on.
TEST(PolyRoots, SmallPolynomialsKeepTheirIndexes) {
  struct Case {
    std::vector<long double> coefficients;
    std::vector<Complex> roots;  // roots[0] is index 1
  };
  const Case cases[] = {
      {{1, 0, 1}, {{0, -1}, {0, 1}}},                    // x^2 + 1
      {{0, -1, 0, 1}, {{-1, 0}, {1, 0}, {0, 0}}},        // x^3 - x: zero root on top
      {{3, 2}, {{-1.5L, 0}}},                            // degree 1, no iteration
      {{-6, 11, -6, 1}, {{3, 0}, {1, 0}, {2, 0}}},       // factor (x-1)(x-2) found first
      {{0, 0, 2, 1}, {{-2, 0}, {0, 0}, {0, 0}}},         // two zero roots
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.coefficients.size()) - 1;
    std::vector<Complex> roots(static_cast<std::size_t>(n) + 1);
    ASSERT_TRUE(PolyRoots(n, c.coefficients.data(), roots.data())) << n;
    for (int i = 1; i <= n; ++i) {
      EXPECT_NEAR(static_cast<double>(roots[i].re), static_cast<double>(c.roots[i - 1].re), 1e-12) << n << " " << i;
      EXPECT_NEAR(static_cast<double>(roots[i].im), static_cast<double>(c.roots[i - 1].im), 1e-12) << n << " " << i;
    }
  }
}

// Coefficients (ascending) of the product of the factors (x - r)(x - conj r) and (x - real).
std::vector<long double> FromRoots(const std::vector<Complex>& pairs, const std::vector<long double>& reals) {
  std::vector<long double> p{1.0L};
  auto multiply = [&p](std::vector<long double> factor) {
    std::vector<long double> q(p.size() + factor.size() - 1, 0.0L);
    for (std::size_t i = 0; i < p.size(); ++i)
      for (std::size_t j = 0; j < factor.size(); ++j) q[i + j] += p[i] * factor[j];
    p = q;
  };
  for (const Complex& r : pairs) multiply({r.re * r.re + r.im * r.im, -2.0L * r.re, 1.0L});
  for (long double r : reals) multiply({-r, 1.0L});
  return p;
}

struct HighDegreeCase {
  const char* name;
  std::vector<Complex> pairs;  // one member of each complex pair
  std::vector<long double> reals;
};

std::vector<HighDegreeCase> HighDegreeCases() {
  std::vector<HighDegreeCase> cases;
  // Odd degree: a real root among pairs of growing radius (degree 29).
  HighDegreeCase odd{"odd29", {}, {-0.7L}};
  for (int i = 1; i <= 14; ++i) {
    const long double radius = 0.3L * std::pow(1.2L, i);
    const long double angle = kPi / 2 + 0.2L + 0.07L * i;
    odd.pairs.push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  cases.push_back(odd);
  // Purely imaginary pairs of an elliptic even part (degree 28), spread over a decade.
  HighDegreeCase imag{"imaginary28", {}, {}};
  for (int i = 1; i <= 14; ++i) imag.pairs.push_back({0.0L, 0.1L * std::pow(1.19L, i)});
  cases.push_back(imag);
  // Left-half-plane pairs of growing radius and varying damping (degree 28).
  HighDegreeCase spread{"spread28", {}, {}};
  for (int i = 1; i <= 14; ++i) {
    const long double radius = 0.2L * std::pow(1.25L, i);
    const long double angle = kPi / 2 + 0.1L + 0.08L * i;
    spread.pairs.push_back({radius * std::cos(angle), radius * std::sin(angle)});
  }
  cases.push_back(spread);
  return cases;
}

TEST(PolyRoots, HighDegreeRootsToExtendedAccuracy) {
  for (const HighDegreeCase& c : HighDegreeCases()) {
    const std::vector<long double> p = FromRoots(c.pairs, c.reals);
    const int n = static_cast<int>(p.size()) - 1;
    std::vector<Complex> roots(static_cast<std::size_t>(n) + 1);
    ASSERT_TRUE(PolyRoots(n, p.data(), roots.data())) << c.name;
    std::vector<Complex> known;
    for (const Complex& r : c.pairs) {
      known.push_back(r);
      known.push_back({r.re, -r.im});
    }
    for (long double r : c.reals) known.push_back({r, 0.0L});
    std::vector<bool> used(known.size(), false);
    for (int i = 1; i <= n; ++i) {
      std::size_t best = 0;
      long double bestDist = 1e300L;
      for (std::size_t k = 0; k < known.size(); ++k) {
        const long double dist = std::hypot(roots[i].re - known[k].re, roots[i].im - known[k].im);
        if (!used[k] && dist < bestDist) bestDist = dist, best = k;
      }
      used[best] = true;
      const long double size = std::hypot(known[best].re, known[best].im);
      EXPECT_LT(static_cast<double>(bestDist / size), 1e-12) << c.name << " root " << i;
    }
  }
}

TEST(PolyRoots, EvenPolynomialHasPositiveImaginaryMembersAtEvenIndexes) {
  std::vector<Complex> pairs;
  for (int i = 1; i <= 10; ++i) pairs.push_back({0.0L, 1.0L + 0.5L * i});
  const std::vector<long double> p = FromRoots(pairs, {});
  std::vector<Complex> roots(21);
  ASSERT_TRUE(PolyRoots(20, p.data(), roots.data()));
  for (int i = 1; i <= 10; ++i) {
    EXPECT_GT(roots[2 * i].im, 0.0L) << i;
    EXPECT_NEAR(static_cast<double>(roots[2 * i].im), static_cast<double>(-roots[2 * i - 1].im), 1e-12);
  }
}

// A small constant term alone is no zero root: small roots make it small too.
TEST(PolyRoots, ASmallConstantIsNoZeroRoot) {
  const std::vector<long double> p = FromRoots({}, {-1e-4L, -2e-3L, -0.5L});  // constant 1e-7
  std::vector<Complex> roots(4);
  ASSERT_TRUE(PolyRoots(3, p.data(), roots.data()));
  std::vector<long double> found{roots[1].re, roots[2].re, roots[3].re};
  std::sort(found.begin(), found.end());
  EXPECT_NEAR(static_cast<double>(found[0]), -0.5, 1e-15);
  EXPECT_NEAR(static_cast<double>(found[1]), -2e-3, 1e-15);
  EXPECT_NEAR(static_cast<double>(found[2]), -1e-4, 1e-15);
}

// Bairstow's usual start u = A1/A3 divides by zero for x^4 + 1; another start finds it.
TEST(PolyRoots, RestartsWhereTheUsualStartFails) {
  const long double x4plus1[] = {1, 0, 0, 0, 1};
  std::vector<Complex> roots(5);
  ASSERT_TRUE(PolyRoots(4, x4plus1, roots.data()));
  const double h = std::sqrt(0.5);
  for (int i = 1; i <= 4; ++i) {
    EXPECT_NEAR(std::fabs(static_cast<double>(roots[i].re)), h, 1e-15);
    EXPECT_NEAR(std::fabs(static_cast<double>(roots[i].im)), h, 1e-15);
  }
  EXPECT_GT(roots[2].im, 0.0L);
  EXPECT_GT(roots[4].im, 0.0L);
}

TEST(PolyRoots, ReportsWhatItCannotSolve) {
  std::vector<Complex> roots(8);
  const long double noLeading[] = {1, 2, 0};
  EXPECT_FALSE(PolyRoots(2, noLeading, roots.data()));
  const long double one[] = {1};
  EXPECT_FALSE(PolyRoots(0, one, roots.data()));
  // Degrees 1 and 2 are solved without iterating: a bad coefficient must still be caught.
  const long double nanConstant[] = {std::nan(""), 0, 1};
  EXPECT_FALSE(PolyRoots(2, nanConstant, roots.data()));
  const long double infLinear[] = {INFINITY, 1};
  EXPECT_FALSE(PolyRoots(1, infLinear, roots.data()));
  std::vector<long double> tooLong(kMaxPolyDegree + 2, 1.0L);
  std::vector<Complex> many(kMaxPolyDegree + 2);
  EXPECT_FALSE(PolyRoots(kMaxPolyDegree + 1, tooLong.data(), many.data()));
}

}  // namespace
}  // namespace talverne
