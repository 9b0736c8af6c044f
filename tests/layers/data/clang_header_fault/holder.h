#pragma once
// A fault g++ 12 accepts and clang refuses, planted for the clang check: a
// header that is not self-contained. Its template's local vector does not
// depend on the template's parameters, so clang needs the vector's
// destructor, and Item complete, where the template is defined; g++ only
// where the template is used. A source that includes item.h first (or
// after it: clang looks again at the end of the unit) compiles under both;
// this header alone, or first in a source that never completes Item, does
// not under clang. The check must report this header; it is never built.
#include <cstddef>
#include <vector>

struct Item;

struct Holder {
  template <typename It>
  void assign(It first, It last) {
    std::vector<Item> items(first, last);
    count = items.size();
  }
  size_t count = 0;
};
