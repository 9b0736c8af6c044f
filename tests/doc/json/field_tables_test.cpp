// Each record's field table drives its JSON and its debug text (which caches
// key on). Setting any one field of a record must change both, so a field
// the table forgot, or a text that leaves a field out, shows here.

#include "doc/core/debug_text.h"
#include "doc/graphics/shape_effects.h"
#include "doc/graphics/text_effects.h"
#include "doc/graphics/text_fill.h"
#include "doc/graphics/text_warp.h"
#include "doc/props/border.h"
#include "doc/props/char_props.h"
#include "doc/props/num_change.h"
#include "doc/props/num_ref.h"
#include "doc/props/para_props.h"
#include "doc/props/prop_change_json.h"
#include "doc/props/tab_stop.h"
#include "doc/props/text_frame.h"
#include "doc/style/style_sheet.h"
#include "doc/style/table_style.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

// Sets the fields of a record one at a time and checks that each leaves a trace in JSON and in
// debug text. desc_of finds a record's table, expect_every_field_shows walks its rows against a
// JSON sample, and the first test supplies one sample per record type. A field added to a table
// needs a value in the matching sample too, or the key counts no longer agree. Fills have several
// forms instead of one table, so they are checked by their exact text at the end.
BRIVEL_JSON_RECORD_DESC(brivel::doc::CharProps)
BRIVEL_JSON_RECORD_DESC(brivel::doc::ParaProps)
BRIVEL_JSON_RECORD_DESC(brivel::doc::TableStyleParts)
BRIVEL_JSON_RECORD_DESC(brivel::doc::Style)
BRIVEL_JSON_RECORD_DESC(brivel::doc::StyleSheet)
BRIVEL_JSON_RECORD_DESC(brivel::doc::Border)
BRIVEL_JSON_RECORD_DESC(brivel::doc::Borders)
BRIVEL_JSON_RECORD_DESC(brivel::doc::TabStop)
BRIVEL_JSON_RECORD_DESC(brivel::doc::NumRef)
BRIVEL_JSON_RECORD_DESC(brivel::doc::NumChange)
BRIVEL_JSON_RECORD_DESC(brivel::doc::TextEffects)
BRIVEL_JSON_RECORD_DESC(brivel::doc::TextOutline)
BRIVEL_JSON_RECORD_DESC(brivel::doc::Reflection)
BRIVEL_JSON_RECORD_DESC(brivel::doc::GradStop)
BRIVEL_JSON_RECORD_DESC(brivel::doc::Shadow)
BRIVEL_JSON_RECORD_DESC(brivel::doc::TextFrame)
BRIVEL_JSON_RECORD_DESC(brivel::doc::Glow)
BRIVEL_JSON_RECORD_DESC(brivel::doc::ShapeEffects)
BRIVEL_JSON_RECORD_DESC(brivel::doc::TextWarp)

namespace brivel::doc {
namespace {

template <typename T>
const json::RecordDesc& desc_of() {
  // The choice is made at compile time, so a type needs just one of the two sources, and a codec
  // with its own desc() is preferred. The branch not taken is discarded, so it need not be valid
  // for that type.
  if constexpr (requires { json::Codec<T>::desc(); }) return json::Codec<T>::desc();
  else return json::record_desc<T>();
}

// For every row of T's table: a default record with only that field read
// from `sample` (an object giving every key a value other than the
// default) must differ from the default record in JSON and in debug text.
// Records that can be empty must say they are not; records that overlay
// must carry the field over.
template <typename T>
void expect_every_field_shows(std::string_view what, std::string_view sample_text) {
  SCOPED_TRACE(what);
  const json::RecordDesc& desc = desc_of<T>();
  auto sample = json::from_text<json::Value>(sample_text);
  // A failed ASSERT returns from this function alone, which is why it must return void. The
  // calling test then goes on with the next record type.
  ASSERT_TRUE(sample.has_value()) << sample.error().message();
  ASSERT_TRUE(sample->is_object());
  // Together with the lookup of each key below, equal counts rule out sample keys that the table
  // does not know, which would otherwise go unnoticed.
  ASSERT_EQ(sample->as_object()->size(), desc.fields.size()) << "the sample gives a value to each key, no more";

  const T base{};
  const std::string base_json = json::to_compact(base);
  const std::string base_debug = debug_text(base);
  // Takes the last word of the table's description, so "struct TextOutline" gives "TextOutline".
  // Without a space, rfind returns npos, adding one wraps to 0, and the whole string is used.
  EXPECT_TRUE(base_debug.starts_with(desc.expecting.substr(desc.expecting.rfind(' ') + 1)));
  for (const json::FieldDesc& f : desc.fields) {
    SCOPED_TRACE(f.key);
    const json::Value* value = sample->get(f.key);
    ASSERT_NE(value, nullptr) << "the sample lacks this key";
    // A fresh record for each row keeps earlier fields from hiding one that has no effect.
    T one{};
    json::ValueDe de(*value);
    // The row's reader gets the address of the whole record and finds its own field there, so this
    // uses the same table entry that is being tested.
    auto read = f.read(de, &one);
    ASSERT_TRUE(read.has_value()) << read.error().message();

    // This also fails when the sample merely repeats the default, so sample values have to be
    // chosen to differ from it.
    EXPECT_NE(json::to_compact(one), base_json);
    const std::string debug = debug_text(one);
    EXPECT_NE(debug, base_debug);
    // A changed text is not enough: the field must appear under its JSON key, followed by a colon
    // and a space.
    EXPECT_NE(debug.find(std::string(f.key) + ": "), std::string::npos) << debug;
    // Types without is_empty() skip this at compile time. For the others, a field that is_empty()
    // forgot would let a record with content pass for an empty one.
    if constexpr (requires { one.is_empty(); }) {
      EXPECT_FALSE(one.is_empty());
    }
    if constexpr (requires(T& t) { t.overlay(one); }) {
      // Rows flagged as not overlaid are exempt, since their field is not meant to pass from one
      // record to another.
      if (!(f.flags & json::FIELD_NOT_OVERLAID)) {
        // Overlaying onto a default record leaves the one field as the sole difference, so the two
        // texts must match in full. A field missing from overlay() would leave the default text
        // here.
        T over{};
        over.overlay(one);
        EXPECT_EQ(debug_text(over), debug) << "overlay carries the field over";
      }
    }
  }
}

// Shared by the Border check and by the edges of the Borders sample, so a new border field needs
// adding only here.
constexpr std::string_view BORDER = R"({"style":"single","width":1.5,"color":[1,2,3],"space":2.0})";

TEST(FieldTables, EveryFieldShowsInJsonAndDebugText) {
  // Empty objects such as those for border and textEffects are enough for optional parts, because
  // present but empty must differ from absent.
  expect_every_field_shows<CharProps>(
      "CharProps",
      R"({"style":"S","font":"F","size":11.0,"bold":true,"italic":true,"underline":"single",)"
      R"("underlineColor":[1,2,3],"strike":true,"doubleStrike":true,"color":"Auto","highlight":"yellow",)"
      R"("shading":[4,5,6],"border":{},"vertAlign":"superscript","caps":true,"smallCaps":true,"hidden":true,)"
      R"("spacing":1.5,"scale":90.0,"position":2.0,"kern":8.0,"outline":true,"shadow":true,"emboss":true,)"
      R"("engrave":true,"textEffects":{},"lang":"en-GB","noProof":true,"rtl":true,"cs":true,"fontCs":"C",)"
      R"("fontEa":"E","sizeCs":12.0,"boldCs":true,"italicCs":true,"langBidi":"ar-SA","link":"#x","ins":1,)"
      R"("del":2,"fmtChange":{"rev":3,"old":{}},"fontHansi":"H","fontTheme":"minorHAnsi",)"
      R"("fontHansiTheme":"minorHAnsi","fontEaTheme":"minorEastAsia","fontCsTheme":"minorBidi","langEa":"ja-JP"})");
  // Zero, false and empty lists are real settings for optional properties: "spaceAfter":0.0,
  // "widowControl":false and "tabs":[] must show up as different from unset.
  expect_every_field_shows<ParaProps>(
      "ParaProps",
      R"({"style":"S","align":"center","indentLeft":1.0,"indentRight":2.0,"indentFirst":3.0,)"
      R"("indentLeftChars":1.5,"indentRightChars":2.5,"indentFirstChars":-1.5,"spaceBefore":6.0,)"
      R"("spaceAfter":0.0,"lineSpacing":{"rule":"atLeast","value":14.0},"contextualSpacing":false,)"
      R"("mirrorIndents":true,"keepNext":true,"keepLines":true,"pageBreakBefore":true,"widowControl":false,)"
      R"("outlineLevel":2,"numbering":{"num":7,"level":1},"tabs":[],"shading":[1,2,3],"borders":{},)"
      R"("suppressHyphens":true,"suppressLineNumbers":true,"bidi":true,"dropCap":0,"kinsoku":false,)"
      R"("wordWrap":false,"overflowPunct":false,"topLinePunct":true,"autoSpaceDE":false,"autoSpaceDN":false,)"
      R"("numChange":{"rev":4,"original":"1."},"fmtChange":{"rev":5,"old":{}},"snapToGrid":false,)"
      R"("spaceBeforeAuto":true,"spaceAfterAuto":true,"spaceBeforeLines":1.5,"spaceAfterLines":0.5,)"
      R"("frame":{"width":72.0},"dropCapKind":"margin"})");
  expect_every_field_shows<TableStyleParts>(
      "TableStyleParts",
      R"({"borders":{},"fill":[1,2,3],"cellMargins":[1.0,2.0,3.0,4.0],"headerFill":[1,2,3],)"
      R"("headerChr":{"bold":true},"headerBorders":{},"bandFill":[1,2,3],"bandChr":{"bold":true},)"
      R"("bandBorders":{},"bandSize":2,"firstColChr":{"bold":true},"totalChr":{"bold":true},)"
      R"("totalBorderTop":{"style":"single","width":1.0,"color":null,"space":0.0},"firstColFill":[1,2,3],)"
      R"("firstColBorders":{},"lastColFill":[1,2,3],"lastColChr":{"bold":true},"lastColBorders":{},)"
      R"("totalFill":[1,2,3],"totalBorders":{},"colBandFill":[1,2,3],"colBandChr":{"bold":true},)"
      R"("colBandBorders":{}})");
  expect_every_field_shows<Style>(
      "Style",
      R"({"id":"A","name":"B","kind":"character","basedOn":"C","next":"D","linked":"E",)"
      R"("para":{"keepNext":true},"chr":{"bold":true},"priority":3,"quick":true,"hidden":true,)"
      R"("builtin":true,"locked":true,"table":{}})");
  // The false here is deliberate: the default for defaultParaPresent is true, so true would change
  // nothing and fail the check.
  expect_every_field_shows<StyleSheet>(
      "StyleSheet",
      R"({"defaultChr":{"bold":true},"defaultPara":{"keepNext":true},"defaultParaPresent":false,)"
      R"("styles":[{"id":"A"}]})");
  expect_every_field_shows<Border>("Border", BORDER);
  // The edges can share one value because they are read one at a time, each into its own record.
  // Keys must be spelled as in the table, including the underscore in inside_v, since the lookup
  // is by exact key.
  const std::string borders = std::string(R"({"top":)") + std::string(BORDER) + R"(,"left":)" +
                              std::string(BORDER) + R"(,"bottom":)" + std::string(BORDER) + R"(,"right":)" +
                              std::string(BORDER) + R"(,"between":)" + std::string(BORDER) + R"(,"inside_v":)" +
                              std::string(BORDER) + "}";
  expect_every_field_shows<Borders>("Borders", borders);
  expect_every_field_shows<TabStop>("TabStop", R"({"pos":72.0,"align":"decimal","leader":"dot"})");
  expect_every_field_shows<NumRef>("NumRef", R"({"num":7,"level":1})");
  expect_every_field_shows<NumChange>("NumChange", R"({"rev":4,"original":"1."})");
  expect_every_field_shows<TextFrame>(
      "TextFrame", R"({"width":72.0,"height":36.0,"heightRule":"exact","hSpace":9.0,"vSpace":0.0,"wrap":"around",)"
                   R"("hAnchor":"page","vAnchor":"text","x":10.0,"y":20.0,"xAlign":"center","yAlign":"top",)"
                   R"("anchorLock":true})");
  // The old properties carry one setting, so the record kept inside the change differs from a
  // default one as well.
  expect_every_field_shows<PropChange<CharProps>>("PropChange<CharProps>", R"({"rev":3,"old":{"bold":true}})");
  expect_every_field_shows<PropChange<ParaProps>>("PropChange<ParaProps>", R"({"rev":3,"old":{"bidi":true}})");
  // Inside TextEffects a part needs only to be present, so defaults such as width 0.75 will do for
  // the outline. The samples for the parts themselves, below, must move away from those defaults,
  // hence width 2.0 there.
  expect_every_field_shows<TextEffects>(
      "TextEffects",
      R"({"fill":{"type":"none"},"outline":{"color":null,"width":0.75,"transparency":0.0},)"
      R"("shadow":{},"glow":{},"reflection":{}})");
  expect_every_field_shows<TextOutline>("TextOutline", R"({"color":[1,2,3],"width":2.0,"transparency":10.0})");
  // The defaults are 50, 50, 0 and 0.5, so all four numbers here differ from them.
  expect_every_field_shows<Reflection>("Reflection",
                                       R"({"transparency":10.0,"size":20.0,"distance":3.0,"blur":1.0})");
  expect_every_field_shows<GradStop>("GradStop", R"({"pos":50.0,"color":[1,2,3],"transparency":10.0})");
  expect_every_field_shows<Shadow>(
      "Shadow",
      R"({"color":[1,2,3],"transparency":10.0,"blur":1.0,"distance":1.0,"angle":90.0,"rotWithShape":true})");
  expect_every_field_shows<Glow>("Glow", R"({"color":[1,2,3],"size":1.0,"transparency":10.0})");
  expect_every_field_shows<ShapeEffects>("ShapeEffects", R"({"shadow":{},"glow":{},"softEdge":2.0})");
  expect_every_field_shows<TextWarp>("TextWarp", R"({"preset":"textArchUp","adj":[["adj",5]]})");
}

// The forms of a fill, a union with its own text: each form by its name,
// and its fields from its table.
TEST(FieldTables, FillFormsShowTheirFields) {
  // A default fill is the none form, and its text is the bare word, without the TextFill:: prefix
  // that the other two carry.
  EXPECT_EQ(debug_text(TextFill{}), "None");
  auto solid = json::from_text<TextFill>(R"({"type":"solid","color":[1,2,3],"transparency":10.0})");
  ASSERT_TRUE(solid.has_value());
  EXPECT_EQ(debug_text(*solid), "TextFill::Solid { color: Rgb(1, 2, 3), transparency: 10.0 }");
  auto gradient = json::from_text<TextFill>(
      R"({"type":"gradient","stops":[{"pos":0.0,"color":[1,2,3],"transparency":0.0}],"angle":90.0})");
  ASSERT_TRUE(gradient.has_value());
  // The stops are written out inside the gradient's text, so fills that differ in a single stop
  // get different texts, and caches keyed on the text keep them apart.
  EXPECT_EQ(debug_text(*gradient),
            "TextFill::Gradient { stops: [GradStop { pos: 0.0, color: Rgb(1, 2, 3), transparency: 0.0 }], "
            "angle: 90.0 }");
}

}  // namespace
}  // namespace brivel::doc
