// The screen hard copy: the graphics screen as HP PCL raster graphics, black on white.

#include <string>

#include "platform/graphics.h"
#include "platform/printer.h"
#include "plots/plots.h"

namespace talverne {
namespace {
constexpr char kEsc = '\x1B';
constexpr int kRowsLeftOut = 25;  // the plots' notices live there
}  // namespace

std::string HardCopyBytes(const GraphicsDevice& g) {
  const Viewport v = g.GetViewport();
  const int width = v.right - v.left + 1;
  const int n = (width - 7) / 8 + 1;  // bytes per raster row
  std::string out;
  out += kEsc;
  out += "E";  // reset
  out += kEsc;
  out += "*t100R";  // 100 dots per inch
  out += kEsc;
  out += "&a5C";  // cursor to column 5
  out += kEsc;
  out += "*r1A";  // raster graphics at the cursor
  std::string transfer;
  for (int y = 0; y <= v.bottom - kRowsLeftOut; ++y) {
    transfer.clear();
    transfer += kEsc;
    transfer += "*b" + std::to_string(n) + "W";
    for (int k = 0; k < n; ++k) {
      unsigned char byte = 0;
      for (int j = 0; j < 8; ++j) {
        if (g.GetPixel(8 * k + j, y) != 0) byte = static_cast<unsigned char>(byte | (0x80 >> j));
      }
      transfer += static_cast<char>(byte);
    }
    // Each row goes twice: the picture is doubled vertically.
    out += transfer;
    out += transfer;
  }
  out += kEsc;
  out += "*rB";  // end raster graphics
  out += kEsc;
  out += "E";  // reset ejects the page
  return out;
}

bool ScreenHardCopy(const GraphicsDevice& g, Printer& printer, std::string* error, PrintWatch* watch) {
  PrintJob job;
  job.kind = PrintJobKind::HardCopy;
  job.bytes = HardCopyBytes(g);
  job.screen = &g;
  job.watch = watch;
  return printer.Print(job, error);
}

std::string HardCopyWarning(const std::string& reason) { return "Cannot print the screen: " + reason; }

}  // namespace talverne
