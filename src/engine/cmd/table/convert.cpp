// Converting between tables and text, and the quick tables of
// Insert › Tables. Text to table moves the paragraphs into the cells with
// all they hold; table to text keeps only the text.

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/sections.h"
#include "engine/cmd/table/handlers.h"
#include "engine/cmd/table/table.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "base/try.h"
#include "unicode/unicode.h"

#include <fmt/format.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace brivel::engine::cmd::table {
namespace {

// The text split at every separator, empty pieces kept.
std::vector<std::string_view> pieces(std::string_view text, char separator) {
  std::vector<std::string_view> out;
  size_t from = 0;
  for (;;) {
    const size_t at = text.find(separator, from);
    if (at == std::string_view::npos) {
      out.push_back(text.substr(from));
      return out;
    }
    out.push_back(text.substr(from, at - from));
    from = at + 1;
  }
}

// The offsets of the separators that divide a paragraph into cells: those
// in its own text, not inside a content control or a field, whose pieces
// must stay whole.
std::vector<uint64_t> separators(const doc::Paragraph& para, char separator) {
  std::vector<uint64_t> out;
  const std::vector<uint64_t> anchors = para.object_offsets();
  size_t next_anchor = 0;
  uint32_t depth = 0;
  for (uint64_t off = 0; off < para.text.size(); ++off) {
    if (next_anchor < anchors.size() && anchors[next_anchor] == off) {
      if (next_anchor < para.objects.size()) {
        const doc::InlineObject& object = para.objects[next_anchor];
        if (object.as<doc::InlineObject::ControlStart>() || object.as<doc::InlineObject::FieldStart>()) ++depth;
        if ((object.as<doc::InlineObject::ControlEnd>() || object.as<doc::InlineObject::FieldEnd>()) && depth > 0) {
          --depth;
        }
      }
      ++next_anchor;
    }
    if (depth == 0 && para.text[off] == separator) out.push_back(off);
  }
  return out;
}

// The paragraph cut at the separators into at most `cols` pieces, each
// trimmed of white space at both ends; every run, object and anchor stays
// with its piece, and the separators past the last column stay in the last
// piece's text.
[[nodiscard]] CmdResult<std::vector<doc::Paragraph>> cut_at(doc::Paragraph para, const std::vector<uint64_t>& cuts,
                                                           size_t cols) {
  const size_t used = std::min(cuts.size(), cols - 1);
  std::vector<doc::Paragraph> pieces;
  pieces.reserve(used + 1);
  for (size_t k = used; k-- > 0;) {
    auto tail = para.split_off(cuts[k] + 1);
    if (!tail) return std::unexpected(CmdError::from(tail.error()));
    pieces.push_back(std::move(*tail));
    if (auto cut = para.delete_range(cuts[k], cuts[k] + 1); !cut) return std::unexpected(CmdError::from(cut.error()));
  }
  pieces.push_back(std::move(para));
  std::reverse(pieces.begin(), pieces.end());
  for (size_t k = 0; k < pieces.size(); ++k) {
    doc::Paragraph& piece = pieces[k];
    // A cell holds no section break (the caller keeps it), and a list item
    // stays one item: its number goes with the first cell only.
    piece.section.reset();
    if (k > 0 && piece.props->numbering) piece.props.make_mut().numbering.reset();
    const std::string_view text = piece.text;
    const std::string_view kept = unicode::trim(text);
    const uint64_t head = static_cast<uint64_t>(kept.data() - text.data());
    const uint64_t tail = head + kept.size();
    if (tail < text.size()) {
      if (auto cut = piece.delete_range(tail, text.size()); !cut) return std::unexpected(CmdError::from(cut.error()));
    }
    if (head > 0) {
      if (auto cut = piece.delete_range(0, head); !cut) return std::unexpected(CmdError::from(cut.error()));
    }
  }
  return pieces;
}

void put_text(doc::Cell& cell, std::string_view text) {
  cell.blocks = doc::BlockList{doc::para_block(doc::Paragraph::with_text(text, {}))};
}

using Rows = std::initializer_list<std::initializer_list<std::string_view>>;

struct Quick {
  std::string_view style;
  Rows rows;
};

const Quick CALENDAR = {
    "GridTable1Light",
    {{"M", "T", "W", "T", "F", "S", "S"},
     {"", "", "1", "2", "3", "4", "5"},
     {"6", "7", "8", "9", "10", "11", "12"},
     {"13", "14", "15", "16", "17", "18", "19"},
     {"20", "21", "22", "23", "24", "25", "26"},
     {"27", "28", "29", "30", "31", "", ""},
     {}},
};
const Quick TABULAR = {
    "GridTable4AccentBlue",
    {{"Item", "Needed"},
     {"Books", "1"},
     {"Magazines", "3"},
     {"Notebooks", "1"},
     {"Paper pads", "1"},
     {"Pens", "3"},
     {"Pencils", "2"}},
};
const Quick MATRIX = {
    "GridTable4AccentBlue",
    {{"", "Column A", "Column B", "Column C"},
     {"Row 1", "1", "2", "3"},
     {"Row 2", "4", "5", "6"},
     {"Row 3", "7", "8", "9"}},
};

}  // namespace

CmdResult<json::Value> to_text(Session& session, const json::Value& params) {
  const Caret at = TRY(caret(session));
  const std::string_view name = p::str(params, "separator").value_or("tab");
  const std::string_view separator = name == "comma" ? "," : name == "paragraph" ? "\n" : "\t";
  const doc::Table* found = session.doc.table(at.story, at.table);
  if (!found) return std::unexpected(CmdError::failed("no table"));
  const doc::Table copy = *found;
  auto removed = session.doc.remove_block(at.story, at.table);
  if (!removed) return std::unexpected(CmdError::from(removed.error()));
  uint32_t index = at.table.last();
  for (const doc::Row& row : copy.rows) {
    std::string joined;
    for (size_t c = 0; c < row.cells.size(); ++c) {
      if (c) joined += separator;
      joined += cell_text(row.cells[c]);
    }
    for (std::string_view piece : pieces(joined, '\n')) {
      auto inserted =
          session.doc.insert_block(at.story, at.table.with_last(index), doc::Block(doc::Paragraph::with_text(piece, {})));
      if (!inserted) return std::unexpected(CmdError::from(inserted.error()));
      index += 1;
    }
  }
  session.sel = Selection::caret(doc::Pos{at.story, at.table, 0});
  return sel_result(session);
}

CmdResult<json::Value> from_text(Session& session, const json::Value& params) {
  const char separator = p::str(params, "separator") == "comma" ? ',' : '\t';
  const auto [start, end] = session.sel.ordered();
  doc::Path list = start.path;
  list.pop();
  doc::Path end_list = end.path;
  end_list.pop();
  if (start.story != end.story || list != end_list || start.path.size() == 0) {
    return std::unexpected(CmdError::failed("select paragraphs to convert"));
  }
  const uint32_t first = start.path.last();
  const uint32_t last = end.path.last();
  std::vector<doc::Paragraph> lines;
  std::vector<std::vector<uint64_t>> cuts;
  size_t cols = 1;
  // A section break ends with the converted paragraphs; it is kept on a
  // paragraph after the table. Two would have to merge, which is refused.
  decltype(doc::Paragraph::section) section;
  for (uint32_t k = first; k <= last; ++k) {
    const doc::Block* block = session.doc.block(start.story, start.path.with_last(k));
    const doc::Paragraph* para = block ? block->para() : nullptr;
    if (!para) continue;
    if (para->section) {
      if (section) return std::unexpected(CmdError::failed("the selection holds more than one section break"));
      section = para->section;
    }
    cuts.push_back(separators(*para, separator));
    cols = std::max(cols, cuts.back().size() + 1);
    lines.push_back(*para);
  }
  if (lines.size() > doc::MAX_TABLE_ROWS) {
    return std::unexpected(CmdError::failed(
        fmt::format("a table holds at most {} rows; the selection has {} paragraphs", doc::MAX_TABLE_ROWS, lines.size())));
  }
  cols = std::min<size_t>(cols, doc::MAX_GRID_COLS);
  const size_t rows = std::max<size_t>(1, lines.size());
  doc::Table table = doc::Table::make(static_cast<uint32_t>(rows), static_cast<uint32_t>(cols),
                                      table_room(session, start));
  for (size_t i = 0; i < lines.size(); ++i) {
    std::vector<doc::Paragraph> cells = TRY(cut_at(std::move(lines[i]), cuts[i], cols));
    for (size_t j = 0; j < cells.size(); ++j) {
      table.rows[i].cells[j].blocks = doc::BlockList{doc::para_block(std::move(cells[j]))};
    }
  }
  for (uint32_t k = last + 1; k-- > first;) {
    auto removed = session.doc.remove_block(start.story, start.path.with_last(k));
    if (!removed) return std::unexpected(CmdError::from(removed.error()));
  }
  auto inserted = session.doc.insert_block(start.story, start.path.with_last(first), doc::Block(std::move(table)));
  if (!inserted) return std::unexpected(CmdError::from(inserted.error()));
  if (section) {
    doc::Paragraph holder;
    holder.section = std::move(section);
    auto kept = session.doc.insert_block(start.story, start.path.with_last(first + 1), doc::Block(std::move(holder)));
    if (!kept) return std::unexpected(CmdError::from(kept.error()));
  }
  doc::Path caret_path = start.path.with_last(first);
  for (int k = 0; k < 3; ++k) caret_path.push(0);
  session.sel = Selection::caret(doc::Pos{start.story, caret_path, 0});
  return sel_result(session);
}

CmdResult<json::Value> quick_table(Session& session, const json::Value& params) {
  const std::optional<std::string_view> kind = p::str(params, "kind");
  const Quick& quick = kind == "calendar" ? CALENDAR : kind == "matrix" ? MATRIX : TABULAR;
  size_t cols = 1;
  for (const auto& row : quick.rows) cols = std::max(cols, row.size());
  doc::Table table =
      doc::Table::make(static_cast<uint32_t>(quick.rows.size()), static_cast<uint32_t>(cols),
                       table_room(session, session.sel.ordered().first));
  // The style is built in; a document opened from a file may lack it.
  use_builtin_style(session.doc, quick.style);
  table.props.style = std::string(quick.style);
  size_t r = 0;
  for (const auto& row : quick.rows) {
    size_t c = 0;
    for (std::string_view text : row) {
      if (!text.empty()) put_text(table.rows[r].cells[c], text);
      ++c;
    }
    ++r;
  }
  table.rows[0].props.header = true;
  const std::optional<uint32_t> revision = track_new_table(session, table);

  const doc::StoryRef story = session.sel.focus.story;
  const doc::Pos at = TRY(split_at_control_edges(session, TRY(delete_for_insert(session))));
  auto second = session.doc.split_paragraph(at);
  if (!second) return std::unexpected(CmdError::from(second.error()));
  auto inserted = session.doc.insert_block(second->story, second->path, doc::Block(std::move(table)));
  if (!inserted) return std::unexpected(CmdError::from(inserted.error()));
  if (revision) {
    TRY(track_table_break(session.doc, story, at.path, second->path.with_last(second->path.last() + 1), *revision));
  }
  doc::Path caret_path = second->path;
  for (int k = 0; k < 3; ++k) caret_path.push(0);
  session.sel = Selection::caret(doc::Pos{story, caret_path, 0});
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::table
