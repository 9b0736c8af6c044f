#pragma once
// TabStop: one tab stop of a paragraph, with its alignment and leader.

#include "json/fwd.h"
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brivel::doc {

enum class TabAlign : uint8_t {
  Left,
  Center,
  Right,
  Decimal,
  Bar,
  /// Cancels an inherited stop at its position when styles are resolved.
  Clear,
};

/// JSON names, in declaration order.
constexpr std::array<std::string_view, 6> TAB_ALIGN_NAMES = {"left", "center", "right", "decimal", "bar", "clear"};

/// The fill drawn up to the stop.
enum class TabLeader : uint8_t { None, Dot, Hyphen, Underscore, MiddleDot };

/// JSON names, in declaration order.
constexpr std::array<std::string_view, 5> TAB_LEADER_NAMES = {"none", "dot", "hyphen", "underscore", "middleDot"};

struct TabStop {
  /// Position, points.
  float pos = 0;
  TabAlign align = TabAlign::Left;
  TabLeader leader = TabLeader::None;

  friend bool operator==(const TabStop&, const TabStop&) = default;
};

void append_debug(std::string& out, TabAlign value);
void append_debug(std::string& out, TabLeader value);
void append_debug(std::string& out, const TabStop& stop);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::TabAlign)
BRIVEL_JSON_DECLARE(brivel::doc::TabLeader)
BRIVEL_JSON_DECLARE(brivel::doc::TabStop)
