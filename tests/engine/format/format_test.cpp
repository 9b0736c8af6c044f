// The Font group through Session::run with the whole command table: the
// target rule, toggles, underline, sizes, colours, highlight, overlays,
// resets, change case, enclosed characters, the phonetic guide and the
// formatting state.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/text/eq.h"
#include "engine/cmd/format/format.h"
#include "json/codec.h"
#include "json/number_text.h"
#include "support/files.h"
#include "unicode/unicode.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace brivel::engine {
namespace {

using doc::Pos;
using namespace cmd_test;

// ASSERT_TRUE leaves only this helper, so after a refused command the calling test carries on and
// later checks may fail as a consequence. Read the first failure.
void run_ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
}

// The offset names the character that ends there: 1 reads the first character of ASCII text, and
// with bytes 1-3 formatted, 2 shows the formatting while 1 does not. The reference points into the
// paragraph, so use it before the next command changes the document.
const doc::CharProps& at(const Session& s, uint32_t block, uint64_t off) {
  return s.doc.body[block]->para()->props_at(off);
}

// Changes the document directly, past Session::run, to lay down a starting state. It sets bold
// alone; bold_cs stays as it was.
void bold(Session& s, uint32_t block, uint64_t from, uint64_t to) {
  ASSERT_TRUE(s.doc.format_range(Pos::body(block, from), Pos::body(block, to), [](doc::CharProps& c) { c.bold = true; }));
}

TEST(FormatTable, ThirtySevenRowsInOrder) {
  const char* ids[] = {
      "format.bold",        "format.italic",      "format.underline",    "format.doubleUnderline",
      "format.wordUnderline", "format.strikethrough", "format.border",    "format.doubleStrikethrough",
      "format.subscript",   "format.superscript", "format.allCaps",      "format.smallCaps",
      "format.hidden",      "format.outline",     "format.shadow",       "format.emboss",
      "format.engrave",     "format.font",        "format.size",         "format.growFont",
      "format.shrinkFont",  "format.growFont1",   "format.shrinkFont1",  "format.color",
      "format.highlight",   "format.shading",     "format.changeCase",   "format.clear",
      "format.resetChar",   "format.spacing",     "format.scale",        "format.position",
      "format.charStyle",   "format.set",         "format.fontDialog",   "format.enclose",
      "format.state"};
  const auto specs = cmd::format::specs();
  // ASSERT, because the loop below indexes ids by the table's size and a longer table would read
  // past the array. A new row must be added here at its exact place. format.phonetic, which is run
  // further down, is not one of these rows.
  ASSERT_EQ(specs.size(), std::size(ids));
  for (size_t k = 0; k < specs.size(); ++k) {
    EXPECT_EQ(specs[k].id, ids[k]);
    // One of these opens a dialog and the other reports values; every other row has to be marked
    // as mutating.
    const bool query = specs[k].id == "format.fontDialog" || specs[k].id == "format.state";
    EXPECT_EQ(specs[k].mutates, !query) << ids[k];
  }
}

TEST(FormatTarget, CaretWordsAndTypingProperties) {
  struct Case {
    const char* text;
    uint64_t caret;
    // The bytes "format.bold" makes bold, "" for none (typing properties).
    const char* bolded;
  };
  // A word is taken only when the caret is strictly inside it: in "word next" 4 is the word's end
  // and 0 its start, so both set typing properties instead. Apostrophes, underscores, digits and
  // accented letters belong to the word. In the last row the first accented letter fills bytes
  // 2-3, so caret 4 stands before the "t" and bytes 2-6 turn bold.
  const Case cases[] = {
      {"say don't now", 6, "don't"},       {"my foo_bar x", 5, "foo_bar"}, {"word next", 4, ""},
      {"word next", 0, ""},                {"word", 4, ""},                {"a 12b c", 3, "12b"},
      {"x \xC3\xA9t\xC3\xA9 y", 4, "\xC3\xA9t\xC3\xA9"},
  };
  for (const Case& c : cases) {
    Session s = real_session({c.text});
    s.sel = Selection::caret(Pos::body(0, c.caret));
    run_ok(s, "format.bold");
    std::string got;
    const doc::Paragraph& p = *s.doc.body[0]->para();
    // The bold pieces are joined, so the word may be split over several runs without upsetting the
    // comparison.
    for (const doc::RunRange& r : p.run_ranges()) {
      if (r.props->bold == true) got += p.text.substr(r.range.start, r.range.end - r.range.start);
    }
    EXPECT_EQ(got, c.bolded) << c.text << " @" << c.caret;
    // One or the other happens, not both: text turns bold, or the typing properties are set.
    EXPECT_EQ(s.typing.has_value(), std::string_view(c.bolded).empty()) << c.text;
    EXPECT_EQ(s.sel, Selection::caret(Pos::body(0, c.caret)));
  }
  // An empty paragraph: typing properties and the mark.
  Session e = real_session({""});
  run_ok(e, "format.bold");
  EXPECT_EQ(e.typing->bold, std::optional<bool>(true));
  EXPECT_EQ(e.doc.body[0]->para()->mark->bold, std::optional<bool>(true));
}

TEST(FormatToggles, MixedOnThenExplicitOff) {
  Session s = real_session({"bold and plain"});
  bold(s, 0, 0, 4);
  select(s, 0, 0, 0, 14);
  // Only bytes 0-3 are bold, so the selection is mixed and the first call switches all of it on.
  // The second finds it wholly bold and stores an explicit false, which is not the same as leaving
  // the value absent.
  run_ok(s, "format.bold");
  EXPECT_EQ(at(s, 0, 10).bold, std::optional<bool>(true));
  EXPECT_EQ(at(s, 0, 10).bold_cs, std::optional<bool>(true));
  run_ok(s, "format.bold");
  EXPECT_EQ(at(s, 0, 2).bold, std::optional<bool>(false));
  EXPECT_EQ(at(s, 0, 2).bold_cs, std::optional<bool>(false));
  // "value" decides even where the parameters document {}.
  run_ok(s, "format.hidden", R"({"value":false})");
  EXPECT_EQ(at(s, 0, 2).hidden, std::optional<bool>(false));
  // Subscript also goes off to an explicit value, Baseline. The border below has no such value, so
  // its second call removes the property.
  run_ok(s, "format.subscript");
  EXPECT_EQ(at(s, 0, 2).vert_align, doc::VertAlign::Subscript);
  run_ok(s, "format.subscript");
  EXPECT_EQ(at(s, 0, 2).vert_align, doc::VertAlign::Baseline);
  run_ok(s, "format.border");
  EXPECT_EQ(at(s, 0, 2).border, (doc::Border{doc::BorderStyle::Single, 0.5f, std::nullopt, 0}));
  run_ok(s, "format.border");
  EXPECT_FALSE(at(s, 0, 2).border);

  struct Underline {
    const char* params;
    std::optional<doc::Underline> before;
    doc::Underline after;
  };
  // A style that is not recognised, "zigzag", gives a single underline and no error. "value":false
  // wins over a style named beside it. With no parameters, an underline of another kind counts as
  // on: Dotted goes to None, not to Single.
  const Underline underlines[] = {
      {R"({"style":"wavyHeavy"})", std::nullopt, doc::Underline::Wave},
      {R"({"style":"zigzag"})", std::nullopt, doc::Underline::Single},
      {R"({"style":"double","value":false})", doc::Underline::Single, doc::Underline::None},
      {R"({"value":true})", std::nullopt, doc::Underline::Single},
      {"{}", doc::Underline::Dotted, doc::Underline::None},
  };
  for (const Underline& u : underlines) {
    Session t = real_session({"abcd"});
    select(t, 0, 0, 0, 4);
    if (u.before) {
      ASSERT_TRUE(t.doc.format_range(Pos::body(0, 0), Pos::body(0, 4), [&](doc::CharProps& c) { c.underline = *u.before; }));
    }
    run_ok(t, "format.underline", u.params);
    EXPECT_EQ(at(t, 0, 1).underline, u.after) << u.params;
  }
  // Partly underlined: single; double underline never switches off.
  Session t = real_session({"abcd"});
  ASSERT_TRUE(t.doc.format_range(Pos::body(0, 0), Pos::body(0, 2), [](doc::CharProps& c) { c.underline = doc::Underline::Double; }));
  select(t, 0, 0, 0, 4);
  run_ok(t, "format.underline");
  // Offset 1 lies in the part that was double, so the mixed selection got one underline throughout
  // and the old kind was overwritten.
  EXPECT_EQ(at(t, 0, 1).underline, doc::Underline::Single);
  run_ok(t, "format.doubleUnderline");
  run_ok(t, "format.doubleUnderline");
  EXPECT_EQ(at(t, 0, 1).underline, doc::Underline::Double);
}

TEST(FormatValues, SizesColoursHighlightsAndLimits) {
  struct Size {
    const char* command;
    const char* params;
    float before;
    float after;
  };
  // format.size rounds to half points, ties upward: 11.25 doubled is 22.5, rounds to 23 and gives
  // 11.5. growFont and shrinkFont step along a ladder: 12 goes to 14 or 11, and 5 jumps to 8.
  // Above 72, growing goes by tens, 72 to 80 to 90, and stops at 1638, while shrinking 100 lands
  // on 72. Below 8, shrinking ends at 1. The commands ending in 1 move by one point and also stop
  // at 1.
  const Size sizes[] = {
      {"format.size", R"({"size":11.3})", 12, 11.5f},    {"format.size", R"({"size":11.2})", 12, 11},
      {"format.size", R"({"size":11.25})", 12, 11.5f},   {"format.growFont", "{}", 12, 14},
      {"format.growFont", "{}", 10.5f, 11},              {"format.growFont", "{}", 72, 80},
      {"format.growFont", "{}", 80, 90},                 {"format.growFont", "{}", 5, 8},
      {"format.growFont", "{}", 1635, 1638},             {"format.shrinkFont", "{}", 12, 11},
      {"format.shrinkFont", "{}", 100, 72},              {"format.shrinkFont", "{}", 8.5f, 8},
      {"format.shrinkFont", "{}", 8, 1},                 {"format.shrinkFont1", "{}", 1, 1},
      {"format.growFont1", "{}", 12, 13},
  };
  for (const Size& c : sizes) {
    Session s = real_session({"text"});
    ASSERT_TRUE(s.doc.format_range(Pos::body(0, 0), Pos::body(0, 4), [&](doc::CharProps& p) { p.size = c.before; }));
    select(s, 0, 0, 0, 4);
    run_ok(s, c.command, c.params);
    EXPECT_EQ(at(s, 0, 1).size, std::optional<float>(c.after)) << c.command << " from " << c.before;
    EXPECT_EQ(at(s, 0, 1).size_cs, std::optional<float>(c.after));
  }
  // Mixed sizes grow from the first run's along the ladder (10 → 10.5).
  Session mixed = real_session({"tenX"});
  ASSERT_TRUE(mixed.doc.format_range(Pos::body(0, 0), Pos::body(0, 3), [](doc::CharProps& p) { p.size = 10; }));
  ASSERT_TRUE(mixed.doc.format_range(Pos::body(0, 3), Pos::body(0, 4), [](doc::CharProps& p) { p.size = 20; }));
  select(mixed, 0, 0, 0, 4);
  run_ok(mixed, "format.growFont");
  // Offset 4 reads the "X", which was 20 points: the new size is worked out once and given to the
  // whole selection, not run by run.
  EXPECT_EQ(at(mixed, 0, 4).size, std::optional<float>(10.5f));

  struct Highlight {
    const char* text;
    doc::Highlight value;
  };
  // Case, spaces, hyphens and the percent sign do not matter in a name. "green" means the bright
  // one, and the darker Green has to be asked for as "darkgreen".
  const Highlight highlights[] = {{"green", doc::Highlight::BrightGreen}, {"Gray 50", doc::Highlight::Gray50},
                                  {"GRAY-50", doc::Highlight::Gray50},    {"gray50%", doc::Highlight::Gray50},
                                  {"darkCyan", doc::Highlight::Teal},     {"darkgreen", doc::Highlight::Green},
                                  {"none", doc::Highlight::None}};
  for (const Highlight& h : highlights) {
    Session s = real_session({"text"});
    select(s, 0, 0, 0, 4);
    run_ok(s, "format.highlight", fmt::format(R"({{"color":"{}"}})", h.text));
    EXPECT_EQ(at(s, 0, 1).highlight, h.value) << h.text;
  }

  Session s = real_session({"text"});
  select(s, 0, 0, 0, 4);
  // With no colour given, the highlight is yellow.
  run_ok(s, "format.highlight");
  EXPECT_EQ(at(s, 0, 1).highlight, doc::Highlight::Yellow);
  // Surrounding space, a leading # and lower-case digits are accepted, and "auto" in either case.
  run_ok(s, "format.color", R"({"color":" #ff8000"})");
  EXPECT_EQ(at(s, 0, 1).color, doc::TextColor::of(doc::Rgb{255, 128, 0}));
  run_ok(s, "format.color", R"({"color":"AUTO"})");
  EXPECT_EQ(at(s, 0, 1).color, doc::TextColor::automatic());
  run_ok(s, "format.shading", R"({"color":"00FF00"})");
  // This call succeeds and leaves no shading at all, whereas format.color refuses a colour name
  // such as "red", as the refusals below show.
  run_ok(s, "format.shading", R"({"color":"green"})");
  EXPECT_FALSE(at(s, 0, 1).shading);
  // Values outside the range are pulled to its nearest end without an error: 500 becomes 100, 0
  // percent becomes 1 and -5000 becomes -1584. format.size differs and refuses what is out of
  // range.
  run_ok(s, "format.spacing", R"({"points":500})");
  run_ok(s, "format.scale", R"({"percent":0})");
  run_ok(s, "format.position", R"({"points":-5000})");
  EXPECT_EQ(at(s, 0, 1).spacing, std::optional<float>(100));
  EXPECT_EQ(at(s, 0, 1).scale, std::optional<float>(1));
  EXPECT_EQ(at(s, 0, 1).position, std::optional<float>(-1584));
  // The name is trimmed and goes to the font and its font_cs twin only. The East Asian font
  // changes only when "eastAsia" is given.
  run_ok(s, "format.font", R"({"name":"  Georgia  "})");
  EXPECT_EQ(at(s, 0, 1).font, std::optional<std::string>("Georgia"));
  EXPECT_EQ(at(s, 0, 1).font_cs, std::optional<std::string>("Georgia"));
  EXPECT_FALSE(at(s, 0, 1).font_ea);
  run_ok(s, "format.font", R"({"name":"Arial","eastAsia":"MS Mincho"})");
  EXPECT_EQ(at(s, 0, 1).font_ea, std::optional<std::string>("MS Mincho"));

  const std::string long_name(129, 'x');
  struct Refusal {
    const char* command;
    std::string params;
    const char* message;
  };
  // All these run on the session used above. A font name of blanks is refused, as is one of 129
  // characters, and the message says which of the two parameters was bad.
  const Refusal refusals[] = {
      {"format.size", R"({"size":0.5})", "bad parameters: size must be between 1 and 1638"},
      {"format.size", R"({"size":2000})", "bad parameters: size must be between 1 and 1638"},
      {"format.size", "{}", "bad parameters: `size` (number) is required"},
      {"format.color", R"({"color":"red"})", "bad parameters: color must be RRGGBB or auto"},
      {"format.color", "{}", "bad parameters: `color` (string) is required"},
      {"format.highlight", R"({"color":"mauve"})", "bad parameters: unknown highlight colour `mauve`"},
      {"format.font", "{}", "bad parameters: `name` or `eastAsia` (string) is required"},
      {"format.font", R"({"name":"  "})", "bad parameters: bad font name `name`"},
      {"format.font", R"({"name":"A","eastAsia":")" + long_name + "\"}", "bad parameters: bad font name `eastAsia`"},
      {"format.charStyle", R"({"style":"Nope"})", "bad parameters: no style `Nope`"},
      {"format.spacing", "{}", "bad parameters: `points` (number) is required"},
      {"format.scale", "{}", "bad parameters: `percent` (number) is required"},
  };
  // outcome gives the error text of a refused command, or the result's JSON when it succeeds, so a
  // call that is wrongly accepted fails this comparison too.
  for (const Refusal& r : refusals) EXPECT_EQ(outcome(s, r.command, r.params), r.message) << r.params;
}

// format.set and styles.modify take a colour as "RRGGBB", the form of every
// other colour parameter, besides the record's own form; each way gives the
// same properties.
TEST(FormatStyleSetReset, ColoursAsSixHexDigits) {
  struct Colour {
    std::string_view id;
    std::string_view hex;     // the parameters with "RRGGBB"
    std::string_view record;  // the same in the record's form, or an error
  };
  // The digits are read in pairs, so 112233 becomes 17, 34, 51. A text colour is wrapped in "Rgb"
  // because it may also be "Auto"; underline, shading and border colours are bare triples. The
  // border row shows that a colour nested one level deeper is converted as well.
  const Colour cases[] = {
      {"format.set", R"({"props": {"color": "FF0000"}})", R"({"props": {"color": {"Rgb": [255, 0, 0]}}})"},
      {"format.set", R"({"props": {"color": "#c00000"}})", R"({"props": {"color": {"Rgb": [192, 0, 0]}}})"},
      {"format.set", R"({"props": {"color": "automatic"}})", R"({"props": {"color": "Auto"}})"},
      {"format.set", R"({"props": {"underlineColor": "00FF00", "shading": "0000ff"}})",
       R"({"props": {"underlineColor": [0, 255, 0], "shading": [0, 0, 255]}})"},
      {"format.set", R"({"props": {"border": {"style": "single", "width": 1, "color": "112233", "space": 0}}})",
       R"({"props": {"border": {"style": "single", "width": 1, "color": [17, 34, 51], "space": 0}}})"},
      {"styles.modify", R"({"style": "Normal", "chr": {"color": "FF0000"}})",
       R"({"style": "Normal", "chr": {"color": {"Rgb": [255, 0, 0]}}})"},
      {"styles.modify", R"({"style": "Normal", "para": {"shading": "EEEEEE"}})",
       R"({"style": "Normal", "para": {"shading": [238, 238, 238]}})"},
  };
  for (const Colour& c : cases) {
    Session hex = real_session({"some words"});
    select(hex, 0, 0, 0, 4);
    Session record = real_session({"some words"});
    select(record, 0, 0, 0, 4);
    run_ok(hex, c.id, c.hex);
    run_ok(record, c.id, c.record);
    // Whole documents are compared, so a difference anywhere shows, not just one in the colour
    // that was set.
    EXPECT_EQ(json::to_pretty(hex.doc), json::to_pretty(record.doc)) << c.hex;
  }
  // Text that is no colour is still refused, with the record reader's words.
  Session s = real_session({"some words"});
  select(s, 0, 0, 0, 4);
  for (const char* p : {R"({"props": {"color": "red"}})", R"({"props": {"shading": "12345"}})"}) {
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // reader's own wording free. "12345" fails for having five digits.
    EXPECT_EQ(outcome(s, "format.set", p).rfind("bad parameters: ", 0), 0u) << p;
  }
  // A refused call must leave the text as it was.
  EXPECT_EQ(at(s, 0, 1).color, std::nullopt);
}

TEST(FormatStyleSetReset, StylesOverlaysAndResets) {
  Session s = real_session({"link here", "other"});
  select(s, 0, 0, 0, 4);
  // The style is looked up from the name as typed, and its id, "Heading1", is what the text
  // stores.
  run_ok(s, "format.charStyle", R"({"style":"heading 1"})");
  EXPECT_EQ(at(s, 0, 1).style, std::optional<std::string>("Heading1"));
  // A size given alone is copied to size_cs; a "sizeCs" given beside it, as in the next call, is
  // kept as it stands.
  run_ok(s, "format.set", R"({"props":{"size":14}})");
  EXPECT_EQ(at(s, 0, 1).size_cs, std::optional<float>(14));
  run_ok(s, "format.set", R"({"props":{"size":14,"sizeCs":10}})");
  EXPECT_EQ(at(s, 0, 1).size_cs, std::optional<float>(10));
  EXPECT_EQ(outcome(s, "format.set").rfind("bad parameters: ", 0), 0u);

  // A styled, formatted hyperlink: clear keeps only the link; resetChar
  // keeps the character style too.
  auto linked = [] {
    Session t = real_session({"see site now"});
    EXPECT_TRUE(t.doc.format_range(Pos::body(0, 4), Pos::body(0, 8), [](doc::CharProps& c) {
      c.link = std::string("https://example.com/");
      c.style = std::string("Hyperlink");
      c.bold = true;
    }));
    select(t, 0, 4, 0, 8);
    // The paragraph gets a style of its own, so the tests can tell a reset of characters from one
    // that reaches the paragraph.
    t.doc.body[0].make_mut().para()->props.make_mut().style = std::string("Heading1");
    return t;
  };
  Session c = linked();
  run_ok(c, "format.clear");
  EXPECT_TRUE(at(c, 0, 5).link);
  EXPECT_FALSE(at(c, 0, 5).style);
  EXPECT_FALSE(at(c, 0, 5).bold);
  // The selection covers only four bytes, yet clear takes the style off the whole paragraph.
  EXPECT_FALSE(c.doc.body[0]->para()->props->style);
  Session r = linked();
  run_ok(r, "format.resetChar");
  EXPECT_EQ(at(r, 0, 5).style, std::optional<std::string>("Hyperlink"));
  EXPECT_FALSE(at(r, 0, 5).bold);
  EXPECT_EQ(r.doc.body[0]->para()->props->style, std::optional<std::string>("Heading1"));
  // A caret between two words: clear empties the typing properties and the
  // paragraph's formatting; resetChar only the typing properties.
  Session cc = linked();
  // Offset 3 is the end of "see", so there is no word to act on. resetChar has to run first: clear
  // removes the paragraph style that the check between them needs to find.
  cc.sel = Selection::caret(Pos::body(0, 3));
  cc.typing = doc::CharProps{};
  cc.typing->italic = true;
  run_ok(cc, "format.resetChar");
  EXPECT_TRUE(cc.typing->is_empty());
  EXPECT_TRUE(cc.doc.body[0]->para()->props->style);
  run_ok(cc, "format.clear");
  EXPECT_FALSE(cc.doc.body[0]->para()->props->style);

  // Opening the dialog only queues a request for the interface and must not add an undo step.
  const size_t steps = s.undo_stack.size();
  run_ok(s, "format.fontDialog");
  EXPECT_EQ(s.undo_stack.size(), steps);
  EXPECT_EQ(s.ui_requests.back().to_compact(), R"({"open":"font"})");
}

TEST(FormatColumn, AThreeRowBlockIsFormattedRowByRow) {
  Session s = real_session({"abcdef", "ghijkl", "mnopqr"});
  s.sel = Selection{Pos::body(0, 1), Pos::body(2, 3)};
  // The block carries the selection's own anchor and focus, which is how it can be told later
  // whether it still applies. Row 1 runs backwards, from 3 to 1, and must be formatted like the
  // others.
  s.column = cmd::column::ColumnBlock{s.sel.anchor, s.sel.focus,
                                      {{Pos::body(0, 1), Pos::body(0, 3)},
                                       {Pos::body(1, 3), Pos::body(1, 1)},
                                       {Pos::body(2, 1), Pos::body(2, 3)}},
                                      0, 0};
  run_ok(s, "format.italic");
  // Bytes 1 and 2 of each row are in the block. Offset 2 reads byte 1, while offsets 4 and 1 read
  // bytes 3 and 0, its neighbours on either side.
  for (uint32_t row = 0; row < 3; ++row) {
    EXPECT_EQ(at(s, row, 2).italic, std::optional<bool>(true)) << row;
    EXPECT_FALSE(at(s, row, 4).italic) << row;
    EXPECT_FALSE(at(s, row, 1).italic) << row;
  }
  // Once the selection moved away, the block no longer counts.
  s.sel = Selection{Pos::body(0, 0), Pos::body(0, 6)};
  run_ok(s, "format.italic");
  EXPECT_EQ(at(s, 0, 6).italic, std::optional<bool>(true));
  // Row 1 is the proof: the block was italic throughout, so a toggle that still used it would have
  // switched this off.
  EXPECT_EQ(at(s, 1, 2).italic, std::optional<bool>(true));
}

// An inline object shows up in this text as the three bytes EF BF BC.
std::string body0(const Session& s) { return s.doc.body[0]->para()->text; }

TEST(FormatChangeCase, ModesAndTheCycle) {
  Session s = real_session({"say hello now"});
  s.sel = Selection::caret(Pos::body(0, 6));
  // Without a mode, the word around the caret is cycled, and the next form follows from how it is
  // written now: lower to upper, upper to capitalised, capitalised to lower.
  run_ok(s, "format.changeCase");
  EXPECT_EQ(body0(s), "say HELLO now");
  run_ok(s, "format.changeCase");
  EXPECT_EQ(body0(s), "say Hello now");
  run_ok(s, "format.changeCase");
  EXPECT_EQ(body0(s), "say hello now");

  struct Case {
    const char* text;
    uint64_t from;
    uint64_t to;
    const char* mode;
    const char* result;
  };
  // In the second row the selection starts inside a word, so its first letter is not raised. Title
  // case starts a word after a digit, but not after a hyphen or the inner stop of "e.g."; sentence
  // case starts again after each stop, even with no space, giving "e.G.". "Upper" with a capital
  // is not the mode "upper" and comes out as sentence case. A sigma at the end of a word takes its
  // final form, and the sharp s becomes SS.
  const Case cases[] = {
      {"first one. second one", 0, 21, "sentence", "First one. Second one"},
      {"first one. second one", 1, 21, "sentence", "first one. Second one"},
      {"mIxED case-word here", 0, 20, "title", "Mixed Case-word Here"},
      {"Hello", 0, 5, "toggle", "hELLO"},
      {"3rd e.g. x", 0, 10, "title", "3Rd E.g. X"},
      {"3rd e.g. x", 0, 10, "sentence", "3Rd e.G. X"},
      {"abc def", 0, 7, "Upper", "Abc def"},
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", 0, 8, "lower", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},
      {"stra\xC3\x9F" "e", 0, 7, "upper", "STRASSE"},
      {"abcdef", 0, 3, "upper", "ABCdef"},
  };
  for (const Case& c : cases) {
    Session t = real_session({c.text});
    select(t, 0, c.from, 0, c.to);
    run_ok(t, "format.changeCase", fmt::format(R"({{"mode":"{}"}})", c.mode));
    EXPECT_EQ(body0(t), c.result) << c.text << " " << c.mode;
  }

  // Runs keep their formatting; a length change keeps its run's.
  Session r = real_session({"aaß bb"});
  bold(r, 0, 0, 2);
  select(r, 0, 0, 0, 7);
  run_ok(r, "format.changeCase", R"({"mode":"upper"})");
  EXPECT_EQ(body0(r), "AASS BB");
  EXPECT_EQ(at(r, 0, 1).bold, std::optional<bool>(true));
  // Offset 3 reads the first S, which came from the letter after the bold part and so is not bold.
  EXPECT_FALSE(at(r, 0, 3).bold);
  // A focus inside a group whose length changed ends at its new end.
  Session f = real_session({"\xC4\xB0x"});
  select(f, 0, 0, 0, 3);
  run_ok(f, "format.changeCase", R"({"mode":"lower"})");
  // The two-byte capital becomes "i" and a two-byte combining dot, three bytes in all. That moves
  // the end of the selection from 3 to 4.
  EXPECT_EQ(body0(f), "i\xCC\x87x");
  EXPECT_EQ(f.sel.focus.off, 4u);
}

// Text of ASCII alone changes case byte by byte; the same text followed by
// a letter beyond ASCII goes character by character: both agree on it.
TEST(FormatChangeCase, AsciiTextAsTheGeneralRulesGiveIt) {
  // The sample mixes stops, a tab, a newline, a double space, a hyphen and a digit before letters.
  // Start offset 4 falls inside the first word, so the rule for partly selected words is compared
  // too.
  const std::string text = "mIxED case. word!\tnext? e.g. 3rd\nAnd  so-on; OK";
  for (const char* mode : {"upper", "lower", "toggle", "title", "sentence"}) {
    for (const uint64_t from : {uint64_t{0}, uint64_t{4}}) {
      Session ascii = real_session({text});
      select(ascii, 0, from, 0, text.size());
      run_ok(ascii, "format.changeCase", fmt::format(R"({{"mode":"{}"}})", mode));
      // The added space keeps the last word apart from the new letter. Space and letter are three
      // bytes, hence the + 3.
      Session wider = real_session({text + " \xC3\xA9"});
      select(wider, 0, from, 0, text.size() + 3);
      run_ok(wider, "format.changeCase", fmt::format(R"({{"mode":"{}"}})", mode));
      EXPECT_EQ(body0(ascii), body0(wider).substr(0, text.size())) << mode << " from " << from;
      // ASCII letters keep their length when their case changes, so the focus stays at the end of
      // the text.
      EXPECT_EQ(ascii.sel.focus.off, text.size()) << mode;
    }
  }
}

TEST(FormatChangeCase, UpperAndLowerAsPythonGivesThem) {
  std::istringstream in(brivel::test::read_file(brivel::test::data_path("case_words.tsv")));
  std::string line;
  size_t checked = 0;
  while (std::getline(in, line)) {
    // Each remaining line holds a word, its upper-case form and its lower-case form, separated by
    // tabs.
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find('\t');
    const size_t b = line.find('\t', a + 1);
    const std::string word = line.substr(0, a);
    const std::string upper = line.substr(a + 1, b - a - 1);
    const std::string lower = line.substr(b + 1);
    for (const auto& [mode, want] : {std::pair<const char*, std::string>{"upper", upper}, {"lower", lower}}) {
      Session s = real_session({word});
      select(s, 0, 0, 0, word.size());
      run_ok(s, "format.changeCase", fmt::format(R"({{"mode":"{}"}})", mode));
      EXPECT_EQ(body0(s), want) << word << " " << mode;
    }
    checked += 1;
  }
  // Without this, a file with no usable lines would pass with nothing compared.
  EXPECT_GT(checked, 0u);
}

TEST(FormatEnclose, MakeChangeRemoveAndRefuse) {
  Session s = real_session({"\xE5\xAD\x97 ab"});
  // One full-width character, three bytes long. The object that replaces it takes three bytes as
  // well, so the selection afterwards is again 0 to 3.
  select(s, 0, 0, 0, 3);
  run_ok(s, "format.enclose", R"({"shape":"circle"})");
  const doc::Paragraph* p = s.doc.body[0]->para();
  ASSERT_EQ(p->objects.size(), 1u);
  const auto* field = p->objects[0].as<doc::InlineObject::Field>();
  ASSERT_TRUE(field);
  EXPECT_EQ(field->result, "\xE5\xAD\x97");
  // The shape is kept only inside the field's instruction, so it is read back by parsing that.
  const auto parsed = doc::eq::Enclosure::parse(field->instr);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->shape, doc::eq::EncloseShape::Circle);
  EXPECT_EQ(s.sel, (Selection{Pos::body(0, 0), Pos::body(0, 3)}));

  // A caret after it: the shape changes, text and style stay.
  s.sel = Selection::caret(Pos::body(0, 3));
  run_ok(s, "format.enclose", R"({"shape":"diamond"})");
  EXPECT_EQ(doc::eq::Enclosure::parse(s.doc.body[0]->para()->objects[0].as<doc::InlineObject::Field>()->instr)->shape,
            doc::eq::EncloseShape::Diamond);
  // Before it, null: back to plain text, selected.
  s.sel = Selection::caret(Pos::body(0, 0));
  run_ok(s, "format.enclose", R"({"shape":null})");
  EXPECT_EQ(body0(s), "\xE5\xAD\x97 ab");
  EXPECT_EQ(s.sel, (Selection{Pos::body(0, 0), Pos::body(0, 3)}));

  Session two = real_session({"ab"});
  select(two, 0, 0, 0, 2);
  // The shape's case and trailing space are ignored. The enlarge style is written as a switch at
  // the very end of the instruction.
  run_ok(two, "format.enclose", R"({"shape":"Square ","style":"enlarge"})");
  const std::string instr = two.doc.body[0]->para()->objects[0].as<doc::InlineObject::Field>()->instr;
  EXPECT_TRUE(instr.ends_with(" \\* enlarge")) << instr;

  Session caret = real_session({"xy"});
  caret.sel = Selection::caret(Pos::body(0, 1));
  // With a bare caret the character has to come from "text"; the same call without it is among the
  // refusals below.
  run_ok(caret, "format.enclose", R"({"shape":"circle","text":"1"})");
  EXPECT_EQ(caret.doc.body[0]->para()->objects.size(), 1u);

  struct Refusal {
    const char* text;
    uint64_t from;
    uint64_t to;
    const char* params;
    const char* message;
  };
  // A full-width character uses up the whole allowance and a half-width one half of it, so a
  // full-width character with an "a" is as much too long as "abc". Removal needs an enclosure to
  // remove. When the shape is missing and the style is bad, the missing shape is what gets
  // reported.
  const Refusal refusals[] = {
      {"abc", 0, 3, R"({"shape":"circle"})", "select one full-width character or up to two half-width characters"},
      {"\xE5\xAD\x97" "a", 0, 4, R"({"shape":"circle"})",
       "select one full-width character or up to two half-width characters"},
      {"ab", 0, 2, R"({"shape":null})", "no enclosed characters at the selection"},
      {"ab", 1, 1, R"({"shape":"circle"})", "select the characters to enclose"},
      {"ab", 0, 1, R"({"shape":"oval"})", "bad parameters: shape: circle|square|triangle|diamond|null"},
      {"ab", 0, 1, R"({"shape":"circle","style":"big"})", "bad parameters: style: shrink|enlarge"},
      {"ab", 0, 1, R"({"style":"big"})",
       "bad parameters: `shape` is required: circle, square, triangle, diamond, or null to remove"},
      {"ab", 0, 1, R"({"shape":"circle","text":"abc"})",
       "bad parameters: text: one full-width character or up to two half-width characters"},
  };
  for (const Refusal& r : refusals) {
    Session t = real_session({r.text});
    select(t, 0, r.from, 0, r.to);
    EXPECT_EQ(outcome(t, "format.enclose", r.params), r.message) << r.params;
  }
}

TEST(FormatPhonetic, NewChangeRemoveAndState) {
  Session s = real_session({"kanji here"});
  // The base size matters to the results: the guide's default size is half of it, 5.5.
  ASSERT_TRUE(s.doc.format_range(Pos::body(0, 0), Pos::body(0, 10), [](doc::CharProps& c) { c.size = 11; }));
  // Without "ruby" the command changes nothing: it reports the current values and asks for the
  // dialog. The base is empty because no text is selected.
  EXPECT_EQ(outcome(s, "format.phonetic"),
            R"({"align":"center","base":"","existing":false,"offset":0.0,"ruby":"","size":5.5})");
  EXPECT_EQ(s.ui_requests.back().to_compact(), R"({"open":"phonetic"})");
  select(s, 0, 0, 0, 5);
  EXPECT_EQ(outcome(s, "format.phonetic", R"({"ruby":"KAN"})"),
            R"({"align":"center","base":"kanji","existing":true,"offset":0.0,"ruby":"KAN","size":5.5})");
  const auto* ruby = s.doc.body[0]->para()->objects.at(0).as<doc::InlineObject::Ruby>();
  ASSERT_TRUE(ruby);
  // 9.9 fits 0.8 × 11 + 0.2 × 5.5, that is 8.8 for the base text and 1.1 for the guide.
  EXPECT_FLOAT_EQ(ruby->raise, 9.9f);
  // The five letters have moved into the object, which stands for them as one three-byte
  // placeholder.
  EXPECT_EQ(body0(s), "\xEF\xBF\xBC here");
  // Caret after it: a change keeps alignment; a new size keeps the offset.
  s.sel = Selection::caret(Pos::body(0, 3));
  run_ok(s, "format.phonetic", R"({"ruby":"x","size":10})");
  // Fetched again, because the pointer from before the command may no longer be valid.
  ruby = s.doc.body[0]->para()->objects.at(0).as<doc::InlineObject::Ruby>();
  EXPECT_EQ(ruby->ruby, "x");
  // A fifth of the guide's size goes into the raise: from 5.5 to 10 is 4.5 more, which adds 0.9
  // and gives 10.8 with the offset still 0.
  EXPECT_FLOAT_EQ(ruby->raise, 9.9f + 0.2f * 4.5f);
  // Null takes it away; the base text comes back selected.
  EXPECT_EQ(outcome(s, "format.phonetic", R"({"ruby":null})"),
            R"({"align":"center","base":"kanji","existing":false,"offset":0.0,"ruby":"","size":5.5})");
  EXPECT_EQ(body0(s), "kanji here");

  struct Refusal {
    uint64_t from;
    uint64_t to;
    const char* params;
    const char* message;
  };
  // Ruby text of blanks counts as a request to remove, so it is refused where there is no guide. A
  // bare caret away from a guide gets the same message as text that is not plain.
  const Refusal refusals[] = {
      {0, 0, R"({"ruby":"x"})", "a phonetic guide goes over plain text (no objects, tabs or breaks)"},
      {0, 2, R"({"ruby":"  "})", "no phonetic guide at the selection"},
      {0, 2, R"({"ruby":5})", "bad parameters: `ruby` must be a string or null"},
      {0, 2, R"({"ruby":"x","align":"middle"})", "bad parameters: unknown alignment `middle`"},
  };
  for (const Refusal& r : refusals) {
    Session t = real_session({"ab\tc"});
    select(t, 0, r.from, 0, r.to);
    EXPECT_EQ(outcome(t, "format.phonetic", r.params), r.message) << r.params;
  }
  Session tab = real_session({"ab\tc"});
  // This selection takes in the tab at offset 2; the refusals above stop short of it.
  select(tab, 0, 0, 0, 3);
  EXPECT_EQ(outcome(tab, "format.phonetic", R"({"ruby":"x"})"),
            "a phonetic guide goes over plain text (no objects, tabs or breaks)");
  // One character over the limit.
  Session many = real_session({std::string(256, 'a')});
  select(many, 0, 0, 0, 256);
  EXPECT_EQ(outcome(many, "format.phonetic", R"({"ruby":"x"})"), "a phonetic guide covers at most 255 characters");
  Session sizes = real_session({"ab"});
  select(sizes, 0, 0, 0, 2);
  // Both numbers are limited, not refused: the size to 1584, and an offset that would pull the
  // guide below the line leaves a raise of 0.
  run_ok(sizes, "format.phonetic", R"({"ruby":"x","size":5000,"offset":-5000})");
  ruby = sizes.doc.body[0]->para()->objects.at(0).as<doc::InlineObject::Ruby>();
  EXPECT_EQ(ruby->size, 1584.0f);
  EXPECT_EQ(ruby->raise, 0.0f);
}

TEST(FormatState, ValuesMixedAndTheParagraphStyle) {
  Session s = real_session({"bold word and"});
  bold(s, 0, 0, 4);
  // A 32-bit 11.3 widened directly to a double would print as 11.300000190734863; the state has to
  // show 11.3.
  ASSERT_TRUE(s.doc.format_range(Pos::body(0, 0), Pos::body(0, 13), [](doc::CharProps& c) { c.size = 11.3f; }));
  s.sel = Selection::caret(Pos::body(0, 2));
  json::Value state = MUST(s.run("format.state", json::Value::object()));
  EXPECT_EQ(state.get("bold")->to_compact(), "true");
  EXPECT_EQ(state.get("size")->to_compact(), "11.3");
  EXPECT_EQ(state.get("style")->to_compact(), R"("Normal")");
  select(s, 0, 0, 0, 13);
  // The second word gets another size, so the selection is mixed in both size and boldness. A
  // mixed size is reported as null, but mixed bold as false.
  ASSERT_TRUE(s.doc.format_range(Pos::body(0, 5), Pos::body(0, 13), [](doc::CharProps& c) { c.size = 10; }));
  state = MUST(s.run("format.state", json::Value::object()));
  EXPECT_EQ(state.get("bold")->to_compact(), "false");
  EXPECT_EQ(state.get("size")->to_compact(), "null");
  EXPECT_FALSE(state.get("font")->is_null());
  EXPECT_EQ(state.get("highlight")->to_compact(), "null");
  run_ok(s, "format.highlight");
  state = MUST(s.run("format.state", json::Value::object()));
  // The highlight is reported as a colour in hex digits, not by its name.
  EXPECT_EQ(state.get("highlight")->to_compact(), R"("FFFF00")");
  s.doc.body[0].make_mut().para()->props.make_mut().style = std::string("Missing");
  state = MUST(s.run("format.state", json::Value::object()));
  // A paragraph style that the document does not define is reported by its id in place of a name.
  EXPECT_EQ(state.get("styleName")->to_compact(), R"("Missing")");
}

TEST(FormatUndo, EveryChangeUndoesToTheSameJson) {
  const char* calls[][2] = {
      {"format.bold", "{}"},           {"format.underline", "{}"},        {"format.superscript", "{}"},
      {"format.font", R"({"name":"X"})"}, {"format.size", R"({"size":20})"}, {"format.growFont", "{}"},
      {"format.color", R"({"color":"FF0000"})"}, {"format.highlight", "{}"}, {"format.shading", R"({"color":"00FF00"})"},
      {"format.changeCase", "{}"},     {"format.clear", "{}"},            {"format.resetChar", "{}"},
      {"format.spacing", R"({"points":2})"}, {"format.scale", R"({"percent":50})"},
      {"format.position", R"({"points":3})"}, {"format.charStyle", R"({"style":"Strong"})"},
      {"format.set", R"({"props":{"italic":true}})"}, {"format.enclose", R"({"shape":"circle"})"},
      {"format.phonetic", R"({"ruby":"x"})"},
  };
  for (const auto& call : calls) {
    Session s = real_session({"ab cd", "ef"});
    // The bold letter and the paragraph style give clear and resetChar something to remove; on
    // plain text they would change nothing and the check that the document differs would fail.
    bold(s, 0, 0, 1);
    s.doc.body[0].make_mut().para()->props.make_mut().style = std::string("Heading1");
    // Two half-width characters are the most that format.enclose accepts, so this one selection
    // suits every call in the list.
    select(s, 0, 0, 0, 2);
    const std::string before = json::to_compact(s.doc);
    run_ok(s, call[0], call[1]);
    const std::string after = json::to_compact(s.doc);
    EXPECT_TRUE(before != after) << call[0];
    run_ok(s, "edit.undo");
    EXPECT_TRUE(json::to_compact(s.doc) == before) << call[0];
    run_ok(s, "edit.redo");
    EXPECT_TRUE(json::to_compact(s.doc) == after) << call[0];

    // Everything selected: whole paragraphs change in place and share
    // their new formatting; undo and redo still give the same JSON.
    Session all = real_session({"ab cd", "ef gh", "ij"});
    // Bold in one paragraph only, so the whole selection starts out mixed.
    bold(all, 1, 0, 2);
    run_ok(all, "select.all");
    const std::string whole_before = json::to_compact(all.doc);
    // Some calls do not apply to everything at once, format.enclose for one, since the text is far
    // more than two half-width characters. A refused call has nothing to undo.
    if (!all.run(call[0], params(call[1]))) continue;
    const std::string whole_after = json::to_compact(all.doc);
    run_ok(all, "edit.undo");
    EXPECT_TRUE(json::to_compact(all.doc) == whole_before) << call[0] << " on everything";
    run_ok(all, "edit.redo");
    EXPECT_TRUE(json::to_compact(all.doc) == whole_after) << call[0] << " on everything";
  }
}


// A 32-bit value goes into results as the double its shortest text reads
// back as; whole and half numbers take a shorter road that must agree.
TEST(FormatF32Value, SameDoubleAsTheShortestText) {
  // Widening 0.1f directly gives about 0.10000000149, while its shortest text reads back as 0.1,
  // so the two roads can differ. From 16777216 upwards a 32-bit float no longer holds every whole
  // number.
  const float cases[] = {0.0f,        -0.0f,      1.0f,        11.0f,      10.5f,       -1.5f,       0.25f,
                         0.1f,        11.3f,      12.75f,      1e-7f,      1048575.5f,  2097151.5f,  2097152.0f,
                         2097153.0f,  -2097151.0f, 16777216.0f, 16777218.0f, 123456792.0f, 1e13f,      3.4028235e38f};
  for (const float value : cases) {
    std::string text;
    json::append_f32(text, value);
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    const json::Value got = cmd::format::f32_value(value);
    // Whole numbers must stay Float too, which is why an offset of zero prints as 0.0 in the
    // phonetic results.
    ASSERT_EQ(got.kind(), json::Value::Kind::Float) << text;
    EXPECT_EQ(got.f64_value(), expected) << text;
    // Negative zero compares equal to zero, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(got.f64_value()), std::signbit(expected)) << text;
  }
  // JSON has no way to write an infinity or a NaN as a number, so they become null.
  EXPECT_TRUE(cmd::format::f32_value(std::numeric_limits<float>::infinity()).is_null());
  EXPECT_TRUE(cmd::format::f32_value(std::numeric_limits<float>::quiet_NaN()).is_null());
}

}  // namespace
}  // namespace brivel::engine
