#pragma once
// A stand-in page layout for the navigation tests, until the real one is
// wired in: the body's paragraphs in fixed-pitch lines of LINE_CHARS
// characters (CHAR_PITCH points each, LINE_HEIGHT high), LINES_PER_PAGE
// lines a page. A line of a paragraph that holds right-to-left text, or
// whose resolved properties run right to left, is mirrored: its logical
// start at the right edge. Other stories are not laid out.
//
// A caret stop at the end of a line that is not its paragraph's last
// belongs to the next line, as it does on a page.

#include "doc/core/bidi.h"
#include "doc/document/document.h"
#include "engine/page_layout.h"
#include "engine/session.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace brivel::engine::test {

class StandInLayout final : public PageLayout {
 public:
  static constexpr size_t LINE_CHARS = 10;
  static constexpr size_t LINES_PER_PAGE = 4;
  static constexpr float CHAR_PITCH = 6;
  static constexpr float LINE_HEIGHT = 12;
  static constexpr float LEFT = 72;
  static constexpr float RIGHT = LEFT + CHAR_PITCH * LINE_CHARS;
  static constexpr float TOP = 72;

  explicit StandInLayout(const doc::Document& document) {
    const doc::StoryRef body = doc::StoryRef::body();
    for (const doc::Path& path : document.para_paths(body)) {
      const doc::Paragraph& para = *document.para(body, path);
      const bool rtl = doc::bidi::has_rtl(para.text) || document.styles->resolve_para(para.props).bidi;
      std::vector<uint64_t> stops;
      for (const auto item : unicode::Utf8Chars(para.text)) stops.push_back(item.off);
      stops.push_back(para.text.size());
      const size_t chars = stops.size() - 1;
      size_t first = 0;
      do {
        Line line;
        line.path = path;
        line.rtl = rtl;
        const size_t last = std::min(first + LINE_CHARS, chars);
        line.stops.assign(stops.begin() + static_cast<ptrdiff_t>(first), stops.begin() + static_cast<ptrdiff_t>(last) + 1);
        line.last = last == chars;
        line.page = m_lines.size() / LINES_PER_PAGE;
        line.top = TOP + LINE_HEIGHT * static_cast<float>(m_lines.size() % LINES_PER_PAGE);
        m_lines.push_back(std::move(line));
        first = last;
      } while (first < chars);
    }
  }

  size_t page_count() const override { return std::max<size_t>(1, (m_lines.size() + LINES_PER_PAGE - 1) / LINES_PER_PAGE); }

  std::optional<CaretPlace> caret_on(const doc::Pos& pos, uint64_t) const override {
    const auto found = find(pos);
    if (!found) return std::nullopt;
    const Line& line = m_lines[found->first];
    return CaretPlace{line.page, x_of(line, found->second), line.top, LINE_HEIGHT};
  }

  std::optional<doc::Pos> hit(uint64_t page, float x, float y, doc::StoryRef story) const override {
    if (!story.is_body()) return std::nullopt;
    for (const Line& line : m_lines) {
      if (line.page == page && y >= line.top && y < line.top + LINE_HEIGHT) return at(line, nearest(line, x));
    }
    return std::nullopt;
  }

  std::optional<Segment> line_bounds(const doc::Pos& pos, uint64_t) const override {
    const auto found = find(pos);
    if (!found) return std::nullopt;
    const Line& line = m_lines[found->first];
    return Segment{at(line, 0), at(line, line.stops.size() - 1)};
  }

  std::optional<VerticalMove> vertical(const doc::Pos& pos, std::optional<float> x, Vertical direction,
                                       uint64_t) const override {
    const auto found = find(pos);
    if (!found) return std::nullopt;
    const size_t index = found->first;
    if (direction == Vertical::Up ? index == 0 : index + 1 >= m_lines.size()) return std::nullopt;
    const Line& target = m_lines[direction == Vertical::Up ? index - 1 : index + 1];
    const float aim = x ? *x : x_of(m_lines[index], found->second);
    return VerticalMove{at(target, nearest(target, aim)), aim};
  }

  VisualStep visual_step(const doc::Pos& pos, Side side, uint64_t) const override {
    const auto found = find(pos);
    if (!found) return NotLaidOut{};
    const Line& line = m_lines[found->first];
    const size_t k = found->second;
    // Left goes back in a left-to-right line and forward in a mirrored one.
    const bool forward = (side == Side::Right) != line.rtl;
    if (forward ? k < last_stop(line) : k > 0) return at(line, forward ? k + 1 : k - 1);
    return LineEdge{line.stops.front(), line.stops.back(), line.last, line.rtl};
  }

  std::vector<Segment> column_segments(const doc::Document&, const doc::Pos& a, const doc::Pos& b, float left,
                                       float right, uint64_t, size_t limit) const override {
    std::vector<Segment> rows;
    if (a.story != b.story) return rows;
    const auto from = find(a);
    const auto to = find(b);
    if (!from || !to) return rows;
    const size_t lo = std::min(from->first, to->first);
    const size_t hi = std::max(from->first, to->first);
    for (size_t k = lo; k <= hi && rows.size() < limit; ++k) {
      const Line& line = m_lines[k];
      const size_t i = nearest(line, left);
      const size_t j = nearest(line, right);
      rows.emplace_back(at(line, std::min(i, j)), at(line, std::max(i, j)));
    }
    return rows;
  }

  std::optional<doc::Pos> first_body_line(size_t page) const override {
    for (const Line& line : m_lines) {
      if (line.page == page) return at(line, 0);
    }
    return std::nullopt;
  }

 private:
  struct Line {
    doc::Path path;
    // The caret stops from the line's start to its end.
    std::vector<uint64_t> stops;
    bool last = false;
    bool rtl = false;
    uint64_t page = 0;
    float top = 0;
  };

  // The caret stops a line holds: its end only on the paragraph's last line.
  static size_t last_stop(const Line& line) { return line.last ? line.stops.size() - 1 : line.stops.size() - 2; }

  static float x_of(const Line& line, size_t k) {
    const float step = CHAR_PITCH * static_cast<float>(k);
    return line.rtl ? RIGHT - step : LEFT + step;
  }

  static size_t nearest(const Line& line, float x) {
    const float steps = std::round((line.rtl ? RIGHT - x : x - LEFT) / CHAR_PITCH);
    if (!(steps > 0)) return 0;
    return std::min(static_cast<size_t>(steps), line.stops.size() - 1);
  }

  static doc::Pos at(const Line& line, size_t k) {
    return doc::Pos{doc::StoryRef::body(), line.path, line.stops[k]};
  }

  // The line showing a body position and the index of its stop there.
  std::optional<std::pair<size_t, size_t>> find(const doc::Pos& pos) const {
    if (!pos.story.is_body()) return std::nullopt;
    for (size_t n = 0; n < m_lines.size(); ++n) {
      const Line& line = m_lines[n];
      if (line.path != pos.path) continue;
      for (size_t k = 0; k <= last_stop(line); ++k) {
        if (line.stops[k] == pos.off) return std::pair{n, k};
      }
    }
    return std::nullopt;
  }

  std::vector<Line> m_lines;
};

/// Lays out with StandInLayout and counts what it is asked.
class StandInLayouter final : public Layouter {
 public:
  size_t layouts = 0;
  size_t clears = 0;

  std::shared_ptr<const PageLayout> lay_out(const Session& session) override {
    ++layouts;
    return std::make_shared<StandInLayout>(session.doc);
  }
  void clear_cache() override { ++clears; }
};

/// Gives the session the stand-in layout; returns the layouter for its counts.
inline std::shared_ptr<StandInLayouter> lay_out_with_stand_in(Session& session) {
  auto layouter = std::make_shared<StandInLayouter>();
  session.layouter = layouter;
  return layouter;
}

}  // namespace brivel::engine::test
