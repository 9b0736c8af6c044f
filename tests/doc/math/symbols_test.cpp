// The control words of the equation editor and the mathematical forms of
// letters and digits, checked by hand and against Unicode's own names.
#include "doc/math/math_symbols.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace brivel::doc {
namespace {

// The counts tie together: with no character used more than twice, 324 names and 16 shared
// characters mean 308 distinct characters. Adding a name for a new character changes only the
// first number; adding a second name for a known one changes both.
TEST(MathSymbols, TableHoldsUniqueNamesAndSixteenSharedCharacters) {
  auto t = math_symbols::table();
  // A fatal check, so that front() and back() below are not called on an empty table.
  ASSERT_EQ(t.size(), 324u);
  std::set<std::string_view> names;
  std::map<char32_t, int> uses;
  for (const auto& s : t) {
    EXPECT_TRUE(names.insert(s.name).second) << s.name;
    ++uses[s.chr];
  }
  int shared = 0;
  for (auto [c, n] : uses) {
    // A character with three names would fail here and also drop out of the shared count, which
    // takes only pairs.
    EXPECT_LE(n, 2);
    if (n == 2) ++shared;
  }
  EXPECT_EQ(shared, 16);
  EXPECT_EQ(t.front().name, "alpha");
  EXPECT_EQ(t.back().name, "hvec");
}

// Names match whole and by case, so "ALPHA" and "alpha2" give nothing. The prefixes double, script
// and fraktur take exactly one ASCII letter, and double also takes a digit. Letters run on from
// the first of their alphabet: double-struck a is U+1D552, so doublez is U+1D552 + 25 = U+1D56B.
// Letters kept among the Letterlike Symbols, such as doubleC at U+2102 or scriptB at U+212C, lie
// outside that run.
TEST(MathSymbols, LooksUpNamesExactlyAndWithAlphabetPrefixes) {
  struct Case {
    const char* name;
    std::optional<char32_t> chr;
  } cases[] = {
      {"alpha", U'\u03B1'},     {"Alpha", U'\u0391'},     {"ALPHA", std::nullopt}, {"", std::nullopt},
      {"leq", U'\u2264'},       {"le", U'\u2264'},        {"over", U'/'},          {"sum", U'\u2211'},
      {"epsilon", U'\u03F5'},   {"varepsilon", U'\u03B5'}, {"phi", U'\u03D5'},     {"varphi", U'\u03C6'},
      {"imath", U'\u0131'},     {"hat", U'\u0302'},       {"begin", U'\u3016'},    {"placeholder", U'\u2B1A'},
      {"doubleR", U'\u211D'},   {"doublez", U'\U0001D56B'}, {"double1", U'\U0001D7D9'},
      {"doubleC", U'\u2102'},   {"doubleA", U'\U0001D538'}, {"double0", U'\U0001D7D8'},
      {"scriptL", U'\u2112'},   {"scripta", U'\U0001D4B6'}, {"scriptB", U'\u212C'}, {"scriptb", U'\U0001D4B7'},
      {"frakturg", U'\U0001D524'}, {"frakturZ", U'\u2128'},
      {"script1", std::nullopt}, {"fraktur7", std::nullopt}, {"double", std::nullopt},
      {"doubleRR", std::nullopt}, {"Doubler", std::nullopt}, {"double\xCE\xB1", std::nullopt},
      {"alpha2", std::nullopt},
  };
  // Both sides are optionals, so an unknown name has to give an empty result; a zero character
  // would not match.
  for (const Case& c : cases) EXPECT_EQ(math_symbols::symbol(c.name), c.chr) << c.name;
}

// There are 16 rows, as many as the shared characters counted in the table test. The list fixes
// which name wins: "leq" and "le" both look up U+2264, yet "le" is the one that comes back.
TEST(MathSymbols, NameOfGivesTheFirstOfTwoNames) {
  struct Case {
    char32_t chr;
    const char* first;
  } cases[] = {
      {U'\u2264', "le"},   {U'\u2265', "ge"},     {U'\u2260', "ne"},          {U'\u22A5', "perp"},
      {U'\u2192', "rightarrow"}, {U'\u2190', "leftarrow"}, {U'\u27F9', "Longrightarrow"},
      {U'\u27FA', "Longleftrightarrow"}, {U'\u2016', "Vert"}, {U'\u00AC', "neg"}, {U'\u2205', "emptyset"},
      {U'\u25A1', "square"}, {U'\u25A0', "blacksquare"}, {U'\u2026', "ldots"}, {U'\u2003', "quad"},
      {U'\u2592', "of"},
  };
  for (const Case& c : cases) EXPECT_EQ(math_symbols::name_of(c.chr), c.first);
  EXPECT_EQ(math_symbols::name_of(U'x'), std::nullopt);
  // Every name leads back to a character whose first name leads to it too.
  for (const auto& s : math_symbols::table()) {
    auto first = math_symbols::name_of(s.chr);
    ASSERT_TRUE(first);
    // Characters are compared rather than names, because a second name does not come back as
    // itself: "leq" gives U+2264, that gives "le", and "le" gives U+2264 again.
    EXPECT_EQ(math_symbols::symbol(*first), s.chr);
  }
}

// The arguments are the character, bold, italic and the alphabet. A character without a form for
// the request comes back unchanged, as the digit 3 does in script.
TEST(MathAlnum, MapsLettersDigitsAndGreekByAlphabetAndWeight) {
  using math::math_alnum;
  // Italic small h would fall at U+1D455, right after g at U+1D454, but Unicode keeps that place
  // reserved and uses the Planck constant sign U+210E.
  EXPECT_EQ(math_alnum(U'h', false, true, MScr::Roman), U'\u210E');
  EXPECT_EQ(math_alnum(U'g', false, true, MScr::Roman), U'\U0001D454');
  EXPECT_EQ(math_alnum(U'h', true, true, MScr::Roman), U'\U0001D489');
  EXPECT_EQ(math_alnum(U'A', false, false, MScr::Roman), U'A');
  EXPECT_EQ(math_alnum(U'A', true, false, MScr::Roman), U'\U0001D400');
  EXPECT_EQ(math_alnum(U'B', true, false, MScr::Script), U'\U0001D4D1');  // bold script has no holes
  EXPECT_EQ(math_alnum(U'B', false, true, MScr::Script), U'\u212C');      // italic is ignored
  EXPECT_EQ(math_alnum(U'R', true, true, MScr::DoubleStruck), U'\u211D');
  EXPECT_EQ(math_alnum(U'a', false, true, MScr::SansSerif), U'\U0001D622');
  EXPECT_EQ(math_alnum(U'z', true, true, MScr::Monospace), U'\U0001D6A3');
  // Digits.
  EXPECT_EQ(math_alnum(U'7', false, true, MScr::Roman), U'7');
  // Bold digits start at U+1D7CE, so 7 is U+1D7CE + 7 = U+1D7D5.
  EXPECT_EQ(math_alnum(U'7', true, false, MScr::Roman), U'\U0001D7D5');
  EXPECT_EQ(math_alnum(U'3', false, false, MScr::Script), U'3');
  EXPECT_EQ(math_alnum(U'0', false, false, MScr::SansSerif), U'\U0001D7E2');
  // The bold sans-serif digits follow the ten plain ones: U+1D7E2 + 10 = U+1D7EC.
  EXPECT_EQ(math_alnum(U'0', true, false, MScr::SansSerif), U'\U0001D7EC');
  EXPECT_EQ(math_alnum(U'9', false, false, MScr::Monospace), U'\U0001D7FF');
  // Greek.
  EXPECT_EQ(math_alnum(U'\u03F5', true, false, MScr::Roman), U'\u03F5');
  EXPECT_EQ(math_alnum(U'\u03F5', true, true, MScr::Roman), U'\U0001D750');
  EXPECT_EQ(math_alnum(U'\u2202', false, true, MScr::Roman), U'\U0001D715');
  EXPECT_EQ(math_alnum(U'\u03B1', false, false, MScr::Roman), U'\u03B1');
  // Greek has no script form, so the alpha stays as it is and does not fall back to the Roman bold
  // one.
  EXPECT_EQ(math_alnum(U'\u03B1', true, false, MScr::Script), U'\u03B1');
  // Omega is 24 places after Alpha in Greek and in the bold run alike: U+1D6A8 + 24 = U+1D6C0.
  EXPECT_EQ(math_alnum(U'\u03A9', true, false, MScr::Roman), U'\U0001D6C0');
  // U+03A2 is an unassigned gap between Rho and Sigma. Counting on from Alpha would take it to
  // U+1D6B9, the bold theta symbol, so it has to be left out of the run.
  EXPECT_EQ(math_alnum(U'\u03A2', true, false, MScr::Roman), U'\u03A2');
  for (char32_t c : {U'\u03F4', U'\u2207', U'\u0131', U'\u0237', U'\u03DD', U'\u00E9'}) {
    EXPECT_EQ(math_alnum(c, true, true, MScr::Roman), c);
  }
}

// UnicodeData.txt from Debian's unicode-data: code point → name.
constexpr const char* UNICODE_DATA_FILE = "/usr/share/unicode/UnicodeData.txt";

// Gives nullopt when the file cannot be opened, which lets the tests skip instead of fail. A line
// such as "0041;LATIN CAPITAL LETTER A;Lu;..." has its first semicolon at 4 and gives the key 0x41
// with the text up to the second one.
std::optional<std::map<char32_t, std::string>> read_unicode_names() {
  std::ifstream in(UNICODE_DATA_FILE);
  if (!in) return std::nullopt;
  std::map<char32_t, std::string> names;
  for (std::string line; std::getline(in, line);) {
    size_t semi = line.find(';');
    if (semi == std::string::npos) continue;
    // Without a second semicolon semi2 is npos and the length below becomes very large; substr()
    // then stops at the end of the line.
    size_t semi2 = line.find(';', semi + 1);
    names[static_cast<char32_t>(std::stoul(line.substr(0, semi), nullptr, 16))] =
        line.substr(semi + 1, semi2 - semi - 1);
  }
  return names;
}

// Expects an ASCII letter or digit, since whatever is not a letter becomes an index into the ten
// digit names. 'q' gives "SMALL Q" and '7' gives "DIGIT SEVEN".
std::string letter_name(char32_t c) {
  if (c >= U'A' && c <= U'Z') return std::string("CAPITAL ") + static_cast<char>(c);
  if (c >= U'a' && c <= U'z') return std::string("SMALL ") + static_cast<char>(c - U'a' + U'A');
  static const char* DIGITS[] = {"ZERO", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE"};
  return std::string("DIGIT ") + DIGITS[c - U'0'];
}

// Every mapped letter and digit is a character that Unicode names for the
// same letter in the expected alphabet and weight.
TEST(MathAlnum, AgreesWithUnicodeNames) {
  auto names = read_unicode_names();
  if (!names) GTEST_SKIP() << UNICODE_DATA_FILE << " is missing (install unicode-data)";
  struct Alphabet {
    MScr scr;
    const char* word;  // in the character names
  } alphabets[] = {{MScr::Roman, ""},           {MScr::Script, "SCRIPT "},        {MScr::Fraktur, "FRAKTUR "},
                   {MScr::DoubleStruck, "DOUBLE-STRUCK "}, {MScr::SansSerif, "SANS-SERIF "}, {MScr::Monospace, "MONOSPACE "}};
  std::string chars;
  for (char c = 'A'; c <= 'Z'; ++c) chars += c;
  for (char c = 'a'; c <= 'z'; ++c) chars += c;
  for (char c = '0'; c <= '9'; ++c) chars += c;
  int checked = 0;
  for (const Alphabet& a : alphabets) {
    // The two low bits of w run through the weights: 0 plain, 1 bold, 2 italic, 3 bold italic.
    for (int w = 0; w < 4; ++w) {
      bool bold = w & 1, italic = w & 2;
      for (char ch : chars) {
        char32_t c = static_cast<unsigned char>(ch);
        char32_t m = math::math_alnum(c, bold, italic, a.scr);
        // Unchanged characters, such as upright Roman letters or script digits, have no new name
        // to look up and are not counted.
        if (m == c) continue;
        // In the Mathematical Alphanumeric Symbols block, or a Letterlike
        // Symbols character standing in for one of its holes.
        EXPECT_TRUE((m >= 0x1D400 && m <= 0x1D7FF) || (m >= 0x2100 && m <= 0x214F)) << static_cast<uint32_t>(m);
        auto it = names->find(m);
        ASSERT_NE(it, names->end()) << "U+" << std::hex << static_cast<uint32_t>(m) << " is unassigned";
        const std::string& name = it->second;
        // This name holds neither the letter nor an alphabet, so the checks below would fail on
        // it; it is counted here and passed over.
        if (m == U'\u210E') {
          EXPECT_EQ(name, "PLANCK CONSTANT");
          ++checked;
          continue;
        }
        // The name holds the letter, the alphabet, and bold/italic where the
        // alphabet has them (script, fraktur and the others ignore italic).
        std::string letter = letter_name(c);
        if (c >= U'0' && c <= U'9') {
          EXPECT_NE(name.find(letter), std::string::npos) << name;
        } else {
          bool small = c >= U'a';
          char upper = static_cast<char>(small ? c - U'a' + U'A' : c);
          // The space makes the letter a word of its own: for 'b' the name has to end in " B", as
          // in MATHEMATICAL BOLD SMALL B.
          EXPECT_TRUE(name.ends_with(std::string(" ") + upper)) << name;
          EXPECT_NE(name.find(small ? "SMALL" : "CAPITAL"), std::string::npos) << name;
        }
        if (*a.word != '\0') {
          // Fraktur letters that fill a gap are named differently: C is U+212D, BLACK-LETTER
          // CAPITAL C.
          bool black_letter = a.scr == MScr::Fraktur && name.starts_with("BLACK-LETTER ");
          EXPECT_TRUE(black_letter || name.find(a.word) != std::string::npos) << name;
        }
        bool has_bold = bold && (a.scr == MScr::Roman || a.scr == MScr::Script || a.scr == MScr::Fraktur ||
                                 a.scr == MScr::SansSerif);
        // Digits come before 'A' in ASCII, so the comparison leaves them out; they have no italic
        // forms.
        bool has_italic = italic && c >= U'A' && (a.scr == MScr::Roman || a.scr == MScr::SansSerif);
        // Compared as two booleans, so a missing BOLD and an unwanted one both fail.
        EXPECT_EQ(name.find("BOLD") != std::string::npos, has_bold) << name;
        if (m >= 0x1D400) {
          EXPECT_EQ(name.find("ITALIC") != std::string::npos, has_italic) << name;
        }
        ++checked;
      }
    }
  }
  // Six alphabets, four weights and 62 characters make 1488 lookups. The floor catches a mapping
  // that returns its input, which would otherwise skip the checks above and pass.
  EXPECT_GT(checked, 1000);
  // Greek: bold, italic and bold italic forms of alpha and Omega.
  EXPECT_EQ((*names)[math::math_alnum(U'\u03B1', true, false, MScr::Roman)], "MATHEMATICAL BOLD SMALL ALPHA");
  // The map's operator[] gives an empty string for a code point it does not hold, so an unassigned
  // result shows up as a differing name.
  EXPECT_EQ((*names)[math::math_alnum(U'\u03A9', false, true, MScr::Roman)], "MATHEMATICAL ITALIC CAPITAL OMEGA");
  EXPECT_EQ((*names)[math::math_alnum(U'\u03D1', true, true, MScr::Roman)], "MATHEMATICAL BOLD ITALIC THETA SYMBOL");
  EXPECT_EQ((*names)[math::math_alnum(U'\u2202', true, true, MScr::Roman)],
            "MATHEMATICAL BOLD ITALIC PARTIAL DIFFERENTIAL");
}

// The table's characters are the ones their names describe in Unicode.
TEST(MathSymbols, AgreeWithUnicodeNames) {
  auto names = read_unicode_names();
  if (!names) GTEST_SKIP() << UNICODE_DATA_FILE << " is missing (install unicode-data)";
  struct Case {
    const char* name;
    const char* unicode;
  } cases[] = {
      {"alpha", "GREEK SMALL LETTER ALPHA"},          {"epsilon", "GREEK LUNATE EPSILON SYMBOL"},
      {"vartheta", "GREEK THETA SYMBOL"},             {"varsigma", "GREEK SMALL LETTER FINAL SIGMA"},
      {"phi", "GREEK PHI SYMBOL"},                    {"Omega", "GREEK CAPITAL LETTER OMEGA"},
      {"digamma", "GREEK SMALL LETTER DIGAMMA"},      {"pm", "PLUS-MINUS SIGN"},
      {"cdot", "DOT OPERATOR"},                       {"amalg", "AMALGAMATION OR COPRODUCT"},
      {"le", "LESS-THAN OR EQUAL TO"},                {"coloneq", "COLON EQUALS"},
      {"defeq", "EQUAL TO BY DEFINITION"},            {"nsubseteq", "NEITHER A SUBSET OF NOR EQUAL TO"},
      {"mapsto", "RIGHTWARDS ARROW FROM BAR"},        {"longmapsto", "LONG RIGHTWARDS ARROW FROM BAR"},
      {"rightleftharpoons", "RIGHTWARDS HARPOON OVER LEFTWARDS HARPOON"},
      {"sum", "N-ARY SUMMATION"},                     {"oiiint", "VOLUME INTEGRAL"},
      {"bigsqcup", "N-ARY SQUARE UNION OPERATOR"},    {"langle", "MATHEMATICAL LEFT ANGLE BRACKET"},
      {"lbbrack", "MATHEMATICAL LEFT WHITE SQUARE BRACKET"}, {"hbar", "PLANCK CONSTANT OVER TWO PI"},
      {"Re", "BLACK-LETTER CAPITAL R"},               {"qed", "END OF PROOF"},
      {"adots", "UP RIGHT DIAGONAL ELLIPSIS"},        {"dd", "DOUBLE-STRUCK ITALIC SMALL D"},
      {"Angstrom", "LATIN CAPITAL LETTER A WITH RING ABOVE"}, {"medsp", "MEDIUM MATHEMATICAL SPACE"},
      {"of", "MEDIUM SHADE"},                         {"funcapply", "FUNCTION APPLICATION"},
      {"phantom", "WHITE CONCAVE-SIDED DIAMOND"},     {"underbrace", "BOTTOM CURLY BRACKET"},
      {"begin", "LEFT WHITE LENTICULAR BRACKET"},     {"left", "BOX DRAWINGS LIGHT VERTICAL AND RIGHT"},
      {"placeholder", "DOTTED SQUARE"},               {"hat", "COMBINING CIRCUMFLEX ACCENT"},
      {"Bar", "COMBINING DOUBLE OVERLINE"},           {"tvec", "COMBINING LEFT RIGHT ARROW ABOVE"},
      {"hvec", "COMBINING RIGHT HARPOON ABOVE"},
  };
  for (const Case& c : cases) {
    auto chr = math_symbols::symbol(c.name);
    // Fatal because the next line dereferences chr.
    ASSERT_TRUE(chr) << c.name;
    EXPECT_EQ((*names)[*chr], c.unicode) << c.name;
  }
  // Every character of the table is an assigned character.
  for (const auto& s : math_symbols::table()) EXPECT_TRUE(names->contains(s.chr)) << s.name;
}

}  // namespace
}  // namespace brivel::doc
