// Paragraph borders and shading.

#include "doc/document/document.h"
#include "engine/cmd/para/handlers.h"
#include "engine/cmd/para/para.h"
#include "base/try.h"
#include "engine/p.h"
#include "engine/session.h"

#include <algorithm>
#include <array>

namespace brivel::engine::cmd::para {
namespace {

using doc::Border;
using doc::Borders;

// Turns JSON descriptions of borders and a shading colour into paragraph properties and applies
// them through fmt, which is given a lambda that edits the properties. A border request takes one
// of two paths: `sides` replaces the whole border set, while `kind` mostly edits the set already
// there. Both paths read a single border with the same function, so they share its defaults and
// limits.
constexpr float DEFAULT_WIDTH = 0.5f;
// Used for a horizontal line whatever `width` the request gives; its style and colour still come
// from the request.
constexpr float HORIZONTAL_LINE_WIDTH = 1.5f;
// Spacing of paragraph borders: top, bottom and between; left and right.
constexpr float SPACE_TB = 1;
constexpr float SPACE_LR = 4;

// A border from {"style"?, "width"?, "color"?}: single, 0.5 pt and the
// automatic colour where a value is missing or unusable.
Border read_border(const json::Value& desc, float space) {
  Border b;
  const auto style = p::str(desc, "style");
  b.style = style ? doc::border_style_from_ooxml(*style) : doc::BorderStyle::Single;
  const auto width = p::f32(desc, "width");
  // A given width is held between 0.25 and 6: 10 becomes 6 and 0 becomes 0.25. A border is
  // therefore hidden through its style, not through a zero width.
  b.width = width ? std::clamp(*width, 0.25f, 6.0f) : DEFAULT_WIDTH;
  if (const auto color = p::str(desc, "color")) b.color = doc::Rgb::parse(*color);
  b.space = space;
  return b;
}

// A missing side, one with style None and one without width all count as absent, so toggling any
// of them draws the border.
bool visible(const std::optional<Border>& side) {
  return side && side->style != doc::BorderStyle::None && side->width > 0;
}

}  // namespace

// Sides that are missing or not objects stay unset in the result without an error; only a `sides`
// value that is not an object fails.
CmdResult<Borders> border_sides(const json::Value& sides, float space_tb, float space_lr) {
  if (!sides.is_object()) return std::unexpected(CmdError::bad_params("`sides` is an object"));
  Borders out;
  struct Side {
    std::string_view key;
    // A pointer to member lets one loop fill all five fields.
    std::optional<Border> Borders::*field;
    bool left_right;
  };
  static constexpr Side SIDES[] = {{"top", &Borders::top, false},
                                   {"left", &Borders::left, true},
                                   {"bottom", &Borders::bottom, false},
                                   {"right", &Borders::right, true},
                                   {"between", &Borders::between, false}};
  for (const Side& side : SIDES) {
    const json::Value* desc = sides.get(side.key);
    if (desc && desc->is_object()) out.*side.field = read_border(*desc, side.left_right ? space_lr : space_tb);
  }
  return out;
}

CmdResult<json::Value> borders(Session& session, const json::Value& params) {
  if (const json::Value* sides = p::get(params, "sides")) {
    // Read before fmt is called, so a bad `sides` value returns its error with no paragraph
    // changed. Since the set is replaced, a side left out loses its border.
    const Borders set = TRY(border_sides(*sides, SPACE_TB, SPACE_LR));
    return fmt(session, [&](doc::ParaProps& props) { props.borders = set; });
  }
  const std::string_view kind = p::str(params, "kind").value_or("bottom");
  const Border b = read_border(params, kind == "left" || kind == "right" ? SPACE_LR : SPACE_TB);

  if (kind == "horizontalLine") {
    Border line = b;
    line.width = HORIZONTAL_LINE_WIDTH;
    line.space = SPACE_TB;
    Borders set;
    set.bottom = line;
    return fmt(session, [&](doc::ParaProps& props) { props.borders = set; });
  }

  return fmt(session, [&](doc::ParaProps& props) {
    Borders set = props.borders.value_or(Borders{});
    // A visible side is removed even when the request describes a different border: asking for a
    // red bottom line over a black one clears it, and asking again draws the red one.
    const auto toggle = [&](std::optional<Border>& side) {
      if (visible(side)) side.reset();
      else side = b;
    };
    if (kind == "all") {
      set = Borders{b, b, b, b, b, b};
    } else if (kind == "none") {
      set = Borders{};
    } else if (kind == "outside") {
      set.top = set.left = set.bottom = set.right = b;
    } else if (kind == "inside") {
      set.between = b;
    } else if (kind == "top") {
      toggle(set.top);
    } else if (kind == "left") {
      toggle(set.left);
    } else if (kind == "bottom") {
      toggle(set.bottom);
    } else if (kind == "right") {
      toggle(set.right);
    }
    // With nothing visible left, for example after the last side is toggled off, remnants such as
    // a None side are dropped. The property is still assigned, as an empty set rather than no
    // value.
    if (!set.any_visible()) set = Borders{};
    props.borders = set;
  });
}

CmdResult<json::Value> shading(Session& session, const json::Value& params) {
  const auto text = p::str(params, "color");
  // A missing colour and one that cannot be parsed both end as no value, which clears the shading.
  const std::optional<doc::Rgb> color = text ? doc::Rgb::parse(*text) : std::nullopt;
  return fmt(session, [&](doc::ParaProps& props) { props.shading = color; });
}

}  // namespace brivel::engine::cmd::para
