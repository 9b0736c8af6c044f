#pragma once
// Sections of vertical text, laid out on turned pages.
//
// How this works. A section whose text runs from top to bottom (direction
// 1, lines following each other from right to left) or from bottom to top
// (direction 2, lines from left to right) is paginated like any other, but
// on a page turned a quarter turn: its width and height swapped and its
// margins and page borders moved round to the sides they land on, so that
// the ordinary horizontal lines of pagination become vertical once each
// finished page is turned back onto the real page (`turn_page`). Text,
// fills, rules, cells and groups turn with the page; pictures, shapes,
// charts and objects keep their orientation and only move, and what a text
// box shows moves with its box, staying upright inside it.

#include "layout/page/placed.h"

#include "doc/section/section_props.h"

#include <cstdint>

namespace brivel::layout::page::vertical {

/// The turn of a section's text direction: 0 upright, 1 clockwise, 2
/// counter-clockwise.
uint8_t direction_of(doc::TextDirection direction);

/// The page setup `section` is laid out on, by its text direction: the
/// page's sides swapped, the gutter 0, and the margins and page borders each
/// taken from the real side the turned side lands on; `body_top` (the real
/// text top, below the header) becomes the margin of the turned side that
/// lands on the real top edge. An upright section only has its sides
/// swapped and its gutter dropped.
doc::SectionProps unturned_sect(const doc::SectionProps& section, float body_top);

/// Turns a page laid out on the turned setup of `section` back onto the
/// real page (of `section`'s size); direction 0 leaves the page untouched.
void turn_page(Page& page, uint8_t direction, const doc::SectionProps& section);

}  // namespace brivel::layout::page::vertical
