#include "engine/cmd/tools/hf_table_list.h"

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "doc/style/num_format.h"
#include "doc/style/numbering.h"
#include "doc/table/table.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/format/format.h"
#include "engine/cmd/para/para.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/p.h"
#include "engine/session.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace brivel::engine::cmd::tools {
namespace {

constexpr float MAX_HF_DISTANCE = 300;
constexpr float MAX_CELL_MARGIN = 144;
// Top, left, bottom, right, as Word lays out a new table.
constexpr std::array<float, 4> DEFAULT_CELL_MARGINS = {0, 5.4f, 0, 5.4f};
constexpr std::array<std::string_view, 4> CELL_MARGIN_KEYS = {"top", "left", "bottom", "right"};
constexpr std::string_view LIST_STYLE = "ListParagraph";

// The section whose header and footer settings the caret edits. In a header
// or footer (where these commands are used) that is the first section that
// shows the story: its first path element is no body block. Elsewhere the
// caret's first path element counts as a body block.
doc::SectionProps& caret_section(Session& session) {
  doc::Document& d = session.doc;
  const doc::Pos& focus = session.sel.focus;
  if (!focus.story.is_body()) {
    const auto part = d.parts.find(focus.story.id);
    if (part != d.parts.end() &&
        (part->second.kind == doc::PartKind::Header || part->second.kind == doc::PartKind::Footer)) {
      const bool header = part->second.kind == doc::PartKind::Header;
      const auto sections = d.sections();
      for (size_t k = 0; k < sections.size(); ++k) {
        const doc::HeaderSet& set = header ? sections[k].second->headers : sections[k].second->footers;
        if (set.default_ != focus.story.id && set.first != focus.story.id && set.even != focus.story.id) continue;
        // The last section is the document's own, also when the body's last
        // paragraph ends a section of its own.
        if (k + 1 == sections.size()) return d.last_section;
        return d.section_mut(sections[k].first);
      }
    }
  }
  return d.section_mut(focus.path.empty() ? 0 : focus.path[0]);
}

json::Value distance_json(float value) { return std::isfinite(value) ? format::f32_value(value) : json::Value(); }

// Every paragraph inside the blocks, tables descended, gets a fresh stamp
// so that layouts cached for it are made again.
void restamp(doc::BlockList& blocks) {
  for (size_t k = 0; k < blocks.size(); ++k) {
    doc::Block& block = blocks[k].make_mut();
    if (doc::Paragraph* para = block.para()) {
      para->rev = doc::para::next_rev();
    } else if (doc::Table* table = block.table()) {
      for (doc::Row& row : table->rows) {
        for (doc::Cell& cell : row.cells) restamp(cell.blocks);
      }
    }
  }
}

// Moves the paragraphs of a story from a given path on in reading order
// from one list instance to another, up to the first paragraph outside the
// old one. Only the paragraphs moved (and the tables holding them) are
// taken for change.
// Membership goes by what a reader sees, read as the walk goes (SeenList):
// tables deleted whole are passed over, and a paragraph a deleted break
// joins to the ones before it reads as the first of them, with its
// properties; it moves too when it is an item itself, and is otherwise
// left as it is.
struct ListMove {
  uint32_t old_num;
  uint32_t new_num;
  // Properties moved and what they became, most recent first: a list's
  // items mostly share a few records, and each old record then gives one
  // new record that all of its items share. Kept short, so a list of many
  // different records costs a bounded search per item.
  std::vector<std::pair<doc::ParaPropsRef, doc::ParaPropsRef>> moves_made;

  bool member(const doc::ParaProps& props) const { return props.numbering && props.numbering->num == old_num; }

  doc::ParaPropsRef moved(const doc::ParaPropsRef& props) {
    constexpr size_t KEPT = 16;
    // The record the last item had, most often; then the same record,
    // which is cheap to tell; then an equal one.
    if (!moves_made.empty() && Arc<doc::ParaProps>::ptr_eq(moves_made.front().first, props)) {
      return moves_made.front().second;
    }
    auto found = std::find_if(moves_made.begin(), moves_made.end(),
                              [&](const auto& made) { return Arc<doc::ParaProps>::ptr_eq(made.first, props); });
    if (found == moves_made.end()) {
      found = std::find_if(moves_made.begin(), moves_made.end(),
                           [&](const auto& made) { return *made.first == *props; });
    }
    if (found != moves_made.end()) {
      std::rotate(moves_made.begin(), found, found + 1);
      return moves_made.front().second;
    }
    doc::ParaProps changed = *props;
    changed.numbering->num = new_num;
    if (moves_made.size() == KEPT) moves_made.pop_back();
    moves_made.emplace(moves_made.begin(), props, doc::ParaPropsRef(std::move(changed)));
    return moves_made.front().second;
  }

  // Whether the first paragraph the walk would reach from `from` in the
  // blocks is a member (true when it reaches none).
  bool starts_in_list(const doc::BlockList& list, std::span<const uint32_t> from, uint32_t depth) const {
    if (depth > doc::MAX_WALK_DEPTH) return true;
    for (size_t i = from.empty() ? 0 : from[0]; i < list.size(); ++i) {
      const std::span<const uint32_t> inner = !from.empty() && i == from[0] ? from.subspan(1) : std::span<const uint32_t>{};
      if (unseen_table(*list[i])) continue;
      if (const doc::Paragraph* para = list[i]->para()) return member(*para->props);
      if (const doc::Table* table = list[i]->table()) {
        const size_t r0 = inner.size() >= 2 ? inner[0] : 0;
        for (size_t r = r0; r < table->rows.size(); ++r) {
          const size_t c0 = r == r0 && inner.size() >= 2 ? inner[1] : 0;
          for (size_t c = c0; c < table->rows[r].cells.size(); ++c) {
            const bool here = r == r0 && c == c0 && inner.size() >= 2;
            const doc::BlockList& cell = table->rows[r].cells[c].blocks;
            // A cell with no paragraph to reach passes the walk on.
            if (reaches_para(cell, here ? inner.subspan(2) : std::span<const uint32_t>{}, depth + 1)) {
              return starts_in_list(cell, here ? inner.subspan(2) : std::span<const uint32_t>{}, depth + 1);
            }
          }
        }
      }
    }
    return true;
  }

  bool reaches_para(const doc::BlockList& list, std::span<const uint32_t> from, uint32_t depth) const {
    if (depth > doc::MAX_WALK_DEPTH) return false;
    for (size_t i = from.empty() ? 0 : from[0]; i < list.size(); ++i) {
      if (list[i]->para()) return true;
      if (unseen_table(*list[i])) continue;
      if (const doc::Table* table = list[i]->table()) {
        for (const doc::Row& row : table->rows) {
          for (const doc::Cell& cell : row.cells) {
            if (reaches_para(cell.blocks, {}, depth + 1)) return true;
          }
        }
      }
    }
    return false;
  }

  // Walks the blocks from `from` (the rest of the start path below this
  // list; empty: from the first block); false once a paragraph outside the
  // list stopped the walk.
  // Each item moved is a new paragraph in place of the old one, which the
  // undo snapshot keeps.
  bool blocks(doc::BlockList& list, std::span<const uint32_t> from, uint32_t depth) {
    if (depth > doc::MAX_WALK_DEPTH) return true;
    using Walk = doc::BlockList::Walk;
    bool go_on = true;
    // The walk starts at the first paragraph of a seen paragraph (the
    // caller's seen_first, or a cell's start), so the reading starts there.
    SeenList seen;
    list.replace_from(from.empty() ? 0 : from[0],
                      [&](size_t i, const Arc<doc::Block>& block, std::optional<Arc<doc::Block>>& replacement) {
                        if (seen.next(*block).unseen) return Walk::Next;
                        if (const doc::Paragraph* para = block->para()) {
                          if (!member(*seen.shown())) {
                            go_on = false;
                            return Walk::Stop;
                          }
                          if (!member(*para->props)) return Walk::Next;
                          // Copied straight into its new record.
                          Arc<doc::Block> fresh = Arc<doc::Block>::make(*block);
                          doc::Paragraph& changed = *fresh.make_mut().para();
                          changed.props = moved(changed.props);
                          changed.rev = doc::para::next_rev();
                          replacement = std::move(fresh);
                        } else if (block->is_table()) {
                          const std::span<const uint32_t> inner =
                              !from.empty() && i == from[0] ? from.subspan(1) : std::span<const uint32_t>{};
                          Arc<doc::Block> holder = block;
                          go_on = table(holder, inner, depth);
                          if (!Arc<doc::Block>::ptr_eq(holder, block)) replacement = std::move(holder);
                          if (!go_on) return Walk::Stop;
                        }
                        return Walk::Next;
                      });
    return go_on;
  }

  bool table(Arc<doc::Block>& holder, std::span<const uint32_t> inner, uint32_t depth) {
    const size_t r0 = inner.size() >= 2 ? inner[0] : 0;
    const size_t rows = holder->table()->rows.size();
    for (size_t r = r0; r < rows; ++r) {
      const size_t c0 = r == r0 && inner.size() >= 2 ? inner[1] : 0;
      for (size_t c = c0; c < holder->table()->rows[r].cells.size(); ++c) {
        const bool here = r == r0 && c == c0 && inner.size() >= 2;
        const std::span<const uint32_t> below = here ? inner.subspan(2) : std::span<const uint32_t>{};
        // The table is taken for change only when the cell's first
        // paragraph moves.
        const doc::BlockList& cell = holder->table()->rows[r].cells[c].blocks;
        if (!reaches_para(cell, below, depth + 1)) continue;
        if (!starts_in_list(cell, below, depth + 1)) return false;
        if (!blocks(holder.make_mut().table()->rows[r].cells[c].blocks, below, depth + 1)) return false;
      }
    }
    return true;
  }
};

}  // namespace

uint32_t start_number(const json::Value& params, std::string_view key) {
  const std::optional<uint64_t> value = p::u64(params, key);
  if (!value) return 1;
  return static_cast<uint32_t>(std::min<uint64_t>(*value, MAX_START_NUMBER));
}

CmdResult<json::Value> link_to_previous(Session& session, const json::Value& params) {
  const bool footer = p::boolean(params, "footer").value_or(false);
  doc::SectionProps& section = caret_section(session);
  (footer ? section.footers : section.headers) = doc::HeaderSet{};
  return json::Value::object({{"linked", json::Value(true)}});
}

CmdResult<json::Value> hf_position(Session& session, const json::Value& params) {
  const std::optional<float> header = p::f32(params, "header");
  const std::optional<float> footer = p::f32(params, "footer");
  doc::SectionProps& section = caret_section(session);
  if (header) section.header = std::clamp(*header, 0.0f, MAX_HF_DISTANCE);
  if (footer) section.footer = std::clamp(*footer, 0.0f, MAX_HF_DISTANCE);
  return json::Value::object({{"footer", distance_json(section.footer)}, {"header", distance_json(section.header)}});
}

CmdResult<json::Value> cell_margins(Session& session, const json::Value& params) {
  const doc::Pos caret = session.sel.focus;
  if (caret.path.size() <= 3) return std::unexpected(CmdError::not_available("not in a table"));
  // Margins the call leaves out go back to their defaults, not to what the
  // table had.
  doc::CellMargins margins;
  for (size_t side = 0; side < margins.size(); ++side) {
    const float given = p::f32(params, CELL_MARGIN_KEYS[side]).value_or(DEFAULT_CELL_MARGINS[side]);
    margins[side] = std::clamp(given, 0.0f, MAX_CELL_MARGIN);
  }
  const doc::Path table_path(std::vector<uint32_t>(caret.path.indices.begin(), caret.path.indices.end() - 3));
  auto table = session.doc.table_mut(caret.story, table_path);
  if (!table) return std::unexpected(CmdError::from(table.error()));
  (*table)->props.cell_margins = margins;
  for (doc::Row& row : (*table)->rows) {
    for (doc::Cell& cell : row.cells) restamp(cell.blocks);
  }
  return sel_result(session);
}

CmdResult<json::Value> border_painter(Session& session, const json::Value& params) {
  const std::optional<std::string_view> kind = p::str(params, "kind");
  const json::Value* width = p::f32(params, "width") ? p::get(params, "width") : nullptr;
  const std::optional<std::string_view> color = p::str(params, "color");
  return session.run("table.borders",
                     json::Value::object({{"color", color ? json::Value(*color) : json::Value()},
                                          {"kind", json::Value(kind.value_or("all"))},
                                          {"width", width ? *width : json::Value(0.5)}}));
}

CmdResult<json::Value> set_numbering_value(Session& session, const json::Value& params) {
  const uint32_t value = start_number(params, "value");
  doc::Document& d = session.doc;
  const doc::Pos caret = session.sel.focus;
  // The item the reader sees there: paragraphs joined by deleted breaks
  // read as the first of them, which accepting leaves, and the move starts
  // there.
  const doc::Path first = Seen(session).first(caret.story, caret.path);
  const doc::Paragraph* para = d.para(caret.story, first);
  if (!para || !para->props->numbering || para->props->numbering->num == 0) {
    return std::unexpected(CmdError::failed("not in a numbered list"));
  }
  const uint32_t old_num = para->props->numbering->num;
  const uint8_t level = para->props->numbering->level;
  const std::optional<uint32_t> new_num = d.numbering.restart(old_num);
  if (!new_num) return std::unexpected(CmdError::failed("bad list"));
  for (doc::Num& num : d.numbering.nums) {
    if (num.id != *new_num) continue;
    num.start_overrides = {{level, value}};
    break;
  }
  // The caret's item and the items after it up to the first paragraph
  // outside the list move to the new instance; the list's later items
  // beyond that paragraph stay where they are.
  doc::BlockList* blocks = d.story_mut(caret.story);
  if (!blocks) return std::unexpected(CmdError::failed("not in a numbered list"));
  ListMove move{old_num, *new_num, {}};
  move.blocks(*blocks, first.indices, 0);
  return sel_result(session);
}

CmdResult<json::Value> define_bullet(Session& session, const json::Value& params) {
  const std::string_view glyph = p::str(params, "char").value_or("\u2605");
  return session.run("para.bullets", json::Value::object({{"kind", json::Value(glyph)}}));
}

CmdResult<json::Value> define_number(Session& session, const json::Value& params) {
  const doc::NumFormat format = doc::num_format_from_ooxml(p::str(params, "format").value_or("decimal"));
  const std::string text(p::str(params, "text").value_or("%1."));
  const uint32_t start = start_number(params, "start");
  doc::Numbering& numbering = session.doc.numbering;
  const uint32_t num = numbering.add_list(doc::ListKind::Number);
  const doc::Num* made = numbering.num(num);
  for (doc::AbstractNum& list : numbering.abstracts) {
    if (!made || list.id != made->abstract_id) continue;
    if (!list.levels.empty()) {
      doc::Level& first = list.levels.front();
      first.format = format;
      first.text = text;
      first.start = start;
    }
    break;
  }
  use_builtin_style(session.doc, LIST_STYLE);
  return para::fmt(session, [num](doc::ParaProps& props) {
    props.numbering = doc::NumRef{num, 0};
    props.style = std::string(LIST_STYLE);
  });
}

}  // namespace brivel::engine::cmd::tools
