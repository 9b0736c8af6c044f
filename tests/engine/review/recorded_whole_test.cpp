// Edits that change more than text, made with Track Changes on: linking
// text, a cell's alignment, Enter that converts an equation, a new
// equation a symbol or structure starts, a note over a selection,
// inserting a field and updating fields. Each is held whole to what a reviewer's
// answers must give: Accept All the document the same edit leaves
// untracked, Reject All the document as it was, in memory and after the
// tracked document is saved as a Word file and opened again. Edits with no
// recorded form are refused and leave the document as it was.

#include "harness.h"
#include "whole_document.h"

namespace brivel::engine::answers {
namespace {

struct Case {
  std::string_view name;
  /// Steps that make the document, untracked.
  Steps prepare;
  /// The edit, run once untracked and once with tracking on.
  Steps edit;
  /// Under tracking the edit is refused as one that can't be tracked.
  bool refused = false;
  /// What a word processor changes outside tracking, left out of the
  /// comparison: a style's definition the edit brought in.
  std::vector<std::string_view> left_out = {};
};

// A style a command brings (the "Hyperlink" style of a link, the style
// of generated entries) comes in as a definition, which has no tracked
// form.
const std::vector<std::string_view> STYLES = {"styles"};

constexpr std::string_view LINK = R"(insert.link={"url":"https://example.invalid/a"})";

// A document of three paragraphs: "Alpha beta gamma", "Second line here",
// "Third one".
Steps three_paragraphs() {
  return {R"(text.insert={"text":"Alpha beta gamma\rSecond line here\rThird one"})"};
}

// Two paragraphs and a 2×2 table between them with a word in each cell.
Steps with_table() {
  return {R"(text.insert={"text":"Before\rAfter"})",
          caret(0, 6),
          R"(insert.table={"rows":2,"cols":2})",
          caret("1,0,0,0", 0),
          R"(text.insert={"text":"a1"})",
          caret("1,0,1,0", 0),
          R"(text.insert={"text":"b1"})",
          caret("1,1,0,0", 0),
          R"(text.insert={"text":"a2"})"};
}

// Headings, a table of contents over them that is out of date, and fields
// whose results are stale: a date, a word count, a reference to a
// bookmark.
Steps with_fields() {
  return {R"(text.insert={"text":"Title words\rFirst\rSome body text\rSecond\rMore text"})",
          caret(1, 0),
          "para.heading1",
          caret(3, 0),
          "para.heading1",
          range(2, 0, 2, 4),
          R"(insert.bookmark={"name":"mark"})",
          caret(4, 9),
          R"(insert.field={"instr":"DATE","result":"1/1/2000"})",
          R"(insert.field={"instr":"NUMWORDS","result":"0"})",
          R"(insert.field={"instr":"REF mark","result":"old"})",
          R"(insert.field={"instr":"TITLE"})",
          // The title, the words counted and the bookmarked text change
          // after the fields showed them.
          R"(file.properties={"title":"A new title"})",
          R"(text.insert={"text":" and more words"})",
          caret(2, 5),
          R"(text.insert={"text":"x"})"};
}

Steps with_toc() {
  Steps steps = with_fields();
  steps.push_back(caret(0, 0));
  steps.push_back(R"(references.toc={})");
  // A heading the table does not list yet.
  steps.push_back(caret(7, 9));
  steps.push_back(R"(text.newParagraph={})");
  steps.push_back(R"(text.insert={"text":"Third"})");
  steps.push_back("para.heading1");
  return steps;
}

const Case CASES[] = {
    {"link over words", three_paragraphs(), {range(0, 6, 0, 10), std::string(LINK)}, false, STYLES},
    {"link across paragraphs", three_paragraphs(), {range(0, 6, 1, 6), std::string(LINK)}, false, STYLES},
    {"link over a field", with_fields(), {range(4, 0, 4, 12), std::string(LINK)}, false, STYLES},
    {"link over a bookmark", with_fields(), {range(2, 0, 2, 9), std::string(LINK)}, true},
    {"link typed at the caret", three_paragraphs(), {caret(2, 3), std::string(LINK)}, false, STYLES},
    {"cell alignment", with_table(), {caret("1,0,0,0", 1), R"(table.cellAlign={"value":"center"})"}},
    {"cell alignment of a selection",
     with_table(),
     {range("1,0,0,0", 0, "1,1,0,0", 1), R"(table.cellAlign={"value":"bottomRight"})"}},
    {"notes converted",
     {R"(text.insert={"text":"Noted text"})", R"(references.footnote={"text":"a note"})", caret(0, 2)},
     {R"(references.convertNotes={"to":"endnote"})"},
     true},
    {"Enter builds up an equation",
     {R"(text.insert={"text":"Sum: "})", R"(insert.equation={"edit":true})", R"(equation.type={"text":"a/b"})",
      R"(equation.exit={})"},
     {caret(0, 5), R"(equation.edit={})", R"(equation.enter={})"}},
    {"Enter after an equation that is built up",
     {R"(text.insert={"text":"Sum: "})", R"(insert.equation={"linear":"a+b","edit":false})"},
     {caret(0, 5), R"(equation.edit={})", R"(equation.enter={})"}},
    // Outside an equation a symbol or a structure starts a new one at the
    // caret, an insertion as insert.equation makes it.
    {"a symbol starts an equation", three_paragraphs(), {caret(1, 7), R"(equation.insertSymbol={"char":"\u221E"})"}},
    {"a structure starts an equation over a selection",
     three_paragraphs(),
     {range(0, 6, 0, 10), R"(equation.insertStructure={"linear":"a/b"})"}},
    {"a symbol in an equation being edited",
     {R"(text.insert={"text":"Sum: "})", R"(insert.equation={"linear":"a+b","edit":false})"},
     {caret(0, 5), R"(equation.edit={})", R"(equation.insertSymbol={"char":"\u221E"})"},
     true},
    {"a structure in an equation being edited",
     {R"(text.insert={"text":"Sum: "})", R"(insert.equation={"linear":"a+b","edit":false})"},
     {caret(0, 5), R"(equation.edit={})", R"(equation.insertStructure={"id":"script.sup"})"},
     true},
    // The reference takes the selection's place.
    {"a footnote over a selection", three_paragraphs(), {range(0, 6, 0, 10), R"(references.footnote={"text":"n"})"}},
    {"an endnote over a backward selection across paragraphs",
     three_paragraphs(),
     {range(1, 6, 0, 11), R"(references.endnote={"text":"e"})"}},
    // Taking back one's own reference, all the paragraph held, gives its
    // break the reference's look as a change rejecting takes back.
    {"a note's reference taken back from an empty paragraph",
     {R"(text.insert={"text":"Before\r\rAfter"})"},
     {caret(1, 0), R"(references.endnote={"text":"e"})", range(1, 0, 1, 3), "text.delete"}},
    {"time field", with_fields(), {caret(0, 5), R"(insert.timeField={})"}},
    {"time field with a table of contents", with_toc(), {caret(0, 0), R"(insert.timeField={})"}},
    {"page field", with_fields(), {caret(2, 4), R"(insert.pageField={})"}},
    {"a field over a selection", with_fields(), {range(2, 5, 2, 9), R"(insert.field={"instr":"AUTHOR"})"}},
    {"a sequence field before another",
     {R"(text.insert={"text":"One\rTwo"})", caret(1, 3), R"(insert.field={"instr":"SEQ Figure","result":"1"})"},
     {caret(0, 3), R"(insert.field={"instr":"SEQ Figure"})"}},
    // The update brings the style of generated entries in.
    {"fields updated", with_fields(), {caret(0, 0), R"(references.updateFields={})"}, false, STYLES},
    {"fields updated twice",
     with_fields(),
     {R"(references.updateFields={})", R"(references.updateFields={})"},
     false,
     STYLES},
    {"fields updated with a stale table of contents", with_toc(), {R"(references.updateFields={})"}, true},
};

doc::Document prepared(const Case& c) {
  Session s = session_over(doc::Document{});
  run_steps(s, c.prepare, std::string(c.name) + " (preparing)");
  return std::move(s.doc);
}

void holds_whole(const Case& c) {
  SCOPED_TRACE(std::string(c.name));
  const doc::Document original = prepared(c);
  ASSERT_TRUE(cmd::review::changes(original).empty());

  Session tracked = session_over(original);
  run_steps(tracked, {R"(review.trackChanges={"value":true})"}, "tracking on");
  if (c.refused) {
    const std::string failed = try_steps(tracked, c.edit);
    EXPECT_NE(failed.find(UNTRACKABLE), std::string::npos) << failed;
    EXPECT_EQ(whole_difference(tracked.doc, original), "");
    return;
  }
  run_steps(tracked, c.edit, "tracked");
  EXPECT_FALSE(cmd::review::changes(tracked.doc).empty()) << "nothing was recorded";

  Session untracked = session_over(original);
  run_steps(untracked, c.edit, "untracked");

  const std::span<const std::string_view> left_out = c.left_out;
  EXPECT_EQ(whole_difference(resolved(tracked.doc, true), untracked.doc, left_out), "") << "Accept All";
  EXPECT_EQ(whole_difference(resolved(tracked.doc, false), original, left_out), "") << "Reject All";

  const doc::Document reopened = docx_round_trip(tracked.doc);
  EXPECT_FALSE(cmd::review::changes(reopened).empty()) << "nothing recorded after saving";
  EXPECT_EQ(whole_difference(resolved(reopened, true), docx_round_trip(untracked.doc), left_out), "")
      << "Accept All, saved";
  EXPECT_EQ(whole_difference(resolved(reopened, false), docx_round_trip(original), left_out), "")
      << "Reject All, saved";
}

TEST(RecordedWhole, AcceptGivesTheUntrackedEditAndRejectTheOriginal) {
  for (const Case& c : CASES) holds_whole(c);
}

// pandoc, reading the tracked Word file with the changes accepted or
// rejected, reads what it reads of the untracked edit or of the original.
TEST(RecordedWhole, PandocReadsTheAnswersAlike) {
  if (!have_pandoc()) GTEST_SKIP() << "pandoc is missing";
  const std::string_view read_by_pandoc[] = {"link over words", "link across paragraphs", "cell alignment",
                                             "time field", "fields updated"};
  for (const Case& c : CASES) {
    if (std::find(std::begin(read_by_pandoc), std::end(read_by_pandoc), c.name) == std::end(read_by_pandoc)) continue;
    SCOPED_TRACE(std::string(c.name));
    const doc::Document original = prepared(c);
    Session tracked = session_over(original);
    run_steps(tracked, {R"(review.trackChanges={"value":true})"}, "tracking on");
    run_steps(tracked, c.edit, "tracked");
    Session untracked = session_over(original);
    run_steps(untracked, c.edit, "untracked");
    const auto bytes = [](const doc::Document& d) { return MUST(docx::write::write_as(d, docx::Flavor::Document)); };
    const std::string accepted = pandoc_reading(bytes(tracked.doc), "accept");
    if (accepted.empty()) GTEST_SKIP() << "pandoc can't read the file";
    EXPECT_EQ(accepted, pandoc_reading(bytes(untracked.doc), "accept"));
    EXPECT_EQ(pandoc_reading(bytes(tracked.doc), "reject"), pandoc_reading(bytes(original), "reject"));
  }
}

// Inserting a field gives that field its result and leaves every other
// field as it shows it, tracked or not: the stale date, count and
// reference, and the table of contents without the newest heading.
TEST(RecordedWhole, InsertingAFieldUpdatesOnlyThatField) {
  Session prepare = session_over(doc::Document{});
  run_steps(prepare, with_toc(), "preparing");
  const doc::Document original = prepare.doc;
  for (bool track : {false, true}) {
    SCOPED_TRACE(track ? "tracked" : "untracked");
    Session s = session_over(original);
    if (track) run_steps(s, {R"(review.trackChanges={"value":true})"}, "tracking on");
    run_steps(s, {caret(0, 0), R"(insert.field={"instr":"NUMWORDS"})"}, "field");
    const doc::Paragraph* first = s.doc.para(doc::StoryRef::body(), doc::Path::top(0));
    ASSERT_TRUE(first);
    const auto* field = first->objects.front().as<doc::obj::Field>();
    ASSERT_TRUE(field);
    EXPECT_NE(field->result, "");
    ASSERT_EQ(s.doc.body.size(), original.body.size());
    for (size_t k = 1; k < original.body.size(); ++k) EXPECT_TRUE(*s.doc.body[k] == *original.body[k]) << k;
  }
}

}  // namespace
}  // namespace brivel::engine::answers
