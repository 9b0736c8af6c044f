// Values held as the JSON text a Writer wrote: they read, compare, copy,
// change and write as the values that text parses to. And the writer's
// short cuts for plain strings and keys against a plain escaper.
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace brivel::json {
namespace {

// The text a Writer writes for `v`, held as such.
Value held(const Value& v) {
  std::string text;
  Writer w(text, Writer::Style::Compact);
  w.value(v);
  std::optional<Value> out = Value::from_written(w, std::move(text));
  EXPECT_TRUE(out.has_value()) << v.to_compact();
  return out ? std::move(*out) : Value();
}

// Values of every kind, with the texts that read back exactly.
std::vector<Value> samples() {
  return {
      Value(),
      Value(true),
      Value(false),
      Value(0),
      Value(-1),
      Value(std::numeric_limits<uint64_t>::max()),
      Value(std::numeric_limits<int64_t>::min()),
      Value(0.1),
      Value(612.0),
      Value(-0.0),
      Value(1e-7),
      Value(1e300),
      Value(""),
      Value("plain"),
      Value(std::string("quote \" backslash \\ controls \n\t") + '\x01' + " and \xC3\xA9\xF0\x9F\x98\x80"),
      Value::array(),
      Value::object(),
      Value::array({1, "two", Value::array({3.5, Value()}), Value::object({{"k", -4}})}),
      Value::object({{"author", "Ann"},
                     {"end", Value::object({{"off", 2}, {"path", Value::array({0, 1})}, {"story", "body"}})},
                     {"props", Value::array({Value::object({{"size", 10.5}}), Value::object()})},
                     {"text", "ab"}}),
  };
}

TEST(WrittenValue, ReadsComparesAndWritesAsItsParse) {
  for (const Value& tree : samples()) {
    SCOPED_TRACE(tree.to_compact());
    const Value v = held(tree);
    ASSERT_NE(v.written_text(), nullptr);
    EXPECT_EQ(*v.written_text(), tree.to_compact());
    EXPECT_EQ(v.kind(), tree.kind());
    // Equal to the tree both ways, to another holder of the same text, and
    // unequal to a different value.
    EXPECT_TRUE(v == tree);
    EXPECT_TRUE(tree == v);
    EXPECT_TRUE(v == held(tree));
    EXPECT_FALSE(v == Value("something else"));
    EXPECT_FALSE(Value::array({v}) == Value::array({Value("something else")}));
    EXPECT_TRUE(Value::array({v, tree}) == Value::array({tree, v}));
    // Written as its text compactly, and as the tree's pretty text.
    EXPECT_EQ(v.to_compact(), tree.to_compact());
    EXPECT_EQ(v.to_pretty(), tree.to_pretty());
    // Every accessor answers as the tree's.
    EXPECT_EQ(v.as_bool(), tree.as_bool());
    EXPECT_EQ(v.as_u64(), tree.as_u64());
    EXPECT_EQ(v.as_i64(), tree.as_i64());
    EXPECT_EQ(v.as_f64().has_value(), tree.as_f64().has_value());
    if (tree.as_f64()) {
      EXPECT_EQ(std::signbit(*v.as_f64()), std::signbit(*tree.as_f64()));
    }
    EXPECT_EQ(v.as_string() != nullptr, tree.as_string() != nullptr);
    if (tree.as_string()) {
      EXPECT_EQ(*v.as_string(), *tree.as_string());
    }
    if (tree.is_array()) {
      ASSERT_NE(v.as_array(), nullptr);
      EXPECT_EQ(*v.as_array(), *tree.as_array());
      EXPECT_EQ(v.at(0) == nullptr, tree.at(0) == nullptr);
    }
    if (tree.is_object()) {
      ASSERT_NE(v.as_object(), nullptr);
      EXPECT_EQ(*v.as_object(), *tree.as_object());
      for (const auto& [key, value] : *tree.as_object()) {
        ASSERT_NE(v.get(key), nullptr) << key;
        EXPECT_EQ(*v.get(key), value);
      }
      EXPECT_EQ(v.get("missing"), nullptr);
    }
    // A tree is not held text.
    EXPECT_EQ(tree.written_text(), nullptr);
  }
}

TEST(WrittenValue, CopiesShareTheTextAndChangesMakeATreeOfTheirOwn) {
  const Value tree = Value::object({{"list", Value::array({1, 2})}, {"name", "x"}});
  Value a = held(tree);
  Value b = a;
  ASSERT_NE(b.written_text(), nullptr);
  EXPECT_EQ(b.written_text(), a.written_text());
  // Changing one leaves the other as it was.
  b.set("name", "y");
  EXPECT_EQ(b.written_text(), nullptr);
  EXPECT_EQ(b.to_compact(), R"({"list":[1,2],"name":"y"})");
  EXPECT_EQ(a, tree);
  ASSERT_NE(a.written_text(), nullptr);
  a.get("list")->push(3);
  EXPECT_EQ(a.to_compact(), R"({"list":[1,2,3],"name":"x"})");
  EXPECT_EQ(a.written_text(), nullptr);

  // The only holder, looked into or not, turns into the same tree.
  for (bool looked : {false, true}) {
    Value only = held(tree);
    if (looked) {
      EXPECT_EQ(*only.get("name"), Value("x"));
    }
    only.as_object()->insert_or_assign("more", Value(true));
    EXPECT_EQ(only.to_compact(), R"({"list":[1,2],"more":true,"name":"x"})");
  }
  // Null held as text turns into an object or an array when set or pushed.
  Value null_set = held(Value());
  null_set.set("k", 1);
  EXPECT_EQ(null_set.to_compact(), R"({"k":1})");
  Value null_push = held(Value());
  null_push.push(1);
  EXPECT_EQ(null_push.to_compact(), "[1]");

  // Moved, the text goes along.
  Value source = held(tree);
  Value moved = std::move(source);
  EXPECT_NE(moved.written_text(), nullptr);
  EXPECT_EQ(moved, tree);
}

TEST(WrittenValue, NestedInATreeWritesAsTextCompactlyAndItsDepthCounts) {
  const Value inner = Value::array({Value::array({Value::object({{"a", 1}})})});
  Value outer = Value::object({{"x", held(inner)}, {"y", Value::array({held(Value("s")), 2})}});
  EXPECT_EQ(outer.to_compact(), R"({"x":[[{"a":1}]],"y":["s",2]})");
  EXPECT_EQ(outer.to_pretty(), Value::object({{"x", inner}, {"y", Value::array({"s", 2})}}).to_pretty());

  std::string text;
  Writer w(text, Writer::Style::Compact);
  w.value(outer);
  EXPECT_EQ(w.deepest(), 4u);
  // Held again, it holds a value that holds text, and reads the same.
  const Value twice = *Value::from_written(w, std::move(text));
  EXPECT_EQ(twice.written_depth(), 4u);
  EXPECT_EQ(twice, outer);
}

TEST(WrittenValue, TextThatWouldNotReadBackIsRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  Value deep;
  for (int k = 0; k < Reader::DEPTH_BUDGET; ++k) deep = Value::array({std::move(deep)});
  struct Case {
    const char* name;
    Value value;
  } cases[] = {
      {"string not UTF-8", Value::array({"a\xff"})},
      {"key not UTF-8", Value::object({{"k\xC3", 1}})},
      {"infinite float", Value::object({{"size", inf}})},
      {"float not a number", Value(std::nan(""))},
      {"deeper than the reader takes", deep},
  };
  for (const Case& c : cases) {
    std::string text;
    Writer w(text, Writer::Style::Compact);
    w.value(c.value);
    EXPECT_FALSE(w.exact() && w.deepest() < static_cast<size_t>(Reader::DEPTH_BUDGET)) << c.name;
    EXPECT_FALSE(Value::from_written(w, std::move(text)).has_value()) << c.name;
  }
  // Just within the depth the reader takes.
  Value within;
  for (int k = 1; k < Reader::DEPTH_BUDGET; ++k) within = Value::array({std::move(within)});
  EXPECT_EQ(held(within), within);
}

TEST(WrittenValue, ThreadsLookingAtOneCopyShareOneParse) {
  const Value tree = Value::array({Value::object({{"a", Value::array({1, 2, 3})}}), "b"});
  for (int round = 0; round < 20; ++round) {
    const Value v = held(tree);
    const Array* seen[4] = {};
    std::vector<std::thread> threads;
    for (const Array*& slot : seen) threads.emplace_back([&v, &slot] { slot = v.as_array(); });
    for (std::thread& t : threads) t.join();
    for (const Array* s : seen) EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(*seen[0], *tree.as_array());
  }
}

// The escaper's rules spelled out byte by byte.
std::string reference_quoted(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\b') out += "\\b";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\f') out += "\\f";
    else if (c == '\r') out += "\\r";
    else if (c < 0x20) out += "\\u00" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
    else out += ch;
  }
  return out + "\"";
}

TEST(Writer, StringsAndKeysOfEveryLengthEscapedAsByteByByte) {
  // Plain text of lengths around the short cuts' limits, and each special
  // byte at the start, in the middle and at the end.
  std::vector<std::string> texts;
  for (size_t n : {0, 1, 7, 8, 9, 61, 62, 63, 64, 150, 200}) {
    std::string plain;
    for (size_t k = 0; k < n; ++k) plain += static_cast<char>('a' + k % 26);
    texts.push_back(plain);
    for (const char* special : {"\"", "\\", "\n", "\x01", "\x1f", "\x7f", "\xC3\xA9", " "}) {
      for (size_t at : {size_t{0}, n / 2, n}) texts.push_back(plain.substr(0, at) + special + plain.substr(at));
    }
  }
  for (const std::string& s : texts) {
    SCOPED_TRACE(s);
    std::string out = "x";
    EXPECT_TRUE(append_escaped(out, s));
    EXPECT_EQ(out, "x" + reference_quoted(s));
    for (Writer::Style style : {Writer::Style::Compact, Writer::Style::Pretty}) {
      std::string text;
      Writer w(text, style);
      w.begin_object();
      w.key("first");
      w.string(s);
      w.key(s);
      w.u64(1);
      w.end_object();
      EXPECT_TRUE(w.exact());
      const bool compact = style == Writer::Style::Compact;
      const std::string want = compact ? "{\"first\":" + reference_quoted(s) + "," + reference_quoted(s) + ":1}"
                                       : "{\n  \"first\": " + reference_quoted(s) + ",\n  " + reference_quoted(s) +
                                             ": 1\n}";
      EXPECT_EQ(text, want);
    }
  }
  std::string out;
  EXPECT_FALSE(append_escaped(out, "a\xff"));
}

}  // namespace
}  // namespace brivel::json
