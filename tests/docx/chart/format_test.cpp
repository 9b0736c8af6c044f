// Chart texts without fonts, spreadsheet number and date format codes, and
// the readings of number texts.

#include "docx/chart/support.h"

#include <cmath>
#include <limits>

namespace brivel::docx::test {
namespace {

using Lines = std::vector<std::string>;

// With no font at hand a width is the number of characters × size × 0.55: "abc" at size 10 gives 3
// × 5.5 = 16.5. Wrapping and clipping use the same measure, so a change to the factor moves the
// results of all three.
TEST(ChartText, WidthsWrapsAndClips) {
  EXPECT_FLOAT_EQ(ch::text_w("abc", 10), 16.5f);
  // Characters, not bytes: three two-byte letters measure as three.
  EXPECT_FLOAT_EQ(ch::text_w("\xC3\xA4\xC3\xB6\xC3\xBC", 10), 16.5f);
  EXPECT_FLOAT_EQ(ch::text_w("", 10), 0);

  struct Wrap {
    const char* text;
    float width, size;
    Lines want;
  };
  // Runs of blanks become a single space, and a word wider than the line stays whole on a line of
  // its own. Text without words gives one empty line, so the result has a first line even then.
  // After three lines the rest is dropped, as "d" and "e" show. The last literal is split because
  // a hex escape would otherwise take in the "b".
  const Wrap wraps[] = {
      // "North East" measures 10 × 9 × 0.55 = 49.5.
      {"North East Region", 40, 9, {"North", "East", "Region"}},
      {"North East Region", 60, 9, {"North East", "Region"}},
      {"  North \t East  ", 60, 9, {"North East"}},
      {"Supercalifragilistic", 10, 9, {"Supercalifragilistic"}},
      {"", 10, 9, {""}},
      {"   ", 10, 9, {""}},
      {"a b c d e", 1, 10, {"a", "b", "c"}},
      // A no-break space is white space.
      {"a\xC2\xA0" "b", 100, 10, {"a b"}},
  };
  for (const Wrap& c : wraps) EXPECT_EQ(ch::wrap(c.text, c.width, c.size), c.want) << c.text << " at " << c.width;

  struct Clip {
    const char* text;
    float width, size;
    const char* want;
  };
  // The room is the width divided by the width of a character, rounded down. A text that exceeds
  // it keeps one character less than the room, to fit the ellipsis. With no room, a negative width
  // or a width that is not a number, the ellipsis alone remains, while an empty text stays empty.
  const Clip clips[] = {
      // room = floor(50 / 4.95) = 10: nine characters and the ellipsis.
      {"Quarterly results", 50, 9, "Quarterly\u2026"},
      {"Quarterly results", 100, 9, "Quarterly results"},
      {"abc", 1, 9, "\u2026"},
      {"", 1, 9, ""},
      {"abc", -5, 9, "\u2026"},
      {"abc", std::numeric_limits<float>::quiet_NaN(), 9, "\u2026"},
      {"abc", std::numeric_limits<float>::infinity(), 9, "abc"},
      // Characters, not bytes: room 3 keeps two letters.
      {"\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4", 20, 10, "\xC3\xA4\xC3\xB6\u2026"},
  };
  for (const Clip& c : clips) EXPECT_EQ(ch::clip_text(c.text, c.width, c.size), c.want) << c.text << " at " << c.width;
}

TEST(ChartFormat, SectionsTokensAndDecimals) {
  // A code is split at semicolons outside quotes and not after a backslash. The quotes and
  // backslashes stay in the pieces, as the tokens are read from them later. An empty code is still
  // one section, and a single semicolon makes two.
  EXPECT_EQ(ch::sections("a;b"), Lines({"a", "b"}));
  EXPECT_EQ(ch::sections("\"x;y\";z"), Lines({"\"x;y\"", "z"}));
  EXPECT_EQ(ch::sections("a\\;b"), Lines({"a\\;b"}));
  EXPECT_EQ(ch::sections(""), Lines({""}));
  EXPECT_EQ(ch::sections(";"), Lines({"", ""}));

  // Both 0 and # count as decimals once the point is passed, a trailing comma does not, and a
  // longer run is held to 12.
  EXPECT_EQ(ch::decimals("0.00"), 2u);
  EXPECT_EQ(ch::decimals("#,##0"), 0u);
  EXPECT_EQ(ch::decimals("0."), 0u);
  EXPECT_EQ(ch::decimals("0.#0,"), 2u);
  EXPECT_EQ(ch::decimals("0.0000000000000000"), 12u);

  using K = ch::Tok::Kind;
  // A currency bracket leaves just its symbol, as text, and a colour bracket leaves nothing. The
  // backslash makes the next character plain text, and an underscore with its character becomes a
  // single space. The grouping comma is kept as a digit token, and the flag on the exponent
  // records the plus sign.
  const std::vector<ch::Tok> toks = ch::format_toks("[$\xE2\x82\xAC-407] #,##0E+0\\x[Red]_)");
  const std::vector<ch::Tok> want = {{K::Text, "\xE2\x82\xAC", false}, {K::Text, " ", false}, {K::Digit, "#", false},
                                     {K::Digit, ",", false},           {K::Digit, "#", false}, {K::Digit, "#", false},
                                     {K::Digit, "0", false},           {K::Exponent, "", true}, {K::Digit, "0", false},
                                     {K::Text, "x", false},            {K::Text, " ", false}};
  EXPECT_EQ(toks, want);
}

TEST(ChartFormat, Values) {
  struct Case {
    double value;
    const char* code;
    // The distance between ticks, which sets the decimals for "General": 1.5 reads "1.50" at a
    // step of 0.25 but "2" at a step of 1. A step like 1/3 is held to six decimals.
    double scale;
    const char* want;
  };
  // Ties go to the even digit, so 2.5 gives 2 and 3.5 gives 4. A percent sign multiplies by 100
  // once, even when quoted, escaped or doubled, but not in an exponent code, where 150 stays
  // 1.5E2. The minus goes before any leading text, as in "-$5", unless a second section brings its
  // own signs, and it disappears when the digits round to zero. Zeros in the whole part do not
  // pad: 42 in "00000" stays 42.
  const Case cases[] = {
      // 1.005 is stored as 1.00499999...: the exact double rounds down.
      {1.005, "0.00", 1, "1.00"},
      {2.5, "0", 1, "2"},
      {3.5, "0", 1, "4"},
      {1234567.8, "#,##0", 1, "1,234,568"},
      {-1234.4, "#,##0", 1, "-1,234"},
      {1234567, "#,##0.00", 1, "1,234,567.00"},
      {0.256, "0%", 1, "26%"},
      {0.256, "0\"%\"", 1, "26%"},
      {0.256, "0\\%", 1, "26%"},
      {0.256, "0.0%%", 1, "25.6%%"},
      {-5, "$#,##0;($#,##0)", 1, "($5)"},
      {-5, "$#,##0", 1, "-$5"},
      {12345, "0.00E+00", 1, "1.23E+04"},
      {0.000123, "0.00E+00", 1, "1.23E-04"},
      {-12345, "0.00E+00", 1, "-1.23E+04"},
      {12345, "0.0E-0", 1, "1.2E4"},
      {0, "0E+0", 1, "0E+0"},
      {12345, "0.00E+000000", 1, "1.23E+0004"},
      // Text inside the body is not shown.
      {150, "0%E+0", 1, "2E+2"},
      {1.5, "General", 0.25, "1.50"},
      {1.5, "General", 1, "2"},
      {0.1, "General", 0.1, "0.1"},
      {1.0 / 3, "General", 1.0 / 3, "0.333333"},
      {1e-12, "0.00", 1, "0.00"},
      {-1e-12, "General", 1, "0"},
      {-0.001, "0.00", 1, "0.00"},
      {-0.001, "General", 1, "0"},
      {-0.4, "0", 1, "0"},
      {3.14159, "[Red]0.0", 1, "3.1"},
      {1234, "[$\xE2\x82\xAC-407] #,##0", 1, "\xE2\x82\xAC 1,234"},
      {0, "0;-0;0.0", 1, "0"},
      {-3, "0;-0;0.0", 1, "-3"},
      {42, "00000", 1, "42"},
      {0.5, "#.##", 1, "0.50"},
      {5, "0.0 \"kg\"", 1, "5.0 kg"},
      {0.5, "0.0_)", 1, "0.5 "},
      {7, "*-0", 1, "7"},
      {1e20, "0", 1, "100000000000000000000"},
      {7, "\"Total\"", 1, "7"},
      {2.5, "", 1, "2"},
      // An empty second section is a plain number without its sign.
      {-2, "0.0;", 1, "2"},
      {12, "1#", 1, "112"},
  };
  for (const Case& c : cases) EXPECT_EQ(ch::format_value(c.value, c.code, c.scale), c.want) << c.code << " with " << c.value;
}

// Without a code, a label shows up to six decimals and drops the trailing zeros, and a value that
// rounds to zero loses its minus. With one, it follows the code, and "General" is recognised in
// any case.
TEST(ChartFormat, DataLabels) {
  struct Case {
    double value;
    std::optional<std::string> format;
    const char* want;
  };
  const Case cases[] = {
      {3.0, std::nullopt, "3"},
      {2.5, std::nullopt, "2.5"},
      {1.0 / 3, std::nullopt, "0.333333"},
      {-0.0000001, std::nullopt, "0"},
      {-0.0, std::nullopt, "0"},
      {-7, std::nullopt, "-7"},
      {1e15, std::nullopt, "1000000000000000"},
      {2.5, "GENERAL", "2.5"},
      {2, "0.0", "2.0"},
      {0.256, "0%", "26%"},
  };
  for (const Case& c : cases) {
    ch::Series s;
    s.show_values = true;
    s.label_values = {c.value};
    s.format = c.format;
    EXPECT_EQ(ch::label_of(s, 0), std::optional<std::string>(c.want)) << c.value;
  }
  // No label must come back as nothing, not as an empty text. The index may lie past the list, so
  // the lookup has to check it.
  ch::Series s;
  s.label_values = {1.0, std::nullopt};
  EXPECT_EQ(ch::label_of(s, 0), std::nullopt) << "values not shown";
  s.show_values = true;
  EXPECT_EQ(ch::label_of(s, 1), std::nullopt) << "missing point";
  EXPECT_EQ(ch::label_of(s, 2), std::nullopt) << "beyond the values";
}

TEST(ChartFormat, Dates) {
  // Serial 45292 is 1 January 2024, and the fraction is 3723 seconds of the day's 86,400, that is
  // 01:02:03.
  const double one_two_three = 45292 + (3600.0 + 2 * 60 + 3) / 86400;
  struct Case {
    double value;
    const char* code;
    bool date1904;
    const char* want;
  };
  // Serial 60 is 29 February 1900, a day that never was but that spreadsheets count, so the
  // serials before and after it need different handling. Weekdays follow the serials, which makes
  // serial 1 a Sunday. Times are cut, not rounded: 0.99999999 stays at 23:59:59 and does not run
  // into the next day. An m or mm next to hours or seconds means minutes, while mmm is a month
  // even after h.
  const Case cases[] = {
      {45292, "d-mmm-yy", false, "1-Jan-24"},
      {45292, "dddd, mmmm d, yyyy", false, "Monday, January 1, 2024"},
      {45292, "ddd mmmmm yyy", false, "Mon J 2024"},
      {60, "yyyy-mm-dd", false, "1900-02-29"},
      {61, "yyyy-mm-dd", false, "1900-03-01"},
      {59, "yyyy-mm-dd", false, "1900-02-28"},
      {1, "yyyy-mm-dd dddd", false, "1900-01-01 Sunday"},
      {0, "yyyy-mm-dd", false, "1900-01-00"},
      {2958465, "yyyy-mm-dd", false, "9999-12-31"},
      {0.75, "h:mm AM/PM", false, "6:00 PM"},
      {0.75, "hh:mm", false, "18:00"},
      {0, "h AM/PM", false, "12 AM"},
      {0, "h a/p", false, "12 A"},
      {0.5, "h:mm:ss am/pm", false, "12:00:00 PM"},
      {0.99999999, "yyyy-mm-dd hh:mm:ss", false, "1900-01-00 23:59:59"},
      {0, "yyyy-mm-dd", true, "1904-01-01"},
      {45292.5, "[h]:mm", false, ":01"},
      {one_two_three, "mm:ss", false, "02:03"},
      {one_two_three, "h:mm", false, "1:02"},
      {one_two_three, "mm/dd", false, "01/01"},
      {one_two_three, "mm dd", false, "01 01"},
      {one_two_three, "mmm", false, "Jan"},
      {one_two_three, "hh\"h\"mm", false, "01h02"},
      {one_two_three, "h:mmm", false, "1:Jan"},
      {one_two_three, "[$-409]d\\-mmm", false, "1-Jan"},
      {one_two_three, "ss.0", false, "03.0"},
      // No date letter outside quotes and brackets: a number.
      {1.5, "[Red]0.00", false, "1.50"},
      {2.5, "0.0\"d\"", false, "2.5d"},
      {45292, "General", false, "45292"},
      // Outside the serial range: a number.
      {-1, "yyyy", false, "-1"},
      {2958466, "yyyy", false, "2958466"},
  };
  // category_text decides between date and number by itself, so the codes without date letters and
  // the serials out of range go through the same call.
  for (const Case& c : cases)
    EXPECT_EQ(ch::category_text(c.value, c.code, 1.0, c.date1904), c.want) << c.code << " with " << c.value;

  using K = ch::DTok::Kind;
  // The reader of the code sees the letter m; mark_minutes must run afterwards, once the
  // neighbours are known, and changes the tokens in place. Between h and s it becomes 'n', so that
  // months and minutes are told apart when the text is built.
  std::vector<ch::DTok> toks = ch::date_toks("h:mm:ss A/P");
  ch::mark_minutes(toks);
  const std::vector<ch::DTok> want = {{K::Field, "", 'h', 1, false}, {K::Text, ":", 0, 0, false},
                                      {K::Field, "", 'n', 2, false}, {K::Text, ":", 0, 0, false},
                                      {K::Field, "", 's', 2, false}, {K::Text, " ", 0, 0, false},
                                      {K::AmPm, "", 0, 0, false}};
  EXPECT_EQ(toks, want);
}

TEST(ChartValues, NumberReadings) {
  struct Case {
    const char* text;
    // The two readings differ in blanks around the number alone: read_plain refuses them and
    // read_trimmed takes them off first.
    Opt plain, trimmed;
  };
  // One sign is allowed, two are not. Words for infinity, hex digits and decimal commas are
  // refused, and so is 1e400, which no double can hold, so a successful reading is a finite
  // number.
  const Case cases[] = {
      {"12.5", 12.5, 12.5},
      {" 12.5 ", std::nullopt, 12.5},
      {"+3", 3, 3},
      {"-3", -3, -3},
      {"++3", std::nullopt, std::nullopt},
      {"+-3", std::nullopt, std::nullopt},
      {"1e3", 1000, 1000},
      {"1E-2", 0.01, 0.01},
      {"inf", std::nullopt, std::nullopt},
      {"-Infinity", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"1e400", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {"1,5", std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ch::read_plain(c.text), c.plain) << c.text;
    EXPECT_EQ(ch::read_trimmed(c.text), c.trimmed) << c.text;
  }

  // Scatter X texts: all numbers or empty, else rejected as a whole.
  EXPECT_EQ(ch::scatter_xs(Lines{"1", "2.5", ""}), std::optional<Values>(Values{1.0, 2.5, std::nullopt}));
  // A single blank is enough to reject the whole list, since the plain reading is used.
  EXPECT_EQ(ch::scatter_xs(Lines{"1", " 2"}), std::nullopt);
  EXPECT_EQ(ch::scatter_xs(Lines{"1", "East"}), std::nullopt);
  // An empty list is accepted and gives no values, which a caller can tell from a rejected one.
  EXPECT_EQ(ch::scatter_xs(Lines{}), std::optional<Values>(Values{}));
  // Series values: each read plainly, an unreadable one missing.
  EXPECT_EQ(ch::plain_values(Lines{"1", "x", " 2", "1e3", "inf", ""}),
            (Values{1.0, std::nullopt, std::nullopt, 1000.0, std::nullopt, std::nullopt}));
}

}  // namespace
}  // namespace brivel::docx::test
