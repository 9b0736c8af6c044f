// Outline view's level functions, the paragraph copy it lays out and the
// symbols in front of shown paragraphs.

#include "layout/outline/outline.h"

#include "layout/page/placed.h"
#include "layout/para/para_layout.h"

#include "doc/document/document.h"
#include "doc/text/paragraph.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace brivel::layout::outline {
namespace {

TEST(OutlineLevels, HiddenBlocksByShownLevelAndCollapsedHeadings) {
  struct Case {
    const char* name;
    uint8_t show_level;
    std::set<size_t> collapsed;
    std::vector<uint8_t> hidden;
  };
  const std::vector<uint8_t> levels{1, 10, 2, 10, 1};
  const Case cases[] = {
      {"level 1 shown", 1, {}, {0, 1, 1, 1, 0}},
      {"all shown, block 0 collapsed", 10, {0}, {0, 1, 1, 1, 0}},
      {"level 2 shown, block 2 collapsed", 2, {2}, {0, 1, 0, 1, 0}},
      {"all shown", 0, {}, {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    OutlineView view;
    view.show_level = c.show_level;
    view.collapsed = c.collapsed;
    EXPECT_EQ(hidden(levels, view), c.hidden) << c.name;
  }
}

TEST(OutlineLevels, SubtreeEndsChildrenAndIndents) {
  const std::vector<uint8_t> tree{1, 2, 10, 1};
  struct End {
    size_t at;
    size_t end;
    bool children;
  };
  // A heading's subtree runs to the next block of its level or higher;
  // body text is its own; past the end nothing.
  for (const End& e : {End{0, 3, true}, End{1, 3, true}, End{2, 3, false}, End{3, 4, false}, End{9, 9, false}}) {
    EXPECT_EQ(subtree_end(tree, e.at), e.end) << e.at;
    EXPECT_EQ(has_children(tree, e.at), e.children) << e.at;
  }
  // A heading followed by a heading of its own level has none.
  EXPECT_FALSE(has_children(std::vector<uint8_t>{2, 2}, 0));

  struct Indent {
    std::vector<uint8_t> levels;
    size_t at;
    float points;
  };
  const Indent indents_cases[] = {
      {{1, 10}, 0, 0},       {{1, 10}, 1, 21.6f},   {{3, 10}, 0, 43.2f},  {{3, 10}, 1, 64.8f},
      {{2, 10}, 1, 43.2f},   {{10}, 0, 0},          {{10, 1}, 0, 0},      {{2, 10, 10, 10}, 3, 43.2f},
      {{1, 3, 1, 10}, 3, 21.6f}, {{1}, 5, 0},
  };
  for (const Indent& c : indents_cases) {
    EXPECT_FLOAT_EQ(indent(c.levels, c.at), c.points) << c.at;
    // The walk over all blocks gives the same.
    const std::vector<float> all = indents(c.levels);
    ASSERT_EQ(all.size(), c.levels.size());
    if (c.at < all.size()) {
      EXPECT_FLOAT_EQ(all[c.at], c.points) << c.at;
    }
  }
}

TEST(OutlinePara, DropsIndentsAlwaysAndFormattingWhenPlain) {
  doc::Document d;
  const uint32_t list = d.numbering.add_list(doc::ListKind(doc::ListKind::Number));
  doc::Style heading;
  heading.id = "Listed";
  heading.name = "Listed";
  heading.para.numbering = doc::NumRef{list, 0};
  heading.para.align = doc::Align::Center;
  d.styles.make_mut().upsert(heading);

  doc::CharProps look;
  look.bold = true;
  look.size = 20;
  look.font = "Inter";
  look.hidden = true;
  look.lang = "pl-PL";
  look.link = "https://example.com";
  look.ins = 3;
  doc::Paragraph p = doc::Paragraph::with_text("Title", look);
  p.mark = look;
  p.props.make_mut().style = "Listed";
  p.props.make_mut().indent_left = 30;
  p.props.make_mut().indent_right = 10;
  p.props.make_mut().indent_first = -12;
  p.props.make_mut().indent_left_chars = 2;
  p.props.make_mut().page_break_before = true;
  p.props.make_mut().drop_cap = 3;
  p.props.make_mut().outline_level = 0;
  p.props.make_mut().shading = doc::Rgb{200, 200, 200};
  p.props.make_mut().borders = doc::Borders{};

  const doc::Paragraph kept = outline_para(d, p, false);
  EXPECT_EQ(kept.props->indent_left, 0.0f);
  EXPECT_EQ(kept.props->indent_right, 0.0f);
  EXPECT_EQ(kept.props->indent_first, 0.0f);
  EXPECT_EQ(kept.props->indent_left_chars, 0.0f);
  EXPECT_EQ(kept.props->align, doc::Align::Left);
  EXPECT_EQ(kept.props->page_break_before, false);
  EXPECT_EQ(kept.props->drop_cap, 0);
  // Formatting shown: the style, level, shading, borders and runs stay.
  EXPECT_EQ(kept.props->style, p.props->style);
  EXPECT_EQ(kept.props->outline_level, p.props->outline_level);
  EXPECT_TRUE(kept.props->shading && kept.props->borders);
  EXPECT_EQ(kept.runs, p.runs);
  EXPECT_EQ(kept.text, p.text);

  const doc::Paragraph plain = outline_para(d, p, true);
  EXPECT_FALSE(plain.props->style);
  EXPECT_EQ(plain.props->numbering, (doc::NumRef{list, 0}));  // from the style it lost
  EXPECT_FALSE(plain.props->outline_level);
  EXPECT_FALSE(plain.props->shading);
  EXPECT_FALSE(plain.props->borders);
  EXPECT_EQ(plain.props->indent_left, 0.0f);
  doc::CharProps want;
  want.hidden = true;
  want.lang = "pl-PL";
  want.link = "https://example.com";
  want.ins = 3;
  ASSERT_EQ(plain.runs.size(), 1u);
  EXPECT_EQ(plain.runs[0].props, want);
  EXPECT_EQ(plain.mark, want);

  // Its own numbering is kept over the style's.
  p.props.make_mut().numbering = doc::NumRef{0, 0};
  EXPECT_EQ(outline_para(d, p, true).props->numbering, (doc::NumRef{0, 0}));
}

TEST(OutlinePara, PlainCharactersKeepWhatIsNotFormatting) {
  doc::CharProps all;
  all.style = "Emphasis";
  all.font = "Inter";
  all.size = 30;
  all.bold = true;
  all.italic = true;
  all.color = doc::TextColor::of(doc::Rgb{1, 2, 3});
  all.highlight = doc::Highlight::Yellow;
  all.shading = doc::Rgb{9, 9, 9};
  all.spacing = 2;
  all.position = 3;
  all.hidden = false;
  all.lang = "de-DE";
  all.no_proof = true;
  all.rtl = true;
  all.cs = true;
  all.lang_bidi = "ar-SA";
  all.link = "#here";
  all.ins = 1;
  all.del = 2;
  doc::CharProps want;
  want.hidden = false;
  want.lang = "de-DE";
  want.no_proof = true;
  want.rtl = true;
  want.cs = true;
  want.lang_bidi = "ar-SA";
  want.link = "#here";
  want.ins = 1;
  want.del = 2;
  EXPECT_EQ(plain_chars(all), want);
  EXPECT_EQ(plain_chars(doc::CharProps{}), doc::CharProps{});
}

// One line 20 high whose baseline is 15 below its top and whose text ends
// at 30; the symbols are measured from it.
para::ParaLayout one_line(float end) {
  para::ParaLayout laid;
  para::Line line;
  line.top = 0;
  line.height = 20;
  line.baseline = 15;
  line.set_xs({0, end});
  laid.lines.push_back(line);
  return laid;
}

TEST(OutlineSymbols, DiscSignsWavyLineAndDot) {
  using page::Placed;
  const para::ParaLayout laid = one_line(30);
  const float x = 50, y = 100;
  const float cx = x - 10, cy = y + 15 * 0.62f;
  const doc::Rgb grey{110, 110, 110};
  const doc::Rgb white{255, 255, 255};
  const auto disc = [](const Placed& p) { return *page::item_as<page::Shape>(p); };
  const auto rule = [](const Placed& p) { return std::get<page::Rule>(p.item); };

  // A heading without children: the grey disc with a minus only.
  const auto minus = symbol_items(laid, x, y, 1, false, false);
  ASSERT_EQ(minus.size(), 2u);
  EXPECT_EQ(disc(minus[0]).kind, doc::ShapeKind::Ellipse);
  EXPECT_EQ(disc(minus[0]).fill, grey);
  EXPECT_FALSE(disc(minus[0]).stroke);
  EXPECT_EQ(disc(minus[0]).rect, (geom::Rect{cx - 4.6f, cy - 4.6f, 9.2f, 9.2f}));
  const page::Rule bar = rule(minus[1]);
  EXPECT_EQ(bar.border.style, doc::BorderStyle::Single);
  EXPECT_EQ(bar.border.width, 1.1f);
  EXPECT_EQ(bar.border.color, white);
  EXPECT_EQ(bar.x0, cx - 2.6f);
  EXPECT_EQ(bar.x1, cx + 2.6f);
  EXPECT_EQ(bar.y0, cy);
  EXPECT_EQ(bar.y1, cy);

  // With children a plus; collapsed, the wavy grey line under the first
  // line, as long as its text and at least 12.
  const auto plus = symbol_items(laid, x, y, 2, true, true);
  ASSERT_EQ(plus.size(), 4u);
  const page::Rule upright = rule(plus[2]);
  EXPECT_EQ(upright.x0, cx);
  EXPECT_EQ(upright.x1, cx);
  EXPECT_EQ(upright.y0, cy - 2.6f);
  EXPECT_EQ(upright.y1, cy + 2.6f);
  const page::Rule wave = rule(plus[3]);
  EXPECT_EQ(wave.border.style, doc::BorderStyle::Wave);
  EXPECT_EQ(wave.border.width, 0.75f);
  EXPECT_EQ(wave.border.color, grey);
  EXPECT_EQ(wave.x0, x);
  EXPECT_EQ(wave.x1, x + 30);
  EXPECT_EQ(wave.y0, y + 15 + 3);
  EXPECT_EQ(wave.y1, y + 15 + 3);
  EXPECT_EQ(rule(symbol_items(one_line(5), x, y, 2, true, true)[3]).x1, x + 12);

  // Body text: a small grey dot.
  const auto dot = symbol_items(laid, x, y, BODY_LEVEL, false, false);
  ASSERT_EQ(dot.size(), 1u);
  EXPECT_EQ(disc(dot[0]).rect, (geom::Rect{cx - 2, cy - 2, 4, 4}));
  EXPECT_EQ(disc(dot[0]).fill, grey);

  // A short first line still centres the symbol 4 × 0.62 below its top;
  // nothing for a layout without lines.
  para::ParaLayout flat = one_line(30);
  flat.lines[0].baseline = 1;
  EXPECT_EQ(disc(symbol_items(flat, x, y, BODY_LEVEL, false, false)[0]).rect.y, y + 4 * 0.62f - 2);
  EXPECT_TRUE(symbol_items(para::ParaLayout{}, x, y, 1, true, true).empty());
}

}  // namespace
}  // namespace brivel::layout::outline
