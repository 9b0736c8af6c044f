// The pictures document (tests/render/data/pictures.json and the pictures
// beside it) laid out and painted into a PDF: the JPEG photo is kept as its
// own bytes and the PNG with transparency becomes an image with a soft
// mask, as pdfimages lists them; bytes that are no picture are drawn as a
// grey box and logged.

#include "pdf_support.h"

#include "pdf/export.h"
#include "pdf/exporter.h"
#include "pdf/writer.h"

#include "layout/display/page_display.h"
#include "layout/page/layout_pass.h"

#include "support/log_capture.h"

#include "doc/document/document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace brivel::pdf {
namespace {

const std::string kData = BRIVEL_PICTURES_DATA "/";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string pictures_pdf() {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  auto doc = doc::read_document_file(slurp(kData + "pictures.json"));
  EXPECT_TRUE(doc);
  for (const char* name : {"photo.jpg", "logo.png", "junk.png"}) {
    const std::string bytes = slurp(kData + name);
    doc->media[name] = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
  }
  layout::page::LayoutCache cache;
  const auto laid = layout::page::layout(*doc, cache, {});
  Writer w({.compress = true, .tagged = false});
  Exporter ex(*doc, w);
  for (const auto& page : laid.pages) {
    Surface& s = w.begin_page(page.w, page.h);
    for (const auto& item : layout::display::page_display(*doc, page, layout::display::DisplayOptions{}))
      ex.draw(s, item);
  }
  return *w.finish();
}

// What an export could not read reaches its result (and so the save's
// warnings), not only the log.
TEST(PdfPictures, UnreadablePicturesAreNamedInTheExportsWarnings) {
  auto doc = doc::read_document_file(slurp(kData + "pictures.json"));
  ASSERT_TRUE(doc);
  for (const char* name : {"photo.jpg", "logo.png", "junk.png"}) {
    const std::string bytes = slurp(kData + name);
    doc->media[name] = std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
  }
  const auto exported = export_document(*doc, PdfOptions{}, [] { return int64_t{0}; });
  ASSERT_TRUE(exported);
  EXPECT_NE(std::find(exported->warnings.begin(), exported->warnings.end(),
                      "PDF: picture `junk.png` could not be decoded"),
            exported->warnings.end());
}

TEST(PdfPictures, JpegKeptAndPngMasked) {
  const brivel::test::LogCapture log;
  const std::string path = test::save_sample("pictures.pdf", pictures_pdf());
  bool logged = false;
  for (const auto& r : log.records()) logged = logged || r.message == "PDF: picture `junk.png` could not be decoded";
  EXPECT_TRUE(logged);
  if (!test::have_program("pdfimages")) GTEST_SKIP() << "pdfimages (poppler-utils) is not installed";
  const auto r = test::run("pdfimages -list '" + path + "' 2>&1");
  ASSERT_EQ(r.code, 0) << r.out;
  std::vector<std::string> rows;
  for (const auto& i : test::listed_images(r.out))
    rows.push_back(i.type + " " + i.width + "x" + i.height + " " + i.color + " " + i.enc);
  const auto has = [&](const std::string& want) { return std::find(rows.begin(), rows.end(), want) != rows.end(); };
  EXPECT_TRUE(has("image 160x120 rgb jpeg")) << r.out;
  EXPECT_TRUE(has("image 64x64 rgb image")) << r.out;
  EXPECT_TRUE(has("smask 64x64 gray image")) << r.out;
}

}  // namespace
}  // namespace brivel::pdf
