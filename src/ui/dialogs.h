#pragma once
// The shared dialogs (fatal stop, warning, message, file-name prompt) and the small helpers
// every entry window uses.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace talverne {

// Restores the terminal, writes the message and a line break to standard output, exit 1.
[[noreturn]] void FatalError(TextKit& kit, std::string_view message);
// "Error: cannot MakeWindow <name> in function FilePick" and its DisplayWindow twin.
[[noreturn]] void FatalMakeWindow(TextKit& kit, std::string_view windowName);
[[noreturn]] void FatalDisplayWindow(TextKit& kit, std::string_view windowName);
// MakeWindow + DisplayWindow, ending the program through FatalError on a failure.
void OpenWindow(TextKit& kit, std::string_view windowName, int x1, int y1, int x2, int y2, bool framed,
                std::uint8_t windowAttr, std::uint8_t frameAttr, std::uint8_t headerAttr,
                std::string_view header);
void CloseWindow(TextKit& kit);  // erase and dispose of the top window

// Modal red warning, after a 500 Hz beep; returns on Esc only.
void ShowWarning(TextKit& kit, std::string_view message);
// The rows (at most `rows`, each at most 59 characters) a warning or message shows
// `message` in: broken at the last blank that fits, the blanks at the break dropped.
std::vector<std::string> MessageLines(std::string_view message, int rows);
// Information message; returns after a key press (left unread) or 3 seconds.
void ShowMessage(TextKit& kit, std::string_view message);
// A print job that has not finished yet shows "Printing ... press ESC to cancel" in the
// message window (over the graphics screen's place: the text screen comes back for as long
// as the notice stands) and reads the keys, Esc cancelling.
class PrintingNotice : public PrintWatch {
 public:
  explicit PrintingNotice(TextKit& kit, const GraphicsDevice* shown = nullptr) : kit_(kit), shown_(shown) {}
  void Unfinished() override;
  bool EscWithin(int ms) override;
  void Finished() override;

 private:
  TextKit& kit_;
  const GraphicsDevice* shown_;  // the graphics screen to go back to
};
// File-name dialog; empty result when the user gave none.
std::string FilePick(TextKit& kit, bool prompt, std::string_view defaultText, std::string_view header,
                     std::string_view mask);
// An editor command, its key, and the message that ends the program when the kit refuses it.
struct EditKeyBinding {
  int command;
  Key key;
  const char* failure;
};
// Adds the bindings in order; a refused one ends the program through FatalError.
void AddEditKeys(TextKit& kit, std::span<const EditKeyBinding> bindings);
// F1..F7 -> 21..27, Up -> 28, Down -> 29.
std::span<const EditKeyBinding> StandardEditKeys();
void RegisterEditKeys(TextKit& kit);  // binds StandardEditKeys()

// Last "." among the first 16 characters; dotPos is left unchanged when there is none.
void FindLastDot(std::string_view name, int& dotPos, bool& found);
void BlankFrom(std::string& name, int position);
void OverwriteExtension(std::string& name, int dotPos, std::string_view extension);

}  // namespace talverne
