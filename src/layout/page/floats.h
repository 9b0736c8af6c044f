#pragma once
// Floating objects and the objects of a paragraph piece.
//
// How this works. A picture, chart, shape or group whose placement is not
// inline floats: `float_rect` puts it in a rectangle relative to its
// reference areas (page, margins, column, paragraph). Before a paragraph is
// laid out on a page, `anchor_floats` registers the wrap areas of its
// floating objects on the page and lays the paragraph out around every wrap
// area the page has. When a piece of the paragraph has found its place,
// `place_objects` makes the items that draw its floating objects (behind or
// in front of the text) and one `Object` item per object recording where it
// stands; `float_items` turns one object into drawing items, mapping group
// members into the group's frame. Objects anchored in text the view hides
// take no part (`left_out_objects`).

#include "layout/page/layout_cache.h"
#include "layout/page/page_builder.h"
#include "layout/page/placed.h"

#include "doc/fwd.h"
#include "doc/object/float.h"
#include "geom/geom.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brivel::doc {
struct TableStyleProps;
}

namespace brivel::layout::page {

/// The largest offset of a float from its reference origin, points.
inline constexpr float MAX_FLOAT_OFFSET = 31680;
/// The largest side of an object, points.
inline constexpr float MAX_OBJECT_SIDE = 4000;
/// Group members drawn, at most.
inline constexpr size_t MAX_GROUP_CHILDREN = 1000;

/// What `float_rect` positions an object against.
struct FloatEnv {
  /// The section's page setup; none: only the defaults apply.
  const doc::SectionProps* section = nullptr;
  /// Subtracted from the page-relative origins (the caller's coordinates).
  float ox = 0;
  float oy = 0;
  /// The default horizontal reference and vertical origin (also the anchor
  /// point recorded in `Object` items).
  float x = 0;
  float width = 0;
  float y = 0;
  /// The table style in force, for `left_out_objects`.
  const doc::TableStyleProps* table_style = nullptr;
};

/// The page rectangle of a floating object of size w × h.
geom::Rect float_rect(const FloatEnv& env, float w, float h, const doc::Float& placement);

/// The placement of an object that can float; none for other kinds.
const doc::Float* float_of(const doc::InlineObject& object);

/// Whether any object of `para` can float (has a placement, see
/// `float_of`): a paragraph without one places no object of its own, and
/// which of its objects are left out need not be worked out.
bool has_float(const doc::Paragraph& para);

/// A floating object's spin: its rotation normalised with its flips.
geom::Spin spin_of(const doc::Float& placement);

/// The drawing items of `object` in `rect`, inside a parent with spin
/// `parent` turning about `pivot` (identity and (0, 0) at the top level).
std::vector<Placed> float_items(const doc::InlineObject& object, const geom::Rect& rect, const geom::Spin& parent,
                                geom::Point pivot, const doc::StoryRef& story, const doc::Path& path,
                                uint64_t offset);

/// One flag per object anchor of `para` in text order (true: left out);
/// empty when nothing is left out.
std::vector<bool> left_out_objects(const doc::Document& document, const doc::Paragraph& para,
                                   const doc::TableStyleProps* table_style, bool show_hidden, bool hide_deleted);

/// The rectangles of a paragraph's floating objects by object index.
using FloatRects = std::map<uint64_t, geom::Rect>;

/// Registers the wrap areas of `para`'s floating objects on the current
/// page (after cutting the page's list back to `keep`), then lays the
/// paragraph out around all of the page's wrap areas from `anchor_y`.
/// Without `own`, the paragraph's floating objects stand on an earlier page
/// or column already: none is registered, and no rectangle is given.
std::pair<FloatRects, std::shared_ptr<const para::ParaLayout>> anchor_floats(
    Ctx& ctx, PageBuilder& builder, const doc::Paragraph& para, float anchor_y, size_t keep,
    const std::optional<std::pair<std::string, doc::Level>>& label, bool own = true);

/// The frame size (w, h) of a drawable object as stored; (0, 0) for other
/// kinds.
std::pair<float, float> object_size(const doc::InlineObject& object);
/// The frame size the object takes on the page: `object_size`, with a text
/// box that grows to fit its text as tall as its text needs.
std::pair<float, float> fitted_size(Ctx& ctx, const doc::InlineObject& object, uint64_t depth);

/// The wrap exclusions of `areas` relative to (x, y); those ending at or
/// above y are dropped.
std::vector<para::Exclusion> rel_exclusions(const std::vector<WrapArea>& areas, float x, float y);

/// Which of a piece's objects `place_objects` places.
enum class ObjectsOf : uint8_t {
  All,
  /// The floating ones alone: they stay where their paragraph was anchored
  /// while its text moves on.
  Floating,
  /// All but the floating ones (placed before).
  InLine,
};

/// The items of the objects anchored in lines [first, end) of a piece whose
/// first line's top is at (dx, dy): (behind the text, in front of it).
std::pair<std::vector<Placed>, std::vector<Placed>> place_objects(
    Ctx& ctx, const doc::StoryRef& story, const doc::Path& path, const doc::Paragraph& para,
    const para::ParaLayout& layout, uint64_t first, uint64_t end, float dx, float dy, const FloatEnv& env,
    const FloatRects& rects, unsigned depth, ObjectsOf which = ObjectsOf::All);

}  // namespace brivel::layout::page
