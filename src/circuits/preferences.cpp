// The Preferences dialog: the s-to-z transformation and the switch model of the
// switched-capacitor netlist.

#include "core/design_state.h"
#include "numerics/s_to_z.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "ui/form.h"

namespace talverne {
namespace {

constexpr std::uint8_t kAttr = 48;
constexpr int kMethods = 4;
constexpr int kSwitches = 2;

constexpr ScreenText kTexts[] = {
    {11, 17, kAttr, "                   Preferences                  "},
    {13, 17, kAttr, "  S to Z Transformation     Korvex SCF Netlist  "},
    {14, 17, kAttr, "   (F2)                      (F3)               "},
    {16, 17, kAttr, "     modified bilinear                          "},
    {17, 17, kAttr, "     bilinear                                   "},
    {18, 17, kAttr, "     forward Euler                              "},
    {19, 17, kAttr, "     backward Euler                             "},
    {16, 48, kAttr, " transistor  "},
    {17, 48, kAttr, " ideal switch   "},
    {21, 16, kAttr,
     "\xC7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4"
     "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB6"},
    {22, 17, kAttr, "           OK (F1)          Cancel (ESC)        "},
};

// The choices count from 1.
constexpr int kMethodRows[kMethods] = {16, 17, 18, 19};
constexpr int kSwitchRows[kSwitches] = {16, 17};
constexpr ChoiceGroup kMethodGroup{20, kMethodRows, kAttr, kAttr};
constexpr ChoiceGroup kSwitchGroup{47, kSwitchRows, kAttr, kAttr, "  "};

void DrawMarkers(TextKit& kit, int methodIndex, int switchIndex) {
  kMethodGroup.Draw(kit, methodIndex - 1);
  kSwitchGroup.Draw(kit, switchIndex - 1);
}

// A sampled design's z table always belongs to its s table under the current method, so
// a change of method transforms the stages again; a stage that cannot be transformed keeps
// the old method and the table as they were.
void Apply(DesignState& d, TextKit& kit, int methodIndex, int switchIndex) {
  d.SwitchModel = SwitchForPreferenceIndex(switchIndex);
  const SToZMethod before = d.SToZMethod;
  d.SToZMethod = MethodForPreferenceIndex(methodIndex);
  if (d.SToZMethod == before || d.Approximation == Approximation::None || d.DataType != DataType::Sampled) return;
  const TransformResult r = TransformSToZ(d);
  if (r.ok) return;
  d.SToZMethod = before;
  ShowWarning(kit, TransformFailureText(r));
}

}  // namespace

void PreferencesDialog(DesignState& d, Platform& p) {
  TextKit& kit = p.kit;
  PreferenceChoices& c = d.Preferences;
  OpenWindow(kit, "MW", 16, 10, 65, 23, true, kAttr, kAttr, kAttr, "");
  kit.HideCursor();
  kit.DrawTexts(kTexts);
  DrawMarkers(kit, c.committedMethod, c.committedSwitch);
  // Opening alone re-applies the remembered choices (a loaded file may have brought another).
  Apply(d, kit, c.committedMethod, c.committedSwitch);

  for (;;) {
    const Key k = kit.ReadKey();
    if (KeyChar(k) == 27) break;
    if (k == keys::F2) {
      c.workingMethod = c.workingMethod % kMethods + 1;
    } else if (k == keys::F3) {
      c.workingSwitch = c.workingSwitch % kSwitches + 1;
    } else if (k == keys::F1) {
      Apply(d, kit, c.workingMethod, c.workingSwitch);
      c.committedMethod = c.workingMethod;
      c.committedSwitch = c.workingSwitch;
      break;
    } else {
      continue;
    }
    DrawMarkers(kit, c.workingMethod, c.workingSwitch);
  }
  c.workingMethod = c.committedMethod;
  c.workingSwitch = c.committedSwitch;
  CloseWindow(kit);
  kit.ShowCursor();
}

}  // namespace talverne
