#pragma once
// SmartArtSpec: the editable data behind a SmartArt diagram: a layout, text
// items forming an outline by their levels, and a colour scheme.
//
// A record read from JSON may hold anything; `sanitize` bounds it before it
// is drawn: at most 100 items, the first at level 0, each level at most one
// deeper than the one before and at most 7, every text clean. `parents` and
// `descendants` give sound answers for any levels, sanitized or not.
//
// JSON: {"layout", "items", "colors"}, every key written; an item is
// {"text", "level"}. Ids are read exactly, case included; `from_id` is the
// lenient parser for command parameters (and takes "list" for basicList).

#include "json/fwd.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::doc {

enum class SmartArtLayout : uint8_t { BasicList, Process, Cycle, Hierarchy, Pyramid, Radial, Matrix, Venn };

constexpr std::array<std::string_view, 8> SMART_ART_LAYOUT_IDS = {"basicList", "process", "cycle",  "hierarchy",
                                                                   "pyramid",   "radial",  "matrix", "venn"};

enum class SmartArtColors : uint8_t { Accent1, Accent2, Accent3, Accent4, Accent5, Accent6, Colorful };

constexpr std::array<std::string_view, 7> SMART_ART_COLORS_IDS = {"accent1", "accent2", "accent3", "accent4",
                                                                  "accent5", "accent6", "colorful"};

/// Lenient id parsers: trimmed, ASCII case ignored; the layout also takes
/// "list" for basicList.
std::optional<SmartArtLayout> smart_art_layout_from_id(std::string_view id);
std::optional<SmartArtColors> smart_art_colors_from_id(std::string_view id);

struct SmartArtItem {
  std::string text;
  /// 0 is a top item; k a child of the nearest item above at level k - 1.
  uint8_t level = 0;

  friend bool operator==(const SmartArtItem&, const SmartArtItem&) = default;
};

struct SmartArtSpec {
  static constexpr size_t MAX_ITEMS = 100;
  static constexpr uint8_t MAX_LEVEL = 7;

  SmartArtLayout layout = SmartArtLayout::BasicList;
  std::vector<SmartArtItem> items;
  SmartArtColors colors = SmartArtColors::Accent1;

  /// Sample items for a new diagram of the layout, colour scheme accent1.
  static SmartArtSpec sample(SmartArtLayout layout);
  /// Bounds the record in place; never fails.
  void sanitize();
  static SmartArtSpec sanitized(SmartArtSpec spec);
  /// Per item, the index of its parent, or nothing for a root.
  std::vector<std::optional<size_t>> parents() const;
  /// The half-open range of the items below item `i` in the outline; (0, 0)
  /// for an index past the end.
  std::pair<size_t, size_t> descendants(size_t i) const;

  friend bool operator==(const SmartArtSpec&, const SmartArtSpec&) = default;
};

namespace smart_art {

/// The same cleaning as chart::clean_text.
std::string clean_text(std::string_view text);

}  // namespace smart_art

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::SmartArtLayout)
BRIVEL_JSON_DECLARE(brivel::doc::SmartArtColors)
BRIVEL_JSON_DECLARE(brivel::doc::SmartArtItem)
BRIVEL_JSON_DECLARE(brivel::doc::SmartArtSpec)
