#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "design/special_functions.h"

namespace talverne {
namespace {

// Degree 28: the even part of an elliptic synthesis, 14 imaginary pairs over a decade.
void BM_PolyRootsDegree28(benchmark::State& state) {
  std::vector<long double> p{1.0L};
  for (int i = 1; i <= 14; ++i) {
    const long double b = 0.1L * std::pow(1.19L, i);
    std::vector<long double> q(p.size() + 2, 0.0L);
    for (std::size_t k = 0; k < p.size(); ++k) {
      q[k] += p[k] * b * b;
      q[k + 2] += p[k];
    }
    p = q;
  }
  std::vector<Complex> roots(29);
  for (auto _ : state) {
    bool ok = PolyRoots(28, p.data(), roots.data());
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(roots.data());
  }
}
BENCHMARK(BM_PolyRootsDegree28);

}  // namespace
}  // namespace talverne
