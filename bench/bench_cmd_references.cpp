// The references commands on long documents.
//
// Tables of contents: the model's benchmark document (doc_generator.h)
// laid out to about 500 pages, a heading every 12 paragraphs (one in ten of
// them Heading1, the others Heading2), with a table of contents at its
// start. BM_LayoutDocument/<pages> lays it out once with an empty layout
// cache; BM_UpdateToc/<pages> regenerates the table from an empty cache:
// two layouts (the second finds the first's paragraphs in the cache), the
// gathering and the bookmarks. Items are pages. The table's update should
// stay within 2.5 times the layout.
//
// Sequence fields: 50,000 paragraphs with a caption ("Figure" and a SEQ
// field) every 25 paragraphs, 2,000 in all; BM_UpdateSeq/<paragraphs>
// renumbers them (items are paragraphs).
//
// Updating every field: the table-of-contents document with 1,000 XE
// fields, an index at its end, 300 REF and PAGEREF fields to bookmarks and
// 200 captions; BM_UpdateFields/<pages> runs F9 from an empty layout cache
// (the bookmark pages, the index's pages and the table's two layouts). It
// should stay within 3.5 times BM_LayoutDocument. BM_MarkAll/<paragraphs>
// marks every paragraph holding a word (items are paragraphs; at most
// 50 ms for 50,000); BM_RebuildIndex/<entries> rebuilds an index of that
// many XE fields with the layout already cached (at most 20 ms for 1,000).
#include "doc_generator.h"

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/index/index.h"
#include "engine/cmd/references/references.h"
#include "engine/cmd/registry.h"
#include "engine/page_layout.h"
#include "engine/page_layouter.h"
#include "engine/session.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fmt/format.h>
#include <memory>
#include <string>

namespace {

using namespace brivel;
using namespace brivel::engine;

constexpr size_t HEADING_EVERY = 12;
constexpr size_t CAPTION_EVERY = 25;
// Paragraphs of the benchmark document per page, measured once: 100 pages
// of it hold about this many per page.
constexpr size_t PARAS_PER_PAGE = 18;

doc::Document toc_document(size_t pages) {
  doc::Document d = bench::build_document(pages * PARAS_PER_PAGE);
  size_t paragraph = 0;
  for (size_t k = 0; k < d.body.size(); ++k) {
    doc::Paragraph* p = d.body[k].make_mut().para();
    if (!p) continue;
    if (paragraph % HEADING_EVERY == 0) {
      p->props.make_mut().style = paragraph % (10 * HEADING_EVERY) == 0 ? "Heading1" : "Heading2";
    }
    ++paragraph;
  }
  doc::Paragraph field = doc::Paragraph::with_text("Contents", doc::CharProps{});
  (void)field.insert_object(field.text.size(), doc::obj::Field{R"(TOC \o "1-3" \h \z \u)", "", false, false},
                            doc::CharPropsRef());
  (void)d.insert_block(doc::StoryRef::body(), doc::Path::top(0), doc::Block(std::move(field)));
  return d;
}

Session session_over(doc::Document d) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s.layouter = std::make_shared<PageLayouter>();
  return s;
}

void BM_LayoutDocument(benchmark::State& state) {
  Session s = session_over(toc_document(static_cast<size_t>(state.range(0))));
  size_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.relayout();
    state.ResumeTiming();
    const auto laid = s.layout();
    pages = laid ? laid->page_count() : 0;
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = static_cast<double>(pages);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pages));
}
BENCHMARK(BM_LayoutDocument)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_UpdateToc(benchmark::State& state) {
  const doc::Document original = toc_document(static_cast<size_t>(state.range(0)));
  Session s = session_over(original);
  size_t entries = 0;
  for (auto _ : state) {
    state.PauseTiming();
    s.doc = original;
    s.relayout();
    state.ResumeTiming();
    if (!cmd::references::regenerate_toc(s, 1)) state.SkipWithError("the update failed");
    state.PauseTiming();
    entries = cmd::references::toc_range(s.doc.body).value_or(std::pair<size_t, size_t>{}).second;
    state.ResumeTiming();
  }
  state.counters["entries"] = static_cast<double>(entries);
  const auto laid = s.layout();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (laid ? laid->page_count() : 0)));
}
BENCHMARK(BM_UpdateToc)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

doc::Document caption_document(size_t paras) {
  doc::Document d = bench::build_document(paras);
  size_t paragraph = 0;
  for (size_t k = 0; k < d.body.size(); ++k) {
    if (!d.body[k]->para()) continue;
    if (paragraph++ % CAPTION_EVERY != 0) continue;
    doc::Paragraph caption = doc::Paragraph::with_text("Figure ", doc::CharProps{});
    (void)caption.insert_object(caption.text.size(), doc::obj::Field{R"(SEQ Figure \* ARABIC)", "", false, false},
                                doc::CharPropsRef());
    caption.props.make_mut().style = "Caption";
    d.body[k].make_mut() = doc::Block(std::move(caption));
  }
  return d;
}

void BM_UpdateSeq(benchmark::State& state) {
  Session s = session_over(caption_document(static_cast<size_t>(state.range(0))));
  for (auto _ : state) {
    if (!cmd::references::update_seq(s)) state.SkipWithError("the update failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_UpdateSeq)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// Adds a simple field at the end of body paragraph k.
void add_field_at(doc::Document& d, size_t k, std::string instr) {
  doc::Paragraph* p = d.body[k].make_mut().para();
  if (!p) return;
  (void)p->insert_object(p->text.size(), doc::obj::Field{std::move(instr), "", false, false}, doc::CharPropsRef());
}

doc::Document fields_document(size_t pages) {
  doc::Document d = toc_document(pages);
  std::vector<size_t> paras;
  for (size_t k = 1; k < d.body.size(); ++k) {
    if (d.body[k]->para()) paras.push_back(k);
  }
  if (paras.size() < 2000) return d;
  const size_t step = paras.size() / 1000;
  for (size_t n = 0; n < 1000; ++n) add_field_at(d, paras[n * step], fmt::format("XE \"Term {}:Sub {}\"", n % 97, n % 7));
  // Bookmarks around 150 paragraphs' starts; a REF and a PAGEREF to each.
  const size_t mark_step = paras.size() / 150;
  for (size_t n = 0; n < 150; ++n) {
    doc::Paragraph* p = d.body[paras[n * mark_step]].make_mut().para();
    (void)p->insert_object(0, doc::obj::BookmarkStart{fmt::format("mark{}", n)}, doc::CharPropsRef());
    (void)p->insert_object(std::min<uint64_t>(p->text.size(), 8), doc::obj::BookmarkEnd{fmt::format("mark{}", n)},
                           doc::CharPropsRef());
    add_field_at(d, paras[(n * mark_step + mark_step / 2) % paras.size()], fmt::format("REF mark{} \\h", n));
    add_field_at(d, paras[(n * mark_step + mark_step / 3) % paras.size()], fmt::format("PAGEREF mark{} \\h", n));
  }
  const size_t caption_step = paras.size() / 200;
  for (size_t n = 0; n < 200; ++n) {
    doc::Paragraph caption = doc::Paragraph::with_text("Figure ", doc::CharProps{});
    (void)caption.insert_object(caption.text.size(), doc::obj::Field{R"(SEQ Figure \* ARABIC)", "", false, false},
                                doc::CharPropsRef());
    caption.props.make_mut().style = "Caption";
    d.body[paras[n * caption_step + 1]].make_mut() = doc::Block(std::move(caption));
  }
  doc::Paragraph index;
  (void)index.insert_object(0, doc::obj::Field{R"(INDEX \h "A" \c "2")", "", false, false}, doc::CharPropsRef());
  (void)d.insert_block(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(d.body.size())),
                       doc::Block(std::move(index)));
  return d;
}

void BM_UpdateFields(benchmark::State& state) {
  const doc::Document original = fields_document(static_cast<size_t>(state.range(0)));
  Session s = session_over(original);
  for (auto _ : state) {
    state.PauseTiming();
    s.doc = original;
    s.relayout();
    state.ResumeTiming();
    if (!cmd::references::update_fields(s)) state.SkipWithError("the update failed");
  }
  const auto laid = s.layout();
  state.counters["pages"] = static_cast<double>(laid ? laid->page_count() : 0);
}
BENCHMARK(BM_UpdateFields)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MarkAll(benchmark::State& state) {
  doc::Document d = bench::build_document(static_cast<size_t>(state.range(0)));
  for (size_t k = 0; k < d.body.size(); k += 3) {
    doc::Paragraph* p = d.body[k].make_mut().para();
    if (p) (void)p->insert_text(p->text.size(), " zebra", p->mark);
  }
  const doc::Document original = std::move(d);
  Session s = session_over(original);
  const json::Value params = json::Value::object(
      {{"entry", json::Value("Zebra")}, {"text", json::Value("zebra")}, {"all", json::Value(true)}});
  for (auto _ : state) {
    state.PauseTiming();
    s.doc = original;
    state.ResumeTiming();
    if (!cmd::index::mark_entry(s, params)) state.SkipWithError("marking failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_MarkAll)->Arg(50000)->Unit(benchmark::kMillisecond);

void BM_RebuildIndex(benchmark::State& state) {
  const size_t entries = static_cast<size_t>(state.range(0));
  doc::Document d = bench::build_document(entries * 2);
  for (size_t n = 0; n < entries && 2 * n < d.body.size(); ++n) {
    add_field_at(d, 2 * n, fmt::format("XE \"Term {}:Sub {}\"", n % 211, n % 5));
  }
  doc::Paragraph index;
  (void)index.insert_object(0, doc::obj::Field{R"(INDEX \h "A")", "", false, false}, doc::CharPropsRef());
  (void)d.insert_block(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(d.body.size())),
                       doc::Block(std::move(index)));
  const size_t at = d.body.size() - 1;
  Session s = session_over(std::move(d));
  if (!cmd::index::rebuild(s, at, 1)) state.SkipWithError("the rebuild failed");
  for (auto _ : state) {
    state.PauseTiming();
    (void)s.layout();
    state.ResumeTiming();
    if (!cmd::index::rebuild(s, at, 1)) state.SkipWithError("the rebuild failed");
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}
BENCHMARK(BM_RebuildIndex)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
