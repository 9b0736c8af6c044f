// Tracked changes in the text of WordArt and text boxes, and text boxes
// in tracked documents saved as Word and read again.

#include "harness.h"

#include "engine/cmd/objects/objects.h"
#include "engine/command.h"

#include <algorithm>

namespace brivel::engine {
namespace {

using namespace answers;

/// Selects the object whose story holds `text` (a box's own text).
void select_box(Session& s, std::string_view text) {
  for (const cmd::objects::ObjRef& o : cmd::objects::all_objects(s.doc)) {
    const std::vector<uint32_t> boxes = o.second.text_boxes();
    if (boxes.empty() || !s.doc.parts.contains(boxes[0])) continue;
    const doc::Paragraph* p = s.doc.parts.at(boxes[0]).blocks[0]->para();
    if (!p || p->text != text) continue;
    doc::Pos after = o.first;
    after.off += doc::OBJECT_ANCHOR.size();
    s.sel = Selection{o.first, after};
    return;
  }
  ADD_FAILURE() << "no box holds " << text;
}

/// A paragraph with a WordArt and a text box, between two others.
doc::Document art_and_box() {
  Session s = session_over(test::document({"Before.", "Art and a box: ", "After."}));
  run_steps(s,
            {answers::caret(1, 15), R"(insert.wordArt={"text":"Art"})", answers::caret(1, 15),
             R"(insert.textBox={"text":"boxed"})"},
            "art and box");
  return std::move(s.doc);
}

/// Whether a story other than the body holds a recorded formatting change.
bool formatted_in_a_box(const doc::Document& d) {
  for (const auto& [number, part] : d.parts) {
    for (const auto& block : part.blocks) {
      const doc::Paragraph* p = block->para();
      if (!p) continue;
      if (p->mark->fmt_change) return true;
      for (const doc::RunRange& run : p->run_ranges()) {
        if (run.props->fmt_change) return true;
      }
    }
  }
  return false;
}

// The WordArt commands and Text Effects change the whole text of the
// selected WordArt or text box, and under tracking that is a formatting
// change in the box's own story: the change list walks the body, and the
// change is answered at a caret in the box, one by one, or with the rest.
TEST(ReviewShapeText, TextEffectsOfABoxAreRecordedAndAnsweredInItsText) {
  struct Case {
    std::string_view id;
    std::string_view params;
    std::string_view box;
  };
  const Case cases[] = {
      {"wordArt.style", R"({"style":"hollow"})", "Art"},
      {"wordArt.textFill", R"({"color":"FF0000"})", "Art"},
      {"wordArt.textOutline", R"({"color":"0000FF","width":2})", "Art"},
      {"format.textEffects", R"({"glow":5,"shadow":true})", "Art"},
      {"wordArt.style", R"({"style":"gradient"})", "boxed"},
      {"wordArt.textFill", R"({"color":"00AA00"})", "boxed"},
  };
  const doc::Document original = art_and_box();
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} on {}", c.id, c.params, c.box));
    const CommandSpec* spec = shared_registry()->get(c.id);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->tracking.kind, Tracking::Recorded);
    Session untracked = session_over(original);
    Session tracked = session_over(original);
    tracked.doc.settings.track_changes = true;
    for (Session* s : {&untracked, &tracked}) {
      select_box(*s, c.box);
      ok(*s, c.id, c.params);
    }
    EXPECT_TRUE(formatted_in_a_box(tracked.doc));
    EXPECT_TRUE(cmd::review::changes(tracked.doc).empty());
    for (const Answering how : {Answering::All, Answering::OneByOne}) {
      EXPECT_EQ(rule_broken_kept(tracked.doc, untracked.doc, original, how), "") << answering_name(how);
    }
  }
}

/// The boxes the objects of the body show, in reading order.
std::vector<uint32_t> boxes_shown(const doc::Document& d) {
  std::vector<uint32_t> out;
  for (const auto& block : d.body) {
    if (const doc::Paragraph* p = block->para()) {
      for (const doc::InlineObject& o : p->objects) {
        for (const uint32_t id : o.text_boxes()) out.push_back(id);
      }
    }
  }
  return out;
}

// A tracked move of a paragraph that shows boxes shows them twice, in the
// text moved away and in the text moved in, each with boxes of its own, as
// a file holds them: saved and read, then saved and read again, nothing
// changes, and each answer leaves one of each box, before a save and after.
TEST(ReviewShapeText, BoxesMovedUnderTrackingAreBoxesOfTheirOwnInEachHalf) {
  const Steps cases[] = {
      {answers::caret(1, 0), "para.moveDown"},
      {answers::caret(1, 0), "para.moveUp"},
      {"view.outline", answers::caret(1, 0), "outline.moveDown"},
      {"view.outline", answers::caret(1, 0), "outline.moveUp"},
  };
  const doc::Document original = art_and_box();
  const size_t boxes = boxes_shown(original).size();
  ASSERT_EQ(boxes, 2u);
  for (const Steps& steps : cases) {
    SCOPED_TRACE(steps.back());
    Session untracked = session_over(original);
    Session tracked = session_over(original);
    tracked.doc.settings.track_changes = true;
    run_steps(untracked, steps, "untracked");
    run_steps(tracked, steps, "tracked");
    std::vector<uint32_t> shown = boxes_shown(tracked.doc);
    EXPECT_EQ(shown.size(), 2 * boxes);
    std::ranges::sort(shown);
    EXPECT_EQ(std::ranges::adjacent_find(shown), shown.end()) << "the two halves share a box";
    const doc::Document once = docx_round_trip(tracked.doc);
    EXPECT_EQ(boxes_shown(once).size(), 2 * boxes);
    EXPECT_EQ(whole_difference(docx_round_trip(once), once), "");
    EXPECT_EQ(rule_broken_kept(tracked.doc, untracked.doc, original), "");
    for (const bool accept : {true, false}) {
      EXPECT_EQ(boxes_shown(answered(once, accept, Answering::All)).size(), boxes) << (accept ? "accepted" : "rejected");
    }
  }
}

// Two linked boxes in one paragraph (or, with `apart`, the empty one in
// the next), the one with text running on into the empty one.
doc::Document linked_boxes(bool apart = false) {
  Session s = session_over(test::document({"First.", "Boxes: ", "Middle.", "Last."}));
  run_steps(s,
            {answers::caret(apart ? 2 : 1, 7), "insert.textBox", answers::caret(1, 7),
             R"(insert.textBox={"text":"boxed"})"},
            "boxes");
  const std::vector<cmd::objects::ObjRef> all = cmd::objects::all_objects(s.doc);
  size_t empty = all.size();
  for (size_t k = 0; k < all.size(); ++k) {
    if (s.doc.parts.at(all[k].second.text_boxes()[0]).blocks[0]->para()->text.empty()) empty = k;
  }
  select_box(s, "boxed");
  ok(s, "shape.link", fmt::format(R"({{"target":{}}})", empty));
  EXPECT_EQ(s.doc.text_box_chains().size(), 1u);
  return std::move(s.doc);
}

// A tracked move holds the moved boxes twice, in the text moved away and
// in the text moved in: saved, each showing keeps its own chain, so the
// copy an answer keeps is still linked.
TEST(ReviewShapeText, LinkedBoxesMovedUnderTrackingKeepTheirLinksThroughASave) {
  struct Case {
    uint32_t para;
    std::string_view id;
  };
  const Case cases[] = {{1, "para.moveDown"}, {1, "para.moveUp"}, {2, "para.moveUp"}};
  const doc::Document original = linked_boxes();
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}", c.id, c.para));
    Session untracked = session_over(original);
    Session tracked = session_over(original);
    tracked.doc.settings.track_changes = true;
    for (Session* s : {&untracked, &tracked}) {
      s->sel = Selection::caret(doc::Pos::body(c.para, 0));
      ok(*s, c.id);
    }
    EXPECT_EQ(rule_broken_kept(tracked.doc, untracked.doc, original), "");
    // The copy moved in has boxes of its own, linked as the ones it copies.
    EXPECT_EQ(tracked.doc.text_box_chains().size(), c.para == 1 ? 2u : 1u);
    // Both showings of the chain are read back linked.
    EXPECT_EQ(docx_round_trip(tracked.doc).text_box_chains().size(), c.para == 1 ? 2u : 1u);
  }
}

// A chain reaching past what moves can't be two chains, one in each half:
// the copy moved in shows the moved box itself, so the chain stays one and
// either answer keeps it linked.
TEST(ReviewShapeText, AChainReachingPastAMoveUnderTrackingStaysOne) {
  const std::pair<uint32_t, std::string_view> cases[] = {{2, "para.moveDown"}, {2, "para.moveUp"}, {1, "para.moveUp"}};
  const doc::Document original = linked_boxes(true);
  const size_t parts = original.parts.size();
  for (const auto& [para, id] : cases) {
    SCOPED_TRACE(fmt::format("{} at {}", id, para));
    Session untracked = session_over(original);
    Session tracked = session_over(original);
    tracked.doc.settings.track_changes = true;
    for (Session* s : {&untracked, &tracked}) {
      s->sel = Selection::caret(doc::Pos::body(para, 0));
      ok(*s, id);
    }
    EXPECT_EQ(tracked.doc.parts.size(), parts) << "a copy of a box nothing shows is left";
    EXPECT_EQ(tracked.doc.text_box_chains().size(), 1u);
    // FIXME: saved, the second showing of the moved box has no head of its
    // chain to follow and is read back unlinked; only the session holds.
    EXPECT_EQ(rule_broken(tracked.doc, untracked.doc, original), "");
  }
}

// A tracked file holds the boxes of its inserted and deleted text as well,
// and a reader numbers the boxes as the file gives them: answered, the
// document holds the boxes the edit left, whatever their numbers.
TEST(ReviewShapeText, BoxesOfPendingChangesAnswerAfterASave) {
  const Steps cases[] = {
      {answers::caret(0, 3), R"(insert.textBox={"text":"new"})"},
      {answers::caret(0, 0), R"(insert.wordArt={"text":"Art"})"},
      {answers::caret(1, 0), "select.paragraph", "text.delete"},
  };
  Session base = session_over(test::document({"First.", "A box: ", "Last with another: "}));
  run_steps(base,
            {answers::caret(1, 7), R"(insert.textBox={"text":"one"})", answers::caret(2, 19),
             R"(insert.textBox={"text":"two"})"},
            "boxes");
  const doc::Document original = base.doc;
  for (const Steps& steps : cases) {
    SCOPED_TRACE(steps.back());
    Session untracked = session_over(original);
    Session tracked = session_over(original);
    tracked.doc.settings.track_changes = true;
    run_steps(untracked, steps, "untracked");
    run_steps(tracked, steps, "tracked");
    EXPECT_EQ(rule_broken(tracked.doc, untracked.doc, original, Answering::All, Saved::AsWord), "");
  }
}

}  // namespace
}  // namespace brivel::engine
