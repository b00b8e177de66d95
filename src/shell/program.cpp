#include "shell/program.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "platform/files.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "ui/file_names.h"
#include "shell/main_menu.h"

namespace talverne {
namespace {

// A netlist chains one section per stage, so every stage must have one of the circuit's
// kinds, and the circuit must be for the design's data type and stage count. Stages
// added or deleted after the synthesis, or a data type switched in the non-standard
// window, leave a circuit behind that does not fit: its netlist would drop stages, leave
// nodes unconnected or carry the parts of a deleted stage.
bool CircuitFitsDesign(const DesignState& d) {
  const bool switched = d.CircuitType == CircuitType::SwitchedCapacitor;
  if (switched != (d.DataType == DataType::Sampled)) return false;
  // Parts stay in the slots they were made for: after a stage is deleted they no longer
  // line up with the stages.
  if (d.StageCount != d.CircuitStageCount) return false;
  for (int i = 1; i <= d.StageCount && i <= kMaxStages; ++i) {
    const int kind = d.StageSchematic[i];
    const bool known = switched ? (kind == 1 || kind == 2 || kind == 3 || kind == 5 || kind == 6) : (kind == 1 || kind == 2);
    if (!known) return false;
  }
  return true;
}

constexpr const char* kCircuitOutOfDate = "The circuit does not fit the design; implement it again";

// The main loop's own variables; everything else lives in DesignState.
struct Shell {
  Shell(DesignState& design, Platform& platform) : d(design), p(platform) {}

  DesignState& d;
  Platform& p;
  Menu menu;
  std::string FileMask = "*.fil ";
  std::string WorkPath;
  std::string WorkName;
  std::string CirFileName;
  std::string SwcFileName;
  bool ReopenPending = false;
  bool JustOpened = false;

  TextKit& kit() { return p.kit; }

  void RefreshWorkingNames() {
    if (d.FileName != "Untitled" && !d.FileName.empty()) {
      WorkPath = d.FileName;
      WorkName = FileNamePart(d.FileName);
    } else {
      d.FileName = "Untitled";
      WorkPath.clear();
      WorkName.clear();
    }
  }

  void OpenInformationWindow() {
    OpenWindow(kit(), "infwindowpointer", 1, 2, 80, 25, false, 0x14, 0x14, 0x1C, "");
  }

  void Dispatch(Command command);

  // The commands' handlers, called once the command's conditions hold.
  void Open(Command);
  void Save(Command);
  void SaveAs(Command);
  void Append(Command);
  void Print(Command);
  void Netlist(Command command);
  void StandardFunctions(Command command);
  void NonStandard(Command);
  void Equalize(Command);
  void Preferences(Command);
  void Coefficients(Command command);
  void RcBiquads(Command command);
  void ScBiquads(Command);
  void Bode(Command);
  void PoleZero(Command command);

  void SaveUnderCheckedName(const std::string& name, bool checkNameLength);
};

void ShowTitle(TextKit& kit) {
  kit.HideCursor();
  kit.SetFrameChars(kDoubleFrame);
  OpenWindow(kit, "wm", 15, 5, 63, 15, true, 0x17, 0x17, 0x17, "");
  kit.FastWriteWindow("TALVERNE", 2, 10, 0x1B);
  kit.FastWriteWindow("Version 4.04", 4, 10, 0x1B);
  // The key is only detected: it stays for the menu.
  kit.WaitForKeyOrTimeout(4000);
  CloseWindow(kit);
  kit.ShowCursor();
}

void Shell::Open(Command) {
  ResetDesign(d);  // discarded even when the user then cancels
  const std::string typed = FilePick(kit(), true, FileMask, " Enter filename or *.*** ", FileMask);
  d.FileName = typed;
  // Nothing loaded: the reset design stays Untitled, so a later Save asks for a name instead
  // of writing to a mask such as "*.fil " or to a name that was never a design file.
  auto nothingLoaded = [&] {
    d.FileName = "Untitled";
    WorkPath = "*.fil";
  };
  if (FileNamePart(typed).empty()) {
    nothingLoaded();
    return;
  }
  if (IsFileMask(typed)) {
    const std::string picked = FilePick(kit(), false, typed, "", typed);
    if (picked.empty()) {
      nothingLoaded();
      return;
    }
    d.FileName = picked;
  } else if (!p.files.Exists(typed)) {
    ShowWarning(kit(), "Bad file");
    nothingLoaded();
    return;
  }
  LoadDesign(d, p, d.FileName);
  WorkPath = d.FileName;
  ReopenPending = true;
  JustOpened = true;
}

void Shell::Save(Command) {
  if (d.FileName == "Untitled") {
    const std::string typed = FilePick(kit(), true, "Untitled", " Untitled Name File: ", FileMask);
    if (typed.empty()) return;
    d.FileName = typed;
  }
  SaveUnderCheckedName(d.FileName, /*checkNameLength=*/true);
}

void Shell::SaveAs(Command) {
  const std::string typed = FilePick(kit(), true, WorkPath, " Save As: ", FileMask);
  // A cancelled dialog keeps the design's name.
  if (typed.empty()) return;
  d.FileName = typed;
  if (typed != "Untitled") {
    SaveDesign(d, p, typed);
    return;
  }
  const std::string picked = FilePick(kit(), false, FileMask, "", FileMask);
  if (picked.empty()) return;
  d.FileName = picked;
  SaveUnderCheckedName(picked, /*checkNameLength=*/false);
}

// The DOS name rules of Save, then the write under the name they give.
void Shell::SaveUnderCheckedName(const std::string& name, bool checkNameLength) {
  std::string path;
  if (!DesignFilePath(name, checkNameLength, &path)) {
    ShowWarning(kit(), "Bad Filename");
    return;
  }
  d.FileName = path;
  SaveDesign(d, p, path);
}

void Shell::Append(Command) {
  const std::string typed = FilePick(kit(), true, FileMask, " Enter filename or *.*** ", FileMask);
  if (typed.empty()) return;
  std::string target = typed;
  if (IsFileMask(typed)) {
    target = FilePick(kit(), false, FileMask, "", FileMask);
    if (target.empty()) return;
  } else if (!p.files.Exists(typed)) {
    ShowWarning(kit(), "Bad File");
    return;
  }
  AppendDesign(d, p, target);
}

void Shell::Netlist(Command command) {
  const bool korvex = command == Command::KorvexNetlist;
  const std::string extension = korvex ? ".CIR" : ".SWC";
  const std::string mask = korvex ? "*.CIR" : "*.SWC";
  std::string path;
  if (const auto proposed = ProposeNetlistPath(d.FileName, extension)) {
    path = FilePick(kit(), true, *proposed, " Save as: ", mask);
    if (path.empty()) return;
  } else {
    const std::string typed = FilePick(kit(), true, WorkPath, " Save As: ", mask);
    if (typed.empty()) return;
    if (!NetlistPath(typed, extension, &path)) {
      ShowWarning(kit(), "Bad file name");
      return;
    }
  }
  (korvex ? CirFileName : SwcFileName) = path;
  const bool written = korvex ? WriteKorvexNetlist(d, p, path) : WriteSwitcapNetlist(d, p, path);
  // The writer has already said why it failed; never report a failed write as written.
  if (written) {
    ShowMessage(kit(), (korvex ? "Korvex netlist written to " : "SWITCAP netlist written to ") + path);
  }
}

void Shell::PoleZero(Command command) {
  kit().EraseMenuRemembering(menu);
  CloseWindow(kit());  // infwindowpointer
  d.PoleZeroDomain = command == Command::ZPoleZero ? 1 : 0;
  PoleZeroPlot(d, p, command);
  kit().RedrawMenu(menu);
  OpenInformationWindow();
  kit().FastWrite(std::string(34, ' '), 2, 47, 0x74);
}

// --- the command table

bool Designed(const DesignState& d) { return d.Approximation != Approximation::None; }
bool Sampled(const DesignState& d) { return d.DataType == DataType::Sampled; }
bool Continuous(const DesignState& d) { return !Sampled(d); }
bool HasStages(const DesignState& d) { return d.StageCount != 0 && Designed(d); }
bool RcStageCount(const DesignState& d) { return d.StageCount >= 1 && d.StageCount <= 15; }
bool ModifiedBilinear(const DesignState& d) { return d.SToZMethod == SToZMethod::ModifiedBilinear; }
bool AnyCircuit(const DesignState& d) {
  return d.CircuitType == CircuitType::TowThomas || d.CircuitType == CircuitType::AkerbergMossberg ||
         d.CircuitType == CircuitType::SwitchedCapacitor;
}
bool SwitchedCapacitorCircuit(const DesignState& d) { return d.CircuitType == CircuitType::SwitchedCapacitor; }

// A condition a command needs and the warning shown when it fails; without a warning the
// command is refused silently.
struct Precondition {
  bool (*holds)(const DesignState&);
  const char* warning;
};

// A command, its conditions in the order they are checked, and what it does.
struct CommandRoute {
  Command command;
  std::array<Precondition, 4> preconditions;
  void (Shell::*run)(Command);
};

constexpr CommandRoute kCommandRoutes[] = {
    {Command::Open, {}, &Shell::Open},
    {Command::Save, {{{Designed, "Nothing designed yet!"}}}, &Shell::Save},
    {Command::SaveAs, {{{Designed, "Nothing designed yet!"}}}, &Shell::SaveAs},
    {Command::Append, {{{Designed, "Nothing Designed"}}}, &Shell::Append},
    {Command::PrintSummary, {{{Designed, nullptr}}}, &Shell::Print},
    {Command::KorvexNetlist,
     {{{AnyCircuit, "No circuit implemented yet"}, {CircuitFitsDesign, kCircuitOutOfDate}}},
     &Shell::Netlist},
    {Command::SwitcapNetlist,
     {{{Designed, "Nothing designed yet!!"},
       {Sampled, "Your design is for continuous data"},
       {SwitchedCapacitorCircuit, "You have not designed a SCF yet"},
       {CircuitFitsDesign, kCircuitOutOfDate}}},
     &Shell::Netlist},
    {Command::LowPass, {}, &Shell::StandardFunctions},
    {Command::HighPass, {}, &Shell::StandardFunctions},
    {Command::BandPass, {}, &Shell::StandardFunctions},
    {Command::BandReject, {}, &Shell::StandardFunctions},
    {Command::NonStandard, {}, &Shell::NonStandard},
    {Command::DelayEqualize, {{{HasStages, "Nothing designed yet!"}}}, &Shell::Equalize},
    {Command::Preferences, {}, &Shell::Preferences},
    {Command::SDomainTable, {{{Designed, "Nothing designed yet!"}}}, &Shell::Coefficients},
    {Command::ZDomainTable,
     {{{Designed, "Nothing designed yet!"}, {Sampled, "Your design is for continuous data"}}},
     &Shell::Coefficients},
    {Command::AkerbergMossberg,
     {{{Designed, "Nothing designed yet!"},
       {Continuous, "Your design is for sampled data !"},
       {RcStageCount, "Invalid no. of stages"}}},
     &Shell::RcBiquads},
    {Command::TowThomas,
     {{{Designed, "Nothing designed yet!"},
       {Continuous, "Your design is for sampled data !"},
       {RcStageCount, "invalid no. of stages"}}},
     &Shell::RcBiquads},
    {Command::ScBiquads,
     {{{Designed, "Nothing designed Yet!"},
       {ModifiedBilinear, "Only Modified Bilinear Transform circuits are Supported"},
       {Sampled, "Your design is for Continuous Data !"}}},
     &Shell::ScBiquads},
    {Command::Bode, {{{Designed, "Nothing designed yet !"}}}, &Shell::Bode},
    {Command::SPoleZero, {{{Designed, "Nothing designed yet!"}}}, &Shell::PoleZero},
    {Command::ZPoleZero,
     {{{Designed, "Nothing designed yet !"}, {Sampled, "Your design is for Continuous Data"}}},
     &Shell::PoleZero},
};

// Runs the command when its conditions hold; Esc at the top bar and the titles do nothing.
void Shell::Dispatch(Command command) {
  const auto route = std::find_if(std::begin(kCommandRoutes), std::end(kCommandRoutes),
                                  [command](const CommandRoute& r) { return r.command == command; });
  if (route == std::end(kCommandRoutes)) return;
  for (const Precondition& pre : route->preconditions) {
    if (pre.holds == nullptr || pre.holds(d)) continue;
    if (pre.warning != nullptr) ShowWarning(kit(), pre.warning);
    return;
  }
  (this->*route->run)(command);
}

void Shell::Print(Command) {
  const std::string name = FileNamePart(d.FileName);
  ShowMessage(kit(), "Printing  " + name);
  if (d.CircuitType == CircuitType::None || CircuitFitsDesign(d)) {
    PrintDesignSummary(d, p, name);
  } else {
    // The parts of a circuit that no longer fits would be printed as the design's.
    auto summary = std::make_unique<DesignState>(d);
    summary->CircuitType = CircuitType::None;
    PrintDesignSummary(*summary, p, name);
  }
}

void Shell::StandardFunctions(Command command) {
  const auto type = static_cast<FilterType>(static_cast<int>(command) - static_cast<int>(Command::LowPass) + 1);
  if (d.FilterType != type) ResetDesign(d);
  StandardFunctionsWindow(d, p, type, JustOpened);
  JustOpened = false;
}

void Shell::NonStandard(Command) {
  if (d.FilterType != FilterType::NonStandard) ResetDesign(d);
  NonStandardDesign(d, p);
  JustOpened = false;
}

void Shell::Equalize(Command) { DelayEqualize(d, p); }

void Shell::Preferences(Command) { PreferencesDialog(d, p); }

void Shell::Coefficients(Command command) {
  d.TableView = command == Command::ZDomainTable ? TableView::ZDomain : TableView::SDomain;
  CoefficientWindow(d, p);
}

void Shell::RcBiquads(Command command) {
  const bool am = command == Command::AkerbergMossberg;
  d.TableView = am ? TableView::AkerbergMossberg : TableView::TowThomas;
  d.CircuitType = am ? CircuitType::AkerbergMossberg : CircuitType::TowThomas;
  d.CircuitStageCount = d.StageCount;
  RcBiquadsCommand(d, p, command);
}

void Shell::ScBiquads(Command) {
  d.CircuitType = CircuitType::SwitchedCapacitor;
  d.TableView = TableView::SwitchedCap;
  d.CircuitStageCount = d.StageCount;
  ScBiquadsCommand(d, p);
}

void Shell::Bode(Command) { BodePlotControl(d, p); }

Command ReopenCommand(const DesignState& d) {
  if (d.FilterType == FilterType::NonStandard) return Command::NonStandard;
  if (d.Approximation == Approximation::User) return Command::SDomainTable;
  return static_cast<Command>(static_cast<int>(Command::LowPass) + static_cast<int>(d.FilterType) - 1);
}

}  // namespace

int RunProgram(DesignState& d, Platform& p) {
  TextKit& kit = p.kit;
  if (std::numeric_limits<long double>::digits < 64) {
    kit.terminal().Shutdown();
    std::puts("Numeric co-processor required");
    return 1;
  }
  RegisterGraphicsDrivers(p.graphics, kit.terminal());
  kit.SetExplode(false, false, 1);
  OpenWindow(kit, "ww1", 1, 1, 80, 25, false, 0x07, 0x07, 0x07, "");
  ShowTitle(kit);
  ResetDesign(d);
  ResetPreferences(d);

  Shell shell(d, p);
  BuildMainMenu(shell.menu);
  shell.OpenInformationWindow();
  kit.FastWrite(std::string(40, ' '), 2, 41, 0x7E);

  Command command = Command::None;
  while (true) {
    if (!shell.ReopenPending) {
      command = static_cast<Command>(kit.MenuChoice(shell.menu));
      shell.RefreshWorkingNames();
    }
    if (shell.ReopenPending) {
      command = ReopenCommand(d);
      shell.ReopenPending = false;
    }
    if (command == Command::Quit) break;
    shell.Dispatch(command);
  }

  CloseWindow(kit);  // infwindowpointer
  CloseWindow(kit);  // ww1
  return 0;
}

}  // namespace talverne
