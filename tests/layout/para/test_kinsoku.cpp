/*
 * Checks how apply() rewrites a list of line break offsets in place under the kinsoku and word
 * wrap settings, and how the character predicates behind such rules answer for single code points.
 * Each table case gives a text, starting offsets and both settings, and compares the whole
 * resulting list, so a missing, extra or misplaced offset fails. Offsets count UTF-8 bytes: an
 * ideograph advances them by 3.
 */
#include "layout/para/kinsoku.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::layout::kinsoku {
namespace {

TEST(Kinsoku, RulesOnAndOff) {
  struct Case {
    const char* name;
    std::string text;
    // The starting offsets may be empty, unsorted or repeated, and may include the end of the
    // text.
    std::vector<uint64_t> in;
    Kinsoku kinsoku;
    WordWrap wrap;
    std::vector<uint64_t> want;
  };
  const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC";       // 日本
  const std::string stop = "\xE3\x80\x82";                     // 。
  const std::string paren = "\xEF\xBC\x88";                    // （
  const std::string corner = "\xE3\x80\x8C";                   // 「
  // In the first case the text is 9 bytes long: 6 lies before the full stop and goes, while 3 and
  // the end at 9 stay.
  const Case cases[] = {
      {"no break before the ideographic full stop", nihon + stop, {3, 6, 9}, Kinsoku::On, WordWrap::On, {3, 9}},
      {"no break after the full-width parenthesis", paren + nihon, {3, 6, 9}, Kinsoku::On, WordWrap::On, {6, 9}},
      {"the end after an opening corner bracket", nihon + corner, {3, 6, 9}, Kinsoku::On, WordWrap::On, {3, 6}},
      {"offset 0 is only tested as a line start", stop + nihon, {0, 3}, Kinsoku::On, WordWrap::On, {3}},
      {"off: any two wide characters part", nihon + stop, {}, Kinsoku::Off, WordWrap::On, {3, 6}},
      {"off: not beside a Latin letter", "a" + nihon, {}, Kinsoku::Off, WordWrap::On, {4}},
      {"word wrap off: inside Latin words", "abc", {3}, Kinsoku::On, WordWrap::Off, {1, 2, 3}},
      {"word wrap off: not between ideographs", nihon, {}, Kinsoku::On, WordWrap::Off, {}},
      {"word wrap off: a combining mark stays", "e\xCC\x81" "b", {}, Kinsoku::On, WordWrap::Off, {3}},
      {"sorted without duplicates", "ab cd", {5, 3, 3, 1}, Kinsoku::On, WordWrap::On, {1, 3, 5}},
      // Latin letters beside East Asian punctuation: the rules still see
      // the punctuation on the other side of the break.
      {"ASCII before the full stop", "ab" + stop, {1, 2, 5}, Kinsoku::On, WordWrap::On, {1, 5}},
      {"ASCII after the opening parenthesis", paren + "ab", {3, 4, 5}, Kinsoku::On, WordWrap::On, {4, 5}},
      {"accented letters beside the rules' characters", "\xC3\xA9" + stop + corner + "\xC3\xA9", {2, 5, 8},
       Kinsoku::On, WordWrap::On, {5}},
  };
  for (const Case& c : cases) {
    std::vector<uint64_t> ops = c.in;
    apply(c.text, ops, c.kinsoku, c.wrap);
    EXPECT_EQ(ops, c.want) << c.name;
  }
}

TEST(Kinsoku, CharacterSets) {
  EXPECT_TRUE(cannot_begin_line(0x3002));
  EXPECT_TRUE(cannot_begin_line(0xFFE0));
  // An opening bracket may begin a line but not end one; its closing partner 0x3009 may end one.
  EXPECT_FALSE(cannot_begin_line(0x3008));
  EXPECT_TRUE(cannot_end_line(0x3008));
  EXPECT_TRUE(cannot_end_line(0xFFE5));
  EXPECT_FALSE(cannot_end_line(0x3009));
  EXPECT_TRUE(is_wide(0x4E00));
  EXPECT_TRUE(is_wide(0x20000));
  // The ideographic space and the combining voicing marks do not count as wide.
  EXPECT_FALSE(is_wide(0x3000));
  EXPECT_FALSE(is_wide(0x3099));
  EXPECT_FALSE(is_wide(0x309A));
  EXPECT_FALSE(is_wide(U'a'));
}

}  // namespace
}  // namespace brivel::layout::kinsoku
