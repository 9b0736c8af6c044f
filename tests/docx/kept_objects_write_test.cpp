// Writing kept objects back: part names and their counters, copy and
// markup budgets, relationship ids rewritten (inside diagram data too),
// custom XML roots, kept pictures patched to the model's size, rotation and
// position, SmartArt frames from data, and the fixture packages (a chart
// made by LibreOffice, VML pictures, text boxes and an OLE object) round
// tripping with all their parts.

#include "doc/document/document.h"
#include "doc/graphics/smart_art.h"
#include "docx/docx.h"
#include "docx/package/manifest.h"
#include "docx/read/reader.h"
#include "docx/write/embed.h"
#include "docx/write/rels.h"
#include "docx/write/story.h"
#include "docx/write/write.h"
#include "docx/xml/parse.h"
#include "read_support.h"
#include "support.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>

#include <string>
#include <vector>

namespace brivel::docx {
namespace kept_write {

using IO = doc::InlineObject;
using write::EmbedWriter;
// The object placeholder U+FFFC, which is three bytes in UTF-8. Lengths taken from text.size()
// therefore grow by three for each object, not by one.
const std::string OBJ = "\xEF\xBF\xBC";
// The leading space lets this be pasted straight after another attribute inside a start tag.
const std::string R_NS = " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
const std::string CHART_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart";
const std::string PKG_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/package";
const std::string CT_CHART = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";

doc::Bytes bytes(std::string_view text) { return test::shared_bytes(text); }

// A kept store from (name, content type, bytes, rels) and its manifest.
struct KeptPart {
  std::string name;
  std::string type;
  std::string data;
  std::vector<Rel> rels;
};

// Fills the store in two halves that share the part name as key: the bytes go into kept_parts, the
// content type and relationships into one manifest saved under its own "brivel:" key. A second
// call on the same document replaces the whole manifest but leaves the earlier bytes behind, so
// pass every part at once.
void keep(doc::Document& d, const std::vector<KeptPart>& parts) {
  EmbeddedManifest m;
  for (const KeptPart& p : parts) {
    m.parts[p.name] = EmbeddedPart{p.type, p.rels};
    d.kept_parts[p.name] = bytes(p.data);
  }
  const auto text = m.to_bytes();
  d.kept_parts["brivel:embedded.parts"] = std::make_shared<const std::vector<uint8_t>>(text);
}

// The r:id in the markup and the id in rels must both be rId9, because the writer finds the part
// through that pair. Passing another target makes an object whose part can be left out of the
// store.
Arc<doc::Embedded> chart_markup(std::string target = "word/charts/chart1.xml") {
  doc::Embedded e;
  e.xml = "<a:graphic xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData uri=\"c\">"
          "<c:chart xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"" + R_NS +
          " r:id=\"rId9\"/></a:graphicData></a:graphic>";
  e.rels = {{"rId9", CHART_REL, std::move(target), false}};
  return Arc<doc::Embedded>::make(std::move(e));
}

// The size is given twice, on the graphic and on the inline object that wraps it, and both are
// kept equal here.
IO chart_object(Arc<doc::Embedded> e) {
  doc::Graphic g;
  g.w = 100;
  g.h = 50;
  g.embedded = std::move(e);
  return doc::obj::Graphic{100, 50, "", {}, Arc<doc::Graphic>::make(std::move(g))};
}

// Replaces the body with one paragraph that holds the given objects. The text gets one placeholder
// per object, and the single run must span all of its bytes: two objects give a run of length 6.
void set_body(doc::Document& d, std::vector<IO> objects) {
  doc::Paragraph p;
  for (size_t k = 0; k < objects.size(); ++k) p.text += OBJ;
  p.runs.push_back(doc::Run{p.text.size(), {}});
  p.objects = std::move(objects);
  d.body.clear();
  d.body.push_back(doc::para_block(std::move(p)));
}

// ------------------------------------------------------------- naming

TEST(KeptWriterNames, CopiesCountersAndReservedNames) {
  doc::Document d;
  // The second tab-separated field names a part that is already spoken for, which is why a later
  // request for word/vbaData.xml comes out as word/vbaData_2.xml.
  d.kept_parts["brivel:vbaProject.related"] = bytes("t\tword/vbaData.xml\tx\n");
  EmbedWriter ew(d);
  // A media name is given without its folder, yet it blocks word/media/Image1.png below, since
  // names are compared without regard to case.
  const std::vector<std::string> media = {"image1.png"};
  ew.reserve_media(media);
  struct Case {
    std::string requested;
    std::string emitted;
  };
  // The order of the rows matters, because each call takes a name and moves a counter. The counter
  // ignores case: after chart1, chart1_2 and chart1_3, the request for CHART1 gets _4 and keeps
  // its own spelling. Reserved names such as headers, footers and docProps all fall back to
  // word/embeddings/part.xml with one shared counter, even when the request ended in .jpeg. A
  // leading dot does not start an extension, so .hidden gets its suffix at the end.
  const std::vector<Case> cases = {
      {"word/charts/chart1.xml", "word/charts/chart1.xml"},
      {"word/charts/chart1.xml", "word/charts/chart1_2.xml"},
      {"word/charts/chart1.xml", "word/charts/chart1_3.xml"},
      {"word/Charts/CHART1.xml", "word/Charts/CHART1_4.xml"},
      {"word/header1.xml", "word/embeddings/part.xml"},
      {"word/footer3.xml", "word/embeddings/part_2.xml"},
      {"docProps/thumb.jpeg", "word/embeddings/part_3.xml"},
      {"word/media/Image1.png", "word/media/Image1_2.png"},
      {"word/document.xml", "word/document_2.xml"},
      {"word/vbaData.xml", "word/vbaData_2.xml"},
      {"word/embeddings/.hidden", "word/embeddings/.hidden"},
      {"word/embeddings/.hidden", "word/embeddings/.hidden_2"},
      {"word/noext", "word/noext"},
      {"word/noext", "word/noext_2"},
  };
  for (const Case& c : cases) EXPECT_EQ(ew.alloc(c.requested), c.emitted) << c.requested;
  EXPECT_TRUE(ew.warnings.empty());

  // Fresh names put the number directly after the stem, without an underscore. Since chart1.xml
  // was taken above, the first free one is chart2.xml.
  EXPECT_EQ(ew.fresh("word/charts/chart", ".xml"), "word/charts/chart2.xml");
  const std::vector<std::string_view> stems = {"word/charts/chart", "word/x/y"};
  // A set gets one number that is free for all of its stems. word/x/y1.xml and word/x/y2.xml are
  // unused, but chart1 and chart2 are taken, so both names get 3.
  EXPECT_EQ(ew.fresh_set(stems, ".xml"), (std::vector<std::string>{"word/charts/chart3.xml", "word/x/y3.xml"}));
}

TEST(KeptWriterNames, ReservedTest) {
  // Anything that ends in .rels is reserved in any folder, and docProps matches in lower case too.
  // Headers and footers are reserved as .xml only, with or without a number, so header1.bin is
  // free for use.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"a.rels", true},           {"_rels/.rels", true},       {"docprops/core.xml", true},
      {"word/header1.xml", true}, {"word/footer.xml", true},   {"word/header1.bin", false},
      {"word/charts/chart1.xml", false}, {".rels", true},      {"rels", false},
  };
  for (const auto& [name, reserved] : cases) EXPECT_EQ(EmbedWriter::reserved(name), reserved) << name;
}

// Names come from the file: one that would be an unsafe ZIP entry is never
// used, and the save says what it did instead.
TEST(KeptWriterNames, UnsafeNamesAreReplacedAndSaid) {
  doc::Document d;
  EmbedWriter ew(d);
  // One name for each kind of refusal: a parent step, a backslash, an empty segment, a control
  // character and an empty name. Each takes the next fallback name and adds one warning.
  const std::vector<std::string> bad = {"word/../../evil.bin", "word\\evil.bin", "word//x.bin", "word/a\x01.bin", ""};
  std::vector<std::string> got;
  for (const std::string& name : bad) got.push_back(ew.alloc(name));
  EXPECT_EQ(got, (std::vector<std::string>{"word/embeddings/part.xml", "word/embeddings/part_2.xml",
                                           "word/embeddings/part_3.xml", "word/embeddings/part_4.xml",
                                           "word/embeddings/part_5.xml"}));
  ASSERT_EQ(ew.warnings.size(), bad.size());
  EXPECT_NE(ew.warnings[0].find("word/../../evil.bin"), std::string::npos);

  // Through a whole save: the archive holds no such entry.
  doc::Document doc;
  // The chart refers to the badly named part through its own relationships, so the part is reached
  // while the chart is copied. The new name has to show up in the chart's .rels entry as well, or
  // the chart would point at nothing.
  keep(doc, {{"word/charts/chart1.xml", CT_CHART, "<c:x xmlns:c=\"urn:c\"/>", {{"rIdB", PKG_REL, "word/../../evil.bin", false}}},
             {"word/../../evil.bin", "application/octet-stream", "EVIL", {}}});
  set_body(doc, {chart_object(chart_markup())});
  write::WriteReport report;
  const auto parts = test::parts_of(doc, Flavor::Document, &report);
  EXPECT_TRUE(test::has_part(parts, "word/embeddings/part.xml"));
  for (const auto& [name, data] : parts) EXPECT_TRUE(package::part_name_ok(name)) << name;
  EXPECT_EQ(test::part_text(parts, "word/charts/_rels/chart1.xml.rels").find("evil"), std::string::npos);
  // The part is renamed once during the save, so one warning is expected for it, not one per place
  // that mentions it.
  EXPECT_EQ(report.warnings.size(), 1u);
  EXPECT_TRUE(package::zip_entries(parts));
}

// ------------------------------------------------------------ copies

TEST(KeptWriterCopies, TreeCostCountsEachReachablePartOnce) {
  doc::Document d;
  // a and b point at each other, so the walk only ends because it remembers the parts it has
  // visited. The http target is external and adds nothing.
  keep(d, {{"a", "t", std::string(100, 'a'), {{"1", "t", "b", false}, {"2", "t", "c", false}, {"3", "t", "http://x", true}}},
           {"b", "t", std::string(10, 'b'), {{"1", "t", "a", false}, {"2", "t", "missing", false}}},
           {"c", "t", "", {}}});
  EmbedWriter ew(d);
  struct Case {
    std::vector<std::string> roots;
    uint64_t cost;
  };
  // Every part costs 4096 plus its bytes. From b the walk reaches four parts with 10 + 100 + 0
  // bytes, which gives 4096 * 4 + 110. Naming a root twice does not charge it twice, and a target
  // that is not in the store still pays the flat 4096.
  const std::vector<Case> cases = {
      {{"c"}, 4096},
      {{"b"}, 4096 * 4 + 110},          // b, a, c and the missing part
      {{"a", "a"}, 4096 * 4 + 110},
      {{}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ew.tree_cost(c.roots), c.cost) << c.roots.size();
}

TEST(KeptWriterCopies, TwoObjectsOnOneChartGetTheirOwnCopiesWhileTheBudgetLasts) {
  for (const bool budget : {true, false}) {
    doc::Document d;
    keep(d, {{"word/charts/chart1.xml", CT_CHART, "<c:x xmlns:c=\"urn:c\"/>", {{"rIdB", PKG_REL, "word/embeddings/book.xlsx", false},
                                                            {"rIdL", PKG_REL, "file:///linked.xlsx", true}}},
             {"word/embeddings/book.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "PK", {}}});
    set_body(d, {chart_object(chart_markup()), chart_object(chart_markup())});
    write::Writer w(d);
    // A second copy of this chart and its workbook costs 8216, so 100 is too little and the second
    // object has to share the first one's parts.
    if (!budget) w.embed->copy_budget = 100;
    // Both objects are written into the same relationship list, so sharing a part also means
    // sharing its id. That is why the two pieces of markup are equal when the budget is short and
    // differ when it is not.
    write::PartRels rels;
    const auto first = w.embedded_xml(*chart_markup(), rels, std::nullopt);
    const auto second = w.embedded_xml(*chart_markup(), rels, std::nullopt);
    ASSERT_TRUE(first && second);
    std::vector<std::string> names;
    for (const auto& p : w.embed->parts) names.push_back(p.name);
    if (budget) {
      EXPECT_EQ(names, (std::vector<std::string>{"word/charts/chart1.xml", "word/embeddings/book.xlsx",
                                                 "word/charts/chart1_2.xml", "word/embeddings/book_2.xlsx"}));
      EXPECT_NE(*first, *second);
      // The copied chart must name the copied workbook. If it still named book.xlsx, the two
      // charts would share their data and the copy would be only half separate.
      EXPECT_EQ(w.embed->parts[2].rels.xml().find("book_2.xlsx") != std::string::npos, true);
      // Only the second use is charged: two parts at 4096 each, plus 22 bytes of chart and 2 of
      // workbook. The first use of a part costs nothing.
      EXPECT_EQ(w.embed->copy_budget, EmbedWriter::COPY_BUDGET - (2 * 4096 + 24));
    } else {
      EXPECT_EQ(names.size(), 2u);
      EXPECT_EQ(*first, *second);
    }
    EXPECT_NE(first->find("r:id=\"rId1\""), std::string::npos) << *first;
    // The linked workbook keeps its id and target.
    EXPECT_NE(w.embed->parts[0].rels.xml().find("Id=\"rIdL\""), std::string::npos);
  }
}

TEST(KeptWriterCopies, BudgetsAndMissingPartsLeaveObjectsOut) {
  doc::Document d;
  keep(d, {{"word/charts/chart1.xml", CT_CHART, "<c:x xmlns:c=\"urn:c\"/>", {}}});
  write::Writer w(d);
  write::PartRels rels;
  const auto markup = chart_markup();

  // Markup longer than what is left of the budget; a shorter one still fits.
  w.embed->markup_budget = markup->xml.size() - 1;
  EXPECT_FALSE(w.embedded_xml(*markup, rels, std::nullopt));
  doc::Embedded tiny{"<w:t xmlns:w=\"" + std::string(uri::NS_W) + "\">x</w:t>", {}};
  // A budget equal to the markup's length is enough. The result comes back without its xmlns:w
  // declaration, so it is meant to stand inside a root that declares that prefix.
  w.embed->markup_budget = tiny.xml.size();
  EXPECT_EQ(w.embedded_xml(tiny, rels, std::nullopt), "<w:t>x</w:t>");
  // The budget is restored so that the refusals below come from their own causes and not from the
  // markup limit.
  w.embed->markup_budget = EmbedWriter::MARKUP_BUDGET;

  // An id whose only ref is unavailable; an external one never blocks.
  doc::Embedded lost = *chart_markup("word/charts/gone.xml");
  EXPECT_FALSE(w.embedded_xml(lost, rels, std::nullopt));
  doc::Embedded linked = *chart_markup();
  // The target is a link outside the package, so there is no part to look for and the relationship
  // is passed on as it is.
  linked.rels = {{"rId9", CHART_REL, "http://example.com/c.xml", true}};
  const auto out = w.embedded_xml(linked, rels, std::nullopt);
  ASSERT_TRUE(out);
  EXPECT_EQ(rels.entries().back().target, "http://example.com/c.xml");
  EXPECT_TRUE(rels.entries().back().external);
  // Markup that does not parse goes without a word.
  EXPECT_FALSE(w.embedded_xml(doc::Embedded{"<a:graphic", {}}, rels, std::nullopt));

  // Three objects were refused but only two warnings are expected: one for the budget and one for
  // the absent part. The list is compared whole, so a new warning on any of these paths would show
  // here.
  EXPECT_EQ(w.warnings, (std::vector<std::string>{"docx: too much embedded-object markup; the rest is left out",
                                                  "docx: an embedded object's parts are missing; it is left out"}));
}

TEST(KeptWriterCopies, OnlyDiagramDataHasItsRelIdsPatched) {
  const std::string data = "<dgm:dataModel xmlns:dgm=\"urn:dgm\" xmlns:dsp=\"urn:dsp\"><dsp:dataModelExt relId=\"rId7\"/>"
                           "<x relId=\"rId8\"/></dgm:dataModel>";
  doc::Document d;
  // Both parts hold the same text and differ in content type alone. Only the type can therefore
  // explain why the first is patched and the second is not.
  keep(d, {{"word/diagrams/data1.xml", "application/vnd.openxmlformats-officedocument.drawingml.diagramData+xml", data, {}},
           {"word/diagrams/drawing1.xml", "application/vnd.ms-office.drawingml.diagramDrawing+xml", data, {}}});
  doc::Embedded e;
  e.xml = "<a:graphic xmlns:a=\"" + std::string(uri::NS_A) + "\"" + R_NS + "><dgm:relIds xmlns:dgm=\"" +
          std::string(uri::NS_DGM) + "\" r:dm=\"rId3\"/></a:graphic>";
  // The markup names only rId3. rId7 is used from inside the data part, so it has to be carried
  // over and renumbered although no attribute of the frame mentions it.
  e.rels = {{"rId3", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/diagramData",
             "word/diagrams/data1.xml", false},
            {"rId7", "http://schemas.microsoft.com/office/2007/relationships/diagramDrawing", "word/diagrams/drawing1.xml", false}};
  write::Writer w(d);
  write::PartRels rels;
  // Takes rId1 beforehand so that the new ids differ from the old ones: rId3 becomes rId2 and rId7
  // becomes rId3. Since rId3 is both an old and a new id, replacing ids one after another in the
  // same text could change a value twice.
  rels.add("x", "y", false);
  const auto out = w.embedded_xml(e, rels, std::nullopt);
  ASSERT_TRUE(out);
  EXPECT_NE(out->find("r:dm=\"rId2\""), std::string::npos);
  ASSERT_EQ(w.embed->parts.size(), 2u);
  // relId="rId7" became rId3, while rId8, which no relationship defines, is left as it was.
  EXPECT_EQ(test::text_of(w.embed->parts[0].bytes),
            "<dgm:dataModel xmlns:dgm=\"urn:dgm\" xmlns:dsp=\"urn:dsp\"><dsp:dataModelExt relId=\"rId3\"/>"
            "<x relId=\"rId8\"/></dgm:dataModel>");
  EXPECT_EQ(test::text_of(w.embed->parts[1].bytes), data);

  const std::unordered_map<std::string, std::string> map = {{"a", "b"}};
  // The match is on the exact, case-sensitive text relId=". A value without its closing quote is
  // still replaced, a bare relId is passed over, and an id that the map does not know is kept
  // while the scan goes on to the next one.
  const std::vector<std::pair<std::string, std::string>> patches = {
      {"relId=\"a\"", "relId=\"b\""}, {"relId=\"a", "relId=\"b"}, {"RelId=\"a\"", "RelId=\"a\""},
      {"relId", "relId"},            {"relId=\"c\" relId=\"a\"", "relId=\"c\" relId=\"b\""}};
  for (const auto& [in, want] : patches)
    EXPECT_EQ(test::text_of(write::embed::patch_rel_ids(test::bytes_of(in), map)), want) << in;
}

TEST(KeptWriterCopies, CustomXmlRootsByScope) {
  doc::Document d;
  const std::string cx = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXml";
  keep(d, {{"customXml/item2.xml", "application/xml", "<a/>", {}}, {"customXml/item3.xml", "application/xml", "<b/>", {}}});
  // Only the first two lines count: D for the main document and P for the package, the latter with
  // a carriage return that has to be dropped. The others are skipped in turn for a field too few,
  // a field too many, an unknown scope and a foreign relationship type.
  std::string lines = "D\t" + cx + "\tcustomXml/item2.xml\n" + "P\t" + cx + "\tcustomXml/item3.xml\r\n" +
                      "D\t" + cx + "\n" + "D\t" + cx + "\tcustomXml/item3.xml\textra\n" + "X\t" + cx +
                      "\tcustomXml/item3.xml\n" + "D\thttp://other\tcustomXml/item3.xml\n";
  d.kept_parts["brivel:customXml.roots"] = bytes(lines);
  EmbedWriter ew(d);
  write::PartRels main, pkg;
  ew.custom_xml_rels("D", main);
  ew.custom_xml_rels("P", pkg);
  ASSERT_EQ(main.entries().size(), 1u);
  // Targets are relative to the part that owns the list. The main document sits in word/, so it
  // needs the ../ step, while the package list starts at the root and does not.
  EXPECT_EQ(main.entries()[0].target, "../customXml/item2.xml");
  ASSERT_EQ(pkg.entries().size(), 1u);
  EXPECT_EQ(pkg.entries()[0].target, "customXml/item3.xml");

  // Lines after the 2048th are not read.
  std::string many;
  // Malformed lines count towards the limit too, so the one good line after them is the 2049th and
  // is not reached.
  for (int k = 0; k < 2'048; ++k) many += "bad line\n";
  many += "D\t" + cx + "\tcustomXml/item2.xml\n";
  d.kept_parts["brivel:customXml.roots"] = bytes(many);
  EmbedWriter late(d);
  write::PartRels none;
  late.custom_xml_rels("D", none);
  EXPECT_TRUE(none.empty());
}

// ------------------------------------------------------------ resizing

TEST(KeptResizing, VmlStyleRebuilt) {
  doc::Float at;
  at.x = 3;
  at.y = 4;
  doc::Float turned = at;
  turned.rot = -90;
  turned.flip_h = true;
  turned.flip_v = true;
  struct Case {
    std::string style;
    doc::Float fl;
    std::string want;
  };
  // Position decides how the offset is written. An absolute shape loses left and top and gets
  // margins from the model, while any other shape keeps its own left and top and gets no margins.
  // Property names match without regard to case or surrounding spaces, empty declarations vanish,
  // and a word without a colon is kept. Rotation is brought into the range from 0, so -90 becomes
  // 270, and the old rotation and flip are replaced, not added to.
  const std::vector<Case> cases = {
      {"position:absolute;left:10pt;top:5pt;width:100pt;height:50pt;z-index:2", at,
       "position:absolute;z-index:2;margin-left:3pt;margin-top:4pt;width:72pt;height:36pt"},
      {"left:10pt;top:5pt;width:100pt;height:50pt", at, "left:10pt;top:5pt;width:72pt;height:36pt"},
      {" POSITION : Absolute ; margin-top:1pt;;Rotation:45;flip:x;odd", turned,
       "POSITION : Absolute;odd;margin-left:3pt;margin-top:4pt;width:72pt;height:36pt;rotation:270;flip:x y"},
      {"", doc::Float{}, "width:72pt;height:36pt"},
  };
  for (const Case& c : cases) EXPECT_EQ(write::embed::vml_style_with(c.style, 72, 36, c.fl), c.want) << c.style;
  // Negative and not-a-number sizes become zero, so the style never carries text that is not a
  // valid length.
  EXPECT_EQ(write::embed::vml_style_with("", -5, NAN, {}), "width:0pt;height:0pt");

  // At most two decimals are written, with trailing zeros removed. A tiny negative gives 0 and not
  // -0, huge values stop at 14400, and not-a-number gives 0.
  const std::vector<std::pair<float, std::string>> numbers = {
      {72, "72"}, {72.5f, "72.5"}, {0.004f, "0"}, {-0.001f, "0"}, {1e9f, "14400"}, {NAN, "0"}, {1.25f, "1.25"}};
  for (const auto& [v, want] : numbers) EXPECT_EQ(write::embed::pt(v), want) << v;
}

// A template whose sizes, rotation and flip are all stale values, so any that survive a resize are
// easy to see. The word EFFECT must be replaced before parsing, with nothing or with an
// effectExtent element.
const std::string DRAWING_PIC =
    "<w:drawing xmlns:w=\"" + std::string(uri::NS_W) + "\" xmlns:wp=\"" + std::string(uri::NS_WP) + "\" xmlns:a=\"" +
    std::string(uri::NS_A) + "\"><wp:inline><wp:extent cx=\"1\" cy=\"2\"/>EFFECT<wp:docPr id=\"7\" name=\"p\"/>"
    "<a:graphic><a:xfrm rot=\"5\" flipH=\"1\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1\" cy=\"2\"/></a:xfrm></a:graphic>"
    "</wp:inline></w:drawing>";

std::string resized(std::string effect, doc::Float fl, float w = 100, float h = 50) {
  std::string text = DRAWING_PIC;
  text.replace(text.find("EFFECT"), 6, effect);
  doc::Document d;
  write::Writer writer(d);
  auto el = xml::parse(text);
  EXPECT_TRUE(el);
  // The tree is changed in place and then turned back into text, so the tests can look for exact
  // runs of attributes.
  writer.resize_object(*el, w, h, fl, "new alt", 0);
  return el->to_xml();
}

TEST(KeptResizing, EffectExtentsAndSpin) {
  doc::Float turned;
  turned.rot = 90;
  turned.effect = {1, 2, 3, 4};
  // 90 degrees: pads (h - w)/2 = -25 pt across, (w - h)/2 = 25 pt down.
  const std::string inserted = resized("", turned);
  // Lengths are in EMU, 12700 to the point, and the effect's own room is added to the padding for
  // the turn. Left is -25 + 1 = -24 pt, or -304800; top is 25 + 2 = 27 pt, or 342900; right is -22
  // pt and bottom is 29 pt.
  EXPECT_NE(inserted.find("<wp:extent cx=\"1270000\" cy=\"635000\"/><wp:effectExtent l=\"-304800\" t=\"342900\" "
                          "r=\"-279400\" b=\"368300\"/>"),
            std::string::npos)
      << inserted;
  // Angles are in 60000ths of a degree, so 90 gives 5400000. The template's flipH has to go as
  // well, because the model is not flipped.
  EXPECT_NE(inserted.find("<a:xfrm rot=\"5400000\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1270000\" cy=\"635000\"/>"),
            std::string::npos)
      << inserted;
  EXPECT_NE(inserted.find("descr=\"new alt\""), std::string::npos);

  doc::Float still;
  // Left is an ordinary value, right is not a number and bottom is far too large. Expected are
  // 12700, 0 and the ceiling of 1584 pt, which is 20116800.
  still.effect = {1, 0, NAN, 5000};
  const std::string plain = resized("", still);
  // Without a turn, an effectExtent that was not there is not added, even though the model has one
  // point of effect on the left. An existing element is rewritten instead, which keeps unknown
  // attributes such as x and fills in the absent sides.
  EXPECT_EQ(plain.find("wp:effectExtent"), std::string::npos);
  const std::string rewritten = resized("<wp:effectExtent x=\"k\" l=\"9\" b=\"9\"/>", still);
  EXPECT_NE(rewritten.find("<wp:effectExtent x=\"k\" l=\"12700\" t=\"0\" r=\"0\" b=\"20116800\"/>"), std::string::npos)
      << rewritten;
  // With no turn and no flip in the model, the old rot and flipH attributes are removed altogether
  // and not set to zero.
  EXPECT_NE(rewritten.find("<a:xfrm><a:off"), std::string::npos) << rewritten;
}

// Kept pictures take docPr ids from the same counter as new drawings.
TEST(KeptResizing, DocPrIdsInterleaveWithFreshOnes) {
  doc::Document d;
  write::Writer writer(d);
  std::vector<std::string> ids;
  ids.push_back(writer.fresh_drawing_id());
  for (int k = 0; k < 2; ++k) {
    std::string text = DRAWING_PIC;
    text.replace(text.find("EFFECT"), 6, "");
    auto tree = xml::parse(text);
    writer.resize_object(*tree, 1, 1, {}, "", 0);
    const std::string out = tree->to_xml();
    // The first id attribute in the output is that of docPr. The template's own id 7 must not
    // survive, as it could clash with an id handed out elsewhere in the document.
    const size_t at = out.find("id=\"") + 4;
    ids.push_back(out.substr(at, out.find('"', at) - at));
    ids.push_back(writer.fresh_drawing_id());
  }
  // Fresh ids take 1, 3 and 5 and the two resized pictures take 2 and 4, so no number is used
  // twice.
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3", "4", "5"}));
}

// ------------------------------------------------------------ SmartArt

std::string stand_in_data(const doc::SmartArtSpec&, std::string_view rid) { return "<data drawing=\"" + std::string(rid) + "\"/>"; }
std::string stand_in_layout(doc::SmartArtLayout) { return "<layout/>"; }
std::string stand_in_style() { return "<style/>"; }
std::string stand_in_colors(doc::SmartArtColors) { return "<colors/>"; }
std::string stand_in_drawing(const doc::SmartArtSpec&, float w, float) { return "<drawing w=\"" + write::embed::pt(w) + "\"/>"; }
// The entries are matched by position: data, layout, style, colors, drawing.
const write::SmartArtPartWriters STAND_IN = {stand_in_data, stand_in_layout, stand_in_style, stand_in_colors, stand_in_drawing};

TEST(SmartArtFrame, FivePartsPerDiagramAndAFrameNamingFour) {
  doc::Document d;
  write::Writer w(d);
  w.smart_art_parts = &STAND_IN;
  // Two separate lists, as for a body and a header. Relationship ids start again at rId1 in each,
  // but part names are unique across the package, so the second diagram gets data2 and drawing2.
  write::PartRels body, header;
  const auto spec = doc::SmartArtSpec::sample(doc::SmartArtLayout::Process);
  const std::string first = w.smart_art_graphic(spec, 200, 100, body);
  const std::string second = w.smart_art_graphic(spec, 200, 100, header);
  ASSERT_EQ(w.embed->parts.size(), 10u);
  EXPECT_EQ(w.embed->parts[0].name, "word/diagrams/data1.xml");
  EXPECT_EQ(w.embed->parts[4].name, "word/diagrams/drawing1.xml");
  EXPECT_EQ(w.embed->parts[5].name, "word/diagrams/data2.xml");
  // The data part has to contain the drawing's relationship id, so that relationship is added
  // first and gets rId1 even though the drawing is the last of the five parts.
  EXPECT_EQ(test::text_of(w.embed->parts[0].bytes), "<data drawing=\"rId1\"/>");
  EXPECT_EQ(test::text_of(w.embed->parts[4].bytes), "<drawing w=\"200\"/>");
  ASSERT_EQ(body.entries().size(), 5u);
  EXPECT_EQ(body.entries()[0].target, "diagrams/drawing1.xml");
  EXPECT_EQ(body.entries()[1].target, "diagrams/data1.xml");
  EXPECT_EQ(header.entries()[0].target, "diagrams/drawing2.xml");
  // The frame names data, layout, style and colors as rId2 to rId5. The drawing's rId1 is absent
  // from it, because the drawing is reached through the data part.
  EXPECT_NE(first.find("r:dm=\"rId2\" r:lo=\"rId3\" r:qs=\"rId4\" r:cs=\"rId5\""), std::string::npos) << first;
  EXPECT_TRUE(first.starts_with("<a:graphic xmlns:a=")) << first;
  EXPECT_NE(second, "");

  // Without part writers a diagram that has only its data is left out, said.
  doc::Document doc;
  doc::Graphic g;
  g.kind = doc::GraphicKind::Diagram;
  // The graphic carries only the diagram's description and no kept markup, so everything in the
  // saved package has to be produced by the part writers.
  g.smart_art = Arc<doc::SmartArtSpec>::make(spec);
  set_body(doc, {doc::obj::Graphic{10, 10, "", {}, Arc<doc::Graphic>::make(std::move(g))}});
  write::Writer bare(doc);
  bare.smart_art_parts = nullptr;
  write::PartRels rels;
  EXPECT_EQ(bare.smart_art_graphic(spec, 10, 10, rels), "");
  // The refusal comes before any part is added, so no orphan parts stay behind.
  EXPECT_TRUE(bare.embed->parts.empty());

  // With the package's own writers it is written: its frame and five parts.
  write::WriteReport report;
  const auto parts = test::parts_of(doc, Flavor::Document, &report);
  EXPECT_NE(test::part_text(parts, "word/document.xml").find("w:drawing"), std::string::npos);
  EXPECT_TRUE(test::has_part(parts, "word/diagrams/drawing1.xml"));
  EXPECT_TRUE(report.warnings.empty());
}

// ------------------------------------------------------------ fixtures

std::map<std::string, std::vector<uint8_t>> entries_of(std::span<const uint8_t> zip) {
  auto pkg = Package::open(zip);
  EXPECT_TRUE(pkg);
  std::map<std::string, std::vector<uint8_t>> out;
  if (pkg)
    for (const auto& [name, bytes] : pkg->parts) out.emplace(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  return out;
}

struct Trip {
  std::map<std::string, std::vector<uint8_t>> before, after;
  doc::Document doc;
  write::WriteReport report;
};

// Reads a fixture, lets the caller edit the model, saves it and reads the result again. EXPECT is
// used because ASSERT cannot be used in a function that returns a value. After a failure the Trip
// is returned as far as it was filled, so after may be empty and its at() would then throw.
Trip round_trip(const std::string& fixture, const std::function<void(doc::Document&)>& edit = {}) {
  Trip t;
  const auto in = test::read_file(test::data_path("kept/" + fixture));
  t.before = entries_of(in);
  auto doc = read::read(in);
  EXPECT_TRUE(doc);
  if (!doc) return t;
  if (edit) edit(*doc);
  auto out = write::write_as(*doc, Flavor::Document, &t.report);
  EXPECT_TRUE(out);
  if (!out) return t;
  t.after = entries_of(*out);
  auto back = read::read(*out);
  EXPECT_TRUE(back);
  if (back) t.doc = std::move(*back);
  return t;
}

TEST(KeptFixtures, LibreOfficeChartComesBackByteForByte) {
  const Trip t = round_trip("chart.docx");
  ASSERT_TRUE(t.after.contains("word/charts/chart1.xml"));
  EXPECT_EQ(t.after.at("word/charts/chart1.xml"), t.before.at("word/charts/chart1.xml"));
  // The message is built only when the check fails, and then there is at least one warning, so
  // front() is never called on an empty list.
  EXPECT_TRUE(t.report.warnings.empty()) << t.report.warnings.front();
  const std::string main = test::text_of(t.after.at("word/document.xml"));
  // The chart's relationship is the first one in the main document, so its id is rId1 whatever the
  // fixture used.
  EXPECT_NE(main.find("<c:chart r:id=\"rId1\""), std::string::npos) << main;
  EXPECT_NE(test::text_of(t.after.at("word/_rels/document.xml.rels")).find("Target=\"charts/chart1.xml\""), std::string::npos);
  EXPECT_NE(test::text_of(t.after.at("[Content_Types].xml")).find("/word/charts/chart1.xml\" ContentType=\"" + CT_CHART),
            std::string::npos);
}

TEST(KeptFixtures, VmlAndOleFixturesKeepEveryPart) {
  // (part before, part after): the OLE preview, which the model's own
  // picture of it holds as well, is one part under its own name.
  struct Case {
    std::string file;
    std::vector<std::pair<std::string, std::string>> parts;
  };
  // The text box fixture lists no parts, so its case checks only that the file can be read, saved
  // and read again without a warning.
  const std::vector<Case> cases = {
      {"vml-picture.docx", {{"word/media/logo.png", "word/media/logo.png"}}},
      {"vml-textbox.docx", {}},
      {"ole-object.docx",
       {{"word/media/image1.png", "word/media/image1.png"},
        {"word/embeddings/oleObject1.bin", "word/embeddings/oleObject1.bin"}}},
  };
  for (const Case& c : cases) {
    const Trip t = round_trip(c.file);
    for (const auto& [before, after] : c.parts) {
      ASSERT_TRUE(t.after.contains(after)) << c.file << " " << after;
      EXPECT_EQ(t.after.at(after), t.before.at(before)) << after;
    }
    EXPECT_TRUE(t.report.warnings.empty()) << c.file;
  }
  const Trip ole = round_trip("ole-object.docx");
  const std::string main = test::text_of(ole.after.at("word/document.xml"));
  EXPECT_NE(main.find("<w:object"), std::string::npos) << main;
  EXPECT_NE(main.find("<o:OLEObject"), std::string::npos) << main;
  EXPECT_NE(main.find("ProgID=\"Excel.Sheet.8\""), std::string::npos);
}

TEST(KeptFixtures, AResizedRotatedKeptPictureIsPatched) {
  const Trip t = round_trip("ole-object.docx", [](doc::Document& d) {
    // The object's preview is an image in the model, so the edit goes through the image's fields
    // and the writer has to carry it into the kept VML.
    d.objects_mut([](const IO& o) { return o.as<IO::Image>() != nullptr; },
                    [](IO& o) {
                      auto* img = o.as<IO::Image>();
                      img->w = 200;
                      img->h = 100;
                      img->float_.rot = 30;
                      img->alt = "Sales sheet";
                    });
  });
  const std::string main = test::text_of(t.after.at("word/document.xml"));
  // The style is expected to hold just these three declarations. There are no margins, as for any
  // shape whose style does not say position:absolute.
  EXPECT_NE(main.find("style=\"width:200pt;height:100pt;rotation:30\""), std::string::npos) << main;
  EXPECT_NE(main.find("alt=\"Sales sheet\""), std::string::npos) << main;
  EXPECT_TRUE(t.after.contains("word/embeddings/oleObject1.bin"));
}

// An object whose preview is a DrawingML picture: resized and turned in the
// model, its kept frame comes back with the new extent, an effect extent
// holding the turn's room, and the turn on its transform.
TEST(KeptFixtures, AResizedRotatedDrawingObjectIsPatched) {
  // The frame starts at 1270000 by 635000 EMU, which is 100 by 50 pt. Both the extent and the
  // transform hold that size, so both have to change.
  const std::string body =
      "<w:body><w:p><w:r><w:object xmlns:o=\"urn:schemas-microsoft-com:office:office\"><w:drawing><wp:inline "
      "xmlns:wp=\"" + std::string(uri::NS_WP) + "\"><wp:extent cx=\"1270000\" cy=\"635000\"/>"
      "<wp:docPr id=\"5\" name=\"Object\"/><a:graphic><a:graphicData uri=\"" + std::string(uri::NS_PIC) +
      "\"><pic:pic xmlns:pic=\"" + std::string(uri::NS_PIC) + "\"><pic:blipFill><a:blip r:embed=\"rIdP\"/>"
      "</pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1270000\" cy=\"635000\"/></a:xfrm>"
      "</pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing>"
      "<o:OLEObject Type=\"Embed\" ProgID=\"Package\" r:id=\"rIdO\"/></w:object></w:r></w:p></w:body>";
  const auto in = test::package_of({{"_rels/.rels", test::ROOT_RELS},
                                    {"word/document.xml", test::part("w:document", body)},
                                    {"word/_rels/document.xml.rels",
                                     test::rels({{"rIdP", test::rel_od("image") + " media/p.png"},
                                                 {"rIdO", test::rel_od("oleObject") + " embeddings/o.bin"}})},
                                    {"word/media/p.png", "\x89PNG\r\n\x1a\nx"},
                                    {"word/embeddings/o.bin", "OLE"}});
  auto doc = read::read(in);
  ASSERT_TRUE(doc);
  size_t kept = 0;
  doc->objects_mut([](const IO& o) { return o.as<IO::Image>() != nullptr; },
                   [&](IO& o) {
                     auto* img = o.as<IO::Image>();
                     // Counts the images that still carry kept markup. Without this check the test
                     // could pass over a picture written from scratch and say nothing about
                     // patching.
                     kept += img->embedded ? 1 : 0;
                     img->w = 200;
                     img->h = 100;
                     img->float_.rot = 90;
                   });
  ASSERT_EQ(kept, 1u);
  const auto parts = test::parts_of(*doc);
  const std::string main = test::part_text(parts, "word/document.xml");
  // 200 by 100 pt gives 2540000 by 1270000. A quarter turn needs (100 - 200) / 2 = -50 pt across
  // and 50 pt down, which is 635000 EMU with opposite signs. The model has no effect of its own,
  // so the opposite sides are equal.
  EXPECT_NE(main.find("<wp:extent cx=\"2540000\" cy=\"1270000\"/><wp:effectExtent l=\"-635000\" t=\"635000\" "
                      "r=\"-635000\" b=\"635000\"/>"),
            std::string::npos)
      << main;
  EXPECT_NE(main.find("<a:xfrm rot=\"5400000\"><a:off x=\"0\" y=\"0\"/><a:ext cx=\"2540000\" cy=\"1270000\"/>"),
            std::string::npos)
      << main;
  EXPECT_TRUE(test::has_part(parts, "word/embeddings/o.bin"));
}

}  // namespace kept_write
}  // namespace brivel::docx
