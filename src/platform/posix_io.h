#pragma once
// Small POSIX helpers shared by the file system and the printer.

#include <unistd.h>

#include <cerrno>
#include <string>

namespace talverne {

// Writes all of bytes to fd, retrying short writes and interruptions. On failure *error
// (and errno) hold the reason.
inline bool WriteAll(int fd, const std::string& bytes, int* error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace talverne
