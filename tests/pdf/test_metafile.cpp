// Metafile pictures in PDF: vector paths and images placed into the
// picture's box, clipped to it, with qpdf's check and poppler's raster
// as peers (skipped when missing).

#include "pdf/exporter.h"
#include "pdf/writer.h"

#include "pdf_support.h"

#include "doc/document/document.h"
#include "metafile/fixture_doc.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace brivel::pdf {
namespace {

TEST(PdfMetafile, PathsAndImagesClippedToTheBox) {
  const doc::Document doc = metafile::test::document_with({"shapes.emf", "shapes.wmf", "header_only.emf"});
  Writer w;
  Exporter ex(doc, w);
  Surface& s = w.begin_page(400, 200);
  ex.draw(s, metafile::test::picture_item("shapes.emf", {0, 0, 144, 144}));
  ex.draw(s, metafile::test::picture_item("shapes.wmf", {200, 0, 144, 144}));
  EXPECT_FALSE(s.fill().has_value());
  EXPECT_FALSE(s.stroke().has_value());
  EXPECT_EQ(s.open_pushes(), 0u);
  const std::string content = s.content(true);
  // Clipped to each box; curves, an even-odd fill for the ellipse, the
  // path bracket filled non-zero after EMR_SETPOLYFILLMODE, one image.
  EXPECT_NE(content.find("0 0 m 144 0 l 144 144 l 0 144 l h W n"), std::string::npos);
  EXPECT_NE(content.find(" c "), std::string::npos);
  EXPECT_NE(content.find("0 0 1 rg"), std::string::npos);
  EXPECT_NE(content.find("h f* Q"), std::string::npos);
  EXPECT_NE(content.find("l h f Q"), std::string::npos);
  // Hairlines are 0.25 wide; the EMF's pen of 3 device pixels is
  // 3 × 72 / 101.6 × 2 points.
  EXPECT_NE(content.find("0.25 w 1 J 1 j 10 M"), std::string::npos);
  EXPECT_NE(content.find("4.251968 w"), std::string::npos);
  EXPECT_NE(content.find(" Do "), std::string::npos);
  const auto bytes = w.finish();
  ASSERT_TRUE(bytes);
  const std::string path = test::save_sample("metafile_shapes.pdf", *bytes);

  if (test::have_program("qpdf")) {
    EXPECT_EQ(test::run("qpdf --check " + path).code, 0);
  }
  std::vector<std::pair<int, int>> points;
  for (const auto& p : metafile::test::SHAPE_PROBES) points.emplace_back(p.x, p.y);
  const auto seen = test::render_probes(path, points);
  if (!seen) GTEST_SKIP() << "pdftoppm missing: the raster is not checked";
  for (size_t i = 0; i < points.size(); ++i) {
    const auto& p = metafile::test::SHAPE_PROBES[i];
    const auto& c = (*seen)[i];
    EXPECT_NEAR(c[0], p.r, 40) << p.what;
    EXPECT_NEAR(c[1], p.g, 40) << p.what;
    EXPECT_NEAR(c[2], p.b, 40) << p.what;
  }
}

TEST(PdfMetafile, UnreadableMetafilesAreGreyBoxesOnceWarned) {
  const doc::Document doc = metafile::test::document_with({"shapes.emf", "shapes.wmf", "header_only.emf"});
  brivel::test::LogCapture capture;
  Writer w;
  Exporter ex(doc, w);
  Surface& s = w.begin_page(100, 100);
  ex.draw(s, metafile::test::picture_item("header_only.emf", {10, 20, 30, 40}));
  ex.draw(s, metafile::test::picture_item("header_only.emf", {10, 20, 30, 40}));
  EXPECT_EQ(s.content(true), "q 0.815686 0.815686 0.815686 rg 10 20 m 40 20 l 40 60 l 10 60 l h f Q\n"
            "q 0.815686 0.815686 0.815686 rg 10 20 m 40 20 l 40 60 l 10 60 l h f Q\n");
  const auto warnings = capture.messages(log::Level::Warn, "brivel_pdf");
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings[0], "PDF: metafile `header_only.emf` could not be read");
}

TEST(PdfMetafile, CropAndOpacity) {
  const doc::Document doc = metafile::test::document_with({"shapes.emf", "shapes.wmf", "header_only.emf"});
  Writer w;
  Exporter ex(doc, w);
  Surface& s = w.begin_page(200, 200);
  // The right half of the WMF (left 0.5 cut away) fills the box: the
  // picture is drawn twice as wide and moved left by one box width.
  ex.draw(s, metafile::test::picture_item("shapes.wmf", {0, 0, 72, 144}, {0.5f, 0, 0, 0}, 0.5f));
  EXPECT_EQ(s.open_pushes(), 0u);
  const std::string content = s.content(true);
  EXPECT_NE(content.find("/GS"), std::string::npos);
}

}  // namespace
}  // namespace brivel::pdf
