#pragma once
// The platform of a unit test: memory terminal, memory file system, memory printer,
// graphics device, text kit, and the Platform bundle a window takes. Typical use:
//
//   FakePlatform fp;
//   fp.Keys("\"12.5\" Enter Esc");          // key script, as for talverne-headless
//   MyWindow(design, fp.platform);          // runs until its Esc (or throws ScriptEnded)
//   EXPECT_EQ(fp.Text(3, 11, 5), "Hello");     // row 3, columns 11..15
//   EXPECT_EQ(fp.Attr(3, 11), 0x1E);
//   fp.files.files["a.fil"] = bytes;        // files the program sees
//   fp.printer.jobs                         // what was printed
//
// Line and Attr read the kit's live screen (what is drawn now, also after the window
// closed); fp.terminal.ScreenLine reads what was shown at the last key read or test.

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/memory_terminal.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/text_kit.h"

namespace talverne {

struct FakePlatform {
  MemoryTerminal terminal;
  MemoryFileSystem files;
  MemoryPrinter printer;
  GraphicsDevice graphics;
  TextKit kit{terminal, files};
  Platform platform{kit, graphics, printer, files};

  // Appends a key script (throws std::invalid_argument on a bad token).
  void Keys(std::string_view script) { terminal.PushScript(script); }
  // Row 1..25 of the live screen, 80 characters of UTF-8 (code page 437 as Unicode).
  std::string Line(int row) const { return ScreenRowText(kit.screen(), row); }
  // `count` cells of a row from column `col`, as UTF-8.
  std::string Text(int row, int col, int count) const { return ScreenCellsText(kit.screen(), row, col, count); }
  std::uint8_t Attr(int row, int col) const {
    return ScreenBuffer::Inside(row, col) ? kit.screen().At(row, col).attr : 0;
  }
  // The code page 437 byte at a cell.
  std::uint8_t Char(int row, int col) const {
    return ScreenBuffer::Inside(row, col) ? kit.screen().At(row, col).ch : 0;
  }
  // The whole live screen, 25 lines; handy in failure messages.
  std::string Screen() const { return SnapshotText(kit.screen()); }
  bool ScreenContains(std::string_view utf8) const { return Screen().find(utf8) != std::string::npos; }
};

}  // namespace talverne
