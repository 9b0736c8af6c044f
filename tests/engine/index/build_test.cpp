// Building the index: keys, pages, headings, layouts and tab stops.

#include "index_support.h"

namespace brivel::engine {
namespace {

using namespace index_test;
namespace idx = cmd::index;
using Lines = std::vector<std::string>;

TEST(IndexBuild, EntryPaths) {
  struct Case {
    std::string entry;
    std::vector<std::string> want;
  };
  // Parts are split at colons, trimmed, and dropped when nothing is left, so "A::B" has two
  // levels. At most nine levels are kept: "J" is lost. An entry made only of a colon has no path
  // at all.
  const Case cases[] = {
      {"A:B:C:D:E:F:G:H:I:J", {"A", "B", "C", "D", "E", "F", "G", "H", "I"}},
      {"A::B", {"A", "B"}},
      {":", {}},
      {" Cats : Persian ", {"Cats", "Persian"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(idx::entry_path(c.entry), c.want) << c.entry;
}

TEST(IndexBuild, SortingAndMerging) {
  struct Case {
    std::vector<std::string> instrs;
    Lines want;
  };
  // Keys compare as text, so "10" comes before "9", and level by level, so "x" stays under "Ab"
  // ahead of "Abc". Keys that differ only in case or outer spaces merge under the first spelling.
  // An XE field without usable text adds no line, and equal cross-references appear once.
  // Underscores stand for italics, as the \i row shows.
  const Case cases[] = {
      {{R"(XE "cherry")", R"(XE "Banana")", R"(XE "apple")"}, {"apple, 1", "Banana, 1", "cherry, 1"}},
      {{"XE \"\u00e9lan\"", R"(XE "Zebra")"}, {"Zebra, 1", "\u00e9lan, 1"}},
      {{R"(XE "9")", R"(XE "10")"}, {"10, 1", "9, 1"}},
      {{R"(XE "Abc")", R"(XE "Ab:x")", R"(XE "Ab")"}, {"Ab, 1", "  x, 1", "Abc, 1"}},
      {{R"(XE "cats")", R"(XE "Cats")", R"(XE " CATS ")"}, {"cats, 1"}},
      {{R"(XE "A:B:C:D:E:F:G:H:I:J")"},
       {"A", "  B", "    C", "      D", "        E", "          F", "            G", "              H",
        "                I, 1"}},
      {{R"(XE ":")", R"(XE)", R"(XE "Only" \t)"}, {"Only, 1"}},
      {{R"(XE "Dogs" \t "See Canines")", R"(XE "Dogs" \t "See Canines")"}, {"Dogs. _See Canines_"}},
      {{R"(XE "Dogs" \i)", R"(XE "Dogs" \t "Canines")"}, {"Dogs, _1_; _Canines_"}},
  };
  for (const Case& c : cases) {
    // All of a case's fields go into a single paragraph, which is why every page number here is 1.
    Session s = with_entries({c.instrs});
    EXPECT_EQ(built(s, "INDEX"), c.want) << c.instrs.front();
  }
}

TEST(IndexBuild, PagesRangesAndBold) {
  // Pages 1 to 8, one paragraph each.
  Session s = with_entries({{R"(XE "Cats")"},
                            {},
                            {R"(XE "Cats")", R"(XE "Cats" \b)"},
                            {R"(XE "Four" \r same)", R"(XE "Back" \r back)", R"(XE "Span" \r span)"},
                            {R"(XE "Gone" \r nowhere)"},
                            {},
                            {R"(XE "Cats")"},
                            {}},
                           true);
  auto mark = [&](uint32_t block, uint64_t off, doc::InlineObject object) {
    MUST(MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(block)))->insert_object(off, std::move(object),
                                                                                           doc::CharPropsRef()));
  };
  // With \r the bookmark decides the pages, not the place of the XE field. "same" begins and ends
  // on page 4, so a single number is printed.
  mark(3, 0, doc::obj::BookmarkStart{"same"});
  mark(3, 5, doc::obj::BookmarkEnd{"same"});
  // This bookmark ends on page 5, before its start on page 7, so just the start page is used.
  mark(6, 0, doc::obj::BookmarkStart{"back"});
  mark(4, 0, doc::obj::BookmarkEnd{"back"});
  // Block 3 to block 6 gives the range 4–7. "Gone" names a bookmark that doesn't exist and falls
  // back to the page of its own field, 5.
  mark(3, 0, doc::obj::BookmarkStart{"span"});
  mark(6, 0, doc::obj::BookmarkEnd{"span"});
  EXPECT_EQ(built(s, "INDEX"), (Lines{"Back, 7", "Cats, 1, *3*, 7", "Four, 4", "Gone, 5", "Span, 4\u20137"}));
}

TEST(IndexBuild, LetterHeadings) {
  // The sharp s counts as "ss" both for sorting and for its heading, "SS", which puts it after
  // "banana".
  const std::vector<std::string> entries = {R"(XE "apple")", R"(XE "Avocado")", R"(XE "banana")", R"(XE "3D")",
                                            "XE \"\u00dfig\""};
  struct Case {
    std::string instr;
    Lines want;
  };
  // With \h "A" each group gets its first character as a heading, a digit included. A bare \h puts
  // a separating line between groups instead, and none before the first.
  const Case cases[] = {
      {R"(INDEX \h "A")", {"3", "3D, 1", "A", "apple, 1", "Avocado, 1", "B", "banana, 1", "SS", "\u00dfig, 1"}},
      {R"(INDEX \h)", {"3D, 1", "", "apple, 1", "Avocado, 1", "", "banana, 1", "", "\u00dfig, 1"}},
      {R"(INDEX \h "")", {"3D, 1", "", "apple, 1", "Avocado, 1", "", "banana, 1", "", "\u00dfig, 1"}},
  };
  for (const Case& c : cases) {
    Session s = with_entries({entries});
    EXPECT_EQ(built(s, c.instr), c.want) << c.instr;
  }
}

TEST(IndexBuild, RunInLayout) {
  Session s = with_entries({{},
                            {},
                            {R"(XE "Cats")"},
                            {R"(XE "Dogs" \t "Canines")"},
                            {R"(XE "Cats:Persian")"},
                            {},
                            {},
                            {R"(XE "Cats")"},
                            {R"(XE "Cats:Siamese")"}},
                           true);
  // Subentries follow their main entry on one line, after a colon and separated by semicolons. The
  // main entry's own pages, 3 and 8, come first.
  EXPECT_EQ(built(s, R"(INDEX \r)"), (Lines{"Cats, 3, 8: Persian, 5; Siamese, 9", "Dogs. _Canines_"}));
}

TEST(IndexBuild, TabSeparatorAndStops) {
  struct Case {
    std::string instr;
    uint8_t leader;
    float pos;
    doc::TabLeader want;
  };
  // The strings are not raw because \e needs a real tab character. The positions fit a text width
  // of 468 with gaps of 36, less half a point: two columns give (468 - 36) / 2 - 0.5 = 215.5, four
  // give (468 - 108) / 4 - 0.5 = 89.5. "+4" reads as 4, and KEEP_LEADER with no earlier index to
  // keep from gives dots.
  const Case cases[] = {
      {"INDEX \\e \"\t\"", idx::KEEP_LEADER, 467.5f, doc::TabLeader::Dot},
      {"INDEX \\e \"\t\" \\c \"2\"", 0, 215.5f, doc::TabLeader::None},
      {"INDEX \\e \"\t\" \\c \"+4\"", 2, 89.5f, doc::TabLeader::Hyphen},
  };
  for (const Case& c : cases) {
    Session s = with_entries({{R"(XE "Cats")", R"(XE "Dogs" \t "Canines")"}});
    EXPECT_EQ(built(s, c.instr, c.leader), (Lines{"Cats\t1", "Dogs. _Canines_"})) << c.instr;
    const auto found = idx::index_field(s.doc.body);
    ASSERT_TRUE(found);
    // The entry lines begin in the block after the one with the INDEX field.
    const doc::Paragraph& cats = body_para(s, found->first + 1);
    ASSERT_TRUE(cats.props->tabs) << c.instr;
    EXPECT_EQ(*cats.props->tabs, (std::vector<doc::TabStop>{{c.pos, doc::TabAlign::Right, c.want}})) << c.instr;
    // The two indents cancel out on the first line, so an entry starts at the margin and its
    // wrapped lines hang 18 in.
    EXPECT_EQ(cats.props->indent_left, std::optional<float>(18));
    EXPECT_EQ(cats.props->indent_first, std::optional<float>(-18));
    EXPECT_FALSE(body_para(s, found->first + 2).props->tabs) << "no page numbers, no tab";
  }
}

TEST(IndexBuild, RebuildingReplacesTheEntriesAndKeepsTheLeader) {
  Session s = with_entries({{R"(XE "Cats")"}});
  const Lines first = built(s, "INDEX \\e \"\t\"", 3);
  const size_t blocks = s.doc.body.size();
  const auto found = idx::index_field(s.doc.body);
  // The same lines and the same block count together show that the old entries are removed, not
  // added to. The field's block number stays valid across the rebuild and is used again below.
  ASSERT_TRUE(idx::rebuild(s, found->first, idx::KEEP_LEADER));
  EXPECT_EQ(index_lines(s), first);
  EXPECT_EQ(s.doc.body.size(), blocks);
  EXPECT_EQ(body_para(s, found->first + 1).props->tabs->back().leader, doc::TabLeader::Underscore);
  // A block without an INDEX field is left alone.
  const uint64_t changes = s.changes;
  // Block 0 holds only the XE field and block 99 doesn't exist. Both calls still succeed, and
  // neither may count as a change.
  ASSERT_TRUE(idx::rebuild(s, 0, 1));
  ASSERT_TRUE(idx::rebuild(s, 99, 1));
  EXPECT_EQ(s.changes, changes);
}

}  // namespace
}  // namespace brivel::engine
