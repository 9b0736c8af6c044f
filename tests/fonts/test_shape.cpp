// Shaping text into glyph runs, checked against hb-shape where it is installed.

#include "fonts/font_db.h"
#include "fonts/shape.h"
#include "json/reader.h"
#include "json/value.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brivel::fonts {
namespace {

using test::FontBuilder;

SharedFace source_sans() { return FontDb::with_font_dirs({})->loaded_faces()[0]; }

std::optional<std::filesystem::path> dejavu_path() { return test::system_font("fonts/truetype/dejavu/DejaVuSans.ttf"); }

SharedFace dejavu() {
  const auto path = dejavu_path();
  if (!path) return nullptr;
  return make_face(FontData::shared(test::read_file(*path)), 0, "DejaVu Sans", "Book", "DejaVu Sans", {});
}

std::vector<uint64_t> clusters(const std::vector<ShapedGlyph>& glyphs) {
  std::vector<uint64_t> out;
  for (const ShapedGlyph& g : glyphs) out.push_back(g.cluster);
  return out;
}

TEST(Shape, EmptyText) {
  EXPECT_TRUE(shape(*source_sans(), "", {}).empty());
  EXPECT_TRUE(shape_run(*source_sans(), "", {}, same_char, true).empty());
}

TEST(Shape, LigatureHasTheClusterOfItsFirstCharacter) {
  const auto face = FontDb::with_font_dirs({})->loaded_faces()[4];  // Source Serif 4 has an ffi ligature
  ASSERT_EQ(face->family, "Source Serif 4");
  const auto glyphs = shape(*face, "ffi", {});
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_EQ(glyphs[0].cluster, 0u);
  EXPECT_NE(glyphs[0].glyph, face->glyph_for(U'f'));
  // With the ligature feature switched off: three glyphs.
  const FontFeature off[] = {feature_value({'l', 'i', 'g', 'a'}, 0)};
  EXPECT_EQ(clusters(shape(*face, "ffi", off)), (std::vector<uint64_t>{0, 1, 2}));
}

char32_t to_upper_ascii(char32_t c) { return c >= U'a' && c <= U'z' ? c - 0x20 : c; }

// Shaping word by word through the cache gives the glyphs of shaping the
// whole text, in every compiled-in face, with and without a mapping, for
// texts it cuts at spaces and for those it hands on whole.
TEST(ShapeWords, SameGlyphsAsTheWholeText) {
  const std::vector<std::string> texts = {
      "The office staff waved at AV Wa To.",
      "  leading and trailing spaces  ",
      "ffi fl ffl",
      "naïve café, résumé; Ünïcödé «quoted»",
      "2024 12 345",                // no letter: shaped whole
      "Ελλάδα and Latin",           // beyond Latin-1: shaped whole
      "tab\tinside words",          // a control: shaped whole
      "1234567890 1234567890 1234567890 1234567890 1234567890 1234567890 1234567890",  // long, no letter
      "x",
  };
  for (const SharedFace& face : FontDb::with_font_dirs({})->loaded_faces()) {
    for (const CharMapping map : {CharMapping(same_char), CharMapping(to_upper_ascii)}) {
      for (const std::string& text : texts) {
        EXPECT_EQ(shape_words(*face, text, map), shape_run(*face, text, {}, map, false))
            << face->family << " " << face->style << ": " << text;
      }
    }
  }
}

TEST(ShapeWords, EachWordShapedOnce) {
  const SharedFace face = source_sans();
  const size_t before = shaped_words_cached();
  const auto first = shape_words(*face, "quokka zebra quokka zebra", same_char);
  const size_t after = shaped_words_cached();
  // Two words, and the space unless an earlier text brought it.
  EXPECT_GE(after - before, 2u);
  EXPECT_LE(after - before, 3u);
  EXPECT_EQ(shape_words(*face, "zebra quokka", same_char).size(), 12u);
  EXPECT_EQ(shaped_words_cached(), after);
  ASSERT_EQ(first.size(), 25u);
  EXPECT_EQ(first[13].cluster, 13u);
  EXPECT_EQ(first[13].glyph, first[0].glyph);
}

// The word list gives each word where it starts, and the same serial to
// the same word; a text without a letter is one word of the cache when it
// is short, and shaped outside the cache when it is long or has a control.
TEST(ShapeWords, WordListNamesTheCachedWords) {
  const SharedFace face = source_sans();
  struct Case {
    std::string text;
    std::vector<size_t> starts;
    bool cached;
  };
  const std::vector<Case> cases = {
      {"zebra 42 zebra", {0, 5, 6, 8, 9}, true},
      {"12 345", {0}, true},
      {std::string(65, '7'), {0}, false},
      {"tab\tinside", {0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ShapedWord> first;
    for (const ShapedWord& w : shape_word_list(*face, c.text, same_char)) first.push_back(w);
    std::vector<size_t> starts;
    for (const ShapedWord& w : first) starts.push_back(w.start);
    EXPECT_EQ(starts, c.starts);
    for (const ShapedWord& w : first) EXPECT_EQ(w.serial != 0, c.cached);
    // Shaped again (the first list's glyphs are gone): the same serials.
    const std::span<const ShapedWord> again = shape_word_list(*face, c.text, same_char);
    ASSERT_EQ(again.size(), first.size());
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].serial, first[i].serial);
  }
  const std::span<const ShapedWord> words = shape_word_list(*face, "zebra 42 zebra", same_char);
  EXPECT_EQ(words[0].serial, words[4].serial);
  EXPECT_NE(words[0].serial, words[2].serial);
  EXPECT_EQ(words[1].serial, words[3].serial);
}

// Distinct lowercase words: the n-th is n written in base 26 with the
// letters a to z after a leading "q".
std::string nth_word(size_t n) {
  std::string word = "q";
  do {
    word.push_back(char('a' + n % 26));
    n /= 26;
  } while (n > 0);
  return word;
}

// A text of many words the cache has not met: each listed word still has
// its own glyphs once the call has added all of them (the cache's room
// grows while it adds them), and they are those the word gets alone. Only
// the new words are compared: the cache names a face by its address, and
// the tests before may have left words of a face since freed whose address
// this face now has (a program's faces live as long as it does).
TEST(ShapeWords, ManyNewWordsInOneCallKeepTheirGlyphs) {
  const SharedFace face = source_sans();
  std::string text;
  for (size_t n = 0; n < 3000; ++n) {
    if (n > 0) text.push_back(' ');
    text += nth_word(n + 100'000);
  }
  const std::span<const ShapedWord> words = shape_word_list(*face, text, same_char);
  std::vector<std::vector<ShapedGlyph>> listed;
  std::vector<size_t> starts;
  for (const ShapedWord& w : words) {
    listed.emplace_back(w.glyphs.begin(), w.glyphs.end());
    starts.push_back(w.start);
  }
  ASSERT_GT(listed.size(), 3000u);  // cut into words and spaces
  for (size_t i = 0; i < listed.size(); ++i) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    const std::string word = text.substr(starts[i], end - starts[i]);
    if (word.find('q') == std::string::npos) continue;
    ASSERT_EQ(listed[i], shape_run(*face, word, {}, same_char, false)) << i << ": " << word;
  }
}

// Past its bound the cache starts again: it holds fewer words, gives the
// same glyphs, and never gives a serial again, not even to the same word
// (a serial names laid-out clusters elsewhere).
TEST(ShapeWords, CacheStartsAgainPastItsBound) {
  const SharedFace face = source_sans();
  const std::span<const ShapedWord> before = shape_word_list(*face, "zebra", same_char);
  ASSERT_EQ(before.size(), 1u);
  const uint64_t old_serial = before[0].serial;
  const std::vector<ShapedGlyph> old_glyphs(before[0].glyphs.begin(), before[0].glyphs.end());
  size_t most = shaped_words_cached();
  bool started_again = false;
  for (size_t n = 0; n < 25'000 && !started_again; n += 500) {
    std::string text;
    for (size_t k = n; k < n + 500; ++k) text += nth_word(k) + " ";
    shape_word_list(*face, text, same_char);
    started_again = shaped_words_cached() < most;
    most = std::max(most, shaped_words_cached());
  }
  ASSERT_TRUE(started_again);
  const std::span<const ShapedWord> after = shape_word_list(*face, "zebra", same_char);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_GT(after[0].serial, old_serial);
  EXPECT_EQ(std::vector<ShapedGlyph>(after[0].glyphs.begin(), after[0].glyphs.end()), old_glyphs);
  EXPECT_EQ(shape_word_list(*face, "zebra", same_char)[0].serial, after[0].serial);
}

TEST(Shape, FeatureValueCoversTheWholeText) {
  EXPECT_EQ(feature_value({'s', 's', 't', 'y'}, 2), (FontFeature{{'s', 's', 't', 'y'}, 2, 0, 0xFFFFFFFFu}));
}

TEST(Shape, HebrewInLogicalOrder) {
  const auto face = dejavu();
  if (!face) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const std::string word = "שלום";  // 4 letters, 8 bytes
  const auto glyphs = shape(*face, word, {});
  EXPECT_EQ(clusters(glyphs), (std::vector<uint64_t>{0, 2, 4, 6}));
  // The shaper emits them right to left.
  EXPECT_EQ(clusters(shape_dir(*face, word, {}, same_char, true)), (std::vector<uint64_t>{6, 4, 2, 0}));
  EXPECT_EQ(shape_run(*face, word, {}, same_char, true), glyphs);

  // A letter with points keeps its marks under its own cluster.
  const std::string pointed = "שָׁלוֹם";
  const auto marked = shape(*face, pointed, {});
  EXPECT_TRUE(std::is_sorted(marked.begin(), marked.end(),
                             [](const ShapedGlyph& a, const ShapedGlyph& b) { return a.cluster < b.cluster; }));
  EXPECT_GT(marked.size(), 4u);
  EXPECT_EQ(marked.front().cluster, 0u);
}

TEST(DirectionRuns, Cases) {
  using Runs = std::vector<std::pair<ByteRange, bool>>;
  struct Case {
    std::string text;
    Runs runs;
  };
  const Case cases[] = {
      {"abc שלום def", {{{0, 4}, false}, {{4, 13}, true}, {{13, 16}, false}}},
      {"مرحبا 123 عالم", {{{0, 23}, true}}},
      {"12 34", {{{0, 5}, false}}},
      {"", {{{0, 0}, false}}},
      {"  שלום", {{{0, 10}, true}}},
  };
  for (const Case& c : cases) EXPECT_EQ(direction_runs(c.text), c.runs) << c.text;
  EXPECT_TRUE(is_rtl(U'ש'));
  EXPECT_TRUE(is_rtl(U'م'));
  EXPECT_FALSE(is_rtl(U'1'));
  EXPECT_FALSE(is_rtl(U'a'));
}

TEST(ScriptRuns, Cases) {
  struct Case {
    std::string text;
    std::vector<ByteRange> runs;
  };
  const Case cases[] = {
      {"plain ASCII, one run", {{0, 20}}},
      {"", {{0, 0}}},
      {"漢字ひらがなカタカナㄅ", {{0, 33}}},
      {"Ελληνικά English", {{0, 17}, {17, 24}}},
      {"12 «» ", {{0, 8}}},
      {"« Привет» hi", {{0, 18}, {18, 20}}},
  };
  for (const Case& c : cases) EXPECT_EQ(script::script_runs(c.text), c.runs) << c.text;
  EXPECT_TRUE(script::needs_layout_tables(U'م'));
  EXPECT_TRUE(script::needs_layout_tables(U'क'));
  EXPECT_TRUE(script::needs_layout_tables(U'ก'));
  EXPECT_FALSE(script::needs_layout_tables(U'ש'));
  EXPECT_FALSE(script::needs_layout_tables(U'a'));
  EXPECT_FALSE(script::needs_layout_tables(U'漢'));
}

char32_t upper(char32_t c) {
  if (c >= U'a' && c <= U'z') return c - 32;
  if (c == U'ß') return U'S';
  return c;
}

TEST(Shape, CharacterMappingKeepsClusters) {
  const auto face = source_sans();
  const auto glyphs = shape(*face, "straße", {}, upper);
  ASSERT_EQ(glyphs.size(), 6u);
  EXPECT_EQ(clusters(glyphs), (std::vector<uint64_t>{0, 1, 2, 3, 4, 6}));
  const char32_t expect[] = {U'S', U'T', U'R', U'A', U'S', U'E'};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(glyphs[i].glyph, face->glyph_for(expect[i])) << i;
}

TEST(Shape, UnmappedCharacterIsNotdefWithItsAdvance) {
  const auto face = source_sans();
  const auto glyphs = shape(*face, "a中b", {});
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[1].glyph, 0u);
  EXPECT_EQ(glyphs[1].cluster, 1u);
  EXPECT_EQ(glyphs[1].x_advance, static_cast<int32_t>(face->advance(0)));
  EXPECT_EQ(glyphs[2].cluster, 4u);
}

TEST(Shape, FaceTheShaperRejectsGoesCharacterByCharacter) {
  // Without `head` the shaper refuses the data; the character map and the
  // horizontal metrics still serve.
  FontFace face(*make_face(FontData::shared(FontBuilder().build()), 0, "T", "Regular", "T", {}));
  face.data = FontData::shared(FontBuilder().drop("head").build());
  const auto glyphs = shape(face, "A B", {});
  EXPECT_EQ(glyphs, (std::vector<ShapedGlyph>{{0, 2, 600, 0, 0}, {1, 1, 250, 0, 0}, {2, 0, 500, 0, 0}}));
  // Both directions keep the character order.
  EXPECT_EQ(shape_dir(face, "A B", {}, same_char, true), glyphs);
  // Data neither reader opens: nothing.
  face.data = FontData::shared(std::vector<uint8_t>(8, 0));
  EXPECT_TRUE(shape(face, "A B", {}).empty());
}

// ---------------------------------------------------------------- against hb-shape

struct HbGlyph {
  uint32_t g;
  uint64_t cl;
  int32_t ax, dx, dy;
};

std::optional<std::vector<ShapedGlyph>> hb_shape(const std::filesystem::path& font, const std::string& text, bool rtl) {
  const auto out = test::run("LC_ALL=C.UTF-8 hb-shape --output-format=json --no-glyph-names --utf8-clusters --direction=" +
                             std::string(rtl ? "rtl" : "ltr") + " " + test::shell_quote(font.string()) + " " +
                             test::shell_quote(text));
  if (!out) return std::nullopt;
  // One JSON array per line of text.
  const std::string line = out->substr(0, out->find('\n'));
  const auto value = json::parse(line);
  if (!value || !value->as_array()) return std::nullopt;
  std::vector<ShapedGlyph> glyphs;
  for (const json::Value& v : *value->as_array()) {
    glyphs.push_back({*v.get("cl")->as_u64(), static_cast<uint32_t>(*v.get("g")->as_u64()),
                      static_cast<int32_t>(*v.get("ax")->as_i64()), static_cast<int32_t>(*v.get("dx")->as_i64()),
                      static_cast<int32_t>(*v.get("dy")->as_i64())});
  }
  return glyphs;
}

// Logical order of the shaper's right-to-left output.
void logical(std::vector<ShapedGlyph>& glyphs) {
  std::vector<std::vector<ShapedGlyph>> groups;
  for (const ShapedGlyph& g : glyphs) {
    if (groups.empty() || groups.back().front().cluster != g.cluster) groups.emplace_back();
    groups.back().push_back(g);
  }
  std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a[0].cluster < b[0].cluster; });
  glyphs.clear();
  for (const auto& group : groups) glyphs.insert(glyphs.end(), group.begin(), group.end());
}

// What shape() should give: hb-shape on every direction run and script run
// of it, each on its own, in logical order.
std::optional<std::vector<ShapedGlyph>> hb_expected(const std::filesystem::path& font, const std::string& text) {
  std::vector<ShapedGlyph> all;
  for (const auto& [dir_range, rtl] : direction_runs(text)) {
    const std::string run = text.substr(dir_range.first, dir_range.second - dir_range.first);
    std::vector<ShapedGlyph> run_glyphs;
    for (const ByteRange& piece : script::script_runs(run)) {
      auto glyphs = hb_shape(font, run.substr(piece.first, piece.second - piece.first), rtl);
      if (!glyphs) return std::nullopt;
      for (ShapedGlyph& g : *glyphs) g.cluster += piece.first;
      run_glyphs.insert(run_glyphs.end(), glyphs->begin(), glyphs->end());
    }
    if (rtl) logical(run_glyphs);
    for (ShapedGlyph& g : run_glyphs) g.cluster += dir_range.first;
    all.insert(all.end(), run_glyphs.begin(), run_glyphs.end());
  }
  return all;
}

TEST(ShapeVsHbShape, LatinWithLigaturesAndKerning) {
  if (!test::have_tool("hb-shape")) GTEST_SKIP() << "hb-shape (libharfbuzz-bin) is not installed";
  const auto path = test::compiled_in_dir() / "SourceSans3-Regular.ttf";
  const auto face = source_sans();
  for (const std::string text : {"office AVATAR Tb.", "ﬁne affluent “quoted”", "Wolf Yacht To. VA"}) {
    const auto expected = hb_shape(path, text, false);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(shape(*face, text, {}), *expected) << text;
  }
  // Kerning shows: "AV" is narrower than A and V apart.
  const auto av = shape(*face, "AV", {});
  EXPECT_LT(av[0].x_advance, static_cast<int32_t>(face->advance(av[0].glyph)));
}

TEST(ShapeVsHbShape, ArabicHebrewAndMixedDirections) {
  if (!test::have_tool("hb-shape")) GTEST_SKIP() << "hb-shape (libharfbuzz-bin) is not installed";
  const auto path = dejavu_path();
  if (!path) GTEST_SKIP() << "fonts-dejavu-core is not installed";
  const auto face = dejavu();
  const std::string texts[] = {
      "مرحبا بالعالم",
      "السلام عليكم 123",
      "שָׁלוֹם עוֹלָם",
      "abc שלום def",
      "Hello مرحبا (world) שלום 42, Ελληνικά!",
  };
  for (const std::string& text : texts) {
    const auto expected = hb_expected(*path, text);
    ASSERT_TRUE(expected.has_value()) << text;
    const auto ours = shape(*face, text, {});
    EXPECT_EQ(ours, *expected) << text;
    EXPECT_TRUE(std::is_sorted(ours.begin(), ours.end(),
                               [](const ShapedGlyph& a, const ShapedGlyph& b) { return a.cluster < b.cluster; }))
        << text;
  }
  // One direction with shape_dir is exactly hb-shape's visual order.
  const std::string arabic = "مرحبا";
  EXPECT_EQ(shape_dir(*face, arabic, {}, same_char, true), *hb_shape(*path, arabic, true));
}

}  // namespace
}  // namespace brivel::fonts
