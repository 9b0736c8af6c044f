// The text of diagram shapes: wrapping by character count, the text box,
// run formatting and the centred block of lines.

#include "docx/diagram/support.h"

namespace brivel::docx::test {
namespace {

namespace dg = read::diagram;
using Lines = std::vector<std::string>;

TEST(DiagramText, Wrap) {
  struct Case {
    const char* name;
    std::string text;
    float size, width;
    size_t max;
    Lines want;
  };
  const Case cases[] = {
      // 27.5 + 5.5 + 22 + 5.5 + 27.5 = 88
      {"fits at 100", "abcde abcd abcde", 10, 100, 9, {"abcde abcd abcde"}},
      {"fits exactly", "abcde abcd abcde", 10, 88, 9, {"abcde abcd abcde"}},
      // 55 + 5.5 + 27.5 exceeds 60
      {"breaks at 60", "abcde abcd abcde", 10, 60, 9, {"abcde abcd", "abcde"}},
      {"line limit drops the rest", "aaaa bbbb cccc", 10, 25, 2, {"aaaa", "bbbb"}},
      {"no lines", "aaaa", 10, 100, 0, {}},
      {"width 0 is unlimited", "  a \t b\n\nc  ", 10, 0, 9, {"a b c"}},
      {"size 0 is unlimited", "a b c", 0, 1, 9, {"a b c"}},
      {"long word alone", "a abcdefghijklmnop b", 10, 20, 9, {"a", "abcdefghijklmnop", "b"}},
      {"only blanks", " \t ", 10, 20, 9, {}},
      // Characters, not bytes: four two-byte letters are 22 wide.
      {"characters counted", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9 x", 10, 30, 9, {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "x"}},
      // A no-break space is white space.
      {"unicode blanks", "a\xC2\xA0" "b", 10, 0, 9, {"a b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(dg::wrap(c.text, c.size, c.width, c.max), c.want) << c.name;
  EXPECT_FLOAT_EQ(dg::text_width("abcd", 10), 22);
  EXPECT_FLOAT_EQ(dg::text_width("\xC3\xA9", 10), 5.5f);
}

TEST(DiagramText, CleaningAndRuns) {
  EXPECT_EQ(dg::clean_text("A\tB\xC2\x85" "C\x7F" "D\xC2\xA0"), "A B C D\xC2\xA0");
  // Texts without a control character come back as they are; a C1
  // character is only 0xC2 leading 0x80..0x9F, wherever it stands.
  const std::pair<std::string, std::string> cases[] = {
      {"plain words \xC3\xA9t\xC3\xA9", "plain words \xC3\xA9t\xC3\xA9"},
      {"\xC3\x85", "\xC3\x85"},          // U+00C5: 0x85 after another lead byte
      {"\xC2\xA0", "\xC2\xA0"},          // no-break space, not a control
      {"\xC2\x80" "a\xC2\x9F", " a "},  // the first and last C1 characters
      {"\xE0\xC2\x85", "\xE0 "},         // a broken sequence, then C1
      {"x\xC2", "x\xC2"},                // a lead byte at the very end
      {"\x1F\x7F", "  "},
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(dg::clean_text(in), want) << in;
  // Runs contribute their first a:t; a run without one contributes nothing.
  const auto out = items(drawing(sp(0, 0, 400, 100, "", "",
                                    "<dsp:txBody><a:p><a:r><a:t>one</a:t><a:t>x</a:t></a:r><a:r/>"
                                    "<a:br/><a:r><a:t> two\t</a:t></a:r></a:p>"
                                    "<a:p><a:r><a:t>\t \x01</a:t></a:r></a:p></dsp:txBody>")));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(std::get<doc::item::Text>(out[1].value).text, "one two");
}

std::vector<doc::item::Text> texts(const std::vector<doc::GraphicItem>& out) {
  std::vector<doc::item::Text> t;
  for (const auto& i : out)
    if (const auto* x = std::get_if<doc::item::Text>(&i.value)) t.push_back(*x);
  return t;
}

TEST(DiagramText, BlockIsCentredInTheTextBox) {
  // Two lines at 18 pt in a box 100 high: 43.2 high, 28.4 below the top.
  const auto t = texts(items(drawing(sp(10, 20, 300, 100, "", "", body({"one", "two"}, "<a:bodyPr tIns=\"0\" bIns=\"0\"/>")))));
  ASSERT_EQ(t.size(), 2u);
  EXPECT_NEAR(t[0].rect[1], 20 + 28.4, 1e-4);
  EXPECT_NEAR(t[0].rect[3], 21.6, 1e-4);
  EXPECT_NEAR(t[1].rect[1], 20 + 28.4 + 21.6, 1e-4);
  // Default side insets 0.1 in.
  EXPECT_NEAR(t[0].rect[0], 17.2, 1e-4);
  EXPECT_NEAR(t[0].rect[2], 300 - 14.4, 1e-4);
  EXPECT_FLOAT_EQ(t[0].size, 18);

  // Default insets all round, and a block taller than its box overflows both ways.
  const auto tall = texts(items(drawing(sp(0, 0, 100, 10, "", "", "<dsp:txBody><a:p><a:r><a:t>x</a:t></a:r></a:p></dsp:txBody>"))));
  ASSERT_EQ(tall.size(), 1u);
  EXPECT_NEAR(tall[0].rect[1], 3.6 + (2.8 - 21.6) / 2, 1e-4);

  // dsp:txXfrm is the text box; insets are ignored.
  const std::string tx = "<dsp:txXfrm><a:off x=\"" + emu(50) + "\" y=\"" + emu(60) + "\"/><a:ext cx=\"" + emu(100) +
                         "\" cy=\"" + emu(21.6) + "\"/></dsp:txXfrm>";
  const auto in_tx = texts(items(drawing(sp(0, 0, 300, 300, "", "", body({"x"}, "<a:bodyPr lIns=\"900000\"/>") + tx))));
  ASSERT_EQ(in_tx.size(), 1u);
  EXPECT_NEAR(in_tx[0].rect[0], 50, 1e-4);
  EXPECT_NEAR(in_tx[0].rect[1], 60, 1e-3);
  EXPECT_NEAR(in_tx[0].rect[2], 100, 1e-4);

  // Huge insets leave an empty box at the clamped place; nothing breaks.
  const auto squeezed = texts(items(drawing(sp(0, 0, 100, 100, "", "", body({"a b"}, "<a:bodyPr lIns=\"9e15\" rIns=\"-4\"/>")))));
  ASSERT_EQ(squeezed.size(), 1u);
  EXPECT_EQ(squeezed[0].text, "a b");
  EXPECT_FLOAT_EQ(squeezed[0].rect[2], 0);
}

TEST(DiagramText, RunFormatting) {
  struct Case {
    const char* name;
    std::string rpr;
    float size;
    bool bold;
    std::optional<std::string> font;
  };
  const Case cases[] = {
      {"no properties", "", 18, false, std::nullopt},
      {"size and bold", "<a:rPr sz=\"2400\" b=\"1\"/>", 24, true, std::nullopt},
      {"bold true", "<a:rPr b=\"true\"/>", 18, true, std::nullopt},
      {"bold on is not bold", "<a:rPr b=\"on\"/>", 18, false, std::nullopt},
      {"size clamped up", "<a:rPr sz=\"10\"/>", 1, false, std::nullopt},
      {"size clamped down", "<a:rPr sz=\"100000\"/>", 400, false, std::nullopt},
      {"unreadable size", "<a:rPr sz=\"big\"/>", 18, false, std::nullopt},
      {"font", "<a:rPr><a:latin typeface=\"Arial\"/></a:rPr>", 18, false, "Arial"},
      {"theme font", "<a:rPr><a:latin typeface=\"+mn-lt\"/></a:rPr>", 18, false, std::nullopt},
      {"empty font", "<a:rPr><a:latin typeface=\"\"/></a:rPr>", 18, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto t = texts(items(drawing(sp(0, 0, 1000, 100, "", "", body({"x"}, "<a:bodyPr/>", c.rpr)))));
    ASSERT_EQ(t.size(), 1u) << c.name;
    EXPECT_FLOAT_EQ(t[0].size, c.size) << c.name;
    EXPECT_EQ(t[0].bold, c.bold) << c.name;
    EXPECT_EQ(t[0].font, c.font) << c.name;
  }
  // Only the first run with text gives the formatting.
  const auto t = texts(items(drawing(sp(0, 0, 1000, 100, "", "",
                                        "<dsp:txBody><a:p><a:r><a:rPr sz=\"4000\"/></a:r><a:r><a:rPr sz=\"1000\"/><a:t>a</a:t>"
                                        "</a:r><a:r><a:rPr sz=\"3000\"/><a:t>b</a:t></a:r></a:p></dsp:txBody>"))));
  ASSERT_EQ(t.size(), 1u);
  EXPECT_FLOAT_EQ(t[0].size, 10);
}

TEST(DiagramText, Alignment) {
  const std::pair<const char*, doc::TextAlign> cases[] = {
      {"", doc::TextAlign::Center},       {" algn=\"ctr\"", doc::TextAlign::Center},
      {" algn=\"l\"", doc::TextAlign::Left}, {" algn=\"just\"", doc::TextAlign::Left},
      {" algn=\"dist\"", doc::TextAlign::Left}, {" algn=\"r\"", doc::TextAlign::Right},
      {" algn=\"R\"", doc::TextAlign::Center},
  };
  for (const auto& [attr, want] : cases) {
    const auto t = texts(items(drawing(sp(0, 0, 100, 100, "", "",
                                          std::string("<dsp:txBody><a:p><a:pPr") + attr +
                                              "/><a:r><a:t>x</a:t></a:r></a:p></dsp:txBody>"))));
    ASSERT_EQ(t.size(), 1u) << attr;
    EXPECT_EQ(t[0].align, want) << attr;
  }
}

TEST(DiagramText, Colours) {
  const doc::Rgb grey{1, 2, 3};
  const std::vector<doc::Rgb> one = {grey};
  const std::string filled = "<a:solidFill><a:srgbClr val=\"00FF00\"/></a:solidFill>";
  auto text_colour = [&](std::span<const doc::Rgb> theme, std::string_view pr, std::string_view rest) {
    const auto out = dg::diagram_items(drawing(sp(0, 0, 100, 100, pr, "", std::string(rest))), theme, 0, 0, {});
    const auto t = texts(out);
    EXPECT_EQ(t.size(), 1u);
    return t.empty() ? doc::Rgb{9, 9, 9} : t[0].color;
  };
  const std::string plain = body({"x"});
  EXPECT_EQ(text_colour(one, filled, plain), (doc::Rgb{255, 255, 255}));
  EXPECT_EQ(text_colour(one, "", plain), grey);
  EXPECT_EQ(text_colour({}, "", plain), (doc::Rgb{0, 0, 0}));
  // The style's font reference, then the run's own colour.
  const std::string font_ref = "<dsp:style><a:fontRef idx=\"minor\"><a:srgbClr val=\"FF0000\"/></a:fontRef></dsp:style>";
  EXPECT_EQ(text_colour(one, filled, plain + font_ref), (doc::Rgb{255, 0, 0}));
  EXPECT_EQ(text_colour(one, filled, body({"x"}, "<a:bodyPr/>", "<a:rPr><a:solidFill><a:srgbClr val=\"0000FF\"/></a:solidFill></a:rPr>") + font_ref),
            (doc::Rgb{0, 0, 255}));
}

TEST(DiagramText, FontScaleAndFitting) {
  struct Case {
    const char* scale;
    float w;
    float size;
  };
  // The drawing is 200 pt wide: at 100 pt it is halved.
  const Case cases[] = {
      {"50000", 100, 5}, {"50000", 0, 10}, {"200000", 0, 20}, {"1", 0, 2}, {"odd", 0, 20}, {nullptr, 100, 10},
  };
  for (const Case& c : cases) {
    const std::string pr = c.scale ? std::string("<a:bodyPr><a:normAutofit fontScale=\"") + c.scale + "\"/></a:bodyPr>"
                                   : std::string("<a:bodyPr/>");
    const auto t = texts(items(drawing(sp(0, 0, 200, 100, "", "", body({"x"}, pr, "<a:rPr sz=\"2000\"/>"))), c.w, 1000));
    ASSERT_EQ(t.size(), 1u);
    EXPECT_FLOAT_EQ(t[0].size, c.size) << (c.scale ? c.scale : "none") << " at " << c.w;
  }
}

}  // namespace
}  // namespace brivel::docx::test
