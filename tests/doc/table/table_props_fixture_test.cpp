// A table, a row and a cell with every property set, earlier states nested
// two deep, kept in files: they must read from every source into the same
// records and write back byte for byte, pretty and compact.
#include "doc/table/cell_props.h"
#include "doc/table/row_props.h"
#include "doc/table/table_props.h"
#include "json/codec.h"
#include "round_trip.h"
#include "test_support.h"

#include <gtest/gtest.h>


namespace brivel::doc {
namespace {

// Groups the three records so that one pair of files and one comparison cover them all; the
// defaulted operator compares them member by member.
struct Fixture {
  TableProps table;
  RowProps row;
  CellProps cell;
  friend bool operator==(const Fixture&, const Fixture&) = default;
};

}  // namespace
}  // namespace brivel::doc

// The namespaces are closed around the macro, so Fixture is named in full; that works because the
// members of an unnamed namespace are visible through the one around it.
BRIVEL_JSON_DECLARE(brivel::doc::Fixture)
namespace brivel::doc {
namespace {
// A member added to Fixture needs an entry here to take part in the JSON, and the count of 3 in
// the description below is plain text that has to follow it.
const json::FieldDesc FIXTURE_FIELDS[] = {
    json::field<&Fixture::table>("table"),
    json::field<&Fixture::row>("row"),
    json::field<&Fixture::cell>("cell"),
};
const json::RecordDesc FIXTURE_DESC{"struct Fixture", "struct Fixture with 3 elements", FIXTURE_FIELDS};
}  // namespace
}  // namespace brivel::doc
BRIVEL_JSON_RECORD_IMPL(brivel::doc::Fixture, brivel::doc::FIXTURE_DESC)

namespace brivel::doc {
namespace {

using test_support::read_data_text;

// No two sides share a style or a width, so sides swapped in reading or writing show up. Left and
// between have no colour, which covers the unset case.
Borders all_sides() {
  Borders b;
  b.top = Border{BorderStyle::Single, 0.5f, Rgb{0, 0, 0}, 0};
  b.left = Border{BorderStyle::Double, 1.5f, std::nullopt, 1};
  b.bottom = Border{BorderStyle::Dotted, 0.25f, Rgb{255, 0, 0}, 2};
  b.right = Border{BorderStyle::Dashed, 3, Rgb{0, 128, 255}, 0.5f};
  b.between = Border{BorderStyle::Wave, 0.75f, std::nullopt, 0};
  b.inside_v = Border{BorderStyle::DotDash, 1, Rgb{1, 2, 3}, 4};
  return b;
}

Fixture expected_fixture() {
  TableProps oldest;
  oldest.style = "TableGrid";
  TableProps older;
  older.style = "PlainTable1";
  older.width_pct = 100;
  // The chain is built from the oldest state up, since each Box takes a copy: a change made to
  // oldest after this line would not reach older.
  older.fmt_change = PropChange<TableProps>{1, Box<TableProps>(oldest)};

  Fixture f;
  TableProps& t = f.table;
  t.style = "GridTable4-Accent1";
  t.width = 432.5f;
  t.width_pct = 90;
  t.align = Align::Center;
  t.indent = -5.4f;
  t.borders = all_sides();
  t.cell_margins = {{0, 5.4f, 0, 5.4f}};
  t.fixed = true;
  t.look = TableLook{false, true, false, false, true, true};
  t.shading = Rgb{242, 242, 242};
  t.caption = "Quarterly figures";
  // The quotes inside the text need escaping in JSON, and the accented letters check text beyond
  // ASCII.
  t.description = "Sales by region, \"net\" \u00e9t\u00e9";
  t.float_ = TableFloat{Anchor::Page,        Anchor::Paragraph,  12.5f,           -3,
                        FloatAlign::Outside, FloatAlign::Center, {9, 0, 9, 4.5f}, true};
  t.fmt_change = PropChange<TableProps>{3, Box<TableProps>(older)};
  t.bidi_visual = true;

  RowProps oldest_row;
  oldest_row.cant_split = true;
  RowProps older_row{20, HeightRule::AtLeast, false, false, PropChange<RowProps>{0, Box<RowProps>(oldest_row)}, {}, {}, {}, {}, {}, {}};
  // The revisions 0 and 4294967295 are the two ends of the unsigned 32-bit range. The six members
  // after the earlier state stay empty, so gridBefore, gridAfter and widthBefore don't appear in
  // the file.
  f.row = RowProps{14.25f, HeightRule::Exact, true, true, PropChange<RowProps>{4294967295u, Box<RowProps>(older_row)}, {}, {}, {}, {}, {}, {}};

  CellProps oldest_cell;
  oldest_cell.span = 1;
  CellProps older_cell;
  older_cell.vmerge = VMerge::Continue;
  older_cell.fmt_change = PropChange<CellProps>{5, Box<CellProps>(oldest_cell)};
  CellProps& c = f.cell;
  c.width = 144;
  c.width_pct = 33.3f;
  c.span = 2;
  c.vmerge = VMerge::Restart;
  c.shading = Rgb{255, 255, 0};
  c.borders = all_sides();
  c.valign = VAlign::Bottom;
  c.margins = {{1, 2.5f, 3, 4.75f}};
  c.text_direction = TextDirection::Up;
  c.no_wrap = true;
  c.fmt_change = PropChange<CellProps>{6, Box<CellProps>(older_cell)};
  return f;
}

TEST(TablePropsFixture, EveryFieldReadsAndWritesBackByteForByte) {
  const std::string pretty = read_data_text("table/data/table_row_cell_props.json");
  const std::string compact = read_data_text("table/data/table_row_cell_props.compact.json");
  // An empty text from either file ends the test before the comparison.
  ASSERT_FALSE(pretty.empty());
  ASSERT_FALSE(compact.empty());
  test_support::expect_round_trip(pretty, compact, expected_fixture());
}

}  // namespace
}  // namespace brivel::doc
