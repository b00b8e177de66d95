// talverne-cli on the disk: refusals and usage errors with their messages and exit codes,
// nothing written by a refused command, and each subcommand on designs it made.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "circuits/sc_synthesis.h"
#include "cli_support.h"
#include "files/reports.h"
#include "support/scratch_dir.h"

namespace talverne {
namespace {

// A design command that is complete but for the approximation and the output file. As it stands it
// prints the orders; tests append --elliptic, --sampled or -o to it.
const std::vector<std::string> kLowPass = {"design", "--low-pass", "--pass", "1k", "--stop", "2k",
                                           "--ripple", "1", "--atten", "40"};

// Takes args by value, so the shared kLowPass is copied and stays as it is for the next test.
std::vector<std::string> With(std::vector<std::string> args, std::initializer_list<std::string> more) {
  args.insert(args.end(), more);
  return args;
}

class CliDisk : public ::testing::Test {
 protected:
  // The two designs come from the cli itself, a continuous lp.fil and a sampled lps.fil with a 20
  // kHz clock. The assertions are fatal: when either command fails, gtest skips the test body, so
  // no test runs on a missing file.
  void SetUp() override {
    ASSERT_EQ(Run(With(kLowPass, {"--elliptic", "-o", dir / "lp.fil"})).rc, 0);
    ASSERT_EQ(Run(With(kLowPass, {"--elliptic", "--sampled", "--clock", "20k", "-o", dir / "lps.fil"})).rc, 0);
    // Bytes that are no design record, for show to refuse. As a plain file it also stands in the
    // middle of a path, @/notes.txt/lp.fil, where a write cannot succeed.
    ScratchDir::Write(dir / "notes.txt", std::string(4000, 'x'));
    std::filesystem::create_directory(dir / "folder");
  }
  CliRun Run(const std::vector<std::string>& args) { return RunCliWith(files, args); }

  ScratchDir dir;
  DiskFileSystem files{NameBytes::AsOnDisk};  // as talverne-cli's main has it
};

struct BadCase {
  std::vector<std::string> args;  // "@" at the start of an argument stands for the scratch directory
  int rc;
  const char* message;
};

// For a value, the exit code depends on whether it can be read: --pass 1q and --unit-cap inf give
// 2, while --pass -1k, --unit-cap 0 and --unit-cap 1e308 are read as numbers and refused with 1.
// Many rows name an output under @, so that a file written before the refusal would show up. In
// the clock row the stop edge of 7 kHz lies below half of the 20 kHz clock and is refused all the
// same.
const BadCase kBadCases[] = {
    // Usage errors: the command line cannot be read.
    {{}, 2, "usage: talverne-cli SUBCOMMAND"},
    {{"bake"}, 2, "unknown subcommand bake"},
    {{"design", "--low-pass", "--pass", "1k", "--stop", "2k", "--ripple", "1", "--atten", "40", "--fast"}, 2,
     "unknown option --fast"},
    {{"design", "--low-pass", "--pass", "1k", "--stop", "2k", "--ripple", "1", "--atten"}, 2, "--atten needs a value"},
    {{"design", "--low-pass", "--pass", "1q", "--stop", "2k", "--ripple", "1", "--atten", "40"}, 2,
     "cannot read --pass '1q' as a frequency"},
    {{"design", "--low-pass", "--pass", "1k", "--ripple", "1", "--atten", "40"}, 2, "--stop is required"},
    {{"design", "--low-pass", "--band-pass", "--pass", "1k", "--stop", "2k", "--ripple", "1", "--atten", "40"}, 2,
     "give one filter type"},
    {{"design", "--low-pass", "--pass", "1k", "--stop", "2k", "--stop-low", "1", "--ripple", "1", "--atten", "40"}, 2,
     "--stop-low is for band designs"},
    {{"design", "--low-pass", "--pass", "1k", "--stop", "2k", "--ripple", "1", "--atten", "40", "--clock", "20k"}, 2,
     "--clock is for sampled designs"},
    {{"design", "--low-pass", "--pass", "1k", "--stop", "2k", "--ripple", "1", "--atten", "40", "--sampled",
      "--clock", "20k", "--method", "tustin"},
     2, "unknown method tustin"},
    {{"design", "--low-pass", "--pass", "1k", "--stop", "2k", "--ripple", "1", "--atten", "40", "-o", "@/out.fil"}, 2,
     "choose an approximation"},
    {{"export", "@/lps.fil", "--format", "wav"}, 2, "unknown format wav"},
    {{"response", "@/lp.fil", "--from", "0", "--to", "5k", "--points", "1"}, 2, "--points takes a whole number"},
    {{"circuit", "@/lp.fil", "--switched-capacitor", "--resistors", "E12"}, 2, "--resistors and --capacitors round"},
    {{"circuit", "@/lp.fil", "--tow-thomas", "--resistors", "E6"}, 2, "unknown resistor series E6"},
    {{"circuit", "@/lp.fil", "--tow-thomas", "--unit-cap", "1p"}, 2, "--unit-cap sizes switched-capacitor circuits"},
    {{"circuit", "@/lps.fil", "--switched-capacitor", "--unit-cap", "1q", "--netlist", "@/out.CIR"}, 2,
     "cannot read --unit-cap '1q' as a capacitance"},
    {{"circuit", "@/lps.fil", "--switched-capacitor", "--unit-cap", "1pF", "--netlist", "@/out.CIR"}, 2,
     "cannot read --unit-cap '1pF'"},
    {{"circuit", "@/lps.fil", "--switched-capacitor", "--unit-cap", "inf", "--netlist", "@/out.CIR"}, 2,
     "cannot read --unit-cap 'inf'"},
    // Refusals: what the windows refuse, with their texts.
    {{"design", "--low-pass", "--pass", "-1k", "--stop", "2k", "--ripple", "1", "--atten", "40", "--elliptic", "-o",
      "@/out.fil"},
     1, "Bad spec value"},
    {{"design", "--low-pass", "--pass", "2k", "--stop", "1k", "--ripple", "1", "--atten", "40", "--elliptic", "-o",
      "@/out.fil"},
     1, "Bad spec value"},
    {{"design", "--band-pass", "--stop-low", "4k", "--pass-low", "2k", "--pass-high", "1k", "--stop-high", "5k",
      "--ripple", "1", "--atten", "40", "--elliptic", "-o", "@/out.fil"},
     1, "Bad spec value"},
    {{"design", "--low-pass", "--pass", "1k", "--stop", "1.001k", "--ripple", "0.01", "--atten", "200",
      "--butterworth", "-o", "@/out.fil"},
     1, "Exceeds max allowed order"},
    {{"design", "--low-pass", "--pass", "1k", "--stop", "2k", "--ripple", "1", "--atten", "4000", "--elliptic", "-o",
      "@/out.fil"},
     1, "Get Serious!!"},
    {{"design", "--low-pass", "--pass", "1k", "--stop", "7k", "--ripple", "1", "--atten", "40", "--elliptic",
      "--sampled", "--clock", "20k", "-o", "@/out.fil"},
     1, "Error in Clock Frequency"},
    {{"show", "@/notes.txt"}, 1, "Wrong file type"},
    {{"show", "@/missing.fil"}, 1, "cannot read"},
    {{"show", "@/folder"}, 1, "Is a directory"},
    {{"export", "@/lp.fil", "--format", "sos", "-o", "@/out.sos"}, 1, "A continuous design has no z-domain sections"},
    {{"export", "@/lps.fil", "--format", "sos", "-o", "@/folder"}, 1, "Cannot write"},
    {{"export", "@/lps.fil", "--format", "sos", "-o", "@/nowhere/out.sos"}, 1, "Cannot write"},
    // Below a plain file no one can write, root included.
    {{"design", "--low-pass", "--pass", "1k", "--stop", "2k", "--ripple", "1", "--atten", "40", "--elliptic", "-o",
      "@/notes.txt/lp.fil"},
     1, "Cannot write"},
    {{"response", "@/lp.fil", "--from", "5k", "--to", "1k"}, 1, "Bad plot limits"},
    {{"response", "@/lp.fil", "--from", "0", "--to", "5k", "--log"}, 1, "Bad plot limits"},
    {{"response", "@/lp.fil", "--from", "1", "--to", "5k", "--domain", "z"}, 1, "Your design is for continuous data"},
    {{"circuit", "@/lps.fil", "--tow-thomas"}, 1, "Your design is for sampled data !"},
    {{"circuit", "@/lp.fil", "--switched-capacitor"}, 1, "Your design is for Continuous Data !"},
    {{"circuit", "@/lp.fil", "--tow-thomas", "--netlist", "@/out.SWC"}, 1, "You have not designed a SCF yet"},
    // The SC window's warning for a unit size it does not take.
    {{"circuit", "@/lps.fil", "--switched-capacitor", "--unit-cap", "0", "--netlist", "@/out.CIR"}, 1,
     "Error in Unit Cap Size"},
    {{"circuit", "@/lps.fil", "--switched-capacitor", "--unit-cap", "-1p", "--netlist", "@/out.SWC"}, 1,
     "Error in Unit Cap Size"},
    {{"circuit", "@/lps.fil", "--switched-capacitor", "--unit-cap", "1e308", "--netlist", "@/out.CIR"}, 1,
     "Error in Unit Cap Size"},
    {{"equalize", "@/lp.fil", "--sections", "25", "--from", "100", "--to", "900", "-o", "@/out.fil"}, 1, "Bad spec"},
};

TEST_F(CliDisk, BadInputGivesItsMessageAndExitCodeAndWritesNothing) {
  // Taken once, after SetUp and before the first row. A file that one row leaves behind fails that
  // row and the rows after it, so the first failure is the one to look at.
  const std::vector<std::string> before = dir.Names();
  for (const BadCase& c : kBadCases) {
    std::vector<std::string> args;
    // Only the "@" is replaced and the slash after it stays: "@/out.fil" becomes the directory's
    // path followed by "/out.fil".
    for (const std::string& a : c.args) args.push_back(a.starts_with("@") ? dir.path() + a.substr(1) : a);
    const CliRun r = Run(args);
    // The first row has no arguments at all, and args[0] and args.back() on an empty vector would
    // be undefined.
    const std::string label = args.empty() ? "(no arguments)" : args[0] + " ... " + args.back();
    EXPECT_EQ(r.rc, c.rc) << label;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << label << ": " << r.err;
    // A failing command keeps standard output empty, so a script that redirects it gets no half
    // result.
    EXPECT_TRUE(r.out.empty()) << label << ": " << r.out;
    // Neither the output nor a temporary file is left behind.
    EXPECT_EQ(dir.Names(), before) << label;
  }
}

// The test before compares directory listings, that is names alone. Here the bytes are compared,
// since an output opened before the specification is checked would keep its name and lose its
// content.
TEST_F(CliDisk, RefusedDesignLeavesTheExistingFileAsItWas) {
  const std::string old = ScratchDir::Read(dir / "lp.fil");
  const CliRun r = Run({"design", "--low-pass", "--pass", "2k", "--stop", "1k", "--ripple", "1", "--atten", "40",
                        "--elliptic", "-o", dir / "lp.fil"});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(ScratchDir::Read(dir / "lp.fil"), old);
}

TEST_F(CliDisk, DesignStoresTheSpecificationAsGiven) {
  const auto d = LoadWritten(files, dir / "lps.fil");
  EXPECT_EQ(d->FilterType, FilterType::LowPass);
  EXPECT_EQ(d->Approximation, Approximation::Elliptic);
  EXPECT_EQ(d->DataType, DataType::Sampled);
  EXPECT_EQ(d->SToZMethod, SToZMethod::ModifiedBilinear);  // as after start-up
  // Compared exactly: 1k, 2k and 20k are whole numbers of hertz that a double holds, and neither
  // the suffix nor the record may round them.
  EXPECT_EQ(d->PassBandCutoff, 1000.0);
  EXPECT_EQ(d->StopBandCutoff, 2000.0);
  EXPECT_EQ(d->ClockFreq, 20000.0);
  EXPECT_EQ(d->FileName, "lps.fil");
  EXPECT_GT(d->StageCount, 0);
  // The other methods are stored too, and change the z table.
  ASSERT_EQ(Run(With(kLowPass, {"--elliptic", "--sampled", "--clock", "20k", "--method", "forward-euler", "-o",
                                dir / "fe.fil"}))
                .rc,
            0);
  const auto fe = LoadWritten(files, dir / "fe.fil");
  EXPECT_EQ(fe->SToZMethod, SToZMethod::ForwardEuler);
  // Stages count from 1. Both designs have the same specification and clock, so a difference in
  // the first stage's N1 comes from the method alone.
  EXPECT_NE(fe->N1[1], d->N1[1]);
}

// The modified-bilinear design that misses the ripple and attenuation it was asked for says
// so, with the figures the window shows.
TEST_F(CliDisk, ShowGivesTheAchievedFiguresAndTheVerdict) {
  // Asks for 0.11 dB and 38.3 dB and gets 4.93 dB and 30.0 dB, so both figures miss. The stop edge
  // is high against the clock here, 11.85 / 3.423 or about 3.5, where lps.fil has 10.
  ASSERT_EQ(Run({"design", "--low-pass", "--pass", "1.783k", "--stop", "3.423k", "--ripple", "0.11", "--atten",
                 "38.3", "--chebyshev", "--sampled", "--clock", "11.85k", "-o", dir / "mb.fil"})
                .rc,
            0);
  const CliRun r = Run({"show", dir / "mb.fil"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("Pass band ripple     4.93"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Stop band atten.    30.0"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("not met"), std::string::npos) << r.out;
  const CliRun met = Run({"show", dir / "lps.fil"});
  EXPECT_EQ(met.out.find("not met"), std::string::npos) << met.out;
}

// Paths are the shell's, named as on disk; the design file records the program's own name,
// under which talverne lists, opens and saves it again.
TEST_F(CliDisk, NamesAreThoseOnDiskAndTheRecordHoldsTheProgramsName) {
  // The accented letter is two bytes in UTF-8 but the single byte 0x82 in code page 437, which the
  // record's name uses. The same file therefore has two spellings, and the checks below differ in
  // which one they expect.
  ASSERT_EQ(Run(With(kLowPass, {"--elliptic", "-o", dir / "caf\u00e9.fil"})).rc, 0);
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path()) / "caf\u00e9.fil"));
  // The hex escape takes in as many hex digits as follow it and ends here at the dot; a letter
  // from a to f after it would be swallowed.
  EXPECT_EQ(LoadWritten(files, dir / "caf\u00e9.fil")->FileName, "caf\x82.fil");
  // Made without NameBytes::AsOnDisk, so its listing gives names in the program's spelling, unlike
  // files.
  DiskFileSystem program;
  bool listed = false;
  for (const DirEntry& e : program.List(dir.path(), "*.fil")) listed |= e.name == "caf\x82.fil";
  EXPECT_TRUE(listed);

  const CliRun show = Run({"show", dir / "caf\u00e9.fil"});
  EXPECT_EQ(show.rc, 0) << show.err;
  EXPECT_TRUE(show.out.starts_with("caf\u00e9.fil: low-pass")) << show.out;
  const CliRun json = Run({"export", dir / "caf\u00e9.fil", "--format", "json"});
  // The stored byte 0x82 is turned into its Unicode code point and written as an escape. The
  // doubled backslash makes the search look for the six characters of that escape, not for the
  // letter.
  EXPECT_NE(json.out.find("\"FileName\": \"caf\\u00e9.fil\""), std::string::npos) << json.out;

  // A name the record cannot hold is refused, and nothing is written.
  const std::vector<std::string> before = dir.Names();
  const CliRun far = Run(With(kLowPass, {"--elliptic", "-o", dir / "\u6ee4\u6ce2.fil"}));
  EXPECT_EQ(far.rc, 1);
  EXPECT_NE(far.err.find("code page 437"), std::string::npos) << far.err;
  EXPECT_EQ(dir.Names(), before);
}

TEST_F(CliDisk, DesignWithoutApproximationPrintsTheFourOrders) {
  const CliRun r = Run(kLowPass);
  EXPECT_EQ(r.rc, 0) << r.err;
  for (const char* name : {"Butterworth", "Chebyshev", "Inv Chebyshev", "Elliptic"})
    EXPECT_NE(r.out.find(name), std::string::npos) << r.out;
  // The elliptic order needed for 1 dB, 40 dB and an edge ratio of 2 is about 3.3, rounded up to
  // 4. The newline after it keeps a longer number such as 40 from matching.
  EXPECT_NE(r.out.find("Elliptic           4\n"), std::string::npos) << r.out;
}

TEST_F(CliDisk, ShowPrintsSpecificationAchievedFiguresAndBothTables) {
  const CliRun r = Run({"show", dir / "lps.fil"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_NE(r.out.find("Pass band cutoff     1.00e+03 Hz"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Achieved"), std::string::npos);
  EXPECT_NE(r.out.find("S - Domain Coefficients"), std::string::npos);
  EXPECT_NE(r.out.find("Z - Domain Coefficients"), std::string::npos);
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
  // The stage rows are the printed summary's.
  const auto d = LoadWritten(files, dir / "lps.fil");
  std::string tables = SummaryStageTablesText(*d);
  // The cli's listing ends its lines with a bare line feed, so the summary's carriage returns have
  // to go before its table can be found in there.
  std::erase(tables, '\r');
  EXPECT_NE(r.out.find(tables), std::string::npos);
}

TEST_F(CliDisk, ReportIsThePrintedSummary) {
  const CliRun r = Run({"report", dir / "lps.fil"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto d = LoadWritten(files, dir / "lps.fil");
  EXPECT_EQ(r.out, DesignSummaryText(*d, "lps.fil"));
}

TEST_F(CliDisk, ResponseGivesOneRowPerPointWithFourColumns) {
  // Five points spread evenly on a log scale over two decades: 100, about 316, 1000, about 3162
  // and 10000 Hz. With the header that makes six lines.
  const CliRun r = Run({"response", dir / "lps.fil", "--from", "100", "--to", "10k", "--points", "5", "--log",
                        "--csv"});
  ASSERT_EQ(r.rc, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "frequency_hz,gain_db,phase_deg,delay_s");
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6);
  // The comma demands that 1000 is the whole number printed, so a midpoint that comes out as
  // 999.9999 or 1000.0001 fails.
  EXPECT_NE(r.out.find("\n1000,"), std::string::npos) << r.out;  // the log midpoint
  // The sample-and-hold input changes the gain.
  const CliRun held = Run({"response", dir / "lps.fil", "--from", "100", "--to", "10k", "--points", "5", "--log",
                           "--csv", "--domain", "z-sh"});
  EXPECT_NE(held.out, r.out);
}

// A sampled band pass has zeros at z = 1: at 0 Hz the z-domain delay is 0/0, which the Bode
// plot draws on its floor. The text says so as it says a zero gain, never "nan".
TEST_F(CliDisk, ResponseWritesAValueWithoutARowAsThePlotsFloor) {
  // Three points from 0 to 10 kHz put the first row at exactly 0 Hz and the last at half the 20
  // kHz clock.
  ASSERT_EQ(Run({"design", "--band-pass", "--stop-low", "500", "--pass-low", "1k", "--pass-high", "2k", "--stop-high",
                 "4k", "--ripple", "1", "--atten", "40", "--butterworth", "--sampled", "--clock", "20k", "-o",
                 dir / "bp.fil"})
                .rc,
            0);
  for (const char* domain : {"z", "z-sh"}) {
    const CliRun r = Run({"response", dir / "bp.fil", "--from", "0", "--to", "10k", "--points", "3", "--domain", domain});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
    const std::size_t row = r.out.find('\n') + 1;
    // The columns are frequency, gain in dB, phase and delay, parted by spaces when --csv is not
    // given. A zero gain is minus infinity in dB, and the undefined delay is written the same way.
    EXPECT_EQ(r.out.substr(row, r.out.find('\n', row) - row), "0 -inf 0 -inf") << domain;
  }
}

TEST_F(CliDisk, ResponsePngIsTheBodePlotScreen) {
  const CliRun r = Run({"response", dir / "lps.fil", "--from", "0", "--to", "5k", "--png", dir / "bode.png"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const std::string png = ScratchDir::Read(dir / "bode.png");
  // The signature takes 8 bytes, the IHDR length and type 8 more, width and height 4 each: 24
  // bytes must be there before they are cut out below. The sizes are big-endian, 0x0280 for 640
  // and 0x01e0 for 480, and their string needs its explicit length 8 because it begins with a zero
  // byte.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // IHDR: 640 x 480.
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\xe0", 8));
  ASSERT_EQ(Run({"response", dir / "lps.fil", "--from", "0", "--to", "5k", "--delay", "--png", dir / "delay.png"}).rc,
            0);
  EXPECT_NE(ScratchDir::Read(dir / "delay.png"), png);
}

TEST_F(CliDisk, CircuitPrintsPartsAndWritesTheNetlist) {
  // The extension of the --netlist file picks the format: .CIR here, .swc in lower case further
  // down, and kBadCases has .SWC refused for a design with no switched-capacitor circuit.
  const CliRun tt = Run({"circuit", dir / "lp.fil", "--tow-thomas", "--resistors", "E12", "--capacitors", "E12",
                         "--netlist", dir / "lp.CIR"});
  ASSERT_EQ(tt.rc, 0) << tt.err;
  EXPECT_NE(tt.out.find("Circuit Implementation: Tow - Thomas"), std::string::npos) << tt.out;
  const std::string cir = ScratchDir::Read(dir / "lp.CIR");
  EXPECT_NE(cir.find("TTSTG"), std::string::npos);
  // Rounded to E12, every resistor printed has an E12 mantissa.
  const auto lines = tt.out;
  // Finds the numbers with exponents from +00 to +09 and takes the four characters in front of the
  // e: in 4.70e+03 that is 4.70. Values written with e- are passed over.
  for (std::size_t at = lines.find("e+0"); at != std::string::npos; at = lines.find("e+0", at + 1)) {
    const std::string mantissa = lines.substr(at - 4, 4);
    // A mantissa has its point in second place, so it can match only a whole entry of the list and
    // not a piece across two.
    EXPECT_NE(std::string("1.00 1.20 1.50 1.80 2.20 2.70 3.30 3.90 4.70 5.60 6.80 8.20").find(mantissa),
              std::string::npos)
        << mantissa;
  }
  const CliRun sc = Run({"circuit", dir / "lps.fil", "--switched-capacitor", "--netlist", dir / "lps.swc"});
  ASSERT_EQ(sc.rc, 0) << sc.err;
  EXPECT_NE(sc.out.find("Switched Capacitor"), std::string::npos);
  EXPECT_NE(ScratchDir::Read(dir / "lps.swc").find("CIRCUIT;"), std::string::npos);
}

// --unit-cap is the SC window's Resize: both netlists equal those of the design resized by
// the window's own function, whatever way the size is written.
TEST_F(CliDisk, UnitCapSizesTheSwitchedCapacitorNetlists) {
  struct Case {
    const char* text;
    double farads;
  };
  const Case cases[] = {{"1p", 1e-12}, {"1e-12", 1e-12}, {"2.2n", 2.2e-9}, {"0.5u", 5e-7}, {"1", 1}, {"3", 3}};
  const std::string path = dir / "lps.fil";
  for (const Case& c : cases) {
    // Loaded anew for each size, because ResizeUnitCapacitor changes the design it is given.
    auto d = LoadWritten(files, path);
    d->FileName = StoredNameBesideFile(d->FileName, path);
    // The circuit type and stage count go into the design before SynthesizeScStages, which is
    // handed nothing else; the resize then follows the synthesis.
    d->CircuitType = CircuitType::SwitchedCapacitor;
    d->CircuitStageCount = d->StageCount;
    ASSERT_TRUE(SynthesizeScStages(*d).ok);
    ASSERT_TRUE(ResizeUnitCapacitor(*d, c.farads)) << c.text;
    for (const char* name : {"u.CIR", "u.SWC"}) {
      const CliRun r = Run({"circuit", path, "--switched-capacitor", "--unit-cap", c.text, "--netlist", dir / name});
      ASSERT_EQ(r.rc, 0) << c.text << ": " << r.err;
      const std::string expected = std::string(name) == "u.CIR" ? KorvexNetlistText(*d) : SwitcapNetlistText(*d);
      EXPECT_EQ(ScratchDir::Read(dir / name), expected) << c.text << " " << name;
    }
  }
  // Without the option the capacitors stay ratios to the unit 1, and the table shows farads.
  const CliRun ratios = Run({"circuit", path, "--switched-capacitor", "--netlist", dir / "r.CIR"});
  ASSERT_EQ(ratios.rc, 0) << ratios.err;
  const CliRun one = Run({"circuit", path, "--switched-capacitor", "--unit-cap", "1", "--netlist", dir / "u.CIR"});
  ASSERT_EQ(one.rc, 0) << one.err;
  // r.CIR was written without the option. u.CIR was written with a unit of 1, over the netlist the
  // loop left there for its last size of 3.
  EXPECT_EQ(ScratchDir::Read(dir / "r.CIR"), ScratchDir::Read(dir / "u.CIR"));
  const CliRun pico = Run({"circuit", path, "--switched-capacitor", "--unit-cap", "1p"});
  // The spaces on both sides make it a whole cell of the table, a capacitor of exactly one unit at
  // 1 pF. The line below is the counterpart: ratios to a unit of 1 show nothing of that size.
  EXPECT_NE(pico.out.find(" 1.000e-12 "), std::string::npos) << pico.out;
  EXPECT_EQ(ratios.out.find("e-12"), std::string::npos) << ratios.out;
}

TEST_F(CliDisk, ExportFormatsNameTheirFields) {
  struct Case {
    const char* format;
    const char* expected;
  };
  // Each text shows what the format makes of the design: the csv row begins with stage 1 of order
  // 2, and the C names are taken from the file, lps for the array and LPS for its size. With no -o
  // the export goes to standard output.
  const Case cases[] = {
      {"json", "\"Approximation\": \"elliptic\""},
      {"csv", "stage,order,K2,K1,K0,Q,Wo,N2,N1,N0,D2,D1,D0\n1,2,"},
      {"c-header", "static const double lps_sos[LPS_SECTIONS][5] = {"},
      {"zpk", "gain "},
  };
  for (const Case& c : cases) {
    const CliRun r = Run({"export", dir / "lps.fil", "--format", c.format});
    EXPECT_EQ(r.rc, 0) << c.format << ": " << r.err;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << c.format << ":\n" << r.out;
  }
}

TEST_F(CliDisk, EqualizeAppendsAllPassSectionsAndNarrowsTheDelaySpread) {
  // The band from 100 to 900 Hz stays inside the pass band, which ends at 1 kHz.
  const CliRun r = Run({"equalize", dir / "lps.fil", "--sections", "2", "--from", "100", "--to", "900", "-o",
                        dir / "eq.fil"});
  ASSERT_EQ(r.rc, 0) << r.err;
  const auto before = LoadWritten(files, dir / "lps.fil");
  const auto after = LoadWritten(files, dir / "eq.fil");
  EXPECT_EQ(after->StageCount, before->StageCount + 2);
  EXPECT_EQ(after->Approximation, Approximation::User);
  double spreadBefore = 0, spreadAfter = 0;
  // sscanf returns how many numbers it stored; 2 means the wording up to the second number matched
  // as well.
  ASSERT_EQ(std::sscanf(r.out.c_str(), "Delay spread before %lf ms, after %lf ms", &spreadBefore, &spreadAfter), 2)
      << r.out;
  EXPECT_LT(spreadAfter, spreadBefore);
}

TEST_F(CliDisk, HelpOfEachSubcommandExitsZero) {
  for (const char* sub : {"design", "show", "export", "response", "circuit", "report", "equalize"}) {
    const CliRun r = Run({sub, "--help"});
    EXPECT_EQ(r.rc, 0) << sub;
    EXPECT_NE(r.out.find(std::string("usage: talverne-cli ") + sub), std::string::npos) << r.out;
  }
}

// A record without stages (every stage deleted in the Coefficients window) has no sections
// to export: an empty sos file or a C array of none is refused, not written.
TEST_F(CliDisk, DesignWithoutStagesExportsNoSections) {
  // Starts from the sampled design, as a continuous one would have sos refused for another reason,
  // its lack of z-domain sections.
  auto d = LoadWritten(files, dir / "lps.fil");
  // The same state the Coefficients window leaves when its only stage is deleted: no stages, order
  // 0, User.
  d->StageCount = 0;
  d->Order = 0;
  d->Approximation = Approximation::User;
  std::string reason;
  ASSERT_TRUE(files.WriteFile(dir / "none.fil", EncodeDesignRecord(RecordFromDesign(*d)), &reason)) << reason;
  for (const char* format : {"sos", "sos-analog", "zpk", "c-header"}) {
    const CliRun r = Run({"export", dir / "none.fil", "--format", format, "-o", dir / "none.out"});
    EXPECT_EQ(r.rc, 1) << format;
    EXPECT_NE(r.err.find("Nothing designed yet!"), std::string::npos) << format << ": " << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "none.out")) << format;
  }
  EXPECT_EQ(Run({"export", dir / "none.fil", "--format", "json"}).rc, 0);  // the record itself still reads
}

// Standard output that takes nothing (a full disk behind "> out.sos") fails the command: a
// script must not take a cut export for a whole one.
TEST_F(CliDisk, OutputThatCannotBeWrittenFailsTheCommand) {
  // Single characters arrive through overflow, as the buffer has no room of its own, and longer
  // texts through xsputn. Both have to fail, or a command that writes the other way would seem to
  // succeed. The failure sets the stream's bad bit.
  struct Refusing : std::streambuf {
    int overflow(int) override { return traits_type::eof(); }
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
  } full;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"export", dir / "lps.fil", "--format", "sos"}, {"show", dir / "lp.fil"}, kLowPass}) {
    // Made for each command, because a stream that has failed once stays failed.
    std::ostream out(&full);
    std::ostringstream err;
    EXPECT_EQ(RunCli(args, files, out, err), kCliRefused) << args[0];
    EXPECT_NE(err.str().find("Cannot write standard output"), std::string::npos) << err.str();
  }
}

TEST(CliFrequency, SuffixesAndPlainHertz) {
  struct Case {
    const char* text;
    bool ok;
    double hz;
  };
  // The case of the suffix matters: 2.5M is 2.5e6, 10m is 0.01. Refused are a suffix without a
  // number, a space in between, infinity and 1e400, which is beyond a double's range.
  const Case cases[] = {
      {"100", true, 100},   {"1k", true, 1000},    {"2.5M", true, 2.5e6}, {"1kHz", true, 1000},
      {"10m", true, 0.01},  {"1e3", true, 1000},   {"1q", false, 0},      {"k", false, 0},
      {"", false, 0},       {"1 k", false, 0},     {"inf", false, 0},     {"1e400", false, 0},
  };
  for (const Case& c : cases) {
    double hz = -1;
    EXPECT_EQ(ParseFrequencyText(c.text, &hz), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(hz, c.hz) << c.text;
    }
  }
}

}  // namespace
}  // namespace talverne
