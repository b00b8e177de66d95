// The design file record as bytes: layout, round trip, sizes, corrupt records, append.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "core/numbers.h"
#include "files/design_file.h"
#include "files/design_samples.h"
#include "files/reports.h"
#include "numerics/s_to_z.h"

namespace talverne {
namespace {

// These tests pin the 3579-byte design record down from two sides: fixed offsets read straight
// from the encoded string, and round trips through the decoder. Small helpers read and write
// little-endian values at a byte position, and tables pair each offset with a pointer to a
// DesignState member, so one loop can compare many fields. A design is turned into bytes with
// Encode, optionally damaged, then decoded into a DesignFileRecord and applied to a freshly reset
// design. The append tests join a stored record with a current design and check order, stage
// count, clock and z rows. The last test mutates good records at random from a fixed seed.
std::int16_t Int16At(const std::string& b, std::size_t at) {
  // The casts to uint8_t keep a byte of 0x80 or more from sign-extending into the upper bits.
  // Bytes FF FF give 65535, which the outer cast turns into -1.
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// Starts at the highest address and shifts downwards, so the byte at `at` ends up lowest. The
// result is the little-endian reading whatever the host's own byte order is. The caller must leave
// eight bytes from `at`.
std::uint64_t BitsAt(const std::string& b, std::size_t at) {
  std::uint64_t u = 0;
  for (int k = 7; k >= 0; --k) u = u << 8 | static_cast<std::uint8_t>(b[at + k]);
  return u;
}

// Comparing bit patterns instead of doubles tells -0.0 from 0.0 and lets a NaN equal itself,
// neither of which == does.
std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Takes an int so that tests can pass out-of-range counts directly. Only the low 16 bits are
// stored: 31 becomes 1F 00 and -1 becomes FF FF.
void PutInt16(std::string& b, std::size_t at, int v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// The inverse of BitsAt: byte k takes bits 8k to 8k+7. It overwrites in place, so the string must
// already reach at + 8.
void PutDouble(std::string& b, std::size_t at, double v) {
  const std::uint64_t u = Bits(v);
  for (int k = 0; k < 8; ++k) b[at + k] = static_cast<char>(u >> (8 * k));
}

// Pairs a byte position with a pointer to member, so the same table serves both the offset test
// and the round trip. A new double in the record needs a row here to be covered by either.
struct DoubleField {
  std::size_t offset;
  double DesignState::*field;
};
// Sixteen doubles without gaps: 31 + 16 * 8 = 159, where the stage orders begin. None of these
// offsets is a multiple of 8, which is why the helpers work byte by byte and do not cast a
// pointer.
const DoubleField kDoubleFields[] = {
    {31, &DesignState::PassBandCutoff},       {39, &DesignState::StopBandCutoff},
    {47, &DesignState::PassBandRipple},       {55, &DesignState::StopBandAtten},
    {63, &DesignState::ClockFreq},            {71, &DesignState::LowerPassBandCutoff},
    {79, &DesignState::UpperPassBandCutoff},  {87, &DesignState::LowerStopBandCutoff},
    {95, &DesignState::UpperStopBandCutoff},  {103, &DesignState::WarpedPassCutoff},
    {111, &DesignState::WarpedStopCutoff},    {119, &DesignState::WarpedLowerPass},
    {127, &DesignState::WarpedUpperPass},     {135, &DesignState::WarpedLowerStop},
    {143, &DesignState::WarpedUpperStop},     {151, &DesignState::FreqUnitScale},
};

struct Int16Field {
  std::size_t offset;
  std::int16_t DesignState::*field;
};
// Five two-byte values fill bytes 19 to 28, right before the data type at byte 29.
const Int16Field kInt16Fields[] = {
    {19, &DesignState::StageCount},     {21, &DesignState::Order},         {23, &DesignState::ButterworthOrder},
    {25, &DesignState::ChebyshevOrder}, {27, &DesignState::EllipticOrder},
};

struct StageArray {
  std::size_t offset;
  Slots<double> DesignState::*field;
};
// The arrays lie 240 bytes apart, that is 30 slots of 8 bytes. Slots count from 1, so stage i is
// at offset + 8 * (i - 1); Wo of stage 3, for example, is at 1179 + 16 = 1195.
const StageArray kStageArrays[] = {
    {219, &DesignState::K2},  {459, &DesignState::K1},  {699, &DesignState::K0},  {939, &DesignState::Q},
    {1179, &DesignState::Wo}, {1419, &DesignState::N2}, {1659, &DesignState::N1}, {1899, &DesignState::N0},
    {2139, &DesignState::D2}, {2379, &DesignState::D1}, {2619, &DesignState::D0},
};

struct SpecArray {
  std::size_t offset;
  Slots<double, kSpecPoints> DesignState::*field;
};
// These follow the last stage array without a gap (2619 + 240 = 2859) and end the record: 3339 +
// 240 = 3579.
const SpecArray kSpecArrays[] = {
    {2859, &DesignState::SpecFreq}, {3099, &DesignState::SpecMaxAtten}, {3339, &DesignState::SpecMinAtten}};

std::string Encode(const DesignState& d) { return EncodeDesignRecord(RecordFromDesign(d)); }

TEST(DesignRecord, EveryFieldAtItsOffset) {
  const DesignState d = DistinctDesign(5);
  const std::string b = Encode(d);
  ASSERT_EQ(b.size(), 3579u);
  EXPECT_EQ(b[0], 16);  // the first 16 characters of the name
  // The design's name, work/BANDPASS.FIL, has 17 characters, so the last one is cut off and the
  // length byte says 16.
  EXPECT_EQ(b.substr(1, 16), "work/BANDPASS.FI");
  EXPECT_EQ(b[17], 3);  // band pass
  EXPECT_EQ(b[18], 5);  // elliptic
  EXPECT_EQ(b[29], 1);  // sampled
  EXPECT_EQ(b[30], 2);  // forward Euler
  for (const auto& f : kInt16Fields) EXPECT_EQ(Int16At(b, f.offset), d.*f.field) << f.offset;
  for (const auto& f : kDoubleFields) EXPECT_EQ(BitsAt(b, f.offset), Bits(d.*f.field)) << f.offset;
  // Only used stages are compared here; what the slots above the count hold is the subject of the
  // next test.
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(Int16At(b, 159 + 2 * (i - 1)), d.StageOrder[i]) << i;
    for (const auto& a : kStageArrays) EXPECT_EQ(BitsAt(b, a.offset + 8 * (i - 1)), Bits((d.*a.field)[i])) << a.offset;
  }
  for (int k = 1; k <= kSpecPoints; ++k) {
    for (const auto& a : kSpecArrays) EXPECT_EQ(BitsAt(b, a.offset + 8 * (k - 1)), Bits((d.*a.field)[k])) << a.offset;
  }
  // Little-endian in fact, not only in the round trip: 1e6 is 0x412E848000000000.
  EXPECT_EQ(b.substr(151, 8), std::string("\x00\x00\x00\x00\x80\x84\x2E\x41", 8));
  // The stage count 5 has its low byte first. A big-endian writer paired with a big-endian reader
  // would pass a round trip but not this line.
  EXPECT_EQ(b.substr(19, 2), std::string("\x05\x00", 2));
}

TEST(DesignRecord, UndefinedBytesAreZeros) {
  DesignState d = DistinctDesign(3);
  // Six characters leave bytes 7 to 16 of the name field unused, so they are among the bytes that
  // must be zero.
  d.FileName = "LP.fil";
  // Stale values above the stage count must not reach the file.
  for (int i = 4; i <= kMaxStages; ++i) {
    d.StageOrder[i] = 2;
    for (const auto& a : kStageArrays) (d.*a.field)[i] = 99.0;
  }
  const std::string b = Encode(d);
  // Builds a mask of the bytes that carry data, with the same offsets as the layout tables.
  // Whatever stays unmarked must be zero, so the encoded record depends on nothing but the stored
  // fields.
  std::vector<bool> defined(b.size(), false);
  auto mark = [&](std::size_t at, std::size_t n) {
    for (std::size_t k = 0; k < n; ++k) defined[at + k] = true;
  };
  mark(0, 1 + 6);  // length byte and "LP.fil"
  // Bytes 17 to 158 are one solid block, from the filter type to the last single double.
  mark(17, 159 - 17);
  for (int i = 1; i <= 3; ++i) {
    mark(159 + 2 * (i - 1), 2);
    for (const auto& a : kStageArrays) mark(a.offset + 8 * (i - 1), 8);
  }
  // The specification arrays are marked in full because their length does not depend on the stage
  // count.
  for (const auto& a : kSpecArrays) mark(a.offset, 8 * kSpecPoints);
  for (std::size_t k = 0; k < b.size(); ++k) {
    if (!defined[k]) { ASSERT_EQ(b[k], 0) << "byte " << k; }
  }
}

TEST(DesignRecord, SaveThenLoadGivesBackEveryStoredFieldBitForBit) {
  for (const DataType type : {DataType::Sampled, DataType::Continuous}) {
    // Thirty stages fill all the stage slots, so no slot goes untested in the round trip.
    DesignState d = DistinctDesign(30, type);
    // -0.0 == 0.0 holds, so a lost sign would slip past a plain comparison; the Bits comparison
    // below catches it.
    d.K1[1] = -0.0;                                        // signs and subnormals survive
    d.K0[2] = std::numeric_limits<double>::denorm_min();
    d.SpecFreq[6] = kSpecUnset;
    DesignFileRecord r;
    ASSERT_EQ(DecodeDesignRecord(Encode(d), &r), RecordResult::Ok);
    DesignState e;
    // The reset must come before the record is applied: the checks at the end of the loop expect
    // reset values in the fields that the record does not carry.
    ResetDesign(e);
    ApplyRecordToDesign(r, e);
    EXPECT_EQ(e.FileName, "work/BANDPASS.FI");
    EXPECT_EQ(e.FilterType, d.FilterType);
    EXPECT_EQ(e.Approximation, d.Approximation);
    EXPECT_EQ(e.DataType, d.DataType);
    EXPECT_EQ(e.SToZMethod, d.SToZMethod);
    for (const auto& f : kInt16Fields) EXPECT_EQ(e.*f.field, d.*f.field);
    for (const auto& f : kDoubleFields) EXPECT_EQ(Bits(e.*f.field), Bits(d.*f.field)) << f.offset;
    for (int i = 1; i <= 30; ++i) {
      EXPECT_EQ(e.StageOrder[i], d.StageOrder[i]);
      for (const auto& a : kStageArrays) EXPECT_EQ(Bits((e.*a.field)[i]), Bits((d.*a.field)[i])) << a.offset << " " << i;
    }
    for (const auto& a : kSpecArrays) {
      for (int k = 1; k <= kSpecPoints; ++k) EXPECT_EQ(Bits((e.*a.field)[k]), Bits((d.*a.field)[k]));
    }
    // Fields the file does not hold keep their reset values.
    EXPECT_EQ(e.CircuitType, CircuitType::None);
    EXPECT_EQ(e.TableView, TableView::NoTable);
    EXPECT_EQ(e.SwitchModel, SwitchModel::Transistor);
    EXPECT_EQ(e.EqStageCount, 0);
  }
}

// An empty file has a result of its own, while one that is too short, even by a single byte, is
// the wrong type. Extra bytes at the end do no harm.
TEST(DesignRecord, FileSizes) {
  const std::string record = Encode(DistinctDesign(2));
  struct Case {
    std::string bytes;
    RecordResult result;
  };
  const Case kCases[] = {
      {record, RecordResult::Ok},
      {record.substr(0, 3578), RecordResult::WrongFileType},
      {"", RecordResult::Empty},
      {"x", RecordResult::WrongFileType},
      {record + std::string(500, '\xff'), RecordResult::Ok},  // the first 3579 bytes count
  };
  for (const Case& c : kCases) {
    DesignFileRecord r;
    EXPECT_EQ(DecodeDesignRecord(c.bytes, &r), c.result) << c.bytes.size();
    // Encoding the decoded record again must give the original 3579 bytes, which also shows that
    // the 500 trailing bytes left no trace in it.
    if (c.result == RecordResult::Ok) { EXPECT_EQ(EncodeDesignRecord(r), record); }
  }
}

// A corruption of a good record, and whether the result can still be a design.
struct Corruption {
  const char* what;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*apply)(std::string& b);
  // True expects WrongFileType, false expects Ok.
  bool refused;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The offsets assume the base record of the test below: three stages of orders 2, 1, 2, sampled,
// band pass. Stage 2 is therefore the first-order one (+8 in an array of doubles, +2 in the
// orders), and slots 4 to 30 are unused. Many cases come in pairs, showing that a bad value is
// refused where the design uses it and accepted where it does not: an order of 3 in slot 1 is
// refused, an order of 7 in slot 6 is not.
const Corruption kCorruptions[] = {
    {"stage count 31", [](std::string& b) { PutInt16(b, 19, 31); }, true},
    {"stage count -1", [](std::string& b) { PutInt16(b, 19, -1); }, true},
    {"stage count 30 with unused slots empty", [](std::string& b) { PutInt16(b, 19, 30); }, true},  // orders 0
    {"stage count 0", [](std::string& b) { PutInt16(b, 19, 0); }, false},
    {"used stage order 0", [](std::string& b) { PutInt16(b, 159 + 2, 0); }, true},
    {"used stage order 3", [](std::string& b) { PutInt16(b, 159, 3); }, true},
    {"unused stage order 7", [](std::string& b) { PutInt16(b, 159 + 2 * 5, 7); }, false},
    {"filter type 5", [](std::string& b) { b[17] = 5; }, true},
    {"approximation 6", [](std::string& b) { b[18] = 6; }, true},
    {"approximation None", [](std::string& b) { b[18] = 0; }, true},
    {"data type 2", [](std::string& b) { b[29] = 2; }, true},
    {"s-to-z method 4", [](std::string& b) { b[30] = 4; }, true},
    {"name length 17", [](std::string& b) { b[0] = 17; }, true},
    {"name length 0", [](std::string& b) { b[0] = 0; }, false},
    {"line break in the name", [](std::string& b) { b[5] = '\n'; }, true},
    {"control character after the name", [](std::string& b) { b[0] = 3; b[5] = '\r'; }, false},
    {"NaN K2 of stage 1", [](std::string& b) { PutDouble(b, 219, kNaN); }, true},
    {"infinite Wo of stage 3", [](std::string& b) { PutDouble(b, 1179 + 16, kInf); }, true},
    {"Q 0 of a second-order stage", [](std::string& b) { PutDouble(b, 939, 0.0); }, true},
    {"Wo 0 of a second-order stage", [](std::string& b) { PutDouble(b, 1179 + 16, 0.0); }, true},
    {"Wo 0 of a first-order stage (an integrator)", [](std::string& b) { PutDouble(b, 1179 + 8, 0.0); }, false},
    {"NaN clock", [](std::string& b) { PutDouble(b, 63, kNaN); }, true},
    {"infinite pass band edge", [](std::string& b) { PutDouble(b, 31, -kInf); }, true},
    {"NaN D0 of a sampled stage", [](std::string& b) { PutDouble(b, 2619 + 8, kNaN); }, true},
    {"NaN K1 above the stage count", [](std::string& b) { PutDouble(b, 459 + 8 * 4, kNaN); }, false},
    {"unit 0", [](std::string& b) { PutDouble(b, 151, 0.0); }, true},
    {"unit 1 (Hz)", [](std::string& b) { PutDouble(b, 151, 1.0); }, false},
    {"NaN spec point of a band pass", [](std::string& b) { PutDouble(b, 2859, kNaN); }, false},
    {"NaN spec point of a non-standard design",
     [](std::string& b) {
       // The filter type changes first because the spec points count only for a non-standard
       // design; the same kind of NaN passes in the band pass case above. The offset 3339 + 40 is
       // point 6 of SpecMinAtten.
       b[17] = 0;
       PutDouble(b, 3339 + 40, kNaN);
     },
     true},
    {"NaN z value of a continuous design",
     [](std::string& b) {
       // With the data type set to continuous the z rows are not used, so a NaN in N2 of stage 1
       // is accepted. The sampled NaN D0 case above is the counterpart.
       b[29] = 0;
       PutDouble(b, 1419, kNaN);
     },
     false},
};

TEST(DesignRecord, CorruptRecordsAreRefusedWhole) {
  const std::string good = Encode(DistinctDesign(3));
  for (const Corruption& c : kCorruptions) {
    // A fresh copy for each case keeps the corruptions from adding up.
    std::string b = good;
    c.apply(b);
    DesignFileRecord r;
    r.StageCount = -7;  // must stay untouched on a refusal
    const RecordResult result = DecodeDesignRecord(b, &r);
    EXPECT_EQ(result, c.refused ? RecordResult::WrongFileType : RecordResult::Ok) << c.what;
    if (c.refused) { EXPECT_EQ(r.StageCount, -7) << c.what; }
  }
}

// ---------------------------------------------------------------- append

DesignState Continuous(int firstOrderStages, int secondOrderStages, double tag) {
  // The tag marks where a stage came from: with tag 100, stages 1 to 3 get K0 of 101, 102 and 103,
  // so a stage that lands in the wrong slot after an append shows. The data type is left as
  // ResetDesign sets it, and the Refusals cases count on that being continuous.
  DesignState d;
  ResetDesign(d);
  d.FilterType = FilterType::LowPass;
  d.Approximation = Approximation::Butterworth;
  d.FreqUnitScale = 1000;
  d.PassBandCutoff = tag;
  int i = 0;
  // Second-order stages take the low slots and first-order ones follow. Sampled and the test of
  // the stage that cannot be transformed rely on this: with one first-order stage and three
  // second-order ones, the first-order stage is number 4.
  for (int k = 0; k < secondOrderStages; ++k) d.StageOrder[++i] = 2;
  for (int k = 0; k < firstOrderStages; ++k) d.StageOrder[++i] = 1;
  d.StageCount = static_cast<std::int16_t>(i);
  d.Order = static_cast<std::int16_t>(firstOrderStages + 2 * secondOrderStages);
  for (int s = 1; s <= i; ++s) {
    d.K0[s] = tag + s;
    d.Wo[s] = 10 * tag + s;
    d.Q[s] = d.StageOrder[s] == 2 ? 0.7 : 0.0;
  }
  return d;
}

DesignFileRecord Stored(const DesignState& d, const std::string& name) {
  DesignFileRecord r = RecordFromDesign(d);
  // The name is set on the record after the conversion, so that it differs from the current
  // design's and a test can tell which of the two survives an append.
  r.FileName = name;
  return r;
}

TEST(AppendRecord, TwoStagesBehindThreeMakeOrderTen) {
  const DesignFileRecord file = Stored(Continuous(0, 3, 100), "TARGET.FIL");  // order 6, 3 stages
  DesignState current = Continuous(0, 2, 200);                                 // order 4, 2 stages
  // Filter type and method are changed on the current design only, so the expectations below show
  // which side the result takes them from.
  current.FilterType = FilterType::HighPass;
  current.SToZMethod = SToZMethod::Bilinear;
  current.FileName = "CURRENT.FIL";
  DesignFileRecord out;
  ASSERT_EQ(AppendToRecord(file, current, &out), AppendResult::Ok);
  EXPECT_EQ(out.Order, 10);
  EXPECT_EQ(out.StageCount, 5);
  // Both designs are Butterworth, yet the joined one is marked User.
  EXPECT_EQ(out.Approximation, Approximation::User);
  EXPECT_EQ(out.FilterType, FilterType::HighPass);
  EXPECT_EQ(out.SToZMethod, SToZMethod::Bilinear);
  EXPECT_EQ(out.PassBandCutoff, 200);  // the specification is the current design's
  EXPECT_EQ(out.FileName, "TARGET.FIL");  // the file keeps naming itself
  const double expectedK0[] = {101, 102, 103, 201, 202};
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(out.K0[i], expectedK0[i - 1]) << i;
    EXPECT_EQ(out.StageOrder[i], 2);
  }
}

TEST(AppendRecord, Refusals) {
  struct Case {
    const char* what;
    DesignState file, current;
    AppendResult result;
  };
  DesignState sampled = Continuous(0, 2, 1);
  sampled.DataType = DataType::Sampled;
  sampled.ClockFreq = 8000;
  // One first-order and fifteen second-order stages make order 1 + 30 = 31 in 16 stages. Adding a
  // continuous second-order stage gives order 33 and mixed data types at once, which shows that
  // the order is checked before the data types.
  DesignState sampledBig = Continuous(1, 15, 1);  // order 31
  sampledBig.DataType = DataType::Sampled;
  DesignState sampledFaster = sampled;
  sampledFaster.ClockFreq = 2 * sampled.ClockFreq;
  DesignState continuousElsewhere = Continuous(0, 2, 1);
  continuousElsewhere.ClockFreq = 12345;  // a continuous design's clock means nothing
  // One clock typed as 12.345 kHz and as 12345 Hz: the parser's rounding parts them in the
  // last digits only.
  DesignState inKilohertz = sampled, inHertz = sampled;
  std::uint8_t error = 0;
  ParseNumber("12.345", inKilohertz.ClockFreq, error);
  inKilohertz.ClockFreq *= 1000;
  ParseNumber("12345", inHertz.ClockFreq, error);
  // Guards the test itself: if both texts parsed to the same double, the case of the same clock in
  // another unit would pass even with an exact comparison and prove nothing about tolerance.
  ASSERT_NE(inKilohertz.ClockFreq, inHertz.ClockFreq);
  DesignState slightlyFaster = inHertz;
  slightlyFaster.ClockFreq = 12346;
  // The limits are order 32 and 30 stages, each tried at the limit and one above. First-order
  // stages separate the two: 16 + 15 of them exceed the stage limit while order 31 is still
  // allowed.
  const Case kCases[] = {
      {"order 33", Continuous(1, 15, 1), Continuous(0, 1, 2), AppendResult::OrderTooHigh},
      {"order 32 passes", Continuous(0, 15, 1), Continuous(0, 1, 2), AppendResult::Ok},
      {"31 first-order stages, order 31", Continuous(16, 0, 1), Continuous(15, 0, 2), AppendResult::TooManyStages},
      {"30 stages pass", Continuous(15, 0, 1), Continuous(15, 0, 2), AppendResult::Ok},
      {"sampled onto continuous", Continuous(0, 3, 1), sampled, AppendResult::MixedDataTypes},
      {"both faults report the order", sampledBig, Continuous(0, 1, 2), AppendResult::OrderTooHigh},
      {"continuous onto sampled", sampled, Continuous(0, 2, 2), AppendResult::MixedDataTypes},
      {"sampled at another clock", sampled, sampledFaster, AppendResult::OtherClock},
      {"sampled at the same clock", sampled, sampled, AppendResult::Ok},
      {"the same clock in another unit", inKilohertz, inHertz, AppendResult::Ok},
      {"a clock 1 Hz away", inKilohertz, slightlyFaster, AppendResult::OtherClock},
      {"continuous at other clocks", Continuous(0, 2, 1), continuousElsewhere, AppendResult::Ok},
  };
  for (const Case& c : kCases) {
    DesignFileRecord out;
    // A value that no append produces, so an output touched on a refusal shows.
    out.StageCount = -7;
    EXPECT_EQ(AppendToRecord(Stored(c.file, "F"), c.current, &out), c.result) << c.what;
    if (c.result != AppendResult::Ok) { EXPECT_EQ(out.StageCount, -7) << c.what; }
  }
}

// A sampled design of first- and second-order stages (low and high Q), z rows under `method`.
DesignState Sampled(SToZMethod method, double tag) {
  // Gives stages 1 to 3 of second order and stage 4 of first order. The fixed clock of 20000 lets
  // two such designs be appended without a clock mismatch.
  DesignState d = Continuous(1, 3, tag);
  d.DataType = DataType::Sampled;
  d.ClockFreq = 20000;
  d.SToZMethod = method;
  // The stages differ in numerator and Q so that the transform meets several shapes: stage 2 has a
  // K2 term, stage 3 a K1 term, and Q runs 0.8, 3.3, 5.8 and then 0 for the first-order stage. The
  // tag shifts Wo, so file and current stages have different z rows.
  for (int i = 1; i <= d.StageCount; ++i) {
    d.K2[i] = i == 2 ? 1.0 : 0.0;
    d.K1[i] = i == 3 ? 300.0 : 0.0;
    d.Q[i] = d.StageOrder[i] == 2 ? 0.8 + 2.5 * (i - 1) : 0.0;
    d.Wo[i] = 2000.0 * i + tag;
  }
  // Fills the z rows from the s rows and must run after the loop. EXPECT is used because ASSERT
  // cannot return from a function with a result.
  EXPECT_TRUE(TransformSToZ(d).ok);
  return d;
}

// Every z row of the appended record belongs to its s row under the record's method: the
// file's rows are transformed again when the file was made under another one.
TEST(AppendRecord, FileStagesTakeTheCurrentMethod) {
  struct Case {
    SToZMethod file, current;
  };
  const Case kCases[] = {
      {SToZMethod::Bilinear, SToZMethod::ForwardEuler},
      {SToZMethod::ModifiedBilinear, SToZMethod::Bilinear},
      {SToZMethod::BackwardEuler, SToZMethod::ModifiedBilinear},
      {SToZMethod::ForwardEuler, SToZMethod::BackwardEuler},
      {SToZMethod::Bilinear, SToZMethod::Bilinear},
  };
  for (const Case& c : kCases) {
    // Shows the pair of methods as two digits in a failure message, the file's first.
    SCOPED_TRACE(static_cast<int>(c.file) * 10 + static_cast<int>(c.current));
    const DesignState file = Sampled(c.file, 1);
    const DesignState current = Sampled(c.current, 2);
    DesignFileRecord out;
    ASSERT_EQ(AppendToRecord(Stored(file, "F"), current, &out), AppendResult::Ok);
    EXPECT_EQ(out.SToZMethod, c.current);
    DesignState expected;
    ApplyRecordToDesign(out, expected);
    // Transforms the whole joined design anew under the record's method, giving the reference for
    // the file's stages. The current design's stages are compared with their own source instead.
    ASSERT_TRUE(TransformSToZ(expected).ok);
    const int n = file.StageCount;
    for (int i = 1; i <= out.StageCount; ++i) {
      // The current design's own rows travel as they are.
      const DesignState& source = i <= n ? expected : current;
      // Both designs have four stages, so joined stage 6 is row 2 of the current design.
      const int row = i <= n ? i : i - n;
      const double stored[] = {out.N2[i], out.N1[i], out.N0[i], out.D2[i], out.D1[i], out.D0[i]};
      const double wanted[] = {source.N2[row], source.N1[row], source.N0[row],
                               source.D2[row], source.D1[row], source.D0[row]};
      // Exact equality is meant: the same transform on the same s values has to give the same
      // doubles.
      for (int k = 0; k < 6; ++k) EXPECT_EQ(stored[k], wanted[k]) << "stage " << i << ", z value " << k;
    }
  }
}

TEST(AppendRecord, FileStageTheCurrentMethodCannotTransformIsNamed) {
  DesignState file = Sampled(SToZMethod::Bilinear, 1);
  // A power of two makes T = 1/1024 exact, so Wo T is exactly 1 and the divisor exactly 0, not
  // merely tiny.
  file.ClockFreq = 1024;
  file.Wo[4] = 1024;  // first order: Forward Euler divides by 1 - Wo T = 0
  // The file's own bilinear method can handle this stage; only the change to Forward Euler makes
  // it fail.
  ASSERT_TRUE(TransformSToZ(file).ok);
  DesignState current = Sampled(SToZMethod::ForwardEuler, 2);
  // The clocks must match, or the append would be refused as OtherClock before it reached the
  // transform.
  current.ClockFreq = 1024;
  DesignFileRecord out;
  out.StageCount = -7;
  // Stages count from 1, so 0 cannot be mistaken for a reported stage.
  int badStage = 0;
  EXPECT_EQ(AppendToRecord(Stored(file, "F"), current, &out, &badStage), AppendResult::StageNotTransformed);
  EXPECT_EQ(badStage, 4);
  EXPECT_EQ(out.StageCount, -7);
}

// ---------------------------------------------------------------- fuzz

// Seeded mutations of good records: every result is a refusal or a design that keeps the
// record's invariants, and whatever loads can be printed and written as netlists.
TEST(DesignRecordFuzz, MutatedRecordsLoadOrAreRefused) {
  std::vector<std::string> seeds = {Encode(DistinctDesign(1)), Encode(DistinctDesign(9)),
                                    Encode(DistinctDesign(30, DataType::Continuous))};
  DesignState ns = DistinctDesign(2);
  // Makes the spec points count, so mutations there can lead to a refusal too.
  ns.FilterType = FilterType::NonStandard;
  seeds.push_back(Encode(ns));
  // A fixed seed repeats the same run, so a failure can be reproduced.
  std::mt19937 rng(20261222);
  int loaded = 0, refused = 0;
  for (int n = 0; n < 20000; ++n) {
    std::string b = seeds[rng() % seeds.size()];
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
      switch (rng() % 5) {
        case 0: b[rng() % b.size()] = static_cast<char>(rng()); break;     // any byte
        // Bytes 0 to 30 hold the name and the small codes. Values from 0 to 39 hit valid codes
        // often enough and also go past their ranges.
        case 1: b[rng() % 31] = static_cast<char>(rng() % 40); break;      // the header
        // Gives -4 to 35, which straddles both ends of the allowed 0 to 30.
        case 2: PutInt16(b, 19, static_cast<int>(rng() % 40) - 4); break;  // stage count
        case 3: {                                                          // any double
          const std::uint64_t bits = static_cast<std::uint64_t>(rng()) << 32 | rng();
          // The last possible start is 31 + 8 * 439 = 3543, so the eight bytes still end inside
          // the record.
          PutDouble(b, 31 + 8 * (rng() % 440), std::bit_cast<double>(bits));
          break;
        }
        case 4: PutInt16(b, 159 + 2 * (rng() % 30), static_cast<int>(rng() % 5)); break;
      }
    }
    // Comes after the edits, which need the full length for their fixed offsets. One record in
    // eight gets a length from 0 to 3778; bytes added beyond 3579 all have the same random value.
    if (rng() % 8 == 0) b.resize(rng() % (b.size() + 200), static_cast<char>(rng()));  // length
    DesignFileRecord r;
    const RecordResult result = DecodeDesignRecord(b, &r);
    if (result != RecordResult::Ok) {
      ++refused;
      continue;
    }
    ++loaded;
    DesignState d;
    ResetDesign(d);
    ApplyRecordToDesign(r, d);
    // The count is checked before the loop uses it as a bound on the stage slots.
    ASSERT_GE(d.StageCount, 0);
    ASSERT_LE(d.StageCount, kMaxStages);
    for (int i = 1; i <= d.StageCount; ++i) ASSERT_TRUE(d.StageOrder[i] == 1 || d.StageOrder[i] == 2);
    ASSERT_NE(d.Approximation, Approximation::None);
    ASSERT_LE(d.FileName.size(), 16u);
    if (loaded % 16 != 0) continue;  // the texts are slower than the decoder
    EXPECT_FALSE(DesignSummaryText(d, d.FileName).empty());
    // The record does not hold the circuit type, so after loading it is still the reset value and
    // has to be set before the netlists are written.
    d.CircuitType = CircuitType::SwitchedCapacitor;
    EXPECT_FALSE(KorvexNetlistText(d).empty());
    EXPECT_FALSE(SwitcapNetlistText(d).empty());
  }
  // Keeps the test from passing emptily: if the mutations were nearly all refused or nearly all
  // accepted, one of the two paths would hardly have been tried.
  EXPECT_GT(loaded, 1000);
  EXPECT_GT(refused, 1000);
}

}  // namespace
}  // namespace talverne
