// The design commands through Session::run: themes and their fonts and
// accents, style sets, spacing presets, watermark, page colour and page
// borders, and the refusals.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/document/document.h"
#include "json/codec.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using namespace cmd_test;

doc::Style* style_of(Session& s, std::string_view id) {
  for (doc::Style& style : s.doc.styles.make_mut().styles) {
    if (style.id == id) return &style;
  }
  return nullptr;
}

std::string font_of(Session& s, std::string_view id) {
  const doc::Style* style = style_of(s, id);
  return style && style->chr.font ? *style->chr.font : "-";
}

std::string color_of(Session& s, std::string_view id) {
  const doc::Style* style = style_of(s, id);
  if (!style || !style->chr.color || style->chr.color->is_auto()) return "-";
  const doc::Rgb c = std::get<doc::Rgb>(style->chr.color->value);
  return fmt::format("{:02X}{:02X}{:02X}", c.r, c.g, c.b);
}

void add_custom(Session& s, std::string id, std::string font) {
  doc::Style style;
  style.id = id;
  style.name = id;
  style.chr.font = std::move(font);
  s.doc.styles.make_mut().styles.push_back(std::move(style));
}

TEST(Design, ThemeAppliesFontsAndAccents) {
  Session s = real_session({"a"});
  add_custom(s, "Code", "Courier New");
  add_custom(s, "Display", "Aptos Display");
  add_custom(s, "Body", "Aptos");
  add_custom(s, "Already", "Futura");
  ASSERT_EQ(outcome(s, "design.theme", R"({"name":"DARKROOM"})").substr(0, 1), "{");
  EXPECT_EQ(s.doc.settings.theme_name, "Darkroom");
  EXPECT_EQ(s.doc.settings.major_font, "Futura");
  EXPECT_EQ(s.doc.settings.minor_font, "Avenir Next");
  EXPECT_EQ(s.doc.styles->default_chr.font, std::optional<std::string>("Avenir Next"));
  EXPECT_EQ(font_of(s, "Heading1"), "Futura");
  EXPECT_EQ(font_of(s, "Heading3"), "Futura");  // a heading style with the body font
  EXPECT_EQ(font_of(s, "Display"), "Futura");
  EXPECT_EQ(font_of(s, "Body"), "Avenir Next");
  EXPECT_EQ(font_of(s, "Already"), "Futura");
  // A font of the style's own is no theme font: it survives.
  EXPECT_EQ(font_of(s, "Code"), "Courier New");
  EXPECT_EQ(color_of(s, "Heading1"), "264653");
  EXPECT_EQ(color_of(s, "Heading5"), "264653");
  EXPECT_EQ(color_of(s, "Heading6"), "595959");
  EXPECT_EQ(color_of(s, "IntenseQuote"), "264653");
  EXPECT_EQ(s.doc.settings.theme_colors[4], (doc::Rgb{0x26, 0x46, 0x53}));
  EXPECT_EQ(s.doc.settings.theme_colors[9], (doc::Rgb{0x5E, 0x54, 0x8E}));
  EXPECT_EQ(s.doc.settings.theme_colors.size(), 12u);
  const doc::Borders& quote = *style_of(s, "IntenseQuote")->para.borders;
  EXPECT_EQ(quote.top->color, (doc::Rgb{0x26, 0x46, 0x53}));

  // Then a second theme: fonts equal to the old theme fonts move on.
  ASSERT_TRUE(s.run("design.theme", params(R"({"name":"studio"})")));
  EXPECT_EQ(font_of(s, "Body"), "Georgia");
  EXPECT_EQ(font_of(s, "Code"), "Courier New");

  // Three theme colours: no slot changes.
  Session t = real_session({"a"});
  t.doc.settings.theme_colors.resize(3);
  ASSERT_TRUE(t.run("design.theme", params(R"({"name":"Gallery"})")));
  EXPECT_EQ(t.doc.settings.theme_colors.size(), 3u);
  const std::vector<doc::Rgb> defaults = doc::default_theme_colors();
  EXPECT_EQ(t.doc.settings.theme_colors, std::vector<doc::Rgb>(defaults.begin(), defaults.begin() + 3));
}

TEST(Design, ThemeFontsAndColorsAlone) {
  Session s = real_session({"a"});
  ASSERT_TRUE(s.run("design.themeFonts", params(R"({"heading":"Georgia"})")));
  EXPECT_EQ(s.doc.settings.minor_font, "Georgia");
  EXPECT_EQ(s.doc.settings.theme_name, "Craft");
  ASSERT_TRUE(s.run("design.themeColors", params(R"({"name":"Gallery"})")));
  EXPECT_EQ(color_of(s, "Heading1"), "222222");
  EXPECT_EQ(color_of(s, "Heading6"), "595959");
  EXPECT_EQ(s.doc.settings.theme_colors[5], (doc::Rgb{0xE9, 0x71, 0x32}));  // accent 2 stays
  EXPECT_EQ(s.doc.settings.minor_font, "Georgia");
}

TEST(Design, StyleSets) {
  Session s = real_session({"a"});
  s.doc.settings.theme_colors[4] = doc::Rgb{0xE9, 0x71, 0x32};
  add_custom(s, "Mine", "Aptos");
  style_of(s, "Normal")->chr.bold = true;
  ASSERT_TRUE(s.run("design.styleSet", params(R"({"name":"lines"})")));
  for (std::string_view id : {"Title", "Heading1"}) {
    const auto& borders = style_of(s, id)->para.borders;
    ASSERT_TRUE(borders) << id;
    EXPECT_EQ(borders->bottom->width, 0.75f);
    EXPECT_EQ(borders->bottom->color, (doc::Rgb{0xE9, 0x71, 0x32}));
    EXPECT_FALSE(borders->top || borders->left || borders->right || borders->between || borders->inside_v);
  }
  EXPECT_FALSE(style_of(s, "Normal")->chr.bold);  // built-in changes dropped
  EXPECT_TRUE(style_of(s, "Mine"));

  ASSERT_TRUE(s.run("design.styleSet", params(R"({"name":"shaded"})")));
  EXPECT_EQ(style_of(s, "Heading1")->para.shading, (doc::Rgb{0xE9, 0x71, 0x32}));
  EXPECT_EQ(color_of(s, "Heading1"), "FFFFFF");
  EXPECT_EQ(color_of(s, "Heading2"), "E97132");

  ASSERT_TRUE(s.run("design.styleSet", params(R"({"name":"minimalist"})")));
  EXPECT_EQ(color_of(s, "Heading1"), "E97132");
  EXPECT_EQ(color_of(s, "Title"), "404040");

  // An unknown set is refused and leaves the sheet as it is.
  style_of(s, "Normal")->chr.italic = true;
  EXPECT_EQ(outcome(s, "design.styleSet", R"({"name":"Lines"})"), "bad parameters: unknown style set `Lines`");
  EXPECT_EQ(style_of(s, "Normal")->chr.italic, std::optional<bool>(true));

  // Spacing presets live in the default paragraph properties; a style set
  // brings back the built-in ones.
  ASSERT_TRUE(s.run("design.paragraphSpacing", params(R"({"value":"double"})")));
  EXPECT_EQ(s.doc.styles->default_para.space_after, std::optional<float>(8));
  EXPECT_EQ(s.doc.styles->default_para.line_spacing->value, 2.0f);
  EXPECT_EQ(outcome(s, "design.paragraphSpacing", R"({"value":"Open"})"),
            "bad parameters: unknown paragraph spacing `Open`");
  EXPECT_EQ(s.doc.styles->default_para.line_spacing->value, 2.0f);
  ASSERT_TRUE(s.run("design.styleSet", params(R"({"name":"default"})")));
  EXPECT_EQ(s.doc.styles->default_para, doc::StyleSheet::builtin().default_para);
}

TEST(Design, WatermarkPageColourAndBorders) {
  Session s = real_session({"a"});
  ASSERT_TRUE(s.run("design.watermark", params("{}")));
  EXPECT_EQ(s.doc.settings.watermark, doc::Watermark{});
  ASSERT_TRUE(s.run("design.watermark", params(R"({"text":")" + std::string(250, 'w') +
                                               R"(","diagonal":false,"color":"#ff0000","remove":false})")));
  EXPECT_EQ(s.doc.settings.watermark->text, std::string(200, 'w'));
  EXPECT_FALSE(s.doc.settings.watermark->diagonal);
  EXPECT_EQ(s.doc.settings.watermark->color, (doc::Rgb{255, 0, 0}));
  ASSERT_TRUE(s.run("design.watermark", params(R"({"remove":true})")));
  EXPECT_FALSE(s.doc.settings.watermark);

  ASSERT_TRUE(s.run("design.pageColor", params(R"({"color":"00ff00"})")));
  EXPECT_EQ(s.doc.settings.page_color, (doc::Rgb{0, 255, 0}));
  ASSERT_TRUE(s.run("design.pageColor", params(R"({"color":"green"})")));
  EXPECT_FALSE(s.doc.settings.page_color);

  const std::pair<const char*, float> widths[] = {{"{}", 1}, {R"({"width":20})", 6}, {R"({"width":0.1})", 0.25f}};
  for (const auto& [p, width] : widths) {
    ASSERT_TRUE(s.run("design.pageBorders", params(p)));
    const auto& b = s.doc.last_section.page_borders;
    ASSERT_TRUE(b && b->top && b->right) << p;
    EXPECT_EQ(b->left->width, width) << p;
    EXPECT_EQ(b->left->space, 24.0f);
    EXPECT_FALSE(b->between);
    // The 24 pt count from the paper's edge, whatever the section had.
    EXPECT_EQ(s.doc.last_section.page_border_offset, doc::PageBorderOffset::Page) << p;
  }
  ASSERT_TRUE(s.run("design.pageBorders", params(R"({"kind":"none","sides":{"top":{}}})")));
  EXPECT_TRUE(s.doc.last_section.page_borders->top);
  EXPECT_FALSE(s.doc.last_section.page_borders->left);
  ASSERT_TRUE(s.run("design.pageBorders", params(R"({"sides":{"top":null}})")));
  EXPECT_FALSE(s.doc.last_section.page_borders);
  EXPECT_EQ(outcome(s, "design.pageBorders", R"({"applyTo":"page"})"), "bad parameters: unknown `applyTo` `page`");
  EXPECT_FALSE(s.doc.last_section.page_borders);
  EXPECT_EQ(outcome(s, "design.pageBorders", R"({"sides":3})"), "bad parameters: `sides` is an object");
}

TEST(Design, RefusalsAndTheList) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"design.theme", "{}", "bad parameters: `name` (string) is required"},
      {"design.theme", R"({"name":"Nope"})", "bad parameters: unknown theme `Nope`"},
      {"design.themeFonts", R"({"heading":1})", "bad parameters: `heading` (string) is required"},
      {"design.themeColors", "{}", "bad parameters: `name` (string) is required"},
      {"design.themeColors", R"({"name":"x"})", "bad parameters: unknown colours `x`"},
      {"design.styleSet", "{}", "bad parameters: `name` (string) is required"},
      {"design.paragraphSpacing", "{}", "bad parameters: `value` (string) is required"},
      {"design.themes", "{}", R"(["Craft","Studio","Gallery","Atelier","Darkroom","Sketchbook"])"},
  };
  for (const auto& [id, p, want] : cases) {
    Session s = real_session({"a"});
    const std::string before = json::to_compact(s.doc);
    EXPECT_EQ(outcome(s, id, p), want) << id << " " << p;
    EXPECT_TRUE(json::to_compact(s.doc) == before) << id;
    EXPECT_TRUE(s.undo_stack.empty()) << id;
  }
}

// "Set as Default" only answers on the status line: the document, the undo
// history and the selection stay as they were.
TEST(Design, SetDefaultOnlySetsTheStatus) {
  Session s = real_session({"ab", "c"});
  select(s, 0, 1, 1, 0);
  ASSERT_TRUE(s.run("design.watermark", params(R"({"text":"MINE"})")));
  const std::string before = json::to_compact(s.doc);
  const size_t steps = s.undo_stack.size();
  EXPECT_EQ(outcome(s, "design.setDefault"),
            R"({"anchor":{"off":1,"path":[0],"story":"body"},"focus":{"off":0,"path":[1],"story":"body"}})");
  EXPECT_EQ(s.last_error, "These settings will be used for new documents.");
  EXPECT_TRUE(json::to_compact(s.doc) == before);
  EXPECT_EQ(s.undo_stack.size(), steps);
}

TEST(Design, UndoGivesTheJsonBack) {
  const char* calls[][2] = {
      {"design.theme", R"({"name":"Darkroom"})"}, {"design.themeFonts", R"({"heading":"Georgia"})"},
      {"design.themeColors", R"({"name":"Studio"})"}, {"design.styleSet", R"({"name":"basic"})"},
      {"design.paragraphSpacing", R"({"value":"relaxed"})"}, {"design.watermark", "{}"},
      {"design.pageColor", R"({"color":"FFEEDD"})"}, {"design.pageBorders", R"({"applyTo":"document"})"},
  };
  for (const auto& call : calls) {
    Session s = real_session({"a", "b"});
    const std::string before = json::to_compact(s.doc);
    ASSERT_TRUE(s.run(call[0], params(call[1]))) << call[0];
    EXPECT_TRUE(json::to_compact(s.doc) != before) << call[0];
    ASSERT_TRUE(s.run("edit.undo", params("{}")));
    EXPECT_TRUE(json::to_compact(s.doc) == before) << call[0];
  }
}

}  // namespace
}  // namespace brivel::engine
