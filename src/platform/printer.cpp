// The system printer: print jobs as numbered files, or piped to the user's print command.

#include "platform/printer.h"
#include "platform/posix_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "platform/graphics.h"

namespace talverne {

namespace {

std::string Reason(int error) { return std::strerror(error); }

// Highest nnn of the PRN-nnn.* files in the directory, 0 when there is none.
int HighestJobNumber(const std::string& directory) {
  DIR* handle = ::opendir(directory.empty() ? "." : directory.c_str());
  if (handle == nullptr) return 0;
  int highest = 0;
  while (const dirent* e = ::readdir(handle)) {
    const char* name = e->d_name;
    if (std::strncmp(name, "PRN-", 4) != 0) continue;
    char* end = nullptr;
    const long n = std::strtol(name + 4, &end, 10);
    if (end == name + 4 || *end != '.' || n <= 0 || n > 999999) continue;
    if (n > highest) highest = static_cast<int>(n);
  }
  ::closedir(handle);
  return highest;
}

std::string JobName(int number, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "PRN-%03d.%s", number, extension);
  return name;
}

// First line of what the command wrote to its standard error, for the warning.
std::string FirstLine(int fd) {
  std::string text;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[512];
  ssize_t n;
  while (text.size() < 200 && (n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, n);
  const auto end = text.find_first_of("\r\n");
  if (end != std::string::npos) text.resize(end);
  return text.substr(0, 200);
}

constexpr int kGiveUpMs = 30000;  // without the command reading or ending
constexpr int kGraceMs = 300;     // of the wall clock, before the user is told and Esc counts
constexpr int kSliceMs = 5;       // the wall clock the command gets between two looks
constexpr int kStepMs = 250;      // of the program's clock per look while the user is told

long long WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void EndCommand(pid_t pid) {
  ::kill(-pid, SIGKILL);  // the shell and whatever it started
  ::kill(pid, SIGKILL);
}

bool RunPrintCommand(const std::string& command, const std::string& bytes, PrintWatch* watch, std::string* error) {
  int in[2];
  if (::pipe2(in, O_CLOEXEC) != 0) {
    *error = Reason(errno);
    return false;
  }
  // Only our end waits for nobody; the command reads as commands do.
  ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);
  FILE* errors = std::tmpfile();
  const int errFd = errors != nullptr ? ::fileno(errors) : -1;
  const pid_t pid = ::fork();
  if (pid < 0) {
    *error = Reason(errno);
    ::close(in[0]);
    ::close(in[1]);
    if (errors != nullptr) std::fclose(errors);
    return false;
  }
  if (pid == 0) {
    // A group of its own, so that a cancelled job ends everything the command started.
    ::setpgid(0, 0);
    // The job goes to standard input; nothing may reach the screen.
    ::dup2(in[0], 0);
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, 1);
    ::dup2(errFd >= 0 ? errFd : null, 2);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::setpgid(pid, pid);  // also here: whichever runs first
  ::close(in[0]);

  // A command that stops reading early is judged by its exit status, not by SIGPIPE.
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);

  std::size_t done = 0;
  int writeError = 0, status = 0;
  bool open = true, ended = false, told = false;
  const char* stopped = nullptr;
  const long long start = WallMs();
  int idleMs = 0;
  while (!ended && stopped == nullptr) {
    bool progress = false;
    while (open && done < bytes.size()) {
      const ssize_t n = ::write(in[1], bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        progress = true;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        if (n < 0 && errno != EAGAIN) {
          writeError = errno == EPIPE ? 0 : errno;  // EPIPE: it stopped reading; its status tells
          ::close(in[1]);
          open = false;
        }
        break;
      }
    }
    if (open && done == bytes.size()) {
      ::close(in[1]);
      open = false;
    }
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) {
      if (r < 0) status = -1;
      ended = true;
      break;
    }
    if (progress) idleMs = 0;
    struct pollfd out {in[1], POLLOUT, 0};
    const long long before = WallMs();
    ::poll(&out, open ? 1 : 0, kSliceMs);
    if (watch != nullptr && WallMs() - start >= kGraceMs) {
      if (!told) watch->Unfinished();
      told = true;
      if (watch->EscWithin(kStepMs)) stopped = "print job cancelled";
      idleMs += kStepMs;
    } else {
      idleMs += static_cast<int>(WallMs() - before);
    }
    if (stopped == nullptr && idleMs >= kGiveUpMs) stopped = "print command did not respond for 30 s";
  }
  if (open) ::close(in[1]);
  if (stopped != nullptr) {
    EndCommand(pid);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
  if (told) watch->Finished();

  std::string detail = errFd >= 0 ? FirstLine(errFd) : std::string();
  if (errors != nullptr) std::fclose(errors);
  if (!detail.empty()) detail = ": " + detail;

  if (stopped != nullptr) {
    *error = stopped;
    return false;
  }
  if (writeError != 0) {
    *error = "print command: " + Reason(writeError);
    return false;
  }
  if (status == -1) {
    *error = "print command: " + Reason(ECHILD);
    return false;
  }
  if (WIFSIGNALED(status)) {
    *error = "print command ended by signal " + std::to_string(WTERMSIG(status)) + detail;
    return false;
  }
  if (WEXITSTATUS(status) != 0) {
    *error = "print command exit status " + std::to_string(WEXITSTATUS(status)) + detail;
    return false;
  }
  return true;
}

}  // namespace

bool SystemPrinter::Print(const PrintJob& job, std::string* error) {
  std::string reason;
  lastFile_.clear();
  const char* command = std::getenv("TALVERNE_PRINTER");
  if (command != nullptr && *command != '\0') {
    if (RunPrintCommand(command, job.bytes, job.watch, &reason)) return true;
    if (error != nullptr) *error = reason;
    return false;
  }

  const char* extension = job.kind == PrintJobKind::Report ? "txt" : "pcl";
  int number = HighestJobNumber(directory_) + 1;
  std::string path;
  int fd = -1;
  // O_EXCL: a job never overwrites an earlier one, even one written meanwhile.
  for (int tries = 0; tries < 100; ++tries) {
    path = JoinPath(directory_, JobName(number, extension));
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) break;
    ++number;
  }
  if (fd < 0) {
    if (error != nullptr) *error = path + ": " + Reason(errno);
    return false;
  }
  const FileSizeLimitGuard limit;
  int writeError = 0;
  bool ok = WriteAll(fd, job.bytes, &writeError);
  if (::close(fd) != 0 && ok) {
    ok = false;
    writeError = errno;
  }
  if (!ok) {
    ::unlink(path.c_str());
    if (error != nullptr) *error = path + ": " + Reason(writeError);
    return false;
  }
  lastFile_ = path;
  if (job.kind == PrintJobKind::HardCopy && job.screen != nullptr) {
    const std::string png = JoinPath(directory_, JobName(number, "png"));
    if (!WriteGraphicsPng(*job.screen, png, &reason)) {
      if (error != nullptr) *error = png + ": " + reason;
      return false;
    }
  }
  return true;
}

}  // namespace talverne
