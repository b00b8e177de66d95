#pragma once
// The real terminal: ncursesw for the text screen and the keys, libchafa for the graphics
// screen (sixel, kitty, iTerm2 or Unicode block symbols, as the terminal supports).

#include <deque>
#include <memory>

#include "platform/terminal.h"

namespace talverne {

class NcursesTerminal : public Terminal {
 public:
  // Takes over the terminal; it is given back by Shutdown, at exit, or on SIGINT, SIGTERM
  // and SIGHUP.
  NcursesTerminal();
  ~NcursesTerminal() override;

  void PresentText(const ScreenBuffer& screen, const CursorState& cursor) override;
  void PresentGraphics(const GraphicsDevice& graphics) override;
  bool KeyPressed() override;
  Key ReadKey() override;
  MouseClick LastClick() const override;
  void Delay(int ms) override;
  void Sound(int hz) override;
  void NoSound() override;
  void Shutdown() override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace talverne
