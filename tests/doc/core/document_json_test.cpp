// The JSON document file: its layout, the reading faults with their
// places, the forms of parts, note separators and positions, and small
// document files that read and write back byte-identically.
#include "doc/document/document.h"
#include "json/codec.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace brivel::doc {
namespace {

// A text-box body of these three settings, the others left as they are.
TextBody text_body(TextVert vert, VAlign anchor, std::optional<uint32_t> next) {
  TextBody b;
  b.vert = vert;
  b.anchor = anchor;
  b.next = next;
  return b;
}


// Takes a bare file name, so the test that rewrites the sample files and reads them back goes to
// the same folder both times.
std::string data_path(const std::string& name) { return test_support::data_path("core/data/documents/" + name); }
using test_support::read_file;

// Folds success and failure into one string, so a table of cases can expect either. The document
// itself is dropped, which means a row expecting "ok" shows only that the text was accepted, not
// what was read from it.
std::string read_result(std::string_view text) {
  auto r = read_document_file(text);
  return r ? std::string("ok") : r.error().to_string();
}

TEST(DocumentFile, NewDocumentText) {
  std::string text = write_document_file(Document());
  // 105 is the exact length of the expected prefix, which stops just before the value of
  // "lastSection". A change to the expected text has to change this count with it.
  EXPECT_EQ(text.substr(0, 105),
            "{\n  \"body\": [\n    {\n      \"kind\": \"para\",\n      \"text\": \"\",\n      \"runs\": []\n    }\n  ],\n"
            "  \"lastSection\": ");
  // The newlines and neighbouring keys are part of the searched text, so these checks pin the
  // order and indentation of the members as well as their presence.
  EXPECT_NE(text.find("\n  \"parts\": {},\n  \"styles\": "), std::string::npos);
  EXPECT_NE(text.find("\n  \"comments\": {},\n  \"revisions\": [],\n  \"settings\": "), std::string::npos);
  EXPECT_NE(text.find("\n  \"sources\": [],\n  \"customProps\": []\n}"), std::string::npos);
  // The search above would still succeed with text after the closing brace; this shows that the
  // file ends there, without a final newline.
  EXPECT_EQ(text.back(), '}');
  // The capital S matches the tail of keys such as "footnoteSeparators": separators that are not
  // set leave no member in the file.
  EXPECT_EQ(text.find("Separators"), std::string::npos);
  auto back = read_document_file(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(write_document_file(*back), text);
}

TEST(DocumentFile, ReadingFaults) {
  // Columns count from 1 and name the last character taken in, so empty text fails at column 0. A
  // wrong type is noticed once the value is read (null ends at column 4), while a repeated field
  // is noticed at the closing quote of its key, before its value: the second "body" ends at column
  // 19. For the key "01" the fault is on the digit after the leading zero, column 14.
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"5", "invalid type: integer `5`, expected struct Document at line 1 column 1"},
      {"null", "invalid type: null, expected struct Document at line 1 column 4"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {R"({"body": [], "body": []})", "duplicate field `body` at line 1 column 19"},
      {R"({"styles": null})", "invalid type: null, expected struct StyleSheet at line 1 column 15"},
      {R"([[],{},{},{},{},{},[],{},{},[],[],{"separator":null},{"separator":null},1])",
       "trailing characters at line 1 column 73"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"{} {}", "trailing characters at line 1 column 4"},
      {R"({"body": [)", "EOF while parsing a list at line 1 column 10"},
      {R"({"body")", "EOF while parsing an object at line 1 column 7"},
      {R"({"parts": {"01": {}}})", "invalid number at line 1 column 14"},
      {R"({"parts": {"-1": {}}})", "invalid value: integer `-1`, expected u32 at line 1 column 14"},
      {R"({"parts": {"a": {}}})", "invalid value: expected key to be a number in quotes at line 1 column 12"},
      {R"({"parts": {" 1": {}}})", "invalid value: expected key to be a number in quotes at line 1 column 12"},
      {R"({"parts": {"1.5": {}}})", "invalid type: floating point `1.5`, expected u32 at line 1 column 15"},
      {R"({"parts": {"1 ": {}}})", "expected `\"` at line 1 column 14"},
      {R"({"parts": {"4294967296": {}}})", "invalid value: integer `4294967296`, expected u32 at line 1 column 22"},
      {R"({"parts": []})", "invalid type: sequence, expected a map at line 1 column 10"},
      {R"({"parts": {"1": {}}})", "missing field `kind` at line 1 column 18"},
      {"{\"parts\": {\"1\": {\n  }}}", "missing field `kind` at line 2 column 3"},
      {R"({"parts": {"1": {"kind": "header"}}})", "missing field `blocks` at line 1 column 34"},
      {R"({"parts": {"1": {"kind": "header",}}})", "trailing comma at line 1 column 35"},
      {R"({"parts": {"1": []}})", "invalid length 0, expected struct Part with 3 elements at line 1 column 18"},
      {R"({"parts": {"1": ["footer"]}})", "invalid length 1, expected struct Part with 3 elements at line 1 column 26"},
      {R"({"parts": {"1": ["footer",]}})", "trailing comma at line 1 column 27"},
      {R"({"parts": {"1": ["footer", [], {}, 1]}})", "trailing characters at line 1 column 36"},
      {R"({"parts": {"1": {"kind": "Header", "blocks": []}}})",
       "unknown variant `Header`, expected one of `header`, `footer`, `footnote`, `endnote`, `comment`, `textBox` at "
       "line 1 column 33"},
      {R"({"parts": {"1": {"kind": 5, "blocks": []}}})", "expected value at line 1 column 26"},
      {R"({"parts": {"1": {"kind": "header", "blocks": [], "body": null}}})",
       "invalid type: null, expected struct TextBody at line 1 column 61"},
      {R"({"parts": {"1": {"kind": "header", "blocks": [], "kind": "footer"}}})",
       "duplicate field `kind` at line 1 column 55"},
      {R"({"footnoteSeparators": 3})", "invalid type: integer `3`, expected struct NoteSeparators at line 1 column 24"},
      {R"({"footnoteSeparators": {"separator": null, "separator": null}})",
       "duplicate field `separator` at line 1 column 54"},
      {R"({"body": {}})", "invalid type: map, expected a sequence at line 1 column 9"},
      {R"({"body": [5]})", "invalid type: integer `5`, expected internally tagged enum Block at line 1 column 11"},
      {R"({"body": [{}]})", "missing field `kind` at line 1 column 12"},
      {R"({"body": [{"kind": "para"}]})", "missing field `text` at line 1 column 26"},
      {"[]", "ok"},
      {"{\"Body\": [1], \"unknown\": {\"deep\": [[[[]]]]}}", "ok"},
      {R"({"parts": {"1": {"kind": {"footer": null}, "blocks": [], "body": {}}}})", "ok"},
  };
  // The cases have no names, so the text itself labels a failure.
  for (const auto& c : cases) EXPECT_EQ(read_result(c.text), c.result) << c.text;

  // A skipped member is not counted, however deep; values buffered inside
  // a block are.
  EXPECT_EQ(read_result("{\"unknown\": " + std::string(200, '[') + std::string(200, ']') + "}"), "ok");
  std::string deep = "{\"body\": [{\"kind\": \"para\", \"text\": \"\", \"runs\": [], \"x\": ";
  // The opening text is 56 characters long, so column 325 is the 269th bracket. The document
  // object, the body list and the block are already open around it, which makes that bracket the
  // 272nd level, one more than the budget allows.
  EXPECT_EQ(read_result(deep + std::string(300, '[') + std::string(300, ']') + "}]}"),
            "recursion limit exceeded at line 1 column 325");
}

TEST(DocumentFile, MissingMembersComeFromANewDocument) {
  auto d = read_document_file(R"({"core": {"title": "T"}})");
  ASSERT_TRUE(d) << d.error().to_string();
  EXPECT_EQ(d->core.title, "T");
  ASSERT_EQ(d->body.size(), 1u);
  EXPECT_EQ(*d->styles, StyleSheet::builtin());
  // An empty list that is written out differs from a missing member: it replaces the new
  // document's single paragraph instead of leaving it in place.
  auto empty_body = read_document_file(R"({"body": []})");
  ASSERT_TRUE(empty_body);
  EXPECT_TRUE(empty_body->body.empty());  // the caller repairs it
  empty_body->ensure_nonempty();
  EXPECT_EQ(empty_body->body.size(), 1u);
  // Keys match by exact case, so "Body" is skipped as unknown and its "x" never arrives. The block
  // checked below is the empty paragraph of a new document.
  auto skipped = read_document_file(R"({"Body": [{"kind": "para", "text": "x", "runs": []}]})");
  ASSERT_TRUE(skipped);
  EXPECT_TRUE(skipped->body[0]->para()->text.empty());
}

TEST(DocumentFile, PartsAndSeparators) {
  Document d;
  // Part 10 goes in before part 2, and "10" also sorts before "2" as text, so finding 2 first
  // below shows that parts are written in numeric order.
  d.parts.emplace(10, Part{PartKind::TextBox, {para_block(Paragraph())},
                           text_body(TextVert::Horz, VAlign::Top, 2)});
  d.parts.emplace(2, Part{PartKind::Footer, {para_block(Paragraph())}, {}});
  std::string text = write_document_file(d);
  size_t two = text.find("\"2\": {");
  size_t ten = text.find("\"10\": {");
  ASSERT_NE(two, std::string::npos);
  EXPECT_LT(two, ten);
  // Both searches land on the same place only if no such member lies between the two parts. The
  // brace in the pattern keeps it from matching the document's own "body", which is a list.
  EXPECT_EQ(text.find("\"body\": {", two), text.find("\"body\": {", ten));  // only the linked box writes "body"
  EXPECT_NE(text.find("\"vert\": \"horz\",\n        \"anchor\": \"top\",\n        \"next\": 2"), std::string::npos);

  // A number repeated among the parts is not a fault, unlike a repeated field of a record: the
  // later entry replaces the earlier one.
  auto later = read_document_file(R"({"parts": {"3": {"kind": "header", "blocks": []}, "3": {"kind": "footer", "blocks": []}}})");
  ASSERT_TRUE(later);
  EXPECT_EQ(later->parts.at(3).kind, PartKind::Footer);

  NoteSeparators none;
  EXPECT_EQ(json::to_compact(none), R"({"separator":null,"continuationSeparator":null,"continuationNotice":null})");
  // In array form the elements fill the members in order and may stop early. The one inner list
  // becomes the separator, set but empty, and the members after it stay unset.
  auto from_array = json::from_text<NoteSeparators>("[[]]");
  ASSERT_TRUE(from_array);
  EXPECT_TRUE(from_array->separator && from_array->separator->empty());
  EXPECT_FALSE(from_array->continuation_separator);
  EXPECT_EQ(json::from_text<NoteSeparators>("{}").value(), NoteSeparators{});

  // The value form orders keys by name, whereas the file text checked above has "vert", "anchor",
  // "next".
  EXPECT_EQ(json::to_value(TextBody{}).to_compact(), R"({"anchor":"top","next":null,"vert":"horz"})");
  EXPECT_EQ(json::to_value(PartKind::TextBox).to_compact(), "\"textBox\"");
}

TEST(DocumentFile, Positions) {
  Pos p{StoryRef::part(3), Path{1, 0, 2, 0}, 5};
  EXPECT_EQ(pos_to_value(p).to_compact(), R"({"off":5,"path":[1,0,2,0],"story":{"part":3}})");
  EXPECT_EQ(pos_to_value(Pos::body(0, 0)).to_compact(), R"({"off":0,"path":[0],"story":"body"})");
  // A position is checked for form only, with no document at hand, so path 99 and offset 12345
  // pass. Numbers must be integers in range: 1.0 is refused although it is whole, and 4294967296
  // is one past the largest 32-bit value. An unknown member is ignored beside "story" but refused
  // inside it.
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {R"({"story": {"body": null}, "path": [0], "off": 1, "extra": true})", true},
      {R"(["body", [3], 7])", true},
      {R"(["body", [3]])", false},
      {R"(["body", [3], 7, 8])", false},
      {R"({"story": "part", "path": [], "off": 0})", false},
      {R"({"story": {"part": 1, "x": 2}, "path": [], "off": 0})", false},
      {R"({"story": {"body": 1}, "path": [], "off": 0})", false},
      {R"({"story": "body", "path": [-1], "off": 0})", false},
      {R"({"story": "body", "path": [4294967296], "off": 0})", false},
      {R"({"story": "body", "path": [1.0], "off": 0})", false},
      {R"({"story": "body", "path": [], "off": 2.0})", false},
      {R"({"story": "body", "path": [99], "off": 12345})", true},
      {R"({"path": [], "off": 0})", false},
  };
  for (const auto& c : cases) {
    // Every text here is valid JSON, so a refusal can come only from the conversion to a position.
    auto v = json::parse(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(pos_from_value(*v).has_value(), c.ok) << c.text;
  }
  auto missing = pos_from_value(*json::parse("{}"));
  EXPECT_EQ(missing.error().member, "story");
  EXPECT_EQ(missing.error().message, "missing field `story`");
}

// Small document files covering every top-level member: each reads and
// writes back byte-identically. BRIVEL_REGENERATE=1 rewrites them.
Document sample(int which) {
  // The stored files are compared with these documents, so a change here requires rewriting them.
  // Values must stay fixed, including the revision's time, or the bytes would differ from run to
  // run.
  Document d;
  switch (which) {
    case 0:
      break;
    case 1: {
      d.body = {para_block(Paragraph::with_text("Hello", CharProps{})), make_block(Block(Table::make(2, 2, 200)))};
      // Called before the parts are added, so it completes only the body and its table cells.
      d.ensure_nonempty();
      d.add_part(PartKind::Header, {para_block(Paragraph::with_text("Header", CharProps{}))}).value();
      uint32_t box = d.add_part(PartKind::TextBox, {}).value();
      // The box is found by the number add_part returned, because its settings are not among that
      // call's arguments.
      d.parts.mut().at(box).body = text_body(TextVert::Vert, VAlign::Center, std::nullopt);
      d.comments.emplace(4, Comment{});
      d.revisions.push_back(Revision::make(RevisionKind::Insert, "Ann", "2026-12-13T10:00:00Z"));
      Source s;
      s.tag = "Knuth84";
      d.sources.push_back(s);
      d.set_custom_prop("Client", "ACME");
      d.core.title = "Sample";
      // One separator holds a paragraph and the notice below holds an empty list, so the round
      // trip must keep set, set but empty, and unset apart.
      d.footnote_separators.separator = BlockList{para_block(Paragraph())};
      d.endnote_separators.continuation_notice = BlockList{};
      break;
    }
  }
  return d;
}

TEST(DocumentFile, SmallFilesRoundTrip) {
  // The position of a name is the number passed to sample(), so a new file needs a case there and
  // a higher loop limit below.
  const char* names[] = {"new.json", "members.json"};
  for (int k = 0; k < 2; ++k) {
    const std::string path = data_path(names[k]);
    // Any value of the variable turns this on, even 0. The temporary stream closes at the end of
    // the statement, so the read below sees the whole file, and binary mode keeps line ends as
    // written.
    if (std::getenv("BRIVEL_REGENERATE")) std::ofstream(path, std::ios::binary) << write_document_file(sample(k));
    const std::string text = read_file(path);
    ASSERT_FALSE(text.empty()) << path;
    auto d = read_document_file(text);
    ASSERT_TRUE(d) << names[k] << ": " << d.error().to_string();
    EXPECT_EQ(*d, sample(k)) << names[k];
    // Equal documents alone would not reveal a change of layout or member order; comparing the
    // text does.
    EXPECT_EQ(write_document_file(*d), text) << names[k];
    EXPECT_TRUE(d->media.empty());
  }
}

}  // namespace
}  // namespace brivel::doc
