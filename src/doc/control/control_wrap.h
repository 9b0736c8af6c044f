#pragma once
// ControlWrap: the block-level content controls around one table, row or
// cell: those that open just before it (outermost first) and how many end
// just after it, each closing the innermost control still open there.
//
// JSON: {"open": [control, ...], "close": n}, both always written; both may
// be missing on reading (empty, 0), or an array [open, close]. Tables, rows
// and cells leave an empty wrap out.

#include "doc/control/content_control.h"
#include "json/fwd.h"

#include <cstdint>
#include <vector>

namespace brivel::doc {

struct ControlWrap {
  std::vector<ContentControl> open;
  uint32_t close = 0;

  /// Nothing opens and nothing closes here.
  bool is_empty() const { return open.empty() && close == 0; }

  friend bool operator==(const ControlWrap&, const ControlWrap&) = default;
};

namespace control {

/// The most close events one table's wrap contributes.
inline constexpr uint32_t MAX_WRAP_CLOSES = 10000;

}  // namespace control

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::ControlWrap)
