// LibreOffice's readings of data/styles/styles.docx (Word's caption, a
// user's style, Normal) and of our ODT and RTF of it, recorded by
// remake_style_readings.py: the style's name, italic, bold, size, colour
// and alignment of each paragraph's text.
#include "doc/document/document.h"
#include "docx/docx.h"
#include "formats/model/flow.h"
#include "formats/odt/odt.h"
#include "formats/rtf/rtf_reader.h"
#include "formats/rtf/rtf_writer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace model = brivel::formats::model;
namespace doc = brivel::doc;

namespace style_readings_test {

using Row = std::vector<std::string>;

// Per reading ("docx", "odt", "rtf"), its rows: text, style, italic, bold,
// size, colour, alignment.
std::map<std::string, std::vector<Row>> recorded(const std::filesystem::path& file) {
  std::ifstream in(file);
  EXPECT_TRUE(in) << "missing " << file;
  std::map<std::string, std::vector<Row>> out;
  std::string line;
  while (std::getline(in, line)) {
    Row fields;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) fields.push_back(cell);
    EXPECT_EQ(fields.size(), 8u) << line;
    if (fields.size() != 8) continue;
    out[fields[0]].emplace_back(fields.begin() + 1, fields.end());
  }
  return out;
}

std::string align_name(std::optional<doc::Align> align) {
  if (align == doc::Align::Center) return "center";
  if (align == doc::Align::Right) return "right";
  if (align == doc::Align::Justify || align == doc::Align::Distribute) return "justify";
  return "left";
}

// Our reader's rows in the recorded form: the first run's format.
std::vector<Row> rows_of(const model::Flow& flow) {
  std::vector<Row> out;
  for (const model::FBlock& block : flow.blocks) {
    const model::Para* p = block.para();
    if (!p || p->text().empty()) continue;
    model::Fmt f;
    for (const model::Inline& item : p->inlines) {
      if (const auto* run = item.as<model::Inline::Text>()) {
        f = run->fmt;
        break;
      }
    }
    out.push_back({p->text(), p->style.empty() ? "Normal" : p->style, f.italic ? "italic" : "upright",
                   f.bold ? "bold" : "regular", f.size ? fmt::format("{:g}", *f.size) : "-",
                   f.color ? fmt::format("{:02X}{:02X}{:02X}", f.color->r, f.color->g, f.color->b) : "-",
                   align_name(p->align)});
  }
  return out;
}

// LibreOffice shows our ODT and RTF of the Word file as it shows the Word
// file: the caption italic, 9 pt and blue under the name Caption, the
// user's style with its format and alignment; and our own readers read
// each file as LibreOffice does.
TEST(StyleReadings, LibreOfficeReadsOurStylesAsTheWordFile) {
  const std::filesystem::path dir = std::filesystem::path(BRIVEL_TEST_DATA) / "styles";
  const auto readings = recorded(dir / "readings.tsv");
  ASSERT_TRUE(readings.contains("docx"));
  const std::vector<Row>& word = readings.at("docx");
  ASSERT_EQ(word.size(), 3u);
  EXPECT_EQ(word[0], (Row{"Figure 1 caption", "Caption", "italic", "regular", "9", "0E2841", "left"}));
  EXPECT_EQ(word[1], (Row{"A pulled line", "Pull Quote", "italic", "bold", "14", "C00000", "center"}));
  EXPECT_EQ(word[2], (Row{"Plain text", "Normal", "upright", "regular", "-", "-", "left"}));
  ASSERT_TRUE(readings.contains("odt"));
  ASSERT_TRUE(readings.contains("rtf"));
  EXPECT_EQ(readings.at("odt"), word);
  EXPECT_EQ(readings.at("rtf"), word);

  std::ifstream in(dir / "styles.docx", std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto document = brivel::docx::read_with_password(bytes, std::nullopt);
  ASSERT_TRUE(document);
  const auto odt = brivel::formats::odt::export_doc(*document);
  ASSERT_TRUE(odt);
  const auto from_odt = brivel::formats::odt::parse(*odt);
  ASSERT_TRUE(from_odt) << from_odt.error();
  EXPECT_EQ(rows_of(*from_odt), readings.at("odt"));
  const auto from_rtf = brivel::formats::rtf::parse(brivel::formats::rtf::export_doc(*document));
  ASSERT_TRUE(from_rtf) << from_rtf.error();
  EXPECT_EQ(rows_of(*from_rtf), readings.at("rtf"));
}

}  // namespace style_readings_test
