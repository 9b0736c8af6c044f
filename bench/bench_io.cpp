// Document I/O at two sizes (1,000 and 20,000 lines of mixed text): reading
// plain text by content, writing plain text, producing the JSON document
// file, a safe save of 1 MiB and 16 MiB to the temporary folder (temporary
// file, flush to the device, rename, folder flush), and typing a short
// text with a paragraph break through the shared helper.
#include "doc/document/document.h"
#include "engine/cmd/text_edit.h"
#include "engine/io/io.h"
#include "engine/io/safe_save.h"
#include "engine/session.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace brivel;

// Times opening, saving and typing on generated text. One generator feeds the open, text save,
// JSON save and typing benchmarks, which prepare their input before the timed loop so that the
// loop holds just the call under test. The safe-save benchmark writes a plain block of bytes to a
// real file instead, and its argument is a size in MiB where the others take a line count.
const char* const WORDS[] = {"The", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog", "while",
                             "seven", "zebras", "quietly", "graze", "near", "a", "river", "bank"};

std::vector<uint8_t> text_bytes(size_t lines) {
  std::string s;
  for (size_t k = 0; k < lines; ++k) {
    const size_t n = 8 + k % 12;
    for (size_t w = 0; w < n; ++w) {
      if (w > 0) s += ' ';
      s += WORDS[(k * 7 + w * 3) % std::size(WORDS)];
    }
    s += "\r\n";
  }
  return {s.begin(), s.end()};
}

void BM_OpenText(benchmark::State& state) {
  const std::vector<uint8_t> bytes = text_bytes(static_cast<size_t>(state.range(0)));
  // The name has no extension, so the format has to be told from the bytes.
  for (auto _ : state) benchmark::DoNotOptimize(engine::io::open_bytes("notes", bytes));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_OpenText)->Arg(1000)->Arg(20000);

void BM_SaveText(benchmark::State& state) {
  const std::vector<uint8_t> bytes = text_bytes(static_cast<size_t>(state.range(0)));
  const doc::Document document = *engine::io::open_bytes("a.txt", bytes);
  for (auto _ : state) benchmark::DoNotOptimize(engine::io::save_bytes_opts("a.txt", document, std::nullopt));
  // Throughput counts the bytes that were opened, not the bytes written.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SaveText)->Arg(1000)->Arg(20000);

void BM_SaveJson(benchmark::State& state) {
  const doc::Document document = *engine::io::open_bytes("a.txt", text_bytes(static_cast<size_t>(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(engine::io::save_bytes_opts("a.json", document, std::nullopt));
  // Items are text lines, since the size of the JSON is not measured.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveJson)->Arg(1000)->Arg(20000);

void BM_SafeSave(benchmark::State& state) {
  const std::vector<uint8_t> bytes(static_cast<size_t>(state.range(0)) << 20, 'x');
  // The name is fixed, so passes after the first replace an existing file.
  const std::string target = (std::filesystem::temp_directory_path() / "brivel-bench-safe-save.bin").string();
  for (auto _ : state) {
    if (!engine::io::safe_save::write(target, bytes)) state.SkipWithError("save failed");
  }
  std::filesystem::remove(target);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SafeSave)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_TypeWithBreak(benchmark::State& state) {
  const doc::Document document = *engine::io::open_bytes("a.txt", text_bytes(static_cast<size_t>(state.range(0))));
  // One session serves the whole loop, so each pass types into the document the passes before it
  // left.
  engine::Session session(document);
  session.doc.settings.track_changes = true;
  for (auto _ : state) {
    if (!engine::cmd::type_text(session, "ab\rc")) state.SkipWithError("typing failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypeWithBreak)->Arg(1000)->Arg(20000);

}  // namespace
