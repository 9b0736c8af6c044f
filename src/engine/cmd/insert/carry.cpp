// The stories that content inserted from another file brings along: the
// notes its references point to, the comments anchored in it (with their
// threads) and the headers and footers its section breaks name. Each is
// given a fresh id of the session's document and every reference to it in
// the inserted content is changed to match, as opening the file would
// number them: an id of the other file may name something else here.

#include "engine/cmd/insert/carry.h"

#include "doc/document/document.h"
#include "doc/edit/fragment.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/paste/paste.h"
#include "engine/session.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

namespace brivel::engine::cmd::insert {
namespace {

struct Wanted {
  std::set<uint32_t> parts;
  std::set<uint32_t> comments;
};

// Every paragraph of the blocks, tables descended (cells unshared).
template <typename F>
void each_para(std::vector<doc::Block>& blocks, F&& visit) {
  for (doc::Block& block : blocks) paste::each_para(block, 0, visit);
}

template <typename F>
void each_para(doc::BlockList& blocks, F&& visit) {
  for (size_t i = 0; i < blocks.size(); ++i) paste::each_para(blocks[i].make_mut(), 0, visit);
}

void each_header(doc::SectionProps& section, const std::function<void(std::optional<uint32_t>&)>& visit) {
  for (doc::HeaderSet* set : {&section.headers, &section.footers}) {
    visit(set->default_);
    visit(set->first);
    visit(set->even);
  }
  // The section as it was before a tracked change names its own.
  if (section.fmt_change && section.fmt_change->old.get()) each_header(*section.fmt_change->old, visit);
}

// What the paragraph refers to among the other file's stories.
void note_wanted(doc::Paragraph& para, Wanted& wanted) {
  for (const doc::InlineObject& object : para.objects) {
    if (const auto* ref = object.as<doc::InlineObject::NoteRef>()) wanted.parts.insert(ref->id);
    if (const auto* start = object.as<doc::InlineObject::CommentStart>()) wanted.comments.insert(start->id);
    if (const auto* end = object.as<doc::InlineObject::CommentEnd>()) wanted.comments.insert(end->id);
  }
  if (para.section) {
    each_header(*para.section, [&](std::optional<uint32_t>& id) {
      if (id) wanted.parts.insert(*id);
    });
  }
}

struct Renames {
  std::map<uint32_t, uint32_t> parts;
  std::map<uint32_t, uint32_t> comments;
};

// Points the paragraph's references at the new ids; a reference to
// something that did not come along is cleared or removed.
void rename_in(doc::Paragraph& para, const Renames& renames) {
  bool touched = false;
  std::vector<size_t> lost;
  for (size_t k = 0; k < para.objects.size(); ++k) {
    doc::InlineObject& object = para.objects[k];
    uint32_t* id = nullptr;
    const std::map<uint32_t, uint32_t>* map = &renames.comments;
    if (auto* ref = object.as<doc::InlineObject::NoteRef>()) {
      id = &ref->id;
      map = &renames.parts;
    } else if (auto* start = object.as<doc::InlineObject::CommentStart>()) {
      id = &start->id;
    } else if (auto* end = object.as<doc::InlineObject::CommentEnd>()) {
      id = &end->id;
    }
    if (!id) continue;
    touched = true;
    const auto found = map->find(*id);
    if (found == map->end()) {
      lost.push_back(k);
    } else {
      *id = found->second;
    }
  }
  if (!lost.empty()) {
    const std::vector<uint64_t> offsets = para.object_offsets();
    for (auto k = lost.rbegin(); k != lost.rend(); ++k) {
      if (*k < offsets.size()) (void)para.delete_range(offsets[*k], offsets[*k] + doc::OBJECT_ANCHOR.size());
    }
  }
  if (para.section) {
    each_header(*para.section, [&](std::optional<uint32_t>& id) {
      if (!id) return;
      const auto found = renames.parts.find(*id);
      if (found == renames.parts.end()) {
        id.reset();
      } else {
        id = found->second;
      }
    });
    touched = true;
  }
  if (touched) para.rev = doc::para::next_rev();
}

bool carried_kind(doc::PartKind kind) {
  return kind == doc::PartKind::Footnote || kind == doc::PartKind::Endnote || kind == doc::PartKind::Header ||
         kind == doc::PartKind::Footer || kind == doc::PartKind::Comment;
}

}  // namespace

CmdResult<void> carry_stories(Session& session, doc::Fragment& fragment, const doc::PartMap& parts,
                              const doc::CommentMap& comments) {
  doc::Document& d = session.doc;
  // A section break on the first pasted paragraph is not kept: it joins
  // the paragraph at the insertion point, which keeps its own.
  if (!fragment.blocks.empty()) {
    if (doc::Paragraph* first = fragment.blocks.front().para()) first->section.reset();
  }

  // What the content refers to, then what those stories refer to in turn.
  std::map<uint32_t, doc::Part> carried;
  std::map<uint32_t, doc::Comment> threads;
  std::map<uint32_t, std::vector<uint32_t>> replies;
  for (const auto& [id, comment] : comments) {
    if (comment.parent) replies[*comment.parent].push_back(id);
  }
  std::deque<uint32_t> parts_todo;
  std::deque<uint32_t> comments_todo;
  const auto take_part = [&](uint32_t id) {
    const auto found = parts.find(id);
    if (found == parts.end() || !carried_kind(found->second.kind) || carried.contains(id)) return;
    carried.emplace(id, found->second);
    parts_todo.push_back(id);
  };
  // A comment comes with its text, the comment it answers and those
  // answering it; one whose text is missing does not come.
  const auto take_comment = [&](uint32_t id) {
    const auto found = comments.find(id);
    if (found == comments.end() || threads.contains(id)) return;
    const auto text = parts.find(found->second.part);
    if (text == parts.end() || text->second.kind != doc::PartKind::Comment) return;
    threads.emplace(id, found->second);
    take_part(found->second.part);
    comments_todo.push_back(id);
  };
  const auto collect = [&](doc::Paragraph& para) {
    Wanted wanted;
    note_wanted(para, wanted);
    for (uint32_t id : wanted.parts) take_part(id);
    for (uint32_t id : wanted.comments) take_comment(id);
  };
  each_para(fragment.blocks, collect);
  for (auto& [id, box] : fragment.parts) each_para(box.blocks, collect);
  while (!parts_todo.empty() || !comments_todo.empty()) {
    if (!comments_todo.empty()) {
      const uint32_t id = comments_todo.front();
      comments_todo.pop_front();
      if (const std::optional<uint32_t> parent = threads.at(id).parent) take_comment(*parent);
      if (const auto answers = replies.find(id); answers != replies.end()) {
        for (uint32_t reply : answers->second) take_comment(reply);
      }
      continue;
    }
    const uint32_t id = parts_todo.front();
    parts_todo.pop_front();
    each_para(carried.at(id).blocks, collect);
  }

  // Fresh ids: parts as the document numbers new ones, comments from one
  // past the highest in use.
  Renames renames;
  for (const auto& [id, part] : carried) {
    auto added = d.add_part(part.kind, doc::BlockList());
    if (!added) return std::unexpected(CmdError::from(added.error()));
    renames.parts.emplace(id, *added);
  }
  uint32_t next_comment = d.comments.empty() ? 0 : d.comments.rbegin()->first + 1;
  for (const auto& [id, comment] : threads) {
    if (next_comment == UINT32_MAX) return std::unexpected(CmdError::failed("too many comments"));
    renames.comments.emplace(id, next_comment++);
  }

  const auto rename = [&](doc::Paragraph& para) { rename_in(para, renames); };
  each_para(fragment.blocks, rename);
  for (auto& [id, box] : fragment.parts) each_para(box.blocks, rename);
  for (auto& [id, part] : carried) {
    each_para(part.blocks, rename);
    // The boxes these stories show become boxes of this document too.
    std::vector<doc::Block> blocks;
    blocks.reserve(part.blocks.size());
    for (const Arc<doc::Block>& block : part.blocks) blocks.push_back(*block);
    d.adopt_text_boxes(blocks, fragment.parts);
    doc::BlockList list;
    for (doc::Block& block : blocks) list.push_back(doc::make_block(std::move(block)));
    if (list.empty()) list.push_back(doc::para_block(doc::Paragraph()));
    doc::Part& placed = d.parts.mut().at(renames.parts.at(id));
    placed.blocks = std::move(list);
    placed.body = part.body;
  }
  for (auto& [id, comment] : threads) {
    doc::Comment moved = comment;
    moved.part = renames.parts.at(comment.part);
    if (moved.parent) {
      const auto parent = renames.comments.find(*moved.parent);
      if (parent == renames.comments.end()) {
        moved.parent.reset();
      } else {
        moved.parent = parent->second;
      }
    }
    d.comments.mut().insert_or_assign(renames.comments.at(id), std::move(moved));
  }
  return {};
}

}  // namespace brivel::engine::cmd::insert
