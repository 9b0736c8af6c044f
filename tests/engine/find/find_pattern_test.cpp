// The Find what compiler and the Replace with pieces, as tables of texts.

#include "engine/cmd/find_pattern/find_pattern.h"
#include "engine/cmd/find_pattern/regex.h"

#include <gtest/gtest.h>

namespace brivel::engine::cmd::find_pattern {
namespace {

Options wild() {
  Options o;
  o.wildcards = true;
  return o;
}

// Puts the whole result into one string so a table row can state it: the pattern, then " /i" when
// case is ignored and " /p" when a match may span paragraphs, or "error: " and the message.
std::string compiled(std::string_view text, const Options& o) {
  auto c = compile(text, o);
  if (!c) return "error: " + c.error();
  return c->pattern + (c->case_insensitive ? " /i" : "") + (c->spans_paragraphs ? " /p" : "");
}

TEST(FindPattern, Translations) {
  // The defaults: `^` codes are understood and case is ignored, hence the " /i" in most rows
  // below.
  Options plain;
  Options match_case;
  match_case.match_case = true;
  Options whole;
  whole.whole_word = true;
  Options prefix;
  prefix.match_prefix = true;
  Options suffix;
  suffix.match_suffix = true;
  Options both = prefix;
  both.match_suffix = true;
  // The user's expression passes through unchanged, `^p` included. The group around it makes both
  // word edges apply to all of it; without one, `a|b` would get one edge on each side.
  Options regex;
  regex.regex = true;
  regex.whole_word = true;
  Options literal;
  literal.special = false;
  // With `special` off, wildcards and whole word have no effect on the pattern: `^p?` is plain
  // text without edges. Wildcards still make the search heed case, so " /i" is absent.
  Options literal_wild = literal;
  literal_wild.wildcards = true;
  literal_wild.whole_word = true;
  // Ignored characters are dropped from the search text and allowed between the remaining ones:
  // "e.g." becomes e, a gap, g. A text of nothing but punctuation leaves an empty pattern.
  Options punct_space;
  punct_space.ignore_punct = true;
  punct_space.ignore_space = true;
  Options space;
  space.ignore_space = true;
  // Whole word adds no edges to a wildcard search: `lo@` gives just `lo+`.
  Options wild_word = wild();
  wild_word.whole_word = true;
  struct Case {
    const char* text;
    Options options;
    const char* expected;
  };
  const Case cases[] = {
      {"a.b", plain, "a\\.b /i"},
      {"a.b", match_case, "a\\.b"},
      {"cat", whole, "\\b(?:cat)\\b /i"},
      {"cat", prefix, "\\b(?:cat) /i"},
      {"cat", suffix, "(?:cat)\\b /i"},
      {"cat", both, "\\b(?:cat)\\b /i"},
      {"a.^p", regex, "\\b(?:a.^p)\\b /i"},
      {"^p?", literal, "\\^p\\? /i"},
      {"^p?", literal_wild, "\\^p\\?"},
      {"^p^p", plain, "\\r\\r /i /p"},
      {"^b", plain, "\\x{1D} /i /p"},
      {"^013", plain, "\\r /i /p"},
      {"^P", plain, "\\^P /i"},
      {"^#^$^?^w", plain, "[0-9]\\p{L}[^\\r\\x{1D}][ \\t\\x{A0}]+ /i"},
      {"^u8212", plain, "— /i"},
      {"^0151", plain, "\\^0151 /i"},
      {"^10", plain, "\\^10 /i"},
      {"^0009^11^12^14^30^31", plain, "\\t\\n\\x{C}\\x{E}\u2011\u00ad /i"},
      {"^", plain, "\\^ /i"},
      {"e.g.", punct_space, "e[\\p{P} \\t\\x{A0}]*g /i"},
      {"a b", space, "a[ \\t\\x{A0}]*b /i"},
      {"..", punct_space, " /i"},
      {"c?t", wild(), "c[^\\r\\x{1D}]t"},
      {"a*b", wild(), "a[^\\r\\x{1D}]*?b"},
      {"<(s*)>", wild(), "\\b{start}(s[^\\r\\x{1D}]*?)\\b{end}"},
      {"lo@", wild_word, "lo+"},
      {"[!a-c]", wild(), "[^\\r\\x{1D}a-c]"},
      {"[a\\-]", wild(), "[a\\-]"},
      {"[x-x]", wild(), "[x-x]"},
      {"a{,5}", wild(), "a{0,5}"},
      {"a{,}", wild(), "a{0,}"},
      {"a{2;3}", wild(), "a{2,3}"},
      {"a{ +2 }", wild(), "a{2}"},
      {"a{1000}", wild(), "a{1000}"},
      {"a\\*\\", wild(), "a\\*\\\\"},
      {"^p^", wild(), "\\r\\^ /p"},
      {"^x", wild(), "\\^x"},
      {"A", wild(), "A"},
  };
  for (const Case& c : cases) EXPECT_EQ(compiled(c.text, c.options), c.expected) << c.text;
}

TEST(FindPattern, Errors) {
  struct Case {
    std::string text;
    const char* expected;
  };
  // These sit next to rows that compile above: `a{1000}` is accepted and `a{1001}` is not, `[x-x]`
  // is a range and `[z-a]` is not.
  const Case cases[] = {
      {"[abc", "a [ needs a closing ]"},
      {"[]", "[ ] needs at least one character"},
      {"[!]", "[ ] needs at least one character"},
      {"[z-a]", "[z-a] is not in ascending order"},
      {"a{2", "a { needs a closing }"},
      {"a{1001}", "counts go up to 1000"},
      {"a{3,2}", "{3,2} is not a valid count"},
      {"a{}", "{} is not a valid count"},
      {"a{x}", "{x} is not a valid count"},
      {"a{1,y}", "{1,y} is not a valid count"},
      {"(a)\\1", "back-references (\\1) work in Replace with, not in Find what"},
      {std::string(1025, 'a'), "the Find what text is longer than 1024 characters"},
  };
  for (const Case& c : cases) EXPECT_EQ(compiled(c.text, wild()), std::string("error: ") + c.expected) << c.text;
  // The limit counts characters, not bytes.
  std::string accents;
  // This letter takes two bytes in UTF-8, so the text has 2048 bytes but exactly 1024 characters,
  // the most that is allowed.
  for (int k = 0; k < 1024; ++k) accents += "é";
  EXPECT_TRUE(compile(accents, Options{}));
}

std::string replaced(std::string_view with, const Options& o, std::string_view matched = "m\x1Dx",
                     std::string_view clipboard = "c1\r\nc2\nc3") {
  // The first entry is what `\1` stands for. The empty one is a group that took no part in the
  // match and expands to nothing. The last literal is split because "\x1D3" would be read as a
  // single hex escape.
  const std::optional<std::string_view> groups[] = {"g1", std::nullopt, "g\x1D" "3"};
  return expand(parse_replace(with, o), matched, groups, clipboard);
}

TEST(FindPattern, Replacements) {
  Options regex;
  regex.regex = true;
  Options literal;
  literal.special = false;
  struct Case {
    const char* with;
    Options options;
    const char* expected;
  };
  // In the results, U+001D from the match or a group comes out as `\r`, and so does each line end
  // of the clipboard, with `\r\n` giving one and not two. A group number that does not exist, like
  // `\9`, gives nothing.
  const Case cases[] = {
      {"[^&]", Options{}, "[m\rx]"},
      {"^c", Options{}, "c1\rc2\rc3"},
      {"^p^t^l^s^^^%^v", Options{}, "\r\t\n\u00a0^\u00a7\u00b6"},
      {"^u8212^0151^10^", Options{}, "\u2014^0151^10^"},
      {"^#^w", Options{}, "^#^w"},
      {"\\1\\1", Options{}, "\\1\\1"},
      {"\\1-\\2-\\3-\\9\\x\\", wild(), "g1--g\r3-x\\"},
      {"^p^&", regex, "^p^&"},
      {"^p", literal, "^p"},
  };
  for (const Case& c : cases) EXPECT_EQ(replaced(c.with, c.options), c.expected) << c.with;
}

TEST(FindPattern, NumericCodes) {
  const std::u32string text = U"u65536x";
  auto code = numeric_code(text, 0);
  ASSERT_TRUE(code);
  EXPECT_EQ(code->ch, char32_t{65536});
  // `used` counts the `u` and its five digits but not the x, so the caller knows where the text
  // goes on.
  EXPECT_EQ(code->used, 6u);
  EXPECT_FALSE(numeric_code(U"u", 0));
  EXPECT_FALSE(numeric_code(U"0127", 0));
  EXPECT_FALSE(numeric_code(U"u55296", 0));  // a surrogate
  // Four digits at most: "^01234" is U+007B and a "4".
  auto four = numeric_code(U"01234", 0);
  ASSERT_TRUE(four);
  // The digits are decimal despite the leading zero: 0123 is 123, the code of `{`, where octal
  // would give 83.
  EXPECT_EQ(four->ch, U'{');
  EXPECT_EQ(four->used, 4u);
}

TEST(FindPattern, EngineStretchesAndWordEdges) {
  // In the middle, the first backslash escapes the second, so `b{end}` there is ordinary text and
  // must stay. The rewrite therefore has to step over escaped pairs and not just search for
  // `\b{end}`.
  EXPECT_EQ(rewrite_word_edges("\\b{start}a\\\\b{end}\\b{end}"), "\\b(?=\\w)a\\\\b{end}\\b(?<=\\w)");
  auto re = Regex::build("\\bab\\b", false);
  ASSERT_TRUE(re);
  // "ab" inside the stretch [2, 4) of "x ab" ... the boundary sees outside.
  auto m = re->find("x abc", 2, 4);
  // The result has two layers: the outer one says the search ran, the inner one whether it found
  // something. "No match" is thus a success holding nothing.
  ASSERT_TRUE(m);
  EXPECT_FALSE(*m) << "the word goes on past the stretch";
  auto lazy = Regex::build("a.*", false);
  ASSERT_TRUE(lazy);
  // `.*` takes all it can and would run to 4 in the full text; the end of the stretch has to stop
  // it at 2.
  auto cut = lazy->find("aaaa", 0, 2);
  ASSERT_TRUE(cut && *cut);
  EXPECT_EQ((*cut)->end, 2u) << "no match ends past the stretch";
  auto later = lazy->find("bbba", 0, 2);
  ASSERT_TRUE(later);
  EXPECT_FALSE(*later) << "no match starts past the stretch";
  auto bad = Regex::build("(a", false);
  ASSERT_FALSE(bad);
  // Only a part of the message is compared, which leaves the rest of its wording free.
  EXPECT_NE(bad.error().find("missing closing parenthesis"), std::string::npos) << bad.error();
}

}  // namespace
}  // namespace brivel::engine::cmd::find_pattern
