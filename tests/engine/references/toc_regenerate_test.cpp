// Regenerating the entries of a table of contents on laid-out pages.

#include "engine/cmd/references/references.h"
#include "references_support.h"

#include "doc/table/table.h"

namespace brivel::engine {
namespace {

using namespace refs_test;
namespace refs = cmd::references;

// "TOCn:text" of the entry paragraphs after the field paragraph at 0.
std::vector<std::string> entries(const Session& s) {
  std::vector<std::string> out;
  // The walk starts after the field paragraph and stops at the first table or paragraph without a
  // TOC style, so entries must directly follow the field.
  for (size_t k = 1; k < s.doc.body.size(); ++k) {
    const doc::Paragraph* p = s.doc.body[k]->para();
    if (!p || !p->props->style || !p->props->style->starts_with("TOC")) break;
    out.push_back(*p->props->style + ":" + p->text);
  }
  return out;
}

// A session whose first paragraph holds a TOC field with `instr`, the
// other paragraphs following it; laid out.
Session with_toc(std::string instr, const std::vector<Para>& paras) {
  // The extra empty paragraph puts the field at block 0, so paras[k] is block k + 1 until entries
  // are written; each entry then moves it on by one.
  std::vector<Para> all{{"", ""}};
  all.insert(all.end(), paras.begin(), paras.end());
  Session s = session_of(all, true);
  add_field(s, 0, std::move(instr));
  return s;
}

TEST(TocRegenerate, DefaultEntryLinksToANewBookmark) {
  Session s = with_toc(R"(TOC \o "1-3" \h \z \u)", {{"Scope", "Heading2"}});
  // The second argument is the leader by number, 1 being the dot.
  ASSERT_TRUE(refs::regenerate_toc(s, 1));
  ASSERT_EQ(entries(s), (std::vector<std::string>{"TOC2:Scope\t1"}));
  const doc::Paragraph& entry = body_para(s, 1);
  ASSERT_TRUE(entry.props->tabs);
  // Equality with a one-element list also shows that no other tab stop is set.
  EXPECT_EQ(*entry.props->tabs, (std::vector<doc::TabStop>{{467.5f, doc::TabAlign::Right, doc::TabLeader::Dot}}));
  ASSERT_EQ(entry.runs.size(), 1u);
  EXPECT_EQ(entry.runs[0].props->link, std::optional<std::string>("#_Toc000000001"));
  // The link belongs to the run only; the paragraph mark keeps plain properties.
  EXPECT_EQ(*entry.mark, doc::CharProps{});
  // Offsets count bytes including anchors: the start's anchor takes 3 and "Scope" 5, so the end
  // stands at 8. The heading is block 2 because one entry was written above it.
  EXPECT_EQ(bookmarks_of(body_para(s, 2)), "0:[_Toc000000001 8:_Toc000000001]");

  // Updating again reuses the bookmark and writes the same entry.
  const std::string once = doc_json(s);
  ASSERT_TRUE(refs::regenerate_toc(s, refs::KEEP_LEADER));
  // Equal documents mean that the second pass found the bookmark around the heading; a new one
  // would have changed both the link and the heading.
  EXPECT_EQ(doc_json(s), once);
}

TEST(TocRegenerate, LeadingPageBreaksPutTheBookmarkAndThePageAfterThem) {
  Session s = with_toc(R"(TOC \o "1-3" \h)", {{"\f\fIntro", "Heading1"}, {"More", "Heading2"}});
  ASSERT_TRUE(refs::regenerate_toc(s, 1));
  // The two breaks put "Intro" on page 3. Taking the page from the paragraph's start would give 1,
  // and the entry text leaves the breaks out.
  EXPECT_EQ(entries(s), (std::vector<std::string>{"TOC1:Intro\t3", "TOC2:More\t3"}));
  // The bookmark starts behind the two one-byte breaks and ends at 2 + 3 + 5 = 10, so following
  // the link leads to the heading's own page.
  EXPECT_EQ(bookmarks_of(body_para(s, 3)), "2:[_Toc000000001 10:_Toc000000001]");
}

TEST(TocRegenerate, NewBookmarksNumberAboveEveryTocBookmark) {
  Session s = with_toc(R"(TOC \o \h)", {{"old", ""}, {"Scope", "Heading1"}, {"Next", "Heading1"}});
  doc::Paragraph& old = *MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(1)));
  // Only the first two names count, as 7 and 12, so numbering goes on at 13. "_TocX99" has no
  // plain number after its prefix and "_Ref000000500" has another prefix. The highest number
  // decides, not the last one found or the number of digits.
  for (const char* name : {"_Toc000000007", "_Toc12", "_TocX99", "_Ref000000500"}) {
    MUST(old.insert_object(0, doc::obj::BookmarkStart{name}, doc::CharPropsRef()));
  }
  ASSERT_TRUE(refs::regenerate_toc(s, 1));
  // Two entries stand above, so "old" is block 3 and the headings are blocks 4 and 5. They are
  // numbered in document order.
  EXPECT_EQ(bookmarks_of(body_para(s, 4)), "0:[_Toc000000013 8:_Toc000000013]");
  EXPECT_EQ(bookmarks_of(body_para(s, 5)), "0:[_Toc000000014 7:_Toc000000014]");
}

TEST(TocRegenerate, SwitchesChooseTheEntries) {
  // Paragraphs after the field paragraph: the cases' documents share them.
  const std::vector<Para> paras = {
      {"One", "Heading1"},         {"Scope", "Heading2"},      {"Deep", "Heading4"},
      {"Intro\tPart\nOne", "Heading1"}, {" \t ", "Heading1"},   {"Quoted", "Quote"},
      {"Plain", ""},               {"TOC1 style", "TOC1x"},
  };
  struct Case {
    std::string_view instr;
    std::vector<std::string> want;
  };
  // A bare \o or an unreadable range takes all heading levels, which is why "Deep" appears. \p
  // puts its own text in place of the tab, and \n drops page numbers just for the levels it names.
  // In \t lists, commas and semicolons both separate, style names match in any case, 12 is limited
  // to 9, a style without a level adds nothing, and "Normal" stands for paragraphs with no style
  // id. \z by itself selects nothing.
  const Case cases[] = {
      {R"(TOC \o "1-3")",
       {"TOC1:One\t1", "TOC2:Scope\t1", "TOC1:Intro Part One\t1"}},
      {R"(TOC \o "1-1")", {"TOC1:One\t1", "TOC1:Intro Part One\t1"}},
      {R"(TOC \o "2-4")", {"TOC2:Scope\t1", "TOC4:Deep\t1"}},
      {R"(TOC \o)", {"TOC1:One\t1", "TOC2:Scope\t1", "TOC4:Deep\t1", "TOC1:Intro Part One\t1"}},
      {R"(TOC \o "x")", {"TOC1:One\t1", "TOC2:Scope\t1", "TOC4:Deep\t1", "TOC1:Intro Part One\t1"}},
      {R"(TOC \o "1-2" \p " ")", {"TOC1:One 1", "TOC2:Scope 1", "TOC1:Intro Part One 1"}},
      {R"(TOC \o "1-2" \p " - ")", {"TOC1:One - 1", "TOC2:Scope - 1", "TOC1:Intro Part One - 1"}},
      {R"(TOC \o "1-2" \n "1-3")", {"TOC1:One", "TOC2:Scope", "TOC1:Intro Part One"}},
      {R"(TOC \o "1-2" \n "2-2")", {"TOC1:One\t1", "TOC2:Scope", "TOC1:Intro Part One\t1"}},
      {R"(TOC \t "quote,2")", {"TOC2:Quoted\t1"}},
      {R"(TOC \t "Quote;12, Plain ,0")", {"TOC9:Quoted\t1"}},
      {R"(TOC \t "Normal,3;Quote")", {"TOC3:Plain\t1"}},
      {R"(TOC \z)", {}},
  };
  for (const Case& c : cases) {
    Session s = with_toc(std::string(c.instr), paras);
    ASSERT_TRUE(refs::regenerate_toc(s, 1)) << c.instr;
    EXPECT_EQ(entries(s), c.want) << c.instr;
    const doc::Paragraph& first = body_para(s, 1);
    // With no entries, block 1 is the heading "One" and there is nothing to check.
    if (!c.want.empty()) {
      // A tab stop is needed only when a tab stands before the page number, so entries made with
      // \p or without a number have none.
      const bool tab = c.want[0].find('\t') != std::string::npos;
      EXPECT_EQ(first.props->tabs.has_value(), tab) << c.instr;
    }
  }
}

TEST(TocRegenerate, OutlineLevelsUnderU) {
  Session s = with_toc(R"(TOC \o "1-1" \u)", {{"Own level", ""}, {"Body text", "Heading1"}, {"Two", "Heading2"},
                                              {"Deep own", ""}});
  // Stored outline levels count from 0: 0 here is level 1, and 2 below is level 3.
  MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(1)))->props.make_mut().outline_level = 0;
  MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(2)))->props.make_mut().outline_level = 9;
  MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(4)))->props.make_mut().outline_level = 2;
  ASSERT_TRUE(refs::regenerate_toc(s, 1));
  // Outline level 9 is body text, heading style or not; Heading2 lies
  // outside 1-1 and does not fall back to its style's outline level; own
  // level 3 lies above the \o range's top.
  EXPECT_EQ(entries(s), (std::vector<std::string>{"TOC1:Own level\t1"}));

  // Body text comes in through the style list only.
  Session listed = with_toc(R"(TOC \u \t "heading 1,2")", {{"Body text", "Heading1"}});
  MUST(listed.doc.para_mut(doc::StoryRef::body(), doc::Path::top(1)))->props.make_mut().outline_level = 9;
  ASSERT_TRUE(refs::regenerate_toc(listed, 1));
  EXPECT_EQ(entries(listed), (std::vector<std::string>{"TOC2:Body text\t1"}));
}

TEST(TocRegenerate, TcFields) {
  const std::vector<Para> paras = {{"Host", ""}};
  struct Case {
    std::string_view instr;
    std::vector<std::string> want;
  };
  // A bare \f takes every TC field and \l then narrows by level, dropping "Beta" at 3. With a
  // letter, only fields of that letter count, in either case; a field without \f of its own counts
  // as "c". \o alone reads no TC fields.
  const Case cases[] = {
      {R"(TOC \f)", {"TOC2:Alpha\t1", "TOC3:Beta\t1", "TOC1:Gamma\t1", "TOC1:Delta\t1"}},
      {R"(TOC \f \l "1-2")", {"TOC2:Alpha\t1", "TOC1:Gamma\t1", "TOC1:Delta\t1"}},
      {R"(TOC \f x)", {"TOC1:Gamma\t1"}},
      {R"(TOC \f c)", {"TOC2:Alpha\t1", "TOC3:Beta\t1", "TOC1:Delta\t1"}},
      {R"(TOC \o)", {}},
  };
  for (const Case& c : cases) {
    Session s = with_toc(std::string(c.instr), paras);
    add_field(s, 1, R"(TC "Alpha" \l 2)");
    add_field(s, 1, R"(TC " Beta " \l 3)");
    // Level 0 is raised to 1, and in the next field the unreadable "12x" also gives level 1. That
    // field shows too that a single word needs no quotes.
    add_field(s, 1, R"(TC "Gamma" \f X \l 0)");
    add_field(s, 1, R"(TC Delta \l 12x)");
    // A text of blanks gives no entry under any of the instructions.
    add_field(s, 1, R"(TC "  " \l 1)");
    ASSERT_TRUE(refs::regenerate_toc(s, 1)) << c.instr;
    EXPECT_EQ(entries(s), c.want) << c.instr;
  }
}

TEST(TocRegenerate, TcFieldsOfOneParagraphShareItsBookmark) {
  Session s = with_toc(R"(TOC \f \h)", {{"Host", ""}});
  add_field(s, 1, R"(TC "Alpha")");
  add_field(s, 1, R"(TC "Beta")");
  ASSERT_TRUE(refs::regenerate_toc(s, 1));
  ASSERT_EQ(entries(s).size(), 2u);
  EXPECT_EQ(body_para(s, 1).runs[0].props->link, std::optional<std::string>("#_Toc000000001"));
  EXPECT_EQ(body_para(s, 2).runs[0].props->link, std::optional<std::string>("#_Toc000000001"));
  // The bookmark encloses the whole paragraph, not the single fields: 3 bytes for its start, 4 for
  // "Host" and 3 for each of the two field anchors make 13.
  EXPECT_EQ(bookmarks_of(body_para(s, 3)), "0:[_Toc000000001 13:_Toc000000001]");
}

TEST(TocRegenerate, LeaderOfTheFirstOldEntryIsKept) {
  Session s = with_toc(R"(TOC \o)", {{"old", "TOC1"}, {"One", "Heading1"}});
  doc::Paragraph& old = *MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(1)));
  // The stops differ on purpose: reading the leader from the first one would give none instead of
  // the hyphen.
  old.props.make_mut().tabs = std::vector<doc::TabStop>{{10, doc::TabAlign::Left, doc::TabLeader::None},
                                                         {400, doc::TabAlign::Right, doc::TabLeader::Hyphen}};
  ASSERT_TRUE(refs::regenerate_toc(s, refs::KEEP_LEADER));
  EXPECT_EQ(entries(s), (std::vector<std::string>{"TOC1:One\t1"}));
  EXPECT_EQ(body_para(s, 1).props->tabs->back().leader, doc::TabLeader::Hyphen);

  // Without old entries (or tab stops) the leader is the dot.
  ASSERT_TRUE(refs::regenerate_toc(s, 0));
  // Leader 0 replaces the kept hyphen by none.
  EXPECT_EQ(body_para(s, 1).props->tabs->back().leader, doc::TabLeader::None);
  ASSERT_TRUE(refs::regenerate_toc(s, refs::KEEP_LEADER));
  // An old entry whose leader is none counts as a choice and is kept; the dot is used only where
  // there is no old entry to read from.
  EXPECT_EQ(body_para(s, 1).props->tabs->back().leader, doc::TabLeader::None);
  Session fresh = with_toc(R"(TOC \o)", {{"One", "Heading1"}});
  ASSERT_TRUE(refs::regenerate_toc(fresh, refs::KEEP_LEADER));
  EXPECT_EQ(body_para(fresh, 1).props->tabs->back().leader, doc::TabLeader::Dot);
}

TEST(TocRegenerate, HeadingsInTablesAreNoEntries) {
  Session s = with_toc(R"(TOC \o \f)", {{"Outside", "Heading1"}});
  doc::Table table;
  table.rows.resize(1);
  table.rows[0].cells.resize(1);
  doc::Paragraph inside = make_para({"Inside", "Heading1"});
  // The cell holds both a heading and a TC field, so \o and \f would each pick something up if the
  // search went into tables.
  MUST(inside.insert_object(inside.text.size(), doc::obj::Field{R"(TC "In cell")", "", false, false},
                            doc::CharPropsRef()));
  table.rows[0].cells[0].blocks.push_back(doc::para_block(std::move(inside)));
  s.doc.body.push_back(doc::make_block(doc::Block(std::move(table))));
  s.doc.ensure_nonempty();
  ASSERT_TRUE(refs::regenerate_toc(s, 1));
  EXPECT_EQ(entries(s), (std::vector<std::string>{"TOC1:Outside\t1"}));
}

TEST(TocRegenerate, TheSelectionKeepsItsPlaceInABookmarkedHeading) {
  Session s = with_toc(R"(TOC \o \h)", {{"Heading", "Heading1"}, {"Other", ""}});
  s.sel = Selection{doc::Pos::body(1, 0), doc::Pos::body(1, 3)};
  ASSERT_TRUE(refs::regenerate_toc(s, 1));
  // The heading is block 2 now; the selection was moved by the bookmarks
  // only, not by the entries written above it.
  EXPECT_EQ(s.sel.anchor, doc::Pos::body(1, 0));
  // The focus lay behind the insertion, so it moves on by the 3 bytes of the start's anchor, from
  // 3 to 6.
  EXPECT_EQ(s.sel.focus, doc::Pos::body(1, 6));
}

TEST(TocRegenerate, WithoutATableNothingChanges) {
  Session s = session_of({{"One", "Heading1"}}, true);
  // The counter is compared as well as the text, since an edit that happened to restore the same
  // document would still count as a change.
  const uint64_t changes = s.changes;
  const std::string before = doc_json(s);
  ASSERT_TRUE(refs::regenerate_toc(s, 1));
  EXPECT_EQ(s.changes, changes);
  EXPECT_EQ(doc_json(s), before);

  // A table whose instruction matches nothing loses its old entries.
  Session empty = with_toc(R"(TOC \o "1-1")", {{"stale", "TOC1"}, {"stale 2", "TOC2"}, {"Two", "Heading2"}});
  ASSERT_TRUE(refs::regenerate_toc(empty, 1));
  // The field paragraph stays, shown as ":" because the plain text leaves its anchor out. The
  // level 2 heading is outside 1-1 and gets no entry.
  EXPECT_EQ(outline_of(empty), (std::vector<std::string>{":", "Heading2:Two"}));
}

TEST(TocRegenerate, PageNumbersAreThoseWithTheEntriesInPlace) {
  // 40 headings, each on a page of its own; the table before them takes
  // a page and more once written, which moves every heading on.
  std::vector<Para> paras;
  // The leading break starts a new page for each heading, so before any entry is written "Chapter
  // 1" stands on page 2. Numbers taken at that point would be too low once the table fills its own
  // pages.
  for (int k = 1; k <= 40; ++k) paras.push_back({"\fChapter " + std::to_string(k), "Heading1"});
  Session s = with_toc(R"(TOC \o "1-1")", paras);
  ASSERT_TRUE(refs::regenerate_toc(s, 1));
  const std::vector<std::string> got = entries(s);
  ASSERT_EQ(got.size(), 40u);
  // The layout is asked for after the entries are written, so the expected pages come from the
  // finished document rather than from fixed numbers.
  auto layout = s.layout();
  ASSERT_TRUE(layout);
  for (size_t k = 0; k < got.size(); ++k) {
    // The field paragraph and 40 entries come first, so heading k is block 41 + k. Offset 1 is
    // just behind the break and thus on the heading's page; offset 0 would still be before the
    // break.
    const auto place = layout->caret_on(doc::Pos::body(static_cast<uint32_t>(41 + k), 1), 0);
    ASSERT_TRUE(place);
    // Layout pages count from 0, printed numbers from 1.
    EXPECT_EQ(got[k], "TOC1:Chapter " + std::to_string(k + 1) + "\t" + std::to_string(place->page + 1));
  }
}

}  // namespace
}  // namespace brivel::engine
