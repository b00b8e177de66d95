/*
 * Runs two keyboard windows over the stage table: one retypes a stage's numbers, the other gives
 * the stages a new order. Each builds a Form and loops: Edit returns an event, Escape leaves, Move
 * takes an event that changes the field, and F1 checks and stores. Typed text stays in local
 * arrays until F1 passes the checks, so Escape leaves the stage table as it was. Refused input
 * brings a warning and the loop goes on.
 */
#include "coefficients/stage_windows.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "coefficients/stage_table.h"
#include "core/numbers.h"
#include "ui/dialogs.h"
#include "ui/form.h"

namespace talverne {
namespace {

constexpr std::uint8_t kTextAttr = 48;
constexpr std::uint8_t kButtonAttr = 3;
constexpr std::uint8_t kEntryAttr = 0x70;

// FormatEngineeringLeft moves leading blanks to the end to keep the width, so 0.5 comes back as
// "0.5000" and four blanks. The entry text must hold the number alone.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// --- Edit Stage

constexpr int kEditFields = 6;
// These positions count from the screen, the window texts from the window's corner at column 49,
// row 14. Text row 3, column 10 is therefore field row 17, column 59, and moving the window means
// moving these too.
constexpr FormField kEditFormFields[kEditFields] = {
    {17, 59, 14, 14}, {18, 59, 14, 14}, {19, 59, 14, 14}, {20, 59, 14, 14}, {21, 59, 14, 14}, {22, 59, 14, 14},
};

// Window-relative texts of the two views.
constexpr ScreenText kEditSTexts[] = {
    {2, 1, kTextAttr, " Stage No."}, {3, 1, kTextAttr, "  Order   "}, {4, 1, kTextAttr, "   k2     "},
    {5, 1, kTextAttr, "   k1     "}, {6, 1, kTextAttr, "   k0     "}, {7, 1, kTextAttr, "   q      "},
    {8, 1, kTextAttr, "   wo     "}, {10, 1, kButtonAttr, "  OK (F1) "},
    {10, 12, kButtonAttr, "  Cancel (ESC) "},
};
constexpr ScreenText kEditZTexts[] = {
    {2, 1, kTextAttr, "Stage No."}, {3, 1, kTextAttr, "   N2    "}, {4, 1, kTextAttr, "   N1    "},
    {5, 1, kTextAttr, "   N0    "}, {6, 1, kTextAttr, "   D2    "}, {7, 1, kTextAttr, "   D1    "},
    {8, 1, kTextAttr, "   D0    "}, {10, 2, kButtonAttr, " OK (F1) "},
    {10, 13, kButtonAttr, " Cancel (ESC) "},
};

void WriteWindowTexts(TextKit& kit, std::span<const ScreenText> texts) {
  for (const ScreenText& t : texts) kit.FastWriteWindow(t.text, t.row, t.col, t.attr);
}

// --- Re-Order

constexpr int kMaxReorderEntries = kMaxShownStages;

// Entries 1 to 10 lie in the upper row of boxes, 11 to 15 in the lower. The step of 4 is a
// three-column cell plus its border, as BoxRow draws it: entry 12 is at row 21, column 37 + 4 =
// 41.
int EntryRow(int k) { return k <= 10 ? 17 : 21; }
int EntryCol(int k) { return k <= 10 ? 27 + 4 * (k - 1) : 37 + 4 * (k - 11); }

// A row of boxed cells, three columns inside each box.
std::string BoxRow(int cells, char left, char joint, char right, char fill) {
  std::string s(1, left);
  for (int i = 1; i <= cells; ++i) {
    s += std::string(3, fill);
    s += i == cells ? right : joint;
  }
  return s;
}

void DrawReorderTexts(TextKit& kit) {
  kit.FastWriteWindow("ENTER NEW ORDER", 1, 23, kTextAttr);
  kit.FastWriteWindow("Curent Order    1   2   3   4   5   6   7   8   9  10", 2, 2, kTextAttr);
  kit.FastWriteWindow(BoxRow(10, '\xDA', '\xC2', '\xBF', '\xC4'), 3, 16, kTextAttr);
  kit.FastWriteWindow(BoxRow(10, '\xB3', '\xB3', '\xB3', ' '), 4, 16, kTextAttr);
  kit.FastWriteWindow(BoxRow(10, '\xC0', '\xC1', '\xD9', '\xC4'), 5, 16, kTextAttr);
  kit.FastWriteWindow("New Order", 4, 6, kTextAttr);
  kit.FastWriteWindow("Curent Order             11  12  13  14  15            ", 6, 2, kTextAttr);
  kit.FastWriteWindow(BoxRow(5, '\xDA', '\xC2', '\xBF', '\xC4'), 7, 26, kTextAttr);
  kit.FastWriteWindow(BoxRow(5, '\xB3', '\xB3', '\xB3', ' '), 8, 26, kTextAttr);
  kit.FastWriteWindow(BoxRow(5, '\xC0', '\xC1', '\xD9', '\xC4'), 9, 26, kTextAttr);
  kit.FastWriteWindow("New Order", 8, 6, kTextAttr);
  kit.FastWriteWindow(" OK (F1) ", 11, 19, kTextAttr);
  kit.FastWriteWindow(" Cancel (ESC) ", 11, 34, kTextAttr);
}

// Left and Right walk the entries here.
constexpr EditKeyBinding kReorderKeys[] = {
    {kCmdUp, keys::Left, "Error Adding Up Key"},
    {kCmdDown, keys::Right, "Error Adding Down Key"},
    {kCmdF1, keys::F1, "Error Adding Command F1"},
    {kCmdF1 + 1, keys::F2, "Error Adding Command F2"},
};

// The entries 1..count (one when there are no stages), two characters each.
std::vector<FormField> ReorderFields(int count) {
  std::vector<FormField> fields;
  for (int k = 1; k <= std::max(count, 1); ++k) fields.push_back({EntryRow(k), EntryCol(k), 2, 2});
  return fields;
}

}  // namespace

// Any view but ZDomain is treated as the s view. Only the domain shown is written; the other keeps
// its old numbers until RebuildOtherDomain runs.
bool EditStageWindow(DesignState& d, Platform& p, int n) {
  TextKit& kit = p.kit;
  const bool zView = d.TableView == TableView::ZDomain;

  // Local copies: s view order, K2..Wo; z view N2..D0.
  std::array<double, kEditFields + 1> value{};
  if (zView) {
    value = {0, d.N2[n], d.N1[n], d.N0[n], d.D2[n], d.D1[n], d.D0[n]};
  } else {
    value = {0, static_cast<double>(d.StageOrder[n]), d.K2[n], d.K1[n], d.K0[n], d.Q[n], d.Wo[n]};
  }
  const std::array<double, kEditFields + 1> original = value;
  std::array<std::string, kEditFields + 1> text;
  for (int k = 1; k <= kEditFields; ++k) {
    // The order is shown as a plain integer because ParseInteger refuses a decimal point: "2.0000"
    // would fail.
    text[k] = (!zView && k == 1) ? IntToText(d.StageOrder[n])
                                 : TrimRight(FormatEngineeringLeft(value[k], 10, 4));
  }
  // Kept to tell a changed field from an unchanged one. A Wo of 6283.185307 shows as 6.2832e3,
  // which would parse as 6283.2; while the text equals this copy, the value comes from original
  // instead.
  const std::array<std::string, kEditFields + 1> shown = text;

  OpenWindow(kit, "MW", 49, 14, 78, 25, true, kTextAttr, kTextAttr, kTextAttr, " Edit Stage ");
  Form form(kit, kEditFormFields, StandardEditKeys(), kEntryAttr, kTextAttr);
  form.BindKeys();
  if (zView) {
    WriteWindowTexts(kit, kEditZTexts);
    kit.FastWriteWindow(IntToText(static_cast<std::int16_t>(n)), 2, 16, kTextAttr);
    for (int k = 1; k <= kEditFields; ++k) kit.FastWriteWindow(text[k], 2 + k, 10, kTextAttr);
  } else {
    WriteWindowTexts(kit, kEditSTexts);
    kit.FastWriteWindow(IntToText(static_cast<std::int16_t>(n)), 2, 16, kTextAttr);
    kit.FastWriteWindow(text[1], 3, 14, kTextAttr);
    for (int k = 2; k <= kEditFields; ++k) kit.FastWriteWindow(text[k], 2 + k, 10, kTextAttr);
  }
  // SummarizeFieldErrors looks at all 20 flags, while this loop rewrites only 1 to 6. A flag left
  // set above 6 by another window would refuse every entry here.
  ClearFieldErrors(d.FieldError);

  for (;;) {
    const int field = form.Current();
    const FormEvent event = form.Edit(text[field]);
    // Tested before the text is parsed, so a bad number can't hold the user in the window.
    if (event == FormEvent::Escape) break;

    std::uint8_t& error = d.FieldError.flag[field];
    if (text[field] == shown[field]) {
      // An untouched field keeps its exact value, not the rounding its text shows.
      value[field] = original[field];
      error = 0;
    } else if (!zView && field == 1) {
      std::int16_t order = 0;
      ParseInteger(text[field], order, error);
      value[field] = order;
    } else {
      ParseNumber(text[field], value[field], error);
    }
    form.Draw(field, text[field]);
    SummarizeFieldErrors(d.FieldError);
    // The loop starts again before Move is reached, so the text must be put right before the user
    // can go to another field or store with F1.
    if (d.FieldError.any) {
      ShowWarning(kit, "Bad spec value");
      continue;
    }

    if (form.Move(event)) continue;
    if (event == FormEvent::F1) {
      if (zView) {
        d.N2[n] = value[1], d.N1[n] = value[2], d.N0[n] = value[3];
        d.D2[n] = value[4], d.D1[n] = value[5], d.D0[n] = value[6];
      } else {
        const int order = static_cast<int>(value[1]);
        if (order != 1 && order != 2) {
          ShowWarning(kit, "Bad stage order");
          continue;
        }
        // A second-order stage divides by Q and Wo in the transformations and responses.
        if (order == 2 && (value[5] == 0 || value[6] == 0)) {
          ShowWarning(kit, "Bad spec value");
          continue;
        }
        d.StageOrder[n] = static_cast<std::int16_t>(order);
        // Counted again rather than stepped by one, so an Order left above the stages by a
        // refused design comes right with the first edit.
        d.Order = static_cast<std::int16_t>(SumOfStageOrders(d));
        d.K2[n] = value[2], d.K1[n] = value[3], d.K0[n] = value[4];
        d.Q[n] = value[5], d.Wo[n] = value[6];
      }
      d.Approximation = Approximation::User;
      CloseWindow(kit);
      return true;
    }
  }
  CloseWindow(kit);
  return false;
}

// Entry j names the old stage that becomes stage j: with three stages, 3, 1, 2 puts old stage 3
// first. The stages are moved by ReorderStages alone, all or none.
bool ReorderWindow(DesignState& d, Platform& p) {
  TextKit& kit = p.kit;
  // Keeps the count within the boxes drawn and the size of entry. With more stages the list is
  // shorter than StageCount, and ReorderStages refuses it.
  const int count = std::clamp<int>(d.StageCount, 0, kMaxReorderEntries);
  OpenWindow(kit, "MW", 10, 13, 70, 25, true, kTextAttr, kTextAttr, kTextAttr, " Re-Order ");
  DrawReorderTexts(kit);
  Form form(kit, ReorderFields(count), kReorderKeys, kEntryAttr, kEntryAttr);
  form.BindKeys();

  // Starts empty, not with the current order; ParseInteger rejects an empty text, so F1 needs a
  // number in every entry.
  std::array<std::string, kMaxReorderEntries + 1> entry;
  bool stored = false;
  for (;;) {
    const FormEvent event = form.Edit(entry[static_cast<std::size_t>(form.Current())]);
    if (event == FormEvent::Escape) break;
    // Moving on checks nothing here, unlike in EditStageWindow: whether the numbers form a
    // permutation shows only when all are given.
    if (form.Move(event)) continue;
    if (event == FormEvent::F1) {
      std::vector<int> newOrder;
      bool readable = true;
      for (int j = 1; j <= count; ++j) {
        std::int16_t v = 0;
        std::uint8_t error = 0;
        ParseInteger(entry[j], v, error);
        readable = readable && error == 0;
        newOrder.push_back(v);
      }
      // A number given twice would copy one stage over another and lose the one not named.
      if (!readable || !ReorderStages(d, newOrder)) {
        ShowWarning(kit, "Bad stage number");
        continue;
      }
      stored = true;
      break;
    }
  }
  CloseWindow(kit);
  // The arrow bindings belong to this window only; the Left and Right keys edit again.
  kit.ClearEditCommands();
  return stored;
}

}  // namespace talverne
