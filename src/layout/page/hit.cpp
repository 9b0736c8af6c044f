#include "layout/page/hit.h"

#include "layout/para/para_layout.h"
#include "layout/para/queries.h"

#include <cmath>
#include <limits>

namespace brivel::layout::page {

namespace {

// Horizontal slack around a line's span: a click just past a line's end
// belongs to that line rather than to the one below it.
constexpr float LINE_SLACK = 4.0f;
// Vertical distance weighs this much more than horizontal distance.
constexpr float DY_WEIGHT = 4.0f;
// Turned pieces catch points this close outside their box.
constexpr float TURNED_GROWTH = 2.0f;

// The distance of v from [lo, hi] (0 inside).
float outside(float v, float lo, float hi) {
  if (v < lo) return lo - v;
  if (v > hi) return v - hi;
  return 0;
}

bool same_story(const Lines& lines, doc::StoryRef story) { return lines.layout && lines.story == story; }

// The position under (x, y) in a turned piece: the point is brought into
// the piece's upright frame, where u runs along its lines and v across
// them, and the line whose band is nearest to v takes it.
doc::Pos resolve_turned(const Lines& piece, float x, float y) {
  const para::ParaLayout& layout = *piece.layout;
  const float u = piece.turn == 1 ? y - piece.origin.y : piece.origin.y - y;
  const float v = piece.turn == 1 ? piece.origin.x - x : x - piece.origin.x;
  const float first_top = layout.lines[piece.first_line].top;
  uint64_t best = piece.first_line;
  float best_distance = std::numeric_limits<float>::infinity();
  for (uint64_t i = piece.first_line; i < piece.end_line && i < layout.lines.size(); ++i) {
    const para::Line& line = layout.lines[i];
    const float top = line.top - first_top;
    const float distance = outside(v, top, top + line.height);
    // Strictly nearer only: the earlier line keeps a tie.
    if (distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return doc::Pos{piece.story, piece.path, para::off_at_x(layout, best, u)};
}

// Calls `visit` with each turned piece of the story and its box, in search
// order, until it returns true.
template <class Visit>
void each_turned(const Page& page, doc::StoryRef story, Visit visit) {
  for (std::span<const Placed> items : items_of(page, story)) {
    for (const Placed& item : items) {
      const auto* lines = std::get_if<Lines>(&item.item);
      if (lines == nullptr || lines->turn == 0 || !same_story(*lines, story)) continue;
      if (const std::optional<geom::Rect> bounds = item.turned_bounds(); bounds && visit(*lines, *bounds)) return;
    }
  }
}

// The first turned piece of the story whose grown box holds the point.
std::optional<doc::Pos> turned_hit(const Page& page, float x, float y, doc::StoryRef story) {
  std::optional<doc::Pos> found;
  each_turned(page, story, [&](const Lines& lines, const geom::Rect& bounds) {
    const geom::Rect box = bounds.expand(TURNED_GROWTH);
    if (!(x >= box.x && x <= box.x + box.w && y >= box.y && y <= box.y + box.h)) return false;
    found = resolve_turned(lines, x, y);
    return true;
  });
  return found;
}

// The turned piece of the story nearest to the point, for a page that has
// no upright lines of it.
std::optional<doc::Pos> nearest_turned(const Page& page, float x, float y, doc::StoryRef story) {
  const Lines* best = nullptr;
  float best_distance = std::numeric_limits<float>::infinity();
  each_turned(page, story, [&](const Lines& lines, const geom::Rect& bounds) {
    const float distance =
        std::hypot(outside(x, bounds.x, bounds.x + bounds.w), outside(y, bounds.y, bounds.y + bounds.h));
    if (best == nullptr || distance < best_distance) {
      best = &lines;
      best_distance = distance;
    }
    return false;
  });
  if (best == nullptr) return std::nullopt;
  return resolve_turned(*best, x, y);
}

}  // namespace

std::array<std::span<const Placed>, 3> items_of(const Page& page, doc::StoryRef story) {
  if (story.is_body()) return {std::span<const Placed>{}, std::span<const Placed>{}, page.items};
  return {page.header_items, page.footer_items, page.items};
}

std::vector<std::pair<const Placed*, size_t>> all_objects(const Page& page, size_t index) {
  std::vector<std::pair<const Placed*, size_t>> out;
  out.reserve(page.items.size() + page.header_items.size() + page.footer_items.size());
  for (const std::vector<Placed>* list : {&page.items, &page.header_items, &page.footer_items})
    for (const Placed& item : *list) out.emplace_back(&item, index);
  return out;
}

std::vector<LineHit> page_lines(const Page& page, doc::StoryRef story) {
  std::vector<LineHit> out;
  for (std::span<const Placed> items : items_of(page, story)) {
    for (const Placed& item : items) {
      const auto* piece = std::get_if<Lines>(&item.item);
      if (piece == nullptr || piece->turn != 0 || !same_story(*piece, story)) continue;
      const auto& lines = piece->layout->lines;
      if (piece->first_line >= lines.size() || piece->first_line >= piece->end_line) continue;
      const float first_top = lines[piece->first_line].top;
      for (uint64_t i = piece->first_line; i < piece->end_line && i < lines.size(); ++i) {
        const para::Line& line = lines[i];
        const float top = piece->origin.y + (line.top - first_top);
        out.push_back(LineHit{piece->story, piece, i, piece->origin.x, top, top + line.height,
                              piece->origin.x + line.left, piece->origin.x + line.right});
      }
    }
  }
  return out;
}

std::optional<doc::Pos> hit(const DocLayout& layout, uint64_t page_index, float x, float y, doc::StoryRef story) {
  if (page_index >= layout.pages.size()) return std::nullopt;
  const Page& page = layout.pages[page_index];
  if (auto turned = turned_hit(page, x, y, story)) return turned;
  const std::vector<LineHit> lines = page_lines(page, story);
  if (lines.empty()) return nearest_turned(page, x, y, story);
  const LineHit* best = nullptr;
  float best_score = 0;
  for (const LineHit& line : lines) {
    const float dy = outside(y, line.top, line.bottom);
    const float dx = outside(x, line.left - LINE_SLACK, line.right + LINE_SLACK);
    const float score = DY_WEIGHT * dy + dx;
    // Strictly lower only: ties go to the earlier line.
    if (best == nullptr || score < best_score) {
      best = &line;
      best_score = score;
    }
  }
  const Lines& piece = *best->piece;
  return doc::Pos{piece.story, piece.path, para::off_at_x(*piece.layout, best->line, x - best->x)};
}

}  // namespace brivel::layout::page
