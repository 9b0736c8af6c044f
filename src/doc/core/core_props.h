#pragma once
// CoreProps: the document's standard descriptive metadata. Every text is
// always present, the empty text meaning "not set"; dates are held as given.

#include <cstdint>
#include <string>

#include "json/fwd.h"

namespace brivel::doc {

struct CoreProps {
  std::string title;
  std::string subject;
  /// The author.
  std::string creator;
  std::string keywords;
  /// Free-text comments among the properties (not review comments).
  std::string description;
  std::string category;
  std::string last_modified_by;
  /// Date-time texts.
  std::string created;
  std::string modified;
  /// The revision number.
  uint32_t revision = 0;

  friend bool operator==(const CoreProps&, const CoreProps&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::CoreProps)
