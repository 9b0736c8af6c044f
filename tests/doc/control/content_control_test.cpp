// Content-control records: making a control of each kind, equality and
// copies, and the JSON of controls, list items, wraps and kinds from every
// source.
#include "doc/control/content_control.h"
#include "doc/control/control_wrap.h"
#include "doc/object/inline_object.h"
#include "doc/block/block.h"

#include "json_sources.h"
#include "round_trip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brivel::doc {
namespace {

using source_cases::SourceCase;

// One control of each kind with every setting away from its default.
std::vector<ControlKind> every_kind() {
  // The order counts: the test of `make` pairs these entries by index with its table of expected
  // texts, and the key-order check takes entry 2 as the check box. The second check character,
  // U+1F5F7, lies above U+FFFF, so the round trips also cover a character of four UTF-8 bytes. One
  // list item has an empty display and another an empty value, so both must survive reading and
  // writing.
  return {
      ControlKind::RichText{},
      ControlKind::Text{true},
      ControlKind::CheckBox{true, U'\u2714', "Segoe UI Symbol", U'\U0001F5F7', "Symbola"},
      ControlKind::ComboBox{{{"One", "1"}, {"", "empty display"}}, "1"},
      ControlKind::DropDown{{{"A", ""}}, "A"},
      ControlKind::Date{"2024-02-29T00:00:00Z", "d MMMM yyyy", "pl-PL", "gregorian", "dateTime"},
      ControlKind::Picture{},
      ControlKind::Gallery{true, "Cover Pages", "Built-In", true},
      ControlKind::RepeatingSection{"Rows", true},
      ControlKind::RepeatingSectionItem{},
  };
}

// Builds on `make` and then sets the other fields, so that all thirteen keys are written. The id,
// `rpr_xml`, `extra` and `end_pr_xml` are left out of the JSON when unset or empty, and need a
// value here to be covered. The placeholder text is not set, so it stays as `make` chose it: "Type
// here." for text, empty for a check box.
ContentControl full_control(ControlKind kind) {
  ContentControl c = ContentControl::make(std::move(kind));
  c.id = -42;
  // The quotes inside the tag force the writer to escape: the JSON holds `client \"name\"`.
  c.tag = "client \"name\"";
  c.title = "Client";
  c.lock = ControlLock::SdtContentLocked;
  c.placeholder = "DefaultPlaceholder_1";
  c.showing_placeholder = true;
  c.temporary = true;
  c.block = true;
  c.rpr_xml = "<w:rPr><w:b/></w:rPr>";
  // The two entries must differ, because the equality test swaps them and expects an unequal
  // control.
  c.extra = {"<w:dataBinding w:xpath=\"/a\"/>", "<w15:color w:val=\"FF0000\"/>"};
  c.end_pr_xml = "<w:sdtEndPr/>";
  return c;
}

TEST(ContentControlRecord, MakeGivesEachKindItsPlaceholderText) {
  // Matched by index with `every_kind()`: entry 2, the check box, has no text, entries 3 and 4 are
  // the two lists, entry 5 is the date. The loop runs to the number of kinds, so a kind added
  // there needs its text at the same place here.
  const char* expected[] = {"Type here.",      "Type here.", "", "Pick an option.", "Pick an option.",
                            "Pick a date.",    "",           "Type here.", "", ""};
  std::vector<ControlKind> kinds = every_kind();
  for (size_t k = 0; k < kinds.size(); ++k) {
    ContentControl c = ContentControl::make(kinds[k]);
    EXPECT_EQ(c.placeholder_text, expected[k]) << kinds[k].name();
    // `make` fills in the text but leaves the flag off; whoever wants the placeholder shown has to
    // set it.
    EXPECT_FALSE(c.showing_placeholder) << kinds[k].name();
    EXPECT_EQ(c.kind, kinds[k]);
    // Everything else as in the default control.
    ContentControl rest = c;
    // Clears the two fields that `make` is meant to set and compares the rest as a whole. A field
    // that `make` changed by accident would show up here without being named, as long as equality
    // covers it.
    rest.placeholder_text.clear();
    rest.kind = ControlKind{};
    EXPECT_EQ(rest, ContentControl{}) << kinds[k].name();
  }
  // The default control and a new rich-text control differ only in the text.
  ContentControl made = ContentControl::make(ControlKind{});
  // `ControlKind{}` is rich text, so `made` carries "Type here." while a control built directly
  // has an empty text.
  EXPECT_NE(made, ContentControl{});
  made.placeholder_text.clear();
  EXPECT_EQ(made, ContentControl{});
}

// The variants of `base` differ from it in one respect apiece, so a failing line points at the
// comparison that was lost.
TEST(ContentControlRecord, EqualityComparesEveryField) {
  const ContentControl base = full_control(ControlKind::ComboBox{{{"a", "1"}, {"b", "2"}}, "1"});
  ContentControl no_id = base;
  // An absent id and an id of 0 are different states. Comparing these two variants with each other
  // would catch an equality that treats a missing id as 0.
  no_id.id.reset();
  ContentControl id_zero = base;
  id_zero.id = 0;
  ContentControl extra_swapped = base;
  std::swap(extra_swapped.extra[0], extra_swapped.extra[1]);
  ContentControl items_swapped = base;
  // Has to be a reference: with a copy of the list the swap would leave `items_swapped` equal to
  // `base`.
  auto& items = items_swapped.kind.as<ControlKind::ComboBox>()->items;
  std::swap(items[0], items[1]);
  ContentControl drop_down = base;
  // Same items and same last value as the combo box in `base`, so the type of the kind is all that
  // tells the two apart.
  drop_down.kind = ControlKind::DropDown{{{"a", "1"}, {"b", "2"}}, "1"};
  // The check box gets its own pair to compare. Against `base` it would differ by its kind
  // already, and a missed `unchecked_char` would go unnoticed.
  ContentControl other_char = full_control(ControlKind::CheckBox{});
  other_char.kind.as<ControlKind::CheckBox>()->unchecked_char = U'x';

  EXPECT_EQ(base, ContentControl(base));
  EXPECT_NE(no_id, id_zero);
  EXPECT_NE(base, extra_swapped);
  EXPECT_NE(base, items_swapped);
  EXPECT_NE(base, drop_down);
  EXPECT_NE(full_control(ControlKind::CheckBox{}), other_char);

  // A copy shares nothing with its source.
  ContentControl copy = base;
  copy.extra.push_back("x");
  // Changes a value deep inside the kind as well as the outer `extra` list, since a copy could
  // separate the one and still share the other.
  copy.kind.as<ControlKind::ComboBox>()->items[0].display = "changed";
  EXPECT_EQ(base.extra.size(), 2u);
  EXPECT_EQ(base.kind.as<ControlKind::ComboBox>()->items[0].display, "a");

  ControlWrap wrap;
  EXPECT_TRUE(wrap.is_empty());
  // A count of closes is enough to make a wrap non-empty, even with no control opened.
  wrap.close = 1;
  EXPECT_FALSE(wrap.is_empty());
}

TEST(ContentControlJson, DefaultControlWritesNineKeys) {
  // Thirteen fields less the four that are left out when unset or empty (`id`, `rprXml`, `extra`,
  // `endPrXml`) give the nine keys.
  EXPECT_EQ(json::to_compact(ContentControl{}),
            R"({"tag":"","title":"","lock":"unlocked","placeholder":"","showingPlaceholder":false,)"
            R"("temporary":false,"kind":{"type":"richText"},"placeholderText":"","block":false})");
  // The value tree must leave out the same four keys as the text writer. The size is compared
  // because the tree sorts its keys and its text would not match the one above.
  EXPECT_EQ(json::to_value(ContentControl{}).as_object()->size(), 9u);

  // An empty control object inside a controlStart reads as the default.
  auto start = json::from_text<InlineObject>(R"({"type": "controlStart", "control": {}})");
  ASSERT_TRUE(start) << start.error().to_string();
  // Reading starts from the default control and not from `make`: the kind is rich text, yet the
  // placeholder text stays empty.
  EXPECT_EQ(*start->as<obj::ControlStart>()->control, ContentControl{});
  EXPECT_EQ(json::to_compact(*start),
            R"({"type":"controlStart","control":{"tag":"","title":"","lock":"unlocked","placeholder":"",)"
            R"("showingPlaceholder":false,"temporary":false,"kind":{"type":"richText"},"placeholderText":"",)"
            R"("block":false}})");
  EXPECT_EQ(json::to_compact(InlineObject(obj::ControlEnd{})), R"({"type":"controlEnd"})");
}

TEST(ContentControlJson, EveryKindWithEveryFieldRoundTrips) {
  for (const ControlKind& kind : every_kind()) {
    ContentControl c = full_control(kind);
    std::string pretty = json::to_pretty(c);
    std::string compact = json::to_compact(c);
    test_support::expect_round_trip(pretty, compact, c);
    // Goes through the value tree without any text. Its keys are sorted, so a check box has
    // `checked` ahead of `type`, and the reader must cope with settings that come before the tag.
    EXPECT_EQ(json::from_value<ContentControl>(json::to_value(c)).value(), c) << compact;
    // The kind alone, too.
    test_support::expect_round_trip(json::to_pretty(kind), json::to_compact(kind), kind);
  }
  // Keys in the written order, with the kind's keys after its tag.
  EXPECT_EQ(json::to_compact(full_control(every_kind()[2])),
            R"({"id":-42,"tag":"client \"name\"","title":"Client","lock":"sdtContentLocked",)"
            R"("placeholder":"DefaultPlaceholder_1","showingPlaceholder":true,"temporary":true,)"
            R"("kind":{"type":"checkBox","checked":true,"checkedChar":"✔","checkedFont":"Segoe UI Symbol",)"
            R"("uncheckedChar":"🗷","uncheckedFont":"Symbola"},"placeholderText":"","block":true,)"
            R"("rprXml":"<w:rPr><w:b/></w:rPr>","extra":["<w:dataBinding w:xpath=\"/a\"/>",)"
            R"("<w15:color w:val=\"FF0000\"/>"],"endPrXml":"<w:sdtEndPr/>"})");
  // A value tree keeps its keys sorted, the tag among them.
  EXPECT_EQ(json::to_value(ControlKind(ControlKind::RepeatingSection{"x", false})).to_compact(),
            R"({"noInsertDelete":false,"title":"x","type":"repeatingSection"})");
}

// What a control with nothing set is written as. An empty object and a null id both have to come
// out as this text, so a change to the defaults or the key order must be made here too.
constexpr const char* DEFAULT_CONTROL =
    R"({"tag":"","title":"","lock":"unlocked","placeholder":"","showingPlaceholder":false,"temporary":false,)"
    R"("kind":{"type":"richText"},"placeholderText":"","block":false})";

// A row holds the input and then the outcome, which is either the compact JSON of what was read or
// the error message. Further strings give the outcome where sources differ: for a repeated `tag`,
// one source keeps the last value, `b`, instead of failing.
TEST(ContentControlJson, ReadingControlsListItemsAndWraps) {
  // Kept in a named string because a row below stores its `c_str()`; the string must outlive the
  // call that checks the rows.
  const std::string lock_names =
      "unknown variant `locked`, expected one of `unlocked`, `sdtLocked`, `contentLocked`, `sdtContentLocked`";
  // Unknown keys are skipped, and empty `extra`, `rprXml` and `endPrXml` are read but not written
  // again, while id 0 is kept. Null is accepted for the id and refused for the tag. The lowest
  // 64-bit id is read, and 9223372036854775808, one above the highest, fails. The array form makes
  // the field order part of the format: `["x"]` fails because the first place is the id, and a
  // fourteenth value is refused.
  const SourceCase controls[] = {
      {"{}", DEFAULT_CONTROL},
      {R"({"id": null})", DEFAULT_CONTROL},
      {R"({"id": 0, "extra": [], "rprXml": "", "endPrXml": "", "other": {"x": [1]}})",
       R"({"id":0,"tag":"","title":"","lock":"unlocked","placeholder":"","showingPlaceholder":false,)"
       R"("temporary":false,"kind":{"type":"richText"},"placeholderText":"","block":false})"},
      {R"({"id": -9223372036854775808, "lock": "contentLocked"})",
       R"({"id":-9223372036854775808,"tag":"","title":"","lock":"contentLocked","placeholder":"",)"
       R"("showingPlaceholder":false,"temporary":false,"kind":{"type":"richText"},"placeholderText":"","block":false})"},
      // The lock's one-member object form, with null or an empty object.
      {R"({"lock": {"sdtLocked": null}, "tag": "t"})",
       R"({"tag":"t","title":"","lock":"sdtLocked","placeholder":"","showingPlaceholder":false,"temporary":false,)"
       R"("kind":{"type":"richText"},"placeholderText":"","block":false})"},
      {R"({"lock": {"sdtLocked": {}}})",
       R"({"tag":"","title":"","lock":"sdtLocked","placeholder":"","showingPlaceholder":false,"temporary":false,)"
       R"("kind":{"type":"richText"},"placeholderText":"","block":false})"},
      {R"({"lock": "locked"})", lock_names.c_str()},
      {R"({"lock": "SdtLocked"})",
       "unknown variant `SdtLocked`, expected one of `unlocked`, `sdtLocked`, `contentLocked`, `sdtContentLocked`"},
      {R"({"id": 9223372036854775808})", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"id": 1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"tag": null})", "invalid type: null, expected a string"},
      {R"({"block": "yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"extra": ["a", 1]})", "invalid type: integer `1`, expected a string"},
      {R"({"extra": "a"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"tag": "a", "tag": "b"})", "duplicate field `tag`",
       nullptr,
       R"({"tag":"b","title":"","lock":"unlocked","placeholder":"","showingPlaceholder":false,"temporary":false,)"
       R"("kind":{"type":"richText"},"placeholderText":"","block":false})"},
      {R"({"kind": {"type": "dropDown"}})", "missing field `items`"},
      {"true", "invalid type: boolean `true`, expected struct ContentControl"},
      {"null", "invalid type: null, expected struct ContentControl"},
      // The array form: the thirteen values in order, missing ones default.
      {R"(["x"])", "invalid type: string \"x\", expected i64"},
      {R"([null, "t"])",
       R"({"tag":"t","title":"","lock":"unlocked","placeholder":"","showingPlaceholder":false,"temporary":false,)"
       R"("kind":{"type":"richText"},"placeholderText":"","block":false})"},
      {R"([7, "t", "T", "contentLocked", "p", true, true, ["text", true], "P", true, "<r/>", ["<e/>"], "<x/>"])",
       R"({"id":7,"tag":"t","title":"T","lock":"contentLocked","placeholder":"p","showingPlaceholder":true,)"
       R"("temporary":true,"kind":{"type":"text","multiLine":true},"placeholderText":"P","block":true,)"
       R"("rprXml":"<r/>","extra":["<e/>"],"endPrXml":"<x/>"})"},
      {R"([7, "t", "T", "contentLocked", "p", true, true, ["picture"], "P", true, "", [], "", 1])",
       "invalid length 14, expected 13 elements in sequence"},
  };
  source_cases::expect_outcomes<ContentControl>(controls);

  // Both keys may be absent, and a short array leaves the value empty. For an array that is too
  // long the message depends on the source, hence three wordings for one input.
  const SourceCase items[] = {
      {R"({"display": "A", "value": "a", "other": 1})", R"({"display":"A","value":"a"})"},
      {"{}", R"({"display":"","value":""})"},
      {R"(["A"])", R"({"display":"A","value":""})"},
      {R"(["A", "a", "x"])", "trailing characters", "invalid length 3, expected 2 elements in sequence",
       "invalid length 3, expected fewer elements in array"},
      {R"({"value": "a", "value": "b"})", "duplicate field `value`", nullptr, R"({"display":"","value":"b"})"},
      {"1", "invalid type: integer `1`, expected struct ListItem"},
  };
  source_cases::expect_outcomes<ListItem>(items);

  // Unlike the optional fields of a control, `open` and `close` are written even when empty or 0.
  // `close` is an unsigned 32-bit count: 4294967295 is read, while 4294967296 and -1 are refused.
  // Controls inside `open` are written with their defaults filled in.
  const SourceCase wraps[] = {
      {R"({"close": 2})", R"({"open":[],"close":2})"},
      {"[]", R"({"open":[],"close":0})"},
      {R"([[{"tag": "a", "block": true}], 4294967295])",
       R"({"open":[{"tag":"a","title":"","lock":"unlocked","placeholder":"","showingPlaceholder":false,)"
       R"("temporary":false,"kind":{"type":"richText"},"placeholderText":"","block":true}],"close":4294967295})"},
      {R"({"close": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"close": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"open": {}})", "invalid type: map, expected a sequence"},
      {"\"x\"", "invalid type: string \"x\", expected struct ControlWrap"},
  };
  source_cases::expect_outcomes<ControlWrap>(wraps);
}

TEST(ContentControlJson, CellsWriteTheirWrapOnlyWhenNotEmpty) {
  Cell cell = Cell::empty();
  // A null result means that the key is absent, not that an empty wrap was written.
  EXPECT_EQ(json::to_value(cell).get("controls"), nullptr);
  cell.controls.close = 1;
  // The two writers order the keys differently: the value tree sorts them, so `close` comes first,
  // while the text below has `open` first.
  EXPECT_EQ(json::to_value(cell).get("controls")->to_compact(), R"({"close":1,"open":[]})");
  EXPECT_NE(json::to_compact(cell).find(R"("controls":{"open":[],"close":1})"), std::string::npos);
  auto back = json::from_text<Cell>(json::to_compact(cell));
  ASSERT_TRUE(back) << back.error().to_string();
  // Compares the whole cell, so the wrap must come back and nothing else in the cell may change on
  // the way.
  EXPECT_EQ(*back, cell);
}

// The names stand in the order of their index, counted from 0: a `type` of 5 reads as `date` and 9
// as `repeatingSectionItem`. A new kind changes this list, and with it the bound in the message `0
// <= i < 10`.
constexpr const char* KIND_NAMES_LIST =
    "one of `richText`, `text`, `checkBox`, `comboBox`, `dropDown`, `date`, `picture`, `gallery`, "
    "`repeatingSection`, `repeatingSectionItem`";

TEST(ControlKindJson, WhatIsReadAndTheMessagesOfEveryFault) {
  // Two rows below point into this string, so it has to live until they have been checked.
  const std::string unknown = std::string("unknown variant `Text`, expected ") + KIND_NAMES_LIST;
  // The tag may be a name or an index and may follow the settings. Absent settings get defaults,
  // except a check box's `checkedChar` and the `items` of the two list kinds, which are required.
  // Array lengths in the messages leave the tag out: `["checkBox", true]` has length 1 of 5. A
  // character setting takes exactly one character, so an empty string, "ab" and a number all fail.
  // Where a repeated `multiLine` is not itself a fault, the later value 5 is the one read, and its
  // type is reported.
  const SourceCase cases[] = {
      // Accepted forms and the values of absent keys.
      {R"({"type": "richText", "multiLine": true})", R"({"type":"richText"})"},
      {R"({"type": "text"})", R"({"type":"text","multiLine":false})"},
      {R"({"multiLine": true, "type": "text"})", R"({"type":"text","multiLine":true})"},
      {R"({"type": "date"})", R"({"type":"date","fullDate":"","format":"","lid":"","calendar":"","storeAs":""})"},
      {R"({"type": "comboBox", "items": []})", R"({"type":"comboBox","items":[],"lastValue":""})"},
      {R"({"type": "gallery", "title": "x", "list": true})",
       R"({"type":"gallery","list":true,"gallery":"","category":"","unique":false})"},
      {R"({"type": "repeatingSection"})", R"({"type":"repeatingSection","title":"","noInsertDelete":false})"},
      {R"({"type": 5})", R"({"type":"date","fullDate":"","format":"","lid":"","calendar":"","storeAs":""})"},
      {R"({"type": 9})", R"({"type":"repeatingSectionItem"})"},
      {R"(["text", true])", R"({"type":"text","multiLine":true})"},
      {R"(["text"])", R"({"type":"text","multiLine":false})"},
      {R"(["picture"])", R"({"type":"picture"})"},
      {R"([3, [["A", "a"]], "a"])", R"({"type":"comboBox","items":[{"display":"A","value":"a"}],"lastValue":"a"})"},
      {R"({"type": "checkBox", "checked": true, "checkedChar": "😀", "checkedFont": "", "uncheckedChar": "o",)"
       R"( "uncheckedFont": "F"})",
       R"({"type":"checkBox","checked":true,"checkedChar":"😀","checkedFont":"","uncheckedChar":"o",)"
       R"("uncheckedFont":"F"})"},
      // The tag: missing, twice, unknown, out of range, of another type.
      {R"({"multiLine": true})", "missing field `type`"},
      {"[]", "missing field `type`"},
      {R"({"type": "text", "type": "text"})", "duplicate field `type`", nullptr, R"({"type":"text","multiLine":false})"},
      {R"({"type": "Text"})", unknown.c_str()},
      {R"({"type": 10})", "invalid value: integer `10`, expected variant index 0 <= i < 10"},
      {R"({"type": -1})", "invalid type: integer `-1`, expected variant identifier"},
      {R"({"type": true})", "invalid type: boolean `true`, expected variant identifier"},
      {R"({"type": null})", "invalid type: null, expected variant identifier"},
      {R"({"type": 1.0})", "invalid type: floating point `1.0`, expected variant identifier"},
      {R"({"type": ["text"]})", "invalid type: sequence, expected variant identifier"},
      {R"("text")", "invalid type: string \"text\", expected internally tagged enum ControlKind"},
      {"7", "invalid type: integer `7`, expected internally tagged enum ControlKind"},
      // A fault of the tag comes before any fault of the settings.
      {R"({"checked": 1, "type": "Text"})", unknown.c_str()},
      // Required keys, repeated keys, array lengths.
      {R"({"type": "checkBox", "checked": true})", "missing field `checkedChar`"},
      {R"({"type": "comboBox"})", "missing field `items`"},
      {R"({"type": "dropDown", "lastValue": "x"})", "missing field `items`"},
      {R"({"type": "text", "multiLine": true, "multiLine": 5})", "duplicate field `multiLine`", nullptr,
       "invalid type: integer `5`, expected a boolean"},
      {R"(["checkBox", true])", "invalid length 1, expected struct variant ControlKind::CheckBox with 5 elements"},
      {R"(["comboBox"])", "invalid length 0, expected struct variant ControlKind::ComboBox with 2 elements"},
      {R"(["dropDown"])", "invalid length 0, expected struct variant ControlKind::DropDown with 2 elements"},
      {R"(["text", true, false])", "invalid length 2, expected 1 element in sequence"},
      {R"(["picture", 1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["date", "", "", "", "", "", ""])", "invalid length 6, expected 5 elements in sequence"},
      // Values of the wrong type.
      {R"({"type": "text", "multiLine": "yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"type": "repeatingSection", "title": null})", "invalid type: null, expected a string"},
      {R"({"type": "date", "lid": 1045})", "invalid type: integer `1045`, expected a string"},
      {R"({"type": "comboBox", "items": {}})", "invalid type: map, expected a sequence"},
      {R"({"type": "comboBox", "items": [5]})", "invalid type: integer `5`, expected struct ListItem"},
      {R"(["checkBox", true, 10003, "", "o", ""])", "invalid type: integer `10003`, expected a character"},
      {R"(["checkBox", true, "ab", "", "o", ""])", "invalid value: string \"ab\", expected a character"},
      {R"(["checkBox", true, "", "", "o", ""])", "invalid value: string \"\", expected a character"},
  };
  source_cases::expect_outcomes<ControlKind>(cases);

  // The kind's faults fail the control that holds it, from every source.
  const SourceCase in_control[] = {
      {R"({"kind": {"type": 10}})", "invalid value: integer `10`, expected variant index 0 <= i < 10"},
      {R"({"kind": ["checkBox", true]})",
       "invalid length 1, expected struct variant ControlKind::CheckBox with 5 elements"},
      {R"({"kind": {"type": 1, "multiLine": true}, "tag": "t"})",
       R"({"tag":"t","title":"","lock":"unlocked","placeholder":"","showingPlaceholder":false,"temporary":false,)"
       R"("kind":{"type":"text","multiLine":true},"placeholderText":"","block":false})"},
  };
  // The last row also shows that an index is accepted but not written back: a `type` of 1 comes
  // out as `text`.
  source_cases::expect_outcomes<ContentControl>(in_control);
}

}  // namespace
}  // namespace brivel::doc
