#include "shell/program.h"

#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "platform/files.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "shell/file_names.h"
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
  bool Designed() const { return d.Approximation != Approximation::None; }
  bool Sampled() const { return d.DataType == DataType::Sampled; }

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

  // Shows the warning when the condition fails; true when the command may go on.
  bool Require(bool condition, const char* warning) {
    if (!condition) ShowWarning(kit(), warning);
    return condition;
  }

  void OpenInformationWindow() {
    OpenWindow(kit(), "infwindowpointer", 1, 2, 80, 25, false, 0x14, 0x14, 0x1C, "");
  }

  void Open();
  void Save();
  void SaveAs();
  void SaveUnderCheckedName(const std::string& name, bool checkNameLength);
  void Append();
  void Netlist(int command);
  void PoleZero(int command);
  void Dispatch(int command);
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

void Shell::Open() {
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

void Shell::Save() {
  if (!Require(Designed(), "Nothing designed yet!")) return;
  if (d.FileName == "Untitled") {
    const std::string typed = FilePick(kit(), true, "Untitled", " Untitled Name File: ", FileMask);
    if (typed.empty()) return;
    d.FileName = typed;
  }
  SaveUnderCheckedName(d.FileName, /*checkNameLength=*/true);
}

void Shell::SaveAs() {
  if (!Require(Designed(), "Nothing designed yet!")) return;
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

void Shell::Append() {
  if (!Require(Designed(), "Nothing Designed")) return;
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

void Shell::Netlist(int command) {
  const bool korvex = command == 161;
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

void Shell::PoleZero(int command) {
  kit().EraseMenuRemembering(menu);
  CloseWindow(kit());  // infwindowpointer
  d.PoleZeroDomain = command == 53 ? 1 : 0;
  PoleZeroPlot(d, p, command);
  kit().RedrawMenu(menu);
  OpenInformationWindow();
  kit().FastWrite(std::string(34, ' '), 2, 47, 0x74);
}

void Shell::Dispatch(int command) {
  switch (command) {
    case 11: Open(); break;
    case 12: Save(); break;
    case 13: SaveAs(); break;
    case 14: Append(); break;
    case 15:
      if (Designed()) {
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
      break;
    case 161:
      if (!Require(d.CircuitType == CircuitType::TowThomas || d.CircuitType == CircuitType::AkerbergMossberg ||
                       d.CircuitType == CircuitType::SwitchedCapacitor,
                   "No circuit implemented yet")) {
        break;
      }
      if (!Require(CircuitFitsDesign(d), kCircuitOutOfDate)) break;
      Netlist(command);
      break;
    case 162:
      if (!Require(Designed(), "Nothing designed yet!!")) break;
      if (!Require(Sampled(), "Your design is for continuous data")) break;
      if (!Require(d.CircuitType == CircuitType::SwitchedCapacitor, "You have not designed a SCF yet")) break;
      if (!Require(CircuitFitsDesign(d), kCircuitOutOfDate)) break;
      Netlist(command);
      break;
    case 21: case 22: case 23: case 24: {
      const auto type = static_cast<FilterType>(command - 20);
      if (d.FilterType != type) ResetDesign(d);
      StandardFunctionsWindow(d, p, type, JustOpened);
      JustOpened = false;
      break;
    }
    case 25:
      if (d.FilterType != FilterType::NonStandard) ResetDesign(d);
      NonStandardDesign(d, p);
      JustOpened = false;
      break;
    case 26:
      if (!Require(d.StageCount != 0 && Designed(), "Nothing designed yet!")) break;
      DelayEqualize(d, p);
      break;
    case 27: PreferencesDialog(d, p); break;
    case 31:
      if (!Require(Designed(), "Nothing designed yet!")) break;
      d.TableView = TableView::SDomain;
      CoefficientWindow(d, p);
      break;
    case 32:
      if (!Require(Designed(), "Nothing designed yet!")) break;
      if (!Require(Sampled(), "Your design is for continuous data")) break;
      d.TableView = TableView::ZDomain;
      CoefficientWindow(d, p);
      break;
    case 411: case 412: {
      const bool am = command == 411;
      if (!Require(Designed(), "Nothing designed yet!")) break;
      if (!Require(!Sampled(), "Your design is for sampled data !")) break;
      if (!Require(d.StageCount >= 1 && d.StageCount <= 15, am ? "Invalid no. of stages" : "invalid no. of stages")) {
        break;
      }
      d.TableView = am ? TableView::AkerbergMossberg : TableView::TowThomas;
      d.CircuitType = am ? CircuitType::AkerbergMossberg : CircuitType::TowThomas;
      d.CircuitStageCount = d.StageCount;
      RcBiquadsCommand(d, p, command);
      break;
    }
    case 42:
      if (!Require(Designed(), "Nothing designed Yet!")) break;
      if (!Require(d.SToZMethod == SToZMethod::ModifiedBilinear,
                   "Only Modified Bilinear Transform circuits are Supported")) {
        break;
      }
      if (!Require(Sampled(), "Your design is for Continuous Data !")) break;
      d.CircuitType = CircuitType::SwitchedCapacitor;
      d.TableView = TableView::SwitchedCap;
      d.CircuitStageCount = d.StageCount;
      ScBiquadsCommand(d, p);
      break;
    case 51:
      if (!Require(Designed(), "Nothing designed yet !")) break;
      BodePlotControl(d, p);
      break;
    case 52:
      if (!Require(Designed(), "Nothing designed yet!")) break;
      PoleZero(command);
      break;
    case 53:
      if (!Require(Designed(), "Nothing designed yet !")) break;
      if (!Require(Sampled(), "Your design is for Continuous Data")) break;
      PoleZero(command);
      break;
    default: break;  // Esc at the top bar, or no command
  }
}

int ReopenCommand(const DesignState& d) {
  if (d.FilterType == FilterType::NonStandard) return 25;
  if (d.Approximation == Approximation::User) return 31;
  return 20 + static_cast<int>(d.FilterType);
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

  int command = 0;
  while (true) {
    if (!shell.ReopenPending) {
      command = kit.MenuChoice(shell.menu);
      shell.RefreshWorkingNames();
    }
    if (shell.ReopenPending) {
      command = ReopenCommand(d);
      shell.ReopenPending = false;
    }
    if (command == 17) break;
    shell.Dispatch(command);
  }

  CloseWindow(kit);  // infwindowpointer
  CloseWindow(kit);  // ww1
  return 0;
}

}  // namespace talverne
