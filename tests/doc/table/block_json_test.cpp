// JSON of blocks: the "kind" tag, tables with their rows and cells, and
// nested blocks inside cells.
#include "doc/block/block.h"
#include "json/codec.h"

#include <gtest/gtest.h>

namespace brivel::doc {
namespace {

// Blocks in the document file are read from text as list elements.
std::string read_list(std::string_view text) {
  // A failed read gives the bare error message and a good one the blocks written back compactly,
  // so one string comparison covers both outcomes.
  auto r = json::from_text<BlockList>(text);
  if (!r) return r.error().message();
  return json::to_compact(*r);
}

TEST(BlockJson, Tags) {
  // The tag is read last here and written first: the reader must take it wherever it stands among
  // the members, while the writer has a fixed order.
  EXPECT_EQ(read_list(R"([{"text": "a", "runs": [], "kind": "para"}])"), R"([{"kind":"para","text":"a","runs":[]}])");
  // Tags match by exact case, so Para and TABLE are refused. An empty array as a block gets the
  // same message as an object without the tag.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"([{"kind": "Para", "text": "", "runs": []}])", "unknown variant `Para`, expected `para` or `table`"},
      {R"([{"kind": "TABLE"}])", "unknown variant `TABLE`, expected `para` or `table`"},
      {R"([{"kind": 1, "grid": [], "rows": []}])", "invalid type: integer `1`, expected variant identifier"},
      {R"([{"text": "", "runs": []}])", "missing field `kind`"},
      {R"([[]])", "missing field `kind`"},
      {R"([{"kind": "para", "kind": "para"}])", "duplicate field `kind`"},
      {R"(["para"])", "invalid type: string \"para\", expected internally tagged enum Block"},
      {R"({"kind": "para"})", "invalid type: map, expected a sequence"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_list(c.text), c.message) << c.text;
}

TEST(BlockJson, Tables) {
  EXPECT_EQ(read_list(R"([{"kind": "table", "grid": [], "rows": []}])"),
            read_list(R"([{"kind": "table", "props": {}, "grid": [], "rows": []}])"));
  // The tag follows the members that depend on it, so they have to be kept until the kind is
  // known. The integer 72 is read as a float width.
  auto list = json::from_text<BlockList>(R"([{"grid": [72], "rows": [{"cells": [{"blocks": []}]}], "kind": "table"}])");
  ASSERT_TRUE(list) << list.error().to_string();
  const Table* t = (*list)[0]->table();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->grid, std::vector<float>{72});
  // The cell gives no span, which CellProps keeps as 0; span() reports that as 1.
  EXPECT_EQ(t->rows[0].cells[0].span(), 1u);
  EXPECT_TRUE(t->controls.is_empty());

  // Props and controls may be left out but not given as null. A row may also be an array of props,
  // cells and controls in that order: one element lacks the cells, two are enough and four are too
  // many. Unknown members such as note are skipped.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {R"([{"kind": "table", "grid": []}])", "missing field `rows`"},
      {R"([{"kind": "table", "grid": [], "rows": [{"props": {}}]}])", "missing field `cells`"},
      {R"([{"kind": "table", "grid": [], "rows": [{"cells": [{}]}]}])", "missing field `blocks`"},
      {R"([{"kind": "table", "props": null, "grid": [], "rows": []}])", "invalid type: null, expected struct TableProps"},
      {R"([{"kind": "table", "grid": [], "rows": [], "controls": null}])",
       "invalid type: null, expected struct ControlWrap"},
      {R"([{"kind": "table", "grid": [], "grid": [], "rows": []}])", "duplicate field `grid`"},
      {R"([{"kind": "table", "grid": [], "rows": [[{}]]}])", "invalid length 1, expected struct Row with 3 elements"},
      {R"([{"kind": "table", "grid": [], "rows": [[{}, [], {}, 1]]}])",
       "invalid length 4, expected 3 elements in sequence"},
      {R"([{"kind": "table", "grid": [], "rows": [[{}, []]], "note": {"x": 1}}])", "ok"},
  };
  for (const auto& c : cases) {
    auto r = json::from_text<BlockList>(c.text);
    EXPECT_EQ(r ? std::string("ok") : r.error().message(), c.message) << c.text;
  }
}

TEST(BlockJson, NestedBlocksTakeNumericTagsInCellsOnly) {
  // Inside a cell 0 stands for para and 1 for table, both in the outer cell and in the cell of the
  // nested table.
  const char* text = R"([{"kind": "table", "grid": [10], "rows": [{"cells": [{"blocks": [
      {"kind": 1, "grid": [5], "rows": [{"cells": [{"blocks": [{"kind": 0, "text": "deep", "runs": []}]}]}]},
      {"kind": 0, "text": "", "runs": []}]}]}]}])";
  auto list = json::from_text<BlockList>(text);
  ASSERT_TRUE(list) << list.error().to_string();
  const Cell& outer = (*list)[0]->table()->rows[0].cells[0];
  ASSERT_TRUE(outer.blocks[0]->table());
  EXPECT_EQ(outer.blocks[0]->table()->rows[0].cells[0].blocks[0]->para()->text, "deep");
  EXPECT_TRUE(outer.blocks[1]->para());
  // The same kind of block that was accepted in a cell is refused at the top of the list, where
  // the tag has to be a name.
  EXPECT_EQ(read_list(R"([{"kind": 0, "text": "", "runs": []}])"),
            "invalid type: integer `0`, expected variant identifier");
}

TEST(BlockJson, TablesRoundTripAndWriteMarkersOnlyWhenPresent) {
  Table t = Table::make(2, 2, 144);
  t.rows[0].cells[1].blocks.push_back(make_block(Block(Table::make(1, 1, 50))));
  t.rows[1].controls.close = 1;
  t.merge(0, 1, 0, 0);
  BlockList list = {make_block(Block(std::move(t))), make_block(Block(Paragraph::with_text("after", CharProps{})))};
  std::string pretty = json::to_pretty(list);
  // Equal first and last positions mean that the key occurs once or not at all; the next check
  // rules out the second, as both searches would then give npos.
  EXPECT_EQ(pretty.find("\"controls\""), pretty.rfind("\"controls\""));  // only the row's
  EXPECT_NE(pretty.find("\"controls\": {\n"), std::string::npos);
  auto back = json::from_text<BlockList>(pretty);
  ASSERT_TRUE(back) << back.error().to_string();
  ASSERT_EQ(back->size(), 2u);
  // The list elements are pointers, so the second dereference makes this compare the blocks
  // themselves and not their addresses.
  for (size_t k = 0; k < 2; ++k) EXPECT_EQ(*(*back)[k], *list[k]);
  EXPECT_EQ(json::to_pretty(*back), pretty);
  auto tree = json::from_value<BlockList>(json::to_value(list));
  ASSERT_TRUE(tree) << tree.error().to_string();
  EXPECT_EQ(*(*tree)[0], *list[0]);

  // Grid widths without a number are written as the nearest finite value.
  Table odd = Table::make(1, 2, 100);
  odd.grid = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  auto again = json::from_text<BlockList>(json::to_pretty(BlockList{make_block(Block(odd))}));
  ASSERT_TRUE(again) << again.error().to_string();
  // NaN has no nearest finite value and comes back as 0.
  EXPECT_EQ((*again)[0]->table()->grid[0], 0.0f);
}

}  // namespace
}  // namespace brivel::doc
