// The formatters every window, report and netlist draws its numbers with.

#include <benchmark/benchmark.h>

#include "core/numbers.h"

namespace talverne {
namespace {

// The band-pass fields as the Standard Functions window shows them on opening: four edges
// in kHz, the ripple and the attenuation, and the clock.
void BM_FormatEngineeringLeftFields(benchmark::State& state) {
  struct Field {
    double value;
    int w, d;
  };
  constexpr Field kFields[] = {{1, 8, 3}, {2, 8, 3}, {4, 8, 3}, {5, 8, 3}, {0.5, 8, 2}, {80, 8, 2}, {0, 7, 2}};
  for (auto _ : state) {
    for (const Field& f : kFields) benchmark::DoNotOptimize(FormatEngineeringLeft(f.value, f.w, f.d));
  }
}
BENCHMARK(BM_FormatEngineeringLeftFields);

// Component values from picofarads to megohms, each in the common (9, 3).
void BM_FormatEngineeringDecades(benchmark::State& state) {
  constexpr double kValues[] = {4.7e-12, 3.3e-9, 1.5e-6, 0.022, 1.0, 47.0, 2.2e3, 6.8e5, 1e6, 3.9e7};
  for (auto _ : state) {
    for (double v : kValues) benchmark::DoNotOptimize(FormatEngineering(v, 9, 3));
  }
}
BENCHMARK(BM_FormatEngineeringDecades);

// Component values as the RC window and the netlists show them, exponents from -12 to 6.
void BM_FormatExponentScientific(benchmark::State& state) {
  constexpr double kValues[] = {4.7e-12, 3.3e-9, 1.5e-6, 0.022, 1.0, 47.0, 2.2e3, 6.8e5, 1e6, -7.1e-3};
  for (auto _ : state) {
    for (double v : kValues) benchmark::DoNotOptimize(FormatExponent(v, 8, 2, ExponentStyle::Scientific));
  }
}
BENCHMARK(BM_FormatExponentScientific);

void BM_FormatFixed(benchmark::State& state) {
  constexpr double kValues[] = {0.5, -80.25, 1234.5678, 0.0004, 99.9995};
  for (auto _ : state) {
    for (double v : kValues) benchmark::DoNotOptimize(FormatFixed(v, 12, 2));
  }
}
BENCHMARK(BM_FormatFixed);

}  // namespace
}  // namespace talverne
