/*
 * Ties a directory's life to an object: the constructor creates it, operator/ builds the full
 * paths that Read and Write take, and the destructor deletes the whole tree.
 */
#pragma once
// A fresh directory under the build tree for tests that touch the disk, removed afterwards.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace talverne {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = std::string(TALVERNE_BINARY_DIR) + "/scratch-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp " << pattern;
    // Copied only now, because mkdtemp writes the real name over the X's in place.
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    // Gives the owner rights back on the top directory only, so that one a test made read-only can
    // still be emptied.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy's destructor would delete the directory while the original still uses it.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  static std::string Read(const std::string& file) {
    // A file that cannot be opened reads as "", just like an empty one.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Write(const std::string& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary);
    out << bytes;
  }
  // Names in the directory, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // Subfolders are listed by name but not entered; the iteration order is unspecified, hence the
    // sort.
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

}  // namespace talverne
