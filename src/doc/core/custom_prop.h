#pragma once
// CustomProp: one user-defined document property, a named value kept with
// the name of its value type.

#include <string>

#include "json/fwd.h"

namespace brivel::doc {

struct CustomProp {
  /// Any text; names are compared without regard to ASCII case.
  std::string name;
  /// The value's type by its package variant-type name: "lpwstr" for plain
  /// text, "i4", "bool", "filetime" and the like for typed values, "raw" for
  /// a value that holds the XML of its value element.
  std::string kind;
  std::string value;

  friend bool operator==(const CustomProp&, const CustomProp&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::CustomProp)
