// The property writers of Word packages: run, paragraph and cell property
// elements for 1,000 and 10,000 records, reported in XML bytes per second.
#include "doc/props/char_props.h"
#include "doc/props/para_props.h"
#include "doc/table/cell_props.h"
#include "docx/write/props.h"
#include "docx/xml/writer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace brivel;

// Records as a styled document carries them: a few fields each, varying.
std::vector<doc::CharProps> runs(int n) {
  // The periods 7, 3, 5 and 11 share no factor, so a mix of size, bold, colour and underline comes
  // back only after 1,155 records. Record 15 is bold and coloured but not underlined; record 0 has
  // everything.
  std::vector<doc::CharProps> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    doc::CharProps& p = out[static_cast<size_t>(i)];
    p.font = "Aptos";
    p.size = 10.5f + static_cast<float>(i % 7);
    if (i % 3 == 0) p.bold = true;
    // The cast wraps at 256, so record 260 gets red 4.
    if (i % 5 == 0) p.color = doc::TextColor::of(doc::Rgb{static_cast<uint8_t>(i), 0x4E, 0x79});
    if (i % 11 == 0) p.underline = doc::Underline::Single;
    p.lang = "en-GB";
  }
  return out;
}

// Style, indent and tabs repeat together every 60 records, the least common multiple of 4, 3 and
// 10.
std::vector<doc::ParaProps> paras(int n) {
  std::vector<doc::ParaProps> out(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    doc::ParaProps& p = out[static_cast<size_t>(i)];
    p.style = i % 4 == 0 ? "Heading1" : "Normal";
    p.space_after = 8;
    p.line_spacing = doc::LineSpacing{doc::LineSpacing::Rule::Multiple, 1.15f};
    // A negative first-line indent makes a hanging one.
    if (i % 3 == 0) p.indent_first = -18;
    if (i % 10 == 0) p.tabs = std::vector<doc::TabStop>{{36, doc::TabAlign::Left, doc::TabLeader::Dot}};
    p.align = doc::Align::Justify;
  }
  return out;
}

std::vector<doc::CellProps> cells(int n) {
  std::vector<doc::CellProps> out(static_cast<size_t>(n));
  const doc::Border line{doc::BorderStyle::Single, 0.5f, std::nullopt, 0};
  for (int i = 0; i < n; ++i) {
    doc::CellProps& p = out[static_cast<size_t>(i)];
    p.width = 120;
    // Four of the six borders are set and the last two left empty. Shading falls on every fourth
    // record, so a shaded cell also has borders, and half of the cells have neither.
    if (i % 2 == 0) p.borders = doc::Borders{line, line, line, line, std::nullopt, std::nullopt};
    if (i % 4 == 0) p.shading = doc::Rgb{0xD9, 0xD9, 0xD9};
    p.valign = doc::VAlign::Center;
  }
  return out;
}

void BM_WriteRunProps(benchmark::State& state) {
  // Records are built before the loop, so only the writing is timed.
  const auto records = runs(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    // A new writer for each iteration, so `bytes` is the size of one pass and the growth of the
    // buffer is part of the cost.
    docx::W w;
    for (const auto& p : records) docx::write::props::rpr(w, p);
    bytes = w.buf.size();
    benchmark::DoNotOptimize(w.buf.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.SetItemsProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_WriteRunProps)->Arg(1'000)->Arg(10'000);

void BM_WriteParaProps(benchmark::State& state) {
  const auto records = paras(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    docx::W w;
    for (const auto& p : records) docx::write::props::ppr_inner(w, p, false, nullptr);
    bytes = w.buf.size();
    benchmark::DoNotOptimize(w.buf.data());
  }
  // The records do not change between iterations, so the size of the last pass times the
  // iterations gives the total.
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.SetItemsProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_WriteParaProps)->Arg(1'000)->Arg(10'000);

void BM_WriteCellProps(benchmark::State& state) {
  const auto records = cells(static_cast<int>(state.range(0)));
  size_t bytes = 0;
  for (auto _ : state) {
    docx::W w;
    // One writer takes all the cells in turn, so their elements end up in a single buffer.
    for (const auto& p : records) docx::write::props::tcpr(w, p, nullptr);
    bytes = w.buf.size();
    benchmark::DoNotOptimize(w.buf.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.SetItemsProcessed(state.range(0) * state.iterations());
}
// With two sizes, a cost per record that grows with the count shows as fewer items per second at
// 10,000.
BENCHMARK(BM_WriteCellProps)->Arg(1'000)->Arg(10'000);

}  // namespace
