#pragma once
// The report document of doc_generator.h written as a Word package once,
// for the benchmarks that open it the way `convert` and `info` do.

#include "doc_generator.h"
#include "docx/flavor.h"
#include "docx/write/write.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace bench {

/// The package of the report of about `pages` pages; none (with the
/// benchmark skipped) when it does not write.
inline std::optional<std::vector<uint8_t>> report_package(benchmark::State& state, size_t pages) {
  const brivel::doc::Document report = build_report(pages);
  auto written = brivel::docx::write::write_as(report, brivel::docx::Flavor::Document);
  if (!written) {
    state.SkipWithError("the report document does not write");
    return std::nullopt;
  }
  return std::move(*written);
}

}  // namespace bench
