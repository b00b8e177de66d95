/*
 * Applies the length rules to the name part of a path, leaving the directory out of the count and
 * joining it back on afterwards. The checks rest on the 1-based position of the last dot, and a
 * result is stored only when the name passes.
 */
#include "ui/file_names.h"

#include <algorithm>
#include <cctype>

#include "platform/files.h"
#include "ui/dialogs.h"

namespace talverne {
namespace {

struct Dot {
  bool found = false;
  int position = 0;  // 1-based
};

Dot LastDot(const std::string& name) {
  Dot dot;
  FindLastDot(name, dot.position, dot.found);
  return dot;
}

// Shared by the design-file and netlist rules.
bool CheckedPath(const std::string& path, bool checkNameLength, const std::string& extension,
                 std::string* result) {
  const std::string name = FileNamePart(path);
  const Dot dot = LastDot(name);
  if (dot.found) {
    // "ABCDEFGH.FIL" just passes, with its dot at 9 and 12 characters; "ABCDEFGHI.F" fails with
    // its dot at 10.
    if ((checkNameLength && name.size() > 12) || dot.position > 9) return false;
    *result = JoinPath(DirectoryPart(path), name);
    return true;
  }
  // A dot beyond the 16 characters searched counts as none, but such a name is too long to pass
  // here.
  if (name.size() > 8) return false;
  *result = JoinPath(DirectoryPart(path), name + extension);
  return true;
}

}  // namespace

bool HasControlCharacter(std::string_view name) {
  return std::any_of(name.begin(), name.end(), IsControlCharacter);
}

bool IsFileMask(const std::string& path) {
  const std::string name = FileNamePart(path);
  const Dot dot = LastDot(name);
  // "*.FIL" has its dot at 2, so index 0 is tested; a leading dot has nothing before it.
  return dot.found && dot.position >= 2 && name[static_cast<std::size_t>(dot.position - 2)] == '*';
}

bool DesignFilePath(const std::string& path, bool checkNameLength, std::string* result) {
  return CheckedPath(path, checkNameLength, ".fil", result);
}

std::optional<std::string> ProposeNetlistPath(const std::string& fileName, const std::string& extension) {
  const std::string name = FileNamePart(fileName);
  // The lower bound keeps the substr start below from wrapping around.
  if (name.size() < 4 || name.size() > 12) return std::nullopt;
  std::string tail = name.substr(name.size() - 4);
  // The cast matters: std::tolower is undefined for negative char values.
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (tail != ".fil") return std::nullopt;
  return JoinPath(DirectoryPart(fileName), name.substr(0, name.size() - 4) + extension);
}

bool NetlistPath(const std::string& typed, const std::string& extension, std::string* result) {
  return CheckedPath(typed, /*checkNameLength=*/true, extension, result);
}

}  // namespace talverne
