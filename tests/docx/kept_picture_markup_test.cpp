// Pictures whose frame carries what the picture object does not hold (a
// recolouring, an outline, effects, a rounded outline, a click link, an SVG
// beside the raster picture) are written back with their markup as read:
// resized, cropped and described from the model; once the picture's own
// bytes change, the markup points at the new bytes and leaves out only what
// was made from the old ones, with a warning. Text-box body settings
// (insets, no wrapping, columns, fitting the text) survive a round trip.

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "docx/docx.h"
#include "docx/read/reader.h"
#include "docx/write/write.h"
#include "read_support.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace brivel::docx {
namespace kept_picture_markup {

using IO = doc::InlineObject;

// The PNG signature followed by plain text. Tests compare these bytes whole, and one of them
// appends " edited" to get bytes that differ, so nothing here depends on decoding a picture.
const std::string PNG = std::string("\x89PNG\r\n\x1a\n", 8) + "not decoded here";
const std::string SVG = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>";
// Spliced both into the markup that is read and into the text expected back, so the two cannot
// drift apart.
const std::string ASVG = "http://schemas.microsoft.com/office/drawing/2016/SVG/main";

// A body with one picture; `blip_inner`, `sp_pr_extra` and `doc_pr_inner`
// go into the a:blip, pic:spPr and wp:docPr elements.
std::string body(std::string_view blip_inner, std::string_view sp_pr_extra, std::string_view doc_pr_inner,
                 std::string_view geometry = "rect") {
  // The size is 1270000 by 635000 EMU; at 12700 EMU to the point that is 100 by 50 points. rId9
  // must match the image relationship that package() writes. The a and r prefixes are used here
  // without a declaration, so they have to come from the root element test::part builds. Two tests
  // later replace exact pieces of this text (the descr attribute and the a:prstGeom element), so
  // rewording those pieces here breaks them.
  return test::part(
      "w:document",
      "<w:body><w:p><w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/"
      "wordprocessingDrawing\"><wp:extent cx=\"1270000\" cy=\"635000\"/><wp:docPr id=\"5\" name=\"Logo\" "
      "descr=\"alt\">" +
          std::string(doc_pr_inner) +
          "</wp:docPr><a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
          "<pic:pic xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr>"
          "<pic:cNvPr id=\"5\" name=\"p\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip r:embed=\"rId9\">" +
          std::string(blip_inner) +
          "</a:blip><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/>"
          "<a:ext cx=\"1270000\" cy=\"635000\"/></a:xfrm><a:prstGeom prst=\"" +
          std::string(geometry) + "\"><a:avLst/></a:prstGeom>" + std::string(sp_pr_extra) +
          "</pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p></w:body>");
}

// Wraps one document.xml in a package. A body may refer to rId9 (the PNG), rId7 (a web link) and
// rId8 (the SVG). The rId7 relationship is there even when the body has no link, and tests without
// a link still expect no warning.
std::vector<uint8_t> package(const std::string& document) {
  // Each second value is the relationship type and the target joined by one space. Targets are
  // relative to word/, so media/p.png means the part word/media/p.png.
  std::vector<std::pair<std::string, std::string>> rels = {{"rId9", test::rel_od("image") + " media/p.png"},
                                                           {"rId7", test::rel_od("hyperlink") + " https://example.com/"}};
  // Only a picture the body shows: one it does not show is left out, and said.
  if (document.find("rId8") != std::string::npos) rels.emplace_back("rId8", test::rel_od("image") + " media/s.svg");
  // The bytes of s.svg are in the package in every case, but without the rId8 relationship no part
  // leads to them. Of the relationships, rId7 alone points outside the package, and it is the one
  // named in the second argument of test::rels.
  return test::package_of({
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"png\" ContentType=\"image/png\"/><Default Extension=\"svg\" "
       "ContentType=\"image/svg+xml\"/></Types>"},
      {"_rels/.rels", test::ROOT_RELS},
      {"word/document.xml", document},
      {"word/_rels/document.xml.rels", test::rels(rels, {"rId7"})},
      {"word/media/p.png", PNG},
      {"word/media/s.svg", SVG},
  });
}

// The result of one write: the main part and its relationships as text to search, and the parts
// themselves, from which tests fetch the bytes behind a relationship or build a new zip to read
// again.
struct Written {
  std::string main;
  std::string rels;
  write::PartList parts;
  std::vector<std::string> warnings;
};

// Writes the document in memory and copies the warnings out of the local report. Callers compare
// them exactly: an empty list means the writer reported nothing left out.
Written written(const doc::Document& doc) {
  write::WriteReport report;
  Written out;
  out.parts = test::parts_of(doc, Flavor::Document, &report);
  out.main = test::part_text(out.parts, "word/document.xml");
  out.rels = test::part_text(out.parts, "word/_rels/document.xml.rels");
  out.warnings = report.warnings;
  return out;
}

// Applies `change` to every picture; how many there were.
size_t change_images(doc::Document& doc, const std::function<void(doc::obj::Image&)>& change) {
  size_t seen = 0;
  // The first function selects the objects and the second gets those selected, so the pointer from
  // as() is not null when it is dereferenced.
  doc.objects_mut([](const IO& o) { return o.as<IO::Image>() != nullptr; },
                  [&](IO& o) {
                    ++seen;
                    change(*o.as<IO::Image>());
                  });
  // Callers compare this count with 1. Many of their expectations stand inside the callback and
  // would pass unseen if the picture were lost on reading and the callback never ran.
  return seen;
}

// Reads and writes without touching the model between, so each fragment expected below must have
// come through the reader and the writer.
TEST(KeptPictureMarkup, FormattingTheObjectDoesNotHoldIsWrittenBack) {
  const std::string ln = "<a:ln w=\"38100\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln>";
  const std::string shadow =
      "<a:effectLst><a:outerShdw blurRad=\"50800\" dist=\"76200\" dir=\"2700000\"><a:srgbClr val=\"000000\"/>"
      "</a:outerShdw></a:effectLst>";
  struct Case {
    const char* what;
    std::string blip, sp_pr, doc_pr, geometry;
    // Fragments holding a relationship id stop after "rId", because the writer gives out its own
    // numbers and the one read need not return.
    std::vector<std::string> kept;
  };
  // In the SVG case the file declares the asvg prefix before r:embed on the same element. The
  // expected text has r:embed straight after the element name, so the declaration is looked for as
  // a separate piece, wherever it now stands.
  const std::vector<Case> cases = {
      {"grey", "<a:grayscl/>", "", "", "rect", {"<a:blip r:embed=\"rId", "><a:grayscl/></a:blip>"}},
      {"outline and shadow", "", ln + shadow, "", "rect", {ln, shadow}},
      {"rounded", "", "", "", "roundRect", {"<a:prstGeom prst=\"roundRect\">"}},
      {"click link", "", "", "<a:hlinkClick r:id=\"rId7\"/>", "rect", {"<a:hlinkClick r:id=\"rId"}},
      {"svg",
       "<a:extLst><a:ext uri=\"{96DAC541-7B7A-43D3-8B79-37D633B846F1}\"><asvg:svgBlip xmlns:asvg=\"" + ASVG +
           "\" r:embed=\"rId8\"/></a:ext></a:extLst>",
       "", "", "rect", {"<asvg:svgBlip r:embed=\"rId", "xmlns:asvg=\"" + ASVG + "\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = read::read(package(body(c.blip, c.sp_pr, c.doc_pr, c.geometry)));
    ASSERT_TRUE(doc);
    const Written out = written(*doc);
    for (const std::string& k : c.kept) EXPECT_NE(out.main.find(k), std::string::npos) << k << "\n" << out.main;
    EXPECT_NE(out.main.find("name=\"Logo\""), std::string::npos) << "the object's own name is kept";
    EXPECT_TRUE(out.warnings.empty()) << ::testing::PrintToString(out.warnings);
  }
}

// Finding the markup is not enough: an id that leads nowhere would make the SVG form useless. This
// test follows the written id through the relationships to the part and compares the bytes.
TEST(KeptPictureMarkup, SvgPartTravelsWithItsRelationship) {
  auto doc = read::read(package(body("<a:extLst><a:ext uri=\"{96DAC541-7B7A-43D3-8B79-37D633B846F1}\">"
                                     "<asvg:svgBlip xmlns:asvg=\"" + ASVG + "\" r:embed=\"rId8\"/></a:ext></a:extLst>",
                                     "", "")));
  ASSERT_TRUE(doc);
  const Written out = written(*doc);
  // The relationship the written markup names leads to the SVG's bytes.
  const size_t at = out.main.find("<asvg:svgBlip r:embed=\"");
  ASSERT_NE(at, std::string::npos) << out.main;
  // The id runs from just after the opening quote to the next quote.
  const size_t id_at = at + std::string_view("<asvg:svgBlip r:embed=\"").size();
  const std::string id = out.main.substr(id_at, out.main.find('"', id_at) - id_at);
  // The closing quote belongs to the search text: without it rId1 would also match the start of
  // rId12.
  const size_t rel = out.rels.find("Id=\"" + id + "\"");
  ASSERT_NE(rel, std::string::npos) << out.rels;
  // 8 is the length of Target=" with its quote. The search starts at the Id, so it relies on
  // Target being written after Id in the element.
  const size_t target_at = out.rels.find("Target=\"", rel) + 8;
  const std::string target = out.rels.substr(target_at, out.rels.find('"', target_at) - target_at);
  EXPECT_EQ(test::part_text(out.parts, "word/" + target), SVG) << target;
  // An SVG part also needs its content type declared in the package, or a reader has no way to
  // tell what the part holds.
  EXPECT_NE(test::part_text(out.parts, "[Content_Types].xml").find("image/svg+xml"), std::string::npos);
}

// Size and cropping come from the model even when the picture carries kept markup: the new values
// must replace what the file said, and the recolouring must stay.
TEST(KeptPictureMarkup, ModelChangesPatchTheMarkup) {
  auto doc = read::read(package(body("<a:grayscl/>", "", "")));
  ASSERT_TRUE(doc);
  ASSERT_EQ(change_images(*doc,
                          [](doc::obj::Image& image) {
                            EXPECT_TRUE(image.embedded);
                            // 200 points times 12700 is 2540000, the cx expected below; the file
                            // had 1270000. In the crop, 0.25 of the width off the left edge
                            // becomes l="25000", as a:srcRect counts in thousandths of a percent.
                            image.w = 200;
                            image.crop = {0.25f, 0, 0, 0};
                          }),
            1u);
  Written out = written(*doc);
  EXPECT_NE(out.main.find("<wp:extent cx=\"2540000\""), std::string::npos) << out.main;
  EXPECT_NE(out.main.find("<a:srcRect l=\"25000\" t=\"0\" r=\"0\" b=\"0\"/>"), std::string::npos) << out.main;
  EXPECT_NE(out.main.find("<a:grayscl/>"), std::string::npos);
}

// A part of the picture a command changed is written from the model, over
// what the file's markup said; the rest of the markup stays as read. A part
// left alone stays exactly as the file had it.
TEST(KeptPictureMarkup, ChangedPartsAreWrittenFromTheModel) {
  const std::string link = "<a:hlinkClick r:id=\"rId7\"/>";
  const std::string ln = "<a:ln w=\"38100\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln>";
  // Two cases use this: left alone it must return, and with the flag cleared it must go together
  // with the a:extLst around it, which holds nothing else. The a:blip of those cases has no
  // a:extLst, so its absence can be tested over the whole main part.
  const std::string decorative =
      "<a:extLst><a:ext uri=\"{C183D7F6-B498-43B3-948B-1728B52AA6E4}\"><adec:decorative xmlns:adec=\""
      "http://schemas.microsoft.com/office/drawing/2017/decorative\" val=\"1\"/></a:ext></a:extLst>";
  struct Case {
    const char* what;
    std::string blip, sp_pr, doc_pr;
    std::function<void(doc::obj::Image&)> change;
    // Both lists are searched in the whole main part, not just in the picture. A fragment under
    // absent must therefore not occur anywhere else in what body() builds.
    std::vector<std::string> present, absent;
  };
  const std::vector<Case> cases = {
      {"title set", "<a:grayscl/>", "", link, [](doc::obj::Image& i) { i.float_.alt.title = "New title"; },
       {"title=\"New title\"", "descr=\"alt\"", "<a:hlinkClick r:id=\"rId", "<a:grayscl/>"}, {}},
      {"description and title cleared", "<a:grayscl/>", "", "",
       [](doc::obj::Image& i) {
         // The two do not end alike: a cleared description is written as an empty descr, while an
         // empty title leaves no title attribute at all.
         i.alt.clear();
         i.float_.alt.title.clear();
       },
       {"descr=\"\""}, {"title=", "descr=\"alt\""}},
      {"marked decorative", "<a:grayscl/>", "", link, [](doc::obj::Image& i) { i.float_.alt.decorative = true; },
       {"<adec:decorative val=\"1\"/>", "xmlns:adec=\"http://schemas.microsoft.com/office/drawing/2017/decorative\"",
        "<a:hlinkClick r:id=\"rId"},
       {}},
      {"decorative kept unchanged", "<a:grayscl/>", "", decorative, [](doc::obj::Image&) {},
       {"<adec:decorative val=\"1\"/>"}, {}},
      {"decorative flag cleared", "<a:grayscl/>", "", decorative,
       [](doc::obj::Image& i) { i.float_.alt.decorative = false; }, {"<wp:docPr"}, {"decorative", "<a:extLst"}},
      {"floated with square wrapping", "<a:grayscl/>", ln, link,
       [](doc::obj::Image& i) {
         // Wrapping turns the wp:inline that was read into a wp:anchor, while the link,
         // recolouring, outline and name carry over. The offset is 36 points times 12700, or
         // 457200. The format fixes the order of the children of wp:anchor, so the wrapping
         // element is expected right before wp:docPr.
         i.float_.wrap = doc::Wrap::Square;
         i.float_.h_rel = doc::Anchor::Margin;
         i.float_.x = 36;
       },
       {"<wp:anchor ", "<wp:positionH relativeFrom=\"margin\"><wp:posOffset>457200</wp:posOffset>",
        "<wp:wrapSquare wrapText=\"bothSides\"/><wp:docPr", "<a:hlinkClick r:id=\"rId", "<a:grayscl/>", ln,
        "name=\"Logo\""},
       {"<wp:inline"}},
      {"grey shades taken off", "<a:grayscl/><a:lum bright=\"20000\"/>", ln, "",
       [](doc::obj::Image& i) { i.grayscale = false; }, {"<a:lum bright=\"20000\"/>", ln}, {"grayscl"}},
      {"outline taken off", "<a:grayscl/>", ln, "", [](doc::obj::Image& i) { i.border.reset(); }, {"<a:grayscl/>"},
       {"<a:ln"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = read::read(package(body(c.blip, c.sp_pr, c.doc_pr)));
    ASSERT_TRUE(doc);
    ASSERT_EQ(change_images(*doc,
                            [&](doc::obj::Image& image) {
                              // Each case starts from a picture that has kept markup; without it
                              // the change would test only writing from the model.
                              EXPECT_TRUE(image.embedded);
                              c.change(image);
                            }),
              1u);
    const Written out = written(*doc);
    for (const std::string& k : c.present) EXPECT_NE(out.main.find(k), std::string::npos) << k << "\n" << out.main;
    for (const std::string& g : c.absent) EXPECT_EQ(out.main.find(g), std::string::npos) << g << "\n" << out.main;
    EXPECT_TRUE(out.warnings.empty()) << ::testing::PrintToString(out.warnings);

    // Read again, the model is what it was changed to.
    auto zip = package::zip_entries(out.parts);
    // The second half zips the written parts and reads them back. Text fragments alone would not
    // show that the reader understands what was written.
    ASSERT_TRUE(zip);
    auto again = read::read(*zip);
    ASSERT_TRUE(again);
    doc::obj::Image expected;
    // The changed model itself serves as the expectation, so a case does not have to list its
    // values again. The fields compared below hold for untouched ones too: a title change must not
    // disturb the wrapping, for example.
    change_images(*doc, [&](doc::obj::Image& image) { expected = image; });
    EXPECT_EQ(change_images(*again,
                            [&](doc::obj::Image& image) {
                              EXPECT_EQ(image.alt, expected.alt);
                              EXPECT_EQ(image.float_.alt, expected.float_.alt);
                              EXPECT_EQ(image.float_.wrap, expected.float_.wrap);
                              EXPECT_EQ(image.float_.x, expected.float_.x);
                              EXPECT_EQ(image.grayscale, expected.grayscale);
                              EXPECT_EQ(image.border, expected.border);
                            }),
              1u);
  }
}

// A file whose picture has a title and no description: the reader gives the
// title as the description too, and an unchanged picture is written back
// as the file had it, not with a description made from its title.
TEST(KeptPictureMarkup, AnUnchangedTitleOnlyPictureStaysAsItWas) {
  // body() always writes a description, so it is swapped for a title here. If the text searched
  // for were no longer in body(), find would return npos and replace would throw.
  std::string xml = body("<a:grayscl/>", "", "");
  xml.replace(xml.find("descr=\"alt\""), std::string("descr=\"alt\"").size(), "title=\"Only title\"");
  auto doc = read::read(package(xml));
  ASSERT_TRUE(doc);
  const Written out = written(*doc);
  // The id is the one thing that differs from the file: read as 5, written as 1. The fragment runs
  // to the end of the element, so an added descr would make it fail.
  EXPECT_NE(out.main.find("<wp:docPr id=\"1\" name=\"Logo\" title=\"Only title\"/>"), std::string::npos)
      << out.main;
}

// The target of the relationship `id` in the main part's relationships.
std::string rel_target(const std::string& rels, const std::string& id) {
  // Returns an empty string when the id is unknown or its element has no Target after the Id. For
  // an element with Id="rId3" and then Target="media/p.png", the result is media/p.png.
  const size_t rel = rels.find("Id=\"" + id + "\"");
  if (rel == std::string::npos) return {};
  const size_t end = rels.find("/>", rel);
  const size_t target_at = rels.find("Target=\"", rel);
  // Without the check against the end of the element, a relationship lacking a Target would be
  // given the one of the next relationship.
  if (target_at == std::string::npos || target_at > end) return {};
  return rels.substr(target_at + 8, rels.find('"', target_at + 8) - target_at - 8);
}

// A pixel edit (or Change Picture) stores new bytes under a new name. The
// kept markup stays with everything the edit does not touch (click link,
// outline, grey shades, name) and its picture reference points at the new
// bytes; only what was made from the old bytes is left out, and said.
TEST(KeptPictureMarkup, NewBytesKeepTheRestOfTheMarkup) {
  const std::string ln = "<a:ln w=\"38100\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln>";
  const std::string svg = "<a:ext uri=\"{96DAC541-7B7A-43D3-8B79-37D633B846F1}\"><asvg:svgBlip xmlns:asvg=\"" + ASVG +
                          "\" r:embed=\"rId8\"/></a:ext>";
  // The layers and the SVG form both refer to rId8. That text in the body is also what makes
  // package() add the relationship.
  const std::string layers =
      "<a:ext uri=\"{BEBA8EAE-BF5A-486C-A8C5-ECC9F3942E4B}\"><a14:imgProps xmlns:a14=\"http://schemas.microsoft.com/"
      "office/drawing/2010/main\"><a14:imgLayer r:embed=\"rId8\"/></a14:imgProps></a:ext>";
  // This extension holds a setting and no reference to bytes, so it must survive the change of
  // picture, unlike the SVG form and the effect layers.
  const std::string dpi = "<a:ext uri=\"{28A0092B-C50C-407E-A947-70E740481C1C}\"><a14:useLocalDpi xmlns:a14=\""
                          "http://schemas.microsoft.com/office/drawing/2010/main\" val=\"0\"/></a:ext>";
  struct Case {
    const char* what;
    std::string blip, sp_pr, doc_pr;
    std::vector<std::string> kept, gone;
    std::string warning;  // empty: none
  };
  // In the third case the SVG form is the sole extension, so the emptied a:extLst has to go as
  // well. In the last case two things are dropped but one warning names both, the SVG form first
  // although the layers stand first in the file.
  const std::vector<Case> cases = {
      {"click link",
       "",
       "",
       "<a:hlinkClick r:id=\"rId7\"/>",
       {"<a:hlinkClick r:id=\"rId"},
       {},
       ""},
      {"grey shades, outline, local resolution",
       "<a:grayscl/><a:extLst>" + dpi + "</a:extLst>",
       ln,
       "",
       {"<a:grayscl/>", ln, "useLocalDpi"},
       {},
       ""},
      {"SVG form and a link",
       "<a:extLst>" + svg + "</a:extLst>",
       "",
       "<a:hlinkClick r:id=\"rId7\"/>",
       {"<a:hlinkClick r:id=\"rId"},
       {"svgBlip", "<a:extLst"},
       "written without its SVG form kept from the file it was read from"},
      {"artistic effect layers beside the SVG form",
       "<a:extLst>" + layers + svg + "</a:extLst>",
       "",
       "",
       {},
       {"svgBlip", "imgLayer"},
       "written without its SVG form and the layers of its artistic effects kept from the file it was read from"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto doc = read::read(package(body(c.blip, c.sp_pr, c.doc_pr)));
    ASSERT_TRUE(doc);
    // A picture refers to its bytes by a name in doc->media, so the new bytes are stored under the
    // name that the picture is given next.
    doc->media["edited.png"] = test::shared_bytes(PNG + " edited");
    ASSERT_EQ(change_images(*doc, [](doc::obj::Image& image) { image.media = "edited.png"; }), 1u);
    const Written out = written(*doc);
    EXPECT_NE(out.main.find("name=\"Logo\""), std::string::npos) << out.main;
    for (const std::string& k : c.kept) EXPECT_NE(out.main.find(k), std::string::npos) << k << "\n" << out.main;
    for (const std::string& g : c.gone) EXPECT_EQ(out.main.find(g), std::string::npos) << g << "\n" << out.main;

    // The picture shown is the edited one, and the old bytes are not written.
    const size_t blip = out.main.find("<a:blip r:embed=\"");
    ASSERT_NE(blip, std::string::npos) << out.main;
    const size_t id_at = blip + std::string_view("<a:blip r:embed=\"").size();
    const std::string target = rel_target(out.rels, out.main.substr(id_at, out.main.find('"', id_at) - id_at));
    EXPECT_EQ(test::part_text(out.parts, "word/" + target), PNG + " edited") << target << "\n" << out.rels;
    // The test never removes the old bytes from the model, so the writer has to leave them out by
    // itself. Whole parts are compared, since the edited bytes begin with the old ones and a
    // search would find them there.
    for (const auto& entry : out.parts) EXPECT_NE(test::part_text(out.parts, entry.first), PNG) << entry.first;
    if (c.doc_pr.find("hlinkClick") != std::string::npos) {
      // Relationship ids are given anew on writing. Following the link's id shows that it still
      // leads to the address and not, say, to the picture.
      const size_t link = out.main.find("<a:hlinkClick r:id=\"");
      const size_t link_id = link + std::string_view("<a:hlinkClick r:id=\"").size();
      EXPECT_EQ(rel_target(out.rels, out.main.substr(link_id, out.main.find('"', link_id) - link_id)),
                "https://example.com/");
    }

    if (c.warning.empty()) {
      EXPECT_TRUE(out.warnings.empty()) << ::testing::PrintToString(out.warnings);
    } else {
      // Must stop the test on failure, because the next line reads the first warning.
      ASSERT_EQ(out.warnings.size(), 1u) << ::testing::PrintToString(out.warnings);
      EXPECT_EQ(out.warnings[0], "docx: a picture whose bytes were changed is " + c.warning);
    }
  }
}

TEST(KeptPictureMarkup, GreyShadesAndTheOutlineReachTheModel) {
  auto doc = read::read(package(body(
      "<a:grayscl/>", "<a:ln w=\"38100\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln>", "")));
  ASSERT_TRUE(doc);
  EXPECT_EQ(change_images(*doc,
                          [](doc::obj::Image& image) {
                            EXPECT_TRUE(image.grayscale);
                            EXPECT_EQ(image.border, (doc::Rgb{0xFF, 0, 0}));
                            // 38100 EMU divided by 12700 is 3 points.
                            EXPECT_EQ(image.border_width, 3.0f);
                            // Written from the model alone (as after the JSON
                            // document file), the two come back.
                            image.embedded.reset();
                          }),
            1u);
  const Written out = written(*doc);
  EXPECT_NE(out.main.find("<a:grayscl/></a:blip>"), std::string::npos) << out.main;
  EXPECT_NE(out.main.find("<a:ln w=\"38100\"><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill></a:ln>"),
            std::string::npos)
      << out.main;
}

// The shadow and the rounded outline reach the model too, so that they are
// drawn, and a picture written from the model alone writes them.
TEST(KeptPictureMarkup, ShadowAndRoundedOutlineReachTheModel) {
  const std::string shadow =
      "<a:effectLst><a:outerShdw blurRad=\"50800\" dist=\"76200\" dir=\"2700000\" rotWithShape=\"0\">"
      "<a:srgbClr val=\"000000\"><a:alpha val=\"40000\"/></a:srgbClr></a:outerShdw></a:effectLst>";
  const std::string rounded = "<a:prstGeom prst=\"roundRect\"><a:avLst><a:gd name=\"adj\" fmla=\"val 8000\"/>"
                              "</a:avLst></a:prstGeom>";
  std::string doc_xml = body("", shadow, "", "roundRect");
  // body() writes an empty a:avLst, so the element is replaced by one with an adjustment, to show
  // that the rounding amount is carried and not just the shape name.
  doc_xml.replace(doc_xml.find("<a:prstGeom prst=\"roundRect\"><a:avLst/></a:prstGeom>"),
                  std::string("<a:prstGeom prst=\"roundRect\"><a:avLst/></a:prstGeom>").size(), rounded);
  auto doc = read::read(package(doc_xml));
  ASSERT_TRUE(doc);
  EXPECT_EQ(change_images(*doc,
                          [](doc::obj::Image& image) {
                            // A failed ASSERT leaves only this callback: the lines after it,
                            // embedded.reset() among them, are then skipped while the test goes
                            // on.
                            ASSERT_TRUE(image.effects.shadow);
                            // Lengths are EMU: 76200 / 12700 is 6 points of distance and 50800 /
                            // 12700 is 4 points of blur. The angle is in 60000ths of a degree, so
                            // 2700000 is 45. The file gives opacity and the model transparency: an
                            // alpha of 40000 is 40 percent opaque, hence 60.
                            EXPECT_FLOAT_EQ(image.effects.shadow->distance, 6);
                            EXPECT_FLOAT_EQ(image.effects.shadow->blur, 4);
                            EXPECT_FLOAT_EQ(image.effects.shadow->angle, 45);
                            EXPECT_FLOAT_EQ(image.effects.shadow->transparency, 60);
                            EXPECT_EQ(image.geometry, "roundRect");
                            // The adjustment is kept as the formula text of the file, not as a
                            // number, so it can be written back unchanged.
                            EXPECT_EQ(image.geometry_adj, (std::vector<doc::PresetAdj>{{"adj", "val 8000"}}));
                            image.embedded.reset();
                          }),
            1u);
  Written out = written(*doc);
  EXPECT_NE(out.main.find(rounded), std::string::npos) << out.main;
  EXPECT_NE(out.main.find("<a:effectLst><a:outerShdw blurRad=\"50800\" dist=\"76200\" dir=\"2700000\""),
            std::string::npos)
      << out.main;
  // A name that is no preset's (from a JSON document) cuts nothing.
  change_images(*doc, [](doc::obj::Image& image) { image.geometry = "round\"Rect"; });
  // The kept markup was dropped above, so the name comes from the model, and its quote would end
  // the attribute early. The plain rectangle is written instead, with an empty a:avLst although
  // the model still holds the adjustment.
  out = written(*doc);
  EXPECT_NE(out.main.find("<a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom>"), std::string::npos) << out.main;
}

TEST(KeptPictureMarkup, APlainPictureIsStillWrittenFromTheModel) {
  // The extension that only asks for the picture's own resolution, an
  // outline without fill and the plain rectangle keep nothing.
  auto doc = read::read(package(body(
      "<a:extLst><a:ext uri=\"{28A0092B-C50C-407E-A947-70E740481C1C}\"/></a:extLst>", "<a:ln><a:noFill/></a:ln>", "")));
  ASSERT_TRUE(doc);
  // No kept markup means the picture is written from the model alone. The same extension does
  // travel in NewBytesKeepTheRestOfTheMarkup, where it stands beside grey shades and an outline.
  EXPECT_EQ(change_images(*doc, [](doc::obj::Image& image) { EXPECT_FALSE(image.embedded); }), 1u);
}

TEST(TextBoxBody, InsetsWrappingColumnsAndFitRoundTrip) {
  // The four insets are 0, 1, 2 and 3 points (0, 12700, 25400 and 38100 EMU), all different, so
  // two sides mixed up would show.
  const std::string doc_xml = test::part(
      "w:document",
      "<w:body><w:p><w:r><w:drawing><wp:inline xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/"
      "wordprocessingDrawing\"><wp:extent cx=\"540000\" cy=\"300000\"/><wp:docPr id=\"3\" name=\"Label\"/>"
      "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
      "<wps:wsp xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:cNvSpPr "
      "txBox=\"1\"/><wps:spPr><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></wps:spPr><wps:txbx>"
      "<w:txbxContent><w:p><w:r><w:t>Label that stays on one line</w:t></w:r></w:p></w:txbxContent></wps:txbx>"
      "<wps:bodyPr wrap=\"none\" lIns=\"0\" tIns=\"12700\" rIns=\"25400\" bIns=\"38100\" numCol=\"2\" "
      "spcCol=\"63500\" anchor=\"ctr\"><a:spAutoFit/></wps:bodyPr></wps:wsp></a:graphicData></a:graphic>"
      "</wp:inline></w:drawing></w:r></w:p></w:body>");
  auto doc = read::read(test::package_of({{"_rels/.rels", test::ROOT_RELS}, {"word/document.xml", doc_xml}}));
  ASSERT_TRUE(doc);
  // Points into doc->parts, where the content of a text box is held apart from the main body. It
  // stays valid because the document is not changed before its last use.
  const doc::TextBody* body = nullptr;
  for (const auto& [id, part] : doc->parts)
    if (part.kind == doc::PartKind::TextBox) body = &part.body;
  ASSERT_TRUE(body);
  EXPECT_TRUE(body->no_wrap);
  EXPECT_TRUE(body->auto_fit);
  EXPECT_EQ(body->columns, 2u);
  // The gap is 63500 / 12700, or 5 points; the bottom inset below is 38100 / 12700, or 3.
  EXPECT_EQ(body->column_gap, 5.0f);
  EXPECT_EQ(body->inset_left, 0.0f);
  EXPECT_EQ(body->inset_bottom, 3.0f);
  // An inset of zero has to be written out: a missing lIns stands for the format's default margin,
  // not for none.
  const Written out = written(*doc);
  for (const char* attr : {"wrap=\"none\"", "lIns=\"0\"", "tIns=\"12700\"", "rIns=\"25400\"", "bIns=\"38100\"",
                           "numCol=\"2\"", "spcCol=\"63500\"", "anchor=\"ctr\""})
    EXPECT_NE(out.main.find(attr), std::string::npos) << attr << "\n" << out.main;
  EXPECT_NE(out.main.find("<a:spAutoFit/></wps:bodyPr>"), std::string::npos);
}

}  // namespace kept_picture_markup
}  // namespace brivel::docx
