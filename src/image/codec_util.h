#pragma once
// Shared by the format readers: their error values.

#include "image/image.h"

#include <sys/mman.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brivel::image::detail {

inline std::unexpected<Error> unreadable(Format format, std::string_view what) {
  return std::unexpected(Error{Fault::Unreadable, std::string(format_name(format)) + ": " + std::string(what)});
}

inline std::unexpected<Error> too_large(uint64_t width, uint64_t height) {
  return std::unexpected(
      Error{Fault::TooLarge, "a picture of " + std::to_string(width) + " × " + std::to_string(height) +
                                 " pixels is beyond the limit"});
}

/// Asks for huge pages over the whole 2 MB pages inside a large buffer not
/// yet written, where the system gives them on request: a picture of tens
/// of megabytes otherwise costs a page fault every 4 KB as it is first
/// written. Only advice: where it is not followed, nothing changes but
/// speed.
inline void advise_huge_pages(const void* data, size_t bytes) {
  constexpr uintptr_t HUGE_PAGE = uintptr_t{2} << 20;
  if (bytes < 2 * HUGE_PAGE) return;
  const auto start = reinterpret_cast<uintptr_t>(data);
  const uintptr_t first = (start + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  const uintptr_t last = (start + bytes) & ~(HUGE_PAGE - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

/// Gives `samples` `n` zeroed elements, huge pages advised first.
template <typename T>
void size_samples(std::vector<T>& samples, size_t n) {
  samples.clear();
  samples.reserve(n);
  advise_huge_pages(samples.data(), n * sizeof(T));
  samples.resize(n);
}

}  // namespace brivel::image::detail
