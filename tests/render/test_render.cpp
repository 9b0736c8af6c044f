// Page rendering: pixmap sizes, worker counts, dark ink, paint colours,
// the background, the watermark's place, bands and the PNG encoding.

#include "render/canvas.h"
#include "render/paint.h"
#include "render/render.h"

#include "layout/page/placed.h"

#include "base/log.h"
#include "doc/document/document.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace brivel::render {
namespace {

// Renders small pages and single items and compares exact pixels, sizes and encoded bytes. A
// page's size and scale first become a pixel size, `render_page` then fills the background and
// paints, and the resulting `Rendered` holds premultiplied RGBA rows that `to_png` turns into a
// file. The helper functions behind those steps are also tested alone, with NaN, infinity,
// negative and huge inputs. The log test swaps the process-wide log sink and has to put it back.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();

namespace ld = layout::display;

// The page has a size and no content, so whatever shows on it comes from the background or the
// watermark.
layout::page::Page page_of(float w, float h) {
  layout::page::Page page;
  page.w = w;
  page.h = h;
  return page;
}

std::array<uint8_t, 4> pixel(const Rendered& r, uint32_t x, uint32_t y) {
  const size_t i = (size_t(y) * r.width + x) * 4;
  return {r.pixels[i], r.pixels[i + 1], r.pixels[i + 2], r.pixels[i + 3]};
}

// Returns an empty vector on failure and sets w and h just on success. The RGBA format has libpng
// hand back straight, not premultiplied, colours, so the tests see what `to_png` stored.
std::vector<uint8_t> decode_png(const std::vector<uint8_t>& bytes, uint32_t& w, uint32_t& h) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) return {};
  w = image.width;
  h = image.height;
  return out;
}

TEST(render, PixmapSizes) {
  struct Case {
    float points;
    float scale;
    uint32_t pixels;
  };
  // Points times scale, rounded up and held between 1 and 16000: 100.2 becomes 101, 600 × 100 =
  // 60000 becomes 16000. NaN and sizes not above zero give 1, and a product that overflows to
  // infinity gives the maximum.
  const Case cases[] = {
      {612, 2, 1224},   {600, 100, 16000}, {0, 2, 1},        {-5, 2, 1},     {NaN, 2, 1},
      {100.2f, 1, 101}, {8.5e37f, 1, 16000}, {1e30f, 1e30f, 16000},
  };
  for (const Case& c : cases) EXPECT_EQ(pixel_size(c.points, c.scale), c.pixels) << c.points << " × " << c.scale;
}

TEST(render, ScalesThatAreNotUsableRenderAtOne) {
  const doc::Document doc;
  for (const float scale : {0.0f, -2.0f, NaN, INF}) {
    const Rendered r = render_page(doc, page_of(30, 20), scale, RenderOptions{});
    EXPECT_EQ(r.width, 30u) << scale;
    EXPECT_EQ(r.height, 20u) << scale;
    EXPECT_EQ(r.pixels.size(), 30u * 20 * 4);
  }
}

TEST(render, ContinuousPagesAreCutAt16000Pixels) {
  const doc::Document doc;
  const Rendered tall = render_page(doc, page_of(4, 8.5e37f), 1, RenderOptions{});
  EXPECT_EQ(tall.height, 16000u);
  // The height is cut without touching the width, so this page loses its proportions; keeping them
  // is the job of `whole_page_scale`.
  EXPECT_EQ(tall.width, 4u);
  const Rendered empty = render_page(doc, page_of(0, 10), 1, RenderOptions{});
  EXPECT_EQ(empty.width, 1u);
}

TEST(render, WholePageScaleKeepsTheProportions) {
  // The scale that fits the whole page: both sides within the limit, the
  // longer one reaching it, the proportions those of the page.
  struct Case {
    float w, h, scale, fitted;
    uint32_t width, height;
  };
  // 792 × 30 = 23760 is over the limit, so the scale drops to 16000 / 792 ≈ 20.2 and the width
  // becomes 612 × 20.2 ≈ 12363.6, rounded up to 12364.
  const Case cases[] = {
      {612, 792, 2, 2, 1224, 1584},                // fits: unchanged
      {612, 792, 30, 16000.0f / 792, 12364, 16000},  // the height is the limit
      {1000, 100, 30, 16, 16000, 1600},             // the width is
      {4, 8.5e37f, 1, 0.016f, 1, 16000},            // a continuous view's height counts as 1,000,000 points
  };
  for (const Case& c : cases) {
    const float s = whole_page_scale(page_of(c.w, c.h), c.scale);
    EXPECT_NEAR(s, c.fitted, c.fitted * 1e-5) << c.w << " × " << c.h << " at " << c.scale;
    EXPECT_EQ(pixel_size(c.w, s), c.width) << c.w << " × " << c.h << " at " << c.scale;
    EXPECT_EQ(pixel_size(std::min(c.h, MAX_PAGE_HEIGHT), s), c.height) << c.w << " × " << c.h << " at " << c.scale;
  }
  for (const float scale : {0.0f, -2.0f, NaN, INF}) {
    const float s = whole_page_scale(page_of(612, 792), scale);
    // Unusable scales come back unchanged, since rendering replaces them with 1 itself. NaN never
    // equals itself, so it needs its own check.
    EXPECT_TRUE(std::isnan(scale) ? std::isnan(s) : s == scale) << scale;
  }
}

TEST(render, WorkerCounts) {
  // One processor is left free, with at least one worker and at most eight: 4 gives 3, 32 gives 8.
  // Zero stands for an unknown count and gives 2.
  const std::pair<unsigned, uint16_t> cases[] = {{0, 2}, {1, 1}, {2, 1}, {4, 3}, {9, 8}, {32, 8}};
  for (const auto& [processors, workers] : cases) EXPECT_EQ(threads_for(processors), workers) << processors;
  EXPECT_GE(default_threads(), 1);
  EXPECT_LE(default_threads(), 8);
}

TEST(render, DarkInk) {
  RenderOptions dark;
  dark.dark = true;
  // Lightness L becomes 0.2 + 0.8 × (1 − L). Grey 0x80 gives 51 + 127 × 0.8 = 152.6, kept as 0x98;
  // pure red, L = 0.5, goes to 0.6, which is (0xFF, 0x33, 0x33).
  const std::pair<Rgb, Rgb> cases[] = {
      {{0xFF, 0xFF, 0xFF}, {0x33, 0x33, 0x33}},
      {{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}},
      {{0x80, 0x80, 0x80}, {0x98, 0x98, 0x98}},
      // Hue kept: pure red stays red, lightness inverted and floored.
      {{0xFF, 0x00, 0x00}, {0xFF, 0x33, 0x33}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(dark.ink(in), out) << int(in.r);
  EXPECT_EQ(RenderOptions{}.ink(Rgb{0x12, 0x34, 0x56}), (Rgb{0x12, 0x34, 0x56}));
}

TEST(render, PaintAlphaIsWhole255ths) {
  // Alpha is clamped to 0 to 1 and then cut down, not rounded: 0.5 × 255 = 127.5 gives 127. NaN
  // gives 0, so such a paint is invisible.
  const std::pair<float, float> cases[] = {{1.5f, 1.0f}, {1, 1}, {-1, 0}, {NaN, 0}, {0.5f, 127.0f / 255}, {0.999f, 254.0f / 255}};
  for (const auto& [alpha, want] : cases) EXPECT_FLOAT_EQ(color(Rgb{255, 0, 51}, alpha).a, want) << alpha;
  const Color c = color(Rgb{255, 0, 51}, 1);
  EXPECT_FLOAT_EQ(c.r, 1);
  EXPECT_FLOAT_EQ(c.b, 0.2f);
}

TEST(render, BackgroundIsPageColourOrPaper) {
  doc::Document doc;
  EXPECT_EQ(pixel(render_page(doc, page_of(8, 8), 1, {}), 3, 3), (std::array<uint8_t, 4>{255, 255, 255, 255}));
  RenderOptions dark;
  dark.dark = true;
  // Dark paper is the same 0x33 grey that dark ink makes of white.
  EXPECT_EQ(pixel(render_page(doc, page_of(8, 8), 1, dark), 3, 3), (std::array<uint8_t, 4>{0x33, 0x33, 0x33, 255}));
  doc.settings.page_color = Rgb{0, 0, 0xFF};
  EXPECT_EQ(pixel(render_page(doc, page_of(8, 8), 1, {}), 7, 7), (std::array<uint8_t, 4>{0, 0, 255, 255}));
}

TEST(render, FlatAreasAreExact) {
  // A half-transparent red box over white: the paint is premultiplied as
  // (c·a + 127) / 255 and laid over the page by the usual rule.
  const doc::Document doc;
  Canvas canvas(20, 20);
  canvas.clear(Rgb{255, 255, 255});
  const ld::Draw box = ld::draw::FillRect{geom::Rect{2, 2, 10, 10}, 0.5f, Rgb{255, 0, 0}};
  draw(canvas, doc, box, Transform::scale(1), Cull{0, 0, 20, 20}, RenderOptions{});
  const ld::Draw blue = ld::draw::FillRect{geom::Rect{0, 14, 20, 6}, 1, Rgb{0x10, 0x20, 0x30}};
  draw(canvas, doc, blue, Transform::scale(1), Cull{0, 0, 20, 20}, RenderOptions{});
  const std::vector<uint8_t> px = canvas.rasterise(1);
  const auto at = [&](size_t x, size_t y) {
    const size_t i = (y * 20 + x) * 4;
    return std::array<uint8_t, 4>{px[i], px[i + 1], px[i + 2], px[i + 3]};
  };
  // 127/255 of red: 127 from the paint, 128 of the white left showing.
  EXPECT_EQ(at(6, 6), (std::array<uint8_t, 4>{255, 128, 128, 255}));
  EXPECT_EQ(at(15, 6), (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(at(10, 17), (std::array<uint8_t, 4>{0x10, 0x20, 0x30, 255}));
  // Over nothing the premultiplied value itself shows.
  Canvas bare(4, 4);
  const ld::Draw half = ld::draw::FillRect{geom::Rect{0, 0, 4, 4}, 0.5f, Rgb{200, 100, 3}};
  draw(bare, doc, half, Transform::scale(1), Cull{0, 0, 4, 4}, RenderOptions{});
  const std::vector<uint8_t> p = bare.rasterise(1);
  // Byte 4 × 5 is pixel (1, 1) of the 4 × 4 canvas. Adding 127 before the whole-number division
  // rounds to nearest: 25527 / 255 gives 100, and 508 / 255 gives 1.
  EXPECT_EQ(p[4 * 5], (200 * 127 + 127) / 255);
  EXPECT_EQ(p[4 * 5 + 1], (100 * 127 + 127) / 255);
  EXPECT_EQ(p[4 * 5 + 2], (3 * 127 + 127) / 255);
  EXPECT_EQ(p[4 * 5 + 3], 127);
}

TEST(render, BandsJoinWithoutSeams) {
  // The same steps painted by one worker and by seven, one band each.
  const doc::Document doc;
  // 61 rows do not divide evenly by seven, so the bands differ in height and their joins cut
  // through sloping, see-through edges.
  Canvas canvas(64, 61);
  canvas.clear(Rgb{255, 255, 255});
  const ld::Draw items[] = {
      ld::draw::Shape{{}, Rgb{0x40, 0x80, 0xC0}, Rgb{0, 0, 0}, geom::Rect{3.3f, 2.7f, 50, 50}, 2,
                      doc::ShapeKind::Ellipse},
      ld::draw::Line{0, 0, 64, 61, 1.5f, 0.7f, Rgb{200, 0, 0}, ld::LineStyle::Wavy},
      ld::draw::Polyline{{{1, 60}, {30, 1}, {63, 59}}, 3, 0.5f, Rgb{0, 120, 0}},
  };
  for (const ld::Draw& d : items) draw(canvas, doc, d, Transform::scale(1), Cull{0, 0, 64, 61}, RenderOptions{});
  // Rasterising leaves the recorded steps in place, so one canvas can be painted again with other
  // worker counts.
  const std::vector<uint8_t> one = canvas.rasterise(1);
  EXPECT_EQ(one, canvas.rasterise(7));
  // Bands one row high may round an edge pixel by one level, no more.
  const std::vector<uint8_t> thin = canvas.rasterise(60);
  ASSERT_EQ(one.size(), thin.size());
  for (size_t i = 0; i < one.size(); ++i) ASSERT_LE(std::abs(int(one[i]) - int(thin[i])), 1) << i;
}

TEST(render, WatermarkPlace) {
  const double em = 3;
  const auto letter = watermark_place(612, 792, 0, em, true);
  ASSERT_TRUE(letter);
  // Negative because y grows downwards: the text rises to the right along the page's diagonal.
  EXPECT_DOUBLE_EQ(letter->angle, -std::atan(792.0 / 612.0));
  EXPECT_DOUBLE_EQ(letter->cx, 306);
  EXPECT_DOUBLE_EQ(letter->cy, 396);
  // The text should span half the diagonal: 1000.9 × 0.5 / 3 ≈ 166.8, below the cap of 200.
  EXPECT_DOUBLE_EQ(letter->size, std::min(std::sqrt(612.0 * 612 + 792.0 * 792) * 0.5 / em, 200.0));
  // With comment balloons the page without its margin is the frame.
  const auto markup = watermark_place(612 + 216, 792, 216, em, true);
  ASSERT_TRUE(markup);
  EXPECT_DOUBLE_EQ(markup->cx, 306);
  EXPECT_DOUBLE_EQ(markup->angle, letter->angle);
  const auto level = watermark_place(612, 3000, 0, 10, false);
  ASSERT_TRUE(level);
  EXPECT_DOUBLE_EQ(level->angle, 0);
  // A 3000 high page would have its middle at 1500; the centre stays at 1000, so the mark on a
  // very long page remains near its top.
  EXPECT_DOUBLE_EQ(level->cy, 1000);
  EXPECT_DOUBLE_EQ(level->size, 612 * 0.5 / 10);
  // Text without width would mean dividing by zero, so no place is returned.
  EXPECT_FALSE(watermark_place(612, 792, 0, 0, true));
}

TEST(render, WatermarkDrawsInkOnlyWithText) {
  doc::Document doc;
  doc.settings.watermark = doc::Watermark{};
  doc.settings.watermark->text = "DRAFT";
  doc.settings.watermark->color = Rgb{0, 0, 0};
  const Rendered drawn = render_page(doc, page_of(200, 200), 1, {});
  size_t inked = 0;
  // The page is white and the ink black, so a red channel below 250 marks a pixel the text has
  // darkened.
  for (size_t i = 0; i < drawn.pixels.size(); i += 4) inked += drawn.pixels[i] < 250;
  EXPECT_GT(inked, 200u);
  doc.settings.watermark->text = "";
  const Rendered none = render_page(doc, page_of(200, 200), 1, {});
  for (size_t i = 0; i < none.pixels.size(); ++i) ASSERT_EQ(none.pixels[i], 255) << i;
}

TEST(render, PngUnpremultipliesAndChecks) {
  const Rendered one{{64, 0, 0, 128}, 1, 1};
  uint32_t w = 0, h = 0;
  const std::vector<uint8_t> back = decode_png(one.to_png(), w, h);
  ASSERT_EQ(back.size(), 4u);
  // 64 × 255 / 128 = 127.5, rounded up to 128.
  EXPECT_EQ(back, (std::vector<uint8_t>{128, 0, 0, 128}));
  // Opaque and empty pixels pass unchanged; a short buffer is padded.
  const Rendered three{{10, 20, 30, 255, 9, 9, 9, 0, 1}, 3, 1};
  const std::vector<uint8_t> padded = decode_png(three.to_png(), w, h);
  EXPECT_EQ(w, 3u);
  EXPECT_EQ(padded, (std::vector<uint8_t>{10, 20, 30, 255, 9, 9, 9, 0, 1, 0, 0, 0}));
}

// The sink is a plain function that captures nothing, so the messages are gathered in a global,
// which the test empties before use.
std::vector<std::string> g_logged;
void keep_log(log::Level, std::string_view target, std::string_view message) {
  g_logged.push_back(std::string(target) + ": " + std::string(message));
}

TEST(render, PngOfBadSizeIsEmptyAndLogged) {
  g_logged.clear();
  const log::Sink before = log::set_sink(keep_log);
  // The byte count, 4 × 10⁹ squared times 4, is more than 64 bits hold, so the size has to be
  // refused before anything is computed or allocated from it.
  const Rendered huge{{}, 4000000000u, 4000000000u};
  EXPECT_TRUE(huge.to_png().empty());
  const Rendered none{{}, 0, 5};
  EXPECT_TRUE(none.to_png().empty());
  // Put back before the assertions: a failed ASSERT leaves the test at once and would keep this
  // sink in place for later tests.
  log::set_sink(before);
  ASSERT_EQ(g_logged.size(), 2u);
  EXPECT_EQ(g_logged[0], "brivel_render: PNG encode: bad size 4000000000×4000000000");
}

}  // namespace
}  // namespace brivel::render
