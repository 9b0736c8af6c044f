#pragma once
// Fib: the header at the start of a Word 97-2003 file's WordDocument
// stream, as the reader keeps it: the story lengths, two flags and the
// table of (offset, length) pairs that locate every other structure in the
// table stream.

#include "docbin/error.h"
#include "docbin/limits.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::docx::cfb {
class CfbReader;
}

namespace brivel::docbin {

/// Indexes of the (offset, length) pairs the reader uses.
enum FibPair : size_t {
  PAIR_STSH = 1,
  PAIR_FOOTNOTE_REFS = 2,
  PAIR_COMMENT_REFS = 4,
  PAIR_SECTIONS = 6,
  PAIR_HEADER_STORIES = 11,
  PAIR_CHPX_BINS = 12,
  PAIR_PAPX_BINS = 13,
  PAIR_FONTS = 15,
  PAIR_BOOKMARK_STARTS = 22,
  PAIR_CLX = 33,
  PAIR_DRAWINGS_MAIN = 40,
  PAIR_DRAWINGS_HEADERS = 41,
  PAIR_ENDNOTE_REFS = 46,
  PAIR_OFFICE_ART = 50,
  PAIR_TEXTBOX_STORIES = 56,
  PAIR_HEADER_TEXTBOX_STORIES = 58,
};

struct Fib {
  /// The pairs as plain values: entry 2i is the offset and 2i + 1 the length of pair i.
  std::vector<uint32_t> entries;
  uint32_t ccp_text = 0;
  uint32_t ccp_ftn = 0;
  uint32_t ccp_hdd = 0;
  uint32_t ccp_atn = 0;
  uint32_t ccp_edn = 0;
  uint32_t ccp_txbx = 0;
  uint32_t ccp_hdr_txbx = 0;
  /// The file is encrypted or obfuscated.
  bool encrypted = false;
  /// The table stream is "1Table" rather than "0Table".
  bool which_table = false;

  /// Reads and checks the header of `word` (the WordDocument stream).
  /// Fails as not Word 97-2003 (Word 95, wrong magic or sizes, a short
  /// pair table) or when the story lengths add up past MAX_CHARACTERS.
  [[nodiscard]] static std::expected<Fib, DocbinError> parse(std::span<const uint8_t> word);

  /// Whether pair `i` is present (both of its entries).
  bool has(size_t i) const { return 2 * i + 1 < entries.size(); }
  /// The offset and length of pair `i`, 0 when it is absent.
  uint32_t fc(size_t i) const { return has(i) ? entries[2 * i] : 0; }
  uint32_t lcb(size_t i) const { return has(i) ? entries[2 * i + 1] : 0; }
};

/// The first character position of each story, each sum saturating at
/// 0xFFFFFFFF.
struct StoryBases {
  uint32_t footnotes = 0;
  uint32_t headers = 0;
  uint32_t comments = 0;
  uint32_t endnotes = 0;
  uint32_t text_boxes = 0;
  uint32_t header_text_boxes = 0;
};
StoryBases story_bases(const Fib& fib);

/// a + b, held at 0xFFFFFFFF instead of wrapping.
constexpr uint32_t saturating_add(uint32_t a, uint32_t b) {
  const uint64_t sum = uint64_t{a} + b;
  return sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(sum);
}

/// The stream `name` of the root storage, read through a cap of `cap` + 1
/// bytes, so that a stream longer than `cap` shows as longer; nothing when
/// it is absent or cannot be read. A stream that is there but cannot be
/// read (its chain loops or leaves the file) puts the compound-file
/// reader's text in `damage`, when given.
std::optional<std::vector<uint8_t>> stream(const docx::cfb::CfbReader& file, std::string_view name,
                                           uint64_t cap = MAX_STREAM_BYTES, std::string* damage = nullptr);

}  // namespace brivel::docbin
