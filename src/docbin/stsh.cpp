/*
 * Decodes two length-prefixed tables from the table stream into font names and raw style slots.
 * Both walks advance by the stored entry sizes, clip an entry that the table's end cuts short, and
 * keep a place for entries they cannot use, because other structures refer to them by index.
 * `utf16_text` serves both, with a zero unit ending font names but not style names. The modifier
 * lists of a style are copied out undecoded, so the result does not depend on the input bytes
 * staying alive.
 */
#include "docbin/stsh.h"

#include "base/bytes.h"
#include "docbin/piece.h"
#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::docbin::stsh {
namespace {

constexpr size_t FFN_FIXED = 39;
constexpr uint16_t EXTENDED = 0xFFFF;

uint16_t u16_at(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// UTF-16LE units to UTF-8, stopping at a zero unit or after `max` units;
// an unpaired surrogate becomes U+FFFD.
std::string utf16_text(std::span<const uint8_t> bytes, size_t max, bool stop_at_zero) {
  std::string out;
  const size_t units = std::min(bytes.size() / 2, max);
  for (size_t k = 0; k < units; ++k) {
    const char16_t unit = u16_at(bytes, 2 * k);
    if (unit == 0 && stop_at_zero) break;
    char32_t c = unit;
    // A pair counts only if its second half lies within the limit: D83D DE00 becomes U+1F600, but
    // a pair cut by `max` becomes one replacement character.
    if (unit >= 0xD800 && unit <= 0xDBFF && k + 1 < units) {
      const char16_t low = u16_at(bytes, 2 * k + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{low} - 0xDC00);
        ++k;
      } else {
        // Only the high half is consumed; the next unit is read again on its own.
        c = unicode::REPLACEMENT_CHARACTER;
      }
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      c = unicode::REPLACEMENT_CHARACTER;
    }
    unicode::append_utf8(out, c);
  }
  return out;
}

// True for an empty string too, which is why the caller tests for that first.
bool only_controls(const std::string& name) {
  return std::ranges::all_of(name, [](char ch) {
    const auto b = static_cast<unsigned char>(ch);
    return b < 32 || b == 127;
  });
}

// A font name: UTF-16 after the fixed part, or, when that reads as control
// characters only, the same bytes as Windows-1252 (some writers store
// single-byte names there).
std::string font_name(std::span<const uint8_t> entry) {
  if (entry.size() <= FFN_FIXED) return {};
  const auto rest = entry.subspan(FFN_FIXED);
  std::string name = utf16_text(rest.first(rest.size() & ~size_t{1}), MAX_FONT_NAME_UNITS, true);
  if (name.empty() || !only_controls(name)) return name;
  std::string single;
  for (size_t k = 0; k < rest.size() && k < MAX_FONT_NAME_UNITS && rest[k] != 0; ++k)
    unicode::append_utf8(single, from_cp1252(rest[k]));
  return single;
}

}  // namespace

std::vector<std::string> fonts(std::span<const uint8_t> table, uint32_t fc, uint32_t lcb) {
  std::vector<std::string> out;
  if (uint64_t{fc} + lcb > table.size() || lcb < 2) return out;
  const auto bytes = table.subspan(fc, lcb);
  // A first word of 0xFFFF selects the wider layout: count at 2, extra size at 4, entries from 6,
  // and two-byte lengths counted in 16-bit units. Otherwise the count is at 0, the extra size at
  // 2, entries start at 4 and lengths are single bytes.
  const bool extended = u16_at(bytes, 0) == EXTENDED;
  if (extended && lcb < 4) return out;
  const size_t count = extended ? u16_at(bytes, 2) : u16_at(bytes, 0);
  const size_t extra_at = extended ? 4 : 2;
  const size_t extra = lcb >= extra_at + 2 ? u16_at(bytes, extra_at) : 0;
  size_t pos = extended ? 6 : 4;
  const size_t length_size = extended ? 2 : 1;
  for (size_t k = 0; k < std::min(count, MAX_FONTS); ++k) {
    if (pos + length_size > bytes.size()) break;
    const size_t stored = extended ? 2 * size_t{u16_at(bytes, pos)} : size_t{bytes[pos]};
    pos += length_size;
    // The checks before this keep `pos` within the table, so the subtraction cannot wrap.
    const size_t clipped = std::min(stored, bytes.size() - pos);
    out.push_back(font_name(bytes.subspan(pos, clipped)));
    // Moves by the stored length, not the clipped one, so an entry that overran ends the loop.
    pos += stored + extra;
    if (pos > bytes.size()) break;
  }
  return out;
}

std::expected<std::vector<RawStyle>, DocbinError> parse(std::span<const uint8_t> table, uint32_t fc, uint32_t lcb) {
  if (uint64_t{fc} + lcb > table.size()) return std::unexpected(DocbinError::malformed("STSH outside the Table stream"));
  std::vector<RawStyle> out;
  const auto bytes = table.subspan(fc, lcb);
  if (lcb < 4) return out;
  const size_t header = u16_at(bytes, 0);
  const size_t cstd = u16_at(bytes, 2);
  // The header size does not count its own two bytes: a header of 18 puts the first style at 20.
  // At least 4 is required so that the word at offset 4 can be read.
  if (header < 4 || lcb < header + 2 || cstd == 0) return out;
  const size_t base_size = u16_at(bytes, 4) == 18 ? 18 : 10;
  size_t pos = 2 + header;
  const size_t slots = std::min(cstd, MAX_STYLES);
  // Each slot takes two bytes or more, so the remaining bytes bound the reservation however large
  // the stored count is.
  out.reserve(std::min(slots, (bytes.size() - pos) / 2 + 1));
  while (out.size() < slots && bytes.size() - pos >= 2) {
    const size_t cb = u16_at(bytes, pos);
    const size_t avail = std::min(cb + 2, bytes.size() - pos);
    const auto entry = bytes.subspan(pos, avail);
    pos += avail;
    RawStyle style;
    const size_t v = cb >= 2 ? cb - 2 : 0;
    // An empty slot is still pushed to keep later indexes right. The second test drops an entry
    // cut off inside its fixed part, and so covers the fixed-offset reads below.
    if (cb == 0 || avail < std::min(v, base_size) + 2) {
      out.push_back(std::move(style));
      continue;
    }
    const auto std_bytes = entry.subspan(2);
    style.kind = 1;
    style.base = NO_STYLE;
    size_t blocks = 0;
    if (v >= 3) style.kind = std_bytes[2] & 0x0F;
    // Kind and base share one word: 0xFFF1 is kind 1 with base 0xFFF, which is NO_STYLE.
    if (v >= 4) style.base = u16_at(std_bytes, 2) >> 4;
    if (v >= 6) blocks = std::min<size_t>(std_bytes[4] & 0x0F, 3);
    // Kind 0 is reserved for empty slots, so a filled slot must not keep it.
    if (style.kind == 0) style.kind = 1;
    size_t at = std_bytes.size();
    if (std_bytes.size() >= base_size + 2) {
      const size_t cch = u16_at(std_bytes, base_size);
      const size_t units = std::min(cch, MAX_STYLE_NAME_UNITS);
      if (base_size + 2 + 2 * units <= std_bytes.size())
        style.name = utf16_text(std_bytes.subspan(base_size + 2, 2 * units), units, false);
      // Skips the full stored name and its two-byte terminator, even if the name was clipped: base
      // size 10 and 6 units lead to 26.
      at = base_size + 2 + 2 * cch + 2;
    }
    std::vector<std::span<const uint8_t>> found;
    for (size_t b = 0; b < blocks; ++b) {
      if (at + 2 > std_bytes.size()) break;
      const size_t length = u16_at(std_bytes, at);
      at += 2;
      if (length == 0 || at + length > std_bytes.size()) {
        // An unusable block keeps its place, since the position alone tells paragraph modifiers
        // from character modifiers below.
        found.emplace_back();
      } else {
        found.push_back(std_bytes.subspan(at, length));
      }
      // Blocks are padded to even length, so one of 5 bytes takes 6.
      at += length + (length & 1);
    }
    if (style.kind == 1) {
      // The first two bytes are the style index; a block with nothing after them leaves `para`
      // empty.
      if (!found.empty() && found[0].size() > 2) style.para.assign(found[0].begin() + 2, found[0].end());
      if (found.size() > 1) style.chr.assign(found[1].begin(), found[1].end());
    } else if (style.kind == 2) {
      if (!found.empty()) style.chr.assign(found[0].begin(), found[0].end());
    }
    out.push_back(std::move(style));
  }
  return out;
}

}  // namespace brivel::docbin::stsh
