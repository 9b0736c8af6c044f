// Cross-references: their targets, the "_Ref" bookmarks they put around
// headings and captions, and the fields they insert.

#include "citations_support.h"

#include "engine/cmd/citations/citations.h"

namespace brivel::engine {
namespace {

using namespace cit_test;
namespace cit = cmd::citations;

// Lists the targets a cross-reference can have, inserts references and reads back the fields and
// the bookmarks with their offsets. A reference to a heading or caption first puts a start and an
// end marker into the target's paragraph, or reuses a matching pair, and then inserts a field that
// names the bookmark. Each marker or field takes three offsets, which explains the expected
// positions: "Figure 1: chart" has 15 characters and starts behind a marker, so its end marker is
// at 18. This helper writes a start marker straight into a paragraph, without a command, an undo
// step or an end marker.
void add_bookmark(Session& s, uint32_t block, uint64_t off, const std::string& name) {
  doc::Paragraph& para = *MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(block)));
  MUST(para.insert_object(off, doc::obj::BookmarkStart{name}, doc::CharPropsRef()));
}

TEST(CrossReferences, ListingsByKind) {
  Session s = session_of({{"Intro", "Heading1"},
                          {"  Scope  ", "Heading2"},
                          {"   ", "Heading1"},
                          {"Body", ""},
                          {"Figures overall", "Caption"},
                          {"figure lower", "Caption"},
                          {"Figure 1: chart", "Caption"},
                          {"Figure 2: styled", "caption"},
                          {"Table 1: sums", "Caption"},
                          {"Equation 1", "Caption"}});
  add_bookmark(s, 3, 0, "mine");
  add_bookmark(s, 0, 0, "_Toc000000001");
  // Without a usable target the command lists: an unknown kind lists the headings, and a target
  // that is not text counts as none. Names are trimmed and the blank heading is left out. Captions
  // match by prefix and exact case, so "Figures overall" counts as a figure but "figure lower"
  // does not, and neither does a paragraph styled "caption".
  const struct {
    std::string_view params;
    std::string_view want;
  } cases[] = {
      {"{}", R"(["Intro","Scope"])"},
      {R"({"to": "footnote"})", R"(["Intro","Scope"])"},
      {R"({"to": 5})", R"(["Intro","Scope"])"},
      {R"({"to": "figure"})", R"(["Figures overall","Figure 1: chart"])"},
      {R"({"to": "table"})", R"(["Table 1: sums"])"},
      {R"({"to": "equation"})", R"(["Equation 1"])"},
      {R"({"to": "bookmark"})", R"(["_Toc000000001","mine"])"},
      {R"({"to": "bookmark", "target": 3})", R"(["_Toc000000001","mine"])"},
  };
  for (const auto& c : cases) {
    const std::string before = doc_json(s);
    EXPECT_EQ(outcome(s, "insert.crossReference", c.params), c.want) << c.params;
    // A listing must not put any markers into its targets.
    EXPECT_EQ(doc_json(s), before);
  }
  EXPECT_TRUE(s.undo_stack.empty());
  // With a target the unknown kind is no longer read as heading; it is searched under its own name
  // and fails.
  EXPECT_EQ(outcome(s, "insert.crossReference", R"({"to": "footnote", "target": "Nope"})"),
            "bad parameters: no footnote `Nope`");
  EXPECT_EQ(outcome(s, "insert.crossReference", R"({"target": "intro"})"), "bad parameters: no heading `intro`");
}

TEST(CrossReferences, HeadingsByResolvedOutlineLevel) {
  Session s = session_of({{"Styled", "Heading3"}, {"Own level", ""}, {"Plain", ""}});
  // The level is set on the paragraph itself, which has no heading style. It is listed like the
  // styled one, so what counts is the level after the style and the paragraph's own settings are
  // combined.
  s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(1)).value()->props.make_mut().outline_level = 8;
  EXPECT_EQ(outcome(s, "insert.crossReference"), R"(["Styled","Own level"])");
}

TEST(CrossReferences, TextReferencesShareOneBookmark) {
  Session s = session_of({{"Figure 1: chart", "Caption"}, {"See ", ""}});
  ok(s, "caret.docEnd");
  // The target is the start of a caption, but the reference shows the caption's whole text.
  EXPECT_EQ(outcome(s, "insert.crossReference", R"({"to": "figure", "target": "Figure 1"})"),
            R"({"inserted":"Figure 1: chart"})");
  EXPECT_EQ(bookmarks_of(body_para(s, 0)), "0:[_Ref000000001 18:_Ref000000001]");
  // A shorter prefix finds the same caption, whose bookmark already covers the wanted text, so
  // nothing is added to it.
  ok(s, "insert.crossReference", R"({"to": "figure", "target": "Fig"})");
  EXPECT_EQ(bookmarks_of(body_para(s, 0)), "0:[_Ref000000001 18:_Ref000000001]");
  EXPECT_EQ(fields_of(body_para(s, 1)),
            "REF _Ref000000001 \\h=Figure 1: chart | REF _Ref000000001 \\h=Figure 1: chart");
  // A number reference ends its bookmark before the ":", so it makes a
  // second one; asked again, it reuses that.
  EXPECT_EQ(outcome(s, "insert.crossReference", R"({"to": "figure", "target": "Figure", "show": "number"})"),
            R"({"inserted":"Figure 1"})");
  // The new pair starts at 0 and moves the old start to 3. "Figure 1" then runs from 6 to 14,
  // where the new end goes, and the old end moves from 18 to 24.
  EXPECT_EQ(bookmarks_of(body_para(s, 0)),
            "0:[_Ref000000002 3:[_Ref000000001 14:_Ref000000002] 24:_Ref000000001]");
  ok(s, "insert.crossReference", R"({"to": "figure", "target": "Figure", "show": "number"})");
  EXPECT_EQ(bookmarks_of(body_para(s, 0)),
            "0:[_Ref000000002 3:[_Ref000000001 14:_Ref000000002] 24:_Ref000000001]");
  const doc::Paragraph& see = body_para(s, 1);
  EXPECT_EQ(see.plain_text(), "See Figure 1: chartFigure 1: chartFigure 1Figure 1");
  EXPECT_EQ(s.sel.focus, doc::Pos::body(1, see.text.size()));
}

TEST(CrossReferences, NewBookmarksNumberAboveEveryRefBookmark) {
  Session s = session_of({{"Intro", "Heading1"}, {"old", ""}});
  // The largest number here is 12. Had the 99 after the x or the 900 under another prefix counted,
  // the new bookmark would be numbered far above 13.
  for (const char* name : {"_Ref000000007", "_Ref12", "_Ref", "_Refx99", "_Ref-50", "_Toc000000900", "_Ref+3"}) {
    add_bookmark(s, 1, 0, name);
  }
  ok(s, "caret.docEnd");
  ok(s, "insert.crossReference", R"({"target": "Intro"})");
  // The number is filled up with zeros to nine digits. The heading's five letters run from 3 to 8.
  EXPECT_EQ(bookmarks_of(body_para(s, 0)), "0:[_Ref000000013 8:_Ref000000013]");
  // The largest number stays the largest.
  s = session_of({{"Intro", "Heading1"}, {"old", ""}});
  // This is the largest value of a uint64_t; adding one would wrap around to 0.
  add_bookmark(s, 1, 0, "_Ref18446744073709551615");
  ok(s, "caret.docEnd");
  ok(s, "insert.crossReference", R"({"target": "Intro"})");
  EXPECT_EQ(bookmarks_of(body_para(s, 0)), "0:[_Ref18446744073709551615 8:_Ref18446744073709551615]");
}

TEST(CrossReferences, ShowsOfAReference) {
  // Only the page has its own instruction, PAGEREF. Number, above or below and text share the same
  // REF, so they differ in the shown text alone. An unknown `show` is treated as text.
  const struct {
    std::string_view show;
    std::string_view instr;
    std::string_view inserted;
  } cases[] = {
      {"page", "PAGEREF _Ref000000001 \\h", "4"},
      {"number", "REF _Ref000000001 \\h", "Chapter 2"},
      {"aboveBelow", "REF _Ref000000001 \\h", "above"},
      {"text", "REF _Ref000000001 \\h", "Chapter 2:  Methods @4"},
      {"other", "REF _Ref000000001 \\h", "Chapter 2:  Methods @4"},
  };
  for (const auto& c : cases) {
    // "@4" puts the heading on page 4, stored as index 3, and the reference has to show 4 again.
    Session s = named_pages_session({{"Chapter 2:  Methods @4", "Heading1"}, {"See ", ""}});
    ok(s, "caret.docEnd");
    const std::string params = R"({"target": "Chapter", "show": ")" + std::string(c.show) + "\"}";
    EXPECT_EQ(outcome(s, "insert.crossReference", params), R"({"inserted":")" + std::string(c.inserted) + "\"}")
        << c.show;
    EXPECT_EQ(fields_of(body_para(s, 1)), std::string(c.instr) + "=" + std::string(c.inserted)) << c.show;
  }
  // Without a page for the target the page is 1.
  Session s = session_of({{"Chapter", "Heading1"}, {"See ", ""}});
  ok(s, "caret.docEnd");
  EXPECT_EQ(outcome(s, "insert.crossReference", R"({"target": "Chapter", "show": "page"})"), R"({"inserted":"1"})");
}

TEST(CrossReferences, AboveOrBelowTheCaret) {
  // The caret starts in the first paragraph, before the heading, so the target lies below it.
  Session s = session_of({{"See ", ""}, {"Intro", "Heading1"}});
  EXPECT_EQ(outcome(s, "insert.crossReference", R"({"target": "Intro", "show": "aboveBelow"})"),
            R"({"inserted":"below"})");
  // At the target's own position: below.
  s = session_of({{"Intro", "Heading1"}});
  EXPECT_EQ(outcome(s, "insert.crossReference", R"({"target": "Intro", "show": "aboveBelow"})"),
            R"({"inserted":"below"})");
  EXPECT_EQ(body_para(s, 0).plain_text(), "belowIntro");
  // The field went in at 0, before the start marker. The marker is therefore at 3, the text runs
  // from 6 to 11 and the end marker follows.
  EXPECT_EQ(bookmarks_of(body_para(s, 0)), "3:[_Ref000000001 11:_Ref000000001]");
}

TEST(CrossReferences, InsertedInTheTargetParagraphItself) {
  // The caret's offset is from before the markers go in, so it has to move with them. The cut is
  // where the end marker goes: 11 for the whole text, 6 for the number "Chap 1". A caret at 5
  // moves by one marker to 8; one at 9, past the number's cut, moves by two to 15.
  const struct {
    uint64_t caret;
    std::string_view show;
    uint64_t field_at;
  } cases[] = {
      {5, "text", 8},     // before the cut: after the new start marker
      {0, "text", 0},     // offset 0 stays 0
      {11, "text", 17},   // at the cut: after both markers
      {3, "number", 6},   // before the ":" of a number reference
      {9, "number", 15},  // after its ":"
  };
  for (const auto& c : cases) {
    Session s = session_of({{"Chap 1: Far", "Heading1"}});
    s.sel = Selection::caret(doc::Pos::body(0, c.caret));
    ok(s, "insert.crossReference", R"({"target": "Chap", "show": ")" + std::string(c.show) + "\"}");
    const doc::Paragraph& p = body_para(s, 0);
    const auto at = p.object_offsets();
    // Without this flag a paragraph with no field at all would pass, as the loop would then check
    // nothing.
    bool found = false;
    for (size_t k = 0; k < at.size(); ++k) {
      if (p.objects[k].as<doc::obj::Field>()) {
        EXPECT_EQ(at[k], c.field_at) << c.caret << " " << c.show;
        found = true;
      }
    }
    EXPECT_TRUE(found);
  }
}

TEST(CrossReferences, BookmarkReferences) {
  Session s = session_of({{"The quick fox", ""}, {"See ", ""}});
  {
    doc::Paragraph& para = *MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(0)));
    // The end goes in first. Were the start inserted at 4 before it, the end would have to go to
    // 12 instead of 9.
    MUST(para.insert_object(9, doc::obj::BookmarkEnd{"animal"}, doc::CharPropsRef()));
    MUST(para.insert_object(4, doc::obj::BookmarkStart{"animal"}, doc::CharPropsRef()));
  }
  add_bookmark(s, 0, 0, "empty");
  ok(s, "caret.docEnd");
  // Bookmarks are found by prefix too, and the reference shows the text between the two markers,
  // offsets 4 to 9.
  EXPECT_EQ(outcome(s, "insert.crossReference", R"({"to": "bookmark", "target": "ani"})"),
            R"({"inserted":"quick"})");
  EXPECT_EQ(outcome(s, "insert.crossReference", R"({"to": "bookmark", "target": "animal", "show": "page"})"),
            R"({"inserted":"1"})");
  EXPECT_EQ(fields_of(body_para(s, 1)), "REF animal \\h=quick | PAGEREF animal \\h=1");
  // No markers are added for a bookmark.
  EXPECT_EQ(bookmarks_of(body_para(s, 0)), "0:[empty 7:[animal 15:animal]");
}

TEST(CrossReferences, TheSelectionIsReplaced) {
  Session s = session_of({{"Intro", "Heading1"}, {"See XYZ here", ""}});
  // Offsets 4 to 7 are exactly "XYZ", so the spaces on both sides remain.
  cmd_test::select(s, 1, 4, 1, 7);
  ok(s, "insert.crossReference", R"({"target": "Intro"})");
  EXPECT_EQ(body_para(s, 1).plain_text(), "See Intro here");
  // A target removed with the selection is gone.
  s = session_of({{"Intro", "Heading1"}, {"x", ""}});
  // Selects everything, the heading included. The target is looked up after the selection is
  // removed, so it can't be found any more.
  cmd_test::select(s, 0, 0, 1, 1);
  EXPECT_EQ(outcome(s, "insert.crossReference", R"({"target": "Intro"})"), "bad parameters: no heading `Intro`");
  // The failed command also takes back the removal, so both paragraphs are there again.
  EXPECT_EQ(outline_of(s), (std::vector<std::string>{"Heading1:Intro", ":x"}));
}

}  // namespace
}  // namespace brivel::engine
