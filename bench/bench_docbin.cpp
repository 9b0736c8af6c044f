// Reading Word 97-2003 files: LibreOffice's DOC of a 480-page report with a
// table, two lists and a footnote per section (made by
// make_docbin_fixture.py; the path in BRIVEL_BENCH_DOC, by default
// /tmp/brivel-bench-480.doc; skipped when it is missing), and built files
// of plain paragraphs at two sizes, so that growth shows.
#include "docbin/officeart.h"
#include "docbin/read.h"
#include "doc/document/document.h"
#include "docx/cfb/cfb_writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void put32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// A file of `chars` 8-bit characters in one piece, a paragraph every 80;
// with `rows`, every paragraph is a table cell closing its own row.
Bytes built_doc(size_t chars, bool rows = false) {
  constexpr size_t TEXT_AT = 0x800;
  Bytes word(TEXT_AT + chars, 0);
  word[0] = 0xEC;
  word[1] = 0xA5;
  word[2] = 0xC1;
  word[32] = 14;
  word[62] = 22;
  word[152] = 0x5D;
  put32(word, 76, static_cast<uint32_t>(chars));
  uint32_t seed = 7;
  for (size_t k = 0; k < chars; ++k) {
    seed = seed * 1103515245u + 12345u;
    const uint8_t mark = rows ? 0x07 : '\r';
    word[TEXT_AT + k] = k % 80 == 79 ? mark : (seed >> 16) % 7 == 0 ? ' ' : static_cast<uint8_t>('a' + (seed >> 16) % 26);
  }
  Bytes table{2, 16, 0, 0, 0};
  table.resize(table.size() + 16, 0);
  put32(table, 9, static_cast<uint32_t>(chars));
  put32(table, 15, static_cast<uint32_t>(TEXT_AT * 2) | 0x40000000u);
  put32(word, 154 + 8 * 33, 0);
  put32(word, 158 + 8 * 33, static_cast<uint32_t>(table.size()));
  if (rows) {
    // One paragraph page (page 1 of the stream) whose one run covers the
    // text: in a table, a row end, one cell of an inch.
    constexpr size_t PAGE = 1;
    const Bytes papx = {0, 0, 0x16, 0x24, 1, 0x17, 0x24, 1, 0x08, 0xD6, 6, 0, 1, 0, 0, 0xA0, 0x05, 0};
    uint8_t* page = word.data() + PAGE * 512;
    put32(word, PAGE * 512, TEXT_AT);
    put32(word, PAGE * 512 + 4, static_cast<uint32_t>(TEXT_AT + chars));
    const size_t top = 510 - papx.size() - 2;
    page[8] = static_cast<uint8_t>(top / 2);
    page[top] = 0;
    page[top + 1] = static_cast<uint8_t>(papx.size() / 2);
    std::copy(papx.begin(), papx.end(), page + top + 2);
    page[511] = 1;
    Bytes bins(12, 0);
    put32(bins, 0, TEXT_AT);
    put32(bins, 4, static_cast<uint32_t>(TEXT_AT + chars));
    put32(bins, 8, PAGE);
    put32(word, 154 + 8 * 13, static_cast<uint32_t>(table.size()));
    put32(word, 158 + 8 * 13, static_cast<uint32_t>(bins.size()));
    table.insert(table.end(), bins.begin(), bins.end());
  }
  brivel::docx::cfb::CfbWriter writer;
  (void)writer.create_stream("/WordDocument", word);
  (void)writer.create_stream("/0Table", table);
  return *writer.finish();
}

void read_bytes(benchmark::State& state, const Bytes& file) {
  for (auto _ : state) {
    auto document = brivel::docbin::read(file);
    if (!document) {
      state.SkipWithError(document.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(document->body.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}

void BM_ReadDoc(benchmark::State& state) {
  const char* env = std::getenv("BRIVEL_BENCH_DOC");
  const std::string path = env ? env : "/tmp/brivel-bench-480.doc";
  std::ifstream in(path, std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.empty()) {
    state.SkipWithError(("no file at " + path + " (bench/make_docbin_fixture.py makes it)").c_str());
    return;
  }
  read_bytes(state, file);
}
BENCHMARK(BM_ReadDoc)->Unit(benchmark::kMillisecond);

void BM_ReadDocBuilt(benchmark::State& state) {
  read_bytes(state, built_doc(static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_ReadDocBuilt)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// Table assembly: every paragraph a row of one cell, in one table.
void BM_ReadDocBuiltRows(benchmark::State& state) {
  read_bytes(state, built_doc(static_cast<size_t>(state.range(0)), true));
}
BENCHMARK(BM_ReadDocBuiltRows)->Arg(256 << 10)->Arg(2 << 20)->Unit(benchmark::kMillisecond);

// An Office Art content block whose one drawing holds `shapes` shapes,
// each with an id, an anchor and a property table of six properties.
Bytes drawing_block(size_t shapes) {
  auto rec = [](uint16_t instance, uint16_t type, const Bytes& body) {
    Bytes b(8, 0);
    b[0] = static_cast<uint8_t>(instance << 4);
    b[1] = static_cast<uint8_t>(instance >> 4);
    b[2] = static_cast<uint8_t>(type);
    b[3] = static_cast<uint8_t>(type >> 8);
    put32(b, 4, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
  };
  auto shape = [&](uint32_t id) {
    Bytes fsp(8, 0);
    put32(fsp, 0, id);
    Bytes props(36, 0);
    const uint16_t ids[] = {0x0104, 0x0181, 0x01C0, 0x0004, 0x0390, 0x0385};
    for (size_t k = 0; k < 6; ++k) {
      props[6 * k] = static_cast<uint8_t>(ids[k]);
      props[6 * k + 1] = static_cast<uint8_t>(ids[k] >> 8);
      put32(props, 6 * k + 2, id);
    }
    Bytes body = rec(1, 0xF00A, fsp);
    const Bytes fopt = rec(6, 0xF00B, props);
    body.insert(body.end(), fopt.begin(), fopt.end());
    return rec(0xF, 0xF004, body);
  };
  Bytes group = shape(1024);
  for (size_t k = 0; k < shapes; ++k) {
    const Bytes one = shape(static_cast<uint32_t>(1025 + k));
    group.insert(group.end(), one.begin(), one.end());
  }
  Bytes out = rec(0, 0xF000, {});
  out.push_back(0);
  const Bytes dg = rec(0, 0xF002, rec(0xF, 0xF003, group));
  out.insert(out.end(), dg.begin(), dg.end());
  return out;
}

// A drawing of 10,000 shapes parsed into its shape map.
void BM_OfficeArt(benchmark::State& state) {
  const Bytes block = drawing_block(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto content = brivel::docbin::officeart::content(block);
    benchmark::DoNotOptimize(content.main.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_OfficeArt)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
