// The main of every benchmark program: the allocator set up as brivel-cli
// sets it, so that the figures are the program's, then Google Benchmark's
// usual steps.
#include "base/allocator.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  brivel::tune_allocator();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
