// Math glyphs: shaped text and single glyphs as boxes, larger sizes from
// the MATH table's variants and assemblies, and delimiters that grow with
// what they enclose.

#include "fonts/shape.h"
#include "layout/math/ctx.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brivel::layout::math {

namespace {

// At most this many copies of each extender go into an assembly.
constexpr uint32_t MAX_REPETITIONS = 100;

// At least 1, because scales divide by it and a face may report 0.
float units_per_em(FaceRef face) { return std::max(static_cast<float>(face->units_per_em), 1.0f); }

// An empty optional and a null pointer both mean no table. The pointer returned is borrowed from
// the shared table and must not outlive it.
const fonts::math::MathTable* table_of(const std::optional<SharedMathTable>& table) {
  return table && *table ? table->get() : nullptr;
}

// Turns a font's percentage into a factor. Values below `low`, above 100 or NaN give the fallback:
// 73 becomes 0.73, while 0 or 120 gives the default.
float percent_or(float value, float low, float fallback) {
  return value >= low && value <= 100.0f ? value / 100.0f : fallback;
}

}  // namespace

Ctx::Ctx(fonts::FontDb& database, FaceRef math_face, std::optional<SharedMathTable> table, std::string font,
         float base_size, Rgb colour)
    : db(database),
      text_font(std::move(font)),
      face(math_face),
      math(std::move(table)),
      upem(units_per_em(math_face)),
      size(base_size),
      color(colour) {}

// Every level from 2 up uses the script-script size, so deeper nesting shrinks no further.
float Ctx::scale(uint8_t level) const {
  if (level == 0) return 1.0f;
  const fonts::math::MathTable* t = table_of(math);
  if (level == 1) return t ? percent_or(t->script_percent_scale_down, 30.0f, 0.70f) : 0.70f;
  return t ? percent_or(t->script_script_percent_scale_down, 20.0f, 0.50f) : 0.50f;
}

float Ctx::level_size(MathStyle style) const { return size * scale(style.level); }

// Table constants are in design units and fallbacks in ems: at size 12, 250 of 1000 units and a
// fallback of 0.25 both give 3. The fallback serves only when there is no table. An index past the
// end of a table's constants gives 0.
float Ctx::k(size_t index, float fallback, MathStyle style) const {
  const float s = level_size(style);
  const fonts::math::MathTable* t = table_of(math);
  if (!t) return s * fallback;
  const float value = index < t->constants.size() ? t->constants[index] : 0.0f;
  return s * value / upem;
}

// Shapes the text and gathers pen positions, ink extents and one caret per character.
// `shaping_face` may differ from `math_face`, as it does for the prompt.
Bx Ctx::glyphs(FaceRef math_face, const std::optional<SharedMathTable>& table, FaceRef shaping_face,
               std::string_view text, float font_size, uint8_t level, Rgb colour, bool synthetic_bold,
               bool synthetic_italic) const {
  std::vector<fonts::FontFeature> features;
  // The feature's value is the script level, which selects the matching alternate.
  if (level != 0) features.push_back(fonts::feature_value({'s', 's', 't', 'y'}, level));
  // The math face's script alternates are registered for mathematical
  // notation; other faces shape as text.
  const bool is_math_face = shaping_face->id == math_face->id;
  const std::vector<fonts::ShapedGlyph> shaped = is_math_face ? fonts::shape_math(*shaping_face, text, features)
                                                              : fonts::shape(*shaping_face, text, features);
  // Uses the shaping face's own em, which need not equal that of the math face.
  const float scale = font_size / units_per_em(shaping_face);

  Bx box;
  Glyphs item{{}, std::string(text), shaping_face, font_size, synthetic_bold, synthetic_italic, colour};
  item.glyphs.reserve(shaped.size());
  // The pen before each glyph, and the largest cluster up to it: the first
  // glyph whose cluster reaches an offset is the first whose running
  // maximum does, which a moving index finds.
  std::vector<float> pen_before;
  std::vector<uint64_t> max_cluster;
  pen_before.reserve(shaped.size());
  max_cluster.reserve(shaped.size());
  float pen = 0;
  std::optional<std::array<float, 4>> last_bounds;
  for (const fonts::ShapedGlyph& g : shaped) {
    // Offsets move only this glyph. The pen advances without them, so later glyphs are unaffected.
    const float x = pen + static_cast<float>(g.x_offset) * scale;
    const float y = static_cast<float>(g.y_offset) * scale;
    item.glyphs.push_back({g.glyph, x, y});
    pen_before.push_back(pen);
    max_cluster.push_back(max_cluster.empty() ? g.cluster : std::max(max_cluster.back(), g.cluster));
    pen += static_cast<float>(g.x_advance) * scale;
    last_bounds = fonts::math::glyph_bounds(*shaping_face, g.glyph);
    if (last_bounds) {
      // Bounds are ordered left, bottom, right, top. Height comes from the ink and not from the
      // font's line metrics, and a glyph without bounds adds none.
      box.ascent = std::max(box.ascent, (*last_bounds)[3] * scale + y);
      box.descent = std::max(box.descent, -(*last_bounds)[1] * scale - y);
    }
  }
  box.width = pen;

  box.carets.reserve(text.size() + 1);
  // Offsets only rise, so this index never moves back. If one glyph covers characters 0 and 1 and
  // the next starts at 2, character 1 gets the caret after the first glyph.
  size_t next = 0;
  for (auto [cp, off, len] : unicode::Utf8Chars(text)) {
    (void)cp;
    (void)len;
    while (next < max_cluster.size() && max_cluster[next] < off) ++next;
    box.carets.push_back(next < pen_before.size() ? pen_before[next] : pen);
  }
  // The caret after the last character. Text of n characters has n + 1 carets, and empty text has
  // one.
  box.carets.push_back(pen);

  const fonts::math::MathTable* t = table_of(table);
  // The table is keyed by the math face's glyph ids, so it must not be consulted for glyphs of
  // another face.
  if (t && !shaped.empty() && is_math_face) {
    const auto it = t->italics.find(shaped.back().glyph);
    if (it != t->italics.end()) box.italic = it->second * scale;
  }
  // With just one glyph, `last_bounds` is its own. The record lets accent() place a mark over the
  // font's attachment point, or over the ink's centre when there is none.
  if (shaped.size() == 1) {
    float accent_x = last_bounds ? ((*last_bounds)[0] + (*last_bounds)[2]) / 2 * scale : box.width / 2;
    if (t && is_math_face) {
      const auto it = t->top_accents.find(shaped.front().glyph);
      if (it != t->top_accents.end()) accent_x = it->second * scale;
    }
    box.glyph = SingleGlyph{shaping_face, shaped.front().glyph, accent_x};
  }
  // Empty text yields a box without items, which callers must allow for before reading the first
  // one.
  if (!shaped.empty()) box.items.emplace_back(std::move(item));
  return box;
}

// Only items with empty text are filled, so shaped text keeps its own. Each unnamed item in the
// box receives the whole character.
void name_glyphs(Bx& box, char32_t c) {
  std::string text;
  unicode::append_utf8(text, c);
  for (MItem& item : box.items)
    if (auto* g = std::get_if<Glyphs>(&item.value); g && g->text.empty()) g->text = text;
}

// Makes a box from a glyph id without shaping. Its text stays empty until name_glyphs() is called,
// and it has no carets and no single-glyph record.
Bx Ctx::glyph_id(FaceRef glyph_face, const std::optional<SharedMathTable>& table, uint32_t glyph, float font_size,
                 Rgb colour) const {
  const float scale = font_size / units_per_em(glyph_face);
  Bx box;
  box.width = static_cast<float>(glyph_face->advance(glyph)) * scale;
  if (const auto b = fonts::math::glyph_bounds(*glyph_face, glyph)) {
    box.ascent = (*b)[3] * scale;
    box.descent = -(*b)[1] * scale;
  }
  if (const fonts::math::MathTable* t = table_of(table)) {
    const auto it = t->italics.find(glyph);
    if (it != t->italics.end()) box.italic = it->second * scale;
  }
  box.items.emplace_back(Glyphs{{{glyph, 0, 0}}, {}, glyph_face, font_size, false, false, colour});
  return box;
}

// Tries ready-made variants first, then an assembly of parts, and with no parts the last variant
// even if it is too small. An empty construction gives nullopt, and callers then use the ordinary
// glyph.
std::optional<Bx> Ctx::stretch(const Construction& c, float min_overlap, float target, float font_size,
                               Direction direction) const {
  const float e = font_size / upem;
  // Works in design units from here: a target of 24 at size 12 with 1000 units per em is a goal of
  // 2000. The first variant long enough wins, so the list must run from small to large.
  const float goal = target / e;
  for (const auto& [glyph, advance] : c.variants) {
    // One design unit of tolerance.
    if (advance >= goal - 1) return glyph_id(face, math, glyph, font_size, color);
  }
  if (c.parts.empty()) {
    if (c.variants.empty()) return std::nullopt;
    return glyph_id(face, math, c.variants.back().first, font_size, color);
  }

  float fixed = 0, extending = 0;
  uint32_t fixed_count = 0, extender_count = 0;
  for (const fonts::math::GlyphPart& p : c.parts) {
    if (p.extender) {
      extending += p.full_advance;
      ++extender_count;
    } else {
      fixed += p.full_advance;
      ++fixed_count;
    }
  }
  const float m = min_overlap;
  uint32_t repeats = 0;
  if (extender_count > 0) {
    repeats = MAX_REPETITIONS;
    // Finds the fewest copies that reach the goal with the smallest overlap. Two fixed parts
    // totalling 1000, an extender of 400, an overlap of 50 and a goal of 2000 give 950, 1300,
    // 1650, then 2000 at r = 3. If none reaches it, the maximum is used.
    for (uint32_t r = 0; r < MAX_REPETITIONS; ++r) {
      const float joints = std::max(static_cast<float>(fixed_count + r * extender_count) - 1.0f, 0.0f);
      if (fixed + static_cast<float>(r) * extending - m * joints >= goal) {
        repeats = r;
        break;
      }
    }
  }
  std::vector<const fonts::math::GlyphPart*> parts;
  // Copies of an extender stay together at its place in the list, which keeps the order of the
  // parts.
  for (const fonts::math::GlyphPart& p : c.parts) {
    const uint32_t copies = p.extender ? repeats : 1;
    for (uint32_t i = 0; i < copies; ++i) parts.push_back(&p);
  }
  // Happens when all parts are extenders and the goal is met with no copies.
  if (parts.empty()) return std::nullopt;

  const size_t count = parts.size();
  float full = 0;
  for (const auto* p : parts) full += p->full_advance;
  const float joints = static_cast<float>(count - 1);
  // Surplus length is spread over the joints as extra overlap. In the example above a goal of 1900
  // leaves 100 over four joints, so 75 is wanted at each. A single part has no joint, and the test
  // avoids dividing by zero.
  const float slack = std::max(full - m * joints - goal, 0.0f);
  const float wanted = count == 1 ? m : m + slack / joints;

  Glyphs item{{}, {}, face, font_size, false, false, color};
  item.glyphs.reserve(count);
  Bx box;
  float position = 0;
  float widest = 0;
  for (size_t k = 0; k < count; ++k) {
    const fonts::math::GlyphPart& p = *parts[k];
    const auto bounds = fonts::math::glyph_bounds(*face, p.glyph);
    if (direction == Direction::Vertical) {
      const float ymin = bounds ? (*bounds)[1] : 0.0f;
      // Subtracting the ink's bottom makes each part start exactly at `position`, so the assembly
      // stands on the baseline and grows upward.
      item.glyphs.push_back({p.glyph, 0, (position - ymin) * e});
      widest = std::max(widest, static_cast<float>(face->advance(p.glyph)));
    } else {
      item.glyphs.push_back({p.glyph, position * e, 0});
      if (bounds) {
        box.ascent = std::max(box.ascent, (*bounds)[3] * e);
        box.descent = std::max(box.descent, -(*bounds)[1] * e);
      }
    }
    if (k + 1 < count) {
      const fonts::math::GlyphPart& q = *parts[k + 1];
      // The overlap cannot exceed the shorter connector, nor fall below the minimum. With 75
      // wanted and connectors of 60 and 90 it is 60, so the result may end up longer than the
      // goal.
      const float overlap = std::min(wanted, std::max(m, std::min(p.end_connector, q.start_connector)));
      position += p.full_advance - overlap;
    } else {
      position += p.full_advance;
    }
  }
  if (direction == Direction::Vertical) {
    box.width = widest * e;
    // The whole height lies above the baseline, so callers must shift the box into place, as
    // delimiter() and radical() do.
    box.ascent = position * e;
    box.descent = 0;
  } else {
    box.width = position * e;
  }
  box.items.emplace_back(std::move(item));
  return box;
}

// Returns nullopt without a table or a construction for the glyph, which lets accent() fall back
// to the plain glyph.
std::optional<Bx> Ctx::stretch_h(uint32_t glyph, float target_width, float font_size) const {
  const fonts::math::MathTable* t = table_of(math);
  if (!t) return std::nullopt;
  const auto it = t->horizontal.find(glyph);
  if (it == t->horizontal.end()) return std::nullopt;
  return stretch(it->second, t->min_connector_overlap, target_width, font_size, Direction::Horizontal);
}

// Shapes the character at its natural size and replaces it only if it must grow and the font can
// do so. Otherwise that shaped box is returned where the font places it, without centring.
Bx Ctx::delimiter(char32_t c, float content_ascent, float content_descent, MathStyle style, Grow grow,
                  Centre centre) const {
  const float s = level_size(style);
  const float axis = k(constant::AXIS_HEIGHT, 0.25f, style);
  std::string text;
  unicode::append_utf8(text, c);
  // Delimiters never take script alternates.
  Bx shaped = glyphs(face, math, face, text, s, 0, color, false, false);
  if (grow == Grow::Fixed) return shaped;
  // Around the axis, the farther side decides and is doubled. Ascent 10, descent 2 and axis 3 give
  // 2 * max(7, 5) = 14, against 12 when centred on the content.
  const float target = centre == Centre::Content
                           ? content_ascent + content_descent
                           : 2 * std::max(content_ascent - axis, content_descent + axis);
  // Falling short by up to 2 percent of the size is accepted, so near fits keep the ordinary
  // glyph.
  if (shaped.ascent + shaped.descent >= target - 0.02f * s) return shaped;
  const fonts::math::MathTable* t = table_of(math);
  const uint32_t glyph = face->glyph_for(c);
  if (glyph == 0 || !t) return shaped;
  const auto it = t->vertical.find(glyph);
  if (it == t->vertical.end()) return shaped;
  std::optional<Bx> grown = stretch(it->second, t->min_connector_overlap, target, s, Direction::Vertical);
  if (!grown) return shaped;
  name_glyphs(*grown, c);
  const float middle = centre == Centre::Content ? (content_ascent - content_descent) / 2 : axis;
  Bx out;
  out.width = grown->width;
  // Moves the grown glyph's middle to the wanted one. A height of 14 standing on the baseline,
  // with the axis at 3, shifts by 3 - 7 = -4 and spans -4 to 10.
  const float dy = middle - (grown->ascent - grown->descent) / 2;
  out.put(std::move(*grown), 0, dy);
  return out;
}

}  // namespace brivel::layout::math
