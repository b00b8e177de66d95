#pragma once
// The graphics device: an in-memory 640 x 480 screen of 16 colours (standard VGA palette)
// with the drawing calls the plots use. Showing it in a terminal is the Terminal's job.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace talverne {

class Terminal;

inline constexpr int kGraphicsWidth = 640;
inline constexpr int kGraphicsHeight = 480;

enum class GraphicsFont : std::uint8_t { Default = 0, Triplex = 1 };

struct Viewport {
  int left = 0, top = 0, right = kGraphicsWidth - 1, bottom = kGraphicsHeight - 1;
  bool clip = true;
};

// The five linked adapter drivers, in the order start-up registers them.
inline constexpr std::array<std::string_view, 5> kGraphicsDriverNames = {"AT&T", "CGA", "EGA-VGA", "Hercules",
                                                                     "PC-3270"};

// Results of the device calls (GraphResult).
inline constexpr int kGraphicsOk = 0;
inline constexpr int kGraphicsInvalidDriver = -4;

class GraphicsDevice {
 public:
  GraphicsDevice();

  // Driver registration of the five linked adapters: the driver number, or negative on
  // failure (the result is also kept for GraphResult).
  int RegisterDriver(std::string_view name);
  int GraphResult() const { return result_; }
  // Makes the next RegisterDriver fail (tests of the fatal path).
  void FailNextRegistration() { failNextRegistration_ = true; }
  // Adapter "detection" and mode set; clears the screen to the background colour.
  void Initialize();
  void Close();
  bool Active() const { return active_; }

  int MaxX() const { return kGraphicsWidth - 1; }
  int MaxY() const { return kGraphicsHeight - 1; }

  // Palette entry 0 shows as this colour; the pixels themselves keep the value 0.
  void SetBackgroundColor(int color);
  int BackgroundColor() const { return background_; }
  void SetColor(int color);  // 127 = brightest colour of the mode (15)
  int Color() const { return color_; }
  // Default: the 8 x 8 bitmap font, magnified by size. Triplex: the stroked font, about
  // 8 x 11 pixels a character at size 4. Direction 0 is horizontal (the only one drawn).
  void SetTextStyle(GraphicsFont font, int direction, int size);
  // Text with its top-left corner at (x, y), in the current font and colour.
  void OutTextXY(int x, int y, std::string_view text);
  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Line(int x1, int y1, int x2, int y2);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Circle(int x, int y, int radius);  // a radius above 100000 draws nothing
  void PutPixel(int x, int y, int color);

  void SetViewport(const Viewport& v);
  Viewport GetViewport() const { return viewport_; }
  // Pixel colour at (x, y) relative to the viewport; 0 outside the screen.
  int GetPixel(int x, int y) const;

  // Whole-screen access for display, PNG and hard copy (absolute coordinates).
  std::uint8_t PixelAbsolute(int x, int y) const;
  // The colour a pixel value is shown in, as 0xRRGGBB (0 shows the background colour).
  std::uint32_t DisplayRgb(std::uint8_t pixel) const;
  const std::array<std::uint8_t, kGraphicsWidth * kGraphicsHeight>& Pixels() const { return pixels_; }
  // Bumped on every change, so a display can tell when to redraw.
  std::uint64_t Revision() const { return revision_; }

 private:
  void Plot(int x, int y);  // relative to the viewport, clipped
  void StrokeText(int x, int y, std::string_view text);
  void BitmapText(int x, int y, std::string_view text);

  std::array<std::uint8_t, kGraphicsWidth * kGraphicsHeight> pixels_{};
  bool active_ = false;
  int result_ = kGraphicsOk;
  bool failNextRegistration_ = false;
  int color_ = 15;
  int background_ = 0;
  GraphicsFont font_ = GraphicsFont::Default;
  int textSize_ = 1;
  int textDirection_ = 0;
  int curX_ = 0, curY_ = 0;
  Viewport viewport_;
  std::uint64_t revision_ = 0;
};

// The standard VGA palette, as 0xRRGGBB.
std::uint32_t VgaColor(int index);

// The 8 x 8 bitmap of a character (row 0 first, bit 7 = leftmost pixel); characters
// outside 32..126 are blank.
const std::array<std::uint8_t, 8>& DefaultFontGlyph(unsigned char c);

// Text for a graphics result.
std::string GraphErrorMsg(int result);
// Registers the five linked drivers in their order; a failure ends the program through
// GraphicsFatal.
void RegisterGraphicsDrivers(GraphicsDevice& g, Terminal& terminal);
// Restores the terminal, writes a line break, the driver name, " : ", the error text and a
// line break to standard output, and ends the program with exit code 1.
[[noreturn]] void GraphicsFatal(Terminal& terminal, std::string_view driverName, std::string_view errorText);

// Writes the graphics screen as a 640 x 480 PNG. False with a reason on failure.
bool WriteGraphicsPng(const GraphicsDevice& g, const std::string& path, std::string* error);
// The same PNG in memory, for callers that write it through a FileSystem.
bool EncodeGraphicsPng(const GraphicsDevice& g, std::string* bytes, std::string* error);

}  // namespace talverne
