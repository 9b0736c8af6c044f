#include "base/allocator.h"

#include <cstdint>
#include <initializer_list>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <cstdlib>

namespace brivel {

namespace {

#if defined(__GLIBC__) && defined(__linux__) && defined(MADV_HUGEPAGE)
// Whether the process may only use so much memory: then address space
// reserved ahead could be what a later allocation is refused for.
bool memory_capped() {
  for (const int which : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (getrlimit(which, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY) return true;
  }
  return false;
}

// A long document fills a few hundred megabytes of heap with small
// blocks that layout then walks page after page; with 4 KiB pages that is
// one fault per page touched and a TLB miss on most walks, which on a
// virtual machine costs more than the work itself. The heap is made to
// reserve its room in one extension, and that room is marked for huge
// pages: the kernel then backs each 2 MiB of it, once touched, with one
// page. Reserving is only address space; memory is still taken as it is
// touched, 2 MiB at a time. The padding stays, so that trimming the heap
// keeps the marked room; a heap that outgrows it grows as before.
void back_heap_with_huge_pages() {
  constexpr uintptr_t HUGE = uintptr_t{2} << 20;
  constexpr int RESERVE = 1 << 30;
  // The block asked for must not fit the heap's current free top, so the
  // heap extends once by it plus the padding.
  constexpr size_t PROBE = size_t{16} << 20;
  if (memory_capped()) return;
  const int default_pad = 128 * 1024;
  mallopt(M_TOP_PAD, RESERVE);
  const auto before = reinterpret_cast<uintptr_t>(sbrk(0));
  // Kept through a volatile pointer: a block only freed may be dropped
  // by the compiler, and the heap would then grow later, unadvised.
  void* volatile probe = malloc(PROBE);
  free(probe);
  // Freeing the block gives its own room back, keeping the padding.
  const auto after = reinterpret_cast<uintptr_t>(sbrk(0));
  // The heap did not grow in place (sbrk refused, the block came from a
  // mapping): nothing reserved, nothing to mark.
  if (after < before + RESERVE / 2) {
    mallopt(M_TOP_PAD, default_pad);
    return;
  }
  const uintptr_t begin = (before + HUGE - 1) & ~(HUGE - 1);
  const uintptr_t end = after & ~(HUGE - 1);
  // Only advice: where the kernel refuses it, pages stay small.
  (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
#else
void back_heap_with_huge_pages() {}
#endif

}  // namespace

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
  back_heap_with_huge_pages();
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
