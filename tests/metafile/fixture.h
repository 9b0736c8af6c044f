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

/// A point where a painter must show a colour when `shapes.emf` is drawn
/// into (0, 0)–(144, 144) and `shapes.wmf` into (200, 0)–(344, 144): both
/// pictures are 72 points square, so a device or logical unit lands at
/// unit × 72 / 101.6 × 2 (the EMF) or 200 + unit × 0.144 (the WMF).
struct Probe {
  const char* what;
  int x, y;
  uint8_t r, g, b;
};
inline constexpr Probe SHAPE_PROBES[] = {
    {"EMF ellipse, blue", 35, 35, 0, 0, 255},
    {"EMF path bracket filled with the blue brush", 85, 55, 0, 0, 255},
    {"EMF bitmap, top-left red", 92, 92, 255, 0, 0},
    {"EMF bitmap, top-right green", 120, 92, 0, 255, 0},
    {"EMF bitmap, bottom-left blue", 92, 120, 0, 0, 255},
    {"EMF bitmap, bottom-right white", 120, 120, 255, 255, 255},
    {"WMF rectangle, red", 240, 36, 255, 0, 0},
    {"WMF ellipse, green", 304, 36, 0, 255, 0},
    {"WMF triangle, green", 240, 118, 0, 255, 0},
    {"WMF pie, upper right quarter, yellow", 315, 93, 255, 255, 0},
    {"WMF pie, lower left, not drawn", 296, 112, 255, 255, 255},
};

/// The path item at `i` of a played canvas.
inline const PathItem& path_at(const Played& p, size_t i) { return std::get<PathItem>(p.canvas.items.at(i)); }

}  // namespace brivel::metafile::test
