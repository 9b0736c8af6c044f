// What object anchors become in a laid-out paragraph: inline pictures
// scaled to the line, separator lines, note marks, equations, ruby, EQ
// overstrikes with enclosures, and list labels.

#include "layout/para/layout_para.h"
#include "layout/para/para_layout.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace brivel::layout::para {
namespace {

const bool OBJECTS_WITHOUT_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

doc::CharProps sized_props(float size) {
  doc::CharProps props;
  props.size = size;
  return props;
}

// "x" followed by one object anchored in a run of `size`.
doc::Paragraph object_para(doc::InlineObject object, float size = 12) {
  doc::Paragraph p = doc::Paragraph::with_text("x", sized_props(size));
  EXPECT_TRUE(p.insert_object(1, std::move(object), sized_props(size)));
  return p;
}

ParaLayout lay_out_objects(const doc::Paragraph& p, float width = 400,
                   std::optional<std::pair<std::string, doc::Level>> label = std::nullopt) {
  static const doc::Document doc;
  ParaEnv env;
  env.doc = &doc;
  env.width = width;
  env.label = std::move(label);
  return layout_para(p, env);
}

const Cluster& anchor_cluster(const ParaLayout& l) {
  for (const Cluster& c : l.clusters)
    if (c.start == 1) return c;
  static const Cluster none;
  ADD_FAILURE() << "no cluster at the anchor";
  return none;
}

TEST(InlineObjects, DrawablesAndSeparators) {
  struct Case {
    const char* name;
    doc::InlineObject object;
    float width;
    float want_w, want_ascent;
  };
  auto image = [](float w, float h, doc::Wrap wrap = doc::Wrap::Inline) {
    doc::obj::Image img;
    img.w = w;
    img.h = h;
    img.float_.wrap = wrap;
    return doc::InlineObject(std::move(img));
  };
  auto opaque = [](std::string xml) { return doc::InlineObject(doc::obj::Opaque{"docx", std::move(xml), ""}); };
  const Case cases[] = {
      {"600 pt picture in a 400 pt column: scaled by 2/3", image(600, 300), 400, 400, 200},
      {"column narrower than 18 pt: at least 18", image(100, 50), 10, 18, 9},
      {"sizes clamped to 1..4000", image(0, 9000), 400, 1, 4000},
      {"a floating picture only marks its anchor", image(100, 100, doc::Wrap::Square), 400, 0, 0},
      {"note separator: 144 pt", opaque("<w:r><w:separator/></w:r>"), 500, 144, 0},
      {"continuation separator: the whole width", opaque("<w:r><w:continuationSeparator/></w:r>"), 500, 500, 0},
  };
  for (const Case& c : cases) {
    const ParaLayout l = lay_out_objects(object_para(c.object), c.width);
    const Cluster& cl = anchor_cluster(l);
    EXPECT_EQ(cl.kind, ClusterKind::Object) << c.name;
    EXPECT_FLOAT_EQ(cl.width, c.want_w) << c.name;
    const ClusterExtent ext = l.extent(uint64_t(&cl - l.clusters.data()));
    EXPECT_FLOAT_EQ(ext.ascent, c.want_ascent) << c.name;
    EXPECT_EQ(ext.object, 0u) << c.name;
  }
}

TEST(InlineObjects, EachObjectClusterKnowsItsObjectAndHeight) {
  // "x", a 20 pt picture, "y", a floating picture, "z", a 30 pt picture:
  // the object clusters give their own object index and height, the text
  // clusters between them none, and a line is as tall as its picture.
  auto image = [](float h, doc::Wrap wrap) {
    doc::obj::Image img;
    img.w = 10;
    img.h = h;
    img.float_.wrap = wrap;
    return doc::InlineObject(std::move(img));
  };
  doc::Paragraph p = doc::Paragraph::with_text("xyz", sized_props(12));
  ASSERT_TRUE(p.insert_object(3, image(30, doc::Wrap::Inline), sized_props(12)));
  ASSERT_TRUE(p.insert_object(2, image(50, doc::Wrap::Square), sized_props(12)));
  ASSERT_TRUE(p.insert_object(1, image(20, doc::Wrap::Inline), sized_props(12)));
  const ParaLayout l = lay_out_objects(p);
  struct Want {
    ClusterKind kind;
    uint32_t object;
    float ascent;
  };
  const Want want[] = {{ClusterKind::Text, 0, 0},   {ClusterKind::Object, 0, 20}, {ClusterKind::Text, 0, 0},
                       {ClusterKind::Object, 1, 0}, {ClusterKind::Text, 0, 0},    {ClusterKind::Object, 2, 30}};
  ASSERT_EQ(l.clusters.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(l.clusters[i].kind, want[i].kind);
    const ClusterExtent e = l.extent(i);
    EXPECT_EQ(e.cluster, i);
    EXPECT_EQ(e.object, want[i].object);
    EXPECT_FLOAT_EQ(e.ascent, want[i].ascent);
    EXPECT_FLOAT_EQ(e.descent, 0);
  }
  EXPECT_EQ(l.extent(99).object, 0u);
  // The line is as tall as its tallest inline picture; the floating one
  // takes no height.
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_GE(l.lines[0].height, 30);
  EXPECT_LT(l.lines[0].height, 50);
}

TEST(InlineObjects, NoteMarksAndEquations) {
  const ParaLayout note = lay_out_objects(object_para(doc::InlineObject(doc::obj::NoteRef{doc::NoteKind::Footnote, 7, {}})));
  ASSERT_EQ(note.sides().notes.size(), 1u);
  EXPECT_EQ(note.sides().notes[0].second, 7u);
  const Cluster& mark = note.clusters.at(note.sides().notes[0].first);
  EXPECT_EQ(mark.kind, ClusterKind::Text);
  EXPECT_GT(note.styles.at(mark.style).shift, 0);  // set as superscript
  ASSERT_FALSE(note.sides().atomics.empty());
  EXPECT_EQ(note.sides().atomics.back().text, "1");  // not numbered by the pass: 1

  doc::obj::Equation eq;
  eq.linear = "a+b";
  eq.display = true;
  const ParaLayout math = lay_out_objects(object_para(doc::InlineObject(std::move(eq))));
  const Cluster& cl = anchor_cluster(math);
  EXPECT_EQ(cl.kind, ClusterKind::Object);
  EXPECT_GT(cl.width, 0);
  ASSERT_EQ(math.sides().equations.size(), 1u);
  EXPECT_EQ(math.sides().equations[0].first, 0u);
  EXPECT_EQ(math.sides().displays.size(), 1u);
}

TEST(InlineObjects, Ruby) {
  auto ruby = [](std::string base, std::string text, doc::RubyAlign align) {
    doc::obj::Ruby r;
    r.base = std::move(base);
    r.ruby = std::move(text);
    r.align = align;
    return doc::InlineObject(std::move(r));
  };
  // A wide guide over a short base: the base takes the guide's width and
  // is centred in it.
  {
    const ParaLayout l = lay_out_objects(object_para(ruby("i", "wwwwww", doc::RubyAlign::Center)));
    ASSERT_EQ(l.sides().rubies.size(), 1u);
    const RubyLayout& r = l.sides().rubies[0];
    const Cluster& base = l.clusters.at(r.base);
    ASSERT_FALSE(r.glyphs.empty());
    float guide = r.glyphs.back().x;
    EXPECT_GT(base.width, 0);
    EXPECT_NEAR(r.glyphs.front().x, 0, 0.01);  // the guide fills the width
    EXPECT_LT(guide, base.width);
    ASSERT_FALSE(l.glyphs.of(base).empty());
    EXPECT_GT(l.glyphs.of(base)[0].x, 0);  // the base moved to the middle
    EXPECT_FLOAT_EQ(r.raise, 12);
    EXPECT_GT(l.extent(r.base).ascent, 12);
  }
  // distributeLetter with one guide cluster over a wider base: centred.
  {
    const ParaLayout l = lay_out_objects(object_para(ruby("wwwwww", "i", doc::RubyAlign::DistributeLetter)));
    const RubyLayout& r = l.sides().rubies.at(0);
    const Cluster& base = l.clusters.at(r.base);
    ASSERT_EQ(r.glyphs.size(), 1u);
    EXPECT_GT(r.glyphs[0].x, base.width / 4);
    EXPECT_LT(r.glyphs[0].x, base.width / 2);
  }
}

TEST(Overstrike, EnclosedCharacter) {
  doc::obj::Field field;
  field.instr = "eq \\o\\ac(\xE2\x97\x8B,\xE5\xAD\x97)";
  const ParaLayout l = lay_out_objects(object_para(doc::InlineObject(field), 10.5f));
  ASSERT_EQ(l.sides().enclosures.size(), 1u);
  const Enclosure& e = l.sides().enclosures[0];
  EXPECT_NEAR(e.width, 11.025, 1e-4);
  EXPECT_NEAR(e.height, 11.025, 1e-4);
  EXPECT_EQ(e.shape, 2);  // circle
  const Cluster& c = l.clusters.at(e.cluster);
  EXPECT_NEAR(c.width, 12.075, 1e-4);
  EXPECT_LE(l.styles.at(c.style).size, 6.51f + 1e-4);
  EXPECT_NEAR(e.top, 0.34 * 10.5 + 11.025 / 2, 1e-4);

  // Enlarged: the inner text keeps its size, the circle grows.
  field.instr += " \\* enlarge";
  const ParaLayout big = lay_out_objects(object_para(doc::InlineObject(field), 10.5f));
  ASSERT_EQ(big.sides().enclosures.size(), 1u);
  EXPECT_GE(big.sides().enclosures[0].width, 14.7f - 1e-4);
  EXPECT_NEAR(big.styles.at(big.clusters.at(big.sides().enclosures[0].cluster).style).size, 10.5, 1e-4);

  // Without an enclosing symbol the texts overprint, centred in the wider.
  field.instr = "eq \\o(=,/)";
  const ParaLayout over = lay_out_objects(object_para(doc::InlineObject(field)));
  EXPECT_TRUE(over.sides().enclosures.empty());
  EXPECT_EQ(anchor_cluster(over).kind, ClusterKind::Text);
}

TEST(ListLabels, SymbolBulletsAndOrder) {
  doc::Level bullet;
  bullet.format = doc::NumFormat::Bullet;
  bullet.chr.font = "Wingdings";
  const ParaLayout l = lay_out_objects(doc::Paragraph::with_text("item", {}), 400, std::pair{std::string("\xEF\x81\xAC"), bullet});
  ASSERT_TRUE(l.label);
  ASSERT_FALSE(l.label->runs.empty());
  EXPECT_EQ(l.label->runs[0].text, "\xE2\x97\x8F");  // U+F06C drawn as U+25CF
  EXPECT_GT(l.label->width, 0);

  const ParaLayout numbered = lay_out_objects(doc::Paragraph::with_text("item", {}), 400, std::pair{std::string("12."), doc::Level{}});
  ASSERT_TRUE(numbered.label);
  std::string text;
  for (const LabelRun& run : numbered.label->runs) text += run.text;
  EXPECT_EQ(text, "12.");
  // The label's glyphs are its own: the paragraph keeps only those of its text.
  size_t glyphs = 0;
  for (const Cluster& c : l.clusters) glyphs += l.glyphs.count(c);
  EXPECT_EQ(glyphs, 4u);
  EXPECT_EQ(l.label->glyphs.size(), 1u);
}

}  // namespace
}  // namespace brivel::layout::para
