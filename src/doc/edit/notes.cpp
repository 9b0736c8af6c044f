// Footnotes and endnotes: the notes inside a text box, and converting notes
// of one kind into the other.
#include "doc/document/document.h"

#include "doc/document/lookup.h"

#include <algorithm>
#include <string_view>
#include <vector>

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
  // The runs holding a reference mark, and those that read as one run
  // with them once the changes are answered: next to them with the same
  // formatting, whatever revision marks set them apart, past deleted text
  // between. Text typed after a mark takes its style and goes with it, as
  // the same edit untracked would leave it in the mark's run.
  std::vector<bool> swap(p.runs.size(), false);
  const auto unmarked = [](const CharProps& props) {
    CharProps out = props;
    out.ins.reset();
    out.del.reset();
    out.fmt_change.reset();
    return out;
  };
  uint64_t start = 0;
  for (size_t k = 0; k < p.runs.size(); ++k) {
    // Saturating, as run lengths read from a file may add up to anything.
    const uint64_t end = p.runs[k].len > UINT64_MAX - start ? UINT64_MAX : start + p.runs[k].len;
    const bool holds = std::ranges::any_of(marks, [&](uint64_t m) { return start <= m && m < end; });
    start = end;
    if (!holds || swap[k]) continue;
    swap[k] = true;
    const CharProps own = unmarked(*p.runs[k].props);
    const auto joins = [&](size_t j) {
      const Run& run = p.runs[j];
      if (run.len != 0 && unmarked(*run.props) == own) {
        swap[j] = true;
        return true;
      }
      return run.len == 0 || run.props->del.has_value();
    };
    for (size_t j = k + 1; j < p.runs.size() && joins(j);) ++j;
    for (size_t j = k; j > 0 && joins(j - 1);) --j;
  }
  for (size_t k = 0; k < p.runs.size(); ++k) {
    if (swap[k] && p.runs[k].props->style) swap_note_style(p.runs[k].props.make_mut().style);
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
