#pragma once
// What the ngspice tests share: standard designs made as the Standard Functions window makes
// them, and a run of ngspice on a bench in a scratch directory holding the written netlist,
// share/FILTER.LIB and the .spiceinit of the recipe in docs/simulating.md.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "design/order_estimation.h"
#include "design/synthesis.h"
#include "optimize/equalizer.h"
#include "support/scratch_dir.h"

namespace talverne {

struct NgspiceSpec {
  const char* what;
  FilterType type;
  Approximation approximation;
  std::vector<std::string> fields;  // window fields in kHz, the clock last (empty: continuous)
  int eqSections = 0;               // all-pass sections appended over eqLowerHz..eqUpperHz
  double eqLowerHz = 0.0, eqUpperHz = 0.0;
};

inline DesignState NgspiceDesign(const NgspiceSpec& s) {
  DesignState d;
  ResetDesign(d);
  d.FilterType = s.type;
  d.DataType = s.fields.back().empty() ? DataType::Continuous : DataType::Sampled;
  d.FileName = "SIM.fil";
  EXPECT_EQ(FindOrder(d, s.fields), OrderResult::Ok) << s.what;
  EXPECT_EQ(DesignStandard(d, s.approximation).result, DesignResult::Ok) << s.what;
  if (s.eqSections > 0) {
    ComputeEqualizer(d, s.eqLowerHz, s.eqUpperHz, s.eqSections);
    EXPECT_TRUE(AppendSections(d, s.eqSections).ok) << s.what;
  }
  return d;
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes bench.cir beside the netlist and the libraries and runs ngspice on it; the log.
inline std::string RunNgspice(const ScratchDir& dir, const std::string& bench) {
  for (const char* library : {"FILTER.LIB", "FILTER4.LIB"}) {
    std::filesystem::copy_file(std::string(TALVERNE_SOURCE_DIR) + "/share/" + library, dir / library,
                               std::filesystem::copy_options::overwrite_existing);
  }
  ScratchDir::Write(dir / ".spiceinit", "set ngbehavior=ps\n");
  ScratchDir::Write(dir / "bench.cir", bench);
  const std::string command = "cd '" + dir.path() + "' && ngspice -b bench.cir > ngspice.log 2>&1";
  // ngspice's exit status says little in batch mode with a control block: judge by the
  // log and the data it wrote.
  const int status = std::system(command.c_str());
  EXPECT_NE(WEXITSTATUS(status), 127) << "ngspice not found; tools/setup.sh installs it";
  const std::string log = Slurp(dir / "ngspice.log");
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
  return log;
}

}  // namespace talverne
