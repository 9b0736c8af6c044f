// Reading Hunspell affix and word texts, and the lookups on the result,
// over small dictionaries written here.

#include "proof/affix.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

namespace brivel::proof::affix {
namespace {

// A failed read is recorded but does not stop the test: the caller gets an empty dictionary and
// its own checks go on, so one bad text can show up as several failures.
AffixDict read_ok(std::string_view aff, std::string_view dic) {
  auto read = AffixDict::from_hunspell(aff, dic);
  EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().message);
  return read ? std::move(*read) : AffixDict();
}

// Success comes back as the text "(no error)", so refusals and accepted inputs can both be checked
// by one string comparison.
std::string read_error(std::string_view aff, std::string_view dic) {
  auto read = AffixDict::from_hunspell(aff, dic);
  return read ? std::string("(no error)") : read.error().message;
}

// Relies on word(i) being empty just past the last stem; the stems come out in the dictionary's
// own sorted order, not in the order of the word text.
std::vector<std::string> all_stems(const AffixDict& dict) {
  std::vector<std::string> out;
  for (size_t i = 0; dict.word(i); ++i) out.emplace_back(*dict.word(i));
  return out;
}

// A flag's position in `flags` is its bit number in every mask, so the tests need not hard-code
// the numbering. The shift is done in 64 bits because positions run up to 63. An unknown flag
// fails the test and gives 0, a mask that asks for nothing.
uint64_t bit(const AffixDict& dict, char32_t flag) {
  for (size_t i = 0; i < dict.flags.size(); ++i)
    if (dict.flags[i] == flag) return uint64_t{1} << i;
  ADD_FAILURE() << "no flag " << static_cast<uint32_t>(flag);
  return 0;
}

TEST(AffixRead, EmptyTextsGiveAnEmptyDictionaryWithTwoFreeSlots) {
  const AffixDict dict = read_ok("", "");
  EXPECT_EQ(dict.stem_count(), 0u);
  EXPECT_EQ(dict.stem_ends, std::vector<uint32_t>{0});
  // Even with no stems the table has two slots, both holding 0xFFFFFFFF, the mark of a free slot.
  // A probe for a missing word stops at such a slot.
  EXPECT_EQ(dict.stem_table, (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF}));
  EXPECT_EQ(dict.max_suffix_len, 0u);
  EXPECT_TRUE(dict.prefixes.empty());
  EXPECT_TRUE(dict.suffixes.empty());
  EXPECT_FALSE(dict.contains("a"));
  // The default value is the empty dictionary of a process without one.
  const AffixDict none;
  // Here there are no slots at all, not two free ones, so a lookup has to return before it indexes
  // the table.
  EXPECT_TRUE(none.stem_table.empty());
  EXPECT_FALSE(none.stem_flags("a"));
  EXPECT_FALSE(none.check("A"));
  // The empty prefix matches every stem, so getting nothing here means there are no stems.
  EXPECT_FALSE(none.stems_with_prefix("").next());
}

TEST(AffixRead, RefusalsNameTheLine) {
  struct Case {
    std::string aff;
    std::string dic;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"SET UTF-8\nTRY abc\nFLAG UTF-8\n", "", "line 3: FLAG UTF-8 is not supported (one-character flags only)"},
      {"# one\n\nFLAG long\n", "", "line 3: FLAG long is not supported (one-character flags only)"},
      {"FLAG\n", "", "line 1: FLAG  is not supported (one-character flags only)"},
      {"# 1\n\nKEY qwerty\nNOSUGGEST !\ncompoundflag X\nLANG pl\nNAME x\nWORDCHARS -\nCOMPOUNDFLAG X\n", "",
       "line 9: COMPOUNDFLAG is not supported"},
      {"SFX AB Y 1\n", "", "line 1: flag `AB` is not one character"},
      {"TRY a\nSFX\n", "", "line 2: flag `` is not one character"},
      {"SFX A Y\n", "", "line 1: short affix rule"},
      {"PFX A\n", "", "line 1: short affix rule"},
      {"SFX A 0 s/B [ab\n", "", "line 1: continuation classes are not supported"},
      {"SFX A Y 1\nSFX A 0 s [abc\n", "", "line 2: unclosed `[` in condition `[abc`"},
      {"SFX A 0 s a]\n", "", "line 1: stray `]` in condition `a]`"},
      {"SFX A Y 1\nSFX A 0 s [^]]\n", "", "line 2: stray `]` in condition `[^]]`"},
      // The first failing line wins, and the affix text before the words.
      {"AF 2\nFLAG long\n", "", "line 1: AF is not supported"},
      {"IGNORE x\n", "w/0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ!@#",
       "line 1: IGNORE is not supported"},
      // CR LF line ends.
      {"TRY a\r\nCIRCUMFIX X\r\n", "", "line 2: CIRCUMFIX is not supported"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_error(c.aff, c.dic), c.error) << c.aff;

  // The name alone decides the refusal, so each gets the same dummy value. FLAG is left out
  // because its message quotes the value.
  for (std::string_view name :
       {"AF", "AM", "ICONV", "OCONV", "IGNORE", "KEEPCASE", "CIRCUMFIX", "FULLSTRIP", "NEEDAFFIX", "PSEUDOROOT",
        "CHECKSHARPS", "COMPOUNDEND", "COMPOUNDMIN", "SUBSTANDARD", "COMPOUNDFLAG", "COMPOUNDRULE", "COMPOUNDBEGIN",
        "FORBIDDENWORD", "LEMMA_PRESENT", "COMPOUNDMIDDLE", "ONLYINCOMPOUND", "COMPLEXPREFIXES", "COMPOUNDPERMITFLAG"})
    EXPECT_EQ(read_error(std::string(name) + " x\n", ""), "line 1: " + std::string(name) + " is not supported");
  // Known and unknown directives that change no word are passed over.
  for (std::string_view name : {"SET", "KEY", "LANG", "NAME", "HOME", "WARN", "WORDCHARS", "NOSUGGEST", "FORBIDWARN",
                                "MAXCPDSUGS", "ONLYMAXDIFF", "NOSPLITSUGS", "MAXNGRAMSUGS", "SUGSWITHDOTS", "VERSION",
                                "Flag", "af"})
    EXPECT_EQ(read_error(std::string(name) + " x\n", "a\n"), "(no error)") << name;
}

// Both limits come from storage: a stem's flags are one 64-bit mask, and each stem refers to its
// mask by a 16-bit index.
TEST(AffixRead, AtMost64FlagsAnd65536FlagSets) {
  std::string dic;
  // Ten digits, 52 letters and two Polish letters make exactly 64, the largest count accepted.
  const std::u32string flags =
      U"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\u0105\u0119";  // 64
  std::string flag_text;
  // Only ASCII flags can be copied as single bytes; a cast to char would cut U+0105 down to 0x05.
  // The two others are appended below as UTF-8.
  for (char32_t c : flags) {
    if (c < 0x80) flag_text.push_back(static_cast<char>(c));
  }
  flag_text += "ąę";
  EXPECT_EQ(read_error("", "w/" + flag_text + "\n"), "(no error)");
  // Flags are counted over both texts together: 64 from the word and a new one from the rule make
  // 65. This limit belongs to no single line, so the message names none.
  EXPECT_EQ(read_error("SFX ż 0 s .\n", "w/" + flag_text + "\n"), "65 distinct flags; at most 64 are supported");

  // 16 flags make 65,536 masks, one per word; a further word fails even
  // with a mask already known.
  const std::string sixteen = "ABCDEFGHIJKLMNOP";
  std::string words;
  // The number in each word keeps the stems distinct; repeated stems would have their flags merged
  // and give fewer sets. Mask 0 writes "w0/", and having no flags counts as a set too.
  for (uint32_t mask = 0; mask < 65536; ++mask) {
    words += "w" + std::to_string(mask) + "/";
    for (int b = 0; b < 16; ++b)
      if (mask & (1u << b)) words += sixteen[b];
    words += "\n";
  }
  auto full = AffixDict::from_hunspell("", words);
  ASSERT_TRUE(full.has_value());
  // Indexes 0 to 65535 are all in use now, so a 16-bit index has no value left for another set.
  EXPECT_EQ(full->flag_sets.size(), 65536u);
  EXPECT_EQ(read_error("", words + "zz\n"), "too many distinct flag sets");
}

TEST(AffixRead, HeadersAndRules) {
  const AffixDict dict = read_ok(
      "SFX A X 1\n"          // neither Y nor N: a rule with condition "."
      "SFX B Y 1\n"          // a header
      "SFX B N 2\n"          // a second header: a rule, strip N, add 2
      "SFX C Y 1 #\n"        // a fifth field: a rule whose condition is "#"
      "SFX C 0 c .\n"        // no header recorded for C: cross false
      "SFX D 0 d .\n"        // before its header: cross false
      "SFX D Y 1\n"
      "SFX D 0 e .\n"        // after it: cross true
      "PFX D N 1\n"          // prefix and suffix headers are separate
      "PFX D 0 re .\n"
      "SFX E Y +3\n"         // "+3" is a number
      "SFX E 0 x [^ab]c\n"
      "SFX F Y -3\n",        // "-3" is not: a rule
      "");
  // An assertion that ends the test, since the lines below index up to suffixes[7]. Recognised
  // headers add no entry, so these indexes count rules, not lines.
  ASSERT_EQ(dict.suffixes.size(), 8u);
  // Packs the three plain fields for one comparison; conditions and flag bits are checked
  // separately.
  auto rule = [&](size_t i) { return std::make_tuple(dict.suffixes[i].strip, dict.suffixes[i].add, dict.suffixes[i].cross); };
  EXPECT_EQ(rule(0), std::make_tuple(std::string("X"), std::string("1"), false));
  // A missing condition field acts like ".", which is stored as no conditions at all.
  EXPECT_TRUE(dict.suffixes[0].conds.empty());
  // The first B line set cross to true, and the second did not overwrite it: its "N" was taken as
  // strip text.
  EXPECT_EQ(rule(1), std::make_tuple(std::string("N"), std::string("2"), true));
  EXPECT_EQ(rule(2), std::make_tuple(std::string("Y"), std::string("1"), false));
  ASSERT_EQ(dict.suffixes[2].conds.size(), 1u);
  EXPECT_EQ(dict.suffixes[2].conds[0].kind, Cond::Kind::Char);
  EXPECT_EQ(dict.suffixes[2].conds[0].ch, U'#');
  // "0" in the strip field means strip nothing, so it is stored as an empty string.
  EXPECT_EQ(rule(3), std::make_tuple(std::string(), std::string("c"), false));
  EXPECT_EQ(rule(4), std::make_tuple(std::string(), std::string("d"), false));
  EXPECT_EQ(rule(5), std::make_tuple(std::string(), std::string("e"), true));
  EXPECT_EQ(rule(6), std::make_tuple(std::string(), std::string("x"), true));
  EXPECT_EQ(rule(7), std::make_tuple(std::string("Y"), std::string("-3"), false));
  ASSERT_EQ(dict.prefixes.size(), 1u);
  // The suffix header for D says Y, yet this prefix rule follows its own header, which says N.
  EXPECT_FALSE(dict.prefixes[0].cross);
  EXPECT_EQ(dict.prefixes[0].add, "re");
  EXPECT_EQ(dict.suffixes[6].conds,
            (std::vector<Cond>{{Cond::Kind::Set, true, 0, U"ab"}, {Cond::Kind::Char, false, U'c', U""}}));
  EXPECT_EQ(dict.suffixes[1].bit, bit(dict, U'B'));
}

TEST(AffixRead, MapRepAndTry) {
  const AffixDict dict = read_ok(
      "TRY abc\nTRY ąęł\n"
      "MAP 3\nMAP aą\nMAP (ó)o\nMAP 5\n"
      "REP +\nREP 2\nREP a_b c\nREP x\nREP 7\nREP ź zi extra\n",
      "");
  // A later TRY replaces the earlier one instead of adding to it.
  EXPECT_EQ(dict.try_chars, "ąęł");
  // Only the first MAP line is taken as a count, so the later `MAP 5` becomes a group of its own.
  // The line with parentheses gives no group.
  EXPECT_EQ(dict.map_groups, (std::vector<std::u32string>{U"aą", U"5"}));
  // A pair needs two fields, so `REP 2`, `REP x` and `REP 7` add nothing. An underscore stands for
  // a space, turning `a_b` into "a b", and fields after the second are ignored.
  EXPECT_EQ(dict.reps, (std::vector<std::pair<std::string, std::string>>{{"a b", "c"}, {"ź", "zi"}}));
  EXPECT_TRUE(read_ok("TRY\n", "").try_chars.empty());
}

TEST(AffixRead, ConditionSyntax) {
  struct Case {
    std::string text;
    std::vector<Cond> conds;
  };
  // A lone "." is dropped as no condition, while ".." keeps two Any entries. A `]` right after `[`
  // or `[^` closes the set at once, so `[]a` is an empty set followed by the letter a, unlike in
  // POSIX brackets.
  const std::vector<Case> cases = {
      {"", {}},
      {".", {}},
      {"..", {{Cond::Kind::Any, false, 0, U""}, {Cond::Kind::Any, false, 0, U""}}},
      {"[]a", {{Cond::Kind::Set, false, 0, U""}, {Cond::Kind::Char, false, U'a', U""}}},
      {"[^]", {{Cond::Kind::Set, true, 0, U""}}},
      {"[^ąe]ł", {{Cond::Kind::Set, true, 0, U"ąe"}, {Cond::Kind::Char, false, U'ł', U""}}},
  };
  for (const Case& c : cases) {
    auto parsed = parse_cond(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.conds) << c.text;
  }
  // parse_cond gives the bare message; the "line N: " in front of it is added when a whole affix
  // text is read.
  EXPECT_EQ(parse_cond("a[b").error(), "unclosed `[` in condition `a[b`");
  EXPECT_EQ(parse_cond("]").error(), "stray `]` in condition `]`");
  // Negation flips the result of the membership test, so an empty set matches no character and its
  // negation matches every one.
  const Cond empty{Cond::Kind::Set, false, 0, U""}, everything{Cond::Kind::Set, true, 0, U""};
  EXPECT_FALSE(empty.matches(U'a'));
  EXPECT_TRUE(everything.matches(U'a'));
}

TEST(AffixRead, WordFileEntries) {
  // One character over and exactly at the limit of 120. The longer word is skipped without an
  // error.
  const std::string long_word(121, 'x');
  const std::string longest(120, 'y');
  const AffixDict dict = read_ok("",
                                 "3\n"
                                 "3\n"               // a number after line 1 is a word
                                 "ab\\/c/A\n"        // an escaped slash: dropped
                                 "d\\ef/B\n"         // a backslash before a letter stays
                                 "g/\n"              // no flags
                                 "  \n"
                                 "kot/A\tpo:noun\n"  // only the first field
                                 "kot/B\n" +
                                     long_word + "\n" + longest + "/A\n");
  EXPECT_EQ(all_stems(dict), (std::vector<std::string>{"3", "d\\ef", "g", "kot", longest}));
  // The two "kot" lines become one stem that carries the flags of both.
  EXPECT_EQ(*dict.stem_flags("kot"), bit(dict, U'A') | bit(dict, U'B'));
  // A stem without flags gives a mask of 0, while an unknown word gives no value, so callers must
  // test for presence and not for a nonzero mask.
  EXPECT_EQ(*dict.stem_flags("g"), 0u);
  EXPECT_FALSE(dict.stem_flags(long_word));
  EXPECT_TRUE(dict.contains(longest));
  // Line 1 is the count only when it is a number.
  EXPECT_EQ(all_stems(read_ok("", "a\nb\n")), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(all_stems(read_ok("", "\n7\n")), (std::vector<std::string>{"7"}));
}

TEST(AffixRead, StemOrderMasksAndTable) {
  const AffixDict dict = read_ok("", "é/B\nb/B\nz\na/A\nc/A\nab\n");
  // Unsigned byte order: "é" (0xC3 ...) after "z".
  EXPECT_EQ(all_stems(dict), (std::vector<std::string>{"a", "ab", "b", "c", "z", "é"}));
  // Offsets into the joined stem bytes, with a leading 0: stem i runs from entry i to entry i + 1.
  // "ab" is bytes 1 to 3, and "é" takes two bytes, 6 to 8.
  EXPECT_EQ(dict.stem_ends, (std::vector<uint32_t>{0, 1, 3, 4, 5, 6, 8}));
  // Masks in the order first needed: a (A), ab (none), b (B).
  EXPECT_EQ(dict.flag_sets, (std::vector<uint64_t>{1, 0, 2}));
  // One index into flag_sets per stem, in stem order: "c" shares set 0 with "a", "z" shares the
  // empty set 1 with "ab", and "é" shares set 2 with "b".
  EXPECT_EQ(dict.stem_sets, (std::vector<uint16_t>{0, 1, 2, 0, 1, 2}));
  EXPECT_EQ(dict.stem_table.size(), 16u);
  for (size_t i = 0; i < dict.stem_count(); ++i) {
    // Each stem sits at its hash slot or after it with no free slot between.
    size_t slot = stem_hash(*dict.word(i)) & 15;
    while (dict.stem_table[slot] != i) {
      // Meeting a free slot first means a lookup would give up before reaching this stem. The
      // assertion also keeps the loop from running on forever.
      ASSERT_NE(dict.stem_table[slot], 0xFFFFFFFFu);
      slot = (slot + 1) & 15;
    }
  }
  // The size is the smallest power of two that is at least twice the stem count: 5 stems need 10
  // and get 16, 4 get 8, 1 gets 2. At least half the slots stay free, so probes end.
  EXPECT_EQ(read_ok("", "a\nb\nc\nd\ne\n").stem_table.size(), 16u);
  EXPECT_EQ(read_ok("", "a\nb\nc\nd\n").stem_table.size(), 8u);
  EXPECT_EQ(read_ok("", "a\n").stem_table.size(), 2u);
}

// Fixed values pin the hash bit for bit. The lengths cover nothing, one byte, eight bytes and
// eight plus one; "żółw" is seven bytes, most of them above 0x7F, where a signed char would change
// the result.
TEST(AffixRead, FxHash) {
  EXPECT_EQ(stem_hash(""), 0u);
  EXPECT_EQ(stem_hash("a"), 0xe0456665d3e60275u);
  EXPECT_EQ(stem_hash("abcdefgh"), 0xe2237c7627920c75u);
  EXPECT_EQ(stem_hash("abcdefghi"), 0x5549a2d1fb0673f9u);
  EXPECT_EQ(stem_hash("żółw"), 0x9344eb8fd486cf35u);
}

TEST(AffixRead, SuffixIndexGroupsByAddAndStrip) {
  const AffixDict dict = read_ok("SFX A Y 3\nSFX A a y .\nSFX A 0 y .\nSFX A a y [^e]a\nSFX B 0 ów .\nSFX B a ę .\n", "");
  // Must hold before the next line, which dereferences the result of find without a check.
  ASSERT_TRUE(dict.suffix_index.contains("y"));
  const std::vector<SfxGroup>& y = dict.suffix_index.find("y")->second;
  ASSERT_EQ(y.size(), 2u);
  EXPECT_EQ(y[0].strip, "a");
  // Numbers are positions in `suffixes`. Rules 0 and 2 both add "y" and strip "a", so they share a
  // group although rule 1 stands between them; the groups keep the order in which their strip
  // texts first appear.
  EXPECT_EQ(y[0].rules, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(y[1].strip, "");
  EXPECT_EQ(y[1].rules, (std::vector<uint32_t>{1}));
  // Counted in characters: "ów" is two characters but three bytes.
  EXPECT_EQ(dict.max_suffix_len, 2u);
}

// ---------------------------------------------------------------- lookups

TEST(AffixLookup, SuffixesConditionsAndForms) {
  const AffixDict dict = read_ok(
      "SFX A Y 1\nSFX A 0 s .\n"
      "SFX B Y 1\nSFX B a y [^e]a\n"
      "SFX C Y 1\nSFX C x abc .\n",
      "kot/A\npies\nmatka/B\nmea/B\nx/C\nyx/C\n");
  EXPECT_TRUE(dict.contains("kots"));
  EXPECT_FALSE(dict.contains("pies" "s"));
  // The lookup works backwards: take "y" off "matky", put "a" back, find "matka" with flag B, then
  // test `[^e]a` on that stem. "mey" leads to "mea" the same way, but the e before the a fails the
  // condition.
  EXPECT_TRUE(dict.contains("matky"));
  EXPECT_FALSE(dict.contains("mey"));
  EXPECT_EQ(dict.forms("matka"), (std::vector<std::string>{"matka", "matky"}));
  EXPECT_EQ(dict.forms("mea"), (std::vector<std::string>{"mea"}));
  // The whole word is never an ending: "abc" would be "x" with its "x"
  // stripped to nothing.
  EXPECT_FALSE(dict.contains("abc"));
  // Taking off "abc" leaves "y", and putting "x" back gives the stem "yx", which has flag C.
  EXPECT_TRUE(dict.contains("yabc"));
  EXPECT_EQ(dict.forms("pies"), (std::vector<std::string>{"pies"}));
  // A word that is not a stem has no forms, not even itself.
  EXPECT_TRUE(dict.forms("psy").empty());
  // A mask of 0 asks for no further flags on the stem. The bare stem below is still refused, since
  // a suffix has to be present.
  EXPECT_TRUE(dict.suffixed("kots", 0));
  EXPECT_FALSE(dict.suffixed("kot", 0));
  EXPECT_TRUE(dict.suffixed("kots", bit(dict, U'A')));
  EXPECT_FALSE(dict.suffixed("kots", bit(dict, U'B'))) << "the stem lacks the flag asked for";
}

TEST(AffixLookup, CrossProducts) {
  struct Case {
    std::string aff;
    std::string dic;
    bool both;
  };
  const std::string p = "PFX P {} 1\nPFX P 0 re .\n", s = "SFX S {} 1\nSFX S 0 s .\n";
  // Fills the `{}` of each header with Y or N, swapping two characters for one, and so sets
  // whether the rule may combine with one from the other side.
  auto aff = [&](char pc, char sc) {
    std::string a = p, b = s;
    a.replace(a.find("{}"), 2, 1, pc);
    b.replace(b.find("{}"), 2, 1, sc);
    return a + b;
  };
  const std::vector<Case> cases = {
      {aff('Y', 'Y'), "do/PS\n", true},
      {aff('N', 'Y'), "do/PS\n", false},
      {aff('Y', 'N'), "do/PS\n", false},
      {aff('Y', 'Y'), "do/S\n", false},
  };
  for (const Case& c : cases) {
    const AffixDict dict = read_ok(c.aff, c.dic);
    // "redos" needs Y in both headers and both flags on the stem; each of the last three cases
    // takes away one of these. The suffix alone is enough for "dos" in all four.
    EXPECT_EQ(dict.contains("redos"), c.both) << c.aff << c.dic;
    EXPECT_TRUE(dict.contains("dos"));
  }
  const AffixDict dict = read_ok(aff('Y', 'Y'), "do/PS\n");
  EXPECT_TRUE(dict.contains("redo"));
  // Removing the prefix would leave an empty root, which is not a word.
  EXPECT_FALSE(dict.contains("re"));
  EXPECT_EQ(dict.forms("do"), (std::vector<std::string>{"do", "dos", "redo", "redos"}));
  // A prefix with a strip text and a condition on the root.
  const AffixDict strip = read_ok("PFX P Y 1\nPFX P u ż u\n", "umieć/P\nalbo/P\n");
  // Taking "ż" off and putting "u" back gives "umieć", which meets the condition `u` at its start.
  // "albo" has the same flag but does not begin with u, so it gains no form.
  EXPECT_TRUE(strip.contains("żmieć"));
  EXPECT_EQ(strip.forms("umieć"), (std::vector<std::string>{"umieć", "żmieć"}));
  EXPECT_EQ(strip.forms("albo"), (std::vector<std::string>{"albo"}));
}

TEST(AffixLookup, LengthLimitsAndWords) {
  const AffixDict dict = read_ok("", "a\n");
  EXPECT_FALSE(dict.contains(""));
  EXPECT_FALSE(dict.contains(std::string(121, 'a')));
  EXPECT_EQ(dict.word(0), std::optional<std::string_view>("a"));
  EXPECT_FALSE(dict.word(1));
}

TEST(AffixLookup, CaseVariants) {
  const AffixDict dict = read_ok("SFX A Y 1\nSFX A 0 u .\n", "paryż/A\nKraków/A\nNATO\n");
  struct Case {
    std::string word;
    bool accepted;
  };
  // A stem may be written with more capitals than it has, never fewer: "paryż" allows "Paryż" and
  // "PARYŻ", "Kraków" allows "KRAKÓW" but not "kraków". "NATO" has only one spelling. Suffixed
  // forms follow the same rule, so "KRAKÓWU" is found through "Krakówu". Mixed case such as
  // "KrAków" gets no such help.
  const std::vector<Case> cases = {
      {"paryż", true},   {"Paryż", true},    {"PARYŻ", true},    {"PARYŻU", true},  {"Kraków", true},
      {"KRAKÓW", true},  {"KRAKÓWU", true},  {"kraków", false},  {"KrAków", false}, {"pARYŻ", false},
      {"NATO", true},    {"Nato", false},    {"nato", false},
  };
  for (const Case& c : cases) EXPECT_EQ(dict.check(c.word), c.accepted) << c.word;
}

TEST(AffixLookup, CasingAndCapitalize) {
  struct Case {
    std::string word;
    Casing casing;
  };
  // Characters without case count neither way, so "123" and the empty word are Lower. A single
  // capital is Title, not Upper, but "1A" is Upper because the capital is not the first character.
  // The titlecase digraph in "ǅa" does not count as a capital.
  const std::vector<Case> cases = {
      {"", Casing::Lower},     {"123", Casing::Lower},  {"kot", Casing::Lower},  {"A", Casing::Title},
      {"Żółw", Casing::Title}, {"AB", Casing::Upper},   {"1A", Casing::Upper},   {"ŻÓŁW", Casing::Upper},
      {"aBc", Casing::Mixed},  {"McDonald", Casing::Mixed}, {"ǅa", Casing::Lower},
  };
  for (const Case& c : cases) EXPECT_EQ(casing(c.word), c.casing) << c.word;
  EXPECT_EQ(capitalize(""), "");
  // Capitalizing can lengthen the text: one letter becomes two, so the result must not be assumed
  // to have the input's length.
  EXPECT_EQ(capitalize("ß"), "SS");
  EXPECT_EQ(capitalize("ßa"), "SSa");
  EXPECT_EQ(capitalize("żółw"), "Żółw");
  // Only the first character is considered; the letter after the digit stays small.
  EXPECT_EQ(capitalize("1a"), "1a");
}

TEST(AffixLookup, StemsWithPrefix) {
  const AffixDict dict = read_ok("", "kot\nkotek\nkra\nab\nzz\n");
  // Drains the sequence into owned strings, so the lists can be compared whole, order included.
  auto list = [&](std::string_view prefix) {
    std::vector<std::string> out;
    StemSeq seq = dict.stems_with_prefix(prefix);
    while (auto s = seq.next()) out.emplace_back(*s);
    return out;
  };
  EXPECT_EQ(list(""), (std::vector<std::string>{"ab", "kot", "kotek", "kra", "zz"}));
  EXPECT_EQ(list("ko"), (std::vector<std::string>{"kot", "kotek"}));
  EXPECT_EQ(list("kotek"), (std::vector<std::string>{"kotek"}));
  // "zzz" sorts after the last stem and "b" falls between "ab" and "kot": the search must cope
  // with a start at the very end and with one at a stem that does not match.
  EXPECT_TRUE(list("zzz").empty());
  EXPECT_TRUE(list("b").empty());
}

}  // namespace
}  // namespace brivel::proof::affix
