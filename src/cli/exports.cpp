/*
 * Turns a design into text that other programs can read, changing neither the design nor any file.
 * ExportText is the way in: it refuses section formats when no stage exists, sends the two
 * z-domain formats through ZSectionsOf so that both share one normalization, and hands the others
 * to their own writer. Coefficients go through Num, which keeps a value's text the same from one
 * format to the next. Refusals come back as a message with ok false, so the caller must test ok
 * before using the text as an export.
 */
#include "cli/exports.h"

#include <cmath>
#include <string>

#include "cli/names.h"
#include "core/numbers.h"
#include "files/design_file.h"
#include "files/reports.h"
#include "platform/screen.h"
#include "plots/plots.h"

namespace talverne {
namespace {

// ExportFormatNamed compares these names exactly, case included: "zpk" is found, "ZPK" is not.
constexpr NamedValue<ExportFormat> kFormatNames[] = {
    {"sos", ExportFormat::Sos},   {"sos-analog", ExportFormat::SosAnalog}, {"zpk", ExportFormat::Zpk},
    {"json", ExportFormat::Json}, {"csv", ExportFormat::Csv},              {"c-header", ExportFormat::CHeader},
};

std::string Num(double v) { return RoundTripText(v); }

// The separator goes in only once the line has text, so none leads or trails: {1, 2} with "," ends
// as "1,2" and a newline.
std::string Row(std::initializer_list<double> values, const char* separator) {
  std::string line;
  for (double v : values) {
    if (!line.empty()) line += separator;
    line += Num(v);
  }
  return line + "\n";
}

// --- second-order sections

std::string SosText(const ZSections& z) {
  std::string out;
  // The fixed 1.0 is a0, by which ZSectionsOf has already divided the other coefficients.
  for (const ZSection& s : z.sections) out += Row({s.b0, s.b1, s.b2, 1.0, s.a1, s.a2}, " ");
  return out;
}

// Numerator and denominator in descending powers of s, as the stage forms hold them.
std::string AnalogSosText(const DesignState& d) {
  std::string out;
  for (int i = 1; i <= StageSlotsInUse(d); ++i) {
    const double Wo = d.Wo[i];
    if (d.StageOrder[i] == 1) {
      // A first-order stage is (K1 s + K0) / (s + Wo); the leading zeros fill the s^2 places so
      // that each row keeps six columns.
      out += Row({0.0, d.K1[i], d.K0[i], 0.0, 1.0, Wo}, " ");
    } else {
      // The denominator is s^2 + (Wo/Q) s + Wo^2: Wo = 10 and Q = 0.5 give 1, 20, 100.
      out += Row({d.K2[i], d.K1[i], d.K0[i], 1.0, Wo / d.Q[i], Wo * Wo}, " ");
    }
  }
  return out;
}

// --- poles, zeros and gain

// The roots of a*p^2 + b*p + c as far as its degree goes (a and b may be zero), and its
// leading coefficient, into the gain.
void AddRoots(std::string& out, const char* kind, long double a, long double b, long double c, long double& gain) {
  // The degree comes from the first coefficient that is not zero, so a numerator without a p^2
  // term yields one root or none. For a = 0, b = 2, c = 6 the degree is 1, the gain is multiplied
  // by 2 and the root is -3.
  const int degree = a != 0 ? 2 : b != 0 ? 1 : 0;
  gain *= degree == 2 ? a : degree == 1 ? b : c;
  // A constant has no roots but has already been multiplied into the gain; returning before that
  // would lose it.
  if (degree == 0) return;
  const QuadRoots r = QuadraticRoots(degree, a, b, c);
  out += std::string(kind) + " " + Num(static_cast<double>(r.re1)) + " " + Num(static_cast<double>(r.im1)) + "\n";
  if (degree == 2)
    out += std::string(kind) + " " + Num(static_cast<double>(r.re2)) + " " + Num(static_cast<double>(r.im2)) + "\n";
}

// H = gain * prod(p - zero) / prod(p - pole), p = s for continuous designs, z for sampled.
std::string ZpkText(const DesignState& d) {
  const bool z = d.DataType == DataType::Sampled;
  std::string zeros, poles;
  // Leading coefficients are multiplied up separately in long double and divided once at the end,
  // so rounding to double happens only when the gain is printed.
  long double numerator = 1, denominator = 1;
  for (int i = 1; i <= StageSlotsInUse(d); ++i) {
    const bool first = d.StageOrder[i] == 1;
    if (z) {
      // A first-order stage passes 0 for the squared term, so whatever its N2 and D2 slots hold
      // cannot add a root.
      AddRoots(zeros, "zero", first ? 0 : d.N2[i], d.N1[i], d.N0[i], numerator);
      AddRoots(poles, "pole", first ? 0 : d.D2[i], d.D1[i], d.D0[i], denominator);
    } else {
      const long double Wo = d.Wo[i];
      AddRoots(zeros, "zero", first ? 0 : d.K2[i], d.K1[i], d.K0[i], numerator);
      // Continuous denominators are written with leading coefficient 1, so they leave the
      // denominator product at 1 and the gain comes from the numerators alone.
      if (first)
        AddRoots(poles, "pole", 0, 1, Wo, denominator);
      else
        AddRoots(poles, "pole", 1, Wo / d.Q[i], Wo * Wo, denominator);
    }
  }
  std::string out = std::string("# ") + (z ? "z" : "s") + " plane: zero|pole re im; gain k\n";
  out += zeros + poles;
  out += "gain " + Num(static_cast<double>(numerator / denominator)) + "\n";
  return out;
}

// --- the record as JSON

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a byte from 0x80 up would be negative, count as below 0x20 and miss
    // the conversion through Cp437ToUnicode.
    const auto b = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (b < 0x20 || b >= 0x80) {
      // Stored names are code page 437 bytes: beyond ASCII each is the character it shows.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", b < 0x80 ? b : static_cast<unsigned>(Cp437ToUnicode(b)));
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// JSON has no notation for infinity or NaN, so such values are written as null to keep the text
// parseable.
std::string JsonNumber(double v) { return std::isfinite(v) ? Num(v) : "null"; }

std::string JsonText(const DesignState& d) {
  const DesignFileRecord r = RecordFromDesign(d);
  std::string out = "{\n";
  // Each field ends in a comma except the one passed as last, because JSON allows no trailing
  // comma. A field added after "Stages" must take over that flag.
  auto field = [&out](const char* name, const std::string& value, bool last = false) {
    out += std::string("  \"") + name + "\": " + value + (last ? "\n" : ",\n");
  };
  // The name the file records, without the folder it was opened from.
  field("FileName", Quoted(FileNamePart(d.FileName)));
  field("FilterType", Quoted(NameOf(kFilterTypeNames, r.FilterType)));
  field("Approximation", Quoted(NameOf(kApproximationNames, r.Approximation)));
  field("DataType", Quoted(NameOf(kDataTypeNames, r.DataType)));
  field("SToZMethod", Quoted(NameOf(kMethodNames, r.SToZMethod)));
  field("StageCount", std::to_string(r.StageCount));
  field("Order", std::to_string(r.Order));
  field("ButterworthOrder", std::to_string(r.ButterworthOrder));
  field("ChebyshevOrder", std::to_string(r.ChebyshevOrder));
  field("EllipticOrder", std::to_string(r.EllipticOrder));
  const struct {
    const char* name;
    double value;
  } scalars[] = {
      {"PassBandCutoff", r.PassBandCutoff},         {"StopBandCutoff", r.StopBandCutoff},
      {"PassBandRipple", r.PassBandRipple},         {"StopBandAtten", r.StopBandAtten},
      {"ClockFreq", r.ClockFreq},                   {"LowerPassBandCutoff", r.LowerPassBandCutoff},
      {"UpperPassBandCutoff", r.UpperPassBandCutoff}, {"LowerStopBandCutoff", r.LowerStopBandCutoff},
      {"UpperStopBandCutoff", r.UpperStopBandCutoff}, {"WarpedPassCutoff", r.WarpedPassCutoff},
      {"WarpedStopCutoff", r.WarpedStopCutoff},     {"WarpedLowerPass", r.WarpedLowerPass},
      {"WarpedUpperPass", r.WarpedUpperPass},       {"WarpedLowerStop", r.WarpedLowerStop},
      {"WarpedUpperStop", r.WarpedUpperStop},       {"FreqUnitScale", r.FreqUnitScale},
  };
  for (const auto& s : scalars) field(s.name, JsonNumber(s.value));

  std::string points = "[";
  for (int k = 1; k <= kSpecPoints; ++k) {
    if (k > 1) points += ", ";
    points += "{\"SpecFreq\": " + JsonNumber(r.SpecFreq[k]) + ", \"SpecMaxAtten\": " + JsonNumber(r.SpecMaxAtten[k]) +
              ", \"SpecMinAtten\": " + JsonNumber(r.SpecMinAtten[k]) + "}";
  }
  field("SpecPoints", points + "]");

  std::string stages = "[";
  // The index a runs through arrays and names together, so both lists must keep the same order and
  // length or values appear under the wrong key.
  const Slots<double>* const arrays[] = {&r.K2, &r.K1, &r.K0, &r.Q,  &r.Wo, &r.N2,
                                         &r.N1, &r.N0, &r.D2, &r.D1, &r.D0};
  const char* const names[] = {"K2", "K1", "K0", "Q", "Wo", "N2", "N1", "N0", "D2", "D1", "D0"};
  for (int i = 1; i <= StageSlotsInUse(d); ++i) {
    stages += i > 1 ? ",\n    {" : "\n    {";
    stages += "\"StageOrder\": " + std::to_string(r.StageOrder[i]);
    for (std::size_t a = 0; a < std::size(arrays); ++a) stages += std::string(", \"") + names[a] + "\": " + JsonNumber((*arrays[a])[i]);
    stages += "}";
  }
  // With no stages the array closes at once as [], so a design without stages still gives valid
  // JSON.
  field("Stages", stages + (StageSlotsInUse(d) > 0 ? "\n  ]" : "]"), true);
  return out + "}\n";
}

// --- the stage tables as CSV

std::string CsvText(const DesignState& d) {
  // Only a sampled design gets the six z columns. The header and the Row calls below must list the
  // columns in the same order.
  const bool z = d.DataType == DataType::Sampled;
  std::string out = z ? "stage,order,K2,K1,K0,Q,Wo,N2,N1,N0,D2,D1,D0\n" : "stage,order,K2,K1,K0,Q,Wo\n";
  for (int i = 1; i <= StageSlotsInUse(d); ++i) {
    // Stage number and order are written as integers ahead of Row, which supplies the remaining
    // columns and the line end.
    out += std::to_string(i) + "," + std::to_string(d.StageOrder[i]) + ",";
    out += z ? Row({d.K2[i], d.K1[i], d.K0[i], d.Q[i], d.Wo[i], d.N2[i], d.N1[i], d.N0[i], d.D2[i], d.D1[i], d.D0[i]}, ",")
             : Row({d.K2[i], d.K1[i], d.K0[i], d.Q[i], d.Wo[i]}, ",");
  }
  return out;
}

// --- a C header of direct-form-I biquads

std::string Identifier(const std::string& name) {
  std::string id;
  // The cast is needed because isalnum is undefined for negative values other than EOF.
  for (const char c : name) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  // A C identifier cannot be empty or start with a digit: "2nd-order" becomes "2nd_order" and then
  // "filter_2nd_order".
  if (id.empty() || std::isdigit(static_cast<unsigned char>(id[0]))) id.insert(0, "filter_");
  return id;
}

std::string CHeaderText(const DesignState& d, const ZSections& z, const std::string& name) {
  const std::string id = Identifier(name);
  std::string upper;
  for (const char c : id) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string out = "/* " + id + ": " + std::string(NameOf(kFilterTypeNames, d.FilterType)) + ", " +
                    std::string(NameOf(kApproximationNames, d.Approximation)) + ", order " + std::to_string(d.Order) +
                    ", " + std::string(NameOf(kMethodNames, d.SToZMethod)) + " transformation\n";
  // The specification as the printed summary gives it, clock included.
  const std::string spec = SummarySpecificationText(d);
  // Each CRLF line of the specification becomes one line of the C comment. The last one may lack
  // its line end; from then passes the end of the text and the loop stops.
  std::size_t from = 0;
  while (from < spec.size()) {
    std::size_t end = spec.find("\r\n", from);
    if (end == std::string::npos) end = spec.size();
    out += " *" + spec.substr(from, end - from) + "\n";
    from = end + 2;
  }
  out += " * Sections in direct form I, normalized to a0 = 1: b0, b1, b2, -a1, -a2. */\n";
  out += "#ifndef " + upper + "_SOS_H\n#define " + upper + "_SOS_H\n\n";
  // ExportText has refused a design without stages, so the count is at least 1 and the array below
  // never has the zero length that C forbids.
  out += "#define " + upper + "_SECTIONS " + std::to_string(z.sections.size()) + "\n";
  out += "#define " + upper + "_CLOCK_HZ " + Num(d.ClockFreq) + "\n\n";
  out += "static const double " + id + "_sos[" + upper + "_SECTIONS][5] = {\n";
  // The feedback coefficients are negated so that a filter loop can add all five products: a1 =
  // -1.2 is stored as 1.2 and multiplies the previous output.
  for (const ZSection& s : z.sections) {
    out += "    {" + Num(s.b0) + ", " + Num(s.b1) + ", " + Num(s.b2) + ", " + Num(-s.a1) + ", " + Num(-s.a2) + "},\n";
  }
  out += "};\n\n#endif\n";
  return out;
}

}  // namespace

std::optional<ExportFormat> ExportFormatNamed(std::string_view name) { return ValueNamed(kFormatNames, name); }

bool IsZDomainFormat(ExportFormat f) { return f == ExportFormat::Sos || f == ExportFormat::CHeader; }

ZSections ZSectionsOf(const DesignState& d) {
  ZSections z;
  for (int i = 1; i <= StageSlotsInUse(d); ++i) {
    // H(z) = (N2 z^2 + N1 z + N0) / (D2 z^2 + D1 z + D0) is, in powers of z^-1,
    // (N2 + N1 z^-1 + N0 z^-2) / (D2 + D1 z^-1 + D0 z^-2); a first-order stage one power lower.
    const bool first = d.StageOrder[i] == 1;
    const double a0 = first ? d.D1[i] : d.D2[i];
    // An infinite or NaN a0 is refused like a zero one, since dividing by it would give useless
    // coefficients.
    if (a0 == 0 || !std::isfinite(a0)) {
      z.badStage = i;
      // The stages converted so far are dropped, so a caller never gets a shortened filter along
      // with badStage.
      z.sections.clear();
      return z;
    }
    if (first) {
      z.sections.push_back({d.N1[i] / a0, d.N0[i] / a0, 0.0, d.D0[i] / a0, 0.0});
    } else {
      // D2 = 2, D1 = 1, D0 = 0.5 give a1 = 0.5 and a2 = 0.25, and the numerator is halved too,
      // which leaves H(z) unchanged.
      z.sections.push_back({d.N2[i] / a0, d.N1[i] / a0, d.N0[i] / a0, d.D1[i] / a0, d.D0[i] / a0});
    }
  }
  return z;
}

ExportResult ExportText(const DesignState& d, ExportFormat f, const std::string& name) {
  // JSON and CSV describe the record itself and are allowed without stages; the CSV is then just
  // its header line.
  const bool sections = f != ExportFormat::Json && f != ExportFormat::Csv;
  if (sections && StageSlotsInUse(d) == 0) return {false, "Nothing designed yet!"};
  if (IsZDomainFormat(f)) {
    if (d.DataType != DataType::Sampled) return {false, "A continuous design has no z-domain sections"};
    const ZSections z = ZSectionsOf(d);
    if (z.badStage != 0) {
      return {false, "Stage " + std::to_string(z.badStage) + " has no leading denominator term to normalize by"};
    }
    return {true, f == ExportFormat::Sos ? SosText(z) : CHeaderText(d, z, name)};
  }
  switch (f) {
    case ExportFormat::SosAnalog: return {true, AnalogSosText(d)};
    case ExportFormat::Zpk: return {true, ZpkText(d)};
    case ExportFormat::Json: return {true, JsonText(d)};
    case ExportFormat::Csv: return {true, CsvText(d)};
    // Both have returned above; naming them keeps the switch complete, so a compiler can warn when
    // a new format has no case.
    case ExportFormat::Sos:
    case ExportFormat::CHeader: break;
  }
  return {false, "Unknown export format"};
}

}  // namespace talverne
