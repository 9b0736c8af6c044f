#pragma once
// Checking a record kept in a pretty and a compact file: it must read from
// every source into the expected record and write back byte for byte.

#include "json/codec.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::doc::test_support {

template <typename T>
void expect_round_trip(const std::string& pretty, const std::string& compact, const T& expected) {
  auto from_pretty = json::from_text<T>(pretty);
  ASSERT_TRUE(from_pretty) << from_pretty.error().to_string();
  EXPECT_EQ(*from_pretty, expected);
  EXPECT_EQ(json::to_pretty(*from_pretty), pretty);
  EXPECT_EQ(json::to_compact(*from_pretty), compact);

  auto from_compact = json::from_text<T>(compact);
  ASSERT_TRUE(from_compact) << from_compact.error().to_string();
  EXPECT_EQ(*from_compact, expected);
  EXPECT_EQ(json::to_compact(*from_compact), compact);
  EXPECT_EQ(json::to_pretty(*from_compact), pretty);

  json::Reader reader(pretty);
  auto content = reader.parse_content();
  ASSERT_TRUE(content) << content.error().to_string();
  auto from_content = json::from_content<T>(*content);
  ASSERT_TRUE(from_content) << from_content.error().to_string();
  EXPECT_EQ(*from_content, expected);

  auto parsed = json::parse(pretty);
  ASSERT_TRUE(parsed) << parsed.error().to_string();
  auto from_value = json::from_value<T>(*parsed);
  ASSERT_TRUE(from_value) << from_value.error().to_string();
  EXPECT_EQ(*from_value, expected);
  // The value form built from the record reads back too (it holds each
  // float as its exact double, so it is not the parsed text's decimal).
  auto from_built = json::from_value<T>(json::to_value(expected));
  ASSERT_TRUE(from_built) << from_built.error().to_string();
  EXPECT_EQ(*from_built, expected);
}

}  // namespace brivel::doc::test_support
