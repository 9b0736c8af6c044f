#include "engine/io/page_pdf.h"

#include "pdf/export.h"

namespace brivel::engine::io {

std::expected<SavedBytes, std::string> pdf_bytes(const doc::Document& document, bool markup) {
  pdf::PdfOptions options;
  options.tagged = true;
  options.markup = markup;
  options.comments = markup;
  options.compress = true;
  auto exported = pdf::export_document_bytes(document, options);
  if (!exported) return std::unexpected(exported.error().text());
  return SavedBytes{std::move(exported->bytes), std::move(exported->warnings)};
}

}  // namespace brivel::engine::io
