// Answering part of the changes leaves the rest listed as they were, and
// answering the rest the same way then gives what answering all at once
// gives, compared whole. Each row: tracked edits, an answer over a
// selection, the changes it must leave.

#include "harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace answers;

struct Case {
  const char* name;
  const char* file;
  Steps edits;
  /// The selection and the answer.
  Steps answer;
  /// listed_positions of what the answer leaves.
  std::string left;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      // The paragraph deleted whole has the properties of the one it
      // joins: once accepted that one stays as it is, its own change
      // still to answer.
      {"accept a paragraph deleted whole into one with a style change",
       "headings.docx",
       {caret("3", 0), R"(para.style={"style":"Heading2"})", range("2", 0, "3", 0), "text.delete"},
       {range("2", 0, "3", 0), "review.accept"},
       "; format 2@0-2@20"},
      // Select All holds the last paragraph whole, empty as it is, with
      // its own formatting.
      {"accept with everything selected a list started in an empty last paragraph",
       "paras.docx",
       {caret("5", 23), "text.newParagraph", caret("6", 0), "para.numbering"},
       {"select.all", "review.accept"},
       ""},
      // The selection ends where a deletion ends with the break before a
      // table, blocks away from where the selection starts.
      {"reject from an inserted break to the end of a deletion of the break before a table",
       "table.docx",
       {range("1", 22, "2,0,0,0", 2), "text.delete", range("2,0,0,0", 0, "2,0,0,0", 2), "review.reject",
        caret("0", 11), "text.newParagraph"},
       {range("0", 10, "2", 33), "review.reject"},
       ""},
      // An emptied paragraph's break formatted: the look it shows stays
      // once its formatting is accepted, the deleted text going with it,
      // as accepting everything leaves it.
      {"accept over the break the italic given to an emptied paragraph",
       "headings.docx",
       {range("3", 0, "3", 20), "text.delete", caret("3", 0), "format.italic"},
       {range("3", 20, "4", 0), "review.accept"},
       ""},
      {"accept from inside the deleted text of an emptied last paragraph to the end, its break made italic",
       "headings.docx",
       {range("6", 0, "6", 22), "text.delete", caret("6", 0), "format.italic"},
       {range("6", 22, "6", 20), "review.accept"},
       ""},
      // Reaching the end of the body, a range spanning the last
      // paragraph's deletion holds that paragraph's break too.
      {"accept over the deleted text of the last paragraph, its break made italic",
       "headings.docx",
       {range("6", 0, "6", 22), "text.delete", caret("6", 0), "format.italic"},
       {range("6", 0, "6", 22), "review.accept"},
       ""},
      {"reject over the break the italic given to an emptied paragraph",
       "headings.docx",
       {range("3", 0, "3", 20), "text.delete", caret("3", 0), "format.italic"},
       {range("3", 20, "4", 0), "review.reject"},
       "; delete 3@0-3@20"},
      // The break of a paragraph deleted whole, answered while some of
      // its deleted text is left: the paragraph joined is the next one,
      // with its break, as it is once that text goes too.
      {"accept from inside a paragraph deleted whole to past the next one, its break made bold",
       "headings.docx",
       {range("3", 0, "3", 20), "format.bold", range("2", 0, "3", 0), "text.delete"},
       {range("2", 7, "4", 0), "review.accept"},
       "; delete 2@0-2@7"},
      {"reject from inside a paragraph inserted whole to past the next one",
       "headings.docx",
       {caret("2", 0), R"(text.insert={"text":"New words"})", "text.newParagraph", range("3", 0, "3", 11),
        "format.bold"},
       {range("2", 4, "4", 0), "review.reject"},
       "; insert 2@0-2@4"},
      // A break deleted before a table is listed at the break, covering
      // no text: a selection ending there leaves it, as it leaves the
      // break's formatting.
      {"accept up to a break deleted before a table",
       "table.docx",
       {range("1", 33, "3", 5), "text.delete", range("2,0,0,0", 0, "2,2,2,0", 4), "review.reject",
        range("1", 0, "1", 33), "format.italic"},
       {range("1", 10, "1", 33), "review.accept"},
       "; format 1@0-1@10; format 1@33-1@33; delete 1@33-1@33; delete 3@0-3@5"},
      // Rejecting a word typed into a formatting change, over a range made
      // backwards, leaves the change one again, as it was before the word.
      {"reject backwards a word typed inside italic text",
       "headings.docx",
       {range("1", 5, "1", 10), "format.italic", caret("1", 7), R"(text.insert={"text":"XY"})"},
       {range("1", 9, "1", 7), "review.reject"},
       "; format 1@5-1@10"},
  };
  return all;
}

TEST(ReviewPartialAnswers, AnswersOverASelectionLeaveTheRestAndAgreeWithAllAtOnce) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    Session s = session_over(read_docx(data_bytes(c.file)));
    run_steps(s, {R"(review.trackChanges={"value":true})"}, "tracking");
    run_steps(s, c.edits, "edits");
    const doc::Document tracked = s.doc;
    run_steps(s, c.answer, "answer");
    EXPECT_EQ(listed_positions(s.doc), c.left);
    const bool accept = c.answer.back() == "review.accept";
    ASSERT_TRUE(s.run(accept ? "review.acceptAll" : "review.rejectAll", params("{}")));
    EXPECT_EQ(answer_difference(s.doc, resolved(tracked, accept), accept), "");
  }
}

}  // namespace
}  // namespace brivel::engine
