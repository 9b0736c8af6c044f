// Atom classes, the demotion of binary operators without operands, the
// spacing table, and joining boxes side by side.

#include "layout/math/math_layout.h"

#include <algorithm>
#include <cstdlib>

namespace brivel::layout::math {

namespace {

// No neighbour: the start or the end of a row.
constexpr uint8_t NONE = 255;

// Both ends belong to the range; a single character has them equal.
struct Range {
  char32_t first;
  char32_t last;
};

constexpr bool in(std::span<const Range> ranges, char32_t c) {
  return std::any_of(ranges.begin(), ranges.end(), [c](const Range& r) { return c >= r.first && c <= r.last; });
}

// The exclamation mark counts as closing, so a factorial sits tight against its operand yet still
// leaves room for a binary operator after it.
constexpr Range CLOSE[] = {{0x21, 0x21},     {0x29, 0x29},     {0x5D, 0x5D},     {0x7D, 0x7D},    {0x2309, 0x2309},
                           {0x230B, 0x230B}, {0x27E7, 0x27E7}, {0x27E9, 0x27E9}, {0x3009, 0x3009}};
constexpr Range OPEN[] = {{0x28, 0x28},     {0x5B, 0x5B},     {0x7B, 0x7B},     {0x2308, 0x2308},
                          {0x230A, 0x230A}, {0x27E6, 0x27E6}, {0x27E8, 0x27E8}, {0x3008, 0x3008}};
constexpr Range BIN[] = {{0x2A, 0x2A},     {0x2B, 0x2B},     {0x2D, 0x2D},     {0xB1, 0xB1},     {0xB7, 0xB7},
                         {0xD7, 0xD7},     {0xF7, 0xF7},     {0x2212, 0x2214}, {0x2216, 0x2219}, {0x2227, 0x222A},
                         {0x2238, 0x2238}, {0x2240, 0x2240}, {0x228E, 0x228E}, {0x2293, 0x229B}, {0x229E, 0x22A1},
                         {0x22BB, 0x22BD}, {0x22C4, 0x22C6}, {0x22C9, 0x22CC}, {0x22CE, 0x22CF}, {0x22D2, 0x22D3},
                         {0x2A3F, 0x2A3F}};
// The full stop is left out and stays ordinary, so run_atoms can keep a number such as 3.14 in one
// atom.
constexpr Range PUNCT[] = {{0x2C, 0x2C}, {0x3B, 0x3B}};
constexpr Range REL[] = {
    {0x3A, 0x3A},     {0x3C, 0x3E},     {0x2190, 0x2199}, {0x219C, 0x219E}, {0x21A0, 0x21A0}, {0x21A2, 0x21A3},
    {0x21A6, 0x21A6}, {0x21A9, 0x21AD}, {0x21B0, 0x21B1}, {0x21B6, 0x21B7}, {0x21BA, 0x21C4}, {0x21C6, 0x21CC},
    {0x21D0, 0x21D5}, {0x21DA, 0x21DB}, {0x21DD, 0x21DD}, {0x2208, 0x2209}, {0x220B, 0x220C}, {0x221D, 0x221D},
    {0x2223, 0x2226}, {0x2234, 0x2237}, {0x223A, 0x223C}, {0x2241, 0x2241}, {0x2243, 0x2245}, {0x2247, 0x2249},
    {0x224D, 0x2257}, {0x2259, 0x225A}, {0x225C, 0x2262}, {0x2264, 0x226B}, {0x226D, 0x2273}, {0x2276, 0x2277},
    {0x227A, 0x227D}, {0x2280, 0x228B}, {0x228F, 0x2292}, {0x22A2, 0x22A3}, {0x22A5, 0x22A5}, {0x22A8, 0x22AA},
    {0x22AC, 0x22AF}, {0x22B2, 0x22B5}, {0x22B8, 0x22B8}, {0x22C8, 0x22C8}, {0x22D0, 0x22D1}, {0x22D8, 0x22D9},
    {0x22E0, 0x22E3}, {0x22E6, 0x22ED}, {0x27F5, 0x27FA}, {0x27FC, 0x27FC}, {0x2A7D, 0x2A7E}};
constexpr Range OP[] = {{0x220F, 0x2211}, {0x222B, 0x2233}, {0x2A00, 0x2A02}, {0x2A04, 0x2A04},
                        {0x2A06, 0x2A06}, {0x2A0C, 0x2A0C}, {0x22C0, 0x22C3}};

// The number of a class is its row and column in SPACING, so the enumerators must keep the order
// of that table.
constexpr uint8_t code(Cls c) { return static_cast<uint8_t>(c); }

// What follows cannot be a right operand, so a binary operator before it is set as an ordinary
// symbol.
bool ends_bin(uint8_t next) {
  return next == code(Cls::Rel) || next == code(Cls::Close) || next == code(Cls::Punct) || next == NONE;
}

// What precedes cannot be a left operand. Close is not listed: in ") - x" the bracket ends an
// operand and the minus stays binary.
bool starts_without_operand(uint8_t prev) {
  return prev == code(Cls::Op) || prev == code(Cls::Bin) || prev == code(Cls::Rel) || prev == code(Cls::Open) ||
         prev == code(Cls::Punct) || prev == NONE;
}

// Room for the items and slots of all the boxes joined.
void reserve_for(Bx& out, std::span<const Bx> boxes) {
  size_t items = 0, slots = 0;
  for (const Bx& b : boxes) {
    items += b.items.size();
    slots += b.slots.size();
  }
  out.items.reserve(items);
  out.slots.reserve(slots);
}

}  // namespace

// clang-format off
const int8_t SPACING[64] = {
    // Ord  Op  Bin  Rel Open Close Punct Inner   (right atom)
       0,   3,  -4,  -5,  0,   0,    0,   -3,   // Ord
       3,   3,   0,  -5,  0,   0,    0,   -3,   // Op
      -4,  -4,   0,   0, -4,   0,    0,   -4,   // Bin
      -5,  -5,   0,   0, -5,   0,    0,   -5,   // Rel
       0,   0,   0,   0,  0,   0,    0,    0,   // Open
       0,   3,  -4,  -5,  0,   0,    0,   -3,   // Close
      -3,  -3,   0,  -3, -3,  -3,   -3,   -3,   // Punct
      -3,   3,  -4,  -5, -3,   0,   -3,   -3,   // Inner
};
// clang-format on

Cls classify(char32_t c) {
  // No character stands in two tables, so the order of these tests does not affect the result. A
  // character in none of them, such as a letter, digit or slash, is ordinary.
  if (in(CLOSE, c)) return Cls::Close;
  if (in(OPEN, c)) return Cls::Open;
  if (in(BIN, c)) return Cls::Bin;
  if (in(PUNCT, c)) return Cls::Punct;
  if (in(REL, c)) return Cls::Rel;
  if (in(OP, c)) return Cls::Op;
  return Cls::Ord;
}

// Gives one left and right class per box, in the order of the boxes. Boxes with spacing_skip keep
// their classes and are passed over as neighbours, so a space typed beside an operator does not
// change its role.
std::vector<std::pair<Cls, Cls>> classes(std::span<const Bx> boxes) {
  std::vector<std::pair<Cls, Cls>> out;
  out.reserve(boxes.size());
  for (const Bx& b : boxes) out.emplace_back(b.left, b.right);
  std::vector<size_t> real;
  real.reserve(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i)
    if (!boxes[i].spacing_skip) real.push_back(i);
  // The code below takes real[0] for granted.
  if (real.empty()) return out;

  const auto next_of = [&](size_t r) { return r + 1 < real.size() ? code(out[real[r + 1]].first) : NONE; };
  {
    auto& [left, right] = out[real[0]];
    const uint8_t next = next_of(0);
    // Nothing stands before the first atom, so the minus of "-x" becomes ordinary and gets no
    // space after it.
    if (left == Cls::Bin) {
      left = Cls::Ord;
      if (right == Cls::Bin) right = Cls::Ord;
    } else if (right == Cls::Bin && ends_bin(next)) {
      right = Cls::Ord;
    }
  }
  // Runs left to right because each decision uses the settled class before it. In "a + - b" the
  // plus stays binary, since a binary neighbour does not end it; the minus then follows a binary
  // atom and becomes ordinary, which sets it close to b.
  for (size_t r = 1; r < real.size(); ++r) {
    // The previous atom is already adjusted; the next one is not yet.
    const uint8_t prev = code(out[real[r - 1]].second);
    const uint8_t next = next_of(r);
    auto& [left, right] = out[real[r]];
    bool left_changed = false;
    if (left == Cls::Bin && starts_without_operand(prev)) {
      left = Cls::Ord;
      left_changed = true;
      if (right == Cls::Bin) right = Cls::Ord;
    }
    // Covers an operator with nothing to its right, as in "(a +)". Both sides are demoted together
    // so that a single sign does not end up binary on one side only.
    if (right == Cls::Bin && ends_bin(next)) {
      right = Cls::Ord;
      if (left == Cls::Bin && !left_changed) left = Cls::Ord;
    }
  }
  return out;
}

// Entry i is the space before box i. It stays zero for the first spaced atom and for boxes with
// spacing_skip.
std::vector<float> gaps_between(std::span<const Bx> boxes, MathStyle style, float em) {
  const auto adjusted = classes(boxes);
  std::vector<float> gaps(boxes.size(), 0.0f);
  std::optional<size_t> prev;
  for (size_t i = 0; i < boxes.size(); ++i) {
    // `prev` is left alone here, so the atoms on both sides of a skipped box are still spaced as
    // neighbours, with the gap falling after the skipped box.
    if (boxes[i].spacing_skip) continue;
    if (prev) {
      // The row is the right class of the earlier atom, the column the left class of the later
      // one.
      int v = SPACING[8 * code(adjusted[*prev].second) + code(adjusted[i].first)];
      // A negative entry applies only outside scripts. Ord before Bin is -4: at level 0 with an em
      // of 12 it gives 4 * 12 / 18, about 2.67, and in a script nothing. A positive entry, such as
      // 3 between Ord and Op, holds at every level.
      if (style.level == 0) v = std::abs(v);
      else if (v < 0) v = 0;
      gaps[i] = static_cast<float>(v) * em / 18.0f;
    }
    prev = i;
  }
  return gaps;
}

// Joins a row with math spacing. A lone box is returned untouched, so it keeps its glyph and can
// still act as a single character for scripts; an empty row gives an ordinary box of no width.
Bx compose(std::vector<Bx> boxes, MathStyle style, float em) {
  if (boxes.size() == 1) return std::move(boxes.front());
  const std::vector<float> gaps = gaps_between(boxes, style, em);
  Bx out;
  reserve_for(out, boxes);
  float x = 0;
  std::optional<Cls> first_left;
  Cls last_right = Cls::Ord;
  // Taken before the loop moves the boxes away, so that a script attached to the row clears the
  // slant of its last box.
  const float italic = boxes.empty() ? 0.0f : boxes.back().italic;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (!boxes[i].spacing_skip) {
      // The row shows its neighbours the outermost classes as the boxes carry them, not as
      // classes() adjusted them, and ignores skipped boxes at either end.
      if (!first_left) first_left = boxes[i].left;
      last_right = boxes[i].right;
    }
    x += gaps[i];
    // Saved because the box is moved on the next line.
    const float w = boxes[i].width;
    out.put(std::move(boxes[i]), x, 0);
    x += w;
  }
  out.width = x;
  out.left = first_left.value_or(Cls::Ord);
  out.right = last_right;
  out.italic = italic;
  return out;
}

// Joins boxes edge to edge with no math spacing. Unlike compose, it takes the outer classes from
// the first and last box even if they are skipped for spacing, and does not carry over the last
// box's slant.
Bx hcat(std::vector<Bx> boxes) {
  Bx out;
  reserve_for(out, boxes);
  float x = 0;
  if (!boxes.empty()) {
    out.left = boxes.front().left;
    out.right = boxes.back().right;
  }
  for (Bx& b : boxes) {
    const float w = b.width;
    out.put(std::move(b), x, 0);
    x += w;
  }
  out.width = x;
  return out;
}

}  // namespace brivel::layout::math
