#pragma once
// TEMPORARY placeholder until the inline-object family lands.
#include <string_view>
#include "json/content.h"
#include "json/fwd.h"
namespace brivel::doc {
struct InlineObject {
  json::Content raw;
  std::string text;
  std::string_view plain_text() const { return text; }
  friend bool operator==(const InlineObject&, const InlineObject&) = default;
};
}  // namespace brivel::doc
BRIVEL_JSON_DECLARE(brivel::doc::InlineObject)
