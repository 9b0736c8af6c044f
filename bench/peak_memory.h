#pragma once
// The process's peak resident size over a stretch of a benchmark: reset
// the kernel's high-water mark first (Linux), then read it. Where the mark
// cannot be reset the figure is the peak since the process started, so
// run such a benchmark alone (--benchmark_filter) for a figure of its own.

#include <fstream>
#include <string>

namespace bench {

inline void reset_peak_memory() {
  std::ofstream clear("/proc/self/clear_refs");
  if (clear) clear << "5";
}

/// The peak resident size in MiB since the last reset; 0 when unknown.
inline double peak_memory_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0;
}

}  // namespace bench
