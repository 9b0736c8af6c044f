// Text boxes through Session::run: the direction and vertical alignment of
// their text, and linking boxes into chains and breaking the links.

#include "art_support.h"
#include "engine/undo.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using art_test::add_box;
using art_test::pick;
using cmd_test::outcome;
using cmd_test::real_session;

uint64_t stamp(const Session& s, uint32_t block) { return s.doc.para(doc::StoryRef::body(), doc::Path{block})->rev; }

TEST(TextBoxBody, DirectionAndAlignmentNamesAndAnswers) {
  auto s = real_session({"a"});
  const uint32_t box = add_box(s, 0, 0, {"text"});
  pick(s, 0, 0);
  struct Case {
    const char* id;
    const char* params;
    const char* out;
  };
  auto body = [](const char* vert, const char* anchor) {
    return std::string(R"({"body":{"anchor":")") + anchor + R"(","next":null,"vert":")" + vert + R"("},"textBox":1})";
  };
  const Case cases[] = {
      {"shape.textDirection", R"({"dir":"rotate90"})", "vert|top"},
      {"shape.textDirection", "{}", "horz|top"},
      {"shape.textDirection", R"({"dir":"vert"})", "vert|top"},
      {"shape.textDirection", R"({"dir":90})", "horz|top"},
      {"shape.textDirection", R"({"dir":"rotate270"})", "vert270|top"},
      {"shape.textDirection", R"({"dir":"vert270"})", "vert270|top"},
      {"shape.textDirection", R"({"dir":"wordArtVert"})", "stacked|top"},
      {"shape.textDirection", R"({"dir":"stacked"})", "stacked|top"},
      {"shape.textDirection", R"({"dir":"horizontal"})", "horz|top"},
      {"shape.textDirection", R"({"dir":"Vert"})", "bad parameters: unknown text direction `Vert`"},
      {"shape.textDirection", R"({"dir":""})", "bad parameters: unknown text direction ``"},
      {"shape.textDirection", R"({"dir":"vert"})", "vert|top"},
      {"shape.alignText", R"({"anchor":"middle"})", "vert|center"},
      {"shape.alignText", R"({"anchor":"b"})", "vert|bottom"},
      {"shape.alignText", R"({"anchor":"ctr"})", "vert|center"},
      {"shape.alignText", R"({"anchor":"bottom"})", "vert|bottom"},
      {"shape.alignText", R"({"anchor":"center"})", "vert|center"},
      {"shape.alignText", R"({"anchor":"top"})", "vert|top"},
      {"shape.alignText", R"({"anchor":"b"})", "vert|bottom"},
      {"shape.alignText", R"({"anchor":true})", "vert|top"},
      {"shape.alignText", R"({"anchor":"c"})", "bad parameters: unknown text alignment `c`"},
      {"shape.alignText", R"({"anchor":"Top"})", "bad parameters: unknown text alignment `Top`"},
  };
  for (const Case& c : cases) {
    std::string want = c.out;
    if (auto bar = want.find('|'); bar != std::string::npos && want.find(' ') == std::string::npos)
      want = body(want.substr(0, bar).c_str(), want.substr(bar + 1).c_str());
    EXPECT_EQ(outcome(s, c.id, c.params), want) << c.id << " " << c.params;
  }
  EXPECT_EQ(art_test::part(s, box).body.vert, doc::TextVert::Vert);
  EXPECT_EQ(art_test::part(s, box).body.anchor, doc::VAlign::Top);
}

TEST(TextBoxBody, EveryChangeStampsTheAnchoringParagraphAndIsOneStep) {
  auto s = real_session({"a", "b"});
  add_box(s, 1, 1);
  pick(s, 1, 1);
  const size_t steps = s.undo_stack.size();
  // Unchanged settings still renew the stamp.
  for (const char* dir : {R"({"dir":"horz"})", R"({"dir":"horz"})"}) {
    const uint64_t before = stamp(s, 1);
    ASSERT_NE(outcome(s, "shape.textDirection", dir).find("textBox"), std::string::npos);
    EXPECT_NE(stamp(s, 1), before);
  }
  EXPECT_EQ(s.undo_stack.size(), steps + 2);
  EXPECT_EQ(s.undo_stack.back()->label, "Text Direction");
  // A refused value changes nothing and takes no step.
  const uint64_t before = stamp(s, 1);
  EXPECT_EQ(outcome(s, "shape.alignText", R"({"anchor":"c"})"), "bad parameters: unknown text alignment `c`");
  EXPECT_EQ(stamp(s, 1), before);
  EXPECT_EQ(s.undo_stack.size(), steps + 2);
}

TEST(TextBoxBody, TheBoxIsTheSelectedOneOrTheOneHoldingTheCaret) {
  auto s = real_session({"ab"});
  add_box(s, 0, 1, {"first"});
  const uint32_t second = add_box(s, 0, 5, {"second"});
  // The caret inside the second box's text, nothing selected.
  art_test::caret_in(s, second, 3);
  EXPECT_EQ(outcome(s, "shape.textDirection", R"({"dir":"rotate270"})"),
            R"({"body":{"anchor":"top","next":null,"vert":"vert270"},"textBox":2})");
  EXPECT_EQ(art_test::part(s, 1).body.vert, doc::TextVert::Horz);
  // The caret just after the first box's anchor selects it.
  cmd_test::select(s, 0, 4, 0, 4);
  EXPECT_EQ(outcome(s, "shape.alignText", R"({"anchor":"b"})"),
            R"({"body":{"anchor":"bottom","next":null,"vert":"horz"},"textBox":1})");
  // No box: refused before the handler, whatever the parameters.
  cmd_test::select(s, 0, 0, 0, 0);
  EXPECT_EQ(outcome(s, "shape.textDirection", R"({"dir":"Vert"})"),
            "not available: shape.textDirection: select a text box first");
  EXPECT_EQ(outcome(s, "shape.alignText"), "not available: shape.alignText: select a text box first");
  EXPECT_EQ(outcome(s, "shape.link", R"({"target":0})"), "not available: shape.link: select a text box first");
  EXPECT_EQ(outcome(s, "shape.breakLink"), "not available: shape.breakLink: select a text box linked to another first");
  // A rectangle without a story is no text box.
  art_test::add_rectangle(s, 0, 0);
  pick(s, 0, 0);
  EXPECT_EQ(outcome(s, "shape.textDirection"), "not available: shape.textDirection: select a text box first");
}

// Body: "xyz" with, in order, picture (0), boxes A (1), B (2), C (3), D
// holding blanks and empty paragraphs (4), E holding a word (5), F holding
// only a picture (6); each box's story id is its index.
struct Chain {
  Session s = real_session({"xyz"});
  uint32_t a, b, c, d, e, f;
  Chain() {
    art_test::add_picture(s, 0, 0);
    a = add_box(s, 0, 3);
    b = add_box(s, 0, 6);
    c = add_box(s, 0, 9);
    d = add_box(s, 0, 12, {"  ", "", " \t "});
    e = add_box(s, 0, 15, {"", " word "});
    f = add_box(s, 0, 18);
    MUST(s.doc.insert_object(doc::Pos{doc::StoryRef::part(f), doc::Path{0}, 0}, doc::obj::Image{}, doc::CharProps{}));
  }
  // Selects the box of a story id (its anchor is at 3 × id).
  void select(uint32_t box) { pick(s, 0, 3 * box); }
  std::string link(uint32_t from, std::string_view target) {
    select(from);
    return outcome(s, "shape.link", std::string(R"({"target":)") + std::string(target) + "}");
  }
};

TEST(TextBoxLink, TargetsAndRefusalsInTheirOrder) {
  Chain t;
  struct Case {
    uint32_t from;
    const char* target;
    const char* out;
  };
  const Case cases[] = {
      {1, "7", "bad parameters: no object there"},
      {1, "-1", "bad parameters: no object there"},
      {1, "1.0", "bad parameters: no object there"},
      {1, R"("two")", "bad parameters: no object there: a position is an object or an array"},
      {1, "0", "bad parameters: the target isn't a text box"},
      {1, R"({"block":0,"off":1})", "bad parameters: the target isn't a text box"},
      {1, "1", "a text box can't link to itself or to a box its text already runs through"},
      {1, "5", "the text box to link to must be empty"},
      // By index, then by full position and by the body shorthand.
      {1, "2", R"({"next":2,"textBox":1})"},
      {2, "1", "a text box can't link to itself or to a box its text already runs through"},
      {3, "2", "another text box already links to that one"},
      {2, R"({"story":"body","path":[0],"off":9})", R"({"next":3,"textBox":2})"},
      {3, R"({"block":0,"off":3})", "a text box can't link to itself or to a box its text already runs through"},
      // Blanks and empty paragraphs are empty; so is a lone picture.
      {3, R"({"block":0,"off":12})", R"({"next":4,"textBox":3})"},
      {4, "6", R"({"next":6,"textBox":4})"},
  };
  for (const Case& c : cases) EXPECT_EQ(t.link(c.from, c.target), c.out) << c.from << " -> " << c.target;
  EXPECT_EQ(t.s.doc.text_box_chains(), (std::vector<std::vector<uint32_t>>{{1, 2, 3, 4, 6}}));
  // Linked boxes are refused before the handler; a missing target after the box.
  t.select(1);
  EXPECT_EQ(outcome(t.s, "shape.link", R"({"target":5})"),
            "not available: shape.link: this text box is already linked: break the link first");
  t.select(5);
  EXPECT_EQ(outcome(t.s, "shape.link", "{}"), "bad parameters: `target`: the text box to link to");
}

TEST(TextBoxLink, LinkStampsBothAnchorsAndTakesOneStep) {
  Chain t;
  // Boxes in two paragraphs, so that each anchor has its own stamp.
  MUST(t.s.doc.split_paragraph(doc::Pos::body(0, 6)));
  const uint64_t first = stamp(t.s, 0);
  const uint64_t second = stamp(t.s, 1);
  const size_t steps = t.s.undo_stack.size();
  pick(t.s, 0, 3);
  EXPECT_EQ(outcome(t.s, "shape.link", R"({"target":{"block":1,"off":0}})"), R"({"next":2,"textBox":1})");
  EXPECT_NE(stamp(t.s, 0), first);
  EXPECT_NE(stamp(t.s, 1), second);
  EXPECT_EQ(t.s.undo_stack.size(), steps + 1);
  EXPECT_EQ(t.s.undo_stack.back()->label, "Create Link");
  // Undo takes the link back.
  ASSERT_TRUE(t.s.undo());
  EXPECT_FALSE(art_test::part(t.s, 1).body.next);
}

TEST(TextBoxLink, BreakingTheMiddleLeavesTheHeadLinked) {
  Chain t;
  ASSERT_EQ(t.link(1, "2"), R"({"next":2,"textBox":1})");
  ASSERT_EQ(t.link(2, "3"), R"({"next":3,"textBox":2})");
  t.select(2);
  const uint64_t before = stamp(t.s, 0);
  EXPECT_EQ(outcome(t.s, "shape.breakLink"), R"({"textBox":2})");
  EXPECT_NE(stamp(t.s, 0), before);
  EXPECT_EQ(t.s.doc.text_box_chains(), (std::vector<std::vector<uint32_t>>{{1, 2}}));
  EXPECT_FALSE(t.s.doc.text_box_chain(3));
  // The box is no longer linked: breaking again is refused.
  EXPECT_EQ(outcome(t.s, "shape.breakLink"),
            "not available: shape.breakLink: select a text box linked to another first");
  // The caret inside the head's story breaks the head's link.
  art_test::caret_in(t.s, 1, 0);
  EXPECT_EQ(outcome(t.s, "shape.breakLink"), R"({"textBox":1})");
  EXPECT_TRUE(t.s.doc.text_box_chains().empty());
}

// The chains the layout shows stop at 256 boxes; a link from the end of a
// longer chain back to its head would close it into a circle.
TEST(TextBoxLink, ALongerChainIsNeverClosedIntoACircle) {
  Session s = real_session({"x"});
  std::vector<uint32_t> boxes;
  for (uint64_t k = 0; k < 300; ++k) boxes.push_back(add_box(s, 0, 3 * k));
  for (size_t k = 0; k + 1 < boxes.size(); ++k) s.doc.parts.mut().at(boxes[k]).body.next = boxes[k + 1];
  pick(s, 0, 3 * 299);
  EXPECT_EQ(outcome(s, "shape.link", R"({"target":{"block":0,"off":0}})"),
            "a text box can't link to itself or to a box its text already runs through");
  EXPECT_FALSE(art_test::part(s, boxes.back()).body.next);
  // A box of the chain's far end is no better a target.
  EXPECT_EQ(outcome(s, "shape.link", R"({"target":{"block":0,"off":870}})"),
            "a text box can't link to itself or to a box its text already runs through");
}

}  // namespace
}  // namespace brivel::engine
