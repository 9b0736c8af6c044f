#pragma once
// The least pagination: how many pages the body takes when its paragraphs'
// lines are stacked, with paragraph spacing, in each section's page area.
// A new page starts when a line would pass the bottom margin, at a page
// break character, before a paragraph that asks for it and at a section
// that does not start continuously (even and odd section starts may leave
// a blank page). Columns take lines in turn. Headers, footers, notes,
// floating objects, widow and keep rules are not looked at.
// FIXME: page layout proper replaces this.

#include "layout/fwd.h"

#include "doc/fwd.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brivel::layout {

/// The size of one page, points.
struct PageSize {
  float width = 0;
  float height = 0;
  friend bool operator==(const PageSize&, const PageSize&) = default;
};

/// Whether pagination also gives the text of every line.
enum class LineTexts : uint8_t { Skip, Keep };

struct Pagination {
  /// At least one page.
  std::vector<PageSize> pages;
  /// With `LineTexts::Keep`: the text of each line of the body's
  /// paragraphs, in order (table cells left out).
  std::vector<std::string> lines;
};

/// Paginates the document's body as described above.
Pagination paginate(const doc::Document& doc, LineTexts texts = LineTexts::Skip);

}  // namespace brivel::layout
