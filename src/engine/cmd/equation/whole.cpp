// Commands on whole equations: inserting one, converting between built-up
// and linear form, display, justification, numbering, setting and
// reporting, and the gallery listing.
#include "base/ascii.h"
#include "base/try.h"
#include "doc/document/document.h"
#include "doc/math/math_latex.h"
#include "doc/math/math_linear.h"
#include "engine/cmd/equation/gallery.h"
#include "engine/cmd/equation/shared.h"
#include "engine/cmd/positions.h"
#include "engine/cmd/seen.h"
#include "engine/cmd/text_edit.h"
#include "engine/p.h"
#include "unicode/unicode.h"

namespace brivel::engine::cmd::equation {
namespace {

namespace me = doc::math_edit;

// The text without Unicode white space at either end.
std::string_view trimmed(std::string_view text) {
  // Starting with `start` at the size and `end` at 0 makes empty or all-white text fail the test
  // below and give an empty view. For " a b " the loop leaves start 1 and end 4, so the result is
  // "a b": white space between characters stays.
  size_t start = text.size();
  size_t end = 0;
  for (auto [c, off, len] : unicode::Utf8Chars(text)) {
    if (unicode::is_white_space(c)) continue;
    start = std::min(start, off);
    // Offsets are in bytes, so the length of the character is added to keep a last character of
    // several bytes whole.
    end = off + len;
  }
  // The result is a view into the caller's text and must not outlive it.
  return start < end ? text.substr(start, end - start) : std::string_view();
}

// A string member read without the parameter readers: "id" and "builtin"
// are accepted beside the keys that a command's listing names.
const std::string* string_member(const json::Value& params, std::string_view key) {
  const json::Value* value = params.is_object() ? params.get(key) : nullptr;
  return value ? value->as_string() : nullptr;
}

// The equation found at the caret, or "no equation at the caret".
[[nodiscard]] CmdResult<doc::Pos> target(const Session& session) {
  const std::optional<doc::Pos> at = equation_at_caret(session);
  if (!at) return std::unexpected(CmdError::not_available("no equation at the caret"));
  return *at;
}

// The caret after the last node of the top level.
doc::MathPos end_of(const doc::NodeList& nodes) { return doc::MathPos{{}, me::units(nodes)}; }

bool numbered(const doc::NodeList& nodes) {
  // A number counts only when one equation array is the whole equation. An array with another node
  // beside it gives false, while a mark in just one of several rows is enough for true. number()
  // relies on this when it takes the array out of the first node without a check.
  if (nodes.size() != 1) return false;
  const auto* array = nodes[0].as<doc::mnode::EqArr>();
  if (!array) return false;
  for (const doc::NodeList& row : array->rows) {
    if (doc::math::has_number_mark(row)) return true;
  }
  return false;
}

}  // namespace

// ------------------------------------------------------------ inserting

std::optional<doc::NodeList> nodes_from(const json::Value& params) {
  // The first key present decides, in the order id, builtin, latex, linear. An unknown id or
  // builtin ends the search even if linear text was given too. An empty result therefore means
  // either an unknown name or no source at all, and callers that care must look at the keys again,
  // as insert() does.
  if (!params.is_object()) return std::nullopt;
  if (const std::string* id = string_member(params, "id")) {
    const math_gallery::Template* found = math_gallery::find_template(*id);
    if (!found) return std::nullopt;
    return found->nodes();
  }
  if (const std::string* id = string_member(params, "builtin")) {
    const math_gallery::Builtin* found = math_gallery::find_builtin(*id);
    if (!found) return std::nullopt;
    return doc::math_linear::parse(found->linear);
  }
  if (auto latex = p::str(params, "latex")) return doc::math_latex::parse_latex(*latex);
  if (auto linear = p::str(params, "linear")) return doc::math_linear::parse(*linear);
  return std::nullopt;
}

CmdResult<json::Value> insert_nodes_as_equation(Session& session, doc::NodeList nodes, const json::Value& params) {
  // A pending edit holds a document position, which the deletion and the insertion below can
  // shift, so it is ended first.
  session.math_edit.reset();
  // Taken while the selection is still as the caller left it, since the next line deletes it.
  const doc::CharProps props = inserted_props(session);
  const doc::Pos pos = TRY(delete_for_insert(session));

  // Alone in its paragraph as a reader sees it, an equation stands on its
  // own line: deleted text goes once accepted, and a deleted break brings
  // the text of the paragraphs it joins into the one the equation is in.
  bool display = trimmed(Seen(session).para_text(pos.story, pos.path)).empty();
  // An explicit "display" wins over what the surrounding paragraph suggests.
  if (auto given = p::boolean(params, "display")) display = *given;

  // The caret is worked out before the nodes are moved into the equation. It goes to the first
  // empty argument, ready to be filled in, or to the end of the top level when there is none.
  doc::MathPos caret = end_of(nodes);
  if (!nodes.empty()) {
    if (auto first = me::next_placeholder(nodes, doc::MathPos{}, false)) caret = std::move(*first);
  }
  doc::obj::Equation equation;
  // The linear text has to be made here, because the move two lines below takes the nodes away.
  equation.linear = doc::math::to_linear(nodes);
  equation.display = display;
  equation.math.nodes = std::move(nodes);
  auto after = session.doc.insert_object(pos, doc::InlineObject(std::move(equation)), props);
  if (!after) return std::unexpected(CmdError::from(after.error()));

  // A missing "edit" compares unequal to false, so editing is the default. Without editing the
  // selection lands behind the new equation; with it, the selection stays at the anchor's own
  // position and the caret inside is kept in the pending edit.
  if (p::boolean(params, "edit") == false) {
    session.sel = Selection::caret(*after);
  } else {
    session.sel = Selection::caret(pos);
    MathEdit pending{pos, {}, 0};
    set_caret(pending, caret);
    session.math_edit = std::move(pending);
  }
  return result(session);
}

CmdResult<json::Value> insert(Session& session, const json::Value& params) {
  // Copied out now because insert_nodes_as_equation() deletes the selection.
  const std::string selected = session.sel.is_collapsed() ? std::string() : session.selected_text();
  std::optional<doc::NodeList> nodes = nodes_from(params);
  if (!nodes) {
    // nodes_from() gives the same empty result for an unknown name and for no source. Only the
    // first is an error here; with no source the selected text becomes the equation, and a
    // collapsed selection gives an empty one.
    if (string_member(params, "id") || string_member(params, "builtin")) {
      return std::unexpected(CmdError::bad_params("unknown equation"));
    }
    nodes = doc::math_linear::parse(trimmed(selected));
  }
  return insert_nodes_as_equation(session, std::move(*nodes), params);
}

// ------------------------------------------------------------ converting

void convert_math(doc::Math& math, bool professional, bool latex) {
  // Moves between the two forms through text. An equation already in the wanted form is left
  // alone, so a literal run is not made literal a second time and built-up nodes are not parsed
  // again. The flag `latex` picks the notation in both directions.
  if (professional) {
    if (!math.linear) return;
    std::string text;
    // Linear form keeps its text in runs at the top level, so nodes of other kinds add nothing
    // here.
    for (const doc::MNode& node : math.nodes) {
      if (const doc::MRun* run = node.as<doc::MRun>()) text += run->text;
    }
    math.nodes = latex ? doc::math_latex::parse_latex(text) : doc::math_linear::parse(text);
    math.linear = false;
    return;
  }
  if (math.linear) return;
  std::string text;
  if (latex) {
    text = doc::math_latex::to_latex(math.nodes);
  } else {
    doc::math::lin_arg(math.nodes, text, 0);
  }
  doc::MRun run = doc::MRun::make(std::move(text));
  // The literal mark keeps characters such as '#' plain text: without_number(), for one, passes
  // over literal runs.
  run.lit = true;
  math.nodes.clear();
  math.nodes.emplace_back(std::move(run));
  math.linear = true;
}

CmdResult<json::Value> convert(Session& session, const json::Value& params) {
  const auto to = p::str(params, "to");
  // Every value but "linear", in any letter case, and a missing one too, means built-up form.
  const bool professional = !(to && ascii::iequals(*to, "linear"));
  const bool latex = session.equation_latex;
  if (p::boolean(params, "all") != true) {
    const doc::Pos at = TRY(target(session));
    const Writable w = TRY(writable(session, at));
    // An equation known only by its linear text has no nodes yet, and the conversion works on
    // nodes alone.
    fill_nodes(*w.equation);
    convert_math(w.equation->math, professional, latex);
    refresh(*w.para, *w.equation);
    // The old caret may point into structures that the conversion replaced, so it is set anew from
    // the new nodes.
    if (session.math_edit) set_caret(*session.math_edit, end_of(w.equation->math.nodes));
    return result(session);
  }
  uint64_t count = 0;
  for (const doc::StoryRef story : session.doc.story_refs()) {
    for (const doc::Path& path : session.doc.para_paths(story)) {
      const doc::Paragraph* para = session.doc.para(story, path);
      if (!para) continue;
      for (const uint64_t off : para->object_offsets()) {
        const doc::Pos at{story, path, off};
        // The offsets are those of all inline objects in the paragraph, so those that are not
        // equations are passed over.
        if (!equation_at(session.doc, at)) continue;
        const Writable w = TRY(writable(session, at));
        fill_nodes(*w.equation);
        convert_math(w.equation->math, professional, latex);
        refresh(*w.para, *w.equation);
        // Counts the equations visited, including those that already had the wanted form.
        count += 1;
      }
    }
  }
  if (count == 0) session.unchanged = true;
  // The default position has an empty path, so it names no structure that the conversion may have
  // replaced.
  if (session.math_edit) set_caret(*session.math_edit, doc::MathPos{});
  session.clamp_selection();
  return json::Value::object({{"converted", count}});
}

// ------------------------------------------------------------ properties

CmdResult<json::Value> set_display(Session& session, const json::Value& params) {
  const doc::Pos at = TRY(target(session));
  const Writable w = TRY(writable(session, at));
  fill_nodes(*w.equation);
  const std::optional<bool> value = p::boolean(params, "value");
  // Without a "value" the command works as a toggle.
  w.equation->display = value ? *value : !w.equation->display;
  refresh(*w.para, *w.equation);
  return result(session);
}

CmdResult<json::Value> justify(Session& session, const json::Value& params) {
  const doc::Pos at = TRY(target(session));
  // Stands when "jc" is missing or is none of the three words below, which are matched with exact
  // case.
  doc::MathJc jc = doc::MathJc::CenterGroup;
  if (auto given = p::str(params, "jc")) {
    if (*given == "center") jc = doc::MathJc::Center;
    if (*given == "left") jc = doc::MathJc::Left;
    if (*given == "right") jc = doc::MathJc::Right;
  }
  const Writable w = TRY(writable(session, at));
  fill_nodes(*w.equation);
  w.equation->math.jc = jc;
  // Justifying also turns an inline equation into a display one.
  w.equation->display = true;
  refresh(*w.para, *w.equation);
  return result(session);
}

doc::NodeList without_number(doc::NodeList row) {
  // Cuts the row at its first '#' outside literal runs and drops all nodes after it. A run
  // "x=1#(2)" becomes "x=1" and stays; a run "#" at index 1 becomes empty and goes too, leaving
  // one node. Only the row's own runs are searched, not those inside structures.
  for (size_t i = 0; i < row.size(); ++i) {
    doc::MRun* run = row[i].as<doc::MRun>();
    if (!run || run->lit) continue;
    const size_t mark = run->text.find('#');
    if (mark == std::string::npos) continue;
    run->text.resize(mark);
    row.resize(run->text.empty() ? i : i + 1);
    break;
  }
  return row;
}

CmdResult<json::Value> number(Session& session, const json::Value& params) {
  const doc::Pos at = TRY(target(session));
  const Writable w = TRY(writable(session, at));
  fill_nodes(*w.equation);
  doc::Math& math = w.equation->math;
  // An equation in linear form is one literal run: put into an array, its
  // text would be lost to the next build-up. It is built up first.
  convert_math(math, true, session.equation_latex);
  // Asked after the build-up, since parsing the text can itself yield a numbered array.
  const bool has_number = numbered(math.nodes);
  const std::optional<bool> value = p::boolean(params, "value");
  // A given value states the wanted result; without one the number is toggled. Asking for the
  // state that already holds enters neither branch below.
  const bool remove = value ? !*value : has_number;
  bool changed = false;
  if (!has_number && !remove) {
    // The whole equation becomes one row ending in a '#' run. For the nodes of x+1 that is an
    // array with the single row x+1#, whose number text is still empty.
    doc::NodeList row = std::move(math.nodes);
    row.emplace_back(doc::MRun::make("#"));
    doc::mnode::EqArr array;
    array.rows.push_back(std::move(row));
    math.nodes.clear();
    math.nodes.emplace_back(std::move(array));
    w.equation->display = true;
    changed = true;
  } else if (has_number && remove) {
    // Safe to dereference because numbered() has found exactly one node, an equation array.
    std::vector<doc::NodeList> rows = std::move(math.nodes[0].as<doc::mnode::EqArr>()->rows);
    for (doc::NodeList& row : rows) row = without_number(std::move(row));
    math.nodes.clear();
    // A single row goes back to the top level, which undoes what adding a number did. Several rows
    // still need their array.
    if (rows.size() == 1) {
      math.nodes = std::move(rows[0]);
    } else {
      doc::mnode::EqArr array;
      array.rows = std::move(rows);
      math.nodes.emplace_back(std::move(array));
    }
    changed = true;
  }
  // Runs even when no number was added or removed, as the build-up above may have changed the
  // nodes.
  refresh(*w.para, *w.equation);
  if (changed && session.math_edit) set_caret(*session.math_edit, doc::MathPos{});
  session.clamp_selection();
  return result(session);
}

CmdResult<json::Value> set(Session& session, const json::Value& params) {
  const doc::Pos at = TRY(target(session));
  // Read before the equation is touched, so bad parameters leave it as it was. An unknown id or
  // builtin ends in the same error as no source.
  std::optional<doc::NodeList> nodes = nodes_from(params);
  if (!nodes) return std::unexpected(CmdError::bad_params("give linear or latex"));
  const Writable w = TRY(writable(session, at));
  w.equation->math.nodes = std::move(*nodes);
  // The new nodes are in built-up form even if the old ones were one literal run. Display and
  // justification are kept.
  w.equation->math.linear = false;
  refresh(*w.para, *w.equation);
  if (session.math_edit) set_caret(*session.math_edit, end_of(w.equation->math.nodes));
  return result(session);
}

CmdResult<json::Value> get(Session& session, const json::Value&) {
  const doc::Pos at = TRY(target(session));
  const doc::obj::Equation* eq = equation_at(session.doc, at);
  if (!eq) return std::unexpected(CmdError::failed("no equation there"));
  // Holds parsed nodes when the equation has only linear text, and must live as long as the
  // reference that nodes_of() returns. The equation itself is not filled in, so reporting changes
  // nothing.
  doc::NodeList scratch;
  return json::Value::object({
      {"linear", eq->linear},
      {"latex", doc::math_latex::to_latex(nodes_of(*eq, scratch))},
      {"display", eq->display},
      {"linearForm", eq->math.linear},
      {"editing", session.math_edit.has_value()},
      {"pos", session.math_edit ? pos_json(caret_of(*session.math_edit)) : json::Value()},
      {"at", cmd::pos_json(at)},
  });
}

// ------------------------------------------------------------ the gallery

CmdResult<json::Value> gallery(Session&, const json::Value&) {
  json::Value structures = json::Value::array();
  for (const math_gallery::Gallery& g : math_gallery::galleries()) {
    json::Value sections = json::Value::array();
    for (const math_gallery::Section& section : g.sections) {
      json::Value templates = json::Value::array();
      for (const math_gallery::Template& t : section.templates) {
        templates.push(json::Value::object({{"id", t.id}, {"label", t.label}, {"linear", t.linear}}));
      }
      sections.push(json::Value::object({{"name", section.name}, {"templates", std::move(templates)}}));
    }
    // Copied because the galleries are shared constant data; a line break in the label becomes a
    // space in the listing only.
    std::string label = g.label;
    std::replace(label.begin(), label.end(), '\n', ' ');
    structures.push(json::Value::object({{"id", g.id}, {"label", std::move(label)}, {"sections", std::move(sections)}}));
  }
  json::Value symbols = json::Value::array();
  for (const math_gallery::SymbolGroup& group : math_gallery::symbols()) {
    symbols.push(json::Value::object({{"name", group.name}, {"chars", group.chars}}));
  }
  json::Value builtins = json::Value::array();
  for (const math_gallery::Builtin& b : math_gallery::builtins()) {
    builtins.push(json::Value::object({{"id", b.id}, {"label", b.label}, {"linear", b.linear}}));
  }
  return json::Value::object(
      {{"structures", std::move(structures)}, {"symbols", std::move(symbols)}, {"builtins", std::move(builtins)}});
}

}  // namespace brivel::engine::cmd::equation
