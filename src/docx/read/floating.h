#pragma once
// Where drawing objects sit: the placement, wrapping, rotation and
// alternative text that the drawing readers take from a DrawingML anchor
// (`wp:anchor`), a VML shape's `style` attribute, an `a:xfrm` and a
// `wp:docPr`, read into the model's Float, Spin and AltText.
//
// Nothing here fails: a missing attribute takes its default, an unreadable
// number counts as 0, an unknown name falls back to the usual reference
// area, and every length ends in range. Lengths are points, angles degrees.
// The one on/off rule of drawing attributes is `story::on_off_attr`
// (story.h): absent is off, "0", "off" and "false" are off, the rest on.

#include "doc/object/alt_text.h"
#include "doc/object/float.h"
#include "docx/xml/element.h"
#include "geom/geom.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace brivel::docx::read::story {

/// The position and size of a group and of its members' coordinate space,
/// in points.
struct GroupXfrm {
  float x = 0;
  float y = 0;
  float cx = 0;
  float cy = 0;
  /// `a:chOff` (x, y), when present.
  std::optional<std::array<float, 2>> ch_off;
  /// `a:chExt` (cx, cy), when present.
  std::optional<std::array<float, 2>> ch_ext;

  friend bool operator==(const GroupXfrm&, const GroupXfrm&) = default;
};

/// Everything a `wp:anchor` says about placement and wrapping: wrap,
/// positions, distances and wrap outline. Extents, effect extents, the
/// `wp:docPr` and the graphic are the caller's.
doc::Float anchor_float(const El& anchor);
/// The Float of a VML shape from its `style` text (and its `w10:wrap`
/// child): inline unless the style says "position: absolute".
doc::Float vml_float(const El& shape, std::string_view style);
/// The trimmed value of the last declaration of `name` (any ASCII case) in
/// a VML style text; none when there is no such declaration.
std::optional<std::string_view> vml_style(std::string_view style, std::string_view name);
/// The rotation ("rotation", fixed-point with "fd") and flips ("flip") of a
/// VML style, the angle normalised into 0 up to 360.
geom::Spin vml_spin(std::string_view style);
/// The rotation and flips of the `a:xfrm` child of a shape-properties
/// element; no element or no `a:xfrm` gives no turn and no flips.
geom::Spin xfrm_spin(const El* sp_pr);
/// The offset, extent, child offset and child extent of the `a:xfrm` child
/// of a group's shape properties; offsets within ±14,400 points, extents
/// within 0 ... 14,400.
GroupXfrm group_xfrm(const El* grp_sp_pr);
/// The description and the alternative text (title and decorative flag,
/// `text` left empty) of a `wp:docPr`; the description falls back to the
/// title. No element gives empty values.
std::pair<std::string, doc::para::AltText> nv_alt(const El* doc_pr);

}  // namespace brivel::docx::read::story
