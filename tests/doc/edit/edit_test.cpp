// Text and block edits of a document.
#include "doc/document/document.h"
#include "doc/document/lookup.h"

#include <gtest/gtest.h>

namespace brivel::doc {
namespace {

// A string copy of the anchor, so that it can be joined to literals. It is three bytes long, which
// is why offsets move by 3 past an object.
const std::string A = std::string(OBJECT_ANCHOR);

Arc<Block> edit_text(const char* t) { return para_block(Paragraph::with_text(t, CharProps{})); }

// Makes a single row with one cell per string. Assigning the block list replaces whatever the new
// table put in the cell, so each cell holds exactly one paragraph.
Arc<Block> table_of(std::vector<const char*> cells) {
  Table t = Table::make(1, static_cast<uint32_t>(cells.size()), 100);
  for (size_t c = 0; c < cells.size(); ++c) t.rows[0].cells[c].blocks = {edit_text(cells[c])};
  return make_block(Block(std::move(t)));
}

// A nested table shows only as "(T)". Cell borders are not marked: "{(x)(y)(z)}" may be three
// cells, or two cells of which one holds two paragraphs, so tests that care must check a path as
// well.
std::string body_text(const Document& d) {
  std::string out;
  for (const Arc<Block>& b : d.body) {
    if (const Paragraph* p = b->para()) out += "[" + p->text + "]";
    else {
      out += "{";
      for (const Row& r : b->table()->rows)
        for (const Cell& c : r.cells)
          for (const Arc<Block>& cb : c.blocks) out += "(" + (cb->para() ? cb->para()->text : "T") + ")";
      out += "}";
    }
  }
  return out;
}

TEST(Edit, InsertTextAndObject) {
  Document d;
  // Anchor bytes in inserted text are removed, since an anchor must have an object behind it. The
  // six bytes given become "abc", and the returned offset is 3 instead of 6.
  auto after = d.insert_text(Pos::body(0, 0), "ab" + A + "c", CharProps{});
  ASSERT_TRUE(after);
  EXPECT_EQ(after->off, 3u);
  EXPECT_EQ(d.body[0]->para()->text, "abc");
  // Empty text is accepted and returns the position it was given.
  EXPECT_EQ(d.insert_text(*after, "", CharProps{}).value(), *after);
  Document e;
  auto obj = e.insert_object(Pos::body(0, 0), InlineObject(InlineObject::FieldEnd{}), CharProps{});
  EXPECT_EQ(obj->off, 3u);
  EXPECT_EQ(e.body[0]->para()->text, A);
  // The paragraph holds only the three-byte anchor, so offset 1 falls inside it and is refused.
  EXPECT_EQ(e.insert_text(Pos::body(0, 1), "x", CharProps{}).error(), DocError::bad_offset(1));
  EXPECT_EQ(e.insert_text(Pos{StoryRef::part(4), Path{0}, 0}, "x", CharProps{}).error().to_string(),
            "no story Part(4)");
}

TEST(Edit, SplitParagraph) {
  Document d;
  d.body = {edit_text("abc")};
  d.body[0].make_mut().para()->mark.make_mut().bold = true;
  d.body[0].make_mut().para()->section = SectionProps{};
  // Splitting at 0 leaves an empty paragraph in front. Both halves keep the paragraph mark's
  // formatting, but the section break ends a section and so moves to the later half alone.
  auto at0 = d.split_paragraph(Pos::body(0, 0));
  ASSERT_TRUE(at0);
  EXPECT_EQ(*at0, Pos::body(1, 0));
  EXPECT_EQ(body_text(d), "[][abc]");
  EXPECT_TRUE(d.body[0]->para()->mark->bold);
  EXPECT_TRUE(d.body[1]->para()->mark->bold);
  EXPECT_FALSE(d.body[0]->para()->section);
  EXPECT_TRUE(d.body[1]->para()->section);

  Document c;
  c.body = {table_of({"xy", "z"}), edit_text("")};
  // The new paragraph goes into the cell's own block list, so only the last path index grows, from
  // 0 to 1, and the body keeps its two blocks.
  auto in_cell = c.split_paragraph(Pos{StoryRef::body(), Path{0, 0, 0, 0}, 1});
  ASSERT_TRUE(in_cell);
  EXPECT_EQ(in_cell->path, (Path{0, 0, 0, 1}));
  EXPECT_EQ(body_text(c), "{(x)(y)(z)}[]");
}

TEST(Edit, DeleteWithinAndAcrossParagraphs) {
  Document d;
  d.body = {edit_text("0000"), edit_text("one"), edit_text("two"), edit_text("three")};
  // The section break sits on the last paragraph of the range and the style, set below, on the
  // first, so the test can tell which side each property of the joined paragraph comes from.
  Paragraph brk = *d.body[3]->para();
  brk.section = SectionProps{};
  d.body[3] = para_block(brk);
  d.body[1].make_mut().para()->props.make_mut().style = "First";
  // The ends are given later first and are put in order. "one" keeps "o" and "three" loses two
  // bytes, giving "oree" with the style of the first paragraph and the section break of the last.
  auto s = d.delete_range(Pos::body(3, 2), Pos::body(1, 1));
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, Pos::body(1, 1));
  EXPECT_EQ(body_text(d), "[0000][oree]");
  EXPECT_EQ(d.body[1]->para()->props->style, std::optional<std::string>("First"));
  EXPECT_TRUE(d.body[1]->para()->section);

  Document t;
  t.body = {edit_text("abc"), table_of({"x"}), edit_text("def")};
  // Both ends are in body paragraphs, so the table between them is removed whole and the two
  // remainders join.
  ASSERT_TRUE(t.delete_range(Pos::body(0, 1), Pos::body(2, 2)));
  EXPECT_EQ(body_text(t), "[af]");

  EXPECT_EQ(t.delete_range(Pos::body(0, 0), Pos{StoryRef::part(1), Path{0}, 0}).error().to_string(),
            "range spans stories");
  Document same;
  same.body = {edit_text("abc")};
  EXPECT_EQ(same.delete_range(Pos::body(0, 2), Pos::body(0, 2)).value(), Pos::body(0, 2));
  EXPECT_EQ(body_text(same), "[abc]");
}

TEST(Edit, DeleteWithEmptyPaths) {
  // The empty path addresses block 0, in either end and either order.
  auto empty = [](uint64_t off) { return Pos{StoryRef::body(), Path{}, off}; };
  struct Case {
    const char* what;
    std::vector<const char*> paras;
    bool table;  // a one-cell table "x" after the paragraphs
    Pos from, to;
    const char* text;
  };
  // In the last case the range ends inside a cell, so nothing is joined: the paragraph keeps "a",
  // and the cell stays with its text removed.
  const Case cases[] = {
      {"within one paragraph", {"abcdef"}, false, empty(2), Pos::body(0, 4), "[abef]"},
      {"within one paragraph, later first", {"abcdef"}, false, Pos::body(0, 4), empty(2), "[abef]"},
      {"both empty", {"abcdef"}, false, empty(2), empty(4), "[abef]"},
      {"empty end earlier than a full start", {"abcdef"}, false, Pos::body(0, 2), empty(5), "[abf]"},
      {"across three paragraphs", {"ab", "cd", "ef"}, false, empty(1), Pos::body(2, 1), "[af]"},
      {"across three paragraphs, later first", {"ab", "cd", "ef"}, false, Pos::body(2, 1), empty(1), "[af]"},
      {"into a table cell", {"ab"}, true, empty(1), Pos{StoryRef::body(), Path{1, 0, 0, 0}, 1}, "[a]{()}"},
  };
  for (const Case& c : cases) {
    Document d;
    d.body.clear();
    for (const char* t : c.paras) d.body.push_back(edit_text(t));
    // With one paragraph before it the table becomes block 1, which the path 1, 0, 0, 0 relies on.
    if (c.table) d.body.push_back(table_of({"x"}));
    auto s = d.delete_range(c.from, c.to);
    ASSERT_TRUE(s) << c.what << ": " << s.error().to_string();
    EXPECT_EQ(body_text(d), c.text) << c.what;
    EXPECT_EQ(d.para_at(*s), d.body[0]->para()) << c.what;
    // The smaller offset is a valid expectation only because cases that span blocks use offset 1
    // at both ends. A new case with unequal offsets across blocks would need its own expected
    // value.
    EXPECT_EQ(s->off, std::min(c.from.off, c.to.off)) << c.what;
  }
}

TEST(Edit, DeleteIntoAndBetweenCells) {
  Document d;
  d.body = {edit_text("start"), edit_text("mid"), table_of({"gone"}), table_of({"aa", "bcd"}), edit_text("after")};
  // The first and last paragraphs are trimmed to "st" and "cd". "mid" is emptied but stays as a
  // block, the table before the end's table goes entirely, and the cell "aa" is emptied in place.
  auto s = d.delete_range(Pos::body(0, 2), Pos{StoryRef::body(), Path{3, 0, 1, 0}, 1});
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, Pos::body(0, 2));
  EXPECT_EQ(body_text(d), "[st][]{()(cd)}[after]");

  Document cells;
  cells.body = {table_of({"ab", "cd", "ef"}), edit_text("")};
  // A range between cells never removes a cell, so the middle one is left empty and the table
  // keeps its shape.
  ASSERT_TRUE(cells.delete_range(Pos{StoryRef::body(), Path{0, 0, 0, 0}, 1}, Pos{StoryRef::body(), Path{0, 0, 2, 0}, 1}));
  EXPECT_EQ(body_text(cells), "{(a)()(f)}[]");

  // Block indices far past the list: the tables between go, no other.
  struct Case {
    const char* what;
    Pos from, to;
    const char* text;
  };
  // An index past the list is not an error. With only the end past it, the deletion runs to the
  // end of the list and the last paragraph stays as an empty block; with both ends past it,
  // nothing changes.
  const Case beyond[] = {
      {"end four billion blocks on", Pos::body(0, 1), Pos{StoryRef::body(), Path{4'000'000'000u, 0, 0, 0}, 0},
       "[s][]"},
      {"both ends past the list", Pos::body(UINT32_MAX, 0), Pos{StoryRef::body(), Path{UINT32_MAX, 0, 0, 0}, 0},
       "[start]{(x)}[end]"},
  };
  for (const Case& c : beyond) {
    Document far;
    far.body = {edit_text("start"), table_of({"x"}), edit_text("end")};
    ASSERT_TRUE(far.delete_range(c.from, c.to)) << c.what;
    EXPECT_EQ(body_text(far), c.text) << c.what;
  }
}

TEST(Edit, Blocks) {
  Document d;
  // Removing the only block leaves an empty paragraph in its place, because a story must hold at
  // least one.
  ASSERT_TRUE(d.remove_block(StoryRef::body(), Path{0}));
  EXPECT_EQ(body_text(d), "[]");
  // An index equal to the number of blocks appends, while anything greater is refused, as the next
  // insertion at 5 shows.
  ASSERT_TRUE(d.insert_block(StoryRef::body(), Path{1}, Block(Paragraph::with_text("x", CharProps{}))));
  EXPECT_EQ(body_text(d), "[][x]");
  EXPECT_EQ(d.insert_block(StoryRef::body(), Path{5}, Block(Paragraph())).error().to_string(), "no paragraph at 5");

  Document c;
  Table t = Table::make(1, 1, 100);
  // A cell must end in a paragraph. Removing "last" would leave the nested table at the end, so an
  // empty paragraph is added after it, giving "{(T)()}".
  t.rows[0].cells[0].blocks = {table_of({"in"}), edit_text("last")};
  c.body = {make_block(Block(std::move(t))), edit_text("")};
  auto removed = c.remove_block(StoryRef::body(), Path{0, 0, 0, 1});
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->para()->text, "last");
  EXPECT_EQ(body_text(c), "{(T)()}[]");
  EXPECT_EQ(c.remove_block(StoryRef::body(), Path{9}).error().to_string(), "no paragraph at 9");

  // An empty block list is replaced by one empty paragraph, by the same rule as for removal.
  ASSERT_TRUE(d.set_story(StoryRef::body(), {}));
  EXPECT_EQ(body_text(d), "[]");
  EXPECT_EQ(d.set_story(StoryRef::part(3), {}).error().to_string(), "no story Part(3)");
}

}  // namespace
}  // namespace brivel::doc
