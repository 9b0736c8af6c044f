// Equation numbers: a "#" in a row of a display equation array splits the
// row into the equation and its number; with nothing after the mark the
// number is the running counter in parentheses, flush right at the margin.

#include "doc/math/math_linear.h"
#include "layout/math/ctx.h"
#include "unicode/unicode.h"

#include <algorithm>
#include <limits>

namespace brivel::layout::math {

namespace {

constexpr char NUMBER_MARK = '#';
constexpr MathStyle DISPLAY{true, false, false, 0};
constexpr MathStyle DISPLAY_UPRIGHT{true, false, true, 0};

// The rows that can carry numbers: those of a lone equation array.
const doc::mnode::EqArr* lone_array(const doc::NodeList& nodes) {
  if (nodes.size() != 1) return nullptr;
  return std::get_if<doc::mnode::EqArr>(&nodes.front().value);
}

}  // namespace

std::optional<NumberSplit> split_number(const doc::NodeList& nodes) {
  size_t offset = 0;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const auto* run = std::get_if<doc::MRun>(&nodes[i].value);
    if (!run) {
      offset += 1;
      continue;
    }
    const size_t mark = run->lit ? std::string::npos : run->text.find(NUMBER_MARK);
    if (mark == std::string::npos) {
      offset += unicode::count_chars(run->text);
      continue;
    }
    NumberSplit out;
    out.equation.assign(nodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(i));
    const std::string_view before = std::string_view(run->text).substr(0, mark);
    const std::string_view after = std::string_view(run->text).substr(mark + 1);
    // Both halves keep every property of the run, the manual break included.
    if (!before.empty()) {
      doc::MRun half = *run;
      half.text = std::string(before);
      out.equation.emplace_back(std::move(half));
    }
    if (!after.empty()) {
      doc::MRun half = *run;
      half.text = std::string(after);
      out.number.emplace_back(std::move(half));
    }
    out.number.insert(out.number.end(), nodes.begin() + static_cast<std::ptrdiff_t>(i) + 1, nodes.end());
    out.mark_offset = offset + unicode::count_chars(before);
    return out;
  }
  return std::nullopt;
}

uint32_t advance_counter(uint32_t counter, uint64_t rows) {
  constexpr uint64_t MAX = std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{counter} + std::min(rows, MAX), MAX));
}

uint32_t numbered_rows(const doc::Math& equation, std::string_view linear, Placement placement) {
  if (placement != Placement::Display) return 0;
  doc::NodeList parsed;
  const bool use_own = !equation.nodes.empty() || equation.linear;
  if (!use_own) parsed = doc::math_linear::parse(linear);
  const doc::mnode::EqArr* array = lone_array(use_own ? equation.nodes : parsed);
  if (!array) return 0;
  uint32_t count = 0;
  const size_t rows = std::min(array->rows.size(), MAX_ARRAY_ROWS);
  for (size_t r = 0; r < rows; ++r)
    if (split_number(array->rows[r])) ++count;
  return count;
}

bool has_numbers(const doc::NodeList& nodes) {
  const doc::mnode::EqArr* array = lone_array(nodes);
  if (!array) return false;
  return std::any_of(array->rows.begin(), array->rows.end(),
                     [](const doc::NodeList& row) { return split_number(row).has_value(); });
}

Bx Ctx::numbered(std::span<const doc::NodeList> rows, float available_width, uint32_t& counter) {
  const size_t count = std::min(rows.size(), MAX_ARRAY_ROWS);
  std::vector<doc::NodeList> equations(count);
  std::vector<std::optional<NumberSplit>> splits(count);
  for (size_t r = 0; r < count; ++r) {
    splits[r] = split_number(rows[r]);
    equations[r] = splits[r] ? std::move(splits[r]->equation) : rows[r];
  }

  indices.push_back(0);
  Stack array = eq_rows(equations, DISPLAY, 1);

  std::vector<std::optional<Bx>> numbers(count);
  float widest = 0;
  for (size_t r = 0; r < count; ++r) {
    if (!splits[r]) continue;
    const size_t mark = splits[r]->mark_offset;
    // The number belongs to the row's own argument list.
    path.push_back({0, r});
    counter = advance_counter(counter, 1);
    Bx number;
    if (!splits[r]->number.empty()) {
      std::vector<RowAtom> atoms = row(splits[r]->number, DISPLAY, 2, mark + 1);
      std::vector<Bx> boxes;
      boxes.reserve(atoms.size());
      for (RowAtom& a : atoms) boxes.push_back(std::move(a.first));
      number = compose(std::move(boxes), DISPLAY, size);
    } else {
      doc::MRun text = doc::MRun::make("(" + std::to_string(counter) + ")");
      text.sty = doc::MSty::Plain;
      std::vector<Bx> boxes;
      for (RunPart& part : run_atoms(text, DISPLAY_UPRIGHT, 0, path)) boxes.push_back(std::move(part.box));
      number = compose(std::move(boxes), DISPLAY, size);
      // The automatic text is no editable content.
      number.slots.clear();
    }
    number.slots.push_back(Slot{path, mark + 1, 0, 0, 0, 0});
    fill_extents(number, size);
    path.pop_back();
    widest = std::max(widest, number.width);
    numbers[r] = std::move(number);
  }
  indices.pop_back();

  // Centred when there is room; otherwise moved left, down to 0, to keep
  // one em between the array and the widest number; wider than the line
  // when even that is not enough.
  const float array_width = array.box.width;
  float array_x = std::max(0.0f, (available_width - array_width) / 2);
  float needed = array_x + array_width + size + widest;
  if (needed > available_width) {
    array_x = std::max(0.0f, available_width - widest - size - array_width);
    needed = array_x + array_width + size + widest;
  }
  const float total = std::max(needed, available_width);

  Bx out;
  out.put(std::move(array.box), array_x, 0);
  for (size_t r = 0; r < count; ++r) {
    if (!numbers[r]) continue;
    const float w = numbers[r]->width;
    out.put(std::move(*numbers[r]), total - w, array.baselines[r]);
  }
  out.width = total;
  return out;
}

}  // namespace brivel::layout::math
