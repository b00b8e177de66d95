// The printed FILTER DESIGN SUMMARY.

#include <algorithm>
#include <string>

#include "core/numbers.h"
#include "files/reports.h"
#include "ui/commands.h"
#include "ui/dialogs.h"
#include "ui/file_names.h"

namespace talverne {

namespace {

// Report lines end in CR LF whatever the host, because the text goes to the printer as it stands
// and not through a text-mode stream.
constexpr const char* kEol = "\r\n";
constexpr char kFormFeed = '\f';

// Collects the text in the order of the calls; nothing is reordered or laid out afterwards, so
// each section function has to be called at its place in the report.
class Report {
 public:
  void Line(const std::string& text = {}) { out_ += text + kEol; }
  void Empty(int count) {
    for (int k = 0; k < count; ++k) Line();
  }
  // Adds no line ending of its own, so the next line begins directly behind the form feed.
  void FormFeed() { out_ += kFormFeed; }
  // Moves the buffer out instead of copying it, so this is the last call made on a Report; text
  // added later would not reach the caller.
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

std::string Spec(double v) { return FormatExponent(v, 7, 2, ExponentStyle::Scientific); }
std::string SValue(double v) { return FormatExponent(v, 9, 4, ExponentStyle::Scientific); }
std::string ZValue(double v) { return FormatExponent(v, 10, 4, ExponentStyle::Plain); }
std::string RcValue(double v) { return FormatExponent(v, 8, 2, ExponentStyle::Scientific); }
std::string ScValue(double v) { return FormatFixedSpaced(v, 8, 3); }

// An integer right-aligned in three characters (wider when it needs more).
std::string Int3(int v) {
  // The cast narrows to 16 bits, so just values in -32768..32767 print as they are. Padding goes
  // in front: 7 becomes two blanks and "7", 12 one blank and "12", while 1234 keeps its four
  // characters and shifts the rest of its row.
  std::string text = IntToText(static_cast<std::int16_t>(v));
  if (text.size() < 3) text.insert(0, 3 - text.size(), ' ');
  return text;
}

// A non-standard point's value, blank when it was never set.
std::string SpecPoint(double v) { return IsSpecUnset(v) ? std::string() : Spec(v); }

// The switch has no default, so None, and a value outside the enumeration, reach the empty string
// at the end and the heading shows a label with nothing after it.
const char* ApproximationName(Approximation a) {
  switch (a) {
    case Approximation::Butterworth: return "Butterworth";
    case Approximation::Chebyshev: return "Chebyshev";
    case Approximation::InverseChebyshev: return "Inv. Chebyshev";
    case Approximation::Elliptic: return "Elliptic";
    case Approximation::User: return "User";
    case Approximation::None: break;
  }
  return "";
}

// The file name passes through CommentName before it is printed, so a line break inside it cannot
// add a line to the heading.
void Head(Report& r, const DesignState& d, const std::string& fileName) {
  r.Empty(3);
  r.Line("                           FILTER DESIGN SUMMARY");
  r.Line();
  r.Line("   File Name      : " + CommentName(fileName));
  r.Line("   Order          : " + IntToText(d.Order));
  r.Line(std::string("   Data Type      : ") + (d.DataType == DataType::Sampled ? "Sampled" : "Continuous"));
  r.Line(std::string("   Approximation  : ") + ApproximationName(d.Approximation));
  r.Line();
}

// The filter type decides which fields are read: low and high pass have one pair of cutoffs, the
// band types two pairs, listed from the lowest edge to the highest. A non-standard filter has a
// table of points instead, and neither ripple nor clock is printed for it.
void Specification(Report& r, const DesignState& d) {
  switch (d.FilterType) {
    case FilterType::LowPass:
    case FilterType::HighPass:
      r.Line("   Specification  : Pass band cutoff  " + Spec(d.PassBandCutoff) + " Hz");
      r.Line("                    Stop band cutoff  " + Spec(d.StopBandCutoff) + " Hz");
      r.Line("                    Pass band ripple  " + Spec(d.PassBandRipple) + " dB");
      r.Line("                    Stop band atten.  " + Spec(d.StopBandAtten) + " dB");
      r.Line("                    Clock Freq.       " + Spec(d.ClockFreq) + " Hz");
      break;
    case FilterType::BandPass:
    case FilterType::BandReject:
      r.Line("   Specification  : Lower stop band cutoff  " + Spec(d.LowerStopBandCutoff) + " Hz");
      r.Line("                    Lower pass band cutoff  " + Spec(d.LowerPassBandCutoff) + " Hz");
      r.Line("                    Upper pass band cutoff  " + Spec(d.UpperPassBandCutoff) + " Hz");
      r.Line("                    Upper stop band cutoff  " + Spec(d.UpperStopBandCutoff) + " Hz");
      r.Line("                    Pass band ripple        " + Spec(d.PassBandRipple) + " dB");
      r.Line("                    Stop band atten.        " + Spec(d.StopBandAtten) + " dB");
      r.Line("                    Clock Freq.             " + Spec(d.ClockFreq) + " Hz");
      break;
    case FilterType::NonStandard:
      r.Line("      Frequency                Max Atten.              Min Atten.");
      // The points are numbered from 1. The end test comes after the row is written, so with three
      // points set the loop prints rows 1 to 3 and a blank row 4. With all kSpecPoints rows in use
      // it stops at the bound and no blank row follows.
      for (int k = 1; k <= kSpecPoints; ++k) {
        r.Line("   " + SpecPoint(d.SpecFreq[k]) + "              " + SpecPoint(d.SpecMaxAtten[k]) +
               "             " + SpecPoint(d.SpecMinAtten[k]));
        // The first row that is empty throughout ends the list, printed as blanks.
        if (d.SpecFreq[k] > 1e19 && d.SpecMaxAtten[k] > 1e19 && d.SpecMinAtten[k] > 1e19) break;
      }
      break;
  }
}

// Rows 1 to count are read from the parallel stage arrays, so count must not exceed their slots;
// the callers pass StageSlotsInUse. A count of zero still prints the headings.
void StageTables(Report& r, const DesignState& d, int count) {
  r.Empty(2);
  r.Line("                                 S - Domain Coefficients");
  r.Line("   Stg Stg  ");
  r.Line("   No  Ord   K2           K1           K0           Q            Wo");
  r.Line();
  for (int i = 1; i <= count; ++i) {
    r.Line("  " + Int3(i) + Int3(d.StageOrder[i]) + SValue(d.K2[i]) + SValue(d.K1[i]) + SValue(d.K0[i]) +
           SValue(d.Q[i]) + SValue(d.Wo[i]));
  }
  // The z-domain coefficients are printed for a sampled design alone, so a continuous one ends
  // here with just the first table.
  if (d.DataType != DataType::Sampled) return;
  r.Line();
  r.Line("                                Z - Domain Coefficients          ");
  r.Line("   Stg Stg  ");
  r.Line("   No  Ord     N2         N1       N0        D2        D1        D0");
  r.Line();
  for (int i = 1; i <= count; ++i) {
    r.Line("  " + Int3(i) + Int3(d.StageOrder[i]) + " " + ZValue(d.N2[i]) + ZValue(d.N1[i]) + ZValue(d.N0[i]) +
           ZValue(d.D2[i]) + ZValue(d.D1[i]) + ZValue(d.D0[i]));
  }
}

// Starts a circuit row with the schematic number, under the heading "Sch", where the coefficient
// tables have the stage order.
std::string RowPrefix(const DesignState& d, int i) { return "  " + Int3(i) + Int3(d.StageSchematic[i]); }

// Both RC circuits share this layout. The parts of a stage are split over two tables, R1 to R6 and
// then the remaining resistors and the capacitors, so a stage number appears once in each. The
// flag chooses the headings and the C3 column, which have to change together.
void RcCircuit(Report& r, const DesignState& d, int count, bool akerbergMossberg) {
  r.Empty(2);
  r.Line(akerbergMossberg ? "                       Circuit Implementation: Akerberg - Mossberg"
                          : "                       Circuit Implementation: Tow - Thomas");
  r.Line("   Stg      ");
  r.Line(akerbergMossberg ? "   No  Sch   R1          R2          R3          R4           R5         R6"
                          : "   No  Sch   R1          R2          R3          R4          R5          R6");
  r.Line();
  for (int i = 1; i <= count; ++i) {
    r.Line(RowPrefix(d, i) + RcValue(d.R1[i]) + RcValue(d.R2[i]) + RcValue(d.R3[i]) + RcValue(d.R4[i]) +
           RcValue(d.R5[i]) + RcValue(d.R6[i]));
  }
  r.Empty(3);
  r.Line("   Stg");
  r.Line(akerbergMossberg ? "   No  Sch   R7          R8          C1          C2          C3"
                          : "   No  Sch   R7          R8          C1          C2  ");
  r.Line();
  for (int i = 1; i <= count; ++i) {
    std::string row = RowPrefix(d, i) + RcValue(d.R7[i]) + RcValue(d.R8[i]) + RcValue(d.C1[i]) + RcValue(d.C2[i]);
    // Only the Akerberg - Mossberg heading has a C3 column, so a Tow - Thomas row ends at C2.
    if (akerbergMossberg) row += RcValue(d.C3[i]);
    r.Line(row);
  }
}

// Eight capacitors fit in one table because the headings stand eight characters apart, narrower
// than the RC columns. Values use the fixed format of ScValue, without an exponent.
void ScCircuit(Report& r, const DesignState& d, int count) {
  r.Empty(2);
  r.Line("                       Circuit Implementation: Switched Capacitor");
  r.Line("   Stg     ");
  r.Line("   No  Sch   C1      C2      C3      C4      C5      C6      Ca      Cb ");
  r.Line();
  for (int i = 1; i <= count; ++i) {
    r.Line(RowPrefix(d, i) + ScValue(d.C1[i]) + ScValue(d.C2[i]) + ScValue(d.C3[i]) + ScValue(d.C4[i]) +
           ScValue(d.C5[i]) + ScValue(d.C6[i]) + ScValue(d.Ca[i]) + ScValue(d.Cb[i]));
  }
  r.Empty(2);
}

// With None nothing is appended, which is how SummaryCircuitText comes to return an empty string.
void Circuit(Report& r, const DesignState& d, int count) {
  switch (d.CircuitType) {
    case CircuitType::TowThomas: RcCircuit(r, d, count, false); break;
    case CircuitType::AkerbergMossberg: RcCircuit(r, d, count, true); break;
    case CircuitType::SwitchedCapacitor: ScCircuit(r, d, count); break;
    case CircuitType::None: break;
  }
}

}  // namespace

std::string CommentName(std::string_view name) {
  std::string shown(name);
  std::replace_if(shown.begin(), shown.end(), IsControlCharacter, '?');
  return shown;
}

// The stage count is taken once and used for the tables, the page break and the circuit, so they
// agree on the number of rows. The last form feed ends the final page.
std::string DesignSummaryText(const DesignState& d, const std::string& fileName) {
  const int count = StageSlotsInUse(d);
  Report r;
  Head(r, d, fileName);
  Specification(r, d);
  StageTables(r, d, count);
  // A long table pushes the circuit onto a page of its own.
  if (count >= 9) r.FormFeed();
  Circuit(r, d, count);
  r.FormFeed();
  return r.Take();
}

// The three part functions run the same section code as the full summary, but add neither the
// heading nor a form feed. A change to a section therefore shows in both.
std::string SummarySpecificationText(const DesignState& d) {
  Report r;
  Specification(r, d);
  return r.Take();
}

std::string SummaryStageTablesText(const DesignState& d) {
  Report r;
  StageTables(r, d, StageSlotsInUse(d));
  return r.Take();
}

std::string SummaryCircuitText(const DesignState& d) {
  Report r;
  Circuit(r, d, StageSlotsInUse(d));
  return r.Take();
}

// The notice is declared before the print call because the job holds its address and it must live
// until Print returns. A failed print leaves its explanation in reason, which is shown as a
// warning; success is silent.
void PrintDesignSummary(const DesignState& d, Platform& p, const std::string& fileNamePart) {
  std::string reason;
  PrintingNotice notice(p.kit);
  if (!p.printer.Print(PrintJob{PrintJobKind::Report, DesignSummaryText(d, fileNamePart), nullptr, &notice}, &reason)) {
    ShowWarning(p.kit, "Cannot print the summary: " + reason);
  }
}

}  // namespace talverne
