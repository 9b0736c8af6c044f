// The text reader: syntax faults with their places, the depth budget,
// numbers and strings.
#include "json/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace brivel::json {
namespace {

// Folds both outcomes into one string, "ok" or the error's text with its place, so a table row can
// state either one with a plain comparison. The parsed value itself is dropped.
std::string fault(std::string_view text) {
  auto v = parse(text);
  if (v) return "ok";
  return v.error().to_string();
}

TEST(Reader, SyntaxFaultsCarryTheirPlace) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"x", "expected value at line 1 column 1"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"a\":", "EOF while parsing a value at line 1 column 5"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1ex", "invalid number at line 1 column 3"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-x", "invalid number at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"\"\\u12g4\"", "invalid escape at line 1 column 7"},
      {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
      {"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
      {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\udc00\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 3"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {"[\n1,\n]", "trailing comma at line 3 column 1"},
      {"{\n  \"a\": tx\n}", "expected ident at line 2 column 9"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fault(c.text), c.message) << c.text;
  }
}

// Strings and indentation are scanned a word at a time: every kind of stop
// is found at every offset within and across words, with the same place.
TEST(Reader, ScansFindEveryStopAtEveryOffset) {
  // Error texts get the prefix "error: ", so a refused text cannot pass for a decoded string. A
  // value of another kind gives a null pointer, which is turned into a text of its own before
  // anything dereferences it.
  const auto string_value = [](const std::string& text) -> std::string {
    auto v = parse(text);
    if (!v) return "error: " + v.error().to_string();
    const std::string* s = v->as_string();
    return s ? *s : "not a string";
  };
  // With eight-byte words, prefixes of 0 to 19 bytes put the stop at each offset of a word and
  // carry it past two word boundaries.
  for (size_t k = 0; k < 20; ++k) {
    const std::string pre(k, 'a');
    // The stop is followed by no bytes, by fewer than eight or by more than eight, so the scan
    // also has to resume and end in a short remainder.
    for (size_t tail : {size_t{0}, size_t{3}, size_t{9}}) {
      const std::string post(tail, 'b');
      const std::string at = " (prefix " + std::to_string(k) + ", tail " + std::to_string(tail) + ")";
      const auto col = [](size_t n) { return " at line 1 column " + std::to_string(n); };
      EXPECT_EQ(string_value("\"" + pre + post + "\""), pre + post) << at;
      EXPECT_EQ(string_value("\"" + pre + "\\n" + post + "\""), pre + "\n" + post) << at;
      EXPECT_EQ(string_value("\"" + pre + "\\u00e9" + post + "\""), pre + "\xC3\xA9" + post) << at;
      EXPECT_EQ(string_value("\"" + pre + "\xC3\xA9" + post + "\""), pre + "\xC3\xA9" + post) << at;
      EXPECT_EQ(string_value("\"" + pre + "\xF0\x9F\x98\x80" + post + "\""), pre + "\xF0\x9F\x98\x80" + post) << at;
      EXPECT_EQ(string_value("\"" + pre + "\x7F" + post + "\""), pre + "\x7F" + post) << at;
      // The opening quote is column 1 and the prefix fills columns 2 to k + 1, so the control byte
      // stands at k + 2; for k = 5 that is column 7. The tail plays no part in the place.
      EXPECT_EQ(string_value("\"" + pre + "\x1F" + post + "\""),
                "error: control character (\\u0000-\\u001F) found while parsing a string" + col(k + 2))
          << at;
      // The NUL is added as a counted one-character string, because appending the literal "\0"
      // would add nothing. The reader has to go by the length of the text and not stop at a
      // terminator.
      EXPECT_EQ(string_value("\"" + pre + std::string(1, '\0') + post + "\""),
                "error: control character (\\u0000-\\u001F) found while parsing a string" + col(k + 2))
          << at;
      // Invalid UTF-8 is reported after the closing quote, escapes or not.
      EXPECT_EQ(string_value("\"" + pre + "\xFF" + post + "\""), "error: invalid unicode code point" + col(k + tail + 3))
          << at;
      // A lead byte without its continuation byte. With an empty tail the next byte is the closing
      // quote, which must still end the string.
      EXPECT_EQ(string_value("\"" + pre + "\xC3" + post + "\""), "error: invalid unicode code point" + col(k + tail + 3))
          << at;
      // The escape takes two bytes and the UTF-8 form of a surrogate three, which together with
      // both quotes makes k + tail + 7.
      EXPECT_EQ(string_value("\"" + pre + "\\t\xED\xA0\x80" + post + "\""),
                "error: invalid unicode code point" + col(k + tail + 7))
          << at;
      EXPECT_EQ(string_value("\"" + pre + post), "error: EOF while parsing a string" + col(k + tail + 1)) << at;
    }
    // Indentation of every length, before a value and before a fault.
    const std::string indent(k, ' ');
    // The tab ends the run of spaces but is itself whitespace, so skipping has to go on past it to
    // reach the 2.
    EXPECT_EQ(fault("[\n" + indent + "1,\n" + indent + "\t 2\n" + indent + "]"), "ok") << k;
    EXPECT_EQ(fault("[\n" + indent + "x]"), "expected value at line 2 column " + std::to_string(k + 1)) << k;
    EXPECT_EQ(fault("[1,\n" + indent), "EOF while parsing a value at line 2 column " + std::to_string(k)) << k;
  }
}

TEST(Reader, DepthBudgetAllows127Levels) {
  auto nest = [](int n, char open, char close) {
    return std::string(static_cast<size_t>(n), open) + std::string(static_cast<size_t>(n), close);
  };
  EXPECT_EQ(fault(nest(127, '[', ']')), "ok");
  EXPECT_EQ(fault(nest(128, '[', ']')), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  // Each level adds the five bytes `{"a":`, so the 127 allowed levels take 635 bytes and the 128th
  // brace is byte 636, the column expected below.
  for (int k = 0; k < 128; ++k) objects += "{\"a\":";
  objects += "1";
  for (int k = 0; k < 128; ++k) objects += "}";
  EXPECT_EQ(fault(objects), "recursion limit exceeded at line 1 column 636");
  // Deep input does not exhaust the stack either way.
  EXPECT_EQ(fault(nest(100000, '[', ']')), "recursion limit exceeded at line 1 column 128");
}

TEST(Reader, SkippedValuesAreNotCountedButMustBeWellFormed) {
  std::string deep = std::string(5000, '[') + std::string(5000, ']');
  Reader r(deep);
  EXPECT_TRUE(r.skip_value().has_value());
  EXPECT_TRUE(r.finish().has_value());

  // Skipping words some faults differently from parse: `[1,]` gives "expected value" here and
  // "trailing comma" there. 1e999 passes, although parse refuses 1e400 as out of range.
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"[1,]", "expected value at line 1 column 4"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:1}", "key must be a string at line 1 column 2"},
      {"[[[", "EOF while parsing a list at line 1 column 3"},
      {"1e999", ""},
  };
  for (const auto& c : cases) {
    Reader s(c.text);
    auto res = s.skip_value();
    // Success becomes the empty string, so an empty message in the table means that the skip must
    // succeed.
    EXPECT_EQ(res ? std::string() : res.error().to_string(), c.message) << c.text;
  }
}

TEST(Reader, NumbersKeepTheirClass) {
  // Integers stay integers from -2^63 up to 2^64 - 1; one step beyond either end they become
  // floats instead of failing. A fraction or an exponent also makes a float, even for the whole
  // number 1e2, and so does -0, whose sign an integer could not hold.
  auto v = parse("[0, 18446744073709551615, 18446744073709551616, -1, -9223372036854775808, -0, 1.5, 1e2, -9223372036854775809]");
  ASSERT_TRUE(v) << v.error().to_string();
  const Array& a = *v->as_array();
  EXPECT_EQ(a[0].kind(), Value::Kind::Unsigned);
  EXPECT_EQ(a[1].u64_value(), UINT64_MAX);
  EXPECT_EQ(a[2].kind(), Value::Kind::Float);
  EXPECT_EQ(a[3].i64_value(), -1);
  EXPECT_EQ(a[4].i64_value(), INT64_MIN);
  EXPECT_EQ(a[5].kind(), Value::Kind::Float);
  // -0.0 == 0.0 is true, so only the sign bit can show that the minus was kept.
  EXPECT_TRUE(std::signbit(a[5].f64_value()));
  EXPECT_EQ(a[6].f64_value(), 1.5);
  EXPECT_EQ(a[7].kind(), Value::Kind::Float);
  EXPECT_EQ(a[8].kind(), Value::Kind::Float);
  // Underflow is zero, not an error.
  auto tiny = parse("1e-400");
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny->f64_value(), 0.0);
}

TEST(Reader, StringsUnescape) {
  auto v = parse(R"(["a\"b\\c\/d\b\f\n\r\t", "\u00e9\ud83d\ude00", "é"])");
  ASSERT_TRUE(v) << v.error().to_string();
  EXPECT_EQ(v->at(0)->string_value(), "a\"b\\c/d\b\f\n\r\t");
  // The two escapes form one code point: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which is four
  // bytes in UTF-8.
  EXPECT_EQ(v->at(1)->string_value(), "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(v->at(2)->string_value(), "\xC3\xA9");
}

TEST(Reader, ValueTreeKeepsTheLastOfRepeatedKeys) {
  auto v = parse(R"({"b": 1, "a": 2, "b": 3})");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->to_compact(), R"({"a":2,"b":3})");
}

TEST(Reader, ContentKeepsOrderAndDuplicates) {
  Reader r(R"({"b": 1, "a": 2, "b": 3})");
  auto c = r.parse_content();
  ASSERT_TRUE(c);
  // Unlike the value tree, the content form is a list of pairs in text order, so both members
  // named b are still there, at positions 0 and 2.
  ASSERT_EQ(c->map().size(), 3u);
  EXPECT_EQ(c->map()[0].first, "b");
  EXPECT_EQ(c->map()[2].second.u64_value(), 3u);
}

}  // namespace
}  // namespace brivel::json
