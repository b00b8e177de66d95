/*
 * Edits the stage table and converts between its two domains. InsertStage and DeleteStage shift
 * only the arrays of the given view, so the caller must follow them with RebuildOtherDomain;
 * ReorderStages moves both domains and needs no rebuild. Slots count from 1, and the callers check
 * stage numbers and free room beforehand.
 */
#include "coefficients/stage_table.h"

#include <algorithm>
#include <vector>

#include "numerics/stage.h"
#include "optimize/equalizer.h"

namespace talverne {
namespace {

// The arrays a view moves, StageOrder first.
struct ViewArrays {
  std::vector<Slots<double>*> values;
};

ViewArrays ArraysOf(DesignState& d, TableView view) {
  if (view == TableView::ZDomain) return {{&d.N2, &d.N1, &d.N0, &d.D2, &d.D1, &d.D0}};
  return {{&d.K2, &d.K1, &d.K0, &d.Q, &d.Wo}};
}

}  // namespace

int SumOfStageOrders(const DesignState& d) {
  int order = 0;
  for (int i = 1; i <= StageSlotsInUse(d); ++i) order += d.StageOrder[i];
  return order;
}

void InsertStage(DesignState& d, TableView view, int n) {
  const ViewArrays a = ArraysOf(d, view);
  // Runs downwards so that no slot is overwritten before it is copied: inserting at 2 of 3 moves 3
  // to 4, then 2 to 3.
  for (int i = d.StageCount; i >= n; --i) {
    d.StageOrder[i + 1] = d.StageOrder[i];
    for (Slots<double>* s : a.values) (*s)[i + 1] = (*s)[i];
  }
  d.StageOrder[n] = 2;
  if (view == TableView::ZDomain) {
    PutZStage(d, n, {2, 0.5, 1, 1, 1, 1, 0.5});
  } else {
    PutSStage(d, n, {2, 0, 0, 1, 1, 1});
  }
  d.StageCount += 1;
  // Recounted after the new stage and the count are in place.
  d.Order = static_cast<std::int16_t>(SumOfStageOrders(d));
  DropEqualizerSections(d);
}

void DeleteStage(DesignState& d, TableView view, int n) {
  const ViewArrays a = ArraysOf(d, view);
  // Runs upwards for the same reason; deleting the last stage moves nothing.
  for (int i = n; i < d.StageCount; ++i) {
    d.StageOrder[i] = d.StageOrder[i + 1];
    for (Slots<double>* s : a.values) (*s)[i] = (*s)[i + 1];
  }
  d.StageCount -= 1;
  d.Order = static_cast<std::int16_t>(SumOfStageOrders(d));
  DropEqualizerSections(d);
}

TransformResult RebuildOtherDomain(DesignState& d, TableView view) {
  if (view == TableView::ZDomain) return TransformZToS(d);
  // A continuous design has no z stages to rebuild.
  if (d.DataType == DataType::Sampled) return TransformSToZ(d);
  return {};
}

bool IsStagePermutation(const DesignState& d, std::span<const int> newOrder) {
  const int n = d.StageCount;
  if (static_cast<int>(newOrder.size()) != n) return false;
  // One extra element lets stage numbers index directly. With n entries, all in range and none
  // repeated, every stage occurs once: {2, 3, 1} passes, {1, 1, 3} fails.
  std::vector<bool> seen(static_cast<std::size_t>(n) + 1, false);
  for (int p : newOrder) {
    if (p < 1 || p > n || seen[static_cast<std::size_t>(p)]) return false;
    seen[static_cast<std::size_t>(p)] = true;
  }
  return true;
}

bool ReorderStages(DesignState& d, std::span<const int> newOrder) {
  if (!IsStagePermutation(d, newOrder)) return false;
  // Both domains are copied first, because writing in place would destroy stages still to be
  // moved. With {3, 1, 2} slot 1 receives the former stage 3.
  Slots<SStage> s;
  Slots<ZStage> z;
  for (int k = 1; k <= d.StageCount; ++k) {
    s[k] = SStageAt(d, k);
    z[k] = ZStageAt(d, k);
  }
  for (int k = 1; k <= d.StageCount; ++k) {
    const int from = newOrder[static_cast<std::size_t>(k - 1)];
    d.StageOrder[k] = static_cast<std::int16_t>(s[from].order);
    PutSStage(d, k, s[from]);
    PutZStage(d, k, z[from]);
  }
  return true;
}

}  // namespace talverne
