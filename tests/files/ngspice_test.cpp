// A written Korvex netlist of an RC design, simulated in ngspice with share/FILTER.LIB by
// the recipe of docs/simulating.md (library and .spiceinit beside the netlist, PSpice mode),
// gives the designed response.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "circuits/rc_synthesis.h"
#include "files/ngspice_bench.h"
#include "numerics/response.h"
#include "support/fake_platform.h"
#include "support/scratch_dir.h"
#include "ui/commands.h"

namespace talverne {
namespace {

// The circuit as the RC commands make it: base values, then every stage.
void Realize(DesignState& d, CircuitType circuit) {
  // The choice of base values and the synthesis both read the design, so the circuit type is set
  // before the loop.
  d.CircuitType = circuit;
  // One memory object serves the whole run of stages: it is passed to the choice for each stage in
  // turn, so it has to live outside the loop.
  RcBaseMemory memory;
  for (int i = 1; i <= d.StageCount; ++i) {
    const RcBaseValues base = ChooseRcBaseValues(d, i, memory);
    SynthesizeRcStage(d, i, base.R, base.R, base.C);
  }
}

// Simulated gain (linear) over a logarithmic sweep, as (Hz, gain) pairs.
std::vector<std::pair<double, double>> Simulate(const ScratchDir& dir, const std::string& netlist, double fromHz,
                                                double toHz) {
  // SPICE takes the first line of a netlist as its title, so that line must stay in front. The 1 V
  // AC source makes the magnitude of v(out) the gain itself.
  std::ostringstream bench;
  bench << "AC sweep of a TALVERNE netlist\n"
        << ".include " << netlist << "\n"
        << "VIN in 0 AC 1\n"
        << "XF in out 0 FILTER\n"
        << ".ac dec 100 " << fromHz << " " << toHz << "\n"
        << ".control\nrun\nlet gain = mag(v(out))\nwrdata gain.txt gain\n.endc\n.end\n";
  const std::string log = RunNgspice(dir, bench.str());
  std::vector<std::pair<double, double>> points;
  std::ifstream in(dir / "gain.txt");
  // Each row of gain.txt is read as a frequency and a value. Reading stops at the first row that
  // does not parse, so a missing file gives an empty list.
  double f, g;
  while (in >> f >> g) points.emplace_back(f, g);
  // 20 Hz to 50 kHz is about 3.4 decades, some 340 points at 100 per decade. A run that failed
  // leaves far fewer, and the ngspice log is then shown.
  EXPECT_GT(points.size(), 100u) << log;
  return points;
}

TEST(NgspiceRc, WrittenNetlistsSimulateTheDesignedResponse) {
  const NgspiceSpec kSpecs[] = {
      {"elliptic low pass", FilterType::LowPass, Approximation::Elliptic, {"1", "2", "1", "40", ""}},
      // All-pass sections: K1 < 0, which a notch in their place would betray.
      {"equalized elliptic low pass", FilterType::LowPass, Approximation::Elliptic, {"1", "2", "1", "40", ""}, 3,
       0.0, 1000.0},
      {"Chebyshev band pass", FilterType::BandPass, Approximation::Chebyshev,
       {"0.5", "0.8", "1.25", "2", "1", "30", ""}},
      {"Butterworth high pass with a first-order stage", FilterType::HighPass, Approximation::Butterworth,
       {"1", "0.3", "3", "25", ""}},
  };
  bool sawFirstOrder = false, sawBandPass = false, sawAllPass = false;
  for (const NgspiceSpec& s : kSpecs) {
    for (const CircuitType circuit : {CircuitType::TowThomas, CircuitType::AkerbergMossberg}) {
      SCOPED_TRACE(std::string(s.what) + (circuit == CircuitType::TowThomas ? ", Tow-Thomas" : ", Akerberg-Mossberg"));
      DesignState d = NgspiceDesign(s);
      ASSERT_GT(d.StageCount, 0);
      // The expected response comes from this copy, taken before Realize, so nothing the synthesis
      // writes into d can shift the reference.
      const DesignState designed = d;
      Realize(d, circuit);
      for (int i = 1; i <= d.StageCount; ++i) {
        sawFirstOrder |= d.StageOrder[i] == 1;
        // With K2 and K0 both zero the numerator is at most an s term, the form of a band-pass
        // stage.
        sawBandPass |= d.K2[i] == 0 && d.K0[i] == 0;
        sawAllPass |= d.K2[i] == 1 && d.K1[i] < 0;
      }

      ScratchDir dir;
      FakePlatform fp;
      DiskFileSystem disk;
      Platform p{fp.kit, fp.graphics, fp.printer, disk};
      ASSERT_TRUE(WriteKorvexNetlist(d, p, dir / "SIM.CIR"));

      CascadeOptions o;
      o.stageCount = designed.StageCount;
      int compared = 0;
      for (const auto& [hz, gain] : Simulate(dir, "SIM.CIR", 20.0, 50000.0)) {
        const double expected = static_cast<double>(CascadeResponse(designed, o, ResponseQuantity::Gain, hz));
        const double expectedDb = 20 * std::log10(expected);
        // Points at or below -40 dB are skipped, as is a gain of zero, whose logarithm is minus
        // infinity. The negated test also skips a NaN.
        if (!(expectedDb > -40)) continue;
        ++compared;
        EXPECT_NEAR(20 * std::log10(gain), expectedDb, 0.05) << hz << " Hz";
      }
      // Keeps the skip above from emptying the comparison and letting the test pass on a handful
      // of points.
      EXPECT_GT(compared, 40);
    }
  }
  // The flags gather over the whole table, so a change to the specs that loses one of these stage
  // kinds fails here.
  EXPECT_TRUE(sawFirstOrder);
  EXPECT_TRUE(sawBandPass);
  EXPECT_TRUE(sawAllPass);
}

}  // namespace
}  // namespace talverne
