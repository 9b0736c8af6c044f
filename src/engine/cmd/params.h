#pragma once
// Command parameters as a whole: their nesting limit and the copy of them
// that macros and the repeat memory keep.

#include "json/value.h"

#include <cstddef>

namespace brivel::engine::cmd {

/// Parameters may nest objects and arrays this deep, as deep as the JSON
/// reader admits.
inline constexpr size_t MAX_PARAM_DEPTH = 127;

/// The deepest nesting of objects and arrays in a value (0 for a scalar).
/// Walks the value without recursion, so any depth is measured safely.
size_t nesting_depth(const json::Value& value);

/// A copy of the parameters without any member named "password", at any
/// depth (in nested objects and in objects inside arrays).
json::Value without_secrets(const json::Value& params);

}  // namespace brivel::engine::cmd
