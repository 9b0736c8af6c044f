#pragma once
// What fields read at layout time about the page being laid out: the note
// numbers, the document's title, author and file name, and the page and
// section counters. Page layout builds one per page; line layout only reads
// it.

#include "doc/style/num_format.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace brivel::layout::fields {

/// The number of one cited footnote or endnote.
struct NoteNum {
  /// Index of the section whose text cites the note.
  uint64_t section = 0;
  /// The number shown in the note mark.
  uint32_t number = 0;
  /// The note's place among all notes of its kind in reading order, from 1.
  uint32_t ordinal = 0;
  /// The number format of the citing section for that kind of note.
  doc::NumFormat format = doc::NumFormat::Decimal;
  friend bool operator==(const NoteNum&, const NoteNum&) = default;
};

/// Note numbers by the note's story id.
using NoteNums = std::map<uint32_t, NoteNum>;

/// One empty value of `T` for every default `FieldCtx` to share: contexts
/// are made for every paragraph laid out, and a shared pointer copied costs
/// no allocation.
template <typename T>
const std::shared_ptr<const T>& shared_empty() {
  static const std::shared_ptr<const T> empty = std::make_shared<const T>();
  return empty;
}

/// The per-page values fields show.
struct FieldCtx {
  std::shared_ptr<const NoteNums> notes = shared_empty<NoteNums>();
  std::shared_ptr<const std::string> title = shared_empty<std::string>();
  std::shared_ptr<const std::string> author = shared_empty<std::string>();
  /// Left empty by the layout pass.
  std::shared_ptr<const std::string> file_name = shared_empty<std::string>();
  /// The number of the page being laid out.
  uint32_t page = 1;
  uint32_t num_pages = 1;
  /// The number of pages of the current section.
  uint32_t section_pages = 1;
  /// The number of the current section.
  uint32_t section = 1;
  /// Page number format of the current section.
  doc::NumFormat page_format = doc::NumFormat::Decimal;
};

}  // namespace brivel::layout::fields
