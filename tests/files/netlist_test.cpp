// Both netlists against texts written from their layouts.

#include <gtest/gtest.h>

#include <functional>

#include "circuits/sc_synthesis.h"
#include "files/expected_text.h"
#include "files/report_designs.h"
#include "files/reports.h"

namespace talverne {
namespace {

DesignState WithSwitch(DesignState d, SwitchModel m) {
  d.SwitchModel = m;
  return d;
}

TEST(KorvexNetlist, MatchesTheLayout) {
  struct Case {
    const char* expected;
    DesignState design;
  };
  const Case kCases[] = {
      {"korvex_lowpass.CIR", LowPassDesign()},          // Tow-Thomas, orders 2, 2, 1: X3 is LINSTG, ROUT 4
      {"korvex_nonstandard.CIR", NonStandardDesign()},  // Akerberg-Mossberg with a first-order section
      {"korvex_firstorder.CIR", FirstOrderDesign()},    // a single section, open resistors as 1e20
      {"korvex_sc9_transistor.CIR", Sc9StageDesign()},
      {"korvex_sc9_ideal.CIR", WithSwitch(Sc9StageDesign(), SwitchModel::IdealSwitch)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    ExpectSameText(KorvexNetlistText(c.design), ExpectedText(c.expected));
  }
}

TEST(KorvexNetlist, StageOfNoKnownKindWritesNothing) {
  DesignState d = Sc9StageDesign();
  d.StageSchematic[2] = 4;
  const std::string text = KorvexNetlistText(d);
  EXPECT_EQ(text.find(" X2 "), std::string::npos);
  EXPECT_NE(text.find(" X3 3 4 AGND CLK1 CLK1N CLK2 CLK2N LQ\r\n"), std::string::npos);
  d = LowPassDesign();
  d.StageSchematic[1] = 0;
  EXPECT_EQ(KorvexNetlistText(d).find(" X1 "), std::string::npos);
}

// Whatever the design's name holds, it stays inside its comment line: a line break in it
// would hand the simulator commands of its own.
TEST(Netlists, NameCannotStartALineOfItsOwn) {
  DesignState plain = Sc9StageDesign();
  plain.FileName = "x.fil";
  DesignState d = plain;
  d.FileName = "x\r\n.control\nshell touch owned\r.endc*/ SW1 (1 0);\x0c.fil";
  const std::function<std::string(const DesignState&)> kWriters[] = {
      KorvexNetlistText, SwitcapNetlistText, [](const DesignState& s) { return DesignSummaryText(s, s.FileName); }};
  for (const auto& write : kWriters) {
    const std::string text = write(d);
    EXPECT_EQ(CrLfLines(text).size(), CrLfLines(write(plain)).size());
    EXPECT_EQ(text.find_first_of("\n\r\f"), write(plain).find_first_of("\n\r\f"));
    EXPECT_NE(text.find("x??.control?shell touch owned?.endc*"), std::string::npos) << text.substr(0, 300);
    for (const std::string& line : CrLfLines(text)) {
      EXPECT_NE(line.substr(0, 5), "shell") << line;
      EXPECT_NE(line.substr(0, 8), ".control") << line;
    }
  }
  // Nor can the name end the SWITCAP comment early.
  EXPECT_EQ(SwitcapNetlistText(d).find("*/ SW1"), std::string::npos);
}

TEST(SwitcapNetlist, MatchesTheLayout) {
  // The switch model is the Korvex netlist's concern only.
  for (const SwitchModel m : {SwitchModel::Transistor, SwitchModel::IdealSwitch}) {
    ExpectSameText(SwitcapNetlistText(WithSwitch(Sc9StageDesign(), m)), ExpectedText("switcap_sc9.SWC"));
  }
}

TEST(SwitcapNetlist, FixedBlockAndInstances) {
  std::string block;
  WriteScSubcircuits(block);
  const auto lines = CrLfLines(block);
  ASSERT_EQ(lines.size(), 114u);
  EXPECT_EQ(lines[0], "/* SUBCIRCUITS  */");
  EXPECT_EQ(lines[3], "\tS1 (IN  N1)  #CLK;");
  EXPECT_EQ(lines[12], "\tCA (OT N3)  AA;");
  EXPECT_EQ(lines[113], "/* MAIN NETLIST  */");
  for (const auto& l : lines) EXPECT_TRUE(l.empty() || l.back() != ' ') << l;

  DesignState d = Sc9StageDesign();
  d.StageCount = 3;
  d.StageSchematic[3] = 1;
  d.StageSchematic[2] = 7;  // no kind: no line
  const std::string text = SwitcapNetlistText(d);
  EXPECT_NE(text.find("\r\nXLQ 1(1 2) LQ (Clk   1.137  0.512 13.348110.261  0.731  3.000  1.000  5.077);\r\nXLS 3(3 4) LS (CLK   1.411  1.536 15.348  1.000);\r\nVIN(1 0);\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\r\nPERIOD  1.0e-05;\r\n"), std::string::npos);  // 100 kHz

  // Picofarads in a three-decimal field: every value reads 0.000.
  ASSERT_TRUE(ResizeUnitCapacitor(d, 1e-12));
  EXPECT_NE(SwitcapNetlistText(d).find("\r\nXLS 3(3 4) LS (CLK   0.000  0.000  0.000  0.000);\r\n"),
            std::string::npos);
}

}  // namespace
}  // namespace talverne
