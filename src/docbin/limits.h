#pragma once
// The caps of the Word 97-2003 reader on what a file may make it read or
// build, checked before the work they bound.

#include <cstddef>
#include <cstdint>

namespace brivel::docbin {

/// The longest stream read (1 GiB); a longer one is refused.
inline constexpr uint64_t MAX_STREAM_BYTES = 0x40000000;
/// The most characters all stories together may claim.
inline constexpr uint64_t MAX_CHARACTERS = 100'000'000;
/// The most paragraphs one file may make (the plain-text reader's line
/// cap): each costs the model far more than its one mark in the file.
inline constexpr uint64_t MAX_PARAGRAPHS = 1'000'000;
/// No more stories become parts once a document holds this many.
inline constexpr size_t MAX_PARTS = 50'000;

}  // namespace brivel::docbin
