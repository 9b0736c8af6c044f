#pragma once
// Our reader of the `name` table: every record whose string we can decode,
// in table order, with the language tag of its platform language id.

#include "fonts/sfnt.h"

#include <optional>
#include <string>
#include <vector>

namespace brivel::fonts {

/// One decoded `name` record.
struct NameRecord {
  uint16_t platform = 0;
  uint16_t encoding = 0;
  uint16_t language_id = 0;
  uint16_t name_id = 0;
  /// The language tag in ASCII lower case ("en-us", "ja-jp"), or nothing when
  /// the language id is not one we know.
  std::optional<std::string> language;
  /// The string as UTF-8.
  std::string text;
};

/// The records of a `name` table that hold Unicode (platform 0; platform 3
/// with encoding 0, 1 or 10) or Mac Roman (platform 1, encoding 0) strings,
/// in table order. A record whose string lies outside the table is left out.
std::vector<NameRecord> read_name_records(Bytes name_table);

/// The text of the record for `name_id` that the engine takes as the name:
/// the English record (Windows US English first, then any English record),
/// else the first record with that id. Nothing when no record has the id.
std::optional<std::string> pick_name(const std::vector<NameRecord>& records, uint16_t name_id);

/// True for a language tag that is English: "en" or starting with "en-".
bool is_english_tag(std::string_view tag);

}  // namespace brivel::fonts
