/*
 * Checks the rules that turn a typed name into a design or netlist path, propose a netlist path
 * from a design path, and recognise a file mask. The first two run tables of typed names through
 * one loop each; the others assert single calls.
 */
#include "ui/file_names.h"

#include <gtest/gtest.h>

namespace talverne {
namespace {

struct PathCase {
  const char* typed;
  bool checkNameLength;
  bool ok;
  // Compared only when ok is true, so the "" in refused rows is a filler.
  const char* path;
};

TEST(FileNames, DesignFilePath) {
  const PathCase kCases[] = {
      {"Untitled", true, true, "Untitled.fil"},   // no directory part: no separator
      {"FILTER1", true, true, "FILTER1.fil"},
      {"ABCDEFGH", true, true, "ABCDEFGH.fil"},
      {"ABCDEFGHI", true, false, ""},             // 9 characters without "."
      {"A.FIL", true, true, "A.FIL"},
      {"ABCDEFGH.FIL", true, true, "ABCDEFGH.FIL"},
      {"ABCDEFGHI.FIL", true, false, ""},         // "." at position 10
      {"ABCDEFGH.FILX", true, false, ""},         // 13 characters
      {"ABCDEFGH.FILX", false, true, "ABCDEFGH.FILX"},
      {"dir/sub/LP", true, true, "dir/sub/LP.fil"},
  };
  for (const PathCase& c : kCases) {
    std::string path;
    EXPECT_EQ(DesignFilePath(c.typed, c.checkNameLength, &path), c.ok) << c.typed;
    // What a refused name leaves in path is not pinned down here.
    if (c.ok) { EXPECT_EQ(path, c.path) << c.typed; }
  }
}

TEST(FileNames, NetlistPath) {
  const PathCase kCases[] = {
      {"ABCDEFGH", true, true, "ABCDEFGH.CIR"},
      {"ABCDEFGH.CIR", true, true, "ABCDEFGH.CIR"},
      {"ABCDEFGHI", true, false, ""},
      {"ABCDEFGHI.CIR", true, false, ""},
      {"out/LP", true, true, "out/LP.CIR"},
  };
  for (const PathCase& c : kCases) {
    std::string path;
    EXPECT_EQ(NetlistPath(c.typed, ".CIR", &path), c.ok) << c.typed;
    if (c.ok) { EXPECT_EQ(path, c.path) << c.typed; }
  }
}

TEST(FileNames, ProposedNetlistNameReplacesTheDesignExtension) {
  // The "-" fallback turns a missing proposal into an ordinary mismatch.
  EXPECT_EQ(ProposeNetlistPath("LP.fil", ".CIR").value_or("-"), "LP.CIR");
  // The limit of 12 applies without the directory: ABCDEFGH.FIL is exactly 12, the whole path 17.
  EXPECT_EQ(ProposeNetlistPath("work/ABCDEFGH.FIL", ".SWC").value_or("-"), "work/ABCDEFGH.SWC");
  EXPECT_FALSE(ProposeNetlistPath("Untitled", ".CIR"));
  EXPECT_FALSE(ProposeNetlistPath("LP.DAT", ".CIR"));
  EXPECT_FALSE(ProposeNetlistPath("ABCDEFGHIJ.fil", ".CIR"));  // longer than 12
}

TEST(FileNames, AMaskHasAStarBeforeTheLastDot) {
  EXPECT_TRUE(IsFileMask("*.fil "));
  // The star at index 8 precedes the last dot at index 9; the star after it does no harm.
  EXPECT_TRUE(IsFileMask("designs/*.*"));
  EXPECT_FALSE(IsFileMask("LP.fil"));
  EXPECT_FALSE(IsFileMask("*LP"));
  EXPECT_FALSE(IsFileMask(".fil"));
}

}  // namespace
}  // namespace talverne
