#pragma once
// CommentMemo: a session's last comment listing, given again while nothing
// it was made from has changed.
//
// A listing reads three things: the comment anchors of the body, the
// comment records and the text of the comment parts. Each names its content
// by identity. A checked chunk of the body's block list carries a stamp no
// other content ever gets (tables in it included: a change to one clears
// the chunk's mark). The comment and part maps are shared copy-on-write:
// the memo holds the very maps it listed, so a change to either copies it
// first and the document then has a map of another identity, and the
// address of a map held here can never be taken by a new one. While every
// chunk's stamp and both maps are the ones the memo saw, the listing is
// the one a fresh walk would make. A body with a chunk changed since it was
// last checked has no stamp there, and its listing is not kept.
//
// Deleting comments reads every record and every part: the memo keeps that
// reading too, flat, for as long as the document has the very maps it was
// read from (held here as well), so that a long map's nodes, which lie all
// over memory, are walked once and not at every deletion.

#include "doc/document/document.h"
#include "json/value.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace brivel::engine::cmd::review {

class CommentMemo {
 public:
  /// One part of the document's map: its number, whether it is a comment
  /// part, and the entry itself.
  struct PartRead {
    uint32_t number = 0;
    bool comment = false;
    const doc::PartMap::value_type* entry = nullptr;
  };
  /// What the comment commands read of the two maps, each in ascending
  /// order: the records as (id, part) and the parts.
  struct MapsRead {
    std::vector<std::pair<uint32_t, uint32_t>> records;
    std::vector<PartRead> parts;
  };

  CommentMemo();
  CommentMemo(CommentMemo&&) noexcept;
  CommentMemo& operator=(CommentMemo&&) noexcept;
  ~CommentMemo();

  /// The listing kept for a document with this body, these records and
  /// these parts; null when any of them changed or nothing is kept.
  const json::Value* find(const doc::Document& document) const;
  /// Keeps `listing` as the document's; drops what was kept instead when a
  /// chunk of the body is unchecked.
  void keep(const doc::Document& document, const json::Value& listing);
  /// The document's maps as read, read again only when either map is not
  /// the one last read (the entries point into the maps held here). Valid
  /// until the next call.
  const MapsRead& maps(const doc::Document& document);

 private:
  doc::CommentMap m_read_comments;
  doc::PartMap m_read_parts;
  bool m_have_read = false;
  MapsRead m_read;
  std::vector<uint64_t> m_stamps;
  doc::CommentMap m_comments;
  doc::PartMap m_parts;
  std::optional<json::Value> m_listing;
};

}  // namespace brivel::engine::cmd::review
