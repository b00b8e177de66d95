// The exported sections, read back from their text and evaluated on their own, against
// the program's cascade response: every type and approximation, continuous and sampled,
// odd orders and equalized designs.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "cli_support.h"
#include "numerics/response.h"

namespace talverne {
namespace {

using Complex = std::complex<long double>;
constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr double kClockHz = 20000;
constexpr int kGridPoints = 2001;

std::vector<std::vector<long double>> Rows(const std::string& text) {
  std::vector<std::vector<long double>> rows;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<long double> row;
    long double v;
    while (fields >> v) row.push_back(v);
    EXPECT_TRUE(fields.eof()) << "not a number in: " << line;
    EXPECT_EQ(row.size(), 6u) << line;
    rows.push_back(row);
  }
  return rows;
}

// Rows b0 b1 b2 a0 a1 a2 in powers of z^-1 at f Hz.
long double SosGain(const std::vector<std::vector<long double>>& rows, long double fHz, long double clockHz) {
  const Complex zi = std::polar(1.0L, -2 * kPi * fHz / clockHz);  // z^-1
  Complex h = 1;
  for (const auto& r : rows) h *= (r[0] + zi * (r[1] + zi * r[2])) / (r[3] + zi * (r[4] + zi * r[5]));
  return std::abs(h);
}

// Rows b2 b1 b0 a2 a1 a0 in descending powers of s at f Hz.
long double AnalogGain(const std::vector<std::vector<long double>>& rows, long double fHz) {
  const Complex s(0, 2 * kPi * fHz);
  Complex h = 1;
  for (const auto& r : rows) h *= ((r[0] * s + r[1]) * s + r[2]) / ((r[3] * s + r[4]) * s + r[5]);
  return std::abs(h);
}

struct Spec {
  const char* type;
  std::vector<std::string> edges;
  const char *eqFrom, *eqTo;  // a band inside the pass band
};
const Spec kSpecs[] = {
    {"--low-pass", {"--pass", "1k", "--stop", "2k"}, "200", "800"},
    {"--high-pass", {"--pass", "2k", "--stop", "1k"}, "3k", "6k"},
    {"--band-pass", {"--stop-low", "500", "--pass-low", "1k", "--pass-high", "2k", "--stop-high", "4k"}, "1.1k", "1.9k"},
    {"--band-reject", {"--stop-low", "1k", "--pass-low", "500", "--pass-high", "4k", "--stop-high", "2k"}, "100", "400"},
};
const char* const kApproximations[] = {"--butterworth", "--chebyshev", "--inverse-chebyshev", "--elliptic"};

struct Made {
  std::string label;
  std::unique_ptr<DesignState> design;
  std::string sos, analog;  // the exported texts; sos empty for continuous designs
};

// Designs each case through the cli (equalized ones get two all-pass sections in the pass
// band), and exports it.
std::vector<Made> MakeDesigns(MemoryFileSystem& files) {
  std::vector<Made> made;
  for (const Spec& spec : kSpecs) {
    for (const char* approximation : kApproximations) {
      for (bool sampled : {false, true}) {
        for (bool equalized : {false, true}) {
          // Equalizing every case would only repeat the work: one approximation suffices.
          if (equalized && std::string(approximation) != "--chebyshev") continue;
          std::vector<std::string> args = {"design", spec.type, approximation, "--ripple", "1", "--atten", "40",
                                           "-o", "d.fil"};
          args.insert(args.end(), spec.edges.begin(), spec.edges.end());
          if (sampled) args.insert(args.end(), {"--sampled", "--clock", "20k"});
          std::string label = std::string(spec.type) + " " + approximation + (sampled ? " sampled" : " continuous");
          const CliRun design = RunCliWith(files, args);
          EXPECT_EQ(design.rc, 0) << label << ": " << design.err;
          std::string path = "d.fil";
          if (equalized) {
            label += " equalized";
            const CliRun eq = RunCliWith(files, {"equalize", "d.fil", "--sections", "2", "--from", spec.eqFrom, "--to",
                                                 spec.eqTo, "-o", "e.fil"});
            EXPECT_EQ(eq.rc, 0) << label << ": " << eq.err;
            path = "e.fil";
          }
          Made m{label, LoadWritten(files, path), "", ""};
          EXPECT_EQ(RunCliWith(files, {"export", path, "--format", "sos-analog", "-o", "a.txt"}).rc, 0) << label;
          m.analog = files.files["a.txt"];
          if (sampled) {
            EXPECT_EQ(RunCliWith(files, {"export", path, "--format", "sos", "-o", "z.txt"}).rc, 0) << label;
            m.sos = files.files["z.txt"];
          }
          made.push_back(std::move(m));
        }
      }
    }
  }
  return made;
}

// Gains of the program and of the export agree to 1e-9 relative at every grid point.
template <class Exported>
void ExpectSameGain(const Made& m, ResponseDomain domain, long double topHz, Exported exported) {
  const DesignState& d = *m.design;
  CascadeOptions o;
  o.domain = domain;
  o.stageCount = d.StageCount;
  int worst = -1;
  long double worstError = 0;
  for (int j = 0; j < kGridPoints; ++j) {
    const long double f = topHz * j / (kGridPoints - 1);
    const long double program = CascadeResponse(d, o, ResponseQuantity::Gain, f);
    // A zero of the program's gain (a high pass at 0 Hz) holds no relative error: there the
    // export must be zero to the rounding of its coefficients (the peak gain is about 1).
    const long double error =
        program == 0 ? (exported(f) <= 1e-12L ? 0 : 1) : std::fabs(exported(f) - program) / program;
    if (!(error <= worstError)) {
      worstError = error;
      worst = j;
    }
  }
  EXPECT_LE(worstError, 1e-9L) << m.label << (domain == ResponseDomain::Z ? " sos" : " sos-analog")
                               << ": worst at " << topHz * worst / (kGridPoints - 1) << " Hz";
}

TEST(ExportCheck, SectionsGiveTheProgramsGainOverTheWholeBand) {
  MemoryFileSystem files;
  const std::vector<Made> made = MakeDesigns(files);
  ASSERT_EQ(made.size(), 40u);
  bool oddOrder = false, equalized = false;
  for (const Made& m : made) {
    const DesignState& d = *m.design;
    oddOrder = oddOrder || d.Order % 2 == 1;
    equalized = equalized || d.Approximation == Approximation::User;
    const auto analog = Rows(m.analog);
    ASSERT_EQ(static_cast<int>(analog.size()), d.StageCount) << m.label;
    // Up to ten times the highest band edge; beyond it nothing new happens.
    ExpectSameGain(m, ResponseDomain::S, 40000, [&](long double f) { return AnalogGain(analog, f); });
    if (d.DataType != DataType::Sampled) continue;
    const auto sos = Rows(m.sos);
    ASSERT_EQ(static_cast<int>(sos.size()), d.StageCount) << m.label;
    for (const auto& row : sos) EXPECT_EQ(row[3], 1.0L) << m.label << ": a0 is not 1";
    ExpectSameGain(m, ResponseDomain::Z, kClockHz / 2, [&](long double f) { return SosGain(sos, f, kClockHz); });
  }
  EXPECT_TRUE(oddOrder);
  EXPECT_TRUE(equalized);
}

}  // namespace
}  // namespace talverne
