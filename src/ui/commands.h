#pragma once
// The main menu's commands and the entry points the command loop calls, one per window or
// writer. Each subsystem defines its own; every one opens its window or writes its file,
// tells the user about problems itself, and returns when done.

#include <cstdint>
#include <functional>
#include <string>

#include "core/design_state.h"
#include "platform/platform.h"

namespace talverne {

// The codes the menu tree gives: a title's code is its digit, an item's adds one digit.
enum class Command : std::int32_t {
  None = 0,  // Esc at the top bar
  File = 1,
  Open = 11,
  Save = 12,
  SaveAs = 13,
  Append = 14,
  PrintSummary = 15,
  Netlist = 16,
  KorvexNetlist = 161,
  SwitcapNetlist = 162,
  Quit = 17,
  Specify = 2,
  LowPass = 21,
  HighPass = 22,
  BandPass = 23,
  BandReject = 24,
  NonStandard = 25,
  DelayEqualize = 26,
  Preferences = 27,
  Coefficients = 3,
  SDomainTable = 31,
  ZDomainTable = 32,
  Circuits = 4,
  RcBiquads = 41,
  AkerbergMossberg = 411,
  TowThomas = 412,
  ScBiquads = 42,
  Plots = 5,
  Bode = 51,
  SPoleZero = 52,
  ZPoleZero = 53,
};

// Specify
void StandardFunctionsWindow(DesignState& d, Platform& p, FilterType type, bool justOpened);
void NonStandardDesign(DesignState& d, Platform& p);
void DelayEqualize(DesignState& d, Platform& p);
void PreferencesDialog(DesignState& d, Platform& p);

// Coefficients (d.TableView says which table)
void CoefficientWindow(DesignState& d, Platform& p);

// Circuits
// Base values, per-stage synthesis for stages 1..StageCount, then the RC biquads window;
// command is AkerbergMossberg or TowThomas.
void RcBiquadsCommand(DesignState& d, Platform& p, Command command);
// Switched-capacitor synthesis, then its window (a warning and no window when it fails).
void ScBiquadsCommand(DesignState& d, Platform& p);

// Plots
void BodePlotControl(DesignState& d, Platform& p);
void PoleZeroPlot(const DesignState& d, Platform& p, Command command);  // SPoleZero or ZPoleZero

// Runs a computation on a copy of the design and keeps the result only when it could still
// be saved and opened again (no infinite or undefined value, no second-order stage with a Q
// or Wo of 0) where the design could; otherwise warns and leaves the design as it was. True
// when the result was kept.
bool ChangeDesignChecked(DesignState& d, Platform& p, const std::function<void(DesignState&)>& change);

// Files: each warns about its own failures.
void SaveDesign(const DesignState& d, Platform& p, const std::string& path);
void LoadDesign(DesignState& d, Platform& p, const std::string& path);
void AppendDesign(DesignState& d, Platform& p, const std::string& path);
void PrintDesignSummary(const DesignState& d, Platform& p, const std::string& fileNamePart);
// True when the netlist was written.
bool WriteKorvexNetlist(const DesignState& d, Platform& p, const std::string& path);
bool WriteSwitcapNetlist(const DesignState& d, Platform& p, const std::string& path);

}  // namespace talverne
