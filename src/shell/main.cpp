// The program in a real terminal.

#include <exception>
#include <iostream>

#include "core/design_state.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/ncurses_terminal.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/text_kit.h"
#include "shell/program.h"

int main() {
  using namespace talverne;
  NcursesTerminal terminal;
  DiskFileSystem files;
  SystemPrinter printer;
  GraphicsDevice graphics;
  TextKit kit(terminal, files);
  Platform platform{kit, graphics, printer, files};
  DesignState design;
  int code = 0;
  try {
    code = RunProgram(design, platform);
  } catch (const std::exception& e) {
    // Leaves the terminal's screen mode first, so the message lands on the ordinary screen and
    // stays readable after exit.
    terminal.Shutdown();
    std::cout << "Error: " << e.what() << std::endl;
    return 1;
  }
  // RunProgram already calls Shutdown itself before returning 1 for a narrow long double, so this
  // may be a second call.
  terminal.Shutdown();
  return code;
}
