// Grouping floating objects and taking groups apart, through Session::run
// over the program's page layout.

#include "arrange_support.h"
#include "engine/cmd/objects/objects.h"

namespace brivel::engine {
namespace {

using namespace arrange_test;
using cmd_test::outcome;

// These tests group floating objects and take groups apart, then check the sizes, offsets, turns
// and selection left in the document. The JSON builders nest: an object goes into a member,
// members go into a group, and the group goes into a paragraph of the document that is laid out. A
// test then picks objects by byte offset, runs a command by its id and reads the model or the
// layout back. An anchor takes three bytes of paragraph text, so neighbouring objects lie at
// offsets 0 and 3. The last test calls the geometry function directly, without a session.
const std::string TEXT_BOX_PART =
    R"(,"parts":{"1":{"kind":"textBox","blocks":[{"kind":"para","text":"In","runs":[{"len":2}]}]}})";

// The position is in the group's own child space, not in page points, so it is scaled whenever
// that space differs from the group's shown size. The object text is pasted in as it is and must
// already be valid JSON.
std::string member(float x, float y, const std::string& object) {
  return R"({"x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) + R"(,"obj":)" + object + "}";
}

// Placement defaults to inline because a member's position comes from the wrapper around it. Text
// passed in `more` must begin with its own comma, as in `,"story":1`, since it follows a finished
// field.
std::string rect_object(float w, float h, const std::string& placement_json = R"({"wrap":"inline"})",
                        const std::string& kind = "rectangle", const std::string& more = "") {
  return R"({"type":"shape","kind":")" + kind + R"(","w":)" + std::to_string(w) + R"(,"h":)" + std::to_string(h) +
         R"(,"float":)" + placement_json + more + "}";
}

// `w` and `h` are the size shown on the page, while `ch_w` and `ch_h` span the space the members
// are placed in. A 200 × 100 group over a 100 × 50 space therefore shows its members at twice
// their size. `extra` goes to the placement, so a flip given there belongs to the group and not to
// a member.
std::string group(float x, float y, float w, float h, float ch_w, float ch_h, const std::vector<std::string>& members,
                  const std::string& extra = "") {
  std::string out = R"({"type":"group","w":)" + std::to_string(w) + R"(,"h":)" + std::to_string(h) + R"(,"ch_w":)" +
                    std::to_string(ch_w) + R"(,"ch_h":)" + std::to_string(ch_h) + R"(,"float":)" +
                    placement(x, y, "inFrontOfText", extra) + R"(,"children":[)";
  // The comma goes before every member but the first, so an empty list still gives a valid empty
  // array, which the refusal cases rely on.
  for (size_t k = 0; k < members.size(); ++k) out += (k ? "," : "") + members[k];
  return out + "]}";
}

// The cast result is dereferenced unchecked, so the object at this offset must already be a group.
const doc::obj::Group& group_at(const Session& s, uint32_t block, uint64_t off) {
  return *object_at(s, block, off)->as<doc::obj::Group>();
}

const doc::obj::Shape& member_shape(const doc::obj::Group& g, size_t k) { return *g.children[k].obj->as<doc::obj::Shape>(); }

// Picks the object at offset `first` and adds the others.
void pick_all(Session& s, uint32_t block, std::initializer_list<uint64_t> offsets) {
  // The list must not be empty, because its first offset is read before any test for the end. That
  // offset becomes the main selection, and the rest go to the session's list of further objects.
  auto it = offsets.begin();
  pick(s, block, *it);
  for (++it; it != offsets.end(); ++it) s.selected_objects.push_back(doc::Pos::body(block, *it));
}

TEST(Group, FrameCoversTurnedExtents) {
  // A plain rectangle with alt text, and one turned a quarter turn.
  Session s = laid(document({para(
      ANCHOR + ANCHOR + "Text",
      {shape("rectangle", 100, 100, 100, 50, R"(,"extra":{"id":7})"),
       shape("rectangle", 300, 100, 100, 50)})}));
  // Alt text and a turn go in through the model, as a front end's earlier
  // commands would have left them.
  {
    // The second object is fetched at offset 3 because the first anchor fills bytes 0 to 2.
    auto* a = MUST(s.doc.para_mut(doc::StoryRef::body(), {0}))->object_at_mut(0)->first->as<doc::obj::Shape>();
    a->float_.alt.text = "first";
    auto* b = MUST(s.doc.para_mut(doc::StoryRef::body(), {0}))->object_at_mut(3)->first->as<doc::obj::Shape>();
    b->float_.rot = 90;
    // These edits go round the commands, so the change count is raised by hand.
    ++s.changes;
  }
  // Picked in reverse on purpose: the members must still come out in document order, with the
  // object from offset 0 first.
  pick_all(s, 0, {3, 0});
  const std::string out = outcome(s, "arrange.group");
  ASSERT_EQ(out.rfind("{\"object\":{", 0), 0U) << out;
  const doc::obj::Group& g = group_at(s, 0, 0);
  // The turned rectangle covers 325..375 × 75..175.
  EXPECT_EQ(g.w, 275);
  // Together the two cover 100..375 × 75..175, which gives 275 × 100. The child space has the same
  // size, so members start out unscaled.
  EXPECT_EQ(g.h, 100);
  EXPECT_EQ(g.ch_w, 275);
  EXPECT_EQ(g.ch_h, 100);
  ASSERT_EQ(g.children.size(), 2U);
  EXPECT_EQ(g.children[0].x, 0);
  // Member offsets are those of the unturned box: 100 - 75 = 25 down for both, and 300 - 100 = 200
  // across for the second, although its turned outline begins at 325.
  EXPECT_EQ(g.children[0].y, 25);
  EXPECT_EQ(g.children[1].x, 200);
  EXPECT_EQ(g.children[1].y, 25);
  // Members keep their own box, turn and alt text; the group has none.
  EXPECT_EQ(member_shape(g, 1).w, 100);
  EXPECT_EQ(member_shape(g, 1).float_.rot, 90);
  EXPECT_EQ(member_shape(g, 1).float_.wrap, doc::Wrap::Inline);
  EXPECT_EQ(member_shape(g, 0).float_.alt.text, "first");
  EXPECT_EQ(member_shape(g, 0).extra.id, 7U);
  EXPECT_EQ(g.float_.alt.text, "");
  EXPECT_EQ(g.float_.wrap, doc::Wrap::InFrontOfText);
  // One anchor left, selected, laid out over the place the two took.
  EXPECT_EQ(s.doc.para(doc::StoryRef::body(), {0})->text, ANCHOR + "Text");
  EXPECT_EQ(s.sel.anchor, doc::Pos::body(0, 0));
  EXPECT_EQ(s.sel.focus, doc::Pos::body(0, 3));
  EXPECT_TRUE(s.selected_objects.empty());
  auto hit = laid_at(s, doc::Pos::body(0, 0));
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->rect.x, 100, 1e-3);
  EXPECT_NEAR(hit->rect.y, 75, 1e-3);
  EXPECT_NEAR(hit->rect.w, 275, 1e-3);
}

TEST(Group, AGroupInsideIsFlattenedWithItsMirrorFolded) {
  // A mirrored group shown at twice its members' size, and a rectangle.
  const std::string inner =
      group(100, 300, 200, 100, 100, 50,
            {member(0, 0, rect_object(50, 50)), member(50, 0, rect_object(50, 50, R"({"wrap":"inline","rot":90})"))},
            R"(,"flipH":true)");
  Session s = laid(document({para(ANCHOR + ANCHOR + "Text", {inner, shape("rectangle", 400, 300, 50, 50)})}));
  pick_all(s, 0, {0, 3});
  ASSERT_NE(outcome(s, "arrange.group"), "");
  const doc::obj::Group& g = group_at(s, 0, 0);
  ASSERT_EQ(g.children.size(), 3U);
  EXPECT_EQ(g.w, 350);
  EXPECT_EQ(g.h, 100);
  // Expected box, turn and mirror of one member, measured from the new group's top left corner at
  // (100, 300).
  struct Want {
    float x, y, w, rot;
    bool flip_h;
  };
  // Mirrored: the first member shows on the right, the second on the left
  // turning the other way.
  const Want want[] = {{100, 0, 100, 0, true}, {0, 0, 100, 270, true}, {300, 0, 50, 0, false}};
  // At scale 2 the inner members become 100 wide and the mirror swaps their places: the one at 0
  // moves to 100 and the other to 0. A turn of 90 mirrored is 360 - 90 = 270. The loose rectangle
  // is neither scaled nor flipped and sits at 400 - 100 = 300.
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(g.children[k].x, want[k].x, 1e-3);
    EXPECT_NEAR(g.children[k].y, want[k].y, 1e-3);
    EXPECT_EQ(member_shape(g, k).w, want[k].w);
    EXPECT_NEAR(member_shape(g, k).float_.rot, want[k].rot, 1e-3);
    EXPECT_EQ(member_shape(g, k).float_.flip_h, want[k].flip_h);
  }
}

TEST(Ungroup, SmallMembersGrowAboutTheirCentreAndRegroupAtOnce) {
  // Both members are thinner than the least size for their kind, 18 wide for a text box and 4 high
  // for a rectangle. Story 1 is the text box part handed to the document.
  const std::string g = group(100, 100, 100, 50, 100, 50,
                              {member(40, 0, rect_object(10, 50, R"({"wrap":"inline"})", "textBox", R"(,"story":1)")),
                               member(60, 48, rect_object(30, 2))});
  Session s = laid(document({para(ANCHOR + "Text", {g})}, TEXT_BOX_PART));
  pick(s, 0, 0);
  const std::string out = outcome(s, "arrange.ungroup");
  EXPECT_EQ(out, R"({"anchor":{"off":0,"path":[0],"story":"body"},"focus":{"off":3,"path":[0],"story":"body"}})");
  const auto* box = object_at(s, 0, 0)->as<doc::obj::Shape>();
  const auto* bar = object_at(s, 0, 3)->as<doc::obj::Shape>();
  ASSERT_TRUE(box && bar);
  // The text box 10 pt wide becomes 18 about its centre; the bar 4 pt high.
  EXPECT_EQ(box->w, 18);
  // The box is shown at 140..150, so its centre is 145 and 18 wide starts at 145 - 9 = 136. The
  // bar runs from 148 to 150, so its centre is 149 and 4 high starts at 147.
  EXPECT_EQ(box->float_.x, 136);
  EXPECT_EQ(box->float_.y, 100);
  EXPECT_EQ(box->float_.h_rel, doc::Anchor::Page);
  EXPECT_EQ(box->float_.wrap, doc::Wrap::InFrontOfText);
  EXPECT_EQ(bar->h, 4);
  EXPECT_EQ(bar->float_.y, 147);
  EXPECT_EQ(bar->float_.x, 160);
  // The first freed object is the main selection and the second is in the list, so grouping can
  // run again without a new pick.
  ASSERT_EQ(s.selected_objects.size(), 1U);
  EXPECT_EQ(s.selected_objects[0], doc::Pos::body(0, 3));
  EXPECT_NEAR(laid_at(s, doc::Pos::body(0, 0))->rect.x, 136, 1e-3);
  // Grouping again takes both.
  ASSERT_NE(outcome(s, "arrange.group"), "");
  EXPECT_EQ(group_at(s, 0, 0).children.size(), 2U);
  EXPECT_EQ(s.doc.para(doc::StoryRef::body(), {0})->text, ANCHOR + "Text");
}

TEST(Ungroup, InlineGroupFloatsWhereItWasShown) {
  const std::string g =
      R"({"type":"group","w":60,"h":40,"ch_w":60,"ch_h":40,"float":{"wrap":"inline"},"children":[)" +
      member(0, 0, rect_object(20, 40)) + "," + member(40, 0, rect_object(20, 40)) + "]}";
  Session s = laid(document({para("Before " + ANCHOR + " after", {g})}));
  // The place is read before ungrouping, since the group's own rectangle is gone afterwards.
  auto shown = laid_at(s, doc::Pos::body(0, 7));
  ASSERT_TRUE(shown);
  pick(s, 0, 7);
  ASSERT_NE(outcome(s, "arrange.ungroup"), "");
  // "Before " is 7 bytes long, so the two freed anchors lie at 7 and 10. The second member stood
  // 40 into an unscaled group and must be shown 40 to the right.
  for (uint64_t off : {7U, 10U}) {
    auto hit = laid_at(s, doc::Pos::body(0, off));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->rect.x, shown->rect.x + (off == 7 ? 0 : 40), 1e-3);
    EXPECT_NEAR(hit->rect.y, shown->rect.y, 1e-3);
    EXPECT_EQ(float_at(s, 0, off).wrap, doc::Wrap::Square);
  }
}

TEST(Group, Refusals) {
  const std::string nested =
      group(100, 300, 100, 50, 100, 50, {member(0, 0, group(0, 0, 10, 10, 10, 10, {member(0, 0, rect_object(5, 5))}))});
  const std::string empty = group(100, 300, 100, 50, 100, 50, {});
  // A bookmark marker is a child with nothing to show. Ungrouping such a group reports it as
  // empty, while grouping it with another object reports members that can't be taken apart.
  const std::string marker_only =
      group(100, 300, 100, 50, 100, 50, {member(0, 0, R"({"type":"bookmarkStart","name":"b"})")});
  // `objects` get one anchor apiece in order, so `picked` holds multiples of 3. `error` is
  // compared with the whole message.
  struct Case {
    const char* what;
    std::vector<std::string> objects;
    std::vector<uint64_t> picked;
    const char* id;
    const char* error;
  };
  const std::string floating = shape("rectangle", 10, 10, 20, 20);
  const std::string in_line = shape("rectangle", 10, 10, 20, 20, "", "inline");
  const std::string canvas = R"({"type":"group","w":100,"h":50,"ch_w":100,"ch_h":50,"float":)" +
                             placement(10, 10) + R"(,"children":[],"canvas":{"stroke_width":0}})";
  const Case cases[] = {
      {"one object", {floating}, {0}, "arrange.group",
       "not available: arrange.group: select two or more pictures or shapes first (Shift+click)"},
      {"an inline object", {floating, in_line}, {0, 3}, "arrange.group",
       "not available: objects in line with text can't be grouped: choose a text wrapping for them first"},
      {"a canvas", {floating, canvas}, {0, 3}, "arrange.group", "not available: a drawing canvas can't be grouped"},
      {"a group holding a group", {floating, nested}, {0, 3}, "arrange.group",
       "not available: this group holds members that can't be taken apart (a group inside it, or more than 1000 "
       "members)"},
      {"ungrouping it", {nested}, {0}, "arrange.ungroup",
       "not available: this group holds members that can't be taken apart (a group inside it, or more than 1000 "
       "members)"},
      {"an empty group", {empty}, {0}, "arrange.ungroup", "the group is empty"},
      {"a group of a marker", {marker_only}, {0}, "arrange.ungroup", "the group is empty"},
      {"grouping a group of a marker", {floating, marker_only}, {0, 3}, "arrange.group",
       "not available: this group holds members that can't be taken apart (a group inside it, or more than 1000 "
       "members)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text;
    for (size_t k = 0; k < c.objects.size(); ++k) text += ANCHOR;
    Session s = laid(document({para(text + "Text", c.objects)}));
    pick(s, 0, c.picked[0]);
    for (size_t k = 1; k < c.picked.size(); ++k) s.selected_objects.push_back(doc::Pos::body(0, c.picked[k]));
    // The whole document is compared as JSON, so a refusal that left even a partial edit behind
    // would fail.
    const std::string before = json::to_value(s.doc).to_compact();
    EXPECT_EQ(outcome(s, c.id), c.error);
    EXPECT_EQ(json::to_value(s.doc).to_compact(), before);
  }
  // Objects on different pages.
  Session s = laid(document({para(ANCHOR + "One", {floating}),
                             R"({"kind":"para","text":"Two","runs":[{"len":3}],"props":{"pageBreakBefore":true}})",
                             para(ANCHOR + "Three", {floating})}));
  pick(s, 0, 0);
  s.selected_objects.push_back(doc::Pos::body(2, 0));
  EXPECT_EQ(outcome(s, "arrange.group"), "not available: objects on different pages can't be grouped");
  // Without page layout nothing is laid out.
  s.layouter.reset();
  s.selected_objects.push_back(doc::Pos::body(2, 0));
  EXPECT_EQ(outcome(s, "arrange.group"), "the object isn't laid out");
}

TEST(ShownMembers, TurnedGroupTurnsItsMembersAboutItsCentre) {
  doc::obj::Group g;
  g.w = 100;
  g.h = 100;
  g.ch_w = 100;
  g.ch_h = 100;
  g.float_.rot = 90;
  doc::obj::Shape a;
  a.w = 20;
  a.h = 10;
  a.float_.rot = 10;
  g.children.emplace_back(0, 0, a);
  // The marker has no box, so it must yield no entry, leaving one shown member out of two
  // children.
  g.children.emplace_back(0, 0, doc::obj::BookmarkStart{"b"});
  const auto shown = cmd::objects::shown_members(g, geom::Rect{100, 100, 100, 100});
  ASSERT_EQ(shown.size(), 1U);
  // Centre (110, 105) turned 90° about (150, 150) is (195, 110).
  EXPECT_NEAR(shown[0].box.x, 185, 1e-3);
  EXPECT_NEAR(shown[0].box.y, 105, 1e-3);
  // The box stays unturned at its own width, placed about the moved centre: 195 - 10 = 185 and 110
  // - 5 = 105. The turn is carried separately as 90 + 10 = 100.
  EXPECT_EQ(shown[0].box.w, 20);
  EXPECT_EQ(shown[0].spin.degrees, 100);
  // An object that isn't a group has no members to show, so the result is empty and not an error.
  EXPECT_TRUE(cmd::objects::shown_members(a, geom::Rect{0, 0, 1, 1}).empty());
}

}  // namespace
}  // namespace brivel::engine
