#include "layout/page/placed.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace brivel::layout::page {

// A page holds one item per paragraph piece, rule and cell box: the large,
// rare kinds are boxed so that these stay small.
static_assert(sizeof(Placed) <= 88, "a large page item kind is kept inline");

Group::Group() = default;
Group::Group(const Group&) = default;
Group::Group(Group&&) noexcept = default;
Group& Group::operator=(const Group&) = default;
Group& Group::operator=(Group&&) noexcept = default;
Group::~Group() = default;

namespace {

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }
float size_or_zero(float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; }

geom::Point turn_point(uint8_t dir, float ax, float ay, float x, float y) {
  if (dir == 1) return {ax - y, ay + x};
  return {ax + y, ay - x};
}

geom::Rect turn_rect(uint8_t dir, float ax, float ay, const geom::Rect& r) {
  geom::Rect out = dir == 1 ? geom::Rect{ax - r.y - r.h, ay + r.x, r.h, r.w} : geom::Rect{ax + r.y, ay - r.x - r.w, r.h, r.w};
  out.x = finite_or_zero(out.x);
  out.y = finite_or_zero(out.y);
  out.w = size_or_zero(out.w);
  out.h = size_or_zero(out.h);
  return out;
}

// A piece's range lies within its layout's lines.
bool valid_range(const Lines& l) {
  if (!l.layout) return false;
  const size_t count = l.layout->lines.size();
  return l.first_line < count && l.end_line >= 1 && l.end_line <= count;
}

}  // namespace

geom::Rect* rect_of(Placed& placed) {
  return visit_item(
      [](auto& v) -> geom::Rect* {
        if constexpr (requires { v.rect; }) {
          if constexpr (std::is_same_v<decltype(v.rect), geom::Rect>) return &v.rect;
        }
        return nullptr;
      },
      placed);
}

const geom::Rect* rect_of(const Placed& placed) { return rect_of(const_cast<Placed&>(placed)); }

void Placed::translate(float dx, float dy) {
  if (auto* l = std::get_if<Lines>(&item)) {
    l->origin.x += dx;
    l->origin.y += dy;
    return;
  }
  if (auto* r = std::get_if<Rule>(&item)) {
    r->x0 += dx;
    r->x1 += dx;
    r->y0 += dy;
    r->y1 += dy;
    return;
  }
  if (auto* g = std::get_if<Group>(&item)) {
    for (Placed& child : g->children) child.translate(dx, dy);
  }
  if (auto* o = std::get_if<Object>(&item)) {
    o->anchor.x += dx;
    o->anchor.y += dy;
  }
  if (geom::Rect* rect = rect_of(*this)) {
    rect->x += dx;
    rect->y += dy;
  }
}

void Placed::turn(uint8_t dir, float ax, float ay) {
  if (dir == 0) {
    translate(ax, ay);
    return;
  }
  if (auto* l = std::get_if<Lines>(&item)) {
    l->origin = turn_point(dir, ax, ay, l->origin.x, l->origin.y);
    if (l->turn == 0) l->turn = dir;
    return;
  }
  if (auto* r = std::get_if<Rule>(&item)) {
    const geom::Point a = turn_point(dir, ax, ay, r->x0, r->y0);
    const geom::Point b = turn_point(dir, ax, ay, r->x1, r->y1);
    r->x0 = a.x;
    r->y0 = a.y;
    r->x1 = b.x;
    r->y1 = b.y;
    return;
  }
  if (auto* g = std::get_if<Group>(&item)) {
    for (Placed& child : g->children) child.turn(dir, ax, ay);
  }
  if (auto* o = std::get_if<Object>(&item)) o->anchor = turn_point(dir, ax, ay, o->anchor.x, o->anchor.y);
  if (geom::Rect* rect = rect_of(*this)) *rect = turn_rect(dir, ax, ay, *rect);
}

std::optional<geom::Rect> Placed::turned_bounds() const {
  const auto* l = std::get_if<Lines>(&item);
  if (l == nullptr || l->turn == 0 || !valid_range(*l)) return std::nullopt;
  const auto& lines = l->layout->lines;
  const para::Line& first = lines[l->first_line];
  const para::Line& last = lines[l->end_line - 1];
  float h = size_or_zero(last.top + last.height - first.top);
  float w = 0;
  for (uint64_t i = l->first_line; i < l->end_line; ++i) {
    if (!lines[i].xs.empty()) w = std::max(w, lines[i].xs.back());
  }
  w = size_or_zero(w);
  geom::Rect out = l->turn == 1 ? geom::Rect{l->origin.x - h, l->origin.y, h, w}
                                : geom::Rect{l->origin.x, l->origin.y - w, h, w};
  out.x = finite_or_zero(out.x);
  out.y = finite_or_zero(out.y);
  return out;
}

std::pair<float, float> v_span(const Placed& placed) {
  if (auto turned = placed.turned_bounds()) return {turned->y, turned->y + turned->h};
  if (const auto* l = std::get_if<Lines>(&placed.item)) {
    const float y = l->origin.y;
    if (!valid_range(*l)) return {y, y};
    const auto& lines = l->layout->lines;
    const para::Line& last = lines[l->end_line - 1];
    return {y, y + (last.top + last.height - lines[l->first_line].top)};
  }
  if (const auto* r = std::get_if<Rule>(&placed.item)) {
    if (std::isnan(r->y1)) return {r->y0, r->y0};
    return {std::min(r->y0, r->y1), std::max(r->y0, r->y1)};
  }
  if (const geom::Rect* rect = rect_of(placed)) return {rect->y, rect->y + rect->h};
  return {0, 0};
}

uint64_t Page::line_count() const {
  uint64_t total = 0;
  for (const Placed& p : items) {
    if (const auto* l = std::get_if<Lines>(&p.item); l && l->end_line > l->first_line) total += l->end_line - l->first_line;
  }
  return total;
}

namespace {

std::optional<ObjectHit> find_in(const std::vector<Placed>& items, const doc::Pos& pos, size_t page) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const auto* o = std::get_if<Object>(&it->item);
    if (o == nullptr || !(o->story == pos.story) || !(o->path == pos.path) || o->offset != pos.off) continue;
    return ObjectHit{doc::Pos{o->story, o->path, o->offset}, page, o->rect, o->spin, o->anchor, o->wrap, o->text_box,
                     o->text_box_story};
  }
  return std::nullopt;
}

std::optional<ObjectHit> find_on(const Page& page, const doc::Pos& pos, size_t index) {
  if (auto hit = find_in(page.items, pos, index)) return hit;
  if (auto hit = find_in(page.header_items, pos, index)) return hit;
  return find_in(page.footer_items, pos, index);
}

}  // namespace

std::optional<ObjectHit> DocLayout::object(const doc::Pos& pos, size_t preferred_page) const {
  if (preferred_page < pages.size()) {
    if (auto hit = find_on(pages[preferred_page], pos, preferred_page)) return hit;
  }
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i == preferred_page) continue;
    if (auto hit = find_on(pages[i], pos, i)) return hit;
  }
  return std::nullopt;
}

void PageList::push_back(Page page) { m_pages.push_back(std::make_shared<Page>(std::move(page))); }

void PageList::resize(size_t n) {
  if (n <= m_pages.size()) {
    m_pages.resize(n);
    return;
  }
  m_pages.reserve(n);
  while (m_pages.size() < n) m_pages.push_back(std::make_shared<Page>());
}

void PageList::append(const PageList& other, size_t from, size_t to) {
  to = std::min(to, other.m_pages.size());
  if (from >= to) return;
  m_pages.insert(m_pages.end(), other.m_pages.begin() + static_cast<std::ptrdiff_t>(from),
                 other.m_pages.begin() + static_cast<std::ptrdiff_t>(to));
}

Page& PageList::edit(size_t i) {
  std::shared_ptr<Page>& page = m_pages[i];
  if (page.use_count() > 1) page = std::make_shared<Page>(*page);
  return *page;
}

namespace {

// Layers kept at most; past it the two neighbours spanning the fewest pages
// are indexed again as one.
constexpr size_t MAX_INDEX_LAYERS = 12;

std::shared_ptr<const PageIndex::Map> index_pages(const PageList& pages, size_t from, size_t to) {
  auto map = std::make_shared<PageIndex::Map>();
  auto last = map->end();
  for (size_t p = from; p < to; ++p) {
    const auto& items = pages[p].items;
    for (size_t i = 0; i < items.size(); ++i) {
      const auto* l = std::get_if<Lines>(&items[i].item);
      if (l == nullptr) continue;
      // Pieces come in reading order: most keys equal the last one or sort
      // after every key so far, which the end hint makes a constant-time
      // insertion.
      if (last != map->end() && last->first.first == l->story && last->first.second == l->path) {
        last->second.emplace_back(p, i);
        continue;
      }
      last = map->try_emplace(map->end(), IndexKey{l->story, l->path});
      last->second.emplace_back(p, i);
    }
  }
  return map;
}

}  // namespace

IndexEntries PageIndex::find(const IndexKey& key) const {
  IndexEntries out;
  for (const Layer& layer : m_layers) {
    const auto found = layer.map->find(key);
    if (found == layer.map->end()) continue;
    for (const auto& entry : found->second)
      if (entry.first >= layer.from && entry.first < layer.to) out.push_back(entry);
  }
  return out;
}

IndexEntries PageIndex::at(const IndexKey& key) const {
  IndexEntries out = find(key);
  if (out.empty()) throw std::out_of_range("no such paragraph on the pages");
  return out;
}

PageIndex::Map PageIndex::all() const {
  Map out;
  for (const Layer& layer : m_layers) {
    for (const auto& [key, entries] : *layer.map) {
      for (const auto& entry : entries)
        if (entry.first >= layer.from && entry.first < layer.to) out[key].push_back(entry);
    }
  }
  return out;
}

void PageIndex::keep_before(size_t pages) {
  for (Layer& layer : m_layers) layer.to = std::min(layer.to, pages);
  std::erase_if(m_layers, [](const Layer& layer) { return layer.from >= layer.to; });
}

void PageIndex::add(const PageList& pages, size_t from) { add(pages, from, pages.size(), PageIndex{}); }

void PageIndex::add(const PageList& pages, size_t from, size_t to, const PageIndex& other) {
  to = std::min(to, pages.size());
  if (from < to) m_layers.push_back(Layer{index_pages(pages, from, to), from, to});
  take(other, std::max(from, to), pages.size());
  bound(pages);
}

void PageIndex::add_changed(const PageList& pages, const PageList& before, const PageIndex& other) {
  const size_t n = pages.size();
  const size_t common = std::min(n, before.size());
  size_t p = 0;
  while (p < n) {
    const bool same = p < common && pages.same_page(p, before, p);
    size_t end = p + 1;
    while (end < n && (end < common && pages.same_page(end, before, end)) == same) ++end;
    if (same) take(other, p, end);
    else m_layers.push_back(Layer{index_pages(pages, p, end), p, end});
    p = end;
  }
  bound(pages);
}

void PageIndex::take(const PageIndex& other, size_t from, size_t to) {
  // The other index's layers cut to the pages taken over; a layer's map
  // stays shared, its entries outside the cut are left out by its bounds.
  for (const Layer& layer : other.m_layers) {
    const size_t a = std::max(layer.from, from);
    const size_t b = std::min(layer.to, to);
    if (a >= b) continue;
    // A piece of the very map the last layer ends with goes on from it.
    if (!m_layers.empty() && m_layers.back().map == layer.map && m_layers.back().to == a) m_layers.back().to = b;
    else m_layers.push_back(Layer{layer.map, a, b});
  }
}

void PageIndex::bound(const PageList& pages) {
  while (m_layers.size() > MAX_INDEX_LAYERS) {
    size_t best = 0;
    for (size_t k = 1; k + 1 < m_layers.size(); ++k) {
      const auto span = [&](size_t i) { return m_layers[i + 1].to - m_layers[i].from; };
      if (span(k) < span(best)) best = k;
    }
    const size_t a = m_layers[best].from;
    const size_t b = m_layers[best + 1].to;
    m_layers[best] = Layer{index_pages(pages, a, b), a, b};
    m_layers.erase(m_layers.begin() + static_cast<std::ptrdiff_t>(best) + 1);
  }
}

void build_index(DocLayout& layout) {
  layout.index = PageIndex{};
  layout.index.add(layout.pages, 0);
}

}  // namespace brivel::layout::page
