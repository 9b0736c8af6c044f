/*
 * Holds OptBox to the behaviour of std::optional while it takes only one pointer of space. The
 * tests walk a box through its set and unset states, through copies and moves, then run the same
 * pairs of values through std::optional and the box and expect equal answers. Each test builds its
 * own boxes, so their order does not matter.
 */
#include "base/opt_box.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using brivel::OptBox;
using brivel::OptString;

TEST(OptBox, BehavesLikeAnOptional) {
  OptString s;
  EXPECT_FALSE(s.has_value());
  EXPECT_FALSE(s);
  EXPECT_EQ(s, std::nullopt);
  EXPECT_EQ(s.value_or("fallback"), "fallback");
  EXPECT_THROW((void)s.value(), std::bad_optional_access);

  s = "Arial";
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, "Arial");
  EXPECT_EQ(s->size(), 5u);
  EXPECT_EQ(s, "Arial");
  EXPECT_NE(s, "Aptos");
  EXPECT_NE(s, std::nullopt);
  EXPECT_EQ(s.value_or("fallback"), "Arial");

  // Assigning into a present value reuses it; emplace and reset replace it.
  const std::string* before = &*s;
  s = std::string(40, 'x');
  // The same address shows that the string object itself was kept while its contents changed. The
  // pointer is not used after the emplace below, which replaces that object.
  EXPECT_EQ(&*s, before);
  EXPECT_EQ(s->size(), 40u);
  s.emplace(3, 'y');
  EXPECT_EQ(*s, "yyy");
  s = std::nullopt;
  EXPECT_FALSE(s);
  s.emplace("z");
  s.reset();
  EXPECT_FALSE(s);
}

TEST(OptBox, CopiesDeeplyAndMovesOut) {
  OptString a = std::string("heading");
  OptString b = a;
  ASSERT_TRUE(b);
  EXPECT_NE(&*a, &*b);
  *b += " 2";
  EXPECT_EQ(*a, "heading");
  EXPECT_EQ(*b, "heading 2");

  b = a;  // copy over a present value
  EXPECT_EQ(b, a);
  OptString empty;
  b = empty;  // copy of an unset value unsets
  EXPECT_FALSE(b);
  b = b;  // self-assignment keeps it
  EXPECT_FALSE(b);
  a = a;
  EXPECT_EQ(*a, "heading");

  OptString c = std::move(a);
  EXPECT_EQ(*c, "heading");
  // Here the box differs from std::optional, which still holds a value after being moved from.
  EXPECT_FALSE(a);  // NOLINT: a moved-from box is empty
  std::vector<OptString> list(3);
  list[1] = "x";
  std::vector<OptString> copy = list;
  EXPECT_EQ(copy, list);
}

TEST(OptBox, ComparesAndConvertsWithStdOptional) {
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
      {std::nullopt, std::nullopt}, {std::nullopt, "a"}, {"a", std::nullopt}, {"a", "a"}, {"a", "b"}, {"", std::nullopt}};
  for (const auto& [x, y] : cases) {
    const OptString bx = x;
    const OptString by = y;
    EXPECT_EQ(bx == by, x == y);
    EXPECT_EQ(bx == y, x == y);
    EXPECT_EQ(bx.to_optional(), x);
    EXPECT_EQ(static_cast<std::optional<std::string>>(bx), x);
    // Starting from a set value gives the unset cases something to clear.
    OptString assigned = "old";
    assigned = y;
    EXPECT_EQ(assigned, by);
  }
  // An empty string is a set value, not an unset one.
  const OptString set_empty = std::string();
  EXPECT_TRUE(set_empty);
  EXPECT_NE(set_empty, OptString());
}

TEST(OptBox, TakesOnePointer) {
  struct Large {
    char bytes[400] = {};
    bool operator==(const Large&) const = default;
  };
  static_assert(sizeof(OptBox<Large>) == sizeof(void*));
  static_assert(sizeof(OptString) == sizeof(void*));
  OptBox<Large> l;
  // Index 399 is the last of the 400 bytes, so a copy that stopped early would lose the 7.
  l.emplace().bytes[399] = 7;
  const OptBox<Large> copy = l;
  EXPECT_EQ(copy->bytes[399], 7);
  EXPECT_EQ(copy, l);
}

}  // namespace
