#pragma once
// Damped least squares (Levenberg-Marquardt) inside box bounds: the robust second stage
// after the conjugate-gradient search, for requirements it leaves unmet (non-standard
// design) and for the delay equalizer's minimax refinement. Variables and residuals are
// 0-based vectors of plain doubles; a step that leaves a bound is cut back onto it.

#include <functional>
#include <vector>

namespace talverne {

// Residuals r (m of them) at x; false when one is not a finite number.
using ResidualFunction = std::function<bool(const std::vector<double>& x, std::vector<double>& r)>;
// The Jacobian at x, whose residuals are r: J[k * n + i] = d r[k] / d x[i].
using JacobianFunction =
    std::function<void(const std::vector<double>& x, const std::vector<double>& r, std::vector<double>& J)>;
// Asked after every accepted step: true ends the search there.
using StopTest = std::function<bool(const std::vector<double>& x, const std::vector<double>& r)>;

struct LeastSquaresProblem {
  int residualCount = 0;
  ResidualFunction residuals;
  JacobianFunction jacobian;  // empty: forward differences of residuals
  StopTest done;              // empty: run until no step reduces the sum of squares
  std::vector<double> lower, upper;  // per variable; +-infinity where there is none
  int maxIterations = 100;
};

struct LeastSquaresResult {
  double sumOfSquares = 0.0;
  int iterations = 0;
  bool stopped = false;  // the stop test ended the search
};

// Moves x (inside its bounds on entry) to a smaller sum of squared residuals; x is left
// where it was when its residuals are not numbers.
LeastSquaresResult DampedLeastSquares(const LeastSquaresProblem& problem, std::vector<double>& x);

}  // namespace talverne
