#pragma once
// The warning for a file that cannot be written: it names the file and the reason, and a
// long path gives way to its file-name part so the text fits the two rows of the warning.

#include <string>

#include "platform/files.h"

namespace talverne {

inline std::string FileProblem(const std::string& path, const std::string& reason) {
  constexpr std::size_t kTwoRows = 2 * 59;
  std::string text = "Cannot write " + path + ": " + reason;
  if (text.size() > kTwoRows) text = "Cannot write " + FileNamePart(path) + ": " + reason;
  return text;
}

}  // namespace talverne
