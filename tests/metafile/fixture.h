#pragma once
// Reads the annotated byte tables of data/ (see data/README.md).

#include "metafile/canvas.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace brivel::metafile::test {

/// The bytes of the table `name` in the test data folder; fails the test
/// (and gives nothing) when it cannot be read.
std::vector<uint8_t> fixture(std::string_view name);
/// The bytes of a table given as text.
std::vector<uint8_t> assemble(std::string_view text);

/// The path item at `i` of a played canvas.
inline const PathItem& path_at(const Played& p, size_t i) { return std::get<PathItem>(p.canvas.items.at(i)); }

}  // namespace brivel::metafile::test
