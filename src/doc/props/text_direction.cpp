/*
 * Maps WordprocessingML text direction values to the three directions through a fixed table, and
 * gives the enum its JSON form.
 */
#include "doc/props/text_direction.h"

#include "json/codec.h"

#include <utility>

namespace brivel::doc {
namespace {

// Several names share a direction, so the mapping can't be reversed: "tbRl" and "lrV" both give
// Down.
constexpr std::pair<std::string_view, TextDirection> OOXML[] = {
    {"tbRl", TextDirection::Down},  {"rl", TextDirection::Down},  {"tbRlV", TextDirection::Down},
    {"tbLrV", TextDirection::Down}, {"rlV", TextDirection::Down}, {"lrV", TextDirection::Down},
    {"btLr", TextDirection::Up},    {"lr", TextDirection::Up},
};

}  // namespace

TextDirection text_direction_from_ooxml(std::string_view value) {
  for (const auto& [name, direction] : OOXML) {
    if (name == value) return direction;
  }
  return TextDirection::Horizontal;
}

}  // namespace brivel::doc

BRIVEL_JSON_ENUM_IMPL(brivel::doc::TextDirection, brivel::doc::TEXT_DIRECTION_NAMES, "enum TextDirection")
