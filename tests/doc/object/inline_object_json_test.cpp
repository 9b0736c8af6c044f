// The JSON of inline objects: the tagged frame, every kind's members with
// their omissions, defaults and array forms, and what readers refuse.
#include "doc/object/inline_object.h"
#include "json_sources.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <limits>
#include <string>

namespace brivel::doc {
namespace {

using source_messages::from_content;
using source_messages::from_text;
using source_messages::from_value;

using test_floats::NaN;
using test_floats::INF;

// The default placement as written.
const std::string FLOAT_JSON =
    R"({"wrap":"inline","hRel":"column","vRel":"column","x":0.0,"y":0.0,"dist":0.0,"distTop":0.0,)"
    R"("distBottom":0.0,"effect":[0.0,0.0,0.0,0.0]})";

// Replaces each "$F" with the default placement. The search starts again from the front after each
// replacement, which ends because FLOAT_JSON holds no "$F" itself.
std::string with_float(std::string text) {
  for (size_t at; (at = text.find("$F")) != std::string::npos;) text.replace(at, 2, FLOAT_JSON);
  return text;
}


// One input with its outcome: the compact JSON of the object that was read, or the message of the
// error that stopped the read.
struct Case {
  const char* text;
  std::string result;
};

// Reads each case through JSON text and through buffered content (the
// document's way), which agree for everything these cases hold.
void check(const Case* cases, size_t n) {
  for (size_t k = 0; k < n; ++k) {
    // The text form and the buffered form share one expected result, so an input on which the two
    // differ cannot be a Case; such inputs are tested on their own in Frame.
    EXPECT_EQ(from_text<InlineObject>(cases[k].text), cases[k].result) << cases[k].text;
    EXPECT_EQ(from_content<InlineObject>(cases[k].text), cases[k].result) << cases[k].text;
  }
}
// Takes the array by reference so that its length comes from its type, and a table can grow
// without a count to keep in step.
template <size_t N>
void check(const Case (&cases)[N]) {
  check(cases, N);
}

// Builds one object of every kind, in the order of the variant, and takes each through compact
// text, pretty text and a value tree. Members left at their defaults matter as much as those that
// are set, since the expected text shows which are written anyway and which are left out.
TEST(InlineObjectJson, EveryKindWritesAndReadsBack) {
  obj::Image img;
  img.media = "image1.png";
  img.w = 120;
  img.h = 80.5f;
  img.alt = "A cat";
  // These fractions are exact in binary, so they print as 0.125 and 0.25 without rounding digits.
  img.crop = {0.125f, 0, 0, 0.25f};
  obj::Graphic chart;
  chart.w = 200;
  chart.h = 100;
  // Two types share this name: obj::Graphic is the inline object with its size and placement,
  // while the plain Graphic is the drawing it holds through an Arc. Each has its own w and h,
  // which is why the expected text carries 200 by 100 outside and 10 by 5 inside.
  Graphic drawing;
  drawing.w = 10;
  drawing.h = 5;
  chart.graphic = Arc<Graphic>(drawing);
  obj::Shape box;
  box.kind = ShapeKind::TextBox;
  box.w = 50;
  box.h = 20;
  box.fill = Rgb{255, 255, 0};
  box.stroke_width = 0.75f;
  box.story = 3;
  box.freeform = Arc<Freeform>(Freeform{});
  // One member set in effects, and below one in extra, is enough for each record to appear, and
  // then with that member alone.
  box.effects.soft_edge = 2.5f;
  box.extra.id = 4;
  obj::Group group;
  group.w = 100;
  group.h = 50;
  group.ch_w = 200;
  group.ch_h = 100;
  group.children.emplace_back(10.0f, 20.0f, obj::FieldEnd{});
  // The canvas writes its missing stroke as null, while a group without a canvas has no "canvas"
  // key at all.
  group.canvas = CanvasStyle{Rgb{1, 2, 3}, std::nullopt, 0.75f};
  obj::ControlStart control;
  // A default ControlStart already holds a control, so its members can be set through the pointer
  // at once.
  control.control->tag = "t";
  control.control->kind = ControlKind::Text{true};
  obj::Equation eq;
  eq.linear = "a/b";
  // The tree needs a node to be written at all; with only the alignment set, "math" would be
  // missing from the text.
  eq.math.nodes.push_back(MRun::make("a"));
  eq.math.jc = MathJc::Left;
  obj::Ruby ruby;
  ruby.base = "漢";
  ruby.ruby = "かん";
  ruby.align = RubyAlign::DistributeSpace;
  ruby.size = 5;
  // base_size is left unset and still appears as 0.0 in the expected text, unlike an empty lang or
  // empty props, which are left out.
  ruby.raise = 9.5f;
  ruby.lang = "ja-JP";
  ruby.props->bold = true;
  ruby.props->size = 6;

  struct Written {
    InlineObject obj;
    std::string json;
  } cases[] = {
      {img, with_float(R"({"type":"image","media":"image1.png","w":120.0,"h":80.5,"alt":"A cat","float":$F,)"
                       R"("crop":[0.125,0.0,0.0,0.25]})")},
      {chart, with_float(R"({"type":"graphic","w":200.0,"h":100.0,"alt":"","float":$F,)"
                         R"("graphic":{"kind":"chart","items":[],"w":10.0,"h":5.0}})")},
      {box, with_float(R"({"type":"shape","kind":"textBox","w":50.0,"h":20.0,"fill":[255,255,0],"stroke":null,)"
                       R"("stroke_width":0.75,"float":$F,"story":3,)"
                       R"("freeform":{"w":0.0,"h":0.0,"paths":[],"alpha":1.0},)"
                       R"("effects":{"softEdge":2.5},"extra":{"id":4}})")},
      {group, with_float(R"({"type":"group","w":100.0,"h":50.0,"float":$F,"ch_w":200.0,"ch_h":100.0,)"
                         R"("children":[{"x":10.0,"y":20.0,"obj":{"type":"fieldEnd"}}],)"
                         R"("canvas":{"fill":[1,2,3],"stroke":null,"strokeWidth":0.75}})")},
      {obj::Field{"PAGE", "3", true, true},
       R"({"type":"field","instr":"PAGE","result":"3","locked":true,"code":true})"},
      {obj::FieldStart{"REF a", false}, R"({"type":"fieldStart","instr":"REF a","locked":false})"},
      {obj::FieldEnd{}, R"({"type":"fieldEnd"})"},
      {control, R"({"type":"controlStart","control":{"tag":"t","title":"","lock":"unlocked","placeholder":"",)"
                R"("showingPlaceholder":false,"temporary":false,"kind":{"type":"text","multiLine":true},)"
                R"("placeholderText":"","block":false}})"},
      {obj::ControlEnd{}, R"({"type":"controlEnd"})"},
      {obj::NoteRef{NoteKind::Endnote, 2, ""}, R"({"type":"noteRef","kind":"endnote","id":2,"custom":""})"},
      {obj::BookmarkStart{"_Toc1"}, R"({"type":"bookmarkStart","name":"_Toc1"})"},
      {obj::BookmarkEnd{"_Toc1"}, R"({"type":"bookmarkEnd","name":"_Toc1"})"},
      {obj::CommentStart{0}, R"({"type":"commentStart","id":0})"},
      {obj::CommentEnd{4294967295u}, R"({"type":"commentEnd","id":4294967295})"},
      {obj::PermStart{5, "Everyone", "ann"}, R"({"type":"permStart","id":5,"group":"Everyone","editor":"ann"})"},
      {obj::PermEnd{5}, R"({"type":"permEnd","id":5})"},
      {eq,
       R"({"type":"equation","linear":"a/b","display":false,"math":{"nodes":[{"t":"run","text":"a"}],"jc":"left"}})"},
      {ruby, R"({"type":"ruby","base":"漢","ruby":"かん","align":"distributeSpace","size":5.0,"raise":9.5,)"
             R"("base_size":0.0,"lang":"ja-JP","props":{"size":6.0,"bold":true}})"},
      {obj::Opaque{"", "", ""}, R"({"type":"opaque","format":"","xml":"","text":""})"},
  };
  // A kind added to the variant without a row here stops the build, so no kind can go without a
  // round trip.
  static_assert(std::size(cases) == std::variant_size_v<InlineObject::Kind>);
  for (size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    // The row number has to equal the variant index, because buffered content may name a kind by
    // that number. Reordering the variant would change what such input means.
    EXPECT_EQ(c.obj.index(), k);
    EXPECT_EQ(json::to_compact(c.obj), c.json) << k;
    // The compact text is compared above, so reading starts from the pretty form, which tests that
    // white space between tokens does not matter.
    auto back = json::from_text<InlineObject>(json::to_pretty(c.obj));
    ASSERT_TRUE(back) << k << ": " << back.error().to_string();
    EXPECT_EQ(*back, c.obj) << k;
    // The value tree holds the same members, sorted by key.
    json::Value v = json::to_value(c.obj);
    // The expected text is parsed into a tree before comparing, so the order of keys plays no part
    // here; the compact comparison above is the one that pins it.
    EXPECT_EQ(v, json::parse(c.json).value()) << k;
    // Read back from the tree (command parameters). A tree keeps no key
    // order, so records kept as their JSON come back with sorted keys; the
    // tree they give is the same.
    auto from_tree = json::from_value<InlineObject>(v);
    ASSERT_TRUE(from_tree) << k << ": " << from_tree.error().to_string();
    EXPECT_EQ(json::to_value(*from_tree), v) << k;
  }
  // A picture as a value prints its members by name, "type" sixth.
  std::vector<std::string> keys;
  const json::Value picture = json::to_value(cases[0].obj);
  for (const auto& [key, value] : *picture.as_object()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"alt", "crop", "float", "h", "media", "type", "w"}));
}

// Covers what goes around a kind's members: where the tag may stand, what may serve as a tag, and
// the array form. In an object the tag may come anywhere and unknown keys are skipped. In an array
// it comes first and is not counted, so ["fieldEnd", 1] is reported as length 1 where 0 elements
// are expected.
TEST(InlineObjectJson, Frame) {
  // The message lists all 19 tags in variant order, so a new kind has to be added here too.
  const char* kinds =
      "one of `image`, `graphic`, `shape`, `group`, `field`, `fieldStart`, `fieldEnd`, "
      "`controlStart`, `controlEnd`, `noteRef`, `bookmarkStart`, `bookmarkEnd`, `commentStart`, "
      "`commentEnd`, `permStart`, `permEnd`, `equation`, `ruby`, `opaque`";
  Case cases[] = {
      {R"({"type": "fieldEnd"})", R"({"type":"fieldEnd"})"},
      {R"({"type": "fieldEnd", "instr": "X", "x": [1, {"y": 2}]})", R"({"type":"fieldEnd"})"},
      {R"({"z": 0, "type": "controlEnd", "a": null})", R"({"type":"controlEnd"})"},
      {R"({"instr": "X", "type": "field"})", R"({"type":"field","instr":"X","result":"","locked":false})"},
      {R"(["fieldEnd"])", R"({"type":"fieldEnd"})"},
      {R"(["fieldEnd", 1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["controlEnd", null])", "invalid length 1, expected 0 elements in sequence"},
      {"[]", "missing field `type`"},
      {R"({"instr": "X"})", "missing field `type`"},
      {R"({"type": "fieldEnd", "type": "fieldEnd"})", "duplicate field `type`"},
      {R"({"type": "Image", "media": "a", "w": 1, "h": 1})", std::string("unknown variant `Image`, expected ") + kinds},
      {R"({"type": "IMAGE"})", std::string("unknown variant `IMAGE`, expected ") + kinds},
      {R"({"type": -1})", "invalid type: integer `-1`, expected variant identifier"},
      {R"({"type": 1.5})", "invalid type: floating point `1.5`, expected variant identifier"},
      {R"({"type": null})", "invalid type: null, expected variant identifier"},
      {R"({"type": true})", "invalid type: boolean `true`, expected variant identifier"},
      {R"({"type": ["image"]})", "invalid type: sequence, expected variant identifier"},
      {R"({"type": {}})", "invalid type: map, expected variant identifier"},
  };
  check(cases);
  // Bare values are neither an object nor an array, so they cannot hold a tag. Only a part of the
  // message is looked for, which leaves the wording around it open for both the text and the value
  // tree.
  for (const char* text : {"\"image\"", "5", "null", "true"}) {
    EXPECT_NE(from_text<InlineObject>(text).find("expected internally tagged enum InlineObject"), std::string::npos)
        << text;
    EXPECT_NE(from_value<InlineObject>(text).find("expected internally tagged enum InlineObject"), std::string::npos)
        << text;
  }

  // Inside a document objects are read from buffered content, where the
  // tag may also be the kind's number.
  EXPECT_EQ(from_content<InlineObject>(R"({"type": 2, "kind": "line", "w": 1, "h": 2})"),
            from_text<InlineObject>(R"({"type": "shape", "kind": "line", "w": 1, "h": 2})"));
  // Kind numbers count from zero in variant order: image is 0, so fieldEnd is 6 and the last,
  // opaque, is 18.
  EXPECT_EQ(from_content<InlineObject>(R"({"type": 6})"), R"({"type":"fieldEnd"})");
  EXPECT_EQ(from_content<InlineObject>(R"({"type": 18, "format": "f", "xml": "x"})"),
            R"({"type":"opaque","format":"f","xml":"x","text":""})");
  // The number may also lead the array form; 4 is field, and the elements after it fill its
  // members in order.
  EXPECT_EQ(from_content<InlineObject>(R"([4, "PAGE"])"),
            R"({"type":"field","instr":"PAGE","result":"","locked":false})");
  // With 19 kinds the highest number is 18. A number past the end is reported as a bad index,
  // while -1 below is not taken as an index at all and gets the message for a wrong type.
  EXPECT_EQ(from_content<InlineObject>(R"({"type": 19})"),
            "invalid value: integer `19`, expected variant index 0 <= i < 19");
  EXPECT_EQ(from_content<InlineObject>(R"({"type": -1})"), "invalid type: integer `-1`, expected variant identifier");

  // A list of objects is an array, read in order; one bad element fails it.
  auto list = json::from_text<std::vector<InlineObject>>(R"([{"type": "fieldEnd"}, ["permEnd", 3]])");
  ASSERT_TRUE(list) << list.error().to_string();
  // The two elements use different forms, one an object and one an array, and may be mixed freely
  // in a list.
  EXPECT_EQ(*list, (std::vector<InlineObject>{obj::FieldEnd{}, obj::PermEnd{3}}));
  // The message goes on to list every kind, so only its first 24 characters are compared, up to
  // and including ", exp".
  EXPECT_EQ(json::from_text<std::vector<InlineObject>>(R"([{"type": "fieldEnd"}, {"type": "x"}])")
                .error()
                .message()
                .substr(0, 24),
            "unknown variant `x`, exp");
  EXPECT_EQ(json::to_compact(std::optional<InlineObject>()), "null");
}

// In the array form the elements after the tag fill the members in order. Trailing members may be
// left off only if they have defaults: ["field", "PAGE"] is enough, but ["field"] is reported as
// length 0. Since positions cannot be skipped, a required member late in the list forces those
// before it to be given, as a group must give its placement to reach ch_w. A shape must even give
// fill and stroke here, although the object form lets both be absent. Too many elements fail with
// the number found, again without the tag.
TEST(InlineObjectJson, ArrayForms) {
  Case cases[] = {
      {R"(["image", "a.png", 1, 2])", with_float(R"({"type":"image","media":"a.png","w":1.0,"h":2.0,"alt":"",)"
                                                 R"("float":$F,"crop":[0.0,0.0,0.0,0.0]})")},
      {R"(["image", "a.png", 1])", "invalid length 2, expected struct variant InlineObject::Image with 9 elements"},
      {R"(["image", "a.png", 1, 2, "", {}, [0, 0, 0, 0], false, null, 0, {}, "", null])",
       "invalid length 12, expected 11 elements in sequence"},
      {R"(["graphic", 1, 2, "", {}, ["diagram"]])",
       with_float(R"({"type":"graphic","w":1.0,"h":2.0,"alt":"","float":$F,)"
                  R"("graphic":{"kind":"diagram","items":[],"w":0.0,"h":0.0}})")},
      {R"(["graphic", 1, 2, "", {}])",
       "invalid length 4, expected struct variant InlineObject::Graphic with 5 elements"},
      {R"(["shape", "line", 1, 2, null, [0, 0, 0]])",
       with_float(R"({"type":"shape","kind":"line","w":1.0,"h":2.0,"fill":null,"stroke":[0,0,0],)"
                  R"("stroke_width":0.0,"float":$F,"story":null})")},
      {R"(["shape", "line", 1, 2, null])",
       "invalid length 4, expected struct variant InlineObject::Shape with 11 elements"},
      {R"(["shape", "line", 1, 2, null, null, 1, {}, 7, null, {}, [5]])",
       with_float(R"({"type":"shape","kind":"line","w":1.0,"h":2.0,"fill":null,"stroke":null,)"
                  R"("stroke_width":1.0,"float":$F,"story":7,"extra":{"id":5}})")},
      {R"(["group", 1, 2, {}, 3, 4, []])",
       with_float(R"({"type":"group","w":1.0,"h":2.0,"float":$F,"ch_w":3.0,"ch_h":4.0,"children":[]})")},
      {R"(["group", 1, 2, {}, 3, 4])", "invalid length 5, expected struct variant InlineObject::Group with 7 elements"},
      {R"(["group", 1, 2, {}, 3, 4, [[0, 1, ["fieldEnd"]]], null])",
       with_float(R"({"type":"group","w":1.0,"h":2.0,"float":$F,"ch_w":3.0,"ch_h":4.0,)"
                  R"("children":[{"x":0.0,"y":1.0,"obj":{"type":"fieldEnd"}}]})")},
      {R"(["field", "PAGE"])", R"({"type":"field","instr":"PAGE","result":"","locked":false})"},
      {R"(["field", "PAGE", "1", true, true])",
       R"({"type":"field","instr":"PAGE","result":"1","locked":true,"code":true})"},
      {R"(["field"])", "invalid length 0, expected struct variant InlineObject::Field with 4 elements"},
      {R"(["field", "a", "b", false, false, 1])", "invalid length 5, expected 4 elements in sequence"},
      {R"(["fieldStart", "X"])", R"({"type":"fieldStart","instr":"X","locked":false})"},
      {R"(["controlStart", {}])",
       R"({"type":"controlStart","control":{"tag":"","title":"","lock":"unlocked","placeholder":"",)"
       R"("showingPlaceholder":false,"temporary":false,"kind":{"type":"richText"},"placeholderText":"",)"
       R"("block":false}})"},
      {R"(["controlStart"])", "invalid length 0, expected struct variant InlineObject::ControlStart with 1 element"},
      {R"(["noteRef", "endnote", 3])", R"({"type":"noteRef","kind":"endnote","id":3,"custom":""})"},
      {R"(["noteRef", "endnote"])", "invalid length 1, expected struct variant InlineObject::NoteRef with 3 elements"},
      {R"(["bookmarkStart", "b"])", R"({"type":"bookmarkStart","name":"b"})"},
      {R"(["bookmarkEnd", "b", "c"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["commentEnd", 9])", R"({"type":"commentEnd","id":9})"},
      {R"(["permStart", 5])", R"({"type":"permStart","id":5})"},
      {R"(["permStart", 5, "g", "e", 1])", "invalid length 4, expected 3 elements in sequence"},
      {R"(["permEnd"])", "invalid length 0, expected struct variant InlineObject::PermEnd with 1 element"},
      {R"(["equation", ""])", R"({"type":"equation","linear":"","display":false})"},
      {R"(["equation"])", "invalid length 0, expected struct variant InlineObject::Equation with 3 elements"},
      {R"(["ruby", "b", "r", "left", 10, 12])",
       R"({"type":"ruby","base":"b","ruby":"r","align":"left","size":10.0,"raise":12.0,"base_size":0.0})"},
      {R"(["ruby", "b", "r", "left", 10])",
       "invalid length 4, expected struct variant InlineObject::Ruby with 8 elements"},
      {R"(["opaque", "docx", "<x/>"])", R"({"type":"opaque","format":"docx","xml":"<x/>","text":""})"},
      {R"(["opaque", "docx"])", "invalid length 1, expected struct variant InlineObject::Opaque with 3 elements"},
  };
  check(cases);
}

// Only kind, w and h are required for a shape, only media, w and h for a picture. Absent members
// take their defaults, but null is not the same as absent: it is accepted for fill, stroke and
// story, which can be empty, and refused for members such as alt, float or effects.
TEST(InlineObjectJson, Drawings) {
  // A line with only the required keys: every default, written back with
  // the colours and story as null and nothing optional.
  EXPECT_EQ(from_text<InlineObject>(R"({"type": "shape", "kind": "line", "w": 100, "h": 0})"),
            with_float(R"({"type":"shape","kind":"line","w":100.0,"h":0.0,"fill":null,"stroke":null,)"
                       R"("stroke_width":0.0,"float":$F,"story":null})"));
  auto line = json::from_text<InlineObject>(R"({"type": "shape", "kind": "line", "w": 100, "h": 0})").value();
  // s refers into line, so line has to stay alive while the defaults are checked.
  const obj::Shape& s = *line.as<obj::Shape>();
  EXPECT_FALSE(s.fill || s.stroke || s.story || s.freeform);
  EXPECT_EQ(s.float_, Float{});
  EXPECT_TRUE(s.effects.is_empty());
  EXPECT_TRUE(s.extra.is_empty());

  // Story and shape ids are u32: 4294967296 is 2^32, one past the largest, and -1 is below the
  // smallest. A number written as 3.0 is refused as well, although its value is whole. The size
  // members are floats and take 12 and 12.0 alike.
  Case cases[] = {
      // Only the members that hold something make "effects" and "extra" appear.
      {R"({"type": "shape", "kind": "star", "w": 1, "h": 1, "effects": {"shadow": null}, "extra": {"arrowStart": false}})",
       with_float(R"({"type":"shape","kind":"star","w":1.0,"h":1.0,"fill":null,"stroke":null,"stroke_width":0.0,)"
                  R"("float":$F,"story":null})")},
      {R"({"type": "shape", "kind": "line", "w": 1, "h": 1, "effects": {"softEdge": 1}, "extra": {"arrowEnd": true}})",
       with_float(R"({"type":"shape","kind":"line","w":1.0,"h":1.0,"fill":null,"stroke":null,"stroke_width":0.0,)"
                  R"("float":$F,"story":null,"effects":{"softEdge":1.0},"extra":{"arrowEnd":true}})")},
      // A picture with only its required keys is written with all seven.
      {R"({"type": "image", "media": "m", "w": 12, "h": 12.0})",
       with_float(R"({"type":"image","media":"m","w":12.0,"h":12.0,"alt":"","float":$F,"crop":[0.0,0.0,0.0,0.0]})")},
      {R"({"type": "image", "w": 1, "h": 1})", "missing field `media`"},
      {R"({"type": "image", "media": "m", "w": 1})", "missing field `h`"},
      {R"({"type": "image", "media": null, "w": 1, "h": 1})", "invalid type: null, expected a string"},
      {R"({"type": "image", "media": "m", "w": "1", "h": 1})", "invalid type: string \"1\", expected f32"},
      {R"({"type": "image", "media": "m", "w": null, "h": 1})", "invalid type: null, expected f32"},
      {R"({"type": "image", "media": "m", "w": 1, "h": 1, "crop": [0.1, 0.1, 0.1]})",
       "invalid length 3, expected an array of length 4"},
      {R"({"type": "image", "media": "m", "w": 1, "h": 1, "alt": null})", "invalid type: null, expected a string"},
      {R"({"type": "image", "media": "m", "w": 1, "h": 1, "float": null})",
       "invalid type: null, expected struct Float"},
      {R"({"type": "image", "media": "m", "w": 1, "h": 1, "media": "n"})", "duplicate field `media`"},
      {R"({"type": "graphic", "w": 1, "h": 1})", "missing field `graphic`"},
      {R"({"type": "graphic", "w": 1, "h": 1, "graphic": null})", "invalid type: null, expected struct Graphic"},
      {R"({"type": "shape", "w": 1, "h": 1})", "missing field `kind`"},
      {R"({"type": "shape", "kind": "Rectangle", "w": 1, "h": 1})",
       "unknown variant `Rectangle`, expected one of `rectangle`, `roundedRectangle`, `ellipse`, `triangle`, "
       "`diamond`, `line`, `arrow`, `star`, `heart`, `textBox`, `freeform`, `straightConnector`, "
       "`elbowConnector`, `curvedConnector`"},
      {R"({"type": "shape", "kind": 0, "w": 1, "h": 1})", "invalid type: integer `0`, expected string or map"},
      {R"({"type": "shape", "kind": {"rectangle": 1}, "w": 1, "h": 1})", "invalid type: integer `1`, expected unit"},
      {R"({"type": "shape", "kind": {"rectangle": null}, "w": 1, "h": 1, "story": null, "crop": [1]})",
       with_float(R"({"type":"shape","kind":"rectangle","w":1.0,"h":1.0,"fill":null,"stroke":null,)"
                  R"("stroke_width":0.0,"float":$F,"story":null})")},
      {R"({"type": "shape", "kind": "line", "w": 1, "h": 1, "story": 4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"type": "shape", "kind": "line", "w": 1, "h": 1, "story": -1})",
       "invalid value: integer `-1`, expected u32"},
      {R"({"type": "shape", "kind": "line", "w": 1, "h": 1, "story": 3.0})",
       "invalid type: floating point `3.0`, expected u32"},
      {R"({"type": "shape", "kind": "line", "w": 1, "h": 1, "fill": "FF0000"})",
       "invalid type: string \"FF0000\", expected tuple struct Rgb"},
      {R"({"type": "shape", "kind": "line", "w": 1, "h": 1, "stroke_width": null})",
       "invalid type: null, expected f32"},
      {R"({"type": "shape", "kind": "line", "w": 1, "h": 1, "effects": null})",
       "invalid type: null, expected struct ShapeEffects"},
      {R"({"type": "shape", "kind": "line", "w": 1, "h": 1, "extra": {"id": -2}})",
       "invalid value: integer `-2`, expected u32"},
  };
  check(cases);
  // The same number written with and without a fraction gives the same object, so the form used in
  // the input leaves no trace in the output.
  EXPECT_EQ(from_text<InlineObject>(R"({"type": "shape", "kind": "line", "w": 12, "h": 0})"),
            from_text<InlineObject>(R"({"type": "shape", "kind": "line", "w": 12.0, "h": 0})"));

  // What is read from JSON holds no embedded record, so a picture that had
  // one is unequal to itself read back, and equal once both went through JSON.
  obj::Image with;
  with.media = "m";
  // Even an empty embedded record counts in the comparison, which is what makes the two pictures
  // differ before they are written.
  with.embedded = Arc<Embedded>();
  obj::Image without = with;
  without.embedded.reset();
  auto with_back = json::from_text<InlineObject>(json::to_compact(InlineObject(with))).value();
  auto without_back = json::from_text<InlineObject>(json::to_compact(InlineObject(without))).value();
  // A caller that compares a picture in memory with its saved form will see a difference whenever
  // an embedded record is present, even if nothing was edited.
  EXPECT_NE(InlineObject(with), with_back);
  EXPECT_EQ(with_back, without_back);
  // Confirms that the pointer is empty after the read, not pointing at a fresh default record.
  EXPECT_FALSE(with_back.as<obj::Image>()->embedded);
}

// NaN is expected back as 0 and an infinity as the largest float of the same sign. The values are
// spread over sizes, strokes, crop, child positions, canvas and ruby, since each member that is
// written as a number needs this treatment.
TEST(InlineObjectJson, NonFiniteMeasuresStillReadBack) {
  // A float that is not finite has no JSON number. It is written as the
  // nearest finite value so that a saved document always reopens.
  obj::Shape shape;
  shape.w = NaN;
  shape.h = INF;
  shape.stroke_width = -INF;
  obj::Image img;
  img.crop = {NaN, INF, 0, 0};
  obj::Group group;
  group.ch_w = NaN;
  group.canvas = CanvasStyle{std::nullopt, std::nullopt, INF};
  // The shape is copied into the group with its own bad measures, so one object tests the
  // replacement at two levels of nesting.
  group.children.emplace_back(NaN, INF, shape);
  obj::Ruby ruby;
  ruby.size = NaN;
  ruby.base_size = INF;
  constexpr float MAX = std::numeric_limits<float>::max();
  // The list copies the four objects, so the shape and the group can still be used after the loop.
  for (const InlineObject& o : {InlineObject(shape), InlineObject(img), InlineObject(group), InlineObject(ruby)}) {
    std::string text = json::to_pretty(o);
    auto back = json::from_text<InlineObject>(text);
    ASSERT_TRUE(back) << back.error().to_string() << "\n" << text;
    // The value tree is built apart from the text, so it needs its own check that a NaN or an
    // infinity does not make it unreadable.
    EXPECT_TRUE(json::from_value<InlineObject>(json::to_value(o))) << text;
  }
  auto back = json::from_text<InlineObject>(json::to_compact(InlineObject(shape))).value();
  EXPECT_EQ(back.as<obj::Shape>()->w, 0.0f);
  EXPECT_EQ(back.as<obj::Shape>()->h, MAX);
  EXPECT_EQ(back.as<obj::Shape>()->stroke_width, -MAX);
  // A negative zero is written as 0: objects that compare equal give the same text.
  obj::Shape minus_zero;
  // A plain print would give -0.0 here, and two shapes that compare equal would then be saved as
  // different text.
  minus_zero.w = -0.0f;
  minus_zero.stroke_width = -0.0f;
  EXPECT_EQ(json::to_compact(InlineObject(minus_zero)), json::to_compact(InlineObject(obj::Shape{})));
  auto group_back = json::from_text<InlineObject>(json::to_compact(InlineObject(group))).value();
  // The child's y was set to infinity, so this shows that positions inside a group are replaced in
  // the same way as the sizes of the group.
  EXPECT_EQ(group_back.as<obj::Group>()->children[0].y, MAX);
  EXPECT_EQ(group_back.as<obj::Group>()->canvas->stroke_width, MAX);
}

// Kinds that mark a place or a range hold few members, so most rows test what is required and what
// is left out. The flag "code" is written only when true, and an empty group or editor of a
// permission is dropped, while an empty bookmark name or note mark is kept. A noteRef that lacks
// both kind and id reports kind, the first in member order. Ids are u32, so 4294967295 is read and
// 4294967296 is refused. A note kind may also be an object with one key that holds null or, as
// here, an empty object.
TEST(InlineObjectJson, Markers) {
  Case cases[] = {
      {R"({"type": "field", "instr": "PAGE"})", R"({"type":"field","instr":"PAGE","result":"","locked":false})"},
      {R"({"type": "field", "instr": "PAGE", "code": false, "note": 1})",
       R"({"type":"field","instr":"PAGE","result":"","locked":false})"},
      {R"({"type": "field", "instr": "PAGE", "code": true})",
       R"({"type":"field","instr":"PAGE","result":"","locked":false,"code":true})"},
      {R"({"type": "field", "result": "1"})", "missing field `instr`"},
      {R"({"type": "field", "instr": "A", "instr": "B"})", "duplicate field `instr`"},
      {R"({"type": "field", "instr": "A", "locked": null})", "invalid type: null, expected a boolean"},
      {R"({"type": "field", "instr": "A", "locked": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"type": "fieldStart", "instr": "REF x", "locked": true})",
       R"({"type":"fieldStart","instr":"REF x","locked":true})"},
      {R"({"type": "fieldStart"})", "missing field `instr`"},
      {R"({"type": "controlStart"})", "missing field `control`"},
      {R"({"type": "controlStart", "control": null})", "invalid type: null, expected struct ContentControl"},
      {R"({"type": "controlStart", "control": {"block": "yes"}})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"type": "noteRef", "kind": "footnote", "id": 1})",
       R"({"type":"noteRef","kind":"footnote","id":1,"custom":""})"},
      {R"({"type": "noteRef"})", "missing field `kind`"},
      {R"({"type": "noteRef", "id": 1})", "missing field `kind`"},
      {R"({"type": "noteRef", "kind": "endnote"})", "missing field `id`"},
      {R"({"type": "noteRef", "kind": "Footnote", "id": 1})",
       "unknown variant `Footnote`, expected `footnote` or `endnote`"},
      {R"({"type": "noteRef", "kind": {"endnote": null}, "id": 1, "custom": "*"})",
       R"({"type":"noteRef","kind":"endnote","id":1,"custom":"*"})"},
      {R"({"type": "noteRef", "kind": {"endnote": {}}, "id": 1})",
       R"({"type":"noteRef","kind":"endnote","id":1,"custom":""})"},
      {R"({"type": "bookmarkStart"})", "missing field `name`"},
      {R"({"type": "bookmarkEnd", "name": ""})", R"({"type":"bookmarkEnd","name":""})"},
      {R"({"type": "commentStart", "id": 4294967295})", R"({"type":"commentStart","id":4294967295})"},
      {R"({"type": "commentStart", "id": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"type": "commentEnd", "id": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"type": "permEnd", "id": 1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"type": "permEnd", "id": null})", "invalid type: null, expected u32"},
      {R"({"type": "permStart", "id": 5, "group": "", "editor": ""})", R"({"type":"permStart","id":5})"},
      {R"({"type": "permStart", "id": 5, "editor": "ann"})", R"({"type":"permStart","id":5,"editor":"ann"})"},
      {R"({"type": "permStart", "group": "everyone"})", "missing field `id`"},
  };
  check(cases);
}

// Members with a default may be absent but not null: "display": null fails although no "display"
// at all gives false. Of the ruby members base, ruby, size and raise are required. A bad value
// inside a nested record such as props fails the whole object, while an unknown key there is
// skipped. The array row fills every ruby member, so it also pins their order: base, ruby, align,
// size, raise, base_size, lang, props.
TEST(InlineObjectJson, EquationsRubyAndOpaque) {
  Case cases[] = {
      {R"({"type": "equation", "linear": ""})", R"({"type":"equation","linear":"","display":false})"},
      {R"({"type": "equation", "display": true})", "missing field `linear`"},
      {R"({"type": "equation", "linear": "x", "display": true, "omml": "<m/>"})",
       R"({"type":"equation","linear":"x","display":true})"},
      {R"({"type": "equation", "linear": "x", "display": null})", "invalid type: null, expected a boolean"},
      {R"({"type": "equation", "linear": "x", "math": null})", "invalid type: null, expected struct Math"},
      {R"({"type": "equation", "linear": "x", "math": "x"})", "invalid type: string \"x\", expected struct Math"},
      // A tree without nodes is left out whatever else it holds.
      {R"({"type": "equation", "linear": "x", "math": {"omml": "<m:oMath/>", "jc": "left", "linear": true}})",
       R"({"type":"equation","linear":"x","display":false})"},
      {R"({"type": "ruby", "base": "b", "ruby": "r", "size": 12, "raise": 3})",
       R"({"type":"ruby","base":"b","ruby":"r","align":"center","size":12.0,"raise":3.0,"base_size":0.0})"},
      {R"({"type": "ruby", "base": "b", "ruby": "r", "raise": 3})", "missing field `size`"},
      {R"({"type": "ruby", "base": "b", "ruby": "r", "size": 3})", "missing field `raise`"},
      {R"({"type": "ruby", "base": "b", "ruby": "r", "size": "12", "raise": 3})",
       "invalid type: string \"12\", expected f32"},
      {R"({"type": "ruby", "base": "b", "ruby": "r", "size": 1, "raise": 3, "align": "Center"})",
       "unknown variant `Center`, expected one of `center`, `distributeLetter`, `distributeSpace`, `left`, `right`, "
       "`rightVertical`"},
      {R"({"type": "ruby", "base": "b", "ruby": "r", "size": 1, "raise": 3, "align": "rightVertical", "lang": ""})",
       R"({"type":"ruby","base":"b","ruby":"r","align":"rightVertical","size":1.0,"raise":3.0,"base_size":0.0})"},
      {R"({"type": "ruby", "base": "b", "ruby": "r", "size": 1, "raise": 3, "align": {"left": null}})",
       R"({"type":"ruby","base":"b","ruby":"r","align":"left","size":1.0,"raise":3.0,"base_size":0.0})"},
      // The guide's own properties: left out when none is set; their faults fail the read.
      {R"({"type": "ruby", "base": "b", "ruby": "r", "size": 1, "raise": 3, "props": {}})",
       R"({"type":"ruby","base":"b","ruby":"r","align":"center","size":1.0,"raise":3.0,"base_size":0.0})"},
      {R"({"type": "ruby", "base": "b", "ruby": "r", "size": 1, "raise": 3, "props": {"italic": true, "x": 1}})",
       R"({"type":"ruby","base":"b","ruby":"r","align":"center","size":1.0,"raise":3.0,"base_size":0.0,)"
       R"("props":{"italic":true}})"},
      {R"({"type": "ruby", "base": "b", "ruby": "r", "size": 1, "raise": 3, "props": {"bold": "yes"}})",
       "invalid type: string \"yes\", expected a boolean"},
      {R"({"type": "ruby", "base": "b", "ruby": "r", "size": 1, "raise": 3, "props": null})",
       "invalid type: null, expected struct CharProps"},
      {R"(["ruby", "b", "r", "left", 1, 2, 10.5, "ja-JP", {"font": "MS Mincho"}])",
       R"({"type":"ruby","base":"b","ruby":"r","align":"left","size":1.0,"raise":2.0,"base_size":10.5,)"
       R"("lang":"ja-JP","props":{"font":"MS Mincho"}})"},
      {R"({"type": "opaque", "format": "docx", "xml": "<w:r/>", "note": 1})",
       R"({"type":"opaque","format":"docx","xml":"<w:r/>","text":""})"},
      {R"({"type": "opaque", "format": "docx"})", "missing field `xml`"},
      {R"({"type": "opaque", "xml": ""})", "missing field `format`"},
      {R"({"type": "opaque", "format": "docx", "xml": "", "text": null})", "invalid type: null, expected a string"},
  };
  check(cases);

  // The tree of an equation comes back as it was written.
  obj::Equation eq;
  eq.linear = "x";
  eq.math.nodes.push_back(MRun::make("x"));
  // The source markup is kept only together with nodes, so this tree needs the run pushed above
  // for the comparison below to hold.
  eq.math.omml = "<m:oMath/>";
  EXPECT_EQ(json::from_text<InlineObject>(json::to_pretty(InlineObject(eq))).value(), InlineObject(eq));
  // Without nodes the rest of the tree is lost on the way.
  eq.math.nodes.clear();
  auto back = json::from_text<InlineObject>(json::to_pretty(InlineObject(eq))).value();
  // The linear text is what survives: an equation that has markup but no nodes comes back with a
  // default tree and its linear form intact.
  EXPECT_EQ(back.as<obj::Equation>()->math, Math{});
  EXPECT_EQ(back.as<obj::Equation>()->linear, "x");
}

// The group's own size and the size of its child space, ch_w and ch_h, are both required, as is
// the list of children, which may be empty. A canvas of null equals none, but {} gives a canvas
// whose fill and stroke are null and whose stroke width is 0. Canvas and child arrays carry no
// tag, so all their elements count: [0, 0] is a child of length 2 that lacks its obj.
TEST(InlineObjectJson, Groups) {
  Case cases[] = {
      {R"({"type": "group", "w": 1, "h": 2, "ch_w": 3, "ch_h": 4, "children": []})",
       with_float(R"({"type":"group","w":1.0,"h":2.0,"float":$F,"ch_w":3.0,"ch_h":4.0,"children":[]})")},
      {R"({"type": "group", "w": 1, "h": 2, "ch_w": 3, "ch_h": 4, "children": [], "canvas": null})",
       with_float(R"({"type":"group","w":1.0,"h":2.0,"float":$F,"ch_w":3.0,"ch_h":4.0,"children":[]})")},
      {R"({"type": "group", "w": 1, "h": 2, "ch_w": 3, "ch_h": 4, "children": [], "canvas": {}})",
       with_float(R"({"type":"group","w":1.0,"h":2.0,"float":$F,"ch_w":3.0,"ch_h":4.0,"children":[],)"
                  R"("canvas":{"fill":null,"stroke":null,"strokeWidth":0.0}})")},
      {R"({"type": "group", "w": 1, "h": 2, "ch_w": 3, "ch_h": 4, "children": [], "canvas": [null, [1, 2, 3]]})",
       with_float(R"({"type":"group","w":1.0,"h":2.0,"float":$F,"ch_w":3.0,"ch_h":4.0,"children":[],)"
                  R"("canvas":{"fill":null,"stroke":[1,2,3],"strokeWidth":0.0}})")},
      {R"({"type": "group", "w": 1, "h": 2, "ch_w": 3, "ch_h": 4, "children": [], "canvas": {"strokeWidth": null}})",
       "invalid type: null, expected f32"},
      {R"({"type": "group", "w": 1, "h": 2, "ch_w": 3, "ch_h": 4, "children": [], "canvas": [null, null, 1, 2]})",
       "invalid length 4, expected 3 elements in sequence"},
      {R"({"type": "group", "w": 1, "h": 2, "ch_h": 4, "children": []})", "missing field `ch_w`"},
      {R"({"type": "group", "w": 1, "h": 2, "ch_w": 3, "ch_h": 4})", "missing field `children`"},
      {R"({"type": "group", "w": 1, "h": 2, "ch_w": 3, "ch_h": 4, "children": null})",
       "invalid type: null, expected a sequence"},
      {R"({"type": "group", "w": 1, "h": 2, "ch_w": 3, "ch_h": 4, "children": [{"x": 0, "y": 0}]})",
       "missing field `obj`"},
      {R"({"type": "group", "w": 1, "h": 2, "ch_w": 3, "ch_h": 4, "children": [[0, 0]]})",
       "invalid length 2, expected struct GroupChild with 3 elements"},
      {R"({"type": "group", "w": 1, "h": 2, "ch_w": 3, "ch_h": 4, "children": [{"y": 0, "obj": ["fieldEnd"]}]})",
       "missing field `x`"},
      {R"({"type": "group", "w": 1, "h": 2, "ch_w": 3, "ch_h": 4, "children": [{"x": 0, "y": 0, "obj": {}}]})",
       "missing field `type`"},
      {R"({"type": "group", "w": 1, "h": 2, "ch_w": 3, "ch_h": 4, "children": [5]})",
       "invalid type: integer `5`, expected struct GroupChild"},
  };
  check(cases);

  // Nested groups, drawn members and stories come back equal.
  const char* nested =
      R"({"type": "group", "w": 10, "h": 10, "ch_w": 10, "ch_h": 10, "children": [)"
      R"({"x": 1, "y": 2, "obj": {"type": "shape", "kind": "textBox", "w": 3, "h": 4, "story": 8}},)"
      R"({"x": 0, "y": 0, "obj": {"type": "group", "w": 1, "h": 1, "ch_w": 1, "ch_h": 1, "children": [)"
      R"({"x": 0, "y": 0, "obj": {"type": "image", "media": "m", "w": 1, "h": 1}}]}}]})";
  auto g = json::from_text<InlineObject>(nested);
  ASSERT_TRUE(g) << g.error().to_string();
  // The stories are gathered from the members of the group; the text box holds story 8, and the
  // inner group has only a picture, which adds none.
  EXPECT_EQ(g->text_boxes(), std::vector<uint32_t>{8});
  EXPECT_EQ(json::from_text<InlineObject>(json::to_pretty(*g)).value(), *g);
  // Comparing the objects themselves works here because the tree holds no graphic, whose content
  // is kept as JSON and would come back with its keys in sorted order.
  EXPECT_EQ(json::from_value<InlineObject>(json::to_value(*g)).value(), *g);
}

// {"type": "group", ..., "children": [{"x": 0, "y": 0, "obj": <inner>}]}, depth times.
json::Value nested_groups(int depth) {
  // Builds from the inside out: depth 0 is a bare fieldEnd, depth 1 a group around it, depth 2 a
  // group around that group. The loop itself does not recurse, so the depth limit is met only when
  // the result is read.
  json::Value v = json::Value::object({{"type", "fieldEnd"}});
  for (int k = 0; k < depth; ++k) {
    // v is moved into the child and assigned anew in the next statement, so its emptied state is
    // not read in between.
    json::Value child = json::Value::object({{"x", 0}, {"y", 0}, {"obj", std::move(v)}});
    v = json::Value::object({{"type", "group"},
                             {"w", 1},
                             {"h", 1},
                             {"ch_w", 1},
                             {"ch_h", 1},
                             {"children", json::Value::array({std::move(child)})}});
  }
  return v;
}

// Tries both sides of the limit: MAX_GROUP_DEPTH groups are read and one more is refused. The
// error is an ordinary result, so hostile or broken input ends in a message instead of an
// exhausted stack.
TEST(InlineObjectJson, GroupNestingIsBounded) {
  // Value trees and buffered content carry no depth budget of their own.
  EXPECT_TRUE(json::from_value<InlineObject>(nested_groups(MAX_GROUP_DEPTH)));
  auto deep = json::from_value<InlineObject>(nested_groups(MAX_GROUP_DEPTH + 1));
  // Fatal, because error() may only be asked for when the read has failed.
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message(), "recursion limit exceeded");
  // The same tree is turned into buffered content, the form in which a document reads its objects,
  // to show that the limit holds on that path too.
  auto deep_content = json::from_content<InlineObject>(json::value_to_content(nested_groups(MAX_GROUP_DEPTH + 1)));
  ASSERT_FALSE(deep_content);
  EXPECT_EQ(deep_content.error().message(), "recursion limit exceeded");
  // A failed read leaves the count where it was: the next read is unaffected.
  EXPECT_TRUE(json::from_value<InlineObject>(nested_groups(MAX_GROUP_DEPTH)));

  // JSON text is bounded earlier by the reader's own budget.
  auto text = json::from_text<InlineObject>(nested_groups(50).to_compact());
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().message(), "recursion limit exceeded");
}

}  // namespace
}  // namespace brivel::doc
