/*
 * Puts up the text windows that talk to the user. A dialog opens its window with OpenWindow,
 * writes into it, waits for keys and removes it with CloseWindow, which acts on whatever window is
 * on top, so closes must mirror opens. A window that cannot be opened ends the program through
 * FatalError. The last functions work on file names in place, by 1-based character position.
 */
#include "ui/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "ui/file_names.h"
#include "ui/form.h"

namespace talverne {

namespace {
constexpr int kMessageWidth = 59;  // interior of the MW window, columns 11..69
}  // namespace

// A message longer than the window's width goes on the following rows, broken at a blank
// where one is near, so no text runs over the frame. At most `rows` rows.
std::vector<std::string> MessageLines(std::string_view message, int rows) {
  std::vector<std::string> lines;
  while (!message.empty() && static_cast<int>(lines.size()) < rows) {
    // The last permitted row takes the first 59 characters of what is left and drops the rest.
    if (static_cast<int>(message.size()) <= kMessageWidth || static_cast<int>(lines.size()) == rows - 1) {
      lines.emplace_back(message.substr(0, std::min<std::size_t>(message.size(), kMessageWidth)));
      break;
    }
    // Searching from index 59 finds a blank just past a full row, so a 59-character first part
    // stays whole. With no blank at index 29 or later the text is split at 59, which also keeps
    // cut above zero so that the loop advances.
    std::size_t cut = message.rfind(' ', kMessageWidth);
    if (cut == std::string_view::npos || cut < kMessageWidth / 2) cut = kMessageWidth;
    lines.emplace_back(message.substr(0, cut));
    message.remove_prefix(cut);
    while (!message.empty() && message.front() == ' ') message.remove_prefix(1);
  }
  // An empty message still gives one empty row.
  if (lines.empty()) lines.emplace_back();
  return lines;
}

namespace {

void WriteMessage(TextKit& kit, std::string_view message, int rows, std::uint8_t attr) {
  const std::vector<std::string> lines = MessageLines(message, rows);
  kit.SetBlink(true);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    kit.FastWriteWindow(Centre(lines[i], kMessageWidth), 3 + static_cast<int>(i), 1, attr);
  }
  kit.SetBlink(false);
}

// The directory pick of the file dialog: the picked name, or empty with `failed` set.
std::string PickFile(TextKit& kit, std::string_view mask, bool& failed) {
  static constexpr PickColors kColors{0x07, 0x07, 0x0F, 0x70, 0x0F, 0x78};
  std::string chosen;
  const int code = kit.DirectoryPick(std::string(mask), 30, 10, 60, 20, kColors, chosen);
  failed = code != 0;
  if (failed) chosen.clear();
  return chosen;
}

}  // namespace

// The terminal is shut down before the message is written, so that the text goes to the restored
// screen. std::exit does not unwind the stack: the callers' local objects are not destroyed.
void FatalError(TextKit& kit, std::string_view message) {
  kit.ClearWindow();
  kit.terminal().Shutdown();
  std::fwrite(message.data(), 1, message.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  std::exit(1);
}

void FatalMakeWindow(TextKit& kit, std::string_view windowName) {
  FatalError(kit, "Error: cannot MakeWindow " + std::string(windowName) + " in function FilePick");
}

void FatalDisplayWindow(TextKit& kit, std::string_view windowName) {
  FatalError(kit, "Error: cannot DisplayWindow " + std::string(windowName) + " in function FilePick");
}

void OpenWindow(TextKit& kit, std::string_view windowName, int x1, int y1, int x2, int y2, bool framed,
                std::uint8_t windowAttr, std::uint8_t frameAttr, std::uint8_t headerAttr,
                std::string_view header) {
  kit.SetExplode(false, false, 5);
  if (!kit.MakeWindow(x1, y1, x2, y2, framed, true, false, windowAttr, frameAttr, headerAttr, header)) {
    FatalMakeWindow(kit, windowName);
  }
  if (!kit.DisplayWindow()) FatalDisplayWindow(kit, windowName);
}

void CloseWindow(TextKit& kit) {
  kit.EraseTopWindow();
  kit.DisposeWindow();
}

void ShowWarning(TextKit& kit, std::string_view message) {
  kit.Sound(500);
  kit.Delay(200);
  kit.NoSound();
  OpenWindow(kit, "MW", 10, 10, 70, 16, true, 0x4F, 0x4F, 0x4F, " WARNING ");
  // Two rows at most, 3 and 4, because row 5 holds the ESC prompt.
  WriteMessage(kit, message, 2, 0x4F);
  kit.FastWriteWindow(Centre(" press ESC to exit ", kMessageWidth), 5, 1, 0x4F);
  kit.GotoXY(40, 5);
  while (KeyChar(kit.ReadKey()) != 27) {
  }
  CloseWindow(kit);
}

void ShowMessage(TextKit& kit, std::string_view message) {
  kit.HideCursor();
  OpenWindow(kit, "MW", 10, 10, 70, 16, true, 0x30, 0x30, 0x30, "");
  WriteMessage(kit, message, 3, 0x30);
  kit.GotoXY(40, 5);
  kit.WaitForKeyOrTimeout(3000);
  CloseWindow(kit);
  kit.ShowCursor();
}

// The text screen must be back before the window opens on it. The notice stays open after this
// returns, so Finished has to follow to close it.
void PrintingNotice::Unfinished() {
  if (shown_ != nullptr) kit_.ShowText();
  kit_.HideCursor();
  OpenWindow(kit_, "MW", 10, 10, 70, 16, true, 0x30, 0x30, 0x30, "");
  WriteMessage(kit_, "Printing ... press ESC to cancel", 3, 0x30);
  kit_.GotoXY(40, 5);
}

// The key is read here because the wait leaves it unread, and it would end the next wait at once.
// A key other than Esc gives false before ms has passed.
bool PrintingNotice::EscWithin(int ms) {
  if (!kit_.WaitForKeyOrTimeout(ms)) return false;
  return KeyChar(kit_.ReadKey()) == 27;  // other keys mean nothing while printing
}

void PrintingNotice::Finished() {
  CloseWindow(kit_);
  kit_.ShowCursor();
  // Graphics return last, once the window is gone from the text screen.
  if (shown_ != nullptr) kit_.ShowGraphics(*shown_);
}

namespace {

std::string AskFileName(TextKit& kit, bool prompt, std::string_view defaultText, std::string_view header,
                        std::string_view mask);

}  // namespace

// Typed and picked names both pass the control-character check. A rejected name comes back empty,
// just as a cancelled dialog does, so callers cannot tell the two apart.
std::string FilePick(TextKit& kit, bool prompt, std::string_view defaultText, std::string_view header,
                     std::string_view mask) {
  const std::string name = AskFileName(kit, prompt, defaultText, header, mask);
  if (!HasControlCharacter(name)) return name;
  ShowWarning(kit, "Bad Filename");
  return "";
}

namespace {

std::string AskFileName(TextKit& kit, bool prompt, std::string_view defaultText, std::string_view header,
                        std::string_view mask) {
  std::string work(defaultText);
  bool pickFailed = false;
  if (!prompt) {
    work = PickFile(kit, mask, pickFailed);
    if (pickFailed) {
      ShowWarning(kit, "Bad file");
      return "";
    }
    return work;
  }

  OpenWindow(kit, "FW", 25, 6, 70, 8, true, 0x07, 0x07, 0x07, header);
  // The keys bound are those of the window below: they end the edit and it begins again.
  static constexpr FormField kNameField[] = {{7, 26, 43, 43}};
  Form form(kit, kNameField, {}, 0x7E, 0x7E);
  FormEvent event = FormEvent::Other;
  do {
    event = form.Edit(work);
    // An empty field ended by a key other than Esc opens the directory pick. The picked name lands
    // in the field and needs another Enter to be accepted; a failed pick leaves the field empty
    // and the dialog open.
    if (work.empty() && event != FormEvent::Escape) {
      event = FormEvent::Other;  // keeps the dialog open to show the picked name
      work = PickFile(kit, mask, pickFailed);
    } else if (event == FormEvent::Enter) {
      pickFailed = false;  // a name given after a failed pick stands on its own
    }
  } while (event != FormEvent::Enter && event != FormEvent::Escape);
  if (event == FormEvent::Escape) work.clear();
  CloseWindow(kit);
  // Still set only when Esc ended the dialog after a failed pick, since Enter on a name clears it.
  if (pickFailed) {
    ShowWarning(kit, "Bad file");
    return "";
  }
  return work;
}

}  // namespace

void AddEditKeys(TextKit& kit, std::span<const EditKeyBinding> bindings) {
  for (const EditKeyBinding& b : bindings) {
    if (!kit.AddEditCommand(b.command, b.key)) FatalError(kit, b.failure);
  }
}

// The table is static, so the returned span stays valid. F1 to F7 take consecutive commands, which
// Form::Edit relies on to turn a command into its event.
std::span<const EditKeyBinding> StandardEditKeys() {
  static constexpr EditKeyBinding kBindings[] = {
      {kCmdF1, keys::F1, "Error Adding Command F1"}, {kCmdF1 + 1, keys::F2, "Error Adding Command F2"},
      {kCmdF1 + 2, keys::F3, "Error Adding Command F3"}, {kCmdF1 + 3, keys::F4, "Error Adding Command F4"},
      {kCmdF1 + 4, keys::F5, "Error Adding Command F5"}, {kCmdF1 + 5, keys::F6, "Error Adding Command F6"},
      {kCmdF1 + 6, keys::F7, "Error Adding Command F7"}, {kCmdUp, keys::Up, "Error Adding Up Key"},
      {kCmdDown, keys::Down, "Error Adding Down Key"},
  };
  return kBindings;
}

void RegisterEditKeys(TextKit& kit) { AddEditKeys(kit, StandardEditKeys()); }

void FindLastDot(std::string_view name, int& dotPos, bool& found) {
  found = false;
  // "LOWPASS.FIL" gives dotPos 8; a dot at position 17 or later goes unseen.
  for (int i = std::min<int>(static_cast<int>(name.size()), 16); i >= 1; --i) {
    if (name[static_cast<std::size_t>(i - 1)] == '.') {
      dotPos = i;
      found = true;
      return;
    }
  }
}

// Length and characters after the 16th are kept: "AB.FIL" blanked from 3 becomes "AB" and four
// blanks. A position below 1 counts as 1.
void BlankFrom(std::string& name, int position) {
  const int last = std::min<int>(static_cast<int>(name.size()), 16);
  for (int i = std::max(position, 1); i <= last; ++i) name[static_cast<std::size_t>(i - 1)] = ' ';
}

void OverwriteExtension(std::string& name, int dotPos, std::string_view extension) {
  // Only positions inside the name change: the name keeps its length.
  for (int i = 0; i < 4 && i < static_cast<int>(extension.size()); ++i) {
    // "AB.C" with dotPos 3 and ".FIL" becomes "AB.F", the rest having no place.
    const int pos = dotPos + i;
    if (pos >= 1 && pos <= static_cast<int>(name.size())) name[static_cast<std::size_t>(pos - 1)] = extension[static_cast<std::size_t>(i)];
  }
}

}  // namespace talverne
