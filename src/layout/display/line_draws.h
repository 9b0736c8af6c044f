#pragma once
// Draws of laid-out text lines: glyph runs with their colours and revision
// marks, highlight and shading, character borders, comment shading,
// underlines and strikes, proofing squiggles, tab leaders, list labels,
// hyphens, inline objects and equations, enclosures, ruby and formatting
// marks. Everything is produced fresh for each drawing.

#include "layout/display/draw.h"
#include "layout/display/options.h"

#include "doc/core/position.h"
#include "doc/core/story_ref.h"
#include "doc/fwd.h"
#include "doc/props/border.h"
#include "layout/fwd.h"

#include <span>
#include <string_view>

namespace brivel::layout::math {
struct MItem;
}

namespace brivel::layout::display {

/// Appends the items of lines [first, min(end, line count)) of a laid-out
/// paragraph whose piece starts at (ox, oy) (the top-left of its first line
/// box). The paragraph is looked up by story and path; when it is missing,
/// what needs it (comment shading, run texts, inline objects, the colour of
/// the paragraph mark) is left out.
void lines(const doc::Document& doc, const doc::StoryRef& story, std::span<const uint32_t> path,
           const para::ParaLayout& layout, uint64_t first, uint64_t end, float ox, float oy,
           const DisplayOptions& options, float alpha, DrawList& out);
inline void lines(const doc::Document& doc, const doc::StoryRef& story, const doc::Path& path,
                  const para::ParaLayout& layout, uint64_t first, uint64_t end, float ox, float oy,
                  const DisplayOptions& options, float alpha, DrawList& out) {
  lines(doc, story, std::span<const uint32_t>(path.indices), layout, first, end, ox, oy, options, alpha, out);
}

/// The four sides (top, bottom, left, right) of a character border box,
/// widened on the left and right by the border's space.
void char_box(const doc::Border& border, float x0, float x1, float top, float bottom, float alpha, DrawList& out);

/// The items of a laid-out equation whose baseline origin is (x, y);
/// placeholder boxes only with `placeholders`.
void equation(std::span<const math::MItem> items, float x, float y, float alpha, bool placeholders, DrawList& out);

/// The advance width of a text in the interface face at `size`.
float mark_text_width(std::string_view text, float size);

/// Whether glyph `glyph` of a run shows a character that stands upright in
/// vertical text.
bool upright_east_asian(const draw::Glyphs& run, size_t glyph);
/// The run restricted to glyphs [s, e), with the text they show.
draw::Glyphs split_run(const draw::Glyphs& run, size_t s, size_t e);

/// Outlines of glyphs (page-space baseline origins) in one path, in glyph
/// order; a glyph with a non-finite position adds nothing.
BezierPath glyph_path(const fonts::FontFace& face, float size, std::span<const GlyphAt> glyphs, bool fake_italic);

/// Moves every point of the segments by (dx, dy).
void shift_segs(std::span<Seg> segs, float dx, float dy);
/// True when every value is finite.
bool all_finite(std::span<const float> values);

}  // namespace brivel::layout::display
