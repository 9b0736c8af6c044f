// Charts of Word files drawn while reading: the frame's chart part is
// followed and drawn at the object's size; its markup is still kept for the
// save; a part that does not read, or draws nothing, leaves no items.

#include "docx/chart/support.h"
#include "docx/docx.h"
#include "docx/read_support.h"

namespace brivel::docx::test {
namespace {

// Returns the first graphic among the objects of the body's paragraphs, taken in document order,
// or null when none is there. The pointer leads into d, so the document must outlive it.
const doc::Graphic* chart_of(const doc::Document& d) {
  for (const auto& block : d.body)
    if (const doc::Paragraph* p = block->para())
      for (const auto& o : p->objects)
        if (const auto* g = o.as<doc::InlineObject::Graphic>()) return &*g->graphic;
  return nullptr;
}

// Builds a one-paragraph Word package whose inline drawing names the chart part through
// relationship rIdC. The extent is in EMU, 12700 to the point: 3810000 x 2540000 makes 300 x 200
// points. Changing rel_type leaves the part in place and alters just how the document refers to
// it.
std::vector<uint8_t> package_with_chart(std::string_view chart_part, std::string_view rel_type = "chart",
                                        std::vector<std::string> external = {}) {
  const std::string c = std::string(uri::NS_C);
  const std::string drawing =
      "<w:drawing><wp:inline xmlns:wp=\"" + std::string(uri::NS_WP) +
      "\"><wp:extent cx=\"3810000\" cy=\"2540000\"/><wp:docPr id=\"1\" name=\"Chart 1\"/><a:graphic><a:graphicData uri=\"" +
      c + "\"><c:chart xmlns:c=\"" + c + "\" r:id=\"rIdC\"/></a:graphicData></a:graphic></wp:inline></w:drawing>";
  return package_of({
      {"_rels/.rels", ROOT_RELS},
      {"word/document.xml", part("w:document", "<w:body><w:p><w:r>" + drawing + "</w:r></w:p></w:body>")},
      {"word/_rels/document.xml.rels", rels({{"rIdC", rel_od(rel_type) + " charts/chart1.xml"}}, std::move(external))},
      {"word/charts/chart1.xml", std::string(chart_part)},
  });
}

TEST(ChartRead, FramesDrawTheirChartParts) {
  const std::string good = "<c:chartSpace xmlns:c=\"" + std::string(uri::NS_C) + "\"><c:chart><c:plotArea><c:pieChart>" +
                           ser("Share", {"1", "2"}) + "</c:pieChart></c:plotArea></c:chart></c:chartSpace>";
  struct Case {
    const char* name;
    std::vector<uint8_t> package;
    bool drawn;
  };
  // Each failing case still expects the document to read and the object to stay a Chart graphic;
  // just its item list is empty. The last one reuses the good part, so the relationship type alone
  // decides the result.
  const Case cases[] = {
      {"a pie", package_with_chart(good), true},
      {"a part that does not read", package_with_chart("<c:chartSpace xmlns:c=\"" + std::string(uri::NS_C) + "\"><c:chart"),
       false},
      {"a part without a chart", package_with_chart("<c:chartSpace xmlns:c=\"" + std::string(uri::NS_C) + "\"/>"), false},
      {"not a chart relationship", package_with_chart(good, "image"), false},
  };
  for (const Case& c : cases) {
    const auto d = docx::read::read(c.package);
    ASSERT_TRUE(d) << c.name;
    const doc::Graphic* g = chart_of(*d);
    ASSERT_TRUE(g) << c.name;
    EXPECT_EQ(g->kind, doc::GraphicKind::Chart) << c.name;
    EXPECT_EQ(!g->items.empty(), c.drawn) << c.name;
    // An undrawn chart has no items, and front() on an empty list is undefined, so the checks
    // below must not be reached.
    if (!c.drawn) continue;
    // Drawn at the object's size: 300 x 200 points.
    const auto* area = std::get_if<doc::item::Shape>(&g->items.front().value);
    ASSERT_TRUE(area) << c.name;
    EXPECT_EQ(area->rect, (doc::ItemRect{0, 0, 300, 200})) << c.name;
    // One path for each slice, from the values 1 and 2.
    EXPECT_EQ(of_kind<doc::item::Path>(g->items).size(), 2u) << c.name;
    EXPECT_TRUE(g->embedded) << "the markup is kept for the save";
  }
}

}  // namespace
}  // namespace brivel::docx::test
