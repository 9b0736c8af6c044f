#pragma once
// Our small OpenType readers' common ground: big-endian reads that never go
// out of bounds, tags, and the table directory of one face in font data (a
// single font or one face of a collection).
//
// Every read goes through the bounded ByteReader; the random-access helpers
// below give 0 for a value past the end, records read in sequence give
// nothing where the caller must know. Callers hold spans into font data that
// outlives them; nothing here copies table bytes.

#include "base/bytes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace brivel::fonts {

using Bytes = std::span<const uint8_t>;

/// A four-byte OpenType tag as one big-endian number ('OS/2' is 0x4F532F32).
constexpr uint32_t make_tag(std::string_view s) {
  uint32_t t = 0;
  for (size_t i = 0; i < 4; ++i) t = (t << 8) | (i < s.size() ? static_cast<uint8_t>(s[i]) : uint8_t{' '});
  return t;
}

namespace sfnt {

// Random access into a table whose trailing fields are optional: a value
// that lies past the end reads as 0. Records read in sequence go through
// ByteReader itself, which reports a short record.
inline ByteReader reader_at(Bytes b, size_t at) { return ByteReader(b, Endian::Big, at); }
inline uint8_t u8(Bytes b, size_t at) { return reader_at(b, at).u8().value_or(0); }
inline uint16_t u16(Bytes b, size_t at) { return reader_at(b, at).u16().value_or(0); }
inline int16_t i16(Bytes b, size_t at) { return static_cast<int16_t>(u16(b, at)); }
inline uint32_t u32(Bytes b, size_t at) { return reader_at(b, at).u32().value_or(0); }
/// True when `len` bytes starting at `at` lie inside `b`.
inline bool fits(Bytes b, size_t at, size_t len) { return reader_at(b, at).has(len); }
/// The `len` bytes at `at`, or an empty span when they don't lie inside `b`.
inline Bytes sub(Bytes b, size_t at, size_t len) { return reader_at(b, at).take(len).value_or(Bytes{}); }
/// The bytes from `at` to the end (empty when `at` is past the end).
inline Bytes from(Bytes b, size_t at) { return at <= b.size() ? b.subspan(at) : Bytes{}; }

/// The tag "ttcf" that starts a font collection.
inline constexpr uint32_t TTCF = make_tag("ttcf");

/// The face count of font data: none for data of 11 bytes or less; for a
/// collection the count in its header, or 0 when the data is shorter than the
/// offset list it claims; otherwise 1 when the table directory parses.
uint32_t face_count(Bytes data);

/// One entry of a table directory.
struct TableRecord {
  uint32_t tag = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
};

/// The table directory of one face. Opening checks that the directory lies
/// inside the data; a record whose table does not is treated as missing.
/// Nothing is allocated: glyph queries open a face on every call.
class Font {
 public:
  /// Opens the face at `index`: a single font opens only at index 0, a
  /// collection at an index below its face count. Nothing when the directory
  /// does not parse.
  static std::optional<Font> open(Bytes data, uint32_t index);

  /// The bytes of the first table with this tag (whose bytes lie inside the
  /// data), or nothing.
  std::optional<Bytes> table(uint32_t tag) const;
  /// The bytes of a table, or an empty span when the face has none.
  Bytes table_or_empty(uint32_t tag) const { return table(tag).value_or(Bytes{}); }
  Bytes data() const { return m_data; }

 private:
  Bytes m_data;
  size_t m_directory = 0;  // offset of the offset table
  size_t m_count = 0;      // number of table records
};

/// What the shaper needs beyond an open table directory: `head` (54 bytes),
/// `hhea` (36 bytes) and `maxp` (6 bytes) with at least one glyph.
bool shaper_accepts(const Font& font);

/// The number of glyphs (`maxp`), 0 when it is missing.
uint16_t glyph_count(const Font& font);

}  // namespace sfnt
}  // namespace brivel::fonts
