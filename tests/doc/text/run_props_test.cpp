// Shared run formatting: handles to one record, copied only when changed,
// and read files whose equal formats share a record.
#include "doc/props/props_ref.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/document/document.h"
#include "doc/text/paragraph.h"

namespace brivel::doc {
namespace {

CharProps shared_bold() {
  CharProps p;
  p.bold = true;
  return p;
}

CharProps shared_sized(float pt) {
  CharProps p;
  p.size = pt;
  return p;
}

TEST(CharPropsRef, EmptyFormattingSharesOneRecordAndChangesCopyIt) {
  const CharPropsRef a;
  const CharPropsRef b{CharProps{}};
  doc::Run run{3, {}};
  EXPECT_TRUE(a.is_shared_empty());
  EXPECT_TRUE(b.is_shared_empty());
  EXPECT_TRUE(CharPropsRef::ptr_eq(a, run.props));
  // A change never shows through the shared empty record.
  run.props.make_mut().italic = true;
  EXPECT_FALSE(run.props.is_shared_empty());
  EXPECT_TRUE(a->is_empty());
  EXPECT_TRUE(CharPropsRef()->is_empty());
  EXPECT_EQ(run.props->italic, true);
}

TEST(CharPropsRef, EqualityIsByValue) {
  const CharPropsRef a{shared_bold()}, b{shared_bold()}, c{shared_sized(11)};
  EXPECT_FALSE(CharPropsRef::ptr_eq(a, b));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_EQ(a, shared_bold());
  EXPECT_EQ((doc::Run{2, a}), (doc::Run{2, b}));
  EXPECT_NE((doc::Run{2, a}), (doc::Run{2, c}));
}

// An undo step keeps a copy of the paragraph: formatting the live one must
// leave the copy's runs as they were, though they shared records.
TEST(CharPropsRef, ChangesToACopiedParagraphStayInIt) {
  Paragraph live = Paragraph::with_text("one two", shared_bold());
  const Paragraph kept = live;
  ASSERT_TRUE(CharPropsRef::ptr_eq(live.runs[0].props, kept.runs[0].props));
  ASSERT_TRUE(live.format(0, 3, [](CharProps& p) { p.size = 20; }));
  ASSERT_TRUE(live.insert_text(7, "!", CharPropsRef(shared_sized(9))));
  ASSERT_EQ(kept.runs.size(), 1u);
  EXPECT_EQ(*kept.runs[0].props, shared_bold());
  ASSERT_EQ(live.runs.size(), 3u);
  EXPECT_EQ(live.runs[0].props->size, 20.0f);
  EXPECT_EQ(live.runs[1].props->size, std::nullopt);
  EXPECT_EQ(live.runs[2].props->size, 9.0f);
}

TEST(CharPropsPool, SharesEqualFormatsAndKeepsDistinctOnes) {
  CharPropsPool pool;
  const CharPropsRef b1 = pool.intern(shared_bold());
  const CharPropsRef s1 = pool.intern(shared_sized(11));
  const CharPropsRef b2 = pool.intern(shared_bold());
  const CharPropsRef b3 = pool.intern(CharPropsRef(shared_bold()));
  EXPECT_TRUE(CharPropsRef::ptr_eq(b1, b2));
  EXPECT_TRUE(CharPropsRef::ptr_eq(b1, b3));
  EXPECT_FALSE(CharPropsRef::ptr_eq(b1, s1));
  EXPECT_TRUE(pool.intern(CharProps{}).is_shared_empty());
  // Many more formats than the pool remembers: each value stays its own,
  // and a recent one is still shared.
  std::vector<CharPropsRef> refs;
  for (int k = 0; k < 40; ++k) refs.push_back(pool.intern(shared_sized(static_cast<float>(k))));
  for (int k = 0; k < 40; ++k) EXPECT_EQ(refs[static_cast<size_t>(k)]->size, static_cast<float>(k));
  EXPECT_TRUE(CharPropsRef::ptr_eq(refs.back(), pool.intern(shared_sized(39))));
  EXPECT_EQ(*pool.intern(shared_bold()), shared_bold());
}

TEST(CharPropsPool, DocumentFileRunsShareRecordsOfEqualFormats) {
  Document d;
  d.body.clear();
  CharProps red = shared_bold();
  red.color = TextColor::of(Rgb{255, 0, 0});
  for (int k = 0; k < 5; ++k) {
    Paragraph p = Paragraph::with_text("plain ", CharProps{});
    ASSERT_TRUE(p.insert_text(p.text.size(), "bold", CharPropsRef(shared_bold())));
    ASSERT_TRUE(p.insert_text(p.text.size(), " red", CharPropsRef(red)));
    d.body.push_back(para_block(std::move(p)));
  }
  const std::string file = write_document_file(d);
  auto back = read_document_file(file);
  ASSERT_TRUE(back) << back.error().to_string();
  ASSERT_EQ(back->body.size(), 5u);
  const Paragraph& first = *back->body[0]->para();
  ASSERT_EQ(first.runs.size(), 3u);
  EXPECT_TRUE(first.runs[0].props.is_shared_empty());
  for (size_t i = 0; i < back->body.size(); ++i) {
    const Paragraph& p = *back->body[i]->para();
    ASSERT_EQ(p.runs.size(), 3u);
    EXPECT_TRUE(CharPropsRef::ptr_eq(p.runs[1].props, first.runs[1].props)) << i;
    EXPECT_TRUE(CharPropsRef::ptr_eq(p.runs[2].props, first.runs[2].props)) << i;
  }
  EXPECT_EQ(*first.runs[2].props, red);
  EXPECT_EQ(write_document_file(*back), file);
}

// Paragraph formatting and marks are shared the same way: a copy shares
// them, a change to one copy stays in it, and a document file read back
// shares equal ones between paragraphs.
TEST(ParaPropsRef, CopiesShareAndChangesStayInTheChangedCopy) {
  Paragraph live = Paragraph::with_text("text", shared_bold());
  live.props.make_mut().indent_left = 36.0f;
  const Paragraph kept = live;
  ASSERT_TRUE(ParaPropsRef::ptr_eq(live.props, kept.props));
  ASSERT_TRUE(CharPropsRef::ptr_eq(live.mark, kept.mark));
  live.props.make_mut().indent_left = 72.0f;
  live.mark.make_mut().italic = true;
  EXPECT_EQ(kept.props->indent_left, 36.0f);
  EXPECT_EQ(kept.mark->italic, std::nullopt);
  EXPECT_EQ(live.props->indent_left, 72.0f);
  EXPECT_EQ(live.mark->italic, true);
  EXPECT_NE(live, kept);
  // Empty paragraph formatting is the one shared empty record.
  EXPECT_TRUE(Paragraph().props.is_shared_empty());
  EXPECT_TRUE(Paragraph().mark.is_shared_empty());
}

TEST(ParaPropsPool, DocumentFileParagraphsShareRecordsOfEqualFormats) {
  Document d;
  d.body.clear();
  for (int k = 0; k < 6; ++k) {
    Paragraph p = Paragraph::with_text("text", k % 2 == 0 ? shared_bold() : shared_sized(9));
    p.props.make_mut().style = k % 2 == 0 ? "Body" : "Quote";
    p.props.make_mut().space_after = 6.0f;
    d.body.push_back(para_block(std::move(p)));
  }
  const std::string file = write_document_file(d);
  auto back = read_document_file(file);
  ASSERT_TRUE(back) << back.error().to_string();
  ASSERT_EQ(back->body.size(), 6u);
  const Paragraph& even = *back->body[0]->para();
  const Paragraph& odd = *back->body[1]->para();
  EXPECT_EQ(even.props->style, std::optional<std::string>("Body"));
  EXPECT_EQ(*odd.mark, shared_sized(9));
  EXPECT_FALSE(ParaPropsRef::ptr_eq(even.props, odd.props));
  for (size_t i = 2; i < 6; ++i) {
    const Paragraph& p = *back->body[i]->para();
    const Paragraph& like = i % 2 == 0 ? even : odd;
    EXPECT_TRUE(ParaPropsRef::ptr_eq(p.props, like.props)) << i;
    EXPECT_TRUE(CharPropsRef::ptr_eq(p.mark, like.mark)) << i;
  }
  EXPECT_EQ(write_document_file(*back), file);
}

}  // namespace
}  // namespace brivel::doc
