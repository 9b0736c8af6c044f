#pragma once
// Page decoration: the page border rules of a section, and note separators
// laid out as boxes with a rule drawn across each separator mark.

#include "layout/page/layout_cache.h"
#include "layout/page/page_builder.h"
#include "layout/page/placed.h"

#include "doc/fwd.h"

#include <cstdint>
#include <vector>

namespace brivel::layout::page {

/// The story id note separators are laid out in (no document part has it).
inline constexpr uint32_t SEPARATOR_STORY = 4294967295u;
/// The distance of a page border side without its own member from the page
/// edge or the text.
inline constexpr float PAGE_BORDER_DEFAULT_SPACE = 24;

/// The rules of the section's page borders, top, bottom, left, right; each
/// side's distance counts from the page edge, or outward from the text area
/// when the borders are measured from the text (also when that is unset).
std::vector<Placed> page_border_rules(const doc::SectionProps& section);

/// A separator story laid out in `width`, with a 0.5 pt rule across every
/// separator mark of its top-level paragraphs, halfway down the mark's line.
NoteSep sep_box(Ctx& ctx, const doc::BlockList& blocks, float width);

}  // namespace brivel::layout::page
