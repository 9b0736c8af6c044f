#pragma once
// Align: the horizontal alignment of a paragraph's lines, a table, or a list
// level's label.

#include "json/fwd.h"
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brivel::doc {

enum class Align : uint8_t { Left, Center, Right, Justify, Distribute };

/// JSON names, in declaration order.
constexpr std::array<std::string_view, 5> ALIGN_NAMES = {"left", "center", "right", "justify", "distribute"};

void append_debug(std::string& out, Align value);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::Align)
