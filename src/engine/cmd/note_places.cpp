#include "engine/cmd/note_places.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "doc/edit/fragment.h"
#include "doc/table/table.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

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

}  // namespace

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
  // The fragment's text boxes land in the same story.
  for (auto& [id, part] : fragment.parts) {
    for (size_t i = 0; i < part.blocks.size(); ++i) {
      if (block_has_note_ref(*part.blocks[i])) dropped += drop_in_block(part.blocks[i].make_mut(), 0);
    }
  }
  return said_dropped(d, story, dropped);
}

}  // namespace brivel::engine::cmd
