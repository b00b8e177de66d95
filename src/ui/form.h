#pragma once
// The entry forms of the windows: a table of fields with the keys bound while they are
// edited, walked with Enter, Down and Up and reached by a click; and the choice groups,
// the lists with a ► marker at the chosen row.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/text_kit.h"
#include "ui/dialogs.h"

namespace talverne {

// An entry field: absolute row and column, longest text, width it is shown padded to.
struct FormField {
  int row, col, maxLen, shownWidth;
};

// What ended the edit of a field: Esc, Enter, the commands Up, Down, Left and Right
// (whatever keys are bound to them), a click on another field, or a bound function key.
enum class FormEvent { Escape, Enter, Up, Down, Left, Right, Clicked, F1, F2, F3, F4, F5, F6, F7, Other };

class Form {
 public:
  // The fields count from 1 in the order given; `keys` are bound by BindKeys; the editor
  // draws a field in editAttr, Draw in shownAttr.
  Form(TextKit& kit, std::span<const FormField> fields, std::span<const EditKeyBinding> keys,
       std::uint8_t editAttr, std::uint8_t shownAttr);

  void BindKeys() const { AddEditKeys(kit_, keys_); }
  int Current() const { return current_; }
  int Count() const { return static_cast<int>(fields_.size()); }
  const FormField& Field(int k) const { return fields_[static_cast<std::size_t>(k - 1)]; }

  // Edits the current field's text.
  FormEvent Edit(std::string& text);
  // Enter and Down go to the next field (the first after the last), Up to the one before,
  // a click to the field clicked with the cursor where it was clicked. False, staying, for
  // any other event.
  bool Move(FormEvent e);
  // The text padded to the field's width, in shownAttr.
  void Draw(int k, const std::string& text) const;

 private:
  TextKit& kit_;
  std::vector<FormField> fields_;
  std::vector<TextKit::FieldPlace> places_;
  std::span<const EditKeyBinding> keys_;
  std::uint8_t editAttr_, shownAttr_;
  int current_ = 1;
  std::size_t cursor_ = std::string::npos;  // where the next edit starts; npos: the text's end
};

// A list of choices marked with ► at the chosen row: the marker's column, the rows of the
// choices (index 0 first), the marker's attribute, and the text and attribute that stand
// in a row not chosen.
struct ChoiceGroup {
  int col;
  std::span<const int> rows;
  std::uint8_t markerAttr;
  std::uint8_t blankAttr;
  const char* blank = " ";

  // The marker at `chosen`, blanks at the other rows (none at all for an index outside).
  void Draw(TextKit& kit, int chosen) const;
  // The marker at `chosen` only.
  void Mark(TextKit& kit, int chosen) const;
  // Blanks the row `from` only, then marks `to`.
  void Move(TextKit& kit, int from, int to) const;
};

}  // namespace talverne
