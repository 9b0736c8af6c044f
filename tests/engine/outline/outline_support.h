#pragma once
// Sessions over small outlines, and a stand-in page layout that shows what
// Outline view shows: no line of a hidden block and, in first-line-only
// mode, only the first FIRST_LINE bytes of a body paragraph.

#include "base/siphash.h"
#include "cmd_support.h"
#include "engine/cmd/outline/outline.h"
#include "engine/cmd/para/para.h"
#include "doc/document/document.h"
#include "engine/page_layout.h"
#include "layout/outline/outline.h"

#include <memory>
#include <string>
#include <vector>

namespace brivel::engine::outline_test {

using namespace cmd_test;

/// A session over one paragraph per text; a text "N:..." (N 1 to 9) is
/// given the style HeadingN and keeps the rest as its text.
inline Session outline_session(std::initializer_list<std::string_view> texts) {
  Session s = real_session({});
  s.doc.body.clear();
  for (std::string_view text : texts) {
    doc::Paragraph p;
    if (text.size() >= 2 && text[1] == ':' && text[0] >= '1' && text[0] <= '9') {
      p = doc::Paragraph::with_text(text.substr(2), {});
      p.props.make_mut().style = "Heading" + std::string(1, text[0]);
    } else {
      p = doc::Paragraph::with_text(text, {});
    }
    s.doc.body.push_back(doc::para_block(std::move(p)));
  }
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  return s;
}

/// The style of body block i ("" for none or a table).
inline std::string style_of(const Session& s, uint32_t i) {
  const doc::Paragraph* p = s.doc.para(doc::StoryRef::body(), doc::Path::top(i));
  return p && p->props->style ? *p->props->style : "";
}

/// The body's texts joined by "|".
inline std::string texts(const Session& s) {
  std::string out;
  for (const auto& block : s.doc.body) {
    if (!out.empty()) out += '|';
    out += block->para() ? block->para()->text : "<table>";
  }
  return out;
}

class OutlineStandIn final : public PageLayout {
 public:
  static constexpr uint64_t FIRST_LINE = 4;

  explicit OutlineStandIn(const Session& s) {
    const auto levels = layout::outline::levels(s.doc.body, *s.doc.styles);
    m_view = s.view.outline.view();
    m_outline = s.view.mode == ViewMode::Outline;
    m_hidden = layout::outline::hidden(levels, m_view);
    m_levels = levels;
  }
  size_t page_count() const override { return 1; }
  std::optional<CaretPlace> caret_on(const doc::Pos& pos, uint64_t) const override {
    if (!pos.story.is_body() || pos.path.empty() || pos.path[0] >= m_levels.size()) return std::nullopt;
    if (m_outline) {
      if (m_hidden[pos.path[0]]) return std::nullopt;
      if (m_view.first_line_only && m_levels[pos.path[0]] == layout::outline::BODY_LEVEL && pos.off > FIRST_LINE) {
        return std::nullopt;
      }
    }
    return CaretPlace{0, static_cast<float>(pos.off), static_cast<float>(pos.path[0]), 12};
  }
  std::optional<doc::Pos> hit(uint64_t, float, float, doc::StoryRef) const override { return std::nullopt; }
  std::optional<Segment> line_bounds(const doc::Pos&, uint64_t) const override { return std::nullopt; }
  std::optional<VerticalMove> vertical(const doc::Pos&, std::optional<float>, Vertical, uint64_t) const override {
    return std::nullopt;
  }
  VisualStep visual_step(const doc::Pos&, Side, uint64_t) const override { return NotLaidOut{}; }
  std::vector<Segment> column_segments(const doc::Document&, const doc::Pos&, const doc::Pos&, float, float, uint64_t,
                                       size_t) const override {
    return {};
  }
  std::optional<doc::Pos> first_body_line(size_t) const override { return std::nullopt; }

 private:
  layout::outline::OutlineView m_view;
  bool m_outline = false;
  std::vector<uint8_t> m_levels;
  std::vector<uint8_t> m_hidden;
};

class OutlineLayouter final : public Layouter {
 public:
  std::shared_ptr<const PageLayout> lay_out(const Session& s) override { return std::make_shared<OutlineStandIn>(s); }
  void clear_cache() override {}
};

}  // namespace brivel::engine::outline_test
