// Fields and symbols through Session::run: insert.field and its date, time
// and page shortcuts, and insert.symbol with a font of its own.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/core/revision.h"
#include "engine/cmd/insert/date_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace brivel::engine {
namespace {

using doc::Pos;
using namespace cmd_test;

// ASSERT_TRUE leaves only this helper, not the test that called it, so after a refused command the
// test runs on and its later checks fail as well. The message carries the id, the parameters and
// the error text.
void run_ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
}

// Counts inline objects of every kind, so n is the n-th object and not the n-th field. The answer
// is null when the block holds no paragraph, when there are too few objects, or when the n-th
// object is something other than a field. The block index itself must exist.
const doc::InlineObject::Field* field_at(const Session& s, uint32_t block, size_t n = 0) {
  const doc::Paragraph* para = s.doc.body[block]->para();
  if (!para || para->objects.size() <= n) return nullptr;
  return para->objects[n].as<doc::InlineObject::Field>();
}

TEST(InsertField, InstructionsAndResults) {
  // The longest instruction accepted. One more X, 4097 in all, is refused, while a blank in front
  // and a line feed behind, 4098 in all, still pass: the ends are trimmed before the length is
  // measured, and the trimmed text is what gets stored.
  const std::string longest(4096, 'X');
  const struct {
    json::Value params;
    std::string_view instr;  // empty: refused with `error`
    // The result the stored field must carry. A result that is not a string, like the 5 given with
    // DATE, is no error, and an instruction of unknown kind keeps the result handed in with it.
    std::string_view result;
    std::string_view error;
  } cases[] = {
      {json::Value::object({{"instr", json::Value("  PAGE  ")}}), "PAGE", "", ""},
      {json::Value::object({{"instr", json::Value("NOSUCHFIELD")}, {"result", json::Value("x")}}), "NOSUCHFIELD",
       "x", ""},
      // The field update right after inserting gives a date its result.
      {json::Value::object({{"instr", json::Value("DATE")}, {"result", json::Value(5)}}), "DATE", "3/5/2024", ""},
      {json::Value::object({{"instr", json::Value(longest)}}), longest, "", ""},
      {json::Value::object({{"instr", json::Value(" " + longest + "\n")}}), longest, "", ""},
      // Nothing of ours reads a file or the network for a result.
      {json::Value::object({{"instr", json::Value("INCLUDETEXT \"/etc/hostname\"")}, {"result", json::Value("kept")}}),
       "INCLUDETEXT \"/etc/hostname\"", "kept", ""},
      {json::Value::object(
           {{"instr", json::Value("INCLUDEPICTURE \"http://example.org/a.png\"")}, {"result", json::Value("kept")}}),
       "INCLUDEPICTURE \"http://example.org/a.png\"", "kept", ""},
      {json::Value::object(
           {{"instr", json::Value("LINK Excel.Sheet.8 \"/tmp/x.xls\" A1")}, {"result", json::Value("7")}}),
       "LINK Excel.Sheet.8 \"/tmp/x.xls\" A1", "7", ""},
      {json::Value::object({{"instr", json::Value("   ")}}), "", "", "bad parameters: bad field code"},
      {json::Value::object({{"instr", json::Value(longest + "X")}}), "", "", "bad parameters: bad field code"},
      {json::Value::object({{"instr", json::Value(5)}}), "", "", "bad parameters: `instr` (string) is required"},
      {json::Value::object(), "", "", "bad parameters: `instr` (string) is required"},
  };
  for (const auto& c : cases) {
    Session s = real_session({"ab"});
    // The caret stands between the two letters, so an anchor put at the wrong end of the paragraph
    // would show in the caret check below.
    s.sel = Selection::caret(Pos::body(0, 1));
    const std::string got = outcome_of(s, "insert.field", c.params);
    // A refusal must give the exact error text and leave the paragraph without any object, so the
    // checks on the field are skipped.
    if (c.instr.empty()) {
      EXPECT_EQ(got, c.error) << c.params.to_compact();
      EXPECT_TRUE(s.doc.body[0]->para()->objects.empty());
      continue;
    }
    const doc::InlineObject::Field* f = field_at(s, 0);
    ASSERT_TRUE(f) << c.params.to_compact() << ": " << got;
    EXPECT_EQ(f->instr, c.instr);
    EXPECT_EQ(f->result, c.result);
    EXPECT_FALSE(f->locked);
    // The caret after the field's anchor.
    EXPECT_EQ(s.sel.anchor, Pos::body(0, 4));
    // The anchor character takes three bytes in UTF-8 and offsets count bytes: from 1 the caret
    // goes to 1 + 3 = 4. Both ends are checked, since a leftover selection would be replaced by
    // the next typing.
    EXPECT_EQ(s.sel.focus, Pos::body(0, 4));
  }
}

TEST(InsertField, ReplacesTheSelectionInTheTypingProperties) {
  Session s = real_session({"abcd"});
  // Selects "bc", bytes 1 to 3 of the first paragraph.
  select(s, 0, 1, 0, 3);
  doc::CharProps bold;
  bold.bold = true;
  s.typing = bold;
  run_ok(s, "insert.field", R"({"instr": "TIME"})");
  // The literal is cut in two because a hex escape takes every hex digit that follows it: written
  // in one piece, the d would be read as part of the last byte.
  EXPECT_EQ(s.doc.body[0]->para()->text, "a\xEF\xBF\xBC" "d");
  // props_at reads the character that ends at the offset. The field's anchor fills bytes 1 to 4,
  // so 4 asks for the field and not for the "d" behind it.
  EXPECT_EQ(s.doc.body[0]->para()->props_at(4).bold, std::optional<bool>(true));
}

TEST(InsertField, AFieldOrLinkAfterDeletedTextIsNotDeleted) {
  // The text before the caret is a tracked deletion; what the commands put
  // in takes its formatting but not its revision mark.
  for (std::string_view id : {"insert.field", "insert.link"}) {
    Session s = real_session({"gone"});
    // The deletion mark set below is 0, which refers to this revision, so the revision has to be
    // in the document for the mark to mean anything.
    s.doc.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, "Someone", "2024-01-01T00:00:00Z"));
    ASSERT_TRUE(s.doc.body[0].make_mut().para()->format(0, 4, [](doc::CharProps& c) {
      // Both properties cover the whole word, so the inserted content has one to inherit, the
      // italic, and one to leave behind, the deletion.
      c.del = 0;
      c.italic = true;
    }));
    s.sel = Selection::caret(Pos::body(0, 4));
    // One set of parameters serves both commands: the field reads `instr`, the link reads `url`
    // and `text`, and the keys that belong to the other command do no harm.
    run_ok(s, id, R"({"instr": "PAGE", "url": "#top", "text": "top"})");
    // "gone" ends at 4, and props_at(4) would still read the deleted text. Offset 5 lies inside
    // what was added, be it the field's three-byte anchor or the first letter of "top".
    const doc::CharProps& added = s.doc.body[0]->para()->props_at(5);
    EXPECT_FALSE(added.del) << id;
    EXPECT_EQ(added.italic, std::optional<bool>(true)) << id;
  }
}

TEST(InsertField, TheShortcutsInsertWhatTheFieldCommandInserts) {
  // The date and time come with the result the field update gives them.
  const struct {
    std::string_view id;
    std::string_view instr;
    // Fixed texts, so they hold only while the session's clock stands still at that day and
    // minute. The page field has no result yet right after it is inserted.
    std::string_view result;
  } cases[] = {
      {"insert.dateField", "DATE", "3/5/2024"},
      {"insert.timeField", "TIME", "9:07 AM"},
      {"insert.pageField", "PAGE", ""},
  };
  for (const auto& c : cases) {
    Session shortcut = real_session({"ab"});
    shortcut.sel = Selection::caret(Pos::body(0, 1));
    run_ok(shortcut, c.id);
    // A second session with the same text and caret, so that any difference between the two can
    // come only from the command that was run.
    Session direct = real_session({"ab"});
    direct.sel = Selection::caret(Pos::body(0, 1));
    ASSERT_TRUE(direct.run("insert.field", json::Value::object({{"instr", json::Value(c.instr)},
                                                                 {"result", json::Value(c.result)}})));
    // Comparing the written files covers whatever a save would keep, formatting included, without
    // naming each property.
    EXPECT_EQ(doc::write_document_file(shortcut.doc), doc::write_document_file(direct.doc)) << c.id;
    // The selection is held by the session and not by the document, so the file comparison says
    // nothing about it.
    EXPECT_EQ(shortcut.sel, direct.sel);
    const doc::InlineObject::Field* f = field_at(shortcut, 0);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->instr, c.instr);
    EXPECT_EQ(f->result, c.result);
  }
}

TEST(InsertSymbol, CharactersCountedAsScalarValuesAndCheckedFirst) {
  // Ω is two bytes in UTF-8, so this is 64 characters in 128 bytes. That it is accepted shows the
  // limit counts characters; with one "a" more there are 65 and it is refused.
  std::string sixty_four;
  for (int k = 0; k < 64; ++k) sixty_four += "\xCE\xA9";  // Ω
  const struct {
    json::Value params;
    // The rows also fix the order of the checks: an empty `char` beside a font name of 300 letters
    // reports `char`, so that one is looked at first. A font name may have 256 letters and not
    // 257, but 256 with a blank on each side passes, because the blanks are cut off before
    // counting.
    std::string_view error;  // empty: accepted
  } cases[] = {
      {json::Value::object({{"char", json::Value("Ω")}}), ""},
      {json::Value::object({{"char", json::Value(sixty_four)}}), ""},
      {json::Value::object({{"char", json::Value("\xF0\x9F\x98\x80")}}), ""},
      {json::Value::object({{"char", json::Value(sixty_four + "a")}}), "bad parameters: char: 1–64 characters"},
      {json::Value::object({{"char", json::Value("")}, {"font", json::Value("Symbol")}}),
       "bad parameters: char: 1–64 characters"},
      {json::Value::object({{"char", json::Value("")}, {"font", json::Value(std::string(300, 'f'))}}),
       "bad parameters: char: 1–64 characters"},
      {json::Value::object({{"font", json::Value("Symbol")}}), "bad parameters: `char` (string) is required"},
      {json::Value::object({{"char", json::Value("a")}, {"font", json::Value(std::string(257, 'f'))}}),
       "bad parameters: font: a family name"},
      {json::Value::object({{"char", json::Value("a")}, {"font", json::Value(std::string(256, 'f'))}}), ""},
      {json::Value::object({{"char", json::Value("a")}, {"font", json::Value(" " + std::string(256, 'f') + " ")}}),
       ""},
  };
  for (const auto& c : cases) {
    Session s = real_session({"xy"});
    s.sel = Selection::caret(Pos::body(0, 1));
    const std::string got = outcome_of(s, "insert.symbol", c.params);
    if (c.error.empty()) {
      // What a successful run answers is not fixed here; it only must not contain "bad", the word
      // every expected error begins with.
      EXPECT_EQ(got.find("bad"), std::string::npos) << c.params.to_compact() << ": " << got;
      const std::string typed = c.params.get("char")->string_value();
      EXPECT_EQ(test::body_text(s), "x" + typed + "y");
      // The caret moves by bytes and not by characters: the 64 Ω take it from 1 to 129, the
      // four-byte emoji from 1 to 5.
      EXPECT_EQ(s.sel.focus, Pos::body(0, 1 + typed.size()));
    } else {
      EXPECT_EQ(got, c.error) << c.params.to_compact();
      // A refused symbol must not have typed anything, not even the part of it that would have
      // been allowed.
      EXPECT_EQ(test::body_text(s), "xy");
    }
  }
}

TEST(InsertSymbol, TheFontIsTheSymbolsOnly) {
  Session s = real_session({""});
  doc::CharProps bold;
  bold.bold = true;
  // A theme font is pending on purpose, because the symbol's own font has to push it aside.
  bold.font_theme = "minorHAnsi";
  s.typing = bold;
  // The blanks around the name are there to be trimmed; the stored font is expected without them.
  run_ok(s, "insert.symbol", R"({"char": "a", "font": " Wingdings "})");
  const doc::Paragraph* para = s.doc.body[0]->para();
  const doc::CharProps& symbol = para->props_at(1);
  EXPECT_EQ(symbol.font, std::optional<std::string>("Wingdings"));
  EXPECT_EQ(symbol.bold, std::optional<bool>(true));
  // The face set without a theme font: no theme font overrides it.
  EXPECT_FALSE(symbol.font_theme);
  // The earlier pending properties come back for what is typed next.
  ASSERT_TRUE(s.typing);
  // The whole set is compared, so neither the symbol's font nor the dropping of the theme font may
  // leak into the pending properties.
  EXPECT_EQ(*s.typing, bold);
  run_ok(s, "text.insert", R"({"text": "b"})");
  EXPECT_FALSE(s.doc.body[0]->para()->props_at(2).font);
  EXPECT_EQ(s.doc.body[0]->para()->props_at(2).bold, std::optional<bool>(true));

  // A blank font types with the current formatting.
  Session plain = real_session({""});
  run_ok(plain, "insert.symbol", R"({"char": "a", "font": "   "})");
  EXPECT_FALSE(plain.doc.body[0]->para()->props_at(1).font);
  // Nothing was pending before the command, and nothing may be pending after it, not even an empty
  // set of properties.
  EXPECT_FALSE(plain.typing);

  // Paragraph separators split the paragraph, as typing does.
  Session split = real_session({""});
  run_ok(split, "insert.symbol", R"({"char": "a\rb", "font": "Symbol"})");
  // body_text puts "|" between paragraphs, so the carriage return has become a paragraph end and
  // is no longer in the text.
  EXPECT_EQ(test::body_text(split), "a|b");
}

TEST(InsertSymbol, TheEarlierTypingPropertiesComeBackWhenTypingFails) {
  Session s = real_session({"x"});
  doc::CharProps bold;
  bold.bold = true;
  s.typing = bold;
  // A caret in a paragraph that is not there: typing fails.
  s.sel = Selection::caret(Pos::body(7, 0));
  auto r = s.run("insert.symbol", params(R"({"char": "a", "font": "Symbol"})"));
  // The failure itself is needed: had the typing succeeded, the checks below would say nothing
  // about the way out after an error.
  ASSERT_FALSE(r);
  // Stops here when nothing is pending, because the next line dereferences the optional.
  ASSERT_TRUE(s.typing);
  EXPECT_EQ(*s.typing, bold);
  EXPECT_EQ(test::body_text(s), "x");
}

}  // namespace
}  // namespace brivel::engine
