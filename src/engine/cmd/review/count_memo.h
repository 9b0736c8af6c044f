#pragma once
// CountMemo: what word count remembers between two calls, so that counting
// a long document that did not change, or changed in one place, reads only
// what changed.
//
// The plain text of a story is its top-level blocks' texts one after the
// other, each empty or ending in a line feed, and the stories counted are
// joined by line feeds; every text count (words, characters with and
// without spaces, paragraphs) starts afresh after a line feed, so the
// counts of the whole are the sums of the counts of the blocks. They are
// kept per chunk of a story's block list, under the stamp that names the
// chunk's content: a stamp is given once and never again, and a chunk
// keeps it only while its blocks stay the very same, so a record found
// under a stamp is exactly what counting the chunk again would give. With
// the counts go the notes and text boxes the chunk's objects refer to, from
// which the stories counted are found. A chunk changed since it was last
// checked has no stamp and is counted afresh on every call.
//
// The lines per story are kept for one laid-out document, known by a weak
// reference: while that layout lives no other can take its place, and it
// never changes once made.

#include <memory>

namespace brivel::engine::cmd::review {

/// The records themselves (counting.cpp).
struct CountRecords;

class CountMemo {
 public:
  CountMemo();
  CountMemo(CountMemo&&) noexcept;
  CountMemo& operator=(CountMemo&&) noexcept;
  ~CountMemo();

  /// The records, made empty on first use.
  CountRecords& records();

 private:
  std::unique_ptr<CountRecords> m_records;
};

}  // namespace brivel::engine::cmd::review
