// Hand-built display lists written as PDFs and read by the peers: qpdf
// checks the file, pdfimages lists its images, pdfinfo its tags and
// producer, pdftoppm paints it. Each check skips when its peer is missing.

#include "pdf_support.h"

#include "pdf/exporter.h"
#include "pdf/writer.h"

#include "doc/document/document.h"

#include <gtest/gtest.h>

namespace brivel::pdf {
namespace {

namespace d = layout::display;
using d::Draw;

// Builds a small two-page PDF from hand-placed display items and asks outside programs whether it
// holds what was drawn. sample() fills a document's media, paints through an Exporter onto a
// Writer's pages, then gives the Writer the tags and outline before finish(). The fixture saves
// those bytes ahead of each test body, which runs a program on the saved path and checks its
// output or the painted pixels. Positions, colours and drawing order in sample() return as
// expected values in the tests, so they change together. The last test writes files of its own,
// with awkward strings.
constexpr doc::Rgb RED{255, 0, 0};
constexpr doc::Rgb GREEN{0, 160, 0};
constexpr doc::Rgb BLUE{0, 0, 255};

/// A two-page tagged sample with fills, shapes with effects, a gradient
/// with alpha, pictures, clips, groups, links, an outline and tags.
std::string sample(doc::Document& doc) {
  // The media keys are the names the Picture items use further down. The last argument of
  // make_png, 0, is the alpha of the picture's clear half.
  doc.media["grey.jpg"] = std::make_shared<const std::vector<uint8_t>>(test::make_jpeg(16, 16, true, 60, 60, 60));
  doc.media["rgb.jpg"] = std::make_shared<const std::vector<uint8_t>>(test::make_jpeg(16, 16, false, 0, 0, 255));
  doc.media["alpha.png"] = std::make_shared<const std::vector<uint8_t>>(test::make_png(16, 16, 255, 0, 0, 0));
  Writer w({.compress = true, .tagged = true});
  w.set_metadata({.title = "Sample", .authors = {"Brivel tests"}, .language = "en-GB", .created = DateTime{2024, 5, 7, 0, 0, 0}});
  Exporter ex(doc, w);
  std::vector<TagNode> tags;

  Surface& s = w.begin_page(612, 792);
  // Everything up to the matching end_marked() is decoration outside the tag tree, which is why no
  // McRef is kept for it.
  s.begin_artifact(Artifact::Plain);
  ex.draw(s, Draw{d::draw::FillRect{{0, 0, 612, 100}, 1, RED}});
  doc::ShapeEffects fx;
  fx.shadow = doc::Shadow{};
  ex.draw(s, Draw{d::draw::Shape{fx, GREEN, BLUE, {50, 150, 100, 60}, 2, doc::ShapeKind::Ellipse}});
  d::DrawList clipped;
  // The fill is 300 by 300 but the clip around it only 100 by 50 from (200, 150): at y 175, x 250
  // comes out blue and x 350 stays white, as the colour probes expect.
  clipped.emplace_back(d::draw::FillRect{{200, 150, 300, 300}, 1, BLUE});
  ex.draw(s, Draw{d::draw::Clip{clipped, {200, 150, 100, 50}}});
  d::DrawList turned;
  turned.emplace_back(d::draw::Line{0, 0, 100, 0, 2, 1, GREEN, d::LineStyle::Double});
  ex.draw(s, Draw{d::draw::Turned{turned, {400, 300}, 1}});
  ex.draw(s, Draw{d::draw::Line{50, 500, 300, 500, 1, 1, RED, d::LineStyle::Wavy}});
  s.end_marked();
  // Nothing is drawn inside this span; it gives the H1 tag marked content to point to.
  const McRef text = s.begin_tagged("Span");
  s.end_marked();
  const McRef pics = s.begin_tagged("Figure");
  ex.draw(s, Draw{d::draw::Picture{"grey.jpg", {50, 600, 50, 50}, {}, 1}});
  ex.draw(s, Draw{d::draw::Picture{"rgb.jpg", {150, 600, 50, 50}, {}, 1}});
  ex.draw(s, Draw{d::draw::Picture{"alpha.png", {250, 600, 50, 50}, {}, 0.5f}});
  s.end_marked();
  w.add_link({50, 10, 200, 30, std::string("https://example.org/"), "https://example.org/"});
  // Destination pages count from 0, so 1 is the second page, the same place the outline entry
  // "Two" leads to.
  w.add_link({50, 40, 200, 60, Destination{1, 0, 100}, "#second"});
  tags.push_back({"H1", "Sample", {}, {TagChild{text}}});
  tags.push_back({"Div", {}, {}, {TagChild{TagNode{"Figure", {}, "pictures", {TagChild{pics}}}}}});

  Surface& s2 = w.begin_page(612, 792);
  s2.begin_artifact(Artifact::Watermark);
  doc::TextEffects gradient;
  gradient.fill = doc::TextFill::gradient({{0, RED, 0}, {100, BLUE, 0}}, 0);
  fonts::Outline box;
  // A closed rectangle 400 wide and 100 high. The one spelled-out std::tuple gives the braced
  // entries their type.
  for (const auto& [k, x, y] : {std::tuple{fonts::PathEl::Kind::MoveTo, 100.0, 100.0},
                                {fonts::PathEl::Kind::LineTo, 500.0, 100.0},
                                {fonts::PathEl::Kind::LineTo, 500.0, 200.0},
                                {fonts::PathEl::Kind::LineTo, 100.0, 200.0},
                                {fonts::PathEl::Kind::Close, 0.0, 0.0}}) {
    fonts::PathEl e;
    e.kind = k;
    e.points[0] = {x, y};
    box.elements.push_back(e);
  }
  ex.draw(s2, Draw{d::draw::ArtText{box, gradient, 1, RED}});
  doc::TextEffects faded;
  // Both stops are the same green, so what changes along this gradient is the third value alone,
  // from 0 to 100.
  faded.fill = doc::TextFill::gradient({{0, GREEN, 0}, {100, GREEN, 100}}, 0);
  fonts::Outline lower = box;
  // Moves the copy down to y 300 to 400, below the first box. Close is shifted too, which changes
  // nothing, as closing a path needs no point.
  for (auto& e : lower.elements) e.points[0].y += 200;
  ex.draw(s2, Draw{d::draw::ArtText{lower, faded, 1, RED}});
  s2.end_marked();
  const McRef para = s2.begin_tagged("Span");
  s2.end_marked();
  tags.push_back({"P", {}, {}, {TagChild{para}}});
  // The tags hold the McRefs returned while painting, so they are handed over once both pages are
  // drawn, and before finish().
  w.set_tags(std::move(tags));
  w.set_outline({{"One", {0, 0, 0}, {{"Three", {0, 0, 300}, {}}, {"Two", {1, 0, 100}, {}}}}});
  return *w.finish();
}

// The sample is written anew before each test body, even when that body then skips for want of its
// program. The document is gone after SetUp; the tests work from the path alone.
class PdfPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    doc::Document doc;
    m_path = test::save_sample("display-items.pdf", sample(doc));
  }
  std::string m_path;
};

TEST_F(PdfPeers, QpdfChecksTheFile) {
  if (!test::have_program("qpdf")) GTEST_SKIP() << "qpdf is not installed";
  // qpdf exits with 0 when it finds neither errors nor warnings, so a mere warning fails the test
  // as well.
  const auto r = test::run("qpdf --check '" + m_path + "' 2>&1");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("No syntax or stream encoding errors found"), std::string::npos) << r.out;
}

TEST_F(PdfPeers, PdfimagesListsJpegsAndAnImageWithItsMask) {
  if (!test::have_program("pdfimages")) GTEST_SKIP() << "pdfimages (poppler-utils) is not installed";
  const auto r = test::run("pdfimages -list '" + m_path + "' 2>&1");
  ASSERT_EQ(r.code, 0) << r.out;
  std::vector<std::string> rows;
  for (const auto& i : test::listed_images(r.out)) rows.push_back(i.type + " " + i.color + " " + i.enc);
  // Rows come in drawing order, and alpha.png gives two of them, its colours and its soft mask.
  // The whole list is compared, so a shadow or gradient listed as an image would fail here too.
  EXPECT_EQ(rows, (std::vector<std::string>{"image gray jpeg", "image rgb jpeg", "image rgb image", "smask gray image"}))
      << r.out;
}

TEST_F(PdfPeers, PdfinfoSeesTagsAndTheProducer) {
  if (!test::have_program("pdfinfo")) GTEST_SKIP() << "pdfinfo (poppler-utils) is not installed";
  const auto r = test::run("pdfinfo '" + m_path + "' 2>&1");
  ASSERT_EQ(r.code, 0) << r.out;
  // The padding is pdfinfo's column layout and has to match exactly.
  for (const char* line : {"Tagged:          yes", "Producer:        Brivel", "Creator:         Brivel",
                           "Title:           Sample", "Pages:           2", "PDF version:     1.7"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
  const auto s = test::run("pdfinfo -struct '" + m_path + "' 2>&1");
  for (const char* el : {"H1", "Div", "Figure", "P"}) EXPECT_NE(s.out.find(el), std::string::npos) << s.out;
}

TEST_F(PdfPeers, PdftoppmPaintsTheExpectedColours) {
  if (!test::have_program("pdftoppm")) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
  // Points on the first page in the units of the drawing, y growing downwards. The ellipse, for
  // one, spans x 50 to 150 and y 150 to 210, so (100, 180) is its centre, far from any smoothed
  // edge.
  const struct {
    int x, y;
    std::array<uint8_t, 3> rgb;
  } probes[] = {
      {300, 50, {255, 0, 0}},     // the top band
      {100, 180, {0, 160, 0}},    // inside the ellipse
      {250, 175, {0, 0, 255}},    // inside the clip
      {350, 175, {255, 255, 255}},  // the clipped part of the same fill
      {400, 700, {255, 255, 255}},  // nothing there
      {175, 625, {0, 0, 255}},    // the colour JPEG
      {75, 625, {60, 60, 60}},    // the grey JPEG
      {260, 625, {255, 255, 255}},  // the clear half of the PNG
      {290, 625, {255, 128, 128}},  // its opaque half, drawn at opacity 0.5
  };
  std::vector<std::pair<int, int>> at;
  for (const auto& p : probes) at.push_back({p.x, p.y});
  const auto got = test::render_probes(m_path, at);
  ASSERT_TRUE(got);
  // The margin of 8 per channel takes up JPEG loss and rounding: red at half opacity over white
  // gives 127.5 in green and blue, compared with 128.
  for (size_t i = 0; i < std::size(probes); ++i)
    for (size_t c = 0; c < 3; ++c)
      EXPECT_NEAR((*got)[i][c], probes[i].rgb[c], 8) << "probe " << probes[i].x << "," << probes[i].y;
}

TEST(PdfPeersJson, TitlesAndUrisStayStrings) {
  if (!test::have_program("qpdf") || !test::have_program("jq")) GTEST_SKIP() << "qpdf or jq is not installed";
  // Each text would change the file's structure if written unescaped: the first closes a literal
  // string early, the second puts a backslash before the parenthesis, the third adds a line break,
  // and the last looks like a name.
  const std::string hostile[] = {"x) /S /JavaScript /JS (alert(1)", "a\\) >> /JavaScript <<",
                                 "line\nbreak) /JavaScript", "/JavaScript"};
  for (const std::string& text : hostile) {
    SCOPED_TRACE(text);
    Writer w;
    w.set_metadata({.title = text});
    w.begin_page(100, 100);
    w.add_link({0, 0, 10, 10, "https://x.test/" + text, text});
    w.set_outline({{text, {0, 0, 0}, {}}});
    const std::string path = test::save_sample("injection.pdf", *w.finish());
    // Every dictionary key in the file: none names a script.
    const auto keys = test::run("qpdf --json '" + path + "' | jq -r '[.. | objects | keys[]] | unique | .[]'");
    ASSERT_EQ(keys.code, 0);
    EXPECT_EQ(keys.out.find("/JavaScript"), std::string::npos) << keys.out;
    // jq prints one key per line, so the newline makes this match a key that ends in /JS, not a
    // longer one that begins with it.
    EXPECT_EQ(keys.out.find("/JS\n"), std::string::npos) << keys.out;
    // The title reads back as the very text, a string value.
    const auto title = test::run("qpdf --json '" + path +
                                 "' | jq -r '.qpdf[1][] | .value? | objects | .\"/Title\"? // empty'");
    // qpdf's JSON marks text strings with "u:". Only the part before a line break is compared, so
    // the third text is looked for as "u:line"; without a break find() gives npos and substr()
    // keeps the whole text.
    EXPECT_NE(title.out.find("u:" + text.substr(0, text.find('\n'))), std::string::npos) << title.out;
  }
}

}  // namespace
}  // namespace brivel::pdf
