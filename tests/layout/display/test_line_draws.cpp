// Text line draws and page display lists, on paragraphs laid out by hand
// (every character one cluster 10 wide, a space 5, glyph id = character
// code) and on a small JSON document laid out with the compiled-in faces.

#include "layout/display/line_draws.h"
#include "layout/display/page_display.h"
#include "layout/math/math_layout.h"
#include "layout/page/placed.h"
#include "layout/para/layout_para.h"
#include "layout/para/para_layout.h"

#include "doc/core/revision.h"
#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "fonts/font_db.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <limits>

namespace brivel::layout::display {
namespace {

// Runs during static initialisation, before any test body. The last argument 0 tells setenv not to
// overwrite, so a value already in the environment stays and the call still returns 0. True
// therefore means only that the call succeeded; JsonFixturePages asserts it before comparing glyph
// ids.
const bool NO_SYSTEM_FONTS = [] { return setenv("BRIVEL_FONT_DIRS", "", 0) == 0; }();

using para::ClusterKind;
using para::SharedChar;

// Feeds the equation rule test a coordinate that cannot be placed.
constexpr float NOT_A_NUMBER = std::numeric_limits<float>::quiet_NaN();

// Starts from a default ResolvedChar and lets the callback change it. Two calls give two separate
// objects even when their contents are equal, which the leader tests use to split a line into
// styles that look the same.
SharedChar fmt(const std::function<void(doc::ResolvedChar&)>& set = {}) {
  auto f = std::make_shared<doc::ResolvedChar>();
  if (set) set(*f);
  return f;
}

/// One line of hand-made clusters; `styles[i]` is the style of character i
/// (style 0 when the list is short).
std::shared_ptr<para::ParaLayout> hand(std::string_view text, std::vector<SharedChar> formats = {fmt()},
                                       std::vector<uint16_t> styles = {}) {
  auto l = std::make_shared<para::ParaLayout>();
  const fonts::FaceRef face = fonts::FaceRef::of(fonts::last_resort_face());
  // One style entry per format, all with the same face and size, so tests differ only in character
  // formatting. The first number is the size=10 seen in the dumps.
  for (const SharedChar& f : formats) l->styles.edit().push_back({face, f, 10, 8, 2, 0, false, false});
  para::Line line;
  std::vector<float> xs;
  float x = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    para::Cluster c;
    // The source range defaults to one byte per cluster. Tests with multi-byte characters or
    // object placeholders must set the ranges again, along with the line end and text length where
    // the total changes.
    l->glyphs.set_range(c, i, i + 1);
    c.style = i < styles.size() ? styles[i] : 0;
    c.width = 10;
    switch (text[i]) {
      case ' ': c.kind = ClusterKind::Space; c.width = 5; break;
      case '\t': c.kind = ClusterKind::Tab; c.width = 40; break;
      case '\n': c.kind = ClusterKind::LineBreak; c.width = 0; break;
      case '\f': c.kind = ClusterKind::PageBreak; c.width = 0; break;
      case '@':
        // An object cluster keeps the width 10 and gets no glyph. Its extents entry is tied to the
        // cluster index; tests that use '@' as a comment anchor set the cluster's width to 0
        // themselves.
        c.kind = ClusterKind::Object;
        l->sides_mut().extents.push_back({.cluster = uint32_t(i), .object = 0, .ascent = 20, .descent = 0});
        break;
      default: break;
    }
    if (c.kind == ClusterKind::Text || c.kind == ClusterKind::Space) {
      // The cast through uint8_t keeps bytes above 127 from sign-extending into huge glyph ids.
      const para::Glyph g{uint32_t(static_cast<uint8_t>(text[i])), 0, 0};
      l->glyphs.assign(c, std::span<const para::Glyph>(&g, 1));
    }
    // xs collects left edges, and the push after the loop adds the final right edge, so n clusters
    // give n + 1 boundaries: "ab" gives 0, 10, 20, and an empty text gives the single boundary 0.
    xs.push_back(x);
    x += c.width;
    l->clusters.push_back(c);
  }
  xs.push_back(x);
  line.set_xs(std::move(xs));
  // cl_end counts clusters while end and text_len count bytes. They agree here because each byte
  // of the text became one cluster.
  line.cl_end = text.size();
  line.end = text.size();
  line.height = 14;
  // With the line origin at y = 200, the baseline 11 gives the 211 of the expected glyphs, and the
  // height 14 gives the 214 at the bottom of fills and boxes.
  line.baseline = 11;
  line.right = 200;
  l->lines.push_back(line);
  l->text_len = text.size();
  return l;
}

// The body is a single paragraph without inline objects. Tests that need an anchor or a section
// break build their own paragraph.
doc::Document doc_of(std::string_view text) {
  doc::Document d;
  doc::Paragraph p;
  p.text = std::string(text);
  d.body = doc::BlockList{Arc<doc::Block>(doc::Block(std::move(p)))};
  return d;
}

std::string draw_lines(const doc::Document& d, const para::ParaLayout& l, const DisplayOptions& o = {},
                       uint64_t first = 0, uint64_t end = 1) {
  DrawList out;
  // The origin (100,200) is added to every line-local position, so a cluster at x = 10 on baseline
  // 11 is expected at (110,211). The path {0} names the first body block, where doc_of puts its
  // text.
  lines(d, doc::StoryRef{}, doc::Path{0}, l, first, end, 100, 200, o, 1, out);
  return dump(out);
}

DisplayOptions with_markup() {
  DisplayOptions o;
  o.markup = true;
  return o;
}

TEST(LineDraws, PlainRunAndLineRange) {
  const doc::Document d = doc_of("ab");
  const auto l = hand("ab");
  EXPECT_EQ(draw_lines(d, *l), "Glyphs \"ab\" size=10 color=000000 [97@(100,211):0-1 98@(110,211):1-2]\n");
  // The layout has one line, so a range starting at 1 selects nothing even though its end lies
  // past the last line; an empty range also draws nothing.
  EXPECT_EQ(draw_lines(d, *l, {}, 1, 5), "");
  EXPECT_EQ(draw_lines(d, *l, {}, 0, 0), "");
}

// Each case has two texts: `drawn` makes the clusters and so the glyph ids, while `doc_text` is
// the paragraph the run's text is taken from. The ranges in the dump index the run's own text, not
// the paragraph, so they must stay in step with whatever each cluster really added.
TEST(LineDraws, RunTextsFollowTheirClustersAroundSubstitutionsGapsAndEmptyClusters) {
  struct Case {
    const char* name;
    std::string doc_text;
    std::string drawn;
    std::function<void(para::ParaLayout&)> edit;
    std::string want;
  };
  // A cluster that adds no text gets an empty range at the current end of the run. For
  // "a\xC3\xA9z" the two middle clusters hold one byte each of a two-byte character, so both read
  // 1-1 and the z takes 1-2. In the substitution cases glyph 63, the '?', is kept while the text
  // changes: "XY" takes 2-4 and the next cluster moves on to 4-5.
  const std::vector<Case> cases = {
      {"plain", "abcd", "abcd", {},
       "Glyphs \"abcd\" size=10 color=000000 [97@(100,211):0-1 98@(110,211):1-2 99@(120,211):2-3 100@(130,211):3-4]\n"},
      {"a substituted text between plain ones", "ab?cd", "ab?cd",
       [](para::ParaLayout& l) { l.sides_mut().atomics.push_back({.cluster = 2, .text = "XY", .ranges = {}}); },
       "Glyphs \"abXYcd\" size=10 color=000000 [97@(100,211):0-1 98@(110,211):1-2 63@(120,211):2-4 99@(130,211):4-5 "
       "100@(140,211):5-6]\n"},
      {"substituted texts first and last", "?b?", "?b?",
       [](para::ParaLayout& l) {
         // Substitutions at both ends check the offsets before and after a plain cluster: "X"
         // takes 0-1, the b 1-2 and "YZ" 2-4.
         l.sides_mut().atomics.push_back({.cluster = 0, .text = "X", .ranges = {}});
         l.sides_mut().atomics.push_back({.cluster = 2, .text = "YZ", .ranges = {}});
       },
       "Glyphs \"XbYZ\" size=10 color=000000 [63@(100,211):0-1 98@(110,211):1-2 63@(120,211):2-4]\n"},
      {"a cluster further on in the paragraph", "abXc", "abc",
       [](para::ParaLayout& l) { l.glyphs.set_range(l.clusters[2], 3, 4); },
       "Glyphs \"abc\" size=10 color=000000 [97@(100,211):0-1 98@(110,211):1-2 99@(120,211):2-3]\n"},
      {"a cluster without glyphs widens the one before", "abc", "abc",
       [](para::ParaLayout& l) { l.glyphs.assign(l.clusters[1], {}); },
       "Glyphs \"abc\" size=10 color=000000 [97@(100,211):0-2 99@(120,211):2-3]\n"},
      {"a cluster of two placed glyphs between plain ones", "abc", "abc",
       [](para::ParaLayout& l) {
         // Glyph offsets are relative to the cluster's left edge and the baseline, with positive y
         // going up: {66, 4, 2} in the cluster at 110 lands at (114,209). Both glyphs share the
         // cluster's range 1-2.
         const para::Glyph two[] = {{98, 1, 0}, {66, 4, 2}};
         l.glyphs.assign(l.clusters[1], two);
       },
       "Glyphs \"abc\" size=10 color=000000 [97@(100,211):0-1 98@(111,211):1-2 66@(114,209):1-2 "
       "99@(120,211):2-3]\n"},
      {"clusters starting or ending inside a character add no text", "a\xC3\xA9z", "abcz", {},
       "Glyphs \"az\" size=10 color=000000 [97@(100,211):0-1 98@(110,211):1-1 99@(120,211):1-1 "
       "122@(130,211):1-2]\n"},
      {"a cluster beyond the paragraph's text adds none", "ab", "abc", {},
       "Glyphs \"ab\" size=10 color=000000 [97@(100,211):0-1 98@(110,211):1-2 99@(120,211):2-2]\n"},
      {"a tab between plain clusters draws nothing", "a\tb", "a\tb", {},
       "Glyphs \"ab\" size=10 color=000000 [97@(100,211):0-1 98@(150,211):1-2]\n"},
  };
  for (const Case& c : cases) {
    // Every case gets a fresh layout because its edit changes it in place.
    auto l = hand(c.drawn);
    // Calling an empty std::function would throw, so cases without an edit are skipped here.
    if (c.edit) c.edit(*l);
    EXPECT_EQ(draw_lines(doc_of(c.doc_text), *l), c.want) << c.name;
  }
}

TEST(LineDraws, FillsFollowTheirStylesWhereverTheyComeBack) {
  const auto yellow = fmt([](auto& f) { f.highlight = Rgb{255, 255, 0}; });
  const auto boxed = fmt([](auto& f) { f.border = doc::Border{doc::BorderStyle::Single, 1, Rgb{1, 1, 1}, 0}; });
  // Plain, highlighted, plain again, highlighted again, then a boxed
  // cluster between plain ones.
  const std::string out = draw_lines(doc_of("abcdefg"), *hand("abcdefg", {fmt(), yellow, boxed}, {0, 1, 0, 1, 0, 2, 0}));
  // Only what precedes the first glyph run is compared. Clusters b and d start at 110 and 130 and
  // get separate fills, since the plain c lies between them; the boxed f spans 150 to 160 and
  // yields top, bottom, left and right edges.
  EXPECT_EQ(out.substr(0, out.find("Glyphs")),
            "FillRect (110,200,10,14) FFFF00\n"
            "FillRect (130,200,10,14) FFFF00\n"
            "Line (150,200)-(160,200) w=1 010101 solid\n"
            "Line (150,214)-(160,214) w=1 010101 solid\n"
            "Line (150,200)-(150,214) w=1 010101 solid\n"
            "Line (160,200)-(160,214) w=1 010101 solid\n");
}

TEST(LineDraws, RevisionsAndColours) {
  doc::Document d = doc_of("ab");
  // Formats refer to revisions by index: `ins = 0` points at this insertion and `del = 1` at the
  // deletion below. The order of these two pushes therefore decides which colour each case
  // expects.
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Insert, "Ann", ""));
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, "Bob", ""));
  const auto ins = hand("ab", {fmt([](auto& f) { f.ins = 0; })});
  const auto del = hand("ab", {fmt([](auto& f) { f.del = 1; })});
  struct Case {
    const char* name;
    std::shared_ptr<para::ParaLayout> layout;
    std::function<void(DisplayOptions&)> set;
    const char* expected;
  };
  // The offsets are measured from the baseline at 211: the insertion underline lies 1.2 below it
  // at 212.2 and the strike 2.8 above it at 208.2. With markup off, inserted text stays as plain
  // black text while deleted text vanishes. The caret replaces the deleted glyphs with two strokes
  // meeting at x = 100, where the run starts.
  const Case cases[] = {
      {"inserted, author 0", ins, {},
       "Glyphs \"ab\" size=10 color=B01E8F [97@(100,211):0-1 98@(110,211):1-2]\n"
       "Line (100,212.2)-(120,212.2) w=0.5555556 B01E8F solid\n"},
      {"insert mark none keeps the colour", ins, [](auto& o) { o.review.insert_mark = InsertMark::None; },
       "Glyphs \"ab\" size=10 color=B01E8F [97@(100,211):0-1 98@(110,211):1-2]\n"},
      {"insert mark colorOnly", ins, [](auto& o) { o.review.insert_mark = InsertMark::ColorOnly; },
       "Glyphs \"ab\" size=10 color=B01E8F [97@(100,211):0-1 98@(110,211):1-2]\n"},
      {"markup off: plain", ins, [](auto& o) { o.markup = false; },
       "Glyphs \"ab\" size=10 color=000000 [97@(100,211):0-1 98@(110,211):1-2]\n"},
      {"deleted, author 1, struck", del, {},
       "Glyphs \"ab\" size=10 color=1E6EB0 [97@(100,211):0-1 98@(110,211):1-2]\n"
       "Line (100,208.2)-(120,208.2) w=0.5555556 1E6EB0 solid\n"},
      {"deleted hidden: nothing", del, [](auto& o) { o.review.delete_mark = DeleteMark::Hidden; }, ""},
      {"deleted, markup off: nothing", del, [](auto& o) { o.markup = false; }, ""},
      {"caret", del, [](auto& o) { o.review.delete_mark = DeleteMark::Caret; },
       "Line (98.2,212)-(100,209) w=0.6 1E6EB0 solid\nLine (100,209)-(101.8,212) w=0.6 1E6EB0 solid\n"},
      {"delete colour", del, [](auto& o) { o.review.delete_color = Rgb{1, 2, 3}; },
       "Glyphs \"ab\" size=10 color=010203 [97@(100,211):0-1 98@(110,211):1-2]\n"
       "Line (100,208.2)-(120,208.2) w=0.5555556 010203 solid\n"},
  };
  for (const Case& c : cases) {
    // Options are rebuilt for each case, so one case's setting cannot leak into the next.
    DisplayOptions o = with_markup();
    if (c.set) c.set(o);
    EXPECT_EQ(draw_lines(d, *c.layout, o), c.expected) << c.name;
  }
}

TEST(LineDraws, WordArtRunsAsOutlinesThenInvisibleGlyphs) {
  doc::Document d = doc_of("ab");
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Insert, "Ann", ""));
  // The format also carries a link, yet the invisible run expected below shows none.
  const auto art = hand("ab", {fmt([](auto& f) {
                          f.text_effects = doc::TextEffects{};
                          f.text_effects->glow = doc::Glow{};
                          f.link = "x";
                        })});
  DrawList out;
  // Calls lines() directly rather than draw_lines, because the test has to look inside the ArtText
  // item and not just at its dump.
  lines(d, {}, {0}, *art, 0, 1, 100, 200, {}, 1, out);
  // Stops the test before out[0] and out[1] are read if the list has another size.
  ASSERT_EQ(out.size(), 2u);
  const auto* outline = out[0].as<draw::ArtText>();
  ASSERT_NE(outline, nullptr);
  EXPECT_TRUE(outline->effects.glow.has_value());
  // The glyph run follows the outlines at the ordinary positions with alpha=0, so the text and its
  // ranges stay in the list without being painted a second time.
  EXPECT_EQ(dump({out[1]}), "Glyphs \"ab\" size=10 color=000000 alpha=0 [97@(100,211):0-1 98@(110,211):1-2]\n");
  // Shown as an insertion, the same run is ordinary text.
  const auto inserted = hand("ab", {fmt([](auto& f) {
                               f.text_effects = doc::TextEffects{};
                               f.ins = 0;
                             })});
  DisplayOptions o = with_markup();
  o.review.insert_mark = InsertMark::Bold;
  // No ArtText is expected: the run takes the revision colour, and the Bold mark shows as bold
  // glyphs without an insertion underline.
  EXPECT_EQ(draw_lines(d, *inserted, o),
            "Glyphs \"ab\" size=10 color=B01E8F bold [97@(100,211):0-1 98@(110,211):1-2]\n");
}

TEST(LineDraws, TwoCommentStartsShadeFromTheFirst) {
  doc::Document d;
  doc::Paragraph p;
  // Each object placeholder is U+FFFC, three bytes in UTF-8, so the text is 1 + 3 + 1 + 3 + 1 = 9
  // bytes. The literal is split because b and c are hex digits and would otherwise be read as part
  // of the \xBC escape.
  p.text = "a\xEF\xBF\xBC" "b\xEF\xBF\xBC" "c";
  p.objects.push_back(doc::InlineObject{doc::obj::CommentStart{}});
  p.objects.push_back(doc::InlineObject{doc::obj::CommentStart{}});
  d.body = doc::BlockList{Arc<doc::Block>(doc::Block(std::move(p)))};
  auto l = hand("a@b@c");
  // Byte ranges of the five clusters, replacing the one-byte ranges from hand: the two anchors
  // cover 1-4 and 5-8.
  const uint64_t starts[] = {0, 1, 4, 5, 8};
  const uint64_t ends[] = {1, 4, 5, 8, 9};
  for (size_t i = 0; i < 5; ++i) {
    l->glyphs.set_range(l->clusters[i], starts[i], ends[i]);
    if (l->clusters[i].kind == ClusterKind::Object) l->clusters[i].width = 0;
  }
  // The anchors have no width, so their left and right boundaries coincide at 10 and again at 20.
  // The boundaries were computed before the widths were cleared and have to be set again by hand.
  l->lines[0].set_xs({0, 10, 10, 20, 20, 30});
  // Line end and text length follow the real byte count, 9, instead of the five characters given
  // to hand.
  l->lines[0].end = 9;
  l->text_len = 9;
  const std::string out = draw_lines(d, *l, with_markup());
  // The shading starts at the first anchor, x = 110, and runs to the line's end at 130 as one
  // rectangle. The second start at 120 neither splits nor restarts it.
  EXPECT_EQ(out.substr(0, out.find('\n')), "FillRect (110,200,20,14) EFE3F7") << out;
}

TEST(LineDraws, AutomaticColourOnShadingAndHighlight) {
  const doc::Document d = doc_of("a");
  // Neither format sets a text colour. On the dark blue shading the automatic colour turns white;
  // on the yellow highlight below it stays black.
  const auto dark = hand("a", {fmt([](auto& f) { f.shading = Rgb{0, 0, 128}; })});
  const auto yellow = hand("a", {fmt([](auto& f) { f.highlight = Rgb{255, 255, 0}; })});
  EXPECT_EQ(draw_lines(d, *dark),
            "FillRect (100,200,10,14) 000080\nGlyphs \"a\" size=10 color=FFFFFF [97@(100,211):0-1]\n");
  EXPECT_EQ(draw_lines(d, *yellow),
            "FillRect (100,200,10,14) FFFF00\nGlyphs \"a\" size=10 color=000000 [97@(100,211):0-1]\n");
}

TEST(LineDraws, UnderlinesWordsAndTrailingSpaces) {
  const auto words = fmt([](auto& f) { f.underline = doc::Underline::Words; });
  const doc::Document d = doc_of("a b");
  // Underline::Words breaks at the space: one line covers a from 100 to 110, the next covers b
  // from 115 to 125, and the gap is the space's width 5.
  EXPECT_EQ(draw_lines(d, *hand("a b", {words})),
            "Glyphs \"a b\" size=10 color=000000 [97@(100,211):0-1 32@(110,211):1-2 98@(115,211):2-3]\n"
            "Line (100,212.2)-(110,212.2) w=0.5555556 000000 solid\n"
            "Line (115,212.2)-(125,212.2) w=0.5555556 000000 solid\n");
  // Only the last of two trailing spaces is left out.
  const auto single = fmt([](auto& f) { f.underline = doc::Underline::Single; });
  const doc::Document d2 = doc_of("a  ");
  // The letter is 10 wide and each space 5, so the full run ends at 120. The underline stops at
  // 115, but both spaces are still in the glyph run.
  EXPECT_EQ(draw_lines(d2, *hand("a  ", {single})),
            "Glyphs \"a  \" size=10 color=000000 [97@(100,211):0-1 32@(110,211):1-2 32@(115,211):2-3]\n"
            "Line (100,212.2)-(115,212.2) w=0.5555556 000000 solid\n");
}

TEST(LineDraws, CommentShadingProofingAndBorders) {
  // A comment ending here without a start shades from the paragraph start.
  DisplayOptions o = with_markup();
  auto l = hand("ab@");
  l->clusters[2].width = 0;
  {
    doc::Document dc = doc_of("ab\xEF\xBF\xBC");
    doc::Paragraph p;
    p.text = "ab\xEF\xBF\xBC";
    p.objects.push_back(doc::InlineObject{doc::obj::CommentEnd{}});
    dc.body = doc::BlockList{Arc<doc::Block>(doc::Block(std::move(p)))};
    // The placeholder takes three bytes, so the last cluster grows from 2-3 to 2-5, and the line
    // end and text length must grow with it.
    l->glyphs.set_range(l->clusters[2], l->clusters[2].start, 5);
    l->lines[0].end = 5;
    l->text_len = 5;
    const std::string out = draw_lines(dc, *l, o);
    // Without a matching start the fill begins at the paragraph's left edge, 100, and ends at the
    // anchor's left boundary, 120.
    EXPECT_EQ(out.substr(0, out.find('\n')), "FillRect (100,200,20,14) EFE3F7");
  }
  // Proofing: a mark under 1 pt draws nothing.
  auto p = hand("ab");
  // Two issues, one on each letter. The one on b would be the second mark, but the boundaries set
  // next leave that letter too narrow.
  p->issues = {{0, 1, false}, {1, 2, true}};
  // Only the line boundaries change: b now spans 10 to 10.5, half a point, although its cluster
  // width is still 10.
  p->lines[0].set_xs({0, 10, 10.5f});
  EXPECT_EQ(draw_lines(doc_of("ab"), *p),
            "Glyphs \"ab\" size=10 color=000000 [97@(100,211):0-1 98@(110,211):1-2]\n"
            "Line (100,213.5)-(110,213.5) w=0.8 E02424 wavy\n");
  // A border box over two clusters, then none.
  const auto boxed = fmt([](auto& f) { f.border = doc::Border{doc::BorderStyle::Thick, 1, Rgb{1, 1, 1}, 2}; });
  // The border's space of 2 pushes the sides out from 100 and 120 to 98 and 122, while top and
  // bottom stay on the line's edges at 200 and 214. Clusters a and b share one box. The style
  // change starts a new run, so the range of c begins again at 0.
  EXPECT_EQ(draw_lines(doc_of("abc"), *hand("abc", {boxed, fmt()}, {0, 0, 1})),
            "Line (98,200)-(122,200) w=1.5 010101 solid\n"
            "Line (98,214)-(122,214) w=1.5 010101 solid\n"
            "Line (98,200)-(98,214) w=1.5 010101 solid\n"
            "Line (122,200)-(122,214) w=1.5 010101 solid\n"
            "Glyphs \"ab\" size=10 color=000000 [97@(100,211):0-1 98@(110,211):1-2]\n"
            "Glyphs \"c\" size=10 color=000000 [99@(120,211):0-1]\n");
}

TEST(LineDraws, TabLeaderHyphenAndEquationRule) {
  // A tab narrower than 1.7 steps appends an empty leader run.
  auto l = hand("\t");
  // The leader is tied to cluster 0, the tab itself.
  l->lines[0].sides_mut().leaders = {{0, doc::TabLeader::Dot}};
  l->clusters[0].width = 1;
  l->lines[0].set_xs({0, 1});
  // The leader run is still emitted when no dot fits, so a caller may meet a Glyphs item with no
  // glyphs.
  EXPECT_EQ(draw_lines(doc_of("\t"), *l), "Glyphs \"\" size=10 color=000000 []\n");
  // Widens the tab through the line boundaries alone; the cluster's width stays 1. The dots below
  // fill 100 to 160, so the leader follows the boundaries.
  l->lines[0].set_xs({0, 60});
  DrawList leader;
  lines(doc_of("\t"), {}, {0}, *l, 0, 1, 100, 200, {}, 1, leader);
  ASSERT_EQ(leader.size(), 1u);
  const auto& dots = leader[0].as<draw::Glyphs>()->glyphs;
  ASSERT_FALSE(dots.empty());
  // The step is read off the first two dots rather than fixed here, since it depends on the face.
  // With a single dot there is nothing to measure and 1 stands in.
  const float step = dots.size() > 1 ? dots[1].x - dots[0].x : 1;
  // The first dot keeps at least half a step from the tab's left edge, and the last starts more
  // than 1.2 steps before its right edge. Together these margins make the 1.7 steps below which no
  // dot fits.
  EXPECT_GE(dots.front().x, 100 + step / 2);
  EXPECT_LT(dots.back().x, 160 - 1.2f * step);
  // A hyphen after an empty boundary list sits at ox − its width.
  auto h = hand("");
  // Removes even the single boundary 0 that hand leaves for an empty text, so there is no last
  // edge to place the hyphen from. The expected x is then 100 - 3 = 97.
  h->lines[0].set_xs({});
  h->lines[0].sides_mut().hyphen = para::HyphenMark{45, 0, 3};
  EXPECT_EQ(draw_lines(doc_of(""), *h), "Glyphs \"-\" size=10 color=000000 [45@(97,211)]\n");
  // An equation rule with a NaN coordinate becomes a zero rectangle.
  DrawList out;
  std::vector<math::MItem> items;
  items.emplace_back(math::Fill{NOT_A_NUMBER, 0, 5, 1, Rgb{200, 0, 0}});
  // A Hint wraps an item that is drawn only when the flag passed to equation() is true, as the two
  // calls below show.
  items.emplace_back(math::Hint{Box<math::MItem>(math::MItem(math::Fill{0, 0, 1, 1, {}}))});
  equation(items, 10, 20, 1, false, out);
  // The whole rectangle collapses to zero, not just the bad coordinate, and the item keeps its
  // place and colour in the list.
  EXPECT_EQ(dump(out), "FillRect (0,0,0,0) C80000\n");
  // equation() appends to the list, so it must be emptied between the two calls.
  out.clear();
  equation(items, 10, 20, 1, true, out);
  // A fill's y is its bottom edge measured from the origin: with y = 0 and height 1 at origin 20,
  // the top is at 19.
  EXPECT_EQ(dump(out), "FillRect (0,0,0,0) C80000\nFillRect (10,19,1,1) 000000\n");
}

// Glyphs drawn beside the paragraph's text come in the order the text is
// read: a tab's leader between the text before and after the tab, the
// hyphen of a hyphenated line inside the run of the word it breaks (so the
// text layer reads "cd-", not "-" then "cd"), before that run's lines.
TEST(LineDraws, LeadersAndHyphenStandWhereTheyAreRead) {
  // Reduces a draw list to the order of its texts. A run without text counts as a leader, because
  // leader dots add no text of their own; draws other than glyph runs and lines are ignored.
  const auto texts = [](const DrawList& out) {
    std::vector<std::string> got;
    for (const Draw& item : out) {
      if (const auto* run = item.as<draw::Glyphs>()) got.push_back(run->text.empty() ? "<leader>" : run->text);
      else if (item.as<draw::Line>()) got.push_back("<line>");
    }
    return got;
  };
  const SharedChar red = fmt([](doc::ResolvedChar& f) { f.color = doc::TextColor::of(Rgb{200, 0, 0}); });
  const SharedChar underlined = fmt([](doc::ResolvedChar& f) { f.underline = doc::Underline::Single; });
  // Each styles list gives one index per character of "ab\tcd", so the third entry is the tab's.
  // In the two middle cases the style indices differ but the formatting does not, and the word and
  // its hyphen must still come out as one run.
  const struct {
    const char* name;
    std::vector<SharedChar> formats;
    std::vector<uint16_t> styles;
    std::vector<std::string> want;
  } cases[] = {
      {"one run", {fmt()}, {}, {"ab", "<leader>", "cd-"}},
      {"the tab starts a run", {fmt(), fmt()}, {0, 0, 1, 1, 1}, {"ab", "<leader>", "cd-"}},
      {"the tab ends a run", {fmt(), fmt()}, {0, 0, 0, 1, 1}, {"ab", "<leader>", "cd-"}},
      {"underlined", {underlined}, {}, {"ab", "<leader>", "cd-", "<line>"}},
      // Drawn unlike the word, the hyphen is a run of its own, still after it.
      {"hyphen in another colour", {fmt(), red}, {0, 0, 0, 1, 1}, {"ab", "<leader>", "cd", "-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = hand("ab\tcd", c.formats, c.styles);
    l->lines[0].sides_mut().leaders = {{2, doc::TabLeader::Dot}};
    // The hyphen is glyph 45 in style 0, with width 3. In the last case the word uses style 1,
    // which is red, so the hyphen cannot join its run.
    l->lines[0].sides_mut().hyphen = para::HyphenMark{45, 0, 3};
    DrawList out;
    lines(doc_of("ab\tcd"), {}, {0}, *l, 0, 1, 100, 200, {}, 1, out);
    EXPECT_EQ(texts(out), c.want);
  }
  // The hyphen's glyph follows the word's at its place, with its own text.
  auto l = hand("cd");
  l->lines[0].sides_mut().hyphen = para::HyphenMark{45, 0, 3};
  // The hyphen is placed back from the line's last boundary by its width, 120 - 3 = 117, and takes
  // the text range 2-3 right after the word.
  EXPECT_EQ(draw_lines(doc_of("cd"), *l),
            "Glyphs \"cd-\" size=10 color=000000 [99@(100,211):0-1 100@(110,211):1-2 45@(117,211):2-3]\n");
}

TEST(LineDraws, FormattingMarksAndSectionLabels) {
  DisplayOptions o;
  o.all_marks = true;
  // The line break adds no text to the run. Its mark stands 1 past the end of the space, 115 + 1 =
  // 116, and the paragraph mark lands on the same point because the break has no width.
  EXPECT_EQ(draw_lines(doc_of("a \n"), *hand("a \n"), o),
            "Glyphs \"a \" size=10 color=000000 [97@(100,211):0-1 32@(110,211):1-2]\n"
            "MarkGlyph U+00B7 (111.3,210.2) size=10\n"
            "MarkGlyph U+21B5 (116,211) size=10\n"
            "MarkGlyph U+00B6 (116,211) size=10\n");
  // A section break on a narrow line: only the label at (a, baseline).
  doc::Document d;
  doc::Paragraph first;
  first.text = "a";
  // Having section properties makes this paragraph the end of a section, so the label is drawn in
  // place of the paragraph mark.
  first.section = doc::SectionProps{};
  doc::Paragraph second;
  second.text = "b";
  d.body = doc::BlockList{Arc<doc::Block>(doc::Block(std::move(first))), Arc<doc::Block>(doc::Block(second))};
  // The section holding the second paragraph starts as Continuous, the word the label shows.
  d.last_section.start = doc::SectionStart::Continuous;
  auto l = hand("a");
  // The text ends at 10, leaving only 10 up to the right edge. The label starts 2 past the text,
  // at 100 + 10 + 2 = 112, without rules beside it.
  l->lines[0].right = 20;
  EXPECT_EQ(draw_lines(d, *l, o),
            "Glyphs \"a\" size=10 color=000000 [97@(100,211):0-1]\n"
            "MarkText \"Section Break (Continuous)\" (112,211) size=8\n");
  // With room to spare, a rule starts where the narrow line had its label. The checks match
  // fragments only, leaving the label's position open.
  l->lines[0].right = 400;
  const std::string wide = draw_lines(d, *l, o);
  EXPECT_NE(wide.find("Line (112,206.8)-("), std::string::npos) << wide;
  EXPECT_NE(wide.find("MarkText \"Section Break (Continuous)\""), std::string::npos) << wide;
}

TEST(LineDraws, UprightEastAsianTest) {
  draw::Glyphs run;
  run.text = "a\xE4\xB8\x80";  // a, U+4E00
  run.glyphs = {{1, 0, 0}, {2, 10, 0}};
  // Cluster ranges are byte offsets into the run's text: the ideograph takes three bytes, 1 to 4.
  run.clusters = {{0, 1}, {1, 4}};
  EXPECT_FALSE(upright_east_asian(run, 0));
  EXPECT_TRUE(upright_east_asian(run, 1));
  // An index past the last cluster answers false instead of reading out of bounds.
  EXPECT_FALSE(upright_east_asian(run, 2));
  const draw::Glyphs part = split_run(run, 1, 2);
  EXPECT_EQ(part.text, "\xE4\xB8\x80");
  // The split run owns just its part of the text, so its ranges are shifted to start at 0: 1-4
  // becomes 0-3.
  EXPECT_EQ(part.clusters, (std::vector<ClusterRange>{{0, 3}}));
}

// Wraps all lines of a layout as one placed item anchored to the first block. The layout is
// shared, so the same one can stand at several places on a page; a nonzero turn rotates the piece.
page::Placed piece(const std::shared_ptr<para::ParaLayout>& l, doc::StoryRef story, float x, float y,
                   uint8_t turn = 0) {
  page::Lines lines;
  lines.path = {0};
  lines.story = story;
  lines.layout = l;
  lines.first_line = 0;
  lines.end_line = l->lines.size();
  lines.origin = {x, y};
  lines.turn = turn;
  return page::Placed{lines};
}

TEST(PageDisplay, OrderDimmingAndTurnedPieces) {
  const doc::Document d = doc_of("ab");
  page::Page pg;
  pg.body = {72, 72, 468, 648};
  const auto l = hand("ab", {fmt([](auto& f) { f.link = "https://example.com"; })});
  pg.items.push_back(page::Placed{page::Fill{{0, 0, 5, 5}, Rgb{1, 2, 3}}});
  pg.items.push_back(piece(l, {}, 72, 72));
  pg.footer_items.push_back(page::Placed{page::Fill{{0, 700, 5, 5}, Rgb{4, 5, 6}}});
  pg.header_items.push_back(page::Placed{page::Fill{{0, 10, 5, 5}, Rgb{7, 8, 9}}});
  DisplayOptions o;
  o.dim_body = true;
  // The body items are added first, yet the header and then the footer lead the list. dim_body
  // puts alpha=0.45 on the body fill and the body text and leaves header and footer at full
  // strength.
  EXPECT_EQ(dump(page_display(d, pg, o)),
            "FillRect (0,10,5,5) 070809\n"
            "FillRect (0,700,5,5) 040506\n"
            "FillRect (0,0,5,5) 010203 alpha=0.45\n"
            "Glyphs \"ab\" size=10 color=000000 alpha=0.45 link=\"https://example.com\" "
            "[97@(72,83):0-1 98@(82,83):1-2]\n");
  o = DisplayOptions::raster();
  // The page is reused for the turned piece, so all three item lists must be emptied.
  pg.items.clear();
  pg.header_items.clear();
  pg.footer_items.clear();
  // Vertical text: links dropped; ideographs turn upright.
  const doc::Document cjk = doc_of("a\xE4\xB8\x80\xE4\xB8\x80");
  auto v = hand("abc", {fmt([](auto& f) { f.link = "x"; })});
  // Gives the second and third clusters the three bytes of an ideograph each, matching the
  // seven-byte text of the document.
  v->glyphs.set_range(v->clusters[1], 1, 4);
  v->glyphs.set_range(v->clusters[2], 4, 7);
  pg.items.push_back(piece(v, {}, 300, 72, 1));
  // Inside the Turned group positions are relative to the pivot, so the first glyph is at (0,11)
  // and not at the page position. Each ideograph becomes a run of its own, spun about the middle
  // of its cell: the one from 10 to 20 about x = 15.
  EXPECT_EQ(dump(page_display(cjk, pg, o)),
            "Turned 1 pivot=(300,72)\n"
            "  Glyphs \"a\" size=10 color=000000 [97@(0,11):0-1]\n"
            "  Spun 270 centre=(15,7.2)\n"
            "    Glyphs \"\xE4\xB8\x80\" size=10 color=000000 [98@(10,11):0-3]\n"
            "  Spun 270 centre=(25,7.2)\n"
            "    Glyphs \"\xE4\xB8\x80\" size=10 color=000000 [99@(20,11):0-3]\n");
}

TEST(PageDisplay, ChangeBarSides) {
  doc::Document d = doc_of("ab");
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Insert, "Ann", ""));
  const auto l = hand("ab", {fmt([](auto& f) { f.ins = 0; })});
  page::Page pg;
  pg.body = {72, 72, 468, 648};
  pg.items.push_back(piece(l, {}, 72, 100));
  pg.items.push_back(piece(l, {}, 300, 100, 2));  // turned: no bar
  // Changes the shared document and page before building the list, so each call sets every input
  // that decides the side.
  const auto bars = [&](uint32_t number, bool mirror, bool markup) {
    d.settings.mirror_margins = mirror;
    pg.number = number;
    DisplayOptions o = DisplayOptions::raster();
    o.markup = markup;
    std::string out;
    for (const Draw& item : page_display(d, pg, o))
      if (const auto* line = item.as<draw::Line>(); line && line->width == CHANGE_BAR_WIDTH) out += dump({item});
    return out;
  };
  // The bar stands 9 outside the body: 72 + 468 + 9 = 549 on the right, 72 - 9 = 63 on the left.
  // With mirrored margins an odd page has it on the right and an even one on the left; without
  // them it is on the left. Markup off removes it.
  EXPECT_EQ(bars(3, true, true), "Line (549,100)-(549,114) w=0.75 505050 solid\n");
  EXPECT_EQ(bars(4, true, true), "Line (63,100)-(63,114) w=0.75 505050 solid\n");
  EXPECT_EQ(bars(3, false, true), "Line (63,100)-(63,114) w=0.75 505050 solid\n");
  EXPECT_EQ(bars(3, true, false), "");
}

/// A document whose first paragraph anchors a WordArt shape bending the
/// text of story 5, and the placed object of that shape.
std::pair<doc::Document, page::Object> wordart_doc() {
  doc::Document d;
  doc::obj::Shape shape;
  // The number 5 links three things: this shape, the placed object's text_box_story, and the
  // StoryRef the tests give to their pieces. They must agree for the pieces to be taken as this
  // shape's text.
  shape.story = 5;
  shape.extra.warp = doc::TextWarp{"textArchUp", {}};
  doc::Paragraph anchor;
  anchor.text = "\xEF\xBF\xBC";
  anchor.objects.push_back(doc::InlineObject{shape});
  d.body = doc::BlockList{Arc<doc::Block>(doc::Block(std::move(anchor)))};
  page::Object obj;
  // Leads back to the anchoring paragraph in the body, where the shape with its warp is found.
  obj.path = {0};
  obj.text_box = true;
  obj.text_box_story = 5;
  return {std::move(d), obj};
}

TEST(PageDisplay, WordArtStoryDrawnOnceWhereItsFirstPieceStands) {
  const auto [d, obj] = wordart_doc();
  page::Page pg;
  const auto l = hand("ab");
  const doc::StoryRef box{doc::StoryRef::Kind::Part, 5};
  pg.items.push_back(piece(l, box, 0, 0));
  pg.items.push_back(page::Placed{page::Fill{{0, 0, 1, 1}, Rgb{9, 9, 9}}});
  pg.items.push_back(piece(l, box, 0, 20));
  pg.items.push_back(page::Placed{obj});
  // Both pieces bent once, where the first stands, then their runs kept
  // invisible; the fill between them is not the story's and stays.
  EXPECT_EQ(dump(page_display(d, pg, {})),
            "ArtText elements=388 000000\n"
            "ArtText elements=388 000000\n"
            "Glyphs \"\" size=10 color=000000 alpha=0 [97@(0,11):0-0 98@(10,11):0-0]\n"
            "Glyphs \"\" size=10 color=000000 alpha=0 [97@(0,31):0-0 98@(10,31):0-0]\n"
            "FillRect (0,0,1,1) 090909\n");
}

TEST(PageDisplay, ByItemIsThePageListWithEachItemsPlace) {
  // A WordArt story in two pieces, a fill between them, its shape, a
  // header and a footer: the list is built once for the whole page, and
  // each placed item knows which of its draws are its own.
  const auto [d, obj] = wordart_doc();
  page::Page pg;
  const auto l = hand("ab");
  const doc::StoryRef box{doc::StoryRef::Kind::Part, 5};
  pg.header_items.push_back(page::Placed{page::Fill{{0, 0, 1, 1}, Rgb{1, 1, 1}}});
  pg.footer_items.push_back(page::Placed{page::Fill{{0, 0, 1, 1}, Rgb{2, 2, 2}}});
  pg.items.push_back(piece(l, box, 0, 0));
  pg.items.push_back(page::Placed{page::Fill{{0, 0, 1, 1}, Rgb{9, 9, 9}}});
  pg.items.push_back(piece(l, box, 0, 20));
  pg.items.push_back(page::Placed{obj});
  const DisplayOptions o;
  // Uses the same page and options as the plain call next, so the two lists can be compared item
  // by item.
  const PageDisplay by_item = page_display_by_item(d, pg, o);
  EXPECT_EQ(by_item.draws, page_display(d, pg, o));
  EXPECT_EQ(by_item.header, (std::vector<DrawRange>{{0, 1}}));
  EXPECT_EQ(by_item.footer, (std::vector<DrawRange>{{1, 2}}));
  // The story's first piece holds both pieces' bent text and their kept
  // invisible runs; the second holds none.
  ASSERT_EQ(by_item.body.size(), 4u);
  // Ranges are half open and follow the page order. After one header and one footer draw, the
  // first piece holds two ArtText and two glyph runs, 2 to 6; the fill takes 6 to 7; the second
  // piece is the empty range 7 to 7.
  EXPECT_EQ(by_item.body[0], (DrawRange{2, 6}));
  EXPECT_EQ(by_item.body[1], (DrawRange{6, 7}));
  EXPECT_EQ(by_item.body[2], (DrawRange{7, 7}));
  EXPECT_EQ(by_item.body[3].begin, 7u);
  // With no change bars the range is empty and sits at the end of the list.
  EXPECT_EQ(by_item.change_bars, (DrawRange{by_item.draws.size(), by_item.draws.size()}));

  // Building each item from a page holding it alone loses what the page
  // derives from several items: the story's pieces come apart.
  DrawList alone;
  for (const page::Placed& item : pg.items) {
    // Copying the page keeps its body box and number; only the item lists are replaced.
    page::Page one = pg;
    one.items = {item};
    one.header_items.clear();
    one.footer_items.clear();
    for (Draw& dr : page_display(d, one, o)) alone.push_back(std::move(dr));
  }
  // Skips the header and footer draws at 0 and 1, since the pages built above have neither.
  const DrawList body(by_item.draws.begin() + 2, by_item.draws.end());
  EXPECT_NE(alone, body);
}

TEST(PageDisplay, PlainPresetIsNoWarpedBox) {
  // With "textPlain" the story's pieces draw where they stand, in order.
  doc::Document d;
  doc::obj::Shape shape;
  shape.story = 5;
  // The setup matches the bent case except for the preset name, so the name alone accounts for the
  // different drawing.
  shape.extra.warp = doc::TextWarp{"textPlain", {}};
  doc::Paragraph anchor;
  anchor.text = "\xEF\xBF\xBC";
  anchor.objects.push_back(doc::InlineObject{shape});
  d.body = doc::BlockList{Arc<doc::Block>(doc::Block(std::move(anchor)))};
  page::Page pg;
  page::Object obj;
  obj.path = {0};
  obj.text_box = true;
  obj.text_box_story = 5;
  const auto l = hand("a");
  const doc::StoryRef box{doc::StoryRef::Kind::Part, 5};
  pg.items.push_back(piece(l, box, 0, 0));
  pg.items.push_back(page::Placed{page::Fill{{0, 0, 1, 1}, Rgb{9, 9, 9}}});
  pg.items.push_back(piece(l, box, 0, 20));
  pg.items.push_back(page::Placed{obj});
  // The glyphs are visible, with no alpha=0, and the fill stays between the two pieces instead of
  // following both.
  EXPECT_EQ(dump(page_display(d, pg, {})),
            "Glyphs \"\" size=10 color=000000 [97@(0,11):0-0]\n"
            "FillRect (0,0,1,1) 090909\n"
            "Glyphs \"\" size=10 color=000000 [97@(0,31):0-0]\n");
}

// Small JSON documents laid out with the compiled-in faces, one piece per
// paragraph stacked by hand: their display lists as text, compared with
// the committed dumps (data/display/NAME.txt; glyph ids are those of the
// compiled-in faces).
std::string read_file(const std::filesystem::path& path) {
  // Binary mode keeps line endings as stored. A file that cannot be opened yields an empty string,
  // so a missing dump shows up as a mismatch in the comparison.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string fixture_dump(const std::string& name, const DisplayOptions& options) {
  const auto dir = std::filesystem::path(BRIVEL_TEST_DATA) / "display";
  auto doc = doc::read_document_file(read_file(dir / (name + ".json")));
  // The parse error is returned as the dump, so the failed comparison prints the reason.
  if (!doc) return "unreadable: " + doc.error().to_string();
  para::ParaEnv env;
  // env keeps a pointer to the local document, which has to stay alive through the layout calls
  // below.
  env.doc = &*doc;
  // The same width as the page body set below, so lines wrap at its edge.
  env.width = 468;
  page::Page pg;
  pg.body = {72, 72, 468, 648};
  pg.number = 1;
  float y = 72;
  for (size_t i = 0; i < doc->body.size(); ++i) {
    // The result of para() is dereferenced unchecked, so every block of a fixture has to be a
    // paragraph.
    auto l = std::make_shared<para::ParaLayout>(para::layout_para(*doc->body[i]->para(), env));
    page::Lines lines;
    lines.path = {uint32_t(i)};
    lines.layout = l;
    lines.end_line = l->lines.size();
    lines.origin = {72, y};
    // Advances only after the origin has been taken, so each paragraph starts where the previous
    // one ends. Nothing breaks pages here: a long fixture simply runs past the body's bottom.
    y += l->height;
    pg.items.push_back(page::Placed{lines});
  }
  return dump(page_display(*doc, pg, options));
}

TEST(PageDisplay, JsonFixturePages) {
  ASSERT_TRUE(NO_SYSTEM_FONTS);
  const auto dir = std::filesystem::path(BRIVEL_TEST_DATA) / "display";
  DisplayOptions marks = DisplayOptions::raster();
  marks.all_marks = true;
  // Both entries lay out the same "runs" document; the name selects the dump file, and only the
  // second one turns on formatting marks.
  for (const auto& [name, options] : {std::pair{std::string("runs"), DisplayOptions::raster()},
                                      std::pair{std::string("runs_marks"), marks}}) {
    const std::string got = fixture_dump(name == "runs_marks" ? "runs" : name, options);
    // The variable merely has to exist, whatever its value. In that mode the dumps are rewritten
    // and `continue` skips the comparison, so the new files need to be looked over before they are
    // committed.
    if (std::getenv("BRIVEL_UPDATE_DUMPS")) {
      std::ofstream(dir / (name + ".txt"), std::ios::binary) << got;
      continue;
    }
    EXPECT_EQ(got, read_file(dir / (name + ".txt"))) << name;
  }
}

}  // namespace
}  // namespace brivel::layout::display
