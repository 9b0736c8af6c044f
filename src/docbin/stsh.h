#pragma once
// The font table and the style sheet of a Word 97-2003 file, as stored in
// its table stream. Both are read leniently: a damaged table gives fewer
// fonts, empty style slots or empty names, never an error, except a style
// sheet that lies outside the table stream.

#include "docbin/error.h"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace brivel::docbin::stsh {

/// Caps on what the tables may hold.
inline constexpr size_t MAX_FONTS = 1024;
inline constexpr size_t MAX_FONT_NAME_UNITS = 64;
inline constexpr size_t MAX_STYLES = 4096;
inline constexpr size_t MAX_STYLE_NAME_UNITS = 256;
/// A style index that names no style.
inline constexpr uint16_t NO_STYLE = 0xFFF;

/// One style slot as stored; the slot's index is its style index.
struct RawStyle {
  /// Empty for an empty slot.
  std::string name;
  uint16_t base = 0;
  /// 1 paragraph, 2 character, 3 table, 4 numbering; 0 for an empty slot.
  uint8_t kind = 0;
  /// Paragraph modifiers (paragraph styles only), without the leading style index.
  std::vector<uint8_t> para;
  /// Character modifiers.
  std::vector<uint8_t> chr;

  friend bool operator==(const RawStyle&, const RawStyle&) = default;
};

/// The font names of the font table at `fc`, `lcb` bytes long, in order;
/// empty when the table lies outside `table`.
std::vector<std::string> fonts(std::span<const uint8_t> table, uint32_t fc, uint32_t lcb);

/// The style slots of the style sheet at `fc`, `lcb` bytes long. Fails only
/// when it lies outside `table`.
[[nodiscard]] std::expected<std::vector<RawStyle>, DocbinError> parse(std::span<const uint8_t> table, uint32_t fc,
                                                                      uint32_t lcb);

}  // namespace brivel::docbin::stsh
