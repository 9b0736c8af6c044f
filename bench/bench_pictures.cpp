// The picture edits' pixel operations on a 4000 × 3000 8-bit RGBA picture
// (BM_PixelOp/<op>), and one whole command on a 12-megapixel photo-like
// JPEG through Session::run: decode, sepia, PNG encoding and storing
// (BM_Adjust/picture.color). In milliseconds.

#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/objects/objects.h"
#include "engine/cmd/objects/picture_ops.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "image/pixels.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace brivel;
using image::Raster;
namespace ops = engine::cmd::objects::picture_ops;

// Each W × H picture holds 12 million pixels, 48 MB at four bytes per pixel.
constexpr uint32_t W = 4000;
constexpr uint32_t H = 3000;

// Smooth shading with fine noise, as a photograph has.
Raster photo(uint32_t w, uint32_t h) {
  Raster p = Raster::filled(w, h, 0);
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps at 32 bits, and the fixed starting seed gives the same pixels in
      // every run, so timings compare like with like.
      seed = seed * 1664525 + 1013904223;
      // The top four bits give 0 to 15, so the noise runs from -8 to 7.
      const int noise = static_cast<int>(seed >> 28) - 8;
      const double fx = static_cast<double>(x) / w, fy = static_cast<double>(y) / h;
      uint8_t* px = p.p8.data() + (size_t{y} * w + x) * 4;
      // Red stays between 12 (120 - 100 - 8) and 227 (120 + 100 + 7), and the other channels stay
      // inside that range, so the clamp only guards the narrowing cast if the constants change.
      px[0] = static_cast<uint8_t>(std::clamp(120 + 100 * std::sin(6 * fx + 2 * fy) + noise, 0.0, 255.0));
      px[1] = static_cast<uint8_t>(std::clamp(110 + 90 * std::cos(5 * fy - 3 * fx) + noise, 0.0, 255.0));
      px[2] = static_cast<uint8_t>(std::clamp(100 + 80 * std::sin(9 * fx * fy) + noise, 0.0, 255.0));
      px[3] = 255;
    }
  return p;
}

// White around a photographed disc: what background removal is for.
Raster cut_out(uint32_t w, uint32_t h) {
  Raster p = photo(w, h);
  // At 4000 × 3000 the disc has its centre at (2000, 1500) and a radius of 1200. Pixels beyond it
  // get their three colour bytes set to 255 and keep their alpha.
  const double cx = w / 2.0, cy = h / 2.0, r = std::min(w, h) * 0.4;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      if (std::hypot(x - cx, y - cy) > r) std::fill_n(p.p8.begin() + static_cast<ptrdiff_t>((size_t{y} * w + x) * 4), 3, 255);
  return p;
}

void pixel_op(benchmark::State& state, const Raster& source, const std::function<void(Raster&)>& op) {
  for (auto _ : state) {
    state.PauseTiming();
    // The operations change their raster in place, so each round needs a new copy of the source;
    // copying 48 MB is kept out of the timing.
    Raster p = source;
    state.ResumeTiming();
    op(p);
    benchmark::DoNotOptimize(p.p8.data());
  }
}

const Raster& the_photo() {
  // Built on the first call and then shared, so a run whose filter selects no user of the photo
  // doesn't pay for it.
  static const Raster p = photo(W, H);
  return p;
}

void register_ops() {
  using Op = std::function<void(Raster&)>;
  // For softEdge, 0.08 × 3000 gives 240, well above the floor of 2.
  const std::pair<const char*, Op> list[] = {
      {"sepia", [](Raster& p) { ops::recolour(p, ops::ColourMode::Sepia, 1); }},
      {"grayscale", [](Raster& p) { ops::recolour(p, ops::ColourMode::Grayscale, 1); }},
      {"posterize", [](Raster& p) { ops::posterize(p); }},
      {"invert", [](Raster& p) { image::invert(p); }},
      {"transparency", [](Raster& p) { ops::fade(p, 0.5F); }},
      {"blur", [](Raster& p) { image::gaussian_blur(p, 3); }},
      {"sharpen", [](Raster& p) { image::unsharp_mask(p, 2, 2); }},
      {"softEdge", [](Raster& p) { ops::soft_mask(p, 0, std::max(2.0F, 0.08F * H)); }},
      {"compress", [](Raster& p) {
         const auto [w, h] = image::fit_within(p.width, p.height, 1600);
         p = image::resize_lanczos(p, w, h);
       }},
  };
  for (const auto& [name, op] : list) {
    // The lambda holds its own copy of `op`, because `list` is gone by the time the benchmarks
    // run.
    benchmark::RegisterBenchmark((std::string("BM_PixelOp/") + name).c_str(),
                                 [op](benchmark::State& state) { pixel_op(state, the_photo(), op); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("BM_PixelOp/removeBackground", [](benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // static keeps the picture between calls.
    static const Raster p = cut_out(W, H);
    pixel_op(state, p, [](Raster& q) { ops::remove_background(q, 30); });
  })->Unit(benchmark::kMillisecond);
}

std::vector<uint8_t> jpeg_of(const Raster& p) {
  tjhandle tj = tjInitCompress();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The null buffer and zero flags let TurboJPEG allocate the output, which is why tjFree must
  // release it after the copy. A pitch of 0 means tightly packed rows.
  tjCompress2(tj, p.p8.data(), static_cast<int>(p.width), 0, static_cast<int>(p.height), TJPF_RGBA, &buffer, &size,
              TJSAMP_420, 90, 0);
  std::vector<uint8_t> out(buffer, buffer + size);
  tjFree(buffer);
  tjDestroy(tj);
  return out;
}

void BM_Adjust(benchmark::State& state) {
  doc::Document d;
  const doc::Pos anchor = doc::Pos::body(0, 0);
  doc::obj::Image image;
  image.media = "photo.jpeg";
  image.w = 400;
  image.h = 300;
  MUST(d.insert_object(anchor, doc::InlineObject(image), doc::CharProps{}));
  // The key must equal `image.media`, the name by which the picture refers to its bytes.
  d.media["photo.jpeg"] = std::make_shared<const std::vector<uint8_t>>(jpeg_of(the_photo()));
  engine::Session s(std::move(d), std::make_shared<const engine::Registry>(engine::cmd::registry()));
  s.sel = engine::Selection{anchor, doc::Pos::body(0, 3)};
  const json::Value params = MUST(json::parse(R"({"mode": "sepia"})"));
  for (auto _ : state) {
    auto result = s.run("picture.color", params);
    if (!result) state.SkipWithError(result.error().to_string().c_str());
    state.PauseTiming();
    // Points the picture back at the original JPEG, so that each round starts from the same input
    // and not from the previous round's result.
    MUST(engine::cmd::objects::edit_obj(s, anchor, [](doc::InlineObject& o) {
      std::get<doc::obj::Image>(o.value).media = "photo.jpeg";
    }));
    // Keeps undo entries from piling up over the rounds.
    s.undo_stack.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Adjust)->Name("BM_Adjust/picture.color")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // These benchmarks must be registered before RunSpecifiedBenchmarks; BM_Adjust is already
  // registered by its macro during static initialisation.
  register_ops();
  benchmark::Initialize(&argc, argv);
  // Initialize removes the flags it knows from argv, so whatever is left is a mistake and ends the
  // run with status 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
