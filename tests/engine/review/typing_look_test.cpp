// Typing next to what a reader no longer sees takes the look of the text
// the reader sees before the caret, as the same typing does untracked: not
// that of deleted text, and not that of the paragraph a deleted break
// joins on, where the caret stands after Delete; and text typed where a
// paragraph deleted whole stood goes on into the paragraph the reader sees
// there, so that it does not keep the deleted one. An equation stands on
// its own line where the paragraph a reader sees holds no other text (its
// deleted text goes once accepted; a deleted break joins the text of the
// paragraphs on both sides), as it does untracked.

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
      // A deleted break reads the paragraphs it joins as one: text on
      // either side of it keeps the equation inline, and only text all
      // deleted on both sides leaves it alone.
      {"where a paragraph deleted whole stands before text",
       {range(0, 0, 1, 0), "text.delete", caret(0, 0), R"(insert.equation={"linear":"x^2"})"},
       {range(0, 0, 1, 0), "text.delete", caret(0, 0), R"(insert.equation={"linear":"x^2"})"}},
      {"after a deleted break that joins text before it",
       {caret(0, 21), "text.delete", range(1, 0, 1, 11), "text.delete", caret(1, 0),
        R"(insert.equation={"linear":"x^2"})"},
       {caret(0, 21), "text.delete", range(0, 21, 0, 32), "text.delete", caret(0, 21),
        R"(insert.equation={"linear":"x^2"})"}},
      {"in paragraphs a deleted break joins, their text all deleted",
       {range(0, 0, 1, 11), "text.delete", caret(0, 0), R"(insert.equation={"linear":"x^2"})"},
       {range(0, 0, 1, 11), "text.delete", caret(0, 0), R"(insert.equation={"linear":"x^2"})"}},
      {"beside nothing but white space left to read",
       {range(0, 5, 0, 21), "text.delete", range(0, 0, 0, 4), "text.delete", caret(0, 0),
        R"(insert.equation={"linear":"x^2"})"},
       {range(0, 5, 0, 21), "text.delete", range(0, 0, 0, 4), "text.delete", caret(0, 0),
        R"(insert.equation={"linear":"x^2"})"}},
  });
}

// An object put in goes where text typed there goes: a paragraph deleted
// whole, or read empty across a deleted break, holds it as the paragraph
// the reader sees, with the break deleting its text left.
TEST(TypingLook, ObjectsPutWhereTheReaderSeesAnEmptyParagraphGoWhereTypingGoes) {
  const std::vector<std::string> inserts = {
      R"(insert.equation={"linear":"x^2","edit":false})",
      R"(insert.pageField={})",
      R"(insert.shape={"kind":"rectangle"})",
  };
  const std::vector<std::pair<const char*, Steps>> places = {
      {"where a paragraph deleted whole stands", {range(0, 0, 1, 0), "text.delete", caret(0, 0)}},
      {"in paragraphs a deleted break joins, their text all deleted",
       {range(0, 0, 1, 11), "text.delete", caret(0, 0)}},
  };
  std::vector<SeenEditCase> cases;
  std::vector<std::string> names;
  names.reserve(inserts.size() * places.size());
  for (const auto& [where, steps] : places) {
    for (const std::string& insert : inserts) {
      names.push_back(insert + " " + where);
      Steps edit = steps;
      edit.push_back(insert);
      cases.push_back({names.back().c_str(), edit, edit});
    }
  }
  expect_answers_as_untracked(cases);
}

}  // namespace
}  // namespace brivel::engine
