// The small settings of the table at the caret: its style and look, cell
// shading, alignment and text direction, distributed columns and rows,
// the caret's column width and row height, header rows, alternative text,
// right to left; and selecting the table, a row or a cell.

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/table/handlers.h"
#include "engine/cmd/table/table.h"
#include "engine/cmd/table/table_style.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"
#include "base/try.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>

namespace brivel::engine::cmd::table {
namespace {

// Points. The least height distribute_rows gives, also used when no row has a height of its own.
constexpr float MIN_ROW_HEIGHT = 18;
constexpr size_t MAX_ALT_CHARS = 10000;

// Changes the caret's table, stamps its paragraphs and answers with the
// unmoved selection.
template <typename F>
[[nodiscard]] CmdResult<json::Value> change(Session& session, F&& edit) {
  // The caret is resolved before the table is fetched, and touch_cells runs after the edit. An
  // edit that returns early still counts as success, so checks that must refuse the command belong
  // before the call to change.
  const Caret at = TRY(caret(session));
  doc::Table* t = TRY(table_of(session, at));
  edit(*t, at);
  TRY(touch_cells(session, at.table));
  return sel_result(session);
}

// Calls `edit` on every selected cell that exists in the table.
template <typename F>
void each_selected(const Session& session, doc::Table& t, F&& edit) {
  for (const auto& [r, c] : selected_cells(session)) {
    // Rows can have different numbers of cells, so each selected pair is checked against its own
    // row and skipped when it falls outside.
    if (r < t.rows.size() && c < t.rows[r].cells.size()) edit(t.rows[r].cells[c]);
  }
}

struct Position {
  std::string_view name;
  doc::Align align;
  doc::VAlign valign;
};
// The middle position is named plainly `center`; cell_align compares these names exactly,
// including case.
constexpr std::array<Position, 9> POSITIONS = {{
    {"topLeft", doc::Align::Left, doc::VAlign::Top},
    {"topCenter", doc::Align::Center, doc::VAlign::Top},
    {"topRight", doc::Align::Right, doc::VAlign::Top},
    {"centerLeft", doc::Align::Left, doc::VAlign::Center},
    {"center", doc::Align::Center, doc::VAlign::Center},
    {"centerRight", doc::Align::Right, doc::VAlign::Center},
    {"bottomLeft", doc::Align::Left, doc::VAlign::Bottom},
    {"bottomCenter", doc::Align::Center, doc::VAlign::Bottom},
    {"bottomRight", doc::Align::Right, doc::VAlign::Bottom},
}};

// The first `limit` characters of the text.
std::string cut_chars(std::string_view text, size_t limit) {
  size_t chars = 0;
  for (size_t k = 0; k < text.size(); ++k) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character. Not counting them means a cut can
    // only fall where a new character starts.
    if ((static_cast<unsigned char>(text[k]) & 0xC0) == 0x80) continue;
    // The cut comes at the first character beyond the limit. With limit 2, "aéb" is cut at byte 3,
    // before the b, leaving "aé"; text of exactly `limit` characters is returned whole.
    if (chars++ == limit) return std::string(text.substr(0, k));
  }
  return std::string(text);
}

// Under tracking, a change of a cell's own properties is recorded as a
// Word file records it (the properties as they were, under a format
// revision), so that rejecting gives them back: the first earlier state a
// change of the user's own holds stays, another author's is replaced, and
// properties put back as they were lose the record.
void record_cell_change(Session& session, doc::CellProps& props, const doc::CellProps& before) {
  if (!session.doc.settings.track_changes) return;
  doc::CellProps was = before;
  // The record is left out of both copies, so the comparison sees only real properties and a
  // stored earlier state never carries another record inside it.
  was.fmt_change.reset();
  doc::CellProps now = props;
  now.fmt_change.reset();
  if (now == was) return;
  const std::vector<doc::Revision>& revisions = session.doc.revisions;
  const auto& earlier = before.fmt_change;
  // The index is checked before use, as it may not point into the revision list. The record is
  // read from `before`, a separate copy, so resetting props cannot disturb it.
  if (earlier && earlier->rev < revisions.size() && revisions[earlier->rev].author == session.user_name) {
    // Going from Top to Center records Top; going on to Bottom keeps that Top; returning to Top
    // removes the record.
    if (now == *earlier->old) props.fmt_change.reset();
    return;
  }
  // Only this path makes a new revision, so repeated changes by one user to a cell do not pile up
  // entries.
  props.fmt_change = doc::PropChange<doc::CellProps>{new_revision(session, doc::RevisionKind::Format), std::move(was)};
}

}  // namespace

CmdResult<json::Value> set_style(Session& session, const json::Value& params) {
  const std::string_view text = TRY(p::req_str(params, "style"));
  std::optional<std::string> id = table_style::table_style_id(session, text);
  // A built-in table style that the document lacks is added to it.
  if (const doc::Style* builtin = id ? nullptr : find_style(session.doc, text);
      builtin && builtin->kind == doc::StyleKind::Table) {
    id = builtin->id;
  }
  if (!id) return std::unexpected(CmdError::bad_params(fmt::format("no table style `{}`", text)));
  return change(session, [&](doc::Table& t, const Caret&) { t.props.style = *id; });
}

CmdResult<json::Value> look(Session& session, const json::Value& params) {
  return change(session, [&](doc::Table& t, const Caret&) {
    doc::TableLook& l = t.props.look;
    // Pairs each key with the address of its flag in the table, so the loop writes straight into
    // the table's properties.
    const std::array<std::pair<std::string_view, bool*>, 6> flags = {{
        {"headerRow", &l.header_row},
        {"totalRow", &l.total_row},
        {"bandedRows", &l.banded_rows},
        {"firstColumn", &l.first_column},
        {"lastColumn", &l.last_column},
        {"bandedColumns", &l.banded_columns},
    }};
    for (const auto& [key, flag] : flags) {
      // A key that is absent or not a boolean leaves its flag alone.
      if (auto v = p::boolean(params, key)) *flag = *v;
    }
  });
}

CmdResult<json::Value> shading(Session& session, const json::Value& params) {
  std::optional<doc::Rgb> colour;
  if (auto text = p::str(params, "color")) colour = doc::Rgb::parse(*text);
  return change(session, [&](doc::Table& t, const Caret&) {
    // Without a `color` the optional is empty, and assigning it removes the cells' shading.
    each_selected(session, t, [&](doc::Cell& cell) { cell.props.shading = colour; });
  });
}

CmdResult<json::Value> cell_align(Session& session, const json::Value& params) {
  const std::string_view name = p::str(params, "value").value_or("topLeft");
  const auto found =
      std::find_if(POSITIONS.begin(), POSITIONS.end(), [&](const Position& pos) { return pos.name == name; });
  if (found == POSITIONS.end()) return std::unexpected(CmdError::bad_params(fmt::format("unknown alignment `{}`", name)));
  return change(session, [&](doc::Table& t, const Caret&) {
    each_selected(session, t, [&](doc::Cell& cell) {
      // Copied before the edit, because record_cell_change needs both the old and the new
      // properties to tell whether anything changed.
      const doc::CellProps before = cell.props;
      cell.props.valign = found->valign;
      record_cell_change(session, cell.props, before);
      // The cell's own paragraphs only; nested tables keep theirs.
      for (size_t k = 0; k < cell.blocks.size(); ++k) {
        if (doc::Paragraph* para = cell.blocks[k].make_mut().para()) {
          para->props.make_mut().align = found->align;
          // Each paragraph edited here gets a fresh rev along with its new alignment.
          para->rev = doc::para::next_rev();
        }
      }
    });
  });
}

// Does not go through change, because without a `value` the new direction has to be read from the
// caret's cell before the selected cells are edited.
CmdResult<json::Value> text_direction(Session& session, const json::Value& params) {
  const Caret at = TRY(caret(session));
  std::optional<doc::TextDirection> direction;
  if (auto text = p::str(params, "value")) {
    if (*text == "horizontal" || *text == "lrTb") {
      direction = doc::TextDirection::Horizontal;
    } else if (*text == "down" || *text == "tbRl") {
      direction = doc::TextDirection::Down;
    } else if (*text == "up" || *text == "btLr") {
      direction = doc::TextDirection::Up;
    } else {
      return std::unexpected(CmdError::bad_params(fmt::format("unknown text direction `{}`", *text)));
    }
  }
  doc::Table* t = TRY(table_of(session, at));
  if (!direction) {
    // Used as it stands when the caret's cell is not found in the table.
    direction = doc::TextDirection::Down;
    if (at.row < t->rows.size() && at.cell < t->rows[at.row].cells.size()) {
      // The cycle runs Horizontal, Down, Up and back to Horizontal.
      switch (t->rows[at.row].cells[at.cell].props.text_direction) {
        case doc::TextDirection::Horizontal: direction = doc::TextDirection::Down; break;
        case doc::TextDirection::Down: direction = doc::TextDirection::Up; break;
        case doc::TextDirection::Up: direction = doc::TextDirection::Horizontal; break;
      }
    }
  }
  // One direction, worked out from the caret's cell, goes to all selected cells, so a mixed
  // selection ends up uniform instead of each cell turning by itself.
  each_selected(session, *t, [&](doc::Cell& cell) { cell.props.text_direction = *direction; });
  TRY(touch_cells(session, at.table));
  return sel_result(session);
}

CmdResult<json::Value> distribute_columns(Session& session, const json::Value&) {
  return change(session, [&](doc::Table& t, const Caret&) {
    if (t.grid.empty()) return;
    float total = 0;
    for (float w : t.grid) total += w;
    // The total width is kept: columns of 100, 50 and 30 become 60 each. The check for an empty
    // grid keeps the divisor above zero.
    const float each = total / static_cast<float>(t.grid.size());
    std::fill(t.grid.begin(), t.grid.end(), each);
    sync_cell_widths(t);
  });
}

CmdResult<json::Value> distribute_rows(Session& session, const json::Value&) {
  return change(session, [&](doc::Table& t, const Caret&) {
    float h = MIN_ROW_HEIGHT;
    for (const doc::Row& row : t.rows) {
      // Rows without a height, or with one that is not finite, do not count. Heights of 20, none
      // and 30 make every row 30, while 10 and 12 give the minimum of 18.
      if (row.props.height && std::isfinite(*row.props.height)) h = std::max(h, *row.props.height);
    }
    // Only the height is written; each row keeps the height rule it had.
    for (doc::Row& row : t.rows) row.props.height = h;
  });
}

CmdResult<json::Value> column_width(Session& session, const json::Value& params) {
  // A missing or unusable number ends the command here, before the caret is looked at.
  const float width = std::clamp(TRY(p::req_f32(params, "width")), 6.0f, MAX_LENGTH);
  return change(session, [&](doc::Table& t, const Caret& at) {
    const uint64_t col = t.grid_col(at.row, at.cell);
    // A caret cell with no grid column leaves the widths as they are, and the command still
    // succeeds.
    if (col >= t.grid.size()) return;
    t.grid[col] = width;
    // The table's overall width and percentage described the grid before this change, so both are
    // dropped.
    t.props.width.reset();
    t.props.width_pct.reset();
    sync_cell_widths(t);
  });
}

CmdResult<json::Value> row_height(Session& session, const json::Value& params) {
  const float height = std::clamp(TRY(p::req_f32(params, "height")), 1.0f, MAX_LENGTH);
  // Applies when no rule is given, so setting only a height turns an Exact row into AtLeast.
  doc::HeightRule rule = doc::HeightRule::AtLeast;
  if (auto text = p::str(params, "rule")) {
    if (*text == "exact") {
      rule = doc::HeightRule::Exact;
    } else if (*text != "atLeast") {
      return std::unexpected(CmdError::bad_params(fmt::format("unknown height rule `{}`", *text)));
    }
  }
  return change(session, [&](doc::Table& t, const Caret& at) {
    if (at.row >= t.rows.size()) return;
    t.rows[at.row].props.height = height;
    t.rows[at.row].props.height_rule = rule;
  });
}

CmdResult<json::Value> repeat_header(Session& session, const json::Value& params) {
  return change(session, [&](doc::Table& t, const Caret& at) {
    if (at.row >= t.rows.size()) return;
    bool& header = t.rows[at.row].props.header;
    // The fallback is the opposite of the present value, so a call without a boolean acts as a
    // toggle.
    header = p::boolean(params, "value").value_or(!header);
  });
}

CmdResult<json::Value> alt_text(Session& session, const json::Value& params) {
  const std::optional<std::string_view> title = p::str(params, "title");
  const std::optional<std::string_view> text = p::str(params, "text");
  // At least one text is needed; one given alone leaves the other stored text untouched.
  if (!title && !text) return std::unexpected(CmdError::bad_params("`text` or `title` (string) is required"));
  auto stored = [](std::string_view given) -> std::optional<std::string> {
    // Blank text clears the field. Trimming is only a test: other text is stored with its own
    // spaces, up to the character limit.
    if (unicode::trim(given).empty()) return std::nullopt;
    return cut_chars(given, MAX_ALT_CHARS);
  };
  return change(session, [&](doc::Table& t, const Caret&) {
    if (title) t.props.caption = stored(*title);
    if (text) t.props.description = stored(*text);
  });
}

CmdResult<json::Value> rtl(Session& session, const json::Value& params) {
  return change(session, [&](doc::Table& t, const Caret&) {
    t.props.bidi_visual = p::boolean(params, "value").value_or(!t.props.bidi_visual);
  });
}

CmdResult<json::Value> select_table(Session& session, const json::Value&) {
  const Caret at = TRY(caret(session));
  // An empty Target names neither row nor cell and so stands for the whole table.
  return select_cells(session, at.table, Target{});
}

CmdResult<json::Value> select_row(Session& session, const json::Value&) {
  const Caret at = TRY(caret(session));
  // A row without a cell selects the entire row.
  return select_cells(session, at.table, Target{at.row, std::nullopt});
}

CmdResult<json::Value> select_cell(Session& session, const json::Value&) {
  const Caret at = TRY(caret(session));
  return select_cells(session, at.table, Target{at.row, at.cell});
}

}  // namespace brivel::engine::cmd::table
