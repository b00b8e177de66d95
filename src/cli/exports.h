#pragma once
// The stages handed to other tools: second-order sections in z and in s, poles and zeros,
// the whole design record as JSON, the stage tables as CSV and a C header of biquad
// coefficients. Pure functions of the design; every number at full double precision.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/design_state.h"

namespace talverne {

enum class ExportFormat { Sos, SosAnalog, Zpk, Json, Csv, CHeader };

// "sos", "sos-analog", "zpk", "json", "csv", "c-header".
std::optional<ExportFormat> ExportFormatNamed(std::string_view name);
// The formats that only a sampled design has.
bool IsZDomainFormat(ExportFormat f);

// One stage in powers of z^-1, divided by its a0: b0 + b1 z^-1 + b2 z^-2 over
// 1 + a1 z^-1 + a2 z^-2 (b2 = a2 = 0 for a first-order stage).
struct ZSection {
  double b0, b1, b2, a1, a2;
};
// The z-domain stages 1..StageCount as sections; badStage is the first stage whose a0
// (D2, or D1 for a first-order stage) is zero, 0 when all could be divided.
struct ZSections {
  std::vector<ZSection> sections;
  int badStage = 0;
};
ZSections ZSectionsOf(const DesignState& d);

struct ExportResult {
  bool ok = true;
  std::string text;     // the export, or the reason it was refused
};
// name: a C identifier stem for the header (ignored by the other formats).
ExportResult ExportText(const DesignState& d, ExportFormat f, const std::string& name);

}  // namespace talverne
