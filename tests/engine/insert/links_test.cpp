// Links and bookmarks through Session::run: targets and the refused
// schemes, linked selections and typed links, removing a link, bookmark
// names and the replacement of an earlier bookmark of the same name.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace brivel::engine {
namespace {

using doc::Pos;
using namespace cmd_test;

// ASSERT_TRUE returns from this helper alone, so after a failed command the calling test goes on
// with the session as that command left it. The message with the command and its parameters is
// there to tell such a first failure from the ones that follow.
void run_ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
}

// Builds the object directly instead of parsing a JSON literal, so the quotes, tabs and control
// characters in the tested targets need no escaping.
json::Value url_params(std::string_view url) { return json::Value::object({{"url", json::Value(url)}}); }

// props_at gives the properties of the character that ends at the offset, so offset 5 of "one two"
// asks about the "t". The block must be a paragraph, since the result of para() is not checked,
// and the reference is good only while the document stays unchanged.
const doc::CharProps& at(const Session& s, uint32_t block, uint64_t off) {
  return s.doc.body[block]->para()->props_at(off);
}

// The body's bookmark objects in reading order: "[name" for a start,
// "name]" for an end, with the paragraph and offset.
std::string marks(const Session& s) {
  // Walks the top level of the body alone: a table has no paragraph of its own and is skipped, so
  // bookmarks in cells or in a header don't show here. Each entry ends in a space, which the
  // expected strings must have too.
  std::string out;
  for (uint32_t k = 0; k < s.doc.body.size(); ++k) {
    const doc::Paragraph* para = s.doc.body[k]->para();
    if (!para) continue;
    // Runs parallel to the objects: offsets[n] is where the anchor of objects[n] stands in the
    // paragraph's text. An anchor takes three bytes there, so each one shifts whatever follows it
    // by three.
    const std::vector<uint64_t> offsets = para->object_offsets();
    for (size_t n = 0; n < para->objects.size(); ++n) {
      if (const auto* start = para->objects[n].as<doc::InlineObject::BookmarkStart>()) {
        out += "[" + start->name + "@" + std::to_string(k) + ":" + std::to_string(offsets[n]) + " ";
      } else if (const auto* end = para->objects[n].as<doc::InlineObject::BookmarkEnd>()) {
        out += end->name + "]@" + std::to_string(k) + ":" + std::to_string(offsets[n]) + " ";
      }
    }
  }
  return out;
}

TEST(InsertLink, WithoutATargetTheHostIsAsked) {
  // No url at all, parameters that are no object, a url that is no string, and a text without a
  // url: each counts as having no target, not as an error.
  for (std::string_view p : {"{}", "[]", R"({"url": 5})", R"({"text": "x"})"}) {
    Session s = real_session({"abc"});
    select(s, 0, 1, 0, 2);
    // The whole document as written to a file, so a change anywhere in it would show, not just one
    // in the selected text.
    const std::string before = doc::write_document_file(s.doc);
    const size_t steps = s.undo_stack.size();
    // The command succeeds and gives back the selection it found, here 1 to 2, so the host can
    // still link that text once it has a target.
    EXPECT_EQ(outcome(s, "insert.link", p),
              R"({"anchor":{"off":1,"path":[0],"story":"body"},"focus":{"off":2,"path":[0],"story":"body"}})");
    EXPECT_EQ(doc::write_document_file(s.doc), before) << p;
    EXPECT_EQ(s.undo_stack.size(), steps) << p;
    ASSERT_EQ(s.ui_requests.size(), 1u);
    EXPECT_EQ(s.ui_requests[0].to_compact(), R"({"open":"link"})");
  }
}

TEST(InsertLink, TargetsAcceptedAndRefused) {
  // The length limit includes its bound: 4096 bytes are accepted, and one more is refused below.
  const std::string longest(4096, 'a');
  // A browser ignores case, drops tabs and line breaks anywhere and strips leading spaces and
  // control characters before it reads the scheme, so the spellings below that differ just in
  // these are refused. A space inside stays, which makes "my javascript:x" a relative target, and
  // "x:javascript:alert(1)" has the scheme "x".
  const struct {
    std::string url;
    bool accepted;
  } cases[] = {
      {"target.html", true},
      {"#name", true},
      {"http://example.org/", true},
      {"https://example.org/guide", true},
      {"mailto:someone@example.org", true},
      {"file:///tmp/x.docx", true},
      {"ftp://example.org/x", true},
      {"javascript", true},          // no scheme: a relative target
      {"my javascript:x", true},     // not the scheme a browser reads
      {"x:javascript:alert(1)", true},
      {longest, true},
      {"", false},
      {longest + "a", false},
      // Schemes that run code or carry a document, as a browser reads them.
      {"javascript:alert(1)", false},
      {"JaVaScRiPt:alert(1)", false},
      {"java\tscript:alert(1)", false},
      {"jav\rascript:x", false},
      {"\njavascript:x", false},
      {" \x01\x1f javascript:x", false},
      {"vbscript:msgbox(1)", false},
      {"VBScript:x", false},
      {"data:text/html,<b>x</b>", false},
      {"DATA:,x", false},
      {"da\nta:x", false},
  };
  for (const auto& c : cases) {
    Session s = real_session({"abc"});
    select(s, 0, 0, 0, 3);
    const std::string got = outcome_of(s, "insert.link", url_params(c.url));
    if (c.accepted) {
      EXPECT_EQ(got.find("bad"), std::string::npos) << c.url << ": " << got;
      // The target is stored exactly as given, with nothing trimmed or rewritten.
      EXPECT_EQ(at(s, 0, 1).link, std::optional<std::string>(c.url));
    } else {
      EXPECT_EQ(got, "bad parameters: bad url") << c.url;
      EXPECT_FALSE(at(s, 0, 1).link);
    }
  }
}

TEST(InsertLink, ASelectionIsLinkedAcrossParagraphs) {
  Session s = real_session({"one two", "three four"});
  // From the "t" of "two" to the last "e" of "three", so the link has to be set on part of each
  // paragraph.
  select(s, 0, 4, 1, 5);
  run_ok(s, "insert.link", R"({"url": "https://example.org/", "text": "ignored"})");
  EXPECT_EQ(test::body_text(s), "one two|three four");
  EXPECT_FALSE(at(s, 0, 4).link);
  // The first and last linked character of each paragraph. The checks at 0:4 and 1:6 are the
  // spaces just outside the selection, which must stay unlinked.
  for (const auto& [block, off] : std::vector<std::pair<uint32_t, uint64_t>>{{0, 5}, {0, 7}, {1, 1}, {1, 5}}) {
    EXPECT_EQ(at(s, block, off).link, std::optional<std::string>("https://example.org/")) << block << ":" << off;
    EXPECT_EQ(at(s, block, off).style, std::optional<std::string>("Hyperlink"));
  }
  EXPECT_FALSE(at(s, 1, 6).link);
  // The selection stays as it was, and the style is defined.
  EXPECT_EQ(s.sel.anchor, Pos::body(0, 4));
  EXPECT_EQ(s.sel.focus, Pos::body(1, 5));
  EXPECT_TRUE(s.doc.styles->get("Hyperlink"));
}

TEST(InsertLink, AtACaretTheTextGoesInLinkedAndTypingDoesNotContinueIt) {
  Session s = real_session({"ab"});
  s.doc.styles.make_mut().styles.clear();  // as a file without the style
  s.sel = Selection::caret(Pos::body(0, 1));
  run_ok(s, "insert.link", R"({"url": "target.html"})");
  EXPECT_EQ(test::body_text(s), "atarget.htmlb");
  // The caret ends after the inserted text: 1 plus the 11 bytes of "target.html", which stands in
  // for the missing "text".
  EXPECT_EQ(s.sel.focus, Pos::body(0, 12));
  EXPECT_EQ(at(s, 0, 12).link, std::optional<std::string>("target.html"));
  EXPECT_EQ(at(s, 0, 12).style, std::optional<std::string>("Hyperlink"));
  EXPECT_TRUE(s.doc.styles->get("Hyperlink"));
  // Typed right at the link's end, where text would normally take on the properties of the
  // character before it. The "z" ends at offset 13 and must have neither link nor style.
  run_ok(s, "text.insert", R"({"text": "z"})");
  EXPECT_EQ(test::body_text(s), "atarget.htmlzb");
  EXPECT_FALSE(at(s, 0, 13).link);
  EXPECT_FALSE(at(s, 0, 13).style);

  // "text" is used when it is a string, also an empty one.
  Session t = real_session({""});
  run_ok(t, "insert.link", R"({"url": "#top", "text": "to the top"})");
  EXPECT_EQ(test::body_text(t), "to the top");
  EXPECT_EQ(at(t, 0, 3).link, std::optional<std::string>("#top"));
  Session e = real_session({"x"});
  run_ok(e, "insert.link", R"({"url": "#top", "text": ""})");
  EXPECT_EQ(test::body_text(e), "x");
}

TEST(InsertRemoveLink, TheStyleGoesOnlyWhenItCameWithTheLink) {
  Session s = real_session({"linked", "emphasis"});
  select(s, 0, 0, 0, 6);
  run_ok(s, "insert.link", R"({"url": "https://example.org/"})");
  select(s, 1, 0, 1, 8);
  run_ok(s, "insert.link", R"({"url": "https://example.org/"})");
  // Changes the style behind the command's back and leaves the link in place, so the second
  // paragraph is linked text with a style that is not the link's own.
  ASSERT_TRUE(s.doc.body[1].make_mut().para()->format(0, 8, [](doc::CharProps& c) { c.style = "Emphasis"; }));

  select(s, 0, 0, 1, 8);
  run_ok(s, "insert.removeLink");
  EXPECT_FALSE(at(s, 0, 3).link);
  EXPECT_FALSE(at(s, 0, 3).style);
  EXPECT_FALSE(at(s, 1, 3).link);
  EXPECT_EQ(at(s, 1, 3).style, std::optional<std::string>("Emphasis"));

  // A caret inside a linked word takes the link off that word.
  Session w = real_session({"one two"});
  select(w, 0, 0, 0, 7);
  run_ok(w, "insert.link", R"({"url": "#x"})");
  w.sel = Selection::caret(Pos::body(0, 1));
  run_ok(w, "insert.removeLink");
  EXPECT_FALSE(at(w, 0, 1).link);
  // Offset 6 lies in "two", which was linked by the same command but is another word than the
  // caret's.
  EXPECT_EQ(at(w, 0, 6).link, std::optional<std::string>("#x"));
}

TEST(InsertBookmark, NamesAsTrimmedAndChecked) {
  // Each letter takes two bytes, 80 in all, so this name passes only if the limit counts
  // characters and not bytes.
  const std::string forty_letters = [] {
    std::string s;
    for (int k = 0; k < 40; ++k) s += "\xC3\xA9";  // é
    return s;
  }();
  const std::string bad =
      "bad parameters: bookmark names start with a letter, have no spaces and at most 40 characters";
  const struct {
    json::Value params;
    std::string outcome;  // the stored name, or the error
  } cases[] = {
      {json::Value::object({{"name", json::Value("  intro  ")}}), "intro"},
      {json::Value::object({{"name", json::Value("\tintro\n")}}), "intro"},
      {json::Value::object({{"name", json::Value("_hidden")}}), "_hidden"},
      {json::Value::object({{"name", json::Value("\xC3\x9C" "berblick")}}), "\xC3\x9C" "berblick"},
      {json::Value::object({{"name", json::Value("CaseKept")}}), "CaseKept"},
      {json::Value::object({{"name", json::Value(forty_letters)}}), forty_letters},
      {json::Value::object({{"name", json::Value(forty_letters + "e")}}), bad},
      {json::Value::object({{"name", json::Value(std::string(41, 'a'))}}), bad},
      {json::Value::object({{"name", json::Value("1st")}}), bad},
      {json::Value::object({{"name", json::Value("my mark")}}), bad},
      {json::Value::object({{"name", json::Value("")}}), bad},
      {json::Value::object({{"name", json::Value("   ")}}), bad},
      {json::Value::object({{"name", json::Value(5)}}), "bad parameters: `name` (string) is required"},
      {json::Value::object(), "bad parameters: `name` (string) is required"},
  };
  for (const auto& c : cases) {
    Session s = real_session({"abc"});
    const std::string got = outcome_of(s, "insert.bookmark", c.params);
    // Branches on what the command did, not on what the case expects, and still catches both
    // mistakes: a refused good name differs from the expected name, and an accepted bad one leaves
    // marks that don't match the error text.
    if (got.starts_with("bad")) {
      EXPECT_EQ(got, c.outcome) << c.params.to_compact();
      EXPECT_EQ(marks(s), "");
    } else {
      // With a caret the pair is empty: both marks go in at 0, and the start's anchor pushes the
      // end to 3.
      EXPECT_EQ(marks(s), "[" + c.outcome + "@0:0 " + c.outcome + "]@0:3 ") << c.params.to_compact();
    }
  }
}

TEST(InsertBookmark, TheEndGoesInFirstAndTheSelectionStays) {
  Session s = real_session({"abcdef"});
  select(s, 0, 4, 0, 1);  // backward
  run_ok(s, "insert.bookmark", R"({"name": "b"})");
  // The end goes in at 4 while that offset still holds, then the start at 1 moves it on by three,
  // to 7. In the other order the end would land three bytes too early unless its offset were
  // adjusted.
  EXPECT_EQ(marks(s), "[b@0:1 b]@0:7 ");
  EXPECT_EQ(s.sel.anchor, Pos::body(0, 4));
  EXPECT_EQ(s.sel.focus, Pos::body(0, 1));
  EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), "abcdef");
}

TEST(InsertBookmark, AnEarlierBookmarkOfTheNameIsReplaced) {
  // Twice in one paragraph: one pair is left.
  Session s = real_session({"abcdef"});
  select(s, 0, 0, 0, 2);
  run_ok(s, "insert.bookmark", R"({"name": "x"})");
  ASSERT_EQ(marks(s), "[x@0:0 x]@0:5 ");
  // The earlier pair stood before the caret: the new one still goes in
  // where the caret's text is ("ab|cdef" is now "abcd|ef").
  s.sel = Selection::caret(Pos::body(0, 10));
  run_ok(s, "insert.bookmark", R"({"name": "x"})");
  // Removing the old pair takes two anchors of three bytes from before the caret, so 10 becomes 4.
  // The new end then stands at 7, behind its start.
  EXPECT_EQ(marks(s), "[x@0:4 x]@0:7 ");
  EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), "abcdef");
  EXPECT_EQ(s.sel.focus, Pos::body(0, 4));

  // Across paragraphs: the start goes with the first end of the name in its
  // own paragraph; an end in another paragraph stays, and so do other names.
  Session m = real_session({"one", "two", "three"});
  select(m, 0, 1, 2, 2);
  run_ok(m, "insert.bookmark", R"({"name": "span"})");
  m.sel = Selection::caret(Pos::body(1, 1));
  run_ok(m, "insert.bookmark", R"({"name": "other"})");
  ASSERT_EQ(marks(m), "[span@0:1 [other@1:1 other]@1:4 span]@2:2 ");
  m.sel = Selection::caret(Pos::body(1, 0));
  run_ok(m, "insert.bookmark", R"({"name": "span"})");
  // The start in the first paragraph is gone, while its end at 2:2 is left without a partner. The
  // new pair adds six bytes at the front of the second paragraph, which moves "other" from 1 and 4
  // to 7 and 10.
  EXPECT_EQ(marks(m), "[span@1:0 span]@1:3 [other@1:7 other]@1:10 span]@2:2 ");
}

TEST(InsertBookmark, BookmarksInTablesAreReplacedAndOtherStoriesAreLeftAlone) {
  Session s = real_session({"body"});
  ASSERT_TRUE(s.run("insert.table", params(R"({"rows": 1, "cols": 1})")));
  run_ok(s, "insert.bookmark", R"({"name": "cell"})");
  // The table went in as block 0, ahead of the text, so "body" is block 1 from here on. This path
  // leads to the paragraph in the table's single cell.
  const doc::Path cell{0, 0, 0, 0};
  ASSERT_EQ(s.doc.para(doc::StoryRef::body(), cell)->objects.size(), 2u);
  // A header holding a bookmark of the same name.
  doc::Part header;
  header.kind = doc::PartKind::Header;
  header.blocks.push_back(doc::para_block(doc::Paragraph::with_text("head", {})));
  // Put straight into the parts, with no section naming it: the bookmark command needs just a
  // story its caret can stand in.
  s.doc.parts.emplace(1, header);
  s.sel = Selection::caret(Pos{doc::StoryRef::part(1), doc::Path{0}, 0});
  run_ok(s, "insert.bookmark", R"({"name": "cell"})");
  ASSERT_EQ(s.doc.para(doc::StoryRef::part(1), doc::Path{0})->objects.size(), 2u);

  s.sel = Selection::caret(Pos::body(1, 2));
  run_ok(s, "insert.bookmark", R"({"name": "cell"})");
  // marks() can't see into the table, so the cell is checked by its path.
  EXPECT_TRUE(s.doc.para(doc::StoryRef::body(), cell)->objects.empty());
  EXPECT_EQ(s.doc.para(doc::StoryRef::part(1), doc::Path{0})->objects.size(), 2u);
  EXPECT_EQ(marks(s), "[cell@1:2 cell]@1:5 ");
}

TEST(InsertBookmark, ALongDocumentFindsItsEarlierBookmarksAfterEveryChange) {
  // Long enough for the body to be kept in many pieces; each command sees
  // the bookmarks as the commands before it and undo left them.
  std::vector<std::string> texts(3000, "paragraph");
  Session s = real_session({});
  s.doc.body.clear();
  for (const std::string& text : texts) s.doc.body.push_back(doc::para_block(doc::Paragraph::with_text(text, {})));
  // Asks the document's own list of bookmarks, pairs of name and place, and not the paragraphs, so
  // an entry left over from an earlier state would be counted.
  const auto count = [&](std::string_view name) {
    size_t n = 0;
    for (const auto& [found, at] : s.doc.bookmarks()) n += found == name;
    return n;
  };
  s.sel = Selection::caret(Pos::body(2500, 4));
  run_ok(s, "insert.bookmark", R"({"name": "far"})");
  s.sel = Selection::caret(Pos::body(1200, 0));
  run_ok(s, "insert.bookmark", R"({"name": "near"})");
  s.sel = Selection::caret(Pos::body(10, 2));
  run_ok(s, "insert.bookmark", R"({"name": "far"})");
  EXPECT_EQ(count("far"), 1u);
  // The list is in reading order: the new "far" at 10 comes before "near" at 1200, though it was
  // made later.
  EXPECT_EQ(s.doc.bookmarks().front().second, Pos::body(10, 2));
  EXPECT_TRUE(s.doc.body[2500]->para()->objects.empty());

  run_ok(s, "edit.undo");
  // One undo takes back the whole replacement, so both anchors of the earlier pair are here again
  // and the next command has to find them.
  EXPECT_EQ(s.doc.body[2500]->para()->objects.size(), 2u);
  // A paragraph split near the start moves every later one.
  s.sel = Selection::caret(Pos::body(5, 3));
  run_ok(s, "text.newParagraph");
  s.sel = Selection::caret(Pos::body(2999, 0));
  run_ok(s, "insert.bookmark", R"({"name": "far"})");
  EXPECT_EQ(count("far"), 1u);
  // The split moved the old pair from 2500 to 2501. A search that still went by the earlier places
  // would miss it and leave two bookmarks named "far".
  EXPECT_TRUE(s.doc.body[2501]->para()->objects.empty());
  EXPECT_EQ(s.doc.body[2999]->para()->objects.size(), 2u);
  s.sel = Selection::caret(Pos::body(0, 0));
  run_ok(s, "insert.bookmark", R"({"name": "near"})");
  EXPECT_EQ(count("near"), 1u);
  // "near" was moved by the same split, from 1200 to 1201, and has not been touched since.
  EXPECT_TRUE(s.doc.body[1201]->para()->objects.empty());
}

}  // namespace
}  // namespace brivel::engine
