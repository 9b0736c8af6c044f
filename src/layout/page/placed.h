#pragma once
// The laid-out document: pages and the items placed on them.
//
// How this works. Page layout fills pages with `Placed` items in page
// coordinates (points, x to the right, y downwards from the page's top-left
// corner). Items are built at local coordinates (a note box, a table cell, a
// turned section) and moved into place with `translate` or `turn`. Laid-out
// paragraphs are shared between the pieces of a paragraph split over
// columns or pages, between passes and with the layout cache, so placing a
// piece never copies its lines. Once the layout has returned, the records
// are read only.

#include "layout/para/para_layout.h"

#include "doc/core/position.h"
#include "doc/core/story_ref.h"
#include "base/arc.h"
#include "doc/graphics/freeform.h"
#include "doc/graphics/graphic.h"
#include "doc/graphics/shape_effects.h"
#include "doc/object/shape_kind.h"
#include "doc/object/shape_look.h"
#include "doc/props/border.h"
#include "doc/props/color.h"
#include "geom/geom.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <compare>
#include <initializer_list>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace brivel::layout::page {

struct Placed;

/// A block's path as a page item keeps it: the indices in one shared,
/// counted block, so that copying an item copies a pointer and items of one
/// table can share their table's path. Reads as a `doc::Path` (a copy) and
/// compares and orders as one; the empty path holds no block.
class ItemPath {
 public:
  ItemPath() = default;
  // Implicit, so that an item is made from a model path as before.
  ItemPath(const doc::Path& path) : ItemPath(std::span<const uint32_t>(path.indices)) {}
  explicit ItemPath(std::span<const uint32_t> indices);
  ItemPath(std::initializer_list<uint32_t> list) : ItemPath(std::span<const uint32_t>(list.begin(), list.size())) {}
  ItemPath(const ItemPath& other) noexcept : m_block(other.m_block) { retain(); }
  ItemPath(ItemPath&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
  ItemPath& operator=(const ItemPath& other) noexcept {
    ItemPath copy(other);
    std::swap(m_block, copy.m_block);
    return *this;
  }
  ItemPath& operator=(ItemPath&& other) noexcept {
    std::swap(m_block, other.m_block);
    return *this;
  }
  ~ItemPath() { release(); }

  std::span<const uint32_t> indices() const noexcept {
    return m_block == nullptr ? std::span<const uint32_t>() : std::span<const uint32_t>(m_block + 2, m_block[1]);
  }
  size_t size() const noexcept { return m_block == nullptr ? 0 : m_block[1]; }
  bool empty() const noexcept { return size() == 0; }
  uint32_t operator[](size_t k) const { return indices()[k]; }
  /// The model's path (a copy).
  doc::Path path() const {
    const auto at = indices();
    return doc::Path(std::vector<uint32_t>(at.begin(), at.end()));
  }
  operator doc::Path() const { return path(); }
  /// "2/0/1/0", as the model's path writes it.
  std::string to_string() const { return path().to_string(); }

  friend bool operator==(const ItemPath& a, const ItemPath& b) noexcept {
    return a.m_block == b.m_block || std::ranges::equal(a.indices(), b.indices());
  }
  friend bool operator==(const ItemPath& a, const doc::Path& b) noexcept {
    return std::ranges::equal(a.indices(), b.indices);
  }
  friend std::strong_ordering operator<=>(const ItemPath& a, const ItemPath& b) noexcept {
    return order(a.indices(), b.indices());
  }
  friend std::strong_ordering operator<=>(const ItemPath& a, const doc::Path& b) noexcept {
    return order(a.indices(), b.indices);
  }

 private:
  static std::strong_ordering order(std::span<const uint32_t> a, std::span<const uint32_t> b) noexcept {
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
  }
  void retain() const noexcept;
  void release() noexcept;

  /// [holders, length, indices...]; null for the empty path.
  uint32_t* m_block = nullptr;
};

/// A piece of a laid-out paragraph: lines [first_line, end_line) of a shared
/// layout; `origin` is the left edge of the layout and the top of the
/// piece's first line.
struct Lines {
  ItemPath path;
  doc::StoryRef story;
  std::shared_ptr<const para::ParaLayout> layout;
  uint32_t first_line = 0;
  uint32_t end_line = 0;
  geom::Point origin;
  /// 0 upright; else the direction (1 or 2) of the first quarter turn.
  uint8_t turn = 0;
};

/// A filled rectangle (paragraph or cell shading).
struct Fill {
  geom::Rect rect;
  doc::Rgb color;
};

/// A line segment drawn with a border style.
struct Rule {
  doc::Border border;
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
};

/// A picture filling `rect`, turned and mirrored by `spin` about its centre.
struct Picture {
  std::string media;
  ItemPath path;
  doc::StoryRef story;
  geom::Spin spin;
  geom::Rect rect;
  /// The picture object's crop values, unchanged.
  std::array<float, 4> crop{};
  /// Byte offset of the anchor character in its paragraph.
  uint64_t offset = 0;
  /// Shown in grey shades; an outline around the box and its width.
  bool grayscale = false;
  std::optional<doc::Rgb> border = std::nullopt;
  float border_width = 0;
  /// Shadow and glow; the preset outline it is cut to (empty: its box).
  doc::ShapeEffects effects = {};
  std::string geometry = {};
  std::vector<doc::PresetAdj> geometry_adj = {};
};

/// A drawn shape. Its text is placed as separate items.
struct Shape {
  geom::Spin spin;
  geom::Rect rect;
  std::optional<doc::Rgb> fill;
  std::optional<doc::Rgb> stroke;
  float stroke_width = 0;
  doc::ShapeKind kind = doc::ShapeKind::Rectangle;
  doc::ShapeEffects effects;
  /// The shape's freeform paths (shared with the model).
  std::optional<Arc<doc::Freeform>> freeform;
  /// The arrowhead flags (start, end) of the shape's extra record; none
  /// when the shape has no extra record.
  std::optional<std::pair<bool, bool>> arrows;
  /// The shape's look beyond its fields, while they still hold it.
  std::optional<Arc<doc::ShapeLook>> look;
};

/// A chart or diagram.
struct Graphic {
  ItemPath path;
  doc::StoryRef story;
  geom::Spin spin;
  geom::Rect rect;
  uint64_t offset = 0;
  /// The drawing (shared with the model); when absent it is looked up
  /// through the anchor.
  std::optional<Arc<doc::Graphic>> graphic;
};

/// Items drawn as one unit (a drawing canvas).
struct Group {
  std::vector<Placed> children;
  geom::Spin spin;
  geom::Rect rect;
  Group();
  Group(const Group&);
  Group(Group&&) noexcept;
  Group& operator=(const Group&);
  Group& operator=(Group&&) noexcept;
  ~Group();
};

/// The box of one table cell, for hit testing and the table commands.
struct Cell {
  /// The table's path.
  ItemPath path;
  doc::StoryRef story;
  geom::Rect rect;
  uint32_t row = 0;
  uint32_t cell = 0;
  /// The box continues a vertically merged cell.
  bool merged = false;
};

/// How an object sits in the text.
enum class ObjectWrap : uint8_t { Inline, Square, Tight, Through, TopAndBottom, Behind, InFront };

/// Where an inline or floating object sits.
struct Object {
  ItemPath path;
  doc::StoryRef story;
  uint64_t offset = 0;
  geom::Rect rect;
  geom::Spin spin;
  /// The anchor point: the reference origin and the anchor y.
  geom::Point anchor;
  ObjectWrap wrap = ObjectWrap::Inline;
  bool text_box = false;
  /// Valid when `text_box`.
  uint32_t text_box_story = 0;
};

/// A record of a page item kept on the heap, so that the rare large kinds
/// (pictures, shapes, charts, objects) do not make every item as large as they are: a page
/// holds mostly paragraph pieces, rules and cells. Copies copy the record.
/// Reached through `item_as`.
template <typename T>
class Boxed {
 public:
  // Implicit, so that an item is made from the record as from the others.
  Boxed(T value) : m_value(std::make_unique<T>(std::move(value))) {}
  Boxed(const Boxed& other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  T* get() { return m_value.get(); }
  const T* get() const { return m_value.get(); }
  T& operator*() { return *m_value; }
  const T& operator*() const { return *m_value; }
  T* operator->() { return m_value.get(); }
  const T* operator->() const { return m_value.get(); }

 private:
  std::unique_ptr<T> m_value;
};

/// Everything that can stand on a page.
struct Placed {
  std::variant<Lines, Fill, Rule, Boxed<Picture>, Boxed<Shape>, Boxed<Graphic>, Group, Cell, Boxed<Object>> item;

  /// Moves the item by (dx, dy); sizes are unchanged; nothing is clamped.
  void translate(float dx, float dy);
  /// Turns the item a quarter turn about the origin (dir 1: (x, y) becomes
  /// (ax − y, ay + x); dir 2: (ax + y, ay − x)); dir 0 only translates.
  void turn(uint8_t dir, float ax, float ay);
  /// The rectangle a turned paragraph piece occupies; none for any other
  /// item or an empty or invalid line range.
  std::optional<geom::Rect> turned_bounds() const;
  /// A deep copy; shared layouts stay shared.
  Placed clone() const { return *this; }
};

/// The item's record when it is of kind `T`, else null.
template <typename T>
T* item_as(Placed& placed) {
  if constexpr (std::is_same_v<T, Picture> || std::is_same_v<T, Shape> || std::is_same_v<T, Graphic> ||
                std::is_same_v<T, Object>) {
    auto* boxed = std::get_if<Boxed<T>>(&placed.item);
    return boxed != nullptr ? boxed->get() : nullptr;
  } else {
    return std::get_if<T>(&placed.item);
  }
}
template <typename T>
const T* item_as(const Placed& placed) {
  return item_as<T>(const_cast<Placed&>(placed));
}

/// Calls `f` with the item's record (a boxed record unboxed), as
/// std::visit does.
template <typename F, typename P>
  requires std::is_same_v<std::remove_const_t<P>, Placed>
decltype(auto) visit_item(F&& f, P& placed) {
  return std::visit(
      [&](auto& held) -> decltype(auto) {
        if constexpr (requires { held.get(); }) return f(*held);
        else return f(held);
      },
      placed.item);
}

/// The rectangle of an item of a kind that has one (all but paragraph
/// pieces and rules); none for the others.
geom::Rect* rect_of(Placed& placed);
const geom::Rect* rect_of(const Placed& placed);

/// The vertical extent (top, bottom) of an item on its page.
std::pair<float, float> v_span(const Placed& placed);

/// One laid-out page.
struct Page {
  /// Body items in drawing order: page border rules and column separators
  /// first, then the content.
  std::vector<Placed> items;
  std::vector<Placed> header_items;
  std::vector<Placed> footer_items;
  /// Part ids of the header and footer stories shown on the page.
  std::optional<uint32_t> header;
  std::optional<uint32_t> footer;
  /// Index of the section the page belongs to.
  size_t section = 0;
  /// The body area; non-finite components are 0.
  geom::Rect body;
  /// Index of the first body block placed on the page.
  size_t first_block = 0;
  float w = 0;
  float h = 0;
  /// The comment margin added to the right of the page (0 without balloons).
  float markup_width = 0;
  uint32_t number = 0;

  /// The sum of the line counts of the page's paragraph pieces.
  uint64_t line_count() const;
};

/// The pages of a layout, each page shared by the layouts and the kept pass
/// states that show it, so that copying the list copies no page. Reading
/// goes through the const accessors; `edit` copies a page that another
/// list shares before handing it out, so a shared page never changes.
class PageList {
 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Page;
    using difference_type = std::ptrdiff_t;
    using pointer = const Page*;
    using reference = const Page&;
    const_iterator() = default;
    explicit const_iterator(std::vector<std::shared_ptr<Page>>::const_iterator at) : m_at(at) {}
    const Page& operator*() const { return **m_at; }
    const Page* operator->() const { return m_at->get(); }
    const Page& operator[](difference_type n) const { return *m_at[n]; }
    const_iterator& operator++() { ++m_at; return *this; }
    const_iterator operator++(int) { return const_iterator(m_at++); }
    const_iterator& operator--() { --m_at; return *this; }
    const_iterator operator--(int) { return const_iterator(m_at--); }
    const_iterator& operator+=(difference_type n) { m_at += n; return *this; }
    const_iterator& operator-=(difference_type n) { m_at -= n; return *this; }
    friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
    friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
    friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.m_at - b.m_at; }
    friend bool operator==(const const_iterator&, const const_iterator&) = default;
    friend auto operator<=>(const const_iterator&, const const_iterator&) = default;

   private:
    std::vector<std::shared_ptr<Page>>::const_iterator m_at;
  };
  using iterator = const_iterator;
  using value_type = Page;
  using size_type = size_t;

  size_t size() const noexcept { return m_pages.size(); }
  bool empty() const noexcept { return m_pages.empty(); }
  const Page& operator[](size_t i) const { return *m_pages[i]; }
  /// Page `i`; throws std::out_of_range past the end.
  const Page& at(size_t i) const { return *m_pages.at(i); }
  const Page& front() const { return *m_pages.front(); }
  const Page& back() const { return *m_pages.back(); }
  const_iterator begin() const { return const_iterator(m_pages.begin()); }
  const_iterator end() const { return const_iterator(m_pages.end()); }

  /// Page `i` to change: copied first when another list shares it.
  Page& edit(size_t i);
  Page& edit_back() { return edit(m_pages.size() - 1); }
  /// Frees the spare room of page `i`'s item lists when no other list
  /// shares the page (its content is unchanged). A page kept with the
  /// layout is done growing, and the room its lists grew by is otherwise
  /// kept as long as the page.
  void fit(size_t i);

  void push_back(Page page);
  void pop_back() { m_pages.pop_back(); }
  void clear() noexcept { m_pages.clear(); }
  void reserve(size_t n) { m_pages.reserve(n); }
  /// Drops the pages from `n` on, or adds empty pages up to `n`.
  void resize(size_t n);
  /// Appends pages [from, to) of `other`, sharing them.
  void append(const PageList& other, size_t from, size_t to);
  /// Makes page `i` the very page `j` of `other`.
  void share(size_t i, const PageList& other, size_t j) { m_pages[i] = other.m_pages[j]; }
  /// Page `i` itself, shared: while it is held so, no list changes it.
  std::shared_ptr<const Page> hold(size_t i) const { return m_pages[i]; }
  /// True when page `i` is the very page `j` of `other` (shared, so equal
  /// in everything).
  bool same_page(size_t i, const PageList& other, size_t j) const noexcept {
    return m_pages[i] == other.m_pages[j];
  }

 private:
  std::vector<std::shared_ptr<Page>> m_pages;
};

/// Where an object ended up (a copy of its `Object` item).
struct ObjectHit {
  doc::Pos pos;
  size_t page = 0;
  geom::Rect rect;
  geom::Spin spin;
  geom::Point anchor;
  ObjectWrap wrap = ObjectWrap::Inline;
  bool text_box = false;
  uint32_t text_box_story = 0;
};

/// The key of a paragraph in the index: its story and its path.
using IndexKey = std::pair<doc::StoryRef, doc::Path>;

/// The (page index, item index) of each of a paragraph's pieces in the page
/// bodies, in page order.
using IndexEntries = std::vector<std::pair<size_t, size_t>>;

/// (story, path) → where the paragraph's pieces stand. It is kept in
/// layers, each made from a run of pages and shared with the layouts whose
/// pages there are the very same pages, so that a layout that keeps the
/// pages of the one before indexes only the pages it adds.
class PageIndex {
 public:
  using Map = std::map<IndexKey, IndexEntries>;

  /// The paragraph's pieces; empty when it shows on no page.
  IndexEntries find(const IndexKey& key) const;
  bool contains(const IndexKey& key) const { return !find(key).empty(); }
  /// The paragraph's pieces; throws std::out_of_range when there are none.
  IndexEntries at(const IndexKey& key) const;
  /// Every paragraph's pieces in one map (for tests and reports, not for
  /// the caret's queries).
  Map all() const;
  /// The number of paragraphs indexed.
  size_t size() const { return all().size(); }
  /// Forgets the pages from `pages` on.
  void keep_before(size_t pages);
  /// Indexes pages [from, pages.size()); the pages from `from` on must not
  /// be indexed yet.
  void add(const PageList& pages, size_t from);
  /// Indexes pages [from, to) of `pages`, then takes the entries of pages
  /// [to, pages.size()) from `other`, whose pages there must be the very
  /// same pages at the same places; the pages from `from` on must not be
  /// indexed yet.
  void add(const PageList& pages, size_t from, size_t to, const PageIndex& other);
  /// Indexes `pages` into an empty index: the pages that are the very
  /// pages of `before` at the same places take their entries from `other`
  /// (the index of `before`), the others are indexed.
  void add_changed(const PageList& pages, const PageList& before, const PageIndex& other);

  /// The pieces of a run of pages, sorted by paragraph (story, then path)
  /// and within one paragraph in page order; the paths are kept end to end
  /// in one list. A few dozen bytes a piece, where a map would keep a node,
  /// a path and a list of entries for each paragraph.
  struct Flat {
    struct Entry {
      doc::StoryRef story;
      /// The paragraph's path: `path_len` indices from `path_at` of `paths`.
      uint32_t path_at = 0;
      uint32_t path_len = 0;
      uint32_t page = 0;
      uint32_t item = 0;
    };
    std::vector<Entry> entries;
    std::vector<uint32_t> paths;
    /// The path of `entry`.
    std::span<const uint32_t> path(const Entry& entry) const {
      return std::span<const uint32_t>(paths).subspan(entry.path_at, entry.path_len);
    }
  };

 private:
  /// Appends the entries of pages [from, to) of `other`.
  void take(const PageIndex& other, size_t from, size_t to);
  /// Joins neighbouring layers while there are too many.
  void bound(const PageList& pages);

  struct Layer {
    std::shared_ptr<const Flat> map;
    /// The layer's pages; entries of other pages are left out.
    size_t from = 0;
    size_t to = 0;
  };
  std::vector<Layer> m_layers;
};

/// The result of page layout.
struct DocLayout {
  PageList pages;
  PageIndex index;
  /// Wall-clock milliseconds of the whole layout.
  double ms = 0;
  /// Paragraph layouts made by the pass beyond those its balancing trials
  /// made (cache misses that count).
  uint64_t laid_out = 0;
  /// Rounds of the loops that filled the pages, beyond those of balancing
  /// trials: never more than a small multiple of what they placed.
  uint64_t steps = 0;

  /// The object anchored at `pos`: first on the preferred page, then on the
  /// others in ascending order; on a page the last drawn body item wins,
  /// then the header's, then the footer's. Groups are not searched.
  std::optional<ObjectHit> object(const doc::Pos& pos, size_t preferred_page) const;
};

/// Builds `layout.index` from the pages' body items.
void build_index(DocLayout& layout);

}  // namespace brivel::layout::page
