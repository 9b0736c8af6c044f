// Equations laid out on pages reach the pages' display lists whole: every
// glyph, rule and line of each laid-out equation, moved to where its line
// stands, in the anchor's colour; and numbered display equations show one
// running number through the document, flush with the right margin.
// Laid out with the compiled-in faces (no math table), as the other display
// tests of this binary are.

#include "layout/display/page_display.h"
#include "layout/math/math_layout.h"
#include "layout/page/layout_cache.h"
#include "layout/page/layout_pass.h"
#include "layout/page/placed.h"

#include "doc/document/document.h"
#include "fonts/face.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace brivel::layout::display::equation_draws_test {
namespace {

const bool NO_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

constexpr float EPS = 1e-3f;

doc::Document load(const std::string& name) {
  std::ifstream in(std::string(BRIVEL_TEST_DATA) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  auto document = json::from_text<doc::Document>(text.str());
  EXPECT_TRUE(document) << name << ": " << document.error().message();
  return document ? std::move(*document) : doc::Document{};
}

// The items drawn without editing aids, in drawing order.
void drawn_items(std::span<const math::MItem> items, std::vector<const math::MItem*>& out) {
  for (const math::MItem& item : items)
    if (!std::holds_alternative<math::Hint>(item.value)) out.push_back(&item);
}

// The offset (page x, page baseline) at which `draw` shows `item`, when it
// is the same kind of thing in the same colour.
std::optional<std::pair<float, float>> offset_of(const math::MItem& item, const Draw& d) {
  if (const auto* g = std::get_if<math::Glyphs>(&item.value)) {
    const auto* run = std::get_if<draw::Glyphs>(&d.value);
    if (!run || run->glyphs.size() != g->glyphs.size() || run->color != g->color || g->glyphs.empty())
      return std::nullopt;
    return std::pair{run->glyphs[0].x - g->glyphs[0].x, run->glyphs[0].y + g->glyphs[0].y};
  }
  if (const auto* f = std::get_if<math::Fill>(&item.value)) {
    const auto* rect = std::get_if<draw::FillRect>(&d.value);
    if (!rect || rect->color != f->color) return std::nullopt;
    return std::pair{rect->rect.x - f->x, rect->rect.y + f->y + f->h};
  }
  if (const auto* s = std::get_if<math::Stroke>(&item.value)) {
    const auto* line = std::get_if<draw::Line>(&d.value);
    if (!line || line->color != s->color) return std::nullopt;
    return std::pair{line->x1 - s->x0, line->y1 + s->y0};
  }
  return std::nullopt;
}

// Whether `draw` is `item` moved by (x, y), every glyph and corner.
bool same_at(const math::MItem& item, const Draw& d, float x, float y) {
  const auto near = [](float a, float b) { return std::fabs(a - b) <= EPS; };
  if (const auto* g = std::get_if<math::Glyphs>(&item.value)) {
    const auto& run = std::get<draw::Glyphs>(d.value);
    if (run.size != g->size || run.face != g->face.get()) return false;
    for (size_t i = 0; i < g->glyphs.size(); ++i) {
      const math::GlyphPos& want = g->glyphs[i];
      const GlyphAt& got = run.glyphs[i];
      if (got.id != want.id || !near(got.x, x + want.x) || !near(got.y, y - want.y)) return false;
    }
    return true;
  }
  if (const auto* f = std::get_if<math::Fill>(&item.value)) {
    const geom::Rect& r = std::get<draw::FillRect>(d.value).rect;
    return near(r.x, x + f->x) && near(r.y, y - f->y - f->h) && near(r.w, f->w) && near(r.h, f->h);
  }
  const auto& s = std::get<math::Stroke>(item.value);
  const auto& line = std::get<draw::Line>(d.value);
  return near(line.x2, x + s.x1) && near(line.y2, y - s.y1) && near(line.width, s.thickness);
}

// Where in draws[begin, end) the equation's items are drawn one after the
// other, and the offset they are drawn at.
struct Found {
  size_t at = 0;
  float x = 0;
  float y = 0;
};
std::optional<Found> find_equation(const math::MathLayout& eq, const DrawList& draws, size_t begin, size_t end) {
  std::vector<const math::MItem*> items;
  drawn_items(eq.items, items);
  if (items.empty()) return std::nullopt;
  for (size_t at = begin; at + items.size() <= end; ++at) {
    const auto offset = offset_of(*items[0], draws[at]);
    if (!offset) continue;
    bool all = true;
    for (size_t i = 0; i < items.size() && all; ++i)
      all = offset_of(*items[i], draws[at + i]) && same_at(*items[i], draws[at + i], offset->first, offset->second);
    if (all) return Found{at, offset->first, offset->second};
  }
  return std::nullopt;
}

struct Piece {
  size_t page = 0;
  const page::Lines* lines = nullptr;
  DrawRange range;
};

// Every body paragraph piece holding an equation, with its draws.
std::vector<std::pair<Piece, PageDisplay>> pieces_with_equations(const doc::Document& d,
                                                                  const page::DocLayout& laid) {
  std::vector<std::pair<Piece, PageDisplay>> out;
  for (size_t n = 0; n < laid.pages.size(); ++n) {
    const page::Page& p = laid.pages[n];
    const PageDisplay shown = page_display_by_item(d, p, DisplayOptions::raster());
    for (size_t i = 0; i < p.items.size(); ++i) {
      const auto* lines = std::get_if<page::Lines>(&p.items[i].item);
      if (!lines || !lines->layout || lines->layout->sides().equations.empty()) continue;
      out.push_back({Piece{n, lines, shown.body[i]}, shown});
    }
  }
  return out;
}

TEST(EquationDraws, EveryItemIsDrawnWhereItsLineStands) {
  ASSERT_TRUE(NO_SYSTEM_FONTS);
  const doc::Document d = load("equations.json");
  page::LayoutCache cache;
  const page::DocLayout laid = page::layout(d, cache, {});
  ASSERT_GE(laid.pages.size(), 1u);

  size_t equations = 0;
  for (const auto& block : d.body)
    if (const doc::Paragraph* p = block->para()) equations += p->objects.size();

  const doc::Rgb red{200, 0, 0};
  const doc::Rgb black{0, 0, 0};
  size_t drawn = 0;
  size_t rules = 0;
  float thinnest = 1000;
  bool saw_red = false;
  for (const auto& [placed, shown] : pieces_with_equations(d, laid)) {
    const para::ParaLayout& layout = *placed.lines->layout;
    const bool display = !layout.sides().displays.empty();
    for (const auto& [object, eq] : layout.sides().equations) {
      SCOPED_TRACE("page " + std::to_string(placed.page + 1) + ", object " + std::to_string(object));
      const auto found = find_equation(*eq, shown.draws, placed.range.begin, placed.range.end);
      ASSERT_TRUE(found) << "the equation's items are not drawn in order at one offset";
      ++drawn;
      const geom::Rect& body = laid.pages[placed.page].body;
      // A display equation is its paragraph's only drawing, centred in the
      // text column; an inline one stands inside the column.
      if (display) {
        EXPECT_EQ(found->at, placed.range.begin);
        EXPECT_NEAR(found->x + eq->width / 2, body.x + body.w / 2, 0.01f);
      }
      EXPECT_GE(found->x, body.x - EPS);
      EXPECT_LE(found->x + eq->width, body.x + body.w + EPS);
      // Every rule and line is drawn at least 0.4 pt thick, and everything
      // takes the anchor's colour.
      std::vector<const math::MItem*> items;
      drawn_items(eq->items, items);
      const bool coloured = std::ranges::any_of(items, [&](const math::MItem* item) {
        const auto* g = std::get_if<math::Glyphs>(&item->value);
        return g && g->color == red;
      });
      saw_red = saw_red || coloured;
      for (size_t i = 0; i < items.size(); ++i) {
        const Draw& got = shown.draws[found->at + i];
        if (const auto* rect = std::get_if<draw::FillRect>(&got.value)) {
          EXPECT_GE(rect->rect.h, math::MIN_RULE - EPS);
          thinnest = std::min(thinnest, rect->rect.h);
          EXPECT_EQ(rect->color, coloured ? red : black);
          ++rules;
        } else if (const auto* line = std::get_if<draw::Line>(&got.value)) {
          EXPECT_GE(line->width, math::MIN_RULE - EPS);
          EXPECT_EQ(line->color, coloured ? red : black);
          ++rules;
        } else {
          EXPECT_EQ(std::get<draw::Glyphs>(got.value).color, coloured ? red : black);
        }
      }
    }
  }
  // No equation is lost between pages, and the fixture's bars, radicals and
  // boxes gave rules to look at.
  EXPECT_EQ(drawn, equations);
  EXPECT_GT(rules, 0u);
  EXPECT_TRUE(saw_red);
  // The 4 pt fraction's rule would be thinner: it is drawn at the minimum.
  EXPECT_NEAR(thinnest, math::MIN_RULE, EPS);
}

// The text of the glyph runs drawn right of the column's middle on each
// line of display equations, page by page: the equation numbers.
struct Number {
  size_t page = 0;
  std::string text;
  float right = 0;
};

std::vector<Number> drawn_numbers(const doc::Document& d, const page::DocLayout& laid) {
  std::vector<Number> out;
  for (const auto& [placed, shown] : pieces_with_equations(d, laid)) {
    if (placed.lines->layout->sides().displays.empty()) continue;
    const geom::Rect& body = laid.pages[placed.page].body;
    // Runs by baseline, in drawing order within a line.
    std::vector<std::pair<float, Number>> lines;
    for (size_t i = placed.range.begin; i < placed.range.end; ++i) {
      const auto* run = std::get_if<draw::Glyphs>(&shown.draws[i].value);
      if (!run || run->glyphs.empty() || run->glyphs[0].x < body.x + 0.75f * body.w) continue;
      const float y = run->glyphs[0].y;
      auto line = std::ranges::find_if(lines, [&](const auto& l) { return std::fabs(l.first - y) < 0.01f; });
      if (line == lines.end()) line = lines.insert(lines.end(), {y, Number{placed.page, "", 0}});
      line->second.text += run->text;
      const GlyphAt& last = run->glyphs.back();
      const fonts::FontFace& face = *run->face;
      const float advance = static_cast<float>(face.advance(last.id)) * run->size / static_cast<float>(face.units_per_em);
      line->second.right = std::max(line->second.right, last.x + advance);
    }
    std::ranges::sort(lines, {}, [](const auto& l) { return l.first; });
    for (auto& [y, number] : lines) out.push_back(std::move(number));
  }
  return out;
}

TEST(EquationDraws, NumbersRunOneTwoThreeAcrossPagesAtTheRightMargin) {
  ASSERT_TRUE(NO_SYSTEM_FONTS);
  const doc::Document d = load("numbered-equations.json");
  page::LayoutCache cache;
  const page::DocLayout laid = page::layout(d, cache, {});
  const std::vector<Number> numbers = drawn_numbers(d, laid);

  // The third equation has two numbered rows; the fifth writes its own
  // number, which still takes a turn of the counter.
  std::vector<std::string> texts;
  for (const Number& n : numbers) texts.push_back(n.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"(1)", "(2)", "(3)", "(4)", "(5)", "(5.1)", "(7)"}));
  ASSERT_FALSE(numbers.empty());
  EXPECT_LT(numbers.front().page, numbers.back().page);
  EXPECT_TRUE(std::ranges::is_sorted(numbers, {}, &Number::page));
  for (const Number& n : numbers) {
    const geom::Rect& body = laid.pages[n.page].body;
    EXPECT_NEAR(n.right, body.x + body.w, 0.05f) << n.text;
  }

  // Laid out again from a warm cache the numbers stay the same.
  const page::DocLayout again = page::layout(d, cache, {});
  std::vector<std::string> texts_again;
  for (const Number& n : drawn_numbers(d, again)) texts_again.push_back(n.text);
  EXPECT_EQ(texts_again, texts);
}

// The numbers an equation layout shows right of its middle, line by line.
std::vector<std::string> shown_numbers(const math::MathLayout& eq) {
  std::vector<std::pair<float, std::string>> lines;
  for (const math::MItem& item : eq.items) {
    const auto* g = std::get_if<math::Glyphs>(&item.value);
    if (!g || g->glyphs.empty() || g->glyphs[0].x < 0.75f * eq.width) continue;
    const float y = g->glyphs[0].y;
    auto line = std::ranges::find_if(lines, [&](const auto& l) { return std::fabs(l.first - y) < 0.01f; });
    if (line == lines.end()) line = lines.insert(lines.end(), {y, ""});
    line->second += g->text;
  }
  std::ranges::sort(lines, std::greater{}, [](const auto& l) { return l.first; });
  std::vector<std::string> out;
  for (auto& [y, text] : lines) out.push_back(std::move(text));
  return out;
}

TEST(EquationDraws, AParagraphShowsTheRunningNumberItStartsAt) {
  // The fixture's third equation has two numbered rows.
  ASSERT_TRUE(NO_SYSTEM_FONTS);
  const doc::Document d = load("numbered-equations.json");
  const doc::Paragraph* two_rows = nullptr;
  for (const auto& block : d.body) {
    const doc::Paragraph* p = block->para();
    if (p && page::numbered_equation_rows(*p) == 2) two_rows = p;
  }
  ASSERT_NE(two_rows, nullptr);
  struct Case {
    uint32_t running;
    std::vector<std::string> shown;
    uint32_t after;
  } cases[] = {
      {1, {"(1)", "(2)"}, 3},
      {41, {"(41)", "(42)"}, 43},
      {4294967294u, {"(4294967294)", "(4294967295)"}, 4294967295u},
      {4294967295u, {"(4294967295)", "(4294967295)"}, 4294967295u},
  };
  for (const Case& c : cases) {
    page::LayoutCache cache;
    page::LayoutOptions options;
    page::Ctx ctx;
    ctx.document = &d;
    ctx.options = &options;
    ctx.cache = &cache;
    ctx.equation_number = c.running;
    const auto laid = ctx.para_labelled(*two_rows, 400);
    ASSERT_EQ(laid->sides().equations.size(), 1u);
    EXPECT_EQ(shown_numbers(*laid->sides().equations[0].second), c.shown) << c.running;
    EXPECT_EQ(ctx.equation_number, c.after) << c.running;
  }
}

}  // namespace
}  // namespace brivel::layout::display::equation_draws_test
