// The accessibility checker through "file.accessibility".
#include "templates_support.h"

#include "doc/graphics/embedded.h"
#include "doc/graphics/freeform.h"
#include "doc/graphics/graphic.h"
#include "doc/object/inline_object.h"
#include "doc/table/table.h"
#include "doc/text/paragraph.h"
#include "engine/cmd/tools/accessibility.h"

#include <fmt/format.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace brivel::engine::templates_test {
namespace {

using doc::InlineObject;

// ---------------------------------------------------------- building

doc::Paragraph text_para(std::string_view text, std::optional<std::string> style = std::nullopt) {
  // The text goes in with empty character properties, so what a run looks like comes from the
  // styles unless a test sets more.
  doc::Paragraph p = doc::Paragraph::with_text(text, {});
  // A style is written only when one is given. An empty string counts as given, so "" and
  // std::nullopt build different paragraphs, and the Contrast test depends on that difference.
  if (style) p.props.make_mut().style = std::move(style);
  return p;
}

// A paragraph with runs of text and formatting.
doc::Paragraph runs_para(std::vector<std::pair<std::string, doc::CharProps>> runs) {
  doc::Paragraph p;
  for (auto& [text, props] : runs) {
    p.text += text;
    // A run's length is in bytes, not characters: "Caf\xC3\xA9 menu: " counts the accented letter
    // as two. The lengths must add up to the size of the text, which holds here because text and
    // run grow together.
    p.runs.push_back(doc::Run{text.size(), props});
  }
  return p;
}

// The colour is written as 0xRRGGBB and the casts keep the low byte of each shift, so 0x156082
// becomes 0x15, 0x60, 0x82. The default of 12 points is small text, held to the 4.5:1 limit.
doc::CharProps coloured(uint32_t rgb, float size = 12, bool bold = false) {
  doc::CharProps c;
  c.color = doc::TextColor::of(doc::Rgb{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
  c.size = size;
  // Bold is left unset rather than set to false, so a style may still decide it.
  if (bold) c.bold = true;
  return c;
}

doc::Rgb rgb(uint32_t v) { return doc::Rgb{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

// "ab" and an object anchored after it.
doc::Paragraph with_object(InlineObject object) {
  // The two letters put the anchor at byte offset 2, the "off":2 that the exact JSON in the object
  // test expects.
  doc::Paragraph p = doc::Paragraph::with_text("ab", {});
  p.text += doc::OBJECT_ANCHOR;
  // The anchor takes three bytes and needs a run of its own length, or the runs would cover less
  // than the text. An object therefore spans offsets 2 to 5.
  p.runs.push_back(doc::Run{3, {}});
  p.normalize();
  // One anchor in the text goes with one entry in the object list, so both are added here
  // together.
  p.objects.push_back(std::move(object));
  return p;
}

// With the defaults the picture raises exactly one issue, the missing alternative text. Passing a
// description silences it, and passing a wrap other than inline adds the floating tip.
InlineObject picture(std::string alt = "", doc::Wrap wrap = doc::Wrap::Inline) {
  InlineObject::Image image;
  image.media = "image1.png";
  image.w = image.h = 20;
  image.alt = std::move(alt);
  image.float_.wrap = wrap;
  return image;
}

// The result has a caption and, by default, a header row, so it raises neither tableAltText nor
// tableHeader and a case sees just the fault it puts in. The column count comes from the first
// row, so there must be at least one row and no later row may be longer than the first.
doc::Table table_of(std::vector<std::vector<std::string>> cells, bool header = true) {
  doc::Table t = doc::Table::make(static_cast<uint32_t>(cells.size()), static_cast<uint32_t>(cells[0].size()), 400);
  for (size_t r = 0; r < cells.size(); ++r) {
    for (size_t c = 0; c < cells[r].size(); ++c) {
      // The cell's blocks are replaced, not added to, so a cell holds exactly one paragraph and
      // its path ends in 0.
      t.rows[r].cells[c].blocks = doc::BlockList{doc::para_block(text_para(cells[r][c]))};
    }
  }
  t.rows[0].props.header = header;
  t.props.caption = "A table";
  return t;
}

// A titled document of these blocks.
doc::Document body_of(std::vector<doc::Block> blocks) {
  doc::Document d;
  // A title keeps the docTitle tip out of the lists that the other tests compare.
  d.core.title = "Checked";
  // The body is emptied first so that block k of the argument is block k of the body. The "@[k]"
  // in the expected strings relies on this.
  d.body.clear();
  for (doc::Block& b : blocks) d.body.push_back(doc::make_block(std::move(b)));
  return d;
}

json::Value check_result(doc::Document d) {
  Session s = session_over(std::move(d));
  auto r = s.run("file.accessibility", json::Value::object());
  EXPECT_TRUE(r);
  // Checking only reads the document: it must leave no step to undo.
  EXPECT_TRUE(s.undo_stack.empty());
  // A failed command is recorded by the expectation above. ASSERT_TRUE can't be used here, because
  // it needs a function that returns void.
  return r ? *r : json::Value();
}

// Each issue as "rule kind: title @where".
std::vector<std::string> found(doc::Document d) {
  const json::Value result = check_result(std::move(d));
  std::vector<std::string> out;
  for (const json::Value& issue : *result.get("issues")->as_array()) {
    // An issue about the document as a whole, such as the missing title, has no "where", and its
    // string then ends without an "@" part.
    const json::Value* where = issue.get("where");
    out.push_back(issue.get("rule")->string_value() + " " + issue.get("kind")->string_value() + ": " +
                  issue.get("issue")->string_value() + (where ? " @" + where->to_compact() : ""));
  }
  // Checked for each document that passes through here: "ok" is true exactly when the list of
  // issues is empty.
  EXPECT_EQ(result.get("ok")->bool_value(), out.empty());
  return out;
}

using List = std::vector<std::string>;

// The document is built by a function, not stored, so each case makes its own when it is run. The
// lambdas capture locals of the test by reference, which is fine because run_cases calls them
// before it returns.
struct Case {
  const char* what;
  std::function<doc::Document()> build;
  List expected;
};

void run_cases(const std::vector<Case>& cases) {
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the case's
  // description tells which one failed.
  for (const Case& c : cases) EXPECT_EQ(found(c.build()), c.expected) << c.what;
}

// ---------------------------------------------------------- the rules

TEST(Accessibility, TitleAndEmptyDocument) {
  // The whole reply is compared as text, so this pins the key names and their order as well as the
  // values. A default document gives the title tip and nothing about blank paragraphs.
  EXPECT_EQ(check_result(doc::Document()).to_compact(),
            R"({"issues":[{"fix":"file.properties {title}","issue":"Document has no title","kind":"tip","rule":"docTitle"}],"ok":false})");
  doc::Document titled;
  titled.core.title = "Minutes";
  EXPECT_EQ(check_result(titled).to_compact(), R"({"issues":[],"ok":true})");
  // A title of nothing but white space counts as no title.
  titled.core.title = " \t\n";
  EXPECT_EQ(found(titled), (List{"docTitle tip: Document has no title"}));
}

TEST(Accessibility, RunsOfEmptyParagraphs) {
  // One paragraph for each string, in order, so the index in "@[k]" is the index in the list
  // passed in.
  auto paras = [](std::vector<std::string> texts) {
    std::vector<doc::Block> blocks;
    for (const std::string& t : texts) blocks.push_back(text_para(t));
    return body_of(std::move(blocks));
  };
  // Three in a row is the smallest run reported, and the issue points at the first paragraph of
  // the run, not the last.
  const std::string run3 = "blankParagraphs tip: 3 empty paragraphs in a row";
  // The cases for printable and control characters put a single character between groups of at
  // most two blanks. If "!", "~", "\x1F" or "\x7F" were taken for white space, the groups would
  // join into a run of three or more and an issue would appear. A run still open when the body
  // ends is reported too, as "at the end" shows.
  run_cases({
      {"two", [&] { return paras({"a", "", "", "b"}); }, {}},
      {"three", [&] { return paras({"a", "", "", "", "b"}); }, {run3 + " @[1]"}},
      {"at the end", [&] { return paras({"a", "", "", ""}); }, {run3 + " @[1]"}},
      {"white space, line and page breaks",
       [&] { return paras({"", "\t", "\n", "\x0C", " \xC2\xA0 "}); },
       {"blankParagraphs tip: 5 empty paragraphs in a row @[0]"}},
      {"two runs", [&] { return paras({"", "", "", "x", "", "", "", ""}); },
       {run3 + " @[0]", "blankParagraphs tip: 4 empty paragraphs in a row @[4]"}},
      {"a column break is content", [&] { return paras({"", "\x0E", ""}); }, {}},
      {"the first and last printable characters are content",
       [&] { return paras({"", "!", "", "", "~", "", ""}); }, {}},
      {"control characters that are not white space are content",
       [&] { return paras({"", "\x1F", "", "", "\x7F", "", ""}); }, {}},
      {"a vertical tab, a carriage return and a next line",
       [&] { return paras({"\x0B", "\r", "\xC2\x85", "a"}); },
       {run3 + " @[0]"}},
      {"a table between",
       [&] {
         // Four blank paragraphs in total, but two on each side: the table ends the first run and
         // the count starts again after it.
         return body_of({text_para(""), text_para(""), table_of({{"x"}}), text_para(""), text_para("")});
       },
       {}},
      {"a picture is content",
       [&] {
         // The picture is described and inline, so it adds no issue of its own and the empty list
         // speaks for the blank paragraphs alone.
         return body_of({text_para(""), with_object(picture("A cat")), text_para(""), text_para("")});
       },
       {}},
      {"in a cell",
       [&] {
         // Four blank paragraphs inside one cell would be reported if they stood in the body,
         // where three are enough. In a cell they are not counted.
         doc::Table t = table_of({{"x"}});
         t.rows[0].cells[0].blocks = doc::BlockList{doc::para_block(text_para("")), doc::para_block(text_para("")),
                                                    doc::para_block(text_para("")), doc::para_block(text_para(""))};
         return body_of({text_para("a"), t, text_para("b")});
       },
       {}},
  });
}

TEST(Accessibility, HeadingOrder) {
  // Each pair is a style id and then a text. An empty style id is still passed on as a style,
  // which leaves the heading level to whatever the case sets on the paragraph itself.
  auto heads = [](std::vector<std::pair<std::string, std::string>> list) {
    std::vector<doc::Block> blocks;
    for (const auto& [style, text] : list) blocks.push_back(text_para(text, style));
    return body_of(std::move(blocks));
  };
  // Each heading is compared with the one just before it, and going deeper by more than one level
  // is a skip. In "1 then 3 then 4" the 3 is reported, but the 4 is measured against that 3 and
  // passes. The first heading has nothing to be compared with, so a document may start at level 2.
  run_cases({
      {"1 then 3 then 4",
       [&] { return heads({{"Heading1", "A"}, {"Heading3", "B"}, {"Heading4", "C"}}); },
       {"headingOrder warning: Heading level skipped (Heading 3 after Heading 1) @[1]"}},
      {"starting at 2", [&] { return heads({{"Heading2", "A"}, {"Heading3", "B"}}); }, {}},
      {"an empty heading is ignored",
       [&] { return heads({{"Heading1", "A"}, {"Heading3", " "}, {"Heading2", "B"}}); },
       {}},
      {"going up is fine, then down again",
       [&] { return heads({{"Heading3", "A"}, {"Heading1", "B"}, {"Heading3", "C"}, {"Heading9", "D"}}); },
       {"headingOrder warning: Heading level skipped (Heading 3 after Heading 1) @[2]",
        "headingOrder warning: Heading level skipped (Heading 9 after Heading 3) @[3]"}},
      {"an outline level of the paragraph's own",
       [&] {
         doc::Document d = heads({{"Heading1", "A"}, {"", "B"}, {"", "C"}});
         // Outline levels count from zero, so 3 is reported as Heading 4.
         d.body[1].make_mut().para()->props.make_mut().outline_level = 3;
         // If this were taken for a heading it would be a tenth level after the fourth and give a
         // second issue. The single expected issue shows that it is not.
         d.body[2].make_mut().para()->props.make_mut().outline_level = 9;  // body text
         return d;
       },
       {"headingOrder warning: Heading level skipped (Heading 4 after Heading 1) @[1]"}},
      {"in a table cell",
       [&] {
         // The heading in the cell is measured against the Heading2 before the table, so the walk
         // carries the last level into tables. The path [1,0,0,0] reads as block 1, row 0, cell 0,
         // block 0.
         doc::Table t = table_of({{"x"}});
         t.rows[0].cells[0].blocks = doc::BlockList{doc::para_block(text_para("B", "Heading4"))};
         return body_of({text_para("A", "Heading2"), t});
       },
       {"headingOrder warning: Heading level skipped (Heading 4 after Heading 2) @[1,0,0,0]"}},
  });
}

TEST(Accessibility, LinkText) {
  doc::CharProps link;
  link.link = "https://example.org/";
  // Two things must hold together: some run of the paragraph has a link, and the paragraph's text,
  // lower-cased, contains "click here". The words themselves need not be linked, as the second
  // case shows, and the words without a link raise nothing. The Kelvin sign takes three bytes in
  // UTF-8, so lower-casing can change the length of the text.
  run_cases({
      {"linked", [&] { return body_of({runs_para({{"For the schedule, ", {}}, {"Click Here", link}})}); },
       {"linkText tip: Link text \"click here\" isn't descriptive @[0]"}},
      {"the whole paragraph counts",
       [&] { return body_of({runs_para({{"click here: ", {}}, {"the schedule", link}})}); },
       {"linkText tip: Link text \"click here\" isn't descriptive @[0]"}},
      // Full lower-casing: the Kelvin sign is a "k".
      {"a Kelvin sign", [&] { return body_of({runs_para({{"CLIC\xE2\x84\xAA HERE", link}})}); },
       {"linkText tip: Link text \"click here\" isn't descriptive @[0]"}},
      {"other text that is not ASCII",
       [&] { return body_of({runs_para({{"Caf\xC3\xA9 menu: ", {}}, {"cLiCk HeRe", link}})}); },
       {"linkText tip: Link text \"click here\" isn't descriptive @[0]"}},
      {"no link", [&] { return body_of({text_para("Click here for more.")}); }, {}},
      {"no link, text not ASCII", [&] { return body_of({text_para("Caf\xC3\xA9: click here")}); }, {}},
      {"the words apart", [&] { return body_of({runs_para({{"click", link}, {" and here", {}}})}); }, {}},
      {"descriptive", [&] { return body_of({runs_para({{"See ", {}}, {"the schedule", link}})}); }, {}},
  });
  // Where the words lie in a linked text, and what comes close to them.
  const std::string tip = "linkText tip: Link text \"click here\" isn't descriptive @[0]";
  // The words may stand anywhere, even inside longer ones, but need exactly one space between
  // them. "cclick here", "click click here" and "click her click here!" begin with a partial
  // match, so a search has to start again at the right place after failing. "click herf" and "lick
  // here" miss by one letter at either end.
  const std::pair<const char*, bool> texts[] = {
      {"click here", true},
      {"CLICK HERE", true},
      {"Click here to read on", true},
      {"To read on, click here", true},
      {"click click here", true},
      {"cclick here", true},
      {"click hereclick here", true},
      {"click her click here!", true},
      {"[click here]", true},
      {"click  here", false},
      {"clickhere", false},
      {"click her", false},
      {"lick here", false},
      {"click\there", false},
      {"CLICK@HERE", false},
      {"click herf", false},
      {"", false},
  };
  for (const auto& [text, says] : texts) {
    // The whole text is one linked run here, so the outcome depends on the words alone.
    EXPECT_EQ(found(body_of({runs_para({{text, link}})})), says ? List{tip} : List{}) << text;
  }
}

TEST(Accessibility, ContrastRatioIsWcags) {
  // WCAG 2's relative luminance, written out again here.
  auto independent = [](uint32_t a, uint32_t b) {
    auto lum = [](uint32_t c) {
      double sum = 0;
      // The weights of red, green and blue, in the order in which the loop takes the bytes.
      const double weights[3] = {0.2126, 0.7152, 0.0722};
      for (int k = 0; k < 3; ++k) {
        // The shift is 16, 8 and 0 for k = 0, 1 and 2, which picks red, green and blue. Dividing
        // by 255 brings the channel into the range 0 to 1.
        const double s = double((c >> (16 - 8 * k)) & 0xFF) / 255.0;
        // sRGB values are made linear before they are weighted: a straight line near black, a
        // power curve above it. The pair 0x0A0A0A and 0x0B0B0B falls on either side of the switch,
        // since 10/255 is about 0.039 and 11/255 about 0.043.
        sum += weights[k] * (s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4));
      }
      return sum;
    };
    // The 0.05 added to both keeps the divisor above zero for black and sets the largest ratio:
    // 1.05 / 0.05 = 21 for white against black.
    const double x = lum(a) + 0.05, y = lum(b) + 0.05;
    // The lighter colour goes on top whichever comes first, so the ratio is at least 1 and doesn't
    // depend on the order.
    return x > y ? x / y : y / x;
  };
  const std::pair<uint32_t, uint32_t> pairs[] = {
      {0x000000, 0xFFFFFF}, {0x777777, 0xFFFFFF}, {0x999999, 0xFFFFFF}, {0xFFFFFF, 0xFFFF00},
      {0xFF0000, 0x00FF00}, {0x156082, 0xFFFFFF}, {0x0A0A0A, 0x0B0B0B}, {0x123456, 0x123456},
  };
  for (const auto& [a, b] : pairs) {
    const double ratio = cmd::accessibility::contrast_ratio(rgb(a), rgb(b));
    EXPECT_DOUBLE_EQ(ratio, independent(a, b)) << std::hex << a << " " << b;
    // Swapping text and background must not change the result.
    EXPECT_DOUBLE_EQ(ratio, cmd::accessibility::contrast_ratio(rgb(b), rgb(a)));
    EXPECT_GE(ratio, 1.0);
    EXPECT_LE(ratio, 21.0);
  }
  EXPECT_DOUBLE_EQ(cmd::accessibility::contrast_ratio(rgb(0), rgb(0xFFFFFF)), 21.0);
  // These two hold the test's own formula to known values, so a mistake made in both formulas
  // would still show. For 0x777777 the luminance is about 0.184, and 1.05 / 0.234 is about 4.48.
  EXPECT_NEAR(independent(0x777777, 0xFFFFFF), 4.48, 0.005);
  EXPECT_NEAR(independent(0x999999, 0xFFFFFF), 2.85, 0.005);
}

TEST(Accessibility, Contrast) {
  auto one = [](doc::CharProps props) { return body_of({runs_para({{"Some words", props}})}); };
  // White on yellow has a ratio of about 1.07, while white on black would pass. That makes it show
  // which background was used.
  doc::CharProps on_yellow = coloured(0xFFFFFF);
  on_yellow.highlight = doc::Highlight::Yellow;
  doc::CharProps shaded = coloured(0x000000);
  shaded.shading = rgb(0x000000);
  // This colour would fail on white, so a hidden run that was judged by mistake would show up as
  // an issue.
  doc::CharProps hidden = coloured(0xEEEEEE);
  hidden.hidden = true;
  // The ratio is about 4.48, which is printed as 4.5 but is still below the limit: the comparison
  // is made before rounding. It is a tip, while the ratios below 3 in this test are warnings.
  const std::string tip45 = "contrast tip: Text is hard to read: contrast 4.5:1, 4.5:1 needed @[0]";
  // Paragraphs of these style ids under a grey Normal style: a paragraph
  // without a style has Normal's colour, one whose style the sheet lacks
  // has none.
  auto faint_normal = [](std::vector<std::optional<std::string>> styles) {
    std::vector<doc::Block> blocks;
    // The id is passed on as it is, unset or empty. Two cases use both kinds in one document, in
    // either order, so an answer found for one kind and reused for the other would move or double
    // the issue.
    for (const std::optional<std::string>& id : styles) blocks.push_back(text_para("Some words", id));
    doc::Document d = body_of(std::move(blocks));
    // Normal is changed in the document's own style sheet, so paragraphs that take their colour
    // from it turn grey without any change to their runs.
    for (doc::Style& s : d.styles.make_mut().styles) {
      if (s.id == "Normal") s.chr.color = doc::TextColor::of(rgb(0x999999));
    }
    return d;
  };
  // Large text needs 3:1 instead of 4.5:1, and it starts at 18 points, or at 14 when bold. The
  // cases at 17.5 and at 13.5 bold lie just below and still get the stricter limit.
  run_cases({
      {"black on white", [&] { return one(coloured(0x000000)); }, {}},
      {"777777 at 12 pt", [&] { return one(coloured(0x777777)); }, {tip45}},
      {"777777 at 18 pt", [&] { return one(coloured(0x777777, 18)); }, {}},
      {"777777 bold at 14 pt", [&] { return one(coloured(0x777777, 14, true)); }, {}},
      {"777777 bold at 13.5 pt", [&] { return one(coloured(0x777777, 13.5f, true)); }, {tip45}},
      {"777777 at 17.5 pt", [&] { return one(coloured(0x777777, 17.5f)); }, {tip45}},
      {"automatic colour on black shading",
       [&] {
         doc::Document d = one(doc::CharProps{});
         // The run has no colour set. An automatic colour is not simply black: on this shading
         // black would have a ratio of 1.0 and be reported.
         d.body[0].make_mut().para()->props.make_mut().shading = rgb(0);
         return d;
       },
       {}},
      {"999999 at 24 pt", [&] { return one(coloured(0x999999, 24)); },
       {"contrast warning: Text is hard to read: contrast 2.8:1, 3:1 needed @[0]"}},
      {"white on a yellow highlight, over black paragraph shading",
       [&] {
         doc::Document d = one(on_yellow);
         // The highlight lies over the paragraph's shading. Had the black shading been used
         // instead, white text would reach 21 and pass.
         d.body[0].make_mut().para()->props.make_mut().shading = rgb(0);
         return d;
       },
       {"contrast warning: Text is hard to read: contrast 1.1:1, 4.5:1 needed @[0]"}},
      {"black on its own black shading", [&] { return one(shaded); },
       {"contrast warning: Text is hard to read: contrast 1.0:1, 4.5:1 needed @[0]"}},
      {"white on a black page",
       [&] {
         doc::Document d = one(coloured(0xFFFFFF));
         // With no highlight or shading in between, the page colour is the background. On a white
         // page this text would have a ratio of 1.0.
         d.settings.page_color = rgb(0);
         return d;
       },
       {}},
      {"black on a dark page",
       [&] {
         doc::Document d = one(coloured(0x000000));
         // The luminance of 0x333333 is about 0.033, so the ratio is 0.083 / 0.05, or about 1.7.
         d.settings.page_color = rgb(0x333333);
         return d;
       },
       {"contrast warning: Text is hard to read: contrast 1.7:1, 4.5:1 needed @[0]"}},
      {"hidden and blank runs are passed over, one issue a paragraph",
       [&] {
         // The first run that fails is the one reported, not the worst: 0xCCCCCC gives 1.6, and
         // the 0xEEEEEE run after it would give 1.2.
         return body_of({runs_para({{"Hidden", hidden},
                                    {"   ", coloured(0xFFFFFF)},
                                    {"pale", coloured(0xCCCCCC)},
                                    {"paler", coloured(0xEEEEEE)}})});
       },
       {"contrast warning: Text is hard to read: contrast 1.6:1, 4.5:1 needed @[0]"}},
      {"runs longer than the text (as a file may have them)",
       [&] {
         doc::Paragraph p = runs_para({{"ab", coloured(0xEEEEEE)}});
         p.runs[0].len = 50;
         // The first run already claims 50 bytes of a two-byte text. Adding this length to 50 in
         // 64 bits wraps round to 49, so run ends can't be found by plain addition. One ordinary
         // issue is expected all the same.
         p.runs.push_back(doc::Run{UINT64_MAX, coloured(0xEEEEEE)});
         return body_of({std::move(p)});
       },
       {"contrast warning: Text is hard to read: contrast 1.2:1, 4.5:1 needed @[0]"}},
      {"a faint hidden run, a faint blank run, then a run that passes",
       [&] {
         // The two faint runs are skipped without settling the matter for the paragraph: the walk
         // goes on to the dark run and judges that.
         return body_of(
             {runs_para({{"Hidden", hidden}, {" \t ", coloured(0xEEEEEE)}, {"dark", coloured(0x111111)}})});
       },
       {}},
      {"a run on its own highlight passes, the next fails on the paragraph's shading",
       [&] {
         doc::CharProps on_white = coloured(0x000000);
         on_white.highlight = doc::Highlight::White;
         doc::Document d = body_of({runs_para({{"Boxed", on_white}, {" black", coloured(0x000000)}})});
         // Both runs are black, but the first has a white highlight of its own. The second stands
         // on this shading and gives 1.3, so the first run's background must not be carried over
         // to it.
         d.body[0].make_mut().para()->props.make_mut().shading = rgb(0x222222);
         return d;
       },
       {"contrast warning: Text is hard to read: contrast 1.3:1, 4.5:1 needed @[0]"}},
      {"an outline level of the paragraph's own over its style's shading",
       [&] {
         doc::Document d = body_of({runs_para({{"White words", coloured(0xFFFFFF)}})});
         doc::Style dark = para_style("Dark", "Dark", "Normal");
         dark.para.shading = rgb(0x000000);
         d.styles.make_mut().styles.push_back(dark);
         doc::ParaProps& props = d.body[0].make_mut().para()->props.make_mut();
         props.style = "Dark";
         // Setting a property on the paragraph itself must not hide what its style sets. If the
         // style's black shading were lost, white on white would be reported.
         props.outline_level = 0;
         return d;
       },
       {}},
      {"a shading of the paragraph's own under its style's outline level",
       [&] {
         doc::Document d = body_of({runs_para({{"White words", coloured(0xFFFFFF)}})});
         doc::ParaProps& props = d.body[0].make_mut().para()->props.make_mut();
         // The reverse of the case before: the style brings an outline level and the paragraph its
         // own shading, and that shading still has to count.
         props.style = "Heading1";
         props.shading = rgb(0x000000);
         return d;
       },
       {}},
      {"no style, then a style of an empty id",
       [&] { return faint_normal({std::nullopt, ""}); },
       {"contrast warning: Text is hard to read: contrast 2.8:1, 4.5:1 needed @[0]"}},
      {"a style of an empty id, then no style",
       [&] { return faint_normal({"", std::nullopt}); },
       {"contrast warning: Text is hard to read: contrast 2.8:1, 4.5:1 needed @[1]"}},
      {"the colour of the paragraph's style",
       [&] {
         // The paragraph names the style before it is added to the sheet below. That works because
         // the id is looked up when the document is checked.
         doc::Document d = body_of({text_para("Grey words", "Pale")});
         doc::Style pale = para_style("Pale", "Pale", "Normal");
         pale.chr.color = doc::TextColor::of(rgb(0x999999));
         d.styles.make_mut().styles.push_back(pale);
         return d;
       },
       {"contrast warning: Text is hard to read: contrast 2.8:1, 4.5:1 needed @[0]"}},
  });
}

TEST(Accessibility, RunsAlikeButForOneFieldAreJudgedEachByTheirOwn) {
  // Grey runs that differ from one paragraph to the next in one thing
  // only (size, weight, character style, paragraph style, highlight), and
  // repeat, in one document.
  auto grey = [](std::optional<float> size, bool bold = false, std::optional<std::string> style = std::nullopt) {
    doc::CharProps c = coloured(0x777777);
    // This overwrites the size that coloured() set. Passing std::nullopt removes it, so that the
    // size comes from a character or paragraph style.
    c.size = size;
    if (bold) c.bold = true;
    if (style) c.style = *style;
    return c;
  };
  doc::CharProps on_yellow = coloured(0xFFFFFF);
  on_yellow.highlight = doc::Highlight::Yellow;
  auto para = [](doc::CharProps props, std::optional<std::string> style = std::nullopt) {
    doc::Paragraph p = runs_para({{"Some words", std::move(props)}});
    if (style) p.props.make_mut().style = std::move(style);
    return p;
  };
  // The repeats are spaced out on purpose: 12 is the same as 1, 11 the same as 0, and 10 the same
  // as 8 with a different background in between. A result remembered under too few properties
  // would be given to the wrong paragraph.
  doc::Document d = body_of({
      para(grey(18)),                          // 0: large enough
      para(grey(12)),                          // 1
      para(grey(14, true)),                    // 2: bold and large enough
      para(grey(14)),                          // 3
      para(grey(std::nullopt, false, "Big")),  // 4: its character style is large
      para(grey(std::nullopt)),                // 5
      para(grey(std::nullopt), "Large"),       // 6: its paragraph style is large
      para(grey(std::nullopt)),                // 7
      para(on_yellow),                         // 8
      para(coloured(0xFFFFFF)),                // 9: white on white
      para(on_yellow),                         // 10
      para(grey(18)),                          // 11
      para(grey(12)),                          // 12
  });
  doc::Style big = style(doc::StyleKind::Character, "Big", "Big");
  // 18 points is where large text starts, so each of the two styles is enough to let 0x777777 pass
  // where its 12-point twin fails.
  big.chr.size = 18;
  doc::Style large = para_style("Large", "Large", "Normal");
  large.chr.size = 18;
  d.styles.make_mut().styles.push_back(big);
  d.styles.make_mut().styles.push_back(large);
  auto tip = [](int k) {
    return fmt::format("contrast tip: Text is hard to read: contrast 4.5:1, 4.5:1 needed @[{}]", k);
  };
  const std::string yellow = "contrast warning: Text is hard to read: contrast 1.1:1, 4.5:1 needed @[";
  // Warnings come before tips, and within each kind the issues keep document order: 8, 9, 10 and
  // then 1, 3, 5, 7, 12.
  EXPECT_EQ(found(std::move(d)),
            (List{yellow + "8]", "contrast warning: Text is hard to read: contrast 1.0:1, 4.5:1 needed @[9]",
                  yellow + "10]", tip(1), tip(3), tip(5), tip(7), tip(12)}));
}

TEST(Accessibility, ContrastInTables) {
  // A one-cell table whose cell holds black text; the shadings vary.
  auto cell = [](std::optional<uint32_t> cell_shading, std::optional<uint32_t> table_shading,
                 std::optional<uint32_t> para_shading, std::optional<uint32_t> page) {
    // The table comes with a caption and a header row, so contrast is the only thing left to
    // report.
    doc::Table t = table_of({{"x"}});
    doc::Paragraph p = runs_para({{"Black words", coloured(0x000000)}});
    if (para_shading) p.props.make_mut().shading = rgb(*para_shading);
    t.rows[0].cells[0].blocks = doc::BlockList{doc::para_block(std::move(p))};
    if (cell_shading) t.rows[0].cells[0].props.shading = rgb(*cell_shading);
    if (table_shading) t.props.shading = rgb(*table_shading);
    doc::Document d = body_of({t});
    if (page) d.settings.page_color = rgb(*page);
    return d;
  };
  const std::string dark = "contrast warning: Text is hard to read: contrast 1.0:1, 4.5:1 needed @[0,0,0,0]";
  // The background nearest to the text wins: the paragraph's shading, then the cell's, then the
  // table's, then the page's. Each pair of cases sets one black layer and then covers it with a
  // white one closer to the text, which brings the ratio from 1.0 to 21.
  run_cases({
      {"black cell", [&] { return cell(0, std::nullopt, std::nullopt, std::nullopt); }, {dark}},
      {"black table", [&] { return cell(std::nullopt, 0, std::nullopt, std::nullopt); }, {dark}},
      {"white cell on a black table", [&] { return cell(0xFFFFFF, 0, std::nullopt, std::nullopt); }, {}},
      {"white paragraph in a black cell", [&] { return cell(0, std::nullopt, 0xFFFFFF, std::nullopt); }, {}},
      {"a black page", [&] { return cell(std::nullopt, std::nullopt, std::nullopt, 0); }, {dark}},
      {"a white cell on a black page", [&] { return cell(0xFFFFFF, std::nullopt, std::nullopt, 0); }, {}},
  });
}

TEST(Accessibility, ObjectsAndTheirAlternativeText) {
  InlineObject floating = picture("A cat", doc::Wrap::Square);
  InlineObject titled = picture();
  // The alternative text itself stays empty here and just the title is set, which is enough to
  // describe the picture.
  titled.as<InlineObject::Image>()->float_.alt.title = "Cat";
  // Behind the text and without a description, this picture would otherwise raise two issues.
  // Marking it decorative silences both.
  InlineObject decorative = picture("", doc::Wrap::BehindText);
  decorative.as<InlineObject::Image>()->float_.alt.decorative = true;
  InlineObject::Shape ink;
  // An ink stroke is a shape with a freeform. It has no description and floats in front of the
  // text, yet neither counts against it.
  ink.freeform = Arc<doc::Freeform>::make(doc::Freeform::ink_stroke(doc::InkTool::Pen, 10, 10, {{0, 0}, {5, 5}}));
  ink.float_.wrap = doc::Wrap::InFrontOfText;
  InlineObject::Shape box;
  // The story number refers to the parts that with_parts adds: 1 is the box with words in it and 2
  // the one that holds a blank.
  box.story = 1;
  box.float_.wrap = doc::Wrap::Square;
  InlineObject::Shape empty_box;
  empty_box.story = 2;
  InlineObject::Shape missing_box;
  // No part has this number. The box is then treated like an empty one and needs alternative text.
  missing_box.story = 9;
  InlineObject::Shape shape;
  InlineObject::Shape described_shape;
  described_shape.float_.alt.text = "An arrow";
  InlineObject::Graphic chart;
  chart.graphic = Arc<doc::Graphic>::make();
  InlineObject embedded = picture();
  // It is still an image, but the embedded part changes what the reply calls it: "object" instead
  // of "picture".
  embedded.as<InlineObject::Image>()->embedded = Arc<doc::Embedded>::make();
  InlineObject::Group group;
  InlineObject field = InlineObject::Field{"PAGE", "1"};
  auto with_parts = [](doc::Block block) {
    // Each document gets the same two text box parts, whether or not its object uses them. The
    // order of the two calls below gives the parts their story numbers, so they can't be swapped.
    doc::Document d = body_of({std::move(block)});
    (void)d.add_part(doc::PartKind::TextBox, doc::BlockList{doc::para_block(text_para("Inside the box"))});
    (void)d.add_part(doc::PartKind::TextBox, doc::BlockList{doc::para_block(text_para(" "))});
    return d;
  };
  const std::string missing = "altText error: Missing alternative text @[0]";
  const std::string floats = "floating tip: Object isn't in line with text, so its reading order is unclear @[0]";
  // Text inside a box stands in for a description, so the filled box gets the floating tip alone
  // while the blank one is an error. When an object has both issues, the error comes first.
  run_cases({
      {"no alternative text", [&] { return with_parts(with_object(picture())); }, {missing}},
      {"blank alternative text", [&] { return with_parts(with_object(picture(" \t"))); }, {missing}},
      {"a title is enough", [&] { return with_parts(with_object(titled)); }, {}},
      {"described but floating", [&] { return with_parts(with_object(floating)); }, {floats}},
      {"missing and floating", [&] { return with_parts(with_object(picture("", doc::Wrap::Tight))); },
       {missing, floats}},
      {"decorative", [&] { return with_parts(with_object(decorative)); }, {}},
      {"ink", [&] { return with_parts(with_object(InlineObject(ink))); }, {}},
      {"a text box with text", [&] { return with_parts(with_object(InlineObject(box))); }, {floats}},
      {"an empty text box", [&] { return with_parts(with_object(InlineObject(empty_box))); }, {missing}},
      {"a text box whose story is gone", [&] { return with_parts(with_object(InlineObject(missing_box))); },
       {missing}},
      {"a shape", [&] { return with_parts(with_object(InlineObject(shape))); }, {missing}},
      {"a described shape", [&] { return with_parts(with_object(InlineObject(described_shape))); }, {}},
      {"a chart", [&] { return with_parts(with_object(InlineObject(chart))); },
       {"altText error: Chart or diagram has no alternative text @[0]"}},
      {"an embedded object", [&] { return with_parts(with_object(embedded)); }, {missing}},
      {"a group", [&] { return with_parts(with_object(InlineObject(group))); }, {missing}},
      {"a field", [&] { return with_parts(with_object(field)); }, {}},
  });
  // What each one is called, and the whole issue.
  auto what = [&](InlineObject object) {
    const json::Value r = check_result(with_parts(with_object(std::move(object))));
    // This reads the first issue, so the object passed in must have at least one. For the filled
    // text box that is the floating tip, since its alternative text is not missed.
    return r.get("issues")->at(0)->get("what")->string_value();
  };
  EXPECT_EQ(what(picture()), "picture");
  EXPECT_EQ(what(embedded), "object");
  EXPECT_EQ(what(InlineObject(chart)), "chart");
  EXPECT_EQ(what(InlineObject(shape)), "shape");
  EXPECT_EQ(what(InlineObject(empty_box)), "textBox");
  EXPECT_EQ(what(InlineObject(box)), "textBox");
  EXPECT_EQ(what(InlineObject(group)), "group");
  // The selection runs from offset 2 to 5, the three bytes of the anchor, so that the object
  // itself is selected when the issue is followed. Both issues carry an action with a command and
  // its parameters. The raw strings need the "~" because the text contains a closing bracket
  // followed by a quote.
  EXPECT_EQ(check_result(with_parts(with_object(picture("", doc::Wrap::Square)))).get("issues")->to_compact(),
            R"~([{"action":{"command":"object.altText","label":"Mark as decorative","params":{"decorative":true}},)~"
            R"~("fix":"Describe it in the Alt Text pane (object.altText), or mark it decorative",)~"
            R"~("issue":"Missing alternative text","kind":"error","pos":{"off":2,"path":[0],"story":"body"},"rule":"altText",)~"
            R"~("select":{"anchor":{"off":2,"path":[0],"story":"body"},"focus":{"off":5,"path":[0],"story":"body"}},)~"
            R"~("what":"picture","where":[0]},)~"
            R"~({"action":{"command":"arrange.wrap","label":"In Line with Text","params":{"wrap":"inline"}},)~"
            R"~("fix":"Place it in line with text (Layout › Wrap Text)",)~"
            R"~("issue":"Object isn't in line with text, so its reading order is unclear","kind":"tip",)~"
            R"~("pos":{"off":2,"path":[0],"story":"body"},"rule":"floating",)~"
            R"~("select":{"anchor":{"off":2,"path":[0],"story":"body"},"focus":{"off":5,"path":[0],"story":"body"}},)~"
            R"~("what":"picture","where":[0]}])~");
}

TEST(Accessibility, Tables) {
  // The paragraph in front puts the table at block 1, which is the "@[1]" in the strings below.
  auto alone = [](doc::Table t) { return body_of({text_para("Before"), std::move(t)}); };
  // Takes away the two things table_of supplies, so that both table rules can fire.
  auto bare = [](doc::Table t) {
    t.props.caption.reset();
    t.rows[0].props.header = false;
    return t;
  };
  const std::string alt = "tableAltText warning: Table has no alternative text @[1]";
  const std::string header = "tableHeader warning: Table has no header row @[1]";
  const std::string merged = "mergedCells tip: Table has merged cells, which screen readers can lose track of @[1]";
  // A missing header row counts from two rows up: the bare one-row table gets the alternative text
  // warning alone. Empty rows and columns are reported when the table has content elsewhere, so a
  // table that is empty throughout raises nothing. Rows and columns are numbered from 1 in the
  // messages but from 0 in the paths.
  run_cases({
      {"one row with a caption", [&] { return alone(table_of({{"a", "b"}})); }, {}},
      {"one row, no caption, no header", [&] { return alone(bare(table_of({{"a", "b"}}))); }, {alt}},
      {"two rows, nothing", [&] { return alone(bare(table_of({{"a", "b"}, {"c", "d"}}))); }, {alt, header}},
      {"a blank caption and a description",
       [&] {
         doc::Table t = table_of({{"a"}, {"b"}});
         t.props.caption = "  ";
         // The blank caption doesn't count, but a description by itself is enough.
         t.props.description = "Who cleans what";
         return alone(t);
       },
       {}},
      {"the second row empty", [&] { return alone(table_of({{"a", "b"}, {"", " "}, {"e", "f"}})); },
       {"blankRow warning: Row 2 of a table is empty: it looks like spacing @[1]"}},
      {"all empty", [&] { return alone(table_of({{"", ""}, {"", ""}})); }, {}},
      {"one row, empty", [&] { return alone(table_of({{"", ""}})); }, {}},
      {"the middle column empty", [&] { return alone(table_of({{"a", "", "c"}, {"d", "", "f"}})); },
       {"blankColumn warning: Column 2 of a table is empty: it looks like spacing @[1]"}},
      {"a column empty where rows reach it",
       [&] {
         doc::Table t = table_of({{"a", "", "c"}, {"d", "", "f"}});
         // The second row is cut down to its first cell. Column 2 is then judged by the first row
         // alone, and a row too short to reach it doesn't count as content.
         t.rows[1].cells.pop_back();
         t.rows[1].cells.pop_back();
         return alone(t);
       },
       {"blankColumn warning: Column 2 of a table is empty: it looks like spacing @[1]"}},
      {"a nested table is content",
       [&] {
         doc::Table t = table_of({{"a", ""}, {"d", ""}});
         // The second column would be empty without the nested table: its top cell is blank and so
         // is the paragraph here. The nested table comes with a caption and a header, so it raises
         // nothing itself.
         t.rows[1].cells[1].blocks = doc::BlockList{doc::para_block(text_para("")),
                                                    doc::make_block(doc::Block(table_of({{"n"}})))};
         return alone(t);
       },
       {}},
      {"a nested table gets its own rules",
       [&] {
         doc::Table t = table_of({{"a"}, {"d"}});
         // The inner table is the second block of its cell, hence [1,1,0,1]: block 1, row 1, cell
         // 0, block 1. The outer table is in order, so both issues belong to the inner one.
         t.rows[1].cells[0].blocks = doc::BlockList{doc::para_block(text_para("d")),
                                                    doc::make_block(doc::Block(bare(table_of({{"n"}, {"m"}}))))};
         return alone(t);
       },
       {"tableAltText warning: Table has no alternative text @[1,1,0,1]",
        "tableHeader warning: Table has no header row @[1,1,0,1]"}},
      {"a wide cell",
       [&] {
         doc::Table t = table_of({{"a", "b"}, {"c", "d"}});
         t.merge_right(1, 0, 1);
         return alone(t);
       },
       {merged}},
      {"a vertical merge",
       [&] {
         doc::Table t = table_of({{"a", "b"}, {"c", "d"}});
         // The start of a vertical merge is enough to count as a merged cell, even though the cell
         // below is left as it was.
         t.rows[0].cells[0].props.vmerge = doc::VMerge::Restart;
         return alone(t);
       },
       {merged}},
  });
  // Where the table issues point, and the header action.
  const json::Value r = check_result(alone(bare(table_of({{"a", "b"}, {"", ""}, {"c", "d"}}))));
  // "where" names the table, while "pos" is a place in its text: the first cell for an issue about
  // the whole table, and the first cell of row 2 for the empty row. The header issue carries an
  // action, the other two just say what to do.
  EXPECT_EQ(r.get("issues")->to_compact(),
            R"~([{"fix":"Give it a title or description (table.altText)","issue":"Table has no alternative text",)~"
            R"~("kind":"warning","pos":{"off":0,"path":[1,0,0,0],"story":"body"},"rule":"tableAltText","where":[1]},)~"
            R"~({"action":{"command":"table.repeatHeader","label":"Repeat Header Rows","params":{"value":true}},)~"
            R"~("fix":"Repeat the first row as a header row (table.repeatHeader)","issue":"Table has no header row",)~"
            R"~("kind":"warning","pos":{"off":0,"path":[1,0,0,0],"story":"body"},"rule":"tableHeader","where":[1]},)~"
            R"~({"fix":"Delete the row and use cell margins or spacing instead",)~"
            R"~("issue":"Row 2 of a table is empty: it looks like spacing","kind":"warning",)~"
            R"~("pos":{"off":0,"path":[1,1,0,0],"story":"body"},"rule":"blankRow","where":[1]}])~");
  const json::Value c = check_result(alone(table_of({{"a", "", "c"}, {"d", "", "f"}})));
  // For an empty column the position is in the first row's cell of that column: block 1, row 0,
  // cell 1, block 0.
  EXPECT_EQ(c.get("issues")->at(0)->get("pos")->to_compact(), R"~({"off":0,"path":[1,0,1,0],"story":"body"})~");
  EXPECT_EQ(c.get("issues")->at(0)->get("fix")->string_value(), "Delete the column and use cell margins instead");
}

TEST(Accessibility, LongBodiesAreWalkedWhole) {
  // A body of many blocks, stored in several pieces, with something to
  // find on either side of where the pieces meet and at both ends, and
  // one paragraph that ends a section. The same blocks are checked as
  // appended one by one (pieces filled in turn) and after an insertion
  // in the middle that leaves pieces of other sizes.
  constexpr size_t BLOCKS = 1030;
  doc::CharProps link;
  link.link = "https://example.org/";
  doc::Table bare = table_of({{"a"}, {"b"}});
  bare.props.caption.reset();
  bare.rows[0].props.header = false;
  // Puts a contrast issue inside the table as well, so the walk has to enter the cells of a table
  // that begins a piece.
  bare.rows[0].cells[0].blocks = doc::BlockList{doc::para_block(runs_para({{"Pale", coloured(0xEEEEEE)}}))};
  doc::Table hollow = table_of({{"x", "y"}});
  // A cell with no blocks at all, not even an empty paragraph. The walk has to get past it, and no
  // issue is expected.
  hollow.rows[0].cells[1].blocks.clear();
  std::vector<doc::Block> blocks;
  for (size_t k = 0; k < BLOCKS; ++k) blocks.push_back(text_para("Plain words."));
  // The run of blanks crosses the place where two pieces of 256 meet, so the count must carry over
  // from one piece to the next.
  for (size_t k : {254, 255, 256}) blocks[k] = text_para("");
  blocks[0] = text_para("Start", "Heading1");
  // The heading before this one is block 0, in an earlier piece, so the last heading level has to
  // be remembered as well. This is the last block of its piece and the bare table is the first of
  // the next.
  blocks[511] = text_para("Skipped", "Heading3");
  blocks[512] = bare;
  // This paragraph adds no issue. It is here to check that the end of a section doesn't stop the
  // walk or shift the indexes after it.
  blocks[600].para()->section = doc::SectionProps{};
  blocks[767] = runs_para({{"For more, ", {}}, {"click here", link}});
  blocks[768] = with_object(picture());
  blocks[1000] = hollow;
  blocks[BLOCKS - 1] = runs_para({{"Last", coloured(0xEEEEEE)}});
  // The kinds come in order of severity, and within the warnings the two about the table follow
  // the headings and contrasts of the whole body, even the one at block 1029.
  const List expected = {
      "altText error: Missing alternative text @[768]",
      "headingOrder warning: Heading level skipped (Heading 3 after Heading 1) @[511]",
      "contrast warning: Text is hard to read: contrast 1.2:1, 4.5:1 needed @[512,0,0,0]",
      "contrast warning: Text is hard to read: contrast 1.2:1, 4.5:1 needed @[1029]",
      "tableAltText warning: Table has no alternative text @[512]",
      "tableHeader warning: Table has no header row @[512]",
      "blankParagraphs tip: 3 empty paragraphs in a row @[254]",
      "linkText tip: Link text \"click here\" isn't descriptive @[767]",
  };

  doc::Document appended = body_of(blocks);
  // The test would prove nothing about where pieces meet if the body were stored in one.
  ASSERT_GE(appended.body.chunk_count(), 4u);
  EXPECT_EQ(found(appended), expected);
  // The mark must make no difference to the reply: the same list is expected before and after.
  appended.body.mark_checked();
  EXPECT_EQ(found(appended), expected) << "pieces marked checked";

  // Blocks 0 to 99 go in first, then 400 to the end, and 100 to 399 are put between them. The
  // final order is the same as before, so the same list of issues applies.
  doc::Document inserted = body_of(std::vector<doc::Block>(blocks.begin(), blocks.begin() + 100));
  for (size_t k = 400; k < BLOCKS; ++k) inserted.body.push_back(doc::make_block(doc::Block(blocks[k])));
  std::vector<Arc<doc::Block>> middle;
  for (size_t k = 100; k < 400; ++k) middle.push_back(doc::make_block(doc::Block(blocks[k])));
  inserted.body.insert(inserted.body.begin() + 100, middle.begin(), middle.end());
  ASSERT_EQ(inserted.body.size(), BLOCKS);
  bool uneven = false;
  // The last piece is left out because it may be short in any case: 1030 blocks are four times 256
  // and 6 more. An earlier piece of another size proves that the insertion changed the layout.
  for (size_t k = 0; k + 1 < inserted.body.chunk_count(); ++k) uneven = uneven || inserted.body.chunk(k).size != 256;
  ASSERT_TRUE(uneven) << "the insertion should leave pieces of other sizes";
  EXPECT_EQ(found(inserted), expected);
}

TEST(Accessibility, TableIssuesFollowTheParagraphsWithinWhatIsHeld) {
  // A table's issues come after every paragraph's, tables in the order
  // their first own paragraph is met, and only while fewer than 1000
  // issues are held: a table met first loses its warnings to 1000 tips
  // found after it, and keeps as many as there is room for.
  doc::CharProps link;
  link.link = "https://example.org/";
  auto bare = [](doc::Table t) {
    t.props.caption.reset();
    t.rows[0].props.header = false;
    return t;
  };
  auto table_then_tips = [&](size_t tips) {
    // The table is block 0 and would raise two warnings. It is met before the tips, so any loss
    // comes from the order of adding and not from its place.
    std::vector<doc::Block> blocks{bare(table_of({{"a", "b"}, {"c", "d"}}))};
    for (size_t k = 0; k < tips; ++k) blocks.push_back(runs_para({{"click here", link}}));
    return body_of(std::move(blocks));
  };
  const std::string alt = "tableAltText warning: Table has no alternative text @[0]";
  const std::string header = "tableHeader warning: Table has no header row @[0]";
  struct Held {
    size_t tips;
    List tables;
  };
  // With 1000 tips held there is no room for the table. With 999 there is room for one more, the
  // alternative text, and with 998 both fit.
  for (const Held& c : std::vector<Held>{{1000, {}}, {999, {alt}}, {998, {alt, header}}}) {
    const List issues = found(table_then_tips(c.tips));
    // At least 1000 issues are held in each of these cases, but the reply stops at 500.
    ASSERT_EQ(issues.size(), 500u) << c.tips;
    const List tables(issues.begin(), issues.begin() + static_cast<ptrdiff_t>(c.tables.size()));
    EXPECT_EQ(tables, c.tables) << c.tips << " tips";
    // Right after the table's warnings comes the tip for block 1, so what is cut from the reply is
    // the end of the tips and not their start.
    EXPECT_EQ(issues[c.tables.size()], "linkText tip: Link text \"click here\" isn't descriptive @[1]") << c.tips;
  }

  // The outer table's first cell holds only a table: the inner one's first
  // paragraph is met first, so its issues come first.
  doc::Table outer = bare(table_of({{"", "b"}, {"c", "d"}}));
  // The outer table's first paragraph of its own is now the "b" in the next cell, which the walk
  // reaches after the inner table's "n".
  outer.rows[0].cells[0].blocks = doc::BlockList{doc::make_block(doc::Block(bare(table_of({{"n"}, {"m"}}))))};
  // The pale paragraph stands last in the document but its warning comes first, because it belongs
  // to a paragraph and the others to tables. They are all warnings, so severity doesn't affect the
  // order here.
  EXPECT_EQ(found(body_of({text_para("Before"), outer, runs_para({{"Pale", coloured(0xEEEEEE)}})})),
            (List{"contrast warning: Text is hard to read: contrast 1.2:1, 4.5:1 needed @[2]",
                  "tableAltText warning: Table has no alternative text @[1,0,0,0]",
                  "tableHeader warning: Table has no header row @[1,0,0,0]",
                  "tableAltText warning: Table has no alternative text @[1]",
                  "tableHeader warning: Table has no header row @[1]"}));
}

TEST(Accessibility, ErrorsFirstAndAtMostFiveHundred) {
  // 700 "click here" tips, then 400 pictures without alternative text: the
  // walk keeps the first 1000 (300 errors), the reply the errors first.
  doc::CharProps link;
  link.link = "https://example.org/";
  std::vector<doc::Block> blocks;
  // Blocks 0 to 699 are the tips and 700 to 1099 the errors. The less severe ones come first, so
  // the reply has to move the errors ahead of them.
  for (int k = 0; k < 700; ++k) blocks.push_back(runs_para({{"click here", link}}));
  for (int k = 0; k < 400; ++k) blocks.push_back(with_object(picture()));
  doc::Document d = body_of(std::move(blocks));
  const json::Value r = check_result(std::move(d));
  const json::Array& issues = *r.get("issues")->as_array();
  ASSERT_EQ(issues.size(), 500u);
  for (size_t k = 0; k < 500; ++k) {
    const bool error = issues[k].get("kind")->string_value() == "error";
    // 300 errors fill the first places and leave 200 for tips.
    EXPECT_EQ(error, k < 300) << k;
  }
  // Each severity keeps its walk order.
  EXPECT_EQ(issues[0].get("where")->to_compact(), "[700]");
  // The last error held is block 999, since 700 tips and 300 errors make 1000. The pictures from
  // block 1000 on are missing from the reply, although they are more severe than the tips that
  // were kept.
  EXPECT_EQ(issues[299].get("where")->to_compact(), "[999]");
  EXPECT_EQ(issues[300].get("where")->to_compact(), "[0]");
  // The 200 tips that still fit are those of blocks 0 to 199. The other 500 were held but are cut
  // from the reply.
  EXPECT_EQ(issues[499].get("where")->to_compact(), "[199]");
}

}  // namespace
}  // namespace brivel::engine::templates_test
