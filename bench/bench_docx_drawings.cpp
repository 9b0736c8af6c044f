// Drawings through the DOCX reader and writer: the 500-page benchmark
// document with a 100 KB picture (each one different, 50 MB in all) and a
// shape on every page, opened from its package and saved again. Reported:
// the time of one open and save, and the peak of the process's resident
// memory during one, above what it held before (the package read is
// already resident then). Pictures are copied at most once each way, so the
// peak stays well under three times the pictures' bytes.
#include "doc/document/document.h"
#include "doc_generator.h"
#include "docx/docx.h"
#include "docx/write/write.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace brivel;

constexpr size_t PAGES = 500;
constexpr size_t PARAS_PER_PAGE = 12;
constexpr size_t PICTURE_BYTES = 100 * 1000;

// Bytes that do not compress, as a real picture's, behind a PNG signature.
std::shared_ptr<const std::vector<uint8_t>> picture_bytes(uint32_t seed) {
  std::vector<uint8_t> b(PICTURE_BYTES);
  const uint8_t sig[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::copy(std::begin(sig), std::end(sig), b.begin());
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = sizeof sig; i < b.size(); ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    b[i] = static_cast<uint8_t>(x);
  }
  return std::make_shared<const std::vector<uint8_t>>(std::move(b));
}

// The first paragraph of every page gets a picture and a rectangle.
doc::Document drawings_document() {
  doc::Document d = bench::build_document(PAGES * PARAS_PER_PAGE);
  const std::string obj = "\xEF\xBF\xBC";
  size_t para = 0, page = 0;
  for (auto& block : d.body) {
    doc::Paragraph* p = block.make_mut().para();
    if (!p || para++ % PARAS_PER_PAGE != 0) continue;
    const std::string name = "image" + std::to_string(page + 1) + ".png";
    d.media[name] = picture_bytes(static_cast<uint32_t>(page));
    doc::obj::Image pic;
    pic.media = name;
    pic.w = 144;
    pic.h = 96;
    pic.alt = "Picture " + std::to_string(page + 1);
    doc::obj::Shape shape;
    shape.kind = doc::ShapeKind::Rectangle;
    shape.w = 72;
    shape.h = 36;
    shape.fill = doc::Rgb{200, 40, 40};
    p->text += obj + obj;
    p->runs.push_back(doc::Run{2 * obj.size(), {}});
    p->objects.push_back(std::move(pic));
    p->objects.push_back(std::move(shape));
    ++page;
  }
  return d;
}

const std::vector<uint8_t>& package() {
  static const std::vector<uint8_t> bytes = [] {
    auto b = docx::write::write_as(drawings_document(), docx::Flavor::Document, nullptr);
    return b ? std::move(*b) : std::vector<uint8_t>{};
  }();
  return bytes;
}

double status_mb(const std::string& name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1)) / 1e3;
  return 0;
}

// The peak resident memory while `f` runs, above the memory resident before
// (the heap gives its free pages back first and the kernel's high-water mark
// is reset, so an earlier run's pages do not hide the peak).
template <typename F>
double peak_mb_of(F&& f) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  const double before = status_mb("VmRSS");
  f();
  return status_mb("VmHWM") - before;
}

size_t open_and_save(const std::vector<uint8_t>& in) {
  auto d = docx::read::read(in);
  if (!d) return 0;
  auto out = docx::write::write_as(*d, docx::Flavor::Document, nullptr);
  return out ? out->size() : 0;
}

void BM_OpenAndSaveDrawings(benchmark::State& state) {
  const std::vector<uint8_t>& in = package();
  {
    auto d = docx::read::read(in);
    if (in.empty() || !d || d->media.size() != PAGES) {
      state.SkipWithError("the benchmark package does not read back with its pictures");
      return;
    }
  }
  state.counters["peak_MB"] = peak_mb_of([&] { benchmark::DoNotOptimize(open_and_save(in)); });
  // The two halves apart: the open alone, and the save of an open document.
  state.counters["open_peak_MB"] = peak_mb_of([&] { benchmark::DoNotOptimize(docx::read::read(in)); });
  {
    auto d = docx::read::read(in);
    state.counters["save_peak_MB"] = peak_mb_of([&] {
      auto out = docx::write::write_as(*d, docx::Flavor::Document, nullptr);
      benchmark::DoNotOptimize(out);
    });
  }
  size_t out = 0;
  for (auto _ : state) {
    out = open_and_save(in);
    benchmark::DoNotOptimize(out);
  }
  state.counters["pictures_MB"] = static_cast<double>(PAGES * PICTURE_BYTES) / 1e6;
  state.counters["package_MB"] = static_cast<double>(in.size()) / 1e6;
  state.counters["saved_MB"] = static_cast<double>(out) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(in.size() * state.iterations()));
}
BENCHMARK(BM_OpenAndSaveDrawings)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
