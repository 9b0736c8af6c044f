// Drawings through the DOCX writer and reader: pictures (in line and
// floating, every wrap, crop, rotation, flips, alternative text), shapes,
// connectors glued at both ends, chained text boxes, groups and canvases
// come back equal (JSON form and picture store); the frame and picture
// markup's edge cases; what is left out is counted, never dropped silently.

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/read/reader.h"
#include "docx/write/write.h"
#include "json/codec.h"
#include "read_support.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace brivel::docx {
namespace {

using IO = doc::InlineObject;
// The UTF-8 bytes of U+FFFC, the object replacement character. In a paragraph's text each inline
// object is stood for by one of these, three bytes long.
const std::string OBJ = "\xEF\xBF\xBC";

// Builds a paragraph holding the given objects after some leading text. One placeholder is added
// per object, so text and object list agree in count, and a single unformatted run is sized in
// bytes, not characters: "x" with one object gives 1 + 3 = 4. The objects are moved last, after
// their count has been used.
doc::Paragraph para_of(std::vector<IO> objects, std::string before = "") {
  doc::Paragraph p;
  p.text = before;
  for (size_t k = 0; k < objects.size(); ++k) p.text += OBJ;
  p.runs.push_back(doc::Run{p.text.size(), {}});
  p.objects = std::move(objects);
  return p;
}

// The eight-byte PNG signature and one tag byte. It is no picture that could be drawn, but the
// signature is enough for the writer to choose a .png extension, and different tags let a mix-up
// between two stored pictures show in a byte comparison.
std::shared_ptr<const std::vector<uint8_t>> png_bytes(uint8_t tag) {
  std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', tag};
  return std::make_shared<const std::vector<uint8_t>>(std::move(b));
}

// The size of 100 by 50 points is relied on elsewhere: at a quarter turn, the unequal sides are
// what make the rotation allowance in the effect extents differ from zero.
IO picture(std::string media, doc::Float fl = {}) {
  doc::obj::Image p;
  p.media = std::move(media);
  p.w = 100;
  p.h = 50;
  p.float_ = std::move(fl);
  return p;
}

// Gives every offset and distance its own value, so that two swapped in the writer or reader would
// fail the comparison instead of cancelling out. The two anchors differ for the same reason.
doc::Float floating(doc::Wrap wrap) {
  doc::Float f;
  f.wrap = wrap;
  f.h_rel = doc::Anchor::Page;
  f.v_rel = doc::Anchor::Paragraph;
  f.x = 36;
  f.y = 12;
  f.dist = 9;
  f.dist_top = 3;
  f.dist_bottom = 6;
  return f;
}

// Writes the document to package bytes and reads them back. It returns a value, so it cannot use
// the fatal ASSERT macros: a failed step is recorded with EXPECT and an empty document is
// returned, which the caller's comparison then meets.
doc::Document round_trip(const doc::Document& doc, write::WriteReport* report = nullptr) {
  auto bytes = write::write_as(doc, Flavor::Document, report);
  EXPECT_TRUE(bytes);
  if (!bytes) return {};
  auto back = read::read(*bytes);
  EXPECT_TRUE(back) << back.error().to_string();
  return back ? std::move(*back) : doc::Document{};
}

// Compares body, parts and pictures. The JSON form makes a mismatch readable as text. A fatal
// assertion here leaves this helper but not the test that called it.
void expect_same(const doc::Document& back, const doc::Document& doc) {
  EXPECT_EQ(json::to_pretty(back.body), json::to_pretty(doc.body));
  // The sizes have to be compared first, because the loop walks the expected parts and would not
  // notice an extra one in the document read back. Parts are matched by id, so the reader must
  // also reproduce the ids.
  ASSERT_EQ(back.parts.size(), doc.parts.size());
  for (const auto& [id, part] : doc.parts) {
    const auto found = back.parts.find(id);
    ASSERT_NE(found, back.parts.end()) << id;
    EXPECT_EQ(json::to_pretty(found->second), json::to_pretty(part)) << id;
  }
  ASSERT_EQ(back.media.size(), doc.media.size());
  for (const auto& [name, bytes] : doc.media) {
    const auto found = back.media.find(name);
    ASSERT_NE(found, back.media.end()) << name;
    // Compares the bytes behind the two pointers. The buffers themselves differ after a trip
    // through a file.
    EXPECT_EQ(*found->second, *bytes) << name;
  }
}

// One variation of the plain picture: edit changes it in place before it is put in a document, and
// what names the case in a failure.
struct PictureCase {
  const char* what;
  std::function<void(doc::obj::Image&)> edit;
};

TEST(DrawingRoundTrip, PicturesComeBackEqual) {
  doc::wrap::WrapPolygon poly;
  poly.edited = true;
  // More than two points, since a polygon of two is replaced by the full rectangle when written,
  // as WriteDrawing.FrameMarkup checks, and would not come back equal.
  poly.points = {{0, 0}, {0, 21600}, {10800, 20000}, {21600, 0}};
  // One polygon is shared by the tight and the through case. Their lambdas capture it by
  // reference, so it has to be declared before the table and outlive the loop.
  const auto shared_poly = Arc<doc::wrap::WrapPolygon>::make(poly);
  const std::vector<PictureCase> cases = {
      {"in line", [](auto&) {}},
      {"alt text, title, decorative",
       [](auto& p) {
         p.alt = "A red fox";
         p.float_.alt.title = "Fox";
         p.float_.alt.decorative = true;
       }},
      {"square, right only", [](auto& p) { p.float_ = floating(doc::Wrap::Square), p.float_.wrap_text = doc::WrapText::Right; }},
      {"tight with a polygon", [&](auto& p) { p.float_ = floating(doc::Wrap::Tight), p.float_.wrap_polygon = shared_poly; }},
      {"through with a polygon", [&](auto& p) { p.float_ = floating(doc::Wrap::Through), p.float_.wrap_polygon = shared_poly; }},
      {"top and bottom", [](auto& p) { p.float_ = floating(doc::Wrap::TopAndBottom); }},
      {"behind text, aligned",
       [](auto& p) {
         p.float_ = floating(doc::Wrap::BehindText);
         p.float_.h_align = doc::FloatAlign::Center;
         p.float_.v_align = doc::FloatAlign::End;
         p.float_.h_rel = doc::Anchor::Margin;
         p.float_.v_rel = doc::Anchor::Page;
         // An aligned frame has no offsets in the file.
         p.float_.x = p.float_.y = 0;
       }},
      {"in front of text", [](auto& p) { p.float_ = floating(doc::Wrap::InFrontOfText); }},
      {"cropped", [](auto& p) { p.crop = {0.25f, 0.125f, 0.5f, 0.0625f}; }},
      {"turned 90 with flips and effects",
       [](auto& p) {
         // At a quarter turn the writer adds an allowance to the effect extents and the reader
         // takes it off again. The four different effect values show that each side gets its own
         // amount back.
         p.float_.rot = 90;
         p.float_.flip_h = true;
         p.float_.flip_v = true;
         p.float_.effect = {1, 2, 3, 4};
       }},
      {"turned 30, floating",
       [](auto& p) {
         p.float_ = floating(doc::Wrap::Square);
         // An angle that is no quarter turn.
         p.float_.rot = 30;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    doc::Document doc;
    doc.media["image1.png"] = png_bytes(1);
    IO obj = picture("image1.png");
    // The edit has to come before the object is copied into the paragraph below, or the document
    // would hold the plain picture.
    c.edit(*obj.as<IO::Image>());
    doc.body.clear();
    doc.body.push_back(doc::para_block(para_of({obj}, "x")));
    write::WriteReport report;
    const doc::Document back = round_trip(doc, &report);
    expect_same(back, doc);
    // The message is built only when the check fails, and then the list has at least one entry, so
    // front() has something to return.
    EXPECT_TRUE(report.warnings.empty()) << report.warnings.front();
  }
}

TEST(DrawingRoundTrip, SharedAndCollidingPicturesKeepTheirNames) {
  doc::Document doc;
  doc.media["photo.jpg"] = png_bytes(1);
  // The name has no extension, and the bytes carry the PNG signature from which the writer makes
  // one.
  doc.media["image"] = png_bytes(2);
  doc.body.clear();
  doc.body.push_back(doc::para_block(para_of({picture("photo.jpg"), picture("photo.jpg"), picture("image")})));
  const doc::Document back = round_trip(doc);
  // A name without a usable extension is written with one made from its bytes.
  ASSERT_TRUE(back.media.contains("photo.jpg"));
  // Three pictures but two stored entries: the two uses of photo.jpg share one. That name also
  // keeps its .jpg although its bytes start like a PNG, so a usable extension is not corrected.
  EXPECT_EQ(back.media.size(), 2u);
  EXPECT_TRUE(back.media.contains("image.png"));
}

// A picture's bytes are held once: the part written shares the document's
// buffer, and a picture read shares the buffer of the part it came from.
TEST(DrawingRoundTrip, PictureBytesAreSharedNotCopied) {
  doc::Document doc;
  doc.media["photo.png"] = png_bytes(7);
  doc.body.clear();
  doc.body.push_back(doc::para_block(para_of({picture("photo.png")})));
  // Takes the parts before they are zipped, while they can still point at the document's own
  // buffer.
  const write::PartList parts = test::parts_of(doc);
  const auto written = std::find_if(parts.begin(), parts.end(),
                                    [](const package::Entry& e) { return e.first == "word/media/photo.png"; });
  ASSERT_NE(written, parts.end());
  // Compares the pointers, since equal bytes would also be found in a copy.
  EXPECT_EQ(written->second.shared().get(), doc.media.at("photo.png").get());

  // Zipping and opening gives new buffers, so from here on sharing is checked against the opened
  // package and no longer against the document.
  const auto zip = package::zip_entries(parts);
  ASSERT_TRUE(zip);
  const auto pkg = Package::open(*zip);
  ASSERT_TRUE(pkg);
  // Reads from the already opened package, so that pkg stays at hand for the pointer comparison.
  // Reading from bytes would hide the buffer the picture came from.
  const auto back = read::read_opened(*pkg);
  ASSERT_TRUE(back);
  ASSERT_TRUE(back->media.contains("photo.png"));
  EXPECT_EQ(back->media.at("photo.png").get(), pkg->parts.at("word/media/photo.png").shared().get());
  EXPECT_EQ(*back->media.at("photo.png"), *doc.media.at("photo.png"));
}

// A shape of 72 by 36 points, red inside with a blue outline, so that exchanged colours are
// noticed. The canvas fallback test spells out these sizes and colours in its expected markup, so
// a change here must be made there too.
doc::obj::Shape shape(doc::ShapeKind kind) {
  doc::obj::Shape s;
  s.kind = kind;
  s.w = 72;
  s.h = 36;
  s.fill = doc::Rgb{255, 0, 0};
  s.stroke = doc::Rgb{0, 0, 255};
  s.stroke_width = 1.5f;
  return s;
}

TEST(DrawingRoundTrip, ShapesConnectorsAndChainedTextBoxes) {
  doc::Document doc;
  doc.body.clear();
  doc::Paragraph inside = doc::Paragraph::with_text("first box", {});
  const uint32_t a = *doc.add_part(doc::PartKind::TextBox, {doc::para_block(inside)});
  // The second box starts without blocks of its own: it continues the first, whose part carries
  // the text for the whole chain.
  const uint32_t b = *doc.add_part(doc::PartKind::TextBox, {});
  doc.parts[a].body.next = b;
  doc.parts[a].body.vert = doc::TextVert::Vert270;
  doc.parts[a].body.anchor = doc::VAlign::Center;
  // A zero inset is set on purpose, because it must not come back as unset. The right and bottom
  // insets are left unset and must stay so.
  doc.parts[a].body.inset_left = 0;
  doc.parts[a].body.inset_top = 18;
  doc.parts[a].body.auto_fit = true;

  std::vector<IO> objs;
  for (const auto kind : {doc::ShapeKind::Rectangle, doc::ShapeKind::Ellipse, doc::ShapeKind::Triangle,
                          doc::ShapeKind::Diamond, doc::ShapeKind::Star, doc::ShapeKind::Heart,
                          doc::ShapeKind::RoundedRectangle, doc::ShapeKind::Arrow})
    objs.push_back(shape(kind));
  auto left = shape(doc::ShapeKind::Rectangle);
  // The ids 7 and 9 survive because the connector below names them. The reader gives a shape that
  // no connector names the id 0, which would make the comparison fail.
  left.extra.id = 7;
  left.float_ = floating(doc::Wrap::Square);
  auto right = shape(doc::ShapeKind::Ellipse);
  right.extra.id = 9;
  right.float_ = floating(doc::Wrap::InFrontOfText);
  right.float_.rot = 45;
  auto link = shape(doc::ShapeKind::StraightConnector);
  // A straight connector is read without a fill, even when the file has one, so the red fill from
  // shape() has to go for the two sides to be equal.
  link.fill.reset();
  // Each end holds the id of the shape it is glued to and the number of the connection site on it:
  // here site 3 of shape 7, then site 1 of shape 9.
  link.extra.start = doc::ConnEnd{7, 3};
  link.extra.end = doc::ConnEnd{9, 1};
  link.extra.arrow_end = true;
  auto line = shape(doc::ShapeKind::Line);
  line.fill.reset();
  auto box1 = shape(doc::ShapeKind::TextBox);
  box1.story = a;
  auto box2 = shape(doc::ShapeKind::TextBox);
  box2.story = b;
  objs.insert(objs.end(), {left, right, link, line, box1, box2});
  doc.body.push_back(doc::para_block(para_of(std::move(objs))));
  expect_same(round_trip(doc), doc);
}

// A shape holding text keeps its kind through a save: a rectangle with
// text is no text box, alone or as the continuation of a chain.
TEST(DrawingRoundTrip, ShapesHoldingTextKeepTheirKind) {
  doc::Document doc;
  doc.body.clear();
  std::vector<IO> objs;
  for (const auto kind : {doc::ShapeKind::Rectangle, doc::ShapeKind::TextBox, doc::ShapeKind::Ellipse}) {
    doc::Paragraph inside = doc::Paragraph::with_text("text", {});
    auto s = shape(kind);
    s.story = *doc.add_part(doc::PartKind::TextBox, {doc::para_block(inside)});
    objs.push_back(s);
  }
  // A chain of two rectangles: the second shows what flows on from the first.
  doc::Paragraph chained = doc::Paragraph::with_text("flows on", {});
  const uint32_t head = *doc.add_part(doc::PartKind::TextBox, {doc::para_block(chained)});
  // Left empty because its text flows in from the head. On reading, the link alone has to be
  // enough to bring this part back.
  const uint32_t tail = *doc.add_part(doc::PartKind::TextBox, {});
  doc.parts[head].body.next = tail;
  // The same kind is given to both links of the chain. The second has no text of its own in the
  // file, so its kind must be kept without relying on text being present.
  for (const uint32_t story : {head, tail}) {
    auto s = shape(doc::ShapeKind::Rectangle);
    s.story = story;
    objs.push_back(s);
  }
  doc.body.push_back(doc::para_block(para_of(std::move(objs))));
  const doc::Document back = round_trip(doc);
  expect_same(back, doc);
  // Saved again, the same bytes.
  EXPECT_EQ(write::write_as(back, Flavor::Document), write::write_as(doc, Flavor::Document));
}

// A text box whose text holds a picture is still a text box: the picture's
// bytes inside the box's text belong to its story, not to the drawing.
TEST(DrawingRoundTrip, TextBoxHoldingAPictureStaysABox) {
  // Covers a plain frame and one that floats and is turned, as the two are written with different
  // frame markup.
  struct Case {
    const char* what;
    bool floating;
    float rot;
  };
  const Case cases[] = {{"in line", false, 0}, {"floating, turned", true, 30}};
  for (const Case& c : cases) {
    doc::Document doc;
    doc.body.clear();
    doc.media.emplace("rId9.png", png_bytes(3));
    doc::Paragraph inside = para_of({picture("rId9.png")}, "hello ");
    const uint32_t story = *doc.add_part(doc::PartKind::TextBox, {doc::para_block(inside)});
    auto box = shape(doc::ShapeKind::TextBox);
    box.story = story;
    if (c.floating) box.float_ = floating(doc::Wrap::Square);
    box.float_.rot = c.rot;
    doc.body.push_back(doc::para_block(para_of({box}, "before ")));
    const doc::Document back = round_trip(doc);
    ASSERT_EQ(back.body.size(), 1u) << c.what;
    const doc::Paragraph& p = *back.body[0]->para();
    ASSERT_EQ(p.objects.size(), 1u) << c.what;
    const auto* shape_back = p.objects[0].as<IO::Shape>();
    // On failure, prints the object as JSON, which shows what the box was read as instead.
    ASSERT_TRUE(shape_back) << c.what << ": " << json::to_compact(p.objects[0]);
    ASSERT_TRUE(shape_back->story) << c.what;
    const doc::Paragraph& text = *back.parts.at(*shape_back->story).blocks.at(0)->para();
    EXPECT_EQ(text.text, "hello " + OBJ) << c.what;
    ASSERT_EQ(text.objects.size(), 1u) << c.what;
    EXPECT_TRUE(text.objects[0].as<IO::Image>()) << c.what;
  }
}

TEST(DrawingRoundTrip, GroupsAndCanvases) {
  doc::Document doc;
  doc.media["image1.png"] = png_bytes(3);
  doc.body.clear();
  doc::obj::Group g;
  g.w = 200;
  g.h = 100;
  // The children's coordinate space is twice the group's size, so a child's units are drawn at
  // half scale: 400 units span 200 points. Reading must keep the two sizes apart.
  g.ch_w = 400;
  g.ch_h = 200;
  g.float_ = floating(doc::Wrap::Square);
  g.float_.rot = 90;
  g.children.emplace_back(10, 20, shape(doc::ShapeKind::Ellipse));
  IO member = picture("image1.png");
  member.as<IO::Image>()->alt = "member";
  g.children.emplace_back(100, 50, member);
  // Copied after both children are in place, so the canvas holds the same ellipse and picture as
  // the group.
  doc::obj::Group canvas = g;
  // In this canvas the children's space equals its own size, 200 by 100, unlike the group it was
  // copied from.
  canvas.ch_w = 200;
  canvas.ch_h = 100;
  canvas.canvas = doc::CanvasStyle{doc::Rgb{1, 2, 3}, doc::Rgb{4, 5, 6}, 2};
  // Drops the copied floating position, so the canvas stands in line and is then given its own
  // turn and flip.
  canvas.float_ = {};
  canvas.float_.rot = 180;
  canvas.float_.flip_h = true;
  doc::obj::Group empty_canvas;
  empty_canvas.w = empty_canvas.ch_w = 50;
  empty_canvas.h = empty_canvas.ch_h = 40;
  // An empty style still makes this a canvas: being set at all sets it apart from a plain group,
  // and the difference must survive with no colours and no members.
  empty_canvas.canvas = doc::CanvasStyle{};
  doc.body.push_back(doc::para_block(para_of({g, canvas, empty_canvas})));
  expect_same(round_trip(doc), doc);
}

// Programs that take a canvas's fallback see all of it: the background and
// outline first, then every member in order, a picture through the same
// part the choice shows (cropped alike) and a text box with its text.
TEST(DrawingWrite, CanvasFallbackHoldsEveryMember) {
  doc::Document doc;
  doc.media["image1.png"] = png_bytes(3);
  doc.body.clear();
  const uint32_t box =
      *doc.add_part(doc::PartKind::TextBox, {doc::para_block(doc::Paragraph::with_text("in canvas", {}))});
  doc::obj::Group canvas;
  // Sizes are written in the fallback as hundredths of a point: 300 by 150 becomes the coordinate
  // size 30000,15000, and the ellipse at 10,20 lands at 1000,2000 with a width of 7200.
  canvas.w = canvas.ch_w = 300;
  canvas.h = canvas.ch_h = 150;
  canvas.canvas = doc::CanvasStyle{doc::Rgb{0xEE, 0xEE, 0xFF}, doc::Rgb{0, 0, 0x80}, 0.75f};
  canvas.children.emplace_back(10, 20, shape(doc::ShapeKind::Ellipse));
  canvas.children.emplace_back(100, 20, shape(doc::ShapeKind::Rectangle));
  IO member = picture("image1.png");
  // A quarter off the left is written as 25000 in DrawingML but as 16384f in VML, which counts in
  // 65536ths: 0.25 × 65536 = 16384.
  member.as<IO::Image>()->crop = {0.25f, 0, 0, 0};
  canvas.children.emplace_back(200, 10, member);
  IO text_box = shape(doc::ShapeKind::TextBox);
  text_box.as<IO::Shape>()->story = box;
  canvas.children.emplace_back(20, 100, text_box);
  doc.body.push_back(doc::para_block(para_of({canvas})));

  const write::PartList parts = test::parts_of(doc);
  const std::string main = test::part_text(parts, "word/document.xml");
  // The relationship id is the writer's choice, so it is taken from the first blip in the markup
  // and then expected in the fallback's image data. This proves that both name the same part.
  const size_t blip = main.find("<a:blip r:embed=\"");
  ASSERT_NE(blip, std::string::npos) << main;
  const size_t id_at = blip + std::string_view("<a:blip r:embed=\"").size();
  const std::string picture_id = main.substr(id_at, main.find('"', id_at) - id_at);
  const size_t from = main.find("<mc:Fallback>"), to = main.find("</mc:Fallback>");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << main;
  const std::string fallback = main.substr(from, to - from);
  // The paint of shape() in VML form: the colours as hex and the stroke width with two decimals.
  // The ellipse, the rectangle and the text box share it.
  const std::string paint = " fillcolor=\"#FF0000\" strokecolor=\"#0000FF\" strokeweight=\"1.50pt\"";
  const std::vector<std::string> in_order = {
      "<v:group style=\"width:300pt;height:150pt\" coordsize=\"30000,15000\">",
      "<v:rect style=\"position:absolute;left:0;top:0;width:30000;height:15000\" fillcolor=\"#EEEEFF\" "
      "strokecolor=\"#000080\" strokeweight=\"0.75pt\"/>",
      "<v:oval style=\"position:absolute;left:1000;top:2000;width:7200;height:3600\"" + paint + "/>",
      "<v:rect style=\"position:absolute;left:10000;top:2000;width:7200;height:3600\"" + paint + "/>",
      "<v:shape style=\"position:absolute;left:20000;top:1000;width:10000;height:5000\" stroked=\"f\">"
      "<v:imagedata r:id=\"" + picture_id + "\" cropleft=\"16384f\"/></v:shape>",
      "<v:rect style=\"position:absolute;left:2000;top:10000;width:7200;height:3600\"" + paint +
          "><v:textbox><w:txbxContent>",
      "in canvas",
      "</w:txbxContent></v:textbox></v:rect></v:group>",
  };
  // Each search starts behind the previous match, so the pieces must appear in this order. Other
  // markup may stand between them.
  size_t at = 0;
  for (const std::string& piece : in_order) {
    const size_t found = fallback.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << "\n" << fallback;
    at = found + piece.size();
  }

  // A canvas without a background or outline draws none in the fallback.
  doc.objects_mut([](const IO& o) { return o.as<IO::Group>() != nullptr; },
                  [](IO& o) { o.as<IO::Group>()->canvas = doc::CanvasStyle{}; });
  const std::string plain = test::part_text(test::parts_of(doc), "word/document.xml");
  // Looks for the position of the background rectangle, which sits at 0,0 with the full width. No
  // member starts there, so a match could only be the background.
  EXPECT_EQ(plain.find("left:0;top:0;width:30000"), std::string::npos) << plain;
  // Guards the check above: the members must still be written, otherwise a missing fallback would
  // pass as well.
  EXPECT_NE(plain.find("<v:imagedata"), std::string::npos) << plain;

  // Nor members: its group is an empty element, as the fallback read back
  // is written again.
  doc.objects_mut([](const IO& o) { return o.as<IO::Group>() != nullptr; },
                  [](IO& o) { o.as<IO::Group>()->children.clear(); });
  const std::string bare = test::part_text(test::parts_of(doc), "word/document.xml");
  EXPECT_NE(bare.find("<v:group style=\"width:300pt;height:150pt\" coordsize=\"30000,15000\"/>"), std::string::npos)
      << bare;
}

// ------------------------------------------------------------ reading

constexpr std::string_view PIC_NS =
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"";

// Builds the picture markup around a relationship id. The crop rectangle goes behind the blip and
// the transform inside the shape properties; left empty, both vanish from the markup.
std::string pic_graphic(std::string_view rid, std::string_view src_rect = "", std::string_view xfrm = "") {
  return "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic"
         "><pic:blipFill><a:blip r:embed=\"" +
         std::string(rid) + "\"/>" + std::string(src_rect) + "</pic:blipFill><pic:spPr>" + std::string(xfrm) +
         "</pic:spPr></pic:pic></a:graphicData></a:graphic>";
}

// Puts a drawing in a paragraph and run of its own, declaring the namespaces on the drawing
// element so that fragments can be nested. An empty argument gives an empty drawing, which the
// test of what is left out uses.
std::string in_para(std::string_view drawing) {
  return "<w:p><w:r><w:drawing" + std::string(PIC_NS) + ">" + std::string(drawing) + "</w:drawing></w:r></w:p>";
}

// The default extents are in EMU, 12700 to the point: 1270000 by 635000 is 100 by 50 points. The
// description "d" becomes the picture's alternative text.
std::string inline_pic(std::string_view rid, std::string_view extent = "cx=\"1270000\" cy=\"635000\"",
                       std::string_view extra = "") {
  return "<wp:inline><wp:extent " + std::string(extent) + "/>" + std::string(extra) +
         "<wp:docPr id=\"1\" name=\"P\" descr=\"d\"/>" + pic_graphic(rid) + "</wp:inline>";
}

struct Read {
  doc::Document doc;
  ReadReport report;
  // Collects the objects in document order from the body's own paragraphs; those inside text box
  // stories are not included. The pointers lead into doc, so they must be fetched again after a
  // Read is assigned a new result.
  std::vector<const IO*> objects() const {
    std::vector<const IO*> out;
    for (const auto& block : doc.body)
      if (const auto* p = block->para())
        for (const auto& o : p->objects) out.push_back(&o);
    return out;
  }
};

// Wraps the body markup in a minimal package, opens it and reads it. Each relationship is an id
// paired with its type and target in one string, separated by a space. Parts named by a
// relationship must be passed in extra, or they are absent from the package, which some tests
// want.
Read read_body(std::string_view body, std::vector<std::pair<std::string, std::string>> main_rels,
               std::vector<std::pair<std::string, std::string>> extra = {}) {
  std::vector<std::pair<std::string, std::string>> parts = {
      {"_rels/.rels", test::ROOT_RELS},
      {"word/document.xml", test::part("w:document", "<w:body>" + std::string(body) + "</w:body>")},
      {"word/_rels/document.xml.rels", test::rels(std::move(main_rels))}};
  parts.insert(parts.end(), extra.begin(), extra.end());
  const auto bytes = test::package_of(parts);
  auto pkg = Package::open(bytes);
  EXPECT_TRUE(pkg);
  Read r;
  auto d = read::read_opened(*pkg, &r.report);
  EXPECT_TRUE(d) << d.error().to_string();
  if (d) r.doc = std::move(*d);
  return r;
}

// The target is relative to the main document's folder, so media/image1.png means the part
// word/media/image1.png below.
const std::pair<std::string, std::string> IMAGE_REL = {"rId9", test::rel_od("image") + " media/image1.png"};
const std::pair<std::string, std::string> IMAGE_PART = {"word/media/image1.png", "PNGDATA"};

TEST(ReadDrawing, FrameEdgeCases) {
  // In line before anchor, whatever their order.
  Read r = read_body(in_para("<wp:anchor><wp:extent cx=\"1\" cy=\"1\"/></wp:anchor>" + inline_pic("rId9")),
                     {IMAGE_REL}, {IMAGE_PART});
  // Two frames in one drawing still give one object, and the anchor that comes first in the markup
  // is passed over.
  ASSERT_EQ(r.objects().size(), 1u);
  const auto* p = r.objects()[0]->as<IO::Image>();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->float_.wrap, doc::Wrap::Inline);
  EXPECT_EQ(p->w, 100);
  EXPECT_EQ(p->alt, "d");
  EXPECT_EQ(p->media, "image1.png");

  // Extents clamped; negative gives 0.
  r = read_body(in_para(inline_pic("rId9", "cx=\"-5\" cy=\"200000000\"")), {IMAGE_REL}, {IMAGE_PART});
  p = r.objects()[0]->as<IO::Image>();
  EXPECT_EQ(p->w, 0);
  // 200000000 EMU would be about 15748 points, which is cut to the limit of 14400.
  EXPECT_EQ(p->h, 14400);

  // The rotation allowance comes off the effect extents: 100 × 50 at 90°
  // with l = r = -25, t = b = 25 pt gives all 0; with l = 0, left 25.
  const std::string turned = "<a:xfrm rot=\"5400000\"/>";
  // The allowance is half the difference between the sides: (50 - 100) / 2 = -25 points left and
  // right, (100 - 50) / 2 = 25 top and bottom, and 25 points are 317500 EMU. A file with l = 0
  // therefore leaves 0 - (-25) = 25.
  for (const auto& [l, want_left] : {std::pair{"-317500", 0.0f}, std::pair{"0", 25.0f}}) {
    const std::string effect =
        std::string("<wp:effectExtent l=\"") + l + "\" t=\"317500\" r=\"-317500\" b=\"317500\"/>";
    const std::string frame = "<wp:inline><wp:extent cx=\"1270000\" cy=\"635000\"/>" + effect +
                              "<wp:docPr id=\"1\" name=\"P\"/>" + pic_graphic("rId9", "", turned) + "</wp:inline>";
    r = read_body(in_para(frame), {IMAGE_REL}, {IMAGE_PART});
    p = r.objects()[0]->as<IO::Image>();
    EXPECT_EQ(p->float_.rot, 90);
    EXPECT_EQ(p->float_.effect, (std::array<float, 4>{want_left, 0, 0, 0}));
  }

  // Crops clamped.
  r = read_body(in_para("<wp:inline><wp:extent cx=\"1\" cy=\"1\"/><wp:docPr id=\"1\" name=\"P\"/>" +
                        pic_graphic("rId9", "<a:srcRect l=\"25000\" r=\"-10000\" t=\"150000\"/>") + "</wp:inline>"),
                {IMAGE_REL}, {IMAGE_PART});
  p = r.objects()[0]->as<IO::Image>();
  // The order is left, top, right, bottom, unlike the attributes above: 25000 gives 0.25, 150000
  // is cut to 1 and -10000 is raised to 0. The bottom was not given and is 0.
  EXPECT_EQ(p->crop, (std::array<float, 4>{0.25f, 1.0f, 0.0f, 0.0f}));
  // Clamping counts as nothing left out. Each read replaces r as a whole, so this covers the last
  // one.
  EXPECT_TRUE(r.report.empty());
}

TEST(ReadDrawing, PictureStoreNames) {
  const std::string body = in_para(inline_pic("rId1")) + in_para(inline_pic("rId1")) + in_para(inline_pic("rId2")) +
                           in_para(inline_pic("rId3")) + in_para(inline_pic("rId4"));
  Read r = read_body(body,
                     {{"rId1", test::rel_od("image") + " media/image1.png"},
                      {"rId2", test::rel_od("image") + " other/image1.png"},
                      {"rId3", test::rel_od("image") + " media/\xC3\xA9\xC3\xA9.jpeg"},
                      {"rId4", test::rel_od("image") + " media/image"}},
                     {{"word/media/image1.png", "A"},
                      {"word/other/image1.png", "B"},
                      {"word/media/\xC3\xA9\xC3\xA9.jpeg", "C"},
                      {"word/media/image", "D"}});
  std::vector<std::string> names;
  for (const IO* o : r.objects()) names.push_back(o->as<IO::Image>()->media);
  // The same part used twice keeps one name, and a second image1.png from another folder gets the
  // suffix _2. A stem with nothing but non-ASCII letters is replaced by "image", and a name
  // without an extension is kept as it is when reading.
  EXPECT_EQ(names, (std::vector<std::string>{"image1.png", "image1.png", "image1_2.png", "image.jpeg", "image"}));
  // Five pictures from four parts.
  EXPECT_EQ(r.doc.media.size(), 4u);
  // Checks that the renamed entry holds the bytes of the second folder's part, not those of the
  // part whose name it clashed with.
  EXPECT_EQ(std::string(r.doc.media.at("image1_2.png")->begin(), r.doc.media.at("image1_2.png")->end()), "B");
}

TEST(ReadDrawing, WhatIsLeftOutIsCounted) {
  const std::string unknown = in_para(
      "<wp:inline><wp:extent cx=\"1\" cy=\"1\"/><wp:docPr id=\"1\" name=\"X\"/><a:graphic><a:graphicData "
      "uri=\"urn:other\"><x:y xmlns:x=\"urn:x\"/></a:graphicData></a:graphic></wp:inline>");
  // The relationship exists, but the part it names is not put in the package.
  const std::string missing = in_para(inline_pic("rId9"));
  // Here the relationship itself does not exist. Both cases count as missing pictures, not as
  // unrecognised drawings.
  const std::string linked = in_para(inline_pic("rIdMissing"));
  Read r = read_body(unknown + missing + linked + in_para(""), {IMAGE_REL});
  EXPECT_TRUE(r.objects().empty());
  EXPECT_EQ(r.report.unrecognised_drawings, 2u);  // the unknown one and the empty drawing
  EXPECT_EQ(r.report.missing_pictures, 2u);
}

TEST(ReadDrawing, ShapesTextBoxesAndGlue) {
  // Frames a shape of 10 by 10 points around the given inner markup. The id goes on the frame's
  // docPr, which is what connectors refer to.
  const auto wsp_frame = [](std::string_view id, std::string_view inner) {
    return "<wp:inline><wp:extent cx=\"127000\" cy=\"127000\"/><wp:docPr id=\"" + std::string(id) +
           "\" name=\"S\"/><a:graphic><a:graphicData "
           "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp>" +
           std::string(inner) + "</wps:wsp></a:graphicData></a:graphic></wp:inline>";
  };
  const std::string ellipse_with_text =
      wsp_frame("4", "<wps:spPr><a:prstGeom prst=\"ellipse\"/></wps:spPr><wps:txbx id=\" +12 \"><w:txbxContent><w:p><w:r><w:t>in</w:t></w:r></w:p></w:txbxContent></wps:txbx><wps:bodyPr vert=\"wordArtVertRtl\" anchor=\"just\" lIns=\"0\" tIns=\"228600\"><a:spAutoFit/></wps:bodyPr>");
  // Continues the box whose id was written as " +12 ", so the link is found only if both are
  // compared as numbers, with the spaces and the sign accepted. The shape gives no outline at all.
  const std::string continued = wsp_frame("5", "<wps:linkedTxbx id=\"12\" seq=\"1\"/><wps:bodyPr/>");
  // Glued at one end only: a start id of 0 names no shape and is dropped. The site index 99 is out
  // of range, and the solid fill is there to be ignored.
  const std::string connector = wsp_frame(
      "6",
      "<wps:cNvCnPr><a:stCxn id=\"0\" idx=\"1\"/><a:endCxn id=\"5\" idx=\"99\"/></wps:cNvCnPr><wps:spPr><a:prstGeom "
      "prst=\"straightConnector1\"/><a:solidFill><a:srgbClr val=\"FF0000\"/></a:solidFill><a:ln><a:headEnd "
      "type=\"none\"/><a:tailEnd type=\"triangle\"/></a:ln></wps:spPr>");
  // Declared a text box but without any text, so it keeps that kind and gets no story.
  const std::string flagged = wsp_frame("7", "<wps:cNvSpPr txBox=\"true\"/><wps:spPr/>");
  Read r = read_body(in_para(ellipse_with_text) + in_para(continued) + in_para(connector) + in_para(flagged), {});
  const auto objs = r.objects();
  ASSERT_EQ(objs.size(), 4u);
  const auto* e = objs[0]->as<IO::Shape>();
  EXPECT_EQ(e->kind, doc::ShapeKind::Ellipse);
  ASSERT_TRUE(e->story);
  EXPECT_EQ(e->extra.id, 0u);  // no connector names 4
  const doc::Part& first = r.doc.parts.at(*e->story);
  // The right-to-left word art direction is read as stacked text, and the anchor "just" as top.
  EXPECT_EQ(first.body.vert, doc::TextVert::Stacked);
  EXPECT_EQ(first.body.anchor, doc::VAlign::Top);
  // The insets it sets, in points; the others stay unset (the usual ones).
  EXPECT_EQ(first.body.inset_left, 0.0f);
  // 228600 / 12700 = 18 points.
  EXPECT_EQ(first.body.inset_top, 18.0f);
  EXPECT_FALSE(first.body.inset_right);
  EXPECT_TRUE(first.body.auto_fit);
  const auto* c = objs[1]->as<IO::Shape>();
  EXPECT_EQ(c->kind, doc::ShapeKind::TextBox);
  ASSERT_TRUE(c->story);
  // The link is stored on the first part and names the story of the shape that continues it.
  EXPECT_EQ(first.body.next, c->story);
  // The second box's own body properties are empty, so it does not take over the first one's
  // automatic fit.
  EXPECT_FALSE(r.doc.parts.at(*c->story).body.auto_fit);
  EXPECT_EQ(c->extra.id, 5u);  // the connector's end names 5
  const auto* k = objs[2]->as<IO::Shape>();
  EXPECT_FALSE(k->fill);
  EXPECT_FALSE(k->extra.start);
  // The site index 99 is cut to 64, while the shape id is kept.
  EXPECT_EQ(k->extra.end, (doc::ConnEnd{5, 64}));
  EXPECT_FALSE(k->extra.arrow_start);
  EXPECT_TRUE(k->extra.arrow_end);
  const auto* f = objs[3]->as<IO::Shape>();
  EXPECT_EQ(f->kind, doc::ShapeKind::TextBox);
  EXPECT_FALSE(f->story);
}

// What a shape holding text is read as: a text box when it says so, or
// when it is a rectangle that says nothing; otherwise its outline's kind.
TEST(ReadDrawing, ShapeWithTextOrTextBox) {
  struct Case {
    const char* nv;
    const char* prst;
    bool linked;
    doc::ShapeKind kind;
  };
  using K = doc::ShapeKind;
  // An explicit txBox wins over the outline in both directions: "1" makes even an ellipse a text
  // box, and "0" or "false" keeps a rectangle a rectangle. An element without the attribute counts
  // as saying nothing, and a missing outline is treated like a rectangle.
  const std::vector<Case> cases = {
      {"", "rect", false, K::TextBox},
      {"<wps:cNvSpPr/>", "", false, K::TextBox},
      {"<wps:cNvSpPr txBox=\"1\"/>", "rect", false, K::TextBox},
      {"<wps:cNvSpPr txBox=\"0\"/>", "rect", false, K::Rectangle},
      {"<wps:cNvSpPr txBox=\"false\"/>", "", false, K::Rectangle},
      {"<wps:cNvSpPr txBox=\"1\"/>", "ellipse", false, K::TextBox},
      {"<wps:cNvSpPr/>", "ellipse", false, K::Ellipse},
      {"", "rect", true, K::TextBox},
      {"<wps:cNvSpPr txBox=\"0\"/>", "rect", true, K::Rectangle},
  };
  for (const Case& c : cases) {
    // An empty prst leaves the geometry out altogether instead of writing one with an empty name.
    const std::string geom = *c.prst ? "<a:prstGeom prst=\"" + std::string(c.prst) + "\"/>" : "";
    // The linked form refers to a box 3 that is not in this document.
    const std::string text = c.linked ? "<wps:linkedTxbx id=\"3\" seq=\"1\"/>"
                                      : "<wps:txbx><w:txbxContent><w:p><w:r><w:t>in</w:t></w:r></w:p></w:txbxContent></wps:txbx>";
    const std::string frame =
        "<wp:inline><wp:extent cx=\"127000\" cy=\"127000\"/><wp:docPr id=\"1\" name=\"S\"/><a:graphic><a:graphicData "
        "uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp>" +
        std::string(c.nv) + "<wps:spPr>" + geom + "</wps:spPr>" + text + "<wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:inline>";
    Read r = read_body(in_para(frame), {});
    const auto objs = r.objects();
    ASSERT_EQ(objs.size(), 1u) << c.nv << c.prst;
    const auto* s = objs[0]->as<IO::Shape>();
    ASSERT_TRUE(s) << c.nv << c.prst;
    EXPECT_EQ(s->kind, c.kind) << c.nv << " " << c.prst << (c.linked ? " linked" : "");
    // Holds for the linked rows as well: a continuation whose first box cannot be found still gets
    // a story of its own.
    EXPECT_TRUE(s->story) << c.nv << c.prst;
  }
}

TEST(ReadDrawing, TextBoxesStopAtDepthFour) {
  std::string inner = "<w:p><w:r><w:t>deepest</w:t></w:r></w:p>";
  // Wraps the paragraph from the inside out, so the last round makes the outermost of five boxes.
  // The uri is no known one, so the shapes have to be recognised by their wps:wsp element.
  for (int k = 0; k < 5; ++k)
    inner = in_para(
        "<wp:inline><wp:extent cx=\"1\" cy=\"1\"/><wp:docPr id=\"1\" name=\"S\"/><a:graphic><a:graphicData "
        "uri=\"s\"><wps:wsp><wps:txbx><w:txbxContent>" +
        inner + "</w:txbxContent></wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:inline>");
  Read r = read_body(inner, {});
  // Five boxes are nested but four stories are read; the fifth level is cut off.
  EXPECT_EQ(r.doc.parts.size(), 4u);
}

// ------------------------------------------------------------ writing

TEST(WriteDrawing, FrameMarkup) {
  doc::Document doc;
  doc.media["image1.png"] = png_bytes(1);
  doc.body.clear();
  IO turned = picture("image1.png");
  turned.as<IO::Image>()->float_.rot = 90;
  doc::Float far = floating(doc::Wrap::Tight);
  // Beyond the limit of 14400 points, so the offset is written as 14400 × 12700 = 182880000.
  far.x = 20000;
  // Not a number has no EMU value and is written as offset 0.
  far.y = std::numeric_limits<float>::quiet_NaN();
  doc::wrap::WrapPolygon two;
  two.edited = true;
  // Two points enclose no area. The writer puts the full rectangle from 0 to 21600 in their place
  // and marks it as not edited, although edited is set here.
  two.points = {{0, 0}, {5, 5}};
  far.wrap_polygon = Arc<doc::wrap::WrapPolygon>::make(two);
  IO cropped = picture("image1.png", floating(doc::Wrap::BehindText));
  cropped.as<IO::Image>()->crop = {0.25f, 0, 0, 0};
  // Names a picture that the store does not hold, so it is left out and reported in a warning.
  IO missing = picture("nothing.png");
  doc.body.push_back(doc::para_block(para_of({turned, picture("image1.png", far), cropped, missing})));
  write::WriteReport report;
  const auto parts = test::parts_of(doc, Flavor::Document, &report);
  const std::string xml = test::part_text(parts, "word/document.xml");
  EXPECT_NE(xml.find("<wp:inline distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">"), std::string::npos);
  // The picture has no effects of its own, so this is the bare allowance for 100 by 50 at 90
  // degrees: -25 points left and right, 25 top and bottom, times 12700.
  EXPECT_NE(xml.find("<wp:effectExtent l=\"-317500\" t=\"317500\" r=\"-317500\" b=\"317500\"/>"), std::string::npos);
  // Two pictures float, and they get consecutive heights so that their stacking order is definite.
  EXPECT_NE(xml.find("relativeHeight=\"251658241\""), std::string::npos);
  EXPECT_NE(xml.find("relativeHeight=\"251658242\""), std::string::npos);
  EXPECT_NE(xml.find("<wp:posOffset>182880000</wp:posOffset>"), std::string::npos);
  EXPECT_NE(xml.find("<wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>0</wp:posOffset>"), std::string::npos);
  EXPECT_NE(xml.find("<wp:wrapPolygon edited=\"0\"><wp:start x=\"0\" y=\"0\"/><wp:lineTo x=\"0\" y=\"21600\"/>"
                     "<wp:lineTo x=\"21600\" y=\"21600\"/><wp:lineTo x=\"21600\" y=\"0\"/></wp:wrapPolygon>"),
            std::string::npos);
  EXPECT_NE(xml.find("behindDoc=\"1\""), std::string::npos);
  EXPECT_NE(xml.find("<a:srcRect l=\"25000\" t=\"0\" r=\"0\" b=\"0\"/>"), std::string::npos);
  // The name of the absent picture must not leak into the markup, not even in a leftover frame.
  EXPECT_EQ(xml.find("nothing"), std::string::npos);
  // The clamped offset, the NaN and the replaced polygon raise no warning; the one warning is for
  // the absent picture.
  ASSERT_EQ(report.warnings.size(), 1u);
  EXPECT_NE(report.warnings[0].find("left out 1 picture or drawing"), std::string::npos) << report.warnings[0];
  EXPECT_TRUE(test::has_part(parts, "word/media/image1.png"));
}

TEST(WriteDrawing, ShapeIdsAndDescriptions) {
  doc::Document doc;
  doc.body.clear();
  auto a = shape(doc::ShapeKind::Rectangle);
  a.extra.id = 3;
  a.float_.alt.text = "same";
  // With text and title equal, the title alone is written, so the expected markup for this shape
  // has no descr.
  a.float_.alt.title = "same";
  // The copy brings the id 3 along, which makes a duplicate the writer has to resolve, as ids must
  // differ within the document.
  auto b = a;
  // With no alternative text at all, an empty descr is written instead of leaving the attribute
  // out.
  b.float_.alt = {};
  doc.body.push_back(doc::para_block(para_of({a, b})));
  const std::string xml = test::part_text(test::parts_of(doc), "word/document.xml");
  // The first keeps its id, the second takes the next fresh one (past 3).
  EXPECT_NE(xml.find("<wp:docPr id=\"3\" name=\"Shape 3\" title=\"same\"/>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<wp:docPr id=\"4\" name=\"Shape 4\" descr=\"\"/>"), std::string::npos) << xml;
}

}  // namespace
}  // namespace brivel::docx
