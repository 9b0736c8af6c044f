/*
 * Supplies math layout tests with fonts, expected results and small inputs. Expected data comes
 * from text files, which are split into fields and parsed into plain structs on first use, then
 * kept in function statics so later calls return the same objects. Font databases are likewise
 * built once per fixture and shared by reference, so a layout context made here refers to a
 * database that other tests may also be using. Malformed numbers in the data files surface as
 * exceptions from the standard conversion functions.
 */
#include "support.h"

#include "support/files.h"

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>

namespace brivel::layout::math::test {

namespace {

std::string fixture_dir(std::string_view name) { return brivel::test::data_path("math/fonts/" + std::string(name)); }

char32_t hex_char(const std::string& s) { return static_cast<char32_t>(std::stoul(s, nullptr, 16)); }

// Keeps empty fields, so "a,,b" gives three entries and an empty string gives one empty entry.
// Callers index or count the result by position and depend on this.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// Reads the rest of a line as glyph, label, variant list, label, part list. Both labels are read
// into word and ignored, so only their position matters.
ExpectedConstruction read_construction(std::istringstream& in) {
  ExpectedConstruction c;
  std::string word, list;
  in >> c.glyph >> word >> list;
  // A lone "-" stands for an empty list; it keeps the field present so that the following reads
  // stay aligned.
  if (list != "-") {
    for (const std::string& v : split(list, ',')) {
      const auto f = split(v, ':');
      c.variants.emplace_back(std::stoul(f[0]), std::stof(f[1]));
    }
  }
  in >> word >> list;
  if (list != "-") {
    for (const std::string& p : split(list, ',')) {
      const auto f = split(p, ':');
      // Each part has five colon-separated fields, and the flag is true only when the last is
      // exactly "1".
      c.parts.push_back({static_cast<uint32_t>(std::stoul(f[0])), std::stof(f[1]), std::stof(f[2]), std::stof(f[3]),
                         f[4] == "1"});
    }
  }
  return c;
}

// The first word of each line selects how the rest is read; lines with an unknown key are ignored.
// A repeated key or glyph overwrites the earlier entry.
MathValues read_values(std::string_view font) {
  MathValues v;
  std::istringstream file(brivel::test::read_file(brivel::test::data_path("math/expected/" + std::string(font) + ".txt")));
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "upem") {
      in >> v.upem;
    } else if (key == "constant") {
      std::string name;
      float value = 0;
      in >> name >> value;
      v.constants[name] = value;
    } else if (key == "min_connector_overlap") {
      in >> v.min_connector_overlap;
    } else if (key == "italic" || key == "accent") {
      std::string ch;
      uint32_t gid = 0;
      float value = 0;
      in >> ch >> gid >> value;
      (key == "italic" ? v.italics : v.accents)[hex_char(ch)] = {gid, value};
    } else if (key == "vert" || key == "horiz") {
      std::string ch;
      in >> ch;
      (key == "vert" ? v.vertical : v.horizontal)[hex_char(ch)] = read_construction(in);
    } else if (key == "glyph") {
      uint32_t gid = 0;
      ExpectedGlyph g;
      std::string b[4];
      in >> gid >> g.advance >> b[0] >> b[1] >> b[2] >> b[3];
      // Only the first field is tested for "-", but all four are extracted, so they are read as
      // strings and converted afterwards.
      if (b[0] != "-") g.bounds = std::array<float, 4>{std::stof(b[0]), std::stof(b[1]), std::stof(b[2]), std::stof(b[3])};
      v.glyphs[gid] = g;
    }
  }
  // This check is nonfatal: it records a test failure and the values are still returned.
  EXPECT_GT(v.upem, 0) << "expected/" << font << ".txt not read";
  return v;
}

// hb-shape's "[gid=cluster@x,y+advance|...]".
std::vector<HbGlyph> read_hb(std::string text) {
  std::vector<HbGlyph> out;
  if (text.size() < 2) return out;
  text = text.substr(1, text.size() - 2);
  for (const std::string& g : split(text, '|')) {
    HbGlyph h;
    const size_t eq = g.find('=');
    const size_t plus = g.find('+');
    const size_t at = g.find('@');
    h.glyph = static_cast<uint32_t>(std::stoul(g.substr(0, eq)));
    // The cluster ends at '@' when offsets are given, otherwise at '+'. For "36=0@10,-5+600", '='
    // is at 2, '@' at 4 and '+' at 10, giving cluster 0, offsets 10 and -5, and advance 600.
    h.cluster = static_cast<uint32_t>(std::stoul(g.substr(eq + 1, (at == std::string::npos ? plus : at) - eq - 1)));
    if (at != std::string::npos) {
      const auto xy = split(g.substr(at + 1, plus - at - 1), ',');
      h.x_offset = std::stoi(xy[0]);
      h.y_offset = std::stoi(xy[1]);
    }
    h.advance = std::stoi(g.substr(plus + 1));
    out.push_back(h);
  }
  return out;
}

}  // namespace

fonts::FontDb& db(Fixture fixture) {
  static std::mutex lock;
  static std::map<Fixture, std::unique_ptr<fonts::FontDb>> dbs;
  // Held across both lookup and construction, so concurrent first calls cannot build the same
  // fixture twice. The returned reference outlives the lock because entries are never erased or
  // replaced.
  std::lock_guard guard(lock);
  auto& slot = dbs[fixture];
  if (!slot) {
    switch (fixture) {
      case Fixture::DejaVu:
        slot = fonts::FontDb::with_font_dirs({fixture_dir("dejavu"), fixture_dir("cjk")});
        break;
      case Fixture::Termes:
        slot = fonts::FontDb::with_font_dirs({fixture_dir("termes"), fixture_dir("cjk")});
        break;
      case Fixture::NoMath:
        slot = fonts::FontDb::with_font_dirs({fixture_dir("nomath")});
        break;
    }
  }
  return *slot;
}

Ctx context(Fixture fixture, float size) {
  auto [face, table] = fonts::math::resolve_math_in(db(fixture), "Cambria Math");
  return Ctx(db(fixture), face, std::move(table), "Aptos", size, Rgb{0, 0, 0});
}

// Every fixture other than Termes gets the DejaVu values, NoMath included. Both files are read on
// the first call, whichever fixture is asked for.
const MathValues& values(Fixture fixture) {
  static const MathValues dejavu = read_values("dejavu");
  static const MathValues termes = read_values("termes");
  return fixture == Fixture::Termes ? termes : dejavu;
}

const std::vector<ShapeCase>& shape_cases() {
  static const std::vector<ShapeCase> cases = [] {
    std::vector<ShapeCase> out;
    std::istringstream file(brivel::test::read_file(brivel::test::data_path("math/expected/shaping.txt")));
    std::string line;
    while (std::getline(file, line)) {
      const auto f = split(line, '\t');
      // Skips blank lines and any other line without exactly four tab-separated fields.
      if (f.size() != 4) continue;
      ShapeCase c;
      c.font = f[0];
      c.level = static_cast<uint8_t>(std::stoi(f[1]));
      for (const std::string& ch : split(f[2], ',')) c.chars += hex_char(ch);
      c.glyphs = read_hb(f[3]);
      out.push_back(std::move(c));
    }
    return out;
  }();
  return cases;
}

// Picks the sequence length from the code point's size, then stores six bits per continuation
// byte. U+1D465 takes the last branch and becomes F0 9D 91 A5. Surrogates and values above
// 0x10FFFF are not checked for.
std::string utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

doc::MNode run(std::string text) { return doc::MNode(doc::MRun::make(std::move(text))); }

doc::NodeList runs(std::string text) {
  doc::NodeList list;
  list.push_back(run(std::move(text)));
  return list;
}

// Looks through any depth of nested Hint wrappers and keeps the items that end in Glyphs, in their
// original order. The pointers refer into the given items, so those must outlive the result and
// stay unmodified.
std::vector<const Glyphs*> glyph_items(const std::vector<MItem>& items) {
  std::vector<const Glyphs*> out;
  for (const MItem& item : items) {
    const MItem* at = &item;
    while (const auto* h = std::get_if<Hint>(&at->value)) at = h->item.get();
    if (const auto* g = std::get_if<Glyphs>(&at->value)) out.push_back(g);
  }
  return out;
}

}  // namespace brivel::layout::math::test
