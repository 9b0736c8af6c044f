// Small cases of answers that must finish and agree: a walk through the
// change list that ends in Outline view with the change's heading
// collapsed, a formatting change answered whole from a caret anywhere in
// it, a selection over a change that takes the formatting of the
// paragraph mark it starts at along, and a deletion around a table that
// keeps the markers standing after it.

#include "harness.h"
#include "outline/outline_support.h"
#include "whole_document.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace answers;

// The change counts after each Next Change and answer, until none is
// left or `limit` steps have run.
// The session lays its pages out as Outline view shows them, so that the
// upkeep after each command moves a caret out of what the view hides.
std::vector<size_t> walk_counts(Session& s, bool accept, size_t limit = 12) {
  s.layouter = std::make_shared<outline_test::OutlineLayouter>();
  std::vector<size_t> counts{cmd::review::changes(s.doc).size()};
  for (size_t k = 0; k < limit && counts.back() > 0; ++k) {
    EXPECT_TRUE(s.run("review.nextChange", params("{}")));
    auto r = s.run(accept ? "review.accept" : "review.reject", params("{}"));
    EXPECT_TRUE(r) << (r ? "" : r.error().to_string());
    counts.push_back(cmd::review::changes(s.doc).size());
  }
  return counts;
}

std::string counts_text(const std::vector<size_t>& counts) {
  std::string out;
  for (size_t c : counts) out += fmt::format(" {}", c);
  return out;
}

// A heading with a table under it: typing in a cell and a row inserted
// below the first, both tracked. The inserted row is a change that covers
// no text, so Next Change selects it as a caret; with the heading
// collapsed the view hides it, and a caret there would be moved out of
// the hidden text before the answer could reach it.
doc::Document heading_over_table() {
  Session s = session_over(test::document({"Intro", "The heading", "Text under it.", "After the table.", "Next heading",
                                           "More text."}));
  for (uint32_t block : {1u, 4u}) {
    select(s, block, 0, block, 0);
    ok(s, "para.style", R"({"style":"Heading1"})");
  }
  s.sel = Selection::caret(doc::Pos::body(3, 0));
  ok(s, "insert.table", R"({"rows": 2, "cols": 2})");
  s.doc.settings.track_changes = true;
  doc::Path cell = doc::Path::top(3);
  for (uint32_t k : {1u, 0u, 0u}) cell.push(k);
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), cell, 0});
  ok(s, "text.insert", R"({"text":"vex50"})");
  cell = doc::Path::top(3);
  for (uint32_t k : {0u, 0u, 0u}) cell.push(k);
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), cell, 0});
  ok(s, "table.insertRowBelow");
  return std::move(s.doc);
}

TEST(AnswersFinish, WalkEndsWithTheChangesHeadingCollapsed) {
  const doc::Document tracked = heading_over_table();
  ASSERT_GE(cmd::review::changes(tracked).size(), 2u);
  struct Case {
    const char* name;
    std::vector<std::string> view;
  };
  const std::vector<Case> cases = {
      {"Print Layout", {"view.printLayout"}},
      {"Outline, the heading collapsed", {"view.outline", "caret.set=" R"({"pos":{"story":"body","path":[1],"off":0}})",
                                          "outline.collapse"}},
      {"Outline showing level 1", {"view.outline", "outline.showLevel1"}},
      {"Outline, first lines only", {"view.outline", "outline.firstLineOnly={\"value\":true}"}},
  };
  for (const Case& c : cases) {
    for (const bool accept : {true, false}) {
      Session s = session_over(tracked);
      run_steps(s, c.view, c.name);
      // The caret stands after the hidden table, as a reader leaves it.
      s.sel = Selection::caret(doc::Pos::body(5, 0));
      const std::vector<size_t> counts = walk_counts(s, accept);
      EXPECT_EQ(counts.back(), 0u) << c.name << (accept ? ", accepting" : ", rejecting")
                                   << ": the count after each step:" << counts_text(counts);
      EXPECT_EQ(whole_difference(s.doc, resolved(tracked, accept)), "") << c.name;
    }
  }
}

// A file with a table under a Heading 3: typing in a cell and a row
// inserted, tracked; the walk starts after the heading's content with the
// heading collapsed.
TEST(AnswersFinish, WalkEndsInAFileWithTheHeadingCollapsed) {
  Session base = session_over(read_docx(data_bytes("heading_over_table.docx")));
  base.doc.settings.track_changes = true;
  run_steps(base,
            {"caret.set=" R"({"pos":{"story":"body","path":[9,1,0,0],"off":0}})", R"(text.insert={"text":"vex50"})",
             "caret.set=" R"({"pos":{"story":"body","path":[9,0,0,0],"off":0}})", "table.insertRowBelow"},
            "the tracked edits");
  const doc::Document tracked = base.doc;
  for (const bool accept : {true, false}) {
    Session s = session_over(tracked);
    run_steps(s,
              {"view.outline", "caret.set=" R"({"pos":{"story":"body","path":[7],"off":0}})", "outline.collapse",
               "caret.set=" R"({"pos":{"story":"body","path":[26],"off":0}})"},
              "the view");
    const std::vector<size_t> counts = walk_counts(s, accept);
    EXPECT_EQ(counts.back(), 0u) << (accept ? "accepting" : "rejecting") << ": the count after each step:"
                                 << counts_text(counts);
    EXPECT_EQ(whole_difference(s.doc, resolved(tracked, accept)), "");
  }
}

// Italic over text that a bold run splits: one formatting change over two
// runs, answered whole whichever run the caret stands in, by Reject as by
// Accept.
TEST(AnswersFinish, CaretAnswersAFormattingChangeWhole) {
  Session base = session_over(test::document({"Plain words and bold words here."}));
  select(base, 0, 16, 0, 20);
  ok(base, "format.bold", R"({"value":true})");
  const doc::Document original = base.doc;
  base.doc.settings.track_changes = true;
  select(base, 0, 6, 0, 25);
  ok(base, "format.italic", R"({"value":true})");
  const doc::Document tracked = base.doc;
  ASSERT_EQ(cmd::review::changes(tracked).size(), 1u) << listed_positions(tracked);
  for (const uint64_t caret : {6u, 10u, 16u, 18u, 20u, 24u}) {
    for (const bool accept : {true, false}) {
      Session s = session_over(tracked);
      s.sel = Selection::caret(doc::Pos::body(0, caret));
      ok(s, accept ? "review.accept" : "review.reject");
      EXPECT_EQ(listed_positions(s.doc), "") << "caret at " << caret << (accept ? ", accept" : ", reject");
      EXPECT_EQ(whole_difference(s.doc, resolved(tracked, accept)), "") << "caret at " << caret;
    }
  }
  EXPECT_EQ(whole_difference(resolved(tracked, false), original), "");
}

// An empty paragraph whose mark was made bold and then deleted: the mark's
// formatting change covers no text and stands where the deletion starts.
// Selecting the deletion, as the walk does, and answering takes both, as
// every range does with the mark it holds; answering all then agrees with
// answering all at once.
TEST(AnswersFinish, SelectionTakesTheMarkFormattingAtItsStart) {
  doc::CharProps mark = review_test::bolded(2);
  mark.del = 1;
  Session tracked = review_test::session_of({review_test::para({{"First."}}), review_test::para({}, mark),
                                             review_test::para({{"Last."}})});
  ASSERT_EQ(listed_positions(tracked.doc), "; format 1@0-1@0; delete 1@0-2@0");
  for (const bool accept : {true, false}) {
    Session s = session_over(tracked.doc);
    ok(s, "select.range",
       R"({"anchor":{"story":"body","path":[1],"off":0},"focus":{"story":"body","path":[2],"off":0}})");
    ok(s, accept ? "review.accept" : "review.reject");
    EXPECT_EQ(listed_positions(s.doc), "") << (accept ? "accept" : "reject");
    ok(s, accept ? "review.acceptAll" : "review.rejectAll");
    EXPECT_EQ(whole_difference(s.doc, resolved(tracked.doc, accept)), "") << (accept ? "accept" : "reject");
  }
}

// A bookmark and a comment that start before a table and end in the
// paragraph after it.
doc::Document marks_around_table() {
  Session s = session_over(test::document({"Before the table, with some text.", "After the table, with more text here.",
                                           "Last words."}));
  s.sel = Selection::caret(doc::Pos::body(1, 0));
  ok(s, "insert.table", R"({"rows": 1, "cols": 2})");
  select(s, 0, 7, 2, 9);
  ok(s, "insert.bookmark", R"({"name":"around"})");
  select(s, 0, 21, 2, 23);
  ok(s, "review.newComment", R"({"text":"Over the table."})");
  return std::move(s.doc);
}

// A deletion from the paragraph before the table, over it, into the one
// after, then typing or deleting again where the caret stands: Accept All
// gives what the same edit gives untracked, every marker of the paragraph
// after the table kept, and Reject All the original.
TEST(AnswersFinish, DeletionAroundATableKeepsItsMarks) {
  const doc::Document original = marks_around_table();
  const char* const NEXT[][2] = {
      {"text.insert", R"({"text":"typed "})"}, {"text.delete", "{}"}, {"text.backspace", "{}"}, {"text.newParagraph", "{}"}};
  for (const uint64_t from : {3u, 12u, 24u, 39u}) {
    for (const uint64_t to : {0u, 5u, 9u, 12u, 28u}) {
      for (const auto& [id, p] : NEXT) {
        for (const bool backwards : {false, true}) {
          const std::string label = fmt::format("delete 0@{}-2@{}{}, then {}", from, to, backwards ? " backwards" : "", id);
          Session untracked = session_over(original);
          Session tracked = session_over(original);
          tracked.doc.settings.track_changes = true;
          for (Session* s : {&untracked, &tracked}) {
            if (backwards) {
              select(*s, 2, to, 0, from);
            } else {
              select(*s, 0, from, 2, to);
            }
            ok(*s, "text.delete");
            ok(*s, id, p);
          }
          EXPECT_EQ(whole_difference(resolved(tracked.doc, true), untracked.doc), "") << label;
          EXPECT_EQ(whole_difference(resolved(tracked.doc, false), original), "") << label;
        }
      }
    }
  }
}

}  // namespace
}  // namespace brivel::engine
