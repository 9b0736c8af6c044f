// JSON of character properties: the three writers, the three reading
// sources with their own messages, recorded changes nested in the record,
// and the text effects.
#include "base/try.h"
#include "doc/props/char_props.h"
#include "json/codec.h"
#include "test_support.h"
#include "json_sources.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace brivel::doc {
namespace {

using test_floats::NaN;
using test_floats::INF;

// The 46 keys in declaration order.
constexpr const char* KEYS[] = {
    "style",    "font",         "size",   "bold",      "italic",      "underline", "underlineColor",
    "strike",   "doubleStrike", "color",  "highlight", "shading",     "border",    "vertAlign",
    "caps",     "smallCaps",    "hidden", "spacing",   "scale",       "position",  "kern",
    "outline",  "shadow",       "emboss", "engrave",   "textEffects", "lang",      "noProof",
    "rtl",      "cs",           "fontCs", "fontEa",    "sizeCs",      "boldCs",    "italicCs",
    "langBidi", "link",         "ins",    "del",       "fmtChange", "fontHansi", "fontTheme",
    "fontHansiTheme", "fontEaTheme", "fontCsTheme", "langEa",
};
// Ties the list to the field count that the length messages below spell out as 46. A new field
// needs its key here, at its declared position, or the array form test builds its elements in the
// wrong places.
static_assert(std::size(KEYS) == 46);

// What each source makes of a JSON text: the record read, in compact form,
// or the error with its place (when it has one).
constexpr auto* from_text = &json_test::text_result<CharProps>;
// The text is buffered before the record is read from it, so errors found in the record carry no
// line or column.
constexpr auto* from_content = &json_test::content_result<CharProps>;
// The text becomes a value tree first. By then repeated keys have collapsed to the last one and
// members come in byte order of their keys, which is why some results differ from the other two
// sources.
constexpr auto* from_value = &json_test::value_result<CharProps>;

// The pretty text with the white space outside strings taken out.
std::string squeeze(std::string_view pretty) {
  // Works without the JSON writer or parser, so it can serve as an independent check on the
  // compact form. The only state is whether the current character lies inside a string.
  std::string out;
  bool in_string = false;
  for (size_t k = 0; k < pretty.size(); ++k) {
    char c = pretty[k];
    // Inside a string everything is copied. A backslash takes the next character along with it, so
    // an escaped quote does not end the string: in "a\" b" the space is kept. This relies on
    // well-formed text, where a backslash has a character after it.
    if (in_string) {
      out += c;
      if (c == '\\')
        out += pretty[++k];
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
      out += c;
    } else if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
      out += c;
    }
  }
  return out;
}

// Buffers a text for json::from_content. The text must be valid JSON, as the result is unwrapped
// without a check.
json::Content content_of(std::string_view text) {
  json::Reader reader(text);
  return reader.parse_content().value();
}

// Gives a record whose only set field is a recorded change. Nested calls build a chain from the
// outside in: with_change(1, with_change(2, x)) has revision 1 outermost and x two levels down.
CharProps with_change(uint32_t rev, CharProps old) {
  CharProps p;
  p.fmt_change = PropChange<CharProps>{rev, Box<CharProps>(std::move(old))};
  return p;
}

// The record in tests/doc/props/data/char_props_full.json: every field set, with
// a recorded change two levels deep.
CharProps full_record() {
  // Built from the innermost record outwards, because each Box takes a copy: a later edit to inner
  // would not reach old. Floats in this record must be exact in binary, as 10.5 and 0.25 are, or
  // the tree comparison with the parsed fixture fails: 0.1f widened to double is not the 0.1 that
  // the parser reads.
  CharProps inner;
  inner.bold = false;
  inner.color = TextColor::automatic();
  CharProps old;
  old.font = "Calibri";
  old.size = 11.0f;
  old.fmt_change = PropChange<CharProps>{1, Box<CharProps>(inner)};

  CharProps p;
  p.style = "Emphasis";
  p.font = "Times New Roman";
  p.size = 10.5f;
  p.bold = true;
  p.italic = false;
  p.underline = Underline::Double;
  p.underline_color = Rgb{255, 0, 0};
  p.strike = false;
  p.double_strike = true;
  p.color = TextColor::of(Rgb{31, 56, 100});
  p.highlight = Highlight::Yellow;
  p.shading = Rgb{242, 242, 242};
  p.border = Border{BorderStyle::Single, 0.5f, Rgb{0, 0, 0}, 1.0f};
  p.vert_align = VertAlign::Superscript;
  p.caps = false;
  p.small_caps = true;
  p.hidden = false;
  p.spacing = -0.75f;
  p.scale = 90.0f;
  p.position = 3.0f;
  p.kern = 14.0f;
  p.outline = false;
  p.shadow = true;
  p.emboss = false;
  p.engrave = false;
  // Only fill and glow are set; the other parts stay absent.
  TextEffects effects;
  effects.fill = TextFill::solid(Rgb{192, 0, 0}, 0.25f);
  effects.glow = Glow{Rgb{255, 192, 0}, 4.0f, 60.0f};
  p.text_effects = Box<TextEffects>(effects);
  p.lang = "en-US";
  p.no_proof = true;
  p.rtl = false;
  p.cs = true;
  // A quote, a backslash and a tab in one string, so that both the writer's escapes and the
  // skipping of escapes in squeeze are exercised.
  p.font_cs = "Arial \"Narrow\" \\ Bold\tCS";
  // Three characters of three UTF-8 bytes each.
  p.font_ea = "\xe6\xb8\xb8\xe6\x98\x8e\xe6\x9c\x9d";
  p.size_cs = 11.0f;
  p.bold_cs = true;
  p.italic_cs = false;
  p.lang_bidi = "ar-SA";
  p.link = "https://example.com/a?b=1&c=2";
  // The largest 32-bit id next to 0, which is a set value and not the same as an absent id.
  p.ins = 4294967295u;
  p.del = 0;
  p.fmt_change = PropChange<CharProps>{3, Box<CharProps>(old)};
  p.font_hansi = "Times New Roman";
  p.font_theme = "minorHAnsi";
  p.font_hansi_theme = "minorHAnsi";
  p.font_ea_theme = "minorEastAsia";
  p.font_cs_theme = "minorBidi";
  p.lang_ea = "zh-CN";
  return p;
}

using test_support::read_data_text;

// ------------------------------------------------------------------ writing

TEST(CharPropsJsonWrite, SetFieldsOnlyInDeclarationOrder) {
  // Lets a row of the table build its record in place from a function that sets a few fields.
  auto rec = [](auto&& set) {
    CharProps p;
    set(p);
    return p;
  };
  struct Case {
    const char* what;
    CharProps props;
    const char* compact;
    const char* tree;  // the value tree printed, keys in byte order
  };
  // The compact text follows declaration order and the tree follows byte order of the keys, so the
  // two expected strings differ wherever those orders disagree. Fields that are unset leave no key
  // in either.
  const Case cases[] = {
      {"nothing set", {}, "{}", "{}"},
      {"false, 0 and the empty string are set values", rec([](CharProps& p) {
         p.font = "";
         p.bold = false;
         p.ins = 0;
       }),
       R"({"font":"","bold":false,"ins":0})", R"({"bold":false,"font":"","ins":0})"},
      {"text effects with no part set", rec([](CharProps& p) { p.text_effects = Box(TextEffects::empty()); }),
       R"({"textEffects":{}})", R"({"textEffects":{}})"},
      {"only a recorded change, its earlier record empty", with_change(2, {}), R"({"fmtChange":{"rev":2,"old":{}}})",
       R"({"fmtChange":{"old":{},"rev":2}})"},
      {"border (13th) before boldCs (34th) in text, after it in a tree", rec([](CharProps& p) {
         // Inside a border an absent colour is written as null, while an unset field of the record
         // itself is left out.
         p.border = Border{BorderStyle::Dotted, 1.0f, std::nullopt, 0.0f};
         p.bold_cs = true;
       }),
       R"({"border":{"style":"dotted","width":1.0,"color":null,"space":0.0},"boldCs":true})",
       R"({"boldCs":true,"border":{"color":null,"space":0.0,"style":"dotted","width":1.0}})"},
      {"colours and enumerations", rec([](CharProps& p) {
         p.underline = Underline::None;
         p.underline_color = Rgb{1, 2, 3};
         p.color = TextColor::automatic();
         p.highlight = Highlight::BrightGreen;
         p.shading = Rgb{255, 255, 255};
         p.vert_align = VertAlign::Baseline;
       }),
       R"({"underline":"none","underlineColor":[1,2,3],"color":"Auto","highlight":"brightGreen",)"
       R"("shading":[255,255,255],"vertAlign":"baseline"})",
       R"({"color":"Auto","highlight":"brightGreen","shading":[255,255,255],"underline":"none",)"
       R"("underlineColor":[1,2,3],"vertAlign":"baseline"})"},
      {"an explicit colour", rec([](CharProps& p) {
         // An explicit black is an object with the channels, which keeps it apart from the plain
         // string "Auto".
         p.color = TextColor::of(Rgb{0, 0, 0});
       }),
       R"({"color":{"Rgb":[0,0,0]}})", R"({"color":{"Rgb":[0,0,0]}})"},
      {"revision ids in plain decimal", rec([](CharProps& p) {
         p.ins = 4294967295u;
         p.del = 10;
       }),
       R"({"ins":4294967295,"del":10})", R"({"del":10,"ins":4294967295})"},
      {"a non-finite float keeps its key, as null", rec([](CharProps& p) {
         // JSON has no number for these. The key stays with null, but null reads back as unset, so
         // such a value does not survive a round trip.
         p.size = NaN;
         p.scale = INF;
         p.kern = -INF;
       }),
       R"({"size":null,"scale":null,"kern":null})", R"({"kern":null,"scale":null,"size":null})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::to_compact(c.props), c.compact) << c.what;
    // The pretty text must have the same members in the same order, differing in layout only.
    EXPECT_EQ(squeeze(json::to_pretty(c.props)), c.compact) << c.what;
    EXPECT_EQ(json::to_value(c.props).to_compact(), c.tree) << c.what;
  }
}

// The rows sit on both sides of the switch to an exponent: 1e12 is written out in full and 1e13 is
// not, 0.000001 stays decimal and 1e-7 does not. Whole numbers keep ".0", and a positive exponent
// carries its sign.
TEST(CharPropsJsonWrite, FloatTextForm) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {11.0f, "11.0"},     {10.5f, "10.5"},         {1e13f, "1e+13"},    {1e-7f, "1e-7"},
      {2.5e-7f, "2.5e-7"}, {0.000001f, "0.000001"}, {-0.0f, "-0.0"},     {0.0f, "0.0"},
      {0.1f, "0.1"},       {1200.0f, "1200.0"},     {-12.25f, "-12.25"}, {1e12f, "1000000000000.0"},
      {NaN, "null"},       {INF, "null"},           {-INF, "null"},
  };
  for (const auto& c : cases) {
    // Every float field takes the same form, in both texts.
    for (auto member : {&CharProps::size, &CharProps::spacing, &CharProps::scale, &CharProps::position,
                        &CharProps::kern, &CharProps::size_cs}) {
      // A fresh record with one field set, so that the text holds a single member and the value
      // can be cut out of it.
      CharProps p;
      p.*member = c.value;
      std::string compact = json::to_compact(p);
      // From {"size":11.0} this takes what follows the first colon, "11.0}", and the next line
      // drops the closing brace. Keys contain no colon, so the first one always ends the key.
      std::string value_text = compact.substr(compact.find(':') + 1);
      value_text.pop_back();
      EXPECT_EQ(value_text, c.text) << compact;
      std::string pretty = json::to_pretty(p);
      // The line break and brace after the number make sure that the whole number matched and not
      // just its beginning.
      EXPECT_NE(pretty.find(std::string(": ") + c.text + "\n}"), std::string::npos) << pretty;
    }
  }
}

TEST(CharPropsJsonWrite, ValueTreeHoldsTheExactFloat) {
  CharProps p;
  // 0.1 has no exact float, which makes the widening to double visible. 10.5 is exact and looks
  // the same in both forms.
  p.size = 0.1f;
  p.scale = 10.5f;
  p.position = -0.0f;
  json::Value tree = json::to_value(p);
  ASSERT_EQ(tree.get("size")->kind(), json::Value::Kind::Float);
  EXPECT_EQ(tree.get("size")->f64_value(), static_cast<double>(0.1f));
  // The tree stores a double and prints the digits that a double needs, not the digits that the
  // float needed.
  EXPECT_EQ(tree.get("size")->to_compact(), "0.10000000149011612");
  EXPECT_EQ(tree.get("scale")->to_compact(), "10.5");
  // The sign has to be tested on its own, since -0.0 compares equal to 0.0.
  EXPECT_TRUE(std::signbit(tree.get("position")->f64_value()));
  // The direct writer works from the float, so its text is the short "0.1" where the tree has
  // seventeen digits.
  EXPECT_EQ(json::to_compact(p), R"({"size":0.1,"scale":10.5,"position":-0.0})");

  p.size = NaN;
  // The key is present with a null value, as in the text.
  EXPECT_TRUE(json::to_value(p).get("size")->is_null());
}

TEST(CharPropsJsonWrite, PrettyLayout) {
  CharProps empty;
  // An empty object has no line break inside, at the top level or nested, as with textEffects
  // below.
  EXPECT_EQ(json::to_pretty(empty), "{}");

  // Two changes deep, to show that the indent grows by two spaces for each object or array and
  // that arrays put each element on its own line.
  CharProps inner;
  inner.size = 12.0f;
  CharProps old = with_change(4, inner);
  old.bold = true;
  CharProps p = with_change(9, old);
  p.shading = Rgb{1, 2, 3};
  p.text_effects = Box(TextEffects::empty());
  EXPECT_EQ(json::to_pretty(p),
            "{\n"
            "  \"shading\": [\n"
            "    1,\n"
            "    2,\n"
            "    3\n"
            "  ],\n"
            "  \"textEffects\": {},\n"
            "  \"fmtChange\": {\n"
            "    \"rev\": 9,\n"
            "    \"old\": {\n"
            "      \"bold\": true,\n"
            "      \"fmtChange\": {\n"
            "        \"rev\": 4,\n"
            "        \"old\": {\n"
            "          \"size\": 12.0\n"
            "        }\n"
            "      }\n"
            "    }\n"
            "  }\n"
            "}");
  EXPECT_EQ(json::to_compact(p), R"({"shading":[1,2,3],"textEffects":{},"fmtChange":{"rev":9,"old":{"bold":true,)"
                                 R"("fmtChange":{"rev":4,"old":{"size":12.0}}}}})");
  // In the tree "old" sorts before "rev", at both levels.
  EXPECT_EQ(json::to_value(p).get("fmtChange")->to_compact(),
            R"({"old":{"bold":true,"fmtChange":{"old":{"size":12.0},"rev":4}},"rev":9})");
}

TEST(CharPropsJsonWrite, CompactIsPrettyWithoutWhiteSpace) {
  CharProps p = full_record();
  // Strings keep their spaces, tabs and line breaks.
  p.style = "a b\n c";
  // Punctuation and spaces in a string must not be taken for layout by squeeze.
  p.link = "x : , { [";
  EXPECT_EQ(json::to_compact(p), squeeze(json::to_pretty(p)));
}

TEST(CharPropsJsonWrite, CompactTextIsAFunctionOfTheRecord) {
  // Layout hashes the compact text: equal records give the same bytes,
  // records that differ give different bytes.
  CharProps a = full_record();
  // Built separately and not copied from a, so the equal text comes from equal values and not from
  // shared storage.
  CharProps b = full_record();
  ASSERT_EQ(a, b);
  EXPECT_EQ(json::to_compact(a), json::to_compact(b));

  CharProps c = full_record();
  (*c.fmt_change->old->fmt_change->old).bold = true;  // two levels down
  EXPECT_NE(json::to_compact(a), json::to_compact(c));
  CharProps d = full_record();
  // The next float above 10.5, about 0.00000095 away. The writer has to give enough digits to
  // separate neighbouring floats.
  d.size = 10.500001f;
  EXPECT_NE(json::to_compact(a), json::to_compact(d));
  CharProps e = full_record();
  // Dropping the effects removes the whole key from the text.
  e.text_effects.reset();
  EXPECT_NE(json::to_compact(a), json::to_compact(e));

  // The one value the text does not tell apart: a NaN against an infinity.
  CharProps nan;
  nan.scale = NaN;
  CharProps inf;
  inf.scale = INF;
  EXPECT_EQ(json::to_compact(nan), json::to_compact(inf));
}

// ------------------------------------------------------------------ reading

TEST(CharPropsJsonRead, RulesOfTheRecord) {
  // An object that names every key with null. Reading it must give the empty record, so null means
  // unset for each of the 46 fields.
  const std::string nulls = [] {
    std::string all;
    for (const char* key : KEYS) {
      all += all.empty() ? "{" : ", ";
      all += std::string("\"") + key + "\": null";
    }
    return all + "}";
  }();
  struct Case {
    std::string text;
    std::string result;
  };
  // Results are compact texts or errors. The column of a wrong value is where that value ends: the
  // string in {"size": "12"} spans columns 10 to 13 and the error says 13. Key names are
  // case-sensitive, and unknown ones are skipped with their whole value. Integer fields refuse any
  // number with a fraction or exponent, even 1.0, while float fields accept integers.
  const Case cases[] = {
      {"{}", "{}"},
      {"[]", "{}"},
      {R"({"bold": null})", "{}"},
      {"[null]", "{}"},
      {nulls, "{}"},
      {R"({"Bold": true, "small_caps": true, "underline_color": [1, 2, 3]})", "{}"},
      {R"({"other": {"a": [1, {"b": null}], "c": "d"}})", "{}"},
      {R"({"size": 12})", R"({"size":12.0})"},
      {R"({"size": 12.0})", R"({"size":12.0})"},
      {R"({"size": 1e300})", R"({"size":null})"},
      {R"({"size": -1e300})", R"({"size":null})"},
      {R"({"size": "12"})", R"(invalid type: string "12", expected f32 at line 1 column 13)"},
      {R"({"bold": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 10"},
      {R"({"bold": "true"})", R"(invalid type: string "true", expected a boolean at line 1 column 15)"},
      {R"({"bold": false})", R"({"bold":false})"},
      {R"({"ins": 4294967295})", R"({"ins":4294967295})"},
      {R"({"ins": 4294967296})", "invalid value: integer `4294967296`, expected u32 at line 1 column 18"},
      {R"({"del": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 10"},
      {R"({"ins": 2.5})", "invalid type: floating point `2.5`, expected u32 at line 1 column 11"},
      {R"({"ins": 1.0})", "invalid type: floating point `1.0`, expected u32 at line 1 column 11"},
      {R"({"ins": 1e3})", "invalid type: floating point `1000.0`, expected u32 at line 1 column 11"},
      {R"({"font": ""})", R"({"font":""})"},
      {R"({"font": 5})", "invalid type: integer `5`, expected a string at line 1 column 10"},
      {R"({"font": "A\u00e9\n"})", "{\"font\":\"A\xc3\xa9\\n\"}"},
      {R"(["Normal", "Arial", 11])", R"({"style":"Normal","font":"Arial","size":11.0})"},
      {"[null, null, 12]", R"({"size":12.0})"},
      {R"({"fmtChange": null})", "{}"},
      {R"({"textEffects": null})", "{}"},
      {R"({"border": null, "color": null, "underline": null})", "{}"},
      {R"({"fmtChange": {"rev": 3}})", "missing field `old` at line 1 column 24"},
      {R"({"color": "auto"})", "unknown variant `auto`, expected `Auto` or `Rgb` at line 1 column 16"},
      {R"({"highlight": {"red": null}})", R"({"highlight":"red"})"},
      {R"({"underline": "Single"})",
       "unknown variant `Single`, expected one of `none`, `single`, `words`, "
       "`double`, `thick`, `dotted`, `dash`, `dotDash`, `dotDotDash`, `wave`, "
       "`doubleWave` at line 1 column 22"},
      {R"({"border": {"style": "single"}})", R"({"border":{"style":"single","width":0.0,"color":null,"space":0.0}})"},
      {"null", "invalid type: null, expected struct CharProps at line 1 column 4"},
      {R"("bold")", R"(invalid type: string "bold", expected struct CharProps at line 1 column 6)"},
      {"5", "invalid type: integer `5`, expected struct CharProps at line 1 column 1"},
  };
  for (const auto& c : cases) EXPECT_EQ(from_text(c.text), c.result) << c.text;

  // In the table both infinities and a NaN would look alike as null. This checks that a number
  // beyond the float range becomes an infinity with its sign kept.
  auto infinite = json::from_text<CharProps>(R"({"size": 1e300, "kern": -1e300})").value();
  EXPECT_EQ(infinite.size, INF);
  EXPECT_EQ(infinite.kern, -INF);
  // An explicit false is a set value, unlike an absent flag.
  EXPECT_NE(json::from_text<CharProps>(R"({"bold": false})").value(), CharProps{});
  // Missing array elements are unset fields, so the empty array is a valid empty record.
  EXPECT_EQ(json::from_text<CharProps>("[]").value(), CharProps{});
}

// Guards the positions in the array form: swapping two fields of the same type would still read
// without an error, but the record would no longer match.
TEST(CharPropsJsonRead, ArrayFormFollowsDeclarationOrder) {
  // Element n is the field at position n: an array of all 46 reads like the
  // object written with the same values.
  CharProps full = full_record();
  std::string array = "[";
  json::Value tree = json::to_value(full);
  for (const char* key : KEYS) {
    if (array.size() > 1) array += ",";
    // The lookup relies on full_record setting every field, since an unset one has no key in the
    // tree.
    array += tree.get(key)->to_compact();
  }
  array += "]";
  auto read = json::from_text<CharProps>(array);
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read, full);
}

TEST(CharPropsJsonRead, EachSourceHasItsOwnMessages) {
  std::string forty_seven = "[";
  for (int k = 0; k < 47; ++k) forty_seven += k ? ",null" : "null";
  forty_seven += "]";
  // Cuts the last six characters, ",null]", and closes the array again, which leaves 46 elements.
  std::string forty_six = forty_seven.substr(0, forty_seven.size() - 6) + "]";

  struct Case {
    std::string what;
    std::string text;
    std::string in_text;
    std::string in_content;
    std::string in_value;
  };
  // In the text the reader stops after 46 elements and meets the next one as trailing characters:
  // the opening bracket, 46 nulls and 46 commas take 231 columns, so the extra element starts at
  // 232. The other two sources know the full length and report 47. For a repeated key, text and
  // buffer fail even when the first value was null, while in the tree the last value wins.
  const Case cases[] = {
      {"an array of 46 elements", forty_six, "{}", "{}", "{}"},
      {"an array of 47 elements", forty_seven, "trailing characters at line 1 column 232",
       "invalid length 47, expected 46 elements in sequence", "invalid length 47, expected fewer elements in array"},
      {"a key given twice", R"({"bold": null, "bold": true})", "duplicate field `bold` at line 1 column 21",
       "duplicate field `bold`", R"({"bold":true})"},
      {"a key given twice, first with a value", R"({"size": 9, "italic": true, "size": 10})",
       "duplicate field `size` at line 1 column 34", "duplicate field `size`", R"({"size":10.0,"italic":true})"},
      {"two bad members: the text reports the first written, the tree the first by key", R"({"size": "x", "bold": 1})",
       R"(invalid type: string "x", expected f32 at line 1 column 12)", R"(invalid type: string "x", expected f32)",
       "invalid type: integer `1`, expected a boolean"},
      {"the same two members the other way round", R"({"bold": 1, "size": "x"})",
       "invalid type: integer `1`, expected a boolean at line 1 column 10",
       "invalid type: integer `1`, expected a boolean", "invalid type: integer `1`, expected a boolean"},
      {"a bad member in the earlier record", R"({"fmtChange": {"rev": 1, "old": {"ins": -2}}})",
       "invalid value: integer `-2`, expected u32 at line 1 column 42", "invalid value: integer `-2`, expected u32",
       "invalid value: integer `-2`, expected u32"},
      {"not a record", "true", "invalid type: boolean `true`, expected struct CharProps at line 1 column 4",
       "invalid type: boolean `true`, expected struct CharProps",
       "invalid type: boolean `true`, expected struct CharProps"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(from_text(c.text), c.in_text) << c.what;
    EXPECT_EQ(from_content(c.text), c.in_content) << c.what;
    EXPECT_EQ(from_value(c.text), c.in_value) << c.what;
  }
}

TEST(CharPropsJsonRead, MemberOrderDoesNotChangeTheResult) {
  // The third text also mixes in the other accepted shapes: Auto as an object with null, the
  // change as a two-element array, and its earlier record as an array whose second element is the
  // font.
  const char* orders[] = {
      R"({"size": 9, "bold": true, "color": "Auto", "other": [1], "fmtChange": {"rev": 2, "old": {"font": "A"}}})",
      R"({"fmtChange": {"old": {"font": "A"}, "rev": 2}, "other": [1], "color": "Auto", "bold": true, "size": 9})",
      R"({"color": {"Auto": null}, "fmtChange": [2, [null, "A"]], "size": 9.0, "bold": true})",
  };
  // Written output is always in declaration order, whatever order was read.
  const std::string expected = R"({"size":9.0,"bold":true,"color":"Auto","fmtChange":{"rev":2,"old":{"font":"A"}}})";
  for (const char* text : orders) {
    EXPECT_EQ(from_text(text), expected) << text;
    EXPECT_EQ(from_content(text), expected) << text;
    EXPECT_EQ(from_value(text), expected) << text;
  }
}

// A tagged record that holds character properties, as the records read
// through a "type" or "kind" tag do: its members are buffered first.
struct Tagged {
  CharProps props;
};

}  // namespace
}  // namespace brivel::doc

// Stands outside brivel::doc because a specialisation has to be declared in a namespace that
// encloses brivel::json. The type in the unnamed namespace can still be named from here, within
// this translation unit.
template <>
struct brivel::json::Codec<brivel::doc::Tagged> {
  static Result<void> read(De& de, brivel::doc::Tagged& out) {
    // A single variant, so the index passed to the callback carries no information and is left
    // unnamed.
    static constexpr std::string_view NAMES[] = {"ruby"};
    return read_internally_tagged(de, "type", NAMES, "internally tagged enum Tagged",
                                  [&](size_t, De& body) -> Result<void> {
                                    // The callback sees the members as a map of their own and
                                    // reads them until next_key gives no key. Each key's value
                                    // must be read or skipped before the next key is asked for,
                                    // and TRY hands the first error straight back to the caller.
                                    TRY(body.begin_map("a map"));
                                    for (;;) {
                                      auto key = TRY(body.next_key());
                                      if (!key) break;
                                      if (*key == "props")
                                        TRY(Codec<brivel::doc::CharProps>::read(body, out.props));
                                      else
                                        TRY(body.skip());
                                    }
                                    return body.end(Form::Map, 0);
                                  });
  }
};

namespace brivel::doc {
namespace {

// Tests both the place and the message of a fault behind a tag, and that the tag may come after
// the record.
TEST(CharPropsJsonRead, BufferedRecordFailsAtTheEnclosingPlace) {
  // Behind a tag the record is read after it has been collected, so a fault
  // in it is placed after the enclosing record, not at the bad value.
  const std::string text = R"({"type": "ruby", "props": {"bold": 1}, "x": 0})";
  auto r = json::from_text<Tagged>(text);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(r.error().line(), 1u);
  // The bad value sits at column 36, but the error is placed at column 46, the closing brace of
  // the whole text.
  EXPECT_EQ(r.error().column(), text.size());

  // Buffering keeps repeated members, so the duplicate is still found.
  auto dup = json::from_text<Tagged>(R"({"props": {"bold": null, "bold": true}, "type": "ruby"})");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().message(), "duplicate field `bold`");

  // The tag comes last here. Reading works because the members before it have been collected by
  // the time the variant is known.
  auto ok = json::from_text<Tagged>(R"({"props": {"caps": true, "fmtChange": [1, {"caps": false}]}, "type": "ruby"})");
  ASSERT_TRUE(ok) << ok.error().to_string();
  EXPECT_EQ(json::to_compact(ok->props), R"({"caps":true,"fmtChange":{"rev":1,"old":{"caps":false}}})");
}

TEST(CharPropsJsonRead, NestingStopsAtTheRecursionLimit) {
  std::string deep;
  // Each round opens two objects, the change and the record that holds it, so the text nests about
  // 400 deep. The reader has to give an error and not exhaust the stack.
  for (int k = 0; k < 200; ++k) deep += R"({"fmtChange": {"rev": 0, "old": )";
  deep += "{}";
  for (int k = 0; k < 200; ++k) deep += "}}";
  auto r = json::from_text<CharProps>(deep);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "recursion limit exceeded");
}

// ------------------------------------------------------------------ recorded changes

TEST(CharPropsJsonChange, ReadRules) {
  // Both members of a change are required, unlike the fields of the record around it: null for the
  // change itself means unset, but null for "rev" or "old" is an error. If both are missing, "rev"
  // is the one reported. Unknown members are skipped, and the array form needs exactly two
  // elements.
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {R"({"fmtChange": {"rev": 0, "old": {}}})", R"({"fmtChange":{"rev":0,"old":{}}})"},
      {R"({"fmtChange": {"old": {}}})", "missing field `rev` at line 1 column 25"},
      {R"({"fmtChange": {"rev": 1}})", "missing field `old` at line 1 column 24"},
      {R"({"fmtChange": {}})", "missing field `rev` at line 1 column 16"},
      {R"({"fmtChange": {"rev": 1, "rev": 2, "old": {}}})", "duplicate field `rev` at line 1 column 30"},
      {R"({"fmtChange": {"rev": 1, "old": {}, "old": {}}})", "duplicate field `old` at line 1 column 41"},
      {R"({"fmtChange": {"rev": 1, "note": "x", "list": [1, {"a": []}], "obj": {"b": 2}, "old": {}}})",
       R"({"fmtChange":{"rev":1,"old":{}}})"},
      {R"({"fmtChange": [3, {}]})", R"({"fmtChange":{"rev":3,"old":{}}})"},
      {R"({"fmtChange": [3]})", "invalid length 1, expected struct PropChange with 2 elements at line 1 column 17"},
      {R"({"fmtChange": []})", "invalid length 0, expected struct PropChange with 2 elements at line 1 column 16"},
      {R"({"fmtChange": [3, {}, 4]})", "trailing characters at line 1 column 23"},
      {R"({"fmtChange": {"rev": 1, "old": null}})",
       "invalid type: null, expected struct CharProps at line 1 column 36"},
      {R"({"fmtChange": {"rev": 1, "old": "bold"}})",
       R"(invalid type: string "bold", expected struct CharProps at line 1 column 38)"},
      {R"({"fmtChange": {"rev": 4294967295, "old": {}}})", R"({"fmtChange":{"rev":4294967295,"old":{}}})"},
      {R"({"fmtChange": {"rev": 4294967296, "old": {}}})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 32"},
      {R"({"fmtChange": {"rev": -1, "old": {}}})", "invalid value: integer `-1`, expected u32 at line 1 column 24"},
      {R"({"fmtChange": {"rev": 1.5, "old": {}}})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 25"},
      {R"({"fmtChange": {"rev": null, "old": {}}})", "invalid type: null, expected u32 at line 1 column 26"},
      {R"({"fmtChange": true})", "invalid type: boolean `true`, expected struct PropChange at line 1 column 18"},
      {R"({"fmtChange": {"rev": 5, "old": {"bold": true, "fmtChange": {"rev": 2, "old": {"size": 8}}}}})",
       R"({"fmtChange":{"rev":5,"old":{"bold":true,"fmtChange":{"rev":2,"old":{"size":8.0}}}}})"},
  };
  for (const auto& c : cases) EXPECT_EQ(from_text(c.text), c.result) << c.text;

  // The other sources: the array form's left-over element and repeated keys.
  EXPECT_EQ(from_content(R"({"fmtChange": [3, {}, 4]})"), "invalid length 3, expected 2 elements in sequence");
  // The buffered and tree sources count all three elements, where the text only notices that
  // something follows the second.
  EXPECT_EQ(from_value(R"({"fmtChange": [3, {}, 4]})"), "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(from_content(R"({"fmtChange": {"rev": 1, "rev": 2, "old": {}}})"), "duplicate field `rev`");
  // The tree kept the later "rev", so there is no duplicate left to report.
  EXPECT_EQ(from_value(R"({"fmtChange": {"rev": 1, "rev": 2, "old": {}}})"), R"({"fmtChange":{"rev":2,"old":{}}})");
  EXPECT_EQ(from_value(R"({"fmtChange": {"rev": 1}})"), "missing field `old`");
  EXPECT_EQ(from_content(R"({"fmtChange": {"old": {}}})"), "missing field `rev`");
}

// A change owns its earlier record through a Box, so a copy has to duplicate the chain and a
// comparison has to walk it to the end.
TEST(CharPropsJsonChange, InnerChangeSurvivesCopyCompareAndWrite) {
  CharProps inner;
  inner.size = 8.0f;
  CharProps old = with_change(2, inner);
  old.bold = true;
  CharProps p = with_change(5, old);

  CharProps copy = p;
  EXPECT_EQ(copy, p);
  // Edits the innermost record of the copy. If the copy shared it with the original, both would
  // change and still compare equal.
  copy.fmt_change->old->fmt_change->old->size = 9.0f;
  EXPECT_NE(copy, p);
  EXPECT_NE(json::to_compact(copy), json::to_compact(p));

  // The nested change must survive both text forms, and the value tree after them.
  for (const std::string& text : {json::to_pretty(p), json::to_compact(p)}) {
    auto back = json::from_text<CharProps>(text);
    ASSERT_TRUE(back) << back.error().to_string();
    EXPECT_EQ(*back, p);
  }
  auto back = json::from_value<CharProps>(json::to_value(p));
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, p);
}

// ------------------------------------------------------------------ text effects

TEST(CharPropsJsonTextEffects, ReadAsTheEffectsRecord) {
  // The effects follow the same rules as the outer record: object or array form, null for an
  // absent part, and an error for a repeated key. An empty array also gives a present but empty
  // record, while null gives none.
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {R"({"textEffects": {}})", R"({"textEffects":{}})"},
      {R"({"textEffects": []})", R"({"textEffects":{}})"},
      {R"({"textEffects": null})", R"({})"},
      // Unknown members are skipped, null parts are absent, missing keys of
      // a part take its defaults.
      {R"({"textEffects": {"glow": {"size": 2.5}, "x": [1], "fill": null}})",
       R"({"textEffects":{"glow":{"color":[21,96,130],"size":2.5,"transparency":60.0}}})"},
      {R"({"textEffects": [null, {"width": 1}]})",
       R"({"textEffects":{"outline":{"color":null,"width":1.0,"transparency":0.0}}})"},
      {R"({"textEffects": {"fill": null, "fill": null}})", "duplicate field `fill` at line 1 column 37"},
      {R"({"textEffects": [null, null, null, null, null, null]})", "trailing characters at line 1 column 48"},
      {R"({"textEffects": "glow"})", R"(invalid type: string "glow", expected struct TextEffects at line 1 column 22)"},
      {R"({"textEffects": 0})", "invalid type: integer `0`, expected struct TextEffects at line 1 column 17"},
  };
  for (const auto& c : cases) EXPECT_EQ(from_text(c.text), c.result) << c.text;
  // With five parts, a sixth element is one too many even when it is null. The three sources
  // report it in their own words, as they do for the outer record.
  EXPECT_EQ(from_content(R"({"textEffects": [null, null, null, null, null, null]})"),
            "invalid length 6, expected 5 elements in sequence");
  EXPECT_EQ(from_value(R"({"textEffects": [null, null, null, null, null, null]})"),
            "invalid length 6, expected fewer elements in array");
  EXPECT_EQ(from_content(R"({"textEffects": {"glow": {}, "glow": {}}})"), "duplicate field `glow`");

  // An empty record is present: it differs from none and overlays as one.
  auto empty = json::from_text<CharProps>(R"({"textEffects": {}})").value();
  // The first star opens the optional and the second the Box, so presence has to be established
  // before the comparison below.
  ASSERT_TRUE(empty.text_effects);
  EXPECT_EQ(**empty.text_effects, TextEffects::empty());
}

// ------------------------------------------------------------------ round trips

TEST(CharPropsJsonRoundTrip, FixtureWithEveryFieldSet) {
  // The file has to match the pretty writer byte for byte, including its end, because the read
  // record is written again and compared with this text.
  const std::string pretty = read_data_text("props/data/char_props_full.json");
  // Taken from the file and not from to_compact, so the expected compact text does not depend on
  // the writer under test.
  const std::string compact = squeeze(pretty);
  const CharProps expected = full_record();

  auto from_pretty = json::from_text<CharProps>(pretty);
  ASSERT_TRUE(from_pretty) << from_pretty.error().to_string();
  EXPECT_EQ(*from_pretty, expected);
  EXPECT_EQ(json::to_pretty(*from_pretty), pretty);
  EXPECT_EQ(json::to_compact(*from_pretty), compact);

  auto from_compact = json::from_text<CharProps>(compact);
  ASSERT_TRUE(from_compact) << from_compact.error().to_string();
  EXPECT_EQ(*from_compact, expected);
  EXPECT_EQ(json::to_compact(*from_compact), compact);

  // The buffered source must give the same record from the same pretty text.
  auto from_content = json::from_content<CharProps>(content_of(pretty));
  ASSERT_TRUE(from_content) << from_content.error().to_string();
  EXPECT_EQ(*from_content, expected);

  // Through the value tree: the record's tree is the file's parsed tree, and
  // reading it back gives the record and the file again.
  json::Value parsed = json::parse(pretty).value();
  json::Value tree = json::to_value(expected);
  // Equality of the trees needs each float of the record, widened to double, to be the number
  // parsed from the file.
  EXPECT_EQ(tree, parsed);
  EXPECT_EQ(tree.to_compact(), parsed.to_compact());
  auto from_tree = json::from_value<CharProps>(tree);
  ASSERT_TRUE(from_tree) << from_tree.error().to_string();
  EXPECT_EQ(*from_tree, expected);
  EXPECT_EQ(json::to_pretty(*from_tree), pretty);
}

TEST(CharPropsJsonRoundTrip, WhatIsWrittenAlwaysReadsBack) {
  // A float without a JSON number comes back unset, at any depth; everything
  // else comes back equal, and nothing written fails to read.
  auto non_finite = [](float v) {
    // Puts the same non-finite value in every float field and in both border numbers. The bold
    // flag shows that the rest of the record is not lost with them.
    CharProps p;
    p.size = v;
    p.spacing = v;
    p.scale = v;
    p.position = v;
    p.kern = v;
    p.size_cs = v;
    p.border = Border{BorderStyle::Double, v, std::nullopt, v};
    p.bold = true;
    return p;
  };
  auto finite_part = [](float v) {
    CharProps p;
    // The border's numbers are not optional and cannot come back unset, so the expected ones go
    // through json::finite_f32. The expected record must not hold a NaN, as it would then be
    // unequal to any record read.
    p.border = Border{BorderStyle::Double, json::finite_f32(v), std::nullopt, json::finite_f32(v)};
    p.bold = true;
    return p;
  };
  struct Case {
    const char* what;
    CharProps written;
    CharProps read;
  };
  // The same rule two recorded changes down, where the outer records hold nothing but the change.
  CharProps nan_deep = with_change(1, with_change(2, non_finite(NaN)));
  CharProps nan_deep_read = with_change(1, with_change(2, finite_part(NaN)));
  const Case cases[] = {
      {"empty", {}, {}},
      {"every field set", full_record(), full_record()},
      {"NaN", non_finite(NaN), finite_part(NaN)},
      {"infinity", non_finite(INF), finite_part(INF)},
      {"negative infinity", non_finite(-INF), finite_part(-INF)},
      {"NaN two changes down", nan_deep, nan_deep_read},
  };
  for (const auto& c : cases) {
    // Each record goes through both text layouts, and each text is read directly and through the
    // buffer. The value tree needs only one pass, since it has no layout.
    for (const std::string& text : {json::to_pretty(c.written), json::to_compact(c.written)}) {
      auto back = json::from_text<CharProps>(text);
      ASSERT_TRUE(back) << c.what << ": " << back.error().to_string();
      EXPECT_EQ(*back, c.read) << c.what;
      auto buffered = json::from_content<CharProps>(content_of(text));
      ASSERT_TRUE(buffered) << c.what << ": " << buffered.error().to_string();
      EXPECT_EQ(*buffered, c.read) << c.what;
    }
    // Here the non-finite numbers are already null in the tree, so the result matches that of the
    // texts.
    auto tree = json::from_value<CharProps>(json::to_value(c.written));
    ASSERT_TRUE(tree) << c.what << ": " << tree.error().to_string();
    EXPECT_EQ(*tree, c.read) << c.what;
  }
}

}  // namespace
}  // namespace brivel::doc
