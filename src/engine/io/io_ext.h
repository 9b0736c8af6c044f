#pragma once
// io_ext: the readers and writers of the formats beyond plain text and the
// JSON document file, chosen by extension.
//
// Every format is one row of one table (io_ext.cpp): its extensions, a
// label for messages, and its reader and writer, each absent while that
// reader or writer is not built yet. A format that lands fills its row; a
// row with an absent reader or writer answers with a clear "isn't
// supported yet" message instead of guessing.

#include "doc/fwd.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine::io {
class LocalImages;
}

namespace brivel::engine::io_ext {

/// A reader: the bytes as a document, or its message.
using Reader = std::expected<doc::Document, std::string> (*)(std::span<const uint8_t> bytes);
/// The HTML reader with the loader of the pictures next to the file; what
/// it passes over goes to `notes`.
using HtmlReader = std::expected<doc::Document, std::string> (*)(std::span<const uint8_t> bytes,
                                                                 io::LocalImages& images,
                                                                 std::vector<std::string>& notes);
/// A writer: the document as bytes (with the comment list when markup is
/// true), or its message.
using Writer = std::expected<std::vector<uint8_t>, std::string> (*)(const doc::Document& document,
                                                                    std::optional<bool> markup);

struct Format {
  /// Lower-case extensions without the dot.
  std::span<const std::string_view> extensions;
  /// What the files are, for messages ("RTF documents").
  std::string_view label;
  Reader read = nullptr;
  Writer write = nullptr;
  /// Only for HTML opened from a path, whose pictures load from its folder.
  HtmlReader read_html = nullptr;
  /// Written but never read as a document (images, PDF): bytes named so
  /// are judged by their content like any unknown file.
  bool output_only = false;
};

/// The row of an extension (lower-case, without the dot), or nullptr.
const Format* find(std::string_view extension);

/// The reader of an extension: nothing for an extension no row names, else
/// the document or a message ("{name}: opening {label} isn't supported
/// yet" for a row without a reader).
[[nodiscard]] std::optional<std::expected<doc::Document, std::string>> open(std::string_view name, std::string_view extension,
                                                                            std::span<const uint8_t> bytes);
/// The writer of an extension: nothing for an extension no row names or
/// whose writer is not built yet, else the bytes or the writer's message.
[[nodiscard]] std::optional<std::expected<std::vector<uint8_t>, std::string>> save(
    std::string_view extension, const doc::Document& document, std::optional<bool> markup);

/// "{name}: opening {label} isn't supported yet".
std::string not_supported(std::string_view name, std::string_view label);

/// The page image as the encoder gave it, refused when it is empty: an
/// encoder that produced nothing has failed, and a 0-byte file must never
/// be saved as a success.
[[nodiscard]] std::expected<std::vector<uint8_t>, std::string> checked_png(std::vector<uint8_t> bytes);

}  // namespace brivel::engine::io_ext
