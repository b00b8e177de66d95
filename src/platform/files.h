#pragma once
// The file system as the program sees it: whole-file reads and writes, existence tests and
// directory listings. Disk and in-memory implementations.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace talverne {

struct DirEntry {
  std::string name;
  bool directory = false;
};

class FileLock {
 public:
  virtual ~FileLock() = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // True for an existing path that is not a directory.
  virtual bool Exists(const std::string& path) = 0;
  // Reads the whole file. False with a reason on failure.
  virtual bool ReadFile(const std::string& path, std::string* bytes, std::string* error) = 0;
  // Reads at most the first maxBytes bytes (a huge file is not read whole).
  virtual bool ReadFileStart(const std::string& path, std::size_t maxBytes, std::string* bytes,
                             std::string* error) {
    if (!ReadFile(path, bytes, error)) return false;
    if (bytes->size() > maxBytes) bytes->resize(maxBytes);
    return true;
  }
  // Writes the whole file. False with a reason: "Permission denied" for an existing file the
  // user may not write, "not a regular file" for anything but a regular file or a link to
  // one. A plain file of the user's own (one link, not reached through a symbolic link) is
  // replaced by a complete new one, so a failed write never destroys the previous file;
  // any other file is written in place, so its links, owner and mode stay.
  virtual bool WriteFile(const std::string& path, const std::string& bytes, std::string* error) = 0;
  // Keeps other programs that lock the same file out until the lock is gone: held across a
  // read, change and write back so that two updates at once do not lose one. Nothing when
  // there is no file to lock (or no other program to keep out).
  virtual std::unique_ptr<FileLock> LockForUpdate(const std::string& /*path*/) { return nullptr; }
  // Entries of a directory ("" = current): files matching the DOS mask (* and ?, case
  // ignored) and every sub-directory (".." included below the root); sorted by name.
  virtual std::vector<DirEntry> List(const std::string& dir, const std::string& mask) = 0;
};

// The names a DiskFileSystem is given: the program's own, code page 437 bytes as typed in the
// windows and stored in design files, or names as they are on disk (UTF-8), as a shell
// passes them to talverne-cli.
enum class NameBytes { CodePage437, AsOnDisk };

class DiskFileSystem : public FileSystem {
 public:
  explicit DiskFileSystem(NameBytes names = NameBytes::CodePage437) : names_(names) {}
  bool Exists(const std::string& path) override;
  bool ReadFile(const std::string& path, std::string* bytes, std::string* error) override;
  bool ReadFileStart(const std::string& path, std::size_t maxBytes, std::string* bytes,
                     std::string* error) override;
  bool WriteFile(const std::string& path, const std::string& bytes, std::string* error) override;
  std::unique_ptr<FileLock> LockForUpdate(const std::string& path) override;
  std::vector<DirEntry> List(const std::string& dir, const std::string& mask) override;

 private:
  std::string OnDisk(const std::string& name) const;
  NameBytes names_;
};

// The program's names are code page 437 bytes, as typed and shown; the disk's are UTF-8, as
// every other program reads them ("caf\x82.fil" is "café.fil" on disk).
std::string DiskNameOf(const std::string& programName);
// The program's name for a name on disk; false when it is no UTF-8 or holds a character
// code page 437 lacks (such a file could not be named back).
bool ProgramNameOf(const std::string& diskName, std::string* programName);

// Paths are plain keys; a directory exists when some file lies below it.
class MemoryFileSystem : public FileSystem {
 public:
  bool Exists(const std::string& path) override;
  bool ReadFile(const std::string& path, std::string* bytes, std::string* error) override;
  bool WriteFile(const std::string& path, const std::string& bytes, std::string* error) override;
  std::vector<DirEntry> List(const std::string& dir, const std::string& mask) override;
  std::map<std::string, std::string> files;  // path -> bytes
  bool readOnly = false;                      // every write fails
  int writes = 0;                             // successful writes, for tests
};

// While it lives, a write past the file-size limit (ulimit -f) fails with "File too large",
// as on a full disk, instead of ending the program by SIGXFSZ.
class FileSizeLimitGuard {
 public:
  FileSizeLimitGuard();
  ~FileSizeLimitGuard();
  FileSizeLimitGuard(const FileSizeLimitGuard&) = delete;
  FileSizeLimitGuard& operator=(const FileSizeLimitGuard&) = delete;

 private:
  void (*previous_)(int);
};

// DOS wildcard match, letter case ignored; blanks around the mask do not count, and a
// mask ending in ".*" also matches names without an extension.
bool MatchesMask(const std::string& name, const std::string& mask);
// File-name part and directory part of a path ("/" separated). The directory part has no
// trailing "/" except for the root itself; it is empty for a bare name.
std::string FileNamePart(const std::string& path);
std::string DirectoryPart(const std::string& path);
// Directory part joined with a name; an empty directory part adds no separator.
std::string JoinPath(const std::string& dir, const std::string& name);

}  // namespace talverne
