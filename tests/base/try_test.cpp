/*
 * Exercises TRY in a chain of functions returning std::expected, where the first failure ends the
 * sum early.
 */
#include "base/try.h"

#include <gtest/gtest.h>

#include <expected>
#include <string>

namespace {

std::expected<int, std::string> parse_digit(char c) {
  if (c < '0' || c > '9') return std::unexpected(std::string("not a digit: ") + c);
  return c - '0';
}

std::expected<void, std::string> check_small(int v) {
  if (v > 5) return std::unexpected(std::string("too big"));
  return {};
}

std::expected<int, std::string> sum_small(const char* text) {
  int total = 0;
  for (const char* p = text; *p; ++p) {
    // TRY yields the value or returns the error from sum_small; for "19" the 9 parses but fails
    // check_small, giving "too big".
    int v = TRY(parse_digit(*p));
    TRY(check_small(v));
    total += v;
  }
  return total;
}

TEST(Try, PropagatesFirstErrorAndUnwrapsValues) {
  EXPECT_EQ(sum_small("123").value(), 6);
  EXPECT_EQ(sum_small("1x3").error(), "not a digit: x");
  EXPECT_EQ(sum_small("19").error(), "too big");
}

}  // namespace
