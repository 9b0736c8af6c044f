// Columns and breaks through Session::run.
#include "page_support.h"

#include "doc/table/table.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

namespace brivel::engine {
namespace {

using namespace page_test;
using Widths = std::vector<std::pair<float, float>>;

// Runs the column and break commands on small sectioned documents and checks the section settings,
// paragraph texts and selection they leave. A section's settings are read through the section
// helper or, for the final section, from last_section. Column parameters are checked before
// anything is written, so a refused command must leave the document's JSON as it was. A section
// break splits the section at the caret: both halves keep its settings, and only the later one
// takes the start kind asked for.
TEST(PageColumns, CountsPresetsWidthsAndTheirChecks) {
  struct Case {
    const char* params;
    uint32_t count;
    float space;
    bool separator;
    Widths widths;
    // Null for a row that must succeed; when set, only the message is compared and the expected
    // values above are not read.
    const char* error;
  };
  const char* const WIDTHS = "bad parameters: widths: [[width, space after], …] in points, 1–12 columns";
  // A quarter inch is 18 pt, so a width of 17 is refused while 18 is allowed.
  const char* const QUARTER = "bad parameters: each column must be at least 0.25\" wide, with 0–300 pt after it";
  // Out-of-range spacing is clamped to 0–300, but a number too large for a float, such as 1e39,
  // falls back to the default, and so does a value of the wrong type. The left preset gives the
  // narrow column a third of what the gap leaves: (468 - 36) / 3 = 144, then 288. Explicit widths
  // win over count and preset, the gap after the last column becomes 0, and the first gap is
  // stored as the space. A single column stores no widths at all.
  const Case cases[] = {
      {"{}", 1, 36, false, {}, nullptr},
      {R"({"count": 3, "space": 500})", 3, 300, false, {}, nullptr},
      {R"({"count": 2, "space": -4, "separator": true})", 2, 0, true, {}, nullptr},
      {R"({"count": 2, "space": 1e39, "separator": 1})", 2, 36, false, {}, nullptr},
      {R"({"count": 2.9})", 2, 36, false, {}, nullptr},
      {R"({"count": -1})", 1, 36, false, {}, nullptr},
      {R"({"count": 1e39})", 1, 36, false, {}, nullptr},
      {R"({"count": 12})", 12, 36, false, {}, nullptr},
      {R"({"count": 0})", 0, 0, false, {}, "bad parameters: columns must be 1–12"},
      {R"({"count": 13})", 0, 0, false, {}, "bad parameters: columns must be 1–12"},
      {R"({"preset": "left"})", 2, 36, false, {{144, 36}, {288, 0}}, nullptr},
      {R"({"preset": "right"})", 2, 36, false, {{288, 36}, {144, 0}}, nullptr},
      {R"({"preset": "left", "count": 3})", 3, 36, false, {{144, 36}, {288, 0}}, nullptr},
      {R"({"preset": "left", "space": 0})", 2, 0, false, {{156, 0}, {312, 0}}, nullptr},
      {R"({"preset": "middle"})", 1, 36, false, {}, nullptr},
      {R"({"widths": [[200, 20], [248, 99]]})", 2, 20, false, {{200, 20}, {248, 0}}, nullptr},
      {R"({"widths": [[200, 20], [249]], "count": 7, "preset": "left"})", 2, 20, false, {{200, 20}, {249, 0}},
       nullptr},
      {R"({"widths": [[100], [100, "x"], [100]]})", 3, 0, false, {{100, 0}, {100, 0}, {100, 0}}, nullptr},
      {R"({"widths": [[468]], "space": 10})", 1, 10, false, {}, nullptr},
      {R"({"widths": null, "count": 2})", 2, 36, false, {}, nullptr},
      {R"({"widths": [[300, 20], [200]]})", 0, 0, false, {},
       "bad parameters: the columns (520 pt) are wider than the text (468 pt)"},
      {R"({"widths": [[17, 0], [100]]})", 0, 0, false, {}, QUARTER},
      {R"({"widths": [[100, 301], [100]]})", 0, 0, false, {}, QUARTER},
      {R"({"widths": [[100, -1], [100]]})", 0, 0, false, {}, QUARTER},
      {R"({"widths": [[100], "x"]})", 0, 0, false, {}, WIDTHS},
      {R"({"widths": []})", 0, 0, false, {}, WIDTHS},
      {R"({"widths": [[1e39]]})", 0, 0, false, {}, WIDTHS},
      {R"({"widths": [[18], [18], [18], [18], [18], [18], [18], [18], [18], [18], [18], [18], [18]]})", 0, 0,
       false, {}, WIDTHS},
      {R"({"widths": {"a": 1}})", 0, 0, false, {}, WIDTHS},
      // The count or the widths are checked before "apply".
      {R"({"apply": "Document"})", 0, 0, false, {},
       "bad parameters: unknown apply `Document` (section, document or forward)"},
      {R"({"count": 13, "apply": "Document"})", 0, 0, false, {}, "bad parameters: columns must be 1–12"},
      {R"({"widths": [], "apply": "x"})", 0, 0, false, {}, WIDTHS},
      {R"({"count": 2, "apply": 5})", 2, 36, false, {}, nullptr},
  };
  for (const Case& c : cases) {
    // Each row starts from a fresh document with one section, so no row sees columns set by
    // another and the result is found in last_section.
    Session s = sectioned(3, {});
    const std::string before = doc_json(s.doc);
    auto r = s.run("layout.columns", params(c.params));
    if (c.error) {
      ASSERT_FALSE(r) << c.params;
      EXPECT_EQ(r.error().to_string(), c.error) << c.params;
      EXPECT_EQ(doc_json(s.doc), before) << c.params;
      continue;
    }
    ASSERT_TRUE(r) << c.params << ": " << r.error().to_string();
    const doc::Columns& got = s.doc.last_section.columns;
    EXPECT_EQ(got.count, c.count) << c.params;
    EXPECT_EQ(got.space, c.space) << c.params;
    EXPECT_EQ(got.separator, c.separator) << c.params;
    EXPECT_EQ(got.widths, c.widths) << c.params;
  }
}

// The limit is the text width plus one point: 200 + 20 + 249 = 469 just fits in 468.
TEST(PageColumns, SumsPrintWithoutDecimalsAndOneInchOfSlack) {
  Session s = sectioned(2, {});
  // 469 is within the text width and its point of slack.
  ok(s, "layout.columns", R"({"widths": [[200, 20], [249]]})");
  // 470.5 prints as 470 (ties to even), the text width 467.5 as 468.
  s.doc.last_section.margin_left = 72.5;
  // The check uses the exact values, 470.5 against 467.5; rounding happens only in the message.
  EXPECT_EQ(outcome(s, "layout.columns", R"({"widths": [[200, 20], [250.5]]})"),
            "bad parameters: the columns (470 pt) are wider than the text (468 pt)");
}

// The caret is in the second of three sections, and "document" must reach the sections on both
// sides of it too.
TEST(PageColumns, ApplyToDocumentAndForward) {
  Session s = sectioned(6, {1, 3});
  cmd_test::select(s, 2, 0, 2, 0);
  ok(s, "layout.columns", R"({"count": 3, "apply": "document"})");
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(section(s, i).columns.count, 3u) << i;

  // "forward" in the middle of a paragraph: a continuous break there, and
  // the columns from it to the end of that section.
  Session f = sectioned(6, {1, 3});
  // The selection runs backwards, and the break goes at its earlier end, offset 1 of "p2". The
  // selected text is kept: "2" opens the new section.
  f.sel = Selection{doc::Pos::body(3, 1), doc::Pos::body(2, 1)};
  const json::Value r = ok(f, "layout.columns", R"({"count": 2, "apply": "forward"})");
  ASSERT_EQ(f.doc.sections().size(), 4u);
  EXPECT_EQ(f.doc.body[2]->para()->text, "p");
  EXPECT_EQ(f.doc.body[3]->para()->text, "2");
  EXPECT_EQ(section(f, 1).columns.count, 1u);
  // The part before the break keeps its own start and single column; only the new section becomes
  // continuous.
  EXPECT_EQ(section(f, 1).start, doc::SectionStart::NextPage);
  EXPECT_EQ(section(f, 2).columns.count, 2u);
  EXPECT_EQ(section(f, 2).start, doc::SectionStart::Continuous);
  // The section after the split one is untouched, so "forward" stops at the old section end and
  // does not run on to the end of the document.
  EXPECT_EQ(section(f, 3).columns.count, 1u);
  EXPECT_EQ(num(*r.get("columns"), "count"), 2);
  EXPECT_EQ(f.sel, Selection::caret(doc::Pos::body(3, 0)));
}

TEST(PageBreaks, TextBreaksAndRefusals) {
  Session s = sectioned(2, {});
  s.sel = Selection::caret(doc::Pos::body(0, 1));
  // With no kind given, a page break is inserted. The caret moves past each inserted character, so
  // the next break lands after the last one.
  ok(s, "layout.break");
  EXPECT_EQ(s.doc.body[0]->para()->text, "p\f0");
  ok(s, "layout.break", R"({"kind": "column"})");
  // The literal is split because a hex escape takes in every hex digit that follows; joined, the 0
  // would become part of the escape.
  EXPECT_EQ(s.doc.body[0]->para()->text, "p\f\x0e" "0");
  ok(s, "layout.break", R"({"kind": "textWrapping"})");
  EXPECT_EQ(s.doc.body[0]->para()->text, "p\f\x0e\n0");
  // One undo step takes the break back.
  ok(s, "edit.undo");
  EXPECT_EQ(s.doc.body[0]->para()->text, "p\f\x0e" "0");
  EXPECT_EQ(outcome(s, "layout.break", R"({"kind": "Page"})"), "bad parameters: unknown break `Page`");
  EXPECT_EQ(outcome(s, "layout.break", R"({"kind": ""})"), "bad parameters: unknown break ``");

  // A section break in a table cell or in a header is refused as a plain failure.
  ok(s, "table.quick");
  const doc::Table* table = nullptr;
  uint32_t at = 0;
  for (uint32_t k = 0; k < s.doc.body.size(); ++k) {
    // The table's index is searched for, not assumed, and the assignment inside the condition
    // leaves the pointer null when no block is a table, which the assertion after the loop
    // catches.
    if ((table = s.doc.body[k]->table())) {
      at = k;
      break;
    }
  }
  ASSERT_NE(table, nullptr);
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{at, 0, 0, 0}, 0});
  std::string before = doc_json(s.doc);
  auto r = s.run("layout.break", params(R"({"kind": "nextPage"})"));
  ASSERT_FALSE(r);
  // The kind is checked as well as the text, since the place is at fault here and not the
  // parameters.
  EXPECT_EQ(r.error().kind(), CmdError::Kind::Failed);
  EXPECT_EQ(r.error().to_string(), "section breaks go in the main text");
  EXPECT_EQ(doc_json(s.doc), before);

  auto header = s.doc.add_part(doc::PartKind::Header, {});
  ASSERT_TRUE(header);
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::part(*header), doc::Path{0}, 0});
  // Adding the header part may already change the document's JSON, so the snapshot is taken again
  // before the refused command.
  before = doc_json(s.doc);
  EXPECT_EQ(outcome(s, "layout.break", R"({"kind": "oddPage"})"), "section breaks go in the main text");
  EXPECT_EQ(doc_json(s.doc), before);
}

TEST(PageBreaks, SectionBreaksCopyTheCaretSection) {
  Session s = sectioned(4, {1});
  // Settings that stand out are given to the first section, so that the comparisons below show
  // they were copied to both halves.
  s.doc.section_mut(0).page_num_start = 1;
  s.doc.section_mut(0).headers.default_ = 7;
  const doc::SectionProps first = section(s, 0);
  // At offset 0 the paragraph before the break is empty.
  s.sel = Selection::caret(doc::Pos::body(1, 0));
  const json::Value r = ok(s, "layout.break", R"({"kind": "evenPage"})");
  EXPECT_EQ(r, cmd::sel_result(s));
  EXPECT_EQ(s.sel, Selection::caret(doc::Pos::body(2, 0)));
  ASSERT_EQ(s.doc.sections().size(), 3u);
  EXPECT_EQ(s.doc.body[1]->para()->text, "");
  // The empty paragraph now ends the first section, with its settings unchanged, start kind
  // included; only the section opened by "p1" becomes EvenPage.
  EXPECT_EQ(section(s, 0), first);
  doc::SectionProps after = first;
  after.start = doc::SectionStart::EvenPage;
  EXPECT_EQ(section(s, 1), after);
  EXPECT_EQ(s.doc.body[2]->para()->text, "p1");

  // In the last section: the paragraph takes a copy of the last section,
  // whose start kind changes.
  s.sel = Selection{doc::Pos::body(3, 0), doc::Pos::body(3, 1)};
  ok(s, "layout.break", R"({"kind": "continuous"})");
  ASSERT_EQ(s.doc.sections().size(), 4u);
  EXPECT_EQ(s.doc.body[3]->para()->text, "");
  // This is the start the last section had before the break; it goes to the earlier half with the
  // copy.
  EXPECT_EQ(section(s, 2).start, doc::SectionStart::NextPage);
  EXPECT_EQ(s.doc.last_section.start, doc::SectionStart::Continuous);
  EXPECT_EQ(s.doc.body[4]->para()->text, "2");
}

// A break in the last section, over a selection or at a caret, leaves
// both sections with every setting of the section it splits (margins,
// columns, headers, numbering), the new one with the kind's start.
TEST(PageBreaks, ABreakInTheLastSectionKeepsItsSettingsOnBothSides) {
  struct Case {
    const char* kind;
    doc::SectionStart start;
    // Offsets of anchor and focus in the two-character paragraph "p2". Equal values make a caret,
    // in the middle or at the end; the others select the whole text, once backwards and once
    // forwards.
    uint64_t from, to;
  };
  const Case cases[] = {
      {"nextPage", doc::SectionStart::NextPage, 1, 1},
      {"continuous", doc::SectionStart::Continuous, 2, 0},
      {"evenPage", doc::SectionStart::EvenPage, 0, 2},
      {"oddPage", doc::SectionStart::OddPage, 2, 2},
  };
  for (const Case& c : cases) {
    Session s = sectioned(3, {0});
    doc::SectionProps& last = s.doc.last_section;
    // A start that differs from three of the four kinds, so a break that changed the wrong half
    // would show.
    last.start = doc::SectionStart::EvenPage;
    last.margin_top = 30;
    last.margin_bottom = 40;
    last.margin_left = 50;
    last.margin_right = 20;
    last.header = 12;
    last.gutter = 6;
    last.landscape = true;
    last.columns.count = 2;
    last.page_num_start = 5;
    last.headers.default_ = 7;
    last.title_page = true;
    // A copy by value, needed because last refers to the live section, whose start the break
    // changes.
    const doc::SectionProps split = last;
    s.sel = Selection{doc::Pos::body(2, c.from), doc::Pos::body(2, c.to)};
    // Doubled braces print as single ones, giving for example {"kind": "nextPage"}.
    ok(s, "layout.break", fmt::format(R"({{"kind": "{}"}})", c.kind));
    ASSERT_EQ(s.doc.sections().size(), 3u) << c.kind;
    // The earlier half must equal the old section in full, its EvenPage start included, whatever
    // kind was asked for.
    EXPECT_EQ(section(s, 1), split) << c.kind;
    doc::SectionProps after = split;
    after.start = c.start;
    EXPECT_EQ(s.doc.last_section, after) << c.kind;
    EXPECT_EQ(section(s, 0).page_w, 600) << c.kind << ": the first section is left as it was";
  }
}

}  // namespace
}  // namespace brivel::engine
