#pragma once
// The one probe of the warning window: the message rows exactly as drawn, centred, so a
// changed text, a changed blank or a changed break onto the second row is seen.
//   EXPECT_EQ(WarningOnScreen(fp.terminal.Screen()), Warning("Bad spec"));
//   EXPECT_EQ(WarningOf(fp, [&] { SaveDesign(d, p, path); }), Warning(FileProblem(path, why)));

#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_terminal.h"
#include "support/fake_platform.h"
#include "ui/dialogs.h"

namespace talverne {

inline constexpr int kWarningWidth = 59;  // the interior of the window, columns 11..69

// The two message rows (screen rows 13 and 14) of a warning of `message`, as ShowWarning
// draws them, joined by a line break; "" for no warning.
inline std::string Warning(std::string_view message) {
  if (message.empty()) return {};
  const std::vector<std::string> lines = MessageLines(message, 2);
  std::string rows = Centre(lines[0], kWarningWidth) + "\n";
  rows += lines.size() > 1 ? Centre(lines[1], kWarningWidth) : std::string(kWarningWidth, ' ');
  return rows;
}

// The message rows of the warning window on the screen, joined as Warning joins them; ""
// when no warning window is shown.
inline std::string WarningOnScreen(const ScreenBuffer& s) {
  if (ScreenCellsText(s, 15, 11, kWarningWidth) != Centre(" press ESC to exit ", kWarningWidth)) return {};
  if (ScreenCellsText(s, 10, 10, 61).find(" WARNING ") == std::string::npos) return {};
  return ScreenCellsText(s, 13, 11, kWarningWidth) + "\n" + ScreenCellsText(s, 14, 11, kWarningWidth);
}

// Runs a command with one Esc ready for a warning; the warning it showed, as WarningOnScreen
// reads it, or "" when it showed none.
template <class Command>
std::string WarningOf(FakePlatform& fp, Command command) {
  fp.Keys("Esc");
  command();
  if (fp.terminal.PendingKeys() != 0) {
    fp.terminal.ReadKey();  // the unused Esc
    return {};
  }
  return WarningOnScreen(fp.terminal.Screen());
}

}  // namespace talverne
