// The table of contents commands: inserting, replacing, updating and
// removing the table, and Add Text.

#include "engine/cmd/references/references.h"
#include "references_support.h"

#include "doc/table/table.h"

namespace brivel::engine {
namespace {

using namespace refs_test;

// Block 0 is unstyled and has room for a caret inside it; blocks 1 and 2 are headings within the
// default range 1-3, so each gives one entry.
std::vector<Para> headings() { return {{"ABCD", ""}, {"One", "Heading1"}, {"Two", "Heading2"}}; }

// The caret at offset 2 cuts "ABCD" into "AB" and "CD", and the whole table goes between the
// halves. Afterwards the title is block 1, the entries are blocks 2 and 3, and the headings have
// moved on to blocks 5 and 6.
TEST(TocCommands, InsertSplitsTheParagraphAtTheCaret) {
  Session s = session_of(headings(), true);
  cmd_test::select(s, 0, 2, 0, 2);
  ok(s, "references.toc");
  EXPECT_EQ(outline_of(s), (std::vector<std::string>{":AB", "TOCHeading:Contents", "TOC1:One\t1", "TOC2:Two\t1",
                                                      ":CD", "Heading1:One", "Heading2:Two"}));
  // The trailing "=" means the field's result is empty: the entries are paragraphs of their own
  // after the field paragraph, not text held in the field.
  EXPECT_EQ(fields_of(body_para(s, 1)), R"(TOC \o "1-3" \h \z \u=)");
  // The field's anchor follows the title text in the same paragraph, so the title paragraph is
  // also the one that marks the table.
  EXPECT_EQ(body_para(s, 1).text, "Contents" + std::string(doc::OBJECT_ANCHOR));
  EXPECT_EQ(body_para(s, 2).props->tabs->back().leader, doc::TabLeader::Dot);
}

// An empty paragraph is not split, so only one empty paragraph is left, after the entries. With an
// empty title the first paragraph must still be written, since it carries the field.
TEST(TocCommands, AnEmptyParagraphAtTheCaretStaysAfterTheTable) {
  Session s = session_of({{"", ""}, {"One", "Heading1"}}, true);
  ok(s, "references.toc", R"({"title": "", "tabLeader": "hyphen", "hyperlinks": false})");
  EXPECT_EQ(outline_of(s), (std::vector<std::string>{"TOCHeading:", "TOC1:One\t1", ":", "Heading1:One"}));
  EXPECT_EQ(body_para(s, 0).text, std::string(doc::OBJECT_ANCHOR));
  EXPECT_EQ(body_para(s, 1).props->tabs->back().leader, doc::TabLeader::Hyphen);
  EXPECT_EQ(body_para(s, 1).runs[0].props->link, std::nullopt);
}

TEST(TocCommands, EmptyParametersUpdateAndOthersReplace) {
  Session s = session_of({{"", ""}, {"One", "Heading1"}, {"Two", "Heading2"}}, true);
  // The new table goes ahead of the empty paragraph, so its field paragraph is block 0 from here
  // on.
  ok(s, "references.toc", R"({"tabLeader": "underscore"})");
  ASSERT_EQ(outline_of(s)[0], "TOCHeading:Contents");
  // A new heading, then {}: updated in place, the underscore kept.
  MUST(s.doc.insert_block(doc::StoryRef::body(), doc::Path::top(static_cast<uint32_t>(s.doc.body.size())),
                          doc::Block(make_para({"Three", "Heading1"}))));
  // An empty object, an array and a bare number all count as no parameters. Each pass runs on the
  // result of the one before, so this also shows that repeated updates add no second table.
  for (std::string_view p : {"{}", "[]", "7"}) {
    ok(s, "references.toc", p);
    EXPECT_EQ(outline_of(s), (std::vector<std::string>{"TOCHeading:Contents", "TOC1:One\t1", "TOC2:Two\t1",
                                                        "TOC1:Three\t1", ":", "Heading1:One", "Heading2:Two",
                                                        "Heading1:Three"}))
        << p;
    EXPECT_EQ(body_para(s, 1).props->tabs->back().leader, doc::TabLeader::Underscore) << p;
  }
  // A non-empty object replaces the table where its field paragraph stood,
  // wherever the caret is.
  s.sel = Selection::caret(doc::Pos::body(6, 1));
  // Block 6 is the heading "Two", yet the table is rebuilt at block 0 and no second one appears at
  // the caret. With one level, "Two" loses its entry.
  ok(s, "references.toc", R"({"levels": 1, "title": "Inhalt"})");
  EXPECT_EQ(outline_of(s), (std::vector<std::string>{"TOCHeading:Inhalt", "TOC1:One\t1", "TOC1:Three\t1", ":",
                                                      "Heading1:One", "Heading2:Two", "Heading1:Three"}));
  EXPECT_EQ(fields_of(body_para(s, 0)), R"(TOC \o "1-1" \h \z \u=)");
  // Replacing starts from the defaults and the given parameters, so the underscore of the old
  // table is not carried over. The next call likewise brings the title back to "Contents".
  EXPECT_EQ(body_para(s, 1).props->tabs->back().leader, doc::TabLeader::Dot);
  ok(s, "references.toc", R"({"levels": 2})");
  EXPECT_EQ(outline_of(s), (std::vector<std::string>{"TOCHeading:Contents", "TOC1:One\t1", "TOC2:Two\t1",
                                                      "TOC1:Three\t1", ":", "Heading1:One", "Heading2:Two",
                                                      "Heading1:Three"}));
  EXPECT_EQ(fields_of(body_para(s, 0)), R"(TOC \o "1-2" \h \z \u=)");
}

TEST(TocCommands, ATableOfContentsGoesInTheMainTextOnly) {
  Session s = session_of({{"One", "Heading1"}}, true);
  doc::Table table;
  table.rows.resize(1);
  table.rows[0].cells.resize(1);
  table.rows[0].cells[0].blocks.push_back(doc::para_block(make_para({"cell", ""})));
  s.doc.body.push_back(doc::make_block(doc::Block(std::move(table))));
  s.doc.ensure_nonempty();
  // The path leads through block 1, row 0 and cell 0 to the cell's first paragraph, with "el" of
  // "cell" selected.
  s.sel = Selection{doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 1},
                    doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 3}};
  // The refusal must come before any edit: the written document is compared whole, so even a split
  // paragraph left behind would show.
  const std::string before = doc_json(s);
  EXPECT_EQ(outcome(s, "references.toc"), "a table of contents goes in the main text");
  EXPECT_EQ(doc_json(s), before);
}

TEST(TocCommands, UpdateAndRemove) {
  Session s = session_of(headings(), true);
  const std::string before = doc_json(s);
  // Without a table both commands succeed, leave the document alone and return the unmoved
  // selection rather than an error.
  for (std::string_view id : {"references.updateToc", "references.removeToc"}) {
    EXPECT_EQ(outcome(s, id), R"({"anchor":{"off":0,"path":[0],"story":"body"},"focus":{"off":0,"path":[0],"story":"body"}})")
        << id;
    EXPECT_EQ(doc_json(s), before) << id;
  }
  ok(s, "references.toc");
  ok(s, "references.removeToc");
  // The caret at the start of "ABCD" split it there, and the empty first
  // half stays.
  EXPECT_EQ(outline_of(s), (std::vector<std::string>{":", ":ABCD", "Heading1:One", "Heading2:Two"}));
}

TEST(TocCommands, AddTextSetsTheOutlineLevel) {
  // Levels count from 1 in the parameter and from 0 in the paragraph, where 9 is body text. So 1
  // is stored as 0, 2.5 is cut to 2 and stored as 1, and 12 is limited to 9 and stored as 8. Zero,
  // a negative number and a string all give body text.
  const std::pair<std::string_view, uint8_t> cases[] = {
      {"{}", 9}, {R"({"level": 0})", 9}, {R"({"level": 1})", 0}, {R"({"level": 2.5})", 1}, {R"({"level": 12})", 8},
      {R"({"level": -3})", 9}, {R"({"level": "2"})", 9},
  };
  for (const auto& [p, want] : cases) {
    Session s = session_of({{"a", ""}, {"b", ""}, {"c", ""}});
    // The selection ends inside "b", so both paragraphs it touches are set as a whole, while "c"
    // gets no level of its own.
    cmd_test::select(s, 0, 0, 1, 1);
    ok(s, "references.addText", p);
    EXPECT_EQ(body_para(s, 0).props->outline_level, want) << p;
    EXPECT_EQ(body_para(s, 1).props->outline_level, want) << p;
    EXPECT_EQ(body_para(s, 2).props->outline_level, std::nullopt) << p;
  }
}

}  // namespace
}  // namespace brivel::engine
