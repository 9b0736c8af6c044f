// List definitions: the list table and the override table into the
// model's numbering (levels, number texts, formats, starts, indents,
// instances with and without level overrides), and damaged tables.
#include "docbin/list.h"

#include "doc_builder.h"
#include "doc/style/numbering.h"

#include <gtest/gtest.h>

namespace brivel::docbin {
namespace {

using namespace test;
using namespace std::string_literals;

// Builds list and override tables byte by byte, parses them and compares the resulting numbering.
// Lvl, ListSpec and LfoSpec describe the stored records; lvl, list_table and override_table turn
// them into bytes, and tables places those in a stream with the offsets and lengths that
// list::parse looks up. Single levels are also tested directly through parse_lvl and level_of. The
// builders do not check their input, so the damage tests can start from a sound table and change
// counts, lengths or offsets afterwards. ENTRIES leaves room for the four entries used, 146 to
// 149.
constexpr size_t ENTRIES = 186;

// One stored level.
struct Lvl {
  uint32_t start = 1;
  uint8_t nfc = 0;
  uint8_t flags = 0;
  // One-based positions in text that hold a placeholder, with zero for unused slots. The default
  // marks the first unit.
  std::array<uint8_t, 9> nums{1};
  uint8_t follow = 0;
  Bytes para;
  Bytes chr;
  // A placeholder is a unit whose value is the zero-based level, here 0. The s suffix matters:
  // without it the string would end at that null unit.
  std::u16string text = u"\u0000."s;
};
// Writes a 28-byte header, the paragraph modifiers, the character modifiers, a two-byte text
// length and then the text. The default level takes 28 + 2 + 4 = 34 bytes.
Bytes lvl(const Lvl& l) {
  Bytes b(28, 0);
  put32(b, 0, l.start);
  b[4] = l.nfc;
  b[5] = l.flags;
  std::copy(l.nums.begin(), l.nums.end(), b.begin() + 6);
  b[15] = l.follow;
  // The two size bytes come in the opposite order to the data: character size first, although the
  // paragraph modifiers are written first. Each is one byte, so a modifier list here must stay
  // within 255 bytes.
  b[24] = static_cast<uint8_t>(l.chr.size());
  b[25] = static_cast<uint8_t>(l.para.size());
  b.insert(b.end(), l.para.begin(), l.para.end());
  b.insert(b.end(), l.chr.begin(), l.chr.end());
  // The length counts UTF-16 units, so a surrogate pair adds two.
  add16(b, static_cast<uint16_t>(l.text.size()));
  for (char16_t u : l.text) add16(b, u);
  return b;
}
// A list table: (lsid, simple, levels) per list.
struct ListSpec {
  int32_t lsid;
  // The table stores no level count, so this flag tells the parser whether one level or nine
  // follow. A spec must supply a matching number, or the levels of later lists would be read from
  // the wrong place.
  bool simple;
  std::vector<Lvl> levels;
};
// All the 28-byte list headers come first and all the levels after them, in the same order. Where
// a list's levels begin therefore depends on the size of every level before it.
Bytes list_table(const std::vector<ListSpec>& lists) {
  Bytes b;
  add16(b, static_cast<uint16_t>(lists.size()));
  for (const ListSpec& l : lists) {
    Bytes lstf(28, 0);
    put32(lstf, 0, static_cast<uint32_t>(l.lsid));
    lstf[26] = l.simple ? 1 : 0;
    b.insert(b.end(), lstf.begin(), lstf.end());
  }
  for (const ListSpec& l : lists) {
    for (const Lvl& v : l.levels) {
      const Bytes one = lvl(v);
      b.insert(b.end(), one.begin(), one.end());
    }
  }
  return b;
}
// An override record: its level, the start it sets and the level it replaces.
struct Lfolvl {
  uint8_t level;
  // An absent start differs from a start of 0: the flag bit written by override_table tells them
  // apart, since both store 0 as the number.
  std::optional<uint32_t> start;
  std::optional<Lvl> format;
};
struct LfoSpec {
  int32_t lsid;
  std::vector<Lfolvl> levels;
};
// Writes a 32-bit count, a 16-byte header per instance with its record count at byte 12, and then
// the records of each instance in turn.
Bytes override_table(const std::vector<LfoSpec>& lfos) {
  Bytes b;
  add32(b, static_cast<uint32_t>(lfos.size()));
  for (const LfoSpec& l : lfos) {
    Bytes lfo(16, 0);
    put32(lfo, 0, static_cast<uint32_t>(l.lsid));
    lfo[12] = static_cast<uint8_t>(l.levels.size());
    b.insert(b.end(), lfo.begin(), lfo.end());
  }
  for (const LfoSpec& l : lfos) {
    // This four-byte marker precedes the records of each instance and is written even when there
    // are none, so the reader has to step over it either way.
    add32(b, 0xFFFFFFFF);
    for (const Lfolvl& v : l.levels) {
      Bytes rec(8, 0);
      put32(rec, 0, v.start.value_or(0));
      // The low bits hold the level, 0x10 says the start applies and 0x20 says a whole level
      // follows. Level 1 with a start gives 0x11, and level 2 with a replacement gives 0x22.
      rec[4] = static_cast<uint8_t>(v.level | (v.start ? 0x10 : 0) | (v.format ? 0x20 : 0));
      b.insert(b.end(), rec.begin(), rec.end());
      if (v.format) {
        const Bytes one = lvl(*v.format);
        b.insert(b.end(), one.begin(), one.end());
      }
    }
  }
  return b;
}

// A table stream holding the two tables, and the Fib entries pointing at them.
struct Tables {
  Bytes stream;
  std::vector<uint32_t> entries = std::vector<uint32_t>(ENTRIES, 0);
};
// Even entries hold an offset into the stream and odd ones a length in bytes. Without overrides,
// entries 148 and 149 stay 0, which stands for no override table.
Tables tables(const Bytes& lists, const std::optional<Bytes>& overrides = std::nullopt) {
  Tables t;
  t.stream.assign(16, 0);  // offsets other than 0
  t.entries[146] = static_cast<uint32_t>(t.stream.size());
  t.entries[147] = static_cast<uint32_t>(lists.size());
  t.stream.insert(t.stream.end(), lists.begin(), lists.end());
  if (overrides) {
    t.entries[148] = static_cast<uint32_t>(t.stream.size());
    t.entries[149] = static_cast<uint32_t>(overrides->size());
    t.stream.insert(t.stream.end(), overrides->begin(), overrides->end());
  }
  return t;
}
doc::Numbering parsed(const Tables& t, std::vector<std::string> fonts = {}) {
  return list::parse(t.stream, t.entries, fonts);
}

// The texts come out as "%1)" to "%9)", so each level can be told from the others. Nine is what a
// list not marked simple needs.
std::vector<Lvl> nine() {
  std::vector<Lvl> levels(9);
  for (size_t i = 0; i < 9; ++i) levels[i].text = std::u16string{static_cast<char16_t>(i), u')'};
  for (size_t i = 0; i < 9; ++i) levels[i].nums = {1};
  return levels;
}

TEST(DocbinList, LevelsFromStoredRecords) {
  struct Case {
    const char* what;
    Lvl stored;
    uint32_t index;
    void (*check)(const doc::Level&);
  };
  // The character modifier is op 0x4A4F with font number 1, which is "Symbol" in the font list
  // used below. Clearing nums makes the dot a plain character, not a placeholder.
  auto bullet = [] {
    Lvl l;
    l.nfc = 23;
    l.nums = {};
    l.text = u"\u00B7";
    l.chr = {0x4F, 0x4A, 0x01, 0x00};
    return l;
  };
  auto text = [](std::u16string units, std::array<uint8_t, 9> nums) {
    Lvl l;
    l.text = std::move(units);
    l.nums = nums;
    return l;
  };
  auto with = [](auto change) {
    Lvl l;
    change(l);
    return l;
  };
  // A unit becomes a placeholder when nums lists its position and its value is at most 8; value 0
  // then prints as %1. With nums {1, 3}, units 0 . 1 . read as "%1.%2.". An unlisted 0 stays a
  // null character, so that expected string needs an explicit length. Symbol codes are translated
  // even without a symbol font or bullet format.
  const std::vector<Case> cases = {
      {"%1.", text(u"\u0000."s, {1}), 0, [](const doc::Level& l) { EXPECT_EQ(l.text, "%1."); }},
      {"no placeholders", text(u"\u0000."s, {}), 0, [](const doc::Level& l) { EXPECT_EQ(l.text, std::string("\0.", 2)); }},
      {"two levels", text(u"\u0000.\u0001."s, {1, 3}), 1, [](const doc::Level& l) { EXPECT_EQ(l.text, "%1.%2."); }},
      {"a placeholder unit above 8 is a character", text(u"\u0009"s, {1}), 0,
       [](const doc::Level& l) { EXPECT_EQ(l.text, "\t"); }},
      {"bullet 0x00B7 with its font", bullet(), 0,
       [](const doc::Level& l) {
         EXPECT_EQ(l.text, "\u2022");
         EXPECT_EQ(l.format, doc::NumFormat::Bullet);
         EXPECT_EQ(l.chr.font, "Symbol");
       }},
      {"symbol codes", text(u"\u006F\u0077\u0078\u00A7"s, {}), 0,
       [](const doc::Level& l) { EXPECT_EQ(l.text, "\u25CB\u25CF\u25CF\u25AA"); }},
      {"symbol-font range", text(u"\uF0B7\uF0A7\uF0D8"s, {}), 0,
       [](const doc::Level& l) { EXPECT_EQ(l.text, "\u2022\u25AA\u00D8"); }},
      {"CJK number text stays CJK", text(u"\u7B2C\u0000\u7AE0"s, {2}), 0,
       [](const doc::Level& l) { EXPECT_EQ(l.text, "\u7B2C%1\u7AE0"); }},
      {"fullwidth brackets stay", text(u"\uFF08\u0000\uFF09"s, {2}), 0,
       [](const doc::Level& l) { EXPECT_EQ(l.text, "\uFF08%1\uFF09"); }},
      {"a surrogate pair is one character, a lone one U+FFFD", text(u"\U0001F600\xDC00"s, {}), 0,
       [](const doc::Level& l) { EXPECT_EQ(l.text, "\U0001F600\uFFFD"); }},
      {"empty number text", text(u""s, {}), 0, [](const doc::Level& l) { EXPECT_EQ(l.text, "\u2022"); }},
      {"default indents, level 0", Lvl{}, 0,
       [](const doc::Level& l) {
         // Without indent modifiers the indent is 18 points times the level's number plus one, so
         // level 0 gets 18 and level 8 gets 162.
         EXPECT_EQ(l.indent, 18.0f);
         EXPECT_EQ(l.hanging, 18.0f);
       }},
      {"default indents, level 8", Lvl{}, 8, [](const doc::Level& l) { EXPECT_EQ(l.indent, 162.0f); }},
      {"indents from modifiers", with([](Lvl& l) { l.para = {0x0F, 0x84, 0xD0, 0x02, 0x11, 0x84, 0x98, 0xFE}; }), 3,
       [](const doc::Level& l) {
         // The operand 0x02D0 is 720 twips, or 36 points, and replaces the default of 72 for level
         // 3. The first-line value 0xFE98 is -360, or -18 points, and is stored with its sign
         // turned as a hanging indent of 18.
         EXPECT_EQ(l.indent, 36.0f);
         EXPECT_EQ(l.hanging, 18.0f);
       }},
      {"indents clamped", with([](Lvl& l) { l.para = {0x0F, 0x84, 0x30, 0xF8, 0x11, 0x84, 0x68, 0x01}; }), 0,
       [](const doc::Level& l) {
         // 0xF830 is -2000 twips, or -100 points, and is raised to 0. A positive first-line indent
         // of 18 would be a hanging indent of -18, which also becomes 0.
         EXPECT_EQ(l.indent, 0.0f);
         EXPECT_EQ(l.hanging, 0.0f);
       }},
      {"start 0 reads as 1", with([](Lvl& l) { l.start = 0; }), 0, [](const doc::Level& l) { EXPECT_EQ(l.start, 1u); }},
      {"start 100000 capped", with([](Lvl& l) { l.start = 100000; }), 0,
       [](const doc::Level& l) { EXPECT_EQ(l.start, 32767u); }},
      {"nfc 40 is decimal", with([](Lvl& l) { l.nfc = 40; }), 0,
       [](const doc::Level& l) { EXPECT_EQ(l.format, doc::NumFormat::Decimal); }},
      {"nfc 255 is none", with([](Lvl& l) { l.nfc = 255; }), 0,
       [](const doc::Level& l) { EXPECT_EQ(l.format, doc::NumFormat::None); }},
      {"nfc 4 lower letter", with([](Lvl& l) { l.nfc = 4; }), 0,
       [](const doc::Level& l) { EXPECT_EQ(l.format, doc::NumFormat::LowerLetter); }},
      {"nfc 22 decimal zero", with([](Lvl& l) { l.nfc = 22; }), 0,
       [](const doc::Level& l) { EXPECT_EQ(l.format, doc::NumFormat::DecimalZero); }},
      {"nfc 39 last of the table", with([](Lvl& l) { l.nfc = 39; }), 0,
       [](const doc::Level& l) { EXPECT_EQ(l.format, doc::NumFormat::ChineseCountingThousand); }},
      {"centred, legal, no restart, space after", with([](Lvl& l) { l.flags = 0x01 | 0x04 | 0x08; l.follow = 1; }), 0,
       [](const doc::Level& l) {
         // Flag 0x01 centres, 0x04 sets legal and 0x08 switches restarting off, so restart holds
         // the opposite of its bit.
         EXPECT_EQ(l.align, doc::Align::Center);
         EXPECT_TRUE(l.legal);
         EXPECT_FALSE(l.restart);
         EXPECT_EQ(l.suffix, doc::LevelSuffix::Space);
       }},
      {"right, nothing after", with([](Lvl& l) { l.flags = 0x02; l.follow = 2; }), 0,
       [](const doc::Level& l) {
         EXPECT_EQ(l.align, doc::Align::Right);
         EXPECT_TRUE(l.restart);
         EXPECT_EQ(l.suffix, doc::LevelSuffix::Nothing);
       }},
  };
  const std::vector<std::string> fonts = {"Times New Roman", "Symbol"};
  for (const Case& c : cases) {
    // The checks run inside plain function pointers that do not know their case, so the trace adds
    // its name to a failure.
    SCOPED_TRACE(c.what);
    const Bytes stored = lvl(c.stored);
    const auto raw = list::parse_lvl(stored, 0);
    ASSERT_TRUE(raw);
    // The parser must consume exactly the bytes written, because the next level in a table starts
    // where this one ends.
    EXPECT_EQ(raw->second, stored.size());
    c.check(list::level_of(raw->first, c.index, fonts));
  }
}

TEST(DocbinList, LevelRecordsThatDoNotFit) {
  Lvl l;
  l.para = {0x0F, 0x84, 0xD0, 0x02};
  l.text = std::u16string(70, u'x');
  const Bytes whole = lvl(l);
  const auto read = list::parse_lvl(whole, 0);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->first.number_text.size(), 64u);  // capped, but the record's size counts all
  // The 28-byte header and two-byte count make 30, then come 4 bytes of modifiers and 70 units of
  // two bytes. If the size followed the capped 64 units, the next record would be read 12 bytes
  // too early.
  EXPECT_EQ(read->second, 30u + 4 + 140);
  EXPECT_FALSE(list::parse_lvl(Bytes(whole.begin(), whole.begin() + 27), 0));       // no room for the header
  // The modifiers end at byte 32, so 33 bytes leave just one of the two length bytes. With 34
  // bytes the length fits and the text begins.
  EXPECT_FALSE(list::parse_lvl(Bytes(whole.begin(), whole.begin() + 33), 0));       // the count does not fit
  EXPECT_FALSE(list::parse_lvl(Bytes(whole.begin(), whole.begin() + 34 + 100), 0));  // the text does not fit
  EXPECT_FALSE(list::parse_lvl(whole, whole.size()));
  // Modifier sizes past the stream leave no room for the number text.
  Lvl past;
  past.para = {0x0F, 0x84};
  Bytes cut = lvl(past);
  // The header now claims 400 bytes of modifiers in a record of 36 bytes.
  cut[25] = 200;
  cut[24] = 200;
  EXPECT_FALSE(list::parse_lvl(cut, 0));
}

TEST(DocbinList, ListsAndInstances) {
  std::vector<Lvl> levels = nine();
  levels[2].text = u"\u0002]";
  levels[2].nums = {1};
  Lvl replacement;
  replacement.nfc = 1;
  replacement.text = u"(\u0002)";
  replacement.nums = {2};
  // Instances are numbered from 1 by position, so these four would be 1 to 4. List 999 does not
  // exist, yet its record and attached level must still be stepped over for the two instances
  // after it to be read correctly.
  const Tables t = tables(list_table({{100, true, {Lvl{}}}, {200, false, levels}}),
                          override_table({{200, {}},
                                          {999, {{1, 5, Lvl{}}}},
                                          {100, {{0, 100000, std::nullopt}, {3, 0, std::nullopt}}},
                                          {200, {{0, std::nullopt, std::nullopt}, {1, 7, std::nullopt}, {2, std::nullopt, replacement}}}}));
  const doc::Numbering n = parsed(t);
  // Two stored lists plus the copy made for the instance that replaces a level.
  ASSERT_EQ(n.abstracts.size(), 3u);
  EXPECT_EQ(n.abstracts[0].id, 0u);
  EXPECT_EQ(n.abstracts[0].levels.size(), 1u);  // a simple list
  EXPECT_EQ(n.abstracts[1].levels.size(), 9u);
  EXPECT_EQ(n.abstracts[1].levels[2].text, "%3]");
  // Ids by position: the instance of an unknown list leaves a gap.
  ASSERT_EQ(n.nums.size(), 3u);
  // The instance refers to its list by index, not by stored id: 200 is the second list, hence 1.
  EXPECT_EQ(n.nums[0], (doc::Num{1, 1, {}, {}}));
  EXPECT_EQ(n.nums[1].id, 3u);
  EXPECT_EQ(n.nums[1].abstract_id, 0u);
  // An override start is capped at 32767 like a level's own, but 0 stays 0 instead of becoming 1.
  // The entry for level 3 is kept although this simple list has one level.
  EXPECT_EQ(n.nums[1].start_overrides, (std::vector<std::pair<uint8_t, uint32_t>>{{0, 32767}, {3, 0}}));
  // The 3rd override record replaces level 2 in a copy of its list.
  EXPECT_EQ(n.nums[2].id, 4u);
  EXPECT_EQ(n.nums[2].abstract_id, 2u);
  // The record for level 0 has neither flag and adds nothing, and the replacement for level 2
  // brings no start override. The replaced level lives in the copied list, which is why
  // level_overrides is empty.
  EXPECT_EQ(n.nums[2].start_overrides, (std::vector<std::pair<uint8_t, uint32_t>>{{1, 7}}));
  EXPECT_TRUE(n.nums[2].level_overrides.empty());
  const doc::AbstractNum& copy = n.abstracts[2];
  EXPECT_EQ(copy.id, 2u);
  ASSERT_EQ(copy.levels.size(), 9u);
  EXPECT_EQ(copy.levels[2].text, "(%3)");
  EXPECT_EQ(copy.levels[2].format, doc::NumFormat::UpperRoman);
  // A replacement without indent modifiers gets the default for its own level: 18 * 3 = 54.
  EXPECT_EQ(copy.levels[2].indent, 54.0f);
  for (size_t i : {0, 1, 3, 8}) EXPECT_EQ(copy.levels[i], n.abstracts[1].levels[i]) << i;
  // The same level is looked up through instances 4 and 1, showing that the replacement did not
  // leak into the shared list.
  EXPECT_EQ(n.level(4, 2)->text, "(%3)");
  EXPECT_EQ(n.level(1, 2)->text, "%3]");
}

TEST(DocbinList, DamagedTables) {
  const Bytes one = list_table({{7, true, {Lvl{}}}});
  struct Case {
    const char* what;
    Tables tables;
    size_t abstracts;
    size_t nums;
  };
  std::vector<Case> cases;
  cases.push_back({"a whole list table", tables(one, override_table({{7, {}}})), 1, 1});
  {
    Tables t = tables(one, override_table({{7, {}}}));
    // Keeping 147 entries leaves the list table's offset at 146 but drops its length at 147.
    t.entries.resize(147);
    cases.push_back({"entries stop before the list table", t, 0, 0});
  }
  {
    Tables t = tables(one, override_table({{7, {}}}));
    t.entries.resize(149);
    cases.push_back({"entries stop before the override length", t, 1, 0});
  }
  {
    Tables t = tables(one, override_table({{7, {}}}));
    t.entries[149] = 0;
    cases.push_back({"no override length", t, 1, 0});
  }
  {
    Tables t = tables(one);
    // The offset now points at the last byte while the length is unchanged, so the table would run
    // past the stream and is not read.
    t.entries[146] = static_cast<uint32_t>(t.stream.size() - 1);
    cases.push_back({"list table past the stream", t, 0, 0});
  }
  {
    Bytes none = one;
    put16(none, 0, 0);
    cases.push_back({"cLst 0", tables(none), 0, 0});
    Bytes many = one;
    // A count of 65535 is refused and gives no lists at all, whereas 2000 is accepted and gives an
    // entry for each counted list although the stream holds one.
    put16(many, 0, 65535);
    cases.push_back({"cLst 65535", tables(many), 0, 0});
    put16(many, 0, 2000);
    cases.push_back({"cLst 2000 past the stream", tables(many), 2000, 0});
  }
  {
    // The second list's levels run past the stream: the first keeps its one.
    Bytes two = list_table({{1, true, {Lvl{}}}, {2, false, nine()}});
    // Each of these nine levels takes 34 bytes, so removing 40 loses the ninth and breaks the
    // eighth. The list itself must survive, since instances refer to lists by index.
    two.resize(two.size() - 40);
    cases.push_back({"levels past the stream", tables(two), 2, 0});
  }
  {
    Bytes huge = override_table({{7, {}}});
    // The count claims far more instances than the table holds, and the result must follow the
    // data: one instance.
    put32(huge, 0, 1'000'000'000);
    cases.push_back({"lfoMac 10^9", tables(one, huge), 1, 1});
  }
  {
    // Ten override records: nine read, the tenth skipped, the next instance found.
    std::vector<Lfolvl> ten;
    for (uint8_t k = 0; k < 10; ++k) ten.push_back({k, 2u + k, std::nullopt});
    cases.push_back({"ten override records", tables(one, override_table({{7, ten}, {7, {}}})), 1, 2});
  }
  {
    Bytes cut = override_table({{7, {{0, std::nullopt, Lvl{}}}}});
    // The cut falls in the text of the replacement level. The instance is still made, but no
    // copied list is, so the number of lists stays at 1.
    cut.resize(cut.size() - 3);
    cases.push_back({"override level past the stream", tables(one, cut), 1, 1});
  }
  for (const Case& c : cases) {
    const doc::Numbering n = parsed(c.tables);
    EXPECT_EQ(n.abstracts.size(), c.abstracts) << c.what;
    EXPECT_EQ(n.nums.size(), c.nums) << c.what;
  }
  const doc::Numbering two = parsed(tables(list_table({{1, true, {Lvl{}}}, {2, false, nine()}})));
  EXPECT_EQ(two.abstracts[1].levels.size(), 9u);
  std::vector<Lfolvl> ten;
  for (uint8_t k = 0; k < 10; ++k) ten.push_back({k, 2u + k, std::nullopt});
  const doc::Numbering capped = parsed(tables(one, override_table({{7, ten}, {7, {}}})));
  EXPECT_EQ(capped.nums[0].start_overrides.size(), 9u);
  // Id 2 for the second instance shows that the tenth record was stepped over and not taken for
  // the start of the next instance's data.
  EXPECT_EQ(capped.nums[1].id, 2u);
}

}  // namespace
}  // namespace brivel::docbin
