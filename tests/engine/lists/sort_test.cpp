// Paragraph sorting through Session::run: the natural order, stability in
// both directions, the selection reset, cells and the refusals.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/para/para.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using namespace cmd_test;

// Shows the order of blocks as one string. The bar stands between blocks, so an empty paragraph
// stays visible: "|a|b" begins with one.
std::string texts(const doc::BlockList& blocks) {
  std::string out;
  for (size_t k = 0; k < blocks.size(); ++k) {
    out += blocks[k]->is_table() ? "[table]" : blocks[k]->para()->text;
    out += k + 1 < blocks.size() ? "|" : "";
  }
  return out;
}

TEST(ParaSort, OrdersAndKeepsEqualKeysInPlace) {
  struct Case {
    std::initializer_list<std::string_view> paras;
    const char* params;
    const char* want;
  };
  // A number at the front is compared by value, after any blanks, and comes before text: "  3",
  // "10", "x". Numbers further in are plain text, so "item 10" precedes "item 9". Letter case is
  // ignored, for É as well: "école" precedes "Été" because c comes before t. Equal keys keep their
  // order in both directions; descending gives "c|b|A|a", where reversing the ascending result
  // would give "a|A". A "descending" that isn't a boolean counts as false.
  const Case cases[] = {
      {{"b", "A", "a", "c"}, "{}", "A|a|b|c"},
      {{"b", "A", "a", "c"}, R"({"descending":true})", "c|b|A|a"},
      {{"b", "A", "a", "c"}, R"({"descending":"yes"})", "A|a|b|c"},
      {{"10 apples", "9 pears", "apple"}, "{}", "9 pears|10 apples|apple"},
      {{"x", "  3", "10"}, "{}", "  3|10|x"},
      {{"b", "", "a"}, "{}", "|a|b"},
      {{"b", "", "a"}, R"({"descending":true})", "b|a|"},
      {{"7", "007"}, "{}", "007|7"},
      {{"item 9", "item 10"}, "{}", "item 10|item 9"},
      {{"\xC3\x89t\xC3\xA9", "zoo", "\xC3\xA9" "cole"}, "{}", "zoo|\xC3\xA9" "cole|\xC3\x89t\xC3\xA9"},
  };
  for (const Case& c : cases) {
    Session s = real_session(c.paras);
    // The last paragraph takes part although the range ends at its offset 0. In the row "b", "",
    // "a" it is the "a" that has to move.
    select(s, static_cast<uint32_t>(c.paras.size() - 1), 0, 0, 1);  // backwards, ending at offset 0
    // A success replies with a JSON object and a refusal with plain text, so the first character
    // tells them apart.
    EXPECT_EQ(outcome(s, "para.sort", c.params).substr(0, 1), "{") << c.want;
    EXPECT_EQ(texts(s.doc.body), c.want);
    // Turned forwards: the anchor at the start of the first paragraph.
    EXPECT_EQ(s.sel.anchor, doc::Pos::body(0, 0));
    // Only the paragraph of the focus is checked, not its offset.
    EXPECT_EQ(s.sel.focus.path, doc::Path::top(static_cast<uint32_t>(c.paras.size() - 1)));
  }
}

// With one paragraph there is nothing to order and no refusal either: the focus stays at offset 1
// and the anchor goes to 0, which turns a caret into a range.
TEST(ParaSort, ACollapsedSelectionOnlyMovesTheAnchorToTheStart) {
  Session s = real_session({"b", "a"});
  select(s, 0, 1, 0, 1);
  EXPECT_EQ(outcome(s, "para.sort"), R"({"anchor":{"off":0,"path":[0],"story":"body"},"focus":{"off":1,"path":[0],"story":"body"}})");
  EXPECT_EQ(texts(s.doc.body), "b|a");
}

TEST(ParaSort, NaturalComparison) {
  using cmd::para::natural_cmp;
  // By value 2 is below 10; as text "10" would come first.
  EXPECT_TRUE(natural_cmp("2 b", "10 a") < 0);
  // Equal values fall back to the text, where "0" is below "7", so the result is not a tie.
  EXPECT_TRUE(natural_cmp("007", "7") < 0);
  EXPECT_TRUE(natural_cmp("1", "a") < 0);
  EXPECT_TRUE(natural_cmp("ab", "abc") < 0);
  EXPECT_TRUE(natural_cmp("x", "x") == 0);
  // As numbers -5 would be below 3; as text "-" comes after "+".
  EXPECT_TRUE(natural_cmp("-5", "+3") > 0);  // a sign ends the number: text order
}

// Builds a table of one row whose first cell holds the given paragraphs and whose second stays
// empty, so that a test can select inside a cell or across two.
doc::Block two_cell_table(std::initializer_list<std::string_view> first_cell) {
  doc::Table table;
  doc::Row row;
  for (int c = 0; c < 2; ++c) {
    doc::Cell cell = doc::Cell::empty();
    if (c == 0) {
      cell.blocks = test::document(first_cell).body;
    }
    row.cells.push_back(std::move(cell));
  }
  table.rows.push_back(std::move(row));
  table.grid = {100, 100};
  return doc::Block(std::move(table));
}

TEST(ParaSort, TablesAndPlaces) {
  doc::Document d = test::document({"z", "y", "x"});
  // The body is now "z", table, "y", "x", which puts the table at block index 1.
  d.body.insert(d.body.begin() + 1, doc::make_block(two_cell_table({"c", "b", "a"})));
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));

  select(s, 0, 0, 3, 1);
  EXPECT_EQ(outcome(s, "para.sort"), "sorting tables isn't supported here; use Table › Sort");
  // The path reads block 1, row 0, cell 0, paragraph 1: the range starts in the body and ends
  // inside the table.
  s.sel = Selection{doc::Pos::body(0, 0), doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 1}, 0}};
  EXPECT_EQ(outcome(s, "para.sort"), "select paragraphs in one place to sort");
  // Both ends are in the table but in different cells, which counts as two places just the same.
  s.sel = Selection{doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0},
                    doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 1, 0}, 0}};
  EXPECT_EQ(outcome(s, "para.sort"), "select paragraphs in one place to sort");
  // None of the three refused calls moved anything.
  EXPECT_EQ(texts(s.doc.body), "z|[table]|y|x");

  // Inside one cell the cell's paragraphs are sorted.
  s.sel = Selection{doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0},
                    doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 2}, 1}};
  ASSERT_TRUE(s.run("para.sort", params("{}")));
  EXPECT_EQ(texts(s.doc.body[1]->table()->rows[0].cells[0].blocks), "a|b|c");
}

TEST(ParaSort, ListsTravelWithTheirParagraphs) {
  Session s = real_session({"b", "a"});
  // The document has no num 3. The sort carries the reference along with the paragraph and doesn't
  // need the list behind it.
  s.doc.body[0].make_mut().para()->props.make_mut().numbering = doc::NumRef{3, 1};
  select(s, 0, 0, 1, 1);
  ASSERT_TRUE(s.run("para.sort", params("{}")));
  EXPECT_EQ(texts(s.doc.body), "a|b");
  EXPECT_EQ(s.doc.body[1]->para()->props->numbering, (doc::NumRef{3, 1}));
  EXPECT_FALSE(s.doc.body[0]->para()->props->numbering);
}

}  // namespace
}  // namespace brivel::engine
