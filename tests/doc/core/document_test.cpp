// The document root: stories, parts, sections, note options, the repair
// that keeps stories non-empty, custom properties, and cheap copies.
#include "doc/document/document.h"

#include <gtest/gtest.h>

#include <utility>

namespace brivel::doc {
namespace {

Arc<Block> doc_text(const char* t) { return para_block(Paragraph::with_text(t, CharProps{})); }
Arc<Block> table(uint32_t rows = 1, uint32_t cols = 1) { return make_block(Block(Table::make(rows, cols, 100))); }

TEST(Document, New) {
  Document d;
  ASSERT_EQ(d.body.size(), 1u);
  EXPECT_TRUE(d.body[0]->para()->text.empty());
  auto sections = d.sections();
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].first, 0u);
  EXPECT_EQ(sections[0].second, &d.last_section);
  EXPECT_EQ(d.story_refs(), std::vector<StoryRef>{StoryRef::body()});
  EXPECT_FALSE(d.story(StoryRef::part(99)));
}

TEST(Document, AddPart) {
  Document d;
  EXPECT_EQ(d.add_part(PartKind::Header, {}).value(), 1u);
  EXPECT_EQ(d.parts.at(1).blocks.size(), 1u);  // an empty list gets a paragraph
  d.parts.emplace(2, Part{});
  d.parts.emplace(5, Part{});
  EXPECT_EQ(d.add_part(PartKind::Footer, {doc_text("x")}).value(), 6u);
  d.parts.erase(6);
  EXPECT_EQ(d.add_part(PartKind::Footer, {}).value(), 6u);
  EXPECT_EQ(d.story_refs().size(), 5u);

  // At the top of the id range no id is left: nothing is replaced.
  Document top;
  top.parts.emplace(UINT32_MAX, Part{PartKind::Comment, {doc_text("keep")}, {}});
  auto r = top.add_part(PartKind::Header, {});
  ASSERT_FALSE(r);
  EXPECT_EQ(top.parts.size(), 1u);
  EXPECT_EQ(top.parts.at(UINT32_MAX).blocks[0]->para()->text, "keep");
}

TEST(Document, Sections) {
  Document d;
  Paragraph brk = Paragraph::with_text("b", CharProps{});
  brk.section = SectionProps{};
  brk.section->footnote_pr.num_start = 7;
  d.body = {doc_text("a"), para_block(std::move(brk)), table(), doc_text("c")};
  auto s = d.sections();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].first, 1u);
  EXPECT_EQ(s[1].first, 3u);
  EXPECT_EQ(s[1].second, &d.last_section);
  EXPECT_EQ(d.section_index_of(2), 1u);
  EXPECT_EQ(d.section_index_of(9), 0u);
  EXPECT_EQ(&d.section_mut(9), &d.last_section);
  SectionProps& first = d.section_mut(0);
  EXPECT_EQ(first.footnote_pr.num_start, std::optional<uint32_t>(7));
}

TEST(Document, NoteOptions) {
  Document d;
  SectionProps s;
  NoteOptions foot = d.note_options(s, false);
  EXPECT_EQ(foot.pos, NotePos::PageBottom);
  EXPECT_EQ(foot.num_start, 1u);
  EXPECT_EQ(foot.num_restart, NoteRestart::Continuous);
  EXPECT_EQ(foot.num_fmt, d.settings.footnote_format);
  s.footnote_pr.num_start = 0;
  EXPECT_EQ(d.note_options(s, false).num_start, 1u);
  s.footnote_pr.num_start = 40000;
  EXPECT_EQ(d.note_options(s, false).num_start, 32767u);
  s.footnote_pr.pos = NotePos::SectEnd;
  EXPECT_EQ(d.note_options(s, false).pos, NotePos::PageBottom);
  s.endnote_pr.pos = NotePos::BeneathText;
  EXPECT_EQ(d.note_options(s, true).pos, NotePos::DocEnd);
  d.settings.endnote_pr.pos = NotePos::SectEnd;
  s.endnote_pr.pos.reset();
  EXPECT_EQ(d.note_options(s, true).pos, NotePos::SectEnd);
}

TEST(Document, EnsureNonempty) {
  Document d;
  d.body = {doc_text("a"), table()};
  d.ensure_nonempty();
  ASSERT_EQ(d.body.size(), 3u);
  EXPECT_TRUE(d.body[2]->para());

  // A cell ending with a nested table gets a paragraph; other cells not.
  Table t = Table::make(1, 2, 100);
  t.rows[0].cells[1].blocks.push_back(table());
  d.body = {make_block(Block(std::move(t))), doc_text("x")};
  d.ensure_nonempty();
  const Table* changed = d.body[0]->table();
  EXPECT_EQ(changed->rows[0].cells[0].blocks.size(), 1u);
  EXPECT_EQ(changed->rows[0].cells[1].blocks.size(), 3u);

  // Parts: an empty part gets a paragraph; one ending with a table stays.
  d.parts.emplace(1, Part{PartKind::Header, {}, {}});
  d.parts.emplace(2, Part{PartKind::Footer, {table()}, {}});
  d.ensure_nonempty();
  EXPECT_EQ(d.parts.at(1).blocks.size(), 1u);
  EXPECT_EQ(d.parts.at(2).blocks.size(), 1u);

  // A shared table whose cells all end with a paragraph stays shared.
  Document e;
  e.body = {table(2, 2), doc_text("end")};
  Document copy = e;
  e.ensure_nonempty();
  EXPECT_TRUE(Arc<Block>::ptr_eq(e.body[0], copy.body[0]));
}

// In a long story each call looks only at what changed since the last
// one, and only tables that lack a paragraph change: the rest of the story
// stays shared with a copy (an undo snapshot).
TEST(Document, EnsureNonemptyInALongStory) {
  auto bad_table = [] {
    Table t = Table::make(1, 2, 100);
    t.rows[0].cells[1].blocks.push_back(table());
    return make_block(Block(std::move(t)));
  };
  auto fixed = [](const Document& d, size_t k) {
    const Table* t = d.body[k]->table();
    return t && t->rows[0].cells[1].blocks.size() == 3;
  };
  Document d;
  d.body.clear();
  for (size_t k = 0; k < 2000; ++k) d.body.push_back(k == 700 ? bad_table() : k == 1500 ? table(2, 2) : doc_text("p"));
  d.ensure_nonempty();
  EXPECT_TRUE(fixed(d, 700));

  const Document copy = d;
  d.body[1200] = bad_table();                      // a paragraph replaced in place
  d.body.insert(d.body.begin() + 300, bad_table());  // a table inserted
  d.ensure_nonempty();
  EXPECT_TRUE(fixed(d, 300));
  EXPECT_TRUE(fixed(d, 1201));
  EXPECT_TRUE(Arc<Block>::ptr_eq(std::as_const(d.body)[1501], copy.body[1500]));
  // Blocks far from the changes are held by one shared chunk, not by two
  // copies of it.
  EXPECT_EQ(std::as_const(d.body)[10].use_count(), 1u);
  EXPECT_EQ(std::as_const(d.body)[1900].use_count(), 1u);
  EXPECT_EQ(d.body.size(), 2001u);

  // A table changed in place through mutable access is looked at again.
  Document e = d;
  Table& t = *e.body[1201].make_mut().table();
  t.rows[0].cells[0].blocks = {table()};
  e.ensure_nonempty();
  EXPECT_EQ(std::as_const(e.body)[1201]->table()->rows[0].cells[0].blocks.size(), 2u);
  EXPECT_EQ(std::as_const(d.body)[1201]->table()->rows[0].cells[0].blocks.size(), 1u);

  // Two tables to mend in one changed chunk: both are mended, and every
  // chunk is left checked, so the next call looks at nothing.
  d.body.insert(d.body.begin() + 1000, bad_table());
  d.body.insert(d.body.begin() + 1002, bad_table());
  d.ensure_nonempty();
  EXPECT_TRUE(fixed(d, 1000));
  EXPECT_TRUE(fixed(d, 1002));
  for (size_t k = 0; k < d.body.chunk_count(); ++k) EXPECT_NE(d.body.chunk(k).stamp, 0u) << "chunk " << k;
}

TEST(Document, CustomProperties) {
  Document d;
  d.set_custom_prop("Client", "A");
  d.set_custom_prop("CLIENT", "B");
  ASSERT_EQ(d.custom_props.size(), 1u);
  EXPECT_EQ(d.custom_props[0].name, "Client");
  EXPECT_EQ(d.custom_props[0].kind, "lpwstr");
  EXPECT_EQ(d.custom_props[0].value, "B");

  d.custom_props = {{"n", "i4", "5"}, {"x", "lpwstr", "1"}, {"X", "lpwstr", "2"}, {"y", "lpwstr", "3"}};
  d.set_custom_prop("n", "text");
  EXPECT_EQ(d.custom_props[0].kind, "lpwstr");
  EXPECT_EQ(d.custom_props[0].value, "text");
  d.set_custom_prop("x", "9");
  EXPECT_EQ(d.custom_props[1].value, "9");
  EXPECT_EQ(d.custom_props[2].value, "2");
  EXPECT_TRUE(d.remove_custom_prop("x"));
  EXPECT_EQ(d.custom_props.size(), 2u);
  EXPECT_FALSE(d.remove_custom_prop("x"));

  d.custom_props = {{"\xC3\xA4" "bc", "lpwstr", "lower"}, {"ABC", "lpwstr", "upper"}};
  EXPECT_FALSE(d.custom_prop("\xC3\x84" "BC"));
  EXPECT_EQ(d.custom_prop("abc"), std::optional<std::string>("upper"));
  d.set_custom_prop("", "empty");
  EXPECT_EQ(d.custom_prop(""), std::optional<std::string>("empty"));
  EXPECT_FALSE(d.custom_prop("ABC "));
}

TEST(Document, CopiesShareBlocksUntilChanged) {
  Document d;
  d.body = {doc_text("one"), doc_text("two"), table(2, 2)};
  d.add_part(PartKind::Header, {doc_text("head")}).value();
  Document copy = d;
  for (size_t k = 0; k < d.body.size(); ++k) EXPECT_TRUE(Arc<Block>::ptr_eq(d.body[k], copy.body[k]));
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.parts.at(1).blocks[0], copy.parts.at(1).blocks[0]));

  // Typing into the copy unshares only that paragraph.
  ASSERT_TRUE(copy.body[1].make_mut().para()->insert_text(0, "x", CharProps{}));
  EXPECT_EQ(d.body[1]->para()->text, "two");
  EXPECT_EQ(copy.body[1]->para()->text, "xtwo");
  EXPECT_FALSE(Arc<Block>::ptr_eq(d.body[1], copy.body[1]));
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.body[0], copy.body[0]));
  EXPECT_TRUE(Arc<Block>::ptr_eq(d.body[2], copy.body[2]));
}

}  // namespace
}  // namespace brivel::doc
