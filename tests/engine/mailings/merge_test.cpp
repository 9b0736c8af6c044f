// Previewing record by record, finding recipients, checking for unknown
// fields, and finishing the merge in page-break, directory and section
// modes.

#include "engine/cmd/mailings/mailings.h"
#include "mailings_support.h"
#include "support/temp_dir.h"

#include <filesystem>

namespace brivel::engine {
namespace {

using namespace mailings_test;
namespace bt = ::brivel::test;

// Follows a merge from preview to finished document. `letter` gives most tests the same start:
// this list of three people and a one-paragraph body with a Name field. Previewing writes a
// record's values into the results of the fields and keeps its place in `s.merge`, while finishing
// replaces the body with one copy per merged record, or writes the result to a file when a path is
// given. `add_header` and `results` extend this to headers, whose fields decide whether each
// record needs a section of its own.
constexpr std::string_view PEOPLE = "Name,City\nAnn,Oslo\nBo,Rome\nCy,Lima";

// A session whose body is "Hello " and a Name field, with three people.
Session letter() {
  Session s = real_session({"Hello "});
  load_csv(s, PEOPLE);
  // "Hello " is 6 bytes long, so this is a caret at its end and the field follows the space.
  cmd_test::select(s, 0, 6, 0, 6);
  ok(s, "mailings.insertField", R"({"field": "Name"})");
  return s;
}

// Adds a header holding the given fields, referred to by the last section.
uint32_t add_header(Session& s, std::initializer_list<std::pair<const char*, const char*>> fields) {
  const uint32_t id = MUST(s.doc.add_part(doc::PartKind::Header, doc::BlockList()));
  // Only a header that a section refers to belongs to the pages; here the last section is the
  // body's only one.
  s.doc.last_section.headers.default_ = id;
  for (const auto& [command, p] : fields) {
    // The caret is set anew for each command, because the insertion before it has moved the end of
    // the header. The selection stays in the header afterwards, so a test that goes on to edit the
    // body has to move it back.
    s.sel = Selection::caret(s.doc.end_of(doc::StoryRef::part(id)));
    ok(s, command, p);
  }
  return id;
}

// Collects field results in document order through all paragraphs of a story, table cells
// included. A rule field adds an empty string, so its position shows up in the expected lists.
std::vector<std::string> results(const doc::Document& d, doc::StoryRef story) {
  std::vector<std::string> out;
  for (const doc::Path& path : d.para_paths(story)) {
    for (const doc::InlineObject& o : d.para(story, path)->objects) {
      if (const auto* f = o.as<doc::obj::Field>()) out.push_back(f->result);
    }
  }
  return out;
}

// The steps share one session, and each one starts from the record and preview state that the step
// before it left.
TEST(MailingsPreview, RecordsAreShownOneByOne) {
  Session s = letter();
  EXPECT_EQ(results(s.doc, doc::StoryRef::body()), std::vector<std::string>{"\u00abName\u00bb"});
  struct Step {
    const char* id;
    const char* params;
    std::string outcome;
    std::string shown;
  };
  // Moving stops at either end of the list and still reports success. Switching the preview off
  // keeps the record, and `previous` then switches it on again, going from 3 to 2. The search
  // ignores case and looks at other columns and parts of words: "ROM" finds Bo through Rome. A
  // failed search leaves the shown record alone, and an empty text matches record 1.
  const Step steps[] = {
      {"mailings.preview", "{}", R"({"preview":true,"record":1})", "Ann"},
      {"mailings.next", "{}", R"({"of":3,"record":2})", "Bo"},
      {"mailings.next", "{}", R"({"of":3,"record":3})", "Cy"},
      {"mailings.next", "{}", R"({"of":3,"record":3})", "Cy"},
      {"mailings.preview", "{}", R"({"preview":false,"record":3})", "\u00abName\u00bb"},
      {"mailings.previous", "{}", R"({"of":3,"record":2})", "Bo"},
      {"mailings.previous", "{}", R"({"of":3,"record":1})", "Ann"},
      {"mailings.previous", "{}", R"({"of":3,"record":1})", "Ann"},
      {"mailings.preview", R"({"value": true})", R"({"preview":true,"record":1})", "Ann"},
      {"mailings.findRecipient", R"({"text": "ROM"})", R"({"record":2})", "Bo"},
      {"mailings.findRecipient", R"({"text": "zzz"})", "no matching recipient", "Bo"},
      {"mailings.findRecipient", R"({"text": ""})", R"({"record":1})", "Ann"},
      {"mailings.findRecipient", "{}", "bad parameters: `text` (string) is required", "Ann"},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(outcome(s, step.id, step.params), step.outcome) << step.id << " " << step.params;
    EXPECT_EQ(results(s.doc, doc::StoryRef::body()), std::vector<std::string>{step.shown}) << step.id;
  }
  // A new list starts again at record 1 and shows it at once.
  load_csv(s, "Name\nZoe\nYan");
  // `current` counts from 0, while the commands report records from 1.
  EXPECT_EQ(s.merge.current, 0u);
  EXPECT_EQ(results(s.doc, doc::StoryRef::body()), std::vector<std::string>{"Zoe"});
}

// A NEXT field moves only the fields after it in the same story. In the body, Name shows Ann, then
// NEXT leads on to Bo and Rome; the header starts again at Ann and does not carry on from where
// the body ended.
TEST(MailingsPreview, NextMovesOnWithinEachStory) {
  Session s = letter();
  ok(s, "mailings.rules", R"({"rule": "NEXT"})");
  ok(s, "mailings.insertField", R"({"field": "Name"})");
  ok(s, "mailings.insertField", R"({"field": "City"})");
  const uint32_t header = add_header(s, {{"mailings.insertField", R"({"field": "Name"})"},
                                         {"mailings.rules", "{}"},
                                         {"mailings.insertField", R"({"field": "Name"})"}});
  ok(s, "mailings.preview", R"({"value": true})");
  EXPECT_EQ(results(s.doc, doc::StoryRef::body()), (std::vector<std::string>{"Ann", "", "Bo", "Rome"}));
  EXPECT_EQ(results(s.doc, doc::StoryRef::part(header)), (std::vector<std::string>{"Ann", "", "Bo"}));
  // The command moves one record at a time, however many the fields on the page use up: two calls
  // lead from record 1 to record 3, Cy.
  ok(s, "mailings.next");
  ok(s, "mailings.next");
  // Never past the last record: later fields show nothing.
  EXPECT_EQ(results(s.doc, doc::StoryRef::body()), (std::vector<std::string>{"Cy", "", "", ""}));
  EXPECT_EQ(results(s.doc, doc::StoryRef::part(header)), (std::vector<std::string>{"Cy", "", ""}));
}

TEST(MailingsPreview, CheckForErrorsListsUnknownFieldsOnce) {
  Session s = real_session({""});
  load_csv(s, "CITY,Name\nOslo,Ann");
  // "City" and "name" match the columns CITY and Name because case is ignored. Zip is inserted
  // three times but reported once, in the order of first appearance.
  for (const char* name : {"City", "Zip", "name", "Zip", "Street", "Zip"}) {
    ok(s, "mailings.insertField", json::Value::object({{"field", json::Value(name)}}).to_compact());
  }
  // The list has no name parts or street for an address block, yet the block adds nothing to the
  // unknown fields.
  ok(s, "mailings.addressBlock");
  EXPECT_EQ(outcome(s, "mailings.checkErrors"), R"({"ok":false,"records":1,"unknownFields":["Zip","Street"]})");
  // The document is unchanged; the new list alone clears the errors, since the fields are checked
  // against the list now loaded.
  load_csv(s, "Zip,Street,City,Name\n1,2,3,4\n5,6,7,8");
  EXPECT_EQ(outcome(s, "mailings.checkErrors"), R"({"ok":true,"records":2,"unknownFields":[]})");
}

// In letters the page break ends the last paragraph of every record but the last, so the result
// has no empty page at its end. A directory runs the records on without breaks.
TEST(MailingsFinish, PageBreaksSeparateTheRecords) {
  struct Case {
    const char* kind;
    const char* params;
    std::string outcome;
    std::vector<std::string> body;
  };
  // Fractions are cut off, so 2.9 to 2.5 means 2 to 2 and gives Bo. A bound that is negative or no
  // number counts as not given, and bounds beyond the list are drawn in to it: 0 to 99 merges all
  // three.
  const Case cases[] = {
      {"letters", "{}", R"({"records":3})", {"Hello Ann\f", "Hello Bo\f", "Hello Cy"}},
      {"directory", "{}", R"({"records":3})", {"Hello Ann", "Hello Bo", "Hello Cy"}},
      {"letters", R"({"from": 2, "to": 2})", R"({"records":1})", {"Hello Bo"}},
      {"letters", R"({"from": 2.9, "to": 2.5})", R"({"records":1})", {"Hello Bo"}},
      {"letters", R"({"from": 0, "to": 99})", R"({"records":3})", {"Hello Ann\f", "Hello Bo\f", "Hello Cy"}},
      {"letters", R"({"from": -1, "to": -1})", R"({"records":3})", {"Hello Ann\f", "Hello Bo\f", "Hello Cy"}},
      {"letters", R"({"from": "2", "to": "1"})", R"({"records":3})", {"Hello Ann\f", "Hello Bo\f", "Hello Cy"}},
      {"letters", R"({"from": 3})", R"({"records":1})", {"Hello Cy"}},
  };
  for (const Case& c : cases) {
    Session s = letter();
    // The path is set so that the test can see the merge clear it.
    s.path = "letter.docx";
    ok(s, "mailings.start", json::Value::object({{"kind", json::Value(c.kind)}}).to_compact());
    // Preview is on when the merge starts, so the fields already show Ann; the merge still has to
    // evaluate them afresh for each record.
    ok(s, "mailings.preview");
    EXPECT_EQ(outcome(s, "mailings.finish", c.params), c.outcome) << c.kind << " " << c.params;
    EXPECT_EQ(raw_texts(s.doc), c.body) << c.kind << " " << c.params;
    // The result is a new, unsaved document: it has no path, it is dirty, and its undo stack can't
    // lead back to the letter.
    EXPECT_FALSE(s.path);
    EXPECT_TRUE(s.dirty);
    EXPECT_FALSE(s.merge.preview);
    EXPECT_TRUE(s.undo_stack.empty());
    // The list stays for the next merge.
    EXPECT_EQ(s.merge.rows.size(), 3u);
  }
}

TEST(MailingsFinish, EmptyRangesAndSkippedRecordsChangeNothing) {
  struct Case {
    const char* params;
    std::string error;
  };
  // A `to` of 0 is a real bound and leaves nothing, unlike the negative one that counts as not
  // given. `from` beyond the list is empty too, not drawn back to the last record. A range that
  // holds records which are then all skipped gets an error of its own.
  const Case cases[] = {
      {R"({"to": 0})", "the range holds no records to merge"},
      {R"({"from": 3, "to": 2})", "the range holds no records to merge"},
      {R"({"from": 4})", "the range holds no records to merge"},
      {R"({"from": 2, "to": 2, "skip": "Bo"})", "every record in the range was skipped"},
      {R"({"skip": "x"})", "every record in the range was skipped"},
  };
  for (const Case& c : cases) {
    Session s = letter();
    const json::Value p = params(c.params);
    // The test itself reads `skip` to add a SKIPIF rule to the letter before the merge runs.
    if (const json::Value* skip = p.get("skip")) {
      // Drops Bo, or (with "x") every record through an empty comparison.
      const std::string value = skip->string_value() == "x" ? "" : skip->string_value();
      // No column is called "Nothing", so the field reads as empty and equals the empty value for
      // every record.
      const std::string field = skip->string_value() == "x" ? "Nothing" : "Name";
      ok(s, "mailings.rules",
         json::Value::object({{"rule", json::Value("SKIPIF")}, {"field", json::Value(field)}, {"value", json::Value(value)}})
             .to_compact());
    }
    s.path = "letter.docx";
    // The copy and the step count are taken after the rule is inserted, so they show only what the
    // failed merge itself changes.
    const doc::Document before = s.doc;
    const size_t steps = s.undo_stack.size();
    EXPECT_EQ(outcome(s, "mailings.finish", c.params), c.error) << c.params;
    EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), before.plain_text(doc::StoryRef::body()));
    EXPECT_EQ(s.path, "letter.docx");
    EXPECT_EQ(s.undo_stack.size(), steps);
  }
}

// Both rules lower the count, in different ways. SKIPIF drops Bo's copy altogether, and the break
// then stands between Ann and Cy.
TEST(MailingsFinish, SkipIfDropsARecordAndNextConsumesOne) {
  Session s = letter();
  ok(s, "mailings.rules", R"({"rule": "SKIPIF", "field": "Name", "value": "Bo"})");
  EXPECT_EQ(outcome(s, "mailings.finish"), R"({"records":2})");
  EXPECT_EQ(raw_texts(s.doc), (std::vector<std::string>{"Hello Ann\f", "Hello Cy"}));

  Session n = letter();
  // Without parameters the command writes NEXT. Ann's copy then moves on to Bo for its second
  // Name, which uses up his record, so the next copy starts at Cy. There NEXT passes the end of
  // the list and the second Name stays empty.
  ok(n, "mailings.rules", "{}");
  ok(n, "mailings.insertField", R"({"field": "Name"})");
  EXPECT_EQ(outcome(n, "mailings.finish"), R"({"records":2})");
  EXPECT_EQ(raw_texts(n.doc), (std::vector<std::string>{"Hello AnnBo\f", "Hello Cy"}));
}

TEST(MailingsFinish, TablesAndOtherFieldsStay) {
  Session s = letter();
  // A PAGE field stays a field; a body ending in a table takes no break.
  s.sel = Selection::caret(s.doc.end_of(doc::StoryRef::body()));
  // Inserted straight into the document with the result "1", which shows up after the name in the
  // texts below: "Hello Ann1".
  MUST(s.doc.insert_object(s.sel.focus, doc::obj::Field{"PAGE", "1", false, false}, doc::CharProps()));
  doc::Table table = doc::Table::make(1, 1, 100);
  MUST(s.doc.insert_block(doc::StoryRef::body(), doc::Path{1}, doc::Block(std::move(table))));
  // The path leads through the table at block 1 to the first paragraph of its only cell.
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0});
  ok(s, "mailings.insertField", R"({"field": "City"})");
  // A paragraph stands after the table at this point. It is removed directly so that the
  // template's body really ends in a table.
  ASSERT_EQ(s.doc.body.size(), 3u);
  s.doc.body.pop_back();
  ASSERT_EQ(s.doc.body.size(), 2u);
  ASSERT_TRUE(s.doc.body.back()->is_table());

  ok(s, "mailings.finish");
  // The Name and City fields have become plain text. The empty text at the end is a paragraph
  // after the last table; there is none between the records.
  EXPECT_EQ(texts(s.doc), (std::vector<std::string>{"Hello Ann1", "Oslo", "Hello Bo1", "Rome", "Hello Cy1", "Lima", ""}));
  // With a paragraph and a table per record, the paragraphs are blocks 0, 2 and 4. PAGE is the
  // only field left in each.
  for (size_t b : {0, 2, 4}) {
    EXPECT_EQ(fields_of(s.doc, b), (std::vector<std::pair<std::string, std::string>>{{"PAGE", "1"}}));
    EXPECT_EQ(s.doc.body[b]->para()->text.find('\f'), std::string::npos);
  }
}

// A header can show only one record, so a header with merge fields is copied for each record, and
// each record becomes a section that refers to its own copy.
TEST(MailingsFinish, HeadersWithFieldsGiveASectionPerRecord) {
  Session s = letter();
  const uint32_t header = add_header(s, {{"mailings.insertField", R"({"field": "City"})"}});
  const uint32_t footer = MUST(s.doc.add_part(doc::PartKind::Footer, doc::BlockList()));
  s.doc.last_section.footers.default_ = footer;
  // The template starts its section continuously; the merge has to turn this into a new page, or
  // the records would share pages.
  s.doc.last_section.start = doc::SectionStart::Continuous;

  ok(s, "mailings.finish");
  // Three copies of the header, the template gone, the plain footer kept.
  EXPECT_FALSE(s.doc.parts.contains(header));
  EXPECT_TRUE(s.doc.parts.contains(footer));
  std::vector<std::string> cities;
  std::vector<uint32_t> refs;
  for (size_t b = 0; b < s.doc.body.size(); ++b) {
    const doc::Paragraph* para = s.doc.body[b]->para();
    // A section's properties sit on its last paragraph, and the final section's are in
    // `last_section`. Three records therefore give two references in this loop and one after it.
    if (!para->section) continue;
    refs.push_back(*para->section->headers.default_);
    EXPECT_EQ(para->section->footers.default_, footer);
    EXPECT_EQ(para->section->start, doc::SectionStart::NextPage);
  }
  refs.push_back(*s.doc.last_section.headers.default_);
  EXPECT_EQ(s.doc.last_section.start, doc::SectionStart::NextPage);
  for (uint32_t id : refs) cities.push_back(s.doc.plain_text(doc::StoryRef::part(id)));
  EXPECT_EQ(cities, (std::vector<std::string>{"Oslo", "Rome", "Lima"}));
  // No page breaks: the sections start the pages.
  EXPECT_EQ(raw_texts(s.doc), (std::vector<std::string>{"Hello Ann", "Hello Bo", "Hello Cy"}));

  // In directory mode one header shows the first merged record.
  Session d = letter();
  const uint32_t dh = add_header(d, {{"mailings.insertField", R"({"field": "City"})"}});
  ok(d, "mailings.start", R"({"kind": "directory"})");
  ok(d, "mailings.finish", R"({"from": 2})");
  // The range starts at record 2, so the header shows Bo's city. The header part keeps its id, as
  // no copies are made.
  EXPECT_EQ(d.doc.plain_text(doc::StoryRef::part(dh)), "Rome");
  EXPECT_EQ(raw_texts(d.doc), (std::vector<std::string>{"Hello Bo", "Hello Cy"}));
}

TEST(MailingsFinish, TrackingRecordsNoFormattingInTheMergedDocument) {
  Session s = letter();
  s.doc.settings.track_changes = true;
  // Both switches have to be on: with tracking off, the test would pass without showing anything.
  s.prefs.tracking.track_formatting = true;
  // A section per record: the merged body's paragraphs carry section
  // breaks that the main document's did not.
  add_header(s, {{"mailings.insertField", R"({"field": "City"})"}});
  // Counted after the header and its field are in place, so edits made while tracking was on don't
  // blur the comparison.
  const size_t revisions = s.doc.revisions.size();
  ok(s, "mailings.finish");
  EXPECT_EQ(s.doc.revisions.size(), revisions);
  for (const auto& block : s.doc.body) {
    const doc::Paragraph* para = block->para();
    EXPECT_FALSE(para->props->fmt_change);
    if (para->section) {
      EXPECT_FALSE(para->section->fmt_change);
    }
    // Changes could be noted on paragraphs, sections or runs, so all three are looked at.
    for (const doc::Run& run : para->runs) EXPECT_FALSE(run.props->fmt_change) << para->text;
  }
}

TEST(MailingsFinish, PartIdsRunOut) {
  Session s = letter();
  doc::Part part;
  part.kind = doc::PartKind::Header;
  part.blocks.push_back(doc::para_block(doc::Paragraph()));
  // The part goes directly into the map so that the test can choose its id. Only one larger 32-bit
  // number remains, while three records need a header copy each.
  s.doc.parts[0xFFFF'FFFE] = part;
  s.doc.last_section.headers.default_ = 0xFFFF'FFFE;
  s.sel = Selection::caret(s.doc.start_of(doc::StoryRef::part(0xFFFF'FFFE)));
  ok(s, "mailings.insertField", R"({"field": "City"})");
  const std::string before = s.doc.plain_text(doc::StoryRef::body());
  EXPECT_EQ(outcome(s, "mailings.finish"), "too many headers and footers to merge");
  // The merge fails as a whole; no half-merged body is left in the session.
  EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), before);
}

// With a `path` the merged document goes to that file and the session keeps the letter: its own
// path, its undo steps and the placeholder in the Name field.
TEST(MailingsFinish, SavingLeavesTheDocument) {
  bt::TempDir dir("brivel-mailings");
  Session s = letter();
  s.path = "letter.docx";
  const size_t steps = s.undo_stack.size();
  const std::string path = (dir.path() / "merged.docx").string();
  EXPECT_EQ(outcome(s, "mailings.finish", json::Value::object({{"path", json::Value(path)}}).to_compact()),
            json::Value::object({{"records", json::Value(3)}, {"path", json::Value(path)}}).to_compact());
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
  EXPECT_EQ(s.path, "letter.docx");
  EXPECT_EQ(s.undo_stack.size(), steps);
  EXPECT_EQ(results(s.doc, doc::StoryRef::body()), std::vector<std::string>{"\u00abName\u00bb"});

  // The folder "no" does not exist, so writing has to fail. `run` is called directly here because
  // the test needs the kind of the error, not its text.
  const std::string nowhere = (dir.path() / "no" / "m.docx").string();
  const auto failed = s.run("mailings.finish", json::Value::object({{"path", json::Value(nowhere)}}));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), CmdError::Kind::Failed);
}

TEST(MailingsFinish, ReplacedWorkIsKeptAsAVersion) {
  struct Case {
    const char* id;
    const char* params;
    std::string label;
  };
  const Case cases[] = {
      {"mailings.finish", "{}", "Before Finish & Merge"},
      {"mailings.envelopes", "{}", "Before Envelopes"},
      {"mailings.labels", "{}", "Before Labels"},
  };
  for (const Case& c : cases) {
    Session s = letter();
    // Fills the list with 50 versions. Keeping one more leaves the size at 50 and pushes out the
    // oldest, so "old 1" is then at the front.
    for (int i = 0; i < 50; ++i) s.versions.push_back(Version{"old " + std::to_string(i), "", doc::Document()});
    // A version is kept only for unsaved work, so the letter has to be dirty for this half of the
    // test.
    ASSERT_TRUE(s.dirty);
    const std::string text = s.doc.plain_text(doc::StoryRef::body());
    ok(s, c.id, c.params);
    ASSERT_EQ(s.versions.size(), 50u) << c.id;
    EXPECT_EQ(s.versions.back().label, c.label);
    EXPECT_EQ(s.versions.back().doc.plain_text(doc::StoryRef::body()), text);
    EXPECT_EQ(s.versions.front().label, "old 1");

    // Saved work is not kept again.
    Session clean = letter();
    // Marks the same letter as saved: the command replaces it as before, but no version is added.
    clean.dirty = false;
    ok(clean, c.id, c.params);
    EXPECT_TRUE(clean.versions.empty()) << c.id;
  }
  // Adding an envelope to the document replaces nothing.
  Session s = letter();
  ok(s, "mailings.envelopes", R"({"add": true})");
  EXPECT_TRUE(s.versions.empty());
}

TEST(MailingsFinish, TheMergedBodyStopsGrowing) {
  Session s = real_session({"a", "b", "c"});
  json::Value rows = json::Value::array();
  for (int i = 0; i < 70'000; ++i) rows.push(json::Value::array({json::Value(std::to_string(i))}));
  ASSERT_TRUE(s.run("mailings.recipients", json::Value::object({{"rows", rows}, {"fields", json::Value::array({"N"})}})));
  // Each record adds 3 paragraphs. After 66,666 records the body has 199,998 and the merge still
  // goes on; record 66,667 brings it to 200,001 and the merge stops there. The last record is
  // merged whole, and the command succeeds with the number it really merged, not the 70,000 in the
  // list.
  EXPECT_EQ(outcome(s, "mailings.finish"), R"({"records":66667})");
  EXPECT_EQ(s.doc.body.size(), 200'001u);
}

}  // namespace
}  // namespace brivel::engine
