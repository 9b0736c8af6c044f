// Pictures and shapes read from Word files made by other programs (pandoc,
// LibreOffice, python-docx, and WordArt in Word's own form), changed by the
// object commands and saved: the saved markup carries each change, also
// where the file's own markup for the picture is written back, and opening
// the saved file gives the new value. The fixtures and the script that
// remakes them are in data/peer_drawings.

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "docx/package/package.h"
#include "docx/xml/element.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/registry.h"
#include "engine/page_layouter.h"
#include "engine/session.h"
#include "json/codec.h"
#include "json/reader.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine {
namespace {

const std::string DATA = std::string(BRIVEL_TEST_DATA) + "/peer_drawings/";

json::Value params(std::string_view text) { return MUST(json::parse(text)); }

Session opened(const std::string& path) {
  Session s(doc::Document(), std::make_shared<const Registry>(cmd::registry()));
  // Moving an object to a point of the page needs the page layout.
  s.layouter = std::make_shared<PageLayouter>();
  auto r = s.run("file.open", json::Value::object({{"path", json::Value(path)}}));
  EXPECT_TRUE(r) << path << ": " << (r ? std::string() : r.error().to_string());
  return s;
}

// Runs a command and says why it failed, if it did.
::testing::AssertionResult ran(Session& s, std::string_view id, std::string_view p) {
  auto r = s.run(id, params(p));
  if (r) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << id << " " << p << ": " << r.error().to_string();
}

void save(Session& s, const std::string& path) {
  auto r = s.run("file.save", json::Value::object({{"path", json::Value(path)}}));
  ASSERT_TRUE(r) << r.error().to_string();
}

// The main part of a saved package, parsed.
docx::El main_part(const std::string& path) {
  const std::string bytes = brivel::test::read_file(path);
  auto package = docx::Package::open(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_TRUE(package) << path;
  if (!package) return docx::El();
  auto root = package->xml("word/document.xml");
  EXPECT_TRUE(root && *root) << path;
  return root && *root ? std::move(**root) : docx::El();
}

void drawings_in(const docx::El& el, std::vector<const docx::El*>& out, uint32_t depth = 0) {
  if (depth > 64) return;
  for (const docx::El& c : el.els()) {
    if (c.name == "w:drawing") out.push_back(&c);
    else drawings_in(c, out, depth + 1);
  }
}

// The saved drawing whose frame names the object `name` (the name the file
// gave it, which saving keeps).
const docx::El* drawing_named(const docx::El& root, std::string_view name) {
  std::vector<const docx::El*> all;
  drawings_in(root, all);
  for (const docx::El* d : all)
    if (const docx::El* doc_pr = d->find("wp:docPr"); doc_pr && doc_pr->attr("name") == name) return d;
  return nullptr;
}

// The first element named `name` in the drawing, the drawing itself included.
const docx::El* element_in(const docx::El& drawing, std::string_view name) {
  if (drawing.name == name) return &drawing;
  return drawing.find(name);
}

// The value at a dotted path of the object's JSON form, compact; "absent"
// when a key is missing. "body." paths read the text body of the shape's
// story part instead.
std::string value_at(const Session& s, const doc::InlineObject& object, std::string_view dotted) {
  json::Value all = json::to_value(object);
  if (dotted.starts_with("body.")) {
    const auto* shape = object.as<doc::InlineObject::Shape>();
    if (!shape || !shape->story || !s.doc.parts.contains(*shape->story)) return "absent";
    all = json::to_value(s.doc.parts.at(*shape->story).body);
    dotted.remove_prefix(5);
  }
  const json::Value* v = &all;
  while (!dotted.empty()) {
    const size_t dot = dotted.find('.');
    const std::string_view key = dotted.substr(0, dot);
    dotted = dot == std::string_view::npos ? std::string_view() : dotted.substr(dot + 1);
    if (const json::Array* list = v->as_array()) {
      const size_t index = static_cast<size_t>(std::stoul(std::string(key)));
      if (index >= list->size()) return "absent";
      v = &(*list)[index];
      continue;
    }
    v = v->get(key);
    if (!v) return "absent";
  }
  return v->to_compact();
}

// Whether a reopened JSON value is the expected one; numbers compare by
// value, as stored lengths and fractions come back as floats.
::testing::AssertionResult same_value(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  char* a_end = nullptr;
  char* e_end = nullptr;
  const double a = std::strtod(actual.c_str(), &a_end);
  const double e = std::strtod(expected.c_str(), &e_end);
  if (!actual.empty() && !expected.empty() && *a_end == 0 && *e_end == 0 && std::fabs(a - e) < 1e-3)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " instead of " << expected;
}

std::optional<doc::InlineObject> object_at(Session& s, size_t index) {
  if (!ran(s, "select.objects", "{\"index\":" + std::to_string(index) + "}")) return std::nullopt;
  auto found = cmd::objects::selected(s);
  if (!found) return std::nullopt;
  return found->second;
}

struct Fixture {
  const char* file;
  // Selection Pane index and the name the file gives the object.
  size_t index;
  const char* name;
  // A command run on the object and saved before the one under test.
  const char* first = nullptr;
  const char* first_params = nullptr;
};

const Fixture PANDOC = {"pandoc.docx", 0, "Picture"};
const Fixture LO_PICTURE = {"lo.docx", 0, "LoPicture"};
const Fixture LO_FLOATING = {"lo.docx", 1, "LoFloating"};
const Fixture PYDOCX = {"pydocx.docx", 0, "Picture 1"};

// Title and description, set and cleared, on pictures three programs made:
// the pandoc and LibreOffice ones are written back from their own markup,
// the python-docx one from the model.
TEST(KeptMarkupCommands, TitleAndDescriptionSetAndCleared) {
  struct Step {
    const char* command;
    const char* params;
    // The saved wp:docPr's descr and title ("absent": no attribute) and
    // the reopened description and title.
    const char* descr;
    const char* title;
    const char* alt;
    const char* alt_title;
  };
  const std::vector<Step> steps = {
      {"picture.altText", R"({"text":"New alt description","title":"New title"})", "New alt description",
       "New title", "New alt description", "New title"},
      {"object.altText", R"({"title":""})", "New alt description", "absent", "New alt description", ""},
      // A picture with a title and no description reads back with its title
      // as the description (as Word shows it).
      {"object.altText", R"({"title":"Only a title","text":""})", "", "Only a title", "Only a title",
       "Only a title"},
      {"picture.altText", R"({"text":"","title":""})", "", "absent", "", ""},
  };
  for (const Fixture& f : {PANDOC, LO_PICTURE, LO_FLOATING, PYDOCX}) {
    brivel::test::TempDir dir("brivel-alt");
    std::string from = DATA + f.file;
    for (size_t k = 0; k < steps.size(); ++k) {
      const Step& step = steps[k];
      SCOPED_TRACE(std::string(f.file) + " " + f.name + " step " + std::to_string(k) + ": " + step.params);
      Session s = opened(from);
      ASSERT_TRUE(object_at(s, f.index));
      ASSERT_TRUE(ran(s, step.command, step.params));
      const std::string saved = (dir.path() / ("step" + std::to_string(k) + ".docx")).string();
      save(s, saved);
      const docx::El root = main_part(saved);
      const docx::El* drawing = drawing_named(root, f.name);
      ASSERT_TRUE(drawing) << saved;
      const docx::El* doc_pr = drawing->find("wp:docPr");
      ASSERT_TRUE(doc_pr);
      EXPECT_EQ(doc_pr->attr("descr").value_or("absent"), step.descr);
      EXPECT_EQ(doc_pr->attr("title").value_or("absent"), step.title);

      Session again = opened(saved);
      const auto object = object_at(again, f.index);
      ASSERT_TRUE(object);
      EXPECT_EQ(value_at(again, *object, "alt"), json::to_compact(std::string(step.alt)));
      EXPECT_EQ(value_at(again, *object, "float.alt.title"),
                *step.alt_title ? json::to_compact(std::string(step.alt_title)) : "absent");
      // The next step starts from this one's file.
      from = saved;
    }
  }
}

// One change per command on an object read from a Word file: the element
// and attribute the saved drawing must carry, and the value at a path of
// the reopened object's JSON form.
TEST(KeptMarkupCommands, EachCommandsChangeIsSaved) {
  struct Case {
    Fixture fixture;
    const char* command;
    const char* params;
    // The saved element; "!name": the saved drawing has no such element.
    const char* element;
    const char* attr;  // empty: the element's presence is the check
    const char* value;
    const char* path;
    const char* reopened;
  };
  const Fixture RECTANGLE = {"lo.docx", 2, "LoRectangle"};
  const Fixture TEXT_BOX = {"lo.docx", 3, "LoTextBox"};
  const Fixture WORDART = {"wordart.docx", 0, "Text Box 1"};
  const Fixture CROPPED = {"lo.docx", 0, "LoPicture", "picture.crop", R"({"left":0.2,"top":0.1})"};
  const std::vector<Case> cases = {
      // Pictures whose own markup is written back.
      {PANDOC, "picture.altText", R"({"text":"d","title":"t"})", "wp:docPr", "title", "t", "float.alt.title", R"("t")"},
      {PANDOC, "object.altText", R"({"decorative":true})", "adec:decorative", "val", "1", "float.alt.decorative",
       "true"},
      {PANDOC, "picture.size", R"({"width":72,"lockAspect":false})", "wp:extent", "cx", "914400", "w", "72"},
      {PANDOC, "picture.crop", R"({"left":0.1})", "a:srcRect", "l", "10000", "crop.0", "0.1"},
      {PANDOC, "arrange.rotation", R"({"degrees":30})", "a:xfrm", "rot", "1800000", "float.rot", "30"},
      {PANDOC, "arrange.rotate", R"({"direction":"flipHorizontal"})", "a:xfrm", "flipH", "1", "float.flipH", "true"},
      {PANDOC, "arrange.wrap", R"({"wrap":"square"})", "wp:wrapSquare", "wrapText", "bothSides", "float.wrap",
       R"("square")"},
      {PANDOC, "arrange.wrap", R"({"wrap":"behindText"})", "wp:anchor", "behindDoc", "1", "float.wrap",
       R"("behindText")"},
      // Moving an inline picture makes it float with square wrapping.
      {PANDOC, "arrange.bounds", R"({"x":144,"y":200})", "wp:wrapSquare", "wrapText", "bothSides", "float.wrap",
       R"("square")"},
      {PANDOC, "arrange.bounds", R"({"x":144,"y":200})", "wp:positionV", "relativeFrom", "paragraph", "float.vRel",
       R"("paragraph")"},
      {PANDOC, "arrange.align", R"({"value":"right"})", "wp:positionH", "relativeFrom", "margin", "float.hRel",
       R"("margin")"},
      {PANDOC, "arrange.bringForward", "{}", "wp:wrapNone", "", "", "float.wrap", R"("inFrontOfText")"},
      {PANDOC, "arrange.sendBackward", "{}", "wp:anchor", "behindDoc", "1", "float.wrap", R"("behindText")"},
      {LO_FLOATING, "arrange.wrap", R"({"wrap":"inline"})", "wp:inline", "", "", "float.wrap", R"("inline")"},
      {LO_FLOATING, "arrange.wrap", R"({"wrap":"tight"})", "wp:wrapTight", "wrapText", "bothSides", "float.wrap",
       R"("tight")"},
      {LO_FLOATING, "arrange.wrapText", R"({"side":"left"})", "wp:wrapSquare", "wrapText", "left", "float.wrapText",
       R"("left")"},
      {LO_FLOATING, "arrange.moveWithText", R"({"value":false})", "wp:positionV", "relativeFrom", "page",
       "float.vRel", R"("page")"},
      {LO_FLOATING, "arrange.position", R"({"preset":"topLeft"})", "wp:positionH", "relativeFrom", "margin",
       "float.hRel", R"("margin")"},
      {LO_FLOATING, "arrange.nudge", R"({"dx":36})", "wp:posOffset", "", "", "float.x", "92.7"},
      {LO_PICTURE, "picture.altText", R"({"text":"d","title":"t"})", "pic:cNvPr", "title", "t", "float.alt.title",
       R"("t")"},
      // Cropped and saved first, so the reset has a crop to take away.
      {CROPPED, "picture.reset", "{}", "!a:srcRect", "", "", "crop.0", "0"},
      // Shapes, text boxes and WordArt, written from the model.
      {RECTANGLE, "object.altText", R"({"text":"d","title":"t"})", "wp:docPr", "title", "t", "float.alt.title",
       R"("t")"},
      {RECTANGLE, "shape.fill", R"({"color":"00FF00"})", "a:srgbClr", "val", "00FF00", "fill", "[0,255,0]"},
      {RECTANGLE, "shape.outline", R"({"color":"FF0000","width":2})", "a:ln", "w", "25400", "stroke_width", "2"},
      {RECTANGLE, "shape.effects", R"({"softEdge":5})", "a:softEdge", "rad", "63500", "effects.softEdge", "5"},
      {RECTANGLE, "shape.change", R"({"kind":"ellipse"})", "a:prstGeom", "prst", "ellipse", "kind", R"("ellipse")"},
      {RECTANGLE, "arrange.rotation", R"({"degrees":45})", "a:xfrm", "rot", "2700000", "float.rot", "45"},
      {RECTANGLE, "arrange.wrap", R"({"wrap":"square"})", "wp:wrapSquare", "wrapText", "bothSides", "float.wrap",
       R"("square")"},
      {TEXT_BOX, "shape.textDirection", R"({"dir":"vert"})", "wps:bodyPr", "vert", "vert", "body.vert", R"("vert")"},
      {TEXT_BOX, "shape.alignText", R"({"anchor":"b"})", "wps:bodyPr", "anchor", "b", "body.anchor", R"("bottom")"},
      {TEXT_BOX, "object.altText", R"({"title":"box"})", "wp:docPr", "title", "box", "float.alt.title", R"("box")"},
      {WORDART, "wordArt.transform", R"({"preset":"textArchUp"})", "a:prstTxWarp", "prst", "textArchUp",
       "extra.warp.preset", R"("textArchUp")"},
      {WORDART, "object.altText", R"({"text":"d","title":"wordart"})", "wp:docPr", "title", "wordart",
       "float.alt.title", R"("wordart")"},
      {WORDART, "arrange.wrap", R"({"wrap":"topAndBottom"})", "wp:wrapTopAndBottom", "", "", "float.wrap",
       R"("topAndBottom")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fixture.file) + " " + c.fixture.name + ": " + c.command + " " + c.params);
    brivel::test::TempDir dir("brivel-kept");
    std::string from = DATA + c.fixture.file;
    if (c.fixture.first) {
      Session before = opened(from);
      ASSERT_TRUE(object_at(before, c.fixture.index));
      ASSERT_TRUE(ran(before, c.fixture.first, c.fixture.first_params));
      from = (dir.path() / "first.docx").string();
      save(before, from);
      ASSERT_TRUE(element_in(*drawing_named(main_part(from), c.fixture.name), "a:srcRect"));
    }
    Session s = opened(from);
    ASSERT_TRUE(object_at(s, c.fixture.index));
    ASSERT_TRUE(ran(s, c.command, c.params));
    const std::string saved = (dir.path() / "saved.docx").string();
    save(s, saved);
    const docx::El root = main_part(saved);
    const docx::El* drawing = drawing_named(root, c.fixture.name);
    ASSERT_TRUE(drawing) << saved;
    const std::string_view element = c.element;
    if (element.starts_with('!')) {
      EXPECT_FALSE(element_in(*drawing, element.substr(1))) << drawing->to_xml();
    } else if (const docx::El* el = element_in(*drawing, element); !el) {
      ADD_FAILURE() << element << " missing in\n" << drawing->to_xml();
    } else if (*c.attr) {
      EXPECT_EQ(el->attr(c.attr).value_or("absent"), c.value) << drawing->to_xml();
    }

    Session again = opened(saved);
    const auto object = object_at(again, c.fixture.index);
    ASSERT_TRUE(object);
    EXPECT_TRUE(same_value(value_at(again, *object, c.path), c.reopened)) << json::to_compact(*object);
  }
}

}  // namespace
}  // namespace brivel::engine
