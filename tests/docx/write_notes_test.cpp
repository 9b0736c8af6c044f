// The header, footer, notes and comments parts, the note references and
// comment markers that point into them, and their round trip through our
// own reader.

#include "doc/document/document.h"
#include "docx/docx.h"
#include "docx/write/parts.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

namespace brivel::docx {
namespace {
namespace notes_test {

using doc::InlineObject;
// Three bytes that hold an inline object's place in a paragraph's text. The objects sit in a
// separate vector, in the order of their placeholders.
constexpr std::string_view OBJ = "\xEF\xBF\xBC";

// A paragraph of plain text where each "@" anchors the next object.
doc::Paragraph para(std::string_view text, std::vector<InlineObject> objects = {}) {
  // Nothing here checks that the number of "@" matches the number of objects, so each caller has
  // to keep the two equal.
  doc::Paragraph p;
  for (const char c : text) {
    if (c == '@')
      p.text += OBJ;
    else
      p.text += c;
  }
  // One run covers the whole text, empty text included, which is why tests can style a paragraph
  // through runs[0]. The size is in bytes: "a@" gives 4, one for the letter and three for the
  // placeholder.
  p.runs.push_back({p.text.size(), {}});
  p.objects = std::move(objects);
  return p;
}

// Takes the paragraphs by value and moves each one into its own block, keeping their order.
doc::BlockList blocks(std::vector<doc::Paragraph> paras) {
  doc::BlockList list;
  for (doc::Paragraph& p : paras) list.push_back(doc::para_block(std::move(p)));
  return list;
}

// Notes and comment texts share the one id space of d.parts, whatever their kind. Adding a second
// part under an id already in use replaces the first.
void add_part(doc::Document& d, uint32_t id, doc::PartKind kind, doc::BlockList list) {
  doc::Part part;
  part.kind = kind;
  part.blocks = std::move(list);
  d.parts[id] = std::move(part);
}

// The id is the key of the note's story in d.parts, not the number that gets written: footnote(5)
// can come out as w:id 1. An empty custom string means no custom mark.
InlineObject footnote(uint32_t id, std::string custom = {}) {
  return InlineObject(InlineObject::NoteRef{doc::NoteKind::Footnote, id, std::move(custom)});
}
InlineObject endnote(uint32_t id) { return InlineObject(InlineObject::NoteRef{doc::NoteKind::Endnote, id, {}}); }

// Fills in the body only. Parts, comments and revisions are left for the test to add, under the
// ids that the paragraphs' objects already use.
doc::Document with_body(std::vector<doc::Paragraph> paras) {
  doc::Document d;
  d.body = blocks(std::move(paras));
  return d;
}

// What the root element of a part holds.
std::string root_content(const std::string& part) {
  // The XML declaration ends in a ">" of its own, so the search has to begin behind it to find the
  // end of the root's start tag. The last "</" then opens the root's end tag. After the
  // declaration, <r a="b"><x/></r> gives <x/>. The part must start with the declaration and have a
  // root with a separate end tag.
  const size_t decl = test::DECL.size();
  const size_t start = part.find('>', decl) + 1;
  const size_t end = part.rfind("</");
  return part.substr(start, end - start);
}

// The two entries written when the document sets no separators of its own. They take the ids -1
// and 0, so the first id left for a real note is 1.
const std::string SEPARATORS =
    "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" "
    "w:lineRule=\"auto\"/></w:pPr><w:r><w:separator/></w:r></w:p></w:footnote>"
    "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" "
    "w:lineRule=\"auto\"/></w:pPr><w:r><w:continuationSeparator/></w:r></w:p></w:footnote>";
// The start of the run that holds a note's own mark. It is left open on purpose: whoever appends
// to it adds the mark element and closes the run.
const std::string MARK = "<w:r><w:rPr><w:vertAlign w:val=\"superscript\"/></w:rPr>";

// The expected paragraph for a one-line note whose model text has no reference to itself: the
// writer puts the mark in front of the text. The mark argument is the bare element name,
// footnoteRef or endnoteRef.
std::string note_p(std::string_view mark, std::string_view text) {
  return "<w:p>" + MARK + "<w:" + std::string(mark) + "/></w:r><w:r><w:t xml:space=\"preserve\">" +
         std::string(text) + "</w:t></w:r></w:p>";
}

// Each case pairs a document with the exact content expected in the footnotes part and the
// reference ids expected in the body. The loop at the end writes each document and compares both,
// so a new case needs no new checking code.
TEST(WriteNotes, FootnotesPart) {
  struct Case {
    // Printed with a failed check, to tell which case it came from.
    const char* what;
    doc::Document doc;
    std::string footnotes;  // empty: no part
    std::string body_refs;  // the reference ids in the body, in order
  };
  std::vector<Case> cases;
  {
    // Two references to the same story share one written note, so the body shows id 1 twice and
    // the part holds a single entry.
    doc::Document d = with_body({para("a@b@", {footnote(5), footnote(5)})});
    add_part(d, 5, doc::PartKind::Footnote, blocks({para("note")}));
    cases.push_back({"one note referred to twice", d,
                     SEPARATORS + "<w:footnote w:id=\"1\">" + note_p("footnoteRef", "note") + "</w:footnote>", "1 1"});
    // The earlier case holds its own copy of d, so this change affects the next case only. The
    // notice takes id 1, which moves the note, and both references to it, to 2.
    d.footnote_separators.continuation_notice = blocks({para("cont")});
    cases.push_back({"continuation notice", d,
                     SEPARATORS +
                         "<w:footnote w:type=\"continuationNotice\" w:id=\"1\"><w:p><w:r><w:t xml:space=\"preserve\">"
                         "cont</w:t></w:r></w:p></w:footnote><w:footnote w:id=\"2\">" +
                         note_p("footnoteRef", "note") + "</w:footnote>",
                     "2 2"});
  }
  {
    doc::Document d = with_body({para("plain")});
    // A separator that is set but empty differs from one that is not set: it is written as one
    // empty paragraph in place of the default. Setting it is also enough to get a footnotes part
    // without any notes, and the continuation separator keeps its default.
    d.footnote_separators.separator = doc::BlockList{};
    cases.push_back({"own separator without notes", d,
                     "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p></w:p></w:footnote>" +
                         SEPARATORS.substr(SEPARATORS.find("<w:footnote w:type=\"continuationSeparator\"")),
                     ""});
  }
  cases.push_back({"nothing", with_body({para("plain")}), "", ""});
  {
    // Numbers follow the first reference in the body, not the part ids: 7 becomes 1 and 3 becomes
    // 2, and the later reference to 7 repeats 1.
    doc::Document d = with_body({para("@@@", {footnote(7), footnote(3), footnote(7)})});
    add_part(d, 7, doc::PartKind::Footnote, blocks({para("seven")}));
    add_part(d, 3, doc::PartKind::Footnote, blocks({para("three")}));
    cases.push_back({"order of first reference", d,
                     SEPARATORS + "<w:footnote w:id=\"1\">" + note_p("footnoteRef", "seven") +
                         "</w:footnote><w:footnote w:id=\"2\">" + note_p("footnoteRef", "three") + "</w:footnote>",
                     "1 2 1"});
  }
  {
    // A note that refers to itself writes its mark once; a missing story is
    // one empty paragraph; a custom mark follows its reference.
    doc::Document d = with_body({para("@@", {footnote(1), footnote(9, "*")})});
    // The first self reference becomes the mark in front of "x", and the one behind "x" writes
    // nothing. No further mark is added, unlike in the cases built with note_p. Part 9 is
    // deliberately never added.
    add_part(d, 1, doc::PartKind::Footnote, blocks({para("@x@", {footnote(1), footnote(1)})}));
    cases.push_back({"own mark, missing story, custom mark", d,
                     SEPARATORS + "<w:footnote w:id=\"1\"><w:p>" + MARK +
                         "<w:footnoteRef/></w:r><w:r><w:t xml:space=\"preserve\">x</w:t></w:r></w:p></w:footnote>"
                         "<w:footnote w:id=\"2\"><w:p/></w:footnote>",
                     "1 2"});
  }
  for (const Case& c : cases) {
    const auto parts = test::parts_of(c.doc);
    const std::string part = test::part_text(parts, "word/footnotes.xml");
    const std::string rels = test::part_text(parts, "word/_rels/document.xml.rels");
    // Without notes or separators of its own, a document must have no trace of footnotes: no part,
    // no relationship to one and no entry in the settings.
    if (c.footnotes.empty()) {
      EXPECT_EQ(part, "") << c.what;
      EXPECT_EQ(rels.find("footnotes"), std::string::npos) << c.what;
      // The space after the name limits the match to the w:footnote element itself, so longer
      // names that begin the same way do not count.
      EXPECT_EQ(test::part_text(parts, "word/settings.xml").find("w:footnote "), std::string::npos) << c.what;
      continue;
    }
    EXPECT_TRUE(part.starts_with(test::DECL + "<w:footnotes xmlns:")) << c.what;
    EXPECT_EQ(root_content(part), c.footnotes) << c.what;
    // Also fails when the footnotes relationship is missing, since find then returns npos, the
    // largest size_t.
    EXPECT_LT(rels.find("/footnotes\""), rels.find("/styles\"")) << c.what;
    const std::string body = test::part_text(parts, "word/document.xml");
    std::string ids;
    // Collects the id of each reference in document order, separated by spaces. The search for
    // w:id starts at the reference element, so attributes in front of it do no harm, and 6 is the
    // length of the text w:id=" that comes before the number.
    for (size_t at = body.find("<w:footnoteReference"); at != std::string::npos;
         at = body.find("<w:footnoteReference", at + 1)) {
      const size_t id = body.find("w:id=\"", at) + 6;
      ids += (ids.empty() ? "" : " ") + body.substr(id, body.find('"', id) - id);
    }
    EXPECT_EQ(ids, c.body_refs) << c.what;
  }
}

// Checks the run around a reference that has both a custom mark and a character style: the mark's
// text stands in the same run, directly behind the reference.
TEST(WriteNotes, ReferenceRuns) {
  doc::Document d = with_body({para("@", {footnote(1, "\xE2\x80\xA0")})});
  add_part(d, 1, doc::PartKind::Footnote, blocks({para("n")}));
  doc::CharProps styled;
  styled.style = "FootnoteReference";
  // The body has a single run, so this styles the reference itself. Only the style is set, and the
  // expected output therefore has rStyle but no vertAlign.
  d.body[0].make_mut().para()->runs[0].props = styled;
  const std::string body = test::part_text(test::parts_of(d), "word/document.xml");
  // A character style keeps the reference from being raised by hand.
  EXPECT_NE(body.find("<w:r><w:rPr><w:rStyle w:val=\"FootnoteReference\"/></w:rPr><w:footnoteReference "
                      "w:customMarkFollows=\"1\" w:id=\"1\"/><w:t xml:space=\"preserve\">\xE2\x80\xA0</w:t></w:r>"),
            std::string::npos)
      << body;
}

TEST(WriteNotes, NotesReferredToOnlyFromOtherStoriesAreWritten) {
  // A footnote referred to only from an endnote or from a comment is
  // numbered when its reference is written, after the footnotes: it must
  // still reach the footnotes part, or the reference points at nothing.
  doc::Document d = with_body({para("a@b@c@", {endnote(10), InlineObject(InlineObject::CommentStart{4}),
                                                InlineObject(InlineObject::CommentEnd{4})})});
  // The references form a chain: the body refers to endnote 10, that to footnote 20, and that to
  // endnote 30. Comment 4 has its text in part 40, which refers to footnote 50. Written ids are
  // counted per kind, so footnotes 20 and 50 become 1 and 2, and endnotes 10 and 30 become 1 and
  // 2.
  add_part(d, 10, doc::PartKind::Endnote, blocks({para("end@", {footnote(20)})}));
  add_part(d, 20, doc::PartKind::Footnote, blocks({para("from endnote@", {endnote(30)})}));
  add_part(d, 30, doc::PartKind::Endnote, blocks({para("from footnote")}));
  add_part(d, 40, doc::PartKind::Comment, blocks({para("see@", {footnote(50)})}));
  add_part(d, 50, doc::PartKind::Footnote, blocks({para("from comment")}));
  doc::Comment comment;
  comment.part = 40;
  d.comments[4] = comment;

  write::WriteReport report;
  const auto parts = test::parts_of(d, Flavor::Document, &report);
  // None of the notes found late may be reported as a problem.
  EXPECT_EQ(report.warnings, std::vector<std::string>{});
  const std::string footnotes = test::part_text(parts, "word/footnotes.xml");
  const std::string endnotes = test::part_text(parts, "word/endnotes.xml");
  // This note's text is followed by a reference, so only the opening of note_p is compared. The
  // first 40 characters end inside the superscript value; the text itself is looked for after the
  // read below.
  EXPECT_NE(footnotes.find("<w:footnote w:id=\"1\">" + note_p("footnoteRef", "from endnote").substr(0, 40)),
            std::string::npos)
      << footnotes;
  EXPECT_NE(footnotes.find("<w:footnote w:id=\"2\">" + note_p("footnoteRef", "from comment")), std::string::npos)
      << footnotes;
  EXPECT_NE(endnotes.find("<w:endnote w:id=\"2\">" + note_p("endnoteRef", "from footnote")), std::string::npos)
      << endnotes;
  // The comment's reference must carry the number given to footnote 50, the second footnote.
  EXPECT_NE(test::part_text(parts, "word/comments.xml").find("<w:footnoteReference w:id=\"2\"/>"), std::string::npos);

  // And every one of them reads back.
  auto bytes = write::write_as(d, Flavor::Document);
  // Stops the test here on failure, because the next statement dereferences the result.
  ASSERT_TRUE(bytes);
  auto back = read::read(*bytes);
  ASSERT_TRUE(back) << back.error().to_string();
  std::string texts;
  // Looks through all note stories instead of going by id, since a read need not keep the part
  // ids. The bar keeps the end of one text from running into the start of the next.
  for (const auto& [id, part] : back->parts)
    if (part.kind == doc::PartKind::Footnote || part.kind == doc::PartKind::Endnote)
      texts += back->plain_text(doc::StoryRef::part(id)) + "|";
  for (const char* text : {"end", "from endnote", "from footnote", "from comment"})
    EXPECT_NE(texts.find(text), std::string::npos) << text << " in " << texts;
}

// Covers five situations at once: an anchored comment, a reply to it, a comment nothing anchors, a
// reply to that one, and markers for a comment that does not exist. The body, the comments part
// and the extended part are each checked for how they treat them.
TEST(WriteComments, CommentsAndExtendedParts) {
  // Only 0 and 77 have markers. 0 spans "x" and 77 spans "y", but 77 has no entry in d.comments.
  doc::Document d = with_body({para("@x@@y@", {InlineObject(InlineObject::CommentStart{0}),
                                               InlineObject(InlineObject::CommentEnd{0}),
                                               InlineObject(InlineObject::CommentStart{77}),
                                               InlineObject(InlineObject::CommentEnd{77})})});
  // Two paragraphs, to show that the paraId goes on the last one: the expected comment opens with
  // a plain <w:p> and has 10000001 further on.
  add_part(d, 100, doc::PartKind::Comment, blocks({para("first"), para("last")}));
  doc::Table table = doc::Table::make(1, 1, 100);
  add_part(d, 105, doc::PartKind::Comment, {});
  // A comment whose only block is a table has no paragraph at its top level to carry a paraId,
  // which matters for the extended part below.
  d.parts[105].blocks.push_back(doc::make_block(doc::Block(std::move(table))));
  add_part(d, 109, doc::PartKind::Comment, blocks({para("reply")}));
  add_part(d, 111, doc::PartKind::Comment, blocks({para("reply to table")}));
  doc::Comment c0;
  c0.author = "Ann";
  c0.initials = "A";
  c0.date = "2026-01-01T00:00:00Z";
  c0.part = 100;
  c0.resolved = true;
  // Author, date and initials stay empty: the author is written as "Unknown" and the other two
  // attributes are left out.
  doc::Comment c5;
  c5.part = 105;
  doc::Comment c9;
  c9.author = "Bo";
  c9.part = 109;
  c9.parent = 0;
  doc::Comment c11;
  c11.part = 111;
  c11.parent = 5;
  // The keys are the comment ids used by markers and by parent. They are separate from the part
  // ids: comment 5 has its text in part 105.
  d.comments = doc::CommentMap{{0, c0}, {5, c5}, {9, c9}, {11, c11}};

  const auto parts = test::parts_of(d);
  const std::string body = test::part_text(parts, "word/document.xml");
  // The reply 9 takes its parent's range with markers of its own, as other
  // readers find replies; 11 answers 5, which nothing anchors, so it has none.
  EXPECT_NE(body.find("<w:commentRangeStart w:id=\"0\"/><w:commentRangeStart w:id=\"9\"/>"
                      "<w:r><w:t xml:space=\"preserve\">x</w:t></w:r>"
                      "<w:commentRangeEnd w:id=\"0\"/><w:r><w:rPr><w:rStyle w:val=\"CommentReference\"/></w:rPr>"
                      "<w:commentReference w:id=\"0\"/></w:r>"
                      "<w:commentRangeEnd w:id=\"9\"/><w:r><w:rPr><w:rStyle w:val=\"CommentReference\"/></w:rPr>"
                      "<w:commentReference w:id=\"9\"/></w:r><w:r><w:t xml:space=\"preserve\">y</w:t></w:r></w:p>"),
            std::string::npos)
      << body;
  // Comment 11 gets no markers, but its text must still be in the comments part, where it is the
  // one with paraId 10000004.
  EXPECT_EQ(body.find("w:id=\"11\""), std::string::npos);
  EXPECT_EQ(body.find("w:id=\"77\""), std::string::npos);  // no such comment

  const std::string comments = root_content(test::part_text(parts, "word/comments.xml"));
  EXPECT_TRUE(comments.starts_with(
      "<w:comment w:id=\"0\" w:author=\"Ann\" w:date=\"2026-01-01T00:00:00Z\" w:initials=\"A\"><w:p><w:r>"))
      << comments;
  EXPECT_NE(comments.find("<w:p w14:paraId=\"10000001\" "), std::string::npos) << comments;
  EXPECT_NE(comments.find("<w:comment w:id=\"5\" w:author=\"Unknown\"><w:tbl>"), std::string::npos) << comments;
  EXPECT_NE(comments.find("<w:comment w:id=\"9\" w:author=\"Bo\"><w:p w14:paraId=\"10000003\" "), std::string::npos)
      << comments;
  EXPECT_NE(comments.find("<w:p w14:paraId=\"10000004\" "), std::string::npos) << comments;
  // The numbers jump from 10000001 to 10000003 because comment 5, the table, has no entry here.
  // Its reply, 10000004, has no paraId to name as its parent, so paraIdParent is left out, while
  // reply 10000003 names 10000001. Only the resolved comment has done set to 1.
  EXPECT_EQ(test::part_text(parts, "word/commentsExtended.xml"),
            test::DECL +
                "<w15:commentsEx xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\" "
                "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
                "<w15:commentEx w15:paraId=\"10000001\" w15:done=\"1\"/>"
                "<w15:commentEx w15:paraId=\"10000003\" w15:paraIdParent=\"10000001\" w15:done=\"0\"/>"
                "<w15:commentEx w15:paraId=\"10000004\" w15:done=\"0\"/></w15:commentsEx>");
  const std::string rels = test::part_text(parts, "word/_rels/document.xml.rels");
  EXPECT_LT(rels.find("/comments\""), rels.find("/commentsExtended\""));
  EXPECT_LT(rels.find("/commentsExtended\""), rels.find("/styles\""));
  // Beyond the order of the relationships, the parts themselves must be stored in this order in
  // the package.
  const auto names = test::names_of(parts);
  EXPECT_LT(std::find(names.begin(), names.end(), "word/comments.xml"),
            std::find(names.begin(), names.end(), "word/commentsExtended.xml"));
}

// Every comment's markers are written once: a reply that also has markers
// of its own (a document saved before replies stood on their parent's
// range) gets no second start, end or reference, which would break the
// package. Replies down a long chain all stand on its top comment's range.
TEST(WriteComments, EachCommentMarkedOnceWhateverTheModelHolds) {
  // The replies get the ids 1001 to 4000, each answering the one before it.
  constexpr uint32_t CHAIN = 3'000;
  // 0 spans "x", 9 spans "y" and 1000 spans "z". Comment 9 is made a reply to 0 below, so it has
  // two possible places for its markers: its own and its parent's.
  doc::Document d = with_body({para("@x@@y@@z@", {InlineObject(InlineObject::CommentStart{0}),
                                                  InlineObject(InlineObject::CommentEnd{0}),
                                                  InlineObject(InlineObject::CommentStart{9}),
                                                  InlineObject(InlineObject::CommentEnd{9}),
                                                  InlineObject(InlineObject::CommentStart{1000}),
                                                  InlineObject(InlineObject::CommentEnd{1000})})});
  doc::CommentMap comments;
  // Adds the text to d at once but the comment to the local map, so that map has to be moved into
  // d after the last call. Part ids are the comment id plus 10,000: comment 1001 has part 11001,
  // clear of the other texts.
  const auto comment = [&](uint32_t id, std::optional<uint32_t> parent) {
    add_part(d, 10'000 + id, doc::PartKind::Comment, blocks({para("c" + std::to_string(id))}));
    doc::Comment c;
    c.part = 10'000 + id;
    c.parent = parent;
    comments.insert_or_assign(id, c);
  };
  comment(0, std::nullopt);
  comment(9, 0);
  // 1000 is answered by 1001, which is answered by 1002, and so on.
  comment(1000, std::nullopt);
  // The first step makes 1001 answer 1000, and the last makes 4000 answer 3999.
  for (uint32_t k = 1; k <= CHAIN; ++k) comment(1000 + k, 1000 + k - 1);
  d.comments = std::move(comments);

  const std::string body = test::part_text(test::parts_of(d), "word/document.xml");
  // Counts the places in the body where the text occurs, moving on by one character after each
  // hit.
  const auto count = [&](const std::string& needle) {
    size_t n = 0;
    for (size_t at = body.find(needle); at != std::string::npos; at = body.find(needle, at + 1)) ++n;
    return n;
  };
  for (const uint32_t id : {0u, 9u, 1000u, 1001u, 1000u + CHAIN}) {
    // The quotes on both sides make the whole id match, so 0 is not found inside 1000.
    const std::string quoted = "w:id=\"" + std::to_string(id) + "\"/>";
    EXPECT_EQ(count("<w:commentRangeStart " + quoted), 1u) << id;
    EXPECT_EQ(count("<w:commentRangeEnd " + quoted), 1u) << id;
    EXPECT_EQ(count("<w:commentReference " + quoted), 1u) << id;
  }
  // Three for comments 0, 9 and 1000 plus one for each reply in the chain, 3,003 in all. This
  // catches extra markers on ids that the loop above does not sample.
  EXPECT_EQ(count("<w:commentRangeStart "), 3u + CHAIN);
  EXPECT_EQ(count("<w:commentReference "), 3u + CHAIN);
  // The parent's range comes first here: the reply starts beside it.
  EXPECT_NE(body.find("<w:commentRangeStart w:id=\"0\"/><w:commentRangeStart w:id=\"9\"/>"), std::string::npos);
  // Replies start directly behind the comment they answer, in the order of the chain.
  EXPECT_NE(body.find("<w:commentRangeStart w:id=\"1000\"/><w:commentRangeStart w:id=\"1001\"/>"
                      "<w:commentRangeStart w:id=\"1002\"/>"),
            std::string::npos);
}

// Notes in notes, threaded and resolved comments and headers survive a save
// and a read: the document reads back as it was.
TEST(WriteComments, StoriesReadBackEqual) {
  doc::Document d = with_body({para("body@ and @ and @c@", {footnote(1), endnote(2),
                                                              InlineObject(InlineObject::CommentStart{1}),
                                                              InlineObject(InlineObject::CommentEnd{1})}),
                               para("more@", {footnote(3)})});
  // Each note starts with a reference to itself, which is written as its mark. A note without one
  // is given a mark by the writer, so the saved story would hold something the model did not.
  add_part(d, 1, doc::PartKind::Footnote, blocks({para("@first note", {footnote(1)})}));
  add_part(d, 2, doc::PartKind::Endnote, blocks({para("@end note", {endnote(2)})}));
  add_part(d, 3, doc::PartKind::Footnote, blocks({para("@second note", {footnote(3)}), para("two paragraphs")}));
  add_part(d, 4, doc::PartKind::Comment, blocks({para("question")}));
  add_part(d, 5, doc::PartKind::Comment, blocks({para("answer")}));
  doc::Comment first;
  first.author = "Ann";
  first.initials = "AN";
  first.date = "2026-03-04T05:06:07Z";
  first.part = 4;
  first.resolved = true;
  // Initials are left unset here and resolved stays at its default, so the read must bring back
  // absent values as well as present ones.
  doc::Comment reply;
  reply.author = "Bob";
  reply.date = "2026-03-05T00:00:00Z";
  reply.part = 5;
  reply.parent = 1;
  d.comments = doc::CommentMap{{1, first}, {2, reply}};

  write::WriteReport report;
  auto bytes = write::write_as(d, Flavor::Document, &report);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(report.warnings, std::vector<std::string>{});
  auto back = read::read(*bytes);
  ASSERT_TRUE(back) << back.error().to_string();
  // With equal sizes, finding every saved id below shows that no comment was lost and none was
  // added.
  ASSERT_EQ(back->comments.size(), d.comments.size());
  for (const auto& [id, comment] : d.comments) {
    doc::Comment got = back->comments.at(id);
    // Part ids may change in a read, so the saved one is put in before the comparison. All that is
    // left to differ is the rest of the comment, parent and resolved state included.
    got.part = comment.part;
    EXPECT_EQ(got, comment) << id;
  }
  EXPECT_EQ(back->plain_text(doc::StoryRef::body()), d.plain_text(doc::StoryRef::body()));
  // The reader numbers the stories its own way: compare them by kind and
  // text.
  const auto stories = [](const doc::Document& doc) {
    // A multiset ignores the order of the parts but keeps duplicates, so two stories of the same
    // kind and text still count as two.
    std::multiset<std::pair<doc::PartKind, std::string>> out;
    for (const auto& [id, part] : doc.parts) out.emplace(part.kind, doc.plain_text(doc::StoryRef::part(id)));
    return out;
  };
  EXPECT_EQ(stories(*back), stories(d));
  // The comments point at their own texts.
  for (const auto& [id, comment] : back->comments)
    EXPECT_EQ(back->plain_text(doc::StoryRef::part(comment.part)), id == 1 ? "question" : "answer");
}

// Revision ids come from one counter for the whole package, in the order
// the parts are written; a move that is still open when a note ends is
// ended inside that note.
TEST(WriteNotes, RevisionIdsAcrossPartsAndMovesEndWithTheirStory) {
  doc::Document d = with_body({para("moved@", {footnote(1)})});
  // Runs and paragraph marks name a revision by its index in this list: 0 is Ann's insertion, 1
  // the source of the move and 2 its target. The shared move_name ties the last two together.
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Insert, "Ann", ""));
  doc::Revision from = doc::Revision::make(doc::RevisionKind::Delete, "Mo", "");
  from.move_name = "move1";
  d.revisions.push_back(from);
  doc::Revision to = doc::Revision::make(doc::RevisionKind::Insert, "Mo", "");
  to.move_name = "move1";
  d.revisions.push_back(to);
  // Marks the body's only run as moved away, the note reference in it included. The paragraph mark
  // is left alone, so the move ends within the paragraph.
  d.body[0].make_mut().para()->runs[0].props.make_mut().del = 1;
  doc::Paragraph note = para("there");
  note.runs[0].props.make_mut().ins = 2;
  note.mark.make_mut().ins = 2;  // the move goes on past the note's last paragraph
  add_part(d, 1, doc::PartKind::Footnote, blocks({std::move(note)}));
  add_part(d, 2, doc::PartKind::Comment, blocks({para("added")}));
  // An ordinary insertion in the part written last, to show where the counter has got to by then.
  d.parts[2].blocks[0].make_mut().para()->runs[0].props.make_mut().ins = 0;
  doc::Comment comment;
  comment.part = 2;
  d.comments[0] = comment;

  const auto parts = test::parts_of(d);
  const std::string body = test::part_text(parts, "word/document.xml");
  const std::string footnotes = test::part_text(parts, "word/footnotes.xml");
  const std::string comments = test::part_text(parts, "word/comments.xml");
  // The range start takes an id from the counter and so does each moveFrom behind it: 1 and 2
  // here.
  EXPECT_NE(body.find("<w:moveFromRangeStart w:id=\"1\" w:name=\"move1\" w:author=\"Mo\"/>"
                      "<w:moveFrom w:id=\"2\" w:author=\"Mo\">"),
            std::string::npos)
      << body;
  // The end of a range repeats the id of its start and takes no new one.
  EXPECT_NE(body.find("<w:moveFromRangeEnd w:id=\"1\"/></w:p>"), std::string::npos) << body;
  // Paragraph properties are written before the content, so the moved paragraph mark gets 4 before
  // the range start gets 5 and the run gets 6. The count carries on from the body.
  EXPECT_NE(footnotes.find("<w:pPr><w:rPr><w:moveTo w:id=\"4\" w:author=\"Mo\"/></w:rPr></w:pPr>"),
            std::string::npos)
      << footnotes;
  EXPECT_NE(footnotes.find("<w:moveToRangeStart w:id=\"5\" w:name=\"move1\" w:author=\"Mo\"/>"), std::string::npos)
      << footnotes;
  EXPECT_NE(footnotes.find("<w:moveTo w:id=\"6\" w:author=\"Mo\">"), std::string::npos) << footnotes;
  // The paragraph mark belongs to the move, so the range ends behind the paragraph, yet still in
  // front of the note's end tag.
  EXPECT_NE(footnotes.find("</w:p><w:moveToRangeEnd w:id=\"5\"/></w:footnote>"), std::string::npos) << footnotes;
  // The comments part follows the footnotes and takes the next number, 7.
  EXPECT_NE(comments.find("<w:ins w:id=\"7\" w:author=\"Ann\">"), std::string::npos) << comments;
}

}  // namespace notes_test
}  // namespace
}  // namespace brivel::docx
