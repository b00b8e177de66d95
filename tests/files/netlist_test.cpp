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
  EXPECT_NE(text.find("\r\nXLQ 1(1 2) LQ (Clk   1.137  0.512 13.348 110.261  0.731  3.000  1.000  5.077);\r\nXLS 3(3 4) LS (CLK   1.411  1.536 15.348  1.000);\r\nVIN(1 0);\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("\r\nPERIOD  1.0e-05;\r\n"), std::string::npos);  // 100 kHz
}

// Values a reader splits at blanks: from 100 up one blank and all digits, and a non-zero
// value too small for three decimals in the exponent form, never stars or 0.000.
TEST(SwitcapNetlist, CapacitorValuesStaySeparate) {
  DesignState d = Sc9StageDesign();
  d.StageCount = 2;
  d.StageSchematic[2] = 1;
  const double lq[] = {185.088, 2849.765, 99.999, -99.999, 0.0, -0.5, 1e-12, 123456.5};
  double* const columns[] = {&d.C1[1], &d.C2[1], &d.C3[1], &d.C4[1], &d.C5[1], &d.C6[1], &d.Ca[1], &d.Cb[1]};
  for (int k = 0; k < 8; ++k) *columns[k] = lq[k];
  d.C1[2] = 2.5e-13;
  d.C2[2] = -3e-4;
  d.C3[2] = 1.0005;
  d.Ca[2] = 1000.0;
  const std::string text = SwitcapNetlistText(d);
  EXPECT_NE(text.find("\r\nXLQ 1(1 2) LQ (Clk  185.088 2849.765 99.999 -99.999  0.000 -0.500 1.000e-12 123456.500);\r\n"
                      "XLS 2(2 3) LS (CLK  2.500e-13 -3.000e-04  1.000 1000.000);\r\n"),
            std::string::npos)
      << text.substr(text.find("CIRCUIT;"));

  // A unit capacitor of 1p: every value in the exponent form, none as 0.000.
  d = Sc9StageDesign();
  ASSERT_TRUE(ResizeUnitCapacitor(d, 1e-12));
  const std::string sized = SwitcapNetlistText(d);
  EXPECT_NE(sized.find("\r\nXLS 9(9 10) LS (CLK  4.361e-12 9.000e-12 4.170e-11 1.953e-12);\r\n"), std::string::npos)
      << sized.substr(sized.find("CIRCUIT;"));
  EXPECT_EQ(sized.find(" 0.000"), std::string::npos);
}

TEST(KorvexNetlist, ScValuesOfAnySizeKeepTheirDigits) {
  DesignState d = Sc9StageDesign();
  d.SwitchModel = SwitchModel::IdealSwitch;
  d.C1[9] = 2849.765;
  ASSERT_TRUE(ResizeUnitCapacitor(d, 1e-12));
  const std::string text = KorvexNetlistText(d);
  EXPECT_NE(text.find("+  PARAMS:  C1VAL=   5.566e-09  C2VAL=   9.000e-12  C3VAL=   4.170e-11  CAVAL=   1.953e-12\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find('*', text.find("RIN")), std::string::npos);
}

}  // namespace
}  // namespace talverne
