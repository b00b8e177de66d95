#pragma once
// Delay equalizer: second-order all-pass sections in the rows after the design's own
// stages (StageCount + 1 ..), placed one by one where the total delay is smallest and then
// optimized (delay-spread model, mode 2) to flatten the delay over a band.

#include <string>

#include "core/design_state.h"
#include "numerics/s_to_z.h"
#include "optimize/optimizer.h"

namespace talverne {

inline constexpr int kMaxEqSections = 19;
// As many design stages as the delay-spread model holds.
inline constexpr int kMaxEqDesignStages = kMaxOptDesignStages;

// Smallest and largest total s-domain delay (seconds) over 100 frequencies of the band,
// and where they occur (hertz).
struct DelayRange {
  long double minDelay = 0.0L, maxDelay = 0.0L;
  long double minFreqHz = 0.0L, maxFreqHz = 0.0L;
};

// The design's StageCount stages plus the first `count` section rows, at f = fl + i (fh - fl)/100,
// i = 1..100; on ties the later frequency wins.
DelayRange DelayExtremes(const DesignState& d, long double flHz, long double fhHz, int count);

// A starting section whose delay peak at w0 (rad/s) just fills the spread dD (seconds):
// Q grows in 2 % steps until the peak reaches dD, then shrinks until it no longer exceeds
// it; Q never goes below 0.5774, where the pole frequency rises 2 % a step instead. With no
// spread the section is Q = 1 with its peak at w0.
void StartingSection(long double w0, long double dD, long double& Q, long double& Wo);

// The window's three entries, checked. False ("Bad spec") when a text does not parse, the
// band is empty or negative, the count is outside 1..19, the design has more than 10
// stages, the sections would not fit the table, or a sampled band reaches half the clock.
// Nothing is written unless all hold; then EqStageCount, EqLowerFreq and EqUpperFreq.
bool ReadEqualizerSpec(DesignState& d, const std::string& countText, const std::string& lowerText,
                       const std::string& upperText);

// Fills EqResults (ms) and the section rows for a band in hertz; sampled designs work on
// the prewarped band, and their section rows get z coefficients.
void ComputeEqualizer(DesignState& d, double lowerHz, double upperHz, int count, OptCounters* counters = nullptr);

// True when rows StageCount + 1 .. StageCount + count hold usable sections (positive Q and Wo)
// inside the table.
bool SectionsUsable(const DesignState& d, int count);

// Equalizer sections wait in the rows right behind the design's stages. Once the stages are
// replaced, inserted or deleted other rows stand there, so the sections are dropped (to be
// computed again) rather than appended or plotted from whatever the rows now hold. Without
// computed sections (EqStageCount 0) nothing changes.
void DropEqualizerSections(DesignState& d);

// z coefficients of the section rows StageCount + 1 .. + count under the current method,
// leaving the design's own rows untouched; all rows or none. Unusable sections are no
// failure: there is nothing to transform.
TransformResult TransformSectionsToZ(DesignState& d, int count);
// The same for the EqStageCount rows, for the trial plot; a refused row keeps its old z
// coefficients.
void TransformSectionsToZ(DesignState& d);

// A key of the design's stages, data type and clock and of the section rows above them: the
// rows Compute made count as its sections only while the key stays the same.
std::uint64_t EqualizerKey(const DesignState& d, int count);
// True when rows StageCount + 1 .. + count are sections Compute made for the design as it is.
bool SectionsComputedForDesign(const DesignState& d, int count);

// Makes the section rows ordinary all-pass stages of the design (stage kinds 5 and 6); a
// sampled design's whole table is transformed again. Not Ok, and the design as it was,
// when a stage cannot be transformed.
TransformResult AppendSections(DesignState& d, int count);

}  // namespace talverne
