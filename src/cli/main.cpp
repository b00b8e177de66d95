// talverne-cli SUBCOMMAND ...: the design engine for scripts. Exit code 0 on success, 1 when
// the input was refused (the program's message on standard error), 2 for a usage error.

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/files.h"

int main(int argc, char** argv) {
  using namespace talverne;
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Paths come from the shell as they are named on disk.
  DiskFileSystem files(NameBytes::AsOnDisk);
  // A full disk or a file-size limit refuses the write instead of ending the program.
  FileSizeLimitGuard guard;
  return RunCli(args, files, std::cout, std::cerr);
}
