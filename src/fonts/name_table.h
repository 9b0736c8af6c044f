#pragma once
// Our reader of the `name` table: every record whose string we can decode,
// in table order, with the language tag of its platform language id.

#include "fonts/sfnt.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace brivel::fonts {

/// A string longer than this many bytes in the table is read only that far:
/// no real name comes near it, and records may share one long string.
inline constexpr size_t MAX_NAME_STRING_BYTES = 4096;

/// One `name` record; its string is decoded on demand.
struct NameRecord {
  uint16_t platform = 0;
  uint16_t encoding = 0;
  uint16_t language_id = 0;
  uint16_t name_id = 0;
  /// The language tag in ASCII lower case ("en-us", "ja-jp"), or nothing when
  /// the language id is not one we know.
  std::optional<std::string> language;
  /// The string's bytes (UTF-16BE, or Mac Roman for platform 1), at most
  /// MAX_NAME_STRING_BYTES of them.
  Bytes raw;

  /// The string as UTF-8, or its first `max_chars` characters.
  std::string text(size_t max_chars = SIZE_MAX) const;
};

/// The records of a `name` table that hold Unicode (platform 0; platform 3
/// with encoding 0, 1 or 10) or Mac Roman (platform 1, encoding 0) strings,
/// in table order. A record whose string lies outside the table is left out.
/// The records point into the table's bytes.
std::vector<NameRecord> read_name_records(Bytes name_table);

/// The text of the record for `name_id` that the engine takes as the name:
/// the English record (Windows US English first, then any English record),
/// else the first record with that id. Nothing when no record has the id.
std::optional<std::string> pick_name(const std::vector<NameRecord>& records, uint16_t name_id);

/// The same choice for every name id at once, made in one pass over the
/// records (a face with many named instances asks for many ids).
class NamePicker {
 public:
  explicit NamePicker(const std::vector<NameRecord>& records);
  /// The chosen text for a name id, or nothing.
  std::optional<std::string> pick(uint16_t name_id) const;

 private:
  struct Choice {
    const NameRecord* first = nullptr;
    const NameRecord* english = nullptr;
    bool us_english = false;
  };
  std::unordered_map<uint16_t, Choice> m_choices;
};

/// True for a language tag that is English: "en" or starting with "en-".
bool is_english_tag(std::string_view tag);

}  // namespace brivel::fonts
