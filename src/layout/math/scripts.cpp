// Scripts beside a base, limits over and under it, and the two structures
// that become an operator atom followed by its operand: n-ary operators
// and function names.

#include "doc/math/math.h"
#include "fonts/math.h"
#include "layout/math/ctx.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>

namespace brivel::layout::math {

namespace {

// The larger of two values; a NaN does not count.
float max_number(float a, float b) {
  if (std::isnan(b)) return a;
  if (std::isnan(a)) return b;
  return a < b ? b : a;
}

// Integral signs take their limits as scripts unless told otherwise.
bool is_integral(char32_t c) { return (c >= U'\u222B' && c <= U'\u2233') || c == U'\u2A0C'; }

}  // namespace

// Shifts are distances from the baseline: `up` raises the superscript and `down` lowers the
// subscript, which is placed at -down. Each starts from the font's standard shift and can only
// grow to satisfy the later limits; the two are then adjusted together when both scripts are
// present.
Bx Ctx::attach(Bx base, std::optional<Bx> sub_box, std::optional<Bx> sup_box, MathStyle style,
               GlyphBase glyph_base) const {
  using namespace constant;
  // For a lone glyph the standard shifts do. Any other base, such as a tall fraction, also pulls
  // the scripts towards its own top and bottom edges.
  const bool own_extents = glyph_base == GlyphBase::No;
  float up = 0, down = 0;
  if (sup_box) {
    up = style.cramped ? k(SUPERSCRIPT_SHIFT_UP_CRAMPED, 0.29f, style) : k(SUPERSCRIPT_SHIFT_UP, 0.36f, style);
    // Keeps the bottom of the superscript, up - descent, at least this far above the baseline, so
    // a deep superscript is raised further.
    up = max_number(up, sup_box->descent + k(SUPERSCRIPT_BOTTOM_MIN, 0.11f, style));
    if (own_extents) up = max_number(up, base.ascent - k(SUPERSCRIPT_BASELINE_DROP_MAX, 0.25f, style));
  }
  if (sub_box) {
    down = k(SUBSCRIPT_SHIFT_DOWN, 0.2f, style);
    // Keeps the top of the subscript, ascent - down, from rising above this height, so a tall
    // subscript is lowered.
    down = max_number(down, sub_box->ascent - k(SUBSCRIPT_TOP_MAX, 0.36f, style));
    if (own_extents) down = max_number(down, base.descent + k(SUBSCRIPT_BASELINE_DROP_MIN, 0.05f, style));
  }
  if (sub_box && sup_box) {
    const float gap_min = k(SUB_SUPERSCRIPT_GAP_MIN, 0.2f, style);
    // Distance from the superscript's bottom to the subscript's top. With up 4, descent 1, ascent
    // 5 and down 3 it is 3 - 2 = 1; if 2 is required, only the subscript moves, to down 4.
    const float gap = (up - sup_box->descent) - (sub_box->ascent - down);
    if (gap < gap_min) down += gap_min - gap;
    // When the superscript's bottom is still below this height, both scripts rise by the same
    // amount, which leaves the gap just settled unchanged.
    const float lift = k(SUPERSCRIPT_BOTTOM_MAX_WITH_SUBSCRIPT, 0.36f, style) - (up - sup_box->descent);
    if (lift > 0) {
      up += lift;
      down -= lift;
    }
  }

  Bx out;
  out.left = base.left;
  out.right = base.right;
  // Read before the base is moved into `out`, because the script positions below depend on them.
  const float base_width = base.width, italic = base.italic;
  float width = base_width;
  if (sup_box) width = std::max(width, base_width + italic + sup_box->width);
  if (sub_box) width = std::max(width, base_width + sub_box->width);
  // The trailing space is added only when a script reaches past the base, so empty scripts of no
  // width leave the width alone.
  if (width > base_width) width += k(SPACE_AFTER_SCRIPT, 0.05f, style);
  out.put(std::move(base), 0, 0);
  // The superscript clears the base's slant; the subscript tucks under it.
  if (sup_box) out.put(std::move(*sup_box), base_width + italic, up);
  if (sub_box) out.put(std::move(*sub_box), base_width, -down);
  out.width = width;
  return out;
}

// Stacks the three boxes centred on the widest of them. The base keeps its baseline, and the
// limits are placed from its top and bottom edges.
Bx Ctx::limits(Bx base, std::optional<Bx> lower, std::optional<Bx> upper, float italic, MathStyle style,
               BigOperator big_operator) const {
  using namespace constant;
  const bool big = big_operator == BigOperator::Yes;
  float width = base.width;
  if (lower) width = std::max(width, lower->width);
  if (upper) width = std::max(width, upper->width);
  Bx out;
  out.width = width;
  const float base_ascent = base.ascent, base_descent = base.descent, base_width = base.width;
  out.put(std::move(base), (width - base_width) / 2, 0);
  if (upper) {
    float rise = k(UPPER_LIMIT_GAP_MIN, 0.1f, style) + upper->descent;
    // A big operator also keeps a least distance between its edge and the limit's baseline; other
    // bases keep only the clear gap.
    if (big) rise = max_number(k(UPPER_LIMIT_BASELINE_RISE_MIN, 0.2f, style), rise);
    const float w = upper->width;
    // Half the slant moves the upper limit right and the lower one left, so that both follow a
    // leaning sign.
    out.put(std::move(*upper), (width - w) / 2 + italic / 2, base_ascent + rise);
  }
  if (lower) {
    float drop = k(LOWER_LIMIT_GAP_MIN, 0.1f, style) + lower->ascent;
    if (big) drop = max_number(k(LOWER_LIMIT_BASELINE_DROP_MIN, 0.6f, style), drop);
    const float w = lower->width;
    out.put(std::move(*lower), (width - w) / 2 - italic / 2, -(base_descent + drop));
  }
  return out;
}

// Returns the operator and its operand as two atoms, so the caller's row spacing acts between
// them; a node of another kind gives an empty list. The first argument of sub is the child's
// number: name 0 and argument 1 for a function; lower limit 0, upper limit 1 and body 2 for an
// n-ary operator.
std::vector<Bx> Ctx::op_atoms(const doc::MNode& node, MathStyle style, size_t depth) {
  using namespace constant;
  std::vector<Bx> out;
  if (const auto* func = std::get_if<doc::mnode::Func>(&node.value)) {
    // Upright stops run_atoms from slanting the letters of the name. It is cleared again for the
    // argument, so a function nested in an upright context still gets italic variables.
    MathStyle name_style = style;
    name_style.upright = true;
    MathStyle arg_style = style;
    arg_style.upright = false;
    Bx name = sub(0, func->name, name_style, depth);
    name.left = Cls::Op;
    name.right = Cls::Op;
    out.push_back(std::move(name));
    out.push_back(sub(1, func->e, arg_style, depth));
    return out;
  }
  const auto* nary = std::get_if<doc::mnode::Nary>(&node.value);
  if (!nary) return out;

  // Laid out first, although it is returned last, because a growing operator takes its height from
  // the body.
  Bx body = sub(2, nary->e, style, depth);
  const float s = level_size(style);
  const uint32_t g = face->glyph_for(nary->chr);
  const fonts::math::MathTable* table = math && *math ? math->get() : nullptr;
  // Zero means that no particular height is wanted, and the sign is then set at its ordinary size.
  float target = 0;
  if (table) {
    // Converts font units to layout size: 1500 units at size 12 with 1000 units per em give 18.
    if (style.display) target = table->display_operator_min_height * s / upem;
    if (nary->grow) target = std::max(target, body.ascent + body.descent);
  }

  std::optional<Bx> op;
  if (table && target > 0 && nary->grow) {
    const auto it = table->vertical.find(g);
    if (it != table->vertical.end())
      op = stretch(it->second, table->min_connector_overlap, target, s, Direction::Vertical);
    // Falls back to the plain glyph when the font lists no vertical construction for it or
    // stretching yields nothing.
    if (!op) op = glyph_id(face, math, g, s, color);
  } else if (table && target > 0) {
    // A display operator: the variant nearest the wanted height, scaled
    // when none comes within a tenth of it.
    const float wanted = std::min(target, 1.2f * s) * upem / s;
    uint32_t chosen = g;
    // Starting from the wanted height makes the factor below come out as 1 when the glyph has no
    // variants.
    float advance = wanted;
    const auto it = table->vertical.find(g);
    if (it != table->vertical.end() && !it->second.variants.empty()) {
      const auto& variants = it->second.variants;
      size_t best = 0;
      for (size_t i = 1; i < variants.size(); ++i)
        if (std::fabs(variants[i].second - wanted) < std::fabs(variants[best].second - wanted)) best = i;
      chosen = variants[best].first;
      advance = variants[best].second;
    }
    float factor = 1;
    if (advance > 0) {
      // For a wanted height of 1200, a variant of 1000 is enlarged by 1.2, while one of 1150 gives
      // 1.04 and is left unscaled. The clamp limits how far stroke weight can drift from the
      // surrounding text.
      factor = std::clamp(wanted / advance, 0.6f, 1.5f);
      if (factor >= 0.9f && factor <= 1.1f) factor = 1;
    }
    op = glyph_id(face, math, chosen, s * factor, color);
  } else if (g != 0) {
    op = glyph_id(face, math, g, s, color);
  } else {
    std::string text;
    unicode::append_utf8(text, nary->chr);
    // The face has no glyph for the character, so it goes through text shaping instead, enlarged
    // in display style to stand in for a display variant.
    op = glyphs(face, math, face, text, style.display ? 1.4f * s : s, 0, color, false, false);
  }
  name_glyphs(*op, nary->chr);

  // The operator is centred on the math axis.
  const float axis = k(AXIS_HEIGHT, 0.25f, style);
  const float italic = op->italic;
  Bx sign;
  sign.width = op->width;
  // With ascent 9, descent 3 and the axis at 2.5, the sign's middle lies 3 above the baseline, so
  // it moves by -0.5.
  const float shift = axis - (op->ascent - op->descent) / 2;
  sign.put(std::move(*op), 0, shift);

  // Limits are one script level smaller, stopping at level 2, and never in display style. The
  // lower one is always cramped; the upper one inherits that from the operator.
  const uint8_t script_level = static_cast<uint8_t>(std::min(style.level + 1, 2));
  const MathStyle lower_style{false, true, style.upright, script_level};
  const MathStyle upper_style{false, style.cramped, style.upright, script_level};
  std::optional<Bx> lower, upper;
  // Hidden limits are not laid out at all: no placeholder, no caret stop.
  if (!nary->sub_hide) lower = sub(0, nary->sub, lower_style, depth);
  if (!nary->sup_hide) upper = sub(1, nary->sup, upper_style, depth);

  const doc::LimLoc place = nary->lim_loc.value_or(is_integral(nary->chr) ? doc::LimLoc::SubSup
                                                                          : doc::LimLoc::UndOvr);
  Bx atom;
  // Limits go over and under only in display style; inline they stand beside the sign even when
  // the document asks for UndOvr.
  if (style.display && place == doc::LimLoc::UndOvr) {
    atom = limits(std::move(sign), std::move(lower), std::move(upper), italic, style, BigOperator::Yes);
  } else {
    const float sign_width = sign.width, sign_descent = sign.descent;
    // Only the upper limit goes through attach, which would start a subscript at the sign's full
    // width; the lower one is placed by hand below.
    atom = attach(std::move(sign), std::nullopt, std::move(upper), style, GlyphBase::No);
    if (lower) {
      // The lower limit tucks under the operator's slant, never left of it.
      const float x = std::max(sign_width - italic, 0.0f);
      // The same three subscript rules as in attach, using the descent saved before the sign was
      // moved.
      const float v = max_number(max_number(k(SUBSCRIPT_SHIFT_DOWN, 0.2f, style),
                                            lower->ascent - k(SUBSCRIPT_TOP_MAX, 0.36f, style)),
                                 sign_descent + k(SUBSCRIPT_BASELINE_DROP_MIN, 0.05f, style));
      const float w = lower->width;
      atom.put(std::move(*lower), x, -v);
      // A sign 10 wide with slant 3 and a lower limit 6 wide ends at 7 + 6 plus the space; the
      // atom widens only if that passes the upper limit's end.
      atom.width = std::max(atom.width, x + w + k(SPACE_AFTER_SCRIPT, 0.05f, style));
    }
  }
  atom.left = Cls::Op;
  atom.right = Cls::Op;
  out.push_back(std::move(atom));
  out.push_back(std::move(body));
  return out;
}

// Builds another character in the look of an existing operator, taking size, colour and synthetic
// styling from its first glyph item. Without such an item there is nothing to copy and the result
// is empty. The item's face is kept if it covers the character; otherwise the math face is used.
std::optional<Bx> Ctx::op_glyph(const Bx& model, char32_t c, MathStyle style) const {
  const Glyphs* first = nullptr;
  for (const MItem& item : model.items) {
    if (const auto* g = std::get_if<Glyphs>(&item.value)) {
      first = g;
      break;
    }
  }
  if (!first) return std::nullopt;
  const FaceRef shaping = first->face->covers(c) ? first->face : face;
  std::string text;
  unicode::append_utf8(text, c);
  Bx out = glyphs(face, math, shaping, text, first->size, style.level, first->color, first->synthetic_bold,
                  first->synthetic_italic);
  out.glyph.reset();
  out.left = model.left;
  out.right = model.left;
  return out;
}

}  // namespace brivel::layout::math
