// File information, properties, the user name, and the queries for
// programs: inspect, text, paragraph, selection, setText.

#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/section/section_props.h"
#include "engine/page_layouter.h"
#include "engine/session.h"
#include "json/reader.h"
#include "support/temp_dir.h"
#include "test_registry.h"

#include <gtest/gtest.h>

#include <fstream>

namespace brivel::engine {
namespace {

// The parse result is unwrapped unchecked, so `text` has to be valid JSON. The malformed requests
// in these tests are therefore valid JSON with wrong values.
json::Value info_params(std::string_view text) { return json::parse(text).value(); }

// Folds both outcomes into one string, compact JSON on success and "error: " plus the message on
// failure, so that a test can compare a whole reply, wording included, in one line.
std::string info_run(Session& s, std::string_view id, std::string_view p) {
  auto r = s.run(id, info_params(p));
  return r ? r->to_compact() : "error: " + r.error().to_string();
}

// A missing key fails the test but does not stop it: the static null value is returned, so the
// caller never dereferences a null pointer. Otherwise the reference points into `v`, so it must
// not outlive the value it was taken from.
const json::Value& at(const json::Value& v, std::string_view key) {
  const json::Value* m = v.get(key);
  EXPECT_NE(m, nullptr) << key;
  static const json::Value none;
  return m ? *m : none;
}

// Three words are 2 from "one two" plus 1 from "three". The second half changes the session and
// asks again, to show that the reply follows the current state.
TEST(FileInfo, ReportsTheSessionAndDocument) {
  Session s{test::document({"one two", "three"})};
  json::Value info = s.run("file.info", info_params("{}")).value();
  EXPECT_TRUE(at(info, "path").is_null());
  EXPECT_EQ(at(info, "dirty"), json::Value(false));
  EXPECT_EQ(at(info, "words"), json::Value(3));
  EXPECT_EQ(at(info, "paragraphs"), json::Value(2));
  EXPECT_EQ(at(info, "sections"), json::Value(1));
  EXPECT_EQ(at(info, "comments"), json::Value(0));
  EXPECT_EQ(at(info, "trackChanges"), json::Value(false));
  EXPECT_EQ(at(info, "encrypted"), json::Value(false));
  // Two short paragraphs take one page; the time is measured.
  EXPECT_EQ(at(info, "pages"), json::Value(1));
  EXPECT_TRUE(at(info, "layoutMs").is_number());
  EXPECT_EQ(at(info, "properties").as_object()->size(), 10u);

  ASSERT_TRUE(s.run("file.encrypt", info_params(R"({"password": "pw"})")));
  // The byte 0xFF can't occur in UTF-8. The reply must still be valid text, so the byte comes back
  // as U+FFFD, which is EF BF BD in UTF-8. The path is set directly; no such file is needed.
  s.path = std::string("bad\xff.json");
  info = s.run("file.info", info_params("{}")).value();
  EXPECT_EQ(at(info, "encrypted"), json::Value(true));
  EXPECT_EQ(at(info, "path"), json::Value("bad\xEF\xBF\xBD.json"));
}

TEST(FileProperties, CoreAndCustom) {
  Session s{doc::Document()};
  // Set beforehand so that the null author in the next call has something it could wrongly erase.
  s.doc.core.creator = "Ann";
  // One call mixes the accepted forms: a string sets a field, null leaves it alone, and the number
  // given for `subject` does not make the call fail. `comments` ends up in the core field
  // `description`.
  auto r = s.run("file.properties", info_params(R"({"title": "T", "author": null, "comments": "c", "subject": 3,
      "custom": {"Client": "Acme", "b": "x"}})"));
  ASSERT_TRUE(r) << r.error().to_string();
  EXPECT_EQ(s.doc.core.title, "T");
  EXPECT_EQ(s.doc.core.creator, "Ann");
  EXPECT_EQ(s.doc.core.description, "c");
  EXPECT_EQ(at(*r, "custom").to_compact(),
            R"([{"kind":"lpwstr","name":"Client","value":"Acme"},{"kind":"lpwstr","name":"b","value":"x"}])");
  // An empty string clears the author, where null kept it. For a custom property null means
  // removal, and the name is matched without regard to case: "client" removes "Client" and leaves
  // only "b".
  ASSERT_TRUE(s.run("file.properties", info_params(R"({"author": "", "custom": {"client": null}})")));
  EXPECT_EQ(s.doc.core.creator, "");
  ASSERT_EQ(s.doc.custom_props.size(), 1u);
  EXPECT_EQ(s.doc.custom_props[0].name, "b");
  // Each successful call is one undo step, however many properties it sets.
  EXPECT_EQ(s.undo_stack.size(), 2u);
  EXPECT_EQ(s.undo_stack.back()->label, "Properties");
}

// Every case carries a valid new title beside the bad custom part, so a title left at "new" would
// show that a refused call had been applied halfway. The fourth case does the same within
// `custom`, with a good "a" before the bad "n".
TEST(FileProperties, FailuresRollEverythingBack) {
  // The two lengths stand on either side of the limit: 256 is refused in the cases, 255 is
  // accepted at the end. The value of 1048577 bytes is likewise one over its limit.
  const std::string long_name(256, 'n');
  const std::string ok_name(255, 'n');
  struct Case {
    std::string params;
    std::string message;
  } cases[] = {
      {R"({"title": "new", "custom": 1})", "bad parameters: `custom` must be an object of name → string or null"},
      {R"({"title": "new", "custom": {"   ": "x"}})", "bad parameters: custom property names are 1–255 characters"},
      {R"({"title": "new", "custom": {")" + long_name + R"(": "x"}})",
       "bad parameters: custom property names are 1–255 characters"},
      {R"({"title": "new", "custom": {"a": "ok", "n": 5}})",
       "bad parameters: custom property `n` must be a string (≤ 1048576 bytes) or null"},
      {R"({"title": "new", "custom": {"big": ")" + std::string(1048577, 'x') + R"("}})",
       "bad parameters: custom property `big` must be a string (≤ 1048576 bytes) or null"},
  };
  // A fresh session for each case keeps one case's leftovers from hiding or causing another's
  // failure.
  for (const auto& c : cases) {
    Session s{doc::Document()};
    EXPECT_EQ(info_run(s, "file.properties", c.params), "error: " + c.message);
    EXPECT_EQ(s.doc.core.title, "");
    EXPECT_TRUE(s.doc.custom_props.empty());
  }
  Session s{doc::Document()};
  ASSERT_TRUE(s.run("file.properties", info_params(R"({"custom": {")" + ok_name + R"(": "x"}})")));
  EXPECT_EQ(s.doc.custom_props.size(), 1u);
}

// Control characters are dropped, not replaced by spaces, so a tab joins the two words. With 254
// letters, a space and "b", the cut to 255 characters leaves a space at the end, which must go
// too, giving 254. The "é" case keeps 255 characters in 256 bytes, so the limit counts characters.
// Some literals are split because a hex escape would otherwise take the following "b" or "c" as
// another digit.
TEST(FileSetAuthor, CleansTheName) {
  struct Case {
    std::string name;
    std::string result;
  } cases[] = {
      {"  Ada Lovelace  ", "Ada Lovelace"},
      {"Ada\tLovelace", "AdaLovelace"},
      {std::string(300, 'a'), std::string(255, 'a')},
      {"a\x01" "b\x7f\xC2\x85" "c", "abc"},
      {std::string(254, 'a') + " \x01" + "b", std::string(254, 'a')},
      {std::string(254, 'a') + " b", std::string(254, 'a')},
      {"\xC3\xA9" + std::string(260, 'e'), "\xC3\xA9" + std::string(254, 'e')},
  };
  for (const auto& c : cases) {
    Session s{doc::Document()};
    // The parameters are built as a value instead of parsed from text, so the raw control
    // characters need no JSON escapes.
    auto r = s.run("file.setAuthor", json::Value::object({{"name", json::Value(c.name)}}));
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(s.user_name, c.result);
    EXPECT_EQ(at(*r, "name"), json::Value(c.result));
    // The name belongs to the session and not to the document, so setting it leaves nothing to
    // undo.
    EXPECT_TRUE(s.undo_stack.empty());
  }
  Session s{doc::Document()};
  EXPECT_EQ(info_run(s, "file.setAuthor", R"({"name": "  "})"), "error: bad parameters: `name` must not be blank");
  // A name of control characters alone counts as blank, so the check has to look at the cleaned
  // name and not at the one given.
  EXPECT_EQ(info_run(s, "file.setAuthor", R"({"name": "\u0001"})"), "error: bad parameters: `name` must not be blank");
  EXPECT_EQ(info_run(s, "file.setAuthor", R"({})"), "error: bad parameters: `name` (string) is required");
  // None of the three refused calls has touched the default name.
  EXPECT_EQ(s.user_name, "Brivel User");
}

// Covers what a block reports for its runs and properties, then the caps on how many runs and
// blocks are listed.
TEST(DocumentInspect, BlocksRunsAndLimits) {
  doc::Document d = test::document({"abcd"});
  doc::Paragraph& p = *d.body[0].make_mut().para();
  // The run lengths must add up to the text's length, so the single run is replaced by two of 2
  // characters over "abcd".
  p.runs.clear();
  p.runs.push_back(doc::Run{2, {}});
  doc::CharProps bold;
  bold.bold = true;
  p.runs.push_back(doc::Run{2, bold});
  p.props.make_mut().numbering = doc::NumRef{0, 0};
  Session s{std::move(d)};
  json::Value r = s.run("document.inspect", info_params("{}")).value();
  const json::Value& block = *at(r, "blocks").at(0);
  // Only the run with formatting of its own is listed, with offsets into the text: the plain run
  // takes 0 to 2, so the bold one is 2 to 4.
  EXPECT_EQ(at(block, "runs").to_compact(), R"([{"end":4,"props":{"bold":true},"start":2}])");
  EXPECT_EQ(block.get("list"), nullptr);
  EXPECT_EQ(at(block, "style"), json::Value("Normal"));
  EXPECT_EQ(at(block, "text"), json::Value("abcd"));
  EXPECT_EQ(at(block, "len"), json::Value(4));
  // A list id 0 still differs from the default properties.
  EXPECT_NE(block.get("props"), nullptr);
  EXPECT_TRUE(at(r, "pages").is_null());
  EXPECT_EQ(at(r, "canUndo"), json::Value(false));
  EXPECT_EQ(at(r, "selection").to_compact(),
            R"({"anchor":{"off":0,"path":[0],"story":"body"},"focus":{"off":0,"path":[0],"story":"body"},"text":""})");

  // 60 bold runs list 50; 2,500 paragraphs list 2,000 blocks.
  doc::Document many;
  // Emptied first, so that the paragraph added at step i is block i and the index checked below is
  // exact.
  many.body.clear();
  for (int i = 0; i < 2500; ++i) {
    doc::Paragraph q;
    if (i == 0) {
      for (int k = 0; k < 60; ++k) {
        // Text and runs grow together, one character to a run. All 60 runs have equal properties,
        // yet they count as separate runs here.
        q.text += "x";
        q.runs.push_back(doc::Run{1, bold});
      }
    }
    many.body.push_back(Arc<doc::Block>(doc::Block{std::move(q)}));
  }
  Session big{std::move(many)};
  json::Value all = big.run("document.inspect", info_params(R"({"text": false})")).value();
  ASSERT_EQ(at(all, "blocks").as_array()->size(), 2000u);
  // The list is cut at its end: the blocks kept are 0 to 1999.
  EXPECT_EQ(at(*at(all, "blocks").at(1999), "index"), json::Value(1999));
  EXPECT_EQ(at(*at(all, "blocks").at(0), "runs").as_array()->size(), 50u);
  EXPECT_EQ(at(all, "blocks").at(0)->get("text"), nullptr);
}

// A table's column count is that of its widest row, with spans counted, and it is capped.
TEST(DocumentInspect, TablesCountTheirWidestRow) {
  doc::Document d = test::document({"before"});
  doc::Table t = doc::Table::make(2, 3, 300);
  // Row 0 keeps three cells of one column each, and row 1 is a single cell spanning 4. The widest
  // row therefore gives 4 columns, though no row has four cells.
  t.rows[1].cells.resize(1);
  t.rows[1].cells[0].props.span = 4;
  t.props.style.reset();
  d.body.push_back(Arc<doc::Block>(doc::Block{std::move(t)}));
  doc::Table wide = doc::Table::make(1, 1, 100);
  // A span of 100 is reported as 63 columns, the most the query gives.
  wide.rows[0].cells[0].props.span = 100;
  d.body.push_back(Arc<doc::Block>(doc::Block{std::move(wide)}));
  Session s{std::move(d)};
  json::Value r = s.run("document.inspect", info_params(R"({"text": false})")).value();
  const json::Value& table = *at(r, "blocks").at(1);
  EXPECT_EQ(at(table, "cols"), json::Value(4));
  EXPECT_EQ(at(table, "rows"), json::Value(2));
  EXPECT_TRUE(at(table, "style").is_null());
  // One list per row and one entry per cell: the spanning cell gives one entry, not four. The
  // cells are listed even though `text` is false.
  EXPECT_EQ(at(table, "cells").to_compact(), R"([["","",""],[""]])");
  EXPECT_EQ(at(*at(r, "blocks").at(2), "cols"), json::Value(63));
}

TEST(DocumentQueries, TextParagraphSelectionSetText) {
  Session s{test::document({"a", "b"})};
  EXPECT_EQ(info_run(s, "document.text", "{}"), R"({"text":"a\nb"})");
  // Only the start of the message is compared, since the rest is detail after "invalid". A bad
  // element is named as `path[0]`, a path of the wrong type as `path`. A well-formed path that
  // leads nowhere gets a message of its own.
  EXPECT_EQ(info_run(s, "document.paragraph", R"({"path": [-1]})").substr(0, 41), "error: bad parameters: `path[0]`: invalid");
  EXPECT_EQ(info_run(s, "document.paragraph", R"({"path": "0"})").substr(0, 38), "error: bad parameters: `path`: invalid");
  EXPECT_EQ(info_run(s, "document.paragraph", R"({"path": [5]})"), "error: bad parameters: no paragraph there");
  json::Value para = s.run("document.paragraph", info_params(R"({"path": [1]})")).value();
  EXPECT_EQ(at(at(para, "paragraph"), "text"), json::Value("b"));
  EXPECT_NE(para.get("resolved"), nullptr);

  json::Value sel = s.run("document.selection", info_params("{}")).value();
  EXPECT_EQ(at(sel, "text"), json::Value(""));
  const json::Value& format = at(sel, "format");
  // A bare caret selects no text but still has a complete format.
  EXPECT_EQ(format.as_object()->size(), 20u);
  EXPECT_EQ(at(format, "style"), json::Value("Normal"));
  EXPECT_EQ(at(format, "bold"), json::Value(false));

  EXPECT_EQ(info_run(s, "document.setText", "{}"), "error: bad parameters: `text` (string) is required");
  // CR LF is a single paragraph break, so the text becomes two paragraphs, not three. The caret
  // goes to the start, and one undo brings back the whole former text.
  ASSERT_TRUE(s.run("document.setText", info_params(R"({"text": "x\r\ny"})")));
  EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), "x\ny");
  EXPECT_EQ(s.sel.focus, doc::Pos::body(0, 0));
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), "a\nb");
}

// Over a mixed selection a size that differs is null, while bold is true only if all the selected
// text is bold. With 10 and 12 selected the size is null and bold is false; over the first run
// alone they are 10 and true.
TEST(DocumentQueries, SelectionFormatOverMixedRuns) {
  doc::Document d = test::document({"abcd"});
  doc::Paragraph& p = *d.body[0].make_mut().para();
  doc::CharProps small;
  small.size = 10;
  small.bold = true;
  doc::CharProps large;
  large.size = 12;
  p.runs = {doc::Run{2, small}, doc::Run{2, large}};
  Session s{std::move(d)};
  s.sel = Selection{doc::Pos::body(0, 0), doc::Pos::body(0, 4)};
  // Copied out, because the reply it is taken from is a temporary that ends with this statement.
  json::Value format = at(s.run("document.selection", info_params("{}")).value(), "format");
  EXPECT_TRUE(at(format, "size").is_null());
  EXPECT_EQ(at(format, "bold"), json::Value(false));
  EXPECT_FALSE(at(format, "font").is_null());
  s.sel = Selection{doc::Pos::body(0, 0), doc::Pos::body(0, 2)};
  format = at(s.run("document.selection", info_params("{}")).value(), "format");
  EXPECT_EQ(at(format, "size"), json::Value(10.0));
  EXPECT_EQ(at(format, "bold"), json::Value(true));
  EXPECT_EQ(at(s.run("document.selection", info_params("{}")).value(), "text"), json::Value("ab"));
}

}  // namespace
}  // namespace brivel::engine

namespace brivel::engine {
namespace {

// Pages are listed with their size, first block, section and printed number. The number is not the
// index: the second page has index 1 but is numbered 5, as its section asks.
TEST(DocumentLayout, ListsThePagesOfThePageLayout) {
  doc::Document d = test::document({"one", "two"});
  doc::SectionProps landscape;
  landscape.page_w = 842;
  landscape.page_h = 595;
  // Section properties on a paragraph end a section there, so block 0 is landscape and block 1
  // falls to `last_section`, which keeps the default 612 by 792.
  d.body[0].make_mut().para()->section = landscape;
  d.last_section.page_num_start = 5;
  Session s{std::move(d)};
  s.layouter = std::make_shared<PageLayouter>();
  const json::Value result = s.run("document.layout", json::Value::object()).value();
  EXPECT_EQ(result.get("pages")->to_compact(),
            R"([{"firstBlock":0,"footer":null,"h":595.0,"header":null,"lines":1,"number":1,"section":0,"w":842.0},)"
            R"({"firstBlock":1,"footer":null,"h":792.0,"header":null,"lines":1,"number":5,"section":1,"w":612.0}])");
  // The caret at the start of the document: page 0 (numbered 1).
  EXPECT_EQ(*result.get("caret")->get("page"), json::Value(0));
  EXPECT_FALSE(result.get("ms")->is_null());
  // file.info counts the same pages.
  EXPECT_EQ(*s.run("file.info", json::Value::object()).value().get("pages"), json::Value(2));
}

TEST(DocumentLayout, TheCaretIsFoundOnItsPage) {
  // Two sections, one paragraph each: the caret of block 1 is on the second
  // page at the left margin of its first line; a path that names no laid-out
  // paragraph is on no page.
  doc::Document d = test::document({"one", "two words"});
  // Default properties are enough: their presence alone ends the section, and the next one starts
  // on a new page.
  d.body[0].make_mut().para()->section = doc::SectionProps{};
  Session s{std::move(d)};
  s.layouter = std::make_shared<PageLayouter>();
  const auto laid = s.layout();
  ASSERT_TRUE(laid);
  ASSERT_EQ(laid->page_count(), 2u);
  const auto start = laid->caret_on(doc::Pos::body(1, 0), 0);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->page, 1u);
  EXPECT_GT(start->height, 0.f);
  // Offset 4 is just before "words" in "two words", so the caret is farther right on the same
  // line.
  const auto later = laid->caret_on(doc::Pos::body(1, 4), 1);
  ASSERT_TRUE(later);
  EXPECT_EQ(later->page, 1u);
  EXPECT_GT(later->x, start->x);
  EXPECT_EQ(later->y, start->y);
  EXPECT_EQ(laid->caret_on(doc::Pos::body(0, 1), 1)->page, 0u);
  EXPECT_FALSE(laid->caret_on(doc::Pos::body(7, 0), 0));
}

TEST(FileInfo, SaysWhatTheReaderPassedOverUntilTheDocumentIsReplaced) {
  // A Flat OPC file whose styles part does not decode: the document opens
  // without its styles, and the open and the file information say so.
  const std::string rels_type = "application/vnd.openxmlformats-package.relationships+xml";
  // The package relationships lead to the document part, and the document's own lead to the styles
  // part. Without the second link the reader would have no reason to look for styles. The "*" in
  // the styles data is outside the base64 alphabet, so decoding fails.
  const std::string flat =
      R"(<pkg:package xmlns:pkg="http://schemas.microsoft.com/office/2006/xmlPackage">)"
      R"(<pkg:part pkg:name="/_rels/.rels" pkg:contentType=")" + rels_type + R"("><pkg:xmlData>)"
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" )"
      R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
      R"(</Relationships></pkg:xmlData></pkg:part>)"
      R"(<pkg:part pkg:name="/word/_rels/document.xml.rels" pkg:contentType=")" + rels_type + R"("><pkg:xmlData>)"
      R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="r1" )"
      R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
      R"(</Relationships></pkg:xmlData></pkg:part>)"
      R"(<pkg:part pkg:name="/word/document.xml" pkg:contentType="application/xml"><pkg:xmlData>)"
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r>)"
      R"(<w:t>Text</w:t></w:r></w:p></w:body></w:document></pkg:xmlData></pkg:part>)"
      R"(<pkg:part pkg:name="/word/styles.xml" pkg:contentType="application/xml"><pkg:binaryData>A*</pkg:binaryData></pkg:part>)"
      R"(</pkg:package>)";
  brivel::test::TempDir dir("file-info");
  const std::string path = (dir.path() / "flat.xml").string();
  // The stream is a temporary, closed at the end of this statement, so the file is complete before
  // it is opened below.
  std::ofstream(path, std::ios::binary) << flat;
  const std::string said =
      path + ": word/styles.xml is damaged (invalid base64 data): styles not read: text keeps its direct formatting";

  Session s{test::document({"before"})};
  const json::Value opened = s.run("file.open", json::Value::object({{"path", json::Value(path)}})).value();
  EXPECT_EQ(at(opened, "warnings"), json::Value::array({json::Value(said)}));
  EXPECT_EQ(at(s.run("file.info", info_params("{}")).value(), "warnings"), json::Value::array({json::Value(said)}));

  // A new document was not read from anything: nothing to say.
  ASSERT_TRUE(s.run("file.new", info_params("{}")));
  // The key is absent, not an empty list. `get` is used here because `at` would fail the test on a
  // missing key.
  EXPECT_EQ(s.run("file.info", info_params("{}")).value().get("warnings"), nullptr);
}

}  // namespace
}  // namespace brivel::engine
