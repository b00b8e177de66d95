// The two netlists: Korvex (SPICE syntax, library subcircuits per stage) and SWITCAP.

#include <algorithm>
#include <string>

#include "core/numbers.h"
#include "files/file_problem.h"
#include "files/reports.h"
#include "platform/files.h"
#include "ui/commands.h"
#include "ui/dialogs.h"

namespace talverne {

namespace {

// Both netlists end their lines with CR LF on every platform, because the ending is put into the
// text itself.
constexpr const char* kEol = "\r\n";

// Without a text it writes an empty line. All netlist text passes through here, so callers never
// add a line ending themselves.
void Line(std::string& out, const std::string& text = {}) { out += text + kEol; }

// The cast to 16 bits loses nothing for the values used here, which are stage and node numbers up
// to the stage count plus one.
std::string Int(int v) { return IntToText(static_cast<std::int16_t>(v)); }

// Korvex component values: 12 characters, the number right-aligned in the first 8.
std::string Value(double v) { return FormatExponent(v, 8, 3, ExponentStyle::Scientific); }
// SWITCAP capacitors: 7 characters, no exponent, while the value fits them with a blank
// before it; the reader splits values at blanks.
std::string Cap(double v) { return FormatFixedSpaced(v, 7, 3); }

// The returned text is both the section's name in the netlist and the name of its subcircuit, so
// it must match the SUBCKT lines in kScSubcircuits. Codes without a section, 4 among them, give a
// null pointer, which callers must test before they join it to a string.
const char* ScKindName(int kind) {
  switch (kind) {
    case 1: return "LS";
    case 2: return "LQ";
    case 3: return "HQ";
    case 5: return "LE";
    case 6: return "HE";
    default: return nullptr;
  }
}

// Writes one active RC stage as a subcircuit call. The instance text already holds the name and
// the two signal nodes, and this adds the ground node, the subcircuit name and the values. The
// lines that start with "+" continue the call in SPICE syntax, so nothing may be written between
// them.
void KorvexRcStage(std::string& out, const DesignState& d, int i, const std::string& instance) {
  const bool towThomas = d.CircuitType == CircuitType::TowThomas;
  switch (d.StageSchematic[i]) {
    // A first-order stage uses the same section whatever the circuit type is.
    case 1:
      Line(out, instance + " AGND LINSTG");
      Line(out, "+  PARAMS:  C1VAL=" + Value(d.C1[i]) + "  C2VAL=" + Value(d.C2[i]) + "  R1VAL=" + Value(d.R1[i]));
      Line(out, "+           R2VAL=" + Value(d.R2[i]));
      break;
    case 2:
      if (towThomas) {
        Line(out, instance + " AGND TTSTG");
        Line(out, "+  PARAMS:  C1VAL=" + Value(d.C1[i]) + "  C2VAL=" + Value(d.C2[i]) + "  R1VAL=" + Value(d.R1[i]));
        Line(out, "+           R2VAL=" + Value(d.R2[i]) + "  R3VAL=" + Value(d.R3[i]) + "  R4VAL=" + Value(d.R4[i]));
        Line(out, "+           R5VAL=" + Value(d.R5[i]) + "  R6VAL=" + Value(d.R6[i]) + "  R7VAL=" + Value(d.R7[i]));
        Line(out, "+           R8VAL=" + Value(d.R8[i]));
      } else {
        // Every circuit type other than Tow-Thomas ends up here. This section has a third
        // capacitor, which the Tow-Thomas one lacks, so the two parameter lists cannot be merged.
        Line(out, instance + " AGND AMSTG");
        Line(out, "+  PARAMS:  C1VAL=" + Value(d.C1[i]) + "  C2VAL=" + Value(d.C2[i]) + "  C3VAL=" + Value(d.C3[i]));
        Line(out, "+           R1VAL=" + Value(d.R1[i]) + "  R2VAL=" + Value(d.R2[i]) + "  R3VAL=" + Value(d.R3[i]));
        Line(out, "+           R4VAL=" + Value(d.R4[i]) + "  R5VAL=" + Value(d.R5[i]) + "  R6VAL=" + Value(d.R6[i]));
        Line(out, "+           R7VAL=" + Value(d.R7[i]) + "  R8VAL=" + Value(d.R8[i]));
      }
      break;
    default:
      break;  // no section of this kind
  }
}

// Counterpart of KorvexRcStage for switched-capacitor stages. The switch model decides the clock
// pins and the line layout, the section kind decides which capacitors are listed.
void KorvexScStage(std::string& out, const DesignState& d, int i, const std::string& instance) {
  const char* kind = ScKindName(d.StageSchematic[i]);
  if (kind == nullptr) return;
  const bool firstOrder = d.StageSchematic[i] == 1;
  // The first three capacitors occur in every section, so the line is built once. The transistor
  // form writes it as it is, the other form adds more values to its end.
  const std::string c123 = "+  PARAMS:  C1VAL=" + Value(d.C1[i]) + "  C2VAL=" + Value(d.C2[i]) + "  C3VAL=" + Value(d.C3[i]);
  if (d.SwitchModel == SwitchModel::Transistor) {
    // Transistor switches need each clock and its complement. These four names must match the pins
    // that KorvexNetlistText declares for the same switch model, or the stage would hang on nodes
    // that nothing drives.
    Line(out, instance + " AGND CLK1 CLK1N CLK2 CLK2N " + kind);
    Line(out, c123);
    if (firstOrder) {
      // A first-order section has one integrating capacitor and no C4 to C6 or CB, so those are
      // not passed.
      Line(out, "+           CAVAL=" + Value(d.Ca[i]));
    } else {
      Line(out, "+           C4VAL=" + Value(d.C4[i]) + "  C5VAL=" + Value(d.C5[i]) + "  C6VAL=" + Value(d.C6[i]));
      Line(out, "+           CAVAL=" + Value(d.Ca[i]) + "  CBVAL=" + Value(d.Cb[i]));
    }
  } else {
    // The other switch models take just the two clocks, as in the matching .SUBCKT line.
    Line(out, instance + " AGND CLK1  CLK2  " + kind);
    if (firstOrder) {
      Line(out, c123 + "  CAVAL=" + Value(d.Ca[i]));
    } else {
      Line(out, c123 + "  C4VAL=" + Value(d.C4[i]));
      Line(out, "+           C5VAL=" + Value(d.C5[i]) + "  C6VAL=" + Value(d.C6[i]) + "  CAVAL=" + Value(d.Ca[i]) +
                    "  CBVAL=" + Value(d.Cb[i]));
    }
  }
}

// One line of fixed text without its ending. The flag asks for a leading tab, which sets the body
// of a definition off from its header.
struct BlockLine {
  bool tab;
  const char* text;
};

// The five switched-capacitor stage definitions, fixed text.
constexpr BlockLine kScSubcircuits[] = {
    {false, "/* SUBCIRCUITS  */"},
    {false, "/* FIRST ORDER SCF STAGE  */"},
    {false, "SUBCKT (IN OT) LS (K:CLK P:A1 P:A2 P:A3 P:AA);"},
    {true , "S1 (IN  N1)  #CLK;"},
    {true , "S2 (N1  0)   CLK;"},
    {true , "S3 (N2  0)   CLK;"},
    {true , "S4 (N2  N3)  #CLK;"},
    {true , "S5 (OT  N4)  #CLK;"},
    {true , "S6 (N4  0)   CLK;"},
    {true , "C1 (IN  N3)  A1;"},
    {true , "C2 (N1  N2)  A2;"},
    {true , "C3 (N2  N4)  A3;"},
    {true , "CA (OT N3)  AA;"},
    {true , "EAMP1 (OT 0 0 N3)  5000;"},
    {true , "END;"},
    {false, ""},
    {false, "/* LO Q BIQUAD SCF STAGE  */"},
    {false, "SUBCKT (IN OT) LQ (K:CLK P:A1 P:A2 P:A3 P:A4 P:A5 P:A6 P:AA P:AB);"},
    {true , "S1 (IN  N1)  #CLK;"},
    {true , "S2 (N1  0)   CLK;"},
    {true , "S3 (N2  0)   CLK;"},
    {true , "S4 (N2  N3)  #CLK;"},
    {true , "S5 (MD  N4)  CLK;"},
    {true , "S6 (N4  0)   #CLK;"},
    {true , "S7 (N5  0)   CLK;"},
    {true , "S8 (N5  N6)  #CLK;"},
    {true , "S9 (OT  N7)  #CLK;"},
    {true , "S10 (N7  0)  CLK;"},
    {true , "C1 (N1  N2)  A1;"},
    {true , "C2 (N2  N7)  A2;"},
    {true , "C3 (N4  N5)  A3;"},
    {true , "C4 (N5  N7)  A4;"},
    {true , "C5 (N1  N5)  A5;"},
    {true , "C6 (IN  N6)  A6;"},
    {true , "CA (N3  MD)  AA;"},
    {true , "CB (N6  OT)  AB;"},
    {true , "EAMP1 (MD 0 0 N3)  5000;"},
    {true , "EAMP2 (OT 0 0 N6)  5000;"},
    {true , "END;"},
    {false, "/* HI Q BIQUAD SCF STAGE  */"},
    {false, "SUBCKT (IN OT) HQ (K:CLK P:A1 P:A2 P:A3 P:A4 P:A5 P:A6 P:AA P:AB);"},
    {true , "S1 (IN  N1)  #CLK;"},
    {true , "S2 (N1  0)   CLK;"},
    {true , "S3 (N2  0)   CLK;"},
    {true , "S4 (N2  N3)  #CLK;"},
    {true , "S5 (MD  N4)  CLK;"},
    {true , "S6 (N4  0)   #CLK;"},
    {true , "S7 (N5  0)   CLK;"},
    {true , "S8 (N5  N6)  #CLK;"},
    {true , "S9 (OT  N7)  #CLK;"},
    {true , "S10 (N7  0)  CLK;"},
    {true , "C1 (N1  N2)  A1;"},
    {true , "C2 (N2  N7)  A2;"},
    {true , "C3 (N4  N5)  A3;"},
    {true , "C4 (N3  OT)  A4;"},
    {true , "C5 (IN  N3)  A5;"},
    {true , "C6 (IN  N6)  A6;"},
    {true , "CA (N3  MD) AA;"},
    {true , "CB (N6  OT) AB;"},
    {true , "EAMP1 (MD 0 0 N3)  5000;"},
    {true , "EAMP2 (OT 0 0 N6)  5000;"},
    {true , "END;"},
    {false, ""},
    {false, "/* LO Q EQUALIZER BIQUAD SCF STAGE  */"},
    {false, "SUBCKT (IN OT) LE (K:CLK P:A1 P:A2 P:A3 P:A4 P:A5 P:A6 P:AA P:AB);"},
    {true , "S1 (IN  N1)  #CLK;"},
    {true , "S2 (N1  0)   CLK;"},
    {true , "S3 (N2  0)   CLK;"},
    {true , "S4 (N2  N3)  #CLK;"},
    {true , "S5 (MD  N4)  CLK;"},
    {true , "S6 (N4  0)   #CLK;"},
    {true , "S7 (N5  0)   CLK;"},
    {true , "S8 (N5  N6)  #CLK;"},
    {true , "S9 (OT  N7)  #CLK;"},
    {true , "S10 (N7  0)  CLK;"},
    {true , "S11 (IN  N8) CLK;"},
    {true , "S12 (N8  0)  #CLK;"},
    {true , "C1 (N1  N2)  A1;"},
    {true , "C2 (N2  N7)  A2;"},
    {true , "C3 (N4  N5)  A3;"},
    {true , "C4 (N5  N7)  A4;"},
    {true , "C5 (N5  N8)  A5;"},
    {true , "C6 (IN  N6)  A6;"},
    {true , "CA (N3  MD)  AA;"},
    {true , "CB (N6  OT)  AB;"},
    {true , "EAMP1 (MD 0 0 N3)  5000;"},
    {true , "EAMP2 (OT 0 0 N6)  5000;"},
    {true , "END;"},
    {false, "/* HI Q BIQUAD SCF STAGE  */"},
    {false, "SUBCKT (IN OT) HE (K:CLK P:A1 P:A2 P:A3 P:A4 P:A5 P:A6 P:AA P:AB);"},
    {true , "S1 (IN  N1)  #CLK;"},
    {true , "S2 (N1  0)   CLK;"},
    {true , "S3 (N2  0)   CLK;"},
    {true , "S4 (N2  N3)  #CLK;"},
    {true , "S5 (MD  N4)  CLK;"},
    {true , "S6 (N4  0)   #CLK;"},
    {true , "S7 (N5  0)   CLK;"},
    {true , "S8 (N5  N6)  #CLK;"},
    {true , "S9 (OT  N7)  #CLK;"},
    {true , "S10 (N7  0)  CLK;"},
    {true , "S11 (IN  N8) CLK;"},
    {true , "S12 (N8  0)  #CLK;"},
    {true , "C1 (N1  N2)  A1;"},
    {true , "C2 (N2  N7)  A2;"},
    {true , "C3 (N4  N5)  A3;"},
    {true , "C4 (N3  OT)  A4;"},
    {true , "C5 (N5  N8)  A5;"},
    {true , "C6 (IN  N6)  A6;"},
    {true , "CA (N3  MD) AA;"},
    {true , "CB (N6  OT) AB;"},
    {true , "EAMP1 (MD 0 0 N3)  5000;"},
    {true , "EAMP2 (OT 0 0 N6)  5000;"},
    {true , "END;"},
    {false, "/* MAIN NETLIST  */"},
};
// A line lost or doubled while editing the table stops the build; a change inside a line is not
// noticed.
static_assert(std::size(kScSubcircuits) == 114);

// The one place where both netlists reach the disk. A failed write shows the path with the reason
// and returns false, so callers need no warning of their own.
bool WriteNetlist(Platform& p, const std::string& path, const std::string& text) {
  std::string reason;
  if (p.files.WriteFile(path, text, &reason)) return true;
  ShowWarning(p.kit, FileProblem(path, reason));
  return false;
}

}  // namespace

void WriteScSubcircuits(std::string& out) {
  for (const BlockLine& l : kScSubcircuits) Line(out, std::string(l.tab ? "\t" : "") + l.text);
}

// Builds a subcircuit in which the stages form a chain: stage i runs from node i to node i + 1.
// With three stages the path is IN, 1, 2, 3, 4, OUT. Without stages RIN and ROUT meet at node 1,
// so the text is still a connected circuit.
std::string KorvexNetlistText(const DesignState& d) {
  const int count = StageSlotsInUse(d);
  std::string out;
  Line(out);
  Line(out);
  Line(out);
  Line(out, "* **************  NET LIST  **************");
  Line(out);
  Line(out, "*  ORIGINAL BY TALVERNE");
  Line(out, "*  FILTER FILENAME: " + CommentName(d.FileName));
  Line(out);
  Line(out, ".LIB FILTER.LIB");
  Line(out);
  if (d.DataType == DataType::Continuous) {
    // The pins listed here are the only outside nodes the stages can use. A continuous filter has
    // no clock, and the two sampled forms list the same clock names that KorvexScStage writes.
    Line(out, ".SUBCKT FILTER IN OUT AGND");
  } else if (d.SwitchModel == SwitchModel::Transistor) {
    Line(out, ".SUBCKT FILTER IN OUT AGND CLK1 CLK1N CLK2 CLK2N ");
  } else {
    Line(out, ".SUBCKT FILTER IN OUT AGND CLK1 CLK2");
  }
  // A 1 ohm resistor from the pin IN to node 1. It lets the outer pin keep its name while the
  // stages use plain numbers.
  Line(out, "RIN IN 1 1");
  for (int i = 1; i <= count; ++i) {
    // For stage 2 this is " X2 2 3": the instance name, its input node and its output node. The
    // stage writers append the rest of the line.
    const std::string instance = " X" + Int(i) + " " + Int(i) + " " + Int(i + 1);
    if (d.CircuitType == CircuitType::SwitchedCapacitor) {
      KorvexScStage(out, d, i, instance);
    } else {
      KorvexRcStage(out, d, i, instance);
    }
  }
  // The last stage ends on node count + 1, so the output is taken from there: node 4 for three
  // stages.
  Line(out, "ROUT " + Int(count + 1) + " OUT 1");
  // The very large resistor gives OUT a path to ground without loading the filter.
  Line(out, "ROUTGND OUT AGND 1.0e12");
  Line(out, ".ENDS ");
  Line(out);
  Line(out);
  return out;
}

// Puts the sections in a fixed order: timing, subcircuit definitions, then the circuit that uses
// them. Stages are chained by node number just as in the Korvex netlist.
std::string SwitcapNetlistText(const DesignState& d) {
  const int count = StageSlotsInUse(d);
  std::string out;
  Line(out);
  Line(out);
  Line(out);
  Line(out, "/* **************  NET LIST  **************/");
  Line(out);
  Line(out, "/*  ORIGINAL BY TALVERNE*/");
  // Nor may the name end the comment early.
  std::string name = CommentName(d.FileName);
  for (std::size_t at; (at = name.find("*/")) != std::string::npos;) name[at + 1] = '?';
  Line(out, "/*  FILTER FILENAME: " + name + "*/");
  Line(out);
  Line(out, "/* TIMING SECTION */");
  Line(out, "TIMING;");
  // The program holds a clock frequency but SWITCAP wants its period: a ClockFreq of 1e5 gives
  // 1e-5.
  Line(out, "PERIOD " + FormatExponent(1.0 / d.ClockFreq, 4, 1, ExponentStyle::Scientific) + ";");
  Line(out, "CLOCK CLK 1 (0 1/2);");
  Line(out, "END;");
  Line(out);
  Line(out, "/* SWITCAP NETLIST  */");
  Line(out);
  // The definitions come before the CIRCUIT block, whose stage lines call them by name.
  WriteScSubcircuits(out);
  Line(out);
  Line(out, "CIRCUIT;");
  Line(out, "VIN (1 0)");
  for (int i = 1; i <= count; ++i) {
    const int kind = d.StageSchematic[i];
    const char* name = ScKindName(kind);
    // A stage without a section writes no line at all, and the null name is never joined to a
    // string.
    if (name == nullptr) continue;
    // The clock keyword's spelling differs by kind.
    const char* clock = (kind == 2 || kind == 5) ? "Clk" : "CLK";
    // SWITCAP takes these values by position, while the Korvex lines name each one. Their order
    // must therefore follow the P: list in the SUBCKT headers: A1 to A6, then AA and AB.
    std::string caps = Cap(d.C1[i]) + Cap(d.C2[i]) + Cap(d.C3[i]);
    if (kind == 1) {
      // The LS header lists A1, A2, A3 and AA, so a first-order stage passes four values.
      caps += Cap(d.Ca[i]);
    } else {
      // The biquad headers list eight values, with the two integrating capacitors last.
      caps += Cap(d.C4[i]) + Cap(d.C5[i]) + Cap(d.C6[i]) + Cap(d.Ca[i]) + Cap(d.Cb[i]);
    }
    // A high-Q stage in second place gives "XHQ 2(2 3) HQ (CLK" followed by its values. The name
    // occurs twice, first within the element's name and then as the subcircuit to use.
    Line(out, std::string("X") + name + " " + Int(i) + "(" + Int(i) + " " + Int(i + 1) + ") " + name + " (" + clock +
                  " " + caps + ");");
  }
  Line(out, "VIN(1 0);");
  Line(out, "END;");
  Line(out);
  Line(out, "/*  END OF TALVERNE NETLIST */");
  return out;
}

// Returns true only when the file was written. The check for a missing circuit has to come first,
// because KorvexNetlistText would send the type None to KorvexRcStage, which treats everything but
// Tow-Thomas as the AMSTG circuit.
bool WriteKorvexNetlist(const DesignState& d, Platform& p, const std::string& path) {
  if (d.CircuitType == CircuitType::None) {
    ShowWarning(p.kit, "You have not chosen a circuit configuration");
    return false;
  }
  return WriteNetlist(p, path, KorvexNetlistText(d));
}

// The circuit type is not looked at here; the section codes of the stages alone decide what the
// text contains.
bool WriteSwitcapNetlist(const DesignState& d, Platform& p, const std::string& path) {
  return WriteNetlist(p, path, SwitcapNetlistText(d));
}

}  // namespace talverne
