// The Standard Functions window: the specification of a low-pass, high-pass, band-pass or
// band-reject filter, its unit and data type, Find Order and the four approximations.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/frequency_units.h"
#include "core/numbers.h"
#include "design/achieved.h"
#include "design/order_estimation.h"
#include "design/synthesis.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "ui/form.h"

namespace talverne {

namespace {

// Attribute bytes.
constexpr std::uint8_t kLabel = 30;
constexpr std::uint8_t kChoice = 31;
constexpr std::uint8_t kFrame = 20;
constexpr std::uint8_t kField = 112;
constexpr std::uint8_t kHint = 116;
constexpr std::uint8_t kEditing = 126;
constexpr std::uint8_t kMissed = 28;  // an achieved figure short of the specification

// The achieved ripple and attenuation stand in the prewarped edges' column, up to the frame.
constexpr int kAchievedCol = 52;
constexpr int kAchievedWidth = 28;

// Fixed texts shared by both layouts: row, column, attribute, text.
constexpr ScreenText kTopTexts[] = {
    {2, 47, kHint, "                       Exit (ESC) "},
    {4, 7, kLabel, "Freq."},
    {5, 7, kLabel, "Units:"},
    {6, 7, kLabel, "(F1)"},
    {4, 18, kLabel, "Hz"},
    {5, 18, kLabel, "kHz"},
    {6, 18, kLabel, "MHz"},
    {4, 30, kLabel, "Type"},
    {5, 30, kLabel, "(F2)"},
    {4, 41, kLabel, "Continuous"},
    {5, 41, kLabel, "Sampled   "},
    {4, 57, kLabel, "     Clock Freq. "},
    {8, 55, kLabel, "Pre-warp to:"},
};

constexpr ScreenText kLowHighTexts[] = {
    {10, 5, kLabel, "Pass band cutoff "},
    {11, 5, kLabel, "Stop band cutoff "},
    {12, 5, kLabel, "Pass band ripple "},
    {13, 5, kLabel, "Stop band atten. "},
    {16, 5, kLabel, "               (F3)   "},
    {16, 5, kChoice, "   Find Order"},
    {16, 50, kLabel, "Choose an Approximation:"},
    {18, 5, kLabel, "   Butterworth      0"},
    {19, 5, kLabel, "   Chebyshev        0"},
    {20, 5, kLabel, "   Inv Chebyshev    0"},
    {21, 5, kLabel, "   Elliptic         0"},
    {18, 50, kLabel, "                 (F4) "},
    {18, 50, kChoice, " Butterworth "},
    {19, 50, kLabel, "                 (F5) "},
    {19, 50, kChoice, " Chebyshev"},
    {20, 50, kLabel, "                 (F6) "},
    {20, 50, kChoice, " Inv Chebyshev"},
    {21, 50, kLabel, "                 (F7) "},
    {21, 50, kChoice, " Elliptic"},
};

constexpr ScreenText kBandTexts[] = {
    {10, 5, kLabel, "Lower Stop band cutoff "},
    {11, 5, kLabel, "Lower Pass band cutoff "},
    {12, 5, kLabel, "Upper Pass band cutoff "},
    {13, 5, kLabel, "Upper Stop band cutoff "},
    {14, 5, kLabel, "Pass band ripple "},
    {15, 5, kLabel, "Stop band atten. "},
    {18, 5, kLabel, "               (F3)   "},
    {18, 5, kChoice, "   Find Order"},
    {18, 50, kLabel, "Choose an Approximation:"},
    {20, 5, kLabel, "   Butterworth      0"},
    {21, 5, kLabel, "   Chebyshev        0"},
    {22, 5, kLabel, "   Inv Chebyshev    0"},
    {23, 5, kLabel, "   Elliptic         0"},
    {20, 50, kLabel, "                 (F4) "},
    {20, 50, kChoice, " Butterworth"},
    {21, 50, kLabel, "                 (F5) "},
    {21, 50, kChoice, " Chebyshev"},
    {22, 50, kLabel, "                 (F6) "},
    {22, 50, kChoice, " Inv Chebyshev"},
    {23, 50, kLabel, "                 (F7) "},
    {23, 50, kChoice, " Elliptic"},
};

constexpr const char* kLimitsTitle[] = {"", "Low Pass Limits   ", "High Pass Limits  ", "Band Pass Limits  ",
                                        "Band Reject Limits"};

struct Layout {
  int bottomRow;      // of the frame
  int lowerSeparator;  // row of the separator above Find Order
  int approxRow;      // row of Butterworth; the other three follow
  int fieldCount;     // clock included, last
  int cutoffCount;    // frequency fields 1..cutoffCount
  int unitCol;        // unit text after a field
  const char* notApplicable;
  std::array<FormField, 7> fields;
  std::span<const ScreenText> texts;
};

const Layout kLowHighLayout{22, 15, 18, 5, 2, 37, "    n/a            ",
                            {{{10, 25, 9, 10}, {11, 25, 9, 10}, {12, 25, 9, 10}, {13, 25, 9, 10}, {5, 62, 6, 7}}},
                            kLowHighTexts};
const Layout kBandLayout{25, 17, 20, 7, 4, 43, "   n/a             ",
                         {{{10, 31, 9, 10},
                           {11, 31, 9, 10},
                           {12, 31, 9, 10},
                           {13, 31, 9, 10},
                           {14, 31, 9, 10},
                           {15, 31, 9, 10},
                           {5, 62, 6, 7}}},
                         kBandTexts};

// Code page 437 box drawing.
constexpr char kHorizontal = '\xC4', kVertical = '\xB3', kLeftJoin = '\xC7', kRightJoin = '\xB6';
constexpr char kTopJoin = '\xD1', kBottomJoin = '\xCF', kUpJoin = '\xC1', kDownJoin = '\xC2';

constexpr int kUnitRows[] = {4, 5, 6};
constexpr ChoiceGroup kUnitGroup{16, kUnitRows, kLabel, kLabel};
constexpr int kDataTypeRows[] = {4, 5};
constexpr ChoiceGroup kDataTypeGroup{39, kDataTypeRows, kLabel, kLabel};

class StandardWindow {
 public:
  StandardWindow(DesignState& d, Platform& p, FilterType type)
      : d_(d), p_(p), kit_(p.kit), type_(type),
        layout_(type == FilterType::BandPass || type == FilterType::BandReject ? kBandLayout : kLowHighLayout),
        form_(kit_, std::span(layout_.fields.data(), static_cast<std::size_t>(layout_.fieldCount)), StandardEditKeys(),
              kEditing, kField) {}

  void Run(bool justOpened) {
    Open();
    if (justOpened) FindOrderOfStoredDesign();
    for (;;) {
      const int field = form_.Current();
      const FormEvent event = form_.Edit(texts_[static_cast<std::size_t>(field - 1)]);
      DrawField(field);
      if (event == FormEvent::Escape) break;
      if (form_.Move(event)) continue;
      switch (event) {
        case FormEvent::F1: {
          const int next = unit_ == 3 ? 1 : unit_ + 1;
          // The prewarped edges are kept in the unit shown, so they follow it; left as they
          // were, a later opening would show them under the new unit's name. An edge too
          // large for the smaller unit keeps the unit as it was.
          const bool changed = ChangeDesignChecked(d_, p_, [next](DesignState& s) {
            const double oldScale = s.FreqUnitScale;
            s.FreqUnitScale = kFreqUnitScales[next];
            // By the exact ratio of the scales, larger over smaller: no overflow on the way.
            const bool smaller = s.FreqUnitScale < oldScale;
            const double ratio = smaller ? oldScale / s.FreqUnitScale : s.FreqUnitScale / oldScale;
            for (double* w : {&s.WarpedPassCutoff, &s.WarpedStopCutoff, &s.WarpedLowerPass, &s.WarpedUpperPass,
                              &s.WarpedLowerStop, &s.WarpedUpperStop})
              *w = smaller ? *w * ratio : *w / ratio;
          });
          if (!changed) break;
          unit_ = next;
          DrawUnits();
          if (d_.DataType == DataType::Sampled) ShowPrewarped();
          break;
        }
        case FormEvent::F2:
          d_.DataType = d_.DataType == DataType::Continuous ? DataType::Sampled : DataType::Continuous;
          DrawDataType();
          // Stages made for the other data type lack their z table (or carry prewarped
          // edges): the design counts as not made until it is designed again.
          if (d_.Approximation != Approximation::None) {
            d_.Approximation = Approximation::None;
            EraseOkMarks();
            ClearAchieved();
          }
          break;
        case FormEvent::F3:
          d_.Approximation = Approximation::None;
          EraseOkMarks();
          ClearAchieved();
          FindOrderAndShow();
          break;
        case FormEvent::F4: Design(Approximation::Butterworth); break;
        case FormEvent::F5: Design(Approximation::Chebyshev); break;
        case FormEvent::F6: Design(Approximation::InverseChebyshev); break;
        case FormEvent::F7: Design(Approximation::Elliptic); break;
        default: break;
      }
    }
    kit_.FastWrite(std::string(34, ' '), 2, 47, kHint);
    CloseWindow(kit_);
  }

 private:
  bool Band() const { return layout_.fieldCount == 7; }
  int CutoffRow(int i) const { return layout_.fields[static_cast<std::size_t>(i - 1)].row; }
  int RippleRow() const { return CutoffRow(layout_.cutoffCount + 1); }  // the attenuation follows

  void Open() {
    d_.FilterType = type_;
    OpenWindow(kit_, "stdwindowpointer", 1, 3, 80, layout_.bottomRow, true, kLabel, kFrame, kFrame,
               " Standard Functions ");
    form_.BindKeys();
    DrawStaticLayout();

    // The stored state, in the unit the stored scale is nearest to.
    const double scale = d_.FreqUnitScale;
    unit_ = scale < 100 ? 1 : scale > 10000 ? 3 : 2;
    d_.FreqUnitScale = kFreqUnitScales[unit_];
    DrawDataType();
    BuildFieldTexts();
    if (d_.Approximation >= Approximation::Butterworth) ShowOkMark(d_.Approximation);
    if (d_.DataType == DataType::Sampled)
      ShowPrewarped();
    else
      ShowNotApplicable();
    if (d_.ButterworthOrder != 0 || d_.ChebyshevOrder != 0 || d_.EllipticOrder != 0) ShowOrders();
    ShowAchieved();
    for (int i = 1; i <= layout_.fieldCount; ++i) DrawField(i);
    DrawUnits();
  }

  void DrawStaticLayout() {
    kit_.DrawTexts(kTopTexts);
    kit_.FastWrite(kLimitsTitle[static_cast<int>(type_)], 8, 10, kLabel);
    kit_.DrawTexts(layout_.texts);
    // The top box, split at columns 25 and 55.
    for (int col : {25, 55}) {
      kit_.FastWrite(std::string(1, kTopJoin), 3, col, kFrame);
      for (int row = 4; row <= 6; ++row) kit_.FastWrite(std::string(1, kVertical), row, col, kFrame);
    }
    DrawSeparator(7);
    for (int col : {25, 55}) kit_.FastWrite(std::string(1, kUpJoin), 7, col, kFrame);
    // The lower box, split at column 37.
    DrawSeparator(layout_.lowerSeparator);
    kit_.FastWrite(std::string(1, kDownJoin), layout_.lowerSeparator, 37, kFrame);
    for (int row = layout_.lowerSeparator + 1; row < layout_.bottomRow; ++row)
      kit_.FastWrite(std::string(1, kVertical), row, 37, kFrame);
    kit_.FastWrite(std::string(1, kBottomJoin), layout_.bottomRow, 37, kFrame);
    // Rows below the shorter frame are blanked.
    for (int row = layout_.bottomRow + 1; row <= kScreenRows; ++row)
      kit_.FastWrite(std::string(kScreenCols, ' '), row, 1, kFrame);
  }

  void DrawSeparator(int row) {
    kit_.FastWrite(kLeftJoin + std::string(78, kHorizontal) + kRightJoin, row, 1, kFrame);
  }

  void DrawUnits() {
    kUnitGroup.Draw(kit_, unit_ - 1);
    const char* unit = kFreqUnitTexts[unit_];
    kit_.FastWrite(unit, 5, 70, kLabel);
    for (int i = 1; i <= layout_.cutoffCount; ++i) kit_.FastWrite(unit, CutoffRow(i), layout_.unitCol, kLabel);
    for (int i = layout_.cutoffCount + 1; i < layout_.fieldCount; ++i)
      kit_.FastWrite("dB", CutoffRow(i), layout_.unitCol, kLabel);
  }

  void DrawDataType() {
    kDataTypeGroup.Draw(kit_, d_.DataType == DataType::Sampled ? 1 : 0);
  }

  void DrawField(int i) { form_.Draw(i, texts_[static_cast<std::size_t>(i - 1)]); }

  // The typed texts of the stored specification; empty when nothing was specified.
  void BuildFieldTexts() {
    const double scale = d_.FreqUnitScale;
    auto edge = [scale](double hz) { return FormatEngineeringLeft(hz / scale, 8, 3); };
    const std::string clock = FormatEngineeringLeft(d_.ClockFreq / scale, 7, 2);
    if (Band()) {
      const bool empty = d_.LowerPassBandCutoff == 0 && d_.LowerStopBandCutoff == 0 &&
                         d_.UpperPassBandCutoff == 0 && d_.UpperStopBandCutoff == 0 && d_.PassBandRipple == 0 &&
                         d_.StopBandAtten == 0;
      if (empty) return;
      texts_ = {edge(d_.LowerStopBandCutoff), edge(d_.LowerPassBandCutoff), edge(d_.UpperPassBandCutoff),
                edge(d_.UpperStopBandCutoff), FormatEngineeringLeft(d_.PassBandRipple, 8, 2),
                FormatEngineeringLeft(d_.StopBandAtten, 8, 2), clock};
    } else {
      const bool empty =
          d_.PassBandCutoff == 0 && d_.StopBandCutoff == 0 && d_.PassBandRipple == 0 && d_.StopBandAtten == 0;
      if (empty) return;
      texts_ = {edge(d_.PassBandCutoff), edge(d_.StopBandCutoff), FormatEngineeringLeft(d_.PassBandRipple, 8, 3),
                FormatEngineeringLeft(d_.StopBandAtten, 8, 3), clock, "", ""};
    }
  }

  // Prewarped edges, one per cut-off row, each followed by the unit.
  void ShowPrewarped() {
    const double lowHigh[] = {d_.WarpedPassCutoff, d_.WarpedStopCutoff};
    const double band[] = {d_.WarpedLowerStop, d_.WarpedLowerPass, d_.WarpedUpperPass, d_.WarpedUpperStop};
    const double* values = Band() ? band : lowHigh;
    for (int i = 1; i <= layout_.cutoffCount; ++i) {
      const int row = CutoffRow(i);
      kit_.FastWrite(std::string(19, ' '), row, 52, kLabel);
      const std::string text = FormatEngineering(values[i - 1], 9, 3);
      kit_.FastWrite(text, row, 52, kLabel);
      kit_.FastWrite(kFreqUnitTexts[unit_], row, 52 + static_cast<int>(text.size()) + 1, kLabel);
    }
  }

  void ShowNotApplicable() {
    for (int i = 1; i <= layout_.cutoffCount; ++i) {
      // From column 52, so no digit of an earlier prewarped edge is left before "n/a".
      kit_.FastWrite(std::string(3, ' '), CutoffRow(i), 52, kLabel);
      kit_.FastWrite(layout_.notApplicable, CutoffRow(i), 55, kLabel);
    }
  }

  void ShowOrders() {
    auto text = [](std::int16_t order) { return PadRight(order > 100 ? "> 100" : IntToText(order), 10); };
    const int row = layout_.approxRow;
    kit_.FastWrite(text(d_.ButterworthOrder), row, 25, kLabel);
    kit_.FastWrite(text(d_.ChebyshevOrder), row + 1, 25, kLabel);
    kit_.FastWrite(text(d_.ChebyshevOrder), row + 2, 25, kLabel);
    kit_.FastWrite(text(d_.EllipticOrder), row + 3, 25, kLabel);
  }

  // What the design reaches, beside the ripple and attenuation it was asked for; nothing
  // while there is no design to measure.
  void ShowAchieved() {
    const AchievedFigures a = MeasureAchieved(d_);
    if (!a.measured) {
      ClearAchieved();
      return;
    }
    ShowAchievedFigure(RippleRow(), a.rippleDb, a.rippleMet);
    ShowAchievedFigure(RippleRow() + 1, a.attenDb, a.attenMet);
  }

  void ShowAchievedFigure(int row, double db, bool met) {
    std::string number = FormatFixed(db, 12, 2);
    number.erase(0, number.find_first_not_of(' '));
    kit_.FastWrite(std::string(kAchievedWidth, ' '), row, kAchievedCol, kLabel);
    kit_.FastWrite("achieved " + number + " dB", row, kAchievedCol, met ? kLabel : kMissed);
  }

  void ClearAchieved() {
    for (int row : {RippleRow(), RippleRow() + 1})
      kit_.FastWrite(std::string(kAchievedWidth, ' '), row, kAchievedCol, kLabel);
  }

  void EraseOkMarks() {
    for (int k = 0; k < 4; ++k) kit_.FastWrite("  ", layout_.approxRow + k, 46, kLabel);
  }

  void ShowOkMark(Approximation a) {
    const int k = static_cast<int>(a) - static_cast<int>(Approximation::Butterworth);
    kit_.FastWrite("OK", layout_.approxRow + k, 46, kChoice);
  }

  // A design just opened shows its orders without the user typing anything, so its
  // specification must come through unchanged: Find Order takes the stored values at full
  // precision instead of the rounded texts shown (a clock of 12.345 kHz would otherwise
  // become 12.35 kHz, and every edge would lose its fifth digit, at every opening).
  void FindOrderOfStoredDesign() {
    const bool specified = !texts_[0].empty();  // an empty specification stays empty
    if (specified) {
      ClearFieldErrors(d_.FieldError);
      ShowFindOrderResult(FindOrder(d_, StoredSpec(d_)));
    } else {
      FindOrderAndShow();
    }
  }

  void FindOrderAndShow() {
    ClearFieldErrors(d_.FieldError);
    ShowFindOrderResult(FindOrder(d_, std::span<const std::string>(texts_.data(), layout_.fieldCount)));
  }

  void ShowFindOrderResult(OrderResult result) {
    switch (result) {
      case OrderResult::BadSpec: ShowWarning(kit_, kBadSpecText); break;
      case OrderResult::GetSerious: ShowWarning(kit_, kGetSeriousText); break;
      case OrderResult::BadClock: ShowWarning(kit_, kBadClockText); break;
      case OrderResult::Ok:
        if (d_.DataType == DataType::Sampled) ShowPrewarped();
        break;
    }
    if (result != OrderResult::BadSpec) ShowOrders();
    if (d_.DataType == DataType::Continuous) ShowNotApplicable();
  }

  // The approximation the design has after an attempt: the new one once designed, and
  // also after "Find the order first" (its mark goes to the chosen row) and, over a design,
  // after a refused order; otherwise the one before.
  static Approximation ApproximationAfter(DesignResult r, Approximation previous, Approximation a) {
    switch (r) {
      case DesignResult::Ok:
      case DesignResult::NoOrder: return a;
      case DesignResult::TooHigh: return previous == Approximation::None ? Approximation::None : a;
      case DesignResult::NoConvergence:
      case DesignResult::OutOfRange:
      case DesignResult::BadTransform: break;
    }
    return previous;
  }

  void Design(Approximation a) {
    const Approximation previous = d_.Approximation;
    const DesignOutcome outcome = DesignStandard(d_, a);
    d_.Approximation = ApproximationAfter(outcome.result, previous, a);
    switch (outcome.result) {
      case DesignResult::Ok:
        ShowAchieved();
        break;
      case DesignResult::NoOrder:
        ShowAchieved();
        ShowWarning(kit_, DesignFailureText(outcome));
        break;
      case DesignResult::TooHigh:
        // Over a design the refusal keeps it under the new name; with none (after F2 or F3)
        // the stages left are of another specification or data type, not a design.
        ClearAchieved();
        ShowWarning(kit_, DesignFailureText(outcome));
        return;
      case DesignResult::NoConvergence:
      case DesignResult::OutOfRange:
      case DesignResult::BadTransform:
        // Nothing was designed: the design that was there stays, with its mark.
        ShowWarning(kit_, DesignFailureText(outcome));
        return;
    }
    EraseOkMarks();
    ShowOkMark(a);
  }

  DesignState& d_;
  Platform& p_;
  TextKit& kit_;
  FilterType type_;
  const Layout& layout_;
  Form form_;
  int unit_ = 2;
  std::array<std::string, 7> texts_{};
};

}  // namespace

void StandardFunctionsWindow(DesignState& d, Platform& p, FilterType type, bool justOpened) {
  StandardWindow(d, p, type).Run(justOpened);
}

}  // namespace talverne
