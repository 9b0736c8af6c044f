// A document holding one object of every graphics kind with every field
// set: the JSON document file of it is kept in data/, and reading that file
// from each of the three JSON sources gives the document back, which writes
// the same bytes again. What the file leaves out is counted.
#include "doc/document/document.h"
#include "doc/graphics/connector.h"
#include "doc/document/document_file_gaps.h"
#include "doc/object/inline_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "json/codec.h"
#include "json_sources.h"
#include "test_support.h"

namespace brivel::doc {
namespace {

using source_cases::ALL_SOURCES;
using source_cases::read_from;
using source_cases::source_name;

// Wrap and both anchors are the same for each caller; position, rotation and flips vary, so the
// objects together cover turned, flipped and plain placement.
Float floating(float x, float y, float rot, bool flip_h, bool flip_v) {
  Float f;
  f.wrap = Wrap::InFrontOfText;
  f.h_rel = Anchor::Page;
  f.v_rel = Anchor::Page;
  f.x = x;
  f.y = y;
  f.rot = rot;
  f.flip_h = flip_h;
  f.flip_v = flip_v;
  return f;
}

// Holds one item of each type the key search in the round trip test looks for: shape, path, text
// and image. The path likewise uses move, line, cubic and close, so removing an item or a segment
// here makes that search fail.
Graphic chart_drawing() {
  Graphic g;
  g.kind = GraphicKind::Chart;
  g.w = 360;
  // Fractions such as 216.5, 80.25 and 0.75 are exact in binary, so their decimal text is short
  // and reads back to the same float.
  g.h = 216.5f;
  g.items.push_back(item::Shape{{0, 0, 360, 216.5f}, ShapeKind::RoundedRectangle, Rgb{255, 255, 255}, Rgb{0, 0, 0}, 0.75f});
  g.items.push_back(item::Path{{PathSeg::move(10, 200), PathSeg::line(120, 80.25f),
                                PathSeg::cubic(150, 60, 200, 60, 240, 100), PathSeg::close()},
                               Rgb{0x15, 0x60, 0x82}, Rgb{0x0E, 0x28, 0x41}, 1.5f});
  g.items.push_back(item::Text{{0, 0, 360, 24}, "Sales by quarter", 14, Rgb{0x33, 0x33, 0x33}, true, TextAlign::Left,
                               "Source Sans 3"});
  g.items.push_back(item::Image{{300, 10, 50, 50}, "image1.png"});
  ChartSpec spec = ChartSpec::sample(ChartType::ColumnStacked);
  spec.title = "Sales by quarter";
  spec.legend = LegendPos::Top;
  spec.data_labels = true;
  // A missing point in the middle of the data. The round trip has to return the gap at the same
  // index, neither as a zero nor by shortening the list.
  spec.series[1].values[2] = std::nullopt;
  g.chart = Arc<ChartSpec>(spec);
  return g;
}

Graphic diagram_drawing() {
  Graphic g;
  g.kind = GraphicKind::Diagram;
  g.w = 300;
  g.h = 150;
  // The counterpart of the chart's text item: no font name, the flag off and another alignment, so
  // both the set and the unset form of the font pass through the file.
  g.items.push_back(item::Text{{0, 0, 100, 40}, "Lead", 12, Rgb{255, 255, 255}, false, TextAlign::Right, std::nullopt});
  SmartArtSpec spec = SmartArtSpec::sample(SmartArtLayout::Hierarchy);
  // Differs from accent1, which a SmartArt object without the colors key reads as. A key lost in
  // writing would therefore show up as an unequal document.
  spec.colors = SmartArtColors::Colorful;
  g.smart_art = Arc<SmartArtSpec>(spec);
  return g;
}

obj::Shape shape(ShapeKind kind, float w, float h, uint32_t id) {
  obj::Shape s;
  s.kind = kind;
  s.w = w;
  s.h = h;
  s.stroke = Rgb{0, 112, 192};
  s.stroke_width = 1.25f;
  // The id is what a connector's ends refer to, so shapes in one canvas that are to be connected
  // need distinct ids.
  s.extra.id = id;
  return s;
}

// Puts the objects between a leading and a closing text, all with the same character properties.
// The insert position is taken from the current text size on each pass, so the objects keep the
// order of the vector. The vector is taken by value, which lets the loop move the objects out of
// it.
Paragraph with_objects(std::vector<InlineObject> objects, CharProps props) {
  Paragraph p = Paragraph::with_text("Drawings: ", props);
  for (InlineObject& o : objects) EXPECT_TRUE(p.insert_object(p.text.size(), std::move(o), props));
  EXPECT_TRUE(p.insert_text(p.text.size(), " end", props));
  return p;
}

Document every_kind() {
  Document doc;
  // Leaves the body with just the paragraph pushed at the end, whatever a new Document starts
  // with.
  doc.body.clear();

  obj::Graphic chart;
  chart.w = 360;
  chart.h = 216.5f;
  chart.alt = "A stacked column chart";
  chart.float_ = floating(72, 144, 0, false, false);
  chart.graphic = Arc<Graphic>(chart_drawing());

  // Left without a floating placement, unlike the chart, so that the default form of that member
  // is written and read as well.
  obj::Graphic diagram;
  diagram.w = 300;
  diagram.h = 150;
  diagram.graphic = Arc<Graphic>(diagram_drawing());

  // A WordArt shape: warped text, shadow, glow and soft edge.
  obj::Shape wordart = shape(ShapeKind::TextBox, 200, 60, 1);
  wordart.fill = Rgb{255, 240, 200};
  wordart.extra.warp = TextWarp{"textArchUp", {{"adj", 10'800'000}}};
  // The preset lookup gives an empty optional for a name it does not know, so a misspelt name
  // would leave the shadow unset without failing here.
  wordart.effects.shadow = Shadow::preset("offsetBottomRight");
  wordart.effects.glow = Glow{Rgb{0xE9, 0x71, 0x32}, 6.5f, 40};
  wordart.effects.soft_edge = 2.5f;

  // An ink stroke.
  obj::Shape ink = shape(ShapeKind::Freeform, 120, 60, 2);
  Freeform stroke = Freeform::ink_stroke(InkTool::Highlighter, 120, 60, {{0, 0}, {60.5f, 30}, {120, 0}});
  stroke.order = 3;
  // A second path beside the one made by ink_stroke, so the file holds a list of more than one
  // path with differing points.
  stroke.paths.push_back(FreePath{{{10, 10}, {20, 10}, {15, 20}}, true});
  ink.freeform = Arc<Freeform>(stroke);
  ink.float_ = floating(10, 20, 30, true, false);

  // A drawing canvas: two shapes and a connector glued to both, routed.
  obj::Group canvas;
  canvas.w = 400;
  canvas.h = 200;
  canvas.ch_w = 400;
  canvas.ch_h = 200;
  canvas.canvas = CanvasStyle{Rgb{250, 250, 250}, Rgb{200, 200, 200}, 0.5f};
  // The ids 7 and 8 are repeated in the ends of the connector below; change them in both places or
  // the connector has nothing to attach to.
  obj::Shape box = shape(ShapeKind::Rectangle, 100, 50, 7);
  box.float_.rot = 90;
  obj::Shape round = shape(ShapeKind::Ellipse, 80, 80, 8);
  round.float_.flip_v = true;
  // The size of 1 by 1 and, further down, the position 0, 0 are starting values given before the
  // connector is routed between its two ends.
  obj::Shape link = shape(ShapeKind::CurvedConnector, 1, 1, 0);
  link.extra.start = ConnEnd{7, 3};
  link.extra.end = ConnEnd{8, 5};
  link.extra.arrow_start = true;
  link.extra.arrow_end = true;
  canvas.children.emplace_back(20.0f, 30.0f, box);
  canvas.children.emplace_back(280.0f, 100.0f, round);
  canvas.children.emplace_back(0.0f, 0.0f, link);
  // Has to come after the three children are in the list, since that list is all the call gets to
  // find the ends by id. It also has to come before the group is wrapped in an InlineObject below,
  // which takes the canvas as it stands then.
  EXPECT_TRUE(connector::reroute_group(canvas.children));

  // Text with WordArt effects.
  CharProps art;
  TextEffects fx;
  fx.fill = TextFill::gradient({GradStop{0, Rgb{255, 0, 0}, 0}, GradStop{100, Rgb{0, 0, 255}, 25}}, 90);
  fx.outline = TextOutline{Rgb{0, 0, 0}, 1.5f, 10};
  fx.shadow = Shadow::preset("offsetBottom");
  // Default numbers, but still a glow that is present, which is not the same as leaving the member
  // unset.
  fx.glow = Glow{};
  fx.reflection = Reflection{40, 60, 2, 0.5f};
  art.text_effects = Box<TextEffects>(fx);

  // One paragraph carries the five objects and the text effects, because with_objects gives the
  // same properties to the text and to the objects.
  doc.body.push_back(make_block(Block(with_objects(
      {InlineObject(chart), InlineObject(diagram), InlineObject(wordart), InlineObject(ink), InlineObject(canvas)},
      art))));
  return doc;
}

// Two things are checked separately: that writing gives exactly the stored bytes, which catches a
// change of format, and that reading gives an equal document, which catches lost data. Either can
// fail while the other holds.
TEST(GraphicsDocument, EveryKindRoundTripsFromEachSource) {
  const std::string path = test_support::data_path("graphics/data/every_kind.json");
  const Document doc = every_kind();
  // With the variable set, the stored file is replaced before it is read, so the byte comparison
  // then runs against output just made and cannot show a format change; look at the difference in
  // the file itself. The temporary stream closes at the end of the statement, so the read below
  // sees the full text. The added newline is not part of what write_document_file returns.
  if (std::getenv("BRIVEL_REGENERATE")) std::ofstream(path, std::ios::binary) << write_document_file(doc) << "\n";
  const std::string file = test_support::read_data_text("graphics/data/every_kind.json");
  EXPECT_EQ(write_document_file(doc), file);

  auto back = read_document_file(file);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, doc);
  EXPECT_EQ(write_document_file(*back), file);
  for (auto s : ALL_SOURCES) {
    auto read = read_from<Document>(s, file);
    ASSERT_TRUE(read) << source_name(s) << ": " << read.error().to_string();
    EXPECT_EQ(*read, doc) << source_name(s);
    // The pretty form must match the file byte for byte, so it and write_document_file have to
    // stay in step on indentation and key order.
    EXPECT_EQ(json::to_pretty(*read), file) << source_name(s);
  }
  // The compact text and the value tree built from the document read back too.
  auto compact = json::from_text<Document>(json::to_compact(doc));
  ASSERT_TRUE(compact) << compact.error().to_string();
  EXPECT_EQ(*compact, doc);
  auto tree = json::from_value<Document>(json::to_value(doc));
  ASSERT_TRUE(tree) << tree.error().to_string();
  EXPECT_EQ(*tree, doc);

  // Every kind is there with every field set.
  for (const char* key : {"\"chart\"", "\"smartArt\"", "\"shape\"", "\"path\"", "\"text\"", "\"image\"",
                          "\"move\"", "\"line\"", "\"cubic\"", "\"close\"", "\"warp\"", "\"start\"", "\"end\"",
                          "\"arrowStart\"", "\"arrowEnd\"", "\"freeform\"", "\"ink\"", "\"order\"", "\"effects\"",
                          "\"softEdge\"", "\"textEffects\"", "\"reflection\"", "\"dataLabels\": true"}) {
    EXPECT_NE(file.find(key), std::string::npos) << key;
  }
}

TEST(GraphicsDocument, WhatTheFileLeavesOutIsCounted) {
  Document doc = every_kind();
  // The starting point is zero gaps: a drawing that merely names image1.png without its bytes in
  // the document does not count as one.
  EXPECT_TRUE(document_file_gaps(doc).empty());

  // Kept markup on a graphic, a picture in a group in a header, and a
  // picture in a table cell; picture bytes and a kept part.
  Graphic kept = chart_drawing();
  kept.embedded = Arc<Embedded>(Embedded{"<c:chart r:id=\"rId4\"/>", {{"rId4", "chart", "charts/chart1.xml", false}}});
  obj::Graphic g;
  g.graphic = Arc<Graphic>(kept);
  obj::Image picture;
  picture.media = "image1.png";
  // This one picture is placed twice below, inside the group in the header and in the table cell,
  // and counts once for each place.
  picture.embedded = Arc<Embedded>(Embedded{"<o:OLEObject/>", {}});
  obj::Group group;
  group.children.emplace_back(0.0f, 0.0f, picture);
  doc.body.push_back(make_block(Block(with_objects({InlineObject(g)}, CharProps{}))));
  ASSERT_TRUE(doc.add_part(PartKind::Header, {make_block(Block(with_objects({InlineObject(group)}, CharProps{})))}));
  Table t = Table::make(1, 1, 100);
  t.rows[0].cells[0].blocks = {make_block(Block(with_objects({InlineObject(picture)}, CharProps{})))};
  doc.body.push_back(make_block(Block(std::move(t))));
  doc.add_media({1, 2, 3}, "png");
  // The two arguments go to the vector's constructor as count and value, giving four zero bytes.
  doc.kept_parts["word/embeddings/oleObject1.bin"] = std::make_shared<const std::vector<uint8_t>>(4, 0);

  // One media entry and one kept part make the two ones. The three is the graphic in the body, the
  // picture in the header's group and the picture in the cell, so the count has to descend into
  // parts, groups and table cells.
  EXPECT_EQ(document_file_gaps(doc), (DocumentFileGaps{1, 1, 3}));
  // Written and read back, none of it is left.
  auto back = read_document_file(write_document_file(doc));
  ASSERT_TRUE(back) << back.error().to_string();
  // Counting after a save finds nothing, because what was left out is gone from the document read
  // back. To report a loss, count on the document before it is written.
  EXPECT_TRUE(document_file_gaps(*back).empty());
}

}  // namespace
}  // namespace brivel::doc
