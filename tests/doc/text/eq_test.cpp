/*
 * Exercises the reading and writing of EQ field instructions that lay a text over an enclosing
 * shape, along with the helpers they need: symbol, shape and style names, argument text and a
 * width check. The work is mostly table driven: a row pairs an input with its exact result, and a
 * loop prints the input on failure so that the row can be found. Enclosures are also written out
 * and read back, which ties the escaping on one side to the unescaping on the other. The tests
 * share only constant strings and a small encoder, so they can run in any order.
 */
#include "doc/text/eq.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace brivel::doc::eq;

namespace {

// Spelled as raw UTF-8 bytes, so the values depend neither on the source encoding nor on utf8()
// below; comparing the two therefore checks the encoder as well.
const std::string CIRCLE = "\xE2\x97\x8B";    // U+25CB
const std::string SQUARE = "\xE2\x96\xA1";    // U+25A1
const std::string TRIANGLE = "\xE2\x96\xB3";  // U+25B3
const std::string DIAMOND = "\xE2\x97\x87";   // U+25C7
const std::string KANJI = "\xE6\xBC\xA2";     // U+6F22
const std::string KANJI2 = "\xE5\xAD\x97";    // U+5B57

// Encodes one code point by its size class. U+25CB needs three bytes: 0x25CB >> 12 is 2, giving
// E2; the middle six bits are 0x17, giving 97; the low six are 0x0B, giving 8B, which equals
// CIRCLE. Surrogates and values above 0x10FFFF are not rejected, so callers must pass real code
// points.
std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // U+1F600 comes out as F0 9F 98 80: the top bits are 0, then the six-bit groups 0x1F, 0x18 and
    // 0.
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

TEST(EncloseShape, SymbolsTable) {
  struct Case {
    char32_t symbol;
    EncloseShape shape;
  };
  const Case cases[] = {
      {0x25CB, EncloseShape::Circle},   {0x25E6, EncloseShape::Circle},   {0x25EF, EncloseShape::Circle},
      {0x2B58, EncloseShape::Circle},   {0x3007, EncloseShape::Circle},   {0x25A1, EncloseShape::Square},
      {0x25A2, EncloseShape::Square},   {0x25FB, EncloseShape::Square},   {0x25FD, EncloseShape::Square},
      {0x2B1C, EncloseShape::Square},   {0x22BF, EncloseShape::Triangle}, {0x25B3, EncloseShape::Triangle},
      {0x25B5, EncloseShape::Triangle}, {0x22C4, EncloseShape::Diamond},  {0x25C7, EncloseShape::Diamond},
      {0x25CA, EncloseShape::Diamond},  {0x2B26, EncloseShape::Diamond},
  };
  for (const Case& c : cases) {
    // The cast makes the stream print a number; since C++20 a narrow stream has no usable overload
    // for char32_t.
    EXPECT_EQ(shape_from_symbol(utf8(c.symbol)), c.shape) << std::hex << uint32_t(c.symbol);
    // The trailing bytes are U+3000, the ideographic space, so trimming has to cover more than
    // ASCII blanks.
    EXPECT_EQ(shape_from_symbol(" \t" + utf8(c.symbol) + "\xE3\x80\x80"), c.shape);  // trimmed
  }
  // The input must be exactly one known symbol after trimming. Two symbols, a symbol with a tail,
  // a look-alike letter and the filled forms U+25CF and U+25A0 give no shape.
  for (const std::string& bad : {std::string(), std::string(" "), std::string("o"), CIRCLE + CIRCLE,
                                 CIRCLE + "a", utf8(0x25CF), utf8(0x25A0)})
    EXPECT_EQ(shape_from_symbol(bad), std::nullopt) << ::testing::PrintToString(bad);

  // Reading is many to one but writing has a single form per shape: U+25EF reads as Circle, and
  // Circle is written as U+25CB. The symbol a document used at first is therefore not kept by the
  // shape value.
  EXPECT_EQ(utf8(shape_symbol(EncloseShape::Circle)), CIRCLE);
  EXPECT_EQ(utf8(shape_symbol(EncloseShape::Square)), SQUARE);
  EXPECT_EQ(utf8(shape_symbol(EncloseShape::Triangle)), TRIANGLE);
  EXPECT_EQ(utf8(shape_symbol(EncloseShape::Diamond)), DIAMOND);
}

TEST(EncloseShape, NamesTable) {
  struct Case {
    std::string name;
    std::optional<EncloseShape> shape;
  };
  // Outer white space and ASCII case are ignored, but the word must match whole: neither a longer
  // word nor a space inside it is accepted.
  const Case cases[] = {
      {"circle", EncloseShape::Circle}, {" Square\t", EncloseShape::Square}, {"TRIANGLE", EncloseShape::Triangle},
      {"dIaMoNd", EncloseShape::Diamond}, {"circles", std::nullopt},       {"", std::nullopt},
      {"ci rcle", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_shape(c.name), c.shape) << c.name;
}

TEST(EncloseStyle, NamesTable) {
  struct Case {
    std::string name;
    std::optional<EncloseStyle> style;
  };
  // An unknown or empty name yields no style here. Enclosure::parse differs: an unrecognised style
  // suffix there still gives Shrink.
  const Case cases[] = {
      {"shrink", EncloseStyle::Shrink}, {" Enlarge ", EncloseStyle::Enlarge}, {"ENLARGE", EncloseStyle::Enlarge},
      {"big", std::nullopt},            {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_style(c.name), c.style) << c.name;
}

TEST(Enclosure, WritesInstructions) {
  Enclosure e{"a,b", EncloseStyle::Shrink, EncloseShape::Circle};
  // The comma of the text is written as "\," because a bare one would split the text into two
  // arguments. word_instr() leaves the style out, so its result stays the same after the switch to
  // Enlarge below; only instr() adds the suffix.
  EXPECT_EQ(e.word_instr(), "eq \\o\\ac(" + CIRCLE + ",a\\,b)");
  EXPECT_EQ(e.instr(), e.word_instr());
  e.style = EncloseStyle::Enlarge;
  EXPECT_EQ(e.word_instr(), "eq \\o\\ac(" + CIRCLE + ",a\\,b)");
  EXPECT_EQ(e.instr(), "eq \\o\\ac(" + CIRCLE + ",a\\,b) \\* enlarge");

  // Parentheses, comma, semicolon and backslash get a backslash in front, while square brackets
  // pass unchanged.
  const Enclosure all{"()[],;\\x", EncloseStyle::Shrink, EncloseShape::Diamond};
  EXPECT_EQ(all.instr(), "eq \\o\\ac(" + DIAMOND + ",\\(\\)[]\\,\\;\\\\x)");
}

TEST(Enclosure, RoundTripsThroughParse) {
  // Texts that break if writing and reading disagree: separators, unbalanced parentheses, lone
  // backslashes, blanks at the ends, and "\s", which would be read as a switch if its backslash
  // were not escaped. With 4 shapes and 2 styles this makes 14 * 4 * 2 = 112 round trips.
  const std::string texts[] = {"A", "1", "ab", "a,b", "(x)", "a;b", "\\", "x\\y", "1)", "((", KANJI,
                               " a ", "\\s", "a\\(b"};
  for (const std::string& text : texts)
    for (EncloseShape shape :
         {EncloseShape::Circle, EncloseShape::Square, EncloseShape::Triangle, EncloseShape::Diamond})
      for (EncloseStyle style : {EncloseStyle::Shrink, EncloseStyle::Enlarge}) {
        const Enclosure e{text, style, shape};
        // A refused instruction gives an empty optional, which compares unequal to e, so it shows
        // up as an ordinary failure.
        EXPECT_EQ(Enclosure::parse(e.instr()), e) << e.instr();
      }
}

TEST(Enclosure, ParseTable) {
  struct Case {
    std::string instr;
    std::optional<Enclosure> out;
  };
  // A style suffix that is not matched exactly, through a double space or an extra word, does not
  // refuse the instruction but leaves it at Shrink. Alignment need not be "\ac", and ";" separates
  // as well as ",". When both arguments are symbols the first is taken as the shape and the second
  // becomes the text, so the order matters only in that case.
  const Case cases[] = {
      // A symbol written second is recognised too.
      {"eq \\o\\ac(A," + CIRCLE + ")", Enclosure{"A", EncloseStyle::Shrink, EncloseShape::Circle}},
      {"EQ \\O\\AR(" + utf8(0x25A2) + ";7)", Enclosure{"7", EncloseStyle::Shrink, EncloseShape::Square}},
      // The text is held untrimmed; the symbol argument is trimmed.
      {"eq \\o\\ac( " + TRIANGLE + " , x )", Enclosure{" x ", EncloseStyle::Shrink, EncloseShape::Triangle}},
      // Style: exactly "\* enlarge" after the last ")", trimmed, ASCII case ignored.
      {"eq \\o\\ac(" + CIRCLE + ",a) \\* ENLARGE ", Enclosure{"a", EncloseStyle::Enlarge, EncloseShape::Circle}},
      {"eq \\o\\ac(" + CIRCLE + ",a)\\* enlarge", Enclosure{"a", EncloseStyle::Enlarge, EncloseShape::Circle}},
      {"eq \\o\\ac(" + CIRCLE + ",a) \\*  enlarge", Enclosure{"a", EncloseStyle::Shrink, EncloseShape::Circle}},
      {"eq \\o\\ac(" + CIRCLE + ",a) \\* enlarge x", Enclosure{"a", EncloseStyle::Shrink, EncloseShape::Circle}},
      {"eq \\o\\ac(" + CIRCLE + ",a) \\* shrink", Enclosure{"a", EncloseStyle::Shrink, EncloseShape::Circle}},
      // Refused: three arguments, a blank text, no symbol, one argument, not an overstrike.
      {"eq \\o\\ac(" + CIRCLE + ",a,b)", std::nullopt},
      {"eq \\o\\ac(" + CIRCLE + ", \t)", std::nullopt},
      {"eq \\o\\ac(" + CIRCLE + ",)", std::nullopt},
      {"eq \\o\\ac(a,b)", std::nullopt},
      {"eq \\o\\ac(" + CIRCLE + ")", std::nullopt},
      {"eq \\o\\ac(" + CIRCLE + "," + CIRCLE + ")",
       Enclosure{CIRCLE, EncloseStyle::Shrink, EncloseShape::Circle}},
      {"eq \\s\\up5(" + CIRCLE + ",a)", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Enclosure::parse(c.instr), c.out) << c.instr;
}

// Covers the general form beneath an enclosure: the word "eq", the "\o" switch, optional alignment
// switches and one parenthesised argument list. The result holds argument texts that are already
// unescaped.
TEST(ParseOverstrike, Table) {
  using Args = std::vector<std::string>;
  struct Case {
    std::string instr;
    std::optional<Overstrike> out;
  };
  // Without an alignment switch the result is Center. Inner parentheses protect separators and are
  // then dropped: "((a,b),c)" has its only top-level comma before c, giving "a,b" and "c". Empty
  // arguments are kept, so "(a,)" has two. A list that is never closed is refused, whereas text
  // after the closing parenthesis is ignored. In the row with the ideographic space the literal is
  // split in two because the E of "Eq" would otherwise be read as one more hex digit of the
  // escape.
  const Case cases[] = {
      {"EQ \\O\\AR(x)", Overstrike{Args{"x"}, Align::Right}},
      {"eq\\o(a;b)", Overstrike{Args{"a", "b"}, Align::Center}},
      {"equation \\o(a)", std::nullopt},
      {"e \\o(a)", std::nullopt},
      {"eq", std::nullopt},
      {"eq ", std::nullopt},
      {"eq x(a)", std::nullopt},
      {"eq \\s(a)", std::nullopt},
      {"eq \\o", std::nullopt},
      {"eq \\o(", std::nullopt},
      {"eq \\o(a,b", std::nullopt},
      {"eq \\o(a\\)", std::nullopt},       // an escaped ")" does not close
      {"eq \\o(a\\", std::nullopt},
      {"eq \\o x(a)", std::nullopt},
      {"eq \\o\\ax(a)", std::nullopt},     // unknown switch
      {"eq \\o\\bc(a)", std::nullopt},
      {"eq \\o\\a", std::nullopt},         // switch cut short
      {"eq \\o\\al", std::nullopt},        // nothing after the switch
      {"eq \\o()", Overstrike{Args{""}, Align::Center}},
      {"eq \\o(a,)", Overstrike{Args{"a", ""}, Align::Center}},
      {"eq \\o\\al(x)", Overstrike{Args{"x"}, Align::Left}},
      {"eq \\o\\AC(x)", Overstrike{Args{"x"}, Align::Center}},
      {"eq \\o\\al\\ar(x)", Overstrike{Args{"x"}, Align::Right}},  // the last switch counts
      {"eq \\o \\ar  \\al (x)", Overstrike{Args{"x"}, Align::Left}},
      {"  \xE3\x80\x80" "Eq\t\\o(x) trailing ) text", Overstrike{Args{"x"}, Align::Center}},
      {"eq \\o((a,b),c)", Overstrike{Args{"a,b", "c"}, Align::Center}},
      {"eq \\o(a\\,b;c\\;d)", Overstrike{Args{"a,b", "c;d"}, Align::Center}},
      {"eq \\o(\\s\\up5(x),y)", Overstrike{Args{"x", "y"}, Align::Center}},
      {"eq \\o(" + KANJI + "," + CIRCLE + ")", Overstrike{Args{KANJI, CIRCLE}, Align::Center}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_overstrike(c.instr), c.out) << c.instr;
}

TEST(ParseOverstrike, KeepsTheFirstSixteenArguments) {
  std::string instr = "eq \\o(";
  std::vector<std::string> want;
  // Builds a0,a1;a2,a3;... so that both separators count towards one limit. Arguments a16 to a19
  // are dropped, and the instruction is still accepted.
  for (int i = 0; i < 20; ++i) {
    if (i > 0) instr += (i % 2) ? "," : ";";
    instr += "a" + std::to_string(i);
    if (i < 16) want.push_back("a" + std::to_string(i));
  }
  instr += ")";
  const auto o = parse_overstrike(instr);
  // An assertion that stops the test, since the lines below dereference the optional.
  ASSERT_TRUE(o.has_value());
  EXPECT_EQ(o->args, want);
  EXPECT_EQ(o->args.size(), Overstrike::MAX_ARGS);
}

TEST(ArgText, Table) {
  struct Case {
    std::string raw, out;
  };
  const Case cases[] = {
      {"x", "x"},
      {"\\s\\up5(x)", "x"},
      {"\\(", "("},
      {"\\)", ")"},
      {"\\,", ","},
      {"\\;", ";"},
      {"\\\\", "\\"},
      {"\\*", "*"},
      {"(a)", "a"},
      {"a\\", "a"},
      {"\\", ""},
      {"\\up -1.5x", "x"},
      {"\\s \\up 12(y)z", "yz"},
      {"\\fo5 a", " a"},                   // letters, spaces, digits: the space after the digits stays
      {"\\x1y", "y"},
      {"\\" + KANJI, KANJI},               // a switch without letters: the character stays
      {"a b", "a b"},
  };
  for (const Case& c : cases) EXPECT_EQ(arg_text(c.raw), c.out) << c.raw;
}

TEST(FitsEnclosure, Table) {
  struct Case {
    std::string text;
    bool fits;
  };
  // One character of either width fits, two fit only if both are narrow, and three never do. Rows
  // of the form utf8(x) + "a" use this to probe the width of x: the pair fits exactly when x
  // counts as narrow, whereas x alone would fit either way. Controls and the object anchor are
  // refused even where the length would do.
  const Case cases[] = {
      {KANJI, true},
      {"ab", true},
      {"1", true},
      {KANJI + KANJI2, false},
      {"a" + KANJI, false},
      {"abc", false},
      {"", false},
      {"\t", false},
      {"a\n", false},
      {"\x7F", false},
      {"a\xC2\x85", false},           // U+0085, a C1 control
      {"\xEF\xBF\xBC", false},        // U+FFFC, an object anchor
      {"\xC2\xA0", true},             // U+00A0 is not a control
      {utf8(0x1100) + "a", false},
      {utf8(0x1160) + "a", true},     // just past the Hangul Jamo range
      {utf8(0xAC00) + "a", false},
      {utf8(0xFF01) + "a", false},
      {utf8(0xFF61) + "a", true},     // halfwidth forms are not wide
      {utf8(0x20000) + "a", false},
      {utf8(0x3FFFE) + "a", true},
      {utf8(0x1F600) + "a", true},    // not in the wide list
  };
  for (const Case& c : cases) EXPECT_EQ(fits_enclosure(c.text), c.fits) << ::testing::PrintToString(c.text);
}

}  // namespace
