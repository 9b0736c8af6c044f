// Typing and deleting in an equation, unwrapping structures and the
// clean-up after an edit.
#include "doc/math/math_edit.h"

#include "math_builders.h"

#include "json/codec.h"

#include <gtest/gtest.h>

namespace brivel::doc {
namespace {

using namespace mtest;
using namespace math_edit;

// Runs the editing functions on small trees and compares the resulting tree, as compact JSON, and
// the caret they return. A caret is a path of steps, each a node index and a slot number, plus an
// offset within the list reached. The offset counts each character of a run as one and a whole
// structure as one, so in "x" followed by a fraction, offset 2 is just after the fraction. The
// functions change the list in place, so the returned caret is valid only for the edited tree, and
// most tests feed it into the next call.
MathPos edit_at(std::vector<MathStep> path, size_t off) { return MathPos{std::move(path), off}; }
std::string edit_show(const NodeList& l) { return json::to_compact(l); }

// Normal text differs from a math run in both the flag and the style, so the two never compare as
// equal neighbours and must stay separate runs.
MNode normal(std::string text) {
  MRun r = MRun::make(std::move(text));
  r.nor = true;
  r.sty = MSty::Plain;
  return r;
}
MNode edit_literal(std::string text) {
  MRun r = MRun::make(std::move(text));
  r.lit = true;
  return r;
}

// Text joins a neighbouring run only if that run has the same mode. Typing normal "b" at offset 1
// of "ac" therefore leaves three runs, while math "b" gives the single run "abc". Next to a
// literal "a" and a math "c", a math "b" skips the literal and joins the "c". The multibyte case
// types nine bytes but three characters, so the caret goes from 1 to 4.
TEST(MathEdit, TypingJoinsRunsThatAcceptTheMode) {
  struct Case {
    const char* name;
    NodeList before;
    MathPos pos;
    const char* text;
    bool nor;
    NodeList after;
    MathPos caret;
  } cases[] = {
      {"inside a math run", L("ac"), edit_at({}, 1), "b", false, L("abc"), edit_at({}, 2)},
      {"normal text splits a math run", L("ac"), edit_at({}, 1), "b", true, L({r("a"), normal("b"), r("c")}), edit_at({}, 2)},
      {"empty equation", {}, edit_at({}, 0), "xy", false, L("xy"), edit_at({}, 2)},
      {"run, then structure", L({r("a"), frac({}, {})}), edit_at({}, 1), "b", false, L({r("ab"), frac({}, {})}), edit_at({}, 2)},
      {"structure, then run", L({frac({}, {}), r("a")}), edit_at({}, 1), "b", false, L({frac({}, {}), r("ba")}), edit_at({}, 2)},
      {"literal, then math", L({edit_literal("a"), r("c")}), edit_at({}, 1), "b", false, L({edit_literal("a"), r("bc")}), edit_at({}, 2)},
      {"between structures", L({frac({}, {}), frac({}, {})}), edit_at({}, 1), "b", false,
       L({frac({}, {}), r("b"), frac({}, {})}), edit_at({}, 2)},
      {"multibyte", L("a"), edit_at({}, 1), "\xCE\xB1\xE2\x88\x91\xF0\x9D\x90\x80", false,
       L("a\xCE\xB1\xE2\x88\x91\xF0\x9D\x90\x80"), edit_at({}, 4)},
      {"into a placeholder", L({frac({}, {})}), edit_at({{0, 1}}, 0), "2", false, L({frac({}, L("2"))}), edit_at({{0, 1}}, 1)},
      {"nothing typed", L("a"), edit_at({}, 1), "", false, L("a"), edit_at({}, 1)},
  };
  for (Case& c : cases) {
    NodeList nodes = c.before;
    MathPos got = insert_text(nodes, c.pos, c.text, c.nor);
    EXPECT_EQ(edit_show(nodes), edit_show(c.after)) << c.name;
    EXPECT_EQ(got, c.caret) << c.name;
  }
}

// The caret lands in the first empty slot of what was inserted. Splitting "ab" at 1 puts the
// fraction at index 1, so its empty numerator is path {1, 0}.
TEST(MathEdit, InsertNodesGoesToTheFirstPlaceholder) {
  NodeList nodes = L("ab");
  MathPos got = insert_nodes(nodes, edit_at({}, 1), L({frac({}, {})}));
  EXPECT_EQ(edit_show(nodes), edit_show(L({r("a"), frac({}, {}), r("b")})));
  EXPECT_EQ(got, edit_at({{1, 0}}, 0));

  // With no empty slot the caret goes behind the inserted nodes: offset 1, plus one for "x" and
  // one for the fraction, is 3. The "x" also merges into the "a" before it.
  NodeList full = L("ab");
  got = insert_nodes(full, edit_at({}, 1), L({r("x"), frac(L("1"), L("2"))}));
  EXPECT_EQ(edit_show(full), edit_show(L({r("ax"), frac(L("1"), L("2")), r("b")})));
  EXPECT_EQ(got, edit_at({}, 3));
}

TEST(MathEdit, BackspaceWalksIntoStructuresAndUnwrapsAtTheirStart) {
  NodeList nodes = L({r("x"), frac(L("a"), {})});
  // Stepping into a structure that has content deletes nothing; the tree is checked after both
  // moves to prove it.
  MathPos p = delete_back(nodes, edit_at({}, 2));  // after the fraction: into den
  EXPECT_EQ(p, edit_at({{1, 1}}, 0));
  p = delete_back(nodes, p);  // start of den: to the end of num
  EXPECT_EQ(p, edit_at({{1, 0}}, 1));
  EXPECT_EQ(edit_show(nodes), edit_show(L({r("x"), frac(L("a"), {})})));
  p = delete_back(nodes, edit_at({{1, 0}}, 0));  // start of num: unwrap
  EXPECT_EQ(edit_show(nodes), edit_show(L("xa")));
  EXPECT_EQ(p, edit_at({}, 1));

  // A structure whose slots are all empty has nothing to enter, so one backspace removes it whole.
  NodeList empty = L({r("x"), frac({}, {})});
  EXPECT_EQ(delete_back(empty, edit_at({}, 2)), edit_at({}, 1));
  EXPECT_EQ(edit_show(empty), edit_show(L("x")));

  // The radicand is slot 1, but with the degree hidden it is the first slot the caret can reach,
  // so backspace at its start unwraps instead of moving into the degree.
  NodeList root = L({rad(L("3"), L("y"), true)});
  EXPECT_EQ(delete_back(root, edit_at({{0, 1}}, 0)), edit_at({}, 0));
  EXPECT_EQ(edit_show(root), edit_show(L("y")));  // the hidden degree is gone

  // At the start of the equation there is nothing to delete, and both tree and caret stay as they
  // are.
  NodeList two = L("ab");
  EXPECT_EQ(delete_back(two, edit_at({}, 0)), edit_at({}, 0));
  EXPECT_EQ(delete_back(two, edit_at({}, 1)), edit_at({}, 0));
  EXPECT_EQ(edit_show(two), edit_show(L("b")));
}

TEST(MathEdit, DeleteEntersAndLeavesButNeverUnwraps) {
  NodeList nodes = L({frac(L("a"), L("b")), r("c")});
  // The three calls walk through the fraction: into the numerator, on to the denominator, then out
  // to offset 1 behind it.
  EXPECT_EQ(delete_forward(nodes, edit_at({}, 0)), edit_at({{0, 0}}, 0));
  EXPECT_EQ(delete_forward(nodes, edit_at({{0, 0}}, 1)), edit_at({{0, 1}}, 0));
  EXPECT_EQ(delete_forward(nodes, edit_at({{0, 1}}, 1)), edit_at({}, 1));
  EXPECT_EQ(edit_show(nodes), edit_show(L({frac(L("a"), L("b")), r("c")})));
  EXPECT_EQ(delete_forward(nodes, edit_at({}, 2)), edit_at({}, 2));  // end of the equation

  // From inside a wholly empty fraction, deleting forward removes the fraction, and the caret
  // falls back to the place it held.
  NodeList empty = L({r("a"), frac({}, {})});
  EXPECT_EQ(delete_forward(empty, edit_at({{1, 0}}, 0)), edit_at({}, 1));
  EXPECT_EQ(edit_show(empty), edit_show(L("a")));

  // Removing what stood between two equal runs joins them.
  NodeList plus = L({r("a"), edit_literal("+"), r("b")});
  // The middle run becomes normal text, which keeps it apart from both neighbours until it is
  // deleted.
  plus[1] = normal("+");
  EXPECT_EQ(delete_back(plus, edit_at({}, 2)), edit_at({}, 1));
  EXPECT_EQ(edit_show(plus), edit_show(L("ab")));
  NodeList split = L({r("a"), frac({}, {}), r("b")});
  EXPECT_EQ(delete_forward(split, edit_at({}, 1)), edit_at({}, 1));
  EXPECT_EQ(edit_show(split), edit_show(L("ab")));
}

// A user's session: a fraction template filled in through its
// placeholders, a superscript added, then taken apart again.
TEST(MathEdit, FillingPlaceholdersAndWalkingOut) {
  NodeList nodes;
  MathPos p = insert_text(nodes, {}, "y=", false);
  p = insert_nodes(nodes, p, L({frac({}, {})}));
  EXPECT_EQ(p, edit_at({{1, 0}}, 0));
  p = insert_text(nodes, p, "1", false);
  // The result is optional and is dereferenced directly, so this step relies on the denominator
  // still being empty.
  p = *next_placeholder(nodes, p, false);
  EXPECT_EQ(p, edit_at({{1, 1}}, 0));
  p = insert_nodes(nodes, p, L({sup({}, {})}));
  EXPECT_EQ(p, edit_at({{1, 1}, {0, 0}}, 0));
  p = insert_text(nodes, p, "x", false);
  p = *move_right(nodes, p);
  // The superscript is slot 2 although the base is slot 0 and no slot lies between them here. Slot
  // numbers name a role and are not consecutive, so code must not reach the next slot by adding
  // one.
  EXPECT_EQ(p, edit_at({{1, 1}, {0, 2}}, 0));
  p = insert_text(nodes, p, "2", false);
  EXPECT_EQ(next_placeholder(nodes, p, false), std::nullopt);
  EXPECT_EQ(edit_show(nodes), edit_show(L({r("y="), frac(L("1"), L({sup(L("x"), L("2"))}))})));
  p = *move_right(nodes, p);  // out of the superscript, after it
  EXPECT_EQ(p, edit_at({{1, 1}}, 1));
  p = *move_right(nodes, p);  // out of the fraction
  // "y=" counts for two and the fraction for one, so the position after it is 3.
  EXPECT_EQ(p, edit_at({}, 3));
  EXPECT_EQ(move_right(nodes, p), std::nullopt);
  p = home_end(nodes, edit_at({{1, 1}, {0, 2}}, 1), false);
  EXPECT_EQ(p, edit_at({{1, 1}, {0, 2}}, 0));
  p = *move_vertical(nodes, p, true);  // from the denominator's script up to the numerator
  EXPECT_EQ(p, edit_at({{1, 0}}, 1));
  // Backspace at the start of the numerator unwraps the fraction.
  p = delete_back(nodes, edit_at({{1, 0}}, 0));
  // The caret stays in front of the former numerator, after "y=". The freed "1" has already merged
  // with that run, while the superscript from the denominator follows as a node of its own.
  EXPECT_EQ(p, edit_at({}, 2));
  EXPECT_EQ(edit_show(nodes), edit_show(L({r("y=1"), sup(L("x"), L("2"))})));
}

TEST(MathEdit, SplitDissolveAndTidy) {
  NodeList l = L({r("abc"), frac({}, {})});
  // The list is four positions long: three characters and one structure. Offsets at a boundary
  // only return a node index, and 9 is clamped to the end. The order matters, as the call with
  // offset 1 is the one that really cuts a run and changes the indexes.
  EXPECT_EQ(split_at(l, 0), 0u);
  EXPECT_EQ(split_at(l, 4), 2u);
  EXPECT_EQ(split_at(l, 9), 2u);
  EXPECT_EQ(split_at(l, 3), 1u);
  EXPECT_EQ(l.size(), 2u);
  EXPECT_EQ(split_at(l, 1), 1u);
  EXPECT_EQ(edit_show(l), edit_show(L({r("a"), r("bc"), frac({}, {})})));

  struct Case {
    MNode node;
    NodeList content;
  } cases[] = {
      {frac(L("a"), L("b")), L({r("a"), r("b")})},
      {pre(L("X"), L("a"), L("b")), L({r("a"), r("b"), r("X")})},
      {sup(L("x"), L("2")), L({r("x"), r("2")})},
      {subsup(L("x"), L("i"), L("2")), L({r("x"), r("i"), r("2")})},
      {rad(L("3"), L("x"), true), L("x")},
      {nary(U'∑', {}, L("n"), L("a")), L({r("n"), r("a")})},
      {delim(U'(', U')', {L("a"), L("b")}), L({r("a"), r("b")})},
      {matrix({{L("a"), L("b")}, {L("c")}}), L({r("a"), r("b"), r("c")})},
      {r("x"), {}},
  };
  // Content comes out in slot order, which for scripts placed before a base puts the base last.
  // Operator and bracket characters are lost, a hidden degree is dropped, a matrix is read row by
  // row, and a plain run yields nothing.
  for (Case& c : cases) EXPECT_EQ(edit_show(dissolve(c.node)), edit_show(c.content)) << c.node.tag();

  MRun italic = MRun::make("a");
  italic.sty = MSty::Italic;
  MRun broken = MRun::make("c");
  broken.brk = 1;
  NodeList t = L({r("a"), r(""), r("b"), MNode(broken), r("d"), MNode(italic), r("e"),
                  frac(L({r("x"), r("y")}), {})});
  // The empty run vanishes, so "a" and "b" meet and join. The run with a break refuses to join
  // what precedes it, since its break must stay at its start, but it takes in the "d" that
  // follows. The italic run matches neither neighbour. Tidying also reaches into slots, turning
  // "x" and "y" in the numerator into one run.
  tidy(t);
  MRun joined = broken;
  joined.text = "cd";
  EXPECT_EQ(edit_show(t), edit_show(L({r("ab"), MNode(joined), MNode(italic), r("e"), frac(L("xy"), {})})));
}

}  // namespace
}  // namespace brivel::doc
