#pragma once
// Line breaking: a paragraph whose clusters are shaped, measured and marked
// with break opportunities becomes lines.
//
// Rows go down the paragraph's frame; exclusions (floating objects) may
// leave several free spans in a row, each taking a line. A line takes
// clusters until one does not fit, places tabs, then ends at its last break
// opportunity (a hyphenation point only when no plain break within the
// hyphenation zone comes before it). It is then aligned or justified, given
// its height by the line spacing rule (snapped to the document grid), and
// ordered visually for bidirectional text. Right-to-left paragraphs are
// broken as left-to-right ones and mirrored as each line is recorded.

#include "layout/fwd.h"

#include "doc/props/tab_stop.h"
#include "doc/style/numbering.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace brivel::layout::para {

/// Fills `layout.lines`, the label's x and height, the drop cap's glyph
/// positions, tab widths and `layout.height`, for a paragraph laid out in
/// `env`. `base_style` is the style of the paragraph mark (it sizes empty
/// lines); `level` is the list level of the label, when there is one.
void break_lines(ParaLayout& layout, const ParaEnv& env, uint16_t base_style, const doc::Level* level);

/// The free spans of a band of a row, or none with the y to try again at.
struct RowSpans {
  std::vector<std::pair<float, float>> spans;
  float retry_y = 0;
};

/// The spans of [left, right] that the exclusions leave free in the band
/// [top, top + height]; spans narrower than 20 points are not used.
RowSpans row_spans(float top, float height, float left, float right, std::span<const Exclusion> exclusions);

/// A tab stop found for a position.
struct FoundTab {
  float pos = 0;
  doc::TabAlign align = doc::TabAlign::Left;
  doc::TabLeader leader = doc::TabLeader::None;
  friend bool operator==(const FoundTab&, const FoundTab&) = default;
};

/// The next stop after x: the first explicit stop beyond x + 0.01, else the
/// next multiple of `interval` from the box's left edge. `hanging`, when
/// given (the left indent of a paragraph with a hanging first line), acts
/// as a stop for positions left of it.
FoundTab next_tab(float x, std::span<const doc::TabStop> stops, float interval, std::optional<float> hanging);

/// Narrows the inner spaces of an overfull justified line by `overflow`
/// points, each by at most a fifth of its width, shifting the line's x
/// positions. `widths` and `is_inner_space` (non-zero for a space that may
/// narrow) are per cluster of the line.
void shrink_line_spaces(std::span<float> xs, std::span<const float> widths, std::span<const uint8_t> is_inner_space,
                        float overflow);

}  // namespace brivel::layout::para
