// Building objects: member order, repeated keys, and what building takes
// from its arguments.
#include "json/value.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::json {
namespace {

TEST(ValueObject, KeysSortedAndTheLaterOfARepeatedKeyKept) {
  struct Case {
    const char* what;
    Value built;
    const char* compact;
  } cases[] = {
      {"in key order", Value::object({{"a", 1}, {"b", 2}, {"c", 3}}), R"({"a":1,"b":2,"c":3})"},
      {"reversed", Value::object({{"c", 3}, {"b", 2}, {"a", 1}}), R"({"a":1,"b":2,"c":3})"},
      {"byte order: capitals first", Value::object({{"b", 1}, {"B", 2}, {"a", 3}}), R"({"B":2,"a":3,"b":1})"},
      {"repeat at the end", Value::object({{"a", 1}, {"b", 2}, {"b", 3}}), R"({"a":1,"b":3})"},
      {"repeat in the middle", Value::object({{"a", 1}, {"b", 2}, {"c", 3}, {"a", 4}}), R"({"a":4,"b":2,"c":3})"},
      {"prefix keys", Value::object({{"ab", 1}, {"a", 2}, {"abc", 3}}), R"({"a":2,"ab":1,"abc":3})"},
      {"empty key", Value::object({{"x", 1}, {"", 2}}), R"({"":2,"x":1})"},
      {"no members", Value::object({}), "{}"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.built.to_compact(), c.compact) << c.what;
}

TEST(ValueObject, NamedValuesAreCopiedAndNestedTreesKeptWhole) {
  const std::string long_text(64, 'x');
  Value inner = Value::object({{"list", Value::array({1, long_text})}});
  const Value kept = inner;
  Value outer = Value::object({{"inner", inner}, {"text", long_text}, {"moved", Value::object({{"k", long_text}})}});
  // A named value given to a member stays as it was.
  EXPECT_EQ(inner, kept);
  EXPECT_EQ(*outer.get("inner"), kept);
  EXPECT_EQ(outer.get("moved")->get("k")->string_value(), long_text);
  EXPECT_EQ(outer.get("text")->string_value(), long_text);
}

TEST(ValueSet, InsertsInOrderAndReplaces) {
  Value v;
  for (const char* key : {"m", "z", "a", "m", "q"}) v.set(key, Value(std::string(key) + "!"));
  v.set("z", Value(9));
  EXPECT_EQ(v.to_compact(), R"({"a":"a!","m":"m!","q":"q!","z":9})");
}

}  // namespace
}  // namespace brivel::json
