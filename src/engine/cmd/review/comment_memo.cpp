/*
 * Holds two independent caches over a document: the finished comment listing, which keep fills and
 * find checks, and the flat reading of both maps, which maps checks and refills by itself. Each
 * cache holds its own maps, so refilling one does not disturb the other. After find gives null, a
 * new listing must go through keep before find can return it.
 */
#include "engine/cmd/review/comment_memo.h"

#include "engine/cmd/review/rules.h"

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
  // Compared before the loop, which indexes the body by the kept stamps: five chunks against four
  // stamps would otherwise match on the first four.
  if (body.chunk_count() != m_stamps.size()) return nullptr;
  // An unchecked chunk has stamp 0, which no kept stamp is.
  for (size_t k = 0; k < m_stamps.size(); ++k) {
    if (body.chunk(k).stamp != m_stamps[k]) return nullptr;
  }
  return &*m_listing;
}

void CommentMemo::keep(const doc::Document& document, const json::Value& listing) {
  // Dropped first, so that the early return below leaves nothing for find to give.
  m_listing.reset();
  m_stamps.clear();
  const doc::BlockList& body = document.body;
  m_stamps.reserve(body.chunk_count());
  for (size_t k = 0; k < body.chunk_count(); ++k) {
    const uint64_t stamp = body.chunk(k).stamp;
    if (stamp == 0) {
      m_stamps.clear();
      // Empty maps let go of the shared ones, which no kept listing needs now.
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

const CommentMemo::MapsRead& CommentMemo::maps(const doc::Document& document) {
  // The flag keeps the default maps from passing for a reading before the first one.
  if (m_have_read && doc::CommentMap::ptr_eq(m_read_comments, document.comments) &&
      doc::PartMap::ptr_eq(m_read_parts, document.parts)) {
    return m_read;
  }
  m_read_comments = document.comments;
  m_read_parts = document.parts;
  m_have_read = true;
  m_read.records.clear();
  m_read.parts.clear();
  // Read from the held maps, which nothing changes while they are held.
  const doc::CommentMap::Map& comments = m_read_comments;
  const doc::PartMap::Map& parts = m_read_parts;
  m_read.records.reserve(comments.size());
  m_read.parts.reserve(parts.size());
  walk_side_by_side(
      comments, parts, [&](const auto& c) { m_read.records.emplace_back(c.first, c.second.part); },
      [&](const auto& p) { m_read.parts.push_back(PartRead{p.first, p.second.kind == doc::PartKind::Comment, &p}); });
  return m_read;
}

}  // namespace brivel::engine::cmd::review
