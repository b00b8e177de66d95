#pragma once
// Texts written for the printer and for circuit simulators: the design summary and the
// two netlists. Pure functions of the design; the commands in shell/commands.h deliver them.

#include <string>
#include <string_view>

#include "core/design_state.h"

namespace talverne {

// A name as a report or netlist comment shows it: a control character (a line break above
// all) becomes "?", so nothing of the name can stand on a line of its own.
std::string CommentName(std::string_view name);

// The FILTER DESIGN SUMMARY as the printer receives it: CR LF lines, form feeds.
std::string DesignSummaryText(const DesignState& d, const std::string& fileName);
// Its parts, in the same CR LF lines: the specification, the s- and (sampled) z-domain
// stage tables, and the circuit's parts (empty without a circuit).
std::string SummarySpecificationText(const DesignState& d);
std::string SummaryStageTablesText(const DesignState& d);
std::string SummaryCircuitText(const DesignState& d);

// The Korvex (SPICE syntax) netlist of the implemented circuit; CircuitType must not be None.
std::string KorvexNetlistText(const DesignState& d);
// The SWITCAP netlist of a switched-capacitor design.
std::string SwitcapNetlistText(const DesignState& d);
// Appends the fixed block of the five switched-capacitor stage subcircuits (CR LF lines).
void WriteScSubcircuits(std::string& out);

}  // namespace talverne
