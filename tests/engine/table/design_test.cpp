// Table design through Session::run with the whole command table: table
// styles, cell and table settings, properties, borders and AutoFit,
// conversion between tables and text, quick tables, and the undo of every
// one.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/table/table.h"
#include "engine/cmd/table/table_style.h"
#include "engine/page_layouter.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// A namespace of its own: the unity build puts this file beside the
// structure tests, whose helpers have the same names.
namespace brivel::engine::table_design {
namespace {

using namespace cmd_test;
using Rows = std::vector<std::vector<std::string>>;

// Builds a table from rows of texts that may differ in length. The grid takes the longest row at
// 72 pt a column, and each row is then cut to its own cell count, so {{"a", "b"}, {"c"}} gives a
// two-column grid with a second row of one cell.
doc::Table make_table(const Rows& texts) {
  size_t cols = 0;
  for (const auto& row : texts) cols = std::max(cols, row.size());
  doc::Table t = doc::Table::make(static_cast<uint32_t>(texts.size()), static_cast<uint32_t>(cols), 72.0f * cols);
  for (size_t r = 0; r < texts.size(); ++r) {
    t.rows[r].cells.resize(texts[r].size());
    for (size_t c = 0; c < texts[r].size(); ++c) {
      t.rows[r].cells[c].blocks[0] = Arc<doc::Block>(doc::Block(doc::Paragraph::with_text(texts[r][c], {})));
    }
  }
  return t;
}

// "before", the table at block 1, "after"; the caret in cell (0, 0).
Session table_session(const Rows& texts) {
  Session s = real_session({"before", "after"});
  MUST(s.doc.insert_block(doc::StoryRef::body(), doc::Path::top(1), doc::Block(make_table(texts))));
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0});
  return s;
}

// The path reads body block 1, row, cell, first block in the cell, so it only fits documents where
// the table stands at block 1, as table_session makes them. The indexes aren't checked, so a
// position beyond the table can be made too.
doc::Pos cell_pos(uint32_t r, uint32_t c, uint64_t off = 0) {
  return doc::Pos{doc::StoryRef::body(), doc::Path{1, r, c, 0}, off};
}
void put(Session& s, uint32_t r, uint32_t c) { s.sel = Selection::caret(cell_pos(r, c)); }

// A missing table records a failure and gives an empty one back, so the test goes on; code that
// then indexes rows still depends on the table being there.
const doc::Table& table_at(const Session& s, uint32_t block = 1) {
  const doc::Table* t = s.doc.table(doc::StoryRef::body(), doc::Path::top(block));
  EXPECT_NE(t, nullptr);
  static const doc::Table none;
  return t ? *t : none;
}
// Writes straight into the document for test setup: no command runs, so no undo step is taken.
// PropertiesReportTakesNoStep relies on that when it expects an empty stack.
doc::Table& table_mut(Session& s, uint32_t block = 1) {
  return *MUST(s.doc.table_mut(doc::StoryRef::body(), doc::Path::top(block)));
}

// The pointer is into the current sheet, so fetch it again after a command; it is nullptr when no
// style has the id, which DeleteStyle checks for.
const doc::Style* style(const Session& s, std::string_view id) { return s.doc.styles->get(id); }

std::string json_of(const auto& value) { return json::to_value(value).to_compact(); }

// The body's paragraphs' texts joined with "|"; a table shows as "[T]".
std::string body_texts(const Session& s) {
  std::string out;
  for (size_t k = 0; k < s.doc.body.size(); ++k) {
    if (k) out += "|";
    const doc::Block& b = *std::as_const(s.doc.body)[k];
    out += b.para() ? b.para()->text : std::string("[T]");
  }
  return out;
}

// Rows are parted by "/" and cells by "|", with nothing written for an empty cell: a row of c and
// two empty cells reads "c||".
std::string cell_texts(const doc::Table& t) {
  std::string out;
  for (size_t r = 0; r < t.rows.size(); ++r) {
    if (r) out += "/";
    for (size_t c = 0; c < t.rows[r].cells.size(); ++c) {
      if (c) out += "|";
      out += cmd::table::cell_text(t.rows[r].cells[c]);
    }
  }
  return out;
}

// A layouter that measures every column as 6 pt a character: its least
// width the longest word, its greatest the longest cell text.
class MeasuringLayouter final : public Layouter {
 public:
  std::shared_ptr<const PageLayout> lay_out(const Session&) override { return nullptr; }
  void clear_cache() override {}
  std::optional<std::vector<ColumnExtent>> measure_table_columns(const doc::Document&, const doc::Table& t) override {
    // One extent for each grid column; the larger value over the rows wins. A cell's place in its
    // row is taken as its column, and cells beyond the grid are left out.
    std::vector<ColumnExtent> out(t.grid.size());
    for (const doc::Row& row : t.rows) {
      for (size_t c = 0; c < row.cells.size() && c < out.size(); ++c) {
        const std::string text = cmd::table::cell_text(row.cells[c]);
        size_t word = 0, longest = 0;
        for (char ch : text) {
          // A space starts the count again, so longest ends as the longest word: "a b" gives 1,
          // for a least width of 6 and a greatest of 18.
          word = ch == ' ' ? 0 : word + 1;
          longest = std::max(longest, word);
        }
        out[c].min = std::max(out[c].min, 6.0f * static_cast<float>(longest));
        out[c].max = std::max(out[c].max, 6.0f * static_cast<float>(text.size()));
      }
    }
    return out;
  }
};

// --------------------------------------------------------------- the table

TEST(TableDesign, RegisteredAtTheirPlaces) {
  const Registry registry = cmd::registry();
  // The table module's rows, then the table style module's, in one run.
  std::vector<std::string> ids;
  for (const CommandSpec& spec : registry.specs()) {
    // Once table.insertRowAbove is met every later row is taken too, whatever its id, so a foreign
    // row inside the block shows up in the comparison.
    if (spec.id == "table.insertRowAbove" || !ids.empty()) ids.emplace_back(spec.id);
  }
  // Cuts off what follows the 37 rows of the two modules. The min keeps a shorter list from being
  // padded with empty ids.
  ids.resize(std::min<size_t>(ids.size(), 37));
  const std::vector<std::string> want = {
      "table.insertRowAbove", "table.insertRowBelow", "table.insertColumnLeft", "table.insertColumnRight",
      "table.deleteRow", "table.deleteColumn", "table.deleteTable", "table.deleteCells", "table.merge", "table.split",
      "table.splitTable", "table.style", "table.look", "table.shading", "table.borders", "table.cellAlign",
      "table.textDirection", "table.autofit", "table.distributeColumns", "table.distributeRows", "table.columnWidth",
      "table.rowHeight", "table.repeatHeader", "table.altText", "table.sort", "table.toText", "table.formula",
      "table.selectTable", "table.selectRow", "table.selectCell", "table.rtl", "table.properties", "table.fromText",
      "table.quick", "table.newStyle", "table.modifyStyle", "table.deleteStyle"};
  EXPECT_EQ(ids, want);
  for (std::string_view id : {"table.selectTable", "table.selectRow", "table.selectCell"}) {
    EXPECT_FALSE(registry.get(id)->mutates) << id;
  }
  EXPECT_EQ(registry.get("table.properties")->label, "Properties");
  EXPECT_EQ(registry.get("table.quick")->location, "Insert › Tables");
  // Outside a table: the in-table rows are refused, the others run.
  Session s = table_session({{"a"}});
  select(s, 0, 0, 0, 0);
  for (std::string_view id : {"table.style", "table.properties", "table.autofit", "table.toText", "table.selectCell"}) {
    EXPECT_EQ(outcome(s, id), "not available: " + std::string(id) + ": the cursor isn't in a table");
  }
  EXPECT_EQ(outcome(s, "table.modifyStyle"), "not available: the cursor isn't in a table with a style");
}

// ----------------------------------------------------------- table styles

TEST(TableDesign, NewStyle) {
  Session s = table_session({{"a", "b"}});
  // The name is trimmed before use, and the id is made from it. Without apply in the params the
  // caret's table takes the new style at once.
  EXPECT_EQ(outcome(s, "table.newStyle", R"({"name":"  Blue  "})"), R"({"id":"Blue"})");
  const doc::Style* blue = style(s, "Blue");
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(blue->name, "Blue");
  EXPECT_EQ(blue->kind, doc::StyleKind::Table);
  EXPECT_EQ(blue->based_on, "TableGrid");
  EXPECT_EQ(blue->priority, 99u);
  // No region was given, so no table parts are stored, not even empty ones.
  EXPECT_FALSE(blue->table.has_value());
  EXPECT_FALSE(blue->builtin || blue->quick || blue->hidden || blue->locked);
  EXPECT_EQ(table_at(s).props.style, "Blue");
  EXPECT_TRUE(s.dirty);

  EXPECT_EQ(outcome(s, "table.newStyle", R"({"name":"Green","apply":false})"), R"({"id":"Green"})");
  EXPECT_EQ(table_at(s).props.style, "Blue");
  // Any value but false applies.
  EXPECT_EQ(outcome(s, "table.newStyle", R"({"name":"Red","apply":"no"})"), R"({"id":"Red"})");
  EXPECT_EQ(table_at(s).props.style, "Red");

  // Clashes with any style's id or name, whatever its kind and case.
  EXPECT_EQ(outcome(s, "table.newStyle", R"({"name":"heading 1"})"), "a style named `heading 1` already exists");
  EXPECT_EQ(outcome(s, "table.newStyle", R"({"name":"BLUE"})"), "a style named `BLUE` already exists");
  // An id taken but no name matching: a numbered id.
  EXPECT_EQ(outcome(s, "table.newStyle", R"({"name":"Bl-ue","apply":false})"), R"({"id":"Blue1"})");
  // Outside a table nothing is applied, and it still succeeds.
  select(s, 0, 0, 0, 0);
  EXPECT_EQ(outcome(s, "table.newStyle", R"({"name":"Outside","basedOn":"blue"})"), R"({"id":"Outside"})");
  EXPECT_EQ(style(s, "Outside")->based_on, "Blue");

  const std::vector<std::pair<std::string, std::string>> errors = {
      {"{}", "bad parameters: `name` (string) is required"},
      {R"({"name":7})", "bad parameters: `name` (string) is required"},
      {R"({"name":" \t "})", "bad parameters: name is empty"},
      {R"({"name":"X","basedOn":"Normal"})", "bad parameters: no table style `Normal`"},
      {R"({"name":"X","headerRow":[]})", "bad parameters: `headerRow`: a region is an object"},
      {R"({"name":"X","headerRow":{"fill":"red"}})", "bad parameters: `headerRow.fill`: bad colour `red`"},
      {R"({"name":"X","wholeTable":{"color":5}})", R"(bad parameters: `wholeTable.color` is "RRGGBB" or null)"},
      {R"({"name":"X","lastRow":{"borders":1}})", "bad parameters: `lastRow.borders` is true, false or null"},
      {R"({"name":"X","lastRow":{"borders":true,"borderColor":1}})", R"(bad parameters: `lastRow.borderColor` is "RRGGBB" or null)"},
      {R"({"name":"X","lastRow":{"borders":true,"borderColor":"x"}})", "bad parameters: `lastRow.borderColor`: bad colour `x`"},
      {R"({"name":"X","para":{"align":3}})", "bad parameters: `para.align`: "},
  };
  for (const auto& [p, want] : errors) {
    const size_t styles = s.doc.styles->styles.size();
    const std::string got = outcome(s, "table.newStyle", p);
    // Only the start is compared, as the last case leaves the end of the message open.
    EXPECT_EQ(got.substr(0, want.size()), want) << p;
    // A refused style must leave the sheet as long as it was, so nothing may be added ahead of a
    // failing check.
    EXPECT_EQ(s.doc.styles->styles.size(), styles) << p;
  }
}

TEST(TableDesign, StyleRegions) {
  Session s = table_session({{"a"}});
  ASSERT_TRUE(s.run("table.newStyle", params(R"({"name":"R","wholeTable":{"borders":true,"fill":"#00ff00","bold":true,
      "italic":false,"size":0,"font":"  Inter ","color":"112233"},
      "headerRow":{"borders":false,"borderWidth":3},"bandedRows":{"borders":true,"borderWidth":20,"borderColor":"FF0000"},
      "lastRow":{"borders":true,"borderWidth":0.1},"firstColumn":{"borderWidth":3,"borderColor":"FF0000"},
      "lastColumn":{"size":5000},"bandedColumns":{"fill":null},"bandSize":2500,
      "para":{"style":"Heading1","align":"center","numbering":{"num":1,"level":0}}})")))
      << s.last_error;
  const doc::Style& r = *style(s, "R");
  const doc::TableStyleParts& t = **r.table;
  const doc::Border thin{doc::BorderStyle::Single, 0.5f, std::nullopt, 0};
  // borders true without a width or colour gives 0.5 pt single lines with no colour, on the four
  // outer and both inner sides.
  EXPECT_EQ(t.borders, (doc::Borders{thin, thin, thin, thin, thin, thin}));
  EXPECT_EQ(t.fill, (doc::Rgb{0, 255, 0}));
  // The whole record is compared, so a field set by mistake would show. Size 0 is raised to 1, the
  // font name is trimmed, and size, bold and italic are written to the _cs fields as well.
  EXPECT_EQ(json_of(r.chr), json_of([] {
              doc::CharProps c;
              c.font = std::string("Inter");
              c.size = 1;
              c.size_cs = 1;
              c.bold = true;
              c.bold_cs = true;
              c.italic = false;
              c.italic_cs = false;
              c.color = doc::TextColor::of(doc::Rgb{0x11, 0x22, 0x33});
              return c;
            }()));
  const doc::Border none{};
  // false stores six borders of no style, which differs from leaving the region unset; the width
  // of 3 beside it is ignored. null, used further down on the same region, is what removes the
  // field.
  EXPECT_EQ(t.header_borders, (doc::Borders{none, none, none, none, none, none}));
  // Width 20 is lowered to 6, the greatest a border takes; 0.1 in lastRow is raised to 0.25, the
  // least.
  const doc::Border red{doc::BorderStyle::Single, 6, doc::Rgb{255, 0, 0}, 0};
  EXPECT_EQ(t.band_borders, (doc::Borders{red, red, red, red, red, red}));
  EXPECT_EQ(t.total_borders->top->width, 0.25f);
  // borderWidth and borderColor without borders change nothing.
  EXPECT_FALSE(t.first_col_borders.has_value());
  // Sizes stop at 1638, so 5000 ends there; bandSize 2500 likewise ends at 1000.
  EXPECT_EQ(t.last_col_chr.size, 1638.0f);
  EXPECT_EQ(t.last_col_chr.size_cs, 1638.0f);
  EXPECT_EQ(t.band_size, 1000u);
  // The para is overlaid, then its style and numbering are cleared.
  EXPECT_EQ(r.para.align, doc::Align::Center);
  EXPECT_FALSE(r.para.style.has_value());
  EXPECT_FALSE(r.para.numbering.has_value());

  // Whole numbers from 0 up are taken, with 0 raised to 1. A negative number, a fraction, null or
  // a string clears the setting, and the command still succeeds. Each value is pasted into the
  // JSON as it stands, so the 3 in quotes arrives as a string.
  const std::vector<std::pair<std::string, std::optional<uint32_t>>> bands = {
      {"0", 1}, {"7", 7}, {"1000", 1000}, {"-2", std::nullopt}, {"1.5", std::nullopt}, {"null", std::nullopt},
      {"\"3\"", std::nullopt}};
  for (const auto& [value, want] : bands) {
    ASSERT_TRUE(s.run("table.modifyStyle", params(R"({"style":"R","bandSize":)" + value + "}"))) << value;
    EXPECT_EQ((*style(s, "R")->table)->band_size, want) << value;
  }
  // Removing the last set field leaves no table parts.
  ASSERT_TRUE(s.run("table.newStyle", params(R"({"name":"F","wholeTable":{"fill":"AABBCC"}})")));
  ASSERT_TRUE(style(s, "F")->table.has_value());
  // No style is named, so the current table's is changed: F, applied when it was created just
  // above.
  ASSERT_TRUE(s.run("table.modifyStyle", params(R"({"wholeTable":{"fill":null}})")));
  EXPECT_FALSE(style(s, "F")->table.has_value());
  ASSERT_TRUE(s.run("table.modifyStyle", params(R"({"style":"R","headerRow":{"borders":null}})")));
  EXPECT_FALSE((*style(s, "R")->table)->header_borders.has_value());
}

TEST(TableDesign, ModifyStyle) {
  Session s = table_session({{"a"}});
  ASSERT_TRUE(s.run("table.newStyle", params(R"({"name":"A","apply":false})")));
  ASSERT_TRUE(s.run("table.newStyle", params(R"({"name":"B","basedOn":"A","apply":false})")));
  EXPECT_EQ(outcome(s, "table.modifyStyle", R"({"style":"A","basedOn":"A"})"),
            "bad parameters: a style can't be based on itself");
  // B is based on A, so basing A on B would close a loop. That is refused with the same message as
  // basing A on itself.
  EXPECT_EQ(outcome(s, "table.modifyStyle", R"({"style":"A","basedOn":"B"})"),
            "bad parameters: a style can't be based on itself");
  EXPECT_EQ(outcome(s, "table.modifyStyle", R"({"style":"Zed"})"), "bad parameters: no table style `Zed`");
  EXPECT_EQ(outcome(s, "table.modifyStyle", R"({"style":"A","name":"b"})"), "a style named `b` already exists");
  EXPECT_EQ(outcome(s, "table.modifyStyle", R"({"style":"A","name":"   "})"), R"({"id":"A"})");
  EXPECT_EQ(style(s, "A")->name, "A");
  // A style doesn't clash with itself, so a change of case alone is allowed; the id stays A.
  EXPECT_EQ(outcome(s, "table.modifyStyle", R"({"style":"A","name":" a "})"), R"({"id":"A"})");
  EXPECT_EQ(style(s, "A")->name, "a");
  // Applied only on true.
  ASSERT_TRUE(s.run("table.modifyStyle", params(R"({"style":"B","basedOn":"TableNormal"})")));
  EXPECT_EQ(style(s, "B")->based_on, "TableNormal");
  EXPECT_EQ(table_at(s).props.style, "TableGrid");
  ASSERT_TRUE(s.run("table.modifyStyle", params(R"({"style":"B","apply":true})")));
  EXPECT_EQ(table_at(s).props.style, "B");
  // Without "style": the current table's.
  ASSERT_TRUE(s.run("table.modifyStyle", params(R"({"headerRow":{"bold":true}})")));
  EXPECT_EQ((*style(s, "B")->table)->header_chr.bold, true);
  // A built-in style can be changed and stays built in.
  ASSERT_TRUE(s.run("table.modifyStyle", params(R"({"style":"TableGrid","headerRow":{"bold":true}})")));
  EXPECT_TRUE(style(s, "TableGrid")->builtin);
  EXPECT_EQ((*style(s, "TableGrid")->table)->header_chr.bold, true);
  // The table names a style that is not in the sheet: "no such style".
  table_mut(s).props.style = "Ghost";
  EXPECT_EQ(outcome(s, "table.modifyStyle"), "bad parameters: no such style");
  table_mut(s).props.style.reset();
  EXPECT_EQ(outcome(s, "table.modifyStyle"), "not available: the cursor isn't in a table with a style");
}

TEST(TableDesign, DeleteStyle) {
  Session s = table_session({{"a", "b"}});
  // B is applied to the table here; C below is based on it without being applied. C sets only
  // italic in the header and bold false for the whole table, and leaves the fills and the
  // alignment to B.
  ASSERT_TRUE(s.run("table.newStyle", params(R"({"name":"B","wholeTable":{"fill":"111111","bold":true},
      "headerRow":{"fill":"222222"},"para":{"align":"right"}})")));
  ASSERT_TRUE(s.run("table.newStyle", params(R"({"name":"C","basedOn":"B","apply":false,
      "headerRow":{"italic":true},"wholeTable":{"bold":false}})")));
  // Tables using B: the body's, one nested in its cell, one in a header.
  {
    doc::Table inner = make_table({{"x"}});
    inner.props.style = "B";
    table_mut(s).rows[0].cells[1].blocks.push_back(doc::make_block(doc::Block(std::move(inner))));
    doc::Table in_header = make_table({{"h"}});
    in_header.props.style = "B";
    doc::BlockList blocks;
    blocks.push_back(doc::make_block(doc::Block(std::move(in_header))));
    ASSERT_TRUE(s.doc.add_part(doc::PartKind::Header, std::move(blocks)));
  }
  EXPECT_EQ(outcome(s, "table.deleteStyle", R"({"style":"TableGrid"})"),
            "`Table Grid` is a built-in table style and can't be deleted");
  EXPECT_EQ(outcome(s, "table.deleteStyle", R"({"style":"table grid"})"),
            "`Table Grid` is a built-in table style and can't be deleted");
  EXPECT_EQ(outcome(s, "table.deleteStyle", R"({"style":"Normal"})"), "bad parameters: no table style `Normal`");
  // Called directly, because the command refuses Normal earlier and with other wording, as the
  // line above shows.
  EXPECT_EQ(cmd::table_style::delete_style(s, "Normal").error().to_string(), "bad parameters: `Normal` isn't a table style");
  EXPECT_EQ(cmd::table_style::delete_style(s, "Nope").error().to_string(), "bad parameters: no such style");

  // No style is named, so the caret table's B goes. C is reported as rebased, and tables counts
  // the body's, the nested one and the header's.
  EXPECT_EQ(outcome(s, "table.deleteStyle"), R"({"deleted":"B","rebased":["C"],"tables":3})");
  EXPECT_EQ(style(s, "B"), nullptr);
  const doc::Style& c = *style(s, "C");
  // C moves up to B's own base, TableGrid, and takes over what it had inherited from B: fills
  // 111111 and 222222 and the right alignment are copied in, while its own bold false wins over
  // B's true. The header region ends with B's fill beside C's italic.
  EXPECT_EQ(c.based_on, "TableGrid");
  EXPECT_EQ(c.chr.bold, false);
  EXPECT_EQ(c.para.align, doc::Align::Right);
  EXPECT_EQ((*c.table)->fill, (doc::Rgb{0x11, 0x11, 0x11}));
  EXPECT_EQ((*c.table)->header_fill, (doc::Rgb{0x22, 0x22, 0x22}));
  EXPECT_EQ((*c.table)->header_chr.italic, true);
  EXPECT_EQ(table_at(s).props.style, "TableGrid");
  EXPECT_EQ(table_at(s).rows[0].cells[1].blocks[1]->table()->props.style, "TableGrid");
  EXPECT_EQ(std::as_const(s.doc.parts.begin()->second.blocks)[0]->table()->props.style, "TableGrid");

  // Without a TableGrid table style the tables lose their style.
  std::erase_if(s.doc.styles.make_mut().styles, [](const doc::Style& st) { return st.id == "TableGrid"; });
  // Only this table is moved to C; the nested one and the header's still name TableGrid, so the
  // count is 1.
  table_mut(s).props.style = "C";
  EXPECT_EQ(outcome(s, "table.deleteStyle", R"({"style":"C"})"), R"({"deleted":"C","rebased":[],"tables":1})");
  EXPECT_FALSE(table_at(s).props.style.has_value());
}

TEST(TableDesign, BuiltinTest) {
  doc::Style st;
  st.id = "Mine";
  st.name = "Mine";
  EXPECT_FALSE(cmd::table_style::is_builtin_table_style(st));
  // Any one of three signs is enough: a known name or a known id, both matched ignoring case, or
  // the builtin flag. The steps below put the other fields back to Mine so that one sign stands
  // alone.
  for (std::string_view name : {"Normal Table", "TABLE NORMAL", "table grid"}) {
    st.name = std::string(name);
    EXPECT_TRUE(cmd::table_style::is_builtin_table_style(st)) << name;
  }
  st.name = "Mine";
  st.id = "tablegrid";
  EXPECT_TRUE(cmd::table_style::is_builtin_table_style(st));
  st.id = "Mine";
  st.builtin = true;
  EXPECT_TRUE(cmd::table_style::is_builtin_table_style(st));
}

// ------------------------------------------------------- cell and table settings

TEST(TableDesign, StyleLookShadingAlignDirection) {
  Session s = table_session({{"a", "b"}, {"c", "d"}});
  ASSERT_TRUE(s.run("table.style", params(R"({"style":"grid table 1 light"})")));
  EXPECT_EQ(table_at(s).props.style, "GridTable1Light");
  EXPECT_EQ(outcome(s, "table.style", R"({"style":"Normal"})"), "bad parameters: no table style `Normal`");
  EXPECT_EQ(outcome(s, "table.style"), "bad parameters: `style` (string) is required");

  ASSERT_TRUE(s.run("table.look", params(R"({"headerRow":"yes","totalRow":true,"bandedRows":false})")));
  EXPECT_EQ(json_of(table_at(s).props.look), R"({"bandedColumns":false,"bandedRows":false,"firstColumn":true,)"
                                              R"("headerRow":true,"lastColumn":false,"totalRow":true})");

  // Cells are taken as a rectangle: both ends are in column 1, so (1, 0) stays unshaded although
  // it lies between them in reading order.
  s.sel = Selection{cell_pos(0, 1), cell_pos(1, 1)};
  ASSERT_TRUE(s.run("table.shading", params(R"({"color":"#ff0000"})")));
  EXPECT_EQ(table_at(s).rows[1].cells[1].props.shading, (doc::Rgb{255, 0, 0}));
  EXPECT_FALSE(table_at(s).rows[1].cells[0].props.shading.has_value());
  // A colour that can't be read clears the shading and the command succeeds; table.newStyle
  // refuses the same text with an error.
  ASSERT_TRUE(s.run("table.shading", params(R"({"color":"red"})")));
  EXPECT_FALSE(table_at(s).rows[0].cells[1].props.shading.has_value());

  EXPECT_EQ(outcome(s, "table.cellAlign", R"({"value":"middle"})"), "bad parameters: unknown alignment `middle`");
  // One value sets two things: the cell's vertical alignment and the alignment of its paragraph.
  // Without a value it is top left, as checked below.
  ASSERT_TRUE(s.run("table.cellAlign", params(R"({"value":"bottomRight"})")));
  EXPECT_EQ(table_at(s).rows[1].cells[1].props.valign, doc::VAlign::Bottom);
  EXPECT_EQ(table_at(s).rows[1].cells[1].blocks[0]->para()->props->align, doc::Align::Right);
  ASSERT_TRUE(s.run("table.cellAlign", params("{}")));
  EXPECT_EQ(table_at(s).rows[0].cells[1].blocks[0]->para()->props->align, doc::Align::Left);
  EXPECT_EQ(table_at(s).rows[0].cells[1].props.valign, doc::VAlign::Top);

  put(s, 0, 0);
  EXPECT_EQ(outcome(s, "table.textDirection", R"({"value":"sideways"})"),
            "bad parameters: unknown text direction `sideways`");
  std::vector<doc::TextDirection> seen;
  // Without a value each call moves on one step from Horizontal: Down, Up and back to Horizontal.
  for (int k = 0; k < 3; ++k) {
    ASSERT_TRUE(s.run("table.textDirection", params("{}")));
    seen.push_back(table_at(s).rows[0].cells[0].props.text_direction);
  }
  EXPECT_EQ(seen, (std::vector{doc::TextDirection::Down, doc::TextDirection::Up, doc::TextDirection::Horizontal}));
  ASSERT_TRUE(s.run("table.textDirection", params(R"({"value":"btLr"})")));
  EXPECT_EQ(table_at(s).rows[0].cells[0].props.text_direction, doc::TextDirection::Up);
}

TEST(TableDesign, SizesHeadersAltTextRtlAndSelecting) {
  Session s = table_session({{"a", "b", "c"}, {"d", "e", "f"}});
  put(s, 1, 1);
  ASSERT_TRUE(s.run("table.distributeRows", params("{}")));
  // No row was given a height, so there is no tallest one to copy and 18 is used.
  EXPECT_EQ(table_at(s).rows[0].props.height, 18.0f);
  table_mut(s).rows[0].props.height = 10;
  table_mut(s).rows[1].props.height = 30;
  table_mut(s).rows[1].props.height_rule = doc::HeightRule::Exact;
  // The rows take the tallest height, 30. The rule isn't copied with it: row 0 stays Auto though
  // the 30 came from an Exact row.
  ASSERT_TRUE(s.run("table.distributeRows", params("{}")));
  EXPECT_EQ(table_at(s).rows[0].props.height, 30.0f);
  EXPECT_EQ(table_at(s).rows[0].props.height_rule, doc::HeightRule::Auto);

  table_mut(s).grid = {100, 50, 30};
  table_mut(s).props.width = 180;
  ASSERT_TRUE(s.run("table.distributeColumns", params("{}")));
  // 100 + 50 + 30 is 180, a third each. The new width is also written to the cells, so grid and
  // cells agree.
  EXPECT_EQ(table_at(s).grid, (std::vector<float>{60, 60, 60}));
  EXPECT_EQ(table_at(s).rows[0].cells[2].props.width, 60.0f);

  EXPECT_EQ(outcome(s, "table.columnWidth"), "bad parameters: `width` (number) is required");
  // Changes the caret's column alone, raising 2 to the 6 pt floor. The table's total width is
  // cleared; 180 would no longer match 60 + 6 + 60.
  ASSERT_TRUE(s.run("table.columnWidth", params(R"({"width":2})")));
  EXPECT_EQ(table_at(s).grid, (std::vector<float>{60, 6, 60}));
  EXPECT_FALSE(table_at(s).props.width.has_value());
  ASSERT_TRUE(s.run("table.columnWidth", params(R"({"width":2000})")));
  EXPECT_EQ(table_at(s).grid[1], 1584.0f);

  EXPECT_EQ(outcome(s, "table.rowHeight", R"({"height":20,"rule":"auto"})"),
            "bad parameters: unknown height rule `auto`");
  ASSERT_TRUE(s.run("table.rowHeight", params(R"({"height":0.5})")));
  EXPECT_EQ(table_at(s).rows[1].props.height, 1.0f);
  // With no rule given a height counts as a minimum; 0.5 was raised to 1.
  EXPECT_EQ(table_at(s).rows[1].props.height_rule, doc::HeightRule::AtLeast);
  ASSERT_TRUE(s.run("table.rowHeight", params(R"({"height":20,"rule":"exact"})")));
  EXPECT_EQ(table_at(s).rows[1].props.height_rule, doc::HeightRule::Exact);
  EXPECT_EQ(table_at(s).rows[0].props.height, 30.0f);

  ASSERT_TRUE(s.run("table.repeatHeader", params("{}")));
  EXPECT_TRUE(table_at(s).rows[1].props.header);
  // An explicit true on a row that is already a header leaves it on; it doesn't toggle.
  ASSERT_TRUE(s.run("table.repeatHeader", params(R"({"value":true})")));
  EXPECT_TRUE(table_at(s).rows[1].props.header);

  EXPECT_EQ(outcome(s, "table.altText", R"({"text":5})"), "bad parameters: `text` or `title` (string) is required");
  ASSERT_TRUE(s.run("table.altText", params(R"({"title":" T ","text":"D"})")));
  // A blank title removes the caption. text isn't named, so the description stays.
  ASSERT_TRUE(s.run("table.altText", params(R"({"title":"   "})")));
  EXPECT_FALSE(table_at(s).props.caption.has_value());
  EXPECT_EQ(table_at(s).props.description, "D");
  ASSERT_TRUE(s.run("table.altText", params(R"({"text":")" + std::string(10005, 'x') + "\"}")));
  EXPECT_EQ(table_at(s).props.description->size(), 10000u);

  ASSERT_TRUE(s.run("table.rtl", params("{}")));
  EXPECT_TRUE(table_at(s).props.bidi_visual);
  ASSERT_TRUE(s.run("table.rtl", params("{}")));
  EXPECT_FALSE(table_at(s).props.bidi_visual);

  // Selecting changes no document and takes no undo step.
  const size_t steps = s.undo_stack.size();
  table_mut(s).rows[1].cells[1].blocks[0] = doc::para_block(doc::Paragraph());
  EXPECT_EQ(outcome(s, "table.selectCell"), R"({"anchor":{"off":0,"path":[1,1,1,0],"story":"body"},)"
                                            R"("focus":{"off":0,"path":[1,1,1,0],"story":"body"}})");
  put(s, 1, 1);
  // From the start of the row's first cell to the end of its last: "f" is one character long, so
  // the focus is at offset 1.
  EXPECT_EQ(outcome(s, "table.selectRow"), R"({"anchor":{"off":0,"path":[1,1,0,0],"story":"body"},)"
                                           R"("focus":{"off":1,"path":[1,1,2,0],"story":"body"}})");
  EXPECT_EQ(outcome(s, "table.selectTable"), R"({"anchor":{"off":0,"path":[1,0,0,0],"story":"body"},)"
                                             R"("focus":{"off":1,"path":[1,1,2,0],"story":"body"}})");
  EXPECT_EQ(s.undo_stack.size(), steps);
}

// ------------------------------------------------------------- properties

TEST(TableDesign, PropertiesReportTakesNoStep) {
  Session s = table_session({{"a", "b"}});
  // The first cell now covers both grid columns, so the second one starts past the grid and its
  // columnWidth is null. The caret in the first cell gets 72.
  table_mut(s).rows[0].cells[0].props.span = 2;
  s.dirty = false;
  put(s, 0, 1);
  // No key here is a known setting, and an array isn't an object, so each call only reports.
  for (std::string_view p : {"{}", R"({"foo":1})", "[1]"}) {
    const std::string got = outcome(s, "table.properties", p);
    EXPECT_NE(got.find(R"("cell":{)"), std::string::npos) << got;
    EXPECT_NE(got.find(R"("columnWidth":null)"), std::string::npos) << got;
    EXPECT_NE(got.find(R"("row":{)"), std::string::npos) << got;
    EXPECT_NE(got.find(R"("style":"TableGrid")"), std::string::npos) << got;
  }
  EXPECT_TRUE(s.undo_stack.empty());
  EXPECT_FALSE(s.dirty);
  put(s, 0, 0);
  EXPECT_NE(outcome(s, "table.properties").find(R"("columnWidth":72)"), std::string::npos);
  // A row or cell beyond the table reports null.
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 5, 0}, 0});
  const std::string beyond = outcome(s, "table.properties");
  EXPECT_NE(beyond.find(R"("cell":null)"), std::string::npos) << beyond;
}

TEST(TableDesign, PropertiesChange) {
  struct Case {
    std::string params;
    std::string what;  // the compared JSON: "table", "row", "cell" or "grid"
    std::string want;
  };
  // Every case starts from a width of 100, a percentage of 100 and a height of 12 on row 1, which
  // explains values a case doesn't name: widthPct 150 is lowered to 100 beside the untouched width
  // of 100, and rowHeightRule alone keeps the 12. A null rowHeight also puts the rule back to
  // auto, even with exact given beside it.
  const std::vector<Case> cases = {
      {R"({"width":2000})", "width", "1584"},
      {R"({"width":2})", "width", "6"},
      {R"({"width":null})", "width", "null/null"},
      {R"({"widthPct":150})", "width", "100/100"},
      {R"({"widthPct":0})", "width", "100/1"},
      {R"({"width":300,"widthPct":50})", "width", "300/50"},
      {R"({"indent":-3000})", "indent", "-1584"},
      {R"({"rowHeight":0.5})", "row", "1 atLeast"},
      {R"({"rowHeight":30,"rowHeightRule":"exact"})", "row", "30 exact"},
      {R"({"rowHeight":null,"rowHeightRule":"exact"})", "row", "none auto"},
      {R"({"rowHeightRule":"exact"})", "row", "12 exact"},
      {R"({"allowBreak":false,"headerRow":true})", "flags", "cantSplit header"},
      {R"({"cellWidth":null,"valign":"bottom"})", "cell", "none bottom"},
      {R"({"cellWidth":1})", "cell", "6 top"},
      {R"({"columnWidth":100})", "grid", "72,72,100 widths 144,100 none"},
      {R"({"align":"right","rtl":true,"align2":1})", "align", "right rtl"},
  };
  for (const Case& c : cases) {
    Session s = table_session({{"a", "b"}, {"c", "d"}});
    doc::Table& t = table_mut(s);
    t.props.width = 100;
    t.props.width_pct = 100;
    t.rows[1].props.height = 12;
    // The first cell of row 1 covers columns 0 and 1, and the grid gets a third column, so the
    // caret's cell (1, 1) lies in grid column 2. columnWidth 100 then gives the grid 72,72,100 and
    // the cells 72 + 72 = 144 and 100.
    t.rows[1].cells[0].props.span = 2;
    t.grid.push_back(72);
    put(s, 1, 1);
    const std::string got_result = outcome(s, "table.properties", c.params);
    EXPECT_EQ(got_result, R"({"anchor":{"off":0,"path":[1,1,1,0],"story":"body"},)"
                          R"("focus":{"off":0,"path":[1,1,1,0],"story":"body"}})")
        << c.params;
    const doc::Table& u = table_at(s);
    const doc::Row& row = u.rows[1];
    const doc::Cell& cell = row.cells[1];
    // A stream drops the zeros, so 1584.0 reads "1584", and an unset value reads "none".
    auto num = [](std::optional<float> v) {
      if (!v) return std::string("none");
      std::ostringstream out;
      out << *v;
      return out.str();
    };
    std::string got;
    if (c.what == "width") {
      auto or_null = [&](std::optional<float> v) { return v ? num(v) : std::string("null"); };
      got = c.params.find("\"width\":null") != std::string::npos || c.params.find("widthPct") != std::string::npos
                ? or_null(u.props.width) + "/" + or_null(u.props.width_pct)
                : num(u.props.width);
      // A width alone clears the percentage; the case that gives both keeps 300 and 50.
      if (c.params == R"({"width":2000})" || c.params == R"({"width":2})") {
        EXPECT_FALSE(u.props.width_pct.has_value()) << c.params;
      }
    } else if (c.what == "indent") {
      got = num(u.props.indent);
    } else if (c.what == "row") {
      got = num(row.props.height) + " " + std::string(doc::HEIGHT_RULE_NAMES[static_cast<int>(row.props.height_rule)]);
    } else if (c.what == "flags") {
      got = std::string(row.props.cant_split ? "cantSplit" : "-") + (row.props.header ? " header" : " -");
    } else if (c.what == "cell") {
      // The value is a quoted JSON string. Six characters after the opening quote are all of
      // "bottom", but for "top" they take in the closing quote, which the next line removes.
      got = num(cell.props.width) + " " + json::to_value(cell.props.valign).to_compact().substr(1, 6);
      if (got.back() == '"') got.pop_back();
    } else if (c.what == "grid") {
      for (float w : u.grid) got += (got.empty() ? "" : ",") + num(w);
      got += " widths " + num(row.cells[0].props.width) + "," + num(cell.props.width) + " " + num(u.props.width);
    } else if (c.what == "align") {
      got = std::string(u.props.align == doc::Align::Right ? "right" : "?") + (u.props.bidi_visual ? " rtl" : "");
    }
    EXPECT_EQ(got, c.want) << c.params;
  }
  // The three texts are checked before anything changes.
  Session s = table_session({{"a"}});
  const std::string before = json::to_compact(s.doc);
  // The width of 10 is valid on its own, so the unchanged JSON at the end shows that it wasn't
  // applied ahead of the check. The names are matched with their case: Center is unknown.
  EXPECT_EQ(outcome(s, "table.properties", R"({"width":10,"align":"Center"})"),
            "bad parameters: unknown table alignment `Center`");
  EXPECT_EQ(outcome(s, "table.properties", R"({"width":10,"rowHeightRule":"auto"})"),
            "bad parameters: unknown height rule `auto`");
  EXPECT_EQ(outcome(s, "table.properties", R"({"width":10,"valign":"middle"})"),
            "bad parameters: unknown vertical alignment `middle`");
  EXPECT_EQ(json::to_compact(s.doc), before);
  // A number for "align" is ignored.
  ASSERT_TRUE(s.run("table.properties", params(R"({"align":5})")));
  EXPECT_FALSE(table_at(s).props.align.has_value());
}

// ------------------------------------------------------ borders and AutoFit

TEST(TableDesign, Borders) {
  const doc::Border none{};
  auto single = [](float w, std::optional<doc::Rgb> c = std::nullopt) {
    return doc::Border{doc::BorderStyle::Single, w, c, 0};
  };
  const doc::Border thin = single(0.5f);
  const doc::Border red6 = single(6, doc::Rgb{255, 0, 0});
  struct Case {
    std::string params;
    std::optional<doc::Borders> start;
    doc::Borders want;
  };
  const doc::Borders all_thin{thin, thin, thin, thin, thin, thin};
  // The six borders stand as the four outer ones, top first and left second, then the two inner. A
  // single side changes only its own place and keeps the rest of start. An unknown kind such as
  // diagonal leaves six empty borders on a table that had none, not an unset field. A bad colour
  // or width falls back to the default and isn't refused.
  const std::vector<Case> cases = {
      {"{}", std::nullopt, all_thin},
      {R"({"kind":"outside","width":10,"color":"#FF0000"})", std::nullopt, {red6, red6, red6, red6, none, none}},
      {R"({"kind":"inside"})", std::nullopt, {none, none, none, none, thin, thin}},
      {R"({"kind":"none"})", all_thin, {none, none, none, none, none, none}},
      {R"({"kind":"top","width":0.1})", std::nullopt, {single(0.25f), {}, {}, {}, {}, {}}},
      {R"({"kind":"left","width":2})", all_thin, {thin, single(2), thin, thin, thin, thin}},
      {R"({"kind":"diagonal"})", std::nullopt, {}},
      {R"({"kind":"All"})", all_thin, all_thin},
      {R"({"color":"blue","width":"x"})", std::nullopt, all_thin},
  };
  for (const Case& c : cases) {
    Session s = table_session({{"a", "b"}});
    table_mut(s).props.borders = c.start;
    // A cell with borders of its own; the command must clear them so that the table's borders are
    // the ones left.
    table_mut(s).rows[0].cells[1].props.borders = all_thin;
    ASSERT_TRUE(s.run("table.borders", params(c.params))) << c.params;
    EXPECT_EQ(table_at(s).props.borders, c.want) << c.params;
    EXPECT_FALSE(table_at(s).rows[0].cells[1].props.borders.has_value()) << c.params;
  }
}

TEST(TableDesign, AutoFit) {
  Session s = table_session({{"a", "b", "c"}});
  table_mut(s).props.width = 200;
  ASSERT_TRUE(s.run("table.autofit", params(R"({"mode":"fixed"})")));
  EXPECT_TRUE(table_at(s).props.fixed);
  EXPECT_EQ(table_at(s).grid, (std::vector<float>{72, 72, 72}));
  // A missing, unknown or non-text mode fits the window: 468 pt shared by three columns is 156
  // each. The width becomes 100 percent, while the 200 pt set before stay beside it.
  for (std::string_view p : {"{}", R"({"mode":"Window"})", R"({"mode":3})"}) {
    ASSERT_TRUE(s.run("table.autofit", params(p))) << p;
    EXPECT_EQ(table_at(s).grid, (std::vector<float>{156, 156, 156})) << p;
    EXPECT_EQ(table_at(s).props.width_pct, 100.0f);
    EXPECT_EQ(table_at(s).props.width, 200.0f);
    EXPECT_FALSE(table_at(s).props.fixed);
    EXPECT_EQ(table_at(s).rows[0].cells[2].props.width, 156.0f);
  }
  // The caret's section: a break after the table makes a narrow section.
  {
    doc::SectionProps narrow;
    narrow.page_w = 150;
    // A section's properties stand on its last paragraph, so this one also covers the table before
    // it. The 150 pt page leaves too little for three columns, and each ends at the 6 pt floor.
    MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(2)))->section = narrow;
    ASSERT_TRUE(s.run("table.autofit", params("{}")));
    EXPECT_EQ(table_at(s).grid, (std::vector<float>{6, 6, 6}));
  }
  EXPECT_EQ(outcome(s, "table.autofit", R"({"mode":"contents"})"),
            "not available: page layout isn't available yet");

  // At 6 pt a character the columns measure 6 to 18, 36 to 102 ("longer" and 17 characters) and 24
  // to 234 ("wide" and 39 characters).
  Session m = table_session({{"a b", "longer words here", "c"}, {"", "", "wide wide wide wide wide wide wide wide"}});
  m.layouter = std::make_shared<MeasuringLayouter>();
  table_mut(m).props.width = 300;
  table_mut(m).props.fixed = true;
  ASSERT_TRUE(m.run("table.autofit", params(R"({"mode":"contents"})")));
  // Maxima 18, 102, 234 fit 468: taken, "a b"'s 18 raised to no less than 6.
  EXPECT_EQ(table_at(m).grid, (std::vector<float>{18, 102, 234}));
  EXPECT_FALSE(table_at(m).props.width.has_value());
  EXPECT_FALSE(table_at(m).props.width_pct.has_value());
  EXPECT_FALSE(table_at(m).props.fixed);
  EXPECT_EQ(table_at(m).rows[1].cells[2].props.width, 234.0f);
  // An indent of 400 leaves 68, raised to 72: between the minima (6, 36,
  // 24) and the maxima, each column takes 6/288 of its slack.
  table_mut(m).props.indent = 400;
  ASSERT_TRUE(m.run("table.autofit", params(R"({"mode":"contents"})")));
  // The minima add up to 66 and the maxima to 354, so 6 pt are shared over a slack of 288: 6 +
  // 12/48, 36 + 66/48 and 24 + 210/48, together 72. The results are exact in a float, so plain
  // equality works.
  EXPECT_EQ(table_at(m).grid, (std::vector<float>{6.25f, 37.375f, 28.375f}));
}

// With page layout's own measurement, AutoFit fits the columns to what the
// cells hold: a one-letter cell keeps the least a column takes (12 pt and
// both side margins), a cell of words widens to its unbroken line.
TEST(TableDesign, AutoFitMeasuredByPageLayout) {
  Session s = table_session({{"x", "a few words side by side"}});
  s.layouter = std::make_shared<PageLayouter>();
  ASSERT_TRUE(s.run("table.autofit", params(R"({"mode":"contents"})")));
  const std::vector<float> grid = table_at(s).grid;
  ASSERT_EQ(grid.size(), 2u);
  // With 5.4 as the side margin the least width is 22.8, which a float can't hold exactly, hence
  // the tolerance.
  EXPECT_NEAR(grid[0], 12 + 2 * 5.4f, 0.01);
  EXPECT_GT(grid[1], 80.0f);
  EXPECT_LT(grid[1], 300.0f);
}

TEST(TableDesign, AutofitWidths) {
  using cmd::table::autofit_widths;
  const std::vector<ColumnExtent> cols = {{10, 110}, {20, 20}, {30, 130}};
  // The maxima add up to 260 and fit; the 240 left over aren't handed out.
  EXPECT_EQ(autofit_widths(cols, 500), (std::vector<float>{110, 20, 130}));
  EXPECT_EQ(autofit_widths(cols, 60), (std::vector<float>{10, 20, 30}));
  // 100 pt remain above the minima of 60, for a slack of 200: each column takes half of its own,
  // so 10 + 50, 20 + 0 and 30 + 50.
  EXPECT_EQ(autofit_widths(cols, 160), (std::vector<float>{60, 20, 80}));
  // Read as {0, 1584} and {40, 40} with 1584 available: 1544 pt remain above the minima, and only
  // the first column has slack to take them.
  const std::vector<ColumnExtent> odd = {{std::nanf(""), 5000}, {40, 10}};
  // NaN counts as 0, 5000 as 1584, a maximum below its minimum is raised
  // to it, and the available width is at most 1584.
  EXPECT_EQ(autofit_widths(odd, 1e9f), (std::vector<float>{1544, 40}));
}

// ------------------------------------------------------------- conversions

TEST(TableDesign, TableToText) {
  struct Case {
    Rows rows;
    std::string params;
    std::string want;
  };
  // Rows become paragraphs and cells are joined by the separator, except with paragraph, which
  // gives each cell its own. An unknown separator such as semicolon falls back to the tab, and
  // three empty cells still leave their two tabs.
  const std::vector<Case> cases = {
      {{{"a", "b"}, {"c", "d"}}, "{}", "before|a\tb|c\td|after"},
      {{{"a", "b"}, {"c", "d"}}, R"({"separator":"comma"})", "before|a,b|c,d|after"},
      {{{"a", "b"}, {"c", "d"}}, R"({"separator":"paragraph"})", "before|a|b|c|d|after"},
      {{{"a", "b"}, {"c", "d"}}, R"({"separator":"semicolon"})", "before|a\tb|c\td|after"},
      {{{"", "", ""}}, "{}", "before|\t\t|after"},
  };
  for (const Case& c : cases) {
    Session s = table_session(c.rows);
    // The last case has one row, so this caret points past its end; the command must still find
    // the table from it.
    put(s, 1, 1);
    ASSERT_TRUE(s.run("table.toText", params(c.params))) << c.params;
    EXPECT_EQ(body_texts(s), c.want) << c.params;
    EXPECT_EQ(s.sel.focus, doc::Pos::body(1, 0));
  }
  // A cell of two paragraphs beside a cell "z".
  Session s = table_session({{"x", "z"}});
  table_mut(s).rows[0].cells[0].blocks.push_back(doc::para_block(doc::Paragraph::with_text("y", {})));
  ASSERT_TRUE(s.run("table.toText", params("{}")));
  // Only a cell's last paragraph is joined to the next cell: x stands alone, y shares a line with
  // z.
  EXPECT_EQ(body_texts(s), "before|x|y\tz|after");
}

TEST(TableDesign, TextToTable) {
  Session s = real_session({"a\tb", "c", "d\te\tf", "after"});
  // The selection starts after "a" and ends before "d", yet all three paragraphs are converted
  // whole.
  select(s, 0, 1, 2, 0);
  ASSERT_TRUE(s.run("table.fromText", params("{}")));
  EXPECT_EQ(body_texts(s), "[T]|after");
  // The longest row sets three columns; shorter rows are filled up with empty cells.
  EXPECT_EQ(cell_texts(table_at(s, 0)), "a|b|/c||/d|e|f");
  EXPECT_EQ(table_at(s, 0).grid, (std::vector<float>{156, 156, 156}));
  EXPECT_EQ(table_at(s, 0).props.style, "TableGrid");
  EXPECT_EQ(s.sel.focus, (doc::Pos{doc::StoryRef::body(), doc::Path{0, 0, 0, 0}, 0}));

  Session comma = real_session({"1, 2 ,3"});
  ASSERT_TRUE(comma.run("table.fromText", params(R"({"separator":"comma"})")));
  EXPECT_EQ(cell_texts(table_at(comma, 0)), "1|2|3");
  EXPECT_EQ(table_at(comma, 0).grid.size(), 3u);

  Session empty = real_session({"x", ""});
  select(empty, 1, 0, 1, 0);
  ASSERT_TRUE(empty.run("table.fromText", params("{}")));
  // An empty paragraph still makes a table: one empty cell over the full 468 pt.
  EXPECT_EQ(cell_texts(table_at(empty, 1)), "");
  EXPECT_EQ(table_at(empty, 1).grid, (std::vector<float>{468}));

  // A paragraph, a table and a paragraph: two rows, the table gone. The
  // body emptied on the way keeps the one empty paragraph, after the table.
  Session mixed = table_session({{"t"}});
  select(mixed, 0, 0, 2, 0);
  ASSERT_TRUE(mixed.run("table.fromText", params("{}")));
  EXPECT_EQ(body_texts(mixed), "[T]|");
  // One row for each selected paragraph; the text of the table between them, "t", isn't carried
  // over.
  EXPECT_EQ(cell_texts(table_at(mixed, 0)), "before/after");

  Session across = table_session({{"t"}});
  // One end is in the body and the other in a cell, so this is no run of paragraphs in one place;
  // the command refuses and the document stays as it was.
  across.sel = Selection{doc::Pos::body(0, 0), cell_pos(0, 0)};
  const std::string before = json::to_compact(across.doc);
  EXPECT_EQ(outcome(across, "table.fromText"), "select paragraphs to convert");
  EXPECT_EQ(json::to_compact(across.doc), before);
}

TEST(TableDesign, QuickTables) {
  Session s = real_session({"abcdef"});
  select(s, 0, 3, 0, 3);
  ASSERT_TRUE(s.run("table.quick", params("{}")));
  EXPECT_EQ(body_texts(s), "abc|[T]|def");
  const doc::Table& list = table_at(s);
  EXPECT_EQ(list.props.style, "GridTable4AccentBlue");
  EXPECT_EQ(cell_texts(list), "Item|Needed/Books|1/Magazines|3/Notebooks|1/Paper pads|1/Pens|3/Pencils|2");
  EXPECT_TRUE(list.rows[0].props.header);
  EXPECT_FALSE(list.rows[1].props.header);
  EXPECT_EQ(s.sel.focus, (doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0}));

  Session cal = real_session({"x"});
  select(cal, 0, 1, 0, 1);
  ASSERT_TRUE(cal.run("table.quick", params(R"({"kind":"calendar"})")));
  // With the caret at the end the second half of the split is an empty paragraph, so the table
  // still has one after it.
  EXPECT_EQ(body_texts(cal), "x|[T]|");
  const doc::Table& month = table_at(cal);
  EXPECT_EQ(month.props.style, "GridTable1Light");
  EXPECT_EQ(month.grid, std::vector<float>(7, 468.0f / 7));
  // The 1st stands in the third column and the 31st in the fifth; a sixth week row is kept though
  // it is empty.
  EXPECT_EQ(cell_texts(month), "M|T|W|T|F|S|S/||1|2|3|4|5/6|7|8|9|10|11|12/13|14|15|16|17|18|19/"
                               "20|21|22|23|24|25|26/27|28|29|30|31||/||||||");

  Session caps = real_session({"x"});
  ASSERT_TRUE(caps.run("table.quick", params(R"({"kind":"Calendar"})")));
  // kind is matched with its case: Calendar is unknown and gives the default list of seven rows
  // and two columns.
  EXPECT_EQ(table_at(caps, 1).props.style, "GridTable4AccentBlue");
  EXPECT_EQ(table_at(caps, 1).rows.size(), 7u);
  EXPECT_EQ(table_at(caps, 1).grid.size(), 2u);

  Session matrix = real_session({"a selected b"});
  // Offsets 2 to 11 are "selected ", which the table replaces; "a " and "b" remain on its two
  // sides.
  select(matrix, 0, 2, 0, 11);
  ASSERT_TRUE(matrix.run("table.quick", params(R"({"kind":"matrix"})")));
  EXPECT_EQ(body_texts(matrix), "a |[T]|b");
  EXPECT_EQ(cell_texts(table_at(matrix)), "|Column A|Column B|Column C/Row 1|1|2|3/Row 2|4|5|6/Row 3|7|8|9");

  // In a cell: a nested table.
  Session nested = table_session({{"ab"}});
  nested.sel = Selection::caret(cell_pos(0, 0, 1));
  ASSERT_TRUE(nested.run("table.quick", params("{}")));
  const doc::Cell& cell = table_at(nested).rows[0].cells[0];
  ASSERT_EQ(cell.blocks.size(), 3u);
  EXPECT_NE(cell.blocks[1]->table(), nullptr);
  // The path goes through both tables: block 1 of the body, row 0, cell 0, then block 1 of that
  // cell, and row 0, cell 0, block 0 of the nested one.
  EXPECT_EQ(nested.sel.focus.path, (doc::Path{1, 0, 0, 1, 0, 0, 0}));
}

// ------------------------------------------------------------------- undo

TEST(TableDesign, UndoGivesTheDocumentBack) {
  const std::vector<std::pair<std::string, std::string>> calls = {
      {"table.style", R"({"style":"GridTable1Light"})"},
      {"table.look", R"({"totalRow":true})"},
      {"table.shading", R"({"color":"00FF00"})"},
      {"table.borders", R"({"kind":"outside","width":3})"},
      {"table.cellAlign", R"({"value":"center"})"},
      {"table.textDirection", "{}"},
      {"table.autofit", "{}"},
      {"table.distributeColumns", "{}"},
      {"table.distributeRows", "{}"},
      {"table.columnWidth", R"({"width":40})"},
      {"table.rowHeight", R"({"height":40})"},
      {"table.repeatHeader", "{}"},
      {"table.altText", R"({"title":"T"})"},
      {"table.toText", "{}"},
      {"table.rtl", "{}"},
      {"table.properties", R"({"rowHeight":30,"rowHeightRule":"exact","align":"center"})"},
      {"table.fromText", "{}"},
      {"table.quick", R"({"kind":"calendar"})"},
      {"table.newStyle", R"({"name":"Ledger","headerRow":{"fill":"1F4E79","bold":true}})"},
      {"table.modifyStyle", R"({"style":"TableGrid","wholeTable":{"fill":"EEEEEE"},"apply":true})"},
      {"table.deleteStyle", R"({"style":"Mine"})"},
  };
  for (const auto& [id, p] : calls) {
    Session s = table_session({{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}});
    // Uneven columns, so that distributeColumns has something to change; the loop fails any call
    // that leaves the document as it was.
    table_mut(s).grid = {50, 60, 70};
    // Mine is created and applied before the snapshot, which gives deleteStyle a custom style in
    // use. It has its own undo step, so an undo that went back more than one would also take Mine
    // away and fail the comparison.
    MUST(s.run("table.newStyle", params(R"({"name":"Mine"})")));
    s.sel = Selection{cell_pos(1, 1), cell_pos(2, 2)};
    // These two work from a caret in "before"; the other calls are given the block of cells from
    // (1, 1) to (2, 2).
    if (id == "table.fromText" || id == "table.quick") select(s, 0, 2, 0, 2);
    const std::string before = json::to_compact(s.doc);
    ASSERT_TRUE(s.run(id, params(p))) << id << " " << s.last_error;
    const std::string after = json::to_compact(s.doc);
    EXPECT_NE(before, after) << id;
    ASSERT_TRUE(s.run("edit.undo", params("{}"))) << id;
    EXPECT_EQ(json::to_compact(s.doc), before) << id;
    ASSERT_TRUE(s.run("edit.redo", params("{}"))) << id;
    EXPECT_EQ(json::to_compact(s.doc), after) << id;
  }
}

}  // namespace
}  // namespace brivel::engine::table_design
