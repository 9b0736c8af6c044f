#pragma once
// The laid-out paragraph and what page layout hands to paragraph layout.
//
// How this works. Paragraph layout turns one paragraph into a `ParaLayout`:
// its text is cut into clusters (the units a line never splits: a grapheme
// of shaped text, a space, a tab, a break, an object), each with its glyphs
// and the index of its interned style (`StyleRun`). Side tables carry what
// drawing and hit testing need besides (notes, equations, ruby, atomic
// texts, enclosures, hidden ranges, bidi levels). Line breaking then adds
// the lines. Once built a `ParaLayout` never changes: the layout cache and
// every page item showing some of its lines share it read-only.
//
// Units: x in points from the left edge of the paragraph's box, y in points
// growing downwards in the paragraph's own frame (glyph offsets: y up from
// the baseline); text positions are UTF-8 byte offsets into the paragraph
// text.

#include "layout/fields/field_ctx.h"
#include "layout/fwd.h"

#include "doc/fwd.h"
#include "doc/object/float.h"
#include "doc/props/tab_stop.h"
#include "doc/style/numbering.h"
#include "doc/style/resolved.h"
#include "fonts/face.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace brivel::doc {
struct TableStyleProps;
class ResolveCache;
}

namespace brivel::layout::para {

class FormatTable;

/// A byte range [first, second) of a text.
using TextRange = std::pair<uint64_t, uint64_t>;
/// A run's resolved character format, shared between the styles and
/// clusters that use it.
using SharedChar = std::shared_ptr<const doc::ResolvedChar>;

/// A paragraph's resolved format, shared between the laid-out paragraphs
/// whose formats are equal (`FormatTable::intern_para`). Reads as a pointer
/// that is never null: an empty one reads as the default format. Equal
/// when the formats are equal.
class SharedPara {
 public:
  SharedPara() = default;
  SharedPara(doc::ResolvedPara value) : m_value(std::make_shared<const doc::ResolvedPara>(std::move(value))) {}
  explicit SharedPara(std::shared_ptr<const doc::ResolvedPara> value) : m_value(std::move(value)) {}

  const doc::ResolvedPara& operator*() const { return m_value ? *m_value : fallback(); }
  const doc::ResolvedPara* operator->() const { return &**this; }
  /// The format to change, for paragraphs made by hand: from here on this
  /// one holds a copy of its own, so no other paragraph sees the change.
  doc::ResolvedPara& edit() {
    auto own = std::make_shared<doc::ResolvedPara>(**this);
    doc::ResolvedPara& format = *own;
    m_value = std::move(own);
    return format;
  }
  /// The shared record itself; null for an empty one.
  const doc::ResolvedPara* shared() const { return m_value.get(); }

  friend bool operator==(const SharedPara& a, const SharedPara& b) { return *a == *b; }

 private:
  static const doc::ResolvedPara& fallback();
  std::shared_ptr<const doc::ResolvedPara> m_value;
};

/// What a cluster is. The numbers are stored codes: line breaking and bidi
/// ordering keep sets of kinds as bit masks (1 << code).
enum class ClusterKind : uint8_t {
  Text = 0,
  /// Text beginning with U+0020 or U+3000.
  Space = 1,
  Tab = 2,
  /// LF or CR.
  LineBreak = 3,
  /// U+000C.
  PageBreak = 4,
  /// U+000E.
  ColumnBreak = 5,
  /// An inline object; `Cluster::object` is its index in the paragraph.
  Object = 6,
  /// Zero width: hidden text, a soft hyphen, markers.
  Invisible = 7,
};

/// The bit of a kind in a set of kinds.
constexpr uint8_t kind_bit(ClusterKind kind) { return uint8_t(1u << uint8_t(kind)); }

/// Where a cluster's glyphs are kept (`GlyphStore`).
enum class GlyphForm : uint8_t {
  /// The cluster draws nothing.
  None = 0,
  /// One glyph at the cluster's left edge on the baseline; `Cluster::glyph`
  /// is its id. Most clusters of shaped text are this.
  One = 1,
  /// Any other glyphs; `Cluster::glyph` indexes `GlyphStore::spans`.
  Table = 2,
};

/// `Cluster::len` of a cluster whose text is too long for its record; its
/// end is kept by the glyph store (`GlyphStore::end_of`).
inline constexpr uint8_t LONG_CLUSTER = 255;

/// One unit a line never splits. There is one per grapheme of a paragraph,
/// so the record is kept to 16 bytes: offsets are 32 bits (a paragraph's
/// text and objects stay far below 4 GiB), the text's length one byte (the
/// few longer clusters, such as field results and hidden runs, keep their
/// end in the glyph store), a lone glyph at the cluster's origin is kept in
/// the record itself, the kind and flags share one byte, and what only
/// objects and ruby bases carry (`ClusterExtent`) is kept beside the
/// clusters. Glyphs and the end are read through `GlyphStore`.
struct Cluster {
  /// Start of the byte range in the paragraph text; the end is
  /// `GlyphStore::end_of`.
  uint32_t start = 0;
  /// Advance in points (snapped to the character grid; rewritten for tabs).
  float width = 0;
  /// By `glyphs`: nothing, the glyph id, or the index of the glyph span.
  uint32_t glyph = 0;
  /// Index into the paragraph's styles.
  uint16_t style = 0;
  /// Bytes of text, or `LONG_CLUSTER`. Set with `GlyphStore::set_range`.
  uint8_t len = 0;
  ClusterKind kind : 3 = ClusterKind::Text;
  GlyphForm glyphs : 2 = GlyphForm::None;
  /// A line may break after this cluster.
  bool brk : 1 = false;
  /// The cluster is a lone "." or "," (decimal tab alignment).
  bool lone_punct : 1 = false;
  friend bool operator==(const Cluster&, const Cluster&) = default;
};
static_assert(sizeof(Cluster) == 16);

/// What a cluster carries besides its record: the object index of an
/// `Object` cluster and the height of an object or a ruby base. A cluster
/// without one has object 0 and ascent and descent 0.
struct ClusterExtent {
  /// Index of the cluster.
  uint32_t cluster = 0;
  /// For `Object`: the index of the paragraph's inline object; else 0.
  uint32_t object = 0;
  /// Points; for a picture its height and 0, for an equation its own, for a
  /// ruby base the height of the ruby text above its baseline.
  float ascent = 0;
  float descent = 0;
  friend bool operator==(const ClusterExtent&, const ClusterExtent&) = default;
};

/// One positioned glyph, in points: x from its cluster's left edge, y from
/// the baseline, positive upwards.
struct Glyph {
  /// Glyph id in the face of the cluster's style.
  uint32_t id = 0;
  float x = 0;
  float y = 0;
  friend bool operator==(const Glyph&, const Glyph&) = default;
};

/// A range [first, end) of `GlyphStore::table`.
struct GlyphSpan {
  uint32_t first = 0;
  uint32_t end = 0;
  friend bool operator==(const GlyphSpan&, const GlyphSpan&) = default;
};

/// The glyphs of one cluster as read: none, its lone glyph, or its range of
/// the table. Holds its lone glyph itself, so it stays valid when copied.
class ClusterGlyphs {
 public:
  ClusterGlyphs() = default;
  explicit ClusterGlyphs(Glyph one) : m_one(one), m_size(1), m_inline(true) {}
  ClusterGlyphs(const Glyph* data, size_t size) : m_data(data), m_size(size) {}

  const Glyph* begin() const { return m_inline ? &m_one : m_data; }
  const Glyph* end() const { return begin() + m_size; }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  const Glyph& operator[](size_t i) const { return begin()[i]; }

 private:
  Glyph m_one;
  const Glyph* m_data = nullptr;
  size_t m_size = 0;
  bool m_inline = false;
};

/// The glyphs of a paragraph's clusters. A cluster of one glyph at its
/// origin (nearly every cluster of plain text) keeps the glyph id in its
/// record; the glyphs of every other cluster are a span of `table()`. The
/// store also keeps the end of every cluster too long for its record.
/// Most paragraphs have neither, so the lists are kept in one record on the
/// heap, made when the first of them gets an entry: an empty store is one
/// null pointer. Copies copy the lists.
class GlyphStore {
 public:
  GlyphStore() = default;
  GlyphStore(const GlyphStore& other) : m_lists(other.m_lists ? std::make_unique<Lists>(*other.m_lists) : nullptr) {}
  GlyphStore(GlyphStore&&) noexcept = default;
  GlyphStore& operator=(const GlyphStore& other) {
    if (this != &other) m_lists = other.m_lists ? std::make_unique<Lists>(*other.m_lists) : nullptr;
    return *this;
  }
  GlyphStore& operator=(GlyphStore&&) noexcept = default;
  ~GlyphStore() = default;

  /// The glyphs of the clusters not kept in their record, end to end.
  const std::vector<Glyph>& table() const { return m_lists ? m_lists->table : no_lists().table; }
  /// The span of `table()` of each such cluster, by `Cluster::glyph`.
  const std::vector<GlyphSpan>& spans() const { return m_lists ? m_lists->spans : no_lists().spans; }
  /// (start, end) of the clusters of `LONG_CLUSTER` length, by start. The
  /// clusters of a list never overlap, so the start names one; an entry
  /// left by a cluster taken back is replaced by the next cluster given
  /// that start.
  const std::vector<std::pair<uint32_t, uint32_t>>& long_ends() const {
    return m_lists ? m_lists->long_ends : no_lists().long_ends;
  }

  /// The end of the byte range of `c`.
  uint32_t end_of(const Cluster& c) const { return c.len != LONG_CLUSTER ? c.start + c.len : long_end(c.start); }
  /// Gives `c` the byte range [start, end).
  void set_range(Cluster& c, uint64_t start, uint64_t end) {
    c.start = uint32_t(start);
    const uint32_t e = uint32_t(end);
    if (e >= c.start && e - c.start < LONG_CLUSTER) c.len = uint8_t(e - c.start);
    else set_long_end(c, e);
  }

  /// The glyphs of `c`.
  ClusterGlyphs of(const Cluster& c) const {
    switch (c.glyphs) {
      case GlyphForm::One: return ClusterGlyphs(Glyph{.id = c.glyph});
      case GlyphForm::Table:
        if (m_lists && c.glyph < m_lists->spans.size()) {
          const GlyphSpan s = m_lists->spans[c.glyph];
          const std::vector<Glyph>& table = m_lists->table;
          if (s.first <= s.end && s.end <= table.size()) return ClusterGlyphs(table.data() + s.first, s.end - s.first);
        }
        return {};
      case GlyphForm::None: break;
    }
    return {};
  }
  /// Gives `c` the glyphs `glyphs`: in its record when it is one glyph at
  /// the origin (bit for bit, so reading it back gives the same values),
  /// else appended to the table.
  void assign(Cluster& c, std::span<const Glyph> glyphs) {
    if (glyphs.size() == 1 && std::bit_cast<uint32_t>(glyphs[0].x) == 0 && std::bit_cast<uint32_t>(glyphs[0].y) == 0) {
      c.glyphs = GlyphForm::One;
      c.glyph = glyphs[0].id;
    } else {
      assign_other(c, glyphs);
    }
  }
  /// Gives `c` the glyphs `glyphs`, always in the table, so that the
  /// glyphs of clusters given one after another follow each other there.
  void assign_table(Cluster& c, std::span<const Glyph> glyphs);
  /// The glyphs of `c`, to change in place: a glyph kept in the record
  /// moves to the table first.
  std::span<Glyph> edit(Cluster& c);
  /// The number of glyphs of `c`.
  size_t count(const Cluster& c) const { return of(c).size(); }

  /// How far the table and spans were filled, to take back what was added
  /// after it (`truncate`).
  struct Mark {
    size_t table = 0;
    size_t spans = 0;
  };
  Mark mark() const { return {table().size(), spans().size()}; }
  void truncate(Mark m);
  /// Gives back the room the table and the spans hold past their size once
  /// it is more than a sixteenth of them, and the heap record when no list
  /// holds anything. What the store reads is unchanged.
  void fit();
  /// The bytes the lists hold on the heap, about (their room, without the
  /// record itself).
  size_t heap_bytes() const {
    return m_lists ? m_lists->table.capacity() * sizeof(Glyph) + m_lists->spans.capacity() * sizeof(GlyphSpan) : 0;
  }

  /// Equal when the lists are, however they are kept.
  friend bool operator==(const GlyphStore& a, const GlyphStore& b) {
    return a.table() == b.table() && a.spans() == b.spans() && a.long_ends() == b.long_ends();
  }

 private:
  struct Lists {
    std::vector<Glyph> table;
    std::vector<GlyphSpan> spans;
    std::vector<std::pair<uint32_t, uint32_t>> long_ends;
  };
  static const Lists& no_lists();
  /// The lists, to change: the record is made when there is none yet.
  Lists& lists() {
    if (!m_lists) m_lists = std::make_unique<Lists>();
    return *m_lists;
  }
  uint32_t long_end(uint32_t start) const;
  void set_long_end(Cluster& c, uint32_t end);
  void assign_other(Cluster& c, std::span<const Glyph> glyphs);

  std::unique_ptr<Lists> m_lists;
};
static_assert(sizeof(GlyphStore) == sizeof(void*));

/// One interned text style: a format drawn with one face at one size.
struct StyleRun {
  fonts::FaceRef face;
  SharedChar format;
  /// Effective size in points: × 0.65 for super- and subscript, × 0.8 more
  /// for the small-caps form.
  float size = 0;
  /// The face's line metrics scaled to `size`, points.
  float ascent = 0;
  float descent = 0;
  /// Baseline shift in points, positive upwards.
  float shift = 0;
  bool synthetic_bold = false;
  bool synthetic_italic = false;
};

/// A paragraph's interned styles, shared between the laid-out paragraphs
/// whose lists are equal (`FormatTable::intern_styles`). Reads as a
/// constant vector; an empty one reads as no styles.
class SharedStyles {
 public:
  SharedStyles() = default;
  SharedStyles(std::vector<StyleRun> styles) {
    if (styles.empty()) return;
    if (styles.capacity() > styles.size() + styles.size() / 16) styles.shrink_to_fit();
    m_value = std::make_shared<const std::vector<StyleRun>>(std::move(styles));
  }
  explicit SharedStyles(std::shared_ptr<const std::vector<StyleRun>> styles) : m_value(std::move(styles)) {}

  size_t size() const { return m_value ? m_value->size() : 0; }
  bool empty() const { return size() == 0; }
  const StyleRun& operator[](size_t i) const { return (*m_value)[i]; }
  /// As std::vector::at: throws std::out_of_range past the end.
  const StyleRun& at(size_t i) const {
    if (i >= size()) throw std::out_of_range("style index");
    return (*m_value)[i];
  }
  const StyleRun* data() const { return m_value ? m_value->data() : nullptr; }
  const StyleRun* begin() const { return data(); }
  const StyleRun* end() const { return data() + size(); }
  const StyleRun& back() const { return m_value->back(); }
  operator std::span<const StyleRun>() const { return {data(), size()}; }
  /// The list to change, for paragraphs made by hand: from here on this
  /// one holds a copy of its own.
  std::vector<StyleRun>& edit() {
    auto own = m_value ? std::make_shared<std::vector<StyleRun>>(*m_value) : std::make_shared<std::vector<StyleRun>>();
    std::vector<StyleRun>& list = *own;
    m_value = std::move(own);
    return list;
  }
  /// The shared list itself; null for an empty one.
  const std::vector<StyleRun>* shared() const { return m_value.get(); }

 private:
  std::shared_ptr<const std::vector<StyleRun>> m_value;
};

/// Why a line ended.
enum class LineEnd : uint8_t {
  Wrapped = 0,
  LineBreak = 1,
  PageBreak = 2,
  ColumnBreak = 3,
  /// The paragraph's last line, also the empty line after a trailing break.
  ParaEnd = 4,
};

/// An optional value kept on the heap: a laid-out paragraph keeps what only
/// a few paragraphs have this way, so that the others pay a pointer for it.
/// Reads as std::optional does; copies copy the value.
template <typename T>
class HeapOptional {
 public:
  HeapOptional() = default;
  HeapOptional(std::optional<T> value) { *this = std::move(value); }
  HeapOptional(const HeapOptional& other) : m_value(other.m_value ? std::make_unique<T>(*other.m_value) : nullptr) {}
  HeapOptional(HeapOptional&&) noexcept = default;
  HeapOptional& operator=(const HeapOptional& other) {
    if (this != &other) m_value = other.m_value ? std::make_unique<T>(*other.m_value) : nullptr;
    return *this;
  }
  HeapOptional& operator=(HeapOptional&&) noexcept = default;
  HeapOptional& operator=(std::optional<T> value) {
    m_value = value ? std::make_unique<T>(std::move(*value)) : nullptr;
    return *this;
  }
  ~HeapOptional() = default;

  bool has_value() const { return m_value != nullptr; }
  explicit operator bool() const { return has_value(); }
  T& operator*() { return *m_value; }
  const T& operator*() const { return *m_value; }
  T* operator->() { return m_value.get(); }
  const T* operator->() const { return m_value.get(); }
  void reset() { m_value.reset(); }

  /// Equal as std::optional is: both empty, or both holding equal values.
  friend bool operator==(const HeapOptional& a, const HeapOptional& b) {
    return a.has_value() == b.has_value() && (!a.has_value() || *a == *b);
  }

 private:
  std::unique_ptr<T> m_value;
};

/// A cluster's visual placement on a reordered line.
struct VisCl {
  /// Left edge after reordering.
  float x = 0;
  float w = 0;
  /// Bidi level; odd is right-to-left.
  uint8_t level = 0;
  friend bool operator==(const VisCl&, const VisCl&) = default;
};

/// The hyphen drawn after a line broken at a hyphenation point.
struct HyphenMark {
  uint32_t glyph = 0;
  uint16_t style = 0;
  /// Points.
  float advance = 0;
  friend bool operator==(const HyphenMark&, const HyphenMark&) = default;
};

/// What few lines have: kept in one record beside the line, so that the
/// others pay one pointer for all of it.
struct LineSides {
  /// The line's x positions (`ParaLayout::xs`) when they are not the sums
  /// of its clusters' widths; empty when they are (or the line has none).
  std::vector<float> xs;
  /// Tabs on this line drawn with a leader: (cluster index, leader).
  std::vector<std::pair<uint64_t, doc::TabLeader>> leaders;
  /// One per cluster of the line in logical order; empty when the line
  /// needs no reordering.
  std::vector<VisCl> vis;
  std::optional<HyphenMark> hyphen;
  friend bool operator==(const LineSides&, const LineSides&) = default;
};

/// One line of a paragraph.
///
/// Its x positions are one entry per cluster of the line in logical order
/// and one at the end: final left edges (visual ones when reordered); the
/// last entry is the line's end. They are read through `ParaLayout::xs`.
/// Most lines place each cluster right after the one before, so their
/// positions are the first one plus the widths of the clusters before:
/// such a line keeps only its first and last entry, and the rest are added
/// up again when read, in the same order, giving the same values bit for
/// bit. Any other line keeps all of them (`LineSides::xs`).
struct Line {
  /// Range of cluster indexes (a paragraph's clusters and text stay far
  /// below 4 GiB, as the clusters' own offsets do).
  uint32_t cl_start = 0;
  uint32_t cl_end = 0;
  /// Byte range of the line's text (`text_len` for both when empty).
  uint32_t start = 0;
  uint32_t end = 0;
  float top = 0;
  float height = 0;
  float baseline = 0;
  /// The horizontal span the line was laid out in.
  float left = 0;
  float right = 0;
  /// With `summed_xs`: the first and last x position.
  float first_x = 0;
  float last_x = 0;
  /// The row still had free spans after this line's span.
  bool more_in_row : 1 = false;
  /// The paragraph is right-to-left.
  bool rtl : 1 = false;
  /// The x positions are `first_x`, sums of the clusters' widths, and
  /// `last_x` (see above); otherwise they are `sides().xs`.
  bool summed_xs : 1 = false;
  LineEnd brk = LineEnd::ParaEnd;
  /// The alignment the line was laid out with.
  doc::Align align = doc::Align::Left;

  /// Leaders, reordering, the hyphen and x positions kept whole; all empty
  /// when the line has none.
  const LineSides& sides() const { return m_sides ? *m_sides : no_sides(); }
  /// The same, to change: made when the line has none yet.
  LineSides& sides_mut() {
    if (!m_sides) m_sides = LineSides{};
    return *m_sides;
  }
  /// The line has x positions (a line of a laid-out paragraph always has).
  bool has_xs() const { return summed_xs || !sides().xs.empty(); }
  /// The first and the last x position; the line must have them.
  float front_x() const { return summed_xs ? first_x : sides().xs.front(); }
  float back_x() const { return summed_xs ? last_x : sides().xs.back(); }
  /// Keeps `xs` as the line's x positions: as its first and last entry
  /// when the others are the sums of the widths of `clusters` (bit for bit,
  /// see above), else whole.
  void keep_xs(std::span<const float> xs, std::span<const Cluster> clusters);
  /// Keeps `xs` whole (lines made by hand).
  void set_xs(std::vector<float> xs);
  /// Drops the side record when it holds nothing and gives each of its
  /// lists no more room than it holds.
  void fit_sides();

  friend bool operator==(const Line&, const Line&) = default;

 private:
  static const LineSides& no_sides();
  HeapOptional<LineSides> m_sides;
};

/// The x positions of a line, as `ParaLayout::xs` reads them: the kept
/// list, or the sums worked out into the view's own room. Holds pointers
/// into the paragraph or itself, so it is neither copied nor moved.
class LineXs {
 public:
  LineXs(const Line& line, std::span<const Cluster> clusters);
  LineXs(const LineXs&) = delete;
  LineXs& operator=(const LineXs&) = delete;

  const float* begin() const { return m_data; }
  const float* end() const { return m_data + m_size; }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  float operator[](size_t i) const { return m_data[i]; }
  float front() const { return m_data[0]; }
  float back() const { return m_data[m_size - 1]; }
  std::span<const float> span() const { return {m_data, m_size}; }
  std::vector<float> vec() const { return {begin(), end()}; }

 private:
  static constexpr size_t INLINE = 64;
  const float* m_data = nullptr;
  size_t m_size = 0;
  std::array<float, INLINE> m_inline;
  std::vector<float> m_heap;
};

/// One run of a list label: its text, glyph range and style.
struct LabelRun {
  uint16_t style = 0;
  std::string text;
  /// Range of the label's `glyphs`.
  uint32_t glyph_start = 0;
  uint32_t glyph_end = 0;
  friend bool operator==(const LabelRun&, const LabelRun&) = default;
};

/// The list label of a paragraph's first line.
struct Label {
  /// The label's glyphs in visual order, x from the label's left edge, so
  /// a run is one range of them.
  std::vector<Glyph> glyphs;
  std::vector<LabelRun> runs;
  /// Written by line breaking.
  float x = 0;
  float width = 0;
  /// Written by line breaking.
  float height = 0;
  uint16_t style = 0;
  friend bool operator==(const Label&, const Label&) = default;
};

/// An area lines must avoid, in the paragraph's frame.
struct Exclusion {
  float top = 0;
  float bottom = 0;
  float left = 0;
  float right = 0;
  /// No text beside it at all.
  bool top_bottom = false;
  /// The exact occupied intervals, when the object wraps tightly.
  std::shared_ptr<const Contour> contour;
  /// Which sides text may use.
  doc::WrapText side = doc::WrapText::BothSides;
  /// Not an area but the frame's right edge: the rows whose text starts
  /// at a byte offset from `from` up to `to` end at `left`, however narrow
  /// that leaves them (a paragraph going on into a column of another
  /// width); `top` and `bottom` play no part.
  bool edge = false;
  uint32_t from = 0;
  uint32_t to = 0;
  friend bool operator==(const Exclusion&, const Exclusion&) = default;
};

/// The drop cap of a paragraph.
struct DropCap {
  bool present = false;
  /// Clusters at the start of the paragraph that form the dropped letter.
  uint64_t clusters = 0;
  /// Lines it spans.
  uint8_t lines = 0;
  /// The width it takes from those lines: the letter's width plus 0.3 × the
  /// base font size.
  float width = 0;
  /// The width of the letter's glyphs alone.
  float letter_width = 0;
  friend bool operator==(const DropCap&, const DropCap&) = default;
};

/// A proofing mark: a byte range and whether it is a grammar issue. The
/// offsets are 32 bits, as the clusters' are.
struct ProofMark {
  uint32_t start = 0;
  uint32_t end = 0;
  bool grammar = false;
  friend bool operator==(const ProofMark&, const ProofMark&) = default;
};

/// A paragraph's proofing marks. Most paragraphs of a proofed document have
/// one or two, so the list is one pointer to a block that holds its own
/// length (in the first entry's `start`) before the marks, and no spare
/// room; no marks is a null pointer. Copies copy the marks.
class ProofMarks {
 public:
  ProofMarks() = default;
  ProofMarks(const std::vector<ProofMark>& marks) { assign(marks); }
  ProofMarks(std::initializer_list<ProofMark> marks) { assign({marks.begin(), marks.size()}); }
  ProofMarks(const ProofMarks& other) { assign({other.begin(), other.size()}); }
  ProofMarks(ProofMarks&&) noexcept = default;
  ProofMarks& operator=(const ProofMarks& other) {
    if (this != &other) assign({other.begin(), other.size()});
    return *this;
  }
  ProofMarks& operator=(ProofMarks&&) noexcept = default;
  ~ProofMarks() = default;

  size_t size() const { return m_block ? m_block[0].start : 0; }
  bool empty() const { return m_block == nullptr; }
  const ProofMark* begin() const { return m_block ? m_block.get() + 1 : nullptr; }
  const ProofMark* end() const { return begin() + size(); }
  const ProofMark& operator[](size_t i) const { return begin()[i]; }

  friend bool operator==(const ProofMarks& a, const ProofMarks& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  void assign(std::span<const ProofMark> marks) {
    if (marks.empty()) {
      m_block.reset();
      return;
    }
    auto block = std::make_unique<ProofMark[]>(marks.size() + 1);
    block[0].start = uint32_t(marks.size());
    std::copy(marks.begin(), marks.end(), block.get() + 1);
    m_block = std::move(block);
  }
  std::unique_ptr<ProofMark[]> m_block;
};
static_assert(sizeof(ProofMarks) == sizeof(void*));

/// A cluster whose drawn text is not the paragraph text (field results,
/// note marks).
struct Atomic {
  uint64_t cluster = 0;
  std::string text;
  /// Per glyph of the cluster, the byte range of `text` it shows.
  std::vector<TextRange> ranges;
  friend bool operator==(const Atomic&, const Atomic&) = default;
};

/// The shape drawn around enclosed characters.
struct Enclosure {
  /// Index of the overstrike cluster.
  uint64_t cluster = 0;
  /// Offset of the shape from the cluster's left edge.
  float dx = 0;
  /// Height of the shape's top edge above the baseline.
  float top = 0;
  float width = 0;
  float height = 0;
  /// Outline width.
  float stroke = 0;
  /// 1 square, 2 circle, 3 triangle, 4 diamond.
  uint8_t shape = 0;
  friend bool operator==(const Enclosure&, const Enclosure&) = default;
};

/// One glyph of a ruby text.
struct RubyGlyph {
  uint16_t style = 0;
  uint32_t id = 0;
  float x = 0;
  float y = 0;
  friend bool operator==(const RubyGlyph&, const RubyGlyph&) = default;
};

/// A laid-out phonetic guide over a base cluster.
struct RubyLayout {
  std::vector<RubyGlyph> glyphs;
  std::string text;
  /// Per glyph, the byte range of its cluster in `text`.
  std::vector<TextRange> ranges;
  /// Index of the base cluster.
  uint64_t base = 0;
  /// Points.
  float raise = 0;
  friend bool operator==(const RubyLayout&, const RubyLayout&) = default;
};

/// What only some laid-out paragraphs have: kept in one record beside the
/// paragraph, so that the others pay one pointer for all of it.
struct ParaSides {
  DropCap drop;
  /// By ascending cluster index, one per cluster that has one.
  std::vector<ClusterExtent> extents;
  /// (last cluster of a note reference mark, note id).
  std::vector<std::pair<uint64_t, uint32_t>> notes;
  /// Sorted, without duplicates: a hyphen may follow each of these clusters.
  std::vector<uint32_t> hyphens;
  /// Bidi embedding level of every byte of the text.
  std::vector<uint8_t> levels;
  /// (object index, laid-out equation).
  std::vector<std::pair<uint64_t, std::shared_ptr<const math::MathLayout>>> equations;
  std::vector<RubyLayout> rubies;
  /// (cluster index, justification) of display equations.
  std::vector<std::pair<uint64_t, uint8_t>> displays;
  /// Byte ranges of hidden text, merged.
  std::vector<TextRange> hidden;
  std::vector<Atomic> atomics;
  std::vector<Enclosure> enclosures;
  friend bool operator==(const ParaSides&, const ParaSides&) = default;
};

/// A laid-out paragraph.
struct ParaLayout {
  SharedPara para;
  SharedStyles styles;
  GlyphStore glyphs;
  /// In logical order.
  std::vector<Cluster> clusters;
  /// Top to bottom; several lines can share a row (`more_in_row`).
  std::vector<Line> lines;
  ProofMarks issues;
  HeapOptional<Label> label;
  /// The paragraph text length in bytes. A paragraph's text stays far
  /// below 2 GiB (the clusters' offsets are 32 bits), so it shares its
  /// word with the flag below, keeping the record to 120 bytes.
  uint32_t text_len : 31 = 0;
  /// A field result depends on the page the paragraph was laid out for.
  bool page_fields : 1 = false;
  /// The bottom of the lowest line.
  float height = 0;

  /// The object index and height of cluster `index` (zeros when it has
  /// none).
  ClusterExtent extent(uint64_t index) const;
  /// The x positions of `line`, one of this paragraph's lines (see `Line`).
  LineXs xs(const Line& line) const { return LineXs(line, clusters); }

  /// The drop cap, extents, notes, hyphens, levels, equations, rubies,
  /// display equations, hidden ranges, atomic texts and enclosures; all
  /// empty when the paragraph has none.
  const ParaSides& sides() const { return m_sides ? *m_sides : no_sides(); }
  /// The same, to change: made when the paragraph has none yet.
  ParaSides& sides_mut() {
    if (!m_sides) m_sides = ParaSides{};
    return *m_sides;
  }
  /// Drops the side record when it holds nothing and gives each of its
  /// lists no more room than it holds.
  void fit_sides();

  ParaLayout();
  ParaLayout(const ParaLayout&);
  ParaLayout(ParaLayout&&) noexcept;
  ParaLayout& operator=(const ParaLayout&);
  ParaLayout& operator=(ParaLayout&&) noexcept;
  ~ParaLayout();

 private:
  static const ParaSides& no_sides();
  HeapOptional<ParaSides> m_sides;
};
static_assert(sizeof(ParaLayout) <= 120);

/// The section's document grid, copied into each environment.
struct Grid {
  /// The section has a document grid (line pitch applies).
  bool on = false;
  float line_pitch = 0;
  /// A character grid applies.
  bool chars = false;
  float char_pitch = 0;
  /// The font size of the "Normal" style.
  float base_size = 0;
  /// Every text cluster snaps, not only East Asian ones.
  bool snap_to_chars = false;
  friend bool operator==(const Grid&, const Grid&) = default;

  /// The grid as a cache key: the pitches as raw bits, 0 for a part that
  /// is off (an enabled pitch is at least 1), so two grids that lay out
  /// alike give the same key.
  struct Key {
    uint32_t line_pitch = 0;
    uint32_t char_pitch = 0;
    uint32_t base_size = 0;
    bool snap_to_chars = false;
    friend bool operator==(const Key&, const Key&) = default;
    friend auto operator<=>(const Key&, const Key&) = default;
  };
  Key key() const {
    return Key{on ? std::bit_cast<uint32_t>(line_pitch) : 0u, chars ? std::bit_cast<uint32_t>(char_pitch) : 0u,
               std::bit_cast<uint32_t>(base_size), snap_to_chars};
  }
};

/// The proofing options handed unchanged to the paragraph's proofing.
struct ProofOptions {
  uint8_t flag = 0;
  std::array<uint8_t, 3> options{};
  friend bool operator==(const ProofOptions&, const ProofOptions&) = default;
};

/// What page layout hands to paragraph layout for one call; never kept.
struct ParaEnv {
  /// The list label text and its level; none for paragraphs outside lists.
  std::optional<std::pair<std::string, doc::Level>> label;
  Grid grid;
  /// Never null while a paragraph is laid out.
  const doc::Document* doc = nullptr;
  fields::FieldCtx fields;
  std::vector<Exclusion> exclusions;
  /// The enclosing table's style, when there is one.
  const doc::TableStyleProps* table_style = nullptr;
  /// Names `table_style`'s formatting for `styles` (equal keys, equal
  /// formatting).
  uint64_t table_style_key = 0;
  /// Resolved styles kept across the paragraphs of a layout; none: each
  /// paragraph resolves its styles alone.
  doc::ResolveCache* styles = nullptr;
  /// Run formats shared with the other paragraphs of the layout; none: the
  /// paragraph keeps its own.
  FormatTable* formats = nullptr;
  /// None: no proofing.
  std::optional<ProofOptions> proof;
  /// Available text width in points, before paragraph indents.
  float width = 0;
  /// Handed unchanged to equation layout.
  uint32_t math_value = 0;
  /// Hidden text is laid out as visible text.
  bool show_hidden = false;
  /// Fields show their codes instead of their results.
  bool show_codes = false;
  /// Text of tracked deletions is treated as hidden.
  bool hide_deleted = false;

  ParaEnv();
  ParaEnv(const ParaEnv&);
  ParaEnv(ParaEnv&&) noexcept;
  ParaEnv& operator=(const ParaEnv&);
  ParaEnv& operator=(ParaEnv&&) noexcept;
  ~ParaEnv();
};

}  // namespace brivel::layout::para
