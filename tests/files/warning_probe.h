#pragma once
// Runs a command on the test platform with one Esc ready for a warning, and tells what the
// warning said ("" when none was shown).

#include <string>
#include <vector>

#include "ui/dialogs.h"
#include "support/fake_platform.h"

namespace talverne {

inline std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// Two message rows as one text: a row of the full width was cut inside a word.
inline std::string JoinedRows(std::string first, const std::string& second) {
  if (!second.empty()) first += (first.size() == 59 ? "" : " ") + second;
  return first;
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
  return JoinedRows(Trimmed(ScreenCellsText(fp.terminal.Screen(), 13, 11, 59)),
                    Trimmed(ScreenCellsText(fp.terminal.Screen(), 14, 11, 59)));
}

// What WarningOf reads back for a warning of `message`. A full first row can end at a
// dropped blank or in a cut word, which the screen does not tell apart: compare with this
// where a message of varying length (a path) may break either way.
inline std::string AsShown(const std::string& message) {
  const std::vector<std::string> rows = MessageLines(message, 2);
  return JoinedRows(Trimmed(rows[0]), rows.size() > 1 ? Trimmed(rows[1]) : std::string());
}

}  // namespace talverne
