#pragma once
// The backend under the text kit: shows the virtual screen (or the graphics screen) and
// delivers keys and time. Two implementations: the real terminal (ncursesw, libchafa) and
// memory (scripted keys, virtual clock, snapshots).

#include <cstdint>
#include <exception>

#include "platform/keys.h"
#include "platform/screen.h"

namespace talverne {

class GraphicsDevice;

enum class MouseButton : std::uint8_t { Left, Right, DoubleLeft };

// A click on a screen cell (absolute row and column).
struct MouseClick {
  int row = 0, col = 0;
  MouseButton button = MouseButton::Left;
  friend bool operator==(const MouseClick&, const MouseClick&) = default;
};

struct CursorState {
  int row = 1, col = 1;  // absolute
  bool visible = true;
};

// Thrown by the memory terminal when a script has no more keys and the program waits
// for one; the headless runner ends with exit code 3, tests catch it.
struct ScriptEnded : std::exception {
  const char* what() const noexcept override { return "key script ended"; }
};

class Terminal {
 public:
  virtual ~Terminal() = default;
  // The kit calls these before every key read or key test, so what the user sees is
  // always current.
  virtual void PresentText(const ScreenBuffer& screen, const CursorState& cursor) = 0;
  virtual void PresentGraphics(const GraphicsDevice& graphics) = 0;
  virtual bool KeyPressed() = 0;  // only looks
  virtual Key ReadKey() = 0;      // waits for a key; keys::Mouse for a click
  // The place of the last keys::Mouse read. The mouse is optional: a terminal without one
  // never reports a click.
  virtual MouseClick LastClick() const { return {}; }
  virtual void Delay(int ms) = 0;
  virtual void Sound(int hz) = 0;  // a beep, on a real terminal
  virtual void NoSound() = 0;
  // Restores the terminal (endwin); called before the program ends, FatalError included.
  virtual void Shutdown() = 0;
};

}  // namespace talverne
