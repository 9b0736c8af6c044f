// Every references command undone gives the document back as it was, and
// the styles it names are defined in a document that lacked them.

#include "references_support.h"

namespace brivel::engine {
namespace {

using namespace refs_test;

// A document with headings, a table of contents, notes and captions, the
// selection on a word of its last paragraph.
Session prepared() {
  Session s = session_of({{"Intro", ""}, {"One", "Heading1"}, {"Two", "Heading2"}, {"Some words here", ""}}, true);
  ok(s, "references.toc");
  s.sel = Selection::caret(doc::Pos::body(static_cast<uint32_t>(s.doc.body.size() - 1), 4));
  ok(s, "references.footnote", R"({"text": "first"})");
  s.sel = Selection::caret(doc::Pos::body(static_cast<uint32_t>(s.doc.body.size() - 1), 0));
  ok(s, "references.caption", R"({"label": "Table", "chapter": 1})");
  const uint32_t last = static_cast<uint32_t>(s.doc.body.size() - 1);
  s.sel = Selection{doc::Pos::body(last, 5), doc::Pos::body(last, 10)};
  return s;
}

TEST(ReferencesUndo, EveryCommandUndoneGivesTheDocumentBack) {
  // The table is current in the prepared document: updating it changes
  // nothing, which its undo step must not spoil either.
  const std::pair<std::string_view, std::string_view> commands[] = {
      {"references.toc", "{}"},
      {"references.toc", R"({"levels": 1, "tabLeader": "none"})"},
      {"references.updateToc", "{}"},
      {"references.removeToc", "{}"},
      {"references.addText", R"({"level": 2})"},
      {"references.footnote", R"({"text": "note", "mark": "*"})"},
      {"references.endnote", "{}"},
      {"references.convertNotes", R"({"to": "swap"})"},
      {"references.caption", R"({"position": "above", "text": "Shown"})"},
      {"references.noteOptions", R"({"numFmt": "upperRoman", "numStart": 3})"},
      {"references.noteOptions", R"({"kind": "endnote", "pos": "sectEnd", "scope": "section"})"},
  };
  for (const auto& [id, p] : commands) {
    Session s = prepared();
    const std::string before = doc_json(s);
    ok(s, id, p);
    if (id != "references.updateToc" && p != "{}") {
      EXPECT_TRUE(doc_json(s) != before) << id << " " << p << " changed nothing";
    }
    ok(s, "edit.undo");
    EXPECT_TRUE(doc_json(s) == before) << id << " " << p << " undone differs";
  }
}

TEST(ReferencesUndo, MissingStylesAreAddedFromTheBuiltInSheet) {
  Session s = session_of({{"One", "Heading1"}, {"text", ""}}, true);
  auto& styles = s.doc.styles.make_mut().styles;
  std::erase_if(styles, [](const doc::Style& style) {
    return style.id.starts_with("TOC") || style.id == "Caption" || style.id.starts_with("Footnote");
  });
  ok(s, "references.toc");
  ok(s, "references.caption");
  ok(s, "references.footnote");
  for (const char* id : {"TOCHeading", "TOC1", "Caption", "FootnoteText", "FootnoteReference"}) {
    EXPECT_NE(s.doc.styles->get(id), nullptr) << id;
  }
  EXPECT_EQ(s.doc.styles->get("TOC2"), nullptr) << "no entry of level 2";
}

}  // namespace
}  // namespace brivel::engine
