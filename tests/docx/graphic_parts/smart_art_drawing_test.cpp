// The drawing part of a SmartArt diagram: its size rules, the one text size,
// the shapes' XML (against bytes written out by hand), paints, folding, and
// the shapes of each of the eight layouts.

#include "docx/smart_art/smart_art.h"

#include "doc/document/settings.h"
#include "docx/read/diagram/diagram.h"
#include "docx/xml/writer.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace brivel::docx {
namespace {

using doc::SmartArtColors;
using doc::SmartArtItem;
using doc::SmartArtLayout;
using doc::SmartArtSpec;
using smart_art::Paint;
using smart_art::Sh;

// Fields other than layout, items and colors keep their SmartArtSpec defaults. The default Accent1
// is what the layout tests lean on when they expect accent_of(1) or tinted(1, …) without naming a
// colour, so changing it breaks those checks.
SmartArtSpec spec_of_items(SmartArtLayout layout, std::vector<SmartArtItem> items,
                           SmartArtColors colors = SmartArtColors::Accent1) {
  SmartArtSpec spec;
  spec.layout = layout;
  spec.items = std::move(items);
  spec.colors = colors;
  return spec;
}

// With every item at level 0 nothing can fold into a neighbour, so a layout test can count n nodes
// for n items.
std::vector<SmartArtItem> flat(size_t n) {
  std::vector<SmartArtItem> out;
  for (size_t k = 0; k < n; ++k) out.push_back({"T" + std::to_string(k), 0});
  return out;
}

// Exact bytes of a drawing without shapes: the declaration, the three namespaces, and a shape tree
// holding only its own group header. A change in attribute order or spacing in the writer fails
// every comparison with it.
#define EMPTY_DRAWING                                                                                       \
  GP_DECL "<dsp:drawing xmlns:dgm=\"" GP_DGM "\" xmlns:dsp=\"" GP_DSP "\" xmlns:a=\"" GP_A "\"><dsp:spTree>"   \
          "<dsp:nvGrpSpPr><dsp:cNvPr id=\"0\" name=\"\"/><dsp:cNvGrpSpPr/></dsp:nvGrpSpPr><dsp:grpSpPr/>"     \
          "</dsp:spTree></dsp:drawing>"

// The argument has to be a string literal, because the macro relies on adjacent literals being
// joined. It is the font colour and the one part that varies: "lt1" for ordinary shapes, "tx1" for
// those with dark_text.
#define STYLE_BLOCK(text)                                                                                    \
  "<dsp:style><a:lnRef idx=\"2\"><a:scrgbClr r=\"0\" g=\"0\" b=\"0\"/></a:lnRef><a:fillRef idx=\"1\">"         \
  "<a:scrgbClr r=\"0\" g=\"0\" b=\"0\"/></a:fillRef><a:effectRef idx=\"0\"><a:scrgbClr r=\"0\" g=\"0\" "       \
  "b=\"0\"/></a:effectRef><a:fontRef idx=\"minor\"><a:schemeClr val=\"" text "\"/></a:fontRef></dsp:style>"

// Sizes that cannot be laid out still have to give a complete, parseable part instead of an empty
// string. Both sides are probed: a width under 1, a negative width and a height that is not a
// number.
TEST(SmartArtDrawing, NoShapesBelowOnePointOrWithoutItems) {
  const SmartArtSpec spec = SmartArtSpec::sample(SmartArtLayout::Process);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(smart_art::drawing_xml(spec, 0.5f, 100), EMPTY_DRAWING);
  // Every ordered comparison with NaN is false, so a guard of the form "height < 1" alone would
  // let this value through into the layout arithmetic.
  EXPECT_EQ(smart_art::drawing_xml(spec, 100, nan), EMPTY_DRAWING);
  EXPECT_EQ(smart_art::drawing_xml(spec, -5, 100), EMPTY_DRAWING);
  EXPECT_EQ(smart_art::drawing_xml(spec_of_items(SmartArtLayout::Process, {}), 100, 100), EMPTY_DRAWING);
  // The theme may be empty here because no shape is left that would need a colour from it.
  EXPECT_TRUE(smart_art::smart_art_items(spec_of_items(SmartArtLayout::Process, {}), {}, 100, 100).empty());
  // Too wide is laid out at the widest.
  EXPECT_EQ(smart_art::drawing_xml(spec, 30'000, 100), smart_art::drawing_xml(spec, 20'000, 100));
  // Shows that the cap is not reached before 19,000: without this line the equality above would
  // also hold if the width were cut off much lower or ignored.
  EXPECT_NE(smart_art::drawing_xml(spec, 19'000, 100), smart_art::drawing_xml(spec, 20'000, 100));
}

TEST(SmartArtDrawing, OneShapeByteForByte) {
  // One process step of 100 × 50: a box of 100 × 45 (0.9 × the height) at
  // y 2.5, its text box inset by 6 % and 24 pt text.
  const std::string expected =
      GP_DECL "<dsp:drawing xmlns:dgm=\"" GP_DGM "\" xmlns:dsp=\"" GP_DSP "\" xmlns:a=\"" GP_A "\"><dsp:spTree>"
      "<dsp:nvGrpSpPr><dsp:cNvPr id=\"0\" name=\"\"/><dsp:cNvGrpSpPr/></dsp:nvGrpSpPr><dsp:grpSpPr/>"
      "<dsp:sp modelId=\"{5743A57A-0000-4000-8000-000000010000}\"><dsp:nvSpPr><dsp:cNvPr id=\"0\" name=\"\"/>"
      "<dsp:cNvSpPr/></dsp:nvSpPr><dsp:spPr><a:xfrm><a:off x=\"0\" y=\"31750\"/><a:ext cx=\"1270000\" "
      "cy=\"571500\"/></a:xfrm><a:prstGeom prst=\"roundRect\"><a:avLst/></a:prstGeom><a:solidFill><a:schemeClr "
      "val=\"accent1\"/></a:solidFill><a:ln w=\"12700\"><a:solidFill><a:schemeClr val=\"lt1\"/></a:solidFill>"
      "</a:ln></dsp:spPr>" STYLE_BLOCK("lt1")
      "<dsp:txBody><a:bodyPr spcFirstLastPara=\"0\" vert=\"horz\" wrap=\"square\" lIns=\"0\" tIns=\"0\" rIns=\"0\" "
      "bIns=\"0\" numCol=\"1\" spcCol=\"0\" anchor=\"ctr\" anchorCtr=\"0\"><a:noAutofit/></a:bodyPr><a:lstStyle/>"
      "<a:p><a:pPr lvl=\"0\" algn=\"ctr\"><a:buNone/></a:pPr><a:r><a:rPr lang=\"en-US\" sz=\"2400\"><a:solidFill>"
      "<a:schemeClr val=\"lt1\"/></a:solidFill></a:rPr><a:t>Go</a:t></a:r></a:p></dsp:txBody><dsp:txXfrm>"
      "<a:off x=\"76200\" y=\"66040\"/><a:ext cx=\"1117600\" cy=\"502920\"/></dsp:txXfrm></dsp:sp>"
      "</dsp:spTree></dsp:drawing>";
  // Lengths are points × 12,700 EMU, and text sizes are hundredths of a point. The box gives 100 →
  // 1270000, 45 → 571500 and 2.5 → 31750. The text box starts at 6 → 76200 and 2.5 + 2.7 = 5.2 →
  // 66040, and is 88 × 39.6, or 1117600 × 502920. Since the whole string is compared, element
  // order counts too.
  EXPECT_EQ(smart_art::drawing_xml(spec_of_items(SmartArtLayout::Process, {{"Go", 0}}), 100, 50), expected);
}

// Feeds hand-made shapes straight to shapes_xml, without a layout, so that values no layout test
// uses reach the number formatting: negative sizes, huge offsets, infinities and accents out of
// range.
TEST(SmartArtDrawing, ShapeAttributesNumbersAndIds) {
  Sh turned;
  turned.geometry = "trapezoid";
  turned.adjust = 65'000;
  // -90° becomes 270°, and 270 × 60,000 = 16,200,000, the value expected in rot.
  turned.rotation = -90;
  turned.flip_h = true;
  // Each number meets a different rule: x is -1587.5 EMU and rounds to -1588, y and the height
  // stop at 1,000,000,000 EMU, and the negative width becomes 0, as an extent may not be below
  // zero.
  turned.box = {-0.125f, 1e9f, -5, 1e9f};
  turned.fill = Paint::tinted(9, 40'000);
  turned.fill_alpha = 60'000;
  turned.line = Paint::accent_of(0);
  turned.line_width = 1.5f;
  Sh bare;
  // 0.125 pt is 1587.5 EMU exactly.
  bare.box = {std::numeric_limits<float>::quiet_NaN(), 0.125f, std::numeric_limits<float>::infinity(), 2};
  bare.line = Paint::light();
  // The paint is set on purpose: a width of 0 has to win over it and give noFill.
  bare.line_width = 0;
  bare.dark_text = true;
  const std::vector<Sh> list = {turned, bare};
  const std::string text = smart_art::shapes_xml(list);
  // The rotation is reduced into 0 … 360 before it turns into 60,000ths.
  EXPECT_NE(text.find("<a:xfrm rot=\"16200000\" flipH=\"1\"><a:off x=\"-1588\" y=\"1000000000\"/>"
                      "<a:ext cx=\"0\" cy=\"1000000000\"/></a:xfrm>"),
            std::string::npos)
      << text;
  // Accent 9 is held at accent6, and the line's accent 0 at accent1. The tint comes before the
  // alpha inside the same colour element, and 1.5 pt of line width is 19050 EMU.
  EXPECT_NE(text.find("<a:prstGeom prst=\"trapezoid\"><a:avLst><a:gd name=\"adj\" fmla=\"val 65000\"/></a:avLst>"
                      "</a:prstGeom><a:solidFill><a:schemeClr val=\"accent6\"><a:tint val=\"40000\"/><a:alpha "
                      "val=\"60000\"/></a:schemeClr></a:solidFill><a:ln w=\"19050\"><a:solidFill><a:schemeClr "
                      "val=\"accent1\"/></a:solidFill></a:ln>"),
            std::string::npos)
      << text;
  // Not finite: 0; half an EMU rounds away from zero; no width: no line.
  EXPECT_NE(text.find("<a:xfrm><a:off x=\"0\" y=\"1588\"/><a:ext cx=\"0\" cy=\"25400\"/></a:xfrm>"), std::string::npos)
      << text;
  // The closing tag directly after the style block also proves that this shape has neither a text
  // body nor a text transform.
  EXPECT_NE(text.find("<a:ln><a:noFill/></a:ln></dsp:spPr>" STYLE_BLOCK("tx1") "</dsp:sp>"), std::string::npos) << text;
  // The last digits of the id count the shapes in list order from 0, which keeps ids unique within
  // a drawing and the same from one run to the next.
  EXPECT_NE(text.find("modelId=\"{5743A57A-0000-4000-8000-000000010000}\""), std::string::npos);
  EXPECT_NE(text.find("modelId=\"{5743A57A-0000-4000-8000-000000010001}\""), std::string::npos);
  EXPECT_EQ(text.find("dsp:txBody"), std::string::npos) << "shapes without paragraphs have no text";
}

// Accent numbers are held in 1 … 6 instead of wrapping, so -2 gives accent1 and 7 gives accent6.
// Wrapping belongs to the colourful layouts, which do it before they make a paint.
TEST(SmartArtDrawing, Paints) {
  struct Case {
    Paint paint;
    std::optional<int> alpha;
    std::string_view xml;
  };
  const Case cases[] = {
      {Paint::none(), std::nullopt, "<a:noFill/>"},
      {Paint::light(), std::nullopt, "<a:solidFill><a:schemeClr val=\"lt1\"/></a:solidFill>"},
      {Paint::accent_of(3), std::nullopt, "<a:solidFill><a:schemeClr val=\"accent3\"/></a:solidFill>"},
      {Paint::accent_of(3), 500,
       "<a:solidFill><a:schemeClr val=\"accent3\"><a:alpha val=\"500\"/></a:schemeClr></a:solidFill>"},
      {Paint::accent_of(-2), std::nullopt, "<a:solidFill><a:schemeClr val=\"accent1\"/></a:solidFill>"},
      {Paint::accent_of(7), std::nullopt, "<a:solidFill><a:schemeClr val=\"accent6\"/></a:solidFill>"},
      {Paint::tinted(2, 60'000), std::nullopt,
       "<a:solidFill><a:schemeClr val=\"accent2\"><a:tint val=\"60000\"/></a:schemeClr></a:solidFill>"},
  };
  for (const Case& c : cases) {
    W w;
    // Whatever a new writer may already hold is dropped, so the comparison sees the paint's bytes
    // alone.
    w.buf.clear();
    smart_art::paint(w, c.paint, c.alpha);
    EXPECT_EQ(w.buf, c.xml);
  }
}

// text_size picks one size for all shapes, from 24 pt down to 5 pt in half-point steps. Halves are
// exact in a float, which is why the sizes can be compared with EXPECT_EQ.
TEST(SmartArtDrawing, OneTextSizeForTheWholeDrawing) {
  // A bullet is 80 % of the text size, rounded to the nearest half point: 19.2 and 18.8 both give
  // 19, and 4.4 gives 4.5. A bullet can therefore be smaller than the 5 pt floor.
  EXPECT_EQ(smart_art::bullet_size(24), 19);
  EXPECT_EQ(smart_art::bullet_size(23.5f), 19);
  EXPECT_EQ(smart_art::bullet_size(5.5f), 4.5f);
  EXPECT_EQ(smart_art::bullet_size(5), 4);

  // Only the paragraphs and the text box are filled in, so the expected sizes depend on nothing
  // else in the shape.
  auto shape = [](std::vector<smart_art::Para> paras, float w, float h) {
    Sh s;
    s.paragraphs = std::move(paras);
    s.text_box = {0, 0, w, h};
    return s;
  };
  struct Case {
    std::vector<Sh> shapes;
    float size;
    std::string_view why;
  };
  // A character counts as 0.55 × the size in width: ten of them need 99 pt at 18 pt but 101.75 at
  // 18.5. The height cases fit a line of about 1.2 × the size: two lines need 49.2 at 20.5 pt and
  // 50.4 at 21. In the bullet case 22.5 pt gives bullets of exactly 18 pt, while 23 pt gives 18.4,
  // rounded to 18.5, which is too wide.
  const Case cases[] = {
      {{}, 24, "no shapes keep the base size"},
      {{shape({{"abcdefghij", false}}, 100, 1'000)}, 18, "a word of 10 characters fits 100 pt from 18 pt down"},
      {{shape({{"a", false}, {"b", false}}, 1'000, 50)}, 20.5f, "two lines fit 50 pt from 20.5 pt down"},
      {{shape({{"a b c d", false}}, 2.2f * 24 * 0.55f, 1'000)}, 24, "a wrapped paragraph is still one word wide"},
      {{shape({{"Go", false}}, 100, 100), shape({{"abcdefghij", false}}, 100, 1'000)}, 18, "the narrowest shape decides"},
      {{shape({{"", false}}, 100, 30)}, 24, "an empty paragraph takes one line"},
      {{shape({{"", false}}, 100, 28)}, 23, "... of its size"},
      {{shape({{"x", false}}, 0, 100)}, 5, "no width: the smallest size"},
      {{shape({{"abc", false}, {"\u2022 abcdefghij", true}}, 100, 1'000)}, 22.5f,
       "bullets at 80 %: a word of 10 characters fits at 18 pt"},
  };
  for (const Case& c : cases) EXPECT_EQ(smart_art::text_size(c.shapes), c.size) << c.why;

  // One word too long for 5.5 pt: everything at 5 pt, bullets at 4 pt.
  const std::string word(40, 'x');
  // At 5 pt the word still needs 40 × 5 × 0.55 = 110 pt, more than the whole drawing, so the floor
  // ends the search and the text overflows. "c" would fit at a larger size but follows the long
  // word down, hence two runs of 500 and one of 400.
  const std::string text =
      smart_art::drawing_xml(spec_of_items(SmartArtLayout::BasicList, {{word, 0}, {"b", 1}, {"c", 0}}), 100, 100);
  EXPECT_EQ(test::count_of(text, "sz=\"500\""), 2u) << text;
  EXPECT_EQ(test::count_of(text, "sz=\"400\""), 1u) << text;
}

// paras starts at an index and takes the items after it for as long as they are deeper than the
// starting one. The first item of the same or a higher level ends the run.
TEST(SmartArtDrawing, ParagraphsFoldDeeperItems) {
  const std::vector<SmartArtItem> items = {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 1}, {"e", 0}};
  using P = smart_art::Para;
  // "c" lies two levels down yet gets the same bullet as "b": folding flattens all deeper levels
  // into one. "e" is back at level 0 and ends the run.
  EXPECT_EQ(smart_art::paras(items, 0, true),
            (std::vector<P>{{"a", false}, {"\u2022 b", true}, {"\u2022 c", true}, {"\u2022 d", true}}));
  EXPECT_EQ(smart_art::paras(items, 0, false), (std::vector<P>{{"a", false}}));
  // The starting item never gets a bullet, even when it is nested itself. "d" is on the level of
  // "b" and stops the run after "c".
  EXPECT_EQ(smart_art::paras(items, 1, true), (std::vector<P>{{"b", false}, {"\u2022 c", true}}));
  EXPECT_EQ(smart_art::paras(items, 4, true), (std::vector<P>{{"e", false}}));
  // An index one past the end gives no paragraphs instead of reading outside the list.
  EXPECT_TRUE(smart_art::paras(items, 5, true).empty());

  // Bullets are written left-aligned at level 1; an empty text has no run.
  const std::string text =
      smart_art::drawing_xml(spec_of_items(SmartArtLayout::BasicList, {{"", 0}, {"b", 1}}), 300, 200);
  // The empty paragraph still carries its size in endParaRPr, so it keeps the height of a 24 pt
  // line. The bullet's 1900 is bullet_size(24).
  EXPECT_NE(text.find("<a:p><a:pPr lvl=\"0\" algn=\"ctr\"><a:buNone/></a:pPr><a:endParaRPr lang=\"en-US\" "
                      "sz=\"2400\"/></a:p><a:p><a:pPr lvl=\"1\" algn=\"l\"><a:buNone/></a:pPr><a:r><a:rPr "
                      "lang=\"en-US\" sz=\"1900\">"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<a:t>\u2022 b</a:t>"), std::string::npos);
}

// Draws each sample in two ways, through smart_art_items and by writing the drawing part, parsing
// it and reading it as a diagram. Equal results mean that a diagram looks the same before saving
// and after loading.
TEST(SmartArtDrawing, ItemsAreTheRendererDrawingOfTheDrawingPart) {
  const std::vector<doc::Rgb> theme = doc::default_theme_colors();
  for (size_t k = 0; k < doc::SMART_ART_LAYOUT_IDS.size(); ++k) {
    // The cast needs the entries of SMART_ART_LAYOUT_IDS to match the enum's values, counted from
    // 0 without gaps.
    const SmartArtSpec spec = SmartArtSpec::sample(static_cast<SmartArtLayout>(k));
    const El root = test::parsed(smart_art::drawing_xml(spec, 400, 300));
    const read::diagram::ImageResolver none = [](std::string_view) { return std::optional<std::string>{}; };
    const auto expected = read::diagram::diagram_items(root, theme, 400, 300, none);
    const auto items = smart_art::smart_art_items(spec, theme, 400, 300);
    // Without this check two empty lists would compare equal and the test would pass with nothing
    // drawn.
    EXPECT_FALSE(items.empty()) << k;
    EXPECT_EQ(items, expected) << k;
  }
}

// ------------------------------------------------------------ layouts

using Box = std::array<float, 4>;

// Boxes are left, top, width and height in points. The tolerance absorbs float rounding in the
// layout sums, and the index in the message tells which of the four is off.
void expect_box(const Box& got, const Box& want, std::string_view what) {
  for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1e-3) << what << " [" << k << "]";
}

// The order of the result is the order of the shapes, so comparing it checks what is drawn beneath
// what. The views own no text, so the shapes should outlive them.
std::vector<std::string_view> geometries(const std::vector<Sh>& shapes) {
  std::vector<std::string_view> out;
  for (const Sh& s : shapes) out.push_back(s.geometry);
  return out;
}

// Boxes are 3 : 2 and share 0.9 of the drawing in each direction, with gaps of a tenth of the box.
// For three in one row the height gives 90, hence 135 wide. The row takes 3 × 135 + 2 × 13.5 =
// 432, and (600 - 432) / 2 = 84 is the left edge.
TEST(SmartArtLayouts, BasicListPicksTheWidestGridTiesToMoreColumns) {
  // Three items in 600 × 100: one row (135 wide; two columns only 67.5).
  const auto row = smart_art::shapes(spec_of_items(SmartArtLayout::BasicList, flat(3)), 600, 100);
  ASSERT_EQ(row.size(), 3u);
  expect_box(row[0].box, {84, 5, 135, 90}, "first");
  expect_box(row[1].box, {232.5f, 5, 135, 90}, "second");
  expect_box(row[2].box, {381, 5, 135, 90}, "third");
  expect_box(row[0].text_box, {84 + 8.1f, 5 + 5.4f, 118.8f, 79.2f}, "text");
  EXPECT_EQ(row[0].geometry, "rect");
  // Four items in 200 × 400: one column.
  const auto column = smart_art::shapes(spec_of_items(SmartArtLayout::BasicList, flat(4)), 200, 400);
  ASSERT_EQ(column.size(), 4u);
  // One column gives a height of 0.9 × 400 / 4 = 90 and a width of 135, while two columns would
  // allow only 0.9 × 200 / 2 = 90 of width. The stack takes 4 × 90 + 3 × 9 = 387, which leaves 6.5
  // at the top.
  expect_box(column[0].box, {32.5f, 6.5f, 135, 90}, "top");
  expect_box(column[3].box, {32.5f, 303.5f, 135, 90}, "bottom");
  // Five in 600 × 300: three columns; the last row is centred by itself.
  const auto grid = smart_art::shapes(spec_of_items(SmartArtLayout::BasicList, flat(5)), 600, 300);
  ASSERT_EQ(grid.size(), 5u);
  expect_box(grid[0].box, {12, 24, 180, 120}, "first row");
  // The last row holds two boxes, 2 × 180 + 18 = 378 wide, so it starts at (600 - 378) / 2 = 111
  // and not at the 12 of the full row.
  expect_box(grid[3].box, {111, 156, 180, 120}, "last row, first");
  expect_box(grid[4].box, {309, 156, 180, 120}, "last row, second");
  // Colourful: the seventh top-level item is accent1 again.
  const auto colourful =
      smart_art::shapes(spec_of_items(SmartArtLayout::BasicList, flat(7), SmartArtColors::Colorful), 600, 400);
  ASSERT_EQ(colourful.size(), 7u);
  EXPECT_EQ(colourful[1].fill, Paint::accent_of(2));
  EXPECT_EQ(colourful[6].fill, Paint::accent_of(1));
  const auto accent = smart_art::shapes(spec_of_items(SmartArtLayout::BasicList, flat(3), SmartArtColors::Accent4), 600, 400);
  for (const Sh& s : accent) EXPECT_EQ(s.fill, Paint::accent_of(4));
}

TEST(SmartArtLayouts, ProcessArrowsBeforeBoxes) {
  const auto one = smart_art::shapes(spec_of_items(SmartArtLayout::Process, flat(1)), 300, 100);
  ASSERT_EQ(one.size(), 1u);
  expect_box(one[0].box, {0, 5, 300, 90}, "one box, at most 0.9 × H high");

  // Two boxes and one gap of 0.45 box widths make up the 2.45. A box is about 118.4 wide and 71
  // high, below the limit of 90, so here the 0.6 ratio decides its height.
  const auto two = smart_art::shapes(spec_of_items(SmartArtLayout::Process, flat(2)), 290, 100);
  EXPECT_EQ(geometries(two), (std::vector<std::string_view>{"rightArrow", "roundRect", "roundRect"}));
  ASSERT_EQ(two.size(), 3u);
  const double bw = 290 / 2.45, bh = 0.6 * bw, g = 0.45 * bw, aw = 0.62 * g, ah = 0.35 * bh;
  // The arrow takes 0.62 of the gap and is centred in it, which leaves the same space on either
  // side.
  expect_box(two[0].box, {float(bw + (g - aw) / 2), float(50 - ah / 2), float(aw), float(ah)}, "arrow");
  expect_box(two[2].box, {float(bw + g), float((100 - bh) / 2), float(bw), float(bh)}, "second box");
  EXPECT_EQ(two[0].fill, Paint::tinted(1, 60'000));
  EXPECT_EQ(two[0].line, Paint::none());
  EXPECT_TRUE(two[0].paragraphs.empty());
}

TEST(SmartArtLayouts, CycleArrowsOnlyWhenLongerThanTwoPoints) {
  // At this size the gap between neighbouring circles is under 3 pt, so an arrow inside it would
  // be too short to show and is left out. The circles themselves remain.
  const auto small = smart_art::shapes(spec_of_items(SmartArtLayout::Cycle, flat(3)), 10, 10);
  EXPECT_EQ(geometries(small), (std::vector<std::string_view>{"ellipse", "ellipse", "ellipse"}));
  const auto large = smart_art::shapes(spec_of_items(SmartArtLayout::Cycle, flat(3)), 100, 100);
  EXPECT_EQ(geometries(large),
            (std::vector<std::string_view>{"rightArrow", "rightArrow", "rightArrow", "ellipse", "ellipse", "ellipse"}));
  ASSERT_EQ(large.size(), 6u);
  // d = 32 (the first refinement already exceeds the cap), R = 34.
  expect_box(large[3].box, {34, 0, 32, 32}, "first circle at the top");
  // Each arrow points from its circle to the next one clockwise. From the top to the lower right
  // is 60° below the horizontal. The last arrow leads back up to the first circle at -60°, written
  // as 300.
  EXPECT_NEAR(large[0].rotation, 60, 1e-3);
  EXPECT_NEAR(large[2].rotation, 300, 1e-3);
  const auto one = smart_art::shapes(spec_of_items(SmartArtLayout::Cycle, flat(1)), 200, 100);
  ASSERT_EQ(one.size(), 1u);
  expect_box(one[0].box, {75, 25, 50, 50}, "half the smaller side, centred");
  expect_box(one[0].text_box, {82.5f, 32.5f, 35, 35}, "text");
}

TEST(SmartArtLayouts, HierarchyConnectorsThenNodes) {
  const auto tree = smart_art::shapes(spec_of_items(SmartArtLayout::Hierarchy, {{"a", 0}, {"b", 1}, {"c", 1}}), 300, 200);
  EXPECT_EQ(geometries(tree),
            (std::vector<std::string_view>{"line", "line", "line", "line", "roundRect", "roundRect", "roundRect"}));
  ASSERT_EQ(tree.size(), 7u);
  // Two levels share the height of 200, so the rows are centred at y 50 and 150. Nodes are 62
  // high, which puts the root's lower edge at 81 and the children's upper edge at 119. The bar
  // runs halfway between, at 100.
  expect_box(tree[0].box, {150, 81, 0, 19}, "stem");
  expect_box(tree[1].box, {75, 100, 150, 0}, "bar");
  expect_box(tree[2].box, {75, 100, 0, 19}, "first drop");
  expect_box(tree[3].box, {225, 100, 0, 19}, "second drop");
  // The two leaves are centred at x 75 and 225, and the parent stands over their middle at 150, so
  // its left edge is 150 - 111.6 / 2 = 94.2.
  expect_box(tree[4].box, {94.2f, 19, 111.6f, 62}, "root");
  expect_box(tree[5].box, {19.2f, 119, 111.6f, 62}, "first child");
  EXPECT_EQ(tree[0].line_width, 1.5f);
  EXPECT_EQ(tree[0].line, Paint::tinted(1, 60'000));
  // Children have nodes of their own here, so folding them into the parent as bullets would show
  // their text twice.
  EXPECT_EQ(tree[4].paragraphs.size(), 1u) << "own text only";

  // A single child sits under its parent: no bar.
  const auto pair = smart_art::shapes(spec_of_items(SmartArtLayout::Hierarchy, {{"a", 0}, {"b", 1}}), 300, 200);
  EXPECT_EQ(geometries(pair), (std::vector<std::string_view>{"line", "line", "roundRect", "roundRect"}));
}

TEST(SmartArtLayouts, PyramidBands) {
  const auto one = smart_art::shapes(spec_of_items(SmartArtLayout::Pyramid, flat(1)), 200, 100);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].geometry, "triangle");
  expect_box(one[0].box, {35, 0, 130, 100}, "min(W, 1.3 H) wide, full height");
  expect_box(one[0].text_box, {35 + 28.6f, 40, 72.8f, 56}, "text");

  const auto two = smart_art::shapes(spec_of_items(SmartArtLayout::Pyramid, flat(2)), 200, 100);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].geometry, "trapezoid");
  // The value is the inset of the top edge in 100,000ths of the shape's shorter side. The band
  // narrows from 130 to 65, or 32.5 on each side, and 32.5 / 50 = 0.65. That makes its slanted
  // sides continue those of the triangle above.
  EXPECT_EQ(two[1].adjust, 65'000);
  expect_box(two[1].box, {35, 50, 130, 50}, "bottom band");
  expect_box(two[1].text_box, {61, 54, 78, 42}, "bottom text");
  EXPECT_FALSE(two[0].adjust);
}

TEST(SmartArtLayouts, RadialCentreAndSpokes) {
  const auto alone = smart_art::shapes(spec_of_items(SmartArtLayout::Radial, flat(1)), 100, 100);
  ASSERT_EQ(alone.size(), 1u);
  expect_box(alone[0].box, {25, 25, 50, 50}, "centre only");

  const auto two = smart_art::shapes(spec_of_items(SmartArtLayout::Radial, {{"c", 0}, {"s", 1}}), 100, 100);
  EXPECT_EQ(geometries(two), (std::vector<std::string_view>{"line", "ellipse", "ellipse"}));
  ASSERT_EQ(two.size(), 3u);
  // The line runs from centre to centre, (50, 12) to (50, 50). The ellipses come later in the list
  // and cover both of its ends.
  expect_box(two[0].box, {50, 12, 0, 38}, "spoke line");
  expect_box(two[1].box, {32, 32, 36, 36}, "centre");
  expect_box(two[2].box, {38, 0, 24, 24}, "spoke");
  EXPECT_EQ(two[2].fill, Paint::accent_of(1));

  // Spokes: the items under the first, or without a parent.
  const SmartArtSpec nested =
      spec_of_items(SmartArtLayout::Radial, {{"c", 0}, {"a", 1}, {"a1", 2}, {"b", 1}, {"t", 0}}, SmartArtColors::Colorful);
  // "a1" is not a spoke because it belongs to "a". "t" is on the top level but not the first item,
  // so it becomes a spoke instead of a second centre.
  EXPECT_EQ(smart_art::radial(nested), (std::vector<size_t>{1, 3, 4}));
  const auto three = smart_art::shapes(nested, 100, 100);
  // Three lines come first, then the centre, then three spokes, so index 4 is the first spoke. It
  // has accent2 because the centre already took accent1.
  ASSERT_EQ(three.size(), 7u);
  // A line's box cannot have a negative width, so a spoke that goes to the left is told apart by
  // the flip alone.
  EXPECT_FALSE(three[1].flip_h) << "down and right";
  EXPECT_TRUE(three[2].flip_h) << "down and left";
  EXPECT_EQ(three[4].fill, Paint::accent_of(2));
  EXPECT_EQ(three[4].paragraphs.size(), 2u) << "a spoke folds its items";
}

TEST(SmartArtLayouts, MatrixSquareGrid) {
  const auto five = smart_art::shapes(spec_of_items(SmartArtLayout::Matrix, flat(5)), 300, 300);
  ASSERT_EQ(five.size(), 5u);
  // Five items need three columns and so two rows. The cells are 100 wide and high, and the two
  // rows are centred in 300, which puts the first at y 50. A margin of 2 on each side leaves 96.
  expect_box(five[0].box, {2, 52, 96, 96}, "first");
  expect_box(five[3].box, {2, 152, 96, 96}, "second row, first column");
  expect_box(five[4].box, {102, 152, 96, 96}, "second row, second column");
  expect_box(five[4].text_box, {102 + 9.6f, 152 + 9.6f, 76.8f, 76.8f}, "text");
}

TEST(SmartArtLayouts, VennThreePasses) {
  const auto two = smart_art::shapes(spec_of_items(SmartArtLayout::Venn, flat(2)), 200, 100);
  // Two circles give two fills, then two outlines, then two texts. Keeping the passes apart stops
  // the half-transparent fill of a later circle from tinting the outline or text of an earlier
  // one.
  ASSERT_EQ(two.size(), 6u);
  // The centres are 1.5 radii apart, so the pair is 3.5 radii wide, and that width is fitted to
  // the smaller side.
  const float r = 100 / 3.5f;
  expect_box(two[0].box, {100 - 0.75f * r - r, 50 - r, 2 * r, 2 * r}, "left circle first");
  expect_box(two[1].box, {100 + 0.75f * r - r, 50 - r, 2 * r, 2 * r}, "right circle");
  EXPECT_EQ(two[0].fill, Paint::tinted(1, 40'000));
  EXPECT_EQ(two[0].fill_alpha, 60'000);
  EXPECT_EQ(two[0].line, Paint::none());
  EXPECT_EQ(two[2].fill, Paint::none());
  EXPECT_EQ(two[2].line, Paint::accent_of(1));
  EXPECT_EQ(two[2].line_width, 1.5f);
  EXPECT_TRUE(two[4].dark_text);
  EXPECT_EQ(two[4].geometry, "rect");
  // The text moves outwards, to the left for the left circle.
  EXPECT_NEAR(two[4].box[0] + two[4].box[2] / 2, 100 - 0.75f * r - 0.35f * r, 1e-3);

  const auto one = smart_art::shapes(spec_of_items(SmartArtLayout::Venn, flat(1)), 200, 100);
  ASSERT_EQ(one.size(), 3u);
  expect_box(one[0].box, {50, 0, 100, 100}, "fills the smaller side");
  // A single circle has no overlap to avoid, so its text stays at (100, 50). With a radius of 50
  // the text is 1.1 radii wide and 0.8 high.
  expect_box(one[2].box, {72.5f, 30, 55, 40}, "text centred");
  expect_box(one[2].text_box, one[2].box, "text box is the box");
}

}  // namespace
}  // namespace brivel::docx
