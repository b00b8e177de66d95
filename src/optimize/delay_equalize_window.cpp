// The Delay Equalize window (DelayEWindow): number of all-pass sections and the band; F1
// computes them, F2 shows the equalized delay in the Bode plot, F3 appends the sections.

#include <array>

#include "core/frequency_units.h"
#include "core/numbers.h"
#include "optimize/equalizer.h"
#include "optimize/window_parts.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "ui/form.h"

namespace talverne {
namespace {

// Labels that share a position with a key entry fill its leading blanks: "Compute " is exactly as
// long as the eight blanks before (F1). The gaps before "ms" hold the numbers that
// DrawFieldsAndResults writes at columns 25 and 63, so moving a text means moving those too.
constexpr ScreenText kEqualizerTexts[] = {
    {5, 10, 30, "     Gain Spec                         Equalization Spec"},
    {7, 50, 30, "No of allpass "},
    {8, 50, 30, "   Stages     "},
    {10, 50, 30, "Equalization Band:   "},
    {12, 43, 30, "f min               f max"},
    {14, 10, 30, "        (F1)"},
    {14, 10, 31, "Compute "},
    {16, 6, 30, "Initial Min Delay :            ms"},
    {17, 6, 30, "Initial Max Delay :            ms"},
    {18, 6, 30, "Initial Difference:            ms"},
    {16, 45, 30, "Final Min Delay :             ms"},
    {17, 45, 30, "Final Max Delay :             ms"},
    {18, 45, 30, "Final Difference:             ms"},
    {20, 10, 30, "           (F2) "},
    {20, 10, 31, "Trial Plot"},
    {20, 35, 30, "       (F3) "},
    {20, 35, 31, "Append"},
    {20, 55, 30, "       (ESC)"},
    {20, 55, 31, "Cancel"},
};

// The position in this list, counted from 1, is the field number that indexes text and that Form
// uses, so the order here must match the arguments Compute passes to ReadEqualizerSpec.
constexpr FormField kFields[] = {
    {8, 60, 3, 4},   // 1 No of allpass Stages
    {12, 49, 5, 6},  // 2 f min
    {12, 69, 5, 6},  // 3 f max
};

std::string Exponent(double v, int w, int d) { return FormatExponent(v, w, d, ExponentStyle::Scientific); }

// The typed text lives in the window, while the results and flags live in the design. Entries
// reach the design only through Compute or Append, so leaving with Escape drops unread typing.
struct DelayEqualizeWindow {
  DelayEqualizeWindow(DesignState& design, Platform& platform)
      : d(design), p(platform),
        form(platform.kit, kFields, StandardEditKeys(), optwin::kEditAttr, optwin::kFieldAttr) {}

  DesignState& d;
  Platform& p;
  Form form;
  std::array<std::string, 4> text;  // 1..3

  TextKit& kit() { return p.kit; }

  // Clears the results before the first drawing, so figures from an earlier opening do not appear
  // beside blank fields.
  void Open() {
    kit().SetFrameChars(kDoubleFrame);
    OpenWindow(kit(), "DelayEWindow", 1, 3, 80, 25, true, 20, 20, 28, "");
    d.EqResults.Fill(0.0);
    text = {"", " ", " ", " "};
    DrawAll();
  }

  // Frame, layout, units, keys, fields and results, gain spec. The frame goes first so the
  // dividers' tees stay on it.
  void DrawAll() {
    kit().FrameArea(1, 3, 80, 21, 20, 28, " Delay Equalize ");
    DrawLayout();
    form.BindKeys();
    DrawFieldsAndResults();
    DrawGainSpec();
  }

  void DrawLayout() {
    kit().FastWrite(std::string(34, ' '), 2, 47, 116);
    const std::string divider = optwin::HorizontalDivider();
    for (int row : {6, 13, 15, 19}) kit().FastWrite(divider, row, 1, 20);
    // Starts on the divider at row 6 and is written after it, so that its own character stands at
    // the crossing in column 40.
    kit().VerticalWrite(optwin::VerticalDivider(6), 6, 40, 20);
    kit().DrawTexts(kEqualizerTexts);
    const char* unit = FreqUnitText(d.FreqUnitScale);
    kit().FastWrite(unit, 12, 56, 30);
    kit().FastWrite(unit, 12, 76, 30);
    for (int row = 22; row <= 25; ++row) kit().FastWrite(std::string(81, ' '), row, 1, 0);
  }

  // Slots 1 and 2 hold the initial minimum and maximum delay, slots 4 and 5 the final ones. The
  // differences are worked out here: 2 and 5 show a difference of 3. The first three values go to
  // the left column, the other three to the right.
  void DrawFieldsAndResults() {
    for (int k = 1; k <= 3; ++k) form.Draw(k, text[static_cast<std::size_t>(k)]);
    const Slots<double, 6>& r = d.EqResults;
    const double shown[] = {r[1], r[2], r[2] - r[1], r[4], r[5], r[5] - r[4]};
    for (int i = 0; i < 3; ++i) {
      kit().FastWrite(Exponent(shown[i], 6, 2), 16 + i, 25, 30);
      kit().FastWrite(Exponent(shown[3 + i], 6, 2), 16 + i, 63, 30);
    }
  }

  // Padding to nine characters wipes what a longer number left behind. From column 23 or 26 it
  // ends before column 35, where the unit stands.
  void Value(int row, int col, double v, bool withUnit) {
    kit().FastWrite(PadRight(Exponent(v, 5, 2), 9), row, col, 30);
    if (withUnit) kit().FastWrite(FreqUnitText(d.FreqUnitScale), row, 35, 30);
  }

  void DrawGainSpec() {
    // The cutoffs are divided by the unit scale for display, so 3000 with a scale of 1000 shows as
    // 3. The non-standard limits are shown as stored, without a unit.
    const double u = d.FreqUnitScale;
    switch (d.FilterType) {
      case FilterType::LowPass:
      case FilterType::HighPass:
        kit().FastWrite("Function: ", 7, 10, 30);
        kit().FastWrite(d.FilterType == FilterType::LowPass ? "Low Pass" : "High Pass", 7, 21, 30);
        kit().FastWrite("Pass band cutoff: ", 9, 6, 30);
        kit().FastWrite("Stop band cutoff: ", 10, 6, 30);
        Value(9, 23, d.PassBandCutoff / u, true);
        Value(10, 23, d.StopBandCutoff / u, true);
        break;
      case FilterType::BandPass:
      case FilterType::BandReject:
        kit().FastWrite("Function: ", 7, 10, 30);
        kit().FastWrite(d.FilterType == FilterType::BandPass ? "Band Pass" : "Band Reject", 7, 21, 30);
        kit().FastWrite("Lower stop band: ", 9, 6, 30);
        kit().FastWrite("Lower pass band: ", 10, 6, 30);
        kit().FastWrite("Upper stop band: ", 11, 6, 30);
        kit().FastWrite("Upper pass band: ", 12, 6, 30);
        Value(9, 23, d.LowerStopBandCutoff / u, true);
        Value(10, 23, d.LowerPassBandCutoff / u, true);
        Value(11, 23, d.UpperStopBandCutoff / u, true);
        Value(12, 23, d.UpperPassBandCutoff / u, true);
        break;
      case FilterType::NonStandard: {
        kit().FastWrite("Function: Non-Standard", 8, 10, 30);
        kit().FastWrite("Lower freq. limit: ", 10, 6, 30);
        kit().FastWrite("Upper freq. limit: ", 11, 6, 30);
        // The last point of the last computation; none yet shows nothing.
        const int last = d.NsSpecCount;
        // Keeps the index within the specification points. A count of 1 shows the same point as
        // both limits.
        if (last >= 1 && last <= kSpecPoints) {
          if (!IsSpecUnset(d.SpecFreq[1])) Value(10, 26, d.SpecFreq[1], false);
          if (!IsSpecUnset(d.SpecFreq[last])) Value(11, 26, d.SpecFreq[last], false);
        }
        break;
      }
    }
  }

  // A rejected specification returns before anything is computed and leaves EqResultReady as it
  // was.
  void Compute() {
    ClearFieldErrors(d.FieldError);
    if (!ReadEqualizerSpec(d, text[1], text[2], text[3])) {
      ShowWarning(kit(), "Bad spec");
      return;
    }
    DrawFieldsAndResults();
    kit().FastWrite(" Please wait...Computing ", 14, 30, 48);
    ComputeEqualizer(d, d.EqLowerFreq, d.EqUpperFreq, d.EqStageCount);
    DrawFieldsAndResults();
    // Has the same 25 characters as the waiting message, so it covers it completely; the 27 blanks
    // written later erase either one.
    kit().FastWrite("   Finished Computing    ", 14, 30, 48);
    kit().WaitForKeyOrTimeout(2000);
    kit().FastWrite(std::string(27, ' '), 14, 30, 20);
    // TrialPlot does nothing unless this is 1.
    d.EqResultReady = 1;
  }

  // Only sections that exist: rows with a usable Q and Wo inside the table.
  void TrialPlot() {
    if (d.EqResultReady != 1 || !SectionsUsable(d, d.EqStageCount)) return;
    // A sampled design has its sections converted to z before the plot is opened.
    if (d.DataType == DataType::Sampled) TransformSectionsToZ(d);
    // Set before the plot is called and left on afterwards; Run clears it when the window closes.
    d.EqPlotActive = 1;
    BodePlotControl(d, p);
    // The plot has used the screen, so the whole window is painted again, with the typed text and
    // results still held.
    DrawAll();
  }

  // True when the window is to be left.
  bool Append() {
    // Reads the count from the field again instead of using EqStageCount, so a number typed after
    // Compute is the one that gets checked and appended.
    std::int16_t count = 0;
    std::uint8_t error = 0;
    ParseInteger(text[1], count, error);  // its parse error is not examined
    // A blank count (the field after every opening) reads as 0: no sections to append.
    const bool designFits = d.StageCount <= kMaxEqDesignStages;
    // Rows above the stages that Compute did not make for this design are leftovers.
    if (count < 1 || count > kMaxEqSections || !designFits || !SectionsUsable(d, count) ||
        !SectionsComputedForDesign(d, count)) {
      ShowWarning(kit(), "Bad spec");
      return false;
    }
    TransformResult t;
    // t is captured by reference so that the outcome survives the callback. On failure, copying d
    // back into s also undoes the new EqStageCount.
    const bool changed = ChangeDesignChecked(d, p, [this, count, &t](DesignState& s) {
      s.EqStageCount = count;
      t = AppendSections(s, count);
      if (!t.ok) s = d;  // nothing changed
    });
    if (!t.ok) ShowWarning(kit(), TransformFailureText(t));
    // Both conditions are needed to close the window. If the change is not made though no
    // transformation failed, the window stays open without the stage warning.
    return changed && t.ok;
  }

  void Run() {
    Open();
    for (;;) {
      const int field = form.Current();
      // Taken anew on every pass, because Move may have changed the current field.
      std::string& fieldText = text[static_cast<std::size_t>(field)];
      const FormEvent event = form.Edit(fieldText);
      form.Draw(field, fieldText);
      if (event == FormEvent::Escape) break;
      if (form.Move(event)) continue;
      if (event == FormEvent::F1) {
        Compute();
      } else if (event == FormEvent::F2) {
        TrialPlot();
      } else if (event == FormEvent::F3) {
        // A refused append keeps the window and its entries, so the user can correct them and
        // press F3 again.
        if (Append()) break;
      }
    }
    d.EqResultReady = 1;
    // Reached both by Escape and after a successful append, so the plot flag does not outlive the
    // window.
    d.EqPlotActive = 0;
    CloseWindow(kit());
  }
};

}  // namespace

// Returns only when the window has closed. The typed text goes with the local object, so each call
// starts with blank fields.
void DelayEqualize(DesignState& d, Platform& p) {
  DelayEqualizeWindow w(d, p);
  w.Run();
}

}  // namespace talverne
