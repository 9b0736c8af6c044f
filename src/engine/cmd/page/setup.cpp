// Margins, orientation and paper size of the selected sections.

#include "engine/cmd/page/handlers.h"

#include "base/ascii.h"
#include "base/try.h"
#include "doc/document/document.h"
#include "engine/cmd/sections.h"
#include "engine/p.h"
#include "engine/session.h"

#include <algorithm>
#include <array>
#include <utility>

namespace brivel::engine::cmd::page {
namespace {

// Changes the page geometry of the selected sections: margins from a preset or single values,
// orientation, and paper size by name or by sides. Each handler works out and checks its values
// first, then hands with_sect a lambda that writes them into a section, so a rejected request
// changes nothing. The caret's section supplies the defaults for what a request leaves out. Width,
// height and the landscape flag belong together: orientation() swaps the sides when the flag
// changes, and size() orders the sides by the flag. Lengths are in points, 72 to the inch.
struct MarginPreset {
  std::string_view name;
  float top, bottom, left, right;
  // Goes to the document's settings, not to a section, so it holds for the whole document.
  bool mirror;
};

// Matched exactly, lower case.
constexpr std::array<MarginPreset, 6> MARGIN_PRESETS = {{
    {"normal", 72, 72, 72, 72, false},
    {"narrow", 36, 36, 36, 36, false},
    {"moderate", 72, 72, 54, 54, false},
    {"wide", 72, 72, 144, 144, false},
    {"mirrored", 72, 72, 90, 72, true},
    {"office2003", 72, 72, 90, 90, false},
}};

// Letter's 612 by 792 is 8.5 by 11 inches. A new row must keep both sides within the page limits
// below, since size() checks named papers as well.
struct Paper {
  std::string_view name;
  // The short side first.
  float width, height;
};

// Matched without regard to ASCII case.
constexpr std::array<Paper, 12> PAPERS = {{
    {"Letter", 612, 792},
    {"Legal", 612, 1008},
    {"Executive", 522, 756},
    {"A3", 841.89f, 1190.55f},
    {"A4", 595.28f, 841.89f},
    {"A5", 419.53f, 595.28f},
    {"B4 (JIS)", 728.5f, 1031.8f},
    {"B5 (JIS)", 515.9f, 728.5f},
    {"Tabloid", 792, 1224},
    {"Statement", 396, 612},
    {"Envelope #10", 297, 684},
    {"Envelope DL", 311.8f, 623.6f},
}};

// The least room the margins must leave on each axis, points.
constexpr float MIN_ROOM = 36;
// One and 22 inches.
constexpr float MIN_PAGE_SIDE = 72;
// Both limits are themselves allowed: a side of exactly 72 or 1584 passes.
constexpr float MAX_PAGE_SIDE = 1584;

float at_least_zero(float v) { return v < 0 ? 0 : v; }

struct Margins {
  float top, bottom, left, right;
};

// On a page 612 wide the side margins and gutter may add up to 576: 144 + 144 with no gutter
// passes, 300 + 300 does not. The gutter counts against the width only, and a section's own gutter
// is used when the request gives none.
bool leaves_room(const doc::SectionProps& s, const Margins& m, std::optional<float> gutter) {
  return !(m.left + m.right + gutter.value_or(s.gutter) > s.page_w - MIN_ROOM ||
           m.top + m.bottom > s.page_h - MIN_ROOM);
}

}  // namespace

// A request that gives only `top` takes the other three margins from the caret's section, and all
// four are then written to each section changed.
CmdResult<json::Value> margins(Session& session, const json::Value& params) {
  const doc::SectionProps caret = sect(session);
  Margins m{caret.margin_top, caret.margin_bottom, caret.margin_left, caret.margin_right};
  std::optional<bool> mirror;
  // A preset wins over single sides, which are not read when one is named; `gutter` is read either
  // way.
  if (const auto preset = p::str(params, "preset")) {
    const MarginPreset* found = nullptr;
    for (const MarginPreset& row : MARGIN_PRESETS) {
      if (row.name == *preset) found = &row;
    }
    if (!found) return std::unexpected(CmdError::bad_params("unknown preset `" + std::string(*preset) + "`"));
    m = {found->top, found->bottom, found->left, found->right};
    mirror = found->mirror;
  } else {
    m.top = p::f32(params, "top").value_or(m.top);
    m.bottom = p::f32(params, "bottom").value_or(m.bottom);
    m.left = p::f32(params, "left").value_or(m.left);
    m.right = p::f32(params, "right").value_or(m.right);
  }
  // Left empty when not given, so that each section keeps its own gutter instead of taking the
  // caret's.
  const std::optional<float> gutter = p::f32(params, "gutter");
  // Every section that takes the margins must keep room for text, not only
  // the caret's: a smaller page elsewhere in the range would be left with a
  // negative text width.
  bool room = leaves_room(caret, m, gutter);
  for (const doc::SectionProps* s : range_sections(session)) room = room && leaves_room(*s, m, gutter);
  if (!room) return std::unexpected(CmdError::bad_params("margins leave no room for text"));
  // Set only once the room check has passed. A preset other than "mirrored" switches mirroring off
  // again, while single sides leave it alone.
  if (mirror) session.doc.settings.mirror_margins = *mirror;
  return with_sect(session, [&](doc::SectionProps& s) {
    s.margin_top = at_least_zero(m.top);
    s.margin_bottom = at_least_zero(m.bottom);
    s.margin_left = at_least_zero(m.left);
    s.margin_right = at_least_zero(m.right);
    if (gutter) s.gutter = at_least_zero(*gutter);
  });
}

// Anything but the two known words, or no value, flips the orientation of the caret's section. The
// result is decided once, so a mixed selection ends up uniform.
CmdResult<json::Value> orientation(Session& session, const json::Value& params) {
  const std::optional<std::string_view> value = p::str(params, "value");
  const bool landscape = value == "landscape" ? true : value == "portrait" ? false : !sect(session).landscape;
  return with_sect(session, [&](doc::SectionProps& s) {
    // A section already turned the right way must be skipped, or the swap below would set its
    // sides against its flag.
    if (s.landscape == landscape) return;
    s.landscape = landscape;
    std::swap(s.page_w, s.page_h);
    // The margins turn a quarter with the page.
    const Margins old{s.margin_top, s.margin_bottom, s.margin_left, s.margin_right};
    // The two branches undo each other. Top 72, right 54, bottom 36, left 90 becomes top 90, right
    // 72, bottom 54, left 36 in landscape, and turning back restores the first four.
    if (landscape) {
      s.margin_top = old.left;
      s.margin_right = old.top;
      s.margin_bottom = old.right;
      s.margin_left = old.bottom;
    } else {
      s.margin_top = old.right;
      s.margin_right = old.bottom;
      s.margin_bottom = old.left;
      s.margin_left = old.top;
    }
  });
}

// A name takes precedence over `width` and `height`; without one, both are required.
CmdResult<json::Value> size(Session& session, const json::Value& params) {
  float width = 0;
  float height = 0;
  if (const auto name = p::str(params, "name")) {
    const Paper* found = nullptr;
    for (const Paper& row : PAPERS) {
      if (!found && ascii::iequals(row.name, *name)) found = &row;
    }
    if (!found) return std::unexpected(CmdError::bad_params("unknown paper `" + std::string(*name) + "`"));
    width = found->width;
    height = found->height;
  } else {
    width = TRY(p::req_f32(params, "width"));
    height = TRY(p::req_f32(params, "height"));
  }
  for (const float side : {width, height}) {
    if (side < MIN_PAGE_SIDE || side > MAX_PAGE_SIDE) {
      return std::unexpected(CmdError::bad_params("page size must be 1\"\u2013" "22\""));
    }
  }
  // The sides may come in either order: 792 by 612 makes a portrait section 612 wide and a
  // landscape one 792 wide. The request never changes a section's orientation.
  const float short_side = std::min(width, height);
  const float long_side = std::max(width, height);
  return with_sect(session, [&](doc::SectionProps& s) {
    s.page_w = s.landscape ? long_side : short_side;
    s.page_h = s.landscape ? short_side : long_side;
  });
}

}  // namespace brivel::engine::cmd::page
