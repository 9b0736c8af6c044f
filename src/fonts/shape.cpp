#include "fonts/shape.h"

#include "fonts/cmap.h"
#include "fonts/hb_util.h"
#include "unicode/properties.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace brivel::fonts {

using unicode::Script;

namespace {

bool all_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The script a run is cut by: the kana and Bopomofo go with Han; nothing for
// the scripts that never end a run.
std::optional<Script> run_script(char32_t c) {
  const Script s = unicode::script_of(c);
  switch (s) {
    case Script::Common:
    case Script::Inherited:
    case Script::Unknown:
      return std::nullopt;
    case Script::Hiragana:
    case Script::Katakana:
    case Script::Bopomofo:
      return Script::Han;
    default:
      return s;
  }
}

// Logical order of a right-to-left run: groups of equal clusters sorted by cluster.
void regroup(std::vector<ShapedGlyph>& glyphs) {
  if (glyphs.size() < 2) return;
  struct Group {
    size_t begin, end;
  };
  std::vector<Group> groups;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    if (groups.empty() || glyphs[i].cluster != glyphs[groups.back().begin].cluster) groups.push_back({i, i + 1});
    else groups.back().end = i + 1;
  }
  std::stable_sort(groups.begin(), groups.end(),
                   [&](const Group& a, const Group& b) { return glyphs[a.begin].cluster < glyphs[b.begin].cluster; });
  std::vector<ShapedGlyph> out;
  out.reserve(glyphs.size());
  for (const Group& g : groups) out.insert(out.end(), glyphs.begin() + g.begin, glyphs.begin() + g.end);
  glyphs = std::move(out);
}

int32_t saturate_round(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // halves away from zero
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// One glyph per character from the character map, for a face the shaper
// cannot open.
std::vector<ShapedGlyph> shape_per_char(const FontFace& face, std::string_view text, CharMapping map,
                                        std::vector<ShapedGlyph> out) {
  const auto font = face.reader_font();
  if (!font) return out;
  const auto cmap_table = font->table(make_tag("cmap"));
  std::optional<CharMap> cmap;
  if (cmap_table && cmap_table->size() >= 4) cmap = CharMap::best(*cmap_table);
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
    const uint32_t glyph = cmap ? cmap->map(map(cp)) : 0;
    out.push_back({off, glyph, saturate_round(face.advance(glyph)), 0, 0});
  }
  return out;
}

}  // namespace

FontFeature feature_value(std::array<char, 4> tag, uint32_t value) { return FontFeature{tag, value, 0, 0xFFFFFFFFu}; }

bool is_rtl(char32_t c) {
  const unicode::BidiClass b = unicode::bidi_class(c);
  return b == unicode::BidiClass::R || b == unicode::BidiClass::AL;
}

std::vector<std::pair<ByteRange, bool>> direction_runs(std::string_view text) {
  std::vector<std::pair<ByteRange, bool>> runs;
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
    const unicode::BidiClass b = unicode::bidi_class(cp);
    const bool rtl = b == unicode::BidiClass::R || b == unicode::BidiClass::AL;
    if (!rtl && b != unicode::BidiClass::L) continue;
    if (runs.empty()) {
      runs.push_back({{0, text.size()}, rtl});
    } else if (runs.back().second != rtl) {
      runs.back().first.second = off;
      runs.push_back({{off, text.size()}, rtl});
    }
  }
  if (runs.empty()) runs.push_back({{0, text.size()}, false});
  return runs;
}

namespace script {

std::vector<ByteRange> script_runs(std::string_view text) {
  if (all_ascii(text)) return {{0, text.size()}};
  std::vector<ByteRange> runs;
  std::optional<Script> current;
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
    const auto s = run_script(cp);
    if (!s) continue;
    if (!current) {
      current = s;
      runs.push_back({0, text.size()});
    } else if (*s != *current) {
      runs.back().second = off;
      runs.push_back({off, text.size()});
      current = s;
    }
  }
  if (runs.empty()) runs.push_back({0, text.size()});
  return runs;
}

bool needs_layout_tables(char32_t c) {
  switch (unicode::script_of(c)) {
    case Script::Arabic:
    case Script::Balinese:
    case Script::Bengali:
    case Script::Devanagari:
    case Script::Gujarati:
    case Script::Gurmukhi:
    case Script::Javanese:
    case Script::Khmer:
    case Script::Kannada:
    case Script::TaiTham:
    case Script::Lao:
    case Script::Malayalam:
    case Script::Myanmar:
    case Script::Oriya:
    case Script::Sinhala:
    case Script::Syriac:
    case Script::Tamil:
    case Script::Telugu:
    case Script::Thai:
    case Script::Tibetan:
      return true;
    default:
      return false;
  }
}

}  // namespace script

std::vector<ShapedGlyph> shape_dir(const FontFace& face, std::string_view text, std::span<const FontFeature> features,
                                   CharMapping map, bool right_to_left) {
  std::vector<ShapedGlyph> out;
  out.reserve(text.size());
  hb_font_t* font = hb::font_for(face);
  const auto opened = sfnt::Font::open(face.data.bytes(), face.index);
  if (font == nullptr || !opened || !sfnt::shaper_accepts(*opened)) return shape_per_char(face, text, map, std::move(out));

  std::vector<hb_feature_t> hb_features;
  hb_features.reserve(features.size());
  for (const FontFeature& f : features)
    hb_features.push_back({HB_TAG(f.tag[0], f.tag[1], f.tag[2], f.tag[3]), f.value, f.start, f.end});

  hb_buffer_t* buffer = hb_buffer_create();
  for (const ByteRange& run : script::script_runs(text)) {
    hb_buffer_clear_contents(buffer);
    hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
    for (size_t off = run.first; off < run.second;) {
      const unicode::Decoded d = unicode::decode_utf8(text, off);
      hb_buffer_add(buffer, map(d.cp), static_cast<unsigned>(off));
      off += d.len;
    }
    hb_buffer_guess_segment_properties(buffer);
    hb_buffer_set_direction(buffer, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_shape(font, buffer, hb_features.data(), static_cast<unsigned>(hb_features.size()));
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    for (unsigned i = 0; i < count; ++i)
      out.push_back({infos[i].cluster, infos[i].codepoint, positions[i].x_advance, positions[i].x_offset,
                     positions[i].y_offset});
  }
  hb_buffer_destroy(buffer);
  return out;
}

namespace {

// The word cache holds at most this many words (and this many bytes of
// their text) before it starts again.
constexpr size_t MAX_CACHED_WORDS = 20'000;
constexpr size_t MAX_CACHED_WORD_BYTES = 1 << 20;
// Texts up to here are shaped by words: ASCII and Latin-1, whose letters
// are Latin and the rest common characters.
constexpr char32_t LAST_WORD_CHAR = 0xFF;
// Texts of these many bytes at most without a Latin letter are cached whole,
// after the key's prefix and this byte (words hold no control characters).
constexpr size_t MAX_WHOLE_CACHED = 64;
constexpr char WHOLE_MARK = '\x01';

// Shapes a Latin text left to right (the script set rather than guessed, as
// a whole text of Latin letters and common characters gets it).
std::vector<ShapedGlyph> shape_latin(hb_font_t* font, hb_buffer_t* buffer, std::string_view text, CharMapping map) {
  hb_buffer_clear_contents(buffer);
  hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
  for (size_t off = 0; off < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, off);
    hb_buffer_add(buffer, map(d.cp), static_cast<unsigned>(off));
    off += d.len;
  }
  hb_buffer_set_script(buffer, HB_SCRIPT_LATIN);
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  std::vector<ShapedGlyph> out;
  out.reserve(count);
  for (unsigned i = 0; i < count; ++i)
    out.push_back({infos[i].cluster, infos[i].codepoint, positions[i].x_advance, positions[i].x_offset,
                   positions[i].y_offset});
  return out;
}

// The characters of the word range that do not shape beside a space as
// they do alone (kerning, a ligature or other joining across the space):
// those before a space and those after one. Found once per face and mapping.
struct SpaceJoins {
  std::bitset<LAST_WORD_CHAR + 1> before;
  std::bitset<LAST_WORD_CHAR + 1> after;
};

SpaceJoins space_joins(hb_font_t* font, hb_buffer_t* buffer, const FontFace& face, CharMapping map) {
  SpaceJoins joins;
  const std::vector<ShapedGlyph> space = shape_latin(font, buffer, " ", map);
  for (char32_t c = 0x21; c <= LAST_WORD_CHAR; ++c) {
    if (c >= 0x7F && c <= 0xA0) continue;
    if (!face.covers(map(c))) continue;
    std::string ch;
    unicode::append_utf8(ch, c);
    const std::vector<ShapedGlyph> alone = shape_latin(font, buffer, ch, map);
    std::vector<ShapedGlyph> before = alone;
    for (ShapedGlyph g : space) {
      g.cluster += ch.size();
      before.push_back(g);
    }
    joins.before[c] = shape_latin(font, buffer, ch + " ", map) != before;
    std::vector<ShapedGlyph> after = space;
    for (ShapedGlyph g : alone) {
      g.cluster += 1;
      after.push_back(g);
    }
    joins.after[c] = shape_latin(font, buffer, " " + ch, map) != after;
  }
  return joins;
}

// What is known of a face and mapping: whether the shaper takes the face
// at all, and if so which characters join a space.
struct FaceFacts {
  bool shapeable = false;
  SpaceJoins joins;
};

// Keys are short (two addresses and a word) and looked up as views, so
// that a lookup builds no string. Eight bytes at a time, each mixed in by
// a multiplication, and the whole folded at the end: the table's slots are
// picked from the low bits.
struct KeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view key) const {
    constexpr uint64_t MUL = 0x9E3779B97F4A7C15ull;
    uint64_t h = key.size() * MUL;
    size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) {
      uint64_t v = 0;
      std::memcpy(&v, key.data() + i, 8);
      h = (h ^ v) * MUL;
      h ^= h >> 32;
    }
    // The bytes past the last whole eight: read as the key's last eight
    // (keys are never shorter than their prefix), else one by one.
    uint64_t tail = 0;
    if (i < key.size() && key.size() >= 8) std::memcpy(&tail, key.data() + key.size() - 8, 8);
    else
      for (size_t k = 0; i + k < key.size(); ++k) tail |= uint64_t{static_cast<uint8_t>(key[i + k])} << (8 * k);
    h = (h ^ tail) * MUL;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return static_cast<size_t>(h);
  }
};

struct KeyEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

// The words cached for a thread, kept flat so that a lookup touches a slot,
// an entry and the key's bytes, and no node or string of its own: the keys
// end to end in one list, the glyphs of every word end to end in another,
// and an open-addressed table of slots (linear probing, a power of two of
// them, at most seven tenths full) naming the entries. Entries are never
// taken out one by one; `clear` empties everything.
class WordTable {
 public:
  // An entry's place; NONE for a key not there.
  static constexpr uint32_t NONE = UINT32_MAX;

  size_t size() const { return m_entries.size(); }

  uint32_t find(std::string_view key, uint64_t hash) const {
    if (m_slots.empty()) return NONE;
    const size_t mask = m_slots.size() - 1;
    const auto tag = static_cast<uint32_t>(hash >> 32);
    for (size_t at = static_cast<size_t>(hash) & mask;; at = (at + 1) & mask) {
      const Slot slot = m_slots[at];
      if (slot.entry == NONE) return NONE;
      if (slot.tag != tag) continue;
      const Entry& e = m_entries[slot.entry];
      if (e.key_len == key.size() && std::memcmp(m_keys.data() + e.key_at, key.data(), key.size()) == 0)
        return slot.entry;
    }
  }

  // Adds `key` (which `find` did not find) with its glyphs and serial.
  uint32_t add(std::string_view key, uint64_t hash, std::span<const ShapedGlyph> glyphs, uint64_t serial) {
    if ((m_entries.size() + 1) * 10 > m_slots.size() * 7) grow();
    const auto index = static_cast<uint32_t>(m_entries.size());
    m_entries.push_back(Entry{hash, serial, m_keys.size(), m_glyphs.size(), key.size(), glyphs.size()});
    m_keys.insert(m_keys.end(), key.begin(), key.end());
    m_glyphs.insert(m_glyphs.end(), glyphs.begin(), glyphs.end());
    place(index);
    return index;
  }

  uint64_t serial(uint32_t index) const { return m_entries[index].serial; }
  // The glyphs of an entry: valid until the next `add` or `clear`.
  std::span<const ShapedGlyph> glyphs(uint32_t index) const {
    const Entry& e = m_entries[index];
    return {m_glyphs.data() + e.glyph_at, e.glyph_count};
  }

  // Empties the table. The lists' room is given back too: the cache
  // starts again seldom, and what it holds after that may stay far below
  // what it held before while the rest of a long layout needs the memory.
  void clear() {
    m_entries = {};
    m_keys = {};
    m_glyphs = {};
    std::fill(m_slots.begin(), m_slots.end(), Slot{});
  }

 private:
  struct Entry {
    uint64_t hash = 0;
    uint64_t serial = 0;
    size_t key_at = 0;
    size_t glyph_at = 0;
    size_t key_len = 0;
    size_t glyph_count = 0;
  };
  // The high half of the entry's hash, to pass most other keys by without
  // reading their entry.
  struct Slot {
    uint32_t tag = 0;
    uint32_t entry = NONE;
  };

  void place(uint32_t index) {
    const uint64_t hash = m_entries[index].hash;
    const size_t mask = m_slots.size() - 1;
    size_t at = static_cast<size_t>(hash) & mask;
    while (m_slots[at].entry != NONE) at = (at + 1) & mask;
    m_slots[at] = Slot{static_cast<uint32_t>(hash >> 32), index};
  }

  void grow() {
    m_slots.assign(m_slots.empty() ? 1024 : m_slots.size() * 2, Slot{});
    for (uint32_t i = 0; i < m_entries.size(); ++i) place(i);
  }

  std::vector<Slot> m_slots;
  std::vector<Entry> m_entries;
  std::vector<char> m_keys;
  std::vector<ShapedGlyph> m_glyphs;
};

struct WordCache {
  // Key: the face's and mapping's addresses, then the word.
  WordTable words;
  // The serial of the last word cached.
  uint64_t last_serial = 0;
  std::unordered_map<std::string, FaceFacts, KeyHash, KeyEqual> faces;
  // The key being looked up, kept so that its room is made once.
  std::string key;
  // The words of the last call, and the glyphs of the last text shaped
  // whole: reused from call to call.
  std::vector<ShapedWord> listed;
  std::vector<ShapedGlyph> whole;
  size_t bytes = 0;
  hb_buffer_t* buffer = nullptr;
  WordCache() : buffer(hb_buffer_create()) {}
  WordCache(const WordCache&) = delete;
  WordCache& operator=(const WordCache&) = delete;
  ~WordCache() { hb_buffer_destroy(buffer); }

  // The entry of the key built in `key`, shaped by `shape_word` when the
  // cache lacks it.
  template <typename Shape>
  uint32_t entry(Shape shape_word) {
    const uint64_t hash = KeyHash{}(key);
    uint32_t found = words.find(key, hash);
    if (found == WordTable::NONE) {
      bytes += key.size();
      found = words.add(key, hash, shape_word(), ++last_serial);
    }
    return found;
  }
};

WordCache& word_cache() {
  thread_local WordCache cache;
  return cache;
}

// The key prefix of a face and mapping: faces are registered for good, so
// their addresses name them (and their data, so what is known of them
// stays true).
void set_prefix(std::string& key, const FontFace& face, CharMapping map) {
  key.resize(sizeof(const FontFace*) + sizeof(CharMapping));
  const FontFace* f = &face;
  std::memcpy(key.data(), &f, sizeof f);
  std::memcpy(key.data() + sizeof f, &map, sizeof map);
}

}  // namespace

std::span<const ShapedWord> shape_word_list(const FontFace& face, std::string_view text, CharMapping map) {
  WordCache& cache = word_cache();
  std::vector<ShapedWord>& listed = cache.listed;
  listed.clear();
  const auto shaped_whole = [&] {
    cache.whole = shape_run(face, text, {}, map, false);
    listed.push_back(ShapedWord{0, cache.whole});
    return std::span<const ShapedWord>(listed);
  };
  bool latin = false;
  for (size_t at = 0; at < text.size();) {
    // ASCII, most text, byte by byte.
    const auto b = static_cast<uint8_t>(text[at]);
    if (b < 0x80) {
      if (b < 0x20) return shaped_whole();
      latin = latin || static_cast<uint8_t>((b | 0x20) - 'a') < 26;
      ++at;
      continue;
    }
    const unicode::Decoded d = unicode::decode_utf8(text, at);
    const char32_t c = d.cp;
    if (c > LAST_WORD_CHAR || c < 0x20) return shaped_whole();
    latin = latin || (c >= 0xC0 && c != 0xD7 && c != 0xF7);
    at += d.len;
  }
  // The cache is emptied only between calls, so that the glyphs of the
  // words listed stay where they are until the next call; a call adds at
  // most the words of its text past the bounds.
  if (cache.words.size() >= MAX_CACHED_WORDS || cache.bytes >= MAX_CACHED_WORD_BYTES) {
    cache.words.clear();
    cache.bytes = 0;
  }
  std::string& key = cache.key;
  set_prefix(key, face, map);
  const size_t prefix = key.size();
  if (!latin) {
    // Numbers, signs and the like, shaped whole as the shaper finds their
    // script; short ones recur and are cached whole, under a key marked by
    // a byte that no word holds.
    if (text.size() > MAX_WHOLE_CACHED) return shaped_whole();
    key.push_back(WHOLE_MARK);
    key.append(text);
    const uint32_t found = cache.entry([&] { return shape_run(face, text, {}, map, false); });
    listed.push_back(ShapedWord{0, cache.words.glyphs(found), cache.words.serial(found), found});
    return listed;
  }
  hb_font_t* font = hb::font_for(face);
  if (font == nullptr) return shaped_whole();

  auto checked = cache.faces.find(std::string_view(key));
  if (checked == cache.faces.end()) {
    FaceFacts facts;
    const auto opened = sfnt::Font::open(face.data.bytes(), face.index);
    facts.shapeable = opened && sfnt::shaper_accepts(*opened);
    if (facts.shapeable) facts.joins = space_joins(font, cache.buffer, face, map);
    checked = cache.faces.emplace(key, facts).first;
  }
  if (!checked->second.shapeable) return shaped_whole();
  const SpaceJoins& joins = checked->second.joins;
  // The character ending at `end` and the one starting at `start`.
  const auto last_char = [&](size_t end) {
    size_t at = end - 1;
    while (at > 0 && (static_cast<uint8_t>(text[at]) & 0xC0) == 0x80) --at;
    return unicode::decode_utf8(text, at).cp;
  };
  // A cut between a word and a space, unless a character beside it joins
  // the space.
  const auto cut_at = [&](size_t at) {
    if (text[at] == ' ') return !joins.before[last_char(at)];
    return !joins.after[unicode::decode_utf8(text, at).cp];
  };

  for (size_t start = 0; start < text.size();) {
    // Words and runs of spaces, cut apart where that changes nothing.
    size_t end = start + 1;
    while (end < text.size() && ((text[end] == ' ') == (text[end - 1] == ' ') || !cut_at(end))) ++end;
    key.resize(prefix);
    key.append(text.substr(start, end - start));
    const uint32_t found =
        cache.entry([&] { return shape_latin(font, cache.buffer, text.substr(start, end - start), map); });
    listed.push_back(ShapedWord{start, {}, cache.words.serial(found), found});
    start = end;
  }
  // The words' glyphs are pointed to once every word is in: adding one
  // can move the glyphs of those before.
  for (ShapedWord& word : listed) word.glyphs = cache.words.glyphs(word.place);
  return listed;
}

std::vector<ShapedGlyph> shape_words(const FontFace& face, std::string_view text, CharMapping map) {
  std::vector<ShapedGlyph> out;
  out.reserve(text.size());
  for (const ShapedWord& word : shape_word_list(face, text, map)) {
    for (ShapedGlyph g : word.glyphs) {
      g.cluster += word.start;
      out.push_back(g);
    }
  }
  return out;
}

size_t shaped_words_cached() { return word_cache().words.size(); }

std::vector<ShapedGlyph> shape_math(const FontFace& face, std::string_view text,
                                    std::span<const FontFeature> features) {
  std::vector<ShapedGlyph> out;
  out.reserve(text.size());
  hb_font_t* font = hb::font_for(face);
  const auto opened = sfnt::Font::open(face.data.bytes(), face.index);
  if (font == nullptr || !opened || !sfnt::shaper_accepts(*opened))
    return shape_per_char(face, text, same_char, std::move(out));

  std::vector<hb_feature_t> hb_features;
  hb_features.reserve(features.size());
  for (const FontFeature& f : features)
    hb_features.push_back({HB_TAG(f.tag[0], f.tag[1], f.tag[2], f.tag[3]), f.value, f.start, f.end});
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
  for (size_t off = 0; off < text.size();) {
    const unicode::Decoded d = unicode::decode_utf8(text, off);
    hb_buffer_add(buffer, d.cp, static_cast<unsigned>(off));
    off += d.len;
  }
  hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
  hb_buffer_set_script(buffer, HB_SCRIPT_MATH);
  hb_shape(font, buffer, hb_features.data(), static_cast<unsigned>(hb_features.size()));
  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
  for (unsigned i = 0; i < count; ++i)
    out.push_back({infos[i].cluster, infos[i].codepoint, positions[i].x_advance, positions[i].x_offset,
                   positions[i].y_offset});
  hb_buffer_destroy(buffer);
  return out;
}

std::vector<ShapedGlyph> shape_run(const FontFace& face, std::string_view text, std::span<const FontFeature> features,
                                   CharMapping map, bool right_to_left) {
  std::vector<ShapedGlyph> glyphs = shape_dir(face, text, features, map, right_to_left);
  if (right_to_left) regroup(glyphs);
  return glyphs;
}

std::vector<ShapedGlyph> shape(const FontFace& face, std::string_view text, std::span<const FontFeature> features,
                               CharMapping map) {
  bool any_rtl = false;
  if (!all_ascii(text)) {
    for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
      if (is_rtl(cp)) {
        any_rtl = true;
        break;
      }
    }
  }
  if (!any_rtl) return shape_dir(face, text, features, map, false);
  std::vector<ShapedGlyph> out;
  out.reserve(text.size());
  for (const auto& [range, rtl] : direction_runs(text)) {
    std::vector<ShapedGlyph> glyphs =
        shape_dir(face, text.substr(range.first, range.second - range.first), features, map, rtl);
    if (rtl) regroup(glyphs);
    for (ShapedGlyph& g : glyphs) {
      g.cluster += range.first;
      out.push_back(g);
    }
  }
  return out;
}

}  // namespace brivel::fonts
