/*
 * Handlers take a Session and JSON parameters, change the session's document, selection or view in
 * place, and return a JSON value or a CmdError. The table in specs() binds them to ids, and
 * registry() wraps a copy of it in a shared constant object that session() hands to a new Session
 * next to a document built from plain strings. A test then runs ids through Session::run, with
 * text_params and at_params as input, and reads the outcome back with body_text.
 */
#pragma once
// A small command table for the engine's tests: fake handlers under real
// command ids, so that Session::run treats them as it treats the real ones
// (typing merge, caret moves, recording exceptions, equation editing).

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/positions.h"
#include "engine/p.h"
#include "engine/session.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace brivel::engine::test {

// Replaces the selection with the text. A missing `text` returns before the document is touched,
// so bad parameters lose nothing.
inline CmdResult<json::Value> insert_text(Session& s, const json::Value& params) {
  const std::string_view text = TRY(p::req_str(params, "text"));
  auto [start, end] = s.sel.ordered();
  if (start != end) {
    auto at = s.doc.delete_range(start, end);
    if (!at) return std::unexpected(CmdError::from(at.error()));
    // The insertion uses the position that delete_range returned, because the old end may no
    // longer exist once the range is gone.
    start = *at;
  }
  auto after = s.doc.insert_text(start, text, s.typing_props());
  if (!after) return std::unexpected(CmdError::from(after.error()));
  s.sel = Selection::caret(*after);
  return cmd::sel_result(s);
}

// One character to the right inside the paragraph.
inline CmdResult<json::Value> caret_right(Session& s, const json::Value&) {
  // The move starts from the focus, so a range collapses to one step from its focus, not to one of
  // its edges.
  doc::Pos caret = s.sel.focus;
  // Stepping by boundary keeps the offset off the middle of a multi-byte character. The path is
  // never changed, so the caret can't leave its paragraph; where the path names no paragraph, the
  // offset stays as it is.
  if (const doc::Paragraph* para = s.doc.para(caret.story, caret.path)) caret.off = para->next_boundary(caret.off);
  s.sel = Selection::caret(caret);
  return cmd::sel_result(s);
}

inline CmdResult<json::Value> caret_left(Session& s, const json::Value&) {
  doc::Pos caret = s.sel.focus;
  if (const doc::Paragraph* para = s.doc.para(caret.story, caret.path)) caret.off = para->prev_boundary(caret.off);
  s.sel = Selection::caret(caret);
  return cmd::sel_result(s);
}

// Puts the caret at the position given as "at".
inline CmdResult<json::Value> caret_set(Session& s, const json::Value& params) {
  const json::Value* at = params.get("at");
  auto pos = at ? cmd::parse_pos(*at) : std::nullopt;
  // A missing `at` and one that can't be parsed give the same error, and the selection is still
  // untouched then.
  if (!pos) return std::unexpected(CmdError::bad_params("`at` (position) is required"));
  s.sel = Selection::caret(*pos);
  return cmd::sel_result(s);
}

inline CmdResult<json::Value> select_all(Session& s, const json::Value&) {
  // Covers the body story only, from its first position to its last.
  s.sel = Selection{s.doc.start_of(doc::StoryRef::body()), s.doc.end_of(doc::StoryRef::body())};
  return cmd::sel_result(s);
}

inline CmdResult<json::Value> toggle_bold(Session& s, const json::Value&) {
  const auto [start, end] = s.sel.ordered();
  const doc::Paragraph* para = s.doc.para(start.story, start.path);
  // One lookup just after the start decides for the whole range: if it finds bold, a mixed range
  // becomes entirely not bold. Unset bold, or a start outside a paragraph, counts as not bold, so
  // the command turns it on.
  const bool on = !(para && para->props_at(start.off + 1).bold.value_or(false));
  auto done = s.doc.format_range(start, end, [on](doc::CharProps& c) { c.bold = on; });
  if (!done) return std::unexpected(CmdError::from(done.error()));
  return cmd::sel_result(s);
}

// Changes the document and the selection, then fails.
inline CmdResult<json::Value> change_then_fail(Session& s, const json::Value&) {
  auto after = s.doc.insert_text(s.sel.focus, "junk", {});
  // Moving the caret as well lets a test check that both text and selection are restored after the
  // error. The error is returned even if the insertion failed.
  if (after) s.sel = Selection::caret(*after);
  return std::unexpected(CmdError::failed("no table at the caret"));
}

// Changes the document, then throws with a message.
inline CmdResult<json::Value> change_then_throw(Session& s, const json::Value&) {
  (void)s.doc.insert_text(s.sel.focus, "junk", {});
  // This exception carries a message through what(); the int thrown by throw_bare does not derive
  // from std::exception, so only a catch-all or a handler for int receives it.
  throw std::runtime_error("index out of range");
}

// Throws something without a text.
inline CmdResult<json::Value> throw_bare(Session&, const json::Value&) { throw 42; }

// Serves rows where a test needs the id and its flags but no effect on the document.
inline CmdResult<json::Value> nothing(Session&, const json::Value&) { return json::Value(); }

inline CmdResult<json::Value> set_zoom(Session& s, const json::Value& params) {
  // A missing or unusable `zoom` returns before the assignment, so the view keeps its old value.
  s.view.zoom = TRY(p::req_f32(params, "zoom"));
  return json::Value();
}

// Adds the caret's position to the object selection and moves the caret.
inline CmdResult<json::Value> add_object(Session& s, const json::Value& params) {
  // The old focus must be stored before caret_set overwrites it: with the caret at 2 and `at` at
  // 5, the list gains 2 and the caret goes to 5. If `at` is bad, the error comes after the list
  // has already grown.
  s.selected_objects.push_back(s.sel.focus);
  return caret_set(s, params);
}

inline CmdResult<json::Value> undo(Session& s, const json::Value&) { return json::Value(s.undo()); }
inline CmdResult<json::Value> redo(Session& s, const json::Value&) { return json::Value(s.redo()); }

// Returns a reason for refusal whatever the session holds. It guards table.deleteRow, whose
// handler would succeed, so an error there comes from this check.
inline std::optional<std::string_view> not_in_table(const Session&) { return "not in a table"; }

// Runs another command from inside a handler.
inline CmdResult<json::Value> run_nested(Session& s, const json::Value&) {
  // Going through s.run rather than calling insert_text puts a full command run inside the outer
  // one. The inner result or error becomes the outer one.
  return s.run("text.insert", json::Value::object({{"text", json::Value("+")}}));
}

// Built on the first call and kept until the program ends, so the reference stays valid. The bool
// after the handler says whether the command mutates the document; throw_bare appears under both
// values, in format.underline and view.gridlines, so both paths meet an exception.
inline const std::vector<CommandSpec>& specs() {
  static const std::vector<CommandSpec> list = {
      {"text.insert", "Type Text", "Editing", "", "{\"text\": string}", always, insert_text, true, RECORDED},
      {"caret.right", "Move Right", "Navigation", "Right", "{}", always, caret_right, false},
      {"caret.left", "Move Left", "Navigation", "Left", "{}", always, caret_left, false},
      {"caret.set", "Place Caret", "Navigation", "", "{\"at\": Pos}", always, caret_set, false},
      {"select.all", "Select All", "Home › Editing", "Mod+A", "{}", always, select_all, false},
      {"select.addObject", "Add Object", "Navigation", "", "{\"at\": Pos}", always, add_object, false},
      {"format.bold", "Bold", "Home › Font", "Mod+B", "{}", always, toggle_bold, true, RECORDED},
      {"table.insertRowAbove", "Insert Row Above", "Table Layout › Rows & Columns", "", "{}", always,
       change_then_fail, true, RECORDED},
      {"format.italic", "Italic", "Home › Font", "Mod+I", "{}", always, change_then_throw, true, RECORDED},
      {"format.underline", "Underline", "Home › Font", "Mod+U", "{}", always, throw_bare, true, RECORDED},
      {"view.gridlines", "Gridlines", "View › Show", "", "{}", always, throw_bare, false},
      {"table.deleteRow", "Delete Row", "Table Layout › Rows & Columns", "", "{}", not_in_table, nothing, true, RECORDED},
      {"view.zoom", "Zoom", "View › Zoom", "", "{\"zoom\": n}", always, set_zoom, false},
      {"review.restrict", "Restrict Editing", "Review › Protect", "", "{\"mode\": string, \"password\"?: string}",
       always, nothing, true, RECORDED},
      {"equation.type", "Type in Equation", "Equation", "", "{\"text\": string}", always, nothing, true, RECORDED},
      {"edit.undo", "Undo", "Quick Access Toolbar", "Mod+Z", "{}", always, undo, false},
      {"edit.redo", "Redo", "Quick Access Toolbar", "Mod+Y / Mod+Shift+Z", "{}", always, redo, false},
      {"edit.cut", "Cut", "Home › Clipboard", "Mod+X", "{}", always, nothing, true, RECORDED},
      {"arrange.ungroup", "Ungroup", "Shape Format › Arrange", "", "{}", always, nothing, true, RECORDED},
      {"tools.nested", "Nested", "Tools", "", "{}", always, run_nested, true, RECORDED},
  };
  return list;
}

inline std::shared_ptr<const Registry> registry() { return std::make_shared<const Registry>(specs()); }

/// A document whose body holds one unformatted paragraph per text.
inline doc::Document document(std::initializer_list<std::string_view> texts) {
  doc::Document d;
  // Clearing first makes the block count equal the number of texts, whatever a default document
  // holds; an empty list leaves a body without blocks.
  d.body.clear();
  for (std::string_view text : texts) d.body.push_back(doc::para_block(doc::Paragraph::with_text(text, {})));
  return d;
}

/// A session over such a document with the test table and a fixed clock
/// (2024-03-05T09:07:02Z).
inline Session session(std::initializer_list<std::string_view> texts) {
  Session s(document(texts), registry());
  // Time stands still unless a test assigns another function to `clock`, so results that depend on
  // time are repeatable.
  s.clock = [] { return int64_t{1709629622}; };
  return s;
}

/// The body's text, paragraphs joined by "|".
inline std::string body_text(const Session& s) {
  std::string out;
  for (size_t k = 0; k < s.doc.body.size(); ++k) {
    if (k > 0) out += '|';
    // A block that isn't a paragraph adds no text but keeps its separator: "a", a table and "b"
    // give "a||b", the same as with an empty paragraph in the middle.
    if (const doc::Paragraph* para = s.doc.body[k]->para()) out += para->text;
  }
  return out;
}

inline json::Value text_params(std::string_view text) { return json::Value::object({{"text", json::Value(text)}}); }

inline json::Value at_params(uint32_t block, uint64_t off) {
  return json::Value::object({{"at", json::Value::object({{"block", json::Value(block)}, {"off", json::Value(off)}})}});
}

}  // namespace brivel::engine::test
