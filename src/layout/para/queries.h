#pragma once
// Caret and selection queries on a laid-out paragraph: caret stops of a
// line, the line of an offset, the x of an offset, the offset nearest an x,
// and the x ranges a byte range covers. All read-only; a line index past
// the end gives the empty or default answer each function states.

#include "layout/fwd.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace brivel::layout::para {

/// An x range [first, second) in points.
using XSpan = std::pair<float, float>;

/// The caret stops of a line, in logical order: the start of every cluster,
/// then the line's end unless the next line starts there (a wrapped line
/// that is not the last) or the line ends with a break character (the
/// offset after it belongs to the next line). Empty for an index past the
/// end.
std::vector<uint64_t> line_offsets(const ParaLayout& layout, uint64_t line);

/// The caret x of `offset` on the line; nothing for an index past the end.
/// At a boundary where a higher level run ends, the caret sits at that
/// run's trailing edge.
std::optional<float> x_of(const ParaLayout& layout, uint64_t line, uint64_t offset);

/// The line that holds `offset` (0 for a paragraph without lines).
uint64_t line_of(const ParaLayout& layout, uint64_t offset);

/// The x ranges the byte range [start, end) covers on the line (several in
/// mixed-direction text).
std::vector<XSpan> x_spans(const ParaLayout& layout, uint64_t line, uint64_t start, uint64_t end);

/// The caret stop of the line nearest to x; ties go to the earlier stop.
/// `text_len` for an index past the end.
uint64_t off_at_x(const ParaLayout& layout, uint64_t line, float x);

/// Where the line ends logically (after the hyphen, when there is one).
float end_x(const Line& line);

/// Where the line ends visually: the rightmost edge in a left-to-right
/// paragraph, the leftmost in a right-to-left one.
float visual_end_x(const Line& line);

/// The x ranges of the clusters [first, end) of the line, one of the lines
/// of `layout`, merged where they touch (within 0.01).
std::vector<XSpan> spans(const ParaLayout& layout, const Line& line, uint64_t first, uint64_t end);

}  // namespace brivel::layout::para
