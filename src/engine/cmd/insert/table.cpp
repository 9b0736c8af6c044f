// insert.table: a new table of empty cells at the selection, the caret in
// its first cell.

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "doc/table/table.h"
#include "doc/document/control.h"
#include "engine/cmd/builtin_styles.h"
#include "engine/cmd/insert/handlers.h"
#include "engine/cmd/sections.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"

#include <cmath>
#include <string>
#include <vector>
#include <fmt/format.h>

namespace brivel::engine::cmd::insert {
namespace {

constexpr uint32_t MAX_ROWS = 1000;
constexpr uint32_t MAX_COLS = 63;
constexpr uint32_t DEFAULT_COUNT = 2;
constexpr std::string_view DEFAULT_STYLE = "TableGrid";

// A whole number of 0 or more (a fraction cut off, -0 as 0), 0 counting as
// 1 and clamped to `limit`; a negative or endless number or any other value
// gives 2. A count cut to the limit is said in `said`.
uint32_t count(const json::Value& params, std::string_view key, uint32_t limit, std::string_view what,
               std::vector<std::string>& said) {
  const json::Value* value = p::get(params, key);
  if (!value || !value->is_number()) return DEFAULT_COUNT;
  uint64_t n = 0;
  bool over = false;
  if (value->is_integer()) {
    const std::optional<uint64_t> whole = value->as_u64();
    if (!whole) return DEFAULT_COUNT;
    n = *whole;
    over = n > limit;
  } else {
    const double v = *value->as_f64();
    if (!std::isfinite(v) || v < 0) return DEFAULT_COUNT;
    over = v >= static_cast<double>(limit) + 1;
    n = v >= static_cast<double>(limit) ? limit : static_cast<uint64_t>(v);
  }
  if (over) said.push_back(fmt::format("a new table has at most {} {}: made {}", limit, what, limit));
  return static_cast<uint32_t>(std::clamp<uint64_t>(n, 1, limit));
}

json::Value path_json(const doc::Path& path) {
  json::Value out = json::Value::array();
  for (size_t k = 0; k < path.size(); ++k) out.push(json::Value(uint64_t{path[k]}));
  return out;
}

}  // namespace

CmdResult<json::Value> table(Session& session, const json::Value& params) {
  std::vector<std::string> said;
  const uint32_t rows = count(params, "rows", MAX_ROWS, "rows", said);
  const uint32_t cols = count(params, "cols", MAX_COLS, "columns", said);
  // Sized to where the table goes: the caret's section, or the cell it is in.
  doc::Table made = doc::Table::make(rows, cols, table_room(session, session.sel.ordered().first));

  // The style is looked up before anything changes. A built-in style the
  // document lacks is copied in, so that the table has its look and a
  // saved file defines it.
  if (const std::optional<std::string_view> name = p::str(params, "style")) {
    const doc::Style* style = find_style(session.doc, *name);
    if (!style) return std::unexpected(CmdError::bad_params(fmt::format("no table style `{}`", *name)));
    made.props.style = style->id;
  } else {
    use_builtin_style(session.doc, DEFAULT_STYLE);
  }

  // Under tracking the table is an insertion, row by row, as a pasted one.
  const std::optional<uint32_t> revision = track_new_table(session, made);
  const doc::StoryRef story = session.sel.focus.story;
  const doc::Pos deleted = TRY(delete_for_insert(session));
  // A table inside a control keeps the text beside the control outside it.
  const doc::Pos at = TRY(split_at_control_edges(session, deleted));
  // At a paragraph's start the table goes before it; anywhere else the
  // paragraph is split and the table goes between the halves.
  doc::Path place = at.path;
  if (at.off > 0) {
    auto second = session.doc.split_paragraph(at);
    if (!second) return std::unexpected(CmdError::from(second.error()));
    place = second->path;
  }
  if (auto done = session.doc.insert_block(story, place, doc::Block(std::move(made))); !done) {
    return std::unexpected(CmdError::from(done.error()));
  }
  if (revision && at.off > 0) TRY(track_table_break(session.doc, story, at.path, place.with_last(place.last() + 1), *revision));
  // A table never ends its block list.
  const doc::BlockList* list = session.doc.container(story, place);
  if (list && place.last() + size_t{1} >= list->size()) {
    const doc::Path after = place.with_last(place.last() + 1);
    if (auto done = session.doc.insert_block(story, after, doc::Block(doc::Paragraph())); !done) {
      return std::unexpected(CmdError::from(done.error()));
    }
  }

  doc::Path first_cell = place;
  for (int k = 0; k < 3; ++k) first_cell.push(0);
  session.sel = Selection::caret(doc::Pos{story, std::move(first_cell), 0});
  json::Value result = json::Value::object({{"table", path_json(place)}});
  // A size cut to the limit is said, never made smaller without a word.
  if (!said.empty()) {
    json::Value warnings = json::Value::array();
    for (std::string& line : said) warnings.push(json::Value(std::move(line)));
    result.set("warnings", std::move(warnings));
  }
  return result;
}

}  // namespace brivel::engine::cmd::insert
