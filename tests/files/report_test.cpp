// The printed FILTER DESIGN SUMMARY against texts written from its layout.

#include <gtest/gtest.h>

#include "files/expected_text.h"
#include "files/report_designs.h"
#include "files/reports.h"

namespace talverne {
namespace {

TEST(DesignSummary, MatchesTheLayout) {
  struct Case {
    const char* expected;
    DesignState design;
  };
  const Case kCases[] = {
      {"report_lowpass.txt", LowPassDesign()},          // Tow-Thomas circuit, clock line of a continuous design
      {"report_bandpass.txt", BandPassDesign()},        // z-domain table, no circuit
      {"report_nonstandard.txt", NonStandardDesign()},  // blank unset entries, the stop row, Akerberg-Mossberg
      {"report_sc9.txt", Sc9StageDesign()},             // 9 stages: the circuit starts a new page
  };
  // The name passed in is the design's own, so the file name line has to agree with the expected
  // text too.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    ExpectSameText(DesignSummaryText(c.design, c.design.FileName), ExpectedText(c.expected));
  }
}

TEST(DesignSummary, ScCapacitorsNeverShowStarsOrZeroForAValue) {
  DesignState d = Sc9StageDesign();
  // The first of the nine stages is kept, and its four capacitors are replaced to reach the edges
  // of the number format.
  d.StageCount = 1;
  // 12345.678 must print in full, even though it is wider than its neighbours. 2e-12 would round
  // to 0.000 with three decimals, so it is expected in exponent form, while a true zero stays
  // 0.000.
  d.C1[1] = 12345.678;
  d.C2[1] = 1000.0;
  d.C3[1] = 2e-12;
  d.C4[1] = 0.0;
  const std::string text = DesignSummaryText(d, d.FileName);
  // The line ends on both sides make this a match of the complete row, so extra columns or shifted
  // blanks fail as well.
  EXPECT_NE(text.find("\r\n    1  2 12345.678 1000.000 2.000e-12   0.000   0.731   3.000   1.000   5.077\r\n"),
            std::string::npos)
      << text.substr(text.find("Switched"));
}

TEST(DesignSummary, FormFeeds) {
  // Eight stages or fewer: one form feed, at the end; nine or more: one more before the circuit.
  DesignState d = Sc9StageDesign();
  // 8 and 9 lie on the two sides of the page limit, 1 and 30 well away from it.
  for (int count : {1, 8, 9, 30}) {
    d.StageCount = static_cast<std::int16_t>(count);
    // The design has nine stages of its own, so rows from 10 up need an order; for smaller counts
    // the loop does not run.
    for (int i = 10; i <= count; ++i) d.StageOrder[i] = 2;
    const std::string text = DesignSummaryText(d, "X");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), count >= 9 ? 2 : 1) << count;
    EXPECT_EQ(text.back(), '\f');
    const auto circuit = text.find("Circuit Implementation");
    // The search runs backwards from the heading, so the form feed that ends the text is not
    // found. Were the heading missing, the search would start at the end, find that one and fail
    // the short designs.
    EXPECT_EQ(text.rfind('\f', circuit) != std::string::npos, count >= 9) << count;
  }
}

TEST(DesignSummary, ContinuousDesignWithoutACircuitEndsAfterTheSTable) {
  DesignState d = LowPassDesign();
  // Without a circuit and without a clocked design, both later sections must vanish and just the
  // closing form feed remains.
  d.CircuitType = CircuitType::None;
  const std::string text = DesignSummaryText(d, d.FileName);
  const auto sTable = text.find("S - Domain Coefficients");
  ASSERT_NE(sTable, std::string::npos);
  EXPECT_EQ(text.find("Z - Domain Coefficients"), std::string::npos);
  EXPECT_EQ(text.find("Circuit Implementation"), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 1);
  EXPECT_EQ(text.back(), '\f');
}

TEST(DesignSummary, ShowsTheNameItIsGiven) {
  // The name differs from the one in the design on purpose: the summary has to print its argument.
  const std::string text = DesignSummaryText(LowPassDesign(), "OTHER.FIL");
  EXPECT_NE(text.find("\r\n   File Name      : OTHER.FIL\r\n"), std::string::npos);
}

TEST(DesignSummary, EverySpecPointSetPrintsSixRows) {
  DesignState d = NonStandardDesign();
  for (int k = 1; k <= kSpecPoints; ++k) {
    d.SpecFreq[k] = k;
    d.SpecMaxAtten[k] = 1;
    d.SpecMinAtten[k] = 2;
  }
  const auto lines = CrLfLines(DesignSummaryText(d, "NS"));
  const auto head = std::find(lines.begin(), lines.end(), "      Frequency                Max Atten.              Min Atten.");
  ASSERT_NE(head, lines.end());
  // head[0] is the heading, so head[6] is the sixth row, with frequency 6 from k = 6. The blank
  // line after it shows that no seventh row follows.
  EXPECT_EQ(head[6], "      6.00e+00                 1.00e+00                2.00e+00");
  EXPECT_EQ(head[7], "");
}

}  // namespace
}  // namespace talverne
