// Header and footer settings of the caret's section, cell margins, the
// border painter, and lists restarted or started in a chosen form.

#include "handlers_support.h"

#include "doc/style/list_labels.h"
#include "doc/style/numbering.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace brivel::engine {
namespace {

using namespace handlers_test;

// Settings of the first section in a `two_sections` document, which sit on that section's own
// paragraph; the last section's are in `last_section` instead. Block 0 must be a paragraph with a
// section set, since both dereferences go unchecked.
const doc::SectionProps& first_section(const Session& s) { return *s.doc.body[0]->para()->section; }

// Every case starts from "1/2" and "1/3", so a changed letter in either result shows which section
// was edited and which of its two sets was cleared. The first section in the document can be
// cleared like the other.
TEST(LinkToPrevious, ClearsTheReferencesOfTheCaretsSection) {
  struct Case {
    std::string_view name;
    doc::Pos caret;
    // Only a `footer` of true picks the footers. The string "yes" in the third case clears the
    // headers, as a missing value does.
    std::string_view params;
    // The references left, as "headers/footers" of the first and the last
    // section ("-" for a cleared set).
    std::string_view first;
    std::string_view last;
  };
  const Case cases[] = {
      {"body, first section", doc::Pos::body(0, 2), "{}", "-/2", "1/3"},
      {"body, first section, footers", doc::Pos::body(0, 2), R"({"footer": true})", "1/-", "1/3"},
      {"body, last section", doc::Pos::body(1, 2), R"({"footer": "yes"})", "1/2", "-/3"},
      // In a header or footer the section that shows it is edited, not the
      // section of the body block with the caret's first path index.
      {"footer of the last section", in_part(3, 0), R"({"footer": true})", "1/2", "1/-"},
      {"header shared by both", in_part(1, 0), "{}", "-/2", "1/3"},
      {"footer of the first section", in_part(2, 0), R"({"footer": true})", "1/-", "1/3"},
      // Any other story counts its first path index as a body block.
      {"footnote", in_part(4, 0), R"({"footer": true})", "1/-", "1/3"},
  };
  // Writes a section as "headers/footers", with "-" for a set equal to an empty one. Clearing the
  // first section's headers thus turns "1/2" into "-/2". A set that holds something but no default
  // entry would read "0", so it can't pass for a cleared one.
  const auto refs = [](const doc::SectionProps& section) {
    const auto one = [](const doc::HeaderSet& set) {
      return set == doc::HeaderSet{} ? std::string("-") : std::to_string(set.default_.value_or(0));
    };
    return one(section.headers) + "/" + one(section.footers);
  };
  // The command changes the document, so each case needs a new session. Both sections are compared
  // each time, which also catches an edit that lands in the wrong one.
  for (const Case& c : cases) {
    Session s = two_sections();
    s.sel = Selection::caret(c.caret);
    EXPECT_EQ(outcome(s, "layout.linkToPrevious", c.params), R"({"linked":true})") << c.name;
    EXPECT_EQ(refs(first_section(s)), c.first) << c.name;
    EXPECT_EQ(refs(s.doc.last_section), c.last) << c.name;
    // The stories themselves stay.
    EXPECT_EQ(s.doc.parts.size(), 4u) << c.name;
  }
}

// Distances are held to 0 at the low end, and a header to 300 at the high end: 500 becomes 300 and
// -3 becomes 0. The answer gives both distances after the change, even where only one or neither
// was passed.
TEST(HeaderFooterPosition, LimitsAndReportsTheDistances) {
  struct Case {
    std::string_view name;
    doc::Pos caret;
    std::string_view params;
    std::string_view outcome;
    // Header distance of each section afterwards. Untouched ones stay at 36, so the pair tells
    // which section the caret selected. The footer distance is checked through the outcome text.
    float first_header;
    float last_header;
  };
  // 1e39 is finite as a double but beyond the range of a float, and is ignored rather than limited
  // to 300. The 12.3 case pins the printed form: the stored float must come back as 12.3, not with
  // the extra digits it shows when widened to a double.
  const Case cases[] = {
      {"clamped", doc::Pos::body(1, 0), R"({"header": 500, "footer": -3})", R"({"footer":0.0,"header":300.0})", 36, 300},
      {"nothing given", doc::Pos::body(1, 0), "{}", R"({"footer":36.0,"header":36.0})", 36, 36},
      {"single precision", doc::Pos::body(0, 0), R"({"header": 12.3})", R"({"footer":36.0,"header":12.3})", 12.3f, 36},
      {"wrong types", doc::Pos::body(0, 0), R"({"header": "20", "footer": null})", R"({"footer":36.0,"header":36.0})", 36,
       36},
      {"not finite as a float", doc::Pos::body(0, 0), R"({"header": 1e39})", R"({"footer":36.0,"header":36.0})", 36, 36},
      {"last section's footer", in_part(3, 0), R"({"header": 50})", R"({"footer":36.0,"header":50.0})", 36, 50},
      {"first section's footer", in_part(2, 0), R"({"header": 50})", R"({"footer":36.0,"header":50.0})", 50, 36},
  };
  for (const Case& c : cases) {
    Session s = two_sections();
    s.sel = Selection::caret(c.caret);
    EXPECT_EQ(outcome(s, "hf.position", c.params), c.outcome) << c.name;
    EXPECT_EQ(first_section(s).header, c.first_header) << c.name;
    EXPECT_EQ(s.doc.last_section.header, c.last_header) << c.name;
  }
  // JSON has no NaN, so a footer distance that is already NaN is reported as null while the header
  // is still given as a number. The run passes no distances and still leaves an undo step, whose
  // label is read here.
  Session s = two_sections();
  s.sel = Selection::caret(doc::Pos::body(1, 0));
  s.doc.last_section.footer = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(outcome(s, "hf.position"), R"({"footer":null,"header":36.0})");
  EXPECT_EQ(s.undo_stack.back()->label, "Header/Footer Position");
}

// A one-row table of two cells after a plain paragraph; the first cell
// holds a one-cell table of its own.
Session table_session() {
  // Table paths go block, row, cell, block, and repeat for a nested table. "c" is at {1, 0, 1, 0},
  // and "inner" at {1, 0, 0, 1, 0, 0, 0}: block 1, row 0, cell 0, then block 1 of that cell, and
  // its own row, cell and block.
  doc::Table inner = doc::Table::make(1, 1, 50);
  inner.rows[0].cells[0].blocks = {doc::para_block(doc::Paragraph::with_text("inner", {}))};
  doc::Table outer = doc::Table::make(1, 2, 200);
  // Four margins of 1 match none of the command's defaults, so a side that kept its old value
  // would show up in the result. The inner table gets no margins at all, which reads as "none".
  outer.props.cell_margins = doc::CellMargins{1, 1, 1, 1};
  outer.rows[0].cells[0].blocks = {doc::para_block(doc::Paragraph::with_text("a", {})),
                                   doc::make_block(doc::Block(std::move(inner))),
                                   doc::para_block(doc::Paragraph::with_text("b", {}))};
  outer.rows[0].cells[1].blocks = {doc::para_block(doc::Paragraph::with_text("c", {}))};
  return session_of({doc::Paragraph::with_text("before", {}), std::move(outer)});
}

// Sides come out in the order top, left, bottom, right, with "-" for a side that is not set and
// "none" when the table has no margins of its own.
std::string margins_of(const doc::Table& table) {
  if (!table.props.cell_margins) return "none";
  std::string out;
  for (const std::optional<float>& side : *table.props.cell_margins) {
    out += (out.empty() ? "" : ",") + (side ? fmt::format("{}", *side) : std::string("-"));
  }
  return out;
}

// A side that is missing, not a number or too large for a float takes the default: 0 for top and
// bottom, 5.4 for left and right. Other values are limited to 0 to 144, so a bottom of -5 and a
// right of 144.5 give "0,5.4,0,144". The table's earlier 1s never fill a gap.
TEST(CellMargins, DefaultsReplaceWhatTheTableHad) {
  struct Case {
    std::string_view params;
    std::string_view margins;
  };
  const Case cases[] = {
      {"{}", "0,5.4,0,5.4"},
      {R"({"top": 2})", "2,5.4,0,5.4"},
      {R"({"left": 200})", "0,144,0,5.4"},
      {R"({"bottom": -5, "right": 144.5})", "0,5.4,0,144"},
      {R"({"top": "3", "left": 1e39, "right": 7.25})", "0,5.4,0,7.25"},
  };
  for (const Case& c : cases) {
    Session s = table_session();
    // The caret is in "c", in the second cell, so the innermost table around it is the outer one.
    s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 1, 0}, 0});
    run_ok(s, "table.cellMargins", c.params);
    EXPECT_EQ(margins_of(*s.doc.body[1]->table()), c.margins) << c.params;
    // The nested table keeps its own.
    EXPECT_EQ(margins_of(*s.doc.body[1]->table()->rows[0].cells[0].blocks[1]->table()), "none") << c.params;
  }
}

// New margins must give the paragraphs in the table's cells a new `rev`, those of a nested table
// included, although their text is unchanged. The paragraph before the table keeps its own.
TEST(CellMargins, TheInnermostTableAndEveryParagraphInItsCellsChange) {
  Session s = table_session();
  // The revs are copied out as numbers before the command runs. `outer_before` refers to the table
  // as it was at this point, so the table is looked up again afterwards.
  const uint64_t before_rev = s.doc.body[0]->para()->rev;
  const doc::Table& outer_before = *s.doc.body[1]->table();
  const uint64_t outer_rev = outer_before.rows[0].cells[1].blocks[0]->para()->rev;
  const uint64_t inner_rev = outer_before.rows[0].cells[0].blocks[1]->table()->rows[0].cells[0].blocks[0]->para()->rev;
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0});
  run_ok(s, "table.cellMargins", R"({"top": 2})");
  const doc::Table& outer = *s.doc.body[1]->table();
  EXPECT_NE(outer.rows[0].cells[1].blocks[0]->para()->rev, outer_rev);
  EXPECT_NE(outer.rows[0].cells[0].blocks[1]->table()->rows[0].cells[0].blocks[0]->para()->rev, inner_rev);
  EXPECT_EQ(s.doc.body[0]->para()->rev, before_rev);
  EXPECT_EQ(s.undo_stack.back()->label, "Cell Margins");

  // From a cell of the nested table, that table is the one changed.
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 1, 0, 0, 0}, 0});
  run_ok(s, "table.cellMargins", R"({"left": 3})");
  // The nested table's top is the default 0, not the 2 just given to the outer table: nothing is
  // inherited from the table around it. The next check shows that the outer one is not touched in
  // return.
  EXPECT_EQ(margins_of(*s.doc.body[1]->table()->rows[0].cells[0].blocks[1]->table()), "0,3,0,5.4");
  EXPECT_EQ(margins_of(*s.doc.body[1]->table()), "2,5.4,0,5.4");

  s.sel = Selection::caret(doc::Pos::body(0, 1));
  EXPECT_EQ(outcome(s, "table.cellMargins", R"({"top": 2})"), "not available: not in a table");
}

// The painter runs `table.borders` with parameters it completes itself. With `echo` in place of
// that command, the outcome is exactly what was passed on.
TEST(BorderPainter, PassesTheBordersItBuilds) {
  struct Case {
    std::string_view params;
    std::string_view passed;
  };
  // A `kind` or `color` that is not a string falls back to "all" or null, and a `width` that is
  // not a number or does not fit a float to 0.5. What has the right type passes unjudged, even an
  // empty kind or a width of -0.25. Parameters that are no object, as in "[]", count as none
  // given.
  const Case cases[] = {
      {"{}", R"({"echo":{"color":null,"kind":"all","width":0.5}})"},
      {"[]", R"({"echo":{"color":null,"kind":"all","width":0.5}})"},
      {R"({"kind": "outside", "width": 2, "color": "FF0000"})",
       R"({"echo":{"color":"FF0000","kind":"outside","width":2}})"},
      {R"({"kind": 1, "width": "2", "color": false})", R"({"echo":{"color":null,"kind":"all","width":0.5}})"},
      {R"({"width": 1e300, "kind": ""})", R"({"echo":{"color":null,"kind":"","width":0.5}})"},
      {R"({"width": -0.25})", R"({"echo":{"color":null,"kind":"all","width":-0.25}})"},
  };
  for (const Case& c : cases) {
    Session s = tools_session({CommandSpec{"table.borders", "Borders", "", "", "", always, echo, false}});
    EXPECT_EQ(outcome(s, "table.borderPainter", c.params), c.passed) << c.params;
  }
}

TEST(BorderPainter, OutsideATableTheBordersCommandRefuses) {
  Session s = table_session();
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  // The refusal is taken from `table.borders` itself and compared with the painter's, so the
  // painter must hand it on unchanged. Only the opening words are fixed here, leaving the rest of
  // the message free to change.
  const std::string refused = outcome(s, "table.borders", R"({"kind": "all"})");
  EXPECT_EQ(outcome(s, "table.borderPainter"), refused);
  EXPECT_EQ(refused.rfind("not available: ", 0), 0u) << refused;
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 1, 0}, 0});
  run_ok(s, "table.borderPainter", R"({"kind": "outside", "width": 1.5})");
  EXPECT_NE(s.doc.body[1]->table()->props, doc::Table::make(1, 2, 200).props);
}

// A numbered list "one", "two", "three", a plain paragraph, then "four" in
// the same list.
Session list_session() {
  doc::Document d;
  // The first list added to a new document gets number 1. The tests rely on this when they expect
  // 1 for items that stay and 2 for those moved to a new instance.
  const uint32_t num = d.numbering.add_list(doc::ListKind::Number);
  d.body = {};
  for (const std::string_view text : {"one", "two", "three", "plain", "four"}) {
    doc::Paragraph para = doc::Paragraph::with_text(text, {});
    // Level 0 of the list. "plain" gets no numbering, which makes it the break that ends a run of
    // items.
    if (text != "plain") para.props.make_mut().numbering = doc::NumRef{num, 0};
    d.body.push_back(doc::para_block(std::move(para)));
  }
  return Session(std::move(d), std::make_shared<const Registry>(cmd::registry()));
}

// The labels of the body's paragraphs in reading order, "|" between;
// "-" for a paragraph without one.
std::string labels(const Session& s) {
  // The counters advance with each label asked for, so the paragraphs must be visited once each
  // and in order. List number 0 means numbering is off and asks for no label. Every body block
  // must be a paragraph here; a table would make the dereference below invalid.
  doc::Counters counters;
  std::string out;
  for (size_t k = 0; k < s.doc.body.size(); ++k) {
    const doc::Paragraph& para = *s.doc.body[k]->para();
    std::optional<doc::ListLabel> label;
    if (para.props->numbering && para.props->numbering->num != 0) {
      label = counters.next_label(s.doc.numbering, para.props->numbering->num, para.props->numbering->level);
    }
    // A label with empty text adds nothing between the bars, which keeps it apart from the "-" of
    // a paragraph without one. Two such items and a plain paragraph read "||-".
    out += (k > 0 ? "|" : "") + (label ? label->text : std::string("-"));
  }
  return out;
}

// Needs a numbered paragraph, as neither the block nor the numbering is checked first.
uint32_t num_of(const Session& s, size_t block) { return s.doc.body[block]->para()->props->numbering->num; }

// "two" restarts at 5 and "three" follows with 6. "four" stays on the old instance and yet goes
// from 4 to 7, because the count runs on across both instances. Moving it as well is therefore not
// needed for the numbers to continue.
TEST(SetNumberingValue, ContinuesTheListFromTheValueUpToItsFirstBreak) {
  Session s = list_session();
  EXPECT_EQ(labels(s), "1.|2.|3.|-|4.");
  s.sel = Selection::caret(doc::Pos::body(1, 0));
  run_ok(s, "para.setNumberingValue", R"({"value": 5})");
  EXPECT_EQ(labels(s), "1.|5.|6.|-|7.");
  // The caret's item and the next move to a new instance; the first item
  // and the one after the plain paragraph stay where they were.
  EXPECT_EQ(num_of(s, 0), 1u);
  EXPECT_EQ(num_of(s, 1), 2u);
  EXPECT_EQ(num_of(s, 2), 2u);
  EXPECT_EQ(num_of(s, 4), 1u);
  // Stops the test before `nums[1]` is read from a vector that may be too short. Each override
  // pairs a level with its start, here level 0 with 5.
  ASSERT_EQ(s.doc.numbering.nums.size(), 2u);
  EXPECT_EQ(s.doc.numbering.nums[1].start_overrides, (std::vector<std::pair<uint8_t, uint32_t>>{{0, 5}}));
  EXPECT_EQ(s.undo_stack.back()->label, "Set Numbering Value");
}

TEST(SetNumberingValue, TheWalkGoesThroughTableCellsInReadingOrder) {
  // "A", a table with cells ["B", "C"] and [D], then "E"; every text but
  // those in `plain` is an item of one list.
  struct Case {
    std::string_view name;
    std::vector<uint32_t> caret;
    std::string_view plain;
    std::string_view moved;  // the texts on the new instance
  };
  // The walk starts at the caret's item and ends at the first paragraph outside the list, even
  // inside a cell. With "D" plain, starting at "A" moves "ABC" and never reaches "E". Starting at
  // "C" leaves "B" behind, although both share a cell.
  const Case cases[] = {
      {"from the first item, up to a plain cell", {0}, "D", "ABC"},
      {"from inside a cell", {1, 0, 0, 1}, "D", "C"},
      {"through the table and after it", {1, 0, 0, 0}, "", "BCDE"},
      {"a table starting with a plain paragraph", {0}, "B", "A"},
      {"from the item after the table", {2}, "", "E"},
  };
  for (const Case& c : cases) {
    doc::Document d;
    const uint32_t num = d.numbering.add_list(doc::ListKind::Number);
    const auto item = [&](std::string_view text) {
      doc::Paragraph para = doc::Paragraph::with_text(text, {});
      // Each text is a single letter looked up in `plain`. An empty `plain` contains none of them,
      // so every paragraph becomes an item.
      if (c.plain.find(text) == std::string_view::npos) para.props.make_mut().numbering = doc::NumRef{num, 0};
      return doc::para_block(std::move(para));
    };
    doc::Table table = doc::Table::make(1, 2, 100);
    table.rows[0].cells[0].blocks = {item("B"), item("C")};
    table.rows[0].cells[1].blocks = {item("D")};
    d.body = {item("A"), doc::make_block(doc::Block(std::move(table))), item("E")};
    Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
    // Kept only to compare addresses later, and not read through after the command.
    const doc::Block* table_before = s.doc.body[1].get();
    s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path(c.caret), 0});
    run_ok(s, "para.setNumberingValue", R"({"value": 4})");
    std::string moved;
    // The paths lead into table cells too and come in reading order, so `moved` spells out the
    // walk. Instance 2 is the new one, the list made above being 1.
    for (const doc::Path& path : s.doc.para_paths(doc::StoryRef::body())) {
      const doc::Paragraph* para = s.doc.para(doc::StoryRef::body(), path);
      if (para->props->numbering && para->props->numbering->num == 2) moved += para->text;
    }
    EXPECT_EQ(moved, c.moved) << c.name;
    // A table none of whose paragraphs moves is not taken for change.
    const bool table_moved = moved.find_first_of("BCD") != std::string::npos;
    // The block's address must stay the same exactly when none of "B", "C" and "D" moved. A table
    // rebuilt without need fails here even if its content is equal.
    EXPECT_EQ(s.doc.body[1].get() == table_before, !table_moved) << c.name;
  }
}

TEST(SetNumberingValue, ItemsKeepTheirOwnFormattingAndEqualOnesShareTheNewRecord) {
  // Items in two formattings, interleaved, each formatting one record as a
  // reader makes them, and a third item formatted like the first in a
  // record of its own.
  doc::Document d;
  const uint32_t num = d.numbering.add_list(doc::ListKind::Number);
  doc::ParaProps plain_props;
  plain_props.numbering = doc::NumRef{num, 0};
  doc::ParaProps justified_props = plain_props;
  justified_props.align = doc::Align::Justify;
  justified_props.indent_left = 36.0f;
  // Each of these is one record that several paragraphs point to: items 0, 2 and 4 share `plain`,
  // items 1 and 3 share `justified`. Item 5 has equal values in a separate record.
  const doc::ParaPropsRef plain(plain_props);
  const doc::ParaPropsRef justified(justified_props);
  d.body = {};
  const std::vector<doc::ParaPropsRef> formats = {plain, justified, plain, justified, plain,
                                                  doc::ParaPropsRef(plain_props)};
  for (size_t k = 0; k < formats.size(); ++k) {
    doc::Paragraph para = doc::Paragraph::with_text(fmt::format("item {}", k), {});
    para.props = formats[k];
    d.body.push_back(doc::para_block(std::move(para)));
  }
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  run_ok(s, "para.setNumberingValue", R"({"value": 3})");
  EXPECT_EQ(labels(s), "3.|4.|5.|6.|7.|8.");
  auto props = [&](size_t k) -> const doc::ParaPropsRef& { return s.doc.body[k]->para()->props; };
  for (size_t k = 0; k < formats.size(); ++k) {
    // The expected properties are the old ones with nothing but the list number replaced. Using
    // item 0's number for all of them also proves that every item went to the same instance.
    doc::ParaProps expected = *formats[k];
    expected.numbering->num = num_of(s, 0);
    EXPECT_EQ(*props(k), expected) << k;
  }
  EXPECT_NE(num_of(s, 0), num);
  // These compare identity, not value. Copying the properties separately for each moved item would
  // pass the equality checks above but lose the sharing, at the cost of one record per item.
  EXPECT_TRUE(Arc<doc::ParaProps>::ptr_eq(props(0), props(2)));
  EXPECT_TRUE(Arc<doc::ParaProps>::ptr_eq(props(0), props(4)));
  EXPECT_TRUE(Arc<doc::ParaProps>::ptr_eq(props(1), props(3)));
  EXPECT_FALSE(Arc<doc::ParaProps>::ptr_eq(props(0), props(1)));
  // The records the document had before are left as they were.
  EXPECT_EQ(plain->numbering->num, num);
  EXPECT_EQ(justified->numbering->num, num);
  s.undo();
  EXPECT_EQ(labels(s), "1.|2.|3.|4.|5.|6.");
}

TEST(SetNumberingValue, ALongListMovesWithoutChangingWhatTheUndoStepKeeps) {
  // A list of 1,500 items (several hundred blocks to a chunk of the block
  // list), formatted runs in each, a 2 x 2 table of items every 400
  // blocks, and the body's item 7 block also the header's only paragraph.
  // Each case starts at `caret` and stops before the plain paragraph at
  // `plain` (none when past the end).
  struct Case {
    std::string_view name;
    uint32_t caret;
    size_t plain;
  };
  // Blocks 399, 799 and 1,199 are the tables. The middle case covers blocks 450 to 1,233, so it
  // passes through two of them before the plain paragraph stops it; the last case moves the final
  // block alone.
  const Case cases[] = {
      {"the whole list", 0, 100'000},
      {"from a middle item to a plain paragraph further on", 450, 1'234},
      {"from the last item", 1'503, 100'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::Document d;
    const uint32_t num = d.numbering.add_list(doc::ListKind::Number);
    const auto item = [&](size_t k) {
      doc::Paragraph para = doc::Paragraph::with_text(fmt::format("item {} of the list", k), {});
      (void)para.format(0, 4, [](doc::CharProps& props) { props.bold = true; });
      // In the body loop `k` is also the block's index, so `plain` can later be compared with a
      // path's first index. Cell items are numbered from 10,000 up, which keeps them clear of both
      // 1,234 and 100,000.
      if (k != c.plain) para.props.make_mut().numbering = doc::NumRef{num, 0};
      return doc::para_block(std::move(para));
    };
    d.body = {};
    for (size_t k = 0; d.body.size() < 1'504; ++k) {
      if (k % 400 == 399) {
        doc::Table table = doc::Table::make(2, 2, 200);
        for (doc::Row& row : table.rows) {
          for (doc::Cell& cell : row.cells) cell.blocks = {item(k + 10'000)};
        }
        d.body.push_back(doc::make_block(doc::Block(std::move(table))));
      } else {
        d.body.push_back(item(k));
      }
    }
    // The header gets the same shared block as the body, not a copy. When the body's item 7 moves,
    // a change made in place would renumber the header as well.
    const uint32_t header = d.add_part(doc::PartKind::Header, {d.body[7]}).value();
    Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
    const std::string file_before = doc::write_document_file(s.doc);
    // A copy of the document shares its blocks with the original, which is what lets the loop
    // below compare paragraph addresses. The written file is taken now, since a later write of
    // `before` would also contain any change made to a shared block.
    const doc::Document before = s.doc;
    s.sel = Selection::caret(doc::Pos::body(c.caret, 0));
    run_ok(s, "para.setNumberingValue", R"({"value": 5})");
    const uint32_t new_num = s.doc.numbering.nums.back().id;
    ASSERT_NE(new_num, num);
    // The blocks before the caret and from the plain paragraph on are the
    // very blocks they were; those between are new, with the new list and
    // everything else as it was.
    size_t moved = 0;
    const doc::Document after = s.doc;
    for (const doc::Path& path : after.para_paths(doc::StoryRef::body())) {
      const doc::Paragraph* now = after.para(doc::StoryRef::body(), path);
      const doc::Paragraph* was = before.para(doc::StoryRef::body(), path);
      ASSERT_TRUE(now && was);
      // Only the first index counts, so all four items of a table are in range or out of it
      // together.
      const bool in_range = path[0] >= c.caret && path[0] < c.plain;
      const bool on_new = now->props->numbering && now->props->numbering->num == new_num;
      ASSERT_EQ(on_new, in_range) << path[0];
      // Compares addresses: inside the range a paragraph must be a new object, outside it the very
      // same one.
      ASSERT_EQ(now == was, !in_range) << path[0];
      moved += on_new ? 1 : 0;
      EXPECT_EQ(now->text, was->text);
      EXPECT_EQ(now->runs, was->runs);
      if (in_range) {
        EXPECT_NE(now->rev, was->rev);
      }
    }
    // Guards against a range that took in no paragraph, for which the checks in the loop would
    // prove nothing about moved items.
    EXPECT_GT(moved, 0u);
    // The header shares the old item 7 and keeps it.
    const doc::Paragraph& header_para = *s.doc.parts.at(header).blocks[0]->para();
    EXPECT_EQ(header_para.props->numbering->num, num);
    EXPECT_TRUE(Arc<doc::Block>::ptr_eq(s.doc.parts.at(header).blocks[0], before.body[7]));
    // Undo gives back the document as it was, written out the same; redo
    // the one the command made.
    const std::string file_after = doc::write_document_file(s.doc);
    // Writing `before` again after the undo shows that neither step altered the blocks it shares.
    // The redo must then restore the command's result from what the undo step kept.
    ASSERT_TRUE(s.undo());
    EXPECT_EQ(doc::write_document_file(s.doc), file_before);
    EXPECT_EQ(doc::write_document_file(before), file_before);
    ASSERT_TRUE(s.redo());
    EXPECT_EQ(doc::write_document_file(s.doc), file_after);
  }
}

TEST(SetNumberingValue, ReadsTheStartNumber) {
  struct Case {
    std::string_view params;
    uint32_t start;
  };
  // Fractions are cut off, so 2.9 starts at 2, and anything above 100,000 starts there, 1e300
  // included. Zero is a valid start, but a negative value gives 1. The sign counts before the cut:
  // -0.5 gives 1, not 0.
  const Case cases[] = {
      {"{}", 1},           {R"({"value": 0})", 0},       {R"({"value": -4})", 1},
      {R"({"value": "7"})", 1}, {R"({"value": 250000})", 100000}, {R"({"value": 2.9})", 2},
      {R"({"value": -0.5})", 1}, {R"({"value": 1e300})", 100000}, {R"({"value": 100000})", 100000},
  };
  for (const Case& c : cases) {
    Session s = list_session();
    s.sel = Selection::caret(doc::Pos::body(2, 1));
    run_ok(s, "para.setNumberingValue", c.params);
    ASSERT_EQ(s.doc.numbering.nums.size(), 2u) << c.params;
    EXPECT_EQ(s.doc.numbering.nums[1].start_overrides, (std::vector<std::pair<uint8_t, uint32_t>>{{0, c.start}}))
        << c.params;
  }
}

// A refusal must leave nothing behind, so the list has to be checked before a new instance is
// added. One instance and an empty undo stack show that it was.
TEST(SetNumberingValue, RefusesOutsideAList) {
  struct Case {
    std::string_view name;
    uint32_t block;
    std::optional<uint32_t> num;  // the paragraph's list, when set
    std::string_view outcome;
  };
  const Case cases[] = {
      {"no numbering", 3, std::nullopt, "not in a numbered list"},
      {"numbering off", 3, 0, "not in a numbered list"},
      {"a list that is not there", 3, 42, "bad list"},
  };
  for (const Case& c : cases) {
    Session s = list_session();
    // Blocks and properties are shared records, so `make_mut` is needed at both levels to get one
    // that may be written to. Number 0 stands for numbering switched off, while 42 names a list
    // the document does not have.
    if (c.num) s.doc.body[c.block].make_mut().para()->props.make_mut().numbering = doc::NumRef{*c.num, 0};
    s.sel = Selection::caret(doc::Pos::body(c.block, 0));
    EXPECT_EQ(outcome(s, "para.setNumberingValue", R"({"value": 3})"), c.outcome) << c.name;
    EXPECT_EQ(s.doc.numbering.nums.size(), 1u) << c.name;
    EXPECT_TRUE(s.undo_stack.empty()) << c.name;
  }
}

TEST(DefineNumber, StartsANewListOfTheChosenForm) {
  struct Case {
    std::string_view params;
    std::string_view labels;
  };
  // "%1" is replaced by the item's number, so "(%1)" in upper Roman from 3 gives "(III)" and
  // "(IV)". An empty text is kept and yields empty labels. A start that is not a number becomes 1,
  // and 250000 is limited to 100000. The "~" in one raw string is needed because its text contains
  // the characters that would otherwise end it.
  const Case cases[] = {
      {"{}", "1.|2.|-"},
      {R"~({"format": "upperRoman", "text": "(%1)", "start": 3})~", "(III)|(IV)|-"},
      // Names are exact: anything else counts in decimal.
      {R"({"format": "Roman", "start": "2"})", "1.|2.|-"},
      {R"({"format": "lowerLetter", "text": "", "start": 0})", "||-"},
      {R"({"format": "decimalZero", "start": 250000})", "100000.|100001.|-"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"alpha", "beta", "plain"});
    // The selection runs from inside "alpha" to inside "beta". Both become items as whole
    // paragraphs, and "plain" after them stays without a label.
    select(s, 0, 2, 1, 2);
    run_ok(s, "para.defineNumber", c.params);
    EXPECT_EQ(labels(s), c.labels) << c.params;
    for (size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(s.doc.body[k]->para()->props->style, std::string("ListParagraph")) << c.params;
      // The new list is the document's first, hence number 1, and both paragraphs refer to it at
      // level 0.
      EXPECT_EQ(s.doc.body[k]->para()->props->numbering, (doc::NumRef{1, 0})) << c.params;
    }
    // The deeper levels stay as a numbered list has them.
    const doc::AbstractNum& list = s.doc.numbering.abstracts.back();
    const std::vector<doc::Level> defaults = doc::levels_for(doc::ListKind::Number);
    ASSERT_EQ(list.levels.size(), defaults.size());
    // Starts at 1 because level 0 is the one that takes the chosen format, text and start.
    for (size_t level = 1; level < defaults.size(); ++level) EXPECT_EQ(list.levels[level], defaults[level]);
  }
}

TEST(DefineNumber, ADocumentWithoutTheListStyleGetsIt) {
  Session s = real_session({"alpha"});
  // The removal must succeed, which proves the style was there and that the one found afterwards
  // was put back by the command. Without it the paragraphs would name a style the document lacks.
  ASSERT_TRUE(s.doc.styles.make_mut().remove("ListParagraph"));
  run_ok(s, "para.defineNumber", R"({"format": "lowerRoman"})");
  EXPECT_TRUE(s.doc.styles->get("ListParagraph"));
  EXPECT_EQ(labels(s), "i.");
}

TEST(DefineBullet, RunsTheBulletsCommandWithTheCharacter) {
  struct Case {
    std::string_view params;
    std::string_view passed;
  };
  // Only a `char` that is not a string, or is missing, becomes the star. An empty string is passed
  // on as it is, leaving `para.bullets` to judge it.
  const Case cases[] = {
      {"{}", R"({"echo":{"kind":"★"}})"},
      {R"({"char": "x"})", R"({"echo":{"kind":"x"}})"},
      {R"({"char": ""})", R"({"echo":{"kind":""}})"},
      {R"({"char": 9})", R"({"echo":{"kind":"★"}})"},
  };
  for (const Case& c : cases) {
    Session s = tools_session({CommandSpec{"para.bullets", "Bullets", "", "", "", always, echo, false}});
    EXPECT_EQ(outcome(s, "para.defineBullet", c.params), c.passed) << c.params;
  }
  // Through the real command: the list's first level shows the star, and
  // what the bullets command answers for a bad character comes back as is.
  Session s = real_session({"alpha"});
  run_ok(s, "para.defineBullet");
  const doc::Paragraph& para = *s.doc.body[0]->para();
  // Both this and the check on `level` stop the test before a missing value is dereferenced.
  ASSERT_TRUE(para.props->numbering);
  const doc::Level* level = s.doc.numbering.level(para.props->numbering->num, 0);
  ASSERT_TRUE(level);
  EXPECT_EQ(level->text, "★");
  // Two equal sessions, so that neither command runs on a document the other has already handled.
  Session a = real_session({"alpha"});
  Session b = real_session({"alpha"});
  EXPECT_EQ(outcome(a, "para.defineBullet", R"({"char": "xy"})"), outcome(b, "para.bullets", R"({"kind": "xy"})"));
}

}  // namespace
}  // namespace brivel::engine
