// Equations through the DOCX writer and reader: a package of paragraphs
// each holding one typical equation (fractions, scripts, n-ary operators,
// delimiters, matrices), 100 and 1,000 of them. Writing from the trees,
// writing again with the markup the reader kept, and reading the package,
// in equations per second.
#include "doc/document/document.h"
#include "doc/math/math_linear.h"
#include "docx/read/reader.h"
#include "docx/write/write.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

namespace {

using namespace brivel;

constexpr std::array<std::string_view, 8> TYPICAL = {
    "(a+b)/(c-d)",       "x^2+y_i^3",          "∑_(i=1)^n▒i^2",       "√(x^2+1)",
    "(■(1&2@3&4))",      "∫_0^1▒f(x)dx=[x/2]", "e^(-x^2/2)/√(2π)",    "{a,b}⊂(c|d)",
};

doc::Document equations(size_t count) {
  doc::Document d;
  d.body.clear();
  for (size_t k = 0; k < count; ++k) {
    doc::Paragraph p = doc::Paragraph::with_text("Equation: ", {});
    doc::InlineObject::Equation eq;
    eq.linear = std::string(TYPICAL[k % TYPICAL.size()]);
    eq.math.nodes = doc::math_linear::parse(eq.linear);
    eq.display = k % 2 == 1;
    if (!p.insert_object(p.text.size(), doc::InlineObject(std::move(eq)), doc::CharProps{})) std::abort();
    d.body.push_back(doc::para_block(std::move(p)));
  }
  return d;
}

// The package of `count` equations, and the document read back from it.
struct Sample {
  doc::Document tree;
  std::vector<uint8_t> package;
  doc::Document read;
};

const Sample& sample(size_t count) {
  static std::map<size_t, Sample> built;
  auto at = built.find(count);
  if (at == built.end()) {
    Sample s;
    s.tree = equations(count);
    s.package = *docx::write::write_as(s.tree, docx::Flavor::Document);
    s.read = *docx::read::read(s.package);
    at = built.emplace(count, std::move(s)).first;
  }
  return at->second;
}

void BM_WriteEquations(benchmark::State& state) {
  const Sample& s = sample(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto parts = docx::write::write_parts(s.tree, docx::Flavor::Document);
    benchmark::DoNotOptimize(parts);
  }
  state.SetItemsProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_WriteEquations)->Arg(100)->Arg(1'000)->Unit(benchmark::kMillisecond);

void BM_WriteKeptEquations(benchmark::State& state) {
  const Sample& s = sample(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto parts = docx::write::write_parts(s.read, docx::Flavor::Document);
    benchmark::DoNotOptimize(parts);
  }
  state.SetItemsProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_WriteKeptEquations)->Arg(100)->Arg(1'000)->Unit(benchmark::kMillisecond);

void BM_ReadEquations(benchmark::State& state) {
  const Sample& s = sample(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto d = docx::read::read(s.package);
    benchmark::DoNotOptimize(d);
  }
  state.SetItemsProcessed(state.range(0) * state.iterations());
}
BENCHMARK(BM_ReadEquations)->Arg(100)->Arg(1'000)->Unit(benchmark::kMillisecond);

}  // namespace
