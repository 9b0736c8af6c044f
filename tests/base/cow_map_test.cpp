// CowMap: copies share one map; reading never copies it; a change copies
// it only when it is shared, and never shows through another handle.
#include "base/cow_map.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace brivel {
namespace {

using Map = CowMap<int, std::string>;

Map three() { return Map{{1, "one"}, {2, "two"}, {3, "three"}}; }

TEST(CowMap, ReadingASharedMapNeverCopiesIt) {
  Map a = three();
  Map b = a;
  ASSERT_TRUE(Map::ptr_eq(a, b));
  // Every lookup, on const and non-const handles alike.
  EXPECT_EQ(b.size(), 3u);
  EXPECT_EQ(b.at(2), "two");
  EXPECT_TRUE(b.contains(3));
  EXPECT_EQ(b.count(4), 0u);
  EXPECT_EQ(b.find(1)->second, "one");
  EXPECT_EQ(b.lower_bound(2)->first, 2);
  EXPECT_EQ(b.upper_bound(2)->first, 3);
  EXPECT_EQ(b.rbegin()->first, 3);
  int keys = 0;
  for (const auto& [key, value] : b) keys += key;
  EXPECT_EQ(keys, 6);
  // Erasing what is not there changes nothing.
  EXPECT_EQ(b.erase(9), 0u);
  EXPECT_EQ(b.erase_if([](const auto&) { return false; }), 0u);
  EXPECT_TRUE(Map::ptr_eq(a, b));
  EXPECT_EQ(a.use_count(), 2u);
}

TEST(CowMap, AChangeNeverShowsThroughAnotherHandle) {
  struct Case {
    const char* name;
    void (*change)(Map&);
    std::map<int, std::string> expected;
  };
  const Case cases[] = {
      {"operator[]", [](Map& m) { m[2] = "TWO"; }, {{1, "one"}, {2, "TWO"}, {3, "three"}}},
      {"mut().at", [](Map& m) { m.mut().at(1) += "!"; }, {{1, "one!"}, {2, "two"}, {3, "three"}}},
      {"emplace", [](Map& m) { m.emplace(4, "four"); }, {{1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}}},
      {"insert_or_assign", [](Map& m) { m.insert_or_assign(3, "3"); }, {{1, "one"}, {2, "two"}, {3, "3"}}},
      {"erase", [](Map& m) { m.erase(2); }, {{1, "one"}, {3, "three"}}},
      {"erase_if", [](Map& m) { m.erase_if([](const auto& e) { return e.first != 2; }); }, {{2, "two"}}},
      {"erase_if everything", [](Map& m) { m.erase_if([](const auto&) { return true; }); }, {}},
      {"clear", [](Map& m) { m.clear(); }, {}},
      {"assign a map", [](Map& m) { m = std::map<int, std::string>{{7, "seven"}}; }, {{7, "seven"}}},
  };
  for (const Case& c : cases) {
    // Shared: the other handle keeps what it had.
    Map a = three();
    Map b = a;
    c.change(b);
    EXPECT_EQ(a, three()) << c.name;
    EXPECT_EQ(b.ro(), c.expected) << c.name;
    EXPECT_EQ(a.use_count(), 1u) << c.name;
    // Not shared: changed in place, the same result.
    Map alone = three();
    c.change(alone);
    EXPECT_EQ(alone.ro(), c.expected) << c.name;
    // A copy taken after the change sees it; changing that copy again
    // leaves the first alone.
    Map later = b;
    later[100] = "x";
    EXPECT_EQ(b.ro(), c.expected) << c.name;
    EXPECT_EQ(later.size(), c.expected.size() + 1) << c.name;
  }
}

TEST(CowMap, EmptyAndMovedFromHandlesAreEmptyMaps) {
  Map empty;
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty.begin(), empty.end());
  EXPECT_EQ(empty.use_count(), 0u);
  EXPECT_EQ(empty, Map{});
  Map a = three();
  Map b = std::move(a);
  EXPECT_TRUE(a.empty());  // NOLINT: a moved-from handle is an empty map
  EXPECT_EQ(b.size(), 3u);
  a[5] = "five";
  EXPECT_EQ(a.size(), 1u);
  EXPECT_EQ(b.size(), 3u);
  // Equal contents compare equal whether shared or not.
  EXPECT_EQ(three(), three());
  EXPECT_NE(three(), a);
}

}  // namespace
}  // namespace brivel
