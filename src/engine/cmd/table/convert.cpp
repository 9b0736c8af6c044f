// Converting between tables and text, and the quick tables of
// Insert › Tables. Only text passes through a conversion: formatting,
// styles and objects other than the text they give stay behind.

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
  TRY(refuse_untracked(session, "converting a table to text"));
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
  TRY(refuse_untracked(session, "converting text to a table"));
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
  std::vector<std::string> lines;
  for (uint32_t k = first; k <= last; ++k) {
    const doc::Block* block = session.doc.block(start.story, start.path.with_last(k));
    if (const doc::Paragraph* para = block ? block->para() : nullptr) lines.push_back(para->plain_text());
  }
  size_t cols = 1;
  for (const std::string& line : lines) {
    cols = std::max<size_t>(cols, static_cast<size_t>(std::count(line.begin(), line.end(), separator)) + 1);
  }
  cols = std::min<size_t>(cols, doc::MAX_GRID_COLS);
  const size_t rows = std::max<size_t>(1, lines.size());
  doc::Table table = doc::Table::make(static_cast<uint32_t>(std::min<size_t>(rows, doc::MAX_TABLE_ROWS)),
                                      static_cast<uint32_t>(cols), text_width(session));
  for (size_t i = 0; i < lines.size() && i < table.rows.size(); ++i) {
    const std::vector<std::string_view> cells = pieces(lines[i], separator);
    for (size_t j = 0; j < cells.size() && j < table.rows[i].cells.size(); ++j) {
      put_text(table.rows[i].cells[j], unicode::trim(cells[j]));
    }
  }
  for (uint32_t k = last + 1; k-- > first;) {
    auto removed = session.doc.remove_block(start.story, start.path.with_last(k));
    if (!removed) return std::unexpected(CmdError::from(removed.error()));
  }
  auto inserted = session.doc.insert_block(start.story, start.path.with_last(first), doc::Block(std::move(table)));
  if (!inserted) return std::unexpected(CmdError::from(inserted.error()));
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
      doc::Table::make(static_cast<uint32_t>(quick.rows.size()), static_cast<uint32_t>(cols), text_width(session));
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

  const doc::StoryRef story = session.sel.focus.story;
  const doc::Pos at = TRY(delete_for_insert(session));
  auto second = session.doc.split_paragraph(at);
  if (!second) return std::unexpected(CmdError::from(second.error()));
  auto inserted = session.doc.insert_block(second->story, second->path, doc::Block(std::move(table)));
  if (!inserted) return std::unexpected(CmdError::from(inserted.error()));
  doc::Path caret_path = second->path;
  for (int k = 0; k < 3; ++k) caret_path.push(0);
  session.sel = Selection::caret(doc::Pos{story, caret_path, 0});
  return sel_result(session);
}

}  // namespace brivel::engine::cmd::table
