// The in-memory graphics device: palette, drawing primitives, the two fonts, viewport and
// driver registration.

#include "platform/graphics.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/terminal.h"

namespace talverne {
namespace {

// Draws into a memory array of 4-bit colour numbers; nothing here puts them on a screen. The
// primitives and both text styles end in Plot, which adds the viewport origin, applies the
// clipping and stores the current colour. Colours become RGB only in DisplayRgb, where number 0
// stands for the background. The glyph pictures below are turned into a bit font at compile time,
// and both text styles read that one font. Calls that may change the picture raise revision_.
// RegisterGraphicsDrivers ends the program at the first driver name that is refused.
constexpr std::uint32_t kVgaPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// 127 stands for the brightest colour of the mode; other values wrap into the palette.
int NormalColor(int color) { return color == 127 ? 15 : (color & 0x0F); }

// Our 8 x 8 font, drawn as 5 x 8 glyphs: eight rows of five pixels ('#' set), the glyph in
// columns 1..5 of the cell. Row 7 holds the descenders.
struct GlyphPicture {
  // Index of the glyph in the finished font, so the order of the table does not matter.
  char c;
  // Exactly eight groups of five characters with one blank between them, 47 in all; ParseGlyph
  // finds pixels by position and does not check the layout.
  const char* rows;
};
constexpr GlyphPicture kGlyphPictures[] = {
    {' ', "..... ..... ..... ..... ..... ..... ..... ....."},
    {'!', "..#.. ..#.. ..#.. ..#.. ..#.. ..... ..#.. ....."},
    {'"', ".#.#. .#.#. ..... ..... ..... ..... ..... ....."},
    {'#', ".#.#. .#.#. ##### .#.#. ##### .#.#. .#.#. ....."},
    {'$', "..#.. .#### #.#.. .###. ..#.# ####. ..#.. ....."},
    {'%', "##... ##..# ...#. ..#.. .#... #..## ...## ....."},
    {'&', ".##.. #..#. #.#.. .#... #.#.# #..#. .##.# ....."},
    {'\'', "..#.. ..#.. .#... ..... ..... ..... ..... ....."},
    {'(', "...#. ..#.. .#... .#... .#... ..#.. ...#. ....."},
    {')', ".#... ..#.. ...#. ...#. ...#. ..#.. .#... ....."},
    {'*', "..... ..#.. #.#.# .###. #.#.# ..#.. ..... ....."},
    {'+', "..... ..#.. ..#.. ##### ..#.. ..#.. ..... ....."},
    {',', "..... ..... ..... ..... ..... .##.. ..#.. .#..."},
    {'-', "..... ..... ..... ##### ..... ..... ..... ....."},
    {'.', "..... ..... ..... ..... ..... .##.. .##.. ....."},
    {'/', "..... ....# ...#. ..#.. .#... #.... ..... ....."},
    {'0', ".###. #...# #..## #.#.# ##..# #...# .###. ....."},
    {'1', "..#.. .##.. ..#.. ..#.. ..#.. ..#.. .###. ....."},
    {'2', ".###. #...# ....# ...#. ..#.. .#... ##### ....."},
    {'3', "##### ...#. ..#.. ...#. ....# #...# .###. ....."},
    {'4', "...#. ..##. .#.#. #..#. ##### ...#. ...#. ....."},
    {'5', "##### #.... ####. ....# ....# #...# .###. ....."},
    {'6', "..##. .#... #.... ####. #...# #...# .###. ....."},
    {'7', "##### ....# ...#. ..#.. .#... .#... .#... ....."},
    {'8', ".###. #...# #...# .###. #...# #...# .###. ....."},
    {'9', ".###. #...# #...# .#### ....# ...#. .##.. ....."},
    {':', "..... .##.. .##.. ..... .##.. .##.. ..... ....."},
    {';', "..... .##.. .##.. ..... .##.. ..#.. .#... ....."},
    {'<', "...#. ..#.. .#... #.... .#... ..#.. ...#. ....."},
    {'=', "..... ..... ##### ..... ##### ..... ..... ....."},
    {'>', ".#... ..#.. ...#. ....# ...#. ..#.. .#... ....."},
    {'?', ".###. #...# ....# ...#. ..#.. ..... ..#.. ....."},
    {'@', ".###. #...# ....# .##.# #.#.# #.#.# .###. ....."},
    {'A', ".###. #...# #...# ##### #...# #...# #...# ....."},
    {'B', "####. #...# #...# ####. #...# #...# ####. ....."},
    {'C', ".###. #...# #.... #.... #.... #...# .###. ....."},
    {'D', "###.. #..#. #...# #...# #...# #..#. ###.. ....."},
    {'E', "##### #.... #.... ####. #.... #.... ##### ....."},
    {'F', "##### #.... #.... ####. #.... #.... #.... ....."},
    {'G', ".###. #...# #.... #.### #...# #...# .#### ....."},
    {'H', "#...# #...# #...# ##### #...# #...# #...# ....."},
    {'I', ".###. ..#.. ..#.. ..#.. ..#.. ..#.. .###. ....."},
    {'J', "..### ...#. ...#. ...#. ...#. #..#. .##.. ....."},
    {'K', "#...# #..#. #.#.. ##... #.#.. #..#. #...# ....."},
    {'L', "#.... #.... #.... #.... #.... #.... ##### ....."},
    {'M', "#...# ##.## #.#.# #.#.# #...# #...# #...# ....."},
    {'N', "#...# #...# ##..# #.#.# #..## #...# #...# ....."},
    {'O', ".###. #...# #...# #...# #...# #...# .###. ....."},
    {'P', "####. #...# #...# ####. #.... #.... #.... ....."},
    {'Q', ".###. #...# #...# #...# #.#.# #..#. .##.# ....."},
    {'R', "####. #...# #...# ####. #.#.. #..#. #...# ....."},
    {'S', ".#### #.... #.... .###. ....# ....# ####. ....."},
    {'T', "##### ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ....."},
    {'U', "#...# #...# #...# #...# #...# #...# .###. ....."},
    {'V', "#...# #...# #...# #...# #...# .#.#. ..#.. ....."},
    {'W', "#...# #...# #...# #.#.# #.#.# #.#.# .#.#. ....."},
    {'X', "#...# #...# .#.#. ..#.. .#.#. #...# #...# ....."},
    {'Y', "#...# #...# .#.#. ..#.. ..#.. ..#.. ..#.. ....."},
    {'Z', "##### ....# ...#. ..#.. .#... #.... ##### ....."},
    {'[', ".###. .#... .#... .#... .#... .#... .###. ....."},
    {'\\', "..... #.... .#... ..#.. ...#. ....# ..... ....."},
    {']', ".###. ...#. ...#. ...#. ...#. ...#. .###. ....."},
    {'^', "..#.. .#.#. #...# ..... ..... ..... ..... ....."},
    {'_', "..... ..... ..... ..... ..... ..... ..... #####"},
    {'`', ".#... ..#.. ...#. ..... ..... ..... ..... ....."},
    {'a', "..... ..... .###. ....# .#### #...# .#### ....."},
    {'b', "#.... #.... #.##. ##..# #...# #...# ####. ....."},
    {'c', "..... ..... .###. #.... #.... #...# .###. ....."},
    {'d', "....# ....# .##.# #..## #...# #...# .#### ....."},
    {'e', "..... ..... .###. #...# ##### #.... .###. ....."},
    {'f', "..##. .#..# .#... ###.. .#... .#... .#... ....."},
    {'g', "..... ..... .#### #...# #...# .#### ....# .###."},
    {'h', "#.... #.... #.##. ##..# #...# #...# #...# ....."},
    {'i', "..#.. ..... .##.. ..#.. ..#.. ..#.. .###. ....."},
    {'j', "...#. ..... ..##. ...#. ...#. ...#. #..#. .##.."},
    {'k', "#.... #.... #..#. #.#.. ##... #.#.. #..#. ....."},
    {'l', ".##.. ..#.. ..#.. ..#.. ..#.. ..#.. .###. ....."},
    {'m', "..... ..... ##.#. #.#.# #.#.# #...# #...# ....."},
    {'n', "..... ..... #.##. ##..# #...# #...# #...# ....."},
    {'o', "..... ..... .###. #...# #...# #...# .###. ....."},
    {'p', "..... ..... ####. #...# #...# ####. #.... #...."},
    {'q', "..... ..... .##.# #..## #...# .#### ....# ....#"},
    {'r', "..... ..... #.##. ##..# #.... #.... #.... ....."},
    {'s', "..... ..... .###. #.... .###. ....# ####. ....."},
    {'t', ".#... .#... ###.. .#... .#... .#..# ..##. ....."},
    {'u', "..... ..... #...# #...# #...# #..## .##.# ....."},
    {'v', "..... ..... #...# #...# #...# .#.#. ..#.. ....."},
    {'w', "..... ..... #...# #...# #.#.# #.#.# .#.#. ....."},
    {'x', "..... ..... #...# .#.#. ..#.. .#.#. #...# ....."},
    {'y', "..... ..... #...# #...# #...# .#### ....# .###."},
    {'z', "..... ..... ##### ...#. ..#.. .#... ##### ....."},
    {'{', "...#. ..#.. ..#.. .#... ..#.. ..#.. ...#. ....."},
    {'|', "..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ..#.. ....."},
    {'}', ".#... ..#.. ..#.. ...#. ..#.. ..#.. .#... ....."},
    {'~', "..... ..... .#... #.#.# ...#. ..... ..... ....."},
};

using Glyph = std::array<std::uint8_t, 8>;

// Packs a picture into one byte per row, the leftmost cell column in the top bit. A row starts
// every 6 characters, five pixels and a blank. "#...#" gives 0x40 | 0x04 = 0x44; columns 0, 6 and
// 7 stay clear and form the gap between letters.
constexpr Glyph ParseGlyph(const char* rows) {
  Glyph g{};
  for (int r = 0; r < 8; ++r) {
    std::uint8_t bits = 0;
    for (int c = 0; c < 5; ++c) {
      if (rows[r * 6 + c] == '#') bits = static_cast<std::uint8_t>(bits | (0x40 >> c));  // columns 1..5
    }
    g[static_cast<std::size_t>(r)] = bits;
  }
  return g;
}

// Characters without a picture keep an all-zero glyph: they draw nothing but still take up a full
// cell in a text.
constexpr std::array<Glyph, 256> BuildFont() {
  std::array<Glyph, 256> font{};
  for (const auto& p : kGlyphPictures) font[static_cast<unsigned char>(p.c)] = ParseGlyph(p.rows);
  return font;
}

constexpr std::array<Glyph, 256> kFont = BuildFont();

// Checks the number of pictures only; a character entered twice in place of another would still
// pass.
static_assert(sizeof(kGlyphPictures) / sizeof(kGlyphPictures[0]) == 95, "printable ASCII 32..126");

// Column 0 is the top bit. Positions outside the cell count as clear, which lets StrokeText ask
// for the neighbours of an edge pixel without tests of its own.
bool GlyphBit(const Glyph& g, int row, int col) {
  if (row < 0 || row > 7 || col < 0 || col > 7) return false;
  return (g[static_cast<std::size_t>(row)] >> (7 - col)) & 1;
}

}  // namespace

// The index wraps into the 16 colours, so 16 gives colour 0 again.
std::uint32_t VgaColor(int index) { return kVgaPalette[index & 0x0F]; }

const std::array<std::uint8_t, 8>& DefaultFontGlyph(unsigned char c) { return kFont[c]; }

GraphicsDevice::GraphicsDevice() = default;

// Returns the position of the name counted from 1, so the first driver gives 1 and not 0. The
// failure code is stored before the search, and each early or late failure simply returns it.
int GraphicsDevice::RegisterDriver(std::string_view name) {
  result_ = kGraphicsInvalidDriver;
  // The exchange clears the flag as it reads it: one registration fails, whatever its name, and
  // the next one is judged normally.
  if (std::exchange(failNextRegistration_, false)) return result_;
  for (std::size_t i = 0; i < kGraphicsDriverNames.size(); ++i) {
    if (kGraphicsDriverNames[i] == name) {
      result_ = kGraphicsOk;
      return static_cast<int>(i) + 1;
    }
  }
  return result_;
}

// Puts drawing state and picture back to their defaults, so nothing of an earlier session shows
// through. The revision goes on counting instead of restarting, otherwise a new picture could
// carry the number of an old one.
void GraphicsDevice::Initialize() {
  active_ = true;
  result_ = kGraphicsOk;
  background_ = 0;
  color_ = 15;
  font_ = GraphicsFont::Default;
  textDirection_ = 0;
  textSize_ = 1;
  viewport_ = Viewport{};
  pixels_.fill(0);
  curX_ = curY_ = 0;
  ++revision_;
}

// Pixels, colours and font settings stay as they are; only Initialize clears them.
void GraphicsDevice::Close() {
  active_ = false;
  ++revision_;
}

// No pixel is rewritten: those holding 0 take the new colour when DisplayRgb looks them up. The
// picture looks different all the same, hence the new revision.
void GraphicsDevice::SetBackgroundColor(int color) {
  background_ = NormalColor(color);
  ++revision_;
}

// Affects later drawing only, so the revision stays.
void GraphicsDevice::SetColor(int color) { color_ = NormalColor(color); }

void GraphicsDevice::SetTextStyle(GraphicsFont font, int direction, int size) {
  font_ = font;
  textDirection_ = direction;
  // The size is a factor and a loop bound in the text routines, so it is held to 1..10: 0 becomes
  // 1 and 25 becomes 10.
  textSize_ = size < 1 ? 1 : (size > 10 ? 10 : size);
}

// Takes viewport coordinates: with the left edge at 100, x = 5 lands in column 105. The right and
// bottom edges belong to the viewport. The revision is left to the callers, so that a whole shape
// need not count pixel by pixel.
void GraphicsDevice::Plot(int x, int y) {
  const int ax = viewport_.left + x;
  const int ay = viewport_.top + y;
  if (viewport_.clip && (ax < viewport_.left || ax > viewport_.right || ay < viewport_.top || ay > viewport_.bottom))
    return;
  // Needed besides the viewport test, which is skipped with clipping off and does not help when
  // the viewport itself reaches past the screen. It keeps the index below inside the array.
  if (ax < 0 || ax >= kGraphicsWidth || ay < 0 || ay >= kGraphicsHeight) return;
  pixels_[static_cast<std::size_t>(ay * kGraphicsWidth + ax)] = static_cast<std::uint8_t>(color_);
}

// Plot takes its colour from color_, so the given one is put there for a single call and the
// drawing colour restored afterwards.
void GraphicsDevice::PutPixel(int x, int y, int color) {
  const int saved = color_;
  color_ = NormalColor(color);
  Plot(x, y);
  color_ = saved;
  ++revision_;
}

void GraphicsDevice::MoveTo(int x, int y) {
  curX_ = x;
  curY_ = y;
}

// The position moves to the given end even when the line is clipped away, so a chain of calls
// continues from the right point.
void GraphicsDevice::LineTo(int x, int y) {
  Line(curX_, curY_, x, y);
  curX_ = x;
  curY_ = y;
}

namespace {
// Cuts a segment to the square [lo, hi] x [lo, hi] (Liang-Barsky); false when nothing of
// it lies inside. Only far endpoints need it: it keeps the stepping loop short.
bool ClipSegment(long long& x1, long long& y1, long long& x2, long long& y2, long long lo, long long hi) {
  // A point of the segment is start + t * (dx, dy); t0..t1 is the part still inside, at first all
  // of it.
  const double dx = static_cast<double>(x2 - x1), dy = static_cast<double>(y2 - y1);
  double t0 = 0.0, t1 = 1.0;
  // One entry per edge: left, right, top, bottom. A negative p means the segment runs inwards
  // across that edge, a positive one outwards; q is the distance of the start from the edge,
  // negative when it lies outside.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {static_cast<double>(x1 - lo), static_cast<double>(hi - x1), static_cast<double>(y1 - lo),
                       static_cast<double>(hi - y1)};
  for (int i = 0; i < 4; ++i) {
    // Parallel to this edge: either wholly outside it, or not limited by it. This also keeps the
    // division below from dividing by zero.
    if (p[i] == 0.0) {
      if (q[i] < 0.0) return false;
      continue;
    }
    // With lo = 0, hi = 100 and x from -50 to 150, the left edge gives -50 / -200 = 0.25 and the
    // right edge 150 / 200 = 0.75. The ends become -50 + 0.25 * 200 = 0 and 100.
    const double t = q[i] / p[i];
    if (p[i] < 0.0) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
  }
  // The start is copied first, because x1 and y1 are overwritten before the new end is worked out
  // from them.
  const double ax = static_cast<double>(x1), ay = static_cast<double>(y1);
  x1 = std::llround(ax + t0 * dx);
  y1 = std::llround(ay + t0 * dy);
  x2 = std::llround(ax + t1 * dx);
  y2 = std::llround(ay + t1 * dy);
  return true;
}
}  // namespace

void GraphicsDevice::Line(int x1, int y1, int x2, int y2) {
  ++revision_;
  // Both directions give the same pixels.
  if (x1 > x2 || (x1 == x2 && y1 > y2)) {
    // Which pixel a tie goes to depends on the direction of travel, so the ends are ordered left
    // to right, and top to bottom when vertical.
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  // Wide integers, since the difference of two far apart int coordinates, or twice the error term,
  // may not fit an int.
  long long ax = x1, ay = y1, bx = x2, by = y2;
  // A margin of one screen width around the origin area, in viewport coordinates. Segments within
  // it are left uncut, because rounding the cut ends can shift pixels slightly.
  const long long lo = -kGraphicsWidth, hi = 2LL * kGraphicsWidth;
  const auto outside = [&](long long v) { return v < lo || v > hi; };
  if ((outside(ax) || outside(ay) || outside(bx) || outside(by)) && !ClipSegment(ax, ay, bx, by, lo, hi)) return;
  // Bresenham.
  long long x = ax, y = ay;
  const long long dx = std::llabs(bx - ax);
  const long long dy = -std::llabs(by - ay);
  const long long sx = ax < bx ? 1 : -1;
  const long long sy = ay < by ? 1 : -1;
  // From (0,0) to (3,1): dx = 3, dy = -1, err = 2. The loop plots (0,0), (1,0), (2,1), (3,1), with
  // err at 2, 1, 3, 2.
  long long err = dx + dy;
  for (;;) {
    Plot(static_cast<int>(x), static_cast<int>(y));
    // Tested after plotting, so the end pixel is included and a line of zero length draws one dot.
    if (x == bx && y == by) break;
    // Taken once before either step: both tests must see the same value, and when both hold the
    // move is diagonal.
    const long long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

// Outline only, with both corners included. Corner pixels are drawn twice, which does no harm as
// Plot just overwrites.
void GraphicsDevice::Rectangle(int x1, int y1, int x2, int y2) {
  Line(x1, y1, x2, y1);
  Line(x2, y1, x2, y2);
  Line(x2, y2, x1, y2);
  Line(x1, y2, x1, y1);
}

void GraphicsDevice::Circle(int cx, int cy, int radius) {
  ++revision_;
  // Circles are not cut beforehand as lines are, so the loop grows with the radius; the upper
  // limit bounds it. Radius 0 is allowed and draws the centre.
  if (radius < 0 || radius > 100000) return;
  // Midpoint circle, eight octants at a time.
  int x = radius, y = 0;
  // The sign of err tells whether x can stay or must step inwards. Radius 3 starts at -2 and
  // visits (3,0), (3,1), (2,2), with err at -2, 1, 2; the mirrored points complete the circle.
  int err = 1 - radius;
  while (x >= y) {
    const int pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
    for (const auto& p : pts) Plot(cx + p[0], cy + p[1]);
    // y moves before the error is updated, since both formulas below use the new y.
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
}

// x and y give the top left of the first character. The current position used by LineTo is neither
// read nor moved.
void GraphicsDevice::OutTextXY(int x, int y, std::string_view text) {
  ++revision_;
  if (font_ == GraphicsFont::Triplex) {
    StrokeText(x, y, text);
  } else {
    BitmapText(x, y, text);
  }
}

// Enlarges each set bit to a block of s by s pixels. Clear bits are skipped, so what lies beneath
// the text stays visible. At size 2 the third character starts 2 * 8 * 2 = 32 pixels to the right
// of x.
void GraphicsDevice::BitmapText(int x, int y, std::string_view text) {
  const int s = textSize_;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Through unsigned char, as a plain char above 127 may be negative and would index outside the
    // font.
    const Glyph& g = kFont[static_cast<unsigned char>(text[i])];
    const int ox = x + static_cast<int>(i) * 8 * s;
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        if (!GlyphBit(g, r, c)) continue;
        for (int dy = 0; dy < s; ++dy)
          for (int dx = 0; dx < s; ++dx) Plot(ox + c * s + dx, y + r * s + dy);
      }
    }
  }
}

// Our stroked font traces the bitmap glyphs: neighbouring pixels of a glyph are joined by
// line strokes (diagonals only where no straight path joins them), drawn at a
// third of the text size in pixels per grid step, so size 4 gives an 8-pixel advance.
void GraphicsDevice::StrokeText(int x, int y, std::string_view text) {
  const double unit = textSize_ / 3.0;
  // Each grid step is rounded from the origin instead of adding up rounded steps, so strokes that
  // share a grid point meet in the same pixel. At size 4 the steps 0, 1, 2, 3 fall on 0, 1, 3, 4.
  auto px = [&](int origin, int step) { return origin + static_cast<int>(std::lround(step * unit)); };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const Glyph& g = kFont[static_cast<unsigned char>(text[i])];
    // The subtraction puts glyph column 1 exactly on x: at size 4 the cell starts one pixel to the
    // left and column 1 lies one pixel in.
    const int ox = x + static_cast<int>(std::lround(static_cast<double>(i) * 6.0 * unit)) -
                   static_cast<int>(std::lround(unit));  // glyph columns start at 1
    for (int r = 0; r < 8; ++r) {
      for (int c = 0; c < 8; ++c) {
        if (!GlyphBit(g, r, c)) continue;
        // Strokes go only right and down from here; a left or upper neighbour has already drawn
        // the shared one. Those two are looked up just for the diagonal and lone-dot tests.
        const bool right = GlyphBit(g, r, c + 1), down = GlyphBit(g, r + 1, c), left = GlyphBit(g, r, c - 1);
        const bool up = GlyphBit(g, r - 1, c);
        bool joined = right || down || left || up;
        if (right) Line(px(ox, c), px(y, r), px(ox, c + 1), px(y, r));
        if (down) Line(px(ox, c), px(y, r), px(ox, c), px(y, r + 1));
        if (GlyphBit(g, r + 1, c + 1) && !right && !down) {
          Line(px(ox, c), px(y, r), px(ox, c + 1), px(y, r + 1));
          joined = true;
        }
        if (GlyphBit(g, r + 1, c - 1) && !left && !down) {
          Line(px(ox, c), px(y, r), px(ox, c - 1), px(y, r + 1));
          joined = true;
        }
        // Linked from the row above, whose pixels were handled earlier, so no separate dot is
        // needed.
        if (GlyphBit(g, r - 1, c - 1) || GlyphBit(g, r - 1, c + 1)) joined = true;
        // A pixel with no neighbour gets no stroke and would vanish, such as the dot of '!' or
        // 'i'.
        if (!joined) Plot(px(ox, c), px(y, r));
      }
    }
  }
}

// Must agree with the advance used in drawing: 2 * size per character for the stroked font, 8 *
// size for the bitmap one. Three characters take 24 pixels in the stroked font at size 4. The gap
// after the last character is counted, and an empty text gives 0.
int GraphicsDevice::TextWidth(std::string_view text) const {
  const int n = static_cast<int>(text.size());
  if (font_ == GraphicsFont::Triplex) return static_cast<int>(std::lround(n * 6.0 * textSize_ / 3.0));
  return n * 8 * textSize_;
}

// The same for any text, as all eight rows count, descenders included. The stroked font at size 4
// gives 32 / 3, rounded to 11.
int GraphicsDevice::TextHeight(std::string_view) const {
  if (font_ == GraphicsFont::Triplex) return static_cast<int>(std::lround(8.0 * textSize_ / 3.0));
  return 8 * textSize_;
}

// Coordinates start afresh at the new top left corner, so the old current position would point
// elsewhere. Pixels already drawn stay where they are.
void GraphicsDevice::SetViewport(const Viewport& v) {
  viewport_ = v;
  curX_ = curY_ = 0;
}

// Viewport coordinates, but without its clipping: a point outside the viewport and on the screen
// still returns its pixel.
int GraphicsDevice::GetPixel(int x, int y) const { return PixelAbsolute(viewport_.left + x, viewport_.top + y); }

std::uint8_t GraphicsDevice::PixelAbsolute(int x, int y) const {
  // Off the screen reads as 0, the same value as a background pixel.
  if (x < 0 || x >= kGraphicsWidth || y < 0 || y >= kGraphicsHeight) return 0;
  return pixels_[static_cast<std::size_t>(y * kGraphicsWidth + x)];
}

std::uint32_t GraphicsDevice::DisplayRgb(std::uint8_t pixel) const {
  // A pixel drawn in colour 0 is therefore not fixed black: with the background set to 1 it shows
  // as 0x0000AA.
  return pixel == 0 ? VgaColor(background_) : VgaColor(pixel);
}

std::string GraphErrorMsg(int result) {
  switch (result) {
    case kGraphicsOk:
      return "No error";
    case kGraphicsInvalidDriver:
      return "Invalid device driver file";
    default:
      return "Graphics error (" + std::to_string(result) + ")";
  }
}

void RegisterGraphicsDrivers(GraphicsDevice& g, Terminal& terminal) {
  for (std::string_view name : kGraphicsDriverNames) {
    // GraphicsFatal does not return, so the loop never passes a refused driver, and the message is
    // made from the result of that very registration.
    if (g.RegisterDriver(name) < 0) GraphicsFatal(terminal, name, GraphErrorMsg(g.GraphResult()));
  }
}

void GraphicsFatal(Terminal& terminal, std::string_view driverName, std::string_view errorText) {
  // Done explicitly and before any output: std::exit does not destroy local objects, so no
  // destructor of a Terminal on the stack would do it later.
  terminal.Shutdown();
  std::string message = "\n";
  message.append(driverName);
  message += " : ";
  message.append(errorText);
  message += "\n";
  // Written by length, because a string_view need not end in a zero byte.
  std::fwrite(message.data(), 1, message.size(), stdout);
  std::fflush(stdout);
  std::exit(1);
}

}  // namespace talverne
