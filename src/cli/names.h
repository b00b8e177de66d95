/*
 * Pairs each enumerator with its command-line spelling in constant tables and searches them in
 * both directions. NameOf goes from value to name and ValueNamed from name to value, so one table
 * serves reading and printing. The names are string literals, so the returned views stay valid for
 * the whole run.
 */
#pragma once
// The command line's names for the design's enumerations, used by the options and by the
// exports alike.

#include <optional>
#include <span>
#include <string_view>

#include "core/design_state.h"

namespace talverne {

template <class E>
struct NamedValue {
  std::string_view name;
  E value;
};

inline constexpr NamedValue<FilterType> kFilterTypeNames[] = {
    {"low-pass", FilterType::LowPass},       {"high-pass", FilterType::HighPass},
    {"band-pass", FilterType::BandPass},     {"band-reject", FilterType::BandReject},
    {"non-standard", FilterType::NonStandard},
};
inline constexpr NamedValue<Approximation> kApproximationNames[] = {
    {"butterworth", Approximation::Butterworth},
    {"chebyshev", Approximation::Chebyshev},
    {"inverse-chebyshev", Approximation::InverseChebyshev},
    {"elliptic", Approximation::Elliptic},
    {"user", Approximation::User},
    {"none", Approximation::None},
};
inline constexpr NamedValue<SToZMethod> kMethodNames[] = {
    {"modified-bilinear", SToZMethod::ModifiedBilinear},
    {"bilinear", SToZMethod::Bilinear},
    {"forward-euler", SToZMethod::ForwardEuler},
    {"backward-euler", SToZMethod::BackwardEuler},
};
inline constexpr NamedValue<DataType> kDataTypeNames[] = {
    {"continuous", DataType::Continuous},
    {"sampled", DataType::Sampled},
};

template <class E>
std::string_view NameOf(std::span<const NamedValue<E>> table, E value) {
  for (const NamedValue<E>& n : table) {
    if (n.value == value) return n.name;
  }
  // A value without an entry still yields printable text, so callers need no failure path.
  return "unknown";
}
// Template deduction does not convert an array to a span, so this overload lets the tables be
// passed directly.
template <class E, std::size_t N>
std::string_view NameOf(const NamedValue<E> (&table)[N], E value) {
  return NameOf(std::span<const NamedValue<E>>(table), value);
}

template <class E, std::size_t N>
std::optional<E> ValueNamed(const NamedValue<E> (&table)[N], std::string_view name) {
  // The match is exact and case-sensitive; anything else gives nullopt, which the caller must
  // test.
  for (const NamedValue<E>& n : table) {
    if (n.name == name) return n.value;
  }
  return std::nullopt;
}

}  // namespace talverne
