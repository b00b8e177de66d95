#pragma once
// The fuzz tests' watchdog: a program that polls without ever reading a key, or waits a
// virtual day, would run forever on the virtual clock; this terminal ends such a run with
// Hang instead.

#include "platform/memory_terminal.h"

namespace talverne {

struct Hang {
  long long ms;  // the virtual time when the run was stopped
};

struct WatchedTerminal : MemoryTerminal {
  bool KeyPressed() override {
    if (++tests > 5'000'000) throw Hang{NowMs()};
    return MemoryTerminal::KeyPressed();
  }
  void Delay(int ms) override {
    MemoryTerminal::Delay(ms);
    if (NowMs() > 24LL * 3600 * 1000) throw Hang{NowMs()};
  }
  long long tests = 0;
};

}  // namespace talverne
