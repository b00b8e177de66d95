#pragma once
// What the Bode and pole-zero plots share on the graphics screen: positions as fractions of
// the largest coordinates, and the key loop that prints the screen on F1 and leaves on Esc.

#include "platform/graphics.h"
#include "platform/platform.h"

namespace talverne {

// Screen positions are fractions of the largest coordinates, truncated.
inline int XAt(const GraphicsDevice& g, double divisor) { return static_cast<int>(g.MaxX() / divisor); }
inline int YAt(const GraphicsDevice& g, double divisor) { return static_cast<int>(g.MaxY() / divisor); }

// Where a plot shows its printing notice: the box with a text, and what clears it after
// "Please Wait" and after "Finished" (each plot has its own place and size).
struct PrintNotice {
  void (*draw)(GraphicsDevice& g, const char* text);
  void (*eraseWaiting)(GraphicsDevice& g);
  void (*eraseFinished)(GraphicsDevice& g);
};

// Reads keys until Esc, printing the screen on F1; then back to the text screen, with a
// warning when a print failed.
void RunPlotKeys(GraphicsDevice& g, Platform& p, const PrintNotice& notice);

}  // namespace talverne
