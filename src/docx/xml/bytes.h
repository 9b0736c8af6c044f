#pragma once
// Short byte strings compared in place, by words that stay inside both: a
// call to memcmp, or a loop over the bytes, costs more than a tag name.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace brivel::docx::xml {

/// The `Word` stored at `p` (any alignment).
template <typename Word>
Word word_at(const char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

/// Whether the `n` bytes at `a` and at `b` are the same.
inline bool same_bytes(const char* a, const char* b, size_t n) {
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8)
      if (word_at<uint64_t>(a + i) != word_at<uint64_t>(b + i)) return false;
    return word_at<uint64_t>(a + n - 8) == word_at<uint64_t>(b + n - 8);
  }
  if (n >= 4) return word_at<uint32_t>(a) == word_at<uint32_t>(b) && word_at<uint32_t>(a + n - 4) == word_at<uint32_t>(b + n - 4);
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

}  // namespace brivel::docx::xml
