#pragma once
// The graphics device: an in-memory 640 x 480 screen of 16 colours (standard VGA palette)
// with the drawing calls the plots use. Showing it in a terminal is the Terminal's job.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace talverne {

inline constexpr int kGraphicsWidth = 640;
inline constexpr int kGraphicsHeight = 480;

enum class GraphicsFont : std::uint8_t { Default = 0, Triplex = 1 };

struct Viewport {
  int left = 0, top = 0, right = kGraphicsWidth - 1, bottom = kGraphicsHeight - 1;
  bool clip = true;
};

class GraphicsDevice {
 public:
  GraphicsDevice();

  // Driver registration of the five linked adapters; negative on failure.
  int RegisterDriver(std::string_view name);
  // Adapter "detection" and mode set; clears the screen to the background colour.
  void Initialize();
  void Close();
  bool Active() const { return active_; }

  int MaxX() const { return kGraphicsWidth - 1; }
  int MaxY() const { return kGraphicsHeight - 1; }

  void SetBackgroundColor(int color);
  void SetColor(int color);  // 127 = brightest colour of the mode (15)
  int Color() const { return color_; }
  void ClearDevice();
  void SetTextStyle(GraphicsFont font, int direction, int size);
  // Text with its top-left corner at (x, y), in the current font and colour.
  void OutTextXY(int x, int y, std::string_view text);
  int TextWidth(std::string_view text) const;
  int TextHeight(std::string_view text) const;

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Line(int x1, int y1, int x2, int y2);
  void Rectangle(int x1, int y1, int x2, int y2);
  void Circle(int x, int y, int radius);
  void PutPixel(int x, int y, int color);

  void SetViewport(const Viewport& v);
  Viewport GetViewport() const { return viewport_; }
  // Pixel colour at (x, y) relative to the viewport; 0 outside the screen.
  int GetPixel(int x, int y) const;

  // Whole-screen access for display, PNG and hard copy (absolute coordinates).
  std::uint8_t PixelAbsolute(int x, int y) const;
  const std::array<std::uint8_t, kGraphicsWidth * kGraphicsHeight>& Pixels() const { return pixels_; }
  // Bumped on every change, so a display can tell when to redraw.
  std::uint64_t Revision() const { return revision_; }

 private:
  std::array<std::uint8_t, kGraphicsWidth * kGraphicsHeight> pixels_{};
  bool active_ = false;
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

// Writes the graphics screen as a 640 x 480 PNG. False with a reason on failure.
bool WriteGraphicsPng(const GraphicsDevice& g, const std::string& path, std::string* error);

}  // namespace talverne
