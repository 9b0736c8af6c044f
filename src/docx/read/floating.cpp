// Floating placement of drawing objects: DrawingML anchors, VML styles,
// transforms and alternative text.

#include "docx/read/floating.h"

#include "base/ascii.h"
#include "docx/read/story.h"
#include "docx/units.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace brivel::docx::read::story {

namespace {

using doc::Anchor;
using doc::Wrap;
using doc::WrapText;

// DrawingML lengths are in EMU, 914,400 to the inch, so dividing by this gives points: 914,400
// becomes 72.
constexpr float EMU_PER_POINT = 12'700.0f;
// Both limits are in points. Positions and group geometry are held within 14,400 either way (200
// inches), text distances within 0 to 1,584 (22 inches).
constexpr float MAX_POS = 14'400.0f;
constexpr float MAX_DIST = 1'584.0f;
// Polygon vertices looked at: one more than a polygon keeps, so that a
// closing vertex repeating the first can still be dropped.
constexpr size_t MAX_POLYGON_VERTICES = 1'025;
// The outline coordinates of the whole bounding square.
constexpr int64_t FULL_SQUARE = 21'600;
// `a:xfrm` angles are 60,000ths of a degree; a full turn is this many.
constexpr int64_t ROT_TURN = 21'600'000;
// Applies to the title and the description separately.
constexpr size_t MAX_ALT_CHARS = 10'000;
// Marks the `a:ext` entry that `nv_alt` searches for the decorative flag; compared without regard
// to case.
constexpr std::string_view DECORATIVE_URI = "{C183D7F6-B498-43B3-948B-1728B52AA6E4}";

// Merges a missing and an unreadable length into 0, for callers that need no difference between
// the two. The divisor turns a bare number into points.
float measure_or_zero(std::optional<std::string_view> text, float divisor) {
  if (!text) return 0.0f;
  return units::measure(*text, divisor).value_or(0.0f);
}

// A decimal number (an optional sign, digits, a fraction, an exponent),
// the whole text.
std::optional<double> decimal(std::string_view text) {
  // `std::from_chars` takes a minus sign but no plus sign, so a leading plus has to go first.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Text left over after the number, as in "45deg", rejects the whole value instead of yielding
  // 45; so does a number out of range.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// Degrees into 0 up to 360; anything that does not land there gives 0.
float normalize_degrees(double deg) {
  // `from_chars` also reads "inf" and "nan", and `fmod` has no usable result for them.
  if (!std::isfinite(deg)) return 0.0f;
  double r = std::fmod(deg, 360.0);
  // `fmod` keeps the sign of its first argument: −450 gives −90, which becomes 270 here.
  if (r < 0) r += 360.0;
  const auto f = static_cast<float>(r);
  // Narrowing to float can round a value just under 360 up to 360 itself, which lies outside the
  // range, so the check is made on the float and not on the double.
  return f >= 0.0f && f < 360.0f ? f : 0.0f;
}

WrapText wrap_text(const El& el) {
  const std::string_view v = el.attr("wrapText").value_or("bothSides");
  if (v == "left") return WrapText::Left;
  if (v == "right") return WrapText::Right;
  if (v == "largest") return WrapText::Largest;
  return WrapText::BothSides;
}

// The reference areas of `relativeFrom` for each axis.
struct RelFrom {
  std::string_view name;
  Anchor h;
  Anchor v;
};
// A name that has a meaning on one axis only carries the default of the other axis there: "line"
// used horizontally gives Column, "leftMargin" used vertically gives Paragraph.
constexpr RelFrom REL_FROM[] = {
    {"margin", Anchor::Margin, Anchor::Margin},
    {"page", Anchor::Page, Anchor::Page},
    {"column", Anchor::Column, Anchor::Paragraph},
    {"character", Anchor::Character, Anchor::Paragraph},
    {"leftMargin", Anchor::LeftMargin, Anchor::Paragraph},
    {"rightMargin", Anchor::RightMargin, Anchor::Paragraph},
    {"insideMargin", Anchor::InsideMargin, Anchor::InsideMargin},
    {"outsideMargin", Anchor::OutsideMargin, Anchor::OutsideMargin},
    {"paragraph", Anchor::Column, Anchor::Paragraph},
    {"line", Anchor::Column, Anchor::Line},
    {"topMargin", Anchor::Column, Anchor::TopMargin},
    {"bottomMargin", Anchor::Column, Anchor::BottomMargin},
};

// Names match exactly. A missing or unknown one gives the same default as the table uses, Column
// across and Paragraph down.
Anchor rel_from(std::optional<std::string_view> value, bool horizontal) {
  if (value)
    for (const RelFrom& r : REL_FROM)
      if (r.name == *value) return horizontal ? r.h : r.v;
  return horizontal ? Anchor::Column : Anchor::Paragraph;
}

// The joined text children of an element, trimmed.
std::string joined_text(const El& el) { return std::string(unicode::trim(el.text())); }

// Alignment and offset are read independently: without `wp:align` the alignment stays empty, and
// without a readable `wp:posOffset` the offset is 0. An offset of 457200 becomes 36 points.
void read_position(doc::Float& f, const El& pos, bool horizontal) {
  const Anchor rel = rel_from(pos.attr("relativeFrom"), horizontal);
  std::optional<doc::FloatAlign> align;
  if (const El* a = pos.child("wp:align")) align = doc::float_align_from_ooxml(joined_text(*a));
  float offset = 0.0f;
  if (const El* o = pos.child("wp:posOffset"))
    offset = units::measure(joined_text(*o), EMU_PER_POINT).value_or(0.0f);
  if (horizontal) {
    f.h_rel = rel;
    f.h_align = align;
    f.x = offset;
  } else {
    f.v_rel = rel;
    f.v_align = align;
    f.y = offset;
  }
}

// Takes the points by value because it sorts them, which leaves the caller's vertex order intact.
// Sorting makes the starting corner and the direction of travel irrelevant.
bool is_full_square(std::vector<std::pair<int64_t, int64_t>> pts) {
  if (pts.size() != 4) return false;
  std::ranges::sort(pts);
  const std::vector<std::pair<int64_t, int64_t>> square = {
      {0, 0}, {0, FULL_SQUARE}, {FULL_SQUARE, 0}, {FULL_SQUARE, FULL_SQUARE}};
  return pts == square;
}

std::optional<Arc<doc::wrap::WrapPolygon>> wrap_polygon(const El& poly) {
  std::vector<std::pair<int64_t, int64_t>> pts;
  size_t seen = 0;
  for (const El& c : poly.els()) {
    if (c.name != "wp:start" && c.name != "wp:lineTo") continue;
    // Counts elements, not accepted points, so vertices with unreadable coordinates use up the
    // limit too and the loop stays bounded.
    if (++seen > MAX_POLYGON_VERTICES) break;
    const auto x = c.attr("x").and_then(units::int_of);
    const auto y = c.attr("y").and_then(units::int_of);
    // A vertex missing either coordinate is dropped whole; the outline then joins its neighbours
    // directly.
    if (x && y) pts.emplace_back(*x, *y);
  }
  // Five points whose last repeats the first become four, which is also what lets `is_full_square`
  // recognise a closed square. With fewer than four points the repeat stays.
  if (pts.size() >= 4 && pts.back() == pts.front()) pts.pop_back();
  const bool edited = on_off_attr(poly, "edited");
  // An unedited outline of the whole square says no more than the bounding box does, so none is
  // stored. One marked as edited is kept even when it has that shape.
  if (!edited && is_full_square(pts)) return std::nullopt;
  auto made = doc::wrap::WrapPolygon::make(pts, edited);
  if (!made) return std::nullopt;
  return Arc<doc::wrap::WrapPolygon>(std::move(*made));
}

float distance(const El& el, std::string_view name) {
  return std::clamp(measure_or_zero(el.attr(name), EMU_PER_POINT), 0.0f, MAX_DIST);
}

// A VML style length: a bare number is points; missing or unreadable is 0.
float vml_length(std::string_view style, std::string_view name) {
  return measure_or_zero(vml_style(style, name), 1.0f);
}

// The VML default "text" has no case of its own: it falls through to Column here and to Paragraph
// in `vml_v_rel`, as do unknown words.
Anchor vml_h_rel(std::string_view v) {
  if (v == "margin") return Anchor::Margin;
  if (v == "page") return Anchor::Page;
  if (v == "char") return Anchor::Character;
  if (v == "left-margin-area") return Anchor::LeftMargin;
  if (v == "right-margin-area") return Anchor::RightMargin;
  if (v == "inner-margin-area") return Anchor::InsideMargin;
  if (v == "outer-margin-area") return Anchor::OutsideMargin;
  return Anchor::Column;
}

Anchor vml_v_rel(std::string_view v) {
  if (v == "margin") return Anchor::Margin;
  if (v == "page") return Anchor::Page;
  if (v == "line") return Anchor::Line;
  if (v == "top-margin-area") return Anchor::TopMargin;
  if (v == "bottom-margin-area") return Anchor::BottomMargin;
  if (v == "inner-margin-area") return Anchor::InsideMargin;
  if (v == "outer-margin-area") return Anchor::OutsideMargin;
  return Anchor::Paragraph;
}

void set_spin(doc::Float& f, const geom::Spin& s) {
  f.rot = normalize_degrees(s.degrees);
  f.flip_h = s.flip_h;
  f.flip_v = s.flip_v;
}

}  // namespace

// Square wrapping stands when the anchor has no wrap element. The children may come in any order,
// and if several wrap elements occur the last one decides the mode.
doc::Float anchor_float(const El& anchor) {
  doc::Float f;
  f.wrap = Wrap::Square;
  const bool behind = on_off_attr(anchor, "behindDoc");
  for (const El& c : anchor.els()) {
    const std::string_view n = c.name;
    if (n == "wp:wrapNone") {
      // `behindDoc` counts only here; with any other wrap element it has no effect on the result.
      f.wrap = behind ? Wrap::BehindText : Wrap::InFrontOfText;
    } else if (n == "wp:wrapSquare") {
      f.wrap = Wrap::Square;
      f.wrap_text = wrap_text(c);
    } else if (n == "wp:wrapTight" || n == "wp:wrapThrough") {
      f.wrap = n == "wp:wrapTight" ? Wrap::Tight : Wrap::Through;
      f.wrap_text = wrap_text(c);
      if (const El* poly = c.child("wp:wrapPolygon")) f.wrap_polygon = wrap_polygon(*poly);
    } else if (n == "wp:wrapTopAndBottom") {
      f.wrap = Wrap::TopAndBottom;
    } else if (n == "wp:positionH") {
      read_position(f, c, true);
    } else if (n == "wp:positionV") {
      read_position(f, c, false);
    }
  }
  // One value serves both sides, so the larger is taken and neither side gets less room than it
  // asked for: 9 points left and 0 right give 9.
  f.dist = std::max(distance(anchor, "distL"), distance(anchor, "distR"));
  f.dist_top = distance(anchor, "distT");
  f.dist_bottom = distance(anchor, "distB");
  return f;
}

// The result is a view into `style`, so it is valid only as long as that text. In
// "left:1pt;left:2pt" the search for "left" meets the second declaration first and returns "2pt".
std::optional<std::string_view> vml_style(std::string_view style, std::string_view name) {
  // From the last declaration back, so that the last one of a name wins.
  size_t end = style.size();
  while (true) {
    // With `end` at 0, `end - 1` would wrap round and search the whole text again. For ";a:b" that
    // would find the semicolon at 0 over and over and never finish.
    const size_t semi = end == 0 ? std::string_view::npos : style.rfind(';', end - 1);
    const size_t begin = semi == std::string_view::npos ? 0 : semi + 1;
    const std::string_view decl = style.substr(begin, end - begin);
    // Only the first colon splits name from value, so a value may hold further colons. A
    // declaration without a colon is passed over.
    if (const size_t colon = decl.find(':'); colon != std::string_view::npos)
      if (ascii::iequals(unicode::trim(decl.substr(0, colon)), name)) return unicode::trim(decl.substr(colon + 1));
    if (semi == std::string_view::npos) return std::nullopt;
    end = semi;
  }
}

geom::Spin vml_spin(std::string_view style) {
  geom::Spin s;
  if (const auto rot = vml_style(style, "rotation")) {
    std::optional<double> deg;
    // The suffix "fd" marks 65,536ths of a degree: "2949120fd" is 45 degrees. Other values are
    // read as plain degrees.
    if (rot->ends_with("fd")) {
      deg = decimal(unicode::trim(rot->substr(0, rot->size() - 2)));
      if (deg) *deg /= 65536.0;
    } else {
      deg = decimal(unicode::trim(*rot));
    }
    s.degrees = normalize_degrees(deg.value_or(0.0));
  }
  if (const auto flip = vml_style(style, "flip")) {
    // Looks for the letters anywhere in the value, so "x", "xy" and "y x" are all understood.
    s.flip_h = flip->find('x') != std::string_view::npos;
    s.flip_v = flip->find('y') != std::string_view::npos;
  }
  return s;
}

doc::Float vml_float(const El& shape, std::string_view style) {
  doc::Float f;
  const auto position = vml_style(style, "position");
  // Without absolute positioning the object sits in the line of text, so only its rotation and
  // flips are read and the remaining placement fields keep their defaults.
  if (!position || !ascii::iequals(*position, "absolute")) {
    f.wrap = Wrap::Inline;
    set_spin(f, vml_spin(style));
    return f;
  }
  const auto z = vml_style(style, "z-index").and_then(units::int_of);
  // The sign of the z-index picks the layer; a missing or unreadable one means in front. A
  // `w10:wrap` child with a known type then replaces this choice, while an unknown type leaves it.
  f.wrap = z && *z < 0 ? Wrap::BehindText : Wrap::InFrontOfText;
  if (const El* wrap = shape.child("w10:wrap")) {
    const std::string_view type = wrap->attr("type").value_or("");
    if (type == "square") f.wrap = Wrap::Square;
    else if (type == "tight") f.wrap = Wrap::Tight;
    else if (type == "through") f.wrap = Wrap::Through;
    else if (type == "topAndBottom") f.wrap = Wrap::TopAndBottom;
  }
  f.h_rel = vml_h_rel(vml_style(style, "mso-position-horizontal-relative").value_or("text"));
  f.v_rel = vml_v_rel(vml_style(style, "mso-position-vertical-relative").value_or("text"));
  // The two properties add up: left 10pt with margin-left 5pt gives 15. The clamp comes after the
  // sum, so the total itself stays in range.
  f.x = std::clamp(vml_length(style, "left") + vml_length(style, "margin-left"), -MAX_POS, MAX_POS);
  f.y = std::clamp(vml_length(style, "top") + vml_length(style, "margin-top"), -MAX_POS, MAX_POS);
  f.h_align = vml_style(style, "mso-position-horizontal").and_then(doc::float_align_from_ooxml);
  f.v_align = vml_style(style, "mso-position-vertical").and_then(doc::float_align_from_ooxml);
  const auto dist = [&](std::string_view name) { return std::clamp(vml_length(style, name), 0.0f, MAX_DIST); };
  f.dist = std::max(dist("mso-wrap-distance-left"), dist("mso-wrap-distance-right"));
  f.dist_top = dist("mso-wrap-distance-top");
  f.dist_bottom = dist("mso-wrap-distance-bottom");
  set_spin(f, vml_spin(style));
  return f;
}

// A null pointer or a missing `a:xfrm` gives the default spin, so callers need not check first.
geom::Spin xfrm_spin(const El* sp_pr) {
  geom::Spin s;
  const El* xfrm = sp_pr ? sp_pr->child("a:xfrm") : nullptr;
  if (!xfrm) return s;
  if (const auto rot = xfrm->attr("rot").and_then(units::int_of)) {
    // Whole turns are taken off in integers, before any rounding. The remainder keeps its sign:
    // −5,400,000 becomes 16,200,000, which is 270 degrees.
    int64_t r = *rot % ROT_TURN;
    if (r < 0) r += ROT_TURN;
    s.degrees = normalize_degrees(static_cast<double>(r) / 60'000.0);
  }
  s.flip_h = on_off_attr(*xfrm, "flipH");
  s.flip_v = on_off_attr(*xfrm, "flipV");
  return s;
}

GroupXfrm group_xfrm(const El* grp_sp_pr) {
  GroupXfrm g;
  const El* xfrm = grp_sp_pr ? grp_sp_pr->child("a:xfrm") : nullptr;
  if (!xfrm) return g;
  // `lo` separates the two uses: offsets may be negative, down to −MAX_POS, while extents stop at
  // 0.
  const auto pair = [&](const El& el, std::string_view a, std::string_view b, float lo) {
    return std::array<float, 2>{std::clamp(measure_or_zero(el.attr(a), EMU_PER_POINT), lo, MAX_POS),
                                std::clamp(measure_or_zero(el.attr(b), EMU_PER_POINT), lo, MAX_POS)};
  };
  if (const El* off = xfrm->child("a:off")) {
    const auto v = pair(*off, "x", "y", -MAX_POS);
    g.x = v[0];
    g.y = v[1];
  }
  if (const El* ext = xfrm->child("a:ext")) {
    const auto v = pair(*ext, "cx", "cy", 0.0f);
    g.cx = v[0];
    g.cy = v[1];
  }
  // The child coordinate space goes through the same divisor and limits as the outer box. Each
  // part is assigned only if its element exists; otherwise the defaults of `GroupXfrm` remain.
  if (const El* off = xfrm->child("a:chOff")) g.ch_off = pair(*off, "x", "y", -MAX_POS);
  if (const El* ext = xfrm->child("a:chExt")) g.ch_ext = pair(*ext, "cx", "cy", 0.0f);
  return g;
}

// Returns the description beside the title and decorative flag. A null element gives empty values.
std::pair<std::string, doc::para::AltText> nv_alt(const El* doc_pr) {
  doc::para::AltText alt;
  if (!doc_pr) return {std::string(), alt};
  alt.title = std::string(first_chars(doc_pr->attr("title").value_or(""), MAX_ALT_CHARS));
  std::string descr(first_chars(doc_pr->attr("descr").value_or(""), MAX_ALT_CHARS));
  // An object with only a title uses it as its description too; the title itself is kept.
  if (descr.empty()) descr = alt.title;
  if (const El* ext_lst = doc_pr->child("a:extLst")) {
    bool found = false;
    for (const El& ext : ext_lst->els()) {
      if (!ascii::iequals(ext.attr("uri").value_or(""), DECORATIVE_URI)) continue;
      for (const El& c : ext.els()) {
        const std::string_view name = c.name;
        const size_t colon = name.rfind(':');
        // Compares the name without its prefix, so the flag is found whichever prefix the
        // extension's namespace is bound to.
        if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) != "decorative") continue;
        alt.decorative = on_off_attr(c, "val");
        found = true;
        break;
      }
      // The first flag found settles the matter; the inner `break` leaves only the children of one
      // extension, so this one ends the outer loop.
      if (found) break;
    }
  }
  return {std::move(descr), std::move(alt)};
}

}  // namespace brivel::docx::read::story
