/*
 * Runs an entry form one field at a time. Edit lets the kit edit the current field and turns the
 * key that ended it into a FormEvent; the caller can pass that to Move, which selects the field
 * for the next Edit. The choice groups draw a marker beside one of several rows and keep no record
 * of which is chosen.
 */
#include "ui/form.h"

#include <algorithm>

namespace talverne {

Form::Form(TextKit& kit, std::span<const FormField> fields, std::span<const EditKeyBinding> keys,
           std::uint8_t editAttr, std::uint8_t shownAttr)
    : kit_(kit), fields_(fields.begin(), fields.end()), keys_(keys), editAttr_(editAttr), shownAttr_(shownAttr) {
  // Same order as fields_, so Move can turn an index in places_ into a field number.
  for (const FormField& f : fields_) places_.push_back({f.row, f.col, f.maxLen});
}

FormEvent Form::Edit(std::string& text) {
  const FormField& f = Field(current_);
  bool escaped = false;
  kit_.EditFormField(f.row, f.col, f.maxLen, editAttr_, places_, cursor_, escaped, text);
  // A click's cursor offset serves one edit only.
  cursor_ = std::string::npos;
  if (escaped) return FormEvent::Escape;
  const int command = kit_.LastEditCommand();
  switch (command) {
    case kCmdEnter: return FormEvent::Enter;
    case kCmdUp: return FormEvent::Up;
    case kCmdDown: return FormEvent::Down;
    case kCmdLeft: return FormEvent::Left;
    case kCmdRight: return FormEvent::Right;
    case kCmdClick: return FormEvent::Clicked;
    default: break;
  }
  // Relies on F1 to F7 being consecutive in FormEvent too: kCmdF1 + 2 becomes F3.
  if (command >= kCmdF1 && command < kCmdF1 + 7) {
    return static_cast<FormEvent>(static_cast<int>(FormEvent::F1) + command - kCmdF1);
  }
  return FormEvent::Other;
}

// False means the event moved nothing and is left to the caller. Fields count from 1 and wrap:
// with three, Down from 3 goes to 1.
bool Form::Move(FormEvent e) {
  switch (e) {
    case FormEvent::Enter:
    case FormEvent::Down:
      current_ = current_ == Count() ? 1 : current_ + 1;
      return true;
    case FormEvent::Up:
      current_ = current_ == 1 ? Count() : current_ - 1;
      return true;
    case FormEvent::Clicked: {
      const MouseClick& click = kit_.LastClick();
      const auto held = std::find_if(places_.begin(), places_.end(),
                                     [&](const TextKit::FieldPlace& f) { return f.Holds(click.row, click.col); });
      if (held == places_.end()) return false;
      current_ = static_cast<int>(held - places_.begin()) + 1;
      // A click at column 30 in a field starting at 26 gives offset 4.
      cursor_ = static_cast<std::size_t>(click.col - held->col);
      return true;
    }
    default:
      return false;
  }
}

void Form::Draw(int k, const std::string& text) const {
  const FormField& f = Field(k);
  // Padding wipes what a longer earlier text left behind.
  kit_.FastWrite(PadRight(text, f.shownWidth), f.row, f.col, shownAttr_);
}

// An index outside rows, such as -1, leaves all rows unmarked; Mark and Move need a valid one.
void ChoiceGroup::Draw(TextKit& kit, int chosen) const {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const bool marked = static_cast<int>(i) == chosen;
    kit.FastWrite(marked ? "\x10" : blank, rows[i], col, marked ? markerAttr : blankAttr);
  }
}

void ChoiceGroup::Mark(TextKit& kit, int chosen) const {
  kit.FastWrite("\x10", rows[static_cast<std::size_t>(chosen)], col, markerAttr);
}

// Blanking comes first, so the marker survives when from equals to.
void ChoiceGroup::Move(TextKit& kit, int from, int to) const {
  kit.FastWrite(blank, rows[static_cast<std::size_t>(from)], col, blankAttr);
  Mark(kit, to);
}

}  // namespace talverne
