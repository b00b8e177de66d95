#pragma once
// Stand-ins for the memory file system and printer of the test platform. They keep the
// public members of MemoryFileSystem and MemoryPrinter (files, readOnly; jobs, fail), so
// tests written against them hold when the fixture switches to the real classes.

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/printer.h"

namespace talverne {

namespace standin {
inline bool MatchMask(std::string_view name, std::string_view mask) {
  if (mask.empty()) return name.empty();
  if (mask[0] == '*') {
    for (std::size_t i = 0; i <= name.size(); ++i) {
      if (MatchMask(name.substr(i), mask.substr(1))) return true;
    }
    return false;
  }
  if (name.empty()) return false;
  if (mask[0] != '?' && std::tolower(static_cast<unsigned char>(mask[0])) !=
                            std::tolower(static_cast<unsigned char>(name[0]))) {
    return false;
  }
  return MatchMask(name.substr(1), mask.substr(1));
}
}  // namespace standin

class TestFileSystem : public FileSystem {
 public:
  bool Exists(const std::string& path) override { return files.count(path) > 0; }
  bool ReadFile(const std::string& path, std::string* bytes, std::string* error) override {
    auto it = files.find(path);
    if (it == files.end()) {
      if (error) *error = "file not found";
      return false;
    }
    *bytes = it->second;
    return true;
  }
  bool WriteFile(const std::string& path, const std::string& bytes, std::string* error) override {
    if (readOnly) {
      if (error) *error = "read-only file system";
      return false;
    }
    files[path] = bytes;
    return true;
  }
  // Directories are the folders of the stored paths ("sub/a.fil" makes "sub").
  std::vector<DirEntry> List(const std::string& dir, const std::string& mask) override {
    const std::string prefix = dir.empty() ? "" : dir + "/";
    std::set<std::string> dirs, names;
    for (const auto& [path, bytes] : files) {
      if (path.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string rest = path.substr(prefix.size());
      const std::size_t slash = rest.find('/');
      if (slash != std::string::npos) {
        dirs.insert(rest.substr(0, slash));
      } else if (standin::MatchMask(rest, mask)) {
        names.insert(rest);
      }
    }
    std::vector<DirEntry> out;
    for (const std::string& d : dirs) out.push_back({d, true});
    for (const std::string& n : names) out.push_back({n, false});
    return out;
  }
  std::map<std::string, std::string> files;  // path -> bytes
  bool readOnly = false;                      // every write fails
};

class TestPrinter : public Printer {
 public:
  bool Print(const PrintJob& job, std::string* error) override {
    if (fail) {
      if (error) *error = "printer failed";
      return false;
    }
    jobs.push_back(job);
    jobs.back().screen = nullptr;
    return true;
  }
  std::vector<PrintJob> jobs;
  bool fail = false;
};

// Weak stand-ins until the graphics device is in the library, so a test that never draws
// still links; a test that draws links the real device, whose definitions win.
__attribute__((weak)) GraphicsDevice::GraphicsDevice() {}
__attribute__((weak)) bool WriteGraphicsPng(const GraphicsDevice&, const std::string&, std::string* error) {
  if (error) *error = "PNG writer not available";
  return false;
}

}  // namespace talverne
