// Random keys and clicks through the whole program in memory: nothing may crash, hang or end except
// through Quit or the end of its keys. Every failure names its seed; rerun one with
// TALVERNE_MONKEY_SEED=<seed>.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/design_state.h"
#include "platform/memory_terminal.h"
#include "shell/program.h"
#include "support/watched_terminal.h"
#include "support/fake_platform.h"

namespace talverne {
namespace {

// Keys a user at the menu and in the windows would press, weighted toward the ones that
// move around and open things, and clicks: half of them on the menu bar's row.
std::vector<ScriptStep> RandomKeys(std::mt19937& rng) {
  static const Key kNavigation[] = {keys::Enter, keys::Esc, keys::Up, keys::Down, keys::Left, keys::Right,
                                    keys::Home, keys::End, keys::PgUp, keys::PgDn, keys::Tab,
                                    keys::Backspace, keys::Del, keys::Ins, keys::CtrlY};
  static const char kMenuLetters[] = "fsciopnqkwlhbrdezaxtumgFSCIOPNQ";
  static const char kTyped[] = "0123456789.-+eEkKmM *?/\\:;,abcxyz";
  std::uniform_int_distribution<int> length(5, 250);
  std::uniform_int_distribution<int> kind(0, 109);
  std::vector<ScriptStep> steps(static_cast<std::size_t>(length(rng)));
  for (ScriptStep& step : steps) {
    Key& k = step.key;
    const int r = kind(rng);
    if (r >= 100) {
      static const MouseButton kButtons[] = {MouseButton::Left, MouseButton::Left, MouseButton::Right,
                                             MouseButton::DoubleLeft};
      k = keys::Mouse;
      step.click = {r < 105 ? 2 : 1 + static_cast<int>(rng() % kScreenRows), 1 + static_cast<int>(rng() % kScreenCols),
                    kButtons[rng() % std::size(kButtons)]};
    } else if (r < 35) {
      k = kNavigation[rng() % std::size(kNavigation)];
    } else if (r < 55) {
      k = KeyForChar(kMenuLetters[rng() % (std::size(kMenuLetters) - 1)]);
    } else if (r < 80) {
      k = KeyForChar(kTyped[rng() % (std::size(kTyped) - 1)]);
    } else if (r < 93) {
      k = static_cast<Key>(keys::F1 + 0x100 * (rng() % 10));
    } else {
      k = AltKeyForLetter("FSCP"[rng() % 4]);
    }
  }
  return steps;
}

// The seed being run, for a run that ends the process (a fatal error exits at once).
unsigned gCurrentSeed = 0;
bool gRunning = false;
void NameSeedAtExit() {
  if (gRunning) std::fprintf(stderr, "monkey: the program ended the process with seed %u\n", gCurrentSeed);
}

void RunOne(unsigned seed) {
  std::mt19937 rng(seed);
  const std::vector<ScriptStep> steps = RandomKeys(rng);
  WatchedTerminal terminal;
  for (const ScriptStep& s : steps) {
    if (s.key == keys::Mouse) {
      terminal.PushClick(s.click.row, s.click.col, s.click.button);
    } else {
      terminal.PushKey(s.key);
    }
  }
  MemoryFileSystem files;
  MemoryPrinter printer;
  GraphicsDevice graphics;
  TextKit kit(terminal, files);
  Platform platform{kit, graphics, printer, files};
  DesignState design;
  gCurrentSeed = seed;
  gRunning = true;
  try {
    const int code = RunProgram(design, platform);
    EXPECT_EQ(code, 0) << "seed " << seed;
    EXPECT_EQ(kit.WindowCount(), 0) << "seed " << seed << ": windows left open after Quit";
  } catch (const ScriptEnded&) {
    // the keys ran out while the program waited for one
  } catch (const Hang& h) {
    ADD_FAILURE() << "seed " << seed << ": no key read for " << h.ms << " virtual ms";
  } catch (const std::exception& e) {
    ADD_FAILURE() << "seed " << seed << ": exception " << e.what();
  }
  gRunning = false;
}

TEST(Monkey, RandomKeySequencesEndOnlyThroughQuitOrTheirEnd) {
  std::atexit(NameSeedAtExit);
  if (const char* one = std::getenv("TALVERNE_MONKEY_SEED")) {
    RunOne(static_cast<unsigned>(std::strtoul(one, nullptr, 10)));
    return;
  }
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    RunOne(seed);
    if (::testing::Test::HasFailure()) break;  // the first failing seed is the one to study
  }
}

}  // namespace
}  // namespace talverne
