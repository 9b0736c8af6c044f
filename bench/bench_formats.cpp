// The text formats on a generated document of about `pages` pages: 20
// paragraphs a page with mixed run formats, a bulleted and a numbered list
// of three levels every page, a 4 × 3 table every other page and a 64 × 64
// PNG picture every fifth page. Measured: the document's flow, a document
// from that flow, and the HTML and plain-text exports (flow included).
#include "doc_generator.h"

#include "formats/html/html_writer.h"
#include "formats/model/from_doc.h"
#include "formats/model/to_doc.h"
#include "formats/txt.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <memory>
#include <vector>

namespace {

using namespace bench;
namespace model = brivel::formats::model;

constexpr size_t PARAS_PER_PAGE = 20;

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void chunk(std::vector<uint8_t>& out, const char* kind, const std::vector<uint8_t>& data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  std::vector<uint8_t> body(kind, kind + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put_u32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// An RGB PNG of pseudo-random pixels (so it does not compress away), a
// few tens of kilobytes like a small photograph.
std::vector<uint8_t> picture(uint32_t seed) {
  constexpr uint32_t SIDE = 64;
  std::vector<uint8_t> raw;
  uint32_t state = seed * 2654435761u + 1;
  for (uint32_t y = 0; y < SIDE; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < SIDE * 3; ++x) {
      state = state * 1664525u + 1013904223u;
      raw.push_back(static_cast<uint8_t>(state >> 24));
    }
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> packed(size);
  compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
  packed.resize(size);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  put_u32(header, SIDE);
  put_u32(header, SIDE);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  chunk(out, "IHDR", header);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

Document build_formats_document(size_t pages) {
  Document d = build_document(pages * PARAS_PER_PAGE);
  const uint32_t bullets = d.numbering.add_list(ListKind::Bullet);
  const uint32_t numbers = d.numbering.add_list(ListKind::Number);
  BlockList body;
  size_t page = 0;
  for (size_t k = 0; k < d.body.size(); ++k) {
    body.push_back(d.body[k]);
    if (k % PARAS_PER_PAGE != 0) continue;
    for (size_t item = 0; item < 6; ++item) {
      Paragraph p = formatted_para(k + item);
      p.props.make_mut().style = "ListParagraph";
      p.props.make_mut().numbering = NumRef{item < 3 ? bullets : numbers, static_cast<uint8_t>(item % 3)};
      body.push_back(para_block(std::move(p)));
    }
    if (page % 2 == 0) body.push_back(make_block(Block(make_table(k))));
    if (page % 5 == 0) {
      Paragraph p = Paragraph::with_text("Figure ", CharProps{});
      obj::Image image;
      image.media = d.add_media(picture(static_cast<uint32_t>(page)), "png");
      image.w = 144;
      image.h = 144;
      image.alt = "figure";
      (void)p.insert_object(p.text.size(), InlineObject(std::move(image)), CharPropsRef());
      body.push_back(para_block(std::move(p)));
    }
    ++page;
  }
  d.body = std::move(body);
  return d;
}

void BM_FromDoc(benchmark::State& state) {
  const Document d = build_formats_document(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    model::Flow flow = model::from_doc(d);
    benchmark::DoNotOptimize(flow);
  }
  state.SetItemsProcessed(static_cast<int64_t>(d.body.size()) * state.iterations());
}

void BM_ToDoc(benchmark::State& state) {
  const model::Flow flow = model::from_doc(build_formats_document(static_cast<size_t>(state.range(0))));
  for (auto _ : state) {
    Document d = model::to_doc(flow);
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(static_cast<int64_t>(flow.blocks.size()) * state.iterations());
}

void BM_ExportHtml(benchmark::State& state) {
  const Document d = build_formats_document(static_cast<size_t>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string page = brivel::formats::html::export_doc(d);
    bytes = page.size();
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

void BM_ExportText(benchmark::State& state) {
  const Document d = build_formats_document(static_cast<size_t>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> text = brivel::formats::txt::export_doc(d);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
}

BENCHMARK(BM_FromDoc)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToDoc)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportHtml)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportText)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
