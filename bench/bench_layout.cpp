// Paragraph layout over the story benchmark's document (about 12
// paragraphs a page, with fields, links and tracked insertions): every body
// paragraph laid out on a 6.5 inch column, at 50 and 500 pages. Items are
// paragraphs. Fonts: the compiled-in faces only, so that the figure does
// not depend on the machine's font folders.
//
// Page layout of the same document: a whole layout with a fresh cache
// (BM_LayoutDocument, items are pages; "peak_rss_mb" is the process's peak
// resident size), and a relayout after one typed character with the cache
// of the layout before (BM_RelayoutOneChar).
//
// The same on the report document below, through a session as an editor
// types: one character inserted by "text.insert" at the start of the middle
// paragraph through Session::run, then the session's layout
// (BM_RelayoutOneChar/report/1000; the insertion is undone and laid out
// again outside the timing). "cached_kb_per_page" is the heap the session's
// cached layout holds (its pages, its paragraph cache and what the pass
// remembers for the next), as malloc's count of bytes in use grows while a
// fresh session layout is made and kept, over its pages.
//
// Footnotes: a made document of about 100 pages of prose citing five
// footnotes of two to three lines on each page, with page numbers in the
// footer (BM_LayoutNotes, items are pages).
//
// Headers: a made document of 3,000 one-line pages (each paragraph ends
// with a page break) under a header of 0 or 120 lines, the same on every
// page, or with a "Page N" line of a PAGE field above the 120
// (BM_LayoutHeaders/lines/field, items are pages).
//
// Tables: a made document of about 200 pages of three-column tables, each
// with a cell merged down three rows, a cell spanning two columns and a
// small table nested in a cell, between paragraphs (BM_LayoutTables, items
// are pages).
//
// The report document (doc_generator.h: per page a heading, three
// paragraphs with footnotes on half of them, lists or a 4 x 7 table),
// opened from its Word package and laid out (BM_LayoutRealistic, items are
// pages; "peak_mib" is the peak resident size during the runs), and one
// 4 x 7 table of one-word cells laid out alone (BM_TableLayout, items are
// tables).
//
// Hit testing on the laid-out story document: a thousand clicks spread
// over its pages, each followed by the caret query of the position found
// (BM_HitTest, items are queries, so items per second are queries per
// second).

#include "base/try.h"
#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"
#include "docx/read/reader.h"
#include "layout/display/page_display.h"
#include "layout/page/caret.h"
#include "layout/page/hit.h"
#include "layout/page/layout_pass.h"
#include "layout/page/placed.h"
#include "layout/para/layout_para.h"
#include "layout/para/para_layout.h"
#include "doc_generator.h"
#include "docx/write/write.h"
#include "engine/cmd/registry.h"
#include "engine/page_layouter.h"
#include "engine/session.h"
#include "json/reader.h"
#include "layout/table/table_layout.h"
#include "peak_memory.h"
#include "report_package.h"
#include "story_package.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace brivel;

void BM_LayoutParagraphs(benchmark::State& state) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  const auto [bytes, document_size] = bench::story_package(static_cast<int>(state.range(0)));
  const auto doc = docx::read::read(bytes);
  if (!doc) {
    state.SkipWithError("the benchmark document does not read");
    return;
  }
  layout::para::ParaEnv env;
  env.doc = &*doc;
  env.width = 468;
  size_t paragraphs = 0;
  for (auto _ : state) {
    paragraphs = 0;
    for (const auto& block : doc->body) {
      if (const doc::Paragraph* p = block->para()) {
        benchmark::DoNotOptimize(layout::para::layout_para(*p, env));
        ++paragraphs;
      }
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * paragraphs));
  state.counters["paragraphs"] = static_cast<double>(paragraphs);
}
BENCHMARK(BM_LayoutParagraphs)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// Display lists of N pages: the story document's body paragraphs laid out
// on a 6.5 inch column and stacked into 9 inch text areas line by line
// (the page pass proper is not used here) until N pages are full, then
// `page_display` over all of them with the raster options. The story
// document of 2N nominal pages fills about N such pages. Items are pages.
void BM_PageDisplay(benchmark::State& state) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  const size_t wanted = static_cast<size_t>(state.range(0));
  const auto [bytes, document_size] = bench::story_package(static_cast<int>(2 * wanted));
  const auto doc = docx::read::read(bytes);
  if (!doc) {
    state.SkipWithError("the benchmark document does not read");
    return;
  }
  layout::para::ParaEnv env;
  env.doc = &*doc;
  env.width = 468;
  std::vector<layout::page::Page> pages(1);
  const auto new_page = [&] {
    layout::page::Page page;
    page.body = {72, 72, 468, 648};
    page.w = 612;
    page.h = 792;
    page.number = static_cast<uint32_t>(pages.size() + 1);
    return page;
  };
  pages.back() = new_page();
  float y = 72;
  for (uint32_t i = 0; i < doc->body.size() && pages.size() <= wanted; ++i) {
    const doc::Paragraph* p = doc->body[i]->para();
    if (!p) continue;
    auto l = std::make_shared<const layout::para::ParaLayout>(layout::para::layout_para(*p, env));
    for (uint64_t line = 0; line < l->lines.size();) {
      uint64_t end = line;
      const float top = l->lines[line].top;
      while (end < l->lines.size() && y + (l->lines[end].top + l->lines[end].height - top) <= 720) ++end;
      if (end == line && y > 72) {
        pages.push_back(new_page());
        y = 72;
        continue;
      }
      end = std::max(end, line + 1);
      layout::page::Lines piece;
      piece.path = doc::Path{i};
      piece.layout = l;
      piece.first_line = line;
      piece.end_line = end;
      piece.origin = {72, y};
      pages.back().items.push_back(layout::page::Placed{piece});
      y += l->lines[end - 1].top + l->lines[end - 1].height - top;
      line = end;
    }
  }
  if (pages.size() > wanted) pages.resize(wanted);
  const auto options = layout::display::DisplayOptions::raster();
  size_t items = 0;
  for (auto _ : state) {
    items = 0;
    for (const layout::page::Page& page : pages) {
      const auto list = layout::display::page_display(*doc, page, options);
      items += list.size();
      benchmark::DoNotOptimize(list.data());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pages.size()));
  state.counters["pages"] = static_cast<double>(pages.size());
  state.counters["draws"] = static_cast<double>(items);
}
BENCHMARK(BM_PageDisplay)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_LayoutDocument(benchmark::State& state) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  const auto [bytes, document_size] = bench::story_package(static_cast<int>(state.range(0)));
  const auto doc = docx::read::read(bytes);
  if (!doc) {
    state.SkipWithError("the benchmark document does not read");
    return;
  }
  size_t pages = 0;
  for (auto _ : state) {
    layout::page::LayoutCache cache;
    const layout::page::DocLayout laid = layout::page::layout(*doc, cache, {});
    pages = laid.pages.size();
    benchmark::DoNotOptimize(laid);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pages));
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_LayoutDocument)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_RelayoutOneChar(benchmark::State& state) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  const auto [bytes, document_size] = bench::story_package(static_cast<int>(state.range(0)));
  auto doc = docx::read::read(bytes);
  if (!doc) {
    state.SkipWithError("the benchmark document does not read");
    return;
  }
  // Type into the middle paragraph of the body.
  size_t target = doc->body.size() / 2;
  while (target < doc->body.size() && doc->body[target]->para() == nullptr) ++target;
  if (target == doc->body.size()) {
    state.SkipWithError("the benchmark document has no paragraph to type into");
    return;
  }
  layout::page::LayoutCache cache;
  (void)layout::page::layout(*doc, cache, {});
  uint64_t misses = 0;
  for (auto _ : state) {
    state.PauseTiming();
    doc::Paragraph* para = doc->body[target].make_mut().para();
    if (!para->insert_text(0, "x", {})) state.SkipWithError("typing failed");
    para->rev = doc::para::next_rev();  // as every edit of the model does
    const uint64_t before = cache.misses;
    state.ResumeTiming();
    const layout::page::DocLayout laid = layout::page::layout(*doc, cache, {});
    benchmark::DoNotOptimize(laid);
    misses = cache.misses - before;
  }
  state.counters["misses"] = static_cast<double>(misses);
}
BENCHMARK(BM_RelayoutOneChar)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

// Bytes malloc counts in use.
size_t heap_in_use() { return mallinfo2().uordblks; }

void BM_RelayoutOneCharReport(benchmark::State& state) {
  using namespace brivel::engine;
  setenv("BRIVEL_FONT_DIRS", "", 0);
  const auto package = bench::report_package(state, static_cast<size_t>(state.range(0)));
  if (!package) return;
  auto doc = docx::read::read(*package);
  if (!doc) {
    state.SkipWithError("the report document does not read");
    return;
  }
  size_t target = doc->body.size() / 2;
  while (target < doc->body.size() && doc->body[target]->para() == nullptr) ++target;
  if (target == doc->body.size()) {
    state.SkipWithError("the report document has no paragraph to type into");
    return;
  }
  Session s(std::move(*doc), std::make_shared<const Registry>(cmd::registry()));
  s.layouter = std::make_shared<PageLayouter>();
  // Once to load the faces and fill the shaping caches, which outlive
  // the session; then afresh, counting what the session keeps.
  (void)s.layout();
  s.relayout();
  const size_t heap_before = heap_in_use();
  const size_t pages = s.layout()->page_count();
  const size_t heap_after = heap_in_use();
  const doc::Pos at = doc::Pos::body(static_cast<uint32_t>(target), 0);
  const json::Value typed = MUST(json::parse(R"({"text":"x"})"));
  s.reset_history();
  uint64_t laid_out = 0;
  for (auto _ : state) {
    s.sel = Selection::caret(at);
    auto r = s.run("text.insert", typed);
    const auto laid = s.layout();
    benchmark::DoNotOptimize(laid);
    state.PauseTiming();
    if (!r) state.SkipWithError(r.error().to_string().c_str());
    if (laid && laid->doc_layout()) laid_out = laid->doc_layout()->laid_out;
    while (!s.undo_stack.empty()) (void)s.undo();
    s.redo_stack.clear();
    (void)s.layout();
    state.ResumeTiming();
  }
  state.counters["pages"] = static_cast<double>(pages);
  // Paragraphs the timed layout laid out afresh.
  state.counters["laid_out"] = static_cast<double>(laid_out);
  state.counters["cached_kb_per_page"] =
      static_cast<double>(heap_after > heap_before ? heap_after - heap_before : 0) / 1000.0 /
      static_cast<double>(std::max<size_t>(pages, 1));
}
BENCHMARK(BM_RelayoutOneCharReport)->Name("BM_RelayoutOneChar/report")->Arg(1000)->Unit(benchmark::kMillisecond);

// About `pages` pages of 6 paragraphs, five of them citing a footnote,
// with a "Page N of M" footer.
doc::Document notes_document(int pages) {
  doc::Document d;
  d.body.clear();
  const std::string sentence = "The layout engine sets every footnote at the foot of the page that cites it. ";
  std::string prose;
  for (int k = 0; k < 5; ++k) prose += sentence;
  std::string note_text;
  for (int k = 0; k < 2; ++k) note_text += sentence;
  for (int i = 0; i < pages * 6; ++i) {
    doc::Paragraph p = doc::Paragraph::with_text(prose, {});
    if (i % 6 != 5) {
      doc::BlockList note;
      note.push_back(doc::para_block(doc::Paragraph::with_text(note_text, {})));
      const auto id = d.add_part(doc::PartKind::Footnote, std::move(note));
      if (id) (void)p.insert_object(4, doc::InlineObject(doc::obj::NoteRef{doc::NoteKind::Footnote, *id, {}}), {});
    }
    d.body.push_back(doc::para_block(std::move(p)));
  }
  doc::Paragraph footer = doc::Paragraph::with_text("Page  of ", {});
  (void)footer.insert_object(5, doc::InlineObject(doc::obj::Field{"PAGE", "1", false, false}), {});
  (void)footer.insert_object(footer.text.size(), doc::InlineObject(doc::obj::Field{"NUMPAGES", "1", false, false}), {});
  doc::BlockList blocks;
  blocks.push_back(doc::para_block(std::move(footer)));
  if (const auto id = d.add_part(doc::PartKind::Footer, std::move(blocks))) d.last_section.footers.default_ = *id;
  return d;
}

// Whole layouts of `doc` with a fresh cache each; items are pages.
void lay_out_pages(benchmark::State& state, const doc::Document& doc) {
  size_t pages = 0;
  for (auto _ : state) {
    layout::page::LayoutCache cache;
    const layout::page::DocLayout laid = layout::page::layout(doc, cache, {});
    pages = laid.pages.size();
    benchmark::DoNotOptimize(laid);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pages));
  state.counters["pages"] = static_cast<double>(pages);
}

void BM_LayoutNotes(benchmark::State& state) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  lay_out_pages(state, notes_document(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LayoutNotes)->Arg(100)->Unit(benchmark::kMillisecond);

// `pages` one-line pages under a header of `lines` lines, with a "Page N"
// line above them when `field`.
doc::Document headed_document(int pages, int lines, bool field) {
  doc::Document d;
  d.body.clear();
  for (int i = 0; i < pages; ++i) {
    std::string text = "Page body line " + std::to_string(i);
    if (i + 1 < pages) text += '\x0C';
    d.body.push_back(doc::para_block(doc::Paragraph::with_text(text, {})));
  }
  doc::BlockList blocks;
  if (field) {
    doc::Paragraph number = doc::Paragraph::with_text("Page ", {});
    (void)number.insert_object(5, doc::InlineObject(doc::obj::Field{"PAGE", "1", false, false}), {});
    blocks.push_back(doc::para_block(std::move(number)));
  }
  for (int k = 0; k < lines; ++k)
    blocks.push_back(doc::para_block(doc::Paragraph::with_text("Header line " + std::to_string(k) + " of the report", {})));
  if (!blocks.empty())
    if (const auto id = d.add_part(doc::PartKind::Header, std::move(blocks))) d.last_section.headers.default_ = *id;
  return d;
}

void BM_LayoutHeaders(benchmark::State& state) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  lay_out_pages(state, headed_document(3000, static_cast<int>(state.range(0)), state.range(1) != 0));
}
BENCHMARK(BM_LayoutHeaders)->Args({0, 0})->Args({120, 0})->Args({120, 1})->Unit(benchmark::kMillisecond);

doc::Cell text_cell(const std::string& text, uint32_t span = 1) {
  doc::Cell c;
  c.props.span = span;
  c.blocks.push_back(doc::para_block(doc::Paragraph::with_text(text, {})));
  return c;
}

// `tables` tables of twelve rows between paragraphs; about three to a page.
doc::Document tables_document(int tables) {
  doc::Document d;
  d.body.clear();
  const std::string sentence = "Rows and cells are laid out and set on pages. ";
  std::string cell_text;
  for (int k = 0; k < 3; ++k) cell_text += sentence;
  doc::Table inner = doc::Table::make(2, 2, 150);
  for (auto& row : inner.rows)
    for (auto& cell : row.cells) cell = text_cell("nested");
  for (int t = 0; t < tables; ++t) {
    d.body.push_back(doc::para_block(doc::Paragraph::with_text(sentence + sentence, {})));
    doc::Table table = doc::Table::make(12, 3, 468);
    for (size_t r = 0; r < table.rows.size(); ++r) {
      auto& cells = table.rows[r].cells;
      for (size_t c = 0; c < cells.size(); ++c) cells[c] = text_cell(c == 1 ? cell_text : sentence);
      if (r % 4 == 0) cells[0].props.vmerge = doc::VMerge::Restart;
      else if (r % 4 < 3) {
        cells[0] = text_cell("");
        cells[0].props.vmerge = doc::VMerge::Continue;
      }
    }
    table.rows[3].cells[1] = text_cell(sentence, 2);
    table.rows[3].cells.pop_back();
    table.rows[5].cells[2].blocks.push_back(doc::make_block(doc::Block(inner)));
    table.rows[0].props.header = true;
    d.body.push_back(doc::make_block(doc::Block(std::move(table))));
  }
  return d;
}

void BM_LayoutTables(benchmark::State& state) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  lay_out_pages(state, tables_document(static_cast<int>(state.range(0))));
}
// About 200 pages.
BENCHMARK(BM_LayoutTables)->Arg(150)->Unit(benchmark::kMillisecond);

void BM_LayoutRealistic(benchmark::State& state) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  const auto package = bench::report_package(state, static_cast<size_t>(state.range(0)));
  if (!package) return;
  const std::vector<uint8_t>& bytes = *package;
  bench::reset_peak_memory();
  size_t pages = 0;
  for (auto _ : state) {
    const auto doc = docx::read::read(bytes);
    if (!doc) {
      state.SkipWithError("the report document does not read");
      return;
    }
    layout::page::LayoutCache cache;
    const layout::page::DocLayout laid = layout::page::layout(*doc, cache, {});
    pages = laid.pages.size();
    benchmark::DoNotOptimize(laid);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pages));
  state.counters["pages"] = static_cast<double>(pages);
  state.counters["pages_per_s"] = benchmark::Counter(static_cast<double>(state.iterations() * pages),
                                                     benchmark::Counter::kIsRate);
  state.counters["peak_mib"] = bench::peak_memory_mib();
}
BENCHMARK(BM_LayoutRealistic)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_TableLayout(benchmark::State& state) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  doc::Document d;
  doc::Table t = doc::Table::make(8, 4, 468.0f);
  bench::ReportRandom r;
  for (size_t row = 0; row < t.rows.size(); ++row)
    for (size_t c = 0; c < t.rows[row].cells.size(); ++c)
      t.rows[row].cells[c] = text_cell(row == 0 ? "Col " + std::to_string(c) : std::string(r.word()));
  t.rows[0].props.header = true;
  d.body.clear();
  d.body.push_back(doc::make_block(doc::Block(t)));
  const layout::page::LayoutOptions options;
  for (auto _ : state) {
    // A fresh cache each time: the table's cells are laid out, not found.
    layout::page::LayoutCache cache;
    layout::page::Ctx ctx;
    ctx.document = &d;
    ctx.options = &options;
    ctx.cache = &cache;
    const layout::table::TableLayout laid =
        layout::table::layout_table(ctx, doc::StoryRef::body(), *d.body[0]->table(), doc::Path{0}, 468.0f, 1);
    benchmark::DoNotOptimize(laid);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TableLayout)->Unit(benchmark::kMicrosecond);

void BM_HitTest(benchmark::State& state) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  const auto [bytes, document_size] = bench::story_package(static_cast<int>(state.range(0)));
  const auto doc = docx::read::read(bytes);
  if (!doc) {
    state.SkipWithError("the benchmark document does not read");
    return;
  }
  layout::page::LayoutCache cache;
  const layout::page::DocLayout laid = layout::page::layout(*doc, cache, {});
  if (laid.pages.empty()) {
    state.SkipWithError("the benchmark document has no pages");
    return;
  }
  constexpr uint64_t CLICKS = 1000;
  uint64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (uint64_t i = 0; i < CLICKS; ++i) {
      // Points strewn over the text area of pages strewn over the document.
      const uint64_t page = (i * 7919) % laid.pages.size();
      const float x = 72.0f + static_cast<float>((i * 37) % 468);
      const float y = 72.0f + static_cast<float>((i * 53) % 648);
      const auto pos = layout::page::hit(laid, page, x, y, doc::StoryRef::body());
      if (!pos) continue;
      const auto caret = layout::page::caret_on(laid, *pos, page);
      found += caret.has_value();
      benchmark::DoNotOptimize(caret);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 2 * CLICKS));
  state.counters["pages"] = static_cast<double>(laid.pages.size());
  state.counters["carets"] = static_cast<double>(found);
}
BENCHMARK(BM_HitTest)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
