// Equations: reading and writing the linear format, and writing and reading
// their JSON, each at two sizes so that growth shows; and the worst texts
// for the linear reader (deep wrapping chains, unmatched explicit groups).
#include "doc/math/math_edit.h"
#include "doc/math/math_latex.h"
#include "doc/math/math_linear.h"
#include "json/codec.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace brivel;

// A typical formula, repeated to the wanted number of characters.
std::string formula(size_t chars) {
  const std::string unit = "∑_(i=1)^n▒(a_i^2)/√(3&x+1) + sin x·■(a&b@c&d) - lim_(x→0) ├[a)┤ + ";
  std::string out;
  while (out.size() < chars) out += unit;
  return out;
}

std::string repeated(std::string_view s, size_t n) {
  std::string out;
  for (size_t k = 0; k < n; ++k) out += s;
  return out;
}

void BM_LinearRead(benchmark::State& state) {
  const std::string text = formula(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(doc::math::parse_linear(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LinearRead)->Arg(2000)->Arg(20000);

void BM_LinearWrite(benchmark::State& state) {
  const doc::NodeList tree = doc::math::parse_linear(formula(static_cast<size_t>(state.range(0))));
  size_t bytes = doc::math::to_linear(tree).size();
  for (auto _ : state) benchmark::DoNotOptimize(doc::math::to_linear(tree));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_LinearWrite)->Arg(2000)->Arg(20000);

void BM_LinearReadWorst(benchmark::State& state) {
  const std::string texts[] = {"x" + repeated("^2", 10000), repeated("├a)", 6600), repeated("(x^2│", 4000),
                               "log" + repeated("_2^3^4", 3300)};
  const std::string& text = texts[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(doc::math::parse_linear(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LinearReadWorst)->DenseRange(0, 3);

void BM_MathJsonWrite(benchmark::State& state) {
  doc::Math m;
  m.nodes = doc::math::parse_linear(formula(static_cast<size_t>(state.range(0))));
  size_t bytes = json::to_pretty(m).size();
  for (auto _ : state) benchmark::DoNotOptimize(json::to_pretty(m));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MathJsonWrite)->Arg(2000)->Arg(20000);

void BM_MathJsonRead(benchmark::State& state) {
  doc::Math m;
  m.nodes = doc::math::parse_linear(formula(static_cast<size_t>(state.range(0))));
  const std::string text = json::to_pretty(m);
  for (auto _ : state) benchmark::DoNotOptimize(json::from_text<doc::Math>(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MathJsonRead)->Arg(2000)->Arg(20000);

// A typical LaTeX formula, repeated to the wanted number of characters.
std::string latex_formula(size_t chars) {
  const std::string unit =
      "\\sum_{i=1}^{n} \\frac{a_i^2}{\\sqrt[3]{x+1}} + \\sin x\\cdot \\begin{pmatrix}a&b\\\\c&d\\end{pmatrix} - "
      "\\lim_{x\\to 0} \\left[ a \\right) + \\text{if } \\alpha \\le \\beta + ";
  std::string out;
  while (out.size() < chars) out += unit;
  return out;
}

void BM_LatexRead(benchmark::State& state) {
  const std::string text = latex_formula(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(doc::math_latex::parse_latex(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LatexRead)->Arg(2000)->Arg(20000);

void BM_LatexWrite(benchmark::State& state) {
  const doc::NodeList tree = doc::math_latex::parse_latex(latex_formula(static_cast<size_t>(state.range(0))));
  size_t bytes = doc::math_latex::to_latex(tree).size();
  for (auto _ : state) benchmark::DoNotOptimize(doc::math_latex::to_latex(tree));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_LatexWrite)->Arg(2000)->Arg(20000);

void BM_LatexReadWorst(benchmark::State& state) {
  const std::string texts[] = {repeated("x^2", 6600), repeated("\\int ", 4000), repeated("\\sqrt[", 2800),
                               repeated("\\mathbf{", 2200) + "x", repeated("{", 20000)};
  const std::string& text = texts[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(doc::math_latex::parse_latex(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LatexReadWorst)->DenseRange(0, 4);

// Typing "a/b " at the end of an equation of the given length: the edit,
// autocorrect and build-up that one key press runs.
void BM_TypeAndBuildUp(benchmark::State& state) {
  const doc::NodeList base = doc::math::parse_linear(formula(static_cast<size_t>(state.range(0))));
  for (auto _ : state) {
    state.PauseTiming();
    doc::NodeList nodes = base;
    doc::MathPos caret{{}, doc::math_edit::units(nodes)};
    state.ResumeTiming();
    for (const char* key : {"a", "/", "b"}) caret = doc::math_edit::insert_text(nodes, caret, key, false);
    if (auto c = doc::math_edit::autocorrect(nodes, caret)) caret = *c;
    benchmark::DoNotOptimize(doc::math_edit::build_up(nodes, caret, false));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TypeAndBuildUp)->Arg(200)->Arg(2000);

}  // namespace

BENCHMARK_MAIN();
