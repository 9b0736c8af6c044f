/*
 * Builds small TrueType fonts in memory, big-endian and byte by byte, and gives tests the means to
 * store them and to run outside tools. The FontBuilder setters only record settings and return the
 * builder, so they chain in any order; build() turns them into tables, applies raw replacements,
 * then removals, and finally writes the table directory and the data. Finished fonts can be joined
 * by collection(), and the result of unmapped_cmap() has the form that table() takes. On the shell
 * side, names and paths go through shell_quote() before they become part of a command for run().
 */
#include "support.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sys/wait.h>

namespace brivel::fonts::test {

// High byte first, as font files need: 0x1234 becomes 12 34.
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v >> 16));
  put16(out, static_cast<uint16_t>(v));
}

namespace {

// Negative values keep their two's complement bits: -200 is written as 0xFF38.
void puti16(std::vector<uint8_t>& out, int16_t v) { put16(out, static_cast<uint16_t>(v)); }
void pad4(std::vector<uint8_t>& out) {
  while (out.size() % 4 != 0) out.push_back(0);
}
// 16.16 fixed point: 1.5 becomes 0x00018000. The step through int32_t matters for negative values,
// since converting a negative float straight to an unsigned type is undefined. The value must lie
// from -32768 up to, but not including, 32768.
uint32_t fixed(float v) { return static_cast<uint32_t>(static_cast<int32_t>(v * 65536.0f)); }

// Converts UTF-8 to UTF-16 for the name table. The input must be well-formed, because the lead
// byte alone decides how many bytes are read.
void put_utf16be(std::vector<uint8_t>& out, const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t cp;
    size_t len;
    if (b < 0x80) { cp = b; len = 1; }
    else if (b < 0xE0) { cp = b & 0x1F; len = 2; }
    else if (b < 0xF0) { cp = b & 0x0F; len = 3; }
    else { cp = b & 0x07; len = 4; }
    // Each following byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += len;
    if (cp >= 0x10000) {
      // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 that surrogates leave out. U+1F600
      // gives 0xD7C0 + 0x7D = 0xD83D, then 0xDC00 | 0x200 = 0xDE00.
      put16(out, static_cast<uint16_t>(0xD7C0 + (cp >> 10)));
      put16(out, static_cast<uint16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      put16(out, static_cast<uint16_t>(cp));
    }
  }
}

}  // namespace

// A glyph's id is its place in the list, so the character map's 1 and 2 mean the space and the A.
// A test that replaces the glyphs has to keep the map in step.
FontBuilder::FontBuilder() {
  m_glyphs = {TestGlyph{500, std::array<int16_t, 4>{50, 0, 450, 700}}, TestGlyph{250, std::nullopt},
              TestGlyph{600, std::array<int16_t, 4>{50, -200, 450, 700}}};
  m_names = {{1, "Test"}, {2, "Regular"}};
  m_chars = {{0x20, 1}, {0x41, 2}};
  m_os2 = Os2{};
}

FontBuilder& FontBuilder::units_per_em(uint16_t upem) { m_upem = upem; return *this; }
FontBuilder& FontBuilder::glyphs(std::vector<TestGlyph> g) { m_glyphs = std::move(g); return *this; }
FontBuilder& FontBuilder::names(std::vector<NameRec> n) { m_names = std::move(n); return *this; }
// Replaces the whole name list, including records set earlier through names().
FontBuilder& FontBuilder::family(const std::string& family, const std::string& style) {
  m_names = {{1, family}, {2, style}};
  return *this;
}
FontBuilder& FontBuilder::map(std::map<char32_t, uint16_t> chars) { m_chars = std::move(chars); return *this; }
FontBuilder& FontBuilder::with_format12(bool on) { m_format12 = on; return *this; }
FontBuilder& FontBuilder::segments(std::vector<Segment> s) { m_segments = std::move(s); return *this; }
// Passing nullopt makes build() write no OS/2 table.
FontBuilder& FontBuilder::os2(std::optional<Os2> os2) { m_os2 = os2; return *this; }
FontBuilder& FontBuilder::hhea(int16_t a, int16_t d, int16_t g) {
  m_ascender = a;
  m_descender = d;
  m_line_gap = g;
  return *this;
}
FontBuilder& FontBuilder::fvar(std::vector<Axis> axes, std::vector<Instance> instances) {
  m_axes = std::move(axes);
  m_instances = std::move(instances);
  return *this;
}
FontBuilder& FontBuilder::table(const std::string& tag, std::vector<uint8_t> bytes) {
  m_raw[tag] = std::move(bytes);
  return *this;
}
FontBuilder& FontBuilder::drop(const std::string& tag) { m_dropped.push_back(tag); return *this; }

std::vector<uint8_t> FontBuilder::build() const {
  // The map keeps tags in byte order, the order the table directory requires, so "OS/2" comes
  // before "cmap".
  std::map<std::string, std::vector<uint8_t>> tables;
  const auto n_glyphs = static_cast<uint16_t>(m_glyphs.size());

  {  // head
    std::vector<uint8_t> t;
    put32(t, 0x00010000); put32(t, 0x00010000); put32(t, 0); put32(t, 0x5F0F3CF5);
    put16(t, 0x000B); put16(t, m_upem);
    for (int i = 0; i < 4; ++i) put32(t, 0);  // created, modified
    // The font's bounding box is fixed and does not follow the glyphs a test sets.
    puti16(t, 0); puti16(t, -200); puti16(t, 500); puti16(t, 700);
    // The 1 near the end announces long `loca` offsets and must agree with the 32-bit entries
    // written below.
    put16(t, 0); put16(t, 8); puti16(t, 2); puti16(t, 1); puti16(t, 0);
    tables["head"] = t;
  }
  {  // hhea
    std::vector<uint8_t> t;
    put32(t, 0x00010000); puti16(t, m_ascender); puti16(t, m_descender); puti16(t, m_line_gap);
    put16(t, 1000); puti16(t, 0); puti16(t, 0); puti16(t, 500); puti16(t, 1); puti16(t, 0); puti16(t, 0);
    for (int i = 0; i < 4; ++i) puti16(t, 0);
    // The metric count equals the glyph count, so `hmtx` needs a full advance and bearing pair for
    // every glyph.
    puti16(t, 0); put16(t, n_glyphs);
    tables["hhea"] = t;
  }
  {  // maxp 1.0
    std::vector<uint8_t> t;
    put32(t, 0x00010000); put16(t, n_glyphs);
    for (int i = 0; i < 13; ++i) put16(t, i == 0 ? 8 : (i == 1 ? 1 : 0));
    tables["maxp"] = t;
  }
  {  // hmtx, glyf, loca (long offsets)
    std::vector<uint8_t> hmtx, glyf, loca;
    for (const TestGlyph& g : m_glyphs) {
      put16(hmtx, g.advance);
      puti16(hmtx, g.box ? (*g.box)[0] : 0);
      // Written before the outline is added. A glyph without a box adds nothing, so its offset
      // equals the next one, which means no outline. The default glyphs give 0, 36, 36, 72.
      put32(loca, static_cast<uint32_t>(glyf.size()));
      if (g.box) {
        const auto [x0, y0, x1, y1] = *g.box;
        puti16(glyf, 1); puti16(glyf, x0); puti16(glyf, y0); puti16(glyf, x1); puti16(glyf, y1);
        put16(glyf, 3);  // end point of the one contour
        put16(glyf, 0);  // no instructions
        for (int i = 0; i < 4; ++i) glyf.push_back(0x01);  // on curve, 16-bit deltas
        // The corners run clockwise from the bottom left, the TrueType direction for a filled
        // contour.
        const int16_t xs[4] = {x0, x0, x1, x1};
        const int16_t ys[4] = {y0, y1, y1, y0};
        int16_t px = 0, py = 0;
        // Coordinates are stored as differences from the previous point: for the default A, x is
        // 50, 0, 400, 0 and y is -200, 900, 0, -900.
        for (int16_t x : xs) { puti16(glyf, static_cast<int16_t>(x - px)); px = x; }
        for (int16_t y : ys) { puti16(glyf, static_cast<int16_t>(y - py)); py = y; }
        pad4(glyf);
      }
    }
    // One entry more than there are glyphs, so the last glyph has an end.
    put32(loca, static_cast<uint32_t>(glyf.size()));
    tables["hmtx"] = hmtx;
    tables["glyf"] = glyf;
    tables["loca"] = loca;
  }
  {  // cmap
    std::vector<Segment> segs;
    // Explicit segments replace the character map in format 4 only; a format 12 subtable still
    // comes from the map.
    if (m_segments) {
      segs = *m_segments;
    } else {
      // One segment per character, with a delta that leads to the glyph modulo 65536: for A, 2 -
      // 0x41 = -63. The map's order keeps the segments ascending. Characters above U+FFFE are left
      // to format 12.
      for (const auto& [c, g] : m_chars)
        if (c <= 0xFFFE) segs.push_back({static_cast<uint16_t>(c), static_cast<uint16_t>(c), static_cast<int16_t>(g - c)});
    }
    // The required closing segment: 0xFFFF + 1 wraps to glyph 0.
    segs.push_back({0xFFFF, 0xFFFF, 1});
    std::vector<uint8_t> f4;
    const auto seg_count = static_cast<uint16_t>(segs.size());
    // Sixteen fixed bytes plus four 16-bit values for each segment: three segments make 40.
    put16(f4, 4); put16(f4, static_cast<uint16_t>(16 + 8 * seg_count)); put16(f4, 0);
    put16(f4, static_cast<uint16_t>(seg_count * 2)); put16(f4, 0); put16(f4, 0); put16(f4, 0);
    for (const Segment& s : segs) put16(f4, s.end);
    put16(f4, 0);
    for (const Segment& s : segs) put16(f4, s.start);
    for (const Segment& s : segs) puti16(f4, s.delta);
    for (size_t i = 0; i < segs.size(); ++i) put16(f4, 0);
    std::vector<uint8_t> f12;
    if (m_format12) {
      put16(f12, 12); put16(f12, 0); put32(f12, static_cast<uint32_t>(16 + 12 * m_chars.size())); put32(f12, 0);
      put32(f12, static_cast<uint32_t>(m_chars.size()));
      for (const auto& [c, g] : m_chars) { put32(f12, c); put32(f12, c); put32(f12, g); }
    }
    std::vector<uint8_t> t;
    const uint16_t n = m_format12 ? 2 : 1;
    put16(t, 0); put16(t, n);
    // Subtables start after the 4-byte header and 8 bytes per record: at 12 for one, at 20 for
    // two.
    const uint32_t first = 4 + 8 * n;
    put16(t, 3); put16(t, 1); put32(t, first);
    if (m_format12) { put16(t, 3); put16(t, 10); put32(t, static_cast<uint32_t>(first + f4.size())); }
    t.insert(t.end(), f4.begin(), f4.end());
    t.insert(t.end(), f12.begin(), f12.end());
    tables["cmap"] = t;
  }
  {  // name
    std::vector<uint8_t> strings;
    std::vector<uint8_t> t;
    put16(t, 0); put16(t, static_cast<uint16_t>(m_names.size()));
    put16(t, static_cast<uint16_t>(6 + 12 * m_names.size()));
    for (const NameRec& n : m_names) {
      std::vector<uint8_t> s;
      // Platform 1 text is copied byte for byte; other platforms get UTF-16.
      if (n.platform == 1) s.assign(n.text.begin(), n.text.end());
      else put_utf16be(s, n.text);
      put16(t, n.platform); put16(t, n.encoding); put16(t, n.language); put16(t, n.id);
      // The string's offset is the size of the storage before it is appended, so this line must
      // come ahead of the insert.
      put16(t, static_cast<uint16_t>(s.size())); put16(t, static_cast<uint16_t>(strings.size()));
      strings.insert(strings.end(), s.begin(), s.end());
    }
    t.insert(t.end(), strings.begin(), strings.end());
    tables["name"] = t;
  }
  if (m_os2) {
    const Os2& o = *m_os2;
    std::vector<uint8_t> t;
    put16(t, o.version); puti16(t, 500); put16(t, o.weight); put16(t, 5); put16(t, 0);
    for (int i = 0; i < 10; ++i) puti16(t, 0);     // sub/superscript, strikeout
    puti16(t, 0);                                  // family class
    for (int i = 0; i < 10; ++i) t.push_back(0);  // panose
    for (int i = 0; i < 4; ++i) put32(t, 0);       // unicode ranges
    for (char c : std::string("TEST")) t.push_back(static_cast<uint8_t>(c));
    put16(t, o.selection); put16(t, 0x20); put16(t, 0xFFFF);
    puti16(t, o.typo_ascender); puti16(t, o.typo_descender); puti16(t, o.typo_line_gap);
    put16(t, o.win_ascent); put16(t, o.win_descent);
    put32(t, o.code_pages1); put32(t, 0);
    // The layout is the same whatever version is set; `version` changes only the number in the
    // first field.
    puti16(t, o.x_height); puti16(t, o.cap_height); put16(t, 0); put16(t, 0x20); put16(t, 0);
    tables["OS/2"] = t;
  }
  if (!m_axes.empty()) {
    std::vector<uint8_t> t;
    const auto axes = static_cast<uint16_t>(m_axes.size());
    put16(t, 1); put16(t, 0); put16(t, 16); put16(t, 2); put16(t, axes); put16(t, 20);
    put16(t, static_cast<uint16_t>(m_instances.size())); put16(t, static_cast<uint16_t>(4 + 4 * axes));
    for (const Axis& a : m_axes) {
      for (size_t i = 0; i < 4; ++i) t.push_back(static_cast<uint8_t>(i < a.tag.size() ? a.tag[i] : ' '));
      put32(t, fixed(a.min)); put32(t, fixed(a.def)); put32(t, fixed(a.max)); put16(t, 0); put16(t, 256);
    }
    // Each instance needs one coordinate per axis, because the header has already announced
    // records of 4 + 4 * axes bytes.
    for (const Instance& inst : m_instances) {
      put16(t, inst.subfamily_name_id); put16(t, 0);
      for (float c : inst.coords) put32(t, fixed(c));
    }
    tables["fvar"] = t;
  }
  // Raw tables come after the built ones, so they win over them, and removals come last, so a
  // dropped tag is gone even if it was also set through table().
  for (const auto& [tag, bytes] : m_raw) tables[tag] = bytes;
  for (const std::string& tag : m_dropped) tables.erase(tag);

  std::vector<uint8_t> out;
  put32(out, 0x00010000);
  put16(out, static_cast<uint16_t>(tables.size()));
  put16(out, 0); put16(out, 0); put16(out, 0);
  uint32_t at = static_cast<uint32_t>(12 + 16 * tables.size());
  for (const auto& [tag, bytes] : tables) {
    for (size_t i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(i < tag.size() ? tag[i] : ' '));
    put32(out, 0); put32(out, at); put32(out, static_cast<uint32_t>(bytes.size()));
    // The record holds the true length, while the next offset counts the padded one: 34 bytes
    // advance it by 36. This must agree with the padding in the loop below.
    at += static_cast<uint32_t>((bytes.size() + 3) & ~size_t{3});
  }
  for (const auto& [tag, bytes] : tables) {
    out.insert(out.end(), bytes.begin(), bytes.end());
    pad4(out);
  }
  return out;
}

// `unmapped` may be at most 32766, since twice the segment count has to fit in 16 bits.
std::vector<uint8_t> unmapped_cmap(uint16_t unmapped, uint16_t last_delta) {
  const size_t segs = size_t{unmapped} + 1;
  std::vector<uint8_t> sub;
  put16(sub, 4);
  put16(sub, 0);  // too long for its 16-bit length: 0 lets it reach the table's end
  put16(sub, 0);
  put16(sub, static_cast<uint16_t>(2 * segs));
  for (int i = 0; i < 3; ++i) put16(sub, 0);  // search fields, not read
  for (size_t i = 0; i < segs; ++i) put16(sub, i < unmapped ? 0xFFFE : 0xFFFF);
  put16(sub, 0);
  for (size_t i = 0; i < segs; ++i) put16(sub, i < unmapped ? 0 : 0xFFFF);
  // The last segment has no range offset, so U+FFFF maps to 0xFFFF + last_delta modulo 65536: a
  // delta of 3 gives glyph 2.
  for (size_t i = 0; i < segs; ++i) put16(sub, i < unmapped ? 0 : last_delta);
  // Each range offset counts from its own place to the array after them.
  for (size_t i = 0; i < segs; ++i) put16(sub, i < unmapped ? static_cast<uint16_t>(2 * (segs - i)) : 0);
  // One zero for each code from U+0000 to U+FFFE. With two unmapped segments the range offsets are
  // 6 and 4, and both land on the first byte of this array.
  sub.resize(sub.size() + 2 * 0xFFFF, 0);
  std::vector<uint8_t> table;
  for (uint16_t v : {0, 1, 3, 1}) put16(table, v);
  put32(table, 12);
  table.insert(table.end(), sub.begin(), sub.end());
  return table;
}

// Needs at least one font, each with a complete table directory. With `faces` at 0 there is one
// entry per font; with two fonts and five faces the entries point at fonts 0, 1, 0, 1, 0.
std::vector<uint8_t> collection(const std::vector<std::vector<uint8_t>>& fonts, uint32_t faces) {
  if (faces == 0) faces = static_cast<uint32_t>(fonts.size());
  std::vector<uint8_t> out;
  put32(out, 0x74746366);  // ttcf
  put32(out, 0x00010000);
  put32(out, faces);
  const uint32_t header = 12 + 4 * faces;
  std::vector<uint32_t> starts;
  // Each font's table offsets are relative to the file: rebase them.
  std::vector<std::vector<uint8_t>> rebased;
  uint32_t at = header;
  for (const auto& f : fonts) {
    std::vector<uint8_t> copy = f;
    const size_t count = static_cast<size_t>(copy[4] << 8 | copy[5]);
    for (size_t i = 0; i < count; ++i) {
      // The offset field lies 8 bytes into each 16-byte record, so the first one is at byte 20.
      const size_t rec = 12 + 16 * i + 8;
      uint32_t off = static_cast<uint32_t>(copy[rec] << 24 | copy[rec + 1] << 16 | copy[rec + 2] << 8 | copy[rec + 3]);
      // A table at 44 in a font that starts at byte 100 of the collection moves to 144.
      off += at;
      copy[rec] = static_cast<uint8_t>(off >> 24);
      copy[rec + 1] = static_cast<uint8_t>(off >> 16);
      copy[rec + 2] = static_cast<uint8_t>(off >> 8);
      copy[rec + 3] = static_cast<uint8_t>(off);
    }
    starts.push_back(at);
    at += static_cast<uint32_t>(copy.size());
    rebased.push_back(std::move(copy));
  }
  for (uint32_t i = 0; i < faces; ++i) put32(out, starts[i % starts.size()]);
  for (const auto& f : rebased) out.insert(out.end(), f.begin(), f.end());
  return out;
}

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A single quote cannot be escaped inside single quotes, so the text is closed, an escaped quote
// added and the text reopened: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += "'\\''";
    else out.push_back(c);
  }
  out += "'";
  return out;
}

// Relies on the exit status of the shell's own lookup; the output is thrown away.
bool have_tool(const std::string& name) {
  return std::system(("command -v " + shell_quote(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// A command that succeeds without output gives an empty string, not nullopt. Standard error is not
// captured.
std::optional<std::string> run(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  const int status = pclose(pipe);
  // The exit code means something only after a normal exit, so that is tested first; a command
  // ended by a signal counts as failed.
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

// The path must be relative: joining with an absolute one would discard /usr/share.
std::optional<std::filesystem::path> system_font(const std::string& relative) {
  const std::filesystem::path p = std::filesystem::path("/usr/share") / relative;
  if (std::filesystem::exists(p)) return p;
  return std::nullopt;
}

std::filesystem::path compiled_in_dir() { return std::filesystem::path(BRIVEL_FONT_DATA_DIR); }

}  // namespace brivel::fonts::test
