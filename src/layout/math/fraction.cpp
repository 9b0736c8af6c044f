// Fractions (built up with or without a rule, skewed, linear) and radicals:
// the two structures that stack their arguments around a rule.

#include "doc/math/math.h"
#include "layout/math/ctx.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>

namespace brivel::layout::math {

namespace {

// The larger of two values; a NaN does not count.
float max_number(float a, float b) {
  // A plain std::max would return a NaN held in its first argument. If both are NaN the result is
  // NaN.
  if (std::isnan(b)) return a;
  if (std::isnan(a)) return b;
  return a < b ? b : a;
}

std::string utf8_of(char32_t c) {
  std::string text;
  unicode::append_utf8(text, c);
  return text;
}

}  // namespace

// Linear sets both parts on the baseline beside a slash, Skewed shifts them around one, and other
// kinds stack them, with a rule only for Bar. The numerator is child 0 and the denominator child 1
// throughout.
Bx Ctx::fraction(const doc::mnode::Frac& frac, MathStyle style, size_t depth) {
  using namespace constant;
  const float s = level_size(style);
  if (frac.kind == doc::FracKind::Linear) {
    Bx num = sub(0, frac.num, style, depth);
    Bx den = sub(1, frac.den, style, depth);
    // Passing the level lets this slash take the font's script alternate. The skewed slash below
    // passes 0 and does not.
    Bx slash = glyphs(face, math, face, "/", s, style.level, color, false, false);
    slash.glyph.reset();
    std::vector<Bx> parts;
    parts.push_back(std::move(num));
    parts.push_back(std::move(slash));
    parts.push_back(std::move(den));
    return hcat(std::move(parts));
  }

  Bx out;
  if (frac.kind == doc::FracKind::Skewed) {
    Bx num = sub(0, frac.num, style.superscript(), depth);
    Bx den = sub(1, frac.den, style.subscript(), depth);
    Bx slash = glyphs(face, math, face, utf8_of(U'\u2044'), s, 0, color, false, false);
    // Half the gap goes on each side of the slash. With a gap of 2, a numerator of 5 and a slash
    // of 3, the slash starts at 6 and the denominator at 10.
    const float h = k(SKEWED_FRACTION_HORIZONTAL_GAP, 0.35f, style) / 2;
    const float x_slash = h + num.width;
    const float x_den = h + x_slash + slash.width;
    out.width = x_den + den.width;
    const float axis = k(AXIS_HEIGHT, 0.25f, style);
    const float q = k(SKEWED_FRACTION_VERTICAL_GAP, 0.1f, style);
    // A face whose axis lies below the baseline never lowers the numerator.
    out.put(std::move(num), 0, std::max(axis + q / 2, 0.0f));
    out.put(std::move(slash), x_slash, 0);
    // The vertical gap is split as well: with axis 2.5 and q = 1 the numerator rises by 3 and the
    // denominator drops by 0.5.
    out.put(std::move(den), x_den, -q / 2);
    return out;
  }

  const bool with_bar = frac.kind == doc::FracKind::Bar;
  Bx num = sub(0, frac.num, style.numerator(), depth);
  Bx den = sub(1, frac.den, style.denominator(), depth);
  const float axis = k(AXIS_HEIGHT, 0.25f, style);
  // Both shifts are positive distances from the baseline: `up` raises the numerator, `down` lowers
  // the denominator.
  float up = 0, down = 0;
  if (!with_bar) {
    float gap_min = 0;
    if (style.display) {
      up = k(STACK_TOP_DISPLAY_STYLE_SHIFT_UP, 0.68f, style);
      down = k(STACK_BOTTOM_DISPLAY_STYLE_SHIFT_DOWN, 0.69f, style);
      gap_min = k(STACK_DISPLAY_STYLE_GAP_MIN, 0.28f, style);
    } else {
      up = k(STACK_TOP_SHIFT_UP, 0.44f, style);
      down = k(STACK_BOTTOM_SHIFT_DOWN, 0.34f, style);
      gap_min = k(STACK_GAP_MIN, 0.12f, style);
    }
    // Distance from the numerator's lowest ink to the denominator's highest, negative when they
    // overlap. Shifts of 4.4 and 3.4 with a descent of 2 and an ascent of 7 give 2.4 - 3.6 = -1.2.
    // For a minimum of 1.2 each part then moves by 1.2.
    const float gap = (up - num.descent) - (den.ascent - down);
    if (gap_min > gap) {
      // Both move apart by half, so that the stack stays centred.
      up += (gap_min - gap) / 2;
      down += (gap_min - gap) / 2;
    }
  } else {
    const float t = k(FRACTION_RULE_THICKNESS, 0.05f, style);
    float gap_num = 0, gap_den = 0;
    if (style.display) {
      up = k(FRACTION_NUMERATOR_DISPLAY_STYLE_SHIFT_UP, 0.68f, style);
      down = k(FRACTION_DENOMINATOR_DISPLAY_STYLE_SHIFT_DOWN, 0.69f, style);
      gap_num = k(FRACTION_NUM_DISPLAY_STYLE_GAP_MIN, 0.12f, style);
      gap_den = k(FRACTION_DENOM_DISPLAY_STYLE_GAP_MIN, 0.12f, style);
    } else {
      up = k(FRACTION_NUMERATOR_SHIFT_UP, 0.39f, style);
      down = k(FRACTION_DENOMINATOR_SHIFT_DOWN, 0.34f, style);
      gap_num = k(FRACTION_NUMERATOR_GAP_MIN, 0.04f, style);
      gap_den = k(FRACTION_DENOMINATOR_GAP_MIN, 0.04f, style);
    }
    // Clearances use the font's own thickness, not the drawn minimum.
    up = max_number(up, gap_num + t / 2 + axis + num.descent);
    // `down` counts downward, so the axis is subtracted here. With the same numbers and an ascent
    // of 6 it is at least 4.15.
    down = max_number(down, gap_den + t / 2 - axis + den.ascent);
  }
  const float pad = 0.08f * s;
  // The padding keeps neighbours off the rule, and the narrower part is centred in the full width.
  const float width = std::max(num.width, den.width) + 2 * pad;
  out.width = width;
  const float num_width = num.width, den_width = den.width;
  out.put(std::move(num), (width - num_width) / 2, up);
  out.put(std::move(den), (width - den_width) / 2, -down);
  if (with_bar && width - pad > 0) {
    const float drawn = std::max(k(FRACTION_RULE_THICKNESS, 0.05f, style), MIN_RULE);
    // The rule is centred on the axis, using the drawn thickness.
    const float y = axis - drawn / 2;
    // The rule sticks out by half the padding past the wider part. At s = 10 a part of 10 spans
    // 0.8 to 10.8 in a width of 11.6, and the rule 0.4 to 11.2.
    out.items.emplace_back(Fill{pad / 2, y, width - pad, drawn, color});
    out.ascent = std::max(out.ascent, y + drawn);
    out.descent = std::max(out.descent, -y);
  }
  return out;
}

Bx Ctx::radical(const doc::mnode::Rad& rad, MathStyle style, size_t depth) {
  using namespace constant;
  const float s = level_size(style);
  // The radicand is child 1 but is laid out first, because the sign is sized to it and the degree
  // is placed from the sign.
  Bx body = sub(1, rad.e, style.cramped_style(), depth);
  const float t = std::max(k(RADICAL_RULE_THICKNESS, 0.05f, style), MIN_RULE);
  const float gap = style.display ? k(RADICAL_DISPLAY_STYLE_VERTICAL_GAP, 0.15f, style)
                                  : k(RADICAL_VERTICAL_GAP, 0.05f, style);
  // Height the sign must cover: the rule, the gap and the whole radicand.
  const float target = t + gap + body.ascent + body.descent;

  std::optional<Bx> sign;
  const fonts::math::MathTable* table = math && *math ? math->get() : nullptr;
  if (table) {
    const auto it = table->vertical.find(face->glyph_for(U'\u221A'));
    if (it != table->vertical.end())
      sign = stretch(it->second, table->min_connector_overlap, target, s, Direction::Vertical);
    if (sign) name_glyphs(*sign, U'\u221A');
  }
  // Reached without a table, without a construction for the sign, or when stretch() finds nothing.
  // The sign may then be shorter than the target.
  if (!sign) sign = glyphs(face, math, face, utf8_of(U'\u221A'), s, 0, color, false, false);

  // A sign taller than needed shares its surplus above and below the radicand.
  const float excess = sign->ascent + sign->descent - target;
  // With t = 0.5, gap 1, ascent 7 and descent 2 the target is 10.5. A sign of 12.5 has an excess
  // of 2, so top is 9.5 and the sign ends at -3, one below the radicand. A short sign adds nothing
  // and hangs from the rule.
  const float top = t + body.ascent + gap + (excess > 0 ? excess / 2 : 0.0f);
  const float sign_height = sign->ascent + sign->descent;
  const float sign_width = sign->width;
  Bx placed;
  placed.width = sign_width;
  const float sign_ascent = sign->ascent;
  // Shifts the sign so that its top meets the rule's upper edge, wherever its own baseline lies.
  placed.put(std::move(*sign), 0, top - sign_ascent);
  const float bottom = top - sign_height;

  Bx out;
  float x_sign = 0;
  if (!rad.deg_hide) {
    Bx degree = sub(0, rad.deg, style.degree(), depth);
    const float before = k(RADICAL_KERN_BEFORE_DEGREE, 0.28f, style);
    const float after = k(RADICAL_KERN_AFTER_DEGREE, -0.55f, style);
    const float raise = table ? table->radical_degree_bottom_raise_percent : 60.0f;
    const float degree_width = degree.width;
    // The degree's baseline is raised by a share of the sign's height, counted from the sign's
    // bottom. A bottom of -3, a height of 12.5 and 60 percent give 4.5.
    out.put(std::move(degree), before, bottom + raise / 100 * sign_height);
    // The kern after the degree may pull the sign left, never past the start.
    x_sign = std::max(before + degree_width + after, 0.0f);
  }
  out.put(std::move(placed), x_sign, 0);
  const float x_body = x_sign + sign_width;
  if (body.width > 0) {
    // The rule starts at the sign's right edge and covers just the radicand. An empty radicand
    // gets none, but the extra ascent below still applies.
    out.items.emplace_back(Fill{x_body, top - t, body.width, t, color});
    out.ascent = std::max(out.ascent, top);
    out.descent = std::max(out.descent, -(top - t));
  }
  const float body_width = body.width;
  out.put(std::move(body), x_body, 0);
  out.width = x_body + body_width;
  out.ascent = std::max(out.ascent, top + k(RADICAL_EXTRA_ASCENDER, 0.05f, style));
  return out;
}

}  // namespace brivel::layout::math
