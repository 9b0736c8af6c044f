/*
 * Reads the piece table once into three arrays (boundaries, piece descriptors, modifier lists) and
 * then answers lookups on them without changing them. Boundaries k and k + 1 enclose piece k, so
 * there is one more boundary than pieces. Each lookup by CP starts with a binary search over the
 * boundaries, which is why parse keeps them from decreasing.
 */
#include "docbin/piece.h"

#include "base/bytes.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace brivel::docbin {
namespace {

// Windows-1252 from 0x80 to 0x9F; the undefined five keep their value.
constexpr std::array<char16_t, 32> CP1252_HIGH = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr uint8_t CLX_PRC = 1;
constexpr uint8_t CLX_PCDT = 2;

}  // namespace

char32_t from_cp1252(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) return CP1252_HIGH[byte - 0x80];
  return byte;
}

// Steps over Prc items until the first Pcdt, which ends the read; what follows it in the Clx is
// ignored.
std::expected<PieceTable, DocbinError> PieceTable::parse(std::span<const uint8_t> table, uint32_t fc, uint32_t lcb) {
  if (lcb == 0) return std::unexpected(DocbinError::malformed("empty Clx"));
  // The sum is taken in 64 bits, so a large fc and lcb cannot wrap around and pass.
  if (uint64_t{fc} + lcb > table.size())
    return std::unexpected(DocbinError::malformed(::fmt::format("Clx at {}+{} is outside the Table stream", fc, lcb)));
  const std::span<const uint8_t> clx = table.subspan(fc, lcb);
  PieceTable out;
  uint64_t p = 0;
  while (true) {
    if (p >= clx.size()) return std::unexpected(DocbinError::malformed("Clx ends before the Pcdt"));
    const uint8_t type = clx[p];
    if (type == CLX_PRC) {
      if (p + 3 > lcb) return std::unexpected(DocbinError::malformed("truncated Prc"));
      ByteReader c(clx, Endian::Little, p + 1);
      const uint16_t size = *c.u16();
      const uint64_t end = p + 3 + size;
      // Past MAX_PRCS the lists are skipped but the walk goes on; the kept ones keep their
      // indices.
      if (end <= lcb && out.m_prcs.size() < MAX_PRCS) {
        const auto bytes = clx.subspan(p + 3, size);
        out.m_prcs.emplace_back(bytes.begin(), bytes.end());
      }
      p = end;
      if (p >= lcb) return std::unexpected(DocbinError::malformed("Clx ends before the Pcdt"));
      continue;
    }
    if (type != CLX_PCDT) return std::unexpected(DocbinError::malformed(::fmt::format("unexpected Clx item 0x{:02X}", type)));
    if (p + 5 > lcb) return std::unexpected(DocbinError::malformed("truncated Pcdt"));
    ByteReader c(clx, Endian::Little, p + 1);
    const uint32_t m = *c.u32();
    if (p + 5 + m > lcb) return std::unexpected(DocbinError::malformed("PlcPcd is outside the Clx"));
    // n pieces take n + 1 boundaries of 4 bytes and n descriptors of 8, so 28 bytes hold 2 pieces.
    if (m < 4 || (m - 4) % 12 != 0) return std::unexpected(DocbinError::malformed(::fmt::format("PlcPcd is {} bytes", m)));
    const size_t n = (m - 4) / 12;
    if (n > MAX_PIECES) return std::unexpected(DocbinError::limit(::fmt::format("piece table has {} pieces", n)));
    out.m_cps.reserve(n + 1);
    out.m_pieces.reserve(n);
    for (size_t k = 0; k <= n; ++k) {
      const uint32_t cp = *c.u32();
      // A smaller boundary is raised to the one before, so the list never decreases.
      out.m_cps.push_back(k == 0 ? cp : std::max(cp, out.m_cps.back()));
    }
    for (size_t k = 0; k < n; ++k) {
      const auto [head, stored, prm] = *c.fields<uint16_t, uint32_t, uint16_t>();
      (void)head;
      // A stored 0x40000800 becomes offset 0x800 with compressed set, so its text starts at byte
      // 0x400.
      out.m_pieces.push_back(Pcd{stored & 0x3FFFFFFFu, (stored & 0x40000000u) != 0, prm});
    }
    return out;
  }
}

// With boundaries 0, 5, 5, 9 and x = 5 this gives 3, so callers land on piece 2 and pass over the
// empty piece 1.
size_t PieceTable::boundaries_at_or_below(uint32_t x) const {
  return static_cast<size_t>(std::upper_bound(m_cps.begin(), m_cps.end(), x) - m_cps.begin());
}

std::optional<size_t> PieceTable::piece_of(uint32_t x) const {
  const size_t k = boundaries_at_or_below(x);
  if (k == 0 || k - 1 >= m_pieces.size()) return std::nullopt;
  return k - 1;
}

CharAt PieceTable::char_at(std::span<const uint8_t> word, uint32_t x) const {
  const size_t k = boundaries_at_or_below(x);
  CharAt none;
  // The first boundary above x, so a caller can jump over a gap or an unreadable piece instead of
  // trying each CP.
  none.next = k < m_cps.size() ? m_cps[k] : NO_CP;
  if (k == 0) return none;
  if (k - 1 >= m_pieces.size()) return CharAt{};
  const Pcd& piece = m_pieces[k - 1];
  const uint64_t delta = uint64_t{x} - m_cps[k - 1];
  if (piece.compressed) {
    const uint64_t at = uint64_t{piece.file_offset / 2} + delta;
    if (at >= word.size()) return none;
    return CharAt{true, from_cp1252(word[at]), 1, 0, k - 1};
  }
  const uint64_t at = uint64_t{piece.file_offset} + 2 * delta;
  if (at + 2 > word.size()) return none;
  const char16_t unit = static_cast<char16_t>(word[at] | (word[at + 1] << 8));
  // The low half must lie in the same piece and inside the stream. D83D DE00 gives 0x10000 +
  // 0xF400 + 0x200 = 0x1F600, covering two CPs.
  if (unit >= 0xD800 && unit <= 0xDBFF && uint64_t{x} + 1 < m_cps[k] && at + 4 <= word.size()) {
    const char16_t low = static_cast<char16_t>(word[at + 2] | (word[at + 3] << 8));
    if (low >= 0xDC00 && low <= 0xDFFF)
      return CharAt{true, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{low} - 0xDC00), 2, 0, k - 1};
  }
  // Half a pair alone reads as U+FFFD, also when x is the second CP of a valid pair.
  if (unit >= 0xD800 && unit <= 0xDFFF) return CharAt{true, 0xFFFD, 1, 0, k - 1};
  return CharAt{true, unit, 1, 0, k - 1};
}

std::optional<uint32_t> PieceTable::fc_of_cp(uint32_t x) const {
  const auto piece = piece_of(x);
  if (!piece) return std::nullopt;
  return fc_in_piece(*piece, x);
}

// Only the lower bound of x is checked, so the piece's end boundary gives the offset just past its
// text.
std::optional<uint32_t> PieceTable::fc_in_piece(size_t piece, uint32_t x) const {
  if (piece >= m_pieces.size() || x < m_cps[piece]) return std::nullopt;
  const uint64_t delta = uint64_t{x} - m_cps[piece];
  if (delta >= 0x80000000u) return std::nullopt;
  const Pcd& pcd = m_pieces[piece];
  const uint64_t fc = uint64_t{pcd.file_offset} + 2 * delta;
  if (fc > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<uint32_t>(pcd.compressed ? fc >> 1 : fc);
}

PiecePrm PieceTable::piece_prm(uint32_t x) const {
  const auto piece = piece_of(x);
  if (!piece) return {};
  const uint16_t prm = m_pieces[*piece].prm;
  PiecePrm out;
  // The low bit picks the form: 0x0005 names list 2, 0x0112 is modifier 9 with value 1. The list
  // pointer refers into this table and is valid only as long as it.
  if (prm & 1) {
    out.kind = PiecePrm::Kind::List;
    const size_t index = prm >> 1;
    if (index < m_prcs.size()) out.grpprl = &m_prcs[index];
  } else if ((prm & 0xFF) != 0) {
    out.kind = PiecePrm::Kind::Short;
    out.isprm = static_cast<uint8_t>((prm >> 1) & 0x7F);
    out.value = static_cast<uint8_t>(prm >> 8);
  }
  return out;
}

}  // namespace brivel::docbin
