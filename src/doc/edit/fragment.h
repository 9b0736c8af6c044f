#pragma once
// Fragment: a piece of a document cut out for copying and pasting.
//
// The blocks are the fragment's own values, in story order. `parts` holds
// copies of the text boxes that the blocks show (and of the boxes inside
// those), each under the id it had where it was copied from; the blocks'
// references keep those ids until a paste gives every box a fresh part of
// the document it goes into. A fragment never changes by being pasted, so
// one fragment can be pasted any number of times, into any document.
// A copy the engine keeps on its clipboard also holds, in `parts`, the
// notes its references name; the engine's paste gives each a new note
// before the fragment goes in, and a paste here passes over them.

#include "doc/document/document.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc {

struct Fragment {
  std::vector<Block> blocks;
  std::map<uint32_t, Part> parts;

  /// One unformatted paragraph per line: lines end at "\n", carriage
  /// returns at a line's end are dropped, a final "\n" gives a last empty
  /// paragraph. No text boxes.
  static Fragment from_text(std::string_view text);
  /// The plain text of the blocks (tables row by row, cells joined by tabs)
  /// without the last line feed. Text inside text boxes is not included.
  std::string plain_text() const;

  friend bool operator==(const Fragment&, const Fragment&) = default;
};

/// Pasting adds at most this many text boxes.
inline constexpr uint32_t MAX_ADOPTED_BOXES = 4096;
/// Boxes nested deeper than this many levels inside pasted content are cut off.
inline constexpr uint32_t MAX_ADOPTED_BOX_LEVELS = 8;

}  // namespace brivel::doc
