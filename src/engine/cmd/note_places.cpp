#include "engine/cmd/note_places.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "doc/edit/fragment.h"
#include "doc/table/table.h"
#include "engine/cmd/seen.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace brivel::engine::cmd {
namespace {

// Tables nest at most this deep in what documents keep.
constexpr uint32_t MAX_DEPTH = 64;
// A text box may sit in a text box: the holder of a box is followed
// through at most this many boxes.
constexpr int MAX_BOX_LEVELS = 8;

size_t drop_in_para(doc::Paragraph& para) {
  const std::vector<uint64_t> offsets = para.object_offsets();
  size_t dropped = 0;
  for (size_t k = std::min(offsets.size(), para.objects.size()); k-- > 0;) {
    if (!para.objects[k].as<doc::InlineObject::NoteRef>()) continue;
    if (para.delete_range(offsets[k], offsets[k] + doc::OBJECT_ANCHOR.size())) ++dropped;
  }
  return dropped;
}

size_t drop_in_block(doc::Block& block, uint32_t depth) {
  if (depth > MAX_DEPTH) return 0;
  if (doc::Paragraph* para = block.para()) return drop_in_para(*para);
  doc::Table* table = block.table();
  if (!table) return 0;
  size_t dropped = 0;
  for (doc::Row& row : table->rows) {
    for (doc::Cell& cell : row.cells) {
      for (size_t i = 0; i < cell.blocks.size(); ++i) dropped += drop_in_block(cell.blocks[i].make_mut(), depth + 1);
    }
  }
  return dropped;
}

bool shows_box(const doc::BlockList& blocks, uint32_t box) {
  for (const Arc<doc::Block>& block : blocks) {
    bool found = false;
    doc::edit::each_para(*block, 0, [&](const doc::Paragraph& para) {
      for (const doc::InlineObject& object : para.objects) {
        if (found) return;
        const std::vector<uint32_t> boxes = object.text_boxes();
        found = std::find(boxes.begin(), boxes.end(), box) != boxes.end();
      }
    });
    if (found) return true;
  }
  return false;
}

// The story whose text shows the text box: the story a box's text belongs
// to, as far as where notes may stand goes. None when nothing shows it.
std::optional<doc::StoryRef> box_holder(const doc::Document& d, uint32_t box) {
  if (shows_box(d.body, box)) return doc::StoryRef::body();
  for (const auto& [id, part] : d.parts) {
    if (id != box && shows_box(part.blocks, box)) return doc::StoryRef::part(id);
  }
  return std::nullopt;
}

// A text box's story stands for the story that shows it, followed through
// boxes inside boxes.
doc::StoryRef home_story(const doc::Document& d, doc::StoryRef story) {
  for (int level = 0; level < MAX_BOX_LEVELS && !story.is_body(); ++level) {
    const auto part = d.parts.find(story.id);
    if (part == d.parts.end() || part->second.kind != doc::PartKind::TextBox) break;
    const std::optional<doc::StoryRef> holder = box_holder(d, story.id);
    if (!holder) break;
    story = *holder;
  }
  return story;
}

std::string_view story_name(const doc::Document& d, doc::StoryRef story) {
  story = home_story(d, story);
  const auto part = d.parts.find(story.id);
  if (part == d.parts.end()) return "here";
  switch (part->second.kind) {
    case doc::PartKind::Header: return "in a header";
    case doc::PartKind::Footer: return "in a footer";
    case doc::PartKind::Footnote:
    case doc::PartKind::Endnote: return "in a note";
    case doc::PartKind::Comment: return "in a comment";
    case doc::PartKind::TextBox: return "here";
  }
  return "here";
}

std::vector<std::string> said_dropped(const doc::Document& d, doc::StoryRef story, size_t dropped) {
  if (dropped == 0) return {};
  return {fmt::format("{} note reference{} left out: notes can't go {} (only in the text or a text box)", dropped,
                      dropped == 1 ? "" : "s", story_name(d, story))};
}

bool block_has_note_ref(const doc::Block& block) {
  bool found = false;
  doc::edit::each_para(block, 0, [&](const doc::Paragraph& para) {
    for (const doc::InlineObject& object : para.objects) found = found || object.is<doc::InlineObject::NoteRef>();
  });
  return found;
}

bool is_note(doc::PartKind kind) { return kind == doc::PartKind::Footnote || kind == doc::PartKind::Endnote; }

// The notes some reference names, from any story; a note's own mark, at
// the start of its text, names only itself and does not count.
std::set<uint32_t> referenced_notes(const doc::Document& d) {
  std::set<uint32_t> out;
  const auto scan = [&](const doc::BlockList& blocks, std::optional<uint32_t> own) {
    // Runs after every change: only the blocks that can hold objects.
    const size_t n = blocks.size();
    for (size_t i = blocks.next_with_objects(0); i < n; i = blocks.next_with_objects(i + 1)) {
      doc::edit::each_para(*blocks[i], 0, [&](const doc::Paragraph& para) {
        for (const doc::InlineObject& object : para.objects) {
          const auto* ref = object.as<doc::InlineObject::NoteRef>();
          if (ref && ref->id != own) out.insert(ref->id);
        }
      });
    }
  };
  scan(d.body, std::nullopt);
  for (const auto& [id, part] : d.parts) scan(part.blocks, is_note(part.kind) ? std::optional(id) : std::nullopt);
  return out;
}

void refs_in(const doc::Paragraph& para, std::set<uint32_t>& out) {
  for (const doc::InlineObject& object : para.objects) {
    if (const auto* ref = object.as<doc::InlineObject::NoteRef>()) out.insert(ref->id);
  }
}

void rename_refs(doc::Paragraph& para, const std::map<uint32_t, uint32_t>& renames) {
  bool touched = false;
  for (doc::InlineObject& object : para.objects) {
    auto* ref = object.as<doc::InlineObject::NoteRef>();
    if (!ref) continue;
    if (const auto found = renames.find(ref->id); found != renames.end()) {
      ref->id = found->second;
      touched = true;
    }
  }
  if (touched) para.rev = doc::para::next_rev();
}

// The notes the fragment's references name, from its blocks and from the
// text boxes it holds (not from the notes it holds).
std::set<uint32_t> named_notes(const doc::Fragment& fragment) {
  std::set<uint32_t> out;
  const auto visit = [&](const doc::Paragraph& para) { refs_in(para, out); };
  for (const doc::Block& block : fragment.blocks) doc::edit::each_para(block, 0, visit);
  for (const auto& [id, part] : fragment.parts) {
    if (is_note(part.kind)) continue;
    for (const Arc<doc::Block>& block : part.blocks) doc::edit::each_para(*block, 0, visit);
  }
  return out;
}

doc::BlockList block_list(std::vector<doc::Block> blocks) {
  doc::BlockList out;
  for (doc::Block& block : blocks) out.push_back(doc::make_block(std::move(block)));
  // A story is never without a paragraph.
  if (out.empty()) out.push_back(doc::para_block(doc::Paragraph()));
  return out;
}

}  // namespace

void take_notes(const doc::Document& d, doc::Fragment& fragment) {
  for (const uint32_t id : named_notes(fragment)) {
    const auto found = d.parts.find(id);
    if (found == d.parts.end() || !is_note(found->second.kind) || fragment.parts.contains(id)) continue;
    doc::Part note = found->second;
    // The note as a reader sees it, as the copied text around its
    // reference is.
    std::vector<doc::Block> blocks;
    blocks.reserve(note.blocks.size());
    for (const Arc<doc::Block>& block : note.blocks) blocks.push_back(*block);
    drop_unseen(blocks);
    for (auto& [box, part] : d.text_box_parts(std::span<const doc::Block>(blocks))) {
      fragment.parts.try_emplace(box, std::move(part));
    }
    note.blocks = block_list(std::move(blocks));
    fragment.parts.insert_or_assign(id, std::move(note));
  }
}

CmdResult<void> place_notes(doc::Document& d, doc::Fragment& fragment, std::optional<uint32_t> inserted) {
  std::map<uint32_t, doc::Part> carried;
  for (auto it = fragment.parts.begin(); it != fragment.parts.end();) {
    if (!is_note(it->second.kind)) {
      ++it;
      continue;
    }
    carried.insert(fragment.parts.extract(it++));
  }
  if (carried.empty()) return {};
  // Only notes something in the fragment still names come (a reference
  // left out where notes can't go brings none).
  const std::set<uint32_t> named = named_notes(fragment);
  std::map<uint32_t, uint32_t> renames;
  for (const auto& [id, note] : carried) {
    if (!named.contains(id)) continue;
    auto added = d.add_part(note.kind, doc::BlockList());
    if (!added) return std::unexpected(CmdError::from(added.error()));
    renames.emplace(id, *added);
  }
  const auto rename = [&](doc::Paragraph& para) { rename_refs(para, renames); };
  for (doc::Block& block : fragment.blocks) doc::edit::each_para_mut(block, 0, rename);
  for (auto& [id, part] : fragment.parts) {
    for (size_t i = 0; i < part.blocks.size(); ++i) doc::edit::each_para_mut(part.blocks[i].make_mut(), 0, rename);
  }
  for (auto& [id, note] : carried) {
    const auto to = renames.find(id);
    if (to == renames.end()) continue;
    std::vector<doc::Block> blocks;
    blocks.reserve(note.blocks.size());
    for (const Arc<doc::Block>& block : note.blocks) blocks.push_back(*block);
    for (doc::Block& block : blocks) {
      doc::edit::each_para_mut(block, 0, [&](doc::Paragraph& para) {
        rename_refs(para, renames);
        if (!inserted) return;
        for (doc::Run& run : para.runs) {
          doc::CharProps& props = run.props.make_mut();
          props.ins = *inserted;
          props.del.reset();
          props.fmt_change.reset();
        }
        para.rev = doc::para::next_rev();
      });
    }
    // The boxes the note shows become boxes of this document too.
    d.adopt_text_boxes(blocks, fragment.parts);
    doc::Part& placed = d.parts.mut().at(to->second);
    placed.blocks = block_list(std::move(blocks));
    placed.body = note.body;
  }
  return {};
}

size_t drop_dereferenced_notes(doc::Document& d, const doc::Document& before) {
  if (std::ranges::none_of(d.parts, [](const auto& entry) { return is_note(entry.second.kind); })) return 0;
  const std::set<uint32_t> now = referenced_notes(d);
  std::vector<uint32_t> loose;
  for (const auto& [id, part] : d.parts) {
    if (is_note(part.kind) && !now.contains(id)) loose.push_back(id);
  }
  if (loose.empty()) return 0;
  const std::set<uint32_t> then = referenced_notes(before);
  size_t dropped = 0;
  for (const uint32_t id : loose) {
    if (then.contains(id)) dropped += d.parts.erase(id);
  }
  return dropped;
}

bool takes_notes(const doc::Document& d, doc::StoryRef story) {
  if (story.is_body()) return true;
  story = home_story(d, story);
  if (story.is_body()) return true;
  const auto part = d.parts.find(story.id);
  return part == d.parts.end() || part->second.kind == doc::PartKind::TextBox;
}

bool in_comment(const doc::Document& d, doc::StoryRef story) {
  story = home_story(d, story);
  if (story.is_body()) return false;
  const auto part = d.parts.find(story.id);
  return part != d.parts.end() && part->second.kind == doc::PartKind::Comment;
}

size_t drop_note_refs(std::vector<doc::Block>& blocks) {
  size_t dropped = 0;
  for (doc::Block& block : blocks) dropped += drop_in_block(block, 0);
  return dropped;
}

std::vector<std::string> fit_notes_to(const doc::Document& d, doc::StoryRef story, std::vector<doc::Block>& blocks) {
  if (takes_notes(d, story)) return {};
  return said_dropped(d, story, drop_note_refs(blocks));
}

std::vector<std::string> fit_notes_to(const doc::Document& d, doc::StoryRef story, doc::Fragment& fragment) {
  if (takes_notes(d, story)) return {};
  size_t dropped = drop_note_refs(fragment.blocks);
  // The fragment's text boxes land in the same story; the notes it holds
  // do not (only those its remaining references name come along).
  for (auto& [id, part] : fragment.parts) {
    if (is_note(part.kind)) continue;
    for (size_t i = 0; i < part.blocks.size(); ++i) {
      if (block_has_note_ref(*part.blocks[i])) dropped += drop_in_block(part.blocks[i].make_mut(), 0);
    }
  }
  return said_dropped(d, story, dropped);
}

}  // namespace brivel::engine::cmd
