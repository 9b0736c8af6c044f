// The operations of inline objects: plain text, text-box stories and their
// slots, equality and copying (shared parts included), alternative text,
// note separators and the placement of group members.
#include "doc/object/inline_object.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <cmath>
#include <limits>
#include <string>

namespace brivel::doc {
namespace {

using test_floats::NaN;
using test_floats::INF;

// A text box of 10 × 10 whose story may be missing. Passing std::nullopt gives a box with an empty
// slot, while 0 is an ordinary story number, not a mark for none.
InlineObject shape_with_story(std::optional<uint32_t> story) {
  obj::Shape s;
  s.kind = ShapeKind::TextBox;
  s.w = 10;
  s.h = 10;
  s.story = story;
  return s;
}

InlineObject picture(float w, float h) {
  obj::Image img;
  img.media = "image1.png";
  img.w = w;
  img.h = h;
  return img;
}

// Every member sits at (0, 0), and the child extent equals the group's own size of 100 × 100. The
// vector is taken by value so that its members can be moved into the group; a braced list at the
// call is still copied first, but those copies are gone once the full expression ends.
InlineObject group_of(std::vector<InlineObject> members) {
  obj::Group g;
  g.w = g.ch_w = 100;
  g.h = g.ch_h = 100;
  for (auto& m : members) g.children.emplace_back(0.0f, 0.0f, std::move(m));
  return g;
}

TEST(InlineObject, PlainText) {
  obj::Equation eq;
  eq.linear = "x^2";
  obj::Ruby ruby;
  ruby.base = "漢字";
  ruby.ruby = "かんじ";
  struct Case {
    InlineObject obj;
    std::string_view text;
  } cases[] = {
      {obj::Field{"PAGE", "12 ", false, false}, "12 "},
      {eq, "x^2"},
      {ruby, "漢字"},
      {obj::Opaque{"docx", "<w:r/>", "§"}, "§"},
      {obj::FieldStart{"REF x", false}, ""},
      {obj::NoteRef{NoteKind::Footnote, 1, "*"}, ""},
      {obj::BookmarkStart{"b"}, ""},
      {picture(1, 1), ""},
      {group_of({obj::Field{"PAGE", "1", false, false}}), ""},
  };
  // The cases hold that ruby yields its base and not its reading, that a field's trailing space is
  // kept, and that a group yields nothing even when a member field has text. The index in the
  // message tells which kind of object failed.
  for (const auto& c : cases) EXPECT_EQ(c.obj.plain_text(), c.text) << c.obj.index();
}

// A box without a story still has a slot but adds nothing to text_boxes(), so the first group has
// three slots and only the stories 5 and 7. Neither call descends into a nested group: its boxes
// have to be reached through the inner object.
TEST(InlineObject, TextBoxesAndSlots) {
  struct Case {
    const char* what;
    InlineObject obj;
    std::vector<uint32_t> boxes;
    size_t slots;
  } cases[] = {
      {"group",
       group_of({shape_with_story(5), picture(1, 1), shape_with_story(std::nullopt), shape_with_story(7)}),
       {5, 7},
       3},
      {"nested group", group_of({group_of({shape_with_story(4)})}), {}, 0},
      {"shape without story", shape_with_story(std::nullopt), {}, 1},
      {"shape with story", shape_with_story(0), {0}, 1},
      {"picture", picture(1, 1), {}, 0},
      {"field", obj::Field{}, {}, 0},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.obj.text_boxes(), c.boxes) << c.what;
    EXPECT_EQ(c.obj.text_box_slots().size(), c.slots) << c.what;
  }

  // The slots are the story fields themselves: repointing them changes the object.
  InlineObject g = group_of({shape_with_story(5), picture(1, 1), shape_with_story(std::nullopt)});
  auto slots = g.text_box_slots();
  // Must stop the test on a wrong size, because both slots are dereferenced below.
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_FALSE(slots[1]->has_value());
  *slots[0] = 50;
  *slots[1] = 51;
  // Writing to the slot that was empty gives that box a story, so it now appears in the list too,
  // in member order.
  EXPECT_EQ(g.text_boxes(), (std::vector<uint32_t>{50, 51}));
}

TEST(InlineObject, CopiesShareDrawingsAndCopyTheRest) {
  obj::Graphic chart;
  chart.w = 100;
  chart.graphic = Arc<Graphic>(Graphic{});
  // Moving leaves the local chart without a hold on the part; a copy here would make the count
  // below 2.
  InlineObject a = std::move(chart);
  // Bound by reference, since a copied handle would itself raise the count being checked.
  const Arc<Graphic>& shared = a.as<obj::Graphic>()->graphic;
  EXPECT_EQ(shared.use_count(), 1u);
  InlineObject b = a;
  EXPECT_TRUE(Arc<Graphic>::ptr_eq(shared, b.as<obj::Graphic>()->graphic));
  EXPECT_EQ(shared.use_count(), 2u);
  EXPECT_EQ(a, b);

  // A group copy copies its members' objects by the same rule.
  obj::Shape free;
  free.kind = ShapeKind::Freeform;
  free.freeform = Arc<Freeform>();
  InlineObject g = group_of({a, free});
  InlineObject g2 = g;
  // The four holders are a, b, the member in g and the member in g2. The temporary list passed to
  // group_of no longer counts.
  EXPECT_EQ(shared.use_count(), 4u);
  auto& copy_member = *g2.as<obj::Group>()->children[1].obj->as<obj::Shape>();
  EXPECT_TRUE(
      Arc<Freeform>::ptr_eq(*copy_member.freeform, *g.as<obj::Group>()->children[1].obj->as<obj::Shape>()->freeform));
  // The shape record belongs to the copy even though its freeform part is shared, so the original
  // keeps its width of 0.
  copy_member.w = 99;
  EXPECT_EQ(g.as<obj::Group>()->children[1].obj->as<obj::Shape>()->w, 0.0f);
  EXPECT_NE(g, g2);

  // The owned records are deep copies.
  obj::ControlStart start;
  start.control->tag = "t";
  InlineObject c1 = start;
  InlineObject c2 = c1;
  // If the two objects shared the control record, clearing the tag would change both and they
  // would still be equal.
  c2.as<obj::ControlStart>()->control->tag.clear();
  EXPECT_NE(c1, c2);
}

TEST(InlineObject, Equality) {
  // Shared parts compare by content, never by identity.
  obj::Graphic g1;
  Graphic one;
  one.kind = GraphicKind::Diagram;
  g1.graphic = Arc<Graphic>(one);
  obj::Graphic g2 = g1;
  // Wraps a copy of the content in a new handle: different identity, same content.
  g2.graphic = Arc<Graphic>(Graphic{*g1.graphic});
  EXPECT_FALSE(Arc<Graphic>::ptr_eq(g1.graphic, g2.graphic));
  EXPECT_EQ(InlineObject(g1), InlineObject(g2));
  g2.graphic = Arc<Graphic>();
  EXPECT_NE(InlineObject(g1), InlineObject(g2));

  // The embedded record counts although JSON leaves it out.
  obj::Image with = *picture(1, 1).as<obj::Image>();
  // The two images differ in nothing but the embedded record set next.
  obj::Image without = with;
  with.embedded = Arc<Embedded>();
  EXPECT_NE(InlineObject(with), InlineObject(without));

  // Floats compare by value, so an object holding a NaN is unequal even to its own untouched copy.
  // Equality therefore can't be relied on to show that nothing changed.
  obj::Shape nan_shape;
  nan_shape.w = NaN;
  InlineObject n = nan_shape;
  InlineObject n_copy = n;
  EXPECT_NE(n, n_copy);

  // The two zeros have different bits but compare equal, which a bytewise comparison would miss.
  obj::Shape zero, minus_zero;
  zero.w = 0.0f;
  minus_zero.w = -0.0f;
  EXPECT_EQ(InlineObject(zero), InlineObject(minus_zero));

  EXPECT_EQ(InlineObject(obj::FieldEnd{}), InlineObject(obj::FieldEnd{}));
  EXPECT_EQ(InlineObject(obj::ControlEnd{}), InlineObject(obj::ControlEnd{}));
  // The kind of object is part of the comparison: two empty markers, or two comment marks with the
  // same number, differ when their kinds differ.
  EXPECT_NE(InlineObject(obj::FieldEnd{}), InlineObject(obj::ControlEnd{}));
  EXPECT_NE(InlineObject(obj::CommentStart{1}), InlineObject(obj::CommentEnd{1}));
  EXPECT_NE(InlineObject(obj::BookmarkStart{"a"}), InlineObject(obj::BookmarkStart{"A"}));

  // Groups compare members pairwise, recursively.
  InlineObject outer1 = group_of({group_of({shape_with_story(1)})});
  InlineObject outer2 = group_of({group_of({shape_with_story(2)})});
  EXPECT_NE(outer1, outer2);
  *outer2.as<obj::Group>()->children[0].obj->text_box_slots()[0] = 1;
  // Goes through the inner group, because the outer one offers no slots for boxes nested deeper.
  EXPECT_EQ(outer1, outer2);
  // Even a default canvas style differs from having none.
  outer2.as<obj::Group>()->canvas = CanvasStyle{};
  EXPECT_NE(outer1, outer2);
}

TEST(InlineObject, SetAltTextAndDecorative) {
  InlineObject pic = picture(1, 1);
  // Pictures and graphics keep the text in their own alt field, shapes and groups in
  // float_.alt.text. This value shows that setting the first leaves the second alone.
  pic.as<obj::Image>()->float_.alt.text = "kept";
  EXPECT_TRUE(pic.set_alt_text("a cat"));
  EXPECT_EQ(pic.as<obj::Image>()->alt, "a cat");
  EXPECT_EQ(pic.as<obj::Image>()->float_.alt.text, "kept");

  InlineObject chart = obj::Graphic{};
  EXPECT_TRUE(chart.set_alt_text("sales"));
  EXPECT_EQ(chart.as<obj::Graphic>()->alt, "sales");

  InlineObject shape = shape_with_story(1);
  EXPECT_TRUE(shape.set_alt_text("box"));
  EXPECT_EQ(shape.as<obj::Shape>()->float_.alt.text, "box");

  InlineObject group = group_of({});
  group.as<obj::Group>()->float_.alt = para::AltText{"old", "title", true};
  // An empty text is accepted and replaces the old one, while the title and the decorative flag
  // stay.
  EXPECT_TRUE(group.set_alt_text(""));
  EXPECT_EQ(group.as<obj::Group>()->float_.alt, (para::AltText{"", "title", true}));
  EXPECT_TRUE(group.is_decorative());

  // Cut to 10000 characters, between characters.
  std::string long_text;
  // "é" takes two bytes in UTF-8, so 10001 of them are 20002 bytes and the cut to 10000 characters
  // leaves 20000. A limit counted in bytes would give 10000.
  for (int k = 0; k < 10001; ++k) long_text += "é";
  EXPECT_TRUE(shape.set_alt_text(long_text));
  EXPECT_EQ(shape.as<obj::Shape>()->float_.alt.text.size(), 20000u);

  // These kinds carry no alternative text: the call returns false and must leave the object as it
  // was.
  for (InlineObject other :
       {InlineObject(obj::Equation{}), InlineObject(obj::FieldStart{"X", false}), InlineObject(obj::BookmarkStart{"b"}),
        InlineObject(obj::Ruby{}), InlineObject(obj::Opaque{})}) {
    InlineObject before = other;
    EXPECT_FALSE(other.set_alt_text("x")) << other.index();
    EXPECT_EQ(other, before);
    EXPECT_FALSE(other.is_decorative()) << other.index();
  }
  EXPECT_FALSE(picture(1, 1).is_decorative());
}

TEST(InlineObject, NoteSeparators) {
  InlineObject sep = InlineObject::note_separator(false);
  InlineObject cont = InlineObject::note_separator(true);
  // The pointers from as() are dereferenced below, so a wrong kind has to end the test here.
  ASSERT_TRUE(sep.is<obj::Opaque>());
  ASSERT_TRUE(cont.is<obj::Opaque>());
  EXPECT_EQ(sep.as<obj::Opaque>()->xml, "<w:r><w:separator/></w:r>");
  EXPECT_EQ(sep.as<obj::Opaque>()->xml.size(), 25u);
  EXPECT_EQ(cont.as<obj::Opaque>()->xml, "<w:r><w:continuationSeparator/></w:r>");
  EXPECT_EQ(cont.as<obj::Opaque>()->xml.size(), 37u);
  for (const InlineObject* o : {&sep, &cont}) {
    EXPECT_EQ(o->as<obj::Opaque>()->format, "docx");
    EXPECT_EQ(o->plain_text(), "");
  }
}

// Words match exactly, case included; an unknown or empty word gives no value rather than a
// default alignment.
TEST(InlineObject, RubyAlignFromWordprocessing) {
  struct Case {
    const char* word;
    std::optional<RubyAlign> align;
  } cases[] = {
      {"center", RubyAlign::Center},
      {"distributeLetter", RubyAlign::DistributeLetter},
      {"distributeSpace", RubyAlign::DistributeSpace},
      {"left", RubyAlign::Left},
      {"right", RubyAlign::Right},
      {"rightVertical", RubyAlign::RightVertical},
      {"Center", std::nullopt},
      {"LEFT", std::nullopt},
      {"rightvertical", std::nullopt},
      {"top", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ruby_align_from_ooxml(c.word), c.align) << c.word;
}

// One member at (x, y) of size w × h in a group frame of 200 × 100 points.
struct RectCase {
  const char* what;
  // The child extent is the group's inner coordinate space; frame size divided by extent gives the
  // scale of each axis.
  float ch_w, ch_h;
  float frame_w, frame_h;
  float x, y, w, h;
  geom::Rect rect;
};

TEST(InlineObject, GroupRects) {
  // In the first row the scales are 200 / 400 = 0.5 and 100 / 400 = 0.25, so x = 10 + 100 × 0.5 =
  // 60, y = 20 + 200 × 0.25 = 70, and the size is 50 × 10. An extent that is zero, negative or not
  // finite makes the scale 1 on that axis alone. Sizes are held between 0 and 4000, whereas
  // negative offsets are kept. In the two overflow rows x stays infinite and only the width
  // becomes 0.
  const RectCase cases[] = {
      {"scaled", 400, 400, 200, 100, 100, 200, 100, 40, {10 + 50, 20 + 50, 50, 10}},
      {"child extent 0", 0, 400, 200, 100, 100, 200, 100, 40, {10 + 100, 20 + 50, 100, 10}},
      {"negative extent", -4, 400, 200, 100, 100, 200, 100, 40, {10 + 100, 20 + 50, 100, 10}},
      {"infinite extent", INF, 400, 200, 100, 100, 200, 100, 40, {10 + 100, 20 + 50, 100, 10}},
      {"NaN extent", NaN, NaN, 200, 100, 100, 200, 100, 40, {10 + 100, 20 + 200, 100, 40}},
      {"NaN frame width", 400, 400, NaN, 100, 100, 200, 100, 40, {10, 20 + 50, 0, 10}},
      {"too large", 1, 1, 1, 1, 0, 0, 5000, 5000, {10, 20, 4000, 4000}},
      {"negative width", 1, 1, 1, 1, 0, 0, -3, 2, {10, 20, 0, 2}},
      {"non-finite member", 1, 1, 1, 1, NaN, INF, NaN, -INF, {10, 20, 0, 0}},
      {"negative offset", 1, 1, 1, 1, -30, -40, 1, 1, {10 - 30, 20 - 40, 1, 1}},
      // 200 / 1e-40 overflows to infinity: times a width of 0 that is not a
      // number, times a width of 5 infinity; both count as 0.
      {"overflowing scale, width 0", 1e-40f, 400, 200, 100, 1, 0, 0, 40, {INF, 20, 0, 10}},
      {"overflowing scale, width 5", 1e-40f, 400, 200, 100, 1, 0, 5, 40, {INF, 20, 0, 10}},
  };
  for (const auto& c : cases) {
    obj::Group g;
    g.ch_w = c.ch_w;
    g.ch_h = c.ch_h;
    g.children.emplace_back(c.x, c.y, picture(c.w, c.h));
    InlineObject obj = g;
    auto rects = obj.group_rects(10, 20, c.frame_w, c.frame_h);
    ASSERT_EQ(rects.size(), 1u) << c.what;
    EXPECT_EQ(rects[0].first, c.rect) << c.what;
    // The second half of a pair points at the member inside obj, not at the one in g from which
    // obj was copied, so it is valid only as long as obj keeps that member.
    EXPECT_EQ(rects[0].second, obj.as<obj::Group>()->children[0].obj.get()) << c.what;
  }
}

TEST(InlineObject, GroupRectsSkipMembersWithoutPlace) {
  obj::Group g;
  // Extent and frame are both 1, so the scale is 1 and each x comes back unchanged. It serves as a
  // label: 1, 5 and 6 are the picture, the shape and the graphic, while the nested group, the
  // field start and the equation are left out.
  g.ch_w = g.ch_h = 1;
  g.children.emplace_back(1.0f, 0.0f, picture(1, 1));
  g.children.emplace_back(2.0f, 0.0f, group_of({picture(1, 1)}));
  g.children.emplace_back(3.0f, 0.0f, obj::FieldStart{"X", false});
  g.children.emplace_back(4.0f, 0.0f, obj::Equation{});
  g.children.emplace_back(5.0f, 0.0f, shape_with_story(1));
  obj::Graphic chart;
  chart.w = 2;
  g.children.emplace_back(6.0f, 0.0f, chart);
  InlineObject obj = g;
  auto rects = obj.group_rects(0, 0, 1, 1);
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0].first.x, 1);
  EXPECT_EQ(rects[1].first.x, 5);
  EXPECT_EQ(rects[2].first.x, 6);
  EXPECT_EQ(rects[2].first.w, 2);

  // An empty group and an object that is no group both give an empty list.
  EXPECT_TRUE(group_of({}).group_rects(0, 0, 1, 1).empty());
  EXPECT_TRUE(picture(1, 1).group_rects(0, 0, 1, 1).empty());

  // Only the first 1000 members are looked at.
  obj::Group big;
  for (int k = 0; k < 1200; ++k) big.children.emplace_back(0.0f, 0.0f, picture(1, 1));
  EXPECT_EQ(InlineObject(big).group_rects(0, 0, 1, 1).size(), 1000u);
  // A member without a place still uses up one of the 1000. If the limit counted results instead,
  // the 1199 remaining pictures would fill it and the size would stay 1000.
  big.children[0] = GroupChild(0, 0, group_of({}));
  EXPECT_EQ(InlineObject(big).group_rects(0, 0, 1, 1).size(), 999u);
}

}  // namespace
}  // namespace brivel::doc
