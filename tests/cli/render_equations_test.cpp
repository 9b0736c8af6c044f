// `render` of documents with equations: pixels probed where a fraction bar,
// a radical's sign and rule and an equation number must stand, and where
// nothing may. Where things stand comes from laying the same document out
// in this process with the same fonts; what is drawn there comes only from
// the PNG the command wrote.

#include "cli_support.h"

#include "layout/display/page_display.h"
#include "layout/math/math_layout.h"
#include "layout/page/layout_pass.h"
#include "layout/page/placed.h"

#include "doc/document/document.h"
#include "fonts/face.h"
#include "json/codec.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brivel::cli::render_equations_test {
namespace {

namespace display = layout::display;
namespace math = layout::math;
namespace page = layout::page;

// Pixels per point of the renders below: fine enough that a 0.4 pt rule
// covers whole pixels.
constexpr float SCALE = 4;

std::string layout_data(std::string_view name) {
  return std::string(BRIVEL_TEST_DATA) + "/../../layout/data/" + std::string(name);
}

doc::Document load(const std::string& path) {
  auto document = json::from_text<doc::Document>(::brivel::test::read_file(path));
  EXPECT_TRUE(document) << path;
  return document ? std::move(*document) : doc::Document{};
}

using Image = support::RenderedPage;

Image rendered(const std::string& input, int page_number) { return support::render_page(input, page_number, SCALE); }

// One equation as placed on its page: its layout and the page point of its
// origin (left end of its baseline).
struct PlacedEquation {
  const math::MathLayout* eq = nullptr;
  float x = 0;
  float baseline = 0;
};

// The display equation of body paragraph `block` on page `index`, found
// where its first item is drawn in the page's display list.
std::optional<PlacedEquation> display_equation(const doc::Document& d, const page::DocLayout& laid, size_t index,
                                               size_t block) {
  const page::Page& p = laid.pages.at(index);
  const display::PageDisplay shown = display::page_display_by_item(d, p, display::DisplayOptions::raster());
  for (size_t i = 0; i < p.items.size(); ++i) {
    const auto* lines = std::get_if<page::Lines>(&p.items[i].item);
    if (!lines || !lines->layout || lines->layout->sides().equations.empty() || lines->path != doc::Path::top(uint32_t(block))) continue;
    const math::MathLayout& eq = *lines->layout->sides().equations[0].second;
    for (size_t k = shown.body[i].begin; k < shown.body[i].end; ++k) {
      const auto* run = std::get_if<display::draw::Glyphs>(&shown.draws[k].value);
      const auto* first = eq.items.empty() ? nullptr : std::get_if<math::Glyphs>(&eq.items[0].value);
      if (!run || !first || run->glyphs.empty() || first->glyphs.empty()) continue;
      return PlacedEquation{&eq, run->glyphs[0].x - first->glyphs[0].x, run->glyphs[0].y + first->glyphs[0].y};
    }
  }
  return std::nullopt;
}

template <typename T>
std::vector<const T*> items_of(const math::MathLayout& eq) {
  std::vector<const T*> out;
  for (const math::MItem& item : eq.items)
    if (const auto* v = std::get_if<T>(&item.value)) out.push_back(v);
  return out;
}

float advance(const math::Glyphs& run, uint32_t glyph) {
  const fonts::FontFace& face = *run.face;
  return static_cast<float>(face.advance(glyph)) * run.size / static_cast<float>(face.units_per_em);
}

TEST(CliRenderEquations, FractionBarAndRadicalSignAreInkedAndTheirSurroundingsBlank) {
  const std::string input = layout_data("equations.json");
  const doc::Document d = load(input);
  page::LayoutCache cache;
  const page::DocLayout laid = page::layout(d, cache, {});
  ASSERT_FALSE(laid.pages.empty());
  const Image image = rendered(input, 1);
  ASSERT_EQ(image.w, 612 * 4u);
  ASSERT_EQ(image.h, 792 * 4u);
  const geom::Rect& body = laid.pages[0].body;

  // Block 1 is the lone fraction 1/2: one bar, a numerator above it.
  const auto fraction = display_equation(d, laid, 0, 1);
  ASSERT_TRUE(fraction);
  const auto bars = items_of<math::Fill>(*fraction->eq);
  ASSERT_EQ(bars.size(), 1u);
  const math::Fill& bar = *bars[0];
  EXPECT_GE(bar.h, math::MIN_RULE);
  const float bar_top = fraction->baseline - bar.y - bar.h;
  const float bar_mid = bar_top + bar.h / 2;
  const float bar_left = fraction->x + bar.x;
  const float bar_right = bar_left + bar.w;
  for (float x = bar_left + 0.5f; x < bar_right - 0.5f; x += 0.5f)
    EXPECT_TRUE(image.ink(x, bar_mid)) << "no bar at x = " << x;
  // Nothing on the bar's row beyond its ends, out to the margins.
  EXPECT_EQ(image.marks_in(body.x - 20, bar_top, bar_left - 1, bar_top + bar.h), 0u);
  EXPECT_EQ(image.marks_in(bar_right + 1, bar_top, body.x + body.w + 20, bar_top + bar.h), 0u);
  // Nothing in the clearance between the bar and the numerator's baseline.
  float numerator_baseline = bar_top;
  for (const math::Glyphs* run : items_of<math::Glyphs>(*fraction->eq))
    for (const math::GlyphPos& g : run->glyphs)
      if (fraction->baseline - g.y < bar_top) numerator_baseline = std::min(numerator_baseline, fraction->baseline - g.y);
  ASSERT_LT(numerator_baseline, bar_top - 1);
  const float gap_mid = (numerator_baseline + bar_top) / 2;
  EXPECT_EQ(image.ink_in(bar_left, gap_mid - 0.1f, bar_right, gap_mid + 0.1f), 0u);

  // Block 2 is the lone radical √x: the sign's glyph, then its rule.
  const auto radical = display_equation(d, laid, 0, 2);
  ASSERT_TRUE(radical);
  const auto runs = items_of<math::Glyphs>(*radical->eq);
  const auto rules = items_of<math::Fill>(*radical->eq);
  ASSERT_FALSE(runs.empty());
  ASSERT_EQ(rules.size(), 1u);
  const math::Glyphs& sign = *runs[0];
  ASSERT_EQ(sign.glyphs.size(), 1u);
  const math::Fill& rule = *rules[0];
  const float sign_left = radical->x + sign.glyphs[0].x;
  const float sign_right = sign_left + advance(sign, sign.glyphs[0].id);
  const float rule_top = radical->baseline - rule.y - rule.h;
  // The sign's ink lies between the rule and the baseline's descent.
  EXPECT_GT(image.ink_in(sign_left, rule_top, sign_right, radical->baseline + 0.3f * sign.size), 20u);
  for (float x = radical->x + rule.x + 0.5f; x < radical->x + rule.x + rule.w - 0.5f; x += 0.5f)
    EXPECT_TRUE(image.ink(x, rule_top + rule.h / 2)) << "no rule at x = " << x;
  // Blank left of the sign and just above the rule.
  EXPECT_EQ(image.marks_in(body.x, rule_top, sign_left - 1, radical->baseline), 0u);
  EXPECT_EQ(image.marks_in(radical->x + rule.x, rule_top - 2, radical->x + rule.x + rule.w, rule_top - 1), 0u);

  // Between the two equations' lines nothing is drawn.
  const float fraction_bottom = fraction->baseline + fraction->eq->descent;
  const float radical_top = radical->baseline - radical->eq->ascent;
  ASSERT_LT(fraction_bottom + 1, radical_top);
  EXPECT_EQ(image.marks_in(body.x, fraction_bottom + 0.5f, body.x + body.w, radical_top - 0.5f), 0u);
}

TEST(CliRenderEquations, TheAnchorColourReachesGlyphsAndRules) {
  const std::string input = layout_data("equations.json");
  const doc::Document d = load(input);
  size_t coloured = d.body.size();
  for (size_t i = 0; i < d.body.size(); ++i) {
    const doc::Paragraph* p = d.body[i]->para();
    if (p && !p->objects.empty() && p->text == "\xEF\xBF\xBC" && p->objects[0].as<doc::obj::Equation>() &&
        p->objects[0].as<doc::obj::Equation>()->linear == "√(a/b)")
      coloured = i;
  }
  ASSERT_LT(coloured, d.body.size());
  page::LayoutCache cache;
  const page::DocLayout laid = page::layout(d, cache, {});
  const auto placed = display_equation(d, laid, 0, coloured);
  ASSERT_TRUE(placed);
  const Image image = rendered(input, 1);
  ASSERT_GT(image.w, 0u);
  // The reddest pixel of each rule (the radical's and the fraction's) is the
  // anchor's 200, 0, 0.
  const auto rules = items_of<math::Fill>(*placed->eq);
  ASSERT_EQ(rules.size(), 2u);
  for (const math::Fill* rule : rules) {
    const float top = placed->baseline - rule->y - rule->h;
    int best = -1000;
    const uint8_t* reddest = nullptr;
    for (float y = top; y < top + rule->h; y += 1 / SCALE)
      for (float x = placed->x + rule->x + 0.5f; x < placed->x + rule->x + rule->w - 0.5f; x += 1 / SCALE) {
        const uint8_t* p = image.at(x, y);
        if (int score = p[0] - p[1] - p[2]; score > best) best = score, reddest = p;
      }
    ASSERT_NE(reddest, nullptr);
    EXPECT_NEAR(reddest[0], 200, 12);
    EXPECT_LE(reddest[1], 25);
    EXPECT_LE(reddest[2], 25);
  }
}

TEST(CliRenderEquations, SecondPageShowsItsEquationNumberAtTheRightMargin) {
  const std::string input = layout_data("numbered-equations.json");
  const doc::Document d = load(input);
  page::LayoutCache cache;
  const page::DocLayout laid = page::layout(d, cache, {});
  ASSERT_GE(laid.pages.size(), 2u);
  // The first numbered equation stands on the second page.
  std::optional<PlacedEquation> placed;
  for (size_t block = 0; block < d.body.size() && !placed; ++block) {
    const doc::Paragraph* p = d.body[block]->para();
    if (p && !p->objects.empty()) placed = display_equation(d, laid, 1, block);
  }
  ASSERT_TRUE(placed);
  const geom::Rect& body = laid.pages[1].body;
  // The number is the glyphs right of the line's middle: "(", "1", ")".
  std::string number;
  float number_left = body.x + body.w;
  float number_right = 0;
  float equation_right = 0;
  float size = 0;
  for (const math::Glyphs* run : items_of<math::Glyphs>(*placed->eq)) {
    for (const math::GlyphPos& g : run->glyphs) {
      const float left = placed->x + g.x;
      const float right = left + advance(*run, g.id);
      if (g.x < 0.75f * placed->eq->width) {
        equation_right = std::max(equation_right, right);
        continue;
      }
      number_left = std::min(number_left, left);
      number_right = std::max(number_right, right);
      size = run->size;
    }
    if (!run->glyphs.empty() && run->glyphs[0].x >= 0.75f * placed->eq->width) number += run->text;
  }
  EXPECT_EQ(number, "(1)");
  EXPECT_NEAR(number_right, body.x + body.w, 0.05f);

  const Image image = rendered(input, 2);
  ASSERT_EQ(image.w, 612 * 4u);
  const float top = placed->baseline - 0.75f * size;
  const float bottom = placed->baseline + 0.25f * size;
  // Ink where the number stands, in each of its three glyphs' thirds.
  const float third = (number_right - number_left) / 3;
  for (int k = 0; k < 3; ++k)
    EXPECT_GT(image.ink_in(number_left + k * third, top, number_left + (k + 1) * third, bottom), 4u) << k;
  // Nothing between the equation and its number, nor in the right margin.
  EXPECT_EQ(image.marks_in(equation_right + 1, top, number_left - 1, bottom), 0u);
  EXPECT_EQ(image.marks_in(number_right + 1, top, 612, bottom), 0u);
}

// The text poppler reads from the program's PDF of a fixture; none without
// pdftotext.
std::optional<std::string> pdf_text(const std::string& input, const std::string& tag) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) return std::nullopt;
  const std::filesystem::path dir = support::work_dir(tag);
  const std::string pdf = (dir / "out.pdf").string(), txt = (dir / "out.txt").string();
  const support::Result converted = support::call({"convert", input, pdf});
  EXPECT_EQ(converted.code, 0) << converted.err;
  if (std::system(("pdftotext " + pdf + " " + txt).c_str()) != 0) return std::string();
  std::string text = ::brivel::test::read_file(txt);
  std::filesystem::remove_all(dir);
  return text;
}

size_t count_of(std::string_view text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// Stretched signs, display variants and constructions from parts have no
// character of their own in the font: the PDF must still read back as the
// characters the equations hold, each as often as they hold it.
TEST(CliPdfEquations, MathCharactersReadBackFromThePdf) {
  const std::string input = layout_data("equations.json");
  const auto text = pdf_text(input, "eq-pdf");
  if (!text) GTEST_SKIP() << "pdftotext missing: the PDF text is not checked";
  const std::string source = ::brivel::test::read_file(input);
  // ∑, ∫ and √ in UTF-8.
  for (const std::string_view ch : {"\xE2\x88\x91", "\xE2\x88\xAB", "\xE2\x88\x9A"}) {
    ASSERT_GT(count_of(source, ch), 0u) << ch;
    EXPECT_EQ(count_of(*text, ch), count_of(source, ch)) << ch;
  }
}

TEST(CliPdfEquations, NumberedEquationsReadInOrder) {
  const auto text = pdf_text(layout_data("numbered-equations.json"), "numbered-pdf");
  if (!text) GTEST_SKIP() << "pdftotext missing: the PDF text is not checked";
  std::vector<std::string> numbers;
  for (size_t at = text->find('('); at != std::string::npos; at = text->find('(', at + 1)) {
    const size_t end = text->find(')', at);
    if (end == std::string::npos) break;
    const std::string inner = text->substr(at + 1, end - at - 1);
    if (!inner.empty() && std::all_of(inner.begin(), inner.end(), [](char c) { return std::isdigit(uint8_t(c)) || c == '.'; }))
      numbers.push_back(inner);
  }
  ASSERT_GE(numbers.size(), 3u);
  EXPECT_EQ(numbers[0], "1");
  EXPECT_EQ(numbers[1], "2");
  EXPECT_EQ(numbers[2], "3");
}

}  // namespace
}  // namespace brivel::cli::render_equations_test
