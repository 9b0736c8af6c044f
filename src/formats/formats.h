#pragma once
// The text interchange formats, chosen by file extension: the one door
// through which the engine's document input and output reach plain text,
// HTML and, as their readers and writers land, Markdown, LaTeX, RTF and
// ODT. There is no sniffing of content here.
//
// The extension is normalised first: every leading "." goes and ASCII
// letters are lowered (other bytes stay). An extension no format claims,
// or one empty after that, gives no result, which the caller reports.

#include "doc/fwd.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::doc {
enum class NumFormat : uint8_t;
}

namespace brivel::formats {

struct ExportOptions {
  /// Append the document's comment list to the written bytes.
  bool markup = false;
};

/// The extension without its leading dots, ASCII letters lower-cased.
std::string normalize_extension(std::string_view extension);

/// The bytes as a new document (every story ending with a paragraph), or
/// the reader's message; nothing when no format reads the extension.
[[nodiscard]] std::optional<std::expected<doc::Document, std::string>> import(std::string_view extension,
                                                                             std::span<const uint8_t> bytes);
/// The document as bytes, or the writer's message; nothing when no format
/// writes the extension. The document is only read.
[[nodiscard]] std::optional<std::expected<std::vector<uint8_t>, std::string>> export_doc(std::string_view extension,
                                                                                        const doc::Document& document);
/// export_doc, with the comment list appended when markup is asked for and
/// the export succeeded.
[[nodiscard]] std::optional<std::expected<std::vector<uint8_t>, std::string>> export_with(
    std::string_view extension, const doc::Document& document, ExportOptions options);

}  // namespace brivel::formats

namespace brivel::formats {

/// What an export to a text format leaves out of the document, for the
/// user ("2 headers and footers", "1 comment", "3 shapes and drawings
/// without a description", "hidden and deleted text"); empty when nothing,
/// or when no text format writes the extension.
std::vector<std::string> left_out(std::string_view extension, const doc::Document& document);
/// The same for an export with these options: with the markup, the
/// comments that the export lists at its end are not left out.
std::vector<std::string> left_out(std::string_view extension, const doc::Document& document, ExportOptions options);
/// What an export to a text format writes in a simpler form than the
/// document holds it ("2 equations as linear text", "3 fields as their
/// results", "1 merged cell as single cells"); empty when nothing.
std::vector<std::string> simplified(std::string_view extension, const doc::Document& document);
/// Whether the writer of the extension names a list level's number format;
/// it writes the numbers of a format it does not name in digits, and
/// left_out says so.
bool names_list_format(std::string_view extension, doc::NumFormat format);

}  // namespace brivel::formats
