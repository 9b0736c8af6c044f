// Atom classes, the demotion of binary operators, the spacing table and
// joining boxes.

#include "layout/math/math_layout.h"

#include <gtest/gtest.h>

namespace brivel::layout::math {
namespace {

// Several cases sit next to a code point of another class to pin the edge of a range: 0x2263 is
// Ord while 0x2264 is Rel, and 0x2A03 is Ord while 0x2A0C is Op.
TEST(MathClassify, CharactersByClass) {
  const struct {
    char32_t c;
    Cls cls;
  } cases[] = {
      {U'!', Cls::Close},    {U')', Cls::Close},    {U'}', Cls::Close},    {0x27E9, Cls::Close},   {0x3009, Cls::Close},
      {U'(', Cls::Open},     {U'[', Cls::Open},     {0x2308, Cls::Open},   {0x3008, Cls::Open},    {U'+', Cls::Bin},
      {U'-', Cls::Bin},      {U'*', Cls::Bin},      {0x2212, Cls::Bin},    {0x2215, Cls::Ord},     {0x2217, Cls::Bin},
      {0x22CF, Cls::Bin},    {0x2A3F, Cls::Bin},    {U',', Cls::Punct},    {U';', Cls::Punct},     {U':', Cls::Rel},
      {U'<', Cls::Rel},      {U'=', Cls::Rel},      {U'>', Cls::Rel},      {0x2192, Cls::Rel},     {0x219A, Cls::Ord},
      {0x2264, Cls::Rel},    {0x2263, Cls::Ord},    {0x27FC, Cls::Rel},    {0x2A7E, Cls::Rel},     {0x2211, Cls::Op},
      {0x222B, Cls::Op},     {0x2233, Cls::Op},     {0x2A03, Cls::Ord},    {0x2A0C, Cls::Op},      {0x22C3, Cls::Op},
      {U'a', Cls::Ord},      {U'1', Cls::Ord},      {U'.', Cls::Ord},      {U'&', Cls::Ord},       {0x4E2D, Cls::Ord},
  };
  // C++20 deletes output of char32_t to a narrow stream, so the cast is needed to print the
  // failing code point, here in hex.
  for (const auto& [c, cls] : cases) EXPECT_EQ(classify(c), cls) << std::hex << static_cast<uint32_t>(c);
}

// The box has no items and the same class on both sides. At the default width, a composed row is
// 10 per atom plus its gaps.
Bx atom(Cls cls, float width = 10) {
  Bx b;
  b.left = b.right = cls;
  b.width = width;
  return b;
}

// The width of 4 still counts when boxes are joined, but the box takes no part in choosing classes
// or gaps. It differs from the 10 of an atom so that sums stay readable.
Bx skip() {
  Bx b;
  b.spacing_skip = true;
  b.width = 4;
  return b;
}

std::vector<Bx> row(std::initializer_list<Cls> classes_in) {
  std::vector<Bx> out;
  for (Cls c : classes_in) out.push_back(atom(c));
  return out;
}

// A Bin needs an operand on both sides. It turns into Ord at the start of the row or after Bin,
// Op, Rel or Open, and also at the end or before Close or Punct. In "a++b" the first plus stays
// Bin because a following Bin does not demote it; the second then follows a Bin and becomes Ord.
TEST(MathClasses, BinaryOperatorsWithoutOperandBecomeOrdinary) {
  using enum Cls;
  const struct {
    const char* name;
    std::vector<Bx> boxes;
    std::vector<Cls> left;
    std::vector<Cls> right;
  } cases[] = {
      {"a + b", row({Ord, Bin, Ord}), {Ord, Bin, Ord}, {Ord, Bin, Ord}},
      {"-a", row({Bin, Ord}), {Ord, Ord}, {Ord, Ord}},
      {"a-", row({Ord, Bin}), {Ord, Ord}, {Ord, Ord}},
      {"a = -b", row({Ord, Rel, Bin, Ord}), {Ord, Rel, Ord, Ord}, {Ord, Rel, Ord, Ord}},
      {"(+", row({Open, Bin}), {Open, Ord}, {Open, Ord}},
      {"a++b", row({Ord, Bin, Bin, Ord}), {Ord, Bin, Ord, Ord}, {Ord, Bin, Ord, Ord}},
      {"a+)", row({Ord, Bin, Close}), {Ord, Ord, Close}, {Ord, Ord, Close}},
      {"a+,", row({Ord, Bin, Punct}), {Ord, Ord, Punct}, {Ord, Ord, Punct}},
      {"sum -", row({Op, Bin}), {Op, Ord}, {Op, Ord}},
      {"+ alone", row({Bin}), {Ord}, {Ord}},
  };
  for (const auto& c : cases) {
    const auto got = classes(c.boxes);
    // Asserted rather than expected, because the loop below indexes the expected vectors by the
    // size of the result.
    ASSERT_EQ(got.size(), c.left.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.left[i]) << c.name << " left " << i;
      EXPECT_EQ(got[i].second, c.right[i]) << c.name << " right " << i;
    }
  }
}

TEST(MathClasses, DemotionSeesThePreviousAtomAdjustedAndTheNextNot) {
  // A compound box showing Bin on its left and Ord on its right: after "a"
  // it keeps its Bin (the previous atom is Ord). A following box whose left
  // class is Bin before adjustment still ends the first one's right Bin.
  Bx compound;
  // The two sides differ, so a wrong result shows which side was read: the first box meets the
  // Ord, the third meets the Bin.
  compound.left = Cls::Ord;
  compound.right = Cls::Bin;
  std::vector<Bx> boxes;
  boxes.push_back(atom(Cls::Ord));
  boxes.push_back(std::move(compound));
  boxes.push_back(atom(Cls::Bin));  // demoted later (prev is Bin), but seen as Bin
  boxes.push_back(atom(Cls::Ord));
  const auto got = classes(boxes);
  EXPECT_EQ(got[1].second, Cls::Bin);  // next was Bin, not Rel/Close/Punct/end
  // This depends on the line above: had the compound's right side been demoted, this atom would
  // stand between two Ord classes and stay Bin.
  EXPECT_EQ(got[2].first, Cls::Ord);
}

TEST(MathClasses, SkippedBoxesAreNoNeighbours) {
  std::vector<Bx> boxes;
  boxes.push_back(atom(Cls::Ord));
  boxes.push_back(skip());
  boxes.push_back(atom(Cls::Bin));
  boxes.push_back(atom(Cls::Ord));
  const auto got = classes(boxes);
  EXPECT_EQ(got[2].first, Cls::Bin);  // a is its neighbour, not the gap
  // Entry i is the space before box i, with skipped boxes counted, so indices match the row. The
  // space between a and the plus is therefore stored at the plus, after the skipped box.
  const auto gaps = gaps_between(boxes, MathStyle{}, 18);
  EXPECT_EQ(gaps[1], 0);  // nothing before the gap
  EXPECT_EQ(gaps[2], 4);  // a medium space between a and +
  EXPECT_EQ(gaps[3], 4);
  // A leading gap never makes a real atom lose its start-of-row demotion.
  std::vector<Bx> lead;
  lead.push_back(skip());
  lead.push_back(atom(Cls::Bin));
  lead.push_back(atom(Cls::Ord));
  EXPECT_EQ(classes(lead)[1].first, Cls::Ord);
  // A skipped box still gets an entry, Ord on both sides, which keeps the result as long as the
  // input.
  EXPECT_TRUE(classes(lead)[0].first == Cls::Ord && classes(lead)[0].second == Cls::Ord);
}

// Gaps follow the adjusted classes. In "a = -b" the minus has become Ord, so it gets the 5 of Rel
// Ord before it and the 0 of Ord Ord after it.
TEST(MathSpacing, GapsInMuAtEachLevel) {
  using enum Cls;
  const float em = 18;  // 1 mu = 1 pt
  const struct {
    const char* name;
    std::vector<Cls> row;
    uint8_t level;
    std::vector<float> gaps;
  } cases[] = {
      {"a + b level 0", {Ord, Bin, Ord}, 0, {0, 4, 4}},
      {"a + b level 1", {Ord, Bin, Ord}, 1, {0, 0, 0}},
      {"a = b level 0", {Ord, Rel, Ord}, 0, {0, 5, 5}},
      {"a = b level 2", {Ord, Rel, Ord}, 2, {0, 0, 0}},
      {"a = -b", {Ord, Rel, Bin, Ord}, 0, {0, 5, 5, 0}},
      {"-a", {Bin, Ord}, 0, {0, 0}},
      {"a-", {Ord, Bin}, 0, {0, 0}},
      {"sum x level 0", {Op, Ord}, 0, {0, 3}},
      {"sum x level 1", {Op, Ord}, 1, {0, 3}},
      {"sum sum level 2", {Op, Op}, 2, {0, 3}},
      {"a , b", {Ord, Punct, Ord}, 0, {0, 0, 3}},
      {"a , b level 1", {Ord, Punct, Ord}, 1, {0, 0, 0}},
      {"( a )", {Open, Ord, Close}, 0, {0, 0, 0}},
      {"inner", {Inner, Op, Inner}, 1, {0, 3, 0}},
  };
  for (const auto& c : cases) {
    std::vector<Bx> boxes;
    for (Cls cls : c.row) boxes.push_back(atom(cls));
    // With an em of 18 the gaps are whole numbers, which floats hold exactly, so the vectors can
    // be compared without a tolerance.
    EXPECT_EQ(gaps_between(boxes, MathStyle{false, false, false, c.level}, em), c.gaps) << c.name;
  }
}

// The index is 8 * left + right, so the order of the Cls values is part of the table's layout. A
// negative entry gives its size at level 0 and nothing at higher levels: Ord Bin, -4, yields 4 and
// then 0. A positive one, such as the 3 of Ord Op, holds at script levels too.
TEST(MathSpacing, TableEntries) {
  // Spot checks of the stored table: row = right class of the left atom.
  EXPECT_EQ(SPACING[8 * 0 + 1], 3);    // Ord Op
  EXPECT_EQ(SPACING[8 * 0 + 2], -4);   // Ord Bin
  EXPECT_EQ(SPACING[8 * 3 + 4], -5);   // Rel Open
  EXPECT_EQ(SPACING[8 * 6 + 6], -3);   // Punct Punct
  EXPECT_EQ(SPACING[8 * 7 + 1], 3);    // Inner Op
  EXPECT_EQ(SPACING[8 * 4 + 7], 0);    // Open Inner
  EXPECT_EQ(SPACING[8 * 5 + 3], -5);   // Close Rel
}

TEST(MathCompose, JoinsWithSpacing) {
  std::vector<Bx> boxes = row({Cls::Ord, Cls::Bin, Cls::Ord});
  boxes[0].ascent = 7;
  boxes[2].descent = 2;
  boxes[2].italic = 1.5f;
  boxes[1].slots.push_back(Slot{{}, 1, 0, 0, 0, 0});
  const Bx joined = compose(std::move(boxes), MathStyle{}, 18);
  // 10 + 4 + 10 + 4 + 10: three atoms and a medium space on each side of the plus.
  EXPECT_EQ(joined.width, 38);
  EXPECT_EQ(joined.ascent, 7);
  EXPECT_EQ(joined.descent, 2);
  EXPECT_EQ(joined.italic, 1.5f);
  ASSERT_EQ(joined.slots.size(), 1u);
  EXPECT_EQ(joined.slots[0].x, 14);  // after a and the medium space
  EXPECT_EQ(joined.left, Cls::Ord);
  EXPECT_FALSE(joined.spacing_skip);

  // The classes stored are the boxes' own, not the adjusted ones.
  const Bx minus = compose(row({Cls::Bin, Cls::Ord, Cls::Bin}), MathStyle{}, 18);
  EXPECT_EQ(minus.left, Cls::Bin);
  EXPECT_EQ(minus.right, Cls::Bin);
  // Both Bin atoms lack an operand and count as Ord for spacing, so no gap is added to 3 * 10. The
  // stored Bin lets an outer row judge the box by its own neighbours.
  EXPECT_EQ(minus.width, 30);
}

TEST(MathCompose, OneBoxComesBackUnchangedAndNoneIsEmpty) {
  Bx one = atom(Cls::Bin, 7);
  one.spacing_skip = true;
  one.glyph = std::nullopt;
  one.italic = 2;
  std::vector<Bx> single;
  // Pushed as a copy, since the original is compared with the result after the vector is moved
  // away.
  single.push_back(one);
  EXPECT_EQ(compose(std::move(single), MathStyle{}, 18), one);

  const Bx empty = compose({}, MathStyle{}, 18);
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.left, Cls::Ord);
  EXPECT_EQ(empty.right, Cls::Ord);
  EXPECT_TRUE(empty.items.empty());

  // Only skipped boxes: classes Ord.
  std::vector<Bx> gaps;
  gaps.push_back(skip());
  gaps.push_back(skip());
  const Bx g = compose(std::move(gaps), MathStyle{}, 18);
  // 4 + 4: the widths add up with no gap between them.
  EXPECT_EQ(g.width, 8);
  EXPECT_EQ(g.left, Cls::Ord);
}

// The outer classes come straight from the first and last boxes, even when the first is marked as
// skipped. Spacing would have added 5 before the Rel, giving 35 instead of 30.
TEST(MathCompose, HcatIgnoresSpacing) {
  std::vector<Bx> boxes = row({Cls::Open, Cls::Bin, Cls::Rel});
  boxes[0].spacing_skip = true;
  const Bx joined = hcat(std::move(boxes));
  EXPECT_EQ(joined.width, 30);
  EXPECT_EQ(joined.left, Cls::Open);
  EXPECT_EQ(joined.right, Cls::Rel);
  EXPECT_EQ(hcat({}).left, Cls::Ord);
}

TEST(MathBox, PutMovesItemsAndSlotsAndIgnoresNaN) {
  Bx parent;
  parent.width = 3;
  parent.left = Cls::Rel;
  Bx child;
  child.ascent = 5;
  // Comparisons with NaN are false, so a plain maximum returns either operand depending on
  // argument order. The parent's own extent has to win, or one bad child would spoil the whole
  // box.
  child.descent = std::numeric_limits<float>::quiet_NaN();
  child.carets = {1, 2};
  child.items.emplace_back(Fill{1, 1, 2, 2, Rgb{}});
  // Two hints deep, so the offset has to be carried down through each nested item and not just
  // applied to the outermost one.
  child.items.emplace_back(Hint{Box<MItem>(MItem(Hint{Box<MItem>(MItem(Stroke{0, 0, 1, 1, 0.4f, Rgb{}}))}))});
  child.slots.push_back(Slot{{{0, 1}}, 3, 1, 1, 2, 2});
  parent.put(std::move(child), 10, -2);
  // The child's ascent of 5 is placed at y = -2, below the baseline, so it reaches only 5 - 2 = 3
  // above it.
  EXPECT_EQ(parent.ascent, 3);
  EXPECT_EQ(parent.descent, 0);  // NaN ignored
  // Width stays the parent's even though the child lies at x = 10, beyond it; putting a box grows
  // only the vertical extents.
  EXPECT_EQ(parent.width, 3);
  EXPECT_EQ(parent.left, Cls::Rel);
  EXPECT_TRUE(parent.carets.empty());
  EXPECT_EQ(std::get<Fill>(parent.items[0].value).x, 11);
  EXPECT_EQ(std::get<Fill>(parent.items[0].value).y, -1);
  const MItem& inner = *std::get<Hint>(std::get<Hint>(parent.items[1].value).item->value).item;
  EXPECT_EQ(std::get<Stroke>(inner.value).x1, 11);
  EXPECT_EQ(std::get<Stroke>(inner.value).y1, -1);
  EXPECT_EQ(parent.slots[0].x, 11);
  EXPECT_EQ(parent.slots[0].y, -1);
  // Only the position of a slot moves; its extent and its offset are not coordinates in the parent
  // and stay as they were.
  EXPECT_EQ(parent.slots[0].up, 2);
  EXPECT_EQ(parent.slots[0].off, 3u);
}

}  // namespace
}  // namespace brivel::layout::math
