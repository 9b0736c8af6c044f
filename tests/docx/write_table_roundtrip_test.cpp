// Table, row and cell property records written by our writer and read back
// by our table reader come back equal.

#include "docx/write/props.h"

#include "doc/table/cell_props.h"
#include "doc/table/row_props.h"
#include "doc/table/table_props.h"
#include "docx/read/props.h"
#include "docx/xml/writer.h"
#include "read_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace brivel::docx {
namespace {

namespace props = write::props;
using doc::Rgb;

// Sets chosen fields on table, row and cell records, writes each record alone, parses the XML and
// compares what the reader returns with what went in. The helper gives a callback a fresh writer
// and returns what it appended, leaving out whatever the buffer held beforehand. Each loop passes
// that fragment through test::wml to the matching reader and prints the record's index on a
// mismatch.
std::string table_roundtrip_fragment(const std::function<void(W&)>& write) {
  W w;
  const size_t start = w.buf.size();
  write(w);
  return w.buf.substr(start);
}

TEST(WriteTablePropsRoundTrip, RecordsReadBackEqual) {
  const doc::Border line{doc::BorderStyle::Single, 0.5f, std::nullopt, 0};
  std::vector<doc::TableProps> tables(6);
  tables[1].style = "TableGrid";
  tables[1].width = 300;
  tables[1].align = doc::Align::Center;
  tables[1].indent = -5.4f;
  tables[1].borders = doc::Borders{line, line, line, line, line, line};
  tables[1].shading = Rgb{0xDE, 0xEA, 0xF6};
  tables[1].fixed = true;
  tables[1].cell_margins = brivel::doc::CellMargins{0, 5.4f, 0, 5.4f};
  // Mixed flags catch two being swapped, which the all-true look of record 5 cannot.
  tables[1].look = doc::TableLook{false, true, false, false, true, true};
  tables[1].caption = "Caption";
  tables[1].description = "Description";
  tables[1].bidi_visual = true;
  tables[2].width_pct = 100;
  tables[2].align = doc::Align::Right;
  // Record 3 is placed by offsets, one of them negative, with both alignments unset; record 4 has
  // alignments and zero offsets.
  tables[3].float_ = doc::TableFloat{doc::Anchor::Page, doc::Anchor::Margin, 72, -36, std::nullopt, std::nullopt,
                                     {9, 0, 9, 1584}, false};
  tables[4].float_ = doc::TableFloat{doc::Anchor::Column, doc::Anchor::Page, 0, 0, doc::FloatAlign::Center,
                                     doc::FloatAlign::End, {0, 0, 0, 0}, true};
  tables[5].look = doc::TableLook{true, true, true, true, true, true};
  for (size_t i = 0; i < tables.size(); ++i) {
    const El el = test::wml(table_roundtrip_fragment([&](W& w) { props::tblpr(w, tables[i], nullptr); }));
    EXPECT_EQ(read::PropCtx{}.tblpr(el), tables[i]) << i;
  }

  std::vector<doc::RowProps> rows(4);
  rows[1].height = 20;
  rows[1].height_rule = doc::HeightRule::Exact;
  rows[2].height = 14400;
  rows[2].height_rule = doc::HeightRule::AtLeast;
  rows[2].header = true;
  rows[3].cant_split = true;
  rows[3].height = 0.05f;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string xml = table_roundtrip_fragment([&](W& w) { props::trpr(w, rows[i], nullptr); });
    // A row with nothing set may write nothing, and an empty string has no element to parse, so an
    // empty one stands in.
    const El el = test::wml(xml.empty() ? std::string("<w:trPr/>") : xml);
    EXPECT_EQ(read::props::trpr(el), rows[i]) << i;
  }

  std::vector<doc::CellProps> cells(5);
  // Has to run before the assignments below, or it would overwrite the spans 3 and 63.
  for (auto& c : cells) c.span = 1;
  cells[1].width = 144;
  cells[1].span = 3;
  cells[1].vmerge = doc::VMerge::Restart;
  // The two unset sides must come back unset, not as some default border.
  cells[1].borders = doc::Borders{line, std::nullopt, line, std::nullopt, line, line};
  cells[1].shading = Rgb{0xFF, 0xC0, 0x00};
  cells[1].no_wrap = true;
  // Four different values show up any exchange of sides.
  cells[1].margins = brivel::doc::CellMargins{1, 2, 3, 4};
  cells[1].text_direction = doc::TextDirection::Up;
  cells[1].valign = doc::VAlign::Bottom;
  cells[2].width_pct = 25;
  cells[2].vmerge = doc::VMerge::Continue;
  cells[2].text_direction = doc::TextDirection::Down;
  cells[2].valign = doc::VAlign::Center;
  cells[3].span = 63;
  cells[4].width_pct = 100;
  for (size_t i = 0; i < cells.size(); ++i) {
    const El el = test::wml(table_roundtrip_fragment([&](W& w) { props::tcpr(w, cells[i], nullptr); }));
    // The cell reader returns a pair, and only its first half is compared.
    EXPECT_EQ(read::props::tcpr(read::PropCtx{}, el).first, cells[i]) << i;
  }
}

}  // namespace
}  // namespace brivel::docx
