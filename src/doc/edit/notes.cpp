// Footnotes and endnotes: the notes inside a text box, and converting notes
// of one kind into the other.
#include "doc/document/document.h"

#include "doc/document/lookup.h"

#include <string_view>

namespace brivel::doc {

namespace {

// Swaps a note style for its counterpart of the other kind; every other id
// (letter case counts) stays.
void swap_note_style(OptString& style) {
  if (!style) return;
  static constexpr std::pair<std::string_view, std::string_view> PAIRS[] = {
      {"FootnoteText", "EndnoteText"},
      {"FootnoteReference", "EndnoteReference"},
  };
  for (const auto& [foot, end] : PAIRS) {
    if (*style == foot) {
      *style = std::string(end);
      return;
    }
    if (*style == end) {
      *style = std::string(foot);
      return;
    }
  }
}

bool refers_to_any(const Paragraph& p, const std::set<uint32_t>& notes) {
  for (const InlineObject& o : p.objects) {
    if (auto* ref = o.as<InlineObject::NoteRef>(); ref && notes.contains(ref->id)) return true;
  }
  return false;
}

bool block_refers_to_any(const Block& block, const std::set<uint32_t>& notes) {
  bool found = false;
  edit::each_para(block, 0, [&](const Paragraph& p) { found = found || refers_to_any(p, notes); });
  return found;
}

void convert_para(Paragraph& p, const std::set<uint32_t>& notes, bool inside_note) {
  if (!inside_note && !refers_to_any(p, notes)) return;
  const std::vector<uint64_t> offsets = p.object_offsets();
  std::vector<uint64_t> marks;
  for (size_t n = 0; n < p.objects.size(); ++n) {
    auto* ref = p.objects[n].as<InlineObject::NoteRef>();
    if (!ref || !notes.contains(ref->id)) continue;
    ref->kind = ref->kind == NoteKind::Footnote ? NoteKind::Endnote : NoteKind::Footnote;
    if (n < offsets.size()) marks.push_back(offsets[n]);
  }
  uint64_t start = 0;
  for (Run& run : p.runs) {
    // Saturating, as run lengths read from a file may add up to anything.
    const uint64_t end = run.len > UINT64_MAX - start ? UINT64_MAX : start + run.len;
    for (uint64_t m : marks) {
      if (start <= m && m < end) {
        if (run.props->style) swap_note_style(run.props.make_mut().style);
        break;
      }
    }
    start = end;
  }
  if (inside_note) {
    // Only a styled record is taken for change: the rest stay shared.
    if (p.props->style) swap_note_style(p.props.make_mut().style);
    if (p.mark->style) swap_note_style(p.mark.make_mut().style);
  }
  p.rev = para::next_rev();
}

// Converts the paragraphs of blocks outside the converted notes, unsharing
// only the blocks that refer to one of them.
void convert_outside(BlockList& blocks, const std::set<uint32_t>& notes) {
  for (Arc<Block>& block : blocks) {
    if (!block_refers_to_any(*block, notes)) continue;
    edit::each_para_mut(block.make_mut(), 0, [&](Paragraph& p) { convert_para(p, notes, false); });
  }
}

}  // namespace

size_t Document::convert_notes(bool footnotes_to_endnotes, bool endnotes_to_footnotes) {
  std::set<uint32_t> notes;
  for (const auto& [id, part] : parts) {
    if ((footnotes_to_endnotes && part.kind == PartKind::Footnote) ||
        (endnotes_to_footnotes && part.kind == PartKind::Endnote))
      notes.insert(id);
  }
  if (notes.empty()) return 0;

  convert_outside(body, notes);
  for (auto& [id, part] : parts.mut()) {
    if (!notes.contains(id)) {
      convert_outside(part.blocks, notes);
      continue;
    }
    part.kind = part.kind == PartKind::Footnote ? PartKind::Endnote : PartKind::Footnote;
    for (Arc<Block>& block : part.blocks) {
      edit::each_para_mut(block.make_mut(), 0, [&](Paragraph& p) { convert_para(p, notes, true); });
    }
  }
  return notes.size();
}

std::vector<uint32_t> Document::notes_in_text_box(uint32_t id) const {
  std::vector<uint32_t> out;
  auto it = parts.find(id);
  if (it == parts.end() || it->second.kind != PartKind::TextBox) return out;
  BoxBudget budget;
  budget.enter(id);
  for (const Arc<Block>& block : it->second.blocks) {
    walk_objects(
        *block,
        [&](const Paragraph& p, size_t j) {
          if (auto* ref = p.objects[j].as<InlineObject::NoteRef>()) out.push_back(ref->id);
          return true;
        },
        budget);
  }
  return out;
}

}  // namespace brivel::doc
