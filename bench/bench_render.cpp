// Rendering one page of the story benchmark's 500-page document at 96 dpi
// (scale 96/72): display list, recording and the banded rasterisation on
// the default worker threads (BM_RenderPage96dpi), and the same page's PNG
// encoding (BM_EncodePng). Items are pages; bytes are pixel bytes. Fonts:
// the compiled-in faces only. BM_RenderPictures renders a page of ten
// 800 × 600 JPEG photos (decoded once, then drawn from the picture cache).
// BM_Metafile parses and places an EMF of 256 KiB and 1 MiB (bytes of the
// file).

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/text/paragraph.h"
#include "docx/read/reader.h"
#include "layout/page/layout_pass.h"
#include "metafile/picture.h"
#include "render/render.h"
#include "story_package.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using namespace brivel;

struct Laid {
  doc::Document doc;
  layout::page::DocLayout layout;
};

// The document and its layout, made once for every benchmark of the run.
const Laid* laid_out() {
  static std::optional<Laid> laid = [] {
    setenv("BRIVEL_FONT_DIRS", "", 0);
    const auto [bytes, size] = bench::story_package(500);
    auto doc = docx::read::read(bytes);
    if (!doc) return std::optional<Laid>{};
    layout::page::LayoutCache cache;
    auto pages = layout::page::layout(*doc, cache, {});
    return std::optional<Laid>{Laid{std::move(*doc), std::move(pages)}};
  }();
  return laid ? &*laid : nullptr;
}

void BM_RenderPage96dpi(benchmark::State& state) {
  const Laid* laid = laid_out();
  if (!laid || laid->layout.pages.size() < 2) {
    state.SkipWithError("the benchmark document does not lay out");
    return;
  }
  // A page from the middle: full of text, links and marked insertions.
  const layout::page::Page& page = laid->layout.pages[laid->layout.pages.size() / 2];
  size_t bytes = 0;
  for (auto _ : state) {
    const render::Rendered r = render::render_page(laid->doc, page, 96.0f / 72.0f, render::RenderOptions{});
    bytes = r.pixels.size();
    benchmark::DoNotOptimize(r.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["threads"] = render::default_threads();
}
BENCHMARK(BM_RenderPage96dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

// An 800 × 600 JPEG of smooth colour ramps, different for each `seed`.
std::vector<uint8_t> photo(int seed) {
  constexpr int W = 800, H = 600;
  std::vector<uint8_t> rgb(size_t{W} * H * 3);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = rgb.data() + (size_t(y) * W + x) * 3;
      p[0] = uint8_t(x * 255 / W + seed * 20), p[1] = uint8_t(y * 255 / H), p[2] = uint8_t((x + y + seed * 40) & 0xFF);
    }
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, rgb.data(), W, 0, H, TJPF_RGB, &out, &size, TJSAMP_420, 85, 0);
  std::vector<uint8_t> bytes(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return bytes;
}

void BM_RenderPictures(benchmark::State& state) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  doc::Document d;
  d.body.clear();
  doc::Paragraph p = doc::Paragraph::with_text("", {});
  for (int i = 0; i < 10; ++i) {
    const std::string name = "photo" + std::to_string(i) + ".jpg";
    d.media[name] = std::make_shared<const std::vector<uint8_t>>(photo(i));
    doc::obj::Image img;
    img.media = name;
    img.w = 220;
    img.h = 132;
    img.float_.wrap = doc::Wrap::Square;
    img.float_.h_rel = doc::Anchor::Page;
    img.float_.v_rel = doc::Anchor::Page;
    img.float_.x = float(72 + (i % 2) * 248);
    img.float_.y = float(72 + (i / 2) * 132);
    if (!p.insert_object(size_t(i) * 3, doc::InlineObject(std::move(img)), {})) {
      state.SkipWithError("the pictures could not be anchored");
      return;
    }
  }
  d.body.push_back(doc::para_block(std::move(p)));
  layout::page::LayoutCache cache;
  const layout::page::DocLayout laid = layout::page::layout(d, cache, {});
  if (laid.pages.empty()) {
    state.SkipWithError("the page of photos does not lay out");
    return;
  }
  for (auto _ : state) {
    const render::Rendered r = render::render_page(d, laid.pages[0], 96.0f / 72.0f, render::RenderOptions{});
    benchmark::DoNotOptimize(r.pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderPictures)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodePng(benchmark::State& state) {
  const Laid* laid = laid_out();
  if (!laid || laid->layout.pages.empty()) {
    state.SkipWithError("the benchmark document does not lay out");
    return;
  }
  const render::Rendered r =
      render::render_page(laid->doc, laid->layout.pages.front(), 96.0f / 72.0f, render::RenderOptions{});
  for (auto _ : state) benchmark::DoNotOptimize(r.to_png());
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * r.pixels.size()));
}
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond)->UseRealTime();

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

/// An EMF of about `size` bytes drawing what a chart or diagram holds:
/// rectangles, ellipses, 16-bit polylines and polygons, Béziers, pen and
/// brush changes, and a few small bitmaps.
std::vector<uint8_t> sample_emf(size_t size) {
  std::vector<uint8_t> out;
  for (const uint32_t v : {1u, 88u, 0u, 0u, 1000u, 1000u, 0u, 0u, 26458u, 26458u, 0x464d4520u, 0x10000u, 0u, 0u,
                           0u, 0u, 0u, 0u, 1000u, 1000u, 265u, 265u})
    put32(out, v);
  const auto record = [&](uint32_t type, std::initializer_list<uint32_t> fields) {
    put32(out, type);
    put32(out, uint32_t(8 + 4 * fields.size()));
    for (const uint32_t f : fields) put32(out, f);
  };
  uint32_t n = 0;
  while (out.size() < size) {
    const uint32_t x = n * 7 % 900, y = n * 13 % 900;
    record(39, {1, 0, n * 0x10203u & 0xffffff, 0});  // brush into slot 1
    record(37, {1});
    record(38, {2, 0, n % 4, 0, n * 0x30201u & 0xffffff});  // pen into slot 2
    record(37, {2});
    record(43, {x, y, x + 40, y + 30});
    record(42, {x + 5, y + 5, x + 60, y + 45});
    // A polyline of 32 points, then a polygon of 16 (16-bit points).
    std::vector<uint32_t> pts;
    for (uint32_t i = 0; i < 16; ++i) pts.push_back((y + i * 3 % 50) << 16 | (x + i * 5));
    std::vector<uint32_t> line{0, 0, 0, 0, 32};
    line.insert(line.end(), pts.begin(), pts.end());
    line.insert(line.end(), pts.begin(), pts.end());
    put32(out, 87);
    put32(out, uint32_t(8 + 4 * line.size()));
    for (const uint32_t f : line) put32(out, f);
    std::vector<uint32_t> polygon{0, 0, 0, 0, 16};
    polygon.insert(polygon.end(), pts.begin(), pts.end());
    put32(out, 86);
    put32(out, uint32_t(8 + 4 * polygon.size()));
    for (const uint32_t f : polygon) put32(out, f);
    record(2, {0, 0, 0, 0, 4, x, y, x + 10, y + 40, x + 30, y - 10, x + 50, y + 20});
    if (n % 16 == 0) {
      // A 4 × 4 32-bit bitmap stretched into a box.
      std::vector<uint32_t> blit{0, 0, 0, 0, x, y, 0, 0, 4, 4, 80, 40, 120, 64, 0, 0xcc0020, 20, 20,
                                 40, 4, 4, 1u | 32u << 16, 0, 0, 0, 0, 0, 0};
      for (uint32_t i = 0; i < 16; ++i) blit.push_back(0xff000000u | n * 0x010101u * i);
      put32(out, 81);
      put32(out, uint32_t(8 + 4 * blit.size()));
      for (const uint32_t f : blit) put32(out, f);
    }
    ++n;
  }
  record(14, {0, 16, 20});
  return out;
}

void BM_Metafile(benchmark::State& state) {
  const std::vector<uint8_t> emf = sample_emf(size_t(state.range(0)) << 10);
  size_t items = 0;
  for (auto _ : state) {
    auto picture = metafile::parse(emf);
    if (!picture) {
      state.SkipWithError("the sample metafile does not parse");
      return;
    }
    const auto placed = picture->place({72, 72, 540, 540}, {0.05f, 0, 0, 0.05f});
    items = placed.size();
    benchmark::DoNotOptimize(placed.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * emf.size()));
  state.counters["items"] = double(items);
}
BENCHMARK(BM_Metafile)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

