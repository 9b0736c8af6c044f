#pragma once
// Footnotes, endnotes and bookmarks of a Word 97-2003 file.
//
// All three are told by position tables (PLCs) of the table stream: n + 1
// character positions followed by n data elements of a fixed size. A note
// reference table pairs, by index, with the note text table; a bookmark's
// start table names, in each data element, the index of its end in the end
// table, so that nested bookmarks keep their own ends. Every table is
// checked against the stream in 64 bits before it is read and ignored
// whole when it claims more than MAX_PLC_ENTRIES entries.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace brivel::docbin::notes {

inline constexpr size_t MAX_PLC_ENTRIES = 10'000;
inline constexpr size_t MAX_BOOKMARKS = 10'000;
/// Bookmark names keep this many UTF-16 units.
inline constexpr size_t MAX_BOOKMARK_NAME = 40;

/// The positions of a PLC and its data elements.
struct Plc {
  /// n + 1 positions.
  std::vector<uint32_t> cps;
  /// The n data elements, `element` bytes each.
  std::span<const uint8_t> data;
  size_t element = 0;

  /// Entries (one fewer than positions).
  size_t size() const { return cps.empty() ? 0 : cps.size() - 1; }
  /// Data element `k`; empty when the table holds no such element.
  std::span<const uint8_t> data_at(size_t k) const {
    if (element == 0 || k >= data.size() / element) return {};
    return data.subspan(k * element, element);
  }
};

/// The PLC of `lcb` bytes at `fc` of `table` whose data elements are `element`
/// bytes; nothing when it is absent, past the stream, has no entry or
/// claims more than MAX_PLC_ENTRIES.
std::optional<Plc> plc_of(std::span<const uint8_t> table, uint32_t fc, uint32_t lcb, size_t element);

/// One note: its reference CP in the main text and its text range, relative
/// to the start of the note story.
struct Note {
  uint32_t ref = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  friend bool operator==(const Note&, const Note&) = default;
};

/// The notes of the reference table at pair `refs` and the text table at
/// pair `texts` of the Fib's `entries`; an empty or reversed text range is
/// skipped (the notes after it keep their pairing by index).
std::vector<Note> parse_notes(std::span<const uint8_t> table, std::span<const uint32_t> entries, size_t refs,
                              size_t texts);

/// A bookmark boundary.
struct Mark {
  enum class Kind : uint8_t { Start, End };
  Kind kind = Kind::Start;
  std::string name;
  friend bool operator==(const Mark&, const Mark&) = default;
};

/// The bookmarks of the file as marks sorted by CP, a start before an end
/// at one CP, otherwise in table order. A name table with a string running
/// past its end gives no bookmarks at all.
std::vector<std::pair<uint32_t, Mark>> parse_bookmarks(std::span<const uint8_t> table,
                                                       std::span<const uint32_t> entries);

}  // namespace brivel::docbin::notes
