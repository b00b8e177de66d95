#include "platform/files.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <sstream>

#include "platform/printer.h"
#include "support/scratch_dir.h"
#include "support/unprivileged.h"

namespace talverne {
namespace {

TEST(MatchesMask, DosWildcards) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  };
  const Case kCases[] = {
      {"LOWPASS.FIL", "*.fil", true},   // case ignored
      {"lowpass.fil", "*.fil ", true},  // the program's own mask has a trailing blank
      {"lowpass.fi", "*.fil", false},
      {"lowpass.fil.bak", "*.fil", false},
      {"a.fil", "?.fil", true},
      {"ab.fil", "?.fil", false},
      {"net.CIR", "*.CIR", true},
      {"README", "*.*", true},  // DOS: "*.*" takes names without an extension
      {"README", "*.fil", false},
      {"x", "*", true},
      {"abc", "a*c", true},
      {"abxbc", "a*bc", true},  // the star must give back what it took
      {"abcd", "a*c", false},
      {"", "*", true},
      {"", "?", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " / " << c.mask;
}

TEST(PathParts, SplitAndJoin) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
  };
  const Case kCases[] = {
      {"design.fil", "", "design.fil"},
      {"work/design.fil", "work", "design.fil"},
      {"/home/u/design.fil", "/home/u", "design.fil"},
      {"/design.fil", "/", "design.fil"},
      {"work/", "work", ""},
      {"", "", ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(DirectoryPart(c.path), c.dir) << c.path;
    EXPECT_EQ(FileNamePart(c.path), c.name) << c.path;
  }
  EXPECT_EQ(JoinPath("", "Untitled.fil"), "Untitled.fil");  // never "/Untitled.fil"
  EXPECT_EQ(JoinPath("work", "a.fil"), "work/a.fil");
  EXPECT_EQ(JoinPath("/", "a.fil"), "/a.fil");
  EXPECT_EQ(JoinPath(DirectoryPart("/x/y/a.fil"), "b.CIR"), "/x/y/b.CIR");
}

TEST(DiskFileSystem, WriteReplacesAndReadsBack) {
  ScratchDir dir;
  DiskFileSystem fs;
  const std::string file = dir / "a.fil";
  std::string error;
  const std::string binary("\0\x01\xff\r\n", 5);
  ASSERT_TRUE(fs.WriteFile(file, binary, &error)) << error;
  EXPECT_TRUE(fs.Exists(file));
  ASSERT_TRUE(fs.WriteFile(file, "second", &error)) << error;
  std::string bytes;
  ASSERT_TRUE(fs.ReadFile(file, &bytes, &error));
  EXPECT_EQ(bytes, "second");
  ASSERT_TRUE(fs.ReadFileStart(file, 3, &bytes, &error));
  EXPECT_EQ(bytes, "sec");
  // No temporary file is left behind.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.fil"});
}

TEST(DiskFileSystem, WriteKeepsModeOfTheOldFile) {
  ScratchDir dir;
  DiskFileSystem fs;
  const std::string file = dir / "a.fil";
  ScratchDir::Write(file, "old");
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(fs.WriteFile(file, "new", nullptr));
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(DiskFileSystem, FailedWriteKeepsTheOldFileAndSaysWhy) {
  ScratchDir dir;
  DiskFileSystem fs;
  ScratchDir::Write(dir / "plain", "x");
  std::string error;
  EXPECT_FALSE(fs.WriteFile(dir / "missing/a.fil", "data", &error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(fs.WriteFile(dir / "plain/a.fil", "data", &error));
  EXPECT_EQ(error, "Not a directory");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"plain"}));
}

// A file-size limit fails the write part way, as a full disk does, even for root.
TEST(DiskFileSystem, WriteCutShortKeepsTheOldFile) {
  ScratchDir dir;
  DiskFileSystem fs;
  const std::string file = dir / "a.fil";
  ScratchDir::Write(file, "old");
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 1000;
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool written = fs.WriteFile(file, std::string(3579, 'x'), &error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "File too large");
  EXPECT_EQ(ScratchDir::Read(file), "old");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"a.fil"});  // the temporary file is gone
}

// Under a file-size limit (ulimit -f) the kernel ends a process that writes past it by
// SIGXFSZ unless the signal is ignored: a save or a print job must fail, not the program.
TEST(DiskFileSystem, FileSizeLimitFailsTheWriteNotTheProgram) {
  struct Case {
    const char* what;
    std::function<bool(const ScratchDir&, std::string*)> write;
  };
  const Case kCases[] = {
      {"design file", [](const ScratchDir& dir, std::string* error) {
         DiskFileSystem fs;
         return fs.WriteFile(dir / "a.fil", std::string(3579, 'x'), error);
       }},
      {"print job", [](const ScratchDir& dir, std::string* error) {
         ::unsetenv("TALVERNE_PRINTER");
         SystemPrinter printer(dir.path());
         return printer.Print(PrintJob{PrintJobKind::Report, std::string(3579, 'x'), nullptr}, error);
       }},
  };
  for (const Case& c : kCases) {
    ScratchDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_DFL);
      struct rlimit small {};
      ::getrlimit(RLIMIT_FSIZE, &small);
      small.rlim_cur = 1000;
      ::setrlimit(RLIMIT_FSIZE, &small);
      std::string error;
      const bool written = c.write(dir, &error);
      ::_exit(written ? 1 : error.find("File too large") != std::string::npos ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << c.what << ": ended by signal " << WTERMSIG(status);
    if (WIFEXITED(status)) { EXPECT_EQ(WEXITSTATUS(status), 0) << c.what; }
  }
}

// A device or a named pipe (-o /dev/stdout) is written to, never replaced by a plain file;
// a pipe nobody reads fails at once instead of waiting.
TEST(DiskFileSystem, ReadOnlyDirectoryRefusesAndKeepsTheOldFile) {
  ScratchDir dir;
  const std::string file = dir / "a.fil";
  ScratchDir::Write(file, "old");
  ASSERT_EQ(::chown(dir.path().c_str(), UnprivilegedUid(), UnprivilegedUid()), 0);
  ASSERT_EQ(::chown(file.c_str(), UnprivilegedUid(), UnprivilegedUid()), 0);
  ::chmod(dir.path().c_str(), 0555);
  const auto answer = AsUnprivilegedUser([&] {
    DiskFileSystem fs;
    std::string error;
    return fs.WriteFile(file, "new", &error) ? std::string("written") : error;
  });
  if (!answer.ran) GTEST_SKIP() << answer.text;
  EXPECT_EQ(answer.text, "Permission denied");
  EXPECT_EQ(ScratchDir::Read(file), "old");
}

// What a save may do to what it finds under the name, as a user without privileges would
// meet it: only the user's own plain file is replaced by a new one; a shared or linked file
// is written where it is; a protected file and anything that is no regular file are refused
// and stay exactly as they were.
TEST(DiskFileSystem, WriteRulesForEveryKindOfTarget) {
  ScratchDir dir;
  const uid_t user = UnprivilegedUid();
  const bool root = ::geteuid() == 0;
  ASSERT_EQ(::chown(dir.path().c_str(), user, user), 0);
  ::chmod(dir.path().c_str(), 01777);  // a shared folder
  auto own = [&](const std::string& name, mode_t mode) {
    ScratchDir::Write(dir / name, "old");
    ASSERT_EQ(::chown((dir / name).c_str(), user, user), 0);
    ::chmod((dir / name).c_str(), mode);
  };
  enum class After { Replaced, InPlace, Untouched };
  struct Case {
    const char* name;
    std::function<void()> setUp;
    const char* answer;  // "" = written
    After after;
  };
  const Case kCases[] = {
      {"own.fil", [&] { own("own.fil", 0640); }, "", After::Replaced},
      {"readonly.fil", [&] { own("readonly.fil", 0444); }, "Permission denied", After::Untouched},
      {"foreign.fil", [&] {
         ScratchDir::Write(dir / "foreign.fil", "old");
         ::chown((dir / "foreign.fil").c_str(), user - 1, user - 1);
         ::chmod((dir / "foreign.fil").c_str(), 0666);
       }, "", After::InPlace},
      {"linked.fil", [&] {
         own("linked.fil", 0644);
         ::link((dir / "linked.fil").c_str(), (dir / "other-name.fil").c_str());
       }, "", After::InPlace},
      {"symlink.fil", [&] {
         own("target.fil", 0644);
         ::symlink("target.fil", (dir / "symlink.fil").c_str());
       }, "", After::InPlace},
      {"fifo.fil", [&] { ::mkfifo((dir / "fifo.fil").c_str(), 0666); }, "not a regular file", After::Untouched},
      {"/dev/null", [] {}, "not a regular file", After::Untouched},
      {"dangling.fil", [&] { ::symlink("nowhere.fil", (dir / "dangling.fil").c_str()); }, "not a regular file",
       After::Untouched},
      {"loop.fil", [&] { ::symlink("loop.fil", (dir / "loop.fil").c_str()); }, "not a regular file", After::Untouched},
      {"folder", [&] { std::filesystem::create_directory(dir / "folder"); }, "not a regular file", After::Untouched},
  };
  auto pathOf = [&](const Case& c) { return c.name[0] == '/' ? std::string(c.name) : dir / c.name; };
  std::vector<struct stat> before;
  for (const Case& c : kCases) {
    c.setUp();
    struct stat st {};
    ::lstat(pathOf(c).c_str(), &st);
    before.push_back(st);
  }
  const auto answer = AsUnprivilegedUser([&] {
    DiskFileSystem fs;
    std::string answers;
    for (const Case& c : kCases) {
      std::string error;
      answers += (fs.WriteFile(pathOf(c), "new", &error) ? "" : error) + "\n";
    }
    return answers;
  });
  if (!answer.ran) GTEST_SKIP() << answer.text;
  std::vector<std::string> answers;
  std::stringstream lines(answer.text);
  for (std::string line; std::getline(lines, line);) answers.push_back(line);
  ASSERT_EQ(answers.size(), std::size(kCases)) << answer.text;

  for (std::size_t k = 0; k < std::size(kCases); ++k) {
    const Case& c = kCases[k];
    const std::string path = pathOf(c);
    if (!root && std::string(c.name) == "foreign.fil") {
      std::cout << "not run as root: no file of another owner to write\n";
      continue;
    }
    EXPECT_EQ(answers[k], c.answer) << c.name;
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0) << c.name;
    // Kind, owner and mode stay whatever happened.
    EXPECT_EQ(st.st_mode, before[k].st_mode) << c.name;
    EXPECT_EQ(st.st_uid, before[k].st_uid) << c.name;
    EXPECT_EQ(st.st_gid, before[k].st_gid) << c.name;
    if (c.after == After::Replaced) { EXPECT_NE(st.st_ino, before[k].st_ino) << c.name; }
    if (c.after != After::Replaced) { EXPECT_EQ(st.st_ino, before[k].st_ino) << c.name; }
    struct stat behind {};
    if (::stat(path.c_str(), &behind) == 0 && S_ISREG(behind.st_mode)) {
      EXPECT_EQ(ScratchDir::Read(path), c.after == After::Untouched ? "old" : "new") << c.name;
    }
  }
  // The other name of the linked file sees the new design too; nothing else appeared.
  EXPECT_EQ(ScratchDir::Read(dir / "other-name.fil"), "new");
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"dangling.fil", "fifo.fil", "folder", "foreign.fil", "linked.fil",
                                                    "loop.fil", "other-name.fil", "own.fil", "readonly.fil",
                                                    "symlink.fil", "target.fil"}));
}

// A save killed half way leaves its temporary; the next save of that file clears it, but
// never the temporary of a save still going on (it holds a lock on it).
TEST(DiskFileSystem, NextSaveRemovesTheLeftoversOfAKilledOne) {
  ScratchDir dir;
  DiskFileSystem fs;
  const std::string file = dir / "a.fil";
  ScratchDir::Write(file, "old");
  ScratchDir::Write(dir / ".a.fil.Xy12Zq", "half");   // a killed save's
  ScratchDir::Write(dir / ".a.fil.busy01", "going");  // a running save's
  ScratchDir::Write(dir / ".b.fil.Xy12Zq", "other");  // another file's
  const int busy = ::open((dir / ".a.fil.busy01").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  std::string error;
  EXPECT_TRUE(fs.WriteFile(file, "new", &error)) << error;
  ::close(busy);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{".a.fil.busy01", ".b.fil.Xy12Zq", "a.fil"}));
  EXPECT_EQ(ScratchDir::Read(file), "new");
}

// The temporary's name must fit wherever the target's own name does.
TEST(DiskFileSystem, NamesNearTheLengthLimitCanBeSaved) {
  for (const std::size_t length : {248u, 255u}) {
    ScratchDir dir;
    DiskFileSystem fs;
    const std::string file = dir / (std::string(length - 4, 'n') + ".fil");
    std::string error, bytes;
    ASSERT_TRUE(fs.WriteFile(file, "one", &error)) << length << ": " << error;
    ASSERT_TRUE(fs.WriteFile(file, "two", &error)) << length << ": " << error;
    ASSERT_TRUE(fs.ReadFile(file, &bytes, &error));
    EXPECT_EQ(bytes, "two");
    EXPECT_EQ(dir.Names().size(), 1u);
  }
}

TEST(DiskFileSystem, ReadFailures) {
  ScratchDir dir;
  DiskFileSystem fs;
  std::string bytes = "stale", error;
  EXPECT_FALSE(fs.ReadFile(dir / "none.fil", &bytes, &error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(fs.ReadFile(dir.path(), &bytes, &error));
  EXPECT_EQ(error, "Is a directory");
  EXPECT_FALSE(fs.Exists(dir.path()));
  EXPECT_FALSE(fs.Exists(""));
  // A named pipe matches a mask like any file; with nobody writing to it the read finds
  // nothing at once instead of waiting for a writer forever.
  ASSERT_EQ(::mkfifo((dir / "pipe.fil").c_str(), 0600), 0);
  EXPECT_TRUE(fs.Exists(dir / "pipe.fil"));
  bytes = "stale";
  EXPECT_TRUE(fs.ReadFileStart(dir / "pipe.fil", 3579, &bytes, &error)) << error;
  EXPECT_TRUE(bytes.empty());
}

TEST(DiskFileSystem, ListFilesByMaskAndEveryDirectory) {
  ScratchDir dir;
  DiskFileSystem fs;
  for (const char* name : {"b.fil", "A.FIL", "c.CIR", "notes"}) ScratchDir::Write(dir / name, "");
  std::filesystem::create_directory(dir / "designs.old");
  const auto entries = fs.List(dir.path(), "*.fil ");
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name + (e.directory ? "/" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"../", "A.FIL", "b.fil", "designs.old/"}));
}

// Names typed in the program are code page 437 ("\x82" is é); on disk they are UTF-8, so
// other programs see the same name and the pick shows what was typed.
TEST(DiskFileSystem, NamesAreCodePage437InTheProgramAndUtf8OnDisk) {
  ScratchDir dir;
  DiskFileSystem fs;
  std::string error;
  ASSERT_TRUE(fs.WriteFile(dir / "caf\x82.fil", "x", &error)) << error;
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"caf\u00e9.fil"});
  EXPECT_TRUE(fs.Exists(dir / "caf\x82.fil"));
  std::string bytes;
  ASSERT_TRUE(fs.ReadFile(dir / "caf\x82.fil", &bytes, &error)) << error;
  EXPECT_EQ(bytes, "x");
  std::filesystem::create_directory(dir / "\u03a9 sub");  // Ω is 0xEA
  ScratchDir::Write(dir / "\u03a9 sub/\u2591.fil", "y");  // ░ is 0xB0
  ScratchDir::Write(dir / "\u65e5.fil", "");                  // no code page 437 character
  ScratchDir::Write(dir / "bad\xe9.fil", "");                 // no UTF-8
  std::vector<std::string> names;
  for (const auto& e : fs.List(dir.path(), "*.fil")) names.push_back(e.name + (e.directory ? "/" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"../", "caf\x82.fil", "\xea sub/"}));
  names.clear();
  for (const auto& e : fs.List(dir / "\xea sub", "*.fil")) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"..", "\xb0.fil"}));
  ASSERT_TRUE(fs.ReadFile(dir / "\xea sub/\xb0.fil", &bytes, &error)) << error;
  EXPECT_EQ(bytes, "y");
}

TEST(MemoryFileSystem, ReadWriteListAndReadOnly) {
  MemoryFileSystem fs;
  std::string error, bytes;
  ASSERT_TRUE(fs.WriteFile("a.fil", "one", &error));
  ASSERT_TRUE(fs.WriteFile("sub/b.fil", "two", &error));
  ASSERT_TRUE(fs.WriteFile("sub/deep/c.fil", "three", &error));
  EXPECT_TRUE(fs.Exists("sub/b.fil"));
  EXPECT_FALSE(fs.Exists("sub"));
  ASSERT_TRUE(fs.ReadFileStart("sub/deep/c.fil", 2, &bytes, &error));
  EXPECT_EQ(bytes, "th");
  EXPECT_FALSE(fs.ReadFile("none", &bytes, &error));

  const auto top = fs.List("", "*.FIL");
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].name, "a.fil");
  EXPECT_FALSE(top[0].directory);
  EXPECT_EQ(top[1].name, "sub");
  EXPECT_TRUE(top[1].directory);
  const auto sub = fs.List("sub", "*.fil");
  ASSERT_EQ(sub.size(), 2u);
  EXPECT_EQ(sub[0].name, "b.fil");
  EXPECT_EQ(sub[1].name, "deep");

  fs.readOnly = true;
  EXPECT_FALSE(fs.WriteFile("a.fil", "changed", &error));
  EXPECT_EQ(error, "Read-only file system");
  EXPECT_EQ(fs.files["a.fil"], "one");
  EXPECT_EQ(fs.writes, 3);
}

}  // namespace
}  // namespace talverne
