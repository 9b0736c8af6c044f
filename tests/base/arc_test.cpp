/*
 * Checks when handles share a value and when they part: Arc copies share until make_mut is called
 * on a shared one, while a Box copy has its own value from the start.
 */
#include "base/arc.h"
#include "base/box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel {
namespace {

TEST(Arc, CopySharesAndMakeMutUnsharesOnlyWhenShared) {
  Arc<std::vector<int>> a(std::vector<int>{1, 2, 3});
  Arc<std::vector<int>> b = a;
  EXPECT_TRUE((Arc<std::vector<int>>::ptr_eq(a, b)));
  EXPECT_EQ(a.use_count(), 2u);

  // Two handles hold the vector, so make_mut gives b its own copy first and the count seen by a
  // falls to 1.
  b.make_mut().push_back(4);
  EXPECT_FALSE((Arc<std::vector<int>>::ptr_eq(a, b)));
  EXPECT_EQ(a->size(), 3u);
  EXPECT_EQ(b->size(), 4u);
  EXPECT_EQ(a.use_count(), 1u);

  // A sole holder changes in place.
  const auto* before = b.get();
  b.make_mut().push_back(5);
  EXPECT_EQ(b.get(), before);
}

TEST(Arc, EqualityComparesValues) {
  Arc<std::string> a(std::string("x"));
  Arc<std::string> b(std::string("x"));
  Arc<std::string> c(std::string("y"));
  // These were built separately, so equality can't come from a shared pointer.
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
}

TEST(Box, CopiesDeeply) {
  Box<std::string> a(std::string("abc"));
  Box<std::string> b = a;
  *b += "d";
  EXPECT_EQ(*a, "abc");
  EXPECT_EQ(*b, "abcd");
  Box<std::string> c = std::move(b);
  EXPECT_EQ(*c, "abcd");
  b = a;  // a moved-from box can be assigned again
  EXPECT_EQ(*b, "abc");
}

}  // namespace
}  // namespace brivel
