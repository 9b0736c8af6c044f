// What is drawn around, above or below content: delimited groups, group
// characters, bars, border boxes and accents.

#include "doc/math/math.h"
#include "fonts/math.h"
#include "layout/math/ctx.h"
#include "unicode/unicode.h"

#include <algorithm>

namespace brivel::layout::math {

namespace {

// Turns one code point into UTF-8 text for glyphs(), which shapes strings rather than code points.
std::string utf8_of(char32_t c) {
  std::string text;
  unicode::append_utf8(text, c);
  return text;
}

// Grows a box's extents to a rule or line spanning `bottom` to `top`.
void grow_to(Bx& box, float bottom, float top) {
  // `bottom` is signed upward while descent counts downward, hence the sign change. A rule from -3
  // to -2 makes the descent at least 3, and a rule wholly above the baseline leaves a non-negative
  // descent alone.
  box.ascent = std::max(box.ascent, top);
  box.descent = std::max(box.descent, -bottom);
}

// accent() draws these marks as a filled rule as wide as the base, so the font's glyph for them is
// not looked up.
bool is_overline_accent(char32_t c) { return c == U'\u0304' || c == U'\u0305' || c == U'\u00AF' || c == U'\u203E'; }

// Marks that accent() may widen to cover their base. Other accents keep their natural size however
// wide the base is.
bool is_stretchable_accent(char32_t c) {
  switch (c) {
    case U'\u23B4': case U'\u23B5': case U'\u23DC': case U'\u23DD': case U'\u23DE': case U'\u23DF':
    case U'\u20D0': case U'\u20D1': case U'\u20D6': case U'\u20D7': case U'\u20E1':
    case U'\u2190': case U'\u2192': case U'\u2194':
      return true;
    default:
      return false;
  }
}

}  // namespace

// The elements are laid out first because a growing delimiter needs their largest ascent and
// descent. Delimiters, elements and separators are then joined left to right by hcat. An empty
// element list leaves both extents at 0.
Bx Ctx::delimited(const doc::mnode::Delim& delim, MathStyle style, size_t depth) {
  std::vector<Bx> elems = arg_lists(delim.elems, 0, style, depth);
  float height = 0, depth_below = 0;
  for (const Bx& e : elems) {
    height = std::max(height, e.ascent);
    depth_below = std::max(depth_below, e.descent);
  }
  const Grow grow = delim.grow ? Grow::Grow : Grow::Fixed;
  const Centre centre = delim.shp_match ? Centre::Content : Centre::Axis;
  const auto piece = [&](char32_t c, Cls cls) {
    Bx b = delimiter(c, height, depth_below, style, grow, centre);
    // Neither delimiter() nor glyphs() sets the edge classes, so each piece gets its own here.
    b.left = b.right = cls;
    return b;
  };
  std::vector<Bx> pieces;
  // Three elements need 3 + 2 separators + 2 delimiters = 7 places. With no elements two
  // delimiters can still arrive, and the vector simply grows past the reserve.
  pieces.reserve(2 * elems.size() + 1);
  if (delim.beg) pieces.push_back(piece(*delim.beg, Cls::Open));
  for (size_t i = 0; i < elems.size(); ++i) {
    elems[i].left = elems[i].right = Cls::Inner;
    pieces.push_back(std::move(elems[i]));
    // Separators go between elements only.
    if (delim.sep && i + 1 < elems.size()) pieces.push_back(piece(*delim.sep, Cls::Ord));
  }
  if (delim.end) pieces.push_back(piece(*delim.end, Cls::Close));
  Bx out = hcat(std::move(pieces));
  // The group shows its delimiters' classes to its neighbours. A side without a delimiter counts
  // as Inner.
  out.left = delim.beg ? Cls::Open : Cls::Inner;
  out.right = delim.end ? Cls::Close : Cls::Inner;
  return out;
}

// Tries to stretch the mark to the body's width and otherwise shapes it at its natural size. The
// narrower of the two is centred: a body of 10 under a mark of 14 starts at x = 2.
Bx Ctx::group_char(const doc::mnode::GroupChr& group, MathStyle style, size_t depth) {
  const float s = level_size(style);
  Bx body = sub(0, group.e, style, depth);
  std::optional<Bx> mark;
  const fonts::math::MathTable* table = math && *math ? math->get() : nullptr;
  if (table) {
    const auto it = table->horizontal.find(face->glyph_for(group.chr));
    if (it != table->horizontal.end())
      mark = stretch(it->second, table->min_connector_overlap, body.width, s, Direction::Horizontal);
    // Pieces made by stretch() carry no text, so the character is written into them. The fallback
    // below already has its text from shaping.
    if (mark) name_glyphs(*mark, group.chr);
  }
  if (!mark) mark = glyphs(face, math, face, utf8_of(group.chr), s, 0, color, false, false);

  Bx out;
  const float width = std::max(body.width, mark->width);
  out.width = width;
  const float body_width = body.width, body_ascent = body.ascent, body_descent = body.descent;
  out.put(std::move(body), (width - body_width) / 2, 0);
  // `dy` is the mark's baseline, chosen so that its ink clears the body by the gap. With a body
  // ascent of 7, a gap of 1 and a mark whose lowest ink is at 5 (descent -5), dy is 3 and the ink
  // starts at 8.
  const float dy = group.top
                       ? body_ascent + k(constant::STRETCH_STACK_GAP_ABOVE_MIN, 0.1f, style) + mark->descent
                       : -(body_descent + k(constant::STRETCH_STACK_GAP_BELOW_MIN, 0.1f, style) + mark->ascent);
  const float mark_width = mark->width;
  out.put(std::move(*mark), (width - mark_width) / 2, dy);
  return out;
}

Bx Ctx::bar(const doc::mnode::Bar& node, MathStyle style, size_t depth) {
  using namespace constant;
  Bx body = sub(0, node.e, style, depth);
  Bx out;
  out.width = body.width;
  const float body_width = body.width, body_ascent = body.ascent, body_descent = body.descent;
  out.put(std::move(body), 0, 0);
  if (node.top) {
    // The floor MIN_RULE keeps the rule from becoming too thin to draw when the font's value is
    // tiny or zero.
    const float t = std::max(k(OVERBAR_RULE_THICKNESS, 0.05f, style), MIN_RULE);
    const float y = body_ascent + k(OVERBAR_VERTICAL_GAP, 0.15f, style);
    if (body_width > 0) {
      out.items.emplace_back(Fill{0, y, body_width, t, color});
      grow_to(out, y, y + t);
    }
    // The room above is kept even over empty content, so lines line up.
    out.ascent = std::max(out.ascent, y + t + k(OVERBAR_EXTRA_ASCENDER, 0.05f, style));
  } else {
    const float t = std::max(k(UNDERBAR_RULE_THICKNESS, 0.05f, style), MIN_RULE);
    // A Fill is placed by its lower edge, so the thickness is part of the drop. Descent 2, gap 1
    // and thickness 0.5 give y = -3.5, with the rule's upper edge at -3.
    const float y = -(body_descent + k(UNDERBAR_VERTICAL_GAP, 0.15f, style) + t);
    if (body_width > 0) {
      out.items.emplace_back(Fill{0, y, body_width, t, color});
      grow_to(out, y, y + t);
    }
    // Since y is negative, this is the depth of the rule's lower edge plus the extra room. It is
    // kept over empty content too, as above.
    out.descent = std::max(out.descent, k(UNDERBAR_EXTRA_DESCENDER, 0.05f, style) - y);
  }
  return out;
}

Bx Ctx::border_box(const doc::mnode::BorderBox& border, MathStyle style, size_t depth) {
  const float s = level_size(style);
  Bx body = sub(0, border.e, style, depth);
  const float t = std::max(k(constant::FRACTION_RULE_THICKNESS, 0.05f, style), MIN_RULE);
  const float p = 0.12f * s;
  // Padding and rule thickness count on both sides even where a side is hidden, so hiding sides
  // does not move the content. At s = 10 and t = 0.5 a body of 20 gives 2.4 + 20 + 1 = 23.4.
  const float width = 2 * p + body.width + 2 * t;
  Bx out;
  out.width = width;
  const float inner_top = body.ascent + p;
  const float top = inner_top + t;
  const float bottom = -(body.descent + p + t);
  const float height = top - bottom;
  // Equal room is added above and below, so the body's middle is also the frame's middle.
  const float middle = (body.ascent - body.descent) / 2;
  out.put(std::move(body), t + p, 0);

  const auto rule = [&](float x, float y, float w, float h) {
    out.items.emplace_back(Fill{x, y, w, h, color});
    grow_to(out, y, y + h);
  };
  // The indices of `hide` are top, bottom, left and right. The side rules run the full outer
  // height, so the corners are filled even when the top or bottom is hidden.
  if (!border.hide[0] && width > 0) rule(0, inner_top, width, t);
  if (!border.hide[1] && width > 0) rule(0, bottom, width, t);
  if (!border.hide[2] && height > 0) rule(0, bottom, t, height);
  if (!border.hide[3] && height > 0) rule(width - t, bottom, t, height);
  const auto line = [&](float x0, float y0, float x1, float y1) {
    out.items.emplace_back(Stroke{x0, y0, x1, y1, t, color, StrokeStyle::Solid});
  };
  // The indices of `strike` are horizontal, vertical, rising diagonal and falling diagonal.
  if (border.strike[0]) line(0, middle, width, middle);
  if (border.strike[1]) line(width / 2, bottom, width / 2, top);
  // The diagonals run corner to corner of the outer frame.
  if (border.strike[2]) line(0, bottom, width, top);
  if (border.strike[3]) line(0, top, width, bottom);
  // Reserves the frame's height when some or all sides are hidden, and covers the strikes, which
  // do not grow the box themselves.
  grow_to(out, bottom, top);
  return out;
}

Bx Ctx::accent(const doc::mnode::Acc& acc, MathStyle style, size_t depth) {
  using namespace constant;
  const float s = level_size(style);
  // The base is set in the cramped form of the style. The result takes its width and edge classes
  // from this base, not from the mark.
  Bx body = sub(0, acc.e, style.cramped_style(), depth);
  Bx out;
  out.width = body.width;
  out.left = body.left;
  out.right = body.right;

  if (is_overline_accent(acc.chr)) {
    const float t = std::max(k(OVERBAR_RULE_THICKNESS, 0.05f, style), MIN_RULE);
    const float y = body.ascent + k(OVERBAR_VERTICAL_GAP, 0.15f, style);
    const float body_width = body.width;
    out.put(std::move(body), 0, 0);
    if (body_width > 0) {
      out.items.emplace_back(Fill{0, y, body_width, t, color});
      out.ascent = std::max(out.ascent, y + t);
    }
    return out;
  }

  const uint32_t g = face->glyph_for(acc.chr);
  const auto ink = g != 0 ? fonts::math::glyph_bounds(*face, g) : std::nullopt;
  // A base up to 1.2 times the accent's ink keeps the ordinary glyph. Ink of 400 units at s = 10
  // and 1000 units per em gives a limit of 4.8. Without bounds the limit is 0, so a base of any
  // positive width asks for stretching.
  const float ink_width = ink ? 1.2f * ((*ink)[2] - (*ink)[0]) * s / upem : 0.0f;
  std::optional<Bx> mark;
  if (g != 0 && is_stretchable_accent(acc.chr) && body.width > ink_width) mark = stretch_h(g, body.width, s);
  // Fallbacks run from the stretched form to the plain glyph, and to shaped text when the face has
  // no glyph (id 0).
  if (!mark && g != 0) mark = glyph_id(face, math, g, s, color);
  if (mark) name_glyphs(*mark, acc.chr);
  if (!mark) mark = glyphs(face, math, face, utf8_of(acc.chr), s, 0, color, false, false);

  // Over one glyph the accent sits on its attachment point (the slanted top
  // of an italic letter); over anything else, over the centre.
  const float base_x = body.glyph ? body.glyph->accent_x : body.width / 2;
  // Half the width serves for an assembly of several glyphs. A lone glyph gets a better point
  // below.
  float accent_x = mark->width / 2;
  if (!mark->items.empty()) {
    if (const auto* lone = std::get_if<Glyphs>(&mark->items.front().value); lone && lone->glyphs.size() == 1) {
      const uint32_t h = lone->glyphs.front().id;
      const float e = s / upem;
      const fonts::math::MathTable* table = math && *math ? math->get() : nullptr;
      std::optional<float> attachment;
      if (table) {
        const auto it = table->top_accents.find(h);
        if (it != table->top_accents.end()) attachment = it->second;
      }
      if (attachment) {
        accent_x = e * *attachment;
      } else if (const auto b = fonts::math::glyph_bounds(*face, h)) {
        // Combining marks may have ink left of their origin, so the ink's centre is used, not half
        // the advance. Ink from -300 to -100 at e = 0.01 gives -2, which moves the mark right by
        // 2.
        accent_x = e * ((*b)[0] + (*b)[2]) / 2;
      }
    }
  }
  const float base_height = k(ACCENT_BASE_HEIGHT, 0.45f, style);
  float dx = base_x - accent_x;
  // A wide accent over a narrow base is centred rather than pushed left.
  if (body.width < mark->width && dx < 0) dx = (body.width - mark->width) / 2;
  // The font draws accents for a base of `base_height`, and only a taller base lifts them. With
  // 4.5, an ascent of 7 lifts by 2.5 and an ascent of 3 by nothing.
  const float dy = std::max(body.ascent - base_height, 0.0f);
  out.italic = body.italic;
  out.put(std::move(body), 0, 0);
  out.put(std::move(*mark), dx, dy);
  return out;
}

}  // namespace brivel::layout::math
