#pragma once
// Sections and the header document's stories of a Word 97-2003 file.
//
// The section table in the table stream gives where each section of the
// main text ends and, for each, the offset of its page setup (a list of
// section modifiers) in the WordDocument stream. The header table cuts the
// header document into stories: six note separators first, then six per
// section (even header, odd header, even footer, odd footer, first-page
// header, first-page footer). Neither reading fails: a damaged table gives
// no sections or no stories, a damaged page setup the default one.

#include "doc/section/section_props.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace brivel::docbin::sections {

/// The most sections and header stories read.
inline constexpr size_t MAX_SECTIONS = 1024;
inline constexpr size_t MAX_HEADER_STORIES = 6150;
/// Header stories before the first section's: the note separators.
inline constexpr size_t NOTE_SEPARATOR_STORIES = 6;
inline constexpr size_t STORIES_PER_SECTION = 6;

struct Section {
  doc::SectionProps props;
  /// The character position at which the section ends.
  uint32_t end = 0;
};

/// The page setup of a section whose modifiers are `grpprl`, starting from
/// Letter portrait with 72 pt margins and 36 pt header and footer distances.
doc::SectionProps section_props(std::span<const uint8_t> grpprl);

/// The sections in table order; `entries` are the Fib's (offset, length) values.
std::vector<Section> parse(std::span<const uint8_t> word, std::span<const uint8_t> table,
                           std::span<const uint32_t> entries);

/// The header document's stories as (start, end) positions, in table order.
std::vector<std::pair<uint32_t, uint32_t>> header_stories(std::span<const uint8_t> table,
                                                          std::span<const uint32_t> entries);

}  // namespace brivel::docbin::sections
