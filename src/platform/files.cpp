// Disk and in-memory file systems, DOS masks and path helpers.

#include "platform/files.h"
#include "platform/posix_io.h"
#include "platform/screen.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>

namespace talverne {

namespace {

std::string Reason() { return std::strerror(errno); }

void SetError(std::string* error, const std::string& reason) {
  if (error != nullptr) *error = reason;
}

bool SameLetter(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Glob match with backtracking over the last '*' only: linear enough for file names.
bool Glob(const std::string& name, const std::string& mask) {
  std::size_t n = 0, m = 0;
  std::size_t starMask = std::string::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || (mask[m] != '*' && SameLetter(mask[m], name[n])))) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(' ');
  return s.substr(first, last - first + 1);
}

void SortEntries(std::vector<DirEntry>& entries) {
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
}

}  // namespace

std::string DiskNameOf(const std::string& name) {
  std::string out;
  for (const char c : name) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80) {
      out += c;
      continue;
    }
    const char32_t u = Cp437ToUnicode(b);
    if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    }
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
  return out;
}

bool ProgramNameOf(const std::string& name, std::string* out) {
  out->clear();
  for (std::size_t i = 0; i < name.size();) {
    const auto b = static_cast<std::uint8_t>(name[i]);
    if (b < 0x80) {
      *out += name[i++];
      continue;
    }
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= name.size()) return false;
    char32_t u = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      const auto c = static_cast<std::uint8_t>(name[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      u = (u << 6) | (c & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    int byte = -1;
    for (int cp = 0x80; cp <= 0xFF && byte < 0; ++cp) {
      if (Cp437ToUnicode(static_cast<std::uint8_t>(cp)) == u) byte = cp;
    }
    if (byte < 0) return false;
    *out += static_cast<char>(byte);
  }
  return true;
}

FileSizeLimitGuard::FileSizeLimitGuard() : previous_(std::signal(SIGXFSZ, SIG_IGN)) {}

FileSizeLimitGuard::~FileSizeLimitGuard() {
  if (previous_ != SIG_ERR) std::signal(SIGXFSZ, previous_);
}

bool MatchesMask(const std::string& name, const std::string& mask) {
  const std::string m = Trim(mask);
  if (Glob(name, m)) return true;
  // "*.*" and "NAME.*" also take names without any extension, as DOS did.
  if (m.size() >= 2 && m.compare(m.size() - 2, 2, ".*") == 0 && name.find('.') == std::string::npos) {
    return Glob(name, m.substr(0, m.size() - 2));
  }
  return false;
}

std::string FileNamePart(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryPart(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// ---------------------------------------------------------------- disk

std::string DiskFileSystem::OnDisk(const std::string& name) const {
  return names_ == NameBytes::AsOnDisk ? name : DiskNameOf(name);
}

bool DiskFileSystem::Exists(const std::string& programName) {
  const std::string path = OnDisk(programName);
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DiskFileSystem::ReadFile(const std::string& path, std::string* bytes, std::string* error) {
  return ReadFileStart(path, std::numeric_limits<std::size_t>::max(), bytes, error);
}

bool DiskFileSystem::ReadFileStart(const std::string& programName, std::size_t maxBytes, std::string* bytes,
                                   std::string* error) {
  const std::string path = OnDisk(programName);
  bytes->clear();
  // Non-blocking: a named pipe without a writer must not stall the program. Regular files
  // read the same either way.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    SetError(error, Reason());
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetError(error, std::strerror(EISDIR));
    return false;
  }
  char buffer[65536];
  while (bytes->size() < maxBytes) {
    const std::size_t want = std::min(sizeof buffer, maxBytes - bytes->size());
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, Reason());
      ::close(fd);
      bytes->clear();
      return false;
    }
    if (n == 0) break;
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

namespace {

constexpr const char* kNotRegular = "not a regular file";

// The temporary of a save sits beside its target: "." + the name (cut short, so that a name
// near the length limit still leaves room) + "." + six random characters. It is locked while
// in use, so the next save of the file can tell the leftovers of a killed save from the
// temporaries of a save in progress.
std::string TemporaryPrefix(const std::string& target) {
  constexpr std::size_t kKeep = 200;
  const std::string name = FileNamePart(target);
  return "." + name.substr(0, kKeep) + ".";
}

void RemoveStaleTemporaries(const std::string& target) {
  const std::string dir = DirectoryPart(target);
  const std::string prefix = TemporaryPrefix(target);
  DIR* handle = ::opendir(dir.empty() ? "." : dir.c_str());
  if (handle == nullptr) return;
  while (const dirent* e = ::readdir(handle)) {
    const std::string name = e->d_name;
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string path = JoinPath(dir, name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    // Only a save that died leaves its temporary unlocked.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
  ::closedir(handle);
}

bool Fail(std::string* error, int code) {
  SetError(error, std::strerror(code));
  return false;
}

// Writes and syncs; the descriptor stays open.
bool WriteAndSync(int fd, const std::string& bytes, int* code) {
  const FileSizeLimitGuard limit;
  if (!WriteAll(fd, bytes, code)) return false;
  if (::fsync(fd) == 0) return true;
  *code = errno;
  return false;
}

bool CloseChecked(int fd, bool ok, int* code) {
  if (::close(fd) != 0 && ok) {
    *code = errno;
    return false;
  }
  return ok;
}

// Truncates and writes the open file itself: links, owner and mode stay as they are.
bool WriteInPlace(int fd, const std::string& bytes, std::string* error) {
  int code = 0;
  if (::ftruncate(fd, 0) != 0) {
    code = errno;
    ::close(fd);
    return Fail(error, code);
  }
  return CloseChecked(fd, WriteAndSync(fd, bytes, &code), &code) || Fail(error, code);
}

// A new file under the target's name, renamed over it only once it is complete. With an old
// file the temporary takes its mode and owner first; false in *ownerKept when the owner could
// not be copied (nothing is written then).
bool ReplaceAtomically(const std::string& target, const struct stat* old, const std::string& bytes,
                       std::string* error, bool* ownerKept) {
  *ownerKept = true;
  RemoveStaleTemporaries(target);
  std::string temp = JoinPath(DirectoryPart(target), TemporaryPrefix(target) + "XXXXXX");
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Fail(error, errno);
  ::flock(fd, LOCK_EX | LOCK_NB);
  mode_t mode;
  if (old != nullptr) {
    mode = old->st_mode & 07777;
    if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
      ::close(fd);
      ::unlink(temp.c_str());
      *ownerKept = false;
      return false;
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  (void)::fchmod(fd, mode);  // a mode we cannot set is no reason to fail the write
  int code = 0;
  bool ok = WriteAndSync(fd, bytes, &code);
  // Renamed while still open, so still locked: another save never takes it for a leftover.
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    code = errno;
  }
  ok = CloseChecked(fd, ok, &code);
  if (!ok) {
    ::unlink(temp.c_str());
    return Fail(error, code);
  }
  return true;
}

}  // namespace

// A save must not take more than the user could do with the file by hand: a file the user may
// not write is refused, a shared or linked one is written where it is, and only a plain file
// of the user's own is replaced by a new one (so a failed write leaves the old one whole).
// Anything but a regular file is refused before it is opened: a FIFO would block, a device
// would be replaced.
bool DiskFileSystem::WriteFile(const std::string& programName, const std::string& bytes, std::string* error) {
  const std::string path = OnDisk(programName);
  if (path.empty()) return Fail(error, ENOENT);
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) {
    if (errno != ENOENT) return Fail(error, errno);
    bool ownerKept = true;
    return ReplaceAtomically(path, nullptr, bytes, error, &ownerKept);
  }
  const bool throughLink = S_ISLNK(link.st_mode);
  struct stat st = link;
  // A dangling link or a loop has no file behind it at all.
  if ((throughLink && ::stat(path.c_str(), &st) != 0) || !S_ISREG(st.st_mode)) {
    SetError(error, kNotRegular);
    return false;
  }
  // O_NONBLOCK: should a FIFO have been put in the file's place meanwhile, the open fails
  // instead of waiting for a reader; what was opened is checked again below.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENXIO) return Fail(error, errno);
    SetError(error, kNotRegular);
    return false;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    SetError(error, kNotRegular);
    return false;
  }
  if (!throughLink && opened.st_nlink == 1 && opened.st_uid == ::geteuid() && opened.st_ino == st.st_ino &&
      opened.st_dev == st.st_dev) {
    ::close(fd);
    bool ownerKept = true;
    if (ReplaceAtomically(path, &opened, bytes, error, &ownerKept)) return true;
    if (ownerKept) return false;
    // The file's group is one the user cannot give a new file: write the file itself.
    const int again = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (again < 0) return Fail(error, errno);
    return WriteInPlace(again, bytes, error);
  }
  return WriteInPlace(fd, bytes, error);
}

namespace {

class DiskFileLock : public FileLock {
 public:
  explicit DiskFileLock(int fd) : fd_(fd) {}
  ~DiskFileLock() override { ::close(fd_); }  // closing drops the lock

 private:
  int fd_;
};

}  // namespace

std::unique_ptr<FileLock> DiskFileSystem::LockForUpdate(const std::string& programName) {
  const std::string path = OnDisk(programName);
  // Another program may hold the lock for a while, never for ever: after some seconds the
  // update goes on without it rather than hang.
  constexpr int kTries = 500, kPauseUs = 10000;
  for (int tries = 0; tries < kTries; ++tries) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat held {}, now {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // A save that replaced the file meanwhile left this lock on the old one.
      if (::stat(path.c_str(), &now) == 0 && now.st_ino == held.st_ino && now.st_dev == held.st_dev) {
        return std::make_unique<DiskFileLock>(fd);
      }
    }
    ::close(fd);
    ::usleep(kPauseUs);
  }
  return nullptr;
}

std::vector<DirEntry> DiskFileSystem::List(const std::string& dir, const std::string& mask) {
  std::vector<DirEntry> entries;
  const std::string where = dir.empty() ? "." : OnDisk(dir);
  DIR* handle = ::opendir(where.c_str());
  if (handle == nullptr) return entries;
  char resolved[PATH_MAX];
  const bool atRoot = ::realpath(where.c_str(), resolved) != nullptr && std::strcmp(resolved, "/") == 0;
  while (const dirent* e = ::readdir(handle)) {
    std::string name;
    if (std::strcmp(e->d_name, ".") == 0) continue;
    if (names_ == NameBytes::AsOnDisk) {
      name = e->d_name;
    } else if (!ProgramNameOf(e->d_name, &name)) {
      continue;
    }
    struct stat st {};
    if (::stat(JoinPath(where, e->d_name).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (name == ".." && atRoot) continue;
      entries.push_back({name, true});
    } else if (MatchesMask(name, mask)) {
      entries.push_back({name, false});
    }
  }
  ::closedir(handle);
  SortEntries(entries);
  return entries;
}

// ---------------------------------------------------------------- memory

bool MemoryFileSystem::Exists(const std::string& path) { return files.count(path) != 0; }

bool MemoryFileSystem::ReadFile(const std::string& path, std::string* bytes, std::string* error) {
  const auto it = files.find(path);
  if (it == files.end()) {
    bytes->clear();
    SetError(error, std::strerror(ENOENT));
    return false;
  }
  *bytes = it->second;
  return true;
}

bool MemoryFileSystem::WriteFile(const std::string& path, const std::string& bytes, std::string* error) {
  if (readOnly) {
    SetError(error, std::strerror(EROFS));
    return false;
  }
  if (path.empty()) {
    SetError(error, std::strerror(ENOENT));
    return false;
  }
  files[path] = bytes;
  ++writes;
  return true;
}

std::vector<DirEntry> MemoryFileSystem::List(const std::string& dir, const std::string& mask) {
  std::vector<DirEntry> entries;
  std::set<std::string> dirs;
  for (const auto& [path, bytes] : files) {
    const std::string parent = DirectoryPart(path);
    if (parent == dir) {
      if (MatchesMask(FileNamePart(path), mask)) entries.push_back({FileNamePart(path), false});
      continue;
    }
    // A file deeper below dir makes the first directory on its way an entry.
    const std::string prefix = dir.empty() ? "" : JoinPath(dir, "");
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = path.substr(prefix.size());
    const auto slash = rest.find('/');
    if (slash != std::string::npos && slash > 0) dirs.insert(rest.substr(0, slash));
  }
  for (const auto& d : dirs) entries.push_back({d, true});
  SortEntries(entries);
  return entries;
}

}  // namespace talverne
