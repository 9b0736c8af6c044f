#pragma once
// NumRef: a paragraph's list membership.

#include "json/fwd.h"
#include <cstdint>
#include <string>

namespace brivel::doc {

struct NumRef {
  /// Id of a list instance; 0 means not in a list, overriding a style's list.
  uint32_t num = 0;
  /// Level within the list, 0 first.
  uint8_t level = 0;

  friend bool operator==(const NumRef&, const NumRef&) = default;
};

void append_debug(std::string& out, const NumRef& ref);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::NumRef)
