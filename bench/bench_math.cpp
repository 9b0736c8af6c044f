// Equations: reading and writing the linear format, and writing and reading
// their JSON, each at two sizes so that growth shows; and the worst texts
// for the linear reader (deep wrapping chains, unmatched explicit groups).
#include "doc/math/math_edit.h"
#include "doc/math/math_latex.h"
#include "doc/math/math_linear.h"
#include "doc/style/resolved.h"
#include "fonts/font_db.h"
#include "json/codec.h"
#include "layout/math/math_layout.h"

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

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

// Typical equations of a document, inline and on lines of their own; every
// third is displayed, among them a long sum that breaks over lines and a
// numbered equation array.
constexpr std::array<std::string_view, 12> TYPICAL = {
    "a^2+b^2=c^2",
    "x=(-b±√(b^2-4ac))/2a",
    "∑_(k=1)^n k=n(n+1)/2",
    "∫_0^∞ e^(-x^2) dx=√π/2",
    "sin⁡θ+cos⁡θ=1",
    "f(x)=a_0+a_1 x+a_2 x^2",
    "E=mc^2",
    "(a+b)^n=∑_(k=0)^n (n¦k) a^k b^(n-k)",
    "S=a_1+a_2+a_3+a_4+a_5+a_6+a_7+a_8+a_9+a_10+a_11+a_12+a_13+a_14+a_15+a_16+a_17+a_18-a_19-a_20",
    "■(a&b@c&d)",
    "lim_(x→0) sin⁡x/x=1",
    "█(x&=a+b#@y&=c-d#@x+y&=a+b+c-d#)",
};

// The math face of the test fixtures, so that the figure does not depend
// on the machine's fonts.
brivel::fonts::FontDb& fixture_db() {
  static auto db = brivel::fonts::FontDb::with_font_dirs({BRIVEL_MATH_FONT_DIR "/dejavu"});
  return *db;
}

// Lays out n equations made from linear text, every third one displayed.
void BM_LayoutEquations(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<doc::Math> equations(n);
  for (size_t i = 0; i < n; ++i) equations[i].nodes = doc::math_linear::parse(TYPICAL[i % TYPICAL.size()]);
  const doc::ResolvedChar anchor;
  fonts::FontDb& db = fixture_db();
  uint32_t counter = 0;
  for (auto _ : state) {
    counter = 0;
    for (size_t i = 0; i < n; ++i) {
      const auto placement = i % 3 == 2 ? layout::math::Placement::Display : layout::math::Placement::Inline;
      benchmark::DoNotOptimize(layout::math::layout_equation_in(db, equations[i], "", anchor, placement, 400,
                                                                doc::MathProps{}, counter));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
  // Numbered rows per pass, to show that the numbered arrays are numbered.
  state.counters["numbered"] = counter;
}
BENCHMARK(BM_LayoutEquations)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
