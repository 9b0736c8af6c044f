// List labels as the document has them (prefix, suffix, several levels,
// zero padding, ordinals, levels numbered "none", two lists interleaved):
// LibreOffice's readings of the Word files of data/list_text and of our ODT
// and RTF of them, recorded by remake_list_text_readings.py.
#include "formats/model/from_doc.h"

#include "doc/document/document.h"
#include "docx/docx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace model = brivel::formats::model;

namespace list_text_test {

using Readings = std::map<std::string, std::map<std::string, std::vector<std::string>>>;

Readings recorded(const std::filesystem::path& file) {
  std::ifstream in(file);
  EXPECT_TRUE(in) << "missing " << file;
  Readings out;
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) fields.push_back(cell);
    EXPECT_GE(fields.size(), 2u) << line;
    if (fields.size() < 2) continue;
    out[fields[0]][fields[1]] = std::vector<std::string>(fields.begin() + 2, fields.end());
  }
  return out;
}

// LibreOffice reads our ODT and RTF with the labels it reads in the Word
// file, and those are the labels our own numbering gives the items.
TEST(ListText, LibreOfficeReadsOurOdtAndRtfAsTheWordFile) {
  const std::filesystem::path dir = std::filesystem::path(BRIVEL_TEST_DATA) / "list_text";
  Readings readings = recorded(dir / "peer_readings.tsv");
  size_t docs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".docx") continue;
    docs += 1;
    const std::string name = entry.path().filename().string();
    ASSERT_TRUE(readings.contains(name)) << name << " has no recorded readings";
    const std::vector<std::string>& word = readings[name]["libreoffice docx"];
    ASSERT_FALSE(word.empty()) << name;
    EXPECT_EQ(readings[name]["libreoffice odt"], word) << name;
    // LibreOffice's own RTF reading: the last paragraph of a file loses its
    // \ilvl (our "\ls1\ilvl1 ... 2.1 part" reads as level 0, "Chapter 3.";
    // with any paragraph after it the same item reads as "2.1 part").
    if (name == "chapter_levels.docx") {
      EXPECT_NE(readings[name]["libreoffice rtf"], word) << name << " now reads as the document: drop the exception";
      EXPECT_EQ(readings[name]["libreoffice rtf"].back(), "Chapter 3. part");
    } else {
      EXPECT_EQ(readings[name]["libreoffice rtf"], word) << name;
    }

    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto read = brivel::docx::read_with_password(bytes, std::nullopt);
    ASSERT_TRUE(read) << name;
    const model::Flow flow = model::from_doc(*read);
    for (const model::FBlock& block : flow.blocks) {
      const model::Para* p = block.para();
      if (!p || !p->list || p->list_label.empty()) continue;
      const std::string line = p->list_label + " " + p->text();
      EXPECT_NE(std::ranges::find(word, line), word.end()) << name << ": " << line;
    }
  }
  EXPECT_GE(docs, 5u);
}

}  // namespace list_text_test
