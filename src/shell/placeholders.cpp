// Stand-ins for commands whose window or writer has not landed yet. Each is weak, so the
// real definition replaces it as soon as its subsystem provides one.

#include "shell/commands.h"
#include "shell/dialogs.h"

// A GCC and Clang attribute. A strong definition wins over a weak one at link time without a
// duplicate-symbol error, but only for the same symbol. The linker does not search a static
// library just to replace a weak definition it already has, so a subsystem's object must be linked
// in for its own sake.
#define TALVERNE_PLACEHOLDER __attribute__((weak))

namespace talverne {
namespace {
void NotYet(Platform& p, const char* feature) {
  ShowWarning(p.kit, std::string(feature) + " is not available yet");
}
}  // namespace

// The unnamed parameters are unused, yet their types must match the real definition exactly: C++
// encodes them in the symbol, and a different list makes a separate overload.
TALVERNE_PLACEHOLDER void StandardFunctionsWindow(DesignState&, Platform& p, FilterType, bool) {
  NotYet(p, "Standard Functions");
}
TALVERNE_PLACEHOLDER void NonStandardDesign(DesignState&, Platform& p) { NotYet(p, "Non-Standard design"); }
TALVERNE_PLACEHOLDER void DelayEqualize(DesignState&, Platform& p) { NotYet(p, "Delay Equalize"); }
TALVERNE_PLACEHOLDER void PreferencesDialog(DesignState&, Platform& p) { NotYet(p, "Preferences"); }
TALVERNE_PLACEHOLDER void CoefficientWindow(DesignState&, Platform& p) { NotYet(p, "Coefficient tables"); }
TALVERNE_PLACEHOLDER void RcBiquadsCommand(DesignState&, Platform& p, int) { NotYet(p, "RC biquads"); }
TALVERNE_PLACEHOLDER void ScBiquadsCommand(DesignState&, Platform& p) { NotYet(p, "SC biquads"); }
TALVERNE_PLACEHOLDER void BodePlotControl(DesignState&, Platform& p) { NotYet(p, "Bode plot"); }
TALVERNE_PLACEHOLDER void PoleZeroPlot(DesignState&, Platform& p, int) { NotYet(p, "Pole-zero plot"); }
TALVERNE_PLACEHOLDER void SaveDesign(DesignState&, Platform& p, const std::string&) { NotYet(p, "Save"); }
TALVERNE_PLACEHOLDER void LoadDesign(DesignState&, Platform& p, const std::string&) { NotYet(p, "Open"); }
TALVERNE_PLACEHOLDER void AppendDesign(DesignState&, Platform& p, const std::string&) { NotYet(p, "Append"); }
TALVERNE_PLACEHOLDER void PrintDesignSummary(DesignState&, Platform& p, const std::string&) {
  NotYet(p, "Print Summary");
}
// False keeps the caller from reporting a netlist as written after the warning.
TALVERNE_PLACEHOLDER bool WriteKorvexNetlist(DesignState&, Platform& p, const std::string&) {
  NotYet(p, "Korvex netlist");
  return false;
}
TALVERNE_PLACEHOLDER bool WriteSwitcapNetlist(DesignState&, Platform& p, const std::string&) {
  NotYet(p, "SWITCAP netlist");
  return false;
}

}  // namespace talverne
