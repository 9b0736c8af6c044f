#include "engine/cmd/note_places.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"

#include <fmt/format.h>

namespace brivel::engine::cmd {
namespace {

// Tables nest at most this deep in what documents keep.
constexpr uint32_t MAX_DEPTH = 64;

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

std::string_view story_name(const doc::Document& d, doc::StoryRef story) {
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

}  // namespace

bool takes_notes(const doc::Document& d, doc::StoryRef story) {
  if (story.is_body()) return true;
  const auto part = d.parts.find(story.id);
  return part == d.parts.end() || part->second.kind == doc::PartKind::TextBox;
}

size_t drop_note_refs(std::vector<doc::Block>& blocks) {
  size_t dropped = 0;
  for (doc::Block& block : blocks) dropped += drop_in_block(block, 0);
  return dropped;
}

std::vector<std::string> fit_notes_to(const doc::Document& d, doc::StoryRef story, std::vector<doc::Block>& blocks) {
  if (takes_notes(d, story)) return {};
  const size_t dropped = drop_note_refs(blocks);
  if (dropped == 0) return {};
  return {fmt::format("{} note reference{} left out: notes can't go {} (only in the text or a text box)", dropped,
                      dropped == 1 ? "" : "s", story_name(d, story))};
}

}  // namespace brivel::engine::cmd
