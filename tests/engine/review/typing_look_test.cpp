// Typing next to what a reader no longer sees takes the look of the text
// the reader sees before the caret, as the same typing does untracked: not
// that of deleted text, and not that of the paragraph a deleted break
// joins on, where the caret stands after Delete; and text typed where a
// paragraph deleted whole stood goes on into the paragraph the reader sees
// there, so that it does not keep the deleted one. An equation put in a
// paragraph whose text is all deleted stands alone in it once accepted,
// so it goes on its own line as it does untracked.

#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace answers;

// "Bold start" in bold, then " plain end."; "Second line" below, bold.
doc::Document fixture() {
  Session s = session_over(test::document({"Bold start plain end.", "Second line"}));
  select(s, 0, 0, 0, 10);
  ok(s, "format.bold", R"({"value":true})");
  select(s, 1, 0, 1, 11);
  ok(s, "format.bold", R"({"value":true})");
  return std::move(s.doc);
}

// The same edit as the reader of each document makes it: a caret set
// after a deletion stands past the deleted text in the tracked one.
struct SeenEditCase {
  const char* what;
  Steps tracked;
  Steps untracked;
};

void expect_answers_as_untracked(const std::vector<SeenEditCase>& cases) {
  const doc::Document original = fixture();
  for (const SeenEditCase& c : cases) {
    Session untracked = session_over(original);
    Session tracked = session_over(original);
    tracked.doc.settings.track_changes = true;
    run_steps(untracked, c.untracked, c.what);
    run_steps(tracked, c.tracked, c.what);
    EXPECT_EQ(rule_broken(tracked.doc, untracked.doc, original), "") << c.what;
  }
}

TEST(TypingLook, TypingAfterDeletionsTakesTheLookTheReaderSees) {
  expect_answers_as_untracked({
      // Delete at the end of the first paragraph joins the second; the
      // caret goes past the deleted break, and types after "end.".
      {"Delete at a paragraph's end, then typing",
       {caret(0, 21), "text.delete", R"(text.insert={"text":"typed "})"},
       {caret(0, 21), "text.delete", R"(text.insert={"text":"typed "})"}},
      // Typing right after the deleted plain word goes on the bold text
      // the reader sees before it.
      {"typing right after deleted text",
       {range(0, 10, 0, 16), "text.delete", caret(0, 16), R"(text.insert={"text":"more"})"},
       {range(0, 10, 0, 16), "text.delete", caret(0, 10), R"(text.insert={"text":"more"})"}},
      // The break after "end." and the first word below deleted: typing
      // where the second paragraph's text starts reads on after "end.".
      {"typing past a deleted break and deleted text",
       {range(0, 21, 1, 6), "text.delete", caret(1, 6), R"(text.insert={"text":"X"})"},
       {range(0, 21, 1, 6), "text.delete", caret(0, 21), R"(text.insert={"text":"X"})"}},
      // The first paragraph deleted whole goes once accepted: what is
      // typed where it stood goes at the start of the one after it, with
      // that one's break and look.
      {"typing where a paragraph deleted whole stood",
       {range(0, 0, 1, 0), "text.delete", R"(text.insert={"text":"New "})"},
       {range(0, 0, 1, 0), "text.delete", R"(text.insert={"text":"New "})"}},
  });
}

TEST(TypingLook, AnEquationAloneWhereTheReaderSeesNoTextStandsOnItsOwnLine) {
  expect_answers_as_untracked({
      {"the paragraph's text all deleted",
       {range(1, 0, 1, 11), "text.delete", caret(1, 0), R"(insert.equation={"linear":"x^2"})"},
       {range(1, 0, 1, 11), "text.delete", caret(1, 0), R"(insert.equation={"linear":"x^2"})"}},
      {"beside text a reader sees",
       {range(1, 0, 1, 6), "text.delete", caret(1, 6), R"(insert.equation={"linear":"x^2"})"},
       {range(1, 0, 1, 6), "text.delete", caret(1, 0), R"(insert.equation={"linear":"x^2"})"}},
  });
}

}  // namespace
}  // namespace brivel::engine
