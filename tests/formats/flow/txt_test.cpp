/*
 * Checks plain text in both directions: bytes are recognised as text, decoded to UTF-8 and split
 * into paragraphs, and a document is written back as lines ending in CR LF. Small helpers turn
 * literals into bytes and documents into strings, so most tests compare whole texts. Export works
 * on the document's flow, so list labels, table nesting and merged cells are tested here by the
 * text they leave. One test also calls the block writer directly, with a flow nested deeper than
 * the conversion would produce.
 */
#include "formats/txt.h"

#include "doc/document/document.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <string>
#include <vector>

namespace txt = brivel::formats::txt;
using brivel::doc::Document;
using brivel::doc::Paragraph;

namespace txt_test {

// The length comes from the view, so zero bytes inside a std::string survive; a bare literal would
// end at its first zero.
std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A literal with its embedded zero bytes.
template <size_t N>
std::string raw(const char (&text)[N]) {
  // N counts the terminating zero of the literal too, hence N - 1.
  return std::string(text, N - 1);
}

// Top-level paragraphs only; text inside tables is not collected.
std::vector<std::string> para_texts(const Document& document) {
  std::vector<std::string> out;
  for (const auto& block : document.body) {
    if (const Paragraph* para = block->para()) out.push_back(para->text);
  }
  return out;
}

std::string exported(const Document& document) {
  const std::vector<uint8_t> out = txt::export_doc(document);
  return std::string(out.begin(), out.end());
}

TEST(TxtDecode, Encodings) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Without a mark, bytes that are not valid UTF-8 are read as Windows-1252, so a lone E9 gives
  // the same letter as the UTF-8 pair C3 A9. 81 has no character there and becomes U+0081. The
  // surrogate case reads D83D and DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
  const std::vector<Case> cases = {
      {"\xEF\xBB\xBF" "a\xFF" "b", "a\uFFFDb"},            // mark: invalid bytes replaced
      {"a\xFF" "b", "a\u00FF" "b"},                        // no mark: Windows-1252
      {std::string("H\0i\0", 4), "Hi"},                    // UTF-16LE guessed
      {std::string("\0H\0i", 4), "Hi"},                    // UTF-16BE guessed
      {std::string("H\0i\0!", 5), std::string("H\0i\0!", 5)},  // odd length: valid UTF-8
      {"\x80", "\u20AC"},
      {"\x81", "\u0081"},
      {"\xC3\xA9", "\u00E9"},
      {"\xE9", "\u00E9"},
      {raw("\xFF\xFE" "A\0" "B"), "A"},                         // a final odd byte dropped
      {raw("\xFE\xFF\0A"), "A"},
      {raw("\xFF\xFE\x3D\xD8\x00\xDE"), "\U0001F600"},          // a surrogate pair
      {raw("\xFF\xFE\x00\xD8" "A\0"), "\uFFFDA"},               // an unpaired surrogate
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(txt::decode(bytes(c.input)), c.expected) << c.input;
  }
}

TEST(TxtIsText, Table) {
  std::string hundred(100, 'a');
  // One control character in 100 bytes still passes as text and two do not.
  std::string one_control = hundred;
  one_control[10] = '\x01';
  std::string two_controls = one_control;
  two_controls[20] = '\x02';
  // A single zero among 300 bytes is enough to refuse, although one other control character in
  // only 100 is tolerated.
  std::string with_zero(300, 'x');
  with_zero[150] = '\0';
  // Every second byte is zero here; the regular pattern marks it as UTF-16, so the zeros do not
  // count against it.
  std::string utf16;
  for (char c : std::string("Hello, world. Plain text in UTF-16.")) {
    utf16 += c;
    utf16 += '\0';
  }
  struct Case {
    std::string input;
    bool text;
  };
  // "%PDF-" at the start refuses the input, "%PDF" alone does not. A byte order mark settles the
  // question even when control characters follow. 1A and 1B are not counted: two in so short a
  // text would otherwise refuse it.
  const std::vector<Case> cases = {
      {"", true},
      {"%PDF-1.7 whatever", false},
      {"%PDF", true},
      {with_zero, false},
      {one_control, true},
      {two_controls, false},
      {utf16, true},
      {"\xEF\xBB\xBF\x01\x02", true},
      {"tab\tform\ffeed\r\n\x1A\x1B", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(txt::is_text(bytes(c.input)), c.text) << c.input;
  }
}

TEST(TxtImport, LinesAndControls) {
  // CR LF is one break, not two, and a break at the very end opens a last, empty paragraph.
  EXPECT_EQ(para_texts(txt::import(bytes("a\r\nb\rc\n"))), (std::vector<std::string>{"a", "b", "c", ""}));
  // The explicit length of 8 keeps the zero byte in. The zero, the vertical tab and U+0085 are
  // dropped without splitting the line.
  EXPECT_EQ(para_texts(txt::import(bytes(std::string("x\0y\x0Bz\xC2\x85w", 8)))),
            std::vector<std::string>{"xyzw"});
  // A form feed stays inside its paragraph on import, while export writes it as a line end.
  EXPECT_EQ(para_texts(txt::import(bytes("page\fbreak\tand tab"))),
            std::vector<std::string>{"page\fbreak\tand tab"});
  EXPECT_EQ(para_texts(txt::import({})), std::vector<std::string>{""});
}

TEST(TxtExport, ParagraphsBreaksAndDeletedText) {
  Document document = Document::from_text("x\ny");
  EXPECT_EQ(exported(document), "x\r\ny");

  // The page break turns into a line end, but \x0E vanishes without one. The literal is split
  // because "c" would be read as part of the hex escape.
  document = Document::from_text("a\fb and\x0E" "c");
  EXPECT_EQ(exported(document), "a\r\nb andc");

  // A line break inside a paragraph; deleted and hidden text left out.
  Paragraph para = Paragraph::with_text("keep\nthis gone hidden", {});
  // Offsets start at 0 and the end is excluded: 10 to 15 is "gone " and 15 to 21 is "hidden".
  // Giving del a value marks the text as deleted, even the value 0. The space before "gone" stays
  // in the output.
  ASSERT_TRUE(para.format(10, 15, [](brivel::doc::CharProps& p) { p.del = 0; }));
  ASSERT_TRUE(para.format(15, 21, [](brivel::doc::CharProps& p) { p.hidden = true; }));
  document.body = {brivel::doc::para_block(std::move(para))};
  EXPECT_EQ(exported(document), "keep\r\nthis ");
}

// The labels are the document's: the list goes on after the plain
// paragraph, as page layout numbers it.
TEST(TxtExport, ListsCountAndRestart) {
  Document document;
  // add_list returns the number that a paragraph's NumRef refers to, so both lists must exist
  // before the items are built.
  const uint32_t numbered = document.numbering.add_list(brivel::doc::ListKind::Number);
  const uint32_t bullets = document.numbering.add_list(brivel::doc::ListKind::Bullet);
  auto item = [](std::string text, uint32_t num, uint8_t level) {
    Paragraph p = Paragraph::with_text(text, {});
    p.props.make_mut().numbering = brivel::doc::NumRef{num, level};
    return brivel::doc::para_block(std::move(p));
  };
  document.body = {item("one", numbered, 0),        item("two", numbered, 0),
                   item("sub", numbered, 1),        item("subsub", numbered, 2),
                   item("three", numbered, 0),      brivel::doc::para_block(Paragraph::with_text("plain", {})),
                   item("again", numbered, 0),      item("dot", bullets, 0)};
  // One tab per level stands before the label and one after it. The sublevels do not disturb level
  // 0, so "three" is 3 and "again" is 4, and the bullets are a list of their own.
  EXPECT_EQ(exported(document),
            "1.\tone\r\n2.\ttwo\r\n\ta.\tsub\r\n\t\ti.\tsubsub\r\n3.\tthree\r\nplain\r\n4.\tagain\r\n\u2022\tdot");
}

TEST(TxtExport, TablesAsTabSeparatedRows) {
  Document document;
  brivel::doc::Table table;
  auto cell = [](std::vector<std::string> texts) {
    brivel::doc::Cell c = brivel::doc::Cell::empty();
    // Cleared first so that the cell holds exactly the given paragraphs.
    c.blocks.clear();
    for (auto& t : texts) c.blocks.push_back(brivel::doc::para_block(Paragraph::with_text(t, {})));
    return c;
  };
  brivel::doc::Row first;
  first.cells = {cell({"a"}), cell({"b1", "b2"})};
  brivel::doc::Row second;
  second.cells = {cell({"c"}), cell({"d"})};
  table.rows = {first, second};
  document.body = {brivel::doc::make_block(brivel::doc::Block(std::move(table))),
                   brivel::doc::para_block(Paragraph::with_text("after", {}))};
  // Cells are joined by a tab and the paragraphs of one cell by a space, since a line break there
  // would split the row.
  EXPECT_EQ(exported(document), "a\tb1 b2\r\nc\td\r\nafter");
}

TEST(Txt, RoundTripThroughImport) {
  // Written with CR LF because export writes those; other line ends would come back changed. The
  // blank line must survive and no break may be added at the end.
  const std::string text = "first line\r\nsecond\tline\r\n\r\nlast";
  EXPECT_EQ(exported(txt::import(bytes(text))), text);
}

// A missing file is reported but does not stop the test; the result is then empty, which the
// caller's ASSERT_FALSE catches.
std::vector<uint8_t> read_fixture(const std::string& name) {
  std::ifstream file(std::string(BRIVEL_TEST_DATA) + "/enc/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Files iconv made in the encodings plain text comes in; the decoder reads
// each as iconv reads it back (see data/make_fixtures.py).
TEST(TxtDecode, IconvFixtures) {
  for (const std::string name : {"utf16le", "utf16be", "utf16le_bom", "utf16be_bom", "utf8_bom", "cp1252",
                                 "invalid_utf8"}) {
    const std::vector<uint8_t> input = read_fixture(name + ".txt");
    const std::vector<uint8_t> expected = read_fixture(name + ".expected");
    ASSERT_FALSE(input.empty()) << name;
    EXPECT_TRUE(txt::is_text(input)) << name;
    EXPECT_EQ(txt::decode(input), std::string(expected.begin(), expected.end())) << name;
  }
}

TEST(TxtExport, NestedTablesCoveredCellsAndDeepLists) {
  auto cell_with = [](brivel::doc::BlockList blocks) {
    brivel::doc::Cell c = brivel::doc::Cell::empty();
    c.blocks = std::move(blocks);
    return c;
  };
  auto text_block = [](std::string t) { return brivel::doc::para_block(Paragraph::with_text(t, {})); };
  // Ten tables nested one in the other: the document's flow keeps eight
  // and dissolves the rest, so the text stays; a flow nested deeper than
  // that gives empty cell texts.
  brivel::doc::BlockList inner = {text_block("deep")};
  for (int k = 0; k < 10; ++k) {
    brivel::doc::Table t;
    brivel::doc::Row row;
    row.cells = {cell_with(inner)};
    t.rows = {row};
    inner = {brivel::doc::make_block(brivel::doc::Block(std::move(t)))};
  }
  Document nested;
  nested.body = inner;
  EXPECT_EQ(exported(nested), "deep");
  // Built as a flow directly, so the conversion that dissolves deep tables does not touch it.
  brivel::formats::model::Para deep_para;
  deep_para.push_text("deep", {});
  std::vector<brivel::formats::model::FBlock> flow = {deep_para};
  for (int k = 0; k < 10; ++k) {
    brivel::formats::model::FTable t;
    brivel::formats::model::Cell c;
    c.blocks = flow;
    t.rows = {{c}};
    flow = {brivel::formats::model::FBlock(t)};
  }
  std::vector<std::string> lines;
  brivel::formats::model::ListCounter counter;
  // The last argument is the starting depth. The outer row still yields its line, but the text ten
  // tables down is past the limit and the line is empty.
  txt::blocks_text(flow, lines, counter, 0);
  EXPECT_EQ(lines, std::vector<std::string>{""});

  brivel::doc::Table merged;
  brivel::doc::Row top;
  brivel::doc::Cell start = cell_with({text_block("a")});
  start.props.vmerge = brivel::doc::VMerge::Restart;
  top.cells = {start, cell_with({text_block("b")})};
  brivel::doc::Row below;
  brivel::doc::Cell covered = cell_with({text_block("")});
  covered.props.vmerge = brivel::doc::VMerge::Continue;
  below.cells = {covered, cell_with({text_block("c")})};
  // The last row has no cells and comes out as an empty line.
  merged.rows = {top, below, brivel::doc::Row{}};
  Document document;
  const uint32_t numbered = document.numbering.add_list(brivel::doc::ListKind::Number);
  Paragraph deep = Paragraph::with_text("level two", {});
  // Level 2 without items above it still gets two tabs and its own first label, "i.".
  deep.props.make_mut().numbering = brivel::doc::NumRef{numbered, 2};
  Paragraph lined = Paragraph::with_text("x\ny", {});
  document.body = {brivel::doc::make_block(brivel::doc::Block(std::move(merged))), brivel::doc::para_block(std::move(deep)),
                   brivel::doc::para_block(std::move(lined))};
  // The covered cell leaves an empty field before the tab, which keeps "c" in the second column
  // under "b".
  EXPECT_EQ(exported(document), "a\tb\r\n\tc\r\n\r\n\t\ti.\tlevel two\r\nx\r\ny");
}

}  // namespace txt_test
