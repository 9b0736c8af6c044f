#pragma once
// What the Draw tests share: laid-out documents of one-line paragraphs
// (paragraph k of a Letter page begins at page y 72 + 20 k), strokes given
// as point lists, and reading ink back.

#include "arrange/arrange_support.h"
#include "cmd_support.h"
#include "doc/graphics/freeform.h"

#include <string>
#include <utility>
#include <vector>

namespace brivel::engine::draw_test {

using arrange_test::ANCHOR;
using arrange_test::document;
using arrange_test::laid;
using arrange_test::object_at;
using arrange_test::para;
using cmd_test::outcome;

using Pts = std::vector<std::pair<float, float>>;

inline std::string num(float v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

inline std::string points_json(const Pts& pts) {
  std::string out = "[";
  for (size_t k = 0; k < pts.size(); ++k) out += (k ? ",[" : "[") + num(pts[k].first) + "," + num(pts[k].second) + "]";
  return out + "]";
}

/// "draw.stroke" parameters on `page` through the points, with more keys.
inline std::string stroke(const Pts& pts, const std::string& more = "", size_t page = 0) {
  return R"({"page":)" + std::to_string(page) + R"(,"points":)" + points_json(pts) + more + "}";
}

/// A horizontal stroke at page y from x0 to x1 in steps of 10.
inline Pts across(float y, float x0, float x1) {
  Pts out;
  for (float x = x0; x <= x1; x += 10) out.emplace_back(x, y);
  return out;
}

/// A closed square outline with its top-left corner at (x, y).
inline Pts square(float x, float y, float side) {
  Pts out;
  for (float t = 0; t < side; t += 5) out.emplace_back(x + t, y);
  for (float t = 0; t < side; t += 5) out.emplace_back(x + side, y + t);
  for (float t = 0; t < side; t += 5) out.emplace_back(x + side - t, y + side);
  for (float t = 0; t < side; t += 5) out.emplace_back(x, y + side - t);
  out.emplace_back(x, y);
  return out;
}

/// "draw.lasso" parameters with a rectangle loop (x0, y0)–(x1, y1).
inline std::string lasso_box(float x0, float y0, float x1, float y1, size_t page = 0) {
  return R"({"page":)" + std::to_string(page) + R"(,"points":)" +
         points_json({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) + "}";
}

/// A session over `n` one-line paragraphs "Line k." with page layout.
inline Session lines(size_t n) {
  std::vector<std::string> paras;
  for (size_t k = 0; k < n; ++k) paras.push_back(para("Line " + std::to_string(k) + "."));
  return laid(document(paras));
}

/// The shape anchored at the body position, or null.
inline const doc::obj::Shape* shape_at(const Session& s, uint32_t block, uint64_t off) {
  const doc::InlineObject* o = object_at(s, block, off);
  return o ? o->as<doc::obj::Shape>() : nullptr;
}

/// The ink strokes "draw.replay" lists (as its answer's "strokes"), the
/// replay stopped again afterwards.
inline std::string replayed(Session& s) {
  const std::string out = outcome(s, "draw.replay", R"({"value":true})");
  (void)s.run("draw.replay", cmd_test::params(R"({"value":false})"));
  return out;
}

}  // namespace brivel::engine::draw_test
