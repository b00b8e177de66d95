#pragma once
// Changes of the stage table made by hand: insert, delete and re-order stages, and the
// rebuilding of the other domain afterwards. Each works on the arrays of one view (s:
// StageOrder, K2..Wo; z: StageOrder, N2..D0); the window reports what the user must know.

#include <span>

#include "core/design_state.h"
#include "numerics/s_to_z.h"

namespace talverne {

// Largest table the coefficient window shows; it opens and inserts only below this.
inline constexpr int kMaxShownStages = 15;

int SumOfStageOrders(const DesignState& d);

// Makes room at n (1..StageCount+1) and puts there a second-order stage: in the s view
// K2..Wo = 0, 0, 1, 1, 1; in the z view N2..D0 = 0.5, 1, 1, 1, 1, 0.5. StageCount and Order
// follow. Pending delay-equalizer sections are dropped.
void InsertStage(DesignState& d, TableView view, int n);
// Removes stage n (1..StageCount); StageCount and Order follow. Pending delay-equalizer
// sections are dropped.
void DeleteStage(DesignState& d, TableView view, int n);

// The other domain rebuilt from the one shown: z view -> TransformZToS; s view ->
// TransformSToZ for a sampled design, nothing for a continuous one.
TransformResult RebuildOtherDomain(DesignState& d, TableView view);

// True when newOrder holds each of 1..StageCount exactly once (one entry per stage).
bool IsStagePermutation(const DesignState& d, std::span<const int> newOrder);
// New stage k is old stage newOrder[k - 1], in both domains. False, and nothing moved, when
// newOrder is not a permutation.
bool ReorderStages(DesignState& d, std::span<const int> newOrder);

}  // namespace talverne
