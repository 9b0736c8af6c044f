#include "json/reader.h"

#include <gtest/gtest.h>

namespace brivel::json {
namespace {

TEST(Reader, Smoke) {
  auto v = parse(R"({"b": [1, -2, 3.5, true, null, "x"]})");
  ASSERT_TRUE(v.has_value()) << v.error().to_string();
  EXPECT_EQ(v->to_compact(), R"({"b":[1,-2,3.5,true,null,"x"]})");
}

}  // namespace
}  // namespace brivel::json
