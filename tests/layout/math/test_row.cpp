// Row building, node dispatch, caret bookkeeping, limits and placeholders.

#include "support.h"

#include <gtest/gtest.h>

namespace brivel::layout::math {
namespace {

using test::Fixture;
using test::run;
using test::runs;

doc::MNode frac(doc::NodeList num, doc::NodeList den) {
  doc::mnode::Frac f;
  f.num = std::move(num);
  f.den = std::move(den);
  return doc::MNode(std::move(f));
}

std::vector<size_t> offsets(const Bx& box, const std::vector<doc::MathStep>& path) {
  std::vector<size_t> out;
  for (const Slot& s : box.slots)
    if (s.path == path) out.push_back(s.off);
  return out;
}

TEST(MathRow, AlignmentGroups) {
  Ctx ctx = test::context(Fixture::DejaVu);
  doc::NodeList list = runs("a&b");
  const auto atoms = ctx.row(list, {}, 0, 0);
  ASSERT_EQ(atoms.size(), 3u);
  EXPECT_EQ(atoms[0].second, 0u);
  EXPECT_EQ(atoms[1].second, 1u);
  EXPECT_EQ(atoms[2].second, 1u);
  EXPECT_TRUE(ctx.row({}, {}, 0, 0).empty());
}

TEST(MathRow, CaretOffsetsAroundRunsAndStructures) {
  Ctx ctx = test::context(Fixture::DejaVu);
  // "ab", a fraction, then "c": 0–2 in the run, 2–3 around the fraction,
  // 3–4 in the last run.
  doc::NodeList list;
  list.push_back(run("ab"));
  list.push_back(frac(runs("1"), runs("2")));
  list.push_back(run("c"));
  const auto atoms = ctx.row(list, {}, 0, 0);
  ASSERT_EQ(atoms.size(), 3u);
  EXPECT_EQ(offsets(atoms[0].first, {}), (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(offsets(atoms[1].first, {}), (std::vector<size_t>{2, 3}));
  EXPECT_EQ(offsets(atoms[2].first, {}), (std::vector<size_t>{3, 4}));
  // The structure's two slots: at x 0 and at its width, after its arguments'.
  const Bx& f = atoms[1].first;
  EXPECT_EQ(f.slots[f.slots.size() - 2].x, 0);
  EXPECT_EQ(f.slots.back().x, f.width);
  // Its arguments' stops carry their own paths.
  EXPECT_EQ(offsets(f, {{1, 0}}), (std::vector<size_t>{0, 1}));
  EXPECT_EQ(offsets(f, {{1, 1}}), (std::vector<size_t>{0, 1}));

  // A structure after a three-character run: 3 and 4, the next starts at 4.
  doc::NodeList after;
  after.push_back(run("xyz"));
  after.push_back(frac({}, {}));
  after.push_back(run("w"));
  const auto more = ctx.row(after, {}, 0, 0);
  EXPECT_EQ(offsets(more[1].first, {}), (std::vector<size_t>{3, 4}));
  EXPECT_EQ(offsets(more[2].first, {}), (std::vector<size_t>{4, 5}));
  // The caret offset given continues a list.
  EXPECT_EQ(offsets(ctx.row(runs("q"), {}, 0, 7)[0].first, {}), (std::vector<size_t>{7, 8}));
}

TEST(MathRow, NaryGivesTwoAtoms) {
  Ctx ctx = test::context(Fixture::DejaVu);
  doc::mnode::Nary sum;
  sum.sub_hide = sum.sup_hide = true;
  sum.e = runs("k");
  doc::NodeList list;
  list.push_back(doc::MNode(sum));
  const auto atoms = ctx.row(list, {}, 0, 0);
  ASSERT_EQ(atoms.size(), 2u);
  EXPECT_EQ(atoms[0].first.left, Cls::Op);
  EXPECT_EQ(atoms[0].first.right, Cls::Op);
  EXPECT_EQ(offsets(atoms[0].first, {}), std::vector<size_t>{0});
  EXPECT_EQ(offsets(atoms[1].first, {}), std::vector<size_t>{1});
  EXPECT_EQ(atoms[1].first.slots.back().x, atoms[1].first.width);
  EXPECT_EQ(offsets(atoms[1].first, {{0, 2}}), (std::vector<size_t>{0, 1}));  // the body is argument 2
  // Visible empty limits are placeholders with their own paths.
  sum.sub_hide = false;
  list[0] = doc::MNode(sum);
  const auto limits = ctx.row(list, {}, 0, 0);
  EXPECT_EQ(offsets(limits[0].first, {{0, 0}}), std::vector<size_t>{0});
  // An Op before an Ord gets a thin space at every level.
  for (uint8_t level : {0, 1, 2}) {
    Bx op;
    op.left = op.right = Cls::Op;
    std::vector<Bx> boxes;
    boxes.push_back(std::move(op));
    boxes.push_back(Bx{});
    EXPECT_FLOAT_EQ(gaps_between(boxes, MathStyle{false, false, false, level}, 18)[1], 3);
  }
}

TEST(MathRow, FunctionNameIsUprightAndAnOperator) {
  Ctx ctx = test::context(Fixture::DejaVu);
  doc::mnode::Func func;
  func.name = runs("sin");
  func.e = runs("x");
  doc::NodeList list;
  list.push_back(doc::MNode(func));
  const auto atoms = ctx.row(list, {}, 0, 0);
  ASSERT_EQ(atoms.size(), 2u);
  EXPECT_EQ(test::glyph_items(atoms[0].first.items)[0]->text, "sin");
  EXPECT_EQ(atoms[0].first.left, Cls::Op);
  EXPECT_EQ(test::glyph_items(atoms[1].first.items)[0]->text, test::utf8(U"\U0001D465"));
  // Joined: a thin space between the name and its argument.
  const Bx joined = ctx.arg(list, {}, 0);
  EXPECT_NEAR(joined.width, atoms[0].first.width + atoms[1].first.width + 3.0f / 18 * 10, 1e-3);
}

TEST(MathRow, DepthLimits) {
  Ctx ctx = test::context(Fixture::DejaVu);
  doc::NodeList list;
  list.push_back(frac(runs("1"), runs("2")));
  // At depth 64 a fraction becomes an empty box with its two slots.
  auto atoms = ctx.row(list, {}, 64, 0);
  ASSERT_EQ(atoms.size(), 1u);
  const Bx& empty = atoms[0].first;
  EXPECT_EQ(empty.width, 0);
  EXPECT_TRUE(empty.items.empty());
  EXPECT_EQ(empty.slots.size(), 2u);
  EXPECT_EQ(empty.left, Cls::Ord);
  // At depth 65 a list yields nothing; at 62 the fraction and its arguments
  // are laid out.
  EXPECT_TRUE(ctx.row(list, {}, 65, 0).empty());
  EXPECT_FALSE(ctx.row(list, {}, 62, 0)[0].first.items.empty());

  // A tree nested far deeper than the limit ends in empty boxes.
  doc::NodeList deep = runs("x");
  for (int i = 0; i < 200; ++i) {
    doc::NodeList outer;
    outer.push_back(frac(std::move(deep), runs("y")));
    deep = std::move(outer);
  }
  const Bx box = ctx.arg(deep, {}, 0);
  EXPECT_GT(box.width, 0);
  EXPECT_TRUE(ctx.path.empty());
  EXPECT_TRUE(ctx.indices.empty());
}

TEST(MathRow, WorkLimit) {
  Ctx ctx = test::context(Fixture::DejaVu);
  // 199,999 empty runs, then "a" (the 200,000th node) and "b" (the 200,001st).
  doc::NodeList list(MAX_WORK - 1, run(""));
  list.push_back(run("a"));
  list.push_back(run("b"));
  list.push_back(run("c"));
  const auto atoms = ctx.row(list, {}, 0, 0);
  ASSERT_EQ(atoms.size(), 1u);
  EXPECT_EQ(test::glyph_items(atoms[0].first.items)[0]->text, test::utf8(U"\U0001D44E"));
  // Every later row stops at once.
  EXPECT_TRUE(ctx.row(runs("z"), {}, 0, 0).empty());
}

TEST(MathRow, PhantomPreScriptAndBoxed) {
  Ctx ctx = test::context(Fixture::DejaVu);
  doc::mnode::Phant ph;
  ph.show = false;
  ph.zero_wid = true;
  ph.e = runs("x");
  const Bx phantom = ctx.node(doc::MNode(ph), {}, 1);
  EXPECT_TRUE(phantom.items.empty());
  EXPECT_EQ(phantom.width, 0);
  EXPECT_GT(phantom.ascent, 0);
  EXPECT_FALSE(phantom.slots.empty());  // its caret stops stay
  EXPECT_FALSE(phantom.glyph.has_value());
  ph.show = true;
  ph.zero_wid = false;
  ph.zero_asc = ph.zero_desc = true;
  const Bx shown = ctx.node(doc::MNode(ph), {}, 1);
  EXPECT_FALSE(shown.items.empty());
  EXPECT_EQ(shown.ascent, 0);
  EXPECT_EQ(shown.descent, 0);
  EXPECT_GT(shown.width, 0);

  doc::mnode::Script pre;
  pre.kind = doc::ScriptKind::Pre;
  pre.base = runs("=");
  pre.sub = runs("1");
  pre.sup = runs("2");
  const Bx script = ctx.node(doc::MNode(pre), {}, 1);
  EXPECT_EQ(script.left, Cls::Rel);  // the base's classes
  EXPECT_EQ(script.right, Cls::Rel);
  const auto glyphs = test::glyph_items(script.items);
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[2]->text, "=");  // scripts first, base to the right
  EXPECT_GT(glyphs[2]->glyphs[0].x, glyphs[1]->glyphs[0].x);
  EXPECT_FLOAT_EQ(glyphs[0]->size, 10 * 0.8f);

  doc::mnode::Boxed boxed;
  boxed.e = runs("x");
  const Bx b = ctx.node(doc::MNode(boxed), {}, 1);
  EXPECT_TRUE(b.glyph.has_value());  // the argument's box unchanged
}

TEST(MathRow, ArgumentCaretExtents) {
  Ctx ctx = test::context(Fixture::DejaVu, 10);
  // A short argument at level 1: its own slots reach 0.72 and 0.22 of the
  // level size; a tall nested argument keeps what its own argument gave it.
  doc::NodeList list = runs("-");
  list.push_back(frac(runs("x"), runs("y")));
  const MathStyle script{false, false, false, 1};
  const Bx box = ctx.arg(list, script, 0);
  const float s = 10 * 0.8f;
  for (const Slot& slot : box.slots) {
    EXPECT_TRUE(slot.up > 0 || slot.down > 0);
    if (slot.path.empty()) {
      EXPECT_FLOAT_EQ(slot.up, std::max(box.ascent, 0.72f * s) - slot.y);
      EXPECT_FLOAT_EQ(slot.down, std::max(box.descent, 0.22f * s) + slot.y);
    } else {
      // The fraction's parts are at level 2; their extents were given on
      // their own baselines and move with them.
      EXPECT_FLOAT_EQ(slot.up, 0.72f * 10 * 0.65f);
    }
  }
}

TEST(MathPlaceholder, SquareOutline) {
  const struct {
    Fixture fixture;
    float size;
    uint8_t level;
    float s;          // the level size
    float thickness;  // of the outline
  } cases[] = {
      {Fixture::DejaVu, 10, 0, 10, 0.4f},       // 0.35 is below the minimum
      {Fixture::DejaVu, 20, 0, 20, 0.7f},
      {Fixture::NoMath, 10, 1, 7, 0.4f},        // scaled by 0.7 without a table
      {Fixture::NoMath, 40, 2, 20, 0.7f},       // and by 0.5
      {Fixture::DejaVu, 40, 1, 32, 1.12f},      // the table's 80 %
  };
  for (const auto& c : cases) {
    Ctx ctx = test::context(c.fixture, c.size);
    ctx.path = {{3, 1}};
    const Bx box = ctx.placeholder(MathStyle{false, false, false, c.level});
    EXPECT_NEAR(box.width, 0.66f * c.s, 1e-4) << c.size;
    EXPECT_NEAR(box.ascent, 0.7f * c.s, 1e-4);
    EXPECT_NEAR(box.descent, 0.06f * c.s, 1e-4);
    ASSERT_EQ(box.items.size(), 4u);
    const float h = 0.05f * c.s, l = 0.06f * c.s, top = 0.7f * c.s, o = 0.56f * c.s + h;
    const float want[4][4] = {{h, -l, o, -l}, {o, -l, o, top}, {o, top, h, top}, {h, top, h, -l}};
    for (size_t i = 0; i < 4; ++i) {
      const MItem& inner = *std::get<Hint>(box.items[i].value).item;
      const Stroke& s = std::get<Stroke>(inner.value);
      EXPECT_NEAR(s.x0, want[i][0], 1e-4);
      EXPECT_NEAR(s.y0, want[i][1], 1e-4);
      EXPECT_NEAR(s.x1, want[i][2], 1e-4);
      EXPECT_NEAR(s.y1, want[i][3], 1e-4);
      EXPECT_NEAR(s.thickness, c.thickness, 1e-5);
      EXPECT_EQ(s.color, (Rgb{0x60, 0x60, 0x60}));
      EXPECT_EQ(s.style, StrokeStyle::Placeholder);
    }
    ASSERT_EQ(box.slots.size(), 1u);
    const Slot& slot = box.slots[0];
    EXPECT_EQ(slot.path, (std::vector<doc::MathStep>{{3, 1}}));
    EXPECT_EQ(slot.off, 0u);
    EXPECT_NEAR(slot.x, h, 1e-5);
    EXPECT_EQ(slot.y, 0);
    EXPECT_NEAR(slot.up, 0.72f * c.s, 1e-4);
    EXPECT_NEAR(slot.down, 0.22f * c.s, 1e-4);
    EXPECT_FALSE(box.glyph.has_value());
  }
}

TEST(MathPlaceholder, EmptyArgumentsBecomePlaceholders) {
  Ctx ctx = test::context(Fixture::DejaVu);
  doc::NodeList list;
  list.push_back(frac({}, runs("2")));
  ctx.indices = {};
  const Bx box = ctx.arg(list, {}, 0);
  size_t strokes = 0;
  for (const MItem& item : box.items)
    if (const auto* h = std::get_if<Hint>(&item.value)) strokes += std::holds_alternative<Stroke>(h->item->value);
  EXPECT_EQ(strokes, 4u);
  EXPECT_EQ(offsets(box, {{0, 0}}), std::vector<size_t>{0});
  EXPECT_TRUE(ctx.path.empty());
}

}  // namespace
}  // namespace brivel::layout::math
