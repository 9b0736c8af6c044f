#pragma once
// List definitions of a Word 97-2003 file.
//
// The table stream holds two tables: the list table (one 28-byte record per
// list, then the level records of every list one after another) and the
// list override table (one 16-byte record per list instance, then each
// instance's override data). A numbered paragraph names an instance by its
// 1-based position in the override table, so `parse` gives each instance
// the `Num` id of its position: the walk takes the paragraph's reference as
// the id without a lookup. An instance whose list is not found makes no
// `Num`, leaving a gap in the ids. Every read is checked against the stream
// in 64 bits, and the counts are capped below.

#include "doc/style/numbering.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace brivel::docbin::list {

/// The most lists and list instances read.
inline constexpr size_t MAX_LISTS = 2000;
/// The most level overrides of one instance.
inline constexpr size_t MAX_LEVEL_OVERRIDES = 9;
/// Number-text units kept per level.
inline constexpr size_t MAX_NUMBER_TEXT = 64;
/// The largest start number.
inline constexpr uint32_t MAX_START = 32767;

/// One level record as stored.
struct RawLvl {
  uint32_t start = 0;
  uint8_t format = 0;
  /// The low two bits of the flags byte.
  uint8_t align = 0;
  /// The flags byte: bit 2 legal numbering, bit 3 no restart.
  uint8_t flags = 0;
  /// 1-based positions of the level placeholders in the number text, 0 unused.
  std::array<uint8_t, 9> placeholders{};
  uint8_t follow = 0;
  std::vector<uint8_t> para;
  std::vector<uint8_t> chr;
  std::u16string number_text;
};

/// The level record at `pos` of `table` and the bytes it occupies; nothing
/// when it does not fit.
std::optional<std::pair<RawLvl, uint64_t>> parse_lvl(std::span<const uint8_t> table, uint64_t pos);

/// The model's level `index` (0 to 8) made from a stored one.
doc::Level level_of(const RawLvl& raw, uint32_t index, std::span<const std::string> fonts);

/// The lists of the file, from the table stream and the Fib's `entries`;
/// empty when there is no usable list table. Never fails.
doc::Numbering parse(std::span<const uint8_t> table, std::span<const uint32_t> entries,
                     std::span<const std::string> fonts);

}  // namespace brivel::docbin::list
