// Graphics written from their data. A SmartArt diagram: five parts under
// word/diagrams/ sharing one number, their relationships from the story
// part (the drawing part's first, since the data model part names it), and
// the graphic frame that refers to the data model, layout, quick style and
// colour parts. A chart: one part under word/charts/ and a frame naming it.

#include "doc/graphics/chart.h"
#include "doc/graphics/smart_art.h"
#include "docx/chart_spec/chart_spec.h"
#include "docx/graphic_uris.h"
#include "docx/package/package.h"
#include "docx/smart_art/smart_art.h"
#include "docx/write/embed.h"
#include "docx/write/story.h"
#include "docx/xml/writer.h"

#include <array>

namespace brivel::docx::write {

namespace {

// Adds the parts of a graphic to the package and returns the "a:graphic" XML that points at them.
// Both builders take a free part name from `embed`, generate the part's XML, store it in
// embed->parts and add a relationship to the caller's `rels`, whose ids then go into the frame.
// The frame must therefore be inserted in the story that owns those `rels`, or its ids lead
// nowhere.
struct DiagramPart {
  std::string_view stem;
  std::string_view content_type;
  std::string_view rel_type;
};

// The order is shared: names, texts and rids in smart_art_graphic use the same indexes, the frame
// reads rids 0 to 3 by position, and DRAWING is the index of the last row.
constexpr std::array<DiagramPart, 5> DIAGRAM_PARTS = {{
    {"word/diagrams/data", uri::CT_DIAGRAM_DATA, uri::REL_DIAGRAM_DATA},
    {"word/diagrams/layout", uri::CT_DIAGRAM_LAYOUT, uri::REL_DIAGRAM_LAYOUT},
    {"word/diagrams/quickStyle", uri::CT_DIAGRAM_STYLE, uri::REL_DIAGRAM_QUICK_STYLE},
    {"word/diagrams/colors", uri::CT_DIAGRAM_COLORS, uri::REL_DIAGRAM_COLORS},
    {"word/diagrams/drawing", uri::CT_DIAGRAM_DRAWING, uri::REL_DIAGRAM_DRAWING},
}};
constexpr size_t DRAWING = 4;
constexpr std::string_view MAIN_PART = "word/document.xml";

}  // namespace

// Filled by position, so the functions must stand in the order of the struct's fields. The writer
// reaches such a table through its smart_art_parts pointer.
const SmartArtPartWriters SMART_ART_PARTS = {smart_art::data_xml, smart_art::layout_xml, smart_art::quick_style_xml,
                                             smart_art::colors_xml, smart_art::drawing_xml};

std::string Writer::smart_art_graphic(const doc::SmartArtSpec& spec, float width, float height, PartRels& rels) {
  // Without the table the result is empty, and it returns before any name, part or relationship
  // has been added.
  if (!smart_art_parts) return {};
  const SmartArtPartWriters& parts = *smart_art_parts;
  std::array<std::string_view, 5> stems;
  for (size_t k = 0; k < stems.size(); ++k) stems[k] = DIAGRAM_PARTS[k].stem;
  const std::vector<std::string> names = embed->fresh_set(stems, ".xml");
  // The names are indexed by part below, so anything but a full set ends here with an empty
  // result.
  if (names.size() != DIAGRAM_PARTS.size()) return {};

  const std::string drawing_rid =
      rels.add(DIAGRAM_PARTS[DRAWING].rel_type, package::relative(MAIN_PART, names[DRAWING]), false);
  // The data model text needs drawing_rid, which is why that relationship is added first. The
  // texts must stay in the order of DIAGRAM_PARTS, since the loop pairs them by index.
  const std::array<std::string, 5> texts = {
      parts.data_xml(spec, drawing_rid), parts.layout_xml(spec.layout), parts.quick_style_xml(),
      parts.colors_xml(spec.colors), parts.drawing_xml(spec, width, height)};
  std::array<std::string, 5> rids;
  for (size_t k = 0; k < DIAGRAM_PARTS.size(); ++k) {
    embed->parts.push_back({names[k], std::vector<uint8_t>(texts[k].begin(), texts[k].end()),
                            std::string(DIAGRAM_PARTS[k].content_type), PartRels()});
    rids[k] = rels.add(DIAGRAM_PARTS[k].rel_type, package::relative(MAIN_PART, names[k]), false);
  }

  W w;
  // Emptied so that the result is a bare fragment to be placed inside another part.
  w.buf.clear();
  w.open("a:graphic", {{"xmlns:a", uri::NS_A}});
  w.open("a:graphicData", {{"uri", uri::NS_DGM}});
  // The drawing part has no attribute here; it is reached through the id written into the data
  // model.
  w.empty("dgm:relIds", {{"xmlns:dgm", uri::NS_DGM},
                         {"xmlns:r", uri::NS_R},
                         {"r:dm", rids[0]},
                         {"r:lo", rids[1]},
                         {"r:qs", rids[2]},
                         {"r:cs", rids[3]}});
  w.close("a:graphicData");
  w.close("a:graphic");
  // The buffer is a member of a local, which a plain return would copy; the move avoids that.
  return std::move(w.buf);
}

std::string Writer::chart_graphic(const doc::ChartSpec& spec, PartRels& rels) {
  const std::string name = embed->fresh("word/charts/chart", ".xml");
  const std::string text = chart_spec::chart_xml(spec);
  embed->parts.push_back({name, std::vector<uint8_t>(text.begin(), text.end()), std::string(uri::CT_CHART), PartRels()});
  // The target is given relative to the main part's folder, so "word/charts/chart1.xml" becomes
  // "charts/chart1.xml".
  const std::string rid = rels.add(uri::REL_CHART, package::relative(MAIN_PART, name), false);

  W w;
  w.buf.clear();
  w.open("a:graphic", {{"xmlns:a", uri::NS_A}});
  w.open("a:graphicData", {{"uri", uri::NS_C}});
  w.empty("c:chart", {{"xmlns:c", uri::NS_C}, {"xmlns:r", uri::NS_R}, {"r:id", rid}});
  w.close("a:graphicData");
  w.close("a:graphic");
  return std::move(w.buf);
}

}  // namespace brivel::docx::write
