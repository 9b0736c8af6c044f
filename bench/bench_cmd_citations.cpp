// The citation commands on long documents.
//
// The model's benchmark document (doc_generator.h) of about <pages> pages,
// with <pages> sources and four times as many citation fields spread over
// its paragraphs. BM_Cmd/references.citation/<pages> inserts one more
// citation through Session::run in IEEE, a numeric style, so that every
// citation of the body is renumbered (items: citation fields).
//
// BM_UpdateGenerated/<pages> rebuilds a bibliography of every source at
// the start and a table of the figures (a caption every 45 paragraphs,
// 200 of them at 500 pages) at the end, with the page layout the table's
// page numbers need; BM_UpdateGeneratedWithoutPages/<pages> does the same
// in a session without page layout, which is the update's own share.
// BM_LayoutDocument/<pages> lays the document out once from an empty
// cache, for comparison.
#include "doc_generator.h"

#include "doc/block/block.h"
#include "doc/core/source.h"
#include "doc/document/document.h"
#include "engine/cmd/citations/citations.h"
#include "engine/cmd/registry.h"
#include "engine/page_layout.h"
#include "engine/page_layouter.h"
#include "engine/session.h"
#include "json/reader.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace brivel;
using namespace brivel::engine;

// Paragraphs of the benchmark document per page (as the references
// benchmark measured it).
constexpr size_t PARAS_PER_PAGE = 18;
constexpr size_t CITATIONS_PER_SOURCE = 4;
constexpr size_t CAPTION_EVERY = 45;

doc::Source source(size_t k) {
  doc::Source s;
  s.tag = "S" + std::to_string(k);
  s.author = "Author" + std::to_string(k % 97) + ", Given; Second" + std::to_string(k) + ", Other";
  s.year = std::to_string(1950 + k % 70);
  s.title = "Title number " + std::to_string(k);
  s.publisher = "Publisher";
  s.city = "City";
  return s;
}

doc::Document cited_document(size_t pages, bool lists) {
  doc::Document d = bench::build_document(pages * PARAS_PER_PAGE);
  for (size_t k = 0; k < pages; ++k) d.sources.push_back(source(k));
  const size_t citations = pages * CITATIONS_PER_SOURCE;
  size_t paragraph = 0;
  size_t placed = 0;
  const size_t every = std::max<size_t>(1, d.body.size() / citations);
  for (size_t k = 0; k < d.body.size(); ++k) {
    doc::Paragraph* p = d.body[k].make_mut().para();
    if (!p) continue;
    if (lists && paragraph % CAPTION_EVERY == CAPTION_EVERY - 1) {
      p->props.make_mut().style = "Caption";
      (void)p->insert_text(0, "Figure ", doc::CharPropsRef());
    } else if (paragraph % every == 0 && placed < citations) {
      // Sources cited in a scattered order, each four times.
      const size_t tag = (placed * 7919) % pages;
      (void)p->insert_object(p->text.size(), doc::obj::Field{"CITATION S" + std::to_string(tag), "", false, false},
                             doc::CharPropsRef());
      ++placed;
    }
    ++paragraph;
  }
  if (lists) {
    doc::Paragraph bib = doc::Paragraph::with_text("References", doc::CharProps{});
    (void)bib.insert_object(bib.text.size(), doc::obj::Field{"BIBLIOGRAPHY", "", false, false}, doc::CharPropsRef());
    (void)d.insert_block(doc::StoryRef::body(), doc::Path::top(0), doc::Block(std::move(bib)));
    doc::Paragraph figures;
    (void)figures.insert_object(0, doc::obj::Field{R"(TOC \c "Figure")", "", false, false}, doc::CharPropsRef());
    (void)d.insert_block(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(d.body.size())),
                         doc::Block(std::move(figures)));
  }
  d.settings.bib_style = "IEEE";
  return d;
}

Session session_over(doc::Document d, bool laid_out) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  if (laid_out) s.layouter = std::make_shared<PageLayouter>();
  return s;
}

void BM_CitationNumeric(benchmark::State& state) {
  const size_t pages = static_cast<size_t>(state.range(0));
  const doc::Document original = cited_document(pages, false);
  Session s = session_over(original, false);
  const json::Value params = *json::parse(R"({"tag": "S1", "pages": "12"})");
  // A paragraph in the middle of the document.
  size_t middle = original.body.size() / 2;
  while (middle < original.body.size() && !original.body[middle]->para()) ++middle;
  for (auto _ : state) {
    state.PauseTiming();
    s.doc = original;
    s.sel = Selection::caret(doc::Pos::body(static_cast<uint32_t>(middle), 0));
    state.ResumeTiming();
    auto done = s.run("references.citation", params);
    if (!done) state.SkipWithError(done.error().to_string().c_str());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pages * CITATIONS_PER_SOURCE));
}

void update_generated(benchmark::State& state, bool laid_out) {
  const size_t pages = static_cast<size_t>(state.range(0));
  const doc::Document original = cited_document(pages, true);
  Session s = session_over(original, laid_out);
  size_t blocks = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.doc = original;
    state.ResumeTiming();
    if (!cmd::citations::update_generated(s)) state.SkipWithError("the update failed");
    state.PauseTiming();
    blocks = s.doc.body.size() - original.body.size();
    state.ResumeTiming();
  }
  state.counters["entries"] = static_cast<double>(blocks);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * blocks));
}

void BM_UpdateGenerated(benchmark::State& state) { update_generated(state, true); }
void BM_UpdateGeneratedWithoutPages(benchmark::State& state) { update_generated(state, false); }

void BM_LayoutDocument(benchmark::State& state) {
  Session s = session_over(cited_document(static_cast<size_t>(state.range(0)), true), true);
  size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.relayout();
    state.ResumeTiming();
    const auto laid = s.layout();
    pages = laid ? laid->page_count() : 0;
  }
  state.counters["pages"] = static_cast<double>(pages);
}

const bool REGISTERED = [] {
  benchmark::RegisterBenchmark("BM_Cmd/references.citation", BM_CitationNumeric)
      ->Arg(100)
      ->Arg(500)
      ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK(BM_UpdateGenerated)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateGeneratedWithoutPages)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutDocument)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);
