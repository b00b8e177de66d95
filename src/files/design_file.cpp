// The design file record and its commands.

#include "files/design_file.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include "files/file_problem.h"
#include "numerics/s_to_z.h"
#include "platform/files.h"
#include "ui/commands.h"
#include "ui/dialogs.h"

namespace talverne {

namespace {

using Record = DesignFileRecord;

// The 16 doubles from offset 31 to 151, in record order.
constexpr double Record::*kScalars[] = {
    &Record::PassBandCutoff,      &Record::StopBandCutoff,      &Record::PassBandRipple,
    &Record::StopBandAtten,       &Record::ClockFreq,           &Record::LowerPassBandCutoff,
    &Record::UpperPassBandCutoff, &Record::LowerStopBandCutoff, &Record::UpperStopBandCutoff,
    &Record::WarpedPassCutoff,    &Record::WarpedStopCutoff,    &Record::WarpedLowerPass,
    &Record::WarpedUpperPass,     &Record::WarpedLowerStop,     &Record::WarpedUpperStop,
    &Record::FreqUnitScale,
};
// Entry k here and entry k of the record table must name the same field, because the copy loops
// pair the two by index alone. The index also fixes the place in the file: entry k lies at 31 + 8
// * k, so ClockFreq, k = 4, is at 63. Reordering one table would silently cross fields, and
// reordering both would change the file format.
constexpr double DesignState::*kStateScalars[] = {
    &DesignState::PassBandCutoff,      &DesignState::StopBandCutoff,      &DesignState::PassBandRipple,
    &DesignState::StopBandAtten,       &DesignState::ClockFreq,           &DesignState::LowerPassBandCutoff,
    &DesignState::UpperPassBandCutoff, &DesignState::LowerStopBandCutoff, &DesignState::UpperStopBandCutoff,
    &DesignState::WarpedPassCutoff,    &DesignState::WarpedStopCutoff,    &DesignState::WarpedLowerPass,
    &DesignState::WarpedUpperPass,     &DesignState::WarpedLowerStop,     &DesignState::WarpedUpperStop,
    &DesignState::FreqUnitScale,
};
// Catches an entry left out of either table, but not two entries swapped.
static_assert(std::size(kScalars) == 16 && std::size(kStateScalars) == 16);

// The eleven double stage arrays from offset 219, s domain (5) then z domain (6).
constexpr Slots<double> Record::*kStages[] = {
    &Record::K2, &Record::K1, &Record::K0, &Record::Q,  &Record::Wo, &Record::N2,
    &Record::N1, &Record::N0, &Record::D2, &Record::D1, &Record::D0,
};
// Runs in step with kStages. Array a starts at 219 + 240 * a in the file, so Q, a = 3, starts at
// 939 and Wo, a = 4, at 1179. CanBeDesign uses the positions 3 and 4 as plain numbers and must
// follow any change of order.
constexpr Slots<double> DesignState::*kStateStages[] = {
    &DesignState::K2, &DesignState::K1, &DesignState::K0, &DesignState::Q,  &DesignState::Wo, &DesignState::N2,
    &DesignState::N1, &DesignState::N0, &DesignState::D2, &DesignState::D1, &DesignState::D0,
};
// The length of the s-domain part at the front of kStages. CanBeDesign stops its finite-number
// check there for a continuous design, so no z-domain array may move ahead of it.
constexpr int kSDomainArrays = 5;

// Each of these arrays takes as much room in the file as a stage array, though only its first
// kSpecPoints entries are written; the rest of the room stays zero.
constexpr Slots<double, kSpecPoints> Record::*kSpecs[] = {&Record::SpecFreq, &Record::SpecMaxAtten,
                                                          &Record::SpecMinAtten};
constexpr Slots<double, kSpecPoints> DesignState::*kStateSpecs[] = {
    &DesignState::SpecFreq, &DesignState::SpecMaxAtten, &DesignState::SpecMinAtten};

// Field offsets of the record.
constexpr std::size_t kNameAt = 0, kFilterTypeAt = 17, kApproximationAt = 18, kStageCountAt = 19,
                      kOrderAt = 21, kButterworthAt = 23, kChebyshevAt = 25, kEllipticAt = 27,
                      kDataTypeAt = 29, kMethodAt = 30, kScalarsAt = 31, kStageOrderAt = 159,
                      kStagesAt = 219, kSpecsAt = 2859;
// Room for one double per possible stage, 8 * 30 = 240 bytes. The spec arrays use the same stride.
constexpr std::size_t kArrayBytes = 8 * kMaxStages;
// 2859 + 3 * 240 = 3579. With the next check it ties kMaxStages to the file layout: raising the
// stage limit stops the build instead of shifting the offsets of stored files.
static_assert(kSpecsAt + 3 * kArrayBytes == kDesignRecordSize);
static_assert(kStagesAt + 11 * kArrayBytes == kSpecsAt);

// Goes through the unsigned type so that negative values split cleanly into two bytes: -2 becomes
// 0xFFFE and is stored as FE FF. Writing single bytes keeps the file little-endian on any host.
// The buffer must already reach at + 1, since nothing here grows it.
void PutInt16(std::string& b, std::size_t at, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  b[at] = static_cast<char>(u & 0xFF);
  b[at + 1] = static_cast<char>(u >> 8);
}

// Stores the exact bit pattern, lowest byte first, so a value comes back from GetDouble without
// rounding. 1.0 is 0x3FF0000000000000 and becomes six zero bytes, then F0 and 3F.
void PutDouble(std::string& b, std::size_t at, double v) {
  const auto u = std::bit_cast<std::uint64_t>(v);
  for (int k = 0; k < 8; ++k) b[at + k] = static_cast<char>((u >> (8 * k)) & 0xFF);
}

// The cast matters where char is signed: a byte of 0x80 would otherwise widen to -128 and set all
// the high bits in the values put together from it. There is no range check, so the view must
// cover the whole record, which DecodeDesignRecord ensures before any read.
std::uint8_t GetByte(std::string_view b, std::size_t at) { return static_cast<std::uint8_t>(b[at]); }

// Reverse of PutInt16: FE FF gives 0xFE | 0xFF00 = 0xFFFE, and the cast turns that back into -2.
std::int16_t GetInt16(std::string_view b, std::size_t at) {
  return static_cast<std::int16_t>(GetByte(b, at) | (GetByte(b, at + 1) << 8));
}

double GetDouble(std::string_view b, std::size_t at) {
  std::uint64_t u = 0;
  // Each byte is widened to 64 bits before the shift; shifting a plain int by up to 56 places
  // would be undefined.
  for (int k = 0; k < 8; ++k) u |= static_cast<std::uint64_t>(GetByte(b, at + k)) << (8 * k);
  return std::bit_cast<double>(u);
}


// A record the program could not work with: refused as a whole.
bool CanBeDesign(std::string_view b) {
  // The length is checked before it is used as a loop bound. A name of 16 characters fills bytes 1
  // to 16 and ends just before the filter type at 17; a longer one would run into the fields.
  const std::uint8_t nameLength = GetByte(b, kNameAt);
  if (nameLength > kStoredNameLength) return false;
  // No file name holds control characters; in a netlist they would start lines of their own.
  for (std::size_t k = 1; k <= nameLength; ++k) {
    const std::uint8_t c = GetByte(b, kNameAt + k);
    // c is unsigned, so bytes from 0x80 up, such as accented letters, pass this test.
    if (c < 0x20 || c == 0x7F) return false;
  }
  // The byte cannot be negative, so an upper bound is enough here and for the other codes. Each
  // bound names one enumerator, so a code added above it is refused until the bound is moved too.
  if (GetByte(b, kFilterTypeAt) > static_cast<int>(FilterType::BandReject)) return false;
  const std::uint8_t approximation = GetByte(b, kApproximationAt);
  // SaveDesign never writes None, so a record holding it was not made by a normal save.
  // DesignReopens replaces None before it comes through here.
  if (approximation == static_cast<int>(Approximation::None) ||
      approximation > static_cast<int>(Approximation::Elliptic)) {
    return false;
  }
  if (GetByte(b, kDataTypeAt) > static_cast<int>(DataType::Sampled)) return false;
  if (GetByte(b, kMethodAt) > static_cast<int>(SToZMethod::BackwardEuler)) return false;
  const std::int16_t count = GetInt16(b, kStageCountAt);
  // This bound protects the loops below and those in DecodeDesignRecord, which use the count as an
  // index into the stage arrays. Zero stages are accepted.
  if (count < 0 || count > kMaxStages) return false;
  for (int i = 1; i <= count; ++i) {
    const std::int16_t order = GetInt16(b, kStageOrderAt + 2 * (i - 1));
    if (order != 1 && order != 2) return false;
    // Every response and circuit of a second-order stage divides by its Q and its Wo.
    if (order == 2) {
      // For stage 2 this reads Q at 219 + 720 + 8 = 947 and Wo 240 bytes further on. A NaN is not
      // equal to zero and gets past the comparison below, but the finite check on the s-domain
      // arrays refuses it later. First-order stages may hold zero in both.
      const double q = GetDouble(b, kStagesAt + 3 * kArrayBytes + 8 * (i - 1));
      const double wo = GetDouble(b, kStagesAt + 4 * kArrayBytes + 8 * (i - 1));
      if (q == 0.0 || wo == 0.0) return false;
    }
  }
  for (std::size_t k = 0; k < std::size(kScalars); ++k) {
    // All the scalars must be finite, including those that the stored filter type may not need.
    if (!std::isfinite(GetDouble(b, kScalarsAt + 8 * k))) return false;
  }
  // Entry 15 of kScalars is FreqUnitScale. Comparing doubles exactly is right here, because 1,
  // 1000 and 1e6 have exact binary forms and the file keeps every bit.
  const double unit = GetDouble(b, kScalarsAt + 8 * 15);
  if (unit != 1.0 && unit != 1000.0 && unit != 1e6) return false;
  // The z-domain tables count only for sampled designs, the frequency points only for a
  // non-standard one; elsewhere stale values are harmless and stored files may hold them.
  const bool sampled = GetByte(b, kDataTypeAt) == static_cast<int>(DataType::Sampled);
  // Eleven arrays for a sampled design, the first five for a continuous one. Only rows up to the
  // stage count are looked at, so leftovers above it never cause a refusal.
  const int arrays = sampled ? static_cast<int>(std::size(kStages)) : kSDomainArrays;
  for (int a = 0; a < arrays; ++a) {
    for (int i = 1; i <= count; ++i) {
      if (!std::isfinite(GetDouble(b, kStagesAt + a * kArrayBytes + 8 * (i - 1)))) return false;
    }
  }
  if (GetByte(b, kFilterTypeAt) == static_cast<int>(FilterType::NonStandard)) {
    for (std::size_t a = 0; a < std::size(kSpecs); ++a) {
      for (int k = 1; k <= kSpecPoints; ++k) {
        if (!std::isfinite(GetDouble(b, kSpecsAt + a * kArrayBytes + 8 * (k - 1)))) return false;
      }
    }
  }
  return true;
}

}  // namespace

// Builds the record from a default one, so stage rows that are not copied keep their initial
// values. The paired tables carry the scalars, stages and spec points; a new stored field outside
// them needs a line here, in ApplyRecordToDesign and in both the encoder and the decoder.
DesignFileRecord RecordFromDesign(const DesignState& d) {
  Record r;
  r.FileName = d.FileName.substr(0, kStoredNameLength);
  r.FilterType = d.FilterType;
  r.Approximation = d.Approximation;
  r.StageCount = d.StageCount;
  r.Order = d.Order;
  r.ButterworthOrder = d.ButterworthOrder;
  r.ChebyshevOrder = d.ChebyshevOrder;
  r.EllipticOrder = d.EllipticOrder;
  r.DataType = d.DataType;
  r.SToZMethod = d.SToZMethod;
  for (std::size_t k = 0; k < std::size(kScalars); ++k) r.*kScalars[k] = d.*kStateScalars[k];
  // StageSlotsInUse bounds the row copy, while StageCount itself went into the record unchanged
  // above. The value is not checked here; DecodeDesignRecord refuses one out of range.
  const int count = StageSlotsInUse(d);
  for (int i = 1; i <= count; ++i) {
    r.StageOrder[i] = d.StageOrder[i];
    for (std::size_t a = 0; a < std::size(kStages); ++a) (r.*kStages[a])[i] = (d.*kStateStages[a])[i];
  }
  for (std::size_t a = 0; a < std::size(kSpecs); ++a) r.*kSpecs[a] = d.*kStateSpecs[a];
  return r;
}

std::string EncodeDesignRecord(const DesignFileRecord& r) {
  // Starting from zeros gives every byte that is not written below a fixed value: the unused end
  // of the name, the rows above the stage count and the unused spec entries.
  std::string b(kDesignRecordSize, '\0');
  // Cut here as well, since the record may come from elsewhere than RecordFromDesign. A longer
  // name would overwrite the fields from offset 17 on.
  const std::string name = r.FileName.substr(0, kStoredNameLength);
  b[kNameAt] = static_cast<char>(name.size());
  std::memcpy(b.data() + kNameAt + 1, name.data(), name.size());
  b[kFilterTypeAt] = static_cast<char>(r.FilterType);
  b[kApproximationAt] = static_cast<char>(r.Approximation);
  PutInt16(b, kStageCountAt, r.StageCount);
  PutInt16(b, kOrderAt, r.Order);
  PutInt16(b, kButterworthAt, r.ButterworthOrder);
  PutInt16(b, kChebyshevAt, r.ChebyshevOrder);
  PutInt16(b, kEllipticAt, r.EllipticOrder);
  b[kDataTypeAt] = static_cast<char>(r.DataType);
  b[kMethodAt] = static_cast<char>(r.SToZMethod);
  for (std::size_t k = 0; k < std::size(kScalars); ++k) PutDouble(b, kScalarsAt + 8 * k, r.*kScalars[k]);
  // Entries above the stage count stay zero.
  const int count = std::clamp<int>(r.StageCount, 0, kMaxStages);
  // Slots are counted from 1 and file positions from 0, hence i - 1: stage 1 has its order at 159,
  // stage 30 at 217, and the stage arrays follow at 219.
  for (int i = 1; i <= count; ++i) {
    PutInt16(b, kStageOrderAt + 2 * (i - 1), r.StageOrder[i]);
    for (std::size_t a = 0; a < std::size(kStages); ++a) {
      PutDouble(b, kStagesAt + a * kArrayBytes + 8 * (i - 1), (r.*kStages[a])[i]);
    }
  }
  for (std::size_t a = 0; a < std::size(kSpecs); ++a) {
    for (int k = 1; k <= kSpecPoints; ++k) PutDouble(b, kSpecsAt + a * kArrayBytes + 8 * (k - 1), (r.*kSpecs[a])[k]);
  }
  return b;
}

// Checks first and converts afterwards. An empty input has its own result so that the commands can
// word it differently, and too few bytes are refused before any field is read.
RecordResult DecodeDesignRecord(std::string_view bytes, DesignFileRecord* out) {
  if (bytes.empty()) return RecordResult::Empty;
  if (bytes.size() < kDesignRecordSize) return RecordResult::WrongFileType;
  // Bytes after the record are ignored, so a longer file still opens when its start is a valid
  // record.
  const std::string_view b = bytes.substr(0, kDesignRecordSize);
  // Everything below relies on this check: the name length, the stage count and the enumeration
  // codes are used without another test.
  if (!CanBeDesign(b)) return RecordResult::WrongFileType;

  // Filled locally and moved out at the end, so the caller's record is untouched by any refusal.
  Record r;
  r.FileName = std::string(b.substr(kNameAt + 1, GetByte(b, kNameAt)));
  r.FilterType = static_cast<FilterType>(GetByte(b, kFilterTypeAt));
  r.Approximation = static_cast<Approximation>(GetByte(b, kApproximationAt));
  r.StageCount = GetInt16(b, kStageCountAt);
  r.Order = GetInt16(b, kOrderAt);
  r.ButterworthOrder = GetInt16(b, kButterworthAt);
  r.ChebyshevOrder = GetInt16(b, kChebyshevAt);
  r.EllipticOrder = GetInt16(b, kEllipticAt);
  r.DataType = static_cast<DataType>(GetByte(b, kDataTypeAt));
  r.SToZMethod = static_cast<SToZMethod>(GetByte(b, kMethodAt));
  for (std::size_t k = 0; k < std::size(kScalars); ++k) r.*kScalars[k] = GetDouble(b, kScalarsAt + 8 * k);
  for (int i = 1; i <= r.StageCount; ++i) {
    r.StageOrder[i] = GetInt16(b, kStageOrderAt + 2 * (i - 1));
    // All eleven arrays are read even for a continuous design, whose z-domain values were not
    // checked. They count only when the data type is Sampled.
    for (std::size_t a = 0; a < std::size(kStages); ++a) {
      (r.*kStages[a])[i] = GetDouble(b, kStagesAt + a * kArrayBytes + 8 * (i - 1));
    }
  }
  for (std::size_t a = 0; a < std::size(kSpecs); ++a) {
    for (int k = 1; k <= kSpecPoints; ++k) (r.*kSpecs[a])[k] = GetDouble(b, kSpecsAt + a * kArrayBytes + 8 * (k - 1));
  }
  *out = std::move(r);
  return RecordResult::Ok;
}

// Expects a record with a valid stage count, as DecodeDesignRecord delivers. Design fields that
// have no place in the record keep their values, and so do stage rows above the new count; only
// StageCount tells that those rows are out of use.
void ApplyRecordToDesign(const DesignFileRecord& r, DesignState& d) {
  d.FileName = r.FileName;
  d.FilterType = r.FilterType;
  d.Approximation = r.Approximation;
  d.StageCount = r.StageCount;
  d.Order = r.Order;
  d.ButterworthOrder = r.ButterworthOrder;
  d.ChebyshevOrder = r.ChebyshevOrder;
  d.EllipticOrder = r.EllipticOrder;
  d.DataType = r.DataType;
  d.SToZMethod = r.SToZMethod;
  for (std::size_t k = 0; k < std::size(kScalars); ++k) d.*kStateScalars[k] = r.*kScalars[k];
  for (std::size_t a = 0; a < std::size(kSpecs); ++a) d.*kStateSpecs[a] = r.*kSpecs[a];
  for (int i = 1; i <= r.StageCount; ++i) {
    d.StageOrder[i] = r.StageOrder[i];
    for (std::size_t a = 0; a < std::size(kStages); ++a) (d.*kStateStages[a])[i] = (r.*kStages[a])[i];
  }
}

// Every refusal comes before *out is written, so the caller can pass a record and trust it only on
// Ok. Neither the stored record nor the current design is changed.
AppendResult AppendToRecord(const DesignFileRecord& stored, const DesignState& current, DesignFileRecord* out,
                            int* badStage) {
  // The 16-bit values are added as int, so the sum cannot wrap. Orders 20 and 14 give 34 and are
  // refused.
  if (current.Order + stored.Order > kMaxAppendOrder) return AppendResult::OrderTooHigh;
  // Not covered by the order limit: 16 and 15 first-order stages add up to order 31, which is
  // allowed, but to 31 stages, one more than the arrays hold.
  if (current.StageCount + stored.StageCount > kMaxStages) return AppendResult::TooManyStages;
  if (stored.DataType != current.DataType) return AppendResult::MixedDataTypes;
  // The data types are equal from here on, so one flag speaks for both designs.
  const bool sampled = current.DataType == DataType::Sampled;
  // z rows belong to their s rows under the record's one clock and one method. A clock
  // typed in another unit differs from the stored one in the parser's last digits only.
  if (sampled && !(std::fabs(stored.ClockFreq - current.ClockFreq) <= 1e-9 * std::fabs(stored.ClockFreq))) {
    // The condition is written as "not within tolerance" so that a NaN clock, which fails every
    // comparison, also ends here. For a stored clock of 100000 a difference of up to 0.0001 still
    // passes.
    return AppendResult::OtherClock;
  }

  // The current design's classification and specification over the stored stages.
  Record r = RecordFromDesign(current);
  r.FileName = stored.FileName;
  // The joined stages no longer come from one approximation, whatever either design was made with.
  r.Approximation = Approximation::User;
  r.DataType = stored.DataType;
  const int n = stored.StageCount;
  // Overwrites the rows that RecordFromDesign put at the front. With 3 stored and 2 current
  // stages, rows 1 to 3 come from the file and rows 4 and 5 from the current design.
  for (int i = 1; i <= n; ++i) {
    r.StageOrder[i] = stored.StageOrder[i];
    for (std::size_t a = 0; a < std::size(kStages); ++a) (r.*kStages[a])[i] = (stored.*kStages[a])[i];
  }
  // Reads from current and not from r, whose first rows now hold the file's stages.
  for (int i = 1; i <= current.StageCount; ++i) {
    r.StageOrder[n + i] = current.StageOrder[i];
    for (std::size_t a = 0; a < std::size(kStages); ++a) (r.*kStages[a])[n + i] = (current.*kStateStages[a])[i];
  }
  r.StageCount = static_cast<std::int16_t>(n + current.StageCount);
  r.Order = static_cast<std::int16_t>(stored.Order + current.Order);
  if (sampled && stored.SToZMethod != current.SToZMethod) {
    // The file's stages, made under another method, are transformed again under the
    // current one (the record's); the current design's own z rows already are.
    const TransformResult t = TransformRowsSToZ(r, 1, n, r.SToZMethod, PeriodOf(current));
    // The transform works on rows 1 to n of the local record. If it fails partway, that
    // half-converted record is dropped and *out stays as it was.
    if (!t.ok) {
      if (badStage != nullptr) *badStage = t.badStage;
      return AppendResult::StageNotTransformed;
    }
  }
  *out = std::move(r);
  return AppendResult::Ok;
}

bool DesignReopens(const DesignState& d) {
  // Runs the real encoder and decoder in memory, so this answer follows the rules for opening a
  // file without a second copy of them. Only the temporary record is adjusted, never the design.
  Record r = RecordFromDesign(d);
  r.FileName.clear();  // names are checked where they are taken
  if (r.Approximation == Approximation::None) r.Approximation = Approximation::User;
  Record back;
  return DecodeDesignRecord(EncodeDesignRecord(r), &back) == RecordResult::Ok;
}

// ---------------------------------------------------------------- commands

bool ChangeDesignChecked(DesignState& d, Platform& p, const std::function<void(DesignState&)>& change) {
  // The change runs on a copy, so d stays intact if the result is refused or if the change throws.
  auto result = std::make_unique<DesignState>(d);
  change(*result);
  // Refused only when the change itself breaks the design. If d could not be reopened before, the
  // change goes through, so a user can still work out of that state step by step. The second test
  // runs only when the first one fails.
  if (!DesignReopens(*result) && DesignReopens(d)) {
    ShowWarning(p.kit, kResultOutOfRangeText);
    return false;
  }
  d = std::move(*result);
  return true;
}

void SaveDesign(const DesignState& d, Platform& p, const std::string& path) {
  if (d.Approximation == Approximation::None) {
    ShowWarning(p.kit, "Cannot write an empty design");
    return;
  }
  // An empty path ends the save without a warning.
  if (path.empty()) return;
  std::string reason;
  if (!p.files.WriteFile(path, EncodeDesignRecord(RecordFromDesign(d)), &reason)) {
    ShowWarning(p.kit, FileProblem(path, reason));
  }
}

// The design takes the name stored in its file, but only as a name in the folder it was
// opened from: a stored directory part (from another machine, or crafted) must not decide
// where the next Save writes.
std::string StoredNameBesideFile(const std::string& stored, const std::string& openedPath) {
  // All three separators count on every platform, because the stored name may come from another
  // one: both "D:\old\low.dsn" and "D:low.dsn" give "low.dsn".
  const std::size_t cut = stored.find_last_of("/\\:");
  const std::string name = cut == std::string::npos ? stored : stored.substr(cut + 1);
  // A stored name that ends in a separator leaves nothing after the cut, and the dot names mean
  // folders, not files.
  if (name.empty() || name == "." || name == "..") return openedPath;
  return JoinPath(DirectoryPart(openedPath), name);
}

void LoadDesign(DesignState& d, Platform& p, const std::string& openedPath) {
  // A copy: the caller may pass d.FileName itself, which the record overwrites below.
  const std::string path = openedPath;
  std::string bytes, reason;
  if (!p.files.ReadFileStart(path, kDesignRecordSize, &bytes, &reason)) {
    // A read that fails counts as a record that could not be read whole.
    ShowWarning(p.kit, "Wrong file type");
    // Only the name is reset; the stages and parameters in memory stay as they were.
    d.FileName = "Untitled";
    return;
  }
  Record r;
  switch (DecodeDesignRecord(bytes, &r)) {
    case RecordResult::Empty:
      // Unlike a wrong file type, an empty file leaves even the design's name alone.
      ShowWarning(p.kit, "Cannot not read that file");
      return;
    case RecordResult::WrongFileType:
      ShowWarning(p.kit, "Wrong file type");
      d.FileName = "Untitled";
      return;
    case RecordResult::Ok:
      ApplyRecordToDesign(r, d);
      // Must follow ApplyRecordToDesign, which puts the bare stored name into d.FileName.
      d.FileName = StoredNameBesideFile(r.FileName, path);
      return;
  }
}

// Joins the current design to the file at path and writes the result back there. The design in
// memory stays as it is, whether the append works or not.
void AppendDesign(DesignState& d, Platform& p, const std::string& path) {
  if (d.Approximation == Approximation::None) {
    ShowWarning(p.kit, "Cannot append an empty design");
    return;
  }
  // Held until the combined record is written: another Append at the same time waits.
  const auto lock = p.files.LockForUpdate(path);
  std::string bytes, reason;
  Record stored;
  // A failed read is treated as a wrong file type, as in LoadDesign, but here the design keeps its
  // name.
  const RecordResult read = p.files.ReadFileStart(path, kDesignRecordSize, &bytes, &reason)
                                ? DecodeDesignRecord(bytes, &stored)
                                : RecordResult::WrongFileType;
  if (read == RecordResult::Empty) {
    ShowWarning(p.kit, "Cannot not read that file");
    return;
  }
  if (read == RecordResult::WrongFileType) {
    ShowWarning(p.kit, "Wrong file type");
    return;
  }
  Record appended;
  int badStage = 0;
  switch (AppendToRecord(stored, d, &appended, &badStage)) {
    // Both limits share one message, although the stage limit can be hit while the total order is
    // still allowed.
    case AppendResult::OrderTooHigh:
    case AppendResult::TooManyStages:
      ShowWarning(p.kit, "Exceeds max allowed order ");
      return;
    case AppendResult::MixedDataTypes:
      ShowWarning(p.kit, "Cannot append a design of another data type");
      return;
    case AppendResult::OtherClock:
      ShowWarning(p.kit, "Cannot append a design for another clock");
      return;
    case AppendResult::StageNotTransformed:
      // The number counts the file's stages, not those of the design on screen.
      ShowWarning(p.kit, TransformFailureText({false, badStage}));
      return;
    case AppendResult::Ok:
      break;
  }
  // Reached only with a complete joined record, so every refusal above leaves the file as it was.
  // The lock is released when the function returns, after this write.
  if (!p.files.WriteFile(path, EncodeDesignRecord(appended), &reason)) {
    ShowWarning(p.kit, FileProblem(path, reason));
  }
}

}  // namespace talverne
