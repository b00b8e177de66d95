// Non-standard design and delay equalization at their largest sizes: time per design and
// the optimizer's work (full model evaluations, one-stage gradient updates).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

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
}

// 15 stages on six points, interpolated twice to 21.
void BM_NonStandard15Stages21Points(benchmark::State& state) {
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
    d->NsStageText = "15";
    d->InterpolationMode = 2;
    const NsPlan plan = CheckNonStandard(*d, rows);
    status = ComputeNonStandard(*d, plan, &count).status;
    benchmark::DoNotOptimize(d->Wo[15]);
  }
  Report(state, count);
  state.counters["status"] = status;
}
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

// One full evaluation against one gradient component of the 15-stage magnitude model.
std::unique_ptr<OptProblem> Magnitude15() {
  auto p = std::make_unique<OptProblem>();
  p->OptModel = 1;
  p->VarCount = 75;
  p->OutputCount = 21;
  p->Const[1] = 500.0;
  for (int j = 1; j <= 21; ++j) p->Const[j + 1] = 200.0 + 390.0 * (j - 1);
  for (int i = 1; i <= 75; ++i) p->X[i] = i;
  return p;
}

void BM_MagnitudeModelFull(benchmark::State& state) {
  auto p = Magnitude15();
  auto model = std::make_unique<opt::Model>();
  model->Load(*p);
  opt::Vector x, out;
  for (int i = 1; i <= 75; ++i) x[i] = p->X[i];
  for (auto _ : state) {
    model->Full(x, out);
    benchmark::DoNotOptimize(out[21]);
  }
}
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

}  // namespace
}  // namespace talverne
