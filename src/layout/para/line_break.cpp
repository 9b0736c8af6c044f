#include "layout/para/line_break.h"

#include "layout/page/contour.h"

#include "layout/para/bidi.h"
#include "layout/para/builder.h"
#include "layout/para/para_layout.h"

#include "doc/document/document.h"
#include "doc/document/settings.h"

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <memory>
#include <span>
#include <utility>

namespace brivel::layout::para {

namespace {

constexpr float TOLERANCE = 0.01f;
constexpr float NARROWEST_SPAN = 20.0f;
constexpr float NARROWEST_LINE = 12.0f;
constexpr int ROW_RETRIES = 50;
// Every line takes at least one cluster, so a paragraph has at most one
// line per cluster and one more; the cap on lines only guards the loop
// against a line that would take none, and grows with the paragraph so
// that no text of a long one is ever left off its lines.
constexpr size_t MIN_LINE_CAP = 200'001;
constexpr float FARTHEST_TAB = 1'000'000.0f;
constexpr float SHRINK_LIMIT = 0.2f;
// After this many lines a paragraph with clusters left for many more has
// room made for all its lines at once, when its lines so far took at least
// this many clusters each.
constexpr size_t LINES_BEFORE_ESTIMATE = 1024;
constexpr double LEAST_CLUSTERS_PER_LINE = 32;

// Display equation justifications, as stored in `ParaLayout::displays`.
constexpr uint8_t DISPLAY_LEFT = 0;
constexpr uint8_t DISPLAY_RIGHT = 1;

bool is_break_kind(ClusterKind k) {
  return k == ClusterKind::LineBreak || k == ClusterKind::PageBreak || k == ClusterKind::ColumnBreak;
}

bool ended_by_break(LineEnd e) { return e == LineEnd::LineBreak || e == LineEnd::PageBreak || e == LineEnd::ColumnBreak; }

bool is_white(ClusterKind k) { return k == ClusterKind::Space || k == ClusterKind::Invisible || is_break_kind(k); }

bool left_aligned(doc::TabAlign a) {
  return a == doc::TabAlign::Left || a == doc::TabAlign::Bar || a == doc::TabAlign::Clear;
}

// What stays fixed while one paragraph is broken.
struct Frame {
  float width;         // W
  float right;         // R
  float left_indent;
  float first_start;   // left indent + first-line indent
  float interval;      // default tab interval
  float zone;          // hyphenation zone
  float estimate;      // E
  bool shrink;
  uint32_t hyphen_limit;
  std::optional<float> hanging;
  bool grid;
  float pitch;
};

// A tab whose width waits for the text after it.
struct PendingTab {
  size_t index;  // cluster index
  float x;       // where the tab starts
  float stop;
  doc::TabAlign align;
};

float snap(float h, float pitch) {
  const float cells = std::clamp(std::ceil(h / pitch - 0.001f), 1.0f, 10000.0f);
  return std::min(cells * pitch, 1'000'000.0f);
}

// Ascent and descent a style gives a cluster.
struct Extent {
  float ascent;
  float descent;
};

Extent style_extent(const StyleRun& st, float cluster_ascent) {
  return {std::max(st.ascent + std::max(st.shift, 0.0f), cluster_ascent + st.shift),
          std::max(-st.shift, 0.0f) + st.descent};
}

// Room for x positions written through a pointer, taken over from the
// paragraph broken before on the same thread and handed back after, unless
// a paragraph far longer than usual grew it.
class XsScratch {
 public:
  XsScratch() : m_data(std::move(kept().data)), m_capacity(std::exchange(kept().capacity, 0)) {}
  XsScratch(const XsScratch&) = delete;
  XsScratch& operator=(const XsScratch&) = delete;
  ~XsScratch() {
    if (m_capacity <= KEPT_XS && m_capacity > kept().capacity) {
      kept().data = std::move(m_data);
      kept().capacity = m_capacity;
    }
  }

  /// Room for at least `count` positions; what was written is not kept.
  float* room(size_t count) {
    if (count > m_capacity) {
      m_capacity = std::max(count, 2 * m_capacity);
      m_data = std::make_unique_for_overwrite<float[]>(m_capacity);
    }
    return m_data.get();
  }

 private:
  // Paragraphs of up to this many clusters leave the room for the next.
  static constexpr size_t KEPT_XS = size_t{1} << 16;
  struct Kept {
    std::unique_ptr<float[]> data;
    size_t capacity = 0;
  };
  static Kept& kept() {
    thread_local Kept k;
    return k;
  }
  std::unique_ptr<float[]> m_data;
  size_t m_capacity = 0;
};

class LineBreaker {
 public:
  LineBreaker(ParaLayout& layout, const ParaEnv& env, uint16_t base_style, const doc::Level* level)
      : m_layout(layout), m_env(env), m_base(base_style), m_level(level) {}

  void run();

 private:
  struct Filled {
    Line line;
    size_t next;  // first cluster of the next line
  };

  void prepare();
  Filled fill(float left, float right, bool first_line);
  void measure(Line& line, bool first_line) const;
  void align(Line& line, float right);
  void record(Line& line);
  void place_drop_cap();
  void reserve_lines();
  bool hyphen_allowed() const;
  // The hyphen shown after a line broken at a hyphenation point.
  HyphenMark hyphen_for(uint16_t style) { return hyphen_glyph(m_layout.styles, style, m_hyphens); }
  float label_start(float line_start);
  Extent base_extent() const;

  ParaLayout& m_layout;
  const ParaEnv& m_env;
  uint16_t m_base;
  const doc::Level* m_level;
  Frame m_frame{};
  std::vector<Exclusion> m_exclusions;
  // Where the frame's right edge moves in, for the rows they span.
  std::vector<Exclusion> m_edges;
  size_t m_next = 0;  // the first cluster not yet on a line
  std::vector<HyphenMark> m_hyphens;
  // The x positions of the line being aligned and recorded: its clusters'
  // and its end, in the scratch room below.
  std::span<float> m_xs;
  // Working lists reused from line to line: the inner-space flags of the
  // line being aligned, and the positions a line with bidi levels is
  // reordered in.
  std::vector<uint8_t> m_inner;
  std::vector<float> m_reordered;
  // Where `fill` writes the x positions: room for every cluster left, so
  // that the loop over clusters writes through a pointer; kept from
  // paragraph to paragraph (`XsScratch`).
  XsScratch m_scratch;
};

void LineBreaker::prepare() {
  const doc::ResolvedPara& p = *m_layout.para;
  Frame& f = m_frame;
  f.width = std::max(std::isfinite(m_env.width) ? m_env.width : 0.0f, NARROWEST_LINE);
  f.right = std::max(f.width - p.indent_right, 1.0f);
  f.left_indent = p.indent_left;
  f.first_start = p.indent_left + p.indent_first;
  f.hanging = p.indent_first < 0 ? std::optional<float>(p.indent_left) : std::nullopt;
  const doc::Settings* settings = m_env.doc != nullptr ? &m_env.doc->settings : nullptr;
  const float default_tab = settings != nullptr ? settings->default_tab : 36.0f;
  f.interval = std::isfinite(default_tab) && default_tab > 1 ? default_tab : 36.0f;
  const float zone = settings != nullptr ? settings->hyphenation_zone : 18.0f;
  f.zone = std::isfinite(zone) && zone >= 0 ? std::min(zone, 1584.0f) : 18.0f;
  f.hyphen_limit = settings != nullptr ? settings->consecutive_hyphen_limit : 0;
  f.shrink = p.align == doc::Align::Justify && settings != nullptr && settings->compat_mode > 14;
  if (m_base < m_layout.styles.size()) {
    const StyleRun& st = m_layout.styles[m_base];
    const float factor = p.line_spacing.rule == doc::LineSpacing::Rule::Multiple ? p.line_spacing.value : 1.0f;
    f.estimate = std::max((st.ascent + st.descent) * factor, 1.0f);
    if (!std::isfinite(f.estimate)) f.estimate = 14.0f;
  } else {
    f.estimate = 14.0f;
  }
  f.grid = p.snap_to_grid && m_env.grid.on && m_env.grid.line_pitch >= 1;
  f.pitch = m_env.grid.line_pitch;

  m_exclusions = m_env.exclusions;
  for (const Exclusion& e : m_exclusions)
    if (e.edge) m_edges.push_back(e);
  std::erase_if(m_exclusions, [](const Exclusion& e) { return e.edge; });
  if (p.bidi) {
    for (Exclusion& e : m_exclusions) {
      const float left = f.width - e.right;
      const float right = f.width - e.left;
      e.left = left;
      e.right = right;
      if (e.side == doc::WrapText::Left)
        e.side = doc::WrapText::Right;
      else if (e.side == doc::WrapText::Right)
        e.side = doc::WrapText::Left;
    }
  }
}

bool LineBreaker::hyphen_allowed() const {
  if (m_frame.hyphen_limit == 0) return true;
  uint32_t run = 0;
  for (size_t i = m_layout.lines.size(); i-- > 0 && m_layout.lines[i].sides().hyphen;) ++run;
  return run < m_frame.hyphen_limit;
}

Extent LineBreaker::base_extent() const {
  if (m_base < m_layout.styles.size()) return {m_layout.styles[m_base].ascent, m_layout.styles[m_base].descent};
  return {10.0f, 3.0f};
}

float LineBreaker::label_start(float line_start) {
  Label& label = *m_layout.label;
  const doc::Align align = m_level != nullptr ? m_level->align : doc::Align::Left;
  if (align == doc::Align::Right)
    label.x = line_start - label.width;
  else if (align == doc::Align::Center)
    label.x = line_start - label.width / 2;
  else
    label.x = line_start;
  const float end = label.x + label.width;
  const doc::LevelSuffix suffix = m_level != nullptr ? m_level->suffix : doc::LevelSuffix::Tab;
  if (suffix == doc::LevelSuffix::Nothing) return end;
  if (suffix == doc::LevelSuffix::Space) {
    const float size = label.style < m_layout.styles.size() ? m_layout.styles[label.style].size : 12.0f;
    return end + size / 4;
  }
  float start = next_tab(end, m_layout.para->tabs, m_frame.interval, m_frame.hanging).pos;
  if (m_level != nullptr && m_level->tab && std::isfinite(*m_level->tab) && *m_level->tab > end + TOLERANCE)
    start = std::min(start, *m_level->tab);
  return start;
}

LineBreaker::Filled LineBreaker::fill(float left, float right, bool first_line) {
  std::vector<Cluster>& clusters = m_layout.clusters;
  const size_t n = clusters.size();
  const size_t first = static_cast<size_t>(std::min<uint64_t>(m_next, n));
  Line line;
  line.left = left;
  line.right = right;

  float x = left;
  if (first_line && m_layout.label) x = label_start(left);
  const float start_x = x;
  const bool may_hyphenate = hyphen_allowed();
  // Recorded x of clusters first, first + 1, ...: written to the breaker's
  // scratch room, which holds every cluster left and the line's end; `m_xs`
  // then shows the line's part.
  float* const xs = m_scratch.room(n - first + 1);
  size_t count = 0;  // positions written
  float space_total = 0;
  bool tab_placed = false;
  std::optional<PendingTab> pending;
  std::optional<size_t> last_opportunity;  // clusters kept when breaking there
  bool last_is_hyphen = false;
  std::optional<size_t> last_plain;
  LineEnd end = LineEnd::ParaEnd;
  size_t stop = n;  // one past the last cluster of the line

  auto kept_x = [&](size_t kept) { return xs[kept - 1 - first] + clusters[kept - 1].width; };
  // The width a pending tab takes for the text after it.
  auto update_pending = [&](size_t upto) {
    if (!pending) return;
    Cluster& tab = clusters[pending->index];
    const float segment_start = pending->x + tab.width;
    float segment = x - segment_start;
    if (pending->align == doc::TabAlign::Decimal) {
      segment = 0;
      for (size_t k = pending->index + 1; k < upto && !clusters[k].lone_punct; ++k) segment += clusters[k].width;
    }
    float width = pending->stop - pending->x;
    width -= pending->align == doc::TabAlign::Center ? segment / 2 : segment;
    width = std::max(width, 0.0f);
    const float change = width - tab.width;
    if (std::fabs(change) > 0.001f) {
      tab.width = width;
      for (size_t k = pending->index + 1; k < upto; ++k) xs[k - first] += change;
      x += change;
    }
  };
  // Filling a line changes none of the side lists, and most paragraphs have
  // neither displays nor hyphenation points: asked once, not per cluster.
  const ParaSides& sides = m_layout.sides();
  const bool any_display = !sides.displays.empty();
  const bool any_hyphen = !sides.hyphens.empty();
  auto is_display = [&](size_t index) {
    return any_display &&
           std::any_of(sides.displays.begin(), sides.displays.end(), [&](const auto& d) { return d.first == index; });
  };
  auto is_hyphen_point = [&](size_t index) {
    return any_hyphen &&
           std::binary_search(sides.hyphens.begin(), sides.hyphens.end(), static_cast<uint32_t>(index));
  };

  size_t j = first;
  bool wrapped = false;
  for (; j < n; ++j) {
    // Text, spaces and hidden clusters while no tab waits for the text
    // after it, in a paragraph without displays, the bulk of every line:
    // taken as the steps below take them, in a loop that asks nothing else.
    // It stops at any other cluster, at a hyphenation point and at the
    // first that does not fit, which the steps below then take.
    if (!pending && !any_display) {
      const bool may_shrink = m_frame.shrink && !tab_placed;
      const Cluster* const all = clusters.data();
      float fx = x;
      float fspace = space_total;
      size_t fcount = count;
      size_t opportunity = 0;  // 0: none found in this loop
      for (; j < n; ++j) {
        const Cluster& c = all[j];
        const ClusterKind k = c.kind;
        if ((k != ClusterKind::Text && k != ClusterKind::Space && k != ClusterKind::Invisible) ||
            (c.brk && any_hyphen))
          break;
        const float tolerance = may_shrink ? SHRINK_LIMIT * fspace : 0.0f;
        const float w = c.width;
        if (!(fx + w <= right + tolerance + TOLERANCE || k != ClusterKind::Text || j == first)) break;
        xs[fcount++] = fx;
        fx += w;
        if (k == ClusterKind::Space) fspace += w;
        if (c.brk) opportunity = j + 1;
      }
      x = fx;
      space_total = fspace;
      count = fcount;
      if (opportunity != 0) {
        last_opportunity = opportunity;
        last_is_hyphen = false;
        last_plain = opportunity;
      }
      if (j >= n) break;
    }
    Cluster& cl = clusters[j];
    const float tolerance = m_frame.shrink && !tab_placed ? SHRINK_LIMIT * space_total : 0.0f;
    if (is_break_kind(cl.kind)) {
      pending.reset();
      xs[count++] = x;
      x += cl.width;
      end = cl.kind == ClusterKind::LineBreak   ? LineEnd::LineBreak
            : cl.kind == ClusterKind::PageBreak ? LineEnd::PageBreak
                                                : LineEnd::ColumnBreak;
      stop = j + 1;
      break;
    }
    if (cl.kind == ClusterKind::Tab) {
      pending.reset();
      const FoundTab tab = next_tab(x, m_layout.para->tabs, m_frame.interval, m_frame.hanging);
      xs[count++] = x;
      if (tab.pos <= right + TOLERANCE || j == first || !left_aligned(tab.align)) {
        if (left_aligned(tab.align)) {
          cl.width = std::max(tab.pos - x, 0.0f);
          x += cl.width;
        } else {
          cl.width = std::max(tab.pos - x, 0.0f);
          pending = PendingTab{j, x, tab.pos, tab.align};
          x += cl.width;
        }
        if (tab.leader != doc::TabLeader::None) line.sides_mut().leaders.emplace_back(j, tab.leader);
      } else {
        // A left stop beyond the line: what follows goes to the next line.
        cl.width = 0;
        x = right;
      }
      tab_placed = true;
    } else if (is_display(j)) {
      bool visible = false;
      for (size_t k = first; k < j; ++k) visible = visible || clusters[k].kind != ClusterKind::Invisible;
      if (visible) {
        stop = j;
        end = LineEnd::Wrapped;
        wrapped = true;
        break;
      }
      xs[count++] = x;
      x += cl.width;
      size_t k = j + 1;
      while (k < n && clusters[k].kind == ClusterKind::Invisible) {
        xs[count++] = x;
        ++k;
      }
      stop = k;
      end = k < n ? LineEnd::Wrapped : LineEnd::ParaEnd;
      wrapped = true;
      break;
    } else {
      const float w = cl.width;
      bool fits = x + w <= right + tolerance + TOLERANCE || cl.kind == ClusterKind::Space ||
                  cl.kind == ClusterKind::Invisible || j == first;
      if (!fits && pending) {
        const float tab_width = clusters[pending->index].width;
        if (pending->align == doc::TabAlign::Center)
          fits = tab_width >= w / 2 && x + w / 2 <= right + TOLERANCE;
        else
          fits = tab_width >= w;
      }
      if (!fits) {
        if (last_opportunity) {
          size_t keep = *last_opportunity;
          if (last_is_hyphen && last_plain && right - kept_x(*last_plain) <= m_frame.zone) keep = *last_plain;
          stop = keep;
        } else {
          stop = j;
        }
        end = LineEnd::Wrapped;
        wrapped = true;
        break;
      }
      xs[count++] = x;
      x += w;
      if (cl.kind == ClusterKind::Space) space_total += w;
      update_pending(j + 1);
    }
    if (cl.brk) {
      if (is_hyphen_point(j)) {
        if (may_hyphenate && x + hyphen_for(cl.style).advance <= right + tolerance + TOLERANCE) {
          last_opportunity = j + 1;
          last_is_hyphen = true;
        }
      } else {
        last_opportunity = j + 1;
        last_is_hyphen = false;
        last_plain = j + 1;
      }
    }
  }
  if (!wrapped && j >= n) {
    stop = n;
    end = LineEnd::ParaEnd;
  }

  line.brk = end;
  line.cl_start = uint32_t(first);
  line.cl_end = uint32_t(stop);
  // Only positions of the line's clusters stay (none is ever missing).
  while (count < stop - first) xs[count++] = 0;
  count = stop - first;
  if (stop > first) {
    float end_x = xs[count - 1] + clusters[stop - 1].width;
    if (end == LineEnd::Wrapped && is_hyphen_point(stop - 1)) {
      const HyphenMark hyphen = hyphen_for(clusters[stop - 1].style);
      line.sides_mut().hyphen = hyphen;
      end_x += hyphen.advance;
    }
    xs[count++] = end_x;
  } else {
    xs[count++] = start_x;
  }
  // Leaders of tabs that moved to the next line are not this line's.
  if (!line.sides().leaders.empty())
    std::erase_if(line.sides_mut().leaders, [&](const auto& l) { return l.first >= stop; });
  // The positions stay in the scratch room while the line is aligned and
  // recorded.
  m_xs = std::span<float>(xs, count);
  return {std::move(line), stop};
}

void LineBreaker::measure(Line& line, bool first_line) const {
  const doc::LineSpacing& spacing = m_layout.para->line_spacing;
  float a = 0, de = 0, o = 0;
  bool counted = false;
  const ParaSides& sides = m_layout.sides();
  const uint64_t drop_clusters = sides.drop.present ? sides.drop.clusters : 0;
  auto count_style = [&](uint16_t style, float cluster_ascent) {
    if (style >= m_layout.styles.size()) return;
    const Extent e = style_extent(m_layout.styles[style], cluster_ascent);
    a = std::max(a, e.ascent);
    de = std::max(de, e.descent);
    counted = true;
  };
  // The clusters' extents are sorted by cluster: one search for the line's
  // first, then a walk alongside the clusters.
  const std::vector<ClusterExtent>& extents = sides.extents;
  auto next_ext = std::lower_bound(extents.begin(), extents.end(), line.cl_start,
                                   [](const ClusterExtent& e, uint64_t i) { return e.cluster < i; });
  // A run of clusters of one style without an extent of their own counts
  // as its first does: taking the larger of equal values changes nothing.
  // The style of that run's first cluster; -1 for none.
  int32_t plain_style = -1;
  const Cluster* const all = m_layout.clusters.data();
  const uint64_t last = std::min<uint64_t>(line.cl_end, m_layout.clusters.size());
  for (uint64_t c = line.cl_start; c < last; ++c) {
    // Up to the next cluster with an extent every cluster is plain: a loop
    // of its own looks only at their kinds and styles.
    while (next_ext != extents.end() && next_ext->cluster < c) ++next_ext;
    const uint64_t plain_end = next_ext == extents.end() ? last : std::min<uint64_t>(last, next_ext->cluster);
    for (; c < plain_end; ++c) {
      const Cluster& cl = all[c];
      if (cl.kind == ClusterKind::Invisible || c < drop_clusters) continue;
      if (plain_style == int32_t{cl.style}) continue;
      plain_style = cl.style;
      count_style(cl.style, 0);
    }
    if (c >= last) break;
    // Cluster c has an extent of its own.
    const Cluster& cl = all[c];
    if (cl.kind == ClusterKind::Invisible || c < drop_clusters) continue;
    plain_style = -1;
    const ClusterExtent ext = *next_ext;
    if (cl.kind == ClusterKind::Object && ext.ascent > 0) {
      const bool equation = std::any_of(sides.equations.begin(), sides.equations.end(),
                                        [&](const auto& e) { return e.first == ext.object; });
      if (equation) {
        a = std::max(a, ext.ascent);
        de = std::max(de, ext.descent);
        counted = true;
        continue;
      }
      count_style(cl.style, 0);
      o = std::max(o, ext.ascent);
      continue;
    }
    count_style(cl.style, ext.ascent);
  }
  if (first_line && m_layout.label)
    for (const LabelRun& run : m_layout.label->runs) count_style(run.style, 0);
  if (!counted || (a == 0 && de == 0)) {
    const Extent base = base_extent();
    a = base.ascent;
    de = base.descent;
  }
  const float natural = a + de;
  const float picture = o > a ? o + de : 0.0f;
  const float top = line.top;
  const bool grid = m_frame.grid;
  auto centred = [&](float h) { return top + std::max((h - std::max(a, o) - de) / 2, 0.0f) + std::max(a, o); };
  switch (spacing.rule) {
    case doc::LineSpacing::Rule::Multiple: {
      const float f = spacing.value;
      if (grid) {
        line.height = std::max(snap(natural * f, m_frame.pitch), snap(picture, m_frame.pitch));
        line.baseline = centred(line.height);
      } else {
        line.height = std::max(natural * f, picture);
        line.baseline = top + std::max(a * std::min(f, 1.0f), std::min(line.height - de, o));
      }
      break;
    }
    case doc::LineSpacing::Rule::AtLeast: {
      const float least = std::max(natural, picture);
      line.height = std::max(grid ? snap(least, m_frame.pitch) : least, spacing.value);
      line.baseline = grid ? centred(line.height) : top + line.height - de;
      break;
    }
    case doc::LineSpacing::Rule::Exactly:
      line.height = spacing.value;
      line.baseline = top + spacing.value - de;
      break;
  }
}

void LineBreaker::align(Line& line, float right) {
  const size_t n = static_cast<size_t>(line.cl_end - line.cl_start);
  if (n == 0) return;
  // A left-aligned line moves only for a display equation.
  const doc::Align how = m_layout.para->align;
  const std::vector<std::pair<uint64_t, uint8_t>>& displays = m_layout.sides().displays;
  if (how == doc::Align::Left && displays.empty()) return;
  const auto& clusters = m_layout.clusters;
  const std::span<float> xs = m_xs;
  // The part after the last tab is aligned.
  size_t part = 0;
  bool has_tab = false;
  for (size_t i = 0; i < n; ++i)
    if (clusters[line.cl_start + i].kind == ClusterKind::Tab) {
      part = i + 1;
      has_tab = true;
    }
  std::optional<float> content_end;
  for (size_t i = n; i-- > part;) {
    if (!is_white(clusters[line.cl_start + i].kind)) {
      content_end = i + 1 == n ? xs[n] : xs[i] + clusters[line.cl_start + i].width;
      break;
    }
  }
  if (!content_end) return;
  const float extra = right - *content_end;
  auto shift_from = [&](size_t i, float by) {
    for (size_t k = i; k <= n; ++k) xs[k] += by;
  };

  std::optional<uint8_t> display;
  for (size_t i = 0; i < n && !displays.empty(); ++i)
    for (const auto& d : displays)
      if (d.first == line.cl_start + i) display = d.second;
  if (display) {
    if (*display == DISPLAY_RIGHT)
      shift_from(part, extra);
    else if (*display != DISPLAY_LEFT)
      shift_from(part, extra / 2);
    return;
  }
  if (how == doc::Align::Left) return;
  if (how == doc::Align::Center || how == doc::Align::Right) {
    shift_from(part, how == doc::Align::Center ? extra / 2 : extra);
    return;
  }
  // Spaces inside the text (not trailing ones) stretch and narrow.
  std::vector<uint8_t>& inner = m_inner;
  inner.assign(n, 0);
  float inner_total = 0;
  size_t inner_count = 0;
  for (size_t i = part; i < n; ++i) {
    if (clusters[line.cl_start + i].kind == ClusterKind::Space && xs[i] < *content_end - TOLERANCE) {
      inner[i] = 1;
      inner_total += xs[i + 1] - xs[i];
      ++inner_count;
    }
  }
  switch (m_layout.para->align) {
    case doc::Align::Center: shift_from(part, extra / 2); break;
    case doc::Align::Right: shift_from(part, extra); break;
    case doc::Align::Left: break;
    case doc::Align::Justify:
      if (line.brk == LineEnd::Wrapped && extra > 0 && inner_count > 0) {
        const float share = extra / static_cast<float>(inner_count);
        float moved = 0;
        for (size_t i = part; i <= n; ++i) {
          xs[i] += moved;
          if (i < n && inner[i]) moved += share;
        }
      } else if (m_frame.shrink && !has_tab && extra < 0 && inner_total > 0) {
        std::vector<float> widths(n);
        for (size_t i = 0; i < n; ++i) widths[i] = xs[i + 1] - xs[i];
        shrink_line_spaces(xs, widths, inner, -extra);
      }
      break;
    case doc::Align::Distribute:
      if (extra > 0) {
        const size_t count = n - part;
        const size_t gaps = std::max<size_t>(count > 0 ? count - 1 : 0, 1);
        for (size_t k = 0; k < count; ++k)
          xs[part + k] += static_cast<float>(std::min(k, gaps)) * extra / static_cast<float>(gaps);
        xs[n] += extra;
      }
      break;
  }
}

void LineBreaker::record(Line& line) {
  const bool rtl = m_layout.para->bidi;
  line.rtl = rtl;
  line.start = line.cl_end > line.cl_start ? m_layout.clusters[line.cl_start].start : m_layout.text_len;
  line.end = line.cl_end > line.cl_start ? m_layout.glyphs.end_of(m_layout.clusters[line.cl_end - 1]) : m_layout.text_len;
  const float w = m_frame.width;
  if (rtl || !m_layout.sides().levels.empty()) {
    m_reordered.assign(m_xs.begin(), m_xs.end());
    reorder_line(line, m_reordered, m_layout, rtl ? 1 : 0, w);
    m_xs = m_xs.first(std::min(m_xs.size(), m_reordered.size()));
    std::copy_n(m_reordered.begin(), m_xs.size(), m_xs.begin());
  }
  if (rtl) {
    const float left = w - line.right;
    const float right = w - line.left;
    line.left = left;
    line.right = right;
    if (line.cl_end == line.cl_start)
      for (float& x : m_xs) x = w - x;
  }
}

// Room for the lines still to come, counted from the clusters a line took
// so far with a little to spare: the lines of a long paragraph (hundreds of
// thousands) are then not moved to a list twice the size again and again,
// each move touching fresh memory. A wrong guess costs only room, which is
// why short lines make no guess: a paragraph opening with a thousand empty
// lines would otherwise have room made for a line per cluster.
void LineBreaker::reserve_lines() {
  std::vector<Line>& lines = m_layout.lines;
  const size_t n = m_layout.clusters.size();
  if (lines.empty() || m_next == 0 || m_next >= n) return;
  const double per_line = double(m_next) / double(lines.size());
  if (per_line < LEAST_CLUSTERS_PER_LINE) return;
  const double left = double(n - m_next) / per_line;
  const size_t estimate = lines.size() + size_t(left * 1.02) + 16;
  if (estimate > lines.capacity()) lines.reserve(estimate);
}

void LineBreaker::place_drop_cap() {
  if (!m_layout.sides().drop.present) return;
  DropCap& drop = m_layout.sides_mut().drop;
  if (!drop.present || m_layout.lines.empty() || drop.lines == 0) return;
  const std::vector<Line>& lines = m_layout.lines;
  const size_t k = std::min<size_t>(lines.size(), drop.lines);
  const float dy = lines.size() < drop.lines ? static_cast<float>(drop.lines - 1) * lines[0].height
                                             : lines[k - 1].baseline - lines[0].baseline;
  float dx = 0;
  if (m_layout.para->drop_cap_kind == doc::DropCapKind::Margin) {
    // The letter ends where the text's outermost edge is, its lines keeping
    // their width. Right to left (positions mirrored about W) it begins at
    // that edge instead.
    if (lines[0].has_xs()) {
      const float edge = std::min(m_frame.left_indent, m_frame.first_start);
      dx = m_layout.para->bidi ? lines[0].front_x() - (m_frame.width - edge)
                               : lines[0].front_x() - (edge - drop.letter_width);
    }
  } else {
    dx = !lines[0].has_xs() ? 0.0f
                            : std::min(drop.width, lines[0].front_x() - std::max(m_frame.left_indent, m_frame.first_start));
    if (m_layout.para->bidi) dx = drop.letter_width - dx;
  }
  const size_t count = static_cast<size_t>(std::min<uint64_t>(drop.clusters, m_layout.clusters.size()));
  for (size_t c = 0; c < count; ++c) {
    for (Glyph& g : m_layout.glyphs.edit(m_layout.clusters[c])) {
      g.x -= dx;
      g.y -= dy;
    }
  }
  m_layout.height = std::max(m_layout.height, lines[0].top + static_cast<float>(drop.lines) * lines[0].height);
}

void LineBreaker::run() {
  prepare();
  m_layout.lines.clear();
  const size_t n = m_layout.clusters.size();
  float y = 0;
  auto needs_line = [&] {
    if (m_next < n) return true;
    return m_layout.lines.empty() || ended_by_break(m_layout.lines.back().brk);
  };
  const size_t max_lines = std::max(MIN_LINE_CAP, 2 * n + 2);
  std::vector<std::pair<float, float>> row;
  while (needs_line() && m_layout.lines.size() < max_lines) {
    const bool first_row = m_layout.lines.empty();
    float left = first_row ? m_frame.first_start : m_frame.left_indent;
    if (m_layout.sides().drop.present && m_layout.lines.size() < m_layout.sides().drop.lines &&
        m_layout.para->drop_cap_kind != doc::DropCapKind::Margin)
      left = m_layout.sides().drop.width + std::max(m_frame.left_indent, m_frame.first_start);
    // Without exclusions a row is one span from the indent to the right
    // edge (what `row_spans` gives then, however narrow), kept here rather
    // than in a list of its own.
    float right = m_frame.right;
    if (!m_edges.empty()) {
      const uint64_t at = m_next < n ? m_layout.clusters[m_next].start : m_layout.text_len;
      for (const Exclusion& e : m_edges)
        if (at >= e.from && at < e.to) right = std::min(right, e.left);
    }
    const std::pair<float, float> whole{left, right};
    std::span<const std::pair<float, float>> spans(&whole, 1);
    for (int retry = 0; !m_exclusions.empty(); ++retry) {
      RowSpans rs = row_spans(y, m_frame.estimate, left, right, m_exclusions);
      if (!rs.spans.empty()) {
        row = std::move(rs.spans);
        spans = row;
        break;
      }
      if (rs.retry_y > y && retry < ROW_RETRIES) {
        y = rs.retry_y;
        continue;
      }
      break;
    }
    const size_t row_first = m_layout.lines.size();
    for (size_t s = 0; s < spans.size(); ++s) {
      const float span_left = spans[s].first;
      const float span_right = std::max(spans[s].second, span_left + NARROWEST_LINE);
      const bool first_line = m_layout.lines.empty();
      Filled filled = fill(span_left, span_right, first_line);
      Line& line = filled.line;
      m_next = filled.next;
      line.top = y;
      line.more_in_row = s + 1 < spans.size();
      measure(line, first_line);
      line.align = m_layout.para->align;
      align(line, span_right);
      record(line);
      line.keep_xs(m_xs, m_layout.clusters);
      line.fit_sides();
      const LineEnd end = line.brk;
      if (m_layout.lines.size() == LINES_BEFORE_ESTIMATE) reserve_lines();
      m_layout.lines.push_back(std::move(line));
      if (end != LineEnd::Wrapped || m_next >= n || m_layout.lines.size() >= max_lines) break;
    }
    float row_height = 0;
    for (size_t i = row_first; i < m_layout.lines.size(); ++i)
      row_height = std::max(row_height, m_layout.lines[i].height);
    for (size_t i = row_first; i < m_layout.lines.size(); ++i) {
      Line& line = m_layout.lines[i];
      line.baseline += row_height - line.height;
      line.height = row_height;
    }
    y += row_height;
  }
  m_layout.height = y;
  if (m_layout.label) {
    m_layout.label->height = m_layout.lines.empty() ? 0.0f : m_layout.lines[0].height;
    if (m_layout.para->bidi) m_layout.label->x = m_frame.width - m_layout.label->x - m_layout.label->width;
  }
  place_drop_cap();
}

}  // namespace

void break_lines(ParaLayout& layout, const ParaEnv& env, uint16_t base_style, const doc::Level* level) {
  LineBreaker(layout, env, base_style, level).run();
}

RowSpans row_spans(float top, float height, float left, float right, std::span<const Exclusion> exclusions) {
  RowSpans out;
  struct Blocked {
    float a, b, bottom;
  };
  std::vector<Blocked> blocked;
  bool top_bottom = false;
  float lowest = -std::numeric_limits<float>::infinity();
  for (const Exclusion& e : exclusions) {
    if (!(e.bottom > top && top + height > e.top && e.right > left && right > e.left)) continue;
    if (e.top_bottom) {
      top_bottom = true;
      lowest = std::max(lowest, e.bottom);
      continue;
    }
    // A contour blocks only the intervals its outline takes in this band
    // (several with through wrapping); the sides rule then applies to
    // their whole extent.
    std::vector<Blocked> parts;
    if (e.contour) {
      for (const auto& [a, b] : e.contour->occupied(top - e.top, top + height - e.top))
        parts.push_back(Blocked{e.left + a, e.left + b, e.bottom});
      if (parts.empty()) continue;
    } else {
      parts.push_back(Blocked{e.left, e.right, e.bottom});
    }
    if (e.side == doc::WrapText::BothSides) {
      blocked.insert(blocked.end(), parts.begin(), parts.end());
      continue;
    }
    Blocked b{parts.front().a, parts.back().b, e.bottom};
    {
      if (e.side == doc::WrapText::Left) {
        b.b = std::max(b.b, right);
      } else if (e.side == doc::WrapText::Right) {
        b.a = std::min(b.a, left);
      } else if (right - b.b <= b.a - left) {
        b.b = std::max(b.b, right);
      } else {
        b.a = std::min(b.a, left);
      }
    }
    blocked.push_back(b);
  }
  if (top_bottom) {
    out.retry_y = lowest;
    return out;
  }
  std::erase_if(blocked, [&](const Blocked& b) { return b.b <= left || b.a >= right; });
  std::vector<std::pair<float, float>> spans = {{left, right}};
  for (const Blocked& b : blocked) {
    std::vector<std::pair<float, float>> next;
    for (const auto& [s, e] : spans) {
      if (s < b.b && b.a < e) {
        next.emplace_back(s, std::min(b.a, e));
        next.emplace_back(std::max(b.b, s), e);
      } else {
        next.emplace_back(s, e);
      }
    }
    spans = std::move(next);
  }
  std::erase_if(spans, [](const auto& s) { return s.second - s.first < NARROWEST_SPAN; });
  if (spans.empty()) {
    float smallest = std::numeric_limits<float>::infinity();
    for (const Blocked& b : blocked) smallest = std::min(smallest, b.bottom);
    out.retry_y = blocked.empty() ? top : smallest;
    return out;
  }
  out.spans = std::move(spans);
  return out;
}

FoundTab next_tab(float x, std::span<const doc::TabStop> stops, float interval, std::optional<float> hanging) {
  std::optional<FoundTab> found;
  for (const doc::TabStop& s : stops) {
    if (s.align == doc::TabAlign::Clear || !std::isfinite(s.pos)) continue;
    if (std::strong_order(s.pos, x + TOLERANCE) > 0 &&
        (!found || std::strong_order(s.pos, found->pos) < 0))
      found = FoundTab{s.pos, s.align, s.leader};
  }
  if (hanging && x + TOLERANCE < *hanging) {
    if (found && found->pos <= *hanging) return *found;
    return FoundTab{*hanging, doc::TabAlign::Left, doc::TabLeader::None};
  }
  if (found) return *found;
  const float pos = std::min((std::floor((x + TOLERANCE) / interval) + 1) * interval, FARTHEST_TAB);
  return FoundTab{pos, doc::TabAlign::Left, doc::TabLeader::None};
}

void shrink_line_spaces(std::span<float> xs, std::span<const float> widths, std::span<const uint8_t> is_inner_space,
                        float overflow) {
  float total = 0;
  for (size_t i = 0; i < widths.size() && i < is_inner_space.size(); ++i)
    if (is_inner_space[i]) total += widths[i];
  if (total <= 0 || overflow <= 0) return;
  const float ratio = std::min(overflow / total, SHRINK_LIMIT);
  float moved = 0;
  for (size_t i = 0; i < xs.size(); ++i) {
    xs[i] -= moved;
    if (i < widths.size() && i < is_inner_space.size() && is_inner_space[i]) moved += ratio * widths[i];
  }
}

}  // namespace brivel::layout::para
