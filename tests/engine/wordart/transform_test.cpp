// The WordArt warp through Session::run, boxes measured against HarfBuzz's
// own shaping tool, and a WordArt session saved as a Word file.

#include "art_support.h"
#include "docx/flavor.h"
#include "docx/write/write.h"
#include "fonts/word.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace brivel::engine {
namespace {

using art_test::pick;
using cmd_test::outcome;
using cmd_test::params;
using cmd_test::real_session;

// Throws std::bad_variant_access when the object at that offset is not a shape, for example a
// picture, so a wrong offset fails the test at once.
const doc::obj::Shape& shape_at(const Session& s, uint32_t block, uint64_t off) {
  return std::get<doc::obj::Shape>(art_test::object_at(s, block, off).value);
}

// "ab" with a WordArt anchored at 1, selected.
Session with_wordart() {
  // The caret sits between "a" and "b", so the new anchor takes offset 1 and "b" moves behind it.
  auto s = real_session({"ab"});
  cmd_test::select(s, 0, 1, 0, 1);
  MUST(s.run("insert.wordArt", params(R"({"text":"Warp"})")));
  pick(s, 0, 1);
  return s;
}

// Numbers given for `adj` are cut toward zero and held within plus or minus 100000000: -2.7 is
// stored as -2 and 250000000 as 100000000. A string or null leaves the adjust value out and is not
// an error. The name `none` removes the warp even when `adj` is given, and names are matched by
// case.
TEST(WordArtTransform, PresetsAndAdjustValues) {
  struct Case {
    const char* p;
    const char* out;
    // The value "x" marks a refused command, after which the starting warp must still be there
    // with its adjust value 7.
    const char* warp;  // the stored warp as JSON, "-" for none
  };
  const Case cases[] = {
      {R"({"preset":"textWave1"})", R"({"transform":"textWave1"})", R"({"preset":"textWave1"})"},
      {R"({"preset":"textWave1","adj":5000})", R"({"transform":"textWave1"})",
       R"({"adj":[["adj",5000]],"preset":"textWave1"})"},
      {R"({"preset":"textWave1","adj":250000000})", R"({"transform":"textWave1"})",
       R"({"adj":[["adj",100000000]],"preset":"textWave1"})"},
      {R"({"preset":"textArchUp","adj":-2.7})", R"({"transform":"textArchUp"})",
       R"({"adj":[["adj",-2]],"preset":"textArchUp"})"},
      {R"({"preset":"textArchUp","adj":-1e300})", R"({"transform":"textArchUp"})",
       R"({"adj":[["adj",-100000000]],"preset":"textArchUp"})"},
      {R"({"preset":"textArchUp","adj":"5"})", R"({"transform":"textArchUp"})", R"({"preset":"textArchUp"})"},
      {R"({"preset":"textCascadeDown","adj":null})", R"({"transform":"textCascadeDown"})",
       R"({"preset":"textCascadeDown"})"},
      {R"({"preset":"none","adj":5})", R"({"transform":null})", "-"},
      {R"({"preset":"TextWave1"})", "bad parameters: unknown text warp `TextWave1`", "x"},
      {R"({"preset":"None"})", "bad parameters: unknown text warp `None`", "x"},
      {"{}", "bad parameters: `preset` (string) is required", "x"},
      {R"({"preset":3})", "bad parameters: `preset` (string) is required", "x"},
  };
  for (const Case& c : cases) {
    // Each row gets its own session, so no row sees the warp left by the one before.
    Session s = with_wordart();
    // Start from another warp, which a refused command keeps.
    ASSERT_EQ(outcome(s, "wordArt.transform", R"({"preset":"textPlain","adj":7})"), R"({"transform":"textPlain"})");
    // A copy, not a reference: the command changes the shape in place, and a reference could show
    // the new size on both sides of the comparison below.
    const doc::obj::Shape before = shape_at(s, 0, 1);
    EXPECT_EQ(outcome(s, "wordArt.transform", c.p), c.out) << c.p;
    const doc::obj::Shape& after = shape_at(s, 0, 1);
    // The comparison is textual, so the expected strings must have `adj` before `preset` and no
    // spaces.
    const std::string warp = after.extra.warp ? json::to_value(*after.extra.warp).to_compact() : "-";
    EXPECT_EQ(warp, std::string(c.warp) == "x" ? R"({"adj":[["adj",7]],"preset":"textPlain"})" : c.warp) << c.p;
    // The box keeps its size.
    EXPECT_EQ(after.w, before.w);
    EXPECT_EQ(after.h, before.h);
  }
}

TEST(WordArtTransform, TheShapeIsTheSelectedOneOrTheOneShowingTheCaretsStory) {
  auto s = with_wordart();
  // The story id is taken before the two inserts below. They move the anchor from 1 to 7, but the
  // id still names the same text.
  const uint32_t story = *shape_at(s, 0, 1).story;
  // Both go in at offset 0, so the one added last, the rectangle, ends up first. Each anchor takes
  // three offsets: rectangle 0, picture 3, "a" 6, WordArt 7, "b" 10, end 11.
  art_test::add_picture(s, 0, 0);
  art_test::add_rectangle(s, 0, 0);
  // Body: rectangle (0), picture (3), "a", WordArt (7), "b".
  // The caret inside the WordArt's text.
  art_test::caret_in(s, story, 2);
  // The caret is in the WordArt's own story, but the shape is anchored in the body. The body
  // paragraph's revision therefore has to change, which the check against this saved number
  // proves.
  uint64_t rev = art_test::para_of(s, doc::StoryRef::body()).rev;
  EXPECT_EQ(outcome(s, "wordArt.transform", R"({"preset":"textCircle"})"), R"({"transform":"textCircle"})");
  EXPECT_EQ(shape_at(s, 0, 7).extra.warp->preset, "textCircle");
  EXPECT_NE(art_test::para_of(s, doc::StoryRef::body()).rev, rev);
  // A rectangle takes a warp all the same.
  pick(s, 0, 0);
  EXPECT_EQ(outcome(s, "wordArt.transform", R"({"preset":"textSlantUp"})"), R"({"transform":"textSlantUp"})");
  EXPECT_EQ(shape_at(s, 0, 0).extra.warp->preset, "textSlantUp");
  // The warp must leave the rectangle's own width alone too.
  EXPECT_EQ(shape_at(s, 0, 0).w, 50);
  // A picture, the caret in the body: no shape; a bad name is still the
  // first complaint.
  pick(s, 0, 3);
  EXPECT_EQ(outcome(s, "wordArt.transform", R"({"preset":"textWave1"})"),
            "not available: select a shape or WordArt first");
  // Offset 11 is the end of the body text, behind "b", with nothing selected.
  cmd_test::select(s, 0, 11, 0, 11);
  EXPECT_EQ(outcome(s, "wordArt.transform", R"({"preset":"textWave1"})"),
            "not available: select a shape or WordArt first");
  EXPECT_EQ(outcome(s, "wordArt.transform", R"({"preset":"wave"})"), "bad parameters: unknown text warp `wave`");
  // The caret in a header: no shape shows that story.
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(doc::Paragraph::with_text("h", doc::CharProps{})));
  // The header is a real story of the document, so the refusal comes from no shape showing it and
  // not from a bad story id.
  const uint32_t header = MUST(s.doc.add_part(doc::PartKind::Header, std::move(blocks)));
  art_test::caret_in(s, header, 0);
  EXPECT_EQ(outcome(s, "wordArt.transform", R"({"preset":"textWave1"})"),
            "not available: select a shape or WordArt first");
}

// The faces of the system that hb-shape measured with, when installed.
bool have_dejavu_bold() {
  // Asks for bold, not italic. A substitute or an artificially emboldened face has other advances
  // than the measured ones, and the width formula below divides by 2048, so the units per em must
  // match as well.
  const fonts::word::Resolved r = fonts::word::resolve("DejaVu Sans", true, false);
  return !r.substituted && !r.synthetic_bold && r.face->family == "DejaVu Sans" && r.face->units_per_em == 2048;
}

// Each data line holds an advance in font units, a tab and the text. Blank lines and lines
// starting with # are skipped, and only the first tab splits, so the text may hold more.
TEST(WordArtPeer, BoxesMatchHarfBuzzsShapingTool) {
  if (!have_dejavu_bold()) GTEST_SKIP() << "DejaVu Sans Bold is not installed (Debian: fonts-dejavu-core)";
  std::istringstream lines(::brivel::test::read_file(::brivel::test::data_path("hb_widths.txt")));
  std::string line;
  size_t compared = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const double advance = std::stod(line.substr(0, tab));
    const std::string text = line.substr(tab + 1);
    auto s = real_session({""});
    // Set before the insert, which sizes the box from the text in this font.
    s.doc.styles.make_mut().default_chr.font = std::string("DejaVu Sans");
    json::Value p = json::Value::object();
    // Built as a value and not pasted into a JSON literal, so quotes or backslashes in the text
    // need no escaping.
    p.set("text", json::Value(text));
    ASSERT_TRUE(s.run("insert.wordArt", p));
    const auto& shape = std::get<doc::obj::Shape>(art_test::object_at(s, 0, 0).value);
    // The advance is scaled to size 36 and the box adds a fixed 24. An advance of 4096 gives 4096
    // * 36 / 2048 + 24 = 96.
    EXPECT_NEAR(shape.w, advance * 36 / 2048 + 24, 0.5) << text;
    ++compared;
  }
  // Without this, a data file with only comments would pass with nothing compared.
  EXPECT_GT(compared, 0U);
}

// Nothing is selected between the three commands, so the last two must find the WordArt from the
// state the insert leaves. The second warp replaces the `textArchUp` given at insertion.
TEST(WordArtPeer, ASessionsWordArtIsInTheSavedWordFile) {
  auto s = real_session({"a paragraph"});
  s.doc.styles.make_mut().default_chr.font = std::string("DejaVu Sans");
  cmd_test::select(s, 0, 0, 0, 0);
  for (const auto& [id, p] : std::initializer_list<std::pair<const char*, const char*>>{
           {"insert.wordArt", R"({"text":"Hello","style":"glowing","transform":"textArchUp"})"},
           {"shape.textDirection", R"({"dir":"rotate270"})"},
           {"wordArt.transform", R"({"preset":"textWave1","adj":250000000})"}}) {
    auto r = s.run(id, params(p));
    ASSERT_TRUE(r) << id << ": " << r.error().to_string();
  }
  const auto& shape = std::get<doc::obj::Shape>(art_test::object_at(s, 0, 0).value);
  // Exact comparison works here, as halving a float of ordinary size loses no bits.
  EXPECT_EQ(shape.h, shape.w * 0.5F);
  const doc::Part& part = art_test::part(s, *shape.story);
  EXPECT_EQ(part.body.vert, doc::TextVert::Vert270);
  const doc::Paragraph& text = art_test::para_of(s, doc::StoryRef::part(*shape.story));
  EXPECT_EQ(text.text, "Hello");
  EXPECT_EQ(text.runs[0].props->size, 36);
  EXPECT_EQ(text.runs[0].props->bold, true);
  EXPECT_EQ((*text.runs[0].props->text_effects)->glow->color, s.doc.settings.theme_colors[4]);

  const auto parts = MUST(docx::write::write_parts(s.doc, docx::Flavor::Document));
  std::string xml;
  // If the part is absent, `xml` stays empty and every search below fails.
  for (const auto& [name, bytes] : parts)
    if (name == "word/document.xml") xml.assign(bytes.begin(), bytes.end());
  // These are plain substring searches and do not check nesting. The formula shows the clamped
  // adjust value, not the 250000000 that was passed in.
  for (std::string_view want : {R"(prst="textWave1")", R"(fmla="val 100000000")", R"(vert="vert270")",
                                "<w:txbxContent>", ">Hello</w:t>", "w14:glow"})
    EXPECT_NE(xml.find(want), std::string::npos) << want;
}

}  // namespace
}  // namespace brivel::engine
