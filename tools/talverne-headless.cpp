// talverne-headless --keys SCRIPT [--snap DIR]
// Runs the whole program with the in-memory screen, keys from SCRIPT (a file; "-" reads
// standard input) and the virtual clock. Exit code: the program's own; 2 for a bad
// command line or script, or a snapshot that could not be written; 3 when the script ran
// out while the program waited for a key. Every error is one line on standard error.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "core/design_state.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/memory_terminal.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/text_kit.h"
#include "shell/program.h"

namespace {

constexpr int kBadUsage = 2;
constexpr int kScriptEnded = 3;

int Usage(const std::string& problem) {
  std::cerr << "talverne-headless: " << problem << "\n"
            << "usage: talverne-headless --keys SCRIPT [--snap DIR]\n";
  return kBadUsage;
}

int Fail(const std::string& problem) {
  std::cerr << "talverne-headless: " << problem << "\n";
  return kBadUsage;
}

// A script is read whole before the program starts, so it must end, and soon: no script of
// keys comes near this size (/dev/zero would fill the memory).
constexpr std::size_t kMaxScriptBytes = 64u << 20;

// False with the reason.
bool ReadScript(const std::string& path, std::string& text, std::string& reason) {
  std::ifstream file;
  std::istream* in = &std::cin;
  if (path != "-") {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
      reason = "is a directory";
      return false;
    }
    file.open(path, std::ios::binary);
    if (!file) {
      reason = "cannot be read";
      return false;
    }
    in = &file;
  }
  text.clear();
  char buffer[65536];
  while (text.size() <= kMaxScriptBytes) {
    in->read(buffer, sizeof buffer);
    text.append(buffer, static_cast<std::size_t>(in->gcount()));
    if (!*in) break;
  }
  if (text.size() > kMaxScriptBytes) {
    reason = "is longer than 64 MB";
    return false;
  }
  if (in->bad()) {
    reason = "cannot be read";
    return false;
  }
  return true;
}

// Snapshots are the runner's output: a directory they cannot be written to is an error
// before the program starts, not a run that ends well with nothing to show.
bool SnapDirectoryWritable(const std::string& dir, std::string& reason) {
  std::string probe = dir + "/.talverne-headless-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace talverne;
  std::string keysPath, snapDir;
  bool haveKeys = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--keys" || arg == "--snap") && i + 1 < argc) {
      (arg == "--keys" ? keysPath : snapDir) = argv[++i];
      haveKeys = haveKeys || arg == "--keys";
    } else {
      return Usage("unexpected argument " + TokenForMessage(arg));
    }
  }
  if (!haveKeys) return Usage("--keys SCRIPT is required");

  // A snapshot past the file-size limit fails like one on a full disk.
  const FileSizeLimitGuard limit;
  std::string script, reason;
  if (!ReadScript(keysPath, script, reason)) return Fail("key script " + TokenForMessage(keysPath) + " " + reason);
  std::vector<ScriptStep> steps;
  std::string error;
  if (!ParseKeyScript(script, steps, &error)) {
    std::cerr << "talverne-headless: " << keysPath << ": " << error << "\n";
    return kBadUsage;
  }
  if (!snapDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(snapDir, ec);
    if (ec || !std::filesystem::is_directory(snapDir)) return Fail("cannot use snapshot directory " + TokenForMessage(snapDir));
    if (!SnapDirectoryWritable(snapDir, reason)) {
      return Fail("cannot write in snapshot directory " + TokenForMessage(snapDir) + ": " + reason);
    }
  }

  MemoryTerminal terminal;
  terminal.PushScript(script);
  terminal.SetSnapDirectory(snapDir);
  DiskFileSystem files;
  SystemPrinter printer;
  GraphicsDevice graphics;
  TextKit kit(terminal, files);
  Platform platform{kit, graphics, printer, files};
  DesignState design;

  int code = 0;
  try {
    code = RunProgram(design, platform);
  } catch (const ScriptEnded&) {
    code = kScriptEnded;
    if (!snapDir.empty() && !terminal.WriteSnapshot("final", &error)) code = Fail("snapshot failed: " + error);
  } catch (const std::exception& e) {
    std::cerr << "talverne-headless: the program stopped: " << e.what() << "\n";
    code = 1;
  }
  if (!terminal.LastSnapshotError().empty() && code != kBadUsage) {
    code = Fail("snapshot failed: " + terminal.LastSnapshotError());
  }
  std::fflush(stdout);
  return code;
}
