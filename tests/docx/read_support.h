#pragma once
// Helpers of the reader's tests: WordprocessingML snippets parsed with the
// namespaces declared, and small packages built from part texts.

#include "docx/package/package.h"
#include "docx/read/reader.h"
#include "docx/uris.h"
#include "docx/xml/parse.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::docx::test {

inline std::string ns_decls() {
  return std::string(" xmlns:w=\"") + std::string(uri::NS_W) + "\" xmlns:w14=\"" + std::string(uri::NS_W14) +
         "\" xmlns:r=\"" + std::string(uri::NS_R) + "\" xmlns:a=\"" + std::string(uri::NS_A) + "\" xmlns:m=\"" +
         std::string(uri::NS_M) + "\"";
}

/// The first element of a WordprocessingML snippet.
inline El wml(std::string_view snippet) {
  auto root = xml::parse("<w:root" + ns_decls() + ">" + std::string(snippet) + "</w:root>");
  EXPECT_TRUE(root) << snippet;
  if (!root) return El{};
  const El* first = root->els().first();
  return first ? *first : El{};
}

/// A part's text with the usual namespaces declared on its root: `root` is
/// the root's name with any attributes ("w:styles", "a:theme name=\"x\"").
inline std::string part(std::string_view root, std::string_view inner) {
  const std::string_view name = root.substr(0, root.find(' '));
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + std::string(root) + ns_decls() + ">" +
         std::string(inner) + "</" + std::string(name) + ">";
}

/// A relationships part.
inline std::string rels(std::vector<std::pair<std::string, std::string>> id_type_target,
                        std::vector<std::string> external_ids = {}) {
  std::string out = "<Relationships xmlns=\"" + std::string(uri::NS_REL) + "\">";
  for (const auto& [id, rest] : id_type_target) {
    const size_t sep = rest.find(' ');
    const std::string type = rest.substr(0, sep), target = rest.substr(sep + 1);
    out += "<Relationship Id=\"" + id + "\" Type=\"" + type + "\" Target=\"" + target + "\"";
    for (const auto& e : external_ids)
      if (e == id) out += " TargetMode=\"External\"";
    out += "/>";
  }
  return out + "</Relationships>";
}

inline std::string rel_od(std::string_view last) {
  return "http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + std::string(last);
}

inline const std::string DOCUMENT_BODY = part("w:document", "<w:body/>");
inline const std::string ROOT_RELS = rels({{"rId1", rel_od("officeDocument") + " word/document.xml"}});

/// A package's bytes from (part name, text) pairs.
inline std::vector<uint8_t> package_of(const std::vector<std::pair<std::string, std::string>>& parts) {
  std::vector<package::Entry> entries;
  for (const auto& [name, text] : parts) entries.emplace_back(name, std::vector<uint8_t>(text.begin(), text.end()));
  auto zip = package::zip_entries(entries);
  EXPECT_TRUE(zip);
  return zip ? *zip : std::vector<uint8_t>{};
}

/// A package holding a main part with the given main-part relationships
/// and extra parts.
inline std::vector<uint8_t> word_package(std::vector<std::pair<std::string, std::string>> main_rels,
                                         std::vector<std::pair<std::string, std::string>> extra,
                                         std::vector<std::string> external_ids = {}) {
  std::vector<std::pair<std::string, std::string>> parts = {
      {"_rels/.rels", ROOT_RELS},
      {"word/document.xml", DOCUMENT_BODY},
      {"word/_rels/document.xml.rels", rels(std::move(main_rels), std::move(external_ids))},
  };
  for (auto& p : extra) parts.push_back(std::move(p));
  return package_of(parts);
}

}  // namespace brivel::docx::test
