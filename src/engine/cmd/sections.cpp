#include "engine/cmd/sections.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "doc/table/table.h"
#include "engine/session.h"
#include "json/codec.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace brivel::engine::cmd {
namespace {

// A text box may sit in a header, a note reference in a text box: the
// holder of a part is followed through at most this many parts.
constexpr int MAX_HOLDER_DEPTH = 8;

// Whether an object of the paragraph refers to the part as its note, its
// comment (by the comment's id) or its text box.
bool holds(const doc::Paragraph& p, doc::PartKind kind, uint32_t part, std::optional<uint32_t> comment) {
  for (const doc::InlineObject& o : p.objects) {
    switch (kind) {
      case doc::PartKind::Footnote:
      case doc::PartKind::Endnote:
        if (auto* ref = o.as<doc::InlineObject::NoteRef>(); ref && ref->id == part) return true;
        break;
      case doc::PartKind::Comment:
        if (auto* start = o.as<doc::InlineObject::CommentStart>(); start && comment && start->id == *comment) {
          return true;
        }
        break;
      case doc::PartKind::TextBox: {
        const std::vector<uint32_t> boxes = o.text_boxes();
        if (std::find(boxes.begin(), boxes.end(), part) != boxes.end()) return true;
        break;
      }
      default:
        break;
    }
  }
  return false;
}

// The top-level block of the story's blocks that holds the part's
// reference or anchor.
std::optional<size_t> holder_block(const doc::BlockList& blocks, doc::PartKind kind, uint32_t part,
                                   std::optional<uint32_t> comment) {
  for (size_t k = 0; k < blocks.size(); ++k) {
    bool found = false;
    doc::edit::each_para(*blocks[k], 0, [&](const doc::Paragraph& p) {
      found = found || holds(p, kind, part, comment);
    });
    if (found) return k;
  }
  return std::nullopt;
}

size_t section_of_part(const doc::Document& d, uint32_t part, int depth);

// The section of the paragraph holding the part's reference or anchor: in
// the body, or in another story whose own section is then the answer.
std::optional<size_t> section_of_holder(const doc::Document& d, doc::PartKind kind, uint32_t part,
                                        std::optional<uint32_t> comment, int depth) {
  if (auto block = holder_block(d.body, kind, part, comment)) return d.section_index_of(*block);
  for (const auto& [id, other] : d.parts) {
    if (id == part) continue;
    if (holder_block(other.blocks, kind, part, comment)) return section_of_part(d, id, depth + 1);
  }
  // Not referred to anywhere, or (for a comment) not by this id.
  if (kind == doc::PartKind::Comment) return std::nullopt;
  return 0;
}

size_t section_of_part(const doc::Document& d, uint32_t part, int depth) {
  const auto it = d.parts.find(part);
  if (it == d.parts.end() || depth > MAX_HOLDER_DEPTH) return 0;
  const doc::PartKind kind = it->second.kind;
  if (kind == doc::PartKind::Header || kind == doc::PartKind::Footer) {
    const auto sections = d.sections();
    for (size_t i = 0; i < sections.size(); ++i) {
      const doc::HeaderSet& set = kind == doc::PartKind::Header ? sections[i].second->headers
                                                                 : sections[i].second->footers;
      if (set.default_ == part || set.first == part || set.even == part) return i;
    }
    return 0;
  }
  if (kind != doc::PartKind::Comment) return section_of_holder(d, kind, part, std::nullopt, depth).value_or(0);
  std::optional<uint32_t> comment;
  for (const auto& [id, c] : d.comments) {
    if (c.part == part) {
      comment = id;
      break;
    }
  }
  // A reply marks no text of its own: it stands where the comment it
  // answers is anchored.
  for (int step = 0; comment && step < MAX_HOLDER_DEPTH; ++step) {
    if (auto found = section_of_holder(d, kind, part, comment, depth)) return *found;
    const auto answered = d.comments.find(*comment);
    comment = answered != d.comments.end() ? answered->second.parent : std::nullopt;
  }
  return 0;
}

size_t top_block(const doc::Pos& pos) { return pos.path.empty() ? 0 : pos.path[0]; }

// A section by its index, with a body block inside it: the block a body
// position gives, else the section's last block. Body positions need no
// list of all sections, so a command near one end of a long document does
// not pay for the rest.
struct SectionAt {
  size_t index = 0;
  size_t block = 0;
};

SectionAt section_at_pos(const doc::Document& d, const doc::Pos& pos) {
  if (pos.story.is_body()) {
    size_t block = top_block(pos);
    // Past the body: the first section.
    if (block >= std::max<size_t>(d.body.size(), 1)) block = 0;
    return {d.section_index_of(block), block};
  }
  const size_t index = section_of_part(d, pos.story.id, 0);
  const auto sections = d.sections();
  // The last section is reached past every break, also when the body's
  // last paragraph carries one.
  if (index + 1 >= sections.size()) return {sections.size() - 1, d.body.size()};
  return {index, sections[index].first};
}

}  // namespace

size_t section_index_of(const doc::Document& d, const doc::Pos& pos) { return section_at_pos(d, pos).index; }

doc::SectionProps sect(const Session& session) {
  const doc::Document& d = session.doc;
  if (session.sel.focus.story.is_body()) return d.section_at(section_at_pos(d, session.sel.focus).block);
  const auto sections = d.sections();
  const size_t i = section_index_of(d, session.sel.focus);
  return i < sections.size() ? *sections[i].second : *sections.front().second;
}

float text_width(const doc::SectionProps& s) {
  const float width = s.page_w - s.margin_left - s.margin_right - s.gutter;
  // A width that is not a number counts as the least.
  return width >= MIN_TEXT_WIDTH ? width : MIN_TEXT_WIDTH;
}

float text_width(const Session& session) { return text_width(sect(session)); }

float table_room(const Session& session, const doc::Pos& pos) {
  // A paragraph in a cell has the path [..., table, row, cell, block].
  if (pos.path.size() < 4) return text_width(session);
  doc::Path table_path = pos.path;
  table_path.pop();
  const uint32_t cell = table_path.last();
  table_path.pop();
  const uint32_t row = table_path.last();
  table_path.pop();
  const doc::Table* table = session.doc.table(pos.story, table_path);
  if (!table || row >= table->rows.size() || cell >= table->rows[row].cells.size()) return text_width(session);
  const doc::Cell& c = table->rows[row].cells[cell];
  const uint64_t first = table->grid_col(row, cell);
  float width = 0;
  for (uint64_t k = first; k < first + c.span() && k < table->grid.size(); ++k) width += table->grid[k];
  // Word's default side margins of a cell, when neither cell nor table sets them.
  constexpr float DEFAULT_SIDE = 5.4f;
  const auto side = [&](size_t k) {
    if (c.props.margins && (*c.props.margins)[k]) return *(*c.props.margins)[k];
    if (table->props.cell_margins && (*table->props.cell_margins)[k]) return *(*table->props.cell_margins)[k];
    return DEFAULT_SIDE;
  };
  width -= side(1) + side(3);
  return width >= MIN_TEXT_WIDTH ? width : MIN_TEXT_WIDTH;
}

std::optional<std::pair<size_t, size_t>> section_range(const Session& session) {
  const auto [start, end] = session.sel.ordered();
  const size_t first = section_index_of(session.doc, start);
  const size_t last = section_index_of(session.doc, end);
  if (last < first) return std::nullopt;
  return std::pair{first, last};
}

namespace {

// Calls `visit` with each section of the selection's range, in body order:
// from a block of the first section, each break closes the next section,
// and past the last break comes the last section.
template <typename Doc, typename Visit>
void walk_range(Doc& d, const Selection& sel, Visit&& visit) {
  const auto [start, end] = sel.ordered();
  const SectionAt first = section_at_pos(d, start);
  const size_t last = section_index_of(d, end);
  if (last < first.index) return;
  size_t from = first.block;
  for (size_t i = first.index; i <= last; ++i) {
    const size_t brk = d.body.next_section_break(from);
    if (brk >= d.body.size()) {
      visit(d.last_section);
      return;
    }
    if constexpr (std::is_const_v<Doc>) {
      visit(d.section_at(brk));
    } else {
      visit(d.section_mut(brk));
    }
    from = brk + 1;
  }
}

}  // namespace

void each_section(Session& session, const std::function<void(doc::SectionProps&)>& edit) {
  walk_range(session.doc, session.sel, edit);
}

std::vector<const doc::SectionProps*> range_sections(const Session& session) {
  std::vector<const doc::SectionProps*> out;
  walk_range(session.doc, session.sel, [&](const doc::SectionProps& s) { out.push_back(&s); });
  return out;
}

json::Value sect_json(const Session& session) { return json::to_value(sect(session)); }

json::Value with_sect(Session& session, const std::function<void(doc::SectionProps&)>& edit) {
  each_section(session, edit);
  return sect_json(session);
}

}  // namespace brivel::engine::cmd
