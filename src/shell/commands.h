#pragma once
// The entry points the command loop calls, one per window or writer. Each subsystem
// defines its own; every one opens its window or writes its file, tells the user about
// problems itself, and returns when done.

#include <functional>
#include <string>

#include "core/design_state.h"
#include "platform/platform.h"

namespace talverne {

// Specify
void StandardFunctionsWindow(DesignState& d, Platform& p, FilterType type, bool justOpened);
void NonStandardDesign(DesignState& d, Platform& p);
void DelayEqualize(DesignState& d, Platform& p);
void PreferencesDialog(DesignState& d, Platform& p);

// Coefficients (d.TableView says which table)
void CoefficientWindow(DesignState& d, Platform& p);

// Circuits
// Base values, per-stage synthesis for stages 1..StageCount, then the RC biquads window;
// command is 411 (Akerberg-Mossberg) or 412 (Tow-Thomas).
void RcBiquadsCommand(DesignState& d, Platform& p, int command);
// Switched-capacitor synthesis, then its window (a warning and no window when it fails).
void ScBiquadsCommand(DesignState& d, Platform& p);

// Plots
void BodePlotControl(DesignState& d, Platform& p);
void PoleZeroPlot(DesignState& d, Platform& p, int command);  // 52 s plane, 53 z plane

// Runs a computation on a copy of the design and keeps the result only when it could still
// be saved and opened again (no infinite or undefined value, no second-order stage with a Q
// or Wo of 0) where the design could; otherwise warns and leaves the design as it was. True
// when the result was kept.
bool ChangeDesignChecked(DesignState& d, Platform& p, const std::function<void(DesignState&)>& change);

// Files: each warns about its own failures.
void SaveDesign(DesignState& d, Platform& p, const std::string& path);
void LoadDesign(DesignState& d, Platform& p, const std::string& path);
void AppendDesign(DesignState& d, Platform& p, const std::string& path);
void PrintDesignSummary(DesignState& d, Platform& p, const std::string& fileNamePart);
// True when the netlist was written.
bool WriteKorvexNetlist(DesignState& d, Platform& p, const std::string& path);
bool WriteSwitcapNetlist(DesignState& d, Platform& p, const std::string& path);

}  // namespace talverne
