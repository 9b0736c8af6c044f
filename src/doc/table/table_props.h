#pragma once
// TableProps: the formatting of a whole table, with its look flags
// (TableLook) and its floating placement (TableFloat).
//
// Plain values: a copy is deep (earlier states to any depth), equality is
// field by field with floats compared as numbers (0 equals -0, a NaN equals
// nothing). Nothing is range-checked on the record; the operations that use
// a value make it safe.

#include <array>
#include <optional>
#include <string>

#include "doc/props/align.h"
#include "doc/props/border.h"
#include "doc/props/color.h"
#include "doc/object/float.h"
#include "doc/props/prop_change.h"
#include "doc/props/cell_margins.h"
#include "json/fwd.h"

namespace brivel::doc {

/// Which conditional parts of the table's style apply.
struct TableLook {
  bool header_row = true;
  bool total_row = false;
  bool banded_rows = true;
  bool first_column = true;
  bool last_column = false;
  bool banded_columns = false;

  friend bool operator==(const TableLook&, const TableLook&) = default;
};

/// The placement of a floating table.
struct TableFloat {
  /// What `x` and `h_align` are measured from.
  Anchor h_rel = Anchor::Column;
  /// What `y` and `v_align` are measured from.
  Anchor v_rel = Anchor::Column;
  /// Offsets from the reference areas, points.
  float x = 0;
  float y = 0;
  std::optional<FloatAlign> h_align;
  std::optional<FloatAlign> v_align;
  /// Distance kept from the surrounding text: left, top, right, bottom, points.
  std::array<float, 4> dist = {0, 0, 0, 0};
  /// The table may overlap other floating tables.
  bool overlap = false;

  /// The distances made safe, in the order of `dist`: non-finite gives 0
  /// (positive infinity too), other values clamp to 0..1584 points.
  std::array<float, 4> dist_from_text() const;

  friend bool operator==(const TableFloat&, const TableFloat&) = default;
};

struct TableProps {
  /// Id of the table style.
  std::optional<std::string> style;
  /// Preferred width, points.
  std::optional<float> width;
  /// Preferred width as a percentage of the available width (100 is full).
  std::optional<float> width_pct;
  std::optional<Align> align;
  /// Indent from the leading margin, points.
  std::optional<float> indent;
  std::optional<Borders> borders;
  /// Default inner margins of the cells: top, left, bottom, right, points;
  /// a side left unset is the style's.
  std::optional<CellMargins> cell_margins;
  /// Fixed layout: column widths are not fitted to the content.
  bool fixed = false;
  TableLook look;
  /// Background colour.
  std::optional<Rgb> shading;
  /// Alternative text: title and description.
  std::optional<std::string> caption;
  std::optional<std::string> description;
  /// Set: the table floats at this placement; unset: it stands in the text flow.
  std::optional<TableFloat> float_;
  /// Tracked formatting change: the properties before it.
  std::optional<PropChange<TableProps>> fmt_change;
  /// Right-to-left table.
  bool bidi_visual = false;

  friend bool operator==(const TableProps&, const TableProps&) = default;
};

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::TableLook)
BRIVEL_JSON_DECLARE(brivel::doc::TableFloat)
BRIVEL_JSON_DECLARE(brivel::doc::TableProps)
