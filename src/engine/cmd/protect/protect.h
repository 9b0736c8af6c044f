#pragma once
// Document protection: the guards Session::run applies to every command
// that changes the document, and "review.restrict", which sets up, reports
// and lifts the restriction.
//
// How the guards work
// -------------------
// A protected document carries a mode in its settings ("readOnly",
// "comments", "trackedChanges", "forms"), an optional limit on formatting to
// its unlocked styles and an optional password hash. Editable regions are
// pairs of permission markers in the text; a region is the user's when its
// group is "everyone" or its editor is the user (`editable_by`).
//
// `check_before` refuses a command outright (exempt ids first, then the
// formatting limit, then the mode) or lets it run, possibly guarded. For a
// guarded command the engine compares, after the handler, everything that
// lies outside the user's regions (`outside`, a flat list of pieces: text
// with its formatting, anchored objects, paragraph marks with their
// paragraph and section properties, table, row and cell properties) and the
// document-wide records no region covers (styles, numbering, the last
// section, settings other than change tracking, sources, custom and core
// properties); any difference rolls the command back.
//
// The comparison skips what both documents share: the blocks at the start
// and at the end of each story that are the very same shared blocks in
// both are not expanded, provided the open regions entering them are the
// same. Whenever that shortcut can't prove equality it falls back to the
// full comparison, so the answer is always the full comparison's.
//
// Under "forms" the only guarded commands are typing, pasting and deleting
// inside a content control whose contents aren't locked, and the three
// commands that set a control's value; for them the contents of such
// controls count as editable too.

#include "doc/object/inline_object.h"
#include "doc/props/char_props.h"
#include "doc/props/para_props.h"
#include "doc/section/section_props.h"
#include "doc/table/cell_props.h"
#include "doc/table/row_props.h"
#include "doc/table/table_props.h"
#include "engine/cmd_error.h"
#include "engine/fwd.h"
#include "json/value.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brivel::doc {
class Document;
struct PermRange;
}  // namespace brivel::doc

namespace brivel::engine::cmd::protect {

/// The spin count of password hashes this command writes.
inline constexpr uint32_t SPIN_COUNT = 100'000;
/// The most text entries of "lockedStyles" that are read.
inline constexpr size_t MAX_LOCKED_STYLES = 10'000;

/// One unit of content outside the user's editable regions.
struct Piece {
  struct Text {
    std::string text;
    doc::CharProps props;
    friend bool operator==(const Text&, const Text&) = default;
  };
  /// An anchored object; none when the paragraph has fewer objects than
  /// anchors.
  struct Object {
    std::optional<doc::InlineObject> object;
    friend bool operator==(const Object&, const Object&) = default;
  };
  /// The end of a paragraph: its properties, its mark's and the section
  /// break it carries.
  struct Mark {
    doc::ParaProps props;
    doc::CharProps mark;
    std::optional<doc::SectionProps> section;
    friend bool operator==(const Mark&, const Mark&) = default;
  };
  struct TableProps {
    doc::TableProps props;
    std::vector<float> grid;
    friend bool operator==(const TableProps&, const TableProps&) = default;
  };
  struct RowProps {
    doc::RowProps props;
    friend bool operator==(const RowProps&, const RowProps&) = default;
  };
  struct CellProps {
    doc::CellProps props;
    friend bool operator==(const CellProps&, const CellProps&) = default;
  };

  std::variant<Text, Object, Mark, TableProps, RowProps, CellProps> value;

  friend bool operator==(const Piece&, const Piece&) = default;
};

/// What counts as editable besides the user's regions.
enum class Scope : uint8_t {
  Regions,
  /// Also the contents of content controls that aren't locked ("forms").
  RegionsAndControls,
};

/// Whether a range (its group and editor) may be edited by the user: the
/// group is "everyone" in any ASCII case, or the editor is not empty and
/// equals the user name, trimmed of white space, in any ASCII case.
bool editable_by(std::string_view group, std::string_view editor, std::string_view user);
bool editable_by(const doc::PermRange& range, std::string_view user);

/// Called before every command that changes the document. An error refuses
/// the command; true asks Session::run to check afterwards that nothing
/// outside the editable regions changed.
[[nodiscard]] CmdResult<bool> check_before(const Session& session, std::string_view id, const json::Value& params);

/// Everything outside the user's editable regions, in document order: the
/// body, then the parts by number.
std::vector<Piece> outside(const doc::Document& doc, std::string_view user, Scope scope = Scope::Regions);

/// True when nothing outside the user's regions changed from `before` to
/// `after`: equal piece lists and equal document-wide records.
bool outside_unchanged(const doc::Document& before, const doc::Document& after, std::string_view user, Scope scope);
/// The same with `before` against the session's document, in the scope
/// the protection mode of `before` gives.
bool outside_unchanged(const doc::Document& before, const Session& session, std::string_view user_name);
/// The full comparison, without the shortcut over shared blocks (for tests
/// that hold the shortcut to it).
bool outside_unchanged_full(const doc::Document& before, const doc::Document& after, std::string_view user,
                            Scope scope);
/// The shortcut alone: true when it proves that the piece lists are equal,
/// false when it can't tell. The document-wide records are not compared.
bool shortcut_proves_unchanged(const doc::Document& before, const doc::Document& after, std::string_view user,
                               Scope scope);

/// True when `current` is protected and `other` is not, or is protected
/// with another mode, formatting limit or password hash.
bool protection_lifted(const doc::Document& current, const doc::Document& other);

// ------------------------------------------------------------ the command

/// The module's one row, "review.restrict".
std::span<const CommandSpec> specs();

/// "review.restrict": enforces, changes or stops the restriction, or edits
/// the exceptions; returns the state.
[[nodiscard]] CmdResult<json::Value> restrict(Session& session, const json::Value& params);
/// An editable region for everyone around the selection.
[[nodiscard]] CmdResult<void> add_exception(Session& session);
/// Removes the regions touching the selection, or every region.
[[nodiscard]] CmdResult<void> remove_exceptions(Session& session, bool all);
/// Lifts the restriction, checking the password when one is stored.
[[nodiscard]] CmdResult<json::Value> stop_protection(Session& session, std::string_view password);
/// The restriction as the command reports it.
json::Value state(const Session& session);

}  // namespace brivel::engine::cmd::protect
