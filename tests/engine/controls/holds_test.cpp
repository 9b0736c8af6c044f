// A content control holds only what its kind holds: a control of one value
// or of text never takes several paragraphs (deleting them to make room
// would lose them), a control that holds text takes no table, one that
// holds one line no paragraph breaks, and a note's own mark stays outside
// any control made over it.

#include "control_support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using namespace controls_test;

Session three_paragraphs() {
  std::vector<doc::Paragraph> paras;
  for (std::string_view t : {"one", "two", "three"}) paras.push_back(doc::Paragraph::with_text(t, {}));
  return session_of(std::move(paras));
}

TEST(ControlHolds, ValueControlsNeverTakeParagraphs) {
  struct Case {
    std::string_view id;
    std::string_view params;
    std::string_view body;  // after the command; unchanged when refused
  };
  const Case cases[] = {
      {"developer.plainText", "{}", "one|two|three"},
      {"developer.comboBox", R"({"items":["A"]})", "one|two|three"},
      {"developer.dropDown", R"({"items":["A"]})", "one|two|three"},
      {"developer.datePicker", R"({"date":"2024-02-29"})", "one|two|three"},
      {"developer.checkBox", "{}", "one|two|three"},
      {"developer.picture", "{}", "one|two|three"},
      // The kinds that hold paragraphs wrap them.
      {"developer.richText", "{}", "[one|two|three]"},
  };
  for (const Case& c : cases) {
    Session s = three_paragraphs();
    select(s, 0, 0, 2, 5);
    auto r = s.run(c.id, params(c.params));
    EXPECT_EQ(body(s), c.body) << c.id;
    if (c.id == "developer.richText") {
      EXPECT_TRUE(r) << c.id;
    } else {
      ASSERT_FALSE(r) << c.id;
      EXPECT_EQ(r.error().to_string(), "only a rich-text content control goes around several paragraphs") << c.id;
      EXPECT_EQ(sel_text(s), "0@0-2@5") << c.id << ": the selection stays";
    }
  }
}

TEST(ControlHolds, TextControlsTakeNoTableAndOneLineNoParagraphs) {
  struct Case {
    std::string_view control;  // made at the caret in "ab"
    std::string_view command;
    std::string_view params;
    std::string_view refusal;  // empty: it goes in
  };
  constexpr std::string_view NO_TABLE = "This content control holds text only: a table can't go in it.";
  constexpr std::string_view ONE_LINE = "This content control holds one line of text.";
  const Case cases[] = {
      {"developer.plainText={}", "insert.table", R"({"rows":2,"cols":2})", NO_TABLE},
      {"developer.datePicker={}", "insert.table", R"({"rows":2,"cols":2})", NO_TABLE},
      {"developer.dropDown={\"items\":[\"A\"]}", "insert.table", R"({"rows":2,"cols":2})", NO_TABLE},
      {"developer.comboBox={}", "insert.table", R"({"rows":2,"cols":2})", NO_TABLE},
      {"developer.richText={}", "insert.table", R"({"rows":2,"cols":2})", ""},
      // Paragraph breaks only where Enter makes one.
      {"developer.plainText={}", "text.insert", R"({"text":"x\ry"})", ONE_LINE},
      {"developer.plainText={}", "edit.pasteText", R"({"text":"x\ny\nz"})", ONE_LINE},
      {"developer.plainText={}", "text.insert", R"({"text":"x y"})", ""},
      {"developer.richText={}", "text.insert", R"({"text":"x\ry"})", ""},
  };
  for (const Case& c : cases) {
    Session s = session_of("ab");
    select(s, 0, 1, 0, 1);
    const size_t eq = c.control.find('=');
    run_ok(s, c.control.substr(0, eq), c.control.substr(eq + 1));
    const std::string before = body(s);
    auto r = s.run(c.command, params(c.params));
    const std::string what = std::string(c.control) + " " + std::string(c.command);
    if (c.refusal.empty()) {
      EXPECT_TRUE(r) << what << ": " << (r ? "" : r.error().to_string());
    } else {
      ASSERT_FALSE(r) << what;
      EXPECT_EQ(r.error().to_string(), c.refusal) << what;
      EXPECT_EQ(body(s), before) << what;
    }
  }
  // A multi-line plain-text control takes a break as Enter does there, and
  // still no table.
  Session s = session_of("ab");
  select(s, 0, 1, 0, 1);
  run_ok(s, "developer.plainText");
  run_ok(s, "developer.properties", R"({"multiLine":true})");
  run_ok(s, "text.insert", R"({"text":"x\ry"})");
  EXPECT_FALSE(s.run("insert.table", params("{}")));
}

TEST(ControlHolds, PasteOfParagraphsIntoAOneLineControlIsRefused) {
  Session s = three_paragraphs();
  select(s, 0, 0, 2, 2);
  run_ok(s, "edit.copy");
  select(s, 0, 3, 0, 3);
  run_ok(s, "developer.plainText");
  run_ok(s, "text.insert", R"({"text":"Inside"})");
  const std::string before = body(s);
  auto r = s.run("edit.paste", params("{}"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "This content control holds one line of text.");
  EXPECT_EQ(body(s), before);
  // Enter there changes nothing either.
  run_ok(s, "text.newParagraph");
  EXPECT_EQ(body(s), before);
}

TEST(ControlHolds, NoteMarkStaysOutsideAControl) {
  for (std::string_view id : {"developer.picture", "developer.richText", "developer.plainText"}) {
    Session s = session_of("Final words");
    select(s, 0, 5, 0, 5);
    run_ok(s, "references.footnote", R"({"text":"Note words"})");
    run_ok(s, "select.paragraph");
    const doc::StoryRef note = s.sel.focus.story;
    ASSERT_FALSE(note.is_body());
    run_ok(s, id);
    const doc::Paragraph* p = s.doc.para(note, doc::Path{0});
    ASSERT_TRUE(p);
    auto first = p->object_at(0);
    ASSERT_TRUE(first) << id;
    EXPECT_TRUE(first->first->is<doc::InlineObject::NoteRef>()) << id << ": the note's mark comes first";
    EXPECT_EQ(s.doc.control_ranges(note).size(), 1u) << id;
  }
}

}  // namespace
}  // namespace brivel::engine
