// Shape looks: preset kinds, paint with style references, custom geometry
// flattened into freeform paths, effects and text warps.

#include "docx/read/shape_style.h"

#include "docx/read/drawing_color.h"
#include "docx/units.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace brivel::docx::read {

namespace {

using doc::Rgb;
using doc::ShapeKind;

// Turns DrawingML shape properties into the model's looks, paints, freeform paths, effects and
// text warps. A shape is described twice: `shape_look` keeps markup that can be written back along
// with details such as gradient stops and dashes, while `shape_paint` settles one fill colour,
// stroke colour and width, falling back on style references. `cust_geom` scales custom paths to
// the shape's size and flattens curves into points. No state is shared between calls; the helpers
// here turn absent or unreadable attributes into nullopt, zero or an empty text.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the caller's text and must not outlive it; blank input gives an empty
// view.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<int64_t> integer(const El& el, std::string_view name) {
  const auto v = el.attr(name);
  return v ? units::int_of(*v) : std::nullopt;
}

// A bare number is taken in EMUs, 12700 to the point, so "25400" gives 2. Absent and unreadable
// lengths both give 0.
float length(const El& el, std::string_view name) {
  const auto v = el.attr(name);
  if (!v) return 0;
  const auto m = units::measure(*v, 12700.0f);
  return m ? *m : 0.0f;
}

// The order of the children decides, not the order of `names`: if two listed elements are present,
// the earlier one in the document is returned.
const El* first_of(const El& el, std::initializer_list<std::string_view> names) {
  for (const El& c : el.els())
    for (const std::string_view n : names)
      if (c.name == n) return &c;
  return nullptr;
}

// An initializer_list does not own its strings, so an entry is only good while its backing array
// lives, as it does in the static table of `preset_kind`.
struct KindNames {
  ShapeKind kind;
  std::initializer_list<std::string_view> names;
};

}  // namespace

// ------------------------------------------------------------ shape style

namespace {

// Markup that uses only DrawingML names writes back as it reads: the
// writer's root declares that namespace and no other is needed.
bool drawingml_only(const El& el, uint32_t depth = 0) {
  // Markup nested deeper than 64 levels counts as foreign, which also bounds the recursion.
  if (depth > 64 || !el.name.starts_with("a:")) return false;
  // A prefixed attribute belongs to another namespace. One `r:embed` inside a picture fill is
  // enough to make the whole tree fail.
  for (const Attr& a : el.attrs)
    if (a.name.find(':') != std::string::npos) return false;
  for (const El& c : el.els())
    if (!drawingml_only(c, depth + 1)) return false;
  return true;
}

// All or nothing: one foreign name anywhere gives an empty string, never a trimmed tree.
std::string kept_xml(const El* el) { return el && drawingml_only(*el) ? el->to_xml() : std::string(); }

// A bare "no fill" says no more than the model holds (no fill, no line),
// and the writer writes it from the model: kept, it would be written in
// another form at the next save than at the first.
bool bare_no_fill(const El* el) { return el && el->name == "a:noFill" && el->attrs.empty() && el->nodes.empty(); }
// Any attribute, such as a width, or any second node makes the line more than bare, and its markup
// is then kept.
bool bare_no_line(const El* ln) {
  if (!ln || !ln->attrs.empty() || ln->nodes.size() != 1) return false;
  const El* only = ln->nodes[0].el();
  return only && bare_no_fill(only);
}

// Opacity 0..1 of a colour element's "a:alpha" (1 without one).
float alpha_of(const El& holder) {
  // The first colour child with a readable alpha decides: 50000 gives 0.5, and values outside 0 to
  // 100000 are clamped.
  for (const El& c : holder.els())
    if (drawing_color::is_color(c.name))
      if (const El* a = c.child("a:alpha"))
        if (const auto v = integer(*a, "val")) return static_cast<float>(std::clamp<int64_t>(*v, 0, 100000)) / 1e5f;
  return 1.0f;
}

}  // namespace

// Collects what the plain colours of `shape_paint` cannot express. Markup is kept as text beside
// the parsed values, and a part that is absent or not kept leaves its text empty.
doc::ShapeLook shape_style::shape_look(const El& sp_pr, std::span<const Rgb> theme) {
  doc::ShapeLook look;
  if (const El* geom = sp_pr.child("a:prstGeom")) {
    look.preset = std::string(geom->attr("prst").value_or(""));
    // Adjustments are stored as raw formula text in file order, without being evaluated.
    if (const El* list = geom->child("a:avLst"))
      for (const El& gd : list->children("a:gd"))
        look.adj.push_back({std::string(gd.attr("name").value_or("")), std::string(gd.attr("fmla").value_or(""))});
    look.geom_xml = kept_xml(geom);
  }
  const El* fill = first_of(sp_pr, {"a:noFill", "a:solidFill", "a:gradFill", "a:pattFill", "a:blipFill", "a:grpFill"});
  if (!bare_no_fill(fill)) look.fill_xml = kept_xml(fill);
  if (fill && fill->name == "a:solidFill") {
    // An opaque solid fill sets no paint here; its colour comes from `shape_paint`. Only a
    // translucent one needs an entry, to carry the opacity.
    if (const float a = alpha_of(*fill); a < 1.0f) {
      doc::LookFill p;
      p.alpha = a;
      look.paint = p;
    }
  } else if (fill && fill->name == "a:gradFill") {
    doc::LookFill p;
    p.kind = doc::LookFill::Kind::Gradient;
    if (const El* list = fill->child("a:gsLst"))
      for (const El& gs : list->children("a:gs")) {
        // A stop whose colour cannot be resolved is left out, and the others keep their own
        // positions.
        const auto c = drawing_color::color(gs, theme);
        if (!c) continue;
        // Positions become percentages: 50000 gives 50. A stop without a position sits at 0.
        const float pos = static_cast<float>(std::clamp<int64_t>(integer(gs, "pos").value_or(0), 0, 100000)) / 1000.0f;
        // The model holds transparency in percent, not opacity, so an alpha of 25000 gives 75.
        p.stops.push_back({pos, *c, (1.0f - alpha_of(gs)) * 100.0f});
      }
    // Angles come in 60000ths of a degree: 5400000 gives 90. The remainder keeps its sign, so
    // -5400000 stays -90.
    if (const El* lin = fill->child("a:lin"))
      p.angle = static_cast<float>(std::fmod(static_cast<double>(integer(*lin, "ang").value_or(0)) / 60000.0, 360.0));
    // A gradient left with no usable stop sets no paint at all.
    if (!p.stops.empty()) look.paint = std::move(p);
  } else if (fill && fill->name == "a:pattFill") {
    doc::LookFill p;
    p.kind = doc::LookFill::Kind::Pattern;
    p.pattern = std::string(fill->attr("prst").value_or("pct5"));
    const El* fg = fill->child("a:fgClr");
    const El* bg = fill->child("a:bgClr");
    // A missing or unresolved colour falls back to black on white.
    p.fg = (fg ? drawing_color::color(*fg, theme) : std::nullopt).value_or(Rgb{0, 0, 0});
    p.bg = (bg ? drawing_color::color(*bg, theme) : std::nullopt).value_or(Rgb{255, 255, 255});
    look.paint = std::move(p);
  }
  if (const El* ln = sp_pr.child("a:ln")) {
    if (!bare_no_line(ln)) look.line_xml = kept_xml(ln);
    if (const El* dash = ln->child("a:prstDash")) look.dash = std::string(dash->attr("val").value_or(""));
    // A dash of the file's own: dash and gap lengths in thousandths of a
    // percent of the line width.
    if (const El* cust = ln->child("a:custDash")) {
      constexpr size_t MAX_STEPS = 16;
      // Lengths come out as multiples of the line width: 300000 gives 3. The lower bound turns an
      // absent or zero length into 0.01, so no step has zero length.
      const auto part = [](const El& ds, std::string_view name) {
        const auto v = integer(ds, name).value_or(0);
        return static_cast<float>(std::clamp<int64_t>(v, 1'000, 10'000'000)) / 100'000.0f;
      };
      for (const El& ds : cust->children("a:ds")) {
        // The list holds dash and gap in turn, so 16 steps are 32 entries. Both are pushed
        // together, which keeps its size even.
        if (look.custom_dash.size() >= 2 * MAX_STEPS) break;
        look.custom_dash.push_back(part(ds, "d"));
        look.custom_dash.push_back(part(ds, "sp"));
      }
    }
  }
  return look;
}

// Many presets share one kind, so the result cannot be turned back into the name; `shape_look`
// keeps the exact preset. Unknown and empty names count as a rectangle.
ShapeKind shape_style::preset_kind(std::string_view prst) {
  static const KindNames table[] = {
      {ShapeKind::RoundedRectangle,
       {"roundRect", "round1Rect", "round2SameRect", "round2DiagRect", "snipRoundRect", "plaque",
        "wedgeRoundRectCallout", "flowChartTerminator", "flowChartAlternateProcess"}},
      {ShapeKind::Ellipse,
       {"ellipse", "donut", "cloud", "cloudCallout", "wedgeEllipseCallout", "flowChartConnector",
        "flowChartOnlineStorage"}},
      {ShapeKind::Triangle, {"triangle", "rtTriangle", "flowChartExtract", "flowChartMerge"}},
      {ShapeKind::Diamond, {"diamond", "flowChartDecision"}},
      {ShapeKind::Line, {"line", "lineInv"}},
      {ShapeKind::Arrow,
       {"rightArrow", "leftArrow", "upArrow", "downArrow", "stripedRightArrow", "notchedRightArrow",
        "leftRightArrow", "upDownArrow"}},
      {ShapeKind::Star,
       {"star4", "star5", "star6", "star7", "star8", "star10", "star12", "star16", "star24", "star32"}},
      {ShapeKind::Heart, {"heart"}},
      {ShapeKind::StraightConnector, {"straightConnector1"}},
      {ShapeKind::ElbowConnector, {"bentConnector2", "bentConnector3", "bentConnector4", "bentConnector5"}},
      {ShapeKind::CurvedConnector,
       {"curvedConnector2", "curvedConnector3", "curvedConnector4", "curvedConnector5"}},
  };
  for (const KindNames& k : table)
    for (const std::string_view n : k.names)
      if (n == prst) return k.kind;
  return ShapeKind::Rectangle;
}

// The shape's own properties come before its style references, for the fill and the outline
// separately. Either pointer may be null, and with both null the result has no colours and zero
// width.
shape_style::Paint shape_style::shape_paint(const El* sp_pr, const El* style, std::span<const Rgb> theme) {
  Paint out;
  const El* fill_ref = style ? style->child("a:fillRef") : nullptr;
  const El* ln_ref = style ? style->child("a:lnRef") : nullptr;
  // Fill.
  if (sp_pr && (sp_pr->child("a:noFill") || sp_pr->child("a:blipFill"))) {
  } else if (sp_pr && first_of(*sp_pr, {"a:solidFill", "a:gradFill", "a:pattFill"})) {
    // The empty branch before this one matters: an explicit no-fill or a picture leaves the fill
    // unset and keeps the style from supplying a colour.
    out.fill = drawing_color::fill_colour(*sp_pr, theme);
  } else if (fill_ref && integer(*fill_ref, "idx").value_or(0) > 0) {
    // An index of 0 in a style reference means no fill, so its colour is used only above that.
    out.fill = drawing_color::color(*fill_ref, theme);
  }
  // Outline.
  const int64_t line_idx = ln_ref ? integer(*ln_ref, "idx").value_or(0) : 0;
  std::optional<float> style_width;
  // The style index stands for a width: 1 gives 0.5, 2 gives 1 and anything higher gives 1.5.
  if (line_idx > 0) style_width = line_idx == 1 ? 0.5f : line_idx == 2 ? 1.0f : 1.5f;
  std::optional<float> width;
  const El* ln = sp_pr ? sp_pr->child("a:ln") : nullptr;
  const bool has_children = ln && !ln->els().empty();
  // The stroke stays unset although the style may name one; only the width is carried over.
  if (has_children && ln->child("a:noFill")) {
    width = style_width;
  } else if (ln && first_of(*ln, {"a:solidFill", "a:gradFill", "a:pattFill"})) {
    out.stroke = drawing_color::fill_colour(*ln, theme);
    width = style_width;
  } else if (style_width) {
    // Reached when the line has no fill of its own, for instance only a dash. `ln_ref` cannot be
    // null here, as `style_width` is set only for an index read from it.
    out.stroke = drawing_color::color(*ln_ref, theme);
    width = style_width;
  }
  // A width given on the line itself overrides the style's, whichever branch ran above.
  if (ln)
    if (const auto w = ln->attr("w"))
      if (const auto m = units::measure(*w, 12700.0f)) width = *m;
  // With no width from either source, a visible stroke gets 0.75 and an absent one 0.
  if (!width) width = out.stroke ? 0.75f : 0.0f;
  out.stroke_width = std::clamp(*width, 0.0f, 100.0f);
  return out;
}

// ---------------------------------------------------------------- freeform

std::optional<doc::Freeform> freeform::cust_geom(const El& sp_pr, float width, float height) {
  // Each `a:path` may yield several subpaths, all scaled from the path's own coordinate space to
  // the shape's width and height. Without a path list, or with nothing left after sanitizing, the
  // result is nullopt.
  const El* geom = sp_pr.child("a:custGeom");
  const El* list = geom ? geom->child("a:pathLst") : nullptr;
  if (!list) return std::nullopt;
  using Pt = std::array<double, 2>;
  std::vector<doc::FreePath> paths;
  // Coordinates are nearly always plain decimal integers: those are read
  // directly, anything else through the general number reader.
  const auto coord = [](const El& pt, std::string_view name) -> std::optional<int64_t> {
    for (const Attr& a : pt.attrs)
      if (a.name == name) {
        int64_t v = 0;
        const char* b = a.value.data();
        const char* e = b + a.value.size();
        const auto [end, ec] = std::from_chars(b, e, v);
        // The direct result is used only if the whole text was consumed; "12.5" stops at the dot
        // and goes to the general reader.
        if (ec == std::errc() && end == e && b != e && *b != '+') return v;
        return units::int_of(a.value);
      }
    return integer(pt, name);
  };
  const auto point_of = [&](const El& pt) -> std::optional<Pt> {
    const auto x = coord(pt, "x"), y = coord(pt, "y");
    if (!x || !y) return std::nullopt;
    // Clamping keeps the conversion to double exact, as the limit lies well below 2^53.
    constexpr int64_t LIM = 1'000'000'000'000;
    return Pt{static_cast<double>(std::clamp(*x, -LIM, LIM)), static_cast<double>(std::clamp(*y, -LIM, LIM))};
  };
  // The first readable point of a command.
  const auto first_point = [&](const El& cmd) -> std::optional<Pt> {
    // Points whose coordinates are not numbers are skipped, so this may be a later point than the
    // first one listed.
    for (const Node& n : cmd.nodes)
      if (const El* e = n.el(); e && e->name == "a:pt")
        if (const auto p = point_of(*e)) return p;
    return std::nullopt;
  };
  for (const El& path : list->children("a:path")) {
    if (paths.size() >= doc::Freeform::MAX_PATHS) break;
    const int64_t pw_i = integer(path, "w").value_or(0), ph_i = integer(path, "h").value_or(0);
    // A path without a positive size is taken to be in EMUs of the shape itself, which makes the
    // scale 1/12700.
    const double pw = pw_i > 0 ? static_cast<double>(pw_i) : width * 12700.0;
    const double ph = ph_i > 0 ? static_cast<double>(ph_i) : height * 12700.0;
    const bool filled = path.attr("fill") != std::optional<std::string_view>("none");
    // With a path width of 21600 and a shape width of 108 the scale is 0.005, so x = 10800 lands
    // at 54. The fallback avoids dividing by zero for a shape without extent.
    const double sx = pw > 0 ? width / pw : 1.0 / 12700.0, sy = ph > 0 ? height / ph : 1.0 / 12700.0;
    std::vector<Pt> cur;
    size_t finished = 0;
    // Ends the current subpath and starts an empty one. Calling it with no points does nothing, so
    // repeated moves or closes add no empty paths.
    const auto finish = [&](bool closed) {
      if (cur.empty()) return;
      ++finished;
      if (paths.size() < doc::Freeform::MAX_PATHS) {
        doc::FreePath fp;
        // The point limit is checked only between commands, and one curve adds up to eight points,
        // so `cur` may have run past it.
        const size_t n = std::min(cur.size(), doc::Freeform::MAX_POINTS);
        fp.pts.reserve(n);
        for (size_t i = 0; i < n; ++i)
          fp.pts.push_back({static_cast<float>(cur[i][0] * sx), static_cast<float>(cur[i][1] * sy)});
        // A closed outline in a path marked as unfilled is stored as open.
        fp.closed = closed && filled;
        paths.push_back(std::move(fp));
      }
      cur.clear();
    };
    for (const Node& node : path.nodes) {
      const El* cmd_el = node.el();
      if (!cmd_el) continue;
      const El& cmd = *cmd_el;
      // Leaving the loop here does not lose the points gathered so far: the last `finish` after
      // the loop still stores them.
      if (cur.size() >= doc::Freeform::MAX_POINTS || finished > 255) break;
      const std::string_view k = cmd.local();
      if (k == "moveTo") {
        // A move ends the previous subpath as an open one, even if the new point cannot be read.
        finish(false);
        if (const auto p = first_point(cmd)) cur.push_back(*p);
      } else if (k == "lnTo") {
        if (const auto p = first_point(cmd)) cur.push_back(*p);
      } else if (k == "close") {
        finish(true);
      } else if (k == "quadBezTo" || k == "cubicBezTo") {
        std::vector<Pt> ctrl;
        for (const El& pt : cmd.children("a:pt"))
          if (const auto p = point_of(pt)) ctrl.push_back(*p);
        if (ctrl.empty()) continue;
        // A curve with no start point has nothing to bend from, so only its end point is taken, as
        // the start of the subpath.
        if (cur.empty()) {
          cur.push_back(ctrl.back());
          continue;
        }
        // The current point becomes the first control point. The number of points, not the
        // command's name, then sets the degree of the curve.
        ctrl.insert(ctrl.begin(), cur.back());
        std::vector<Pt> work(ctrl.size());
        // Eight straight pieces stand for the curve. Step 0 is left out because that point is
        // already in `cur`, and step 8 lands on the last control point.
        for (int step = 1; step <= 8; ++step) {
          const double t = step / 8.0;
          work = ctrl;
          // De Casteljau's method: each pass blends neighbours and leaves one value fewer. Values
          // 0, 8, 0 at t = 0.5 become 4, 4 and then 4. `work` is reset from `ctrl` for each step
          // because the passes overwrite it.
          for (size_t n = work.size(); n > 1; --n)
            for (size_t i = 0; i + 1 < n; ++i)
              work[i] = {work[i][0] + (work[i + 1][0] - work[i][0]) * t, work[i][1] + (work[i + 1][1] - work[i][1]) * t};
          cur.push_back(work[0]);
        }
      }
    }
    finish(false);
  }
  doc::Freeform f;
  f.w = width;
  f.h = height;
  f.paths = std::move(paths);
  // Sanitizing may drop paths, so the test for an empty result has to follow it.
  f = doc::Freeform::sanitized(std::move(f));
  if (f.paths.empty()) return std::nullopt;
  return f;
}

// Looks only at the first child of a solid fill. Any missing link on the way, a null line
// included, counts as fully opaque.
float freeform::line_alpha(const El* ln) {
  const El* fill = ln ? ln->child("a:solidFill") : nullptr;
  const El* clr = fill ? fill->els().first() : nullptr;
  const El* alpha = clr ? clr->child("a:alpha") : nullptr;
  const auto v = alpha ? integer(*alpha, "val") : std::nullopt;
  if (!v) return 1;
  return static_cast<float>(std::clamp<int64_t>(*v, 0, 100000)) / 100000.0f;
}

namespace {

// The words are views into `s`, so they are valid only as long as its text. Runs of blanks give no
// empty words.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && is_space(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !is_space(s[j])) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

std::optional<doc::InkTool> freeform::ink_tool(std::string_view name) {
  const auto w = words(name);
  // The match on the first word is exact and case-sensitive; the second word alone picks the tool.
  if (w.size() < 2 || w[0] != "Ink") return std::nullopt;
  return doc::parse_ink_tool(w[1]);
}

std::optional<uint32_t> freeform::ink_order(std::string_view name) {
  const auto w = words(name);
  // The search starts at the fourth word, so a number sign in the first three is ignored: "Ink a b
  // #12" gives 12.
  for (size_t i = 3; i < w.size(); ++i) {
    if (!w[i].starts_with('#')) continue;
    std::string_view rest = w[i].substr(1);
    if (rest.starts_with('+')) rest.remove_prefix(1);
    // Ten digits are enough for the largest 32-bit value and cannot overflow the 64-bit sum. A
    // longer word is skipped even if its extra digits are leading zeros.
    if (rest.empty() || rest.size() > 10) continue;
    uint64_t v = 0;
    bool ok = true;
    for (const char c : rest) {
      if (c < '0' || c > '9') {
        ok = false;
        break;
      }
      v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    // A word that fails does not end the search; a later one may still give the order.
    if (ok && v <= UINT32_MAX) return static_cast<uint32_t>(v);
  }
  return std::nullopt;
}

// ------------------------------------------------------------------ effects

std::pair<std::optional<Rgb>, float> story::effect_color(const El& effect) {
  const El* c = first_of(effect, {"a:srgbClr", "a:prstClr", "a:sysClr", "a:scrgbClr", "a:schemeClr", "a:hslClr"});
  // No colour element also means no transparency; the caller then puts in its own default colour.
  if (!c) return {std::nullopt, 0.0f};
  // Resolves only colours that need no theme. For the other kinds the colour is empty, but the
  // alpha below is still read, so a caller's default can carry the file's transparency.
  const auto literal = [](const El& e) -> std::optional<Rgb> {
    if (e.name == "a:srgbClr" || e.name == "a:sysClr") {
      const auto v = e.attr(e.name == "a:srgbClr" ? "val" : "lastClr");
      return v ? Rgb::parse(*v) : std::nullopt;
    }
    if (e.name != "a:prstClr") return std::nullopt;
    const auto v = e.attr("val").value_or("");
    if (v == "gray" || v == "grey") return Rgb{0x80, 0x80, 0x80};
    if (v == "black") return Rgb{0, 0, 0};
    if (v == "white") return Rgb{0xFF, 0xFF, 0xFF};
    return std::nullopt;
  };
  const std::optional<Rgb> rgb = literal(*c);
  // Opacity is turned round into percent transparency: an alpha of 40000 gives 60. Without an
  // alpha element the result is 0.
  float transparency = 0;
  if (const El* a = c->child("a:alpha"))
    transparency = 100.0f - static_cast<float>(std::clamp<int64_t>(integer(*a, "val").value_or(0), 0, 100000)) / 1000.0f;
  return {rgb, transparency};
}

doc::ShapeEffects story::effect_list(const El& list) {
  doc::ShapeEffects fx;
  if (const El* s = list.child("a:outerShdw")) {
    doc::Shadow sh;
    const auto [c, t] = effect_color(*s);
    sh.color = c.value_or(Rgb{0, 0, 0});
    sh.transparency = t;
    sh.blur = length(*s, "blurRad");
    sh.distance = length(*s, "dist");
    // Brings the direction into one full turn before the conversion to degrees: -5400000 becomes
    // 16200000, which is 270. The remainder of a negative number is negative in C++, hence the
    // correction.
    int64_t dir = integer(*s, "dir").value_or(0) % 21600000;
    if (dir < 0) dir += 21600000;
    sh.angle = static_cast<float>(static_cast<double>(dir) / 60000.0);
    const auto rot = s->attr("rotWithShape");
    // The shadow turns with the shape unless the attribute says no; an absent attribute counts as
    // yes.
    sh.rot_with_shape = !(rot && (*rot == "false" || *rot == "off" || *rot == "0"));
    fx.shadow = sh;
  }
  if (const El* g = list.child("a:glow")) {
    doc::Glow glow;
    const auto [c, t] = effect_color(*g);
    glow.color = c.value_or(Rgb{0x15, 0x60, 0x82});
    glow.transparency = t;
    glow.size = length(*g, "rad");
    fx.glow = glow;
  }
  // Left unset when the element is absent, which differs from an element whose radius is 0 or
  // unreadable.
  if (const El* e = list.child("a:softEdge")) fx.soft_edge = length(*e, "rad");
  return fx.sanitized();
}

std::optional<doc::TextWarp> story::text_warp(const El& warp) {
  const auto prst = warp.attr("prst");
  if (!prst) return std::nullopt;
  // Only listed presets are accepted; any other name gives no warp instead of a default one.
  if (std::find(doc::TEXT_WARP_PRESETS.begin(), doc::TEXT_WARP_PRESETS.end(), *prst) == doc::TEXT_WARP_PRESETS.end())
    return std::nullopt;
  auto out = doc::TextWarp::make(*prst);
  if (!out) return std::nullopt;
  if (const El* av = warp.child("a:avLst"))
    for (const El& gd : av->children("a:gd")) {
      const auto name = gd.attr("name"), fmla = gd.attr("fmla");
      if (!name || !fmla) continue;
      std::string_view f = trim(*fmla);
      // Only constant formulas such as "val 50000" are taken. Any other formula is skipped, and
      // the adjustment stays as `make` set it.
      if (!f.starts_with("val")) continue;
      f = trim(f.substr(3));
      // `std::from_chars` does not accept a leading plus sign, so it is removed first.
      if (f.starts_with('+')) f.remove_prefix(1);
      int64_t v = 0;
      const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
      // The number must fill the rest of the text: "val 5x" is dropped, not read as 5.
      if (f.empty() || ec != std::errc() || end != f.data() + f.size()) continue;
      out->set_adj(*name, v);
    }
  return out;
}

}  // namespace brivel::docx::read
