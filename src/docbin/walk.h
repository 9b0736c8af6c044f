#pragma once
// The character walk: one range of character positions (CPs) of the text
// into paragraphs.
//
// Every character is read through the piece table and gets its formatting
// from the character page of its file offset and its piece's modifier;
// equal neighbours share a run. A paragraph or cell mark ends the paragraph
// with the style and modifiers of its paragraph page, and what those say
// about tables is kept beside it for assembly. Note references and
// bookmark boundaries become anchors in the text; fields are collected and
// turned into links or field objects at their end. The walk counts the
// paragraphs it makes against a budget shared by all walks of one file, so
// a file of marks cannot ask for more memory than a million paragraphs.

#include "docbin/drawing.h"
#include "docbin/error.h"
#include "docbin/limits.h"
#include "docbin/notes.h"
#include "docbin/table.h"
#include "doc/object/markers.h"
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
namespace media {
class Pictures;
}

/// A note whose reference lies at `ref` in the main text, and its part.
struct NoteAt {
  uint32_t ref = 0;
  doc::NoteKind kind = doc::NoteKind::Footnote;
  uint32_t part = 0;
};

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
  /// The formatting each character style gives, with its whole chain, by
  /// style index (default for the other slots).
  std::span<const doc::CharProps> style_chars = {};
  /// Notes sorted by reference (empty for every story but the main text).
  std::span<const NoteAt> notes = {};
  /// Bookmark boundaries in the order they are placed.
  std::span<const std::pair<uint32_t, notes::Mark>> marks = {};
  /// The end positions of every section but the last, ascending: a page
  /// break just before one of them ends its paragraph (and is not kept).
  std::span<const uint32_t> section_ends = {};
  /// Where inline pictures are read and stored; without one they are
  /// counted as not read.
  media::Pictures* pictures = nullptr;
  /// Floating objects by the position of their anchor character, sorted.
  std::span<const drawing::Anchored> anchors = {};
  /// Positions of anchors whose object could not be made (already counted), sorted.
  std::span<const uint32_t> dropped_anchors = {};
};

/// Paragraphs made so far against the most allowed, across walks.
struct ParagraphBudget {
  uint64_t limit = MAX_PARAGRAPHS;
  uint64_t made = 0;
};

/// What a walk met that it does not turn into content, or only in part.
struct WalkTally {
  /// Picture characters not read (no store) and drawing anchors.
  uint64_t pictures = 0;
  uint64_t drawings = 0;
  /// Fields still open at the end of the walk, left out.
  uint64_t unterminated_fields = 0;
  /// Hyperlinks whose target is refused, kept as their text.
  uint64_t unsafe_links = 0;
};

using table::ParaOut;

/// The paragraphs of [first, end). Fails only when the budget runs out,
/// before the paragraph past it is made.
[[nodiscard]] std::expected<std::vector<ParaOut>, DocbinError> walk(const WalkContext& context, uint32_t first,
                                                                    uint32_t end, ParagraphBudget& budget,
                                                                    WalkTally& tally);

/// `base` changed by the character modifiers of `grpprl`.
doc::CharProps char_props(std::span<const uint8_t> grpprl, std::span<const std::string> fonts,
                          const doc::CharProps& base);

}  // namespace brivel::docbin
