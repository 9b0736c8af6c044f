// Breaking a long display equation into lines: breaks fall only between
// top-level atoms, at lone binary operators and relations or at manual
// breaks; lines are filled greedily and continuation lines are indented,
// aligned at an operator of the first line, or set flush right.

#include "layout/math/ctx.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace brivel::layout::math {

namespace {

constexpr char32_t MINUS = 0x2212;

// A line may start at a box that has one of these.
struct Candidate {
  /// A manual break, with its alignment number.
  std::optional<uint8_t> manual;
  /// The operator repeated at the start of the line.
  std::optional<size_t> repeated;
};

// The two forms of a repeated operator: at the end of the broken line
// (absent when the operator stays as it is) and at the start of the next.
struct OperatorCopy {
  std::optional<Bx> end;
  Bx start;
};

bool is_lone_operator(const Bx& box, std::pair<Cls, Cls> adjusted) {
  if (!box.glyph || box.spacing_skip) return false;
  return (adjusted.first == Cls::Bin || adjusted.first == Cls::Rel) && adjusted.first == adjusted.second;
}

// The character an operator box shows: that of its first glyph item of
// exactly one character.
std::optional<char32_t> operator_char(const Bx& box) {
  for (const MItem& item : box.items) {
    const auto* g = std::get_if<Glyphs>(&item.value);
    if (!g || g->text.empty()) continue;
    const auto decoded = unicode::decode_utf8(g->text, 0);
    if (decoded.len == g->text.size()) return decoded.cp;
  }
  return std::nullopt;
}

float continuation_indent(float wrap_indent, float available_width) {
  const float indent = std::isfinite(wrap_indent) ? std::clamp(wrap_indent, 0.0f, MAX_WRAP_INDENT) : 0.0f;
  return std::min(indent, available_width / 2);
}

void fill_line_slots(Bx& box, const std::vector<doc::MathStep>& path, float size) {
  for (Slot& slot : box.slots) {
    if (slot.up > 0 || slot.down > 0 || slot.path != path) continue;
    slot.up = std::max(box.ascent, 0.72f * size) - slot.y;
    slot.down = std::max(box.descent, 0.22f * size) + slot.y;
  }
}

}  // namespace

Bx Ctx::wrapped(std::vector<Bx> boxes, std::span<const float> gaps, MathStyle style, float available_width,
                const doc::MathProps& props) {
  const size_t n = boxes.size();
  const std::vector<std::pair<Cls, Cls>> adjusted = classes(boxes);
  std::vector<bool> lone(n);
  for (size_t i = 0; i < n; ++i) lone[i] = is_lone_operator(boxes[i], adjusted[i]);

  // Never before the first atom: the first line always starts with it.
  std::map<size_t, Candidate> candidates;
  for (size_t k = 1; k < n; ++k) {
    const size_t p = lone[k] && props.brk_bin != doc::BrkBin::Before ? k + 1 : k;
    if (p >= n || (!lone[k] && !boxes[k].brk)) continue;
    Candidate& c = candidates[p];
    if (boxes[k].brk) c.manual = *boxes[k].brk;
    if (lone[k] && props.brk_bin == doc::BrkBin::Repeat) c.repeated = k;
  }
  std::vector<size_t> breaks{0};
  for (const auto& [index, candidate] : candidates) breaks.push_back(index);
  breaks.push_back(n);

  std::map<size_t, OperatorCopy> copies;
  for (const auto& [index, candidate] : candidates) {
    if (!candidate.repeated) continue;
    const size_t k = *candidate.repeated;
    const std::optional<char32_t> c = operator_char(boxes[k]);
    if (!c) continue;
    char32_t end_char = *c, start_char = *c;
    if (*c == MINUS || *c == U'-') {
      switch (props.brk_bin_sub) {
        case doc::BrkBinSub::MinusMinus: end_char = MINUS, start_char = MINUS; break;
        case doc::BrkBinSub::MinusPlus: end_char = MINUS, start_char = U'+'; break;
        case doc::BrkBinSub::PlusMinus: end_char = U'+', start_char = MINUS; break;
      }
    }
    std::optional<Bx> start = op_glyph(boxes[k], start_char, style);
    if (!start) continue;
    OperatorCopy copy{std::nullopt, std::move(*start)};
    if (end_char != *c) copy.end = op_glyph(boxes[k], end_char, style);
    copies.emplace(k, std::move(copy));
  }
  // The copy a line starting at box b begins with, if any.
  const auto start_copy = [&](size_t b) -> const OperatorCopy* {
    const auto c = candidates.find(b);
    if (c == candidates.end() || !c->second.repeated) return nullptr;
    const auto copy = copies.find(*c->second.repeated);
    return copy == copies.end() ? nullptr : &copy->second;
  };

  const float indent = continuation_indent(props.wrap_indent, available_width);

  // Greedy filling, segment by segment; a segment is never split.
  std::vector<std::pair<size_t, size_t>> lines;
  bool broken_for_width = false;
  float w = 0;
  for (size_t s = 0; s + 1 < breaks.size(); ++s) {
    const size_t first = breaks[s];
    float segment = 0;
    for (size_t i = first; i < breaks[s + 1]; ++i) segment += boxes[i].width + (i > first ? gaps[i] : 0.0f);
    const float lead_gap = gaps[first];
    const OperatorCopy* copy = start_copy(first);
    const float lead = copy ? lead_gap + copy->start.width : 0.0f;
    // The line being extended is indented from the second line on.
    const float this_indent = lines.size() >= 2 && !props.wrap_right ? indent : 0.0f;
    const auto candidate = candidates.find(first);
    if (lines.empty() || candidate == candidates.end() || candidate->second.manual) {
      lines.emplace_back(s, s + 1);
      w = segment + lead;
    } else if (w + lead_gap + segment <= available_width - this_indent + 0.01f) {
      lines.back().second = s + 1;
      w += lead_gap + segment;
    } else {
      lines.emplace_back(s, s + 1);
      w = segment + lead;
      broken_for_width = true;
    }
  }

  struct Line {
    Bx box;
    std::optional<uint8_t> manual;
  };
  std::vector<Line> built;
  built.reserve(lines.size());
  std::vector<float> alignment_points;
  for (size_t l = 0; l < lines.size(); ++l) {
    const size_t from = breaks[lines[l].first], to = breaks[lines[l].second];
    Line line;
    if (l > 0) line.manual = candidates.at(from).manual;
    float x = 0;
    const OperatorCopy* copy = l > 0 ? start_copy(from) : nullptr;
    if (copy) {
      Bx start = copy->start;
      x = start.width;
      line.box.put(std::move(start), 0, 0);
    }
    // The operator that the next line repeats, when it changes form here.
    const OperatorCopy* next_copy = to < n ? start_copy(to) : nullptr;
    const size_t next_repeated = next_copy ? *candidates.at(to).repeated : n;
    for (size_t i = from; i < to; ++i) {
      if (i > from || copy) x += gaps[i];
      Bx& box = boxes[i];
      if (i == next_repeated && next_copy->end) {
        Bx end = *next_copy->end;
        end.slots = std::move(box.slots);
        // The caret stops of the replaced glyph stretch to the new width.
        if (box.width > 0)
          for (Slot& slot : end.slots) slot.x *= end.width / box.width;
        box = std::move(end);
      }
      if (l == 0 && lone[i]) alignment_points.push_back(x);
      const float width = box.width;
      line.box.put(std::move(box), x, 0);
      x += width;
    }
    line.box.width = x;
    fill_line_slots(line.box, path, size);
    built.push_back(std::move(line));
  }

  float total = 0;
  for (const Line& line : built) total = std::max(total, line.box.width);
  if (broken_for_width) total = std::max(total, available_width);

  Bx out;
  float width = total;
  float y = 0;
  float previous_descent = 0;
  for (size_t l = 0; l < built.size(); ++l) {
    Line& line = built[l];
    float x = 0;
    if (l > 0) {
      // Baselines at least 1.25 em apart, so that lines never overlap.
      y -= std::max(1.25f * size, previous_descent + 0.2f * size + line.box.ascent);
      const uint8_t align = line.manual.value_or(0);
      if (align >= 1 && alignment_points.size() >= align)
        x = alignment_points[align - 1];
      else if (props.wrap_right)
        x = std::max(total - line.box.width, 0.0f);
      else
        x = indent;
    }
    width = std::max(width, x + line.box.width);
    previous_descent = line.box.descent;
    out.put(std::move(line.box), x, y);
  }
  out.width = std::max(width, 0.0f);
  return out;
}

}  // namespace brivel::layout::math
