// Fonts and shaping: shaping paragraphs of mixed Latin, Arabic and CJK text
// through document font resolution, and with fallback faces through line
// layout's builder; the resolution cache, glyph queries and the MATH table.

#include "fonts/font_db.h"
#include "fonts/math.h"
#include "fonts/shape.h"
#include "fonts/word.h"
#include "layout/para/builder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace brivel::fonts;

// Paragraphs of about 600 bytes mixing the three scripts, `total` bytes in all.
std::vector<std::string> paragraphs(size_t total) {
  // Latin holds letter runs that fonts often join or kern, such as "ffi", "ff" and "AV". It
  // appears twice in a round, so each round makes several script changes.
  const std::string latin = "The quick brown fox jumps over the lazy dog, office affairs and AVATAR. ";
  const std::string arabic = "مرحبا بالعالم، هذا نص عربي قصير للاختبار. ";
  const std::string cjk = "漢字とひらがなとカタカナの混じった文章です。";
  std::vector<std::string> out;
  size_t bytes = 0;
  while (bytes < total) {
    std::string p;
    while (p.size() < 600) p += latin + arabic + latin + cjk;
    // Whole rounds are appended until p reaches 600 bytes, so it overshoots: a round is 72 + 76 +
    // 72 + 66 = 286 UTF-8 bytes, and three rounds give 858. A total of 65,536 therefore yields 77
    // paragraphs, 66,066 bytes; a total of 0 yields none.
    bytes += p.size();
    out.push_back(std::move(p));
  }
  return out;
}

const char* DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu";

// The database is built on the first call and lives until the program exits, so the returned
// reference stays valid and both sizes of the benchmark share one database.
FontDb& dejavu_db() {
  static auto db = FontDb::with_font_dirs({DEJAVU_DIR});
  return *db;
}

// Shapes every paragraph with the face its font name resolves to.
void shape_paragraphs(benchmark::State& state, FontDb& db, const char* font_name) {
  // Built before the timed loop, so making the text is not measured.
  const auto text = paragraphs(static_cast<size_t>(state.range(0)));
  size_t bytes = 0, glyphs = 0;
  for (auto _ : state) {
    for (const std::string& p : text) {
      // Resolution is repeated for each paragraph, so its cost is part of the measured time. r
      // stays in scope while its face is used for metrics and shaping.
      const word::Resolved r = word::resolve_in(db, font_name, false, false);
      // The metrics have no other use here; DoNotOptimize keeps the call from being dropped.
      benchmark::DoNotOptimize(word::line_metrics(*r.face));
      const auto shaped = shape(*r.face, p, {});
      glyphs += shaped.size();
      bytes += p.size();
    }
  }
  // bytes already sums over every iteration, so it must not be multiplied by the iteration count
  // again. kIsRate below likewise divides the glyph sum by the elapsed time.
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["glyphs"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}

void BM_ShapeMixed_CompiledIn(benchmark::State& state) { shape_paragraphs(state, FontDb::global(), "Calibri"); }
BENCHMARK(BM_ShapeMixed_CompiledIn)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Paragraphs of Latin, Arabic, Thai and CJK text through the builder: each
// character drawn by the run's face or a fallback face from the fixture font
// folder (subsets of Noto fonts), then cut into clusters.
std::vector<std::string> paragraphs_with_thai(size_t total) {
  const std::string latin = "The quick brown fox jumps over the lazy dog, office affairs and AVATAR. ";
  const std::string arabic = "مرحبا بالعالم، هذا نص عربي قصير للاختبار. ";
  const std::string thai = "สวัสดีครับ ภาษาไทยไม่มีช่องว่างระหว่างคำ ";
  const std::string cjk = "漢字とひらがなとカタカナの混じった文章です。";
  std::vector<std::string> out;
  size_t bytes = 0;
  while (bytes < total) {
    std::string p;
    while (p.size() < 600) p += latin + arabic + latin + thai + cjk;
    // The Thai phrase adds 119 bytes, making a round 405, so two rounds end a paragraph at 810
    // bytes.
    bytes += p.size();
    out.push_back(std::move(p));
  }
  return out;
}

void BM_ShapeMixed_WithFallback(benchmark::State& state) {
  // Static, so the folder is opened once for both sizes and outside the timed loop.
  static const auto db = FontDb::with_font_dirs({BRIVEL_FIXTURE_FONTS});
  using namespace brivel::layout::para;
  const auto text = paragraphs_with_thai(static_cast<size_t>(state.range(0)));
  brivel::doc::ResolvedChar f;
  f.font = "Noto Sans";
  const SharedChar format = std::make_shared<const brivel::doc::ResolvedChar>(f);
  const ParaEnv env;
  size_t bytes = 0, glyphs = 0;
  for (auto _ : state) {
    for (const std::string& p : text) {
      // A fresh builder per paragraph keeps earlier clusters out of the glyph count; its
      // construction is timed too.
      Builder b(env, {}, *db);
      b.shape_with(p, 0, format, Direction::FromText);
      for (const Cluster& c : b.clusters) glyphs += b.glyphs.count(c);
      bytes += p.size();
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.counters["glyphs"] = benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShapeMixed_WithFallback)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ShapeMixed_DejaVuSans(benchmark::State& state) {
  // Checked before dejavu_db() is called, since its static database would otherwise be built from
  // a missing folder. SkipWithError does not leave the function, hence the return.
  if (!std::filesystem::exists(DEJAVU_DIR)) {
    state.SkipWithError("fonts-dejavu-core is not installed");
    return;
  }
  shape_paragraphs(state, dejavu_db(), "DejaVu Sans");
}
BENCHMARK(BM_ShapeMixed_DejaVuSans)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ResolveCacheHit(benchmark::State& state) {
  // Resolves the same three arguments once untimed, so the loop starts with the entry already
  // cached.
  word::resolve("Calibri", true, false);
  for (auto _ : state) benchmark::DoNotOptimize(word::resolve("Calibri", true, false));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResolveCacheHit);

// A miss per call: every name is new (the cache empties itself when full).
void BM_ResolveCacheMiss(benchmark::State& state) {
  const auto db = FontDb::with_font_dirs({});
  size_t i = 0;
  std::vector<std::string> names;
  for (int n = 0; n < 100000; ++n) names.push_back("Unknown Font " + std::to_string(n));
  // The index wraps after 100,000 calls, so names stay new to the cache only if it has emptied
  // itself before they come round again.
  for (auto _ : state) benchmark::DoNotOptimize(word::resolve_in(*db, names[i++ % names.size()], false, false));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResolveCacheMiss);

void BM_Covers(benchmark::State& state) {
  const SharedFace face = FontDb::global().loaded_faces()[0];
  char32_t c = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(face->covers(c));
    // 97 is odd, so the walk visits all 65,536 values before repeating: after 65,475 comes 65,572,
    // which the mask wraps to 36.
    c = (c + 97) & 0xFFFF;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Covers);

void BM_GlyphFor(benchmark::State& state) {
  const SharedFace face = FontDb::global().loaded_faces()[0];
  char32_t c = 0x20;
  for (auto _ : state) {
    benchmark::DoNotOptimize(face->glyph_for(c));
    // Cycles through the 95 printable ASCII characters, from space to tilde.
    c = c == 0x7E ? 0x20 : c + 1;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlyphFor);

void BM_OutlineCached(benchmark::State& state) {
  FontDb& db = FontDb::global();
  const SharedFace face = db.loaded_faces()[0];
  // Looked up once outside the loop, which then times the outline call alone for one fixed glyph.
  const uint32_t glyph = face->glyph_for(U'g');
  for (auto _ : state) benchmark::DoNotOptimize(db.outline(*face, glyph));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OutlineCached);

void BM_MathParse(benchmark::State& state) {
  const std::filesystem::path path = std::string(DEJAVU_DIR) + "/DejaVuMathTeXGyre.ttf";
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened leaves this empty rather than throwing. The steps below pass a
  // missing face or font on as an empty table, so one check covers them.
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto face = make_face(FontData::shared(bytes), 0, "M", "Regular", "M", {});
  const auto font = face ? face->reader_font() : std::nullopt;
  const auto table = font ? font->table(make_tag("MATH")) : std::nullopt;
  if (!table) {
    state.SkipWithError("fonts-dejavu-extra is not installed");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(math::parse(*table));
  // Counts the bytes of the MATH table alone, not of the whole font file.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * table->size()));
}
BENCHMARK(BM_MathParse);

}  // namespace
