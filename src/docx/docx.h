#pragma once
// brivel::docx: Word packages (DOCX, DOCM, DOTX, DOTM).
//
// The layer's entry for the engine's document I/O, and its shared types:
// DocxError (every failure), Flavor (the kind of package). Below it sit the
// XML tree and writer (docx/xml), units (docx/units.h), the ZIP facility
// (docx/zip) and the OPC package (docx/package).

#include "docx/error.h"
#include "docx/flavor.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

namespace brivel::doc {
class Document;
}

namespace brivel::docx {

/// Reads a Word file: a ZIP package, or a package encrypted with a password
/// inside a compound file. The password is used only for an encrypted file.
/// Every failure is the DocxError of the step that failed.
[[nodiscard]] std::expected<doc::Document, DocxError> read_with_password(std::span<const uint8_t> bytes,
                                                                        std::optional<std::string_view> password);

}  // namespace brivel::docx
