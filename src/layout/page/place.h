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
// kept whole. Each piece becomes its shading, the piece of lines and its
// border rules (`push_para`), the items of its objects and, in sections
// that number their lines, its line numbers.

#include "layout/page/layout_cache.h"
#include "layout/page/page_builder.h"
#include "layout/page/placed.h"

#include "doc/fwd.h"

#include <cstdint>
#include <memory>
#include <vector>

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

/// Appends the items of lines [start, end) of `layout` at (x, y) in a
/// column of `width`: the shading, the piece, the border rules.
void push_para(std::vector<Placed>& items, const doc::StoryRef& story, const doc::Path& path,
               const std::shared_ptr<const para::ParaLayout>& layout, uint64_t start, uint64_t end, float x, float y,
               float width);

/// Appends the line numbers of lines [start, end) of a body paragraph piece
/// whose top is `top`.
void push_line_numbers(std::vector<Placed>& items, Ctx& ctx, PageBuilder& builder, const para::ParaLayout& layout,
                       uint64_t start, uint64_t end, float top);

/// The story line numbers are laid out in (no document part has its id).
inline constexpr uint32_t LINE_NUMBER_STORY = 4294967295u;

}  // namespace brivel::layout::page
