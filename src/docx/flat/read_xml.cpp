// The entry for Word XML files: Flat OPC or Word 2003 XML, by the root element.

#include "docx/flat/flat.h"

#include "doc/document/document.h"
#include "docx/read/reader.h"
#include "docx/wordml2003/wordml2003.h"

namespace brivel::docx {

std::expected<doc::Document, DocxError> read_xml(std::span<const uint8_t> bytes, ReadReport* report) {
  // Checked before any parsing or decoding, which may copy the input; exactly 1 GiB is still
  // accepted.
  if (bytes.size() > flat::MAX_INPUT_BYTES)
    return std::unexpected(DocxError::limit("XML file of " + std::to_string(bytes.size()) + " bytes"));
  switch (flat::sniff_xml(bytes)) {
    case flat::XmlKind::FlatOpc: {
      auto package = flat::unpack(bytes);
      if (!package) return std::unexpected(std::move(package).error());
      return read::read_opened(*package, report);
    }
    case flat::XmlKind::Word2003: {
      std::vector<std::string> warnings;
      auto parts = wordml2003::convert(bytes, warnings);
      if (!parts) return std::unexpected(std::move(parts).error());
      // Conversion warnings are appended after those the caller already has, and only once the
      // conversion has succeeded; a failed one reports just its error.
      if (report) report->warnings.insert(report->warnings.end(), warnings.begin(), warnings.end());
      Package package;
      for (auto& [name, part] : *parts) package.parts.emplace(name, std::move(part));
      return read::read_opened(package, report);
    }
    case flat::XmlKind::Neither:
      break;
  }
  // Malformed XML met before the root element also ends here, since sniffing answers `Neither` for
  // a parse error.
  return std::unexpected(DocxError::not_word_xml());
}

}  // namespace brivel::docx
