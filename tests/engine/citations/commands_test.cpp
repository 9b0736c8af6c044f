// The source, citation, style and list commands through Session::run.

#include "citations_support.h"

#include "engine/cmd/citations/citations.h"

namespace brivel::engine {
namespace {

using namespace cit_test;
namespace cit = cmd::citations;

// Runs the commands on short documents and checks their answers, the source list, the fields and
// the paragraphs. The sources live in the document, and a citation field holds just a tag, so its
// visible text has to be made again when a source, the style or the order of citations changes;
// many checks look at that refresh. fields_of gives "instruction=shown text" and outline_of
// "style:text", while tags_of gives the tags in stored order. Commands insert at the selection, so
// the caret is placed before a citation or list is added.
std::vector<std::string> tags_of(const Session& s) {
  std::vector<std::string> out;
  for (const doc::Source& source : s.doc.sources) out.push_back(source.tag);
  return out;
}

TEST(CitationCommands, TheTable) {
  std::vector<std::string> rows;
  for (const CommandSpec& spec : cit::specs()) {
    // A spec becomes one line of text, so a mismatch prints as readable rows. The last part is y
    // for commands that change the document.
    rows.push_back(std::string(spec.id) + "|" + std::string(spec.label) + "|" + std::string(spec.location) + "|" +
                   std::string(spec.shortcut) + "|" + (spec.mutates ? "y" : "n"));
  }
  // The order counts too: the vectors are compared element by element, and the checks below pick
  // specs by their index.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "references.sources|Manage Sources|References › Citations & Bibliography||y",
                      "references.citation|Insert Citation|References › Citations & Bibliography||y",
                      "references.citationStyle|Style|References › Citations & Bibliography||y",
                      "references.bibliography|Bibliography|References › Citations & Bibliography||y",
                      "references.tableOfFigures|Insert Table of Figures|References › Captions||y",
                      "references.updateFigures|Update Table|References › Captions||y",
                      "references.markCitation|Mark Citation|References › Table of Authorities|Alt+Shift+I|y",
                      "references.tableOfAuthorities|Insert Table of Authorities|References › Table of Authorities||y",
                      "references.updateAuthorities|Update Table|References › Table of Authorities||y",
                      "insert.crossReference|Cross-reference|Insert › Links||y",
                      "references.noteOptions|Footnote and Endnote|References › Footnotes||y",
                      "references.researcher|Researcher|References › Research||n",
                  }));
  // Index 0 is references.sources and index 9 below is insert.crossReference; a row added before
  // them moves both numbers.
  EXPECT_EQ(cit::specs()[0].params, R"({"add"?: Source, "remove"?: tag} → list)");
  EXPECT_EQ(cit::specs()[9].params,
            R"({"to": "heading|bookmark|figure|table", "target": string (text / name / number), "show"?: "text|page|number|aboveBelow"} or {} to list targets)");
}

TEST(CitationCommands, Errors) {
  // A tag or entry that is not text counts as not given, hence the same message for {"tag": 5} as
  // for {}. Inside a source the type is strict, and a number as its tag is an error. The white
  // space rule covers the no-break space too, and it holds for a tag given directly as well as for
  // one inside a source.
  const struct {
    std::string_view id;
    std::string_view params;
    std::string_view error;
  } cases[] = {
      {"references.citation", "{}", "bad parameters: give `tag` or `source`"},
      {"references.citation", R"({"tag": 5, "pages": "3"})", "bad parameters: give `tag` or `source`"},
      {"references.citation", R"({"tag": "nope"})", "bad parameters: no source `nope`"},
      {"references.citation", R"({"source": {"tag": 5}})", "bad parameters: `source.tag`: invalid type: integer `5`, expected a string"},
      {"references.sources", R"({"add": "Smith"})", "bad parameters: `add`: invalid type: string \"Smith\", expected struct Source"},
      {"references.citationStyle", R"({"style": "nope"})",
       R"~(bad parameters: style must be one of ["APA", "Chicago", "GB/T 7714", "GOST (name sort)", "GOST (title sort)", "Harvard (Anglia)", "IEEE", "ISO 690 (author-date)", "ISO 690 (numerical)", "MLA", "SIST02", "Turabian"])~"},
      {"references.markCitation", "{}", "bad parameters: select a citation or give `entry`"},
      {"references.markCitation", R"({"entry": 7})", "bad parameters: select a citation or give `entry`"},
      {"references.citation", R"({"tag": "a b"})", "bad parameters: a tag can't contain white space"},
      {"references.citation", R"({"tag": "a\u00A0b"})", "bad parameters: a tag can't contain white space"},
      {"references.citation", R"({"source": {"tag": "in press", "author": "Smith, John"}})",
       "bad parameters: a tag can't contain white space"},
  };
  for (const auto& c : cases) {
    Session s = session_of({{"Text", ""}});
    // One source exists, so "nope" fails against a list that has something in it.
    s.doc.sources = {source("a", "Young, Ann", "2001", "Zeta")};
    const std::string before = doc_json(s);
    EXPECT_EQ(outcome(s, c.id, c.params), c.error) << c.id << " " << c.params;
    // A refused command must leave the whole document as it was, the source list included.
    // Comparing inside EXPECT_TRUE keeps a failure from printing both documents.
    EXPECT_TRUE(doc_json(s) == before) << c.id << " " << c.params;
  }
  // Lists go in the main text only.
  Session s = session_of({{"Text", ""}});
  ok(s, "insert.table", R"({"rows": 1, "cols": 1})");
  // A top-level paragraph has a path of one index. Four show that the caret is inside a table
  // cell, without which the loop below would test nothing.
  ASSERT_EQ(s.sel.focus.path.size(), 4u);
  for (std::string_view id : {"references.bibliography", "references.tableOfFigures",
                              "references.tableOfAuthorities"}) {
    EXPECT_EQ(outcome(s, id), "lists go in the main text") << id;
  }
}

TEST(CitationCommands, SourcesAddReplaceAndRemove) {
  Session s = session_of({{"Text ", ""}});
  EXPECT_EQ(outcome(s, "references.sources"), "[]");
  EXPECT_TRUE(s.undo_stack.empty());  // a listing leaves no undo step
  // Without a tag one is made from the surname and the year, here Doe2021.
  ok(s, "references.sources", R"({"add": {"author": "Doe, Jane", "year": "2021", "title": "First"}})");
  // With neither author nor year to build on, the tag is the word Source.
  ok(s, "references.sources", R"({"add": {"title": "Nameless"}})");
  // Apostrophe, hyphen and space are left out of a made tag, giving OBrienSmithinpress.
  ok(s, "references.sources", R"({"add": {"author": "O'Brien-Smith, Ann", "year": "in press"}})");
  // Letters beyond ASCII stay, and so does the letter after the year: Żółć2020a.
  ok(s, "references.sources", R"({"add": {"author": "Żółć, Łucja", "year": "2020a"}})");
  EXPECT_EQ(tags_of(s), (std::vector<std::string>{"Doe2021", "Source", "OBrienSmithinpress", "Żółć2020a"}));
  // One step for each of the four additions.
  EXPECT_EQ(s.undo_stack.size(), 4u);

  // The same tag again replaces the source in place, and what shows it.
  ok(s, "caret.docEnd");
  ok(s, "references.citation", R"({"tag": "Doe2021"})");
  // No tag is given, but surname and year make Doe2021 again, so this replaces the first source
  // instead of adding a fifth.
  ok(s, "references.sources", R"({"add": {"author": "Doe, Jane", "year": "2021", "title": "Second"}})");
  EXPECT_EQ(tags_of(s), (std::vector<std::string>{"Doe2021", "Source", "OBrienSmithinpress", "Żółć2020a"}));
  EXPECT_EQ(s.doc.sources[0].title, "Second");
  EXPECT_NE(s.doc.styles->get("ListEntry"), nullptr);  // the lists were updated

  // A `remove` that is not text is ignored, and the call becomes a plain listing with all four
  // sources still there.
  const json::Value listed = ok(s, "references.sources", R"({"remove": 5})");
  EXPECT_EQ(listed.as_array()->size(), 4u);
  ok(s, "references.sources", R"({"remove": "Source"})");
  EXPECT_EQ(tags_of(s), (std::vector<std::string>{"Doe2021", "OBrienSmithinpress", "Żółć2020a"}));
  // The listing holds whole sources, so the replaced title can be read back from it.
  EXPECT_EQ(*ok(s, "references.sources").as_array()->at(0).get("title")->as_string(), "Second");
}

TEST(CitationCommands, CitationAddsItsSourceAndCites) {
  Session s = session_of({{"See ", ""}});
  ok(s, "caret.docEnd");
  EXPECT_EQ(outcome(s, "references.citation",
                    R"({"source": {"author": "Smith, John", "year": "2020", "title": "A Study"}, "pages": "12"})"),
            R"({"tag":"Smith2020"})");
  // The pages go into the field's \p switch as well as into the shown text, so they survive when
  // the citation is written again.
  EXPECT_EQ(fields_of(body_para(s, 0)), "CITATION Smith2020 \\p 12=(Smith, 2020, p. 12)");
  // "See " takes four offsets and the field three, which leaves the caret right after the
  // citation.
  EXPECT_EQ(s.sel.focus, doc::Pos::body(0, 7));
  // A source whose tag exists replaces it and is cited by that tag.
  EXPECT_EQ(outcome(s, "references.citation",
                    R"({"source": {"tag": "Smith2020", "author": "Smith, Jo", "year": "2019", "title": "B"}})"),
            R"({"tag":"Smith2020"})");
  EXPECT_EQ(s.doc.sources.size(), 1u);
  // The first citation now shows 2019 too, and keeps its own page 12: the source is shared, the
  // pages belong to each field.
  EXPECT_EQ(fields_of(body_para(s, 0)),
            "CITATION Smith2020 \\p 12=(Smith, 2019, p. 12) | CITATION Smith2020=(Smith, 2019)");
  // A given tag wins over the source's.
  EXPECT_EQ(outcome(s, "references.citation", R"({"tag": "Smith2020", "source": {"title": "Other"}})"),
            R"({"tag":"Smith2020"})");
  // The source given beside the tag is still added, under the made tag Source, though the citation
  // points to Smith2020.
  EXPECT_EQ(tags_of(s), (std::vector<std::string>{"Smith2020", "Source"}));
}

TEST(CitationCommands, NumericStylesRenumberEveryCitation) {
  Session s = session_of({{"One two", ""}});
  // The style's name is matched without regard to case.
  ok(s, "references.citationStyle", R"({"style": "ieee"})");
  ok(s, "references.sources", R"({"add": {"tag": "a", "title": "A"}})");
  ok(s, "references.sources", R"({"add": {"tag": "b", "title": "B"}})");
  ok(s, "caret.docEnd");
  ok(s, "references.citation", R"({"tag": "a"})");
  EXPECT_EQ(fields_of(body_para(s, 0)), "CITATION a=[1]");
  // A citation before all others becomes 1, the others move up.
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  // b was added to the list after a but gets 1, because numbers follow the order of the citations
  // in the text and not that of the sources.
  ok(s, "references.citation", R"({"tag": "b"})");
  EXPECT_EQ(fields_of(body_para(s, 0)), "CITATION b=[1] | CITATION a=[2]");
}

TEST(CitationCommands, StyleSwitchesEveryCitationAndList) {
  Session s = session_of({{"See ", ""}});
  ok(s, "caret.docEnd");
  ok(s, "references.citation",
     R"({"source": {"author": "Smith, John", "year": "2020", "title": "A Study", "publisher": "Acme", "city": "Paris"}})");
  ok(s, "references.bibliography");
  // The list is a heading, one paragraph per source and then an empty paragraph. The city is
  // missing in APA and appears in the ISO style below, which shows that the entry is built again
  // from the source.
  EXPECT_EQ(outline_of(s), (std::vector<std::string>{":See (Smith, 2020)", "Heading1:References",
                                                     "ListEntry:Smith, J. (2020). A Study. Acme.", ":"}));
  // The style is found under this spelling too, and the answer gives its display name.
  EXPECT_EQ(outcome(s, "references.citationStyle", R"({"style": "iso690nmerical"})"),
            R"~({"style":"ISO 690 (numerical)"})~");
  // The style is kept in two places, in the session and in the document's settings, and a switch
  // has to change both.
  EXPECT_EQ(s.citation_style, "ISO 690 (numerical)");
  EXPECT_EQ(s.doc.settings.bib_style, std::optional<std::string>("ISO 690 (numerical)"));
  EXPECT_EQ(outline_of(s), (std::vector<std::string>{":See (1)", "Heading1:References",
                                                     "ListEntry:1. SMITH, John. A Study. Paris: Acme, 2020.", ":"}));
  // A call without a style is not a query: it sets APA, and the citation below changes back with
  // it.
  EXPECT_EQ(outcome(s, "references.citationStyle"), R"({"style":"APA"})");
  EXPECT_EQ(body_para(s, 0).plain_text(), "See (Smith, 2020)");
  // The title of a new bibliography is the style's heading unless given.
  ok(s, "references.citationStyle", R"({"style": "MLA"})");
  ok(s, "caret.docEnd");
  ok(s, "references.bibliography");
  ok(s, "caret.docEnd");
  // An empty title differs from a missing one: the list gets no heading at all, where a missing
  // title gives "Works Cited".
  ok(s, "references.bibliography", R"({"title": ""})");
  // Skips the citing paragraph and the first list's heading and entry, so only the two new lists
  // are compared.
  EXPECT_EQ(outline_from(s, 3), (std::vector<std::string>{"Heading1:Works Cited",
                                                          "ListEntry:Smith, John. “A Study.” Acme, 2020.", ":",
                                                          "ListEntry:Smith, John. “A Study.” Acme, 2020.", ":"}));
}

TEST(CitationCommands, TheDocumentsStyleOnOpen) {
  // Pairs of the stored style and the one the session should take up. File-like names in any case
  // are understood; an unknown or missing one gives APA without an error.
  for (const auto& [stored, want] : std::initializer_list<std::pair<std::optional<std::string>, std::string>>{
           {"GostTitle.XSL", "GOST (title sort)"}, {"ieee", "IEEE"}, {"nope", "APA"}, {std::nullopt, "APA"}}) {
    doc::Document d;
    d.settings.bib_style = stored;
    // The session takes up the style in its constructor, so the setting has to be in the document
    // before this line.
    Session s(std::move(d));
    EXPECT_EQ(s.citation_style, want) << stored.value_or("none");
  }
}

TEST(CitationCommands, FiguresAuthoritiesAndMarks) {
  Session s = session_of({{"Roe \"v.\" Wade held", ""}, {"Figure 1", "Caption"}, {"Table 1", "Caption"}});
  // Offset 14 lies past the space after Wade, yet the entry in the answer has no space at its end:
  // selected text is trimmed.
  s.sel = Selection{doc::Pos::body(0, 0), doc::Pos::body(0, 14)};
  EXPECT_EQ(outcome(s, "references.markCitation"), R"({"entry":"Roe \"v.\" Wade"})");
  // Quotes mark the ends of the entry inside the field, so the ones in the text are left out
  // there. The answer above still has them.
  EXPECT_EQ(fields_of(body_para(s, 0)), "TA \\l \"Roe v. Wade\"=");
  // The mark was put at offset 14 and takes three offsets, so 15 lies inside it.
  EXPECT_EQ(body_para(s, 0).props_at(15).hidden, std::optional<bool>(true));
  // An entry given outright is not trimmed: its outer spaces come back in the answer and go into
  // the field.
  EXPECT_EQ(outcome(s, "references.markCitation", R"({"entry": "  \"Brown\"  "})"), R"({"entry":"  \"Brown\"  "})");
  // The second mark goes to the same end of the selection, before the first.
  EXPECT_EQ(fields_of(body_para(s, 0)), "TA \\l \"  Brown  \"= | TA \\l \"Roe v. Wade\"=");

  s.sel = Selection::caret(doc::Pos::body(2, 7));
  ok(s, "references.tableOfFigures", R"({"label": "Table"})");
  EXPECT_EQ(fields_of(body_para(s, 3)), "TOC \\c \"Table\"=");
  // Only the caption that starts with the label is listed, followed by a tab and its page; "Figure
  // 1" is left out.
  EXPECT_EQ(body_para(s, 4).text, "Table 1\t1");
  ok(s, "caret.docEnd");
  ok(s, "references.tableOfAuthorities");
  // The entries are sorted, so "  Brown  " comes before "Roe v. Wade". The first five paragraphs,
  // the text with its captions and the table of figures, are skipped.
  EXPECT_EQ(outline_from(s, 5), (std::vector<std::string>{"Heading1:Table of Authorities", "ListEntry:  Brown  \t1",
                                                          "ListEntry:Roe v. Wade\t1", "Caption:"}));
  // Both update commands rebuild every list.
  s.doc.sources = {source("a", "Young, Ann", "2001", "Zeta")};
  ok(s, "caret.docEnd");
  ok(s, "references.bibliography");
  // Put straight into the document, past the commands, so the bibliography does not know of it
  // until an update runs.
  s.doc.sources.push_back(source("b", "Abel, Al", "2002", "Alpha"));
  ok(s, "references.updateAuthorities");
  // An update of the authorities has rebuilt the bibliography too, and Abel is sorted before Young
  // although it was added later.
  EXPECT_EQ(outline_from(s, 8), (std::vector<std::string>{"Heading1:References", "ListEntry:Abel, A. (2002). Alpha.",
                                                          "ListEntry:Young, A. (2001). Zeta.", "Caption:"}));
  // The ten characters {"anchor": show that the answer is a selection; its position is left open.
  EXPECT_EQ(outcome(s, "references.updateFigures").substr(0, 10), R"({"anchor":)");
}

TEST(CitationCommands, ResearcherIsNoStep) {
  Session s = session_of({{"Text", ""}});
  EXPECT_EQ(outcome(s, "references.researcher"), R"({"available":false})");
  // The command succeeds and still sets last_error: the message is for the user and does not make
  // the call fail.
  EXPECT_EQ(s.last_error, "Researcher needs an online service; Brivel keeps your documents offline.");
  EXPECT_TRUE(s.undo_stack.empty());
  EXPECT_FALSE(s.dirty);
}

// A tag is one word of the citation field: a tag with white space would be
// read back cut short, so its citation would never find its source.
TEST(CitationCommands, TagsWithWhiteSpace) {
  Session s = session_of({{"Text", ""}});
  ok(s, "references.citation", R"({"source": {"author": "Smith, John", "year": "in press", "title": "T"}})");
  // The space in "in press" is dropped from the made tag, while the shown text below keeps it.
  EXPECT_EQ(tags_of(s), std::vector<std::string>{"Smithinpress"});
  EXPECT_EQ(fields_of(body_para(s, 0)), "CITATION Smithinpress=(Smith, in press)");
  ok(s, "references.bibliography");
  // The caret stood between the citation and "Text", so the list splits the paragraph there and
  // "Text" follows the entry.
  EXPECT_EQ(outline_from(s, 2), (std::vector<std::string>{"ListEntry:Smith, J. (in press). T.", ":Text"}));

  // Given outright, such a tag is refused before anything changes; a
  // source that has one from a file stays as it is and can be listed.
  s.doc.sources.push_back(source("Roe 2001", "Roe, Ray", "2001", "Old"));
  // Taken after the source with the space was put in, so the comparison covers that source as
  // well.
  const std::string before = doc_json(s);
  EXPECT_EQ(outcome(s, "references.citation", R"({"tag": "Roe 2001"})"),
            "bad parameters: a tag can't contain white space");
  EXPECT_EQ(doc_json(s), before);
  EXPECT_EQ(ok(s, "references.sources").as_array()->size(), 2u);
  EXPECT_EQ(s.doc.sources[1].tag, "Roe 2001");
}

}  // namespace
}  // namespace brivel::engine
