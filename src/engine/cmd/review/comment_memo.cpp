#include "engine/cmd/review/comment_memo.h"

#include <utility>

namespace brivel::engine::cmd::review {

CommentMemo::CommentMemo() = default;
CommentMemo::CommentMemo(CommentMemo&&) noexcept = default;
CommentMemo& CommentMemo::operator=(CommentMemo&&) noexcept = default;
CommentMemo::~CommentMemo() = default;

const json::Value* CommentMemo::find(const doc::Document& document) const {
  if (!m_listing) return nullptr;
  if (!doc::CommentMap::ptr_eq(m_comments, document.comments) || !doc::PartMap::ptr_eq(m_parts, document.parts)) {
    return nullptr;
  }
  const doc::BlockList& body = document.body;
  if (body.chunk_count() != m_stamps.size()) return nullptr;
  // An unchecked chunk has stamp 0, which no kept stamp is.
  for (size_t k = 0; k < m_stamps.size(); ++k) {
    if (body.chunk(k).stamp != m_stamps[k]) return nullptr;
  }
  return &*m_listing;
}

void CommentMemo::keep(const doc::Document& document, const json::Value& listing) {
  m_listing.reset();
  m_stamps.clear();
  const doc::BlockList& body = document.body;
  m_stamps.reserve(body.chunk_count());
  for (size_t k = 0; k < body.chunk_count(); ++k) {
    const uint64_t stamp = body.chunk(k).stamp;
    if (stamp == 0) {
      m_stamps.clear();
      m_comments = doc::CommentMap();
      m_parts = doc::PartMap();
      return;
    }
    m_stamps.push_back(stamp);
  }
  m_comments = document.comments;
  m_parts = document.parts;
  m_listing = listing;
}

}  // namespace brivel::engine::cmd::review
