#include "engine/page_layouter.h"

#include "engine/session.h"

#include "layout/page/layout_pass.h"
#include "layout/para/para_layout.h"
#include "layout/para/queries.h"

namespace brivel::engine {

size_t LaidOutPages::page_count() const { return m_pages->pages.size(); }

// The page and line piece that hold the position: the preferred page
// first (a paragraph split over pages repeats nothing, but the caret keeps
// its page where a position could stand on two), then every page in order.
// Nothing when the position's paragraph is on no page (hidden, or outside
// what the view lays out).
std::optional<CaretPlace> LaidOutPages::caret_on(const doc::Pos& pos, uint64_t preferred_page) const {
  const auto on_page = [&](size_t page) -> std::optional<CaretPlace> {
    for (const layout::page::Placed& item : m_pages->pages[page].items) {
      const auto* lines = std::get_if<layout::page::Lines>(&item.item);
      if (lines == nullptr || !lines->layout || lines->story != pos.story || lines->path != pos.path) continue;
      const layout::para::ParaLayout& para = *lines->layout;
      if (para.lines.empty()) {
        return CaretPlace{page, lines->origin.x, lines->origin.y, 0};
      }
      const uint64_t line = layout::para::line_of(para, pos.off);
      if (line < lines->first_line || line >= lines->end_line) continue;
      const layout::para::Line& l = para.lines[line];
      const float top = para.lines[lines->first_line].top;
      const float x = layout::para::x_of(para, line, pos.off).value_or(0);
      return CaretPlace{page, lines->origin.x + x, lines->origin.y + (l.top - top), l.height};
    }
    return std::nullopt;
  };
  const size_t count = m_pages->pages.size();
  if (preferred_page < count) {
    if (auto place = on_page(preferred_page)) return place;
  }
  for (size_t page = 0; page < count; ++page) {
    if (page == preferred_page) continue;
    if (auto place = on_page(page)) return place;
  }
  return std::nullopt;
}

std::optional<doc::Pos> LaidOutPages::hit(uint64_t, float, float, doc::StoryRef) const { return std::nullopt; }

std::optional<Segment> LaidOutPages::line_bounds(const doc::Pos&, uint64_t) const { return std::nullopt; }

// Until lines can be searched by x, the caret stays where it is rather
// than being sent to the end of the story as if no line were there.
std::optional<VerticalMove> LaidOutPages::vertical(const doc::Pos& pos, std::optional<float> x, Vertical,
                                                   uint64_t) const {
  return VerticalMove{pos, x.value_or(0)};
}

VisualStep LaidOutPages::visual_step(const doc::Pos&, Side, uint64_t) const { return NotLaidOut{}; }

std::vector<Segment> LaidOutPages::column_segments(const doc::Document&, const doc::Pos&, const doc::Pos&, float, float,
                                                   uint64_t, size_t) const {
  return {};
}

std::optional<doc::Pos> LaidOutPages::first_body_line(size_t page) const {
  if (page >= m_pages->pages.size()) return std::nullopt;
  for (const layout::page::Placed& item : m_pages->pages[page].items) {
    const auto* lines = std::get_if<layout::page::Lines>(&item.item);
    if (lines == nullptr || !lines->story.is_body() || !lines->layout) continue;
    if (lines->first_line >= lines->layout->lines.size()) continue;
    return doc::Pos{lines->story, lines->path, lines->layout->lines[lines->first_line].start};
  }
  return std::nullopt;
}

layout::page::LayoutOptions layout_options(const Session& session) {
  layout::page::LayoutOptions options;
  switch (session.view.mode) {
    case ViewMode::Print: options.mode = layout::page::ViewMode::Print; break;
    case ViewMode::Web: options.mode = layout::page::ViewMode::Web; break;
    case ViewMode::Draft: options.mode = layout::page::ViewMode::Draft; break;
    case ViewMode::Outline: options.mode = layout::page::ViewMode::Outline; break;
  }
  options.width = session.view.web_width;
  options.show_codes = session.view.field_codes;
  return options;
}

std::shared_ptr<const PageLayout> PageLayouter::lay_out(const Session& session) {
  auto pages = std::make_shared<const layout::page::DocLayout>(
      layout::page::layout(session.doc, m_cache, layout_options(session)));
  return std::make_shared<const LaidOutPages>(std::move(pages));
}

}  // namespace brivel::engine
