// talverne-headless --keys SCRIPT [--snap DIR]
// Runs the whole program with the in-memory screen, keys from SCRIPT (a file; "-" reads
// standard input) and the virtual clock. Exit code: the program's own; 2 for a bad
// command line or script; 3 when the script ran out while the program waited for a key.

#include <cstdio>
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

bool ReadScript(const std::string& path, std::string& text) {
  std::stringstream s;
  if (path == "-") {
    s << std::cin.rdbuf();
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    s << in.rdbuf();
    if (in.bad()) return false;
  }
  text = s.str();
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
      return Usage("unexpected argument " + arg);
    }
  }
  if (!haveKeys) return Usage("--keys SCRIPT is required");

  std::string script;
  if (!ReadScript(keysPath, script)) return Usage("cannot read key script " + keysPath);
  std::vector<ScriptStep> steps;
  std::string error;
  if (!ParseKeyScript(script, steps, &error)) {
    std::cerr << "talverne-headless: " << keysPath << ": " << error << "\n";
    return kBadUsage;
  }
  if (!snapDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(snapDir, ec);
    if (ec || !std::filesystem::is_directory(snapDir)) return Usage("cannot use snapshot directory " + snapDir);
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
    if (!snapDir.empty() && !terminal.WriteSnapshot("final", &error)) {
      std::cerr << "talverne-headless: " << error << "\n";
    }
    code = kScriptEnded;
  } catch (const std::exception& e) {
    std::cerr << "talverne-headless: the program stopped: " << e.what() << "\n";
    code = 1;
  }
  if (!terminal.LastSnapshotError().empty()) {
    std::cerr << "talverne-headless: snapshot failed: " << terminal.LastSnapshotError() << "\n";
  }
  std::fflush(stdout);
  return code;
}
