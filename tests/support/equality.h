#pragma once
// The skeleton of a record's equality test: each case edits two copies of a
// full value, and `==` and `!=` must both agree with the expected answer.
// A case that changes one field on one side shows the field is compared; a
// case that sets equal values two ways shows which spellings are the same.

#include <gtest/gtest.h>

#include <functional>
#include <span>

namespace brivel::test {

template <typename T>
struct EqualityCase {
  const char* what;
  std::function<void(T&)> a;
  std::function<void(T&)> b;
  bool equal;
};

/// Runs every case on copies of `base`.
template <typename T>
void expect_equality_cases(const T& base, std::span<const EqualityCase<T>> cases) {
  for (const auto& c : cases) {
    T a = base;
    T b = base;
    c.a(a);
    c.b(b);
    EXPECT_EQ(a == b, c.equal) << c.what;
    EXPECT_EQ(a != b, !c.equal) << c.what;
  }
}

}  // namespace brivel::test
