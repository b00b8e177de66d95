// Non-standard design and delay equalization at their largest sizes: time per design and
// the optimizer's work (full model evaluations, one-stage gradient updates).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <string>
#include <vector>

#include "design/order_estimation.h"
#include "design/synthesis.h"
#include "optimize/equalizer.h"
#include "optimize/non_standard.h"
#include "optimize/opt_model.h"

namespace talverne {
namespace {

constexpr double kPi = 3.14159265358979323846;

void Report(benchmark::State& state, const OptCounters& c) {
  const double runs = static_cast<double>(state.iterations());
  state.counters["model_evals"] = static_cast<double>(c.modelEvaluations) / runs;
  state.counters["gradient_components"] = static_cast<double>(c.gradientComponents) / runs;
  state.counters["repair_steps"] = static_cast<double>(c.repairSteps) / runs;
}

// Six points, interpolated twice to 21: at most 3 dB loss up to 1 kHz, at least 20, 30,
// 40 dB at 2, 4, 8 kHz. The penalty search ends infeasible for both stage counts; the
// least-squares stage completes them.
void NonStandardSixPoints(benchmark::State& state, const char* stages) {
  NsRowTexts rows;
  const char* freq[] = {"0.2", "0.5", "1", "2", "4", "8"};
  const char* maxAtten[] = {"3", "3", "3", "", "", ""};
  const char* minAtten[] = {"", "", "", "20", "30", "40"};
  for (int i = 1; i <= 6; ++i) {
    rows.freq[i] = freq[i - 1];
    rows.maxAtten[i] = maxAtten[i - 1];
    rows.minAtten[i] = minAtten[i - 1];
  }
  OptCounters count;
  std::uint8_t status = 0;
  for (auto _ : state) {
    auto d = std::make_unique<DesignState>();
    ResetDesign(*d);
    d->NsStageText = stages;
    d->InterpolationMode = 2;
    const NsPlan plan = CheckNonStandard(*d, rows);
    status = ComputeNonStandard(*d, plan, &count).status;
    benchmark::DoNotOptimize(d->Wo[1]);
  }
  Report(state, count);
  state.counters["status"] = status;
}
void BM_NonStandard6Stages21Points(benchmark::State& state) { NonStandardSixPoints(state, "6"); }
void BM_NonStandard15Stages21Points(benchmark::State& state) { NonStandardSixPoints(state, "15"); }
BENCHMARK(BM_NonStandard6Stages21Points)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NonStandard15Stages21Points)->Unit(benchmark::kMillisecond);

// A 20th-order Chebyshev low pass (0.1 dB, 1 kHz) as ten second-order stages.
void Chebyshev20(DesignState& d) {
  ResetDesign(d);
  d.FilterType = FilterType::LowPass;
  d.Approximation = Approximation::Chebyshev;
  d.StageCount = 10;
  d.Order = 20;
  const int n = 20;
  const double a = std::asinh(1.0 / std::sqrt(std::pow(10.0, 0.01) - 1.0)) / n;
  const double wc = 2.0 * kPi * 1000.0;
  for (int k = 1; k <= 10; ++k) {
    const double theta = (2 * k - 1) * kPi / (2 * n);
    const double re = std::sinh(a) * std::sin(theta);
    const double im = std::cosh(a) * std::cos(theta);
    d.StageOrder[k] = 2;
    d.Wo[k] = std::hypot(re, im) * wc;
    d.Q[k] = std::hypot(re, im) / (2.0 * re);
    d.K0[k] = d.Wo[k] * d.Wo[k];
  }
}

void BM_Equalizer19SectionsOn10Stages(benchmark::State& state) {
  OptCounters count;
  double spreadBefore = 0.0, spreadAfter = 0.0;
  int status = 0;
  for (auto _ : state) {
    auto d = std::make_unique<DesignState>();
    Chebyshev20(*d);
    ComputeEqualizer(*d, 0.0, 950.0, 19, &count);
    spreadBefore = d->EqResults[3];
    spreadAfter = d->EqResults[6];
    status = d->OptStatusByte;
    benchmark::DoNotOptimize(d->Wo[29]);
  }
  Report(state, count);
  state.counters["status"] = status;
  state.counters["spread_before_ms"] = spreadBefore;
  state.counters["spread_after_ms"] = spreadAfter;
}
BENCHMARK(BM_Equalizer19SectionsOn10Stages)->Unit(benchmark::kMillisecond);

// Ten sections over 0..1 kHz of the order-10 Chebyshev low pass 1 / 1.5 kHz, 0.5 / 64 dB.
void BM_Equalizer10SectionsOnChebyshev10(benchmark::State& state) {
  auto design = std::make_unique<DesignState>();
  ResetDesign(*design);
  design->FilterType = FilterType::LowPass;
  design->FreqUnitScale = 1000.0;
  const std::vector<std::string> texts = {"1", "1.5", "0.5", "64", ""};
  (void)FindOrder(*design, texts);
  design->Approximation = Approximation::Chebyshev;
  (void)DesignStandard(*design, Approximation::Chebyshev);
  OptCounters count;
  double spreadBefore = 0.0, spreadAfter = 0.0;
  for (auto _ : state) {
    auto d = std::make_unique<DesignState>(*design);
    ComputeEqualizer(*d, 0.0, 1000.0, 10, &count);
    spreadBefore = d->EqResults[3];
    spreadAfter = d->EqResults[6];
    benchmark::DoNotOptimize(d->Wo[15]);
  }
  Report(state, count);
  state.counters["order"] = design->Order;
  state.counters["spread_before_ms"] = spreadBefore;
  state.counters["spread_after_ms"] = spreadAfter;
}
BENCHMARK(BM_Equalizer10SectionsOnChebyshev10)->Unit(benchmark::kMillisecond);

// One full evaluation against one gradient component of the 15-stage magnitude model.
std::unique_ptr<OptProblem> Magnitude15() {
  auto p = std::make_unique<OptProblem>();
  p->OptModel = 1;
  p->VarCount = 75;
  p->OutputCount = 21;
  p->magnitude.r = 500.0;
  for (int j = 1; j <= 21; ++j) p->magnitude.w[j] = static_cast<double>(kRadPerHz * (200.0 + 390.0 * (j - 1)));
  for (int i = 1; i <= 75; ++i) p->X[i] = i;
  return p;
}

// Full evaluations of the model of a record at its X.
void TimeFullEvaluations(benchmark::State& state, const OptProblem& p) {
  auto model = std::make_unique<opt::Model>();
  model->Load(p);
  opt::Vector x, out;
  for (int i = 1; i <= p.VarCount; ++i) x[i] = p.X[i];
  for (auto _ : state) {
    model->Full(x, out);
    benchmark::DoNotOptimize(out[1]);
  }
}

void BM_MagnitudeModelFull(benchmark::State& state) { TimeFullEvaluations(state, *Magnitude15()); }
BENCHMARK(BM_MagnitudeModelFull);

void BM_MagnitudeModelOneStage(benchmark::State& state) {
  auto p = Magnitude15();
  auto model = std::make_unique<opt::Model>();
  model->Load(*p);
  opt::Vector x, out;
  for (int i = 1; i <= 75; ++i) x[i] = p->X[i];
  model->Full(x, out);
  for (auto _ : state) {
    model->Perturbed(x, 38, x[38] + 1e-7L, out);
    benchmark::DoNotOptimize(out[21]);
  }
}
BENCHMARK(BM_MagnitudeModelOneStage);

// The same full evaluation in double (gains, product and decibels): what moving the model to
// double would gain. The search's path follows the last bits of its objective, so its results
// would move by far more than 1e-9 (most of them by 1e-4 or more); the model stays as it is.
void BM_MagnitudeModelFullInDouble(benchmark::State& state) {
  auto p = Magnitude15();
  std::vector<double> w(22), out(22);
  for (int j = 1; j <= 21; ++j) w[j] = p->magnitude.w[j];
  const double r = p->magnitude.r;
  for (auto _ : state) {
    for (int j = 1; j <= 21; ++j) {
      double G = 1.0;
      for (int s = 1; s <= 15; ++s) {
        const double K2 = p->X[5 * s - 4], K1 = p->X[5 * s - 3] * r, K0 = p->X[5 * s - 2] * r * r;
        const double Q = p->X[5 * s - 1], Wo = p->X[5 * s] * r;
        const double reN = K0 - K2 * w[j] * w[j], reD = Wo * Wo - w[j] * w[j], imD = Wo * w[j] / Q;
        G *= std::sqrt((reN * reN + (K1 * w[j]) * (K1 * w[j])) / (reD * reD + imD * imD));
      }
      out[j] = 20.0 * std::log10(G);
    }
    benchmark::DoNotOptimize(out[21]);
  }
}
BENCHMARK(BM_MagnitudeModelFullInDouble);

// 19 all-pass sections on 25 frequencies: the delay-spread model, then the same in double.
std::unique_ptr<OptProblem> Delay19() {
  auto p = std::make_unique<OptProblem>();
  p->OptModel = 2;
  p->delay.sections = 19;
  p->delay.freqCount = 25;
  p->delay.r = 3000.0;
  for (int t = 1; t <= 25; ++t) p->delay.w[t] = 250.0 * t;
  p->VarCount = 38;
  p->OutputCount = 1;
  for (int i = 1; i <= 38; ++i) p->X[i] = 0.6 + 0.05 * i;
  return p;
}

void BM_DelayModelFull(benchmark::State& state) { TimeFullEvaluations(state, *Delay19()); }
BENCHMARK(BM_DelayModelFull);

void BM_DelayModelFullInDouble(benchmark::State& state) {
  auto p = Delay19();
  const double r = p->delay.r;
  for (auto _ : state) {
    double lo = 1e20, hi = -1e20;
    for (int t = 1; t <= 25; ++t) {
      const double w = p->delay.w[t];
      double D = 0.0;
      for (int j = 1; j <= 19; ++j) {
        const double Q = p->X[2 * j - 1], Wo = p->X[2 * j] * r;
        const double reD = (Wo * Wo - w * w) * Q;
        D += 2 * Q * Wo * (Wo * Wo + w * w) / ((Wo * w) * (Wo * w) + reD * reD) * 1e4;
      }
      lo = std::min(lo, D);
      hi = std::max(hi, D);
    }
    benchmark::DoNotOptimize(hi - lo);
  }
}
BENCHMARK(BM_DelayModelFullInDouble);

}  // namespace
}  // namespace talverne
