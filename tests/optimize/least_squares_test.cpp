/*
 * Runs a bounded damped least-squares minimiser on two small problems and checks where it leaves
 * x. A problem carries residuals, bounds and, optionally, a jacobian and a stop test. The vector x
 * enters as the start point and comes back as the point reached, while the result reports the
 * iterations and whether the stop test ended the search.
 */
#include "optimize/least_squares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace talverne {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Rosenbrock's valley as residuals: 10 (y - x^2) and 1 - x, smallest at (1, 1).
LeastSquaresProblem Rosenbrock(double upperX) {
  LeastSquaresProblem p;
  p.residualCount = 2;
  p.residuals = [](const std::vector<double>& v, std::vector<double>& r) {
    r[0] = 10.0 * (v[1] - v[0] * v[0]);
    r[1] = 1.0 - v[0];
    return true;
  };
  p.lower = {-kInf, -kInf};
  p.upper = {upperX, kInf};
  return p;
}

TEST(DampedLeastSquares, FollowsACurvedValleyAndStopsOnABound) {
  struct Case {
    const char* name;
    double upperX;
    bool analyticJacobian;
    double x, y;  // the minimum inside the bounds
  };
  // With x held at 0.5 the first residual still vanishes at y = x^2 = 0.25, and 1 - x = 0.5 is the
  // smallest second residual left.
  const Case cases[] = {
      {"free, differences", kInf, false, 1.0, 1.0},
      {"free, analytic", kInf, true, 1.0, 1.0},
      {"x at most 0.5", 0.5, false, 0.5, 0.25},
  };
  for (const Case& c : cases) {
    LeastSquaresProblem p = Rosenbrock(c.upperX);
    if (c.analyticJacobian) {
      p.jacobian = [](const std::vector<double>& v, const std::vector<double>&, std::vector<double>& J) {
        // One row per residual, stored row by row: at the start x = -1.2 the first row is 24 and
        // 10.
        J = {-20.0 * v[0], 10.0, -1.0, 0.0};
      };
    }
    std::vector<double> x = {-1.2, 1.0};
    const LeastSquaresResult result = DampedLeastSquares(p, x);
    EXPECT_NEAR(x[0], c.x, 1e-6) << c.name;
    EXPECT_NEAR(x[1], c.y, 1e-6) << c.name;
    EXPECT_LE(x[0], c.upperX) << c.name;
    EXPECT_GT(result.iterations, 1) << c.name;
    EXPECT_FALSE(result.stopped) << c.name;
  }
}

TEST(DampedLeastSquares, TheStopTestEndsTheSearchAtTheFirstPointThatPasses) {
  LeastSquaresProblem p = Rosenbrock(kInf);
  p.done = [](const std::vector<double>& v, const std::vector<double>&) { return v[0] > 0.0; };
  std::vector<double> x = {-1.2, 1.0};
  const LeastSquaresResult result = DampedLeastSquares(p, x);
  EXPECT_TRUE(result.stopped);
  EXPECT_GT(x[0], 0.0);
  EXPECT_LT(x[0], 0.99);  // well short of the minimum
}

TEST(DampedLeastSquares, ResidualsThatAreNotNumbersLeaveXWhereItWas) {
  // Not numbers at the start: nothing moves. Not numbers beyond x = 2: no step goes there.
  LeastSquaresProblem p;
  p.residualCount = 1;
  p.residuals = [](const std::vector<double>& v, std::vector<double>& r) {
    r[0] = v[0] - 5.0;  // pulls towards 5
    // Returning false marks the point as unusable, although r[0] holds a finite number.
    return v[0] < 2.0;
  };
  p.lower = {-kInf};
  p.upper = {kInf};
  std::vector<double> x = {3.0};
  DampedLeastSquares(p, x);
  EXPECT_EQ(x[0], 3.0);
  // A full step from 0 would land on 5, so refused steps have to shrink until x settles just under
  // 2.
  x = {0.0};
  DampedLeastSquares(p, x);
  EXPECT_LT(x[0], 2.0);
  EXPECT_GT(x[0], 1.9);
}

}  // namespace
}  // namespace talverne
