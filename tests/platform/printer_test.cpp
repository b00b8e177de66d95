#include "platform/printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "platform/graphics.h"
#include "support/printer_setting.h"
#include "support/scratch_dir.h"

namespace talverne {
namespace {

PrintJob Report(const std::string& bytes) { return PrintJob{PrintJobKind::Report, bytes, nullptr}; }

TEST(SystemPrinter, EachJobToTheNextNumberedFile) {
  for (const char* setting : {static_cast<const char*>(nullptr), ""}) {  // unset and empty alike
    PrinterSetting printer(setting);
    ScratchDir dir;
    SystemPrinter p(dir.path());
    std::string error;
    ASSERT_TRUE(p.Print(Report("first\r\n\f"), &error)) << error;
    EXPECT_EQ(p.LastFile(), dir / "PRN-001.txt");
    ScratchDir::Write(dir / "PRN-007.pcl", "");  // numbers count up past existing files
    ASSERT_TRUE(p.Print(Report("second"), &error)) << error;
    EXPECT_EQ(ScratchDir::Read(dir / "PRN-001.txt"), "first\r\n\f");
    EXPECT_EQ(ScratchDir::Read(dir / "PRN-008.txt"), "second");
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"PRN-001.txt", "PRN-007.pcl", "PRN-008.txt"}));
  }
}

TEST(SystemPrinter, HardCopyWritesPclWithPngBeside) {
  PrinterSetting printer(nullptr);
  ScratchDir dir;
  ScratchDir::Write(dir / "PRN-001.txt", "");
  GraphicsDevice screen;
  SystemPrinter p(dir.path());
  std::string error;
  const std::string pcl("\x1b*t75R\x1b*r0A", 11);
  ASSERT_TRUE(p.Print(PrintJob{PrintJobKind::HardCopy, pcl, &screen}, &error)) << error;
  EXPECT_EQ(ScratchDir::Read(dir / "PRN-002.pcl"), pcl);
  EXPECT_EQ(ScratchDir::Read(dir / "PRN-002.png").substr(1, 3), "PNG");
}

TEST(SystemPrinter, UnwritableDirectoryIsAFailedJob) {
  PrinterSetting printer(nullptr);
  ScratchDir dir;
  SystemPrinter p(dir / "missing");
  std::string error;
  EXPECT_FALSE(p.Print(Report("x"), &error));
  EXPECT_EQ(error, dir / "missing/PRN-001.txt" + ": No such file or directory");
}

TEST(SystemPrinter, CommandReceivesTheJobOnItsInput) {
  ScratchDir dir;
  const std::string out = dir / "received";
  PrinterSetting printer(("cat > '" + out + "'").c_str());
  SystemPrinter p(dir.path());
  std::string error;
  const std::string big(200000, 'x');  // more than a pipe holds
  ASSERT_TRUE(p.Print(Report(big + "\r\n\f"), &error)) << error;
  EXPECT_EQ(ScratchDir::Read(out), big + "\r\n\f");
  EXPECT_TRUE(p.LastFile().empty());
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"received"});  // no PRN file
}

TEST(SystemPrinter, FailingCommandIsAFailedJob) {
  struct Case {
    const char* command;
    const char* error;
  };
  const Case kCases[] = {
      {"cat >/dev/null; exit 3", "print command exit status 3"},
      {"echo 'lp: no such printer' >&2; exit 1", "print command exit status 1: lp: no such printer"},
      {"no-such-print-command-here", "print command exit status 127: "},  // and the shell's complaint
      {"kill -9 $$", "print command ended by signal 9"},
  };
  for (const Case& c : kCases) {
    PrinterSetting printer(c.command);
    SystemPrinter p;
    std::string error;
    EXPECT_FALSE(p.Print(Report(std::string(100000, 'y')), &error)) << c.command;
    EXPECT_EQ(error.substr(0, std::strlen(c.error)), c.error);
  }
}

TEST(SystemPrinter, CommandThatStopsReadingEarlyIsJudgedByItsStatus) {
  PrinterSetting printer("head -c 10 >/dev/null");
  SystemPrinter p;
  std::string error;
  EXPECT_TRUE(p.Print(Report(std::string(1 << 20, 'z')), &error)) << error;
}

// Plays the screen's part: counts what it is told, and presses Esc at the look given.
struct WatchProbe : PrintWatch {
  int escAtLook = -1;
  int unfinished = 0, finished = 0, looks = 0;
  long long waitedMs = 0;
  void Unfinished() override { ++unfinished; }
  bool EscWithin(int ms) override {
    waitedMs += ms;
    return looks++ == escAtLook;
  }
  void Finished() override { ++finished; }
};

// True once the process is gone (or only a zombie waiting for its parent).
bool Gone(pid_t pid) {
  for (int k = 0; k < 200; ++k) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    if (!(stat >> pidText >> name >> state) || state == "Z") return true;
    ::usleep(10000);
  }
  return false;
}

// A command that never reads can hold neither the program nor the job: Esc, or 30 s by the
// program's clock without it reading, kill it and all it started, and the job fails.
TEST(SystemPrinter, CommandThatNeverReadsIsEndedAndTheJobFails) {
  struct Case {
    const char* what;
    int escAtLook;
    const char* error;
  };
  const Case kCases[] = {
      {"Esc", 2, "print job cancelled"},
      {"30 s", -1, "print command did not respond for 30 s"},
  };
  for (const Case& c : kCases) {
    ScratchDir dir;
    const std::string pids = dir / "pids";
    PrinterSetting printer(("sleep 1000 & echo $$ $! > '" + pids + "'; wait").c_str());
    WatchProbe watch;
    watch.escAtLook = c.escAtLook;
    SystemPrinter p;
    std::string error;
    PrintJob job = Report(std::string(1 << 20, 'h'));  // far more than a pipe holds
    job.watch = &watch;
    EXPECT_FALSE(p.Print(job, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    EXPECT_EQ(watch.unfinished, 1) << c.what;
    EXPECT_EQ(watch.finished, 1) << c.what;
    // All but the first moments (by the wall clock, before the notice) on the watch.
    if (c.escAtLook < 0) { EXPECT_GE(watch.waitedMs, 29000) << c.what; }
    std::ifstream in(pids);
    pid_t shell = 0, sleeper = 0;
    ASSERT_TRUE(in >> shell >> sleeper) << c.what;
    EXPECT_TRUE(Gone(shell)) << c.what;
    EXPECT_TRUE(Gone(sleeper)) << c.what;
  }
}

// A command slower than the first look still gets the whole job, with the notice meanwhile.
TEST(SystemPrinter, SlowCommandGetsTheWholeJobWhileTheNoticeShows) {
  ScratchDir dir;
  const std::string out = dir / "received";
  PrinterSetting printer(("sleep 0.5; cat > '" + out + "'").c_str());
  WatchProbe watch;
  SystemPrinter p;
  std::string error;
  const std::string big(300000, 'x');
  PrintJob job = Report(big);
  job.watch = &watch;
  ASSERT_TRUE(p.Print(job, &error)) << error;
  EXPECT_EQ(ScratchDir::Read(out), big);
  EXPECT_EQ(watch.unfinished, 1);
  EXPECT_EQ(watch.finished, 1);
}

TEST(SystemPrinter, NumbersGoOnPastPrn999) {
  PrinterSetting printer(nullptr);
  ScratchDir dir;
  ScratchDir::Write(dir / "PRN-999.pcl", "");
  SystemPrinter p(dir.path());
  std::string error;
  ASSERT_TRUE(p.Print(Report("a"), &error)) << error;
  EXPECT_EQ(p.LastFile(), dir / "PRN-1000.txt");
  ASSERT_TRUE(p.Print(Report("b"), &error)) << error;
  EXPECT_EQ(p.LastFile(), dir / "PRN-1001.txt");
}

TEST(MemoryPrinter, KeepsJobsOrFails) {
  MemoryPrinter p;
  std::string error;
  EXPECT_TRUE(p.Print(Report("abc"), &error));
  ASSERT_EQ(p.jobs.size(), 1u);
  EXPECT_EQ(p.jobs[0].bytes, "abc");
  p.fail = true;
  EXPECT_FALSE(p.Print(Report("def"), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(p.jobs.size(), 1u);
}

}  // namespace
}  // namespace talverne
