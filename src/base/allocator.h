#pragma once
// How the process's allocator treats memory it has been given back.

namespace brivel {

/// Lets the allocator keep freed memory for the next allocation instead of
/// returning it to the kernel at each free. Call once, first thing in a
/// program's main; it changes no result, only how often pages are handed
/// back and mapped again. Does nothing outside glibc.
void tune_allocator();

}  // namespace brivel
