#pragma once
// The warning for a file that cannot be written: it names the file and the reason. The
// reason always shows whole; a path too long for the two rows of the warning gives up its
// middle, keeping where it starts and its file name.

#include <algorithm>
#include <string>

#include "platform/files.h"

namespace talverne {

inline std::string FileProblem(const std::string& path, const std::string& reason) {
  // The warning breaks its rows at a blank past the middle of a row, so a text with blanks
  // is only sure to fit in a row and a half.
  constexpr std::size_t kTwoRows = 2 * 59, kRowAndHalf = 59 + 59 / 2;
  const std::string head = "Cannot write ", tail = ": " + reason;
  const std::string text = head + path + tail;
  const std::size_t room = text.find(' ', head.size()) < head.size() + path.size() ? kRowAndHalf : kTwoRows;
  if (text.size() <= room) return text;
  constexpr std::size_t kLeast = 12;  // of the path, however long the reason
  const std::size_t keep = std::max(kLeast, room > head.size() + tail.size() + 3 ? room - head.size() - tail.size() - 3 : 0);
  if (keep >= path.size()) return text;
  const std::size_t front = keep / 3;
  return head + path.substr(0, front) + "..." + path.substr(path.size() - (keep - front)) + tail;
}

}  // namespace talverne
