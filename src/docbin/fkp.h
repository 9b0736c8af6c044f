#pragma once
// Bins: where the character or paragraph formatting of a file offset is.
//
// Formatting is stored by file offset (FC) in formatted disk pages (FKPs)
// of 512 bytes in the WordDocument stream; a bin table in the table stream
// names the page that covers each range of FCs. `parse` reads a bin table;
// the lookups read one page and check every position in it against the
// page, so a damaged page gives no formatting rather than a wrong read.

#include "docbin/error.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace brivel::docbin {

/// The longest bin table accepted, in bytes (100,000 bins).
inline constexpr uint32_t MAX_BIN_TABLE_BYTES = 800'004;
inline constexpr size_t FKP_SIZE = 512;

/// A paragraph's style index and its modifiers.
struct Papx {
  uint16_t istd = 0;
  std::span<const uint8_t> grpprl;
};

/// A character lookup with the file offsets it holds for: every offset in
/// [from, to) gives the same modifiers.
struct ChpxRun {
  std::span<const uint8_t> grpprl;
  uint64_t from = 0;
  uint64_t to = 0;
};

class Bins {
 public:
  /// Reads the bin table at `fc`, `lcb` bytes long, of `table`. A table of
  /// the wrong size is empty rather than an error.
  [[nodiscard]] static std::expected<Bins, DocbinError> parse(std::span<const uint8_t> table, uint32_t fc,
                                                              uint32_t lcb);

  const std::vector<uint32_t>& fcs() const { return m_fcs; }
  const std::vector<uint32_t>& pages() const { return m_pages; }

  /// The character modifiers that apply at `fc` (empty when none does).
  std::span<const uint8_t> chpx(std::span<const uint8_t> word, uint32_t fc) const { return chpx_run(word, fc).grpprl; }
  /// The same, with the range of offsets that give the same answer, so that
  /// a walk through the text looks a page up once per run.
  ChpxRun chpx_run(std::span<const uint8_t> word, uint32_t fc) const;
  /// The paragraph style and modifiers that apply at `fc` (0 and empty when none does).
  Papx papx(std::span<const uint8_t> word, uint32_t fc) const;

 private:
  // The 512 bytes of the page covering `fc`, or nothing; `from` and `to`
  // receive the offsets its bin covers (or the gap around `fc`).
  std::span<const uint8_t> page(std::span<const uint8_t> word, uint32_t fc, uint64_t& from, uint64_t& to) const;

  std::vector<uint32_t> m_fcs;
  std::vector<uint32_t> m_pages;
};

}  // namespace brivel::docbin
