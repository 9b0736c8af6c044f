/*
 * Connects the engine's layout interfaces to the functions of layout::page. PageLayouter turns a
 * session's view and preferences into layout options, runs a whole or partial layout over its one
 * cache, and wraps the pages in a LaidOutPages. That object shares ownership of the pages and
 * answers queries by passing them on and converting the results to the engine's types. A partial
 * layout also remembers the need it was made for, from which covers() decides whether it can serve
 * a later request.
 */
#include "engine/page_layouter.h"

#include "engine/session.h"

#include "layout/outline/outline.h"

#include "layout/page/caret.h"
#include "layout/page/hit.h"
#include "layout/page/layout_pass.h"
#include "layout/para/para_layout.h"
#include "layout/para/queries.h"
#include "layout/table/column_widths.h"

namespace brivel::engine {

bool LaidOutPages::covers(const LayoutNeed& need) const {
  if (!m_need) return true;
  if (need.all) return false;
  // A layout made for block 5 also serves block 3, but not block 8; one made without a block
  // serves no request that names one.
  if (need.block && !(m_need->block && *need.block <= *m_need->block)) return false;
  // Compares with the pages actually held, which may be more than were asked for when the layout
  // was made.
  return need.pages <= m_pages->pages.size();
}

size_t LaidOutPages::page_count() const { return m_pages->pages.size(); }

std::optional<CaretPlace> LaidOutPages::caret_on(const doc::Pos& pos, uint64_t preferred_page) const {
  const auto caret = layout::page::caret_on(*m_pages, pos, preferred_page);
  if (!caret) return std::nullopt;
  return CaretPlace{caret->page, caret->x, caret->y, caret->length()};
}

std::optional<doc::Pos> LaidOutPages::hit(uint64_t page, float x, float y, doc::StoryRef story) const {
  return layout::page::hit(*m_pages, page, x, y, story);
}

std::optional<Segment> LaidOutPages::line_bounds(const doc::Pos& pos, uint64_t preferred_page) const {
  return layout::page::line_bounds(*m_pages, pos, preferred_page);
}

std::optional<VerticalMove> LaidOutPages::vertical(const doc::Pos& pos, std::optional<float> x, Vertical direction,
                                                   uint64_t preferred_page) const {
  // The optional x travels as a flag and a number; the 0 is only a filler for when the flag is
  // false. The direction is passed as the enumerator's own value, -1 for up and 1 for down, so
  // those values matter.
  auto moved = layout::page::vertical_move(*m_pages, pos, preferred_page, x.has_value(), x.value_or(0),
                                      static_cast<int32_t>(direction));
  if (!moved) return std::nullopt;
  return VerticalMove{std::move(moved->first), moved->second};
}

VisualStep LaidOutPages::visual_step(const doc::Pos& pos, Side side, uint64_t preferred_page) const {
  layout::page::VisualStep step = layout::page::visual_step(*m_pages, pos, side == Side::Left, preferred_page);
  if (auto* next = std::get_if<doc::Pos>(&step)) return std::move(*next);
  if (const auto* edge = std::get_if<layout::page::LineEdge>(&step))
    return LineEdge{edge->start, edge->end, edge->last_line, edge->rtl};
  // Any result that is neither a position nor a line edge counts as not laid out.
  return NotLaidOut{};
}

std::vector<Segment> LaidOutPages::column_segments(const doc::Document& document, const doc::Pos& a, const doc::Pos& b,
                                                   float left, float right, uint64_t preferred_page,
                                                   size_t limit) const {
  return layout::page::column_segments(*m_pages, document, a, b, left, right, preferred_page, limit);
}

std::optional<doc::Pos> LaidOutPages::first_body_line(size_t page) const {
  if (page >= m_pages->pages.size()) return std::nullopt;
  for (const layout::page::Placed& item : m_pages->pages[page].items) {
    const auto* lines = std::get_if<layout::page::Lines>(&item.item);
    // Passes over items that aren't text lines, lines of other stories such as headers, and lines
    // without a paragraph layout.
    if (lines == nullptr || !lines->story.is_body() || !lines->layout) continue;
    if (lines->first_line >= lines->layout->lines.size()) continue;
    return doc::Pos{lines->story, lines->path, lines->layout->lines[lines->first_line].start};
  }
  return std::nullopt;
}

layout::page::LayoutOptions layout_options(const Session& session) {
  layout::page::LayoutOptions options;
  // The two enums are matched by name rather than cast, so their numeric values need not agree. A
  // new engine mode needs its own case, or options.mode keeps its default.
  switch (session.view.mode) {
    case ViewMode::Print: options.mode = layout::page::ViewMode::Print; break;
    case ViewMode::Web: options.mode = layout::page::ViewMode::Web; break;
    case ViewMode::Draft: options.mode = layout::page::ViewMode::Draft; break;
    case ViewMode::Outline: options.mode = layout::page::ViewMode::Outline; break;
  }
  if (session.view.mode == ViewMode::Outline) options.outline = session.view.outline.view();
  options.width = session.view.web_width;
  const Prefs& prefs = session.prefs;
  // Matched by position: grammar, uppercase, numbers, internet. All four are bools, so a changed
  // order would compile and swap the switches unnoticed.
  options.proof_options = {prefs.mark_grammar, prefs.ignore_uppercase, prefs.ignore_numbers, prefs.ignore_internet};
  // Either the view's marks switch or the preference for hidden text alone is enough.
  options.show_hidden = session.view.marks || prefs.marks.hidden;
  options.hide_deleted = session.hides_deleted();
  options.hide_deleted_body = session.deletions_in_balloons();
  options.proofing = session.view.proofing;
  // Off for every session, whatever the balloons setting in prefs.tracking holds.
  options.balloons = false;
  options.show_codes = session.view.field_codes;
  return options;
}

std::shared_ptr<const PageLayout> PageLayouter::lay_out(const Session& session) {
  auto pages = std::make_shared<const layout::page::DocLayout>(
      layout::page::layout(session.doc, m_cache, layout_options(session)));
  // Built without a need, which makes covers() accept every request.
  return std::make_shared<const LaidOutPages>(std::move(pages));
}

std::shared_ptr<const PageLayout> PageLayouter::lay_out_part(const Session& session, const LayoutNeed& need) {
  if (need.all) return lay_out(session);
  layout::page::PartLayout part =
      layout::page::layout_until(session.doc, m_cache, layout_options(session), {need.block, need.pages});
  auto pages = std::make_shared<const layout::page::DocLayout>(std::move(part.pages));
  // When the partial run reached the end, the need is dropped. Otherwise a request for 50 pages of
  // a 3-page document would never count as covered, since 50 is more than the 3 pages held.
  if (part.complete) return std::make_shared<const LaidOutPages>(std::move(pages));
  return std::make_shared<const LaidOutPages>(std::move(pages), need);
}

// Gives one extent per measured column, in the order measured, and never the empty optional. The
// layout cache plays no part.
std::optional<std::vector<ColumnExtent>> PageLayouter::measure_table_columns(const doc::Document& document,
                                                                           const doc::Table& table) {
  std::vector<ColumnExtent> out;
  for (const layout::table::ColumnMeasure& m : layout::table::measure_table_columns(document, table))
    out.push_back({m.min, m.max});
  return out;
}

}  // namespace brivel::engine
