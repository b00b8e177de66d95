#pragma once
// Number entry and display: one real parser, one integer parser and the fixed-width
// formatters used by every window, report and netlist.

#include <cstdint>
#include <string>
#include <string_view>

namespace talverne {

enum class ExponentStyle { Plain = 2, Scientific = 4 };

// error = 1 when the text was not valid (the value is still computed from what was
// accepted); 0 otherwise.
void ParseNumber(std::string_view text, double& value, std::uint8_t& error);
void ParseInteger(std::string_view text, std::int16_t& value, std::uint8_t& error);

std::string IntToText(std::int16_t v);
std::string LongToText(std::int32_t v);

// Exactly w characters, right-aligned, d decimals, ties to even.
std::string FormatFixed(double v, int w, int d);
// FormatFixed when that leaves a blank before the number; otherwise a blank and all its
// digits, or, for a value that is not zero but would show as zero, a blank and the C form
// %.<d>e: values written side by side never run together, turn to stars or vanish.
std::string FormatFixedSpaced(double v, int w, int d);
// Engineering notation: exponent a multiple of 3 as a suffix "e3", "e-6", ...
std::string FormatEngineering(double x, int w, int d);
std::string FormatEngineeringLeft(double x, int w, int d);
std::string FormatExponent(double x, int w, int d, ExponentStyle style);

// A text that ParseNumber reads back to the value within 1e-9 relative (nine significant
// digits, the most its mantissa holds; no "+" in the exponent): for values the program
// re-reads without showing them.
std::string ExactNumberText(double x);

// Seventeen significant digits, which any reader turns back into the same double: for
// numbers handed to other programs. "inf", "-inf" or "nan" for the non-finite values.
std::string RoundTripText(double x);

}  // namespace talverne
