// The Filter Coefficients window: the stage table in the s or the z domain, with insert,
// delete, edit and re-order.

#include <algorithm>
#include <string>

#include "coefficients/stage_table.h"
#include "coefficients/stage_windows.h"
#include "core/numbers.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "ui/form.h"

namespace talverne {
namespace {

constexpr std::uint8_t kWindowAttr = 30;
constexpr std::uint8_t kHeaderAttr = 31;
constexpr std::uint8_t kCellAttr = 30;
constexpr std::uint8_t kKeyAttr = 30;
constexpr std::uint8_t kNameAttr = 31;
constexpr std::uint8_t kEntryAttr = 0x70;

constexpr int kFirstRow = 7;
// The table fills rows 7 to 21, between the separators in rows 6 and 22, which leaves room for 15
// stages. A larger kMaxShownStages would run into the key panel.
constexpr int kLastRow = kFirstRow + kMaxShownStages - 1;  // 21
// Wider than the cells, which are 10 or 13 columns: a text of up to 16 characters spills to the
// right, and anything beyond that is cut off.
constexpr int kLongestCell = 16;

// The command names occupy the leading blanks of the key captions at the same row and column, so a
// caption drawn after its name would wipe it out.
constexpr ScreenText kTexts[] = {
    {2, 47, 116, "                                  "},
    {4, 2, kWindowAttr, " Stg Stg  "},
    {23, 7, kKeyAttr, "       (F1)"},
    {23, 22, kKeyAttr, "       (F2) "},
    {23, 37, kKeyAttr, "     (F3)"},
    {23, 57, kKeyAttr, "         (F4)"},
    {23, 7, kNameAttr, "Insert"},
    {23, 22, kNameAttr, "Delete"},
    {23, 37, kNameAttr, "Edit"},
    {23, 57, kNameAttr, "Re-Order"},
    {24, 7, kKeyAttr, "         Stage No"},
    {24, 57, kKeyAttr, "       (ESC)"},
    {24, 57, kNameAttr, "  Exit "},
};
constexpr ScreenText kSHeader{5, 2, kWindowAttr,
                              " No  Ord       K2           K1            K0            Q             Wo"};
constexpr ScreenText kZHeader{5, 2, kWindowAttr,
                              " No  Ord     N2         N1         N0         D2         D1        D0"};

// Code page 437 line pieces joining the double frame.
constexpr char kHorizontal = '\xC4', kVertical = '\xB3';
constexpr char kLeftJoin = '\xC7', kRightJoin = '\xB6';
constexpr char kDownJoin = '\xC2', kBottomJoin = '\xCF';

void DrawSeparators(TextKit& kit) {
  // The line is 80 characters from column 1, so index i lands in column i + 1.
  std::string line = std::string(1, kLeftJoin) + std::string(78, kHorizontal) + kRightJoin;
  line[10] = kDownJoin;  // column 11
  kit.FastWrite(line, 6, 1, kWindowAttr);
  line[10] = kHorizontal;  // the lower separator joins only the key panel's divider
  line[49] = kDownJoin;    // column 50
  kit.FastWrite(line, 22, 1, kWindowAttr);
  kit.FastWrite(std::string(1, kVertical), 23, 50, kWindowAttr);
  kit.FastWrite(std::string(1, kVertical), 24, 50, kWindowAttr);
  kit.FastWrite(std::string(1, kBottomJoin), 25, 50, kWindowAttr);
}

// A cell's text centred in its width, the odd blank to the right; longer texts unchanged.
void WriteCell(TextKit& kit, int row, int col, int width, const std::string& text) {
  kit.FastWrite(Centre(text.substr(0, kLongestCell), width), row, col, kCellAttr);
}

void DrawTable(const DesignState& d, TextKit& kit) {
  const bool zView = d.TableView == TableView::ZDomain;
  // All rows are blanked first, so that after a deletion the former last stage does not stay on
  // the screen.
  for (int row = kFirstRow; row <= kLastRow; ++row) kit.FastWrite(std::string(78, ' '), row, 2, kCellAttr);
  const int rows = std::min<int>(d.StageCount, kMaxShownStages);
  for (int i = 1; i <= rows; ++i) {
    const int row = kFirstRow + i - 1;
    // Right to left, so a long text covers the first columns of the cell to its right.
    if (zView) {
      const double values[] = {d.N2[i], d.N1[i], d.N0[i], d.D2[i], d.D1[i], d.D0[i]};
      // Cells start every 11 columns and are 10 wide: the first covers columns 9 to 18, the sixth
      // 64 to 73.
      for (int c = 5; c >= 0; --c) WriteCell(kit, row, 9 + 11 * c, 10, FormatEngineering(values[c], 10, 3));
    } else {
      const double values[] = {d.K2[i], d.K1[i], d.K0[i], d.Q[i], d.Wo[i]};
      // Here the step is 14 and the width 13, so the fifth cell covers columns 65 to 77.
      for (int c = 4; c >= 0; --c) WriteCell(kit, row, 9 + 14 * c, 13, FormatEngineering(values[c], 11, 4));
    }
    // The order cell (columns 8 and 9) and the divider (column 11) overlap the first value cell,
    // which starts at column 9. They are written after the values, or that cell would overwrite
    // them.
    WriteCell(kit, row, 8, 2, IntToText(d.StageOrder[i]));
    WriteCell(kit, row, 4, 2, IntToText(static_cast<std::int16_t>(i)));
    kit.FastWrite(std::string(1, kVertical), row, 11, kWindowAttr);
  }
}

void DrawWindow(const DesignState& d, TextKit& kit) {
  kit.DrawTexts(kTexts);
  const ScreenText& header = d.TableView == TableView::ZDomain ? kZHeader : kSHeader;
  kit.FastWrite(header.text, header.row, header.col, header.attr);
  DrawSeparators(kit);
  DrawTable(d, kit);
}

// The stage-number field and its commands: Insert, Delete, Edit, Re-Order.
constexpr FormField kStageField[] = {{24, 25, 5, 5}};
constexpr EditKeyBinding kStageFieldKeys[] = {
    {kCmdF1, keys::F1, "Error Adding Command F1"},     {kCmdF1 + 1, keys::F2, "Error Adding Command F2"},
    {kCmdF1 + 2, keys::F3, "Error Adding Command F3"}, {kCmdF1 + 3, keys::F4, "Error Adding Command F4"},
};

// Rebuilds the other domain after a change; when a stage cannot be transformed the whole
// table goes back to `before` and the user is told which stage.
bool CommitChange(DesignState& d, TextKit& kit, const DesignState& before) {
  // The caller has already changed the domain in view, so `before` must be a copy taken ahead of
  // that change.
  const TransformResult r = RebuildOtherDomain(d, d.TableView);
  if (r.ok) return true;
  // The whole design is restored, stage count and order included. The message is built from r, so
  // it can still name the stage afterwards.
  d = before;
  ShowWarning(kit, TransformFailureText(r));
  return false;
}

}  // namespace

// Each turn of the loop lets the user edit the stage number and then runs the command whose key
// ended the edit. Insert, Delete and Edit work on the domain in view and go through CommitChange
// to bring the other one into line.
void CoefficientWindow(DesignState& d, Platform& p) {
  TextKit& kit = p.kit;
  if (d.StageCount >= kMaxShownStages) {
    ShowWarning(kit, "Exceeds max allowed order");
    return;
  }
  // The frame characters are set before the window opens, and the separators drawn later join that
  // double frame.
  kit.SetFrameChars(kDoubleFrame);
  OpenWindow(kit, "sz", 1, 3, 80, 25, true, kWindowAttr, kWindowAttr, kHeaderAttr, " Filter Coefficients ");
  DrawWindow(d, kit);
  Form form(kit, kStageField, kStageFieldKeys, kEntryAttr, kEntryAttr);
  form.BindKeys();

  // Stage 0 does not exist, so a command given before a number is typed is refused. The text lives
  // outside the loop and carries over to the next command.
  std::string stageText = "0 ";
  for (;;) {
    const FormEvent event = form.Edit(stageText);
    if (event == FormEvent::Escape) break;
    std::int16_t n = 0;
    std::uint8_t error = 0;
    ParseInteger(stageText, n, error);
    const bool readable = error == 0;

    if (event == FormEvent::F1) {  // Insert
      // The room check comes first, because inserting moves the last stage into slot StageCount +
      // 1. That slot number is also accepted as n, to append: with 4 stages Insert takes 1 to 5,
      // Delete only 1 to 4.
      if (d.StageCount >= kMaxShownStages) {
        ShowWarning(kit, "Exceeds max allowed orderd");
      } else if (!readable || n < 1 || n > d.StageCount + 1) {
        ShowWarning(kit, "Bad stage number - Respecify");
      } else {
        const DesignState before = d;
        InsertStage(d, d.TableView, n);
        // The stages no longer follow from the chosen approximation, so it becomes User. After a
        // failed rebuild the restored design keeps its former approximation.
        if (CommitChange(d, kit, before)) d.Approximation = Approximation::User;
        // Redrawn in either case, from the changed table or the restored one.
        DrawTable(d, kit);
      }
    } else if (event == FormEvent::F2) {  // Delete
      if (!readable || n < 1 || n > d.StageCount) {
        ShowWarning(kit, "Bad stage number - Respecify");
      } else {
        const DesignState before = d;
        DeleteStage(d, d.TableView, n);
        if (CommitChange(d, kit, before)) d.Approximation = Approximation::User;
        DrawTable(d, kit);
      }
    } else if (event == FormEvent::F3) {  // Edit
      if (!readable || n < 1 || n > d.StageCount) {
        ShowWarning(kit, "Bad stage number - Respecify");
      } else {
        // Copied before the editor opens, since CommitChange needs the table as it was before any
        // edit.
        const DesignState before = d;
        if (EditStageWindow(d, p, n)) CommitChange(d, kit, before);
        DrawTable(d, kit);
      }
      // The keys are bound again after a nested window has run, before this form reads its next
      // command.
      form.BindKeys();
    } else if (event == FormEvent::F4) {  // Re-Order: both domains move together
      ReorderWindow(d, p);
      form.BindKeys();
      DrawTable(d, kit);
    }
  }
  CloseWindow(kit);
}

}  // namespace talverne
