// Runs of equation text: atoms, classes, math alphabets, faces and caret
// stops.

#include "fonts/word.h"
#include "support.h"

#include <gtest/gtest.h>

namespace brivel::layout::math {
namespace {

using test::Fixture;

// Checks how the text of one run is cut into atoms and what each atom carries: spacing class,
// glyphs, face, size, slant and caret stops. atoms_of() runs the cut on a context built for a
// fixture font, and view() reduces the parts to plain values for comparison. Tests that need
// widths, faces or slot positions read the parts directly, and their references hold only as long
// as the vector of parts is left unchanged.
const std::vector<doc::MathStep> NO_PATH;

struct AtomView {
  std::string text;  // the characters the atom shows ("" for a gap or mark)
  Cls cls;
  bool skip;
  bool synthetic_italic;
  std::vector<size_t> offsets;
};

// Expects the same class on both sides of each atom, so one field is enough to hold it. The slant
// flag is taken from the last glyph item, and an alignment mark gets a text of its own to tell it
// from a gap.
std::vector<AtomView> view(const std::vector<RunPart>& parts) {
  std::vector<AtomView> out;
  for (const RunPart& p : parts) {
    AtomView a{"", p.box.left, p.box.spacing_skip, false, {}};
    EXPECT_EQ(p.box.left, p.box.right);
    for (const Glyphs* g : test::glyph_items(p.box.items)) {
      a.text += g->text;
      a.synthetic_italic = g->synthetic_italic;
    }
    if (p.tag == RunPart::Tag::AlignMark) a.text = "&mark";
    for (const Slot& s : p.box.slots) a.offsets.push_back(s.off);
    out.push_back(a);
  }
  return out;
}

// The run is a copy that ends with this call, so the returned parts must not point into it. The
// offset is where the run starts in its list, and the stops count on from there.
std::vector<RunPart> atoms_of(Ctx& ctx, doc::MRun run, MathStyle style = {}, size_t off = 0) {
  return ctx.run_atoms(run, style, off, NO_PATH);
}

TEST(MathRun, AtomsAndClasses) {
  Ctx ctx = test::context(Fixture::DejaVu);
  // Neighbouring Ord characters join in one atom, while operators, brackets and commas stand
  // alone. Outside literal runs "-" becomes U+2212, "*" U+2217 and "'" U+2032; the prime is Ord
  // and so joins the letter before it. The point in "12.5" stays inside the number, unlike the
  // comma in "a, b".
  const struct {
    std::u32string text;
    bool lit;
    std::vector<std::u32string> atoms;  // U"" for a gap
    std::vector<Cls> classes;
  } cases[] = {
      {U"x+1", false, {U"\U0001D465", U"+", U"1"}, {Cls::Ord, Cls::Bin, Cls::Ord}},
      {U"ab", false, {U"\U0001D44E\U0001D44F"}, {Cls::Ord}},
      {U"a-b", false, {U"\U0001D44E", U"\u2212", U"\U0001D44F"}, {Cls::Ord, Cls::Bin, Cls::Ord}},
      {U"a-b", true, {U"a-b"}, {Cls::Ord}},
      {U"a*b'", false, {U"\U0001D44E", U"\u2217", U"\U0001D44F\u2032"}, {Cls::Ord, Cls::Bin, Cls::Ord}},
      {U"f(x)=y", false,
       {U"\U0001D453", U"(", U"\U0001D465", U")", U"=", U"\U0001D466"},
       {Cls::Ord, Cls::Open, Cls::Ord, Cls::Close, Cls::Rel, Cls::Ord}},
      {U"a, b", false, {U"\U0001D44E", U",", U"", U"\U0001D44F"}, {Cls::Ord, Cls::Punct, Cls::Ord, Cls::Ord}},
      {U"12.5", false, {U"12.5"}, {Cls::Ord}},
      {U"AΩ", false, {U"\U0001D434\u03A9"}, {Cls::Ord}},
      {U"\u2211x", false, {U"\u2211", U"\U0001D465"}, {Cls::Op, Cls::Ord}},
  };
  for (const auto& c : cases) {
    doc::MRun run = doc::MRun::make(test::utf8(c.text));
    run.lit = c.lit;
    const auto atoms = view(atoms_of(ctx, run));
    ASSERT_EQ(atoms.size(), c.atoms.size()) << test::utf8(c.text);
    for (size_t i = 0; i < atoms.size(); ++i) {
      EXPECT_EQ(atoms[i].text, test::utf8(c.atoms[i])) << test::utf8(c.text) << " atom " << i;
      EXPECT_EQ(atoms[i].cls, c.classes[i]) << test::utf8(c.text) << " atom " << i;
    }
  }
}

TEST(MathRun, CaretOffsetsCoverEveryCharacter) {
  Ctx ctx = test::context(Fixture::DejaVu);
  const auto atoms = view(atoms_of(ctx, doc::MRun::make("x+1"), {}, 5));
  ASSERT_EQ(atoms.size(), 3u);
  // Neighbours share the offset at their border: from a start of 5 the three characters give 5 and
  // 6, 6 and 7, 7 and 8, so the caret position 6 belongs to two atoms.
  EXPECT_EQ(atoms[0].offsets, (std::vector<size_t>{5, 6}));
  EXPECT_EQ(atoms[1].offsets, (std::vector<size_t>{6, 7}));
  EXPECT_EQ(atoms[2].offsets, (std::vector<size_t>{7, 8}));
  const auto ab = atoms_of(ctx, doc::MRun::make("ab"), {}, 2);
  ASSERT_EQ(ab.size(), 1u);
  ASSERT_EQ(ab[0].box.slots.size(), 3u);
  EXPECT_EQ(ab[0].box.slots[0].off, 2u);
  EXPECT_EQ(ab[0].box.slots[2].off, 4u);
  EXPECT_EQ(ab[0].box.slots[2].x, ab[0].box.width);
  EXPECT_TRUE(ab[0].box.carets.empty());
}

TEST(MathRun, SpacesAndMarks) {
  Ctx ctx = test::context(Fixture::DejaVu, 10);
  auto parts = atoms_of(ctx, doc::MRun::make("a b"));
  ASSERT_EQ(parts.size(), 3u);
  // Refers into parts, so its checks have to come before parts is assigned again.
  const Bx& gap = parts[1].box;
  EXPECT_TRUE(gap.spacing_skip);
  EXPECT_TRUE(gap.items.empty());
  EXPECT_FLOAT_EQ(gap.width, 4);  // 0.4 em
  ASSERT_EQ(gap.slots.size(), 2u);
  EXPECT_EQ(gap.slots[0].off, 1u);
  EXPECT_EQ(gap.slots[1].x, gap.width);
  // At level 1 the gap shrinks with the run.
  parts = atoms_of(ctx, doc::MRun::make("a b"), MathStyle{false, false, false, 1});
  EXPECT_FLOAT_EQ(parts[1].box.width, 4 * 0.8f);
  // The invisible function application and friends: a gap of 0.
  parts = atoms_of(ctx, doc::MRun::make(test::utf8(U"a\u2061b\u200Bc")));
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[1].box.width, 0);
  EXPECT_TRUE(parts[3].box.spacing_skip);

  // "&" is a mark with two slots at x 0; in a literal run an ordinary character.
  parts = atoms_of(ctx, doc::MRun::make("a&b"));
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[1].tag, RunPart::Tag::AlignMark);
  EXPECT_EQ(parts[1].box.width, 0);
  // The mark is one character of the text, so the caret goes from offset 1 to 2 without moving.
  ASSERT_EQ(parts[1].box.slots.size(), 2u);
  EXPECT_EQ(parts[1].box.slots[0].off, 1u);
  EXPECT_EQ(parts[1].box.slots[1].off, 2u);
  EXPECT_EQ(parts[1].box.slots[1].x, 0);
  doc::MRun lit = doc::MRun::make("a&b");
  lit.lit = true;
  parts = atoms_of(ctx, lit);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(test::glyph_items(parts[0].box.items)[0]->text, "a&b");
}

TEST(MathRun, LettersAndAlphabets) {
  Ctx ctx = test::context(Fixture::DejaVu);
  const auto text_of = [&](doc::MRun run, MathStyle style = {}) {
    std::string out;
    for (const RunPart& p : atoms_of(ctx, run, style))
      for (const Glyphs* g : test::glyph_items(p.box.items)) out += g->text;
    return out;
  };
  doc::MRun r = doc::MRun::make("A");
  EXPECT_EQ(text_of(r), test::utf8(U"\U0001D434"));  // mathematical italic A
  r.text = test::utf8(U"Ω");
  EXPECT_EQ(text_of(r), test::utf8(U"Ω"));  // upper-case Greek stays upright
  r.text = "xy";
  r.sty = doc::MSty::Plain;
  EXPECT_EQ(text_of(r), "xy");
  r.sty = doc::MSty::Bold;
  EXPECT_EQ(text_of(r), test::utf8(U"\U0001D431\U0001D432"));
  // The bold set above would otherwise still apply. With no style of its own the run follows the
  // MathStyle flag, which turns the italic off.
  r.sty.reset();
  EXPECT_EQ(text_of(r, MathStyle{false, false, true, 0}), "xy");  // a function name
  r.scr = doc::MScr::DoubleStruck;
  r.text = "R";
  // Unicode keeps the double-struck R outside the block of mathematical letters, so counting on
  // from the start of the alphabet would miss it. The italic h below is the same kind of
  // exception.
  EXPECT_EQ(text_of(r), test::utf8(U"\u211D"));
  r.scr = doc::MScr::Roman;
  r.text = "h";
  EXPECT_EQ(text_of(r), test::utf8(U"\u210E"));  // the italic h of the letterlike block
}

TEST(MathRun, MissingItalicFormIsSlantedInItsOwnAtom) {
  // The fixture face lacks the italic alpha U+1D6FC.
  Ctx ctx = test::context(Fixture::DejaVu);
  // The test depends on this gap in the font; with the glyph present the alpha would need no
  // slanting.
  ASSERT_FALSE(ctx.face->covers(0x1D6FC));
  const auto atoms = view(atoms_of(ctx, doc::MRun::make(test::utf8(U"aαβ"))));
  // The slant is a flag of the whole glyph item, so the alpha that gets it cannot share an item
  // with the true italic letters on either side.
  ASSERT_EQ(atoms.size(), 3u);
  EXPECT_EQ(atoms[0].text, test::utf8(U"\U0001D44E"));
  EXPECT_FALSE(atoms[0].synthetic_italic);
  EXPECT_EQ(atoms[1].text, test::utf8(U"α"));
  EXPECT_TRUE(atoms[1].synthetic_italic);
  EXPECT_EQ(atoms[2].text, test::utf8(U"\U0001D6FD"));
  // Two such letters side by side share one atom.
  EXPECT_EQ(view(atoms_of(ctx, doc::MRun::make(test::utf8(U"αα")))).size(), 1u);
  // Upright it needs no italic form.
  doc::MRun plain = doc::MRun::make(test::utf8(U"aα"));
  plain.sty = doc::MSty::Plain;
  EXPECT_EQ(view(atoms_of(ctx, plain)).size(), 1u);
  // Without a MATH table every italic letter is slanted.
  Ctx no_table = test::context(Fixture::NoMath);
  const auto slanted = view(atoms_of(no_table, doc::MRun::make("ab")));
  ASSERT_EQ(slanted.size(), 1u);
  EXPECT_EQ(slanted[0].text, "ab");
  EXPECT_TRUE(slanted[0].synthetic_italic);
}

TEST(MathRun, FallbackFaceForCharactersTheMathFaceLacks) {
  Ctx ctx = test::context(Fixture::DejaVu);
  ASSERT_FALSE(ctx.face->covers(U'中'));
  const auto parts = atoms_of(ctx, doc::MRun::make(test::utf8(U"x中文y")));
  ASSERT_EQ(parts.size(), 3u);
  const Glyphs& cjk = *test::glyph_items(parts[1].box.items)[0];
  EXPECT_EQ(cjk.text, test::utf8(U"中文"));  // joined: same fallback face, Ord
  EXPECT_EQ(cjk.face->family, "Noto Sans CJK JP");
  // Glyph 0 is the font's missing-glyph shape, so another index shows that the fallback face
  // really has the character.
  EXPECT_NE(cjk.glyphs[0].id, 0u);
  EXPECT_EQ(parts[1].box.italic, 0);  // not the math face
  EXPECT_EQ(test::glyph_items(parts[0].box.items)[0]->face, ctx.face);
  // A character no face covers is shaped in the math face.
  const auto none = atoms_of(ctx, doc::MRun::make(test::utf8(U"\u0F00")));
  EXPECT_EQ(test::glyph_items(none[0].box.items)[0]->face, ctx.face);
}

TEST(MathRun, SizesAndColours) {
  Ctx ctx = test::context(Fixture::DejaVu, 10);
  const auto size_of = [&](std::optional<float> size, uint8_t level) {
    doc::MRun r = doc::MRun::make("x");
    r.size = size;
    return test::glyph_items(atoms_of(ctx, r, MathStyle{false, false, false, level})[0].box.items)[0]->size;
  };
  EXPECT_FLOAT_EQ(size_of(std::nullopt, 0), 10);
  EXPECT_FLOAT_EQ(size_of(std::nullopt, 1), 8);
  EXPECT_FLOAT_EQ(size_of(2000, 0), 1638);
  // The limit is applied before the level's scale: 1638 x 0.65 = 1064.7, whereas scaling 2000
  // first would give 1300, which is below the limit and would stay.
  EXPECT_FLOAT_EQ(size_of(2000, 2), 1638 * 0.65f);
  EXPECT_FLOAT_EQ(size_of(0.5f, 0), 1);
  // A size that is not finite gives way to the context's 10, so infinity is not cut to 1638 as
  // 2000 is.
  EXPECT_FLOAT_EQ(size_of(std::numeric_limits<float>::quiet_NaN(), 0), 10);
  EXPECT_FLOAT_EQ(size_of(std::numeric_limits<float>::infinity(), 0), 10);

  doc::MRun red = doc::MRun::make("x+");
  red.color = Rgb{200, 0, 0};
  for (const RunPart& p : atoms_of(ctx, red))
    EXPECT_EQ(test::glyph_items(p.box.items)[0]->color, (Rgb{200, 0, 0}));
}

TEST(MathRun, NormalText) {
  Ctx ctx = test::context(Fixture::DejaVu, 10);
  doc::MRun text = doc::MRun::make("if x-1");
  text.nor = true;
  auto parts = atoms_of(ctx, text, MathStyle{false, false, false, 1}, 3);
  // The space and the "-" would cut a math run into several atoms; normal text stays whole.
  ASSERT_EQ(parts.size(), 1u);
  const Bx& box = parts[0].box;
  const Glyphs& g = *test::glyph_items(box.items)[0];
  EXPECT_EQ(g.text, "if x-1");  // no substitutions, no math alphabet
  EXPECT_EQ(g.face, fonts::word::resolve_in(test::db(Fixture::DejaVu), "Aptos", false, false).face);
  EXPECT_FLOAT_EQ(g.size, 8);  // the script scale applies
  EXPECT_EQ(box.left, Cls::Ord);
  EXPECT_FALSE(box.glyph.has_value());
  // Six characters give seven stops, from the start offset 3 to 3 + 6 = 9.
  ASSERT_EQ(box.slots.size(), 7u);
  EXPECT_EQ(box.slots[0].off, 3u);
  EXPECT_EQ(box.slots[6].off, 9u);

  // A normal-text run naming the math font in any case gets the text font.
  // (`g` points into `parts`, which the loop replaces: keep its face.)
  const auto text_face = g.face;
  for (const char* name : {"Cambria Math", "cAMBRIA mATH"}) {
    text.font = name;
    parts = atoms_of(ctx, text);
    EXPECT_EQ(test::glyph_items(parts[0].box.items)[0]->face, text_face) << name;
  }
  // Even empty, it is one atom.
  text.text.clear();
  parts = atoms_of(ctx, text);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].box.width, 0);
  // One stop remains for a text of no characters, so the caret has a place in it, while the empty
  // math run below yields no part and no stop.
  EXPECT_EQ(parts[0].box.slots.size(), 1u);
  // An empty math run gives nothing.
  EXPECT_TRUE(atoms_of(ctx, doc::MRun::make("")).empty());
}

}  // namespace
}  // namespace brivel::layout::math
