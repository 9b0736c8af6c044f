// Writing: layout of pretty and compact text, escapes, float texts.
#include "json/codec.h"
#include "json/number_text.h"
#include "json/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brivel::json {
namespace {

TEST(Writer, PrettyAndCompactLayout) {
  // The members are given as b, then a, and come out sorted. The empty containers inside the list
  // show that they stay on one line even in pretty text.
  Value v = Value::object({{"b", Value::array({1, Value::object(), Value::array()})}, {"a", "x"}});
  EXPECT_EQ(v.to_pretty(), "{\n  \"a\": \"x\",\n  \"b\": [\n    1,\n    {},\n    []\n  ]\n}");
  EXPECT_EQ(v.to_compact(), R"({"a":"x","b":[1,{},[]]})");
  EXPECT_EQ(Value::object().to_pretty(), "{}");
}

TEST(Writer, EscapesOnlyQuoteBackslashAndControls) {
  std::string text = std::string("\"\\/\b\f\n\r\t") + '\x01' + '\x1f' + "\x7f" + "\xC3\xA9";
  EXPECT_EQ(Value(text).to_compact(), "\"\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xC3\xA9\"");
}

TEST(Writer, FloatTexts) {
  // Floats have a table of their own because their digits are chosen for their own width: 0.1f is
  // written as 0.1, but the same number widened to double needs 0.10000000149011612. Whole numbers
  // keep a ".0". The rows for 1e12 and 1e13, and for 0.000001 and 1e-7, stand on both sides of the
  // changes to exponent form.
  struct F32 {
    float value;
    const char* text;
  } f32_cases[] = {
      {612.0f, "612.0"}, {11.0f, "11.0"},   {10.5f, "10.5"},       {1e13f, "1e+13"},
      {1e-7f, "1e-7"},   {2.5e-7f, "2.5e-7"}, {0.000001f, "0.000001"}, {-0.0f, "-0.0"},
      {0.0f, "0.0"},     {0.1f, "0.1"},     {1e12f, "1000000000000.0"}, {-1.5f, "-1.5"},
      {1200.0f, "1200.0"}, {3.4028235e38f, "3.4028235e+38"},
  };
  for (const auto& c : f32_cases) EXPECT_EQ(to_compact(c.value), c.text) << c.text;

  struct F64 {
    double value;
    const char* text;
  } f64_cases[] = {
      {612.0, "612.0"}, {1e30, "1e+30"}, {1.5e-9, "1.5e-9"}, {0.1, "0.1"},
      {static_cast<double>(0.1f), "0.10000000149011612"}, {-0.0, "-0.0"}, {123456.789, "123456.789"},
  };
  for (const auto& c : f64_cases) EXPECT_EQ(to_compact(c.value), c.text) << c.text;

  // Non-finite values have no text: null.
  EXPECT_EQ(to_compact(std::numeric_limits<float>::quiet_NaN()), "null");
  EXPECT_EQ(to_compact(std::numeric_limits<double>::infinity()), "null");
  EXPECT_TRUE(to_value(std::numeric_limits<float>::infinity()).is_null());
}

TEST(Writer, ValueTreeHoldsFloatsAsExactDoubles) {
  Value v = to_value(0.1f);
  // Widening a float to double is exact, but the tree no longer knows that it came from a float,
  // so the longer text follows. 10.5 has an exact binary form and reads the same either way.
  EXPECT_EQ(v.f64_value(), static_cast<double>(0.1f));
  EXPECT_EQ(v.to_compact(), "0.10000000149011612");
  EXPECT_EQ(to_value(10.5f).to_compact(), "10.5");
}

TEST(Writer, FloatTextsReadBackExactly) {
  // Includes the largest float, the smallest normal one and the smallest subnormal one, where a
  // digit too few would read back as a neighbour.
  for (float f : {0.1f, 1.0f / 3.0f, 3.4028235e38f, 1.17549435e-38f, 1e-45f, 123456.7f}) {
    auto back = from_text<float>(to_compact(f));
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, f);
  }
  for (double d : {0.1, 1.0 / 3.0, 1.7976931348623157e308, 5e-324, 1e22}) {
    auto back = from_text<double>(to_compact(d));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, d);
  }
}

TEST(Writer, MessageFloatText) {
  EXPECT_EQ(format_float_message(2.5), "2.5");
  EXPECT_EQ(format_float_message(1.0), "1.0");
  // The message form writes no plus sign in the exponent, unlike the JSON text, which has 1e+30.
  EXPECT_EQ(format_float_message(1e16), "1e16");
  EXPECT_EQ(format_float_message(1e-7), "1e-7");
  EXPECT_EQ(format_float_message(123456789012345.0), "123456789012345.0");
}

}  // namespace
}  // namespace brivel::json

namespace brivel::json {
namespace {

TEST(Writer, TextThatIsNotUtf8StillReadsBack) {
  // Each bad byte becomes U+FFFD; valid sequences pass unchanged.
  struct Case {
    // In the first row the literal is split before the b, because b is a hex digit and would
    // otherwise become part of the \xff escape.
    std::string in;
    std::string out;
  } cases[] = {
      {"a\xff" "b", "\"a\xEF\xBF\xBD" "b\""},
      {"\xC3\xA9\xC3", "\"\xC3\xA9\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
  };
  for (const auto& c : cases) {
    std::string text = Value(c.in).to_compact();
    EXPECT_EQ(text, c.out);
    // The text parses again, though a replaced byte does not come back as it was.
    EXPECT_TRUE(parse(text).has_value());
  }
}

}  // namespace
}  // namespace brivel::json
