#pragma once
// The RTF reader: RTF 1.x text into the flow of the text formats.
//
// How it works
// ------------
// One `Reader` (reader_state.h) lives for one call. A tokeniser walks the
// bytes once: braces open and close groups, each group starting from a copy
// of its parent's state (character format, paragraph settings, where its
// text goes); control words are handed to the handler of the group's
// destination, and text is routed there too. The destinations that are
// kept are the body, the font, colour, style, list and list-override
// tables, the information group's texts, field instructions, pictures and
// bookmark names, and the page (the document's size and margins, with the
// last section's over them); every other starred group and a fixed list of known
// groups (headers, footnotes, comments, shapes' instructions, …) are
// passed over. Paragraph ends classify the paragraph by its style's name
// or outline level; RTF's row model (`\trowd`, `\cellx`, `\cell`, `\row`,
// and for tables inside cells `\itap`, `\nestcell`, `\nestrow`) becomes
// tables, nested as the file nests them. 8-bit text is always Windows-1252, whatever code
// page the file names.
//
// The reader never fails on damaged input: apart from the signature check
// and the paragraph budget it skips what it does not understand. Every
// table it builds from the input is bounded (see the limits below and in
// reader_state.h).

#include "formats/model/flow.h"

#include "doc/fwd.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::formats::rtf {

/// The message for bytes that are not RTF.
inline constexpr std::string_view NOT_RTF = "not an RTF document (it doesn't start with {\\rtf)";
/// The most paragraphs (table cells' included) a document may hold; a
/// larger one is refused rather than turned into gigabytes of model.
inline constexpr uint64_t MAX_PARAGRAPHS = 1'000'000;
/// The message for a document past MAX_PARAGRAPHS.
inline constexpr std::string_view TOO_MANY_PARAGRAPHS = "documents of more than 1000000 paragraphs are not opened";

/// What a read passed over, for the user.
struct ReadReport {
  /// Pictures in formats other than PNG and JPEG, or whose bytes are not a
  /// picture.
  uint64_t pictures = 0;
  uint64_t headers_and_footers = 0;
  /// Footnotes and endnotes.
  uint64_t notes = 0;
  uint64_t comments = 0;
  /// Embedded objects and drawing objects (their pictures, when the file
  /// gives one, are read).
  uint64_t objects = 0;
  /// Cells of tables nested deeper than the flow keeps tables
  /// (\nestcell), read as paragraphs of the deepest cell kept.
  uint64_t nested_cells = 0;

  /// One line per kind of loss, without the file's name; empty when
  /// nothing was passed over.
  std::vector<std::string> lines() const;
};

/// The flow of an RTF document, or NOT_RTF when the bytes, after ASCII
/// white space, do not start with "{\rtf", or TOO_MANY_PARAGRAPHS. What
/// was passed over is counted in `report` when one is given.
[[nodiscard]] std::expected<model::Flow, std::string> parse(std::span<const uint8_t> bytes,
                                                            ReadReport* report = nullptr);
[[nodiscard]] std::expected<model::Flow, std::string> parse(std::string_view text, ReadReport* report = nullptr);

/// parse, then the flow as a new document.
[[nodiscard]] std::expected<doc::Document, std::string> import(std::span<const uint8_t> bytes,
                                                               ReadReport* report = nullptr);
[[nodiscard]] std::expected<doc::Document, std::string> import(std::string_view text, ReadReport* report = nullptr);

/// The link target of a field instruction: HYPERLINK (or hyperlink) with a
/// quoted or bare address; "\l" makes it a place in the document ("#…").
/// "%22" in the address stands for a double quote. Nothing for any other
/// field and for an empty address.
std::optional<std::string> hyperlink(std::string_view instruction);

}  // namespace brivel::formats::rtf
