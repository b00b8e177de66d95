#pragma once
// The plots' own entry points beyond the command table: the Bode plot and its default
// limits, the pole-zero roots and the screen hard copy.

#include <array>
#include <string>

#include "core/design_state.h"
#include "platform/platform.h"
#include "numerics/response.h"

namespace talverne {

// The limits of one Bode plot, and the texts drawn as its axis labels.
struct BodeRequest {
  double freqMinHz = 0.0, freqMaxHz = 0.0;
  double yMin = 0.0, yMax = 0.0;  // in the unit of PlotQuantity
  double sampleHoldHz = 0.0;      // the sample-and-hold input, when SampleHoldInput = 1
  std::string xMinText, xMaxText, yMinText, yMaxText;
};

// Draws the Bode curve of stages 1..PlotStageCount, as the design's plot settings choose it,
// on the graphics screen and runs its key loop (F1 prints, Esc returns to the text screen).
void BodePlot(const DesignState& d, Platform& p, const BodeRequest& request);

// The same screen drawn on g without showing it or waiting for keys.
void DrawBodePlot(GraphicsDevice& g, const DesignState& d, const BodeRequest& request);

// The curve of the 151 values (BodeValue at PlotFrequencyHz 0..150) in the plot area, by the
// vertical mapping of the request's yMin..yMax; BodePlot draws that of BodeCurve.
void DrawBodeCurve(GraphicsDevice& g, const BodeRequest& request, const std::array<long double, kPlotPoints>& values);

// Default horizontal limits in hertz.
void DefaultFreqLimits(const DesignState& d, double& low, double& high);
// Default vertical limits in the unit of PlotQuantity (delay from the limits in plot units).
void DefaultYLimits(const DesignState& d, double& low, double& high);

// Roots of a*p^2 + b*p + c (order 2) or b*p + c (order 1; also when a = 0).
struct QuadRoots {
  long double re1 = 0, im1 = 0, re2 = 0, im2 = 0;
};
QuadRoots QuadraticRoots(int order, long double a, long double b, long double c);

// The PCL raster stream of the graphics screen (the lowest 25 rows left out).
std::string HardCopyBytes(const GraphicsDevice& g);
// Hands the stream to the printer as a hard-copy job; false with the reason on failure.
bool ScreenHardCopy(const GraphicsDevice& g, Printer& printer, std::string* error, PrintWatch* watch = nullptr);

// The warning a failed hard copy gives once the plot has returned to the text screen.
std::string HardCopyWarning(const std::string& reason);

}  // namespace talverne
