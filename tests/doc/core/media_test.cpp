// The picture store: names of new pictures and pictures stored once.
#include "doc/document/document.h"
#include "doc/document/media.h"
#include "object_builders.h"

#include <gtest/gtest.h>

namespace brivel::doc {
namespace {

using testing::group;
using testing::image;
using testing::objects_para;
using testing::table_of;

using ByteVec = std::vector<uint8_t>;

// The bytes are held through a shared pointer to const data, so copying a store copies pointers,
// not pictures.
Bytes bytes(ByteVec v) { return std::make_shared<const ByteVec>(std::move(v)); }

TEST(AddMedia, Names) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, ByteVec>> store;
    ByteVec added;
    std::string ext;
    std::string expected;
    size_t size_after;
  };
  // The number starts one above the count of stored pictures and rises until the name is free.
  // With logo.gif and photo.jpg stored it starts at 3; with image1.png and image3.png it also
  // starts at 3, finds that taken and gives 4. Bytes already stored give their existing name
  // whatever the extension, and image10.png sorts before image9.png because names compare
  // character by character.
  const Case cases[] = {
      {"first picture", {}, {1, 2}, "png", "image1.png", 1},
      {"second picture", {{"image1.png", {1, 2}}}, {3}, "png", "image2.png", 2},
      {"a gap is not filled", {{"image1.png", {1}}, {"image3.png", {3}}}, {2}, "png", "image4.png", 3},
      {"other names do not count", {{"logo.gif", {1}}, {"photo.jpg", {3}}}, {2}, "png", "image3.png", 3},
      {"same bytes", {{"image1.png", {1}}, {"image2.png", {2, 2}}}, {2, 2}, "jpg", "image2.png", 2},
      {"same bytes stored twice: the name that sorts first",
       {{"image9.png", {7}}, {"image10.png", {7}}},
       {7},
       "png",
       "image10.png",
       2},
      {"a prefix of stored bytes is other bytes", {{"image1.png", {1, 2}}}, {1}, "png", "image2.png", 2},
      {"empty extension", {}, {1}, "", "image1.", 1},
      {"extension unchanged", {}, {1}, "JPeG", "image1.JPeG", 1},
  };
  for (const Case& c : cases) {
    Document d;
    for (const auto& [name, b] : c.store) d.media.emplace(name, bytes(b));
    // This copy holds the same pointers as the store, so the comparison at the end also notices a
    // picture replaced by another one with equal bytes.
    auto before = d.media;
    EXPECT_EQ(d.add_media(c.added, c.ext), c.expected) << c.name;
    EXPECT_EQ(d.media.size(), c.size_after) << c.name;
    ASSERT_TRUE(d.media.contains(c.expected)) << c.name;
    EXPECT_EQ(*d.media.at(c.expected), c.added) << c.name;
    // Stored pictures are never replaced or changed.
    for (const auto& [name, b] : before) EXPECT_EQ(d.media.at(name), b) << c.name << ": " << name;
  }
}

// If a new picture took a name that an object already uses, that object would suddenly show the
// new picture. The search for used names therefore has to reach the body, the parts, table cells,
// nested groups and the note separators.
TEST(AddMedia, NamesThatImageObjectsUseAreTaken) {
  // A document read from its JSON file names pictures its store lacks.
  struct Case {
    const char* name;
    std::function<void(Document&)> build;
    std::string expected;
  };
  const Case cases[] = {
      {"body", [](Document& d) { d.body = {objects_para({image("image1.png")})}; }, "image2.png"},
      {"group member in a cell of a header",
       [](Document& d) {
         // One stored picture makes the numbering start at 2, and that name is used by an image
         // two groups deep, so 3 is given.
         d.media.emplace("image1.png", bytes({1}));
         // ASSERT_TRUE returns from the enclosing function, here only the lambda, which must
         // return void for it to compile.
         ASSERT_TRUE(d.add_part(PartKind::Header, {table_of({objects_para({group({group({image("image2.png")})})})})}));
       },
       "image3.png"},
      {"note separator",
       [](Document& d) { d.footnote_separators.separator = BlockList{objects_para({image("image1.png")})}; },
       "image2.png"},
      {"other extension is another name",
       [](Document& d) { d.body = {objects_para({image("image1.jpg")})}; }, "image1.png"},
  };
  for (const Case& c : cases) {
    Document d;
    c.build(d);
    // The store never holds these bytes beforehand, so a new name is needed in each case.
    EXPECT_EQ(d.add_media({9, 9, 9}, "png"), c.expected) << c.name;
  }
}

TEST(AddMedia, ABatchGivesTheNamesOfSingleAdds) {
  // Objects name image1.png (unstored), image3.png (stored) and image5.png
  // (unstored, in a group); pictures are added one after another, each
  // shown by a new object at the body's end as a reader would.
  auto build = [] {
    Document d;
    d.media.emplace("image3.png", bytes({3}));
    d.body = {objects_para({image("image1.png"), image("image3.png")}), objects_para({group({image("image5.png")})})};
    return d;
  };
  // Traced with the store's size: 1 gives image2; 2 gives 3, which is taken, so image4; {3} is
  // stored already and keeps image3.png. Then size 3 gives 4 and 5, both taken, so image6; {10} is
  // found again as image2.png; size 4 gives image5.jpg, free because only image5.png is used; size
  // 5 gives 6, taken, so image7.
  const std::vector<std::pair<ByteVec, std::string>> added = {
      {{10}, "png"}, {{11}, "png"}, {{3}, "jpg"}, {{12}, "png"}, {{10}, "png"}, {{13}, "jpg"}, {{14}, "png"},
  };
  Document single = build();
  Document batched = build();
  // The batch lives on while the body grows. The objects added meanwhile name only pictures that
  // the batch itself handed out.
  MediaBatch batch(batched);
  std::vector<std::string> names;
  for (const auto& [b, ext] : added) {
    std::string one = single.add_media(b, ext);
    std::string many = batch.add(b, ext);
    EXPECT_EQ(many, one);
    single.body.push_back(objects_para({image(one)}));
    batched.body.push_back(objects_para({image(many)}));
    names.push_back(one);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"image2.png", "image4.png", "image3.png", "image6.png", "image2.png",
                                             "image5.jpg", "image7.png"}));
  ASSERT_EQ(batched.media.size(), single.media.size());
  for (const auto& [name, b] : single.media) EXPECT_EQ(*batched.media.at(name), *b) << name;
}

TEST(AddMedia, CopiesShareStoredPictures) {
  Document d;
  std::string name = d.add_media({1, 2, 3}, "png");
  Document copy = d;
  // Compares the pointers, not the bytes: the copy must refer to the same stored picture.
  EXPECT_EQ(copy.media.at(name).get(), d.media.at(name).get());
  copy.add_media({4}, "png");
  // Adding to the copy must leave the original's store alone.
  EXPECT_EQ(d.media.size(), 1u);
}

}  // namespace
}  // namespace brivel::doc
