#pragma once
// Paragraph layout: one paragraph of the model laid out in the environment
// page layout gives it.
//
// The paragraph format is resolved (with list and character-unit indents),
// the bidi levels found, the runs shaped into clusters by the builder
// (hidden text becomes zero-width clusters, special characters clusters of
// their own, a drop cap is shaped apart), clusters snapped to a character
// grid, break opportunities and hyphenation points marked on the text
// without its hidden parts, and the clusters broken into lines. A pure
// function of its inputs and the font database.

#include "layout/fwd.h"
#include "layout/para/para_layout.h"

#include "doc/fwd.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace brivel::layout::para {

/// Lays out `para` in `env` (whose `doc` must be set). Never fails:
/// malformed runs are left out, and every input gives lines.
ParaLayout layout_para(const doc::Paragraph& para, const ParaEnv& env);

/// A paragraph shaped but not yet broken into lines: its layout before
/// line breaking and the style index of its paragraph mark.
struct Shaped {
  ParaLayout layout;
  uint16_t base = 0;
};

/// Whether shaping `para` takes nothing from the width: true unless it
/// anchors objects (whose room depends on the width).
bool shapes_without_width(const doc::Paragraph& para);

/// `para` shaped in `env`: `layout_para` up to line breaking.
Shaped shape_para(const doc::Paragraph& para, const ParaEnv& env);

/// A copy of `shaped` broken into lines in `env`'s width: for a paragraph
/// that `shapes_without_width`, shaped in an environment that differs from
/// `env` at most in the width, what `layout_para(para, env)` gives.
ParaLayout break_shaped(const Shaped& shaped, const ParaEnv& env);
/// As above, breaking `shaped`'s own layout instead of a copy.
ParaLayout break_shaped(Shaped&& shaped, const ParaEnv& env);

/// The document grid of a section: off without a grid type (or the default
/// one); else its line pitch (1..1584, 18 when not finite) and, for grids
/// with characters, a character pitch of the "Normal" font size plus the
/// character space (in 4096ths of a point).
Grid grid_of(const doc::Document& doc, const doc::SectionProps& section);

/// The offsets (ascending, on character boundaries, never 0 nor the end)
/// where a line may end before the character there, before the East Asian
/// rules: the Unicode opportunities less those right after a "/" that a
/// letter or digit follows; Myanmar syllable boundaries added.
std::vector<uint64_t> break_opportunities(std::string_view text);
/// The same into `out`, which is emptied first and keeps its room.
void break_opportunities(std::string_view text, std::vector<uint64_t>& out);

}  // namespace brivel::layout::para
