#include "layout/page/caret.h"

#include "layout/page/hit.h"
#include "layout/para/para_layout.h"
#include "layout/para/queries.h"

#include "doc/document/document.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brivel::layout::page {

namespace {

// A caret is never shorter than this, so that one in a tiny line still
// shows.
constexpr float MIN_CARET = 4.0f;
// A step in display order skips caret stops closer than this.
constexpr float STEP_EPSILON = 0.01f;
// A line counts as above or below the caret once its centre is this far
// past the caret's middle.
constexpr float VERTICAL_MARGIN = 1.0f;
// The goal x may lie this far outside a line's span for the line to be
// preferred by a vertical step.
constexpr float GOAL_SLACK = 2.0f;

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

bool ends_with_hard_break(const para::Line& line) {
  return line.brk == para::LineEnd::LineBreak || line.brk == para::LineEnd::PageBreak ||
         line.brk == para::LineEnd::ColumnBreak;
}

// The pieces of a paragraph on one page (turned ones too), in search order.
void pieces_on(const Page& page, size_t index, doc::StoryRef story, const doc::Path& path, std::vector<PieceOn>& out) {
  for (std::span<const Placed> items : items_of(page, story)) {
    for (const Placed& item : items) {
      const auto* lines = std::get_if<Lines>(&item.item);
      if (lines != nullptr && lines->layout && lines->story == story && lines->path == path) out.emplace_back(index, lines);
    }
  }
}

// A paragraph of a header, footer, note, text box or comment may be shown
// on many pages: the pieces on the preferred page (or the first page that
// has some) are taken, then those of neighbouring pages while the lines
// taken so far do not reach the paragraph's first or last line.
std::vector<PieceOn> part_pieces(const DocLayout& layout, doc::StoryRef story, const doc::Path& path,
                                 uint64_t preferred_page) {
  std::vector<PieceOn> out;
  const size_t count = layout.pages.size();
  size_t found = count;
  if (preferred_page < count) {
    pieces_on(layout.pages[preferred_page], preferred_page, story, path, out);
    if (!out.empty()) found = preferred_page;
  }
  for (size_t page = 0; found == count && page < count; ++page) {
    if (page == preferred_page) continue;
    pieces_on(layout.pages[page], page, story, path, out);
    if (!out.empty()) found = page;
  }
  if (out.empty()) return out;
  const size_t line_count = out.front().second->layout->lines.size();
  const auto first_line = [&] {
    uint64_t least = std::numeric_limits<uint64_t>::max();
    for (const PieceOn& p : out) least = std::min<uint64_t>(least, p.second->first_line);
    return least;
  };
  const auto end_line = [&] {
    uint64_t most = 0;
    for (const PieceOn& p : out) most = std::max<uint64_t>(most, p.second->end_line);
    return most;
  };
  for (size_t page = found; page > 0 && first_line() > 0; --page) {
    const size_t before = out.size();
    pieces_on(layout.pages[page - 1], page - 1, story, path, out);
    if (out.size() == before) break;
  }
  for (size_t page = found + 1; page < count && end_line() < line_count; ++page) {
    const size_t before = out.size();
    pieces_on(layout.pages[page], page, story, path, out);
    if (out.size() == before) break;
  }
  return out;
}

// The body's pieces from the index. A paragraph whose lines are shown more
// than once (a table heading repeated on each page) keeps one showing of
// each line: the preferred page's, and where that page has none, the first.
std::vector<PieceOn> body_pieces(const DocLayout& layout, doc::StoryRef story, const doc::Path& path,
                                 uint64_t preferred_page) {
  std::vector<PieceOn> out;
  const IndexEntries found = layout.index.find(IndexKey{story, path});
  bool repeated = false;
  for (const auto& [page, item] : found) {
    if (page >= layout.pages.size() || item >= layout.pages[page].items.size()) continue;
    const auto* lines = std::get_if<Lines>(&layout.pages[page].items[item].item);
    if (lines == nullptr || !lines->layout) continue;
    // Pieces of a paragraph shown once follow each other line after line.
    if (!out.empty() && lines->first_line < out.back().second->end_line) repeated = true;
    out.emplace_back(page, lines);
  }
  if (!repeated) return out;
  std::vector<bool> keep(out.size(), false);
  std::vector<std::pair<uint64_t, uint64_t>> shown;
  const auto overlaps = [&](const Lines& l) {
    return std::ranges::any_of(shown, [&](const auto& r) { return l.first_line < r.second && r.first < l.end_line; });
  };
  for (size_t k = 0; k < out.size(); ++k) {
    if (out[k].first != preferred_page) continue;
    keep[k] = true;
    shown.emplace_back(out[k].second->first_line, out[k].second->end_line);
  }
  for (size_t k = 0; k < out.size(); ++k) {
    if (keep[k] || overlaps(*out[k].second)) continue;
    keep[k] = true;
    shown.emplace_back(out[k].second->first_line, out[k].second->end_line);
  }
  std::vector<PieceOn> kept;
  for (size_t k = 0; k < out.size(); ++k)
    if (keep[k]) kept.push_back(out[k]);
  return kept;
}

// The piece that holds the line of pos's offset, with that line.
struct Holder {
  size_t page = 0;
  const Lines* piece = nullptr;
  uint64_t line = 0;
};

std::optional<Holder> holder_of(const DocLayout& layout, const doc::Pos& pos, uint64_t preferred_page) {
  for (const auto& [page, piece] : pieces(layout, pos.story, pos.path, preferred_page)) {
    const para::ParaLayout& para = *piece->layout;
    const uint64_t line = para::line_of(para, pos.off);
    if (line < piece->first_line || line >= piece->end_line || line >= para.lines.size()) continue;
    return Holder{page, piece, line};
  }
  return std::nullopt;
}

doc::Pos at(const Lines& piece, uint64_t off) { return doc::Pos{piece.story, piece.path, off}; }

// The line a vertical step lands on: among the candidates, those that hold
// the goal x are preferred; up takes the lowest (the later of equals), down
// the highest (the earlier of equals).
const LineHit* nearest_line(const std::vector<const LineHit*>& candidates, float goal, bool up) {
  const auto holds_goal = [&](const LineHit* l) { return goal >= l->left - GOAL_SLACK && goal <= l->right + GOAL_SLACK; };
  const bool any_holds = std::ranges::any_of(candidates, holds_goal);
  const LineHit* best = nullptr;
  for (const LineHit* l : candidates) {
    if (any_holds && !holds_goal(l)) continue;
    if (best == nullptr || (up ? l->top >= best->top : l->top < best->top)) best = l;
  }
  return best;
}

}  // namespace

std::vector<PieceOn> pieces(const DocLayout& layout, doc::StoryRef story, const doc::Path& path,
                            uint64_t preferred_page) {
  if (story.is_body()) return body_pieces(layout, story, path, preferred_page);
  return part_pieces(layout, story, path, preferred_page);
}

std::optional<Caret> caret_on(const DocLayout& layout, const doc::Pos& pos, uint64_t preferred_page) {
  const std::optional<Holder> holder = holder_of(layout, pos, preferred_page);
  if (!holder) return std::nullopt;
  const Lines& piece = *holder->piece;
  const para::ParaLayout& para = *piece.layout;
  const std::optional<float> offset_x = para::x_of(para, holder->line, pos.off);
  if (!offset_x) return std::nullopt;
  const para::Line& line = para.lines[holder->line];
  const float x = finite_or_zero(*offset_x);
  const float t = finite_or_zero(line.top - para.lines[piece.first_line].top);
  const float ascent = line.baseline - line.top;
  const float descent = line.top + line.height - line.baseline;
  float length = std::max(ascent + descent, MIN_CARET);
  if (!std::isfinite(length)) length = 0;
  Caret caret{holder->page, 0, 0, 0, 0};
  switch (piece.turn) {
    case 0:
      caret.x = piece.origin.x + x;
      caret.y = piece.origin.y + t;
      caret.height = length;
      break;
    case 1:
      caret.x = piece.origin.x - t - length;
      caret.y = piece.origin.y + x;
      caret.width = length;
      break;
    default:
      caret.x = piece.origin.x + t;
      caret.y = piece.origin.y - x;
      caret.width = length;
      break;
  }
  caret.x = finite_or_zero(caret.x);
  caret.y = finite_or_zero(caret.y);
  return caret;
}

std::optional<Caret> caret(const DocLayout& layout, const doc::Pos& pos) { return caret_on(layout, pos, 0); }

std::optional<std::pair<doc::Pos, doc::Pos>> line_bounds(const DocLayout& layout, const doc::Pos& pos,
                                                         uint64_t preferred_page) {
  const std::optional<Holder> holder = holder_of(layout, pos, preferred_page);
  if (!holder) return std::nullopt;
  const para::ParaLayout& para = *holder->piece->layout;
  const para::Line& line = para.lines[holder->line];
  uint64_t end = line.end;
  if (ends_with_hard_break(line)) {
    // The break character stays outside the line, so End stops before it.
    if (line.start < line.end && line.cl_end > line.cl_start && line.cl_end - 1 < para.clusters.size())
      end = para.clusters[line.cl_end - 1].start;
  } else if (line.brk == para::LineEnd::Wrapped) {
    const std::vector<uint64_t> stops = para::line_offsets(para, holder->line);
    if (!stops.empty()) end = *std::ranges::max_element(stops);
  }
  return std::pair{at(*holder->piece, line.start), at(*holder->piece, end)};
}

VisualStep visual_step(const DocLayout& layout, const doc::Pos& pos, bool left, uint64_t preferred_page) {
  const std::optional<Holder> holder = holder_of(layout, pos, preferred_page);
  if (!holder) return std::monostate{};
  const para::ParaLayout& para = *holder->piece->layout;
  const std::optional<float> x0 = para::x_of(para, holder->line, pos.off);
  if (!x0) return std::monostate{};
  std::optional<uint64_t> best;
  float best_distance = 0;
  for (uint64_t stop : para::line_offsets(para, holder->line)) {
    const std::optional<float> x = para::x_of(para, holder->line, stop);
    if (!x) continue;
    if (left ? !(*x < *x0 - STEP_EPSILON) : !(*x > *x0 + STEP_EPSILON)) continue;
    const float distance = std::fabs(*x - *x0);
    if (!best || distance < best_distance) {
      best = stop;
      best_distance = distance;
    }
  }
  if (best) return at(*holder->piece, *best);
  const para::Line& line = para.lines[holder->line];
  return LineEdge{line.start, line.end, holder->line + 1 == para.lines.size(), line.rtl};
}

std::optional<std::pair<doc::Pos, float>> vertical_move(const DocLayout& layout, const doc::Pos& pos,
                                                        uint64_t preferred_page, bool keep_goal, float goal_x,
                                                        int32_t direction) {
  const std::optional<Caret> here = caret_on(layout, pos, preferred_page);
  if (!here) return std::nullopt;
  const float goal = keep_goal ? goal_x : here->x;
  const float mid = here->y + here->height / 2;
  const bool up = direction < 0;
  const std::vector<LineHit> lines = page_lines(layout.pages[here->page], pos.story);
  std::vector<const LineHit*> candidates;
  for (const LineHit& l : lines) {
    const float centre = (l.top + l.bottom) / 2;
    if (up ? centre < mid - VERTICAL_MARGIN && l.bottom <= mid : centre > mid + VERTICAL_MARGIN && l.top >= mid)
      candidates.push_back(&l);
  }
  const LineHit* chosen = nearest_line(candidates, goal, up);
  std::vector<LineHit> next_page;
  if (chosen == nullptr) {
    // Nothing that way on this page: the neighbouring page's last line
    // (going up) or first line (going down).
    if (up ? here->page == 0 : here->page + 1 >= layout.pages.size()) return std::nullopt;
    next_page = page_lines(layout.pages[up ? here->page - 1 : here->page + 1], pos.story);
    for (const LineHit& l : next_page)
      if (chosen == nullptr || (up ? l.top >= chosen->top : l.top < chosen->top)) chosen = &l;
    if (chosen == nullptr) return std::nullopt;
  }
  const Lines& piece = *chosen->piece;
  return std::pair{at(piece, para::off_at_x(*piece.layout, chosen->line, goal - chosen->x)), goal};
}

std::vector<std::pair<doc::Pos, doc::Pos>> column_segments(const DocLayout& layout, const doc::Document& document,
                                                           const doc::Pos& anchor, const doc::Pos& focus, float x1,
                                                           float x2, uint64_t preferred_page, size_t limit) {
  std::vector<std::pair<doc::Pos, doc::Pos>> out;
  const doc::Pos& first = std::min(anchor, focus);
  const doc::Pos& last = std::max(anchor, focus);
  const float left = std::min(x1, x2);
  const float right = std::max(x1, x2);
  if (!(first.story == last.story) || !std::isfinite(left) || !std::isfinite(right)) return out;
  for (const doc::Path& path : document.paths_between(first, last)) {
    for (const auto& [page, piece] : pieces(layout, first.story, path, preferred_page)) {
      const para::ParaLayout& para = *piece->layout;
      const bool is_first = path == first.path;
      const bool is_last = path == last.path;
      const uint64_t from = is_first ? para::line_of(para, first.off) : 0;
      const uint64_t to = is_last ? para::line_of(para, last.off) : std::numeric_limits<uint64_t>::max();
      for (uint64_t i = std::max<uint64_t>(piece->first_line, from); i < piece->end_line && i < para.lines.size() && i <= to;
           ++i) {
        if (out.size() >= limit) return out;
        const uint64_t a = para::off_at_x(para, i, left - piece->origin.x);
        const uint64_t b = para::off_at_x(para, i, right - piece->origin.x);
        out.emplace_back(at(*piece, std::min(a, b)), at(*piece, std::max(a, b)));
      }
    }
  }
  return out;
}

}  // namespace brivel::layout::page
