// Sentences read aloud: where they end, what they read of objects and
// citations, and the positions they map back to.

#include "engine/speech/sentences.h"

#include "speech/speech_support.h"

#include <gtest/gtest.h>

namespace brivel::engine::speech {
namespace {

using speech_test::document_of;
using speech_test::field_end;
using speech_test::field_start;
using speech_test::para;
using speech_test::simple_field;

std::vector<std::string> texts_of(const std::vector<Utterance>& list) {
  std::vector<std::string> texts;
  for (const Utterance& u : list) texts.push_back(u.text);
  return texts;
}

std::vector<std::string> read(const doc::Document& d, bool skip = true) {
  return texts_of(sentences(d, d.start_of(doc::StoryRef::body()), std::nullopt, skip));
}

std::vector<std::string> read_text(std::string_view text) { return read(document_of({para(text)})); }

TEST(Sentences, EndsAbbreviationsAndClosingMarks) {
  struct Case {
    std::string_view text;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"Ask the Dr. first. Then go.", {"Ask the Dr. first.", "Then go."}},
      {"See Fig. 3 and e.g. this. Next", {"See Fig. 3 and e.g. this.", "Next"}},
      {"Call J. R. at noon. More", {"Call J. R. at noon.", "More"}},
      {"It is in the U.S. Then", {"It is in the U.S.", "Then"}},
      {"Pi is 3.14 today.", {"Pi is 3.14 today."}},
      {"He said \u201CStop!\u201D Then left.", {"He said \u201CStop!\u201D", "Then left."}},
      {"Wait?! Yes", {"Wait?!", "Yes"}},
      {"\u7D42\u308F\u308A\u3002\u6B21", {"\u7D42\u308F\u308A\u3002\u6B21"}},
      {"\u7D42\u308F\u308A\u3002 \u6B21", {"\u7D42\u308F\u308A\u3002", "\u6B21"}},
      {"Really\u2026 maybe. (Quoted.) Done", {"Really\u2026", "maybe.", "(Quoted.)", "Done"}},
      {"Stop\uFF01 Go\uFF1F End", {"Stop\uFF01", "Go\uFF1F", "End"}},
      // White space runs read as one space; a tab is a space.
      {"  Wide\t\tspaced   words.  ", {"Wide spaced words."}},
      // Nothing but punctuation is not read.
      {"\u2026", {}},
      {"(.) ?", {}},
      // A full stop with no word before it ends the sentence.
      {"One . Two", {"One.", "Two"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_text(c.text), c.expected) << c.text;
}

TEST(Sentences, LongRunIsCutAtWhiteSpaceFrom600Characters) {
  // 140 five-letter words, each starting at a multiple of 6: the first
  // white space at or after character 600 is the one after word 101, at 605.
  std::string text;
  for (int k = 0; k < 140; ++k) text += (k ? " " : "") + std::string("abcde");
  const auto got = sentences(document_of({para(text)}), doc::Pos::body(0, 0), std::nullopt, true);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, text.substr(0, 605));
  EXPECT_EQ(got[0].end.off, 605u);
  EXPECT_EQ(got[1].start.off, 606u);
  EXPECT_EQ(got[1].text, text.substr(606));
}

TEST(Sentences, CitationsAreLeftOutOnRequest) {
  const std::string zotero = "ADDIN ZOTERO_ITEM CSL_CITATION {}";
  const doc::Document cited = document_of({para("A citation (#12#) here.", {field_start(zotero), field_end()})});
  EXPECT_EQ(read(cited, true), std::vector<std::string>{"A citation here."});
  EXPECT_EQ(read(cited, false), std::vector<std::string>{"A citation (12) here."});

  // A bibliography whose result spans three paragraphs: nothing of it is
  // read, the paragraphs around it are.
  const doc::Document bibliography = document_of({
      para("Before."),
      para("#Smith, A. Works.", {field_start("BIBLIOGRAPHY")}),
      para("Jones, B. More works."),
      para("Brown, C. Last works.#", {field_end()}),
      para("After."),
  });
  EXPECT_EQ(read(bibliography, true), (std::vector<std::string>{"Before.", "After."}));
  EXPECT_EQ(read(bibliography, false).size(), 5u);

  // A paragraph that is one citation field object, and one that is a
  // complex citation: nothing to read; read with skipping off.
  const doc::Document simple = document_of({para("#", {simple_field("CITATION Key2020", "[1]")})});
  EXPECT_EQ(read(simple, true), std::vector<std::string>{});
  EXPECT_EQ(read(simple, false), std::vector<std::string>{"[1]"});
  const doc::Document complex = document_of({para("#[1]#", {field_start("CITATION Key2020"), field_end()})});
  EXPECT_EQ(read(complex, true), std::vector<std::string>{});
  // Other fields are read by their result whatever the flag.
  const doc::Document page = document_of({para("Page # of the text.", {simple_field("PAGE", "7")})});
  EXPECT_EQ(read(page, true), std::vector<std::string>{"Page 7 of the text."});
}

TEST(Sentences, ObjectsAreReadByTheirText) {
  doc::obj::Equation eq;
  eq.linear = "x^2";
  doc::obj::Ruby ruby;
  ruby.base = "kanji";
  ruby.ruby = "guide";
  doc::obj::Opaque opaque;
  opaque.text = "kept";
  const doc::Document d =
      document_of({para("Solve # now. The # and # words# #", {eq, ruby, opaque, doc::obj::BookmarkStart{}})});
  const auto got = sentences(d, doc::Pos::body(0, 0), std::nullopt, true);
  EXPECT_EQ(texts_of(got), (std::vector<std::string>{"Solve x^2 now.", "The kanji and kept words"}));

  // A sentence that ends with an equation ends just after its anchor.
  const doc::Document ends = document_of({para("It is #", {eq})});
  const auto last = sentences(ends, doc::Pos::body(0, 0), std::nullopt, true);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].text, "It is x^2");
  EXPECT_EQ(last[0].end, doc::Pos::body(0, 6 + 3));
  // An anchor without an object reads nothing.
  EXPECT_EQ(read(document_of({para("Lone # anchor.")})), std::vector<std::string>{"Lone anchor."});
}

TEST(Sentences, PositionsAndTheReadStretch) {
  const doc::Document d = document_of({para("First one. Second one."), para("Third. Fourth.")});
  const auto all = sentences(d, doc::Pos::body(0, 0), std::nullopt, true);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[1].start, doc::Pos::body(0, 11));
  EXPECT_EQ(all[1].end, doc::Pos::body(0, 22));
  EXPECT_EQ(all[2].start, doc::Pos::body(1, 0));

  // From the middle of a paragraph: the first utterance starts at the first
  // character read, here after the space the offset points at.
  const auto mid = sentences(d, doc::Pos::body(0, 10), std::nullopt, true);
  ASSERT_EQ(mid.size(), 3u);
  EXPECT_EQ(mid[0].text, "Second one.");
  EXPECT_EQ(mid[0].start, doc::Pos::body(0, 11));
  const auto inside = sentences(d, doc::Pos::body(0, 13), std::nullopt, true);
  EXPECT_EQ(inside[0].text, "cond one.");
  EXPECT_EQ(inside[0].start, doc::Pos::body(0, 13));

  // Up to an end: nothing at or after it is read.
  const auto part = sentences(d, doc::Pos::body(0, 6), doc::Pos::body(1, 3), true);
  EXPECT_EQ(texts_of(part), (std::vector<std::string>{"one.", "Second one.", "Thi"}));
  EXPECT_TRUE(sentences(d, doc::Pos::body(5, 0), std::nullopt, true).empty());
}

TEST(Sentences, TablesAreReadCellByCell) {
  doc::Document d = document_of({para("Before."), para("After.")});
  doc::Table table = doc::Table::make(2, 2, 400.0f);
  const char* texts[2][2] = {{"A1.", "B1."}, {"A2.", "B2."}};
  for (size_t r = 0; r < 2; ++r) {
    for (size_t c = 0; c < 2; ++c) table.rows[r].cells[c].blocks = {doc::para_block(para(texts[r][c]))};
  }
  // A citation inside the last cell.
  table.rows[1].cells[1].blocks = {
      doc::para_block(para("B2. #(3)# Tail.", {field_start("CITATION Key"), field_end()}))};
  d.body.insert(d.body.begin() + 1, doc::make_block(doc::Block(std::move(table))));
  EXPECT_EQ(read(d), (std::vector<std::string>{"Before.", "A1.", "B1.", "A2.", "B2.", "Tail.", "After."}));
  const auto got = sentences(d, doc::Pos::body(0, 0), std::nullopt, true);
  EXPECT_EQ(got[2].start, (doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 1, 0}, 0}));
  // From inside the table to a cell further on.
  const auto part = sentences(d, doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 1, 0}, 0},
                              doc::Pos{doc::StoryRef::body(), doc::Path{1, 1, 1, 0}, 2}, true);
  EXPECT_EQ(texts_of(part), (std::vector<std::string>{"B1.", "A2.", "B2"}));
  EXPECT_EQ(read(d, false), (std::vector<std::string>{"Before.", "A1.", "B1.", "A2.", "B2.", "(3) Tail.", "After."}));
}

TEST(Sentences, ListStopsAt20000Utterances) {
  std::string text;
  for (int k = 0; k < 100; ++k) text += "Go. ";
  std::vector<doc::Paragraph> paras;
  for (int k = 0; k < 201; ++k) paras.push_back(para(text));
  const auto got = sentences(document_of(std::move(paras)), doc::Pos::body(0, 0), std::nullopt, true);
  EXPECT_EQ(got.size(), MAX_UTTERANCES);
}

TEST(Sentences, CitationCodes) {
  const std::vector<std::pair<std::string_view, bool>> cases = {
      {" citation Key2020 \\l 1033", true},
      {"ADDIN  zotero_item CSL_CITATION {}", true},
      {"ADDIN EN.CITE", true},
      {"ADDIN EN.REFLIST", true},
      {"addin csl_bibliography", true},
      {"ADDIN ZOTERO_BIBL {}", true},
      {"ADDIN Mendeley Citation{}", true},
      {"BIBLIOGRAPHY \\l 1033", true},
      {"ADDIN", false},
      {"ADDIN OTHER", false},
      {"CITATIONS", false},
      {"REF _Ref123", false},
      {"", false},
      {"   ", false},
  };
  for (const auto& [instr, expected] : cases) EXPECT_EQ(is_citation_code(instr), expected) << instr;
}

TEST(Sentences, Abbreviations) {
  const std::vector<std::pair<std::u32string_view, bool>> cases = {
      {U"Dr", true}, {U"e.g", true}, {U"IBID", true}, {U"J", true}, {U"\u00C9", true},
      {U"u.s", false}, {U"3", false}, {U"", false}, {U"today", false}, {U"approx", true},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(is_abbreviation(word), expected);
}

}  // namespace
}  // namespace brivel::engine::speech
