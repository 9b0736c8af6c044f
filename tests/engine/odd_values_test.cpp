// Option values that a command does not name as such, and values of the
// wrong type, do exactly what the command's rules give for them: each odd
// value leaves the document as a value the rules name for it does.

#include "doc/document/document.h"
#include "engine/cmd/registry.h"
#include "engine/session.h"
#include "json/codec.h"
#include "json/reader.h"
#include "cmd_support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

// Where the caret stands before the command.
enum class Place : uint8_t { Words, TwoRows, Table, ListItem };

Session odd_values_session(Place place) {
  Session s = cmd_test::real_session({"alpha beta", "one\ttwo", "three\tfour", "omega"});
  switch (place) {
    case Place::Words: cmd_test::select(s, 0, 0, 0, 5); break;
    case Place::TwoRows: cmd_test::select(s, 1, 0, 2, 10); break;
    case Place::Table:
      cmd_test::select(s, 1, 0, 2, 10);
      MUST(s.run("table.fromText", json::Value::object()));
      s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0});
      break;
    case Place::ListItem:
      cmd_test::select(s, 0, 0, 0, 5);
      MUST(s.run("para.numbering", json::Value::object()));
      break;
  }
  return s;
}

// The document after one command, or the error's text.
std::string document_after(Place place, std::string_view id, std::string_view params) {
  Session s = odd_values_session(place);
  auto done = s.run(id, cmd_test::params(params));
  if (!done) return done.error().to_string();
  return json::to_pretty(s.doc);
}

struct SameAs {
  Place place;
  std::string_view id;
  std::string_view odd;
  std::string_view named;
};

TEST(OddValues, DoWhatTheValueTheRulesNameForThemDoes) {
  const SameAs cases[] = {
      // Unknown modes fit to the window; case matters.
      {Place::Table, "table.autofit", R"({"mode": "box"})", R"({"mode": "window"})"},
      {Place::Table, "table.autofit", R"({"mode": "Contents"})", R"({"mode": "window"})"},
      {Place::Table, "table.autofit", R"({"mode": 3})", R"({"mode": "window"})"},
      // Unknown kinds give the list table.
      {Place::Words, "table.quick", R"({"kind": "box"})", R"({"kind": "tabular"})"},
      {Place::Words, "table.quick", R"({"kind": "Calendar"})", R"({"kind": "tabular"})"},
      // A kind that names none numbers with the default kind.
      {Place::Words, "para.numbering", R"({"kind": "weird"})", R"({"kind": "numbered"})"},
      // An underline style that is no style name underlines single.
      {Place::Words, "format.underline", R"({"style": "zigzag"})", R"({"style": "single"})"},
      // Any page-border kind but "none" draws the box.
      {Place::Words, "design.pageBorders", R"({"kind": "zigzag"})", R"({"kind": "box"})"},
      // Unknown list formats are decimal; starts are capped.
      {Place::Words, "list.define", R"({"levels": [{"format": "Roman"}]})", R"({"levels": [{"format": "decimal"}]})"},
      {Place::Words, "list.define", R"({"levels": [{"start": 1e20}]})", R"({"levels": [{"start": 32767}]})"},
      // Only a comma separates by commas.
      {Place::TwoRows, "table.fromText", R"({"separator": "semicolon"})", R"({"separator": "tab"})"},
      // A value that is not a boolean leaves the toggle to decide.
      {Place::Words, "format.bold", R"({"value": "yes"})", "{}"},
      {Place::Table, "table.look", R"({"headerRow": "yes"})", "{}"},
      // Levels: not a number gives 0, beyond 8 gives 8, below 0 gives 0.
      {Place::ListItem, "para.listLevel", R"({"level": "2"})", R"({"level": 0})"},
      {Place::ListItem, "para.listLevel", R"({"level": 9})", R"({"level": 8})"},
      {Place::ListItem, "para.listLevel", R"({"level": -1})", R"({"level": 0})"},
      // A property that is not text is left as it is.
      {Place::Words, "file.properties", R"({"title": 5})", "{}"},
      // Keys that are no character property are passed over.
      {Place::Words, "format.set", R"({"props": {"Bold": true, "small_caps": true}})", R"({"props": {}})"},
      // Clamped ranges.
      {Place::Words, "format.scale", R"({"percent": -50})", R"({"percent": 1})"},
      {Place::Words, "format.scale", R"({"percent": 1e6})", R"({"percent": 600})"},
      {Place::Table, "table.split", R"({"columns": 1e9})", R"({"columns": 63})"},
      {Place::Table, "table.columnWidth", R"({"width": -1})", R"({"width": 6})"},
  };
  for (const SameAs& c : cases) {
    const std::string odd = document_after(c.place, c.id, c.odd);
    EXPECT_EQ(odd, document_after(c.place, c.id, c.named)) << c.id << " " << c.odd;
    // The odd value did something: it is not refused.
    EXPECT_EQ(odd.find("bad parameters"), std::string::npos) << c.id << " " << c.odd;
  }
}

// An unknown kind of table borders keeps the table's own lines but still
// takes every cell's own borders away, as any kind does.
TEST(OddValues, UnknownTableBorderKindKeepsTheTableSides) {
  Session s = odd_values_session(Place::Table);
  MUST(s.run("table.borders", cmd_test::params(R"({"kind": "top", "width": 2})")));
  doc::Table* grid = MUST(s.doc.table_mut(doc::StoryRef::body(), doc::Path{1}));
  grid->rows[0].cells[0].props.borders = doc::Borders{};
  grid->rows[0].cells[0].props.borders->top = doc::Border{};
  const std::optional<doc::Borders> sides = grid->props.borders;
  ASSERT_TRUE(sides && sides->top);
  MUST(s.run("table.borders", cmd_test::params(R"({"kind": "box"})")));
  const doc::Table* table = s.doc.table(doc::StoryRef::body(), doc::Path{1});
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->props.borders, sides);
  EXPECT_FALSE(table->rows[0].cells[0].props.borders);
}

// An unknown kind of paragraph borders changes no side of any paragraph.
TEST(OddValues, UnknownParagraphBorderKindChangesNoSide) {
  Session s = odd_values_session(Place::Words);
  MUST(s.run("para.borders", cmd_test::params(R"({"kind": "top"})")));
  const std::string bordered = json::to_pretty(s.doc.body[0]->para()->props->borders);
  MUST(s.run("para.borders", cmd_test::params(R"({"kind": "box"})")));
  EXPECT_EQ(json::to_pretty(s.doc.body[0]->para()->props->borders), bordered);
  // A paragraph without borders stays without any.
  Session plain = odd_values_session(Place::Words);
  MUST(plain.run("para.borders", cmd_test::params(R"({"kind": "box"})")));
  EXPECT_FALSE(plain.doc.body[0]->para()->props->borders && plain.doc.body[0]->para()->props->borders->any_visible());
}

}  // namespace
}  // namespace brivel::engine
