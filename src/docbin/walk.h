#pragma once
// The character walk: one range of character positions (CPs) of the text
// into paragraphs.
//
// Every character is read through the piece table and gets its formatting
// from the character page of its file offset and its piece's modifier;
// equal neighbours share a run. A paragraph or cell mark ends the paragraph
// with the style and modifiers of its paragraph page. The walk counts the
// paragraphs it makes against a budget shared by all walks of one file, so
// a file of marks cannot ask for more memory than a million paragraphs.

#include "docbin/error.h"
#include "docbin/limits.h"
#include "doc/text/paragraph.h"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace brivel::docbin {

class PieceTable;
class Bins;
namespace stsh {
struct RawStyle;
}

/// What one walk reads from.
struct WalkContext {
  std::span<const uint8_t> word;
  std::span<const uint8_t> data;
  const PieceTable& pieces;
  const Bins& chpx;
  const Bins& papx;
  std::span<const std::string> fonts;
  std::span<const stsh::RawStyle> styles;
  /// The style id of each raw style (empty for an unnamed slot).
  std::span<const std::string> style_ids;
};

/// Paragraphs made so far against the most allowed, across walks.
struct ParagraphBudget {
  uint64_t limit = MAX_PARAGRAPHS;
  uint64_t made = 0;
};

/// What a walk met that it does not turn into content yet.
struct WalkTally {
  /// Picture characters and drawing anchors.
  uint64_t pictures = 0;
  uint64_t drawings = 0;
  /// Fields, kept as their result text.
  uint64_t fields = 0;
  /// Table cell and row marks, read as paragraph ends.
  uint64_t cell_marks = 0;
  /// Paragraphs in a list, whose list definitions are not read.
  uint64_t list_paragraphs = 0;
};

/// One paragraph of a walk.
struct ParaOut {
  doc::Paragraph paragraph;
  /// It ended in a cell mark.
  bool cell_mark = false;
  /// The CP just after its mark (the range end for a last paragraph without one).
  uint32_t end_cp = 0;
};

/// The paragraphs of [first, end). Fails only when the budget runs out,
/// before the paragraph past it is made.
[[nodiscard]] std::expected<std::vector<ParaOut>, DocbinError> walk(const WalkContext& context, uint32_t first,
                                                                    uint32_t end, ParagraphBudget& budget,
                                                                    WalkTally& tally);

/// `base` changed by the character modifiers of `grpprl`.
doc::CharProps char_props(std::span<const uint8_t> grpprl, std::span<const std::string> fonts,
                          const doc::CharProps& base);

}  // namespace brivel::docbin
