// The File commands' naming rules end to end: the whole program on the test terminal, with
// real files in a scratch directory as its current directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include "files/design_file.h"
#include "files/design_samples.h"
#include "shell/program.h"
#include "support/fake_platform.h"
#include "support/scratch_dir.h"

namespace talverne {
namespace {

// Runs the program in dir with the given keys; the working directory is restored after.
int RunIn(const ScratchDir& dir, const std::string& keys) {
  char previous[4096];
  EXPECT_NE(::getcwd(previous, sizeof previous), nullptr);
  EXPECT_EQ(::chdir(dir.path().c_str()), 0);
  FakePlatform fp;
  DiskFileSystem disk;
  TextKit kit{fp.terminal, disk};
  Platform p{kit, fp.graphics, fp.printer, disk};
  fp.Keys(keys);
  DesignState d;
  int code = -1;
  try {
    code = RunProgram(d, p);
  } catch (const ScriptEnded&) {
    ADD_FAILURE() << "the keys ran out before Quit\n" << fp.terminal.ScreenLine(13);
  }
  EXPECT_EQ(::chdir(previous), 0);
  return code;
}

std::string StoredName(const std::string& file) {
  DesignFileRecord r;
  EXPECT_EQ(DecodeDesignRecord(ScratchDir::Read(file), &r), RecordResult::Ok) << file;
  return r.FileName;
}

std::string UntitledDesignFile() {
  DesignState d = DistinctDesign(2, DataType::Continuous);
  d.FilterType = FilterType::LowPass;
  d.FreqUnitScale = 1000;
  DesignFileRecord r = RecordFromDesign(d);
  r.FileName = "Untitled";
  return EncodeDesignRecord(r);
}

// Open a file that calls itself Untitled, leave the window that opens by itself, then the
// File commands under test, then Quit.
const char* kOpen = "F O Ctrl-Y \"d.fil\" Enter Esc ";

TEST(FileNamesOnDisk, UntitledSavesAsUntitledFilAndSaveAsTakesTheNameAsTyped) {
  ScratchDir dir;
  ScratchDir::Write(dir / "d.fil", UntitledDesignFile());
  // Save: the Untitled prompt accepted as it stands; Save as: a name without extension.
  EXPECT_EQ(RunIn(dir, std::string(kOpen) + "S Enter V Ctrl-Y \"plain\" Enter Q"), 0);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"Untitled.fil", "d.fil", "plain"}));
  EXPECT_EQ(StoredName(dir / "Untitled.fil"), "Untitled.fil");
  EXPECT_EQ(StoredName(dir / "plain"), "plain");
}

TEST(FileNamesOnDisk, NamePartOfNineIsRefusedEightIsExtended) {
  ScratchDir dir;
  ScratchDir::Write(dir / "d.fil", UntitledDesignFile());
  // Nine characters: "Bad Filename" (the Esc closes it) and nothing written.
  EXPECT_EQ(RunIn(dir, std::string(kOpen) + "S Ctrl-Y \"ninechars\" Enter Esc Q"), 0);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"d.fil"});
  // Eight pass and get the extension.
  EXPECT_EQ(RunIn(dir, std::string(kOpen) + "S Ctrl-Y \"eight123\" Enter Q"), 0);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"d.fil", "eight123.fil"}));
}

TEST(FileNamesOnDisk, AppendedFileReopensUnderItsOwnName) {
  ScratchDir dir;
  ScratchDir::Write(dir / "d.fil", UntitledDesignFile());
  DesignState target = DistinctDesign(3, DataType::Continuous);
  DesignFileRecord r = RecordFromDesign(target);
  r.FileName = "t.fil";
  ScratchDir::Write(dir / "t.fil", EncodeDesignRecord(r));
  // Append the opened design to t.fil, open t.fil, save it: the save goes back to t.fil.
  EXPECT_EQ(RunIn(dir, std::string(kOpen) + "A Ctrl-Y \"t.fil\" Enter O Ctrl-Y \"t.fil\" Enter Esc S Q"), 0);
  EXPECT_EQ(dir.Names(), (std::vector<std::string>{"d.fil", "t.fil"}));
  DesignFileRecord appended;
  ASSERT_EQ(DecodeDesignRecord(ScratchDir::Read(dir / "t.fil"), &appended), RecordResult::Ok);
  EXPECT_EQ(appended.StageCount, 5);
  EXPECT_EQ(appended.FileName, "t.fil");
}

}  // namespace
}  // namespace talverne
