// The table pen, the eraser and drag-resizing on long documents (about 50
// and 500 pages of prose with a 10 x 10 table on a middle page), each
// command through Session::run together with the layout that follows it,
// which is what a user waits for (BM_Pen/<id>/<pages>, milliseconds). Each
// round is undone and laid out again outside the timing. The row-border
// drag of an at-least row lays out three times
// (BM_Pen/table.resizeDrag.rowAtLeast). BM_ManualHyphenation/<pages>
// searches the whole laid-out document for a word to split.
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/registry.h"
#include "engine/cmd/table_draw/table_draw.h"
#include "engine/page_layouter.h"
#include "engine/session.h"
#include "json/reader.h"
#include "layout/page/placed.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using namespace brivel;
using namespace brivel::engine;

const char* const PROSE =
    "Every paragraph of this document says much the same thing in plain words, so that page layout has lines to "
    "break and pages to fill, while the table in the middle waits for the pen to draw on it again and again.";

// About `pages` pages: six paragraphs a page, the table after the middle one.
Session long_session(int pages) {
  doc::Document d;
  d.body.clear();
  const int paras = pages * 6;
  for (int k = 0; k < paras; ++k) {
    d.body.push_back(Arc<doc::Block>(doc::Block(doc::Paragraph::with_text(PROSE, {}))));
    if (k == paras / 2) {
      doc::Table t = doc::Table::make(10, 10, 400);
      for (auto& row : t.rows) row.props.height = 20, row.props.height_rule = doc::HeightRule::AtLeast;
      d.body.push_back(Arc<doc::Block>(doc::Block(std::move(t))));
    }
  }
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s.layouter = std::make_shared<PageLayouter>();
  return s;
}

// The page holding the table and its cell boxes.
struct Aim {
  uint64_t page = 0;
  std::vector<cmd::table_draw::CellBox> boxes;
};

Aim aim(Session& s) {
  const auto laid = s.layout();
  const layout::page::DocLayout* d = laid->doc_layout();
  for (uint64_t p = 0; p < d->pages.size(); ++p) {
    auto boxes = cmd::table_draw::cell_boxes(d->pages[p].items);
    if (boxes.size() >= 100) return Aim{p, std::move(boxes)};
  }
  return {};
}

std::string num(float v) { return std::to_string(v); }

void run_pen(benchmark::State& state, const std::string& id, const std::string& variant) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  Session s = long_session(static_cast<int>(state.range(0)));
  const Aim a = aim(s);
  if (a.boxes.size() < 100) {
    state.SkipWithError("the table is not on one page");
    return;
  }
  const geom::Rect c = a.boxes[44].rect;  // row 4, cell 4
  const std::string page = "{\"page\":" + std::to_string(a.page);
  std::string p;
  std::string cmd = id;
  if (variant == "box") {
    // Into the prose of the page before the table's.
    p = "{\"page\":" + std::to_string(a.page - 1) + ",\"x0\":100,\"y0\":100,\"x1\":200,\"y1\":160}";
  } else if (variant == "vertical") {
    p = page + ",\"x0\":" + num(c.x + c.w / 2) + ",\"y0\":" + num(c.y - 2) + ",\"x1\":" + num(c.x + c.w / 2) +
        ",\"y1\":" + num(c.y + c.h + 2) + "}";
  } else if (variant == "horizontal") {
    p = page + ",\"x0\":" + num(c.x + 4) + ",\"y0\":" + num(c.y + c.h / 2) + ",\"x1\":" + num(c.x + c.w - 4) +
        ",\"y1\":" + num(c.y + c.h / 2) + "}";
  } else if (variant == "eraser") {
    p = page + ",\"x\":" + num(c.x + c.w) + ",\"y\":" + num(c.y + c.h / 2) + "}";
  } else if (variant == "column") {
    p = page + ",\"x\":" + num(c.x + c.w) + ",\"y\":" + num(c.y + c.h / 2) + ",\"toX\":" + num(c.x + c.w + 10) +
        ",\"toY\":" + num(c.y + c.h / 2) + "}";
  } else {
    p = page + ",\"x\":" + num(c.x + 5) + ",\"y\":" + num(c.y + c.h) + ",\"toX\":" + num(c.x + 5) +
        ",\"toY\":" + num(c.y + c.h + 15) + "}";
  }
  const json::Value params = *json::parse(p);
  for (auto _ : state) {
    auto r = s.run(cmd, params);
    if (!r) {
      state.SkipWithError(r.error().to_string().c_str());
      return;
    }
    benchmark::DoNotOptimize(s.layout());
    state.PauseTiming();
    (void)s.run("edit.undo", *json::parse("{}"));
    (void)s.layout();
    state.ResumeTiming();
  }
}

void BM_Pen_box(benchmark::State& state) { run_pen(state, "table.draw", "box"); }
void BM_Pen_vertical(benchmark::State& state) { run_pen(state, "table.draw", "vertical"); }
void BM_Pen_horizontal(benchmark::State& state) { run_pen(state, "table.draw", "horizontal"); }
void BM_Pen_eraser(benchmark::State& state) { run_pen(state, "table.eraser", "eraser"); }
void BM_Pen_column(benchmark::State& state) { run_pen(state, "table.resizeDrag", "column"); }
void BM_Pen_row(benchmark::State& state) { run_pen(state, "table.resizeDrag", "row"); }

BENCHMARK(BM_Pen_box)->Name("BM_Pen/table.draw.box")->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pen_vertical)->Name("BM_Pen/table.draw.vertical")->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pen_horizontal)
    ->Name("BM_Pen/table.draw.horizontal")
    ->Arg(50)
    ->Arg(500)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pen_eraser)->Name("BM_Pen/table.eraser")->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pen_column)->Name("BM_Pen/table.resizeDrag")->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pen_row)->Name("BM_Pen/table.resizeDrag.rowAtLeast")->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_ManualHyphenation(benchmark::State& state) {
  setenv("BRIVEL_FONT_DIRS", "", 0);
  Session s = long_session(static_cast<int>(state.range(0)));
  (void)s.layout();
  // From the table on: the prose has no word that qualifies, so the whole
  // laid-out document is searched.
  const json::Value params = *json::parse("{}");
  for (auto _ : state) benchmark::DoNotOptimize(s.run("layout.manualHyphenation", params));
}
BENCHMARK(BM_ManualHyphenation)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
