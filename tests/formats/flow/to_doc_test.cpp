// From a flow to a document: styles, lists, tables, pictures, cleaning,
// character properties; the picture helper and the list labels.
#include "formats/model/list_counter.h"
#include "formats/model/picture.h"
#include "formats/model/to_doc.h"

#include "doc/document/document.h"
#include "doc/style/style_sheet.h"
#include "support/picture_bytes.h"

#include "doc/style/list_labels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace model = brivel::formats::model;
namespace doc = brivel::doc;
using model::Cell;
using model::FBlock;
using model::Flow;
using model::Fmt;
using model::FTable;
using model::Inline;
using model::ListInfo;
using model::Para;
using model::ParaKind;

namespace to_doc_test {

// Builds a paragraph holding one run with default format. The level goes in unchecked, which lets
// the tests pass heading levels such as 0 and 9 that to_doc has to bring into range.
Para para(std::string text, ParaKind kind = ParaKind::Normal, uint8_t level = 0) {
  Para p;
  p.push_text(text, {});
  p.kind = kind;
  p.level = level;
  return p;
}

// Sets only kind and level of the list entry and names no list, so to_doc must work out from the
// neighbouring items which of them belong together. NamedListsAreOneListEach fills in the list and
// number on top of this.
Para item(std::string text, bool ordered, uint8_t level) {
  Para p = para(std::move(text));
  p.list = ListInfo{ordered, level};
  return p;
}

// The other cell fields keep their defaults; tests that need spans, shading or a header flag set
// them on the result.
Cell cell_of(std::vector<FBlock> blocks) {
  Cell c;
  c.blocks = std::move(blocks);
  return c;
}

// The pointers point into d, so d must outlive the result. Tables are skipped and not searched, so
// an index here counts top-level paragraphs only.
std::vector<const doc::Paragraph*> body_paras(const doc::Document& d) {
  std::vector<const doc::Paragraph*> out;
  for (const auto& block : d.body) {
    if (const doc::Paragraph* p = block->para()) out.push_back(p);
  }
  return out;
}

// The reference points into d. Without a table it throws, so the test fails there instead of going
// on with a null pointer.
const doc::Table& first_table(const doc::Document& d) {
  for (const auto& block : d.body) {
    if (const doc::Table* t = block->table()) return *t;
  }
  throw std::runtime_error("no table");
}

// A flow without blocks still gives a body of one empty paragraph, while numbering and the Code
// style are made only when something needs them.
TEST(ToDoc, EmptyFlowAndMeta) {
  Flow flow;
  flow.meta.title = "T";
  flow.meta.author = "A";
  flow.meta.created = "2024-01-02T00:00:00Z";
  const doc::Document d = model::to_doc(flow);
  // An ASSERT, because the next line reads body[0].
  ASSERT_EQ(d.body.size(), 1u);
  EXPECT_EQ(d.body[0]->para()->text, "");
  EXPECT_TRUE(d.numbering.abstracts.empty());
  EXPECT_TRUE(d.numbering.nums.empty());
  EXPECT_EQ(d.core.title, "T");
  EXPECT_EQ(d.core.creator, "A");
  EXPECT_EQ(d.core.created, "2024-01-02T00:00:00Z");
  EXPECT_EQ(d.styles->get("Code"), nullptr);
}

TEST(ToDoc, KindsBecomeStyles) {
  Flow flow;
  // A rule has no text; its kind alone turns it into an empty paragraph with a bottom border.
  Para rule;
  rule.kind = ParaKind::Rule;
  // Heading levels are held to 1 to 6: 0 becomes Heading1, 3 stays Heading3 and 9 becomes
  // Heading6.
  flow.blocks = {para("h0", ParaKind::Heading, 0), para("h3", ParaKind::Heading, 3), para("h9", ParaKind::Heading, 9),
                 para("t", ParaKind::Title), para("q", ParaKind::Quote), para("n"), rule};
  const doc::Document d = model::to_doc(flow);
  const auto paras = body_paras(d);
  ASSERT_EQ(paras.size(), 7u);
  const std::vector<std::optional<std::string>> styles = {"Heading1", "Heading3", "Heading6", "Title",
                                                          "Quote",    std::nullopt, std::nullopt};
  for (size_t k = 0; k < styles.size(); ++k) {
    // Rebuilt as an optional string so that a paragraph without a style compares equal to nullopt.
    // The normal paragraph and the rule must carry no style at all, not one named Normal.
    const auto& style = paras[k]->props->style;
    EXPECT_EQ(style ? std::optional<std::string>(*style) : std::nullopt, styles[k]) << k;
  }
  // Paragraph 6 is the rule. Only its bottom edge is drawn; a top border as well would show two
  // lines.
  const auto& borders = paras[6]->props->borders;
  ASSERT_TRUE(borders && borders->bottom);
  EXPECT_EQ(borders->bottom->style, doc::BorderStyle::Single);
  EXPECT_FLOAT_EQ(borders->bottom->width, 0.75f);
  EXPECT_EQ(borders->bottom->color, (doc::Rgb{0xA0, 0xA0, 0xA0}));
  EXPECT_FALSE(borders->top);
}

TEST(ToDoc, CodeStyleOnlyWhenCodeExists) {
  // A code paragraph only inside a table cell still makes the style, and
  // the style's own font is not repeated on its runs.
  Para code = para("x = 1", ParaKind::Code);
  Fmt mono;
  mono.code = true;
  // The first run has no code flag and this one has it, so the font check below covers both kinds
  // of run inside a Code paragraph.
  code.push_text(";", mono);
  FTable table;
  // The table is the only block, so the search for code has to go down into the cells to find it.
  table.rows = {{cell_of({code})}};
  Flow flow;
  flow.blocks = {table};
  const doc::Document d = model::to_doc(flow);
  const doc::Style* style = d.styles->get("Code");
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->based_on, std::optional<std::string>("Normal"));
  EXPECT_EQ(style->chr.font, std::optional<std::string>("Courier New"));
  EXPECT_EQ(style->chr.size, std::optional<float>(10));
  // Zero space after keeps consecutive code paragraphs together as one listing.
  EXPECT_EQ(style->para.space_after, std::optional<float>(0));
  const doc::Paragraph& inner = *first_table(d).rows[0].cells[0].blocks[0]->para();
  EXPECT_EQ(inner.props->style, std::optional<std::string>("Code"));
  for (const doc::Run& run : inner.runs) EXPECT_FALSE(run.props->font) << inner.text;

  // The counterpart: a flow that has text but no code leaves the style out.
  Flow plain;
  plain.blocks = {para("no code")};
  EXPECT_EQ(model::to_doc(plain).styles->get("Code"), nullptr);
}

TEST(ToDoc, ListRuns) {
  Flow flow;
  // Traced: "o0" opens list 1 and "o1" joins it as the first item of level 1. "b1" turns level 1
  // from numbers to bullets and opens list 2, "b0" does the same to level 0 and opens list 3.
  // "break" ends that run, so "again" opens list 4 although it is numbered like "o0".
  flow.blocks = {item("o0", true, 0), item("o1", true, 1), item("b1", false, 1), item("b0", false, 0),
                 para("break"), item("again", true, 0)};
  const doc::Document d = model::to_doc(flow);
  // A level whose kind changes starts a new list (the levels above it go on
  // counting in it), as does a paragraph between items.
  ASSERT_EQ(d.numbering.abstracts.size(), 4u);
  ASSERT_EQ(d.numbering.nums.size(), 4u);
  // Abstract ids count from 0 and num ids from 1, so the num with id 2 points to the abstract list
  // with id 1.
  EXPECT_EQ(d.numbering.abstracts[0].id, 0u);
  EXPECT_EQ(d.numbering.nums[0].id, 1u);
  EXPECT_EQ(d.numbering.nums[1].id, 2u);
  EXPECT_EQ(d.numbering.nums[1].abstract_id, 1u);
  const auto paras = body_paras(d);
  // The num id expected for each paragraph. 0 stands for no numbering, which is free for that use
  // because the ids start at 1.
  const std::vector<uint32_t> nums = {1, 1, 2, 3, 0, 4};
  for (size_t k = 0; k < nums.size(); ++k) {
    const auto& numbering = paras[k]->props->numbering;
    EXPECT_EQ(numbering ? numbering->num : 0u, nums[k]) << k;
  }
  EXPECT_EQ(paras[1]->props->numbering->level, 1);
  // A plain item takes the ListParagraph style; the heading at the end of this test shows that a
  // paragraph with a style of its own keeps it.
  EXPECT_EQ(paras[0]->props->style, std::optional<std::string>("ListParagraph"));
  // Each level's kind comes from the first paragraph at that level; unused
  // levels take the first paragraph's.
  const auto& first = d.numbering.abstracts[0].levels;
  // All nine levels are filled in, though the items of this list use only levels 0 and 1.
  ASSERT_EQ(first.size(), 9u);
  EXPECT_EQ(first[0].format, doc::NumFormat::Decimal);
  EXPECT_EQ(first[0].text, "%1.");
  // The numbered formats differ by depth: decimal at level 0, letters at level 1, and roman at
  // level 5, as a cycle of three gives (5 mod 3 = 2, the roman place).
  EXPECT_EQ(first[1].format, doc::NumFormat::LowerLetter);
  EXPECT_EQ(first[5].format, doc::NumFormat::LowerRoman);
  // The bulleted level 1: level 0 goes on at 2 in its list.
  EXPECT_EQ(d.numbering.abstracts[1].levels[0].format, doc::NumFormat::Decimal);
  EXPECT_EQ(d.numbering.abstracts[1].levels[0].start, 2u);
  EXPECT_EQ(d.numbering.abstracts[1].levels[1].format, doc::NumFormat::Bullet);
  EXPECT_EQ(d.numbering.abstracts[2].levels[0].format, doc::NumFormat::Bullet);
  EXPECT_EQ(d.numbering.abstracts[2].levels[4].format, doc::NumFormat::Bullet);

  // A heading in a list keeps its style; levels above 8 are clamped.
  Flow deep;
  Para heading = para("h", ParaKind::Heading, 2);
  // Level 12 is beyond the nine levels a list has, numbered 0 to 8, so it must come out as 8.
  heading.list = ListInfo{true, 12};
  deep.blocks = {heading};
  const doc::Document dd = model::to_doc(deep);
  const doc::Paragraph& h = *body_paras(dd)[0];
  EXPECT_EQ(h.props->style, std::optional<std::string>("Heading2"));
  EXPECT_EQ(h.props->numbering->level, 8);
}

// Items of a list the flow names: one list of the document each, counted
// across other lists and paragraphs, so a label goes on showing the
// numbers of the levels above; an item the count would not give restarts
// its level through a num sharing the list's abstract list, and an item
// its list's level does not fit gets a level of its own there.
TEST(ToDoc, NamedListsAreOneListEach) {
  using F = doc::NumFormat;
  // The list number counts from 1: list 1 is flow.lists[0]. The number is the one the item should
  // show; it is stored for numbered items only, so the 0 passed for the bullet "y*" goes nowhere.
  const auto named = [](std::string text, uint32_t list, bool ordered, uint8_t level, uint32_t number) {
    Para p = item(std::move(text), ordered, level);
    p.list->list = list;
    if (ordered) p.list->number = number;
    return p;
  };
  Flow flow;
  flow.lists.resize(2);
  // The text of level 1 contains %1 as well, so "b1" reads "II.1." only if level 0 still stands at
  // 2 after "x" and "between".
  flow.lists[0].levels = {{F::UpperRoman, "%1.", 1, false}, {F::Decimal, "%1.%2.", 1, false}};
  flow.lists[1].levels = {{F::LowerLetter, "(%1)", 1, false}};
  // "b1" follows "b" across another list and a paragraph, and still counts under II. "y*" wants a
  // bullet at level 1 of list 2, which defines level 0 only. "b7" says 7 where the count would
  // give 2, so it needs a restart; "b8" is simply the next number and needs nothing. "c" and "z"
  // then go on at 3 in their own lists.
  flow.blocks = {named("a", 1, true, 0, 1),  named("b", 1, true, 0, 2),  named("x", 2, true, 0, 1),
                 para("between"),            named("b1", 1, true, 1, 1), named("y", 2, true, 0, 2),
                 named("y*", 2, false, 1, 0), named("b7", 1, true, 1, 7), named("b8", 1, true, 1, 8),
                 named("c", 1, true, 0, 3),  named("z", 2, true, 0, 3)};
  const doc::Document d = model::to_doc(flow);
  std::vector<std::string> labels;
  // One counter object serves all lists and must be asked in body order, because each call
  // advances the count it reports.
  doc::Counters counters;
  for (const doc::Paragraph* p : body_paras(d)) {
    if (!p->props->numbering) continue;
    const auto label = counters.next_label(d.numbering, p->props->numbering->num, p->props->numbering->level);
    // A dash marks a numbered paragraph for which no label came back, so a missing label shows up
    // in the comparison instead of being dereferenced.
    labels.push_back(p->plain_text() + " " + (label ? label->text : "-"));
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"a I.", "b II.", "x (a)", "b1 II.1.", "y (b)", "y* \u25CB", "b7 II.7.",
                                              "b8 II.8.", "c III.", "z (c)"}));
  // One abstract list per flow list; the restart and the bullet level are
  // nums on them.
  ASSERT_EQ(d.numbering.abstracts.size(), 2u);
  // Four nums: one for each of the two lists, one for the bullet of "y*" and one for the restart
  // at "b7". "b8" must not add a fifth.
  ASSERT_EQ(d.numbering.nums.size(), 4u);
  const doc::Num& bullet = d.numbering.nums[2];
  EXPECT_EQ(bullet.abstract_id, d.numbering.nums[1].abstract_id);
  // Only level 1 is overridden. Level 0 stays with the abstract list, which is why "z" still
  // continues the letters as "(c)".
  ASSERT_EQ(bullet.level_overrides.size(), 1u);
  EXPECT_EQ(bullet.level_overrides[0].first, 1);
  EXPECT_EQ(bullet.level_overrides[0].second.format, F::Bullet);
  const doc::Num& restart = d.numbering.nums[3];
  EXPECT_EQ(restart.abstract_id, d.numbering.nums[0].abstract_id);
  // The pair is level and start number: level 1 begins again at 7. Level 0 is not mentioned, so it
  // keeps its count and the label reads "II.7.".
  EXPECT_EQ(restart.start_overrides, (std::vector<std::pair<uint8_t, uint32_t>>{{1, 7}}));
  EXPECT_TRUE(restart.level_overrides.empty());
}

TEST(ToDoc, Tables) {
  struct Case {
    const char* name;
    FTable table;
    size_t rows;
    size_t cols;
    std::vector<float> grid;  // empty: not checked
  };
  // Rows without a single cell. No table can be made of them, so the flow ends up like an empty
  // one, with a single paragraph in the body.
  FTable empty_rows;
  empty_rows.rows = {{}, {}};
  FTable wide;
  // 70 cells in one row, more than the 63 columns a table may have; the cells past the 63rd are
  // dropped together with their columns.
  wide.rows = {std::vector<Cell>(70, cell_of({para("x")}))};
  FTable three_widths;
  three_widths.rows = {std::vector<Cell>(4, Cell{})};
  three_widths.widths = {10, 10, 10};
  FTable clamped;
  clamped.rows = {{Cell{}, Cell{}}};
  clamped.widths = {2, 5000};
  FTable tiny;
  tiny.rows = {{Cell{}, Cell{}}};
  tiny.widths = {1, 50};
  // Where the given widths cannot be used, 468 pt are shared out evenly: three widths for four
  // columns give 468 / 4 = 117 each, and a width of 1 discards the whole set, the usable 50
  // included, for 468 / 2 = 234 each. Widths that are taken are clamped to 6 to 1584 pt, so 2
  // becomes 6 and 5000 becomes 1584.
  const std::vector<Case> cases = {
      {"three widths for four columns", three_widths, 1, 4, {117, 117, 117, 117}},
      {"widths clamped", clamped, 1, 2, {6, 1584}},
      {"a width of 1 is not taken", tiny, 1, 2, {234, 234}},
      {"a row of 70 cells keeps 63", wide, 1, 63, {}},
  };
  for (const Case& c : cases) {
    Flow flow;
    flow.blocks = {c.table};
    const doc::Document d = model::to_doc(flow);
    const doc::Table& t = first_table(d);
    EXPECT_EQ(t.rows.size(), c.rows) << c.name;
    EXPECT_EQ(t.grid.size(), c.cols) << c.name;
    EXPECT_EQ(t.rows[0].cells.size(), std::min<size_t>(c.table.rows[0].size(), 63)) << c.name;
    if (!c.grid.empty()) {
      EXPECT_EQ(t.grid, c.grid) << c.name;
    }
  }
  Flow none;
  none.blocks = {empty_rows};
  const doc::Document d = model::to_doc(none);
  // The table vanishes, and the body still gets its one paragraph.
  ASSERT_EQ(d.body.size(), 1u);
  EXPECT_TRUE(d.body[0]->is_para());
}

TEST(ToDoc, CellsSpansHeadersAndBorders) {
  Cell head = cell_of({para("h")});
  // The header flag sits on the cell in a flow but on the row in a document; row 0, whose only
  // cell has it, must come out as a header row.
  head.header = true;
  head.colspan = 2;
  Cell top = cell_of({para("a")});
  top.rowspan = 2;
  top.shading = doc::Rgb{1, 2, 3};
  // The placeholder under the cell with rowspan 2. It keeps the column occupied in the next row,
  // so the cell after it stays in the second column.
  Cell covered;
  covered.covered = true;
  FTable t;
  t.borderless = true;
  // Two columns: "h" spans both, "a" runs down over rows 1 and 2, and the last row holds the
  // placeholder and an empty cell.
  t.rows = {{head}, {top, cell_of({para("b")})}, {covered, Cell{}}};
  t.widths = {100, 200};
  Flow flow;
  flow.blocks = {t};
  const doc::Document d = model::to_doc(flow);
  const doc::Table& table = first_table(d);
  // Borders come from the table style, so a borderless table has none.
  EXPECT_FALSE(table.props.style);
  EXPECT_TRUE(table.rows[0].props.header);
  EXPECT_FALSE(table.rows[1].props.header);
  EXPECT_EQ(table.rows[0].cells[0].props.span, 2u);
  // A spanning cell is as wide as its columns together: 100 + 200 = 300.
  EXPECT_EQ(table.rows[0].cells[0].props.width, std::optional<float>(300));
  // A rowspan becomes a vertical merge: Restart on the cell that holds the content, Continue on
  // each one below it, None elsewhere.
  EXPECT_EQ(table.rows[1].cells[0].props.vmerge, doc::VMerge::Restart);
  EXPECT_EQ(table.rows[1].cells[0].props.shading, (doc::Rgb{1, 2, 3}));
  EXPECT_EQ(table.rows[2].cells[0].props.vmerge, doc::VMerge::Continue);
  EXPECT_EQ(table.rows[2].cells[1].props.vmerge, doc::VMerge::None);
  // An empty cell gets a paragraph.
  ASSERT_EQ(table.rows[2].cells[1].blocks.size(), 1u);
  EXPECT_TRUE(table.rows[2].cells[1].blocks[0]->is_para());

  // Cells past the grid: spans shrink to what is left, at least 1; a cell
  // right after the last column is 0 wide, one further on 72 pt.
  FTable over;
  Cell wide_cell;
  wide_cell.colspan = 63;
  // The first row makes the grid 63 columns wide. In the second row the plain cell takes column 0,
  // the wide cell starts at column 1 with 62 left and shrinks from 63 to 62, the third starts at
  // column 63 just past the end, and the fourth one column further on.
  over.rows = {{wide_cell}, {Cell{}, wide_cell, Cell{}, Cell{}}};
  Flow flow2;
  flow2.blocks = {over};
  const doc::Document d2 = model::to_doc(flow2);
  const doc::Table& t2 = first_table(d2);
  const auto& cells = t2.rows[1].cells;
  ASSERT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells[1].props.span, 62u);
  EXPECT_EQ(cells[2].props.span, 1u);
  EXPECT_EQ(cells[2].props.width, std::optional<float>(0));
  EXPECT_EQ(cells[3].props.width, std::optional<float>(72));
}

TEST(ToDoc, NestingDissolvesAtTheNinthTable) {
  // Nine tables nested one in the other, the innermost holding "deep".
  FBlock inner = para("deep");
  // Built from the inside out: each round wraps the block so far in a table of one cell.
  for (int k = 0; k < 9; ++k) {
    FTable t;
    t.rows = {{cell_of({inner})}};
    inner = FBlock(t);
  }
  Flow flow;
  flow.blocks = {inner};
  const doc::Document d = model::to_doc(flow);
  const doc::Table* t = &first_table(d);
  int depth = 1;
  // Follows the first block of the first cell down and stops at the first one that is not a table,
  // which leaves t at the innermost table.
  while (true) {
    const doc::Table* next = t->rows[0].cells[0].blocks[0]->table();
    if (!next) break;
    t = next;
    ++depth;
  }
  // Eight tables stay. The ninth is dissolved and its paragraph moves into the cell of the eighth,
  // so no text is lost.
  EXPECT_EQ(depth, 8);
  EXPECT_EQ(t->rows[0].cells[0].blocks[0]->para()->text, "deep");
}

TEST(ToDoc, ParagraphTextIsCleanedAndRunsCountWhatIsKept) {
  // Each case: the texts of three runs (bold, plain, bold), the paragraph
  // text and its runs' lengths. Control characters and object anchors in
  // a text are dropped and a run left empty makes no run.
  const struct {
    std::vector<std::string> texts;
    std::string text;
    std::vector<size_t> runs;
  } cases[] = {
      {{"ab", "cd", "ef"}, "abcdef", {2, 2, 2}},
      {{"a\x07" "b", "\xEF\xBF\xBC" "c", "d\xC2\x85"}, "abcd", {2, 1, 1}},
      {{"\x01\x02", "plain", "\xEF\xBF\xBC"}, "plain", {5}},
      {{"tab\t", "caf\xC3\xA9", "\xC2\xA0"}, "tab\tcaf\xC3\xA9\xC2\xA0", {4, 5, 2}},
  };
  for (const auto& c : cases) {
    Para p;
    Fmt bold;
    bold.bold = true;
    // The formats alternate, so neighbouring runs differ and each length can be traced to one
    // text. In the third case both bold texts are cleaned away and only the plain run is left.
    p.push_text(c.texts[0], bold);
    p.push_text(c.texts[1], Fmt{});
    p.push_text(c.texts[2], bold);
    Flow flow;
    flow.blocks = {FBlock(p)};
    const doc::Document d = model::to_doc(flow);
    const doc::Paragraph* out = d.body[0]->para();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->text, c.text) << c.text;
    std::vector<size_t> lengths;
    // The lengths must add up to the cleaned text, not the one passed in; counting dropped bytes
    // would shift every later run.
    for (const doc::Run& run : out->runs) lengths.push_back(run.len);
    EXPECT_EQ(lengths, c.runs) << c.text;
  }
}

TEST(ToDoc, TextCleaningAndCharProps) {
  EXPECT_EQ(model::clean_text("a\x07" "b\xEF\xBF\xBC"), "ab");
  // Not every control character goes: tab, line feed, form feed and \x0E stay, and so does the
  // no-break space. DEL and U+0085 are dropped.
  EXPECT_EQ(model::clean_text("t\tl\nf\fc\x0E\x7F\xC2\x85\xC2\xA0"), "t\tl\nf\fc\x0E\xC2\xA0");

  Flow flow;
  Para p;
  Fmt all;
  all.bold = all.italic = all.underline = all.strike = true;
  // A run can be raised or lowered but not both; with both flags set, superscript wins.
  all.superscript = all.subscript = true;
  all.color = doc::Rgb{0xFF, 0, 0};
  all.highlight = doc::Rgb{0, 0xFF, 0};
  // A size out of range is left out, not clamped: 0.5 here and 2000 below give runs without a
  // size, while 12 is kept.
  all.size = 0.5f;
  all.font = "Georgia";
  p.push_text("x\x07\xEF\xBF\xBCy", all);
  Fmt big;
  big.size = 2000;
  p.push_text("z", big);
  Fmt normal;
  normal.size = 12;
  p.push_text("w", normal);
  flow.blocks = {p};
  const doc::Document d = model::to_doc(flow);
  const doc::Paragraph& para0 = *body_paras(d)[0];
  EXPECT_EQ(para0.text, "xyzw");
  ASSERT_EQ(para0.runs.size(), 3u);
  const doc::CharProps& first = *para0.runs[0].props;
  EXPECT_EQ(first.bold, std::optional<bool>(true));
  EXPECT_EQ(first.italic, std::optional<bool>(true));
  EXPECT_EQ(first.strike, std::optional<bool>(true));
  EXPECT_EQ(first.underline, std::optional<doc::Underline>(doc::Underline::Single));
  EXPECT_EQ(first.vert_align, std::optional<doc::VertAlign>(doc::VertAlign::Superscript));
  EXPECT_EQ(first.color, std::optional<doc::TextColor>(doc::TextColor::of({0xFF, 0, 0})));
  // The highlight of a flow is a free RGB value, so it is stored as the run's shading and the
  // document's own highlight field stays empty.
  EXPECT_EQ(first.shading, (std::optional<doc::Rgb>(doc::Rgb{0, 0xFF, 0})));
  EXPECT_FALSE(first.highlight);
  EXPECT_FALSE(first.size);
  EXPECT_EQ(first.font, std::optional<std::string>("Georgia"));
  EXPECT_FALSE(para0.runs[1].props->size);
  EXPECT_EQ(para0.runs[2].props->size, std::optional<float>(12));
  // Only "x" and "y" are left of the first text, so its run counts 2.
  EXPECT_EQ(para0.runs[0].len, 2u);
}

TEST(ToDoc, OnlySafeLinksBecomeLinks) {
  struct Case {
    std::string target;
    bool linked;
  };
  // The javascript, data and vbscript schemes are refused even with a leading space, in mixed case
  // or with a tab inside the word. Targets without a scheme, such as an anchor or a page name,
  // stay links.
  const std::vector<Case> cases = {
      {"javascript:alert(1)", false},
      {" JavaScript:alert(1)", false},
      {"java\tscript:x", false},
      {"data:text/html,<b>", false},
      {"vbscript:x", false},
      {"https://example.org/", true},
      {"mailto:a@example.org", true},
      {"#anchor", true},
      {"page.html", true},
  };
  for (const Case& c : cases) {
    Fmt f;
    f.link = c.target;
    Para p;
    p.push_text("click", f);
    Flow flow;
    flow.blocks = {p};
    const doc::Document d = model::to_doc(flow);
    const doc::Paragraph& para0 = *body_paras(d)[0];
    // Refusing a target drops the link alone; its text stays in the paragraph.
    EXPECT_EQ(para0.text, "click") << c.target;
    EXPECT_EQ(para0.runs[0].props->link.has_value(), c.linked) << c.target;
  }
}

TEST(ToDoc, PicturesBookmarksAndEquations) {
  const auto png = brivel::test::png_bytes(brivel::test::Pixels::filled(4, 2, 0xFF0000FF));
  // Only the width is given, so the height follows from the picture's 4 by 2 pixels: 30 pt wide
  // makes 15 pt high.
  auto img = model::make_img(png, 30.0f, std::nullopt, "red");
  ASSERT_TRUE(img);
  Para p;
  p.inlines.push_back(Inline{Inline::Bookmark{"here"}});
  p.inlines.push_back(Inline{Inline::Image{*img}});
  model::Img odd = *img;
  // Sizes set directly on the picture bypass the checks of make_img, so to_doc has to cope with
  // them itself.
  odd.width = std::numeric_limits<float>::quiet_NaN();
  odd.height = 5000;
  p.inlines.push_back(Inline{Inline::Image{odd}});
  p.inlines.push_back(Inline{Inline::AltText{"nothing"}});
  p.inlines.push_back(Inline{Inline::Equation{"a/b\x07", true}});
  p.inlines.push_back(Inline{Inline::Equation{"\x07", false}});
  Flow flow;
  flow.blocks = {p};
  const doc::Document d = model::to_doc(flow);
  const doc::Paragraph& para0 = *body_paras(d)[0];
  // Six inlines give five objects: the bookmark makes a start and an end, the pictures one each,
  // the first equation one. The alternative text makes none, nor does the second equation, which
  // is empty once cleaned.
  ASSERT_EQ(para0.objects.size(), 5u);
  EXPECT_EQ(para0.objects[0].as<doc::obj::BookmarkStart>()->name, "here");
  EXPECT_EQ(para0.objects[1].as<doc::obj::BookmarkEnd>()->name, "here");
  const auto* image = para0.objects[2].as<doc::obj::Image>();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->alt, "red");
  EXPECT_FLOAT_EQ(image->w, 30);
  EXPECT_FLOAT_EQ(image->h, 15);
  // The image object holds only a key; the bytes are in the document's media map under it.
  ASSERT_TRUE(d.media.contains(image->media));
  EXPECT_EQ(*d.media.at(image->media), png);
  // The same bytes are stored once; a size that is not a number is 72 pt,
  // sides are clamped to 1584 pt.
  const auto* second = para0.objects[3].as<doc::obj::Image>();
  EXPECT_EQ(second->media, image->media);
  EXPECT_FLOAT_EQ(second->w, 72);
  EXPECT_FLOAT_EQ(second->h, 1584);
  EXPECT_EQ(d.media.size(), 1u);
  const auto* equation = para0.objects[4].as<doc::obj::Equation>();
  ASSERT_NE(equation, nullptr);
  EXPECT_EQ(equation->linear, "a/b");
  EXPECT_TRUE(equation->display);
}

TEST(MakeImg, FormatsAndSizes) {
  using brivel::test::Pixels;
  const auto png = brivel::test::png_bytes(Pixels::filled(1000, 500, 0x00FF00FF));
  const auto small = brivel::test::png_bytes(Pixels::filled(40, 20, 0x00FF00FF));
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    std::optional<float> w;
    std::optional<float> h;
    // The expected width and height in points; nullopt means that make_img must refuse the bytes.
    std::optional<std::pair<float, float>> size;
    std::string ext;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A pixel counts 0.75 pt: 40 by 20 gives 30 by 15. The large picture would be 750 pt wide and is
  // capped at 468, its height scaled along to 234. One given side sets the other by proportion,
  // two given sides are taken as they are, and NaN or negative sizes count as not given. A known
  // signature without readable dimensions gives 72 by 72.
  const std::vector<Case> cases = {
      {"wide PNG capped", png, std::nullopt, std::nullopt, std::pair{468.0f, 234.0f}, "png"},
      {"width only", png, 100.0f, std::nullopt, std::pair{100.0f, 50.0f}, "png"},
      {"height only", small, std::nullopt, 30.0f, std::pair{60.0f, 30.0f}, "png"},
      {"both given", small, 10.0f, 90.0f, std::pair{10.0f, 90.0f}, "png"},
      {"unusable sizes ignored", small, nan, -4.0f, std::pair{30.0f, 15.0f}, "png"},
      {"JPEG", brivel::test::jpeg_bytes(Pixels::filled(8, 8, 0xFFFFFFFF)), {}, {}, std::pair{6.0f, 6.0f}, "jpeg"},
      {"GIF", brivel::test::gif_bytes(Pixels::filled(8, 4, 0xFFFFFFFF)), {}, {}, std::pair{6.0f, 3.0f}, "gif"},
      {"WebP", brivel::test::webp_bytes(Pixels::filled(4, 4, 0xFFFFFFFF)), {}, {}, std::pair{3.0f, 3.0f}, "webp"},
      {"BMP", brivel::test::bmp_bytes(Pixels::filled(4, 8, 0xFFFFFFFF)), {}, {}, std::pair{3.0f, 6.0f}, "bmp"},
      {"signature without a header", {'B', 'M'}, {}, {}, std::pair{72.0f, 72.0f}, "bmp"},
      {"TIFF refused", brivel::test::tiff_bytes(Pixels::filled(4, 4, 0xFFFFFFFF)), {}, {}, std::nullopt, ""},
      {"not a picture", {'h', 'e', 'l', 'l', 'o'}, {}, {}, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const auto img = model::make_img(c.bytes, c.w, c.h, "alt");
    // Checks refusals and successes alike; the refused cases then have nothing more to compare.
    ASSERT_EQ(img.has_value(), c.size.has_value()) << c.name;
    if (!img) continue;
    EXPECT_EQ(img->ext, c.ext) << c.name;
    EXPECT_FLOAT_EQ(img->width, c.size->first) << c.name;
    EXPECT_FLOAT_EQ(img->height, c.size->second) << c.name;
    EXPECT_EQ(img->alt, "alt");
    // The bytes are kept as they came, without encoding the picture again.
    EXPECT_EQ(*img->data, c.bytes) << c.name;
  }
  EXPECT_EQ(model::image_px(png), (std::pair<uint32_t, uint32_t>{1000, 500}));
  EXPECT_FALSE(model::image_px(std::vector<uint8_t>{1, 2, 3}));
}

TEST(ListCounter, Labels) {
  model::ListCounter counter;
  std::vector<std::string> got;
  // Numbers at level 0 run 1, 2, 3; the bullet after them breaks the series, so the next number is
  // 1 again. Levels 1 and 2 have letters and roman numerals and their own bullets. Level 11 still
  // gets a label, in roman numerals like level 2.
  for (int k = 0; k < 3; ++k) got.push_back(counter.label(true, 0));
  got.push_back(counter.label(false, 0));
  got.push_back(counter.label(true, 0));
  got.push_back(counter.label(true, 1));
  got.push_back(counter.label(false, 1));
  got.push_back(counter.label(true, 2));
  got.push_back(counter.label(false, 2));
  got.push_back(counter.label(true, 11));
  EXPECT_EQ(got, (std::vector<std::string>{"1.", "2.", "3.", "\u2022", "1.", "a.", "\u25E6", "i.", "\u25AA", "i."}));

  model::ListCounter letters;
  std::string last;
  // Letters repeat after z: 26 is "z" and 27 is "aa".
  for (int k = 0; k < 27; ++k) last = letters.label(true, 1);
  EXPECT_EQ(last, "aa.");
  // Sets the counter directly to avoid 5000 calls. The next label would need 193 letters; it stops
  // at 30, the label of 780 = 30 × 26.
  letters.counts[1] = 5000;
  EXPECT_EQ(letters.label(true, 1), std::string(30, 'z') + ".");

  // A shallower item clears the deeper counters.
  model::ListCounter nested;
  // Level 1 has reached "b." when the second item of level 0 arrives, so the next level 1 label is
  // "a." and not "c.".
  nested.label(true, 0);
  nested.label(true, 1);
  nested.label(true, 1);
  nested.label(true, 0);
  EXPECT_EQ(nested.label(true, 1), "a.");
  // The largest 32-bit number: the next label must stay there and not wrap round to 0.
  nested.counts[0] = 4294967295u;
  EXPECT_EQ(nested.label(true, 0), "4294967295.");
}

TEST(UsesKind, SearchesCellsToDepthEight) {
  // Wraps a level 2 heading in the given number of tables; with 0 it stands at the top.
  auto nested = [](int levels) {
    std::vector<FBlock> blocks = {para("h", ParaKind::Heading, 2)};
    for (int k = 0; k < levels; ++k) {
      FTable t;
      t.rows = {{cell_of(blocks)}};
      blocks = {FBlock(t)};
    }
    return blocks;
  };
  // The last argument is the depth at which the search starts. Eight tables down is still searched
  // and nine is not, and a search that starts at depth 9 finds nothing even in the top blocks.
  EXPECT_TRUE(model::uses_kind(nested(0), ParaKind::Heading, 2, 0));
  EXPECT_FALSE(model::uses_kind(nested(0), ParaKind::Heading, 3, 0));
  EXPECT_TRUE(model::uses_kind(nested(8), ParaKind::Heading, 2, 0));
  EXPECT_FALSE(model::uses_kind(nested(9), ParaKind::Heading, 2, 0));
  EXPECT_FALSE(model::uses_kind(nested(0), ParaKind::Heading, 2, 9));
  // The quote has level 7 and is found when asking for level 0: the level is compared for headings
  // but not here.
  EXPECT_TRUE(model::uses_kind({para("q", ParaKind::Quote, 7)}, ParaKind::Quote, 0, 0));
}

}  // namespace to_doc_test
