// The field-instruction tokenizer and the date picture.

#include "engine/cmd/field_code.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine::cmd {
namespace {

// A parsed instruction written out: name|args joined by ","|switches as
// letter=argument (letter alone without one), joined by ",".
std::string shape(const FieldCode& code) {
  // An empty argument adds no characters, so `X ""` prints the same as a bare X. Only the case
  // with a following y, printed as "X|,y|", shows that the empty argument is kept.
  std::string out = code.name + "|";
  for (size_t k = 0; k < code.args.size(); ++k) out += (k ? "," : "") + code.args[k];
  out += "|";
  for (size_t k = 0; k < code.switches.size(); ++k) {
    const auto& [letter, argument] = code.switches[k];
    if (k) out += ",";
    // Switch letters are code points. One from 0x80 up doesn't fit a plain char, so it is written
    // as its decimal value: U+00C9 is 201 and prints as "U+201".
    if (letter < 0x80) {
      out += static_cast<char>(letter);
    } else {
      out += "U+" + std::to_string(static_cast<uint32_t>(letter));
    }
    // A switch with an empty argument would still print its "=", which keeps it apart from a
    // switch with none.
    if (argument) out += "=" + *argument;
  }
  return out;
}

TEST(FieldCode, TokenizesAsTheTableSays) {
  struct Case {
    std::string_view instr;
    std::string_view want;
  };
  // The name is upper-cased in ASCII only, so é stays as it is, while switch letters go to lower
  // case (\L gives l). A switch takes the next token as its argument unless that token is itself
  // an unquoted switch: `\t \h` gives two switches, `\t "\h"` gives one with the argument \h.
  const Case cases[] = {
      {"", "||"},
      {" \t\r\n ", "||"},
      {"\u00a0\u3000\u2028\u0085\u200a\u202f\u205f\u1680", "||"},
      // U+200B is no white space: it is a token of its own.
      {"\u200b", "\u200b||"},
      {"=SUM(A1)", "SUM(A1)||"},
      {"==x", "X||"},
      {"seq Figure \\* ARABIC", "SEQ|Figure|*=ARABIC"},
      {"TOC \\o \"1-3\" \\h \\z", "TOC||o=1-3,h,z"},
      {"TC \"Entry\" \\L 2", "TC|Entry|l=2"},
      {"\\*MERGEFORMAT", "\\*MERGEFORMAT||"},
      {"X \\*MERGEFORMAT", "X||*"},
      {"X \\*MERGEFORMAT word", "X||*=word"},
      {"X \\t \"\\h\"", "X||t=\\h"},
      {"X \\t \\h", "X||t,h"},
      {"X abc\"d e\"", "X|abc,d e|"},
      {"X \"a\\\\b\"", "X|a\\b|"},
      {"X \"C:\\dir\\file\"", "X|C:\\dir\\file|"},
      {"X \"C:\\\\dir\\\\file\"", "X|C:\\dir\\file|"},
      {"X \"say \\\"hi\\\" now\"", "X|say \"hi\" now|"},
      {"X \"open", "X|open|"},
      {"X \"\"", "X||"},
      {"X \"\" y", "X|,y|"},
      {"X \"a\\", "X|a\\|"},
      {"X \\", "X|\\|"},
      {"X \\\u00c9t", "X||U+201"},
      {"\"quoted name\" a", "QUOTED NAME|a|"},
      {"\u00e9t\u00e9 x", "\u00e9T\u00e9|x|"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shape(FieldCode::parse(c.instr)), c.want) << c.instr;
  }
}

TEST(FieldCode, ArgLooksAtTheFirstSwitchOfALetterOnly) {
  // The first \s is followed by another switch and so has no argument; the 2 belongs to the second
  // one, which arg doesn't reach. \R is stored as r, so has('R') fails and arg('r') stops at the
  // 5.
  const FieldCode code = FieldCode::parse("SEQ Figure \\s \\s 2 \\r 5 \\R 7");
  EXPECT_EQ(code.arg('s'), std::nullopt);
  EXPECT_EQ(code.arg('r'), "5");
  EXPECT_TRUE(code.has('s'));
  EXPECT_FALSE(code.has('R'));
  EXPECT_FALSE(code.has('x'));
  EXPECT_EQ(code.arg('x'), std::nullopt);
}

TEST(FieldCode, DatePicture) {
  struct Case {
    std::string_view instr;
    std::optional<std::string> want;
  };
  // An empty picture counts as none, and an unclosed quote runs to the end of the instruction. In
  // the case with the switch inside quotes the picture starts unquoted at y, so the closing quote
  // stays in it as an ordinary character.
  const Case cases[] = {
      {"DATE \\@ \"dddd, MMMM d\"", "dddd, MMMM d"},
      {"DATE \\@ dd.MM.yy \\* MERGEFORMAT", "dd.MM.yy"},
      {"DATE \\@ \"\"", std::nullopt},
      {"DATE \\@ \"MMMM yyyy", "MMMM yyyy"},
      {"DATE \\@", std::nullopt},
      {"DATE \\@   ", std::nullopt},
      {"DATE", std::nullopt},
      // A plain search: quotes play no part in finding the switch.
      {"DATE \"x \\@ y\"", "y\""},
      {"DATE \\@\u3000HH:mm", "HH:mm"},
  };
  for (const Case& c : cases) EXPECT_EQ(date_picture(c.instr), c.want) << c.instr;
}

}  // namespace
}  // namespace brivel::engine::cmd
