#pragma once
// How the process's allocator treats memory it has been given back.

#include <cstddef>

namespace brivel {

/// Lets the allocator keep freed memory for the next allocation instead of
/// returning it to the kernel at each free. Call once, first thing in a
/// program's main; it changes no result, only how often pages are handed
/// back and mapped again. Does nothing outside glibc.
void tune_allocator();

/// Asks the kernel to back the whole 2 MiB pages inside [p, p + n) with
/// huge pages. Meant for a large buffer about to be filled once: each
/// 4 KiB page touched for the first time costs a fault (two on a virtual
/// machine, where that is most of the cost of filling it), a huge page one
/// per 512. Does nothing for buffers under a few megabytes or where the
/// kernel offers no such advice.
void advise_huge_pages(void* p, size_t n);

}  // namespace brivel
