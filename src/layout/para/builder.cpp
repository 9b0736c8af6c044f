#include "layout/para/builder.h"

#include "base/ascii.h"
#include "base/siphash.h"
#include "doc/core/bidi.h"
#include "doc/text/cluster.h"
#include "fonts/font_db.h"
#include "fonts/shape.h"
#include "fonts/word.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

namespace brivel::layout::para {

namespace {

using fonts::FaceRef;

// The East Asian characters a run's East Asian font serves and the East
// Asian fallback face is asked for.
bool in_east_asian_set(char32_t c) {
  return (c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3001 && c <= 0x303F) || (c >= 0x3040 && c <= 0x3098) ||
         (c >= 0x309B && c <= 0x30FF) || (c >= 0x3100 && c <= 0x312F) || (c >= 0x3190 && c <= 0x31FF) ||
         (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF01 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Hangul jamo and compatibility jamo count as East Asian for the run's East
// Asian font.
bool is_hangul_jamo(char32_t c) { return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F); }
bool is_hangul_syllable(char32_t c) { return c >= 0xAC00 && c <= 0xD7AF; }

// Characters that never send the search for a fallback face: white space,
// controls and the soft hyphen keep the face they would have had.
bool never_falls_back(char32_t c) {
  return c <= 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || (c >= 0x7F && c <= 0x9F) || c == 0xAD;
}

// Combining marks and format characters stay with the character before them.
bool ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

bool follows_previous(unicode::BidiClass k) { return k == unicode::BidiClass::NSM || k == unicode::BidiClass::BN; }

// The bidi class where it matters: below U+00A0 no character follows the
// one before it (controls do not) and none is right to left, so those count
// as L here (`ascii_letter` tells the real L ones).
unicode::BidiClass class_of(char32_t c) { return c < 0xA0 ? unicode::BidiClass::L : unicode::bidi_class(c); }

bool is_lower(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= 0xAA && c <= 0x1EBFF && unicode::is_lowercase(c));
}

// The bytes of a style's identity, gathered to be hashed in one write: the
// hash of a stream of bytes does not depend on how it is cut into writes,
// and one write costs far less than one per field.
class IdentityBytes {
 public:
  explicit IdentityBytes(std::string& bytes) : m_bytes(bytes) { m_bytes.clear(); }
  void u8(uint8_t v) { m_bytes.push_back(static_cast<char>(v)); }
  void u32(uint32_t v) { le(v, 4); }
  void u64(uint64_t v) { le(v, 8); }
  void text(std::string_view t) { m_bytes.append(t); }
  void color(const std::optional<doc::Rgb>& c) {
    u64(c ? 1 : 0);
    if (!c) return;
    u8(c->r);
    u8(c->g);
    u8(c->b);
  }
  template <typename T>
  void id(const std::optional<T>& v) {
    u64(v ? 1 : 0);
    if (v) u32(*v);
  }
  uint64_t hash() const {
    SipHasher13 h;
    h.write(m_bytes);
    return h.finish();
  }

 private:
  void le(uint64_t v, size_t n) {
    char bytes[8];
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(uint8_t(v >> (8 * i)));
    m_bytes.append(bytes, n);
  }
  std::string& m_bytes;
};

// The hash of a style's identity. Only fields that take part in
// ResolvedChar's equality go in, so equal formats hash equally; the rest of
// the fields are compared on a hit.
uint64_t style_hash(const doc::ResolvedChar& f, uint32_t face_id, CaseForm form) {
  thread_local std::string scratch;
  IdentityBytes h(scratch);
  h.u32(face_id);
  h.u8(uint8_t(form));
  h.text(f.font);
  h.u8(0xFF);
  h.u32(std::bit_cast<uint32_t>(f.size));
  h.u8(f.bold);
  h.u8(f.italic);
  h.color(f.underline_color);
  h.color(f.color.rgb());
  h.color(f.highlight);
  h.color(f.shading);
  h.u8(uint8_t(f.underline));
  h.u8(uint8_t(f.strike | f.double_strike << 1 | f.caps << 2 | f.small_caps << 3 | uint8_t(f.vert_align) << 4));
  h.u64(f.link ? 1 : 0);
  if (f.link) h.text(*f.link);
  h.u8(0xFF);
  h.id(f.ins);
  h.id(f.del);
  h.u8(f.hidden);
  return h.hash();
}

// What is decided for one character: its face, complex flag, case form
// and direction.
struct Choice {
  size_t start = 0;  // byte offset in the text
  size_t len = 0;
  // The face handed to interning: an East Asian face or a fallback face;
  // none for the face the format's own font resolves to.
  std::optional<FaceRef> face{};
  // The face came from the fallback search (it is reused for the next
  // character when it covers it).
  bool fallback = false;
  bool complex = false;
  bool small_caps = false;
  bool rtl = false;
  // A symbol-font character the face lacks, shaped as its Unicode
  // equivalent.
  bool symbol = false;
  // Facts about the whole segment the choice starts, kept up to date while
  // the segment grows: every character is a cluster of its own; some
  // character is of a right-to-left class.
  bool lone_clusters = true;
  bool has_rtl = false;
  // Some character is of class L.
  bool has_ltr = false;
};

// Scripts whose dependent signs join clusters beyond the grapheme rules
// (see doc::cluster).
bool in_joining_script(char32_t c) {
  return (c >= 0x1000 && c <= 0x109F) || (c >= 0x1780 && c <= 0x17FF) || (c >= 0x1A20 && c <= 0x1AAF) ||
         (c >= 0xA9E0 && c <= 0xA9FF) || (c >= 0xAA60 && c <= 0xAA7F);
}

// Whether every byte of `text` is below 0x80, eight at a time.
bool all_ascii(std::string_view text) {
  uint64_t high = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t v = 0;
    std::memcpy(&v, text.data() + i, 8);
    high |= v;
  }
  for (; i < text.size(); ++i) high |= static_cast<uint8_t>(text[i]);
  return (high & 0x8080808080808080ull) == 0;
}

// The most bytes of a segment shaped at once (longer ones are cut at spaces).
constexpr size_t SHAPE_PIECE = 64 * 1024;

// A character that forms a cluster of its own whatever stands around it
// (a CR may join the LF after it).
bool is_lone_cluster(char32_t c) {
  if (c < 0x80) return c != '\r';
  return !in_joining_script(c) && unicode::is_plain_grapheme(c);
}

bool same_face(const std::optional<FaceRef>& a, const std::optional<FaceRef>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (*a)->id == (*b)->id;
}

bool same_segment(const Choice& a, const Choice& b) {
  return same_face(a.face, b.face) && a.small_caps == b.small_caps && a.complex == b.complex && a.rtl == b.rtl &&
         a.symbol == b.symbol;
}

// The clusters of a word from the shaping cache as last laid out: their
// starts relative to the word and style 0, for the bits of the glyph scale,
// the horizontal scale and the letter spacing they were laid out with.
// A word with a cluster of glyphs kept in the glyph table is marked and
// laid out afresh each time. Kept by the word's place in the shaping
// cache, with the serial of the word they belong to: a place is taken by
// another word once that cache starts again.
struct WordClusters {
  uint64_t serial = 0;
  uint32_t scale = 0;
  uint32_t stretch = 0;
  uint32_t spacing = 0;
  bool reusable = false;
  std::vector<Cluster> clusters;
};

std::vector<WordClusters>& laid_out_words() {
  thread_local std::vector<WordClusters> words;
  return words;
}

}  // namespace

char32_t upper_first(char32_t c) {
  // ASCII, the common case, without the full mapping.
  if (c < 0x80) return c >= U'a' && c <= U'z' ? c - 0x20 : c;
  std::string upper;
  unicode::append_upper(upper, c);
  if (upper.empty()) return c;
  return unicode::decode_utf8(upper, 0).cp;
}

// Eight bytes at a time.
size_t count_lead_bytes(std::string_view text) {
  size_t continuations = 0;
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t v = 0;
    std::memcpy(&v, text.data() + i, 8);
    // Bit 7 of each byte set where that byte's bit 7 is set and bit 6 clear.
    continuations += size_t(std::popcount(v & ~(v << 1) & 0x8080808080808080ull));
  }
  for (; i < text.size(); ++i) continuations += (static_cast<uint8_t>(text[i]) & 0xC0) == 0x80;
  return text.size() - continuations;
}

Builder::Builder(const ParaEnv& env, std::vector<uint8_t> levels) : Builder(env, std::move(levels), fonts::FontDb::global()) {}

Builder::Builder(const ParaEnv& env, std::vector<uint8_t> levels, fonts::FontDb& db)
    : levels(std::move(levels)), env(env), m_db(db) {}

uint16_t Builder::style(const SharedChar& format, std::optional<FaceRef> face, CaseForm form) {
  return uint16_t(std::min<size_t>(intern(format, face, form), MAX_STYLE_INDEX));
}

size_t Builder::intern(const SharedChar& format, std::optional<FaceRef> face, CaseForm form) {
  // The same format object with the same face and form is the same style:
  // segments alternate between a few styles, so the last ones are kept.
  const uint32_t given_id = face ? (*face)->id : 0;
  for (const Recent& r : m_recent)
    if (r.format == format && r.face_id == given_id && r.form == form) return r.index;
  const size_t index = intern_new(format, face, form);
  m_recent[m_next_recent] = Recent{format, given_id, form, index};
  m_next_recent = (m_next_recent + 1) % m_recent.size();
  return index;
}

fonts::word::Resolved Builder::resolve(std::string_view font, bool bold, bool italic) {
  LastResolved& last = m_last_resolved;
  const uint64_t generation = m_db.generation();
  if (last.answer && last.generation == generation && last.bold == bold && last.italic == italic && last.font == font)
    return *last.answer;
  last.answer = fonts::word::resolve_in(m_db, font, bold, italic);
  last.font.assign(font);
  last.bold = bold;
  last.italic = italic;
  last.generation = generation;
  return *last.answer;
}

std::optional<size_t> Builder::find_style(const SharedChar& format, const FaceRef& face, CaseForm form) const {
  for (size_t index = 0; index < styles.size(); ++index) {
    const StyleRun& s = styles[index];
    if (m_forms[index] == form && s.face->id == face->id && (s.format == format || *s.format == *format))
      return index;
  }
  return std::nullopt;
}

void Builder::index_styles() {
  for (size_t index = 0; index < styles.size(); ++index)
    m_style_index[style_hash(*styles[index].format, styles[index].face->id, m_forms[index])].emplace_back(
        index, m_forms[index]);
}

size_t Builder::intern_new(const SharedChar& format, std::optional<FaceRef> face, CaseForm form) {
  const doc::ResolvedChar& f = *format;
  bool synthetic_bold = false, synthetic_italic = false;
  if (!face) {
    const fonts::word::Resolved r = resolve(f.font, f.bold, f.italic);
    face = r.face;
    synthetic_bold = r.synthetic_bold;
    synthetic_italic = r.synthetic_italic;
  } else {
    synthetic_bold = f.bold && (*face)->weight < 600;
    synthetic_italic = f.italic && !(*face)->italic;
  }
  const FaceRef chosen = *face;
  // A paragraph has a few styles, compared one by one; past that many they
  // are found by the hash of their identity. Equal styles hash alike and
  // both ways take the first equal one interned, so the two agree while
  // no hash has more candidates than are compared.
  std::vector<std::pair<size_t, CaseForm>>* candidates = nullptr;
  if (styles.size() < MAX_STYLE_CANDIDATES) {
    if (const std::optional<size_t> found = find_style(format, chosen, form)) return *found;
  } else {
    if (m_style_index.empty()) index_styles();
    candidates = &m_style_index[style_hash(f, chosen->id, form)];
    // A collision costs at most this many comparisons; past it a style is
    // interned again (equal formats then give two styles, which draw alike).
    const size_t scan = std::min(candidates->size(), MAX_STYLE_CANDIDATES);
    for (size_t i = 0; i < scan; ++i) {
      const auto [index, candidate_form] = (*candidates)[i];
      const StyleRun& s = styles[index];
      if (candidate_form == form && s.face->id == chosen->id && (s.format == format || *s.format == f)) return index;
    }
  }

  StyleRun run{.face = chosen, .format = format};
  run.size = f.size;
  if (f.vert_align != doc::VertAlign::Baseline) run.size *= SCRIPT_SIZE;
  if (form == CaseForm::SmallCaps) run.size *= SMALL_CAPS_SIZE;
  const float units = std::max(float(chosen->units_per_em), 1.0f);
  const auto [ascent, descent] = fonts::word::line_metrics(*chosen);
  run.ascent = float(ascent) * run.size / units;
  run.descent = float(descent) * run.size / units;
  // The shift is measured in the nominal size, before the script factor.
  run.shift = f.position;
  if (f.vert_align == doc::VertAlign::Superscript) run.shift += SUPERSCRIPT_RISE * f.size;
  if (f.vert_align == doc::VertAlign::Subscript) run.shift -= SUBSCRIPT_DROP * f.size;
  run.synthetic_bold = synthetic_bold;
  run.synthetic_italic = synthetic_italic;
  styles.push_back(std::move(run));
  m_forms.push_back(form);
  if (candidates != nullptr) candidates->emplace_back(styles.size() - 1, form);
  return styles.size() - 1;
}

void Builder::shape_with(std::string_view text, uint64_t base, const SharedChar& format, Direction direction) {
  if (text.empty()) return;
  const doc::ResolvedChar& f = *format;
  namespace word = fonts::word;

  // One pass over the text first: whether it has complex-script and East
  // Asian characters, and the East Asian characters the run's face lacks.
  const FaceRef base_face = resolve(f.font, f.bold, f.italic).face;
  // Symbol and Wingdings text is stored as private-use characters of the
  // font's own encoding: without the font they are drawn as their Unicode
  // equivalents.
  const fonts::CharMapping symbol_map = word::symbol_font_mapping(f.font);
  bool complex_text = false, east_asian_text = false;
  std::vector<char32_t> missing;
  // ASCII text, most text, has neither.
  for (auto [c, off, len] : unicode::Utf8Chars(all_ascii(text) ? std::string_view() : text)) {
    if (c < 0x590) continue;  // neither complex-script nor East Asian
    complex_text = complex_text || doc::bidi::is_complex_script(c);
    const bool set_e = in_east_asian_set(c);
    east_asian_text = east_asian_text || set_e || is_hangul_jamo(c) || is_hangul_syllable(c);
    if (set_e && !unicode::is_white_space(c) && !base_face->covers(c)) missing.push_back(c);
  }

  // The complex form and its face.
  SharedChar complex_format;
  if (f.rtl || f.cs || complex_text) {
    // One complex form per format object, so its styles are found by
    // identity.
    if (m_complex_of != format) {
      m_complex_of = format;
      m_complex = std::make_shared<const doc::ResolvedChar>(f.complex());
    }
    complex_format = m_complex;
  }
  std::optional<FaceRef> complex_face;
  if (complex_format)
    complex_face = resolve(complex_format->font, complex_format->bold, complex_format->italic).face;

  // The run's East Asian font, when it names a face of its own.
  std::optional<FaceRef> east_asian_face;
  if (f.font_ea && !ascii::iequals(*f.font_ea, f.font) && east_asian_text) {
    const word::Resolved r = word::resolve_in(m_db, *f.font_ea, f.bold, f.italic);
    if (!r.substituted) east_asian_face = r.face;
  }

  // One East Asian fallback face for every East Asian character the run's
  // face lacks.
  std::optional<FaceRef> east_asian_fallback;
  if (!missing.empty())
    if (const auto found = m_db.fallback_for_east_asian(missing, base_face->id, f.bold, f.italic))
      east_asian_fallback = FaceRef::of(*found);

  // Room for a cluster per character, made once for a long run (so the
  // vector is not grown by doubling, which holds the old and the new
  // storage at once) and growing by half for many short ones. Glyphs of
  // plain text stay in their clusters' records; the table only takes the
  // others.
  const size_t chars = count_lead_bytes(text);
  if (clusters.capacity() - clusters.size() < chars)
    clusters.reserve(std::max(clusters.size() + chars, clusters.capacity() + clusters.capacity() / 2));
  // Reused from call to call: a paragraph is shaped in many small pieces.
  std::vector<uint64_t>& starts = m_starts;

  // Segments of one face, case form, complex flag and direction, each
  // shaped and cut into clusters as soon as it ends.
  const auto emit_piece = [&](const Choice& seg, size_t seg_start, size_t seg_end) {
    const std::string_view seg_text = text.substr(seg_start, seg_end - seg_start);
    const SharedChar& seg_format = seg.complex && complex_format ? complex_format : format;
    const CaseForm form = seg.small_caps ? CaseForm::SmallCaps : CaseForm::Normal;
    const size_t run_index = intern(seg_format, seg.face, form);
    const uint16_t style_index = uint16_t(std::min<size_t>(run_index, MAX_STYLE_INDEX));
    const fonts::CharMapping map = seg.symbol && symbol_map                    ? symbol_map
                                   : seg_format->caps || seg.small_caps ? upper_first
                                                                        : fonts::same_char;
    const StyleRun& run = styles[run_index];
    // `shape` cuts a text into runs of one direction at its strong
    // characters; a text with strong characters of one direction only is one
    // run, shaped here directly.
    bool rtl = seg.has_rtl;
    bool one_run = !(seg.has_rtl && seg.has_ltr);
    if (direction == Direction::FromLevels) {
      rtl = seg.rtl;
      one_run = true;
    }
    const float k = run.size / std::max(float(run.face->units_per_em), 1.0f);
    const float s = seg_format->scale / 100.0f;
    // One cluster: bytes [start, end) of the segment, whose first character
    // is `lead`, drawn by the glyphs [first_glyph, last_glyph).
    const auto make_cluster = [&](uint64_t start, uint64_t end, char32_t lead, const fonts::ShapedGlyph* first_glyph,
                                  const fonts::ShapedGlyph* last_glyph) {
      // Most clusters have one glyph: it is placed without the working list.
      float pen = 0;
      Glyph lone{};
      std::span<const Glyph> cluster_glyphs;
      if (last_glyph - first_glyph == 1) {
        const fonts::ShapedGlyph& sg = *first_glyph;
        lone = Glyph{.id = sg.glyph, .x = pen + float(sg.x_offset) * k * s, .y = float(sg.y_offset) * k};
        pen += float(sg.x_advance) * k * s;
        cluster_glyphs = std::span<const Glyph>(&lone, 1);
      } else {
        std::vector<Glyph>& list = m_cluster_glyphs;
        list.clear();
        for (const fonts::ShapedGlyph* sg = first_glyph; sg != last_glyph; ++sg) {
          list.push_back(Glyph{.id = sg->glyph, .x = pen + float(sg->x_offset) * k * s, .y = float(sg->y_offset) * k});
          pen += float(sg->x_advance) * k * s;
        }
        cluster_glyphs = list;
      }
      Cluster cl;
      if (lead == 0x20 || lead == 0x3000) cl.kind = ClusterKind::Space;
      else if (lead == 0xAD) cl.kind = ClusterKind::Invisible;
      cl.width = cl.kind == ClusterKind::Invisible ? 0 : pen + seg_format->spacing;
      glyphs.set_range(cl, base + seg_start + start, base + seg_start + end);
      glyphs.assign(cl, cluster_glyphs);
      cl.style = style_index;
      cl.lone_punct = end - start == 1 && (lead == '.' || lead == ',');
      clusters.push_back(cl);
      // A symbol-font character's text is its Unicode equivalent, whichever
      // face draws it, so copied and searched text reads as it shows.
      if (symbol_map && lead >= 0xF020 && lead <= 0xF0FF && !cluster_glyphs.empty()) {
        Atomic shown{.cluster = clusters.size() - 1, .text = {}, .ranges = {}};
        for (auto [sc, soff, slen] : unicode::Utf8Chars(seg_text.substr(start, end - start)))
          unicode::append_utf8(shown.text, symbol_map(sc));
        shown.ranges.assign(cluster_glyphs.size(), TextRange{0, shown.text.size()});
        atomics.push_back(std::move(shown));
      }
    };
    // The clusters of bytes [from, to) of the segment, whose glyphs are
    // `shaped` with clusters counted from `from`, when every character is a
    // cluster of its own: cut at the characters as they are decoded.
    const auto lone_clusters = [&](std::span<const fonts::ShapedGlyph> shaped, uint64_t from, uint64_t to) {
      const fonts::ShapedGlyph* g = shaped.data();
      const fonts::ShapedGlyph* const glyphs_end = g + shaped.size();
      for (uint64_t start = from; start < to;) {
        const unicode::Decoded d = unicode::decode_utf8(seg_text, start);
        const uint64_t end = start + d.len;
        const fonts::ShapedGlyph* const first_glyph = g;
        while (g != glyphs_end && g->cluster < end - from) ++g;
        make_cluster(start, end, d.cp, first_glyph, g);
        start = end;
      }
    };
    // The clusters of a segment of glyphs `shaped`: its characters, or its
    // grapheme clusters unless each character is one.
    const auto clusters_of = [&](std::span<const fonts::ShapedGlyph> shaped) {
      if (seg.lone_clusters) {
        lone_clusters(shaped, 0, seg_text.size());
        return;
      }
      starts = doc::cluster::cluster_starts(seg_text);
      const fonts::ShapedGlyph* g = shaped.data();
      const fonts::ShapedGlyph* const glyphs_end = g + shaped.size();
      for (size_t i = 0; i < starts.size(); ++i) {
        const uint64_t start = starts[i];
        const uint64_t end = i + 1 < starts.size() ? starts[i + 1] : seg_text.size();
        const fonts::ShapedGlyph* const first_glyph = g;
        while (g != glyphs_end && g->cluster < end) ++g;
        const auto first_byte = static_cast<uint8_t>(seg_text[start]);
        const char32_t lead = first_byte < 0x80 ? first_byte : unicode::decode_utf8(seg_text, start).cp;
        make_cluster(start, end, lead, first_glyph, g);
      }
    };
    if (!one_run) {
      clusters_of(fonts::shape(*run.face, seg_text, {}, map));
    } else if (rtl) {
      clusters_of(fonts::shape_run(*run.face, seg_text, {}, map, rtl));
    } else {
      // Left-to-right text is shaped word by word through the shaping
      // cache: a document repeats its words, and each is shaped once. The
      // words' glyphs are cut into clusters where the cache keeps them.
      const std::span<const fonts::ShapedWord> words = fonts::shape_word_list(*run.face, seg_text, map);
      if (seg.lone_clusters) {
        // A word met before at this size, scale and spacing gets the
        // clusters it got then, moved to its place: their starts fit the
        // record's 32 bits as long as the paragraph's offsets do.
        const bool offsets_fit = base + seg_end <= UINT32_MAX;
        const uint32_t scale_bits = std::bit_cast<uint32_t>(k);
        const uint32_t stretch_bits = std::bit_cast<uint32_t>(s);
        const uint32_t spacing_bits = std::bit_cast<uint32_t>(seg_format->spacing);
        std::vector<WordClusters>& known = laid_out_words();
        for (size_t i = 0; i < words.size(); ++i) {
          const fonts::ShapedWord& word = words[i];
          const uint64_t to = i + 1 < words.size() ? words[i + 1].start : seg_text.size();
          if (word.serial == 0 || !offsets_fit) {
            lone_clusters(word.glyphs, word.start, to);
            continue;
          }
          if (word.place >= known.size()) known.resize(size_t(word.place) + 1);
          WordClusters& laid = known[word.place];
          if (laid.serial != word.serial) {
            // The place's last word is gone: nothing is known of this one.
            laid.serial = word.serial;
            laid.scale = laid.stretch = laid.spacing = 0;
            laid.reusable = false;
            laid.clusters.clear();
          }
          const bool same_measures =
              laid.scale == scale_bits && laid.stretch == stretch_bits && laid.spacing == spacing_bits;
          const uint32_t at = uint32_t(base + seg_start + word.start);
          if (same_measures && laid.reusable) {
            for (Cluster cl : laid.clusters) {
              cl.start += at;
              cl.style = style_index;
              clusters.push_back(cl);
            }
            continue;
          }
          const size_t first_cluster = clusters.size();
          const size_t first_atomic = atomics.size();
          lone_clusters(word.glyphs, word.start, to);
          if (same_measures && !laid.clusters.empty()) continue;  // known not to be reusable
          laid.scale = scale_bits;
          laid.stretch = stretch_bits;
          laid.spacing = spacing_bits;
          laid.clusters.assign(clusters.begin() + ptrdiff_t(first_cluster), clusters.end());
          laid.reusable = atomics.size() == first_atomic;
          for (Cluster& cl : laid.clusters) {
            laid.reusable = laid.reusable && cl.glyphs != GlyphForm::Table && cl.len != LONG_CLUSTER;
            cl.start -= at;
            cl.style = 0;
          }
        }
      } else {
        std::vector<fonts::ShapedGlyph>& joined = m_joined;
        joined.clear();
        for (const fonts::ShapedWord& word : words) {
          for (fonts::ShapedGlyph sg : word.glyphs) {
            sg.cluster += word.start;
            joined.push_back(sg);
          }
        }
        clusters_of(joined);
      }
    }
  };
  // A long segment is shaped a piece at a time, cut after a space that an
  // ASCII character follows (a cluster and a shaping context end there), so
  // that the shaper's buffers stay small whatever the run's length. Only
  // kerning between such a space and the character after it is given up.
  const auto emit = [&](const Choice& seg, size_t seg_start, size_t seg_end) {
    while (seg_end - seg_start > SHAPE_PIECE) {
      size_t cut = seg_start + SHAPE_PIECE;
      while (cut < seg_end && !(text[cut - 1] == ' ' && static_cast<uint8_t>(text[cut]) < 0x80)) ++cut;
      if (cut >= seg_end) break;
      emit_piece(seg, seg_start, cut);
      seg_start = cut;
    }
    emit_piece(seg, seg_start, seg_end);
  };

  // A face, a complex flag, a case form and a direction per character;
  // a segment is shaped as soon as the next character does not join it.
  const bool from_levels = direction == Direction::FromLevels && !levels.empty();
  // Most characters of most text are ASCII that the run's own face draws:
  // in a segment of that face such a character changes only the segment's
  // facts, so it is taken without working its choice out. Whether the face
  // draws an ASCII character is looked up once per character value.
  const bool ascii_may_join = !complex_format && !from_levels && !(f.small_caps && !f.caps);
  // The answers are kept for the thread by face (faces are registered for
  // good, so an address names one): a document's pieces use a few faces.
  struct AsciiCoverage {
    const fonts::FontFace* face = nullptr;
    std::array<uint64_t, 2> known{}, own_face{};
  };
  thread_local std::array<AsciiCoverage, 8> coverages{};
  thread_local size_t next_coverage = 0;
  AsciiCoverage* coverage = nullptr;
  for (AsciiCoverage& known : coverages)
    if (known.face == base_face.get()) coverage = &known;
  if (coverage == nullptr) {
    coverage = &coverages[next_coverage];
    next_coverage = (next_coverage + 1) % coverages.size();
    *coverage = AsciiCoverage{.face = base_face.get()};
  }
  std::array<uint64_t, 2>& ascii_known = coverage->known;
  std::array<uint64_t, 2>& ascii_own_face = coverage->own_face;
  const auto own_face_ascii = [&](char32_t c) {
    const uint64_t bit = uint64_t{1} << (c & 63);
    if ((ascii_known[c >> 6] & bit) == 0) {
      ascii_known[c >> 6] |= bit;
      if (base_face->covers(c) || never_falls_back(c)) ascii_own_face[c >> 6] |= bit;
    }
    return (ascii_own_face[c >> 6] & bit) != 0;
  };
  // The segment and the character before are in the run's own face, not
  // complex, not small caps, not right to left, not symbol characters.
  bool own_face_segment = false;
  std::optional<Choice> prev;
  Choice seg;
  for (size_t off = 0; off < text.size();) {
    if (own_face_segment) {
      bool carriage_return = false, letter = false;
      for (; off < text.size(); ++off) {
        const auto b = static_cast<uint8_t>(text[off]);
        if (b >= 0x80 || !own_face_ascii(b)) break;
        carriage_return = carriage_return || b == '\r';
        letter = letter || ascii_letter(b);
      }
      seg.lone_clusters = seg.lone_clusters && !carriage_return;
      seg.has_ltr = seg.has_ltr || letter;
      if (off == text.size()) break;
    }
    const unicode::Decoded decoded = unicode::decode_utf8(text, off);
    const char32_t c = decoded.cp;
    const size_t len = decoded.len;
    Choice ch{.start = off, .len = len};
    const unicode::BidiClass bidi = class_of(c);
    if (prev && follows_previous(bidi)) {
      ch.face = prev->face;
      ch.fallback = prev->fallback;
      ch.complex = prev->complex;
    } else {
      FaceRef candidate = base_face;
      // The character looked for in the faces: a symbol-font character's
      // equivalent when the face lacks the character itself.
      char32_t want = c;
      if (symbol_map && c >= 0xF020 && c <= 0xF0FF && !base_face->covers(c) && symbol_map(c) != c) {
        want = symbol_map(c);
        ch.symbol = true;
      }
      if (!ch.symbol && complex_format && f.uses_complex(c)) {
        candidate = complex_face.value_or(base_face);
        ch.complex = true;
      } else if (east_asian_face && (in_east_asian_set(c) || is_hangul_jamo(c) || is_hangul_syllable(c)) &&
                 (*east_asian_face)->covers(c)) {
        candidate = *east_asian_face;
        ch.face = candidate;
      }
      if (!candidate->covers(want) && !never_falls_back(want)) {
        if (prev && prev->fallback && (*prev->face)->covers(want)) {
          ch.face = prev->face;
          ch.fallback = true;
        } else if (!ch.complex && east_asian_fallback && (in_east_asian_set(c) || (c >= 0x20000 && c <= 0x3FFFF))) {
          ch.face = east_asian_fallback;
          ch.fallback = true;
        } else {
          const doc::ResolvedChar& flags = ch.complex ? *complex_format : f;
          if (const auto found = m_db.fallback_styled(want, candidate->id, flags.bold, flags.italic)) {
            ch.face = FaceRef::of(*found);
            ch.fallback = true;
          }
          // Else the candidate keeps the character and shows its missing glyph.
        }
      }
    }
    ch.small_caps = f.small_caps && !f.caps && is_lower(c);
    if (from_levels) {
      const uint64_t at = base + off;
      ch.rtl = at < levels.size() && (levels[at] & 1) != 0;
    }
    if (!prev || !same_segment(seg, ch)) {
      if (prev) emit(seg, seg.start, off);
      seg = ch;
    }
    seg.lone_clusters = seg.lone_clusters && is_lone_cluster(c);
    seg.has_rtl = seg.has_rtl || bidi == unicode::BidiClass::R || bidi == unicode::BidiClass::AL;
    seg.has_ltr = seg.has_ltr || (c < 0xA0 ? ascii_letter(c) : bidi == unicode::BidiClass::L);
    prev = ch;
    own_face_segment = ascii_may_join && !ch.face && !ch.fallback && !ch.complex && !seg.face && !seg.small_caps &&
                       !seg.complex && !seg.rtl && !seg.symbol;
    off += len;
  }
  emit(seg, seg.start, text.size());
}

void Builder::set_extent(uint64_t cluster, uint32_t object, float ascent, float descent) {
  const ClusterExtent e{.cluster = uint32_t(cluster), .object = object, .ascent = ascent, .descent = descent};
  const auto it = std::lower_bound(extents.begin(), extents.end(), e.cluster,
                                   [](const ClusterExtent& x, uint32_t c) { return x.cluster < c; });
  if (it != extents.end() && it->cluster == e.cluster) *it = e;
  else extents.insert(it, e);
}

void Builder::forget_atomics_from(uint64_t first_cluster) {
  while (!atomics.empty() && atomics.back().cluster >= first_cluster) atomics.pop_back();
}

uint64_t Builder::shape_atomic(std::string_view text, uint64_t start, uint64_t end, const SharedChar& format) {
  const size_t first = clusters.size();
  const GlyphStore::Mark mark = glyphs.mark();
  shape_with(text, start, format, Direction::FromText);
  forget_atomics_from(first);
  if (clusters.size() == first) {
    glyphs.truncate(mark);
    Cluster none{.style = style(format, std::nullopt, CaseForm::Normal), .kind = ClusterKind::Invisible};
    glyphs.set_range(none, start, end);
    clusters.push_back(none);
    return first;
  }
  // The clusters made become one: their glyphs one after another.
  Atomic atomic{.cluster = first, .text = std::string(text), .ranges = {}};
  std::vector<Glyph>& all = m_atomic_glyphs;
  all.clear();
  float width = 0;
  for (size_t i = first; i < clusters.size(); ++i) {
    const Cluster& cl = clusters[i];
    const ClusterGlyphs own = glyphs.of(cl);
    for (Glyph g : own) {
      g.x += width;
      all.push_back(g);
      atomic.ranges.emplace_back(cl.start - start, glyphs.end_of(cl) - start);
    }
    // A cluster without glyphs (a mark the face lacks, shaped away) belongs
    // to the glyphs before it.
    if (own.empty() && !atomic.ranges.empty()) {
      for (auto it = atomic.ranges.rbegin(); it != atomic.ranges.rend() && it->second == cl.start - start; ++it)
        it->second = glyphs.end_of(cl) - start;
    }
    width += cl.width;
  }
  const uint16_t first_style = clusters[first].style;
  clusters.resize(first);
  atomics.push_back(std::move(atomic));
  glyphs.truncate(mark);
  Cluster whole{.width = width, .style = first_style, .kind = ClusterKind::Text};
  glyphs.set_range(whole, start, end);
  glyphs.assign(whole, all);
  clusters.push_back(whole);
  return first;
}

uint64_t Builder::shape_overstruck(std::span<const std::string> parts, uint64_t start, uint64_t end,
                                   const SharedChar& format, uint8_t align, float min_width, float shift) {
  const size_t first_cluster = clusters.size();
  const size_t first_atomic = atomics.size();
  const GlyphStore::Mark mark = glyphs.mark();
  for (const std::string& part : parts) shape_atomic(part, start, end, format);
  std::vector<Cluster> made(clusters.begin() + ptrdiff_t(first_cluster), clusters.end());
  std::vector<Atomic> texts(std::make_move_iterator(atomics.begin() + ptrdiff_t(first_atomic)),
                            std::make_move_iterator(atomics.end()));
  clusters.resize(first_cluster);
  atomics.resize(first_atomic);

  float width = min_width > 0 ? min_width : 0.0f;
  for (const Cluster& c : made)
    if (c.kind == ClusterKind::Text) width = std::max(width, c.width);
  Atomic combined{.cluster = first_cluster, .text = {}, .ranges = {}};
  // The parts' glyphs one after another, each part moved into place.
  std::vector<Glyph> all;
  for (const Atomic& t : texts) {
    const Cluster& c = made[t.cluster - first_cluster];
    const float dx = align == 1 ? (width - c.width) / 2 : align == 2 ? width - c.width : 0.0f;
    for (Glyph g : glyphs.of(c)) {
      g.x += dx;
      g.y += shift;
      all.push_back(g);
    }
    const uint64_t at = combined.text.size();
    combined.text += t.text;
    for (const TextRange& r : t.ranges) combined.ranges.emplace_back(r.first + at, r.second + at);
  }
  uint16_t st = 0;
  const auto text_cluster =
      std::find_if(made.begin(), made.end(), [](const Cluster& c) { return c.kind == ClusterKind::Text; });
  st = text_cluster != made.end() ? text_cluster->style : style(format, std::nullopt, CaseForm::Normal);
  if (!combined.text.empty()) atomics.push_back(std::move(combined));
  glyphs.truncate(mark);
  Cluster whole{.width = width, .style = st, .kind = ClusterKind::Text};
  glyphs.set_range(whole, start, end);
  glyphs.assign(whole, all);
  clusters.push_back(whole);
  return first_cluster;
}

HyphenMark hyphen_glyph(std::span<const StyleRun> styles, uint16_t style, std::vector<HyphenMark>& cache) {
  for (const HyphenMark& m : cache)
    if (m.style == style) return m;
  HyphenMark mark{.glyph = 0, .style = style, .advance = 0};
  if (style < styles.size()) {
    const StyleRun& run = styles[style];
    const std::vector<fonts::ShapedGlyph> shaped = fonts::shape(*run.face, "-", {});
    // The missing-glyph box is no hyphen: a face without one shows none.
    if (!shaped.empty() && shaped.front().glyph != 0) {
      mark.glyph = shaped.front().glyph;
      mark.advance = float(shaped.front().x_advance) * run.size / std::max(float(run.face->units_per_em), 1.0f) *
                     run.format->scale / 100.0f;
    }
  }
  cache.push_back(mark);
  return mark;
}

}  // namespace brivel::layout::para
