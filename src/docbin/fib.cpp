/*
 * Reads the header that locates the other structures and derives where each story starts.
 * Fib::parse checks the signature and fixed sizes, then the story lengths, then the pair table, so
 * a Fib is returned only with all its claimed pairs. Encryption is reported as a flag and does not
 * fail the parse, which leaves that decision to the caller. story_bases and stream then serve the
 * later readers with positions and stream bytes.
 */
#include "docbin/fib.h"

#include "base/bytes.h"
#include "docx/cfb/cfb_reader.h"

#include <array>
#include <fmt/format.h>
#include <string>

namespace brivel::docbin {
namespace {

constexpr uint16_t MAGIC = 0xA5EC;
constexpr uint16_t MAGIC_WORD95 = 0xA5DC;
constexpr size_t PAIRS_AT = 154;

// The smallest pair count each known version writes.
struct VersionMinimum {
  uint16_t nfib;
  uint16_t pairs;
};
constexpr std::array<VersionMinimum, 5> VERSION_MINIMUMS = {{
    {0x00C1, 0x005D},
    {0x00D9, 0x006C},
    {0x0101, 0x0088},
    {0x010C, 0x00A4},
    {0x0112, 0x00B7},
}};

uint16_t u16_at(std::span<const uint8_t> bytes, size_t at) {
  // A read past the end gives 0.
  ByteReader c(bytes, Endian::Little, at);
  return c.u16().value_or(0);
}

// A stored count; a negative one counts as empty.
uint32_t count_at(std::span<const uint8_t> bytes, size_t at) {
  ByteReader c(bytes, Endian::Little, at);
  const int32_t value = c.i32().value_or(0);
  return value < 0 ? 0 : static_cast<uint32_t>(value);
}

}  // namespace

std::expected<Fib, DocbinError> Fib::parse(std::span<const uint8_t> word) {
  // 152 bytes reach up to the pair count, so the fixed fields read below all lie inside the
  // stream.
  if (word.size() < 152) return std::unexpected(DocbinError::not_word97(::fmt::format("WordDocument stream is {} bytes", word.size())));
  const uint16_t ident = u16_at(word, 0);
  if (ident == MAGIC_WORD95)
    return std::unexpected(DocbinError::not_word97("Word 6.0/95 format, only Word 97-2003 is supported"));
  if (ident != MAGIC)
    return std::unexpected(DocbinError::not_word97(::fmt::format("magic 0x{:04X}, expected 0x{:04X}", ident, MAGIC)));
  if (const uint16_t csw = u16_at(word, 32); csw != 14)
    return std::unexpected(DocbinError::not_word97(::fmt::format("csw is 0x{:04X}", csw)));
  if (const uint16_t cslw = u16_at(word, 62); cslw != 22)
    return std::unexpected(DocbinError::not_word97(::fmt::format("cslw is 0x{:04X}", cslw)));

  Fib fib;
  fib.ccp_text = count_at(word, 76);
  fib.ccp_ftn = count_at(word, 80);
  fib.ccp_hdd = count_at(word, 84);
  fib.ccp_atn = count_at(word, 92);
  fib.ccp_edn = count_at(word, 96);
  fib.ccp_txbx = count_at(word, 100);
  fib.ccp_hdr_txbx = count_at(word, 104);
  // Added in 64 bits, since seven counts of up to 31 bits can pass the 32-bit range.
  const uint64_t total = uint64_t{fib.ccp_text} + fib.ccp_ftn + fib.ccp_hdd + fib.ccp_atn + fib.ccp_edn +
                         fib.ccp_txbx + fib.ccp_hdr_txbx;
  if (total > MAX_CHARACTERS) return std::unexpected(DocbinError::limit(::fmt::format("document claims {} characters", total)));

  // With 153 bytes only the low byte of the pair count is there.
  const uint16_t pairs = word.size() == 152 ? 0 : word.size() == 153 ? word[152] : u16_at(word, 152);
  if (pairs == 0) return std::unexpected(DocbinError::not_word97("empty RgFcLcb"));
  const uint16_t nfib = u16_at(word, 2);
  for (const VersionMinimum& known : VERSION_MINIMUMS) {
    // For 0x00C1, 0x5C pairs are refused and 0x5D pass. A version that is not listed has no
    // minimum.
    if (known.nfib == nfib && pairs < known.pairs)
      return std::unexpected(
          DocbinError::not_word97(::fmt::format("cbRgFcLcb is 0x{:04X} for nFib 0x{:04X}", pairs, nfib)));
  }
  // Each pair takes 8 bytes, so 0x5D (93) pairs need 154 + 744 = 898 bytes. The unchecked
  // dereference in the loop below relies on this test.
  if (word.size() < PAIRS_AT + 8 * size_t{pairs}) return std::unexpected(DocbinError::not_word97("truncated RgFcLcb"));

  ByteReader c(word, Endian::Little, PAIRS_AT);
  fib.entries.reserve(2 * size_t{pairs});
  for (size_t k = 0; k < 2 * size_t{pairs}; ++k) fib.entries.push_back(*c.u32());
  const uint8_t flags = word[11];
  fib.encrypted = (flags & 0x01) != 0;
  fib.which_table = (flags & 0x02) != 0;
  return fib;
}

StoryBases story_bases(const Fib& fib) {
  StoryBases bases;
  // Each story starts where the one before it ends, so the order of these sums matters: lengths
  // 100, 20 and 5 put footnotes at 100, headers at 120 and comments at 125.
  bases.footnotes = fib.ccp_text;
  bases.headers = saturating_add(bases.footnotes, fib.ccp_ftn);
  bases.comments = saturating_add(bases.headers, fib.ccp_hdd);
  bases.endnotes = saturating_add(bases.comments, fib.ccp_atn);
  bases.text_boxes = saturating_add(bases.endnotes, fib.ccp_edn);
  bases.header_text_boxes = saturating_add(bases.text_boxes, fib.ccp_txbx);
  return bases;
}

std::optional<std::vector<uint8_t>> stream(const docx::cfb::CfbReader& file, std::string_view name, uint64_t cap,
                                           std::string* damage) {
  const std::string path = "/" + std::string(name);
  if (!file.is_stream(path)) return std::nullopt;
  auto read = file.read(path, cap);
  if (!read) {
    // Only the first failure is kept, so one string can be passed through several calls. An absent
    // stream leaves it untouched.
    if (damage && damage->empty()) *damage = std::move(read.error().text);
    return std::nullopt;
  }
  return std::move(*read);
}

}  // namespace brivel::docbin
