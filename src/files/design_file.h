#pragma once
// The design file: one fixed 3579-byte little-endian record of the stored fields of a
// design, and the pure operations on it. SaveDesign, LoadDesign and AppendDesign
// (shell/commands.h) wrap these with the file system and the warnings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/design_state.h"

namespace talverne {

inline constexpr std::size_t kDesignRecordSize = 3579;
inline constexpr std::size_t kStoredNameLength = 16;
inline constexpr int kMaxAppendOrder = 32;

// The stored fields, as they lie in the record. Stage entries above StageCount, spec
// entries 7..30 and name characters after its length are written as zeros.
struct DesignFileRecord {
  std::string FileName;  // at most 16 characters
  ::talverne::FilterType FilterType = ::talverne::FilterType::NonStandard;
  ::talverne::Approximation Approximation = ::talverne::Approximation::None;
  std::int16_t StageCount = 0;
  std::int16_t Order = 0;
  std::int16_t ButterworthOrder = 0;
  std::int16_t ChebyshevOrder = 0;
  std::int16_t EllipticOrder = 0;
  ::talverne::DataType DataType = ::talverne::DataType::Continuous;
  ::talverne::SToZMethod SToZMethod = ::talverne::SToZMethod::ModifiedBilinear;
  double PassBandCutoff = 0, StopBandCutoff = 0, PassBandRipple = 0, StopBandAtten = 0;
  double ClockFreq = 0;
  double LowerPassBandCutoff = 0, UpperPassBandCutoff = 0, LowerStopBandCutoff = 0, UpperStopBandCutoff = 0;
  double WarpedPassCutoff = 0, WarpedStopCutoff = 0, WarpedLowerPass = 0, WarpedUpperPass = 0;
  double WarpedLowerStop = 0, WarpedUpperStop = 0;
  double FreqUnitScale = 0;
  Slots<std::int16_t> StageOrder;
  Slots<double> K2, K1, K0, Q, Wo, N2, N1, N0, D2, D1, D0;
  Slots<double, kSpecPoints> SpecFreq, SpecMaxAtten, SpecMinAtten;
};

// The record of the design in memory (stages 1..StageCount, spec points 1..6).
DesignFileRecord RecordFromDesign(const DesignState& d);
// Exactly kDesignRecordSize bytes.
std::string EncodeDesignRecord(const DesignFileRecord& r);

enum class [[nodiscard]] RecordResult { Ok, Empty, WrongFileType };
// Reads the record from the first kDesignRecordSize bytes. Empty for no bytes at all;
// WrongFileType for fewer bytes, or for a record that cannot be a design (a stage count
// outside 0..30, a used stage order other than 1 or 2, an enumeration code outside its
// table, nothing designed, a name longer than 16 or with control characters, a non-finite number among the used
// values, a display unit other than Hz, kHz or MHz). *r is only written on Ok.
RecordResult DecodeDesignRecord(std::string_view bytes, DesignFileRecord* r);
// True when the design, saved now, would open again (a design not made yet counts as made).
bool DesignReopens(const DesignState& d);
// A change that would leave a design that cannot be saved and opened again is refused so.
inline constexpr const char* kResultOutOfRangeText = "Result out of range: the design is left as it was";

// Copies the stored fields into the design; FileName becomes the stored name.
void ApplyRecordToDesign(const DesignFileRecord& r, DesignState& d);
// The name an opened design goes by: the stored name's file-name part, in the folder of
// the opened file ("\\", "/" and ":" all end a directory part); the opened path itself when
// the stored name has no usable file-name part.
std::string StoredNameBesideFile(const std::string& stored, const std::string& openedPath);

enum class [[nodiscard]] AppendResult { Ok, OrderTooHigh, TooManyStages, MixedDataTypes, OtherClock, StageNotTransformed };
// The stored design with the current design's stages behind its own. The record keeps
// the stored name, so that the appended file still names itself. Sampled designs must share
// the clock; the file's stages made under another s-to-z method get z rows under the
// current one, and StageNotTransformed names the first file stage that cannot (*badStage).
AppendResult AppendToRecord(const DesignFileRecord& stored, const DesignState& current, DesignFileRecord* out,
                            int* badStage = nullptr);

}  // namespace talverne
