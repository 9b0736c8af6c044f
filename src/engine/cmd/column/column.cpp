/*
 * Runs commands against a rectangular block of text, kept in session.column as one text range per
 * row. dispatch stands in front of the command handlers: depending on the command it extends the
 * block, copies or removes its rows, runs the handler row by row, or passes the command on. New
 * corners, whether from text positions, page points or a caret move, end up in make, which asks
 * the page layout for the rows. The block holds only while its corners equal those of the
 * selection.
 */
#include "engine/cmd/column/column.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "doc/edit/fragment.h"
#include "engine/cmd/note_places.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "engine/session.h"

namespace brivel::engine::cmd::column {
namespace {

bool same_para(const doc::Pos& a, const doc::Pos& b) { return a.story == b.story && a.path == b.path; }

bool is_one_of(std::string_view id, std::initializer_list<std::string_view> ids) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The caret x of a position, when it is laid out.
std::optional<float> caret_x(Session& session, const doc::Pos& pos) {
  const std::shared_ptr<const PageLayout> layout = session.layout_to(pos);
  if (!layout) return std::nullopt;
  const std::optional<CaretPlace> place = layout->caret_on(pos, session.caret_page);
  if (!place) return std::nullopt;
  return place->x;
}

// A caret command while column mode is on: it moves the focus, and the
// block is rebuilt from its anchor to the new focus.
[[nodiscard]] CmdResult<json::Value> extend_block(Session& session, Handler handler, const json::Value& params) {
  // Works on a copy, or on an empty object when params is something else, so that extend can be
  // set.
  json::Value extended = params.is_object() ? params : json::Value::object();
  extended.set("extend", json::Value(true));
  auto moved = handler(session, extended);
  if (!moved) return moved;
  // The handler may have ended the block, and then there is no anchor edge to rebuild from.
  if (!session.column) return result(session);
  const doc::Pos focus = session.sel.focus;
  float focus_x = session.column->focus_x;
  // A goal x wins over the caret's own x, so a focus that lands on a shorter line need not narrow
  // the block. With neither at hand the old edge stays.
  if (session.goal_x) {
    focus_x = *session.goal_x;
  } else if (auto x = caret_x(session, focus)) {
    focus_x = *x;
  }
  const doc::Pos anchor = session.column->anchor;
  // The anchor's edge is carried over, not measured again, as it may lie where its line has no
  // text.
  make(session, anchor, focus, session.column->anchor_x, focus_x);
  return result(session);
}

// The handler once per row, the last row first, with the block taken out
// so that the handler sees an ordinary selection.
[[nodiscard]] CmdResult<json::Value> per_row(Session& session, const std::vector<Segment>& rows, Handler handler,
                                             const json::Value& params) {
  ColumnBlock block = std::move(*session.column);
  session.column.reset();
  for (size_t k = rows.size(); k-- > 0;) {
    const doc::Pos start = session.doc.clamp(rows[k].first);
    const doc::Pos end = session.doc.clamp(rows[k].second);
    if (start == end || !same_para(start, end)) continue;
    session.sel = Selection{start, end};
    auto done = handler(session, params);
    if (!done) {
      session.column = std::move(block);
      return done;
    }
  }
  // The selection must match the block's corners again, or dispatch() would drop the block at the
  // next command. The corners are read before the block is moved away.
  session.sel = Selection{block.anchor, block.focus};
  session.column = std::move(block);
  return result(session);
}

// A page point of "from" or "to": page, x and y.
struct PagePoint {
  uint64_t page;
  float x;
  float y;
};

std::optional<PagePoint> page_point(const json::Value& value) {
  if (!value.is_object()) return std::nullopt;
  const auto page = p::u64(value, "page");
  const auto x = p::f32(value, "x");
  const auto y = p::f32(value, "y");
  if (!page || !x || !y) return std::nullopt;
  return PagePoint{*page, *x, *y};
}

// The edges are the caret x of both positions, so both must be laid out. All checks come before
// make(), so a refused request doesn't replace the old block.
[[nodiscard]] CmdResult<json::Value> corners(Session& session, const json::Value& anchor_value,
                                             const json::Value& focus_value) {
  auto anchor = parse_pos(anchor_value);
  if (!anchor) return std::unexpected(pos_error("anchor", anchor_value));
  auto focus = parse_pos(focus_value);
  if (!focus) return std::unexpected(pos_error("focus", focus_value));
  const doc::Pos a = session.doc.clamp(*anchor);
  const doc::Pos f = session.doc.clamp(*focus);
  if (a.story != f.story)
    return std::unexpected(CmdError::bad_params("`anchor` and `focus` must be in the same story"));
  const auto anchor_x = caret_x(session, a);
  if (!anchor_x) return std::unexpected(CmdError::failed("`anchor` isn't laid out"));
  const auto focus_x = caret_x(session, f);
  if (!focus_x) return std::unexpected(CmdError::failed("`focus` isn't laid out"));
  make(session, a, f, *anchor_x, *focus_x);
  return result(session);
}

// Called only when from and to are both present, which lets it dereference them. Unlike corners()
// it takes the edges from the points themselves, so an edge can lie in the empty space beside a
// short line.
[[nodiscard]] CmdResult<json::Value> page_points(Session& session, const json::Value& params) {
  const auto from = page_point(*p::get(params, "from"));
  if (!from) return std::unexpected(CmdError::bad_params("`from` needs `page`, `x` and `y`"));
  const auto to = page_point(*p::get(params, "to"));
  if (!to) return std::unexpected(CmdError::bad_params("`to` needs `page`, `x` and `y`"));
  const doc::StoryRef story = story_param(session, params);
  // The cap comes before the 1 is added, so the largest page number can't wrap round to 0.
  const std::shared_ptr<const PageLayout> layout =
      session.layout_pages(static_cast<size_t>(std::min<uint64_t>(std::max(from->page, to->page), UINT32_MAX) + 1));
  if (!layout) return std::unexpected(CmdError::not_available(fmt::format("select.column: {}", NO_PAGE_LAYOUT)));
  const auto start = layout->hit(from->page, from->x, from->y, story);
  if (!start) return std::unexpected(CmdError::bad_params("no text at `from`"));
  const auto end = layout->hit(to->page, to->x, to->y, story);
  if (!end) return std::unexpected(CmdError::bad_params("no text at `to`"));
  // make() passes caret_page on when it asks for the rows, so this has to come first.
  session.caret_page = to->page;
  make(session, *start, *end, from->x, to->x);
  return result(session);
}

constexpr std::string_view COLUMN_MESSAGE = "Column selection: the arrow keys extend the block, Esc ends it";

// Without a value for on, the mode flips. Switching it on starts a block of no width at the focus;
// switching it off leaves an existing block in place.
[[nodiscard]] CmdResult<json::Value> toggle(Session& session, const json::Value& params) {
  const std::optional<bool> on = p::boolean(params, "on");
  session.column_mode = on ? *on : !session.column_mode;
  if (session.column_mode) {
    const doc::Pos focus = session.sel.focus;
    const float x = caret_x(session, focus).value_or(0.0f);
    make(session, focus, focus, x, x);
    session.last_error = COLUMN_MESSAGE;
  } else {
    session.last_error.clear();
  }
  return result(session);
}

// Text positions go before page points, and a pair counts only when both its members are given;
// otherwise the command switches the mode.
[[nodiscard]] CmdResult<json::Value> select_column(Session& session, const json::Value& params) {
  const json::Value* anchor = p::get(params, "anchor");
  const json::Value* focus = p::get(params, "focus");
  if (anchor && focus) return corners(session, *anchor, *focus);
  if (p::get(params, "from") && p::get(params, "to")) return page_points(session, params);
  return toggle(session, params);
}

const std::array<CommandSpec, 1> SPECS = {{
    {"select.column", "Column Selection", "Editing › Selection", "Mod+Shift+F8",
     R"~({"anchor": Pos, "focus": Pos} | {"from": {"page": n, "x": pt, "y": pt}, "to": {"page": n, "x": pt, "y": pt}, "story"?: StoryRef} | {"on"?: bool} (no corners: toggle column selection mode, where the arrow keys extend the block))~",
     needs_layout, select_column, false},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

[[nodiscard]] CmdResult<json::Value> dispatch(Session& session, std::string_view id, bool mutates, Handler handler,
                                              const json::Value& params) {
  // A block the selection has left is over.
  if (session.column && (session.column->anchor != session.sel.anchor || session.column->focus != session.sel.focus)) {
    session.column.reset();
    session.column_mode = false;
  }
  // caret.set is left out because it ends the mode instead, in the test further down.
  if (session.column_mode && id.starts_with("caret.") && id != "caret.set") {
    return extend_block(session, handler, params);
  }
  const bool formatting = id.starts_with("format.") || id.starts_with("para.");
  // Formatting keeps the mode on, so a block can take several formats in turn. Only the flag goes
  // here; the block itself is still needed below.
  if (id == "caret.set" || id == "select.collapse" || (mutates && !formatting)) session.column_mode = false;

  // These rows are held apart from the session's block, so they stay usable after the block is
  // reset.
  const std::optional<std::vector<Segment>> rows = session.column_segments();
  if (!rows) return handler(session, params);

  if (id == "edit.cut") {
    // Copying has to come first, as it reads the text that remove() takes out.
    json::Value copied = copy(session, *rows);
    if (auto removed = remove(session, *rows); !removed) return std::unexpected(std::move(removed).error());
    return copied;
  }
  if (id == "edit.copy") return copy(session, *rows);
  // With a block, all four delete the rows, whatever their direction or reach.
  if (is_one_of(id, {"text.delete", "text.backspace", "text.deleteWordBack", "text.deleteWordForward"})) {
    if (auto removed = remove(session, *rows); !removed) return std::unexpected(std::move(removed).error());
    return sel_result(session);
  }
  if (is_one_of(id, {"format.clear", "format.resetChar", "format.changeCase"})) {
    return per_row(session, *rows, handler, params);
  }
  // The formatting commands read the block's rows themselves.
  if (!mutates || formatting) return handler(session, params);
  if (id.starts_with("text.") || id.starts_with("edit.paste")) {
    // Typing or pasting over a block replaces it by one insertion at the
    // start of its first row.
    if (auto removed = remove(session, *rows); !removed) return std::unexpected(std::move(removed).error());
    return handler(session, params);
  }
  // Any other changing command gets a plain caret at the start of the first row, or at the focus
  // when there are no rows, and the rows aren't removed first.
  const doc::Pos caret = rows->empty() ? session.sel.focus : session.doc.clamp(rows->front().first);
  session.sel = Selection::caret(caret);
  session.column.reset();
  return handler(session, params);
}

// Stores the selection and the block with equal corners, the match that dispatch() and result()
// test for. Without a layout the block is kept but has no rows.
void make(Session& session, const doc::Pos& anchor, const doc::Pos& focus, float anchor_x, float focus_x) {
  // NaN would spoil the comparisons that order the two edges, and infinity is no usable edge
  // either.
  if (!std::isfinite(anchor_x)) anchor_x = 0;
  if (!std::isfinite(focus_x)) focus_x = 0;
  std::vector<Segment> rows;
  if (const std::shared_ptr<const PageLayout> layout = session.layout_to(std::max(anchor, focus))) {
    // The layout gets the edges in order, but the block stores them as given: an anchor at 200 and
    // a focus at 120 ask for 120 to 200, and 200 stays the anchor's edge for later extending.
    rows = layout->column_segments(session.doc, anchor, focus, std::min(anchor_x, focus_x), std::max(anchor_x, focus_x),
                                   session.caret_page, MAX_ROWS);
    if (rows.size() > MAX_ROWS) rows.resize(MAX_ROWS);
  }
  session.sel = Selection{anchor, focus};
  session.column = ColumnBlock{anchor, focus, std::move(rows), anchor_x, focus_x};
  session.typing.reset();
}

json::Value result(const Session& session) {
  json::Array texts;
  // The rows of a valid block, read in place rather than copied.
  const std::optional<ColumnBlock>& block = session.column;
  if (block && block->anchor == session.sel.anchor && block->focus == session.sel.focus) {
    texts.reserve(block->rows.size());
    for (const Segment& row : block->rows) texts.emplace_back(row_text(session, row.first, row.second));
  }
  return json::Value::object({{"anchor", pos_json(session.sel.anchor)},
                              {"focus", pos_json(session.sel.focus)},
                              {"rows", json::Value(std::move(texts))},
                              {"columnMode", json::Value(session.column_mode)}});
}

// Puts one paragraph per row on the clipboard, and the same rows as lines of plain text. An empty
// row still counts, so “ab”, nothing and “cd” give a blank line between “ab” and “cd”.
json::Value copy(Session& session, std::span<const Segment> rows) {
  doc::Fragment combined;
  std::string text;
  for (size_t k = 0; k < rows.size(); ++k) {
    const doc::Pos start = session.doc.clamp(rows[k].first);
    const doc::Pos end = session.doc.clamp(rows[k].second);
    std::optional<doc::Paragraph> para;
    if (same_para(start, end) && start != end) {
      doc::Fragment piece = seen_copy(session.doc, start, end);
      for (auto& [id, part] : piece.parts) combined.parts.insert_or_assign(id, std::move(part));
      for (doc::Block& block : piece.blocks) {
        if (doc::Paragraph* found = block.para()) {
          para = std::move(*found);
          break;
        }
      }
    }
    if (!para) para = doc::Paragraph::with_text("", doc::CharProps{});
    // A row is a piece of a line: it never carries the section break of
    // the paragraph it was cut from.
    para->section.reset();
    if (k > 0) text += '\n';
    // The plain text is the piece's (without deleted text), leaving the
    // object anchors out as a copy of a range does.
    std::string row = para->text;
    // After an erase the next text sits at the same place, so the search goes on from there. Only
    // this copy loses the anchors; the paragraph in the fragment keeps them.
    for (size_t at = row.find(doc::OBJECT_ANCHOR); at != std::string::npos; at = row.find(doc::OBJECT_ANCHOR, at)) {
      row.erase(at, doc::OBJECT_ANCHOR.size());
    }
    text += row;
    combined.blocks.emplace_back(std::move(*para));
  }
  take_notes(session.doc, combined);
  session.clipboard_text = text;
  session.clipboard = std::move(combined);
  return json::Value::object({{"text", json::Value(std::move(text))}});
}

[[nodiscard]] CmdResult<void> remove(Session& session, std::span<const Segment> rows) {
  // Goes from the last row to the first because a removal shifts what follows: with rows 3–5 and
  // 10–12 of one paragraph, deleting 3–5 first would move the second to 8–10.
  for (size_t k = rows.size(); k-- > 0;) {
    const doc::Pos start = session.doc.clamp(rows[k].first);
    const doc::Pos end = session.doc.clamp(rows[k].second);
    if (start == end || !same_para(start, end)) continue;
    if (session.doc.settings.track_changes) {
      const uint32_t revision = new_revision(session, doc::RevisionKind::Delete);
      auto done = track_delete_as(session, start, end, revision);
      if (!done) return std::unexpected(std::move(done).error());
    } else {
      auto done = session.doc.delete_range(start, end);
      if (!done) return std::unexpected(CmdError::from(done.error()));
    }
  }
  // The rows removed after the first don't shift its start, so the caret can go there. Without
  // rows it goes to the focus.
  const doc::Pos caret = rows.empty() ? session.sel.focus : session.doc.clamp(rows.front().first);
  session.sel = Selection::caret(caret);
  session.column.reset();
  session.column_mode = false;
  session.goal_x.reset();
  session.typing.reset();
  return {};
}

std::string row_text(const Session& session, const doc::Pos& start, const doc::Pos& end) {
  const doc::Pos a = session.doc.clamp(start);
  const doc::Pos b = session.doc.clamp(end);
  if (!same_para(a, b)) return "";
  const doc::Paragraph* para = session.doc.para(a.story, a.path);
  if (!para) return "";
  // The ends may come in either order.
  const uint64_t lo = std::min(a.off, b.off);
  const uint64_t hi = std::max(a.off, b.off);
  // Gives empty text rather than reading past the end of the paragraph or cutting at an offset
  // that isn't a boundary.
  if (hi > para->text.size() || !para->is_boundary(lo) || !para->is_boundary(hi)) return "";
  return para->text.substr(lo, hi - lo);
}

}  // namespace brivel::engine::cmd::column
