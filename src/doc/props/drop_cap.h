#pragma once
// DropCapKind: where a dropped capital stands.

#include "json/fwd.h"
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brivel::doc {

/// In the text, whose first lines make room for the letter, or in the
/// margin left of the text, whose lines keep their full width.
enum class DropCapKind : uint8_t { Drop, Margin };
constexpr std::array<std::string_view, 2> DROP_CAP_KIND_NAMES = {"drop", "margin"};

void append_debug(std::string& out, DropCapKind value);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::DropCapKind)
