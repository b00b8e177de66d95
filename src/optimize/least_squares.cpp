#include "optimize/least_squares.h"

#include <algorithm>
#include <cmath>

namespace talverne {
namespace {

constexpr double kFirstDamping = 1e-3;
constexpr double kMaxDamping = 1e12;  // relative to the curvature: the steps no longer move x
constexpr double kDifferenceStep = 1e-7;

double SumOfSquares(const std::vector<double>& r) {
  double s = 0.0;
  for (double v : r) s += v * v;
  return s;
}

// Solves A y = b for a symmetric positive definite A (n x n, overwritten by its Cholesky
// factor); false when A is not positive definite.
bool CholeskySolve(std::vector<double>& A, int n, std::vector<double>& b) {
  for (int j = 0; j < n; ++j) {
    double d = A[j * n + j];
    for (int k = 0; k < j; ++k) d -= A[j * n + k] * A[j * n + k];
    if (!(d > 0.0) || !std::isfinite(d)) return false;
    const double L = std::sqrt(d);
    A[j * n + j] = L;
    for (int i = j + 1; i < n; ++i) {
      double s = A[i * n + j];
      for (int k = 0; k < j; ++k) s -= A[i * n + k] * A[j * n + k];
      A[i * n + j] = s / L;
    }
  }
  for (int i = 0; i < n; ++i) {
    double s = b[i];
    for (int k = 0; k < i; ++k) s -= A[i * n + k] * b[k];
    b[i] = s / A[i * n + i];
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int k = i + 1; k < n; ++k) s -= A[k * n + i] * b[k];
    b[i] = s / A[i * n + i];
  }
  return true;
}

// Forward-difference Jacobian of f at x (residuals r there), stepping backwards where a
// forward step would leave an upper bound.
void ForwardDifferenceJacobian(const ResidualFunction& f, const std::vector<double>& upper,
                               const std::vector<double>& x, const std::vector<double>& r,
                               std::vector<double>& J) {
  const int n = static_cast<int>(x.size());
  const int m = static_cast<int>(r.size());
  std::vector<double> y = x, ry(r.size());
  for (int i = 0; i < n; ++i) {
    double h = kDifferenceStep * std::max(std::fabs(x[i]), 1.0);
    if (x[i] + h > upper[i]) h = -h;
    y[i] = x[i] + h;
    const bool ok = f(y, ry);
    for (int k = 0; k < m; ++k) J[k * n + i] = ok ? (ry[k] - r[k]) / h : 0.0;
    y[i] = x[i];
  }
}

}  // namespace

LeastSquaresResult DampedLeastSquares(const LeastSquaresProblem& p, std::vector<double>& x) {
  LeastSquaresResult result;
  const int n = static_cast<int>(x.size());
  const int m = p.residualCount;
  std::vector<double> r(m), rTrial(m), J(static_cast<std::size_t>(m) * n), A(static_cast<std::size_t>(n) * n),
      H(A.size()), g(n), step(n), trial(n);
  if (!p.residuals(x, r)) return result;
  double cost = SumOfSquares(r);
  result.sumOfSquares = cost;
  if (p.done && p.done(x, r)) {
    result.stopped = true;
    return result;
  }
  double damping = kFirstDamping;
  double growth = 2.0;
  for (int it = 1; it <= p.maxIterations && cost > 0.0; ++it) {
    result.iterations = it;
    if (p.jacobian) {
      p.jacobian(x, r, J);
    } else {
      ForwardDifferenceJacobian(p.residuals, p.upper, x, r, J);
    }
    // Normal equations: A = J'J, g = -J'r, accumulated row by row of J.
    std::fill(A.begin(), A.end(), 0.0);
    std::fill(g.begin(), g.end(), 0.0);
    for (int k = 0; k < m; ++k) {
      const double* row = &J[static_cast<std::size_t>(k) * n];
      for (int i = 0; i < n; ++i) {
        g[i] -= row[i] * r[k];
        for (int j = 0; j <= i; ++j) A[i * n + j] += row[i] * row[j];
      }
    }
    double largestCurvature = 0.0;
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < i; ++j) A[j * n + i] = A[i * n + j];
      largestCurvature = std::max(largestCurvature, A[i * n + i]);
    }
    if (!(largestCurvature > 0.0) || !std::isfinite(largestCurvature)) break;  // nothing moves the residuals
    // A variable on a bound that the descent would push beyond stays there this step; the
    // others then solve their own system instead of a cut-back share of a joint step.
    for (int i = 0; i < n; ++i) {
      const bool held = (x[i] >= p.upper[i] && g[i] > 0.0) || (x[i] <= p.lower[i] && g[i] < 0.0);
      if (!held) continue;
      for (int j = 0; j < n; ++j) A[i * n + j] = A[j * n + i] = 0.0;
      A[i * n + i] = largestCurvature;
      g[i] = 0.0;
    }
    // A variable that no residual feels is damped by a floor, not left singular.
    const double floor = 1e-12 * largestCurvature;
    bool moved = false;
    while (damping <= kMaxDamping) {
      H = A;
      for (int i = 0; i < n; ++i) H[i * n + i] += damping * std::max(A[i * n + i], floor);
      step = g;
      if (CholeskySolve(H, n, step)) {
        for (int i = 0; i < n; ++i) trial[i] = std::clamp(x[i] + step[i], p.lower[i], p.upper[i]);
        if (p.residuals(trial, rTrial)) {
          const double trialCost = SumOfSquares(rTrial);
          if (trialCost < cost) {
            // Nielsen's update: the better the quadratic model predicted the decrease, the
            // less damping next time.
            double predicted = 0.0;
            for (int i = 0; i < n; ++i) {
              const double d = trial[i] - x[i];
              predicted += d * (damping * std::max(A[i * n + i], floor) * d + g[i]);
            }
            const double rho = predicted > 0.0 ? (cost - trialCost) / predicted : 0.0;
            const double t = 2.0 * rho - 1.0;
            damping = std::max(damping * std::max(1.0 / 3.0, 1.0 - t * t * t), 1e-12);
            growth = 2.0;
            x.swap(trial);
            r.swap(rTrial);
            cost = trialCost;
            moved = true;
            break;
          }
        }
      }
      damping *= growth;
      growth *= 2.0;
    }
    if (!moved) break;
    if (p.done && p.done(x, r)) {
      result.stopped = true;
      break;
    }
  }
  result.sumOfSquares = cost;
  return result;
}

}  // namespace talverne
