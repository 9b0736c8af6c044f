#pragma once
// The group kind of inline objects: drawings placed, wrapped and selected as
// one, or a drawing canvas (a group with a CanvasStyle, which may have no
// members at all).
//
// Members live in a child space of ch_w × ch_h units that covers the group's
// w × h frame; a member's offset and its object's own w and h are in child
// units. A member may hold any inline object, but only pictures, graphics
// and shapes take a place on the page.

#include "base/box.h"
#include "doc/props/color.h"
#include "doc/object/float.h"
#include "json/fwd.h"

#include <optional>
#include <vector>

namespace brivel::doc {

struct InlineObject;

/// The look of a drawing canvas: a rectangle over the frame, beneath the members.
struct CanvasStyle {
  /// Background; absent: none.
  std::optional<Rgb> fill;
  /// Border colour; absent: no border.
  std::optional<Rgb> stroke;
  /// Border width, points.
  float stroke_width = 0;

  friend bool operator==(const CanvasStyle&, const CanvasStyle&) = default;
};

/// One member of a group: its offset in child units and the object itself.
struct GroupChild {
  float x = 0;
  float y = 0;
  Box<InlineObject> obj;

  // Out of line: InlineObject is only complete in inline_object.h.
  GroupChild();
  GroupChild(float x, float y, InlineObject obj);
  GroupChild(const GroupChild&);
  GroupChild(GroupChild&&) noexcept;
  GroupChild& operator=(const GroupChild&);
  GroupChild& operator=(GroupChild&&) noexcept;
  ~GroupChild();

  friend bool operator==(const GroupChild& a, const GroupChild& b);
};

}  // namespace brivel::doc

namespace brivel::doc::obj {

struct Group {
  /// The frame, points.
  float w = 0;
  float h = 0;
  /// Placement and wrapping; its alt holds the group's alternative text.
  Float float_;
  /// The child space, child units.
  float ch_w = 0;
  float ch_h = 0;
  /// Drawing order: a later member is drawn over an earlier one.
  std::vector<GroupChild> children;
  /// Present: the group is a drawing canvas.
  std::optional<CanvasStyle> canvas;

  friend bool operator==(const Group&, const Group&) = default;
};

}  // namespace brivel::doc::obj

BRIVEL_JSON_DECLARE(brivel::doc::CanvasStyle)
BRIVEL_JSON_DECLARE(brivel::doc::GroupChild)
