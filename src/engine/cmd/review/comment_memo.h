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

#include "doc/document/document.h"
#include "json/value.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace brivel::engine::cmd::review {

class CommentMemo {
 public:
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

 private:
  std::vector<uint64_t> m_stamps;
  doc::CommentMap m_comments;
  doc::PartMap m_parts;
  std::optional<json::Value> m_listing;
};

}  // namespace brivel::engine::cmd::review
