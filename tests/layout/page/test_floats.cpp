// Floating objects: rectangles against their reference areas, the drawing
// items of groups and canvases, objects left out in hidden and deleted
// text, and the items a piece's objects give.

#include "layout/page/floats.h"
#include "layout/page/layout_pass.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/section/section_props.h"
#include "doc/text/paragraph.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace brivel::layout::page {
namespace {

// Initialising this constant sets the variable during static initialisation, ahead of the tests'
// calls to layout. The last argument 0 tells setenv not to overwrite, so a value already in the
// environment stays in force, and the call still returns 0.
const bool FLOATS_WITHOUT_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

// Many expected numbers below come from this page: 72 pt margins on 612 × 792 put the text area's
// edges at x 72 and 540 and its foot at y 720, with a column 612 - 2 × 72 = 468 wide.
doc::SectionProps letter_page() {
  doc::SectionProps s;
  s.page_w = 612;
  s.page_h = 792;
  s.margin_left = s.margin_right = s.margin_top = s.margin_bottom = 72;
  s.gutter = 0;
  return s;
}

TEST(FloatRect, ReferenceAreasAndAlignment) {
  const doc::SectionProps s = letter_page();
  // The column starts at x 90 and the paragraph at y 200, both unlike the 72 pt margins, so
  // resolving against the wrong area gives a different number. The environment points at s, which
  // must outlive it.
  const FloatEnv env{&s, 0, 0, 90, 300, 200, nullptr};
  struct Case {
    const char* name;
    doc::Anchor h_rel, v_rel;
    std::optional<doc::FloatAlign> h_align, v_align;
    float x, y, w, h;
    geom::Rect want;
  };
  // Worked through: centring gives (612 - 100) / 2 = 256, and End against the bottom margin gives
  // 792 - 72 - 50 = 670. End in the left margin strip puts the right edge at 72, so x is 52; Start
  // in the right strip begins at 540. Offsets are held to ±31680 and sizes to 1 to 4000. An offset
  // that is not finite counts as 0, and a NaN size becomes 1.
  const Case cases[] = {
      {"centred on the page", doc::Anchor::Page, doc::Anchor::Page, doc::FloatAlign::Center, std::nullopt, 0, 10, 100,
       50, {256, 10, 100, 50}},
      {"bottom on the bottom margin", doc::Anchor::Margin, doc::Anchor::Margin, std::nullopt, doc::FloatAlign::End, 5,
       0, 100, 50, {77, 720 - 50, 100, 50}},
      {"inside margin as left margin", doc::Anchor::InsideMargin, doc::Anchor::Paragraph, doc::FloatAlign::End,
       std::nullopt, 0, 3, 20, 20, {72 - 20, 203, 20, 20}},
      {"outside margin as right margin", doc::Anchor::OutsideMargin, doc::Anchor::Page, doc::FloatAlign::Start,
       std::nullopt, 0, 0, 20, 20, {540, 0, 20, 20}},
      {"x 50,000 clamped", doc::Anchor::Column, doc::Anchor::Paragraph, std::nullopt, std::nullopt, 50000, -50000, 10,
       10, {90 + 31680, 200 - 31680, 10, 10}},
      {"sizes 0 and 10,000", doc::Anchor::Column, doc::Anchor::Paragraph, std::nullopt, std::nullopt, 0, 0, 0, 10000,
       {90, 200, 1, 4000}},
      {"not finite", doc::Anchor::Column, doc::Anchor::Paragraph, std::nullopt, std::nullopt, NAN, INFINITY, NAN, 5,
       {90, 200, 1, 5}},
  };
  for (const Case& c : cases) {
    doc::Float f;
    f.wrap = doc::Wrap::Square;
    f.h_rel = c.h_rel;
    f.v_rel = c.v_rel;
    // Without an alignment the offset places the object on that axis: in the second case x 5 from
    // the margin at 72 gives 77, while y comes from the alignment.
    f.h_align = c.h_align;
    f.v_align = c.v_align;
    f.x = c.x;
    f.y = c.y;
    const geom::Rect r = float_rect(env, c.w, c.h, f);
    EXPECT_FLOAT_EQ(r.x, c.want.x) << c.name;
    EXPECT_FLOAT_EQ(r.y, c.want.y) << c.name;
    EXPECT_FLOAT_EQ(r.w, c.want.w) << c.name;
    EXPECT_FLOAT_EQ(r.h, c.want.h) << c.name;
  }
}

// The wrap is left at its default, which PlaceObjects below expects to be laid out as inline. A
// test that needs a floating picture sets the wrap itself before inserting the object.
doc::InlineObject float_picture(float w, float h, float rot = 0, bool flip_h = false) {
  doc::obj::Image img;
  img.media = "p.png";
  img.w = w;
  img.h = h;
  img.float_.rot = rot;
  img.float_.flip_h = flip_h;
  return doc::InlineObject(std::move(img));
}

// The children's coordinate space is as large as the group, 200 × 100, so in a frame of that size
// child positions carry over unscaled and only turning or flipping moves them.
doc::obj::Group group_of(std::vector<doc::GroupChild> children, float rot = 0, bool flip_h = false) {
  doc::obj::Group g;
  g.w = 200;
  g.h = 100;
  g.ch_w = 200;
  g.ch_h = 100;
  g.float_.wrap = doc::Wrap::Square;
  g.float_.rot = rot;
  g.float_.flip_h = flip_h;
  g.children = std::move(children);
  return g;
}

TEST(FloatItems, GroupsAndCanvases) {
  // The centre is (200, 150); the turned and mirrored positions below are worked out about that
  // point.
  const geom::Rect frame{100, 100, 200, 100};
  const doc::Path path = doc::Path::top(0);
  // Turned a quarter: the two pictures' centres turn about the group's.
  {
    std::vector<doc::GroupChild> kids;
    kids.emplace_back(0, 0, float_picture(100, 100));
    kids.emplace_back(100, 0, float_picture(100, 100));
    const auto items = float_items(doc::InlineObject(group_of(std::move(kids), 90)), frame, {}, {0, 0},
                                   doc::StoryRef::body(), path, 3);
    ASSERT_EQ(items.size(), 2u);
    // Unturned, the centres are (150, 150) and (250, 150), 50 to either side of the group's. A
    // clockwise quarter turn brings the left one to the top, y 100, and the right one to the
    // bottom, y 200.
    const float want_cy[] = {150 - 50, 150 + 50};
    for (size_t i = 0; i < 2; ++i) {
      const Picture& p = *item_as<Picture>(items[i]);
      EXPECT_NEAR(p.rect.x + p.rect.w / 2, 200, 1e-3) << i;
      EXPECT_NEAR(p.rect.y + p.rect.h / 2, want_cy[i], 1e-3) << i;
      EXPECT_FLOAT_EQ(p.spin.degrees, 90) << i;
      // The last argument of float_items comes back as the offset of each picture made from the
      // group.
      EXPECT_EQ(p.offset, 3u);
    }
  }
  // Flipped, with a child turned 30°: the child turns the other way.
  {
    std::vector<doc::GroupChild> kids;
    kids.emplace_back(0, 0, float_picture(50, 50, 30));
    const auto items =
        float_items(doc::InlineObject(group_of(std::move(kids), 0, true)), frame, {}, {0, 0}, doc::StoryRef::body(), path, 0);
    ASSERT_EQ(items.size(), 1u);
    const Picture& p = *item_as<Picture>(items[0]);
    // The flip negates the child's angle, and -30° is reported as 330°.
    EXPECT_FLOAT_EQ(p.spin.degrees, 330);
    EXPECT_TRUE(p.spin.flip_h);
    // The child covers x 100 to 150 in the frame; mirrored about x 200 it covers 250 to 300.
    EXPECT_NEAR(p.rect.x, 300 - 50, 1e-3);  // mirrored about the centre
  }
  // A canvas: its background, then one group of its members.
  {
    std::vector<doc::GroupChild> kids;
    kids.emplace_back(10, 10, float_picture(20, 20));
    doc::obj::Group canvas = group_of(std::move(kids));
    canvas.canvas = doc::CanvasStyle{doc::Rgb{255, 255, 255}, std::nullopt, 0};
    const auto items = float_items(doc::InlineObject(std::move(canvas)), frame, {}, {0, 0}, doc::StoryRef::body(), path, 0);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(item_as<Shape>(items[0]) != nullptr);
    const Group& g = std::get<Group>(items[1].item);
    ASSERT_EQ(g.children.size(), 1u);
    // Members inside the Group item keep page coordinates, not ones relative to the canvas: 100
    // for the frame plus 10 for the child.
    EXPECT_FLOAT_EQ(item_as<Picture>(g.children[0])->rect.x, 110);
  }
  // 1500 members: the first 1000 are drawn; nested groups are dropped.
  {
    std::vector<doc::GroupChild> kids;
    for (int i = 0; i < 1500; ++i) kids.emplace_back(0, 0, float_picture(1, 1));
    // The nested group goes in front so that it falls within the first 1000 members.
    kids.insert(kids.begin(), doc::GroupChild(0, 0, doc::InlineObject(group_of({}))));
    const auto items = float_items(doc::InlineObject(group_of(std::move(kids))), frame, {}, {0, 0}, doc::StoryRef::body(), path, 0);
    // The dropped group still uses up one of the 1000 places, which leaves 999 pictures.
    EXPECT_EQ(items.size(), 999u);
  }
}

// A paragraph "a￼b￼c" whose two objects are anchored in runs with the given
// character formats.
doc::Paragraph two_anchors(const doc::CharProps& first, const doc::CharProps& second) {
  doc::Paragraph p = doc::Paragraph::with_text("a", {});
  EXPECT_TRUE(p.insert_object(1, float_picture(10, 10), first));
  // Offsets count bytes, and the first object's anchor is now part of the text, so the end is read
  // again from p.text.size().
  EXPECT_TRUE(p.insert_object(p.text.size(), float_picture(10, 10), second));
  return p;
}

TEST(LeftOutObjects, HiddenAndDeletedText) {
  doc::Document d;
  doc::CharProps hidden;
  hidden.hidden = true;
  doc::CharProps deleted;
  deleted.del = 1u;
  struct Case {
    const char* name;
    // The two flags run opposite ways: true for show_hidden keeps hidden text, true for
    // hide_deleted leaves deleted text out.
    bool show_hidden, hide_deleted;
    std::vector<bool> want;
  };
  // The result has one entry per object in text order, true where it is left out. When nothing is
  // left out it is empty rather than all false, so a caller cannot index it without checking.
  const Case cases[] = {
      {"everything shown", true, false, {}},
      {"hidden text hidden", false, false, {true, false}},
      {"deleted text hidden", true, true, {false, true}},
      {"both hidden", false, true, {true, true}},
  };
  const doc::Paragraph p = two_anchors(hidden, deleted);
  for (const Case& c : cases)
    EXPECT_EQ(left_out_objects(d, p, nullptr, c.show_hidden, c.hide_deleted), c.want) << c.name;
}

// Only a paragraph with an object that can float has objects of its own
// to place: each kind that can is seen, among others that cannot.
TEST(HasFloat, KindsThatCanFloat) {
  const auto note = [] { return doc::InlineObject(doc::obj::NoteRef{doc::NoteKind::Footnote, 7, {}}); };
  struct Case {
    const char* name;
    std::vector<doc::InlineObject> objects;
    bool want;
  };
  // The object lists are filled by index below, so a row inserted in the middle means changing
  // those indexes. The table is not const because the loop moves the objects out of it.
  Case cases[] = {
      {"no objects", {}, false},
      {"a footnote reference", {}, false},
      {"a reference, then an inline picture", {}, true},
      {"a floating group, then a reference", {}, true},
  };
  cases[1].objects.push_back(note());
  cases[2].objects.push_back(note());
  // This picture has the default inline wrap and still counts, since has_float goes by the kind of
  // object. It stands after the reference here, and the group stands before one in the next case,
  // so looking at just the first or the last object would fail.
  cases[2].objects.push_back(float_picture(10, 10));
  cases[3].objects.push_back(doc::InlineObject(group_of({})));
  cases[3].objects.push_back(note());
  for (Case& c : cases) {
    doc::Paragraph p = doc::Paragraph::with_text("text", {});
    for (doc::InlineObject& object : c.objects) ASSERT_TRUE(p.insert_object(p.text.size(), std::move(object), {}));
    EXPECT_EQ(has_float(p), c.want) << c.name;
  }
}

TEST(PlaceObjects, FloatingAndInlineItems) {
  doc::Document d;
  d.body.clear();
  d.last_section = letter_page();
  doc::Paragraph p = doc::Paragraph::with_text("text ", {});
  doc::InlineObject behind = float_picture(100, 50);
  std::get<doc::obj::Image>(behind.value).float_.wrap = doc::Wrap::BehindText;
  std::get<doc::obj::Image>(behind.value).float_.h_rel = doc::Anchor::Page;
  std::get<doc::obj::Image>(behind.value).float_.h_align = doc::FloatAlign::Center;
  ASSERT_TRUE(p.insert_object(0, std::move(behind), {}));
  ASSERT_TRUE(p.insert_object(p.text.size(), float_picture(600, 300), {}));
  d.body.push_back(doc::para_block(std::move(p)));
  LayoutCache cache;
  const DocLayout l = layout(d, cache, {});
  ASSERT_EQ(l.pages.size(), 1u);
  const auto& items = l.pages[0].items;
  // The behind-text picture goes first on the page; both objects record
  // where they stand.
  ASSERT_FALSE(items.empty());
  const Picture* pic = item_as<Picture>(items[0]);
  ASSERT_NE(pic, nullptr);
  EXPECT_FLOAT_EQ(pic->rect.x, 256);
  std::vector<const Object*> objects;
  for (const Placed& item : items)
    if (const auto* o = item_as<Object>(item)) objects.push_back(o);
  // Both objects leave an Object record, whether floating or inline, while a separate Picture item
  // is made only for the floating one.
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects[0]->wrap, ObjectWrap::Behind);
  EXPECT_EQ(objects[1]->wrap, ObjectWrap::Inline);
  // The inline picture, 600 pt in a 468 pt column, is scaled to the column
  // and stands on its line's baseline.
  EXPECT_FLOAT_EQ(objects[1]->rect.w, 468);
  // The height shrinks by the same factor as the width: 300 × 468 / 600 = 234.
  EXPECT_FLOAT_EQ(objects[1]->rect.h, 234);
  size_t pictures = 0;
  for (const Placed& item : items) pictures += (item_as<Picture>(item) != nullptr);
  EXPECT_EQ(pictures, 1u);  // the inline one is drawn by its line
}

TEST(AnchorFloats, LinesWrapAroundASquareFloat) {
  doc::Document d;
  d.body.clear();
  d.last_section = letter_page();
  std::string words;
  // The paragraph has to run on past the foot of the 100 pt high picture, or its last line would
  // still be beside it.
  for (int i = 0; i < 60; ++i) words += "word ";
  doc::Paragraph p = doc::Paragraph::with_text(words, {});
  doc::InlineObject square = float_picture(200, 100);
  auto& f = std::get<doc::obj::Image>(square.value).float_;
  f.wrap = doc::Wrap::Square;
  f.h_rel = doc::Anchor::Margin;
  f.v_rel = doc::Anchor::Paragraph;
  ASSERT_TRUE(p.insert_object(0, std::move(square), {}));
  d.body.push_back(doc::para_block(std::move(p)));
  LayoutCache cache;
  const DocLayout l = layout(d, cache, {});
  const Lines* piece = nullptr;
  for (const Placed& item : l.pages.at(0).items)
    if (const auto* lp = std::get_if<Lines>(&item.item)) piece = lp;
  ASSERT_NE(piece, nullptr);
  // Lines beside the picture start right of it.
  const para::Line& first = piece->layout->lines.front();
  // A line's left is measured from the column's edge, not the page's, so the bound is 200 and not
  // 272. The comparison leaves room for a wrap distance.
  EXPECT_GE(first.left, 200);
  const para::Line& last = piece->layout->lines.back();
  EXPECT_LT(last.left, 1);
}

// The JSON fixture of floating and inline pictures (made by make_floats.py).
TEST(FloatsFixture, EveryObjectFindsItsPlace) {
  std::ifstream in(BRIVEL_TEST_DATA "/floats.json");
  std::stringstream text;
  text << in.rdbuf();
  auto document = json::from_text<doc::Document>(text.str());
  // Stops the test before the document is dereferenced; the error is read only on failure, when
  // gtest evaluates the streamed message.
  ASSERT_TRUE(document) << document.error().message();
  LayoutCache cache;
  const DocLayout l = layout(*document, cache, {});
  // These pointers refer to items inside l, which must stay alive and unchanged while they are
  // used. The indexes below follow page order, then item order.
  std::vector<const Object*> objects;
  std::vector<const Picture*> pictures;
  size_t canvases = 0;
  for (const Page& page : l.pages)
    for (const Placed& item : page.items) {
      if (const auto* o = item_as<Object>(item)) objects.push_back(o);
      if (const auto* p = item_as<Picture>(item)) pictures.push_back(p);
      // Only a canvas is kept as a Group item; a plain group is flattened into its members, as
      // GroupsAndCanvases shows. The loop does not go down into a Group's children.
      if (std::holds_alternative<Group>(item.item)) ++canvases;
    }
  ASSERT_EQ(objects.size(), 6u);
  EXPECT_FLOAT_EQ(objects[0]->rect.x, 256);  // centred on the page
  EXPECT_EQ(objects[1]->wrap, ObjectWrap::Behind);
  // Comparing the right edge, x plus width, with 540 keeps the check independent of the picture's
  // width.
  EXPECT_FLOAT_EQ(objects[1]->rect.x + objects[1]->rect.w, 540);  // at the right margin
  EXPECT_EQ(objects[2]->wrap, ObjectWrap::TopAndBottom);
  EXPECT_EQ(objects[3]->wrap, ObjectWrap::Inline);
  EXPECT_FLOAT_EQ(objects[3]->rect.w, 468);  // scaled to the column
  EXPECT_FLOAT_EQ(objects[4]->spin.degrees, 90);
  EXPECT_EQ(canvases, 1u);
  // The page's first items are the behind-text picture's.
  ASSERT_FALSE(l.pages[0].items.empty());
  EXPECT_TRUE(item_as<Picture>(l.pages[0].items[0]) != nullptr);
  size_t turned = 0;
  for (const Picture* p : pictures) turned += p->spin.degrees == 90;
  EXPECT_EQ(turned, 2u);
}

}  // namespace
}  // namespace brivel::layout::page
