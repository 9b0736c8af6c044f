/*
 * Answers questions about an inline object according to the kind it holds, and reads and writes it
 * as tagged JSON. The queries test the kinds that matter to them and give an empty result or false
 * for the others. The JSON half depends on three lists in the same order: the variant's
 * alternatives, their tags and their field tables. Writing goes from the variant's index to tag
 * and table; reading goes from the tag to an index, puts a default record in place and fills it
 * through the table.
 */
#include "doc/object/inline_object.h"

#include "base/try.h"
#include "doc/object/alt_text.h"
#include "doc/object/object_json.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace brivel::doc {

namespace {

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// Child units to points along one axis; a child extent that is not a
// positive finite number leaves the axis unscaled.
float axis_scale(float frame, float child_extent) {
  // Guards the division below. A frame of 200 over a child extent of 1000 gives 0.2, while an
  // extent of 0 gives 1.
  if (!std::isfinite(child_extent) || !(child_extent > 0)) return 1.0f;
  // A frame side that is not finite gives a scale of 0, so on this axis members shrink to nothing
  // at the frame's origin.
  return finite_or_zero(frame) / child_extent;
}

// A scaled size kept between 0 and the largest side. A product that is not
// finite (a scale that overflowed to infinity, times 0 or not) counts as 0:
// std::clamp would let a NaN through.
float clamp_side(float v) { return std::clamp(finite_or_zero(v), 0.0f, GROUP_RECT_MAX_SIDE); }

// The placement of the four kinds that have one.
const Float* placement_of(const InlineObject::Kind& v) {
  if (auto* k = std::get_if<obj::Image>(&v)) return &k->float_;
  if (auto* k = std::get_if<obj::Graphic>(&v)) return &k->float_;
  if (auto* k = std::get_if<obj::Shape>(&v)) return &k->float_;
  if (auto* k = std::get_if<obj::Group>(&v)) return &k->float_;
  return nullptr;
}

}  // namespace

// The result is a view into the object's own string, not a copy, so it must not be used after the
// object is changed or destroyed.
std::string_view InlineObject::plain_text() const {
  if (auto* k = as<Field>()) return k->result;
  if (auto* k = as<Equation>()) return k->linear;
  if (auto* k = as<Ruby>()) return k->base;
  if (auto* k = as<Opaque>()) return k->text;
  return {};
}

// Shapes without a story are passed over, so positions here need not match those of
// text_box_slots. For a group of a shape with story 7 and a shape with none, this gives one id and
// text_box_slots gives two entries. An id held by two shapes appears twice.
std::vector<uint32_t> InlineObject::text_boxes() const {
  std::vector<uint32_t> out;
  if (auto* shape = as<Shape>()) {
    if (shape->story) out.push_back(*shape->story);
  } else if (auto* group = as<Group>()) {
    for (const GroupChild& child : group->children) {
      if (auto* member = child.obj->as<Shape>(); member && member->story) out.push_back(*member->story);
    }
  }
  return out;
}

std::vector<std::optional<uint32_t>*> InlineObject::text_box_slots() {
  std::vector<std::optional<uint32_t>*> out;
  if (auto* shape = as<Shape>()) {
    out.push_back(&shape->story);
  } else if (auto* group = as<Group>()) {
    for (GroupChild& child : group->children) {
      if (auto* member = child.obj->as<Shape>()) out.push_back(&member->story);
    }
  }
  return out;
}

// Pictures and graphics also carry a placement with an alt of its own; its text is left alone
// here. For shapes and groups only the text changes, so the title and decorative flag stay.
bool InlineObject::set_alt_text(std::string_view text) {
  if (auto* k = as<Image>()) {
    k->alt = para::cap_alt(text);
    return true;
  }
  if (auto* k = as<Graphic>()) {
    k->alt = para::cap_alt(text);
    return true;
  }
  if (auto* k = as<Shape>()) {
    k->float_.alt.text = para::cap_alt(text);
    return true;
  }
  if (auto* k = as<Group>()) {
    k->float_.alt.text = para::cap_alt(text);
    return true;
  }
  return false;
}

bool InlineObject::is_decorative() const {
  const Float* placement = placement_of(value);
  return placement && placement->alt.decorative;
}

std::vector<std::pair<geom::Rect, const InlineObject*>> InlineObject::group_rects(float x, float y, float w,
                                                                                  float h) const {
  std::vector<std::pair<geom::Rect, const InlineObject*>> out;
  const Group* group = as<Group>();
  if (!group) return out;
  const float sx = axis_scale(w, group->ch_w);
  const float sy = axis_scale(h, group->ch_h);
  // The limit counts members looked at, not rectangles returned, so members of other kinds use it
  // up too.
  const size_t n = std::min(group->children.size(), GROUP_RECTS_MAX_MEMBERS);
  for (size_t k = 0; k < n; ++k) {
    const GroupChild& child = group->children[k];
    const InlineObject& member = *child.obj;
    float mw = 0;
    float mh = 0;
    if (auto* m = member.as<Image>()) {
      mw = m->w;
      mh = m->h;
    } else if (auto* m = member.as<Graphic>()) {
      mw = m->w;
      mh = m->h;
    } else if (auto* m = member.as<Shape>()) {
      mw = m->w;
      mh = m->h;
    } else {
      // Nested groups end up here as well: they get no rectangle and their members are not
      // visited.
      continue;
    }
    geom::Rect r;
    // Offsets are not clamped to the frame, so a member may lie partly or wholly outside it.
    r.x = x + sx * finite_or_zero(child.x);
    r.y = y + sy * finite_or_zero(child.y);
    r.w = clamp_side(sx * finite_or_zero(mw));
    r.h = clamp_side(sy * finite_or_zero(mh));
    out.emplace_back(r, &member);
  }
  return out;
}

// The strings fill Opaque by position, and the converting constructor turns it into an
// InlineObject on return.
InlineObject InlineObject::note_separator(bool continuation) {
  std::string element = continuation ? "w:continuationSeparator" : "w:separator";
  return Opaque{"docx", "<w:r><" + element + "/></w:r>", ""};
}

}  // namespace brivel::doc

// ----------------------------------------------------------------- JSON

namespace brivel::doc {
namespace {

// Field tables by kind index; the two kinds without fields have none.
const json::RecordDesc* const KIND_DESCS[] = {
    &obj::IMAGE_DESC,
    &obj::GRAPHIC_DESC,
    &obj::SHAPE_DESC,
    &obj::GROUP_DESC,
    &obj::FIELD_DESC,
    &obj::FIELD_START_DESC,
    nullptr,
    &obj::CONTROL_START_DESC,
    nullptr,
    &obj::NOTE_REF_DESC,
    &obj::BOOKMARK_START_DESC,
    &obj::BOOKMARK_END_DESC,
    &obj::COMMENT_START_DESC,
    &obj::COMMENT_END_DESC,
    &obj::PERM_START_DESC,
    &obj::PERM_END_DESC,
    &obj::EQUATION_DESC,
    &obj::RUBY_DESC,
    &obj::OPAQUE_DESC,
};
// These checks catch a kind added to one list and forgotten in another, but not two entries
// swapped. A swap would have a record read through another kind's table.
static_assert(std::size(KIND_DESCS) == std::variant_size_v<InlineObject::Kind>);
static_assert(INLINE_OBJECT_TYPES.size() == std::variant_size_v<InlineObject::Kind>);

// The pointer has lost its type, so it may be used only with the KIND_DESCS entry of the same
// index, whose functions cast it back.
const void* active(const InlineObject& v) {
  return std::visit([](const auto& kind) -> const void* { return &kind; }, v.value);
}

// Puts a default record of kind `index` into `v` and returns it.
template <size_t... I>
void* emplace_kind(InlineObject::Kind& v, size_t index, std::index_sequence<I...>) {
  // The fold tries the indices in turn and stops at the first match, so at most one record is
  // built. An index past the last kind leaves `v` as it was and gives null.
  void* out = nullptr;
  (void)((index == I ? (out = &v.template emplace<I>(), true) : false) || ...);
  return out;
}

// Kinds without fields: any members are skipped; the array form takes the tag alone.
[[nodiscard]] json::Result<void> read_unit_body(json::De& de) {
  json::Form form = TRY(de.begin_struct("unit variant"));
  if (form == json::Form::Map) {
    for (;;) {
      auto key = TRY(de.next_key());
      if (!key) break;
      // The value must be consumed before the next key can be read, even though it is not used.
      TRY(de.skip());
    }
    return de.end(json::Form::Map, 0);
  }
  return de.end(json::Form::Seq, 0);
}

// Nesting of groups being read on this thread. The text reader's depth
// budget bounds it for JSON text; value trees and buffered content built
// elsewhere have no such budget.
thread_local int g_group_depth = 0;

// Counts one level while a group is read.
class GroupDepth {
 public:
  // Other kinds leave the counter alone, so an object that is not a group is accepted at any
  // depth.
  explicit GroupDepth(bool is_group) : m_counts(is_group) {
    if (m_counts) ++g_group_depth;
  }
  // Runs on every way out of a read, errors included, so a failed read does not use up depth for
  // the next one on this thread. A copy would lower the counter twice, hence the deleted copy
  // operations.
  ~GroupDepth() {
    if (m_counts) --g_group_depth;
  }
  // The counter already includes the group being read: the 64th nested level passes and the 65th
  // fails.
  bool exceeded() const { return m_counts && g_group_depth > MAX_GROUP_DEPTH; }
  GroupDepth(const GroupDepth&) = delete;
  GroupDepth& operator=(const GroupDepth&) = delete;

 private:
  bool m_counts;
};

}  // namespace
}  // namespace brivel::doc

// A kind without a field table is written as an object holding the tag alone.
void brivel::json::Codec<brivel::doc::InlineObject>::write(Writer& w, const doc::InlineObject& v) {
  const size_t k = v.index();
  w.begin_object();
  w.key("type");
  w.string(doc::INLINE_OBJECT_TYPES[k]);
  if (const RecordDesc* desc = doc::KIND_DESCS[k]) write_fields(w, doc::active(v), *desc);
  w.end_object();
}

// Builds the same members as write, but as a value tree; a change to one belongs in the other.
brivel::json::Value brivel::json::Codec<brivel::doc::InlineObject>::to_value(const doc::InlineObject& v) {
  const size_t k = v.index();
  Value out = Value::object({{"type", doc::INLINE_OBJECT_TYPES[k]}});
  if (const RecordDesc* desc = doc::KIND_DESCS[k]) fields_to_value(out, doc::active(v), *desc);
  return out;
}

// `out` is replaced as soon as the tag is known, so an error further on leaves it holding a partly
// filled record of the new kind. Callers should use it only on success.
brivel::json::Result<void> brivel::json::Codec<brivel::doc::InlineObject>::read(De& de, doc::InlineObject& out) {
  return read_internally_tagged(de, "type", doc::INLINE_OBJECT_TYPES, "internally tagged enum InlineObject",
                                [&](size_t k, De& body) -> Result<void> {
                                  constexpr size_t N = std::variant_size_v<doc::InlineObject::Kind>;
                                  void* rec = doc::emplace_kind(out.value, k, std::make_index_sequence<N>{});
                                  if (!rec) return std::unexpected(Error::custom("unknown inline object kind"));
                                  const RecordDesc* desc = doc::KIND_DESCS[out.value.index()];
                                  // Kinds without fields leave before the depth counter, as they
                                  // have nothing that could nest.
                                  if (!desc) return doc::read_unit_body(body);
                                  // Has to be a named object that lives until read_record returns,
                                  // because nested groups are read inside that call. The check
                                  // comes before reading the body, which stops the recursion
                                  // before the stack grows further.
                                  doc::GroupDepth depth(out.is<doc::obj::Group>());
                                  if (depth.exceeded())
                                    return std::unexpected(Error::custom("recursion limit exceeded"));
                                  return read_record(body, rec, *desc);
                                });
}
