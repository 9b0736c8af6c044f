// Comments: each `w:comment` a comment record with its text in a story
// part, then the extension part's replies and resolved flags, matched
// through the paragraph id of each comment's last paragraph.

#include "docx/read/reader.h"

#include <limits>
#include <set>

namespace brivel::docx::read {

namespace {

// A comment id as an unsigned 32-bit decimal: ASCII digits after an
// optional "+"; anything else, or a value past 32 bits, does not read.
std::optional<uint32_t> comment_id_of(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  uint64_t v = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    if (v > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

}  // namespace

std::expected<void, DocxError> Reader::read_comments(std::string_view part, const std::string* extended) {
  const auto root = pkg().xml(part);
  if (!root) return std::unexpected(root.error());
  if (!*root) return {};
  const Rels rels = rels_of(part);

  doc::CommentMap comments;
  std::map<std::string, uint32_t, std::less<>> para_ids;
  std::set<uint32_t> used;
  uint32_t fallback = 0;

  for (const El& c : (*root)->children("w:comment")) {
    const std::string key(c.attr("w:id").value_or(""));
    // The first comment with a given id text wins.
    if (comment_ids.contains(key)) continue;
    if (!story_room("comments")) continue;
    uint32_t id = 0;
    if (const auto read = comment_id_of(key); read && !comments.contains(*read)) {
      id = *read;
    } else {
      while (comments.contains(fallback) || used.contains(fallback)) ++fallback;
      id = fallback;
    }

    StoryCtx ctx;
    doc::BlockList blocks;
    read_blocks(ctx, c, rels, blocks, 0);
    flush_pending(ctx, blocks);
    close_fields(ctx, blocks);
    charge_story(blocks);
    const auto made = doc.add_part(doc::PartKind::Comment, std::move(blocks));
    if (!made) {
      stories_left_out["comments"] += 1;
      continue;
    }

    const El* last_para = nullptr;
    for (const El& p : c.children("w:p")) last_para = &p;
    if (last_para)
      if (const auto para_id = last_para->attr("w14:paraId")) para_ids.insert_or_assign(std::string(*para_id), id);

    doc::Comment comment;
    comment.author = std::string(c.attr("w:author").value_or(""));
    comment.initials = std::string(c.attr("w:initials").value_or(""));
    comment.date = std::string(c.attr("w:date").value_or(""));
    comment.part = *made;
    comments.insert_or_assign(id, std::move(comment));
    comment_ids.emplace(key, id);
    used.insert(id);
  }

  // Replies and resolved flags: an extension part that is missing or
  // unreadable leaves every comment without a parent and unresolved.
  if (extended) {
    const auto ext = pkg().xml(*extended);
    if (!ext) unreadable_part(*extended, ext.error(), "comment replies and done marks not read");
    if (ext && *ext) {
      for (const El& e : (*ext)->els()) {
        if (e.local() != "commentEx") continue;
        const auto self = para_ids.find(e.attr("w15:paraId").value_or(""));
        if (!e.attr("w15:paraId") || self == para_ids.end()) continue;
        std::optional<uint32_t> parent;
        if (const auto p = e.attr("w15:paraIdParent"))
          if (const auto it = para_ids.find(*p); it != para_ids.end() && it->second != self->second) parent = it->second;
        const auto done = e.attr("w15:done");
        doc::Comment& comment = comments.mut().at(self->second);
        comment.parent = parent;
        comment.resolved = done == std::optional<std::string_view>("true") || done == std::optional<std::string_view>("1");
      }
    }
  }
  // A reply stands on its parent's range in the body with markers of its
  // own; in the model a reply has no markers, so the body's markers of
  // replies are not read as comment anchors.
  for (auto it = comment_ids.begin(); it != comment_ids.end();) {
    const auto found = comments.find(it->second);
    if (found != comments.end() && found->second.parent) {
      it = comment_ids.erase(it);
    } else {
      ++it;
    }
  }
  doc.comments = std::move(comments);
  return {};
}

}  // namespace brivel::docx::read
