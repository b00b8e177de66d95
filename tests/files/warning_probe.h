#pragma once
// Runs a command on the test platform with one Esc ready for a warning, and tells what the
// warning said ("" when none was shown).

#include <string>

#include "support/fake_platform.h"

namespace talverne {

inline std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

template <class Command>
std::string WarningOf(FakePlatform& fp, Command command) {
  fp.Keys("Esc");
  command();
  if (fp.terminal.PendingKeys() != 0) {
    fp.terminal.ReadKey();  // the unused Esc
    return {};
  }
  // The message rows of the warning window as last shown (inside the frame).
  std::string text = Trimmed(ScreenCellsText(fp.terminal.Screen(), 13, 11, 59));
  const std::string second = Trimmed(ScreenCellsText(fp.terminal.Screen(), 14, 11, 59));
  if (!second.empty()) text += (text.size() == 59 ? "" : " ") + second;
  return text;
}

}  // namespace talverne
