// The body's words: character formats, paragraph kinds by style name and
// outline level, rules, list membership, links, pictures and bookmarks.
#include "rtf_helpers.h"

#include "doc/document/document.h"
#include "doc/text/paragraph.h"
#include "support/picture_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace body_test {

using namespace rtf_test;
using brivel::doc::Rgb;

// Feeds small RTF fragments to the reader and checks the flow it builds: run formats, paragraph
// kinds and breaks, link targets, images and bookmarks. Most tests are a table of cases walked by
// one loop, and each failure prints its input. body() takes a bare fragment, while read() is given
// a whole document with its own \rtf1 group. Links are checked at three stages: the instruction
// parser alone, the flow, and the document that rtf::import makes. The tests share no state, so
// each one carries the font, colour or style table it needs.
TEST(RtfFormat, CharacterWords) {
  struct Case {
    std::string body;
    std::string text;
    model::Fmt fmt;
  };
  model::Fmt bold;
  bold.bold = true;
  model::Fmt italic_underline;
  italic_underline.italic = true;
  italic_underline.underline = true;
  model::Fmt strike;
  strike.strike = true;
  model::Fmt super;
  super.superscript = true;
  model::Fmt sub;
  sub.subscript = true;
  // \fs counts half points, so \fs25 is 12.5. Sizes are held between 1 and 1638: \fs1 would be 0.5
  // and becomes 1, \fs9999 would be 4999.5 and becomes 1638. Zero or a negative number takes the
  // size away instead of being clamped.
  const auto sized = [](float size) {
    model::Fmt f;
    f.size = size;
    return f;
  };
  // The table opens with an empty entry before its first semicolon, so index 0 means no colour and
  // red is index 1. An index outside the table, such as 5 or -1, also leaves the run without a
  // colour.
  const std::string colours = "{\\colortbl;\\red255\\green0\\blue0;}";
  model::Fmt red;
  red.color = Rgb{255, 0, 0};
  model::Fmt marked;
  marked.highlight = Rgb{255, 0, 0};
  // Within a group the later word wins: \sub\super gives superscript, and \super\dn4 gives
  // subscript. A parameter of 0 switches a word off, and \plain clears everything set before it,
  // hidden text included. The text field names the run whose format is compared.
  const std::vector<Case> cases = {
      {"{\\b x}y", "x", bold},
      {"{\\b x}y", "y", {}},
      {"\\b{\\b0 x}", "x", {}},
      {"{\\b0\\b1 x}", "x", bold},
      {"{\\i\\uldb x}", "x", italic_underline},
      {"{\\i\\ulwave\\i0\\ulnone\\i x}", "x", [] { model::Fmt f; f.italic = true; return f; }()},
      {"{\\strike x}", "x", strike},
      {"{\\striked1 x}", "x", strike},
      {"{\\sub\\super x}", "x", super},
      {"{\\up6 x}", "x", super},
      {"{\\super\\dn4 x}", "x", sub},
      {"{\\super\\nosupersub x}", "x", {}},
      {"{\\fs1 x}", "x", sized(1)},
      {"{\\fs24 x}", "x", sized(12)},
      {"{\\fs25 x}", "x", sized(12.5f)},
      {"{\\fs9999 x}", "x", sized(1638)},
      {"{\\fs24\\fs0 x}", "x", {}},
      {"{\\fs24\\fs-4 x}", "x", {}},
      {colours + "{\\cf1 x}", "x", red},
      {colours + "{\\cf1\\cf0 x}", "x", {}},
      {colours + "{\\cf5 x}", "x", {}},
      {colours + "{\\cf-1 x}", "x", {}},
      {colours + "{\\highlight1 x}", "x", marked},
      {colours + "{\\chcbpat1 x}", "x", marked},
      {colours + "{\\cb1 x}", "x", marked},
      {colours + "{\\b\\i\\cf1\\fs30\\plain x}", "x", {}},
      {"{\\v hidden}shown", "shown", {}},
      {"{\\v\\plain shown}", "shown", {}},
      {"{\\v1\\v0 shown}", "shown", {}},
  };
  for (const Case& c : cases) {
    const model::Flow flow = body(c.body);
    EXPECT_EQ(fmt_of(flow, c.text), c.fmt) << c.body;
  }
  // The loop only looks up the run "shown", so this line is what proves that hidden text leaves no
  // run of its own behind.
  EXPECT_EQ(texts(body("{\\v hidden}shown")), "shown");
}

// A monospaced font is recorded as the code flag with no font name, any other font in the table by
// its name. The two must replace each other: in {\f3\f4 c} the second font has to clear the flag
// that the first one set.
TEST(RtfFormat, FontsAndCodeByName) {
  const std::string fonts = "{\\fonttbl{\\f0 Arial;}{\\f2 Courier New;}{\\f3 JetBrains Mono;}{\\f4 Georgia;}}";
  const model::Flow flow = body(fonts + "{\\f2 a}{\\f0 b}{\\f3\\f4 c}{\\f2\\f7 d}");
  EXPECT_TRUE(fmt_of(flow, "a").code);
  EXPECT_FALSE(fmt_of(flow, "a").font);
  EXPECT_EQ(fmt_of(flow, "b").font, "Arial");
  EXPECT_FALSE(fmt_of(flow, "b").code);
  EXPECT_EQ(fmt_of(flow, "c").font, "Georgia");
  EXPECT_FALSE(fmt_of(flow, "c").code);
  // A number the table lacks changes nothing.
  EXPECT_TRUE(fmt_of(flow, "d").code);
}

TEST(RtfFormat, SpecialCharacters) {
  EXPECT_EQ(texts(body("a\\tab b\\line c\\page d\\emdash\\endash\\emspace\\enspace\\qmspace\\bullet"
                       "\\lquote\\rquote\\ldblquote\\rdblquote\\zwj\\zwnj e")),
            "a\tb\nc\fd\u2014\u2013\u2003\u2002\u2005\u2022\u2018\u2019\u201c\u201d\u200d\u200ce");
}

TEST(RtfParagraphs, KindsByStyleNameAndOutlineLevel) {
  struct Case {
    int style;
    std::string name;
    std::string words;
    model::ParaKind kind;
    uint8_t level;
  };
  using K = model::ParaKind;
  // Names match without regard to case, and a heading number is held to 1 to 6, yet 256 is no
  // longer taken as a number while 255 is. \outlinelevel counts from 0, so 4 gives level 5 and 7
  // gives 6, while 9 means body text. Title beats an outline level. Style 0 can be a heading but
  // not a title. Level stays 0 for kinds other than headings.
  const std::vector<Case> cases = {
      {1, "Heading 2", "", K::Heading, 2},
      {1, "heading 9", "", K::Heading, 6},
      {1, "heading 0", "", K::Heading, 1},
      {1, "heading +3", "", K::Heading, 3},
      {1, "heading255", "", K::Heading, 6},
      {1, "heading 256", "", K::Normal, 0},
      {1, "heading -1", "", K::Normal, 0},
      {1, "heading +", "", K::Normal, 0},
      {1, "heading", "", K::Normal, 0},
      {1, "heading x", "", K::Normal, 0},
      {1, "headings", "", K::Normal, 0},
      {0, "heading 3", "", K::Heading, 3},
      {5, "Title", "", K::Title, 0},
      {0, "Title", "", K::Normal, 0},
      {4, "Quote", "", K::Quote, 0},
      {4, "Intense Quote", "", K::Quote, 0},
      {4, "Code", "", K::Code, 0},
      {4, "Plain Text", "", K::Code, 0},
      {4, "HTML Preformatted", "", K::Code, 0},
      {4, "Code Block", "", K::Normal, 0},
      {4, "Body", "\\outlinelevel0", K::Heading, 1},
      {4, "Body", "\\outlinelevel4", K::Heading, 5},
      {4, "Body", "\\outlinelevel7", K::Heading, 6},
      {4, "Body", "\\outlinelevel9", K::Normal, 0},
      {4, "Body", "\\outlinelevel-3", K::Heading, 1},
      {5, "Title", "\\outlinelevel0", K::Title, 0},
      {9, "", "", K::Normal, 0},
  };
  for (const Case& c : cases) {
    const std::string sheet =
        "{\\stylesheet{\\s" + std::to_string(c.style) + " " + c.name + ";}}";
    // The space before Text ends whichever control word comes last, so it holds for cases with and
    // without extra words.
    const model::Flow flow = read("{\\rtf1" + sheet + "\\pard\\s" + std::to_string(c.style) + c.words + " Text\\par}");
    EXPECT_EQ(first(flow).kind, c.kind) << c.name << c.words;
    EXPECT_EQ(first(flow).level, c.level) << c.name << c.words;
  }
}

// Formatting that the paragraph kind already implies is dropped from its runs, and the rest is
// kept: a heading loses bold and size but keeps italic, a title loses its size but keeps bold, a
// quote loses italic but keeps bold. Code loses everything, its monospaced flag and other font
// names included.
TEST(RtfParagraphs, KindsCleanTheirRuns) {
  const std::string sheet = "{\\stylesheet{\\s1 heading 1;}{\\s2 Title;}{\\s3 Quote;}{\\s4 Code;}}"
                            "{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}";
  const model::Flow flow = read("{\\rtf1" + sheet +
                                "\\pard\\s1{\\b\\i\\fs40 H}\\par\\pard\\s2{\\b\\fs56 T}\\par"
                                "\\pard\\s3{\\i\\b Q}\\par\\pard\\s4{\\f1\\b\\fs20 C}{\\f0 D}\\par}");
  // The block lookups below index without a check, so a wrong count has to stop the test here.
  ASSERT_EQ(flow.blocks.size(), 4u);
  const auto fmt = [&](size_t k) { return runs(*flow.blocks[k].para())[0].fmt; };
  model::Fmt heading;
  heading.italic = true;
  EXPECT_EQ(fmt(0), heading);
  model::Fmt title;
  title.bold = true;
  EXPECT_EQ(fmt(1), title);
  model::Fmt quote;
  quote.bold = true;
  EXPECT_EQ(fmt(2), quote);
  EXPECT_EQ(fmt(3), model::Fmt{});
  EXPECT_EQ(runs(*flow.blocks[3].para())[1].fmt, model::Fmt{});
}

// \qd is read as justified like \qj, and \pagebb0 cancels an earlier \pagebb. A bottom border
// turns a paragraph into a rule only if the paragraph is empty, and \brdrb is enough without a
// border style. With text in it the paragraph stays normal, and \pard keeps the border from
// reaching the next one.
TEST(RtfParagraphs, PardAlignmentBreaksAndRules) {
  const model::Flow flow = read(
      "{\\rtf1\\pard\\qc Centre\\par\\pard\\qj\\pagebb Just\\par\\pard\\qd D\\par\\qr R\\par\\pard\\ql\\pagebb\\pagebb0 L\\par"
      "\\pard\\brdrb\\brdrs\\brdrw10\\par"
      "\\pard\\brdrb\\brdrs Text\\par\\pard Next\\par"
      "\\pard\\brdrb\\par\\pard\\par}");
  ASSERT_EQ(flow.blocks.size(), 10u);
  const auto p = [&](size_t k) { return *flow.blocks[k].para(); };
  EXPECT_EQ(p(0).align, brivel::doc::Align::Center);
  EXPECT_EQ(p(1).align, brivel::doc::Align::Justify);
  EXPECT_TRUE(p(1).page_break);
  EXPECT_EQ(p(2).align, brivel::doc::Align::Justify);
  // Paragraph words last until \pard.
  EXPECT_EQ(p(3).align, brivel::doc::Align::Right);
  EXPECT_EQ(p(4).align, brivel::doc::Align::Left);
  EXPECT_FALSE(p(4).page_break);
  EXPECT_EQ(p(5).kind, model::ParaKind::Rule);
  EXPECT_EQ(p(6).kind, model::ParaKind::Normal);
  EXPECT_EQ(p(7).kind, model::ParaKind::Normal);
  EXPECT_EQ(p(8).kind, model::ParaKind::Rule);
  EXPECT_EQ(p(9).kind, model::ParaKind::Normal);
  // No alignment word leaves the alignment unset, which differs from the explicit Left that \ql
  // gives to block 4.
  EXPECT_FALSE(p(9).align);
}

TEST(RtfFields, HyperlinkInstructions) {
  struct Case {
    std::string instruction;
    std::optional<std::string> target;
  };
  // The keyword is taken in all capitals or all lower case, but not as "Hyperlink". \l puts #
  // before the target unless it already starts with one, and %22 is decoded to a quotation mark.
  // An empty address counts as no link. The scheme is not judged at this stage, so the javascript
  // target comes back unchanged.
  const std::vector<Case> cases = {
      {"HYPERLINK \"https://example.com/a\"", "https://example.com/a"},
      {" hyperlink https://example.com/b \\o tip", "https://example.com/b"},
      {"HYPERLINK \"https://x.org/say %22hi%22\"", "https://x.org/say \"hi\""},
      {"HYPERLINK \\l \"place\"", "#place"},
      {"HYPERLINK \\l place", "#place"},
      {"HYPERLINK \"#mark\" \\l", "#mark"},
      {"HYPERLINK \"unterminated", "unterminated"},
      // The first piece that is not a switch is the address.
      {"HYPERLINK \\o tip", "tip"},
      {"HYPERLINK \\o \\t", std::nullopt},
      {"HYPERLINK", std::nullopt},
      {"HYPERLINK \"\"", std::nullopt},
      {"Hyperlink \"x\"", std::nullopt},
      {"PAGEREF _Toc1 \\h", std::nullopt},
      {"HYPERLINK \"javascript:alert(1)\"", "javascript:alert(1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(rtf::hyperlink(c.instruction), c.target) << c.instruction;
}

// The link belongs to the field, not to the character format, so \plain inside the result removes
// bold and underline but keeps the link. A field that is not a hyperlink leaves its result as
// ordinary text. The four backslashes before l become an escaped backslash in RTF, which the
// instruction then holds as \l.
TEST(RtfFields, LinksReadFromFieldResults) {
  const model::Flow flow = body(
      "{\\field{\\*\\fldinst{HYPERLINK \"https://a.example/\"}}{\\fldrslt{\\b\\ul Link \\plain plain}}} after "
      "{\\field{\\*\\fldinst PAGEREF x}{\\fldrslt 7}} "
      "{\\field{\\*\\fldinst HYPERLINK \\\\l \"sec\"}{\\fldrslt Local}}");
  model::Fmt link;
  link.link = "https://a.example/";
  model::Fmt bold_link = link;
  bold_link.bold = true;
  bold_link.underline = true;
  EXPECT_EQ(fmt_of(flow, "Link"), bold_link);
  EXPECT_EQ(fmt_of(flow, "plain"), link);
  EXPECT_EQ(fmt_of(flow, "after"), model::Fmt{});
  EXPECT_EQ(fmt_of(flow, "7"), model::Fmt{});
  EXPECT_EQ(fmt_of(flow, "Local").link, "#sec");
  EXPECT_EQ(texts(flow), "Link plain after 7 Local");
}

TEST(RtfFields, UnsafeLinksStayText) {
  // The document keeps only links that are safe to follow.
  const auto document = rtf::import(std::string_view(
      "{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt bad}} "
      "{\\field{\\*\\fldinst HYPERLINK \"https://ok.example/\"}{\\fldrslt good}}}"));
  ASSERT_TRUE(document);
  const brivel::doc::Paragraph& para = *document->body[0]->para();
  EXPECT_EQ(para.text, "bad good");
  // In "bad good" offset 1 lies inside the first word and offset 6 inside the second, away from
  // the edges where the properties change.
  EXPECT_FALSE(para.props_at(1).link);
  ASSERT_TRUE(para.props_at(6).link);
  EXPECT_EQ(std::string(*para.props_at(6).link), "https://ok.example/");
}

TEST(RtfPictures, PngAndJpegWithGoalSizesAndScales) {
  using brivel::test::Pixels;
  const std::vector<uint8_t> png = brivel::test::png_bytes(Pixels::filled(4, 2, 0xFF0000FF));
  const std::vector<uint8_t> jpeg = brivel::test::jpeg_bytes(Pixels::filled(8, 8, 0x00FF00FF));
  // Breaks the digits after every 40 bytes, so the pictures also prove that line ends inside the
  // data are skipped. A single byte gives just its two digits, which the escaped picture below
  // relies on.
  const auto hex = [](const std::vector<uint8_t>& bytes) {
    std::string out;
    constexpr std::string_view HEX = "0123456789ABCDEF";
    for (size_t k = 0; k < bytes.size(); ++k) {
      out += HEX[bytes[k] >> 4];
      out += HEX[bytes[k] & 15];
      if (k % 40 == 39) out += "\r\n";
    }
    return out;
  };
  struct Case {
    std::string group;
    bool kept;
    float w;
    float h;
  };
  // Goals are in twips, 20 to the point: 1440 is 72 points, and \picscalex50 halves it to 36. A
  // missing goal follows the picture's shape, so 72 wide at 4 by 2 pixels is 36 high. With no
  // goals a pixel is 0.75 point, making 3 by 1.5. A goal of 99999 is capped at 1584 points. A
  // picture is kept only if its type word is \pngblip or \jpegblip and its bytes are a real
  // picture.
  const std::vector<Case> cases = {
      {"{\\pict\\pngblip\\picwgoal1440\\pichgoal720\\picscalex50 " + hex(png) + "}", true, 36, 36},
      {"{\\pict\\pngblip\\picwgoal1440\\pichgoal720\\picscalex50\\picscaley200 " + hex(png) + "}", true, 36, 72},
      {"{\\pict\\pngblip\\picwgoal1440 " + hex(png) + "}", true, 72, 36},
      {"{\\pict\\pngblip " + hex(png) + "}", true, 3, 1.5f},
      {"{\\pict\\pngblip\\picwgoal0\\pichgoal99999 " + hex(png) + "}", true, 0.05f, 1584},
      {"{\\pict\\jpegblip\\picw8\\pich8 " + hex(jpeg) + "}", true, 6, 6},
      {"{\\*\\shppict{\\pict\\pngblip\\bin" + std::to_string(png.size()) + " " +
           std::string(png.begin(), png.end()) + "}}",
       true, 3, 1.5f},
      {"{\\pict\\picwgoal1440\\pichgoal720 " + hex(png) + "}", false, 0, 0},
      {"{\\pict\\wmetafile8\\picwgoal1440\\pichgoal720 " + hex(png) + "}", false, 0, 0},
      {"{\\pict\\pngblip 0102}", false, 0, 0},
      {"{\\nonshppict{\\pict\\pngblip " + hex(png) + "}}", false, 0, 0},
  };
  for (const Case& c : cases) {
    const model::Flow flow = body("a" + c.group + "b");
    const model::Para& p = first(flow);
    const model::Img* img = nullptr;
    for (const auto& item : p.inlines) {
      if (const auto* image = item.as<model::Inline::Image>()) img = &image->img;
    }
    ASSERT_EQ(img != nullptr, c.kept) << c.group.substr(0, 60);
    if (!img) continue;
    // A goal of 0 stands in the table as one twip, 0.05 point, but the image is expected to be at
    // least 1 point wide, so the expectation is raised here.
    EXPECT_FLOAT_EQ(img->width, std::max(c.w, 1.0f)) << c.group.substr(0, 60);
    EXPECT_FLOAT_EQ(img->height, c.h) << c.group.substr(0, 60);
    EXPECT_EQ(p.text(), "ab");
  }
  // A picture whose group never closes is not finished.
  const model::Flow open = read("{\\rtf1 a{\\pict\\pngblip " + hex(png));
  // The one inline left is the text "a".
  EXPECT_EQ(first(open).inlines.size(), 1u);
  EXPECT_EQ(texts(open), "a");
  // A picture escaped byte by byte (\'hh) is read as its hexadecimal.
  std::string escaped = "{\\pict\\pngblip ";
  for (const uint8_t b : png) escaped += "\\'" + hex({b});
  const model::Flow flow = body(escaped + "}");
  ASSERT_EQ(first(flow).inlines.size(), 1u);
  // The image keeps the encoded file bytes as they came, so they can be compared with the source
  // directly.
  EXPECT_EQ(*first(flow).inlines[0].as<model::Inline::Image>()->img.data, png);
}

TEST(RtfBookmarks, PointsWithTrimmedNames) {
  const model::Flow flow =
      body("a{\\*\\bkmkstart  Mark }b{\\*\\bkmkend Mark}{\\*\\bkmkstart   }c{\\*\\bkmkstart x\\u8364?y}");
  std::vector<std::string> names;
  for (const auto& item : first(flow).inlines) {
    if (const auto* mark = item.as<model::Inline::Bookmark>()) names.push_back(mark->name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Mark", "x\u20acy"}));
  EXPECT_EQ(first(flow).text(), "abc");
  // A bookmark alone makes a paragraph.
  EXPECT_EQ(read("{\\rtf1{\\*\\bkmkstart only}}").blocks.size(), 1u);
  EXPECT_EQ(first(read("{\\rtf1{\\*\\bkmkstart only}}")).inlines.size(), 1u);
}

}  // namespace body_test
