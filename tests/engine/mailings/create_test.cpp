// Envelopes and label sheets.

#include "doc/table/table.h"
#include "engine/cmd/mailings/mailings.h"
#include "mailings_support.h"

namespace brivel::engine {
namespace {

using namespace mailings_test;

// What the envelope tests compare of a paragraph: its text, its left indent, the size of its first
// run and whether the paragraph mark has a size. A default value is an empty, plain paragraph.
struct ParaLook {
  std::string text;
  std::optional<float> indent;
  std::optional<float> size;
  bool sized_mark = false;

  friend bool operator==(const ParaLook&, const ParaLook&) = default;
};

// Lets a failed comparison print readably; -1 stands for unset. The mark's flag isn't printed, so
// two values that look alike in the output can still differ.
std::ostream& operator<<(std::ostream& out, const ParaLook& p) {
  return out << "{" << p.text << ", indent " << p.indent.value_or(-1) << ", size " << p.size.value_or(-1) << "}";
}

// Reduces blocks to their looks, checking on the way that each paragraph has the NoSpacing style.
// Tables are passed over.
std::vector<ParaLook> looks(const doc::BlockList& blocks) {
  std::vector<ParaLook> out;
  for (const auto& block : blocks) {
    const doc::Paragraph* p = block->para();
    if (!p) continue;
    EXPECT_EQ(p->props->style, "NoSpacing");
    ParaLook look{p->text, p->props->indent_left, std::nullopt, p->mark->size.has_value()};
    // An empty paragraph may have no run, and its size then stays unset.
    if (!p->runs.empty()) look.size = p->runs.front().props->size;
    out.push_back(look);
  }
  return out;
}

// Delivery lines are indented by 0.42 of the page width, about 287.3 points on a 684-point
// envelope. The floats are compared exactly, so `width` has to be the value the page really has.
std::vector<ParaLook> delivery(std::initializer_list<const char*> lines, float width) {
  std::vector<ParaLook> out;
  for (const char* line : lines) out.push_back({line, 0.42f * width, std::nullopt, false});
  return out;
}

// The blank lines between return and delivery address have neither indent nor size.
std::vector<ParaLook> spacers(size_t n) { return std::vector<ParaLook>(n, ParaLook{}); }

std::vector<ParaLook> joined(std::vector<ParaLook> a, const std::vector<ParaLook>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(MailingsEnvelopes, SizesFromTheTableOrCustom) {
  struct Case {
    const char* params;
    std::string outcome;
  };
  // Size names are matched without regard to case or outer blanks, and "envelope" may stand before
  // them. Width and height count only when both are given, and each is held to 144 to 1584. The
  // longer side becomes the width, so 100 by 2000 gives 1584 by 144. A value of 1e300 isn't
  // clamped but drops the pair, which leaves the default 684 by 297. A "size" that isn't a string
  // gives the default too, while an unknown name is refused. The long decimals are floats written
  // as doubles.
  const Case cases[] = {
      {"{}", R"({"height":297.0,"width":684.0})"},
      {R"({"size": " dl "})", R"({"height":311.79998779296875,"width":623.5999755859375})"},
      {R"({"size": "c5"})", R"({"height":459.20001220703125,"width":649.0999755859375})"},
      {R"({"size": "envelope monarch"})", R"({"height":279.0,"width":540.0})"},
      {R"({"size": "#9"})", R"({"height":279.0,"width":639.0})"},
      {R"({"size": 5})", R"({"height":297.0,"width":684.0})"},
      {R"({"width": 100, "height": 2000})", R"({"height":144.0,"width":1584.0})"},
      {R"({"width": 300.5, "height": 500})", R"({"height":300.5,"width":500.0})"},
      {R"({"width": 500, "size": "DL"})", R"({"height":311.79998779296875,"width":623.5999755859375})"},
      {R"({"width": 1e300, "height": 200})", R"({"height":297.0,"width":684.0})"},
      {R"({"size": " C7 "})", "bad parameters: unknown envelope size `C7`"},
      {R"({"size": "Envelope"})", "bad parameters: unknown envelope size `Envelope`"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"keep"});
    EXPECT_EQ(outcome(s, "mailings.envelopes", c.params), c.outcome) << c.params;
    if (c.outcome.starts_with("bad")) {
      // A refused call must leave the old document in place.
      EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), "keep");
      continue;
    }
    const json::Value r = params(c.outcome);
    // The expected reply is parsed again and narrowed to float, which ties the page itself to the
    // numbers reported.
    EXPECT_EQ(s.doc.last_section.page_w, static_cast<float>(r.get("width")->f64_value()));
    EXPECT_EQ(s.doc.last_section.page_h, static_cast<float>(r.get("height")->f64_value()));
  }
}

TEST(MailingsEnvelopes, ReturnSpacersAndDeliveryLines) {
  std::string five = "1\n2\n3\n4\n5";
  std::string many;
  for (int i = 1; i <= 25; ++i) many += (i > 1 ? "\n" : "") + std::to_string(i);
  // Looks of the return address: 10-point text with a sized mark. An empty line has no run to
  // carry a size, but its mark is sized all the same.
  const auto small = [](std::initializer_list<std::string> lines) {
    std::vector<ParaLook> out;
    for (const std::string& l : lines) out.push_back({l, std::nullopt, l.empty() ? std::nullopt : std::optional(10.0f), true});
    return out;
  };
  std::vector<std::string> twenty;
  std::vector<ParaLook> twenty_looks;
  for (int i = 1; i <= 20; ++i) twenty_looks.push_back({std::to_string(i), std::nullopt, 10.0f, true});
  struct Case {
    json::Value params;
    std::vector<ParaLook> body;
  };
  // Return lines and spacers together make 8, with at least 3 spacers: 2 lines leave 6, 5 leave 3,
  // and 20 still get 3. Both addresses are cut to 20 lines. An empty return address adds no line,
  // whereas an empty delivery address still gives one, and a missing one gives placeholder text.
  // Empty lines inside or at the end of an address are kept, as "Me\n" gives two. In the last row
  // 708.7 is the page width that size B5 gives.
  const Case cases[] = {
      {json::Value::object(),
       joined(spacers(8), delivery({"Recipient Name", "Street Address", "City, ST 00000"}, 684))},
      {json::Value::object({{"delivery", json::Value("")}, {"return", json::Value("")}}),
       joined(spacers(8), delivery({""}, 684))},
      {json::Value::object({{"delivery", json::Value("a\n\nb")}, {"return", json::Value("Me\n")}}),
       joined(joined(small({"Me", ""}), spacers(6)), delivery({"a", "", "b"}, 684))},
      {json::Value::object({{"delivery", json::Value("x")}, {"return", json::Value(five)}}),
       joined(joined(small({"1", "2", "3", "4", "5"}), spacers(3)), delivery({"x"}, 684))},
      {json::Value::object({{"delivery", json::Value(many)}, {"return", json::Value(many)}, {"size", json::Value("B5")}}),
       joined(joined(twenty_looks, spacers(3)),
              delivery({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17",
                        "18", "19", "20"},
                       708.7f))},
  };
  for (const Case& c : cases) {
    Session s = real_session({""});
    // A file path is set so that its loss can be seen: the envelope takes the place of the
    // document and must not be saved over the old file.
    s.path = "old.docx";
    ok(s, "mailings.envelopes", c.params.to_compact());
    EXPECT_EQ(looks(s.doc.body), c.body) << c.params.to_compact();
    EXPECT_FALSE(s.path);
    const doc::SectionProps& sec = s.doc.last_section;
    EXPECT_TRUE(sec.landscape);
    EXPECT_EQ(sec.margin_top, 22.0f);
    EXPECT_EQ(sec.margin_left, 22.0f);
    EXPECT_EQ(sec.margin_right, 22.0f);
    EXPECT_EQ(sec.margin_bottom, 22.0f);
    EXPECT_EQ(sec.header, 36.0f);
    EXPECT_EQ(sec.gutter, 0.0f);
    EXPECT_FALSE(sec.headers.default_);
  }
}

// With recipients loaded and no "delivery" given, the current record supplies the address lines in
// place of the placeholder.
TEST(MailingsEnvelopes, TheCurrentRecipientIsTheDelivery) {
  Session s = real_session({""});
  load_csv(s, "FirstName,City\nAnn,Oslo\nBo,Rome");
  ok(s, "mailings.envelopes");
  EXPECT_EQ(looks(s.doc.body), joined(spacers(8), delivery({"Ann", "Oslo"}, 684)));
  // Works only because the recipients outlive the first envelope; without records this command
  // would be refused.
  ok(s, "mailings.next");
  ok(s, "mailings.envelopes");
  EXPECT_EQ(looks(s.doc.body), joined(spacers(8), delivery({"Bo", "Rome"}, 684)));
}

TEST(MailingsEnvelopes, AddedAsTheFirstSection) {
  Session s = real_session({"one", "two"});
  cmd_test::select(s, 1, 2, 1, 2);
  // "added" counts paragraphs: 8 spacers and 1 delivery line.
  EXPECT_EQ(outcome(s, "mailings.envelopes", R"({"add": true, "delivery": "To", "size": "DL"})"),
            R"({"added":9,"height":311.79998779296875,"width":623.5999755859375})");
  ASSERT_EQ(s.doc.body.size(), 11u);
  EXPECT_EQ(raw_texts(s.doc).back(), "two");
  EXPECT_EQ(s.doc.body[9]->para()->text, "one");
  // The last envelope paragraph ends the section and carries the envelope's page size; the
  // document's own section, checked below, stays as it was.
  const doc::Paragraph* last = s.doc.body[8]->para();
  ASSERT_TRUE(last->section);
  EXPECT_EQ(last->section->page_w, 623.6f);
  EXPECT_EQ(s.doc.last_section, doc::SectionProps());
  EXPECT_EQ(s.sel, Selection::caret(doc::Pos::body(0, 0)));
  // One undo step takes it all back.
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(raw_texts(s.doc), (std::vector<std::string>{"one", "two"}));

  Session n = real_session({"one", "two"});
  ok(n, "mailings.envelopes", R"({"add": "yes"})");
  // "yes" is not a boolean, so the envelope replaces the document instead. The 11 paragraphs are 8
  // spacers and 3 placeholder lines; had it been added, the two old ones would make 13. Replacing
  // leaves no undo step.
  EXPECT_EQ(n.doc.body.size(), 11u);
  EXPECT_TRUE(n.undo_stack.empty());
}

// The label sheet's table: the one table of the body.
const doc::Table& sheet_table(const Session& s) {
  // The check doesn't stop the test before the pointer is used, so block 0 must be a table. The
  // reference is good as long as the session's document isn't changed.
  const doc::Table* t = s.doc.body[0]->table();
  EXPECT_TRUE(t);
  return *t;
}

// The texts of the label cells row by row: each cell's paragraphs joined
// by "|".
std::vector<std::vector<std::string>> cell_texts(const doc::Table& t) {
  std::vector<std::vector<std::string>> out;
  for (const doc::Row& row : t.rows) {
    std::vector<std::string> cells;
    for (const doc::Cell& c : row.cells) {
      std::string text;
      // Takes for granted that a label cell holds paragraphs and no nested table. Gap cells are
      // listed too, as empty texts.
      for (size_t i = 0; i < c.blocks.size(); ++i) text += (i ? "|" : "") + c.blocks[i]->para()->text;
      cells.push_back(text);
    }
    out.push_back(cells);
  }
  return out;
}

TEST(MailingsLabels, TheDefaultSheet) {
  Session s = real_session({"old"});
  s.path = "old.docx";
  EXPECT_EQ(outcome(s, "mailings.labels"), R"({"filled":30,"labels":30,"product":"letter-3x10"})");
  EXPECT_FALSE(s.path);
  const doc::SectionProps& sec = s.doc.last_section;
  // The widths add up to the page: two margins of 13.5, three labels of 189 and two gaps of 9 make
  // 612. The ten rows of 72 start below the top margin of 36; the bottom margin, header and footer
  // are 0.
  EXPECT_EQ(std::make_tuple(sec.page_w, sec.page_h, sec.margin_top, sec.margin_bottom, sec.margin_left, sec.margin_right,
                            sec.header, sec.footer),
            std::make_tuple(612.0f, 792.0f, 36.0f, 0.0f, 13.5f, 13.5f, 0.0f, 0.0f));
  const doc::Table& t = sheet_table(s);
  EXPECT_FALSE(t.props.style);
  EXPECT_EQ(t.props.borders, doc::Borders{});
  EXPECT_TRUE(t.props.fixed);
  // Even columns are labels and odd ones the gaps between them, so three labels across take five
  // cells.
  EXPECT_EQ(t.grid, (std::vector<float>{189, 9, 189, 9, 189}));
  ASSERT_EQ(t.rows.size(), 10u);
  for (const doc::Row& row : t.rows) {
    EXPECT_EQ(row.props.height, 72.0f);
    // An exact height keeps the rows on the label pitch whatever the text; a row that grew would
    // push the ones below it off their labels.
    EXPECT_EQ(row.props.height_rule, doc::HeightRule::Exact);
    ASSERT_EQ(row.cells.size(), 5u);
    for (size_t c = 0; c < 5; ++c) {
      EXPECT_EQ(row.cells[c].props.width, t.grid[c]);
      // Labels are centred in height; the gap cells at odd indexes stay at the top.
      EXPECT_EQ(row.cells[c].props.valign, c % 2 ? doc::VAlign::Top : doc::VAlign::Center);
    }
    const doc::Paragraph* first = row.cells[0].blocks[0]->para();
    EXPECT_EQ(first->props->style, "NoSpacing");
    EXPECT_EQ(first->props->align, doc::Align::Left);
    EXPECT_EQ(first->props->indent_left, 9.0f);
    EXPECT_TRUE(first->runs.size() == 1 && *first->runs[0].props == doc::CharProps());
  }
  const std::string label = "Name|Address|City, ST 00000";
  // The last row is checked, which shows that the placeholder label fills the sheet down to its
  // end.
  EXPECT_EQ(cell_texts(t)[9], (std::vector<std::string>{label, "", label, "", label}));
  // The table is followed by one empty paragraph.
  EXPECT_EQ(s.doc.body.size(), 2u);
  EXPECT_TRUE(s.doc.body[1]->para()->text.empty());
}

TEST(MailingsLabels, ProductsAndSheetSizes) {
  struct Case {
    const char* params;
    std::string outcome;
    size_t rows;
    std::vector<float> grid;
    float page_w;
  };
  const float a4_w = 63.5f * (72.0f / 25.4f);
  // The gap is the distance from label to label less the label's width, 2.54 mm or about 7.2
  // points. It is worked out in float by the same steps, because the grid is compared exactly.
  const float a4_gap = 66.04f * (72.0f / 25.4f) - a4_w;
  // Counts in range are cut to whole numbers, 2.7 to 2, and limited: 0 rows become 1 and 99 become
  // 40, so 2 columns give 80 labels. A negative number or a string gives the product's own count
  // instead. With one column there is no gap cell. Product ids, unlike envelope sizes, must match
  // in case.
  const Case cases[] = {
      {R"({"product": "a4-3x7"})", R"({"filled":21,"labels":21,"product":"a4-3x7"})", 7, {a4_w, a4_gap, a4_w, a4_gap, a4_w},
       595.3f},
      {R"({"product": "letter-2x10", "rows": 0})", R"({"filled":2,"labels":2,"product":"letter-2x10"})", 1,
       {288, 13.5f, 288}, 612},
      {R"({"rows": 99, "cols": 2.7})", R"({"filled":80,"labels":80,"product":"letter-3x10"})", 40, {189, 9, 189}, 612},
      {R"({"cols": -1, "rows": "3"})", R"({"filled":30,"labels":30,"product":"letter-3x10"})", 10, {189, 9, 189, 9, 189},
       612},
      {R"({"product": "letter-4x20", "cols": 1})", R"({"filled":20,"labels":20,"product":"letter-4x20"})", 20, {126},
       612},
      {R"({"product": "LETTER-3X10"})", "bad parameters: unknown label product `LETTER-3X10`", 0, {}, 0},
      {R"({"product": "a4-9x9"})", "bad parameters: unknown label product `a4-9x9`", 0, {}, 0},
  };
  for (const Case& c : cases) {
    Session s = real_session({"old"});
    EXPECT_EQ(outcome(s, "mailings.labels", c.params), c.outcome) << c.params;
    if (c.outcome.starts_with("bad")) {
      EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), "old");
      continue;
    }
    const doc::Table& t = sheet_table(s);
    EXPECT_EQ(t.rows.size(), c.rows) << c.params;
    EXPECT_EQ(t.grid, c.grid) << c.params;
    EXPECT_EQ(s.doc.last_section.page_w, c.page_w);
  }
  // The A4 stock's measures, and its page margins.
  const auto* a4 = cmd::mailings::LabelProduct::by_id("a4-2x4");
  ASSERT_TRUE(a4);
  EXPECT_EQ(std::make_tuple(a4->width, a4->height, a4->top, a4->side, a4->h_pitch),
            std::make_tuple(99.1f * (72.0f / 25.4f), 67.7f * (72.0f / 25.4f), 13.1f * (72.0f / 25.4f),
                            4.65f * (72.0f / 25.4f), 101.6f * (72.0f / 25.4f)));
  // The checks above repeat the conversion from millimetres, so plain numbers are added: 99.1 mm
  // is 280.913 points.
  EXPECT_NEAR(a4->width, 280.913f, 0.001f);
  EXPECT_NEAR(a4->top, 37.134f, 0.001f);
  EXPECT_FALSE(cmd::mailings::LabelProduct::by_id("Letter-3x10"));
}

TEST(MailingsLabels, WhatEachLabelHolds) {
  const std::string std_label = "Name|Address|City, ST 00000";
  struct Case {
    const char* csv;
    const char* params;
    std::string outcome;
    // Non-empty label cells as (table row, cell, text).
    std::vector<std::tuple<size_t, size_t, std::string>> filled;
  };
  // A single label's row and column count from 1 and are limited to the sheet. Row 2, column 3 is
  // table row 1, cell 4, as (3 - 1) * 2 skips the gap cells; 50 and 9 end on the last label. A row
  // given as 2.0 is not taken and counts as 1. Records fill across, then down, and an empty field
  // adds no line, as with Cy. A given text wins over the records unless "fromRecipients" is true,
  // and with none loaded that fills nothing. A list without rows gives the placeholder.
  const Case cases[] = {
      {nullptr, R"({"single": {"row": 2, "col": 3}, "text": "Hi"})", R"({"filled":1,"labels":1,"product":"letter-3x10"})",
       {{1, 4, "Hi"}}},
      {nullptr, R"({"single": {"row": 50, "col": 9}, "text": "Hi"})", R"({"filled":1,"labels":1,"product":"letter-3x10"})",
       {{9, 4, "Hi"}}},
      {nullptr, R"({"single": true, "text": "Hi"})", R"({"filled":1,"labels":1,"product":"letter-3x10"})", {{0, 0, "Hi"}}},
      {nullptr, R"({"single": {"row": 2.0, "col": 0}, "text": "Hi"})", R"({"filled":1,"labels":1,"product":"letter-3x10"})",
       {{0, 0, "Hi"}}},
      {"FirstName,City\nAnn,Oslo\nBo,Rome\nCy,\nDi,Lima", R"({"cols": 2})",
       R"({"filled":4,"labels":20,"product":"letter-3x10"})",
       {{0, 0, "Ann|Oslo"}, {0, 2, "Bo|Rome"}, {1, 0, "Cy"}, {1, 2, "Di|Lima"}}},
      {"FirstName\nAnn", R"({"cols": 1, "rows": 2, "text": "T"})", R"({"filled":2,"labels":2,"product":"letter-3x10"})",
       {{0, 0, "T"}, {1, 0, "T"}}},
      {"FirstName\nAnn", R"({"cols": 1, "rows": 2, "text": "T", "fromRecipients": true})",
       R"({"filled":1,"labels":2,"product":"letter-3x10"})", {{0, 0, "Ann"}}},
      {nullptr, R"({"cols": 1, "rows": 2, "fromRecipients": true})", R"({"filled":0,"labels":2,"product":"letter-3x10"})",
       {}},
      {"City\n", R"({"cols": 1, "rows": 1})", R"({"filled":1,"labels":1,"product":"letter-3x10"})", {{0, 0, std_label}}},
  };
  for (const Case& c : cases) {
    Session s = real_session({""});
    if (c.csv) load_csv(s, c.csv);
    EXPECT_EQ(outcome(s, "mailings.labels", c.params), c.outcome) << c.params;
    std::vector<std::tuple<size_t, size_t, std::string>> filled;
    const auto cells = cell_texts(sheet_table(s));
    for (size_t r = 0; r < cells.size(); ++r) {
      for (size_t k = 0; k < cells[r].size(); ++k) {
        // Gap cells and unused labels are both empty, so what remains is the filled labels with
        // their place in the table, and stray text in a gap would show.
        if (!cells[r][k].empty()) filled.emplace_back(r, k, cells[r][k]);
      }
    }
    EXPECT_EQ(filled, c.filled) << c.params;
  }
  // Only the first twenty lines of a text.
  std::string many;
  // 25 lines go in, each ended by a line break, and the first 20 become paragraphs of the first
  // label.
  for (int i = 1; i <= 25; ++i) many += std::to_string(i) + "\n";
  Session s = real_session({""});
  ok(s, "mailings.labels", json::Value::object({{"text", json::Value(many)}, {"single", json::Value(true)}}).to_compact());
  EXPECT_EQ(sheet_table(s).rows[0].cells[0].blocks.size(), 20u);
}

}  // namespace
}  // namespace brivel::engine
