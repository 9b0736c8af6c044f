#pragma once
// VertAlign: the vertical position of the text.

#include "json/fwd.h"
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brivel::doc {

/// Baseline is a set value that removes an inherited raise or lowering.
enum class VertAlign : uint8_t { Baseline, Superscript, Subscript };

/// JSON names, in declaration order.
constexpr std::array<std::string_view, 3> VERT_ALIGN_NAMES = {"baseline", "superscript", "subscript"};

void append_debug(std::string& out, VertAlign value);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::VertAlign)
