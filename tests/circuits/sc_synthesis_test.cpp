#include "circuits/sc_synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <complex>
#include <functional>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/reports.h"
#include "numerics/s_to_z.h"

namespace talverne {
namespace {

constexpr double kPi = std::numbers::pi;

// A sampled design of one stage per entry, transformed with the modified bilinear method.
struct SStage {
  int order;
  double K2, K1, K0, Q, Wo;
};

DesignState SampledDesign(std::initializer_list<SStage> stages, double clockHz = 100e3) {
  DesignState d;
  d.DataType = DataType::Sampled;
  d.SToZMethod = SToZMethod::ModifiedBilinear;
  d.ClockFreq = clockHz;
  for (const SStage& s : stages) {
    const int i = ++d.StageCount;
    d.StageOrder[i] = static_cast<std::int16_t>(s.order);
    d.K2[i] = s.K2;
    d.K1[i] = s.K1;
    d.K0[i] = s.K0;
    d.Q[i] = s.Q;
    d.Wo[i] = s.Wo;
  }
  EXPECT_TRUE(TransformSToZ(d).ok);
  return d;
}

const double kW = 2 * kPi * 3000;

TEST(ScStageKind, FollowsOrderQAndTheSignOfK1) {
  struct Case {
    SStage stage;
    ScKind kind;
  };
  const double aboveThree = std::nextafter(3.0, 4.0);
  const Case kCases[] = {
      {{2, 0, kW / 3, 0, 3.0, kW}, ScKind::LQ},               // Q exactly 3 is low Q
      {{2, 1, -kW / 3, kW * kW, 3.0, kW}, ScKind::LE},
      {{2, 0, kW / 3, 0, aboveThree, kW}, ScKind::HQ},        // just above 3 is high Q
      {{2, 1, -kW / 3, kW * kW, aboveThree, kW}, ScKind::HE},
      {{2, 0, 0, kW * kW, 0.7, kW}, ScKind::LQ},              // K1 = 0 is no equalizer
      {{2, 1, 0, kW * kW, 10.0, kW}, ScKind::HQ},
      {{1, 0, 0, kW, 0, kW}, ScKind::LS},
  };
  for (const Case& c : kCases) {
    const DesignState d = SampledDesign({c.stage});
    EXPECT_EQ(ScStageKind(d, 1), c.kind) << "Q " << c.stage.Q << " K1 " << c.stage.K1;
  }
}

// Hand-set z coefficients of a low-Q stage (D0 = 1): S = 0.7, T = 0.75, s = sqrt(0.75).
DesignState LowQStage() {
  DesignState d;
  d.StageCount = 1;
  d.StageOrder[1] = 2;
  d.Q[1] = 1.0;
  d.K1[1] = 0.5;
  d.N2[1] = 0.2;
  d.N1[1] = 0.4;
  d.N0[1] = 0.1;
  d.D2[1] = 1.25;
  d.D1[1] = -1.5;
  d.D0[1] = 1.0;
  return d;
}

TEST(SynthesizeScStages, LowQRatiosScaledPerOpAmp) {
  DesignState d = LowQStage();
  ASSERT_TRUE(SynthesizeScStages(d).ok);
  const double s = std::sqrt(0.75);
  const double m1 = 0.7 / s;  // smallest of C1, C2, Ca
  const double m2 = 0.1;      // smallest of C3..C6, Cb
  EXPECT_EQ(d.StageSchematic[1], 2);
  EXPECT_DOUBLE_EQ(d.C1[1], 1.0);
  EXPECT_DOUBLE_EQ(d.C2[1], s / m1);
  EXPECT_DOUBLE_EQ(d.Ca[1], 1.0 / m1);
  EXPECT_DOUBLE_EQ(d.C3[1], s / m2);
  EXPECT_DOUBLE_EQ(d.C4[1], 0.25 / m2);
  EXPECT_DOUBLE_EQ(d.C5[1], 0.1 / m2);
  EXPECT_DOUBLE_EQ(d.C6[1], 1.0);
  EXPECT_DOUBLE_EQ(d.Cb[1], 1.0 / m2);
}

TEST(SynthesizeScStages, EqualizerKindsTakeTheirOwnColumns) {
  DesignState d = LowQStage();
  d.K1[1] = -0.5;  // LE
  ASSERT_TRUE(SynthesizeScStages(d).ok);
  EXPECT_EQ(d.StageSchematic[1], 5);
  // C1 = S/(D0 s) as in LQ, the smallest of the first group; C2 = s.
  const double s = std::sqrt(0.75);
  EXPECT_DOUBLE_EQ(d.C1[1], 1.0);
  EXPECT_DOUBLE_EQ(d.C2[1], s / (0.7 / s));
  // C5 = (N0 - N2)/D0 is negative: no part in the minimum, but divided too.
  // Second group C3 = s, C4 = 0.25, C5 = -0.1, C6 = N2 = 0.2, Cb = 1: minimum 0.2.
  EXPECT_DOUBLE_EQ(d.C6[1], 1.0);
  EXPECT_DOUBLE_EQ(d.C5[1], -0.1 / 0.2);
  EXPECT_DOUBLE_EQ(d.C4[1], 0.25 / 0.2);
}

TEST(SynthesizeScStages, FirstOrderStage) {
  DesignState d = SampledDesign({{1, 0.2, 0, 2 * kW, 0, kW}});  // DC gain 2
  ASSERT_TRUE(SynthesizeScStages(d).ok);
  EXPECT_EQ(d.StageSchematic[1], 1);
  EXPECT_EQ(d.C4[1], 0.0);
  EXPECT_EQ(d.C5[1], 0.0);
  EXPECT_EQ(d.C6[1], 0.0);
  EXPECT_EQ(d.Cb[1], 0.0);
  // The smallest positive of C1 = -N0, C2 = N1 + N0, C3 = D1 - 1, Ca = 1 is 1.
  double smallest = 1e9;
  for (double v : {d.C1[1], d.C2[1], d.C3[1], d.Ca[1]}) {
    if (v > 0) smallest = std::min(smallest, v);
  }
  EXPECT_DOUBLE_EQ(smallest, 1.0);
  EXPECT_DOUBLE_EQ(d.C2[1] / d.Ca[1], d.N1[1] + d.N0[1]);
  EXPECT_DOUBLE_EQ(d.C3[1] / d.Ca[1], d.D1[1] - 1);
}

TEST(SynthesizeScStages, EveryOpAmpGroupHasTheUnitAsItsSmallestPositiveCapacitor) {
  DesignState d = SampledDesign({
      {2, 0, 0, kW * kW, 0.8, kW},                  // LQ
      {2, 0, kW / 9, 0, 9.0, 1.3 * kW},             // HQ
      {2, 1, -kW / 2, kW * kW, 2.0, 0.7 * kW},      // LE
      {2, 1, -kW / 7, kW * kW, 7.0, 1.1 * kW},      // HE
      {1, 0, 0, kW, 0, kW},                         // LS
  });
  ASSERT_TRUE(SynthesizeScStages(d).ok);
  struct Group {
    int stage;
    std::vector<double> members;
  };
  const std::vector<Group> groups = {
      {1, {d.C1[1], d.C2[1], d.Ca[1]}}, {1, {d.C3[1], d.C4[1], d.C5[1], d.C6[1], d.Cb[1]}},
      {2, {d.C1[2], d.C2[2], d.C4[2], d.C5[2], d.Ca[2]}}, {2, {d.C3[2], d.C6[2], d.Cb[2]}},
      {3, {d.C1[3], d.C2[3], d.Ca[3]}}, {3, {d.C3[3], d.C4[3], d.C5[3], d.C6[3], d.Cb[3]}},
      {4, {d.C1[4], d.C2[4], d.C4[4], d.Ca[4]}}, {4, {d.C3[4], d.C5[4], d.C6[4], d.Cb[4]}},
      {5, {d.C1[5], d.C2[5], d.C3[5], d.Ca[5]}},
  };
  const std::int16_t kKinds[] = {2, 3, 5, 6, 1};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(d.StageSchematic[i], kKinds[i - 1]) << "stage " << i;
  for (const Group& g : groups) {
    double smallest = 1e30;
    for (double v : g.members) {
      if (v > 0) smallest = std::min(smallest, v);
    }
    EXPECT_NEAR(smallest, 1.0, 1e-12) << "stage " << g.stage;
  }
}

TEST(SynthesizeScStages, ZeroDivisorIsRefusedAndNothingChanges) {
  struct Case {
    const char* name;
    double D2, D1, D0;
  };
  const Case kCases[] = {
      {"D0 = 0 in a low-Q stage", 1.25, -1.5, 0.0},
      {"T = 0", 1.25, -2.25, 1.0},
      {"T/D0 negative", 1.25, -3.0, 1.0},
  };
  for (const Case& c : kCases) {
    DesignState d = SampledDesign({{2, 0, 0, kW * kW, 0.8, kW}});
    d.StageCount = 2;
    d.StageOrder[2] = 2;
    d.Q[2] = 1.0;
    d.N2[2] = 0.2;
    d.D2[2] = c.D2;
    d.D1[2] = c.D1;
    d.D0[2] = c.D0;
    d.C1[1] = 123.0;
    const ScSynthesisResult result = SynthesizeScStages(d);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.badStage, 2) << c.name;
    EXPECT_EQ(d.C1[1], 123.0) << c.name;
  }
  DesignState high = LowQStage();
  high.Q[1] = 5.0;
  high.D2[1] = 0.0;  // the high-Q kinds divide by D2
  EXPECT_FALSE(SynthesizeScStages(high).ok);
}

// Charge conservation of one SWITCAP stage subcircuit, read from the netlist's own block:
// ideal op-amps (inverting input at 0 V), the period being phase #CLK then CLK with the
// input held over it. Every stage's output then holds over the same period, so the stages
// cascade.
using Complex = std::complex<long double>;

struct Element {
  char type;  // 'S' switch, 'C' capacitor, 'E' op-amp
  std::vector<std::string> nodes;
  std::string value;  // the switch phase, or the capacitor parameter
};

std::map<std::string, std::vector<Element>> ScSubcircuitsFromNetlist() {
  std::string block;
  WriteScSubcircuits(block);
  std::map<std::string, std::vector<Element>> circuits;
  std::istringstream lines(block);
  std::string line, current;
  while (std::getline(lines, line)) {
    if (line.rfind("SUBCKT", 0) == 0) {
      current = line.substr(line.find(") ") + 2, 2);
      continue;
    }
    if (line.empty() || line[0] != '\t' || line == "\tEND;\r") continue;
    std::string text = line.substr(1, line.find(';') - 1);
    for (char& c : text) {
      if (c == '(' || c == ')') c = ' ';
    }
    std::istringstream words(text);
    std::string name, word;
    words >> name;
    Element e{name[0], {}, {}};
    while (words >> word) e.nodes.push_back(word);
    e.value = e.nodes.back();
    e.nodes.pop_back();
    circuits[current].push_back(e);
  }
  return circuits;
}

// Gaussian elimination with partial pivoting.
std::vector<Complex> Solve(std::vector<std::vector<Complex>> a, std::vector<Complex> b) {
  const std::size_t n = b.size();
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t pivot = k;
    for (std::size_t r = k + 1; r < n; ++r) {
      if (std::abs(a[r][k]) > std::abs(a[pivot][k])) pivot = r;
    }
    std::swap(a[k], a[pivot]);
    std::swap(b[k], b[pivot]);
    for (std::size_t r = k + 1; r < n; ++r) {
      const Complex f = a[r][k] / a[k][k];
      for (std::size_t c = k; c < n; ++c) a[r][c] -= f * a[k][c];
      b[r] -= f * b[k];
    }
  }
  std::vector<Complex> x(n);
  for (std::size_t k = n; k-- > 0;) {
    Complex sum = b[k];
    for (std::size_t c = k + 1; c < n; ++c) sum -= a[k][c] * x[c];
    x[k] = sum / a[k][k];
  }
  return x;
}

// Vout/Vin of the circuit at z, with the capacitor parameters A1..A6, AA, AB.
Complex ChargeTransfer(const std::vector<Element>& circuit, const std::map<std::string, long double>& caps,
                       Complex z) {
  // Per phase (0 = #CLK, 1 = CLK): the node groups joined by closed switches.
  std::map<std::string, std::string> parent[2];
  std::function<std::string(int, const std::string&)> root = [&](int p, const std::string& n) -> std::string {
    auto it = parent[p].find(n);
    if (it == parent[p].end() || it->second == n) return n;
    return it->second = root(p, it->second);
  };
  for (int p = 0; p < 2; ++p) {
    for (const Element& e : circuit) {
      if (e.type == 'S' && e.value == (p == 0 ? "#CLK" : "CLK")) parent[p][root(p, e.nodes[0])] = root(p, e.nodes[1]);
    }
  }
  std::vector<std::string> outputs, inverting;
  for (const Element& e : circuit) {
    if (e.type == 'E') {
      outputs.push_back(e.nodes[0]);
      inverting.push_back(e.nodes[3]);
    }
  }
  // Every group is ground, the input, an op-amp's output (unknown, no equation), a virtual
  // ground (0 V, charge conserved) or floating (unknown, charge conserved).
  struct Group {
    int unknown = -1;  // index, or -1 for a known voltage
    long double known = 0;
    bool conserves = false;
  };
  std::map<std::string, Group> groups[2];
  int unknowns = 0;
  std::vector<std::pair<int, std::string>> equations;
  std::set<std::string> nodes;
  for (const Element& e : circuit) nodes.insert(e.nodes.begin(), e.nodes.end());
  for (int p = 0; p < 2; ++p) {
    std::map<std::string, std::vector<std::string>> members;
    for (const std::string& n : nodes) members[root(p, n)].push_back(n);
    for (const auto& [r, ns] : members) {
      auto has = [&](const std::vector<std::string>& set) {
        for (const std::string& n : ns) {
          if (std::find(set.begin(), set.end(), n) != set.end()) return true;
        }
        return false;
      };
      Group g;
      if (has({"0"})) {
      } else if (has({"IN"})) {
        g.known = 1;
      } else if (has(outputs)) {
        g.unknown = unknowns++;
      } else if (has(inverting)) {
        g.conserves = true;
      } else {
        g.unknown = unknowns++;
        g.conserves = true;
      }
      if (g.conserves) equations.emplace_back(p, r);
      groups[p][r] = g;
    }
  }
  EXPECT_EQ(static_cast<int>(equations.size()), unknowns);
  std::vector<std::vector<Complex>> a(equations.size(), std::vector<Complex>(static_cast<std::size_t>(unknowns)));
  std::vector<Complex> b(equations.size());
  // Adds w times the voltage of node n at the end of phase p to row k.
  auto add = [&](std::size_t k, int p, const std::string& n, Complex w) {
    const Group& g = groups[p].at(root(p, n));
    if (g.unknown >= 0) {
      a[k][static_cast<std::size_t>(g.unknown)] += w;
    } else {
      b[k] -= w * g.known;
    }
  };
  for (std::size_t k = 0; k < equations.size(); ++k) {
    const auto& [p, r] = equations[k];
    const int previous = 1 - p;
    const Complex delay = p == 0 ? Complex(1) / z : Complex(1);  // #CLK follows the last period's CLK
    for (const Element& e : circuit) {
      if (e.type != 'C') continue;
      const long double c = caps.at(e.value);
      for (int t = 0; t < 2; ++t) {
        if (root(p, e.nodes[t]) != r) continue;
        const std::string& here = e.nodes[t];
        const std::string& there = e.nodes[1 - t];
        // The charge on this plate now equals what it held at the end of the last phase.
        add(k, p, here, c);
        add(k, p, there, -c);
        add(k, previous, here, -c * delay);
        add(k, previous, there, c * delay);
      }
    }
  }
  const std::vector<Complex> v = Solve(a, b);
  return v[static_cast<std::size_t>(groups[0].at(root(0, "OT")).unknown)];
}

TEST(SynthesizeScStages, EveryKindRealizesMinusItsZStageByChargeConservation) {
  struct Case {
    const char* what;
    SStage stage;
    double clockHz;
  };
  const double w = 2 * kPi * 1000;
  const Case kCases[] = {
      {"low-pass LQ", {2, 0, 0, w * w, 0.8, w}, 8e3},
      {"band-pass LQ", {2, 0, w / 2, 0, 2.0, w}, 100e3},
      {"notch LQ", {2, 1, 0, 1.5 * w * w, 1.2, w}, 1e6},
      {"high-pass LQ", {2, 1, 0, 0, 0.7, w}, 20e3},
      {"high-Q band-pass HQ", {2, 0, w / 8, 0, 8.0, w}, 8e3},
      {"high-Q low-pass HQ", {2, 0, 0, w * w, 15.0, 3 * w}, 100e3},
      {"high-Q high-pass HQ", {2, 1, 0, 0, 5.0, w}, 1e6},
      {"all-pass LE", {2, 1, -w / 1.5, w * w, 1.5, w}, 8e3},
      {"all-pass LE, low Q", {2, 1, -w / 0.6, w * w, 0.6, 2 * w}, 1e6},
      {"all-pass HE", {2, 1, -w / 5, w * w, 5.0, w}, 20e3},
      {"all-pass HE, Q 12", {2, 1, -w / 12, w * w, 12.0, 0.5 * w}, 1e6},
      {"first-order low pass", {1, 0, 0, w, 0, w}, 8e3},
      {"first-order DC gain 2", {1, 0, 0, 2 * w, 0, w}, 100e3},
      {"first-order high pass", {1, 0, 1, 0, 0, w}, 1e6},
      {"first-order shelf", {1, 0, 0.5, 3 * w, 0, w}, 20e3},
  };
  const auto circuits = ScSubcircuitsFromNetlist();
  const char* const kNames[] = {"", "LS", "LQ", "HQ", "", "LE", "HE"};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    DesignState d = SampledDesign({c.stage}, c.clockHz);
    ASSERT_TRUE(SynthesizeScStages(d).ok);
    const std::string kind = kNames[d.StageSchematic[1]];
    const std::map<std::string, long double> caps = {{"A1", d.C1[1]}, {"A2", d.C2[1]}, {"A3", d.C3[1]},
                                                     {"A4", d.C4[1]}, {"A5", d.C5[1]}, {"A6", d.C6[1]},
                                                     {"AA", d.Ca[1]}, {"AB", d.Cb[1]}};
    for (const double hz : {0.0, 0.2 * c.stage.Wo / (2 * kPi), c.stage.Wo / (2 * kPi), 3 * c.stage.Wo / (2 * kPi),
                            0.45 * c.clockHz}) {
      const Complex z = std::polar(1.0L, static_cast<long double>(2 * kPi * hz / c.clockHz));
      auto poly = [&](long double c2, long double c1, long double c0) { return (c2 * z + c1) * z + c0; };
      const Complex stage = poly(d.N2[1], d.N1[1], d.N0[1]) / poly(d.D2[1], d.D1[1], d.D0[1]);
      const Complex circuit = ChargeTransfer(circuits.at(kind), caps, z);
      EXPECT_LT(std::abs(circuit + stage), 1e-9L * (1 + std::abs(stage))) << kind << " at " << hz << " Hz";
    }
  }
}

TEST(ResizeUnitCapacitor, ScalesFromTheCurrentUnit) {
  DesignState d = SampledDesign({{2, 0, 0, kW * kW, 0.8, kW}, {2, 0, kW / 9, 0, 9.0, 1.3 * kW}});
  ASSERT_TRUE(SynthesizeScStages(d).ok);
  const DesignState ratios = d;
  ASSERT_TRUE(ResizeUnitCapacitor(d, 1e-12));
  for (int i = 1; i <= 2; ++i) {
    EXPECT_DOUBLE_EQ(d.C1[i], ratios.C1[i] * 1e-12);
    EXPECT_DOUBLE_EQ(d.C4[i], ratios.C4[i] * 1e-12);
    EXPECT_DOUBLE_EQ(d.Cb[i], ratios.Cb[i] * 1e-12);
  }
  ASSERT_TRUE(ResizeUnitCapacitor(d, 2e-12));
  for (int i = 1; i <= 2; ++i) {
    EXPECT_DOUBLE_EQ(d.C3[i], ratios.C3[i] * 2e-12);
    EXPECT_DOUBLE_EQ(d.Ca[i], ratios.Ca[i] * 2e-12);
  }
  const DesignState sized = d;
  EXPECT_FALSE(ResizeUnitCapacitor(d, 0.0));
  EXPECT_FALSE(ResizeUnitCapacitor(d, -1.0));
  // The window's field takes "1e308": capacitors above the double range would be "inf".
  EXPECT_FALSE(ResizeUnitCapacitor(d, 1e308));
  EXPECT_FALSE(ResizeUnitCapacitor(d, std::numeric_limits<double>::infinity()));
  EXPECT_EQ(d.C1, sized.C1);
  EXPECT_EQ(d.Cb, sized.Cb);
}

}  // namespace
}  // namespace talverne
