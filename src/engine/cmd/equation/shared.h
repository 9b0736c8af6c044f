#pragma once
// What the equation command files share: the lookups of the equation at a
// position, the write-back after a change, and the handlers.

#include "doc/math/math_edit.h"
#include "doc/object/inline_object.h"
#include "engine/cmd/equation/equation.h"
#include "engine/session.h"

#include <string>

namespace brivel::engine::cmd::equation {

/// An equation's anchor is one U+FFFC: three bytes of UTF-8.
inline constexpr uint64_t ANCHOR_BYTES = 3;

/// The equation object anchored at the position, or nullptr.
const doc::obj::Equation* equation_at(const doc::Document& document, const doc::Pos& at);

/// The paragraph (for change) and the equation anchored at the position:
/// the model's error when the paragraph cannot be changed, "no equation
/// there" when no equation is anchored there.
struct Writable {
  doc::Paragraph* para;
  doc::obj::Equation* equation;
};
[[nodiscard]] CmdResult<Writable> writable(Session& session, const doc::Pos& at);

/// An equation known only by its linear text gets the nodes parsed from it.
void fill_nodes(doc::obj::Equation& equation);
/// The equation's nodes as editing sees them: its own, or, when it is known
/// only by its linear text, those parsed from it (into `scratch`).
const doc::NodeList& nodes_of(const doc::obj::Equation& equation, doc::NodeList& scratch);

/// After a change: the linear text made again from the nodes, the kept
/// OMML dropped, the paragraph given a fresh stamp.
void refresh(doc::Paragraph& para, doc::obj::Equation& equation);

/// Sets `lit` on every run of the top level (an equation in linear form).
void mark_literal(doc::NodeList& nodes);

/// A copy of the pending edit, or "not editing an equation".
[[nodiscard]] CmdResult<MathEdit> current(const Session& session);

/// A new equation of these nodes at the selection, edited unless the
/// parameters' "edit" is false.
[[nodiscard]] CmdResult<json::Value> insert_nodes_as_equation(Session& session, doc::NodeList nodes,
                                                              const json::Value& params);

// The handlers.
[[nodiscard]] CmdResult<json::Value> insert(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> move_caret(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> type_text(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> insert_symbol(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> delete_back(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> delete_forward(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> insert_structure(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> structure_actions(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> structure(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> convert(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> set_display(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> justify(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> number(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> set(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> get(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> gallery(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::equation
