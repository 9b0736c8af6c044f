// One inline object of every kind, with a drawing canvas holding a nested
// group, read from a file and written back byte for byte.
#include "doc/object/inline_object.h"
#include "json/codec.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::doc {
namespace {

using test_support::read_data_text;

TEST(InlineObjectFixture, EveryKindRoundTripsByteForByte) {
  const std::string text = read_data_text("object/data/inline_objects.json");
  ASSERT_FALSE(text.empty());
  auto objects = json::from_text<std::vector<InlineObject>>(text);
  ASSERT_TRUE(objects) << objects.error().to_string();
  ASSERT_EQ(objects->size(), std::variant_size_v<InlineObject::Kind>);
  for (size_t k = 0; k < objects->size(); ++k) EXPECT_EQ((*objects)[k].index(), k);

  EXPECT_EQ(json::to_pretty(*objects), text);

  // Read the document's way (buffered content) it is the same list, and its
  // value tree reads back into objects that give the same tree.
  json::Reader reader(text);
  auto buffered = json::from_content<std::vector<InlineObject>>(reader.parse_content().value());
  ASSERT_TRUE(buffered) << buffered.error().to_string();
  EXPECT_EQ(*buffered, *objects);
  json::Value tree = json::to_value(*objects);
  auto from_tree = json::from_value<std::vector<InlineObject>>(tree);
  ASSERT_TRUE(from_tree) << from_tree.error().to_string();
  EXPECT_EQ(json::to_value(*from_tree), tree);

  // The canvas: its member shapes' stories, and the members that get a place.
  const InlineObject& canvas = (*objects)[3];
  EXPECT_EQ(canvas.text_boxes(), std::vector<uint32_t>{5});
  EXPECT_TRUE(canvas.is_decorative());
  auto rects = canvas.group_rects(0, 0, 200, 100);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[1].first, (geom::Rect{140, 70, 60, 30}));
  EXPECT_EQ((*objects)[2].as<obj::Shape>()->extra.id, 0u);
  EXPECT_EQ(canvas.as<obj::Group>()->children[1].obj->as<obj::Shape>()->extra.id, 4u);
  EXPECT_FALSE((*objects)[7].as<obj::ControlStart>()->control->block);
  EXPECT_EQ((*objects)[17].plain_text(), "漢字");
  EXPECT_EQ((*objects)[18], InlineObject::note_separator(false));
}

}  // namespace
}  // namespace brivel::doc
