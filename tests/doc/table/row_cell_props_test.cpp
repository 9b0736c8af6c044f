// Row and cell properties: the text-direction mapping, equality, and the
// JSON of RowProps, CellProps and their enumerations from each source.
#include "doc/table/cell_props.h"
#include "doc/table/row_props.h"
#include "doc/props/text_direction.h"
#include "doc/object/text_vert.h"
#include "doc/props/valign.h"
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

// The compact text of RowProps{}. Height is written as null when unset, but fmtChange and the
// columns before and after the cells are left out, so they don't appear here. The tests below
// compare whole strings with it, order of members included.
constexpr const char* DEFAULT_ROW = R"({"height":null,"heightRule":"auto","header":false,"cantSplit":false})";
constexpr const char* DEFAULT_CELL =
    R"({"width":null,"span":0,"vmerge":"none","shading":null,"borders":null,"valign":"top","margins":null,)"
    R"("textDirection":"horizontal","noWrap":false})";

// The default cell's compact text with one member's value replaced.
std::string cell_with(std::string_view key, std::string_view value) {
  // The old value is taken to end at the first comma or closing brace, which holds because no
  // default value contains either: cell_with("span", "1") turns "span":0 into "span":1 and leaves
  // the rest. The key must be one that DEFAULT_CELL writes, so widthPct won't do.
  std::string s = DEFAULT_CELL;
  std::string k = "\"" + std::string(key) + "\":";
  size_t at = s.find(k) + k.size();
  size_t end = s.find_first_of(",}", at);
  return s.replace(at, end - at, value);
}

TEST(TextDirection, FromOoxml) {
  // Values match exactly, with no trimming and no change of case: tbRl is Down, but tbrl, or tbRl
  // after a space, is not recognised and falls back to Horizontal, as the empty value does.
  struct Case {
    const char* value;
    TextDirection expected;
  } cases[] = {
      {"tbRl", TextDirection::Down},        {"rl", TextDirection::Down},
      {"tbRlV", TextDirection::Down},       {"tbLrV", TextDirection::Down},
      {"rlV", TextDirection::Down},         {"lrV", TextDirection::Down},
      {"btLr", TextDirection::Up},          {"lr", TextDirection::Up},
      {"lrTb", TextDirection::Horizontal},  {"", TextDirection::Horizontal},
      {"TBRL", TextDirection::Horizontal},  {"tbrl", TextDirection::Horizontal},
      {" tbRl", TextDirection::Horizontal}, {"btLr ", TextDirection::Horizontal},
      {"down", TextDirection::Horizontal},
  };
  for (const auto& c : cases) EXPECT_EQ(text_direction_from_ooxml(c.value), c.expected) << "[" << c.value << "]";
}

TEST(RowCellProps, Equality) {
  // Each call starts from a default cell and applies the given change, so that a pair differs in a
  // single point.
  auto cell = [](auto set) {
    CellProps p;
    set(p);
    return p;
  };
  struct Case {
    const char* what;
    CellProps a;
    CellProps b;
    bool equal;
  } cases[] = {
      {"zero against minus zero", cell([](CellProps& p) { p.width = 0.0f; }),
       cell([](CellProps& p) { p.width = -0.0f; }), true},
      {"no shading against black", CellProps{}, cell([](CellProps& p) {
         p.shading = Rgb{0, 0, 0};
       }),
       false},
      {"span 0 against 1", CellProps{}, cell([](CellProps& p) { p.span = 1; }), false},
      {"margins element by element", cell([](CellProps& p) {
         p.margins = {{0, 5.4f, 0, 5.4f}};
       }),
       cell([](CellProps& p) {
         p.margins = {{0, 5.4f, 0, -5.4f}};
       }),
       false},
      {"no borders against an empty set", CellProps{}, cell([](CellProps& p) { p.borders = Borders{}; }), false},
      {"earlier record", cell([](CellProps& p) {
         p.fmt_change = PropChange<CellProps>{1, {}};
       }),
       cell([](CellProps& p) {
         p.fmt_change = PropChange<CellProps>{1, {}};
         // Both cells have revision 1 and differ only in the record behind old, so equality has to
         // look through the Box. Writing through old right after the empty braces also relies on a
         // new Box holding a default record.
         p.fmt_change->old->no_wrap = true;
       }),
       false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.what;

  // Floats compare by their own rules: NaN equals nothing, so a record holding it isn't equal even
  // to itself, while the two zeros are equal.
  CellProps nan;
  nan.width = NaN;
  EXPECT_NE(nan, nan);
  RowProps row_nan;
  row_nan.height = NaN;
  EXPECT_NE(row_nan, row_nan);
  RowProps z1, z2;
  z1.height = 0.0f;
  z2.height = -0.0f;
  EXPECT_EQ(z1, z2);
}

TEST(RowCellProps, CopyIsDeep) {
  CellProps older;
  older.span = 2;
  CellProps current;
  current.fmt_change = PropChange<CellProps>{3, Box<CellProps>(older)};
  CellProps copy = current;
  // The copy must have a Box of its own. With a shared record the span of 5 would show up in
  // current too.
  copy.fmt_change->old->span = 5;
  EXPECT_EQ(current.fmt_change->old->span, 2u);

  RowProps row;
  // The initializer is positional over the 11 members: height, height rule, header, cant_split,
  // fmt_change and six more. A member added or moved in the middle shifts the values here.
  row.fmt_change = PropChange<RowProps>{1, Box<RowProps>(RowProps{12.0f, HeightRule::Exact, true, false, {}, {}, {}, {}, {}, {}, {}})};
  RowProps row_copy = row;
  row_copy.fmt_change->old->height = 1.0f;
  EXPECT_EQ(row.fmt_change->old->height, 12.0f);
}

TEST(RowPropsJson, Writes) {
  EXPECT_EQ(json::to_compact(RowProps{}), DEFAULT_ROW);
  RowProps r{15.5f, HeightRule::AtLeast, true, true, {}, {}, {}, {}, {}, {}, {}};
  // The earlier record is written in full under old, its defaults included, although a row without
  // a change has no fmtChange member at all.
  r.fmt_change = PropChange<RowProps>{4, Box<RowProps>(RowProps{})};
  EXPECT_EQ(json::to_compact(r), R"({"height":15.5,"heightRule":"atLeast","header":true,"cantSplit":true,)"
                                 R"("fmtChange":{"rev":4,"old":{"height":null,"heightRule":"auto",)"
                                 R"("header":false,"cantSplit":false}}})");
  // The value tree gives its keys in sorted order, so cantSplit comes first here, unlike in the
  // text written directly.
  EXPECT_EQ(json::to_value(RowProps{}).to_compact(),
            R"({"cantSplit":false,"header":false,"height":null,"heightRule":"auto"})");

  // The columns left empty before and after the cells: written only when
  // set, so rows without them keep their text; they read back.
  RowProps shifted;
  // Members are set in one order and written in another: gridAfter comes before widthBefore. The
  // integer 72 is kept as a float and so written as 72.0, while the column counts stay integers.
  shifted.grid_before = 2;
  shifted.width_before = 72;
  shifted.grid_after = 1;
  const std::string text = json::to_compact(shifted);
  EXPECT_EQ(text, R"({"height":null,"heightRule":"auto","header":false,"cantSplit":false,"gridBefore":2,)"
                  R"("gridAfter":1,"widthBefore":72.0})");
  const auto back = json::from_text<RowProps>(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, shifted);
}

TEST(CellPropsJson, Writes) {
  EXPECT_EQ(json::to_compact(CellProps{}), DEFAULT_CELL);
  CellProps c;
  c.width_pct = 25;
  std::string expected = DEFAULT_CELL;
  expected.insert(expected.find(R"(,"span")"), R"(,"widthPct":25.0)");
  EXPECT_EQ(json::to_compact(c), expected);
  EXPECT_EQ(json::to_value(CellProps{}).to_compact(),
            R"({"borders":null,"margins":null,"noWrap":false,"shading":null,"span":0,"textDirection":"horizontal",)"
            R"("valign":"top","vmerge":"none","width":null})");
}

TEST(RowPropsJson, ReadRulesAlikeFromEverySource) {
  // The result is either the compact text of the record read or the error message. Absent members
  // take their defaults. Null is accepted for height and fmtChange, which can be unset, but not
  // for header. An array fills the members in order, so [12, "exact", true] sets the first three
  // and leaves cantSplit false. A variant may also be an object with one key and null, and a
  // change needs its rev.
  struct Case {
    const char* text;
    std::string result;
  } cases[] = {
      {"{}", DEFAULT_ROW},
      {"[]", DEFAULT_ROW},
      {R"({"height": null, "fmtChange": null})", DEFAULT_ROW},
      {R"([12, "exact", true])", R"({"height":12.0,"heightRule":"exact","header":true,"cantSplit":false})"},
      {R"({"heightRule": {"exact": null}})",
       R"({"height":null,"heightRule":"exact","header":false,"cantSplit":false})"},
      {R"({"cantSplit": true, "other": {"a": [1]}})",
       R"({"height":null,"heightRule":"auto","header":false,"cantSplit":true})"},
      {R"({"fmtChange": [2, {"fmtChange": {"rev": 1, "old": []}}]})",
       R"({"height":null,"heightRule":"auto","header":false,"cantSplit":false,"fmtChange":{"rev":2,"old":)"
       R"({"height":null,"heightRule":"auto","header":false,"cantSplit":false,"fmtChange":{"rev":1,"old":)"
       R"({"height":null,"heightRule":"auto","header":false,"cantSplit":false}}}}})"},
      {R"({"heightRule": "AtLeast"})", "unknown variant `AtLeast`, expected one of `auto`, `atLeast`, `exact`"},
      {R"({"header": null})", "invalid type: null, expected a boolean"},
      {R"({"header": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"height": "12"})", R"(invalid type: string "12", expected f32)"},
      {R"({"fmtChange": {"old": {}}})", "missing field `rev`"},
      {R"({"fmtChange": {"rev": 1, "old": 5}})", "invalid type: integer `5`, expected struct RowProps"},
      {"null", "invalid type: null, expected struct RowProps"},
      {"12", "invalid type: integer `12`, expected struct RowProps"},
  };
  // Only the text source adds a position to its errors. Cutting from the last " at line " leaves
  // the message that the other two sources give, and a result without a position passes unchanged.
  auto strip = [](std::string s) {
    auto at = s.rfind(" at line ");
    return at == std::string::npos ? s : s.substr(0, at);
  };
  for (const auto& c : cases) {
    SourceResults r = source_results<RowProps>(c.text);
    EXPECT_EQ(strip(r.text), c.result) << c.text << r;
    EXPECT_EQ(r.content, c.result) << c.text << r;
    EXPECT_EQ(r.value, c.result) << c.text << r;
  }
}

TEST(CellPropsJson, ReadRulesAlikeFromEverySource) {
  // Span takes whole numbers from 0 to 4294967295: one more is out of range, and 1.0 is refused
  // for its type although its value is whole. Margins need four entries, each of which may be
  // null, and shading three. In array form the third entry is span, after width and widthPct. An
  // error inside an earlier record comes out in the same words as one at the top.
  struct Case {
    const char* text;
    std::string result;
  } cases[] = {
      {"{}", DEFAULT_CELL},
      {"[]", DEFAULT_CELL},
      {R"({"span": 1})", cell_with("span", "1")},
      {R"({"span": 4294967295})", cell_with("span", "4294967295")},
      {R"({"vmerge": "restart", "foo": [1, 2]})", cell_with("vmerge", R"("restart")")},
      {R"({"margins": [0, 5.4, 0, 5.4]})", cell_with("margins", "[0.0,5.4,0.0,5.4]")},
      {R"({"margins": null, "shading": null, "borders": null, "width": null, "widthPct": null})", DEFAULT_CELL},
      {R"({"valign": "bottom", "textDirection": "up", "noWrap": true})",
       R"({"width":null,"span":0,"vmerge":"none","shading":null,"borders":null,"valign":"bottom","margins":null,)"
       R"("textDirection":"up","noWrap":true})"},
      {R"([null, null, 2, "continue", [1, 2, 3]])",
       R"({"width":null,"span":2,"vmerge":"continue","shading":[1,2,3],"borders":null,"valign":"top",)"
       R"("margins":null,"textDirection":"horizontal","noWrap":false})"},
      {R"({"borders": {"inside_v": {"style": "dotted", "width": 1}}})",
       cell_with("borders", R"({"top":null,"left":null,"bottom":null,"right":null,"between":null,)"
                            R"("inside_v":{"style":"dotted","width":1.0,"color":null,"space":0.0}})")},
      {R"({"margins": [1, 2, 3]})", "invalid length 3, expected an array of length 4"},
      // A side given as null is unset: it is inherited.
      {R"({"margins": [1, null, 3, 4]})",
       R"({"width":null,"span":0,"vmerge":"none","shading":null,"borders":null,"valign":"top",)"
       R"("margins":[1.0,null,3.0,4.0],"textDirection":"horizontal","noWrap":false})"},
      {R"({"span": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"span": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"span": 1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"span": 1e2})", "invalid type: floating point `100.0`, expected u32"},
      {R"({"span": null})", "invalid type: null, expected u32"},
      {R"({"noWrap": null})", "invalid type: null, expected a boolean"},
      {R"({"valign": "centre"})", "unknown variant `centre`, expected one of `top`, `center`, `bottom`"},
      {R"({"textDirection": "Down"})", "unknown variant `Down`, expected one of `horizontal`, `down`, `up`"},
      {R"({"vmerge": "merge"})", "unknown variant `merge`, expected one of `none`, `restart`, `continue`"},
      {R"({"shading": [1, 2]})", "invalid length 2, expected tuple struct Rgb with 3 elements"},
      {R"({"fmtChange": {"rev": 1, "old": {"span": "2"}}})", R"(invalid type: string "2", expected u32)"},
      {"null", "invalid type: null, expected struct CellProps"},
      {R"("cell")", R"(invalid type: string "cell", expected struct CellProps)"},
  };
  auto strip = [](std::string s) {
    auto at = s.rfind(" at line ");
    return at == std::string::npos ? s : s.substr(0, at);
  };
  for (const auto& c : cases) {
    SourceResults r = source_results<CellProps>(c.text);
    EXPECT_EQ(strip(r.text), c.result) << c.text << r;
    EXPECT_EQ(r.content, c.result) << c.text << r;
    EXPECT_EQ(r.value, c.result) << c.text << r;
  }
}

// A duplicate key is an error for text and content, but a value tree holds one entry per key, so
// the later one wins and header ends as false. For an array that is too long, text stops after 11
// elements and finds the 1 at column 69 trailing, while the other two report all 12. Content alone
// accepts an empty map where a variant expects null.
TEST(RowCellPropsJson, SourcesDifferWhereTheirRulesDiffer) {
  // Here the three results are kept apart and compared whole, including the position in the text
  // result. Their order is text, content, value.
  struct Case {
    const char* text;
    SourceResults row;
  } row_cases[] = {
      {R"({"header": true, "header": false})",
       {"duplicate field `header` at line 1 column 25", "duplicate field `header`",
        R"({"height":null,"heightRule":"auto","header":false,"cantSplit":false})"}},
      {"[null, \"auto\", false, false, null, 0, null, null, null, null, null, 1]",
       {"trailing characters at line 1 column 69", "invalid length 12, expected 11 elements in sequence",
        "invalid length 12, expected fewer elements in array"}},
      {R"({"heightRule": {"exact": {}}})",
       {"invalid type: map, expected unit at line 1 column 25",
        R"({"height":null,"heightRule":"exact","header":false,"cantSplit":false})",
        "invalid type: map, expected unit"}},
      {R"({"heightRule": 2})",
       {"expected value at line 1 column 16", "invalid type: integer `2`, expected string or map",
        "invalid type: integer `2`, expected string or map"}},
      {R"({"heightRule": null})",
       {"expected value at line 1 column 16", "invalid type: null, expected string or map",
        "invalid type: null, expected string or map"}},
      // A one-key object holding two keys.
      {R"({"heightRule": {"exact": null, "auto": null}})",
       {"expected value at line 1 column 29", "invalid value: map, expected map with a single key",
        "invalid value: map, expected map with a single key"}},
  };
  for (const auto& c : row_cases) EXPECT_EQ(source_results<RowProps>(c.text), c.row) << c.text;

  // The struct is used again for cells, so its member row holds cell results here. The duplicate
  // is reported at column 18, where the second "span" key ends, and the array has a twelfth entry
  // after the 11 members.
  Case cell_cases[] = {
      {R"({"span": 2, "span": 3})",
       {"duplicate field `span` at line 1 column 18", "duplicate field `span`", cell_with("span", "3")}},
      {"[null, null, 0, \"none\", null, null, \"top\", null, \"horizontal\", false, null, 1]",
       {"trailing characters at line 1 column 77", "invalid length 12, expected 11 elements in sequence",
        "invalid length 12, expected fewer elements in array"}},
      {R"({"vmerge": {"restart": {}}})",
       {"invalid type: map, expected unit at line 1 column 23", cell_with("vmerge", R"("restart")"),
        "invalid type: map, expected unit"}},
      {R"({"valign": 1})",
       {"expected value at line 1 column 12", "invalid type: integer `1`, expected string or map",
        "invalid type: integer `1`, expected string or map"}},
  };
  for (const auto& c : cell_cases) EXPECT_EQ(source_results<CellProps>(c.text), c.row) << c.text;
}

TEST(RowCellPropsJson, NonFiniteNumbersStillReadBack) {
  RowProps row;
  row.height = INF;
  CellProps cell;
  cell.width = NaN;
  cell.width_pct = -INF;
  cell.margins = {{NaN, INF, -INF, 1.5f}};
  // The record is copied before its own fmt_change is set, so the earlier state holds the same
  // non-finite numbers and the nesting is one level deep.
  cell.fmt_change = PropChange<CellProps>{1, Box<CellProps>(cell)};

  // Height and widths come back unset; margins as the nearest finite values.
  constexpr float MAX = std::numeric_limits<float>::max();
  CellProps expected_old;
  // Side by side: NaN becomes 0, the infinities become the largest finite floats of their sign,
  // and 1.5 stays. Width and width_pct aren't set here, as they come back unset.
  expected_old.margins = {{0, MAX, -MAX, 1.5f}};
  CellProps expected = expected_old;
  expected.fmt_change = PropChange<CellProps>{1, Box<CellProps>(expected_old)};

  EXPECT_EQ(json::from_text<RowProps>(json::to_pretty(row)).value(), RowProps{});
  EXPECT_EQ(json::from_value<RowProps>(json::to_value(row)).value(), RowProps{});
  auto from_text = json::from_text<CellProps>(json::to_pretty(cell));
  ASSERT_TRUE(from_text) << from_text.error().to_string();
  // This equality also shows that no NaN came through, since a NaN in either record would make
  // them unequal.
  EXPECT_EQ(*from_text, expected);
  auto from_value = json::from_value<CellProps>(json::to_value(cell));
  ASSERT_TRUE(from_value) << from_value.error().to_string();
  EXPECT_EQ(*from_value, expected);
}

TEST(CellEnumsJson, ReadAloneFromTextAndValue) {
  // Sections and text boxes read these outside blocks too.
  EXPECT_EQ(source_results<VAlign>(R"("center")"), (SourceResults{R"("center")", R"("center")", R"("center")"}));
  EXPECT_EQ(source_results<TextDirection>(R"({"down": null})"), (SourceResults{R"("down")", R"("down")", R"("down")"}));
  EXPECT_EQ(source_results<TextVert>(R"("stacked")"), (SourceResults{R"("stacked")", R"("stacked")", R"("stacked")"}));
  // Column 6 is the closing quote of the value, so the error is reported after the whole name has
  // been read.
  EXPECT_EQ(source_results<TextVert>(R"("Vert")"),
            (SourceResults{"unknown variant `Vert`, expected one of `horz`, `vert`, `vert270`, `stacked` at line 1 "
                           "column 6",
                           "unknown variant `Vert`, expected one of `horz`, `vert`, `vert270`, `stacked`",
                           "unknown variant `Vert`, expected one of `horz`, `vert`, `vert270`, `stacked`"}));
  EXPECT_EQ(source_results<TextVert>("3"),
            (SourceResults{"expected value at line 1 column 1", "invalid type: integer `3`, expected string or map",
                           "invalid type: integer `3`, expected string or map"}));
  EXPECT_EQ(json::to_compact(TextVert::Vert270), R"("vert270")");
  // Empty braces give the enumerator with value 0, so horz and top have to stay at 0.
  EXPECT_EQ(json::to_compact(TextVert{}), R"("horz")");
  EXPECT_EQ(json::to_compact(VAlign{}), R"("top")");
  // The indexes of the name list are cast to the enumeration, so its values must run from 0
  // without gaps and match the names one for one.
  for (size_t k = 0; k < TEXT_VERT_NAMES.size(); ++k) {
    auto v = static_cast<TextVert>(k);
    EXPECT_EQ(json::from_text<TextVert>(json::to_compact(v)).value(), v);
  }
  for (size_t k = 0; k < TEXT_DIRECTION_NAMES.size(); ++k) {
    auto v = static_cast<TextDirection>(k);
    EXPECT_EQ(json::from_value<TextDirection>(json::to_value(v)).value(), v);
  }
}

}  // namespace
}  // namespace brivel::doc
