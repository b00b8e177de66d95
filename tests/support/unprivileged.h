#pragma once
// Runs a piece of a test as a user without privileges, in a child process: tests run as root
// here and in CI, and root writes through every permission a test wants to see respected.
//
//   const auto answer = AsUnprivilegedUser([] { return std::string("what the child saw"); });
//   if (!answer.ran) GTEST_SKIP() << answer.text;   // the reason it could not run
//
// Under root the child drops to nobody (uid and gid 65534) as setpriv would: supplementary
// groups first, then the group, then the user. Otherwise the child runs as the user itself.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace talverne {

inline constexpr uid_t kUnprivilegedId = 65534;

struct UnprivilegedAnswer {
  bool ran = false;
  std::string text;  // what the body returned, or why it could not run
};

// The id the body runs under.
inline uid_t UnprivilegedUid() { return ::geteuid() == 0 ? kUnprivilegedId : ::geteuid(); }

inline UnprivilegedAnswer AsUnprivilegedUser(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return {false, "no pipe to the child"};
  const pid_t child = ::fork();
  if (child < 0) return {false, "cannot fork"};
  if (child == 0) {
    ::close(fds[0]);
    std::string text;
    char status = 'r';
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0 ||
                             ::setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0)) {
      status = 's';
      text = "cannot drop to an unprivileged user (uid 65534) here";
    } else {
      text = body();
    }
    const std::string out = status + text;
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);  // no test teardown in the child
  }
  ::close(fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (out.empty()) return {true, "(the child ended without an answer)"};  // fails the test
  return {out[0] == 'r', out.substr(1)};
}

}  // namespace talverne
