// Text runs: which runs are painted, the text each glyph carries (from the
// clusters or rebuilt from the character map), synthetic styles, the link
// areas of linked runs, and the outline path of a face that cannot be
// embedded.

#include "pdf_support.h"

#include "pdf/exporter.h"
#include "pdf/writer.h"

#include "doc/document/document.h"
#include "fonts/face.h"
#include "fonts/word.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace brivel::pdf {
namespace {

namespace d = layout::display;
using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

// Feeds hand-made glyph runs of one serif face to an Exporter and checks what comes out: the page
// operators, the text range of each glyph, the link boxes and the count of missing glyphs. Small
// helpers place glyphs and wrap them in a run, and painted() exports one run on a fresh page and
// returns its content. Glyph ids mean something only within their face, so tests look them up in
// the same face that run_of() points each run to. The last test goes the whole way and reads the
// text back with pdftotext.
const fonts::FontFace& serif() { return *fonts::word::resolve("Source Serif 4", false, false).face; }

/// Glyphs set at their advances at `size`.
std::vector<d::GlyphAt> set_glyphs(std::initializer_list<uint32_t> ids, float x, float y, float size) {
  std::vector<d::GlyphAt> out;
  for (const uint32_t id : ids) {
    out.push_back({id, x, y});
    // Advances are in font units, so they are scaled by size over units_per_em: 500 units in an em
    // of 1000 at size 12 move x by 6.
    x += static_cast<float>(serif().advance(id) / serif().units_per_em) * size;
  }
  return out;
}

// Uses a fixed step whatever the glyphs' real advances are, which is enough where spacing is not
// under test. Text extraction guesses spaces from gaps, so that test uses set_glyphs() instead.
std::vector<d::GlyphAt> glyphs_of(std::initializer_list<uint32_t> ids, float x = 10, float y = 100, float step = 6) {
  std::vector<d::GlyphAt> out;
  for (const uint32_t id : ids) {
    out.push_back({id, x, y});
    x += step;
  }
  return out;
}

// Leaves the clusters unset, so the text of each glyph has to be worked out from the character
// map. The run borrows the face by pointer and does not own it.
d::draw::Glyphs run_of(std::string text, std::vector<d::GlyphAt> glyphs, float size = 12) {
  d::draw::Glyphs run;
  run.text = std::move(text);
  run.glyphs = std::move(glyphs);
  run.face = &serif();
  run.size = size;
  return run;
}

TEST(PdfText, MapTextRebuildsRangesFromTheCharacterMap) {
  const fonts::FontFace& f = serif();
  const uint32_t o = f.glyph_for(U'o'), ffi = f.glyph_for(0xFB03), c = f.glyph_for(U'c'), e = f.glyph_for(U'e');
  const uint32_t acute = f.glyph_for(0x0301), x = f.glyph_for(U'x'), y = f.glyph_for(U'y'), z = f.glyph_for(U'z');
  // Glyph 0 means the face lacks the character; the ligature and accent cases would then no longer
  // test what their names say.
  ASSERT_NE(ffi, 0u);
  ASSERT_NE(acute, 0u);
  // Ranges are byte offsets, the end not included. The ligature covers the three letters "ffi",
  // bytes 1 to 4 of "office". Both glyphs of the accent case carry the whole two-byte é. Where
  // nothing maps, three glyphs share two characters as 0, 0, 1. With no text given, it is built
  // from the glyphs, and glyph 0 becomes a space.
  const struct {
    const char* name;
    std::string text;
    std::vector<uint32_t> glyphs;
    std::string out_text;
    Ranges ranges;
  } cases[] = {
      {"ligature", "office", {o, ffi, c, e}, "office", {{0, 1}, {1, 4}, {4, 5}, {5, 6}}},
      {"accent drawn apart", "\xC3\xA9", {e, acute}, "\xC3\xA9", {{0, 2}, {0, 2}}},
      {"no glyph maps", "ab", {x, y, z}, "ab", {{0, 1}, {0, 1}, {1, 2}}},
      {"text from glyphs", "", {f.glyph_for(U'H'), f.glyph_for(U'i'), 0}, "Hi ", {{0, 1}, {1, 2}, {2, 3}}},
  };
  Writer w;
  doc::Document doc;
  Exporter ex(doc, w, PdfOptions{}, {});
  for (const auto& k : cases) {
    std::vector<d::GlyphAt> gs;
    // The expected ranges depend on ids and text alone, so every glyph can sit at the origin.
    for (const uint32_t id : k.glyphs) gs.push_back({id, 0, 0});
    const auto [text, ranges] = ex.map_text(f, gs, k.text);
    EXPECT_EQ(text, k.out_text) << k.name;
    EXPECT_EQ(ranges, k.ranges) << k.name;
  }
}

// Offsets count bytes and the last argument is the number of glyphs. In "aé" the é takes bytes 1
// and 2, so 1 and 3 are boundaries while 2 falls inside the character.
TEST(PdfText, ClustersMustLieOnCharacterBoundaries) {
  EXPECT_TRUE(clusters_usable("abc", Ranges{{0, 2}, {1, 3}}, 2));  // overlaps allowed
  EXPECT_FALSE(clusters_usable("abc", Ranges{{0, 2}}, 2));         // one per glyph
  EXPECT_FALSE(clusters_usable("a\xC3\xA9", Ranges{{0, 1}, {1, 2}}, 2));  // ends inside é
  EXPECT_FALSE(clusters_usable("ab", Ranges{{0, 0}, {0, 2}}, 2));  // empty
  EXPECT_FALSE(clusters_usable("ab", Ranges{{0, 1}, {1, 3}}, 2));  // past the end
  EXPECT_FALSE(clusters_usable("a\xC3\xA9", Ranges{{0, 1}, {2, 3}}, 2));  // starts inside é
  EXPECT_TRUE(clusters_usable("a\xC3\xA9", Ranges{{0, 1}, {1, 3}}, 2));   // é to the text's end
  // Both ends of the text count as boundaries whatever byte is there.
  EXPECT_TRUE(clusters_usable("\x80" "b", Ranges{{0, 1}, {1, 2}}, 2));
}

/// The page content written for the run (without the opening transform).
std::string painted(const d::draw::Glyphs& run, std::vector<LinkBox>* links = nullptr,
                    std::set<uint32_t> outlined = {}) {
  doc::Document doc;
  Writer w;
  Exporter ex(doc, w, PdfOptions{}, std::move(outlined));
  Surface& s = w.begin_page(612, 792);
  ex.glyphs(s, run);
  // Copied out here because the exporter ends with this function.
  if (links) *links = ex.links;
  return s.content(true);
}

TEST(PdfText, OnlyRunsOfUsableSizeAndPlaceArePainted) {
  // The cases sit on both sides of each limit: a size must be above 0 and may be 5000 but not
  // 5000.5, and x may be 999999 but not a million. NaN compares false with everything, so a check
  // written as a plain "too small or too large" would let it through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const uint32_t a = serif().glyph_for(U'a');
  const struct {
    float size;
    float x;
    bool painted;
  } cases[] = {{0, 10, false},   {-1, 10, false},  {5000.5f, 10, false}, {nan, 10, false},
               {5000, 10, true}, {12, 1e6f, false}, {12, 999999, true}};
  for (const auto& k : cases) {
    const std::string content = painted(run_of("a", {{a, k.x, 100}}, k.size));
    // TJ is the operator that shows text, so its presence tells whether the run was painted.
    EXPECT_EQ(content.find("TJ") != std::string::npos, k.painted) << k.size << " at " << k.x;
  }
  EXPECT_EQ(painted(run_of("", {})).find("TJ"), std::string::npos);
}

TEST(PdfText, SyntheticItalicShearsAboutTheBaselineAndBoldStrokes) {
  auto run = run_of("a", glyphs_of({serif().glyph_for(U'a')}, 10, 100));
  run.fake_italic = true;
  std::string content = painted(run);
  // x' = x − 0.21·(y − 100): the baseline stays, a point 10 above moves 2.1 right.
  EXPECT_NE(content.find("1 0 -0.21 1 21 0 cm"), std::string::npos) << content;
  // Switched off again so that the second pass shows the bold style by itself.
  run.fake_italic = false;
  run.fake_bold = true;
  run.size = 20;
  content = painted(run);
  // The stroke is 3% of the size, 0.03 × 20 = 0.6. Text mode 2 fills the glyphs and strokes them
  // too, which is what thickens them.
  EXPECT_NE(content.find("0.6 w 0 J 0 j 10 M"), std::string::npos) << content;
  EXPECT_NE(content.find("2 Tr"), std::string::npos) << content;
}

TEST(PdfText, LinkAreasMergeAlongALine) {
  const fonts::FontFace& f = serif();
  const uint32_t a = f.glyph_for(U'a');
  const float adv = static_cast<float>(f.advance(a) / f.units_per_em);
  const struct {
    float size;
    float dy;
    // The gap between the runs is 8 in all three cases. At size 12 that is about 0.67 of the size
    // and the areas join; at size 6 it is 1.33 and they stay apart. With dy 14 the second run is
    // on another line: its area starts at 103.8, below the first one's end at 103.
    size_t boxes;
  } cases[] = {{12, 0, 1}, {6, 0, 2}, {12, 14, 2}};
  for (const auto& k : cases) {
    doc::Document doc;
    Writer w;
    Exporter ex(doc, w, PdfOptions{}, {});
    Surface& s = w.begin_page(612, 792);
    auto first = run_of("a", {{a, 10, 100}}, k.size);
    first.link = "https://example.org/";
    const float end = 10 + adv * k.size;
    auto second = run_of("a", {{a, end + 8, 100 + k.dy}}, k.size);
    second.link = "https://example.org/";
    ex.glyphs(s, first);
    ex.glyphs(s, second);
    // Stops the case on a wrong count, since the checks below index the first box.
    ASSERT_EQ(ex.links.size(), k.boxes) << k.size << " " << k.dy;
    EXPECT_FLOAT_EQ(ex.links[0].y0, 100 - 0.85f * k.size);
    EXPECT_FLOAT_EQ(ex.links[0].y1, 100 + 0.25f * k.size);
    if (k.boxes == 1) {
      // The joined area reaches to the end of the second run, gap included.
      EXPECT_NEAR(ex.links[0].x1, end + 8 + adv * k.size, 1e-3);
    }
  }
}

TEST(PdfText, OutlinedFaceDrawsFilledOutlinesAndKeepsItsLink) {
  auto run = run_of("a", glyphs_of({serif().glyph_for(U'a')}));
  run.link = "#there";
  std::vector<LinkBox> links;
  // Naming the face's id in the outlined set sends its runs down the path route, so the content
  // has fills and no TJ.
  const std::string content = painted(run, &links, {serif().id});
  EXPECT_EQ(content.find("TJ"), std::string::npos);
  EXPECT_NE(content.find(" f Q"), std::string::npos) << content;
  EXPECT_EQ(links.size(), 1u);
}

// Glyph 0 stands for characters no face covers: PDF readers leave a font's
// missing glyph out, so the face's box is drawn as a path too, and counted.
TEST(PdfText, MissingGlyphsAreDrawnAsTheirBoxAndCounted) {
  const uint32_t a = serif().glyph_for(U'a');
  doc::Document doc;
  Writer w;
  Exporter ex(doc, w, PdfOptions{}, {});
  Surface& s = w.begin_page(612, 792);
  // The four escaped bytes are one character, U+10FFFD, matching glyph 0 in the middle. The
  // literal is split because a hex escape would otherwise take the following "a" as another digit.
  ex.glyphs(s, run_of("a\xF4\x8F\xBF\xBD" "a", glyphs_of({a, 0, a})));
  const std::string content = s.content(true);
  EXPECT_NE(content.find("TJ"), std::string::npos) << content;
  EXPECT_NE(content.find(" f"), std::string::npos) << content;
  EXPECT_EQ(ex.missing_glyphs, 1u);

  // The same export without a missing glyph has no fill at all, which shows that the fill above
  // came from the box.
  Writer w2;
  Exporter plain(doc, w2, PdfOptions{}, {});
  Surface& t = w2.begin_page(612, 792);
  plain.glyphs(t, run_of("aa", glyphs_of({a, a})));
  EXPECT_EQ(t.content(true).find(" f"), std::string::npos);
  EXPECT_EQ(plain.missing_glyphs, 0u);
}

// The run's text can be read back: a ligature and an accent drawn apart
// still give "office" and "é", through ToUnicode or /ActualText.
TEST(PdfText, ExtractedTextIsTheRunsText) {
  if (!test::have_program("pdftotext")) GTEST_SKIP() << "pdftotext is missing";
  const fonts::FontFace& f = serif();
  doc::Document doc;
  Writer w;
  Exporter ex(doc, w, PdfOptions{}, {});
  Surface& s = w.begin_page(300, 200);
  // Four glyphs stand for six letters here, and in the next run five glyphs for three characters.
  // Their baselines, 50 and 100, keep the two runs on separate lines.
  ex.glyphs(s, run_of("office", set_glyphs({f.glyph_for(U'o'), f.glyph_for(0xFB03), f.glyph_for(U'c'),
                                            f.glyph_for(U'e')}, 10, 50, 12)));
  ex.glyphs(s, run_of("\xC3\xA9t\xC3\xA9", set_glyphs({f.glyph_for(U'e'), f.glyph_for(0x0301), f.glyph_for(U't'),
                                                        f.glyph_for(U'e'), f.glyph_for(0x0301)}, 10, 100, 12)));
  auto bytes = w.finish();
  ASSERT_TRUE(bytes) << bytes.error().text();
  const std::string path = test::save_sample("text_runs.pdf", *bytes);
  const auto r = test::run("pdftotext " + path + " -");
  EXPECT_NE(r.out.find("office"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\xC3\xA9t\xC3\xA9"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace brivel::pdf
