#include "optimize/optimizer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "optimize/least_squares.h"
#include "optimize/opt_model.h"

namespace talverne {
namespace {

using opt::Vector;

constexpr long double kE23 = 9744803446.248903L;  // e^23
constexpr long double kGradientStep = 1e-7L;
constexpr int kMaxDirections = 100;
constexpr int kMaxBrentSteps = 100;
// A minimum that is not bracketed after this many extrapolations is not there to be found
// (the objective falls without end or is flat far out).
constexpr int kMaxBracketSteps = 100;
constexpr long double kGold = 1.618034L;
constexpr long double kGrowLimit = 100.0L;
constexpr long double kTiny = 1e-20L;
constexpr long double kBrentTolerance = 1e-4L;
constexpr long double kBrentFloor = 1e-10L;
constexpr long double kGoldenFraction = 0.381966L;
// The second stage of mode 1 aims this far (dB, or the output's unit) inside each limit,
// so rounding the result to the record's doubles cannot put it back outside.
constexpr double kRepairMargin = 1e-3;
constexpr long double kInsideBound = 0.001L;  // how far mode 1 moves a variable inside its bound
constexpr int kRepairIterations = 500;

long double WithSign(long double a, long double b) { return b >= 0.0L ? std::fabs(a) : -std::fabs(a); }

// Working state of one call: copies of the record's variables, bounds, limits and weights.
struct Search {
  const OptProblem& pr;
  OptCounters& count;
  opt::Model model;
  int n = 0;
  int m = 0;
  long double weight = 1.0L;  // penalty weight w
  long double sign = 1.0L;    // +1 minimize, -1 maximize
  int mode = 0;
  std::uint8_t status = kOptNormal;
  Vector x, out;
  Vector lowTerm, upTerm;  // bound terms of the last full objective

  Search(const OptProblem& p, OptCounters& c) : pr(p), count(c) {}

  long double VariableTerm(int i, long double xi, bool lower) const {
    return lower ? BoundPenalty(xi - pr.Lower[i]) : BoundPenalty(pr.Upper[i] - xi);
  }

  // Penalty plus, in mode 2, the signed weighted outputs, from bound terms and outputs.
  long double Combine(const Vector& low, const Vector& up, int changed, long double changedLow,
                      long double changedUp, const Vector& o) const {
    long double P = 0.0L;
    for (int i = 1; i <= n; ++i) {
      if (pr.HasLower[i] == 1) P += (i == changed ? changedLow : low[i]);
      if (pr.HasUpper[i] == 1) P += (i == changed ? changedUp : up[i]);
    }
    for (int j = 1; j <= m; ++j) {
      if (pr.HasMin[j] == 1) P += LimitPenalty(o[j] - pr.Min[j], weight);
      if (pr.HasMax[j] == 1) P += LimitPenalty(pr.Max[j] - o[j], weight);
    }
    if (mode != kModeOptimize) return P;
    long double sum = 0.0L;
    for (int j = 1; j <= m; ++j) sum += pr.OutputWeight[j] * o[j];
    return P + sign * sum;
  }

  // F(v): evaluates the model at v and keeps its shares for the gradient.
  long double Objective(const Vector& v, Vector& o) {
    ++count.modelEvaluations;
    model.Full(v, o);
    for (int i = 1; i <= n; ++i) {
      if (pr.HasLower[i] == 1) lowTerm[i] = VariableTerm(i, v[i], true);
      if (pr.HasUpper[i] == 1) upTerm[i] = VariableTerm(i, v[i], false);
    }
    return Combine(lowTerm, upTerm, 0, 0.0L, 0.0L, o);
  }

  // Forward differences at p, whose objective f0 was the last one computed.
  void Gradient(const Vector& p, long double f0, Vector& g) {
    Vector o;
    for (int i = 1; i <= n; ++i) {
      ++count.gradientComponents;
      const long double xi = p[i] + kGradientStep;
      model.Perturbed(p, i, xi, o);
      const long double low = pr.HasLower[i] == 1 ? VariableTerm(i, xi, true) : 0.0L;
      const long double up = pr.HasUpper[i] == 1 ? VariableTerm(i, xi, false) : 0.0L;
      g[i] = (Combine(lowTerm, upTerm, i, low, up, o) - f0) / kGradientStep;
    }
  }

  long double AlongLine(const Vector& p, const Vector& xi, long double t) {
    Vector trial, o;
    for (int j = 1; j <= n; ++j) trial[j] = p[j] + t * xi[j];
    return Objective(trial, o);
  }

  // Minimizes F along xi from p; on success p moves to the minimum, xi becomes the step
  // taken, and the minimum value is returned. Any value that is not a number fails the
  // line search (status 1) and leaves p where it was.
  long double LineMinimize(Vector& p, Vector& xi, long double fp) {
    status = kOptNormal;
    bool bad = false;
    auto F1 = [&](long double t) {
      const long double f = AlongLine(p, xi, t);
      if (!std::isfinite(f)) bad = true;
      return f;
    };

    // Bracketing: golden steps with parabolic extrapolation.
    long double ax = 0.0L, bx = 1.0L;
    long double fa = fp;  // F1(0) is F at p
    if (!std::isfinite(fa)) bad = true;
    long double fb = F1(bx);
    if (bad) return Fail(fp);
    if (fb > fa) {
      std::swap(ax, bx);
      std::swap(fa, fb);
    }
    long double cx = bx + kGold * (bx - ax);
    long double fc = F1(cx);
    int steps = 0;
    while (!bad && fb >= fc) {
      if (fb == fc) break;  // flat: nothing further out is lower
      if (++steps > kMaxBracketSteps) return Fail(fp);
      const long double r = (bx - ax) * (fb - fc);
      const long double q = (bx - cx) * (fb - fa);
      long double u = bx - ((bx - cx) * q - (bx - ax) * r) / (2.0L * WithSign(std::max(std::fabs(q - r), kTiny), q - r));
      const long double ulim = bx + kGrowLimit * (cx - bx);
      long double fu;
      if ((bx - u) * (u - cx) > 0.0L) {
        fu = F1(u);
        if (fu < fc) {
          ax = bx;
          bx = u;
          fa = fb;
          fb = fu;
          break;
        }
        if (fu > fb) {
          cx = u;
          fc = fu;
          break;
        }
        u = cx + kGold * (cx - bx);
        fu = F1(u);
      } else if ((cx - u) * (u - ulim) > 0.0L) {
        fu = F1(u);
        if (fu < fc) {
          bx = cx;
          cx = u;
          u = cx + kGold * (cx - bx);
          fb = fc;
          fc = fu;
          fu = F1(u);
        }
      } else if ((u - ulim) * (ulim - cx) >= 0.0L) {
        u = ulim;
        fu = F1(u);
      } else {
        u = cx + kGold * (cx - bx);
        fu = F1(u);
      }
      ax = bx;
      bx = cx;
      cx = u;
      fa = fb;
      fb = fc;
      fc = fu;
    }
    if (bad) return Fail(fp);
    if (fa == fb && fb == fc) return fp;  // flat along the whole line: stay

    // Brent's method on the bracket.
    long double a = std::min(ax, cx), b = std::max(ax, cx);
    long double xm = bx, w = bx, v = bx;
    long double fx = fb, fw = fb, fv = fb;
    long double d = 0.0L, e = 0.0L;
    for (int iter = 1; iter <= kMaxBrentSteps; ++iter) {
      const long double mid = 0.5L * (a + b);
      const long double tol1 = kBrentTolerance * std::fabs(xm) + kBrentFloor;
      const long double tol2 = 2.0L * tol1;
      if (std::fabs(xm - mid) <= tol2 - 0.5L * (b - a)) {
        for (int j = 1; j <= n; ++j) {
          xi[j] *= xm;
          p[j] += xi[j];
        }
        return fx;
      }
      if (std::fabs(e) > tol1) {
        const long double r = (xm - w) * (fx - fv);
        long double q = (xm - v) * (fx - fw);
        long double pp = (xm - v) * q - (xm - w) * r;
        q = 2.0L * (q - r);
        if (q > 0.0L) pp = -pp;
        q = std::fabs(q);
        const long double etemp = e;
        e = d;
        if (std::fabs(pp) >= std::fabs(0.5L * q * etemp) || pp <= q * (a - xm) || pp >= q * (b - xm)) {
          e = (xm >= mid) ? a - xm : b - xm;
          d = kGoldenFraction * e;
        } else {
          d = pp / q;
          const long double u = xm + d;
          if (u - a < tol2 || b - u < tol2) d = WithSign(tol1, mid - xm);
        }
      } else {
        e = (xm >= mid) ? a - xm : b - xm;
        d = kGoldenFraction * e;
      }
      const long double u = (std::fabs(d) >= tol1) ? xm + d : xm + WithSign(tol1, d);
      const long double fu = F1(u);
      if (bad) return Fail(fp);
      if (fu <= fx) {
        if (u >= xm) a = xm; else b = xm;
        v = w; w = xm; xm = u;
        fv = fw; fw = fx; fx = fu;
      } else {
        if (u < xm) a = u; else b = u;
        if (fu <= fw || w == xm) {
          v = w; w = u;
          fv = fw; fw = fu;
        } else if (fu <= fv || v == xm || v == w) {
          v = u;
          fv = fu;
        }
      }
    }
    return Fail(fp);
  }

  long double Fail(long double fp) {
    status = kOptLineFailed;
    return fp;
  }

  // Polak-Ribiere conjugate gradients from x.
  void ConjugateGradient() {
    Vector g, h, xi;
    long double fp = Objective(x, out);
    Gradient(x, fp, xi);
    for (int j = 1; j <= n; ++j) {
      g[j] = -xi[j];
      xi[j] = h[j] = g[j];
    }
    for (int its = 1; its <= kMaxDirections; ++its) {
      const long double fret = LineMinimize(x, xi, fp);
      if (status != kOptNormal) return;
      if (2.0L * std::fabs(fret - fp) <= pr.Tolerance * (std::fabs(fret) + std::fabs(fp) + 1e-10L)) return;
      fp = Objective(x, out);
      Gradient(x, fp, xi);
      long double gg = 0.0L, dgg = 0.0L;
      for (int j = 1; j <= n; ++j) {
        gg += g[j] * g[j];
        dgg += (xi[j] + g[j]) * xi[j];
      }
      if (gg == 0.0L) return;
      const long double gam = dgg / gg;
      for (int j = 1; j <= n; ++j) {
        g[j] = -xi[j];
        xi[j] = h[j] = g[j] + gam * h[j];
      }
    }
    status = kOptDirectionFailed;
  }

  // The record holds doubles: the point checked and reported is the point returned.
  void RoundToRecord() {
    for (int i = 1; i <= n; ++i) x[i] = static_cast<double>(x[i]);
  }

  // Evaluates the model at x; status 4 when every limited value is inside its limits, else 3.
  // A limited value that is not a number is outside.
  void CheckFeasibility() {
    RoundToRecord();
    ++count.modelEvaluations;
    model.Full(x, out);
    bool inside = true;
    for (int i = 1; i <= n; ++i) {
      if (pr.HasLower[i] == 1 && !(x[i] >= pr.Lower[i])) inside = false;
      if (pr.HasUpper[i] == 1 && !(x[i] <= pr.Upper[i])) inside = false;
    }
    for (int j = 1; j <= m; ++j) {
      if (pr.HasMin[j] == 1 && !(out[j] >= pr.Min[j])) inside = false;
      if (pr.HasMax[j] == 1 && !(out[j] <= pr.Max[j])) inside = false;
    }
    status = inside ? kOptFeasible : kOptInfeasible;
  }

  void FindFeasible() {
    for (int i = 1; i <= n; ++i) {
      if (pr.HasLower[i] == 1 && x[i] < pr.Lower[i]) x[i] = pr.Lower[i] + kInsideBound;
      if (pr.HasUpper[i] == 1 && x[i] > pr.Upper[i]) x[i] = pr.Upper[i] - kInsideBound;
    }
    weight = 1.0L;
    CheckFeasibility();
    if (status == kOptFeasible) return;
    const Vector start = x;
    // The check left the outputs at x.
    const long double worst = WorstViolation();
    // No measurable output violation (an output that is not a number): keep w = 1.
    if (worst > 0.0L && std::isfinite(1.0L / worst)) weight = 1.0L / worst;
    ConjugateGradient();
    CheckFeasibility();
    if (status == kOptFeasible) return;
    RepairViolations();
    if (status == kOptFeasible) return;
    // With many stages the penalty search can end in a basin the repair cannot leave, one
    // it would have missed from the start point: repair from there too, keep the closer.
    const Vector searched = x;
    const long double searchedWorst = WorstViolation();
    x = start;
    RepairViolations();
    if (status != kOptFeasible && !(WorstViolation() < searchedWorst)) {
      x = searched;
      CheckFeasibility();
    }
  }

  // The largest amount by which an output at the last evaluation lies outside its limits
  // (0 when none does; not a number when an output is not one).
  long double WorstViolation() const {
    long double worst = 0.0L;
    for (int j = 1; j <= m; ++j) {
      if (pr.HasMin[j] == 1) worst = std::max(worst, pr.Min[j] - out[j]);
      if (pr.HasMax[j] == 1) worst = std::max(worst, out[j] - pr.Max[j]);
    }
    return worst;
  }

  // One residual per output limit: how far the output lies outside a target just inside
  // the limit (0 once it is there).
  struct LimitResidual {
    int output;
    bool lower;
    double target, margin;
  };

  // The robust second stage of mode 1: damped least squares on the limit violations, from
  // where the conjugate-gradient search ended, until every limit holds. The exponential
  // penalty flattens out far from a limit, so the search above can stall a long way off;
  // the squared violations keep pulling in proportion to the distance.
  void RepairViolations() {
    std::vector<LimitResidual> limits;
    for (int j = 1; j <= m; ++j) {
      const bool both = pr.HasMin[j] == 1 && pr.HasMax[j] == 1;
      const double margin = both ? std::min(kRepairMargin, 0.25 * (pr.Max[j] - pr.Min[j])) : kRepairMargin;
      if (pr.HasMin[j] == 1) limits.push_back({j, true, pr.Min[j] + margin, margin});
      if (pr.HasMax[j] == 1) limits.push_back({j, false, pr.Max[j] - margin, margin});
    }
    if (limits.empty()) return;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    LeastSquaresProblem ls;
    ls.residualCount = static_cast<int>(limits.size());
    ls.maxIterations = kRepairIterations;
    std::vector<double> xv(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
      // A Q or a pole frequency keeps off its lower bound as far as mode 1 moves a variable
      // inside: the penalty kept the first stage off it, this stage would settle on it.
      const double keepOff = model.IsPoleVariable(i) ? static_cast<double>(kInsideBound) : 0.0;
      ls.lower.push_back(pr.HasLower[i] == 1 ? pr.Lower[i] + keepOff : -kInf);
      ls.upper.push_back(pr.HasUpper[i] == 1 ? pr.Upper[i] : kInf);
      // The penalty lets the search end a little outside a bound; this stage stays inside.
      xv[i - 1] = std::clamp(static_cast<double>(x[i]), ls.lower[i - 1], ls.upper[i - 1]);
    }
    auto toVector = [&](const std::vector<double>& v) {
      Vector w = x;
      for (int i = 1; i <= n; ++i) w[i] = v[i - 1];
      return w;
    };
    auto fill = [&](const Vector& o, std::vector<double>& r) {
      for (std::size_t k = 0; k < limits.size(); ++k) {
        const LimitResidual& c = limits[k];
        const double v = static_cast<double>(o[c.output]);
        if (!std::isfinite(v)) return false;
        r[k] = std::max(0.0, c.lower ? c.target - v : v - c.target);
      }
      return true;
    };
    ls.residuals = [&](const std::vector<double>& v, std::vector<double>& r) {
      ++count.modelEvaluations;
      Vector o;
      model.Full(toVector(v), o);
      return fill(o, r);
    };
    // One stage (or section) per column, from the shares of a full evaluation at v.
    ls.jacobian = [&](const std::vector<double>& v, const std::vector<double>& r, std::vector<double>& J) {
      const Vector w = toVector(v);
      Vector o;
      ++count.modelEvaluations;
      model.Full(w, o);
      std::vector<double> moved(r.size());
      for (int i = 1; i <= n; ++i) {
        ++count.gradientComponents;
        long double h = kGradientStep * std::max(std::fabs(w[i]), 1.0L);
        if (w[i] + h > ls.upper[i - 1]) h = -h;
        const double step = static_cast<double>((w[i] + h) - w[i]);
        model.Perturbed(w, i, w[i] + step, o);
        const bool ok = fill(o, moved);
        for (std::size_t k = 0; k < r.size(); ++k) J[k * n + (i - 1)] = ok ? (moved[k] - r[k]) / step : 0.0;
      }
    };
    ls.done = [&](const std::vector<double>&, const std::vector<double>& r) {
      for (std::size_t k = 0; k < limits.size(); ++k) {
        if (!(r[k] < limits[k].margin)) return false;
      }
      return true;
    };
    count.repairSteps += DampedLeastSquares(ls, xv).iterations;
    for (int i = 1; i <= n; ++i) x[i] = xv[i - 1];
    CheckFeasibility();
  }

  void Improve() {
    CheckFeasibility();
    if (status != kOptFeasible) return;
    for (int k = 1; k <= 5; ++k) {
      weight = 3.0L * std::pow(10.0L, static_cast<long double>(k - 2));
      ConjugateGradient();
    }
    if (status == kOptNormal) status = kOptOptimized;
    RoundToRecord();
    ++count.modelEvaluations;
    model.Full(x, out);  // the outputs of the point returned
  }
};

}  // namespace

long double BoundPenalty(long double d) {
  if (d >= 0.25L) return 0.0L;
  if (d > -0.115L) return std::exp(-200.0L * d);
  return kE23 - d;  // also carries a value that is not a number on to the objective
}

long double LimitPenalty(long double d, long double w) {
  const long double f = w * d;
  if (f >= 23.0L) return 0.0L;
  if (f > -23.0L) return std::exp(-f);
  return kE23 - d;
}

void Optimize(int mode, OptProblem& problem, std::uint8_t& status, OptCounters* counters) {
  OptCounters local;
  auto search = std::make_unique<Search>(problem, counters != nullptr ? *counters : local);
  Search& s = *search;
  status = kOptNormal;
  if (!s.model.Load(problem)) {
    status = kOptInfeasible;
    return;
  }
  s.n = problem.VarCount;
  s.m = problem.OutputCount;
  s.mode = mode;
  s.sign = problem.Minimize == 1 ? 1.0L : -1.0L;
  for (int i = 1; i <= kMaxOptVars; ++i) s.x[i] = problem.X[i];

  switch (mode) {
    case kModeFindFeasible: s.FindFeasible(); break;
    case kModeOptimize: s.Improve(); break;
    default: s.CheckFeasibility(); break;
  }

  for (int i = 1; i <= s.n; ++i) problem.X[i] = static_cast<double>(s.x[i]);
  for (int j = 1; j <= s.m; ++j) problem.Output[j] = static_cast<double>(s.out[j]);
  status = s.status;
}

void EvaluateModel(OptProblem& problem) {
  auto model = std::make_unique<opt::Model>();
  if (!model->Load(problem)) return;
  Vector x, out;
  for (int i = 1; i <= kMaxOptVars; ++i) x[i] = problem.X[i];
  model->Full(x, out);
  for (int j = 1; j <= problem.OutputCount; ++j) problem.Output[j] = static_cast<double>(out[j]);
}

}  // namespace talverne
