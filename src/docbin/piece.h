#pragma once
// PieceTable: where each character position (CP) of the text lies in the
// WordDocument stream.
//
// The text of a Word 97-2003 file is a list of pieces; each covers a range
// of CPs whose characters are either 8-bit (Windows-1252) bytes or UTF-16
// units at a file offset, and carries a small property modifier (Prm) that
// applies to all of its characters. `parse` reads the table from the Clx of
// the table stream, checking every size against the Clx; the lookups after
// it never fail: a CP outside the pieces or text outside the stream simply
// has no character.

#include "docbin/error.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

namespace brivel::docbin {

/// The most pieces, and the most Prc modifier lists, a table may hold.
inline constexpr size_t MAX_PIECES = 1'000'000;
inline constexpr size_t MAX_PRCS = 1'000'000;
/// "No next position".
inline constexpr uint32_t NO_CP = 0xFFFFFFFF;

/// One piece descriptor as kept.
struct Pcd {
  /// Bits 0 to 29 of the stored offset.
  uint32_t file_offset = 0;
  /// 8-bit text, at file_offset / 2.
  bool compressed = false;
  uint16_t prm = 0;
};

/// A piece's property modifier, decoded.
struct PiecePrm {
  enum class Kind : uint8_t { None, Short, List };
  Kind kind = Kind::None;
  /// Short form: the index of the modifier and its one-byte value.
  uint8_t isprm = 0;
  uint8_t value = 0;
  /// List form: the modifier list it names (null when the index is outside the list).
  const std::vector<uint8_t>* grpprl = nullptr;
};

/// The character at a CP, or the next CP worth trying.
struct CharAt {
  bool found = false;
  char32_t c = 0;
  /// CPs the character covers: 1, or 2 for a surrogate pair.
  uint32_t covers = 1;
  /// When nothing was found: the next CP worth trying (NO_CP for none).
  uint32_t next = NO_CP;
  /// When found: the index of its piece.
  size_t piece = 0;
};

/// The Windows-1252 reading of a byte; the five bytes the code page leaves
/// undefined read as the C1 controls of the same value.
char32_t from_cp1252(uint8_t byte);

class PieceTable {
 public:
  /// Reads the Clx at `fc`, `lcb` bytes long, of `table`.
  [[nodiscard]] static std::expected<PieceTable, DocbinError> parse(std::span<const uint8_t> table, uint32_t fc,
                                                                    uint32_t lcb);

  /// The boundaries (one more than the pieces), never decreasing.
  const std::vector<uint32_t>& cps() const { return m_cps; }
  const std::vector<Pcd>& pieces() const { return m_pieces; }
  const std::vector<std::vector<uint8_t>>& prcs() const { return m_prcs; }
  /// The last boundary: the end of the text the table covers.
  uint32_t last_cp() const { return m_cps.empty() ? 0 : m_cps.back(); }

  /// The character at CP `x` read from `word`.
  CharAt char_at(std::span<const uint8_t> word, uint32_t x) const;
  /// The file offset of CP `x`; nothing when it lies in no piece or the
  /// offset would not fit in 32 bits.
  std::optional<uint32_t> fc_of_cp(uint32_t x) const;
  /// The same for a CP known to lie in piece `piece`.
  std::optional<uint32_t> fc_in_piece(size_t piece, uint32_t x) const;
  /// The modifier of the piece holding CP `x`.
  PiecePrm piece_prm(uint32_t x) const;
  /// The index of the piece holding CP `x`, or nothing.
  std::optional<size_t> piece_of(uint32_t x) const;

 private:
  // The number of boundaries at or below x.
  size_t boundaries_at_or_below(uint32_t x) const;

  std::vector<uint32_t> m_cps;
  std::vector<Pcd> m_pieces;
  std::vector<std::vector<uint8_t>> m_prcs;
};

}  // namespace brivel::docbin
