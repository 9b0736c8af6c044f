#pragma once
// The ruby kind of inline objects: a phonetic guide set over a stretch of
// base text, with its alignment (RubyAlign), sizes, language and the
// character properties of the guide.

#include "base/box.h"
#include "doc/props/char_props.h"
#include "json/fwd.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brivel::doc {

/// How the guide is placed over the base. Each name is also the
/// WordprocessingML word.
enum class RubyAlign : uint8_t { Center, DistributeLetter, DistributeSpace, Left, Right, RightVertical };
constexpr std::array<std::string_view, 6> RUBY_ALIGN_NAMES = {"center", "distributeLetter", "distributeSpace", "left",
                                                              "right",  "rightVertical"};

/// The alignment whose name equals `word` exactly (case-sensitive); none
/// for any other word, the empty one included.
std::optional<RubyAlign> ruby_align_from_ooxml(std::string_view word);

}  // namespace brivel::doc

namespace brivel::doc::obj {

struct Ruby {
  /// The annotated text; the object's plain text.
  std::string base;
  /// The guide text.
  std::string ruby;
  RubyAlign align = RubyAlign::Center;
  /// Font size of the guide, points.
  float size = 0;
  /// Height of the guide's baseline above the base's, points.
  float raise = 0;
  /// Font size of the base, points; not a positive finite number: not recorded.
  float base_size = 0;
  /// Language tag of the guide; empty: none recorded.
  std::string lang;
  /// How the guide's formatting differs from the anchor run's; always present.
  Box<CharProps> props;

  friend bool operator==(const Ruby&, const Ruby&) = default;
};

}  // namespace brivel::doc::obj

BRIVEL_JSON_DECLARE(brivel::doc::RubyAlign)
