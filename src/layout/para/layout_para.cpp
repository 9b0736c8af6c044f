#include "layout/para/layout_para.h"

#include "layout/para/bidi.h"
#include "layout/para/builder.h"
#include "layout/para/format_table.h"
#include "layout/para/kinsoku.h"
#include "layout/para/line_break.h"
#include "layout/para/objects.h"
#include "layout/para/para_layout.h"

#include "base/allocator.h"
#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/section/section_props.h"
#include "doc/style/resolve_cache.h"
#include "doc/style/style_sheet.h"
#include "doc/style/table_style.h"
#include "doc/text/cluster.h"
#include "doc/text/paragraph.h"
#include "layout/para/proofing.h"
#include "proof/hyphen.h"
#include "proof/proof_lang.h"
#include "unicode/properties.h"
#include "unicode/line_break.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

namespace brivel::layout::para {

namespace {

constexpr char32_t SOFT_HYPHEN = 0x00AD;
constexpr char32_t OBJECT_ANCHOR = 0xFFFC;
/// Clusters and glyphs made room for beyond the text's characters: a list
/// label's.
constexpr size_t LABEL_ROOM = 4;
/// The most bytes whose break opportunities are found at once.
constexpr size_t BREAK_PIECE = 256 * 1024;
/// The most break opportunities whose room is kept from paragraph to
/// paragraph.
constexpr size_t KEPT_BREAKS = 16 * 1024;

bool is_myanmar(char32_t c) {
  return (c >= 0x1000 && c <= 0x109F) || (c >= 0xA9E0 && c <= 0xA9FF) || (c >= 0xAA60 && c <= 0xAA7F);
}

// Characters that snap to whole cells of a character grid.
bool is_grid_wide(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x2FF0 && c <= 0x303F) ||
         (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3100 && c <= 0x312F) || (c >= 0x3130 && c <= 0x318F) ||
         (c >= 0x3190 && c <= 0x31FF) || (c >= 0x3200 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xA960 && c <= 0xA97F) || (c >= 0xAC00 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

void sort_unique(std::vector<uint64_t>& v) {
  // Offsets nearly always come in order already; sorting them again costs
  // a long paragraph much more than looking.
  if (!std::is_sorted(v.begin(), v.end())) std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

// Calls `mark(cluster, at)` for every cluster, `at` telling whether the
// cluster's end is in `offsets` (sorted, unique). Cluster ends grow along
// the paragraph, so one walk finds them all; a cluster whose end comes
// before the one before it is looked up.
template <typename Mark>
void mark_at_ends(std::vector<Cluster>& clusters, const GlyphStore& store, const std::vector<uint64_t>& offsets,
                  Mark mark) {
  size_t k = 0;
  uint64_t last = 0;
  for (Cluster& c : clusters) {
    bool at = false;
    const uint64_t end = store.end_of(c);
    if (end >= last) {
      while (k < offsets.size() && offsets[k] < end) ++k;
      at = k < offsets.size() && offsets[k] == end;
      last = end;
    } else {
      at = std::binary_search(offsets.begin(), offsets.end(), end);
    }
    mark(c, at);
  }
}

// A note reference's anchor and the mark it shows.
struct ShownMark {
  uint64_t anchor = 0;
  std::string text;
};

// The text line breaking sees: the paragraph text without its hidden
// ranges, with the way back to paragraph offsets. Given the marks of note
// references, each anchor is replaced by the mark it shows, so the mark
// breaks as its text does: "value.12" stays whole, as it reads. Only the
// end of a mark maps back (to the end of its anchor).
class BreakText {
 public:
  BreakText(std::string_view text, const std::vector<TextRange>& hidden, const std::vector<ShownMark>& marks = {})
      : m_text(text) {
    if (hidden.empty() && marks.empty()) return;
    m_mapped = true;
    size_t h = 0;
    size_t m = 0;
    for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
      while (h < hidden.size() && hidden[h].second <= off) ++h;
      if (h < hidden.size() && hidden[h].first <= off && off < hidden[h].second) continue;
      while (m < marks.size() && marks[m].anchor < off) ++m;
      if (m < marks.size() && marks[m].anchor == off && !marks[m].text.empty())
        m_copy.append(marks[m].text);
      else
        m_copy.append(text.substr(off, len));
      m_ends.emplace(m_copy.size(), off + len);
    }
  }

  std::string_view text() const { return m_mapped ? std::string_view(m_copy) : m_text; }
  // Some text is left out, so offsets differ from the paragraph's.
  bool mapped() const { return m_mapped; }

  // The paragraph offset of a break-text offset that ends a kept
  // character; nothing for any other offset.
  std::optional<uint64_t> to_para(uint64_t off) const {
    if (!m_mapped) return off;
    const auto it = m_ends.find(off);
    if (it == m_ends.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::string_view m_text;
  bool m_mapped = false;
  std::string m_copy;
  std::map<uint64_t, uint64_t> m_ends;
};

class ParaBuilder {
 public:
  ParaBuilder(const doc::Paragraph& para, const ParaEnv& env) : m_para(para), m_env(env) {}
  Shaped shape();

 private:
  void resolve_format();
  doc::ResolvedChar resolve_char(const doc::CharProps& run) const;
  /// `format` shared: through the layout's format table when there is one.
  SharedChar shared_format(doc::ResolvedChar format) const;
  /// `shared_format(resolve_char(run))`; a run that formats nothing itself
  /// (most) is given the shared format its layers gave the last such run.
  SharedChar shared_char(const doc::CharProps& run) const;
  void lay_out_runs(Builder& b, ParaLayout& out);
  void snap_to_char_grid(ParaLayout& out) const;
  void mark_breaks(ParaLayout& out, const BreakText& bt) const;
  std::vector<ShownMark> note_marks() const;
  void mark_hyphens(ParaLayout& out, const BreakText& bt) const;
  void add_auto_hyphens(std::vector<uint64_t>& points, const BreakText& bt) const;
  proof::ProofLang lang_at(std::optional<uint64_t> char_end, uint32_t len) const;
  void lay_out_anchor(Builder& b, ParaLayout& out, uint64_t start, uint64_t end, const SharedChar& format,
                      const doc::CharProps& props);
  uint16_t special_cluster(Builder& b, ClusterKind kind, uint64_t start, uint64_t end, const SharedChar& format);
  void lay_out_drop_cap(Builder& b, ParaLayout& out, std::string_view letter, const SharedChar& format,
                        std::optional<float> text_size) const;
  std::optional<std::string_view> para_style() const {
    if (!m_para.props->style) return std::nullopt;
    return std::string_view(*m_para.props->style);
  }

  const doc::Paragraph& m_para;
  const ParaEnv& m_env;
  doc::ResolvedPara m_resolved;
  SharedChar m_mark;
  std::vector<ProofRun> m_proof_runs;
  /// Byte offsets of the object anchors, in order: the n-th holds object n.
  std::vector<uint64_t> m_anchors;
  uint32_t m_math_counter = 0;
};

SharedChar ParaBuilder::shared_format(doc::ResolvedChar format) const {
  if (m_env.formats != nullptr) return m_env.formats->intern(std::move(format));
  return std::make_shared<const doc::ResolvedChar>(std::move(format));
}

SharedChar ParaBuilder::shared_char(const doc::CharProps& run) const {
  if (m_env.styles == nullptr || m_env.formats == nullptr) return shared_format(resolve_char(run));
  const doc::CharProps* extra = m_env.table_style != nullptr ? &m_env.table_style->chr : nullptr;
  constexpr doc::ResolveCache::ShareChar share = [](void* formats, doc::ResolvedChar format) {
    return static_cast<FormatTable*>(formats)->intern(std::move(format));
  };
  return m_env.styles->chr_shared(*m_env.doc->styles, para_style(), {extra, m_env.table_style_key}, run, share,
                                  m_env.formats);
}

doc::ResolvedChar ParaBuilder::resolve_char(const doc::CharProps& run) const {
  const doc::StyleSheet& sheet = *m_env.doc->styles;
  const doc::CharProps* extra = m_env.table_style != nullptr ? &m_env.table_style->chr : nullptr;
  if (m_env.styles != nullptr) return m_env.styles->chr(sheet, para_style(), {extra, m_env.table_style_key}, run);
  return sheet.resolve_char_in(para_style(), extra, run);
}

void ParaBuilder::resolve_format() {
  const doc::StyleSheet& sheet = *m_env.doc->styles;
  const doc::ParaProps* extra_para = m_env.table_style != nullptr ? &m_env.table_style->para : nullptr;
  m_resolved = m_env.styles != nullptr ? m_env.styles->para(sheet, m_para.props, {extra_para, m_env.table_style_key})
                                       : sheet.resolve_para_in(m_para.props, extra_para);
  m_mark = shared_char(m_para.mark);
  // Indents in character units count characters of the paragraph mark's size.
  const auto& chars = m_resolved.indent_chars;
  if (chars[0] != 0 || chars[1] != 0 || chars[2] != 0) m_resolved.set_char_unit(m_mark->size);
  // A list level's indents, unless the paragraph sets its own.
  if (m_env.label) {
    const doc::Level& level = m_env.label->second;
    const doc::ParaProps& own = m_para.props;
    if (!own.indent_left && own.indent_left_chars.value_or(0) == 0) m_resolved.indent_left = level.indent;
    if (!own.indent_first && own.indent_first_chars.value_or(0) == 0) m_resolved.indent_first = -level.hanging;
  }
}

uint16_t ParaBuilder::special_cluster(Builder& b, ClusterKind kind, uint64_t start, uint64_t end,
                                      const SharedChar& format) {
  const uint16_t style = b.style(format, std::nullopt, CaseForm::Normal);
  Cluster c;
  c.kind = kind;
  b.glyphs.set_range(c, start, end);
  c.style = style;
  b.clusters.push_back(c);
  return style;
}

void ParaBuilder::lay_out_drop_cap(Builder& b, ParaLayout& out, std::string_view letter, const SharedChar& format,
                                   std::optional<float> text_size) const {
  // The cap's height (0.7 of its size) reaches from the first line's cap
  // height down to the last dropped line's baseline, lines being 1.2 sizes.
  // The lines are those of the text after the letter: a letter in a run of
  // its own already carries the size and lowering of the frame it was
  // written in, which measure the finished cap, not the lines.
  const bool own_run = text_size && *text_size != format->size;
  const float size = own_run ? *text_size : format->size;
  const float lines = static_cast<float>(m_resolved.drop_cap);
  const float line_height = std::max(1.2f * size, 1.0f);
  const float cap = std::max(size, std::min((0.7f * size + (lines - 1) * line_height) / 0.7f, 1000.0f));
  auto big = std::make_shared<doc::ResolvedChar>(*format);
  big->size = cap;
  if (own_run) big->position = 0;
  const size_t before = b.clusters.size();
  b.shape_with(letter, 0, big, Direction::FromLevels);
  float width = 0;
  for (size_t k = before; k < b.clusters.size(); ++k) {
    width += b.clusters[k].width;
    b.clusters[k].width = 0;  // drawn in the room line breaking keeps free
  }
  out.sides_mut().drop = DropCap{true, b.clusters.size() - before, m_resolved.drop_cap, width + 0.3f * size, width};
}

void ParaBuilder::lay_out_runs(Builder& b, ParaLayout& out) {
  const std::string_view text = m_para.text;

  // The drop-cap candidate: the first character, unless it is white space,
  // a break, an object or the whole text.
  // Its length in bytes; 0 for none.
  size_t drop = 0;
  if (m_resolved.drop_cap > 0 && !text.empty()) {
    const unicode::Decoded c = unicode::decode_utf8(text, 0);
    const bool excluded = c.cp == U'\t' || c.cp == U'\n' || c.cp == 0x0C || c.cp == U'\r' || c.cp == 0x0E ||
                          c.cp == U' ' || c.cp == OBJECT_ANCHOR;
    if (!excluded && c.len < text.size()) drop = c.len;
  }
  // The size of the text that follows the letter, when the letter's run
  // ends with it.
  std::optional<float> text_size;
  if (drop > 0)
    for (const doc::RunRange& rr : m_para.run_ranges())
      if (rr.range.start <= drop && drop < rr.range.end) {
        if (rr.range.start == drop) text_size = resolve_char(*rr.props).size;
        break;
      }

  for (const doc::RunRange& rr : m_para.run_ranges()) {
    const uint64_t start = rr.range.start;
    const uint64_t end = rr.range.end;
    const SharedChar format = shared_char(*rr.props);
    m_proof_runs.push_back(ProofRun::of(start, end, *format));
    if (start > end || end > text.size() || !m_para.is_boundary(start) || !m_para.is_boundary(end)) continue;

    const bool hidden = (format->hidden && !m_env.show_hidden) || (format->del && m_env.hide_deleted);
    if (hidden) {
      if (start < end) {
        if (!out.sides_mut().hidden.empty() && out.sides_mut().hidden.back().second == start)
          out.sides_mut().hidden.back().second = end;
        else
          out.sides_mut().hidden.emplace_back(start, end);
      }
      b.style(format, std::nullopt, CaseForm::Normal);
      for (uint64_t off = start; off < end;) {
        const uint32_t len = unicode::decode_utf8(text, off).len;
        special_cluster(b, ClusterKind::Invisible, off, off + len, format);
        off += len;
      }
      continue;
    }

    uint64_t piece = start;
    if (start == 0 && drop > 0 && drop <= end) {
      lay_out_drop_cap(b, out, text.substr(0, drop), format, text_size);
      piece = drop;
    }
    drop = 0;
    for (uint64_t off = piece; off < end;) {
      const unicode::Decoded d = unicode::decode_utf8(text, off);
      std::optional<ClusterKind> kind;
      switch (d.cp) {
        case U'\t': kind = ClusterKind::Tab; break;
        case U'\n':
        case U'\r': kind = ClusterKind::LineBreak; break;
        case 0x0C: kind = ClusterKind::PageBreak; break;
        case 0x0E: kind = ClusterKind::ColumnBreak; break;
        case OBJECT_ANCHOR: {
          if (off > piece) b.shape_with(text.substr(piece, off - piece), piece, format, Direction::FromLevels);
          lay_out_anchor(b, out, off, off + d.len, format, *rr.props);
          piece = off + d.len;
          break;
        }
        default: break;
      }
      if (kind) {
        if (off > piece) b.shape_with(text.substr(piece, off - piece), piece, format, Direction::FromLevels);
        special_cluster(b, *kind, off, off + d.len, format);
        piece = off + d.len;
      }
      off += d.len;
    }
    if (end > piece) b.shape_with(text.substr(piece, end - piece), piece, format, Direction::FromLevels);
  }
}

void ParaBuilder::lay_out_anchor(Builder& b, ParaLayout& out, uint64_t start, uint64_t end,
                                 const SharedChar& format, const doc::CharProps& props) {
  const auto at = std::lower_bound(m_anchors.begin(), m_anchors.end(), start);
  const uint64_t n = uint64_t(at - m_anchors.begin());
  AnchorRun run;
  run.object = n;
  run.start = start;
  run.end = end;
  run.format = format;
  run.style = b.style(format, std::nullopt, CaseForm::Normal);
  run.available = m_env.width - std::max(m_resolved.indent_left, 0.0f) - std::max(m_resolved.indent_right, 0.0f);
  run.props = &props;
  run.para_style = para_style();
  if (n < m_para.objects.size()) lay_out_object(b, out, m_para.objects[n], run, m_math_counter);
  else special_cluster(b, ClusterKind::Invisible, start, end, format);
}

void ParaBuilder::snap_to_char_grid(ParaLayout& out) const {
  const Grid& grid = m_env.grid;
  if (!m_resolved.snap_to_grid || !grid.chars || !(grid.char_pitch > 0)) return;
  const std::string_view text = m_para.text;
  for (Cluster& c : out.clusters) {
    if ((c.kind != ClusterKind::Text && c.kind != ClusterKind::Space) || !(c.width > 0)) continue;
    if (c.start >= text.size() || !m_para.is_boundary(c.start)) continue;
    const char32_t ch = unicode::decode_utf8(text, c.start).cp;
    const bool wide = is_grid_wide(ch);
    if (!wide && !(c.kind == ClusterKind::Text && grid.snap_to_chars)) continue;
    float cells;
    if (wide) {
      const float size = c.style < out.styles.size() ? out.styles[c.style].size : grid.base_size;
      cells = std::round(size / std::max(grid.base_size, 1.0f));
    } else {
      cells = std::ceil(c.width / grid.char_pitch - 0.01f);
    }
    cells = std::clamp(cells, 1.0f, 64.0f);
    const float width = cells * grid.char_pitch;
    const float shift = (width - c.width) / 2;
    for (Glyph& g : out.glyphs.edit(c)) g.x += shift;
    c.width = width;
  }
}

// The marks of the paragraph's note references, by anchor.
std::vector<ShownMark> ParaBuilder::note_marks() const {
  std::vector<ShownMark> marks;
  for (size_t n = 0; n < m_anchors.size() && n < m_para.objects.size(); ++n)
    if (const auto* ref = m_para.objects[n].as<doc::InlineObject::NoteRef>())
      marks.push_back({m_anchors[n], note_mark_text(m_env, *ref)});
  return marks;
}

void ParaBuilder::mark_breaks(ParaLayout& out, const BreakText& bt) const {
  // Room kept for the thread: every paragraph finds its opportunities, and
  // they are dropped once marked.
  thread_local std::vector<uint64_t> kept;
  std::vector<uint64_t>& ops = kept;
  break_opportunities(bt.text(), ops);
  kinsoku::apply(bt.text(), ops, m_resolved.kinsoku ? kinsoku::Kinsoku::On : kinsoku::Kinsoku::Off,
                 m_resolved.word_wrap ? kinsoku::WordWrap::On : kinsoku::WordWrap::Off);
  // Offsets in the break text are paragraph offsets when nothing is hidden;
  // else they are mapped back in place (the mapping keeps their order).
  if (bt.mapped()) {
    size_t kept = 0;
    for (uint64_t op : ops)
      if (const auto p = bt.to_para(op)) ops[kept++] = *p;
    ops.resize(kept);
  }
  sort_unique(ops);
  mark_at_ends(out.clusters, out.glyphs, ops, [](Cluster& c, bool at) {
    c.brk = c.kind == ClusterKind::Tab || c.kind == ClusterKind::Object || at;
  });
  // A long paragraph's room is not kept for the paragraphs after it.
  if (ops.capacity() > KEPT_BREAKS) std::vector<uint64_t>().swap(ops);
}

// Letters (ASCII, or alphabetic from U+00AA on) and apostrophes make the
// words that automatic hyphenation looks at.
bool is_hyphen_word_char(char32_t c) {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'\'';
  return c == 0x2019 || (c >= 0xAA && unicode::is_alphabetic(c));
}

void ParaBuilder::add_auto_hyphens(std::vector<uint64_t>& points, const BreakText& bt) const {
  const std::string_view text = bt.text();
  const bool caps = m_env.doc->settings.hyphenate_caps;
  const proof::HyphenLimits limits{5, 2, 2, true, caps};
  std::vector<unicode::Utf8Chars::Item> word;
  auto finish = [&] {
    if (word.size() <= 4) return;
    bool right_to_left = false, all_upper = true, any_letter = false;
    for (const unicode::Utf8Chars::Item& ch : word) {
      const unicode::BidiClass bc = unicode::bidi_class(ch.cp);
      right_to_left = right_to_left || bc == unicode::BidiClass::R || bc == unicode::BidiClass::AL;
      if (ch.cp == U'\'' || ch.cp == 0x2019) continue;
      any_letter = true;
      all_upper = all_upper && unicode::is_uppercase(ch.cp);
    }
    if (right_to_left || (!caps && any_letter && all_upper)) return;
    const uint64_t start = word.front().off;
    const uint64_t end = word.back().off + word.back().len;
    const proof::ProofLang lang = lang_at(bt.to_para(start + word.front().len), word.front().len);
    for (uint64_t i : proof::hyphen::hyphen_points_in(text.substr(start, end - start), limits, lang))
      if (i < word.size()) points.push_back(word[i].off);
  };
  for (const unicode::Utf8Chars::Item ch : unicode::Utf8Chars(text)) {
    if (is_hyphen_word_char(ch.cp)) {
      word.push_back(ch);
      continue;
    }
    finish();
    word.clear();
  }
  finish();
}

proof::ProofLang ParaBuilder::lang_at(std::optional<uint64_t> char_end, uint32_t len) const {
  // Text no proofing run covers is English, as untagged text is.
  if (!char_end || *char_end < len) return proof::ProofLang::English;
  const uint64_t at = *char_end - len;
  const auto after = std::upper_bound(m_proof_runs.begin(), m_proof_runs.end(), at,
                                      [](uint64_t off, const ProofRun& r) { return off < r.start; });
  if (after == m_proof_runs.begin()) return proof::ProofLang::English;
  const ProofRun& run = *(after - 1);
  if (at >= run.end) return proof::ProofLang::English;
  return run.lang.value_or(proof::ProofLang::English);
}

void ParaBuilder::mark_hyphens(ParaLayout& out, const BreakText& bt) const {
  std::vector<uint64_t> points;
  // A soft hyphen is always these two bytes: text without them has none.
  if (bt.text().find("\xC2\xAD") != std::string_view::npos)
    for (auto [cp, off, len] : unicode::Utf8Chars(bt.text()))
      if (cp == SOFT_HYPHEN) points.push_back(off + len);
  if (m_env.doc->settings.auto_hyphenation && !m_resolved.suppress_hyphens) add_auto_hyphens(points, bt);
  std::vector<uint64_t> mapped;
  for (uint64_t p : points)
    if (const auto m = bt.to_para(p)) mapped.push_back(*m);
  sort_unique(mapped);
  if (mapped.empty()) return;
  const Cluster* first = out.clusters.data();
  mark_at_ends(out.clusters, out.glyphs, mapped, [&](Cluster& c, bool at) {
    if (!at || (c.kind != ClusterKind::Text && c.kind != ClusterKind::Invisible)) return;
    out.sides_mut().hyphens.push_back(static_cast<uint32_t>(&c - first));
    c.brk = true;
  });
}

// Gives back the room a vector holds past its size once that room is more
// than a sixteenth of it. Giving back means copying into a fresh block while
// the old one is still held, so a vector sized once and nearly full (the
// clusters and glyphs of a long paragraph) keeps its few spare places
// instead of being held twice for the copy.
template <typename T>
void fit(std::vector<T>& v) {
  if (v.capacity() > v.size() + v.size() / 16) v.shrink_to_fit();
}

// Gives back what growing the vectors left over: a laid-out paragraph is
// kept as long as its page and the cache live, for every paragraph of the
// document.
void fit_to_size(ParaLayout& out) {
  out.glyphs.fit();
  fit(out.clusters);
  fit(out.lines);
  for (Line& line : out.lines) line.fit_sides();
  out.fit_sides();
}

Shaped ParaBuilder::shape() {
  resolve_format();
  m_math_counter = m_env.math_value;
  for (size_t at = m_para.text.find(doc::OBJECT_ANCHOR); at != std::string::npos;
       at = m_para.text.find(doc::OBJECT_ANCHOR, at + 1))
    m_anchors.push_back(at);
  ParaLayout out;
  std::vector<uint8_t> levels =
      bidi_levels(m_para.text, m_resolved.bidi ? ParaDirection::RightToLeft : ParaDirection::LeftToRight);
  Builder b(m_env, levels);
  // A cluster per character, and a few for a label shaped after the text:
  // sized once, since a paragraph's layout is kept as long as the page
  // layout.
  b.clusters.reserve(count_lead_bytes(m_para.text) + (m_env.label ? LABEL_ROOM : 0));
  // Filled once, front to back: for a long paragraph huge pages save most
  // of the faults of touching that much fresh memory.
  advise_huge_pages(b.clusters.data(), b.clusters.capacity() * sizeof(Cluster));
  const uint16_t base = b.style(m_mark, std::nullopt, CaseForm::Normal);
  lay_out_runs(b, out);
  out.label = lay_out_label(b, m_para.mark, para_style(), m_resolved.bidi, base);
  // Whatever grew past the estimate (objects, fallback glyphs) keeps no
  // spare room either.
  fit(b.clusters);
  b.glyphs.fit();
  out.styles = m_env.formats != nullptr ? m_env.formats->intern_styles(std::move(b.styles))
                                        : SharedStyles(std::move(b.styles));
  out.glyphs = std::move(b.glyphs);
  out.clusters = std::move(b.clusters);
  if (!b.extents.empty()) out.sides_mut().extents = std::move(b.extents);
  if (!b.atomics.empty()) out.sides_mut().atomics = std::move(b.atomics);
  snap_to_char_grid(out);
  const BreakText bt(m_para.text, out.sides().hidden);
  if (const std::vector<ShownMark> marks = note_marks(); marks.empty())
    mark_breaks(out, bt);
  else
    mark_breaks(out, BreakText(m_para.text, out.sides().hidden, marks));
  if (m_env.proof) out.issues = proof_issues(paragraph_issues(m_para, m_proof_runs, *m_env.proof));
  mark_hyphens(out, bt);
  out.para = m_env.formats != nullptr ? m_env.formats->intern_para(std::move(m_resolved)) : SharedPara(std::move(m_resolved));
  if (!levels.empty()) out.sides_mut().levels = std::move(levels);
  out.text_len = m_para.text.size();
  return Shaped{std::move(out), base};
}

// Line breaking and the trimming of what a kept layout does not need.
ParaLayout broken(ParaLayout out, uint16_t base, const ParaEnv& env) {
  break_lines(out, env, base, env.label ? &env.label->second : nullptr);
  fit_to_size(out);
  return out;
}

}  // namespace

std::vector<uint64_t> break_opportunities(std::string_view text) {
  std::vector<uint64_t> out;
  break_opportunities(text, out);
  return out;
}

void break_opportunities(std::string_view text, std::vector<uint64_t>& out) {
  out.clear();
  // Room for a break after every second byte, which text seldom passes,
  // so that a long paragraph's list is not grown by copying. Room never
  // written takes no memory.
  out.reserve(text.size() / 2 + 1);
  // The opportunities of one piece, in room kept for the thread.
  thread_local std::vector<unicode::LineBreakOpportunity> piece_ops;
  // A long text is analysed a piece at a time, so that the pair rules'
  // working storage stays small. A piece ends after a space that stands
  // between two ASCII letters: the break there is always allowed, and no
  // rule looks past such a letter, so the pieces give what the whole text
  // gives.
  const auto ascii_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  size_t from = 0;
  while (from < text.size()) {
    size_t to = text.size();
    if (text.size() - from > BREAK_PIECE) {
      to = from + BREAK_PIECE;
      while (to < text.size() && !(text[to - 1] == ' ' && ascii_letter(text[to]) && ascii_letter(text[to - 2]))) ++to;
    }
    const std::string_view piece = text.substr(from, to - from);
    unicode::line_break_opportunities(piece, piece_ops);
    for (const unicode::LineBreakOpportunity& op : piece_ops) {
      const uint64_t at = from + op.offset;
      if (at >= text.size()) continue;  // the end of the text is always one
      if (at > 0 && text[at - 1] == '/') {
        const char32_t next = unicode::decode_utf8(text, at).cp;
        if (unicode::is_alphabetic(next) || unicode::is_numeric(next)) continue;  // "a/b", "1/2"
      }
      out.push_back(at);
    }
    from = to;
  }
  // Every Myanmar character is written with the lead byte 0xE1 or 0xEA:
  // a text with neither (nearly every text) is not decoded to look.
  bool myanmar = false;
  if (text.find('\xE1') != std::string_view::npos || text.find('\xEA') != std::string_view::npos)
    for (auto [cp, off, len] : unicode::Utf8Chars(text))
      if (is_myanmar(cp)) {
        myanmar = true;
        break;
      }
  if (myanmar) {
    for (uint64_t b : doc::cluster::myanmar_breaks(text)) out.push_back(b);
    sort_unique(out);
  }
  // A long text's room is not kept for the texts after it.
  if (piece_ops.capacity() > KEPT_BREAKS) std::vector<unicode::LineBreakOpportunity>().swap(piece_ops);
}

Grid grid_of(const doc::Document& doc, const doc::SectionProps& section) {
  Grid grid;
  if (!section.doc_grid || section.doc_grid->type == doc::DocGridType::Default) return grid;
  const doc::DocGrid& g = *section.doc_grid;
  grid.on = true;
  grid.line_pitch = g.clamped_line_pitch();
  const float size = doc.styles->resolve_char_in(std::string_view("Normal"), nullptr, doc::CharProps{}).size;
  grid.base_size = std::isfinite(size) ? std::clamp(size, 1.0f, 1584.0f) : 10.5f;
  if (g.type == doc::DocGridType::LinesAndChars || g.type == doc::DocGridType::SnapToChars) {
    grid.chars = true;
    const int32_t space = std::clamp<int32_t>(g.char_space, -6'488'064, 6'488'064);
    grid.char_pitch = std::clamp(grid.base_size + static_cast<float>(space) / 4096.0f, 1.0f, 1584.0f);
  }
  grid.snap_to_chars = g.type == doc::DocGridType::SnapToChars;
  return grid;
}

ParaLayout layout_para(const doc::Paragraph& para, const ParaEnv& env) {
  Shaped shaped = ParaBuilder(para, env).shape();
  return broken(std::move(shaped.layout), shaped.base, env);
}

bool shapes_without_width(const doc::Paragraph& para) {
  // The width reaches shaping only through the room of anchored objects.
  return para.objects.empty() && para.text.find(doc::OBJECT_ANCHOR) == std::string::npos;
}

Shaped shape_para(const doc::Paragraph& para, const ParaEnv& env) { return ParaBuilder(para, env).shape(); }

ParaLayout break_shaped(const Shaped& shaped, const ParaEnv& env) { return broken(shaped.layout, shaped.base, env); }

ParaLayout break_shaped(Shaped&& shaped, const ParaEnv& env) {
  return broken(std::move(shaped.layout), shaped.base, env);
}

}  // namespace brivel::layout::para
