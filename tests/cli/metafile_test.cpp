// Metafile pictures through the program: a document holding EMF and WMF
// pictures (tests/metafile/data/metafiles.json with the pictures of the
// annotated tables beside it) saved as a Word file, rendered to PNG and
// converted to PDF. Both outputs show the same colours in about the same
// amounts; the PDF draws vector paths and passes qpdf's check.

#include "cli_support.h"

#include "doc/document/document.h"
#include "engine/io/io.h"
#include "layout/page/layout_pass.h"
#include "metafile/fixture.h"
#include "render/render.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace brivel::cli::metafile_output {
namespace {

namespace fs = std::filesystem;

const char* const PICTURES[] = {"shapes.emf", "shapes.wmf", "dib_red.emf"};

struct Rgb8 {
  uint8_t r, g, b;
};
// The fill colours of the fixtures: the EMF's blue ellipse, the WMF's red
// rectangle, green ellipse and triangle, yellow pie, and the red DIB pixel.
constexpr Rgb8 COLOURS[] = {{0, 0, 255}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}};

/// How many pixels are within 40 of each colour, over RGB(A) pixels of
/// `channels` bytes.
std::array<size_t, 4> colour_counts(const uint8_t* px, size_t count, int channels) {
  std::array<size_t, 4> out{};
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = px + i * size_t(channels);
    for (size_t c = 0; c < 4; ++c)
      if (std::abs(p[0] - COLOURS[c].r) < 40 && std::abs(p[1] - COLOURS[c].g) < 40 && std::abs(p[2] - COLOURS[c].b) < 40)
        ++out[c];
  }
  return out;
}

std::string run(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    pclose(p);
  }
  return out;
}

bool have(const char* tool) { return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0; }

class MetafileOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = support::work_dir("metafile");
    auto document = engine::io::open_path(std::string(BRIVEL_METAFILE_DATA) + "/metafiles.json");
    ASSERT_TRUE(document) << document.error();
    for (const char* name : PICTURES)
      document->media[name] = std::make_shared<const std::vector<uint8_t>>(metafile::test::fixture(std::string(name) + ".hex"));
    docx = (dir / "metafiles.docx").string();
    ASSERT_TRUE(engine::io::save_path(docx, *document));
  }
  void TearDown() override { if (!std::getenv("KEEP")) fs::remove_all(dir); }

  fs::path dir;
  std::string docx;
};

TEST_F(MetafileOutput, RenderAndPdfDrawTheSamePictures) {
  const std::string png = (dir / "page.png").string(), pdf = (dir / "page.pdf").string();
  const support::Result rendered = support::call({"render", docx, png, "--scale", "1"});
  ASSERT_EQ(rendered.code, 0) << rendered.err;
  EXPECT_GT(fs::file_size(png), 0u);
  // The page as the program renders it, at one pixel per point.
  auto opened = engine::io::open_path(docx);
  ASSERT_TRUE(opened);
  layout::page::LayoutCache cache;
  const auto laid = layout::page::layout(*opened, cache, {});
  ASSERT_FALSE(laid.pages.empty());
  const render::Rendered page = render::render_page(*opened, laid.pages[0], 1, render::RenderOptions{});
  const auto ours = colour_counts(page.pixels.data(), size_t(page.width) * page.height, 4);
  for (size_t c = 0; c < 4; ++c) EXPECT_GT(ours[c], 200u) << "colour " << c;

  const support::Result converted = support::call({"convert", docx, pdf});
  // Until the program saves PDF, the PDF painter is checked on its own
  // (tests/pdf/test_metafile.cpp).
  if (converted.code != 0 && converted.err.find("can't save as `.pdf`") != std::string::npos)
    GTEST_SKIP() << "this build does not save PDF yet";
  ASSERT_EQ(converted.code, 0) << converted.err;
  if (!have("pdftoppm") || !have("qpdf")) GTEST_SKIP() << "poppler-utils or qpdf missing: the PDF is not checked";
  EXPECT_EQ(std::system(("qpdf --check " + pdf + " >/dev/null 2>&1").c_str()), 0);
  // Vector paths: curves and fills in the content, not only images.
  const std::string content = run("qpdf --qdf --object-streams=disable " + pdf + " - 2>/dev/null");
  EXPECT_NE(content.find(" c "), std::string::npos);
  EXPECT_NE(content.find("0 0 1 rg"), std::string::npos);
  // The PDF's own raster at 72 dpi shows the colours in about the same amounts.
  run("pdftoppm -r 72 -f 1 -l 1 " + pdf + " " + (dir / "peer").string());
  const std::string ppm = ::brivel::test::read_file(dir / "peer-1.ppm");
  ASSERT_GT(ppm.size(), 15u);
  unsigned w = 0, h = 0, max = 0;
  int header = 0;
  ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %u %u %u%n", &w, &h, &max, &header), 3);
  const auto* px = reinterpret_cast<const uint8_t*>(ppm.data() + header + 1);
  ASSERT_GE(ppm.size(), size_t(header) + 1 + size_t(w) * h * 3);
  const auto peer = colour_counts(px, size_t(w) * h, 3);
  for (size_t c = 0; c < 4; ++c) EXPECT_NEAR(double(peer[c]), double(ours[c]), 0.15 * double(ours[c])) << "colour " << c;
}

}  // namespace
}  // namespace brivel::cli::metafile_output
