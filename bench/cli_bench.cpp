#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/files.h"

namespace talverne {
namespace {

// `talverne-cli design` in process: the order-14 elliptic band pass, 1, 2, 4, 5 kHz, 0.5 dB /
// 80 dB, written as a design file to memory. 10,000 runs.
void BM_CliDesignEllipticBandPass14(benchmark::State& state) {
  const std::vector<std::string> args = {"design",    "--band-pass", "--stop-low", "1k",  "--pass-low",  "2k",
                                         "--pass-high", "4k",        "--stop-high", "5k", "--ripple",    "0.5",
                                         "--atten",   "80",          "--elliptic", "-o",   "bp.fil"};
  MemoryFileSystem files;
  std::ostringstream out, err;
  for (auto _ : state) {
    const int rc = RunCli(args, files, out, err);
    if (rc != kCliOk) state.SkipWithError("design refused");
    benchmark::DoNotOptimize(rc);
  }
}
BENCHMARK(BM_CliDesignEllipticBandPass14)->Iterations(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace talverne
