// The entry of equation layout: one equation object becomes a MathLayout.

#include "doc/math/math_linear.h"
#include "doc/style/resolved.h"
#include "fonts/font_db.h"
#include "fonts/word.h"
#include "layout/math/ctx.h"

#include <algorithm>
#include <cmath>

namespace brivel::layout::math {

namespace {

// Always asked for under this name; the font database substitutes an
// installed math font when the family is missing.
constexpr std::string_view MATH_FAMILY = "Cambria Math";
// Drawn in grey in place of an equation that has no nodes.
constexpr std::string_view PROMPT = "Type an equation";
constexpr Rgb PROMPT_COLOUR{128, 128, 128};
// Script-aligned anchors shrink the equation as they shrink text.
constexpr float SCRIPT_ANCHOR_SCALE = 0.65f;
// Wider available widths are taken as this (points).
constexpr float MAX_AVAILABLE_WIDTH = 100000.0f;

// NaN fails the comparison, so it becomes 0 just as a negative value does.
float not_negative(float v) { return v > 0 ? v : 0.0f; }

// Caret extents of the top-level stops that have none yet.
void fill_top_slots(Bx& box, const std::vector<doc::MathStep>& path, float size) {
  // Extents are measured from the slot's own y, so slots at different heights span the same range.
  // With size 10, ascent 8, descent 1 and y = 2, up is 8 - 2 = 6 and down is 2.2 + 2 = 4.2.
  for (Slot& slot : box.slots) {
    if (slot.up > 0 || slot.down > 0 || slot.path != path) continue;
    slot.up = std::max(box.ascent, 0.72f * size) - slot.y;
    slot.down = std::max(box.descent, 0.22f * size) + slot.y;
  }
}

}  // namespace

// Convenience form that uses the process-wide font database.
MathLayout layout_equation(const doc::Math& equation, std::string_view linear, const doc::ResolvedChar& anchor,
                           Placement placement, float available_width, const doc::MathProps& props,
                           uint32_t& equation_counter) {
  return layout_equation_in(fonts::FontDb::global(), equation, linear, anchor, placement, available_width, props,
                            equation_counter);
}

// Picks the nodes, settles font and size, then takes one of four routes: prompt, inline, numbered
// rows, or a display row that may wrap. The routes meet again where the leftover caret slots are
// filled.
MathLayout layout_equation_in(fonts::FontDb& db, const doc::Math& equation, std::string_view linear,
                              const doc::ResolvedChar& anchor, Placement placement, float available_width,
                              const doc::MathProps& props, uint32_t& equation_counter) {
  doc::NodeList parsed;
  // The equation's own nodes win over `linear`. The flag makes even an empty own list count, so
  // the text is not parsed then.
  const bool use_own = !equation.nodes.empty() || equation.linear;
  if (!use_own) parsed = doc::math_linear::parse(linear);
  const doc::NodeList& nodes = use_own ? equation.nodes : parsed;

  auto [face, table] = fonts::math::resolve_math_in(db, MATH_FAMILY);
  const Rgb colour = anchor.color.rgb().value_or(Rgb{0, 0, 0});
  float size = anchor.size;
  if (anchor.vert_align != doc::VertAlign::Baseline) size *= SCRIPT_ANCHOR_SCALE;
  // NaN is tested first because std::clamp would pass it through.
  size = std::isnan(size) ? MIN_SIZE : std::clamp(size, MIN_SIZE, MAX_SIZE);

  Ctx ctx(db, face, std::move(table), anchor.font, size, colour);
  // A width that is no number leaves no room: every break is taken.
  const float width = std::isfinite(available_width) ? std::clamp(available_width, 0.0f, MAX_AVAILABLE_WIDTH) : 0.0f;

  Bx box;
  if (nodes.empty()) {
    // The prompt is words, so it is shaped in the text font and not the math face.
    const fonts::word::Resolved text_face = fonts::word::resolve_in(db, ctx.text_font, false, false);
    box = ctx.glyphs(ctx.face, ctx.math, text_face.face, PROMPT, size, 0, PROMPT_COLOUR, text_face.synthetic_bold,
                     text_face.synthetic_italic);
    box.items = Ctx::hint(std::move(box.items));
    // The prompt's letters are no content. Their caret stops are dropped and one stop at the start
    // remains.
    box.carets.clear();
    box.slots.clear();
    box.slots.push_back(Slot{{}, 0, 0, 0, 0, 0});
    fill_top_slots(box, ctx.path, size);
  } else if (placement == Placement::Inline) {
    box = ctx.arg(nodes, MathStyle{}, 0);
  } else if (has_numbers(nodes)) {
    // std::get throws for any other node, so this relies on has_numbers() being true only when an
    // EqArr comes first.
    box = ctx.numbered(std::get<doc::mnode::EqArr>(nodes.front().value).rows, width, equation_counter);
  } else {
    const MathStyle style{true, false, false, 0};
    std::vector<RowAtom> atoms = ctx.row(nodes, style, 0, 0);
    std::vector<Bx> boxes;
    boxes.reserve(atoms.size());
    for (RowAtom& a : atoms) boxes.push_back(std::move(a.first));
    const std::vector<float> gaps = gaps_between(boxes, style, size);
    float natural = 0;
    // Reads one gap for each box, so gaps_between() must return at least as many entries as there
    // are boxes.
    for (size_t i = 0; i < boxes.size(); ++i) natural += boxes[i].width + gaps[i];
    // A break on the first box does not count, as nothing stands before it. The zero offset keeps
    // the iterator valid for an empty list.
    const bool manual = std::any_of(boxes.begin() + (boxes.empty() ? 0 : 1), boxes.end(),
                                    [](const Bx& b) { return b.brk.has_value(); });
    // The 0.01 absorbs rounding in the sum. A single box has nowhere to break and stays whole.
    if (boxes.size() >= 2 && (natural > width + 0.01f || manual)) {
      box = ctx.wrapped(std::move(boxes), gaps, style, width, props);
    } else {
      box = compose(std::move(boxes), style, size);
      fill_top_slots(box, ctx.path, size);
    }
  }

  // Catches the slots that no route gave extents. At size 12 they get 9 up and 3 down.
  for (Slot& slot : box.slots) {
    if (slot.up > 0 || slot.down > 0) continue;
    slot.up = 0.75f * size;
    slot.down = 0.25f * size;
  }
  return MathLayout{std::move(box.items), std::move(box.slots), not_negative(box.width), not_negative(box.ascent),
                    not_negative(box.descent)};
}

}  // namespace brivel::layout::math
