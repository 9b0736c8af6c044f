#pragma once
// InlineObject: anything that takes one character position in a paragraph's
// text without being text. A paragraph anchors its n-th object at the n-th
// U+FFFC of its text.
//
// A tagged union of 19 kinds; their order fixes the numeric form of the JSON
// tag. The kinds' records live in namespace obj (drawing.h, group.h,
// markers.h, equation.h, ruby.h, opaque.h) and are named here too
// (InlineObject::Image, ...).
//
// Copying is deep except for three shared parts, which a copy refers to
// rather than duplicates: a graphic's Graphic, a picture's Embedded record
// and a shape's Freeform. Equality compares every field, shared parts by
// content; floats compare as numbers (a NaN is equal to nothing).
//
// JSON: {"type": tag, ...the kind's members}, the tag first when written;
// read with the tag anywhere, from an array [tag, fields...], and (from
// buffered content, as inside a document) with the kind's number as tag.

#include "base/tagged.h"
#include "doc/object/drawing.h"
#include "doc/object/equation.h"
#include "doc/object/group.h"
#include "doc/object/markers.h"
#include "doc/object/opaque.h"
#include "doc/object/ruby.h"
#include "geom/geom.h"
#include "json/fwd.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace brivel::doc {

struct InlineObject : TaggedVariant<InlineObject> {
  using Image = obj::Image;
  using Graphic = obj::Graphic;
  using Shape = obj::Shape;
  using Group = obj::Group;
  using Field = obj::Field;
  using FieldStart = obj::FieldStart;
  using FieldEnd = obj::FieldEnd;
  using ControlStart = obj::ControlStart;
  using ControlEnd = obj::ControlEnd;
  using NoteRef = obj::NoteRef;
  using BookmarkStart = obj::BookmarkStart;
  using BookmarkEnd = obj::BookmarkEnd;
  using CommentStart = obj::CommentStart;
  using CommentEnd = obj::CommentEnd;
  using PermStart = obj::PermStart;
  using PermEnd = obj::PermEnd;
  using Equation = obj::Equation;
  using Ruby = obj::Ruby;
  using Opaque = obj::Opaque;

  /// The kinds in declaration order; a kind's index is its JSON number.
  using Kind =
      std::variant<Image, Graphic, Shape, Group, Field, FieldStart, FieldEnd, ControlStart, ControlEnd, NoteRef,
                   BookmarkStart, BookmarkEnd, CommentStart, CommentEnd, PermStart, PermEnd, Equation, Ruby, Opaque>;

  Kind value;

  InlineObject() = default;
  template <typename K>
  requires std::is_constructible_v<Kind, K&&> &&
      (!std::is_same_v<std::remove_cvref_t<K>, InlineObject>)InlineObject(K&& kind)
      : value(std::forward<K>(kind)) {}  // NOLINT: any kind converts


  /// The text the object contributes to its paragraph's plain text: a
  /// field's result, an equation's linear text, a ruby's base, an opaque
  /// object's text; empty for every other kind.
  std::string_view plain_text() const;

  /// The text-box stories the object holds: a shape's story; for a group,
  /// the stories of its member shapes in member order (members are not
  /// descended into further).
  std::vector<uint32_t> text_boxes() const;

  /// The story fields themselves, with or without an id, so that callers
  /// can repoint them: a shape's, or those of a group's member shapes. Valid
  /// while the object is not otherwise changed.
  std::vector<std::optional<uint32_t>*> text_box_slots();

  /// Sets the description of a picture or graphic (their own alt) or of a
  /// shape or group (the text of their placement's alt), cut to its first
  /// 10000 characters; true when the kind takes one. Other kinds are left
  /// unchanged and give false.
  bool set_alt_text(std::string_view text);

  /// The decorative flag of the placement text of a picture, graphic, shape
  /// or group; false for every other kind.
  bool is_decorative() const;

  /// Where a group's members fall in the frame (x, y, w, h) it is placed in,
  /// in member order: pictures, graphics and shapes among the first 1000
  /// members, each with its rectangle (sizes clamped into 0..4000). Empty
  /// for any other kind. The pointers refer into this object.
  std::vector<std::pair<geom::Rect, const InlineObject*>> group_rects(float x, float y, float w, float h) const;

  /// The opaque object standing for a note separator line (or, with
  /// `continuation`, a continuation separator).
  static InlineObject note_separator(bool continuation);

  friend bool operator==(const InlineObject&, const InlineObject&) = default;
};

/// The JSON tags in declaration order.
constexpr std::array<std::string_view, 19> INLINE_OBJECT_TYPES = {
    "image",        "graphic",    "shape",    "group",         "field",       "fieldStart",   "fieldEnd",
    "controlStart", "controlEnd", "noteRef",  "bookmarkStart", "bookmarkEnd", "commentStart", "commentEnd",
    "permStart",    "permEnd",    "equation", "ruby",          "opaque",
};

/// Members that group_rects looks at, at most.
inline constexpr size_t GROUP_RECTS_MAX_MEMBERS = 1000;
/// The largest width or height group_rects gives a member, points.
inline constexpr float GROUP_RECT_MAX_SIDE = 4000;
/// How deep groups may nest in JSON that is read.
inline constexpr int MAX_GROUP_DEPTH = 64;

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::InlineObject)
