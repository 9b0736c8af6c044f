/*
 * Turns raw bytes of the table and WordDocument streams into page setups and story ranges. `parse`
 * walks the section table, follows each descriptor's offset into the WordDocument stream and hands
 * the modifiers it finds there to `section_props`, which folds them onto default values.
 * `header_stories` is independent of both and only pairs up neighbouring positions. All lengths
 * are added in 64 bits before they are compared, so a huge offset cannot wrap into range.
 */
#include "docbin/sections.h"

#include "docbin/sprm.h"

#include <algorithm>
#include <optional>

namespace brivel::docbin::sections {
namespace {

// These index single values, not pairs: the offset sits at the index and its length at the next
// one.
constexpr size_t ENTRY_SECTIONS = 12;
constexpr size_t ENTRY_HEADER_STORIES = 22;
constexpr uint16_t SPRM_BREAK = 0x3009;
constexpr uint16_t SPRM_TITLE_PAGE = 0x300A;
constexpr uint16_t SPRM_ORIENTATION = 0x301D;
constexpr uint16_t SPRM_COLUMNS = 0x500B;
constexpr uint16_t SPRM_TOP = 0x9023;
constexpr uint16_t SPRM_BOTTOM = 0x9024;
constexpr uint16_t SPRM_HEADER = 0xB017;
constexpr uint16_t SPRM_FOOTER = 0xB018;
constexpr uint16_t SPRM_PAGE_W = 0xB01F;
constexpr uint16_t SPRM_PAGE_H = 0xB020;
constexpr uint16_t SPRM_LEFT = 0xB021;
constexpr uint16_t SPRM_RIGHT = 0xB022;
constexpr uint16_t SPRM_GUTTER = 0xB025;
constexpr uint32_t MAX_COLUMNS = 44;
constexpr float MAX_LENGTH = 1584;
constexpr float MIN_PAGE = 7.2f;

// The caller must have checked that four bytes exist at `at`.
uint32_t u32_at(std::span<const uint8_t> b, uint64_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
uint16_t u16_of(std::span<const uint8_t> operand) {
  return operand.size() >= 2 ? static_cast<uint16_t>(operand[0] | (operand[1] << 8)) : 0;
}
// A signed twips operand as points, held to 0..1584.
float length_of(std::span<const uint8_t> operand) {
  // The sign matters: 1440 gives 72 pt, while 0xFFFF reads as -1 and is held to 0 instead of
  // becoming 3276.75.
  const float points = static_cast<float>(static_cast<int16_t>(u16_of(operand))) / 20.0f;
  return std::clamp(points, 0.0f, MAX_LENGTH);
}

doc::SectionStart start_of(uint8_t code) {
  switch (code) {
    case 0: return doc::SectionStart::Continuous;
    case 1: return doc::SectionStart::NextColumn;
    case 3: return doc::SectionStart::EvenPage;
    case 4: return doc::SectionStart::OddPage;
    default: return doc::SectionStart::NextPage;
  }
}

}  // namespace

doc::SectionProps section_props(std::span<const uint8_t> grpprl) {
  doc::SectionProps p;
  p.columns.count = 1;
  // Stays empty unless a modifier gives 1 or 2, so that "not stated" can be told from "portrait".
  std::optional<bool> orientation;
  SprmCursor cursor(grpprl);
  for (Sprm sprm; cursor.next(sprm);) {
    // The cursor hands out operands of at least one byte, which makes `operand[0]` valid here. A
    // repeated modifier overrides the earlier one.
    switch (sprm.op) {
      case SPRM_BREAK: p.start = start_of(sprm.operand[0]); break;
      case SPRM_TITLE_PAGE: p.title_page = sprm.operand[0] != 0; break;
      case SPRM_ORIENTATION:
        if (sprm.operand[0] == 1 || sprm.operand[0] == 2) orientation = sprm.operand[0] == 2;
        break;
      // The stored number is one less than the column count: 1 means two columns. The sum is made
      // in 32 bits, so 65535 becomes 65536 and then 44, not 0.
      case SPRM_COLUMNS: p.columns.count = std::min<uint32_t>(uint32_t{u16_of(sprm.operand)} + 1, MAX_COLUMNS); break;
      case SPRM_TOP: p.margin_top = length_of(sprm.operand); break;
      case SPRM_BOTTOM: p.margin_bottom = length_of(sprm.operand); break;
      case SPRM_HEADER: p.header = length_of(sprm.operand); break;
      case SPRM_FOOTER: p.footer = length_of(sprm.operand); break;
      case SPRM_PAGE_W: p.page_w = std::max(length_of(sprm.operand), MIN_PAGE); break;
      case SPRM_PAGE_H: p.page_h = std::max(length_of(sprm.operand), MIN_PAGE); break;
      case SPRM_LEFT: p.margin_left = length_of(sprm.operand); break;
      case SPRM_RIGHT: p.margin_right = length_of(sprm.operand); break;
      case SPRM_GUTTER: p.gutter = length_of(sprm.operand); break;
      default: break;
    }
  }
  // Decided after the loop because the page size may come in any order; with no stated
  // orientation, a page wider than high is landscape.
  p.landscape = orientation.value_or(p.page_w > p.page_h);
  return p;
}

std::vector<Section> parse(std::span<const uint8_t> word, std::span<const uint8_t> table,
                           std::span<const uint32_t> entries) {
  if (entries.size() < ENTRY_SECTIONS + 2) return {};
  const uint32_t fc = entries[ENTRY_SECTIONS];
  const uint32_t lcb = entries[ENTRY_SECTIONS + 1];
  // The table is n + 1 four-byte positions followed by n descriptors of 12 bytes, thus 4 + 16n
  // bytes. A length of 36 gives two sections, with descriptors at 12 and 24.
  if (uint64_t{fc} + lcb > table.size() || lcb <= 4 || (lcb - 4) % 16 != 0) return {};
  const std::span<const uint8_t> plc = table.subspan(fc, lcb);
  const uint64_t n = (uint64_t{lcb} - 4) / 16;
  std::vector<Section> out;
  for (uint64_t i = 0; i < std::min<uint64_t>(n, MAX_SECTIONS); ++i) {
    Section section;
    section.end = u32_at(plc, 4 * (i + 1));
    // Uses the stored n, not the capped count, since the descriptors start after all n + 1
    // positions.
    const uint64_t sed = 4 * (n + 1) + 12 * i;
    const uint32_t fc_sepx = sed + 6 <= plc.size() ? u32_at(plc, sed + 2) : 0xFFFFFFFFu;
    std::span<const uint8_t> grpprl;
    if (uint64_t{fc_sepx} + 2 <= word.size()) {
      const uint16_t cb = u16_of(word.subspan(fc_sepx, 2));
      // A size that is too small or overruns the stream leaves `grpprl` empty; the section is
      // still added, with the default setup, so later sections keep their index.
      if (cb >= 2 && uint64_t{fc_sepx} + 2 + cb <= word.size()) grpprl = word.subspan(uint64_t{fc_sepx} + 2, cb);
    }
    section.props = section_props(grpprl);
    out.push_back(std::move(section));
  }
  return out;
}

std::vector<std::pair<uint32_t, uint32_t>> header_stories(std::span<const uint8_t> table,
                                                          std::span<const uint32_t> entries) {
  if (entries.size() < ENTRY_HEADER_STORIES + 2) return {};
  const uint32_t fc = entries[ENTRY_HEADER_STORIES];
  const uint32_t lcb = entries[ENTRY_HEADER_STORIES + 1];
  if (uint64_t{fc} + lcb > table.size()) return {};
  // A story needs two positions, hence one more position than the story cap: 32 bytes hold eight
  // positions and give seven stories.
  const size_t m = std::min<size_t>(lcb / 4, MAX_HEADER_STORIES + 1);
  std::vector<std::pair<uint32_t, uint32_t>> out;
  for (size_t i = 0; i + 1 < m; ++i) {
    const uint32_t start = u32_at(table, uint64_t{fc} + 4 * i);
    const uint32_t next = u32_at(table, uint64_t{fc} + 4 * (i + 1));
    // A position that runs backwards gives an empty story rather than a dropped one, because a
    // story's index tells what it is for.
    out.emplace_back(start, std::max(start, next));
  }
  return out;
}

}  // namespace brivel::docbin::sections
