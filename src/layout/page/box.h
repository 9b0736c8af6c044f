#pragma once
// A box of blocks: a run of blocks laid out top to bottom in a fixed width,
// with no page breaking, and placed somewhere as a whole (a footnote, an
// endnote, a header or footer, a note separator, a table cell).
//
// How this works. `layout_box` stacks the blocks' paragraphs from y = 0:
// each paragraph is laid out in the box width, its space before and after
// applied (only the later paragraph's contextual spacing counts, and a
// negative space before is kept only by the first block), its floating
// objects positioned against the box's origin on the page and registered as
// wrap areas that later paragraphs of the box flow around. Tables are laid
// out by table layout (which lays their cells out as boxes one level
// deeper); one in the flow moves below the box's wrap areas, a floating one
// stands where its placement says, clear of the box's earlier floating
// tables, and takes room from what follows without moving the flow. Items
// come out in box coordinates; the caller moves them where the box stands.
// `fit_box` cuts a finished box down to a fixed height.

#include "layout/page/layout_cache.h"
#include "layout/page/placed.h"

#include "doc/core/position.h"
#include "doc/object/float.h"
#include "doc/core/story_ref.h"
#include "doc/fwd.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brivel::doc {
struct TableFloat;
}

namespace brivel::layout::table {
struct CellText;
}

namespace brivel::layout::page {

/// A run of blocks laid out as one box.
struct BoxLayout {
  /// In painting order, box coordinates (top-left corner at (0, 0)).
  std::vector<Placed> items;
  /// The height of the flow of blocks, at least 0.
  float height = 0;
  /// The lowest bottom of the box's floating tables (0 without any).
  float float_bottom = 0;
};

/// Where a box stands on a page; only floats measured from the page or its
/// margins use it.
struct BoxOrigin {
  /// The page's setup; none for boxes not on a page yet (measuring runs).
  const doc::SectionProps* section = nullptr;
  float x = 0;
  float y = 0;
};

/// The deepest level of tables nested in boxes that is laid out as tables;
/// the paragraphs of tables nested deeper are laid out one after another in
/// the cell of the last level laid out, so their text is never lost.
inline constexpr uint64_t MAX_BOX_DEPTH = 8;

/// Lays `blocks` of `story` out as one box of `width`; every block's path is
/// `prefix` + [its index]. `depth` is 0 for a box of a story and the
/// table's level for a cell; `cell` is the table style's text layers of the
/// cell the blocks fill.
BoxLayout layout_box(Ctx& ctx, const doc::StoryRef& story, const doc::BlockList& blocks, const doc::Path& prefix,
                     float width, uint64_t depth = 0, const BoxOrigin& origin = {},
                     const table::CellText* cell = nullptr);

/// The position of a floating table of `size` along one axis of a frame
/// from `origin` over `extent`: aligned, or at `offset` (clamped to the
/// float offset range, 0 when not finite) from the origin.
float float_table_pos(float origin, float extent, float size, std::optional<doc::FloatAlign> align, float offset);

/// `rect` grown by the table's distances from text (sizes not below 0,
/// values not finite 0): the room a floating table keeps.
geom::Rect float_table_room(const geom::Rect& rect, const doc::TableFloat& placement);

/// `rect` of a floating table moved down (and, for tables placed by a
/// column or margin offset, kept right of `reference_left` + its left
/// distance) until its room overlaps none of `earlier` (rooms of floating
/// tables placed before it); at most 64 moves, none when the table may
/// overlap others. `shift` is the cell margin shift of older documents.
geom::Rect clear_of_float_tables(geom::Rect rect, const doc::TableFloat& placement, float shift,
                                 float reference_left, const std::vector<geom::Rect>& earlier);

/// What of `items` lies above `limit` (box coordinates, 0.5 pt of slack):
/// paragraph pieces keep the lines that end above it (a first line always),
/// fills and rules are shortened, other items dropped when they start below.
std::vector<Placed> fit_box(std::vector<Placed> items, float limit);

/// The list label of a paragraph: its own numbering or its style's, counted
/// on the pass's counters; none outside lists. `resolved`, when given, is
/// the paragraph's resolved properties (saving a second resolution).
std::optional<std::pair<std::string, doc::Level>> list_label(Ctx& ctx, const doc::Paragraph& para,
                                                             const doc::ResolvedPara* resolved = nullptr);

}  // namespace brivel::layout::page
