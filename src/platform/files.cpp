// Disk and in-memory file systems, DOS masks and path helpers.

#include "platform/files.h"
#include "platform/posix_io.h"
#include "platform/screen.h"

#include <dirent.h>
#include <fcntl.h>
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


// Without O_NONBLOCK a pipe nobody reads would stall the program in open; once open, the
// writes may wait for the reader. A reader that goes away fails the write with EPIPE.
bool WriteInPlace(const std::string& target, const std::string& bytes, std::string* error) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    SetError(error, Reason());
    return false;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  int writeError = 0;
  bool ok = WriteAll(fd, bytes, &writeError);
  ::sigaction(SIGPIPE, &previous, nullptr);
  if (::close(fd) != 0 && ok) {
    ok = false;
    writeError = errno;
  }
  if (!ok) SetError(error, std::strerror(writeError));
  return ok;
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

bool DiskFileSystem::WriteFile(const std::string& programName, const std::string& bytes, std::string* error) {
  const std::string path = OnDisk(programName);
  if (path.empty()) {
    SetError(error, std::strerror(ENOENT));
    return false;
  }
  // Replace the file a symbolic link points to, not the link.
  std::string target = path;
  struct stat lst {};
  if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;
  }
  struct stat old {};
  const bool hadOld = ::stat(target.c_str(), &old) == 0;
  if (hadOld && S_ISDIR(old.st_mode)) {
    SetError(error, std::strerror(EISDIR));
    return false;
  }
  // A device or a named pipe (-o /dev/stdout) takes the bytes themselves: renaming a
  // temporary file over it would put a plain file in its place.
  if (hadOld && !S_ISREG(old.st_mode)) return WriteInPlace(target, bytes, error);

  std::string temp = JoinPath(DirectoryPart(target), "." + FileNamePart(target) + ".XXXXXX");
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    SetError(error, Reason());
    return false;
  }
  temp = name.data();

  mode_t mode;
  if (hadOld) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  (void)::fchmod(fd, mode);  // a mode we cannot set is no reason to fail the write
  const FileSizeLimitGuard limit;
  int writeError = 0;
  bool ok = WriteAll(fd, bytes, &writeError) && ::fsync(fd) == 0;
  int savedErrno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    savedErrno = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    savedErrno = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    SetError(error, std::strerror(savedErrno));
  }
  return ok;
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
