// The Bode plot on the graphics screen: captions, frame, the 151-point curve and the key
// loop; and the default limits the control window offers.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>

#include "core/numbers.h"
#include "numerics/response.h"
#include "platform/graphics.h"
#include "plots/plot_screen.h"
#include "plots/plots.h"
#include "ui/dialogs.h"

namespace talverne {
namespace {

// Draws a Bode plot from a request with limits in hertz and proposes limits for the window that
// makes such requests. BodePlot has DrawBodePlot prepare the device, write captions and frame and
// compute the curve, then shows the result and runs the key loop. CurveArea turns values into
// pixels for DrawBodeCurve. DefaultFreqLimits and DefaultYLimits only read the design; for delay
// the second needs the frequency limits already stored there.
constexpr int kPlotIntervals = kPlotPoints - 1;  // 151 frequencies, j = 0..150

// Nearest integer, ties to even (the default rounding mode).
long double RoundEven(long double v) { return std::nearbyint(v); }

// A non-standard filter is named as such whatever its Approximation holds, so that test comes
// first.
const char* ApproximationName(const DesignState& d) {
  if (d.FilterType == FilterType::NonStandard) return "Non-Standard";
  switch (d.Approximation) {
    case Approximation::User:
      return "User Defined";
    case Approximation::Butterworth:
      return "Butterworth";
    case Approximation::Chebyshev:
      return "Chebyshev";
    case Approximation::InverseChebyshev:
      return "Inv Chebyshev";
    case Approximation::Elliptic:
      return "Elliptic";
    case Approximation::None:
      break;
  }
  return "";
}

const char* QuantityName(const DesignState& d) {
  switch (d.PlotQuantity) {
    case 1:
      return "Phase";
    case 2:
      return "Delay";
    default:
      return "Gain";
  }
}

const char* VerticalUnit(const DesignState& d) {
  switch (d.PlotQuantity) {
    case 1:
      return "(deg)";
    case 2:
      return "(sec)";
    default:
      return d.PlotGainScale == 1 ? "(dB)" : "(Lin)";
  }
}

// The plotted stages, with the equalizer rows kept inside the stage table.
BodeSettings PlotSettings(const DesignState& d) {
  BodeSettings b = BodeSettingsOf(d);
  b.cascade.stageCount = std::clamp(b.cascade.stageCount, 0, kMaxStages);
  // Equalizer rows get only the slots the stages leave: with 3 free, 5 rows become 3.
  // StageSlotsInUse must not exceed kMaxStages, because clamp needs an upper bound of at least 0.
  const int room = kMaxStages - StageSlotsInUse(d);
  b.cascade.equalizerRows = std::clamp(b.cascade.equalizerRows, 0, room);
  return b;
}

// The plot area and the vertical mapping of values to rows.
struct CurveArea {
  int left, top, right, bottom;
  long double H;     // rows of the plot area
  // Divides in every mapping, so yMax must differ from yMin; CheckAndPlot refuses limits that are
  // not ascending.
  long double span;  // units of the vertical axis
  long double y0;    // real row of the value 0

  CurveArea(const GraphicsDevice& g, const BodeRequest& r)
      : left(XAt(g, 7.0)), top(YAt(g, 9.6)), right(XAt(g, 1.0323)), bottom(YAt(g, 1.2)) {
    H = bottom - top;
    span = static_cast<long double>(r.yMax) - r.yMin;
    // Example: top 100, bottom 400 and limits -40 to 20 give H 300, span 60 and y0 = 399 - 200 =
    // 199. The value -40 then falls on row 399, just inside the lower frame line.
    y0 = (bottom - 1) - RoundEven((0.0L - r.yMin) * H / span);
  }
  long double RealRow(long double v) const { return y0 - v * H / span; }
  // Rows beyond the frame run one pixel inside it; a value without a row goes to the bottom.
  int PixelRow(long double realRow) const {
    // Written as a negation so that NaN lands here too. Both limits are applied before the cast,
    // which keeps huge or infinite rows out of the conversion to int.
    if (!(realRow <= bottom)) return bottom - 1;
    if (realRow < top) return top + 1;
    return static_cast<int>(RoundEven(realRow));
  }
  int Column(int j) const {
    const long double step = static_cast<long double>(right - left) / kPlotIntervals;
    // Each column is rounded from the left edge, so errors do not add up. With left 100 and right
    // 625 the step is 3.5: point 1 goes to 104, point 3 to 110 (ties to even) and point 150
    // exactly to 625.
    return left + static_cast<int>(RoundEven(j * step));
  }
};

// The table is written in the colour the caller has set; only the two key legends at the end
// change it.
void DrawCaptions(GraphicsDevice& g, const DesignState& d, const BodeRequest& r) {
  struct Caption {
    std::string text;
    double x, y;
  };
  g.OutTextXY(g.MaxX() / 2, g.MaxY() / 48, " BODE PLOT ");
  const Caption captions[] = {
      {"Approx:", 6.4, 13},
      {ApproximationName(d), 3.8, 13},
      {"Order:", 1.3, 13},
      {IntToText(d.Order), 1.16, 13},
      {QuantityName(d), 25.6, 2.3},
      {VerticalUnit(d), 25.6, 2.13},
      {d.PlotFreqAxis == 1 ? "(Log)" : "(Lin)", 2.0, 1.1},
      {"Frequency (   )", 2.3, 1.143},
      {d.PlotUnitLabel, 1.73, 1.143},
      {r.yMaxText, 34, 9.6},
      {r.yMinText, 34, 1.23},
      {r.xMinText, 7.41, 1.14},
      {r.xMaxText, 1.12, 1.14},
      {"(ESC)", 5, 1.04},
      {"(F1)", 1.09, 1.04},
  };
  for (const Caption& c : captions) g.OutTextXY(XAt(g, c.x), YAt(g, c.y), c.text);
  g.SetColor(127);
  g.OutTextXY(XAt(g, 7.35), YAt(g, 1.04), "Exit");
  g.OutTextXY(XAt(g, 1.33), YAt(g, 1.04), "Print Screen");
}

void DrawFrame(GraphicsDevice& g) {
  g.SetColor(4);
  // The lower edge uses the same 1.2 as CurveArea's bottom; change both together, or clipped
  // curves no longer run just inside the frame.
  g.Rectangle(XAt(g, 7.15), YAt(g, 9.4), XAt(g, 1.032), YAt(g, 1.2));
  g.Rectangle(XAt(g, 7.35), YAt(g, 10), XAt(g, 1.032) + 3, YAt(g, 1.2) + 3);
}

}  // namespace

// Joins neighbouring points with 150 lines. Each end is clipped separately, so a stretch outside
// the limits runs along the edge instead of breaking off.
void DrawBodeCurve(GraphicsDevice& g, const BodeRequest& r, const std::array<long double, kPlotPoints>& values) {
  g.SetColor(127);
  const CurveArea area(g, r);
  int prevX = area.Column(0);
  long double prevReal = area.RealRow(values[0]);
  for (int j = 1; j <= kPlotIntervals; ++j) {
    const int x = area.Column(j);
    const long double real = area.RealRow(values[static_cast<std::size_t>(j)]);
    g.Line(prevX, area.PixelRow(prevReal), x, area.PixelRow(real));
    prevX = x;
    prevReal = real;
  }
}

namespace {

void NoticeBox(GraphicsDevice& g, const char* text) {
  g.SetColor(10);
  g.Rectangle(XAt(g, 2.71), YAt(g, 1.039), XAt(g, 1.44), YAt(g, 1.008));
  g.Rectangle(XAt(g, 2.72), YAt(g, 1.041), XAt(g, 1.437), YAt(g, 1.006));
  g.OutTextXY(XAt(g, 2.58), YAt(g, 1.03), text);
}

void EraseNotice(GraphicsDevice& g) {
  // Twelve nested outlines, each one pixel further in, paint over the notice in the colour current
  // at the call; none is set here.
  for (int k = 1; k <= 12; ++k) g.Rectangle(XAt(g, 2.8) + k, YAt(g, 1.05) + k, XAt(g, 1.4) - k, YAt(g, 1.0) - k);
}

}  // namespace

void DrawBodePlot(GraphicsDevice& g, const DesignState& d, const BodeRequest& request) {
  g.Initialize();
  g.SetBackgroundColor(1);
  g.SetTextStyle(GraphicsFont::Default, 0, 1);
  g.SetColor(14);
  DrawCaptions(g, d, request);
  DrawFrame(g);
  BodeSettings b = PlotSettings(d);
  // The request carries this frequency in hertz, while d.SampleHoldFreq is in plot units.
  b.cascade.sampleHoldFreq = request.sampleHoldHz;
  DrawBodeCurve(g, request, BodeCurve(d, b, request.freqMinHz, request.freqMaxHz));
}

void BodePlot(const DesignState& d, Platform& p, const BodeRequest& request) {
  GraphicsDevice& g = p.graphics;
  DrawBodePlot(g, d, request);
  // Must precede the key loop, since key waits present the graphics screen only while it is shown.
  p.kit.ShowGraphics(g);

  RunPlotKeys(g, p, {NoticeBox, EraseNotice, EraseNotice});
}

// Gives hertz. The switch puts the lower outer band edge in a and the upper one in b; an equalizer
// trial or a non-standard design returns its own frequencies, even for a logarithmic axis.
void DefaultFreqLimits(const DesignState& d, double& low, double& high) {
  if (d.EqPlotActive == 1) {
    low = d.EqLowerFreq;
    high = d.EqUpperFreq;
    return;
  }
  double a = d.PassBandCutoff, b = d.StopBandCutoff;
  switch (d.FilterType) {
    case FilterType::NonStandard:
      // The first and last specification frequencies, as they are.
      low = a;
      high = b;
      return;
    case FilterType::LowPass:
      break;
    case FilterType::HighPass:
      a = d.StopBandCutoff;
      b = d.PassBandCutoff;
      break;
    case FilterType::BandPass:
      a = d.LowerStopBandCutoff;
      b = d.UpperStopBandCutoff;
      break;
    case FilterType::BandReject:
      a = d.LowerPassBandCutoff;
      b = d.UpperPassBandCutoff;
      break;
  }
  if (d.PlotFreqAxis == 1) {
    // Widens to whole decades with 10 percent to spare: a = 1000 gives 900 and so 100, b = 5000
    // gives 5500 and so 10000.
    low = std::pow(10.0, std::trunc(std::log10(0.9 * a)));
    // The negated test also turns NaN into 1, and a cutoff of 0, whose power comes out as 0, is
    // raised to 1 as well.
    if (!(low > 1.0)) low = 1.0;
    high = std::pow(10.0, std::trunc(std::log10(1.1 * b)) + 1.0);
  } else {
    low = a / 2.0;
    high = 1.5 * b;
  }
}

void DefaultYLimits(const DesignState& d, double& low, double& high) {
  switch (d.PlotQuantity) {
    case 1:
      low = -360.0;
      high = 360.0;
      return;
    case 2: {
      // 1.5 times the largest total s-domain delay over the frequency limits as typed.
      CascadeOptions o = PlotSettings(d).cascade;
      o.domain = ResponseDomain::S;
      o.sampleHold = false;
      // F3 works on a stage number that has not been checked yet, so it is limited here.
      o.stageCount = std::clamp<int>(d.PlotStageCount, 0, StageSlotsInUse(d));
      const long double lo = static_cast<long double>(d.PlotFreqMin) * d.PlotUnitScale;
      const long double hi = static_cast<long double>(d.PlotFreqMax) * d.PlotUnitScale;
      long double largest = 0;
      for (int i = 1; i <= 100; ++i) {
        // Starts one step above the lower limit: for 0 to 3000 Hz the samples are 30, 60 and so on
        // up to 3000, and 0 itself is not evaluated.
        const long double delay = CascadeResponse(d, o, ResponseQuantity::Delay, lo + i * (hi - lo) / 100);
        // NaN and negative delays fail this test and are passed over.
        if (delay > largest) largest = delay;
      }
      low = 0.0;
      high = static_cast<double>(1.5L * largest);
      return;
    }
    default:
      break;
  }
  if (d.PlotGainScale != 1) {
    low = 0.0;
    high = 1.2;
  } else if (d.FilterType == FilterType::NonStandard) {
    // The non-standard design leaves its own plot range in these two fields.
    low = d.StopBandAtten;
    high = d.PassBandRipple;
  } else {
    // Goes 20 dB below the attenuation rounded to tens: 43 gives -60, 46 gives -70, and 45 gives
    // -60 because ties go to even.
    low = -(10.0 * std::nearbyint(d.StopBandAtten / 10.0) + 20.0);
    high = 10.0;
  }
}

}  // namespace talverne
