// Fallback faces by character, script and direction; one face for an East
// Asian set; the search of the system font folders.

#include "fonts/db_impl.h"
#include "fonts/font_db.h"
#include "fonts/shape.h"
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace brivel::fonts {
namespace {

namespace fs = std::filesystem;
using test::FontBuilder;

// A font of one family and style mapping the characters (all to glyph 2).
struct Spec {
  std::string family;
  std::string style = "Regular";
  std::vector<char32_t> chars;
  uint16_t weight = 400;
  bool layout_tables = false;
};

std::vector<uint8_t> make_font(const Spec& s) {
  std::map<char32_t, uint16_t> map;
  for (char32_t c : s.chars) map[c] = 2;
  test::Os2 os2;
  os2.weight = s.weight;
  os2.selection = s.style.find("Italic") != std::string::npos ? 0x01 : 0x40;
  FontBuilder b;
  b.family(s.family, s.style).map(map).os2(os2).with_format12(true);
  if (s.layout_tables) b.table("GSUB", std::vector<uint8_t>(16, 0));
  return b.build();
}

std::unique_ptr<FontDb> db_with(const std::vector<Spec>& specs) {
  auto db = FontDb::with_font_dirs({});
  for (const Spec& s : specs) EXPECT_EQ(db->add_fonts({make_font(s)}), 1u) << s.family;
  return db;
}

uint32_t id_of(FontDb& db, std::string_view family, std::string_view style = "Regular") {
  const auto f = db.find(family, style);
  return f ? (*f)->id : 0;
}

std::string describe(const std::optional<SharedFace>& f) { return f ? (*f)->family + " / " + (*f)->style : "none"; }

TEST(Fallback, OrderByDirectionScriptAndStyle) {
  struct Case {
    const char* what;
    std::vector<Spec> loaded;  // in load order
    char32_t c;
    const char* excluded;  // family whose Regular face lacks the character, or ""
    const char* expect;
  };
  const char32_t beh = 0x0628, ka = 0x0915, pua = 0xF0100;
  const std::vector<Case> cases = {
      {"Latin letter: the built-in sans, upright, weight 400",
       {{"Symbols", "Regular", {0x2605}}, {"Some Sans", "Regular", {'A'}}}, 'A', "Symbols", "Source Sans 3 / Regular"},
      {"Arabic: the right-to-left list's rank decides",
       {{"DejaVu Sans", "Regular", {beh}}, {"Noto Naskh Arabic", "Regular", {beh}}}, beh, "", "Noto Naskh Arabic / Regular"},
      {"Arabic: a listed family before an unlisted one",
       {{"Zed Arabic", "Regular", {beh}, 400, true}, {"DejaVu Sans", "Regular", {beh}}}, beh, "", "DejaVu Sans / Regular"},
      {"Devanagari: layout tables first",
       {{"Plain Deva", "Regular", {ka}}, {"Tabled", "Regular", {ka}, 400, true}}, ka, "", "Tabled / Regular"},
      {"Devanagari: script list order",
       {{"My Devanagari", "Regular", {ka}, 400, true}, {"Mangal", "Regular", {ka}, 400, true},
        {"Nirmala UI", "Regular", {ka}, 400, true}}, ka, "", "Nirmala UI / Regular"},
      {"Devanagari: list member before a name holding the script",
       {{"My Devanagari", "Regular", {ka}, 400, true}, {"Mangal", "Regular", {ka}, 400, true}}, ka, "", "Mangal / Regular"},
      {"Devanagari: a name holding the script before any other",
       {{"Other", "Regular", {ka}, 400, true}, {"My Devanagari", "Regular", {ka}, 400, true}}, ka, "", "My Devanagari / Regular"},
      {"upright before italic",
       {{"Ital", "Italic", {pua}}, {"Up", "Regular", {pua}, 900}}, pua, "", "Up / Regular"},
      {"weight distance",
       {{"Heavy", "Regular", {pua}, 700}, {"Light", "Regular", {pua}, 300}}, pua, "", "Light / Regular"},
      {"equal keys keep load order",
       {{"First", "Regular", {pua}}, {"Second", "Regular", {pua}}}, pua, "", "First / Regular"},
      {"equal keys keep load order, reversed",
       {{"Second", "Regular", {pua}}, {"First", "Regular", {pua}}}, pua, "", "Second / Regular"},
      {"nothing covers it", {{"Other", "Regular", {'A'}}}, pua, "", "none"},
  };
  for (const Case& c : cases) {
    auto db = db_with(c.loaded);
    const uint32_t excluded = *c.excluded ? id_of(*db, c.excluded) : 0;
    const auto [face, count] = db->loaded_fallback(c.c, excluded);
    EXPECT_EQ(describe(face), c.expect) << c.what;
    EXPECT_EQ(count, 13 + c.loaded.size()) << c.what;
    EXPECT_EQ(describe(db->fallback_for(c.c, excluded)), c.expect) << c.what;
  }
}

TEST(Fallback, ScriptRanks) {
  struct Case {
    char32_t c;
    const char* family;
    uint32_t rank;
  };
  const Case cases[] = {
      {0x0A95, "Nirmala UI", 0}, {0x0A95, "noto sans gujarati", 1}, {0x0A95, "Arial", 2},
      {0x0E01, "Tahoma", 2},     {0x0E01, "Noto Serif Thai", 5},    {0x0E01, "My Thai", 6}, {0x0E01, "Arial", 7},
      {0x1A20, "Noto Sans Tai Tham", 0}, {0x1A20, "Other", 1},  // no list: a name holding the script ranks 0
      {'A', "Latin Sans", 1},  // Latin needs no layout tables
  };
  for (const Case& c : cases) EXPECT_EQ(script::fallback_rank(c.c, c.family), c.rank) << c.family;
  EXPECT_EQ(script::script_fallbacks('A').size(), 0u);
  EXPECT_EQ(script::script_fallbacks(0x1000).front(), "Myanmar Text");
}

TEST(Fallback, StyledMember) {
  const char32_t pua = 0xF0100, other = 0xF0101;
  auto db = db_with({{"Sym", "Regular", {'A'}},
                     {"Naskh", "Regular", {pua, other}},
                     {"Naskh", "Bold", {pua}, 700},
                     {"Naskh", "Italic", {pua, other}}});
  const uint32_t sym = id_of(*db, "Sym");
  struct Case {
    char32_t c;
    uint32_t excluded;
    bool bold, italic;
    const char* expect;
  };
  const Case cases[] = {
      {pua, sym, true, false, "Naskh / Bold"},
      {other, sym, true, false, "Naskh / Regular"},  // the Bold face lacks it
      {pua, sym, false, true, "Naskh / Italic"},
      {pua, sym, false, false, "Naskh / Regular"},
      // The excluded face is never returned, not even as the styled member.
      {pua, id_of(*db, "Naskh", "Bold"), true, false, "Naskh / Regular"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(db->fallback_styled(c.c, c.excluded, c.bold, c.italic)), c.expect) << int(c.c);
}

TEST(Fallback, CacheStampedWithTheFaceCount) {
  auto db = db_with({{"First", "Regular", {0xF0100}}});
  auto& impl = db->impl();
  const auto first = db->fallback_for(0xF0100, 0);
  EXPECT_EQ(describe(first), "First / Regular");
  EXPECT_EQ(impl.styled_fallbacks.map.size(), 1u);
  EXPECT_EQ(db->fallback_for(0xF0100, 0)->get(), first->get());  // from the cache
  EXPECT_EQ(impl.styled_fallbacks.map.size(), 1u);
  EXPECT_FALSE(db->fallback_for(0xF0101, 0).has_value());  // "no face" is cached too
  EXPECT_EQ(impl.styled_fallbacks.map.size(), 2u);

  // A face loaded: the next store empties the map first.
  EXPECT_EQ(db->add_fonts({make_font({"Second", "Regular", {0xF0101}})}), 1u);
  EXPECT_EQ(describe(db->fallback_for(0xF0101, 0)), "Second / Regular");
  EXPECT_EQ(impl.styled_fallbacks.map.size(), 1u);
  EXPECT_EQ(impl.styled_fallbacks.face_count, 15u);

  // 20,000 entries, then one more: emptied, then the new one.
  for (char32_t c = 0; impl.styled_fallbacks.map.size() < 20000; ++c) (void)db->fallback_for(0x100000 + c, 0);
  EXPECT_EQ(impl.styled_fallbacks.map.size(), 20000u);
  (void)db->fallback_for(0xF0100, 7);
  EXPECT_EQ(impl.styled_fallbacks.map.size(), 1u);
  db->fonts_changed();
  EXPECT_TRUE(impl.styled_fallbacks.map.empty());
}

TEST(Fallback, LoadedCovering) {
  auto db = db_with({{"Both", "Regular", {0xF0100, 0xF0101}}, {"One", "Regular", {0xF0100}}});
  EXPECT_EQ(describe(db->loaded_covering({}, 0)), "Source Sans 3 / Regular");
  const std::vector<char32_t> set = {0xF0100, 0xF0101};
  EXPECT_EQ(describe(db->loaded_covering(set, 0)), "Both / Regular");
  EXPECT_FALSE(db->loaded_covering(set, id_of(*db, "Both")).has_value());
  const std::vector<char32_t> one = {0xF0100};
  EXPECT_EQ(describe(db->loaded_covering(one, id_of(*db, "Both"))), "One / Regular");
}

TEST(EastAsianFallback, SetsStylesAndCache) {
  const char32_t ni = 0x65E5, hon = 0x672C, go = 0x8A9E;
  auto db = db_with({{"Mincho", "Regular", {ni, hon, go}},
                     {"Mincho", "Bold", {ni, hon}, 700},
                     {"Only Go", "Regular", {0x4E00}},
                     {"Half A", "Regular", {0x4E01}},
                     {"Half B", "Regular", {0x4E02}}});
  auto& impl = db->impl();
  struct Case {
    std::vector<char32_t> chars;
    const char* excluded;
    bool bold;
    const char* expect;
  };
  const std::vector<Case> cases = {
      {{ni, hon}, "", false, "Mincho / Regular"},
      {{hon, ni}, "", false, "Mincho / Regular"},
      {{ni, hon}, "", true, "Mincho / Bold"},
      {{ni, hon, go}, "", true, "Mincho / Regular"},  // the Bold face lacks 語
      {{ni, hon}, "Mincho", false, "Mincho / Bold"},  // the excluded Regular is never returned
      {{}, "", false, "none"},
  };
  for (const Case& c : cases) {
    const uint32_t excluded = *c.excluded ? id_of(*db, c.excluded) : 0;
    EXPECT_EQ(describe(db->fallback_for_east_asian(c.chars, excluded, c.bold, false)), c.expect);
  }
  // 日本 and 本日 are one key.
  EXPECT_EQ(impl.east_asian_fallbacks.map.size(), 4u);
  const std::vector<char32_t> split = {0x4E01, 0x4E02};
  EXPECT_FALSE(db->fallback_for_east_asian(split, 0, false, false).has_value());
  // Each is covered by some loaded face: no system search was made.
  EXPECT_TRUE(impl.system_fallback_state.tried_chars.empty());
  EXPECT_EQ(db->catalog_version(), 0u);
  // A new face: the cache starts afresh on its next store.
  EXPECT_EQ(db->add_fonts({make_font({"Gothic", "Regular", {0x4E01, 0x4E02}})}), 1u);
  EXPECT_EQ(describe(db->fallback_for_east_asian(split, 0, false, false)), "Gothic / Regular");
  EXPECT_EQ(impl.east_asian_fallbacks.map.size(), 1u);
}

}  // namespace
}  // namespace brivel::fonts

namespace brivel::fonts {
namespace {

// A fixture font folder of fonts made for the case.
struct Folder {
  test::TempDir dir;
  fs::path put(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path p = dir.path() / name;
    test::write_file(p, bytes);
    return p;
  }
};

TEST(SystemFallback, NeverSearched) {
  Folder folder;
  folder.put("spaces.ttf", make_font({"Spaces", "Regular", {0xA0, 0x2003, 0x3000}}));
  auto db = FontDb::with_font_dirs({folder.dir.path()});
  for (char32_t c : {char32_t{0x20}, char32_t{0xA0}, char32_t{0x2003}, char32_t{0x3000}, char32_t{0x85}, char32_t{0x9}}) {
    EXPECT_FALSE(db->system_fallback(c)) << int(c);
    EXPECT_FALSE(db->fallback_for(c, last_resort_face()->id) && (*db->fallback_for(c, last_resort_face()->id))->family == "Spaces");
  }
  EXPECT_EQ(db->catalog_version(), 0u);  // the folders were never even walked
  EXPECT_TRUE(db->impl().system_fallback_state.tried_chars.empty());
}

TEST(SystemFallback, FamiliesThenIndex) {
  const char32_t ko = 0x0E01, kho = 0x0E02, none = 0xF0200;
  Folder folder;
  folder.put("leelawadee.ttf", make_font({"Leelawadee UI", "Regular", {ko}}));
  folder.put("leelawadee-bold.ttf", make_font({"Leelawadee UI", "Bold", {ko}, 700}));
  folder.put("a-other.ttf", make_font({"Other Thai", "Regular", {ko, kho}}));
  folder.put("b-same.ttf", make_font({"Other Thai", "Regular", {kho}}));  // a repeat: adds nothing
  folder.put("Tahoma-missing.txt", {});
  auto db = FontDb::with_font_dirs({folder.dir.path()});
  auto& impl = db->impl();

  // The script list's family is loaded whole; the index is not needed.
  EXPECT_TRUE(db->system_fallback(ko));
  EXPECT_TRUE(db->find("Leelawadee UI", "Bold").has_value());
  EXPECT_FALSE(impl.fallback_index.built_for.has_value());
  EXPECT_EQ(describe(db->fallback_for(ko, 0)), "Leelawadee UI / Regular");

  // A Thai letter Leelawadee UI lacks: not loaded again, the index finds it.
  EXPECT_TRUE(db->system_fallback(kho));
  EXPECT_EQ(describe(db->find("Other Thai", "Regular")), "Other Thai / Regular");
  ASSERT_EQ(impl.fallback_index.files.size(), 4u);
  EXPECT_TRUE(impl.fallback_index.files[0].loaded);  // a-other.ttf, in path order
  EXPECT_EQ(impl.fallback_index.files[0].ranges,
            (std::vector<std::pair<uint32_t, uint32_t>>{{ko, kho}}));
  EXPECT_FALSE(impl.fallback_index.files[1].ranges.has_value());  // not needed yet

  // Nothing maps it: every file examined once, then remembered.
  EXPECT_FALSE(db->system_fallback(none));
  for (const fontdb::IndexedFile& f : impl.fallback_index.files) {
    EXPECT_TRUE(f.ranges.has_value()) << f.path;
  }
  EXPECT_TRUE(impl.system_fallback_state.tried_chars.contains(none));
  EXPECT_FALSE(db->fallback_for(none, 0).has_value());

  // A new catalog version: rebuilt, and kept files keep ranges and marks.
  folder.put("c-new.ttf", make_font({"New", "Regular", {none}}));
  EXPECT_EQ(db->scan_font_dirs(), 5u);
  impl.system_fallback_state.tried_chars.clear();
  EXPECT_TRUE(db->system_fallback(none));
  ASSERT_EQ(impl.fallback_index.files.size(), 5u);
  EXPECT_TRUE(impl.fallback_index.files[0].loaded);
  EXPECT_TRUE(impl.fallback_index.files[2].loaded);  // c-new.ttf
}

TEST(SystemFallback, ChosenFileAlreadyLoadedGoesOn) {
  const char32_t c = 0xF0300;
  Folder folder;
  folder.put("a.ttf", make_font({"Dup", "Regular", {'A'}}));
  folder.put("b.ttf", make_font({"Dup", "Regular", {c}}));  // same family and style as a loaded face
  folder.put("c.ttf", make_font({"Fresh", "Regular", {c}}));
  auto db = FontDb::with_font_dirs({folder.dir.path()});
  db->load_cataloged("Dup");
  EXPECT_TRUE(db->find("Dup", "Regular").has_value());
  EXPECT_TRUE(db->system_fallback(c));
  EXPECT_EQ(describe(db->fallback_for(c, 0)), "Fresh / Regular");
}

TEST(SystemFallback, FileSizeLimit) {
  Folder folder;
  const auto font = make_font({"Big", "Regular", {0xF0400}});
  struct Case {
    uint64_t size;
    bool read;
  };
  for (const Case& c : {Case{41943040, true}, Case{41943041, false}}) {
    const fs::path p = folder.put("big.ttf", font);
    fs::resize_file(p, c.size);
    const auto bytes = fontdb::read_fallback_file(p);
    EXPECT_EQ(bytes.has_value(), c.read) << c.size;
    if (bytes) {
      EXPECT_EQ(bytes->size(), c.size);
    }
  }
  EXPECT_FALSE(fontdb::read_fallback_file(folder.dir.path() / "missing.ttf").has_value());
}

TEST(SystemFallback, RangesOfAFile) {
  using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
  // A collection claiming 300 faces: only the first 256 count.
  std::vector<std::vector<uint8_t>> fonts;
  for (uint32_t i = 0; i < 300; ++i) {
    std::map<char32_t, uint16_t> map{{0x10000 + 2 * i, 2}};
    fonts.push_back(FontBuilder().map(map).with_format12().build());
  }
  const Ranges collection_ranges = fontdb::file_char_ranges(test::collection(fonts, 300));
  ASSERT_EQ(collection_ranges.size(), 256u);
  EXPECT_EQ(collection_ranges.back(), (std::pair<uint32_t, uint32_t>{0x10000 + 2 * 255, 0x10000 + 2 * 255}));

  // 131,073 separate characters: reading stops at 131,072 ranges.
  std::map<char32_t, uint16_t> many;
  for (uint32_t i = 0; i <= fontdb::MAX_FALLBACK_RANGES; ++i) many[0x10000 + 2 * i] = 2;
  const Ranges capped = fontdb::file_char_ranges(FontBuilder().map(many).with_format12().build());
  EXPECT_EQ(capped.size(), fontdb::MAX_FALLBACK_RANGES);

  // 4,456,448 mappings per file: four faces of 1,114,110 each leave 8 for
  // the fifth, whose last mapping is X after 8 (cut) or 7 (kept) others.
  // The groups are of format 13 (one glyph for the whole group): a format 12
  // group's glyph ids run on past the face's glyphs.
  const auto cmap13 = [](std::vector<std::array<uint32_t, 2>> groups) {
    std::vector<uint8_t> sub;
    test::put16(sub, 13); test::put16(sub, 0);
    test::put32(sub, static_cast<uint32_t>(16 + 12 * groups.size())); test::put32(sub, 0);
    test::put32(sub, static_cast<uint32_t>(groups.size()));
    for (auto [a, b] : groups) { test::put32(sub, a); test::put32(sub, b); test::put32(sub, 1); }
    std::vector<uint8_t> t;
    test::put16(t, 0); test::put16(t, 1); test::put16(t, 3); test::put16(t, 10); test::put32(t, 12);
    t.insert(t.end(), sub.begin(), sub.end());
    return FontBuilder().table("cmap", t).build();
  };
  const uint32_t x = 0x50000;
  for (uint32_t before : {8u, 7u}) {
    std::vector<std::vector<uint8_t>> five(4, cmap13({{1, x - 1}, {x + 1, 0x10FFFF}}));
    five.push_back(cmap13({{'A', 'A' + before - 1}, {x, x}}));
    const Ranges r = fontdb::file_char_ranges(test::collection(five));
    EXPECT_EQ(r.size(), before == 8 ? 2u : 1u) << before;
  }

  // Mappings walked in map order, runs merged, glyph 0 skipped.
  std::map<char32_t, uint16_t> runs{{'a', 2}, {'b', 2}, {'c', 0}, {'d', 2}};
  EXPECT_EQ(fontdb::file_char_ranges(FontBuilder().map(runs).build()), (Ranges{{'a', 'b'}, {'d', 'd'}}));
  EXPECT_TRUE(fontdb::file_char_ranges(std::vector<uint8_t>{'j', 'u', 'n', 'k'}).empty());
}

TEST(SystemFallback, PairsToGlyphZeroEndReadingToo) {
  // Faces of 65,536 pairs to glyph 0 (U+0000 to U+FFFE read from an array
  // of zeros, U+FFFF through its delta), then a face that maps A. Walking
  // 4,456,448 such pairs ends the file: past 68 of these faces the last
  // face is not read; after 60 it is.
  const auto unmapped = FontBuilder().table("cmap", test::unmapped_cmap(1, 1)).build();
  const auto maps_a = FontBuilder().map({{'A', 2}}).build();
  for (uint32_t before : {60u, 255u}) {
    // Every entry but the last points at the one copy of the first font.
    auto ttc = test::collection({unmapped, maps_a}, before + 1);
    const uint32_t first = sfnt::u32(ttc, 12), second = sfnt::u32(ttc, 16);
    for (uint32_t i = 0; i <= before; ++i)
      for (uint32_t b = 0; b < 4; ++b)
        ttc[12 + 4 * i + b] = static_cast<uint8_t>((i < before ? first : second) >> (24 - 8 * b));
    const auto ranges = fontdb::file_char_ranges(ttc);
    EXPECT_EQ(ranges, (before == 60 ? std::vector<std::pair<uint32_t, uint32_t>>{{'A', 'A'}}
                                    : std::vector<std::pair<uint32_t, uint32_t>>{}))
        << before;
  }
}

}  // namespace
}  // namespace brivel::fonts
