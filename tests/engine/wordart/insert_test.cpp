// Inserting WordArt through Session::run: the cleaned text, the style and
// warp checks, the box measured from its text, and where it goes.

#include "art_support.h"
#include "doc/graphics/text_effects.h"
#include "engine/cmd/wordart/wordart.h"
#include "engine/undo.h"
#include "fonts/shape.h"
#include "fonts/word.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using cmd_test::outcome;
using cmd_test::params;
using cmd_test::real_session;

struct Art {
  uint32_t story = 0;
  const doc::obj::Shape* shape = nullptr;
  std::string text;
};

// The WordArt whose story the command answered, found in the body.
Art inserted(const Session& s, const json::Value& result) {
  Art art;
  art.story = static_cast<uint32_t>(*result.get("story")->as_u64());
  for (const doc::Path& path : s.doc.para_paths(doc::StoryRef::body())) {
    for (const doc::InlineObject& o : s.doc.para(doc::StoryRef::body(), path)->objects) {
      const auto* shape = std::get_if<doc::obj::Shape>(&o.value);
      if (shape && shape->story == art.story) art.shape = shape;
    }
  }
  art.text = s.doc.plain_text(doc::StoryRef::part(art.story));
  return art;
}

Art insert(Session& s, std::string_view p) {
  auto r = s.run("insert.wordArt", params(p));
  EXPECT_TRUE(r) << p << ": " << r.error().to_string();
  if (!r) return {};
  Art art = inserted(s, *r);
  EXPECT_TRUE(art.shape) << p;
  return art;
}

// The face the box is measured in: the default character font, bold.
std::string measuring_font(const Session& s) {
  const auto& font = s.doc.styles->default_chr.font;
  return font ? std::string(*font) : s.doc.settings.minor_font;
}

TEST(InsertWordArt, DefaultsMakeAFloatingCentredBoxOfSolidText) {
  auto s = real_session({"ab"});
  cmd_test::select(s, 0, 1, 0, 1);
  const size_t steps = s.undo_stack.size();
  EXPECT_EQ(outcome(s, "insert.wordArt"), R"({"story":1})");
  const Art art = inserted(s, params(R"({"story":1})"));
  ASSERT_TRUE(art.shape);
  EXPECT_EQ(art.text, "Your text here");
  EXPECT_EQ(art_test::para_of(s, doc::StoryRef::body()).text, "a\xEF\xBF\xBC" "b");

  const doc::obj::Shape& shape = *art.shape;
  EXPECT_EQ(shape.kind, doc::ShapeKind::TextBox);
  EXPECT_FALSE(shape.fill);
  EXPECT_FALSE(shape.stroke);
  EXPECT_EQ(shape.stroke_width, 0);
  EXPECT_FALSE(shape.extra.warp);
  EXPECT_TRUE(shape.extra.is_empty());
  EXPECT_TRUE(shape.effects.is_empty());
  EXPECT_EQ(shape.h, 55.8F);
  const double measured = cmd::wordart::text_width("Your text here", measuring_font(s), 36);
  EXPECT_GT(measured, 0);
  EXPECT_EQ(shape.w, std::min(468.0F, std::max(72.0F, static_cast<float>(measured + 24))));
  const doc::Float& f = shape.float_;
  EXPECT_EQ(f.wrap, doc::Wrap::InFrontOfText);
  EXPECT_EQ(f.h_rel, doc::Anchor::Margin);
  EXPECT_EQ(f.v_rel, doc::Anchor::Paragraph);
  EXPECT_EQ(f.h_align, doc::FloatAlign::Center);
  EXPECT_FALSE(f.v_align);
  EXPECT_EQ(f.x, 0);
  EXPECT_EQ(f.y, 0);
  EXPECT_EQ(f.rot, 0);

  // One run of 36 pt bold text in the style's effects; the mark the same.
  const doc::Paragraph& para = art_test::para_of(s, doc::StoryRef::part(art.story));
  ASSERT_EQ(para.runs.size(), 1U);
  doc::CharProps want;
  want.size = 36;
  want.bold = true;
  want.text_effects = *doc::wordart::art_style("solid", s.doc.settings.theme_colors);
  EXPECT_EQ(*para.runs[0].props, want);
  EXPECT_EQ(*para.mark, want);
  EXPECT_EQ(para.props->align, doc::Align::Center);

  // The selection spans the new text; one undo step.
  EXPECT_EQ(s.sel.anchor, (doc::Pos{doc::StoryRef::part(1), doc::Path{0}, 0}));
  EXPECT_EQ(s.sel.focus, (doc::Pos{doc::StoryRef::part(1), doc::Path{0}, 14}));
  EXPECT_EQ(s.undo_stack.size(), steps + 1);
  EXPECT_EQ(s.undo_stack.back()->label, "WordArt");
}

TEST(InsertWordArt, TheTextIsCleanedAndCut) {
  std::string long_text;
  for (int i = 0; i < 1500; ++i) long_text += "\xC3\xA9";  // é: characters are counted, not bytes
  const std::string long_json = R"({"text":")" + long_text + R"("})";
  struct Case {
    std::string p;
    std::string text;
  };
  const Case cases[] = {
      {R"({"text":"   "})", "Your text here"},
      {R"({"text":"\t\n"})", "Your text here"},
      {R"({"text":""})", "Your text here"},
      {R"({"text":"\u3000\u00a0"})", "Your text here"},
      {R"({"text":5})", "Your text here"},
      {R"({"text":"a\nb"})", "ab"},
      {R"({"text":" x "})", " x "},
      {R"({"text":"\u0085x\u007f\u009f\u00a0"})", "x\xC2\xA0"},
      {R"({"text":"a\ufffcb"})", "ab"},
      {long_json, long_text.substr(0, 2000)},
  };
  for (const Case& c : cases) {
    auto s = real_session({""});
    EXPECT_EQ(insert(s, c.p).text, c.text) << c.p;
  }
}

TEST(InsertWordArt, StyleThenWarpAreCheckedBeforeAnythingChanges) {
  auto s = real_session({"abc"});
  cmd_test::select(s, 0, 1, 0, 2);
  const size_t steps = s.undo_stack.size();
  struct Case {
    const char* p;
    const char* out;
  };
  const Case refused[] = {
      {R"({"style":"Solid"})", "bad parameters: unknown WordArt style `Solid`"},
      {R"({"style":"Solid","transform":"TextArchUp"})", "bad parameters: unknown WordArt style `Solid`"},
      {R"({"transform":"TextArchUp"})", "bad parameters: unknown text warp `TextArchUp`"},
      {R"({"transform":"None"})", "bad parameters: unknown text warp `None`"},
  };
  for (const Case& c : refused) EXPECT_EQ(outcome(s, "insert.wordArt", c.p), c.out) << c.p;
  EXPECT_TRUE(s.doc.parts.empty());
  EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), "abc");
  EXPECT_EQ(s.undo_stack.size(), steps);

  // A style that is not text is the default; "none" is no warp.
  const Art solid = insert(s, R"({"style":5,"transform":"none"})");
  const doc::Paragraph& para = art_test::para_of(s, doc::StoryRef::part(solid.story));
  EXPECT_EQ(**para.runs[0].props->text_effects, *doc::wordart::art_style("solid", s.doc.settings.theme_colors));
  EXPECT_FALSE(solid.shape->extra.warp);
  // The selected "b" went; the anchor stands in its place.
  EXPECT_EQ(art_test::para_of(s, doc::StoryRef::body()).text, "a\xEF\xBF\xBC" "c");
  // Every style gives its own effects with the document's theme.
  s.doc.settings.theme_colors.resize(3);
  for (std::string_view id : doc::wordart::ART_STYLE_NAMES) {
    // Back in the body: the selection is on the new WordArt's text.
    cmd_test::select(s, 0, 0, 0, 0);
    const Art art = insert(s, R"({"text":"x","style":")" + std::string(id) + R"("})");
    const doc::Paragraph& p = art_test::para_of(s, doc::StoryRef::part(art.story));
    EXPECT_EQ(**p.runs[0].props->text_effects, *doc::wordart::art_style(id, s.doc.settings.theme_colors)) << id;
  }
}

TEST(InsertWordArt, HeightFollowsTheWarpAndWidthTheText) {
  struct Case {
    const char* p;
    float w;  // 0: whatever the text measures
    float h;  // 0: the same as w; -1: half of w
  };
  const Case cases[] = {
      {R"({"text":"WordArt"})", 0, 55.8F},
      {R"({"text":"WordArt","transform":"textCircle"})", 0, 0},
      {R"({"text":"WordArt","transform":"textArchUp"})", 0, -1},
      {R"({"text":"WordArt","transform":"textArchDown"})", 0, -1},
      {R"({"text":"WordArt","transform":"textWave1"})", 0, 89.28F},
      {R"({"text":"WordArt","transform":"textPlain"})", 0, 89.28F},
      // A short text: the box's least width, and half of it.
      {R"({"text":"i","transform":"textArchDown"})", 72, 36},
      // A text much wider than the text area: the text area.
      {R"({"text":"WordArt WordArt WordArt WordArt WordArt WordArt WordArt"})", 468, 55.8F},
  };
  for (const Case& c : cases) {
    auto s = real_session({""});
    const Art art = insert(s, c.p);
    ASSERT_TRUE(art.shape) << c.p;
    const double measured = cmd::wordart::text_width(art.text, measuring_font(s), 36);
    const float w = c.w ? c.w : static_cast<float>(measured + 24);
    EXPECT_EQ(art.shape->w, w) << c.p;
    EXPECT_EQ(art.shape->h, c.h == 0 ? w : c.h < 0 ? w * 0.5F : c.h) << c.p;
  }
}

TEST(InsertWordArt, TheFirstSectionsTextAreaBoundsTheWidth) {
  const std::string wide = R"({"text":")" + std::string(200, 'W') + R"(","transform":"textCircle"})";
  struct Case {
    float page_w, left, right, gutter;
    float w, h;
  };
  const Case cases[] = {
      {612, 72, 72, 0, 468, 468},
      {612, 50, 50, 36, 476, 476},
      // A 50 pt text area is raised to the least width.
      {194, 72, 72, 0, 72, 72},
      // A page wider than the tallest box: the height stops at 2000.
      {5000, 10, 10, 0, 4980, 2000},
  };
  for (const Case& c : cases) {
    // Two sections; the caret in the second, whose page is wide.
    auto s = real_session({"first", "second"});
    doc::SectionProps first;
    first.page_w = c.page_w;
    first.margin_left = c.left;
    first.margin_right = c.right;
    first.gutter = c.gutter;
    MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path{0}))->section = first;
    s.doc.last_section.page_w = 20000;
    cmd_test::select(s, 1, 0, 1, 0);
    const Art art = insert(s, wide);
    ASSERT_TRUE(art.shape);
    EXPECT_EQ(art.shape->w, c.w) << c.page_w;
    EXPECT_EQ(art.shape->h, c.h) << c.page_w;
  }
}

// The summed advances of a text shaped run by run in each run's direction.
double shaped_by_direction(std::string_view text, std::string_view font, bool& any_rtl) {
  const fonts::word::Resolved r = fonts::word::resolve(font, true, false);
  double units = 0;
  for (const auto& [range, rtl] : fonts::direction_runs(text)) {
    any_rtl = any_rtl || rtl;
    const std::string_view run = text.substr(range.first, range.second - range.first);
    for (const fonts::ShapedGlyph& g : fonts::shape_run(*r.face, run, {}, fonts::same_char, rtl)) units += g.x_advance;
  }
  return units * 36 / std::max(r.face->units_per_em, 1.0);
}

TEST(InsertWordArt, MeasuredInTheDefaultFontBoldAndRightToLeftWhereNeeded) {
  // Hebrew, and Arabic beside Latin: right-to-left runs shaped as such.
  for (std::string_view text : {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D",
                                "Art \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 1"}) {
    auto s = real_session({""});
    s.doc.styles.make_mut().default_chr.font = std::string("DejaVu Sans");
    const Art art = insert(s, R"({"text":")" + std::string(text) + R"("})");
    bool any_rtl = false;
    const double width = shaped_by_direction(text, "DejaVu Sans", any_rtl);
    EXPECT_TRUE(any_rtl);
    EXPECT_GT(width, 0);
    EXPECT_EQ(art.shape->w, std::max(72.0F, static_cast<float>(width + 24))) << text;
  }
  // Without a default character font, the theme's minor font.
  auto s = real_session({""});
  s.doc.styles.make_mut().default_chr.font.reset();
  s.doc.settings.minor_font = "JetBrains Mono";
  const Art art = insert(s, R"({"text":"Minor font"})");
  EXPECT_EQ(art.shape->w, static_cast<float>(cmd::wordart::text_width("Minor font", "JetBrains Mono", 36) + 24));
  EXPECT_NE(cmd::wordart::text_width("Minor font", "JetBrains Mono", 36),
            cmd::wordart::text_width("Minor font", "Source Serif 4", 36));
}

TEST(InsertWordArt, TheAnchorTakesTheFormattingTypedThereBeforeTheSelectionGoes) {
  auto s = real_session({"ab"});
  doc::CharProps italic;
  italic.italic = true;
  MUST(s.doc.insert_text(doc::Pos::body(0, 2), "CD", italic));
  cmd_test::select(s, 0, 2, 0, 4);
  insert(s, R"({"text":"x"})");
  const doc::Paragraph& body = art_test::para_of(s, doc::StoryRef::body());
  EXPECT_EQ(body.text, "ab\xEF\xBF\xBC");
  ASSERT_EQ(body.runs.size(), 2U);
  EXPECT_EQ(body.runs[1].props->italic, true);
}

}  // namespace
}  // namespace brivel::engine
