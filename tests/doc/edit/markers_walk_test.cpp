// Walks over paired markers: complex fields of a story and their repair,
// bookmarks of the body, editing-permission ranges.
#include "object_builders.h"

#include <gtest/gtest.h>

namespace brivel::doc {
namespace {

using testing::P;
using testing::table_of;

// A paragraph from a pattern: '{' and the character after it a fieldStart
// with that character as its instruction, '}' a fieldEnd, anything else text.
Arc<Block> fp(std::string_view pattern) {
  P b;
  for (size_t k = 0; k < pattern.size(); ++k) {
    if (pattern[k] == '{') {
      InlineObject::FieldStart s;
      // Advancing k here steps over the instruction, so the loop doesn't add it again as text:
      // "{F}" gives a start with instr "F" and then an end. A '{' in last place gets an empty
      // instr, since substr at the size of the view is valid.
      s.instr = std::string(pattern.substr(++k, 1));
      b.o(InlineObject(s));
    } else if (pattern[k] == '}') {
      b.o(InlineObject(InlineObject::FieldEnd{}));
    } else {
      b.t(pattern.substr(k, 1));
    }
  }
  return b.block();
}

// The pattern of a paragraph again.
std::string pattern_of(const Paragraph& p) {
  std::string out;
  size_t n = 0;
  for (size_t k = 0; k < p.text.size();) {
    // An object takes up the bytes of OBJECT_ANCHOR in the text, and the n-th anchor belongs to
    // the n-th entry of objects. With fewer objects than anchors, at() throws and the test fails.
    if (p.text.compare(k, OBJECT_ANCHOR.size(), OBJECT_ANCHOR) == 0) {
      // Instructions are lost on the way back, so fp("{x{y}z") reads "{{}z". Any object that isn't
      // a field start shows as '}'.
      out += p.objects.at(n++).is<InlineObject::FieldStart>() ? '{' : '}';
      k += OBJECT_ANCHOR.size();
    } else {
      out += p.text[k++];
    }
  }
  return out;
}

// Includes paragraphs inside table cells, at their place in reading order.
std::vector<std::string> patterns(const Document& d, StoryRef s) {
  std::vector<std::string> out;
  for (const Path& path : d.para_paths(s)) out.push_back(pattern_of(*d.para(s, path)));
  return out;
}

TEST(FieldRanges, NestedFieldsOfAStory) {
  Document d;
  ASSERT_TRUE(d.add_part(PartKind::Footer, {fp("{A{B}x}")}));
  std::vector<FieldRange> ranges = d.field_ranges(StoryRef::part(1));
  const StoryRef s = StoryRef::part(1);
  // Both ends of a field range are the offsets of the markers' own anchors, three bytes each. A
  // starts at 0, B at 3, B's end stands at 6, x at 9 and A's end at 10. The last number is the
  // nesting depth.
  EXPECT_EQ(ranges, (std::vector<FieldRange>{{"A", false, Pos{s, Path{0}, 0}, Pos{s, Path{0}, 10}, 0},
                                             {"B", false, Pos{s, Path{0}, 3}, Pos{s, Path{0}, 6}, 1}}));
  // A part that doesn't exist gives no ranges, and neither does an empty body.
  EXPECT_TRUE(d.field_ranges(StoryRef::part(2)).empty());
  EXPECT_TRUE(d.field_ranges(StoryRef::body()).empty());
}

TEST(FieldRanges, Balancing) {
  struct Case {
    const char* name;
    BlockList body;
    bool unbalanced;
    size_t removed;
    std::vector<std::string> after;
    size_t ranges_after;
  };
  // An end closes the latest open start, across paragraphs if need be, but not across the edge of
  // a cell. In "}a}b{Fc{G}d" the two leading ends have no start and F has no end, so three markers
  // go and the pair of G stays. With the start in a cell and the end after the table, both are
  // removed.
  const Case cases[] = {
      {"all closed", {fp("a{F}b"), fp("{x{y}z"), fp("}")}, false, 0, {"a{}b", "{{}z", "}"}, 3},
      {"end before any start", {fp("}a{F}b")}, true, 1, {"a{}b"}, 1},
      {"start without end", {fp("{F"), fp("text")}, true, 1, {"", "text"}, 0},
      {"several in one paragraph", {fp("}a}b{Fc{G}d")}, true, 3, {"abc{}d"}, 1},
      {"start in a cell, end after the table",
       {fp("x"), table_of({fp("{F in")}), fp("out}")},
       true,
       2,
       {"x", " in", "out"},
       0},
      {"pairs inside a cell", {table_of({fp("{F}"), fp("}")})}, true, 1, {"{}", ""}, 1},
  };
  for (const Case& c : cases) {
    Document d;
    d.body = c.body;
    const Document before = d;
    EXPECT_EQ(d.has_unbalanced_field_ranges(), c.unbalanced) << c.name;
    EXPECT_EQ(d.balance_field_ranges(), c.removed) << c.name;
    EXPECT_EQ(patterns(d, StoryRef::body()), c.after) << c.name;
    EXPECT_FALSE(d.has_unbalanced_field_ranges()) << c.name;
    EXPECT_EQ(d.field_ranges(StoryRef::body()).size(), c.ranges_after) << c.name;
    // With nothing to remove, the blocks must still be the same shared objects, not equal copies.
    if (c.removed == 0) {
      EXPECT_EQ(d, before) << c.name;
      for (size_t k = 0; k < d.body.size(); ++k) EXPECT_TRUE(Arc<Block>::ptr_eq(d.body[k], before.body[k]));
    }
  }
}

TEST(FieldRanges, BalancingEveryStoryCopiesOnlyWhatChanges) {
  Document d;
  d.body = {fp("{F}"), fp("plain")};
  ASSERT_TRUE(d.add_part(PartKind::Header, {fp("ok"), fp("}x")}));
  ASSERT_TRUE(d.add_part(PartKind::Footnote, {fp("{F{G}")}));
  ASSERT_TRUE(d.add_part(PartKind::Comment, {fp("{F}")}));
  const Document before = d;
  EXPECT_TRUE(d.has_unbalanced_field_ranges());  // the body is balanced, a part is not
  // One removal is the lone end in the header. The other is the start of F in the footnote,
  // because the single end there belongs to G.
  EXPECT_EQ(d.balance_field_ranges(), 2u);
  EXPECT_EQ(patterns(d, StoryRef::part(1)), (std::vector<std::string>{"ok", "x"}));
  EXPECT_EQ(patterns(d, StoryRef::part(2)), (std::vector<std::string>{"{}"}));
  EXPECT_EQ(d.field_ranges(StoryRef::part(2))[0].instr, "G");
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.body[0], before.body[0]));
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.parts.at(1).blocks[0], before.parts.at(1).blocks[0]));
  EXPECT_FALSE(Arc<Block>::ptr_eq(d.parts.at(1).blocks[1], before.parts.at(1).blocks[1]));
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.parts.at(3).blocks[0], before.parts.at(3).blocks[0]));
  // The copy shares its blocks with d, so this would fail if the repair wrote into a shared block
  // instead of replacing it.
  EXPECT_EQ(patterns(before, StoryRef::part(1)), (std::vector<std::string>{"ok", "}x"}));
}

// --- bookmarks

InlineObject bookmark(const char* name) { return InlineObject(InlineObject::BookmarkStart{name}); }
InlineObject bookmark_end(const char* name) { return InlineObject(InlineObject::BookmarkEnd{name}); }

TEST(Bookmarks, StartsOfTheBodyInReadingOrder) {
  Document d;
  d.body = {P().t("ab").o(bookmark("one")).t("c").o(bookmark_end("one")).o(bookmark("open")).block(),
            table_of({P().t("x").block(), P().o(bookmark("cell")).block()}),
            P().o(bookmark("one")).block()};
  ASSERT_TRUE(d.add_part(PartKind::Header, {P().o(bookmark("header")).block()}));
  ASSERT_TRUE(d.add_part(PartKind::Footnote, {P().o(bookmark("note")).block()}));
  using Entry = std::pair<std::string, Pos>;
  // Positions are those of the start markers: "ab" puts the first at 2, then its anchor, "c" and
  // the end marker put "open" at 9. A start without an end is listed, a repeated name is listed
  // twice, and bookmarks of the header and the footnote are left out.
  EXPECT_EQ(d.bookmarks(), (std::vector<Entry>{{"one", Pos::body(0, 2)},
                                               {"open", Pos::body(0, 9)},
                                               {"cell", Pos{StoryRef::body(), Path{1, 0, 0, 1}, 0}},
                                               {"one", Pos::body(2, 0)}}));
}

// --- editing permissions

InlineObject perm(uint32_t id, const char* group = "", const char* editor = "") {
  return InlineObject(InlineObject::PermStart{id, group, editor});
}
// An end carries just the id, so pairing can't depend on group or editor.
InlineObject perm_end(uint32_t id) { return InlineObject(InlineObject::PermEnd{id}); }

TEST(PermRanges, PairingWithinEachStory) {
  const StoryRef body = StoryRef::body();
  const StoryRef header = StoryRef::part(1);
  struct Case {
    const char* name;
    BlockList body;
    BlockList header;
    std::vector<PermRange> expected;
  };
  // Unlike a field range, a permission range begins after its start marker: "a" and one anchor
  // give 4. It ends before its end marker or, if unclosed, at the end of the story's last
  // paragraph. Ranges are listed by start, so of the two with id 5 the outer one, 3 to 12, comes
  // before the inner one, 6 to 7. A start directly followed by its end gives an empty range. A
  // start in a cell may be closed after the table.
  const Case cases[] = {
      {"an unclosed range runs to the end of the body",
       {P().t("a").o(perm(1, "everyone")).o(perm(2, "", "ann")).t("b").o(perm_end(1)).block(),
        P().t("last").block()},
       {},
       {{1, "everyone", "", Pos::body(0, 4), Pos::body(0, 8)}, {2, "", "ann", Pos::body(0, 7), Pos::body(1, 4)}}},
      {"an end closes the latest range of its id",
       {P().o(perm(5)).o(perm(5)).t("x").o(perm_end(5)).t("yz").block()},
       {},
       {{5, "", "", Pos::body(0, 3), Pos::body(0, 12)}, {5, "", "", Pos::body(0, 6), Pos::body(0, 7)}}},
      {"an end without an open range is ignored",
       {P().o(perm_end(3)).o(perm(3)).t("ab").block()},
       {},
       {{3, "", "", Pos::body(0, 6), Pos::body(0, 8)}}},
      {"ranges stop at the end of their story",
       {P().t("body").o(perm_end(4)).o(perm(6)).o(perm_end(6)).block()},
       {P().t("h").o(perm(4)).block(), P().t("head").block()},
       {{6, "", "", Pos::body(0, 10), Pos::body(0, 10)},
        {4, "", "", Pos{header, Path{0}, 4}, Pos{header, Path{1}, 4}}}},
      {"inside table cells",
       {table_of({P().o(perm(8)).t("c").block()}), P().o(perm_end(8)).block()},
       {},
       {{8, "", "", Pos{body, Path{0, 0, 0, 0}, 3}, Pos::body(1, 0)}}},
  };
  for (const Case& c : cases) {
    Document d;
    d.body = c.body;
    // The header is the first part added, so it gets id 1, which the expected positions rely on.
    if (!c.header.empty()) {
      ASSERT_TRUE(d.add_part(PartKind::Header, c.header));
    }
    EXPECT_EQ(d.perm_ranges(), c.expected) << c.name;
  }
}

TEST(PermRanges, Everyone) {
  // The whole group must match, ignoring the case of ASCII letters; a trailing space or an
  // accented first letter is enough to fail.
  const std::pair<const char*, bool> cases[] = {
      {"everyone", true}, {"EVERYONE", true},  {"EveryOne", true},   {"", false},
      {"everyone ", false}, {"Everyone2", false}, {"every one", false}, {"\xC3\xA9veryone", false},
  };
  for (const auto& [group, expected] : cases) {
    PermRange r;
    r.group = group;
    EXPECT_EQ(r.everyone(), expected) << group;
  }
}

}  // namespace
}  // namespace brivel::doc
