#pragma once
// The engine's Layouter: lays a session's document out with page layout,
// keeping laid-out paragraphs between layouts in its cache, so that an edit
// lays out again only the paragraphs it touched.

#include "engine/page_layout.h"

#include "layout/page/layout_cache.h"
#include "layout/page/placed.h"

#include <memory>

namespace brivel::engine {

/// The laid-out pages of a document as the engine asks them: the caret and
/// hit-testing queries of page layout over one shared layout.
class LaidOutPages final : public PageLayout {
 public:
  /// The whole document's pages.
  explicit LaidOutPages(std::shared_ptr<const layout::page::DocLayout> pages) : m_pages(std::move(pages)) {}
  /// The finished pages of a partial layout made for `need`.
  LaidOutPages(std::shared_ptr<const layout::page::DocLayout> pages, LayoutNeed need)
      : m_pages(std::move(pages)), m_need(std::move(need)) {}

  bool covers(const LayoutNeed& need) const override;

  size_t page_count() const override;
  std::optional<CaretPlace> caret_on(const doc::Pos& pos, uint64_t preferred_page) const override;
  std::optional<doc::Pos> hit(uint64_t page, float x, float y, doc::StoryRef story) const override;
  std::optional<Segment> line_bounds(const doc::Pos& pos, uint64_t preferred_page) const override;
  std::optional<VerticalMove> vertical(const doc::Pos& pos, std::optional<float> x, Vertical direction,
                                       uint64_t preferred_page) const override;
  VisualStep visual_step(const doc::Pos& pos, Side side, uint64_t preferred_page) const override;
  std::vector<Segment> column_segments(const doc::Document& document, const doc::Pos& a, const doc::Pos& b, float left,
                                       float right, uint64_t preferred_page, size_t limit) const override;
  std::optional<doc::Pos> first_body_line(size_t page) const override;
  const layout::page::DocLayout* doc_layout() const override { return m_pages.get(); }

 private:
  std::shared_ptr<const layout::page::DocLayout> m_pages;
  /// What a partial layout was made for; none for a whole one.
  std::optional<LayoutNeed> m_need;
};

class PageLayouter final : public Layouter {
 public:
  std::shared_ptr<const PageLayout> lay_out(const Session& session) override;
  /// Lays out from the first page only as far as `need` asks, resuming from
  /// the pages kept of the layout before (see layout::page::layout_until).
  std::shared_ptr<const PageLayout> lay_out_part(const Session& session, const LayoutNeed& need) override;
  void clear_cache() override { m_cache.clear(); }
  /// The table's columns measured on their own, as AutoFit asks them.
  std::optional<std::vector<ColumnExtent>> measure_table_columns(const doc::Document& document,
                                                                 const doc::Table& table) override;

 private:
  layout::page::LayoutCache m_cache;
};

/// The layout options of a session's view: its mode, web-view width,
/// field-code and proofing switches.
layout::page::LayoutOptions layout_options(const Session& session);

}  // namespace brivel::engine
