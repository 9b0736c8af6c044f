#pragma once
// Graphic: the vector drawing of a chart or a SmartArt diagram: drawing
// items in a box of its own (w × h points, origin top left, y down), the
// chart or diagram data they were drawn from, and, for an object read from
// a DOCX file, its markup kept for writing back (Embedded).
//
// Objects hold a graphic shared, and a graphic holds its data and markup
// shared: copying a document copies references. A changed drawing is a new
// graphic put in place of the old one.
//
// JSON: {"kind", "items", "w", "h", "smartArt"?, "chart"?}; the data keys
// only when present, the markup never (a graphic read from JSON has none).
// Numbers without a JSON form are written as the nearest finite value.

#include "base/arc.h"
#include "doc/graphics/chart.h"
#include "doc/graphics/embedded.h"
#include "doc/graphics/graphic_item.h"
#include "doc/graphics/smart_art.h"
#include "json/fwd.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace brivel::doc {

enum class GraphicKind : uint8_t { Chart, Diagram };

constexpr std::array<std::string_view, 2> GRAPHIC_KIND_NAMES = {"chart", "diagram"};

/// "Chart" or "Diagram".
std::string_view display_name(GraphicKind kind);

struct Graphic {
  GraphicKind kind = GraphicKind::Chart;
  /// In drawing order: a later item is drawn over the earlier ones.
  std::vector<GraphicItem> items;
  float w = 0;
  float h = 0;
  std::optional<Arc<SmartArtSpec>> smart_art;
  std::optional<Arc<ChartSpec>> chart;
  /// Markup kept from a DOCX file; never in JSON.
  std::optional<Arc<Embedded>> embedded;

  Graphic();
  Graphic(const Graphic&);
  Graphic(Graphic&&) noexcept;
  Graphic& operator=(const Graphic&);
  Graphic& operator=(Graphic&&) noexcept;
  ~Graphic();

  /// Sizes as numbers (NaN unequal to itself), items in order, markup and
  /// data by content (one shared SmartArt record is equal without a look).
  friend bool operator==(const Graphic& a, const Graphic& b);
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::GraphicKind)
BRIVEL_JSON_DECLARE(brivel::doc::Graphic)
