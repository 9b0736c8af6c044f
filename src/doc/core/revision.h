#pragma once
// Revision: one tracked change (its kind, who made it and when). A revision
// has no id of its own: its id is its index in the document's revision list,
// which the insertion, deletion and formatting marks of properties hold, so
// the list is never reordered.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/fwd.h"

namespace brivel::doc {

enum class RevisionKind : uint8_t {
  /// Content added while changes were tracked.
  Insert,
  /// Content removed while changes were tracked (kept, marked as deleted).
  Delete,
  /// Properties changed while changes were tracked.
  Format,
};
constexpr std::array<std::string_view, 3> REVISION_KIND_NAMES = {"insert", "delete", "format"};

struct Revision {
  RevisionKind kind = RevisionKind::Insert;
  std::string author;
  /// A date-time text, held as given.
  std::string date;
  /// Set on both halves of a tracked move (the deletion where the content
  /// left and the insertion where it arrived), with the same name.
  std::optional<std::string> move_name;

  /// A revision that is not part of a move.
  static Revision make(RevisionKind kind, std::string author, std::string date);

  friend bool operator==(const Revision&, const Revision&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::RevisionKind)
BRIVEL_JSON_DECLARE(brivel::doc::Revision)
