#include "platform/printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>

#include "platform/graphics.h"
#include "support/scratch_dir.h"

namespace talverne {
namespace {

// Sets TALVERNE_PRINTER for one test and restores what was there.
class PrinterSetting {
 public:
  explicit PrinterSetting(const char* value) {
    if (const char* old = ::getenv("TALVERNE_PRINTER")) saved_ = old, hadOld_ = true;
    if (value != nullptr) ::setenv("TALVERNE_PRINTER", value, 1);
    else ::unsetenv("TALVERNE_PRINTER");
  }
  ~PrinterSetting() {
    if (hadOld_) ::setenv("TALVERNE_PRINTER", saved_.c_str(), 1);
    else ::unsetenv("TALVERNE_PRINTER");
  }

 private:
  std::string saved_;
  bool hadOld_ = false;
};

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
