// Plain text of stories, word and paragraph counts, documents made from
// plain text, and Windows-1252 bytes.
#include "doc/document/plain_text.h"

#include "doc/document/document.h"
#include "doc/document/lookup.h"
#include "unicode/unicode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace brivel::doc {
namespace {

// Lets the cases write one escape per character instead of UTF-8 bytes.
std::string utf8(std::u32string_view cps) {
  std::string s;
  for (char32_t c : cps) unicode::append_utf8(s, c);
  return s;
}

Arc<Block> text(std::string_view t) { return para_block(Paragraph::with_text(t, CharProps{})); }

// A table whose cells hold the given block lists, row by row.
Arc<Block> table(std::vector<std::vector<BlockList>> rows) {
  Table t;
  for (auto& cells : rows) {
    Row row;
    for (auto& blocks : cells) {
      // The block list of the empty cell is replaced whole, so a cell may also end with a table or
      // hold nothing.
      Cell cell = Cell::empty();
      cell.blocks = std::move(blocks);
      row.cells.push_back(std::move(cell));
    }
    t.rows.push_back(std::move(row));
  }
  return make_block(Block(std::move(t)));
}

// Tables nested `levels` deep, each with one cell; the innermost cell holds
// the paragraph "deep".
Arc<Block> nested(uint32_t levels) {
  // Each round wraps the list so far in a table of one cell, so `inner` always holds exactly one
  // block. Zero levels give the paragraph itself.
  BlockList inner = {text("deep")};
  for (uint32_t k = 0; k < levels; ++k) inner = {table({{inner}})};
  return inner.front();
}

// "ab", the object, "cd".
Arc<Block> with_object(InlineObject o) {
  Paragraph p = Paragraph::with_text("abcd", CharProps{});
  // EXPECT_TRUE rather than ASSERT_TRUE, because an ASSERT macro cannot be used in a function that
  // returns a value.
  EXPECT_TRUE(p.insert_object(2, std::move(o), CharProps{}));
  return para_block(std::move(p));
}

// Only the result counts as text; the instruction PAGE must not appear in any expected string.
InlineObject field(std::string result) {
  obj::Field f;
  f.instr = "PAGE";
  f.result = std::move(result);
  return f;
}

// A paragraph with an object of every kind that has text, and several that
// have none, between the letters x, y and z.
Arc<Block> text_objects() {
  Paragraph p = Paragraph::with_text("xyz", CharProps{});
  obj::Equation eq;
  eq.linear = "a^2";
  obj::Ruby ruby;
  ruby.base = "漢";
  ruby.ruby = "かん";
  obj::Opaque opaque;
  opaque.text = "[op]";
  obj::Image image;
  image.media = "image1.png";
  obj::BookmarkStart mark;
  mark.name = "b";
  // Of these the equation gives its linear form, the ruby only its base text, the opaque object
  // its text and the simple field its result. The image, the field start and end and the bookmark
  // give nothing, so "xyz" is followed by "a^2", "漢", "[op]" and "7".
  std::vector<InlineObject> objects = {eq, image, ruby, obj::FieldStart{"PAGE", false}, obj::FieldEnd{},
                                       opaque, mark, field("7")};
  // Offsets count bytes. The first object goes in after "xyz", and its anchor character takes
  // three bytes in UTF-8, so steps of 3 keep the objects in the order of the list.
  uint64_t off = 3;
  for (InlineObject& o : objects) {
    EXPECT_TRUE(p.insert_object(off, std::move(o), CharProps{}));
    off += 3;
  }
  return para_block(std::move(p));
}

TEST(PlainText, OfTheBody) {
  struct Case {
    const char* name;
    std::function<BlockList()> body;
    std::string want;
  };
  // Rows without cells still end with a line feed each, which the case "rows without cells"
  // expects.
  Table no_cells;
  no_cells.rows.resize(2);
  // A paragraph ends with a line feed, cells are separated by tabs, and a row ends with a line
  // feed. Inside a cell, trailing line feeds are dropped and the others become spaces: "p", "" and
  // "" give "p", while "a", "" and "b" give "a  b" with two spaces.
  const Case cases[] = {
      {"empty body", [] { return BlockList{text("")}; }, ""},
      {"two paragraphs", [] { return BlockList{text("a"), text("b")}; }, "a\nb"},
      {"only the last line feed goes", [] { return BlockList{text("a"), text("")}; }, "a\n"},
      {"line break as paragraph end", [] { return BlockList{text("a\nb")}; }, "a\nb"},
      {"breaks and tabs stay", [] { return BlockList{text("a\tb\x0c" "c\x0e" "d")}; }, "a\tb\x0c" "c\x0e" "d"},
      {"row of two cells", [] { return BlockList{table({{{text("x")}, {text("y")}}}), text("")}; }, "x\ty\n"},
      {"two rows", [] { return BlockList{table({{{text("1")}, {text("2")}}, {{text("3")}, {text("4")}}})}; },
       "1\t2\n3\t4"},  // a table at the end loses its last line feed
      {"cell paragraphs join with spaces", [] { return BlockList{table({{{text("p"), text("q")}}}), text("")}; },
       "p q\n"},
      {"trailing empty cell paragraphs go", [] { return BlockList{table({{{text("p"), text(""), text("")}}}), text("")}; },
       "p\n"},
      {"line break in a cell", [] { return BlockList{table({{{text("a\nb\n")}, {text("")}}}), text("")}; }, "a b\t\n"},
      {"inner empty paragraphs stay spaces", [] { return BlockList{table({{{text("a"), text(""), text("b")}}}), text("")}; },
       "a  b\n"},
      {"nested table",
       [] {
         // The inner table alone reads "a\tb\nc\td\n". As part of the cell it follows "x\n"; the
         // last line feed goes and the others turn into spaces, which gives "x a\tb c\td". The
         // inner tabs stay, so they look the same as the tab before "y".
         return BlockList{table({{{text("x"), table({{{text("a")}, {text("b")}}, {{text("c")}, {text("d")}}})},
                                  {text("y")}}}),
                          text("z")};
       },
       "x a\tb c\td\ty\nz"},
      {"rows without cells", [no_cells] { return BlockList{make_block(Block(no_cells)), text("e")}; }, "\n\ne"},
      {"picture anchor", [] { return BlockList{with_object(obj::Image{})}; }, "abcd"},
      {"simple field", [] { return BlockList{with_object(field("42"))}; }, "ab42cd"},
      {"objects with and without text", [] { return BlockList{text_objects()}; }, "xyza^2漢[op]7"},
      {"anchor without an object", [] { return BlockList{make_block(Block([] {
                                                // Appending to the text directly puts an anchor
                                                // there without an entry in `objects`, which
                                                // insert_object would have added. Such an anchor
                                                // gives no text and must not break the reading.
                                                Paragraph p = Paragraph::with_text("a", CharProps{});
                                                p.text += OBJECT_ANCHOR;
                                                p.text += "b";
                                                return p;
                                              }()))}; },
       "ab"},
      {"16 levels of tables are read", [] { return BlockList{nested(16), text("")}; }, "deep\n"},
      {"17 levels are not", [] { return BlockList{nested(17), text("")}; }, "\n"},
  };
  for (const Case& c : cases) {
    Document d;
    // The body is set without ensure_nonempty, so a table may stand last and lose its final line
    // feed.
    d.body = c.body();
    EXPECT_EQ(d.plain_text(StoryRef::body()), c.want) << c.name;
    // text_of keeps the final line feed that the story text drops.
    std::string raw = "prefix";
    // The string already has content, which shows that text_of appends and does not clear it.
    text_of(d.body, raw, 0);
    EXPECT_EQ(raw, "prefix" + c.want + "\n") << c.name;
  }
}

TEST(PlainText, ParagraphTextMatchesTheParagraph) {
  // Ties the two ways of reading a paragraph together: text_of must add exactly the paragraph's
  // own plain text and one line feed.
  const Arc<Block> blocks[] = {text_objects(), with_object(field("x")), text("plain")};
  for (const Arc<Block>& b : blocks) {
    std::string out;
    text_of({b}, out, 0);
    EXPECT_EQ(out, b->para()->plain_text() + "\n");
  }
}

TEST(PlainText, DepthIsTheStartingNestingLevel) {
  const BlockList blocks = {table({{{text("a")}, {text("b")}}}), text("c")};
  struct Case {
    uint32_t depth;
    std::string want;
  };
  // Blocks are read at depths up to 16, and a cell is one deeper than its table. From 15 the cells
  // are at 16 and still read; from 16 they are at 17, so only the tab and the line feed of the row
  // remain. From 17 not even the paragraph is read. UINT32_MAX makes sure that adding 1 to the
  // depth does not wrap round to 0 and start again.
  const Case cases[] = {{0, "a\tb\nc\n"}, {15, "a\tb\nc\n"}, {16, "\t\nc\n"}, {17, ""}, {UINT32_MAX, ""}};
  for (const Case& c : cases) {
    std::string out;
    text_of(blocks, out, c.depth);
    EXPECT_EQ(out, c.want) << c.depth;
  }
}

TEST(PlainText, OfParts) {
  Document d;
  d.body = {text("body")};
  const uint32_t header = d.add_part(PartKind::Header, {text("head"), text("er")}).value();
  // add_part gives the empty list an empty paragraph, whose only line feed is then dropped.
  const uint32_t empty = d.add_part(PartKind::Footer, {}).value();
  EXPECT_EQ(d.plain_text(StoryRef::part(header)), "head\ner");
  EXPECT_EQ(d.plain_text(StoryRef::part(empty)), "");
  // A part that does not exist reads as empty text, not as an error.
  EXPECT_EQ(d.plain_text(StoryRef::part(99)), "");
  EXPECT_EQ(d.plain_text(StoryRef::body()), "body");
}

TEST(CountWords, Texts) {
  struct Case {
    std::u32string text;
    uint64_t want;
  };
  // A word is a stretch between separators that holds at least one letter or digit. "3.14" and
  // "e-mail" are therefore one word each, and a lone "..." or "$" is none. The long case puts ten
  // different Unicode separators between the letters a to k, which makes 11 words.
  const Case cases[] = {
      {U"Hello, world!", 2},
      {U"\u2014 ...", 0},                      // punctuation only
      {U"e-mail", 1},
      {U"3.14", 1},
      {U"", 0},
      {U"a\uFFFCb", 2},                        // an object anchor separates
      {U"日本語の文章です", 1},                 // no segmentation without spaces
      {U"a\u000Eb", 1},                        // a column break does not separate
      {U"  lead and trail  ", 3},
      {U"a\tb\nc\rd\u000Be\u000Cf", 6},
      {U"a\u0085b\u00A0c\u1680d\u2000e\u200Af\u2028g\u2029h\u202Fi\u205Fj\u3000k", 11},
      {U"a\u200Bb", 1},                        // zero width space is no white space
      {U"a\u001Fb", 1},                        // nor is the unit separator
      {U"\u0663\u0664 \u00BD \u216B", 3},      // Nd, No and Nl digits
      {U"\u20AC $ % \U0001F600", 0},           // symbols
      {U"\u00E9t\u00E9 \u0416 \u05D0", 3},     // letters of other scripts
      {U"_ 'x' (1)", 2},
  };
  for (const Case& c : cases) {
    // PrintToString escapes control characters, so the failing case can be told apart in the
    // output.
    EXPECT_EQ(count_words(utf8(c.text)), c.want) << ::testing::PrintToString(utf8(c.text));
  }
}

TEST(CountWords, IllFormedBytesAreNoLetters) {
  EXPECT_EQ(count_words("\xFF\xFE"), 0u);
  // The literal is split because a "b" straight after \xFF would be read as another hex digit. The
  // bad byte does not separate, so "a", the byte and "b" are one word, and the lone \xC3 is none.
  EXPECT_EQ(count_words("a\xFF" "b \xC3"), 1u);  // a truncated character at the end
  // The character breaks off after two of its three bytes; the "x" behind the space must still be
  // counted.
  EXPECT_EQ(count_words("\xE2\x80 x"), 1u);
}

TEST(DocumentCounts, WordCountReadsTheBodyOnly) {
  Document d;
  // Two words in the paragraph, one in the first cell and two in the second make 5.
  d.body = {text("one two"), table({{{text("three")}, {text("four five")}}}), text("")};
  for (PartKind kind : {PartKind::Header, PartKind::Footer, PartKind::Footnote, PartKind::Endnote,
                        PartKind::Comment, PartKind::TextBox}) {
    // The same text goes into a part of each listed kind, so counting any of them would raise the
    // total above 5.
    ASSERT_TRUE(d.add_part(kind, {text("not counted here")}));
  }
  EXPECT_EQ(d.word_count(), 5u);
  // A new document has one empty paragraph, which holds no word.
  EXPECT_EQ(Document().word_count(), 0u);
}

TEST(DocumentCounts, ParagraphCount) {
  struct Case {
    const char* name;
    std::function<BlockList()> body;
    uint64_t want;
  };
  // Tables themselves do not count, only the paragraphs in their cells. In the nested case "a",
  // the empty one, "b" in the inner table and the last paragraph make 4.
  const Case cases[] = {
      {"new document", [] { return Document().body; }, 1},
      {"2 x 2 table and a paragraph",
       [] { return BlockList{table({{{text("a")}, {text("b")}}, {{text("c")}, {text("d")}}}), text("")}; }, 5},
      {"empty paragraphs count", [] { return BlockList{text(""), text(""), text("x")}; }, 3},
      {"cells with several paragraphs and a nested table",
       [] { return BlockList{table({{{text("a"), text(""), table({{{text("b")}}})}}}), text("")}; }, 4},
      {"16 levels of tables are counted", [] { return BlockList{nested(16), text("")}; }, 2},
      {"17 levels are not", [] { return BlockList{nested(17), text("")}; }, 1},
  };
  for (const Case& c : cases) {
    Document d;
    d.body = c.body();
    // The header's two paragraphs must not be counted, since the expected numbers are for the body
    // alone.
    ASSERT_TRUE(d.add_part(PartKind::Header, {text("h1"), text("h2")}));
    EXPECT_EQ(d.paragraph_count(), c.want) << c.name;
    // The count and the list of paths must agree, including on the limit of 16 nested tables.
    EXPECT_EQ(d.para_paths(StoryRef::body()).size(), c.want) << c.name;
  }
}

TEST(FromText, Paragraphs) {
  struct Case {
    std::string text;
    std::vector<std::string> paras;
  };
  // The text is split at line feeds, so one at the end opens a last empty paragraph. Carriage
  // returns at the end of a line are dropped, however many there are, and also at the end of the
  // text: "\r\n\r" gives two empty paragraphs. Elsewhere they stay, as in "a\rb". An object anchor
  // (the bytes EF BF BC) is removed, because there would be no object for it.
  const Case cases[] = {
      {"a\r\nb\r\n", {"a", "b", ""}},
      {"", {""}},
      {"a\rb", {"a\rb"}},
      {"x\r\r\n", {"x", ""}},
      {"\n", {"", ""}},
      {"a\n\nb", {"a", "", "b"}},
      {"\r\n\r", {"", ""}},
      {"\rlead", {"\rlead"}},
      {"a\xEF\xBF\xBC" "b\tc\x0c", {"ab\tc\x0c"}},
      {"\xC3\xA9t\xC3\xA9\n\xE6\x97\xA5", {"\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5"}},
  };
  for (const Case& c : cases) {
    const std::string name = ::testing::PrintToString(c.text);
    const Document d = Document::from_text(c.text);
    // The loop below indexes the body by the expected count, so a wrong size has to end the test
    // here.
    ASSERT_EQ(d.body.size(), c.paras.size()) << name;
    for (size_t k = 0; k < c.paras.size(); ++k) {
      const Paragraph* p = d.body[k]->para();
      ASSERT_TRUE(p) << name;
      EXPECT_EQ(p->text, c.paras[k]) << name << " #" << k;
      // One unformatted run over the text (none when empty), an unformatted
      // mark, default paragraph properties, no objects, no section break.
      const std::vector<doc::Run> runs =
          p->text.empty() ? std::vector<doc::Run>{} : std::vector<doc::Run>{doc::Run{p->text.size(), CharProps{}}};
      EXPECT_EQ(p->runs, runs) << name;
      EXPECT_EQ(p->mark, CharProps{}) << name;
      EXPECT_EQ(p->props, ParaProps{}) << name;
      EXPECT_TRUE(p->objects.empty()) << name;
      EXPECT_FALSE(p->section) << name;
    }
    // Everything but the body is that of a new document.
    Document fresh;
    fresh.body = d.body;
    EXPECT_EQ(fresh, d) << name;
  }
}

TEST(FromText, PlainTextRoundTrips) {
  // Without carriage returns and anchors, the body's plain text is the text.
  for (const char* t : {"", "a", "a\n", "a\nb", "\n\n", "one two\tthree\n\nfour\n"}) {
    // Splitting and reading undo each other: "a\n" becomes the paragraphs "a" and "", these read
    // as "a\n\n", and dropping the last line feed gives "a\n" again.
    const Document d = Document::from_text(t);
    EXPECT_EQ(d.plain_text(StoryRef::body()), t) << ::testing::PrintToString(std::string(t));
  }
}

TEST(Cp1252, EveryByte) {
  // The code page's characters at 0x80..0x9F; the unassigned bytes keep
  // their C1 control.
  const char32_t high[32] = {
      0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
  };
  // The counter is wider than a byte because a uint8_t would wrap to 0 and never reach 256.
  for (uint32_t b = 0; b < 256; ++b) {
    // Outside 0x80 to 0x9F a byte stands for the code point of the same number, so the table needs
    // only 32 entries.
    const char32_t want = (b >= 0x80 && b <= 0x9F) ? high[b - 0x80] : b;
    EXPECT_EQ(encoding::cp1252(static_cast<uint8_t>(b)), want) << std::hex << b;
  }
  struct Case {
    uint8_t byte;
    char32_t want;
  };
  // These expected values do not go through the table and its index, so an error in that
  // arithmetic would show here. 0xA0 is the first byte after the special range.
  for (const Case& c : {Case{0x80, 0x20AC}, Case{0x81, 0x0081}, Case{0xA0, 0x00A0}, Case{0x41, 0x0041}}) {
    EXPECT_EQ(encoding::cp1252(c.byte), c.want);
  }
}

}  // namespace
}  // namespace brivel::doc
