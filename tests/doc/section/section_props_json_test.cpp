// JSON of section properties and their sub-records: what the writers put
// down (and leave out), the defaults of missing keys, null, the array form,
// repeated and foreign keys, through the text, buffered and value-tree
// readers alike.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "doc/section/section_props.h"
#include "json/codec.h"
#include "json/value.h"
#include "json_sources.h"

namespace brivel::doc {
namespace {

using source_cases::ALL_SOURCES;
using source_cases::expect_outcomes;
using source_cases::read_from;
using source_cases::source_name;
using source_cases::SourceCase;

// Reads `text` from every source; each must give `expected`.
template <typename T>
void expect_reads_as(std::string_view text, const T& expected) {
  // The ASSERT returns from this helper only: the first source that fails ends the check of this
  // text, while the calling test goes on with its next one. The messages name the text and the
  // source for that reason.
  for (source_cases::Source s : ALL_SOURCES) {
    auto r = read_from<T>(s, text);
    ASSERT_TRUE(r) << text << " from " << source_name(s) << ": " << r.error().to_string();
    EXPECT_EQ(*r, expected) << text << " from " << source_name(s) << ": " << json::to_compact(*r);
  }
}

// A default section changed by `change`.
SectionProps section(const std::function<void(SectionProps&)>& change) {
  // Starting from the defaults lets a case state only the fields in which it differs.
  SectionProps s;
  change(s);
  return s;
}

// The exact compact text of a default section, in the writer's key order. Other tests cut, search
// and replace pieces of it, so its spacing and the position of its last brace matter to them as
// well.
const std::string DEFAULT_SECTION =
    R"({"start":"nextPage","pageW":612.0,"pageH":792.0,"landscape":false,"marginTop":72.0,)"
    R"("marginBottom":72.0,"marginLeft":72.0,"marginRight":72.0,"header":36.0,"footer":36.0,"gutter":0.0,)"
    R"("columns":{"count":1,"space":36.0,"separator":false,"widths":[]},)"
    R"("headers":{"default":null,"first":null,"even":null},"footers":{"default":null,"first":null,"even":null},)"
    R"("titlePage":false,"pageNumStart":null,"pageNumFormat":"decimal","lineNumbers":null,"valign":"top",)"
    R"("pageBorders":null,"rtl":false,"docGrid":null})";

// `DEFAULT_SECTION` with `members` put in before the key `key`.
std::string default_with(std::string_view key, std::string_view members) {
  // Works on a copy and inserts before the first match of the quoted key with its colon. With
  // `docGrid` and a text direction, the end becomes
  // `"rtl":false,"textDirection":"down","docGrid":null}`. The key must occur in the default text,
  // since inserting at a position that was not found throws.
  std::string text = DEFAULT_SECTION;
  return text.insert(text.find("\"" + std::string(key) + "\":"), std::string(members) + ",");
}

// ----------------------------------------------------------------- writing

TEST(SectionPropsJson, DefaultSectionWritesTwentyTwoKeys) {
  const SectionProps s;
  EXPECT_EQ(json::to_compact(s), DEFAULT_SECTION);
  const json::Value v = json::to_value(s);
  ASSERT_TRUE(v.is_object());
  // The array form has 29 places; the seven keys missing here are the text direction, the earlier
  // state, the two note options and the three page border settings.
  EXPECT_EQ(v.as_object()->size(), 22u);
  // These four are written as null when unset, so the key is there to be found. The four checked
  // after them are left out altogether.
  for (const char* key : {"pageNumStart", "lineNumbers", "pageBorders", "docGrid"}) {
    ASSERT_TRUE(v.get(key)) << key;
    EXPECT_TRUE(v.get(key)->is_null()) << key;
  }
  for (const char* key : {"textDirection", "fmtChange", "footnotePr", "endnotePr"}) {
    EXPECT_FALSE(v.get(key)) << key;
  }
  // The value tree lists its keys in byte order.
  EXPECT_EQ(v.to_compact(),
            R"({"columns":{"count":1,"separator":false,"space":36.0,"widths":[]},"docGrid":null,"footer":36.0,)"
            R"("footers":{"default":null,"even":null,"first":null},"gutter":0.0,"header":36.0,)"
            R"("headers":{"default":null,"even":null,"first":null},"landscape":false,"lineNumbers":null,)"
            R"("marginBottom":72.0,"marginLeft":72.0,"marginRight":72.0,"marginTop":72.0,"pageBorders":null,)"
            R"("pageH":792.0,"pageNumFormat":"decimal","pageNumStart":null,"pageW":612.0,"rtl":false,)"
            R"("start":"nextPage","titlePage":false,"valign":"top"})");
  expect_reads_as(DEFAULT_SECTION, s);
  // Reads the tree built straight from the record, whereas the check above reads each source from
  // text.
  auto back = json::from_value<SectionProps>(v);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, s);
}

// Each case is checked both ways: the changed section must write exactly the expected text, and
// that text must read back to the same section. The note options come after `docGrid`, so their
// cases drop the final brace, append the key and close the object again.
TEST(SectionPropsJson, KeysWrittenOnlyWhenTheyHoldSomething) {
  struct Case {
    const char* what;
    std::function<void(SectionProps&)> change;
    std::string expected;
  } cases[] = {
      {"a text direction other than horizontal", [](SectionProps& s) { s.text_direction = TextDirection::Down; },
       default_with("docGrid", R"("textDirection":"down")")},
      {"footnote options with only a number format, empty endnote options",
       [](SectionProps& s) { s.footnote_pr.num_fmt = NumFormat::LowerLetter; },
       DEFAULT_SECTION.substr(0, DEFAULT_SECTION.size() - 1) + R"(,"footnotePr":{"numFmt":"lowerLetter"}})"},
      {"endnote options only", [](SectionProps& s) { s.endnote_pr.num_start = 0; },
       DEFAULT_SECTION.substr(0, DEFAULT_SECTION.size() - 1) + R"(,"endnotePr":{"numStart":0}})"},
      {"an earlier state",
       [](SectionProps& s) {
         // The earlier state is written as a complete section, defaults included. Its own
         // `docGrid` key does not disturb the insertion, because the position is found in the
         // default text before the new members go in.
         s.fmt_change = PropChange<SectionProps>{4, Box<SectionProps>(SectionProps{})};
       },
       default_with("docGrid", R"("fmtChange":{"rev":4,"old":)" + DEFAULT_SECTION + "}")},
      {"a default header part only", [](SectionProps& s) { s.headers.default_ = 3; },
       [] {
         // `"default":null` occurs in both headers and footers, so the search includes the
         // `headers` key to change the right one.
         std::string t = DEFAULT_SECTION;
         const std::string from = R"("headers":{"default":null,)";
         return t.replace(t.find(from), from.size(), R"("headers":{"default":3,)");
       }()},
  };
  for (const auto& c : cases) {
    const SectionProps s = section(c.change);
    EXPECT_EQ(json::to_compact(s), c.expected) << c.what;
    expect_reads_as(c.expected, s);
  }
}

TEST(SectionPropsJson, PrettyAndValueTreeKeyOrderOfColumns) {
  SectionProps s;
  s.columns.count = 2;
  // 0.1f tells the two outputs apart: text shows the short decimal 0.1, the value tree the double
  // nearest to what the float really holds.
  s.columns.widths = {{0.1f, 10}};
  const std::string pretty = json::to_pretty(s);
  EXPECT_NE(pretty.find("  \"columns\": {\n    \"count\": 2,\n    \"space\": 36.0,\n    \"separator\": false,\n"
                        "    \"widths\": [\n      [\n        0.1,\n        10.0\n      ]\n    ]\n  },\n"),
            std::string::npos)
      << pretty;
  // The value tree holds the exact double of each float.
  EXPECT_EQ(json::to_value(s.columns).to_compact(),
            R"({"count":2,"separator":false,"space":36.0,"widths":[[0.10000000149011612,10.0]]})");
  // Text puts `type` first as the record does; the tree sorts it behind `charSpace` and
  // `linePitch`.
  DocGrid g{DocGridType::Lines, 18, -4096};
  EXPECT_EQ(json::to_compact(g), R"({"type":"lines","linePitch":18.0,"charSpace":-4096})");
  EXPECT_EQ(json::to_value(g).to_compact(), R"({"charSpace":-4096,"linePitch":18.0,"type":"lines"})");
}

// JSON has no way to write NaN or infinity, so the writers replace NaN with 0 and an infinity with
// the largest float of the same sign.
TEST(SectionPropsJson, NonFiniteNumbersAreWrittenSoThatTheyReadBack) {
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float INF = std::numeric_limits<float>::infinity();
  SectionProps s;
  s.page_w = NaN;
  s.page_h = INF;
  s.gutter = -INF;
  s.columns.space = NaN;
  s.columns.widths = {{NaN, INF}};
  s.line_numbers = LineNumbering{1, 1, NaN, LineNumberRestart::Page};
  s.doc_grid = DocGrid{DocGridType::Lines, INF, 0};
  // Copying first and then overwriting leaves the finite fields alike. Each non-finite field set
  // above needs its line here, since a NaN left in place would equal nothing, not even itself.
  SectionProps finite = s;
  finite.page_w = 0;
  finite.page_h = std::numeric_limits<float>::max();
  finite.gutter = -std::numeric_limits<float>::max();
  finite.columns.space = 0;
  finite.columns.widths = {{0, std::numeric_limits<float>::max()}};
  finite.line_numbers->distance = 0;
  finite.doc_grid->line_pitch = std::numeric_limits<float>::max();

  expect_reads_as(json::to_compact(s), finite);
  expect_reads_as(json::to_pretty(s), finite);
  // The tree is built from the record itself, so this checks that the replacement also happens
  // without going through text.
  auto from_tree = json::from_value<SectionProps>(json::to_value(s));
  ASSERT_TRUE(from_tree) << from_tree.error().to_string();
  EXPECT_EQ(*from_tree, finite);
}

// ----------------------------------------------------------------- reading sections

TEST(SectionPropsJson, MissingKeysTakeTheDefaultSection) {
  // Keys are matched by exact case, so `PageW` and `pagew` count as foreign and are skipped.
  // Numbers may use an exponent: 6.12e2 is 612 and 7920E-1 is 792, both the defaults. For optional
  // fields null means the same as leaving the key out, while 0 is a set value.
  struct Case {
    const char* input;
    std::function<void(SectionProps&)> change;
  } cases[] = {
      {"{}", [](SectionProps&) {}},
      {"[]", [](SectionProps&) {}},
      {R"({"pageW": 500})", [](SectionProps& s) { s.page_w = 500; }},
      {R"({"PageW": 500, "pagew": 1})", [](SectionProps&) {}},
      {R"({"pageW": 612.0})", [](SectionProps&) {}},
      {R"({"pageW": 6.12e2, "pageH": 7920E-1})", [](SectionProps&) {}},
      {R"({"pageW": 0.1})", [](SectionProps& s) { s.page_w = 0.1f; }},
      {R"({"textDirection": "horizontal"})", [](SectionProps&) {}},
      {R"({"textDirection": "up"})", [](SectionProps& s) { s.text_direction = TextDirection::Up; }},
      {R"({"pageNumStart": null})", [](SectionProps&) {}},
      {R"({"pageNumStart": 0})", [](SectionProps& s) { s.page_num_start = 0; }},
      {R"({"pageNumStart": 4294967295})", [](SectionProps& s) { s.page_num_start = 4294967295u; }},
      {R"({"lineNumbers": null, "docGrid": null, "pageBorders": null, "fmtChange": null})", [](SectionProps&) {}},
      {R"({"footnotePr": {"numStart": null, "pos": null}})", [](SectionProps&) {}},
      {R"({"start": "evenPage"})", [](SectionProps& s) { s.start = SectionStart::EvenPage; }},
      {R"({"start": {"evenPage": null}})", [](SectionProps& s) { s.start = SectionStart::EvenPage; }},
      {R"({"valign": "bottom", "pageNumFormat": "upperRoman", "landscape": true, "rtl": true,
           "titlePage": true, "start": "nextColumn"})",
       [](SectionProps& s) {
         s.valign = VAlign::Bottom;
         s.page_num_format = NumFormat::UpperRoman;
         s.landscape = true;
         s.rtl = true;
         s.title_page = true;
         s.start = SectionStart::NextColumn;
       }},
      {R"(["oddPage", 400, 300])",
       [](SectionProps& s) {
         // A short array fills keys from the front: the three elements are `start`, `pageW` and
         // `pageH`, and the rest keep their defaults.
         s.start = SectionStart::OddPage;
         s.page_w = 400;
         s.page_h = 300;
       }},
      // A key order other than the writer's, and keys the record does not have.
      {R"({"docGrid": {"linePitch": 15.6}, "gutter": 9, "equalWidth": {"a": [1, {"b": null}]},
           "columns": {"space": 10, "equalWidth": [true, {}], "count": 3}, "start": "continuous"})",
       [](SectionProps& s) {
         // Only the line pitch was given, so the other two grid fields take their defaults.
         // `equalWidth` is skipped in the section and again inside `columns`, whatever is nested
         // in it.
         s.doc_grid = DocGrid{DocGridType::Default, 15.6f, 0};
         s.gutter = 9;
         s.columns.space = 10;
         s.columns.count = 3;
         s.start = SectionStart::Continuous;
       }},
  };
  for (const auto& c : cases) expect_reads_as(c.input, section(c.change));

  // Written back, horizontal text and empty note options leave no key.
  auto read = json::from_text<SectionProps>(R"({"textDirection": "horizontal", "footnotePr": {"pos": null}})");
  ASSERT_TRUE(read);
  // What was spelled out as a default on input is not kept as such; the output is the plain
  // default text.
  EXPECT_EQ(json::to_compact(*read), DEFAULT_SECTION);
}

TEST(SectionPropsJson, ArrayFormHoldsTheKeysInOrder) {
  // Element i stands for key i; all 29 of them.
  const std::string full =
      R"(["continuous", 1, 2, true, 3, 4, 5, 6, 7, 8, 9, [2], {"first": 5}, [null, null, 6], true, 11,)"
      R"( "lowerRoman", [5], "center", {}, true, "down", [1, {}], ["lines"], {"pos": "beneathText"}, [null, "hex"],)"
      R"( "page", "firstPage", "back"])";
  // The expected section follows the array from front to back, and neighbouring numbers differ, so
  // two swapped fields would be noticed. Sub-records appear as arrays and as objects side by side,
  // which the readers must accept at any place.
  SectionProps s;
  s.start = SectionStart::Continuous;
  s.page_w = 1;
  s.page_h = 2;
  s.landscape = true;
  s.margin_top = 3;
  s.margin_bottom = 4;
  s.margin_left = 5;
  s.margin_right = 6;
  s.header = 7;
  s.footer = 8;
  s.gutter = 9;
  s.columns.count = 2;
  s.headers.first = 5;
  // From `[null, null, 6]`: the first two places stay unset and the third is the even footer.
  s.footers.even = 6;
  s.title_page = true;
  s.page_num_start = 11;
  s.page_num_format = NumFormat::LowerRoman;
  // From `[5]`: only the counting step is given; start 1, distance 0 and a restart on each page
  // are the defaults.
  s.line_numbers = LineNumbering{5, 1, 0, LineNumberRestart::Page};
  s.valign = VAlign::Center;
  // From `{}`, which sets a borders record with no sides; null would have left the field unset.
  s.page_borders = Borders{};
  s.rtl = true;
  s.text_direction = TextDirection::Down;
  s.fmt_change = PropChange<SectionProps>{1, Box<SectionProps>(SectionProps{})};
  s.doc_grid = DocGrid{DocGridType::Lines, 18, 0};
  s.footnote_pr.pos = NotePos::BeneathText;
  s.endnote_pr.num_fmt = NumFormat::Hex;
  // The last three places belong to the page border settings, so a new key has to go behind them
  // to keep the existing positions valid.
  s.page_border_offset = PageBorderOffset::Page;
  s.page_border_display = PageBorderDisplay::FirstPage;
  s.page_border_z_order = PageBorderZOrder::Back;
  expect_reads_as(full, s);

  // Swaps the closing bracket for a thirtieth element. Even a null is one too many.
  const std::string too_long = full.substr(0, full.size() - 1) + ", null]";
  // The expected outcomes stand in the order text, buffered content, value tree. The string must
  // outlive the table, which holds only its pointer.
  const SourceCase cases[] = {
      {too_long.c_str(), "trailing characters", "invalid length 30, expected 29 elements in sequence",
       "invalid length 30, expected fewer elements in array"},
  };
  expect_outcomes<SectionProps>(cases);
}

TEST(SectionPropsJson, RefusedValues) {
  // Null is refused wherever a field is not optional, whole sub-records included. Integers take no
  // decimal point, so 5.0 fails although it is a whole number, and 4294967296 is one above the
  // largest accepted value. An earlier state has no defaults: both `rev` and `old` must be
  // present. A single message in a row stands for all three sources.
  const SourceCase cases[] = {
      {"null", "invalid type: null, expected struct SectionProps"},
      {"3", "invalid type: integer `3`, expected struct SectionProps"},
      {R"("section")", R"(invalid type: string "section", expected struct SectionProps)"},
      {R"({"pageW": null})", "invalid type: null, expected f32"},
      {R"({"pageW": "612"})", R"(invalid type: string "612", expected f32)"},
      {R"({"landscape": "true"})", R"(invalid type: string "true", expected a boolean)"},
      {R"({"landscape": null})", "invalid type: null, expected a boolean"},
      {R"({"columns": null})", "invalid type: null, expected struct Columns"},
      {R"({"headers": null})", "invalid type: null, expected struct HeaderSet"},
      {R"({"footnotePr": null})", "invalid type: null, expected struct NoteProps"},
      {R"({"start": null})", "expected value", "invalid type: null, expected string or map",
       "invalid type: null, expected string or map"},
      {R"({"pageNumStart": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"pageNumStart": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"pageNumStart": 1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"pageNumStart": 5.0})", "invalid type: floating point `5.0`, expected u32"},
      {R"({"fmtChange": {"rev": 3}})", "missing field `old`"},
      {R"({"fmtChange": {"old": {}}})", "missing field `rev`"},
      {R"({"start": "EvenPage"})",
       "unknown variant `EvenPage`, expected one of `nextPage`, `continuous`, `evenPage`, `oddPage`, `nextColumn`"},
      {R"({"start": 2})", "expected value", "invalid type: integer `2`, expected string or map",
       "invalid type: integer `2`, expected string or map"},
      {R"({"start": {"evenPage": 1}})", "invalid type: integer `1`, expected unit"},
      {R"({"textDirection": "vertical"})", "unknown variant `vertical`, expected one of `horizontal`, `down`, `up`"},
      {R"({"valign": "middle"})", "unknown variant `middle`, expected one of `top`, `center`, `bottom`"},
      {R"({"pageNumFormat": "Decimal"})", nullptr},
  };
  // The number-format message lists all 62 names; only its start matters here.
  for (const auto& c : cases) {
    // This table has its own loop because one row gives no message, which the usual comparison of
    // complete outcomes could not serve.
    for (source_cases::Source s : ALL_SOURCES) {
      auto r = read_from<SectionProps>(s, c.input);
      ASSERT_FALSE(r) << c.input << " from " << source_name(s);
      if (c.text) {
        // `message()` leaves the position out, so one string can be compared for text and for the
        // sources that have no position.
        EXPECT_EQ(r.error().message(), c.expected(s)) << c.input << " from " << source_name(s);
      } else {
        // A row with a null message is the number format: the test wants its error to start with
        // the right name and the first choice.
        EXPECT_TRUE(r.error().message().starts_with("unknown variant `Decimal`, expected one of `decimal`, "))
            << r.error().message();
      }
    }
  }
  // The text reader tells where.
  auto at = json::from_text<SectionProps>("{\n  \"gutter\": null\n}");
  ASSERT_FALSE(at);
  EXPECT_EQ(at.error().to_string(), "invalid type: null, expected f32 at line 2 column 16");
}

TEST(SectionPropsJson, RepeatedKeys) {
  // Refused in a document file even when both values are equal; a value
  // tree keeps the last.
  std::string last_kept = DEFAULT_SECTION;
  // 13 is the length of `"pageW":612.0`; the replacement has to cover exactly the old member.
  last_kept.replace(last_kept.find(R"("pageW":612.0)"), 13, R"("pageW":500.0)");
  // A null in the third place means the buffered content gives the same error as the text. The
  // last entry is the section as written back from the value tree.
  const SourceCase repeated[] = {
      {R"({"pageW": 500, "pageW": 500})", "duplicate field `pageW`", nullptr, last_kept.c_str()},
      {R"({"fmtChange": null, "fmtChange": null})", "duplicate field `fmtChange`", nullptr, DEFAULT_SECTION.c_str()},
  };
  expect_outcomes<SectionProps>(repeated);

  std::string last_grid = DEFAULT_SECTION;
  // Replaces the 14 characters of `"docGrid":null`. The tree keeps the second `charSpace`, 2, and
  // the fields not given take their defaults.
  last_grid.replace(last_grid.find(R"("docGrid":null)"), 14,
                    R"("docGrid":{"type":"default","linePitch":18.0,"charSpace":2})");
  // A repeat inside a sub-record is refused just as one at the top level is.
  const SourceCase nested[] = {
      {R"({"docGrid": {"charSpace": 1, "charSpace": 2}})", "duplicate field `charSpace`", nullptr, last_grid.c_str()},
  };
  expect_outcomes<SectionProps>(nested);
}

// Builds from the oldest state outwards and sets different fields at each depth, so a state read
// into the wrong level would not compare equal.
TEST(SectionPropsJson, EarlierStatesNestTwoDeep) {
  SectionProps oldest;
  oldest.page_w = 595.3f;
  oldest.columns.count = 3;
  SectionProps older;
  older.margin_left = 90;
  older.doc_grid = DocGrid{DocGridType::SnapToChars, 15.6f, 1024};
  // Revision 0 is an ordinary number here, not a sign that there is no change.
  older.fmt_change = PropChange<SectionProps>{0, Box<SectionProps>(oldest)};
  SectionProps s;
  s.landscape = true;
  s.fmt_change = PropChange<SectionProps>{7, Box<SectionProps>(older)};

  const std::string text = json::to_pretty(s);
  expect_reads_as(text, s);
  expect_reads_as(json::to_compact(s), s);
  auto from_tree = json::from_value<SectionProps>(json::to_value(s));
  ASSERT_TRUE(from_tree) << from_tree.error().to_string();
  EXPECT_EQ(*from_tree, s);
  // Follows both earlier states down to the oldest page width. The tree holds the float widened to
  // double, so the expected value has to be widened from the float as well; the double 595.3 is a
  // different number.
  EXPECT_EQ(json::to_value(s).get("fmtChange")->get("old")->get("fmtChange")->get("old")->get("pageW")->as_f64(),
            static_cast<double>(595.3f));
}

// `levels` earlier states, each inside the one before, around `innermost`.
std::string nested_changes(int levels, const std::string& innermost) {
  // Wraps from the inside out, adding two objects per round, one for the section and one for its
  // change. Two levels around X give
  // `{"fmtChange":{"rev":0,"old":{"fmtChange":{"rev":0,"old":X}}}}`; zero levels give X unchanged.
  std::string text = innermost;
  for (int k = 0; k < levels; ++k) text = R"({"fmtChange":{"rev":0,"old":)" + text + "}}";
  return text;
}

TEST(SectionPropsJson, DeepNestingInTextStopsAt128Levels) {
  // 63 earlier states put the innermost section at level 127; its columns
  // would stand at level 128.
  auto deepest = json::from_text<SectionProps>(nested_changes(63, R"({"pageW":1})"));
  ASSERT_TRUE(deepest) << deepest.error().to_string();
  // Walks the chain by pointers into `deepest`, which therefore has to stay alive during the loop,
  // and counts the states to show that none was dropped.
  const SectionProps* s = &*deepest;
  int depth = 0;
  while (s->fmt_change) {
    s = s->fmt_change->old.get();
    ++depth;
  }
  EXPECT_EQ(depth, 63);

  // The nesting is the same, but the empty columns object opens level 128 and is refused, although
  // it holds nothing.
  auto too_deep = json::from_text<SectionProps>(nested_changes(63, R"({"columns":{}})"));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().message(), "recursion limit exceeded");
}

// ----------------------------------------------------------------- sub-records

TEST(SectionSubRecordsJson, HeaderSet) {
  HeaderSet h;
  // The trailing underscore is there because `default` is a C++ keyword; the JSON key is plain
  // `default`.
  h.default_ = 3;
  // Unset parts are written as null, unlike unset note options, which leave no key.
  EXPECT_EQ(json::to_compact(h), R"({"default":3,"first":null,"even":null})");
  EXPECT_EQ(json::to_value(h).to_compact(), R"({"default":3,"even":null,"first":null})");
  expect_reads_as(R"({"default": 3})", h);
  expect_reads_as(R"({"default": 3, "first": null})", h);
  expect_reads_as("[3]", h);
  // Zero and the largest unsigned value both count as set parts; only null leaves one out.
  expect_reads_as(R"([null, 4294967295, 0])", HeaderSet{std::nullopt, 4294967295u, 0u});

  // The repeated key fails in text and content, while the tree keeps the 2. A part number must be
  // an integer: 1.0 is refused.
  const SourceCase cases[] = {
      {R"({"default": 1, "default": 2})", "duplicate field `default`", nullptr,
       R"({"default":2,"first":null,"even":null})"},
      {R"("none")", R"(invalid type: string "none", expected struct HeaderSet)"},
      {R"([1, 2, 3, 4])", "trailing characters", "invalid length 4, expected 3 elements in sequence",
       "invalid length 4, expected fewer elements in array"},
      {R"({"first": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"even": 1.0})", "invalid type: floating point `1.0`, expected u32"},
  };
  expect_outcomes<HeaderSet>(cases);
}

TEST(SectionSubRecordsJson, Columns) {
  const Columns plain;
  // An unknown key is skipped with its whole value, be it an object or nested arrays, and leaves
  // the defaults untouched.
  for (const char* text : {"{}", "[]", R"({"equalWidth": {"num": [1, 2]}})", R"({"equalWidth": [[], {}]})",
                           R"({"count": 1, "space": 36, "separator": false, "widths": []})"}) {
    expect_reads_as(text, plain);
  }
  // The single element is the count; spacing, separator and widths stay at their defaults.
  expect_reads_as("[2]", Columns{2, 36, false, {}});
  expect_reads_as(R"({"space": 10})", Columns{1, 10, false, {}});
  // Each entry of `widths` is a pair of numbers in a plain array, kept in the order given.
  expect_reads_as(R"({"widths": [[100, 10], [200, 0]]})", Columns{1, 36, false, {{100, 10}, {200, 0}}});
  expect_reads_as(R"([3, 0.5, true, [[1.5, -2]]])", Columns{3, 0.5f, true, {{1.5f, -2}}});
  EXPECT_EQ(json::to_compact(plain), R"({"count":1,"space":36.0,"separator":false,"widths":[]})");
  EXPECT_EQ(json::to_pretty(plain),
            "{\n  \"count\": 1,\n  \"space\": 36.0,\n  \"separator\": false,\n  \"widths\": []\n}");

  // Stored as given, the counts the geometry will not use included.
  for (uint32_t count : {0u, 60u}) {
    // Neither reader nor writer limits these: a count of 0 or 60, a negative space and a list of
    // widths shorter than the count all come back unchanged.
    const Columns c{count, -5, true, {{100, 10}}};
    expect_reads_as(json::to_compact(c), c);
    auto back = json::from_value<Columns>(json::to_value(c));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, c);
  }

  // A record in array form may be short, but a width pair may not: `[100]` is refused instead of
  // being filled up. A flat `[100, 10]` fails at its first number, which stands where a pair
  // belongs.
  const SourceCase cases[] = {
      {"[1, 36, false, [], 5]", "trailing characters", "invalid length 5, expected 4 elements in sequence",
       "invalid length 5, expected fewer elements in array"},
      {R"({"count": 2.0})", "invalid type: floating point `2.0`, expected u32"},
      {R"({"count": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"count": null})", "invalid type: null, expected u32"},
      {R"({"space": null})", "invalid type: null, expected f32"},
      {R"({"separator": null})", "invalid type: null, expected a boolean"},
      {R"({"widths": null})", "invalid type: null, expected a sequence"},
      {R"({"widths": [[100]]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"widths": [[100, 10, 5]]})", "trailing characters", "invalid length 3, expected 2 elements in sequence",
       "invalid length 3, expected fewer elements in array"},
      {R"({"widths": [100, 10]})", "invalid type: integer `100`, expected a tuple of size 2"},
      {R"({"widths": [[100, null]]})", "invalid type: null, expected f32"},
      {R"({"count": 1, "count": 2})", "duplicate field `count`", nullptr,
       R"({"count":2,"space":36.0,"separator":false,"widths":[]})"},
      {"null", "invalid type: null, expected struct Columns"},
  };
  expect_outcomes<Columns>(cases);
}

TEST(SectionSubRecordsJson, LineNumbering) {
  // Only the counting step is given; the defaults add a start of 1, a distance of 0 and a restart
  // on each page.
  expect_reads_as(R"({"countBy": 5})", LineNumbering{5, 1, 0, LineNumberRestart::Page});
  expect_reads_as("{}", LineNumbering{});
  // The array order is step, start, distance, restart. A start of 0 is kept as given.
  expect_reads_as(R"([2, 0, 7.5, "continuous"])", LineNumbering{2, 0, 7.5f, LineNumberRestart::Continuous});
  const LineNumbering every{10, 5, 18.5f, LineNumberRestart::Section};
  EXPECT_EQ(json::to_compact(every), R"({"countBy":10,"start":5,"distance":18.5,"restart":"section"})");
  EXPECT_EQ(json::to_value(every).to_compact(), R"({"countBy":10,"distance":18.5,"restart":"section","start":5})");
  expect_reads_as(json::to_compact(every), every);

  // Inside a section the object has to turn the unset field into a record, with the same defaults
  // filled in.
  expect_reads_as(R"({"lineNumbers": {"countBy": 5}})", section([](SectionProps& s) {
                    s.line_numbers = LineNumbering{5, 1, 0, LineNumberRestart::Page};
                  }));
  // Null leaves line numbering unset, which makes the section equal to the default one.
  expect_reads_as(R"({"lineNumbers": null})", SectionProps{});

  // A null `restart` is refused because the field is not optional. Text reports only that it
  // expected a value, while the other two sources name the null.
  const SourceCase cases[] = {
      {R"({"restart": "newPage"})", "unknown variant `newPage`, expected one of `page`, `section`, `continuous`"},
      {R"({"restart": null})", "expected value", "invalid type: null, expected string or map",
       "invalid type: null, expected string or map"},
      {R"({"countBy": null})", "invalid type: null, expected u32"},
      {"[1, 1, 0, \"page\", 1]", "trailing characters", "invalid length 5, expected 4 elements in sequence",
       "invalid length 5, expected fewer elements in array"},
      {"true", "invalid type: boolean `true`, expected struct LineNumbering"},
  };
  expect_outcomes<LineNumbering>(cases);
}

TEST(SectionSubRecordsJson, DocGrid) {
  // An empty object gives type Default, a pitch of 18 and a character space of 0; the empty array
  // must give the same.
  expect_reads_as("{}", DocGrid{DocGridType::Default, 18, 0});
  expect_reads_as("[]", DocGrid{});
  expect_reads_as(R"({"charSpace": -4096})", DocGrid{DocGridType::Default, 18, -4096});
  // The pitch is a float, so 1e3 is accepted as 1000. The character space reaches the largest
  // signed 32-bit number here and the lowest in the next check.
  expect_reads_as(R"(["snapToChars", 1e3, 2147483647])", DocGrid{DocGridType::SnapToChars, 1000, 2147483647});
  expect_reads_as(R"({"charSpace": -2147483648})", DocGrid{DocGridType::Default, 18, -2147483647 - 1});
  const DocGrid g{DocGridType::LinesAndChars, 15.6f, -4096};
  EXPECT_EQ(json::to_compact(g), R"({"type":"linesAndChars","linePitch":15.6,"charSpace":-4096})");
  expect_reads_as(json::to_compact(g), g);

  // An empty object switches on a grid with default values; the null below leaves the section
  // without one.
  expect_reads_as(R"({"docGrid": {}})", section([](SectionProps& s) { s.doc_grid = DocGrid{}; }));
  expect_reads_as(R"({"docGrid": null})", SectionProps{});

  // 2147483648 is one above the signed range and is called an invalid value, while -0.5 has the
  // wrong type altogether.
  const SourceCase cases[] = {
      {R"({"charSpace": 2147483648})", "invalid value: integer `2147483648`, expected i32"},
      {R"({"charSpace": -0.5})", "invalid type: floating point `-0.5`, expected i32"},
      {R"({"type": "none"})",
       "unknown variant `none`, expected one of `default`, `lines`, `linesAndChars`, `snapToChars`"},
      {R"({"linePitch": null})", "invalid type: null, expected f32"},
      {R"(["lines", 18, 0, 0])", "trailing characters", "invalid length 4, expected 3 elements in sequence",
       "invalid length 4, expected fewer elements in array"},
  };
  expect_outcomes<DocGrid>(cases);
}

TEST(SectionSubRecordsJson, NoteProps) {
  NoteProps fmt_only;
  fmt_only.num_fmt = NumFormat::UpperRoman;
  // Only options that are set get a key, so a record with none is written as `{}`.
  EXPECT_EQ(json::to_compact(fmt_only), R"({"numFmt":"upperRoman"})");
  EXPECT_EQ(json::to_compact(NoteProps{}), "{}");
  // A null option equals a missing one, so this reads as the empty record.
  expect_reads_as(R"({"numStart": null, "pos": null})", NoteProps{});
  // The number format is the second place of the array; the null before it holds the place of
  // `pos` without setting it.
  expect_reads_as(R"([null, "upperRoman"])", fmt_only);

  // A repeated key is refused in text even if its first value was null. The tree keeps the later
  // `docEnd`.
  const SourceCase cases[] = {
      {R"({"pos": null, "pos": "docEnd"})", "duplicate field `pos`", nullptr, R"({"pos":"docEnd"})"},
      {R"({"pos": "bottom"})",
       "unknown variant `bottom`, expected one of `pageBottom`, `beneathText`, `sectEnd`, `docEnd`"},
      {R"({"numRestart": "eachSection"})",
       "unknown variant `eachSection`, expected one of `continuous`, `eachSect`, `eachPage`"},
      {R"({"numStart": -1})", "invalid value: integer `-1`, expected u32"},
      {"[null, null, null, null, null]", "trailing characters", "invalid length 5, expected 4 elements in sequence",
       "invalid length 5, expected fewer elements in array"},
  };
  expect_outcomes<NoteProps>(cases);

  // Inside a section: repeated in a document file, last kept in parameters.
  const std::string last_kept =
      DEFAULT_SECTION.substr(0, DEFAULT_SECTION.size() - 1) + R"(,"footnotePr":{"pos":"docEnd"}})";
  // The second row gives no outcome for the value tree, so it is not run with the first in the
  // loop but checked by the statements after it.
  const SourceCase in_section[] = {
      {R"({"footnotePr": {"pos": null, "pos": "docEnd"}})", "duplicate field `pos`", nullptr, last_kept.c_str()},
      {R"({"headers": {"default": 1, "default": 2}})", "duplicate field `default`", nullptr, nullptr},
  };
  for (source_cases::Source s : ALL_SOURCES) {
    EXPECT_EQ(source_cases::outcome<SectionProps>(s, in_section[0].input), in_section[0].expected(s)) << source_name(s);
  }
  // Reads from the value tree only. The parse keeps the later `default`, so the header part is 2
  // and the section is accepted.
  auto params = json::from_value<SectionProps>(*json::parse(in_section[1].input));
  ASSERT_TRUE(params) << params.error().to_string();
  EXPECT_EQ(params->headers.default_, 2u);
  // The two other sources must still refuse the same input, and with the same message.
  for (source_cases::Source s : {source_cases::Source::Text, source_cases::Source::Content}) {
    EXPECT_EQ(source_cases::outcome<SectionProps>(s, in_section[1].input), "duplicate field `default`");
  }
}

TEST(SectionSubRecordsJson, EnumerationNames) {
  // The index serves both the name table and the enumeration, so names have to stand in the order
  // of the enumerators, starting at 0. Inserting a value in the middle of only one of them fails
  // here.
  for (size_t k = 0; k < SECTION_START_NAMES.size(); ++k) {
    const std::string quoted = "\"" + std::string(SECTION_START_NAMES[k]) + "\"";
    expect_reads_as(quoted, static_cast<SectionStart>(k));
    // A variant without data may also be given as an object with its name as the key and null as
    // the value; it is still written as the bare string.
    expect_reads_as("{" + quoted + ": null}", static_cast<SectionStart>(k));
    EXPECT_EQ(json::to_compact(static_cast<SectionStart>(k)), quoted);
  }
  // The same tie between table order and enumerator holds for this and the next enumeration.
  for (size_t k = 0; k < LINE_NUMBER_RESTART_NAMES.size(); ++k) {
    const std::string quoted = "\"" + std::string(LINE_NUMBER_RESTART_NAMES[k]) + "\"";
    expect_reads_as(quoted, static_cast<LineNumberRestart>(k));
    EXPECT_EQ(json::to_compact(static_cast<LineNumberRestart>(k)), quoted);
  }
  for (size_t k = 0; k < DOC_GRID_TYPE_NAMES.size(); ++k) {
    const std::string quoted = "\"" + std::string(DOC_GRID_TYPE_NAMES[k]) + "\"";
    expect_reads_as(quoted, static_cast<DocGridType>(k));
    EXPECT_EQ(json::to_compact(static_cast<DocGridType>(k)), quoted);
  }
  // Checks the enumeration by itself, outside a section: a name in the wrong case, a number in
  // place of a name, and a name given a value although it takes none.
  const SourceCase cases[] = {
      {R"("EvenPage")",
       "unknown variant `EvenPage`, expected one of `nextPage`, `continuous`, `evenPage`, `oddPage`, `nextColumn`"},
      {"2", "expected value", "invalid type: integer `2`, expected string or map",
       "invalid type: integer `2`, expected string or map"},
      {R"({"evenPage": 1})", "invalid type: integer `1`, expected unit"},
  };
  expect_outcomes<SectionStart>(cases);
}

}  // namespace
}  // namespace brivel::doc
