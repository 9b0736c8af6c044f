#pragma once
// Comment: one review remark (who wrote it, when, which comment it answers,
// whether it is resolved, and the comment part that holds its text).
// Comments are kept by id in a CommentMap, visited in ascending id; the
// commented text is marked by comment start and end objects carrying the id.

#include "base/cow_map.h"

#include <cstdint>
#include <optional>
#include <string>

#include "json/fwd.h"

namespace brivel::doc {

struct Comment {
  std::string author;
  std::string initials;
  /// A date-time text, held as given.
  std::string date;
  /// The id of the comment this one answers; unset on a thread's first comment.
  std::optional<uint32_t> parent;
  bool resolved = false;
  /// The id of the comment part whose blocks hold the text.
  uint32_t part = 0;

  friend bool operator==(const Comment&, const Comment&) = default;
};

/// Comments by id, shared between copies of a document until one of them
/// changes (see CowMap). JSON: an object whose member names are the ids in
/// decimal, written in ascending numeric order; when an id is given twice
/// the later comment wins.
using CommentMap = CowMap<uint32_t, Comment>;

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::Comment)
BRIVEL_JSON_DECLARE(brivel::doc::CommentMap)
