// A block list holding a paragraph with one inline object of every kind and
// a table with a nested table, read from its file and written back
// byte-identically. Set BRIVEL_REGENERATE=1 to rewrite the file from the
// model (then review the diff).
#include "doc/block/block.h"
#include "json/codec.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace brivel::doc {
namespace {

using test_support::data_path;
using test_support::read_file;

BlockList build() {
  auto objects = json::from_text<std::vector<InlineObject>>(read_file(data_path("object/data/inline_objects.json")));
  EXPECT_TRUE(objects) << objects.error().to_string();
  Paragraph p = Paragraph::with_text("Objects: ", CharProps{});
  CharProps bold;
  bold.bold = true;
  for (InlineObject& o : *objects) EXPECT_TRUE(p.insert_object(p.text.size(), std::move(o), bold));
  EXPECT_TRUE(p.insert_text(p.text.size(), " end", bold));
  p.props.make_mut().style = "Body";

  Table inner = Table::make(1, 2, 100);
  inner.rows[0].cells[1].blocks = {make_block(Block(Paragraph::with_text("inner", CharProps{})))};
  Table outer = Table::make(2, 2, 300);
  outer.rows[0].cells[0].blocks.push_back(make_block(Block(std::move(inner))));
  outer.rows[0].cells[0].blocks.push_back(make_block(Block(Paragraph())));
  outer.merge(0, 1, 1, 1);
  outer.rows[1].controls.close = 1;
  return {make_block(Block(std::move(p))), make_block(Block(std::move(outer))), make_block(Block(Paragraph()))};
}

TEST(BlocksFixture, EveryObjectKindAndANestedTableRoundTrip) {
  const std::string path = data_path("table/data/blocks_full.json");
  BlockList model = build();
  if (std::getenv("BRIVEL_REGENERATE")) {
    std::ofstream(path, std::ios::binary) << json::to_pretty(model);
  }
  const std::string text = read_file(path);
  auto read = json::from_text<BlockList>(text);
  ASSERT_TRUE(read) << read.error().to_string();
  ASSERT_EQ(read->size(), model.size());
  for (size_t k = 0; k < model.size(); ++k) EXPECT_EQ(*(*read)[k], *model[k]) << k;
  EXPECT_EQ(json::to_pretty(*read), text);
  // The compact form reads back to the same blocks too.
  auto compact = json::from_text<BlockList>(json::to_compact(*read));
  ASSERT_TRUE(compact) << compact.error().to_string();
  EXPECT_EQ(json::to_pretty(*compact), text);
}

}  // namespace
}  // namespace brivel::doc
