// The Non-Standard Functions window (NonStdFcWindow): up to six frequency points with
// maximum and minimum attenuations, the stage count, data type, clock and interpolation;
// F4 designs the stages.

#include <array>

#include "core/frequency_units.h"
#include "core/numbers.h"
#include "optimize/non_standard.h"
#include "optimize/window_parts.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "ui/form.h"

namespace talverne {
namespace {

constexpr int kFields = 20;

constexpr ScreenText kNonStandardTexts[] = {
    {4, 7, 30, "Freq."},
    {5, 7, 30, "Units:"},
    {6, 7, 30, "(F1)"},
    {4, 18, 31, "Hz "},
    {5, 18, 31, "kHz"},
    {6, 18, 31, "MHz"},
    {4, 30, 30, "Type"},
    {5, 30, 30, "(F2)"},
    {4, 41, 31, "Continuous"},
    {5, 41, 31, "Sampled   "},
    {4, 58, 30, "No of Stages"},
    {6, 58, 30, "Clock freq "},
    {8, 10, 30, "Specification Bounds: "},
    {10, 7, 30, "Frequency         Prewarped to:         Max Atten       Min Atten"},
    {18, 7, 30, "Interpolation (F3)               Compute (F4)             Exit (ESC)"},
    {19, 7, 31, "     none    "},
    {20, 7, 31, "     1 point "},
    {21, 7, 31, "     3 points"},
};

constexpr int kUnitRows[] = {4, 5, 6};
constexpr int kTypeRows[] = {4, 5};
constexpr int kInterpolationRows[] = {19, 20, 21};
constexpr ChoiceGroup kUnitGroup{16, kUnitRows, optwin::kMarkerAttr, optwin::kMarkerAttr};
constexpr ChoiceGroup kTypeGroup{39, kTypeRows, optwin::kMarkerAttr, optwin::kMarkerAttr};
constexpr ChoiceGroup kInterpolationGroup{10, kInterpolationRows, optwin::kMarkerAttr, optwin::kMarkerAttr};

// Field 1 No of Stages, 2 Clock freq, then per row i: 3i frequency, 3i+1 Max Atten, 3i+2 Min Atten.
FormField FieldAt(int k) {
  if (k == 1) return {4, 71, 3, 4};
  if (k == 2) return {6, 69, 6, 7};
  const int i = k / 3;
  const int cols[] = {7, 47, 63};
  return {10 + i, cols[k % 3], 9, 10};
}

std::array<FormField, kFields> Fields() {
  std::array<FormField, kFields> fields{};
  for (int k = 1; k <= kFields; ++k) fields[static_cast<std::size_t>(k - 1)] = FieldAt(k);
  return fields;
}

// Left and Right walk the fields here.
constexpr EditKeyBinding kKeys[] = {
    {kCmdF1, keys::F1, "Error Adding Command F1"}, {kCmdF1 + 1, keys::F2, "Error Adding Command F2"},
    {kCmdF1 + 2, keys::F3, "Error Adding Command F3"}, {kCmdF1 + 3, keys::F4, "Error Adding Command F4"},
    {kCmdUp, keys::Left, "Error Adding left Key"}, {kCmdDown, keys::Right, "Error Adding right Key"},
};

int UnitIndex(double scale) { return scale == 1.0 ? 0 : scale == 1000.0 ? 1 : 2; }

struct NonStandardWindow {
  NonStandardWindow(DesignState& design, Platform& platform)
      : d(design), p(platform), form(platform.kit, Fields(), kKeys, optwin::kEditAttr, optwin::kFieldAttr) {}

  DesignState& d;
  Platform& p;
  Form form;
  std::array<std::string, kFields + 1> text{};  // 1-based; 1 and 2 mirror NsStageText, NsClockText
  // The fields show rounded texts; while a field still holds what it showed at opening, it
  // stands for the stored value itself, so a design just opened keeps its requirement and
  // clock bit for bit.
  std::array<std::string, kFields + 1> opened{};
  std::array<std::string, kFields + 1> exact{};  // the stored values at full precision
  double openedClockHz = 0.0, openedScale = 1.0;

  TextKit& kit() { return p.kit; }

  std::string SpecText(double v) { return IsSpecUnset(v) ? std::string() : FormatEngineeringLeft(v, 8, 3); }
  std::string ExactSpecText(double v) { return IsSpecUnset(v) ? std::string() : ExactNumberText(v); }

  bool Untouched(int k) const { return text[k] == opened[k]; }
  // What field k means: the stored value while untouched, else the text typed.
  const std::string& Meaning(int k) const { return Untouched(k) ? exact[k] : text[k]; }

  void Open() {
    kit().SetFrameChars(kDoubleFrame);
    OpenWindow(kit(), "NonStdFcWindow", 1, 3, 80, 25, true, 20, 20, 28, "");
    kit().FrameArea(1, 3, 80, 22, 20, 28, " Non-Standard Functions ");

    d.NsClockText.clear();
    for (int i = 1; i <= kSpecPoints; ++i) {
      text[3 * i] = SpecText(d.SpecFreq[i]);
      text[3 * i + 1] = SpecText(d.SpecMaxAtten[i]);
      text[3 * i + 2] = SpecText(d.SpecMinAtten[i]);
      exact[3 * i] = ExactSpecText(d.SpecFreq[i]);
      exact[3 * i + 1] = ExactSpecText(d.SpecMaxAtten[i]);
      exact[3 * i + 2] = ExactSpecText(d.SpecMinAtten[i]);
    }
    if (d.FilterType == FilterType::NonStandard) {
      if (d.DataType == DataType::Sampled) {
        d.NsClockText = FormatEngineering(d.ClockFreq / d.FreqUnitScale, 6, 1);
        exact[2] = ExactNumberText(d.ClockFreq / d.FreqUnitScale);
      }
      d.NsStageText = d.StageCount == 0 ? std::string() : IntToText(d.StageCount);
    }
    text[1] = d.NsStageText;
    text[2] = d.NsClockText;
    exact[1] = text[1];
    if (d.NsClockText.empty()) exact[2].clear();
    opened = text;
    openedClockHz = d.ClockFreq;
    openedScale = d.FreqUnitScale;
    d.FilterType = FilterType::NonStandard;

    if (d.FreqUnitScale >= 100.0 && d.FreqUnitScale <= 10000.0) {
      d.FreqUnitScale = 1000.0;
    } else if (d.FreqUnitScale > 10000.0) {
      d.FreqUnitScale = 1e6;
    } else {
      d.FreqUnitScale = 1.0;
    }

    DrawLayout();
    form.BindKeys();
  }

  void DrawLayout() {
    const std::string divider = optwin::HorizontalDivider();
    kit().FastWrite(divider, 7, 1, 20);
    kit().FastWrite(divider, 17, 1, 20);
    kit().VerticalWrite(optwin::VerticalDivider(3), 3, 25, 20);
    kit().VerticalWrite(optwin::VerticalDivider(3), 3, 55, 20);
    kit().DrawTexts(kNonStandardTexts);
    DrawUnits();
    if (d.DataType == DataType::Continuous) {
      for (int i = 1; i <= kSpecPoints; ++i) kit().FastWrite("n/a", 10 + i, 30, 30);
    }
    kit().FastWrite(std::string(29, ' '), 20, 35, 20);
    for (int row = 23; row <= 25; ++row) kit().FastWrite(std::string(81, ' '), row, 1, 0);
    kTypeGroup.Draw(kit(), d.DataType == DataType::Sampled ? 1 : 0);
    kInterpolationGroup.Draw(kit(), d.InterpolationMode <= 2 ? d.InterpolationMode : 0);
    for (int k = 1; k <= kFields; ++k) form.Draw(k, text[k]);
  }

  void DrawUnits() {
    const char* unit = FreqUnitText(d.FreqUnitScale);
    kit().FastWrite(unit, 6, 77, 30);
    for (int i = 1; i <= kSpecPoints; ++i) kit().FastWrite(unit, 10 + i, 18, 30);
    kUnitGroup.Draw(kit(), UnitIndex(d.FreqUnitScale));
  }

  void Compute() {
    NsRowTexts rows;
    for (int i = 1; i <= kSpecPoints; ++i) {
      rows.freq[i] = Meaning(3 * i);
      rows.maxAtten[i] = Meaning(3 * i + 1);
      rows.minAtten[i] = Meaning(3 * i + 2);
    }
    NsPlan plan = CheckNonStandard(d, rows, d.NsStageText, Meaning(2));
    // The exact text reads back to within 1e-9; the untouched clock is the stored one.
    const bool storedClock = Untouched(2) && !opened[2].empty() && d.FreqUnitScale == openedScale;
    if (plan.check == NsCheck::Ok && d.DataType == DataType::Sampled && storedClock) plan.clockHz = openedClockHz;
    if (plan.prewarped) {
      for (int i = 1; i <= plan.specCount; ++i) kit().FastWrite(FormatEngineering(plan.warpedHz[i], 7, 2), 10 + i, 27, 30);
    }
    if (plan.check != NsCheck::Ok) {
      ShowWarning(kit(), NsCheckMessage(plan.check));
      return;
    }
    kit().FastWrite("   Please wait...Computing   ", 20, 35, 48);
    const NsOutcome outcome = ComputeNonStandard(d, plan);
    kit().FastWrite(NsStatusText(outcome.status), 20, 35, 30);
    if (!outcome.transform.ok) ShowWarning(kit(), TransformFailureText(outcome.transform));
  }

  // Stores the specification texts: an empty one as unset, the others as numbers; an
  // untouched field keeps its stored value.
  void StoreSpecification() {
    auto value = [](const std::string& t) {
      if (t.find_first_not_of(' ') == std::string::npos) return kSpecUnset;
      double v = 0.0;
      std::uint8_t error = 0;
      ParseNumber(t, v, error);
      return v;
    };
    for (int i = 1; i <= kSpecPoints; ++i) {
      if (!Untouched(3 * i)) d.SpecFreq[i] = value(text[3 * i]);
      if (!Untouched(3 * i + 1)) d.SpecMaxAtten[i] = value(text[3 * i + 1]);
      if (!Untouched(3 * i + 2)) d.SpecMinAtten[i] = value(text[3 * i + 2]);
    }
  }

  void Run() {
    Open();
    for (;;) {
      const int field = form.Current();
      const FormEvent event = form.Edit(text[field]);
      form.Draw(field, text[field]);
      if (field == 1) d.NsStageText = text[1].substr(0, 8);
      if (field == 2) d.NsClockText = text[2];
      if (event == FormEvent::Escape) break;
      if (form.Move(event)) continue;
      switch (event) {
        case FormEvent::F1:
          d.FreqUnitScale = d.FreqUnitScale == 1.0 ? 1000.0 : d.FreqUnitScale == 1000.0 ? 1e6 : 1.0;
          DrawUnits();
          break;
        case FormEvent::F2:
          d.DataType = d.DataType == DataType::Sampled ? DataType::Continuous : DataType::Sampled;
          kTypeGroup.Draw(kit(), d.DataType == DataType::Sampled ? 1 : 0);
          // Stages computed for the other data type lack their z table (or were fitted to
          // prewarped points): the design counts as not made until it is computed again.
          d.Approximation = Approximation::None;
          break;
        case FormEvent::F3:
          d.InterpolationMode = static_cast<std::uint8_t>(d.InterpolationMode >= 2 ? 0 : d.InterpolationMode + 1);
          kInterpolationGroup.Draw(kit(), d.InterpolationMode);
          break;
        case FormEvent::F4: Compute(); break;
        default: break;
      }
    }
    StoreSpecification();
    CloseWindow(kit());
    // Left and Right were field commands here; elsewhere they move the cursor again.
    kit().ClearEditCommands();
    RegisterEditKeys(kit());
  }
};

}  // namespace

void NonStandardDesign(DesignState& d, Platform& p) {
  NonStandardWindow w(d, p);
  w.Run();
}

}  // namespace talverne
