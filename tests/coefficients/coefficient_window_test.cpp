/*
 * Drives CoefficientWindow with scripted keys on a fake platform, then checks the design it
 * changed and the text left on the screen. A DesignState goes to RunWindow with a view and a key
 * string; the view decides which table is edited and, for a sampled design, which one has to be
 * rebuilt from it. A script that closes the window ends with Esc, while one that runs out of keys
 * leaves the window or its warning standing to be read. The case table covers edits and refusals,
 * the layout tests read single screen cells, and one test compares both directions of rebuilding
 * with TransformSToZ and TransformZToS.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "coefficients/stage_table.h"
#include "core/numbers.h"
#include "numerics/s_to_z.h"
#include "support/fake_platform.h"
#include "support/warning_probe.h"
#include "ui/commands.h"

namespace talverne {
namespace {

// A sampled 5th-order low pass: a first-order stage and two biquads, z table consistent.
DesignState FifthOrder(SToZMethod method = SToZMethod::Bilinear) {
  DesignState d;
  d.FilterType = FilterType::LowPass;
  d.Approximation = Approximation::Butterworth;
  d.DataType = DataType::Sampled;
  d.ClockFreq = 100000;
  d.SToZMethod = method;
  // The cutoff in rad/s for 1 kHz, a hundredth of the clock. With K0 = W in the first-order stage
  // and W * W in the biquads, each stage has a gain of 1 at 0 Hz; 0.618 and 1.618 are the two Q
  // values of a 5th-order Butterworth.
  const double W = 2 * std::numbers::pi * 1000;
  d.StageCount = 3;
  d.Order = 5;
  // Stages count from 1, and Order is the sum of the stage orders, 1 + 2 + 2. The first-order
  // stage is given no Q, and a case below relies on its being 0.
  d.StageOrder[1] = 1, d.K0[1] = W, d.Wo[1] = W;
  d.StageOrder[2] = 2, d.K0[2] = W * W, d.Q[2] = 0.618, d.Wo[2] = W;
  d.StageOrder[3] = 2, d.K0[3] = W * W, d.Q[3] = 1.618, d.Wo[3] = W;
  // Comes last because it fills the z table from the s fields, clock and method set above. EXPECT
  // rather than ASSERT, since a gtest ASSERT cannot stand in a function that returns a value.
  EXPECT_TRUE(TransformSToZ(d).ok);
  return d;
}

DesignState OneStage() {
  DesignState d = FifthOrder();
  // Cutting the count is enough to drop the biquads: their values stay in the arrays behind the
  // last stage. Order has to follow, as the first stage is of order 1.
  d.StageCount = 1;
  d.Order = 1;
  return d;
}

// A design of `count` biquads; continuous.
DesignState Biquads(int count) {
  DesignState d;
  d.Approximation = Approximation::Chebyshev;
  d.StageCount = static_cast<std::int16_t>(count);
  d.Order = static_cast<std::int16_t>(2 * count);
  for (int i = 1; i <= count; ++i) d.StageOrder[i] = 2, d.K0[i] = 1, d.Q[i] = 1, d.Wo[i] = 1;
  return d;
}

// Runs the window on the script; true when it ended by itself (ESC), false when the script
// ran out first (a warning or the window still waiting for keys).
bool RunWindow(DesignState& d, FakePlatform& fp, TableView view, const std::string& keys) {
  // The window takes its view from the design, so d.TableView is overwritten here; SameStages does
  // not compare it.
  d.TableView = view;
  fp.Keys(keys);
  try {
    CoefficientWindow(d, fp.platform);
    return true;
  } catch (const ScriptEnded&) {
    // The exception has left CoefficientWindow in the middle, with the screen as last drawn and d
    // holding what had been changed by then; tests read both.
    return false;
  }
}

// Compares exactly, without a tolerance. Approximation is included because an edit marks the
// design as User, and a refused one must not.
bool SameStages(const DesignState& a, const DesignState& b) {
  return a.StageCount == b.StageCount && a.Order == b.Order && a.StageOrder == b.StageOrder &&
         a.K2 == b.K2 && a.K1 == b.K1 && a.K0 == b.K0 && a.Q == b.Q && a.Wo == b.Wo && a.N2 == b.N2 &&
         a.N1 == b.N1 && a.N0 == b.N0 && a.D2 == b.D2 && a.D1 == b.D1 && a.D0 == b.D0 &&
         a.Approximation == b.Approximation;
}

// In keys, quoted text is typed and names are keys: Ctrl-Y empties the field, F1 to F4 are Insert,
// Delete, Edit and Re-Order, and F1 in the two sub-windows is OK. For a case that does not close,
// screen is the whole warning.
struct Case {
  const char* name;
  std::function<DesignState()> design;
  TableView view;
  const char* keys;
  bool closes;          // false: the script ends while a warning (or the window) waits
  const char* screen;   // expected somewhere on the screen when the script ends, or ""
  std::function<void(const DesignState& before, const DesignState& after)> check;
};

void Unchanged(const DesignState& before, const DesignState& after) {
  EXPECT_TRUE(SameStages(before, after));
}

// In the Edit window the cursor starts on the top field and Up wraps to the last, so Up Up from
// the order lands on Q. In the last case three Downs lead from N2 to D2, and the typed 1, 0, 1
// puts the poles on the unit circle, where no finite Q describes them.
const Case kCases[] = {
    {"insert at 1 in the s view", [] { return FifthOrder(); }, TableView::SDomain,
     "Ctrl-Y \"1\" F1 Esc", true, "",
     [](const DesignState& b, const DesignState& a) {
       EXPECT_EQ(a.StageCount, 4);
       // The new stage is a biquad, so 5 becomes 7.
       EXPECT_EQ(a.Order, 7);
       EXPECT_EQ(a.Approximation, Approximation::User);
       EXPECT_EQ(a.StageOrder[1], 2);
       EXPECT_EQ(a.K2[1], 0.0); EXPECT_EQ(a.K1[1], 0.0); EXPECT_EQ(a.K0[1], 1.0);
       EXPECT_EQ(a.Q[1], 1.0); EXPECT_EQ(a.Wo[1], 1.0);
       // The old stages move up by one with their values intact. In this view the z table is
       // computed again from unchanged s values, so even N1 comes out exactly equal.
       for (int i = 1; i <= 3; ++i) {
         EXPECT_EQ(a.StageOrder[i + 1], b.StageOrder[i]);
         EXPECT_EQ(a.K0[i + 1], b.K0[i]);
         EXPECT_EQ(a.N1[i + 1], b.N1[i]);  // the z table rebuilt, the same for the old stages
       }
       EXPECT_NE(a.N1[1], b.N1[1]);
     }},
    {"insert at StageCount + 1 in the z view", [] { return FifthOrder(); }, TableView::ZDomain,
     "Ctrl-Y \"4\" F1 Esc", true, "",
     [](const DesignState&, const DesignState& a) {
       EXPECT_EQ(a.StageCount, 4);
       EXPECT_EQ(a.Order, 7);
       EXPECT_EQ(a.N2[4], 0.5); EXPECT_EQ(a.N1[4], 1.0); EXPECT_EQ(a.N0[4], 1.0);
       EXPECT_EQ(a.D2[4], 1.0); EXPECT_EQ(a.D1[4], 1.0); EXPECT_EQ(a.D0[4], 0.5);
       // A copy transformed again from its z table: equal results show that the window had already
       // done so for the new stage. Wo above 0 rules out a row left blank.
       DesignState expected = a;
       ASSERT_TRUE(TransformZToS(expected).ok);
       EXPECT_EQ(a.K0[4], expected.K0[4]);
       EXPECT_EQ(a.Wo[4], expected.Wo[4]);
       EXPECT_GT(a.Wo[4], 0.0);
     }},
    {"insert at StageCount + 1 in the s view", [] { return FifthOrder(); }, TableView::SDomain,
     "Ctrl-Y \"4\" F1 Esc", true, "",
     [](const DesignState& b, const DesignState& a) {
       EXPECT_EQ(a.StageCount, 4);
       EXPECT_EQ(a.Order, 7);
       EXPECT_EQ(a.K0[4], 1.0);
       EXPECT_EQ(a.Wo[4], 1.0);
       EXPECT_EQ(a.K0[3], b.K0[3]);
       DesignState expected = a;
       ASSERT_TRUE(TransformSToZ(expected).ok);
       EXPECT_EQ(a.N1[4], expected.N1[4]);
     }},
    {"insert at 1 in the z view", [] { return FifthOrder(); }, TableView::ZDomain,
     "Ctrl-Y \"1\" F1 Esc", true, "",
     [](const DesignState& b, const DesignState& a) {
       EXPECT_EQ(a.StageCount, 4);
       EXPECT_EQ(a.Order, 7);
       EXPECT_EQ(a.N2[1], 0.5);
       EXPECT_EQ(a.D0[1], 0.5);
       // In this view the z values are the source and move exactly; the s values have been through
       // both transformations and are held to 1e-12 relative.
       for (int i = 1; i <= 3; ++i) {
         EXPECT_EQ(a.StageOrder[i + 1], b.StageOrder[i]);
         EXPECT_EQ(a.D1[i + 1], b.D1[i]);
         EXPECT_NEAR(a.Wo[i + 1], b.Wo[i], 1e-12 * b.Wo[i]);  // rebuilt from the z table
       }
       EXPECT_EQ(a.Approximation, Approximation::User);
     }},
    {"insert into the s view of a continuous design leaves the z arrays", [] { return Biquads(2); },
     TableView::SDomain, "Ctrl-Y \"2\" F1 Esc", true, "",
     [](const DesignState& b, const DesignState& a) {
       EXPECT_EQ(a.StageCount, 3);
       // Not even shifted to make room: a continuous design has no z table to keep in step.
       EXPECT_TRUE(a.N2 == b.N2 && a.D0 == b.D0);
     }},
    {"delete the only stage", OneStage, TableView::SDomain, "Ctrl-Y \"1\" F2 Esc", true, "",
     [](const DesignState&, const DesignState& a) {
       EXPECT_EQ(a.StageCount, 0);
       EXPECT_EQ(a.Order, 0);
       EXPECT_EQ(a.Approximation, Approximation::User);
     }},
    {"delete stage 2 in the z view", [] { return FifthOrder(); }, TableView::ZDomain,
     "Ctrl-Y \"2\" F2 Esc", true, "",
     [](const DesignState& b, const DesignState& a) {
       EXPECT_EQ(a.StageCount, 2);
       EXPECT_EQ(a.Order, 3);
       EXPECT_EQ(a.N1[2], b.N1[3]);
       EXPECT_NEAR(a.Q[2], b.Q[3], 1e-12 * b.Q[3]);  // rebuilt from the z table
     }},
    {"edit order 2 -> 1", [] { return FifthOrder(); }, TableView::SDomain,
     "Ctrl-Y \"2\" F3 Ctrl-Y \"1\" F1 Esc", true, "",
     [](const DesignState&, const DesignState& a) {
       EXPECT_EQ(a.Order, 4);
       EXPECT_EQ(a.StageOrder[2], 1);
       EXPECT_EQ(a.Approximation, Approximation::User);
       EXPECT_EQ(a.D2[2], 0.0);  // now a first-order z stage
     }},
    {"edit order 2 -> 1 -> 2", [] { return FifthOrder(); }, TableView::SDomain,
     "Ctrl-Y \"2\" F3 Ctrl-Y \"1\" F1 F3 Ctrl-Y \"2\" F1 Esc", true, "",
     [](const DesignState& b, const DesignState& a) {
       // Both edits are confirmed with F1, so the stage really was first order in between. Its Q
       // must survive that time although a first-order stage has no use for it.
       EXPECT_EQ(a.Order, 5);
       EXPECT_EQ(a.StageOrder[2], 2);
       EXPECT_EQ(a.Q[2], b.Q[2]);  // untouched fields keep their exact values
       EXPECT_EQ(a.Wo[2], b.Wo[2]);
       EXPECT_EQ(a.N1[2], b.N1[2]);
     }},
    {"an edit counts the order again after a refused design left it too high",
     [] {
       DesignState d = FifthOrder();
       d.Order = 40;  // the refused order stays over the old stages
       return d;
     },
     TableView::SDomain, "Ctrl-Y \"2\" F3 F1 Esc", true, "",
     [](const DesignState&, const DesignState& a) { EXPECT_EQ(a.Order, 5); }},
    {"edit a value in the s view", [] { return FifthOrder(); }, TableView::SDomain,
     "Ctrl-Y \"3\" F3 Down Down Down Ctrl-Y \"25000000\" F1 Esc", true, "",
     [](const DesignState& b, const DesignState& a) {
       EXPECT_EQ(a.K0[3], 2.5e7);  // a whole number parses exactly
       EXPECT_EQ(a.Q[3], b.Q[3]);
       EXPECT_NE(a.N1[3], b.N1[3]);
     }},
    {"ESC in the edit window leaves everything", [] { return FifthOrder(); }, TableView::SDomain,
     "Ctrl-Y \"2\" F3 Ctrl-Y \"9\" Enter Ctrl-Y \"5\" Esc Esc", true, "", Unchanged},
    {"ESC at once", [] { return FifthOrder(); }, TableView::ZDomain, "Esc", true, "", Unchanged},
    {"re-order 3, 1, 2 in the s view", [] { return FifthOrder(); }, TableView::SDomain,
     "F4 \"3\" Right \"1\" Right \"2\" F1 Esc", true, "",
     [](const DesignState& b, const DesignState& a) {
       // from[k] is the old number of the stage now at place k, with an unused entry at 0: place 1
       // takes old stage 3.
       const int from[] = {0, 3, 1, 2};
       for (int k = 1; k <= 3; ++k) {
         EXPECT_EQ(a.StageOrder[k], b.StageOrder[from[k]]);
         EXPECT_EQ(a.Q[k], b.Q[from[k]]);
         EXPECT_EQ(a.D1[k], b.D1[from[k]]);
       }
       EXPECT_EQ(a.Order, 5);
       EXPECT_EQ(a.Approximation, Approximation::Butterworth);  // a re-order is not an edit
     }},
    {"re-order 3, 1, 2 in the z view, Enter moving on", [] { return FifthOrder(); }, TableView::ZDomain,
     "F4 \"3\" Enter \"1\" Enter \"2\" F1 Esc", true, "",
     [](const DesignState& b, const DesignState& a) {
       EXPECT_EQ(a.N1[1], b.N1[3]);
       // Exact in the z view too: a re-order moves the values of both tables and transforms
       // nothing, unlike the inserts and deletes above.
       EXPECT_EQ(a.K0[1], b.K0[3]);
       EXPECT_EQ(a.Wo[2], b.Wo[1]);
       EXPECT_EQ(a.StageOrder[2], 1);
     }},
    {"re-order ESC leaves everything", [] { return FifthOrder(); }, TableView::SDomain,
     "F4 \"3\" Right \"1\" Right \"2\" Esc Esc", true, "", Unchanged},
    // Refusals: the script ends while the warning waits for ESC.
    {"the untouched stage number", [] { return FifthOrder(); }, TableView::SDomain, "F1", false,
     "Bad stage number - Respecify", Unchanged},
    {"delete with the untouched stage number", [] { return FifthOrder(); }, TableView::SDomain, "F2", false,
     "Bad stage number - Respecify", Unchanged},
    {"edit with the untouched stage number", [] { return FifthOrder(); }, TableView::ZDomain, "F3", false,
     "Bad stage number - Respecify", Unchanged},
    {"delete beyond StageCount", [] { return FifthOrder(); }, TableView::SDomain, "Ctrl-Y \"4\" F2",
     false, "Bad stage number - Respecify", Unchanged},
    {"edit of an unreadable stage number", [] { return FifthOrder(); }, TableView::SDomain,
     "Ctrl-Y \"x\" F3", false, "Bad stage number - Respecify", Unchanged},
    {"insert beyond StageCount + 1", [] { return FifthOrder(); }, TableView::ZDomain,
     "Ctrl-Y \"5\" F1", false, "Bad stage number - Respecify", Unchanged},
    {"a 15-stage design is not shown", [] { return Biquads(15); }, TableView::SDomain, "", false,
     "Exceeds max allowed order", Unchanged},
    {"an insert past 15 stages", [] { return Biquads(14); }, TableView::SDomain,
     "Ctrl-Y \"1\" F1 F1", false, "Exceeds max allowed orderd",
     [](const DesignState&, const DesignState& a) { EXPECT_EQ(a.StageCount, 15); }},
    {"re-order with empty entries", [] { return FifthOrder(); }, TableView::SDomain, "F4 F1", false,
     "Bad stage number", Unchanged},
    {"re-order naming a stage twice", [] { return FifthOrder(); }, TableView::SDomain,
     "F4 \"1\" Right \"1\" Right \"2\" F1", false, "Bad stage number", Unchanged},
    {"re-order beyond StageCount", [] { return FifthOrder(); }, TableView::SDomain,
     "F4 \"4\" Right \"1\" Right \"2\" F1", false, "Bad stage number", Unchanged},
    {"re-order with 0", [] { return FifthOrder(); }, TableView::SDomain,
     "F4 \"0\" Right \"1\" Right \"2\" F1", false, "Bad stage number", Unchanged},
    {"an unreadable value", [] { return FifthOrder(); }, TableView::SDomain,
     "Ctrl-Y \"2\" F3 Down Ctrl-Y \"abc\" Enter", false, "Bad spec value", Unchanged},
    {"an order of 3", [] { return FifthOrder(); }, TableView::SDomain,
     "Ctrl-Y \"2\" F3 Ctrl-Y \"3\" F1", false, "Bad stage order", Unchanged},
    {"a second-order stage with Q = 0", [] { return FifthOrder(); }, TableView::SDomain,
     "Ctrl-Y \"2\" F3 Up Up Ctrl-Y \"0\" F1", false, "Bad spec value", Unchanged},
    {"a first-order stage made second order keeps its Q of 0", [] { return FifthOrder(); },
     TableView::SDomain, "Ctrl-Y \"1\" F3 Ctrl-Y \"2\" F1", false, "Bad spec value", Unchanged},
    {"a second-order stage with Wo = 0", [] { return FifthOrder(); }, TableView::SDomain,
     "Ctrl-Y \"3\" F3 Up Ctrl-Y \"0\" F1", false, "Bad spec value", Unchanged},
    {"a z stage that cannot be transformed back", [] { return FifthOrder(); }, TableView::ZDomain,
     "Ctrl-Y \"2\" F3 Down Down Down Ctrl-Y \"1\" Down Ctrl-Y \"0\" Down Ctrl-Y \"1\" F1", false,
     "Stage 2 cannot be transformed - nothing changed", Unchanged},
};

TEST(CoefficientWindow, Cases) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    FakePlatform fp;
    DesignState d = c.design();
    const DesignState before = d;
    const bool closed = RunWindow(d, fp, c.view, c.keys);
    EXPECT_EQ(closed, c.closes);
    // Warnings are compared whole, which tells the opening refusal "Exceeds max allowed order"
    // from the insert's "Exceeds max allowed orderd"; a search for a part would take one for the
    // other.
    if (!c.closes) {
      // A refusal: its warning, word for word (the opening refusal and Re-Order's among them).
      EXPECT_EQ(WarningOnScreen(fp.kit.screen()), Warning(c.screen)) << fp.Screen();
    } else if (*c.screen) {
      EXPECT_TRUE(fp.ScreenContains(c.screen)) << fp.Screen();
    }
    // Runs for refusals as well. In the insert past 15 stages the first F1 is carried out and
    // stays, 14 to 15, and only the second is refused.
    c.check(before, d);
  }
}

TEST(CoefficientWindow, LaysOutTheSTable) {
  FakePlatform fp;
  DesignState d = FifthOrder();
  d.K2[3] = 1e-12;  // a suffix makes the text longer than its cell
  // With no keys the script ends at the window's first wait, when the table has been drawn.
  RunWindow(d, fp, TableView::SDomain, "");
  EXPECT_TRUE(fp.ScreenContains(" Filter Coefficients ")) << fp.Screen();
  // Text takes row, column and length. Stage i stands in row 6 + i, its number at column 4 and its
  // order at column 8.
  EXPECT_EQ(fp.Text(4, 2, 10), " Stg Stg  ");
  EXPECT_EQ(fp.Text(5, 2, 20), " No  Ord       K2   ");
  EXPECT_EQ(fp.Text(7, 4, 2), "1 ");
  EXPECT_EQ(fp.Text(7, 8, 2), "1 ");
  EXPECT_EQ(fp.Text(8, 8, 2), "2 ");
  EXPECT_EQ(fp.Text(7, 11, 1), "│");
  EXPECT_EQ(fp.Text(6, 11, 1), "┬");
  // K0 of stage 2 (39.4784e6) fills its cell; Q of stage 2 is centred in its 13 columns.
  EXPECT_EQ(fp.Text(8, 37, 13), FormatEngineering(d.K0[2], 11, 4));
  EXPECT_EQ(fp.Text(8, 51, 13), " " + FormatEngineering(d.Q[2], 11, 4) + " ");
  // Stage 3's K2 runs past its cell over the first column of K1's.
  EXPECT_EQ(fp.Text(9, 12, 12), "  1.0000e-12");
  // The text starts at column 12 and its twelve characters end at 23, where the 2 of the exponent
  // lies over K1's cell.
  EXPECT_EQ(fp.Attr(9, 23), 30);
  EXPECT_EQ(fp.Text(10, 4, 2), "  ");  // nothing below the last stage
  EXPECT_EQ(fp.Text(23, 7, 11), "Insert (F1)");
  EXPECT_EQ(fp.Attr(23, 7), 31);
  EXPECT_EQ(fp.Attr(23, 15), 30);
  EXPECT_EQ(fp.Text(23, 57, 13), "Re-Order (F4)");
  EXPECT_EQ(fp.Text(24, 57, 12), "  Exit (ESC)");
  EXPECT_EQ(fp.Text(24, 7, 17), "         Stage No");
  // The field opens at 0, which is no stage number, so a command given before typing is refused.
  EXPECT_EQ(fp.Text(24, 25, 5), "0    ");
  EXPECT_EQ(fp.Text(22, 1, 12), "╟───────────");  // no join under the stage-number column
  EXPECT_EQ(fp.Text(22, 50, 1), "┬");
  EXPECT_EQ(fp.Text(25, 50, 1), "╧");
}

TEST(CoefficientWindow, LaysOutTheZTable) {
  FakePlatform fp;
  DesignState d = FifthOrder();
  RunWindow(d, fp, TableView::ZDomain, "");
  EXPECT_EQ(fp.Text(5, 2, 22), " No  Ord     N2       ");
  // N0 of stage 2 carries "e-3", runs over its cell and covers the first two columns of D2's.
  const std::string n0 = FormatEngineering(d.N0[2], 10, 3);
  // The offsets below hold only for 13 characters in a cell of 10: three run over, one on the
  // dividing column and two in the next cell. Where texts meet, the left cell's lies on top.
  ASSERT_EQ(n0.size(), 13u);
  EXPECT_EQ(fp.Text(8, 33, 11), n0.substr(2));  // N1, as long, covers N0's first two
  EXPECT_EQ(fp.Text(8, 44, 8), Centre(FormatEngineering(d.D2[2], 10, 3), 10).substr(2));
  EXPECT_EQ(fp.Text(8, 53, 10), Centre(FormatEngineering(d.D1[2], 10, 3), 10));
  EXPECT_EQ(fp.Text(8, 64, 10), Centre(FormatEngineering(1.0, 10, 3), 10));  // D0 = 1
}

TEST(CoefficientWindow, InsertRedrawsTheTable) {
  FakePlatform fp;
  DesignState d = FifthOrder();
  RunWindow(d, fp, TableView::SDomain, "Ctrl-Y \"1\" F1");
  EXPECT_EQ(fp.Text(7, 4, 6), "1   2 ");
  EXPECT_EQ(fp.Text(7, 37, 13), Centre(FormatEngineering(1.0, 11, 4), 13));
  EXPECT_EQ(fp.Text(8, 4, 6), "2   1 ");  // the old first-order stage, one row down
  EXPECT_EQ(fp.Text(10, 4, 6), "4   2 ");
  EXPECT_EQ(fp.Text(24, 25, 5), "1    ");  // the stage number stays as typed
}

TEST(CoefficientWindow, DeleteClearsTheRowLeftBehind) {
  FakePlatform fp;
  DesignState d = FifthOrder();
  RunWindow(d, fp, TableView::SDomain, "Ctrl-Y \"1\" F2");
  EXPECT_EQ(d.StageCount, 2);
  // Stage 3's row is blanked across its full width, the column lines with it.
  EXPECT_EQ(fp.Text(9, 2, 78), std::string(78, ' '));
}

// For every method an edit in one view rebuilds the other exactly as the transformation does.
TEST(CoefficientWindow, EditsKeepTheDomainsConsistent) {
  for (SToZMethod method : {SToZMethod::Bilinear, SToZMethod::ModifiedBilinear,
                            SToZMethod::ForwardEuler, SToZMethod::BackwardEuler}) {
    SCOPED_TRACE(static_cast<int>(method));
    {
      FakePlatform fp;
      DesignState d = FifthOrder(method);
      ASSERT_TRUE(RunWindow(d, fp, TableView::SDomain, "Ctrl-Y \"3\" F3 Up Up Ctrl-Y \"4.5\" F1 Esc"));
      EXPECT_NEAR(d.Q[3], 4.5, 1e-11);  // the parser's powers of ten carry 40 bits
      // The copy keeps the edited s values and gets its z table computed afresh, so a stage the
      // window failed to rebuild shows up.
      DesignState expected = d;
      ASSERT_TRUE(TransformSToZ(expected).ok);
      for (int i = 1; i <= 3; ++i) {
        for (auto a : {&DesignState::N2, &DesignState::N1, &DesignState::N0, &DesignState::D2,
                       &DesignState::D1, &DesignState::D0}) {
          // The tolerance is relative, so a coefficient expected to be 0 must be exactly 0.
          EXPECT_NEAR((d.*a)[i], (expected.*a)[i], 1e-12 * std::fabs((expected.*a)[i])) << i;
        }
      }
    }
    {
      FakePlatform fp;
      DesignState d = FifthOrder(method);
      // The z view's Edit window opens on N2, so one Down reaches N1.
      ASSERT_TRUE(RunWindow(d, fp, TableView::ZDomain, "Ctrl-Y \"2\" F3 Down Ctrl-Y \"0.0011\" F1 Esc"));
      EXPECT_NEAR(d.N1[2], 0.0011, 1e-15);
      DesignState expected = d;
      ASSERT_TRUE(TransformZToS(expected).ok);
      for (int i = 1; i <= 3; ++i) {
        for (auto a : {&DesignState::K2, &DesignState::K1, &DesignState::K0, &DesignState::Q,
                       &DesignState::Wo}) {
          EXPECT_NEAR((d.*a)[i], (expected.*a)[i], 1e-12 * std::fabs((expected.*a)[i])) << i;
        }
      }
      EXPECT_EQ(d.Approximation, Approximation::User);
    }
  }
}

TEST(EditStageWindow, ShowsTheStage) {
  FakePlatform fp;
  DesignState d = FifthOrder();
  RunWindow(d, fp, TableView::SDomain, "Ctrl-Y \"2\" F3");
  EXPECT_TRUE(fp.ScreenContains(" Edit Stage ")) << fp.Screen();
  EXPECT_EQ(fp.Text(16, 50, 10), " Stage No.");
  EXPECT_EQ(fp.Text(16, 65, 1), "2");
  EXPECT_EQ(fp.Text(17, 50, 9), "  Order  ");
  EXPECT_EQ(fp.Text(17, 59, 2), "2 ");  // the order field being edited
  EXPECT_EQ(fp.Text(21, 50, 15), "   q     0.6180");
  EXPECT_EQ(fp.Text(24, 50, 10), "  OK (F1) ");
  EXPECT_EQ(fp.Attr(24, 50), 3);
  EXPECT_EQ(fp.Attr(18, 50), 48);

  FakePlatform fz;
  DesignState z = FifthOrder();
  RunWindow(z, fz, TableView::ZDomain, "Ctrl-Y \"2\" F3");
  EXPECT_EQ(fz.Text(16, 50, 9), "Stage No.");
  // N2 stands where the s view shows the order: the z view's window has no row for it.
  EXPECT_EQ(fz.Text(17, 50, 9), "   N2    ");
  EXPECT_EQ(fz.Text(22, 50, 9), "   D0    ");
  EXPECT_EQ(fz.Text(24, 51, 9), " OK (F1) ");
}

TEST(ReorderWindow, ShowsItsCells) {
  FakePlatform fp;
  DesignState d = FifthOrder();
  RunWindow(d, fp, TableView::SDomain, "F4 \"3\"");
  EXPECT_TRUE(fp.ScreenContains(" Re-Order ")) << fp.Screen();
  EXPECT_EQ(fp.Text(14, 33, 15), "ENTER NEW ORDER");
  EXPECT_EQ(fp.Text(15, 12, 12), "Curent Order");
  EXPECT_EQ(fp.Text(17, 16, 9), "New Order");
  EXPECT_EQ(fp.Text(17, 26, 5), "│3  │");
  EXPECT_EQ(fp.Text(16, 26, 5), "┌───┬");
  EXPECT_EQ(fp.Text(21, 36, 5), "│   │");
  EXPECT_EQ(fp.Text(24, 29, 9), " OK (F1) ");
}

// After a re-order the arrows edit the stage number again instead of ending the edit.
TEST(ReorderWindow, GivesTheArrowsBack) {
  FakePlatform fp;
  DesignState d = FifthOrder();
  RunWindow(d, fp, TableView::SDomain, "F4 Esc Ctrl-Y \"1\" Left Del \"2\" F2 Esc");
  // Left and Del remove the 1 before the 2 is typed. With 12 in the field the delete would be
  // refused and three stages would remain.
  EXPECT_EQ(d.StageCount, 2);  // "2", not "12"
}

}  // namespace
}  // namespace talverne
