// Graphic items and path segments: what each JSON form reads as, what it
// writes back (every key, absent values as null), the faults refused, and
// equality.
#include "doc/graphics/graphic_item.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <cmath>
#include <limits>

#include "json/codec.h"
#include "json_sources.h"

namespace brivel::doc {
namespace {

using source_cases::expect_outcomes;
using source_cases::SourceCase;

using test_floats::NaN;

TEST(PathSegJson, EveryKindAndClose) {
  const SourceCase cases[] = {
      {R"({"move": [1, 2.5]})", R"({"move":[1.0,2.5]})"},
      {R"({"line": [-3, 4]})", R"({"line":[-3.0,4.0]})"},
      {R"({"cubic": [1, 2, 3, 4, 5, 6]})", R"({"cubic":[1.0,2.0,3.0,4.0,5.0,6.0]})"},
      {R"("close")", R"("close")"},
      {R"({"close": null})", R"("close")"},
      // An empty object stands for nothing only in buffered content.
      {R"({"close": {}})", "invalid type: map, expected unit", R"("close")", "invalid type: map, expected unit"},
      // Short arrays name the variant; long ones say what is left over.
      {R"({"cubic": [1, 2, 3, 4, 5]})", "invalid length 5, expected tuple variant PathSeg::Cubic with 6 elements"},
      {R"({"move": [1]})", "invalid length 1, expected tuple variant PathSeg::Move with 2 elements"},
      {R"({"line": []})", "invalid length 0, expected tuple variant PathSeg::Line with 2 elements"},
      {R"({"move": [1, 2, 3]})", "trailing characters", "invalid length 3, expected 2 elements in sequence",
       "invalid length 3, expected fewer elements in array"},
      {R"({"move": [0, 0], "line": [1, 1]})", "expected value",
       "invalid value: map, expected map with a single key", "invalid value: map, expected map with a single key"},
      {R"({})", "expected value", "invalid value: map, expected map with a single key",
       "invalid value: map, expected map with a single key"},
      {R"("move")", "invalid type: unit variant, expected tuple variant PathSeg::Move with 2 elements"},
      {R"({"arc": [1, 2]})", "unknown variant `arc`, expected one of `move`, `line`, `cubic`, `close`"},
      {R"("Close")", "unknown variant `Close`, expected one of `move`, `line`, `cubic`, `close`"},
      {"5", "expected value", "invalid type: integer `5`, expected string or map",
       "invalid type: integer `5`, expected string or map"},
      {R"({"move": [1, "2"]})", R"(invalid type: string "2", expected f32)"},
  };
  expect_outcomes<PathSeg>(cases);
}

TEST(GraphicItemJson, ReadsAndWritesEveryKey) {
  const SourceCase cases[] = {
      // Shape: absent colours written as null, the outline width as 0.
      {R"({"type": "shape", "rect": [0, 0, 40, 20], "kind": "ellipse"})",
       R"({"type":"shape","rect":[0.0,0.0,40.0,20.0],"kind":"ellipse","fill":null,"stroke":null,"stroke_width":0.0})"},
      // The tag anywhere; the keys of other variants skipped.
      {R"({"rect": [1, 2, 3, 4], "kind": "star", "segs": [1], "type": "shape", "fill": [1, 2, 3]})",
       R"({"type":"shape","rect":[1.0,2.0,3.0,4.0],"kind":"star","fill":[1,2,3],"stroke":null,"stroke_width":0.0})"},
      // Text: centred, not bold and without a font unless given.
      {R"({"type": "text", "rect": [0, 0, 10, 10], "text": "Q1", "size": 9, "color": [0, 0, 0]})",
       R"({"type":"text","rect":[0.0,0.0,10.0,10.0],"text":"Q1","size":9.0,"color":[0,0,0],"bold":false,)"
       R"("align":"center","font":null})"},
      {R"({"type": "text", "rect": [0, 0, 1, 1], "text": "", "size": 1, "color": [9, 9, 9], "bold": true,)"
       R"( "align": "right", "font": ""})",
       R"({"type":"text","rect":[0.0,0.0,1.0,1.0],"text":"","size":1.0,"color":[9,9,9],"bold":true,)"
       R"("align":"right","font":""})"},
      {R"({"type": "image", "rect": [5, 5, 50, 50], "media": "image1.png"})",
       R"({"type":"image","rect":[5.0,5.0,50.0,50.0],"media":"image1.png"})"},
      {R"({"type": "path", "segs": [{"move": [0, 0]}, {"line": [1, 1]}, "close"], "stroke": [255, 0, 0],)"
       R"( "stroke_width": 0.5})",
       R"({"type":"path","segs":[{"move":[0.0,0.0]},{"line":[1.0,1.0]},"close"],"fill":null,"stroke":[255,0,0],)"
       R"("stroke_width":0.5})"},
      // The array form: the tag first, the colours required before the defaults.
      {R"(["path", [], null, null])", R"({"type":"path","segs":[],"fill":null,"stroke":null,"stroke_width":0.0})"},
      {R"(["path", [], null])", "invalid length 2, expected struct variant GraphicItem::Path with 4 elements"},
      // Faults.
      {R"({"type": "text", "rect": [0, 0, 1, 1], "text": "a", "size": 1})", "missing field `color`"},
      {R"({"type": "shape"})", "missing field `rect`"},
      {R"({"rect": [0, 0, 1, 1], "kind": "ellipse"})", "missing field `type`"},
      {R"({"type": "Shape", "rect": [0, 0, 1, 1], "kind": "ellipse"})",
       "unknown variant `Shape`, expected one of `shape`, `path`, `text`, `image`"},
      // A value tree keeps the last of two equal keys.
      {R"({"type": "shape", "type": "shape", "rect": [0, 0, 1, 1], "kind": "ellipse"})", "duplicate field `type`",
       nullptr, R"({"type":"shape","rect":[0.0,0.0,1.0,1.0],"kind":"ellipse","fill":null,"stroke":null,"stroke_width":0.0})"},
      {R"({"type": "shape", "rect": [0, 0, 1, 1], "rect": [0, 0, 1, 1], "kind": "ellipse"})",
       "duplicate field `rect`", nullptr,
       R"({"type":"shape","rect":[0.0,0.0,1.0,1.0],"kind":"ellipse","fill":null,"stroke":null,"stroke_width":0.0})"},
      {R"({"type": "shape", "rect": [1, 2, 3], "kind": "ellipse"})", "invalid length 3, expected an array of length 4"},
      // The fields of an item are read from what the tag was collected with.
      {R"({"type": "shape", "rect": [1, 2, 3, 4, 5], "kind": "ellipse"})",
       "invalid length 5, expected 4 elements in sequence"},
      {R"({"type": "shape", "rect": [0, 0, 1, 1], "kind": "Ellipse"})",
       "unknown variant `Ellipse`, expected one of `rectangle`, `roundedRectangle`, `ellipse`, `triangle`, "
       "`diamond`, `line`, `arrow`, `star`, `heart`, `textBox`, `freeform`, `straightConnector`, "
       "`elbowConnector`, `curvedConnector`"},
      {R"({"type": "path", "segs": null})", "invalid type: null, expected a sequence"},
      {R"({"type": "text", "rect": [0, 0, 1, 1], "text": "a", "size": 1, "color": [0, 0, 0], "bold": 1})",
       "invalid type: integer `1`, expected a boolean"},
      {R"({"type": "text", "rect": [0, 0, 1, 1], "text": "a", "size": 1, "color": [0, 0, 0], "align": "Left"})",
       "unknown variant `Left`, expected one of `left`, `center`, `right`"},
      {"7", "invalid type: integer `7`, expected internally tagged enum GraphicItem"},
  };
  expect_outcomes<GraphicItem>(cases);
}

TEST(GraphicItemJson, ErrorsInTheTextCarryTheirPlace) {
  auto r = json::from_text<GraphicItem>("{\"type\": \"path\",\n \"segs\": [\"move\"]}");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(),
            "invalid type: unit variant, expected tuple variant PathSeg::Move with 2 elements at line 2 column 18");
}

TEST(GraphicItem, Equality) {
  item::Text a;
  a.text = "x";
  item::Text b = a;
  b.font = "";
  // An absent font and an empty one differ.
  EXPECT_NE(GraphicItem(a), GraphicItem(b));
  item::Shape s;
  s.stroke_width = 0.0f;
  item::Shape z = s;
  z.stroke_width = -0.0f;
  EXPECT_EQ(GraphicItem(s), GraphicItem(z));
  // Same fields, other variant.
  EXPECT_NE(GraphicItem(item::Image{}), GraphicItem(item::Shape{}));
  item::Image nan;
  nan.rect[1] = NaN;
  EXPECT_NE(GraphicItem(nan), GraphicItem(nan));
  EXPECT_EQ(PathSeg::close(), PathSeg::close());
  EXPECT_NE(PathSeg::move(1, 2), PathSeg::line(1, 2));
  EXPECT_NE(PathSeg::line(NaN, 0), PathSeg::line(NaN, 0));
}

TEST(GraphicItemJson, NumbersAlwaysReadBack) {
  // A negative zero is written as 0 and a number without a JSON form as the
  // nearest finite value, so the text always reads again.
  item::Path p;
  p.segs = {PathSeg::move(NaN, -0.0f), PathSeg::cubic(std::numeric_limits<float>::infinity(), 1, 2, 3, 4, 5)};
  p.stroke_width = -std::numeric_limits<float>::infinity();
  const std::string text = json::to_compact(GraphicItem(p));
  EXPECT_EQ(text, R"({"type":"path","segs":[{"move":[0.0,0.0]},{"cubic":[3.4028235e+38,1.0,2.0,3.0,4.0,5.0]}],)"
                  R"("fill":null,"stroke":null,"stroke_width":-3.4028235e+38})");
  auto back = json::from_text<GraphicItem>(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(json::to_compact(*back), text);
  auto from_value = json::from_value<GraphicItem>(json::to_value(GraphicItem(p)));
  ASSERT_TRUE(from_value) << from_value.error().to_string();
  EXPECT_EQ(json::to_compact(*from_value), text);
}

}  // namespace
}  // namespace brivel::doc
