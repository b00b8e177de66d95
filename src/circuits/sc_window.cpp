// The SC Biquads window and the SC command: synthesis, then the table of capacitors with
// the unit-capacitor field.

#include "circuits/sc_window.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "circuits/circuit_table.h"
#include "circuits/sc_synthesis.h"
#include "core/numbers.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "ui/form.h"

namespace talverne {
namespace {


constexpr int kShownStages = 15;  // rows 7..21
constexpr int kShownWidth = 66;
constexpr int kLineLength = 100;
constexpr int kMaxScroll = 40;

// The unit-capacitor field: F1 resizes, the arrows scroll the table.
constexpr FormField kUnitField[] = {{24, 22, 6, 6}};
constexpr EditKeyBinding kUnitFieldKeys[] = {
    {kCmdF1, keys::F1, "Error Adding Command F1"},  {kCmdLeft, keys::Left, "Error Adding left Key"},
    {kCmdRight, keys::Right, "Error Adding right Key"}, {kCmdUp, keys::Up, "Error Adding Up Key"},
    {kCmdDown, keys::Down, "Error Adding Down Key"},
};


const ScreenText kScTexts[] = {
    {2, 46, kCircuitHintAttr, "                 Scroll (L/R Arrow)"},
    {4, 2, kCircuitTableAttr, " Stg   "},
    {5, 2, kCircuitTableAttr, " No  Sch  "},
    {23, 1, kCircuitWindowAttr, kCircuitBottomDivider.c_str()},
    {24, 7, kCircuitTableAttr, "Unit Cap Size: "},
    {24, 34, kCircuitTableAttr, "         (F1)"},
    {24, 34, kCircuitKeyWordAttr, "  Resize"},
    {24, 61, kCircuitTableAttr, "     (ESC)"},
    {24, 61, kCircuitKeyWordAttr, "Exit"},
    {23, 52, kCircuitWindowAttr, "\xCB"},
    {24, 52, kCircuitWindowAttr, "\xBA"},
    {25, 52, kCircuitWindowAttr, "\xCA"},
};
// The hint when the stages also scroll up and down; as long as the usual one, which it covers.
const ScreenText kTallHint = {2, 46, kCircuitHintAttr, "          Scroll (L/R, Up/Dn Arrow)"};

const char* const kHeader = "      C1        C2        C3        C4        C5        C6        Ca        Cb";

std::string StageLine(const DesignState& d, int i) {
  std::string line;
  for (const Slots<double>* c : {&d.C1, &d.C2, &d.C3, &d.C4, &d.C5, &d.C6, &d.Ca, &d.Cb}) {
    line += FormatEngineering((*c)[i], 10, 3);
  }
  return line.substr(0, kLineLength);
}

struct ScTable {
  int scroll = 1;    // first character shown
  int topStage = 1;  // first stage shown
  std::string header;
  std::vector<std::string> stages;  // stage i at i - 1
};

void Build(ScTable& t, const DesignState& d) {
  t.header = PadRight(kHeader, kLineLength);
  t.stages.clear();
  for (int i = 1; i <= d.StageCount; ++i) t.stages.push_back(StageLine(d, i));
}

std::string Visible(const std::string& line, int scroll) { return VisiblePart(line, scroll, kShownWidth); }

void Show(TextKit& kit, const ScTable& t, const DesignState& d) {
  kit.FastWrite(Visible(t.header, t.scroll), 5, 12, kCircuitTableAttr);
  for (int row = 0; row < kShownStages; ++row) {
    const int i = t.topStage + row;
    const bool shown = i <= d.StageCount;
    kit.FastWrite(Visible(shown ? t.stages[static_cast<std::size_t>(i - 1)] : std::string(), t.scroll), 7 + row, 12,
                  kCircuitTableAttr);
    kit.FastWrite("         ", 7 + row, 2, kCircuitWindowAttr);  // a scrolled-out stage number leaves nothing
    if (!shown) continue;
    kit.FastWrite("\xBA", 7 + row, 11, kCircuitWindowAttr);
    kit.FastWrite(IntToText(static_cast<std::int16_t>(i)), 7 + row, 4, kCircuitTableAttr);
    kit.FastWrite(IntToText(d.StageSchematic[i]), 7 + row, 7, kCircuitTableAttr);
  }
  DrawCircuitHeaderDivider(kit, kCircuitWindowAttr);
}

}  // namespace

void ShowScWindow(DesignState& d, Platform& p) {
  TextKit& kit = p.kit;
  OpenWindow(kit, "scw", 1, 3, 80, 25, true, kCircuitWindowAttr, kCircuitWindowAttr, kCircuitTitleAttr, " SC Biquads ");
  kit.HideCursor();
  kit.DrawTexts(kScTexts);
  const bool tall = d.StageCount > kShownStages;
  if (tall) kit.DrawTexts({&kTallHint, 1});
  ScTable table;
  Build(table, d);
  Show(kit, table, d);
  Form form(kit, kUnitField, kUnitFieldKeys, kCircuitEditAttr, kCircuitTableAttr);
  form.BindKeys();
  // Shown as "1" padded with blanks; the blanks are not handed to the editor, which would
  // count them as text and leave no room for typing.
  std::string unitText = "1";
  for (;;) {
    const FormEvent event = form.Edit(unitText);
    if (event == FormEvent::Escape) break;
    if (event == FormEvent::F1) {
      double unit = 0.0;
      std::uint8_t error = 0;
      ParseNumber(unitText, unit, error);
      if (error != 0 || !ResizeUnitCapacitor(d, unit)) {
        ShowWarning(kit, "Error in Unit Cap Size");
        continue;
      }
      Build(table, d);
    } else if (event == FormEvent::Right) {
      table.scroll = std::min(table.scroll + 1, kMaxScroll);
    } else if (event == FormEvent::Left) {
      table.scroll = std::max(table.scroll - 1, 1);
    } else if (event == FormEvent::Down && tall) {
      table.topStage = std::min(table.topStage + 1, d.StageCount - kShownStages + 1);
    } else if (event == FormEvent::Up && tall) {
      table.topStage = std::max(table.topStage - 1, 1);
    } else {
      continue;
    }
    Show(kit, table, d);
  }
  // Left and Right move the cursor again in the next window's fields.
  kit.ClearEditCommands();
  RegisterEditKeys(kit);
  CloseWindow(kit);
  // The scroll hint belongs to this window, not to the menu bar it is written on.
  kit.FastWrite(std::string(34, ' '), 2, 47, 116);
  kit.ShowCursor();
}

void ScBiquadsCommand(DesignState& d, Platform& p) {
  const ScSynthesisResult result = SynthesizeScStages(d);
  if (!result.ok) {
    // No circuit was made: no netlist may be written from the parts of an earlier one.
    d.CircuitType = CircuitType::None;
    ShowWarning(p.kit, "Stage " + IntToText(static_cast<std::int16_t>(result.badStage)) +
                           " cannot be realized as a SC biquad");
    return;
  }
  ShowScWindow(d, p);
}

}  // namespace talverne
