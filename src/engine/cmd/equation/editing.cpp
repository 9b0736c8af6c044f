// Editing inside the equation being edited: moving the caret, typing,
// symbols, deleting and the structures around the caret.
#include "base/try.h"
#include "doc/document/document.h"
#include "doc/math/math_linear.h"
#include "engine/cmd/equation/shared.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "unicode/unicode.h"

#include <array>
#include <fmt/format.h>

namespace brivel::engine::cmd::equation {
namespace {

namespace me = doc::math_edit;

// At most this many characters of one typing command are typed into a
// built-up equation, each with its conversions.
constexpr size_t MAX_TYPED = 10000;

// Relations and arrows after which the text before them is built up.
constexpr char32_t TRIGGER_RANGES[][2] = {
    {0x2190, 0x2199}, {0x219C, 0x219E}, {0x21A0, 0x21A0}, {0x21A2, 0x21A3}, {0x21A6, 0x21A6}, {0x21A9, 0x21AD},
    {0x21B0, 0x21B1}, {0x21B6, 0x21B7}, {0x21BA, 0x21C4}, {0x21C6, 0x21CC}, {0x21D0, 0x21D5}, {0x21DA, 0x21DB},
    {0x21DD, 0x21DD}, {0x2208, 0x2209}, {0x220B, 0x220C}, {0x221D, 0x221D}, {0x2223, 0x2226}, {0x2234, 0x2237},
    {0x223A, 0x223C}, {0x2241, 0x2241}, {0x2243, 0x2245}, {0x2247, 0x2249}, {0x224D, 0x2257}, {0x2259, 0x225A},
    {0x225C, 0x2262}, {0x2264, 0x226B}, {0x226D, 0x2273}, {0x2276, 0x2277}, {0x227A, 0x227D}, {0x2280, 0x228B},
    {0x228F, 0x2292}, {0x22A2, 0x22A3}, {0x22A5, 0x22A5}, {0x22A8, 0x22AA}, {0x22AC, 0x22AF}, {0x22B2, 0x22B5},
    {0x22B8, 0x22B8}, {0x22C8, 0x22C8}, {0x22D0, 0x22D1}, {0x22D8, 0x22D9}, {0x22E0, 0x22E3}, {0x22E6, 0x22ED},
    {0x27F5, 0x27FA}, {0x27FC, 0x27FC},
    // The ASCII relations and the slanted less- and greater-than-or-equal.
    {U':', U':'}, {U'<', U'>'}, {0x2A7D, 0x2A7E},
};

// Both ends of a range count, so {U'<', U'>'} covers `<`, `=` and `>`: for `=` the test is 0x3C <=
// 0x3D <= 0x3E. The order of the ranges does not affect the answer.
bool is_trigger(char32_t c) {
  for (const auto& range : TRIGGER_RANGES) {
    if (range[0] <= c && c <= range[1]) return true;
  }
  return false;
}

// Autocorrect and build-up at the caret; whether either changed anything.
bool convert_before(doc::NodeList& nodes, doc::MathPos& caret, bool latex) {
  // Autocorrect runs first and build-up starts from the caret it returned, since the old caret may
  // not fit the changed nodes. When neither returns a caret, `caret` stays as given and the answer
  // is false, which makes type_text keep a typed space.
  bool changed = false;
  if (auto moved = me::autocorrect(nodes, caret)) {
    caret = std::move(*moved);
    changed = true;
  }
  if (auto moved = me::build_up(nodes, caret, latex)) {
    caret = std::move(*moved);
    changed = true;
  }
  return changed;
}

// The write-back every editing command ends with, and its answer.
json::Value written(Session& session, const Writable& w, const doc::MathPos& caret) {
  // Refresh comes before result(), which reads the linear text back from the document and would
  // otherwise answer with the text from before the edit.
  refresh(*w.para, *w.equation);
  set_caret(*session.math_edit, caret);
  return result(session);
}

// Leaves the equation, the caret on its anchor (`before`) or just after it.
json::Value leave(Session& session, bool before) {
  // Copied out before math_edit is reset, as the position lives inside it. The caller must have an
  // edit pending.
  doc::Pos caret = session.math_edit->pos;
  if (!before) caret.off += ANCHOR_BYTES;
  session.math_edit.reset();
  session.sel = Selection::caret(caret);
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> delete_at(Session& session, bool backward) {
  const MathEdit pending = TRY(current(session));
  const doc::obj::Equation* eq = equation_at(session.doc, pending.pos);
  if (!eq) return std::unexpected(CmdError::failed("no equation there"));
  doc::NodeList scratch;
  // nodes_of parses an equation known only by its linear text, so such an equation does not pass
  // for empty and is not deleted whole.
  if (nodes_of(*eq, scratch).empty()) {
    // Deleting in an empty equation deletes the equation.
    session.math_edit.reset();
    // delete_selection works from the session's selection, so that is first stretched over exactly
    // the anchor.
    doc::Pos after = pending.pos;
    after.off += ANCHOR_BYTES;
    session.sel = Selection{pending.pos, after};
    const doc::Pos at = TRY(delete_selection(session));
    session.sel = Selection::caret(at);
    return sel_result(session);
  }
  // An empty equation goes as a tracked deletion of the object; its content
  // has no tracked form.
  TRY(refuse_untracked(session, "editing an equation"));
  const Writable w = TRY(writable(session, pending.pos));
  // Without this, an equation with linear text but no nodes would be edited as an empty list, and
  // the write-back would then overwrite its text.
  fill_nodes(*w.equation);
  doc::NodeList& nodes = w.equation->math.nodes;
  const doc::MathPos caret = caret_of(pending);
  return written(session, w, backward ? me::delete_back(nodes, caret) : me::delete_forward(nodes, caret));
}

}  // namespace

// ------------------------------------------------------------ moving

struct BuildUpCommit::Saved {
  // The session state that run() may alter, copied before its checkpoint. A field that run()
  // starts to change must be added here and in take_back, or a failed move would leave it changed.
  doc::Document doc;
  Selection sel;
  std::vector<Arc<Undo>> undo_stack;
  std::vector<Arc<Undo>> redo_stack;
  std::optional<MathEdit> math_edit;
  uint64_t undo_dropped;
  uint64_t changes;
  bool typing_run;
  bool dirty;
};

// Works out the build-up on a copy of the nodes and writes to the session only once something is
// known to change, so an answer of false leaves no undo step behind.
CmdResult<bool> BuildUpCommit::run(Session& session) {
  m_saved.reset();
  if (!session.math_edit || session.equation_normal_text) return false;
  const doc::obj::Equation* eq = equation_at(session.doc, session.math_edit->pos);
  if (!eq || eq->math.linear) return false;
  doc::NodeList scratch;
  const doc::NodeList& before = nodes_of(*eq, scratch);
  doc::NodeList built = before;
  doc::MathPos caret = caret_of(*session.math_edit);
  // The comparison also turns away a conversion that reports a change but leaves equal nodes,
  // which would make an undo step with nothing in it.
  if (!convert_before(built, caret, session.equation_latex) || built == before) return false;

  // Saved before the checkpoint, so that the stacks take_back restores do not hold the "Build Up"
  // step.
  m_saved = std::make_shared<Saved>(Saved{session.doc, session.sel, session.undo_stack, session.redo_stack,
                                          session.math_edit, session.undo_dropped, session.changes,
                                          session.typing_run, session.dirty});
  session.checkpoint("Build Up");
  auto w = writable(session, session.math_edit->pos);
  if (!w) {
    // The checkpoint is already made, so it has to be undone before the error goes out.
    take_back(session);
    return std::unexpected(std::move(w).error());
  }
  w->equation->math.nodes = std::move(built);
  refresh(*w->para, *w->equation);
  session.changes += 1;
  session.dirty = true;
  // The converted caret belongs to the built nodes; the old path may lead nowhere in them.
  set_caret(*session.math_edit, caret);
  return true;
}

// Clears m_saved before restoring, so a second call does nothing. Pointers into the replaced
// session.doc, such as an Equation or a Writable, must not be used afterwards.
void BuildUpCommit::take_back(Session& session) {
  if (!m_saved) return;
  Saved saved = std::move(*m_saved);
  m_saved.reset();
  session.doc = std::move(saved.doc);
  session.sel = std::move(saved.sel);
  session.undo_stack = std::move(saved.undo_stack);
  session.redo_stack = std::move(saved.redo_stack);
  session.math_edit = std::move(saved.math_edit);
  session.undo_dropped = saved.undo_dropped;
  session.changes = saved.changes;
  session.typing_run = saved.typing_run;
  session.dirty = saved.dirty;
}

CmdResult<json::Value> move_caret(Session& session, const json::Value& params) {
  // Only the check matters here. The pending edit is read again after the build-up, which may have
  // moved its caret.
  TRY(current(session));
  const std::string_view dir = p::str(params, "dir").value_or("right");
  static constexpr std::array<std::string_view, 8> DIRECTIONS = {"left", "right", "up",   "down",
                                                                 "home", "end",   "next", "prev"};
  // Checked before the build-up, so an unknown direction fails without having committed an undo
  // step.
  if (std::find(DIRECTIONS.begin(), DIRECTIONS.end(), dir) == DIRECTIONS.end()) {
    return std::unexpected(CmdError::bad_params(fmt::format("unknown direction {}", dir)));
  }
  // The command does not change the document as far as Session::run knows,
  // so a failure after the build-up's own undo step takes that step back
  // here.
  BuildUpCommit commit;
  (void)TRY(commit.run(session));
  // Looked up after the commit, so that the nodes and the caret read below both belong to the
  // built-up equation.
  const doc::obj::Equation* eq = equation_at(session.doc, session.math_edit->pos);
  if (!eq) {
    commit.take_back(session);
    return std::unexpected(CmdError::failed("no equation there"));
  }
  doc::NodeList scratch;
  const doc::NodeList& nodes = nodes_of(*eq, scratch);
  const doc::MathPos caret = caret_of(*session.math_edit);
  std::optional<doc::MathPos> moved;
  if (dir == "right" || dir == "left") {
    const bool right = dir == "right";
    moved = right ? me::move_right(nodes, caret) : me::move_left(nodes, caret);
    // With no position left in that direction the caret leaves the equation: left puts it before
    // the anchor, right after it.
    if (!moved) return leave(session, !right);
  } else if (dir == "home" || dir == "end") {
    moved = me::home_end(nodes, caret, dir == "end");
  } else if (dir == "up" || dir == "down") {
    moved = me::move_vertical(nodes, caret, dir == "up");
  } else {
    moved = me::next_placeholder(nodes, caret, dir == "prev");
  }
  // A move that finds no target keeps the caret, clamped in case the stored path does not fit the
  // nodes.
  set_caret(*session.math_edit, moved ? *moved : me::clamp(nodes, caret));
  return result(session);
}

// ------------------------------------------------------------ typing and deleting

CmdResult<json::Value> type_text(Session& session, const json::Value& params) {
  const auto text = p::str(params, "text");
  if (!text) return std::unexpected(CmdError::bad_params("`text` (string) is required"));
  const MathEdit pending = TRY(current(session));
  const Writable w = TRY(writable(session, pending.pos));
  fill_nodes(*w.equation);
  doc::NodeList& nodes = w.equation->math.nodes;
  doc::MathPos caret = caret_of(pending);
  if (w.equation->math.linear) {
    // Linear form takes the text in one piece, with no conversions and without the MAX_TYPED
    // limit. mark_literal follows because the insertion may have made new runs.
    caret = me::insert_text(nodes, caret, *text, false);
    mark_literal(nodes);
    return written(session, w, caret);
  }
  const bool normal = session.equation_normal_text;
  const bool latex = session.equation_latex;
  size_t typed = 0;
  std::string one;
  for (auto [c, off, len] : unicode::Utf8Chars(*text)) {
    // Compares before it counts up, so characters 1 to 10000 are handled and the 10001st ends the
    // loop. The rest is dropped without an error, and what was typed is still written back.
    if (typed++ == MAX_TYPED) break;
    one.clear();
    unicode::append_utf8(one, c);
    if (normal) {
      caret = me::insert_text(nodes, caret, one, true);
      continue;
    }
    if (c == U' ') {
      // A space that sets off a conversion is taken by it.
      if (!convert_before(nodes, caret, latex)) caret = me::insert_text(nodes, caret, one, false);
      continue;
    }
    // Converts before the character goes in: typing `=` after `a/b` hands a/b alone to the
    // build-up, and the `=` then lands at the caret that came back. Unlike a space, the character
    // is inserted either way.
    if (c == U'\t' || is_trigger(c)) convert_before(nodes, caret, latex);
    caret = me::insert_text(nodes, caret, one, false);
  }
  return written(session, w, caret);
}

CmdResult<json::Value> insert_symbol(Session& session, const json::Value& params) {
  const auto text = p::str(params, "char");
  if (!text) return std::unexpected(CmdError::bad_params("`char` (string) is required"));
  if (text->empty()) return std::unexpected(CmdError::bad_params("empty char"));
  // A new equation at the caret is an insertion as insert.equation makes
  // it; what goes into one being edited has no tracked form.
  if (!session.math_edit) return insert_nodes_as_equation(session, doc::math_linear::parse(*text), json::Value::object());
  TRY(refuse_untracked(session, "editing an equation"));
  const MathEdit pending = TRY(current(session));
  const Writable w = TRY(writable(session, pending.pos));
  fill_nodes(*w.equation);
  doc::NodeList& nodes = w.equation->math.nodes;
  // The string goes in whole and without convert_before, so a relation inserted here does not
  // build up the text before it as typing it would.
  const doc::MathPos caret = me::insert_text(nodes, caret_of(pending), *text, session.equation_normal_text);
  if (w.equation->math.linear) mark_literal(nodes);
  return written(session, w, caret);
}

CmdResult<json::Value> delete_back(Session& session, const json::Value&) { return delete_at(session, true); }

CmdResult<json::Value> delete_forward(Session& session, const json::Value&) { return delete_at(session, false); }

// ------------------------------------------------------------ structures

CmdResult<json::Value> insert_structure(Session& session, const json::Value& params) {
  std::optional<doc::NodeList> inserted = nodes_from(params);
  if (!inserted) return std::unexpected(CmdError::bad_params("give an id, linear or latex"));
  if (!session.math_edit) return insert_nodes_as_equation(session, std::move(*inserted), json::Value::object());
  TRY(refuse_untracked(session, "editing an equation"));
  const MathEdit pending = TRY(current(session));
  const Writable w = TRY(writable(session, pending.pos));
  fill_nodes(*w.equation);
  doc::NodeList& nodes = w.equation->math.nodes;
  doc::MathPos caret;
  if (w.equation->math.linear) {
    // A linear-form equation takes the structure as its text.
    std::string text;
    doc::math::lin_arg(*inserted, text, 0);
    caret = me::insert_text(nodes, caret_of(pending), text, false);
    mark_literal(nodes);
  } else {
    caret = me::insert_nodes(nodes, caret_of(pending), std::move(*inserted));
  }
  return written(session, w, caret);
}

// Only reads: an equation without nodes is parsed into `scratch`, not into the document. Each
// action carries its level, which can be handed back to structure() to name the same structure.
CmdResult<json::Value> structure_actions(Session& session, const json::Value&) {
  const MathEdit pending = TRY(current(session));
  const doc::obj::Equation* eq = equation_at(session.doc, pending.pos);
  if (!eq) return std::unexpected(CmdError::failed("no equation there"));
  doc::NodeList scratch;
  const doc::NodeList& nodes = nodes_of(*eq, scratch);
  json::Value actions = json::Value::array();
  for (const me::Action& action : me::structure_actions(nodes, me::clamp(nodes, caret_of(pending)))) {
    actions.push(json::Value::object({{"level", action.level}, {"action", action.id}, {"label", action.label}}));
  }
  return json::Value::object({{"actions", std::move(actions)}});
}

CmdResult<json::Value> structure(Session& session, const json::Value& params) {
  const MathEdit pending = TRY(current(session));
  const auto action = p::str(params, "action");
  if (!action) return std::unexpected(CmdError::bad_params("`action` (string) is required"));
  const auto not_here = [&] { return std::unexpected(CmdError::bad_params(fmt::format("{} doesn't apply here", *action))); };
  const doc::obj::Equation* eq = equation_at(session.doc, pending.pos);
  if (!eq) return std::unexpected(CmdError::failed("no equation there"));
  std::optional<size_t> level;
  // A given level is used as it is, and apply_structure settles whether the action applies there.
  // Without one, the first offered action with that id decides.
  if (auto given = p::u64(params, "level")) {
    level = static_cast<size_t>(*given);
  } else {
    doc::NodeList scratch;
    const doc::NodeList& nodes = nodes_of(*eq, scratch);
    for (const me::Action& offered : me::structure_actions(nodes, me::clamp(nodes, caret_of(pending)))) {
      if (offered.id == *action) {
        level = offered.level;
        break;
      }
    }
  }
  if (!level) return not_here();
  const Writable w = TRY(writable(session, pending.pos));
  fill_nodes(*w.equation);
  doc::NodeList& nodes = w.equation->math.nodes;
  const doc::MathPos before = me::clamp(nodes, caret_of(pending));
  // A row or column action that finds the array full (or a single row to
  // delete) changes nothing, and the caret keeps its place.
  std::optional<doc::MNode> grid;
  if (action->starts_with("matrix.") || action->starts_with("eqarr.")) {
    // The first *level steps lead to the list that holds the array, and the next step's first
    // number is its index there. With path {{0, 1}, {2, 3}} and level 1, the list is child 1 of
    // node 0 and the array is node 2 of that list.
    const doc::NodeList* list = *level < before.path.size()
                                    ? me::resolve(nodes, {before.path.begin(), before.path.begin() + *level})
                                    : nullptr;
    // A copy rather than a pointer, because apply_structure edits the nodes in place.
    if (list && before.path[*level][0] < list->size()) grid = (*list)[before.path[*level][0]];
  }
  auto caret = me::apply_structure(nodes, before, *level, *action);
  if (!caret) return not_here();
  if (grid) {
    // Resolved again, as the edit may have moved the lists. An equal node at the same place means
    // nothing changed, so the caret returns to `before`.
    const doc::NodeList* list = me::resolve(nodes, {before.path.begin(), before.path.begin() + *level});
    if (list && before.path[*level][0] < list->size() && (*list)[before.path[*level][0]] == *grid) caret = before;
  }
  return written(session, w, *caret);
}

}  // namespace brivel::engine::cmd::equation
