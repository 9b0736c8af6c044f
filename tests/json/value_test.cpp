// Building objects: member order, repeated keys, and what building takes
// from its arguments; objects read, changed, compared and moved.
#include "json/value.h"

#include "json/reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace brivel::json {
namespace {

TEST(ValueObject, KeysSortedAndTheLaterOfARepeatedKeyKept) {
  // The rows give keys out of order or repeated, while the compact text shows the order in which
  // the members are kept. Keys compare byte by byte, so "B" (0x42) comes before "a" (0x61), and a
  // key comes before the longer keys it begins.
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
  // 64 characters exceed the inline buffer of the common std::string implementations, so the text
  // lives on the heap and a string that was moved from by mistake would show up as changed.
  const std::string long_text(64, 'x');
  Value inner = Value::object({{"list", Value::array({1, long_text})}});
  // Taken before inner is used as a member, so that the comparison below would notice if building
  // the outer object had emptied or altered it.
  const Value kept = inner;
  Value outer = Value::object({{"inner", inner}, {"text", long_text}, {"moved", Value::object({{"k", long_text}})}});
  // A named value given to a member stays as it was.
  EXPECT_EQ(inner, kept);
  EXPECT_EQ(*outer.get("inner"), kept);
  EXPECT_EQ(outer.get("moved")->get("k")->string_value(), long_text);
  EXPECT_EQ(outer.get("text")->string_value(), long_text);
}

TEST(ValueSet, InsertsInOrderAndReplaces) {
  // Starts as null; the first set turns it into an object. The second "m" replaces the first, so
  // five calls in the loop leave four members.
  Value v;
  for (const char* key : {"m", "z", "a", "m", "q"}) v.set(key, Value(std::string(key) + "!"));
  v.set("z", Value(9));
  EXPECT_EQ(v.to_compact(), R"({"a":"a!","m":"m!","q":"q!","z":9})");
}

// The members as compact text, walked through the object's own iteration.
std::string members_text(const Object& o) {
  std::string out;
  // Keys go out raw and values as compact JSON, so a string value shows its quotes and a number
  // does not: `d="four";` against `c=3;`.
  for (const auto& [key, value] : o) out += key + "=" + value.to_compact() + ";";
  return out;
}

TEST(ObjectMembers, EveryWayOfBuildingGivesKeyOrderAndTheLaterRepeat) {
  // The same members given in one order, built four ways.
  struct Case {
    // The last key of the prefix row, "a\x7f", sorts after "ab" because 0x7f is greater than 'b'.
    // The row with bytes above 0x7f needs them compared as unsigned: as signed chars, 0xc3 would
    // be negative and sort before "z".
    const char* what;
    std::vector<std::pair<std::string, int>> given;
    const char* members;
  } cases[] = {
      {"in key order", {{"a", 1}, {"b", 2}, {"c", 3}}, "a=1;b=2;c=3;"},
      {"reversed", {{"c", 3}, {"b", 2}, {"a", 1}}, "a=1;b=2;c=3;"},
      {"repeat first and last", {{"k", 1}, {"a", 2}, {"k", 3}}, "a=2;k=3;"},
      {"three of one key", {{"k", 1}, {"k", 2}, {"k", 3}}, "k=3;"},
      {"repeats of two keys interleaved", {{"b", 1}, {"a", 2}, {"b", 3}, {"a", 4}, {"c", 5}}, "a=4;b=3;c=5;"},
      {"prefixes and byte order", {{"ab", 1}, {"a", 2}, {"B", 3}, {"", 4}, {"a\x7f", 5}}, "=4;B=3;a=2;ab=1;a\x7f=5;"},
      {"bytes above 0x7f after ASCII", {{"\xc3\xa9", 1}, {"z", 2}}, "z=2;\xc3\xa9=1;"},
      {"none", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Object::value_type> list;
    Object by_set;
    Object by_assign;
    std::string text = "{";
    for (const auto& [key, n] : c.given) {
      list.emplace_back(key, n);
      // The key is passed here as a named string and on the next line as a temporary, so that both
      // ways of handing over a key are covered.
      by_set.insert_or_assign(key, n);
      by_assign.insert_or_assign(std::string(key), n);
      // The text begins with the opening brace, so a length above 1 means that a member has
      // already been written and a comma is due.
      if (text.size() > 1) text += ",";
      text += Value(key).to_compact() + ":" + std::to_string(n);
    }
    text += "}";
    const Object bulk(std::move(list));
    EXPECT_EQ(members_text(bulk), c.members);
    EXPECT_EQ(members_text(by_set), c.members);
    EXPECT_EQ(members_text(by_assign), c.members);
    auto read = parse(text);
    ASSERT_TRUE(read.has_value()) << text;
    ASSERT_TRUE(read->is_object());
    EXPECT_EQ(members_text(*read->as_object()), c.members);
    EXPECT_EQ(bulk, by_set);
    EXPECT_EQ(*read->as_object(), bulk);
  }
}

TEST(ObjectMembers, LookupFindsExactKeysOnly) {
  const Object o(std::vector<Object::value_type>{{"a", 1}, {"ab", 2}, {"abc", 3}, {"b", 4}, {"", 5}});
  struct Case {
    // A view carries its length, so "a\0" is a key of two bytes; it must not match the stored "a",
    // as it would if comparison stopped at the NUL.
    std::string_view key;
    const char* found;  // compact value, or null when absent
  } cases[] = {
      {"a", "1"}, {"ab", "2"}, {"abc", "3"}, {"b", "4"}, {"", "5"},
      {"abcd", nullptr}, {"aa", nullptr}, {"A", nullptr}, {"c", nullptr}, {std::string_view("a\0", 2), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key));
    const Value* v = o.get(c.key);
    EXPECT_EQ(o.contains(c.key), c.found != nullptr);
    EXPECT_EQ(o.find(c.key) != o.end(), c.found != nullptr);
    // Ends the round for an absent key before the checks below, which dereference the found
    // position.
    if (!c.found) {
      EXPECT_EQ(v, nullptr);
      continue;
    }
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->to_compact(), c.found);
    EXPECT_EQ(o.find(c.key)->first, c.key);
    // Both lookups must lead to the same stored value, so the addresses are compared and not just
    // the contents.
    EXPECT_EQ(&o.find(c.key)->second, v);
  }
  // Lookup through a value of another kind finds nothing.
  EXPECT_EQ(Value(1).get("a"), nullptr);
  EXPECT_EQ(Value::array({1}).get("a"), nullptr);
}

TEST(ObjectMembers, EqualityIsMembersAndValuesWhateverTheBuildingOrder) {
  // Lets a row write its members as a braced list and sends them through the bulk constructor,
  // which sorts them and settles repeats before any comparison.
  const auto obj = [](std::vector<Object::value_type> members) { return Object(std::move(members)); };
  struct Case {
    const char* what;
    Object a;
    Object b;
    // Kind counts as well as amount: the integer 1 and the float 1.0 are unequal. A member whose
    // value is null is still a member, so an object holding one differs from the empty object.
    bool equal;
  } cases[] = {
      {"same members, other order", obj({{"a", 1}, {"b", 2}}), obj({{"b", 2}, {"a", 1}}), true},
      {"a repeat overwritten to the same", obj({{"a", 9}, {"b", 2}, {"a", 1}}), obj({{"a", 1}, {"b", 2}}), true},
      {"both empty", Object(), obj({}), true},
      {"another value", obj({{"a", 1}, {"b", 2}}), obj({{"a", 1}, {"b", 3}}), false},
      {"integer and float", obj({{"a", 1}}), obj({{"a", 1.0}}), false},
      {"another key", obj({{"a", 1}}), obj({{"b", 1}}), false},
      {"one member more", obj({{"a", 1}}), obj({{"a", 1}, {"b", 1}}), false},
      {"empty and not", Object(), obj({{"a", nullptr}}), false},
      {"nested differ", obj({{"a", Value::object({{"x", 1}})}}), obj({{"a", Value::object({{"x", 2}})}}), false},
      {"nested equal", obj({{"a", Value::object({{"y", 2}, {"x", 1}})}}), obj({{"a", Value::object({{"x", 1}, {"y", 2}})}}),
       true},
  };
  for (const Case& c : cases) {
    // Comparing in both directions catches an equality that looks at the members of one side
    // alone, as in the row where b has one member more.
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    EXPECT_EQ(c.b == c.a, c.equal) << c.what;
    EXPECT_EQ(Value(c.a) == Value(c.b), c.equal) << c.what;
  }
}

TEST(ObjectMembers, ErasingAndReplacingKeepTheRestInOrder) {
  Object o(std::vector<Object::value_type>{{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}});
  EXPECT_EQ(o.erase("c"), 1u);
  EXPECT_EQ(o.erase("c"), 0u);
  EXPECT_EQ(o.erase("zz"), 0u);
  EXPECT_EQ(members_text(o), "a=1;b=2;d=4;e=5;");
  // Erasing by position returns the member after it.
  auto next = o.erase(o.find("a"));
  ASSERT_NE(next, o.end());
  EXPECT_EQ(next->first, "b");
  // Erasing the last member returns the end of the object as it is after the erase, which is why
  // it is compared with a fresh o.end().
  const auto after_last = o.erase(o.find("e"));
  EXPECT_EQ(after_last, o.end());
  EXPECT_EQ(members_text(o), "b=2;d=4;");
  // A replaced member keeps its place; an added one goes where its key sorts.
  auto [replaced, added] = o.insert_or_assign("d", Value("four"));
  EXPECT_FALSE(added);
  EXPECT_EQ(replaced, Value("four"));
  auto [inserted, added_c] = o.insert_or_assign("c", 3);
  EXPECT_TRUE(added_c);
  EXPECT_EQ(&inserted, o.get("c"));
  EXPECT_EQ(members_text(o), "b=2;c=3;d=\"four\";");

  Object many(std::vector<Object::value_type>{{"k1", 1}, {"k2", 2}, {"k3", 3}, {"k4", 4}, {"k5", 5}});
  // Removes the members with odd values, k1, k3 and k5, and returns how many went. A value without
  // an unsigned reading would count as 0 and stay.
  const size_t gone = erase_if(many, [](const Object::value_type& m) { return m.second.as_u64().value_or(0) % 2 == 1; });
  EXPECT_EQ(gone, 3u);
  EXPECT_EQ(members_text(many), "k2=2;k4=4;");
  EXPECT_EQ(erase_if(many, [](const auto&) { return false; }), 0u);
  many.clear();
  EXPECT_TRUE(many.empty());
  many.insert_or_assign("again", true);
  EXPECT_EQ(members_text(many), "again=true;");
}

TEST(ObjectMembers, ValuesChangeThroughIterationAndLookup) {
  Object o(std::vector<Object::value_type>{{"a", 1}, {"b", Value::object({{"x", 1}})}, {"c", 3}});
  // The values are changed in place while the keys are just read, so the key order holds
  // throughout the loop.
  for (auto&& [key, value] : o) {
    if (value.is_object()) value.set("y", 2);
    else value = Value(key + "!");
  }
  EXPECT_EQ(members_text(o), R"(a="a!";b={"x":1,"y":2};c="c!";)");
  o.find("c")->second = Value(nullptr);
  *o.get("a") = Value(false);
  EXPECT_EQ(members_text(o), R"(a=false;b={"x":1,"y":2};c=null;)");
  // Replacing a value does not move the members: pointers to them stay.
  const Value* b = o.get("b");
  // "a" is already present, so this replaces its value. The pointer check covers replacement only,
  // not the adding of a new key.
  o.insert_or_assign("a", 5);
  EXPECT_EQ(o.get("b"), b);
}

TEST(ObjectMembers, LargeObjectsInAnyOrder) {
  // Keys whose text order is not their number order ("10" before "9").
  constexpr int N = 5000;
  std::vector<int> order(N);
  for (int k = 0; k < N; ++k) order[k] = k;
  // The fixed seed makes a failing order come back on the next run with the same standard library.
  std::shuffle(order.begin(), order.end(), std::mt19937(7));

  std::vector<Object::value_type> list;
  Object by_set;
  std::string text = "{";
  for (int k : order) {
    list.emplace_back(std::to_string(k), k);
    by_set.insert_or_assign(std::to_string(k), k);
    if (text.size() > 1) text += ",";
    text += "\"" + std::to_string(k) + "\":" + std::to_string(k);
  }
  // Every key once more at the end, so the repeats must win.
  for (int k = 0; k < N; k += 3) {
    // Multiples of three come a second time with the value negated, so 6667 entries must shrink to
    // 5000 members. For k = 0 the repeat carries the same value, 0.
    list.emplace_back(std::to_string(k), -k);
    text += ",\"" + std::to_string(k) + "\":" + std::to_string(-k);
  }
  text += "}";
  const Object bulk(std::move(list));
  auto read = parse(text);
  ASSERT_TRUE(read.has_value());
  // Brings the object built one by one to the same state as the other two, here by replacing
  // members that are already stored.
  for (int k = 0; k < N; k += 3) by_set.insert_or_assign(std::to_string(k), -k);

  for (const Object* o : std::initializer_list<const Object*>{&bulk, &by_set, read->as_object()}) {
    ASSERT_EQ(o->size(), size_t{N});
    // A sorted check with < lets equal neighbours through, so the search for adjacent equal keys
    // completes it: together they prove strictly ascending keys.
    EXPECT_TRUE(std::is_sorted(o->begin(), o->end(), [](const auto& a, const auto& b) { return a.first < b.first; }));
    EXPECT_EQ(std::adjacent_find(o->begin(), o->end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
              o->end());
    for (int k = 0; k < N; ++k) {
      const Value* v = o->get(std::to_string(k));
      ASSERT_NE(v, nullptr) << k;
      // Key "3" must hold -3 from the repeat, while key "4" holds its first and only value, 4.
      EXPECT_EQ(*v, Value(k % 3 == 0 ? -k : k)) << k;
    }
  }
  EXPECT_EQ(bulk, by_set);
  EXPECT_EQ(bulk, *read->as_object());
}

TEST(ObjectMembers, MovedAndCopiedObjectsStandAlone) {
  const std::string long_key(40, 'k');
  Object a(std::vector<Object::value_type>{{long_key, "v"}, {"n", Value::array({1, 2})}});
  // Kept to show that moving the object hands over its member storage: the address must be the
  // same when looked up through b.
  const Value* member = a.get("n");
  Object b = std::move(a);
  // The moved-to object owns the very same members; the moved-from one is
  // empty and usable.
  EXPECT_EQ(b.get("n"), member);
  EXPECT_TRUE(a.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(a.get("n"), nullptr);
  a.insert_or_assign("fresh", 1);
  EXPECT_EQ(members_text(a), "fresh=1;");
  EXPECT_EQ(members_text(b), long_key + "=\"v\";n=[1,2];");

  Object c = b;
  // Changes and erases in the copy; b is checked next because shared storage would let these
  // changes show there.
  c.insert_or_assign("n", 0);
  c.erase(long_key);
  EXPECT_EQ(members_text(b), long_key + "=\"v\";n=[1,2];");
  EXPECT_EQ(members_text(c), "n=0;");
  // b still holds two members here, so move assignment has to drop them and not merge them with
  // those of c. The copy assignment below likewise replaces what b holds.
  b = std::move(c);
  EXPECT_EQ(members_text(b), "n=0;");
  b = a;
  EXPECT_EQ(b, a);

  // Values holding objects move and copy the same way.
  Value v = Value::object({{"x", Value::object({{"y", 1}})}});
  // The nested value must keep its address when the outer value moves, so the move may not rebuild
  // the tree.
  const Value* inner = v.get("x");
  Value w = std::move(v);
  EXPECT_EQ(w.get("x"), inner);
  EXPECT_EQ(w.to_compact(), R"({"x":{"y":1}})");
}

}  // namespace
}  // namespace brivel::json
