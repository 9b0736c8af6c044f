// Reading objects the model holds only in part: VML pictures, text boxes
// and simple shapes; OLE objects, charts and diagrams whose markup is kept
// with every part it reaches, under limits that hostile packages (cycles,
// thousands of parts or relationships, deep markup) cannot get past.

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/flat/flat.h"
#include "docx/read/embed.h"
#include "read_support.h"
#include "support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::docx {
namespace kept_read {

using IO = doc::InlineObject;
using test::part;
using test::rel_od;
using test::rels;

// The leading space lets the string be spliced straight into a start tag after other attributes.
// It supplies the v and o prefixes that the VML bodies use without declaring them.
const std::string V_NS = " xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"";
// The PNG signature followed by filler, not a decodable image. The sizes expected below therefore
// come from the VML style, and a picture with no width in its style reads as width 0.
const std::string PNG = "\x89PNG\r\n\x1a\nbytes";
// One URI in two roles: it is the uri attribute of a:graphicData and also the namespace bound to
// the c prefix inside it.
const std::string CHART_URI = "http://schemas.openxmlformats.org/drawingml/2006/chart";

// Wraps body markup in a main document part whose root declares the shared prefixes plus v and o.
// Bodies that use wp or c bind those prefixes on their own elements.
std::string document(std::string_view body) {
  return "<?xml version=\"1.0\"?><w:document" + test::ns_decls() + V_NS + "><w:body>" + std::string(body) +
         "</w:body></w:document>";
}

// The Default for bin is what gives word/embeddings/oleObject1.bin its content type, which the
// manifest check in AnOleObjectKeepsItsMarkupAndParts expects back.
std::string content_types(std::string_view overrides = "") {
  return "<Types xmlns=\"" + std::string(uri::NS_CT) +
         "\"><Default Extension=\"png\" ContentType=\"image/png\"/><Default Extension=\"bin\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.oleObject\"/>" +
         std::string(overrides) + "</Types>";
}

// The outcome of one read. Pointers from objects_of point into doc, so a Read has to stay alive
// for as long as they are used.
struct Read {
  doc::Document doc;
  ReadReport report;
  // Warn messages logged under the embedding reader's target, in contrast to report.warnings,
  // which is what the caller of the reader is told. Some tests compare the two.
  std::vector<std::string> warnings;
};

// Builds a package in memory around one body and reads it. Each relationship is a pair of its id
// and a string holding the type, a space and the target, such as "rIdPic" with the image type and
// "media/p.png"; external lists the ids whose targets lie outside the package. Targets are
// relative to word/, while the names in extra are full part names.
Read read_body(std::string_view body, std::vector<std::pair<std::string, std::string>> main_rels,
               std::vector<std::pair<std::string, std::string>> extra = {}, std::vector<std::string> external = {}) {
  std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml", content_types()},
      {"_rels/.rels", test::ROOT_RELS},
      {"word/document.xml", document(body)},
      {"word/_rels/document.xml.rels", rels(std::move(main_rels), std::move(external))},
  };
  for (auto& p : extra) parts.push_back(std::move(p));
  // Has to exist before the package is opened and read, since the messages are taken from it at
  // the end.
  test::LogCapture log;
  Read out;
  auto pkg = Package::open(test::package_of(parts));
  EXPECT_TRUE(pkg);
  // A fatal ASSERT cannot be used in a function that returns a value, so a failed open is recorded
  // by the EXPECT above and an empty Read is returned. Callers then find no objects.
  if (!pkg) return out;
  auto doc = read::read_opened(*pkg, &out.report);
  EXPECT_TRUE(doc) << doc.error().to_string();
  if (doc) out.doc = std::move(*doc);
  out.warnings = log.messages(log::Level::Warn, read::LOG_TARGET_EMBED);
  return out;
}

// Collects inline objects in document order from the paragraphs that stand directly in the body.
// Other kinds of block are passed over, and so is the text of a text box, which lives in
// doc.parts. The pointers belong to d.
std::vector<const IO*> objects_of(const doc::Document& d) {
  std::vector<const IO*> out;
  for (const auto& block : d.body)
    if (const doc::Paragraph* p = block->para())
      for (const IO& o : p->objects) out.push_back(&o);
  return out;
}

std::string wrap_run(std::string_view inner) { return "<w:p><w:r>" + std::string(inner) + "</w:r></w:p>"; }

// ------------------------------------------------------------ markup

TEST(KeptMarkup, RelationshipIdsAreCollectedOnceInOrderUpToTheLimit) {
  struct Case {
    std::string label;
    std::string xml;
    bool ok;
    std::vector<std::string> ids;
  };
  // Both strings share the elements for rId1 to rId64; the second has rId65 as well. The two cases
  // built from them thus differ by a single id and pin the limit from both sides.
  std::string sixty_four, sixty_five;
  for (int k = 1; k <= 65; ++k) {
    const std::string el = "<a:x r:embed=\"rId" + std::to_string(k) + "\"/>";
    if (k <= 64) sixty_four += el;
    sixty_five += el;
  }
  std::vector<std::string> first64;
  for (int k = 1; k <= 64; ++k) first64.push_back("rId" + std::to_string(k));
  const std::vector<Case> cases = {
      {"none", "<w:object/>", true, {}},
      {"same id twice", "<w:object><a:b r:embed=\"rId3\"/><a:b r:embed=\"rId3\" r:link=\"rId4\"/></w:object>", true,
       {"rId3", "rId4"}},
      {"o:relid counts", "<w:object" + V_NS + "><v:imagedata o:relid=\"rId9\"/></w:object>", true, {"rId9"}},
      {"relid of another namespace does not", "<w:object><a:b a:relid=\"rId9\"/></w:object>", true, {}},
      {"64 distinct", "<w:object>" + sixty_four + "</w:object>", true, first64},
      {"65 distinct", "<w:object>" + sixty_five + "</w:object>", false, first64},
  };
  for (const Case& c : cases) {
    const El el = test::wml(c.xml);
    std::vector<std::string> ids;
    EXPECT_EQ(read::embed::rel_ids(el, ids, 0), c.ok) << c.label;
    // The list is compared when collection succeeds. What is left in it after a refusal is not
    // part of the contract tested here.
    if (c.ok) {
      EXPECT_EQ(ids, c.ids) << c.label;
    }
  }
}

// Kept markup is taken out of its document, so the prefixes declared on the old root have to
// travel with it or it could not be parsed again.
TEST(KeptMarkup, StandaloneTextDeclaresEveryNamespaceAndParsesAlone) {
  const El el = test::wml("<w:object w:dxaOrig=\"10\"><w:t>x</w:t></w:object>");
  const auto text = read::embed::standalone_xml(el);
  ASSERT_TRUE(text);
  // This check and the next fix the layout of the start tag: w is declared first, r second and w10
  // last, and the element's own attributes follow the declarations.
  EXPECT_TRUE(text->starts_with("<w:object xmlns:w=\"" + std::string(uri::NS_W) + "\" xmlns:r=")) << *text;
  EXPECT_NE(text->find(" xmlns:w10=\"urn:schemas-microsoft-com:office:word\" w:dxaOrig=\"10\">"), std::string::npos)
      << *text;
  auto again = xml::parse(*text);
  ASSERT_TRUE(again);
  // The round trip must give back an equal element, so the added declarations may not show up as a
  // difference from the source.
  EXPECT_EQ(*again, el);
}

TEST(KeptMarkup, StandaloneTextStopsAtOneMebibyte) {
  const El one = test::wml("<w:t>x</w:t>");
  // The size of everything around the text: the output for a single character, less that
  // character. The letter x needs no escaping, so each further x adds exactly one byte.
  const size_t base = read::embed::standalone_xml(one)->size() - 1;
  for (const auto& [extra, kept] : std::vector<std::pair<size_t, bool>>{{0, true}, {1, false}}) {
    // With extra 0 the output is exactly MAX_XML bytes and must be accepted; with extra 1 it is
    // one byte longer and must be refused. Computing the fill from base keeps the test exact if
    // the namespace declarations change.
    const size_t fill = doc::Embedded::MAX_XML - base + extra;
    El el("w:t");
    el.nodes.emplace_back(std::string(fill, 'x'));
    const auto text = read::embed::standalone_xml(el);
    EXPECT_EQ(text.has_value(), kept) << fill;
    if (text) {
      EXPECT_EQ(text->size(), doc::Embedded::MAX_XML);
    }
  }
}

// ------------------------------------------------------------ VML

TEST(VmlReader, ShapesPicturesAndTextBoxes) {
  struct Case {
    std::string label;
    std::string pict;
    std::optional<doc::ShapeKind> kind;  // none: a picture, or nothing when `image` is false
    bool image = false;
    float w = 0, h = 0;
  };
  // Sizes are in points, so 1in is expected as 72. A rectangle with neither outline nor fill makes
  // no shape, but switching off the outline alone leaves the default fill and so a shape. A plain
  // v:shape becomes an object through what it holds: image data makes a picture and a text box
  // makes a TextBox, while an empty one is kept as markup.
  const std::vector<Case> cases = {
      {"shapetype skipped, picture", "<v:shapetype id=\"t\"/><v:shape style=\"width:100pt;height:50pt\"><v:imagedata r:id=\"rIdPic\"/></v:shape>", std::nullopt, true, 100, 50},
      {"no width", "<v:shape style=\"height:50pt\"><v:imagedata r:id=\"rIdPic\"/></v:shape>", std::nullopt, true, 0, 50},
      {"rect invisible", "<v:rect style=\"width:10pt;height:10pt\" stroked=\"f\" filled=\"false\"/>", std::nullopt},
      {"rect white fill", "<v:rect style=\"width:10pt;height:12pt\" stroked=\"f\"/>", doc::ShapeKind::Rectangle, false, 10, 12},
      {"roundrect", "<v:roundrect style=\"width:1in;height:2pt\"/>", doc::ShapeKind::RoundedRectangle, false, 72, 2},
      {"oval", "<v:oval style=\"width:5pt;height:6pt\" strokeweight=\"300pt\"/>", doc::ShapeKind::Ellipse, false, 5, 6},
      {"text box in a plain shape", "<v:shape style=\"width:80pt;height:20pt\"><v:textbox><w:txbxContent><w:p><w:r><w:t>in</w:t></w:r></w:p></w:txbxContent></v:textbox></v:shape>", doc::ShapeKind::TextBox, false, 80, 20},
      {"plain shape", "<v:shape style=\"width:5pt;height:6pt\"/>", std::nullopt},
      {"group", "<v:group><v:rect/></v:group>", std::nullopt},
  };
  for (const Case& c : cases) {
    // The picture part and its relationship are present in every case, so a case without an image
    // gets that result from its markup and not from a missing part.
    const Read r = read_body(wrap_run("<w:pict>" + c.pict + "</w:pict>"), {{"rIdPic", rel_od("image") + " media/p.png"}},
                             {{"word/media/p.png", PNG}});
    const auto objs = objects_of(r.doc);
    if (!c.kind && !c.image) {
      // VML that makes no object of the model is kept as markup for the
      // save, and said.
      ASSERT_EQ(objs.size(), 1u) << c.label;
      const auto* kept = objs[0]->as<IO::Opaque>();
      ASSERT_TRUE(kept) << c.label;
      EXPECT_EQ(kept->format, "docx") << c.label;
      // The kept text begins at the run that holds the drawing, not at w:pict.
      EXPECT_TRUE(kept->xml.starts_with("<w:r><w:pict>")) << c.label;
      EXPECT_EQ(r.report.drawings, 0u) << c.label;
      EXPECT_EQ(r.report.warnings,
                std::vector<std::string>{"docx: 1 VML drawing (such as a group or a curve) is kept for the save but not shown"})
          << c.label;
      continue;
    }
    ASSERT_EQ(objs.size(), 1u) << c.label;
    if (c.image) {
      const auto* img = objs[0]->as<IO::Image>();
      ASSERT_TRUE(img) << c.label;
      EXPECT_EQ(img->w, c.w) << c.label;
      EXPECT_EQ(img->h, c.h) << c.label;
      // A picture from w:pict carries no kept markup. One from w:object does, as the OLE test
      // below shows.
      EXPECT_FALSE(img->embedded) << c.label;
      EXPECT_EQ(r.doc.media.size(), 1u);
    } else {
      const auto* s = objs[0]->as<IO::Shape>();
      ASSERT_TRUE(s) << c.label;
      EXPECT_EQ(s->kind, *c.kind) << c.label;
      EXPECT_EQ(s->w, c.w) << c.label;
      EXPECT_EQ(s->h, c.h) << c.label;
    }
  }
}

TEST(VmlReader, OutlineAndFillRules) {
  // Reads one shape and returns a copy, because the document that owns it goes away when the
  // lambda ends. These bodies need no relationships.
  const auto shape = [](std::string_view pict) {
    const Read r = read_body(wrap_run("<w:pict>" + std::string(pict) + "</w:pict>"), {});
    const auto objs = objects_of(r.doc);
    EXPECT_EQ(objs.size(), 1u) << pict;
    return objs.empty() ? doc::obj::Shape{} : *objs[0]->as<IO::Shape>();
  };
  // With no fill colour given the fill is white, and stroked="f" leaves the stroke unset instead
  // of giving it zero width.
  const auto white_no_line = shape("<v:rect stroked=\"f\"/>");
  EXPECT_EQ(white_no_line.fill, doc::Rgb(255, 255, 255));
  EXPECT_FALSE(white_no_line.stroke);
  // An outline width is cut to 100 points, here from 300. The outline colour defaults to black.
  const auto thick = shape("<v:oval strokeweight=\"300pt\"/>");
  EXPECT_EQ(thick.stroke_width, 100.0f);
  EXPECT_EQ(thick.stroke, doc::Rgb(0, 0, 0));
  // A three-digit colour doubles each digit, so #f80 becomes FF, 88, 00. The bracketed number
  // after a colour name is dropped, and an outline without a weight is 0.75 points wide.
  const auto coloured = shape("<v:rect fillcolor=\"#f80\" strokecolor=\"red [10]\"/>");
  EXPECT_EQ(coloured.fill, doc::Rgb(0xFF, 0x88, 0x00));
  EXPECT_EQ(coloured.stroke, doc::Rgb(0xFF, 0, 0));
  EXPECT_EQ(coloured.stroke_width, 0.75f);
}

TEST(VmlReader, HorizontalLinesSpanTheirShareOfTheTextWidth) {
  // Word's horizontal line is a rectangle of width 0 marked `o:hr`: it
  // spans `o:hrpct` tenths of a percent of the text width (all of it for 0
  // or none), whatever its style's width; an unmarked one keeps its width.
  const std::pair<std::string, float> cases[] = {
      {R"(o:hr="t")", 1.0f},
      {R"(o:hr="t" o:hrpct="500")", 0.5f},
      {R"(o:hr="true" o:hrpct="0")", 1.0f},
      {R"(o:hr="t" o:hrpct="2000")", 1.0f},
      {R"(o:hr="f")", 0.0f},
  };
  for (const auto& [attrs, share] : cases) {
    const Read r = read_body(wrap_run(R"(<w:pict><v:rect style="width:0;height:1.5pt" fillcolor="#a0a0a0" stroked="f" )" +
                                      attrs + "/></w:pict>"),
                             {});
    const auto objs = objects_of(r.doc);
    ASSERT_EQ(objs.size(), 1u) << attrs;
    const auto* s = objs[0]->as<IO::Shape>();
    ASSERT_TRUE(s) << attrs;
    const doc::SectionProps& sect = r.doc.last_section;
    // The text width is the page less both side margins and the gutter. An o:hrpct of 500 is 50
    // percent and gives half of it; 2000 would be 200 percent and is held to the full width. With
    // o:hr="f" the share is 0, which matches the style's own width of 0.
    EXPECT_FLOAT_EQ(s->w, share * (sect.page_w - sect.margin_left - sect.margin_right - sect.gutter)) << attrs;
    EXPECT_EQ(s->h, 1.5f) << attrs;
    EXPECT_EQ(s->fill, doc::Rgb(0xA0, 0xA0, 0xA0)) << attrs;
  }
}

// A VML text box's insets (lengths with units, bare numbers in EMU) and
// "resize shape to fit text", on the text box or on the shape.
TEST(VmlReader, TextBoxInsetsAndFitting) {
  // Returns the text box settings of the one shape read. The shape holds just a key, story, and
  // the settings sit in the document part stored under that key. The value is copied because the
  // document ends with the lambda.
  const auto body = [](std::string_view shape_style, std::string_view textbox_attrs) {
    const Read r = read_body(wrap_run("<w:pict><v:shape style=\"" + std::string(shape_style) + "\"><v:textbox " +
                                      std::string(textbox_attrs) +
                                      "><w:txbxContent><w:p><w:r><w:t>x</w:t></w:r></w:p></w:txbxContent>"
                                      "</v:textbox></v:shape></w:pict>"),
                             {});
    const auto objs = objects_of(r.doc);
    EXPECT_EQ(objs.size(), 1u);
    const auto* s = objs.empty() ? nullptr : objs[0]->as<IO::Shape>();
    return s && s->story ? r.doc.parts.at(*s->story).body : doc::TextBody{};
  };
  // The inset list runs left, top, right, bottom. 1mm is 72 / 25.4, about 2.835 points, and the
  // bare 12700 is in EMU, of which a point has 12700, so the right inset is 1.
  const doc::TextBody set = body("width:100pt;height:20pt", "inset=\"0,1mm,12700,3pt\" style=\"mso-fit-shape-to-text:t\"");
  EXPECT_EQ(set.inset_left, 0.0f);
  ASSERT_TRUE(set.inset_top);
  EXPECT_NEAR(*set.inset_top, 2.835f, 0.001f);
  EXPECT_EQ(set.inset_right, 1.0f);
  EXPECT_EQ(set.inset_bottom, 3.0f);
  EXPECT_TRUE(set.auto_fit);
  // A list with one entry sets the left inset and leaves the top unset, so a missing value stays
  // distinct from an explicit 0. Here the fitting flag comes from the style of the shape.
  const doc::TextBody on_shape = body("width:100pt;mso-fit-shape-to-text:t", "inset=\"5pt\"");
  EXPECT_EQ(on_shape.inset_left, 5.0f);
  EXPECT_FALSE(on_shape.inset_top);
  EXPECT_TRUE(on_shape.auto_fit);
  // With neither insets nor a fitting flag the body must equal the defaults; the reader may not
  // write default numbers into it.
  EXPECT_TRUE(body("width:100pt", "").is_default());
}

// A v:line gives two end points, while the model stores a box with a position, a size and two
// flips. These cases pin that conversion.
TEST(VmlReader, LinesTakeTheirBoxFromTheirEnds) {
  struct Case {
    std::string attrs;
    float x, y, w, h;
    bool flip_h, flip_v;
    bool start, end;
  };
  // The box starts at the smaller coordinate on each axis, and a flip marks an end that lies
  // before its start. From (10,20) to (0,0) the box is at (0,0), 10 by 20, flipped both ways. A
  // missing point or coordinate counts as 0, and 99999pt is cut to 14400.
  const std::vector<Case> cases = {
      {"from=\"10pt,20pt\" to=\"0,0\"", 0, 0, 10, 20, true, true, false, false},
      {"from=\"5pt,5pt\" to=\"25pt,8pt\"", 5, 5, 20, 3, false, false, false, false},
      {"to=\"30pt\"", 0, 0, 30, 0, false, false, false, false},
      {"from=\"0,0\" to=\"99999pt,1pt\"", 0, 0, 14400, 1, false, false, false, false},
  };
  for (const Case& c : cases) {
    const Read r = read_body(wrap_run("<w:pict><v:line " + c.attrs + "/></w:pict>"), {});
    const auto objs = objects_of(r.doc);
    ASSERT_EQ(objs.size(), 1u) << c.attrs;
    const auto* s = objs[0]->as<IO::Shape>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, doc::ShapeKind::Line);
    EXPECT_EQ(s->float_.x, c.x) << c.attrs;
    EXPECT_EQ(s->float_.y, c.y) << c.attrs;
    EXPECT_EQ(s->w, c.w) << c.attrs;
    EXPECT_EQ(s->h, c.h) << c.attrs;
    EXPECT_EQ(s->float_.flip_h, c.flip_h) << c.attrs;
    EXPECT_EQ(s->float_.flip_v, c.flip_v) << c.attrs;
    // A rectangle with no fill colour is white, but a line must have no fill at all.
    EXPECT_FALSE(s->fill);
  }
  const Read arrows =
      read_body(wrap_run("<w:pict><v:line to=\"9pt,0\"><v:stroke startarrow=\"none\" endarrow=\"block\"/></v:line></w:pict>"), {});
  // The vector is a temporary, yet the pointer stays valid because the object belongs to
  // arrows.doc. An arrow type of "none" must read the same as no arrow.
  const auto* s = objects_of(arrows.doc).at(0)->as<IO::Shape>();
  EXPECT_FALSE(s->extra.arrow_start);
  EXPECT_TRUE(s->extra.arrow_end);
  // An invisible line is no shape: it is kept as markup.
  const Read invisible = read_body(wrap_run("<w:pict><v:line to=\"9pt,0\" stroked=\"false\"/></w:pict>"), {});
  const auto hidden = objects_of(invisible.doc);
  ASSERT_EQ(hidden.size(), 1u);
  EXPECT_TRUE(hidden[0]->is<IO::Opaque>());
}

TEST(VmlReader, DeepVmlIsBounded) {
  // The picture sits inside 240 nested groups, so a reader looking for the image data has to go
  // down through all of them or stop at a limit.
  std::string deep = "<v:shape style=\"width:3pt;height:3pt\">";
  for (int k = 0; k < 240; ++k) deep += "<v:group>";
  deep += "<v:imagedata r:id=\"rIdPic\"/>";
  for (int k = 0; k < 240; ++k) deep += "</v:group>";
  deep += "</v:shape>";
  const Read r = read_body(wrap_run("<w:object>" + deep + "</w:object>"), {{"rIdPic", rel_od("image") + " media/p.png"}},
                           {{"word/media/p.png", PNG}});
  // Whatever the depth, the read ends; a found picture keeps its object.
  for (const IO* o : objects_of(r.doc))
    if (const auto* img = o->as<IO::Image>()) {
      EXPECT_TRUE(img->embedded);
    }
}

// ------------------------------------------------------ embedded objects

const std::string OLE_OBJECT =
    "<w:object><v:shape style=\"width:144pt;height:72pt\"><v:imagedata r:id=\"rIdPrev\"/></v:shape>"
    "<o:OLEObject Type=\"Embed\" ProgID=\"Excel.Sheet.8\" r:id=\"rIdOle\"/></w:object>";

// Follows an OLE object from its markup to the kept parts: the preview picture becomes the visible
// object, and the markup, the relationships and the parts they reach are stored for the save.
TEST(EmbeddedObjects, AnOleObjectKeepsItsMarkupAndParts) {
  const Read r = read_body(wrap_run(OLE_OBJECT),
                           {{"rIdPrev", rel_od("image") + " media/image1.png"},
                            {"rIdOle", rel_od("oleObject") + " embeddings/oleObject1.bin"}},
                           {{"word/media/image1.png", PNG}, {"word/embeddings/oleObject1.bin", "OLE"}});
  const auto objs = objects_of(r.doc);
  ASSERT_EQ(objs.size(), 1u);
  const auto* img = objs[0]->as<IO::Image>();
  ASSERT_TRUE(img && img->embedded);
  const doc::Embedded& e = **img->embedded;
  EXPECT_TRUE(e.xml.starts_with("<w:object xmlns:w="));
  ASSERT_EQ(e.rels.size(), 2u);
  // References follow the order of their ids in the markup, so the preview comes before the OLE
  // data. Targets are stored as full part names: media/image1.png, relative to word/document.xml,
  // becomes word/media/image1.png.
  EXPECT_EQ(e.rels[0], (doc::EmbeddedRef{"rIdPrev", rel_od("image"), "word/media/image1.png", false}));
  EXPECT_EQ(e.rels[1].rel_target, "word/embeddings/oleObject1.bin");
  // The third name is no part of the package. It is the key under which the reader stores the
  // manifest, the text that records the content type and relationships of each kept part.
  for (const char* name : {"word/media/image1.png", "word/embeddings/oleObject1.bin", "brivel:embedded.parts"})
    EXPECT_TRUE(r.doc.kept_parts.contains(name)) << name;
  const auto manifest = EmbeddedManifest::parse(*r.doc.kept_parts.at("brivel:embedded.parts"));
  EXPECT_EQ(manifest.parts.at("word/embeddings/oleObject1.bin").content_type,
            "application/vnd.openxmlformats-officedocument.oleObject");
}

// A w:object may hold a DrawingML drawing in place of VML. It must then read like a drawing in a
// plain run, as a Graphic.
TEST(EmbeddedObjects, AnObjectWithoutVmlReadsItsDrawing) {
  const std::string drawing =
      "<w:object><w:drawing><wp:inline xmlns:wp=\"" + std::string(uri::NS_WP) +
      "\"><wp:extent cx=\"12700\" cy=\"12700\"/><wp:docPr id=\"1\" name=\"c\"/><a:graphic><a:graphicData uri=\"" +
      CHART_URI + "\"><c:chart xmlns:c=\"" + CHART_URI +
      "\" r:id=\"rIdC\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:object>";
  const Read r = read_body(wrap_run(drawing), {{"rIdC", rel_od("chart") + " charts/chart1.xml"}},
                           {{"word/charts/chart1.xml", "<c:chartSpace xmlns:c=\"" + CHART_URI + "\"/>"}});
  const auto objs = objects_of(r.doc);
  ASSERT_EQ(objs.size(), 1u);
  const auto* g = objs[0]->as<IO::Graphic>();
  ASSERT_TRUE(g);
  ASSERT_TRUE(g->graphic->embedded);
  // The kept markup starts at a:graphic; the w:object and w:drawing around it are left out.
  EXPECT_TRUE((*g->graphic->embedded)->xml.starts_with("<a:graphic "));
}

// What a chart's part tree holds decides whether it is kept: each case is
// a chart part with its own relationships.
TEST(EmbeddedObjects, PartTreesAndTheirFaults) {
  const std::string frame = "<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"" + std::string(uri::NS_WP) +
                            "\"><wp:extent cx=\"12700\" cy=\"12700\"/><wp:docPr id=\"1\" name=\"c\"/><a:graphic>"
                            "<a:graphicData uri=\"" + CHART_URI + "\"><c:chart xmlns:c=\"" + CHART_URI +
                            "\" r:id=\"ID\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
  // Reads one chart whose frame points to the given relationship id. The document itself declares
  // rIdC alone, so another id leads nowhere. chart_rels is the chart part's own relationship file,
  // with targets relative to word/charts/. The workbook is in the package whether or not those
  // relationships name it.
  const auto chart_with = [&](std::string id, std::string chart_rels, std::vector<std::string> external = {}) {
    std::string body = frame;
    // The search includes the quotes, which is why four characters are replaced. The quoted
    // upper-case ID occurs once in the frame, so the other id attributes are left alone.
    body.replace(body.find("\"ID\""), 4, "\"" + id + "\"");
    return read_body(body, {{"rIdC", rel_od("chart") + " charts/chart1.xml"}},
                     {{"word/charts/chart1.xml", "<c:chartSpace xmlns:c=\"" + CHART_URI + "\"/>"},
                      {"word/charts/_rels/chart1.xml.rels", std::move(chart_rels)},
                      {"word/embeddings/book.xlsx", "PK"}},
                     std::move(external));
  };
  // Gives the kept markup of the single graphic, or null if there is not exactly one object, it is
  // not a graphic, or it has no markup. The pointer reaches into r, so a result used beyond one
  // expression needs a named Read.
  const auto embedded_of = [](const Read& r) -> const doc::Embedded* {
    const auto objs = objects_of(r.doc);
    if (objs.size() != 1) return nullptr;
    const auto* g = objs[0]->as<IO::Graphic>();
    return g && g->graphic->embedded ? &**g->graphic->embedded : nullptr;
  };
  // A read that kept no parts stores no manifest, which is turned into an empty one here.
  const auto manifest_of = [](const Read& r) {
    const auto it = r.doc.kept_parts.find("brivel:embedded.parts");
    return it == r.doc.kept_parts.end() ? EmbeddedManifest{} : EmbeddedManifest::parse(*it->second);
  };

  // An id the part's relationships lack: no markup kept.
  EXPECT_EQ(embedded_of(chart_with("rIdNone", rels({}))), nullptr);

  // A linked workbook is recorded, not fetched.
  {
    // The second argument of rels marks rIdX as external. Its target must not be looked up as a
    // part, or the check for no warnings would fail.
    std::string rel = rels({{"rIdX", rel_od("oleObject") + " file:///C:/book.xlsx"}}, {"rIdX"});
    const Read r = chart_with("rIdC", rel);
    ASSERT_NE(embedded_of(r), nullptr);
    const auto m = manifest_of(r);
    ASSERT_EQ(m.parts.at("word/charts/chart1.xml").rels.size(), 1u);
    EXPECT_TRUE(m.parts.at("word/charts/chart1.xml").rels[0].external);
    EXPECT_TRUE(r.warnings.empty());
  }
  // A relationship to the main part is skipped, named in quotes.
  {
    const Read r = chart_with("rIdC", rels({{"rIdM", rel_od("x") + " ../document.xml"},
                                             {"rIdB", rel_od("package") + " ../embeddings/book.xlsx"}}));
    ASSERT_NE(embedded_of(r), nullptr);
    // Skipping the main part costs one relationship. The workbook beside it stays, and so does the
    // chart.
    EXPECT_EQ(manifest_of(r).parts.at("word/charts/chart1.xml").rels.size(), 1u);
    EXPECT_EQ(r.warnings, std::vector<std::string>{"docx: not carrying part \"word/document.xml\" for an embedded object"});
    EXPECT_EQ(r.report.warnings, r.warnings);
  }
  // Two relationships with one id: the first wins.
  {
    const Read r = chart_with("rIdC", rels({{"rIdB", rel_od("package") + " ../embeddings/book.xlsx"},
                                             {"rIdB", rel_od("image") + " ../media/none.png"}}));
    const auto m = manifest_of(r);
    ASSERT_EQ(m.parts.at("word/charts/chart1.xml").rels.size(), 1u);
    // The two entries differ in target, so the surviving target tells which one won.
    EXPECT_EQ(m.parts.at("word/charts/chart1.xml").rels[0].target, "word/embeddings/book.xlsx");
  }
  // A cycle ends: the chart names itself and the workbook names the chart.
  {
    // The target chart1.xml is relative to word/charts/ and so names the chart itself. A part
    // already taken may not be taken again, which leaves two entries: the chart and the workbook.
    const Read r = chart_with("rIdC", rels({{"rIdSelf", rel_od("chart") + " chart1.xml"},
                                             {"rIdB", rel_od("package") + " ../embeddings/book.xlsx"}}));
    ASSERT_NE(embedded_of(r), nullptr);
    EXPECT_EQ(manifest_of(r).parts.size(), 2u);
  }
  // A part named but missing: said once per attempt.
  {
    const Read r = chart_with("rIdC", rels({{"rIdGone", rel_od("package") + " ../embeddings/gone.xlsx"}}));
    // A missing part deeper in the tree does not cost the chart its markup, unlike an unknown id
    // in the markup itself.
    ASSERT_NE(embedded_of(r), nullptr);
    EXPECT_EQ(r.warnings, std::vector<std::string>{"docx: part word/embeddings/gone.xlsx of an embedded object is missing"});
  }
}

TEST(EmbeddedObjects, OnePartServesTwoCharts) {
  std::string body;
  for (int k = 0; k < 2; ++k)
    body += "<w:p><w:r><w:drawing><wp:inline xmlns:wp=\"" + std::string(uri::NS_WP) +
            "\"><wp:extent cx=\"12700\" cy=\"12700\"/><a:graphic><a:graphicData uri=\"" + CHART_URI +
            "\"><c:chart xmlns:c=\"" + CHART_URI + "\" r:id=\"rIdC\"/></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>";
  const Read r = read_body(body, {{"rIdC", rel_od("chart") + " charts/chart1.xml"}}, {{"word/charts/chart1.xml", "<c:x xmlns:c=\"urn:c\"/>"}});
  const auto objs = objects_of(r.doc);
  ASSERT_EQ(objs.size(), 2u);
  // Each chart holds its own reference to the part, while the manifest lists the part once.
  for (const IO* o : objs) EXPECT_EQ((*o->as<IO::Graphic>()->graphic->embedded)->rels.at(0).rel_target, "word/charts/chart1.xml");
  EXPECT_EQ(EmbeddedManifest::parse(*r.doc.kept_parts.at("brivel:embedded.parts")).parts.size(), 1u);
}

TEST(EmbeddedObjects, HostileCountsAreCut) {
  // 1,100 relationships on one part: the first 1,024 are kept, one warning.
  {
    std::vector<std::pair<std::string, std::string>> many;
    for (int k = 0; k < 1'100; ++k) many.push_back({"rId" + std::to_string(k), rel_od("x") + " http://e/" + std::to_string(k)});
    std::vector<std::string> external;
    // The targets are web addresses with no part behind them. Marking every id external has them
    // recorded without a lookup, so the cut at 1,024 is the one thing left to warn about.
    for (const auto& [id, rest] : many) external.push_back(id);
    std::vector<std::pair<std::string, std::string>> parts = {{"word/charts/chart1.xml", "<c:x xmlns:c=\"urn:c\"/>"},
                                                              {"word/charts/_rels/chart1.xml.rels", rels(many, external)}};
    // The OLE element points to a relationship of the chart type, which shows that ids in the
    // markup are followed whatever their type. The preview picture makes the object an image.
    const std::string body = wrap_run("<w:object><v:shape><v:imagedata r:id=\"rIdP\"/></v:shape><o:OLEObject r:id=\"rIdC\"/></w:object>");
    const Read r = read_body(body, {{"rIdP", rel_od("image") + " media/p.png"}, {"rIdC", rel_od("chart") + " charts/chart1.xml"}},
                             {parts[0], parts[1], {"word/media/p.png", PNG}});
    const auto m = EmbeddedManifest::parse(*r.doc.kept_parts.at("brivel:embedded.parts"));
    EXPECT_EQ(m.parts.at("word/charts/chart1.xml").rels.size(), 1'024u);
    EXPECT_EQ(r.warnings, std::vector<std::string>{"docx: part word/charts/chart1.xml has more than 1024 relationships; the rest are dropped"});
  }
  // 5,000 parts in one tree: 4,096 are kept, the limit is said, and the
  // object that needs more still reads as a picture.
  {
    std::vector<std::pair<std::string, std::string>> parts;
    parts.push_back({"word/media/p.png", PNG});
    std::vector<std::pair<std::string, std::string>> root_rels;
    // The parts are spread over a middle level because one part may keep just 1,024 relationships.
    // Five middle parts with 1,000 leaves each stay under that limit, and with the root the tree
    // has 1 + 5 + 5,000 = 5,006 parts, well over 4,096.
    for (int m = 0; m < 5; ++m) {
      const std::string mid = "m" + std::to_string(m) + ".bin";
      root_rels.push_back({"r" + std::to_string(m), rel_od("package") + " " + mid});
      parts.push_back({"word/embeddings/" + mid, "mid"});
      std::vector<std::pair<std::string, std::string>> leaves;
      for (int k = 0; k < 1'000; ++k) {
        // Numbering runs on across the middle parts, so each leaf is a part of its own: m 2 and k
        // 5 give p2005.bin. Repeated names would count once and the limit would not be reached.
        const std::string leaf = "p" + std::to_string(m * 1'000 + k) + ".bin";
        parts.push_back({"word/embeddings/" + leaf, "x"});
        leaves.push_back({"r" + std::to_string(k), rel_od("package") + " " + leaf});
      }
      parts.push_back({"word/embeddings/_rels/" + mid + ".rels", rels(leaves)});
    }
    parts.push_back({"word/embeddings/root.bin", "root"});
    parts.push_back({"word/embeddings/_rels/root.bin.rels", rels(root_rels)});
    const std::string body = wrap_run("<w:object><v:shape><v:imagedata r:id=\"rIdP\"/></v:shape><o:OLEObject r:id=\"rIdR\"/></w:object>");
    const Read r = read_body(body, {{"rIdP", rel_od("image") + " media/p.png"}, {"rIdR", rel_od("oleObject") + " embeddings/root.bin"}},
                             parts);
    const auto m = EmbeddedManifest::parse(*r.doc.kept_parts.at("brivel:embedded.parts"));
    EXPECT_EQ(m.parts.size(), 4'096u);
    // The log is searched for this message and may hold others, whereas the report must hold
    // exactly one warning, however many parts were dropped.
    EXPECT_NE(std::find(r.warnings.begin(), r.warnings.end(),
                        "docx: more than 4096 parts for embedded objects; the rest are dropped"),
              r.warnings.end());
    EXPECT_EQ(r.report.warnings.size(), 1u);
    EXPECT_EQ(objects_of(r.doc).size(), 1u);
  }
}

// A Word 2003 XML picture (w:binData with a VML shape) reads as a picture
// that a DOCX save writes out, not as a drawing passed over.
TEST(VmlReader, Word2003PictureIsRead) {
  ReadReport report;
  // This input is one flat XML file, so it goes through read_xml and not through the package built
  // by read_body.
  auto doc = read_xml(test::read_file(test::data_path("wordxml/sample.xml")), &report);
  ASSERT_TRUE(doc) << doc.error().to_string();
  EXPECT_EQ(report.drawings, 0u);
  EXPECT_TRUE(report.empty());
  size_t pictures = 0;
  for (const IO* o : objects_of(*doc)) pictures += o->as<IO::Image>() ? 1 : 0;
  EXPECT_EQ(pictures, 1u);
  // The picture's bytes come from w:binData inside the XML and must end up in the document's
  // media, as those of a package part do.
  EXPECT_EQ(doc->media.size(), 1u);
}

}  // namespace kept_read
}  // namespace brivel::docx
