// What the user sees of the main menu and the shared dialogs, compared cell by cell (text
// and attributes) with the snapshots in tests/shell/snapshots/. TALVERNE_UPDATE_SNAPSHOTS=1
// rewrites them from the program; read the result before committing it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "shell/program.h"
#include "support/fake_platform.h"
#include "support/scratch_dir.h"

namespace talverne {
namespace {

struct SnapCase {
  const char* name;
  const char* keys;  // the screen is taken at the first "snap"
};

const SnapCase kSnapCases[] = {
    {"title", "snap"},
    {"menu_bar", "Esc snap"},
    {"file", "f snap"},
    {"netlist", "f n snap"},
    {"specify", "s snap"},
    {"coefficients", "c snap"},
    {"circuits", "i snap"},
    {"rc_biquads", "i r snap"},
    {"plots", "p snap"},
    {"warning", "p b snap"},
    {"message", "s l \"1\" Enter \"2\" Enter \"1\" Enter \"40\" Enter F3 F4 Esc Alt-F p snap"},
};

std::string SnapshotPath(const std::string& name, const char* ext) {
  return std::string(TALVERNE_SOURCE_DIR) + "/tests/shell/snapshots/" + name + ext;
}

TEST(MenuSnapshots, MatchWhatTheProgramShows) {
  const bool update = std::getenv("TALVERNE_UPDATE_SNAPSHOTS") != nullptr;
  for (const SnapCase& c : kSnapCases) {
    ScratchDir dir;
    DesignState d;
    FakePlatform fp;
    fp.terminal.SetSnapDirectory(dir.path());
    fp.Keys(c.keys);
    EXPECT_THROW(RunProgram(d, fp.platform), ScriptEnded) << c.name;
    for (const char* ext : {".txt", ".attr"}) {
      const std::string shown = ScratchDir::Read(dir / (std::string("001") + ext));
      ASSERT_FALSE(shown.empty()) << c.name;
      if (update) {
        std::ofstream(SnapshotPath(c.name, ext), std::ios::binary) << shown;
        continue;
      }
      EXPECT_EQ(shown, ScratchDir::Read(SnapshotPath(c.name, ext))) << c.name << ext << "\n" << shown;
    }
  }
}

}  // namespace
}  // namespace talverne
