#pragma once
// brivel::docx: Word packages (DOCX, DOCM, DOTX, DOTM).
//
// How this works. A Word file is a ZIP archive of parts laid out by the Open
// Packaging Conventions. `Package::open` (docx/package) reads the archive
// once through the ZIP facility (docx/zip), under limits on entries and
// bytes, into a map of part names to bytes; relationships and content types
// are read from their parts on demand. Every XML part is parsed whole into
// an `El` tree (docx/xml) whose names carry the prefixes our namespace
// tables (docx/uris.h) give their namespace, so readers match "w:p" as a
// plain string; `units` turns attribute values into points and back. The
// writer builds parts as text with `W` and hands them to
// `package::zip_entries`. Every failure is a `DocxError`; what can be
// skipped is skipped with a warning to the logging facade (base/log.h),
// prefixed "docx: ".
//
// This header is the layer's entry for the engine's document I/O.

#include "docx/error.h"
#include "docx/flavor.h"

#include <cstddef>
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

namespace brivel::docx {

/// What a read passed over because the reader does not read it yet, so that
/// the caller can say so.
struct ReadReport {
  /// Drawings, pictures, VML shapes, text boxes, charts and embedded objects.
  size_t drawings = 0;
  /// Equations.
  size_t equations = 0;
  /// Drawings left out because they are of no kind the reader knows.
  size_t unrecognised_drawings = 0;
  /// Pictures left out because their bytes are missing or only linked.
  size_t missing_pictures = 0;
  /// Further warnings ("docx: ..."), each once: parts of embedded objects
  /// that could not be kept.
  std::vector<std::string> warnings;

  bool empty() const {
    return drawings == 0 && equations == 0 && unrecognised_drawings == 0 && missing_pictures == 0 && warnings.empty();
  }
};

/// Reads a Word file: a ZIP package, or a package encrypted with a password
/// inside a compound file. The password is used only for an encrypted file.
/// Every failure is the DocxError of the step that failed.
/// When `report` is given, what the read passed over is added to it.
[[nodiscard]] std::expected<doc::Document, DocxError> read_with_password(std::span<const uint8_t> bytes,
                                                                        std::optional<std::string_view> password,
                                                                        ReadReport* report = nullptr);

namespace read {
/// Reads a Word file (DOCX, DOCM, DOTX or DOTM bytes) into a document; an
/// encrypted package goes to `read_with_password` without a password.
/// Defined with the reader (docx/read/reader.h).
[[nodiscard]] std::expected<doc::Document, DocxError> read(std::span<const uint8_t> bytes);
}  // namespace read

}  // namespace brivel::docx
