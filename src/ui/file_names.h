#pragma once
// The name rules of the File commands: DOS names, a name part of at most 8 characters and
// an extension of at most 3 after the last ".".

#include <optional>
#include <string>
#include <string_view>

namespace talverne {

// True when the name holds a control character (a file name on disk may): such a name is
// no name the program takes ("Bad Filename"), as it would break the lines it is written in.
bool HasControlCharacter(std::string_view name);
inline bool IsControlCharacter(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

// True when the character just before the last "." of the name part is "*".
bool IsFileMask(const std::string& path);

// The path a design is saved to: with a "." the "." must stand at position 9 or earlier
// (and, when checkNameLength, the name part be at most 12 characters); without one the
// name part must be at most 8 characters and ".fil" is appended. False: "Bad Filename".
bool DesignFilePath(const std::string& path, bool checkNameLength, std::string* result);

// The netlist name proposed for a design file "NAME.fil" (at most 12 characters): the same
// name and directory with the extension replaced; nothing for any other name.
std::optional<std::string> ProposeNetlistPath(const std::string& fileName, const std::string& extension);

// A typed netlist name: with a "." at most 12 characters and the "." at position 9 or
// earlier; without one at most 8 characters, the extension appended. False: "Bad file name".
bool NetlistPath(const std::string& typed, const std::string& extension, std::string* result);

}  // namespace talverne
