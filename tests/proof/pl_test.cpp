// Polish spelling of one token and Polish suggestions, over small
// dictionaries written here.

#include "proof/pl.h"

#include "proof/user_words.h"

#include <gtest/gtest.h>

namespace brivel::proof::pl {
namespace {

// Reports a read failure through a non-fatal check that carries the reader's message, then hands
// back an empty dictionary so the caller can go on. A fatal gtest assertion would not compile
// here, because the function returns a value.
affix::AffixDict make(std::string_view aff, std::string_view dic) {
  auto read = affix::AffixDict::from_hunspell(aff, dic);
  EXPECT_TRUE(read.has_value()) << (read ? "" : read.error().message);
  return read ? std::move(*read) : affix::AffixDict();
}

// Built on first use and then shared read-only by the spelling tests. Flag A adds y to any stem
// and turns a final a into ę: kot gives koty, matka gives matkę. No rule makes Warszawy, which the
// cases below rely on.
const affix::AffixDict& spelling_dict() {
  static const affix::AffixDict dict =
      make("SFX A Y 2\nSFX A 0 y .\nSFX A a ę a\n", "kot/A\nmatka/A\nWarszawa/A\nbiało\nczerwony\npies\n");
  return dict;
}

TEST(PolishSpelling, Tokens) {
  const affix::AffixDict& dict = spelling_dict();
  struct Case {
    std::string token;
    bool correct;
  };
  // The cases come in pairs around a boundary. Six unknown capitals pass and seven fail; a wrong
  // ending in one half of a hyphenated word fails the whole; an apostrophe ending needs a
  // capitalised stem of more than one letter and a known ending, so Kennedy'ego passes but
  // kennedy'ego, K'ego and Kennedy'xyz do not.
  const std::vector<Case> cases = {
      {"kot", true},           {"koty", true},          {"kotx", false},         {"(kot)", true},
      {"„kot”", true},         {"kot.", true},          {"'kot'", true},         {"’kot’", true},
      {"matkę", true},         {"Matkę", true},         {"MATKĘ", true},         {"mAtkę", false},
      {"x", true},             {"ż", true},             {"k0t", true},           {"2024r", true},
      {"!!!", true},           {"Москва", true},        {"Αθήνα", true},         {"ABCDEF", true},
      {"ABCDEFG", false},      {"WARSZAWA", true},      {"WARSZAWY", false}, {"WARSZAWĘ", true},      {"warszawa", false},
      {"biało-czerwony", true}, {"biało-czerwonyy", false}, {"x-kot", true},     {"kot-", true},
      {"a-b", true},           {"kot--pies", true},     {"Kennedy'ego", true},   {"Kennedy’ego", true},
      {"kennedy'ego", false},  {"K'ego", false},        {"Kennedy'xyz", false},  {"Kennedy'", false},
      {"Éclair'owi", true},    {"Żabka'ami", true},     {"Kennedy''ego", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_correct_with(dict, c.token), c.correct) << c.token;
  // Without a dictionary every token passes.
  const affix::AffixDict none;
  EXPECT_TRUE(is_correct_with(none, "kotx"));
  // Empty texts are read without an error, and the result behaves like a default-constructed
  // dictionary.
  EXPECT_TRUE(is_correct_with(make("", ""), "kotx"));
}

TEST(PolishSpelling, UserWordsInAnyCase) {
  const affix::AffixDict& dict = spelling_dict();
  // User words live outside the dictionary, in state shared with other tests. This first check
  // shows the word is unknown beforehand, and the removal at the end keeps it from leaking.
  EXPECT_FALSE(is_correct_with(dict, "Brivelowy"));
  add_word("BrivelOwy");
  EXPECT_TRUE(is_correct_with(dict, "brivelowy"));
  EXPECT_TRUE(is_correct_with(dict, "BRIVELOWY"));
  EXPECT_TRUE(known(dict, "Brivelowy"));
  remove_word("brivelowy");
  EXPECT_FALSE(is_correct_with(dict, "Brivelowy"));
}

// ---------------------------------------------------------------- suggestions

const affix::AffixDict& suggest_dict() {
  // The words are picked for the ranking: żółw and kąt need diacritics, dom and dym differ by one
  // letter, and na, przykład, widziałem and go can be joined into one wrong token. Only kot
  // carries flag A, so koty is the one derived form.
  static const affix::AffixDict dict = make(
      "TRY aoezlłżóąwkdmyprs\n"
      "MAP 4\nMAP aą\nMAP lł\nMAP oó\nMAP zżź\n"
      "REP 1\nREP a o\n"
      "SFX A Y 1\nSFX A 0 y .\n",
      "żółw\nkąt\nkot/A\ndom\ndym\nWarszawa\nna\nprzykład\nwidziałem\ngo\npszczoła\n");
  return dict;
}

TEST(PolishSuggest, NothingToSuggest) {
  const affix::AffixDict& dict = suggest_dict();
  EXPECT_TRUE(suggest::suggest_in(dict, "kat", 0).empty());
  EXPECT_TRUE(suggest::suggest_in(dict, "", 6).empty());
  EXPECT_TRUE(suggest::suggest_in(dict, "   ", 6).empty());
  EXPECT_TRUE(suggest::suggest_in(dict, std::string(41, 'a'), 6).empty());
  EXPECT_TRUE(suggest::suggest_in(dict, "dwa słowa", 6).empty());
  EXPECT_TRUE(suggest::suggest_in(affix::AffixDict(), "kat", 6).empty());
  EXPECT_FALSE(suggest::suggest_in(dict, " kat\t", 6).empty()) << "surrounding white space is trimmed";
}

TEST(PolishSuggest, Ranking) {
  using S = suggest::Scored;
  const affix::AffixDict& dict = suggest_dict();
  // Three missing diacritics, 4 each.
  EXPECT_EQ(suggest::scored_in(dict, "zolw", 1), (std::vector<S>{{"żółw", 12}}));
  // One missing diacritic ranks before a replacement from REP and any edit.
  const std::vector<S> kat = suggest::scored_in(dict, "kat", 3);
  ASSERT_GE(kat.size(), 2u);
  EXPECT_EQ(kat[0], (S{"kąt", 4}));
  EXPECT_EQ(kat[1], (S{"kot", 10}));
  // The word itself in lower case is skipped when the input already is it.
  const std::vector<S> dom = suggest::scored_in(dict, "DOM", 6);
  ASSERT_FALSE(dom.empty());
  // The suggestion takes the capitals of the input: dym comes back as DYM.
  EXPECT_EQ(dom[0], (S{"DYM", 16}));
  for (const S& s : dom) EXPECT_NE(s.text, "DOM");
  EXPECT_EQ(suggest::scored_in(dict, "warszawa", 1), (std::vector<S>{{"Warszawa", 0}}));
  EXPECT_EQ(suggest::scored_in(dict, "Kot", 1), (std::vector<S>{{"Koty", 15}})) << "title case kept";
  EXPECT_EQ(suggest::scored_in(dict, "naprzykład", 1), (std::vector<S>{{"na przykład", 12}}));
  EXPECT_EQ(suggest::scored_in(dict, "widziałemgo", 1), (std::vector<S>{{"widziałem go", 12}}));
  // Two edits away: only the scan of similar stems finds it.
  const std::vector<S> far = suggest::scored_in(dict, "pszczuł", 6);
  // By the weights tested under FoldAlternativesAndDistance, u for o within one group is 1 and a
  // missing letter is 2, which makes the 3 that is multiplied by 4 here.
  EXPECT_EQ(far, (std::vector<S>{{"pszczoła", 20 + 3 * 4}}));
  // Never the input, never twice.
  for (std::string_view word : {"kot", "zolw", "kat", "Dom"}) {
    // The limit of 50 is far above the size of this dictionary, so low-ranked suggestions are
    // checked too.
    const std::vector<std::string> got = suggest::suggest_in(dict, word, 50);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NE(got[i], word);
      for (size_t j = 0; j < i; ++j) EXPECT_NE(got[i], got[j]) << word;
    }
  }
}

TEST(PolishSuggest, CollectorKeepsTheFirstOfferAndTheLowestPut) {
  const affix::AffixDict& dict = suggest_dict();
  suggest::Collector c(dict, "kat");
  c.offer("kot", 16);
  c.offer("kot", 4);  // already seen: ignored even at a lower cost
  c.offer("kat", 1);  // the input itself
  c.offer("xyz", 1);  // rejected
  // The capitalised form is stored in place of the offered one, at 5 + 1 = 6.
  c.offer("warszawa", 5);  // accepted capitalised, one more
  c.offer("na przykład", 12);
  // A phrase is kept only if its parts are accepted; xprzykład is not a word, so three entries
  // remain.
  c.offer("na xprzykład", 12);
  ASSERT_EQ(c.best().size(), 3u);
  EXPECT_EQ(c.best().at("kot").cost, 16u);
  EXPECT_EQ(c.best().at("Warszawa").cost, 6u);
  EXPECT_EQ(c.best().at("na przykład").cost, 12u);
  // Unlike an offer, a put may replace an existing entry, but only at a lower cost: 3 replaces 16,
  // and the later 9 changes nothing.
  c.put("kot", 3);
  EXPECT_EQ(c.best().at("kot").cost, 3u);
  EXPECT_EQ(c.best().at("kot").order, 3u);
  c.put("kot", 9);
  EXPECT_EQ(c.best().at("kot").cost, 3u);
  // The bound is inclusive: kot at 3 and Warszawa at 6 count, na przykład at 12 does not.
  EXPECT_EQ(c.count_within(6), 2u);
}

TEST(PolishSuggest, FoldAlternativesAndDistance) {
  const std::vector<std::u32string> groups = {U"aą", U"lł", U"oóu", U"zżź"};
  // Folding lowers the case first, then takes the first letter of the group, so Ż becomes ż and
  // then z. A letter in no group is only lowered.
  EXPECT_EQ(suggest::fold(U'Ż', groups), U'z');
  EXPECT_EQ(suggest::fold(U'ź', groups), U'z');
  EXPECT_EQ(suggest::fold(U'u', groups), U'o');
  EXPECT_EQ(suggest::fold(U'Ó', groups), U'o');
  EXPECT_EQ(suggest::fold(U'X', groups), U'x');
  EXPECT_EQ(suggest::alternatives(U'o', groups), U"óu");
  EXPECT_EQ(suggest::alternatives(U'ż', groups), U"zź");
  EXPECT_EQ(suggest::alternatives(U'k', groups), U"");
  // A letter in several groups collects the others from each, in group order and without itself.
  EXPECT_EQ(suggest::alternatives(U'a', {U"aą", U"ae"}), U"ąe");
  struct Case {
    std::u32string m, l;
    uint32_t d;
  };
  // A change of case or within a group costs 1, any other edit 2, and swapping two neighbours
  // counts as one edit, so kto to kot is 2. Three plain changes would add up to 6, yet abc to xyz
  // gives 5: the full sum is not reported for words this far apart.
  const std::vector<Case> cases = {
      {U"kot", U"kot", 0}, {U"kót", U"kot", 1}, {U"Kot", U"kot", 1}, {U"kto", U"kot", 2},
      {U"kota", U"kot", 2}, {U"ko", U"kot", 2}, {U"ab", U"abcd", 4}, {U"abc", U"xyz", 5},
      {U"", U"ab", 4},     {U"pszczoła", U"pszczuła", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(suggest::weighted_distance(c.m, c.l, groups), c.d);
}

}  // namespace
}  // namespace brivel::proof::pl
