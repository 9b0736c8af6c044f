#include "formats/formats.h"

#include "doc/document/document.h"
#include "formats/html/html_writer.h"
#include "formats/txt.h"

namespace brivel::formats {
namespace {

enum class Kind : uint8_t { None, Text, Html };

// The formats built so far. Markdown ("md", "markdown"), LaTeX ("tex",
// "ltx", "latex"), RTF ("rtf"), ODT ("odt") and the HTML reader join here
// as they land; until then the engine answers for them.
Kind kind_of(std::string_view ext) {
  if (ext == "txt" || ext == "text") return Kind::Text;
  if (ext == "htm" || ext == "html" || ext == "xhtml") return Kind::Html;
  return Kind::None;
}

}  // namespace

std::string normalize_extension(std::string_view extension) {
  while (extension.starts_with('.')) extension.remove_prefix(1);
  std::string out(extension);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::optional<std::expected<doc::Document, std::string>> import(std::string_view extension,
                                                                std::span<const uint8_t> bytes) {
  switch (kind_of(normalize_extension(extension))) {
    case Kind::Text: {
      doc::Document document = txt::import(bytes);
      document.ensure_nonempty();
      return document;
    }
    case Kind::Html:
    case Kind::None:
      break;
  }
  return std::nullopt;
}

std::optional<std::expected<std::vector<uint8_t>, std::string>> export_doc(std::string_view extension,
                                                                          const doc::Document& document) {
  switch (kind_of(normalize_extension(extension))) {
    case Kind::Text:
      return txt::export_doc(document);
    case Kind::Html: {
      const std::string page = html::export_doc(document);
      return std::vector<uint8_t>(page.begin(), page.end());
    }
    case Kind::None:
      break;
  }
  return std::nullopt;
}

std::optional<std::expected<std::vector<uint8_t>, std::string>> export_with(std::string_view extension,
                                                                           const doc::Document& document,
                                                                           ExportOptions options) {
  auto written = export_doc(extension, document);
  // FIXME: with markup, append the comment list once it is built; until
  // then the export comes back as it is.
  (void)options;
  return written;
}

}  // namespace brivel::formats
