/*
 * Answers questions about a look read from a file: whether it still applies, what an adjust value
 * is, and how the outline is dashed. Callers check holds first, as the other two do not.
 */
#include "doc/object/shape_look.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace brivel::doc {

bool ShapeLook::holds(ShapeKind k, const std::optional<Rgb>& f, const std::optional<Rgb>& s, float width,
                      bool start, bool end) const {
  // Widths are compared exactly, and an absent colour equals only another absent one.
  return kind == k && fill == f && stroke == s && stroke_width == width && arrow_start == start && arrow_end == end;
}

double ShapeLook::adj_value(std::string_view name, double fallback) const {
  for (const PresetAdj& a : adj) {
    // The first entry with the name decides; if it is unusable, later duplicates are not tried.
    if (a.name != name) continue;
    std::string_view f = a.formula;
    if (!f.starts_with("val ")) return fallback;
    f.remove_prefix(4);
    while (!f.empty() && (f.front() == ' ' || f.front() == '\t')) f.remove_prefix(1);
    while (!f.empty() && (f.back() == ' ' || f.back() == '\t')) f.remove_suffix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
    // The whole text must be a number, so "val 25000x" gives the fallback. The finite check is
    // needed because from_chars also accepts "inf" and "nan".
    if (ec != std::errc() || end != f.data() + f.size() || !std::isfinite(v)) return fallback;
    return std::clamp(v, -1e9, 1e9);
  }
  return fallback;
}

std::vector<float> ShapeLook::dash_pattern() const {
  struct Named {
    std::string_view name;
    std::vector<float> pattern;
  };
  // Dash and gap lengths in line widths, as the named dashes are defined.
  static const Named TABLE[] = {
      {"dot", {1, 3}},          {"dash", {4, 3}},          {"lgDash", {8, 3}},
      {"dashDot", {4, 3, 1, 3}}, {"lgDashDot", {8, 3, 1, 3}}, {"lgDashDotDot", {8, 3, 1, 3, 1, 3}},
      {"sysDash", {3, 1}},      {"sysDot", {1, 1}},        {"sysDashDot", {3, 1, 1, 1}},
      {"sysDashDotDot", {3, 1, 1, 1, 1, 1}},
  };
  for (const Named& n : TABLE)
    if (n.name == dash) return n.pattern;
  // The custom dash counts only when no name is given; an unknown name ends up solid.
  if (dash.empty()) return custom_dash;
  return {};
}

}  // namespace brivel::doc
