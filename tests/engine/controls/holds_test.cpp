// A content control holds only what its kind holds: a control of one value
// or of text never takes several paragraphs (deleting them to make room
// would lose them), a control that holds text takes no table, one that
// holds one line no paragraph breaks, and a note's own mark stays outside
// any control made over it.

#include "control_support.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace brivel::engine {
namespace {

using namespace controls_test;

std::vector<doc::Paragraph> paragraphs(std::initializer_list<std::string_view> texts) {
  std::vector<doc::Paragraph> paras;
  for (std::string_view t : texts) paras.push_back(doc::Paragraph::with_text(t, {}));
  return paras;
}

Session three_paragraphs() { return session_of(paragraphs({"one", "two", "three"})); }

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

// The paragraphs between a control's anchors and the tables among them.
struct Holding {
  size_t paragraphs = 0;
  size_t tables = 0;
};

std::optional<Holding> holding(const Session& s, std::string_view tag) {
  for (const doc::ControlRange& r : ranges(s)) {
    if (r.control.tag != tag) continue;
    Holding h;
    std::vector<doc::Path> seen_tables;
    for (const doc::Path& path : s.doc.paths_between(r.start, r.end)) {
      ++h.paragraphs;
      if (path.size() <= r.start.path.size()) continue;
      doc::Path table;
      for (size_t k = 0; k < r.start.path.size(); ++k) table.push(path[k]);
      if (std::find(seen_tables.begin(), seen_tables.end(), table) == seen_tables.end()) seen_tables.push_back(table);
    }
    h.tables = seen_tables.size();
    return h;
  }
  return std::nullopt;
}

void write_file(const std::string& path, const doc::Document& d) {
  std::ofstream(path, std::ios::binary) << doc::write_document_file(d);
}

// Every command that puts a table, a break or paragraphs at the caret,
// inside every kind of control: a control that holds text only takes no
// table, one that holds one line (or a picture) no paragraphs, whichever
// command brings them; a check box sends them beside it.
TEST(ControlHolds, EveryCommandThatBreaksTheLineKeepsToWhatTheControlTakes) {
  ::brivel::test::TempDir dir("control-holds");
  const std::string table_file = (dir / "table.json").string();
  const std::string paras_file = (dir / "paras.json").string();
  {
    Session made = session_of(paragraphs({"Inserted one", "Inserted two"}));
    select(made, 1, 12, 1, 12);
    run_ok(made, "insert.table", R"({"rows":1,"cols":2})");
    write_file(table_file, made.doc);
    write_file(paras_file, session_of(paragraphs({"Line one", "Line two"})).doc);
  }
  enum class Brings : uint8_t { Table, Paragraphs };
  struct Command {
    std::string id;
    std::string params;
    Brings brings;
  };
  const auto path_param = [](const std::string& path) { return "{\"path\":\"" + path + "\"}"; };
  const std::vector<Command> commands = {
      {"insert.table", R"({"rows":2,"cols":2})", Brings::Table},
      {"table.quick", "{}", Brings::Table},
      {"insert.spreadsheet", R"({"csv":"a,b\n1,2"})", Brings::Table},
      {"insert.textFromFile", path_param(table_file), Brings::Table},
      {"insert.object", path_param(table_file), Brings::Table},
      {"insert.textFromFile", path_param(paras_file), Brings::Paragraphs},
      {"insert.object", path_param(paras_file), Brings::Paragraphs},
      {"insert.blankPage", "{}", Brings::Paragraphs},
      {"layout.break", R"({"kind":"nextPage"})", Brings::Paragraphs},
      {"text.insert", R"({"text":"x\ry"})", Brings::Paragraphs},
      {"edit.pasteText", R"({"text":"x\ny\nz"})", Brings::Paragraphs},
      {"references.toc", "{}", Brings::Paragraphs},
      {"references.index", "{}", Brings::Paragraphs},
  };
  // OneLine refuses; Beside sends it out of the control; NoMore, a
  // control whose edges the caret leaves for typing, does either.
  enum class Takes : uint8_t { Everything, Paragraphs, OneLine, NoMore, Beside };
  struct Kind {
    std::string id;
    std::string params;
    Takes takes;
    std::string_view one_line_refusal;
  };
  constexpr std::string_view ONE_LINE = "This content control holds one line of text.";
  constexpr std::string_view NO_TABLE = "This content control holds text only: a table can't go in it.";
  const std::vector<Kind> kinds = {
      {"developer.richText", R"({"tag":"c"})", Takes::Everything, ""},
      {"developer.plainText", R"({"tag":"c"})", Takes::OneLine, ONE_LINE},
      {"developer.dropDown", R"({"tag":"c","items":["A"]})", Takes::OneLine, ONE_LINE},
      {"developer.picture", R"({"tag":"c"})", Takes::NoMore, "This content control holds a picture."},
      // Enter makes a paragraph in these, and so does every other way in.
      {"developer.comboBox", R"({"tag":"c","items":["A"]})", Takes::Paragraphs, ""},
      {"developer.datePicker", R"({"tag":"c"})", Takes::Paragraphs, ""},
      {"developer.checkBox", R"({"tag":"c"})", Takes::Beside, ""},
  };
  for (const Kind& kind : kinds) {
    for (const Command& command : commands) {
      Session s = session_of("ab");
      select(s, 0, 1, 0, 1);
      run_ok(s, kind.id, kind.params);
      const std::string before = body(s);
      auto r = s.run(command.id, params(command.params));
      const std::string what = kind.id + " then " + command.id + " " + command.params;
      std::string_view refusal;
      if (kind.takes == Takes::OneLine || kind.takes == Takes::NoMore)
        refusal = command.brings == Brings::Table ? NO_TABLE : kind.one_line_refusal;
      if (kind.takes == Takes::Paragraphs && command.brings == Brings::Table) refusal = NO_TABLE;
      if (kind.takes == Takes::NoMore && r) refusal = "";
      if (!refusal.empty()) {
        ASSERT_FALSE(r) << what;
        EXPECT_EQ(r.error().to_string(), refusal) << what;
        EXPECT_EQ(body(s), before) << what << ": a refusal changes nothing";
        continue;
      }
      ASSERT_TRUE(r) << what << ": " << r.error().to_string();
      const std::optional<Holding> held = holding(s, "c");
      ASSERT_TRUE(held) << what;
      switch (kind.takes) {
        case Takes::Everything:
          EXPECT_GT(held->paragraphs + held->tables, 1u) << what << ": it goes in";
          break;
        case Takes::Paragraphs:
          EXPECT_GT(held->paragraphs, 1u) << what << ": it goes in";
          EXPECT_EQ(held->tables, 0u) << what;
          break;
        case Takes::Beside:
        case Takes::NoMore:
        case Takes::OneLine:
          EXPECT_EQ(held->paragraphs, 1u) << what;
          EXPECT_EQ(held->tables, 0u) << what;
          break;
      }
    }
  }
}

// What a control held before a command is its own: a command elsewhere,
// or one inside that brings nothing more, is not refused for it, nor is
// Undo that gives back what a file had.
TEST(ControlHolds, WhatAControlHeldBeforeIsNoRefusal) {
  // A single-line control read over two paragraphs.
  std::vector<doc::Paragraph> paras;
  paras.push_back(para_of("[one", {control(ControlKind::Text{})}));
  paras.push_back(para_of("two]"));
  paras.push_back(doc::Paragraph::with_text("after", {}));
  Session s = session_of(std::move(paras));
  ASSERT_EQ(ranges(s).size(), 1u);
  select(s, 2, 5, 2, 5);
  run_ok(s, "text.insert", R"({"text":"x\ry"})");
  run_ok(s, "insert.table", R"({"rows":1,"cols":1})");
  // Inside it, text that brings no paragraph goes in; one more is refused.
  select(s, 0, 4, 0, 4);
  run_ok(s, "text.insert", R"({"text":"more"})");
  auto r = s.run("edit.pasteText", params(R"({"text":"x\ny"})"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "This content control holds one line of text.");
  // Joining its paragraphs and undoing that gives them back.
  select(s, 0, 10, 1, 0);
  run_ok(s, "text.delete");
  run_ok(s, "edit.undo");
  EXPECT_EQ(s.doc.paths_between(ranges(s).front().start, ranges(s).front().end).size(), 2u);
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
