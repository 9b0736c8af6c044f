/*
 * Moves and turns placed items, measures their extent, finds the objects on a laid-out page, and
 * keeps the list of pages and the index from paragraphs to their pieces. Pages are shared by
 * pointer between lists: `edit` replaces a shared page with a copy in its own list, so the other
 * holders keep the old one. The index is a row of layers in page order, each an immutable sorted
 * table plus the page range for which it counts. Cutting or taking over a layer changes only that
 * range, never the table. Since entries name pages and items by number, pages that change have to
 * leave the index (`keep_before`) before `add` indexes them again.
 */
#include "layout/page/placed.h"

#include <algorithm>
#include <compare>
#include <span>
#include <cmath>
#include <stdexcept>

namespace brivel::layout::page {

// A page holds one item per paragraph piece, rule and cell box: the large,
// rare kinds are boxed so that these stay small.
static_assert(sizeof(Placed) <= 64, "a large page item kind is kept inline");

// Lays the path out as holder count, length, indices: 2/0/1 becomes [1, 3, 2, 0, 1]. The count
// starts at 1 for this object, and an empty path allocates nothing, which is why `retain` and
// `release` test for null.
ItemPath::ItemPath(std::span<const uint32_t> indices) {
  if (indices.empty()) return;
  m_block = new uint32_t[indices.size() + 2];
  m_block[0] = 1;
  m_block[1] = static_cast<uint32_t>(indices.size());
  std::ranges::copy(indices, m_block + 2);
}

// Relaxed order is enough here, because the holder being copied already keeps the block alive.
void ItemPath::retain() const noexcept {
  if (m_block != nullptr) std::atomic_ref<uint32_t>(m_block[0]).fetch_add(1, std::memory_order_relaxed);
}

// `fetch_sub` returns the count before the subtraction, so 1 means this was the last holder. The
// acquire-release order makes the other holders' use of the block happen before the delete.
void ItemPath::release() noexcept {
  if (m_block == nullptr) return;
  if (std::atomic_ref<uint32_t>(m_block[0]).fetch_sub(1, std::memory_order_acq_rel) == 1) delete[] m_block;
  m_block = nullptr;
}

// Defaulted here and not in the class, because `Placed` is still incomplete where `Group` declares
// its vector of children.
Group::Group() = default;
Group::Group(const Group&) = default;
Group::Group(Group&&) noexcept = default;
Group& Group::operator=(const Group&) = default;
Group& Group::operator=(Group&&) noexcept = default;
Group::~Group() = default;

namespace {

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }
float size_or_zero(float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; }

// With y pointing down, direction 1 turns clockwise and direction 2 counterclockwise. About (100,
// 200), the point (3, 5) goes to (95, 203) for 1 and to (105, 197) for 2.
geom::Point turn_point(uint8_t dir, float ax, float ay, float x, float y) {
  if (dir == 1) return {ax - y, ay + x};
  return {ax + y, ay - x};
}

// Width and height swap, and the new origin is the corner that ends up at the top left: the old
// bottom left for direction 1, the old top right for direction 2. With direction 1 about (0, 0),
// {10, 20, 30, 5} becomes {-25, 10, 5, 30}.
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
  // `end_line` of at least 1 lets callers read line `end_line - 1` without the unsigned value
  // wrapping.
  return l.first_line < count && l.end_line >= 1 && l.end_line <= count;
}

}  // namespace

geom::Rect* rect_of(Placed& placed) {
  return visit_item(
      [](auto& v) -> geom::Rect* {
        // Decided at compile time for each kind: one without a `rect` member takes the null
        // return.
        if constexpr (requires { v.rect; }) {
          if constexpr (std::is_same_v<decltype(v.rect), geom::Rect>) return &v.rect;
        }
        return nullptr;
      },
      placed);
}

// The cast is sound because the other overload only looks up an address and writes nothing.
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
  // No return here: the children stand in the same coordinates as the group, so they move first
  // and the group's own rectangle follows below.
  if (auto* g = std::get_if<Group>(&item)) {
    for (Placed& child : g->children) child.translate(dx, dy);
  }
  // An object's anchor is separate from its rectangle, so both have to move; the rectangle is
  // handled by the next step.
  if (auto* o = item_as<Object>(*this)) {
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
    // A piece that is turned again keeps its first direction; only its origin follows the second
    // turn.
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
  if (auto* o = item_as<Object>(*this)) o->anchor = turn_point(dir, ax, ay, o->anchor.x, o->anchor.y);
  if (geom::Rect* rect = rect_of(*this)) *rect = turn_rect(dir, ax, ay, *rect);
}

std::optional<geom::Rect> Placed::turned_bounds() const {
  const auto* l = std::get_if<Lines>(&item);
  if (l == nullptr || l->turn == 0 || !valid_range(*l)) return std::nullopt;
  const auto& lines = l->layout->lines;
  const para::Line& first = lines[l->first_line];
  const para::Line& last = lines[l->end_line - 1];
  // Line tops count from the start of the whole layout, so the first line's top is subtracted to
  // get the height of this piece alone.
  float h = size_or_zero(last.top + last.height - first.top);
  float w = 0;
  for (uint64_t i = l->first_line; i < l->end_line; ++i) {
    if (lines[i].has_xs()) w = std::max(w, lines[i].back_x());
  }
  w = size_or_zero(w);
  geom::Rect out = l->turn == 1 ? geom::Rect{l->origin.x - h, l->origin.y, h, w}
                                : geom::Rect{l->origin.x, l->origin.y - w, h, w};
  out.x = finite_or_zero(out.x);
  out.y = finite_or_zero(out.y);
  return out;
}

std::pair<float, float> v_span(const Placed& placed) {
  // Has to come before the upright case, since a turned piece is also a `Lines` item and its
  // stacked height runs across the page.
  if (auto turned = placed.turned_bounds()) return {turned->y, turned->y + turned->h};
  if (const auto* l = std::get_if<Lines>(&placed.item)) {
    const float y = l->origin.y;
    if (!valid_range(*l)) return {y, y};
    const auto& lines = l->layout->lines;
    const para::Line& last = lines[l->end_line - 1];
    return {y, y + (last.top + last.height - lines[l->first_line].top)};
  }
  if (const auto* r = std::get_if<Rule>(&placed.item)) {
    // A NaN end reduces the rule to a point at `y0`. Otherwise the ends are sorted, as a turn can
    // leave `y1` above `y0`.
    if (std::isnan(r->y1)) return {r->y0, r->y0};
    return {std::min(r->y0, r->y1), std::max(r->y0, r->y1)};
  }
  if (const geom::Rect* rect = rect_of(placed)) return {rect->y, rect->y + rect->h};
  return {0, 0};
}

uint64_t Page::line_count() const {
  uint64_t total = 0;
  for (const Placed& p : items) {
    // The comparison keeps an empty or reversed range from wrapping the unsigned subtraction into
    // a huge count.
    if (const auto* l = std::get_if<Lines>(&p.item); l && l->end_line > l->first_line) total += l->end_line - l->first_line;
  }
  return total;
}

namespace {

std::optional<ObjectHit> find_in(const std::vector<Placed>& items, const doc::Pos& pos, size_t page) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    const auto* o = item_as<Object>(*it);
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
  // A preferred page past the end is no error: the search just goes through all pages in order.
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
    // Shrinking gives up this list's hold on the pages; those that another list shares live on
    // there.
    m_pages.resize(n);
    return;
  }
  // Each added page is its own allocation. Filling with one pointer would make all the new entries
  // the same page.
  m_pages.reserve(n);
  while (m_pages.size() < n) m_pages.push_back(std::make_shared<Page>());
}

// A `to` past the end is cut and an empty range adds nothing. `other` must be a different list,
// because a vector cannot insert a range of itself.
void PageList::append(const PageList& other, size_t from, size_t to) {
  to = std::min(to, other.m_pages.size());
  if (from >= to) return;
  m_pages.insert(m_pages.end(), other.m_pages.begin() + static_cast<std::ptrdiff_t>(from),
                 other.m_pages.begin() + static_cast<std::ptrdiff_t>(to));
}

void PageList::fit(size_t i) {
  std::shared_ptr<Page>& page = m_pages[i];
  // Shrinking can move the items to new storage, which would pull them from under another holder
  // reading the page.
  if (page.use_count() > 1) return;
  page->items.shrink_to_fit();
  page->header_items.shrink_to_fit();
  page->footer_items.shrink_to_fit();
}

Page& PageList::edit(size_t i) {
  std::shared_ptr<Page>& page = m_pages[i];
  // Only this list's pointer is replaced. A reference read from the list earlier still means the
  // old page, so take it again after `edit`.
  if (page.use_count() > 1) page = std::make_shared<Page>(*page);
  return *page;
}

namespace {

// Layers kept at most; past it the two neighbours spanning the fewest pages
// are indexed again as one.
constexpr size_t MAX_INDEX_LAYERS = 12;

// Orders pieces by paragraph as the index's keys are ordered: story, then
// path.
std::strong_ordering key_order(const doc::StoryRef& story_a, std::span<const uint32_t> path_a,
                               const doc::StoryRef& story_b, std::span<const uint32_t> path_b) {
  // Within a story a path sorts before the paths it is a prefix of: 2, then 2/0, then 3.
  if (const auto by_story = story_a <=> story_b; by_story != 0) return by_story;
  return std::lexicographical_compare_three_way(path_a.begin(), path_a.end(), path_b.begin(), path_b.end());
}

std::shared_ptr<const PageIndex::Flat> index_pages(const PageList& pages, size_t from, size_t to) {
  using Entry = PageIndex::Flat::Entry;
  auto flat = std::make_shared<PageIndex::Flat>();
  std::vector<Entry>& entries = flat->entries;
  std::vector<uint32_t>& paths = flat->paths;
  for (size_t p = from; p < to; ++p) {
    const auto& items = pages[p].items;
    for (size_t i = 0; i < items.size(); ++i) {
      const auto* l = std::get_if<Lines>(&items[i].item);
      if (l == nullptr) continue;
      const std::span<const uint32_t> path = l->path.indices();
      Entry entry{l->story, 0, static_cast<uint32_t>(path.size()), static_cast<uint32_t>(p), static_cast<uint32_t>(i)};
      // Pieces of one paragraph often follow each other: they keep one copy
      // of the path.
      if (!entries.empty() && entries.back().story == l->story && std::ranges::equal(flat->path(entries.back()), path)) {
        // For pieces with paths 1/0, 1/0 and 1/2, `paths` holds 1, 0, 1, 2 and the entries start
        // at 0, 0 and 2.
        entry.path_at = entries.back().path_at;
      } else {
        entry.path_at = static_cast<uint32_t>(paths.size());
        paths.insert(paths.end(), path.begin(), path.end());
      }
      entries.push_back(entry);
    }
  }
  // Pieces come in reading order, so most runs are sorted already; notes
  // and cells interleave with the body. A stable sort keeps each
  // paragraph's pieces in page order.
  const auto before = [&](const Entry& a, const Entry& b) {
    return key_order(a.story, flat->path(a), b.story, flat->path(b)) < 0;
  };
  // Sorting moves the entries but not `paths`, so the offsets stored in them remain right.
  if (!std::ranges::is_sorted(entries, before)) std::ranges::stable_sort(entries, before);
  entries.shrink_to_fit();
  paths.shrink_to_fit();
  return flat;
}

// The pieces of the paragraph `key` in `flat`, in page order.
std::span<const PageIndex::Flat::Entry> pieces_of(const PageIndex::Flat& flat, const IndexKey& key) {
  using Entry = PageIndex::Flat::Entry;
  const std::span<const uint32_t> path(key.second.indices);
  // The binary search relies on the order `index_pages` left. An unknown key gives an empty span,
  // and the span points into `flat`, which must outlive it.
  const auto first = std::ranges::partition_point(
      flat.entries, [&](const Entry& e) { return key_order(e.story, flat.path(e), key.first, path) < 0; });
  auto last = first;
  while (last != flat.entries.end() && key_order(last->story, flat.path(*last), key.first, path) == 0) ++last;
  return {first, last};
}

}  // namespace

IndexEntries PageIndex::find(const IndexKey& key) const {
  IndexEntries out;
  // Layers stand in page order and each lists a paragraph's pieces in page order, so appending
  // them needs no sort. The page test is needed because a cut layer's table still holds entries of
  // pages it no longer covers.
  for (const Layer& layer : m_layers) {
    for (const Flat::Entry& entry : pieces_of(*layer.map, key))
      if (entry.page >= layer.from && entry.page < layer.to) out.emplace_back(entry.page, entry.item);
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
    for (const Flat::Entry& entry : layer.map->entries) {
      if (entry.page < layer.from || entry.page >= layer.to) continue;
      const std::span<const uint32_t> path = layer.map->path(entry);
      out[IndexKey{entry.story, doc::Path(std::vector<uint32_t>(path.begin(), path.end()))}].emplace_back(entry.page,
                                                                                                          entry.item);
    }
  }
  return out;
}

void PageIndex::keep_before(size_t pages) {
  // Only the bounds shrink, as the tables may be shared with other indexes. For 8 pages kept, [5,
  // 12) becomes [5, 8), while [9, 12) becomes empty and is erased.
  for (Layer& layer : m_layers) layer.to = std::min(layer.to, pages);
  std::erase_if(m_layers, [](const Layer& layer) { return layer.from >= layer.to; });
}

void PageIndex::add(const PageList& pages, size_t from) { add(pages, from, pages.size(), PageIndex{}); }

void PageIndex::add(const PageList& pages, size_t from, size_t to, const PageIndex& other) {
  to = std::min(to, pages.size());
  if (from < to) m_layers.push_back(Layer{index_pages(pages, from, to), from, to});
  // Starting at the larger of the two keeps layers from overlapping when `from` lies past `to`.
  take(other, std::max(from, to), pages.size());
  bound(pages);
}

void PageIndex::add_changed(const PageList& pages, const PageList& before, const PageIndex& other) {
  const size_t n = pages.size();
  const size_t common = std::min(n, before.size());
  size_t p = 0;
  // Splits the pages into the longest runs that are all shared or all changed. With 6 pages of
  // which only page 3 differs, it takes [0, 3), indexes [3, 4) and takes [4, 6). Pages beyond the
  // end of `before` count as changed.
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
      // The pages a merged pair would cover, from the start of layer i to the end of the next. For
      // [0, 40), [40, 41), [41, 43), [43, 90) the spans are 41, 3 and 49, so the middle two become
      // [40, 43). On a tie the earlier pair wins.
      const auto span = [&](size_t i) { return m_layers[i + 1].to - m_layers[i].from; };
      if (span(k) < span(best)) best = k;
    }
    const size_t a = m_layers[best].from;
    const size_t b = m_layers[best + 1].to;
    // Indexed afresh from `pages`, not joined from the two tables, so `pages` must be the list
    // these layers describe. Each round removes one layer, which ends the loop.
    m_layers[best] = Layer{index_pages(pages, a, b), a, b};
    m_layers.erase(m_layers.begin() + static_cast<std::ptrdiff_t>(best) + 1);
  }
}

void build_index(DocLayout& layout) {
  // Emptied first, because `add` expects that the pages it is given are not indexed yet.
  layout.index = PageIndex{};
  layout.index.add(layout.pages, 0);
}

}  // namespace brivel::layout::page
