// The DOCX reader on hostile WordprocessingML rather than hostile ZIP bytes:
// the first byte picks one part of a small, well-formed package (the body,
// styles, numbering, settings, notes, comments, a header or a footer), the
// rest of the input becomes that part's text, and the package is zipped
// properly, so every mutation reaches the XML readers instead of the
// archive's checks. A document read must save to the JSON document file
// and read back from it, and must write as a Word package that reads again.
#include "doc/document/document.h"
#include "docx/package/package.h"
#include "docx/read/reader.h"
#include "docx/write/write.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view W_NS = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml" xmlns:w15="http://schemas.microsoft.com/office/word/2012/wordml")";

constexpr std::string_view CT = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
constexpr std::string_view REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

struct PartDef {
  std::string_view name;  // under word/
  std::string_view type;  // content type after the common prefix
  std::string_view rel;   // relationship type after the common prefix
  std::string_view root;  // the part's root element
};

constexpr std::array<PartDef, 10> PARTS = {{
    {"document.xml", "document.main+xml", "", "w:document"},
    {"styles.xml", "styles+xml", "styles", "w:styles"},
    {"numbering.xml", "numbering+xml", "numbering", "w:numbering"},
    {"settings.xml", "settings+xml", "settings", "w:settings"},
    {"footnotes.xml", "footnotes+xml", "footnotes", "w:footnotes"},
    {"endnotes.xml", "endnotes+xml", "endnotes", "w:endnotes"},
    {"comments.xml", "comments+xml", "comments", "w:comments"},
    {"commentsExtended.xml", "commentsExtended+xml", "", "w15:commentsEx"},
    {"header1.xml", "header+xml", "header", "w:hdr"},
    {"footer1.xml", "footer+xml", "footer", "w:ftr"},
}};

std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

std::string plain_part(const PartDef& part) {
  std::string s = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
  s += "<" + std::string(part.root) + " " + std::string(W_NS) + ">";
  if (part.root == "w:document")
    s += R"(<w:body><w:p><w:r><w:t>x</w:t></w:r></w:p><w:sectPr><w:headerReference w:type="default" r:id="rId8"/><w:footerReference w:type="default" r:id="rId9"/></w:sectPr></w:body>)";
  s += "</" + std::string(part.root) + ">";
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brivel;
  if (size == 0) return 0;
  const size_t pick = data[0] % PARTS.size();
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string types = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>)";
  std::string rels = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
  std::vector<docx::package::Entry> entries;
  for (size_t k = 0; k < PARTS.size(); ++k) {
    const PartDef& part = PARTS[k];
    types += "<Override PartName=\"/word/" + std::string(part.name) + "\" ContentType=\"" + std::string(CT) +
             std::string(part.type) + "\"/>";
    if (k > 0) {
      const std::string type = part.rel.empty()
                                   ? std::string("http://schemas.microsoft.com/office/2011/relationships/commentsExtended")
                                   : std::string(REL) + std::string(part.rel);
      rels += "<Relationship Id=\"rId" + std::to_string(k) + "\" Type=\"" + type + "\" Target=\"" +
              std::string(part.name) + "\"/>";
    }
    entries.emplace_back("word/" + std::string(part.name), bytes(k == pick ? std::string(text) : plain_part(part)));
  }
  types += "</Types>";
  rels += "</Relationships>";
  entries.emplace_back("[Content_Types].xml", bytes(types));
  entries.emplace_back("_rels/.rels",
                       bytes(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)"));
  entries.emplace_back("word/_rels/document.xml.rels", bytes(rels));

  const auto zipped = docx::package::zip_entries(entries);
  if (!zipped) return 0;
  const auto doc = docx::read::read(*zipped);
  if (!doc) return 0;
  const std::string saved = doc::write_document_file(*doc);
  if (!doc::read_document_file(saved)) std::abort();
  const auto rewritten = docx::write::write_as(*doc, docx::Flavor::Document);
  if (!rewritten || !docx::read::read(*rewritten)) std::abort();
  return 0;
}
