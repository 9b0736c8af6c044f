// Word count and the thesaurus through Session::run: the counts of plain
// text, a table row and a selection; one picture selected; notes and text
// boxes switched in and out; lines and pages from the laid-out document.

#include "comments_support.h"
#include "engine/page_layouter.h"

namespace brivel::engine {
namespace {

using namespace comments_test;

// The five text counts as "words/characters/withSpaces/paragraphs".
std::string counts(Session& s, std::string_view p = "{}") {
  auto r = s.run("review.wordCount", params(p));
  if (!r) return r.error().to_string();
  return std::to_string(*r->get("words")->as_u64()) + "/" + std::to_string(*r->get("characters")->as_u64()) + "/" +
         std::to_string(*r->get("charactersWithSpaces")->as_u64()) + "/" +
         std::to_string(*r->get("paragraphs")->as_u64());
}

TEST(WordCount, TextCounts) {
  struct Case {
    std::string_view name;
    std::vector<std::string_view> paras;
    std::string_view expected;
  };
  const Case cases[] = {
      {"two words and a letter", {"a b", "c"}, "3/3/4/2"},
      {"an empty paragraph changes nothing", {"a b", "", "c"}, "3/3/4/2"},
      {"a blank paragraph is no paragraph", {"a b", " \t ", "c"}, "3/3/7/2"},
      {"non-ASCII letters and a no-break space", {"żółw\u00A0é"}, "2/5/6/1"},
      {"punctuation alone is no word", {"- ; !"}, "0/3/5/1"},
      {"nothing", {""}, "0/0/0/0"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"x"});
    s.doc.body.clear();
    for (std::string_view text : c.paras) s.doc.body.push_back(doc::para_block(doc::Paragraph::with_text(text, {})));
    EXPECT_EQ(counts(s), c.expected) << c.name;
  }
}

TEST(WordCount, ATableRowCountsOnce) {
  Session s = real_session({"a\tb", "z"});
  select(s, 0, 0, 0, 3);
  ok(s, "table.fromText");
  s.doc.body.erase(s.doc.body.begin() + 1, s.doc.body.end());
  s.doc.ensure_nonempty();
  s.sel = Selection::caret(doc::Pos::body(1, 0));
  // Two one-letter cells: 2 characters, 3 with the tab between them; the
  // empty paragraph after the table adds nothing.
  EXPECT_EQ(counts(s), "2/2/3/1");
}

TEST(WordCount, TheSelectionCountsUnlessItIsOnePicture) {
  Session s = real_session({"alpha beta", "gamma"});
  select(s, 0, 6, 1, 2);
  EXPECT_EQ(counts(s), "2/6/6/2");
  // Backwards the same.
  select(s, 1, 2, 0, 6);
  EXPECT_EQ(counts(s), "2/6/6/2");
  // A caret counts the whole text.
  select(s, 0, 3, 0, 3);
  EXPECT_EQ(counts(s), "3/14/15/2");
  // One picture selected: the whole document.
  doc::obj::Image image;
  image.media = "p.png";
  image.w = 10;
  image.h = 10;
  (void)MUST(s.doc.insert_object(doc::Pos::body(1, 5), doc::InlineObject(image), {}));
  select(s, 1, 5, 1, 8);
  EXPECT_EQ(counts(s), "3/14/15/2");
  // The picture with a letter before it is a selection.
  select(s, 1, 4, 1, 8);
  EXPECT_EQ(counts(s), "1/1/1/1");
}

TEST(WordCount, NotesAndTextBoxesAreCountedUntilSwitchedOff) {
  Session s = real_session({"alpha beta"});
  doc::BlockList note;
  note.push_back(doc::para_block(doc::Paragraph::with_text("gamma delta", {})));
  const uint32_t id = MUST(s.doc.add_part(doc::PartKind::Footnote, std::move(note)));
  doc::obj::NoteRef ref;
  ref.id = id;
  (void)MUST(s.doc.insert_object(doc::Pos::body(0, 10), doc::InlineObject(ref), {}));
  doc::BlockList header;
  header.push_back(doc::para_block(doc::Paragraph::with_text("never counted", {})));
  (void)MUST(s.doc.add_part(doc::PartKind::Header, std::move(header)));

  auto r = s.run("review.wordCount", json::Value::object());
  ASSERT_TRUE(r);
  EXPECT_EQ(*r->get("includeTextBoxes")->as_bool(), true);
  EXPECT_EQ(counts(s), "4/19/21/2");
  EXPECT_EQ(counts(s, R"({"includeTextBoxes":false})"), "2/9/10/1");
  // The flag stays for later calls and is echoed.
  r = s.run("review.wordCount", json::Value::object());
  EXPECT_EQ(*r->get("includeTextBoxes")->as_bool(), false);
  EXPECT_EQ(counts(s), "2/9/10/1");
  EXPECT_EQ(counts(s, R"({"includeTextBoxes":1})"), "2/9/10/1");
  EXPECT_EQ(counts(s, R"({"includeTextBoxes":true})"), "4/19/21/2");
  EXPECT_TRUE(s.undo_stack.empty());
}

TEST(WordCount, LinesAndPagesComeFromTheLayout) {
  Session s = real_session({"x"});
  s.layouter = std::make_shared<PageLayouter>();
  s.doc.body.clear();
  for (int k = 0; k < 80; ++k) {
    s.doc.body.push_back(doc::para_block(doc::Paragraph::with_text("one line of words", {})));
  }
  auto whole = s.run("review.wordCount", json::Value::object());
  ASSERT_TRUE(whole);
  EXPECT_EQ(*whole->get("lines")->as_u64(), 80u);
  const uint64_t pages = *whole->get("pages")->as_u64();
  EXPECT_GE(pages, 2u);
  // A selection changes the text counts only.
  select(s, 0, 0, 0, 3);
  auto part = s.run("review.wordCount", json::Value::object());
  EXPECT_EQ(*part->get("words")->as_u64(), 1u);
  EXPECT_EQ(*part->get("lines")->as_u64(), 80u);
  EXPECT_EQ(*part->get("pages")->as_u64(), pages);
  // Lines inside table cells are not counted.
  Session t = real_session({"a\tb", "c\td", "after"});
  t.layouter = std::make_shared<PageLayouter>();
  select(t, 0, 0, 1, 3);
  ok(t, "table.fromText");
  t.sel = Selection::caret(doc::Pos::body(1, 0));
  auto table = t.run("review.wordCount", json::Value::object());
  EXPECT_EQ(*table->get("lines")->as_u64(), 1u);
  EXPECT_EQ(*table->get("pages")->as_u64(), 1u);
}

TEST(Thesaurus, HeadWordsAndTheWordAtTheCaret) {
  Session s = real_session({"A Great idea", "   ", "ÉNORME"});
  struct Case {
    std::string_view params;
    doc::Pos caret;
    std::string_view expected;
  };
  const Case cases[] = {
      {R"({"word":"Good"})", doc::Pos::body(0, 0), R"({"synonyms":["fine","excellent","decent","solid","worthy"],"word":"good"})"},
      {R"({"word":"community"})", doc::Pos::body(0, 0), R"({"synonyms":["group","society","collective","circle"],"word":"community"})"},
      {R"({"word":"easy"})", doc::Pos::body(0, 0), R"({"synonyms":["simple","effortless","straightforward"],"word":"easy"})"},
      {R"({"word":" good"})", doc::Pos::body(0, 0), R"({"synonyms":[],"word":" good"})"},
      {R"({"word":"goods"})", doc::Pos::body(0, 0), R"({"synonyms":[],"word":"goods"})"},
      {R"({"word":"ÉNORME"})", doc::Pos::body(0, 0), R"({"synonyms":[],"word":"énorme"})"},
      {R"({"word":""})", doc::Pos::body(0, 0), R"({"synonyms":[],"word":""})"},
      {"{}", doc::Pos::body(0, 4), R"({"synonyms":["excellent","superb","terrific","considerable"],"word":"great"})"},
      {R"({"word":3})", doc::Pos::body(0, 9), R"({"synonyms":["concept","notion","thought","plan"],"word":"idea"})"},
      {"{}", doc::Pos::body(1, 1), R"({"synonyms":[],"word":""})"},
      {"{}", doc::Pos::body(2, 2), R"({"synonyms":[],"word":"énorme"})"},
      {"{}", doc::Pos::body(7, 0), "no word"},
  };
  for (const Case& c : cases) {
    s.sel = Selection::caret(c.caret);
    EXPECT_EQ(outcome(s, "review.thesaurus", c.params), c.expected) << c.params;
  }
  EXPECT_TRUE(s.undo_stack.empty());
  // Every head word finds itself.
  for (std::string_view word : {"good", "bad", "big", "small", "fast", "slow", "happy", "sad", "important", "show",
                                "make", "use", "help", "start", "end", "say", "think", "new", "old", "beautiful",
                                "easy", "hard", "work", "idea", "change", "great", "very", "shared", "community"}) {
    EXPECT_FALSE(cmd::review::synonyms(word).empty()) << word;
  }
}

}  // namespace
}  // namespace brivel::engine
