// The calls Zotero makes, answered on a session.

#include "support.h"

#include "base/try.h"
#include "doc/edit/fragment.h"
#include "doc/style/style_sheet.h"
#include "docx/write/write.h"
#include "zotero/fields.h"
#include "zotero/rich.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace brivel::zotero {
namespace {

using test::Rig;
using test::session_with;

// Builds a call straight from JSON text, so the argument readers can be tested without a session.
// The text must be a JSON array, because the parse result is dereferenced unchecked. The method
// name "M" is there to show up as the prefix of the readers' error messages.
wire::Call make_call(std::string_view args) {
  wire::Call c;
  c.method = "M";
  c.args = *json::parse(args).value().as_array();
  return c;
}

// Positions passed to the readers count from zero, while the messages count from one: position 1
// missing reads "missing argument 2". arg_id and arg_bool take no position; their errors name
// arguments 2 and 4.
TEST(ZoteroBridge, ArgumentReaders) {
  struct I64 {
    const char* args;
    size_t position;
    std::string want;  // the number, or the error
  };
  // JSON numbers are cut toward zero (2.9 gives 2, -2.9 gives -2) and held within plus or minus
  // 10^12, so 1e300 is no error. Numbers given as text follow another rule: blanks around them and
  // a plus sign are fine, the full signed 64-bit range passes without that limit, and a fraction
  // or a value one past the range is refused.
  const std::vector<I64> numbers = {
      {"[1, true]", 1, "1"},
      {"[1, false]", 1, "0"},
      {"[1, -42]", 1, "-42"},
      {"[1, 2.9]", 1, "2"},
      {"[1, -2.9]", 1, "-2"},
      {"[1, 1e300]", 1, "1000000000000"},
      {"[1, -1e300]", 1, "-1000000000000"},
      {"[1, 18446744073709551615]", 1, "1000000000000"},
      {"[1, \" 12 \"]", 1, "12"},
      {"[1, \"+7\"]", 1, "7"},
      {"[1, \"-9223372036854775808\"]", 1, "-9223372036854775808"},
      {"[1, \"9223372036854775808\"]", 1, "M: argument 2 is not a number"},
      {"[1, \"1.5\"]", 1, "M: argument 2 is not a number"},
      {"[1, null]", 1, "M: argument 2 is not a number"},
      {"[1, [1]]", 1, "M: argument 2 is not a number"},
      {"[1]", 1, "M: missing argument 2"},
  };
  for (const I64& c : numbers) {
    // Folds the value or the error into one string, so a single column of the table can hold
    // either outcome.
    auto got = bridge::arg_i64(make_call(c.args), c.position);
    EXPECT_EQ(got ? std::to_string(*got) : got.error(), c.want) << c.args;
  }
  // An id goes through the same text reading, blanks included, but "-1", which is a readable
  // number, is still refused as an id.
  EXPECT_EQ(bridge::arg_id(make_call("[1, \" 12 \"]")).value(), 12u);
  EXPECT_EQ(bridge::arg_id(make_call("[1, \"-1\"]")).error(), "M: bad field id");
  EXPECT_EQ(bridge::arg_id(make_call("[1]")).error(), "M: missing argument 2");

  // A null argument reads as empty text, which is not the same as a missing one, an error. An
  // object comes back as compact JSON, without the spaces it was written with.
  EXPECT_EQ(bridge::arg_str(make_call("[1, null]"), 1).value(), "");
  EXPECT_EQ(bridge::arg_str(make_call("[1, \"a\\nb\"]"), 1).value(), "a\nb");
  EXPECT_EQ(bridge::arg_str(make_call("[1, {\"b\": [1, 2]}]"), 1).value(), "{\"b\":[1,2]}");
  EXPECT_EQ(bridge::arg_str(make_call("[1]"), 1).error(), "M: missing argument 2");

  // The flag is the fourth argument; three true values before it don't stand in for it. A number
  // counts as true when it isn't zero, 0.5 included, and the text "true" must be in lower case.
  const std::vector<std::pair<const char*, std::string>> flags = {
      {"[1, 2, 3, true]", "true"},  {"[1, 2, 3, 0.5]", "true"}, {"[1, 2, 3, 0]", "false"},
      {"[1, 2, 3, \"1\"]", "true"}, {"[1, 2, 3, \"true\"]", "true"}, {"[1, 2, 3, \"TRUE\"]", "false"},
      {"[1, 2, 3, null]", "false"}, {"[true, true, true]", "M: missing argument 4"},
  };
  for (const auto& [args, want] : flags) {
    auto got = bridge::arg_bool(make_call(args));
    EXPECT_EQ(got ? (*got ? "true" : "false") : got.error(), want) << args;
  }

  // Twentieths of a point become points: -360 / 20 = -18. Results are held within 1584 points
  // either way, so -40000, which would be -2000, gives -1584, and the largest 64-bit value doesn't
  // overflow.
  EXPECT_EQ(bridge::twips(-360), -18.0f);
  EXPECT_EQ(bridge::twips(-40'000), -1584.0f);
  EXPECT_EQ(bridge::twips(INT64_MAX), 1584.0f);
}

// None of the calls in this test changes the document, which the empty undo stack at its end
// confirms. One rig serves the whole test.
TEST(ZoteroBridge, TransactionCallsAndVersions) {
  Rig rig(session_with({"One"}));
  const std::vector<std::pair<std::string, std::string>> versions = {
      {"[3]", "[3,1]"}, {"[3]", "[3,2]"}, {"[7]", "[3,3]"},   {"[0]", "[1,4]"},
      {"[-5]", "[1,5]"}, {"[\"2\"]", "[3,6]"}, {"[2.0]", "[3,7]"}, {"[]", "[3,8]"},
  };
  // The rows depend on their order: the second number of each reply rises by one with every call
  // on this rig, so a row added in the middle renumbers those after it. The first number stays
  // within 1 to 3 (7 gives 3, -5 gives 1), and a text, a number written 2.0 or no argument at all
  // gives 3.
  for (const auto& [args, reply] : versions) EXPECT_EQ(rig.text("Application_getActiveDocument", args), reply) << args;

  EXPECT_EQ(rig.text("Document_activate", "[1]"), "null");
  EXPECT_EQ(rig.text("Document_canInsertField", "[1]"), "true");
  // There is no field in the document yet, so the answer is null and not an error.
  EXPECT_EQ(rig.text("Document_cursorInField", "[1]"), "null");
  EXPECT_EQ(rig.text("Document_exportDocument", "[1]"),
            "ERR:Brivel doesn't support Zotero's document transfer; the citations are already stored the way Word "
            "keeps them");
  EXPECT_EQ(rig.text("Document_frobnicate", "[1]"), "ERR:Brivel doesn't support Document_frobnicate");
  // Errors in reading arguments start with the method's own name; an id that reads well but
  // belongs to no field gives a message without it.
  EXPECT_EQ(rig.text("Field_getText", "[1]"), "ERR:Field_getText: missing argument 2");
  EXPECT_EQ(rig.text("Field_getText", "[1, \"-1\"]"), "ERR:Field_getText: bad field id");
  EXPECT_EQ(rig.text("Field_getText", "[1, 99]"), "ERR:no field with id 99");

  // Alerts: 2 for buttons 3, else 1, and a note for the front end.
  EXPECT_EQ(rig.text("Document_displayAlert", "[1, \"Style changed\", 0, 3]"), "2");
  EXPECT_EQ(rig.text("Document_displayAlert", "[1, \"Done\", 1, 1]"), "1");
  EXPECT_EQ(rig.text("Document_displayAlert", "[1, \"Bare\"]"), "1");
  // The front end gets the texts in call order, also for the alert that came without its last two
  // arguments.
  EXPECT_EQ(rig.host.notes, (std::vector<std::string>{"Style changed", "Done", "Bare"}));
  EXPECT_TRUE(rig.session->undo_stack.empty());
}

// Walks one whole transaction, from Application_getActiveDocument to Document_complete, then
// undoes it. An insertion answers with [id, code, note number], where the code is empty at first;
// Document_getFields answers with three parallel lists of the same values.
TEST(ZoteroBridge, InsertedFieldsAndOneUndoStep) {
  Rig rig(session_with({"Body text"}));
  // Kept to compare with the text after the undo at the end of the transaction.
  const std::string before = rig.session->doc.plain_text(doc::StoryRef::body());
  EXPECT_EQ(rig.text("Application_getActiveDocument", "[3]"), "[3,1]");
  // Into a new footnote: the field holds "{Citation}", the caret stays in
  // the note just after it.
  EXPECT_EQ(rig.text("Document_insertField", "[1, \"Field\", 1]"), R"([1,"",1])");
  ASSERT_EQ(rig.session->doc.parts.size(), 1u);
  // The new note is found through the selection, since the insertion moved the caret into it.
  const doc::StoryRef note = rig.session->sel.focus.story;
  EXPECT_FALSE(note.is_body());
  EXPECT_EQ(rig.text("Field_getText", "[1, 1]"), R"("{Citation}")");
  EXPECT_EQ(rig.session->sel.focus, fields::list(rig.session->doc)[0].after());
  // Already in a footnote: no second note.
  EXPECT_EQ(rig.text("Document_insertField", "[1, \"Field\", 1]"), R"([2,"",1])");
  EXPECT_EQ(rig.session->doc.parts.size(), 1u);
  EXPECT_EQ(rig.text("Field_setCode", "[1, 2, \"  ITEM x  \"]"), "null");
  // The code was set with blanks around it and comes back as "ITEM x". Both fields report note 1,
  // as they share the footnote.
  EXPECT_EQ(rig.text("Document_getFields", "[1]"), R"([[1,2],["","ITEM x"],[1,1]])");
  // The caret stands just after a field here, and that doesn't count as being in it.
  EXPECT_EQ(rig.text("Document_cursorInField", "[1]"), "null");
  // The very start of the content does count as inside: with the caret there, the next call finds
  // field 2.
  rig.session->sel = engine::Selection::caret(fields::list(rig.session->doc)[1].content_start());
  EXPECT_EQ(rig.text("Document_cursorInField", "[1]"), R"([2,"ITEM x",1])");
  EXPECT_EQ(rig.text("Document_complete", "[1]"), "null");
  // The caret goes after the last field inserted.
  EXPECT_EQ(rig.session->sel.focus, fields::list(rig.session->doc)[1].after());

  // Two insertions, a new footnote and a code change leave a single entry, so one undo has to
  // remove the note as well as the fields.
  ASSERT_EQ(rig.session->undo_stack.size(), 1u);
  EXPECT_EQ(rig.session->undo_stack.back()->label, "Zotero");
  ASSERT_TRUE(rig.session->run("edit.undo", json::Value::object()));
  EXPECT_TRUE(rig.session->doc.parts.empty());
  EXPECT_EQ(rig.session->doc.plain_text(doc::StoryRef::body()), before);

  // A header takes no citation.
  Rig head(session_with({"x"}));
  // The header is built by hand and the caret put inside its text, after "He", so that the refusal
  // comes from the kind of story and not from a bad position.
  doc::BlockList header;
  header.push_back(doc::para_block(doc::Paragraph::with_text("Head", {})));
  const uint32_t id = *head.session->doc.add_part(doc::PartKind::Header, std::move(header));
  head.session->sel = engine::Selection::caret(doc::Pos{doc::StoryRef::part(id), doc::Path{0}, 2});
  EXPECT_EQ(head.text("Document_insertField", "[1, \"Field\", 0]"),
            "ERR:a citation can't go here (only in the text, a footnote or an endnote)");
  // A refused insertion must leave no empty undo step behind.
  EXPECT_TRUE(head.session->undo_stack.empty());
}

// A citation takes over the formatting where it is inserted, except the character style
// "FootnoteReference", which is dropped; another character style stays, and so does direct
// formatting such as bold in both cases.
TEST(ZoteroBridge, FieldFormattingAtTheCaret) {
  struct Case {
    const char* style;
    std::optional<std::string> kept;
  };
  for (const Case& c : {Case{"FootnoteReference", std::nullopt}, Case{"Emphasis", "Emphasis"}}) {
    doc::CharProps props;
    props.style = std::string(c.style);
    props.bold = true;
    Rig rig(session_with({"Mark"}, props));
    ASSERT_TRUE(rig.call("Document_insertField", "[1, \"Field\", 0]"));
    const ZField f = fields::list(rig.session->doc)[0];
    // Reads one past the content start, so that the position lies inside the result and not on its
    // border with the field's start anchor.
    const doc::CharProps& got = rig.session->doc.para_at(f.content_start())->props_at(f.content_start().off + 1);
    EXPECT_EQ(got.bold, std::optional<bool>(true)) << c.style;
    EXPECT_EQ(got.style ? std::optional<std::string>(*got.style) : std::nullopt, c.kept) << c.style;
  }
}

// Field_select moves the selection while Zotero works. With no field inserted in the transaction,
// Document_complete puts back the selection that stood when it began; after an insertion the caret
// goes behind the new field instead, as InsertedFieldsAndOneUndoStep checks.
TEST(ZoteroBridge, SelectionSavedAndRestored) {
  Rig rig(session_with({"Alpha beta"}));
  const uint64_t id = rig.cite("X");
  // Moved off the place where the citation left it, so that the restored selection can't match by
  // chance.
  rig.session->sel = engine::Selection::caret(doc::Pos::body(0, 2));
  const engine::Selection saved = rig.session->sel;
  EXPECT_EQ(rig.text("Application_getActiveDocument", "[3]"), "[3,1]");
  EXPECT_EQ(rig.text("Field_select", "[1, " + std::to_string(id) + "]"), "null");
  const ZField f = fields::list(rig.session->doc)[0];
  // Selecting a field covers it from its start to just after its end, anchors included, not just
  // the visible result.
  EXPECT_EQ(rig.session->sel, (engine::Selection{f.start, f.after()}));
  EXPECT_EQ(rig.text("Document_complete", "[1]"), "null");
  EXPECT_EQ(rig.session->sel, saved);
  EXPECT_TRUE(rig.bridge.completed);
}

TEST(ZoteroBridge, DocumentDataWithoutAChangeTakesNoStep) {
  Rig rig(session_with({"x"}));
  EXPECT_EQ(rig.text("Application_getActiveDocument", "[3]"), "[3,1]");
  EXPECT_EQ(rig.text("Document_getDocumentData", "[1]"), R"("")");
  // Storing empty data where there is none changes nothing, so it must not open an undo step.
  EXPECT_EQ(rig.text("Document_setDocumentData", "[1, \"\"]"), "null");
  EXPECT_TRUE(rig.session->undo_stack.empty());
  // The counter is read before two equal calls. It may rise by one in all: the first call stores
  // the data, the second finds it already there.
  const uint64_t changes = rig.session->changes;
  EXPECT_EQ(rig.text("Document_setDocumentData", "[1, \"<data/>\"]"), "null");
  EXPECT_EQ(rig.text("Document_setDocumentData", "[1, \"<data/>\"]"), "null");
  EXPECT_EQ(rig.session->undo_stack.size(), 1u);
  EXPECT_EQ(rig.session->changes, changes + 1);
  EXPECT_EQ(rig.text("Document_getDocumentData", "[1]"), R"("<data/>")");
  // Too long: refused, nothing stored.
  const std::string huge = json::Value(std::string(10'000 * 255 + 1, 'z')).to_compact();
  // The text is one character past the limit of 10000 * 255 = 2550000. The refusal must come
  // before anything is written, as the old data still stands afterwards.
  EXPECT_EQ(rig.text("Document_setDocumentData", "[1, " + huge + "]"),
            "ERR:Zotero's document preferences are longer than 10000 pieces of 255 characters");
  EXPECT_EQ(rig.text("Document_getDocumentData", "[1]"), R"("<data/>")");
}

// The stories of the fields, in list order: "body" or "footnote" and so on.
std::vector<std::string> stories(const engine::Session& s) {
  std::vector<std::string> out;
  for (const ZField& f : fields::list(s.doc)) {
    if (f.start.story.is_body()) {
      out.push_back("body");
    } else {
      // The kind serves as an index into the names, so PART_KIND_NAMES has to keep the order of
      // the PartKind values.
      out.push_back(std::string(doc::PART_KIND_NAMES[static_cast<size_t>(s.doc.parts.at(f.start.story.id).kind)]));
    }
  }
  return out;
}

// Takes two citations from the text to footnotes, to endnotes and back within one transaction. The
// last argument of a conversion is the target: 0 for the text, 1 for a footnote, 2 for an endnote,
// either as one value for every id or as a list with one for each.
TEST(ZoteroBridge, ConversionsBetweenTextAndNotes) {
  Rig rig(session_with({"Text "}));
  rig.cite("A");
  rig.cite("B");
  EXPECT_EQ(stories(*rig.session), (std::vector<std::string>{"body", "body"}));
  EXPECT_EQ(rig.text("Application_getActiveDocument", "[3]"), "[3,1]");
  // Read after the citations are in place, so that steps from setting up don't count toward the
  // single step expected at the end.
  const size_t steps_before = rig.session->undo_stack.size();

  // Both into footnotes; ids as numbers and as text.
  EXPECT_EQ(rig.text("Document_convert", "[1, [\"1\", 2], 0, 1]"), "null");
  EXPECT_EQ(stories(*rig.session), (std::vector<std::string>{"footnote", "footnote"}));
  // Each citation gets a footnote of its own, though they stood side by side in the text; their
  // note numbers below are 1 and 2.
  EXPECT_EQ(rig.session->doc.parts.size(), 2u);
  EXPECT_EQ(rig.text("Document_getFields", "[1]"), R"([[1,2],["A","B"],[1,2]])");
  // Already there: nothing happens.
  const size_t steps = rig.session->undo_stack.size();
  // Both the change counter and the number of steps are compared, since a conversion to where the
  // field already is must neither touch the document nor add an empty step.
  const uint64_t changes = rig.session->changes;
  EXPECT_EQ(rig.text("Field_convert", "[1, 1, 0, 1]"), "null");
  EXPECT_EQ(rig.session->changes, changes);
  EXPECT_EQ(rig.session->undo_stack.size(), steps);
  // Endnotes, then back into the text: the emptied notes go with their marks.
  EXPECT_EQ(rig.text("Document_convert", "[1, [1, 2], 0, [2, 2]]"), "null");
  EXPECT_EQ(stories(*rig.session), (std::vector<std::string>{"endnote", "endnote"}));
  EXPECT_EQ(rig.text("Document_convert", "[1, [1, 2], 0, 0]"), "null");
  EXPECT_EQ(stories(*rig.session), (std::vector<std::string>{"body", "body"}));
  // Converting the last field out of a note removes the note itself; a part left behind would have
  // no reference in the text.
  EXPECT_TRUE(rig.session->doc.parts.empty());
  EXPECT_EQ(rig.session->doc.plain_text(doc::StoryRef::body()), "Text {Citation}{Citation}");
  // The whole transaction, notes made by commands included, is one step.
  EXPECT_EQ(rig.session->undo_stack.size(), steps_before + 1);

  // One bad entry refuses the whole list, even next to one that reads as an id. These calls leave
  // out the target, and still the error is about the ids, so those are checked without needing it.
  const std::vector<std::pair<std::string, std::string>> faults = {
      {"[1, [1.5]]", "ERR:bad field id"},
      {"[1, [-1]]", "ERR:bad field id"},
      {"[1, [\" +2 \", \"x\"]]", "ERR:bad field id"},
      {"[1, 5]", "ERR:field ids must be an array"},
      {"[1]", "ERR:Document_convert: missing argument 2"},
      {"[1, [77]]", "ERR:no field with id 77"},
  };
  for (const auto& [args, reply] : faults) EXPECT_EQ(rig.text("Document_convert", args), reply) << args;
  // The loop runs up to and including the limit, which makes one id too many. The same id repeated
  // will do, as the length of the list is what gets refused.
  std::string many = "[1, [";
  for (size_t i = 0; i <= bridge::MAX_CONVERT_IDS; ++i) many += i ? ",1" : "1";
  EXPECT_EQ(rig.text("Document_convert", many + "]]"),
            "ERR:Zotero asked to convert more than 100000 fields at once");
}

TEST(ZoteroBridge, ConvertingOneOfTwoCitationsOfANote) {
  Rig rig(session_with({"Text"}));
  // The second argument asks for a footnote. The caret stays in that note, which is why the next
  // citation lands in it too.
  rig.cite("A", 1);
  rig.cite("B");  // in the same footnote
  EXPECT_EQ(stories(*rig.session), (std::vector<std::string>{"footnote", "footnote"}));
  EXPECT_EQ(rig.text("Field_convert", "[1, 2, 0, 0]"), "null");
  // The note stays; the field goes just after its reference mark.
  EXPECT_EQ(rig.session->doc.parts.size(), 1u);
  // Fields are listed in reading order, with a note's fields at the place of its reference. The
  // mark comes before the field moved out behind it, so the footnote is still first.
  EXPECT_EQ(stories(*rig.session), (std::vector<std::string>{"footnote", "body"}));
  // The last one: the note and its mark go, the field takes the mark's place.
  EXPECT_EQ(rig.text("Field_convert", "[1, 1, 0, 0]"), "null");
  EXPECT_TRUE(rig.session->doc.parts.empty());
  // A takes the mark's place in front of B, so the order of ids and codes is what it was before
  // either conversion.
  EXPECT_EQ(rig.text("Document_getFields", "[1]"), R"([[1,2],["A","B"],[0,0]])");
  EXPECT_EQ(rig.session->doc.plain_text(doc::StoryRef::body()), "Text{Citation}{Citation}");
}

TEST(ZoteroBridge, FieldDeleteAndRemoveCode) {
  Rig rig(session_with({"Text"}));
  rig.cite("A", 1);
  // The first citation left the caret in its footnote; without this the second would go there as
  // well, and deleting the first would not empty the note.
  rig.session->sel = engine::Selection::caret(rig.session->doc.end_of(doc::StoryRef::body()));
  rig.cite("B");
  EXPECT_EQ(rig.text("Field_delete", "[1, 1]"), "null");
  EXPECT_TRUE(rig.session->doc.parts.empty());  // the emptied note went too
  // Ids aren't handed out anew after a deletion: B keeps 2 although it is now the sole field.
  EXPECT_EQ(rig.text("Document_getFields", "[1]"), R"([[2],["B"],[0]])");
  EXPECT_EQ(rig.text("Field_removeCode", "[1, 2]"), "null");
  EXPECT_EQ(rig.text("Document_getFields", "[1]"), "[[],[],[]]");
  // Removing the code leaves the result behind as ordinary text, while the deletion above took the
  // first citation's text with it.
  EXPECT_EQ(rig.session->doc.plain_text(doc::StoryRef::body()), "Text{Citation}");
}

// A paragraph whose runs carry a link each: (text, link).
doc::Paragraph linked(std::initializer_list<std::pair<std::string_view, std::string_view>> runs) {
  doc::Paragraph p;
  for (const auto& [text, link] : runs) {
    doc::CharProps props;
    // An empty link leaves the property unset, which differs from a link set to empty text, so
    // runs without a link look like plain typed ones.
    if (!link.empty()) props.link = std::string(link);
    (void)p.insert_text(p.text.size(), text, doc::CharPropsRef(props));
  }
  return p;
}

// A placeholder is text whose link is the fixed prefix followed by an id. The body holds "abc"
// twice and 7 once, a footnote holds "abc" again and a header holds "hd", to check the order of
// the search and the stories it covers.
TEST(ZoteroBridge, PlaceholdersBecomeFields) {
  const std::string link = std::string(bridge::PLACEHOLDER_LINK);
  doc::Document d;
  d.body = doc::BlockList();
  // "[cite 1]" is split over two runs whose links differ after the id ("abc" and "abc&x=1"). They
  // are still one placeholder, while "[again]", with other text in between, is the next one.
  d.body.push_back(doc::para_block(linked({{"See ", ""}, {"[cite", link + "abc"}, {" 1]", link + "abc&x=1"},
                                            {" and ", ""}, {"[again]", link + "abc"}})));
  d.body.push_back(doc::para_block(linked({{"[num]", link + "7"}})));
  doc::BlockList header;
  header.push_back(doc::para_block(linked({{"[head]", link + "hd"}})));
  (void)d.add_part(doc::PartKind::Header, std::move(header));
  // A note whose text holds the same placeholder: the body comes first.
  doc::BlockList note;
  note.push_back(doc::para_block(linked({{"[in note]", link + "abc"}})));
  const uint32_t note_id = *d.add_part(doc::PartKind::Footnote, std::move(note));
  // The note's reference goes at the end of the second paragraph, behind the body's placeholders.
  // The note has to be added first, because the reference needs its id.
  doc::Paragraph* second = *d.para_mut(doc::StoryRef::body(), doc::Path{1});
  ASSERT_TRUE(second->insert_object(second->text.size(), doc::obj::NoteRef{doc::NoteKind::Footnote, note_id, ""},
                                    doc::CharPropsRef()));
  Rig rig(std::make_unique<engine::Session>(std::move(d)));

  EXPECT_EQ(rig.text("Document_convertPlaceholdersToFields", "[1, [\"abc\", 7], 0]"),
            R"([[1,2],["",""],[0,0]])");
  // The first occurrence only, links cleared from the result.
  EXPECT_EQ(rig.text("Field_getText", "[1, 1]"), R"("[cite 1]")");
  // The id 7 was asked for as a number and still matched the 7 in the link, which is text.
  EXPECT_EQ(rig.text("Field_getText", "[1, 2]"), R"("[num]")");
  const ZField f = fields::list(rig.session->doc)[0];
  EXPECT_FALSE(rig.session->doc.para_at(f.content_start())->props_at(f.content_start().off + 1).link);
  // The text reads as it did before: a field is put around the placeholder's words, which become
  // its result.
  EXPECT_EQ(rig.session->doc.plain_text(doc::StoryRef::body()), "See [cite 1] and [again]\n[num]");

  // Then the second one of the body, then the note's.
  EXPECT_EQ(rig.text("Document_convertPlaceholdersToFields", "[1, [\"abc\", \"abc\"], 0]"),
            R"([[3,4],["",""],[0,1]])");
  // Asking for one id twice in a call takes two successive occurrences, here "[again]" in the body
  // (note number 0) and then the one in the footnote (note number 1).
  EXPECT_EQ(rig.session->doc.plain_text(doc::StoryRef::part(note_id)), "[in note]");
  EXPECT_EQ(rig.text("Field_getText", "[1, 3]"), R"("[again]")");

  // One in a header stays where it is: a field can't go there.
  EXPECT_EQ(rig.text("Document_convertPlaceholdersToFields", "[1, [\"hd\"]]"), "ERR:placeholder hd was not found");
  EXPECT_EQ(rig.text("Document_convertPlaceholdersToFields", "[1, \"x\"]"),
            "ERR:placeholder ids must be an array");
  // The conversions share one step though no call opened a transaction, and the refused calls
  // added none.
  EXPECT_EQ(rig.session->undo_stack.size(), 1u);
}

// The arguments after the document are first-line indent, left indent, line spacing, space after
// and tab stops. Lengths are in twentieths of a point (-360 gives -18, 240 gives 12), line spacing
// in 240ths of a line (480 gives 2).
TEST(ZoteroBridge, BibliographyStyle) {
  Rig rig(session_with({"x"}));
  EXPECT_EQ(rig.text("Document_setBibliographyStyle", R"([1, -360, 360, 480, 240, [720, "x", 1440]])"), "null");
  const doc::Style* style = rig.session->doc.styles->get("Bibliography");
  ASSERT_TRUE(style);
  EXPECT_EQ(style->based_on, std::optional<std::string>("Normal"));
  EXPECT_EQ(style->para.indent_first, std::optional<float>(-18.0f));
  EXPECT_EQ(style->para.indent_left, std::optional<float>(18.0f));
  EXPECT_EQ(style->para.space_after, std::optional<float>(12.0f));
  // Space before is no argument of the call, yet it is set outright to zero, so the style doesn't
  // take it from "Normal".
  EXPECT_EQ(style->para.space_before, std::optional<float>(0.0f));
  ASSERT_TRUE(style->para.line_spacing);
  EXPECT_EQ(style->para.line_spacing->value, 2.0f);
  ASSERT_TRUE(style->para.tabs);
  // The entry "x" between the two stops is skipped without failing the call: 720 / 20 = 36 and
  // 1440 / 20 = 72 remain.
  ASSERT_EQ(style->para.tabs->size(), 2u);
  EXPECT_EQ((*style->para.tabs)[0].pos, 36.0f);
  EXPECT_EQ((*style->para.tabs)[1].pos, 72.0f);

  // Line spacing is held between 0.5 and 5 lines, and 0 means single: 12000 / 240 = 50 becomes 5,
  // 60 / 240 = 0.25 becomes 0.5.
  const std::vector<std::pair<std::string, float>> spacing = {{"0", 1.0f}, {"12000", 5.0f}, {"60", 0.5f}};
  for (const auto& [value, multiple] : spacing) {
    EXPECT_EQ(rig.text("Document_setBibliographyStyle", "[1, -40000, 0, " + value + ", -5]"), "null");
    // Looked up again after each call, so that the checks read the style as it is stored now and
    // not through the pointer taken before the change.
    style = rig.session->doc.styles->get("Bibliography");
    EXPECT_EQ(style->para.line_spacing->value, multiple) << value;
    EXPECT_EQ(style->para.indent_first, std::optional<float>(-1584.0f));
    EXPECT_EQ(style->para.space_after, std::optional<float>(0.0f));
    // Leaving out the tab stops clears the two set by the first call; they are not carried over.
    EXPECT_FALSE(style->para.tabs);
  }
  // The tab stops may be missing, but the line spacing may not.
  EXPECT_EQ(rig.text("Document_setBibliographyStyle", "[1, 1, 2]"),
            "ERR:Document_setBibliographyStyle: missing argument 4");
  EXPECT_EQ(rig.session->undo_stack.size(), 1u);
}

// Puts results into fields as HTML, plain text and RTF. Whatever the source, the text takes the
// field's own look (here 11 points and blue), with the markup's emphasis added to it.
TEST(ZoteroBridge, CitationText) {
  doc::CharProps blue;
  blue.size = 11.0f;
  blue.color = doc::TextColor::of(doc::Rgb{0, 0, 255});
  Rig rig(session_with({"Cite "}, blue));
  const uint64_t id = rig.cite("ITEM");
  // Gives the pieces of the first field's result with their formatting. The field is listed anew
  // on each call, since setting a result moves its end. The offsets are taken within one
  // paragraph, so it suits results of a single paragraph.
  const auto runs = [&] {
    const ZField f = fields::list(rig.session->doc)[0];
    const doc::Paragraph* p = rig.session->doc.para_at(f.content_start());
    std::vector<std::pair<std::string, doc::CharProps>> out;
    for (const doc::RunRange& r : p->run_ranges()) {
      // Runs merge with the anchors' when their formatting is equal.
      const uint64_t from = std::max(r.range.start, f.content_start().off);
      // Each run is cut down to the result, and one that lies wholly outside it comes out empty
      // and is skipped; otherwise the anchors or the text around the field would show up in the
      // pieces.
      const uint64_t to = std::min(r.range.end, f.end.off);
      if (from >= to) continue;
      out.emplace_back(p->text.substr(from, to - from), *r.props);
    }
    return out;
  };
  // An argument list left open on purpose: each call adds the text, perhaps a flag, and the
  // closing bracket.
  const std::string set = "[1, " + std::to_string(id) + ", ";

  // HTML: the journal's name italic, everything in the field's look.
  EXPECT_EQ(rig.text("Field_setText", set + R"("<i>Nature</i> 12 <a href=\"javascript:x()\">j</a>", true])"), "null");
  auto got = runs();
  // Stops the test if there is just one piece, because the second is read below.
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].first, "Nature");
  EXPECT_EQ(got[0].second.italic, std::optional<bool>(true));
  for (const auto& [text, props] : got) {
    EXPECT_EQ(props.size, std::optional<float>(11.0f)) << text;
    EXPECT_EQ(props.color, blue.color) << text;
    EXPECT_FALSE(props.link) << text;  // an unsafe link is not taken over
  }
  EXPECT_FALSE(got[1].second.italic);
  EXPECT_EQ(rig.text("Field_getText", "[1, " + std::to_string(id) + "]"), R"("Nature 12 j")");

  // Without the flag, or with a flag Zotero didn't mean, markup is text.
  for (std::string_view flag : {"", ", \"yes\""}) {
    // With "yes" as the flag the text is taken as it stands, just as without one. The line end
    // after it is dropped and makes no second paragraph.
    EXPECT_EQ(rig.text("Field_setText", set + "\"<b>x</b>\\r\\n\"" + std::string(flag) + "]"), "null");
    EXPECT_EQ(rig.text("Field_getText", "[1, " + std::to_string(id) + "]"), R"("<b>x</b>")");
  }
  // RTF after white space, read when rich.
  EXPECT_EQ(rig.text("Field_setText", set + R"("  {\\rtf1 {\\b Bold} plain}", 1])"), "null");
  // The flag was the number 1 this time, which counts as true, and the blanks before the RTF
  // didn't hide it.
  got = runs();
  ASSERT_GE(got.size(), 1u);
  EXPECT_EQ(got[0].first, "Bold");
  EXPECT_EQ(got[0].second.bold, std::optional<bool>(true));
  // A table alone gives one empty paragraph.
  EXPECT_EQ(rig.text("Field_setText", set + R"("<table><tr><td>a</td></tr></table>", true])"), "null");
  // The field is still there and can be read; just its result is empty, with the table's text gone
  // too.
  EXPECT_EQ(rig.text("Field_getText", "[1, " + std::to_string(id) + "]"), R"("")");

  // A bibliography field: every paragraph in the "Bibliography" style only.
  const uint64_t bib = rig.cite("BIBL {}");
  EXPECT_EQ(rig.text("Field_setText", "[1, " + std::to_string(bib) + R"(, "One\nTwo\nThree\n\n", false])"), "null");
  const ZField f = fields::list(rig.session->doc)[1];
  // Three paragraphs from "One\nTwo\nThree\n\n": the line ends after the last word add no empty
  // ones.
  const std::vector<doc::Path> paths = rig.session->doc.paths_between(f.content_start(), f.end);
  ASSERT_EQ(paths.size(), 3u);
  for (const doc::Path& path : paths) {
    // Compares the whole property set, so any direct formatting besides the style name fails the
    // test.
    doc::ParaProps want;
    want.style = std::string("Bibliography");
    EXPECT_EQ(*rig.session->doc.para(doc::StoryRef::body(), path)->props, want);
  }
  // The style must be in the sheet too, or the paragraphs would name one the document doesn't
  // have.
  EXPECT_TRUE(rig.session->doc.styles->get("Bibliography"));

  // Past the limit: refused, the result as it was.
  std::string lines(rich::MAX_PARAGRAPHS, '\n');
  // As many line ends as there may be paragraphs, then "x", make one paragraph too many. The "x"
  // matters: line ends at the close of the text are dropped and would not count.
  EXPECT_EQ(rig.text("Field_setText", set + json::Value(lines + "x").to_compact() + ", false]"),
            "ERR:Zotero's citation text has more than 100000 paragraphs");
  EXPECT_EQ(rig.text("Field_getText", "[1, " + std::to_string(id) + "]"), R"("")");
}

TEST(ZoteroBridge, KeptFieldListFollowsEdits) {
  // Three citations in one paragraph and one after it: every edit of a
  // result or code leaves the list the bridge keeps equal to a fresh one.
  Rig rig(session_with({"One ", "Two "}));
  // After "One ", so the first three citations have text before them in the paragraph, and each
  // change in the length of one shifts those behind it.
  rig.session->sel = engine::Selection::caret(doc::Pos::body(0, 4));
  const uint64_t a = rig.cite("A");
  const uint64_t b = rig.cite("B");
  const uint64_t c = rig.cite("C");
  rig.session->sel = engine::Selection::caret(rig.session->doc.end_of(doc::StoryRef::body()));
  const uint64_t d = rig.cite("D");
  const auto id = [](uint64_t n) { return std::to_string(n); };
  // Each entry is the method, a bar and its arguments. The edits lengthen a result, empty one,
  // change a code, read markup, use a letter of two bytes, and split a result in two, which moves
  // the citations behind it into another paragraph.
  const std::vector<std::string> edits = {
      "Field_setText|[1," + id(a) + ",\"a much longer citation text\",false]",
      "Field_setCode|[1," + id(b) + ",\" ITEM b2 \"]",
      "Field_setText|[1," + id(c) + ",\"\",false]",
      "Field_setText|[1," + id(b) + ",\"<i>x</i>\",true]",
      "Field_setText|[1," + id(a) + ",\"two\\nlines\",false]",
      "Field_setText|[1," + id(d) + ",\"é\",false]",
  };
  for (const std::string& edit : edits) {
    const size_t bar = edit.find('|');
    EXPECT_EQ(rig.text(edit.substr(0, bar), edit.substr(bar + 1)), "null") << edit;
    // Compared after every edit and not just at the end, so that a stale position is reported with
    // the edit that left it.
    EXPECT_EQ(rig.bridge.fields(*rig.session), fields::list(rig.session->doc)) << edit;
  }
  EXPECT_EQ(rig.text("Field_getText", "[1," + id(c) + "]"), R"("")");
  EXPECT_EQ(rig.text("Field_getText", "[1," + id(b) + "]"), R"("x")");
  EXPECT_EQ(rig.text("Field_getText", "[1," + id(d) + "]"), R"("é")");
  // Ids, codes and order came through all the edits, also for the citations that changed
  // paragraph.
  EXPECT_EQ(rig.text("Document_getFields", "[1]"), R"([[1,2,3,4],["A","ITEM b2","C","D"],[0,0,0,0]])");
}

// Text put in with Document_insertText is read as markup without a flag, unlike Field_setText. It
// replaces the selection, here "after" at offsets 7 to 12.
TEST(ZoteroBridge, InsertTextAtTheSelection) {
  Rig rig(session_with({"Before after"}));
  rig.session->sel = engine::Selection{doc::Pos::body(0, 7), doc::Pos::body(0, 12)};
  EXPECT_EQ(rig.text("Document_insertText", R"([1, "<b>now</b>"])"), "null");
  EXPECT_EQ(rig.session->doc.plain_text(doc::StoryRef::body()), "Before now");
  // The caret ends up behind the new text: 7 + 3 letters of "now" = 10.
  EXPECT_EQ(rig.session->sel, engine::Selection::caret(doc::Pos::body(0, 10)));
  EXPECT_EQ(rig.session->doc.para_at(doc::Pos::body(0, 8))->props_at(8).bold, std::optional<bool>(true));
}

TEST(ZoteroBridge, ProtectedDocuments) {
  // Read only, no region of the user's: refused, nothing changed.
  Rig locked(session_with({"Text"}));
  locked.session->doc.settings.protection = "readOnly";
  EXPECT_EQ(locked.text("Document_insertField", "[1, \"Field\", 0]"),
            "ERR:not available: zotero: the document is protected (read only)");
  EXPECT_EQ(locked.text("Document_setDocumentData", "[1, \"<x/>\"]"),
            "ERR:not available: zotero: the document is protected (read only)");
  EXPECT_TRUE(locked.session->undo_stack.empty());
  EXPECT_EQ(locked.session->doc.plain_text(doc::StoryRef::body()), "Text");
  // With nothing changed there is nothing to hold against the protection, so finishing succeeds
  // even in a read-only document.
  EXPECT_TRUE(locked.bridge.finish(*locked.session));

  // A region for everyone in the second paragraph: a citation there stays,
  // one in the first paragraph undoes the whole transaction at its end.
  for (bool outside : {false, true}) {
    auto s = session_with({"Locked", "Open"});
    doc::Paragraph* open = *s->doc.para_mut(doc::StoryRef::body(), doc::Path{1});
    ASSERT_TRUE(open->insert_object(0, doc::obj::PermStart{1, "everyone", ""}, doc::CharPropsRef()));
    // The length is read again here because the start anchor just inserted has made the text
    // longer. Both ends carry the number 1, which pairs them.
    ASSERT_TRUE(open->insert_object(open->text.size(), doc::obj::PermEnd{1}, doc::CharPropsRef()));
    s->doc.settings.protection = "readOnly";
    // A full copy, taken once the protection is set, so that the comparison after the rollback
    // covers the settings as well as the text.
    const doc::Document before = s->doc;
    Rig rig(std::move(s));
    EXPECT_EQ(rig.text("Application_getActiveDocument", "[3]"), "[3,1]");
    // Offsets count the start anchor as part of the text, so 5 lies past it, inside the open
    // region.
    rig.session->sel = engine::Selection::caret(outside ? doc::Pos::body(0, 2) : doc::Pos::body(1, 5));
    // The insertion is accepted in both rounds. Whether it kept to the region is decided when the
    // transaction finishes.
    EXPECT_EQ(rig.text("Document_insertField", "[1, \"Field\", 0]"), R"([1,"",0])");
    auto finished = rig.bridge.finish(*rig.session);
    if (outside) {
      ASSERT_FALSE(finished);
      EXPECT_EQ(finished.error(), "zotero: only the editable regions of this protected document can change");
      // The refusal takes back the whole document, not just the offending field, and leaves no
      // step to undo.
      EXPECT_EQ(rig.session->doc, before);
      EXPECT_TRUE(rig.session->undo_stack.empty());
    } else {
      EXPECT_TRUE(finished) << finished.error();
      EXPECT_EQ(fields::list(rig.session->doc).size(), 1u);
    }
  }
}

// A paragraph's text with tracked insertions as "[+…]" and deletions as
// "[-…]"; object anchors as "#".
std::string tracked_text(const engine::Session& s, doc::StoryRef story, const doc::Path& path) {
  const doc::Paragraph* p = s.doc.para(story, path);
  if (!p) return "(none)";
  std::string out;
  char open = 0;
  for (const doc::RunRange& r : p->run_ranges()) {
    // A run that is both inserted and deleted is shown as deleted.
    const char mark = r.props->del ? '-' : r.props->ins ? '+' : 0;
    // Brackets are written where the mark changes, not at each run, so neighbouring runs that
    // differ in formatting alone share a pair. Going from inserted to deleted closes one and opens
    // the next, as in "[+(Jones)][-{Citation}]".
    if (mark != open) {
      if (open) out += ']';
      if (mark) out += std::string("[") + mark;
      open = mark;
    }
    std::string text = p->text.substr(r.range.start, r.range.end - r.range.start);
    // Searching on from the same place is enough to move forward, as the "#" just written is no
    // anchor.
    for (size_t at = text.find(doc::OBJECT_ANCHOR); at != std::string::npos; at = text.find(doc::OBJECT_ANCHOR, at)) {
      text.replace(at, doc::OBJECT_ANCHOR.size(), "#");
    }
    out += text;
  }
  // Closes a mark that runs to the end of the paragraph, where no later run would do it.
  if (open) out += ']';
  return out;
}

// Whether `text` lies inside a w:ins element of the part's XML.
bool inside_insertion(const std::string& xml, std::string_view text) {
  // Looks at the first occurrence of the text, takes the nearest w:ins opened before it, and
  // checks that this element closes after the text. One that has already closed means the text
  // stands outside.
  const size_t at = xml.find(text);
  if (at == std::string::npos) return false;
  const size_t opened = xml.rfind("<w:ins ", at);
  return opened != std::string::npos && xml.find("</w:ins>", opened) > at;
}

// Under "trackedChanges" protection the bridge's edits are tracked changes
// of the session's author, the note it makes included, as typing is; what
// is marked deleted is no longer one of Zotero's fields.
TEST(ZoteroBridge, TrackedChangesProtectionRecordsEveryEdit) {
  Rig rig(session_with({"One two"}));
  rig.session->sel = engine::Selection::caret(doc::Pos::body(0, 3));
  const uint64_t a = rig.cite("A");
  rig.session->sel = engine::Selection::caret(rig.session->doc.end_of(doc::StoryRef::body()));
  const uint64_t b = rig.cite("B");
  ASSERT_EQ(tracked_text(*rig.session, doc::StoryRef::body(), doc::Path{0}), "One#{Citation}# two#{Citation}#");

  // Protection comes after the two citations are in, so they count as old text, and the undo stack
  // is emptied so that the count below covers the transaction alone.
  rig.session->doc.settings.protection = "trackedChanges";
  rig.session->user_name = "Reviewer";
  rig.session->undo_stack.clear();
  const doc::Document before = rig.session->doc;
  EXPECT_EQ(rig.text("Application_getActiveDocument", "[3]"), "[3,1]");
  const std::string id_a = std::to_string(a);
  EXPECT_EQ(rig.text("Field_setText", "[1, " + id_a + ", \"(Jones)\", false]"), "null");
  // The result read back leaves out what is marked deleted, although "{Citation}" is still in the
  // paragraph. The raw string needs its own delimiter because the text itself holds a bracket
  // followed by a quote.
  EXPECT_EQ(rig.text("Field_getText", "[1, " + id_a + "]"), R"~("(Jones)")~");
  EXPECT_EQ(rig.text("Field_delete", "[1, " + std::to_string(b) + "]"), "null");
  // Replacing a result marks the old words deleted and leaves the field's anchors unmarked;
  // deleting a field marks its anchors too.
  EXPECT_EQ(tracked_text(*rig.session, doc::StoryRef::body(), doc::Path{0}),
            "One#[+(Jones)][-{Citation}]# two[-#{Citation}#]");
  EXPECT_EQ(rig.text("Document_getFields", "[1]"), "[[" + id_a + "],[\"A\"],[0]]");

  // A citation in a new footnote: the reference, the note's text and the
  // field in it are insertions.
  rig.session->sel = engine::Selection::caret(doc::Pos::body(0, 0));
  auto made = rig.call("Document_insertField", "[1, \"Field\", 1]");
  ASSERT_TRUE(made) << made.error();
  // The new field's id is the first item of the reply; it is read from there because the two
  // earlier citations took ids of their own.
  const std::string id_c = std::to_string(*made->at(0)->as_u64());
  EXPECT_EQ(rig.text("Field_setCode", "[1, " + id_c + ", \"C\"]"), "null");
  EXPECT_EQ(rig.text("Field_setText", "[1, " + id_c + ", \"(Smith 2020)\", false]"), "null");
  ASSERT_EQ(rig.session->doc.parts.size(), 1u);
  const doc::StoryRef note = doc::StoryRef::part(rig.session->doc.parts.begin()->first);
  // The "{Citation}" first put in this field is gone without a trace, unlike the one in field A:
  // it was itself a tracked insertion of this transaction, so replacing it leaves no deletion.
  EXPECT_EQ(tracked_text(*rig.session, note, doc::Path{0}), "[+# #(Smith 2020)#]");
  EXPECT_EQ(tracked_text(*rig.session, doc::StoryRef::body(), doc::Path{0}),
            "[+#]One#[+(Jones)][-{Citation}]# two[-#{Citation}#]");
  // The new citation is listed first, as its note's reference stands at the very start of the
  // text.
  EXPECT_EQ(rig.text("Document_getFields", "[1]"), "[[" + id_c + "," + id_a + "],[\"C\",\"A\"],[1,0]]");
  EXPECT_EQ(rig.text("Document_complete", "[1]"), "null");
  EXPECT_TRUE(rig.session->doc.settings.track_changes);
  for (const doc::Revision& r : rig.session->doc.revisions) EXPECT_EQ(r.author, "Reviewer");

  // Saved: the citation texts and the note reference stand in w:ins.
  const auto parts = MUST(docx::write::write_parts(rig.session->doc, docx::Flavor::Document));
  // A part that wasn't written gives an empty string, on which the checks below fail with a
  // message.
  const auto xml = [&](std::string_view name) {
    for (const auto& [n, data] : parts) {
      if (n == name) return std::string(data.begin(), data.end());
    }
    return std::string();
  };
  const std::string body = xml("word/document.xml");
  const std::string notes = xml("word/footnotes.xml");
  EXPECT_TRUE(inside_insertion(body, "(Jones)")) << body;
  EXPECT_TRUE(inside_insertion(body, "w:footnoteReference")) << body;
  EXPECT_TRUE(inside_insertion(notes, "(Smith 2020)")) << notes;
  // Deleted words are saved in w:delText, the element for text inside a deletion, where ordinary
  // text has w:t.
  EXPECT_NE(body.find("<w:delText xml:space=\"preserve\">{Citation}</w:delText>"), std::string::npos);
  EXPECT_NE(body.find("w:author=\"Reviewer\""), std::string::npos);

  // One undo step takes all of it back, tracking switch included.
  ASSERT_EQ(rig.session->undo_stack.size(), 1u);
  ASSERT_TRUE(rig.session->run("edit.undo", json::Value::object()));
  // The copy was taken with tracking still off, so equality also shows that the undo turned it off
  // again.
  EXPECT_EQ(rig.session->doc, before);
}

TEST(ZoteroBridge, LockedContentControls) {
  // "Before [Locked] after", the control's contents locked.
  auto s = session_with({"Before Locked after"});
  doc::Paragraph* p = *s->doc.para_mut(doc::StoryRef::body(), doc::Path{0});
  doc::ContentControl control;
  control.lock = doc::ControlLock::ContentLocked;
  // The end anchor goes in first: inserting the start at 7 would shift the text behind it, and 13
  // would no longer be the end of "Locked".
  ASSERT_TRUE(p->insert_object(13, doc::obj::ControlEnd{}, doc::CharPropsRef()));
  ASSERT_TRUE(p->insert_object(7, doc::obj::ControlStart(Box<doc::ContentControl>(control)), doc::CharPropsRef()));
  Rig rig(std::move(s));
  const std::string refused = "ERR:The contents of this content control can't be edited.";
  struct Case {
    uint64_t from, to;
    const char* method;
    const char* args;
  };
  // Covers a caret inside the control and selections that cross its border. One row asks for a
  // footnote, where the note must not be made before the refusal.
  for (const Case& c : {Case{12, 12, "Document_insertField", "[1, \"Field\", 0]"},
                        Case{2, 12, "Document_insertField", "[1, \"Field\", 1]"},
                        Case{12, 12, "Document_insertText", "[1, \"x\"]"},
                        Case{9, 20, "Document_insertText", "[1, \"x\"]"}}) {
    // Set again for each row, so that no case depends on where the one before it left the
    // selection.
    rig.session->sel = engine::Selection{doc::Pos::body(0, c.from), doc::Pos::body(0, c.to)};
    EXPECT_EQ(rig.text(c.method, c.args), refused) << c.method << " " << c.from;
  }
  EXPECT_EQ(rig.session->doc.plain_text(doc::StoryRef::body()), "Before Locked after");
  EXPECT_TRUE(rig.session->undo_stack.empty());
  // No footnote was left over from the row that asked for one.
  EXPECT_TRUE(rig.session->doc.parts.empty());
  // Outside the control a citation goes in.
  rig.session->sel = engine::Selection::caret(doc::Pos::body(0, 2));
  EXPECT_EQ(rig.text("Document_insertField", "[1, \"Field\", 0]"), R"([1,"",0])");
}

// A host that fails inside a call.
class Throwing : public bridge::Host {
 public:
  int64_t alert(std::string_view, int64_t, int64_t) override { throw std::runtime_error("boom"); }
  void activate() override {}
};

// An exception from the host or from the session must come back as an error reply and not leave
// the bridge.
TEST(ZoteroBridge, PanicsAnswerAnInternalError) {
  auto session = session_with({"Text"});
  // The bridge is driven by hand here, so that it can be given the host that throws.
  bridge::Bridge b;
  Throwing host;
  wire::Call c;
  c.method = "Document_displayAlert";
  c.args = {json::Value(1), json::Value("hi")};
  auto reply = b.handle(*session, host, c);
  ASSERT_FALSE(reply);
  // The reply names the method but not the exception's own text. The "ERR:" seen in other tests is
  // added by the rig.
  EXPECT_EQ(reply.error(), "Document_displayAlert: internal error");
  EXPECT_EQ(session->doc.plain_text(doc::StoryRef::body()), "Text");

  // A failure deep inside a changing call (here the clock, asked when the
  // insertion is recorded: by the bridge for a citation in the text, by
  // the note command for one in a new note) leaves no half-made edit
  // behind.
  const std::pair<std::string_view, std::string_view> failing[] = {
      {"[1, \"Field\", 0]", "ERR:Document_insertField: internal error"},
      {"[1, \"Field\", 1]", "ERR:references.footnote panicked: no clock"},
  };
  for (const auto& [args, want] : failing) {
    Rig rig(session_with({"Body"}));
    // Tracking has to be on, or the insertion would not ask for the time and nothing would fail.
    rig.session->doc.settings.track_changes = true;
    rig.session->clock = []() -> int64_t { throw std::runtime_error("no clock"); };
    const engine::Selection before = rig.session->sel;
    EXPECT_EQ(rig.text("Document_insertField", args), want);
    EXPECT_TRUE(rig.session->doc.parts.empty());
    EXPECT_EQ(rig.session->doc.plain_text(doc::StoryRef::body()), "Body");
    EXPECT_EQ(rig.session->sel, before);
    // The list of fields must be right after the failure too: an entry for the field that was
    // taken back would show up here.
    EXPECT_EQ(rig.text("Document_getFields", "[1]"), "[[],[],[]]");
  }
}

}  // namespace
}  // namespace brivel::zotero
