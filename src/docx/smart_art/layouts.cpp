// Where the shapes of each SmartArt layout go. Pure arithmetic on 32-bit
// floats, in the order written here: the drawing part records the results,
// and a reader that lays the diagram out again must find the same numbers.

#include "docx/smart_art/smart_art.h"

#include "docx/read/diagram/diagram.h"

#include <algorithm>
#include <cmath>

namespace brivel::docx::smart_art {

namespace {

using doc::SmartArtColors;
using doc::SmartArtSpec;

constexpr float PI = 3.14159265f;
constexpr float DEG = 0.0174532924f;

float fsin(float degrees) { return std::sin(degrees * DEG); }
float fcos(float degrees) { return std::cos(degrees * DEG); }

// The accent a shape of colour index k takes under the scheme.
int accent(SmartArtColors colors, size_t k) {
  // Colorful runs through the six accents and starts again: indices 0 to 5 take accents 1 to 6,
  // and index 6 takes accent 1. Every other scheme gives all shapes one accent, taken from the
  // scheme's numeric value, so the order of that enumeration matters.
  if (colors == SmartArtColors::Colorful) return static_cast<int>(k % 6) + 1;
  return static_cast<int>(colors) + 1;
}

// The common start of the filled shapes. It leaves the text box and the paragraphs for the caller
// to set.
Sh node(const SmartArtSpec& spec, size_t k, std::string_view geometry, std::array<float, 4> box) {
  Sh s;
  s.geometry = geometry;
  s.fill = Paint::accent_of(accent(spec.colors, k));
  s.line = Paint::light();
  s.box = box;
  return s;
}

// A straight line is given as the box it spans, so a vertical one has width 0 and a horizontal one
// height 0. A line rising to the right also needs flip_h, which the caller sets.
Sh connector(const SmartArtSpec& spec, size_t k, std::array<float, 4> box, float line_width) {
  Sh s;
  s.geometry = "line";
  s.fill = Paint::none();
  s.line = Paint::tinted(accent(spec.colors, k), 60'000);
  s.box = box;
  s.line_width = line_width;
  return s;
}

Sh arrow(const SmartArtSpec& spec, size_t k, std::array<float, 4> box) {
  Sh s;
  s.geometry = "rightArrow";
  s.fill = Paint::tinted(accent(spec.colors, k), 60'000);
  s.line = Paint::none();
  s.box = box;
  return s;
}

// A text box inset by `inset` of the box's width and height on each side.
std::array<float, 4> inset_box(const std::array<float, 4>& b, float inset, float share) {
  // The two factors belong together: the box stays centred only if share is 1 minus twice the
  // inset, as with 0.06 and 0.88. A box 100 wide then keeps 88, with 6 free on either side.
  return {b[0] + inset * b[2], b[1] + inset * b[3], share * b[2], share * b[3]};
}

// The same for a circle of diameter d (x + 0.15 d, …, 0.7 d).
std::array<float, 4> circle_text(const std::array<float, 4>& b, float d) {
  // The largest square inside a circle has a side of about 0.707 d, so 0.7 d keeps the corners of
  // the text box just within the edge.
  return {b[0] + 0.15f * d, b[1] + 0.15f * d, 0.7f * d, 0.7f * d};
}

float reduced(float degrees) {
  float r = std::fmod(degrees, 360.0f);
  if (r < 0) r += 360.0f;
  return r;
}

}  // namespace

// The result holds indices into the item list, not items, because paras() needs the position to
// find what follows an item.
std::vector<size_t> tops(std::span<const doc::SmartArtItem> items) {
  std::vector<size_t> out;
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].level == 0) out.push_back(i);
  return out;
}

// Item 0 is the centre, so the search starts at 1. Items directly below it and items without a
// parent become spokes; deeper ones do not, and reach the drawing as folded text of their spoke.
std::vector<size_t> radial(const SmartArtSpec& spec) {
  const auto parents = spec.parents();
  std::vector<size_t> out;
  for (size_t i = 1; i < spec.items.size(); ++i)
    if (!parents[i] || *parents[i] == 0) out.push_back(i);
  return out;
}

// Gives the item's own text and, when folding, the deeper items that follow it as bulleted
// paragraphs, all at one bullet level however deep they are. An index past the end gives no
// paragraphs.
std::vector<Para> paras(std::span<const doc::SmartArtItem> items, size_t i, bool fold) {
  std::vector<Para> out;
  if (i >= items.size()) return out;
  out.push_back({items[i].text, false});
  if (!fold) return out;
  // The run ends at the first item that is not deeper. With levels 0, 1, 2, 0 the first item takes
  // the next two, and the last starts its own shape.
  for (size_t j = i + 1; j < items.size() && items[j].level > items[i].level; ++j)
    out.push_back({"\u2022 " + items[j].text, true});
  return out;
}

namespace layouts {

std::vector<Sh> basic_list(const SmartArtSpec& spec, float W, float H) {
  const std::vector<size_t> top = tops(spec.items);
  const size_t n = top.size();
  std::vector<Sh> out;
  if (n == 0) return out;
  // The division rounds up, so five items in two columns need three rows.
  auto rows_of = [&](size_t q) { return (n + q - 1) / q; };
  auto width_of = [&](size_t q) {
    // A tile is half as wide again as it is high, so the height available also limits its width.
    // The factor 0.9 leaves room for the gaps of a tenth of a tile. For three items in 400 by 200,
    // one, two and three columns allow widths of 90, 135 and 120, so two columns win.
    return std::min(0.9f * W / static_cast<float>(q), 0.9f * 1.5f * H / static_cast<float>(rows_of(q)));
  };
  // Ties go to the larger column count.
  size_t cols = 1;
  float best = width_of(1);
  for (size_t q = 2; q <= n; ++q) {
    const float s = width_of(q);
    if (!(best > s)) {
      cols = q;
      best = s;
    }
  }
  const size_t rows = rows_of(cols);
  const float s = width_of(cols);
  const float h = s / 1.5f, hgap = 0.1f * s, vgap = 0.1f * h;
  const float y0 = (H - (static_cast<float>(rows - 1) * vgap + static_cast<float>(rows) * h)) * 0.5f;
  for (size_t j = 0; j < n; ++j) {
    const size_t row = j / cols, col = j % cols;
    // The last row holds what remains, and the next line centres each row by its own count. Five
    // items in three columns give rows of three and two.
    const size_t m = row + 1 < rows ? cols : n - (rows - 1) * cols;
    const float start = (W - (static_cast<float>(m - 1) * hgap + static_cast<float>(m) * s)) * 0.5f;
    const std::array<float, 4> box = {start + static_cast<float>(col) * (s + hgap),
                                      y0 + static_cast<float>(row) * (h + vgap), s, h};
    Sh sh = node(spec, j, "rect", box);
    sh.text_box = inset_box(box, 0.06f, 0.88f);
    sh.paragraphs = paras(spec.items, top[j], true);
    out.push_back(std::move(sh));
  }
  return out;
}

std::vector<Sh> process(const SmartArtSpec& spec, float W, float H) {
  const std::vector<size_t> top = tops(spec.items);
  const size_t n = top.size();
  std::vector<Sh> out;
  if (n == 0) return out;
  const float nf = static_cast<float>(n);
  // The width is shared among n boxes and n - 1 gaps of 0.45 of a box. Three boxes in 390 are 100
  // wide with gaps of 45, so a step is 145 and the last box ends at 390.
  const float bw = W / (nf + (nf - 1) * 0.45f);
  const float bh = std::min(0.6f * bw, 0.9f * H);
  const float g = 0.45f * bw, step = bw + g;
  // The arrows first, so that the boxes lie over their ends.
  for (size_t j = 0; j + 1 < n; ++j) {
    const float aw = 0.62f * g, ah = std::min(0.35f * bh, 0.7f * g);
    // The gap after box j begins at (j + 1) * step - g. The arrow takes up 0.62 of it and is
    // centred both in the gap and on the middle line of the boxes.
    out.push_back(arrow(spec, j,
                        {static_cast<float>(j + 1) * step - g + (g - aw) * 0.5f, H * 0.5f - ah * 0.5f, aw, ah}));
  }
  for (size_t j = 0; j < n; ++j) {
    const std::array<float, 4> box = {static_cast<float>(j) * step, (H - bh) * 0.5f, bw, bh};
    Sh sh = node(spec, j, "roundRect", box);
    sh.text_box = inset_box(box, 0.06f, 0.88f);
    sh.paragraphs = paras(spec.items, top[j], true);
    out.push_back(std::move(sh));
  }
  return out;
}

std::vector<Sh> cycle(const SmartArtSpec& spec, float W, float H) {
  const std::vector<size_t> top = tops(spec.items);
  const size_t n = top.size();
  std::vector<Sh> out;
  if (n == 0) return out;
  const float D = std::min(W, H), cx = W / 2, cy = H / 2;
  const float nf = static_cast<float>(n);
  // A single item keeps these values: one circle of half the smaller side, in the middle.
  float d = 0.5f * D, R = 0;
  if (n >= 2) {
    const float s = std::sin(PI / nf);
    d = 0.32f * D;
    // The diameter depends on the ring's radius, which in turn depends on the diameter, so a few
    // rounds close in on it. A circle may take 0.62 of the distance between neighbouring centres,
    // up to 0.32 of the smaller side. With eight items and a side of 300, the rounds give 48.4,
    // 59.7, 57.0 and 57.7. Another number of rounds would change the recorded results.
    for (int k = 0; k < 4; ++k) d = std::min(((D - d) * 0.5f) * 2 * s * 0.62f, 0.32f * D);
    R = (D - d) * 0.5f;
    // The arrow takes 0.6 of the free stretch between two neighbouring circles. At 2 points or
    // less the arrows are left out altogether.
    const float al = ((R + R) * s - d) * 0.6f;
    if (al > 2)
      for (size_t j = 0; j < n; ++j) {
        // The extra half step puts the arrow midway between circle j and the next. The -90 starts
        // the ring at the top, and as y grows downwards it runs clockwise. With four items the
        // first arrow sits at -45 and is turned by 45, along the ring.
        const float a = static_cast<float>(j) * 360 / nf - 90 + 180 / nf;
        const float ah = std::min(0.25f * d, 0.6f * al);
        Sh sh = arrow(spec, j, {cx + R * fcos(a) - al * 0.5f, cy + R * fsin(a) - ah * 0.5f, al, ah});
        sh.rotation = reduced(a + 90);
        out.push_back(std::move(sh));
      }
  }
  for (size_t j = 0; j < n; ++j) {
    const float a = static_cast<float>(j) * 360 / nf - 90;
    const float px = n >= 2 ? cx + R * fcos(a) : cx, py = n >= 2 ? cy + R * fsin(a) : cy;
    const std::array<float, 4> box = {px - d / 2, py - d / 2, d, d};
    Sh sh = node(spec, j, "ellipse", box);
    sh.text_box = circle_text(box, d);
    sh.paragraphs = paras(spec.items, top[j], true);
    out.push_back(std::move(sh));
  }
  return out;
}

std::vector<Sh> hierarchy(const SmartArtSpec& spec, float W, float H) {
  const size_t count = spec.items.size();
  std::vector<Sh> out;
  if (count == 0) return out;
  const auto parents = spec.parents();
  std::vector<std::vector<size_t>> children(count);
  std::vector<size_t> roots;
  for (size_t i = 0; i < count; ++i) {
    if (parents[i])
      children[*parents[i]].push_back(i);
    else
      roots.push_back(i);
  }
  // Leaf counts from the last item back: children always follow their parent.
  std::vector<double> leaves(count, 1);
  // Going backwards means the counts of an item's children are final before they are added up. An
  // item without children keeps its initial 1.
  for (size_t i = count; i-- > 0;)
    if (!children[i].empty()) {
      double sum = 0;
      for (size_t c : children[i]) sum += leaves[c];
      leaves[i] = sum;
    }
  double root_leaves = 0;
  for (size_t r : roots) root_leaves += leaves[r];

  // Each level gets a row of equal height. The boxes stay within the height only if the depth is
  // at least the highest level in the list, since top_of multiplies the row height by the level.
  const float rowH = H / (static_cast<float>(read::diagram::hierarchy_depth(spec.items)) + 1);
  // The width is divided by leaves, not by items, so a branch gets room in proportion to its
  // lowest boxes. The lower bound of 1 keeps the divisor from being zero.
  const float unit = W / static_cast<float>(std::max(root_leaves, 1.0));
  float nodeH = 0.62f * rowH;
  const float nodeW = std::min(0.88f * unit, 1.8f * nodeH);
  // The height is cut back after the width is known, so that narrow columns do not give tall, thin
  // boxes. With rows of 100 and units of 50 the width is 44, and the height drops from 62 to 35.2.
  nodeH = std::min(nodeH, 0.8f * nodeW);
  const float yoff = (rowH - nodeH) * 0.5f;

  std::vector<double> start(count, 0);
  float x = 0;
  for (size_t r : roots) {
    start[r] = x;
    x += static_cast<float>(leaves[r]) * unit;
  }
  // Going forwards works because a parent comes before its children, so its own start is set
  // before its span is divided among them. With units of 100, children of two leaves and one leaf
  // under a root at 0 start at 0 and 200.
  for (size_t i = 0; i < count; ++i) {
    float cx = static_cast<float>(start[i]);
    for (size_t c : children[i]) {
      start[c] = cx;
      cx += static_cast<float>(leaves[c]) * unit;
    }
  }
  std::vector<size_t> all(count);
  for (size_t i = 0; i < count; ++i) all[i] = i;
  const std::vector<float> centre = read::diagram::node_centres(start, leaves, unit, all);
  auto top_of = [&](size_t i) { return static_cast<float>(spec.items[i].level) * rowH + yoff; };

  // Each parent is joined to its children by a stem down to half way, a bar across and a drop to
  // each child. The connectors are added before the boxes, so the boxes are drawn over them.
  for (size_t p = 0; p < count; ++p) {
    if (children[p].empty()) continue;
    const float px = centre[p], pb = top_of(p) + nodeH, ct = top_of(children[p].front());
    const float my = (pb + ct) * 0.5f;
    out.push_back(connector(spec, p, {px, std::min(pb, my), 0, std::abs(my - pb)}, 1.5f));
    float lo = px, hi = px;
    for (size_t c : children[p]) {
      lo = std::min(lo, centre[c]);
      hi = std::max(hi, centre[c]);
    }
    // The bar is left out when parent and children stand practically in one column, as with an
    // only child right below its parent.
    if (hi - lo > 0.5f) out.push_back(connector(spec, p, {lo, my, hi - lo, 0}, 1.5f));
    for (size_t c : children[p])
      out.push_back(connector(spec, p, {centre[c], std::min(my, ct), 0, std::abs(ct - my)}, 1.5f));
  }
  for (size_t i = 0; i < count; ++i) {
    const std::array<float, 4> box = {centre[i] - nodeW * 0.5f, top_of(i), nodeW, nodeH};
    Sh sh = node(spec, i, "roundRect", box);
    sh.text_box = inset_box(box, 0.06f, 0.88f);
    // Nothing is folded here, because every item, at whatever level, has a box of its own.
    sh.paragraphs = paras(spec.items, i, false);
    out.push_back(std::move(sh));
  }
  return out;
}

std::vector<Sh> pyramid(const SmartArtSpec& spec, float W, float H) {
  const std::vector<size_t> top = tops(spec.items);
  const size_t n = top.size();
  std::vector<Sh> out;
  if (n == 0) return out;
  const float nf = static_cast<float>(n);
  // The pyramid is at most 1.3 times as wide as it is high and is centred, so a wide frame leaves
  // space on both sides.
  const float pw = std::min(W, 1.3f * H), x0 = (W - pw) * 0.5f, rh = H / nf;
  for (size_t j = 0; j < n; ++j) {
    const float jf = static_cast<float>(j);
    Sh sh;
    if (j == 0) {
      const float w0 = pw / nf;
      sh = node(spec, j, "triangle", {x0 + (pw - w0) * 0.5f, 0, w0, rh});
      // The text box sits in the lower part of the triangle, from 0.4 to 0.96 of its height, where
      // there is more width for it.
      sh.text_box = {sh.box[0] + 0.22f * w0, 0.4f * rh, 0.56f * w0, 0.56f * rh};
    } else {
      // The upper edge of a row is as wide as the lower edge of the row above, which makes the
      // slanted sides run on in straight lines.
      const float wb = (jf + 1) * pw / nf, wt = jf * pw / nf;
      sh = node(spec, j, "trapezoid", {x0 + (pw - wb) * 0.5f, jf * rh, wb, rh});
      // The adjustment is the inset of the upper edge on each side, as a share of the shorter side
      // in 100000ths. For the second of three rows in a 300 by 300 frame the widths are 200 and
      // 100 and the row is 100 high, so 50 / 100 gives 50000. The lower bound guards the division.
      const float adj = std::round(((wb - wt) * 0.5f) / std::max(std::min(wb, rh), 0.01f) * 100'000.0f);
      sh.adjust = static_cast<int64_t>(std::clamp(adj, 0.0f, 10'000'000.0f));
      const float tw = ((wb + wt) * 0.5f) * 0.8f;
      sh.text_box = {W * 0.5f - tw * 0.5f, jf * rh + 0.08f * rh, tw, 0.84f * rh};
    }
    sh.paragraphs = paras(spec.items, top[j], true);
    out.push_back(std::move(sh));
  }
  return out;
}

std::vector<Sh> radial(const SmartArtSpec& spec, float W, float H) {
  std::vector<Sh> out;
  if (spec.items.empty()) return out;
  // The namespace is needed, since inside layouts the plain name finds this function and not the
  // one that picks the spokes.
  const std::vector<size_t> spokes = smart_art::radial(spec);
  const size_t m = spokes.size();
  const float D = std::min(W, H), cx = W / 2, cy = H / 2;
  if (m == 0) {
    const float dc = 0.5f * D;
    const std::array<float, 4> box = {cx - dc / 2, cy - dc / 2, dc, dc};
    Sh sh = node(spec, 0, "ellipse", box);
    sh.text_box = circle_text(box, dc);
    sh.paragraphs = paras(spec.items, 0, false);
    out.push_back(std::move(sh));
    return out;
  }
  const float mf = static_cast<float>(m);
  // For one spoke the sine of half a turn is practically 0 and would shrink its circle to nothing,
  // so 1 is used.
  const float s = m >= 2 ? std::sin(PI / mf) : 1.0f;
  float ds = 0.24f * D;
  // The same approach by rounds as in cycle(), with circles that may take 0.85 of the distance
  // between neighbours, up to 0.24 of the smaller side.
  for (int k = 0; k < 4; ++k) ds = std::min(((D - ds) * 0.5f) * 2 * s * 0.85f, 0.24f * D);
  const float R = (D - ds) * 0.5f;
  // The middle circle fills the space inside the ring less a margin of 0.03 of the smaller side,
  // but stays between 0.05 and 0.36 of that side. With four spokes and a side of 300 there would
  // be room for 138, and the cap makes it 108.
  const float dc = std::max(std::min(((R - 0.5f * ds) + (-0.03f * D)) * 2, 0.36f * D), 0.05f * D);
  std::vector<std::pair<float, float>> at(m);
  for (size_t j = 0; j < m; ++j) {
    const float a = static_cast<float>(j) * 360 / mf - 90;
    at[j] = {cx + R * fcos(a), cy + R * fsin(a)};
  }
  for (size_t j = 0; j < m; ++j) {
    const auto [px, py] = at[j];
    // The spokes run from centre to centre and are added before the circles, which then cover
    // their ends.
    Sh sh = connector(spec, 0, {std::min(cx, px), std::min(cy, py), std::abs(px - cx), std::abs(py - cy)}, 1.5f);
    // The plain line shape falls from top left to bottom right. For a spoke to the upper right or
    // lower left the product is negative, and the line has to be mirrored.
    sh.flip_h = (px - cx) * (py - cy) < 0;
    out.push_back(std::move(sh));
  }
  const std::array<float, 4> centre = {cx - dc / 2, cy - dc / 2, dc, dc};
  Sh middle = node(spec, 0, "ellipse", centre);
  middle.text_box = circle_text(centre, dc);
  middle.paragraphs = paras(spec.items, 0, false);
  out.push_back(std::move(middle));
  for (size_t j = 0; j < m; ++j) {
    const auto [px, py] = at[j];
    const std::array<float, 4> box = {px - ds / 2, py - ds / 2, ds, ds};
    // Index 0 belongs to the middle circle, so the spokes take their colours from 1 on.
    Sh sh = node(spec, j + 1, "ellipse", box);
    sh.text_box = circle_text(box, ds);
    sh.paragraphs = paras(spec.items, spokes[j], true);
    out.push_back(std::move(sh));
  }
  return out;
}

std::vector<Sh> matrix(const SmartArtSpec& spec, float W, float H) {
  const std::vector<size_t> top = tops(spec.items);
  const size_t n = top.size();
  std::vector<Sh> out;
  if (n == 0) return out;
  // Finds the smallest square grid that holds the items, in whole numbers and so without the
  // rounding of a square root. Five items give three columns, and then only the two rows they
  // need.
  size_t cols = 1;
  while (cols * cols < n) ++cols;
  const size_t rows = (n + cols - 1) / cols;
  const float cell = std::min(W / static_cast<float>(cols), H / static_cast<float>(rows));
  const float x0 = (W - static_cast<float>(cols) * cell) * 0.5f, y0 = (H - static_cast<float>(rows) * cell) * 0.5f;
  // Each tile leaves 0.02 of its cell free on every side: a cell of 100 holds a tile of 96 set in
  // by 2. A last row that is not full starts at the left and is not centred.
  const float s = cell - 0.04f * cell, inset = 0.02f * cell;
  for (size_t j = 0; j < n; ++j) {
    const float row = static_cast<float>(j / cols), col = static_cast<float>(j % cols);
    const std::array<float, 4> box = {col * cell + x0 + inset, row * cell + y0 + inset, s, s};
    Sh sh = node(spec, j, "roundRect", box);
    sh.text_box = {box[0] + 0.1f * s, box[1] + 0.1f * s, 0.8f * s, 0.8f * s};
    sh.paragraphs = paras(spec.items, top[j], true);
    out.push_back(std::move(sh));
  }
  return out;
}

std::vector<Sh> venn(const SmartArtSpec& spec, float W, float H) {
  const std::vector<size_t> top = tops(spec.items);
  const size_t n = top.size();
  std::vector<Sh> out;
  if (n == 0) return out;
  const float nf = static_cast<float>(n);
  const float D = std::min(W, H), cx = W / 2, cy = H / 2;
  // This is the distance of the circles from the middle, in radii. It puts neighbouring centres
  // 1.5 radii apart, less than a diameter, so they overlap. A single circle gets 0 and stays in
  // the middle.
  const float f = n >= 2 ? std::max(0.75f / std::sin(PI / nf), 0.6f) : 0.0f;
  // The radius is chosen so that offset and radius together make half the smaller side. Two
  // circles with a side of 350 have a radius of 100 and an offset of 75, so their centres are 150
  // apart.
  const float r = D / ((1 + f) * 2), o = f * r;
  // Two circles stand side by side, beginning on the left; any other number begins at the top.
  const float first = n == 2 ? 180.0f : -90.0f;
  std::vector<float> angle(n);
  std::vector<std::pair<float, float>> at(n);
  std::vector<std::array<float, 4>> boxes(n);
  for (size_t j = 0; j < n; ++j) {
    angle[j] = static_cast<float>(j) * 360 / nf + first;
    at[j] = {cx + o * fcos(angle[j]), cy + o * fsin(angle[j])};
    boxes[j] = {at[j].first - r, at[j].second - r, 2 * r, 2 * r};
  }
  // Fills, outlines and texts are added in three separate passes over the same boxes. In a single
  // pass the fill of a later circle would cover the outline and text of an earlier one.
  for (size_t j = 0; j < n; ++j) {
    Sh sh;
    sh.geometry = "ellipse";
    sh.fill = Paint::tinted(accent(spec.colors, j), 40'000);
    sh.fill_alpha = 60'000;
    sh.line = Paint::none();
    sh.box = boxes[j];
    out.push_back(std::move(sh));
  }
  for (size_t j = 0; j < n; ++j) {
    Sh sh;
    sh.geometry = "ellipse";
    sh.fill = Paint::none();
    sh.line = Paint::accent_of(accent(spec.colors, j));
    sh.line_width = 1.5f;
    sh.box = boxes[j];
    out.push_back(std::move(sh));
  }
  for (size_t j = 0; j < n; ++j) {
    const float tw = 1.1f * r, th = 0.8f * r;
    auto [tx, ty] = at[j];
    if (n >= 2) {
      // The text moves outwards by 0.35 of a radius, away from the part where the circles overlap.
      tx += 0.35f * r * fcos(angle[j]);
      ty += 0.35f * r * fsin(angle[j]);
    }
    Sh sh;
    sh.geometry = "rect";
    sh.fill = Paint::none();
    sh.line = Paint::none();
    sh.dark_text = true;
    sh.box = {tx - tw / 2, ty - th / 2, tw, th};
    sh.text_box = sh.box;
    sh.paragraphs = paras(spec.items, top[j], true);
    out.push_back(std::move(sh));
  }
  return out;
}

}  // namespace layouts

}  // namespace brivel::docx::smart_art
