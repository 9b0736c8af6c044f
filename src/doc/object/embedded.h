#pragma once
// Embedded: the kept package parts of an embedded object that a picture
// shows (raw bytes and the references between them), so that the object can
// be written back. Pictures hold it shared. It has no JSON form.
//
// Kept as opaque content until its own record exists; equality compares it.

#include "json/content.h"

namespace brivel::doc {

struct Embedded {
  json::Content raw;

  friend bool operator==(const Embedded&, const Embedded&) = default;
};

}  // namespace brivel::doc
