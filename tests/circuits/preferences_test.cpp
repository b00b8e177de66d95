#include <gtest/gtest.h>

#include <string>

#include "numerics/s_to_z.h"
#include "support/fake_platform.h"
#include "support/warning_probe.h"
#include "ui/commands.h"

namespace talverne {
namespace {

void Open(DesignState& d, FakePlatform& fp, const std::string& keys) {
  fp.Keys(keys);
  try {
    PreferencesDialog(d, fp.platform);
  } catch (const ScriptEnded&) {
  }
}

// The row of each group that carries the marker, 0 when none does.
int MethodMarkerRow(const FakePlatform& fp) {
  for (int row = 16; row <= 19; ++row) {
    if (fp.Char(row, 20) == 0x10) return row;
  }
  return 0;
}
int SwitchMarkerRow(const FakePlatform& fp) {
  for (int row = 16; row <= 17; ++row) {
    if (fp.Char(row, 47) == 0x10) return row;
  }
  return 0;
}

TEST(PreferencesDialog, LaysOutTheDialog) {
  FakePlatform fp;
  DesignState d;
  Open(d, fp, "");  // the script ends while the dialog waits
  EXPECT_EQ(fp.Text(11, 17, 48), "                   Preferences                  ");
  EXPECT_EQ(fp.Text(13, 17, 48), "  S to Z Transformation     Korvex SCF Netlist  ");
  EXPECT_EQ(fp.Text(16, 17, 44), "   ► modified bilinear" + std::string(8, ' ') + "► transistor  ");
  EXPECT_EQ(fp.Text(17, 48, 16), " ideal switch   ");
  EXPECT_EQ(fp.Text(21, 16, 50), "╟" + [] { std::string s; for (int i = 0; i < 48; ++i) s += "─"; return s; }() + "╢");
  EXPECT_EQ(fp.Text(22, 17, 48), "           OK (F1)          Cancel (ESC)        ");
  EXPECT_EQ(fp.Attr(16, 20), 48);
  EXPECT_FALSE(fp.terminal.Cursor().visible);
}

TEST(PreferencesDialog, EscDiscardsTheChoice) {
  FakePlatform fp;
  DesignState d;
  Open(d, fp, "F2 F2 F3 Esc");
  EXPECT_EQ(d.SToZMethod, SToZMethod::ModifiedBilinear);
  EXPECT_EQ(d.SwitchModel, SwitchModel::Transistor);
  EXPECT_EQ(d.Preferences.committedMethod, 1);
  EXPECT_EQ(d.Preferences.workingMethod, 1);
  Open(d, fp, "");
  EXPECT_EQ(MethodMarkerRow(fp), 16);  // modified bilinear
  EXPECT_EQ(SwitchMarkerRow(fp), 16);
}

TEST(PreferencesDialog, F2MovesTheMarkerAndWraps) {
  FakePlatform fp;
  DesignState d;
  Open(d, fp, "F2 F2");
  EXPECT_EQ(MethodMarkerRow(fp), 18);  // forward Euler
  EXPECT_EQ(fp.Char(16, 20), ' ');
  FakePlatform again;
  DesignState e;
  Open(e, again, "F2 F2 F2 F2 F3 F3 F3");
  EXPECT_EQ(MethodMarkerRow(again), 16);
  EXPECT_EQ(SwitchMarkerRow(again), 17);
}

TEST(PreferencesDialog, F1CommitsAndReopeningShowsIt) {
  struct Case {
    const char* keys;
    SToZMethod method;
    SwitchModel model;
    int methodRow, switchRow;
  };
  const Case kCases[] = {
      {"F2 F1", SToZMethod::Bilinear, SwitchModel::Transistor, 17, 16},
      {"F2 F2 F1", SToZMethod::ForwardEuler, SwitchModel::Transistor, 18, 16},
      {"F2 F2 F2 F3 F1", SToZMethod::BackwardEuler, SwitchModel::IdealSwitch, 19, 17},
      {"F3 F1", SToZMethod::ModifiedBilinear, SwitchModel::IdealSwitch, 16, 17},
      {"x Enter F1", SToZMethod::ModifiedBilinear, SwitchModel::Transistor, 16, 16},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keys);
    FakePlatform fp;
    DesignState d;
    Open(d, fp, c.keys);
    EXPECT_EQ(d.SToZMethod, c.method);
    EXPECT_EQ(d.SwitchModel, c.model);
    EXPECT_EQ(fp.kit.WindowCount(), 0);  // closed
    Open(d, fp, "");
    EXPECT_EQ(MethodMarkerRow(fp), c.methodRow);
    EXPECT_EQ(SwitchMarkerRow(fp), c.switchRow);
  }
}

// A design file may bring its own method; opening the dialog, even only to cancel it,
// re-applies the committed choice, and a new specification keeps it too.
TEST(PreferencesDialog, OpeningReappliesTheCommittedChoice) {
  FakePlatform fp;
  DesignState d;
  Open(d, fp, "F2 F1");
  d.SToZMethod = SToZMethod::ForwardEuler;  // as a loaded file would set it
  Open(d, fp, "F2 Esc");
  EXPECT_EQ(d.SToZMethod, SToZMethod::Bilinear);
  ResetDesign(d);
  EXPECT_EQ(d.SToZMethod, SToZMethod::Bilinear);
}

}  // namespace
}  // namespace talverne

namespace talverne {
namespace {

// A sampled second-order low pass at 10 kHz, transformed under modified bilinear.
DesignState SampledDesign() {
  DesignState d;
  ResetDesign(d);
  d.Approximation = Approximation::Butterworth;
  d.DataType = DataType::Sampled;
  d.ClockFreq = 10000.0;
  d.StageCount = 1;
  d.Order = 2;
  d.StageOrder[1] = 2;
  d.K0[1] = 4e7;
  d.Q[1] = 0.7071;
  d.Wo[1] = 6283.0;
  EXPECT_TRUE(TransformSToZ(d).ok);
  return d;
}

TEST(PreferencesDialog, ANewMethodTransformsTheStagesAgain) {
  FakePlatform fp;
  DesignState d = SampledDesign();
  Open(d, fp, "F2 F2 F1");  // forward Euler
  ASSERT_EQ(d.SToZMethod, SToZMethod::ForwardEuler);
  DesignState expected = d;
  ASSERT_TRUE(TransformSToZ(expected).ok);
  EXPECT_EQ(d.N0[1], expected.N0[1]);
  EXPECT_EQ(d.D1[1], expected.D1[1]);
  EXPECT_NE(d.D1[1], SampledDesign().D1[1]);
}

TEST(PreferencesDialog, AStageThatCannotBeTransformedKeepsTheOldMethod) {
  FakePlatform fp;
  DesignState d = SampledDesign();
  d.ClockFreq = 0.0;  // no sampling period: nothing can be transformed
  const double d1 = d.D1[1];
  Open(d, fp, "F2 F1");  // the warning is still up when the keys run out
  EXPECT_EQ(d.SToZMethod, SToZMethod::ModifiedBilinear);
  EXPECT_EQ(d.D1[1], d1);
  EXPECT_EQ(WarningOnScreen(fp.kit.screen()), Warning("Stage 1 cannot be transformed - nothing changed")) << fp.Screen();
}

}  // namespace
}  // namespace talverne
