#pragma once
// What one Markdown read carries from paragraph to paragraph: its limits,
// the paragraphs made so far and the picture bytes still allowed. Shared
// by the block and inline readers only.

#include "formats/markdown/markdown_reader.h"

namespace brivel::formats::markdown::detail {

struct ReadContext {
  ReadLimits limits;
  ReadReport report;
  size_t paragraphs = 0;
  uint64_t picture_bytes_left = 0;

  explicit ReadContext(const ReadLimits& read_limits)
      : limits(read_limits), picture_bytes_left(read_limits.picture_budget) {}

  /// Counts one more paragraph or cell; false once past the limit.
  bool count_paragraph() {
    if (++paragraphs > limits.max_paragraphs) report.over_budget = true;
    return !report.over_budget;
  }
  bool stopped() const { return report.over_budget; }
};

std::vector<model::FBlock> parse_blocks_in(ReadContext& context, std::span<const std::string> lines, uint32_t depth,
                                           uint8_t level);
std::vector<model::Inline> parse_inlines_in(ReadContext& context, std::string_view text, const model::Fmt& base,
                                            uint32_t depth);

}  // namespace brivel::formats::markdown::detail
