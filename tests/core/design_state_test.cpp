/*
 * Checks that ResetDesign puts a used DesignState back to its defaults while keeping the filter
 * type and the N2 array, that it takes the s-to-z method and switch model from the committed
 * preferences, and that SummarizeFieldErrors recomputes its summary from the flags.
 */
#include "core/design_state.h"

#include <gtest/gtest.h>

namespace talverne {
namespace {

TEST(DesignState, ResetGivesTheNothingDesignedState) {
  DesignState d;
  d.Approximation = Approximation::Elliptic;
  d.FilterType = FilterType::HighPass;
  d.StageCount = 5;
  d.FileName = "A.FIL";
  d.N2[3] = 7.0;
  d.SpecFreq[2] = 1.0;
  ResetDesign(d);
  EXPECT_EQ(d.Approximation, Approximation::None);
  EXPECT_EQ(d.FilterType, FilterType::HighPass);  // survives, tells the last window
  EXPECT_EQ(d.StageCount, 0);
  EXPECT_EQ(d.FileName, "Untitled");
  EXPECT_EQ(d.FreqUnitScale, 1000.0);
  EXPECT_EQ(d.SToZMethod, SToZMethod::ModifiedBilinear);
  EXPECT_EQ(d.N2[3], 7.0);  // z-domain arrays are left alone
  EXPECT_TRUE(IsSpecUnset(d.SpecFreq[2]));
}

TEST(DesignState, ResetAppliesTheCommittedPreferences) {
  DesignState d;
  d.Preferences.committedMethod = 3;
  d.Preferences.committedSwitch = 2;
  ResetDesign(d);
  EXPECT_EQ(d.SToZMethod, SToZMethod::ForwardEuler);
  EXPECT_EQ(d.SwitchModel, SwitchModel::IdealSwitch);
  ResetPreferences(d);
  EXPECT_EQ(d.SToZMethod, SToZMethod::ModifiedBilinear);
  EXPECT_EQ(d.Preferences.committedMethod, 1);
}

TEST(DesignState, SummarizeClearsAStaleSummary) {
  FieldErrors e;
  // Set with no flag behind it, so a summary that could only raise any, and not clear it, fails
  // here.
  e.any = 1;
  SummarizeFieldErrors(e);
  EXPECT_EQ(e.any, 0);
  e.flag[20] = 1;
  SummarizeFieldErrors(e);
  EXPECT_EQ(e.any, 1);
}

}  // namespace
}  // namespace talverne
