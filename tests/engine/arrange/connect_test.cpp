// Gluing connectors to shapes and the reroute after object commands,
// through Session::run over the program's page layout; and what
// LibreOffice draws of a document arranged by command.

#include "arrange_support.h"
#include "engine/cmd/connectors/connectors.h"
#include "support/commands.h"
#include "support/temp_dir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

namespace brivel::engine {
namespace {

using namespace arrange_test;
using cmd_test::outcome;

// Two 100 pt rectangles at (100, 200) and (300, 350) and a free connector,
// all in front of the text in the page's frame. A rectangle's site 1 is
// the middle of its left side and site 3 the middle of its right side.
Session two_and_a_connector(const std::string& extra_shapes = "") {
  std::vector<std::string> objects = {shape("rectangle", 100, 200, 100, 100), shape("rectangle", 300, 350, 100, 100),
                                      shape("straightConnector", 400, 600, 50, 50)};
  std::string text = ANCHOR + ANCHOR + ANCHOR;
  if (!extra_shapes.empty()) {
    objects.push_back(extra_shapes);
    text += ANCHOR;
  }
  Session s = laid(document({para("First paragraph."), para(text + "Shapes.", objects)}));
  pick(s, 1, 6);
  return s;
}

const doc::obj::Shape& shape_at(const Session& s, uint32_t block, uint64_t off) {
  return *object_at(s, block, off)->as<doc::obj::Shape>();
}

// The connector's (x, y, w, h) as laid out now.
geom::Rect connector_box(Session& s, uint64_t off = 6) { return laid_at(s, doc::Pos::body(1, off))->rect; }

const char* GLUE_BOTH = R"({"start":{"path":[1],"off":0,"site":3},"end":{"path":[1],"off":3,"site":1}})";

TEST(Connect, GlueByPositionGivesIdsAndFollowsArrangeCommands) {
  Session s = two_and_a_connector();
  ASSERT_NE(outcome(s, "shape.connect", GLUE_BOTH), "");
  // Ids n and n + 1, the start's first.
  EXPECT_EQ(shape_at(s, 1, 0).extra.id, 1U);
  EXPECT_EQ(shape_at(s, 1, 3).extra.id, 2U);
  const doc::obj::Shape& c = shape_at(s, 1, 6);
  EXPECT_EQ(c.extra.start, (doc::ConnEnd{1, 3}));
  EXPECT_EQ(c.extra.end, (doc::ConnEnd{2, 1}));
  EXPECT_EQ(connector_box(s), (geom::Rect{200, 250, 100, 150}));

  // A second pass finds everything in place: no change, no new count.
  const uint64_t changes = s.changes;
  EXPECT_FALSE(cmd::connectors::reroute(s));
  EXPECT_EQ(s.changes, changes);

  // Nudging the second rectangle drags the glued end with it.
  pick(s, 1, 3);
  ASSERT_NE(outcome(s, "arrange.nudge", R"({"dx":50})"), "");
  EXPECT_EQ(connector_box(s), (geom::Rect{200, 250, 150, 150}));
  // Only the command's own change was counted: the reroute settled.
  const uint64_t after_nudge = s.changes;
  ASSERT_NE(outcome(s, "arrange.nudge", R"({"dx":0})"), "");
  EXPECT_EQ(s.changes, after_nudge + 1);

  // Moved behind the commands' back, then typed at: the connector waits
  // for the next arrange command.
  MUST(s.doc.para_mut(doc::StoryRef::body(), {1}))->object_at_mut(3)->first->as<doc::obj::Shape>()->float_.x = 380;
  ++s.changes;
  cmd_test::select(s, 0, 0, 0, 0);
  ASSERT_NE(outcome(s, "text.insert", R"({"text":"A "})"), "");
  EXPECT_EQ(connector_box(s), (geom::Rect{200, 250, 150, 150}));
  pick(s, 1, 0);
  ASSERT_NE(outcome(s, "arrange.nudge", R"({"dx":0})"), "");
  EXPECT_EQ(connector_box(s), (geom::Rect{200, 250, 180, 150}));
}

TEST(Connect, DraggedEndsGlueWithinTwelvePoints) {
  struct Case {
    const char* params;
    bool glued;
    geom::Rect box;
  };
  // The connector starts at (400, 600); the second rectangle's left site is
  // at (300, 400).
  const Case cases[] = {
      {R"({"start":{"x":288,"y":400}})", true, {300, 400, 150, 250}},
      {R"({"start":{"x":287.5,"y":400}})", false, {287.5F, 400, 162.5F, 250}},
      {R"({"start":{"x":300}})", false, {300, 600, 150, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Session s = two_and_a_connector();
    ASSERT_NE(outcome(s, "shape.connect", c.params), "");
    EXPECT_EQ(shape_at(s, 1, 6).extra.start.has_value(), c.glued);
    EXPECT_EQ(shape_at(s, 1, 3).extra.id != 0, c.glued);
    EXPECT_EQ(connector_box(s), c.box);
  }
  // Of two equally near sites the earlier shape's wins.
  const std::string twin = shape("rectangle", 300, 470, 100, 100);
  Session s = two_and_a_connector(twin);
  // (350, 460): 10 pt below the second rectangle's bottom site and above
  // the twin's top site.
  ASSERT_NE(outcome(s, "shape.connect", R"({"end":{"x":350,"y":460}})"), "");
  EXPECT_EQ(shape_at(s, 1, 6).extra.end, (doc::ConnEnd{1, 2}));
  EXPECT_EQ(shape_at(s, 1, 3).extra.id, 1U);
  // A rectangle inside a group is no target, however near.
  const std::string grouped =
      R"({"type":"group","w":100,"h":100,"ch_w":100,"ch_h":100,"float":)" + placement(300, 470) +
      R"(,"children":[{"x":0,"y":0,"obj":{"type":"shape","kind":"rectangle","w":100,"h":100,"float":{"wrap":"inline"}}}]})";
  Session g = two_and_a_connector(grouped);
  ASSERT_NE(outcome(g, "shape.connect", R"({"end":{"x":350,"y":471}})"), "");
  EXPECT_EQ(shape_at(g, 1, 6).extra.end, std::nullopt);
  EXPECT_EQ(connector_box(g), (geom::Rect{350, 471, 50, 129}));
  EXPECT_EQ(shape_at(s, 1, 9).extra.id, 0U);
}

TEST(Connect, FreedAndDeletedEndsStayWhereTheyWere) {
  Session s = two_and_a_connector();
  ASSERT_NE(outcome(s, "shape.connect", GLUE_BOTH), "");
  // Freeing the start keeps its point.
  ASSERT_NE(outcome(s, "shape.connect", R"({"start":null})"), "");
  EXPECT_FALSE(shape_at(s, 1, 6).extra.start);
  EXPECT_EQ(connector_box(s), (geom::Rect{200, 250, 100, 150}));
  // The glued shape deleted: the end keeps its place and its glue record.
  ASSERT_TRUE(s.doc.delete_range(doc::Pos::body(1, 3), doc::Pos::body(1, 6)));
  ++s.changes;
  pick(s, 1, 0);
  ASSERT_NE(outcome(s, "arrange.nudge", R"({"dx":-20})"), "");
  const doc::obj::Shape& c = shape_at(s, 1, 3);
  EXPECT_EQ(c.extra.end, (doc::ConnEnd{2, 1}));
  EXPECT_EQ(connector_box(s, 3), (geom::Rect{200, 250, 100, 150}));
}

TEST(Connect, AlignedConnectorGetsPlainOffsets) {
  const std::string aligned =
      R"({"type":"shape","kind":"straightConnector","w":50,"h":50,"float":{"wrap":"inFrontOfText","hRel":"margin","vRel":"page","hAlign":"center","y":600}})";
  Session s = laid(document({para("First paragraph."),
                             para(ANCHOR + ANCHOR + ANCHOR + "Shapes.",
                                  {shape("rectangle", 100, 200, 100, 100), shape("rectangle", 300, 350, 100, 100),
                                   aligned})}));
  pick(s, 1, 6);
  ASSERT_NE(outcome(s, "shape.connect", GLUE_BOTH), "");
  const doc::Float& f = shape_at(s, 1, 6).float_;
  EXPECT_FALSE(f.h_align);
  EXPECT_EQ(f.h_rel, doc::Anchor::Column);
  EXPECT_EQ(f.v_rel, doc::Anchor::Page);
  EXPECT_EQ(connector_box(s), (geom::Rect{200, 250, 100, 150}));
}

TEST(Connect, Refusals) {
  struct Case {
    const char* params;
    const char* error;
  };
  const Case cases[] = {
      {R"({"end":{"path":[1],"off":3,"site":4294967296}})", "bad parameters: `end`: no such connection site"},
      {R"({"end":{"path":[1],"off":3,"site":4}})", "bad parameters: `end`: no such connection site"},
      {R"({"start":{"y":5}})", "bad parameters: `start`: a shape or a point"},
      {R"({"start":{}})", "bad parameters: `start`: a shape or a point"},
      {R"({"end":7})", "bad parameters: `end`: a shape or a point"},
      {R"({"start":{"x":1,"y":1,"page":1}})", "bad parameters: a connector's ends stay on its page"},
      {R"({"start":{"path":[1],"off":6}})", "bad parameters: `start`: connectors glue to shapes and text boxes"},
      {R"({"start":{"path":[0],"off":0}})", "bad parameters: `start`: no shape there on this page"},
      {R"({"start":{"path":["x"],"off":0}})", "bad parameters: `start`: no shape there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    Session s = two_and_a_connector();
    const std::string before = json::to_value(s.doc).to_compact();
    EXPECT_EQ(outcome(s, "shape.connect", c.params), c.error);
    EXPECT_EQ(json::to_value(s.doc).to_compact(), before);
  }
  Session s = two_and_a_connector();
  pick(s, 1, 0);
  EXPECT_EQ(outcome(s, "shape.connect", GLUE_BOTH), "not available: shape.connect: select a connector first");
  Session t = laid(document({para(ANCHOR + "In line.", {shape("straightConnector", 0, 0, 50, 50, "", "inline")})}));
  pick(t, 0, 0);
  EXPECT_EQ(outcome(t, "shape.connect", GLUE_BOTH),
            "not available: only floating connectors in the body text can be glued");
  Session u = two_and_a_connector();
  u.layouter.reset();
  EXPECT_EQ(outcome(u, "shape.connect", GLUE_BOTH), "the connector isn't laid out");
}

// The command line's example: a text box in line in the first paragraph,
// two rectangles and a connector floating in the second.
Session arranged_example() {
  auto read = io::open_path(BRIVEL_TEST_DATA "/connect.json");
  EXPECT_TRUE(read) << (read ? "" : read.error());
  Session s(read ? std::move(*read) : doc::Document(), std::make_shared<const Registry>(cmd::registry()));
  s.layouter = std::make_shared<PageLayouter>();
  const std::pair<const char*, const char*> steps[] = {
      {"select.objects", R"({"index":3})"},
      {"shape.connect", R"({"start":{"path":[1],"off":0,"site":3},"end":{"path":[1],"off":3,"site":1}})"},
      {"select.objects", R"({"index":2})"},
      {"arrange.nudge", R"({"dx":50})"},
      {"select.objects", R"({"index":0})"},
      {"arrange.bounds", R"({"x":100,"y":500})"},
  };
  for (const auto& [id, p] : steps) {
    auto r = s.run(id, cmd_test::params(p));
    EXPECT_TRUE(r) << id << ": " << (r ? "" : r.error().to_string());
  }
  return s;
}

TEST(Connect, CommandLineExample) {
  Session s = arranged_example();
  // The text box moved into the second paragraph, before the shapes.
  const doc::obj::Shape& box = shape_at(s, 0 + 1, 0);
  EXPECT_EQ(box.kind, doc::ShapeKind::TextBox);
  EXPECT_EQ(box.float_.wrap, doc::Wrap::Square);
  EXPECT_EQ(box.float_.h_rel, doc::Anchor::Column);
  EXPECT_EQ(box.float_.v_rel, doc::Anchor::Paragraph);
  auto hit = laid_at(s, doc::Pos::body(1, 0));
  ASSERT_TRUE(hit);
  EXPECT_NEAR(hit->rect.x, 100, 1e-3);
  EXPECT_NEAR(hit->rect.y, 500, 1e-3);
  const doc::obj::Shape& c = shape_at(s, 1, 9);
  EXPECT_EQ(c.extra.start, (doc::ConnEnd{1, 3}));
  EXPECT_EQ(c.extra.end, (doc::ConnEnd{2, 1}));
  EXPECT_EQ(connector_box(s, 9), (geom::Rect{200, 250, 150, 150}));
}

std::string output_of(const std::string& command) { return brivel::test::command_output(command + " 2>/dev/null"); }

TEST(ConnectPeers, LibreOfficeDrawsTheBoxTextWhereItWasMoved) {
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs LibreOffice (soffice)";
  if (std::system("command -v pdftotext > /dev/null 2>&1") != 0) GTEST_SKIP() << "needs pdftotext (poppler-utils)";
  Session s = arranged_example();
  brivel::test::TempDir dir("brivel-arrange");
  const std::filesystem::path saved = dir.path() / "out.docx";
  auto r = s.run("file.save", json::Value::object({{"path", json::Value(saved.string())}}));
  ASSERT_TRUE(r) << r.error().to_string();
  const std::string profile = "file://" + (dir.path() / "lo-profile").string();
  ASSERT_EQ(std::system(("soffice -env:UserInstallation='" + profile + "' --headless --convert-to pdf --outdir '" +
                         dir.path().string() + "' '" + saved.string() + "' > /dev/null 2>&1")
                            .c_str()),
            0);
  const std::string words = output_of("pdftotext -bbox '" + (dir.path() / "out.pdf").string() + "' -");
  const std::regex moved(R"re(xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>Moved<)re");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(words, m, moved)) << words;
  // The corner plus LibreOffice's text-box insets, 7.2 and 3.6 pt.
  EXPECT_NEAR(std::stod(m[1]), 107.2, 3);
  EXPECT_NEAR(std::stod(m[2]), 503.6, 3);
}

}  // namespace
}  // namespace brivel::engine
