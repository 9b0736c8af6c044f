// A section with every property set, earlier states nested two deep, kept
// in files: it must read from every source into the same record and write
// back byte for byte, pretty and compact.
#include "doc/section/section_props.h"
#include "json/codec.h"
#include "round_trip.h"
#include "test_support.h"

#include <gtest/gtest.h>


namespace brivel::doc {
namespace {

using test_support::read_data_text;

// Gives each of the six sides a different style and leaves `left` and `between` without a colour,
// so a swapped side or a lost null shows up in the comparison.
Borders page_borders() {
  Borders b;
  b.top = Border{BorderStyle::Double, 1.5f, Rgb{0, 32, 96}, 24};
  b.left = Border{BorderStyle::Single, 0.5f, std::nullopt, 4};
  b.bottom = Border{BorderStyle::Thick, 3, Rgb{192, 0, 0}, 24};
  b.right = Border{BorderStyle::Triple, 0.75f, Rgb{255, 255, 255}, 4.5f};
  b.between = Border{BorderStyle::Dotted, 0.25f, std::nullopt, 0};
  b.inside_v = Border{BorderStyle::Wave, 1, Rgb{1, 2, 3}, 0};
  return b;
}

// Builds the states from the innermost outwards, because each PropChange takes the finished
// earlier section that it holds.
SectionProps expected_section() {
  SectionProps oldest;
  oldest.start = SectionStart::EvenPage;
  oldest.columns.count = 2;
  oldest.text_direction = TextDirection::Up;
  oldest.endnote_pr.pos = NotePos::SectEnd;

  SectionProps older;
  // 595.3 and 841.9 have no exact binary form, so they check that a float is written as its short
  // decimal and reads back to the same float.
  older.page_w = 595.3f;
  older.page_h = 841.9f;
  // A default-built record is still present: it is written as an object, where an unset one would
  // be null.
  older.line_numbers = LineNumbering{};
  older.doc_grid = DocGrid{};
  // Zero is a set value here, distinct from an absent start number.
  older.footnote_pr.num_start = 0;
  older.fmt_change = PropChange<SectionProps>{2, Box<SectionProps>(oldest)};

  SectionProps s;
  s.start = SectionStart::OddPage;
  s.page_w = 841.9f;
  s.page_h = 595.3f;
  s.landscape = true;
  s.margin_top = 56.7f;
  s.margin_bottom = 42.5f;
  s.margin_left = 85.05f;
  s.margin_right = -3.6f;
  s.header = 35.4f;
  s.footer = 28.35f;
  s.gutter = 18;
  s.columns = Columns{3, 21.25f, true, {{200, 12.5f}, {180.5f, 0.1f}, {150, 0}}};
  s.headers = HeaderSet{1, 2, 3};
  // Zero and 4294967295 are the two ends of an unsigned 32-bit number; both must survive as set
  // values.
  s.footers = HeaderSet{4, 0, 4294967295u};
  s.title_page = true;
  s.page_num_start = 5;
  s.page_num_format = NumFormat::DecimalEnclosedCircleChinese;
  s.line_numbers = LineNumbering{5, 100, 12.5f, LineNumberRestart::Continuous};
  s.valign = VAlign::Center;
  s.page_borders = page_borders();
  s.rtl = true;
  s.text_direction = TextDirection::Down;
  s.fmt_change = PropChange<SectionProps>{4294967295u, Box<SectionProps>(older)};
  // The lowest 32-bit integer is formed by subtraction because 2147483648 by itself does not fit a
  // 32-bit int.
  s.doc_grid = DocGrid{DocGridType::SnapToChars, 15.6f, -2147483647 - 1};
  s.footnote_pr = NoteProps{NotePos::BeneathText, NumFormat::Chicago, 3, NoteRestart::EachPage};
  s.endnote_pr = NoteProps{NotePos::DocEnd, NumFormat::UpperLetter, 4294967295u, NoteRestart::EachSect};
  return s;
}

TEST(SectionPropsFixture, EveryFieldReadsAndWritesBackByteForByte) {
  const std::string pretty = read_data_text("section/data/section_props_full.json");
  const std::string compact = read_data_text("section/data/section_props_full.compact.json");
  // Stops on an empty text here, where the cause is plain, before it could turn up as a parse
  // error.
  ASSERT_FALSE(pretty.empty());
  ASSERT_FALSE(compact.empty());
  // The bytes of both files are compared, so a change to key order, spacing or number format in
  // the writer means changing the files as well.
  test_support::expect_round_trip(pretty, compact, expected_section());
}

}  // namespace
}  // namespace brivel::doc
