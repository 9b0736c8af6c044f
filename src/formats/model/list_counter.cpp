#include "formats/model/list_counter.h"

#include "doc/style/number_words.h"

#include <algorithm>
#include <limits>

namespace brivel::formats::model {

std::string ListCounter::label(bool ordered, uint8_t level) {
  const size_t l = std::min<size_t>(level, 8);
  if (kinds[l] == ordered) {
    if (counts[l] < std::numeric_limits<uint32_t>::max()) counts[l] += 1;
  } else {
    kinds[l] = ordered;
    counts[l] = 1;
  }
  for (size_t deeper = l + 1; deeper < counts.size(); ++deeper) counts[deeper] = 0;
  const uint32_t n = counts[l];
  switch (level % 3) {
    case 0:
      return ordered ? std::to_string(n) + "." : "\u2022";
    case 1: {
      if (!ordered) return "\u25E6";
      // Letters repeat past "z." ("aa.", "bb.", …); the cap keeps a label
      // of a hostile count to 31 letters.
      const uint32_t k = std::min<uint32_t>(n - 1, 779);
      return std::string(k / 26 + 1, static_cast<char>('a' + k % 26)) + ".";
    }
    default:
      return ordered ? doc::section::roman(n) + "." : "\u25AA";
  }
}

}  // namespace brivel::formats::model
