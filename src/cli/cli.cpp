// The subcommands of talverne-cli. Each reads its options, refuses what the windows refuse
// with their texts, and calls the same computation; output files go through FileSystem,
// which writes them whole or not at all.

#include "cli/cli.h"

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "circuits/component_values.h"
#include "circuits/rc_synthesis.h"
#include "circuits/sc_synthesis.h"
#include "cli/exports.h"
#include "cli/names.h"
#include "core/numbers.h"
#include "design/achieved.h"
#include "design/order_estimation.h"
#include "design/synthesis.h"
#include "files/design_file.h"
#include "files/file_problem.h"
#include "files/reports.h"
#include "numerics/response.h"
#include "optimize/equalizer.h"
#include "platform/graphics.h"
#include "plots/plots.h"

namespace talverne {
namespace {

// --- the command line

struct OptionSpec {
  // The name carries its leading dashes, because ParseOptions compares it with the whole argument:
  // "-o" and "--pass" are matched as typed, and "--pass=100" matches nothing and is refused as
  // unknown.
  std::string_view name;
  // True means the next argument belongs to this option. False makes it a flag, stored with an
  // empty text, so that Has is the question to ask about it.
  bool takesValue;
};

// What ParseOptions leaves for a subcommand. The transparent std::less<> lets Has and Value search
// the map with a string_view without building a std::string first.
struct Options {
  std::vector<std::string> positional;
  std::map<std::string, std::string, std::less<>> given;  // option -> value ("" for flags)

  bool Has(std::string_view name) const { return given.find(name) != given.end(); }
  // Null means the option was not given, which differs from a pointer to an empty text: an option
  // given as -o "" yields the latter, so the commands test for both. The pointer leads into the
  // map and holds only while these Options live.
  const std::string* Value(std::string_view name) const {
    const auto it = given.find(name);
    return it == given.end() ? nullptr : &it->second;
  }
};

// Empty when the arguments fit the options; else what is wrong with them.
std::string ParseOptions(std::span<const std::string> args, std::span<const OptionSpec> known, Options& o) {
  // One pass from left to right. A lone "-" or an empty argument counts as positional, as does
  // anything without a leading dash, so file names and options may be mixed in any order. The
  // first problem ends the pass, and RunCli then reports it without running the subcommand.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') {
      o.positional.push_back(arg);
      continue;
    }
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& k : known) {
      if (k.name == arg) spec = &k;
    }
    if (spec == nullptr) return "unknown option " + arg;
    // A repeated option is an error rather than a silent replacement, so "--pass 1k --pass 2k"
    // cannot quietly design for the second edge. This also means OneFlag does not have to deal
    // with the same flag given twice.
    if (o.Has(arg)) return arg + " given twice";
    if (!spec->takesValue) {
      o.given[arg] = "";
    } else if (i + 1 < args.size()) {
      // The next argument is taken as it stands, even when it starts with a dash. That lets
      // "--from -5" reach the number check as "-5" instead of failing here as an unknown option.
      // The increment keeps the loop from reading the value again as an argument of its own.
      o.given[arg] = args[++i];
    } else {
      return arg + " needs a value";
    }
  }
  return {};
}

// A plain decimal number, the whole text, finite.
bool ParsePlainNumber(std::string_view text, double* value) {
  // from_chars ignores the locale, so the decimal sign is a point everywhere, and an exponent such
  // as "1e-12" is accepted. Leading blanks and a plus sign are not. Comparing ptr with the end
  // rejects "1.5x", where reading stops at the x. The words "inf" and "nan" do parse, which is why
  // isfinite is needed as well.
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, *value);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(*value);
}

// Takes a whole text that is an integer fitting an int: "12" passes, while "12.5", "+12" and
// "99999999999" fail. A minus sign is accepted, so the callers check the range themselves. After a
// failure the value may have changed, as "12.5" stores 12 before the leftover text is noticed, and
// must not be used.
bool ParseCount(std::string_view text, int* value) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, *value);
  return r.ec == std::errc() && r.ptr == end;
}

// Stored texts and reports use CR LF lines and form feeds; a terminal wants plain lines.
std::string PlainLines(const std::string& text) {
  // Dropping only the carriage return keeps the line feed of each pair, so "a\r\nb" becomes
  // "a\nb". A form feed vanishes without leaving a blank line behind.
  std::string out;
  for (const char c : text) {
    if (c != '\r' && c != '\f') out += c;
  }
  return out;
}

// --- what every subcommand shares

struct Subcommand;

// Handed to every subcommand in place of globals. Results go to out and complaints to err, so that
// redirected output stays free of messages. It holds references only and must not outlive the call
// of RunCli that builds it.
struct Context {
  FileSystem& files;
  std::ostream& out;
  std::ostream& err;
  const Subcommand& sub;

  // Defined after Subcommand, because it reads sub.name and sub.usage and that type is still
  // incomplete here.
  int Usage(const std::string& problem) const;
  // For a command line that was readable but asks for something that cannot be done, such as an
  // unreadable file or an impossible specification. It returns its own exit code and leaves out
  // the usage text, unlike Usage.
  int Refuse(const std::string& message) const {
    err << "talverne-cli: " << message << "\n";
    return kCliRefused;
  }
  // Writes a design file, which records its own name in the program's code page.
  int WriteDesign(const std::string& path, DesignState& d) const {
    // The name has to be in d before the record is made from it, since the record stores it. A
    // name that cannot be converted stops here, before any file is touched.
    if (!ProgramNameOf(FileNamePart(path), &d.FileName)) {
      return Refuse(FileProblem(path, "a design file's name takes only code page 437 characters"));
    }
    return Write(path, EncodeDesignRecord(RecordFromDesign(d)));
  }
  // Writes the whole output file, or refuses with the reason.
  int Write(const std::string& path, const std::string& bytes) const {
    std::string reason;
    if (!files.WriteFile(path, bytes, &reason)) return Refuse(FileProblem(path, reason));
    return kCliOk;
  }
  // The text to the file when a path is given, else to standard output.
  int Deliver(const std::string* path, const std::string& text) const {
    // A null path is how a missing -o arrives from Options::Value, so callers can pass that result
    // straight on.
    if (path != nullptr) return Write(*path, text);
    out << text;
    return kCliOk;
  }
};

// One row of the table that RunCli searches. The usage text starts with the subcommand's own name
// and ends with a line feed, because Usage and TopUsage add only the program name in front and
// nothing behind. The options are a view, so the array behind them must last as long as the table.
struct Subcommand {
  std::string_view name;
  std::string_view usage;
  std::span<const OptionSpec> options;
  int (*run)(const Context& c, const Options& o);
};

int Context::Usage(const std::string& problem) const {
  err << "talverne-cli " << sub.name << ": " << problem << "\n" << "usage: talverne-cli " << sub.usage;
  return kCliUsage;
}

// A frequency option: false (and the usage error written) when present but unreadable.
bool FrequencyOption(const Context& c, const Options& o, std::string_view name, std::optional<double>& hz, int& rc) {
  const std::string* text = o.Value(name);
  // A missing option counts as success and leaves hz empty, so a caller that requires the option
  // must still test hz afterwards. Only a false return sets rc, and the caller then returns that
  // rc at once, since the message is already written.
  if (text == nullptr) return true;
  double value = 0;
  if (!ParseFrequencyText(*text, &value)) {
    rc = c.Usage("cannot read " + std::string(name) + " '" + *text +
                 "' as a frequency (a number with an optional p, n, u, m, k, M or G)");
    return false;
  }
  hz = value;
  return true;
}

// The design in a design file, as File > Open takes it.
bool LoadDesignFile(const Context& c, const std::string& path, DesignState& d) {
  // Both resets come before the record is applied, so nothing that d held earlier can mix with the
  // loaded design. If reading or decoding fails, d is left with these reset values.
  ResetDesign(d);
  ResetPreferences(d);
  std::string bytes, reason;
  if (!c.files.ReadFileStart(path, kDesignRecordSize, &bytes, &reason)) {
    // The exit code from Refuse is dropped here because this function reports only success or
    // failure. DesignArgument turns the false into kCliRefused.
    c.Refuse("cannot read " + path + ": " + reason);
    return false;
  }
  DesignFileRecord r;
  switch (DecodeDesignRecord(bytes, &r)) {
    case RecordResult::Empty:
      c.Refuse(path + ": Wrong file type (the file is empty)");
      return false;
    case RecordResult::WrongFileType:
      c.Refuse(path + ": Wrong file type");
      return false;
    case RecordResult::Ok:
      break;
  }
  ApplyRecordToDesign(r, d);
  // Set after the record has been applied, so that the name derived from the path in use is the
  // one that remains in the design.
  d.FileName = StoredNameBesideFile(r.FileName, path);
  return true;
}

// The design file of a subcommand: exactly one positional argument.
bool DesignArgument(const Context& c, const Options& o, DesignState& d, int& rc) {
  if (o.positional.size() != 1) {
    // With more than one argument the second is named, being the first that is too many: "show
    // a.fil b.fil" complains about b.fil. This is a usage error, while a file that cannot be
    // loaded is a refusal with another exit code.
    rc = c.Usage(o.positional.empty() ? "a design file is required" : "unexpected argument " + o.positional[1]);
    return false;
  }
  if (!LoadDesignFile(c, o.positional[0], d)) {
    rc = kCliRefused;
    return false;
  }
  return true;
}

std::string DesignLine(const DesignState& d) {
  std::string line = DiskNameOf(FileNamePart(d.FileName)) + ": " + std::string(NameOf(kFilterTypeNames, d.FilterType)) + ", " +
                     std::string(NameOf(kApproximationNames, d.Approximation)) + ", order " +
                     std::to_string(d.Order) + ", " + std::to_string(d.StageCount) + " stages, ";
  // The clock and the transform method are printed only for sampled designs. A continuous design
  // still has values in both fields, but they say nothing about it.
  if (d.DataType == DataType::Sampled) {
    line += "sampled at " + RoundTripText(d.ClockFreq) + " Hz, " + std::string(NameOf(kMethodNames, d.SToZMethod));
  } else {
    line += "continuous";
  }
  return line + "\n";
}

std::string StageTables(const DesignState& d) { return PlainLines(SummaryStageTablesText(d)); }

// --- design

std::string OrderText(std::int16_t order) { return order > 100 ? "> 100" : std::to_string(order); }

// The flags of kTypeFlags and kApproximationFlags have to be listed here too. ParseOptions knows
// only this table, and a flag found only in those two would be refused as unknown before OneFlag
// could look for it.
constexpr OptionSpec kDesignOptions[] = {
    {"--low-pass", false},    {"--high-pass", false},  {"--band-pass", false},         {"--band-reject", false},
    {"--butterworth", false}, {"--chebyshev", false},  {"--inverse-chebyshev", false}, {"--elliptic", false},
    {"--pass", true},         {"--stop", true},        {"--stop-low", true},           {"--pass-low", true},
    {"--pass-high", true},    {"--stop-high", true},   {"--ripple", true},             {"--atten", true},
    {"--sampled", false},     {"--clock", true},       {"--method", true},             {"-o", true},
};

constexpr NamedValue<FilterType> kTypeFlags[] = {
    {"--low-pass", FilterType::LowPass},
    {"--high-pass", FilterType::HighPass},
    {"--band-pass", FilterType::BandPass},
    {"--band-reject", FilterType::BandReject},
};
constexpr NamedValue<Approximation> kApproximationFlags[] = {
    {"--butterworth", Approximation::Butterworth},
    {"--chebyshev", Approximation::Chebyshev},
    {"--inverse-chebyshev", Approximation::InverseChebyshev},
    {"--elliptic", Approximation::Elliptic},
};

// The one flag of a group that was given; false when more than one was.
template <class E, std::size_t N>
bool OneFlag(const Options& o, const NamedValue<E> (&flags)[N], std::optional<E>& chosen) {
  // chosen must be empty on entry, because a value already in it counts as a first flag. When no
  // flag was given the result is still true and chosen stays empty, so each caller decides whether
  // the group may be left out.
  for (const NamedValue<E>& f : flags) {
    if (!o.Has(f.name)) continue;
    if (chosen) return false;
    chosen = f.value;
  }
  return true;
}

int DesignCommand(const Context& c, const Options& o) {
  if (!o.positional.empty()) return c.Usage("unexpected argument " + o.positional[0]);
  std::optional<FilterType> type;
  if (!OneFlag(o, kTypeFlags, type)) return c.Usage("give one filter type");
  if (!type) return c.Usage("a filter type is required (--low-pass, --high-pass, --band-pass or --band-reject)");
  std::optional<Approximation> approximation;
  if (!OneFlag(o, kApproximationFlags, approximation)) return c.Usage("give at most one approximation");

  const bool band = *type == FilterType::BandPass || *type == FilterType::BandReject;
  // The edges in the window's field order.
  const std::vector<std::string_view> edges =
      band ? std::vector<std::string_view>{"--stop-low", "--pass-low", "--pass-high", "--stop-high"}
           : std::vector<std::string_view>{"--pass", "--stop"};
  // Edges of the other kind are refused, not ignored. Otherwise a band-pass command with a stray
  // --pass would design something while dropping a value the user gave.
  for (std::string_view other : band ? std::vector<std::string_view>{"--pass", "--stop"}
                                     : std::vector<std::string_view>{"--stop-low", "--pass-low", "--pass-high",
                                                                     "--stop-high"}) {
    if (o.Has(other)) return c.Usage(std::string(other) + (band ? " is for low and high pass" : " is for band designs"));
  }
  int rc = kCliOk;
  // Filled in the order of edges, and that order matters twice below: the texts for FindOrder and
  // the fields of the specification are both matched to it by position.
  std::vector<double> edgeHz;
  for (std::string_view e : edges) {
    std::optional<double> hz;
    if (!FrequencyOption(c, o, e, hz, rc)) return rc;
    if (!hz) return c.Usage(std::string(e) + " is required");
    edgeHz.push_back(*hz);
  }
  double ripple = 0, atten = 0;
  // Both values are required even when only the orders are wanted, since FindOrder works from
  // them. They are plain decibel numbers without an SI prefix, so "--ripple 500m" is refused.
  for (auto [name, value] : {std::pair{"--ripple", &ripple}, std::pair{"--atten", &atten}}) {
    const std::string* text = o.Value(name);
    if (text == nullptr) return c.Usage(std::string(name) + " is required");
    if (!ParsePlainNumber(*text, value)) return c.Usage(std::string("cannot read ") + name + " '" + *text + "' as dB");
  }
  const bool sampled = o.Has("--sampled");
  std::optional<double> clock;
  if (!FrequencyOption(c, o, "--clock", clock, rc)) return rc;
  // The clock and --sampled are only valid together. After these two tests, clock being set means
  // the same as sampled being true, and the code below relies on either one.
  if (clock && !sampled) return c.Usage("--clock is for sampled designs (--sampled)");
  if (sampled && !clock) return c.Usage("--sampled needs --clock");
  std::optional<SToZMethod> method;
  if (const std::string* m = o.Value("--method")) {
    method = ValueNamed(kMethodNames, *m);
    if (!method) return c.Usage("unknown method " + *m);
  }
  const std::string* outPath = o.Value("-o");
  if (outPath != nullptr && outPath->empty()) return c.Usage("-o needs a file name");
  // Without an approximation only orders are computed and there are no stages to save, so -o would
  // have nothing to write.
  if (outPath != nullptr && !approximation) return c.Usage("-o writes a design: choose an approximation");

  // As after start-up, then the options as the window's fields.
  auto d = std::make_unique<DesignState>();
  ResetDesign(*d);
  ResetPreferences(*d);
  d->FilterType = *type;
  d->DataType = sampled ? DataType::Sampled : DataType::Continuous;
  if (method) d->SToZMethod = *method;
  // Frequencies are divided by the design's unit before they become texts, as the window's fields
  // hold them in that unit. With a scale of 1000, "--pass 2.5k" is read as 2500 Hz and handed on
  // as 2.5.
  const double scale = d->FreqUnitScale;
  // Seven is the larger case: four band edges, ripple, attenuation and clock. Low and high pass
  // use two edges and so fill five. The span passed to FindOrder covers just the n texts filled. A
  // continuous design still passes its clock text, but empty.
  std::array<std::string, 7> texts;
  std::size_t n = 0;
  for (double hz : edgeHz) texts[n++] = ExactNumberText(hz / scale);
  texts[n++] = ExactNumberText(ripple);
  texts[n++] = ExactNumberText(atten);
  texts[n++] = clock ? ExactNumberText(*clock / scale) : std::string();
  ClearFieldErrors(d->FieldError);
  // FindOrder also leaves the orders in the design, and these are printed below when no
  // approximation was chosen. Every failure is refused before the specification fields are
  // overwritten.
  switch (FindOrder(*d, std::span<const std::string>(texts.data(), n))) {
    case OrderResult::Ok: break;
    case OrderResult::BadSpec: return c.Refuse(kBadSpecText);
    case OrderResult::GetSerious: return c.Refuse(kGetSeriousText);
    case OrderResult::BadClock: return c.Refuse(kBadClockText);
  }
  // The specification keeps the values as given, not as the nine-digit texts read back.
  double* const stored[] = {&d->LowerStopBandCutoff, &d->LowerPassBandCutoff, &d->UpperPassBandCutoff,
                            &d->UpperStopBandCutoff};
  // Pass before stop, as in edges for low and high pass, so index k refers to the same edge in
  // both lists. The band list above follows its four options in the same way.
  double* const storedLowHigh[] = {&d->PassBandCutoff, &d->StopBandCutoff};
  for (std::size_t k = 0; k < edgeHz.size(); ++k) *(band ? stored[k] : storedLowHigh[k]) = edgeHz[k];
  d->PassBandRipple = ripple;
  d->StopBandAtten = atten;
  if (clock) d->ClockFreq = *clock;

  if (!approximation) {
    // The Chebyshev and inverse Chebyshev lines share one field, because both approximations need
    // the same order for the same specification.
    c.out << "Butterworth        " << OrderText(d->ButterworthOrder) << "\n"
          << "Chebyshev          " << OrderText(d->ChebyshevOrder) << "\n"
          << "Inv Chebyshev      " << OrderText(d->ChebyshevOrder) << "\n"
          << "Elliptic           " << OrderText(d->EllipticOrder) << "\n";
    return kCliOk;
  }
  d->Approximation = *approximation;
  // Runs after the exact values are stored, so the stages are computed from the numbers as typed.
  // On success the design is either printed or, with -o, written without any text on standard
  // output.
  const DesignOutcome outcome = DesignStandard(*d, *approximation);
  if (outcome.result != DesignResult::Ok) return c.Refuse(DesignFailureText(outcome));
  if (outPath == nullptr) {
    c.out << DesignLine(*d) << StageTables(*d);
    return kCliOk;
  }
  return c.WriteDesign(*outPath, *d);
}

// --- show

std::string Figure(double db) { return FormatFixed(db, 9, 4) + " dB"; }

std::string AchievedText(const DesignState& d) {
  // The two margins are subtracted in opposite directions so that a positive one means better than
  // specified in both lines. A ripple of 0.8 dB against 1 dB gives 0.2, and an attenuation of 42
  // dB against 40 dB gives 2. The words met and not met come from the measurement's own flags, not
  // from the sign of the margin.
  const AchievedFigures a = MeasureAchieved(d);
  if (!a.measured) return "Achieved: not measured\n";
  std::string out = "Achieved:\n";
  out += "   Pass band ripple  " + Figure(a.rippleDb) + "  specified " + Figure(d.PassBandRipple) + "  margin " +
         Figure(d.PassBandRipple - a.rippleDb) + (a.rippleMet ? "  met\n" : "  not met\n");
  out += "   Stop band atten.  " + Figure(a.attenDb) + "  specified " + Figure(d.StopBandAtten) + "  margin " +
         Figure(a.attenDb - d.StopBandAtten) + (a.attenMet ? "  met\n" : "  not met\n");
  return out;
}

int ShowCommand(const Context& c, const Options& o) {
  auto d = std::make_unique<DesignState>();
  int rc = kCliOk;
  if (!DesignArgument(c, o, *d, rc)) return rc;
  c.out << DesignLine(*d) << PlainLines(SummarySpecificationText(*d)) << "\n" << AchievedText(*d) << StageTables(*d);
  return kCliOk;
}

// --- export

constexpr OptionSpec kExportOptions[] = {{"--format", true}, {"-o", true}};

int ExportCommand(const Context& c, const Options& o) {
  const std::string* name = o.Value("--format");
  if (name == nullptr) return c.Usage("--format is required");
  const std::optional<ExportFormat> format = ExportFormatNamed(*name);
  if (!format) return c.Usage("unknown format " + *name);
  auto d = std::make_unique<DesignState>();
  int rc = kCliOk;
  if (!DesignArgument(c, o, *d, rc)) return rc;
  std::string stem = FileNamePart(o.positional[0]);
  // Only the last extension is removed, so "a.b.fil" gives "a.b". A dot in first place is kept,
  // because cutting there would leave an empty stem for a file named ".fil".
  if (const std::size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
  const ExportResult e = ExportText(*d, *format, stem);
  // The text field has two roles: the export itself when ok is set, and otherwise the reason for
  // refusing, which must not end up in the output file.
  if (!e.ok) return c.Refuse(e.text);
  return c.Deliver(o.Value("-o"), e.text);
}

// --- response

constexpr OptionSpec kResponseOptions[] = {{"--from", true},  {"--to", true},  {"--points", true},
                                           {"--log", false},  {"--domain", true}, {"--csv", false},
                                           {"--png", true},   {"--phase", false}, {"--delay", false},
                                           {"-o", true}};

constexpr int kMaxResponsePoints = 1000000;
constexpr const char* kBadLimitsText = "Bad plot limits or bad S/H freq.";

// A value of the curve as the Bode plot places it: one without a row (the delay at a zero on
// the unit circle, 0/0) runs along the floor of the plot, so it is written -inf, not -nan.
std::string CurveValueText(long double v) { return std::isnan(v) ? "-inf" : RoundTripText(static_cast<double>(v)); }

// Gain in dB, with a gain of exactly zero written as -inf rather than the plot's floor.
std::string GainDbText(long double gain) { return gain == 0 ? "-inf" : CurveValueText(GainDb(gain)); }

// The Bode plot of the program, drawn off screen with the control window's defaults for
// everything the options do not set.
int ResponsePng(const Context& c, DesignState& d, const CascadeOptions& cascade, bool logAxis, double fromHz,
                double toHz, ResponseQuantity quantity, const std::string& path) {
  // The plot reads its settings from the design, so the options are copied into its fields first.
  // DefaultYLimits comes after them all because it works from d. The design is a loaded copy that
  // is not written back, so these changes do not reach the design file.
  d.PlotStageCount = static_cast<std::int16_t>(cascade.stageCount);
  d.PlotDomain = cascade.domain == ResponseDomain::Z ? 1 : 0;
  d.SampleHoldInput = cascade.sampleHold ? 1 : 0;
  d.PlotFreqAxis = logAxis ? 1 : 0;
  d.PlotGainScale = 1;
  d.PlotQuantity = static_cast<std::uint8_t>(quantity);
  d.PlotUnitScale = 1000.0;
  d.PlotUnitLabel = "kHz";
  d.EqPlotActive = 0;
  // The vertical defaults read the limits in plot units; the plot itself works in hertz.
  d.PlotFreqMin = fromHz / d.PlotUnitScale;
  // In kilohertz here, for example 20000 Hz as 20, while DrawBodePlot receives the limits in
  // hertz. The axis texts below are made from these fields and therefore match the kHz label.
  d.PlotFreqMax = toHz / d.PlotUnitScale;
  DefaultYLimits(d, d.PlotYMin, d.PlotYMax);
  // Written as a negated comparison so that a NaN in either limit is refused too; a test for min
  // >= max would let it through.
  if (!(d.PlotYMin < d.PlotYMax)) return c.Refuse(kBadLimitsText);
  const std::string xMin = FormatEngineeringLeft(d.PlotFreqMin, 9, 2), xMax = FormatEngineeringLeft(d.PlotFreqMax, 9, 2);
  const std::string yMin = FormatEngineeringLeft(d.PlotYMin, 9, 2), yMax = FormatEngineeringLeft(d.PlotYMax, 9, 2);
  auto g = std::make_unique<GraphicsDevice>();
  DrawBodePlot(*g, d,
               {fromHz, toHz, d.PlotYMin, d.PlotYMax, static_cast<double>(cascade.sampleHoldFreq), xMin, xMax,
                yMin, yMax});
  std::string bytes, reason;
  if (!EncodeGraphicsPng(*g, &bytes, &reason)) return c.Refuse(FileProblem(path, reason));
  return c.Write(path, bytes);
}

int ResponseCommand(const Context& c, const Options& o) {
  int rc = kCliOk;
  std::optional<double> from, to;
  if (!FrequencyOption(c, o, "--from", from, rc) || !FrequencyOption(c, o, "--to", to, rc)) return rc;
  if (!from || !to) return c.Usage("--from and --to are required");
  int points = kPlotPoints;
  if (const std::string* text = o.Value("--points")) {
    // Two points are the least that can hold both ends of the sweep. The upper bound limits the
    // frequency vector and the text, which are both built in memory before anything is written.
    if (!ParseCount(*text, &points) || points < 2 || points > kMaxResponsePoints) {
      return c.Usage("--points takes a whole number from 2 to " + std::to_string(kMaxResponsePoints));
    }
  }
  const std::string* png = o.Value("--png");
  if (png != nullptr && o.Has("--csv")) return c.Usage("--csv and --png exclude each other");
  // These combinations are checked before the design file is opened, so a wrong command line gives
  // a usage error even when the file is missing as well.
  if (png == nullptr && (o.Has("--phase") || o.Has("--delay"))) return c.Usage("--phase and --delay choose what --png draws");
  if (png != nullptr && o.Has("--phase") && o.Has("--delay")) return c.Usage("give --phase or --delay, not both");
  if (png != nullptr && o.Has("-o")) return c.Usage("--png names its own output file");
  if (png != nullptr && png->empty()) return c.Usage("--png needs a file name");
  const std::string* domainName = o.Value("--domain");
  if (domainName != nullptr && *domainName != "s" && *domainName != "z" && *domainName != "z-sh") {
    return c.Usage("unknown domain " + *domainName + " (s, z or z-sh)");
  }
  auto d = std::make_unique<DesignState>();
  if (!DesignArgument(c, o, *d, rc)) return rc;

  const bool sampled = d->DataType == DataType::Sampled;
  // An explicit --domain wins. Otherwise the design decides: z for sampled data, s for continuous.
  const std::string domain = domainName != nullptr ? *domainName : sampled ? "z" : "s";
  // Only one direction is refused. A sampled design may also be shown in the s domain, but a
  // continuous one has no z-domain response to show.
  if (domain != "s" && !sampled) return c.Refuse("Your design is for continuous data");
  const bool logAxis = o.Has("--log");
  // A linear sweep may start at 0 Hz, a logarithmic one may not, as zero has no logarithm. So
  // "--from 0 --to 1k" is accepted alone and refused together with --log.
  if (!(*from < *to) || *from < 0 || (logAxis && !(*from > 0))) return c.Refuse(kBadLimitsText);

  CascadeOptions cascade;
  cascade.domain = domain == "s" ? ResponseDomain::S : ResponseDomain::Z;
  cascade.stageCount = StageSlotsInUse(*d);
  cascade.sampleHold = domain == "z-sh";
  cascade.sampleHoldFreq = d->ClockFreq;  // the hold lasts one clock period
  if (png != nullptr) {
    // Gain is what remains when neither flag is given. The case of both was turned away above, so
    // the order of the tests hides nothing.
    const ResponseQuantity q =
        o.Has("--phase") ? ResponseQuantity::Phase : o.Has("--delay") ? ResponseQuantity::Delay : ResponseQuantity::Gain;
    return ResponsePng(c, *d, cascade, logAxis, *from, *to, q, *png);
  }

  const bool csv = o.Has("--csv");
  const char* separator = csv ? "," : " ";
  // Without --csv the column names follow a "#", which readers such as gnuplot and numpy.loadtxt
  // skip as a comment.
  std::string text = csv ? "frequency_hz,gain_db,phase_deg,delay_s\n" : "# frequency_hz gain_db phase_deg delay_s\n";
  std::vector<long double> frequencies(static_cast<std::size_t>(points));
  FillSweepFrequenciesHz(logAxis, *from, *to, frequencies);
  for (const long double f : frequencies) {
    // The gain comes back as a plain ratio and becomes decibels only in GainDbText: a ratio of 1
    // is 0 dB, and a ratio of 0 is written as -inf. The phase is wrapped before printing, so a
    // long cascade does not show its accumulated turns.
    const long double gain = CascadeResponse(*d, cascade, ResponseQuantity::Gain, f);
    const long double phase = CascadeResponse(*d, cascade, ResponseQuantity::Phase, f);
    const long double delay = CascadeResponse(*d, cascade, ResponseQuantity::Delay, f);
    text += RoundTripText(static_cast<double>(f)) + separator + GainDbText(gain) + separator +
            CurveValueText(WrapDegrees(phase)) + separator + CurveValueText(delay) + "\n";
  }
  return c.Deliver(o.Value("-o"), text);
}

// --- circuit

constexpr OptionSpec kCircuitOptions[] = {{"--tow-thomas", false},  {"--akerberg-mossberg", false},
                                          {"--switched-capacitor", false}, {"--resistors", true},
                                          {"--capacitors", true},   {"--netlist", true},
                                          {"--unit-cap", true}};

constexpr NamedValue<CircuitType> kCircuitFlags[] = {
    {"--tow-thomas", CircuitType::TowThomas},
    {"--akerberg-mossberg", CircuitType::AkerbergMossberg},
    {"--switched-capacitor", CircuitType::SwitchedCapacitor},
};
// The series are listed by the names users type, each mapped to the constant for its tolerance:
// E96 is 1 percent, E24 is 5 and E12 is 10. Capacitors have no E96 entry, so that name is refused
// for them.
constexpr NamedValue<int> kResistorFamilies[] = {
    {"E96", kResistors1Percent}, {"E24", kResistors5Percent}, {"E12", kResistors10Percent}};
constexpr NamedValue<int> kCapacitorFamilies[] = {{"E24", kCapacitors5Percent}, {"E12", kCapacitors10Percent}};

bool EndsWithSwc(const std::string& path) {
  // A shorter path cannot hold the extension, and the subtraction below would wrap around. The
  // cast to unsigned char is required because tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII letters.
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& ch : tail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return tail == ".swc";
}

int CircuitCommand(const Context& c, const Options& o) {
  std::optional<CircuitType> circuit;
  if (!OneFlag(o, kCircuitFlags, circuit)) return c.Usage("give one circuit");
  if (!circuit) return c.Usage("a circuit is required (--tow-thomas, --akerberg-mossberg or --switched-capacitor)");
  const bool switched = *circuit == CircuitType::SwitchedCapacitor;
  if (switched && (o.Has("--resistors") || o.Has("--capacitors"))) {
    return c.Usage("--resistors and --capacitors round RC circuits");
  }
  // These mean exact, unrounded values. If both stay so, the rounding and the analysis after it
  // are skipped altogether.
  int resistors = kResistorsNone, capacitors = kCapacitorsNone;
  if (const std::string* r = o.Value("--resistors")) {
    const std::optional<int> family = ValueNamed(kResistorFamilies, *r);
    if (!family) return c.Usage("unknown resistor series " + *r + " (E12, E24 or E96)");
    resistors = *family;
  }
  if (const std::string* cap = o.Value("--capacitors")) {
    const std::optional<int> family = ValueNamed(kCapacitorFamilies, *cap);
    if (!family) return c.Usage("unknown capacitor series " + *cap + " (E12 or E24)");
    capacitors = *family;
  }
  std::optional<double> unitCap;
  if (const std::string* text = o.Value("--unit-cap")) {
    if (!switched) return c.Usage("--unit-cap sizes switched-capacitor circuits");
    double farads = 0;
    if (!ParseSiText(*text, &farads)) {
      return c.Usage("cannot read --unit-cap '" + *text +
                     "' as a capacitance in farads (a number with an optional p, n, u, m, k, M or G)");
    }
    unitCap = farads;
  }
  const std::string* netlist = o.Value("--netlist");
  if (netlist != nullptr && netlist->empty()) return c.Usage("--netlist needs a file name");
  auto d = std::make_unique<DesignState>();
  int rc = kCliOk;
  if (!DesignArgument(c, o, *d, rc)) return rc;

  // The preconditions of the Circuits menu.
  const bool sampled = d->DataType == DataType::Sampled;
  if (switched) {
    // The method is tested before the data type, so a continuous design that also has another
    // method set gets the message about the transform, not the one about continuous data.
    if (d->SToZMethod != SToZMethod::ModifiedBilinear) {
      return c.Refuse("Only Modified Bilinear Transform circuits are Supported");
    }
    if (!sampled) return c.Refuse("Your design is for Continuous Data !");
  } else {
    if (sampled) return c.Refuse("Your design is for sampled data !");
    if (d->StageCount < 1 || d->StageCount > 15) {
      return c.Refuse(*circuit == CircuitType::AkerbergMossberg ? "Invalid no. of stages" : "invalid no. of stages");
    }
  }
  // The extension chooses the netlist format, and the SWITCAP form is only for switched-capacitor
  // circuits. The test comes before synthesis, so "--tow-thomas --netlist x.swc" is refused
  // without writing a file.
  if (netlist != nullptr && EndsWithSwc(*netlist) && !switched) return c.Refuse("You have not designed a SCF yet");
  d->CircuitType = *circuit;
  // Both fields are set before synthesis and before the netlist and the table are made, so these
  // describe the circuit chosen here and not one recorded in the loaded file.
  d->CircuitStageCount = d->StageCount;
  if (switched) {
    const ScSynthesisResult result = SynthesizeScStages(*d);
    if (!result.ok) return c.Refuse("Stage " + std::to_string(result.badStage) + " cannot be realized as a SC biquad");
    // F1 of the SC Biquads window.
    if (unitCap && !ResizeUnitCapacitor(*d, *unitCap)) return c.Refuse("Error in Unit Cap Size");
  } else {
    RcBaseMemory memory;
    SynthesizeRcStages(*d, memory);
    if (resistors != kResistorsNone || capacitors != kCapacitorsNone) {
      // Rounded parts change what the circuit does: the stages follow them.
      RoundComponents(*d, resistors, capacitors);
      AnalyzeRcStages(*d);
    }
  }
  if (netlist != nullptr) {
    // The netlist is written before the table is printed. If the write fails, the command ends
    // with the refusal and shows no table that could pass for success.
    const std::string text = EndsWithSwc(*netlist) ? SwitcapNetlistText(*d) : KorvexNetlistText(*d);
    if (const int written = c.Write(*netlist, text); written != kCliOk) return written;
  }
  c.out << DesignLine(*d) << PlainLines(SummaryCircuitText(*d));
  return kCliOk;
}

// --- report

int ReportCommand(const Context& c, const Options& o) {
  // Unlike in show, the text does not go through PlainLines, so any carriage returns and form
  // feeds in it reach standard output unchanged.
  auto d = std::make_unique<DesignState>();
  int rc = kCliOk;
  if (!DesignArgument(c, o, *d, rc)) return rc;
  // As the printer receives it.
  c.out << DesignSummaryText(*d, FileNamePart(d->FileName));
  return kCliOk;
}

// --- equalize

constexpr OptionSpec kEqualizeOptions[] = {{"--sections", true}, {"--from", true}, {"--to", true}, {"-o", true}};

int EqualizeCommand(const Context& c, const Options& o) {
  int rc = kCliOk;
  std::optional<double> from, to;
  if (!FrequencyOption(c, o, "--from", from, rc) || !FrequencyOption(c, o, "--to", to, rc)) return rc;
  if (!from || !to) return c.Usage("--from and --to are required");
  const std::string* sections = o.Value("--sections");
  int count = 0;
  if (sections == nullptr) return c.Usage("--sections is required");
  // This only establishes that the text is a whole number. Zero, negative and too large counts
  // pass here and are refused further down as a bad specification, with the exit code of a refusal
  // instead of that of a usage error.
  if (!ParseCount(*sections, &count)) return c.Usage("cannot read --sections '" + *sections + "' as a whole number");
  const std::string* outPath = o.Value("-o");
  if (outPath != nullptr && outPath->empty()) return c.Usage("-o needs a file name");
  auto d = std::make_unique<DesignState>();
  if (!DesignArgument(c, o, *d, rc)) return rc;

  if (d->StageCount == 0) return c.Refuse("Nothing designed yet!");
  const double scale = d->FreqUnitScale;
  // The count is tested first, so ReadEqualizerSpec sees only values in range. It takes texts, as
  // from fields, with the frequencies in the design's unit: at a scale of 1000, "--to 4k" is
  // passed as 4. The computation below then takes its limits and count from the design.
  if (count < 1 || count > kMaxEqSections ||
      !ReadEqualizerSpec(*d, std::to_string(count), ExactNumberText(*from / scale), ExactNumberText(*to / scale))) {
    return c.Refuse("Bad spec");
  }
  // The order is fixed: the sections are computed, checked for use, appended to the stages, and
  // then the whole design is checked. Each refusal ends the command while the changes exist only
  // in memory, so no output file is made from a half-equalized design.
  ComputeEqualizer(*d, d->EqLowerFreq, d->EqUpperFreq, d->EqStageCount);
  d->EqResultReady = 1;
  if (!SectionsUsable(*d, d->EqStageCount)) return c.Refuse("Bad spec");
  if (const TransformResult t = AppendSections(*d, d->EqStageCount); !t.ok) return c.Refuse(TransformFailureText(t));
  // As in the window: sections that would make the design unsavable are not appended.
  if (!DesignReopens(*d)) return c.Refuse(kResultOutOfRangeText);
  const std::string summary = "Delay spread before " + FormatFixed(d->EqResults[3], 10, 4) + " ms, after " +
                              FormatFixed(d->EqResults[6], 10, 4) + " ms\n";
  if (outPath == nullptr) {
    c.out << DesignLine(*d) << summary << StageTables(*d);
    return kCliOk;
  }
  // With -o the summary is printed only after the design has been written, so a reported
  // improvement belongs to a file that exists.
  if (const int written = c.WriteDesign(*outPath, *d); written != kCliOk) return written;
  c.out << summary;
  return kCliOk;
}

// --- the table of subcommands

const Subcommand kSubcommands[] = {
    {"design",
     "design --low-pass|--high-pass --pass F --stop F | --band-pass|--band-reject --stop-low F --pass-low F\n"
     "       --pass-high F --stop-high F, then --ripple DB --atten DB [--sampled --clock F]\n"
     "       [--method modified-bilinear|bilinear|forward-euler|backward-euler]\n"
     "       [--butterworth|--chebyshev|--inverse-chebyshev|--elliptic] [-o FILE.fil]\n"
     "  Without an approximation prints the order each one needs. Frequencies in Hz, with an\n"
     "  optional SI prefix: 100, 2.5k, 1M.\n",
     kDesignOptions, DesignCommand},
    {"show", "show FILE.fil\n  The specification, the achieved figures and the stage tables.\n", std::span<const OptionSpec>(),
     ShowCommand},
    {"export",
     "export FILE.fil --format sos|sos-analog|zpk|json|csv|c-header [-o OUT]\n"
     "  sos: b0 b1 b2 1 a1 a2 per stage (scipy.signal.sosfreqz); sos-analog: K2 K1 K0 1 Wo/Q Wo^2\n"
     "  per stage (scipy.signal.freqs per row). sos and c-header need a sampled design.\n",
     kExportOptions, ExportCommand},
    {"response",
     "response FILE.fil --from F --to F [--points N] [--log] [--domain s|z|z-sh]\n"
     "         [--csv [-o OUT] | --png OUT.png [--phase|--delay]]\n"
     "  Gain (dB), phase (degrees) and group delay (s) per frequency, or the Bode plot as PNG.\n"
     "  A value the plot draws on its floor for want of one (the delay at a zero on the unit\n"
     "  circle) is written -inf, as a zero gain is.\n",
     kResponseOptions, ResponseCommand},
    {"circuit",
     "circuit FILE.fil --tow-thomas|--akerberg-mossberg|--switched-capacitor\n"
     "        [--resistors E12|E24|E96] [--capacitors E12|E24] [--unit-cap C] [--netlist OUT]\n"
     "  The component table; a netlist named *.SWC is written for SWITCAP, any other for Korvex.\n"
     "  --unit-cap sizes a switched-capacitor circuit as the SC window's Resize (F1) does: its\n"
     "  unit capacitor becomes C farads (1p or 1e-12); without it the capacitors are ratios to 1.\n",
     kCircuitOptions, CircuitCommand},
    {"report", "report FILE.fil\n  The printed design summary.\n", std::span<const OptionSpec>(), ReportCommand},
    {"equalize",
     "equalize FILE.fil --sections N --from F --to F [-o OUT.fil]\n"
     "  Appends N all-pass sections that flatten the group delay between the two frequencies.\n",
     kEqualizeOptions, EqualizeCommand},
};

// The caller picks the stream and the exit code together: a request for help goes to standard
// output as a success, a missing or unknown subcommand to the error stream as a usage error.
int TopUsage(std::ostream& s, int rc) {
  s << "usage: talverne-cli SUBCOMMAND ... (SUBCOMMAND --help for its options)\n";
  for (const Subcommand& sub : kSubcommands) s << "  talverne-cli " << sub.usage;
  return rc;
}

}  // namespace

bool ParseFrequencyText(const std::string& text, double* hz) {
  std::string_view rest = text;
  // The unit is removed first so that the SI prefix becomes the last character: "2.5kHz" turns
  // into "2.5k" and then 2500. Only "Hz" and "hz" are recognized. A text of just "Hz" leaves
  // nothing and fails in ParseSiText.
  if (rest.size() >= 2 && (rest.ends_with("Hz") || rest.ends_with("hz"))) rest.remove_suffix(2);
  return ParseSiText(rest, hz);
}

bool ParseSiText(std::string_view text, double* value) {
  std::string_view rest = text;
  double factor = 1.0;
  if (!rest.empty()) {
    // Case matters between m and M, which are a factor of 1e9 apart, while k and K mean the same.
    // At most one prefix is removed, so "1kk" fails as a number. Inside the loop, value is the
    // factor of the entry and hides the output parameter.
    constexpr std::pair<char, double> kPrefixes[] = {{'p', 1e-12}, {'n', 1e-9}, {'u', 1e-6}, {'m', 1e-3},
                                                     {'k', 1e3},   {'K', 1e3},  {'M', 1e6},  {'G', 1e9}};
    for (const auto& [prefix, value] : kPrefixes) {
      if (rest.back() == prefix) {
        factor = value;
        rest.remove_suffix(1);
        break;
      }
    }
  }
  double number = 0;
  // A prefix alone, such as "k", leaves an empty rest and is refused. Negative numbers are
  // accepted, so callers have to judge the sign.
  if (rest.empty() || !ParsePlainNumber(rest, &number)) return false;
  *value = number * factor;
  // The product can overflow although the number itself was finite, as with "1e308k". The output
  // has been assigned by then, so it may be used only when the result is true.
  return std::isfinite(*value);
}

int RunCli(std::span<const std::string> args, FileSystem& files, std::ostream& out, std::ostream& err) {
  if (args.empty()) return TopUsage(err, kCliUsage);
  if (args[0] == "--help" || args[0] == "help") return TopUsage(out, kCliOk);
  for (const Subcommand& sub : kSubcommands) {
    if (sub.name != args[0]) continue;
    const std::span<const std::string> rest = args.subspan(1);
    // Help is looked for before the options are parsed, so it works next to incomplete or wrong
    // ones: "design --pass --help" prints the usage instead of taking "--help" as the value of
    // --pass.
    for (const std::string& a : rest) {
      if (a == "--help") {
        out << "usage: talverne-cli " << sub.usage;
        return kCliOk;
      }
    }
    // Built only once the subcommand is known, because Usage prints that subcommand's own text.
    // Parsing problems can therefore be reported through it too.
    const Context c{files, out, err, sub};
    Options o;
    const std::string problem = ParseOptions(rest, sub.options, o);
    if (!problem.empty()) return c.Usage(problem);
    const int rc = sub.run(c, o);
    // Text that never arrived (a full disk behind a redirection) is no success.
    if (!out.flush()) return c.Refuse("Cannot write standard output");
    // Reached only when the flush succeeded. If it fails, the code from Refuse replaces the
    // subcommand's own, even one that already reported a problem.
    return rc;
  }
  err << "talverne-cli: unknown subcommand " << args[0] << "\n";
  return TopUsage(err, kCliUsage);
}

}  // namespace talverne
