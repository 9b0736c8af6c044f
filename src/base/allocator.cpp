#include "base/allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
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

}  // namespace brivel
