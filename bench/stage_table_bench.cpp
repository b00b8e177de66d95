// The stage-table numerics at the full table: the transformations over 30 stages and the
// Bode plot's 151-point cascade sweep in each domain.

#include <benchmark/benchmark.h>

#include <numbers>

#include "numerics/response.h"
#include "numerics/s_to_z.h"

namespace talverne {
namespace {

// 30 second-order stages of mixed kinds, sampled at 100 kHz, z table filled.
DesignState ThirtyStages() {
  DesignState d;
  d.DataType = DataType::Sampled;
  d.ClockFreq = 100000;
  d.SToZMethod = SToZMethod::ModifiedBilinear;
  d.StageCount = 30;
  d.PlotStageCount = 30;
  for (int i = 1; i <= 30; ++i) {
    const double W = 2 * std::numbers::pi * (500.0 + 150.0 * i);
    d.StageOrder[i] = 2;
    d.Q[i] = 0.6 + 0.3 * i;
    d.Wo[i] = W;
    d.K2[i] = i % 3 == 0 ? 1.0 : 0.0;
    d.K1[i] = i % 3 == 1 ? W / d.Q[i] : 0.0;
    d.K0[i] = i % 3 == 2 ? W * W : 0.0;
  }
  (void)TransformSToZ(d);
  d.PlotFreqMin = 10;
  d.PlotFreqMax = 20000;
  d.PlotFreqAxis = 1;
  d.PlotGainScale = 1;
  return d;
}

void BM_TransformSToZ30(benchmark::State& state) {
  DesignState d = ThirtyStages();
  for (auto _ : state) {
    benchmark::DoNotOptimize(TransformSToZ(d));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TransformSToZ30);

void BM_TransformZToS30(benchmark::State& state) {
  DesignState d = ThirtyStages();
  for (auto _ : state) {
    benchmark::DoNotOptimize(TransformZToS(d));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TransformZToS30);

// Arguments: 0 s domain, 1 z domain, 2 z domain with sample and hold; the quantity (gain in
// dB, phase, delay).
DesignState ThirtyStagesPlotted(const benchmark::State& state) {
  DesignState d = ThirtyStages();
  d.PlotDomain = state.range(0) == 0 ? 0 : 1;
  d.SampleHoldInput = state.range(0) == 2 ? 1 : 0;
  d.SampleHoldFreq = 100000;
  d.PlotQuantity = static_cast<std::uint8_t>(state.range(1));
  return d;
}
void BM_BodeSweep30(benchmark::State& state) {
  const DesignState d = ThirtyStagesPlotted(state);
  for (auto _ : state) benchmark::DoNotOptimize(BodeSweep(d));
}
// The curve the plot draws (the gain in double).
void BM_BodeCurve30(benchmark::State& state) {
  const DesignState d = ThirtyStagesPlotted(state);
  for (auto _ : state) benchmark::DoNotOptimize(BodeCurve(d));
}
BENCHMARK(BM_BodeSweep30)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 2}})
    ->ArgNames({"domain", "quantity"});
BENCHMARK(BM_BodeCurve30)->ArgsProduct({{0, 1, 2}, {0}})->ArgNames({"domain", "quantity"});

}  // namespace
}  // namespace talverne
