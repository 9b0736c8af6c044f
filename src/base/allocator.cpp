#include "base/allocator.h"

#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace brivel {

void tune_allocator() {
#if defined(__GLIBC__)
  // By default glibc shrinks the heap whenever its free top grows past a
  // threshold that adapts to the largest block seen, and serves large
  // blocks from their own mappings that are unmapped on free. A command
  // over a long document frees megabytes at a time, so both happen on
  // every call, and each return of pages makes the kernel flush the TLBs
  // of every processor the process runs on: on virtual machines that
  // cost outweighed the work itself. Keeping up to TRIM bytes of free heap
  // and serving blocks below MMAP from the heap trades that for a little
  // more resident memory after a large command.
  constexpr int MB = 1024 * 1024;
  constexpr int TRIM = 64 * MB;
  // glibc's largest accepted value on 64-bit systems.
  constexpr int MMAP = 32 * MB;
  mallopt(M_TRIM_THRESHOLD, TRIM);
  mallopt(M_MMAP_THRESHOLD, MMAP);
#endif
}

void advise_huge_pages(void* p, size_t n) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t HUGE = uintptr_t{2} << 20;
  // Below this the few pages saved do not pay for the call (and for
  // splitting the heap's mapping, when the buffer lies in it).
  constexpr size_t WORTH_IT = size_t{4} << 20;
  if (!p || n < WORTH_IT) return;
  const auto begin = (reinterpret_cast<uintptr_t>(p) + HUGE - 1) & ~(HUGE - 1);
  const auto end = (reinterpret_cast<uintptr_t>(p) + n) & ~(HUGE - 1);
  // Only advice: where the kernel refuses it, the pages are small as before.
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)n;
#endif
}

}  // namespace brivel
