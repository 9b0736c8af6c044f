#pragma once
// brivel::docbin: the reader of Word 97-2003 documents and templates (.doc,
// .dot) into the document model.
//
// How this works. The file is a compound file; its "WordDocument" stream
// starts with the Fib, whose (offset, length) pairs locate the structures
// of the table stream ("0Table" or "1Table"). `read` checks the Fib, reads
// the piece table (where each character lies), the font names, the style
// sheet and the two bin tables (where the formatting of each file offset
// lies), and then walks the characters of the main text into paragraphs
// with their runs, styles and direct formatting. Every offset and length
// from the file is checked in 64 bits before use; every table is read
// under a named cap. What is not read yet (notes, headers, sections,
// drawings, pictures, list definitions, tables, field codes) is counted in
// the ReadReport so that the caller can say so.

#include "docbin/error.h"
#include "docbin/limits.h"

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace brivel::doc {
class Document;
}

namespace brivel::docbin {

/// What a read passed over or read only in part.
struct ReadReport {
  uint64_t pictures_and_drawings = 0;
  uint64_t footnotes = 0;
  uint64_t endnotes = 0;
  uint64_t comments = 0;
  uint64_t headers_and_footers = 0;
  uint64_t text_boxes = 0;
  uint64_t bookmarks = 0;
  uint64_t sections = 0;
  /// Kept as their result text.
  uint64_t fields = 0;
  /// Table cell marks read as paragraph ends.
  uint64_t cell_marks = 0;
  /// Paragraphs whose list labels are not shown.
  uint64_t list_paragraphs = 0;
  /// Paragraphs made by all walks (the budget's count).
  uint64_t paragraphs_made = 0;

  /// One line per kind of loss, without the file's name: "2 pictures and
  /// drawings, 1 footnote not read", "3 fields read as their result text".
  std::vector<std::string> lines() const;
};

/// Caps a test may lower.
struct ReadLimits {
  uint64_t max_stream_bytes = MAX_STREAM_BYTES;
  uint64_t max_paragraphs = MAX_PARAGRAPHS;
};

/// The document in `bytes`, the whole file. `report`, when given, receives
/// what was passed over.
[[nodiscard]] std::expected<doc::Document, DocbinError> read(std::span<const uint8_t> bytes,
                                                             ReadReport* report = nullptr);
[[nodiscard]] std::expected<doc::Document, DocbinError> read_with(std::span<const uint8_t> bytes,
                                                                  const ReadLimits& limits, ReadReport* report);

}  // namespace brivel::docbin
