/*
 * Checks how the number formats of spreadsheet cells are told apart and how values are written as
 * text. Three tests decide which kind of date, if any, a style, a built-in id or a custom code
 * stands for. The rest check the text made from serial dates, plain numbers and ISO dates. The
 * tests share no state, and an empty optional means that the input does not count as a date.
 */
#include "formats/sheet/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace sheet = brivel::formats::sheet;
using sheet::DateKind;

namespace {

using Kinds = std::vector<std::optional<DateKind>>;

// The result holds one entry per xf inside cellXfs, in order, since cells refer to a format by
// that position. An xf with a missing or unreadable numFmtId therefore keeps its place as an empty
// entry instead of being skipped. The id -1 must not wrap to 4294967295, or the second xf of the
// third case would turn into a date.
TEST(SheetNumberFormat, CellFormatsByPositionInCellXfs) {
  const struct {
    const char* what;
    std::string styles;
    Kinds kinds;
  } cases[] = {
      {"a custom date code and built-in ids",
       "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/></numFmts>"
       "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs>"
       "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"22\"/><xf/><xf numFmtId=\" 20 \"/>"
       "<xf numFmtId=\"x\"/></cellXfs></styleSheet>",
       {std::nullopt, DateKind::Date, DateKind::DateTime, std::nullopt, DateKind::Time, std::nullopt}},
      {"a custom code that redefines a built-in id",
       "<styleSheet><numFmts><numFmt numFmtId=\"14\" formatCode=\"0.00\"/><numFmt numFmtId=\"2\" "
       "formatCode=\"h:mm\"/></numFmts><cellXfs><xf numFmtId=\"14\"/><xf numFmtId=\"2\"/></cellXfs></styleSheet>",
       {std::nullopt, DateKind::Time}},
      {"a later numFmt of the same id wins; one without a readable id is ignored",
       "<styleSheet><numFmt numFmtId=\"170\" formatCode=\"0\"/><numFmt numFmtId=\"170\" formatCode=\"yyyy\"/>"
       "<numFmt numFmtId=\"-1\" formatCode=\"yyyy\"/><numFmt formatCode=\"yyyy\"/>"
       "<cellXfs><xf numFmtId=\"170\"/><xf numFmtId=\"4294967295\"/><xf numFmtId=\"4294967296\"/></cellXfs>"
       "</styleSheet>",
       {DateKind::Date, std::nullopt, std::nullopt}},
      {"xf outside cellXfs", "<styleSheet><xf numFmtId=\"14\"/><cellXfs/><xf numFmtId=\"14\"/></styleSheet>", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet::cell_formats(c.styles), c.kinds) << c.what;
}

TEST(SheetNumberFormat, BuiltInIds) {
  for (uint32_t id = 0; id < 200; ++id) {
    std::optional<DateKind> expected;
    // The ranges in these three conditions do not overlap, so their order does not matter: 21 is a
    // time, 22 both, 23 neither.
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 36) || (id >= 50 && id <= 58)) expected = DateKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) expected = DateKind::Time;
    if (id == 22) expected = DateKind::DateTime;
    EXPECT_EQ(sheet::builtin_date_kind(id), expected) << id;
  }
}

// The same letters can mean months or minutes, and their neighbours decide: mmm alone is a date,
// mm:ss.0 a time. Letters that are quoted, escaped, in a colour or locale bracket, or right after
// an underscore or star do not count, but [h] does. Just the first section is judged, so 0.00;yyyy
// is no date.
TEST(SheetNumberFormat, CustomCodes) {
  const struct {
    const char* code;
    std::optional<DateKind> kind;
  } cases[] = {
      {"yyyy-mm-dd", DateKind::Date},
      {"mmm", DateKind::Date},
      {"d-mmm", DateKind::Date},
      {"[$-409]mmmm d, yyyy", DateKind::Date},
      {"h:mm AM/PM", DateKind::Time},
      {"[h]:mm:ss", DateKind::Time},
      {"mm:ss.0", DateKind::Time},
      {"m/d/yy h:mm", DateKind::DateTime},
      {"YYYY-MM-DD HH:MM", DateKind::DateTime},
      {"[Red]0.00;[Blue]-0.00", std::nullopt},
      {"0.00;yyyy", std::nullopt},
      {"0.00", std::nullopt},
      {"General", std::nullopt},
      {"0 \\m", std::nullopt},
      {"0 \"m\"", std::nullopt},
      {"\"month\"", std::nullopt},
      {"_m0", std::nullopt},
      {"*d0", std::nullopt},
      {"#,##0 \"days\"", std::nullopt},
      {"[yyyy", std::nullopt},
      {"\"yyyy", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet::custom_date(c.code), c.kind) << c.code;
}

// Serial 60 is the 29 February 1900 that never existed, so it gives the same day as 59, and 61 is
// 1 March. The 1904 system counts 1,462 days fewer: 32937 and 31475 are the same day. Times round
// to the second, which can carry into the next day: 45292.9999999 is under 0.01 s before midnight.
// Zero seconds are left out.
TEST(SheetNumberFormat, SerialDates) {
  const struct {
    double serial;
    DateKind kind;
    bool date1904;
    const char* text;
  } cases[] = {
      {45292, DateKind::Date, false, "2024-01-01"},
      {45292.75, DateKind::DateTime, false, "2024-01-01 18:00"},
      {0.5, DateKind::Time, false, "12:00"},
      {1.5, DateKind::Time, false, "12:00"},
      {0.000011574, DateKind::Time, false, "00:00:01"},
      {45292.9999999, DateKind::DateTime, false, "2024-01-02 00:00"},
      {2'958'465, DateKind::Date, false, "9999-12-31"},
      {0, DateKind::Date, false, "1899-12-31"},
      {1, DateKind::Date, false, "1900-01-01"},
      {59, DateKind::Date, false, "1900-02-28"},
      {60, DateKind::Date, false, "1900-02-28"},
      {61, DateKind::Date, false, "1900-03-01"},
      {32937, DateKind::Date, false, "1990-03-05"},
      {45356.604166666664, DateKind::DateTime, false, "2024-03-05 14:30"},
      {45356.60417824074, DateKind::DateTime, false, "2024-03-05 14:30:01"},
      {0, DateKind::Date, true, "1904-01-01"},
      {0, DateKind::DateTime, true, "1904-01-01 00:00"},
      {31475, DateKind::Date, true, "1990-03-05"},
      {2'957'003, DateKind::Date, true, "9999-12-31"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sheet::serial_datetime(c.serial, c.kind, c.date1904), c.text) << c.serial << (c.date1904 ? " 1904" : "");
  }
}

// Values are rounded to 15 significant digits, which turns 0.1 + 0.2 into 0.3. Plain notation runs
// from 1e-9 up to just below 1e15; the cases on both sides pin where the exponent form takes over.
TEST(SheetNumberFormat, Numbers) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {42.0, "42"},
      {-7, "-7"},
      {1'000'000, "1000000"},
      {-0.0, "-0"},
      {0.0, "0"},
      {999'999'999'999'999, "999999999999999"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {-2.0 / 3.0, "-0.666666666666667"},
      {123.456, "123.456"},
      {0.000001234, "0.000001234"},
      {1e15, "1E15"},
      {-2.25e15, "-2.25E15"},
      {1.5e20, "1.5E20"},
      {123'456'789'012'345'680.0, "1.23456789012346E17"},
      {1e-10, "1E-10"},
      {1e-9, "0.000000001"},
      {std::numeric_limits<double>::denorm_min(), "5E-324"},
      // Rounded to 15 digits the largest number no longer reads back, so it
      // is written as it is.
      {1.7976931348623157e308, "1.7976931348623157E308"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet::number(c.value), c.text) << c.text;
}

// A time of midnight is dropped, while 00:00:30 is kept. Fractions of a second and zone offsets
// are cut off without shifting the time. Month and day need two digits and must lie in 1 to 12 and
// 1 to 31, but the day is not checked against its month, so 2023-02-31 passes.
TEST(SheetNumberFormat, IsoDates) {
  const struct {
    const char* text;
    std::optional<std::string> shown;
  } cases[] = {
      {"2024-03-05", "2024-03-05"},
      {"2024-03-05T00:00:00", "2024-03-05"},
      {"2024-03-05T10:20", "2024-03-05 10:20"},
      {"2024-03-05T00:00:30", "2024-03-05 00:00:30"},
      {"2024-03-05T14:30:00Z", "2024-03-05 14:30"},
      {"2024-03-05T14:30:15.25", "2024-03-05 14:30:15"},
      {"2024-03-05T14:30:15-05:00", "2024-03-05 14:30:15"},
      {"2024-03-05T14", "2024-03-05"},
      {"2024-03-05Tx:30:15", "2024-03-05 30:15"},
      {"2023-02-31", "2023-02-31"},
      {"+2024-03-05", "2024-03-05"},
      {"0900-01-01", "0900-01-01"},
      {"2024-03-05xyz", "2024-03-05"},
      {"2024-3-5", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-00-01", std::nullopt},
      {"2024-01-32", std::nullopt},
      {"2024-01-00", std::nullopt},
      {"20240305", std::nullopt},
      {"2024-03", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sheet::iso_datetime(c.text), c.shown) << c.text;
}

}  // namespace
