#pragma once
// Small ODT packages for the reader tests: parts written as XML text and
// zipped here, so each case shows exactly what the reader is given.

#include "docx/zip/zip_writer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::formats::odt::testing {

using Parts = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::string_view TEXT_MIMETYPE = "application/vnd.oasis.opendocument.text";

inline std::vector<uint8_t> zip_of(const Parts& parts) {
  docx::zip::ZipWriter writer;
  for (const auto& [name, text] : parts) {
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const auto method = name == "mimetype" ? docx::zip::Compression::Stored : docx::zip::Compression::Deflated;
    if (!writer.add(name, data, method)) return {};
  }
  return std::move(writer).finish();
}

inline constexpr std::string_view NS =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\"";

/// A content part: automatic styles, then the given office:text content.
inline std::string content_xml(std::string_view text, std::string_view automatic = "") {
  return "<office:document-content " + std::string(NS) + "><office:automatic-styles>" + std::string(automatic) +
         "</office:automatic-styles><office:body><office:text>" + std::string(text) +
         "</office:text></office:body></office:document-content>";
}

/// A styles part holding the given named styles.
inline std::string styles_xml(std::string_view styles) {
  return "<office:document-styles " + std::string(NS) + "><office:styles>" + std::string(styles) +
         "</office:styles></office:document-styles>";
}

inline std::string meta_xml(std::string_view meta) {
  return "<office:document-meta " + std::string(NS) + "><office:meta>" + std::string(meta) +
         "</office:meta></office:document-meta>";
}

/// A text package: mimetype, content, and the other parts given.
inline std::vector<uint8_t> package(std::string_view content, Parts more = {}) {
  Parts parts = {{"mimetype", std::string(TEXT_MIMETYPE)}, {"content.xml", std::string(content)}};
  for (auto& part : more) parts.push_back(std::move(part));
  return zip_of(parts);
}

}  // namespace brivel::formats::odt::testing
