#pragma once
// VAlign: where content sits vertically in its box (a table cell, a
// section's page, a text box).

#include "json/fwd.h"
#include <array>
#include <cstdint>
#include <string_view>

namespace brivel::doc {

enum class VAlign : uint8_t { Top, Center, Bottom };

/// JSON names, in declaration order.
constexpr std::array<std::string_view, 3> VALIGN_NAMES = {"top", "center", "bottom"};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::VAlign)
