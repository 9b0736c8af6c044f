/*
 * Finds the formatting stored for a file offset in two steps: `page` searches the bin offsets for
 * the 512-byte page that covers it, then `chpx_run` or `papx` searches the run starts at the front
 * of that page. Both walk the starts from the back and reach the run's data through an offset byte
 * that counts in units of two. The spans returned point into the stream passed in, which must
 * outlive them.
 */
#include "docbin/fkp.h"

#include "base/bytes.h"

#include <algorithm>
#include <fmt/format.h>

namespace brivel::docbin {
namespace {

constexpr size_t MAX_CHPX_RUNS = 101;
constexpr uint32_t MAX_PAGE_NUMBER = 0x7FFFFF;

uint32_t u32_at(std::span<const uint8_t> page, size_t at) {
  return static_cast<uint32_t>(page[at] | (page[at + 1] << 8) | (page[at + 2] << 16)) |
         (static_cast<uint32_t>(page[at + 3]) << 24);
}

}  // namespace

std::expected<Bins, DocbinError> Bins::parse(std::span<const uint8_t> table, uint32_t fc, uint32_t lcb) {
  Bins out;
  // A table of n bins holds n + 1 offsets and then n page numbers, 4 bytes each, so its length is
  // 8n + 4: 28 bytes make 3 bins with 4 offsets.
  if (lcb < 4 || (lcb - 4) % 8 != 0) return out;
  if (uint64_t{fc} + lcb > table.size()) return std::unexpected(DocbinError::malformed("bin table outside the Table stream"));
  const size_t n = (lcb - 4) / 8;
  if (lcb > MAX_BIN_TABLE_BYTES) return std::unexpected(DocbinError::limit(::fmt::format("bin table has {} entries", n)));
  ByteReader c(table, Endian::Little, fc);
  out.m_fcs.reserve(n + 1);
  out.m_pages.reserve(n);
  for (size_t k = 0; k <= n; ++k) out.m_fcs.push_back(*c.u32());
  for (size_t k = 0; k < n; ++k) out.m_pages.push_back(*c.u32() & 0x3FFFFF);
  return out;
}

std::span<const uint8_t> Bins::page(std::span<const uint8_t> word, uint32_t fc, uint64_t& from, uint64_t& to) const {
  from = 0;
  to = uint64_t{0xFFFFFFFF} + 1;
  if (m_pages.empty()) return {};
  if (fc < m_fcs.front()) {
    to = m_fcs.front();
    return {};
  }
  if (fc >= m_fcs.back()) {
    from = m_fcs.back();
    return {};
  }
  // Here front <= fc < back, so the bin and its successor both exist. With offsets 1024, 2048 and
  // 4096, offset 2048 falls in bin 1, which covers [2048, 4096).
  const size_t bin = static_cast<size_t>(std::upper_bound(m_fcs.begin(), m_fcs.end(), fc) - m_fcs.begin()) - 1;
  from = m_fcs[bin];
  to = m_fcs[bin + 1];
  const uint32_t number = m_pages[bin];
  if (number > MAX_PAGE_NUMBER) return {};
  const uint64_t start = uint64_t{number} * FKP_SIZE;
  if (start + FKP_SIZE > word.size()) return {};
  return word.subspan(start, FKP_SIZE);
}

ChpxRun Bins::chpx_run(std::span<const uint8_t> word, uint32_t fc) const {
  ChpxRun out;
  const auto page = this->page(word, fc, out.from, out.to);
  if (page.empty()) return out;
  const size_t crun = page[511];
  if (crun == 0) return out;
  const size_t runs = std::min(crun, MAX_CHPX_RUNS);
  // The run is the last whose start is at or below fc; the answer holds
  // up to the lowest start above fc among the runs after it.
  size_t k = runs;
  while (k-- > 0) {
    if (4 * k > 511) continue;
    const uint32_t start = u32_at(page, 4 * k);
    if (start <= fc) break;
    out.to = std::min<uint64_t>(out.to, start);
  }
  // No run starts at or below fc: the empty answer holds up to the lowest start, which the loop
  // has put in `to`.
  if (k == static_cast<size_t>(-1)) return out;
  out.from = std::max<uint64_t>(out.from, u32_at(page, 4 * k));
  const size_t at = 4 * (runs + 1) + k;
  if (at > 511) return out;
  const size_t offset = 2 * size_t{page[at]};
  if (offset == 0) return out;
  const size_t size = page[offset];
  if (offset + size + 1 > FKP_SIZE) return out;
  out.grpprl = page.subspan(offset + 1, size);
  return out;
}

Papx Bins::papx(std::span<const uint8_t> word, uint32_t fc) const {
  uint64_t from = 0;
  uint64_t to = 0;
  const auto page = this->page(word, fc, from, to);
  if (page.empty()) return {};
  const size_t crun = page[511];
  // A run takes a 4-byte start and a 13-byte entry, and one more offset closes the starts. The
  // first test keeps the subtraction from going below zero; 29 runs pass, as (507 - 116) / 13 is
  // 30.
  const size_t runs = 4 * crun + 4 > 511 ? 0 : std::min(crun, (507 - 4 * crun) / 13);
  if (runs == 0) return {};
  size_t k = runs;
  while (k-- > 0) {
    if (u32_at(page, 4 * k) <= fc) break;
  }
  if (k == static_cast<size_t>(-1)) return {};
  const size_t at = 4 * (runs + 1) + 13 * k;
  if (at > 511) return {};
  const size_t offset = 2 * size_t{page[at]};
  if (offset == 0) return {};
  size_t start = 0;
  size_t length = 0;
  // A nonzero count n means 2n - 1 bytes right after it; a zero is followed by a second count, for
  // 2n bytes. So a first byte of 5 gives 9 bytes: 2 of style index and 7 of modifiers.
  if (page[offset] != 0) {
    start = offset + 1;
    length = 2 * size_t{page[offset]} - 1;
  } else {
    if (offset + 1 > 511) return {};
    start = offset + 2;
    length = 2 * size_t{page[offset + 1]};
  }
  if (length < 2) return {};
  Papx out;
  // Style and modifiers are checked apart, so a style index inside the page is kept even when the
  // modifiers run past its end.
  if (start <= 510) out.istd = static_cast<uint16_t>(page[start] | (page[start + 1] << 8));
  if (start + length <= FKP_SIZE) out.grpprl = page.subspan(start + 2, length - 2);
  return out;
}

}  // namespace brivel::docbin
