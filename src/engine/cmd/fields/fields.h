#pragma once
// The field commands: showing field codes, moving from field to field,
// locking, editing an instruction, unlinking fields and listing the
// selected ones.
//
// How it works
// ------------
// A story holds two kinds of field: the simple field, one "field" object
// with its instruction and stored result, and the complex field, a
// "fieldStart" object, the result text in the paragraph and a "fieldEnd"
// object. story_fields lists both kinds in one list sorted by position;
// every command then works on `selected`: the fields that start in the
// selected range, else the simple field at or just before the caret, else
// the innermost complex field around the caret.

#include "doc/core/position.h"
#include "doc/fwd.h"
#include "engine/command.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brivel::engine::cmd::fields {

/// The module's rows in their fixed order.
std::span<const CommandSpec> specs();

/// One field of a story.
struct FieldAt {
  /// The field's first anchor: the "field" or "fieldStart" object.
  doc::Pos pos;
  std::string instr;
  /// The "fieldEnd" anchor of a complex field.
  std::optional<doc::Pos> end;
  bool locked = false;
  /// A simple field's own code display; false for a complex field.
  bool code = false;

  /// {"code", "instr", "locked", "pos", "range"}.
  json::Value json() const;
  friend bool operator==(const FieldAt&, const FieldAt&) = default;
};

/// The simple and complex fields of a story, sorted by position.
std::vector<FieldAt> story_fields(const doc::Document& document, doc::StoryRef story);
/// The fields the field commands act on.
std::vector<FieldAt> selected(const Session& session);
/// Clears the code display of every selected simple field that shows it.
[[nodiscard]] CmdResult<void> show_results(Session& session);
/// What the simple field at the position shows; empty for anything else.
std::string shown_text(Session& session, const doc::Pos& pos);

// Handlers.
[[nodiscard]] CmdResult<json::Value> go(Session& session, bool forward);
[[nodiscard]] CmdResult<json::Value> toggle_code(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> set_locked(Session& session, bool locked);
[[nodiscard]] CmdResult<json::Value> set_code(Session& session, const json::Value& params);
[[nodiscard]] CmdResult<json::Value> unlink(Session& session, const json::Value& params);

}  // namespace brivel::engine::cmd::fields
