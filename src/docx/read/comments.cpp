// Comments: each `w:comment` a comment record with its text in a story
// part, then the extension part's replies and resolved flags, matched
// through the paragraph id of each comment's last paragraph.

#include "docx/read/reader.h"

#include "docx/package/content_type.h"

#include <limits>
#include <set>
#include <vector>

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

std::expected<void, DocxError> Reader::plan_comments(std::string_view part, const std::string* extended) {
  xml::Leniency noted;
  auto root = pkg().xml(part, &noted);
  if (!root) return std::unexpected(root.error());
  if (!*root) return {};
  comments_root = std::move(**root);
  comments_part = std::string(part);
  comments_undeclared = std::move(noted.undeclared_attributes);

  std::map<std::string, size_t, std::less<>> para_ids;
  std::set<uint32_t> used;
  uint32_t fallback = 0;
  for (const El& c : comments_root->children("w:comment")) {
    const std::string key(c.attr("w:id").value_or(""));
    // The first comment with a given id text wins.
    if (comment_ids.contains(key)) continue;
    uint32_t id = 0;
    if (const auto read = comment_id_of(key); read && !used.contains(*read)) {
      id = *read;
    } else {
      while (used.contains(fallback)) ++fallback;
      id = fallback;
    }
    const El* last_para = nullptr;
    for (const El& p : c.children("w:p")) last_para = &p;
    if (last_para)
      if (const auto para_id = last_para->attr("w14:paraId"))
        para_ids.insert_or_assign(std::string(*para_id), planned_comments.size());
    planned_comments.push_back(PlannedComment{&c, key, id, std::nullopt, false});
    comment_ids.emplace(key, id);
    used.insert(id);
  }
  say_read_past(part, noted, "comments",
                " (" + std::to_string(planned_comments.size()) + (planned_comments.size() == 1 ? " comment)" : " comments)"));

  // Replies and resolved flags: an extension part that is missing or
  // unreadable leaves every comment without a parent and unresolved.
  if (extended) {
    const auto ext = part_xml(*extended, "comment replies and done marks");
    if (!ext) unreadable_part(*extended, ext.error(), package::part_kind(package::Kind::CommentsExtended).lost);
    if (ext && *ext) {
      for (const El& e : (*ext)->els()) {
        if (e.local() != "commentEx") continue;
        const auto self = para_ids.find(e.attr("w15:paraId").value_or(""));
        if (!e.attr("w15:paraId") || self == para_ids.end()) continue;
        PlannedComment& comment = planned_comments[self->second];
        comment.parent.reset();
        if (const auto p = e.attr("w15:paraIdParent"))
          if (const auto it = para_ids.find(*p); it != para_ids.end() && it->second != self->second)
            comment.parent = planned_comments[it->second].id;
        const auto done = e.attr("w15:done");
        comment.resolved = done == std::optional<std::string_view>("true") || done == std::optional<std::string_view>("1");
      }
    }
  }
  // A reply stands on its parent's range with markers of its own; in the
  // model a reply has no markers, so the markers of replies are not read as
  // comment anchors, wherever they stand.
  for (const PlannedComment& comment : planned_comments)
    if (comment.parent) comment_ids.erase(comment.key);
  return {};
}

void Reader::read_comments() {
  if (!comments_root) return;
  const ReadingPart reading(*this, comments_undeclared);
  const Rels rels = rels_of(comments_part);
  doc::CommentMap comments;
  std::set<uint32_t> dropped;
  for (const PlannedComment& planned : planned_comments) {
    std::optional<uint32_t> made;
    if (story_room("comments")) {
      StoryCtx ctx;
      doc::BlockList blocks;
      read_blocks(ctx, *planned.el, rels, blocks, 0);
      flush_pending(ctx, blocks);
      close_fields(ctx, blocks);
      charge_story(blocks);
      if (const auto part = doc.add_part(doc::PartKind::Comment, std::move(blocks))) made = *part;
      else stories_left_out["comments"] += 1;
    }
    if (!made) {
      // Markers still to be read find no comment; those already read are
      // taken out below.
      comment_ids.erase(planned.key);
      dropped.insert(planned.id);
      continue;
    }
    doc::Comment comment;
    comment.author = std::string(planned.el->attr("w:author").value_or(""));
    comment.initials = std::string(planned.el->attr("w:initials").value_or(""));
    comment.date = std::string(planned.el->attr("w:date").value_or(""));
    comment.parent = planned.parent;
    comment.resolved = planned.resolved;
    comment.part = *made;
    comments.insert_or_assign(planned.id, std::move(comment));
  }
  // A reply whose parent was left out stands on its own.
  std::vector<uint32_t> orphans;
  for (const auto& [id, comment] : comments)
    if (comment.parent && !comments.contains(*comment.parent)) orphans.push_back(id);
  for (const uint32_t id : orphans) comments.mut().at(id).parent.reset();
  doc.comments = std::move(comments);
  planned_comments.clear();
  comments_root.reset();
  if (!dropped.empty()) drop_comment_markers(dropped);
}

void Reader::drop_comment_markers(const std::set<uint32_t>& dropped) {
  // Only notes and comments are read before the comments' own stories are.
  std::vector<uint32_t> stories;
  for (const auto& [id, part] : doc.parts)
    if (part.kind == doc::PartKind::Footnote || part.kind == doc::PartKind::Endnote ||
        part.kind == doc::PartKind::Comment)
      stories.push_back(id);
  using IO = doc::InlineObject;
  for (const uint32_t story : stories) {
    const doc::StoryRef ref = doc::StoryRef::part(story);
    for (const doc::Path& path : doc.para_paths(ref)) {
      const doc::Paragraph* p = doc.para(ref, path);
      if (!p) continue;
      std::vector<uint64_t> at;
      const std::vector<uint64_t> anchors = p->object_offsets();
      for (size_t k = 0; k < anchors.size() && k < p->objects.size(); ++k) {
        const IO& o = p->objects[k];
        const auto* start = o.as<IO::CommentStart>();
        const auto* end = o.as<IO::CommentEnd>();
        if ((start && dropped.contains(start->id)) || (end && dropped.contains(end->id))) at.push_back(anchors[k]);
      }
      if (at.empty()) continue;
      auto target = doc.para_mut(ref, path);
      if (!target) continue;
      // From the last, so the earlier offsets stay where they are.
      for (auto it = at.rbegin(); it != at.rend(); ++it)
        (void)(*target)->delete_range(*it, *it + doc::OBJECT_ANCHOR.size());
    }
  }
}

}  // namespace brivel::docx::read
