// Updating every field (F9).

#include "engine/cmd/references/references.h"
#include "references/references_support.h"

namespace brivel::engine {
namespace {

using namespace refs_test;
namespace refs = cmd::references;

// Checks what updating fields writes as their results, and what it must leave alone. Most tests
// build a session, give its fields the stored result "old", call refs::update_fields and compare
// instruction and result as fields_of joins them, so an "old" that remains marks a field that was
// not updated. The results come from the session clock, the document's core properties, its
// bookmarks and the pages they fall on. Two further tests cover the commands: inserting a field,
// and the table row of the update command.
void put(Session& s, uint32_t block, uint64_t off, doc::InlineObject object) {
  MUST(MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(block)))
           ->insert_object(off, std::move(object), doc::CharPropsRef()));
}

// The session clock reads 2024-03-05 09:07:02 UTC, a Tuesday.
TEST(UpdateFields, SimpleFieldsOfTheBody) {
  struct Case {
    std::string instr;
    bool locked;
    std::string want;
  };
  // A locked field, an unknown bookmark, a missing or quoted bookmark name and the unhandled
  // PRINTDATE and PAGE keep the old result. An empty date picture falls back to the default
  // format, and the field name may be in lower case. AUTHOR differs from these: its empty value
  // replaces the old result.
  const Case cases[] = {
      {"DATE", false, "3/5/2024"},
      {"DATE", true, "old"},
      {"TIME", false, "9:07 AM"},
      {R"(DATE \@ "dddd, MMMM d")", false, "Tuesday, March 5"},
      {R"(DATE \@ dd.MM.yy \* MERGEFORMAT)", false, "05.03.24"},
      {R"(DATE \@ "")", false, "3/5/2024"},
      {"PRINTDATE", false, "old"},
      {"REF Word", false, "Lead"},
      {"ref Word \\h", false, "Lead"},
      {R"(REF "Word")", false, "old"},
      {"REF", false, "old"},
      {"PAGEREF Word", false, "1"},
      {"PAGEREF Nowhere", false, "old"},
      {"TITLE", false, "The Title"},
      {"AUTHOR", false, ""},
      {"NUMWORDS", false, "3"},
      {"PAGE", false, "old"},
  };
  for (const Case& c : cases) {
    Session s = session_of({{"Lead text", ""}, {"", ""}});
    s.doc.core.title = "The Title";
    put(s, 0, 0, doc::obj::BookmarkStart{"Word"});
    // The start anchor takes up 0 to 3, so "Lead" lies at 3 to 7 and the bookmark covers just that
    // word.
    put(s, 0, 7, doc::obj::BookmarkEnd{"Word"});
    add_field(s, 1, c.instr, "old", c.locked);
    // The call must succeed even where the only field keeps its result, so success does not mean
    // that something changed.
    ASSERT_TRUE(refs::update_fields(s)) << c.instr;
    EXPECT_EQ(fields_of(body_para(s, 1)), c.instr + "=" + c.want);
  }
}

TEST(UpdateFields, StoredDatesOfTheDocument) {
  struct Case {
    std::string instr;
    std::string created;
    std::string modified;
    std::string want;
  };
  // CREATEDATE reads only the created date and SAVEDATE only the modified one; neither stands in
  // for the other when empty. A date without a time is enough, but text that is no date, or a
  // month 13, keeps the old result.
  const Case cases[] = {
      {"CREATEDATE", "2020-01-02T03:04:05Z", "", "1/2/2020"},
      {R"(CREATEDATE \@ "yyyy-MM-dd HH:mm:ss")", "2020-01-02T03:04:05Z", "", "2020-01-02 03:04:05"},
      {R"(CREATEDATE \@ "dddd")", "2020-01-02", "", "Thursday"},
      {"CREATEDATE", "", "2021-06-07T00:00:00Z", "old"},
      {"CREATEDATE", "yesterday", "", "old"},
      {"CREATEDATE", "2020-13-02T00:00:00Z", "", "old"},
      {"SAVEDATE", "2020-01-02T03:04:05Z", "2021-06-07T08:09:10Z", "6/7/2021"},
      {"SAVEDATE", "2020-01-02T03:04:05Z", "", "old"},
  };
  for (const Case& c : cases) {
    Session s = session_of({{"", ""}});
    s.doc.core.created = c.created;
    s.doc.core.modified = c.modified;
    add_field(s, 0, c.instr, "old");
    ASSERT_TRUE(refs::update_fields(s));
    EXPECT_EQ(fields_of(body_para(s, 0)), c.instr + "=" + c.want) << c.created;
  }
}

TEST(UpdateFields, BookmarkPagesFirstOfANameWins) {
  Session s = session_of({{"one", ""}, {"two", ""}, {"three", ""}}, true);
  // The two breaks put the paragraphs on pages 1, 2 and 3.
  MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(1)))->props.make_mut().page_break_before = true;
  MUST(s.doc.para_mut(doc::StoryRef::body(), doc::Path::top(2)))->props.make_mut().page_break_before = true;
  put(s, 1, 0, doc::obj::BookmarkStart{"dup"});
  // The same name again on page 3: PAGEREF must still give 2, from the first one in the document.
  // A start without an end is enough to find the page.
  put(s, 2, 0, doc::obj::BookmarkStart{"dup"});
  put(s, 2, 0, doc::obj::BookmarkStart{"third"});
  add_field(s, 0, "PAGEREF dup", "old");
  add_field(s, 0, "PAGEREF third \\h", "old");
  ASSERT_TRUE(refs::update_fields(s));
  EXPECT_EQ(fields_of(body_para(s, 0)), "PAGEREF dup=2 | PAGEREF third \\h=3");
}

TEST(UpdateFields, FieldsOutsideTheBodyAndUnchangedParagraphsStay) {
  Session s = session_of({{"a", ""}, {"b", ""}});
  const uint32_t header = MUST(s.doc.add_part(doc::PartKind::Header, doc::BlockList()));
  doc::Paragraph& in_header = *MUST(s.doc.para_mut(doc::StoryRef::part(header), doc::Path::top(0)));
  MUST(in_header.insert_object(0, doc::obj::Field{"DATE", "old", false, false}, doc::CharPropsRef()));
  // This result already matches the session clock, so the update has nothing to write here. The
  // field in the next paragraph is out of date and shows that the update did run.
  add_field(s, 0, "DATE", "3/5/2024");
  add_field(s, 1, "DATE", "old");
  // Both are taken after the fields are in place, so that only the update itself could make them
  // differ.
  const uint64_t rev0 = body_para(s, 0).rev;
  const auto block0 = s.doc.body[0];
  ASSERT_TRUE(refs::update_fields(s));
  EXPECT_EQ(fields_of(*s.doc.para(doc::StoryRef::part(header), doc::Path::top(0))), "DATE=old");
  EXPECT_EQ(body_para(s, 0).rev, rev0);
  EXPECT_TRUE(Arc<doc::Block>::ptr_eq(s.doc.body[0], block0)) << "a paragraph without new results is not copied";
  EXPECT_EQ(fields_of(body_para(s, 1)), "DATE=3/5/2024");
}

TEST(UpdateFields, InsertedFieldShowsItsResultAtOnce) {
  Session s = session_of({{"Lead text", ""}, {"", ""}});
  put(s, 0, 0, doc::obj::BookmarkStart{"Word"});
  put(s, 0, 7, doc::obj::BookmarkEnd{"Word"});
  s.sel = Selection::caret(doc::Pos::body(1, 0));
  // No update is called here: the result has to come from the insert command itself.
  ok(s, "insert.field", R"({"instr": "REF Word"})");
  EXPECT_EQ(fields_of(body_para(s, 1)), "REF Word=Lead");
}

TEST(UpdateFields, CommandTable) {
  const Registry registry = cmd::registry();
  const CommandSpec* spec = registry.get("references.updateFields");
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(std::string(spec->label) + "|" + std::string(spec->location) + "|" + std::string(spec->shortcut) + "|" +
                std::string(spec->params) + "|" + (spec->mutates ? "yes" : "no"),
            "Update Field|References|F9|{}|yes");
  // Last of the references rows, before the field module's first.
  const auto specs = registry.specs();
  // The index comes from subtracting pointers, which requires that get returns an element of the
  // same array that specs() spans.
  const auto at = static_cast<size_t>(spec - specs.data());
  ASSERT_LT(at + 1, specs.size());
  EXPECT_EQ(specs[at - 1].id, "references.caption");
  EXPECT_EQ(specs[at + 1].id, "view.fieldCodes");
}

}  // namespace
}  // namespace brivel::engine
