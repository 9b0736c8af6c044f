#pragma once
// Connectors: the connection sites of every shape kind, the page point of a
// site on a placed, turned and mirrored shape, the nearest site to a point,
// the box of a connector between two points and its path inside that box,
// and re-routing the connectors of a group after its members changed.
//
// A connector's path runs inside its unturned box from the top-left to the
// bottom-right corner; the flips mirror it within the box, so its start is
// (x + w if flipH else x, y + h if flipV else y) and its end the opposite
// corner. Boxes are {x, y, w, h} with y pointing down the page.

#include "doc/graphics/graphic_item.h"
#include "doc/object/shape_kind.h"
#include "geom/geom.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace brivel::doc {

struct GroupChild;

namespace connector {

/// The box of a connector and whether its path is mirrored.
struct Frame {
  float x = 0;
  float y = 0;
  float w = 0;
  float h = 0;
  bool flip_h = false;
  bool flip_v = false;
  friend bool operator==(const Frame&, const Frame&) = default;
};

/// The nearest site: its index, its point and its distance.
struct NearestSite {
  uint32_t site = 0;
  geom::Point point;
  float distance = 0;
  friend bool operator==(const NearestSite&, const NearestSite&) = default;
};

/// Whether the kind is one of the three connectors.
bool is_connector(ShapeKind kind);

/// The sites of a w × h box of the kind, in index order, relative to the
/// box's top-left corner; never empty. A non-finite size counts as 0.
std::vector<geom::Point> sites(ShapeKind kind, float w, float h);
/// The site's point for the box turned and mirrored by the spin about its
/// centre; nothing for an index out of range or a non-finite result.
std::optional<geom::Point> site_point(ShapeKind kind, const geom::Rect& box, const geom::Spin& spin, uint32_t site);
/// The site nearest to (x, y); of equally near sites the lowest index.
std::optional<NearestSite> nearest_site(ShapeKind kind, const geom::Rect& box, const geom::Spin& spin, float x,
                                        float y);
/// The box and flips of a connector from (x1, y1) to (x2, y2); non-finite
/// coordinates count as 0.
Frame route(float x1, float y1, float x2, float y2);
/// The path of a connector kind in its w × h box; nothing for other kinds.
std::optional<std::vector<PathSeg>> connector_segs(ShapeKind kind, float w, float h);
/// Moves the glued ends of the group's connector members to the sites they
/// are glued to (targets as they were when the call began); true when a
/// member changed. A second call at once changes nothing.
bool reroute_group(std::vector<GroupChild>& members);

}  // namespace connector
}  // namespace brivel::doc
