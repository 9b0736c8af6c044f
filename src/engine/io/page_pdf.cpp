/*
 * Exports a document as PDF, either into memory or piece by piece through a FileAccess. Both ways
 * take their settings from one function, so they cannot drift apart, and both hand the export's
 * warnings to the caller.
 */
#include "engine/io/page_pdf.h"

#include "pdf/export.h"

namespace brivel::engine::io {

namespace {

// One flag drives both revision marks and comments, so neither can be switched on alone.
pdf::PdfOptions options_for(bool markup) {
  pdf::PdfOptions options;
  options.tagged = true;
  options.markup = markup;
  options.comments = markup;
  options.compress = true;
  return options;
}

}  // namespace

std::expected<SavedBytes, std::string> pdf_bytes(const doc::Document& document, bool markup) {
  auto exported = pdf::export_document_bytes(document, options_for(markup));
  if (!exported) return std::unexpected(exported.error().text());
  return SavedBytes{std::move(exported->bytes), std::move(exported->warnings)};
}

std::expected<Saved, std::string> save_pdf(const FileAccess& access, std::string_view path,
                                           const doc::Document& document, bool markup) {
  auto exported = pdf::export_document_file(document, options_for(markup));
  if (!exported) return std::unexpected(exported.error().text());
  auto wrote = access.write(path, [&](const safe_save::Put& put) {
    // Each put result goes back through write_to to the file access, so a failed piece can end up
    // in the error returned below.
    return exported->bytes.write_to([&](std::string_view piece) {
      return put(std::span(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()));
    });
  });
  if (!wrote) return std::unexpected(std::move(wrote).error());
  return Saved{std::move(exported->warnings)};
}

}  // namespace brivel::engine::io
