// The Bode Plot Control window: axes, units, limits, domain and stages; F7 checks the
// settings and draws the plot, and the window is rebuilt when the plot is left.

#include <cmath>
#include <string>

#include "core/frequency_units.h"
#include "core/numbers.h"
#include "platform/text_kit.h"
#include "plots/plots.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "ui/form.h"

namespace talverne {
namespace {

// Keeps each setting of the Bode plot twice while the window is open: as typed text or marker
// position in a BodeControl, and as number or flag in the shared DesignState that the plotting
// code reads. BodePlotControl runs Open, Run and Close in that order. Run edits one field at a
// time, reads all texts into the design again after each edit, and then carries out the function
// key that ended it. F7 passes through CheckAndPlot to Plot, which hands over limits in hertz and
// afterwards redraws the window from the kept texts and markers.
constexpr std::uint8_t kWindowAttr = 20;
constexpr std::uint8_t kHeaderAttr = 28;
constexpr std::uint8_t kMarkerAttr = 30;
constexpr std::uint8_t kFieldAttr = 112;
constexpr std::uint8_t kEditAttr = 126;
constexpr std::uint8_t kTextAttr = 23;

// kBodeTexts keeps pointers into these three strings, so they have to be defined above it and
// never change; statics of one file are initialized in the order they stand.
const std::string kBlanks34(34, ' ');
const std::string kBlanks80(80, ' ');
const std::string kBlanks81(81, ' ');

// Fixed texts: row, column, attribute, text (later entries overwrite earlier ones).
const ScreenText kBodeTexts[] = {
    {1, 1, 0, kBlanks80.c_str()},
    {2, 47, 116, kBlanks34.c_str()},
    {4, 5, 30, "      Horizontal axis: frequency      "},
    {5, 5, 30, "(F1)                               (F2)  "},
    {6, 5, 31, "   Linear                             Hz "},
    {7, 5, 31, "   Log                                kHz"},
    {6, 20, 30, "Min : "},
    {7, 20, 30, "Max : "},
    {8, 5, 31, "                                      MHz"},
    {10, 5, 31, "     Use Default Limits (both axes)"},
    {10, 5, 30, "(F3)"},
    {12, 5, 30, "            Vertical axis                "},
    {13, 5, 30, "(F4)                               (F5)     "},
    {14, 5, 31, "   Linear                             Gain "},
    {15, 5, 31, "   dB                                 Phase"},
    {14, 20, 30, "Min : "},
    {15, 20, 30, "Max : "},
    {16, 5, 31, "                                      Delay"},
    {4, 51, 30, "      Plot Type"},
    {4, 51, 30, " (F6)"},
    {6, 51, 31, "    s domain "},
    {7, 51, 31, "    z domain (No S/H input)"},
    {8, 51, 31, "    z domain (S/H input)"},
    {10, 51, 30, "  S/H Frequency: "},
    {13, 51, 30, "  Plot of Stage No."},
    {16, 54, 31, "                   Exit"},
    {16, 54, 30, "(F7)         (ESC)"},
    {16, 59, 31, "PLOT"},
    {18, 1, 0, kBlanks80.c_str()},
    {19, 1, 0, kBlanks81.c_str()},
    {20, 1, 0, kBlanks81.c_str()},
    {21, 1, 0, kBlanks81.c_str()},
    {22, 1, 0, kBlanks81.c_str()},
    {23, 1, 0, kBlanks81.c_str()},
    {24, 1, 0, kBlanks81.c_str()},
    {25, 1, 0, kBlanks81.c_str()},
};

// The entry fields 1..6.
constexpr FormField kFields[] = {
    {6, 26, 11, 12},   // horizontal minimum
    {7, 26, 11, 12},   // horizontal maximum
    {14, 26, 11, 12},  // vertical minimum
    {15, 26, 11, 12},  // vertical maximum
    {10, 68, 5, 6},    // S/H frequency
    {13, 71, 3, 4},    // plot of stage no.
};

// The choice groups; the window counts a group's choices from 1. A marker moved leaves a
// blank in the group's blank attribute.
constexpr int kTwoRowsAt6[] = {6, 7};
constexpr int kThreeRowsAt6[] = {6, 7, 8};
constexpr int kTwoRowsAt14[] = {14, 15};
constexpr int kThreeRowsAt14[] = {14, 15, 16};
// The order of the rows is the meaning of a choice: Run stores the choice number minus 1 in the
// design. Choice 2 here is row 7, "Log", and gives PlotFreqAxis 1.
constexpr ChoiceGroup kFreqScaleGroup{6, kTwoRowsAt6, kMarkerAttr, 30};
constexpr ChoiceGroup kUnitGroup{41, kThreeRowsAt6, kMarkerAttr, 30};
constexpr ChoiceGroup kVertScaleGroup{6, kTwoRowsAt14, kMarkerAttr, 30};
constexpr ChoiceGroup kQuantityGroup{41, kThreeRowsAt14, kMarkerAttr, 31};
constexpr ChoiceGroup kPlotTypeGroup{53, kThreeRowsAt6, kMarkerAttr, 30};

// The main menu bar as it stands in row 2: title, column, hot-key index.
struct BarTitle {
  const char* title;
  int col, hotKey;
};
constexpr BarTitle kBarTitles[] = {
    {"File", 1, 1}, {"Specify", 7, 1}, {"Coefficients", 16, 1}, {"Circuits", 30, 2}, {"Plots", 42, 1},
};


struct BodeControl {
  BodeControl(DesignState& design, Platform& platform)
      : d(design), p(platform), form(platform.kit, kFields, StandardEditKeys(), kEditAttr, kFieldAttr) {}

  DesignState& d;
  Platform& p;
  Form form;
  // Slots are used from 1, in step with the rows of kFields: 1 to 4 limits, 5 S/H frequency, 6
  // stage number.
  Slots<std::string, 6> texts;
  // Covers fields 1 to 5 only; a bad stage number shows as PlotStageCount 0 instead.
  Slots<bool, 5> parseError;
  // Choices count from 1, and unit also indexes kFreqUnitTexts and kFreqUnitScales directly.
  int freqScale = 1, unit = 2, vertScale = 1, quantity = 1, plotType = 1;

  TextKit& kit() { return p.kit; }

  void Open();
  void Run();
  void Close();

  void DrawWindowContents();
  void DrawMarker(const ChoiceGroup& g, int index) { g.Mark(kit(), index - 1); }
  // index must still hold the old choice on entry, because Move needs both the row to blank and
  // the row to mark; it is updated afterwards.
  void MoveMarker(const ChoiceGroup& g, int& index, int next) {
    g.Move(kit(), index - 1, next - 1);
    index = next;
  }
  void DrawUnitText() { kit().FastWrite(kFreqUnitTexts[unit], 10, 76, 30); }
  void DrawMenuBar();
  void DrawField(int i) { form.Draw(i, texts[i]); }
  void ShowLimitTexts();
  void ParseAll();
  void UseDefaultLimits();
  void CheckAndPlot();
  void Plot();
};

// Every visit starts from the same settings, with empty limits and all stages selected. The
// choices are set before DrawWindowContents, which draws the markers from them, and ParseAll comes
// before ShowLimitTexts, which tests the parsed numbers.
void BodeControl::Open() {
  for (int i = 1; i <= 6; ++i) texts[i].clear();
  texts[6] = IntToText(d.StageCount);
  freqScale = 1;
  unit = 2;
  vertScale = 1;
  quantity = 1;
  plotType = 1;
  d.PlotStageCount = d.StageCount;
  // Label and scale have to agree with unit = 2, the kHz row; nothing derives them from it here.
  d.PlotUnitLabel = "kHz";
  d.PlotUnitScale = 1000.0;
  d.PlotDomain = 0;
  d.SampleHoldInput = 0;
  d.PlotFreqAxis = 0;
  d.PlotGainScale = 0;
  d.PlotQuantity = 0;
  kit().SetFrameChars(kDoubleFrame);
  kit().SetExplode(false, false, 5);
  OpenWindow(kit(), "bd", 1, 3, 80, 17, true, kWindowAttr, kWindowAttr, kHeaderAttr, " Bode Plot Control  ");
  DrawWindowContents();
  form.BindKeys();
  ParseAll();
  ShowLimitTexts();
}

// Used both on opening and after a plot. The markers come after the fixed texts because those
// texts have blanks in the marker columns and would wipe them out. The frame and the field
// contents are left to the callers.
void BodeControl::DrawWindowContents() {
  kit().DrawTexts(kBodeTexts);
  // Dividers: the vertical line at column 50, the left rows 9 and 11, the right rows 11 and 14.
  kit().VerticalWrite("\xCB" + std::string(13, '\xBA') + "\xCA", 3, 50, kWindowAttr);
  for (int row : {9, 11}) kit().FastWrite("\xCC" + std::string(48, '\xCD') + "\xB9", row, 1, kWindowAttr);
  // Row 11 has a divider on both sides, so its joint at column 50 becomes a cross. The left
  // divider has just put a tee in that cell, which is why this one is drawn after it.
  kit().FastWrite("\xCE" + std::string(29, '\xCD') + "\xB9", 11, 50, kWindowAttr);
  kit().FastWrite("\xCC" + std::string(29, '\xCD') + "\xB9", 14, 50, kWindowAttr);
  DrawMarker(kFreqScaleGroup, freqScale);
  DrawMarker(kUnitGroup, unit);
  DrawMarker(kVertScaleGroup, vertScale);
  DrawMarker(kQuantityGroup, quantity);
  DrawMarker(kPlotTypeGroup, plotType);
  DrawUnitText();
  DrawMenuBar();
}

void BodeControl::DrawMenuBar() {
  // The equalizer's trial plot was called from Specify.
  const char* highlighted = d.EqPlotActive == 1 ? "Specify" : "Plots";
  // 46 cells here and the 34 blanks that kBodeTexts writes from column 47 make up the full 80
  // columns of the bar.
  kit().FastWrite(std::string(46, ' '), 2, 1, 112);
  for (const BarTitle& t : kBarTitles) {
    const std::string title = t.title;
    if (title == highlighted) {
      kit().FastWrite(title, 2, t.col, 126);
    } else {
      kit().FastWrite(title, 2, t.col, 112);
      // The hot-key index counts from 1: for "Circuits" at column 30 with index 2, the "i" is
      // rewritten at column 31.
      kit().FastWrite(title.substr(static_cast<std::size_t>(t.hotKey - 1), 1), 2, t.col + t.hotKey - 1, 118);
    }
  }
}

// The minimum decides for both fields of its pair. When it is below the bound, or is NaN and so
// fails the comparison, the pair is blanked on the screen only; the texts themselves are kept.
void BodeControl::ShowLimitTexts() {
  const std::string blanks(12, ' ');
  for (int i : {1, 2}) {
    if (d.PlotFreqMin >= 0) {
      DrawField(i);
    } else {
      kit().FastWrite(blanks, form.Field(i).row, form.Field(i).col, kFieldAttr);
    }
  }
  for (int i : {3, 4}) {
    // The bound lies below the -360 that DefaultYLimits gives for phase, so those defaults are
    // shown.
    if (d.PlotYMin >= -500) {
      DrawField(i);
    } else {
      kit().FastWrite(blanks, form.Field(i).row, form.Field(i).col, kFieldAttr);
    }
  }
  DrawField(5);
  DrawField(6);
}

// Reads all the fields, not just the edited one, so the numbers follow the texts. Limits and S/H
// frequency stay in the selected plot unit; they become hertz only when multiplied by
// PlotUnitScale.
void BodeControl::ParseAll() {
  double* const targets[6] = {nullptr, &d.PlotFreqMin, &d.PlotFreqMax, &d.PlotYMin, &d.PlotYMax, &d.SampleHoldFreq};
  for (int i = 1; i <= 5; ++i) {
    std::uint8_t error = 0;
    ParseNumber(texts[i], *targets[i], error);
    parseError[i] = error != 0;
  }
  std::int16_t stages = 0;
  std::uint8_t error = 0;
  ParseInteger(texts[6], stages, error);
  // A text that is no integer becomes 0, which CheckAndPlot refuses as a bad stage number.
  d.PlotStageCount = error != 0 ? 0 : stages;
}

void BodeControl::UseDefaultLimits() {
  double low = 0, high = 0;
  DefaultFreqLimits(d, low, high);
  // The defaults come in hertz: 500 to 3000 Hz is stored as 0.5 to 3 while the unit is kHz.
  d.PlotFreqMin = low / d.PlotUnitScale;
  d.PlotFreqMax = high / d.PlotUnitScale;
  // Has to follow the two frequency limits, since the default for delay searches the range they
  // span.
  DefaultYLimits(d, d.PlotYMin, d.PlotYMax);
  // The texts have the last word: the next ParseAll reads them back, so a plot uses the limits as
  // rounded for display.
  texts[1] = FormatEngineeringLeft(d.PlotFreqMin, 9, 2);
  texts[2] = FormatEngineeringLeft(d.PlotFreqMax, 9, 2);
  texts[3] = FormatEngineeringLeft(d.PlotYMin, 9, 2);
  texts[4] = FormatEngineeringLeft(d.PlotYMax, 9, 2);
  ShowLimitTexts();
}

// The first test that fails picks the warning, so only one appears, and Plot runs only when none
// fails.
void BodeControl::CheckAndPlot() {
  const bool logAxis = d.PlotFreqAxis == 1;
  // A linear axis may start at 0, a logarithmic one may not. NaN makes all these comparisons
  // false, which is why finiteness is tested separately below.
  bool badLimits = d.PlotFreqMin >= d.PlotFreqMax || (d.PlotFreqMin < 0 && !logAxis) ||
                   (d.PlotFreqMin <= 0 && logAxis) || d.PlotYMin >= d.PlotYMax;
  for (int i = 1; i <= 5; ++i) badLimits = badLimits || parseError[i];
  // A limit without a value (never typed so) cannot be plotted either.
  for (double v : {d.PlotFreqMin, d.PlotFreqMax, d.PlotYMin, d.PlotYMax, d.SampleHoldFreq})
    badLimits = badLimits || !std::isfinite(v);
  // In hertz for the comparison with the clock: with ClockFreq 1000, an entry of 10 in kHz is just
  // accepted.
  const double holdHz = d.SampleHoldFreq * d.PlotUnitScale;

  if (d.PlotStageCount < 1 || d.PlotStageCount > d.StageCount) {
    ShowWarning(kit(), "Bad stages no.");
  } else if (d.DataType == DataType::Continuous && d.PlotDomain == 1) {
    ShowWarning(kit(), "Your design is for continuous data");
  } else if (d.StageCount <= 0 || d.StageCount > kMaxStages) {
    ShowWarning(kit(), "Exceeds max allowed order");
  } else if (badLimits) {
    ShowWarning(kit(), "Bad plot limits or bad S/H freq.");
  } else if (d.SampleHoldInput == 1 && !(0 < holdHz && holdHz <= 10 * d.ClockFreq)) {
    ShowWarning(kit(), "Bad Sample/Hold frequency");
  } else {
    Plot();
  }
}

void BodeControl::Plot() {
  // The plot works in hertz; the window keeps plot units.
  const double scale = d.PlotUnitScale;
  // The four limit texts go along unscaled because they are the captions at the ends of the axes:
  // 5 in kHz is plotted from 5000 but labelled "5".
  BodePlot(d, p,
           {d.PlotFreqMin * scale, d.PlotFreqMax * scale, d.PlotYMin, d.PlotYMax, d.SampleHoldFreq * scale,
            texts[1], texts[2], texts[3], texts[4]});

  // The graphics screen replaced the text screen: build the window again.
  for (int row = 1; row <= kScreenRows; ++row) kit().FastWrite(kBlanks80, row, 1, kTextAttr);
  // Only the frame is drawn again; opening a second window would leave one behind, as Close closes
  // just one.
  kit().FrameArea(1, 3, 80, 17, kWindowAttr, kHeaderAttr, " Bode Plot Control ");
  DrawWindowContents();
  ShowLimitTexts();
  form.BindKeys();
}

void BodeControl::Run() {
  for (;;) {
    // Remembered before editing, since the form may move on to another field and the one just
    // edited is the one to redraw.
    const int field = form.Current();
    const FormEvent event = form.Edit(texts[field]);
    // Esc leaves before ParseAll, so the numbers in the design stay as last parsed.
    if (event == FormEvent::Escape) return;
    // Comes before the commands so that F7 checks what was just typed.
    ParseAll();
    DrawField(field);
    if (form.Move(event)) continue;
    switch (event) {
      case FormEvent::F1:  // frequency scale
        MoveMarker(kFreqScaleGroup, freqScale, freqScale == 1 ? 2 : 1);
        d.PlotFreqAxis = static_cast<std::uint8_t>(freqScale - 1);
        break;
      case FormEvent::F2:  // unit; the typed numbers are read in the new unit
        MoveMarker(kUnitGroup, unit, unit == 3 ? 1 : unit + 1);
        d.PlotUnitScale = kFreqUnitScales[unit];
        d.PlotUnitLabel = kFreqUnitTexts[unit];
        DrawUnitText();
        break;
      case FormEvent::F3:
        // Uses the axis, unit, quantity and gain scale of this moment; changing one of them later
        // leaves the limits as they are until F3 is pressed again.
        UseDefaultLimits();
        break;
      case FormEvent::F4:  // vertical scale
        MoveMarker(kVertScaleGroup, vertScale, vertScale == 1 ? 2 : 1);
        d.PlotGainScale = static_cast<std::uint8_t>(vertScale - 1);
        break;
      case FormEvent::F5:  // quantity
        MoveMarker(kQuantityGroup, quantity, quantity == 3 ? 1 : quantity + 1);
        d.PlotQuantity = static_cast<std::uint8_t>(quantity - 1);
        break;
      case FormEvent::F6:  // plot type: s, z without S/H, z with S/H
        MoveMarker(kPlotTypeGroup, plotType, plotType == 3 ? 1 : plotType + 1);
        // Three choices spread over two flags, PlotDomain and SampleHoldInput: choice 1 gives 0
        // and 0, choice 2 gives 1 and 0, choice 3 gives 1 and 1.
        d.PlotDomain = plotType == 1 ? 0 : 1;
        d.SampleHoldInput = plotType == 3 ? 1 : 0;
        break;
      case FormEvent::F7:
        CheckAndPlot();
        break;
      default:
        break;
    }
  }
}

void BodeControl::Close() {
  CloseWindow(kit());
  // These rows lie below the window, so closing it does not restore them; kBodeTexts had blanked
  // them with attribute 0.
  for (int row = 18; row <= kScreenRows; ++row) kit().FastWrite(kBlanks81, row, 1, kTextAttr);
  kit().ShowCursor();
}

}  // namespace

// Typed texts last for one visit only, while the numbers and flags stay behind in d.
void BodePlotControl(DesignState& d, Platform& p) {
  BodeControl w(d, p);
  w.Open();
  w.Run();
  w.Close();
}

}  // namespace talverne
