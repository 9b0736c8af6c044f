#pragma once
// The float values no document may hold, for the tests that check they are
// refused; one definition, so test sources compiled together agree on it.

#include <limits>

namespace brivel::doc::test_floats {

inline constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float INF = std::numeric_limits<float>::infinity();

}  // namespace brivel::doc::test_floats
