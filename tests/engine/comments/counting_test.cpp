// Word count and the thesaurus through Session::run: the counts of plain
// text, a table row and a selection; one picture selected; notes and text
// boxes switched in and out; lines and pages from the laid-out document.

#include "comments_support.h"
#include "doc/document/plain_text.h"
#include "engine/cmd/review/rules.h"
#include "engine/page_layouter.h"
#include "unicode/unicode.h"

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

// A body of three chunks and more (a chunk holds a few hundred blocks):
// every paragraph "alpha béta" but every seventh, which is one space.
constexpr uint32_t LONG_BODY = 700;

Session long_session() {
  Session s = real_session({"x"});
  s.layouter = std::make_shared<PageLayouter>();
  s.doc.body.clear();
  for (uint32_t k = 0; k < LONG_BODY; ++k) {
    s.doc.body.push_back(doc::para_block(doc::Paragraph::with_text(k % 7 == 3 ? " " : "alpha béta", {})));
  }
  // As after any command: the chunks are checked and get their stamps.
  s.doc.ensure_nonempty();
  return s;
}

TEST(WordCount, ALongBodyCountsAsOneText) {
  Session s = long_session();
  ASSERT_GT(s.doc.body.chunk_count(), 2u);
  constexpr uint64_t blank = LONG_BODY / 7;  // k % 7 == 3 for k < 700
  constexpr uint64_t full = LONG_BODY - blank;
  const std::string expected = std::to_string(2 * full) + "/" + std::to_string(9 * full) + "/" +
                               std::to_string(10 * full + blank) + "/" + std::to_string(full);
  EXPECT_EQ(counts(s), expected);
  // Asked again, from what the first call remembered: the same.
  EXPECT_EQ(counts(s), expected);
}

// The counts of unchanged parts of the document and the lines of the
// layout are remembered between calls; after every edit, undo and redo,
// with text boxes switched in and out and with a selection, the answer is
// the one a new session over the same document gives, and its text counts
// are those of the counted stories' texts joined and counted whole.
// The text counts of the document worked out the plain way: the stories
// Document::counted_stories finds (or the body alone), their texts joined
// by line feeds and counted whole.
json::Value joined_counts(const doc::Document& d, bool boxes) {
  const std::vector<doc::StoryRef> stories =
      boxes ? d.counted_stories() : std::vector<doc::StoryRef>{doc::StoryRef::body()};
  std::string text;
  for (const std::string& piece : cmd::review::story_texts(d, stories)) {
    text += piece;
    text += '\n';
  }
  if (!text.empty()) text.pop_back();
  uint64_t characters = 0;
  uint64_t with_spaces = 0;
  uint64_t paragraphs = 0;
  bool piece_has_text = false;
  for (size_t pos = 0; pos < text.size();) {
    const unicode::Decoded c = unicode::decode_utf8(text, pos);
    pos += c.len;
    if (c.cp == '\n') {
      paragraphs += piece_has_text ? 1 : 0;
      piece_has_text = false;
      continue;
    }
    ++with_spaces;
    if (!unicode::is_white_space(c.cp)) {
      ++characters;
      piece_has_text = true;
    }
  }
  paragraphs += piece_has_text ? 1 : 0;
  return json::Value::object({{"characters", characters},
                              {"charactersWithSpaces", with_spaces},
                              {"paragraphs", paragraphs},
                              {"words", doc::count_words(text)}});
}

TEST(WordCount, RememberedCountsEqualAFreshCount) {
  Session s = long_session();
  const auto caret = [](Session& t, uint32_t block, uint64_t off) {
    t.sel = Selection::caret(doc::Pos::body(block, off));
  };
  struct Step {
    std::string_view name;
    std::function<void(Session&)> act;
  };
  const Step steps[] = {
      {"as built", [](Session&) {}},
      {"words typed in the middle",
       [&](Session& t) {
         caret(t, 400, 5);
         ok(t, "text.insert", R"({"text":" gamma delta"})");
       }},
      {"undone", [](Session& t) { ASSERT_TRUE(t.undo()); }},
      {"redone", [](Session& t) { ASSERT_TRUE(t.redo()); }},
      {"a paragraph split in the first chunk",
       [&](Session& t) {
         caret(t, 11, 5);
         ok(t, "text.newParagraph");
       }},
      {"joined again",
       [&](Session& t) {
         caret(t, 12, 0);
         ok(t, "text.backspace");
       }},
      {"a footnote",
       [&](Session& t) {
         caret(t, 600, 3);
         ok(t, "references.footnote", R"({"text":"noted words here"})");
       }},
      {"text boxes and notes switched off",
       [](Session& t) { ok(t, "review.wordCount", R"({"includeTextBoxes":false})"); }},
      {"switched on", [](Session& t) { ok(t, "review.wordCount", R"({"includeTextBoxes":true})"); }},
      {"a text box",
       [&](Session& t) {
         caret(t, 20, 0);
         ok(t, "insert.textBox", R"({"text":"boxed text"})");
       }},
      {"replaced everywhere", [](Session& t) { ok(t, "edit.replaceAll", R"({"text":"alpha","with":"one two"})"); }},
      {"the replacement undone", [](Session& t) { ASSERT_TRUE(t.undo()); }},
      {"the text box undone", [](Session& t) { ASSERT_TRUE(t.undo()); }},
      {"both redone",
       [](Session& t) {
         ASSERT_TRUE(t.redo());
         ASSERT_TRUE(t.redo());
       }},
      {"a table made of two paragraphs",
       [&](Session& t) {
         t.sel = Selection{doc::Pos::body(32, 0), doc::Pos::body(33, 3)};
         ok(t, "table.fromText");
       }},
      // Its chunk stays unchecked, without a stamp; the count of changes
      // tells the layout to follow.
      {"a paragraph removed from outside a command",
       [](Session& t) {
         t.doc.body.erase(t.doc.body.begin() + 500);
         t.changes += 1;
       }},
      {"a selection across chunks",
       [](Session& t) { t.sel = Selection{doc::Pos::body(5, 2), doc::Pos::body(450, 4)}; }},
      {"the document replaced by an early state",
       [](Session& t) {
         doc::Document early = t.undo_stack.front()->doc;
         t.set_document(std::move(early));
       }},
  };
  for (const Step& step : steps) {
    step.act(s);
    if (HasFatalFailure()) return;
    auto remembered = s.run("review.wordCount", json::Value::object());
    ASSERT_TRUE(remembered) << step.name;
    Session fresh(s.doc, s.registry);
    fresh.layouter = std::make_shared<PageLayouter>();
    fresh.prefs.include_text_boxes = s.prefs.include_text_boxes;
    fresh.sel = s.sel;
    auto expected = fresh.run("review.wordCount", json::Value::object());
    ASSERT_TRUE(expected) << step.name;
    EXPECT_EQ(remembered->to_compact(), expected->to_compact()) << step.name;
    if (s.sel.anchor == s.sel.focus) {
      const json::Value plain = joined_counts(s.doc, s.prefs.include_text_boxes);
      for (const char* key : {"characters", "charactersWithSpaces", "paragraphs", "words"}) {
        EXPECT_EQ(remembered->get(key)->as_u64(), plain.get(key)->as_u64()) << step.name << ": " << key;
      }
    }
  }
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
