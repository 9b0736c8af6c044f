// The process-wide count of controlStart objects, which lets a story
// without content controls be answered for without a walk.
#include "doc/document/document.h"

#include <gtest/gtest.h>

namespace brivel::doc {
namespace {

InlineObject control_start() { return InlineObject(obj::ControlStart{ContentControl{}}); }

TEST(LiveControlStarts, CountsEveryObjectFromConstructionToDestruction) {
  const size_t before = obj::live_control_starts();
  {
    InlineObject a = control_start();
    EXPECT_EQ(obj::live_control_starts(), before + 1);
    InlineObject b = a;             // a copy is another object
    InlineObject c = std::move(a);  // so is a move; the moved-from one still lives
    EXPECT_EQ(obj::live_control_starts(), before + 3);
    b = InlineObject(obj::ControlEnd{});  // a kind replaced goes away
    EXPECT_EQ(obj::live_control_starts(), before + 2);
    c = control_start();  // assignment keeps the count of the assigned-to
    EXPECT_EQ(obj::live_control_starts(), before + 2);
  }
  EXPECT_EQ(obj::live_control_starts(), before);
}

TEST(LiveControlStarts, StoriesAnswerThroughCopiesAndEdits) {
  Document doc;
  doc.body = {para_block(Paragraph::with_text("ab", CharProps{})), para_block(Paragraph::with_text("cd", CharProps{}))};
  const Pos inside{StoryRef::body(), Path{1}, 1};
  Document snapshot = doc;
  ASSERT_TRUE(doc.insert_object(Pos::body(0, 1), control_start(), CharProps{}));
  ASSERT_TRUE(doc.insert_object(Pos::body(1, 2), InlineObject(obj::ControlEnd{}), CharProps{}));
  EXPECT_TRUE(doc.story_has_controls(StoryRef::body()));
  EXPECT_FALSE(snapshot.story_has_controls(StoryRef::body()));
  EXPECT_TRUE(doc.control_at(inside));
  EXPECT_FALSE(snapshot.control_at(inside));
  // Deleting the whole control leaves none anywhere in the process.
  ASSERT_TRUE(doc.delete_range(Pos::body(0, 0), Pos::body(1, 5)));
  EXPECT_EQ(doc.body.size(), 1u);
  EXPECT_FALSE(doc.story_has_controls(StoryRef::body()));
  EXPECT_FALSE(doc.control_at(Pos::body(0, 0)));
}

}  // namespace
}  // namespace brivel::doc
