// What elements and their style attributes do to text: character formats,
// alignment, white space, page breaks; CSS lengths and declared borders.
#include "formats/html/element_format.h"

#include "describe.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace html = brivel::formats::html;
namespace model = brivel::formats::model;

namespace element_format_test {

// Relative units are worked out against 12 points: 2em gives 24, 150% gives 18 and 1rem gives 12.
// A pixel is three quarters of a point, so 12px gives 9, and a bare number counts as pixels, so
// "16" gives 12. Letter case and surrounding spaces don't matter, and negative lengths are kept.
TEST(HtmlCss, LengthsInPoints) {
  // An empty optional means that the text is no length. A unit without a number, two signs in a
  // row, and the words "inf" and "nan", which common float parsers accept, all belong there.
  const std::vector<std::pair<std::string, std::optional<float>>> cases = {
      {"12px", 9.0f},    {"2em", 24.0f},   {"150%", 18.0f},  {"large", 13.5f},  {"16", 12.0f},
      {"12 pt", 12.0f},  {"1e1pt", 10.0f}, {"0.5pt", 0.5f},  {" 1IN ", 72.0f},  {"2.54cm", 72.0f},
      {"25.4mm", 72.0f}, {"1rem", 12.0f},  {"-3pt", -3.0f},  {"+2pt", 2.0f},    {"xx-small", 7.0f},
      {"x-small", 7.5f}, {"small", 10.0f}, {"medium", 12.0f}, {"x-large", 18.0f}, {"xx-large", 24.0f},
      {"inf", std::nullopt}, {"x", std::nullopt}, {"%", std::nullopt}, {"pt", std::nullopt},
      {"infpt", std::nullopt}, {"nanpx", std::nullopt}, {"bigpx", std::nullopt}, {"", std::nullopt},
      {"+-1pt", std::nullopt}, {"LARGE", 13.5f},
  };
  // The ASSERT comes before the values are read, because dereferencing an empty optional is
  // undefined. It also ends the whole test, so cases after a mismatch of this kind are not run.
  for (const auto& [in, want] : cases) {
    const auto got = html::css_len_pt(in);
    ASSERT_EQ(got.has_value(), want.has_value()) << in;
    if (want) {
      // The tolerance is there because conversions such as 2.54cm to 72 points need not come out
      // exact in float.
      EXPECT_NEAR(*got, *want, 1e-4) << in;
    }
  }
}

// The flag `use_border` decides whether the border attribute is consulted at all: border="1"
// counts with it and is ignored without it. The style attribute is read in both cases.
TEST(HtmlCss, DeclaresBorder) {
  struct Case {
    html::Attrs attrs;
    bool use_border;
    bool want;
  };
  // An attribute that is empty or a number other than zero declares a border, while "0" and "yes"
  // do not. In a style one visible side is enough, so "border:none;border-top:1px solid" counts,
  // but a width alone does not. A style can declare a border even where the attribute says "0".
  const std::vector<Case> cases = {
      {{{"border", ""}}, true, true},
      {{{"border", "1"}}, true, true},
      {{{"border", " +2 "}}, true, true},
      {{{"border", "0"}}, true, false},
      {{{"border", "yes"}}, true, false},
      {{{"border", "0"}, {"style", "border:1px solid"}}, true, true},
      {{{"border", "yes"}, {"style", "border-bottom:1px solid"}}, true, true},
      {{{"border", "1"}}, false, false},
      {{{"style", "border-bottom:1px solid"}}, false, true},
      {{{"style", "BORDER-LEFT : Thin"}}, false, true},
      {{{"style", "border:none"}}, false, false},
      {{{"style", "border:0 solid red"}}, false, false},
      {{{"style", "border: 0PX"}}, false, false},
      {{{"style", "border:hidden"}}, false, false},
      {{{"style", "border:"}}, false, false},
      {{{"style", "border-width:2px"}}, false, false},
      {{{"style", "border:none;border-top:1px solid"}}, false, true},
      {{}, true, false},
  };
  for (const Case& c : cases) {
    std::string label;
    // The cases have no names, so the attributes themselves tell which one failed.
    for (const html::Attr& a : c.attrs) label += a.name + "=" + a.value + " ";
    EXPECT_EQ(html::declares_border(c.attrs, c.use_border), c.want) << label;
  }
}

// The format of text inside `tag` with `attrs`, opened in a parent of
// `parent` format: the flags as the reader's tests write them, then the
// alignment, "pre" and "page".
std::string format_of(std::string_view tag, const html::Attrs& attrs, const model::Fmt& parent = {},
                      bool parent_preserve = false) {
  const html::ElementFormat f = html::element_format(tag, attrs, parent, parent_preserve);
  // Without character flags this is empty, and the parts added below each start with a space. That
  // is why expected texts such as " align=center" and " pre" begin with one.
  std::string out = html_test::describe_fmt(f.fmt);
  // The name is looked up by the numeric value of the alignment, so the order of `ALIGN_NAMES` has
  // to follow the order of the enumerators.
  if (f.align) out += " align=" + std::string(brivel::doc::ALIGN_NAMES[static_cast<size_t>(*f.align)]);
  if (f.preserve) out += " pre";
  if (f.page_break) out += " page";
  return out;
}

// Each case opens one element in a parent without any format, so that the result shows only what
// the tag and its attributes add. An empty expectation means that they leave the text plain.
TEST(HtmlCss, ElementFormats) {
  struct Case {
    std::string tag;
    html::Attrs attrs;
    std::string want;
  };
  // Font tag sizes are clamped and a sign is not a relative step: "+1", "0" and "-3" all give 7.5
  // points and "9" gives 36, while a number too large to read is ignored. Weights are bold at 600
  // but not at 550, and a style can clear what its tag set, as font-weight:normal does on "b".
  // Font sizes of 0.5pt and 2000pt are ignored, while 1638pt is still accepted.
  const std::vector<Case> cases = {
      // Tags.
      {"b", {}, "b"},
      {"strong", {}, "b"},
      {"cite", {}, "i"},
      {"address", {}, "i"},
      {"ins", {}, "u"},
      {"del", {}, "s"},
      {"kbd", {}, "code"},
      {"sup", {}, "sup"},
      {"mark", {}, "hl=FFFF00"},
      {"a", {{"href", " page.html "}}, "link=page.html"},
      {"a", {{"href", "javascript:alert(1)"}}, ""},
      {"a", {{"href", "java\nscript:x"}}, ""},
      {"a", {{"href", "HTTPS://example.org"}}, "link=HTTPS://example.org"},
      {"a", {{"href", ""}}, ""},
      {"span", {{"href", "x"}}, ""},
      // The font tag.
      {"font", {{"size", "+1"}}, "size=7.5"},
      {"font", {{"size", "9"}}, "size=36"},
      {"font", {{"size", "0"}}, "size=7.5"},
      {"font", {{"size", "-3"}}, "size=7.5"},
      {"font", {{"size", "4"}}, "size=13.5"},
      {"font", {{"size", "big"}}, ""},
      {"font", {{"size", "99999999999"}}, ""},
      {"font", {{"color", "red"}}, "color=FF0000"},
      {"font", {{"color", "nocolour"}}, ""},
      {"font", {{"face", "Courier New, Arial"}}, "code"},
      {"font", {{"face", "Georgia"}}, "font=Georgia"},
      {"font", {{"face", " 'Georgia' , x"}}, "font='Georgia'"},
      // Alignment.
      {"p", {{"align", "CENTER"}}, " align=center"},
      {"p", {{"align", "middle"}}, " align=center"},
      {"p", {{"align", "top"}}, ""},
      {"center", {{"align", "right"}}, " align=center"},
      {"p", {{"style", "text-align:end"}}, " align=right"},
      {"p", {{"style", "text-align:start"}}, " align=left"},
      {"p", {{"align", "left"}, {"style", "text-align:inherit"}}, " align=left"},
      // Styles.
      {"b", {{"style", "font-weight:normal"}}, ""},
      {"span", {{"style", "font-weight:700"}}, "b"},
      {"span", {{"style", "font-weight:600"}}, "b"},
      {"span", {{"style", "font-weight:+650"}}, "b"},
      {"span", {{"style", "font-weight:550"}}, ""},
      {"span", {{"style", "font-weight:bolder"}}, "b"},
      {"b", {{"style", "font-weight:-700"}}, ""},
      {"span", {{"style", "font-style:oblique"}}, "i"},
      {"i", {{"style", "font-style:normal"}}, ""},
      {"span", {{"style", "color:#ff0000 !important"}}, "color=FF0000"},
      {"span", {{"style", "COLOR : red"}}, "color=FF0000"},
      {"span", {{"style", "color:red;color:blue"}}, "color=0000FF"},
      {"span", {{"style", "background:url(x.png) #00ff00 no-repeat"}}, "hl=00FF00"},
      {"span", {{"style", "background-color:none"}}, ""},
      {"span", {{"style", "font-size:12px"}}, "size=9"},
      {"span", {{"style", "font-size:0.5pt"}}, ""},
      {"span", {{"style", "font-size:2000pt"}}, ""},
      {"span", {{"style", "font-size:1638pt"}}, "size=1638"},
      {"span", {{"style", "font-family: 'Times New Roman', serif"}}, "font=Times New Roman"},
      {"span", {{"style", "font-family:serif"}}, ""},
      {"span", {{"style", "font-family:MONOSPACE"}}, "code"},
      {"span", {{"style", "font-family:Consolas"}}, "code"},
      {"span", {{"style", "text-decoration: underline line-through"}}, "u,s"},
      {"u", {{"style", "text-decoration:none"}}, ""},
      {"s", {{"style", "text-decoration-line:underline"}}, "u,s"},
      {"sub", {{"style", "vertical-align:baseline"}}, ""},
      {"sub", {{"style", "vertical-align:super"}}, "sup"},
      {"span", {{"style", "white-space:pre-wrap"}}, " pre"},
      {"span", {{"style", "white-space:nowrap"}}, ""},
      {"div", {{"style", "page-break-before:always"}}, " page"},
      {"div", {{"style", "break-before:page"}}, " page"},
      {"div", {{"style", "break-before:column"}}, ""},
      // Only the first style attribute counts.
      {"span", {{"style", "color:red"}, {"style", "color:blue"}}, "color=FF0000"},
  };
  for (const Case& c : cases) {
    std::string label = c.tag;
    for (const html::Attr& a : c.attrs) label += " " + a.name + "=" + a.value;
    EXPECT_EQ(format_of(c.tag, c.attrs), c.want) << label;
  }
}

// A child starts from its parent's format and changes only what its own tag or style speaks of.
TEST(HtmlCss, FormatsAreInherited) {
  model::Fmt parent;
  parent.subscript = true;
  parent.link = "x";
  // The tag adds its flag without clearing the opposite one, so both show. A vertical-align style,
  // in contrast, replaces the position: "sub" styled as super gives only "sup" in the table above.
  EXPECT_EQ(format_of("sup", {}, parent), "sup,sub,link=x");
  // A refused href leaves the link as it was, so the text keeps the link of the parent instead of
  // losing it.
  EXPECT_EQ(format_of("a", {{"href", "javascript:x"}}, parent), "sub,link=x");
  // The last argument says that the parent preserves white space. A plain span passes that on, and
  // white-space:normal in the next check switches it off.
  EXPECT_EQ(format_of("span", {}, {}, true), " pre");
  EXPECT_EQ(format_of("span", {{"style", "white-space:normal"}}, {}, true), "");
}

// Declarations are counted whether or not their property is known. The 63 fillers and the colour
// make 64, so the colour applies, and the font weight is the 65th and is dropped.
TEST(HtmlCss, OnlySixtyFourDeclarationsApply) {
  std::string style;
  for (int k = 0; k < 63; ++k) style += "x-" + std::to_string(k) + ":1;";
  EXPECT_EQ(format_of("span", {{"style", style + "color:red;font-weight:bold"}}), "color=FF0000");
}

}  // namespace element_format_test
