// Save, Open, Append, Print Summary and the netlist writers as the command loop calls them:
// what reaches the file or printer, and what the user is told when it cannot.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <limits>
#include <functional>
#include <cmath>

#include "files/design_file.h"
#include "files/design_samples.h"
#include "files/file_problem.h"
#include "files/reports.h"
#include "support/printer_setting.h"
#include "support/warning_probe.h"
#include "ui/commands.h"
#include "support/scratch_dir.h"

namespace talverne {
namespace {

// Runs the file commands against a FakePlatform and compares two results: the bytes that reached
// the file or printer, and the warning drawn on the screen. Encode and Snapshot turn a design into
// a string, so "the design was left alone" becomes an equality check between a copy taken before
// the command and one taken after. StoredFile and Stages build the input files and designs, mostly
// for the append tests. Where real file behaviour matters, the test swaps in a DiskFileSystem on a
// ScratchDir but keeps the fake kit, so warnings are read the same way.
std::string Encode(const DesignState& d) { return EncodeDesignRecord(RecordFromDesign(d)); }

// Everything of the design that a command must leave alone, as comparable bytes.
std::string Snapshot(const DesignState& d) { return Encode(d) + "|" + d.FileName; }

// The name is replaced in the record only, so a file can carry a different name from the design it
// was made from, which stays unchanged.
std::string StoredFile(const DesignState& d, const std::string& name) {
  DesignFileRecord r = RecordFromDesign(d);
  r.FileName = name;
  return EncodeDesignRecord(r);
}

TEST(SaveDesign, WritesTheRecord) {
  FakePlatform fp;
  DesignState d = DistinctDesign(4);
  EXPECT_EQ(WarningOf(fp, [&] { SaveDesign(d, fp.platform, "a.fil"); }), "");
  EXPECT_EQ(fp.files.files["a.fil"], Encode(d));
}

// An empty design is refused with a warning, but an empty path is passed over silently. Both calls
// share one fp, so the last check covers them together.
TEST(SaveDesign, NothingDesignedOrNoPathWritesNothing) {
  FakePlatform fp;
  DesignState d;
  ResetDesign(d);
  EXPECT_EQ(WarningOf(fp, [&] { SaveDesign(d, fp.platform, "a.fil"); }), Warning("Cannot write an empty design"));
  DesignState designed = DistinctDesign(1);
  EXPECT_EQ(WarningOf(fp, [&] { SaveDesign(designed, fp.platform, ""); }), "");
  EXPECT_TRUE(fp.files.files.empty());
}

TEST(SaveDesign, FailedWriteWarnsAndKeepsOldFileAndDesign) {
  FakePlatform fp;
  fp.files.files["a.fil"] = "old contents";
  // Set after the old contents are seeded, and those go straight into the map, so only the command
  // meets the read-only state.
  fp.files.readOnly = true;
  DesignState d = DistinctDesign(4);
  const std::string before = Snapshot(d);
  EXPECT_EQ(WarningOf(fp, [&] { SaveDesign(d, fp.platform, "a.fil"); }), Warning("Cannot write a.fil: Read-only file system"));
  EXPECT_EQ(fp.files.files["a.fil"], "old contents");
  EXPECT_EQ(Snapshot(d), before);
}

TEST(SaveDesign, DiskFailureNamesTheFileAndTheReason) {
  FakePlatform fp;
  ScratchDir dir;
  DiskFileSystem disk;
  // Only the file system differs from fp's platform. The kit is fp's own, so WarningOf can still
  // find the warning through fp.
  Platform p{fp.kit, fp.graphics, fp.printer, disk};
  DesignState d = DistinctDesign(2);
  const std::string good = dir / "LOWPASS.FIL";
  ScratchDir::Write(good, "old");
  EXPECT_EQ(WarningOf(fp, [&] { SaveDesign(d, p, good); }), "");
  EXPECT_EQ(ScratchDir::Read(good), Encode(d));
  // The folder "gone" is never created, so opening a file in it fails whatever rights the test
  // runs with.
  const std::string bad = dir / "gone/LOWPASS.FIL";
  EXPECT_EQ(WarningOf(fp, [&] { SaveDesign(d, p, bad); }), Warning(FileProblem(bad, "No such file or directory")));
  // Lists the folder itself, so a temporary file left by either save would show up here.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"LOWPASS.FIL"});
}

// A full disk, played by a file-size limit: the warning names the file and the reason, the
// old file and the design stay as they were.
TEST(SaveDesign, FullDiskKeepsTheOldFile) {
  FakePlatform fp;
  ScratchDir dir;
  DiskFileSystem disk;
  Platform p{fp.kit, fp.graphics, fp.printer, disk};
  const std::string file = dir / "LOWPASS.FIL";
  ScratchDir::Write(file, "previous design");
  DesignState d = DistinctDesign(30);
  const std::string before = Snapshot(d);
  struct rlimit saved {};
  // The old limit must be known before it is lowered, because the process shares it with the tests
  // that follow.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Smaller than a record, which is 3579 bytes (LoadDesign's "one byte short" case keeps 3578), so
  // the write breaks off part way. Only the soft limit is lowered, which lets the process raise it
  // again without privileges.
  small.rlim_cur = 2048;
  // By default SIGXFSZ ends the process. Ignored, it lets the write fail with EFBIG, whose text is
  // "File too large". This has to come before the limit is lowered.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The whole path, however long the scratch folder's: the probe compares the rows as drawn.
  const std::string warning = WarningOf(fp, [&] { SaveDesign(d, p, file); });
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // Limit and signal are both restored before the first check, so a failing check can write its
  // report under normal conditions.
  std::signal(SIGXFSZ, previous);
  EXPECT_EQ(warning, Warning(FileProblem(file, "File too large")));
  EXPECT_EQ(ScratchDir::Read(file), "previous design");
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"LOWPASS.FIL"});
  EXPECT_EQ(Snapshot(d), before);
}

// However long the name, the warning keeps the whole reason in its two rows.
TEST(SaveDesign, LongNamesKeepTheReasonInSight) {
  const std::string longName = std::string(240, 'n') + ".fil";
  const std::string deep = "a/very/deep/folder/" + std::string(60, 'f') + "/x.fil";
  // Four shapes of path: a bare name of 244 characters, a deep folder with a short name, a short
  // folder with the long name, and a folder containing a blank, where a row might be broken.
  for (const std::string& path : {longName, deep, "work/" + longName, std::string("my designs/") + longName}) {
    FakePlatform fp;
    fp.files.readOnly = true;
    DesignState d = DistinctDesign(2);
    const std::string warning = WarningOf(fp, [&] { SaveDesign(d, fp.platform, path); });
    EXPECT_EQ(warning, Warning(FileProblem(path, "Read-only file system"))) << path;
    // The rows as drawn begin with the verb and end with the name's end and the reason.
    const std::string shown = warning.substr(0, warning.find_last_not_of(' ') + 1);
    // The drawn rows are padded with blanks, so the text is taken from its first non-blank.
    // "Cannot write " is 13 characters long.
    EXPECT_EQ(shown.substr(shown.find_first_not_of(' '), 13), "Cannot write ") << warning;
    // The last five characters of the path, such as "n.fil", must stand directly before the
    // reason, so shortening may not cut the end of the name.
    const std::string end = path.substr(path.size() - 5) + ": Read-only file system";
    // Stops here if the text is too short: the unsigned subtraction below would wrap round and
    // substr would throw.
    ASSERT_GE(shown.size(), end.size()) << warning;
    EXPECT_EQ(shown.substr(shown.size() - end.size()), end) << warning;
  }
  EXPECT_EQ(FileProblem("a.fil", "Permission denied"), "Cannot write a.fil: Permission denied");
}

TEST(LoadDesign, EveryOutcome) {
  const std::string good = Encode(DistinctDesign(3));
  std::string corrupt = good;
  // The length stays correct, so this case is refused for its content, unlike the short file.
  corrupt[19] = 31;  // stage count
  struct Case {
    const char* what;
    bool exists;
    std::string bytes;
    const char* warning;
    Approximation approximation;
    const char* fileName;
  };
  // The failures differ in the name they leave. An empty file keeps the "x.fil" that was set
  // before loading, while a file of the wrong type leaves "Untitled". Bytes after a complete
  // record are ignored.
  const Case kCases[] = {
      // The stored directory part gives way to the folder the file was opened from.
      {"record", true, good, "", Approximation::Elliptic, "BANDPASS.FI"},
      {"longer file", true, good + "trailing", "", Approximation::Elliptic, "BANDPASS.FI"},
      {"empty", true, "", "Cannot not read that file", Approximation::None, "x.fil"},
      {"one byte short", true, good.substr(0, 3578), "Wrong file type", Approximation::None, "Untitled"},
      {"corrupt", true, corrupt, "Wrong file type", Approximation::None, "Untitled"},
      {"unreadable", false, "", "Wrong file type", Approximation::None, "Untitled"},
  };
  for (const Case& c : kCases) {
    FakePlatform fp;
    if (c.exists) fp.files.files["x.fil"] = c.bytes;
    DesignState d;
    ResetDesign(d);
    d.FileName = "x.fil";  // as File/Open leaves it
    EXPECT_EQ(WarningOf(fp, [&] { LoadDesign(d, fp.platform, "x.fil"); }), Warning(c.warning)) << c.what;
    EXPECT_EQ(d.Approximation, c.approximation) << c.what;
    EXPECT_EQ(d.FileName, c.fileName) << c.what;
    // A failed load must also leave no stages behind, not just no approximation.
    if (c.approximation == Approximation::None) { EXPECT_EQ(d.StageCount, 0) << c.what; }
  }
}

// File/Open hands over the design's own FileName as the path; the folder it names must
// survive the record overwriting that name, or the next Save lands in another folder.
TEST(LoadDesign, PathThatIsTheDesignsOwnNameKeepsItsFolder) {
  for (const char* stored : {"lp1.fil", "../escaped.fil"}) {
    FakePlatform fp;
    DesignState d = DistinctDesign(3);
    // The file's own folder is "sub", whatever its record says. Stored as "../escaped.fil", it
    // must come back as "sub/escaped.fil".
    fp.files.files["sub/lp1.fil"] = StoredFile(d, stored);
    ResetDesign(d);
    d.FileName = "sub/lp1.fil";
    EXPECT_EQ(WarningOf(fp, [&] { LoadDesign(d, fp.platform, d.FileName); }), "") << stored;
    EXPECT_EQ(d.FileName, std::string("sub/") + FileNamePart(stored)) << stored;
  }
}

TEST(LoadDesign, StoredNameNeverLeavesTheOpenedFolder) {
  struct Case {
    const char* stored;
    const char* opened;
    const char* name;
  };
  // The name part comes from the record and the folder from the opened path. Both slash and
  // backslash end a directory part. If the stored name is empty or its last part is "..", the
  // opened path is used whole.
  const Case kCases[] = {
      {"LP.fil", "LP.fil", "LP.fil"},
      {"LP.fil", "designs/old/COPY.fil", "designs/old/LP.fil"},
      {"../../etc/x.fil", "work/a.fil", "work/x.fil"},
      {"/etc/passwd", "a.fil", "passwd"},
      {"C:\\FILTERS\\LP.FIL", "a.fil", "LP.FIL"},
      {"", "work/a.fil", "work/a.fil"},
      {"work/..", "b/a.fil", "b/a.fil"},
  };
  for (const Case& c : kCases) EXPECT_EQ(StoredNameBesideFile(c.stored, c.opened), c.name) << c.stored;
}

// Builds a design with the second-order stages first and the first-order ones after them.
// Stages(1, 13) gives 14 stages of order 1 + 2 * 13 = 27. Each Wo is 1000 times the stage number,
// so a test can tell from the values which stage ended up where.
DesignState Stages(int firstOrder, int secondOrder, DataType type = DataType::Continuous, double clockHz = 8000,
                   SToZMethod method = SToZMethod::Bilinear) {
  DesignState d;
  ResetDesign(d);
  d.FileName = "CURRENT.FIL";
  d.FilterType = FilterType::LowPass;
  d.Approximation = Approximation::Chebyshev;
  d.DataType = type;
  d.ClockFreq = clockHz;
  d.SToZMethod = method;
  int i = 0;
  // Stages are numbered from 1, so the index is raised before it is used and slot 0 is not
  // written.
  for (int k = 0; k < secondOrder; ++k) d.StageOrder[++i] = 2;
  for (int k = 0; k < firstOrder; ++k) d.StageOrder[++i] = 1;
  for (int s = 1; s <= i; ++s) {
    d.K0[s] = s;
    d.Q[s] = d.StageOrder[s] == 2 ? 1.0 : 0.0;
    d.Wo[s] = 1000.0 * s;
  }
  d.StageCount = static_cast<std::int16_t>(i);
  d.Order = static_cast<std::int16_t>(firstOrder + 2 * secondOrder);
  return d;
}

// A computation keeps its result only when the design could still be saved and opened.
TEST(ChangeDesignChecked, KeepsOnlyResultsThatReopen) {
  struct Case {
    const char* what;
    std::function<void(DesignState&)> change;
    bool kept;
  };
  const Case kCases[] = {
      {"ordinary", [](DesignState& d) { d.Wo[1] *= 2; }, true},
      {"infinite", [](DesignState& d) { d.K1[1] = -std::numeric_limits<double>::infinity(); }, false},
      {"not a number", [](DesignState& d) { d.WarpedPassCutoff = std::nan(""); }, false},
      {"Q of 0", [](DesignState& d) { d.Q[1] = 0; }, false},
      {"Wo of 0", [](DesignState& d) { d.Wo[1] = 0; }, false},
  };
  for (const Case& c : kCases) {
    FakePlatform fp;
    DesignState d = Stages(0, 2);
    const DesignState before = d;
    // Starts as the opposite of the expected answer, so the check fails if the command never
    // returns one.
    bool kept = !c.kept;
    const std::string warning = WarningOf(fp, [&] { kept = ChangeDesignChecked(d, fp.platform, c.change); });
    EXPECT_EQ(kept, c.kept) << c.what;
    EXPECT_EQ(warning, c.kept ? "" : Warning("Result out of range: the design is left as it was")) << c.what;
    if (!c.kept) { EXPECT_EQ(Snapshot(d), Snapshot(before)) << c.what; }
    // Holds for kept and refused changes alike: either the new design can be reopened or the old
    // one is back.
    EXPECT_TRUE(DesignReopens(d)) << c.what;
  }
}

TEST(AppendDesign, WritesTheCombinedRecordUnderTheFilesOwnName) {
  FakePlatform fp;
  fp.files.files["t.fil"] = StoredFile(Stages(0, 3), "t.fil");
  DesignState d = Stages(0, 2);
  const std::string before = Snapshot(d);
  EXPECT_EQ(WarningOf(fp, [&] { AppendDesign(d, fp.platform, "t.fil"); }), "");
  EXPECT_EQ(Snapshot(d), before);  // the design in memory is not changed
  DesignFileRecord r;
  ASSERT_EQ(DecodeDesignRecord(fp.files.files["t.fil"], &r), RecordResult::Ok);
  EXPECT_EQ(r.FileName, "t.fil");
  // Three second-order stages from the file and two from memory: order 6 + 4 = 10 in 5 stages. Two
  // Chebyshev designs joined are no longer Chebyshev, hence User below.
  EXPECT_EQ(r.Order, 10);
  EXPECT_EQ(r.StageCount, 5);
  EXPECT_EQ(r.Approximation, Approximation::User);
  const double expectedWo[] = {1000, 2000, 3000, 1000, 2000};  // the file's stages first
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(r.Wo[i], expectedWo[i - 1]) << i;
}

// Two programs appending to one file at once: each read, change and write holds the file, so
// no stage appended by one is lost by the other's write.
TEST(AppendDesign, AppendsAtOnceAllArrive) {
  ScratchDir dir;
  const std::string file = dir / "t.fil";
  ScratchDir::Write(file, StoredFile(Stages(1, 0), "t.fil"));
  // Both processes together reach 1 + 2 * 12 = 25 stages. The total has to stay below 31, which
  // AppendDesign refuses, or a warning would end the run.
  constexpr int kEach = 12;
  auto appendMany = [&] {
    FakePlatform fp;
    DiskFileSystem disk;
    Platform p{fp.kit, fp.graphics, fp.printer, disk};
    DesignState d = Stages(1, 0);
    for (int k = 0; k < kEach; ++k) AppendDesign(d, p, file);  // a warning would end the script
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit on both paths, so it runs no destructors on its copy of dir and
  // does not go on to the remaining tests. A warning throws in appendMany and becomes exit status
  // 1.
  if (child == 0) {
    try {
      appendMany();
    } catch (...) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  appendMany();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  DesignFileRecord r;
  ASSERT_EQ(DecodeDesignRecord(ScratchDir::Read(file), &r), RecordResult::Ok);
  EXPECT_EQ(r.StageCount, 1 + 2 * kEach);
  // Whatever is used to hold or replace the file must be gone once both are done.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"t.fil"});
}

TEST(AppendDesign, RefusalsLeaveTheFileAndTheDesign) {
  DesignState none;
  ResetDesign(none);
  struct Case {
    const char* what;
    DesignState current;
    bool exists;
    std::string file;
    bool readOnly;
    const char* warning;
  };
  const std::string six = StoredFile(Stages(0, 3), "t.fil");
  const std::string sixteenFirstOrder = StoredFile(Stages(16, 0), "t.fil");
  const std::string sampledAt8k = StoredFile(Stages(0, 3, DataType::Sampled, 8000), "t.fil");
  // The file's clock matches the current design's 1024 Hz in the table, so the data type and clock
  // checks pass and the transformation itself is what fails.
  DesignState oneOverT = Stages(1, 0, DataType::Sampled, 1024);
  oneOverT.Wo[1] = 1024;  // Forward Euler divides by 1 - Wo T = 0
  const std::string firstOrderAtOneOverT = StoredFile(oneOverT, "t.fil");
  // Order 27 onto 6 gives 33, and 15 first-order stages onto 16 give 31; both are over the limit.
  // In the transformation case the file's stage comes first, so the warning calls it stage 1.
  const Case kCases[] = {
      {"nothing designed", none, true, six, false, "Cannot append an empty design"},
      {"empty file", Stages(0, 2), true, "", false, "Cannot not read that file"},
      {"short file", Stages(0, 2), true, six.substr(0, 100), false, "Wrong file type"},
      {"unreadable file", Stages(0, 2), false, "", false, "Wrong file type"},
      {"order 33", Stages(1, 13), true, six, false, "Exceeds max allowed order "},
      {"31 stages of order 31", Stages(15, 0), true, sixteenFirstOrder, false, "Exceeds max allowed order "},
      {"sampled onto continuous", Stages(0, 2, DataType::Sampled), true, six, false,
       "Cannot append a design of another data type"},
      {"sampled at another clock", Stages(0, 2, DataType::Sampled, 16000), true, sampledAt8k, false,
       "Cannot append a design for another clock"},
      {"stage the current method cannot transform", Stages(0, 1, DataType::Sampled, 1024, SToZMethod::ForwardEuler),
       true, firstOrderAtOneOverT, false, "Stage 1 cannot be transformed - nothing changed"},
      {"write fails", Stages(0, 2), true, six, true, "Cannot write t.fil: Read-only file system"},
  };
  for (const Case& c : kCases) {
    FakePlatform fp;
    if (c.exists) fp.files.files["t.fil"] = c.file;
    fp.files.readOnly = c.readOnly;
    DesignState d = c.current;
    const std::string before = Snapshot(d);
    EXPECT_EQ(WarningOf(fp, [&] { AppendDesign(d, fp.platform, "t.fil"); }), Warning(c.warning)) << c.what;
    // Must come before the lookup by key, which would itself create the entry. It also shows that
    // a failed append does not create a missing file.
    EXPECT_EQ(fp.files.files.count("t.fil"), c.exists ? 1u : 0u) << c.what;
    if (c.exists) { EXPECT_EQ(fp.files.files["t.fil"], c.file) << c.what; }
    EXPECT_EQ(Snapshot(d), before) << c.what;
  }
}

// The order message ends in a blank of its own, which shows in how it is centred.
TEST(AppendDesign, OrderMessageKeepsItsTrailingBlank) {
  FakePlatform fp;
  fp.files.files["t.fil"] = StoredFile(Stages(0, 3), "t.fil");
  DesignState d = Stages(1, 13);  // order 27 onto order 6
  // One Esc answers the warning, so the command returns instead of running out of keys.
  fp.Keys("Esc");
  AppendDesign(d, fp.platform, "t.fil");
  EXPECT_EQ(WarningOnScreen(fp.terminal.Screen()), Warning("Exceeds max allowed order "));
}

TEST(PrintDesignSummary, SendsTheReportOrWarns) {
  FakePlatform fp;
  DesignState d = DistinctDesign(2);
  EXPECT_EQ(WarningOf(fp, [&] { PrintDesignSummary(d, fp.platform, "BANDPASS.FIL"); }), "");
  // Stops the test here if nothing was printed, since jobs[0] would then not exist.
  ASSERT_EQ(fp.printer.jobs.size(), 1u);
  EXPECT_EQ(fp.printer.jobs[0].kind, PrintJobKind::Report);
  EXPECT_EQ(fp.printer.jobs[0].bytes, DesignSummaryText(d, "BANDPASS.FIL"));
  fp.printer.fail = true;
  const std::string before = Snapshot(d);
  EXPECT_EQ(WarningOf(fp, [&] { PrintDesignSummary(d, fp.platform, "BANDPASS.FIL"); }),
            Warning("Cannot print the summary: printer not ready"));
  EXPECT_EQ(Snapshot(d), before);
}

// A print command that never reads: the notice says how to get out, Esc or 30 s by the
// program's clock (virtual here, so no test waits) end the job, the warning says it failed.
TEST(PrintDesignSummary, HangingPrintCommandEndsOnEscOrAfter30Seconds) {
  struct Case {
    const char* keys;
    const char* warning;
  };
  const Case kCases[] = {
      {"snap Esc", "Cannot print the summary: print job cancelled"},
      {"snap", "Cannot print the summary: print command did not respond for 30 s"},
  };
  for (const Case& c : kCases) {
    // A real command run through SystemPrinter. It sleeps far longer than the time limit and never
    // reads its input.
    PrinterSetting command("sleep 1000");
    ScratchDir snaps;
    FakePlatform fp;
    SystemPrinter printer;
    Platform p{fp.kit, fp.graphics, printer, fp.files};
    fp.terminal.SetSnapDirectory(snaps.path());
    // "snap" saves the screen while the notice is up. With no Esc after it, the job can only end
    // by the time limit.
    fp.Keys(c.keys);
    DesignState d = DistinctDesign(2);
    EXPECT_THROW(PrintDesignSummary(d, p, "BANDPASS.FIL"), ScriptEnded) << c.keys;  // the warning waits
    EXPECT_NE(ScratchDir::Read(snaps / "001.txt").find("Printing ... press ESC to cancel"), std::string::npos)
        << c.keys;
    EXPECT_EQ(WarningOnScreen(fp.terminal.Screen()), Warning(c.warning)) << c.keys;
    // One second of slack below the 30 s in the message. The cancelled job has no such lower
    // bound.
    if (std::string(c.keys) == "snap") { EXPECT_GE(fp.terminal.NowMs(), 29000) << c.keys; }
  }
}

TEST(Netlists, WrittenOrWarned) {
  FakePlatform fp;
  DesignState d = DistinctDesign(2);
  d.CircuitType = CircuitType::None;
  // Starts as true so that the refusal has to set it to false.
  bool written = true;
  EXPECT_EQ(WarningOf(fp, [&] { written = WriteKorvexNetlist(d, fp.platform, "a.CIR"); }),
            Warning("You have not chosen a circuit configuration"));
  EXPECT_FALSE(written);
  EXPECT_TRUE(fp.files.files.empty());

  d.CircuitType = CircuitType::SwitchedCapacitor;
  EXPECT_EQ(WarningOf(fp, [&] { written = WriteKorvexNetlist(d, fp.platform, "a.CIR"); }), "");
  EXPECT_TRUE(written);
  EXPECT_EQ(fp.files.files["a.CIR"], KorvexNetlistText(d));
  EXPECT_EQ(WarningOf(fp, [&] { written = WriteSwitcapNetlist(d, fp.platform, "a.SWC"); }), "");
  EXPECT_TRUE(written);
  EXPECT_EQ(fp.files.files["a.SWC"], SwitcapNetlistText(d));

  // The file names are reused from the successful writes, and written is still true from the last
  // of them, so the failed Korvex write has to clear it.
  fp.files.readOnly = true;
  const std::string before = Snapshot(d);
  EXPECT_EQ(WarningOf(fp, [&] { written = WriteKorvexNetlist(d, fp.platform, "a.CIR"); }),
            Warning("Cannot write a.CIR: Read-only file system"));
  EXPECT_FALSE(written);
  EXPECT_EQ(WarningOf(fp, [&] { written = WriteSwitcapNetlist(d, fp.platform, "a.SWC"); }),
            Warning("Cannot write a.SWC: Read-only file system"));
  EXPECT_FALSE(written);
  EXPECT_EQ(Snapshot(d), before);
}

}  // namespace
}  // namespace talverne
