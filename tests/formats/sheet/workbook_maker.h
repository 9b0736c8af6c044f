#pragma once
// Small workbooks for the spreadsheet tests: parts written as XML text and
// zipped here, so each case shows exactly what the reader is given.

#include "docx/zip/zip_writer.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::formats::sheet::testing {

using Parts = std::vector<std::pair<std::string, std::string>>;

inline std::vector<uint8_t> zip_of(const Parts& parts, int level = 6) {
  docx::zip::ZipWriter writer;
  for (const auto& [name, text] : parts) {
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (!writer.add(name, data, docx::zip::Compression::Deflated, level)) return {};
  }
  return std::move(writer).finish();
}

inline constexpr std::string_view REL_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

inline std::string package_rels(std::string_view target = "xl/workbook.xml") {
  return "<Relationships><Relationship Id=\"rId1\" Type=\"" + std::string(REL_NS) + "/officeDocument\" Target=\"" +
         std::string(target) + "\"/></Relationships>";
}

/// A workbook part listing sheets by (name, relationship id).
inline std::string workbook_xml(const std::vector<std::pair<std::string, std::string>>& sheets,
                                std::string_view extra = "") {
  std::string out = "<workbook xmlns:r=\"" + std::string(REL_NS) + "\">" + std::string(extra) + "<sheets>";
  for (const auto& [name, id] : sheets) out += "<sheet name=\"" + name + "\" sheetId=\"1\" r:id=\"" + id + "\"/>";
  return out + "</sheets></workbook>";
}

/// One relationship of a workbook: id, the type's last word and target.
struct RelSpec {
  std::string id;
  std::string type;
  std::string target;
  std::string mode = "";
};

inline std::string rels_xml(const std::vector<RelSpec>& rels) {
  std::string out = "<Relationships>";
  for (const RelSpec& rel : rels) {
    out += "<Relationship Id=\"" + rel.id + "\" Type=\"" + std::string(REL_NS) + "/" + rel.type + "\" Target=\"" +
           rel.target + "\"" + (rel.mode.empty() ? "" : " TargetMode=\"" + rel.mode + "\"") + "/>";
  }
  return out + "</Relationships>";
}

/// A one-sheet XLSX: the worksheet's sheetData content, and optionally
/// shared strings and styles parts (left out when empty).
inline std::vector<uint8_t> xlsx(std::string_view sheet_data, std::string_view shared = "",
                                 std::string_view styles = "", std::string_view workbook_extra = "") {
  std::vector<RelSpec> rels = {{"rId1", "worksheet", "worksheets/sheet1.xml"}};
  Parts parts = {{"_rels/.rels", package_rels()},
                 {"xl/workbook.xml", workbook_xml({{"Sheet1", "rId1"}}, workbook_extra)},
                 {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + std::string(sheet_data) +
                                                  "</sheetData></worksheet>"}};
  if (!shared.empty()) {
    rels.push_back({"rId2", "sharedStrings", "sharedStrings.xml"});
    parts.emplace_back("xl/sharedStrings.xml", std::string(shared));
  }
  if (!styles.empty()) {
    rels.push_back({"rId3", "styles", "styles.xml"});
    parts.emplace_back("xl/styles.xml", std::string(styles));
  }
  parts.emplace_back("xl/_rels/workbook.xml.rels", rels_xml(rels));
  return zip_of(parts);
}

/// An ODS package around a content part.
inline std::vector<uint8_t> ods(std::string_view content) {
  return zip_of(
      {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", std::string(content)}});
}

/// A content part with the given tables inside the spreadsheet body.
inline std::string ods_content(std::string_view tables) {
  return "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\"><office:body>"
         "<office:spreadsheet>" +
         std::string(tables) + "</office:spreadsheet></office:body></office:document-content>";
}

}  // namespace brivel::formats::sheet::testing
