// The pole-zero plot: the roots of every stage in the s or z plane, scaled so that the
// farthest root lies on a fixed radius, with the unit circle in the z plane.

#include <cmath>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "plots/plot_screen.h"
#include "plots/plots.h"
#include "ui/commands.h"
#include "ui/dialogs.h"

namespace talverne {
namespace {

struct Root {
  long double re, im;
  bool pole;
};

// Both roots of every stage's denominator and numerator. Roots without a value (a stage
// that divides by zero) are left out.
std::vector<Root> StageRoots(const DesignState& d) {
  std::vector<Root> roots;
  auto add = [&](const QuadRoots& r, bool pole) {
    for (const Root& root : {Root{r.re1, r.im1, pole}, Root{r.re2, r.im2, pole}}) {
      if (std::isfinite(root.re) && std::isfinite(root.im)) roots.push_back(root);
    }
  };
  const bool zPlane = d.PoleZeroDomain == 1;
  const int count = d.StageCount < 0 ? 0 : (d.StageCount > kMaxStages ? kMaxStages : d.StageCount);
  for (int i = 1; i <= count; ++i) {
    const int order = d.StageOrder[i];
    if (zPlane) {
      // The stage's own D2: stages normalized with D0 = 1 have D2 != 1.
      add(QuadraticRoots(order, d.D2[i], d.D1[i], d.D0[i]), true);
      add(QuadraticRoots(order, d.N2[i], d.N1[i], d.N0[i]), false);
    } else {
      const long double Wo = d.Wo[i];
      if (order == 1) {
        add(QuadraticRoots(1, 0, 1, Wo), true);
      } else {
        add(QuadraticRoots(2, 1, Wo / d.Q[i], Wo * Wo), true);
      }
      add(QuadraticRoots(order, d.K2[i], d.K1[i], d.K0[i]), false);
    }
  }
  return roots;
}

void DrawLayout(GraphicsDevice& g, Command command) {
  g.OutTextXY(XAt(g, 2.22), YAt(g, 48), " PZ PLOT ");
  g.OutTextXY(XAt(g, 1.97), YAt(g, 8), "Imag.");
  g.OutTextXY(XAt(g, 1.12), YAt(g, 2.03), "Real");
  g.OutTextXY(XAt(g, 3.37), YAt(g, 12.97), "Plots are scaled to fit the screen");
  if (command == Command::SPoleZero) g.OutTextXY(XAt(g, 1.28), YAt(g, 6), "S Domain");
  if (command == Command::ZPoleZero) g.OutTextXY(XAt(g, 13.06), YAt(g, 6), "Z Domain");
  // Axes, each two adjacent lines.
  g.Line(XAt(g, 2), YAt(g, 8.276), XAt(g, 2), YAt(g, 1.09));
  g.Line(XAt(g, 1.995), YAt(g, 8.276), XAt(g, 1.995), YAt(g, 1.09));
  g.Line(XAt(g, 22.9), YAt(g, 1.93), XAt(g, 1.06), YAt(g, 1.93));
  g.Line(XAt(g, 22.9), YAt(g, 1.92), XAt(g, 1.06), YAt(g, 1.92));
  g.SetColor(4);
  g.Rectangle(XAt(g, 32), YAt(g, 9.6), XAt(g, 1.03), YAt(g, 1.067));
  g.Rectangle(XAt(g, 37.65), YAt(g, 10.21), XAt(g, 1.03) + 3, YAt(g, 1.067) + 3);
  g.SetColor(14);
  g.OutTextXY(XAt(g, 9.1), YAt(g, 1.04), "(ESC)");
  g.OutTextXY(XAt(g, 1.09), YAt(g, 1.04), "(F1)");
  g.SetColor(127);
  g.OutTextXY(XAt(g, 21.33), YAt(g, 1.04), "Exit");
  g.OutTextXY(XAt(g, 1.33), YAt(g, 1.04), "Print Screen");
}

void DrawRoots(GraphicsDevice& g, const DesignState& d) {
  const int xc = static_cast<int>(g.MaxX() / 2.0);
  const int yc = static_cast<int>(g.MaxY() / 1.9277);
  const long double R = yc - 65;
  const std::vector<Root> roots = StageRoots(d);
  long double M = 0;
  for (const Root& r : roots) M = std::fmax(M, std::hypot(r.re, r.im));
  // Every root at the origin leaves no scale: the axes and captions stand alone.
  if (!(M > 0)) return;
  for (const Root& r : roots) {
    const int x = xc + static_cast<int>(std::nearbyint(R * r.re / M));
    const int y = yc + static_cast<int>(std::nearbyint(R * r.im / M));
    if (x == xc && y == yc) continue;  // hides the empty second root of first-order stages
    if (r.pole) {
      g.Line(x + 3, y + 3, x - 3, y - 3);
      g.Line(x - 3, y + 3, x + 3, y - 3);
    } else {
      g.Circle(x, y, 3);
    }
  }
  if (d.PoleZeroDomain == 1) {
    const long double radius = std::nearbyint(R / M);
    if (radius <= 100000) g.Circle(xc, yc, static_cast<int>(radius));
  }
}

void PrintingBox(GraphicsDevice& g, const char* text) {
  g.SetColor(10);
  g.Rectangle(XAt(g, 3.05), YAt(g, 1.04), XAt(g, 1.5), YAt(g, 1.01));
  g.Rectangle(XAt(g, 3.03), YAt(g, 1.04), XAt(g, 1.5), YAt(g, 1.006));
  g.OutTextXY(XAt(g, 2.88), YAt(g, 1.03), text);
}

void EraseWaitingBox(GraphicsDevice& g) {
  for (int k = 1; k <= 10; ++k) g.Rectangle(XAt(g, 3.06) + k, YAt(g, 1.04) + k, XAt(g, 1.5) - k, YAt(g, 1.006) - k);
}

void EraseFinishedBox(GraphicsDevice& g) {
  for (int k = 1; k <= 12; ++k) g.Rectangle(XAt(g, 3.09) + k, YAt(g, 1.05) + k, XAt(g, 1.49) - k, g.MaxY() - k);
}

}  // namespace

QuadRoots QuadraticRoots(int order, long double a, long double b, long double c) {
  QuadRoots r;
  if (a == 0) order = 1;
  if (order == 1) {
    r.re1 = b != 0 ? -c / b : 0;
    return r;
  }
  const long double d = 4 * a * c;
  if (d >= b * b) {
    r.re1 = r.re2 = -b / (2 * a);
    r.im1 = std::sqrt(d - b * b) / (2 * a);
    r.im2 = -r.im1;
  } else {
    r.re1 = (std::sqrt(b * b - d) - b) / (2 * a);
    r.re2 = (-b - std::sqrt(b * b - d)) / (2 * a);
  }
  return r;
}

void PoleZeroPlot(const DesignState& d, Platform& p, Command command) {
  GraphicsDevice& g = p.graphics;
  g.Initialize();
  g.SetBackgroundColor(1);
  g.SetTextStyle(GraphicsFont::Triplex, 0, 4);
  g.SetColor(14);
  DrawLayout(g, command);
  DrawRoots(g, d);
  p.kit.ShowGraphics(g);

  RunPlotKeys(g, p, {PrintingBox, EraseWaitingBox, EraseFinishedBox});
}

}  // namespace talverne
