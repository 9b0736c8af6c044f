/*
 * Compares images, graphics and shapes by value and describes their JSON form. Equality looks
 * through shared handles at the content they hold. The field tables pair each JSON key with a
 * member and, where needed, a test that leaves a default value out; the record descriptions at the
 * end publish those tables to the codec. A shape also keeps a stored look, handed out only while
 * it still fits the shape's current values.
 */
#include "doc/object/drawing.h"

#include "doc/object/object_json.h"

namespace brivel::doc::obj {

namespace {

// Shared parts compare by content: two handles to one value holding a NaN
// are still unequal, as two separate values would be.
template <typename T>
bool same_content(const std::optional<Arc<T>>& a, const std::optional<Arc<T>>& b) {
  // From here on both are set or both are absent, so testing `a` alone is enough below.
  if (a.has_value() != b.has_value()) return false;
  // The handles are not compared first as a shortcut, since that would make a shared NaN equal to
  // itself.
  return !a || **a == **b;
}

}  // namespace

bool operator==(const Image& a, const Image& b) {
  return a.media == b.media && a.w == b.w && a.h == b.h && a.alt == b.alt && a.float_ == b.float_ && a.crop == b.crop &&
         same_content(a.embedded, b.embedded) && a.grayscale == b.grayscale && a.border == b.border &&
         a.border_width == b.border_width && a.effects == b.effects && a.geometry == b.geometry &&
         a.geometry_adj == b.geometry_adj;
}

// The content behind `graphic` is compared without a check, so both sides must hold one.
bool operator==(const Graphic& a, const Graphic& b) {
  return a.w == b.w && a.h == b.h && a.alt == b.alt && a.float_ == b.float_ && *a.graphic == *b.graphic;
}

// `look` takes part in equality although SHAPE_FIELDS has no member for it, so two shapes with the
// same JSON can still differ.
bool operator==(const Shape& a, const Shape& b) {
  return a.kind == b.kind && a.w == b.w && a.h == b.h && a.fill == b.fill && a.stroke == b.stroke &&
         a.stroke_width == b.stroke_width && a.float_ == b.float_ && a.story == b.story &&
         same_content(a.freeform, b.freeform) && a.effects == b.effects && a.extra == b.extra &&
         same_content(a.look, b.look);
}

// The stored look is tested against the shape's present kind, colours, stroke width and arrows, so
// an edit to one of these needs no reset of `look`: a look that no longer holds gives null. The
// pointer leads into the shared value and must not outlive it.
const ShapeLook* Shape::current_look() const {
  if (!look) return nullptr;
  const ShapeLook& l = **look;
  return l.holds(kind, fill, stroke, stroke_width, extra.arrow_start, extra.arrow_end) ? &l : nullptr;
}

namespace {

using json::FIELD_DEFAULT;
using json::FIELD_NULL_WHEN_UNSET;
using json::FIELD_OPTIONAL_STRICT_SEQ;

// Each of these tests returns true when the member has its default value and is to be left out.
// They cast the record without a check, so each may be used only in the table of its own type: the
// first five with Image, the last two with Shape.
bool in_colour(const void* rec) { return !static_cast<const Image*>(rec)->grayscale; }
bool no_border(const void* rec) { return !static_cast<const Image*>(rec)->border; }
bool no_border_width(const void* rec) { return static_cast<const Image*>(rec)->border_width == 0; }
bool image_without_effects(const void* rec) { return static_cast<const Image*>(rec)->effects.is_empty(); }
bool image_in_its_box(const void* rec) { return static_cast<const Image*>(rec)->geometry.empty(); }
bool omit_no_effects(const void* rec) { return static_cast<const Shape*>(rec)->effects.is_empty(); }
bool omit_empty_extra(const void* rec) { return static_cast<const Shape*>(rec)->extra.is_empty(); }

// The key "float" maps to `float_` because the plain word is reserved in C++.
constexpr json::FieldDesc IMAGE_FIELDS[] = {
    json::field<&Image::media>("media"),
    required_f32_field<&Image::w>("w"),
    required_f32_field<&Image::h>("h"),
    json::field<&Image::alt>("alt", FIELD_DEFAULT),
    json::field<&Image::float_>("float", FIELD_DEFAULT),
    finite_f32_array_field<&Image::crop>("crop"),
    json::field<&Image::grayscale>("grayscale", FIELD_DEFAULT, in_colour),
    json::field<&Image::border>("border", FIELD_DEFAULT, no_border),
    [] {
      // The omit test is set on the finished descriptor, inside a lambda so that the table can
      // stay constexpr.
      json::FieldDesc d = defaulted_f32_field<&Image::border_width>("borderWidth");
      d.omit = no_border_width;
      return d;
    }(),
    json::field<&Image::effects>("effects", FIELD_DEFAULT, image_without_effects),
    json::field<&Image::geometry>("geometry", FIELD_DEFAULT, image_in_its_box),
};

// Both sizes are required, while "alt" and "float" may be missing.
constexpr json::FieldDesc GRAPHIC_FIELDS[] = {
    required_f32_field<&Graphic::w>("w"),
    required_f32_field<&Graphic::h>("h"),
    json::field<&Graphic::alt>("alt", FIELD_DEFAULT),
    json::field<&Graphic::float_>("float", FIELD_DEFAULT),
    json::field<&Graphic::graphic>("graphic"),
};

// In array form the colours must be given (null for none) before the
// defaulted members may be left off.
constexpr json::FieldDesc SHAPE_FIELDS[] = {
    json::field<&Shape::kind>("kind"),
    required_f32_field<&Shape::w>("w"),
    required_f32_field<&Shape::h>("h"),
    json::field<&Shape::fill>("fill", FIELD_NULL_WHEN_UNSET | FIELD_OPTIONAL_STRICT_SEQ),
    json::field<&Shape::stroke>("stroke", FIELD_NULL_WHEN_UNSET | FIELD_OPTIONAL_STRICT_SEQ),
    defaulted_f32_field<&Shape::stroke_width>("stroke_width"),
    json::field<&Shape::float_>("float", FIELD_DEFAULT),
    json::field<&Shape::story>("story", FIELD_NULL_WHEN_UNSET),
    json::field<&Shape::freeform>("freeform"),
    json::field<&Shape::effects>("effects", FIELD_DEFAULT, omit_no_effects),
    json::field<&Shape::extra>("extra", FIELD_DEFAULT, omit_empty_extra),
};

}  // namespace

const json::RecordDesc IMAGE_DESC{"struct variant InlineObject::Image",
                                  "struct variant InlineObject::Image with 9 elements", IMAGE_FIELDS};
const json::RecordDesc GRAPHIC_DESC{"struct variant InlineObject::Graphic",
                                    "struct variant InlineObject::Graphic with 5 elements", GRAPHIC_FIELDS};
// The count in the text matches the entries of SHAPE_FIELDS and has to change with them.
const json::RecordDesc SHAPE_DESC{"struct variant InlineObject::Shape",
                                  "struct variant InlineObject::Shape with 11 elements", SHAPE_FIELDS};

}  // namespace brivel::doc::obj
