// The RC biquads window: the parts of all stages as a table that scrolls sideways, with
// rounding to standard values (F1) and resizing of one stage (F2).

#include "circuits/rc_window.h"

#include <algorithm>
#include <array>
#include <string>

#include "circuits/circuit_table.h"
#include "circuits/component_values.h"
#include "circuits/rc_synthesis.h"
#include "core/numbers.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "ui/form.h"

namespace talverne {
namespace {

constexpr std::uint8_t kDialogAttr = 48;

constexpr int kMaxShownStages = 15;
constexpr int kShownLines = 17;  // header, empty line, 15 stages
constexpr int kShownWidth = 66;
// At scroll 75 the window shows characters 75 to 140 of a line, which takes in the last header,
// C3, at character 126 or 127.
constexpr int kMaxScroll = 75;

// kRcTexts keeps a pointer into this string, so it must be defined above that table and must not
// change. It also wipes the scroll hint when the window closes.
const std::string kBlanks34(34, ' ');

// Fixed texts of the RC biquads window, written in this order (row 24 overlaps on purpose).
const ScreenText kRcTexts[] = {
    {2, 47, 126, kBlanks34.c_str()},
    {2, 46, kCircuitHintAttr, "                Scroll (L/R Arrow)"},
    {4, 2, kCircuitTableAttr, " Stg   "},
    {5, 2, kCircuitTableAttr, " No  Sch  "},
    {23, 1, kCircuitWindowAttr, kCircuitBottomDivider.c_str()},
    {23, 60, kCircuitWindowAttr, "\xCB"},
    {24, 60, kCircuitWindowAttr, "\xBA"},
    {25, 60, kCircuitWindowAttr, "\xCA"},
    {24, 5, kCircuitTableAttr, "                                       (F2) "},
    {24, 5, kCircuitKeyWordAttr, "                                Resize"},
    {24, 5, kCircuitTableAttr, "               (F1)"},
    {24, 5, kCircuitKeyWordAttr, "         Round"},
    {24, 66, kCircuitTableAttr, "     (ESC)"},
    {24, 66, kCircuitKeyWordAttr, "Exit"},
};

// Rows 15 to 18 list the families in the order of their codes, none first, and must stay in step
// with kResistorRows and kCapacitorRows, where the markers are drawn.
const ScreenText kFamiliesTexts[] = {
    {11, 25, kDialogAttr, "  Select Component Families   "},
    {13, 25, kDialogAttr, "Std Resistors   Std Capacitors"},
    {14, 25, kDialogAttr, "  (F2)     Change %     (F3)"},
    {15, 25, kDialogAttr, "   none"},
    {16, 25, kDialogAttr, "     1%"},
    {17, 25, kDialogAttr, "     5%"},
    {18, 25, kDialogAttr, "    10%"},
    {15, 48, kDialogAttr, " none  "},
    {16, 48, kDialogAttr, " 5%   "},
    {19, 23, kDialogAttr, "\xC7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB6"},
    {20, 25, kDialogAttr, "    OK (F1)     Cancel (ESC)"},
};

// The labels on rows 14 to 17 belong to the fields of kResizeFormFields on the same rows; move
// both together.
const ScreenText kResizeTexts[] = {
    {12, 28, kDialogAttr, "Enter New Base Value"},
    {14, 28, kDialogAttr, "Stage"},
    {15, 28, kDialogAttr, "Ra"},
    {16, 28, kDialogAttr, "Rb"},
    {17, 28, kDialogAttr, "C"},
    {19, 25, kDialogAttr, "    OK (F1)     Cancel (ESC)"},
};

// What last rebuilt the table; the Akerberg-Mossberg header differs after each.
enum class Moment { Opening, Round, Resize };

// Columns repeat every 12 characters, with R1 at 6 and R6 at 66. kHeaderA2 sets R6 one character
// further left, and kHeaderB3 sets C3 one further right.
const char* const kHeaderA1 = "     R1          R2          R3          R4          R5          R6";
const char* const kHeaderA2 = "     R1          R2          R3          R4          R5         R6";
const char* const kHeaderB1 = "       R7          R8          C1          C2   ";
const char* const kHeaderB2 = "       R7          R8          C1          C2          C3 ";
const char* const kHeaderB3 = "       R7          R8          C1          C2           C3 ";

const char* const kOpenCell = "      open  ";

std::string HeaderLine(bool towThomas, Moment moment) {
  const char* a = !towThomas && moment == Moment::Round ? kHeaderA2 : kHeaderA1;
  const char* b = towThomas ? kHeaderB1 : (moment == Moment::Resize ? kHeaderB3 : kHeaderB2);
  // The first half is 67 or 66 characters long. Padding it to 70 puts R7 at character 78 in both
  // cases, 12 after the usual place of R6.
  return PadRight(a, 70) + b;
}

std::string ValueCell(double v) { return FormatExponent(v, 8, 2, ExponentStyle::Scientific); }
std::string ResistorCell(double r) { return IsOpenResistor(r) ? kOpenCell : ValueCell(r); }

// One table line without its stage number: ten cells for Tow-Thomas, which has no C3, and eleven
// for Akerberg-Mossberg. The order of the cells must match the headers.
std::string StageLine(const DesignState& d, int i, bool towThomas) {
  std::string line;
  for (const Slots<double>* r : {&d.R1, &d.R2, &d.R3, &d.R4, &d.R5, &d.R6, &d.R7, &d.R8}) {
    line += ResistorCell((*r)[i]);
  }
  if (towThomas) {
    line += ValueCell(d.C1[i]) + ValueCell(d.C2[i]);
  } else {
    line += ResistorCell(d.C1[i]) + ResistorCell(d.C2[i]);
    const double c3 = d.C3[i];
    line += c3 > 1e15 || c3 < 1e-18 ? kOpenCell : ValueCell(c3);
  }
  return line;
}

struct RcTable {
  bool towThomas = false;
  int scroll = 1;  // first character of the table lines shown
  std::array<std::string, kShownLines + 1> lines;  // 1..17
};

void Build(RcTable& t, const DesignState& d, Moment moment) {
  for (std::string& l : t.lines) l.clear();
  t.lines[1] = HeaderLine(t.towThomas, moment);
  // Stages after the fifteenth have no line here, though synthesis and rounding still cover them.
  const int stages = std::min<int>(d.StageCount, kMaxShownStages);
  for (int i = 1; i <= stages; ++i) t.lines[static_cast<std::size_t>(2 + i)] = StageLine(d, i, t.towThomas);
}

void Show(TextKit& kit, const RcTable& t, const DesignState& d) {
  for (int l = 1; l <= kShownLines; ++l) {
    kit.FastWrite(VisiblePart(t.lines[static_cast<std::size_t>(l)], t.scroll, kShownWidth), 4 + l, 13, kCircuitTableAttr);
  }
  DrawCircuitHeaderDivider(kit, kCircuitWindowAttr);
  const int stages = std::min<int>(d.StageCount, kMaxShownStages);
  for (int i = 1; i <= stages; ++i) {
    kit.FastWrite("\xBA", 6 + i, 11, kCircuitWindowAttr);
    kit.FastWrite(IntToText(static_cast<std::int16_t>(i)), 6 + i, 4, kCircuitTableAttr);
    kit.FastWrite(IntToText(d.StageOrder[i]), 6 + i, 7, kCircuitTableAttr);
  }
}

// The families count from 1.
constexpr int kResistorRows[] = {15, 16, 17, 18};
constexpr int kCapacitorRows[] = {15, 16};
constexpr ChoiceGroup kResistorGroup{26, kResistorRows, kDialogAttr, kDialogAttr};
constexpr ChoiceGroup kCapacitorGroup{47, kCapacitorRows, kDialogAttr, kDialogAttr, "  "};

void DrawFamilyMarkers(TextKit& kit, int resistorFamily, int capacitorFamily) {
  kResistorGroup.Draw(kit, resistorFamily - 1);
  kCapacitorGroup.Draw(kit, capacitorFamily - 1);
}

// The Resize dialog's entry fields: Stage, Ra, Rb, C.
constexpr int kResizeFields = 4;
// The index here plus one is the field number that ResizeDialog uses: 1 is the stage, and 2 to 4
// index both texts and values.
constexpr FormField kResizeFormFields[kResizeFields] = {
    {14, 37, 9, 10}, {15, 37, 9, 10}, {16, 37, 9, 10}, {17, 37, 9, 10}};

}  // namespace

// Both choices start at none on each opening and live only in this call. Nothing reaches the
// design before F1, so Esc simply closes the dialog.
void SelectComponentFamilies(DesignState& d, Platform& p) {
  TextKit& kit = p.kit;
  OpenWindow(kit, "MW", 23, 10, 56, 21, true, kDialogAttr, kDialogAttr, kDialogAttr, "");
  kit.DrawTexts(kFamiliesTexts);
  int resistorFamily = kResistorsNone;
  int capacitorFamily = kCapacitorsNone;
  DrawFamilyMarkers(kit, resistorFamily, capacitorFamily);
  for (;;) {
    const Key k = kit.ReadKey();
    if (KeyChar(k) == 27) break;
    if (k == keys::F2) {
      // Steps through the codes 1 to 4 and wraps, since 4 % 4 + 1 = 1.
      resistorFamily = resistorFamily % 4 + 1;
    } else if (k == keys::F3) {
      capacitorFamily = capacitorFamily % 2 + 1;
    } else if (k == keys::F1) {
      // Rounded parts of extreme stages may analyse to no stage at all: then nothing changes.
      ChangeDesignChecked(d, p, [&](DesignState& s) {
        // Rounding must come first: the analysis then derives K2, K1, K0, Q and Wo from the
        // rounded parts, so that the coefficients describe the circuit shown.
        RoundComponents(s, resistorFamily, capacitorFamily);
        AnalyzeRcStages(s);
      });
      break;
    }
    DrawFamilyMarkers(kit, resistorFamily, capacitorFamily);
  }
  CloseWindow(kit);
}

// Each pass edits one field and parses only that one; the other fields keep their text and value
// from earlier passes. The parts of the design change only when F1 finds all four entries usable.
void ResizeDialog(DesignState& d, Platform& p) {
  TextKit& kit = p.kit;
  OpenWindow(kit, "MW", 23, 10, 56, 20, true, kDialogAttr, kDialogAttr, kDialogAttr, " Resize ");
  Form form(kit, kResizeFormFields, StandardEditKeys(), kCircuitEditAttr, kDialogAttr);
  form.BindKeys();
  kit.DrawTexts(kResizeTexts);
  std::array<std::string, kResizeFields + 1> texts;  // 1..4
  std::int16_t stage = 0;
  double values[kResizeFields + 1] = {};  // Ra, Rb, C at 2..4
  for (;;) {
    ClearFieldErrors(d.FieldError);
    const int field = form.Current();
    std::string& text = texts[static_cast<std::size_t>(field)];
    const FormEvent event = form.Edit(text);
    form.Draw(field, text);
    std::uint8_t& error = d.FieldError.flag[field];
    if (field == 1) {
      ParseInteger(text, stage, error);
    } else {
      ParseNumber(text, values[field], error);
    }
    SummarizeFieldErrors(d.FieldError);
    // Tested before any check of the input, so that Esc can leave the dialog even while a field
    // holds a bad entry.
    if (event == FormEvent::Escape) break;
    // The stage starts at 0, so this refuses every move and F1 until a stage from 1 to StageCount
    // has been parsed. It also protects the slot index used in the synthesis.
    if (stage < 1 || stage > d.StageCount) {
      ShowWarning(kit, "Bad stage number");
      continue;
    }
    if (error != 0) {
      ShowWarning(kit, "Bad Component Value");
      continue;
    }
    if (form.Move(event)) continue;
    if (event == FormEvent::F1) {
      const double Ra = values[2], Rb = values[3], C = values[4];
      // A field never filled in still has the value 0, so the empty texts are caught first to give
      // the clearer message. Ra and Rb are required even for a first-order stage, whose synthesis
      // uses only C.
      if (texts[1].empty() || texts[2].empty() || texts[3].empty() || texts[4].empty()) {
        ShowWarning(kit, "Need Input");
      } else if (C <= 0 || Ra <= 0 || Rb <= 0) {
        ShowWarning(kit, "Bad component value");
      } else {
        // Only the parts change. The coefficients are the input here, so after an accepted
        // rounding the resized stage realizes the response of the rounded parts, not the one
        // before it.
        SynthesizeRcStage(d, stage, Ra, Rb, C);
        break;
      }
    }
  }
  CloseWindow(kit);
}

// The layout follows the command, while the synthesis takes its topology from CircuitType, so the
// two must name the same circuit. Each handled key ends in Show, and F1 and F2 call Build before
// it.
void ShowRcWindow(DesignState& d, Platform& p, Command command) {
  TextKit& kit = p.kit;
  RcTable table;
  table.towThomas = command == Command::TowThomas;
  OpenWindow(kit, "rcw", 1, 3, 80, 25, true, kCircuitWindowAttr, kCircuitWindowAttr, kCircuitTitleAttr, " RC Biquads ");
  kit.HideCursor();
  kit.DrawTexts(kRcTexts);
  kit.FastWrite(table.towThomas ? "    Tow - Thomas   " : "Akerberg - Mossberg", 4, 31, kCircuitTableAttr);
  Build(table, d, Moment::Opening);
  Show(kit, table, d);
  for (;;) {
    const Key k = kit.ReadKey();
    if (KeyChar(k) == 27) break;
    if (k == keys::F1) {
      SelectComponentFamilies(d, p);
      // Runs after a cancelled dialog too, so the header takes its Round form even when no part
      // has changed.
      Build(table, d, Moment::Round);
    } else if (k == keys::F2) {
      ResizeDialog(d, p);
      Build(table, d, Moment::Resize);
    } else if (k == keys::Right) {
      // One key press moves the table by one character. The limits keep the start within 1 to
      // kMaxScroll, as character positions count from 1.
      table.scroll = std::min(table.scroll + 1, kMaxScroll);
    } else if (k == keys::Left) {
      table.scroll = std::max(table.scroll - 1, 1);
    } else {
      continue;
    }
    Show(kit, table, d);
  }
  CloseWindow(kit);
  // The scroll hint belongs to this window, not to the menu bar it is written on.
  kit.FastWrite(kBlanks34, 2, 47, 116);
  kit.ShowCursor();
}

void RcBiquadsCommand(DesignState& d, Platform& p, Command command) {
  // The base capacitor chosen last is kept for the whole run, for stages outside the table.
  static RcBaseMemory memory;
  // Each command starts again from the coefficients, so parts from an earlier Resize are replaced.
  // An earlier rounding lives on only through the coefficients it changed.
  SynthesizeRcStages(d, memory);
  ShowRcWindow(d, p, command);
}

}  // namespace talverne
