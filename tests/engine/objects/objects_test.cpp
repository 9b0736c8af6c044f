// Object commands through Session::run: selection, availability, the
// Selection Pane, alternative text and shape styling.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/graphics/graphic.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/objects/objects.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using cmd_test::outcome;
using cmd_test::params;
using cmd_test::real_session;

// The default wrap keeps the picture inline, which `has_floating` refuses; passing `Square` gives
// the one object in the availability table that it accepts.
doc::InlineObject picture(doc::Wrap wrap = doc::Wrap::Inline) {
  doc::obj::Image image;
  image.media = "a.png";
  image.w = 40;
  image.h = 30;
  image.float_.wrap = wrap;
  return image;
}

doc::InlineObject shape(doc::ShapeKind kind = doc::ShapeKind::Rectangle, doc::Wrap wrap = doc::Wrap::Inline) {
  doc::obj::Shape s;
  s.kind = kind;
  s.w = 50;
  s.h = 20;
  s.float_.wrap = wrap;
  return s;
}

// `with_spec` decides whether the graphic carries a `ChartSpec`. That difference alone lets
// `has_sizable` accept one chart and refuse the other, while both stay unmovable.
doc::InlineObject chart(bool with_spec) {
  doc::Graphic g;
  if (with_spec) g.chart = Arc<doc::ChartSpec>(doc::ChartSpec{});
  doc::obj::Graphic obj;
  obj.w = 100;
  obj.h = 80;
  obj.graphic = Arc<doc::Graphic>(std::move(g));
  return obj;
}

doc::InlineObject group(bool canvas) {
  doc::obj::Group g;
  g.w = g.ch_w = 100;
  g.h = g.ch_h = 60;
  // An engaged `canvas` is what turns the group into a drawing canvas: `has_group` then refuses it
  // and `has_shape_or_canvas` accepts it.
  if (canvas) g.canvas = doc::CanvasStyle{};
  return g;
}

// Anchors the object at (block, off) of the body.
void put(Session& s, uint32_t block, uint64_t off, doc::InlineObject object) {
  // An inserted anchor takes three bytes of the paragraph text, so a later call must count the
  // anchors already there. Two objects side by side go in at 1 and then 4, not 1 and 2.
  MUST(s.doc.insert_object(doc::Pos::body(block, off), std::move(object), doc::CharProps{}));
}

// Selects the anchor at (block, off).
void pick(Session& s, uint32_t block, uint64_t off) { cmd_test::select(s, block, off, block, off + 3); }

TEST(ObjectSelection, CaretAndRangeFindTheirObjects) {
  // "a" P S "b": picture at 1, shape at 4.
  auto s = real_session({"ab", "cd"});
  // The text "ab" becomes "a" at byte 0, the picture's anchor at 1 to 3, the shape's at 4 to 6 and
  // "b" at 7. The offsets in the table below rest on this layout.
  put(s, 0, 1, picture());
  put(s, 0, 4, shape());
  // The four numbers go to `cmd_test::select` in this order: block and byte offset of one end,
  // then of the other. The second end may come before the first, as the last case shows.
  struct Case {
    uint32_t ab, ao, fb, fo;
    std::string first;  // kind of the first selected object, or "none"
    size_t all;         // selected_all with a large limit
  };
  // Where a caret touches two anchors, the one ending at it wins: offset 4 is both the picture's
  // end and the shape's start, and gives the picture. A range counts an anchor by its start, with
  // the far end left out, so 1 to 4 holds the picture and not the shape.
  const Case cases[] = {
      {0, 4, 0, 4, "image", 1},  // between them: the one before the caret
      {0, 7, 0, 7, "shape", 1},  // just after the shape
      {0, 1, 0, 1, "image", 1},  // just before the picture
      {0, 0, 0, 0, "none", 0},   // no anchor next to the caret
      {0, 1, 0, 4, "image", 1},  // range starting at the picture's anchor, ending at the shape's
      {0, 2, 0, 7, "shape", 1},  // start inside the picture's anchor excludes it
      {0, 0, 1, 1, "image", 2},  // across paragraphs
      {0, 7, 0, 1, "image", 2},  // backwards from the shape's end
  };
  for (const Case& c : cases) {
    cmd_test::select(s, c.ab, c.ao, c.fb, c.fo);
    auto first = cmd::objects::selected(s);
    // The variant's index picks the type name out of `INLINE_OBJECT_TYPES`. The optional has to be
    // tested first, since the "none" case has no object to read.
    std::string kind = first ? std::string(doc::INLINE_OBJECT_TYPES[first->second.value.index()]) : "none";
    EXPECT_EQ(kind, c.first) << c.ab << ":" << c.ao << " " << c.fb << ":" << c.fo;
    // The limit of 100 is far above the two objects present, so the size is the true count and not
    // a cut-off one.
    EXPECT_EQ(cmd::objects::selected_all(s, 100).size(), c.all) << c.ab << ":" << c.ao << " " << c.fb << ":" << c.fo;
  }
  // Ends in different stories select nothing.
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(doc::Paragraph::with_text("h", doc::CharProps{})));
  const uint32_t header = MUST(s.doc.add_part(doc::PartKind::Header, std::move(blocks)));
  // The selection is set directly because `cmd_test::select` takes block and offset but no story,
  // and this one has to run from the body into the header.
  s.sel = Selection{doc::Pos::body(0, 0), doc::Pos{doc::StoryRef::part(header), doc::Path{0}, 1}};
  EXPECT_TRUE(cmd::objects::selected_all(s, 100).empty());
  // The caret between picture and shape: fill is for shapes.
  cmd_test::select(s, 0, 4, 0, 4);
  // The shape starts right at this caret, yet the command is refused, because the caret resolves
  // to the picture before it.
  EXPECT_EQ(outcome(s, "shape.fill", R"({"color":"00ff00"})"), "not available: shape.fill: select a shape first");
}

TEST(ObjectSelection, ObjectSelectionAndPickedObjects) {
  auto s = real_session({"ab"});
  put(s, 0, 1, picture());
  put(s, 0, 4, shape());
  // The range 1 to 4 covers exactly one anchor, which is what makes it an object selection; a
  // caret beside the anchor would not do.
  pick(s, 0, 1);
  ASSERT_TRUE(cmd::objects::object_selection(s));
  // Its own position once or twice, stale and repeated entries are filtered.
  s.selected_objects = {doc::Pos::body(0, 1), doc::Pos::body(0, 1), doc::Pos::body(0, 0), doc::Pos::body(0, 4),
                        doc::Pos::body(0, 4), doc::Pos::body(5, 0)};
  // Traced through the six entries: 0:1 is the selection itself and adds nothing either time, 0:0
  // is the letter "a", 0:4 counts once, and block 5 does not exist. The selection comes first in
  // the result, followed by the added shape.
  EXPECT_EQ(cmd::objects::picked_objects(s), (std::vector<doc::Pos>{doc::Pos::body(0, 1), doc::Pos::body(0, 4)}));
  s.selected_objects = {doc::Pos::body(0, 1), doc::Pos::body(0, 1)};
  // Grouping counts the filtered objects, not the raw entries: the two entries here both repeat
  // the selection, so one object is left and two are needed.
  EXPECT_EQ(cmd::objects::can_group(s), "select two or more pictures or shapes first (Shift+click)");
  // Not exactly one anchor: nothing is picked, added ones count for nothing.
  s.selected_objects = {doc::Pos::body(0, 4)};
  // The range 1 to 7 spans both anchors, so there is no single object for the added one to join,
  // and even the valid entry 0:4 is dropped.
  cmd_test::select(s, 0, 1, 0, 7);
  EXPECT_FALSE(cmd::objects::object_selection(s));
  EXPECT_TRUE(cmd::objects::picked_objects(s).empty());
}

TEST(ObjectSelection, AvailabilityTestsAndTheirReasons) {
  using namespace cmd::objects;
  // One paragraph for each kind of object, plus a last one that stays plain text. Since each
  // object has its own block, offset 0 works for all of them and no caret touches two.
  auto s = real_session({"a", "b", "c", "d", "e", "f", "g", "h"});
  put(s, 0, 0, picture(doc::Wrap::Inline));
  put(s, 1, 0, picture(doc::Wrap::Square));
  put(s, 2, 0, chart(false));
  put(s, 3, 0, chart(true));
  put(s, 4, 0, shape());
  put(s, 5, 0, group(false));
  put(s, 6, 0, group(true));
  using Test = std::optional<std::string_view> (*)(const Session&);
  struct Row {
    const char* name;
    // The test returns no value when the command is available and the reason for refusing
    // otherwise, so the table can hold the free functions themselves.
    Test test;
    // Reasons for: nothing, inline picture, square picture, chart, chart
    // with spec, shape, group, canvas ("" = available).
    std::array<const char*, 8> reasons;
  };
  const char* obj = "select a picture or shape first";
  const char* fixed = "charts and diagrams can't be moved or resized yet";
  const char* flt = "select a floating picture or shape first";
  const char* shp = "select a shape first";
  // The columns follow the order of the `put` calls, shifted by one for the leading "nothing"
  // case. `has_text_box` is refused in every column because no object here counts as a text box,
  // not even the plain shape.
  const Row rows[] = {
      {"has_object", has_object, {obj, "", "", "", "", "", "", ""}},
      {"has_picture", has_picture,
       {"select a picture first", "", "", "select a picture first", "select a picture first",
        "select a picture first", "select a picture first", "select a picture first"}},
      {"has_movable", has_movable, {obj, "", "", fixed, fixed, "", "", ""}},
      {"has_sizable", has_sizable, {obj, "", "", fixed, "", "", "", ""}},
      {"has_floating", has_floating, {flt, flt, "", fixed, fixed, flt, flt, flt}},
      {"has_shape", has_shape, {shp, shp, shp, shp, shp, "", shp, shp}},
      {"has_shape_or_canvas", has_shape_or_canvas, {shp, shp, shp, shp, shp, "", shp, ""}},
      {"has_group", has_group,
       {"select a group first", "select a group first", "select a group first", "select a group first",
        "select a group first", "select a group first", "", "a drawing canvas can't be ungrouped"}},
      {"has_text_box", has_text_box,
       {"select a text box first", "select a text box first", "select a text box first", "select a text box first",
        "select a text box first", "select a text box first", "select a text box first",
        "select a text box first"}},
  };
  for (const Row& row : rows) {
    for (uint32_t i = 0; i < 8; ++i) {
      // Block 7 holds nothing; blocks 0..6 hold one object each.
      const uint32_t block = i == 0 ? 7 : i - 1;
      // A caret just before the anchor is enough for these tests; they do not need the anchor
      // itself to be selected.
      cmd_test::select(s, block, 0, block, 0);
      auto reason = row.test(s);
      // An empty optional becomes "", the table's mark for available. Building a `std::string`
      // makes the comparison go by content rather than by pointer.
      EXPECT_EQ(std::string(reason.value_or("")), row.reasons[i]) << row.name << " case " << i;
    }
  }
}

// Commands can fail at two points, the availability test and the parameter check, and neither may
// touch the undo stack or the added objects. The picture is the selection and the shape is merely
// added, so the shape commands are still refused.
TEST(ObjectSelection, RefusedCommandsTakeNoStepAndKeepAddedObjects) {
  auto s = real_session({"ab"});
  put(s, 0, 1, picture());
  put(s, 0, 4, shape());
  pick(s, 0, 1);
  s.selected_objects = {doc::Pos::body(0, 4)};
  const size_t undo = s.undo_stack.size();
  struct Case {
    const char* id;
    const char* p;
    const char* out;
  };
  // The first two cases stop at availability and the last two at the parameters. A `text` of the
  // wrong type counts as not given, hence the same wording as for a missing one.
  const Case cases[] = {
      {"shape.effects", "{}", "not available: shape.effects: select a shape first"},
      {"shape.change", R"({"kind":"ellipse"})", "not available: shape.change: select a shape first"},
      {"picture.altText", "{}", "bad parameters: `text` (string) is required"},
      {"object.altText", R"({"text":5})", "bad parameters: `text`, `title` or `decorative` is required"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(outcome(s, c.id, c.p), c.out) << c.id;
    EXPECT_EQ(s.selected_objects.size(), 1U) << c.id;
  }
  // Compared after the whole loop, so a step recorded by one of the refused commands would show up
  // here.
  EXPECT_EQ(s.undo_stack.size(), undo);
  // The pane reads only: the added objects stay.
  EXPECT_NE(outcome(s, "arrange.selectionPane"), "");
  EXPECT_EQ(s.selected_objects.size(), 1U);
  // A successful change empties them.
  EXPECT_NE(outcome(s, "picture.altText", R"({"text":"x"})").find("\"object\""), std::string::npos);
  EXPECT_TRUE(s.selected_objects.empty());
}

// A default name ends in the object's place in the whole body, counted from one, and not in a
// count for its kind or paragraph. Alternative text replaces the entire name, number included,
// which is why the fifth entry is just "A cat".
TEST(SelectionPane, ListsBodyObjectsWithTheirNames) {
  auto s = real_session({"ab", "cd"});
  put(s, 0, 0, picture());
  put(s, 0, 3, chart(true));
  put(s, 1, 0, shape(doc::ShapeKind::RoundedRectangle));
  put(s, 1, 3, group(false));
  doc::InlineObject described = picture();
  std::get<doc::obj::Image>(described.value).alt = "A cat";
  put(s, 1, 6, described);
  // A header's picture has no index.
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(doc::Paragraph::with_text("h", doc::CharProps{})));
  const uint32_t header = MUST(s.doc.add_part(doc::PartKind::Header, std::move(blocks)));
  // If the pane walked other stories as well, this picture would add a sixth name to the list
  // below.
  MUST(s.doc.insert_object(doc::Pos{doc::StoryRef::part(header), doc::Path{0}, 0}, picture(), doc::CharProps{}));
  auto pane = MUST(s.run("arrange.selectionPane", params("{}")));
  std::vector<std::string> names;
  for (const json::Value& entry : *pane.as_array()) names.push_back(entry.get("name")->string_value());
  EXPECT_EQ(names, (std::vector<std::string>{"Picture 1", "Chart 2", "RoundedRectangle 3", "Group 4", "A cat"}));
  // `index` counts from zero and the number in the name from one, so the entry with index 2 is
  // called "RoundedRectangle 3". Commands take the index, not the number in the name.
  EXPECT_EQ((*pane.as_array())[2].to_compact(),
            R"({"index":2,"kind":"shape","name":"RoundedRectangle 3","pos":{"off":0,"path":[1],"story":"body"},"size":[50.0,20.0]})");
}

TEST(SelectionPane, SelectAndAddObjects) {
  auto s = real_session({"abc"});
  // The anchors end up at 0, 4 and 8 with one letter after each: three bytes of anchor plus one of
  // text make each step four.
  put(s, 0, 0, picture());
  put(s, 0, 4, shape());
  put(s, 0, 8, shape(doc::ShapeKind::Ellipse));
  // select.objects truncates a fractional index; select.addObject takes only integers.
  EXPECT_EQ(outcome(s, "select.objects", R"({"index":1.0})"),
            R"({"anchor":{"off":4,"path":[0],"story":"body"},"focus":{"off":7,"path":[0],"story":"body"}})");
  // Three objects give the indexes 0 to 2, so 3 is the first one out of range.
  EXPECT_EQ(outcome(s, "select.objects", R"({"index":3})"), "no such object");
  EXPECT_EQ(outcome(s, "select.addObject", R"({"index":1.0})"), "bad parameters: no picture or shape there");
  EXPECT_EQ(outcome(s, "select.addObject", "{}"), "bad parameters: `pos`, `index` or `objects` required");
  // Toggling: the second add takes it out again.
  EXPECT_EQ(outcome(s, "select.addObject", R"({"index":2})"),
            R"({"selected":[{"off":4,"path":[0],"story":"body"},{"off":8,"path":[0],"story":"body"}]})");
  // The ellipse goes out again while the shape at 4 stays: that one is the selection made by
  // `select.objects` above, not an added object.
  EXPECT_EQ(outcome(s, "select.addObject", R"({"index":2})"),
            R"({"selected":[{"off":4,"path":[0],"story":"body"}]})");
  // "x" in the middle of a list fails, keeping what the items before it did;
  // "objects" comes before "index".
  EXPECT_EQ(outcome(s, "select.addObject", R"({"objects":[0,"x",2],"index":2})"),
            "bad parameters: no picture or shape there: a position is an object or an array");
  // Item 0 was added before "x" stopped the list. Item 2 and the separate `index` were never
  // reached, otherwise the ellipse at 8 would be here too.
  EXPECT_EQ(s.selected_objects, (std::vector<doc::Pos>{doc::Pos::body(0, 0)}));
  // With nothing selected, the first item becomes the selection.
  cmd_test::select(s, 0, 3, 0, 3);
  // The picture added by the failed call is still in the list and would mix with the next result,
  // since moving the selection by hand does not clear it.
  s.selected_objects.clear();
  // The answer keeps the order in which objects were picked, 8 before 0, and does not sort them
  // into reading order. It also shows that `objects` is handled before `pos`.
  EXPECT_EQ(outcome(s, "select.addObject", R"({"objects":[{"block":0,"off":8}],"pos":{"block":0,"off":0}})"),
            R"({"selected":[{"off":8,"path":[0],"story":"body"},{"off":0,"path":[0],"story":"body"}]})");
}

TEST(AltText, StoredWhereEachKindKeepsIt) {
  auto s = real_session({"ab"});
  put(s, 0, 0, picture());
  put(s, 0, 3, shape());
  // 10001 characters ending in a three-byte one: the cut keeps 10000 whole characters.
  std::string text(9999, 'a');
  // Two three-byte characters after 9999 single-byte ones make 10001 characters in 10005 bytes.
  // The limit counts characters, so just the last one goes and 9999 + 3 bytes remain; a limit in
  // bytes would give another size.
  text += "\xE2\x82\xAC\xE2\x82\xAC";
  pick(s, 0, 0);
  ASSERT_NE(outcome(s, "picture.altText", "{\"text\":\"" + text + "\",\"title\":\"T\",\"decorative\":true}"), "");
  const auto* image = std::get_if<doc::obj::Image>(&s.doc.para(doc::StoryRef::body(), {0})->object_at(0)->first->value);
  EXPECT_EQ(image->alt.size(), 9999U + 3U);
  EXPECT_EQ(image->float_.alt.title, "T");
  EXPECT_TRUE(image->float_.alt.decorative);
  // A picture's description goes to `image->alt`, while its title and decorative flag go to
  // `float_.alt`. The text field there stays empty, so code reading a description has to look in
  // the place that fits the kind.
  EXPECT_TRUE(image->float_.alt.text.empty());
  // A shape keeps its description in its placement; an empty string clears.
  pick(s, 0, 3);
  EXPECT_EQ(outcome(s, "picture.altText", R"({"text":"x"})"), "not available: picture.altText: select a picture first");
  ASSERT_NE(outcome(s, "object.altText", R"({"text":"Box","title":"Tt"})"), "");
  ASSERT_NE(outcome(s, "object.altText", R"({"title":""})"), "");
  const auto* sh = std::get_if<doc::obj::Shape>(&s.doc.para(doc::StoryRef::body(), {0})->object_at(3)->first->value);
  // The second command sent a title and no `text`, and the description survived: a missing field
  // is left alone, while an empty string clears.
  EXPECT_EQ(sh->float_.alt.text, "Box");
  EXPECT_EQ(sh->float_.alt.title, "");
}

TEST(ShapeStyle, FillOutlineAndChange) {
  auto s = real_session({"ab"});
  put(s, 0, 0, shape());
  put(s, 0, 3, group(true));
  pick(s, 0, 0);
  // Spaces and a leading `#` are accepted around the six hex digits, and 00ff00 reads as 0, 255,
  // 0.
  EXPECT_NE(outcome(s, "shape.fill", R"({"color":"  #00ff00"})").find(R"("fill":[0,255,0])"), std::string::npos);
  // A colour that can't be read is not an error: the command succeeds and leaves the shape with no
  // fill.
  EXPECT_NE(outcome(s, "shape.fill", R"({"color":"nope"})").find(R"("fill":null)"), std::string::npos);
  const std::string outline = outcome(s, "shape.outline", R"({"color":"112233","width":100})");
  EXPECT_NE(outline.find(R"("stroke":[17,34,51])"), std::string::npos) << outline;
  // The requested width of 100 is cut to 72 rather than refused.
  EXPECT_NE(outline.find(R"("stroke_width":72.0)"), std::string::npos) << outline;
  EXPECT_NE(outcome(s, "shape.change", R"({"kind":"heart"})").find(R"("kind":"heart")"), std::string::npos);
  // `rfind` with position 0 matches at the very start or not at all, so this checks a prefix and
  // leaves the rest of the list of kinds open.
  EXPECT_EQ(outcome(s, "shape.change", R"({"kind":"blob"})").rfind("bad parameters: `kind`: unknown variant `blob`, expected one of `rectangle`", 0),
            0U);
  // A canvas takes fill and outline as background and border.
  pick(s, 0, 3);
  const std::string canvas = outcome(s, "shape.fill", R"({"color":"FF0000"})");
  EXPECT_NE(canvas.find(R"("canvas":{"fill":[255,0,0])"), std::string::npos) << canvas;
}

TEST(ShapeStyle, Effects) {
  auto s = real_session({"ab"});
  put(s, 0, 0, shape());
  put(s, 0, 3, picture());
  put(s, 0, 6, shape(doc::ShapeKind::Ellipse));
  pick(s, 0, 0);
  // A null `out` means that the answer is not compared and the extents alone decide the case.
  struct Case {
    const char* p;
    const char* out;      // the answer, or the error
    const char* extents;  // the first shape's extents afterwards
  };
  // The cases build on each other, so their order matters; a refused one leaves the extents of the
  // case before. For "offsetTop", blur 4 reaches 2 on each side and the distance 3 shifts it up: 3
  // + 2 = 5 at the top, 2 - 3 held at 0 at the bottom. With angle 720 the shadow falls as at 0,
  // and distance 500 is cut to 200, giving 202.
  const Case cases[] = {
      {R"({"shadow":"offsetTop"})",
       R"({"effects":{"shadow":{"angle":270.0,"blur":4.0,"color":[0,0,0],"distance":3.0,"rotWithShape":false,"transparency":60.0}},"shapes":1})",
       "[2,5,2,0]"},
      {R"({"shadow":{"angle":-90}})", nullptr, "[2,5,2,0]"},
      {R"({"shadow":{"angle":720,"distance":500}})", nullptr, "[0,2,202,2]"},
      {R"({"shadow":"bogus"})", "bad parameters: unknown shadow preset `bogus`", "[0,2,202,2]"},
      {R"({"shadow":5})", "bad parameters: `shadow`: a preset name, an object or null", "[0,2,202,2]"},
      {R"({"shadow":null,"glow":7})", nullptr, "[7,7,7,7]"},
      {R"({"glow":{}})", nullptr, "[5,5,5,5]"},
      {R"({"glow":true})", "bad parameters: `glow`: a size in points, an object or null", "[5,5,5,5]"},
      {R"({"glow":"none","softEdge":4})", nullptr, "[0,0,0,0]"},
      {R"({"softEdge":"x"})", "bad parameters: `softEdge`: a radius in points or null", "[0,0,0,0]"},
      {R"({"softEdge":0})", R"({"effects":{},"shapes":1})", "[0,0,0,0]"},
  };
  for (const Case& c : cases) {
    const std::string out = outcome(s, "shape.effects", c.p);
    if (c.out) {
      EXPECT_EQ(out, c.out) << c.p;
    }
    // The shape is looked up again after every command, so the extents are read from the document
    // as it now stands and not through a pointer taken before the change.
    const auto* sh = std::get_if<doc::obj::Shape>(&s.doc.para(doc::StoryRef::body(), {0})->object_at(0)->first->value);
    EXPECT_EQ(fmt::format("[{},{},{},{}]", sh->float_.effect[0], sh->float_.effect[1], sh->float_.effect[2], sh->float_.effect[3]), c.extents) << c.p << " -> " << out;
  }
  // A range over all three changes the two shapes, passing over the picture.
  cmd_test::select(s, 0, 0, 0, 9);
  // The size 200 is cut to 150, and the transparency that was not given comes back as 60. `shapes`
  // counts the objects changed, so the picture in the middle of the range does not add to it.
  EXPECT_EQ(outcome(s, "shape.effects", R"({"glow":{"color":"FF0000","size":200}})"),
            R"({"effects":{"glow":{"color":[255,0,0],"size":150.0,"transparency":60.0}},"shapes":2})");
}

}  // namespace
}  // namespace brivel::engine
