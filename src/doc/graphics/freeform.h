#pragma once
// Freeform: a drawing made of polylines in its own w × h space (an ink
// stroke, or a free shape from a DOCX custom geometry), with an opacity,
// and for an ink stroke its tool and sequence number. Shapes hold it shared
// and place it into their box by scaling.
//
// A record read from JSON may hold anything; `sanitized` bounds it (256
// paths of 5,000 points, coordinates and sizes within 1e6, finite numbers),
// and `placed` and `distance` look at no more than those limits whatever
// the record holds.
//
// JSON: {"w", "h", "paths", "alpha", "ink"?, "order"?}, a path
// {"pts": [[x, y], ...], "closed"}; every key may be left out when read.
// Numbers without a JSON form are written as the nearest finite value.

#include "json/fwd.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {

enum class InkTool : uint8_t { Pen, Pencil, Highlighter };

constexpr std::array<std::string_view, 3> INK_TOOL_NAMES = {"pen", "pencil", "highlighter"};

/// The tool of a name in any ASCII letter case, nothing trimmed.
std::optional<InkTool> parse_ink_tool(std::string_view name);
/// The opacity a new stroke of the tool gets: 1, 0.85, 0.5.
float ink_alpha(InkTool tool);

/// A vertex (x, y).
using FreePoint = std::array<float, 2>;

struct FreePath {
  std::vector<FreePoint> pts;
  /// The last vertex joins the first.
  bool closed = false;
  friend bool operator==(const FreePath&, const FreePath&) = default;
};

struct Freeform {
  static constexpr size_t MAX_PATHS = 256;
  static constexpr size_t MAX_POINTS = 5'000;
  static constexpr float LIMIT = 1e6f;

  float w = 0;
  float h = 0;
  std::vector<FreePath> paths;
  /// 0 transparent to 1 opaque.
  float alpha = 1;
  std::optional<InkTool> ink;
  /// Sequence number of an ink stroke.
  std::optional<uint32_t> order;

  /// One open stroke through the points (in its own 0..w × 0..h space),
  /// with the tool's opacity, sanitized; the caller sets `order`.
  static Freeform ink_stroke(InkTool tool, float w, float h, std::vector<FreePoint> points);
  /// The cleaned record; never fails.
  static Freeform sanitized(Freeform f);

  /// The paths (at most 256, each at most 5,000 points) scaled into the box
  /// x, y, w, h on the page, each with its closed flag.
  std::vector<std::pair<std::vector<FreePoint>, bool>> placed(float x, float y, float w, float h) const;
  /// The shortest distance from the point (px, py) to the placed strokes;
  /// nothing when there is no point at all.
  std::optional<float> distance(float x, float y, float w, float h, float px, float py) const;

  /// Numbers as numbers (NaN unequal to itself, 0 equal to -0).
  friend bool operator==(const Freeform&, const Freeform&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::InkTool)
BRIVEL_JSON_DECLARE(brivel::doc::FreePath)
BRIVEL_JSON_DECLARE(brivel::doc::Freeform)
