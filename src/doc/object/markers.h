#pragma once
// The marker kinds of inline objects: a simple field, and the start and end
// markers of complex fields, content controls, bookmarks, comment ranges and
// editing-permission ranges, and note references.
//
// Markers hold whatever ids, names and kinds they are given. How starts and
// ends belong together is the business of their users: complex fields and
// inline content controls pair like brackets within one block list,
// bookmarks by name, comment ranges by id, and a permission end closes the
// most recent open range with its id.

#include "base/box.h"
#include "doc/control/content_control.h"
#include "json/fwd.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace brivel::doc {

/// Whether a note is a footnote or an endnote.
enum class NoteKind : uint8_t { Footnote, Endnote };
constexpr std::array<std::string_view, 2> NOTE_KIND_NAMES = {"footnote", "endnote"};

}  // namespace brivel::doc

namespace brivel::doc::obj {

/// A simple field: the whole field is one object.
struct Field {
  std::string instr;
  /// The last computed result; the field's plain text.
  std::string result;
  /// Locked against updating.
  bool locked = false;
  /// Shown reversed against the view's field-codes setting.
  bool code = false;
  friend bool operator==(const Field&, const Field&) = default;
};

/// Opens a complex field; its result runs up to the matching FieldEnd.
struct FieldStart {
  std::string instr;
  bool locked = false;
  friend bool operator==(const FieldStart&, const FieldStart&) = default;
};

/// Closes the innermost open complex field.
struct FieldEnd {
  friend bool operator==(const FieldEnd&, const FieldEnd&) = default;
};

/// How many controlStart objects exist in the process, copies included.
/// When there are none, no story anywhere holds a content control, which
/// answers that question without walking a story; nothing cached can go
/// stale, whoever changes a paragraph and however blocks are shared.
size_t live_control_starts();

/// Opens an inline content control, which it owns.
struct ControlStart {
  Box<ContentControl> control;

  // Each object counts in live_control_starts from its construction (a
  // copy or a move makes a new one) to its destruction.
  ControlStart();
  ControlStart(Box<ContentControl> control);  // NOLINT: a control makes a start marker
  ControlStart(const ControlStart& other);
  ControlStart(ControlStart&& other) noexcept;
  ControlStart& operator=(const ControlStart&) = default;
  ControlStart& operator=(ControlStart&&) noexcept = default;
  ~ControlStart();

  friend bool operator==(const ControlStart&, const ControlStart&) = default;
};

/// Closes the innermost open content control.
struct ControlEnd {
  friend bool operator==(const ControlEnd&, const ControlEnd&) = default;
};

/// The reference mark of a footnote or endnote.
struct NoteRef {
  NoteKind kind = NoteKind::Footnote;
  /// The id of the note's story.
  uint32_t id = 0;
  /// A custom mark; empty: the note's number is the mark.
  std::string custom;
  friend bool operator==(const NoteRef&, const NoteRef&) = default;
};

struct BookmarkStart {
  std::string name;
  friend bool operator==(const BookmarkStart&, const BookmarkStart&) = default;
};

struct BookmarkEnd {
  std::string name;
  friend bool operator==(const BookmarkEnd&, const BookmarkEnd&) = default;
};

/// Start of the text a comment is about; id is the comment's key.
struct CommentStart {
  uint32_t id = 0;
  friend bool operator==(const CommentStart&, const CommentStart&) = default;
};

struct CommentEnd {
  uint32_t id = 0;
  friend bool operator==(const CommentEnd&, const CommentEnd&) = default;
};

/// Opens a range that may be edited while the document is protected.
struct PermStart {
  uint32_t id = 0;
  /// A group of users allowed to edit; "everyone" (any ASCII case) admits all.
  std::string group;
  /// A single user allowed to edit.
  std::string editor;
  friend bool operator==(const PermStart&, const PermStart&) = default;
};

struct PermEnd {
  uint32_t id = 0;
  friend bool operator==(const PermEnd&, const PermEnd&) = default;
};

}  // namespace brivel::doc::obj

BRIVEL_JSON_DECLARE(brivel::doc::NoteKind)
