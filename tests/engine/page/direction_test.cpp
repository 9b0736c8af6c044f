// layout.textDirection through Session::run: the names it takes, the step
// to the next direction, and where the turn lands: sections, table cells
// or a text box.

#include "page_support.h"

#include "doc/table/table.h"
#include "json/codec.h"

#include <gtest/gtest.h>

namespace brivel::engine {
namespace {

using namespace page_test;

std::string fmt_value(std::string_view value) {
  return json::Value::object({{"value", json::Value(value)}}).to_compact();
}

// A section's direction as its JSON says it; horizontal, the default, is
// left out.
std::string direction_of(const json::Value& v) {
  const json::Value* m = v.get("textDirection");
  if (!m) return v.as_object() ? "horizontal" : "?";
  return m->as_string() ? *m->as_string() : "?";
}

TEST(TextDirection, EveryAcceptedNameAndTheRefusals) {
  const struct {
    std::string_view value, expected;
  } cases[] = {
      {"horizontal", "horizontal"}, {"lrTb", "horizontal"},  {"horz", "horizontal"}, {"down", "down"},
      {"tbRl", "down"},             {"vert", "down"},        {"rotate90", "down"},    {"up", "up"},
      {"btLr", "up"},               {"vert270", "up"},       {"rotate270", "up"},
  };
  for (const auto& c : cases) {
    Session s = sectioned(2, {});
    // Start from another direction, so that each name visibly sets its own.
    s.doc.last_section.text_direction =
        c.expected == "up" ? doc::TextDirection::Down : doc::TextDirection::Up;
    const json::Value r = ok(s, "layout.textDirection", fmt_value(c.value));
    EXPECT_EQ(direction_of(r), c.expected) << c.value;
    EXPECT_EQ(direction_of(json::to_value(s.doc.last_section)), c.expected) << c.value;
  }
  // Exact spelling only; nothing changes on a refusal.
  for (const std::string_view bad : {"Down", "vertical", "", " up"}) {
    Session s = sectioned(2, {});
    const std::string before = doc_json(s.doc);
    EXPECT_EQ(outcome(s, "layout.textDirection", fmt_value(bad)),
              "bad parameters: unknown text direction `" + std::string(bad) + "`");
    EXPECT_EQ(doc_json(s.doc), before);
  }
}

TEST(TextDirection, WithoutAValueTheNextInTheCycle) {
  Session s = sectioned(2, {});
  for (const std::string_view expected : {"down", "up", "horizontal", "down"}) {
    EXPECT_EQ(direction_of(ok(s, "layout.textDirection")), expected);
  }
  // A value that is no string counts as none.
  EXPECT_EQ(direction_of(ok(s, "layout.textDirection", R"({"value": 1})")), "up");
}

TEST(TextDirection, EverySectionTheSelectionTouchesAndNoOther) {
  Session s = sectioned(6, {1, 3});
  s.sel = Selection{doc::Pos::body(2, 0), doc::Pos::body(5, 1)};
  const json::Value r = ok(s, "layout.textDirection", R"({"value": "up"})");
  EXPECT_EQ(section(s, 0).text_direction, doc::TextDirection::Horizontal);
  EXPECT_EQ(section(s, 1).text_direction, doc::TextDirection::Up);
  EXPECT_EQ(section(s, 2).text_direction, doc::TextDirection::Up);
  // The answer is the caret's (the focus's) section.
  EXPECT_EQ(num(r, "pageW"), 612);
}

TEST(TextDirection, InACellTheSelectedCellsTurn) {
  Session s = sectioned(1, {});
  ok(s, "insert.table", R"({"rows": 2, "cols": 2})");
  // The caret stands in the first cell after the insert.
  ASSERT_GE(s.sel.focus.path.size(), 4u);
  const doc::Path table_path = s.sel.focus.path.cell()->table;
  const auto cell = [&](uint32_t r, uint32_t c) {
    return s.doc.table(doc::StoryRef::body(), table_path)->rows[r].cells[c].props.text_direction;
  };
  for (const doc::TextDirection expected :
       {doc::TextDirection::Down, doc::TextDirection::Up, doc::TextDirection::Horizontal}) {
    ok(s, "layout.textDirection");
    EXPECT_EQ(cell(0, 0), expected);
  }
  ok(s, "layout.textDirection", R"({"value": "rotate270"})");
  EXPECT_EQ(cell(0, 0), doc::TextDirection::Up);
  EXPECT_EQ(cell(1, 1), doc::TextDirection::Horizontal);
  // The section stays as it was.
  EXPECT_EQ(s.doc.last_section.text_direction, doc::TextDirection::Horizontal);
}

TEST(TextDirection, InATextBoxTheBoxTurns) {
  Session s = sectioned(1, {});
  const json::Value made = ok(s, "insert.textBox", R"({"text": "boxed"})");
  const auto id = static_cast<uint32_t>(*made.get("story")->as_u64());
  const auto vert = [&] { return s.doc.parts.at(id).body.vert; };

  const uint64_t stamp = s.doc.body[0]->para()->rev;
  const json::Value r = ok(s, "layout.textDirection");
  // The anchoring paragraph is stamped afresh, so layout sees the change.
  EXPECT_NE(s.doc.body[0]->para()->rev, stamp);
  EXPECT_EQ(r.to_compact(), R"({"body":{"anchor":"top","next":null,"vert":"vert"},"textBox":)" + std::to_string(id) + "}");
  EXPECT_EQ(vert(), doc::TextVert::Vert);
  ok(s, "layout.textDirection");
  EXPECT_EQ(vert(), doc::TextVert::Vert270);
  ok(s, "layout.textDirection");
  EXPECT_EQ(vert(), doc::TextVert::Horz);
  // Stacked letters read as horizontal: the next is down.
  s.doc.parts.mut().at(id).body.vert = doc::TextVert::Stacked;
  ok(s, "layout.textDirection");
  EXPECT_EQ(vert(), doc::TextVert::Vert);
  EXPECT_EQ(s.doc.last_section.text_direction, doc::TextDirection::Horizontal);

  // The box's shape selected in the body turns the same box.
  s.sel = Selection{doc::Pos::body(0, 0), doc::Pos::body(0, 3)};
  ok(s, "layout.textDirection", R"({"value": "up"})");
  EXPECT_EQ(vert(), doc::TextVert::Vert270);

  // Undone, the box is as it was.
  ASSERT_TRUE(s.undo());
  EXPECT_EQ(vert(), doc::TextVert::Vert);
}

}  // namespace
}  // namespace brivel::engine
