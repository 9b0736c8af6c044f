#pragma once
// What one Markdown read carries from paragraph to paragraph: its limits,
// the paragraphs made so far and the picture bytes still allowed. Shared
// by the block and inline readers only.

#include "formats/markdown/markdown_reader.h"

#include "unicode/unicode.h"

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

  /// The flow's list definitions: one per delimiter of ordered lists, as
  /// Markdown writes every level of such a list the same way (the number in
  /// digits and the delimiter); each list's numbers ride on its items.
  std::vector<model::ListDef> lists;
  /// The list (from 1) of ordered items written with `delimiter`.
  uint32_t ordered_list(char delimiter) {
    for (size_t k = 0; k < lists.size(); ++k) {
      if (lists[k].levels.front().text.back() == delimiter) return static_cast<uint32_t>(k + 1);
    }
    model::ListDef& def = lists.emplace_back();
    for (int level = 1; level <= 9; ++level) {
      def.levels.push_back(model::ListLevelDef{doc::NumFormat::Decimal, "%" + std::to_string(level) + delimiter, 1, false});
    }
    return static_cast<uint32_t>(lists.size());
  }
};

/// White space (the White_Space property), ASCII answered without a table.
inline bool is_white(char32_t c) {
  return c < 0x80 ? (c == ' ' || (c >= 0x09 && c <= 0x0D)) : unicode::is_white_space(c);
}
/// The text without white space at its start, its end or both ends; the
/// same as unicode's trimming, but walking only the white space itself.
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
inline std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

std::vector<model::FBlock> parse_blocks_in(ReadContext& context, std::span<const std::string_view> lines, uint32_t depth,
                                           uint8_t level);
std::vector<model::Inline> parse_inlines_in(ReadContext& context, std::string_view text, const model::Fmt& base,
                                            uint32_t depth);

}  // namespace brivel::formats::markdown::detail
