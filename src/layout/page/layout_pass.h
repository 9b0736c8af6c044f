#pragma once
// One pagination of the whole document, and the document layout driver
// that runs it until page counts and page-restarted footnote numbers
// settle.
//
// How this works. `layout` is the one entry point of page layout. It runs
// `layout_pass`, which walks the body's sections and blocks, gives each
// section its page setup, start and columns, places paragraphs and tables
// through the page builder and finishes the pages (vertical alignment, the
// last footnotes, the page-count check, the paragraph index). A pass that
// laid out a total-pages field with a page count that turned out wrong asks
// to be run again with the counts it found (at most three restarts per
// call). In the print view, when footnote numbers restart on each page, the
// driver repeats finished passes, feeding each the footnote-to-page map of
// the one before, until the map settles or three passes have run. Laid-out
// paragraphs come from the caller's cache, so repeated passes and later
// layouts re-use them.
//
// Steps that later stages fill in are hooks here, each named where it is
// called: headers and footers (the body keeps the plain margins), note
// separators, endnotes, column balancing, the outline view, turned pages of
// vertical sections and comment balloons.

#include "layout/page/layout_cache.h"
#include "layout/page/page_builder.h"
#include "layout/page/placed.h"

#include "doc/fwd.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

namespace brivel::layout::page {

/// What a pass assumes about page counts, and what a restart carries.
struct PageCounts {
  /// Pages of each section, in section order.
  std::vector<uint32_t> sections;
  uint32_t total = 1;
  friend bool operator==(const PageCounts&, const PageCounts&) = default;
};

/// Footnote story id → index of the first page showing any of it.
using FootnotePages = std::map<uint32_t, uint64_t>;

/// A pass's request to be run again with other page counts.
struct Restart {
  PageCounts counts;
};

using PassResult = std::variant<DocLayout, Restart>;

/// The most pages added at the end of the document for footnotes that are
/// still continued.
inline constexpr size_t MAX_NOTE_PAGES = 10000;

/// Lays the whole document out. Never fails; `ms` is the time it took.
DocLayout layout(const doc::Document& document, LayoutCache& cache, const LayoutOptions& options);

/// How far a partial layout must reach. It stops at the first page start
/// (between blocks) where both are met, or at the end of the body.
struct Until {
  /// A top-level body block that must be placed, with the page after the
  /// last page it shows on finished too (for moves to the next line).
  std::optional<size_t> block;
  /// The number of finished pages wanted.
  size_t pages = 0;
  friend bool operator==(const Until&, const Until&) = default;
};

/// The pages of a partial layout: only finished pages, in order; `complete`
/// when the whole body was placed, and then `pages` is what `layout` gives.
struct PartLayout {
  DocLayout pages;
  bool complete = false;
};

/// Lays the document out from its start until `until` is met, in one pass
/// with the page counts a first pass assumes (page-count fields are not
/// fixed up as `layout` fixes them, and footnote numbers restarted per page
/// count from the pass alone). The pass resumes where the last pass over
/// the same cache stopped or the body was first changed, and leaves what it
/// placed in the cache for the next pass (a full `layout` included) to
/// resume from. Never fails.
PartLayout layout_until(const doc::Document& document, LayoutCache& cache, const LayoutOptions& options,
                        const Until& until);

/// Takes the pages of a streamed layout in order, each once nothing can
/// change it any more.
class PageSink {
 public:
  virtual ~PageSink() = default;
  /// A pass begins again: the pages taken so far are void.
  virtual void restart() = 0;
  /// Page `index`, finished (headers and footers included).
  virtual void take(size_t index, Page&& page) = 0;
  /// Whether the pages must be finished for showing. A sink that only
  /// counts them says no: it then gets each page as the body left it (no
  /// headers, footers or comment margin, neither turned nor mirrored), the
  /// same pages in number, and no layout is made whole for it.
  virtual bool wants_finished() const { return true; }
};

/// What a streamed layout reports besides its pages.
struct Streamed {
  size_t pages = 0;
  /// Wall-clock milliseconds of the whole layout.
  double ms = 0;
  /// The whole layout was made before the first page was handed over.
  bool whole = false;
};

/// Lays the document out as `layout` does with a fresh cache, and hands
/// every page of the final pass to `sink` as soon as it is finished,
/// keeping neither the pages nor the paragraph layouts only they show. A
/// pass that turns out not to be the final one is begun again (the sink
/// hears of it). Headers or footers that show what the whole body counted
/// (page counts, list numbers, equation numbers, linked text boxes) start
/// from where the body ends: the passes are first run keeping no page and
/// laying no header, then the final pass is run again and its pages handed
/// over, their headers laid from the counts and running values the first
/// run ended with. Where pages must wait for the end of the layout (comment
/// balloons, the continuous views) the whole layout is made first and its
/// pages handed over after.
Streamed layout_streamed(const doc::Document& document, const LayoutOptions& options, PageSink& sink);

/// One pagination with the assumed page counts; with `may_restart` false it
/// finishes with them even when they turn out wrong.
PassResult layout_pass(const doc::Document& document, LayoutCache& cache, const LayoutOptions& options,
                       const FootnotePages& footnote_pages, const PageCounts& counts, bool may_restart);

/// Adds pages for the footnote parts still waiting, at most `limit` of
/// them; what still waits after that is set whole at the foot of the last
/// page (past its bottom) rather than dropped.
void finish_notes(PageBuilder& builder, size_t block, float top, size_t limit = MAX_NOTE_PAGES);

/// The footnote page map a finished layout shows: for each footnote story
/// with content on a page, the first such page.
FootnotePages footnote_pages_of(const doc::Document& document, const DocLayout& layout);

}  // namespace brivel::layout::page
