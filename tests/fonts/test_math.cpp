// Math fonts and the MATH table, the table checked against ttx's reading.

#include "fonts/font_db.h"
#include "fonts/math.h"
#include "fonts/word.h"
#include "support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace brivel::fonts {
namespace {

using test::FontBuilder;
using test::put16;

// ---------------------------------------------------------------- building MATH bytes

// A MATH table: header, MathConstants of `constants_len` bytes (values i + 1
// where they fit), and optionally MathVariants bytes appended.
std::vector<uint8_t> math_table(uint16_t major, size_t constants_len, const std::vector<uint8_t>& variants = {}) {
  std::vector<uint8_t> t;
  put16(t, major);
  put16(t, 0);
  put16(t, 10);  // MathConstants
  put16(t, 0);   // no MathGlyphInfo
  put16(t, variants.empty() ? 0 : static_cast<uint16_t>(10 + constants_len));
  for (size_t i = 0; i < constants_len; i += 2) put16(t, static_cast<uint16_t>(i / 2 + 1));
  t.resize(10 + constants_len);
  t.insert(t.end(), variants.begin(), variants.end());
  return t;
}

// MathVariants with one vertical construction for glyph 5: `variants`
// variant records and an assembly of `parts` parts.
std::vector<uint8_t> variants_table(uint16_t variants, uint16_t parts) {
  std::vector<uint8_t> v;
  put16(v, 7);   // minConnectorOverlap
  put16(v, 12);  // vertical coverage
  put16(v, 0);   // no horizontal coverage
  put16(v, 1);   // one vertical construction
  put16(v, 0);
  put16(v, 18);  // its offset
  // Coverage format 1 of glyph 5 at 12.
  put16(v, 1);
  put16(v, 1);
  put16(v, 5);
  // MathGlyphConstruction at 18: assembly offset, variant count, records.
  const uint16_t assembly = static_cast<uint16_t>(4 + 4 * variants);
  put16(v, parts ? assembly : 0);
  put16(v, variants);
  for (uint16_t i = 0; i < variants; ++i) {
    put16(v, static_cast<uint16_t>(100 + i));
    put16(v, static_cast<uint16_t>(10 * i));
  }
  if (parts) {
    put16(v, 0);  // italics correction value
    put16(v, 0);  // and its device offset
    put16(v, parts);
    for (uint16_t i = 0; i < parts; ++i) {
      put16(v, static_cast<uint16_t>(200 + i));
      put16(v, 1);
      put16(v, 2);
      put16(v, 30);
      put16(v, i % 2);
    }
  }
  return v;
}

TEST(MathParse, RejectedTables) {
  EXPECT_FALSE(math::parse({}).has_value());
  EXPECT_FALSE(math::parse(std::vector<uint8_t>{0}).has_value());
  EXPECT_FALSE(math::parse(math_table(2, 214)).has_value());  // major version 2
  auto no_constants = math_table(1, 214);
  no_constants[4] = no_constants[5] = 0;
  EXPECT_FALSE(math::parse(no_constants).has_value());
  EXPECT_FALSE(math::parse(math_table(1, 6)).has_value());  // constants shorter than 8 bytes
  auto outside = math_table(1, 214);
  outside[5] = 250;
  EXPECT_FALSE(math::parse(outside).has_value());
}

TEST(MathParse, ConstantsEndingAfterByte8) {
  const auto t = math::parse(math_table(1, 8));
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->script_percent_scale_down, 1);
  EXPECT_EQ(t->display_operator_min_height, 4);
  for (float c : t->constants) EXPECT_EQ(c, 0);
  EXPECT_EQ(t->radical_degree_bottom_raise_percent, 60);
  EXPECT_TRUE(t->vertical.empty());
}

TEST(MathParse, AllConstants) {
  const auto t = math::parse(math_table(1, 214));
  ASSERT_TRUE(t.has_value());
  // Constant i is the first field of the record at 8 + 4i: value (8 + 4i) / 2 + 1.
  for (size_t i = 0; i < math::CONSTANT_COUNT; ++i) EXPECT_EQ(t->constants[i], static_cast<float>((8 + 4 * i) / 2 + 1));
  EXPECT_EQ(t->radical_degree_bottom_raise_percent, 107);
  // A minor version other than 0 changes nothing.
  auto minor = math_table(1, 214);
  minor[3] = 9;
  EXPECT_EQ(math::parse(minor), t);
}

TEST(MathParse, VariantAndPartLimits) {
  const auto t = math::parse(math_table(1, 214, variants_table(300, 80)));
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->min_connector_overlap, 7);
  ASSERT_EQ(t->vertical.count(5), 1u);
  const math::Construction& c = t->vertical.at(5);
  ASSERT_EQ(c.variants.size(), math::MAX_VARIANTS);
  EXPECT_EQ(c.variants[255], (std::pair<uint32_t, float>{355, 2550}));
  ASSERT_EQ(c.parts.size(), math::MAX_PARTS);
  EXPECT_EQ(c.parts[1], (math::GlyphPart{201, 1, 2, 30, true}));
  EXPECT_FALSE(c.parts[0].extender);
  EXPECT_TRUE(t->horizontal.empty());

  // Records cut off by the end of the table are dropped.
  auto cut = math_table(1, 214, variants_table(3, 0));
  cut.resize(cut.size() - 2);
  const auto short_table = math::parse(cut);
  ASSERT_TRUE(short_table.has_value());
  EXPECT_EQ(short_table->vertical.at(5).variants.size(), 2u);
  EXPECT_TRUE(short_table->vertical.at(5).parts.empty());
}

TEST(MathParse, CoverageFormats) {
  std::vector<uint8_t> f2;
  put16(f2, 2);
  put16(f2, 2);
  for (uint16_t v : {10, 12, 5, 20, 19, 9}) put16(f2, v);  // 10..12 from 5; 20..19 is empty
  EXPECT_EQ(math::coverage(f2, 0), (std::vector<int64_t>{-1, -1, -1, -1, -1, 10, 11, 12}));

  std::vector<uint8_t> f1;
  put16(f1, 1);
  put16(f1, 4);  // claims 4, holds 3
  for (uint16_t v : {7, 3, 9}) put16(f1, v);
  EXPECT_EQ(math::coverage(f1, 0), (std::vector<int64_t>{7, 3, 9}));

  std::vector<uint8_t> f3;
  put16(f3, 3);
  put16(f3, 1);
  EXPECT_TRUE(math::coverage(f3, 0).empty());

  // Ranges stop before coverage index 70000.
  std::vector<uint8_t> high;
  put16(high, 2);
  put16(high, 1);
  for (uint16_t v : {0, 0xFFFF, 65000}) put16(high, v);
  EXPECT_EQ(math::coverage(high, 0).size(), 70000u);
}

TEST(MathParse, HostileOverlapsStayCheap) {
  // Many ranges over the whole glyph space, and constructions that all share
  // one record list: bounded work and a bounded result.
  std::vector<uint8_t> cov;
  put16(cov, 2);
  put16(cov, 10000);
  for (int i = 0; i < 10000; ++i) {
    put16(cov, 0);
    put16(cov, 0xFFFF);
    put16(cov, 0);
  }
  EXPECT_LE(math::coverage(cov, 0).size(), 70000u);

  std::vector<uint8_t> v;
  put16(v, 0);
  put16(v, 10);  // coverage at 10
  put16(v, 0);
  put16(v, 60000);
  put16(v, 0);
  put16(v, 2);
  put16(v, 1);
  put16(v, 0);
  put16(v, 0xFFFF);
  put16(v, 0);
  // The offset array starts at 10 (overlapping the coverage): offsets of 2,
  // 1, 0 ... all point into the table; the records they reach are cheap.
  const auto t = math::constructions(v, 2, 60000, 10);
  size_t records = 0;
  for (const auto& [g, c] : t) records += c.variants.size() + c.parts.size();
  EXPECT_LE(records, v.size());
}

TEST(MathTable, FaceWithoutMathTable) {
  const auto face = make_face(FontData::shared(FontBuilder().build()), 0, "T", "Regular", "T", {});
  EXPECT_FALSE(math::table(*face).has_value());
  EXPECT_FALSE(math::table(*face).has_value());  // absence is cached too
}

TEST(MathGlyphBounds, FromTheOutline) {
  const auto face = make_face(FontData::shared(FontBuilder().build()), 0, "T", "Regular", "T", {});
  EXPECT_EQ(math::glyph_bounds(*face, 2), (std::array<float, 4>{50, -200, 450, 700}));
  EXPECT_FALSE(math::glyph_bounds(*face, 1).has_value());  // the space
}

// ---------------------------------------------------------------- resolve_math

std::optional<std::filesystem::path> dejavu_math() {
  return test::system_font("fonts/truetype/dejavu/DejaVuMathTeXGyre.ttf");
}

TEST(ResolveMath, FirstCandidateWithATable) {
  const auto font = dejavu_math();
  if (!font) GTEST_SKIP() << "fonts-dejavu-extra is not installed";
  test::TempDir dir;
  std::filesystem::copy_file(*font, dir.path() / "DejaVuMathTeXGyre.ttf");
  const auto db = FontDb::with_font_dirs({dir.path()});
  const auto [face, table] = math::resolve_math_in(*db, "Cambria Math");
  EXPECT_EQ(face->family, "DejaVu Math TeX Gyre");
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ((*table)->script_percent_scale_down, 80);
  const auto again = math::resolve_math_in(*db, "Cambria Math");
  EXPECT_EQ(again.first, face);
  EXPECT_EQ(again.second->get(), table->get());  // the same table object
  // Asked by its own name, the same face and table.
  EXPECT_EQ(math::resolve_math_in(*db, "DejaVu Math TeX Gyre").second->get(), table->get());
}

TEST(ResolveMath, NoMathFamilyInstalled) {
  const auto db = FontDb::with_font_dirs({});
  const auto [face, table] = math::resolve_math_in(*db, "Cambria Math");
  EXPECT_FALSE(table.has_value());
  EXPECT_EQ(face, word::resolve_in(*db, "Cambria Math", false, false).face);
  EXPECT_EQ(face->family, "Source Serif 4");
}

TEST(ResolveMath, SubstituteFromFaceLookupIsSkipped) {
  // "Cambria Math" is known only as a localized name of Foo Math, whose face
  // has a MATH table: face lookup answers with Foo Math, which is another
  // family, so the candidate is skipped.
  test::TempDir dir;
  test::write_file(dir.path() / "foo.ttf", FontBuilder()
                                               .names({{1, "Foo Math"}, {2, "Regular"}, {1, "Cambria Math", 3, 1, 0x0411}})
                                               .table("MATH", math_table(1, 214))
                                               .build());
  const auto db = FontDb::with_font_dirs({dir.path()});
  const auto [face, table] = math::resolve_math_in(*db, "Cambria Math");
  EXPECT_FALSE(table.has_value());
  EXPECT_EQ(face->family, "Foo Math");  // what document font resolution gives for the name
  // Asked by its own name, Foo Math is a candidate like any other.
  EXPECT_TRUE(math::resolve_math_in(*db, "Foo Math").second.has_value());
}

// ---------------------------------------------------------------- against ttx

std::string attr(const std::string& line, const std::string& name) {
  const size_t at = line.find(name + "=\"");
  if (at == std::string::npos) return "";
  const size_t start = at + name.size() + 2;
  return line.substr(start, line.find('"', start) - start);
}

std::string tag_of(const std::string& line) {
  const size_t lt = line.find('<');
  if (lt == std::string::npos) return "";
  size_t start = lt + 1;
  if (line[start] == '/') ++start;
  size_t end = start;
  while (end < line.size() && line[end] != ' ' && line[end] != '>' && line[end] != '/') ++end;
  return line.substr(start, end - start);
}

// The MATH table as ttx prints it, with glyph names turned into ids.
struct TtxMath {
  std::vector<float> constants;  // the four scalars, the 51 records, then the raise percent
  std::map<uint32_t, float> italics, accents;
  float min_overlap = 0;
  std::map<uint32_t, math::Construction> vertical, horizontal;
};

std::optional<TtxMath> ttx_math(const std::filesystem::path& font) {
  const auto out = test::run("ttx -q -t GlyphOrder -t MATH -o - " + test::shell_quote(font.string()) + " 2>/dev/null");
  if (!out) return std::nullopt;
  std::map<std::string, uint32_t> ids;
  TtxMath m;
  std::vector<std::string> stack;
  std::vector<uint32_t> italic_cov, accent_cov, vert_cov, horiz_cov;
  std::map<size_t, float> italic_vals, accent_vals;
  std::map<size_t, math::Construction> vert, horiz;
  size_t index = 0;
  std::istringstream lines(*out);
  std::string line;
  const auto in = [&](const char* name) { return std::find(stack.begin(), stack.end(), name) != stack.end(); };
  const auto parent = [&]() -> std::string { return stack.empty() ? "" : stack.back(); };
  while (std::getline(lines, line)) {
    const std::string tag = tag_of(line);
    if (tag.empty() || tag[0] == '!' || tag[0] == '?') continue;  // comments, the declaration
    const bool closing = line.find("</") != std::string::npos;
    const bool self_closing = line.find("/>") != std::string::npos;
    if (closing) {
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    const std::string value = attr(line, "value");
    if (tag == "GlyphID") {
      ids[attr(line, "name")] = static_cast<uint32_t>(std::stoul(attr(line, "id")));
    } else if (self_closing && in("MathConstants")) {
      m.constants.push_back(std::stof(value));
    } else if (tag == "Glyph" && parent() == "Coverage" && in("MathItalicsCorrectionInfo")) {
      italic_cov.push_back(ids.at(value));
    } else if (tag == "Glyph" && parent() == "TopAccentCoverage") {
      accent_cov.push_back(ids.at(value));
    } else if (tag == "Glyph" && parent() == "VertGlyphCoverage") {
      vert_cov.push_back(ids.at(value));
    } else if (tag == "Glyph" && parent() == "HorizGlyphCoverage") {
      horiz_cov.push_back(ids.at(value));
    } else if (tag == "Value" && parent() == "ItalicsCorrection" && in("MathItalicsCorrectionInfo")) {
      italic_vals[index] = std::stof(value);
    } else if (tag == "Value" && parent() == "TopAccentAttachment") {
      accent_vals[index] = std::stof(value);
    } else if (tag == "MinConnectorOverlap") {
      m.min_overlap = std::stof(value);
    } else if (in("VertGlyphConstruction") || in("HorizGlyphConstruction")) {
      math::Construction& c = in("VertGlyphConstruction") ? vert[index] : horiz[index];
      if (tag == "glyph") c.parts.push_back({ids.at(value), 0, 0, 0, false});
      else if (tag == "StartConnectorLength") c.parts.back().start_connector = std::stof(value);
      else if (tag == "EndConnectorLength") c.parts.back().end_connector = std::stof(value);
      else if (tag == "FullAdvance") c.parts.back().full_advance = std::stof(value);
      else if (tag == "PartFlags") c.parts.back().extender = (std::stoul(value) & 1) != 0;
      else if (tag == "VariantGlyph") c.variants.push_back({ids.at(value), 0});
      else if (tag == "AdvanceMeasurement") c.variants.back().second = std::stof(value);
    }
    if (!self_closing) {
      if (tag == "ItalicsCorrection" || tag == "TopAccentAttachment" || tag == "VertGlyphConstruction" ||
          tag == "HorizGlyphConstruction") {
        if (!attr(line, "index").empty()) index = std::stoul(attr(line, "index"));
      }
      stack.push_back(tag);
    }
  }
  for (const auto& [i, v] : italic_vals) m.italics[italic_cov.at(i)] = v;
  for (const auto& [i, v] : accent_vals) m.accents[accent_cov.at(i)] = v;
  for (auto& [i, c] : vert) m.vertical[vert_cov.at(i)] = std::move(c);
  for (auto& [i, c] : horiz) m.horizontal[horiz_cov.at(i)] = std::move(c);
  return m;
}

template <typename Map>
std::map<uint32_t, typename Map::mapped_type> sorted(const Map& m) {
  return {m.begin(), m.end()};
}

TEST(MathVsTtx, RealMathFonts) {
  if (!test::have_tool("ttx")) GTEST_SKIP() << "ttx (fonttools) is not installed";
  std::vector<std::filesystem::path> fonts;
  if (const auto f = dejavu_math()) fonts.push_back(*f);
  if (const auto f = test::system_font("texmf/fonts/opentype/public/tex-gyre-math/texgyretermes-math.otf"))
    fonts.push_back(*f);
  if (fonts.empty()) GTEST_SKIP() << "no math font (fonts-dejavu-extra, fonts-texgyre-math) is installed";
  for (const auto& path : fonts) {
    SCOPED_TRACE(path.string());
    const auto expected = ttx_math(path);
    ASSERT_TRUE(expected.has_value());
    const auto face = make_face(FontData::shared(test::read_file(path)), 0, "Math", "Regular", "Math", {});
    ASSERT_NE(face, nullptr);
    const auto table = math::table(*face);
    ASSERT_TRUE(table.has_value());
    const math::MathTable& t = **table;

    std::vector<float> ours{t.script_percent_scale_down, t.script_script_percent_scale_down,
                            t.delimited_sub_formula_min_height, t.display_operator_min_height};
    ours.insert(ours.end(), t.constants.begin(), t.constants.end());
    ours.push_back(t.radical_degree_bottom_raise_percent);
    EXPECT_EQ(ours, expected->constants);
    EXPECT_EQ(sorted(t.italics), expected->italics);
    EXPECT_EQ(sorted(t.top_accents), expected->accents);
    EXPECT_EQ(t.min_connector_overlap, expected->min_overlap);
    EXPECT_EQ(sorted(t.vertical), expected->vertical);
    EXPECT_EQ(sorted(t.horizontal), expected->horizontal);
    EXPECT_FALSE(t.vertical.empty());
    EXPECT_FALSE(t.italics.empty());
  }
}

}  // namespace
}  // namespace brivel::fonts
