#pragma once
// Expected printer and netlist texts, kept as readable files: lines end in LF there and a
// form feed is written <FF>; the program's texts end their lines in CR LF.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace talverne {

inline std::string ExpectedText(const std::string& name) {
  std::ifstream in(std::string(TALVERNE_SOURCE_DIR) + "/tests/files/expected/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing expected file " << name;
  const std::string lf{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::string text;
  for (std::size_t i = 0; i < lf.size(); ++i) {
    if (lf.compare(i, 4, "<FF>") == 0) {
      text += '\f';
      i += 3;
    } else if (lf[i] == '\n') {
      text += "\r\n";
    } else {
      text += lf[i];
    }
  }
  return text;
}

inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Line by line first, so a difference shows where it is; then byte for byte.
inline void ExpectSameText(const std::string& actual, const std::string& expected) {
  const auto a = CrLfLines(actual), e = CrLfLines(expected);
  for (std::size_t i = 0; i < std::min(a.size(), e.size()); ++i) {
    EXPECT_EQ(a[i], e[i]) << "line " << i + 1;
  }
  EXPECT_EQ(a.size(), e.size());
  for (std::size_t i = 0; i < actual.size(); ++i) {
    if (actual[i] == '\n') {
      ASSERT_TRUE(i > 0 && actual[i - 1] == '\r') << "bare line feed at byte " << i;
    }
  }
  EXPECT_TRUE(actual == expected) << "texts differ (line ends or form feeds)";
}

}  // namespace talverne
