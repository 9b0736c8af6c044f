// Charts and diagrams held as data through a whole package: the writer
// makes their parts, frames and relationships, bounds what it is given,
// and the reader gives the same data back beside the drawing.

#include "doc/document/document.h"
#include "doc/graphics/graphic.h"
#include "doc/object/inline_object.h"
#include "docx/docx.h"
#include "docx/package/package.h"
#include "docx/smart_art/smart_art.h"
#include "docx/write/write.h"
#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::docx {
namespace {

using doc::ChartSpec;
using doc::SmartArtSpec;

// The object replacement character U+FFFC in UTF-8, three bytes long. It holds the place of an
// inline object in the paragraph text.
const std::string OBJ = "\xEF\xBF\xBC";

// Makes an inline graphic that holds data but no drawn items; an empty optional leaves its field
// unset. The size 300 by 200 is given to both the graphic and the object around it, and the first
// test passes the same numbers to drawing_xml.
doc::InlineObject graphic(doc::GraphicKind kind, std::optional<ChartSpec> chart, std::optional<SmartArtSpec> smart_art) {
  doc::Graphic g;
  g.kind = kind;
  g.w = 300;
  g.h = 200;
  if (chart) g.chart = Arc<ChartSpec>::make(std::move(*chart));
  if (smart_art) g.smart_art = Arc<SmartArtSpec>::make(std::move(*smart_art));
  return doc::obj::Graphic{300, 200, "", {}, Arc<doc::Graphic>::make(std::move(g))};
}

doc::Document document_of(std::vector<doc::InlineObject> objects) {
  doc::Document d;
  doc::Paragraph p;
  // One placeholder for each object, so that the text and the list of objects agree in number.
  for (size_t k = 0; k < objects.size(); ++k) p.text += OBJ;
  // The run's length is counted in bytes and must cover the finished text, so it is set after the
  // loop: two objects give 6.
  p.runs.push_back(doc::Run{p.text.size(), {}});
  p.objects = std::move(objects);
  // Leaves the paragraph as the first block, which is where write_and_read looks for the graphics.
  d.body.clear();
  d.body.push_back(doc::para_block(std::move(p)));
  return d;
}

struct Written {
  std::map<std::string, std::string> parts;
  std::vector<std::string> warnings;
  // These point into the objects that back holds, so they are good for as long as back keeps them.
  std::vector<const doc::Graphic*> graphics;
  doc::Document back;
};

// Runs the document through the writer, then takes the bytes apart twice: as a package for the raw
// parts, and through the reader for the data. A failing step is reported with EXPECT, because
// ASSERT cannot be used in a function that returns a value; the caller then gets what was gathered
// so far.
Written write_and_read(const doc::Document& d) {
  Written out;
  write::WriteReport report;
  auto bytes = write::write_as(d, Flavor::Document, &report);
  EXPECT_TRUE(bytes);
  if (!bytes) return out;
  out.warnings = report.warnings;
  auto pkg = Package::open(*bytes);
  EXPECT_TRUE(pkg);
  if (pkg)
    for (const auto& [name, data] : pkg->parts) out.parts.emplace(name, std::string(data.begin(), data.end()));
  auto back = read::read(*bytes);
  EXPECT_TRUE(back);
  if (!back) return out;
  // The document moves to its final place before pointers into it are collected.
  out.back = std::move(*back);
  if (const doc::Paragraph* p = out.back.body.empty() ? nullptr : out.back.body[0]->para())
    for (const doc::InlineObject& o : p->objects)
      if (const auto* g = o.as<doc::obj::Graphic>()) out.graphics.push_back(&*g->graphic);
  return out;
}

TEST(GraphicParts, ChartAndDiagramWrittenFromDataAndReadBack) {
  const ChartSpec chart = ChartSpec::sample(doc::ChartType::Column);
  SmartArtSpec diagram = SmartArtSpec::sample(doc::SmartArtLayout::Hierarchy);
  diagram.colors = doc::SmartArtColors::Colorful;
  const Written w = write_and_read(document_of({graphic(doc::GraphicKind::Chart, chart, std::nullopt),
                                                graphic(doc::GraphicKind::Diagram, std::nullopt, diagram)}));
  // The message picks the first warning only if there is one, since its operand is evaluated when
  // the check fails.
  EXPECT_TRUE(w.warnings.empty()) << (w.warnings.empty() ? "" : w.warnings[0]);
  for (const std::string_view name : {"word/charts/chart1.xml", "word/diagrams/data1.xml", "word/diagrams/layout1.xml",
                                      "word/diagrams/quickStyle1.xml", "word/diagrams/colors1.xml",
                                      "word/diagrams/drawing1.xml"})
    EXPECT_TRUE(w.parts.contains(std::string(name))) << name;
  // A missing part becomes an empty text and so a failed expectation; a bare at() would throw
  // instead.
  const std::string types = w.parts.count("[Content_Types].xml") ? w.parts.at("[Content_Types].xml") : "";
  EXPECT_NE(types.find("PartName=\"/word/charts/chart1.xml\" "
                       "ContentType=\"application/vnd.openxmlformats-officedocument.drawingml.chart+xml\""),
            std::string::npos)
      << types;
  const std::string rels = w.parts.count("word/_rels/document.xml.rels") ? w.parts.at("word/_rels/document.xml.rels") : "";
  EXPECT_NE(rels.find("Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart\" "
                      "Target=\"charts/chart1.xml\""),
            std::string::npos)
      << rels;
  const std::string body = w.parts.count("word/document.xml") ? w.parts.at("word/document.xml") : "";
  // The match stops after "rId", so the number the writer hands out is left open.
  EXPECT_NE(body.find("<a:graphicData uri=\"" GP_C "\"><c:chart xmlns:c=\"" GP_C "\" xmlns:r=\"" GP_R "\" r:id=\"rId"),
            std::string::npos)
      << body;
  // The parts are exactly what the part writers give.
  EXPECT_EQ(w.parts.count("word/diagrams/layout1.xml") ? w.parts.at("word/diagrams/layout1.xml") : "",
            smart_art::layout_xml(diagram.layout));
  EXPECT_EQ(w.parts.count("word/diagrams/drawing1.xml") ? w.parts.at("word/diagrams/drawing1.xml") : "",
            smart_art::drawing_xml(diagram, 300, 200));

  ASSERT_EQ(w.graphics.size(), 2u);
  ASSERT_TRUE(w.graphics[0]->chart);
  // The first star opens the optional, the second the shared pointer, so the specs are compared by
  // value.
  EXPECT_EQ(**w.graphics[0]->chart, chart);
  // The graphic went in without items, so these come from the drawing that was read beside the
  // data.
  EXPECT_FALSE(w.graphics[0]->items.empty());
  ASSERT_TRUE(w.graphics[1]->smart_art);
  EXPECT_EQ(**w.graphics[1]->smart_art, diagram);
  EXPECT_FALSE(w.graphics[1]->items.empty());

  // Read, written again and read: the same data, parts byte for byte.
  const Written again = write_and_read(w.back);
  EXPECT_TRUE(again.warnings.empty()) << (again.warnings.empty() ? "" : again.warnings[0]);
  ASSERT_EQ(again.graphics.size(), 2u);
  ASSERT_TRUE(again.graphics[0]->chart && again.graphics[1]->smart_art);
  EXPECT_EQ(**again.graphics[0]->chart, chart);
  EXPECT_EQ(**again.graphics[1]->smart_art, diagram);
  for (const auto& [name, text] : w.parts) {
    // The comparison by bytes covers the chart and diagram parts; the main document is compared
    // separately below.
    if (name.starts_with("word/charts/") || name.starts_with("word/diagrams/")) {
      EXPECT_EQ(again.parts.count(name) ? again.parts.at(name) : "", text) << name;
    }
  }
  // And the frames as they were: a chart read with its data is written
  // from it, as when it was made.
  EXPECT_EQ(again.parts.count("word/document.xml") ? again.parts.at("word/document.xml") : "", body);
}

TEST(GraphicParts, DataBeyondTheBoundsIsCutAndSaid) {
  SmartArtSpec many;
  for (int k = 0; k < 150; ++k) many.items.push_back({"item " + std::to_string(k), 0});
  ChartSpec wide;
  // Two categories and two values in each series, so the number of series is what exceeds a bound.
  wide.categories = {"a", "b"};
  for (int s = 0; s < 300; ++s) wide.series.push_back(doc::ChartSeries{"s", {1.0, 2.0}});
  const Written w = write_and_read(document_of({graphic(doc::GraphicKind::Diagram, std::nullopt, many),
                                                graphic(doc::GraphicKind::Chart, wide, std::nullopt)}));
  // One warning for each cut object, in the order of the objects in the paragraph. The diagram
  // drops from 150 items to 100 and the chart from 300 series to 255, and the reader finds exactly
  // those numbers.
  ASSERT_EQ(w.warnings.size(), 2u);
  EXPECT_NE(w.warnings[0].find("150 items is written with its first 100"), std::string::npos) << w.warnings[0];
  EXPECT_NE(w.warnings[1].find("300 series"), std::string::npos) << w.warnings[1];
  ASSERT_EQ(w.graphics.size(), 2u);
  ASSERT_TRUE(w.graphics[0]->smart_art);
  EXPECT_EQ((*w.graphics[0]->smart_art)->items.size(), 100u);
  ASSERT_TRUE(w.graphics[1]->chart);
  EXPECT_EQ((*w.graphics[1]->chart)->series.size(), 255u);

  // Texts are cleaned as data read back is, without a word: nothing is cut.
  SmartArtSpec blank;
  // The blanks and the tab at the ends are removed, leaving "padded". No item is lost, so the list
  // of warnings must stay empty.
  blank.items = {{"  padded\t", 0}};
  const Written cleaned = write_and_read(document_of({graphic(doc::GraphicKind::Diagram, std::nullopt, blank)}));
  EXPECT_TRUE(cleaned.warnings.empty());
  ASSERT_EQ(cleaned.graphics.size(), 1u);
  ASSERT_TRUE(cleaned.graphics[0]->smart_art);
  EXPECT_EQ((*cleaned.graphics[0]->smart_art)->items[0].text, "padded");
}

}  // namespace
}  // namespace brivel::docx
