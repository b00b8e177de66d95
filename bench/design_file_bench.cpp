// Saving and loading a full 30-stage sampled design: the record alone, through the memory
// file system, and to disk (temporary file, fsync and rename included).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/design_file.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/memory_terminal.h"
#include "platform/platform.h"
#include "platform/printer.h"
#include "platform/text_kit.h"
#include "ui/commands.h"

namespace talverne {
namespace {

// Fills the record by hand instead of running a synthesis, so the timings below cover only the
// file path. Thirty second-order stages give the order 60, and most table entries grow with i, so
// stages differ.
DesignState FullDesign() {
  DesignState d;
  ResetDesign(d);
  d.FileName = "FULL30.FIL";
  d.FilterType = FilterType::BandPass;
  d.Approximation = Approximation::Elliptic;
  d.DataType = DataType::Sampled;
  d.StageCount = 30;
  d.Order = 60;
  d.ClockFreq = 100000;
  for (int i = 1; i <= 30; ++i) {
    // Stages count from 1 here, so slot 30 is the last one filled.
    d.StageOrder[i] = 2;
    d.K2[i] = 0.1 * i, d.K1[i] = 0.2 * i, d.K0[i] = 1e7 * i, d.Q[i] = 0.5 + i, d.Wo[i] = 1000.0 * i;
    d.N2[i] = 0.01 * i, d.N1[i] = 0.02 * i, d.N0[i] = 0.03 * i, d.D2[i] = 1, d.D1[i] = -1.9, d.D0[i] = 0.95;
  }
  return d;
}

// Members are initialised in declaration order: terminal and files must stand before kit, and kit,
// graphics and printer before platform, which is built from them.
struct MemoryPlatform {
  MemoryTerminal terminal;
  MemoryFileSystem files;
  MemoryPrinter printer;
  GraphicsDevice graphics;
  TextKit kit{terminal, files};
  Platform platform{kit, graphics, printer, files};
};

void BM_EncodeRecord30(benchmark::State& state) {
  const DesignState d = FullDesign();
  // Building the record from the design is timed together with its encoding.
  for (auto _ : state) benchmark::DoNotOptimize(EncodeDesignRecord(RecordFromDesign(d)));
}
BENCHMARK(BM_EncodeRecord30);

void BM_DecodeRecord30(benchmark::State& state) {
  // The bytes are encoded once, outside the timing.
  const std::string bytes = EncodeDesignRecord(RecordFromDesign(FullDesign()));
  for (auto _ : state) {
    DesignFileRecord r;
    benchmark::DoNotOptimize(DecodeDesignRecord(bytes, &r));
    // A new record and design each time, so their construction counts in the figure.
    DesignState d;
    ApplyRecordToDesign(r, d);
    benchmark::DoNotOptimize(d.K0[30]);
  }
}
BENCHMARK(BM_DecodeRecord30);

void BM_SaveLoadMemory30(benchmark::State& state) {
  MemoryPlatform m;
  DesignState d = FullDesign();
  for (auto _ : state) {
    SaveDesign(d, m.platform, "FULL30.FIL");
    DesignState e;
    // Loading goes into a freshly reset design, so d stays the unchanged source of every save.
    ResetDesign(e);
    LoadDesign(e, m.platform, "FULL30.FIL");
    benchmark::DoNotOptimize(e.Wo[30]);
  }
}
BENCHMARK(BM_SaveLoadMemory30);

void BM_SaveLoadDisk30(benchmark::State& state) {
  std::string dir = (std::filesystem::temp_directory_path() / "talverne-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, hence the writable dir.data(); the path built below needs
  // the finished name.
  if (::mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  MemoryPlatform m;
  DiskFileSystem disk;
  // Same kit, graphics and printer as the memory case, with only the file system passed to
  // Platform exchanged for the disk.
  Platform p{m.kit, m.graphics, m.printer, disk};
  DesignState d = FullDesign();
  const std::string path = dir + "/FULL30.FIL";
  for (auto _ : state) {
    SaveDesign(d, p, path);
    DesignState e;
    ResetDesign(e);
    LoadDesign(e, p, path);
    benchmark::DoNotOptimize(e.Wo[30]);
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveLoadDisk30)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace talverne
