/*
 * Turns path segments and drawing items into JSON and back. A segment is coded by hand, since its
 * value is a bare array of numbers or a plain string; an item is driven by tables, where the index
 * of the held variant picks both the tag and the record description that the shared record code
 * walks. Reading goes the other way: the tag's position picks the variant to build, and the fields
 * are then filled in place. The name lists, the description tables and the variants must therefore
 * stay in the same order.
 */
#include "doc/graphics/graphic_item.h"

#include "base/try.h"
#include "doc/object/object_json.h"
#include "json/codec.h"

#include <utility>

namespace brivel::doc {

GraphicItem::GraphicItem() = default;
GraphicItem::GraphicItem(const GraphicItem&) = default;
GraphicItem::GraphicItem(GraphicItem&&) noexcept = default;
GraphicItem& GraphicItem::operator=(const GraphicItem&) = default;
GraphicItem& GraphicItem::operator=(GraphicItem&&) noexcept = default;
GraphicItem::~GraphicItem() = default;

namespace {

// Indexed by the position of the alternative in PathSeg::value, so a new segment kind must take
// the same place in both.
constexpr std::array<std::string_view, 4> SEG_NAMES = {"move", "line", "cubic", "close"};
// Has entries for positions 0 to 2 only: "close" carries no numbers, and its branches return
// before this table is used.
constexpr std::string_view SEG_EXPECTING[] = {
    "tuple variant PathSeg::Move with 2 elements",
    "tuple variant PathSeg::Line with 2 elements",
    "tuple variant PathSeg::Cubic with 6 elements",
};

// The numbers of a segment, in written order.
std::vector<float> seg_numbers(const PathSeg& s) {
  // The order of the numbers here must match the argument order of the factories called in read,
  // or a cubic would come back with its control points and end point exchanged.
  if (auto* m = std::get_if<PathSeg::Move>(&s.value)) return {m->x, m->y};
  if (auto* l = std::get_if<PathSeg::Line>(&s.value)) return {l->x, l->y};
  if (auto* c = std::get_if<PathSeg::Cubic>(&s.value)) return {c->x1, c->y1, c->x2, c->y2, c->x, c->y};
  return {};
}

[[nodiscard]] json::Result<void> read_seg_numbers(json::De& de, size_t kind, float* out) {
  // Kind 2 is the cubic with six numbers; move and line have two. The caller's buffer must have
  // room for six floats.
  const size_t n = kind == 2 ? 6 : 2;
  return json::read_fixed_seq(de, n, SEG_EXPECTING[kind],
                              [&](size_t k, json::De& d) { return json::Codec<float>::read(d, out[k]); });
}

}  // namespace
}  // namespace brivel::doc

void brivel::json::Codec<brivel::doc::PathSeg>::write(Writer& w, const doc::PathSeg& v) {
  const size_t k = v.value.index();
  // Position 3 is "close", written as a bare string because it has no numbers to put under a key.
  if (k == 3) {
    w.string(doc::SEG_NAMES[k]);
    return;
  }
  w.begin_object();
  w.key(doc::SEG_NAMES[k]);
  w.begin_array();
  for (float x : doc::seg_numbers(v)) w.f32(doc::writable_f32(x));
  w.end_array();
  w.end_object();
}

brivel::json::Value brivel::json::Codec<brivel::doc::PathSeg>::to_value(const doc::PathSeg& v) {
  const size_t k = v.value.index();
  if (k == 3) return Value(doc::SEG_NAMES[k]);
  Value numbers = Value::array();
  // Widening a float to double is exact, so the tree holds the same number that was chosen for
  // writing.
  for (float x : doc::seg_numbers(v)) numbers.push(Value(static_cast<double>(doc::writable_f32(x))));
  return Value::object({{doc::SEG_NAMES[k], std::move(numbers)}});
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::PathSeg>::read(De& de, doc::PathSeg& out) {
  return read_externally_tagged(de, doc::SEG_NAMES, "enum PathSeg", [&](size_t k, De& d, bool has_value) -> Result<void> {
    // A close segment may come as the bare string or as a key with a value; in the second case the
    // value still has to be read from the input.
    if (k == 3) {
      out = doc::PathSeg::close();
      return has_value ? read_unit_value(d) : Result<void>{};
    }
    // The other kinds cannot do without their numbers, so a bare "move" is an error that names the
    // expected form.
    if (!has_value) return std::unexpected(d.fix(unit_variant_where(doc::SEG_EXPECTING[k])));
    float n[6] = {0, 0, 0, 0, 0, 0};
    // The numbers are collected in a local buffer first, so a bad or short array leaves the output
    // segment as it was.
    TRY(doc::read_seg_numbers(d, k, n));
    if (k == 0) out = doc::PathSeg::move(n[0], n[1]);
    else if (k == 1) out = doc::PathSeg::line(n[0], n[1]);
    else out = doc::PathSeg::cubic(n[0], n[1], n[2], n[3], n[4], n[5]);
    return {};
  });
}

BRIVEL_JSON_ENUM_IMPL(brivel::doc::TextAlign, brivel::doc::TEXT_ALIGN_NAMES, "enum TextAlign")

namespace brivel::doc {
namespace {

using json::FIELD_DEFAULT;
using json::FIELD_NULL_WHEN_UNSET;
using json::FIELD_OPTIONAL_STRICT_SEQ;

// Every field is written: an absent colour or font as null. In array form
// the colours must be given (null for none) before the defaulted members
// may be left off the end.
constexpr uint32_t NULLABLE = FIELD_NULL_WHEN_UNSET | FIELD_OPTIONAL_STRICT_SEQ;

// The order of the entries is the order of the values in array form, so moving one changes which
// arrays can be read.
constexpr json::FieldDesc SHAPE_ITEM_FIELDS[] = {
    finite_f32_array_field<&item::Shape::rect>("rect", 0),
    json::field<&item::Shape::kind>("kind"),
    json::field<&item::Shape::fill>("fill", NULLABLE),
    json::field<&item::Shape::stroke>("stroke", NULLABLE),
    defaulted_f32_field<&item::Shape::stroke_width>("stroke_width"),
};
constexpr json::FieldDesc PATH_ITEM_FIELDS[] = {
    json::field<&item::Path::segs>("segs"),
    json::field<&item::Path::fill>("fill", NULLABLE),
    json::field<&item::Path::stroke>("stroke", NULLABLE),
    defaulted_f32_field<&item::Path::stroke_width>("stroke_width"),
};
// Only the font may be null here; the text colour is a plain Rgb and has no absent state.
constexpr json::FieldDesc TEXT_ITEM_FIELDS[] = {
    finite_f32_array_field<&item::Text::rect>("rect", 0),
    json::field<&item::Text::text>("text"),
    required_f32_field<&item::Text::size>("size"),
    json::field<&item::Text::color>("color"),
    json::field<&item::Text::bold>("bold", FIELD_DEFAULT),
    json::field<&item::Text::align>("align", FIELD_DEFAULT),
    json::field<&item::Text::font>("font", FIELD_NULL_WHEN_UNSET),
};
constexpr json::FieldDesc IMAGE_ITEM_FIELDS[] = {
    finite_f32_array_field<&item::Image::rect>("rect", 0),
    json::field<&item::Image::media>("media"),
};

// Entry k describes alternative k of GraphicItem::Kind. The element counts in the texts are typed
// by hand and must follow the field tables above.
const json::RecordDesc ITEM_DESCS[] = {
    {"struct variant GraphicItem::Shape", "struct variant GraphicItem::Shape with 5 elements", SHAPE_ITEM_FIELDS},
    {"struct variant GraphicItem::Path", "struct variant GraphicItem::Path with 4 elements", PATH_ITEM_FIELDS},
    {"struct variant GraphicItem::Text", "struct variant GraphicItem::Text with 7 elements", TEXT_ITEM_FIELDS},
    {"struct variant GraphicItem::Image", "struct variant GraphicItem::Image with 2 elements", IMAGE_ITEM_FIELDS},
};
// Catches a variant added without a description, but compares counts only; a wrong order would
// still compile.
static_assert(std::size(ITEM_DESCS) == std::variant_size_v<GraphicItem::Kind>);

// Gives the address of the held alternative without its type. It may be used only with the
// description at the same index, and only while the item keeps that alternative.
const void* active(const GraphicItem& v) {
  return std::visit([](const auto& kind) -> const void* { return &kind; }, v.value);
}

// Makes the alternative with a run-time index current, with its default values, and returns its
// address. The fold stops at the first match: index 2 fails for 0 and 1, emplaces Text, and never
// looks at 3. An index beyond the variant emplaces nothing and gives null.
template <size_t... I>
void* emplace_kind(GraphicItem::Kind& v, size_t index, std::index_sequence<I...>) {
  void* out = nullptr;
  (void)((index == I ? (out = &v.template emplace<I>(), true) : false) || ...);
  return out;
}

}  // namespace
}  // namespace brivel::doc

void brivel::json::Codec<brivel::doc::GraphicItem>::write(Writer& w, const doc::GraphicItem& v) {
  const size_t k = v.value.index();
  w.begin_object();
  w.key("type");
  w.string(doc::GRAPHIC_ITEM_TYPES[k]);
  write_fields(w, doc::active(v), doc::ITEM_DESCS[k]);
  w.end_object();
}

brivel::json::Value brivel::json::Codec<brivel::doc::GraphicItem>::to_value(const doc::GraphicItem& v) {
  const size_t k = v.value.index();
  Value out = Value::object({{"type", doc::GRAPHIC_ITEM_TYPES[k]}});
  fields_to_value(out, doc::active(v), doc::ITEM_DESCS[k]);
  return out;
}

brivel::json::Result<void> brivel::json::Codec<brivel::doc::GraphicItem>::read(De& de, doc::GraphicItem& out) {
  return read_internally_tagged(de, "type", doc::GRAPHIC_ITEM_TYPES, "internally tagged enum GraphicItem",
                                [&](size_t k, De& body) -> Result<void> {
                                  constexpr size_t N = std::variant_size_v<doc::GraphicItem::Kind>;
                                  // Emplacing first discards the item's old contents, so fields
                                  // missing from the input keep the member defaults instead of
                                  // earlier values. The pointer leads into the output's own
                                  // variant and lasts until that is changed again.
                                  void* rec = doc::emplace_kind(out.value, k, std::make_index_sequence<N>{});
                                  if (!rec) return std::unexpected(Error::custom("unknown graphic item kind"));
                                  return read_record(body, rec, doc::ITEM_DESCS[k]);
                                });
}
