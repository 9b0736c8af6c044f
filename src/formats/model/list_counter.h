#pragma once
// ListCounter: the labels the text writers print before list items ("1.",
// "a.", "iii.", bullets), one counter per list level.

#include <array>
#include <cstdint>
#include <string>

namespace brivel::formats::model {

struct ListCounter {
  /// One counter per level 0-8.
  std::array<uint32_t, 9> counts{};
  /// The ordered flag last seen at each level.
  std::array<bool, 9> kinds{};

  /// The next label of a numbered (`ordered`) or bulleted item at `level`
  /// (above 8 counts as 8); restarts the level when its kind changed and
  /// clears the deeper counters. Level mod 3 picks the style: decimal,
  /// letters ("z." then "aa."), roman numerals; bullets •, ◦, ▪.
  std::string label(bool ordered, uint8_t level);
  /// All counters 0, all flags false.
  void reset() { *this = ListCounter{}; }
};

}  // namespace brivel::formats::model
