/*
 * Turns the object anchors of a paragraph into clusters in the shared Builder and lays the list
 * label out on its own. The dispatcher picks a handler by object type; the handler appends
 * clusters covering the anchor's bytes and, where drawing needs more, a side record in the
 * ParaLayout. Some of those records refer to a cluster by index, so the cluster has to be appended
 * first. Ruby text, labels and the measuring of enclosed text borrow the Builder for shaping: they
 * mark its state, shape, take what they need and roll back, so the temporary clusters and glyphs
 * don't reach the line.
 */
#include "layout/para/objects.h"

#include "layout/math/math_layout.h"
#include "layout/para/bidi.h"
#include "layout/para/builder.h"
#include "layout/para/format_table.h"
#include "layout/fields/fields.h"

#include "doc/document/document.h"
#include "doc/object/inline_object.h"
#include "doc/style/num_format.h"
#include "doc/style/style_sheet.h"
#include "doc/style/table_style.h"
#include "doc/text/eq.h"
#include "fonts/face.h"
#include "fonts/word.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>

namespace brivel::layout::para {

namespace {

// Replaces NaN and infinity. This has to happen before a clamp, because std::clamp passes NaN
// through and one bad width would spread to every later position in the line.
float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

// Null outside a styled table. The pointer refers into the environment's table style and is not
// owned.
const doc::CharProps* table_chars(const ParaEnv& env) {
  return env.table_style != nullptr ? &env.table_style->chr : nullptr;
}

// A cluster that takes room but draws no glyphs of its own.
void object_cluster(Builder& b, const AnchorRun& run, float width, float ascent, float descent) {
  Cluster c{.width = std::max(finite_or(width, 0), 0.0f), .style = run.style, .kind = ClusterKind::Object};
  b.glyphs.set_range(c, run.start, run.end);
  b.clusters.push_back(c);
  // The extent is attached by index, so it must follow the push_back. The height is all ascent for
  // pictures, which therefore stand on the baseline.
  b.set_extent(b.clusters.size() - 1, uint32_t(run.object), finite_or(ascent, 0), finite_or(descent, 0));
}

// Gives an object with nothing to show a cluster all the same, so that its anchor bytes stay
// covered.
void invisible_cluster(Builder& b, const AnchorRun& run) {
  Cluster c{.style = run.style, .kind = ClusterKind::Invisible};
  b.glyphs.set_range(c, run.start, run.end);
  b.clusters.push_back(c);
}

// Pictures, charts, shapes and groups: a floating one only marks its
// anchor; an inline one takes its box (no wider than the line allows, the
// aspect kept) plus the room its effects and rotation need.
void drawable(Builder& b, const doc::Float& placement, float w, float h, const AnchorRun& run) {
  if (placement.wrap != doc::Wrap::Inline) {
    // The zero-size cluster keeps the anchor's place in the text without widening or heightening
    // the line.
    object_cluster(b, run, 0, 0, 0);
    return;
  }
  float wd = std::clamp(finite_or(w, 1), 1.0f, 4000.0f);
  float ht = std::clamp(finite_or(h, 1), 1.0f, 4000.0f);
  // At least 18, so that very deep indents don't shrink a picture to nothing. With 468 available,
  // a 600 by 300 picture is scaled by 0.78 to 468 by 234.
  const float limit = std::max(run.available, 18.0f);
  if (wd > limit) {
    const float k = limit / wd;
    wd *= k;
    ht *= k;
  }
  // Effects and rotation are added after the scaling, on both sides, so the cluster can end up
  // wider than the limit. The padding is worked out from the scaled size.
  const auto [l, t, r, bt] = placement.effect_extent();
  const auto [px, py] = placement.spin_pad(wd, ht);
  object_cluster(b, run, wd + l + r + 2 * px, ht + t + bt + 2 * py, 0);
}

}  // namespace

std::string note_mark_text(const ParaEnv& env, const doc::obj::NoteRef& ref) {
  if (!ref.custom.empty()) return ref.custom;
  // The document-wide format for this kind of note, handed on as the fallback for the numbering.
  const doc::NumFormat fallback =
      ref.kind == doc::NoteKind::Footnote ? env.doc->settings.footnote_format : env.doc->settings.endnote_format;
  return fields::note_mark(env.fields, ref.id, fallback);
}

namespace {

void note_mark(Builder& b, ParaLayout& out, const doc::obj::NoteRef& ref, const AnchorRun& run) {
  // A copy, because the run's format is shared with other text and must not become superscript.
  auto format = std::make_shared<doc::ResolvedChar>(*run.format);
  format->vert_align = doc::VertAlign::Superscript;
  b.shape_atomic(note_mark_text(b.env, ref), run.start, run.end, format);
  // The note is tied to the cluster just appended, which is how its reference can later be found
  // on a line.
  const uint64_t last = b.clusters.empty() ? 0 : b.clusters.size() - 1;
  out.sides_mut().notes.emplace_back(last, ref.id);
}

// Line breaking's codes: 0 left, 1 right, anything else centred.
uint8_t display_justification(doc::MathJc jc) {
  switch (jc) {
    case doc::MathJc::Left: return 0;
    case doc::MathJc::Right: return 1;
    case doc::MathJc::Center: return 2;
    case doc::MathJc::CenterGroup: return 3;
  }
  // Reached only by a value outside the enumeration, which is treated as centred.
  return 3;
}

void equation(Builder& b, ParaLayout& out, const doc::obj::Equation& eq, const AnchorRun& run,
              uint32_t& math_counter) {
  // Documents without math settings get the defaults.
  const doc::MathProps props = b.env.doc->settings.math.value_or(doc::MathProps{});
  const math::Placement placement = eq.display ? math::Placement::Display : math::Placement::Inline;
  auto laid = std::make_shared<const math::MathLayout>(math::layout_equation(
      eq.math, eq.linear, *run.format, placement, std::max(run.available, 12.0f), props, math_counter));
  const StyleRun* style = run.style < b.styles.size() ? &b.styles[run.style] : nullptr;
  // The line is at least as tall as the run's own text, so a small equation doesn't pull it
  // together. The 0.01 keeps the ascent above zero even when the layout and the style both give
  // nothing.
  const float ascent = std::max({laid->ascent, style ? style->ascent : 0.0f, 0.01f});
  const float descent = std::max(laid->descent, style ? style->descent : 0.0f);
  object_cluster(b, run, laid->width, ascent, descent);
  if (eq.display) out.sides_mut().displays.emplace_back(b.clusters.size() - 1, display_justification(eq.math.jc));
  // The layout is moved away here, so its width and extents have to be read before this.
  out.sides_mut().equations.emplace_back(run.object, std::move(laid));
}

void opaque(Builder& b, const doc::obj::Opaque& op, const AnchorRun& run) {
  const float a = std::max(run.available, 1.0f);
  // Both separators are recognised by their exact markup; any other spelling falls through and
  // shows the object's text. They take width but no height: the continuation one fills the
  // available width, the plain one stops at 144.
  if (op.format == "docx" && op.xml == "<w:r><w:continuationSeparator/></w:r>") {
    object_cluster(b, run, a, 0, 0);
  } else if (op.format == "docx" && op.xml == "<w:r><w:separator/></w:r>") {
    object_cluster(b, run, std::min(a, 144.0f), 0, 0);
  } else {
    b.shape_atomic(op.text, run.start, run.end, run.format);
  }
}

void ruby(Builder& b, ParaLayout& out, const doc::obj::Ruby& r, const AnchorRun& run) {
  const doc::CharProps own = run.props != nullptr ? *run.props : doc::CharProps{};
  auto format = std::make_shared<doc::ResolvedChar>(
      b.env.doc->styles->resolve_char_in(run.para_style, table_chars(b.env), own.overlaid(*r.props)));
  const float run_size = run.format->size;
  // A missing or unusable size means half the run's size, and a missing raise means the full run
  // size: a 12 point run gets 6 point ruby raised by 12.
  const float size = std::isfinite(r.size) && r.size > 0 ? std::clamp(r.size, 1.0f, 1584.0f) : run_size / 2;
  format->size = format->size_cs = size;
  // Position and vertical alignment are reset so that the raise alone decides how high the ruby
  // stands.
  format->position = 0;
  format->vert_align = doc::VertAlign::Baseline;
  const float raise = std::isfinite(r.raise) && r.raise > 0 ? std::clamp(r.raise, 0.0f, 1584.0f) : run_size;

  // The base must be shaped before the marks below are taken, or the rollback would remove it too.
  const uint64_t base = b.shape_atomic(r.base, run.start, run.end, run.format);
  const size_t first = b.clusters.size();
  const GlyphStore::Mark first_glyph = b.glyphs.mark();
  b.shape_with(r.ruby, 0, format, Direction::FromText);
  // The clusters are copied out and dropped at once, but their glyphs stay in the store until they
  // have been copied with their new positions.
  std::vector<Cluster> taken(b.clusters.begin() + ptrdiff_t(first), b.clusters.end());
  b.clusters.resize(first);
  b.forget_atomics_from(first);

  float wr = 0, g = 0;
  for (const Cluster& c : taken) {
    wr += c.width;
    if (c.style < b.styles.size()) g = std::max(g, b.styles[c.style].ascent);
  }
  const float wb = b.clusters[base].width;
  // The wider of base and ruby sets the width; d is the room left beside the ruby, zero when the
  // ruby is the wider one.
  const float w = std::max(wb, wr);
  const float d = w - wr;
  const size_t m = taken.size();
  float gap = 0, start = d / 2;
  // With a base of 30 and three ruby clusters totalling 18, d is 12. DistributeLetter starts at 0
  // with gaps of 6, DistributeSpace starts at 2 with gaps of 4, and Center starts at 6. A single
  // cluster under DistributeLetter has no gap to widen and stays centred.
  switch (r.align) {
    case doc::RubyAlign::DistributeLetter:
      if (m > 1) gap = d / float(m - 1), start = 0;
      break;
    case doc::RubyAlign::DistributeSpace:
      gap = m > 0 ? d / float(m) : 0, start = gap / 2;
      break;
    case doc::RubyAlign::Left: start = 0; break;
    case doc::RubyAlign::Right:
    case doc::RubyAlign::RightVertical: start = d; break;
    case doc::RubyAlign::Center: break;
  }
  RubyLayout laid;
  laid.text = r.ruby;
  float x = start;
  for (const Cluster& c : taken) {
    for (const Glyph& gl : b.glyphs.of(c)) {
      laid.glyphs.push_back(RubyGlyph{c.style, gl.id, gl.x + x, gl.y});
      laid.ranges.emplace_back(c.start, b.glyphs.end_of(c));
    }
    x += c.width + gap;
  }
  // Safe only after the loop above, which reads these glyphs.
  b.glyphs.truncate(first_glyph);

  // The base is moved within a wider ruby: a base of 20 under a ruby of 30 shifts by 0, 10 or 5
  // for left, right and the rest.
  const float e = w - wb;
  const float shift = r.align == doc::RubyAlign::Left                                               ? 0.0f
                      : r.align == doc::RubyAlign::Right || r.align == doc::RubyAlign::RightVertical ? e
                                                                                                     : e / 2;
  Cluster& bc = b.clusters[base];
  for (Glyph& gl : b.glyphs.edit(bc)) gl.x += shift;
  bc.width = w;
  // The ascent covers the raised ruby, so the line makes room for it.
  b.set_extent(base, 0, g + raise, 0);
  laid.base = base;
  laid.raise = raise;
  out.sides_mut().rubies.push_back(std::move(laid));
}

// Proportions of an enclosing shape. For an enlarged shape, a gives the height from the font size
// and bw the width from the text width; otherwise g scales the text and d is the share of the
// shape's width it may fill. The code is passed on to the Enclosure record.
struct ShapeParams {
  float a, bw, g, d;
  uint8_t code;
};

ShapeParams params_of(doc::eq::EncloseShape shape) {
  switch (shape) {
    case doc::eq::EncloseShape::Circle: return {1.4f, 1.4f, 0.62f, 0.70f, 2};
    case doc::eq::EncloseShape::Square: return {1.3f, 1.3f, 0.68f, 0.78f, 1};
    case doc::eq::EncloseShape::Triangle: return {1.75f, 2.0f, 0.45f, 0.50f, 3};
    case doc::eq::EncloseShape::Diamond: return {1.7f, 1.8f, 0.5f, 0.55f, 4};
  }
  return {1.4f, 1.4f, 0.62f, 0.70f, 2};
}

// A simple field: its result (worked out for the page when it is a page
// field) or, when the view's setting and the field's own switch differ, its
// code on grey unless the text is already highlighted or shaded.
void field_object(Builder& b, ParaLayout& out, const doc::obj::Field& field, const AnchorRun& run) {
  if (b.env.show_codes == field.code) {
    // Overstrikes are tried first because they are drawn from the instruction itself, not from the
    // stored result.
    if (lay_out_overstrike(b, out, field.instr, run)) return;
    const auto [text, dependent] = fields::field_text(field.instr, field.result, b.env.fields);
    b.shape_atomic(text, run.start, run.end, run.format);
    // Set but not cleared here, so one page-dependent field marks the whole paragraph.
    if (dependent) out.page_fields = true;
    return;
  }
  SharedChar format = run.format;
  if (!format->highlight && !format->shading) {
    auto grey = std::make_shared<doc::ResolvedChar>(*format);
    grey->shading = doc::Rgb{0xD9, 0xD9, 0xD9};
    format = std::move(grey);
  }
  b.shape_atomic(fields::field_code_text(field.instr), run.start, run.end, format);
}

}  // namespace

bool lay_out_overstrike(Builder& b, ParaLayout& out, std::string_view instruction, const AnchorRun& run) {
  // Parsing comes before any change to the Builder, so callers can go on with their own layout
  // after false.
  const auto over = doc::eq::parse_overstrike(instruction);
  if (!over) return false;
  std::vector<doc::eq::EncloseShape> shapes;
  std::vector<std::string> inner;
  for (const std::string& arg : over->args) {
    // Arguments that are shape symbols select the outline instead of being printed, and empty ones
    // are dropped. Only the first shape found is used.
    if (const auto shape = doc::eq::shape_from_symbol(arg)) shapes.push_back(*shape);
    else if (!arg.empty()) inner.push_back(arg);
  }
  const uint8_t align = static_cast<uint8_t>(over->align);
  if (shapes.empty()) {
    b.shape_overstruck(inner, run.start, run.end, run.format, align, 0, 0);
    return true;
  }
  const ShapeParams p = params_of(shapes.front());
  const auto enclosure = doc::eq::Enclosure::parse(instruction);
  const bool enlarge = enclosure && enclosure->style == doc::eq::EncloseStyle::Enlarge;

  // The widest inner text at the run's size.
  float widest = 0;
  {
    // A trial shaping for the widths alone; clusters, glyphs and atomics are all put back before
    // the real cluster is made.
    const size_t clusters = b.clusters.size(), atomics = b.atomics.size();
    const GlyphStore::Mark glyphs = b.glyphs.mark();
    for (const std::string& text : inner) {
      const uint64_t c = b.shape_atomic(text, run.start, run.end, run.format);
      widest = std::max(widest, b.clusters[c].width);
    }
    b.clusters.resize(clusters);
    b.glyphs.truncate(glyphs);
    b.atomics.resize(atomics);
  }
  const float z = std::clamp(finite_or(run.format->size, 11), 1.0f, 1638.0f);
  float h = 0, w = 0, t = 0;
  if (enlarge) {
    // The shape grows around text kept at full size: at size 12, a circle is 16.8 high, and text
    // 20 wide makes it 28 wide.
    h = p.a * z;
    w = std::max(h, widest * p.bw);
    t = z;
  } else {
    w = 1.05f * z;
    h = w;
    t = p.g * z;
    // The text shrinks to fit a shape of fixed size. At size 10 a circle is 10.5 wide and its text
    // starts at 6.2; text measuring 15 would then take 9.3, over the 7.35 allowed, so it drops to
    // 4.9. The next line stops the shrinking at a fifth of the run's size.
    if (widest > 0 && widest * t / z > p.d * w) t = p.d * w * z / widest;
    t = std::max(t, 0.2f * z);
  }
  // The shape's middle, measured up from the baseline. Text in a triangle sits lower, where the
  // shape is wider. Taking 0.34 of the text's own size off y0 below centres smaller text on that
  // point.
  const float m = 0.34f * z;
  const float y0 = shapes.front() == doc::eq::EncloseShape::Triangle ? m - 0.13f * h : m;
  SharedChar inner_format = run.format;
  if (std::abs(t - run.format->size) > 0.01f) {
    auto f = std::make_shared<doc::ResolvedChar>(*run.format);
    f->size = t;
    inner_format = std::move(f);
  }
  const uint64_t c = b.shape_overstruck(inner, run.start, run.end, inner_format, align, 0.1f * z + w, y0 - 0.34f * t);
  // The cluster may be wider than the shape, and dx centres the shape in it.
  const float u = c < b.clusters.size() ? b.clusters[c].width : w;
  out.sides_mut().enclosures.push_back(Enclosure{.cluster = c,
                                     .dx = (u - w) / 2,
                                     .top = m + h / 2,
                                     .width = w,
                                     .height = h,
                                     .stroke = std::clamp(0.06f * z, 0.4f, 4.0f),
                                     .shape = p.code});
  return true;
}

// The first matching type handles the object; kinds without a handler become an invisible cluster.
void lay_out_object(Builder& b, ParaLayout& out, const doc::InlineObject& object, const AnchorRun& run,
                    uint32_t& math_counter) {
  using IO = doc::InlineObject;
  if (const auto* img = object.as<IO::Image>()) return drawable(b, img->float_, img->w, img->h, run);
  if (const auto* gr = object.as<IO::Graphic>()) return drawable(b, gr->float_, gr->w, gr->h, run);
  if (const auto* sh = object.as<IO::Shape>()) return drawable(b, sh->float_, sh->w, sh->h, run);
  if (const auto* grp = object.as<IO::Group>()) return drawable(b, grp->float_, grp->w, grp->h, run);
  if (const auto* ref = object.as<IO::NoteRef>()) return note_mark(b, out, *ref, run);
  if (const auto* eq = object.as<IO::Equation>()) return equation(b, out, *eq, run, math_counter);
  if (const auto* r = object.as<IO::Ruby>()) return ruby(b, out, *r, run);
  if (const auto* op = object.as<IO::Opaque>()) return opaque(b, *op, run);
  if (const auto* field = object.as<IO::Field>()) return field_object(b, out, *field, run);
  invisible_cluster(b, run);
}

std::optional<Label> lay_out_label(Builder& b, const doc::CharProps& mark, std::optional<std::string_view> para_style,
                                   bool rtl, uint16_t base_style) {
  if (!b.env.label) return std::nullopt;
  const auto& [label_text, level] = *b.env.label;
  doc::ResolvedChar label_format =
      b.env.doc->styles->resolve_char_in(para_style, table_chars(b.env), mark.overlaid(level.chr));
  // Interned when the environment has a format table, so equal label formats can share one entry.
  const SharedChar format = b.env.formats != nullptr
                                ? b.env.formats->intern(std::move(label_format))
                                : std::make_shared<const doc::ResolvedChar>(std::move(label_format));
  const fonts::word::Resolved resolved = fonts::word::resolve(format->font, format->bold, format->italic);
  std::string text;
  for (auto [cp, off, len] : unicode::Utf8Chars(label_text)) {
    const auto mapped = fonts::word::symbol_font_char(format->font, cp);
    // Symbol characters are replaced only if the real font is absent or lacks them. The
    // replacement can have another byte length, so the offsets below refer to this text and not to
    // the label's original.
    if (mapped && (resolved.substituted || !resolved.face->covers(cp))) unicode::append_utf8(text, *mapped);
    else text.append(label_text.substr(off, len));
  }

  const size_t first = b.clusters.size();
  const GlyphStore::Mark first_glyph = b.glyphs.mark();
  b.shape_with(text, 0, format, Direction::FromText);
  std::vector<Cluster> taken(b.clusters.begin() + ptrdiff_t(first), b.clusters.end());
  b.clusters.resize(first);
  b.forget_atomics_from(first);

  std::vector<uint64_t> order(taken.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Only right-to-left paragraphs reorder the label. Levels are looked up by the byte at which
  // each cluster starts, and a cluster beyond them counts as right-to-left.
  if (rtl && !taken.empty()) {
    const std::vector<uint8_t> levels = bidi_levels(text, ParaDirection::RightToLeft);
    std::vector<uint8_t> cluster_levels;
    for (const Cluster& c : taken) cluster_levels.push_back(c.start < levels.size() ? levels[c.start] : 1);
    order = visual_order(cluster_levels);
  }

  Label label;
  float x = 0;
  for (uint64_t i : order) {
    const Cluster& c = taken[i];
    const uint32_t gs = uint32_t(label.glyphs.size());
    for (Glyph g : b.glyphs.of(c)) {
      g.x += x;
      label.glyphs.push_back(g);
    }
    const uint32_t ge = uint32_t(label.glyphs.size());
    // The end comes from the glyph store, so it must be read before the truncation below.
    const uint32_t c_end = b.glyphs.end_of(c);
    const std::string_view piece = std::string_view(text).substr(std::min<size_t>(c.start, text.size()),
                                                                  c_end > c.start ? c_end - c.start : 0);
    // Neighbours of one style are joined. Runs follow visual order, so their glyph ranges stay
    // contiguous, each starting where the one before ends.
    if (!label.runs.empty() && label.runs.back().style == c.style) {
      label.runs.back().text += piece;
      label.runs.back().glyph_end = ge;
    } else {
      label.runs.push_back(LabelRun{c.style, std::string(piece), gs, ge});
    }
    x += c.width;
  }
  label.glyphs.shrink_to_fit();
  b.glyphs.truncate(first_glyph);
  label.width = x;
  // The visually last run gives the label its style; an empty label takes the paragraph's base
  // style.
  label.style = label.runs.empty() ? base_style : label.runs.back().style;
  return label;
}

}  // namespace brivel::layout::para
