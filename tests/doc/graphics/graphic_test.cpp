// Graphic objects: the JSON form (keys, defaults, faults), equality with
// shared data and kept markup, and the display names.
#include "doc/graphics/graphic.h"

#include <gtest/gtest.h>

#include <limits>

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "json/codec.h"
#include "json_sources.h"

namespace brivel::doc {
namespace {

using source_cases::expect_outcomes;
using source_cases::SourceCase;

// The kind is the one key a graphic cannot do without; items, w and h fall back to an empty list
// and zeros. Unset chart and smartArt data is left out of the output rather than written as null,
// and an unknown key such as title is skipped on reading.
TEST(GraphicJson, KeysDefaultsAndFaults) {
  // The first string of a row is the input and the next is the outcome: the JSON written back if
  // reading succeeds, or the error text. Further strings are for where the sources differ, in the
  // order text, content, value tree. A repeated `w` is a fault in the text, but a value tree has
  // one entry per key, so there the later 2 wins and the graphic reads.
  const SourceCase cases[] = {
      {R"({"kind": "chart"})", R"({"kind":"chart","items":[],"w":0.0,"h":0.0})"},
      {R"({"kind": "diagram", "smartArt": null, "chart": null, "title": "x", "w": 1.5})",
       R"({"kind":"diagram","items":[],"w":1.5,"h":0.0})"},
      // Data keys last, each only when present.
      {R"({"chart": {"type": "pie"}, "kind": "chart", "w": 10, "h": 20})",
       R"({"kind":"chart","items":[],"w":10.0,"h":20.0,"chart":{"type":"pie","categories":[],"series":[],)"
       R"("title":null,"legend":null,"dataLabels":false}})"},
      {R"({"kind": "diagram", "smartArt": {"layout": "venn"}})",
       R"({"kind":"diagram","items":[],"w":0.0,"h":0.0,"smartArt":{"layout":"venn","items":[],"colors":"accent1"}})"},
      // The array form, the kind alone required.
      {R"(["chart"])", R"({"kind":"chart","items":[],"w":0.0,"h":0.0})"},
      {R"(["chart", [], 1, 2, null, null, 7])", "trailing characters", "invalid length 7, expected 6 elements in sequence",
       "invalid length 7, expected fewer elements in array"},
      {R"({"chart": null})", "missing field `kind`"},
      {R"({"items": [], "w": 10, "h": 20})", "missing field `kind`"},
      {R"({"kind": "Chart"})", "unknown variant `Chart`, expected `chart` or `diagram`"},
      {R"({"kind": "chart", "items": null})", "invalid type: null, expected a sequence"},
      {R"({"kind": "chart", "w": 1, "w": 2})", "duplicate field `w`", nullptr,
       R"({"kind":"chart","items":[],"w":2.0,"h":0.0})"},
      {R"({"kind": "chart", "w": "1"})", R"(invalid type: string "1", expected f32)"},
      {R"({"kind": "chart", "w": null})", "invalid type: null, expected f32"},
      {"[]", "invalid length 0, expected struct Graphic with 6 elements"},
      {"3", "invalid type: integer `3`, expected struct Graphic"},
      // A fault inside an item fails the graphic.
      {R"({"kind": "chart", "items": [{"type": "image", "rect": [0, 0, 1, 1]}]})", "missing field `media`"},
  };
  expect_outcomes<Graphic>(cases);
}

// A variant without data may also arrive as an object with that one key and null. It reads as the
// same kind and is written back in the plain string form.
TEST(GraphicJson, KindOnlyAsOneKeyObjectToo) {
  EXPECT_EQ(json::to_compact(json::from_text<Graphic>(R"({"kind": {"diagram": null}})").value()),
            R"({"kind":"diagram","items":[],"w":0.0,"h":0.0})");
}

TEST(Graphic, EqualityAndSharing) {
  Graphic a;
  // Zero and minus zero have different bits, so this passes because the numbers are compared by
  // value and not by memory.
  a.h = 0.0f;
  Graphic b = a;
  b.h = -0.0f;
  EXPECT_EQ(a, b);
  Graphic nan;
  nan.w = std::numeric_limits<float>::quiet_NaN();
  EXPECT_NE(nan, nan);

  // One shared SmartArt record: equal without looking inside; two equal
  // records: equal by content.
  Graphic d;
  d.kind = GraphicKind::Diagram;
  d.smart_art = Arc<SmartArtSpec>(SmartArtSpec::sample(SmartArtLayout::Cycle));
  Graphic shared = d;
  EXPECT_EQ(d, shared);
  Graphic copy = d;
  // The first star opens the optional and the second the Arc, so this builds a second record with
  // the same content.
  copy.smart_art = Arc<SmartArtSpec>(**d.smart_art);
  EXPECT_EQ(d, copy);
  copy.smart_art = Arc<SmartArtSpec>(SmartArtSpec::sample(SmartArtLayout::Venn));
  EXPECT_NE(d, copy);

  // Charts by content always: a NaN value is unequal to itself, shared or not.
  Graphic c;
  ChartSpec spec = ChartSpec::sample(ChartType::Line);
  // A shortcut on equal pointers would call the two graphics equal and hide this NaN, which is why
  // the result must be unequal even though both hold the same Arc.
  spec.series[0].values[1] = std::numeric_limits<double>::quiet_NaN();
  c.chart = Arc<ChartSpec>(spec);
  Graphic c_shared = c;
  EXPECT_NE(c, c_shared);

  // Kept markup compares by content.
  Graphic m;
  m.embedded = Arc<Embedded>(Embedded{"<a:graphic/>", {{"rId1", "http://t/chart", "charts/chart1.xml", false}}});
  Graphic m2 = m;
  m2.embedded = Arc<Embedded>(**m.embedded);
  EXPECT_EQ(m, m2);
  Embedded other = **m.embedded;
  // One changed flag in one relationship is enough to make the markup differ, so the comparison
  // has to reach into the list of relationships.
  other.rels[0].external = true;
  m2.embedded = Arc<Embedded>(other);
  EXPECT_NE(m, m2);
  m2.embedded.reset();
  EXPECT_NE(m, m2);
}

// Embedded markup counts in equality but has no JSON key. A graphic that carries it therefore
// comes back from a round trip unequal to the one written.
TEST(Graphic, KeptMarkupIsNeverWritten) {
  Graphic g;
  g.kind = GraphicKind::Diagram;
  g.embedded = Arc<Embedded>(Embedded{"<dgm:relIds/>", {}});
  const std::string text = json::to_compact(g);
  EXPECT_EQ(text, R"({"kind":"diagram","items":[],"w":0.0,"h":0.0})");
  Graphic back = json::from_text<Graphic>(text).value();
  EXPECT_FALSE(back.embedded);
  EXPECT_NE(back, g);
}

// These names begin with a capital, while the JSON ids are `chart` and `diagram` and the reader
// refuses `Chart`, so the two sets cannot stand in for one another.
TEST(Graphic, DisplayNames) {
  EXPECT_EQ(display_name(GraphicKind::Chart), "Chart");
  EXPECT_EQ(display_name(GraphicKind::Diagram), "Diagram");
}

// JSON has no notion of a shared record: the drawing is written out under both objects, and
// reading makes a separate Arc for each. Code that relies on pointer identity must not expect it
// to survive a save.
TEST(Graphic, SharedGraphicReadsBackAsTwoEqualCopies) {
  obj::Graphic object;
  object.w = 100;
  object.h = 50;
  Graphic drawing;
  item::Image picture;
  picture.rect = {0, 0, 10, 10};
  picture.media = "image1.png";
  drawing.items.emplace_back(picture);
  object.graphic = Arc<Graphic>(drawing);
  std::vector<InlineObject> two = {InlineObject(object), InlineObject(object)};
  // Checks the starting point first: if the two objects did not share one drawing here, the last
  // expectation would prove nothing about reading.
  ASSERT_TRUE(Arc<Graphic>::ptr_eq(two[0].as<obj::Graphic>()->graphic, two[1].as<obj::Graphic>()->graphic));
  auto back = json::from_text<std::vector<InlineObject>>(json::to_pretty(two)).value();
  EXPECT_EQ(back, two);
  EXPECT_FALSE(Arc<Graphic>::ptr_eq(back[0].as<obj::Graphic>()->graphic, back[1].as<obj::Graphic>()->graphic));
}

}  // namespace
}  // namespace brivel::doc
