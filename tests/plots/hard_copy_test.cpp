#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.h"
#include "platform/printer.h"
#include "plots/plots.h"

namespace talverne {
namespace {

constexpr char kHeader[] = "\x1B" "E" "\x1B" "*t100R" "\x1B" "&a5C" "\x1B" "*r1A";
constexpr char kTrailer[] = "\x1B" "*rB" "\x1B" "E";
constexpr std::size_t kTransfer = 6 + 80;  // ESC * b 8 0 W and the data bytes

// Data bytes of screen row y (its first transfer).
std::string RowData(const std::string& stream, int y) {
  return stream.substr(sizeof kHeader - 1 + (2 * static_cast<std::size_t>(y)) * kTransfer + 6, 80);
}

TEST(ScreenHardCopy, StreamOfA640By480Screen) {
  GraphicsDevice g;
  g.Initialize();
  const std::string s = HardCopyBytes(g);
  const std::string header = kHeader, trailer = kTrailer;
  ASSERT_EQ(s.size(), header.size() + 2 * 455 * kTransfer + trailer.size());
  EXPECT_EQ(s.substr(0, header.size()), header);
  EXPECT_EQ(s.substr(s.size() - trailer.size()), trailer);
  for (std::size_t t = 0; t < 2 * 455; ++t) {
    const std::string transfer = s.substr(header.size() + t * kTransfer, kTransfer);
    ASSERT_EQ(transfer.substr(0, 6), "\x1B*b80W") << "transfer " << t;
    ASSERT_EQ(transfer.substr(6), std::string(80, '\0')) << "a blank screen prints white";
  }
}

TEST(ScreenHardCopy, BitOrderRowsTwiceAndTheBottomLeftOut) {
  GraphicsDevice g;
  g.Initialize();
  g.SetBackgroundColor(1);  // the background still prints white
  g.PutPixel(7, 0, 14);
  g.PutPixel(8, 0, 4);
  g.PutPixel(0, 3, 127);
  g.PutPixel(639, 454, 1);
  g.PutPixel(5, 455, 15);  // in the 25 rows the notices use
  const std::string s = HardCopyBytes(g);
  const std::string row0 = RowData(s, 0);
  EXPECT_EQ(static_cast<unsigned char>(row0[0]), 0x01);  // pixel 7 is bit 0 of byte 0
  EXPECT_EQ(static_cast<unsigned char>(row0[1]), 0x80);  // pixel 8 is bit 7 of byte 1
  EXPECT_EQ(static_cast<unsigned char>(RowData(s, 3)[0]), 0x80);
  EXPECT_EQ(static_cast<unsigned char>(RowData(s, 454)[79]), 0x01);
  // The second transfer of a row repeats the first.
  const std::size_t first = sizeof kHeader - 1;
  EXPECT_EQ(s.substr(first, kTransfer), s.substr(first + kTransfer, kTransfer));
  EXPECT_EQ(s.size(), sizeof kHeader - 1 + 2 * 455 * kTransfer + sizeof kTrailer - 1);
}

TEST(ScreenHardCopy, ReadsPixelsThroughTheViewport) {
  GraphicsDevice g;
  g.Initialize();
  g.SetViewport({100, 0, 179, 479, true});  // 80 pixels wide: 10 bytes a row
  g.PutPixel(0, 0, 15);                     // absolute column 100
  const std::string s = HardCopyBytes(g);
  const std::size_t first = sizeof kHeader - 1;
  EXPECT_EQ(s.substr(first, 6), "\x1B*b10W");
  EXPECT_EQ(static_cast<unsigned char>(s[first + 6]), 0x80);
}

TEST(ScreenHardCopy, IsAHardCopyJobWithTheScreen) {
  GraphicsDevice g;
  g.Initialize();
  struct Capture : Printer {
    bool Print(const PrintJob& job, std::string*) override {
      last = job;
      return true;
    }
    PrintJob last;
  } printer;
  std::string error;
  EXPECT_TRUE(ScreenHardCopy(g, printer, &error));
  EXPECT_EQ(printer.last.kind, PrintJobKind::HardCopy);
  EXPECT_EQ(printer.last.screen, &g);  // a file job writes the PNG beside it
  EXPECT_EQ(printer.last.bytes, HardCopyBytes(g));

  MemoryPrinter failing;
  failing.fail = true;
  EXPECT_FALSE(ScreenHardCopy(g, failing, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace talverne
