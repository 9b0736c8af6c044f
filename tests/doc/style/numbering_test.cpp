// List definitions: the default level, the kinds and their nine default
// levels, bullet levels, lookups by id, and the operations that make lists:
// add_list with its id allocation, restart and find_kind.
#include "doc/style/numbering.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace brivel::doc {
namespace {

using F = NumFormat;

// Pins the baseline for the tests below, which reset the fields a kind is expected to change and
// compare the rest with Level(). Keys missing from the JSON fall back to these values too.
TEST(Level, DefaultLevel) {
  const Level l;
  EXPECT_EQ(l.start, 1u);
  EXPECT_EQ(l.format, F::Decimal);
  EXPECT_EQ(l.text, "%1.");
  EXPECT_EQ(l.align, Align::Left);
  EXPECT_EQ(l.indent, 36);
  EXPECT_EQ(l.hanging, 18);
  EXPECT_EQ(l.suffix, LevelSuffix::Tab);
  EXPECT_TRUE(l.chr.is_empty());
  EXPECT_TRUE(l.restart);
  EXPECT_FALSE(l.restart_after);
  EXPECT_FALSE(l.tab);
  EXPECT_FALSE(l.legal);
  EXPECT_FALSE(l.style);

  // Copies are deep and compare field by field.
  Level styled;
  styled.style = "Heading1";
  styled.chr.font = "Arial";
  Level copy = styled;
  EXPECT_EQ(copy, styled);
  copy.chr.font = "Courier";
  EXPECT_NE(copy, styled);
  // The change to the copy must not reach the original's character properties.
  EXPECT_EQ(styled.chr.font, "Arial");
}

TEST(ListKind, ParseNamesAndGlyphs) {
  const struct {
    std::string_view text;
    std::optional<ListKind> kind;
  } cases[] = {
      {"bullet", ListKind::Bullet},
      {"number", ListKind::Number},
      {"numbered", ListKind::Number},
      {"numberedParen", ListKind::NumberParen},
      {"outline", ListKind::Outline},
      {"upperLetter", ListKind::UpperLetter},
      {"lowerLetter", ListKind::LowerLetter},
      {"lowerLetterDot", ListKind::LowerLetterDot},
      {"lowerRoman", ListKind::LowerRoman},
      {"legal", ListKind::Legal},
      {"multilevel", ListKind::Legal},
      {"\u2022", ListKind::glyph_of(0x2022)},
      {"-", ListKind::glyph_of(U'-')},
      {"a", ListKind::glyph_of(U'a')},
      {"\U0001F600", ListKind::glyph_of(0x1F600)},
      {"\uFFFD", ListKind::glyph_of(0xFFFD)},
      {"Bullet", std::nullopt},
      {"", std::nullopt},
      {"ab", std::nullopt},
      {"\u2022 ", std::nullopt},
      {"e\u0301", std::nullopt},  // two scalar values, one grapheme
      {"\xFF", std::nullopt},      // not a character at all
      {"\xE2\x80", std::nullopt},
  };
  // Names are matched with their case, and "number" and "numbered" mean the same, as do "legal"
  // and "multilevel". Other text has to be exactly one Unicode scalar value: "a" is a glyph, "ab"
  // is nothing. A real U+FFFD is accepted while broken UTF-8 is refused, so a decoder that
  // substitutes U+FFFD for bad bytes must not blur the two.
  for (const auto& c : cases) EXPECT_EQ(ListKind::parse(c.text), c.kind) << c.text;
  // Only the glyph kind carries its character.
  EXPECT_EQ(ListKind(ListKind::Number, U'x'), ListKind::Number);
}

TEST(BulletLevel, GlyphFontAndIndent) {
  const struct {
    char32_t glyph;
    std::optional<std::string> font;
  } cases[] = {
      {0x2022, "Arial"}, {0x25AA, "Arial"}, {0x25CB, "Arial"},           {0x2013, std::nullopt},
      {U'-', std::nullopt}, {0x7F, std::nullopt}, {0x80, "Segoe UI Symbol"}, {0x2713, "Segoe UI Symbol"},
      {0x27A2, "Segoe UI Symbol"},
  };
  // 0x7F and 0x80 stand on either side of a limit: ASCII glyphs get no font and others fall back
  // to Segoe UI Symbol. The three default bullets, which use Arial, and the dash 0x2013, which
  // gets no font, are exceptions above the limit.
  for (const auto& c : cases) {
    const Level l = bullet_level(0, c.glyph);
    EXPECT_EQ(l.chr.font, c.font) << static_cast<uint32_t>(c.glyph);
    CharProps only_font;
    only_font.font = c.font;
    // Comparing whole records shows that nothing besides the font is set.
    EXPECT_EQ(l.chr, only_font);
    EXPECT_EQ(l.format, F::Bullet);
  }
  Level l = bullet_level(4, 0x2713);
  EXPECT_EQ(l.text, "\u2713");
  // Levels count from 0 and each adds 36, so level 4 is indented by 5 * 36 = 180.
  EXPECT_EQ(l.indent, 180);
  EXPECT_EQ(l.hanging, 18);
  // Everything else as in the default level.
  l.text = Level().text;
  l.format = F::Decimal;
  l.indent = 36;
  l.chr = CharProps{};
  // hanging is not reset above because 18 is already the default. If bullet_level starts to set a
  // further field, this comparison fails.
  EXPECT_EQ(l, Level());
}

// The formats of the nine default levels, by kind.
struct KindLevels {
  ListKind kind;
  std::array<F, 9> formats;
};

TEST(LevelsFor, FormatsTextsAndIndentsOfEveryKind) {
  // Most kinds repeat three formats down the nine levels. Outline does not: after its first five
  // levels it stays decimal. Legal is decimal throughout.
  const KindLevels table[] = {
      {ListKind::Number, {F::Decimal, F::LowerLetter, F::LowerRoman, F::Decimal, F::LowerLetter, F::LowerRoman,
                          F::Decimal, F::LowerLetter, F::LowerRoman}},
      {ListKind::NumberParen, {F::Decimal, F::LowerLetter, F::LowerRoman, F::Decimal, F::LowerLetter, F::LowerRoman,
                               F::Decimal, F::LowerLetter, F::LowerRoman}},
      {ListKind::Outline, {F::UpperRoman, F::UpperLetter, F::Decimal, F::LowerLetter, F::LowerRoman, F::Decimal,
                           F::Decimal, F::Decimal, F::Decimal}},
      {ListKind::UpperLetter, {F::UpperLetter, F::LowerLetter, F::LowerRoman, F::UpperLetter, F::LowerLetter,
                               F::LowerRoman, F::UpperLetter, F::LowerLetter, F::LowerRoman}},
      {ListKind::LowerLetter, {F::LowerLetter, F::LowerRoman, F::Decimal, F::LowerLetter, F::LowerRoman, F::Decimal,
                               F::LowerLetter, F::LowerRoman, F::Decimal}},
      {ListKind::LowerLetterDot, {F::LowerLetter, F::LowerRoman, F::Decimal, F::LowerLetter, F::LowerRoman,
                                  F::Decimal, F::LowerLetter, F::LowerRoman, F::Decimal}},
      {ListKind::LowerRoman, {F::LowerRoman, F::LowerLetter, F::Decimal, F::LowerRoman, F::LowerLetter, F::Decimal,
                              F::LowerRoman, F::LowerLetter, F::Decimal}},
      {ListKind::Legal, {F::Decimal, F::Decimal, F::Decimal, F::Decimal, F::Decimal, F::Decimal, F::Decimal,
                         F::Decimal, F::Decimal}},
  };
  for (const KindLevels& k : table) {
    const std::vector<Level> levels = levels_for(k.kind);
    ASSERT_EQ(levels.size(), 9u);
    // LowerLetter and LowerLetterDot have the same formats and differ in this closing character
    // alone, as do NumberParen and Number.
    const bool paren = k.kind == ListKind::NumberParen || k.kind == ListKind::LowerLetter;
    for (size_t i = 0; i < 9; ++i) {
      const Level& l = levels[i];
      // A lambda, so the label is built when a check fails and not on each pass.
      const auto at = [&] { return std::to_string(k.kind.form) + " level " + std::to_string(i); };
      EXPECT_EQ(l.format, k.formats[i]) << at();
      std::string text;
      if (k.kind == ListKind::Legal) {
        // A legal level spells out its whole path: at i = 2 the loop gives "%1.%2.%3.".
        for (size_t d = 1; d <= i + 1; ++d) text += "%" + std::to_string(d) + ".";
        // The indent grows by 25 a level and the hanging part by 7, so their difference grows by
        // 18: 0 at the first level and 218 - 74 = 144 at the ninth.
        EXPECT_EQ(l.indent, 18.0f + 25.0f * static_cast<float>(i)) << at();
        EXPECT_EQ(l.hanging, 18.0f + 7.0f * static_cast<float>(i)) << at();
        EXPECT_FALSE(l.legal) << at();  // every level is decimal anyway
      } else {
        // Placeholders count from 1 while levels count from 0, so level 8 shows "%9".
        text = "%" + std::to_string(i + 1) + (paren ? ")" : ".");
        EXPECT_EQ(l.indent, 36.0f * static_cast<float>(i + 1)) << at();
        EXPECT_EQ(l.hanging, 18) << at();
      }
      EXPECT_EQ(l.text, text) << at();
      // The rest is the default level's.
      Level rest = l;
      rest.format = F::Decimal;
      rest.text = "%1.";
      rest.indent = 36;
      rest.hanging = 18;
      EXPECT_EQ(rest, Level()) << at();
    }
  }
  // Spelled out as plain numbers, so a mistake in the formulas of the loop cannot hide here: 36 *
  // 9 = 324, 18 + 25 * 8 = 218 and 18 + 7 * 8 = 74.
  EXPECT_EQ(levels_for(ListKind::Outline)[8].format, F::Decimal);
  EXPECT_EQ(levels_for(ListKind::Outline)[8].indent, 324);
  EXPECT_EQ(levels_for(ListKind::Legal)[8].indent, 218);
  EXPECT_EQ(levels_for(ListKind::Legal)[8].hanging, 74);
  EXPECT_EQ(levels_for(ListKind::Legal)[2].text, "%1.%2.%3.");
  EXPECT_EQ(levels_for(ListKind::NumberParen)[8].text, "%9)");
}

TEST(LevelsFor, BulletKinds) {
  const char32_t cycle[3] = {0x2022, 0x25CB, 0x25AA};
  const std::vector<Level> plain = levels_for(ListKind::Bullet);
  ASSERT_EQ(plain.size(), 9u);
  // The three glyphs repeat, so level 3 has the glyph of level 0 again, but with its own deeper
  // indent.
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(plain[i], bullet_level(static_cast<uint32_t>(i), cycle[i % 3])) << i;

  const std::vector<Level> check = levels_for(ListKind::glyph_of(0x2713));
  EXPECT_EQ(check[0].text, "\u2713");
  EXPECT_EQ(check[0].chr.font, "Segoe UI Symbol");
  EXPECT_EQ(check[1].text, "\u25CB");
  EXPECT_EQ(check[1].chr.font, "Arial");
  EXPECT_EQ(check[2].text, "\u25AA");
  EXPECT_EQ(check[2].chr.font, "Arial");
  // A chosen glyph replaces the first level alone. The deeper ones keep their place in the cycle,
  // so level 1 has 0x25CB and does not begin again at 0x2022.
  for (size_t i = 1; i < 9; ++i) EXPECT_EQ(check[i], plain[i]) << i;

  const std::vector<Level> dash = levels_for(ListKind::glyph_of(U'-'));
  EXPECT_EQ(dash[0].text, "-");
  EXPECT_FALSE(dash[0].chr.font);
  EXPECT_EQ(dash[0].indent, 36);
}

TEST(Numbering, AddListAllocatesIds) {
  Numbering n;
  EXPECT_TRUE(n.abstracts.empty());
  EXPECT_TRUE(n.nums.empty());
  // In an empty numbering num ids begin at 1 and abstract ids at 0. The two are counted
  // separately, and the num refers to its abstract by id, not by position.
  EXPECT_EQ(n.add_list(ListKind::Number), 1u);
  ASSERT_EQ(n.abstracts.size(), 1u);
  EXPECT_EQ(n.abstracts[0].id, 0u);
  EXPECT_FALSE(n.abstracts[0].name);
  EXPECT_EQ(n.abstracts[0].levels, levels_for(ListKind::Number));
  EXPECT_EQ(n.nums[0], (Num{1, 0, {}, {}}));

  // Every call makes a new pair, even for an equal list.
  EXPECT_EQ(n.add_list(ListKind::Number), 2u);
  EXPECT_EQ(n.abstracts[1].id, 1u);
  EXPECT_EQ(n.nums[1], (Num{2, 1, {}, {}}));

  // The largest id + 1, wrapping; a num id never becomes 0.
  Numbering zeros;
  // The largest num id is 0, so the next is 1. On the abstract side 4294967295 + 1 wraps to 0,
  // which is allowed there, and the new num has to link to that 0.
  zeros.nums = {Num{0, 7, {}, {}}, Num{0, 7, {}, {}}};
  zeros.abstracts = {AbstractNum{4294967295u, std::nullopt, {}}};
  EXPECT_EQ(zeros.add_list(ListKind::Bullet), 1u);
  EXPECT_EQ(zeros.abstracts.back().id, 0u);
  EXPECT_EQ(zeros.nums.back().abstract_id, 0u);

  Numbering top;
  // Here the num id would wrap to 0 and is moved on to 1.
  top.nums = {Num{4294967295u, 0, {}, {}}};
  EXPECT_EQ(top.add_list(ListKind::Bullet), 1u);

  Numbering gaps;
  // The largest id is not the last one, so allocation has to look at all records. Unused ids in
  // between, such as 3 and 4 among the abstracts, are not filled.
  gaps.abstracts = {AbstractNum{5, {}, {}}, AbstractNum{2, {}, {}}};
  gaps.nums = {Num{9, 5, {}, {}}, Num{3, 2, {}, {}}};
  EXPECT_EQ(gaps.add_list(ListKind::Bullet), 10u);
  EXPECT_EQ(gaps.abstracts.back().id, 6u);
}

TEST(Numbering, Lookups) {
  Numbering n;
  // Ids are repeated on purpose: two abstracts share 4, two nums share 1, and num 1 overrides
  // level 3 twice. Each lookup has to settle on the first.
  n.abstracts = {AbstractNum{4, "first", {Level(), Level()}}, AbstractNum{4, "second", {}}};
  Level override_level;
  override_level.text = "override";
  n.nums = {Num{1, 4, {}, {{3, override_level}, {3, Level()}}}, Num{1, 99, {}, {}}, Num{2, 99, {}, {{0, Level()}}}};

  ASSERT_TRUE(n.num(1));
  // Addresses are compared, not values: a lookup hands out the stored record itself, so the
  // pointer is good only as long as that record stays in place.
  EXPECT_EQ(n.num(1), &n.nums[0]);  // the first match
  EXPECT_FALSE(n.num(7));
  EXPECT_EQ(n.abstract_of(1), &n.abstracts[0]);
  EXPECT_FALSE(n.abstract_of(2));  // its abstract list is missing
  EXPECT_FALSE(n.abstract_of(7));

  // Num 1 overrides level 3 alone, so levels 0 and 1 come from its abstract list. Level 2 is in
  // neither place and gives null.
  EXPECT_EQ(n.level(1, 0), &n.abstracts[0].levels[0]);
  EXPECT_EQ(n.level(1, 1), &n.abstracts[0].levels[1]);
  EXPECT_FALSE(n.level(1, 2));
  // The override counts even past the list's levels; the first one wins.
  ASSERT_TRUE(n.level(1, 3));
  EXPECT_EQ(n.level(1, 3)->text, "override");
  // ... and even when the abstract list is missing.
  EXPECT_EQ(n.level(2, 0), &n.nums[2].level_overrides[0].second);
  // With neither an override for this level nor an abstract list, nothing is left to return.
  EXPECT_FALSE(n.level(2, 1));
  EXPECT_FALSE(n.level(7, 0));
}

TEST(Numbering, RestartAppendsANumWithStartOverrides) {
  for (ListKind kind : {ListKind(ListKind::Number), ListKind(ListKind::Bullet), ListKind(ListKind::Legal)}) {
    Numbering n;
    const uint32_t first = n.add_list(kind);
    EXPECT_EQ(n.restart(first), 2u);
    ASSERT_EQ(n.nums.size(), 2u);
    // A reference into n.nums. It is not used after the next restart, which appends to the same
    // list and may move its elements.
    const Num& made = n.nums[1];
    EXPECT_EQ(made.id, 2u);
    EXPECT_EQ(made.abstract_id, n.nums[0].abstract_id);
    const std::vector<std::pair<uint8_t, uint32_t>> ones = {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1},
                                                            {5, 1}, {6, 1}, {7, 1}, {8, 1}};
    EXPECT_EQ(made.start_overrides, ones);
    EXPECT_TRUE(made.level_overrides.empty());
    // Restarting a num that was itself made by a restart links to the same abstract again; the
    // definition is not duplicated.
    EXPECT_EQ(n.restart(2), 3u);
    EXPECT_EQ(n.nums[2].abstract_id, n.nums[0].abstract_id);
  }

  // The overrides carry each level's own start; level overrides are not copied.
  Numbering n;
  n.abstracts = {AbstractNum{0, {}, {Level(), Level()}}};
  n.abstracts[0].levels[1].start = 5;
  // The source num's own override of 9 must not carry over: the new num gets 1 for level 0 from
  // the level itself, and 5 for level 1.
  n.nums = {Num{1, 0, {{0, 9}}, {{0, Level()}}}};
  EXPECT_EQ(n.restart(1), 2u);
  EXPECT_EQ(n.nums[1], (Num{2, 0, {{0, 1}, {1, 5}}, {}}));

  // An unknown num: nothing, and no change.
  const Numbering before = n;
  EXPECT_EQ(n.restart(77), std::nullopt);
  EXPECT_EQ(n, before);

  // A num whose abstract list is missing: a num without start overrides.
  Numbering orphan;
  orphan.nums = {Num{5, 3, {}, {}}};
  EXPECT_EQ(orphan.restart(5), 6u);
  // The new id is still 5 + 1, and the link to the missing abstract 3 is copied as it stands.
  EXPECT_EQ(orphan.nums[1], (Num{6, 3, {}, {}}));
}

TEST(Numbering, FindKindComparesTheFirstLevelsFormatAndText) {
  Numbering n;
  const uint32_t number = n.add_list(ListKind::Number);
  const uint32_t bullets = n.add_list(ListKind::Bullet);
  // Number and Legal both begin with a decimal "%1.", so a search for one finds the other. Callers
  // cannot use the result to tell them apart.
  EXPECT_EQ(n.find_kind(ListKind::Legal), number);
  EXPECT_EQ(n.find_kind(ListKind::Number), number);
  EXPECT_EQ(n.find_kind(ListKind::glyph_of(0x2022)), bullets);
  EXPECT_EQ(n.find_kind(ListKind::glyph_of(U'-')), std::nullopt);
  // Outline begins with an upper roman level, which neither list here has.
  EXPECT_EQ(n.find_kind(ListKind::Outline), std::nullopt);

  Numbering legal;
  const uint32_t legal_id = legal.add_list(ListKind::Legal);
  EXPECT_EQ(legal.find_kind(ListKind::Number), legal_id);
  const uint32_t glyph = legal.add_list(ListKind::glyph_of(0x2022));
  EXPECT_EQ(legal.find_kind(ListKind::Bullet), glyph);

  // Only format and text count; nums whose list is missing or empty are
  // passed over; the first match wins.
  Numbering read;
  Level look;
  look.format = F::LowerLetter;
  look.text = "%1)";
  look.start = 4;
  look.indent = 99;
  look.chr.font = "Courier";
  read.abstracts = {AbstractNum{0, {}, {}}, AbstractNum{1, {}, {look}}};
  // Num 8 has a list without levels and num 9 a list that does not exist. Nums 10 and 11 share the
  // matching list, so 10 is the answer. Its start, indent and font differ from the default and
  // must not prevent the match.
  read.nums = {Num{8, 0, {}, {}}, Num{9, 5, {}, {}}, Num{10, 1, {}, {}}, Num{11, 1, {}, {}}};
  EXPECT_EQ(read.find_kind(ListKind::LowerLetter), 10u);
  // The format is the same, but this kind needs "%1." where the list has "%1)".
  EXPECT_EQ(read.find_kind(ListKind::LowerLetterDot), std::nullopt);
}

}  // namespace
}  // namespace brivel::doc
