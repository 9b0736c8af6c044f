#pragma once
// zotero::fields: which fields are Zotero's, where they are in reading
// order (with the number of the note holding each), where a new one may go,
// and Zotero's document preferences kept in custom properties.

#include "doc/core/position.h"
#include "doc/document/fields.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc {
class Document;
}

namespace brivel::zotero {

/// What every Zotero field instruction starts with.
inline constexpr std::string_view CODE_PREFIX = "ADDIN ZOTERO_";
/// The bytes of one U+FFFC anchor.
inline constexpr uint64_t ANCHOR_BYTES = 3;

/// One Zotero field: a complex field whose instruction is "ADDIN ZOTERO_"
/// and Zotero's code; its result lies between the two anchors.
struct ZField {
  /// The field start's anchor.
  doc::Pos start;
  /// The field end's anchor, in the same story.
  doc::Pos end;
  /// The instruction after the prefix, trimmed.
  std::string code;
  /// 0 in the body; in a note, the note's number.
  uint32_t note_index = 0;

  /// The first byte of the result, just after the start anchor.
  doc::Pos content_start() const;
  /// Just after the end anchor.
  doc::Pos after() const;
  /// Whether `pos` lies in the result: content_start() <= pos <= end.
  bool contains(const doc::Pos& pos) const;

  friend bool operator==(const ZField&, const ZField&) = default;
};

namespace fields {

/// The most preference pieces kept; a longer text is refused.
inline constexpr size_t MAX_PREF_PIECES = 10'000;
/// Characters (Unicode scalar values) in one piece.
inline constexpr size_t PREF_PIECE_CHARS = 255;
inline constexpr std::string_view PREF_PREFIX = "ZOTERO_PREF_";

/// Zotero's code in an instruction, or none: after leading white space the
/// first 13 bytes equal CODE_PREFIX ignoring ASCII case; the rest trimmed.
std::optional<std::string> zotero_code(std::string_view instruction);
/// The instruction to store for a code: the prefix and the code trimmed.
std::string stored_code(std::string_view code);
/// The piece number of a property name "ZOTERO_PREF_" (any ASCII case),
/// an optional "+" and decimal digits within 64 bits; none otherwise.
std::optional<uint64_t> pref_index(std::string_view name);

/// A citation may go here: the body, or a footnote or endnote that exists.
bool can_insert_at(const doc::Document& document, const doc::Pos& pos);

/// The Zotero fields of the ranges, with `note_index`, in their order.
std::vector<ZField> story_fields(std::span<const doc::FieldRange> ranges, uint32_t note_index);
/// Every Zotero field in reading order: the body's, and at each note
/// reference of the body the fields inside that note.
std::vector<ZField> list(const doc::Document& document);

/// The preferences text: pieces 1, 2, … up to the first missing one, with
/// the field type Field read back as ReferenceMark.
std::string get_prefs(const doc::Document& document);
/// Whether set_prefs would take the text: the same refusal, nothing stored.
[[nodiscard]] std::expected<void, std::string> check_prefs(std::string_view text);
/// Stores the preferences text in pieces, replacing every earlier piece.
/// A text needing more than MAX_PREF_PIECES pieces is refused with a
/// message naming the limit, and nothing changes.
[[nodiscard]] std::expected<void, std::string> set_prefs(doc::Document& document, std::string_view text);

}  // namespace fields
}  // namespace brivel::zotero
