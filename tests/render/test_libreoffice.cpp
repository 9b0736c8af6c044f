// Rendered pages against LibreOffice's: page 1 of each layout fixture
// (tests/layout/data/lo) at one pixel per point, its rows of ink grouped
// into bands, each compared with the bands pdftoppm found in LibreOffice's
// PDF at 72 dpi (NAME.rows, written by make_expected.sh). A band matches
// when one of ours has its top and bottom within 2 pixels of it. Fonts
// come from fonts-dejavu-core and fonts-liberation only, as LibreOffice
// used them.

#include "render/render.h"

#include "layout/page/layout_pass.h"

#include "doc/document/document.h"
#include "docx/docx.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace brivel::render {
namespace {

constexpr const char* DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu";
constexpr const char* LIBERATION_DIR = "/usr/share/fonts/truetype/liberation";
/// A row is ink when a pixel is darker than this grey (as ink_rows.py).
constexpr int INK_GREY = 160;
constexpr int TOLERANCE = 2;

using Band = std::pair<int, int>;

std::vector<Band> ink_bands(const Rendered& page) {
  std::vector<Band> out;
  int top = -1;
  for (uint32_t y = 0; y <= page.height; ++y) {
    bool ink = false;
    for (uint32_t x = 0; y < page.height && x < page.width && !ink; ++x) {
      const uint8_t* p = &page.pixels[(size_t(y) * page.width + x) * 4];
      // The grey pdftoppm uses: 0.299 R + 0.587 G + 0.114 B, over white.
      const double grey = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2] + (255 - p[3]);
      ink = grey < INK_GREY;
    }
    if (ink && top < 0) top = int(y);
    if (!ink && top >= 0) {
      out.emplace_back(top, int(y));
      top = -1;
    }
  }
  return out;
}

std::vector<Band> read_bands(const std::string& text) {
  std::vector<Band> out;
  std::istringstream in(text);
  for (int a = 0, b = 0; in >> a >> b;) out.emplace_back(a, b);
  return out;
}

TEST(render_libreoffice, InkRowsMatch) {
  for (const char* dir : {DEJAVU_DIR, LIBERATION_DIR})
    if (!std::filesystem::exists(std::filesystem::path(dir)))
      GTEST_SKIP() << dir << " is missing: install fonts-dejavu-core and fonts-liberation";
  setenv("BRIVEL_FONT_DIRS", (std::string(DEJAVU_DIR) + ":" + LIBERATION_DIR).c_str(), 1);
  const char* fixtures[] = {"prose-serif", "prose-sans", "spacing", "tabs", "indents", "breaks", "sections", "columns"};
  size_t matched = 0, total = 0;
  for (const char* name : fixtures) {
    const std::string base = test::data_path("lo/") + name;
    if (!std::filesystem::exists(base + ".rows")) continue;
    auto doc = docx::read::read(test::read_bytes(base + ".docx"));
    ASSERT_TRUE(doc) << name;
    layout::page::LayoutCache cache;
    const layout::page::DocLayout laid = layout::page::layout(*doc, cache, {});
    ASSERT_FALSE(laid.pages.empty()) << name;
    RenderOptions options;
    // LibreOffice's PDF has no dimmed headers.
    options.display.dim_headers = false;
    const Rendered page = render_page(*doc, laid.pages[0], 1, options);
    const std::vector<Band> ours = ink_bands(page);
    const std::vector<Band> want = read_bands(test::read_file(base + ".rows"));
    size_t same = 0;
    for (const Band& w : want)
      for (const Band& o : ours)
        if (std::abs(o.first - w.first) <= TOLERANCE && std::abs(o.second - w.second) <= TOLERANCE) {
          ++same;
          break;
        }
    std::printf("%s: %zu/%zu ink rows within %d px\n", name, same, want.size(), TOLERANCE);
    matched += same;
    total += want.size();
  }
  ASSERT_GT(total, 0u) << "no NAME.rows fixtures";
  std::printf("line rows within 2 px: %zu/%zu\n", matched, total);
  EXPECT_GE(matched * 100, total * 95);
}

}  // namespace
}  // namespace brivel::render
