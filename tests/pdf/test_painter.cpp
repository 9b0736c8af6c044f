// The painter of display items and line items: the operators each item
// gives, its edge cases, and that no item leaves a fill, a stroke or a push
// behind.

#include "pdf_support.h"

#include "layout/display/wordart.h"
#include "pdf/exporter.h"
#include "pdf/shapes.h"
#include "pdf/writer.h"

#include "doc/document/document.h"
#include "layout/page/placed.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

namespace brivel::pdf {
namespace {

namespace d = layout::display;
using layout::display::art_layers;
using d::Draw;
using d::LineStyle;

// Unusable input for the tables below, in f32 like the items' own fields: rows put these in
// coordinates, widths, alphas and crops to show what is dropped and what falls back to a default.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr doc::Rgb RED{255, 0, 0};
constexpr doc::Rgb BLACK{0, 0, 0};

// Replaces the number in a resource name with #, so `/GS12 gs` becomes `/GS# gs`. The expected
// strings then don't depend on how many resources the writer numbered before. Operators and other
// names pass unchanged, since the pattern needs a slash, one of the five prefixes and at least one
// digit.
std::string numbered_names(const std::string& s) {
  static const std::regex numbered("/(GS|Sh|P|Im|Fm)[0-9]+");
  return std::regex_replace(s, numbered, "/$1#");
}

/// The content one item paints on a fresh page of `doc`.
std::string paint(const Draw& item, const doc::Document& doc = {}) {
  // A new writer and exporter for each call, so an expected string never depends on the item
  // painted before it.
  Writer w;
  Exporter ex(doc, w);
  Surface& s = w.begin_page(612, 792);
  ex.draw(s, item);
  // These checks sit in the helper so that each table row makes them too, rows whose item paints
  // nothing included.
  EXPECT_FALSE(s.fill().has_value());
  EXPECT_FALSE(s.stroke().has_value());
  EXPECT_EQ(s.open_pushes(), 0u);
  return numbered_names(s.content(true));
}

// Counts the places where `what` starts. The search goes on one character after each match, so
// overlapping matches count: "aa" is found twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A black line. The struct holds alpha before colour and style; the helper takes it last so that
// it can default to 1.
d::draw::Line line(float x1, float y1, float x2, float y2, float width, LineStyle style, float alpha = 1) {
  return {x1, y1, x2, y2, width, alpha, BLACK, style};
}

// Compares the whole content of each line, so an extra or missing operator fails too. Coordinates
// must be finite and below 1,000,000, or the line is dropped. Widths are held between 0.1 and 100,
// and NaN becomes 0.5. Alpha is clamped to 0 to 1, and a graphics state is written just for the
// value below 1.
TEST(PdfLines, EdgeCasesAndTheOperatorsTheyGive) {
  // An empty string means that nothing is painted. The double's strokes lie 0.9 to each side of
  // the line for width 1, at y 10.9 and 9.1 about y 10. In the wavy rows the quadratic control
  // point is 1.2 away from the line, and the cubic ones lie at two thirds of that: 5 − 0.8 = 4.2.
  // The last arch is cut to end at x = 10 but keeps its full height, and the reversed line gives
  // the same operators.
  const struct {
    const char* name;
    d::draw::Line item;
    const char* content;
  } cases[] = {
      {"solid", line(0, 10, 100, 10, 1, LineStyle::Solid), "q 0 0 0 RG 1 w 0 J 0 j 10 M 0 10 m 100 10 l S Q\n"},
      {"NaN coordinate", line(NaN, 10, 100, 10, 1, LineStyle::Solid), ""},
      {"infinite coordinate", line(0, INF, 100, 10, 1, LineStyle::Solid), ""},
      {"at a million", line(0, 10, 1e6f, 10, 1, LineStyle::Solid), ""},
      {"at 999999", line(0, 10, 999999, 10, 1, LineStyle::Solid),
       "q 0 0 0 RG 1 w 0 J 0 j 10 M 0 10 m 999999 10 l S Q\n"},
      {"width 0", line(0, 0, 10, 0, 0, LineStyle::Solid), "q 0 0 0 RG 0.1 w 0 J 0 j 10 M 0 0 m 10 0 l S Q\n"},
      {"width 500", line(0, 0, 10, 0, 500, LineStyle::Solid), "q 0 0 0 RG 100 w 0 J 0 j 10 M 0 0 m 10 0 l S Q\n"},
      {"width NaN", line(0, 0, 10, 0, NaN, LineStyle::Solid), "q 0 0 0 RG 0.5 w 0 J 0 j 10 M 0 0 m 10 0 l S Q\n"},
      {"dotted", line(0, 0, 10, 0, 2, LineStyle::Dotted),
       "q 0 0 0 RG 2 w 0 J 0 j 10 M [2 4] 0 d 0 0 m 10 0 l S Q\n"},
      {"dashed", line(0, 0, 10, 0, 2, LineStyle::Dashed),
       "q 0 0 0 RG 2 w 0 J 0 j 10 M [8 4] 0 d 0 0 m 10 0 l S Q\n"},
      {"double", line(0, 10, 100, 10, 1, LineStyle::Double),
       "q 0 0 0 RG 0.6 w 0 J 0 j 10 M 0 10.9 m 100 10.9 l S Q\n"
       "q 0 0 0 RG 0.6 w 0 J 0 j 10 M 0 9.1 m 100 9.1 l S Q\n"},
      {"double vertical", line(5, 0, 5, 50, 1, LineStyle::Double),
       "q 0 0 0 RG 0.6 w 0 J 0 j 10 M 4.1 0 m 4.1 50 l S Q\n"
       "q 0 0 0 RG 0.6 w 0 J 0 j 10 M 5.9 0 m 5.9 50 l S Q\n"},
      // Three strokes, not the double's two: the outer ones 1.2 w away.
      {"triple", line(0, 10, 100, 10, 1, LineStyle::Triple),
       "q 0 0 0 RG 0.6 w 0 J 0 j 10 M 0 11.2 m 100 11.2 l S Q\n"
       "q 0 0 0 RG 0.6 w 0 J 0 j 10 M 0 10 m 100 10 l S Q\n"
       "q 0 0 0 RG 0.6 w 0 J 0 j 10 M 0 8.8 m 100 8.8 l S Q\n"},
      // Quadratic arches 2.4 long, 1.2 high, first above, written as cubics
      // with the same curve.
      {"wavy", line(0, 5, 10, 5, 1, LineStyle::Wavy),
       "q 0 0 0 RG 0.8 w 1 J 0 j 10 M 0 5 m 0.8 4.2 1.6 4.2 2.4 5 c 3.2 5.8 4 5.8 4.8 5 c "
       "5.6 4.2 6.4 4.2 7.2 5 c 8 5.8 8.8 5.8 9.6 5 c 9.733334 4.2 9.866667 4.2 10 5 c S Q\n"},
      {"wavy reversed", line(10, 5, 0, 5, 1, LineStyle::Wavy),
       "q 0 0 0 RG 0.8 w 1 J 0 j 10 M 0 5 m 0.8 4.2 1.6 4.2 2.4 5 c 3.2 5.8 4 5.8 4.8 5 c "
       "5.6 4.2 6.4 4.2 7.2 5 c 8 5.8 8.8 5.8 9.6 5 c 9.733334 4.2 9.866667 4.2 10 5 c S Q\n"},
      {"wavy of zero length", line(3, 5, 3, 5, 1, LineStyle::Wavy), ""},
      {"alpha 1.5", line(0, 0, 10, 0, 1, LineStyle::Solid, 1.5f), "q 0 0 0 RG 1 w 0 J 0 j 10 M 0 0 m 10 0 l S Q\n"},
      {"alpha -1", line(0, 0, 10, 0, 1, LineStyle::Solid, -1),
       "q /GS# gs 0 0 0 RG 1 w 0 J 0 j 10 M 0 0 m 10 0 l S Q\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(paint(Draw{c.item}), c.content) << c.name;
}

// The line's end at 30,000 is a usable coordinate, so it is the wave's own limit that ends the
// curve early.
TEST(PdfLines, LongWaveStopsTwentyThousandPointsPastItsStart) {
  const std::string ops = paint(Draw{line(0, 5, 30000, 5, 1, LineStyle::Wavy)});
  // Arches of 2.4 (added up in f32): the last starts below 20,000 and
  // ends at or past it.
  const size_t curves = count(ops, " c");
  // 20,000 / 2.4 is 8333.3, so exact sums would give 8334 arches, the last from 19,999.2 to
  // 20,001.6. The range leaves room for the rounding that builds up when 2.4 is added thousands of
  // times in f32.
  EXPECT_GT(curves, 8330u);
  EXPECT_LT(curves, 8336u);
  const size_t last = ops.rfind(" c");
  // Steps back from the last curve operator over two spaces: the first stands before the end
  // point's y, the second before its x. std::stod then reads x and stops at the next space.
  const size_t start = ops.rfind(' ', ops.rfind(' ', last - 1) - 1);
  const double end_x = std::stod(ops.substr(start + 1));
  // Together these say that the last arch crosses 20,000: it ends at or past the limit, and its
  // start, 2.4 earlier, is still below it.
  EXPECT_GE(end_x, 20000);
  EXPECT_LT(end_x - 2.4, 20000);
}

// paint() hides which graphics state is meant, so the value is read from the finished file here.
// /CA is the alpha for strokes, and the line's −1 must arrive there as 0.
TEST(PdfLines, OpacityIsAnExtGState) {
  Writer w;
  const doc::Document doc;
  Exporter ex(doc, w);
  ex.draw(w.begin_page(100, 100), Draw{line(0, 0, 10, 0, 1, LineStyle::Solid, -1)});
  const auto bytes = w.finish();
  auto pdf = test::read_pdf(*bytes);
  auto gs = test::page(*pdf, 0).getKey("/Resources").getKey("/ExtGState");
  // The page has a single graphics state, so the first key will do and the test needn't know its
  // number.
  EXPECT_EQ(gs.getKey(gs.getKeys().begin()->c_str()).getKey("/CA").getNumericValue(), 0);
}

// Outlines are compared as text. Closed shapes end in h. The line and the three connectors give
// the same open diagonal, and a freeform without its own path gives the box. A rectangle with zero
// width, a coordinate at 1,000,000 or a NaN gives no path.
TEST(PdfShapes, PresetOutlines) {
  // Turns a path into its operators by using it as a clip, which writes the path without a colour
  // or a paint operator. The result is cut from "q 0 0 m … h W n" by dropping the leading "q " and
  // everything from " W n" on. A missing path reads "none".
  const auto path_text = [](std::optional<Path> p) -> std::string {
    if (!p) return "none";
    Writer w;
    Surface& s = w.begin_page(100, 100);
    s.push_clip(*p);
    s.pop();
    std::string c = s.content(true);
    return c.substr(2, c.find(" W n") - 2);
  };
  using K = doc::ShapeKind;
  // Width and height differ, so an outline that mixed up the two would not match.
  const geom::Rect r{0, 0, 40, 20};
  const struct {
    K kind;
    geom::Rect rect;
    const char* path;
  } cases[] = {
      {K::Rectangle, r, "0 0 m 40 0 l 40 20 l 0 20 l h"},
      {K::TextBox, r, "0 0 m 40 0 l 40 20 l 0 20 l h"},
      {K::Freeform, r, "0 0 m 40 0 l 40 20 l 0 20 l h"},
      {K::Triangle, r, "20 0 m 40 20 l 0 20 l h"},
      {K::Diamond, r, "20 0 m 40 10 l 20 20 l 0 10 l h"},
      {K::Arrow, r, "0 6 m 30 6 l 30 0 l 40 10 l 30 20 l 30 14 l 0 14 l h"},
      {K::RoundedRectangle, r,
       // r = 3.2 and k = 0.44771522 r, in f32.
       "3.2 0 m 36.799999 0 l 38.56731 0 40 1.432689 40 3.2 c 40 16.799999 l 40 18.567312 38.56731 20 36.799999 20 c "
       "3.2 20 l 1.432689 20 0 18.567312 0 16.799999 c 0 3.2 l 0 1.432689 1.432689 0 3.2 0 c h"},
      {K::Ellipse, r,
       "40 10 m 40 15.522848 31.045696 20 20 20 c 8.954305 20 0 15.522848 0 10 c 0 4.477152 8.954305 0 20 0 c "
       "31.045696 0 40 4.477152 40 10 c h"},
      {K::Heart, r,
       "20 6 m 20 0 0 0 0 6 c 0 12 16 15 20 20 c 24 15 40 12 40 6 c 40 0 20 0 20 6 c h"},
      {K::Line, r, "0 0 m 40 20 l"},
      {K::StraightConnector, r, "0 0 m 40 20 l"},
      {K::ElbowConnector, r, "0 0 m 40 20 l"},
      {K::CurvedConnector, r, "0 0 m 40 20 l"},
      {K::Rectangle, {0, 0, 0, 20}, "none"},
      {K::Rectangle, {1e6f, 0, 5, 5}, "none"},
      {K::Ellipse, {0, NaN, 5, 5}, "none"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(path_text(shape_path(c.kind, c.rect)), c.path) << static_cast<int>(c.kind);
  // The star: ten points, the first at the top, the inner ones at 0.4.
  const std::string star = path_text(shape_path(K::Star, r));
  // Ten points are one move and nine lines; the closing operator draws the tenth side.
  EXPECT_EQ(count(star, " l"), 9u);
  EXPECT_EQ(star.substr(0, 7), "20 0 m ");
  // The rectangle is x, y, width, height, so the far corner of {1, 2, 3, 4} is (4, 6).
  EXPECT_EQ(path_text(rect_path({1, 2, 3, 4})), "1 2 m 4 2 l 4 6 l 1 6 l h");
}

// append_path copies a glyph outline into a PDF path and tidies its subpaths on the way: a
// repeated move or close leaves one element, and a line after a close gets a move of its own.
TEST(PdfShapes, AppendPathRules) {
  using K = fonts::PathEl::Kind;
  // Sets the first point alone, which is enough for moves and lines; a close needs no point.
  const auto el = [](K k, double x = 0, double y = 0) {
    fonts::PathEl e;
    e.kind = k;
    e.points[0] = {x, y};
    return e;
  };
  // Compares the kinds of the elements, not their coordinates.
  const struct {
    const char* name;
    std::vector<fonts::PathEl> outline;
    std::vector<Path::Op> ops;
  } cases[] = {
      {"move after move replaces it", {el(K::MoveTo, 1, 1), el(K::MoveTo, 2, 2), el(K::LineTo, 3, 3)},
       {Path::Op::Move, Path::Op::Line}},
      {"line after close reopens", {el(K::MoveTo, 1, 1), el(K::LineTo, 2, 2), el(K::Close), el(K::LineTo, 5, 5)},
       {Path::Op::Move, Path::Op::Line, Path::Op::Close, Path::Op::Move, Path::Op::Line}},
      {"close not repeated", {el(K::MoveTo), el(K::LineTo, 1, 0), el(K::Close), el(K::Close)},
       {Path::Op::Move, Path::Op::Line, Path::Op::Close}},
      {"close on empty adds nothing", {el(K::Close)}, {}},
      {"no move in front of a first line", {el(K::LineTo, 1, 1)}, {Path::Op::Line}},
  };
  for (const auto& c : cases) {
    Path p;
    append_path(p, fonts::Outline{c.outline});
    std::vector<Path::Op> ops;
    for (const Path::El& e : p.els) ops.push_back(e.op);
    EXPECT_EQ(ops, c.ops) << c.name;
  }
  // The table doesn't look at coordinates, so the reopened subpath is checked here. The elements
  // are move, line, close, move, line; index 3 is the added move, and its x must be the 1 of the
  // first move, not the 2 or the 5 of the lines.
  Path p;
  append_path(p, fonts::Outline{{el(K::MoveTo, 1, 1), el(K::LineTo, 2, 2), el(K::Close), el(K::LineTo, 5, 5)}});
  EXPECT_EQ(p.els[3].v[0], 1);  // the new subpath starts where the closed one did
}

// Fills, polylines and paths each have their own limits for a bad width. For polylines, NaN
// becomes 1 and 0 becomes 0.25; for paths, −1 becomes 0.75 and 1000 becomes 200. A NaN alpha
// counts as opaque.
TEST(PdfDraw, FillRectsAndPolylinesAndPaths) {
  // A lone usable point is written as a line to itself, which the round caps (1 J) turn into a
  // dot; with butt caps it would not show. A path with both paints is written twice, fill first,
  // so the stroke lies over the fill's edge.
  const struct {
    const char* name;
    Draw item;
    const char* content;
  } cases[] = {
      {"fill", d::draw::FillRect{{1, 2, 3, 4}, 1, RED}, "q 1 0 0 rg 1 2 m 4 2 l 4 6 l 1 6 l h f Q\n"},
      {"fill of width 0", d::draw::FillRect{{1, 2, 0, 4}, 1, RED}, ""},
      {"fill at x = 1,000,000", d::draw::FillRect{{1e6f, 2, 3, 4}, 1, RED}, ""},
      {"alpha 1.7 is opaque", d::draw::FillRect{{1, 2, 3, 4}, 1.7f, RED}, "q 1 0 0 rg 1 2 m 4 2 l 4 6 l 1 6 l h f Q\n"},
      {"alpha NaN is opaque", d::draw::FillRect{{1, 2, 3, 4}, NaN, RED}, "q 1 0 0 rg 1 2 m 4 2 l 4 6 l 1 6 l h f Q\n"},
      {"alpha 0.5", d::draw::FillRect{{1, 2, 3, 4}, 0.5f, RED},
       "q /GS# gs 1 0 0 rg 1 2 m 4 2 l 4 6 l 1 6 l h f Q\n"},
      {"polyline skips unusable points", d::draw::Polyline{{{0, 0}, {NaN, 5}, {10, 0}}, 2, 1, RED},
       "q 1 0 0 RG 2 w 1 J 1 j 10 M 0 0 m 10 0 l S Q\n"},
      {"polyline of one point is a dot", d::draw::Polyline{{{5, 5}, {INF, 1}}, 3, 1, RED},
       "q 1 0 0 RG 3 w 1 J 1 j 10 M 5 5 m 5 5 l S Q\n"},
      {"polyline width NaN", d::draw::Polyline{{{0, 0}, {1, 0}}, NaN, 1, RED},
       "q 1 0 0 RG 1 w 1 J 1 j 10 M 0 0 m 1 0 l S Q\n"},
      {"polyline width 0", d::draw::Polyline{{{0, 0}, {1, 0}}, 0, 1, RED},
       "q 1 0 0 RG 0.25 w 1 J 1 j 10 M 0 0 m 1 0 l S Q\n"},
      {"polyline without usable points", d::draw::Polyline{{{NaN, 0}}, 1, 1, RED}, ""},
      {"path width -1", d::draw::Path{{d::Seg::move(0, 0), d::Seg::line(5, 5)}, std::nullopt, RED, -1},
       "q 1 0 0 RG 0.75 w 0 J 0 j 10 M 0 0 m 5 5 l S Q\n"},
      {"path width 1000", d::draw::Path{{d::Seg::move(0, 0), d::Seg::line(5, 5)}, std::nullopt, RED, 1000},
       "q 1 0 0 RG 200 w 0 J 0 j 10 M 0 0 m 5 5 l S Q\n"},
      {"path filled and stroked",
       d::draw::Path{{d::Seg::move(0, 0), d::Seg::cubic(1, 2, 3, 4, 5, 6), d::Seg::close()}, BLACK, RED, 2},
       "q 0 0 0 rg 0 0 m 1 2 3 4 5 6 c h f Q\nq 1 0 0 RG 2 w 0 J 0 j 10 M 0 0 m 1 2 3 4 5 6 c h S Q\n"},
      {"path without paint", d::draw::Path{{d::Seg::move(0, 0), d::Seg::line(5, 5)}, std::nullopt, std::nullopt, 1},
       ""},
      {"path without segments", d::draw::Path{{}, RED, RED, 1}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(paint(c.item), c.content) << c.name;
}

// A group writes its transform or clip once and its children inside, with their coordinates
// unchanged. An unusable pivot or clip drops the children too, while a group without children
// still writes its clip. Formatting marks leave no operators.
TEST(PdfDraw, GroupsTransformsClipsAndMarks) {
  const auto red = [] {
    d::DrawList l;
    l.emplace_back(d::draw::FillRect{{0, 0, 1, 1}, 1, RED});
    return l;
  };
  const std::string fill = "q 1 0 0 rg 0 0 m 1 0 l 1 1 l 0 1 l h f Q\n";
  // Worked matrices: the clockwise turn sends (x, y) to (100 − y, 50 + x). The quarter spin sends
  // it to (20 − y, x), which leaves the centre (10, 10) in place. The mirror about x = 10 sends x
  // to 20 − x.
  const struct {
    const char* name;
    Draw item;
    std::string content;
  } cases[] = {
      {"figure draws its items plainly", d::draw::Figure{"chart", red(), doc::GraphicKind::Chart}, fill},
      {"turned clockwise", d::draw::Turned{red(), {100, 50}, 1}, "q 0 1 -1 0 100 50 cm\n" + fill + "Q\n"},
      {"turned counter-clockwise", d::draw::Turned{red(), {100, 50}, 2}, "q 0 -1 1 0 100 50 cm\n" + fill + "Q\n"},
      {"turned with a NaN pivot", d::draw::Turned{red(), {NaN, 50}, 1}, ""},
      {"spun a quarter about (10, 10)", d::draw::Spun{red(), 90, false, false, {10, 10}},
       "q 0 1 -1 0 20 0 cm\n" + fill + "Q\n"},
      {"spun mirrored", d::draw::Spun{red(), 0, true, false, {10, 0}}, "q -1 0 0 1 20 0 cm\n" + fill + "Q\n"},
      {"spun about an unusable centre", d::draw::Spun{red(), 90, false, false, {1e6f, 0}}, ""},
      {"clip", d::draw::Clip{red(), {0, 0, 5, 5}}, "q 0 0 m 5 0 l 5 5 l 0 5 l h W n\n" + fill + "Q\n"},
      {"clip of height 0", d::draw::Clip{red(), {0, 0, 5, 0}}, ""},
      {"mark glyph", d::draw::MarkGlyph{0xB6, RED, 1, 2, 12}, ""},
      {"mark text", d::draw::MarkText{"Section Break", 1, 2, 9}, ""},
      {"empty group", d::draw::Clip{{}, {0, 0, 5, 5}}, "q 0 0 m 5 0 l 5 5 l 0 5 l h W n\nQ\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(paint(c.item), c.content) << c.name;
}

// A shape on a 40 × 20 box at the origin. Effects and line width come last so that most calls can
// leave them out.
d::draw::Shape shape(doc::ShapeKind kind, std::optional<doc::Rgb> fill, std::optional<doc::Rgb> line,
                     doc::ShapeEffects fx = {}, float line_width = 1) {
  return {fx, fill, line, {0, 0, 40, 20}, line_width, kind};
}

TEST(PdfDraw, ShapesAndTheirEffects) {
  using K = doc::ShapeKind;
  // The default shadow and glow are used as they come. The band ranges further down, −2 to 2 and 0
  // to 5, follow from those defaults and must change with them.
  doc::ShapeEffects shadow;
  shadow.shadow = doc::Shadow{};
  doc::ShapeEffects glow;
  glow.glow = doc::Glow{};
  doc::ShapeEffects soft;
  soft.soft_edge = 30;

  EXPECT_EQ(paint(shape(K::Rectangle, RED, BLACK)),
            "q 1 0 0 rg 0 0 m 40 0 l 40 20 l 0 20 l h f Q\nq 0 0 0 RG 1 w 0 J 0 j 10 M 0 0 m 40 0 l 40 20 l 0 20 l h S Q\n");
  // A NaN line width falls back to 0.75, as a negative width does for paths.
  EXPECT_EQ(paint(shape(K::Rectangle, RED, BLACK, {}, NaN)),
            "q 1 0 0 rg 0 0 m 40 0 l 40 20 l 0 20 l h f Q\nq 0 0 0 RG 0.75 w 0 J 0 j 10 M 0 0 m 40 0 l 40 20 l 0 20 l h S Q\n");
  // A line is never filled: with only a fill colour nothing is drawn,
  // shadow or not.
  EXPECT_EQ(paint(shape(K::Line, RED, std::nullopt)), "");
  EXPECT_EQ(paint(shape(K::Line, RED, std::nullopt, shadow)), "");
  // The line's shadow is stroked as well, so no fill may appear. The last q block must be the line
  // itself, which puts the shadow beneath it.
  const std::string line_with_shadow = paint(shape(K::Line, RED, BLACK, shadow));
  EXPECT_EQ(count(line_with_shadow, " f "), 0u);
  EXPECT_NE(line_with_shadow.find("0 0 m 40 20 l S Q\n"), std::string::npos);
  EXPECT_EQ(line_with_shadow.substr(line_with_shadow.rfind("q ")),
            "q 0 0 0 RG 1 w 0 J 0 j 10 M 0 0 m 40 20 l S Q\n");

  // Soft edge 30 on 40 × 20: radius 10, nested fills shrinking inwards, no
  // outline although a line colour is set.
  const std::string soft_ops = paint(shape(K::Rectangle, RED, BLACK, soft));
  // Each band is one fill. The radius of 30 is held to 10, half of the box's shorter side, so the
  // bands start at −10.
  EXPECT_EQ(count(soft_ops, " f Q"), doc::effects::bands(-10, 0, 1).size());
  EXPECT_EQ(count(soft_ops, " S "), 0u);
  // The innermost band stays short of −10, where the height would be 20 − 2 × 10 = 0 and there
  // would be nothing to fill.
  const auto inner = doc::effects::bands(-10, 0, 1).back().offset;
  EXPECT_LT(inner, -8);
  EXPECT_GT(inner, -10);

  // An outlined, unfilled shape's glow: strokes of growing width about the
  // unmoved outline, then the outline itself.
  const std::string glow_ops = paint(shape(K::Rectangle, std::nullopt, BLACK, glow, 1));
  const auto glow_bands = doc::effects::bands(0, 5, 0.4f);
  // One stroke for each band and one for the outline. The next check finds the same number on the
  // unmoved path, so the glow grows by stroke width alone.
  EXPECT_EQ(count(glow_ops, " S Q"), glow_bands.size() + 1);
  EXPECT_EQ(count(glow_ops, "0 0 m 40 0 l 40 20 l 0 20 l h S Q"), glow_bands.size() + 1);
  EXPECT_NE(glow_ops.find(number(1 + 2 * glow_bands.front().offset) + " w"), std::string::npos);

  // An outlined shadow skips the bands whose stroke would be 0.05 wide or
  // less (blur 4: bands from −2 to 2 about a 0.75 outline).
  const std::string outline_shadow = paint(shape(K::Ellipse, std::nullopt, BLACK, shadow, 0.75f));
  // Repeats the rule for skipping: 0.75 + 2o is above 0.05 just when o is above −0.35, so the
  // inner bands fall away.
  size_t kept = 0;
  for (const auto& b : doc::effects::bands(-2, 2, 0.4f)) kept += 0.75f + 2 * b.offset > 0.05f;
  // Makes sure that at least one band is skipped; otherwise the count below would prove nothing
  // about the rule.
  EXPECT_LT(kept, doc::effects::bands(-2, 2, 0.4f).size());
  EXPECT_EQ(count(outline_shadow, " S Q"), kept + 1);

  // Shadow angle 405 acts as 45; a NaN distance puts the shadow under the shape.
  doc::ShapeEffects s405 = shadow, s45 = shadow, still = shadow;
  // 405 is 360 + 45, so both shadows must give the same operators.
  s405.shadow->angle = 405;
  s45.shadow->angle = 45;
  still.shadow->distance = NaN;
  still.shadow->blur = 0;
  EXPECT_EQ(paint(shape(K::Rectangle, RED, std::nullopt, s405)), paint(shape(K::Rectangle, RED, std::nullopt, s45)));
  // With blur 0 the shadow is a single fill, and with the NaN distance taken as no distance it has
  // the shape's own path. The path is therefore found twice, once for the shadow and once for the
  // shape.
  const std::string under = paint(shape(K::Rectangle, RED, std::nullopt, still));
  EXPECT_EQ(count(under, "0 0 m 40 0 l 40 20 l 0 20 l h f Q"), 2u);
}

// A shape drawn by its outline path paints its shadow beneath it: the
// moved outline filled, then the shape.
TEST(PdfDraw, PathShadows) {
  // Blur 0 keeps the shadow to one fill that can be searched for. Angle 90 points down the page,
  // so distance 10 moves each point by (0, 10): (20, 20) becomes (20, 30).
  d::draw::Path path;
  path.segs = {d::Seg::move(0, 0), d::Seg::line(40, 0), d::Seg::line(20, 20), d::Seg::close()};
  path.fill = RED;
  path.effects.shadow = doc::Shadow{};
  path.effects.shadow->blur = 0;
  path.effects.shadow->distance = 10;
  path.effects.shadow->angle = 90;
  const std::string ops = paint(path);
  const size_t shadow = ops.find("0 10 m 40 10 l 20 30 l h f");
  const size_t shape = ops.find("0 0 m 40 0 l 20 20 l h f");
  ASSERT_NE(shadow, std::string::npos) << ops;
  ASSERT_NE(shape, std::string::npos) << ops;
  // Later operators paint over earlier ones, so the shadow has to come first in the text.
  EXPECT_LT(shadow, shape);
  // Without fill or line nothing is drawn, shadow included.
  d::draw::Path soft = path;
  // `soft` was copied before this reset and keeps the red fill for the part below.
  path.fill.reset();
  EXPECT_EQ(paint(path), "");

  // A soft edge: nested fills of the shrinking outline stand in for the
  // fill and the line; the innermost lies within the outline's box.
  soft.effects = {};
  soft.effects.soft_edge = 6;
  // The line colour is set to show that a soft edge leaves the line out: the stroke count below
  // must stay 0.
  soft.line = BLACK;
  const std::string faded = paint(soft);
  const auto bands = doc::effects::bands(-6, 0, 1);
  EXPECT_EQ(count(faded, " f Q"), bands.size()) << faded;
  EXPECT_EQ(count(faded, " S "), 0u) << faded;
  // Even the outermost band is already shrunk, so the outline at full size must not appear.
  EXPECT_EQ(faded.find("0 0 m 40 0 l 20 20 l h f"), std::string::npos) << faded;
}

// A picture cut to an outline: its shadow fills the moved outline first;
// the picture (here its grey stand-in) fills the outline, not the box.
TEST(PdfDraw, PictureOutlineAndShadow) {
  d::draw::Picture pic{"missing.png", {0, 0, 40, 20}, {}, 1, false};
  pic.outline = {d::Seg::move(0, 0), d::Seg::line(40, 0), d::Seg::line(20, 20), d::Seg::close()};
  pic.effects.shadow = doc::Shadow{};
  pic.effects.shadow->blur = 0;
  pic.effects.shadow->distance = 10;
  pic.effects.shadow->angle = 90;
  const std::string ops = paint(pic);
  const size_t shadow = ops.find("0 10 m 40 10 l 20 30 l h f");
  const size_t picture = ops.find("0 0 m 40 0 l 20 20 l h f");
  ASSERT_NE(shadow, std::string::npos) << ops;
  ASSERT_NE(picture, std::string::npos) << ops;
  EXPECT_LT(shadow, picture);
  // Neither a fill nor a clip may use the whole box once the picture has an outline.
  EXPECT_EQ(ops.find("0 0 m 40 0 l 40 20 l 0 20 l h f"), std::string::npos) << ops;
}

// WordArt is painted as layers over a glyph outline. The first part checks the operators the
// layers give, the second how layer_paint turns a layer's paint into the writer's.
TEST(PdfDraw, WordArtLayers) {
  fonts::Outline box;
  const auto add = [&](fonts::PathEl::Kind k, double x, double y) {
    fonts::PathEl e;
    e.kind = k;
    e.points[0] = {x, y};
    box.elements.push_back(e);
  };
  using K = fonts::PathEl::Kind;
  add(K::MoveTo, 0, 0);
  add(K::LineTo, 10, 0);
  add(K::LineTo, 10, 10);
  add(K::Close, 0, 0);
  // Nothing set: one fill in the text colour.
  EXPECT_EQ(paint(d::draw::ArtText{box, {}, 1, RED}), "q 1 0 0 rg 0 0 m 10 0 l 10 10 l h f Q\n");
  // An outline: the fill, then a round-joined stroke.
  doc::TextEffects outlined;
  outlined.outline = doc::TextOutline{BLACK, 2, 0};
  EXPECT_EQ(paint(d::draw::ArtText{box, outlined, 1, RED}),
            "q 1 0 0 rg 0 0 m 10 0 l 10 10 l h f Q\nq 0 0 0 RG 2 w 0 J 1 j 10 M 0 0 m 10 0 l 10 10 l h S Q\n");
  // A gradient fill with alpha becomes a shading under a soft mask.
  doc::TextEffects gradient;
  gradient.fill = doc::TextFill::gradient({{0, RED, 0}, {100, BLACK, 50}}, 0);
  // The outline becomes a clip and the shading fills it. The soft mask is set inside the same q …
  // Q, so it ends with the item.
  EXPECT_EQ(paint(d::draw::ArtText{box, gradient, 1, RED}),
            "q 0 0 m 10 0 l 10 10 l h W n /GS# gs /Sh# sh Q\n");
  // An empty outline draws nothing whatever the effects.
  EXPECT_EQ(paint(d::draw::ArtText{{}, outlined, 1, RED}), "");

  // Stops reach the writer clamped; a NaN offset or alpha counts as 1.
  ArtPaint::Linear lin{{{NaN, RED, 2}, {-1, BLACK, NaN}}, {0, 0}, {1, 0}};
  // For a gradient the alphas stay in the stops, so the opacity returned beside the paint is 1.
  // Offset −1 is clamped to 0 and alpha 2 to 1, and the stops keep their order even though their
  // offsets now run from 1 to 0.
  const auto [p, opacity] = layer_paint(ArtPaint{lin});
  EXPECT_EQ(opacity, 1);
  const auto& g = std::get<LinearGradient>(p.value);
  EXPECT_EQ(g.stops[0].offset, 1);
  EXPECT_EQ(g.stops[0].alpha, 1);
  EXPECT_EQ(g.stops[1].offset, 0);
  EXPECT_EQ(g.stops[1].alpha, 1);
  // A solid paint has no place for an alpha, so it comes back separately, with −0.5 clamped to 0.
  const auto [solid, a] = layer_paint(ArtPaint{ArtPaint::Solid{RED, -0.5f}});
  EXPECT_EQ(a, 0);
  EXPECT_EQ(solid, Paint{RED});
}

// Layers are listed from the bottom up, and the painter draws them in that order. All effects are
// switched on at once so that their order can be checked.
TEST(PdfDraw, ArtLayerOrderAndRules) {
  fonts::Outline o;
  fonts::PathEl m;
  m.kind = fonts::PathEl::Kind::MoveTo;
  m.points[0] = {0, 0};
  fonts::PathEl l = m;
  l.kind = fonts::PathEl::Kind::LineTo;
  l.points[0] = {10, 10};
  o.elements = {m, l};
  doc::TextEffects all;
  all.reflection = doc::Reflection{};
  all.shadow = doc::Shadow{};
  all.shadow->blur = 0;
  all.glow = doc::Glow{};
  // Thinner than the least width, so the last layer must show 0.25 instead of 0.1.
  all.outline = doc::TextOutline{BLACK, 0.1f, 0};
  const auto layers = art_layers(o, all, RED, 1.5f);
  // Stops the test here if layers are missing, since the checks below index the list.
  ASSERT_GE(layers.size(), 4u);
  // Reflection first (a gradient), one shadow fill for blur 0, glow
  // strokes, the fill, the outline at least 0.25 wide last.
  EXPECT_TRUE(std::holds_alternative<ArtPaint::Linear>(layers[0].paint.value));
  EXPECT_FALSE(layers[1].stroke);
  EXPECT_TRUE(layers[2].stroke);
  EXPECT_EQ(layers.back().stroke, 0.25f);
  // The text's alpha of 1.5 is clamped to 1.
  EXPECT_EQ(std::get<ArtPaint::Solid>(layers.back().paint.value).alpha, 1);
  doc::TextEffects shadow_405;
  shadow_405.shadow = doc::Shadow{};
  shadow_405.shadow->angle = 405;
  doc::TextEffects shadow_45 = shadow_405;
  shadow_45.shadow->angle = 45;
  EXPECT_EQ(art_layers(o, shadow_405, RED, 1), art_layers(o, shadow_45, RED, 1));
  fonts::Outline bad = o;
  // A single NaN coordinate drops every layer, whatever effects are set.
  bad.elements[1].points[0].x = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(art_layers(bad, all, RED, 1).empty());
}

TEST(PdfDraw, Pictures) {
  doc::Document doc;
  // One opaque image, one with an alpha channel at 128, and bytes that are no image at all.
  doc.media["grey.jpg"] = std::make_shared<const std::vector<uint8_t>>(test::make_jpeg(4, 4, true, 90, 90, 90));
  doc.media["a.png"] = std::make_shared<const std::vector<uint8_t>>(test::make_png(4, 4, 0, 0, 255, 128));
  doc.media["junk"] = std::make_shared<const std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3, 4, 5});
  const auto pic = [](const char* name, std::array<float, 4> crop = {}, float alpha = 1) {
    return Draw{d::draw::Picture{name, {10, 20, 30, 40}, crop, alpha}};
  };
  const std::string box = "q 0 0 m 30 0 l 30 40 l 0 40 l h W n\n";
  // The matrix `30 0 0 -40 0 40` stretches the unit square of a PDF image to 30 × 40 and turns it
  // over, as image space has y upwards. Crop 0.6 and 0.6: 30 / 0.05 = 600 wide, moved by 0.6 × 600
  // = 360, so x is 10 − 360 = −350. A NaN crop counts as 0. At alpha 0.5 the clipped picture goes
  // into a form and the opacity applies to the form as a whole.
  const struct {
    const char* name;
    Draw item;
    std::string content;
  } cases[] = {
      {"jpeg", pic("grey.jpg"),
       "q 10 20 m 40 20 l 40 60 l 10 60 l h W n\nq 1 0 0 1 10 20 cm\nq 30 0 0 -40 0 40 cm /Im# Do Q\nQ\nQ\n"},
      {"png with alpha", pic("a.png"),
       "q 10 20 m 40 20 l 40 60 l 10 60 l h W n\nq 1 0 0 1 10 20 cm\nq 30 0 0 -40 0 40 cm /Im# Do Q\nQ\nQ\n"},
      {"alpha 0.5 is one group", pic("grey.jpg", {}, 0.5f), "q /GS# gs /Fm# Do Q\n"},
      {"alpha 0.9995 is no group", pic("grey.jpg", {}, 0.9995f),
       "q 10 20 m 40 20 l 40 60 l 10 60 l h W n\nq 1 0 0 1 10 20 cm\nq 30 0 0 -40 0 40 cm /Im# Do Q\nQ\nQ\n"},
      // Left and right 0.6: 5 % of the width shows, the image drawn 20
      // times as wide, moved left by 0.6 of that.
      {"crop 0.6 and 0.6", pic("grey.jpg", {0.6f, 0, 0.6f, 0}),
       "q 10 20 m 40 20 l 40 60 l 10 60 l h W n\nq 1 0 0 1 -350 20 cm\nq 600 0 0 -40 0 40 cm /Im# Do Q\nQ\nQ\n"},
      {"crop NaN and 1.2", pic("grey.jpg", {NaN, 1.2f, 0, 0}),
       // Top 0.95: 5 % of the height shows (in f32, 1 − 0.95 is a hair above 0.05).
       "q 10 20 m 40 20 l 40 60 l 10 60 l h W n\nq 1 0 0 1 10 -739.999817 cm\n"
       "q 30 0 0 -799.999817 0 799.999817 cm /Im# Do Q\nQ\nQ\n"},
      {"junk is a grey box", pic("junk"), "q 0.815686 0.815686 0.815686 rg 10 20 m 40 20 l 40 60 l 10 60 l h f Q\n"},
      {"missing bytes", pic("nothing.png"),
       "q 0.815686 0.815686 0.815686 rg 10 20 m 40 20 l 40 60 l 10 60 l h f Q\n"},
      {"unusable rectangle", Draw{d::draw::Picture{"grey.jpg", {0, 0, 0, 5}, {}, 1}}, ""},
  };
  brivel::test::LogCapture capture;
  for (const auto& c : cases) EXPECT_EQ(paint(c.item, doc), c.content) << c.name;
  // Read before the second part, which draws the junk picture again. Each bad picture stands in
  // one row of the table, so each gives one warning, in table order.
  EXPECT_EQ(capture.messages(log::Level::Warn, "brivel_pdf"),
            (std::vector<std::string>{"PDF: picture `junk` could not be decoded",
                                      "PDF: picture `nothing.png` could not be decoded"}));
  (void)box;

  // One export decodes a picture once, however often it is drawn.
  Writer w;
  // paint() would start afresh for each item, so one writer and one exporter are shared by the
  // four draws here.
  Exporter ex(doc, w);
  Surface& s = w.begin_page(100, 100);
  ex.draw(s, pic("a.png"));
  ex.draw(s, pic("a.png"));
  ex.draw(s, pic("junk"));
  ex.draw(s, pic("junk"));
  const auto bytes = w.finish();
  auto pdf = test::read_pdf(*bytes);
  auto xobjects = test::page(*pdf, 0).getKey("/Resources").getKey("/XObject");
  ASSERT_EQ(xobjects.getKeys().size(), 1u);
  auto image = xobjects.getKey(xobjects.getKeys().begin()->c_str());
  // The PNG's alpha channel is kept as the image's soft mask.
  EXPECT_TRUE(image.getDict().getKey("/SMask").isStream());
}

TEST(PdfDraw, PageDrawsByItem) {
  // Each placed item's own draws, out of one list built for the page.
  const doc::Document doc;
  layout::page::Page page;
  page.w = 612;
  page.h = 792;
  // The three fills differ in y or colour, so each check below can tell which item's draws it was
  // given.
  page.header_items.push_back(layout::page::Placed{layout::page::Fill{{0, 0, 10, 10}, RED}});
  page.items.push_back(layout::page::Placed{layout::page::Fill{{0, 20, 10, 10}, BLACK}});
  page.items.push_back(layout::page::Placed{layout::page::Fill{{0, 40, 10, 10}, RED}});
  const d::PageDisplay display = Exporter::draws(doc, page, {});
  // Header items are kept apart from the body, so the body has two entries, not three.
  ASSERT_EQ(display.body.size(), 2u);
  const auto second = Exporter::item_draws(display, display.body[1]);
  ASSERT_EQ(second.size(), 1u);
  // A y of 40 belongs to the second body item; the first has 20 and the header 0.
  EXPECT_EQ(second[0].as<d::draw::FillRect>()->rect.y, 40);
  EXPECT_EQ(Exporter::item_draws(display, display.header[0])[0].as<d::draw::FillRect>()->color, RED);
  // A range beyond the end of the list gives no draws.
  EXPECT_TRUE(Exporter::item_draws(display, {5, 9}).empty());
}

}  // namespace
}  // namespace brivel::pdf
