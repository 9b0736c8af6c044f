// Style resolution: the order of the layers, which style kinds count where,
// the tab-stop merge at its 0.5 pt edge, and indents in character units.
#include "doc/style/style_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doc/core/debug_text.h"

namespace brivel::doc {
namespace {

// Leaves the character and paragraph properties untouched, so each test sets just what it is
// about. The parent is named by id, so it can be written before the parent is in any sheet;
// without one the style has no chain below it.
Style style(std::string id, StyleKind kind, std::optional<std::string> based_on = std::nullopt) {
  Style s;
  s.id = std::move(id);
  s.kind = kind;
  s.based_on = std::move(based_on);
  return s;
}

// Works on its own copy of the style and hands back the changed one, so calls can be nested inside
// push_back. The setter is a plain function pointer, so a lambda passed here must not capture
// anything.
Style with_chr(Style s, void (*set)(CharProps&)) {
  set(s.chr);
  return s;
}

// The sheet of the worked example: defaults size 11, Normal 12, Heading1
// 16, Strong bold.
StyleSheet example_sheet() {
  StyleSheet sheet = StyleSheet::empty();
  sheet.default_chr.size = 11;
  sheet.styles.push_back(with_chr(style("Normal", StyleKind::Paragraph), [](CharProps& c) { c.size = 12; }));
  sheet.styles.push_back(
      with_chr(style("Heading1", StyleKind::Paragraph, "Normal"), [](CharProps& c) { c.size = 16; }));
  sheet.styles.push_back(with_chr(style("Strong", StyleKind::Character), [](CharProps& c) { c.bold = true; }));
  return sheet;
}

TEST(ResolveChar, WorkedExampleHeadingWithCharacterStyle) {
  const StyleSheet sheet = example_sheet();
  CharProps run;
  run.style = "Strong";
  run.italic = true;
  // The size runs 11, 12, 16 through the defaults, Normal and Heading1. Strong and the run set no
  // size, so 16 stays, while bold comes from Strong and italic from the run.
  ResolvedChar r = sheet.resolve_char("Heading1", run);
  EXPECT_EQ(r.size, 16);
  EXPECT_TRUE(r.bold);
  EXPECT_TRUE(r.italic);
}

TEST(ResolveChar, LayersInOrder) {
  // Each layer sets the size (and the layers above it may leave it); the
  // case says which layers are present and which size wins.
  StyleSheet sheet = StyleSheet::empty();
  // The layers use different sizes, so the resolved number tells which layer won: 10 defaults, 11
  // extra, 12 Normal, 14 Para, 18 Char, 20 the run itself.
  sheet.default_chr.size = 10;
  sheet.styles.push_back(with_chr(style("Normal", StyleKind::Paragraph), [](CharProps& c) { c.size = 12; }));
  sheet.styles.push_back(with_chr(style("Para", StyleKind::Paragraph, "Normal"), [](CharProps& c) { c.size = 14; }));
  sheet.styles.push_back(with_chr(style("Char", StyleKind::Character), [](CharProps& c) { c.size = 18; }));
  // The table size 30 and the numbering size 31 are expected in no case, so either one in a result
  // means that a style of the wrong kind was applied.
  sheet.styles.push_back(with_chr(style("Tbl", StyleKind::Table), [](CharProps& c) { c.size = 30; }));
  sheet.styles.push_back(with_chr(style("Num", StyleKind::Numbering), [](CharProps& c) { c.size = 31; }));
  // Sets bold but no size, so a size of 18 in its case would have to come from the character style
  // it is based on.
  sheet.styles.push_back(
      with_chr(style("ThroughChar", StyleKind::Paragraph, "Char"), [](CharProps& c) { c.bold = true; }));
  sheet.styles.push_back(
      with_chr(style("CharOnPara", StyleKind::Character, "Para"), [](CharProps& c) { c.italic = true; }));

  CharProps extra;
  extra.size = 11;
  extra.style = "Char";  // ignored: the extra layer's style field plays no part

  struct Case {
    const char* what;
    // An unset id falls back on Normal, but an id that is not in the sheet does not: with
    // "Missing" the extra layer's 11 shows, where Normal would have given 12.
    std::optional<std::string_view> para_style;
    // Null means that there is no extra layer, which differs from a layer whose properties are all
    // unset only in how it is passed.
    const CharProps* extra;
    std::optional<std::string> run_style;
    std::optional<float> run_size;
    float size;
  };
  const Case cases[] = {
      {"defaults and Normal (no paragraph style)", std::nullopt, nullptr, std::nullopt, std::nullopt, 12},
      {"extra layer under Normal", std::nullopt, &extra, std::nullopt, std::nullopt, 12},
      {"extra layer over the defaults, no such paragraph style", "Missing", &extra, std::nullopt, std::nullopt, 11},
      {"paragraph style chain", "Para", &extra, std::nullopt, std::nullopt, 14},
      {"run's character style", "Para", &extra, "Char", std::nullopt, 18},
      {"run's own formatting last", "Para", &extra, "Char", 20.0f, 20},
      {"run style naming a paragraph style counts", "Normal", nullptr, "Para", std::nullopt, 14},
      {"run style naming a table style adds nothing", "Para", nullptr, "Tbl", std::nullopt, 14},
      {"run style naming a numbering style adds nothing", "Para", nullptr, "Num", std::nullopt, 14},
      {"paragraph style that is a table style adds nothing", "Tbl", nullptr, std::nullopt, std::nullopt, 10},
      {"character style in a paragraph chain adds nothing", "ThroughChar", nullptr, std::nullopt, std::nullopt, 10},
      {"an empty paragraph style id is used as it is", "", nullptr, std::nullopt, std::nullopt, 10},
  };
  for (const Case& c : cases) {
    // A new run for each case, so a style or size from the case before cannot carry over.
    CharProps run;
    run.style = c.run_style;
    run.size = c.run_size;
    EXPECT_EQ(sheet.resolve_char_in(c.para_style, c.extra, run).size, c.size) << c.what;
  }
  // A paragraph style based on a character style: the character style gives
  // nothing, the paragraph style itself does.
  EXPECT_TRUE(sheet.resolve_char("ThroughChar", CharProps{}).bold);
  // A run's character style based on a paragraph style takes both.
  CharProps run;
  run.style = "CharOnPara";
  // No paragraph style is found here, so 14 can only have come through the run's own chain:
  // CharOnPara gives italic and Para, below it, gives the size.
  ResolvedChar on_para = sheet.resolve_char("Missing", run);
  EXPECT_EQ(on_para.size, 14);
  EXPECT_TRUE(on_para.italic);
}

TEST(ResolveChar, ExtraLayerSitsBelowTheParagraphStyle) {
  StyleSheet sheet = StyleSheet::empty();
  // False is a set value here, not an absent one, so it overrides the true of the extra layer.
  // Italic is left unset and lets the extra layer through.
  sheet.styles.push_back(with_chr(style("Plain", StyleKind::Paragraph), [](CharProps& c) { c.bold = false; }));
  CharProps extra;
  extra.bold = true;
  extra.italic = true;
  ResolvedChar r = sheet.resolve_char_in("Plain", &extra, CharProps{});
  EXPECT_FALSE(r.bold);
  EXPECT_TRUE(r.italic);  // unset in the style: it does not clear the layer below
  CharProps run;
  // The top layer turns bold on again: true in the extra layer, false in the style, true in the
  // run gives true.
  run.bold = true;
  EXPECT_TRUE(sheet.resolve_char_in("Plain", &extra, run).bold);
}

TEST(ResolveChar, BuiltInHeadingsLeaveItalicUnset) {
  const StyleSheet sheet = StyleSheet::builtin();
  CharProps extra;
  // Italic in the layer underneath is the probe: a heading style that stored an explicit false
  // would hide it, and the check in the loop would fail.
  extra.italic = true;
  for (int n = 1; n <= 9; ++n) {
    const std::string id = "Heading" + std::to_string(n);
    ResolvedChar r = sheet.resolve_char_in(id, &extra, CharProps{});
    EXPECT_TRUE(r.italic) << id;
    EXPECT_FALSE(r.bold) << id;
  }
  ResolvedChar body = sheet.resolve_char(std::nullopt, CharProps{});
  EXPECT_EQ(body.font, "Aptos");
  // This must come from the sheet's own layers, since a record resolved from empty properties has
  // size 11.
  EXPECT_EQ(body.size, 12);
  EXPECT_EQ(body.lang, "en-US");
  CharProps link;
  // The run sets just a style and a target. Font and size therefore still come from the heading,
  // while underline and colour come from the styles and the target from the run.
  link.style = "Hyperlink";
  link.link = "https://example.com";
  ResolvedChar r = sheet.resolve_char("Heading1", link);
  EXPECT_EQ(r.font, "Aptos Display");
  EXPECT_EQ(r.size, 20);
  EXPECT_EQ(r.underline, Underline::Single);
  EXPECT_EQ(r.color, TextColor::of(Rgb{0x46, 0x78, 0x86}));
  EXPECT_EQ(r.link, "https://example.com");
}

ParaProps tabs(std::vector<TabStop> stops) {
  ParaProps p;
  p.tabs = std::move(stops);
  return p;
}

TabStop at(float pos, TabAlign align = TabAlign::Left) { return TabStop{pos, align, TabLeader::None}; }

// Compares by position alone. A clear stop that was left in the resolved list would still show up,
// as one position too many.
std::vector<float> positions(const ResolvedPara& r) {
  std::vector<float> out;
  for (const TabStop& s : r.tabs) out.push_back(s.pos);
  return out;
}

TEST(ResolvePara, TabStopsMergeWithinHalfAPoint) {
  struct Case {
    const char* what;
    // Unset means that the layer has no list, while an empty vector is a list with no stops. Both
    // leave the lower stops alone, and the cases cover the two separately.
    std::optional<std::vector<TabStop>> defaults;
    std::optional<std::vector<TabStop>> style;
    std::optional<std::vector<TabStop>> direct;
    std::vector<float> result;
  };
  // In the first case 72.3 is 0.3 from 72 and hides it, then the clear stop at 36.2 hides 36 and
  // is itself dropped, leaving 72.3. In the second, 36.5 minus 36 is exactly 0.5 in floating
  // point, so the strict comparison keeps 36.
  const Case cases[] = {
      {"the worked example: a clear stop hides the stop near it",
       std::vector{at(36), at(72)}, std::vector{at(72.3f)}, std::vector{at(36.2f, TabAlign::Clear)}, {72.3f}},
      {"0.5 apart is not within", std::vector{at(36), at(72)}, std::vector{at(72.3f)},
       std::vector{at(36.5f, TabAlign::Clear)}, {36, 72.3f}},
      {"just under 0.5 apart hides", std::vector{at(36)}, std::nullopt, std::vector{at(36.49f)}, {36.49f}},
      {"the lower list stays when the upper has none", std::vector{at(36), at(72)}, std::nullopt, std::nullopt,
       {36, 72}},
      {"the upper list is taken when the lower has none", std::nullopt, std::vector{at(90), at(10)}, std::nullopt,
       {10, 90}},
      {"an empty upper list hides nothing", std::vector{at(36)}, std::vector<TabStop>{}, std::nullopt, {36}},
      {"one upper stop hides several lower ones", std::vector{at(50), at(50.2f), at(49.7f), at(60)}, std::nullopt,
       std::vector{at(50.1f)}, {50.1f, 60}},
  };
  for (const Case& c : cases) {
    StyleSheet sheet = StyleSheet::empty();
    sheet.default_para.tabs = c.defaults;
    // The id has to be Normal: the direct properties name no style, so resolve_para looks there
    // for the middle list.
    Style s = style("Normal", StyleKind::Paragraph);
    s.para.tabs = c.style;
    sheet.styles.push_back(s);
    ParaProps direct;
    direct.tabs = c.direct;
    // Exact comparison of floats works because the merge copies positions and never computes new
    // ones.
    EXPECT_EQ(positions(sheet.resolve_para(direct)), c.result) << c.what;
  }
}

TEST(ResolvePara, TabMergeKeepsLowerOrderThenUpper) {
  // Merged lists are kept in order: surviving lower stops, then the upper's.
  auto [para, chr] = [] {
    StyleSheet sheet = StyleSheet::empty();
    Style s = style("S", StyleKind::Paragraph);
    s.para.tabs = std::vector{at(20), at(5)};
    sheet.styles.push_back(s);
    // The list passed in is the lower one and the style's is the upper. The closest pair, 21 and
    // 20, is 1 apart, so nothing is hidden and all five stops survive.
    return sheet.para_style_props_over("S", tabs({at(100), at(21), at(1)}), CharProps{});
  }();
  ASSERT_TRUE(para.tabs);
  std::vector<float> got;
  for (const TabStop& t : *para.tabs) got.push_back(t.pos);
  // These are merged properties, not a resolved record, so the stops are not yet sorted by
  // position.
  EXPECT_EQ(got, (std::vector<float>{100, 21, 1, 20, 5}));
  // The merged properties do not carry the id of the style they were built from.
  EXPECT_FALSE(para.style);
  (void)chr;
}

TEST(ResolvePara, ExtraLayerIsAPlainOverlay) {
  StyleSheet sheet = StyleSheet::empty();
  sheet.default_para.tabs = std::vector{at(36)};
  sheet.default_para.space_after = 8;
  ParaProps extra = tabs({at(36.2f)});
  // Zero is a set value and replaces the 8 of the defaults.
  extra.space_after = 0;
  extra.keep_next = true;
  // Were this id used, the result would carry it. The paragraph names no style, so Normal is
  // chosen.
  extra.style = "Ignored";
  Style normal = style("Normal", StyleKind::Paragraph);
  normal.para.keep_next = false;
  sheet.styles.push_back(normal);
  ResolvedPara r = sheet.resolve_para_in(ParaProps{}, &extra);
  // The extra list replaced the defaults' whole (no merge: 36 is gone).
  EXPECT_EQ(positions(r), std::vector<float>{36.2f});
  EXPECT_EQ(r.space_after, 0);
  EXPECT_FALSE(r.keep_next);  // the paragraph style sits above the extra layer
  EXPECT_EQ(r.style, "Normal");
}

TEST(ResolvePara, StyleIdAndKinds) {
  StyleSheet sheet = StyleSheet::empty();
  // The values 1, 2 and 3 mark the defaults, Normal and the table style, so the resolved space
  // shows which of them counted.
  sheet.default_para.space_before = 1;
  Style normal = style("Normal", StyleKind::Paragraph);
  normal.para.space_before = 2;
  sheet.styles.push_back(normal);
  Style tbl = style("Tbl", StyleKind::Table, "Normal");
  tbl.para.space_before = 3;
  sheet.styles.push_back(tbl);
  Style under_table = style("UnderTable", StyleKind::Paragraph, "Tbl");
  sheet.styles.push_back(under_table);

  ParaProps none;
  EXPECT_EQ(sheet.resolve_para(none).style, "Normal");
  EXPECT_EQ(sheet.resolve_para(none).space_before, 2);

  ParaProps missing;
  // An unknown id is kept in the result but brings in no style, not even Normal, so the space
  // stays at the default 1. The paragraph's own alignment still applies.
  missing.style = "Gone";
  missing.align = Align::Right;
  ResolvedPara r = sheet.resolve_para(missing);
  EXPECT_EQ(r.style, "Gone");
  EXPECT_EQ(r.space_before, 1);
  EXPECT_EQ(r.align, Align::Right);

  ParaProps through;
  through.style = "UnderTable";
  // The table style in the middle gives nothing; Normal below it does.
  EXPECT_EQ(sheet.resolve_para(through).space_before, 2);

  // An unknown id is no error here either: the paragraph half still holds the sheet's defaults and
  // the character half is empty.
  auto [p, c] = sheet.para_style_props("Nobody");
  EXPECT_EQ(p.space_before, 1);
  EXPECT_TRUE(c.is_empty());
}

TEST(ResolvePara, IndentsInCharacterUnits) {
  StyleSheet sheet = StyleSheet::empty();
  Style s = style("Body", StyleKind::Paragraph);
  s.chr.size = 10.5f;
  sheet.styles.push_back(s);

  ParaProps p;
  p.style = "Body";
  // Loses to the character indent: 2 units of 10.5 make 21. The right indent keeps its 7 points,
  // since a count of 0 means that no character indent is given.
  p.indent_left = 99;
  p.indent_left_chars = 2;
  p.indent_first_chars = -1;
  p.indent_right = 7;
  p.indent_right_chars = 0;
  // A run size or an extra layer does not change the unit.
  ParaProps extra;
  // Also loses to a character count: -1 unit gives -10.5, not 4.
  extra.indent_first = 4;
  ResolvedPara r = sheet.resolve_para_in(p, &extra);
  EXPECT_EQ(r.indent_left, 21);
  EXPECT_EQ(r.indent_first, -10.5f);
  EXPECT_EQ(r.indent_right, 7);
  // The array holds left, right, first, in that order.
  EXPECT_EQ(r.indent_chars, (std::array<float, 3>{2, 0, -1}));

  p.indent_left_chars = 0;
  // With the left count at 0 the 99 points show again. The first-line indent is 0 because the 4
  // came from the extra layer, which this call does not pass.
  p.indent_first_chars.reset();
  ResolvedPara plain = sheet.resolve_para(p);
  EXPECT_EQ(plain.indent_left, 99);
  EXPECT_EQ(plain.indent_first, 0);

  // Without a size anywhere the unit is the resolved default, 11.
  StyleSheet bare = StyleSheet::empty();
  ParaProps q;
  // Three units of 11 points give the 33 expected below.
  q.indent_right_chars = 3;
  EXPECT_EQ(bare.resolve_para(q).indent_right, 33);
}

}  // namespace
}  // namespace brivel::doc
