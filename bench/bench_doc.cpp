// A large document (50,400 body paragraphs with mixed run formatting, some
// paragraph formatting, and a 4 x 3 table every 300 paragraphs): writing and
// reading its JSON document file, a whole-document copy (an undo snapshot),
// the first edit after such a copy, and its plain text and word count.
#include "doc/core/document.h"
#include "doc/core/plain_text.h"
#include "json/error.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using namespace brivel::doc;

constexpr size_t PARAS = 50400;
constexpr size_t TABLE_EVERY = 300;

const char* const WORDS[] = {"The", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog", "while",
                             "seven", "zebras", "quietly", "graze", "near", "a", "river", "bank"};

// A sentence of 8 to 19 words, different for each k.
std::string sentence(size_t k) {
  std::string s;
  const size_t n = 8 + k % 12;
  for (size_t w = 0; w < n; ++w) {
    if (w > 0) s += ' ';
    s += WORDS[(k * 7 + w * 3) % std::size(WORDS)];
  }
  s += " #" + std::to_string(k) + '.';
  return s;
}

// Up to five runs: plain, bold, italic in another font, coloured and
// larger, a hyperlink; which ones appear depends on k.
Paragraph formatted_para(size_t k) {
  Paragraph p = Paragraph::with_text(sentence(k), CharProps{});
  const uint64_t len = p.text.size();
  const auto apply = [&](uint64_t a, uint64_t b, auto change) { (void)p.format(p.clamp(a), p.clamp(b), change); };
  apply(len / 5, 2 * len / 5, [](CharProps& c) { c.bold = true; });
  if (k % 2 == 0) {
    apply(2 * len / 5, 3 * len / 5, [](CharProps& c) {
      c.italic = true;
      c.font = "Source Serif 4";
    });
  }
  if (k % 3 == 0) {
    apply(3 * len / 5, 4 * len / 5, [](CharProps& c) {
      c.color = TextColor{Rgb{0x1F, 0x4E, 0x79}};
      c.size = 14.0f;
    });
  }
  if (k % 11 == 0) apply(4 * len / 5, len, [](CharProps& c) { c.link = "https://example.invalid/page"; });
  if (k % 10 == 0) p.props.style = "Heading2";
  if (k % 7 == 0) {
    p.props.align = Align::Justify;
    p.props.indent_left = 36.0f;
    p.props.indent_first = -18.0f;
    p.props.space_after = 6.0f;
  }
  return p;
}

Table make_table(size_t k) {
  Table t = Table::make(4, 3, 468.0f);
  for (size_t r = 0; r < t.rows.size(); ++r) {
    for (size_t c = 0; c < t.rows[r].cells.size(); ++c) {
      t.rows[r].cells[c].blocks = {para_block(formatted_para(k + r * 3 + c))};
    }
  }
  return t;
}

Document build_document() {
  Document doc;
  doc.body.clear();
  doc.body.reserve(PARAS + PARAS / TABLE_EVERY);
  for (size_t k = 0; k < PARAS; ++k) {
    if (k > 0 && k % TABLE_EVERY == 0) doc.body.push_back(make_block(Block(make_table(k))));
    doc.body.push_back(para_block(formatted_para(k)));
  }
  (void)doc.add_part(PartKind::Header, {para_block(Paragraph::with_text("Running head", CharProps{}))});
  (void)doc.add_part(PartKind::Footer, {para_block(Paragraph::with_text("Page footer", CharProps{}))});
  doc.ensure_nonempty();
  return doc;
}

const Document& document() {
  static const Document doc = build_document();
  return doc;
}

const std::string& document_file() {
  static const std::string text = write_document_file(document());
  return text;
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_WriteDocumentFile(benchmark::State& state) {
  const Document& doc = document();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = write_document_file(doc);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
  state.counters["blocks"] = static_cast<double>(doc.body.size());
}
BENCHMARK(BM_WriteDocumentFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Reading only: freeing the document read is left out of the time.
void BM_ReadDocumentFile(benchmark::State& state) {
  const std::string& text = document_file();
  {
    auto check = read_document_file(text);
    if (!check || *check != document()) {
      state.SkipWithError("the document file does not read back to the document");
      return;
    }
  }
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    auto doc = read_document_file(text);
    benchmark::DoNotOptimize(doc);
    state.SetIterationTime(seconds_since(t0));
  }
  state.SetBytesProcessed(static_cast<int64_t>(text.size() * state.iterations()));
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadDocumentFile)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

// The copy an undo snapshot takes; dropping it again is timed separately.
void BM_CopyDocument(benchmark::State& state) {
  const Document& doc = document();
  double drop = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    {
      Document copy = doc;
      benchmark::DoNotOptimize(copy);
      state.SetIterationTime(seconds_since(t0));
      const auto t1 = std::chrono::steady_clock::now();
      copy.body.clear();
      drop += seconds_since(t1);
    }
  }
  state.counters["drop_us"] = benchmark::Counter(drop * 1e6 / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CopyDocument)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The first edit after a copy: one body paragraph in the middle is
// unshared (copied) and gets text inserted; the copy itself is not timed.
void BM_EditAfterCopy(benchmark::State& state) {
  const Document& doc = document();
  size_t at = doc.body.size() / 2;
  while (!doc.body[at]->is_para()) ++at;
  const CharProps props = [] {
    CharProps c;
    c.bold = true;
    return c;
  }();
  for (auto _ : state) {
    Document copy = doc;
    const auto t0 = std::chrono::steady_clock::now();
    Paragraph* p = copy.body[at].make_mut().para();
    auto inserted = p->insert_text(p->clamp(p->text.size() / 2), "inserted ", props);
    benchmark::DoNotOptimize(inserted);
    state.SetIterationTime(seconds_since(t0));
  }
}
// Each iteration also copies and drops the whole document untimed, so the
// count is fixed to keep the run short.
BENCHMARK(BM_EditAfterCopy)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(3000);

void BM_BodyPlainText(benchmark::State& state) {
  const Document& doc = document();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = doc.plain_text(StoryRef::body());
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes * state.iterations()));
}
BENCHMARK(BM_BodyPlainText)->Unit(benchmark::kMillisecond);

void BM_WordCount(benchmark::State& state) {
  const Document& doc = document();
  uint64_t words = 0;
  for (auto _ : state) {
    words = doc.word_count();
    benchmark::DoNotOptimize(words);
  }
  state.counters["words"] = static_cast<double>(words);
}
BENCHMARK(BM_WordCount)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
