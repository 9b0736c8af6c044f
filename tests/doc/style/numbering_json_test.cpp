// The JSON form of list definitions: what the writers put down and leave
// out, defaults of missing keys, null, the array form, override pairs,
// suffix names, repeated and foreign keys, from all three sources; a
// definition with every field set kept in files; the document's key.
#include "doc/style/numbering.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "doc/document/document.h"
#include "json/codec.h"
#include "json/value.h"
#include "json_sources.h"
#include "round_trip.h"
#include "test_support.h"

namespace brivel::doc {
namespace {

using source_cases::ALL_SOURCES;
using source_cases::expect_outcomes;
using source_cases::read_from;
using source_cases::source_name;
using source_cases::SourceCase;

// Runs one text through each source in ALL_SOURCES and compares the result with one expected
// value. T needs a reader, operator== and a writer, since a mismatch is printed through
// json::to_compact.
template <typename T>
void expect_reads_as(std::string_view text, const T& expected) {
  for (source_cases::Source s : ALL_SOURCES) {
    auto r = read_from<T>(s, text);
    // ASSERT_TRUE returns from this helper alone: the first source that refuses the text ends the
    // loop before *r is touched, but the calling test goes on to its next check.
    ASSERT_TRUE(r) << text << " from " << source_name(s) << ": " << r.error().to_string();
    EXPECT_EQ(*r, expected) << text << " from " << source_name(s) << ": " << json::to_compact(*r);
  }
}

// Compared byte for byte, so key order and number forms matter: a whole float such as 36 is
// written as 36.0. Two optional fields of Level, tab and restart_after, have no key here because
// they are unset. RefusedValues cuts this text by character position and relies on "start" coming
// first with a one-digit value.
const std::string DEFAULT_LEVEL =
    R"({"start":1,"format":"decimal","text":"%1.","align":"left","indent":36.0,"hanging":18.0,"suffix":"tab",)"
    R"("chr":{},"restart":true,"legal":false,"style":null})";

// ----------------------------------------------------------------- a definition with every field set

Numbering every_field() {
  Level heading;
  // Zero differs from the default start of 1, so a reader that dropped the key would be noticed.
  // The values in this function must match both numbering_full data files; change one and the
  // others have to follow.
  heading.start = 0;
  heading.format = NumFormat::UpperRoman;
  // Holds a non-ASCII dash, quotes that need escaping, a lone percent sign and spaces. The
  // whitespace test below depends on the spaces and the escaped quotes.
  heading.text = "Chapter %1 \u2014 \"%\"";
  heading.align = Align::Center;
  heading.indent = 12.5f;
  heading.hanging = -6.25f;
  heading.suffix = LevelSuffix::Space;
  heading.chr.font = "Cambria";
  heading.chr.bold = true;
  heading.chr.color = TextColor::of(Rgb{31, 56, 100});
  heading.tab = 54.5f;
  heading.style = "Heading1";

  Level section;
  // The largest uint32_t; one more is refused on reading.
  section.start = 4294967295u;
  section.format = NumFormat::DecimalZero;
  section.text = "%1.%2";
  section.align = Align::Right;
  // 0.1 has no exact binary form, unlike 12.5 or -6.25, so this field shows that the written
  // digits read back to the same float.
  section.indent = 0.1f;
  section.hanging = 0;
  section.suffix = LevelSuffix::Nothing;
  section.restart = false;
  section.restart_after = 2;
  section.legal = true;

  // 0xF0B7 is a private use code point, so its shape depends on the font; the font that
  // bullet_level chose is replaced on the next line.
  Level bullet = bullet_level(3, 0xF0B7);
  bullet.chr.font = "Symbol";

  Numbering n;
  n.abstracts = {AbstractNum{7, "Headings", {heading, section}}, AbstractNum{4294967295u, std::nullopt, {}}};
  // 255 and 4294967295 are the upper ends of the level and start types. Override 3 stands before 0
  // so that sorting on the way through would show, and the second num names abstract 99, which is
  // not in the list: references are kept as they are.
  n.nums = {Num{1, 7, {{0, 5}, {8, 0}, {255, 4294967295u}}, {{3, bullet}, {0, Level()}}},
            Num{4294967295u, 99, {}, {}}};
  return n;
}

TEST(NumberingFixture, EveryFieldReadsAndWritesBackByteForByte) {
  const std::string pretty = test_support::read_data_text("style/data/numbering_full.json");
  const std::string compact = test_support::read_data_text("style/data/numbering_full.compact.json");
  ASSERT_FALSE(pretty.empty());
  ASSERT_FALSE(compact.empty());
  test_support::expect_round_trip(pretty, compact, every_field());
}

TEST(NumberingJson, CompactTextIsThePrettyTextWithoutWhitespace) {
  const Numbering n = every_field();
  const std::string pretty = json::to_pretty(n);
  std::string stripped;
  // Tells whether the scan is inside a JSON string. Spaces there are content, as in "Chapter %1",
  // and must stay; outside, spaces and newlines are layout and are dropped.
  bool in_string = false;
  for (size_t i = 0; i < pretty.size(); ++i) {
    const char c = pretty[i];
    if (in_string) {
      stripped += c;
      // An escaped character is copied together with its backslash. Otherwise the \" in the
      // heading text would look like the end of the string, and the spaces after it would be
      // treated the wrong way round.
      if (c == '\\') stripped += pretty[++i];
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
      stripped += c;
    } else if (c != ' ' && c != '\n') {
      stripped += c;
    }
  }
  EXPECT_EQ(json::to_compact(n), stripped);
  // The fingerprint writer appends to what is there.
  std::string fingerprint = "styles;";
  append_compact_json(fingerprint, n);
  EXPECT_EQ(fingerprint, "styles;" + stripped);
}

// ----------------------------------------------------------------- writing

TEST(NumberingJson, WhatIsWrittenAndLeftOut) {
  EXPECT_EQ(json::to_compact(Numbering()), R"({"abstracts":[],"nums":[]})");
  EXPECT_EQ(json::to_pretty(Numbering()), "{\n  \"abstracts\": [],\n  \"nums\": []\n}");
  EXPECT_EQ(json::to_compact(Level()), DEFAULT_LEVEL);
  // An unset name or style is written as null, while an unset tab or restartAfter and an empty
  // levelOverrides leave their key out altogether. An empty startOverrides is still written as [].
  EXPECT_EQ(json::to_compact(AbstractNum()), R"({"id":0,"name":null,"levels":[]})");
  EXPECT_EQ(json::to_compact(Num()), R"({"id":0,"abstractId":0,"startOverrides":[]})");

  Level after;
  // Once set, restartAfter takes its place between restart and legal instead of going to the end.
  after.restart_after = 2;
  EXPECT_EQ(json::to_compact(after),
            R"({"start":1,"format":"decimal","text":"%1.","align":"left","indent":36.0,"hanging":18.0,)"
            R"("suffix":"tab","chr":{},"restart":true,"restartAfter":2,"legal":false,"style":null})");
  Level tab;
  // The tab key also comes between restart and legal, and 72 is written as 72.0 because the field
  // is a float.
  tab.tab = 72;
  tab.style = "ListParagraph";
  EXPECT_EQ(json::to_compact(tab),
            R"({"start":1,"format":"decimal","text":"%1.","align":"left","indent":36.0,"hanging":18.0,)"
            R"("suffix":"tab","chr":{},"restart":true,"tab":72.0,"legal":false,"style":"ListParagraph"})");

  // A restarted nine-level list writes nine pairs.
  Numbering n;
  // add_list gives num 1 on abstract 0, and restart appends num 2 on the same abstract at nums[1].
  // Each of the nine levels starts at 1, hence the pairs [0,1] to [8,1].
  n.restart(n.add_list(ListKind::Number));
  EXPECT_EQ(json::to_compact(n.nums[1]),
            R"({"id":2,"abstractId":0,"startOverrides":[[0,1],[1,1],[2,1],[3,1],[4,1],[5,1],[6,1],[7,1],[8,1]]})");
  Num overridden{3, 0, {}, {{2, Level()}}};
  EXPECT_EQ(json::to_compact(overridden),
            R"({"id":3,"abstractId":0,"startOverrides":[],"levelOverrides":[[2,)" + DEFAULT_LEVEL + "]]}");
  // Pairs stand on their own lines like any array elements.
  EXPECT_EQ(json::to_pretty(Num{1, 0, {{0, 5}}, {}}),
            "{\n  \"id\": 1,\n  \"abstractId\": 0,\n  \"startOverrides\": [\n    [\n      0,\n      5\n    ]\n  ]\n}");

  // The value tree lists keys in byte order.
  EXPECT_EQ(json::to_value(overridden).to_compact().substr(0, 52),
            R"({"abstractId":0,"id":3,"levelOverrides":[[2,{"align")");
}

TEST(NumberingJson, NumbersWithoutAJsonFormStillReadBack) {
  constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float INF = std::numeric_limits<float>::infinity();
  Level l;
  l.indent = NaN;
  l.hanging = -INF;
  l.tab = INF;
  Level expected;
  // A null indent is refused on reading, so NaN has to be written as a number and comes back as 0.
  // Minus infinity comes back as the lowest finite float.
  expected.indent = 0;
  expected.hanging = -std::numeric_limits<float>::max();
  expected.tab.reset();  // null reads back unset
  expect_reads_as(json::to_compact(l), expected);
  expect_reads_as(json::to_pretty(l), expected);
  // Goes from value to tree and back with no text between, so the tree has to make the same
  // replacements itself.
  auto from_tree = json::from_value<Level>(json::to_value(l));
  ASSERT_TRUE(from_tree) << from_tree.error().to_string();
  EXPECT_EQ(*from_tree, expected);

  // Written as held: a negative zero keeps its sign.
  Level negative_zero;
  negative_zero.hanging = -0.0f;
  negative_zero.tab = -0.0f;
  const std::string text = json::to_compact(negative_zero);
  EXPECT_NE(text.find(R"("hanging":-0.0,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("tab":-0.0,)"), std::string::npos) << text;
  auto back = json::from_text<Level>(text);
  ASSERT_TRUE(back);
  // The sign bit is checked because -0.0 == 0.0 holds, and a plain comparison would miss a lost
  // sign.
  EXPECT_TRUE(std::signbit(back->hanging));
  EXPECT_TRUE(std::signbit(*back->tab));
}

// ----------------------------------------------------------------- reading

TEST(NumberingJson, MissingKeysTakeTheDefaults) {
  expect_reads_as("{}", Numbering());
  // A record may also be given as an array of its fields in order. Fields past the end of a short
  // array keep their defaults, so [] equals {}.
  expect_reads_as("[]", Numbering());
  expect_reads_as(R"({"nums": []})", Numbering());
  // One empty object in the list makes one default level, not an empty list.
  expect_reads_as(R"({"levels": [{}]})", AbstractNum{0, std::nullopt, {Level()}});
  expect_reads_as(R"({"id": 3, "name": null})", AbstractNum{3, std::nullopt, {}});
  expect_reads_as(R"({"abstractId": 4})", Num{0, 4, {}, {}});
  expect_reads_as("{}", Level());

  Level text_only;
  text_only.text = "(%1)";
  // The text contains )" and would end a plain raw string early, hence the x delimiter.
  expect_reads_as(R"x({"text": "(%1)"})x", text_only);
  Level array_form;
  array_form.start = 3;
  array_form.format = NumFormat::UpperRoman;
  // By position, 3 is the start and "upperRoman" the format; the other fields keep their defaults.
  expect_reads_as(R"([3, "upperRoman"])", array_form);
  // Null stands for unset in these optional fields. For start, indent, text and other plain fields
  // it is an error, as RefusedValues shows.
  expect_reads_as(R"({"style": null, "restartAfter": null, "tab": null})", Level());
  Level space;
  space.suffix = LevelSuffix::Space;
  expect_reads_as(R"({"suffix": "space"})", space);
  // A name without data may also be written as an object with that name as its one key and null as
  // the value.
  expect_reads_as(R"({"suffix": {"space": null}})", space);
  // Keys outside the table are skipped with their value; the order is free.
  expect_reads_as(R"({"comment": {"any": [1, {"x": null}]}, "suffix": "space", "start": 1})", space);
  expect_reads_as(R"({"nums": [{"startOverrides": [[0, 5]], "id": 2}], "x": 1})",
                  [] {
                    Numbering n;
                    n.nums = {Num{2, 0, {{0, 5}}, {}}};
                    return n;
                  }());
  // Records are taken as read: repeated ids, missing lists, deep overrides.
  Numbering odd;
  // Reading promises neither unique ids nor existing targets: both abstracts have id 1, and the
  // num points to a missing 9. Code that uses a Numbering has to cope with this.
  odd.abstracts = {AbstractNum{1, {}, {}}, AbstractNum{1, {}, {}}};
  odd.nums = {Num{0, 9, {{200, 0}}, {{17, Level()}}}};
  expect_reads_as(json::to_compact(odd), odd);
}

TEST(NumberingJson, RefusedValues) {
  const std::string suffix_names = "expected one of `tab`, `space`, `nothing`";
  const std::string bad_suffix = "unknown variant `Space`, " + suffix_names;
  // A case with several texts is one where the sources differ. Three items for a record of two
  // fields are trailing characters to one source and a wrong length to the others. Where a
  // repeated key is accepted, the last value stands, so id 1 followed by id 2 gives 2.
  const SourceCase numbering_cases[] = {
      {"null", "invalid type: null, expected struct Numbering"},
      {R"("lists")", R"(invalid type: string "lists", expected struct Numbering)"},
      {R"({"abstracts": null})", "invalid type: null, expected a sequence"},
      {R"({"abstracts": [5]})", "invalid type: integer `5`, expected struct AbstractNum"},
      {R"({"nums": [true]})", "invalid type: boolean `true`, expected struct Num"},
      {R"({"nums": [], "nums": []})", "duplicate field `nums`", nullptr, R"({"abstracts":[],"nums":[]})"},
      {R"([[], [], []])", "trailing characters", "invalid length 3, expected 2 elements in sequence",
       "invalid length 3, expected fewer elements in array"},
  };
  expect_outcomes<Numbering>(numbering_cases);

  // Unlike records, override pairs have no defaults: exactly two items are required. The limits
  // are tested one step outside, 256 and -1 for the level and 4294967296 for the start, and 1.5 is
  // refused rather than rounded.
  const SourceCase num_cases[] = {
      {R"({"startOverrides": [[0]]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"startOverrides": [[]]})", "invalid length 0, expected a tuple of size 2"},
      {R"({"startOverrides": [[0, 5, 6]]})", "trailing characters",
       "invalid length 3, expected 2 elements in sequence", "invalid length 3, expected fewer elements in array"},
      {R"({"startOverrides": [[256, 5]]})", "invalid value: integer `256`, expected u8"},
      {R"({"startOverrides": [[-1, 5]]})", "invalid value: integer `-1`, expected u8"},
      {R"({"startOverrides": [[0, 4294967296]]})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"startOverrides": [[0, 1.5]]})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"startOverrides": [{"0": 5}]})", R"(invalid type: map, expected a tuple of size 2)"},
      {R"({"startOverrides": null})", "invalid type: null, expected a sequence"},
      {R"({"levelOverrides": [[0, null]]})", "invalid type: null, expected struct Level"},
      {R"({"levelOverrides": [[0]]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"id": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"id": 1, "id": 2})", "duplicate field `id`", nullptr, R"({"id":2,"abstractId":0,"startOverrides":[]})"},
      {R"([1, 2, [], [], 5])", "trailing characters", "invalid length 5, expected 4 elements in sequence",
       "invalid length 5, expected fewer elements in array"},
  };
  expect_outcomes<Num>(num_cases);

  // The first nine characters are {"start": and the tenth is the 1, which is replaced by 2: the
  // text of a level whose second "start" won. The table takes c_str() pointers, so this string and
  // bad_suffix must stay alive until expect_outcomes returns.
  const std::string start_two = DEFAULT_LEVEL.substr(0, 9) + "2" + DEFAULT_LEVEL.substr(10);
  const SourceCase level_cases[] = {
      {R"({"suffix": "Space"})", bad_suffix.c_str()},
      {R"({"suffix": 1})", "expected value", "invalid type: integer `1`, expected string or map",
       "invalid type: integer `1`, expected string or map"},
      {R"({"suffix": null})", "expected value", "invalid type: null, expected string or map",
       "invalid type: null, expected string or map"},
      {R"({"start": 1, "start": 2})", "duplicate field `start`", nullptr,
       start_two.c_str()},
      {R"({"start": null})", "invalid type: null, expected u32"},
      {R"({"indent": null})", "invalid type: null, expected f32"},
      {R"({"chr": null})", "invalid type: null, expected struct CharProps"},
      {R"({"restart": null})", "invalid type: null, expected a boolean"},
      {R"({"legal": "yes"})", R"(invalid type: string "yes", expected a boolean)"},
      {R"({"restartAfter": 256})", "invalid value: integer `256`, expected u8"},
      {R"({"align": "middle"})",
       "unknown variant `middle`, expected one of `left`, `center`, `right`, `justify`, `distribute`"},
      {R"({"text": null})", "invalid type: null, expected a string"},
      {"3", "invalid type: integer `3`, expected struct Level"},
  };
  expect_outcomes<Level>(level_cases);

  auto bad_format = json::from_text<Level>(R"({"format": "Decimal"})");
  ASSERT_FALSE(bad_format);
  // Just the beginning is compared, so the rest of the list of format names can grow without
  // breaking this test.
  EXPECT_TRUE(bad_format.error().message().starts_with("unknown variant `Decimal`, expected one of `decimal`, "));

  // The text reader tells where.
  auto at = json::from_text<Numbering>("{\n  \"nums\": [\n    {\"id\": null}\n  ]\n}");
  ASSERT_FALSE(at);
  // Column 15 is the last letter of null: four spaces, then {"id": and a space fill columns 1 to
  // 11, and null takes 12 to 15.
  EXPECT_EQ(at.error().to_string(), "invalid type: null, expected u32 at line 3 column 15");
}

// ----------------------------------------------------------------- in the document file

TEST(NumberingJson, TheDocumentsNumbering) {
  Document doc;
  doc.numbering = every_field();
  const std::string text = write_document_file(doc);
  auto back = read_document_file(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(back->numbering, doc.numbering);
  // Writing what was read gives the same bytes, so saving an unchanged document does not alter it.
  EXPECT_EQ(write_document_file(*back), text);

  // "numbering": {} is an empty numbering, written back in full.
  auto empty = read_document_file(R"({"numbering": {}})");
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_EQ(empty->numbering, Numbering());
  // Searching for this block leaves the test independent of the other document keys. The comma at
  // its end does require some key to follow "numbering".
  EXPECT_NE(write_document_file(*empty).find("\n  \"numbering\": {\n    \"abstracts\": [],\n    \"nums\": []\n  },\n"),
            std::string::npos);
  // A missing key gives a new document's: no lists.
  auto missing = read_document_file("{}");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->numbering, Numbering());

  auto bad = read_document_file(R"({"numbering": {"nums": [{"levelOverrides": [[0, {"start": -2}]]}]}})");
  ASSERT_FALSE(bad);
  // The position is that of the innermost value, not of the enclosing list: column 60 is the 2 of
  // -2.
  EXPECT_EQ(bad.error().to_string(), "invalid value: integer `-2`, expected u32 at line 1 column 60");
}

}  // namespace
}  // namespace brivel::doc
