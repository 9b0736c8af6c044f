#pragma once
// brivel::docbin: the reader of Word 97-2003 documents and templates (.doc,
// .dot) into the document model.
//
// How this works. The file is a compound file; its "WordDocument" stream
// starts with the Fib, whose (offset, length) pairs locate the structures
// of the table stream ("0Table" or "1Table"). `read` checks the Fib, reads
// the piece table (where each character lies), the font names, the style
// sheet, the two bin tables (where the formatting of each file offset
// lies), the list definitions and the sections with their page setup;
// walks the header and footer stories into parts of their sections and the
// footnote and endnote texts into note parts; and then walks the
// characters of the main text into
// paragraphs with their runs, styles, direct formatting, note references,
// bookmarks, links and fields, assembling each story's table paragraphs
// into tables. Every offset and length from the file is checked in 64 bits
// before use; every table is read under a named cap. What is not read yet
// (drawings, comments, text boxes) is counted
// in the ReadReport so that the caller can say so.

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
  uint64_t comments = 0;
  /// Header and footer stories of no section the file defines.
  uint64_t headers_and_footers = 0;
  uint64_t text_boxes = 0;
  /// Sections ending inside a paragraph: their page setup is left out.
  uint64_t sections = 0;
  /// Fields without their end, left out with their text.
  uint64_t unterminated_fields = 0;
  /// Hyperlinks whose target is refused, kept as their text.
  uint64_t unsafe_links = 0;
  /// Tables holding a nested table, read as their paragraphs.
  uint64_t nested_tables = 0;
  /// Paragraphs in a list the file does not define: no label is shown.
  uint64_t list_paragraphs = 0;
  /// Pictures that could not be read (each bad offset or blip once).
  uint64_t dropped_pictures = 0;
  /// Pictures kept in a form the engine cannot draw, and those forms.
  uint64_t placeholder_pictures = 0;
  std::vector<std::string> placeholder_formats;
  /// Picture decodings tried.
  uint64_t picture_attempts = 0;
  /// Paragraphs made by all walks (the budget's count).
  uint64_t paragraphs_made = 0;

  /// One line per kind of loss, without the file's name: "2 pictures and
  /// drawings, 1 comment not read", "1 table holding a nested table read as
  /// its paragraphs".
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
