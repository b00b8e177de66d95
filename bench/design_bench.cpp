#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "design/achieved.h"
#include "design/order_estimation.h"
#include "design/synthesis.h"
#include "numerics/response.h"
#include "numerics/special_functions.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/memory_terminal.h"
#include "platform/printer.h"
#include "platform/text_kit.h"
#include "shell/program.h"
#include "ui/commands.h"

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

// Find Order and the design itself, as F3 then F4..F7 run them: on the one record of the
// run, which F3 fills anew, so the record is made and reset once, outside the timing.
void FindOrderAndDesign(benchmark::State& state, FilterType type, std::vector<std::string> texts,
                        Approximation approximation, int expectedOrder) {
  DesignState d;
  ResetDesign(d);
  d.FilterType = type;
  for (auto _ : state) {
    (void)FindOrder(d, texts);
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

// The band pass of the comparison with other design code: 1, 2, 4, 5 kHz, 0.5 dB ripple,
// 80 dB attenuation, continuous; order 14 elliptic.
const std::vector<std::string> kBandPassTexts = {"1", "2", "4", "5", "0.5", "80", ""};

// That band pass with its orders found, and (unless None) designed.
DesignState BandPass(Approximation approximation) {
  DesignState d;
  ResetDesign(d);
  d.FilterType = FilterType::BandPass;
  (void)FindOrder(d, kBandPassTexts);
  if (approximation != Approximation::None) {
    d.Approximation = approximation;
    (void)DesignStandard(d, approximation);
  }
  return d;
}

void FindOrderAndDesignBandPass(benchmark::State& state, Approximation approximation) {
  DesignState d;
  ResetDesign(d);
  d.FilterType = FilterType::BandPass;
  for (auto _ : state) {
    (void)FindOrder(d, kBandPassTexts);
    d.Approximation = approximation;
    if (DesignStandard(d, approximation).result != DesignResult::Ok) {
      state.SkipWithError("not designed");
      break;
    }
    benchmark::DoNotOptimize(d.K0.data());
  }
}
// F3 alone: the fields read, checked and the three orders estimated.
void BM_BandPassFindOrder(benchmark::State& state) {
  DesignState d;
  ResetDesign(d);
  d.FilterType = FilterType::BandPass;
  for (auto _ : state) benchmark::DoNotOptimize(FindOrder(d, kBandPassTexts));
}
BENCHMARK(BM_BandPassFindOrder);

// The Butterworth order of this band pass is above 30, so the Butterworth figure is that of
// the order-30 low pass above.
void BM_BandPassChebyshev(benchmark::State& state) { FindOrderAndDesignBandPass(state, Approximation::Chebyshev); }
void BM_BandPassInverseChebyshev(benchmark::State& state) {
  FindOrderAndDesignBandPass(state, Approximation::InverseChebyshev);
}
void BM_BandPassElliptic(benchmark::State& state) { FindOrderAndDesignBandPass(state, Approximation::Elliptic); }
BENCHMARK(BM_BandPassChebyshev);
BENCHMARK(BM_BandPassInverseChebyshev);
BENCHMARK(BM_BandPassElliptic);

// The elliptic prototype of that band pass alone (order 7): argument 0 the closed form, 1 the
// refinement and root finder it replaced.
void BM_EllipticPrototype(benchmark::State& state) {
  const DesignState specified = BandPass(Approximation::None);
  const EllipticPrototype prototype = state.range(0) == 0 ? EllipticPoles : EllipticPolesByRefinement;
  const int N = specified.EllipticOrder / 2;
  for (auto _ : state) {
    DesignState d = specified;
    if (!prototype(d, N, specified.SelectivityRatio, specified.PassBandRipple)) {
      state.SkipWithError("no prototype");
      break;
    }
    benchmark::DoNotOptimize(d.Q.data());
  }
}
BENCHMARK(BM_EllipticPrototype)->Arg(0)->Arg(1)->ArgName("refined");

// The gain scaling of that elliptic band pass alone: argument 0 in double, 1 in extended
// precision at every point.
void BM_ScaleStageGains(benchmark::State& state) {
  const DesignState designed = BandPass(Approximation::Elliptic);
  for (auto _ : state) {
    DesignState d = designed;
    if (state.range(0) == 0) {
      ScaleStageGains(d, d.ClockFreq, d.StageCount);
    } else {
      ScaleStageGainsExtended(d, d.ClockFreq, d.StageCount);
    }
    benchmark::DoNotOptimize(d.K0.data());
  }
}
BENCHMARK(BM_ScaleStageGains)->Arg(0)->Arg(1)->ArgName("extended");

// The 151-point Bode sweep of the elliptic band pass: gain in dB on a logarithmic axis over
// 100 Hz..100 kHz; argument 0 BodeSweep (extended precision), 1 the curve the plot draws.
void BM_BandPassBodeSweep(benchmark::State& state) {
  DesignState d = BandPass(Approximation::Elliptic);
  d.PlotFreqAxis = 1;
  d.PlotGainScale = 1;
  d.PlotFreqMin = 100;
  d.PlotFreqMax = 100000;
  for (auto _ : state) benchmark::DoNotOptimize(state.range(0) == 0 ? BodeSweep(d) : BodeCurve(d));
}
BENCHMARK(BM_BandPassBodeSweep)->Arg(0)->Arg(1)->ArgName("plotted");

// The achieved figures of the largest designs, continuous and sampled: 15 stages over a
// pass band and two stop bands.
void BM_MeasureAchievedBandPassOrder30(benchmark::State& state) {
  DesignState d;
  ResetDesign(d);
  d.FilterType = FilterType::BandPass;
  d.DataType = state.range(0) ? DataType::Sampled : DataType::Continuous;
  (void)FindOrder(d, std::vector<std::string>{"0.95", "1", "2", "2.1", "0.5", "127", state.range(0) ? "200" : ""});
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

// The achieved figures of the order-14 elliptic band pass, continuous (first argument 0) and
// sampled at 50 kHz (1); the second argument 1 takes the extended evaluation instead.
void BM_MeasureAchievedBandPass(benchmark::State& state) {
  DesignState d;
  ResetDesign(d);
  d.FilterType = FilterType::BandPass;
  d.DataType = state.range(0) ? DataType::Sampled : DataType::Continuous;
  std::vector<std::string> texts = kBandPassTexts;
  if (state.range(0)) texts.back() = "50";
  (void)FindOrder(d, texts);
  d.Approximation = Approximation::Elliptic;
  if (DesignStandard(d, Approximation::Elliptic).result != DesignResult::Ok || d.Order != 14) {
    state.SkipWithError("not the intended design");
    return;
  }
  const bool extended = state.range(1) != 0;
  for (auto _ : state) {
    const AchievedFigures a = extended ? MeasureAchievedExtended(d) : MeasureAchieved(d);
    benchmark::DoNotOptimize(a);
  }
}
BENCHMARK(BM_MeasureAchievedBandPass)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"sampled", "extended"});

struct MemoryPlatform {
  MemoryTerminal terminal;
  MemoryFileSystem files;
  MemoryPrinter printer;
  GraphicsDevice graphics;
  TextKit kit{terminal, files};
  Platform platform{kit, graphics, printer, files};
};

// The Standard Functions window opened over `specified`, the keys of the script pressed and
// the screen drawn into the in-memory terminal, every iteration from the start.
void WindowKeysToScreen(benchmark::State& state, const DesignState& specified, const char* script) {
  for (auto _ : state) {
    MemoryPlatform mp;
    DesignState d = specified;
    mp.terminal.PushScript(script);
    StandardFunctionsWindow(d, mp.platform, specified.FilterType, false);
    benchmark::DoNotOptimize(mp.kit.screen().cells.data());
  }
}

// F7 from the key to the screen in the Standard Functions window: an elliptic design of a
// specification whose orders are known, the marks redrawn, and the window left.
void BM_WindowF7KeyToScreen(benchmark::State& state) {
  DesignState specified;
  ResetDesign(specified);
  specified.FilterType = FilterType::LowPass;
  (void)FindOrder(specified, std::vector<std::string>{"1", "1.2", "0.5", "60", ""});
  WindowKeysToScreen(state, specified, state.range(0) ? "F7 Esc" : "Esc");
}
BENCHMARK(BM_WindowF7KeyToScreen)->Arg(0)->Arg(1);

// What the user sees: the window opened over a typed specification, F3 and the design key
// (F4..F7 as the second argument 4..7; 0 only opens and leaves), the achieved figures
// measured and the screen drawn into the in-memory terminal. The order-14 elliptic band
// pass (first argument 0), whose Butterworth order is above 30, or the order-30 low pass of
// BM_ButterworthLowPassOrder30 (1).
void BM_WindowF3Design(benchmark::State& state) {
  DesignState specified;
  ResetDesign(specified);
  if (state.range(0)) {
    specified.FilterType = FilterType::LowPass;
    (void)FindOrder(specified, std::vector<std::string>{"1", "1.2", "1", "40.5", ""});
  } else {
    specified.FilterType = FilterType::BandPass;
    (void)FindOrder(specified, kBandPassTexts);
  }
  specified.ButterworthOrder = specified.ChebyshevOrder = specified.EllipticOrder = 0;
  const int key = static_cast<int>(state.range(1));
  const std::string script = key == 0 ? "Esc" : "F3 F" + std::to_string(key) + " Esc";
  WindowKeysToScreen(state, specified, script.c_str());
}
BENCHMARK(BM_WindowF3Design)
    ->Args({0, 0})
    ->Args({0, 5})
    ->Args({0, 6})
    ->Args({0, 7})
    ->Args({1, 0})
    ->Args({1, 4})
    ->ArgNames({"lowpass", "key"});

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
