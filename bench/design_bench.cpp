#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "design/achieved.h"
#include "design/order_estimation.h"
#include "design/special_functions.h"
#include "design/synthesis.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/memory_terminal.h"
#include "platform/printer.h"
#include "platform/text_kit.h"
#include "ui/commands.h"
#include "shell/program.h"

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

// Find Order and the design itself, as F3 then F4..F7 run them.
void FindOrderAndDesign(benchmark::State& state, FilterType type, std::vector<std::string> texts,
                        Approximation approximation, int expectedOrder) {
  for (auto _ : state) {
    DesignState d;
    ResetDesign(d);
    d.FilterType = type;
    FindOrder(d, texts);
    d.Approximation = approximation;
    const DesignOutcome outcome = DesignStandard(d, approximation);
    if (outcome.result != DesignResult::Ok || d.Order != expectedOrder) {
      state.SkipWithError("not the intended design");
      break;
    }
    benchmark::DoNotOptimize(d.K0.data());
  }
}

void BM_ButterworthLowPassOrder30(benchmark::State& state) {
  FindOrderAndDesign(state, FilterType::LowPass, {"1", "1.2", "1", "40.5", ""}, Approximation::Butterworth, 30);
}
BENCHMARK(BM_ButterworthLowPassOrder30);

void BM_EllipticBandPassOrder30(benchmark::State& state) {
  FindOrderAndDesign(state, FilterType::BandPass, {"0.95", "1", "2", "2.1", "0.5", "127", ""},
                     Approximation::Elliptic, 30);
}
BENCHMARK(BM_EllipticBandPassOrder30);

// The achieved figures of the largest designs, continuous and sampled: 15 stages over a
// pass band and two stop bands.
void BM_MeasureAchievedBandPassOrder30(benchmark::State& state) {
  DesignState d;
  ResetDesign(d);
  d.FilterType = FilterType::BandPass;
  d.DataType = state.range(0) ? DataType::Sampled : DataType::Continuous;
  FindOrder(d, std::vector<std::string>{"0.95", "1", "2", "2.1", "0.5", "127", state.range(0) ? "200" : ""});
  d.Approximation = Approximation::Elliptic;
  if (DesignStandard(d, Approximation::Elliptic).result != DesignResult::Ok || d.Order != 30) {
    state.SkipWithError("not the intended design");
    return;
  }
  for (auto _ : state) {
    const AchievedFigures a = MeasureAchieved(d);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_MeasureAchievedBandPassOrder30)->Arg(0)->Arg(1);

struct MemoryPlatform {
  MemoryTerminal terminal;
  MemoryFileSystem files;
  MemoryPrinter printer;
  GraphicsDevice graphics;
  TextKit kit{terminal, files};
  Platform platform{kit, graphics, printer, files};
};

// F7 from the key to the screen in the Standard Functions window: an elliptic design of a
// specification whose orders are known, the marks redrawn, and the window left.
void BM_WindowF7KeyToScreen(benchmark::State& state) {
  DesignState specified;
  ResetDesign(specified);
  specified.FilterType = FilterType::LowPass;
  FindOrder(specified, std::vector<std::string>{"1", "1.2", "0.5", "60", ""});
  for (auto _ : state) {
    MemoryPlatform mp;
    DesignState d = specified;
    mp.terminal.PushScript(state.range(0) ? "F7 Esc" : "Esc");
    StandardFunctionsWindow(d, mp.platform, FilterType::LowPass, false);
    benchmark::DoNotOptimize(mp.kit.screen().cells.data());
  }
}
BENCHMARK(BM_WindowF7KeyToScreen)->Arg(0)->Arg(1);

// The same through the whole in-memory program: start-up, Specify > Low Pass, the
// specification typed, F3 and (with the argument 1) F7; the run ends with its script.
void BM_ProgramF7KeyToScreen(benchmark::State& state) {
  const std::string script = std::string("Alt-S L \"1\" Enter \"1.2\" Enter \"0.5\" Enter \"60\" Enter F3 ") +
                             (state.range(0) ? "F7" : "");
  for (auto _ : state) {
    MemoryPlatform mp;
    DesignState d;
    mp.terminal.PushScript(script);
    try {
      RunProgram(d, mp.platform);
    } catch (const ScriptEnded&) {
    }
    benchmark::DoNotOptimize(mp.kit.screen().cells.data());
  }
}
BENCHMARK(BM_ProgramF7KeyToScreen)->Arg(0)->Arg(1);

}  // namespace
}  // namespace talverne
