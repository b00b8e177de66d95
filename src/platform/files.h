#pragma once
// The file system as the program sees it: whole-file reads and writes, existence tests and
// directory listings. Disk and in-memory implementations.

#include <map>
#include <string>
#include <vector>

namespace talverne {

struct DirEntry {
  std::string name;
  bool directory = false;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool Exists(const std::string& path) = 0;
  virtual bool ReadFile(const std::string& path, std::string* bytes, std::string* error) = 0;
  // Writes the whole file through a temporary file in the same directory renamed over the
  // old one, so a failed write never destroys the previous file.
  virtual bool WriteFile(const std::string& path, const std::string& bytes, std::string* error) = 0;
  // Entries of a directory ("" = current): files matching the DOS mask (* and ?, case
  // ignored) and every sub-directory; sorted, directories with their plain names.
  virtual std::vector<DirEntry> List(const std::string& dir, const std::string& mask) = 0;
};

class DiskFileSystem : public FileSystem {
 public:
  bool Exists(const std::string& path) override;
  bool ReadFile(const std::string& path, std::string* bytes, std::string* error) override;
  bool WriteFile(const std::string& path, const std::string& bytes, std::string* error) override;
  std::vector<DirEntry> List(const std::string& dir, const std::string& mask) override;
};

class MemoryFileSystem : public FileSystem {
 public:
  bool Exists(const std::string& path) override;
  bool ReadFile(const std::string& path, std::string* bytes, std::string* error) override;
  bool WriteFile(const std::string& path, const std::string& bytes, std::string* error) override;
  std::vector<DirEntry> List(const std::string& dir, const std::string& mask) override;
  std::map<std::string, std::string> files;  // path -> bytes
  bool readOnly = false;                      // every write fails
};

// DOS wildcard match, letter case ignored.
bool MatchesMask(const std::string& name, const std::string& mask);
// File-name part and directory part of a path ("/" separated).
std::string FileNamePart(const std::string& path);
std::string DirectoryPart(const std::string& path);
// Directory part joined with a name; an empty directory part adds no separator.
std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace talverne
