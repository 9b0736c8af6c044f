// Generated lists: bibliographies, tables of captions and of authorities,
// their entry paragraphs and the refresh of citation results.

#include "citations_support.h"

#include "doc/table/table.h"
#include "engine/cmd/citations/citations.h"

namespace brivel::engine {
namespace {

using namespace cit_test;
namespace cit = cmd::citations;

const doc::TabStop ENTRY_TAB{467.5f, doc::TabAlign::Right, doc::TabLeader::Dot};

// An update with no list field in the document still succeeds and still has an effect: it adds the
// entry style, so it counts as a change although no paragraph differs.
TEST(GeneratedLists, WithoutListsOnlyTheStyleIsAdded) {
  Session s = session_of({{"Plain", ""}});
  ASSERT_EQ(s.doc.styles->get("ListEntry"), nullptr);
  const uint64_t changes = s.changes;
  const auto before = outline_of(s);
  ASSERT_TRUE(cit::update_generated(s));
  EXPECT_EQ(outline_of(s), before);
  // Exactly one change is counted, however little the update did. The style is the only difference
  // here, so the count and the dirty flag must not depend on the outline.
  EXPECT_EQ(s.changes, changes + 1);
  EXPECT_TRUE(s.dirty);
  const doc::Style* style = s.doc.styles->get("ListEntry");
  ASSERT_NE(style, nullptr);
  doc::Style want;
  want.id = "ListEntry";
  want.name = "List Entry";
  want.kind = doc::StyleKind::Paragraph;
  want.based_on = "Normal";
  want.para.space_after = 4;
  want.hidden = true;
  // The whole style is compared, so any property the update sets beyond those listed above fails
  // here as well.
  EXPECT_EQ(*style, want);
  // A style the document has already is kept as it is.
  s.doc.styles.make_mut().upsert([] {
    // The id is what the update looks for. This style shares only the id with the built-in one, so
    // a changed name afterwards would show that it had been overwritten.
    doc::Style mine;
    mine.id = "ListEntry";
    mine.name = "Mine";
    return mine;
  }());
  ASSERT_TRUE(cit::update_generated(s));
  EXPECT_EQ(s.doc.styles->get("ListEntry")->name, "Mine");
}

// The update replaces the unbroken run of ListEntry paragraphs right after the field's paragraph.
// "hand" has no such style and ends the run, so "kept" survives although it is styled as an entry.
TEST(GeneratedLists, BibliographyEntriesReplaceOnlyTheirRun) {
  Session s = session_of({{"Text", ""}, {"", ""}, {"old", "ListEntry"}, {"old", "ListEntry"}, {"hand", ""},
                          {"kept", "ListEntry"}});
  // b is cited before a, and Abel also sorts before Young, so citation order and author order
  // agree here and both put b first. Source c is never cited and gets no entry while others are
  // cited.
  add_field(s, 0, "CITATION b");
  add_field(s, 0, "CITATION a");
  // The leading space is part of the case: the field must be recognised with white space before
  // its name.
  add_field(s, 1, " BIBLIOGRAPHY");
  s.doc.sources = {source("a", "Young, Ann", "2001", "Zeta"), source("b", "Abel, Al", "2002", "Alpha"),
                   source("c", "Cole, Cy", "2003", "Uncited")};
  ASSERT_TRUE(cit::update_generated(s));
  // Outline strings read style, colon, text. The list's own paragraph shows as ":" because its
  // field adds nothing to the outline.
  EXPECT_EQ(outline_from(s, 1), (std::vector<std::string>{":", "ListEntry:Abel, A. (2002). Alpha.",
                                                          "ListEntry:Young, A. (2001). Zeta.", ":hand",
                                                          "ListEntry:kept"}));
  const doc::Paragraph& entry = body_para(s, 2);
  // The two indents cancel on the first line: it starts at 36 - 36 = 0 pt, and the following lines
  // start at 36 pt.
  EXPECT_EQ(entry.props->indent_left, 36.0f);
  EXPECT_EQ(entry.props->indent_first, -36.0f);
  EXPECT_EQ(entry.props->tabs, std::nullopt);
  ASSERT_EQ(entry.runs.size(), 1u);
  EXPECT_EQ(*entry.runs[0].props, doc::CharProps{});

  // Numeric styles number their entries, without hanging indents; a second
  // update gives the same paragraphs.
  s.citation_style = "IEEE";
  ASSERT_TRUE(cit::update_generated(s));
  ASSERT_TRUE(cit::update_generated(s));
  EXPECT_EQ(outline_from(s, 1), (std::vector<std::string>{":", "ListEntry:[1] A. Abel, “Alpha,” 2002.",
                                                          "ListEntry:[2] A. Young, “Zeta,” 2001.", ":hand",
                                                          "ListEntry:kept"}));
  // The indents must be unset, not zero. These paragraphs stand where the APA entries stood, so a
  // value here would mean that the old properties were carried over.
  EXPECT_EQ(body_para(s, 2).props->indent_left, std::nullopt);
  EXPECT_EQ(body_para(s, 2).props->indent_first, std::nullopt);
}

// The document cites nothing, yet an entry is expected: with no citation at all the uncited source
// is listed, unlike source c in the test above, which is left out because others are cited.
TEST(GeneratedLists, HangingIndentsByForm) {
  const struct {
    std::string_view style;
    bool hanging;
  } cases[] = {{"APA", true}, {"MLA", true}, {"Turabian", true}, {"GB/T 7714", false}, {"SIST02", false}};
  for (const auto& c : cases) {
    // A new session for each style keeps the indents of one case from reaching the next.
    Session s = session_of({{"", ""}});
    add_field(s, 0, "BIBLIOGRAPHY");
    s.doc.sources = {source("a", "Young, Ann", "2001", "Zeta")};
    s.citation_style = std::string(c.style);
    ASSERT_TRUE(cit::update_generated(s));
    EXPECT_EQ(body_para(s, 1).props->indent_left.has_value(), c.hanging) << c.style;
  }
}

// The only BIBLIOGRAPHY field sits in a table cell. A source is present, so a field in a top-level
// paragraph would produce an entry, and the missing entry shows that cells are not searched.
TEST(GeneratedLists, ListsOnlyInTopLevelBodyParagraphs) {
  Session s = session_of({{"", ""}});
  s.doc.sources = {source("a", "Young, Ann", "2001", "Zeta")};
  doc::Paragraph inner = doc::Paragraph::with_text("in a cell", doc::CharProps{});
  MUST(inner.insert_object(0, doc::obj::Field{"BIBLIOGRAPHY", "", false, false}, doc::CharPropsRef()));
  doc::Table table;
  table.rows.resize(1);
  table.rows[0].cells.resize(1);
  table.rows[0].cells[0].blocks.push_back(doc::para_block(std::move(inner)));
  // The table goes in front, which makes it block 0 and moves the empty paragraph to block 1.
  s.doc.body.insert(s.doc.body.begin(), doc::make_block(doc::Block(std::move(table))));
  ASSERT_TRUE(cit::update_generated(s));
  EXPECT_EQ(outline_of(s), (std::vector<std::string>{"[table]", ":"}));
  // The outline shows a table only as "[table]", so the cell is checked on its own for entries
  // added inside it.
  EXPECT_EQ(s.doc.table(doc::StoryRef::body(), doc::Path::top(0))->rows[0].cells[0].blocks.size(), 1u);
}

TEST(GeneratedLists, TablesOfCaptionsByLabel) {
  // The number after @ names the page a paragraph falls on. A caption counts when its style is
  // exactly "Caption" and its text begins with the label, case included. No number is needed after
  // the label, so "Figures overall" matches "Figure", while "figure 4" matches only the empty
  // label.
  const std::vector<Para> paras = {
      {"", ""},
      {"Figure 1: chart @2", "Caption"},
      {"Table 1: sums @3", "Caption"},
      {"Figures overall @4", "Caption"},
      {"Figure 2: lower-case style @5", "caption"},
      {"Figure 3: not a caption @6", ""},
      {"figure 4: lower-case label @7", "Caption"},
  };
  const struct {
    std::string instr;
    std::vector<std::string> want;
  } cases[] = {
      {R"(TOC \c "Figure")", {"Figure 1: chart @2\t2", "Figures overall @4\t4"}},
      {R"(TOC \c "Table")", {"Table 1: sums @3\t3"}},
      {R"(TOC \c)", {"Figure 1: chart @2\t2", "Figures overall @4\t4"}},  // no quote: figures
      {R"(TOC \c "")",
       {"Figure 1: chart @2\t2", "Table 1: sums @3\t3", "Figures overall @4\t4",
        "figure 4: lower-case label @7\t7"}},
      {R"(TOC \c "Equation)", {}},
  };
  for (const auto& c : cases) {
    Session s = named_pages_session(paras);
    add_field(s, 0, c.instr);
    ASSERT_TRUE(cit::update_generated(s));
    std::vector<std::string> got;
    // Entries are read from behind the field up to the first paragraph of another style. With no
    // match the first caption follows the field directly, so the loop ends at once and the list
    // stays empty.
    for (size_t k = 1; k < s.doc.body.size() && body_para(s, k).props->style == std::optional<std::string>("ListEntry");
         ++k) {
      got.push_back(body_para(s, k).text);
      EXPECT_EQ(body_para(s, k).props->tabs, std::optional(std::vector<doc::TabStop>{ENTRY_TAB})) << c.instr;
      EXPECT_EQ(body_para(s, k).props->indent_left, std::nullopt) << c.instr;
    }
    EXPECT_EQ(got, c.want) << c.instr;
  }
}

TEST(GeneratedLists, CaptionPagesComeFromTheDocumentWithoutTheOldEntries) {
  // Old entries name pages of their own: were they still there, the
  // caption would be found on the page the last of them names.
  Session s = named_pages_session({{"", ""}, {"stale @9", "ListEntry"}, {"Figure 1 @3", "Caption"}});
  add_field(s, 0, R"(TOC \c "Figure")");
  (void)s.layout();
  // A layout that includes the stale entry exists by now. Page 3 can only come from laying the
  // document out again after that entry is gone.
  ASSERT_TRUE(cit::update_generated(s));
  EXPECT_EQ(outline_of(s), (std::vector<std::string>{":", "ListEntry:Figure 1 @3\t3", "Caption:Figure 1 @3"}));
}

// A table of figures before its figures moves them by its own length: each
// entry still names the page its caption shows on once the table is there.
TEST(GeneratedLists, EntriesNameThePagesWithTheListInPlace) {
  // Paragraph 0 holds the list. Every figure adds a page break and a caption, so caption n starts
  // at index 2n, on page n + 1 as long as the list is empty.
  std::vector<Para> paras = {{"", ""}};
  constexpr int FIGURES = 70;
  for (int n = 1; n <= FIGURES; ++n) {
    paras.push_back({"\f", ""});
    paras.push_back({"Figure " + std::to_string(n), "Caption"});
  }
  Session s = session_of(paras, true);
  add_field(s, 0, R"(TOC \c "Figure")");
  ASSERT_TRUE(cit::update_generated(s));
  ASSERT_TRUE(body_para(s, FIGURES).text.starts_with("Figure 70\t"));
  // The table takes more than one page: the last figure is not on page 71.
  const uint32_t last = cit::page_of(s, doc::Pos::body(static_cast<uint32_t>(2 * FIGURES + FIGURES), 0));
  // Without the list, figure 70 would be on page 71. A greater number proves that the list moved
  // the captions, so the loop below tests pages measured with the list in place.
  EXPECT_GT(last, 71u);
  for (int n = 1; n <= FIGURES; ++n) {
    const doc::Paragraph& entry = body_para(s, static_cast<size_t>(n));
    // The 70 entries push caption n from index 2n to 70 + 2n: figure 1 is now paragraph 72, after
    // the field, the entries and its page break.
    const uint32_t page = cit::page_of(s, doc::Pos::body(static_cast<uint32_t>(FIGURES + 2 * n), 0));
    EXPECT_EQ(entry.text, "Figure " + std::to_string(n) + "\t" + std::to_string(page)) << n;
  }
}

// Authorities with the same text share one entry, and entries are sorted by text, so the empty one
// comes first. Pages stay in document order without repeats: Roe is marked on pages 5, 3 and 3,
// which gives "5, 3".
TEST(GeneratedLists, TableOfAuthoritiesGroupsByText) {
  Session s = named_pages_session({{"", ""}, {"first @5", ""}, {"second @3", ""}, {"third @3", ""}, {"none", ""}});
  add_field(s, 0, "TOA");
  add_field(s, 1, R"(TA \l "Roe v. Wade")");
  add_field(s, 2, R"(TA \l "Roe v. Wade")");
  add_field(s, 2, R"(TA \l "Brown v. Board)");   // unclosed: to the end
  add_field(s, 3, R"(TA \l "Brown v. Board")");
  // The first quoted text names the entry. The second one, after \s, changes nothing, and neither
  // do the leading spaces.
  add_field(s, 3, R"(  TA \l "Roe v. Wade" \s "Roe")");
  add_field(s, 4, "TA");                            // no quote: the empty entry
  ASSERT_TRUE(cit::update_generated(s));
  EXPECT_EQ(outline_from(s, 1), (std::vector<std::string>{"ListEntry:\t1", "ListEntry:Brown v. Board\t3",
                                                          "ListEntry:Roe v. Wade\t5, 3", ":first @5",
                                                          ":second @3", ":third @3", ":none"}));
  EXPECT_EQ(body_para(s, 2).props->tabs, std::optional(std::vector<doc::TabStop>{ENTRY_TAB}));
}

TEST(GeneratedLists, TheTabFollowsTheTextWidth) {
  Session s = named_pages_session({{"", ""}, {"Figure 1 @1", "Caption"}});
  add_field(s, 0, R"(TOC \c "Figure")");
  // The text width is 400 - 50 - 30 - 20 = 300 pt, so the gutter counts like a margin, and the tab
  // stands at 299.5.
  s.doc.last_section.page_w = 400;
  s.doc.last_section.margin_left = 50;
  s.doc.last_section.margin_right = 30;
  s.doc.last_section.gutter = 20;
  ASSERT_TRUE(cit::update_generated(s));
  EXPECT_EQ(body_para(s, 1).props->tabs->at(0).pos, 299.5f);
  // Now 100 - 50 - 30 - 20 leaves 0 pt. The width is held at 18 pt, which keeps the tab positive
  // at 17.5.
  s.doc.last_section.page_w = 100;  // narrower than the margins: 18 pt
  ASSERT_TRUE(cit::update_generated(s));
  EXPECT_EQ(body_para(s, 1).props->tabs->at(0).pos, 17.5f);
}

// The caret after "Hello" cuts the paragraph in two, and the list goes between the halves. The
// space stays with " world".
TEST(GeneratedLists, BibliographySplitsTheCaretParagraph) {
  Session s = session_of({{"Hello world", ""}});
  s.doc.sources = {source("a", "Young, Ann", "2001", "Zeta")};
  s.sel = Selection::caret(doc::Pos::body(0, 5));
  ASSERT_TRUE(cit::generated_list(s, "BIBLIOGRAPHY", "References"));
  EXPECT_EQ(outline_of(s), (std::vector<std::string>{":Hello", "Heading1:References",
                                                     "ListEntry:Young, A. (2001). Zeta.", ": world"}));
  EXPECT_EQ(fields_of(body_para(s, 1)), "BIBLIOGRAPHY=");
  // The title comes first in the paragraph, ahead of whatever stands for the field in its text.
  EXPECT_EQ(body_para(s, 1).text.substr(0, 10), "References");
  EXPECT_NE(s.doc.styles->get("Heading1"), nullptr);

  // In an empty paragraph the list goes before it; without a title the
  // list paragraph holds only its field.
  s = session_of({{"Text", ""}, {"", ""}});
  s.sel = Selection::caret(doc::Pos::body(1, 0));
  ASSERT_TRUE(cit::generated_list(s, "TOA", ""));
  EXPECT_EQ(outline_of(s), (std::vector<std::string>{":Text", ":", ":"}));
  EXPECT_EQ(fields_of(body_para(s, 1)), "TOA=");
  // The caret's paragraph stays empty: the field went into a new paragraph before it, not into
  // this one.
  EXPECT_EQ(body_para(s, 2).objects.size(), 0u);
}

// Numbers follow the first citation of each source: b gets 1, the unknown zz takes none and keeps
// its result, a gets 2, and the second b repeats 1. Field names are case-sensitive, so "citation
// a" is left alone.
TEST(GeneratedLists, RefreshWritesEachCitationItsNumber) {
  Session s = session_of({{"One ", ""}, {"Two ", ""}});
  add_field(s, 0, "CITATION b", "old");
  add_field(s, 0, "CITATION zz", "unknown stays");
  // The page given by \p shows only in styles that have a page form: IEEE writes just [2], APA
  // adds "p. 7".
  add_field(s, 1, "CITATION a \\p 7", "old");
  add_field(s, 1, "CITATION b", "old");
  add_field(s, 1, "citation a", "not a citation");
  s.doc.sources = {source("a", "Young, Ann", "2001", "Zeta"), source("b", "Abel, Al", "2002", "Alpha")};
  s.citation_style = "IEEE";
  ASSERT_TRUE(cit::refresh_citations(s));
  EXPECT_EQ(fields_of(body_para(s, 0)), "CITATION b=[1] | CITATION zz=unknown stays");
  EXPECT_EQ(fields_of(body_para(s, 1)), "CITATION a \\p 7=[2] | CITATION b=[1] | citation a=not a citation");
  s.citation_style = "APA";
  ASSERT_TRUE(cit::refresh_citations(s));
  EXPECT_EQ(fields_of(body_para(s, 1)), "CITATION a \\p 7=(Young, 2001, p. 7) | CITATION b=(Abel, 2002) | "
                                        "citation a=not a citation");
  // Unchanged results leave the paragraph shared with the snapshot.
  const doc::Document before = s.doc;
  ASSERT_TRUE(cit::refresh_citations(s));
  // Addresses are compared, not contents: a paragraph rewritten with equal text would have been
  // copied away from the snapshot and would fail.
  EXPECT_EQ(&*s.doc.body[1], &*before.body[1]);
}

}  // namespace
}  // namespace brivel::engine
