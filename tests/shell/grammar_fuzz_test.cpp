// Random but meaningful user sessions through the whole program in memory: menu commands
// from the menu tree (by keys or by clicks), plausible values typed into each window, the window's function keys,
// Esc, preferences, and files saved, opened and appended. After every prefix of a session
// the design record must keep the invariants the program relies on, and every design file
// written must read back. Every failure names its seed and the keys; rerun one seed with
// TALVERNE_GRAMMAR_SEED=<seed>, one key script with TALVERNE_GRAMMAR_KEYS=<script>, or more
// sessions with TALVERNE_GRAMMAR_SESSIONS=<count>.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/design_state.h"
#include "files/design_file.h"
#include "numerics/s_to_z.h"
#include "platform/memory_terminal.h"
#include "shell/program.h"
#include "support/watched_terminal.h"

namespace talverne {
namespace {

class Grammar {
 public:
  explicit Grammar(unsigned seed) : rng_(seed) {}

  // One menu command with what the user does in its window, as a key script that ends
  // back at the menu bar.
  std::string Command() {
    if (first_) {
      first_ = false;
      return StandardDesign();
    }
    switch (Pick(20)) {
      case 0: case 1: case 2: case 3: case 4: return StandardDesign();
      case 5: return NonStandard();
      case 6: return DelayEqualize();
      case 7: return Preferences();
      case 8: case 9: case 10: return Coefficients();
      case 11: case 12: return Circuits();
      case 13: return Plots();
      case 14: case 15: return SaveAs();
      case 16: return Open();
      case 17: return Append();
      case 18: return Netlist();
      default: return "Alt-F s Enter " + Closing();
    }
  }

 private:
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  bool Chance(int percent) { return Pick(100) < percent; }
  template <std::size_t N>
  const char* From(const char* const (&list)[N]) { return list[Pick(static_cast<int>(N))]; }

  // A menu command by its keys, or as often by clicks on its title and items.
  std::string Command(const std::string& keys, const std::string& clicks) {
    return (Chance(50) ? clicks : keys) + " ";
  }
  static std::string Click(int row, int col) { return "click:" + std::to_string(row) + "," + std::to_string(col) + " "; }

  static std::string Typed(const std::string& text) { return "Ctrl-Y \"" + text + "\" Enter "; }
  std::string Closing() { return "Esc Esc Esc "; }

  // Band edges in kHz, usually in the order the filter type needs.
  std::string Edge() {
    static const char* const kEdges[] = {"0.1", "0.5", "1", "1.5", "2", "3", "4", "5", "8", "10", "0", "-1", "1e6"};
    return From(kEdges);
  }
  std::string Ripple() {
    static const char* const kRipples[] = {"0.1", "0.5", "1", "3", "0", "10", "45"};
    return From(kRipples);
  }
  std::string Attenuation() {
    static const char* const kAttens[] = {"20", "40", "60", "80", "120", "0.5", "200"};
    return From(kAttens);
  }
  std::string Clock() {
    static const char* const kClocks[] = {"20", "50", "100", "8", "3", "1000", "0"};
    return From(kClocks);
  }
  std::string Number() {
    static const char* const kNumbers[] = {"0", "1", "-1", "0.5", "2", "10", "1e3", "1e5", "6283", "0.707", "-3", "1e-3"};
    return From(kNumbers);
  }
  std::string FKey(int first, int last) { return "F" + std::to_string(first + Pick(last - first + 1)) + " "; }
  std::string Move() {
    static const char* const kMoves[] = {"Up ", "Down ", "Enter ", "PgUp ", "PgDn ", "Home ", "End ", "Left ", "Right "};
    return From(kMoves);
  }

  std::string StandardDesign() {
    static const char* const kTypes[] = {"l", "h", "b", "r"};
    const int typeIndex = Pick(4);
    const std::string type = kTypes[typeIndex];
    std::string s = Command("Alt-S " + type, Click(2, 8) + Click(4 + typeIndex, 10));
    std::vector<double> edges;
    const int edgeCount = (type == "l" || type == "h") ? 2 : 4;
    static const double kBase[] = {0.5, 1, 2, 3, 5};
    double e = kBase[Pick(5)];
    for (int i = 0; i < edgeCount; ++i) {
      edges.push_back(e);
      e *= 1.3 + Pick(10) * 0.2;
    }
    // The fields are pass and stop edge, or lower stop, lower pass, upper pass, upper stop:
    // ascending for low pass and band pass, pass and stop swapped for the other two.
    std::vector<double> ordered = edges;
    if (type == "h") std::swap(ordered[0], ordered[1]);
    if (type == "r") ordered = {edges[1], edges[0], edges[3], edges[2]};
    for (double v : ordered) {
      std::ostringstream text;
      text << v;
      s += Typed(Chance(10) ? Edge() : text.str());
    }
    s += Typed(Chance(80) ? std::string(From((const char* const[]){"0.5", "1", "3"})) : Ripple());
    s += Typed(Chance(80) ? std::string(From((const char* const[]){"30", "40", "60"})) : Attenuation());
    if (Chance(40)) {
      s += Typed(Chance(80) ? std::string(From((const char* const[]){"50", "100", "200"})) : Clock());
      s += "F2 ";
    }
    // Find Order and the approximations also by a click on their labels.
    const int labelRow = edgeCount == 2 ? 16 : 18;
    if (Chance(90)) s += Chance(30) ? Click(labelRow, 21) : "F3 ";
    const int approximation = Pick(4);
    s += Chance(30) ? Click(labelRow + 2 + approximation, 68) : "F" + std::to_string(4 + approximation) + " ";
    for (int i = Pick(3); i > 0; --i) s += Chance(50) ? FKey(1, 10) : Move();
    return s + Closing();
  }

  // Stage count, clock, then up to six points of frequency, maximum and minimum
  // attenuation; F2 makes it sampled, F3 steps the interpolation, F4 computes.
  std::string NonStandard() {
    std::string s = Command("Alt-S n", Click(2, 8) + Click(9, 10));
    s += Typed(Chance(90) ? std::to_string(1 + Pick(4)) : Number());
    const bool sampled = Chance(30);
    s += Typed(sampled ? std::string(From((const char* const[]){"50", "100"})) : "");
    const int points = 2 + Pick(3);
    double f = 0.5 + Pick(4);
    for (int i = 0; i < points; ++i) {
      std::ostringstream text;
      text << f;
      const bool pass = i == 0 || Chance(30);
      s += Typed(Chance(5) ? Number() : text.str());
      // A pass point bounds the attenuation from above, a stop point from below.
      s += Typed(pass ? std::string(From((const char* const[]){"1", "3"})) : "");
      s += Typed(pass ? "" : std::string(From((const char* const[]){"20", "40"})));
      f *= 1.5 + Pick(3);
    }
    if (sampled) s += "F2 ";
    if (Chance(30)) s += "F3 ";
    if (Chance(10)) s += FKey(1, 3);
    s += Chance(90) ? "F4 " : FKey(1, 8);
    return s + Closing();
  }

  // Stage count and band, F1 computes, F3 appends the all-pass stages, F2 plots.
  std::string DelayEqualize() {
    std::string s = Command("Alt-S d", Click(2, 8) + Click(10, 10));
    s += Typed(Chance(90) ? std::to_string(1 + Pick(3)) : Number());
    s += Typed(Chance(90) ? std::string(From((const char* const[]){"0.1", "0.5", "1"})) : Edge());
    s += Typed(Chance(90) ? std::string(From((const char* const[]){"1", "2", "5"})) : Edge());
    s += Chance(90) ? "F1 " : FKey(1, 8);
    if (Chance(20)) s += "F2 Esc ";
    if (Chance(70)) s += "F3 ";
    return s + Closing();
  }

  std::string Preferences() {
    std::string s = Command("Alt-S p", Click(2, 8) + Click(12, 10));
    for (int i = 1 + Pick(4); i > 0; --i) s += Chance(50) ? FKey(1, 4) : Move();
    s += Chance(70) ? "F1 " : "";
    return s + Closing();
  }

  // The stage number field of the coefficient window, then Insert, Delete, Edit (a stage's
  // values, committed with F1) or Re-Order (a permutation, committed with F1).
  std::string Coefficients() {
    const bool z = Chance(40);
    std::string s = Command(z ? "Alt-C z" : "Alt-C s", Click(2, 17) + Click(z ? 5 : 4, 18));
    for (int i = 1 + Pick(4); i > 0; --i) {
      s += "Ctrl-Y \"" + std::to_string(Pick(6)) + "\" ";
      const int r = Pick(10);
      if (r < 2) {
        s += "F1 ";
      } else if (r < 4) {
        s += "F2 ";
      } else if (r < 8) {
        s += "F3 ";
        if (!z) s += Typed(Chance(80) ? std::to_string(1 + Pick(2)) : Number());
        for (int k = z ? 6 : 5; k > 0; --k) s += Chance(60) ? "Enter " : Typed(Number());
        s += Chance(80) ? "F1 " : "Esc ";
      } else if (r < 9) {
        s += "F4 ";
        for (int k = 1 + Pick(4); k > 0; --k) s += Typed(std::to_string(1 + Pick(4)));
        s += Chance(80) ? "F1 " : "Esc ";
      } else {
        s += Move();
      }
    }
    return s + Closing();
  }

  std::string Circuits() {
    static const char* const kCommands[] = {"Alt-I r a", "Alt-I r t", "Alt-I s"};
    const std::string kClicks[] = {Click(2, 31) + Click(4, 32) + Click(5, 46), Click(2, 31) + Click(4, 32) + Click(6, 46),
                                   Click(2, 31) + Click(5, 32)};
    const int command = Pick(3);
    std::string s = Command(kCommands[command], kClicks[command]);
    static const char* const kResize[] = {"1", "10", "1e3", "1e-9", "0", "-5", "1e9"};
    for (int i = Pick(6); i > 0; --i) {
      const int r = Pick(10);
      if (r < 3) s += Typed(From(kResize));
      else if (r < 5) s += Move();
      else s += FKey(1, 10);
    }
    return s + Closing();
  }

  std::string Plots() {
    static const char* const kCommands[] = {"Alt-P b", "Alt-P s", "Alt-P z"};
    const int command = Pick(3);
    std::string s = Command(kCommands[command], Click(2, 43) + Click(4 + command, 44));
    for (int i = Pick(4); i > 0; --i) s += Chance(30) ? Typed(Number()) : FKey(2, 10);
    return s + Closing();
  }

  std::string FileName() {
    static const char* const kNames[] = {"A.fil", "B.fil", "C.fil"};
    return From(kNames);
  }
  std::string SaveAs() { return "Alt-F v " + Typed(FileName()) + (Chance(50) ? "y " : "") + Closing(); }
  std::string Open() { return "Alt-F o " + Typed(FileName()) + Closing(); }
  std::string Append() { return "Alt-F a " + Typed(FileName()) + (Chance(50) ? "y " : "") + Closing(); }
  std::string Netlist() {
    return Chance(50) ? "Alt-F n k " + Typed("N.CIR") + Closing() : "Alt-F n s " + Typed("N.SWC") + Closing();
  }

  std::mt19937 rng_;
  bool first_ = true;
};

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-7 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// What is wrong with the record, or "" when nothing is.
std::string Violations(const DesignState& d) {
  std::ostringstream out;
  if (d.StageCount < 0 || d.StageCount > kMaxStages) {
    out << "StageCount " << d.StageCount << " outside 0..30; ";
    return out.str();
  }
  if (d.Approximation == Approximation::None) return out.str();
  int sum = 0;
  for (int i = 1; i <= d.StageCount; ++i) {
    const int order = d.StageOrder[i];
    if (order != 1 && order != 2) out << "stage " << i << " order " << order << "; ";
    sum += order;
    for (double v : {d.K2[i], d.K1[i], d.K0[i], d.Q[i], d.Wo[i]})
      if (!std::isfinite(v)) out << "stage " << i << " non-finite s value; ";
    if (order == 2 && (d.Q[i] == 0 || d.Wo[i] == 0)) out << "stage " << i << " second order with Q or Wo 0; ";
    if (d.DataType == DataType::Sampled)
      for (double v : {d.N2[i], d.N1[i], d.N0[i], d.D2[i], d.D1[i], d.D0[i]})
        if (!std::isfinite(v)) out << "stage " << i << " non-finite z value; ";
  }
  // A standard design refused for its order keeps the refused order (always above 30) over
  // the stages it left alone; the order limits of Append and the report show it as it is.
  if (d.StageCount > 0 && d.Order <= kMaxStages && d.Order != sum) out << "Order " << d.Order << " but stages sum to " << sum << "; ";
  if (d.DataType == DataType::Sampled && d.StageCount > 0 && out.str().empty()) {
    // The s rows lead after s-domain work and the z rows after a z-domain edit; under the
    // modified bilinear transformation the way back does not keep every z numerator, so a
    // stage is sound when either domain is the transformation of the other.
    DesignState z = d, s = d;
    const bool zFromS = TransformSToZ(z).ok;
    const bool sFromZ = TransformZToS(s).ok;
    if (!zFromS && !sFromZ) {
      out << "neither domain transforms into the other; ";
      return out.str();
    }
    for (int i = 1; i <= d.StageCount; ++i) {
      bool same = false;
      if (zFromS) {
        const double got[] = {d.N2[i], d.N1[i], d.N0[i], d.D2[i], d.D1[i], d.D0[i]};
        const double want[] = {z.N2[i], z.N1[i], z.N0[i], z.D2[i], z.D1[i], z.D0[i]};
        // A stage typed into the z table keeps the scale it was typed with; the transfer
        // function is the same when the rows differ by one factor.
        long double dot = 0, norm = 0;
        for (int k = 0; k < 6; ++k) {
          dot += static_cast<long double>(got[k]) * want[k];
          norm += static_cast<long double>(want[k]) * want[k];
        }
        const double factor = norm > 0 ? static_cast<double>(dot / norm) : 0.0;
        same = factor != 0;
        for (int k = 0; k < 6; ++k) same = same && Near(got[k], factor * want[k]);
      }
      if (!same && sFromZ)
        same = Near(d.K2[i], s.K2[i]) && Near(d.K1[i], s.K1[i]) && Near(d.K0[i], s.K0[i]) &&
               Near(d.Q[i], s.Q[i]) && Near(d.Wo[i], s.Wo[i]);
      if (!same) out << "stage " << i << " z row and s row do not correspond; ";
    }
  }
  return out.str();
}

struct Outcome {
  DesignState d;
  MemoryFileSystem files;
  std::string screen;  // at the end, for the failure message
  bool hung = false;
  std::string exception;
};

Outcome RunScript(const std::string& script) {
  Outcome o;
  WatchedTerminal terminal;
  terminal.PushScript(script);
  MemoryPrinter printer;
  GraphicsDevice graphics;
  TextKit kit(terminal, o.files);
  Platform platform{kit, graphics, printer, o.files};
  try {
    RunProgram(o.d, platform);
  } catch (const ScriptEnded&) {
  } catch (const Hang&) {
    o.hung = true;
  } catch (const std::exception& e) {
    o.exception = e.what();
  }
  o.screen = SnapshotText(kit.screen());
  return o;
}

unsigned gCurrentSeed = 0;
bool gRunning = false;
void NameSeedAtExit() {
  if (gRunning) std::fprintf(stderr, "grammar: the program ended the process with seed %u\n", gCurrentSeed);
}

void RunSession(unsigned seed) {
  Grammar g(seed);
  const int commands = 2 + static_cast<int>(seed % 7);
  std::string script;
  gCurrentSeed = seed;
  gRunning = true;
  struct Done {
    ~Done() { gRunning = false; }
  } done;
  for (int c = 0; c < commands; ++c) {
    script += g.Command();
    const Outcome o = RunScript(script);
    const std::string where = "seed " + std::to_string(seed) + " after keys: " + script;
    ASSERT_FALSE(o.hung) << where << "\nno key read";
    ASSERT_EQ(o.exception, "") << where;
    const std::string wrong = Violations(o.d);
    ASSERT_EQ(wrong, "") << where << "\n" << o.screen;
    for (const auto& [name, bytes] : o.files.files) {
      if (name.size() < 4 || name.substr(name.size() - 4) != ".fil") continue;
      DesignFileRecord r;
      ASSERT_EQ(DecodeDesignRecord(bytes, &r), RecordResult::Ok) << where << "\n" << name << " does not read back";
    }
  }
}

TEST(GrammarFuzz, SessionsKeepTheDesignRecordSound) {
  std::atexit(NameSeedAtExit);
  if (const char* keys = std::getenv("TALVERNE_GRAMMAR_KEYS")) {  // one key script, to shrink a failure
    const Outcome o = RunScript(keys);
    EXPECT_EQ(Violations(o.d), "");
    std::printf("%s", o.screen.c_str());
    return;
  }
  if (const char* one = std::getenv("TALVERNE_GRAMMAR_SEED")) {
    RunSession(static_cast<unsigned>(std::strtoul(one, nullptr, 10)));
    return;
  }
  const char* count = std::getenv("TALVERNE_GRAMMAR_SESSIONS");
  const unsigned sessions = count ? static_cast<unsigned>(std::strtoul(count, nullptr, 10)) : 300;
  for (unsigned seed = 1; seed <= sessions; ++seed) {
    RunSession(seed);
    if (::testing::Test::HasFailure()) break;
  }
}

}  // namespace
}  // namespace talverne
