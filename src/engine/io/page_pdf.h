#pragma once
// page_pdf: a document as a PDF file, laid out afresh for output, with the
// warnings of the export (faces drawn as outlines) for the user.

#include "engine/io/file_access.h"
#include "engine/io/io.h"

#include "doc/fwd.h"

#include <expected>
#include <string>
#include <string_view>

namespace brivel::engine::io {

/// The PDF of every page; `markup` shows revision markup and comment
/// balloons beside the pages.
[[nodiscard]] std::expected<SavedBytes, std::string> pdf_bytes(const doc::Document& document, bool markup);
/// The same file written to `path` through `access` as it is made, so that
/// a long document's file is never held whole; the export's failures come
/// before the path is touched, as with `pdf_bytes`.
[[nodiscard]] std::expected<Saved, std::string> save_pdf(const FileAccess& access, std::string_view path,
                                                         const doc::Document& document, bool markup);

}  // namespace brivel::engine::io
