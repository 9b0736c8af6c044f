// The comment list of text exports: the quotes gathered from the body, the
// order of entries, threads, the limits and the three written forms.
#include "formats/comments.h"

#include "doc/document/document.h"
#include "formats/formats.h"
#include "formats/markdown/markdown_writer.h"

#include <gtest/gtest.h>

namespace comments_test {

namespace doc = brivel::doc;
namespace comments = brivel::formats::comments;
using comments::Note;

// A paragraph from a text in which "{n" opens and "}n" closes comment n
// (one digit).
doc::Paragraph marked(std::string_view spec) {
  doc::Paragraph para = doc::Paragraph::with_text("", {});
  for (size_t at = 0; at < spec.size(); ++at) {
    const char c = spec[at];
    if ((c == '{' || c == '}') && at + 1 < spec.size()) {
      // The digit is read with a second step of at, so the loop's own ++at lands past both
      // characters: "{1" gives '1' - '0' = 1. What follows a brace is not checked, so a spec must
      // put a digit there. A brace that ends the spec is inserted as text.
      const uint32_t id = static_cast<uint32_t>(spec[++at] - '0');
      const uint64_t end = para.text.size();
      if (c == '{') EXPECT_TRUE(para.insert_object(end, doc::obj::CommentStart{id}, doc::CharPropsRef()));
      else EXPECT_TRUE(para.insert_object(end, doc::obj::CommentEnd{id}, doc::CharPropsRef()));
    } else {
      EXPECT_TRUE(para.insert_text(para.text.size(), std::string(1, c), doc::CharPropsRef()));
    }
  }
  return para;
}

// Both methods return the builder itself, so calls chain on a temporary; a Case copies the result
// before that temporary dies at the end of the statement.
struct Builder {
  doc::Document document = doc::Document::from_text("");
  Builder& body(std::initializer_list<std::string_view> paras) {
    // Drops whatever from_text("") put in the body, so the given paragraphs are the whole of it.
    document.body.clear();
    for (std::string_view p : paras) document.body.push_back(doc::para_block(marked(p)));
    return *this;
  }
  // The text goes into a part of its own and the comment refers to it by the part's id. The parent
  // is stored unchecked, which lets cases build orphans and cycles. No anchor is made here: that
  // comes from the marks given to body().
  Builder& comment(uint32_t id, std::string author, std::string text, std::optional<uint32_t> parent = {}) {
    auto part = document.add_part(doc::PartKind::Comment, {doc::para_block(doc::Paragraph::with_text(text, {}))});
    EXPECT_TRUE(part);
    doc::Comment c;
    c.author = std::move(author);
    c.parent = parent;
    c.part = *part;
    document.comments[id] = c;
    return *this;
  }
};

TEST(CommentList, Notes) {
  struct Case {
    const char* what;
    Builder built;
    std::vector<Note> notes;
  };
  const std::string long_text(250, 'x');
  const std::string exact(200, 'y');
  std::vector<Case> cases;
  cases.push_back({"no comments", Builder().body({"plain"}), {}});
  // The paragraph break inside the range becomes one space, like the doubled space before it; the
  // comment's own text is also trimmed at both ends.
  cases.push_back({"a range over two paragraphs, white space collapsed",
                   Builder().body({"a {1one  two", "three}1 b"}).comment(1, "Ann", " said\n so "),
                   {{"Ann", "one two three", "said so", {}}}});
  // Comment 5 starts twice, and its two ranges join with nothing between them: "five" + "again".
  // Comment 1 has no range, so it follows the anchored ones with an empty quote.
  cases.push_back({"anchored first, in order of the first start; the others by id; blank author",
                   Builder().body({"{5five}5 {2two}2 {5again}5"}).comment(1, "  ", "one").comment(2, "B", "t").comment(5, "C", "f"),
                   {{"C", "fiveagain", "f", {}}, {"B", "two", "t", {}}, {"Author", "", "one", {}}}});
  cases.push_back({"nested ranges quote into both",
                   Builder().body({"{1a{2b}2c}1"}).comment(1, "A", "x").comment(2, "B", "y"),
                   {{"A", "abc", "x", {}}, {"B", "b", "y", {}}}});
  cases.push_back({"250 characters shown as 200 and an ellipsis; exactly 200 whole",
                   Builder().body({"{1" + long_text + "}1", "{2" + exact + "}2"}).comment(1, "A", "x").comment(2, "B", "y"),
                   {{"A", std::string(200, 'x') + "\u2026", "x", {}}, {"B", exact, "y", {}}}});
  // Comment 4 answers 3, which answers 1, so both land in the one flat reply list of 1. The range
  // of 3 is not quoted, as a reply holds just author and text. Parent 99 does not exist, which
  // makes 6 a root.
  cases.push_back({"a reply to a reply goes to the thread's first; a missing parent makes a root",
                   Builder().body({"{1q}1 {3r}3"}).comment(1, "A", "root").comment(3, "C", "answer", 1)
                       .comment(4, "D", "deeper", 3).comment(6, "E", "orphan", 99),
                   {{"A", "q", "root", {{"C", "answer"}, {"D", "deeper"}}}, {"E", "", "orphan", {}}}});
  // The range of 1 is still open when the body ends, so it takes in "b" as well.
  cases.push_back({"a start without an end runs to the end of the body; an end without a start does nothing",
                   Builder().body({"x }2{1a", "b"}).comment(1, "A", "t"),
                   {{"A", "a b", "t", {}}}});
  // After 64 steps (an even number) each stands where it began: two roots.
  cases.push_back({"a cycle of parents ends",
                   Builder().body({"z"}).comment(1, "A", "a", 2).comment(2, "B", "b", 1),
                   {{"A", "", "a", {}}, {"B", "", "b", {}}}});
  for (const Case& c : cases) EXPECT_EQ(comments::notes(c.built.document), c.notes) << c.what;
}

TEST(CommentList, WrittenForms) {
  Builder built;
  built.body({"see {1here}1"}).comment(1, "Ann", "commented text").comment(2, "Bo*b", "reply <ok>", 1);
  const doc::Document& document = built.document;
  // Returns a string instead of bytes so that a failed comparison prints readable text.
  auto append = [&](std::string_view start, std::string_view ext) {
    std::vector<uint8_t> bytes(start.begin(), start.end());
    bytes = comments::append(std::move(bytes), ext, document);
    return std::string(bytes.begin(), bytes.end());
  };
  // Plain text takes CRLF line ends and leaves "*" and "<ok>" as they are; the Markdown form below
  // uses LF and escapes both.
  EXPECT_EQ(append("body", "txt"),
            "body\r\n\r\nComments\r\n\r\n[1] Ann on \u201chere\u201d: commented text\r\n    Bo*b: reply <ok>\r\n");
  EXPECT_EQ(append("body", "md"),
            "body\n\n## Comments\n\n1. **Ann** on \u201chere\u201d: commented text\n    - **Bo\\*b**: reply \\<ok\\>\n");
  const std::string section =
      "<section class=\"comments\">\n<h2>Comments</h2>\n<ol>\n<li id=\"comment-1\"><p><strong>Ann</strong> on "
      "<q>here</q>: commented text</p><ul><li><strong>Bo*b</strong>: reply &lt;ok&gt;</li></ul></li>\n</ol>\n"
      "</section>\n";
  // The section goes before the last "</body>", not the first. With no such tag, as in the next
  // check, it goes at the end.
  EXPECT_EQ(append("<body></body>x</body>", "html"), "<body></body>x" + section + "</body>");
  EXPECT_EQ(append("<p>no end", "htm"), "<p>no end" + section);
  // The byte 0xFF can't occur in UTF-8.
  EXPECT_EQ(append("\xFF", "html"), "\xFF") << "not UTF-8: unchanged";
  EXPECT_EQ(append("same", "rtf"), "same");
  // Without comments not even the heading is added.
  EXPECT_EQ(comments::append({'a'}, "txt", doc::Document::from_text("no comments")), std::vector<uint8_t>{'a'});
}

TEST(CommentList, ThroughTheExportAndWhatIsLeftOut) {
  Builder built;
  built.body({"{1x}1"}).comment(1, "Ann", "y");
  const auto plain = brivel::formats::export_with("TXT", built.document, {false});
  const auto marked_up = brivel::formats::export_with("TXT", built.document, {true});
  // Each result has two layers, and both must hold before value() is read below.
  ASSERT_TRUE(plain && *plain && marked_up && *marked_up);
  const std::string text(marked_up->value().begin(), marked_up->value().end());
  // Just the end is compared, so how the exporter writes the body itself is not pinned here.
  EXPECT_TRUE(text.ends_with("\r\n\r\nComments\r\n\r\n[1] Ann on \u201cx\u201d: y\r\n")) << text;
  EXPECT_EQ(brivel::formats::left_out("txt", built.document, {false}), std::vector<std::string>{"1 comment"});
  EXPECT_TRUE(brivel::formats::left_out("txt", built.document, {true}).empty());
  // For "odt" the comment is reported as left out even with the flag set, unlike "txt" above.
  EXPECT_EQ(brivel::formats::left_out("odt", built.document, {true}), std::vector<std::string>{"1 comment"});
}

TEST(MarkdownEscape, SpecialCharactersAndBreaks) {
  // The control characters 0x0C and 0x0E are dropped, while tab and line feed stay. A \x escape
  // takes in every hex digit after it, so the letters that follow one here, m and n, must not be
  // hex digits.
  EXPECT_EQ(brivel::formats::markdown::escape("a&b*c<d>e[f\\g]h_i`j|k~l\x0Cm\x0En\to\np"),
            "a\\&b\\*c\\<d\\>e\\[f\\\\g\\]h\\_i\\`j\\|k\\~lmn\to\np");
}

}  // namespace comments_test
