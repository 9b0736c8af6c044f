/*
 * Draws the lines of a laid out paragraph. `lines` makes one `Ctx` and, for each line, sets its x
 * positions and `Geometry` and runs the passes in a fixed order: backgrounds, text in reading
 * order, then proofing lines, objects, enclosures, rubies and formatting marks over it. Tab
 * leaders and equations wait in a queue that `take_inline` fills and the text passes empty, so it
 * must be filled before `runs`. `last_text` tells `hyphen` which run to join. Layout positions are
 * relative to the paragraph and become output positions by adding ox and oy, with y growing
 * downward. The functions at the end are helpers for runs, outlines and equations.
 */
#include "layout/display/line_draws.h"

#include "layout/display/item_draws.h"
#include "layout/display/shape_draws.h"
#include "layout/math/math_layout.h"
#include "layout/para/para_layout.h"
#include "layout/para/queries.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/section/section_props.h"
#include "fonts/font_db.h"
#include "fonts/word.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>

namespace brivel::layout::display {

namespace {

using para::Cluster;
using para::ClusterKind;
using para::Line;
using para::ParaLayout;
using para::StyleRun;

constexpr Rgb BLACK{0, 0, 0};
constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb COMMENT_SHADING{239, 227, 247};
// Indexed by author number modulo the count, so a seventh author gets the first colour again.
constexpr std::array<Rgb, 6> AUTHOR_COLORS = {
    Rgb{176, 30, 143}, Rgb{30, 110, 176}, Rgb{46, 139, 62}, Rgb{192, 90, 16}, Rgb{112, 60, 176}, Rgb{14, 124, 134}};
constexpr Rgb MOVED{26, 127, 55};
constexpr Rgb SPELLING{224, 36, 36};
constexpr Rgb GRAMMAR{43, 87, 192};
constexpr Rgb MARK_LINE{96, 96, 96};
constexpr float MARK_LINE_WIDTH = 0.5f;
constexpr float DEFAULT_MARK_SIZE = 11;
/// Automatic text turns white on shading darker than this luminance.
constexpr float DARK_LUMINANCE = 100;
// Bounds the glyphs of a single leader, however wide its tab is.
constexpr size_t MAX_LEADER_GLYPHS = 2000;
// The face that `mark_text_width` measures labels with.
constexpr std::string_view INTERFACE_FACE = "Source Sans 3";

bool finite(float v) { return std::isfinite(v); }
// Zero in place of NaN and infinities, so that they do not reach a rectangle.
float fin(float v) { return finite(v) ? v : 0.0f; }

// Vertical measures of the line being drawn, with oy already added to all but the height. `bottom`
// is `top` plus `height`.
struct Geometry {
  float top = 0;
  float baseline = 0;
  float bottom = 0;
  float height = 0;
};

/// The x extent [x0, x1] of a cluster on its line, in paragraph coordinates.
/// `xs` are the line's x positions.
std::pair<float, float> extent(const Line& line, std::span<const float> xs, uint64_t ci) {
  // The index is unsigned, so a cluster before the line would wrap to a huge number instead of
  // turning negative.
  if (ci < line.cl_start) return {0, 0};
  const uint64_t i = ci - line.cl_start;
  const std::vector<para::VisCl>& vis = line.sides().vis;
  // A line with a visual order has its own x and width for each cluster; the plain positions are
  // used just without one.
  if (!vis.empty()) {
    if (i >= vis.size()) return {0, 0};
    return {vis[i].x, vis[i].x + vis[i].w};
  }
  if (i >= xs.size()) return {0, 0};
  const float x0 = xs[i];
  // A cluster ends where the next begins: with positions 0, 8 and 15, cluster 1 covers 8 to 15.
  // The last position has no successor and gives a width of zero.
  return {x0, i + 1 < xs.size() ? xs[i + 1] : x0};
}

float luminance(const Rgb& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }

/// The colour of a run outside revisions; automatic text is black, or white
/// on a dark shading (or, without one, a dark highlight).
Rgb own_color(const doc::ResolvedChar& f) {
  // A colour set in the format wins over the background. For automatic text a shading of (0, 0,
  // 128) has a luminance of about 15, below the limit of 100, so the text is white; on (255, 255,
  // 0) it is about 226 and the text stays black.
  if (auto rgb = f.color.rgb()) return *rgb;
  const std::optional<Rgb> under = f.shading ? f.shading : f.highlight;
  return under && luminance(*under) < DARK_LUMINANCE ? WHITE : BLACK;
}

// Unlike `own_color` this does not look at the background: automatic colour is simply black.
Rgb rgb_or_black(const doc::ResolvedChar& f) { return f.color.rgb().value_or(BLACK); }

// Thick has no case and comes out solid; `char_box` gives it its weight by a larger minimum width.
LineStyle border_style(doc::BorderStyle s) {
  switch (s) {
    case doc::BorderStyle::Double: return LineStyle::Double;
    case doc::BorderStyle::Triple: return LineStyle::Triple;
    case doc::BorderStyle::Dotted: return LineStyle::Dotted;
    case doc::BorderStyle::Dashed:
    case doc::BorderStyle::DotDash: return LineStyle::Dashed;
    case doc::BorderStyle::Wave: return LineStyle::Wavy;
    default: return LineStyle::Solid;
  }
}

/// The revision colour of an id and whether it is part of a move.
std::pair<Rgb, bool> revision_color(const doc::Document& doc, uint32_t id, const std::optional<Rgb>& chosen) {
  // An id outside the table still needs a colour: the chosen one, or else the first author colour.
  if (id >= doc.revisions.size()) return {chosen.value_or(AUTHOR_COLORS[0]), false};
  const doc::Revision& r = doc.revisions[id];
  // A move keeps its own colour even when the user has chosen one. The flag makes `run` use double
  // lines for it.
  if (r.move_name) return {MOVED, true};
  if (chosen) return {*chosen, false};
  return {AUTHOR_COLORS[author_index(doc.revisions, r.author) % AUTHOR_COLORS.size()], false};
}

// Continuation bytes of UTF-8 have the form 10xxxxxx, so a byte that is not one starts a
// character. In a text of the two bytes C3 A9 the offsets 0 and 2 are boundaries and 1 is not.
bool on_boundary(std::string_view text, uint64_t off) {
  if (off > text.size()) return false;
  return off == text.size() || (static_cast<uint8_t>(text[off]) & 0xC0) != 0x80;
}

/// The byte ranges commented in the paragraph, in the order they close.
std::vector<std::pair<uint64_t, uint64_t>> comment_ranges(const doc::Paragraph& p) {
  std::vector<std::pair<uint64_t, uint64_t>> out;
  const std::vector<uint64_t> offsets = p.object_offsets();
  // Comments are not matched by id: one start is pending at a time.
  bool pending = false;
  uint64_t from = 0;
  for (size_t i = 0; i < p.objects.size() && i < offsets.size(); ++i) {
    if (std::holds_alternative<doc::obj::CommentStart>(p.objects[i].value)) {
      // A further start while one is pending does not move the beginning, so the range keeps the
      // earliest one.
      if (!pending) from = offsets[i];
      pending = true;
    } else if (std::holds_alternative<doc::obj::CommentEnd>(p.objects[i].value)) {
      // An end without a start in this paragraph belongs to a comment opened before it, so the
      // range begins at 0: a lone end at offset 4 gives 0 to 4.
      out.emplace_back(pending ? from : 0, offsets[i]);
      pending = false;
    }
  }
  // A comment still open at the end covers the rest of the paragraph's text.
  if (pending) out.emplace_back(from, p.text.size());
  return out;
}

// Everything the passes share while one call of `lines` runs. It holds references to the caller's
// data and must not outlive that call. `lines` fills it by position, so the order of the fields
// has to match the initialiser there.
struct Ctx {
  const doc::Document& doc;
  const doc::StoryRef& story;
  std::span<const uint32_t> path;
  // Null when the path leads to no paragraph. The layout is still drawn then, but without the
  // text, comments and objects that come from the paragraph.
  const doc::Paragraph* para;
  const ParaLayout& layout;
  float ox = 0;
  float oy = 0;
  const DisplayOptions& options;
  float alpha = 1;
  DrawList& out;
  /// The x positions of the line being drawn.
  std::span<const float> xs;
  /// What the line being drawn shows in place of a cluster beside its
  /// text runs (a tab's leader, an equation), by cluster, and how many of
  /// them are appended. They are appended where their clusters stand among
  /// the text runs, so the list (and the text layer made from it) reads in
  /// the text's order.
  struct Inline {
    uint64_t cluster = 0;
    /// No leader: the equation of an object cluster.
    std::optional<doc::TabLeader> leader;
  };
  // Sorted by cluster. `next_inline` is the first entry not yet drawn and moves only forward
  // within a line.
  std::vector<Inline> inline_left;
  size_t next_inline = 0;
  /// Where in `out` the line's last text run is, while nothing but its
  /// lines have come after it in reading order: the line's hyphen joins it.
  std::optional<size_t> last_text;
  const Line* current_line = nullptr;

  // Null for an index outside the table. Callers skip what they were about to draw or fall back to
  // default measures.
  const StyleRun* style(uint64_t index) const {
    return index < layout.styles.size() ? &layout.styles[index] : nullptr;
  }
  // Both the general markup switch and the one for insertions and deletions have to be on.
  bool revisions_shown() const { return options.markup && options.review.insertions_deletions; }
  /// An empty glyph run in a style run's face, size, synthetic styles and
  /// colour, at the item's opacity.
  draw::Glyphs styled_run(const StyleRun& st) const {
    // Glyphs and text are left to the caller. The colour is the format's own, without revision
    // colours or the switch to white on dark shading.
    draw::Glyphs run;
    run.face = st.face.get();
    run.size = st.size;
    run.alpha = alpha;
    run.fake_bold = st.synthetic_bold;
    run.fake_italic = st.synthetic_italic;
    run.color = st.format ? rgb_or_black(*st.format) : BLACK;
    return run;
  }

  void comment_shading(uint64_t li, const Line& line, const Geometry& g);
  void fills_and_borders(const Line& line, const Geometry& g);
  void label(const Geometry& g);
  void hyphen(const Line& line, const Geometry& g);
  void runs(const Line& line, const Geometry& g);
  void run(const Line& line, const Geometry& g, uint64_t first, uint64_t end, const StyleRun& st);
  void text_run(draw::Glyphs run, uint64_t first, uint64_t end, const Geometry& g);
  void proofing(uint64_t li, const Line& line, const Geometry& g);
  void take_inline(const Line& line);
  void inline_before(uint64_t cluster, const Geometry& g);
  void put_inline(const Inline& item, const Geometry& g);
  void leader(uint64_t ci, doc::TabLeader kind, const Geometry& g);
  bool equation_at(uint64_t ci, const Cluster& c) const;
  void inline_equation(uint64_t ci, const Geometry& g);
  void objects(const Line& line, const Geometry& g);
  void enclosures(const Line& line, const Geometry& g);
  void rubies(const Line& line, const Geometry& g);
  void marks(const Line& line, const Geometry& g);
  void para_mark(const Line& line, const Geometry& g);
};

void Ctx::comment_shading(uint64_t li, const Line& line, const Geometry& g) {
  if (!options.markup || !options.review.comments || !para) return;
  for (const auto& [a, b] : comment_ranges(*para)) {
    // The range is cut to the line's own bytes: a comment from 10 to 40 on a line from 25 to 60
    // shades 25 to 40.
    const uint64_t s = std::max<uint64_t>(a, line.start);
    const uint64_t e = std::min<uint64_t>(b, line.end);
    if (s >= e) continue;
    // One range can fall into several stretches on the line, each with its own rectangle. The
    // negated comparison also drops stretches whose ends are NaN.
    for (const auto& [x0, x1] : para::x_spans(layout, li, s, e)) {
      if (!(x0 < x1)) continue;
      const float h = finite(g.height) ? std::max(g.height, 0.0f) : 0.0f;
      out.emplace_back(draw::FillRect{{fin(ox + x0), fin(g.top), x1 - x0, h}, alpha, COMMENT_SHADING});
    }
  }
}

// Fills are appended cluster by cluster, while neighbours with equal borders share one box. The
// box is held open in `box`, `bx0` and `bx1` and is drawn when the border changes or the line
// ends, after the fills of its clusters.
void Ctx::fills_and_borders(const Line& line, const Geometry& g) {
  std::optional<doc::Border> box;
  float bx0 = 0;
  float bx1 = 0;
  // The last style seen with neither a fill nor a border: its clusters
  // need no second look while no box is open.
  std::optional<uint16_t> plain;
  const uint64_t stop = std::min<uint64_t>(line.cl_end, layout.clusters.size());
  for (uint64_t ci = line.cl_start; ci < stop; ++ci) {
    if (!box && plain) {
      // A stretch of that style, passed over in one tight loop.
      const Cluster* const clusters = layout.clusters.data();
      const uint16_t skipped = *plain;
      while (ci < stop && clusters[ci].style == skipped) ++ci;
      // The skipping may have run to the end of the line, so this is tested before the cluster is
      // read.
      if (ci >= stop) break;
    }
    const Cluster& c = layout.clusters[ci];
    if (!box && plain == c.style) continue;
    const StyleRun* st = style(c.style);
    const doc::ResolvedChar* f = st && st->format ? st->format.get() : nullptr;
    // An invisible cluster gets no fill, but its border still counts, so it does not break a box
    // in two.
    const bool fill = f && c.kind != ClusterKind::Invisible && (f->highlight || f->shading);
    const doc::Border* border = f && f->border ? &*f->border : nullptr;
    // Judged by the style alone and not by `fill`: an invisible cluster in a shaded style must not
    // mark that style as plain, or its visible clusters would lose their shading.
    if (!(f && (f->highlight || f->shading)) && !border) plain = c.style;
    // Plain text draws nothing here and has no box to close: most clusters
    // of most lines.
    if (!fill && !border && !box) continue;
    const auto [x0, x1] = extent(line, xs, ci);
    if (fill) {
      // A highlight hides the shading, so one rectangle is enough.
      const Rgb color = f->highlight ? *f->highlight : *f->shading;
      const float w = fin(std::max(x1 - x0, 0.0f));
      const float h = fin(std::max(g.height, 0.0f));
      out.emplace_back(draw::FillRect{{fin(ox + x0), fin(g.top), w, h}, alpha, color});
    }
    // Clusters at 0 to 5, 5 to 9 and 9 to 14 with the same border grow into one box from 0 to 14.
    // Minimum and maximum are needed because the order in the text need not be the order on the
    // line.
    if (border && box && *border == *box) {
      bx0 = std::min(bx0, x0);
      bx1 = std::max(bx1, x1);
      continue;
    }
    // The border has changed or ended: the open box is drawn first, and its variables are then
    // reused for the next one.
    if (box) char_box(*box, ox + bx0, ox + bx1, g.top, g.bottom, alpha, out);
    box = border ? std::optional<doc::Border>(*border) : std::nullopt;
    bx0 = x0;
    bx1 = x1;
  }
  // A box still open at the end of the line is closed here, so a border running over two lines
  // gets a complete box on each.
  if (box) char_box(*box, ox + bx0, ox + bx1, g.top, g.bottom, alpha, out);
}

void Ctx::label(const Geometry& g) {
  // Called only when the layout has a label, which is why it is read without a test.
  const para::Label& label = *layout.label;
  for (const para::LabelRun& r : label.runs) {
    const StyleRun* st = style(r.style);
    if (!st) continue;
    draw::Glyphs run = styled_run(*st);
    const std::vector<para::Glyph>& table = label.glyphs;
    // Glyph ranges index the label's shared table and are bounded by its size as well. Glyph
    // offsets grow upward and are therefore subtracted from the baseline.
    for (uint32_t i = r.glyph_start; i < r.glyph_end && i < table.size(); ++i)
      run.glyphs.push_back({table[i].id, ox + label.x + table[i].x, g.baseline - st->shift - table[i].y});
    run.text = r.text;
    out.emplace_back(std::move(run));
  }
}

void Ctx::hyphen(const Line& line, const Geometry& g) {
  // The caller has checked that the line has a hyphen.
  const para::HyphenMark& h = *line.sides().hyphen;
  const StyleRun* st = style(h.style);
  if (!st) return;
  float x = 0;
  if (!line.sides().vis.empty()) {
    const para::VisCl& last = line.sides().vis.back();
    // An odd level is text running right to left, which ends on its left side. With the last
    // cluster at 90, 10 wide, and an advance of 4, the hyphen stands at 100, or at 86 in such
    // text.
    x = (last.level & 1) ? last.x - h.advance : last.x + last.w;
  } else {
    // Without a visual order the hyphen ends at the line's last x position, so it begins one
    // advance before it: 104 - 4 = 100.
    x = (line.has_xs() ? line.back_x() : 0.0f) - h.advance;
  }
  draw::Glyphs run = styled_run(*st);
  const GlyphAt at{h.glyph, x + ox, g.baseline - st->shift};
  // The hyphen ends the word it breaks: drawn alike, it goes into that
  // word's run, so a reader of the text finds it at the end of the line
  // and with the word, not as a piece of its own.
  if (last_text && *last_text < out.size()) {
    // Joining needs the same look, since a run has one face, size, opacity and colour, and it
    // needs one range per glyph, so that the added glyph and range stay paired.
    if (auto* word = out[*last_text].as<draw::Glyphs>();
        word && word->face == run.face && word->size == run.size && word->alpha == run.alpha &&
        word->fake_bold == run.fake_bold && word->fake_italic == run.fake_italic && word->color == run.color &&
        word->clusters.size() == word->glyphs.size()) {
      // The text length before the append is the byte offset of the hyphen: after a text of 4
      // bytes its range is 4 to 5.
      const auto from = static_cast<uint32_t>(word->text.size());
      word->glyphs.push_back(at);
      word->text.push_back('-');
      word->clusters.push_back({from, from + 1});
      return;
    }
  }
  run.glyphs.push_back(at);
  run.text.push_back('-');  // not "= \"-\"": g++ 12 warns falsely
  out.emplace_back(std::move(run));
}

// Hands each stretch of clusters in one style to `run`, with the waiting leaders and equations set
// before, between and after them. Clusters whose style or format is missing draw no text.
void Ctx::runs(const Line& line, const Geometry& g) {
  const uint64_t end = std::min<uint64_t>(line.cl_end, layout.clusters.size());
  for (uint64_t ci = line.cl_start; ci < end;) {
    const uint16_t s = layout.clusters[ci].style;
    const StyleRun* st = style(s);
    if (!st || !st->format) {
      ++ci;
      continue;
    }
    uint64_t e = ci + 1;
    while (e < end && layout.clusters[e].style == s) ++e;
    inline_before(ci, g);
    run(line, g, ci, e, *st);
    // `run` may return without drawing text, for hidden deletions for example, and then leaves the
    // items of its clusters waiting. They are drawn here, still in their place.
    inline_before(e, g);
    ci = e;
  }
  // Takes whatever is left, such as items in trailing clusters without a format.
  inline_before(UINT64_MAX, g);
}

// Goes through three stages: collect text, glyphs and their ranges from the clusters; settle
// colour and revision marks; append the text and then its underline and strike. Neighbouring
// glyphs may share a range, but there is always one range per glyph.
void Ctx::run(const Line& line, const Geometry& g, uint64_t first, uint64_t end, const StyleRun& st) {
  const doc::ResolvedChar& f = *st.format;
  const bool revs = revisions_shown();
  const bool deleted = f.del.has_value();
  // Deleted text appears only while revisions are shown and their mark is not set to hidden.
  // Otherwise the run leaves no text and no lines.
  if (deleted && !(revs && options.review.delete_mark != DeleteMark::Hidden)) return;

  // Text, glyphs and their cluster ranges, gathered in locals that the
  // writes of the loop cannot touch, so nothing it reads is read again.
  draw::Glyphs run;
  std::vector<GlyphAt> glyph_list;
  std::vector<ClusterRange> ranges;
  glyph_list.reserve(end - first);
  ranges.reserve(end - first);
  const Cluster* const clusters = layout.clusters.data();
  const std::string_view text = para ? std::string_view(para->text) : std::string_view();
  // The run's text is mostly the paragraph text its clusters cover.
  if (para && end > first) {
    // Used just to size the buffer. The bounds are tested because the clusters need not cover one
    // rising stretch of the text.
    const uint64_t from = clusters[first].start, to = layout.glyphs.end_of(clusters[end - 1]);
    if (from < to && to <= text.size()) run.text.reserve(to - from);
  }
  const float y = g.baseline - st.shift;
  const float x_base = ox;
  // A cluster's x as `extent` gives it, with the line's visual order
  // looked up once for the run rather than once per cluster.
  const std::span<const para::VisCl> vis = line.sides().vis;
  const std::span<const float> line_xs = xs;
  const uint64_t cl_start = line.cl_start;
  const auto x_of = [&](uint64_t ci) -> float {
    if (ci < cl_start) return 0;
    const uint64_t i = ci - cl_start;
    if (!vis.empty()) return i < vis.size() ? vis[i].x : 0.0f;
    return i < line_xs.size() ? line_xs[i] : 0.0f;
  };
  // Substituted texts are sorted by cluster (and most paragraphs have
  // none): one search for the run's first cluster, then a walk alongside.
  const std::vector<para::Atomic>& atomics = layout.sides().atomics;
  auto next_atomic = std::lower_bound(atomics.begin(), atomics.end(), first,
                                      [](const para::Atomic& a, uint64_t v) { return a.cluster < v; });
  const auto atomics_end = atomics.end();
  // Neighbouring clusters' texts mostly follow each other in the
  // paragraph: such a stretch is appended at once, when the next text is
  // elsewhere or the run ends. The run's text size counts it meanwhile.
  size_t pending_from = 0, pending_len = 0;
  // Cluster ranges are taken from this size, so it must count bytes that are collected but not yet
  // appended.
  const auto text_size = [&] { return run.text.size() + pending_len; };
  const auto flush_text = [&] {
    if (pending_len > 0) run.text.append(text.data() + pending_from, pending_len);
    pending_len = 0;
  };
  const size_t text_length = text.size();
  const char* const text_bytes = text.data();
  const bool have_para = para != nullptr;
  for (uint64_t ci = first; ci < end; ++ci) {
    // Nearly every cluster is one glyph at its origin, its text in the
    // record and not substituted: those up to the next substituted text
    // take this loop, which does what the general steps below do for them
    // with its state in locals.
    {
      // Stopping at the next substituted cluster keeps the loop free of a lookup for each cluster.
      const uint64_t stop = next_atomic != atomics_end ? std::min<uint64_t>(next_atomic->cluster, end) : end;
      // Mirrors the size of the run's text and has to grow with each append below, or later ranges
      // would point too far forward.
      size_t done_len = run.text.size();
      for (; ci < stop; ++ci) {
        const Cluster& c = clusters[ci];
        if (c.kind != ClusterKind::Text && c.kind != ClusterKind::Space) continue;
        // Clusters with several glyphs or none, and those whose length does not fit the record,
        // leave the loop with `ci` unchanged, so the general steps take up this same cluster.
        if (c.glyphs != para::GlyphForm::One || c.len == para::LONG_CLUSTER) break;
        const size_t cstart = done_len + pending_len;
        const uint32_t c_end = c.start + c.len;
        // The first comparison catches a sum that has wrapped, the second keeps the byte reads
        // inside the text. A cluster that fails still adds its glyph, with an empty text range.
        if (have_para && c.start <= c_end && c_end <= text_length &&
            (c.start == text_length || (static_cast<uint8_t>(text_bytes[c.start]) & 0xC0) != 0x80) &&
            (c_end == text_length || (static_cast<uint8_t>(text_bytes[c_end]) & 0xC0) != 0x80)) {
          // Clusters at 0 to 1, 1 to 2 and 2 to 3 are appended as one stretch of three bytes. One
          // starting at 5 breaks the chain, so the waiting bytes go in first.
          if (pending_len > 0 && pending_from + pending_len != c.start) {
            run.text.append(text_bytes + pending_from, pending_len);
            done_len += pending_len;
            pending_len = 0;
          }
          if (pending_len == 0) pending_from = c.start;
          pending_len += c_end - c.start;
        }
        const size_t cend = done_len + pending_len;
        // The glyph's own offsets are zero; added as the general steps add
        // them, so a -0 comes out the same.
        const float cx = x_base + x_of(ci);
        glyph_list.push_back({c.glyph, cx + 0.0f, y - 0.0f});
        ranges.push_back({uint32_t(cstart), uint32_t(cend)});
      }
      if (ci >= end) break;
    }
    const Cluster& c = clusters[ci];
    if (c.kind != ClusterKind::Text && c.kind != ClusterKind::Space) continue;
    while (next_atomic != atomics_end && next_atomic->cluster < ci) ++next_atomic;
    const para::Atomic* sub = next_atomic != atomics_end && next_atomic->cluster == ci ? &*next_atomic : nullptr;
    const size_t cstart = text_size();
    if (sub) {
      // The waiting paragraph text comes before the substitute and has to be appended first, or
      // the two would change places.
      flush_text();
      run.text += sub->text;
    } else if (const uint32_t c_end = layout.glyphs.end_of(c);
               para && c.start <= c_end && on_boundary(text, c.start) && on_boundary(text, c_end)) {
      if (pending_len > 0 && pending_from + pending_len != c.start) flush_text();
      if (pending_len == 0) pending_from = c.start;
      pending_len += c_end - c.start;
    }
    const size_t cend = text_size();
    const float cx = x_base + x_of(ci);
    const para::ClusterGlyphs glyphs = layout.glyphs.of(c);
    const size_t n = glyphs.size();
    // A cluster without glyphs is shown by the one before it, as in a ligature: if f has range 0
    // to 1 and i brings no glyph, the range grows to 0 to 2. Every glyph sharing that last start
    // is extended.
    if (n == 0) {
      if (!ranges.empty()) {
        const uint32_t last_start = ranges.back().first;
        for (auto it = ranges.rbegin(); it != ranges.rend() && it->first == last_start; ++it)
          it->second = static_cast<uint32_t>(cend);
      }
      continue;
    }
    if (!sub || n < 2) {
      // Every glyph shows the cluster's whole text.
      const ClusterRange r{uint32_t(cstart), uint32_t(cend)};
      for (const para::Glyph& gl : glyphs) {
        glyph_list.push_back({gl.id, cx + gl.x, y - gl.y});
        ranges.push_back(r);
      }
      continue;
    }
    // Character starts of a substituted text, for glyphs without ranges.
    std::vector<size_t> chars;
    // Needed only if the ranges do not match the glyphs one to one. The step of at least 1 keeps
    // the loop moving over bytes that do not decode.
    if (sub->ranges.size() != n)
      for (size_t i = 0; i < sub->text.size(); i += std::max<uint32_t>(unicode::decode_utf8(sub->text, i).len, 1))
        chars.push_back(i);
    for (size_t k = 0; k < n; ++k) {
      const para::Glyph& gl = glyphs[k];
      glyph_list.push_back({gl.id, cx + gl.x, y - gl.y});
      ClusterRange r;
      if (sub->ranges.size() == n) {
        // These ranges count from the start of the substitute, so they are moved to its place in
        // the run's text and kept within it.
        r = {uint32_t(std::min(cstart + sub->ranges[k].first, cend)),
             uint32_t(std::min(cstart + sub->ranges[k].second, cend))};
      } else {
        // Glyph k takes character k and the last glyph takes all that remain: three characters on
        // two glyphs give 0 to 1 and 1 to 3. Glyphs beyond the characters get an empty range at
        // the end.
        const size_t a = k < chars.size() ? cstart + chars[k] : cend;
        const size_t b = k + 1 < chars.size() && k + 1 < n ? cstart + chars[k + 1] : cend;
        r = {uint32_t(a), uint32_t(b)};
      }
      ranges.push_back(r);
    }
  }
  // The last stretch has nothing after it to trigger its append.
  flush_text();
  run.glyphs = std::move(glyph_list);
  run.clusters = std::move(ranges);

  // Colour and revision marks.
  std::optional<InsertMark> imark;
  std::optional<DeleteMark> dmark;
  Rgb color = own_color(f);
  const bool shown_deletion = revs && deleted;
  // Text both inserted and deleted is treated as deleted.
  if (revs && f.ins && !deleted) {
    const auto [c, moved] = revision_color(doc, *f.ins, options.review.insert_color);
    color = c;
    imark = moved ? InsertMark::DoubleUnderline : options.review.insert_mark;
  } else if (shown_deletion) {
    const auto [c, moved] = revision_color(doc, *f.del, options.review.delete_color);
    color = c;
    dmark = moved ? DeleteMark::DoubleStrikethrough : options.review.delete_mark;
  }
  const bool shown = imark || dmark;

  // The caret stands in for the whole text, so neither glyphs nor lines follow. At size 10 it is
  // two strokes rising 3 from one unit below the baseline, each 1.8 across, meeting at the start
  // of the run.
  if (dmark == DeleteMark::Caret) {
    const float size = st.size;
    const float bx = ox + extent(line, xs, first).first;
    const float by = g.baseline + 1;
    const float h = 0.3f * size;
    const float d = 0.6f * h;
    const float w = std::max(size / 18, 0.6f);
    out.emplace_back(draw::Line{bx - d, by, bx, by - h, w, alpha, color, LineStyle::Solid});
    out.emplace_back(draw::Line{bx, by - h, bx + d, by, w, alpha, color, LineStyle::Solid});
    return;
  }
  // Only the shapes change: count, positions and text stay, so the run still reads as the deleted
  // words.
  if (dmark == DeleteMark::Hash && st.face.get()) {
    const uint32_t hash = st.face->glyph_for(U'#');
    for (GlyphAt& at : run.glyphs) at.id = hash;
  }

  run.face = st.face.get();
  run.size = st.size;
  run.alpha = alpha;
  run.color = color;
  if (!run.glyphs.empty()) {
    // Text effects give way to revision marks, which need the revision colour to be seen.
    if (f.text_effects && !shown) {
      out.emplace_back(draw::ArtText{glyph_path(*st.face, st.size, run.glyphs, st.synthetic_italic),
                                     *f.text_effects, alpha, color});
      // The outlines above carry no text. The same run is added with no opacity so that the list
      // still holds the words in reading order.
      run.alpha = 0;
      run.fake_bold = st.synthetic_bold;
      run.fake_italic = st.synthetic_italic;
      text_run(std::move(run), first, end, g);
    } else {
      run.link = f.link;
      run.fake_bold = st.synthetic_bold || imark == InsertMark::Bold;
      run.fake_italic = st.synthetic_italic || imark == InsertMark::Italic;
      text_run(std::move(run), first, end, g);
    }
  }

  // Underline and strike.
  doc::Underline ul = f.underline;
  // A revision's underline replaces the one in the format, as there is room for just one.
  if (imark == InsertMark::Underline || dmark == DeleteMark::Underline) ul = doc::Underline::Single;
  else if (imark == InsertMark::DoubleUnderline) ul = doc::Underline::Double;
  std::optional<LineStyle> strike;
  // A double strike in the format outranks the marks. Below it, the strike of a shown deletion
  // follows its mark, with the format's own strike as a further reason for a single line.
  if (f.double_strike) strike = LineStyle::Double;
  else if (!shown_deletion) {
    if (f.strike || imark == InsertMark::Strikethrough) strike = LineStyle::Solid;
  } else if (dmark == DeleteMark::DoubleStrikethrough) strike = LineStyle::Double;
  else if (f.strike || imark == InsertMark::Strikethrough || dmark == DeleteMark::Strikethrough)
    strike = LineStyle::Solid;
  if (ul == doc::Underline::None && !strike) return;

  uint64_t span_end = end;
  // A space or break that ends the line is left without underline and strike. Just that one
  // cluster is taken off.
  if (end == line.cl_end && end > first) {
    const ClusterKind k = layout.clusters[end - 1].kind;
    if (k == ClusterKind::Space || k == ClusterKind::LineBreak || k == ClusterKind::Invisible) --span_end;
  }
  const float size = st.size;
  // At size 12 the thickness is about 0.67, the underline lies 1.44 below the baseline and the
  // strike 3.36 above it. The shift moves both along with raised or lowered text.
  const float t = std::max(size / 18, 0.5f);
  const float uy = g.baseline - st.shift + 0.12f * size;
  const float sy = g.baseline - st.shift - 0.28f * size;
  const Rgb ucolor = f.underline_color.value_or(color);
  // The run may fall into several stretches on the line, and each gets its own lines.
  for (const auto& [sx0, sx1] : para::spans(layout, line, first, span_end)) {
    const float x0 = sx0 + ox;
    const float x1 = sx1 + ox;
    if (!(x1 > x0)) continue;
    const auto line_at = [&](float width, LineStyle style) {
      out.emplace_back(draw::Line{x0, uy, x1, uy, width, alpha, ucolor, style});
    };
    switch (ul) {
      case doc::Underline::None: break;
      case doc::Underline::Single: line_at(t, LineStyle::Solid); break;
      case doc::Underline::Thick: line_at(2 * t, LineStyle::Solid); break;
      case doc::Underline::Double: line_at(t, LineStyle::Double); break;
      case doc::Underline::Dotted: line_at(t, LineStyle::Dotted); break;
      case doc::Underline::Dash:
      case doc::Underline::DotDash:
      case doc::Underline::DotDotDash: line_at(t, LineStyle::Dashed); break;
      case doc::Underline::Wave:
      case doc::Underline::DoubleWave: line_at(t, LineStyle::Wavy); break;
      case doc::Underline::Words:
        // Each text cluster gets its own piece, which leaves the spaces bare. The test against x0
        // and x1 assigns a cluster to the stretch it lies in, so it is not drawn once for each
        // stretch; 0.01 allows for rounding.
        for (uint64_t ci = first; ci < span_end; ++ci) {
          if (layout.clusters[ci].kind != ClusterKind::Text) continue;
          const auto [cx0, cx1] = extent(line, xs, ci);
          const float a = cx0 + ox;
          const float b = cx1 + ox;
          if (a >= x0 - 0.01f && b <= x1 + 0.01f && b > a)
            out.emplace_back(draw::Line{a, uy, b, uy, t, alpha, ucolor, LineStyle::Solid});
        }
        break;
    }
    // The strike takes the text colour; a separate underline colour applies to the underline
    // alone.
    if (strike) out.emplace_back(draw::Line{x0, sy, x1, sy, t, alpha, color, *strike});
  }
}

// Marks are cut to the line, so an issue spanning two lines gets a line on both.
void Ctx::proofing(uint64_t li, const Line& line, const Geometry& g) {
  for (const para::ProofMark& m : layout.issues) {
    const uint64_t s = std::max<uint64_t>(m.start, line.start);
    const uint64_t e = std::min<uint64_t>(m.end, line.end);
    if (s >= e) continue;
    for (const auto& [x0, x1] : para::x_spans(layout, li, s, e)) {
      // Stretches narrower than one unit are left out, and so are those with NaN in them.
      if (!(x1 - x0 >= 1)) continue;
      const float y = g.baseline + 2.5f;
      out.emplace_back(draw::Line{ox + x0, y, ox + x1, y, 0.8f, alpha, m.grammar ? GRAMMAR : SPELLING,
                                  m.grammar ? LineStyle::Double : LineStyle::Wavy});
    }
  }
}

void Ctx::text_run(draw::Glyphs run, uint64_t first, uint64_t end, const Geometry& g) {
  // Most runs hold no tab with a leader and no equation: one item.
  if (next_inline >= inline_left.size() || inline_left[next_inline].cluster >= end) {
    out.emplace_back(std::move(run));
    last_text = out.size() - 1;
    return;
  }
  // Otherwise the run is cut at each such cluster and its drawing set
  // between the pieces. Every text or space cluster gave the run all its
  // glyphs, so counting them finds where a cluster falls among the run's
  // glyphs.
  const size_t n = run.glyphs.size();
  // `piece` is the first glyph not yet appended and `at` the glyphs counted so far; both only
  // grow. For clusters 10 to 15 of one glyph each around a tab at 13, the first piece takes three
  // glyphs, then the leader follows, then the last two.
  size_t piece = 0, at = 0;
  uint64_t ci = first;
  const auto put = [&](size_t to) {
    // Two items side by side have no glyphs between them and must not leave an empty run.
    if (to <= piece) return;
    // An uncut run is kept whole with its text and ranges; `split_run` would rebuild both.
    out.emplace_back(piece == 0 && to == n ? run : split_run(run, piece, to));
    last_text = out.size() - 1;
    piece = to;
  };
  while (next_inline < inline_left.size() && inline_left[next_inline].cluster < end) {
    // The item is taken off the queue before it is drawn, so the closing `inline_before` does not
    // draw it again.
    const Inline item = inline_left[next_inline++];
    for (; ci < item.cluster && ci < layout.clusters.size(); ++ci) {
      const Cluster& c = layout.clusters[ci];
      if (c.kind == ClusterKind::Text || c.kind == ClusterKind::Space) at += layout.glyphs.of(c).size();
    }
    put(std::min(at, n));
    put_inline(item, g);
  }
  // The rest after the last item becomes `last_text`, which a hyphen may join. With no rest it
  // stays unset, as `put_inline` left it.
  put(n);
}

// Starts the queue afresh for each line. Leaders come from the line's own table and equations from
// a search of its clusters, so the two are sorted together at the end.
void Ctx::take_inline(const Line& line) {
  inline_left.clear();
  next_inline = 0;
  const uint64_t stop = std::min<uint64_t>(line.cl_end, layout.clusters.size());
  for (const auto& [ci, kind] : line.sides().leaders)
    if (ci >= line.cl_start && ci < stop) inline_left.push_back({ci, kind});
  const Cluster* const clusters = layout.clusters.data();
  for (uint64_t ci = line.cl_start; ci < stop; ++ci)
    if (clusters[ci].kind == ClusterKind::Object && equation_at(ci, clusters[ci])) inline_left.push_back({ci, {}});
  // A tab and an object are never one cluster.
  std::ranges::sort(inline_left, {}, &Inline::cluster);
}

// An item at `cluster` itself stays waiting, since it belongs to what comes next.
void Ctx::inline_before(uint64_t cluster, const Geometry& g) {
  while (next_inline < inline_left.size() && inline_left[next_inline].cluster < cluster)
    put_inline(inline_left[next_inline++], g);
}

void Ctx::put_inline(const Inline& item, const Geometry& g) {
  if (item.leader) leader(item.cluster, *item.leader, g);
  else inline_equation(item.cluster, g);
  // What follows in reading order is no longer the last text run's word.
  last_text.reset();
}

bool Ctx::equation_at(uint64_t ci, const Cluster& c) const {
  if (c.kind != ClusterKind::Object || !(c.width > 0)) return false;
  const para::ClusterExtent ext = layout.extent(ci);
  const doc::InlineObject* obj = para && ext.object < para->objects.size() ? &para->objects[ext.object] : nullptr;
  // An object that cannot be found in the paragraph counts as an equation, whose layout is looked
  // up by index alone. `objects` relies on this and meets only objects that exist.
  return !obj || std::holds_alternative<doc::obj::Equation>(obj->value);
}

void Ctx::inline_equation(uint64_t ci, const Geometry& g) {
  const float x = ox + extent(*current_line, xs, ci).first;
  const para::ClusterExtent ext = layout.extent(ci);
  // Matched by the object's index in the paragraph. Without a finished layout nothing is drawn.
  for (const auto& [index, math] : layout.sides().equations)
    if (index == ext.object && math) {
      equation(math->items, x, g.baseline, alpha, options.placeholders, out);
      break;
    }
}

void Ctx::leader(uint64_t ci, doc::TabLeader kind, const Geometry& g) {
  char32_t ch = 0;
  switch (kind) {
    case doc::TabLeader::Dot: ch = U'.'; break;
    case doc::TabLeader::Hyphen: ch = U'-'; break;
    case doc::TabLeader::Underscore: ch = U'_'; break;
    case doc::TabLeader::MiddleDot: ch = U'\u00B7'; break;
    // Kinds without a character of their own draw no leader.
    default: return;
  }
  const StyleRun* st = style(layout.clusters[ci].style);
  if (!st || !st->face.get()) return;
  const fonts::FontFace& face = *st->face;
  const uint32_t glyph = face.glyph_for(ch);
  // Font units become output units: an advance of 250 in a face of 1000 units gives 3 at size 12.
  const float advance =
      static_cast<float>(face.advance(glyph)) * st->size / static_cast<float>(std::max(face.units_per_em, 1.0));
  // A step of at least 1 keeps the loop moving and the division below valid when the glyph has no
  // advance.
  const float step = std::max(advance, 1.0f);
  const auto [x0, x1] = extent(*current_line, xs, ci);
  draw::Glyphs run;
  // Starting at a multiple of the step lines the dots up from one line to the next. With a step of
  // 4 and a tab from 101 to 130, the first dot is at 104 and, as each must start before 125.2, the
  // last at 124.
  float x = std::ceil((x0 + ox + step / 2) / step) * step;
  while (x < x1 + ox - 1.2f * step && run.glyphs.size() < MAX_LEADER_GLYPHS) {
    run.glyphs.push_back({glyph, x, g.baseline});
    x += step;
  }
  run.face = &face;
  run.size = st->size;
  run.alpha = alpha;
  run.color = st->format ? rgb_or_black(*st->format) : BLACK;
  out.emplace_back(std::move(run));
}

void Ctx::objects(const Line& line, const Geometry& g) {
  const uint64_t stop = std::min<uint64_t>(line.cl_end, layout.clusters.size());
  for (uint64_t ci = line.cl_start; ci < stop; ++ci) {
    // Most lines hold no object: the search for one runs over the
    // clusters in locals, which drawing an object cannot change.
    {
      const Cluster* const clusters = layout.clusters.data();
      while (ci < stop && clusters[ci].kind != ClusterKind::Object) ++ci;
      // The search may end at the end of the line without finding an object.
      if (ci >= stop) break;
    }
    const Cluster& c = layout.clusters[ci];
    // Equations were drawn among the text runs, where they are read.
    if (c.kind != ClusterKind::Object || !(c.width > 0) || equation_at(ci, c)) continue;
    const float x = ox + extent(line, xs, ci).first;
    const para::ClusterExtent ext = layout.extent(ci);
    const doc::InlineObject* obj = para && ext.object < para->objects.size() ? &para->objects[ext.object] : nullptr;
    // The box is as wide as the cluster and as high as ascent and descent together, standing on
    // the baseline.
    const geom::Rect rect = inline_rect(obj, x, g.baseline, c.width, ext.ascent + ext.descent);
    // The object is never null here: `equation_at` claims those that cannot be found, and they
    // were skipped above.
    if (const auto* gr = std::get_if<doc::obj::Graphic>(&obj->value)) {
      DrawList list = graphic_draws(doc.settings.minor_font, *gr->graphic, rect, alpha);
      float rot = gr->float_.rot;
      rot = finite(rot) ? std::fmod(rot, 360.0f) : 0.0f;
      // The remainder keeps the sign of the angle, so -90 becomes 270 here.
      if (rot < 0) rot += 360;
      // Adding 360 to a tiny negative angle can round to exactly 360, which is brought back to 0.
      if (!(rot >= 0 && rot < 360)) rot = 0;
      DrawList figure;
      spun(geom::Spin{rot, gr->float_.flip_h, gr->float_.flip_v}, rect, std::move(list), figure);
      // The graphic is wrapped together with its alternative text and its kind, with the turn
      // inside the figure.
      out.emplace_back(draw::Figure{gr->alt, std::move(figure), gr->graphic->kind});
      continue;
    }
    // An object in the text has no group around it, so the outer spin is the identity.
    object_draws(*obj, rect, geom::Spin{}, alpha, options.hide_ink, out);
  }
}

void Ctx::enclosures(const Line& line, const Geometry& g) {
  for (const para::Enclosure& e : layout.sides().enclosures) {
    // The table covers the whole paragraph; entries whose cluster is on another line are passed
    // over.
    if (e.cluster < line.cl_start || e.cluster >= line.cl_end || e.cluster >= layout.clusters.size()) continue;
    const StyleRun* st = style(layout.clusters[e.cluster].style);
    const float shift = st ? st->shift : 0.0f;
    // Placed relative to its cluster, with `top` measured upward from the shifted baseline.
    geom::Rect r{ox + extent(line, xs, e.cluster).first + e.dx, g.baseline - shift - e.top, e.width, e.height};
    if (!finite(r.x) || !finite(r.y) || !finite(r.w) || !finite(r.h)) r = {};
    r.w = std::max(r.w, 0.0f);
    r.h = std::max(r.h, 0.0f);
    doc::ShapeKind kind = doc::ShapeKind::Rectangle;
    // Any other value keeps the rectangle.
    if (e.shape == 2) kind = doc::ShapeKind::Ellipse;
    else if (e.shape == 3) kind = doc::ShapeKind::Triangle;
    else if (e.shape == 4) kind = doc::ShapeKind::Diamond;
    const Rgb color = st && st->format ? rgb_or_black(*st->format) : BLACK;
    // Outline only, so the text drawn before it stays visible.
    out.emplace_back(draw::Shape{{}, std::nullopt, color, r, e.stroke, kind});
  }
}

void Ctx::rubies(const Line& line, const Geometry& g) {
  for (const para::RubyLayout& ruby : layout.sides().rubies) {
    if (ruby.base < line.cl_start || ruby.base >= line.cl_end || ruby.base >= layout.clusters.size()) continue;
    const StyleRun* base = style(layout.clusters[ruby.base].style);
    // Without markup deleted base text is not drawn, so its ruby must not be left hanging alone.
    if (!options.markup && base && base->format && base->format->del) continue;
    const float x0 = ox + extent(line, xs, ruby.base).first;
    // The raise counts from the base text's own baseline, so a ruby follows raised or lowered
    // text.
    const float y0 = g.baseline - (base ? base->shift : 0.0f) - ruby.raise;
    // A ruby with several styles becomes one run for each stretch of equal style.
    for (size_t s = 0; s < ruby.glyphs.size();) {
      size_t e = s + 1;
      while (e < ruby.glyphs.size() && ruby.glyphs[e].style == ruby.glyphs[s].style) ++e;
      const StyleRun* st = style(ruby.glyphs[s].style);
      if (st) {
        draw::Glyphs run;
        for (size_t i = s; i < e; ++i) {
          run.glyphs.push_back({ruby.glyphs[i].id, x0 + ruby.glyphs[i].x, y0 - ruby.glyphs[i].y});
          if (i < ruby.ranges.size())
            run.clusters.push_back({uint32_t(ruby.ranges[i].first), uint32_t(ruby.ranges[i].second)});
        }
        // Each stretch carries the whole ruby text, so its ranges can be used as they are, without
        // the shifting `split_run` does.
        run.text = ruby.text;
        run.face = st->face.get();
        run.size = st->size;
        run.alpha = alpha;
        run.fake_bold = st->synthetic_bold;
        run.fake_italic = st->synthetic_italic;
        // Uses the same rule as the base text, turning white on dark shading.
        run.color = st->format ? own_color(*st->format) : BLACK;
        out.emplace_back(std::move(run));
      }
      s = e;
    }
  }
}

void Ctx::marks(const Line& line, const Geometry& g) {
  const FormattingMarks m = options.marks_in_effect();
  for (uint64_t ci = line.cl_start; ci < line.cl_end && ci < layout.clusters.size(); ++ci) {
    const Cluster& c = layout.clusters[ci];
    const StyleRun* st = style(c.style);
    // A cluster without a style still gets its mark, at the default size.
    const float s = st ? st->size : DEFAULT_MARK_SIZE;
    auto [x0, x1] = extent(line, xs, ci);
    x0 += ox;
    x1 += ox;
    const auto glyph = [&](char32_t ch, float x, float y) {
      out.emplace_back(draw::MarkGlyph{ch, std::nullopt, x, y, s});
    };
    switch (c.kind) {
      case ClusterKind::Space:
        // The glyph is placed by its left side, so it starts a little left of the middle: for a
        // space from 20 to 24 at size 10 it starts at 20.8.
        if (m.spaces) glyph(U'\u00B7', (x0 + x1) / 2 - 0.12f * s, g.baseline - 0.08f * s);
        break;
      case ClusterKind::Tab:
        // The arrow sits about the middle: in a tab 40 wide at size 10 it starts 17 in. In a
        // narrow tab the distance is held at 0, so it does not start before the tab. Its direction
        // follows the line's.
        if (m.tabs)
          glyph(line.rtl ? U'\u2190' : U'\u2192', x0 + std::max(0.0f, (x1 - x0) / 2 - 0.3f * s), g.baseline);
        break;
      case ClusterKind::LineBreak:
        if (m.paragraphs) glyph(U'\u21B5', x0 + 1, g.baseline);
        break;
      case ClusterKind::PageBreak:
      case ClusterKind::ColumnBreak:
        // A break shows its sign and a dotted line that runs on to the right edge of the line.
        if (m.paragraphs) {
          const float y = g.baseline - 0.3f * s;
          out.emplace_back(
              draw::Line{x0 + 2, y, ox + line.right, y, MARK_LINE_WIDTH, alpha, MARK_LINE, LineStyle::Dotted});
          glyph(c.kind == ClusterKind::PageBreak ? U'\u2913' : U'\u21E5', x0 + 1, g.baseline);
        }
        break;
      default: break;
    }
  }
  // Only the line that ends the paragraph carries the mark, not one ended by a break or by
  // wrapping.
  if (m.paragraphs && line.brk == para::LineEnd::ParaEnd) para_mark(line, g);
}

// Indexed by the numeric value of a section's start kind, so the order must follow that of its
// enumeration.
constexpr std::array<std::string_view, 5> SECTION_LABELS = {
    "Section Break (Next Page)", "Section Break (Continuous)", "Section Break (Even Page)",
    "Section Break (Odd Page)", "Section Break (Next Column)"};

void Ctx::para_mark(const Line& line, const Geometry& g) {
  float e = 0;
  const std::vector<para::VisCl>& vis = line.sides().vis;
  if (!vis.empty()) {
    e = line.rtl ? vis[0].x : vis[0].x + vis[0].w;
    // The outermost edge is searched among all clusters, the right one or, in a line from right to
    // left, the left one.
    for (const para::VisCl& v : vis) e = line.rtl ? std::min(e, v.x) : std::max(e, v.x + v.w);
  } else {
    e = line.has_xs() ? line.back_x() : line.left;
  }
  e += ox;
  const float c = layout.styles.empty() ? DEFAULT_MARK_SIZE : layout.styles[0].size;

  // A paragraph that ends a section followed by another shows the break.
  std::optional<std::string_view> label;
  // Only paragraphs directly in the body end a section here; a longer path lies inside something
  // nested.
  if (para && para->section && story.is_body() && path.size() == 1) {
    const auto sections = doc.sections();
    // The kind of a break is stored with the section that follows it, so the label comes from i +
    // 1 and the last section shows none.
    for (size_t i = 0; i + 1 < sections.size(); ++i)
      if (sections[i].first == path[0]) {
        // A value beyond the table takes the last label instead of reading past the end.
        label = SECTION_LABELS[std::min<size_t>(size_t(sections[i + 1].second->start), 4)];
        break;
      }
  }
  if (label) {
    // The label follows the text size within limits: size 12 gives 9.6, size 20 stops at 11.
    const float h = std::clamp(0.8f * c, 6.0f, 11.0f);
    const float w = mark_text_width(*label, h);
    const float q = 0.4f * h;
    // The free stretch between the end of the text and the far edge of the line, which lies on the
    // left when the text runs from right to left.
    const float a = line.rtl ? ox + line.left : e + 2;
    const float b = line.rtl ? e - 2 : ox + line.right;
    // There must be room for the label, a gap of q on both sides and as much again for the lines
    // themselves.
    if (b - a > 4 * q + w) {
      const float y = g.baseline - 0.3f * c;
      // From 100 to 300 with a label 80 wide and q of 4, the label starts at 160 and the double
      // dotted lines run from 100 to 156 and from 244 to 300.
      const float start = (a + b - w) / 2;
      for (const auto& [from, to] : {std::pair{a, start - q}, std::pair{start + w + q, b}})
        for (const float dy : {-1.2f, 1.2f})
          out.emplace_back(
              draw::Line{from, y + dy, to, y + dy, MARK_LINE_WIDTH, alpha, MARK_LINE, LineStyle::Dotted});
      out.emplace_back(draw::MarkText{std::string(*label), start, y + 0.33f * h, h});
    } else {
      // Too narrow for the lines, so the label stands alone at the start of the free stretch.
      out.emplace_back(draw::MarkText{std::string(*label), a, g.baseline, h});
    }
    // The label takes the place of the paragraph sign.
    return;
  }
  std::optional<Rgb> color;
  if (revisions_shown() && para) {
    // A deleted mark is coloured as deleted even if it was inserted as well. Without either, the
    // colour stays unset.
    if (para->mark->del) color = revision_color(doc, *para->mark->del, options.review.delete_color).first;
    else if (para->mark->ins) color = revision_color(doc, *para->mark->ins, options.review.insert_color).first;
  }
  // The sign is placed by its left side, so from right to left it has to move out by about its own
  // width, 0.6 of the size.
  const float x = line.rtl ? e - 1 - 0.6f * c : e + 1;
  out.emplace_back(draw::MarkGlyph{U'\u00B6', color, x, g.baseline, c});
}

}  // namespace

// Draws lines `first` up to but not including `end`, with the top of line `first` at oy. This lets
// a paragraph split over pages start each part at its own origin.
void lines(const doc::Document& doc, const doc::StoryRef& story, std::span<const uint32_t> path,
           const para::ParaLayout& layout, uint64_t first, uint64_t end, float ox, float oy,
           const DisplayOptions& options, float alpha, DrawList& out) {
  const uint64_t count = layout.lines.size();
  if (first >= count) return;
  // An end before `first` gives an empty range, and one past the last line is cut back.
  end = std::min(std::max(end, first), count);
  Ctx ctx{doc, story, path, doc.para(story, path), layout, ox, oy, options, alpha, out,
          {}, {}, 0, std::nullopt, nullptr};
  // Taken off every line below: if the first line drawn has top 60 and the next 74, with oy 100
  // they come out at 100 and 114.
  const float first_top = layout.lines[first].top;
  for (uint64_t li = first; li < end; ++li) {
    const Line& line = layout.lines[li];
    // Kept in a variable of its own because `ctx.xs` is a view into it and is read by all passes
    // of this line.
    const para::LineXs line_xs = layout.xs(line);
    ctx.xs = line_xs.span();
    Geometry g;
    g.top = oy + (line.top - first_top);
    g.baseline = oy + (line.baseline - first_top);
    g.height = line.height;
    g.bottom = g.top + line.height;
    // Backgrounds come first so that they lie beneath the text.
    ctx.comment_shading(li, line, g);
    ctx.fills_and_borders(line, g);
    // In reading order: the list label, the text runs with the tab
    // leaders and equations between them where their clusters stand, and
    // the hyphen at the end of the line. The text layer of a PDF follows
    // this order.
    if (li == 0 && layout.label) ctx.label(g);
    ctx.current_line = &line;
    // Needs `cl_start` and `cl_end` of this line and must come before `runs`, which empties the
    // queue.
    ctx.take_inline(line);
    ctx.last_text.reset();
    ctx.runs(line, g);
    if (line.sides().hyphen) ctx.hyphen(line, g);
    // The index is of no use once other passes append to the list or the next line begins.
    ctx.last_text.reset();
    ctx.proofing(li, line, g);
    ctx.objects(line, g);
    ctx.enclosures(line, g);
    ctx.rubies(line, g);
    if (options.any_mark()) ctx.marks(line, g);
  }
}

void char_box(const doc::Border& border, float x0, float x1, float top, float bottom, float alpha, DrawList& out) {
  // The border's space widens the box sideways only; top and bottom stay at the line's edges.
  x0 -= border.space;
  x1 += border.space;
  // A thick border is at least 1.5 wide and others at least 0.25, so that none becomes too fine to
  // see.
  const float least = border.style == doc::BorderStyle::Thick ? 1.5f : 0.25f;
  const float width = std::max(border.width, least);
  const Rgb color = border.color.value_or(BLACK);
  const LineStyle style = border_style(border.style);
  out.emplace_back(draw::Line{x0, top, x1, top, width, alpha, color, style});
  out.emplace_back(draw::Line{x0, bottom, x1, bottom, width, alpha, color, style});
  out.emplace_back(draw::Line{x0, top, x0, bottom, width, alpha, color, style});
  out.emplace_back(draw::Line{x1, top, x1, bottom, width, alpha, color, style});
}

// Positions inside an equation grow upward from its baseline, so y values are subtracted while x
// values are added.
void equation(std::span<const math::MItem> items, float x, float y, float alpha, bool placeholders, DrawList& out) {
  for (const math::MItem& item : items) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, math::Glyphs>) {
            draw::Glyphs run;
            for (const math::GlyphPos& g : v.glyphs) run.glyphs.push_back({g.id, x + g.x, y - g.y});
            run.text = v.text;
            run.face = v.face.get();
            run.size = v.size;
            run.alpha = alpha;
            run.fake_bold = v.synthetic_bold;
            run.fake_italic = v.synthetic_italic;
            run.color = v.color;
            out.emplace_back(std::move(run));
          } else if constexpr (std::is_same_v<T, math::Fill>) {
            // The item's y is its lower edge, while a rectangle starts at its upper one: on
            // baseline 100 with y 5 and height 1 the top is 94.
            geom::Rect r{x + v.x, y - v.y - v.h, std::max(v.w, 0.0f), std::max(v.h, 0.0f)};
            if (!finite(r.x) || !finite(r.y) || !finite(r.w) || !finite(r.h)) r = {};
            out.emplace_back(draw::FillRect{r, alpha, v.color});
          } else if constexpr (std::is_same_v<T, math::Stroke>) {
            out.emplace_back(
                draw::Line{x + v.x0, y - v.y0, x + v.x1, y - v.y1, v.thickness, alpha, v.color, LineStyle::Solid});
          } else {
            // What remains is a wrapper around a single item, drawn by a call on a span of one and
            // only when placeholders are wanted.
            if (placeholders) equation(std::span(&*v.item, 1), x, y, alpha, true, out);
          }
        },
        item.value);
  }
}

// Adds up the advances in font units and scales the sum once at the end. Nothing is drawn.
float mark_text_width(std::string_view text, float size) {
  if (text.empty()) return 0;
  const fonts::word::Resolved r = fonts::word::resolve(INTERFACE_FACE, false, false);
  const fonts::FontFace& face = *r.face;
  double sum = 0;
  for (size_t i = 0; i < text.size();) {
    const auto d = unicode::decode_utf8(text, i);
    sum += face.advance(face.glyph_for(d.cp));
    // At least one byte is taken each time, so undecodable text cannot stall the loop.
    i += std::max<uint32_t>(d.len, 1);
  }
  return static_cast<float>(sum) * size / static_cast<float>(std::max(face.units_per_em, 1.0));
}

// Decides by the first character of the glyph's text range. A missing, empty or misaligned range
// gives false, and `upright_runs` then leaves the glyph lying with the line.
bool upright_east_asian(const draw::Glyphs& run, size_t glyph) {
  if (glyph >= run.clusters.size()) return false;
  const auto [s, e] = run.clusters[glyph];
  if (s >= e || e > run.text.size() || !on_boundary(run.text, s) || !on_boundary(run.text, e)) return false;
  const char32_t c = unicode::decode_utf8(run.text, s).cp;
  const auto in = [c](char32_t a, char32_t b) { return c >= a && c <= b; };
  // The gaps are deliberate parts of the table: brackets such as U+3008 to U+3011, the parentheses
  // U+FF08 and U+FF09 and the long vowel mark U+30FC are left out and turn with the line.
  return in(0x1100, 0x11FF) || in(0x2E80, 0x2FFF) || in(0x3001, 0x3007) || in(0x3012, 0x3013) ||
         in(0x3020, 0x302F) || in(0x3031, 0x30FB) || in(0x30FD, 0x4DBF) || in(0x4E00, 0x9FFF) ||
         in(0xA960, 0xA97F) || in(0xAC00, 0xD7FF) || in(0xF900, 0xFAFF) || in(0xFE30, 0xFE4F) ||
         in(0xFF01, 0xFF07) || in(0xFF0A, 0xFF0C) || in(0xFF0E, 0xFF3A) || c == 0xFF3C || in(0xFF3E, 0xFF5A) ||
         in(0xFFE0, 0xFFE6) || in(0x20000, 0x3FFFF);
}

// Copies the run with all its attributes and narrows glyphs, ranges and text to glyphs s up to e.
// Glyphs 2 and 3 of "abcdef" with ranges 2 to 3 and 3 to 4 give the text "cd" with ranges 0 to 1
// and 1 to 2.
draw::Glyphs split_run(const draw::Glyphs& run, size_t s, size_t e) {
  draw::Glyphs out = run;
  e = std::min(e, run.glyphs.size());
  s = std::min(s, e);
  out.glyphs.assign(run.glyphs.begin() + ptrdiff_t(s), run.glyphs.begin() + ptrdiff_t(e));
  out.clusters.clear();
  out.text.clear();
  // The lowest start and highest end are searched for, because glyphs in visual order need not
  // have rising ranges.
  uint32_t lo = UINT32_MAX;
  uint32_t hi = 0;
  for (size_t i = s; i < e && i < run.clusters.size(); ++i) {
    lo = std::min(lo, run.clusters[i].first);
    hi = std::max(hi, run.clusters[i].second);
  }
  // The cut must lie inside the text and on character boundaries. Without any range `lo` stays
  // above `hi`, and the piece gets no text.
  const bool ok = lo <= hi && hi <= run.text.size() && on_boundary(run.text, lo) && on_boundary(run.text, hi);
  if (ok) out.text = run.text.substr(lo, hi - lo);
  const uint32_t base = ok ? lo : 0;
  for (size_t i = s; i < e && i < run.clusters.size(); ++i) {
    const auto [a, b] = run.clusters[i];
    // Ranges now count from the start of the cut text; one that would fall before it is held at 0.
    out.clusters.push_back({a > base ? a - base : 0, b > base ? b - base : 0});
  }
  return out;
}

// Collects the outlines of all glyphs in one path in output units. Glyphs without a finite
// position or without an outline add nothing.
BezierPath glyph_path(const fonts::FontFace& face, float size, std::span<const GlyphAt> glyphs, bool fake_italic) {
  BezierPath path;
  const double s = double(size) / std::max(face.units_per_em, 1.0);
  // Outline y is added, not subtracted, so it grows downward and points above the baseline are
  // negative. The negative slant thus leans them to the right: a point at y -1000 moves by 210.
  const double m = fake_italic ? -0.21 : 0.0;
  fonts::FontDb& db = fonts::FontDb::global();
  for (const GlyphAt& g : glyphs) {
    if (!finite(g.x) || !finite(g.y)) continue;
    const auto outline = db.outline(face, g.id);
    if (!outline) continue;
    // Each element is copied, so scaling it leaves the outline from the font database unchanged.
    for (fonts::PathEl el : outline->elements) {
      for (fonts::PathPoint& p : el.points) p = {g.x + s * (p.x + m * p.y), g.y + s * p.y};
      path.elements.push_back(el);
    }
  }
  return path;
}

// Moves an outline in place. The values are pairs of x and y: three points for a cubic, one for a
// move or a line, and none to move for a close.
void shift_segs(std::span<Seg> segs, float dx, float dy) {
  for (Seg& s : segs) {
    if (s.kind == SEG_CLOSE) continue;
    const size_t n = s.kind == SEG_CUBIC ? 6 : 2;
    for (size_t i = 0; i < n; i += 2) {
      s.v[i] += dx;
      s.v[i + 1] += dy;
    }
  }
}

// True for an empty span, as there is no value to object to.
bool all_finite(std::span<const float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

}  // namespace brivel::layout::display
