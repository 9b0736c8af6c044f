#pragma once
// Placing body paragraphs on pages, and the page items of a paragraph
// piece.
//
// How this works. `place_para` lays a paragraph out where the page
// builder's cursor stands (around the wrap areas of the page's floating
// objects), decides its spacing against the paragraph before, moves it on
// for a page break before or to keep it with the next paragraph or
// together, and then cuts its lines into pieces that fit the columns, with
// the footnotes they cite, widow and orphan control and rows beside floats
// kept whole. A first line that the page's floating objects push below the
// bottom of an empty column moves on to the next column or page, the
// paragraph's own floating objects staying where it was anchored. Each piece becomes its shading, the piece of lines and its
// border rules (`push_para`), the items of its objects and, in sections
// that number their lines, its line numbers.

#include "layout/page/layout_cache.h"
#include "layout/page/page_builder.h"
#include "layout/page/placed.h"

#include "doc/fwd.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace brivel::doc {
struct ResolvedPara;
}

namespace brivel::layout::page {

/// How the last step of `place_para` left the page.
enum class Placement : uint8_t {
  /// Nothing was placed.
  Nothing,
  /// Lines were placed.
  Placed,
  /// The paragraph ended with a page break: the current page is new and
  /// empty.
  PageBroken,
};

/// Places body paragraph `index` on the builder's pages.
Placement place_para(Ctx& ctx, PageBuilder& builder, const doc::Paragraph& para, size_t index, float body_top);

/// How a paragraph's borders meet its neighbours': consecutive paragraphs
/// with the same borders and indents form one box, with no rule between
/// them (only their `between` border, when they have one).
struct BorderJoin {
  /// The paragraph before has the same borders: no top rule, and the side
  /// rules reach `up` above the first piece, to the end of its own.
  bool prev = false;
  /// The paragraph after has the same borders: no bottom rule.
  bool next = false;
  float up = 0;
};

/// Appends the items of lines [start, end) of `layout` at (x, y) in a
/// column of `width`: the shading, the piece, the border rules.
void push_para(std::vector<Placed>& items, const doc::StoryRef& story, const doc::Path& path,
               const std::shared_ptr<const para::ParaLayout>& layout, uint64_t start, uint64_t end, float x, float y,
               float width, const BorderJoin& join = {});

/// The room a paragraph's borders take above its first line (the top
/// border's space and width, unless it joins the box of the paragraph
/// before) and below its last (the bottom border's, or the between
/// border's inside a box).
std::pair<float, float> border_room(const doc::ResolvedPara& para, const BorderJoin& join);

/// Whether two paragraphs' borders and indents make them one box.
bool same_border_box(const std::optional<doc::Borders>& a, float a_left, float a_right,
                     const std::optional<doc::Borders>& b, float b_left, float b_right);

/// Appends the line numbers of lines [start, end) of a body paragraph piece
/// whose top is `top`.
void push_line_numbers(std::vector<Placed>& items, Ctx& ctx, PageBuilder& builder, const para::ParaLayout& layout,
                       uint64_t start, uint64_t end, float top);

/// The story line numbers are laid out in (no document part has its id).
inline constexpr uint32_t LINE_NUMBER_STORY = 4294967295u;

}  // namespace brivel::layout::page
