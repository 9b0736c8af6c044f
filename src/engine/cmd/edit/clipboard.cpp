// Undo and redo as commands, cut, copy and the plain pastes, and the
// Clipboard pane over the session's history of copied pieces; the edit
// module's table.

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/moves/moves.h"
#include "engine/cmd/note_places.h"
#include "engine/cmd/paste/paste.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/table/table.h"
#include "engine/cmd/text_edit.h"
#include "engine/session.h"
#include "engine/p.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <utility>

namespace brivel::engine::cmd::edit {
namespace {

const json::Value* member(const json::Value& params, std::string_view key) {
  return p::get(params, key);
}

// Every "\r\n" as "\n".
std::string lf_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only the '\r' of a pair is dropped and the next round copies its '\n'; a lone '\r' stays.
    // "a\r\nb" becomes "a\nb".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

// Every "\r\n", then every remaining "\n", as "\r": paragraph breaks for
// insert_text.
std::string cr_lines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The pair is taken as one and its '\n' skipped, or it would give two paragraph breaks.
    // "a\r\nb\nc" becomes "a\rb\rc".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += '\r';
      ++i;
    } else if (text[i] == '\n') {
      out += '\r';
    } else {
      out += text[i];
    }
  }
  return out;
}

// --- whole rows ---------------------------------------------------------------

// Rows first..last of the table at `table` in `story`, all of which a
// selection covers.
struct WholeRows {
  doc::StoryRef story;
  // The path of the table block itself. In the path of a paragraph inside the table, the row, cell
  // and block indices follow it.
  doc::Path table;
  // Zero-based, and last is included in the range.
  size_t first = 0;
  size_t last = 0;
  // Lets remove_rows take away the table block itself instead of leaving a table without rows.
  bool whole_table = false;
};

// The path of a cell's last paragraph in reading order (into a nested table
// that ends the cell), the cell being at `path`.
std::optional<doc::Path> last_para_of(const doc::Cell& cell, doc::Path path, int depth) {
  // An empty cell has no last paragraph, and the depth limit bounds the recursion through nested
  // tables. Either way the caller treats the selection as not covering whole rows.
  if (cell.blocks.size() == 0 || depth > 64) return std::nullopt;
  const size_t index = cell.blocks.size() - 1;
  const doc::Block& block = *cell.blocks[index];
  path.push(static_cast<uint32_t>(index));
  if (block.is_para()) return path;
  const doc::Table* nested = block.table();
  if (!nested || nested->rows.empty() || nested->rows.back().cells.empty()) return std::nullopt;
  // Row and cell are added here and the block index by the next call. If the cell at [2,1,0] ends
  // with a nested table as block 2, whose last cell is cell 3 of row 1 and holds one paragraph,
  // the result is [2,1,0,2,1,3,0].
  path.push(static_cast<uint32_t>(nested->rows.size() - 1));
  path.push(static_cast<uint32_t>(nested->rows.back().cells.size() - 1));
  return last_para_of(nested->rows.back().cells.back(), std::move(path), depth + 1);
}

// The rows of one table that the selection covers whole: it starts at the
// start of a row's first cell and ends at the end of a row's last cell, as
// Select Row and Select Table leave it. Such a selection is table content:
// cut and copied as rows, not as the paragraphs of their cells.
std::optional<WholeRows> whole_rows(const Session& session) {
  const auto [start, end] = session.sel.ordered();
  // The shortest path into a table has four indices: table, row, cell and block. A shorter one
  // cannot start in a cell, and the subtraction below relies on this test.
  if (start == end || start.story != end.story || start.off != 0 || start.path.size() < 4) return std::nullopt;
  // The length of the path of the innermost table around the start. For [5,2,0,0] it is 1: table
  // [5], row 2, cell 0, block 0.
  const size_t depth = start.path.size() - 3;
  // The cell and the block must both be the first, or the selection begins partway into the row.
  if (start.path[depth + 1] != 0 || start.path[depth + 2] != 0) return std::nullopt;
  doc::Path table_path(std::vector<uint32_t>(start.path.indices.begin(), start.path.indices.begin() + depth));
  // The end may lie deeper than the start, in a nested table that closes the last cell, so its
  // path may be longer but must begin with the same table path. The length test comes first
  // because it makes this comparison and the indexing below valid.
  if (end.path.size() < depth + 3 || !std::equal(table_path.indices.begin(), table_path.indices.end(),
                                                 end.path.indices.begin())) {
    return std::nullopt;
  }
  const doc::Table* table = session.doc.table(start.story, table_path);
  if (!table) return std::nullopt;
  const size_t first = start.path[depth];
  const size_t last = end.path[depth];
  // Refuses a row without cells here so that the subtraction on the next line cannot wrap.
  if (first > last || last >= table->rows.size() || table->rows[last].cells.empty()) return std::nullopt;
  const size_t last_cell = table->rows[last].cells.size() - 1;
  if (end.path[depth + 1] != last_cell) return std::nullopt;
  doc::Path cell_path = table_path;
  cell_path.push(static_cast<uint32_t>(last));
  cell_path.push(static_cast<uint32_t>(last_cell));
  // Being in the last cell is not enough: the end must be in that cell's very last paragraph, and
  // below also at the end of its text.
  const std::optional<doc::Path> end_para = last_para_of(table->rows[last].cells[last_cell], cell_path, 0);
  if (!end_para || *end_para != end.path) return std::nullopt;
  const doc::Paragraph* para = session.doc.para(end.story, end.path);
  if (!para || end.off != para->text.size()) return std::nullopt;
  return WholeRows{start.story, std::move(table_path), first, last, first == 0 && last + 1 == table->rows.size()};
}

// The covered rows as a table of their own, with the table's grid and
// properties.
doc::Fragment rows_fragment(const Session& session, const WholeRows& rows) {
  // Works on a copy, so the document's table keeps its rows. The table is taken without a null
  // check because whole_rows has just found it; rows must therefore come from whole_rows with no
  // edit in between.
  doc::Table copy = *session.doc.table(rows.story, rows.table);
  // The tail goes first, while the row indices still fit. Of five rows with first 1 and last 2,
  // rows 3 and 4 are erased, then row 0, and two remain.
  copy.rows.erase(copy.rows.begin() + static_cast<std::ptrdiff_t>(rows.last + 1), copy.rows.end());
  copy.rows.erase(copy.rows.begin(), copy.rows.begin() + static_cast<std::ptrdiff_t>(rows.first));
  // A merge running down from a row above the copy starts in the copy.
  table::repair_vmerge(copy);
  doc::Fragment fragment;
  fragment.blocks.emplace_back(std::move(copy));
  // Asked for only now because it reads the blocks already placed in the fragment.
  fragment.parts = session.doc.text_box_parts(std::span<const doc::Block>(fragment.blocks));
  return fragment;
}

// Removes the covered rows, or the whole table, and leaves the caret where
// they stood.
[[nodiscard]] CmdResult<void> remove_rows(Session& session, const WholeRows& rows) {
  if (rows.whole_table) {
    auto removed = session.doc.remove_block(rows.story, rows.table);
    if (!removed) return std::unexpected(CmdError::from(removed.error()));
    // The table's path now names whatever took its place, if anything did, so the position is
    // clamped before the caret is set on it.
    session.sel = Selection::caret(session.doc.clamp(doc::Pos{rows.story, rows.table, 0}));
    return {};
  }
  auto table = session.doc.table_mut(rows.story, rows.table);
  if (!table) return std::unexpected(CmdError::from(table.error()));
  // Runs from the last row up so that no deletion shifts a row still to be deleted. The comparison
  // comes before the decrement: for rows 0 to 1 the body sees 1 and then 0, and the unsigned
  // counter cannot wrap inside the loop.
  for (size_t r = rows.last + 1; r-- > rows.first;) (*table)->delete_row(r);
  // The rows just deleted may have held the start of a vertical merge that runs on into the rows
  // that are left.
  table::repair_vmerge(**table);
  table::fix_caret(session, rows.table, static_cast<uint32_t>(rows.first), 0);
  return {};
}

constexpr std::string_view LIFTS_PROTECTION_UNDO = "use Stop Protection to lift the document's protection";

// Like the other checks here, gives the reason for refusing, or nothing when the command may run.
// An empty history is not refused at this point; history_result reports it in the reply.
std::optional<std::string_view> can_undo(const Session& session) {
  if (session.step_lifts_protection(false)) return LIFTS_PROTECTION_UNDO;
  return std::nullopt;
}

std::optional<std::string_view> can_redo(const Session& session) {
  // The argument picks the direction: true asks about the next redo step, false in can_undo about
  // the next undo step.
  if (session.step_lifts_protection(true)) return LIFTS_PROTECTION_UNDO;
  return std::nullopt;
}

std::optional<std::string_view> has_sel(const Session& session) {
  if (session.sel.anchor == session.sel.focus) return "nothing is selected";
  return std::nullopt;
}

std::optional<std::string_view> has_clips(const Session& session) {
  if (session.clip_history.items.empty()) return "the Clipboard pane is empty";
  return std::nullopt;
}

// --- handlers ---------------------------------------------------------------

// The selection with whether a step was taken: an empty history is no
// error, but a caller must be able to tell that nothing happened.
json::Value history_result(Session& session, std::string_view key, bool stepped) {
  // Reads the selection as the step left it, since the callers run undo or redo while building the
  // arguments. The key must be "undone" or "redone", as it also chooses the message.
  json::Value result = sel_result(session);
  result.set(key, json::Value(stepped));
  if (!stepped) result.set("message", json::Value(key == "undone" ? "nothing to undo" : "nothing to redo"));
  return result;
}

[[nodiscard]] CmdResult<json::Value> undo(Session& session, const json::Value&) {
  return history_result(session, "undone", session.undo());
}

[[nodiscard]] CmdResult<json::Value> redo(Session& session, const json::Value&) {
  return history_result(session, "redone", session.redo());
}

[[nodiscard]] CmdResult<json::Value> cut(Session& session, const json::Value& params) {
  // The copy comes first because it needs the content still in place. If it fails, nothing is
  // removed, and its reply is also the reply of a successful cut.
  auto copied = copy(session, params);
  if (!copied) return copied;
  // Worked out before anything is removed, because it reads the selection and the table as they
  // stand now.
  const std::optional<WholeRows> whole = whole_rows(session);
  if (whole && session.doc.settings.track_changes) {
    // Whole rows cut under tracking are deleted rows, which a reviewer can
    // take back; marking only their text would leave an empty grid.
    if (auto done = track_delete_rows(session, whole->story, whole->table, static_cast<uint32_t>(whole->first),
                                             static_cast<uint32_t>(whole->last));
        !done) {
      return std::unexpected(std::move(done).error());
    }
    table::fix_caret(session, whole->table, static_cast<uint32_t>(whole->first), 0);
    return copied;
  }
  // Gives false when it has not dealt with the cut itself; only then is the content removed below.
  // Whole rows under tracking have already returned above, so they do not get here.
  auto tracked = moves::cut_tracked(session);
  if (!tracked) return std::unexpected(std::move(tracked).error());
  if (!*tracked) {
    if (const std::optional<WholeRows> rows = whole) {
      // Rows go whole: deleting their text would leave an empty grid.
      if (auto removed = remove_rows(session, *rows); !removed) return std::unexpected(std::move(removed).error());
    } else if (auto deleted = delete_selection(session); !deleted) {
      return std::unexpected(std::move(deleted).error());
    }
  }
  // Has to follow the removal, and runs whichever of the ways above took the content out.
  if (auto restored = controls::restore_placeholder(session); !restored) {
    return std::unexpected(std::move(restored).error());
  }
  return copied;
}

[[nodiscard]] CmdResult<json::Value> paste_text(Session& session, const json::Value& params) {
  std::string text;
  // A string in the call wins over the session's clipboard, of which only the plain text is used.
  // A "text" of another type is treated as if it were absent.
  if (const json::Value* given = member(params, "text"); given && given->is_string()) {
    text = given->string_value();
  } else if (session.clipboard) {
    text = session.clipboard->plain_text();
  }
  // The qualifier is needed: inside this namespace the bare name would find this handler itself.
  // Line ends are turned into paragraph breaks on the way.
  if (auto inserted = cmd::paste_text(session, cr_lines(text)); !inserted) {
    return std::unexpected(std::move(inserted).error());
  }
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> clipboard_pane(Session& session, const json::Value& params) {
  const json::Value* value = member(params, "value");
  // A boolean sets the pane's state; without one the call toggles it.
  const bool shown = value && value->is_bool() ? value->bool_value() : !session.view.clipboard_pane;
  session.view.clipboard_pane = shown;
  return json::Value::object({{"value", json::Value(shown)},
                              {"count", json::Value(static_cast<uint64_t>(session.clip_history.items.size()))}});
}

[[nodiscard]] CmdResult<json::Value> clipboard_items(Session& session, const json::Value&) {
  return session.clip_history.describe();
}

[[nodiscard]] CmdResult<json::Value> paste_clipboard_item(Session& session, const json::Value& params) {
  auto index = clip_index(session.clip_history.items.size(), params);
  if (!index) return std::unexpected(std::move(index).error());
  // Pastes a copy of the stored fragment, so the history keeps the item and its place in the list.
  return paste_clip(session, session.clip_history.items[*index].fragment);
}

[[nodiscard]] CmdResult<json::Value> paste_all_clipboard(Session& session, const json::Value&) {
  // The pieces are copied out before the first paste, so the loop does not depend on the history
  // while the session is being changed.
  std::vector<doc::Fragment> pieces;
  pieces.reserve(session.clip_history.items.size());
  for (const ClipItem& item : session.clip_history.items) pieces.push_back(item.fragment);
  // The reply for an empty list; otherwise each paste replaces it, and the last one's reply is
  // returned.
  json::Value result = sel_result(session);
  // Oldest first, so the pieces stand in the order they were copied.
  for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
    auto pasted = paste_clip(session, std::move(*it));
    // The first failure ends the run, and its error is the reply.
    if (!pasted) return pasted;
    result = std::move(*pasted);
  }
  return result;
}

[[nodiscard]] CmdResult<json::Value> delete_clipboard_item(Session& session, const json::Value& params) {
  auto index = clip_index(session.clip_history.items.size(), params);
  if (!index) return std::unexpected(std::move(index).error());
  session.clip_history.items.erase(session.clip_history.items.begin() + static_cast<std::ptrdiff_t>(*index));
  // Items behind the erased one have moved up by one index, so the reply lists the history afresh
  // with its current indices.
  return session.clip_history.describe();
}

[[nodiscard]] CmdResult<json::Value> clear_clipboard(Session& session, const json::Value&) {
  session.clip_history.items.clear();
  return session.clip_history.describe();
}

// The options that Find, Replace and their steps all read.
#define FIND_OPTIONS                                                                                  \
  R"~("matchCase"?: bool, "wholeWord"?: bool, "matchPrefix"?: bool, "matchSuffix"?: bool, )~"         \
  R"~("ignorePunct"?: bool, "ignoreSpace"?: bool, "wildcards"?: bool, "special"?: bool (^p ^t ^# … )~" \
  R"~(codes, default true), "regex"?: bool)~"

// Each entry holds the id, label, place, shortcut, parameter text, availability check and handler.
// The flag after the handler is true for the cut, paste and replace commands, and each of those is
// also RECORDED; undo and redo have false. Keep the array size equal to the number of entries,
// since too small a size does not compile. Keep Text Only and Merge Formatting share one handler.
const std::array<CommandSpec, 24> SPECS = {{
    {"edit.undo", "Undo", "Quick Access Toolbar", "Mod+Z",
     R"~({} → {"anchor", "focus", "undone": bool, "message"?: "nothing to undo"})~", can_undo, undo, false},
    {"edit.redo", "Redo", "Quick Access Toolbar", "Mod+Y / Mod+Shift+Z",
     R"~({} → {"anchor", "focus", "redone": bool, "message"?: "nothing to redo"})~", can_redo, redo, false},
    {"edit.cut", "Cut", "Home › Clipboard", "Mod+X", "{}", has_sel, cut, true, RECORDED},
    {"edit.copy", "Copy", "Home › Clipboard", "Mod+C", "{}", always, copy, false},
    {"edit.paste", "Paste", "Home › Clipboard", "Mod+V", R"~({"text"?: string})~", always, paste, true, RECORDED},
    {"edit.pasteText", "Paste: Keep Text Only", "Home › Clipboard › Paste", "Mod+Shift+Alt+V",
     R"~({"text"?: string})~", always, paste_text, true, RECORDED},
    {"edit.pasteMerge", "Paste: Merge Formatting", "Home › Clipboard › Paste", "", R"~({"text"?: string})~", always,
     paste_text, true, RECORDED},
    {"edit.clipboardPane", "Clipboard Pane", "Home › Clipboard", "", R"~({"value"?: bool})~", always, clipboard_pane,
     false},
    {"edit.clipboardItems", "Clipboard Items", "Home › Clipboard › Clipboard Pane", "", "{}", always,
     clipboard_items, false},
    {"edit.pasteClipboardItem", "Paste Clipboard Item", "Home › Clipboard › Clipboard Pane", "",
     R"~({"index": n (0 = newest)})~", has_clips, paste_clipboard_item, true, RECORDED},
    {"edit.pasteAllClipboard", "Paste All", "Home › Clipboard › Clipboard Pane", "", "{}", has_clips,
     paste_all_clipboard, true, RECORDED},
    {"edit.deleteClipboardItem", "Delete Clipboard Item", "Home › Clipboard › Clipboard Pane", "",
     R"~({"index": n (0 = newest)})~", has_clips, delete_clipboard_item, false},
    {"edit.clearClipboard", "Clear All", "Home › Clipboard › Clipboard Pane", "", "{}", always, clear_clipboard,
     false},
    {"edit.find", "Find", "Home › Editing", "Mod+F",
     R"~({"text": string, "with"?: string (kept for Replace), )~" FIND_OPTIONS "}", always, find, false},
    {"edit.advancedFind", "Advanced Find", "Home › Editing › Find", "",
     R"~({"text"?: string, …options of edit.find, "in"?: "main|selection", "highlight"?: bool})~", always,
     advanced_find, false},
    {"edit.findNext", "Find Next", "Home › Editing › Find", "Mod+G / F3 / Mod+PageDown",
     R"~({"text"?: string, "with"?: string, )~" FIND_OPTIONS "}", always, find_next, false},
    {"edit.findPrevious", "Find Previous", "Home › Editing › Find", "Mod+PageUp",
     R"~({"text"?: string, "with"?: string, )~" FIND_OPTIONS "}", always, find_previous, false},
    {"edit.replace", "Replace", "Home › Editing", "Mod+H",
     R"~({"text": string, "with": string, )~" FIND_OPTIONS "}", always, replace, true, RECORDED},
    {"edit.replaceAll", "Replace All", "Home › Editing › Replace", "",
     R"~({"text": string, "with": string (^p ^t ^& ^c …; \\1 with wildcards), )~" FIND_OPTIONS "}", always,
     replace_all, true, RECORDED},
    {"edit.goto", "Go To", "Home › Editing › Find", "Mod+Alt+G / F5",
     R"~({"page"?: n (beyond the last: the last), "bookmark"?: string, "paragraph"?: n})~"
     R"~( → {"anchor", "focus", "page"?: the page gone to | null})~",
     always, go_to, false},
    {"edit.goBack", "Go Back", "Navigation", "Shift+F5", "{}", always, go_back, false},
    {"edit.formatPainter", "Format Painter", "Home › Clipboard", "", R"~({"sticky"?: bool})~", always, painter,
     false},
    {"edit.copyFormat", "Copy Formatting", "Home › Clipboard", "Mod+Shift+C", "{}", always, copy_format, false},
    {"edit.pasteFormat", "Paste Formatting", "Home › Clipboard", "Mod+Shift+V", "{}", always, paste_format, true, RECORDED},
}};
#undef FIND_OPTIONS


}  // namespace

// The span views an array with static lifetime, so callers may keep it.
std::span<const CommandSpec> specs() { return SPECS; }

CmdResult<json::Value> copy(Session& session, const json::Value&) {
  const auto [start, end] = session.sel.ordered();
  // With only a caret there is nothing to copy, so the reply is empty text and the former
  // clipboard and history stay as they are.
  if (start == end) return json::Value::object({{"text", json::Value("")}});
  const std::optional<WholeRows> rows = whole_rows(session);
  // Whole rows become a table of their own; any other selection is taken as the content between
  // its two ends.
  doc::Fragment fragment = rows ? rows_fragment(session, *rows) : seen_copy(session.doc, start, end);
  // rows_fragment copies the rows just as the document stores them, so this pass is needed only
  // for that branch.
  if (rows) drop_unseen(fragment.blocks);
  take_notes(session.doc, fragment);
  // Taken once the fragment is final, so the clipboard text, the history item and the reply all
  // carry the same text.
  std::string text = fragment.plain_text();
  session.clipboard_text = text;
  // The history takes its own copy, which must happen before the fragment is moved into the
  // clipboard on the next line.
  session.clip_history.add(fragment, text);
  session.clipboard = std::move(fragment);
  return json::Value::object({{"text", json::Value(std::move(text))}});
}

CmdResult<json::Value> paste(Session& session, const json::Value& params) {
  doc::Fragment fragment;
  if (const json::Value* given = member(params, "text"); given && given->is_string()) {
    // Line ends are evened out first, because text handed in from outside may have "\r\n" where
    // the fragment's plain text has "\n", and the comparison below would then fail.
    const std::string text = lf_lines(given->string_value());
    // Text equal to that of the session's own clipboard is taken to be the same copy, so the whole
    // fragment is pasted with its formatting. Different text is pasted as plain text.
    if (session.clipboard && session.clipboard->plain_text() == text) {
      fragment = *session.clipboard;
    } else {
      fragment = doc::Fragment::from_text(text);
    }
  } else if (session.clipboard) {
    fragment = *session.clipboard;
  } else {
    return std::unexpected(CmdError::failed("the clipboard is empty"));
  }
  auto inserted = paste::insert(session, std::move(fragment));
  if (!inserted) return std::unexpected(std::move(inserted).error());
  json::Value result = sel_result(session);
  // The insertion succeeded even when it gives lines back: they are warnings, and the key is left
  // out of the reply when there are none.
  if (!inserted->empty()) {
    json::Value warnings = json::Value::array();
    for (std::string& line : *inserted) warnings.push(json::Value(std::move(line)));
    result.set("warnings", std::move(warnings));
  }
  return result;
}

CmdResult<json::Value> paste_clip(Session& session, doc::Fragment fragment) {
  // paste reads the session's clipboard, so the piece is put there for the length of one call and
  // the former content kept aside.
  std::optional<doc::Fragment> previous = std::exchange(session.clipboard, std::move(fragment));
  // The empty parameters matter: without a "text" member, paste takes the fragment from the
  // clipboard.
  auto result = paste(session, json::Value::object());
  // Put back before the result is looked at, so a failed paste also leaves the user's clipboard as
  // it was.
  session.clipboard = std::move(previous);
  return result;
}

CmdResult<size_t> clip_index(size_t count, const json::Value& params) {
  const json::Value* value = member(params, "index");
  const std::optional<double> number = value ? value->as_f64() : std::nullopt;
  // Integers are taken exactly; a float is cut toward zero, and one beyond
  // the largest 64-bit value becomes that value.
  std::optional<uint64_t> index;
  if (value && value->is_integer()) {
    index = value->as_u64();
  } else if (number && std::isfinite(*number) && *number >= 0) {  // minus zero too
    // The constant is 2 to the power 64. Casting a double of that size or more to uint64_t is
    // undefined, so it becomes the largest value, which the range test then refuses.
    index = *number >= 18446744073709551616.0 ? std::numeric_limits<uint64_t>::max()
                                              : static_cast<uint64_t>(*number);
  }
  if (!index) return std::unexpected(CmdError::bad_params("`index` (number, 0 = newest) is required"));
  // Callers index the history directly with the result, so it must be below count; with a count of
  // zero every index is refused.
  if (*index >= count) {
    return std::unexpected(CmdError::bad_params(fmt::format("no clipboard item {} (there are {})", *index, count)));
  }
  return static_cast<size_t>(*index);
}

}  // namespace brivel::engine::cmd::edit
