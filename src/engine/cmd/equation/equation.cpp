// The equation command table, the editing state (entering, leaving, Enter,
// the two input settings) and what every equation command shares.
#include "engine/cmd/equation/equation.h"

#include "base/ascii.h"
#include "base/try.h"
#include "doc/document/document.h"
#include "doc/math/math_linear.h"
#include "engine/cmd/equation/shared.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"

#include <algorithm>
#include <array>
#include <limits>

namespace brivel::engine::cmd::equation {
namespace {

// Used both by the availability check and by current(), so a command refused by either gives the
// same reason.
constexpr std::string_view NOT_EDITING = "not editing an equation";
constexpr std::string_view NO_EQUATION_AT_CARET = "no equation at the caret";

// An availability check for the command table: nothing means the command can run, a text is the
// reason it can't. The text is a constant, so the returned view stays valid.
std::optional<std::string_view> editing(const Session& session) {
  if (session.math_edit) return std::nullopt;
  return NOT_EDITING;
}

std::optional<std::string_view> near_equation(const Session& session) {
  if (equation_at_caret(session)) return std::nullopt;
  return NO_EQUATION_AT_CARET;
}

// A caret given as {"path": [[node, child], …], "off": n}; nothing when any
// part is missing or of another type.
std::optional<doc::MathPos> read_pos(const json::Value* value) {
  // Takes {"path": [[0, 1]], "off": 2} to a path of one step {0, 1} and offset 2. Only the shape
  // is checked; whether the position exists in the equation is left to the clamp in edit().
  if (!value || !value->is_object()) return std::nullopt;
  const json::Value* path = value->get("path");
  const json::Value* off = value->get("off");
  if (!path || !off || !path->as_array()) return std::nullopt;
  const auto offset = off->as_u64();
  if (!offset) return std::nullopt;
  doc::MathPos pos;
  pos.off = static_cast<size_t>(*offset);
  for (const json::Value& step : *path->as_array()) {
    const json::Array* pair = step.as_array();
    if (!pair || pair->size() != 2) return std::nullopt;
    const auto node = (*pair)[0].as_u64();
    const auto arg = (*pair)[1].as_u64();
    if (!node || !arg) return std::nullopt;
    pos.path.push_back({static_cast<size_t>(*node), static_cast<size_t>(*arg)});
  }
  return pos;
}

// Starts an edit, or moves the caret of the running one, since equation_at_caret answers with the
// equation being edited first.
[[nodiscard]] CmdResult<json::Value> edit(Session& session, const json::Value& params) {
  const std::optional<doc::Pos> at = equation_at_caret(session);
  if (!at) return std::unexpected(CmdError::not_available(std::string(NO_EQUATION_AT_CARET)));
  const doc::obj::Equation* eq = equation_at(session.doc, *at);
  if (!eq) return std::unexpected(CmdError::failed("no equation there"));
  doc::NodeList scratch;
  const doc::NodeList& nodes = nodes_of(*eq, scratch);
  doc::MathPos caret;
  if (auto given = read_pos(p::get(params, "pos"))) {
    caret = std::move(*given);
  } else {
    // Without a usable "pos" the path stays empty and the offset is the length of the top-level
    // list, so the caret starts at the equation's end.
    caret.off = doc::math_edit::units(nodes);
  }
  // The equation may have been found just before the caret or as the selection, so the selection
  // is collapsed onto its anchor, where it has to stay during editing.
  session.sel = Selection::caret(*at);
  MathEdit pending{*at, {}, 0};
  set_caret(pending, doc::math_edit::clamp(nodes, caret));
  session.math_edit = std::move(pending);
  return result(session);
}

[[nodiscard]] CmdResult<json::Value> exit(Session& session, const json::Value& params) {
  // Takes the edit and clears it in one step. Without a pending edit the command still succeeds
  // and just answers with the selection.
  if (std::optional<MathEdit> pending = std::exchange(session.math_edit, std::nullopt)) {
    doc::Pos caret = pending->pos;
    // A missing "before" counts as false, so the caret goes after the equation unless true is
    // given.
    if (p::boolean(params, "before") != true) caret.off += ANCHOR_BYTES;
    session.sel = Selection::caret(caret);
  }
  return sel_result(session);
}

// Enter has two outcomes: if anything converts, the converted copy replaces the equation and
// editing goes on; if not, editing ends and the paragraph is split after the anchor.
CmdResult<json::Value> enter(Session& session, const json::Value&) {
  const MathEdit pending = TRY(current(session));
  const doc::obj::Equation* found = equation_at(session.doc, pending.pos);
  if (!found) return std::unexpected(CmdError::failed("no equation there"));
  // Worked out on a copy: an Enter that converts nothing leaves the
  // equation exactly as it was.
  doc::obj::Equation converted = *found;
  fill_nodes(converted);
  doc::NodeList& nodes = converted.math.nodes;
  doc::MathPos caret = doc::math_edit::clamp(nodes, caret_of(pending));
  bool changed = false;
  // Linear form is never converted here, so Enter in it goes straight to leaving the equation.
  if (!converted.math.linear) {
    if (auto moved = doc::math_edit::autocorrect(nodes, caret)) {
      caret = std::move(*moved);
      changed = true;
    }
    if (auto moved = doc::math_edit::build_up(nodes, caret, session.equation_latex)) {
      caret = std::move(*moved);
      changed = true;
    }
    if (doc::math_edit::number_equation(nodes)) {
      // Numbering may rebuild the nodes around the caret, so the old path is given up for the end
      // of the top level.
      caret = doc::MathPos{{}, doc::math_edit::units(nodes)};
      changed = true;
    }
  }
  if (changed) {
    // Under tracking the equation as it was stays, deleted, and editing
    // goes on in the converted one beside it, an insertion.
    const doc::Pos at = TRY(replace_object(session, pending.pos, doc::InlineObject(std::move(converted))));
    // Fetched at the position replace_object returned, which need not be the old one. The linear
    // text is then made again from the converted nodes.
    const Writable w = TRY(writable(session, at));
    refresh(*w.para, *w.equation);
    // The positions differ when the old equation stays in the text, so the edit and the selection
    // must both move to the new anchor; otherwise later commands would act on the old equation.
    if (at != pending.pos) {
      session.math_edit->pos = at;
      session.sel = Selection::caret(at);
    }
    set_caret(*session.math_edit, caret);
    return result(session);
  }
  // Nothing to convert: Enter leaves the equation and breaks the paragraph
  // after it, as Enter in text does.
  session.math_edit.reset();
  doc::Pos after = pending.pos;
  after.off += ANCHOR_BYTES;
  const doc::Pos split = TRY(split_para_as(session, after, true));
  session.sel = Selection::caret(split);
  return sel_result(session);
}

[[nodiscard]] CmdResult<json::Value> input_format(Session& session, const json::Value& params) {
  // Anything but "latex", in any letter case, selects the Unicode format. Without "format" the
  // setting is only read back.
  if (auto format = p::str(params, "format")) session.equation_latex = ascii::iequals(*format, "latex");
  return json::Value::object({{"format", session.equation_latex ? "latex" : "unicode"}});
}

[[nodiscard]] CmdResult<json::Value> normal_text(Session& session, const json::Value& params) {
  const std::optional<bool> value = p::boolean(params, "value");
  // Without "value" the setting is toggled.
  session.equation_normal_text = value ? *value : !session.equation_normal_text;
  return json::Value::object({{"normalText", session.equation_normal_text}});
}

// The array size must be raised with each added row. The bool after the handler tells whether the
// command changes the document; equation.move has false and so counts its build-up itself. Some
// RECORDED rows, such as equation.insertSymbol, still call refuse_untracked in their handlers,
// because only their edits inside an equation have no tracked form.
constexpr std::array<CommandSpec, 21> SPECS = {{
    {"insert.equation", "Equation", "Insert › Symbols", "Alt+=",
     R"({"linear"?: string, "latex"?: string, "builtin"?: "pythagoras|area|quadratic|binomial|expansion|euler|derivative|taylor|gaussian|fourier|trig1|trig2|normal|bayes", "display"?: bool, "edit"?: bool (default true)})",
     always, insert, true, RECORDED},
    {"equation.edit", "Edit Equation", "Equation", "", R"({"pos"?: {"path": [[node, child]…], "off": n}})",
     near_equation, edit, false},
    {"equation.exit", "Leave Equation", "Equation", "", R"({"before"?: bool})", editing, exit, false},
    {"equation.type", "Type in Equation", "Equation", "", R"({"text": string})", editing, type_text, true, refused("editing an equation")},
    {"equation.insertStructure", "Insert Structure", "Equation › Structures", "",
     R"({"id"?: string (see equation.gallery), "linear"?: string, "latex"?: string})", always, insert_structure,
     true, RECORDED},
    {"equation.insertSymbol", "Insert Symbol", "Equation › Symbols", "", R"({"char": string})", always,
     insert_symbol, true, RECORDED},
    {"equation.move", "Move in Equation", "Equation", "", R"({"dir": "left|right|up|down|home|end|next|prev"})",
     editing, move_caret, false},
    {"equation.backspace", "Delete Back in Equation", "Equation", "", "{}", editing, delete_back, true, RECORDED},
    {"equation.delete", "Delete in Equation", "Equation", "", "{}", editing, delete_forward, true, RECORDED},
    {"equation.enter", "Enter in Equation", "Equation", "", "{}", editing, enter, true, RECORDED},
    {"equation.convert", "Convert", "Equation › Conversions", "", R"({"to": "professional|linear", "all"?: bool})",
     always, convert, true, refused("editing an equation")},
    {"equation.inputFormat", "Input Format", "Equation › Conversions", "", R"({"format": "unicode|latex"})", always,
     input_format, false},
    {"equation.normalText", "Normal Text", "Equation › Tools", "", R"({"value"?: bool})", always, normal_text,
     false},
    {"equation.display", "Change to Display", "Equation", "", R"({"value"?: bool})", near_equation, set_display,
     true, refused("editing an equation")},
    {"equation.justify", "Justification", "Equation", "", R"({"jc": "centerGroup|center|left|right"})",
     near_equation, justify, true, refused("editing an equation")},
    {"equation.number", "Equation Number", "Equation", "", R"({"value"?: bool})", near_equation, number, true, refused("editing an equation")},
    {"equation.set", "Set Equation", "Equation", "", R"({"linear"?: string, "latex"?: string})", near_equation, set,
     true, refused("editing an equation")},
    {"equation.get", "Equation Info", "Equation", "", "{}", near_equation, get, false},
    {"equation.gallery", "Equation Gallery", "Equation › Structures", "", "{}", always, gallery, false},
    {"equation.structureActions", "Structure Actions", "Equation", "", "{}", editing, structure_actions, false},
    {"equation.structure", "Change Structure", "Equation", "",
     R"({"action": string (see equation.structureActions), "level"?: n})", editing, structure, true, refused("editing an equation")},
}};

}  // namespace

std::span<const CommandSpec> specs() { return SPECS; }

// The pending edit wins over the selection. Otherwise the anchor is looked for at the focus first
// and then just before it, so between two adjacent equations the one after the caret is chosen.
std::optional<doc::Pos> equation_at_caret(const Session& session) {
  if (session.math_edit) return session.math_edit->pos;
  const doc::Pos& focus = session.sel.focus;
  const doc::Paragraph* para = session.doc.para(focus.story, focus.path);
  if (!para) return std::nullopt;
  const auto anchors_equation = [&](uint64_t off) {
    const auto found = para->object_at(off);
    return found && found->first->as<doc::obj::Equation>();
  };
  if (anchors_equation(focus.off)) return focus;
  // Keeps the subtraction below from going under zero at the start of a paragraph.
  if (focus.off < ANCHOR_BYTES) return std::nullopt;
  if (anchors_equation(focus.off - ANCHOR_BYTES)) {
    doc::Pos before = focus;
    before.off -= ANCHOR_BYTES;
    return before;
  }
  const auto [start, end] = session.sel.ordered();
  if (start.story == end.story && start.path == end.path && start.path == focus.path &&
      start.story == focus.story && end.off == start.off + ANCHOR_BYTES && anchors_equation(start.off)) {
    return start;
  }
  return std::nullopt;
}

json::Value result(const Session& session) {
  if (!session.math_edit) return sel_result(session);
  // If no equation is found at the edit's position, the answer has an empty linear text and
  // display false instead of failing.
  const doc::obj::Equation* eq = equation_at(session.doc, session.math_edit->pos);
  return json::Value::object({{"editing", true},
                              {"linear", eq ? eq->linear : std::string()},
                              {"display", eq ? eq->display : false},
                              {"pos", pos_json(caret_of(*session.math_edit))}});
}

doc::MathPos caret_of(const MathEdit& edit) {
  doc::MathPos pos;
  // MathEdit keeps the path flat, two numbers a step: {0, 1, 2, 0} becomes {0, 1}, {2, 0}. The
  // bound k + 1 < size ignores an unpaired last number.
  for (size_t k = 0; k + 1 < edit.path.size(); k += 2) pos.path.push_back({edit.path[k], edit.path[k + 1]});
  pos.off = static_cast<size_t>(edit.caret);
  return pos;
}

void set_caret(MathEdit& edit, const doc::MathPos& pos) {
  // Path numbers are stored in 32 bits. A larger one is capped at the maximum rather than wrapped,
  // as a wrapped number could name a different existing node.
  constexpr size_t MAX = std::numeric_limits<uint32_t>::max();
  edit.path.clear();
  for (const doc::MathStep& step : pos.path) {
    edit.path.push_back(static_cast<uint32_t>(std::min(step[0], MAX)));
    edit.path.push_back(static_cast<uint32_t>(std::min(step[1], MAX)));
  }
  edit.caret = pos.off;
}

// Writes the form that read_pos reads, so an answer's "pos" can be given back to equation.edit.
json::Value pos_json(const doc::MathPos& pos) {
  json::Value path = json::Value::array();
  for (const doc::MathStep& step : pos.path) path.push(json::Value::array({step[0], step[1]}));
  return json::Value::object({{"path", std::move(path)}, {"off", pos.off}});
}

// ------------------------------------------------------------ shared steps

const doc::obj::Equation* equation_at(const doc::Document& document, const doc::Pos& at) {
  // Gives null for a missing paragraph, an offset without an object and an object of another kind
  // alike. The pointer leads into the document and should not be kept across a change to it.
  const doc::Paragraph* para = document.para(at.story, at.path);
  if (!para) return nullptr;
  const auto found = para->object_at(at.off);
  return found ? found->first->as<doc::obj::Equation>() : nullptr;
}

// Both pointers lead into session.doc. After changing the nodes the caller must call refresh(),
// since nothing here updates the linear text or the paragraph's stamp.
CmdResult<Writable> writable(Session& session, const doc::Pos& at) {
  auto para = session.doc.para_mut(at.story, at.path);
  if (!para) return std::unexpected(CmdError::from(para.error()));
  auto found = (*para)->object_at_mut(at.off);
  doc::obj::Equation* eq = found ? found->first->as<doc::obj::Equation>() : nullptr;
  if (!eq) return std::unexpected(CmdError::failed("no equation there"));
  return Writable{*para, eq};
}

void fill_nodes(doc::obj::Equation& equation) {
  // Linear form is left out because its text is kept as it stands, not parsed. The condition must
  // match the one in nodes_of, or a caret worked out while reading would not fit the nodes being
  // written.
  if (equation.math.nodes.empty() && !equation.math.linear && !equation.linear.empty()) {
    equation.math.nodes = doc::math_linear::parse(equation.linear);
  }
}

// The result may refer to `scratch`, so `scratch` must live as long as the result is used.
const doc::NodeList& nodes_of(const doc::obj::Equation& equation, doc::NodeList& scratch) {
  if (equation.math.nodes.empty() && !equation.math.linear && !equation.linear.empty()) {
    scratch = doc::math_linear::parse(equation.linear);
    return scratch;
  }
  return equation.math.nodes;
}

void refresh(doc::Paragraph& para, doc::obj::Equation& equation) {
  if (equation.math.linear) {
    std::string text;
    // In linear form the text is the top-level runs joined in order; other nodes add nothing.
    for (const doc::MNode& node : equation.math.nodes) {
      if (const doc::MRun* run = node.as<doc::MRun>()) text += run->text;
    }
    equation.linear = std::move(text);
  } else {
    equation.linear = doc::math::to_linear(equation.math.nodes);
  }
  // The kept OMML describes the nodes before the edit, so leaving it would let the old equation be
  // written out.
  equation.math.omml.clear();
  para.rev = doc::para::next_rev();
}

void mark_literal(doc::NodeList& nodes) {
  // Only top-level runs are marked. Repeating the call is harmless, so callers run it after each
  // insertion without finding out which runs are new.
  for (doc::MNode& node : nodes) {
    if (doc::MRun* run = node.as<doc::MRun>()) run->lit = true;
  }
}

// Returns a copy, so a handler can still read the position after it has reset session.math_edit.
CmdResult<MathEdit> current(const Session& session) {
  if (!session.math_edit) return std::unexpected(CmdError::not_available(std::string(NOT_EDITING)));
  return *session.math_edit;
}

}  // namespace brivel::engine::cmd::equation
