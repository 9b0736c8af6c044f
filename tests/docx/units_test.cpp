// Units and measures: every notation read, clamps, integers, on/off values,
// and lengths written as EMU and twips.

#include "docx/units.h"
#include "docx/xml/parse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brivel::docx {
namespace {

TEST(Units, MeasureInEveryNotation) {
  struct Case {
    std::string_view text;
    // Applies only to numbers without a unit: 1440 / 20 and 25400 / 12700 are points, while 1in is
    // 72 with either divisor.
    float divisor;
    // Empty when the text is not a measure, which is not the same as a measure of zero.
    std::optional<float> points;
  };
  // Units are case-sensitive and may have spaces around them. Results are held to 14400 points
  // either way: 1000000 / 20 would be 50000. A number too large to represent is refused and not
  // clamped, whereas one too small becomes 0. Text over 40 bytes is refused even when its value is
  // plain.
  const Case cases[] = {
      {"1440", 20, 72.0f},
      {"1in", 20, 72.0f},
      {"1in", 12'700, 72.0f},
      {"2.54cm", 20, 72.0f},
      {"25.4mm", 20, 72.0f},
      {"12pt", 20, 12.0f},
      {"12 pt", 20, 12.0f},
      {" 3pc ", 20, 36.0f},
      {"2pi", 20, 24.0f},
      {"100px", 20, 75.0f},
      {"12700 emu", 20, 1.0f},
      {"12700emu", 20, std::nullopt},  // the "e" joins the number, which then doesn't parse
      {"-720", 20, -36.0f},
      {"+720", 20, 36.0f},
      {".5in", 20, 36.0f},
      {"5.in", 20, 360.0f},
      {"1e3", 20, 50.0f},
      {"1E+3", 20, 50.0f},
      {"25400", 12'700, 2.0f},
      {"12PT", 20, std::nullopt},
      {"12 points", 20, std::nullopt},
      {"pt", 20, std::nullopt},
      {"", 20, std::nullopt},
      {"   ", 20, std::nullopt},
      {"1e", 20, std::nullopt},
      {"--1", 20, std::nullopt},
      {"1.2.3", 20, std::nullopt},
      {"inf", 20, std::nullopt},
      {"nan", 20, std::nullopt},
      {"1000000", 20, 14'400.0f},
      {"-1000000", 20, -14'400.0f},
      {"1e400", 20, std::nullopt},
      {"1e-400", 20, 0.0f},
      {"1e39", 1, std::nullopt},  // finite in double, not in single precision
      {"0000000000000000000000000000000000000001", 1, 1.0f},        // 40 bytes
      {"00000000000000000000000000000000000000001", 1, std::nullopt},  // 41 bytes
  };
  for (const Case& c : cases) EXPECT_EQ(units::measure(c.text, c.divisor), c.points) << '"' << c.text << '"';
}

// A parse failure is recorded, and an empty element is returned so that the caller can go on.
El parsed(std::string_view text) {
  auto root = xml::parse(text);
  EXPECT_TRUE(root);
  return root ? std::move(*root) : El{};
}

TEST(Units, TwReadsAnAttributeInTwips) {
  // A bare 1440 is divided by 20, while 3pt carries its own unit. A malformed attribute and a
  // missing one give the same empty result.
  const El el = parsed(R"(<a w="1440" bad="x" pt="3pt"/>)");
  EXPECT_EQ(units::tw(el, "w"), 72.0f);
  EXPECT_EQ(units::tw(el, "pt"), 3.0f);
  EXPECT_EQ(units::tw(el, "bad"), std::nullopt);
  EXPECT_EQ(units::tw(el, "missing"), std::nullopt);
}

TEST(Units, Integers) {
  constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
  constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
  struct Case {
    std::string_view text;
    std::optional<int64_t> value;
  };
  // Fractions round to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  // Values beyond 64 bits stop at the nearer limit, unlike measures, where an overflowing number
  // is refused.
  const Case cases[] = {
      {" 42 ", 42},
      {"+7", 7},
      {"-7", -7},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {"3.49", 3},
      {"2.5", 3},
      {"-2.5", -3},
      {"12.5", 13},
      {"-12.5", -13},
      {"1e3", 1000},
      {"inf", std::nullopt},
      {"NaN", std::nullopt},
      {"", std::nullopt},
      {"12px", std::nullopt},
      {"9223372036854775807", MAX},
      {"-9223372036854775808", MIN},
      {"99999999999999999999", MAX},
      {"-99999999999999999999", MIN},
      {"1e300", MAX},
      {"00000000000000000000000000000000000000042", std::nullopt},  // 41 bytes
  };
  for (const Case& c : cases) EXPECT_EQ(units::int_of(c.text), c.value) << '"' << c.text << '"';

  // Numbers outside the unsigned 32-bit range are held to its ends and do not wrap: -5 gives 0 and
  // five thousand million gives the maximum. Text that is no number still gives nothing.
  EXPECT_EQ(units::u32_of("-5"), 0u);
  EXPECT_EQ(units::u32_of("5000000000"), 4'294'967'295u);
  EXPECT_EQ(units::u32_of("17"), 17u);
  EXPECT_EQ(units::u32_of("x"), std::nullopt);
}

TEST(Units, OnOff) {
  struct Case {
    std::string_view element;
    bool on;
  };
  // The element's presence means on, and only a few exact spellings turn it off, after spaces are
  // trimmed. Anything else counts as on, even "no", an empty value or "Off" with a capital. The
  // attribute is found with or without its namespace prefix.
  const Case cases[] = {
      {"<b/>", true},
      {R"(<b w:val="false" xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"/>)", false},
      {R"(<b val="0"/>)", false},
      {R"(<b val=" off "/>)", false},
      {R"(<b val="False"/>)", false},
      {R"(<b val="FALSE"/>)", false},
      {R"(<b val="Off"/>)", true},
      {R"(<b val="no"/>)", true},
      {R"(<b val=""/>)", true},
      {R"(<b val="1"/>)", true},
      {R"(<b val="true"/>)", true},
  };
  for (const Case& c : cases) EXPECT_EQ(units::on_off(parsed(c.element)), c.on) << c.element;

  // Here flag() looks for a child by name and has three answers: on, off, and empty when the child
  // is absent.
  const El rpr = parsed(R"(<rPr><b/><i val="0"/><i/></rPr>)");
  EXPECT_EQ(units::flag(rpr, "b"), true);
  EXPECT_EQ(units::flag(rpr, "i"), false);  // the first child decides
  EXPECT_EQ(units::flag(rpr, "u"), std::nullopt);
}

TEST(Units, WritingEmuAndTwips) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float points;
    std::string_view emu;
    std::string_view twips;
  };
  // A point is 12700 EMU or 20 twips. Points are held to 14400 either way before writing, so 20000
  // and infinity give the same text as 14400. NaN is written as 0, and a tiny negative comes out
  // as "0" without a minus sign.
  const Case cases[] = {
      {1.0f, "12700", "20"},
      {0.0f, "0", "0"},
      {-0.00002f, "0", "0"},
      {0.125f, "1588", "3"},  // 1587.5 and 2.5 round away from zero
      {-0.125f, "-1588", "-3"},
      {12.5f, "158750", "250"},
      {72.0f, "914400", "1440"},
      {14'400.0f, "182880000", "288000"},
      {20'000.0f, "182880000", "288000"},
      {-20'000.0f, "-182880000", "-288000"},
      {inf, "182880000", "288000"},
      {nan, "0", "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(units::emu(c.points), c.emu) << c.points;
    EXPECT_EQ(units::twips(c.points), c.twips) << c.points;
  }
  EXPECT_EQ(units::n(-42), "-42");
  // The lowest value has no positive counterpart in 64 bits, so formatting by negating first would
  // fail here.
  EXPECT_EQ(units::n(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

}  // namespace
}  // namespace brivel::docx
