// Objects beyond a body paragraph: the text box the text-box commands act
// on and whether it may be linked, objects in a header's table cell, and a
// drawing canvas inside a canvas.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/canvas/canvas.h"
#include "engine/cmd/objects/objects.h"
#include "json/codec.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using cmd_test::outcome;
using cmd_test::real_session;

uint32_t add_part(Session& s, doc::PartKind kind, std::string_view text) {
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(doc::Paragraph::with_text(text, doc::CharProps{})));
  return MUST(s.doc.add_part(kind, std::move(blocks)));
}

doc::InlineObject box_shape(std::optional<uint32_t> story) {
  doc::obj::Shape shape;
  shape.kind = doc::ShapeKind::TextBox;
  shape.w = 100;
  shape.h = 40;
  shape.story = story;
  return shape;
}

doc::Pos at(uint32_t part, uint64_t off) { return doc::Pos{doc::StoryRef::part(part), doc::Path{0}, off}; }

// text_box_target as "story:path:off -> id", or "none".
std::string target(const Session& s) {
  auto t = cmd::objects::text_box_target(s);
  if (!t) return "none";
  const std::string story = t->first.story.is_body() ? "body" : fmt::format("part {}", t->first.story.id);
  return fmt::format("{}:{}:{} -> {}", story, t->first.path.to_string(), t->first.off, t->second);
}

TEST(TextBoxTarget, FromTheSelectedShapeOrFromInsideTheBox) {
  auto s = real_session({"ab", "cd"});
  const uint32_t first = add_part(s, doc::PartKind::TextBox, "first box");
  const uint32_t second = add_part(s, doc::PartKind::TextBox, "second box");
  const uint32_t orphan = add_part(s, doc::PartKind::TextBox, "shown by nothing");
  const uint32_t header = add_part(s, doc::PartKind::Header, "head");
  // Body: the first box at 0:1, a shape pointing at the header at 0:4, a
  // shape pointing at no part at 1:0; the second box is shown in the header.
  MUST(s.doc.insert_object(doc::Pos::body(0, 1), box_shape(first), doc::CharProps{}));
  MUST(s.doc.insert_object(doc::Pos::body(0, 4), box_shape(header), doc::CharProps{}));
  MUST(s.doc.insert_object(doc::Pos::body(1, 0), box_shape(99), doc::CharProps{}));
  MUST(s.doc.insert_object(at(header, 4), box_shape(second), doc::CharProps{}));

  const std::string none = "select a text box first";
  const std::string unlinked = "select a text box linked to another first";
  const std::string linked = "this text box is already linked: break the link first";
  struct Case {
    Selection sel;
    std::string target;
    std::string has_text_box, can_link, has_linked;  // "" when available
  };
  auto sel = [](doc::Pos a, doc::Pos b) { return Selection{std::move(a), std::move(b)}; };
  auto body = [](uint32_t block, uint64_t off) { return doc::Pos::body(block, off); };
  const std::string first_target = fmt::format("body:0:1 -> {}", first);
  const std::string second_target = fmt::format("part {}:0:4 -> {}", header, second);
  const Case unlinked_cases[] = {
      {sel(body(0, 1), body(0, 4)), first_target, "", "", unlinked},  // the shape selected
      {sel(body(0, 4), body(0, 4)), first_target, "", "", unlinked},  // the caret just after it
      {sel(at(first, 3), at(first, 3)), first_target, "", "", unlinked},  // the caret inside the box
      {sel(at(first, 0), at(first, 5)), first_target, "", "", unlinked},  // a range inside the box
      {sel(at(second, 2), at(second, 2)), second_target, "", "", unlinked},  // a box shown in a header
      {sel(body(0, 4), body(0, 7)), "none", none, none, unlinked},  // a shape whose story is a header
      {sel(body(1, 0), body(1, 3)), "none", none, none, unlinked},  // a shape whose story is missing
      {sel(at(orphan, 1), at(orphan, 1)), "none", none, none, unlinked},  // a box nothing shows
      {sel(at(header, 1), at(header, 1)), "none", none, none, unlinked},  // a caret in the header
      {sel(body(1, 5), body(1, 5)), "none", none, none, unlinked},  // nothing near the caret
  };
  auto run_cases = [&](std::span<const Case> cases, std::string_view label) {
    for (const Case& c : cases) {
      s.sel = c.sel;
      const std::string where = fmt::format("{} case {}", label, &c - cases.data());
      EXPECT_EQ(target(s), c.target) << where;
      EXPECT_EQ(std::string(cmd::objects::has_text_box(s).value_or("")), c.has_text_box) << where;
      EXPECT_EQ(std::string(cmd::objects::can_link(s).value_or("")), c.can_link) << where;
      EXPECT_EQ(std::string(cmd::objects::has_linked_text_box(s).value_or("")), c.has_linked) << where;
    }
  };
  run_cases(unlinked_cases, "unlinked");

  // Linked first → second: the first may not link again, and counts as linked
  // from its shape or from inside; the second is the end of the chain.
  s.doc.parts.mut().at(first).body.next = second;
  const Case linked_cases[] = {
      {sel(body(0, 1), body(0, 4)), first_target, "", linked, ""},
      {sel(at(first, 3), at(first, 3)), first_target, "", linked, ""},
      {sel(at(second, 2), at(second, 2)), second_target, "", "", unlinked},
      {sel(body(0, 4), body(0, 7)), "none", none, none, unlinked},
  };
  run_cases(linked_cases, "linked");
}

TEST(ObjectsInAHeaderTable, PickedButNotInThePane) {
  auto s = real_session({"ab"});
  MUST(s.doc.insert_object(doc::Pos::body(0, 0), box_shape(std::nullopt), doc::CharProps{}));
  // A header holding a table whose second cell holds a shape; a footnote
  // and a text box holding one each.
  doc::Table table = doc::Table::make(1, 2, 200);
  doc::BlockList header_blocks;
  header_blocks.push_back(doc::make_block(doc::Block(std::move(table))));
  header_blocks.push_back(doc::para_block(doc::Paragraph::with_text("", doc::CharProps{})));
  const uint32_t header = MUST(s.doc.add_part(doc::PartKind::Header, std::move(header_blocks)));
  const doc::Pos in_cell{doc::StoryRef::part(header), doc::Path{0, 0, 1, 0}, 0};
  MUST(s.doc.insert_object(in_cell, box_shape(std::nullopt), doc::CharProps{}));
  const uint32_t note = add_part(s, doc::PartKind::Footnote, "note");
  MUST(s.doc.insert_object(at(note, 0), box_shape(std::nullopt), doc::CharProps{}));
  const uint32_t box = add_part(s, doc::PartKind::TextBox, "box");
  MUST(s.doc.insert_object(at(box, 0), box_shape(std::nullopt), doc::CharProps{}));

  // The pane lists the body's shape only.
  EXPECT_EQ(outcome(s, "arrange.selectionPane"),
            R"([{"index":0,"kind":"shape","name":"TextBox 1","pos":{"off":0,"path":[0],"story":"body"},"size":[100.0,40.0]}])");
  EXPECT_EQ(outcome(s, "select.objects", R"({"index":1})"), "no such object");

  // The header cell's shape is taken ("pos" before "index"); the note's
  // and the box's are not.
  const std::string cell_pos = fmt::format(R"({{"story":{{"part":{}}},"path":[0,0,1,0],"off":0}})", header);
  EXPECT_EQ(outcome(s, "select.addObject", R"({"index":0,"pos":)" + cell_pos + "}"),
            fmt::format(R"({{"selected":[{{"off":0,"path":[0,0,1,0],"story":{{"part":{}}}}},{{"off":0,"path":[0],"story":"body"}}]}})",
                        header));
  for (uint32_t part : {note, box}) {
    const std::string pos = fmt::format(R"({{"pos":{{"story":{{"part":{}}},"path":[0],"off":0}}}})", part);
    EXPECT_EQ(outcome(s, "select.addObject", pos), "bad parameters: no picture or shape there") << part;
  }
  EXPECT_EQ(s.selected_objects.size(), 1U);
  // Selecting the header cell's anchor makes it the object selection.
  s.sel = Selection{in_cell, doc::Pos{in_cell.story, in_cell.path, 3}};
  s.selected_objects.clear();
  ASSERT_TRUE(cmd::objects::object_selection(s));
  EXPECT_EQ(std::string(cmd::objects::has_shape(s).value_or("")), "");
  EXPECT_NE(outcome(s, "shape.fill", R"({"color":"FF0000"})").find(R"("fill":[255,0,0])"), std::string::npos);
}

doc::InlineObject canvas_object(float w, float h, std::vector<doc::GroupChild> children) {
  doc::obj::Group g;
  g.w = g.ch_w = w;
  g.h = g.ch_h = h;
  g.canvas = doc::CanvasStyle{};
  g.children = std::move(children);
  return g;
}

doc::InlineObject rect(float w, float h) {
  doc::obj::Shape shape;
  shape.w = w;
  shape.h = h;
  return shape;
}

const doc::obj::Group& outer(const Session& s) {
  return std::get<doc::obj::Group>(s.doc.para(doc::StoryRef::body(), {0})->object_at(0)->first->value);
}
const doc::obj::Group& inner(const Session& s) { return std::get<doc::obj::Group>(outer(s).children[1].obj->value); }

TEST(NestedCanvas, FollowsItsFrameAndKeepsItsMembers) {
  auto s = real_session({""});
  std::vector<doc::GroupChild> inner_members;
  inner_members.emplace_back(5, 5, rect(20, 10));
  std::vector<doc::GroupChild> members;
  members.emplace_back(0, 0, rect(30, 30));
  members.emplace_back(40, 10, canvas_object(100, 50, std::move(inner_members)));
  MUST(s.doc.insert_object(doc::Pos::body(0, 0), canvas_object(200, 100, std::move(members)), doc::CharProps{}));
  const std::string before = json::to_compact(s.doc);
  cmd_test::select(s, 0, 0, 0, 3);

  // One pane entry: members are not listed.
  EXPECT_EQ(outcome(s, "arrange.selectionPane"),
            R"([{"index":0,"kind":"group","name":"Group 1","pos":{"off":0,"path":[0],"story":"body"},"size":[200.0,100.0]}])");
  EXPECT_EQ(std::string(cmd::objects::has_group(s).value_or("")), "a drawing canvas can't be ungrouped");
  EXPECT_EQ(outcome(s, "canvas.member"),
            R"({"members":[{"height":30.0,"index":0,"width":30.0,"x":0.0,"y":0.0},{"height":50.0,"index":1,"width":100.0,"x":40.0,"y":10.0}]})");

  // Scaling the outer canvas scales the inner one's frame; the inner
  // canvas's child space follows its frame, so its own members keep their
  // size and place.
  ASSERT_NE(outcome(s, "canvas.scale", R"({"factor":2})"), "");
  EXPECT_EQ(outer(s).w, 400);
  EXPECT_EQ(outer(s).ch_w, 400);
  EXPECT_EQ(outer(s).children[1].x, 80);
  EXPECT_EQ(inner(s).w, 200);
  EXPECT_EQ(inner(s).h, 100);
  EXPECT_EQ(inner(s).ch_w, 200);
  EXPECT_EQ(inner(s).ch_h, 100);
  EXPECT_EQ(inner(s).children[0].x, 5);
  EXPECT_EQ(std::get<doc::obj::Shape>(inner(s).children[0].obj->value).w, 20);

  // Resizing the inner canvas as a member: its child space follows too.
  ASSERT_NE(outcome(s, "canvas.member", R"({"index":1,"width":60,"height":0.5})"), "");
  EXPECT_EQ(inner(s).w, 60);
  EXPECT_EQ(inner(s).h, 1);
  EXPECT_EQ(inner(s).ch_w, 60);
  EXPECT_EQ(inner(s).ch_h, 1);

  // Fit takes the inner canvas's frame as its bounds.
  ASSERT_NE(outcome(s, "canvas.fit"), "");
  EXPECT_EQ(outer(s).w, 140);  // from 0 to 80 + 60
  EXPECT_EQ(outer(s).h, 60);   // the 60 pt first member (scaled 30 → 60)

  // A canvas that fits goes into the selected canvas as a member.
  auto n = MUST(cmd::canvas::add_member(s, canvas_object(20, 20, {})));
  ASSERT_EQ(n, 2U);
  EXPECT_EQ(std::get<doc::obj::Group>(outer(s).children[2].obj->value).ch_w, 20);

  // Every step undone gives the document back.
  while (!s.undo_stack.empty()) ASSERT_TRUE(s.run("edit.undo", cmd_test::params("{}")));
  EXPECT_EQ(json::to_compact(s.doc), before);
}

}  // namespace
}  // namespace brivel::engine
