// A written Korvex netlist of a switched-capacitor design, simulated in ngspice transient
// with share/FILTER.LIB by the recipe of docs/simulating.md (two non-overlapping clocks, an
// input held over each period, the output read once a period), follows the z-domain stages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <future>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "circuits/sc_synthesis.h"
#include "files/ngspice_bench.h"
#include "numerics/response.h"
#include "support/fake_platform.h"
#include "support/scratch_dir.h"
#include "ui/commands.h"

namespace talverne {
namespace {

constexpr double kPi = std::numbers::pi;

// The poles of the design's z stages, one of each conjugate pair.
std::vector<std::complex<double>> Poles(const DesignState& d) {
  std::vector<std::complex<double>> poles;
  for (int i = 1; i <= d.StageCount; ++i) {
    const double D2 = d.D2[i], D1 = d.D1[i], D0 = d.D0[i];
    if (D2 == 0) {
      poles.emplace_back(-D0 / D1);
      continue;
    }
    const std::complex<double> root = std::sqrt(std::complex<double>(D1 * D1 - 4 * D2 * D0));
    poles.push_back((-D1 + root) / (2 * D2));
    if (root.imag() == 0) poles.push_back((-D1 - root) / (2 * D2));
  }
  return poles;
}

// Least squares by the normal equations: the coefficients of the basis columns.
std::vector<long double> LeastSquares(const std::vector<std::vector<long double>>& rows, const std::vector<double>& y) {
  const std::size_t n = rows.front().size();
  std::vector<std::vector<long double>> m(n, std::vector<long double>(n + 1));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t a = 0; a < n; ++a) {
      for (std::size_t b = 0; b < n; ++b) m[a][b] += rows[r][a] * rows[r][b];
      m[a][n] += rows[r][a] * y[r];
    }
  }
  for (std::size_t p = 0; p < n; ++p) {
    std::size_t pivot = p;
    for (std::size_t q = p + 1; q < n; ++q) {
      if (std::fabs(m[q][p]) > std::fabs(m[pivot][p])) pivot = q;
    }
    std::swap(m[p], m[pivot]);
    for (std::size_t q = p + 1; q < n; ++q) {
      const long double f = m[q][p] / m[p][p];
      for (std::size_t c = p; c <= n; ++c) m[q][c] -= f * m[p][c];
    }
  }
  std::vector<long double> x(n);
  for (std::size_t p = n; p-- > 0;) {
    x[p] = m[p][n];
    for (std::size_t c = p + 1; c < n; ++c) x[p] -= m[p][c] * x[c];
    x[p] /= m[p][p];
  }
  return x;
}

struct Simulated {
  std::vector<double> hz;
  std::vector<double> gainDb;  // simulated, one per frequency
  std::string log;
};

// One transient run with one filter instance per frequency, each fed its own held sine.
// The period starts with CLK2 (the stages' #CLK) and ends with CLK1; the input steps at
// its start and the output is read at the end of CLK1.
Simulated Simulate(const ScratchDir& dir, const DesignState& d, const std::vector<double>& hz) {
  const double T = 1 / d.ClockFreq;
  // The output is the sinusoid plus the design's natural modes, fitted together; the run
  // lasts until the slowest mode has fallen to 1e-2, which keeps the fit well conditioned,
  // and at least as long as the recipe's 400 periods.
  const std::vector<std::complex<double>> poles = Poles(d);
  double slowest = 0;
  for (const auto& pole : poles) slowest = std::max(slowest, std::abs(pole));
  const int periods = std::max(400, 40 + static_cast<int>(std::ceil(std::log(1e-2) / std::log(slowest))));
  const bool transistor = d.SwitchModel == SwitchModel::Transistor;
  std::ostringstream bench;
  bench.precision(12);
  bench << "SC transient of SIM.CIR\n";
  if (transistor) bench << ".include FILTER4.LIB\n";
  bench << ".include SIM.CIR\n"
        << ".param T=" << T << " GAP={T/20} EDGE={T/1000}\n"
        << "VCLK2 clk2 0 PULSE(0 1 {GAP} {EDGE} {EDGE} {T/2-2*GAP-2*EDGE} {T})\n"
        << "VCLK1 clk1 0 PULSE(0 1 {T/2+GAP} {EDGE} {EDGE} {T/2-2*GAP-2*EDGE} {T})\n";
  if (transistor) bench << "VCLK1N clk1n 0 PULSE(1 0 {T/2+GAP} {EDGE} {EDGE} {T/2-2*GAP-2*EDGE} {T})\n"
                        << "VCLK2N clk2n 0 PULSE(1 0 {GAP} {EDGE} {EDGE} {T/2-2*GAP-2*EDGE} {T})\n";
  for (std::size_t k = 0; k < hz.size(); ++k) {
    bench << "B" << k << " in" << k << " 0 V=sin(2*pi*" << hz[k] << "*T*floor(time/T))\n"
          << "XF" << k << " in" << k << " out" << k << " 0 clk1 " << (transistor ? "clk1n clk2 clk2n" : "clk2")
          << " FILTER\n";
  }
  bench << ".tran {T/20} {" << periods << "*T}\n.control\nrun\nwrdata out.txt";
  for (std::size_t k = 0; k < hz.size(); ++k) bench << " v(out" << k << ")";
  bench << "\n.endc\n.end\n";
  Simulated run{hz, {}, RunNgspice(dir, bench.str())};

  // wrdata writes a time column before every vector's column.
  std::vector<double> time;
  std::vector<std::vector<double>> out(hz.size());
  std::ifstream in(dir / "out.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream values(line);
    double t = 0, v = 0;
    for (std::size_t k = 0; k < hz.size() && values >> t >> v; ++k) out[k].push_back(v);
    time.push_back(t);
  }
  if (run.log.find("aborted") != std::string::npos) ADD_FAILURE() << "ngspice stopped the run\n" << run.log;
  if (time.size() < 10) {
    ADD_FAILURE() << "no transient data\n" << run.log;
    return run;
  }
  // The end of CLK1 is a breakpoint of the clock, so a time point lies on it.
  auto sample = [&](const std::vector<double>& v, double t) {
    const auto it = std::lower_bound(time.begin(), time.end(), t - 1e-6 * T);
    const std::size_t j = std::min<std::size_t>(static_cast<std::size_t>(it - time.begin()), time.size() - 1);
    return v[j];
  };
  for (std::size_t k = 0; k < hz.size(); ++k) {
    std::vector<std::vector<long double>> rows;
    std::vector<double> y;
    for (int n = 0; n < periods; ++n) {
      y.push_back(sample(out[k], n * T + T - T / 20 - T / 1000));
      const long double phase = 2 * kPi * hz[k] * n * T;
      std::vector<long double> row = {std::cos(phase), std::sin(phase)};
      for (const auto& pole : poles) {
        const std::complex<long double> mode = std::pow(std::complex<long double>(pole), n);
        row.push_back(mode.real());
        if (pole.imag() != 0) row.push_back(mode.imag());
      }
      rows.push_back(row);
    }
    const std::vector<long double> x = LeastSquares(rows, y);
    run.gainDb.push_back(static_cast<double>(20 * std::log10(std::hypot(x[0], x[1]))));
  }
  return run;
}

struct Case {
  NgspiceSpec spec;
  std::vector<double> hz;
  SwitchModel model = SwitchModel::IdealSwitch;
};

DesignState ScDesign(const Case& c) {
  DesignState d = NgspiceDesign(c.spec);
  EXPECT_TRUE(SynthesizeScStages(d).ok);
  // A unit capacitor of 1 pF, as docs/simulating.md asks: the netlist's 1-ohm input and
  // output resistors then settle at once.
  EXPECT_TRUE(ResizeUnitCapacitor(d, 1e-12));
  d.CircuitType = CircuitType::SwitchedCapacitor;
  d.SwitchModel = c.model;
  return d;
}

TEST(NgspiceSc, WrittenNetlistsFollowTheZStages) {
  const std::vector<std::string> kChebyshevBandPass = {"0.5", "0.8", "1.25", "2", "1", "30", "8"};
  const std::vector<std::string> kButterworthHighPass = {"1", "0.3", "3", "25", "10"};
  const Case kCases[] = {
      {{"elliptic low pass", FilterType::LowPass, Approximation::Elliptic, {"1", "1.5", "0.5", "40", "8"}},
       {200, 700, 950, 1200, 1300, 2500}},
      {{"Chebyshev band pass", FilterType::BandPass, Approximation::Chebyshev, kChebyshevBandPass},
       {400, 850, 1000, 1200, 1500, 2200}},
      {{"Butterworth high pass with a first-order stage", FilterType::HighPass, Approximation::Butterworth,
        kButterworthHighPass}, {250, 600, 1200, 3000}},
      // Two all-pass sections up to the transition band: one of high Q (HE), one of low Q (LE).
      {{"equalized elliptic low pass", FilterType::LowPass, Approximation::Elliptic, {"1", "1.5", "0.5", "40", "8"}, 2,
        0, 1250},
       {200, 700, 950, 1200}},
      // A first-order stage with C1 = 0 beside two LQ stages: at the former switch
      // off-resistance ngspice lost its time step here.
      {{"inverse Chebyshev low pass at a 20 kHz clock", FilterType::LowPass, Approximation::InverseChebyshev,
        {"1", "2", "1", "40", "20"}}, {500, 900, 1000, 1500, 2000, 2200, 3000, 6000}, SwitchModel::Transistor},
      {{"Butterworth high pass, transistor switch model", FilterType::HighPass, Approximation::Butterworth,
        kButterworthHighPass}, {600, 3000}, SwitchModel::Transistor},
  };
  std::vector<DesignState> designs;
  for (const Case& c : kCases) designs.push_back(ScDesign(c));
  bool kinds[7] = {};
  for (const DesignState& d : designs) {
    for (int i = 1; i <= d.StageCount; ++i) kinds[d.StageSchematic[i]] = true;
  }
  EXPECT_TRUE(kinds[1] && kinds[2] && kinds[3] && kinds[5] && kinds[6]) << "every stage kind is simulated";

  // The runs are independent: side by side.
  std::vector<std::unique_ptr<ScratchDir>> dirs;
  std::vector<std::future<Simulated>> runs;
  for (std::size_t c = 0; c < designs.size(); ++c) {
    dirs.push_back(std::make_unique<ScratchDir>());
    FakePlatform fp;
    DiskFileSystem disk;
    Platform p{fp.kit, fp.graphics, fp.printer, disk};
    EXPECT_TRUE(WriteKorvexNetlist(designs[c], p, *dirs[c] / "SIM.CIR"));
    runs.push_back(std::async(std::launch::async, Simulate, std::cref(*dirs[c]), std::cref(designs[c]),
                              kCases[c].hz));
  }
  for (std::size_t c = 0; c < designs.size(); ++c) {
    SCOPED_TRACE(kCases[c].spec.what);
    const Simulated run = runs[c].get();
    ASSERT_EQ(run.gainDb.size(), run.hz.size());
    CascadeOptions o;
    o.domain = ResponseDomain::Z;
    o.stageCount = designs[c].StageCount;
    int compared = 0;
    for (std::size_t k = 0; k < run.hz.size(); ++k) {
      const double expectedDb = 20 * std::log10(static_cast<double>(
                                         CascadeResponse(designs[c], o, ResponseQuantity::Gain, run.hz[k])));
      if (!(expectedDb > -40)) continue;
      ++compared;
      EXPECT_NEAR(run.gainDb[k], expectedDb, 0.1) << run.hz[k] << " Hz";
    }
    EXPECT_GE(compared, 2);
  }
}

}  // namespace
}  // namespace talverne
