// Editing a paragraph a reader sees empty: its whole text is deleted under
// tracking. What goes in there, and the formatting its break shows, must
// be what the same edit gives once those deletions are accepted.

#include "harness.h"

#include "engine/page_layouter.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::engine {
namespace seen_empty {

using namespace answers;

constexpr uint32_t DELETION = 0;

// Text in the given formatting, marked deleted when asked.
doc::Paragraph para_of(std::string_view text, doc::CharProps props, bool deleted) {
  doc::Paragraph p;
  if (deleted) props.del = DELETION;
  if (!text.empty()) {
    EXPECT_TRUE(p.insert_text(0, text, props));
  }
  return p;
}

doc::CharProps sized(float size) {
  doc::CharProps p;
  p.size = size;
  p.size_cs = size;
  return p;
}

// "Gone" in 22 points, deleted, over an unformatted break; then a seen
// paragraph.
doc::Document emptied() {
  doc::Document d;
  d.body.clear();
  d.body.push_back(doc::para_block(para_of("Gone", sized(22), true)));
  d.body.push_back(doc::para_block(para_of("after", {}, false)));
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, "Bob", "2024-01-01T00:00:00Z"));
  return d;
}

void run(Session& s, std::string_view step) {
  const size_t eq = step.find('=');
  const std::string id(step.substr(0, eq));
  auto r = s.run(id, params(eq == std::string::npos ? "{}" : step.substr(eq + 1)));
  ASSERT_TRUE(r) << id << ": " << r.error().to_string();
}

// The steps made with tracking on, then accepted and then rejected, against
// the deletions accepted and then the steps made, and the document.
void expect_same(const doc::Document& d, const std::vector<std::string>& steps) {
  Session t = session_over(d);
  t.layouter = std::make_shared<PageLayouter>();
  t.doc.settings.track_changes = true;
  for (const std::string& step : steps) run(t, step);
  Session u = session_over(resolved(d, true));
  u.layouter = std::make_shared<PageLayouter>();
  for (const std::string& step : steps) run(u, step);
  EXPECT_EQ(rule_broken_kept(t.doc, u.doc, resolved(d, false)), "");
}

const std::string AT_START = R"(caret.set={"pos":{"story":"body","path":[0],"off":0}})";

// What goes in at the start of a paragraph whose 22-point text is all
// deleted, over an unformatted break: untracked the break took the text's
// look when the text went, and keeps it, or what a format gives it.
TEST(SeenEmpty, TextAndFormattingThereKeepTheBreakTheDeletionLeft) {
  const std::vector<std::vector<std::string>> cases = {
      {AT_START, R"(text.insert={"text":"x"})"},
      {AT_START, "text.tab"},
      {AT_START, "format.bold"},
      {AT_START, "format.bold", R"(text.insert={"text":"x"})"},
      {AT_START, R"(insert.dropCap={"lines":3})"},
  };
  for (const std::vector<std::string>& steps : cases) {
    std::string name;
    for (const std::string& step : steps) name += step + "; ";
    SCOPED_TRACE(name);
    expect_same(emptied(), steps);
  }
}

// A paragraph deleted whole, its break too, runs on into the next one: a
// drop cap given there drops the first letter of that one, in a Word file
// too.
TEST(SeenEmpty, ADropCapOnAParagraphDeletedWholeDropsTheLetterItRunsOnTo) {
  doc::Document d = emptied();
  d.body[0].make_mut().para()->mark.make_mut().del = DELETION;
  expect_same(d, {AT_START, R"(insert.dropCap={"lines":3})"});
}

// Text typed there and taken out again (one's own tracked typing goes for
// real) leaves the paragraph empty once more: its break takes the look of
// that text, as deleting it untracked gives it, and keeps it for what is
// typed next.
TEST(SeenEmpty, OnesOwnTypingTakenAwayAgainLeavesTheBreakItsLook) {
  const std::string caps_on = "format.allCaps";
  const std::vector<std::vector<std::string>> cases = {
      {AT_START, caps_on, R"(text.insert={"text":"00e9"})", "text.toggleUnicode"},
      {AT_START, caps_on, R"(text.insert={"text":"ab"})", "text.backspace", "text.backspace"},
      {AT_START, caps_on, R"(text.insert={"text":"ab"})", "text.backspace", "text.backspace",
       R"(text.insert={"text":"c"})"},
  };
  for (const std::vector<std::string>& steps : cases) {
    std::string name;
    for (const std::string& step : steps) name += step + "; ";
    SCOPED_TRACE(name);
    expect_same(emptied(), steps);
  }
}

// A table deleted whole shows on the page under tracking, but the reader
// does not see it: a new table drawn over it (below it, at the foot of the
// page its paragraph left) goes where the reader's text is, as drawn on
// the document without it.
TEST(SeenEmpty, ATableDrawnOverATableDeletedWholeGoesWhereTheReaderSeesText) {
  doc::Document d = emptied();
  doc::Table t = doc::Table::make(1, 1, 100);
  t.rows[0].props.del = DELETION;
  doc::BlockList& cell = t.rows[0].cells[0].blocks;
  cell.clear();
  cell.push_back(doc::para_block(para_of("cell", {}, true)));
  d.body.insert(d.body.begin() + 1, doc::make_block(doc::Block(std::move(t))));
  // The paragraph after it starts a page: the stroke's start lies below
  // the table, in the room left at the foot of the first page.
  d.body[2].make_mut().para()->props.make_mut().page_break_before = true;
  expect_same(d, {R"(table.draw={"page":0,"x0":100,"y0":600,"x1":300,"y1":680})"});
}

// "plain one" unformatted; "bold two" bold in 14 points over a break of
// that look; "after" in 14 points over a break of that look. With a table
// between the first two when asked.
doc::Document three(bool table_between) {
  doc::CharProps bold = sized(14);
  bold.bold = true;
  bold.bold_cs = true;
  doc::CharProps after = sized(14);
  after.bold = false;
  after.bold_cs = false;
  doc::Document d;
  d.body.clear();
  d.body.push_back(doc::para_block(para_of("plain one", {}, false)));
  d.body.push_back(doc::para_block(para_of("bold two", bold, false)));
  d.body.back().make_mut().para()->mark = bold;
  d.body.push_back(doc::para_block(para_of("after", after, false)));
  d.body.back().make_mut().para()->mark = after;
  if (table_between) {
    doc::Table t = doc::Table::make(1, 1, 100);
    doc::BlockList& cell = t.rows[0].cells[0].blocks;
    cell.clear();
    cell.push_back(doc::para_block(para_of("cell", {}, false)));
    d.body.insert(d.body.begin() + 1, doc::make_block(doc::Block(std::move(t))));
  }
  return d;
}

std::string range(uint32_t from, uint64_t from_off, uint32_t to, uint64_t to_off) {
  return fmt::format(R"(select.range={{"anchor":{{"story":"body","path":[{}],"off":{}}},)"
                     R"("focus":{{"story":"body","path":[{}],"off":{}}}}})",
                     from, from_off, to, to_off);
}

std::string caret(uint32_t para, uint64_t off) {
  return fmt::format(R"(caret.set={{"pos":{{"story":"body","path":[{}],"off":{}}}}})", para, off);
}

std::vector<std::string> repeated(const std::string& step, size_t n) { return std::vector<std::string>(n, step); }

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (std::vector<std::string>& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// A deletion across paragraphs, or one that takes the last text of
// paragraphs joined by deleted breaks, leaves one paragraph that reads
// empty. Untracked the join keeps the break of the paragraph the range
// ends in, with the look of its first text; what goes in there after
// (typing, a format, Enter, another deletion) keeps that break, whichever
// of the joined paragraphs it goes into.
TEST(SeenEmpty, ParagraphsJoinedByDeletedBreaksThatReadEmptyKeepTheBreakTheJoinLeft) {
  const std::string del = "text.delete";
  const std::string back = "text.backspace";
  const std::string x = R"(text.insert={"text":"x"})";
  struct Case {
    std::string name;
    bool table_between;
    std::vector<std::string> steps;
  };
  const std::vector<Case> cases = {
      {"first two, typed", false, {range(0, 0, 1, 8), del, x}},
      {"first two, formatted and typed", false, {range(0, 0, 1, 8), del, "format.italic", x}},
      {"first two, Enter and typed", false, {range(0, 0, 1, 8), del, "text.newParagraph", x}},
      {"first two backwards, typed", false, {range(1, 8, 0, 0), back, x}},
      {"last two, typed", false, {range(1, 0, 2, 5), del, x}},
      {"last two, formatted", false, {range(1, 0, 2, 5), del, "format.bold"}},
      {"all three, Enter", false, {range(0, 0, 2, 5), del, "text.newParagraph"}},
      {"the range put back, typed", false, {range(0, 0, 1, 8), del, x, back, "format.bold", x}},
      {"then a Delete joining the next", false, {range(0, 0, 1, 8), del, del, x}},
      // Char by char from the end: the second paragraph empties alone,
      // then its break goes and the first one's text after it.
      {"backspaces from the end", false, joined({{caret(1, 8)}, repeated(back, 18)})},
      {"backspaces from the end, typed", false, joined({{caret(1, 8)}, repeated(back, 18), {x}})},
      // From the start: the first empties, its break goes, then the text
      // of the second.
      {"deletes from the start", false, joined({{caret(0, 0)}, repeated(del, 18), {x}})},
      {"over a table, typed", true, {range(0, 0, 2, 8), del, x}},
      {"over a table, Enter and typed", true, {range(0, 0, 2, 8), del, "text.newParagraph", x}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same(three(c.table_between), c.steps);
  }
}

// Paragraphs joined by deleted breaks before any edit (another author's
// deletions) read as one: typing there takes the break accepting leaves
// them, that of the last one, whose text's look it took.
TEST(SeenEmpty, TypingWherePendingDeletionsJoinEmptyParagraphsTakesTheLastBreak) {
  doc::Document d = three(false);
  for (size_t k = 0; k < 2; ++k) {
    doc::Paragraph& p = *d.body[k].make_mut().para();
    for (doc::Run& run : p.runs) run.props.make_mut().del = DELETION;
  }
  d.body[0].make_mut().para()->mark.make_mut().del = DELETION;
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, "Bob", "2024-01-01T00:00:00Z"));
  // Without text: an empty paragraph joined to the one after by its deleted
  // break.
  doc::Document bare = three(false);
  bare.body[0].make_mut().para()->text.clear();
  bare.body[0].make_mut().para()->runs.clear();
  bare.body[0].make_mut().para()->mark.make_mut().del = DELETION;
  bare.body[1].make_mut().para()->text.clear();
  bare.body[1].make_mut().para()->runs.clear();
  bare.revisions = d.revisions;
  for (const doc::Document* doc : {&d, &bare}) {
    for (const std::vector<std::string>& steps : std::vector<std::vector<std::string>>{
             {AT_START, R"(text.insert={"text":"x"})"},
             {AT_START, "format.italic", R"(text.insert={"text":"x"})"},
             {AT_START, "text.newParagraph", R"(text.insert={"text":"x"})"},
         }) {
      SCOPED_TRACE(steps.front() + " " + steps[1]);
      expect_same(*doc, steps);
    }
  }
}

}  // namespace seen_empty
}  // namespace brivel::engine
