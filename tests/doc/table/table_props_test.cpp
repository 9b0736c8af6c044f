// Table properties: the floating distances, copying and equality, and the
// JSON of TableProps, TableLook and TableFloat from each source.
#include "doc/table/table_props.h"
#include "json_sources.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <cmath>
#include <limits>

namespace brivel::doc {
namespace {

using json_test::source_results;
using json_test::SourceResults;

using test_floats::NaN;
using test_floats::INF;

// Checks TableProps and its parts both as plain values and as JSON. The first tests cover clamped
// float distances, defaults, deep copies and equality; the later ones write properties out, then
// read the same input as text, buffered content and a parsed value. Expected JSON is built around
// the string below, which spells out the default look, so a changed default or key order shows up
// in many cases at once. Reading and writing meet in the last test, where non-finite numbers make
// a round trip and come back finite or unset.
constexpr const char* DEFAULT_LOOK =
    R"({"headerRow":true,"totalRow":false,"bandedRows":true,"firstColumn":true,"lastColumn":false,)"
    R"("bandedColumns":false})";

// Builds the compact JSON of default properties, with tail placed after the caption and before the
// closing brace. A non-empty tail must therefore bring its own leading comma. Some cases below
// swap the front instead: {"style":null is 13 characters, so substr(13) keeps what follows the
// style.
std::string default_props_with(std::string_view tail) {
  return std::string(R"({"style":null,"width":null,"widthPct":null,"align":null,"indent":null,"borders":null,)") +
         R"("cellMargins":null,"fixed":false,"look":)" + DEFAULT_LOOK + R"(,"shading":null,"caption":null)" +
         std::string(tail) + "}";
}

// An infinite distance becomes 0, like NaN, and is not cut to the upper limit: INF gives 0 while
// 2000 gives 1584. Finite values below 0 become 0 and those inside 0 to 1584 stay as they are, so
// 1583.5 survives and 1584.5 does not.
TEST(TableFloat, DistFromTextClampsEachSide) {
  struct Case {
    std::array<float, 4> dist;
    std::array<float, 4> expected;
  } cases[] = {
      {{NaN, -5, 2000, 12.5f}, {0, 0, 1584, 12.5f}},
      {{INF, -INF, 1584, 0}, {0, 0, 1584, 0}},
      {{-0.0f, 1583.5f, 1584.5f, 0.25f}, {0, 1583.5f, 1584, 0.25f}},
  };
  for (const auto& c : cases) {
    TableFloat f;
    f.dist = c.dist;
    // Array equality compares floats by value, so an expected 0 matches either sign of zero; the
    // -0.0f input does not pin the sign of the result.
    EXPECT_EQ(f.dist_from_text(), c.expected) << c.dist[0] << " " << c.dist[1] << " " << c.dist[2];
  }
}

TEST(TableProps, Defaults) {
  TableProps p;
  // The positional values follow the order of the look's JSON keys, so this is the same look that
  // DEFAULT_LOOK writes.
  EXPECT_EQ(p.look, (TableLook{true, false, true, true, false, false}));
  EXPECT_FALSE(p.fixed);
  EXPECT_FALSE(p.bidi_visual);
  // Each operand tests whether the optional holds a value, not what the value is; an optional set
  // to zero would still fail here.
  EXPECT_FALSE(p.style || p.width || p.width_pct || p.align || p.indent || p.borders || p.cell_margins || p.shading ||
               p.caption || p.description || p.float_ || p.fmt_change);
  TableFloat f;
  EXPECT_EQ(f.h_rel, Anchor::Column);
  EXPECT_EQ(f.v_rel, Anchor::Column);
  EXPECT_EQ(f.dist, (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_FALSE(f.overlap || f.h_align || f.v_align);
}

// Builds a chain of two records, current to older to oldest, so that a copy sharing the inner box
// would be caught as well as one sharing the outer box.
TEST(TableProps, CopyIsDeepAtEveryLevel) {
  TableProps oldest;
  oldest.style = "Oldest";
  TableProps older;
  older.caption = "older";
  // Each level has to be complete before it is boxed into the next, because the box takes the
  // properties as they stand at that moment.
  older.fmt_change = PropChange<TableProps>{1, Box<TableProps>(oldest)};
  TableProps current;
  current.style = "Current";
  current.fmt_change = PropChange<TableProps>{2, Box<TableProps>(older)};

  TableProps copy = current;
  // Holds before any change although the boxes are separate, so equality must look at the boxed
  // contents and not at their addresses.
  EXPECT_EQ(copy, current);
  // The three writes touch the first record's properties, the second record's properties and the
  // second record's revision. The original must show none of them.
  copy.fmt_change->old->caption = "changed";
  copy.fmt_change->old->fmt_change->old->style = "changed";
  copy.fmt_change->old->fmt_change->rev = 9;
  EXPECT_EQ(current.fmt_change->old->caption, "older");
  EXPECT_EQ(current.fmt_change->old->fmt_change->old->style, "Oldest");
  EXPECT_EQ(current.fmt_change->old->fmt_change->rev, 1u);
  // Confirms that the writes did land in the copy and that a difference inside the records counts
  // for equality.
  EXPECT_NE(copy, current);
}

TEST(TableProps, EqualityFieldByField) {
  // Starts from default properties and applies one setter, so the two sides of a case differ only
  // in what their setters touch.
  auto with = [](auto set) {
    TableProps p;
    set(p);
    return p;
  };
  struct Case {
    const char* what;
    TableProps a;
    TableProps b;
    // The expected outcome is part of the case, since some pairs differ in bits yet must compare
    // equal, such as 0.0 and -0.0.
    bool equal;
  } cases[] = {
      {"zero against minus zero", with([](TableProps& p) { p.width = 0.0f; }),
       with([](TableProps& p) { p.width = -0.0f; }), true},
      {"unset against zero", TableProps{}, with([](TableProps& p) { p.indent = 0.0f; }), false},
      {"margins element by element", with([](TableProps& p) {
         p.cell_margins = {{0, 5.4f, 0, 5.4f}};
       }),
       with([](TableProps& p) {
         // Three margins match and only the last differs, 5.4 against 5.5, so a comparison that
         // stopped early would miss it.
         p.cell_margins = {{0, 5.4f, 0, 5.5f}};
       }),
       false},
      {"no shading against black", TableProps{}, with([](TableProps& p) {
         // Black is all zeros but is still a set colour, so it must not be taken for absent
         // shading.
         p.shading = Rgb{0, 0, 0};
       }),
       false},
      {"float distances", with([](TableProps& p) { p.float_ = TableFloat{}; }), with([](TableProps& p) {
         p.float_ = TableFloat{};
         p.float_->dist[3] = -0.0f;
       }),
       true},
      {"look flag", TableProps{}, with([](TableProps& p) { p.look.banded_columns = true; }), false},
      {"earlier revision", with([](TableProps& p) {
         p.fmt_change = PropChange<TableProps>{1, {}};
       }),
       with([](TableProps& p) {
         // Both records hold default properties here; only the revision, 1 against 2, tells the
         // sides apart.
         p.fmt_change = PropChange<TableProps>{2, {}};
       }),
       false},
      {"earlier record", with([](TableProps& p) {
         p.fmt_change = PropChange<TableProps>{1, {}};
       }),
       with([](TableProps& p) {
         p.fmt_change = PropChange<TableProps>{1, {}};
         // Writing through old works at once because a record made with empty braces already holds
         // a default TableProps. The revisions are equal, so the boxed flag alone decides.
         p.fmt_change->old->fixed = true;
       }),
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.what;

  TableProps nan;
  nan.float_ = TableFloat{};
  nan.float_->x = NaN;
  // Floats compare by value, so properties holding a NaN are unequal even to themselves. Tests
  // that need equality must keep NaN out of the expected side.
  EXPECT_NE(nan, nan);
}

TEST(TablePropsJson, WritesKeysInOrderWithNullsAndOmissions) {
  // Unset optionals up to the caption are written as null, while an unset description, float or
  // earlier record and a false bidiVisual leave out their keys altogether.
  EXPECT_EQ(json::to_compact(TableProps{}), default_props_with(""));

  TableProps p;
  p.bidi_visual = true;
  EXPECT_EQ(json::to_compact(p), default_props_with(R"(,"bidiVisual":true)"));

  p.description = "d";
  p.float_ = TableFloat{};
  p.float_->v_align = FloatAlign::Inside;
  p.float_->dist = {1, 2.5f, 3, 4};
  // The members come in a fixed order whatever the order of assignment: bidi_visual was set first
  // but is written last. Inside the float an unset hAlign is still written as null.
  EXPECT_EQ(json::to_compact(p),
            default_props_with(R"(,"description":"d","float":{"hRel":"column","vRel":"column","x":0.0,"y":0.0,)"
                               R"("hAlign":null,"vAlign":"inside","dist":[1.0,2.5,3.0,4.0],"overlap":false},)"
                               R"("bidiVisual":true)"));

  // The value form has the same members, each object's keys sorted by name.
  json::Value v = json::to_value(p);
  EXPECT_EQ(v.get("float")->to_compact(),
            R"({"dist":[1.0,2.5,3.0,4.0],"hAlign":null,"hRel":"column","overlap":false,"vAlign":"inside",)"
            R"("vRel":"column","x":0.0,"y":0.0})");
  // Eleven members are present in every default object; description, float and bidiVisual, set
  // above, make 14.
  EXPECT_EQ(v.as_object()->size(), 14u);
  EXPECT_TRUE(v.get("style")->is_null());
  EXPECT_EQ(v.get("look")->as_object()->size(), 6u);
}

// Missing keys take defaults, unknown keys are skipped, and an array fills the fields by position
// with defaults for the rest. Null is accepted where a field is optional, but fixed, look and a
// float's x, overlap and dist refuse it.
TEST(TablePropsJson, ReadRulesAlikeFromEverySource) {
  struct Case {
    const char* text;
    // One expected string serves all three sources, so a case belongs here only if they agree
    // apart from the position in the text.
    std::string result;  // compact form of what was read, or the message
  } cases[] = {
      {"{}", default_props_with("")},
      {"[]", default_props_with("")},
      {R"({"look": {}})", default_props_with("")},
      {R"({"look": []})", default_props_with("")},
      {R"({"look": {"headerRow": false}})",
       default_props_with("").replace(default_props_with("").find(R"("headerRow":true)"), 16, R"("headerRow":false)")},
      {R"({"float": null})", default_props_with("")},
      {R"({"style": null, "caption": null, "description": null, "fmtChange": null})", default_props_with("")},
      {R"({"foo": [1, {"x": null}]})", default_props_with("")},
      {R"({"float": {}})",
       default_props_with(R"(,"float":{"hRel":"column","vRel":"column","x":0.0,"y":0.0,"hAlign":null,)"
                          R"("vAlign":null,"dist":[0.0,0.0,0.0,0.0],"overlap":false})")},
      {R"({"float": ["page", "margin", 1, 2, "center"]})",
       default_props_with(R"(,"float":{"hRel":"page","vRel":"margin","x":1.0,"y":2.0,"hAlign":"center",)"
                          R"("vAlign":null,"dist":[0.0,0.0,0.0,0.0],"overlap":false})")},
      {R"(["TableGrid"])", R"({"style":"TableGrid")" + default_props_with("").substr(13)},
      {R"({"width": 100, "widthPct": 50.5, "indent": -3, "align": "center"})",
       R"({"style":null,"width":100.0,"widthPct":50.5,"align":"center","indent":-3.0)" +
           default_props_with("").substr(default_props_with("").find(R"(,"borders")"))},
      {R"({"bidiVisual": false})", default_props_with("")},
      {R"({"fixed": null})", "invalid type: null, expected a boolean"},
      {R"({"look": null})", "invalid type: null, expected struct TableLook"},
      {R"({"look": {"bandedRows": 1}})", "invalid type: integer `1`, expected a boolean"},
      {R"({"float": {"x": null}})", "invalid type: null, expected f32"},
      {R"({"float": {"overlap": null}})", "invalid type: null, expected a boolean"},
      {R"({"float": {"dist": [1, 2, 3]}})", "invalid length 3, expected an array of length 4"},
      {R"({"float": {"dist": null}})", "invalid type: null, expected an array of length 4"},
      {R"({"float": {"hRel": "Page"}})",
       "unknown variant `Page`, expected one of `column`, `margin`, `page`, `paragraph`, `leftMargin`, "
       "`rightMargin`, `topMargin`, `bottomMargin`, `insideMargin`, `outsideMargin`, `character`, `line`"},
      {R"({"float": {"hAlign": "left"}})",
       "unknown variant `left`, expected one of `start`, `center`, `end`, `inside`, `outside`"},
      {R"({"cellMargins": [1, 2, 3]})", "invalid length 3, expected an array of length 4"},
      {R"({"style": 5})", "invalid type: integer `5`, expected a string"},
      {R"({"shading": [0, 0, 256]})", "invalid value: integer `256`, expected u8"},
      {R"({"borders": {"top": {"style": "Single"}}})",
       "unknown variant `Single`, expected one of `none`, `single`, `double`, `dotted`, `dashed`, `thick`, "
       "`triple`, `dotDash`, `wave`"},
      {R"({"fmtChange": {"rev": 1}})", "missing field `old`"},
      {R"({"fmtChange": {"rev": 1, "old": null}})", "invalid type: null, expected struct TableProps"},
      {R"({"fmtChange": {"rev": 1, "old": {"look": null}}})", "invalid type: null, expected struct TableLook"},
      {"null", "invalid type: null, expected struct TableProps"},
      {R"("TableGrid")", R"(invalid type: string "TableGrid", expected struct TableProps)"},
      {R"({"float": true})", "invalid type: boolean `true`, expected struct TableFloat"},
  };
  for (const auto& c : cases) {
    // Only the text reader appends a position to its messages, so the suffix is cut before
    // comparing. A successful result does not contain the marker and passes through whole.
    auto strip = [](std::string s) {
      auto at = s.rfind(" at line ");
      return at == std::string::npos ? s : s.substr(0, at);
    };
    // Reads the same input by all three routes; r is streamed after a failure so that the other
    // results are visible too.
    SourceResults r = source_results<TableProps>(c.text);
    EXPECT_EQ(strip(r.text), c.result) << c.text << r;
    // Compared without stripping, so a position turning up in a message from buffered content or a
    // parsed value would fail.
    EXPECT_EQ(r.content, c.result) << c.text << r;
    EXPECT_EQ(r.value, c.result) << c.text << r;
  }
}

TEST(TablePropsJson, SourcesDifferWhereTheirRulesDiffer) {
  struct Case {
    const char* text;
    // Listed as text, content, value. Text messages keep their position: in the first case column
    // 22 is the closing quote of the second "style" key, and in the 16-element array column 92 is
    // the surplus 1.
    SourceResults expected;
  } cases[] = {
      // A repeated key: refused from text and buffered content; a parsed
      // value kept only the last.
      {R"({"style": "A", "style": "B"})",
       {"duplicate field `style` at line 1 column 22", "duplicate field `style`",
        R"({"style":"B")" + default_props_with("").substr(13)}},
      // Too long an array.
      {"[null, null, null, null, null, null, null, false, {}, null, null, null, null, null, false, 1]",
       {"trailing characters at line 1 column 92", "invalid length 16, expected 15 elements in sequence",
        "invalid length 16, expected fewer elements in array"}},
      {R"({"float": ["column", "column", 0, 0, null, null, [0, 0, 0, 0], false, 1]})",
       {"trailing characters at line 1 column 71", "invalid length 9, expected 8 elements in sequence",
        "invalid length 9, expected fewer elements in array"}},
      {"[null, null, null, null, null, null, null, false, [true, false, true, true, false, false, true]]",
       {"trailing characters at line 1 column 91", "invalid length 7, expected 6 elements in sequence",
        "invalid length 7, expected fewer elements in array"}},
      // A plain enumeration's unit value may be an empty object only inside
      // a buffered block; a variant index is refused everywhere.
      {R"({"align": {"right": {}}})",
       {"invalid type: map, expected unit at line 1 column 20",
        R"({"style":null,"width":null,"widthPct":null,"align":"right")" +
            default_props_with("").substr(default_props_with("").find(R"(,"indent")")),
        "invalid type: map, expected unit"}},
      {R"({"align": 2})",
       {"expected value at line 1 column 11", "invalid type: integer `2`, expected string or map",
        "invalid type: integer `2`, expected string or map"}},
      {R"({"cellMargins": [1, 2, 3, 4, 5]})",
       {"trailing characters at line 1 column 30", "invalid length 5, expected 4 elements in sequence",
        "invalid length 5, expected fewer elements in array"}},
      // null in place of a required enumeration.
      {R"({"float": {"hRel": null}})",
       {"expected value at line 1 column 20", "invalid type: null, expected string or map",
        "invalid type: null, expected string or map"}},
  };
  // Nothing is stripped here, unlike in the test above, so a change in the reported line or column
  // also fails.
  for (const auto& c : cases) EXPECT_EQ(source_results<TableProps>(c.text), c.expected) << c.text;
}

// Non-finite numbers come back according to the field. The optional width, percentage and indent
// return unset, while required floats return as 0 for NaN and as the largest finite value, with
// its sign, for infinity.
TEST(TablePropsJson, NonFiniteNumbersStillReadBack) {
  TableProps p;
  p.width = NaN;
  p.width_pct = INF;
  p.indent = -INF;
  p.cell_margins = {{NaN, INF, -INF, 2}};
  p.float_ = TableFloat{};
  p.float_->x = INF;
  p.float_->y = NaN;
  // The -1 comes back unchanged, because the clamping of dist_from_text is no part of the JSON
  // round trip.
  p.float_->dist = {NaN, INF, -1, 3};

  constexpr float MAX = std::numeric_limits<float>::max();
  // Width, percentage and indent are left unset on purpose, and y stays at its default 0, which is
  // what the NaN turns into. No NaN may remain here, or the comparison could not succeed.
  TableProps expected;
  expected.cell_margins = {{0, MAX, -MAX, 2}};
  expected.float_ = TableFloat{};
  expected.float_->x = MAX;
  expected.float_->dist = {0, MAX, -1, 3};

  auto from_text = json::from_text<TableProps>(json::to_pretty(p));
  // Stops the test on a failed read, so the result is not dereferenced without a value.
  ASSERT_TRUE(from_text) << from_text.error().to_string();
  EXPECT_EQ(*from_text, expected);
  // Repeats the trip without any text in between; both routes must settle on the same numbers.
  auto from_value = json::from_value<TableProps>(json::to_value(p));
  ASSERT_TRUE(from_value) << from_value.error().to_string();
  EXPECT_EQ(*from_value, expected);
}

}  // namespace
}  // namespace brivel::doc
