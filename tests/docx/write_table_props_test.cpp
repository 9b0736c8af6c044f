// The table, row and cell property writers of Word packages, and cell
// margins: exact XML, the always-written elements, recorded changes, and
// the shared pieces read back through our property reader.

#include "docx/write/props.h"

#include "doc/table/cell_props.h"
#include "doc/table/row_props.h"
#include "doc/table/table_props.h"
#include "docx/read/props.h"
#include "docx/xml/writer.h"
#include "read_support.h"

#include <gtest/gtest.h>

#include "../doc/float_values.h"

#include <functional>
#include <limits>
#include <string>

namespace brivel::docx {
namespace {

namespace props = write::props;
using doc::CellProps;
using doc::Rgb;
using doc::RowProps;
using doc::TableProps;

using doc::test_floats::NaN;
using doc::test_floats::INF;

// The start is taken after the writer is built, so whatever it puts in the buffer at first, such
// as the XML declaration, is left out. The result is what the callback wrote and nothing else.
std::string table_props_fragment(const std::function<void(W&)>& write) {
  W w;
  const size_t start = w.buf.size();
  write(w);
  return w.buf.substr(start);
}

// The width element of a table that sets none. It and the look are written for every table, so
// most expected strings below are built around these two constants.
const std::string AUTO_W = R"(<w:tblW w:w="0" w:type="auto"/>)";
// The look of a new table: header row, first column and banded rows.
const std::string LOOK =
    R"(<w:tblLook w:val="04A0" w:firstRow="1" w:lastRow="0" w:firstColumn="1" w:lastColumn="0" w:noHBand="0" )"
    R"(w:noVBand="1"/>)";
// The end of a border element without its name, to be joined to "<w:top " and the like. It is the
// written form of SINGLE: 0.5 points are 4 eighths, and a border without a colour gets "auto".
const std::string ONE_BORDER = R"(w:val="single" w:sz="4" w:space="0" w:color="auto"/>)";
const doc::Border SINGLE{doc::BorderStyle::Single, 0.5f, std::nullopt, 0};

// Gives the children of w:tblPr without the element itself and without a recorded change.
// ChildOrderAndRecordedChange covers the wrapped form.
std::string tbl_of(const TableProps& p) {
  return table_props_fragment([&](W& w) { props::tblpr_inner(w, p); });
}

// ------------------------------------------------------------------ tables

TEST(WriteTableProps, ValueRows) {
  struct Case {
    std::string_view what;
    std::function<void(TableProps&)> set;
    std::string xml;
  };
  // Lengths are written in twentieths of a point and percentages in fiftieths of a percent: 100
  // points give 2000 and 50 percent gives 2500. Too large values stop at 288000 and 50000. The
  // look's hex value sums its flags: 0020 first row, 0040 last row, 0080 first column, 0100 last
  // column, 0200 no row bands, 0400 no column bands, so 0540 is last row, last column and no
  // column bands.
  const Case cases[] = {
      {"nothing set", [](TableProps&) {}, AUTO_W + LOOK},
      {"style", [](TableProps& p) { p.style = "TableGrid"; }, R"(<w:tblStyle w:val="TableGrid"/>)" + AUTO_W + LOOK},
      {"bidi", [](TableProps& p) { p.bidi_visual = true; }, "<w:bidiVisual/>" + AUTO_W + LOOK},
      {"width", [](TableProps& p) { p.width = 100; }, R"(<w:tblW w:w="2000" w:type="dxa"/>)" + LOOK},
      {"width high", [](TableProps& p) { p.width = 20000; }, R"(<w:tblW w:w="288000" w:type="dxa"/>)" + LOOK},
      {"width negative", [](TableProps& p) { p.width = -5; }, R"(<w:tblW w:w="0" w:type="dxa"/>)" + LOOK},
      {"width nan", [](TableProps& p) { p.width = NaN; }, R"(<w:tblW w:w="0" w:type="dxa"/>)" + LOOK},
      {"percent", [](TableProps& p) { p.width_pct = 50; }, R"(<w:tblW w:w="2500" w:type="pct"/>)" + LOOK},
      {"percent high", [](TableProps& p) { p.width_pct = 2000; }, R"(<w:tblW w:w="50000" w:type="pct"/>)" + LOOK},
      {"percent wins",
       [](TableProps& p) {
         // With both widths set the percentage is written for a table. Cells decide the other way
         // round, as their "absolute wins" case shows.
         p.width = 100;
         p.width_pct = 100;
       },
       R"(<w:tblW w:w="5000" w:type="pct"/>)" + LOOK},
      {"left", [](TableProps& p) { p.align = doc::Align::Left; }, AUTO_W + R"(<w:jc w:val="left"/>)" + LOOK},
      {"center", [](TableProps& p) { p.align = doc::Align::Center; }, AUTO_W + R"(<w:jc w:val="center"/>)" + LOOK},
      {"right", [](TableProps& p) { p.align = doc::Align::Right; }, AUTO_W + R"(<w:jc w:val="right"/>)" + LOOK},
      {"justify", [](TableProps& p) { p.align = doc::Align::Justify; }, AUTO_W + R"(<w:jc w:val="left"/>)" + LOOK},
      {"distribute", [](TableProps& p) { p.align = doc::Align::Distribute; },
       AUTO_W + R"(<w:jc w:val="left"/>)" + LOOK},
      {"indent", [](TableProps& p) { p.indent = 5.4f; }, AUTO_W + R"(<w:tblInd w:w="108" w:type="dxa"/>)" + LOOK},
      {"indent low", [](TableProps& p) { p.indent = -20000; },
       AUTO_W + R"(<w:tblInd w:w="-288000" w:type="dxa"/>)" + LOOK},
      {"borders",
       [](TableProps& p) {
         // Sides left unset write no element. The model's "between" becomes w:insideH and inside_v
         // becomes w:insideV. The next case has a border set with no side in it, which still
         // writes an empty w:tblBorders, unlike no border set at all.
         doc::Borders b;
         b.top = SINGLE;
         b.between = SINGLE;
         b.inside_v = SINGLE;
         p.borders = b;
       },
       AUTO_W + "<w:tblBorders><w:top " + ONE_BORDER + "<w:insideH " + ONE_BORDER + "<w:insideV " + ONE_BORDER +
           "</w:tblBorders>" + LOOK},
      {"no borders", [](TableProps& p) { p.borders = doc::Borders{}; }, AUTO_W + "<w:tblBorders></w:tblBorders>" + LOOK},
      {"shading", [](TableProps& p) { p.shading = Rgb{0xF2, 0xF2, 0xF2}; },
       AUTO_W + R"(<w:shd w:val="clear" w:color="auto" w:fill="F2F2F2"/>)" + LOOK},
      {"fixed", [](TableProps& p) { p.fixed = true; }, AUTO_W + R"(<w:tblLayout w:type="fixed"/>)" + LOOK},
      {"cell margins", [](TableProps& p) { p.cell_margins = brivel::doc::CellMargins{0, 5.4f, -3, 2000}; },
       AUTO_W +
           R"(<w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/>)"
           R"(<w:bottom w:w="0" w:type="dxa"/><w:right w:w="31680" w:type="dxa"/></w:tblCellMar>)" +
           LOOK},
      {"look all off", [](TableProps& p) { p.look = doc::TableLook{false, false, false, false, false, false}; },
       AUTO_W +
           R"(<w:tblLook w:val="0600" w:firstRow="0" w:lastRow="0" w:firstColumn="0" w:lastColumn="0" )"
           R"(w:noHBand="1" w:noVBand="1"/>)"},
      {"look all on", [](TableProps& p) { p.look = doc::TableLook{true, true, true, true, true, true}; },
       AUTO_W +
           R"(<w:tblLook w:val="01E0" w:firstRow="1" w:lastRow="1" w:firstColumn="1" w:lastColumn="1" )"
           R"(w:noHBand="0" w:noVBand="0"/>)"},
      {"look total row and last column",
       [](TableProps& p) { p.look = doc::TableLook{false, true, true, false, true, false}; },
       AUTO_W +
           R"(<w:tblLook w:val="0540" w:firstRow="0" w:lastRow="1" w:firstColumn="0" w:lastColumn="1" )"
           R"(w:noHBand="0" w:noVBand="1"/>)"},
      {"caption", [](TableProps& p) { p.caption = "Prices"; }, AUTO_W + LOOK + R"(<w:tblCaption w:val="Prices"/>)"},
      {"description", [](TableProps& p) { p.description = "Q1 & Q2"; },
       AUTO_W + LOOK + R"(<w:tblDescription w:val="Q1 &amp; Q2"/>)"},
  };
  for (const Case& c : cases) {
    // Each case starts from fresh properties, so what one sets cannot reach the next.
    TableProps p;
    c.set(p);
    EXPECT_EQ(tbl_of(p), c.xml) << c.what;
  }
}

// A float adds w:tblpPr and, when overlap is not allowed, w:tblOverlap. Both stand before the
// width, and a default float already writes its distances, anchors and offsets.
TEST(WriteTableProps, FloatingPosition) {
  struct Case {
    std::string_view what;
    std::function<void(doc::TableFloat&)> set;
    std::string xml;
  };
  const Case cases[] = {
      {"default",
       [](doc::TableFloat&) {},
       R"(<w:tblpPr w:leftFromText="0" w:rightFromText="0" w:topFromText="0" w:bottomFromText="0" )"
       R"(w:vertAnchor="text" w:horzAnchor="text" w:tblpX="0" w:tblpY="0"/><w:tblOverlap w:val="never"/>)"},
      {"aligned across, offset down, may overlap",
       [](doc::TableFloat& f) {
         f.h_rel = doc::Anchor::Page;
         f.v_rel = doc::Anchor::Margin;
         f.h_align = doc::FloatAlign::Center;
         // An alignment takes the place of the offset on its axis: tblpXSpec is written and the x
         // of 99 does not appear. The vertical axis has no alignment, so its offset of 36 points
         // is written as 720.
         f.x = 99;
         f.y = 36;
         // The distances are in the order left, top, right, bottom, while the XML lists left,
         // right, top, bottom. So 2000 is the left distance and stops at 31680, -1 is the top and
         // becomes 0, 10 is the right and gives 200, and the bottom, not a number, becomes 0.
         f.dist = {2000, -1, 10, NaN};
         f.overlap = true;
       },
       R"(<w:tblpPr w:leftFromText="31680" w:rightFromText="200" w:topFromText="0" w:bottomFromText="0" )"
       R"(w:vertAnchor="margin" w:horzAnchor="page" w:tblpXSpec="center" w:tblpY="720"/>)"},
      {"offsets out of range and broken",
       [](doc::TableFloat& f) {
         // Neither anchor has a table form of its own name here, and both are written as "text".
         // Offsets may be negative, so -20000 points stop at -288000, while y, which is not a
         // number, becomes 0.
         f.h_rel = doc::Anchor::Paragraph;
         f.v_rel = doc::Anchor::LeftMargin;
         f.x = -20000;
         f.y = NaN;
         // An infinite distance becomes 0 instead of stopping at the upper limit. The finite ones
         // are top, 1.5 points as 30, and bottom, 3 points as 60.
         f.dist = {INF, 1.5f, -INF, 3};
         f.overlap = true;
       },
       R"(<w:tblpPr w:leftFromText="0" w:rightFromText="0" w:topFromText="30" w:bottomFromText="60" )"
       R"(w:vertAnchor="text" w:horzAnchor="text" w:tblpX="-288000" w:tblpY="0"/>)"},
      {"aligned both ways",
       [](doc::TableFloat& f) {
         // The same alignment value has a different word on each axis: End across is "right", and
         // Start down is "top".
         f.h_align = doc::FloatAlign::End;
         f.v_align = doc::FloatAlign::Start;
         f.overlap = true;
       },
       R"(<w:tblpPr w:leftFromText="0" w:rightFromText="0" w:topFromText="0" w:bottomFromText="0" )"
       R"(w:vertAnchor="text" w:horzAnchor="text" w:tblpXSpec="right" w:tblpYSpec="top"/>)"},
  };
  for (const Case& c : cases) {
    TableProps p;
    // A float with nothing set is put in place first, so a case changes only the fields it is
    // about.
    p.float_.emplace();
    c.set(*p.float_);
    EXPECT_EQ(tbl_of(p), c.xml + AUTO_W + LOOK) << c.what;
  }
  // Every alignment name, across and down.
  const std::string_view across[] = {"left", "center", "right", "inside", "outside"};
  const std::string_view down[] = {"top", "center", "bottom", "inside", "outside"};
  // The index is turned into the enum value, so both name arrays have to follow the order in which
  // FloatAlign declares its values. A value added or moved there needs the same change here.
  for (size_t i = 0; i < 5; ++i) {
    TableProps p;
    p.float_.emplace();
    p.float_->h_align = static_cast<doc::FloatAlign>(i);
    p.float_->v_align = static_cast<doc::FloatAlign>(i);
    const std::string xml = tbl_of(p);
    EXPECT_NE(xml.find("w:tblpXSpec=\"" + std::string(across[i]) + "\" w:tblpYSpec=\"" + std::string(down[i]) + "\""),
              std::string::npos)
        << xml;
  }
}

TEST(WriteTableProps, ChildOrderAndRecordedChange) {
  // The earlier state of the table, which goes inside the change element. It sets a width and a
  // look with column bands alone, so its XML cannot be mistaken for the current properties.
  TableProps old;
  old.width = 50;
  old.look = doc::TableLook{false, false, false, false, false, true};
  old.fmt_change = doc::PropChange<TableProps>{9, Box<TableProps>(TableProps{})};  // not written: one level only
  TableProps p;
  // The fields are set from the last child to the first, while the expected XML keeps the order of
  // the written element. The look is not set, so its default is written in its place before the
  // caption.
  p.description = "D";
  p.caption = "C";
  p.cell_margins = brivel::doc::CellMargins{1, 2, 3, 4};
  p.fixed = true;
  p.shading = Rgb{0, 0, 0};
  p.borders = doc::Borders{};
  p.indent = 1;
  p.align = doc::Align::Center;
  p.width_pct = 100;
  p.bidi_visual = true;
  p.float_ = doc::TableFloat{};
  p.style = "S";
  // The number stored with the change does not show up in the XML. The id and author come from the
  // attributes handed to the writer.
  p.fmt_change = doc::PropChange<TableProps>{2, Box<TableProps>(old)};
  const std::string inner =
      R"(<w:tblStyle w:val="S"/><w:tblpPr w:leftFromText="0" w:rightFromText="0" w:topFromText="0" )"
      R"(w:bottomFromText="0" w:vertAnchor="text" w:horzAnchor="text" w:tblpX="0" w:tblpY="0"/>)"
      R"(<w:tblOverlap w:val="never"/><w:bidiVisual/><w:tblW w:w="5000" w:type="pct"/><w:jc w:val="center"/>)"
      R"(<w:tblInd w:w="20" w:type="dxa"/><w:tblBorders></w:tblBorders>)"
      R"(<w:shd w:val="clear" w:color="auto" w:fill="000000"/><w:tblLayout w:type="fixed"/>)"
      R"(<w:tblCellMar><w:top w:w="20" w:type="dxa"/><w:left w:w="40" w:type="dxa"/>)"
      R"(<w:bottom w:w="60" w:type="dxa"/><w:right w:w="80" w:type="dxa"/></w:tblCellMar>)" +
      LOOK + R"(<w:tblCaption w:val="C"/><w:tblDescription w:val="D"/>)";
  // The inner writer leaves the recorded change out even though one is set. It is added by the
  // function that writes the wrapping element.
  EXPECT_EQ(tbl_of(p), inner);
  const props::ChangeAttrs attrs = {{"w:id", "4"}, {"w:author", "Ann"}};
  // The old width of 50 points gives 1000. Only column bands are on, so noHBand is the one flag
  // set and the look's value is 0200.
  const std::string old_inner =
      R"(<w:tblW w:w="1000" w:type="dxa"/><w:tblLook w:val="0200" w:firstRow="0" w:lastRow="0" )"
      R"(w:firstColumn="0" w:lastColumn="0" w:noHBand="1" w:noVBand="0"/>)";
  // The change comes last inside w:tblPr and holds a complete w:tblPr of the old values. The old
  // state has a recorded change of its own, which must not appear in it.
  EXPECT_EQ(table_props_fragment([&](W& w) { props::tblpr(w, p, &attrs); }),
            "<w:tblPr>" + inner + R"(<w:tblPrChange w:id="4" w:author="Ann"><w:tblPr>)" + old_inner +
                "</w:tblPr></w:tblPrChange></w:tblPr>");
  // Without change attributes, or without a recorded change, no change element.
  EXPECT_EQ(table_props_fragment([&](W& w) { props::tblpr(w, p, nullptr); }), "<w:tblPr>" + inner + "</w:tblPr>");
  // Attributes without a recorded change give plain properties. The wrapper is still there,
  // because a table's width and look are written even when nothing is set.
  EXPECT_EQ(table_props_fragment([&](W& w) { props::tblpr(w, TableProps{}, &attrs); }), "<w:tblPr>" + AUTO_W + LOOK + "</w:tblPr>");
}

// -------------------------------------------------------------------- rows

TEST(WriteRowProps, ValueRowsAndWrapper) {
  struct Case {
    std::string_view what;
    std::function<void(RowProps&)> set;
    std::string_view xml;
  };
  // A row's wrapper appears only when something goes inside it, so untouched properties give an
  // empty string. A negative height counts by its size: -20 points give 400. Heights stop at
  // 288000, an infinite one becomes 0, and a height rule without a height writes nothing.
  const Case cases[] = {
      {"nothing", [](RowProps&) {}, ""},
      {"can't split", [](RowProps& p) { p.cant_split = true; }, "<w:trPr><w:cantSplit/></w:trPr>"},
      {"header", [](RowProps& p) { p.header = true; }, "<w:trPr><w:tblHeader/></w:trPr>"},
      {"negative height", [](RowProps& p) { p.height = -20; }, R"(<w:trPr><w:trHeight w:val="400" w:hRule="auto"/></w:trPr>)"},
      {"at least",
       [](RowProps& p) {
         p.height = 1000;
         p.height_rule = doc::HeightRule::AtLeast;
       },
       R"(<w:trPr><w:trHeight w:val="20000" w:hRule="atLeast"/></w:trPr>)"},
      {"exact and too tall",
       [](RowProps& p) {
         p.height = 99999;
         p.height_rule = doc::HeightRule::Exact;
       },
       R"(<w:trPr><w:trHeight w:val="288000" w:hRule="exact"/></w:trPr>)"},
      {"broken height", [](RowProps& p) { p.height = -INF; }, R"(<w:trPr><w:trHeight w:val="0" w:hRule="auto"/></w:trPr>)"},
      {"a rule without a height", [](RowProps& p) { p.height_rule = doc::HeightRule::Exact; }, ""},
      {"all in order",
       [](RowProps& p) {
         // Set in another order than written: w:cantSplit comes first, then the height of 12.5
         // points as 250, then w:tblHeader.
         p.header = true;
         p.height = 12.5f;
         p.cant_split = true;
       },
       R"(<w:trPr><w:cantSplit/><w:trHeight w:val="250" w:hRule="auto"/><w:tblHeader/></w:trPr>)"},
      {"a change without attributes",
       [](RowProps& p) { p.fmt_change = doc::PropChange<RowProps>{1, Box<RowProps>(RowProps{})}; }, ""},
      {"starts inside the grid",
       [](RowProps& p) {
         // A row that starts two columns in states how many columns it skips and how wide they
         // are. 72 points give 1440.
         p.grid_before = 2;
         p.width_before = 72;
       },
       R"(<w:trPr><w:gridBefore w:val="2"/><w:wBefore w:w="1440" w:type="dxa"/></w:trPr>)"},
      {"ends inside the grid, too many columns",
       [](RowProps& p) {
         // The count of skipped columns stops at 63, and a negative width becomes 0. The skipped
         // columns stand before w:cantSplit.
         p.grid_after = 99;
         p.width_after = -5;
         p.cant_split = true;
       },
       R"(<w:trPr><w:gridAfter w:val="63"/><w:wAfter w:w="0" w:type="dxa"/><w:cantSplit/></w:trPr>)"},
  };
  for (const Case& c : cases) {
    RowProps p;
    c.set(p);
    // Passing no change attributes means a recorded change cannot be written. The case that has
    // one therefore expects an empty string, without even an empty w:trPr.
    EXPECT_EQ(table_props_fragment([&](W& w) { props::trpr(w, p, nullptr); }), c.xml) << c.what;
  }
}

TEST(WriteRowProps, RecordedChange) {
  const props::ChangeAttrs attrs = {{"w:id", "1"}, {"w:author", "Bo"}, {"w:date", "2026-12-13T00:00:00Z"}};
  RowProps p;
  // Change attributes alone write nothing. It takes a recorded change as well to bring up the
  // wrapper.
  EXPECT_EQ(table_props_fragment([&](W& w) { props::trpr(w, p, &attrs); }), "");
  // The row had no properties before and has none now, but the change itself must be kept. The old
  // state is then written as an empty w:trPr.
  p.fmt_change = doc::PropChange<RowProps>{0, Box<RowProps>(RowProps{})};
  EXPECT_EQ(table_props_fragment([&](W& w) { props::trpr(w, p, &attrs); }),
            R"(<w:trPr><w:trPrChange w:id="1" w:author="Bo" w:date="2026-12-13T00:00:00Z"><w:trPr></w:trPr>)"
            R"(</w:trPrChange></w:trPr>)");
  // Old and new differ in which property is set, so the result shows that each stands at its own
  // level: w:cantSplit outside the change and w:tblHeader inside it.
  RowProps old;
  old.header = true;
  p.cant_split = true;
  p.fmt_change = doc::PropChange<RowProps>{0, Box<RowProps>(old)};
  EXPECT_EQ(table_props_fragment([&](W& w) { props::trpr(w, p, &attrs); }),
            R"(<w:trPr><w:cantSplit/><w:trPrChange w:id="1" w:author="Bo" w:date="2026-12-13T00:00:00Z"><w:trPr>)"
            R"(<w:tblHeader/></w:trPr></w:trPrChange></w:trPr>)");
}

// ------------------------------------------------------------------- cells

TEST(WriteCellProps, ValueRows) {
  // Like a table, a cell writes its width even when unset, so nearly every expected string below
  // starts with this element. A cell has no look element.
  const std::string auto_w = R"(<w:tcW w:w="0" w:type="auto"/>)";
  struct Case {
    std::string_view what;
    std::function<void(CellProps&)> set;
    std::string xml;
  };
  // A cell's percentage stops at 100, so 150 gives 5000, where a table may go up to 50000. 33.33
  // percent is 1666.5 fiftieths and rounds to 1667. Spans of 0 and 1 write no w:gridSpan, and 100
  // stops at 63. Default text direction and top alignment write nothing.
  const Case cases[] = {
      {"nothing", [](CellProps&) {}, auto_w},
      {"width", [](CellProps& p) { p.width = 72; }, R"(<w:tcW w:w="1440" w:type="dxa"/>)"},
      {"width nan", [](CellProps& p) { p.width = NaN; }, R"(<w:tcW w:w="0" w:type="dxa"/>)"},
      {"percent", [](CellProps& p) { p.width_pct = 150; }, R"(<w:tcW w:w="5000" w:type="pct"/>)"},
      {"percent small", [](CellProps& p) { p.width_pct = 33.33f; }, R"(<w:tcW w:w="1667" w:type="pct"/>)"},
      {"absolute wins",
       [](CellProps& p) {
         // The absolute width wins over the percentage here, the reverse of a table. Its 20000
         // points stop at 288000.
         p.width_pct = 50;
         p.width = 20000;
       },
       R"(<w:tcW w:w="288000" w:type="dxa"/>)"},
      {"span 0", [](CellProps& p) { p.span = 0; }, auto_w},
      {"span 1", [](CellProps& p) { p.span = 1; }, auto_w},
      {"span 2", [](CellProps& p) { p.span = 2; }, auto_w + R"(<w:gridSpan w:val="2"/>)"},
      {"span 100", [](CellProps& p) { p.span = 100; }, auto_w + R"(<w:gridSpan w:val="63"/>)"},
      {"merge restart", [](CellProps& p) { p.vmerge = doc::VMerge::Restart; }, auto_w + R"(<w:vMerge w:val="restart"/>)"},
      {"merge continue", [](CellProps& p) { p.vmerge = doc::VMerge::Continue; }, auto_w + "<w:vMerge/>"},
      {"merge none", [](CellProps& p) { p.vmerge = doc::VMerge::None; }, auto_w},
      {"borders",
       [](CellProps& p) {
         // The cell writer uses the same side elements as the table, here inside w:tcBorders.
         // Sides that are not set are left out.
         doc::Borders b;
         b.right = SINGLE;
         b.inside_v = SINGLE;
         p.borders = b;
       },
       auto_w + "<w:tcBorders><w:right " + ONE_BORDER + "<w:insideV " + ONE_BORDER + "</w:tcBorders>"},
      {"shading", [](CellProps& p) { p.shading = Rgb{0x0A, 0x0B, 0x0C}; },
       auto_w + R"(<w:shd w:val="clear" w:color="auto" w:fill="0A0B0C"/>)"},
      {"no wrap", [](CellProps& p) { p.no_wrap = true; }, auto_w + "<w:noWrap/>"},
      {"margins", [](CellProps& p) { p.margins = brivel::doc::CellMargins{-3, 2000, NaN, 0.025f}; },
       auto_w +
           R"(<w:tcMar><w:top w:w="0" w:type="dxa"/><w:left w:w="31680" w:type="dxa"/>)"
           R"(<w:bottom w:w="0" w:type="dxa"/><w:right w:w="1" w:type="dxa"/></w:tcMar>)"},
      {"top margin alone",
       [](CellProps& p) { p.margins = brivel::doc::CellMargins{4, std::nullopt, std::nullopt, std::nullopt}; },
       auto_w + R"(<w:tcMar><w:top w:w="80" w:type="dxa"/></w:tcMar>)"},
      {"text down", [](CellProps& p) { p.text_direction = doc::TextDirection::Down; },
       auto_w + R"(<w:textDirection w:val="tbRl"/>)"},
      {"text up", [](CellProps& p) { p.text_direction = doc::TextDirection::Up; },
       auto_w + R"(<w:textDirection w:val="btLr"/>)"},
      {"text horizontal", [](CellProps& p) { p.text_direction = doc::TextDirection::Horizontal; }, auto_w},
      {"top", [](CellProps& p) { p.valign = doc::VAlign::Top; }, auto_w},
      {"center", [](CellProps& p) { p.valign = doc::VAlign::Center; }, auto_w + R"(<w:vAlign w:val="center"/>)"},
      {"bottom", [](CellProps& p) { p.valign = doc::VAlign::Bottom; }, auto_w + R"(<w:vAlign w:val="bottom"/>)"},
  };
  // The inner writer is called directly, so the expected strings hold the children without w:tcPr.
  for (const Case& c : cases) {
    CellProps p;
    c.set(p);
    EXPECT_EQ(table_props_fragment([&](W& w) { props::tcpr_inner(w, p); }), c.xml) << c.what;
  }
}

TEST(WriteCellProps, ChildOrderAndRecordedChange) {
  CellProps p;
  // The fields are set from the last child to the first, so the expected string shows the writer's
  // order and not that of the assignments.
  p.valign = doc::VAlign::Bottom;
  p.text_direction = doc::TextDirection::Up;
  // Margins of 0 are values like any other and write all four sides. Leaving a side out is kept
  // for one that is unset.
  p.margins = brivel::doc::CellMargins{0, 0, 0, 0};
  p.no_wrap = true;
  p.shading = Rgb{1, 1, 1};
  p.borders = doc::Borders{};
  p.vmerge = doc::VMerge::Continue;
  p.span = 3;
  p.width = 10;
  // The earlier state has just a percentage, 20, which gives 1000 inside the change. The 5 stored
  // with the change does not reach the XML.
  CellProps old;
  old.width_pct = 20;
  p.fmt_change = doc::PropChange<CellProps>{5, Box<CellProps>(old)};
  // The end of a margin element of 0, shared by all four sides in the expected string.
  const std::string zero = R"( w:w="0" w:type="dxa"/>)";
  const std::string inner = R"(<w:tcW w:w="200" w:type="dxa"/><w:gridSpan w:val="3"/><w:vMerge/>)"
                            R"(<w:tcBorders></w:tcBorders><w:shd w:val="clear" w:color="auto" w:fill="010101"/>)"
                            "<w:noWrap/><w:tcMar><w:top" + zero + "<w:left" + zero + "<w:bottom" + zero + "<w:right" +
                            zero + R"(</w:tcMar><w:textDirection w:val="btLr"/><w:vAlign w:val="bottom"/>)";
  const props::ChangeAttrs attrs = {{"w:id", "8"}, {"w:author", "Cy"}};
  // The change element follows the last property and wraps a full w:tcPr of the old state. With no
  // attributes, as in the next check, the same cell is written without it.
  EXPECT_EQ(table_props_fragment([&](W& w) { props::tcpr(w, p, &attrs); }),
            "<w:tcPr>" + inner +
                R"(<w:tcPrChange w:id="8" w:author="Cy"><w:tcPr><w:tcW w:w="1000" w:type="pct"/></w:tcPr>)"
                R"(</w:tcPrChange></w:tcPr>)");
  EXPECT_EQ(table_props_fragment([&](W& w) { props::tcpr(w, p, nullptr); }), "<w:tcPr>" + inner + "</w:tcPr>");
  // Always written, even with nothing set.
  EXPECT_EQ(table_props_fragment([&](W& w) { props::tcpr(w, CellProps{}, &attrs); }),
            R"(<w:tcPr><w:tcW w:w="0" w:type="auto"/></w:tcPr>)");
}

// ------------------------------------------------------------ shared pieces

TEST(WriteTablePieces, MarginsAlwaysWriteFourSides) {
  // The caller names the wrapping element, since tables and cells use different ones around the
  // same four sides. All four sides are set here, so all four are written, in the order top, left,
  // bottom, right.
  EXPECT_EQ(table_props_fragment([](W& w) { props::margins(w, "w:tblCellMar", {0, 0, 0, 0}); }),
            R"(<w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="0" w:type="dxa"/>)"
            R"(<w:bottom w:w="0" w:type="dxa"/><w:right w:w="0" w:type="dxa"/></w:tblCellMar>)");
  // Infinite values of either sign become 0 and do not stop at the upper limit of 31680 that a
  // large finite margin gets. 1.25 points give 25.
  EXPECT_EQ(table_props_fragment([](W& w) { props::margins(w, "w:tcMar", {1.25f, INF, -INF, 5.4f}); }),
            R"(<w:tcMar><w:top w:w="25" w:type="dxa"/><w:left w:w="0" w:type="dxa"/>)"
            R"(<w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tcMar>)");
}

TEST(WriteTablePieces, DocumentTextStaysXml) {
  TableProps p;
  // The explicit length covers the two control characters after the four letters. XML 1.0 cannot
  // hold them even as references, so they are dropped and "Grid" remains.
  p.style = std::string("Grid\x01\x02", 6);
  // Thirteen bytes with a form feed and the code point U+FFFF, neither of which XML 1.0 allows.
  // Both disappear, while the angle brackets are legal text and are escaped.
  p.caption = std::string("Tab\x0C" "le \xEF\xBF\xBF<1>", 13);
  // The line break has to become a character reference. An XML reader turns a raw line break in an
  // attribute value into a space, so the text would not come back the same.
  p.description = "line\none";
  // Compares the exact text first. The parse that follows puts the markup inside an element
  // declaring the namespaces, because the w: prefix is unknown without them.
  EXPECT_EQ(tbl_of(p), R"(<w:tblStyle w:val="Grid"/>)" + AUTO_W + LOOK +
                           R"(<w:tblCaption w:val="Table &lt;1&gt;"/><w:tblDescription w:val="line&#10;one"/>)");
  // The whole property element parses as XML again.
  EXPECT_TRUE(xml::parse("<w:r" + test::ns_decls() + ">" + table_props_fragment([&](W& w) { props::tblpr(w, p, nullptr); }) +
                         "</w:r>"));
}

// Borders, margins and shading, the pieces our reader reads for tables and
// table styles, come back as written.
TEST(WriteTablePieces, RoundTripThroughTheReader) {
  std::vector<doc::Borders> sets;
  // A set without sides writes an empty element, and it must come back as a set without sides.
  sets.push_back(doc::Borders{});
  {
    // All six sides, each with its own style, so sides that were swapped would show. The widths
    // are whole eighths of a point, such as 0.75 as 6 and 12 as 96, so nothing is lost to
    // rounding. The right side is an explicit "none", which must come back as a set border and not
    // as an unset side.
    doc::Borders b;
    b.top = doc::Border{doc::BorderStyle::Single, 0.5f, std::nullopt, 0};
    b.left = doc::Border{doc::BorderStyle::Double, 1.5f, Rgb{0xAB, 0xCD, 0xEF}, 2};
    b.bottom = doc::Border{doc::BorderStyle::Dashed, 12, Rgb{0, 0, 0}, 31};
    b.right = doc::Border{doc::BorderStyle::None, 0, std::nullopt, 0};
    b.between = doc::Border{doc::BorderStyle::Triple, 0.75f, std::nullopt, 1};
    b.inside_v = doc::Border{doc::BorderStyle::DotDash, 0.25f, Rgb{0x80, 0x80, 0x80}, 0};
    sets.push_back(b);
  }
  {
    // One inner line alone: the five other sides must stay unset after reading.
    doc::Borders b;
    b.inside_v = doc::Border{doc::BorderStyle::Wave, 3, std::nullopt, 5};
    sets.push_back(b);
  }
  for (size_t i = 0; i < sets.size(); ++i) {
    TableProps t;
    t.borders = sets[i];
    CellProps c;
    c.borders = sets[i];
    // The wrapped writers are used here, since the reader's helper needs one whole element to
    // parse. The recorded change is left out by passing no attributes.
    const El tbl = test::wml(table_props_fragment([&](W& w) { props::tblpr(w, t, nullptr); }));
    const El tc = test::wml(table_props_fragment([&](W& w) { props::tcpr(w, c, nullptr); }));
    // Both checks stop the test when the element is missing, because the next lines dereference
    // the pointers.
    ASSERT_NE(tbl.child("w:tblBorders"), nullptr);
    ASSERT_NE(tc.child("w:tcBorders"), nullptr);
    EXPECT_EQ(read::props::borders(*tbl.child("w:tblBorders")), sets[i]) << i;
    EXPECT_EQ(read::props::borders(*tc.child("w:tcBorders")), sets[i]) << i;
  }
  // Sides left unset stay unset: they are inherited, not 0.
  const std::array<brivel::doc::CellMargins, 5> margin_sets = {{{0, 0, 0, 0},
                                                                {5.4f, 0.05f, 72, 1584},
                                                                {1, 2, 3, 4},
                                                                {7.5f, std::nullopt, std::nullopt, std::nullopt},
                                                                {std::nullopt, 5.4f, std::nullopt, 0}}};
  // The margins are whole twentieths of a point, so they can be compared exactly: 0.05 is written
  // as 1, and 1584 as 31680, the upper limit. In the last two sets, a side that came back as 0
  // instead of unset would fail.
  for (const auto& m : margin_sets) {
    TableProps t;
    t.cell_margins = m;
    CellProps c;
    c.margins = m;
    // Shading is added to the cell alone and is read back with a default reading context, as a
    // plain RGB fill needs nothing from the document around it.
    c.shading = Rgb{0x12, 0xAB, 0xFF};
    const El tbl = test::wml(table_props_fragment([&](W& w) { props::tblpr(w, t, nullptr); }));
    const El tc = test::wml(table_props_fragment([&](W& w) { props::tcpr(w, c, nullptr); }));
    EXPECT_EQ(read::props::margins(*tbl.child("w:tblCellMar")), m);
    EXPECT_EQ(read::props::margins(*tc.child("w:tcMar")), m);
    EXPECT_EQ(read::PropCtx{}.shd_fill(*tc.child("w:shd")), c.shading);
  }
}

}  // namespace
}  // namespace brivel::docx
