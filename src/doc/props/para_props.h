#pragma once
// ParaProps: the formatting of a paragraph, of a paragraph style, of the
// document defaults, and the earlier state of a tracked paragraph change.
//
// Every field is optional: unset inherits from the layer beneath, and a set
// value overrides it whatever it holds (false, 0, an empty tab list, a border
// set with no side). Equality is field by field over all 41 fields, floats as
// numbers (0 equals -0, a NaN equals nothing), tab lists in order.

#include "base/opt_box.h"
#include "json/fwd.h"
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/box.h"
#include "doc/props/align.h"
#include "doc/props/border.h"
#include "doc/props/color.h"
#include "doc/props/drop_cap.h"
#include "doc/props/line_spacing.h"
#include "doc/props/num_change.h"
#include "doc/props/num_ref.h"
#include "doc/props/prop_change.h"
#include "doc/props/tab_stop.h"
#include "doc/props/text_frame.h"

namespace brivel::doc {

struct ParaProps {
  /// Id of the paragraph style.
  OptString style;
  std::optional<Align> align;
  /// Indents in points; a negative first-line indent is a hanging indent.
  std::optional<float> indent_left;
  std::optional<float> indent_right;
  std::optional<float> indent_first;
  /// Indents in characters; a non-zero one takes the place of the point
  /// indent of the same side when styles are resolved.
  std::optional<float> indent_left_chars;
  std::optional<float> indent_right_chars;
  std::optional<float> indent_first_chars;
  /// Space above and below the paragraph, points.
  std::optional<float> space_before;
  std::optional<float> space_after;
  std::optional<LineSpacing> line_spacing;
  std::optional<bool> contextual_spacing;
  std::optional<bool> mirror_indents;
  std::optional<bool> keep_next;
  std::optional<bool> keep_lines;
  std::optional<bool> page_break_before;
  std::optional<bool> widow_control;
  /// 0 to 8 are the outline levels 1 to 9; 9 is body text.
  std::optional<uint8_t> outline_level;
  std::optional<NumRef> numbering;
  /// The paragraph's own stops in stored order; a set, empty list differs
  /// from an unset one.
  std::optional<std::vector<TabStop>> tabs;
  /// Background fill colour.
  std::optional<Rgb> shading;
  std::optional<Borders> borders;
  std::optional<bool> suppress_hyphens;
  std::optional<bool> suppress_line_numbers;
  std::optional<bool> bidi;
  /// Lines spanned by a dropped initial capital; 0 means none.
  std::optional<uint8_t> drop_cap;
  std::optional<bool> kinsoku;
  std::optional<bool> word_wrap;
  std::optional<bool> overflow_punct;
  std::optional<bool> top_line_punct;
  std::optional<bool> auto_space_de;
  std::optional<bool> auto_space_dn;
  /// Tracked numbering change: the numbering before it.
  std::optional<Box<NumChange>> num_change;
  /// Tracked formatting change: the properties before it.
  std::optional<PropChange<ParaProps>> fmt_change;
  std::optional<bool> snap_to_grid;
  /// Space above and below chosen automatically, as between HTML
  /// paragraphs; when on, it takes the place of `space_before` or
  /// `space_after`.
  std::optional<bool> space_before_auto;
  std::optional<bool> space_after_auto;
  /// Space above and below in lines; a non-zero one takes the place of the
  /// space in points.
  std::optional<float> space_before_lines;
  std::optional<float> space_after_lines;
  /// The frame the paragraph stands in (a dropped capital is `drop_cap`).
  std::optional<Box<TextFrame>> frame;
  /// Where the dropped capital stands; unset: in the text.
  std::optional<DropCapKind> drop_cap_kind;

  ParaProps() = default;
  // Out of line (defined in the .cpp): the record is large, and inline
  // special members would be generated again in every file that copies it.
  ParaProps(const ParaProps&);
  ParaProps(ParaProps&&) noexcept;
  ParaProps& operator=(const ParaProps&);
  ParaProps& operator=(ParaProps&&) noexcept;
  ~ParaProps();

  /// Every field that `other` sets replaces this one's, compound values as a
  /// whole; `num_change` and `fmt_change` never travel through an overlay.
  void overlay(const ParaProps& other);
  /// The formatting part: without `num_change` and `fmt_change`.
  ParaProps formatting() const;
  /// Sets the chosen indents in characters to an explicit 0, hiding an
  /// inherited one; the point indents are left alone.
  void cancel_char_indents(bool left, bool right, bool first);
  /// True when no field is set.
  bool is_empty() const;

  friend bool operator==(const ParaProps&, const ParaProps&);
};

/// "ParaProps { style: ..., ... }" with all 41 fields, unset ones included.
void append_debug(std::string& out, const ParaProps& props);

}  // namespace brivel::doc

BRIVEL_JSON_DECLARE(brivel::doc::ParaProps)
