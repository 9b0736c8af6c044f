// Document font resolution, line metrics and symbol font characters.

#include "fonts/font_db.h"
#include "fonts/word.h"
#include "support.h"

#include <gtest/gtest.h>

namespace brivel::fonts {
namespace {

using test::FontBuilder;
using word::Resolved;

// One row of a resolution table: the name and the two style flags go in, and the rest describes
// the face expected back. Substitution and synthesis are separate questions. JetBrains Mono asked
// for in bold gives its own Regular face with synthetic_bold set and substituted false, because
// the family itself was found.
struct Expect {
  const char* name;
  bool bold, italic;
  const char* family;
  const char* style;
  bool synthetic_bold, synthetic_italic, substituted;
};

// Dereferences r.face with no null test, so a row needs a name that resolves to some face. The
// empty name qualifies, since it falls back to Source Sans 3.
void check(FontDb& db, const Expect& e) {
  const Resolved r = word::resolve_in(db, e.name, e.bold, e.italic);
  // Both tables run through this one helper, so the trace tells which row failed. The flags are
  // part of it because some names, such as Source Sans 3, appear in several rows.
  SCOPED_TRACE(std::string(e.name) + (e.bold ? " bold" : "") + (e.italic ? " italic" : ""));
  EXPECT_EQ(r.face->family, e.family);
  EXPECT_EQ(r.face->style, e.style);
  EXPECT_EQ(r.synthetic_bold, e.synthetic_bold);
  EXPECT_EQ(r.synthetic_italic, e.synthetic_italic);
  EXPECT_EQ(r.substituted, e.substituted);
}

TEST(Resolve, WithOnlyTheCompiledInFaces) {
  // Synthesis fills in only what the chosen face lacks. Times New Roman in bold italic lands on a
  // real Bold Italic, so both flags stay false. Source Sans 3 in bold italic gets the Italic face
  // plus synthetic bold. Inter in bold takes SemiBold as heavy enough and adds nothing.
  const Expect cases[] = {
      {"Calibri", false, false, "Source Sans 3", "Regular", false, false, true},
      {"Times New Roman", false, false, "Source Serif 4", "Regular", false, false, true},
      {"times new roman", true, true, "Source Serif 4", "Bold Italic", false, false, true},
      {"B Nazanin", false, false, "Source Serif 4", "Regular", false, false, true},
      {"b NAZANIN", false, false, "Source Serif 4", "Regular", false, false, true},
      {"IRANSansWeb Medium", false, false, "Source Sans 3", "Regular", false, false, true},
      {"Fira Code", false, false, "JetBrains Mono", "Regular", false, false, true},
      {"Courier New", true, false, "JetBrains Mono", "Regular", true, false, true},
      {"Noto Serif Sans", false, false, "Source Sans 3", "Regular", false, false, true},
      {"Bitstream Serif", false, false, "Source Serif 4", "Regular", false, false, true},
      {"Cambria", false, true, "Source Serif 4", "Italic", false, false, true},
      {"Palatino Linotype", false, false, "Source Serif 4", "Regular", false, false, true},
      {"Wingdings", false, false, "Source Sans 3", "Regular", false, false, true},
      {"", false, false, "Source Sans 3", "Regular", false, false, true},
      {"Source Sans 3", true, false, "Source Sans 3", "Bold", false, false, false},
      {"Source Sans 3", false, true, "Source Sans 3", "Italic", false, false, false},
      {"source sans 3", true, true, "Source Sans 3", "Italic", true, false, false},  // slant outweighs weight
      {"JetBrains Mono", true, false, "JetBrains Mono", "Regular", true, false, false},
      {"Inter", false, true, "Inter", "Regular", false, true, false},
      {"Inter", true, false, "Inter", "SemiBold", false, false, false},
      {"Source Serif 4 Semibold", false, false, "Source Serif 4", "Semibold", false, false, false},
  };
  // The empty directory list keeps the expected faces independent of the fonts installed on the
  // machine running the test.
  const auto db = FontDb::with_font_dirs({});
  for (const Expect& e : cases) check(*db, e);
}

TEST(Resolve, FirstKnownFamilyOfTheList) {
  test::TempDir dir;
  // Each family gets a Regular face and no other, which is why the bold Times row below expects
  // Tinos Regular with synthetic bold.
  for (const char* family : {"Carlito", "DejaVu Sans", "Vazirmatn", "TeX Gyre Pagella", "Tinos", "Menlo"})
    test::write_file(dir.path() / (std::string(family) + ".ttf"), FontBuilder().family(family, "Regular").build());
  // Calibri and Carlito end at the same face, but only Calibri counts as substituted: the flag
  // tells whether the requested family was found, not which face came out.
  const Expect cases[] = {
      {"Calibri", false, false, "Carlito", "Regular", false, false, true},
      {"B Lotus", false, false, "Vazirmatn", "Regular", false, false, true},   // naskh list: Vazirmatn 5th
      {"iranyekan x", false, false, "Vazirmatn", "Regular", false, false, true},  // starts with iranyekan
      {"Symbol", false, false, "DejaVu Sans", "Regular", false, false, true},
      {"Book Antiqua", false, false, "TeX Gyre Pagella", "Regular", false, false, true},
      {"Times", true, false, "Tinos", "Regular", true, false, true},
      {"Consolas", false, false, "Menlo", "Regular", false, false, true},
      {"Carlito", false, false, "Carlito", "Regular", false, false, false},
  };
  const auto db = FontDb::with_font_dirs({dir.path()});
  for (const Expect& e : cases) check(*db, e);
}

TEST(Resolve, CachedUntilTheGenerationMovesOn) {
  const auto db = FontDb::with_font_dirs({});
  const Resolved first = word::resolve_in(*db, "Calibri", false, false);
  EXPECT_EQ(first.face->family, "Source Sans 3");
  // Adding a font this way does not make cached answers stale. From here on a fresh lookup of
  // Calibri would find Carlito, as the differently spelled name below shows.
  db->add_fonts({FontBuilder().family("Carlito", "Regular").build()});
  // Not asked again: the cached answer stands.
  EXPECT_EQ(word::resolve_in(*db, "Calibri", false, false), first);
  // Another spelling is another key, resolved afresh.
  EXPECT_EQ(word::resolve_in(*db, "CALIBRI", false, false).face->family, "Carlito");
  // This call is what moves the generation on, after which the same spelling is resolved again
  // instead of being answered from the cache.
  db->fonts_changed();
  const Resolved after = word::resolve_in(*db, "Calibri", false, false);
  EXPECT_EQ(after.face->family, "Carlito");
  EXPECT_TRUE(after.substituted);
}

TEST(Resolve, CacheIsBounded) {
  const auto db = FontDb::with_font_dirs({});
  EXPECT_EQ(word::resolve_in(*db, "Calibri", false, false).face->family, "Source Sans 3");
  // Added without fonts_changed(), so the Calibri answer can change only if its cache entry is
  // dropped.
  db->add_fonts({FontBuilder().family("Carlito", "Regular").build()});
  // Document font names are outside input: once the cache is full it is
  // emptied, so the old answer is asked again.
  for (size_t i = 0; i < word::MAX_RESOLVED_NAMES; ++i) word::resolve_in(*db, "Name " + std::to_string(i), false, false);
  // Calibri and the names of the loop make one more distinct key than MAX_RESOLVED_NAMES, so the
  // cache had to be emptied on the way and Carlito is found now.
  EXPECT_EQ(word::resolve_in(*db, "Calibri", false, false).face->family, "Carlito");
}

TEST(Resolve, TheGlobalDatabase) {
  const Resolved r = word::resolve("Source Serif 4", true, false);
  EXPECT_EQ(r.face->family, "Source Serif 4");
  EXPECT_EQ(r.face->style, "Bold");
  EXPECT_EQ(word::resolve("Source Serif 4", true, false), r);
}

TEST(LineMetrics, HheaThenWindowsMetricsThenDefaults) {
  struct Case {
    const char* what;
    int16_t ascender, descender, gap;
    uint16_t win_ascent, win_descent;
    std::pair<double, double> expect;
  };
  // A line gap is added to the ascent, so 800 and 100 give 900, and descents come back positive. A
  // source is passed over when its sum exceeds two ems: 2000 + 600 fails, so the Windows pair 900
  // and 300 is used; in the last row 1900 + 300 fails too.
  const Case cases[] = {
      {"hhea", 800, -200, 0, 900, 300, {800, 200}},
      {"hhea with its line gap", 800, -200, 100, 900, 300, {900, 200}},
      {"negative line gap counts 0", 800, -200, -50, 900, 300, {800, 200}},
      {"hhea over 2 em: Windows metrics", 2000, -600, 0, 900, 300, {900, 300}},
      {"hhea ascender 0: Windows metrics", 0, -200, 0, 900, 300, {900, 300}},
      {"both over 2 em: the face's own", 2000, -600, 0, 1900, 300, {800, 200}},
  };
  for (const Case& c : cases) {
    test::Os2 os2;
    os2.win_ascent = c.win_ascent;
    os2.win_descent = c.win_descent;
    // The last row needs the face's own values to differ from its hhea and Windows numbers, or it
    // could not tell which source was used.
    os2.selection = 0x80 | 0x40;  // typographic metrics: the face's own are 800 and 200
    const auto face = make_face(FontData::shared(FontBuilder().hhea(c.ascender, c.descender, c.gap).os2(os2).build()),
                                0, "T", "Regular", "T", {});
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(word::line_metrics(*face), c.expect) << c.what;
  }
}

TEST(LineMetrics, WithoutTablesTheFaceDefaults) {
  FontFace face(*make_face(FontData::shared(FontBuilder().build()), 0, "T", "Regular", "T", {}));
  // Twenty zero bytes hold no table to read, so only the fields of the face are left. The copy
  // also gets an id of its own, as its data is no longer that of the face it was copied from.
  face.data = FontData::shared(std::vector<uint8_t>(20, 0));
  face.id = 0xFFFFFF00u;
  face.ascent = 0.25;
  face.descent = -300;
  // The ascent of 0.25 is raised to 1.0, and the negative descent comes back as the positive
  // distance 300.
  EXPECT_EQ(word::line_metrics(face), (std::pair<double, double>{1.0, 300.0}));
}

TEST(LineMetrics, CompiledInFace) {
  const auto db = FontDb::with_font_dirs({});
  const auto face = db->loaded_faces()[0];
  const auto [ascent, descent] = word::line_metrics(*face);
  EXPECT_GT(ascent, 700);
  EXPECT_GT(descent, 100);
  EXPECT_LE(ascent + descent, 2 * face->units_per_em);
}

TEST(SymbolFontChar, Tables) {
  struct Case {
    const char* font;
    char32_t in;
    std::optional<char32_t> out;
  };
  // The font name must match as a whole but in any case, so "Wingdings 2" gets nothing. The font
  // picks the table: 0xF0A7 is 0x25AA in Wingdings and 0x2663 in Symbol. Codes below the symbol
  // range, such as 0x0041 or 0xEFFF, give no result.
  const Case cases[] = {
      {"Wingdings", 0xF0FC, 0x2714}, {"WINGDINGS", 0xF06C, 0x25CF}, {"wingdings", 0xF0A7, 0x25AA},
      {"Wingdings 2", 0xF0FC, std::nullopt}, {"Symbol", 0xF0B7, 0x2022}, {"symbol", 0xF0A7, 0x2663},
      {"Symbol", 0xF0E0, 0x25CA}, {"Arial", 0xF0B7, std::nullopt},
      {"Symbol", 0x0041, std::nullopt}, {"Wingdings", 0xEFFF, std::nullopt},
      // The Symbol font's whole set: Greek letters, signs, arrows and the
      // pieces of tall brackets; its unused codes give nothing.
      {"Symbol", 0xF020, 0x0020}, {"Symbol", 0xF02D, 0x2212}, {"Symbol", 0xF061, 0x03B1},
      {"Symbol", 0xF057, 0x03A9}, {"Symbol", 0xF0A3, 0x2264}, {"Symbol", 0xF0C6, 0x2205},
      {"Symbol", 0xF0E5, 0x2211}, {"Symbol", 0xF0FC, 0x23AB}, {"Symbol", 0xF0FE, 0x23AD},
      {"Symbol", 0xF07F, std::nullopt}, {"Symbol", 0xF090, std::nullopt}, {"Symbol", 0xF0F0, std::nullopt},
      {"Symbol", 0xF0FF, std::nullopt}, {"Symbol", 0xF01F, std::nullopt},
  };
  // The cast is needed because C++20 deletes stream output of char32_t to a char stream. A failure
  // shows the code in decimal.
  for (const Case& c : cases) EXPECT_EQ(word::symbol_font_char(c.font, c.in), c.out) << c.font << " " << static_cast<uint32_t>(c.in);

  // As a shaping mapping: characters without an equivalent stay.
  const CharMapping symbol = word::symbol_font_mapping("SYMBOL");
  // Fatal on purpose, as the mapping is called right after.
  ASSERT_NE(symbol, nullptr);
  EXPECT_EQ(symbol(0xF062), char32_t(0x03B2));
  EXPECT_EQ(symbol(0xF0F0), char32_t(0xF0F0));
  EXPECT_EQ(symbol(U'a'), char32_t(U'a'));
  ASSERT_NE(word::symbol_font_mapping("Wingdings"), nullptr);
  EXPECT_EQ(word::symbol_font_mapping("Wingdings")(0xF0FC), char32_t(0x2714));
  // A font without a table gives a null mapping, not one that returns its input, so a caller has
  // to test before calling.
  EXPECT_EQ(word::symbol_font_mapping("Arial"), nullptr);
}

}  // namespace
}  // namespace brivel::fonts
