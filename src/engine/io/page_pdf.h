#pragma once
// page_pdf: a document as a PDF file, laid out afresh for output, with the
// warnings of the export (faces drawn as outlines) for the user.

#include "engine/io/io.h"

#include "doc/fwd.h"

#include <expected>
#include <string>

namespace brivel::engine::io {

/// The PDF of every page; `markup` shows revision markup and comment
/// balloons beside the pages.
[[nodiscard]] std::expected<SavedBytes, std::string> pdf_bytes(const doc::Document& document, bool markup);

}  // namespace brivel::engine::io
