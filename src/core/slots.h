/*
 * Keeps slot i at element i - 1 of a zero-based std::array, and both subscript operators pass the
 * index through one range check that the build settings can remove.
 */
#pragma once
// Fixed arrays indexed from 1, as the stage table and the entry fields are numbered.

#include <array>
#include <cassert>
#include <cstddef>

namespace talverne {

#if defined(TALVERNE_CHECK_SLOTS) || !defined(NDEBUG)
#define TALVERNE_SLOT_CHECK(i, n) assert((i) >= 1 && (i) <= (n) && "slot index out of range")
#else
#define TALVERNE_SLOT_CHECK(i, n) ((void)0)
#endif

template <class T, int N = 30>
class Slots {
 public:
  static constexpr int kSize = N;

  constexpr T& operator[](int i) {
    TALVERNE_SLOT_CHECK(i, N);
    return values_[static_cast<std::size_t>(i - 1)];
  }
  constexpr const T& operator[](int i) const {
    TALVERNE_SLOT_CHECK(i, N);
    return values_[static_cast<std::size_t>(i - 1)];
  }
  constexpr void Fill(const T& v) { values_.fill(v); }
  // The raw pointer counts from zero and bypasses the index check: data()[0] is slot 1.
  constexpr T* data() { return values_.data(); }
  constexpr const T* data() const { return values_.data(); }
  friend constexpr bool operator==(const Slots&, const Slots&) = default;

 private:
  // The braces value-initialise, so slots of arithmetic type start at zero.
  std::array<T, N> values_{};
};

}  // namespace talverne
