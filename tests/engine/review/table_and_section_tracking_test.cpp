// Table, row and cell properties, section settings and the envelope a
// command adds, under Track Changes: each recorded as a change that Accept
// All keeps and Reject All takes back, the document compared whole; and
// the edits that have no tracked form (an equation's content, a field's
// code, a link taken off, a header linked to the previous section's)
// refused, with the document left as it was.

#include "harness.h"
#include "whole_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine::answers {
namespace {

// The path of the first cell's first paragraph of the first table.
std::string first_cell(const doc::Document& d) {
  for (size_t k = 0; k < d.body.size(); ++k) {
    if (d.body[k]->table()) return fmt::format("{},0,0,0", k);
  }
  return "0";
}

struct Case {
  const char* name;
  const char* file;  // in the review data, or empty for the rich paragraphs below
  bool in_table;
  Steps steps;
};

doc::Document start_of(const Case& c) {
  if (*c.file) return read_docx(data_bytes(c.file));
  Session s = session_over(test::document({"First words.", "Second words here.", "Third."}));
  run_steps(s, {caret(1, 7), R"(layout.break={"kind":"nextPage"})"}, "two sections");
  return std::move(s.doc);
}

TEST(TrackedContainers, PropertyChangesAreRecordedAndResolveWhole) {
  const Case cases[] = {
      {"cell shading", "table.docx", true, {R"(table.shading={"color":"EEEEEE"})"}},
      {"row height", "table.docx", true, {R"(table.rowHeight={"height":40})"}},
      {"rows distributed", "table.docx", true, {"table.distributeRows"}},
      {"header row", "table.docx", true, {R"(table.repeatHeader={"value":true})"}},
      {"cell margins", "table.docx", true, {R"(table.cellMargins={"top":5,"left":8})"}},
      {"borders", "table.docx", true, {R"(table.borders={"kind":"all","width":1})"}},
      {"table style and look", "table.docx", true, {R"(table.style={"style":"TableGrid"})", R"(table.look={"bandedRows":false})"}},
      {"table alignment", "table.docx", true, {R"(table.properties={"align":"center"})"}},
      {"cell text direction", "table.docx", true, {R"(table.textDirection={"value":"btLr"})"}},
      {"alt text", "table.docx", true, {R"(table.altText={"text":"A table"})"}},
      {"margins", "", false, {caret(0, 2), R"(layout.margins={"preset":"narrow"})"}},
      {"orientation of the last section", "", false, {caret(2, 1), R"(layout.orientation={"value":"landscape"})"}},
      {"columns", "", false, {caret(0, 1), R"(layout.columns={"count":2})"}},
      {"page numbers", "", false, {caret(2, 0), R"(layout.pageNumberFormat={"format":"upperRoman","start":3})"}},
      {"line numbers and grid", "", false,
       {caret(0, 0), R"(layout.lineNumbers={"value":"continuous"})", R"(layout.documentGrid={"type":"lines","linesPerPage":40})"}},
      {"first page", "", false, {caret(0, 0), "layout.differentFirstPage"}},
      {"envelope added", "", false, {R"(mailings.envelopes={"delivery":"Ann Smith\nStreet 1","return":"Bob","add":true})"}},
  };
  for (const Case& c : cases) {
    const doc::Document original = start_of(c);
    Session tracked = session_over(original);
    Session untracked = session_over(original);
    tracked.doc.settings.track_changes = true;
    for (Session* s : {&tracked, &untracked}) {
      if (c.in_table) run_steps(*s, {caret(first_cell(original), 0)}, c.name);
      run_steps(*s, c.steps, c.name);
    }
    ASSERT_NE(whole_difference(untracked.doc, original), "") << c.name << ": the edit changes nothing";
    EXPECT_FALSE(cmd::review::changes(tracked.doc).empty()) << c.name << ": nothing recorded";
    EXPECT_EQ(whole_difference(resolved(tracked.doc, true), untracked.doc), "") << c.name << ": accept all";
    // A definition has no tracked form: Reject All keeps the styles the
    // envelope brought.
    const std::string_view definitions[] = {"styles", "numbering"};
    EXPECT_EQ(whole_difference(resolved(tracked.doc, false), original, definitions), "") << c.name << ": reject all";
    // Saved as Word and read again, the changes resolve the same.
    const doc::Document reread = docx_round_trip(tracked.doc);
    EXPECT_EQ(whole_difference(resolved(reread, true), docx_round_trip(untracked.doc)), "") << c.name << ": saved, accept all";
    EXPECT_EQ(whole_difference(resolved(reread, false), docx_round_trip(original), definitions), "")
        << c.name << ": saved, reject all";
  }
}

// A section split untracked while its setup carries a tracked change:
// both sections carry the change, and the new section's start, made
// untracked, stays whichever way the change is answered.
TEST(TrackedContainers, ASectionSplitUnderATrackedSetupChangeKeepsItsStart) {
  struct Split {
    const char* name;
    Steps tracked;  // made with tracking on
    Steps split;    // made with tracking off
  };
  const std::string margins = R"(layout.margins={"preset":"narrow"})";
  const Split cases[] = {
      {"last section", {caret(2, 1), margins}, {caret(2, 3), R"(layout.break={"kind":"continuous"})"}},
      {"first section", {caret(0, 1), margins}, {caret(0, 5), R"(layout.break={"kind":"oddPage"})"}},
      {"changed twice", {caret(2, 1), margins, R"(layout.orientation={"value":"landscape"})"},
       {caret(2, 0), R"(layout.break={"kind":"evenPage"})"}},
  };
  for (const Split& c : cases) {
    const doc::Document original = start_of(Case{c.name, "", false, {}});
    Session tracked = session_over(original);
    run_steps(tracked, {R"(review.trackChanges={"value":true})"}, c.name);
    run_steps(tracked, c.tracked, c.name);
    run_steps(tracked, {R"(review.trackChanges={"value":false})"}, c.name);
    run_steps(tracked, c.split, c.name);
    Session accepted = session_over(original);
    run_steps(accepted, c.tracked, c.name);
    run_steps(accepted, c.split, c.name);
    Session rejected = session_over(original);
    run_steps(rejected, c.split, c.name);
    EXPECT_EQ(whole_difference(resolved(tracked.doc, true), accepted.doc), "") << c.name << ": accept all";
    EXPECT_EQ(whole_difference(resolved(tracked.doc, false), rejected.doc), "") << c.name << ": reject all";
  }
}

TEST(TrackedContainers, EditsWithoutATrackedFormAreRefused) {
  struct Refusal {
    const char* name;
    Steps given;  // made untracked first
    Steps steps;
    std::string what;
  };
  const Refusal cases[] = {
      {"typing in an equation", {caret(0, 3), R"(insert.equation={"linear":"a+b","edit":false})"},
       {"equation.edit", R"(equation.type={"text":"+1"})"}, "editing an equation"},
      {"an equation set anew", {caret(0, 3), R"(insert.equation={"linear":"a+b","edit":false})"},
       {caret(0, 3), R"(equation.set={"linear":"y=mx"})"}, "editing an equation"},
      {"a field's code", {caret(0, 3), R"(insert.field={"instr":"PAGE","result":"1"})"},
       {caret(0, 3), R"(select.range={"anchor":{"block":0,"off":3},"focus":{"block":0,"off":6}})", R"(fields.setCode={"code":"NUMPAGES"})"},
       "editing a field code"},
      {"a link taken off", {R"(select.text={"text":"Second"})", R"(insert.link={"url":"https://example.invalid/"})"},
       {R"(select.text={"text":"Second"})", "insert.removeLink"}, "removing a link"},
      {"a footer linked", {}, {caret(2, 0), R"(layout.linkToPrevious={"footer":true})"},
       "linking a header or footer to the previous section's"},
  };
  for (const Refusal& c : cases) {
    Session s = session_over(start_of(Case{c.name, "", false, {}}));
    run_steps(s, c.given, c.name);
    run_steps(s, {R"(review.trackChanges={"value":true})"}, c.name);
    const doc::Document before = s.doc;
    const std::string failed = try_steps(s, c.steps);
    EXPECT_NE(failed.find(c.what + " can't be tracked: turn off Track Changes to make this change"), std::string::npos)
        << c.name << ": " << failed;
    EXPECT_EQ(whole_difference(s.doc, before), "") << c.name;
  }
}

}  // namespace
}  // namespace brivel::engine::answers
