#include "core/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace talverne {
namespace {

// Leading blanks, then the text: the way the layouts are described.
std::string Blanks(int n, const std::string& text) { return std::string(n, ' ') + text; }

TEST(ParseNumber, Cases) {
  struct Case {
    const char* text;
    double value;
    int error;
  };
  const Case kCases[] = {
      {"", 0.0, 0},
      {"   ", 0.0, 0},
      {"12e-3", 0.012, 0},
      {"1.5E3", 1500.0, 0},
      {"0.050", 0.05, 0},
      {"-  2.5", -2.5, 0},
      {"1e+3", 1000.0, 1},  // '+' is not part of the syntax, the rest still counts
      {"abc", 0.0, 1},
      {"1.2.3", 12.3, 0},  // the last point counts
      {"2e-", 2.0, 0},     // an empty exponent reads as 0
      {"3000000000", 0.0, 0},  // mantissa beyond 32 bits reads as 0
      {"2147483647", 2147483647.0, 0},
      {"0.0000000000005", 5e-13, 0},
      {"007", 7.0, 0},
      {" 1 000 ", 1000.0, 0},
      {"-1.5e-2", -0.015, 0},
      {"5e38", 5e38, 0},
      {"1e39", 0.0, 1},  // the power of ten overflows
      {"1e99999999999", 1.0, 0},  // exponent digits beyond 32 bits read as 0
      {"1e-60", 1e-60, 0},
      {"4.7k", 4.7, 1},
  };
  for (const Case& c : kCases) {
    double value = -99.0;
    std::uint8_t error = 7;
    ParseNumber(c.text, value, error);
    EXPECT_EQ(error, c.error) << c.text;
    if (c.value == 0.0) {
      EXPECT_EQ(value, 0.0) << c.text;
    } else {
      // The powers of ten carry a 40-bit mantissa.
      EXPECT_NEAR(value, c.value, std::fabs(c.value) * 1e-11) << c.text;
    }
  }
}

// Whole numbers and positive powers of ten come out exact despite the 40-bit powers.
TEST(ParseNumber, WholeNumbersAreExact) {
  double value = 0.0;
  std::uint8_t error = 0;
  ParseNumber("1500", value, error);
  EXPECT_EQ(value, 1500.0);
  ParseNumber("25e6", value, error);
  EXPECT_EQ(value, 25e6);
}

TEST(ParseInteger, Cases) {
  struct Case {
    const char* text;
    int value;
    int error;
  };
  const Case kCases[] = {
      {"12", 12, 0},      {"  -7", -7, 0},      {"+3", 3, 0},       {"", 0, 1},
      {"   ", 0, 1},      {"-", 0, 1},          {"0 ", 0, 1},       {"1.5", 0, 1},
      {"12a", 0, 1},      {"32767", 32767, 0},  {"-32768", -32768, 0},
      {"32768", 0, 1},    {"70000", 0, 1},      {"-32769", 0, 1},
      {"99999999999999999999", 0, 1},
  };
  for (const Case& c : kCases) {
    std::int16_t value = 55;
    std::uint8_t error = 9;
    ParseInteger(c.text, value, error);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(ParseInteger, FlagIsAlwaysWritten) {
  std::int16_t value = 0;
  std::uint8_t error = 0;
  ParseInteger("x", value, error);
  EXPECT_EQ(error, 1);
  ParseInteger("4", value, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(value, 4);
}

TEST(IntToText, Cases) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-12), "-12");
  EXPECT_EQ(IntToText(32767), "32767");
  EXPECT_EQ(IntToText(-32768), "-32768");
  EXPECT_EQ(LongToText(2147483647), "2147483647");
  EXPECT_EQ(LongToText(-2147483647 - 1), "-2147483648");
}

TEST(FormatFixed, Cases) {
  struct Case {
    double value;
    int w, d;
    std::string text;
  };
  const Case kCases[] = {
      {1.5, 8, 3, Blanks(3, "1.500")},
      {-1.5, 8, 3, Blanks(2, "-1.500")},
      {-0.0004, 8, 3, Blanks(2, "-0.000")},  // the sign follows v, not the rounded value
      {0.0004, 8, 3, Blanks(3, "0.000")},
      {0.0625, 8, 3, Blanks(3, "0.062")},  // ties to even
      {0.0635, 8, 4, Blanks(2, "0.0635")},
      {2.5, 6, 0, Blanks(4, "2.")},  // ties to even; the point stays even without decimals
      {999.9996, 8, 3, "1000.000"},
      {0.05, 7, 2, Blanks(3, "0.05")},
      // Beyond the width or the 32-bit rounding: a row of stars of the same width.
      {-999.9996, 8, 3, "********"},
      {1e12, 9, 3, "*********"},
      {std::nan(""), 7, 2, "*******"},
      {INFINITY, 7, 2, "*******"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FormatFixed(c.value, c.w, c.d), c.text) << c.value;
  }
}

TEST(FormatFixedSpaced, Cases) {
  struct Case {
    double value;
    int w, d;
    std::string text;
  };
  const Case kCases[] = {
      {1.5, 7, 3, Blanks(2, "1.500")},       // fits with a blank before it: as FormatFixed
      {99.9994, 7, 3, " 99.999"},
      {0.0, 7, 3, Blanks(2, "0.000")},       // zero stays as it is
      {185.088, 7, 3, " 185.088"},           // fills the columns: a blank and its digits
      {2849.765, 7, 3, " 2849.765"},         // beyond them
      {-99.999, 7, 3, " -99.999"},
      {123456789.25, 7, 3, " 123456789.250"},  // beyond the 32-bit rounding too
      {1e-12, 7, 3, " 1.000e-12"},           // not zero, but would show as 0.000
      {-0.0004, 7, 3, " -4.000e-04"},
      {0.0004999, 7, 3, " 4.999e-04"},       // just below the last decimal
      {1000.0, 8, 3, " 1000.000"},
      {999.999, 8, 3, " 999.999"},
      {INFINITY, 7, 3, "*******"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FormatFixedSpaced(c.value, c.w, c.d), c.text) << c.value;
  }
}

TEST(FormatEngineering, Cases) {
  struct Case {
    double value;
    int w, d;
    std::string text;
  };
  const Case kCases[] = {
      {1.5e3, 9, 3, Blanks(4, "1.500e3")},
      {0.05, 9, 3, Blanks(3, "50.000e-3")},
      {0.1, 9, 3, Blanks(4, "0.100")},
      {0.0995, 9, 3, Blanks(4, "0.100")},  // not below 0.099
      {0.0, 9, 3, Blanks(4, "0.000")},     // never a suffix
      {-2.2e6, 9, 3, Blanks(3, "-2.200e6")},
      {999.9996, 9, 3, Blanks(1, "1000.000")},
      {1e-19, 8, 3, Blanks(1, "100.000e-21")},
      {9.9995e-13, 8, 3, Blanks(3, "1.000e-12")},
      {250.0, 11, 4, Blanks(5, "0.2500e3")},  // 250 x 10^4 reaches 10^6
      {0.099, 9, 3, Blanks(4, "0.099")},  // not below 0.099
      {0.0989, 9, 3, Blanks(3, "98.900e-3")},
      {0.0099, 11, 4, Blanks(5, "9.9000e-3")},
      {6283.185307, 11, 4, Blanks(5, "6.2832e3")},
      {-1e-9, 10, 3, Blanks(4, "-1.000e-9")},
      {1e24, 9, 3, Blanks(1, "1000.000e21")},
      {1e30, 9, 3, "*********"},  // beyond the suffixes: stars of the format width
      {std::nan(""), 9, 3, "*********"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FormatEngineering(c.value, c.w, c.d), c.text) << c.value;
  }
}

TEST(FormatEngineeringLeft, Cases) {
  EXPECT_EQ(FormatEngineeringLeft(1.5e3, 9, 3), "1.500e3" + std::string(4, ' '));
  EXPECT_EQ(FormatEngineeringLeft(-2.2e6, 9, 3), "-2.200e6" + std::string(3, ' '));
  EXPECT_EQ(FormatEngineeringLeft(999.9996, 8, 3), "1000.000");
  EXPECT_EQ(FormatEngineeringLeft(1e30, 9, 3), "*********");
}

TEST(FormatExponent, Cases) {
  struct Case {
    double value;
    int w, d;
    ExponentStyle style;
    std::string text;
  };
  constexpr ExponentStyle S = ExponentStyle::Scientific;
  constexpr ExponentStyle P = ExponentStyle::Plain;
  const Case kCases[] = {
      {1234.5, 8, 2, S, Blanks(4, "1.23e+03")},
      {-0.00056, 8, 2, S, Blanks(3, "-5.60e-04")},
      {0.0, 8, 2, S, Blanks(4, "0.00e+00")},
      {9.999, 7, 2, S, Blanks(2, "10.00e+00")},  // not renormalized
      {-1.5, 8, 3, P, Blanks(2, "-1.500")},
      {-0.0004, 8, 3, P, Blanks(2, "-0.000")},
      {3.3e15, 6, 2, S, Blanks(2, "3.30e+15")},
      {2.0e-12, 5, 2, S, Blanks(1, "2.00e-12")},
      {1.0, 4, 1, S, Blanks(1, "1.0e+00")},
      {7.5e-40, 7, 2, S, Blanks(3, "7.50e-40")},  // below 1e-30: its own exponent
      {INFINITY, 8, 2, S, "********"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FormatExponent(c.value, c.w, c.d, c.style), c.text) << c.value;
  }
}

// Random texts over the parsers' alphabet and beyond: never a crash, a value always finite,
// the flags always 0 or 1.
TEST(ExactNumberText, ParsesBackWithoutTheDisplayRounding) {
  const double kValues[] = {0.0, 1.0, 12.345, 1234.5, 0.12345, -2.5e-7, 9.87654321e12, 1e-30, 47.5e6};
  for (double v : kValues) {
    const std::string text = ExactNumberText(v);
    EXPECT_EQ(text.find('+'), std::string::npos) << text;
    double back = -1;
    std::uint8_t error = 1;
    ParseNumber(text, back, error);
    EXPECT_EQ(error, 0) << text;
    EXPECT_NEAR(back, v, std::fabs(v) * 1e-9) << text;
  }
}

TEST(ParserFuzz, RandomTextsNeverMisbehave) {
  std::mt19937 rng(20261222);
  const std::string alphabet = "0123456789.eE-+ 0123456789x\t";
  std::uniform_int_distribution<int> length(0, 300);
  std::uniform_int_distribution<int> anyByte(0, 255);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
  for (int run = 0; run < 20000; ++run) {
    std::string text;
    const int n = length(rng);
    const bool raw = run % 4 == 0;
    for (int i = 0; i < n; ++i) {
      text += raw ? static_cast<char>(anyByte(rng)) : alphabet[static_cast<std::size_t>(pick(rng))];
    }
    double value = 0.0;
    std::uint8_t error = 2;
    ParseNumber(text, value, error);
    ASSERT_TRUE(std::isfinite(value)) << "seed 20261222 run " << run << ": " << text;
    ASSERT_LE(error, 1) << "run " << run;
    std::int16_t integer = 0;
    error = 2;
    ParseInteger(text, integer, error);
    ASSERT_LE(error, 1) << "run " << run;
    if (error == 1) {
      ASSERT_EQ(integer, 0) << "run " << run;
    }
  }
}

}  // namespace
}  // namespace talverne
