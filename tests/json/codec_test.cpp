// The record codec over a small synthetic family of records: field tables,
// the three reading sources with their distinct messages, tagged unions.
#include "json/codec.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace fixture {

enum class Shade { Light, Dark, Mixed };
// Matched to Shade by position: Mixed is third and is written as "mixed". A new enumerator needs
// its name at the same place.
constexpr std::array<std::string_view, 3> SHADE_NAMES = {"light", "dark", "mixed"};

// Every member is optional, so both {} and [] read as a valid Inner. A struct cannot hold itself
// by value, which is why `old` goes through a Box. The round trip compares separately built
// records, so equality has to reach into the boxed ones.
struct Inner {
  std::optional<std::string> font;
  std::optional<float> size;
  std::optional<bool> bold;
  std::optional<uint32_t> ins;
  std::optional<brivel::Box<Inner>> old;
  friend bool operator==(const Inner&, const Inner&) = default;
};

// Holds one member for each way a field can behave when it is absent or unset; the flags in
// OUTER_FIELDS pick the behaviour.
struct Outer {
  std::string name;                      // required
  uint32_t count = 0;                    // required
  std::vector<Inner> items;              // defaulted
  Shade shade = Shade::Light;            // defaulted
  std::optional<std::string> note;       // written as null when unset
  std::optional<brivel::json::Content> extra;  // kept as read
  friend bool operator==(const Outer&, const Outer&) = default;
};

struct Para {
  std::string text;
  friend bool operator==(const Para&, const Para&) = default;
};
struct Table {
  std::vector<std::vector<std::string>> rows;
  friend bool operator==(const Table&, const Table&) = default;
};
// The order of the alternatives is part of the format: index() picks the tag from BLOCK_KINDS, and
// the reader maps 0 to Para and 1 to Table.
struct Block {
  std::variant<Para, Table> v;
  friend bool operator==(const Block&, const Block&) = default;
};

}  // namespace fixture

// Declared ahead of the field tables, whose members use these types, as Outer::items does Inner.
// The IMPL macros further down tie each record to its RecordDesc. Block is absent because its
// Codec is written by hand.
BRIVEL_JSON_ENUM(fixture::Shade, fixture::SHADE_NAMES, "enum Shade")
BRIVEL_JSON_RECORD(fixture::Inner)
BRIVEL_JSON_RECORD(fixture::Outer)
BRIVEL_JSON_RECORD(fixture::Para)
BRIVEL_JSON_RECORD(fixture::Table)

namespace fixture {
using namespace brivel::json;
// The order here is the order members are written in, and also their position in the array form:
// [null, null, true] sets `bold`, the third entry.
const FieldDesc INNER_FIELDS[] = {
    field<&Inner::font>("font"), field<&Inner::size>("size"), field<&Inner::bold>("bold"),
    field<&Inner::ins>("ins"),   field<&Inner::old>("old"),
};
// Both strings end up in error messages: the first when the input is no record at all, the second
// when an array is too short. The count in the second is typed by hand, so change it along with
// the table.
const RecordDesc INNER{"struct Inner", "struct Inner with 5 elements", INNER_FIELDS};

// `name` and `count` have no flag and are not optional, so leaving them out is an error.
// FIELD_DEFAULT lets `items` and `shade` keep their initial values when missing. An unset optional
// is normally left out of the output; the flag on `note` writes null instead.
const FieldDesc OUTER_FIELDS[] = {
    field<&Outer::name>("name"),
    field<&Outer::count>("count"),
    field<&Outer::items>("items", FIELD_DEFAULT),
    field<&Outer::shade>("shade", FIELD_DEFAULT),
    field<&Outer::note>("note", FIELD_NULL_WHEN_UNSET),
    field<&Outer::extra>("extra"),
};
const RecordDesc OUTER{"struct Outer", "struct Outer with 6 elements", OUTER_FIELDS};

const FieldDesc PARA_FIELDS[] = {field<&Para::text>("text")};
const RecordDesc PARA{"struct Para", "struct Para with 1 element", PARA_FIELDS};
const FieldDesc TABLE_FIELDS[] = {field<&Table::rows>("rows", FIELD_DEFAULT)};
const RecordDesc TABLE{"struct Table", "struct Table with 1 element", TABLE_FIELDS};
}  // namespace fixture

BRIVEL_JSON_RECORD_IMPL(fixture::Inner, fixture::INNER)
BRIVEL_JSON_RECORD_IMPL(fixture::Outer, fixture::OUTER)
BRIVEL_JSON_RECORD_IMPL(fixture::Para, fixture::PARA)
BRIVEL_JSON_RECORD_IMPL(fixture::Table, fixture::TABLE)

// An internally tagged union: {"kind": "para", ...the record's members}.
namespace fixture {
// Same order as the alternatives of Block::v. Buffered content may also give the position itself
// as the tag, so reordering changes what such input means.
constexpr std::array<std::string_view, 2> BLOCK_KINDS = {"para", "table"};
}
template <>
struct brivel::json::Codec<fixture::Block> {
  static void write(Writer& w, const fixture::Block& b) {
    w.begin_object();
    // The tag shares one object with the record's members. write_fields adds only the members, so
    // the braces have to be opened and closed here.
    w.key("kind");
    w.string(fixture::BLOCK_KINDS[b.v.index()]);
    if (auto* p = std::get_if<fixture::Para>(&b.v)) write_fields(w, p, fixture::PARA);
    else write_fields(w, &std::get<fixture::Table>(b.v), fixture::TABLE);
    w.end_object();
  }
  static Value to_value(const fixture::Block& b) {
    // Starts the object with the tag alone, then fields_to_value adds the record's members to that
    // same object.
    Value v = Value::object({{"kind", fixture::BLOCK_KINDS[b.v.index()]}});
    if (auto* p = std::get_if<fixture::Para>(&b.v)) fields_to_value(v, p, fixture::PARA);
    else fields_to_value(v, &std::get<fixture::Table>(b.v), fixture::TABLE);
    return v;
  }
  // The tag may stand anywhere in an object, or first in an array. read_internally_tagged finds
  // it, turns it into an index and hands the callback a source for the body. In array form the
  // body is what follows the tag, so ["para", "a", "b"] is reported as length 2, not 3.
  static Result<void> read(De& de, fixture::Block& out) {
    return read_internally_tagged(de, "kind", fixture::BLOCK_KINDS, "internally tagged enum Block",
                                  [&](size_t variant, De& body) -> Result<void> {
                                    if (variant == 0) {
                                      // Read into a local and moved over only on success, so a
                                      // fault in the body leaves `out` as it was.
                                      fixture::Para p;
                                      if (auto r = Codec<fixture::Para>::read(body, p); !r) return r;
                                      out.v = std::move(p);
                                    } else {
                                      fixture::Table t;
                                      if (auto r = Codec<fixture::Table>::read(body, t); !r) return r;
                                      out.v = std::move(t);
                                    }
                                    return {};
                                  });
  }
};

namespace brivel::json {
namespace {

using fixture::Inner;
using fixture::Outer;

// Reads `text` through each source: as text, as buffered content, and as a
// value tree parsed from the same text.
template <typename T>
struct Three {
  // The outcome of each source: "ok", or the error as text.
  std::string text, content, value;
};

template <typename T>
std::string describe(const Result<T>& r) {
  // Drops the value that was read, so "ok" only says that reading succeeded; tests that care about
  // the result must look at it separately.
  return r ? std::string("ok") : r.error().to_string();
}

template <typename T>
Three<T> read_three(std::string_view text) {
  // If the content or the value tree cannot even be parsed, that parser's own error fills the
  // slot. The three are independent, so one failure does not hide the others.
  Three<T> out;
  out.text = describe(from_text<T>(text));
  Reader r(text);
  auto c = r.parse_content();
  out.content = c ? describe(from_content<T>(*c)) : c.error().to_string();
  auto v = parse(text);
  out.value = v ? describe(from_value<T>(*v)) : v.error().to_string();
  return out;
}

Outer sample() {
  Outer o;
  o.name = "sample \"one\"";
  // The largest uint32_t, so a detour through a signed 32-bit number would show.
  o.count = 4294967295u;
  Inner a;
  // Empty, zero and false are set values and must be written; a writer that took them for unset
  // would lose them in the round trip.
  a.font = "";
  a.size = 10.5f;
  a.bold = false;
  a.ins = 0;
  Inner old;
  // 0.1 has no exact binary form, so float and double print differently: the text writers give
  // 0.1, the value tree shows the digits of the widened float.
  old.size = 0.1f;
  old.old = Box<Inner>(Inner{std::string("deep"), std::nullopt, true, std::nullopt, std::nullopt});
  a.old = Box<Inner>(old);
  o.items = {a, Inner{}};
  o.shade = fixture::Shade::Mixed;
  // The repeated "z" and the unsorted keys are deliberate: Content keeps both as read, a value
  // tree cannot.
  Reader r(R"({"z": [1, {"y": null}], "a": -2.5, "z": 3})");
  o.extra = *r.parse_content();
  return o;
}

TEST(Codec, RoundTripThroughAllWritersAndReaders) {
  const Outer o = sample();
  const std::string pretty = to_pretty(o);
  // The second item is {} because all its members are unset, while `note` appears as null through
  // its flag. Both "z" members of `extra` survive, in their first order.
  EXPECT_EQ(pretty,
            "{\n"
            "  \"name\": \"sample \\\"one\\\"\",\n"
            "  \"count\": 4294967295,\n"
            "  \"items\": [\n"
            "    {\n"
            "      \"font\": \"\",\n"
            "      \"size\": 10.5,\n"
            "      \"bold\": false,\n"
            "      \"ins\": 0,\n"
            "      \"old\": {\n"
            "        \"size\": 0.1,\n"
            "        \"old\": {\n"
            "          \"font\": \"deep\",\n"
            "          \"bold\": true\n"
            "        }\n"
            "      }\n"
            "    },\n"
            "    {}\n"
            "  ],\n"
            "  \"shade\": \"mixed\",\n"
            "  \"note\": null,\n"
            "  \"extra\": {\n"
            "    \"z\": [\n"
            "      1,\n"
            "      {\n"
            "        \"y\": null\n"
            "      }\n"
            "    ],\n"
            "    \"a\": -2.5,\n"
            "    \"z\": 3\n"
            "  }\n"
            "}");
  const std::string compact = to_compact(o);
  // The compact text is the pretty text without white space outside strings.
  EXPECT_EQ(compact,
            R"({"name":"sample \"one\"","count":4294967295,"items":[{"font":"","size":10.5,"bold":false,"ins":0,)"
            R"("old":{"size":0.1,"old":{"font":"deep","bold":true}}},{}],"shade":"mixed","note":null,)"
            R"("extra":{"z":[1,{"y":null}],"a":-2.5,"z":3}})");

  auto from_pretty = from_text<Outer>(pretty);
  ASSERT_TRUE(from_pretty) << from_pretty.error().to_string();
  // Whole records can be compared here because text and content keep everything, the repeated key
  // included.
  EXPECT_EQ(*from_pretty, o);
  auto from_compact = from_text<Outer>(compact);
  ASSERT_TRUE(from_compact);
  EXPECT_EQ(*from_compact, o);
  Reader r(pretty);
  auto content = from_content<Outer>(*r.parse_content());
  ASSERT_TRUE(content);
  EXPECT_EQ(*content, o);

  // The value tree orders keys and holds the float's exact double; the
  // stand-in keeps only what a value tree can (the later "z").
  Value v = to_value(o);
  EXPECT_EQ(v.get("items")->at(0)->get("old")->get("size")->to_compact(), "0.10000000149011612");
  // Those 23 characters reach just past "count" into "extra", which is enough to show the keys
  // sorted rather than in table order.
  EXPECT_EQ(v.to_compact().substr(0, 23), R"({"count":4294967295,"ex)");
  auto from_tree = from_value<Outer>(v);
  ASSERT_TRUE(from_tree) << from_tree.error().to_string();
  // Compared member by member, since `extra` has lost its first "z" and the whole record would no
  // longer be equal. The widened 0.1 narrows back to the same float.
  EXPECT_EQ(from_tree->items, o.items);
  EXPECT_EQ(to_pretty(*from_tree->extra), "{\n  \"a\": -2.5,\n  \"z\": 3\n}");
}

TEST(Codec, ArrayFormAndDefaults) {
  // Two elements cover the two required fields; the rest take their defaults or stay unset.
  auto o = from_text<Outer>(R"(["n", 3])");
  ASSERT_TRUE(o) << o.error().to_string();
  EXPECT_EQ(o->name, "n");
  EXPECT_EQ(o->count, 3u);
  EXPECT_TRUE(o->items.empty());
  EXPECT_EQ(o->shade, fixture::Shade::Light);

  // `count` is required but the array ends before it, so the fault is given as a length. Only text
  // has a place to report: column 5 is the closing bracket.
  auto e = read_three<Outer>(R"(["n"])");
  EXPECT_EQ(e.text, "invalid length 1, expected struct Outer with 6 elements at line 1 column 5");
  EXPECT_EQ(e.content, "invalid length 1, expected struct Outer with 6 elements");
  EXPECT_EQ(e.value, "invalid length 1, expected struct Outer with 6 elements");

  auto inner = from_text<Inner>("[]");
  ASSERT_TRUE(inner);
  EXPECT_EQ(*inner, Inner{});
  // A null fills its position but leaves the member unset, which is how an array skips to a later
  // field.
  auto some = from_text<Inner>("[null, null, true]");
  ASSERT_TRUE(some);
  EXPECT_EQ(some->bold, std::optional<bool>(true));
  EXPECT_FALSE(some->font);
}

// Text errors carry the place reached: the second "bold" ends at column 21, where the repeat is
// noticed. In the text `size` comes before `bold` and fails first, but the sorted value tree meets
// `bold` first. Field names are case-sensitive, and unknown ones such as "Bold" are skipped with
// all they contain.
TEST(Codec, SourcesDifferAsDocumented) {
  struct Case {
    const char* text;
    const char* in_text;
    const char* in_content;
    const char* in_value;
  } cases[] = {
      // A key given twice: text and content refuse it, a value tree kept the later.
      {R"({"bold": null, "bold": true})", "duplicate field `bold` at line 1 column 21", "duplicate field `bold`", "ok"},
      // An array longer than the record.
      {R"([null, null, null, null, null, 1])", "trailing characters at line 1 column 32",
       "invalid length 6, expected 5 elements in sequence", "invalid length 6, expected fewer elements in array"},
      // Key order decides which of two faults is reported.
      {R"({"size": "x", "bold": 1})", "invalid type: string \"x\", expected f32 at line 1 column 12",
       "invalid type: string \"x\", expected f32", "invalid type: integer `1`, expected a boolean"},
      {R"({"Bold": {"nested": [1, {"x": []}]}, "small_caps": true})", "ok", "ok", "ok"},
      {R"({"ins": 4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 18",
       "invalid value: integer `4294967296`, expected u32", "invalid value: integer `4294967296`, expected u32"},
      {R"({"ins": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 10",
       "invalid value: integer `-1`, expected u32", "invalid value: integer `-1`, expected u32"},
      {R"({"ins": 1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 11",
       "invalid type: floating point `1.0`, expected u32", "invalid type: floating point `1.0`, expected u32"},
      {R"({"bold": "true"})", "invalid type: string \"true\", expected a boolean at line 1 column 15",
       "invalid type: string \"true\", expected a boolean", "invalid type: string \"true\", expected a boolean"},
      {"5", "invalid type: integer `5`, expected struct Inner at line 1 column 1",
       "invalid type: integer `5`, expected struct Inner", "invalid type: integer `5`, expected struct Inner"},
      {"null", "invalid type: null, expected struct Inner at line 1 column 4", "invalid type: null, expected struct Inner",
       "invalid type: null, expected struct Inner"},
      {R"("bold")", "invalid type: string \"bold\", expected struct Inner at line 1 column 6",
       "invalid type: string \"bold\", expected struct Inner", "invalid type: string \"bold\", expected struct Inner"},
  };
  for (const auto& c : cases) {
    auto r = read_three<Inner>(c.text);
    EXPECT_EQ(r.text, c.in_text) << c.text;
    EXPECT_EQ(r.content, c.in_content) << c.text;
    EXPECT_EQ(r.value, c.in_value) << c.text;
  }
}

TEST(Codec, FloatsReadAsNearestFloat) {
  auto a = from_text<Inner>(R"({"size": 12})");
  auto b = from_text<Inner>(R"({"size": 12.0})");
  auto c = from_text<Inner>(R"({"size": 1e300})");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(*a->size, 12.0f);
  EXPECT_EQ(*b->size, 12.0f);
  // 1e300 is far beyond the largest float, about 3.4e38; it reads as infinity, not as an error.
  EXPECT_TRUE(std::isinf(*c->size));
}

TEST(Codec, MissingRequiredField) {
  auto r = read_three<Outer>(R"({"count": 1})");
  // A missing field is known only once the object ends, so the place is the closing brace, column
  // 12.
  EXPECT_EQ(r.text, "missing field `name` at line 1 column 12");
  EXPECT_EQ(r.value, "missing field `name`");
  // The required fields are given so that the nested fault is the one reported. It comes up
  // through three levels unchanged, with no path to the member.
  auto inner = read_three<Outer>(R"({"name": "x", "count": 1, "items": [{"old": {"ins": "no"}}]})");
  EXPECT_EQ(inner.content, "invalid type: string \"no\", expected u32");
}

// A unit variant may be a bare string or an object with that single key and a null value. Text
// refuses a second key right after the first pair, at column 13, where the null ends.
TEST(Codec, UnitEnums) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {R"("dark")", "ok"},
      {R"({"dark": null})", "ok"},
      {R"("Dark")", "unknown variant `Dark`, expected one of `light`, `dark`, `mixed` at line 1 column 6"},
      {R"({"dark": 1})", "invalid type: integer `1`, expected unit at line 1 column 10"},
      {"3", "expected value at line 1 column 1"},
      {R"({"dark": null, "light": null})", "expected value at line 1 column 13"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(from_text<fixture::Shade>(c.text)), c.result) << c.text;
  // A value tree words these faults differently from text, since the kind and the number of keys
  // are already known.
  EXPECT_EQ(describe(from_value<fixture::Shade>(Value(3))), "invalid type: integer `3`, expected string or map");
  EXPECT_EQ(describe(from_value<fixture::Shade>(Value::object({{"a", nullptr}, {"b", nullptr}}))),
            "invalid value: map, expected map with a single key");
}

TEST(Codec, InternallyTaggedUnion) {
  using fixture::Block;
  // The tag comes second here, so `text` has to be held until the kind is known. Writing puts the
  // tag first again.
  auto a = from_text<Block>(R"({"text": "x", "kind": "para"})");
  ASSERT_TRUE(a) << a.error().to_string();
  EXPECT_EQ(to_compact(*a), R"({"kind":"para","text":"x"})");
  EXPECT_EQ(to_value(*a).to_compact(), R"({"kind":"para","text":"x"})");

  auto arr = from_text<Block>(R"(["table", [["a", "b"]]])");
  ASSERT_TRUE(arr) << arr.error().to_string();
  EXPECT_EQ(to_compact(*arr), R"({"kind":"table","rows":[["a","b"]]})");

  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {R"({"text": "x"})", "missing field `kind` at line 1 column 13"},
      {"[]", "missing field `kind` at line 1 column 2"},
      {R"({"kind": "para", "kind": "para"})", "duplicate field `kind` at line 1 column 23"},
      {R"({"kind": "Para"})", "unknown variant `Para`, expected `para` or `table` at line 1 column 15"},
      {R"({"kind": 1})", "invalid type: integer `1`, expected variant identifier at line 1 column 10"},
      {"7", "invalid type: integer `7`, expected internally tagged enum Block at line 1 column 1"},
      // A fault inside the body is placed after the buffered record.
      {R"({"kind": "para", "text": 5}  )", "invalid type: integer `5`, expected a string at line 1 column 27"},
      {R"(["para", "a", "b"])", "invalid length 2, expected 1 element in sequence at line 1 column 18"},
  };
  // Columns for faults in the body are those of the record's end: the bad 5 stands at column 26,
  // but the message says 27, the closing brace.
  for (const auto& c : cases) EXPECT_EQ(describe(from_text<Block>(c.text)), c.result) << c.text;

  // Buffered content may name the variant by index.
  Reader r(R"({"kind": 1, "rows": []})");
  // The text case above refuses the same 1 as a tag; only the buffered form takes an index.
  auto content = r.parse_content();
  EXPECT_EQ(describe(from_content<Block>(*content)), "ok");
  // With two variants the valid indices are 0 and 1, so 2 is the first one out of range.
  Reader bad(R"({"kind": 2})");
  EXPECT_EQ(describe(from_content<Block>(*bad.parse_content())),
            "invalid value: integer `2`, expected variant index 0 <= i < 2");
}

TEST(Codec, DeepNestingFailsWithAMessage) {
  std::string text;
  // The text is well formed, 201 objects deep, so depth is the only thing that can fail. The limit
  // must come back as an ordinary error before the recursion exhausts the stack.
  for (int k = 0; k < 200; ++k) text += R"({"old":)";
  text += "{}";
  for (int k = 0; k < 200; ++k) text += "}";
  auto r = from_text<Inner>(text);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "recursion limit exceeded");
}

}  // namespace
}  // namespace brivel::json

namespace brivel::json {
namespace {

// Adjacently tagged unions: {"t": name, "c": value}, members in any order.
std::string adjacent(std::string_view text) {
  // Indexed by the variant number that read_adjacent_content returns.
  static constexpr std::array<std::string_view, 2> NAMES = {"num", "none"};
  Reader r(text);
  TextDe de(r);
  auto got = read_adjacent_content(de, "t", "c", NAMES, "adjacently tagged enum Item");
  if (!got) return r.fix(got.error()).to_string();
  std::string out(NAMES[got->first]);
  // The content is optional and comes back undecoded, so a variant without one prints just its
  // name.
  if (got->second) out += "=" + content_to_value(*got->second).to_compact();
  return out;
}

// "c" may come before "t" and is then kept until the name is known. An object may leave "c" out,
// as "none" does, but an array must have both elements: ["num"] fails with length 1.
TEST(Codec, AdjacentlyTaggedUnion) {
  EXPECT_EQ(adjacent(R"({"t": "num", "c": 5})"), "num=5");
  EXPECT_EQ(adjacent(R"({"c": [1], "t": "num"})"), "num=[1]");
  EXPECT_EQ(adjacent(R"({"t": "none"})"), "none");
  EXPECT_EQ(adjacent(R"(["num", 7])"), "num=7");
  EXPECT_EQ(adjacent(R"({"c": 1})"), "missing field `t` at line 1 column 8");
  EXPECT_EQ(adjacent(R"({"t": "num", "t": "num"})"), "duplicate field `t` at line 1 column 16");
  EXPECT_EQ(adjacent(R"({"t": "x"})"), "unknown variant `x`, expected `num` or `none` at line 1 column 9");
  EXPECT_EQ(adjacent(R"(["num"])"), "invalid length 1, expected adjacently tagged enum Item at line 1 column 7");
}

}  // namespace
}  // namespace brivel::json

namespace brivel::json {
namespace {

// Lists of large records past a thousand elements are counted and then read
// straight into a list of their size; every source reads them the same,
// faults included. A build budget bounds what any source builds.
TEST(Codec, LongListsOfLargeRecords) {
  using Big = std::array<uint64_t, 16>;
  // Sixteen 8-byte numbers make 128 bytes. A smaller record might not count as large, and the
  // capacity check below would then test something else.
  static_assert(sizeof(Big) >= 128);
  auto list = [](size_t n, std::string_view last) {
    std::string text = "[";
    // Each record ends in its own index, so a misplaced or skipped one shows up; `last` takes the
    // final place and can carry a fault.
    for (size_t k = 0; k + 1 < n; ++k) text += "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15," + std::to_string(k) + "],";
    return text + std::string(last) + "]";
  };
  const std::string good = list(3000, "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]");
  auto text = from_text<std::vector<Big>>(good);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->size(), 3000u);
  // An exact capacity shows that the list was sized once from the count; growing step by step
  // would usually leave spare room.
  EXPECT_EQ(text->capacity(), 3000u);
  EXPECT_EQ((*text)[2999][15], 0u);
  EXPECT_EQ((*text)[2000][15], 2000u);
  auto three = read_three<std::vector<Big>>(good);
  EXPECT_EQ(three.text, "ok");
  EXPECT_EQ(three.content, "ok");
  EXPECT_EQ(three.value, "ok");

  auto wrong = read_three<std::vector<Big>>(list(3000, "[0]"));
  // A record takes 39 characters plus the digits of its index. The 2,999 before the last take 39 ×
  // 2999 + 10886 = 127847, and the opening bracket makes 127848. "[0]" then ends at column 127851,
  // and the x of "[x]" below stands at 127850.
  EXPECT_EQ(wrong.text, "invalid length 1, expected an array of length 16 at line 1 column 127851");
  EXPECT_EQ(wrong.content, "invalid length 1, expected an array of length 16");
  EXPECT_EQ(wrong.value, "invalid length 1, expected an array of length 16");
  EXPECT_EQ(read_three<std::vector<Big>>(list(3000, "[x]")).text, "expected value at line 1 column 127850");

  // 1,000 records fit a budget of 128,000 bytes; 1,001 do not. A list
  // shorter than the counted ones is paid for once read, at its end.
  const std::string fits = list(1000, "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]");
  const std::string over = list(1001, "[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]");
  // Each source reads under a budget of its own.
  auto budgeted = [](auto read) {
    // The budget applies while the scope lives, so the read has to run inside this lambda.
    // Declared first, the budget also outlives the scope that refers to it.
    BuildBudget budget(1000 * sizeof(Big), "too much");
    BuildBudget::Scope scope(budget);
    return describe(read());
  };
  for (const std::string* t : {&fits, &over}) {
    const bool ok = t == &fits;
    // Column 41925 is the bracket that closes the list: the charge is made when the list ends, not
    // at the record that goes over.
    EXPECT_EQ(budgeted([&] { return from_text<std::vector<Big>>(*t); }), ok ? "ok" : "too much at line 1 column 41925");
    // Parsed outside the budget, so only building the records from the content is charged; the
    // same holds for the value tree below.
    auto content = Reader(*t).parse_content();
    ASSERT_TRUE(content);
    EXPECT_EQ(budgeted([&] { return from_content<std::vector<Big>>(*content); }), ok ? "ok" : "too much");
    auto value = parse(*t);
    ASSERT_TRUE(value);
    EXPECT_EQ(budgeted([&] { return from_value<std::vector<Big>>(*value); }), ok ? "ok" : "too much");
  }
  // Leaving the scopes, after failed reads too, must leave no budget in force for later code.
  EXPECT_EQ(BuildBudget::current(), nullptr);
}

TEST(Codec, ReaderWithItsOwnDepthBudget) {
  // A budget of 200 admits 199 nested arrays, while 199 refuses them at the 199th bracket, so the
  // depth must stay below the budget.
  const std::string deep = std::string(199, '[') + std::string(199, ']');
  EXPECT_TRUE(Reader(deep, 200).parse_value());
  auto refused = Reader(deep, 199).parse_value();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "recursion limit exceeded at line 1 column 199");
}

}  // namespace
}  // namespace brivel::json
