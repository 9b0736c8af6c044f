// What a drawing's frame carries beyond the model: the name the file gave
// every drawing, and the VML that older programs read in its place (beside
// a choice, or on its own). Unchanged drawings write it back as read, with
// their text boxes' current text; changed shapes get VML made from the
// shape; what can't be made again is left out and said.

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "docx/kept_frame.h"
#include "docx/read/reader.h"
#include "docx/vml/watermark.h"
#include "docx/write/write.h"
#include "docx/xml/parse.h"
#include "docx/xml/well_formed.h"
#include "docx/xml/writer.h"
#include "read_support.h"
#include "support.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace brivel::docx {
namespace kept_frames {

using IO = doc::InlineObject;

// These two serve as the uri of a:graphicData, which tells a reader what kind of object the frame
// holds.
const std::string WPS = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
const std::string WPG = "http://schemas.microsoft.com/office/word/2010/wordprocessingGroup";
// 12700 EMU make one point, which is why VML made from this line has strokeweight="1.00pt".
const std::string LINE = "<a:ln w=\"12700\"><a:solidFill><a:srgbClr val=\"000000\"/></a:solidFill></a:ln>";

// Wraps an object in an inline drawing of 1270000 by 635000 EMU, which is 100 by 50 points. The
// name goes in unescaped, so it must be fit to stand in an attribute.
std::string frame(std::string_view name, std::string_view uri, std::string_view inner) {
  return "<w:drawing><wp:inline><wp:extent cx=\"1270000\" cy=\"635000\"/><wp:docPr id=\"7\" name=\"" +
         std::string(name) + "\"/><a:graphic><a:graphicData uri=\"" + std::string(uri) + "\">" + std::string(inner) +
         "</a:graphicData></a:graphic></wp:inline></w:drawing>";
}

// The shape's properties, with the same size as the frame around it so that no scaling comes in.
// It reads LINE, and the constants below call it while globals are being initialised, so LINE has
// to stay defined above them.
std::string sp_pr(std::string_view geom, std::string_view fill) {
  return "<wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1270000\" cy=\"635000\"/></a:xfrm><a:prstGeom prst=\"" +
         std::string(geom) + "\"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val=\"" + std::string(fill) +
         "\"/></a:solidFill>" + LINE + "</wps:spPr>";
}

// A text box whose fill, size and text agree with BOX_VML, so that the two describe the same
// object.
const std::string BOX = "<wps:wsp><wps:cNvSpPr txBox=\"1\"/>" + sp_pr("rect", "FFCC00") +
                        "<wps:txbx><w:txbxContent><w:p><w:r><w:t>Inside</w:t></w:r></w:p></w:txbxContent></wps:txbx>"
                        "<wps:bodyPr/></wps:wsp>";
// The short "#fc0", the whole "100pt" and o:insetmode mark this as the file's own wording. VML
// made from a shape has six-digit colours and two decimals, so a test can tell a copy from a fresh
// one.
const std::string BOX_VML =
    "<w:pict><v:rect style=\"width:100pt;height:50pt\" fillcolor=\"#fc0\" o:insetmode=\"auto\"><v:textbox>"
    "<w:txbxContent><w:p><w:r><w:t>Inside</w:t></w:r></w:p></w:txbxContent></v:textbox></v:rect></w:pict>";
// The child space equals the outer size, so the ellipse is not scaled. Its own name, "Left eye",
// is there to check that names inside a group survive too.
const std::string GROUP =
    "<wpg:wgp><wpg:cNvGrpSpPr/><wpg:grpSpPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1270000\" cy=\"635000\"/>"
    "<a:chOff x=\"0\" y=\"0\"/><a:chExt cx=\"1270000\" cy=\"635000\"/></a:xfrm></wpg:grpSpPr><wps:wsp><wps:cNvPr "
    "id=\"8\" name=\"Left eye\"/><wps:cNvSpPr/>" +
    sp_pr("ellipse", "336699") + "<wps:bodyPr/></wps:wsp></wpg:wgp>";
// There is no text box in here, so an unchanged copy has to match to the byte.
const std::string GROUP_VML = "<w:pict><v:group style=\"width:100pt;height:50pt\" coordsize=\"100,50\"><v:oval "
                              "style=\"position:absolute;width:50;height:50\"/></v:group></w:pict>";

// Returns a whole run in which the drawing is the choice and the VML the fallback. The parameter
// ends in an underscore because "requires" is a keyword in C++20.
std::string choice(std::string_view requires_, std::string_view drawing, std::string_view fallback) {
  return "<w:r><mc:AlternateContent><mc:Choice Requires=\"" + std::string(requires_) + "\">" + std::string(drawing) +
         "</mc:Choice><mc:Fallback>" + std::string(fallback) + "</mc:Fallback></mc:AlternateContent></w:r>";
}

// A main part with every prefix Word's parts declare.
std::string document(std::string_view runs) {
  std::string decls;
  // mc:Ignorable is skipped because it is an ordinary attribute listing prefixes, while the other
  // entries are taken as namespace declarations.
  for (const auto& [name, value] : xml::body_ns())
    if (name != "mc:Ignorable") decls += " " + std::string(name) + "=\"" + std::string(value) + "\"";
  return "<w:document" + decls + "><w:body><w:p>" + std::string(runs) + "</w:p></w:body></w:document>";
}

std::vector<uint8_t> package(std::string_view runs) {
  return test::package_of({
      {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels", test::ROOT_RELS},
      {"word/document.xml", document(runs)},
  });
}

// The main part's text and the warnings, which is all that the tests below look at.
struct Written {
  std::string main;
  std::vector<std::string> warnings;
};

// Saves the document in memory. The report is filled by parts_of(), so its warnings can be taken
// only after that call.
Written written(const doc::Document& doc) {
  write::WriteReport report;
  Written out;
  const write::PartList parts = test::parts_of(doc, Flavor::Document, &report);
  out.main = test::part_text(parts, "word/document.xml");
  out.warnings = report.warnings;
  return out;
}

bool said(const Written& out, std::string_view words) {
  return std::any_of(out.warnings.begin(), out.warnings.end(),
                     [&](const std::string& w) { return w.find(words) != std::string::npos; });
}

// Applies the change to the shapes that objects_mut() hands out and returns how many there were.
// Tests compare the count, so a change that reached no shape cannot pass unnoticed. A shape inside
// a group is not counted: a box beside a group with one ellipse gives 1.
size_t change_shapes(doc::Document& doc, const std::function<void(doc::obj::Shape&)>& change) {
  size_t seen = 0;
  doc.objects_mut([](const IO& o) { return o.as<IO::Shape>() != nullptr; },
                  [&](IO& o) {
                    ++seen;
                    change(*o.as<IO::Shape>());
                  });
  return seen;
}

TEST(KeptFrames, UnchangedDrawingsWriteTheirFallbacksAndNamesBack) {
  // One drawing with a text box and one without, as the two take different ways back: the first
  // has its text put in afresh, the second is copied whole.
  auto doc = read::read(package(choice("wps", frame("Callout", WPS, BOX), BOX_VML) +
                                choice("wpg", frame("Eyes", WPG, GROUP), GROUP_VML)));
  ASSERT_TRUE(doc);
  const Written out = written(*doc);
  EXPECT_NE(out.main.find("<mc:Choice Requires=\"wps\"><w:drawing>"), std::string::npos) << out.main;
  // The text box's content is written afresh, as in the choice.
  std::string box_vml = BOX_VML;
  // The 5 is the length of "<w:t>". The writer adds xml:space to each text it writes, and that is
  // the one difference from the markup as read.
  box_vml.replace(box_vml.find("<w:t>"), 5, "<w:t xml:space=\"preserve\">");
  // The search starts at the end of the choice, so it also proves that the fallback follows
  // directly after the drawing.
  EXPECT_NE(out.main.find("</mc:Choice><mc:Fallback>" + box_vml + "</mc:Fallback>"), std::string::npos) << out.main;
  EXPECT_NE(out.main.find("<mc:Choice Requires=\"wpg\"><w:drawing>"), std::string::npos) << out.main;
  EXPECT_NE(out.main.find("<mc:Fallback>" + GROUP_VML + "</mc:Fallback>"), std::string::npos) << out.main;
  // The last name belongs to a shape inside the group, the other two to the frames.
  for (const std::string name : {"name=\"Callout\"", "name=\"Eyes\"", "name=\"Left eye\""})
    EXPECT_NE(out.main.find(name), std::string::npos) << name;
  EXPECT_TRUE(out.warnings.empty()) << ::testing::PrintToString(out.warnings);

  // Read again, the saved file gives the same markup.
  auto again = read::read(test::package_of({
      {"[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
      {"_rels/.rels", test::ROOT_RELS},
      {"word/document.xml", out.main},
  }));
  ASSERT_TRUE(again);
  // Saving what was saved must change nothing, or the markup would drift a little with each round.
  EXPECT_EQ(written(*again).main, out.main);
}

TEST(KeptFrames, TheFallbackShowsTheTextBoxesCurrentText) {
  auto doc = read::read(package(choice("wps", frame("Callout", WPS, BOX), BOX_VML)));
  ASSERT_TRUE(doc);
  // The text box's content is a part of the document, shared by the drawing and its VML. Replacing
  // its blocks here therefore has to show in both.
  for (auto& [id, part] : doc->parts.mut()) {
    if (part.kind != doc::PartKind::TextBox) continue;
    doc::Paragraph p;
    p.text = "Edited";
    // A run is given by its length in the text; this one covers all six letters of "Edited" with
    // default properties.
    p.runs.push_back({p.text.size(), {}});
    doc::BlockList list;
    list.push_back(doc::make_block(std::move(p)));
    part.blocks = std::move(list);
  }
  const Written out = written(*doc);
  // The search below starts here, so text in the choice cannot satisfy it.
  const size_t fallback = out.main.find("<mc:Fallback>");
  ASSERT_NE(fallback, std::string::npos) << out.main;
  EXPECT_NE(out.main.find("<v:textbox><w:txbxContent><w:p><w:r><w:t xml:space=\"preserve\">Edited</w:t>", fallback),
            std::string::npos)
      << out.main;
  // The old word may remain neither in the drawing nor in the fallback.
  EXPECT_EQ(out.main.find("Inside"), std::string::npos) << out.main;
}

TEST(KeptFrames, ChangedDrawingsGetVmlMadeAgainOrNoneAndSaySo) {
  auto doc = read::read(package(choice("wps", frame("Callout", WPS, BOX), BOX_VML) +
                                choice("wpg", frame("Eyes", WPG, GROUP), GROUP_VML)));
  ASSERT_TRUE(doc);
  // The box gets another fill; the group moves.
  ASSERT_EQ(change_shapes(*doc, [](doc::obj::Shape& s) { s.fill = doc::Rgb{0x11, 0x22, 0x33}; }), 1u);
  // The width goes from 100 to 120 points. The kept VML still says 100pt, so it no longer fits the
  // group.
  doc->objects_mut([](const IO& o) { return o.as<IO::Group>() != nullptr; },
                   [](IO& o) { o.as<IO::Group>()->w = 120; });
  const Written out = written(*doc);
  EXPECT_EQ(out.main.find("#fc0"), std::string::npos) << "the old look is not written: " << out.main;
  // Made from the shape: the new fill, the line's colour and weight from the drawing, sizes with
  // two decimals and no o:insetmode. The text box is still there with its text.
  EXPECT_NE(out.main.find("<mc:Fallback><w:pict><v:rect style=\"width:100.00pt;height:50.00pt\" fillcolor=\"#112233\" "
                          "strokecolor=\"#000000\" strokeweight=\"1.00pt\"><v:textbox><w:txbxContent><w:p><w:r><w:t "
                          "xml:space=\"preserve\">Inside</w:t></w:r></w:p></w:txbxContent></v:textbox></v:rect></w:pict>"
                          "</mc:Fallback>"),
            std::string::npos)
      << out.main;
  // A changed group gets no VML at all, neither the old copy nor a new one.
  EXPECT_EQ(out.main.find("<v:group"), std::string::npos) << out.main;
  EXPECT_NE(out.main.find("name=\"Eyes\""), std::string::npos) << "a changed drawing keeps its name";
  // The count is 1 because the box is not affected: it lost its old VML but was given a new one.
  EXPECT_TRUE(said(out, "1 changed drawing is written without the VML copy")) << ::testing::PrintToString(out.warnings);
}

TEST(KeptFrames, VmlOnItsOwnIsWrittenBackAsReadWhileUnchanged) {
  // A horizontal rule as VML writes it, with a width of 0 and the o:hr attributes. It has no text,
  // so it is expected back unchanged to the byte.
  const std::string rule = "<w:pict><v:rect style=\"width:0;height:1.5pt\" o:hralign=\"center\" o:hrstd=\"t\" "
                           "o:hr=\"t\" fillcolor=\"#a0a0a0\" stroked=\"f\"/></w:pict>";
  // The arc size and the named colour are details that tell the file's own markup from one made
  // again.
  const std::string box = "<w:pict><v:roundrect style=\"width:90pt;height:40pt\" fillcolor=\"yellow\" arcsize=\"20%\">"
                          "<v:textbox><w:txbxContent><w:p><w:r><w:t>Old-style box</w:t></w:r></w:p></w:txbxContent>"
                          "</v:textbox></v:roundrect></w:pict>";
  auto doc = read::read(package("<w:r>" + rule + "</w:r><w:r>" + box + "</w:r>"));
  ASSERT_TRUE(doc);
  Written out = written(*doc);
  EXPECT_NE(out.main.find("<w:r>" + rule + "</w:r>"), std::string::npos) << out.main;
  // The check stops at the text and does not compare the whole picture, because xml:space is added
  // to w:t on the way out.
  EXPECT_NE(out.main.find("arcsize=\"20%\"><v:textbox><w:txbxContent><w:p><w:r><w:t xml:space=\"preserve\">Old-style box"),
            std::string::npos)
      << out.main;
  // An unchanged VML object stays VML; it is not turned into a drawing merely by being saved.
  EXPECT_EQ(out.main.find("<w:drawing>"), std::string::npos) << out.main;
  EXPECT_TRUE(out.warnings.empty()) << ::testing::PrintToString(out.warnings);

  // Changed, the shapes are written as drawings with VML made from them.
  ASSERT_EQ(change_shapes(*doc, [](doc::obj::Shape& s) { s.stroke = doc::Rgb{0xFF, 0, 0}; }), 2u);
  out = written(*doc);
  // The rule's own attributes belong to the old markup, which may not be copied once the shape has
  // changed.
  EXPECT_EQ(out.main.find("o:hrstd"), std::string::npos) << out.main;
  EXPECT_NE(out.main.find("<mc:Choice Requires=\"wps\">"), std::string::npos) << out.main;
  // The box now starts as a plain v:rect, with "yellow" resolved to #FFFF00 and the new red as its
  // line.
  EXPECT_NE(out.main.find("<mc:Fallback><w:pict><v:rect style=\"width:90.00pt;height:40.00pt\" fillcolor=\"#FFFF00\" "
                          "strokecolor=\"#FF0000\""),
            std::string::npos)
      << out.main;
  EXPECT_TRUE(out.warnings.empty()) << ::testing::PrintToString(out.warnings);
}

// WordArt of older files: the text path becomes a WordArt shape whose text
// fills its box (so it is drawn), and the VML goes back as read until the
// shape or its text changes. The shape type names the bend.
TEST(KeptFrames, VmlWordArtIsReadAndWrittenBackAsRead) {
  // The type's number, 136, stands in both the id and o:spt. The v:shape below refers to it by
  // "#_x0000_t136".
  const std::string shapetype =
      "<v:shapetype id=\"_x0000_t136\" coordsize=\"21600,21600\" o:spt=\"136\" adj=\"10800\" "
      "path=\"m@7,l@8,m@5,21600l@6,21600e\"><v:path textpathok=\"t\" o:connecttype=\"custom\"/><v:textpath "
      "on=\"t\" fitshape=\"t\"/></v:shapetype>";
  const std::string plain = "<w:pict>" + shapetype +
                            "<v:shape type=\"#_x0000_t136\" style=\"width:283pt;height:56pt\" fillcolor=\"#7030a0\" "
                            "stroked=\"f\"><v:textpath style=\"font-family:&quot;DejaVu Sans&quot;;font-weight:bold\" "
                            "string=\"Legacy WordArt\"/></v:shape></w:pict>";
  // This picture brings no shapetype, so the bend has to be known from the number in
  // "#_x0000_t144" alone.
  const std::string arch = "<w:pict><v:shape type=\"#_x0000_t144\" style=\"width:100pt;height:100pt\" "
                           "strokecolor=\"red\" filled=\"f\"><v:textpath style=\"font-size:20pt\" string=\"Arch\"/>"
                           "</v:shape></w:pict>";
  auto doc = read::read(package("<w:r>" + plain + "</w:r><w:r>" + arch + "</w:r>"));
  ASSERT_TRUE(doc);
  std::vector<const doc::obj::Shape*> shapes;
  // Used here just to reach the shapes. Handing them out for editing without changing them must
  // not cost them their VML, as the check for the unchanged markup further down shows.
  doc->objects_mut([](const IO& o) { return o.as<IO::Shape>() != nullptr; },
                   [&](IO& o) { shapes.push_back(o.as<IO::Shape>()); });
  ASSERT_EQ(shapes.size(), 2u);
  // Needs a shape with a story, since the pointer is followed unchecked; the loop asserts that
  // first. It returns a copy of the body's settings.
  const auto body_of = [&](const doc::obj::Shape& s) { return doc->parts.at(*s.story).body; };
  for (const doc::obj::Shape* s : shapes) {
    ASSERT_TRUE(s->story && s->extra.warp);
    // The shape itself has neither fill nor line. In WordArt these belong to the letters, so a
    // fill left here would paint the box behind them.
    EXPECT_FALSE(s->fill);
    EXPECT_FALSE(s->stroke);
    EXPECT_TRUE(body_of(*s).fit_text);
    EXPECT_TRUE(body_of(*s).no_wrap);
  }
  // Type 136 is straight text and 144 an arch upwards.
  EXPECT_EQ(shapes[0]->extra.warp->preset, "textPlain");
  EXPECT_EQ(shapes[1]->extra.warp->preset, "textArchUp");
  EXPECT_EQ(shapes[0]->w, 283);
  EXPECT_EQ(doc->plain_text(doc::StoryRef::part(*shapes[0]->story)), "Legacy WordArt");
  EXPECT_EQ(doc->plain_text(doc::StoryRef::part(*shapes[1]->story)), "Arch");
  // The text's look: the fill as its colour, the line as its outline.
  const std::string json = json::to_compact(*doc);
  EXPECT_NE(json.find("\"DejaVu Sans\""), std::string::npos);
  // The fill #7030a0 as decimal numbers, now the text's colour: 0x70 is 112, 0x30 is 48 and 0xa0
  // is 160.
  EXPECT_NE(json.find("[112,48,160]"), std::string::npos);

  Written out = written(*doc);
  // Here the copy includes the shapetype, without which the reference in the v:shape would point
  // to nothing.
  EXPECT_NE(out.main.find("<w:r>" + plain + "</w:r>"), std::string::npos) << out.main;
  EXPECT_NE(out.main.find("string=\"Arch\"/></v:shape></w:pict>"), std::string::npos) << out.main;
  EXPECT_EQ(out.main.find("<w:drawing>"), std::string::npos) << out.main;

  // New text: the old markup would show the old words, so the shape is
  // written as a drawing, its text stretched to the box as before.
  doc::Part& part = doc->parts.mut().at(*shapes[0]->story);
  // The words are replaced in the story and the shape is left alone, so a change of text by itself
  // has to be noticed.
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(doc::Paragraph::with_text("New words", {})));
  part.blocks = std::move(blocks);
  out = written(*doc);
  EXPECT_EQ(out.main.find("string=\"Legacy WordArt\""), std::string::npos) << out.main;
  // fromWordArt and the preset warp are what keeps the words stretched to the box in a drawing.
  EXPECT_NE(out.main.find("fromWordArt=\"1\""), std::string::npos) << out.main;
  EXPECT_NE(out.main.find("<a:prstTxWarp prst=\"textPlain\">"), std::string::npos) << out.main;
  EXPECT_NE(out.main.find("New words"), std::string::npos) << out.main;
  // Each drawing is judged on its own: the untouched arch still goes back as VML.
  EXPECT_NE(out.main.find("string=\"Arch\""), std::string::npos) << out.main;
  // And it reads back as fitted WordArt.
  auto again = read::read(test::package_of({{"_rels/.rels", test::ROOT_RELS}, {"word/document.xml", out.main}}));
  ASSERT_TRUE(again);
  // One part with fit_text is enough for this check.
  bool fitted = false;
  for (const auto& [id, p] : again->parts) fitted = fitted || p.body.fit_text;
  EXPECT_TRUE(fitted);
}

// VML WordArt's own bend, shadow and gradient reach the drawing: adjust
// values in the units of the text warp (only where they differ from the
// shape type's), a hard shadow and a straight gradient as the text's
// effects; what cannot be drawn is said once.
TEST(KeptFrames, VmlWordArtBendsShadowsAndGradients) {
  // Builds a run with one WordArt shape of 200 by 60 points, red and without a line. The type is
  // the number alone, such as "144"; "inner" holds children like v:fill or v:shadow, and
  // "shapetype" an optional type definition ahead of the shape.
  const auto wordart = [](std::string_view type, std::string_view attrs, std::string_view inner,
                          std::string_view shapetype = "") {
    return "<w:r><w:pict>" + std::string(shapetype) + "<v:shape type=\"#_x0000_t" + std::string(type) +
           "\" style=\"width:200pt;height:60pt\" fillcolor=\"#ff0000\" stroked=\"f\" " + std::string(attrs) + ">" +
           std::string(inner) + "<v:textpath string=\"Art\"/></v:shape></w:pict></w:r>";
  };
  // The callback runs for each shape, so the first hit is held on to. The pointer leads into the
  // document and is good only as long as that lives.
  const auto first_shape = [](doc::Document& d) {
    const doc::obj::Shape* found = nullptr;
    d.objects_mut([](const IO& o) { return o.as<IO::Shape>() != nullptr; },
                  [&](IO& o) { found = found ? found : o.as<IO::Shape>(); });
    return found;
  };
  // Looks at the first run of the first paragraph, which is where a one-line WordArt has its look.
  // It gives nothing both when there is no such run and when the run has no effects; the caller
  // treats the two alike.
  const auto effects_of = [](const doc::Document& d, const doc::obj::Shape& s) -> std::optional<doc::TextEffects> {
    const auto& blocks = d.parts.at(*s.story).blocks;
    if (blocks.empty() || !blocks[0]->para() || blocks[0]->para()->runs.empty()) return std::nullopt;
    const auto& fx = blocks[0]->para()->runs[0].props->text_effects;
    return fx ? std::optional(**fx) : std::nullopt;
  };

  // One adjust value as VML writes it and the named values expected in the warp. An empty "want"
  // means that the preset's own default is left to apply.
  struct Bend {
    const char* name;
    std::string type, adj, shapetype;
    std::vector<std::pair<std::string, int64_t>> want;
  };
  // Sets 10800 as the type's default, so that a shape repeating this value can be told from one
  // that departs from it.
  const std::string plain_type =
      "<v:shapetype id=\"_x0000_t136\" coordsize=\"21600,21600\" o:spt=\"136\" adj=\"10800\"/>";
  // VML angles are in 65536ths of a degree and turn the other way: 5898240 is 90 degrees and
  // becomes 270, or 16200000 in 60000ths. Lengths are parts of 21600 and become parts of 100000:
  // 12000 gives 55556. The wave's shift is counted from the middle: 12960 is 60000, less 50000 is
  // 10000, and 8640 gives -10000. An empty first value, as in ",8640", is left out.
  const Bend bends[] = {
      {"arch up at 90 degrees", "144", "adj=\"5898240\"", "", {{"adj", 16'200'000}}},
      {"arch down from -45 degrees", "145", "adj=\"-2949120\"", "", {{"adj", 2'700'000}}},
      {"slant", "172", "adj=\"12000\"", "", {{"adj", 55'556}}},
      {"wave, height and shift", "156", "adj=\"2808,12960\"", "", {{"adj1", 13'000}, {"adj2", 10'000}}},
      {"wave, shift only", "156", "adj=\",8640\"", "", {{"adj2", -10'000}}},
      {"the shape type's own value", "136", "adj=\"10800\"", plain_type, {}},
      {"another than the shape type's", "136", "adj=\"5400\"", plain_type, {{"adj", 25'000}}},
      {"none", "144", "", "", {}},
  };
  for (const Bend& c : bends) {
    SCOPED_TRACE(c.name);
    auto d = read::read(package(wordart(c.type, c.adj, "", c.shapetype)));
    ASSERT_TRUE(d);
    const doc::obj::Shape* s = first_shape(*d);
    ASSERT_TRUE(s && s->extra.warp);
    std::vector<std::pair<std::string, int64_t>> got;
    // Copied into plain pairs so that they can be compared in one step, order included, and
    // printed on failure.
    for (const auto& a : s->extra.warp->adj) got.emplace_back(a.name, a.value);
    EXPECT_EQ(got, c.want);
  }

  // One child element of the shape and the text effects expected from it. The angle counts only in
  // rows with stops, and an empty warning means that nothing may be said about WordArt.
  struct Look {
    const char* name;
    std::string inner;
    std::optional<doc::Shadow> shadow;
    std::vector<doc::GradStop> stops;
    float angle;
    std::string warning;
    /// The transparency of a plain fill, when the text has one of its own.
    std::optional<float> solid = std::nullopt;
  };
  // An offset of 3pt and 4pt is a distance of 5 at atan(4/3), about 53.13 degrees. An opacity of
  // .5 is a transparency of 50.
  doc::Shadow grey_half;
  grey_half.color = doc::Rgb{0x80, 0x80, 0x80};
  grey_half.transparency = 50;
  grey_half.blur = 0;
  grey_half.distance = 5;
  grey_half.angle = 53.13f;
  doc::Shadow plain_shadow = grey_half;  // VML's defaults: grey, opaque, 2pt right and down
  plain_shadow.transparency = 0;
  // The default offset of 2pt each way: the square root of 8 is 2.828, at 45 degrees.
  plain_shadow.distance = 2.828f;
  plain_shadow.angle = 45;
  const doc::Rgb red{255, 0, 0}, blue{0, 0, 255}, white{255, 255, 255};
  // With no focus the second colour is at 0 and the fill colour at 100; a focus of 100% swaps
  // them. At 50% the gradient runs red, blue, red, and at -50% blue, red, blue. VML's angle 0 is
  // expected as 90, its 90 as 0. An opacity of 32768f is 32768/65536, so half. Rows with a warning
  // still expect the nearest look that can be drawn.
  const Look looks[] = {
      {"shadow", "<v:shadow on=\"t\" color=\"#808080\" opacity=\".5\" offset=\"3pt,4pt\"/>", grey_half, {}, 0, ""},
      {"shadow of defaults", "<v:shadow on=\"t\"/>", plain_shadow, {}, 0, ""},
      {"shadow switched off", "<v:shadow on=\"f\" offset=\"3pt,4pt\"/>", std::nullopt, {}, 0, ""},
      {"double shadow", "<v:shadow on=\"t\" type=\"double\"/>", plain_shadow, {}, 0,
       "docx: VML WordArt is shown without a double shadow (drawn as a plain one)"},
      {"gradient downwards", "<v:fill type=\"gradient\" color2=\"#0000ff\"/>", std::nullopt,
       {{0, blue, 0}, {100, red, 0}}, 90, ""},
      {"gradient to the right, see-through end", "<v:fill type=\"gradient\" color2=\"#0000ff\" angle=\"90\" "
       "o:opacity2=\"32768f\"/>", std::nullopt, {{0, blue, 50}, {100, red, 0}}, 0, ""},
      {"gradient folded in the middle", "<v:fill type=\"gradient\" color2=\"#0000ff\" focus=\"50%\"/>",
       std::nullopt, {{0, red, 0}, {50, blue, 0}, {100, red, 0}}, 90, ""},
      {"gradient folded the other way", "<v:fill type=\"gradient\" color2=\"#0000ff\" focus=\"-50%\"/>",
       std::nullopt, {{0, blue, 0}, {50, red, 0}, {100, blue, 0}}, 90, ""},
      {"gradient reversed", "<v:fill type=\"gradient\" color2=\"#0000ff\" focus=\"100%\"/>", std::nullopt,
       {{0, red, 0}, {100, blue, 0}}, 90, ""},
      {"one-colour gradient", "<v:fill type=\"gradient\" color2=\"fill lighten(0)\"/>", std::nullopt,
       {{0, white, 0}, {100, red, 0}}, 90, ""},
      {"radial gradient", "<v:fill type=\"gradientRadial\" color2=\"#0000ff\"/>", std::nullopt,
       {{0, blue, 0}, {100, red, 0}}, 90, "docx: VML WordArt is shown without a radial gradient (drawn straight)"},
      {"pattern", "<v:fill type=\"pattern\" color2=\"#0000ff\"/>", std::nullopt, {}, 0,
       "docx: VML WordArt is shown without a picture or pattern fill (drawn in its colour)"},
      {"extrusion", "<o:extrusion v:ext=\"view\" on=\"t\"/>", std::nullopt, {}, 0,
       "docx: VML WordArt is shown without its 3-D extrusion"},
      {"half see-through in 16.16", "<v:fill opacity=\"32768f\"/>", std::nullopt, {}, 0, "", 50.0f},
      {"half see-through as a fraction", "<v:fill opacity=\".5\"/>", std::nullopt, {}, 0, "", 50.0f},
  };
  for (const Look& c : looks) {
    SCOPED_TRACE(c.name);
    ReadReport report;
    // Called without a password; it is used here because it fills the report that the warnings are
    // read from.
    auto d = read_with_password(package(wordart("136", "", c.inner)), std::nullopt, &report);
    ASSERT_TRUE(d);
    const doc::obj::Shape* s = first_shape(*d);
    ASSERT_TRUE(s && s->story);
    // A run without effects counts as one with empty effects, so rows that expect nothing go
    // through the same checks.
    const auto fx = effects_of(*d, *s).value_or(doc::TextEffects{});
    // Compares presence first and stops on a mismatch, so the shadow can be followed safely below.
    ASSERT_EQ(fx.shadow.has_value(), c.shadow.has_value());
    if (c.shadow) {
      EXPECT_EQ(fx.shadow->color, c.shadow->color);
      EXPECT_NEAR(fx.shadow->transparency, c.shadow->transparency, 0.01);
      EXPECT_EQ(fx.shadow->blur, 0);
      EXPECT_NEAR(fx.shadow->distance, c.shadow->distance, 0.01);
      EXPECT_NEAR(fx.shadow->angle, c.shadow->angle, 0.01);
    }
    // Null both when there is no fill and when the fill is of another kind, which is what rows
    // without stops expect.
    const auto* grad = fx.fill ? std::get_if<doc::TextFill::Gradient>(&fx.fill->value) : nullptr;
    ASSERT_EQ(grad != nullptr, !c.stops.empty());
    if (grad) {
      EXPECT_EQ(grad->stops, c.stops);
      EXPECT_NEAR(grad->angle, c.angle, 0.01);
    }
    // A plain fill is examined only in rows that ask for it.
    if (c.solid) {
      const auto* plain = fx.fill ? std::get_if<doc::TextFill::Solid>(&fx.fill->value) : nullptr;
      ASSERT_TRUE(plain);
      EXPECT_NEAR(plain->transparency, *c.solid, 0.01);
    }
    // Picks out the first warning about WordArt, so unrelated ones do not disturb the check. The
    // whole sentence is then compared, not just a part of it.
    const auto said = std::find_if(report.warnings.begin(), report.warnings.end(),
                                   [](const std::string& w) { return w.find("VML WordArt") != std::string::npos; });
    // The iterator is followed in the message only if the check fails, and then it points to a
    // real warning.
    if (c.warning.empty()) EXPECT_EQ(said, report.warnings.end()) << *said;
    else if (said == report.warnings.end()) ADD_FAILURE() << "not said: " << c.warning;
    else EXPECT_EQ(*said, c.warning);
  }
}

// A watermark's see-through fill, as a fraction or in 16.16 ("65536f" is
// whole, not a length beyond the largest one).
TEST(KeptFrames, WatermarkOpacityInEitherForm) {
  struct Case {
    const char* fill;
    bool semitransparent;
  };
  // Whole opacity in either form, 65536f or 1, counts as solid, and so does a missing fill. Half
  // counts as see-through.
  const Case cases[] = {
      {"", false},
      {"<v:fill opacity=\".5\"/>", true},
      {"<v:fill opacity=\"32768f\"/>", true},
      {"<v:fill opacity=\"65536f\"/>", false},
      {"<v:fill opacity=\"1\"/>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fill);
    // The fragment is parsed by itself, outside a document, so it has to declare the v prefix. The
    // text path supplies the watermark's words.
    const std::string xml = "<v:shape xmlns:v=\"urn:schemas-microsoft-com:vml\" id=\"PowerPlusWaterMarkObject1\" "
                            "fillcolor=\"silver\">" + std::string(c.fill) + "<v:textpath string=\"DRAFT\"/></v:shape>";
    const auto root = xml::parse_ns(xml, {});
    ASSERT_TRUE(root);
    // Asks the watermark reader directly, which keeps the rest of the document reader out of this
    // test.
    const auto wm = vml::watermark_of(*root);
    ASSERT_TRUE(wm);
    EXPECT_EQ(wm->semitransparent, c.semitransparent);
  }
}

TEST(KeptFrames, FallbacksThatNamePartsAreNotKept) {
  // The r:id refers to a relationship of the main part. Copied into a saved file, it would mean
  // whatever that id stands for there, or nothing.
  const std::string vml = "<w:pict><v:rect style=\"width:10pt;height:10pt\"><v:fill r:id=\"rId5\" type=\"frame\"/>"
                          "</v:rect></w:pict>";
  auto doc = read::read(package(choice("wps", frame("Filled", WPS, BOX), vml)));
  ASSERT_TRUE(doc);
  const Written out = written(*doc);
  EXPECT_EQ(out.main.find("mc:Fallback"), std::string::npos) << out.main;
  // Losing the fallback does not cost the drawing its name.
  EXPECT_NE(out.main.find("name=\"Filled\""), std::string::npos);
}

// Kept markup that the lenient parser read past a fault in is damage: the
// read says it, and the saved file holds no copy of it, well-formed or not.
TEST(KeptFrames, DamagedFallbacksAreSaidAndNotCopied) {
  // The damage in the fallback, the words the warning must hold, and a piece of the markup that
  // may not turn up in the saved main part.
  struct Case {
    const char* what;
    std::string fallback;
    std::string said;
    std::string never_written;
  };
  // The choice is sound in each case, so the drawing is still read and the fault lies in the
  // fallback alone. The pieces to look for are chosen so that the rest of the output does not
  // contain them.
  const std::vector<Case> cases = {
      {"an undeclared prefix",
       "<w:pict><v:rect style=\"width:10pt;height:10pt\"><zz:odd zz:a=\"1\"/></v:rect></w:pict>",
       "the element odd has a prefix the part does not declare", "odd"},
      {"an attribute with an undeclared prefix",
       "<w:pict><v:rect zz:b=\"2\" style=\"width:10pt;height:10pt\"/></w:pict>",
       "the attribute b of v:rect has a prefix the part does not declare", "b=\"2\""},
      {"an attribute given twice",
       "<w:pict><v:rect id=\"a\" id=\"b\" style=\"width:10pt;height:10pt\"/></w:pict>",
       "the attribute id given twice", "id=\"b\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadReport report;
    auto doc = read::read_opened(*Package::open(package(choice("wps", frame("Box", WPS, BOX), c.fallback))), &report);
    ASSERT_TRUE(doc);
    // The opening of the sentence is fixed and shared by the cases; the part that names the fault
    // differs and is searched for.
    const bool told = std::any_of(report.warnings.begin(), report.warnings.end(), [&](const std::string& w) {
      return w.starts_with("docx: the markup of a drawing's VML fallback is not well-formed XML (") &&
             w.find(c.said) != std::string::npos;
    });
    EXPECT_TRUE(told) << ::testing::PrintToString(report.warnings);
    const Written out = written(*doc);
    EXPECT_EQ(out.main.find(c.never_written), std::string::npos) << out.main;
    // A result means an error was found, so false is what a well-formed part gives. The message
    // follows the result only when there is one.
    EXPECT_FALSE(xml::well_formed_error(test::bytes_of(out.main))) << *xml::well_formed_error(test::bytes_of(out.main));
  }
}

TEST(KeptFrames, TextBoxContentIsSplicedInOrder) {
  // Two contents, used once for markup with two boxes and once for markup with one, where the
  // count does not fit.
  const std::vector<std::string> two = {"<w:p>A</w:p>", "<w:p>B</w:p>"};
  struct Case {
    const char* what;
    std::string markup;
    std::vector<std::string> contents;
    std::optional<std::string> want;
  };
  // The first content goes into the first outermost box, the second into the next; a box within a
  // box is replaced along with its parent. Markup without a box comes back unchanged whatever the
  // contents. Otherwise the counts have to agree, and a mismatch or an unclosed box gives no
  // result instead of a half-filled one.
  const std::vector<Case> cases = {
      {"no boxes", "<v:rect/>", {}, "<v:rect/>"},
      {"no boxes beside a choice with text", "<v:rect/>", {"<w:p/>"}, "<v:rect/>"},
      {"two boxes",
       "<x><w:txbxContent><w:p>a</w:p></w:txbxContent><w:txbxContent>b</w:txbxContent></x>",
       two,
       "<x><w:txbxContent><w:p>A</w:p></w:txbxContent><w:txbxContent><w:p>B</w:p></w:txbxContent></x>"},
      {"a box inside a box is its content",
       "<w:txbxContent><w:txbxContent>in</w:txbxContent><w:txbxContent/></w:txbxContent>",
       {"new"},
       "<w:txbxContent>new</w:txbxContent>"},
      {"an empty box", "<w:txbxContent/>", {"x"}, "<w:txbxContent>x</w:txbxContent>"},
      {"fewer boxes than contents", "<w:txbxContent>a</w:txbxContent>", two, std::nullopt},
      {"more boxes than contents", "<w:txbxContent>a</w:txbxContent>", {}, std::nullopt},
      {"unclosed", "<w:txbxContent>a", {"x"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Compares optionals, so a refusal and an empty string are kept apart.
    EXPECT_EQ(with_box_contents(c.markup, c.contents), c.want);
  }
}

}  // namespace kept_frames
}  // namespace brivel::docx
