/*
 * Draws on a GraphicsDevice and reads the pixels back, then checks the fonts, driver registration
 * and PNG output in the same manner. Most tests take an initialized device from Fresh, draw, and
 * compare SetPixels with the expected coordinates. SetPixels works in absolute screen positions
 * while GetPixel is relative to the current viewport, so the two agree only while the viewport
 * starts at the screen's corner. Driver registration also needs a terminal, which a silent stub
 * supplies because the failure path shuts it down and ends the process.
 */
#include "platform/graphics.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "platform/terminal.h"

namespace talverne {
namespace {

// Pairs are (x, y). A set drops colours and repeated drawing, so tests that care about colour read
// the pixel as well.
std::set<std::pair<int, int>> SetPixels(const GraphicsDevice& g) {
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < kGraphicsHeight; ++y)
    for (int x = 0; x < kGraphicsWidth; ++x)
      if (g.PixelAbsolute(x, y) != 0) s.insert({x, y});
  return s;
}

GraphicsDevice Fresh() {
  GraphicsDevice g;
  g.Initialize();
  return g;
}

TEST(GraphicsDevice, InitializeGivesABlank640By480Screen) {
  GraphicsDevice g;
  // Done before Initialize: whatever this leaves behind must be gone by the empty check below.
  g.PutPixel(3, 3, 5);
  g.Initialize();
  EXPECT_TRUE(g.Active());
  EXPECT_EQ(g.MaxX(), 639);
  EXPECT_EQ(g.MaxY(), 479);
  EXPECT_TRUE(SetPixels(g).empty());
  g.Close();
  EXPECT_FALSE(g.Active());
}

TEST(GraphicsDevice, Colour127IsTheBrightestColour) {
  GraphicsDevice g = Fresh();
  g.SetColor(127);
  EXPECT_EQ(g.Color(), 15);
  g.Line(0, 0, 0, 0);
  EXPECT_EQ(g.GetPixel(0, 0), 15);
  g.SetColor(14);
  EXPECT_EQ(g.Color(), 14);
}

TEST(GraphicsDevice, BackgroundColourShowsForPixelValueZeroOnly) {
  GraphicsDevice g = Fresh();
  g.SetBackgroundColor(1);
  // Red is in the high byte and blue in the low one.
  EXPECT_EQ(g.DisplayRgb(0), 0x0000AAu);
  EXPECT_EQ(g.DisplayRgb(4), 0xAA0000u);
  EXPECT_EQ(g.DisplayRgb(15), 0xFFFFFFu);
  EXPECT_EQ(g.GetPixel(100, 100), 0);  // the stored value stays 0: the hard copy prints it white
}

TEST(GraphicsDevice, LinesFollowBresenhamWithBothEnds) {
  struct Case {
    int x1, y1, x2, y2;
    std::set<std::pair<int, int>> pixels;
  };
  // The 4 by 2 line passes halfway between rows at x = 1 (y = 0.5) and x = 3 (y = 1.5). Both ties
  // go to the larger y, whichever end the line starts from.
  const Case cases[] = {
      {2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
      {7, 9, 7, 6, {{7, 6}, {7, 7}, {7, 8}, {7, 9}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {4, 2, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},  // the same both ways
      {5, 5, 5, 5, {{5, 5}}},
  };
  for (const Case& c : cases) {
    GraphicsDevice g = Fresh();
    g.Line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(SetPixels(g), c.pixels) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
  }
}

TEST(GraphicsDevice, MoveToLineToAndRectangle) {
  GraphicsDevice g = Fresh();
  g.MoveTo(10, 10);
  // LineTo also moves the current position, so the next call starts at (12, 10). That shared pixel
  // counts once in the set.
  g.LineTo(12, 10);
  g.LineTo(12, 11);
  EXPECT_EQ(SetPixels(g), (std::set<std::pair<int, int>>{{10, 10}, {11, 10}, {12, 10}, {12, 11}}));

  GraphicsDevice r = Fresh();
  r.SetColor(4);
  // Both corners belong to the shape: columns 20 to 23 and rows 30 to 32 hold 12 pixels, less the
  // interior two.
  r.Rectangle(20, 30, 23, 32);
  const auto px = SetPixels(r);
  EXPECT_EQ(px.size(), 10u);  // the border of a 4 x 3 box
  EXPECT_EQ(r.GetPixel(20, 30), 4);
  EXPECT_EQ(r.GetPixel(23, 32), 4);
  EXPECT_EQ(r.GetPixel(21, 31), 0);
}

TEST(GraphicsDevice, CircleHasItsRadiusAndNoCentre) {
  GraphicsDevice g = Fresh();
  g.Circle(100, 100, 3);
  // The four extremes are checked by themselves because the distance loop below would pass on an
  // empty screen.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{103, 100}, {97, 100}, {100, 103}, {100, 97}})
    EXPECT_NE(g.GetPixel(x, y), 0) << x << "," << y;
  EXPECT_EQ(g.GetPixel(100, 100), 0);
  for (auto [x, y] : SetPixels(g)) {
    const double r = std::hypot(x - 100, y - 100);
    // The slack allows for rounding to whole pixels: an offset of (2, 2) is 2.83 away and passes,
    // (1, 2) is 2.24 away and fails.
    EXPECT_NEAR(r, 3.0, 0.6);
  }
  GraphicsDevice huge = Fresh();
  huge.Circle(320, 240, 2000000000);  // far beyond the screen: nothing, and at once
  EXPECT_TRUE(SetPixels(huge).empty());
}

TEST(GraphicsDevice, ViewportOffsetsClipsAndReadsBackRelative) {
  GraphicsDevice g = Fresh();
  // The right and bottom edges are inclusive. The line runs from absolute column 90 to 300, and
  // only 100 to 199 may light.
  g.SetViewport({100, 50, 199, 149, true});
  g.Line(-10, 0, 200, 0);
  EXPECT_EQ(g.PixelAbsolute(100, 50), 15);
  EXPECT_EQ(g.PixelAbsolute(199, 50), 15);
  EXPECT_EQ(g.PixelAbsolute(99, 50), 0);
  EXPECT_EQ(g.PixelAbsolute(200, 50), 0);
  EXPECT_EQ(g.GetPixel(0, 0), 15);
  EXPECT_EQ(g.GetPixel(99, 0), 15);
  EXPECT_EQ(g.GetPixel(-1, 0), 0);
  g.SetViewport({});
  EXPECT_EQ(g.GetPixel(100, 50), 15);
  EXPECT_EQ(g.GetPixel(-5, 700), 0);  // outside the screen reads as 0
}

TEST(GraphicsDevice, FarEndpointsDrawOnlyTheVisiblePart) {
  GraphicsDevice g = Fresh();
  // The ends are 4000000000 apart, more than a 32-bit int holds, so the drawing code cannot take
  // their difference in int.
  g.Line(-2000000000, 10, 2000000000, 10);
  // Wholly above the screen. Clamping its ends instead of rejecting it would light (5, 0) and make
  // the count 641.
  g.Line(5, -2000000000, 5, -1000000000);
  const auto px = SetPixels(g);
  EXPECT_TRUE(px.count({0, 10}) && px.count({639, 10}));
  EXPECT_EQ(px.size(), 640u);
}

TEST(DefaultFont, EveryPrintableCharacterHasAGlyph) {
  for (int c = 33; c <= 126; ++c) {
    const auto& glyph = DefaultFontGlyph(static_cast<unsigned char>(c));
    int bits = 0;
    for (auto row : glyph) bits += __builtin_popcount(row);
    EXPECT_GT(bits, 0) << "character " << c;
    // Bits 7 and 0 are the outer columns of the 8-pixel cell. Keeping them clear separates
    // neighbouring characters.
    for (auto row : glyph) EXPECT_EQ(row & 0x81, 0) << "character " << c << " leaves its cell margins";
  }
  for (auto row : DefaultFontGlyph(' ')) EXPECT_EQ(row, 0);
  EXPECT_NE(DefaultFontGlyph('A'), DefaultFontGlyph('B'));
  EXPECT_NE(DefaultFontGlyph('l'), DefaultFontGlyph('1'));
}

TEST(DefaultFont, TextIsDrawnFromItsTopLeftCorner) {
  GraphicsDevice g = Fresh();
  g.SetColor(14);
  g.OutTextXY(10, 20, "AB");
  for (int ch = 0; ch < 2; ++ch) {
    const auto& glyph = DefaultFontGlyph(static_cast<unsigned char>("AB"[ch]));
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) {
        // The high bit is the leftmost column, so a row of 0x40 lights only c = 1.
        const int expected = (glyph[r] >> (7 - c)) & 1 ? 14 : 0;
        EXPECT_EQ(g.GetPixel(10 + 8 * ch + c, 20 + r), expected) << ch << " " << r << " " << c;
      }
  }
  EXPECT_EQ(g.TextWidth("AB"), 16);
  EXPECT_EQ(g.TextHeight("AB"), 8);
}

TEST(StrokedFont, CaptionsStayInsideTheirTextBox) {
  GraphicsDevice g = Fresh();
  g.SetTextStyle(GraphicsFont::Triplex, 0, 4);
  const std::string text = "Plots are scaled to fit the screen";
  // The pole-zero plot puts this caption at the same spot: 639 / 3.37 and 479 / 12.97 truncate to
  // 189 and 36.
  g.OutTextXY(189, 36, text);
  const auto px = SetPixels(g);
  ASSERT_FALSE(px.empty());
  const int w = g.TextWidth(text), h = g.TextHeight(text);
  EXPECT_EQ(w, 8 * 34);
  for (auto [x, y] : px) {
    EXPECT_GE(x, 189);
    EXPECT_LT(x, 189 + w);
    EXPECT_GE(y, 36);
    EXPECT_LE(y, 36 + h);
  }
  // Strokes, not a magnified bitmap: the stroked "I" is joined lines of one pixel.
  GraphicsDevice b = Fresh();
  b.SetTextStyle(GraphicsFont::Triplex, 0, 4);
  b.OutTextXY(0, 0, "I");
  EXPECT_NE(SetPixels(b), SetPixels([] {
              GraphicsDevice d = Fresh();
              d.OutTextXY(0, 0, "I");
              return d;
            }()));
}

struct SilentTerminal : Terminal {
  void PresentText(const ScreenBuffer&, const CursorState&) override {}
  void PresentGraphics(const GraphicsDevice&) override {}
  bool KeyPressed() override { return false; }
  Key ReadKey() override { return 0; }
  void Delay(int) override {}
  void Sound(int) override {}
  void NoSound() override {}
  // Leaves a mark in the error stream so the death test can see that the terminal was shut down.
  void Shutdown() override { std::fputs("[shutdown]", stderr); }
};

TEST(GraphicsDrivers, TheFiveDriversRegisterInOrder) {
  GraphicsDevice g;
  int n = 0;
  for (auto name : kGraphicsDriverNames) {
    // Ids start above 0 and rise. The second call asks for the same name again, so repeating a
    // registration has to succeed too.
    EXPECT_GT(g.RegisterDriver(name), n);
    n = g.RegisterDriver(name);
    EXPECT_EQ(g.GraphResult(), kGraphicsOk);
  }
  EXPECT_LT(g.RegisterDriver("SVGA"), 0);
  EXPECT_EQ(g.GraphResult(), kGraphicsInvalidDriver);
  SilentTerminal t;
  RegisterGraphicsDrivers(g, t);  // all five succeed: returns
}

TEST(GraphicsDriversDeathTest, AFailedRegistrationEndsTheProgram) {
  // This style runs the test binary afresh for the child process instead of continuing from a
  // plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only standard error is matched, hence the dup2. The flush comes first because text still
  // buffered would land ahead of [shutdown] and break the anchored pattern.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);  // the message goes to standard output; read it here
        GraphicsDevice g;
        g.FailNextRegistration();
        SilentTerminal t;
        RegisterGraphicsDrivers(g, t);
      },
      testing::ExitedWithCode(1), "^\\[shutdown\\]\nAT&T : Invalid device driver file\n");
}

TEST(GraphicsPng, WritesTheScreenAsShown) {
  GraphicsDevice g = Fresh();
  g.SetBackgroundColor(1);
  g.SetColor(14);
  g.Line(5, 7, 5, 7);
  // The process id keeps test runs going on at the same time from sharing a file.
  const std::string path = std::filesystem::temp_directory_path() / ("talverne_png_" + std::to_string(getpid()) + ".png");
  std::string error;
  ASSERT_TRUE(WriteGraphicsPng(g, path, &error)) << error;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  // Must be set before PNG_IMAGE_SIZE, which works out the buffer size from the format as well as
  // the dimensions.
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  auto at = [&](int x, int y) {
    // Rows are packed without padding, three bytes a pixel: (5, 7) starts at (7 * 640 + 5) * 3 =
    // 13455.
    const std::size_t i = (static_cast<std::size_t>(y) * 640 + x) * 3;
    return (rgb[i] << 16) | (rgb[i + 1] << 8) | rgb[i + 2];
  };
  EXPECT_EQ(at(5, 7), 0xFFFF55);
  EXPECT_EQ(at(0, 0), 0x0000AA);
  std::filesystem::remove(path);

  EXPECT_FALSE(WriteGraphicsPng(g, "/nonexistent-dir/x.png", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace talverne
