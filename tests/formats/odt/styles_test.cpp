// The styles: one map for every family, chains, text properties, cell
// backgrounds and list levels.
#include "formats/odt/styles.h"

#include "odt_maker.h"

#include <gtest/gtest.h>

namespace odt = brivel::formats::odt;
namespace model = brivel::formats::model;
using namespace odt::testing;

namespace {

// attrs is put directly after the closing quote of the name, so it must be empty or begin with a
// space. props is the finished XML of the child elements and may hold several of them, which the
// tests of repeated properties use.
std::string style(std::string_view name, std::string_view attrs, std::string_view props) {
  return "<style:style style:name=\"" + std::string(name) + "\"" + std::string(attrs) + ">" + std::string(props) +
         "</style:style>";
}

std::string text_props(std::string_view attrs) { return "<style:text-properties " + std::string(attrs) + "/>"; }

// The map holds a single style and the base format is empty, so the result shows just what the
// given attributes set. The false passed to read marks the XML as not coming from the content
// part.
model::Fmt fmt_of(std::string_view attrs) {
  odt::Styles styles;
  styles.read(styles_xml(style("S", "", text_props(attrs))), false);
  return styles.text_fmt("S", model::Fmt{});
}

TEST(OdtStyles, TextProperties) {
  model::Fmt bold;
  bold.bold = true;
  model::Fmt italic;
  italic.italic = true;
  model::Fmt underline;
  underline.underline = true;
  model::Fmt strike;
  strike.strike = true;
  model::Fmt super;
  super.superscript = true;
  model::Fmt sub;
  sub.subscript = true;
  model::Fmt code;
  code.code = true;
  // A font recognised as code is expected to set the code flag and to keep its name as well, so
  // the expected value needs both.
  const auto code_in = [&](const char* name) {
    model::Fmt f = code;
    f.font = name;
    return f;
  };
  auto sized = [](float size) {
    model::Fmt f;
    f.size = size;
    return f;
  };
  auto font = [](std::string name) {
    model::Fmt f;
    f.font = std::move(name);
    return f;
  };
  model::Fmt colours;
  colours.color = brivel::doc::Rgb{0xFF, 0, 0x10};
  colours.highlight = brivel::doc::Rgb{0xFF, 0xFF, 0};
  // Pairs of cases mark the borders: weight 700 is bold and 599 is not, 1638pt is accepted and
  // 2000pt is ignored, a raised position of 33% is superscript and -33% is subscript. Forms such
  // as "bolder", "+700" or "120%" leave the format untouched. With both font attributes given,
  // fo:font-family wins over style:font-name, and a fixed pitch makes any family code, even
  // Liberation Serif.
  const struct {
    const char* attrs;
    model::Fmt expected;
  } cases[] = {
      {R"(fo:font-weight="700")", bold},
      {R"(fo:font-weight="bold")", bold},
      {R"(fo:font-weight="599")", {}},
      {R"(fo:font-weight="normal")", {}},
      {R"(fo:font-weight="bolder")", {}},
      {R"(fo:font-weight="+700")", {}},
      {R"(fo:font-style="oblique")", italic},
      {R"(fo:font-style="normal")", {}},
      {R"(style:text-underline-style="solid")", underline},
      {R"(style:text-underline-style="none")", {}},
      {R"(style:text-line-through-style="solid")", strike},
      {R"(style:text-position="super 58%")", super},
      {R"(style:text-position="33% 58%")", super},
      {R"(style:text-position="sub 58%")", sub},
      {R"(style:text-position="-33% 58%")", sub},
      {R"(style:text-position="0% 100%")", {}},
      {R"(fo:color="#ff0010" fo:background-color="yellow")", colours},
      {R"(fo:color="transparent")", {}},
      {R"(fo:font-size="0.5pt")", {}},
      {R"(fo:font-size="2000pt")", {}},
      {R"(fo:font-size="120%")", {}},
      {R"(fo:font-size="1638pt")", sized(1638)},
      {R"(fo:font-size="0.5in")", sized(36)},
      // Code keeps the font it names.
      {R"(fo:font-family="'Courier New', monospace")", code_in("Courier New")},
      {R"(fo:font-family="Liberation Serif" style:font-pitch="fixed")", code_in("Liberation Serif")},
      {R"(fo:font-family="'DejaVu Sans'")", font("DejaVu Sans")},
      {R"(style:font-name="Liberation Sans")", font("Liberation Sans")},
      {R"(fo:font-family="Arial" style:font-name="Courier")", font("Arial")},
      {R"(fo:font-family=" '' ")", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt_of(c.attrs), c.expected) << c.attrs;
}

TEST(OdtStyles, OneMapForEveryFamily) {
  odt::Styles styles;
  // The two styles named "Same" belong to different families but land in one entry. The later one
  // replaces the earlier whole and is not merged with it, which is why bold is expected to be
  // gone.
  styles.read(styles_xml(style("Same", R"( style:family="paragraph")", text_props(R"(fo:font-weight="bold")")) +
                         style("Same", R"( style:family="text")", text_props(R"(fo:font-style="italic")")) +
                         style("Named", "", text_props(R"(fo:font-weight="bold")"))),
              false);
  // The content part's style of a name replaces the named one.
  styles.read(content_xml("", style("Named", "", text_props(R"(fo:font-style="italic")"))), true);
  const model::Fmt same = styles.text_fmt("Same", {});
  EXPECT_FALSE(same.bold) << "the last style of a name wins";
  EXPECT_TRUE(same.italic);
  const model::Fmt named = styles.text_fmt("Named", {});
  EXPECT_FALSE(named.bold);
  EXPECT_TRUE(named.italic);
  // The chain has one entry, so the named style was replaced and not kept beside the automatic
  // one. Its mark shows that the entry came from the second read, the one called with true.
  ASSERT_EQ(styles.chain("Named").size(), 1u);
  EXPECT_TRUE(styles.chain("Named")[0].second->automatic);

  // Automatic styles of styles.xml are not marked automatic.
  odt::Styles other;
  // The style stands inside office:automatic-styles, yet the flag passed to read is false. The
  // mark therefore follows the argument and not the element around the style.
  other.read("<office:document-styles><office:automatic-styles>" + style("A", "", "") +
                 "</office:automatic-styles></office:document-styles>",
             false);
  ASSERT_EQ(other.chain("A").size(), 1u);
  EXPECT_FALSE(other.chain("A")[0].second->automatic);
  // A style element of another prefix, or without a name, is no style.
  other.read(styles_xml(R"(<foo:style style:name="F"/><style:style/>)"), false);
  EXPECT_TRUE(other.chain("F").empty());
}

TEST(OdtStyles, Chains) {
  odt::Styles styles;
  // Two loops are built in: Self is its own parent, and A and B are each other's. A walk up the
  // parents that did not stop at a style already seen would go round until some other limit ended
  // it.
  std::string xml = style("Self", R"( style:parent-style-name="Self")", text_props(R"(fo:font-weight="bold")")) +
                    style("A", R"( style:parent-style-name="B")", text_props(R"(fo:font-style="italic")")) +
                    style("B", R"( style:parent-style-name="A")",
                          text_props(R"(fo:font-weight="bold" fo:font-style="normal")") +
                              R"(<style:table-cell-properties fo:background-color="#00ff00"/>)") +
                    style("Child", R"( style:parent-style-name="Parent")", text_props(R"(fo:font-weight="normal")")) +
                    style("Parent", "", text_props(R"(fo:font-weight="bold" fo:font-size="14pt")"));
  // Twenty generations: G0 the oldest sets bold, G3 italic.
  for (int g = 0; g < 20; ++g) {
    // G0 gets no parent and every later style names the one before it, so the parent of G19 is
    // G18. The distance to G0 and G3 decides which of the two settings a style can still reach.
    const std::string parent = g == 0 ? "" : " style:parent-style-name=\"G" + std::to_string(g - 1) + "\"";
    const std::string props = g == 0 ? text_props(R"(fo:font-weight="bold")")
                                     : g == 3 ? text_props(R"(fo:font-style="italic")") : "";
    xml += style("G" + std::to_string(g), parent, props);
  }
  styles.read(styles_xml(xml), false);

  EXPECT_EQ(styles.chain("Self").size(), 1u);
  EXPECT_TRUE(styles.text_fmt("Self", {}).bold);
  // The chain runs from the style itself outwards to its ancestors, and it stops before A would
  // come a second time.
  const odt::Chain ab = styles.chain("A");
  ASSERT_EQ(ab.size(), 2u);
  EXPECT_EQ(ab[0].first, "A");
  EXPECT_EQ(ab[1].first, "B");
  // Properties apply from the farthest ancestor inwards. B gives bold and a normal slant, then A
  // sets italic, so A ends up with its own italic and with the bold it never mentions.
  const model::Fmt a = styles.text_fmt("A", {});
  EXPECT_TRUE(a.bold);
  EXPECT_TRUE(a.italic) << "a style's own properties win over its parent's";
  // A has no background of its own; the green is found on B, one step up the chain. Neither Child
  // nor Parent names a colour, so the search there ends with no value.
  EXPECT_EQ(styles.cell_background("A"), (brivel::doc::Rgb{0, 0xFF, 0}));
  EXPECT_EQ(styles.cell_background("Child"), std::nullopt);

  const model::Fmt child = styles.text_fmt("Child", {});
  EXPECT_FALSE(child.bold) << "normal on the child cancels the parent's bold";
  EXPECT_EQ(child.size, 14.0f);

  // The limit counts the style itself. From G19 the 16 entries are G19 down to G4, so both G3 with
  // italic and G0 with bold are out of reach. From G15 they end exactly at G0, and both settings
  // arrive.
  EXPECT_EQ(styles.chain("G19").size(), odt::MAX_CHAIN);
  const model::Fmt g19 = styles.text_fmt("G19", {});
  EXPECT_FALSE(g19.bold) << "only the style and its 15 nearest ancestors count";
  EXPECT_FALSE(g19.italic);
  const model::Fmt g15 = styles.text_fmt("G15", {});
  EXPECT_TRUE(g15.bold);
  EXPECT_TRUE(g15.italic);

  model::Fmt base;
  // A format with a link and an underline serves as the base to show what passes through. An
  // unknown style name returns it unchanged, and a known one lays its properties over it while the
  // link stays.
  base.link = "https://example.org/";
  base.underline = true;
  EXPECT_EQ(styles.text_fmt("Missing", base), base);
  EXPECT_TRUE(styles.chain("Missing").empty());
  EXPECT_EQ(styles.text_fmt("Parent", base).link, base.link) << "a style never changes the link";
}

TEST(OdtStyles, ParagraphProperties) {
  odt::Styles styles;
  auto para = [](std::string_view attrs) { return "<style:paragraph-properties " + std::string(attrs) + "/>"; };
  // Several styles carry two paragraph-properties elements to see what the second does to the
  // first. The unknown alignment "inherit" does not erase center, and neither "auto" nor "none"
  // takes back a page break or border already set. A style with "none" alone never gets the
  // border.
  styles.read(styles_xml(style("Left", "", para(R"(fo:text-align="start")")) +
                         style("Right", "", para(R"(fo:text-align="end")")) +
                         style("Kept", "", para(R"(fo:text-align="center")") + para(R"(fo:text-align="inherit")")) +
                         style("Unknown", "", para(R"(fo:text-align="inherit")")) +
                         style("Break", "", para(R"(fo:break-before="page")") + para(R"(fo:break-before="auto")")) +
                         style("Border", "", para(R"(fo:border-bottom="0.5pt solid #000")") +
                                                 para(R"(fo:border-bottom="none")")) +
                         style("NoBorder", "", para(R"(fo:border-bottom="none")"))),
              false);
  // The first chain entry is the style itself, not an ancestor. at(0) throws when the name is
  // unknown, so a style that was not read fails the test instead of being dereferenced.
  auto first = [&](std::string_view name) { return styles.chain(name).at(0).second; };
  EXPECT_EQ(first("Left")->align, brivel::doc::Align::Left);
  EXPECT_EQ(first("Right")->align, brivel::doc::Align::Right);
  EXPECT_EQ(first("Kept")->align, brivel::doc::Align::Center);
  EXPECT_EQ(first("Unknown")->align, std::nullopt);
  EXPECT_TRUE(first("Break")->page_break) << "never cleared";
  EXPECT_TRUE(first("Border")->bottom_border) << "never cleared";
  EXPECT_FALSE(first("NoBorder")->bottom_border);
}

TEST(OdtStyles, ListLevels) {
  odt::Styles styles;
  // A format of "-" leaves the num-format attribute out altogether, while an empty string writes
  // it empty. Both are expected to end as a level that is not numbered.
  auto number = [](std::string_view level, std::string_view format) {
    return "<text:list-level-style-number text:level=\"" + std::string(level) + "\"" +
           (format == "-" ? std::string() : " style:num-format=\"" + std::string(format) + "\"") + "/>";
  };
  // The level strings probe how the attribute is read: "12" is cut to 10, "+5" is accepted as 5,
  // and "x" and "0" both fall back to 1. The last list style has no name, and it must not disturb
  // the levels of L.
  styles.read(
      styles_xml("<text:list-style style:name=\"L\">" + number("1", "1") + number("2", "") + number("3", "-") +
                 number("12", "a") + "<text:list-level-style-bullet text:level=\"4\"/>" + number("+5", "i") +
                 number("x", "1") + "</text:list-style>" + "<text:list-style style:name=\"Z\">" + number("0", "A") +
                 "</text:list-style><text:list-style>" + number("6", "1") + "</text:list-style>"),
      false);
  const auto* levels = styles.list_style("L");
  ASSERT_NE(levels, nullptr);
  // The index is the level less one. True stands at 0 for levels "1" and "x", at 4 for "+5" and at
  // 9 for "12"; level 4 is an explicit bullet.
  const std::array<bool, 10> expected = {true, false, false, false, true, false, false, false, false, true};
  std::array<bool, 10> numbered{};
  for (size_t k = 0; k < numbered.size(); ++k) numbered[k] = (*levels)[k].numbered;
  EXPECT_EQ(numbered, expected) << "level 12 is level 10; \"x\" is level 1, numbered; an empty format is a bullet";
  EXPECT_EQ((*levels)[9].format, brivel::doc::NumFormat::LowerLetter);
  EXPECT_EQ((*levels)[4].format, brivel::doc::NumFormat::LowerRoman);
  ASSERT_NE(styles.list_style("Z"), nullptr);
  EXPECT_TRUE((*styles.list_style("Z"))[0].numbered) << "level 0 is level 1";
  EXPECT_EQ((*styles.list_style("Z"))[0].format, brivel::doc::NumFormat::UpperLetter);
  EXPECT_EQ(styles.list_style("Missing"), nullptr);
}

// The formats ODF names by example, and those LibreOffice names (which our
// writer writes for zero-padded, ordinal and spelt-out numbers); a name
// not known counts in digits.
TEST(OdtStyles, NumberFormatNames) {
  using F = brivel::doc::NumFormat;
  // The position in the vector becomes the level, the first name on level 1, so there is room for
  // ten names. The last is a Cyrillic letter: its level still counts as numbered but has no
  // format, because the name is unknown.
  const std::vector<std::pair<std::string, std::optional<F>>> names = {
      {"1", F::Decimal},       {"a", F::LowerLetter},  {"A", F::UpperLetter},      {"i", F::LowerRoman},
      {"I", F::UpperRoman},    {"1st", F::Ordinal},    {"One", F::CardinalText},   {"First", F::OrdinalText},
      {"01, 02, 03, ...", F::DecimalZero},             {"\u0430", std::nullopt},
  };
  std::string xml = "<text:list-style style:name=\"L\">";
  for (size_t k = 0; k < names.size(); ++k) {
    xml += "<text:list-level-style-number text:level=\"" + std::to_string(k + 1) + "\" style:num-format=\"" +
           names[k].first + "\"/>";
  }
  odt::Styles styles;
  styles.read(styles_xml(xml + "</text:list-style>"), false);
  const auto* levels = styles.list_style("L");
  ASSERT_NE(levels, nullptr);
  for (size_t k = 0; k < names.size(); ++k) {
    EXPECT_TRUE((*levels)[k].numbered) << names[k].first;
    EXPECT_EQ((*levels)[k].format, names[k].second) << names[k].first;
  }
}

TEST(OdtStyles, AtMostAHundredThousand) {
  std::string xml = "<office:document-styles><office:styles>";
  // The loop runs to MAX_STYLES inclusive and so writes one style more than the map takes: s0 to
  // s100000, of which the last must be dropped.
  for (size_t i = 0; i <= odt::MAX_STYLES; ++i) xml += "<style:style style:name=\"s" + std::to_string(i) + "\"/>";
  // A replacement past the limit is dropped too.
  xml += style("s0", "", text_props(R"(fo:font-weight="bold")"));
  xml += "</office:styles></office:document-styles>";
  odt::Styles styles;
  styles.read(xml, false);
  EXPECT_EQ(styles.size(), odt::MAX_STYLES);
  EXPECT_FALSE(styles.chain("s99999").empty());
  EXPECT_TRUE(styles.chain("s100000").empty());
  // By the time the second s0 arrives the map is full, so the first, without bold, has to be the
  // one still there.
  EXPECT_FALSE(styles.text_fmt("s0", {}).bold);
}

}  // namespace
