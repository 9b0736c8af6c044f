// The writer: syntax, content operators, resources, images, links, the
// outline, metadata, tags and the file's frame, each written and read back
// with libqpdf.

#include "pdf_support.h"

#include "pdf/objects.h"
#include "pdf/syntax.h"
#include "pdf/writer.h"

#include "support/files.h"

#include "fonts/face.h"
#include "fonts/word.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <regex>
#include <span>
#include <string>
#include <vector>

namespace brivel::pdf {
namespace {

using test::read_pdf;

// Channels run from 0 to 255 and come out as 0 to 1 operands, so this reads as "1 0 0" in content
// streams and BLUE as "0 0 1". Fills mostly take this one and strokes the other, which tells the
// two apart in the expected operators.
constexpr doc::Rgb RED{255, 0, 0};
constexpr doc::Rgb BLUE{0, 0, 255};

/// Resource names carry object numbers; tests compare them as "#".
std::string normalized(const std::string& s) {
  // The digits must follow the prefix directly, so /GS12 becomes /GS# while /Pattern and
  // /Pagination stay whole. Font names such as /F3 are left alone too, because a bare F is not in
  // the list. Without this, adding a case would shift the object numbers in every later one.
  static const std::regex numbered("/(GS|Sh|P|Im|Fm)[0-9]+");
  return std::regex_replace(s, numbered, "/$1#");
}

TEST(PdfSyntax, NumbersStringsAndNames) {
  // Values are rounded to millionths before they are written. 10.9f is really 10.8999996…, which
  // is 10899999.6 millionths, rounds to 10900000 and reads "10.9". A tiny negative value must lose
  // its sign as well, and NaN and infinity, which PDF syntax cannot express, become 0.
  const struct {
    double v;
    const char* text;
  } numbers[] = {{0, "0"},        {-0.0000001, "0"}, {10.9f, "10.9"}, {1e6, "1000000"},
                 {0.5, "0.5"},    {-2.25, "-2.25"},  {1.0 / 3, "0.333333"},
                 {std::numeric_limits<double>::quiet_NaN(), "0"}, {-INFINITY, "0"},
                 // Whole numbers, negative and near the largest written without decimals.
                 {-7, "-7"},      {-1e14, "-100000000000000"}, {999999999999999.0, "999999999999999"},
                 {1e15, "1000000000000000"}, {-3.0000001, "-3"}};
  for (const auto& c : numbers) EXPECT_EQ(number(c.v), c.text) << c.v;
  // Across magnitudes, numbers read as six-decimal printf-style formatting
  // of the value rounded to millionths, trailing zeros dropped.
  const auto six_decimals = [](double v) {
    // Rounding first matters for ties: 0.0078125 is exactly 7812.5 millionths, which std::round
    // takes away from zero to 7813. Formatting the value directly to six places could settle the
    // tie the other way.
    const double rounded = std::round(v * 1e6) / 1e6;
    // Negative zero compares equal to zero, so a small negative value gives "0" here and not "-0".
    if (rounded == 0) return std::string("0");
    // Below 1e15 a whole double is exact and fits a long long. The bound has to be tested before
    // the cast, as converting something like 1e22 to long long is undefined.
    if (rounded == std::trunc(rounded) && std::fabs(rounded) < 1e15)
      return fmt::format("{}", static_cast<long long>(rounded));
    // With a fixed six places there is a decimal point in the text, so stripping zeros stops there
    // at the latest and cannot eat the zeros of a whole number: "1000000000000000.000000" loses
    // its fraction, then its point.
    std::string text = fmt::format("{:.6f}", rounded);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
  };
  // A fixed seed makes a failing value come back on the next run. The unsigned multiplication is
  // meant to wrap at 64 bits.
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  // This covers 32 powers of ten with 200 values apiece, 6400 numbers in all, from far below a
  // millionth, where the result is "0", to beyond the whole numbers that are written through an
  // integer.
  for (int exponent = -9; exponent <= 22; ++exponent) {
    for (int i = 0; i < 200; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      // The top 53 bits over 2^53 give a value from 0 up to but not including 1 that a double
      // holds exactly. Adding 1 on the next line keeps the magnitude between one and two times the
      // power of ten, so no value slips to a lower decade.
      const double unit = double(seed >> 11) / double(uint64_t{1} << 53);
      const double v = (i % 2 ? -1 : 1) * (unit + 1) * std::pow(10.0, exponent);
      EXPECT_EQ(number(v), six_decimals(v)) << fmt::format("{:.17g}", v);
    }
  }
  // Halves of a millionth test the direction of rounding, and 1e300 is still finite after the
  // multiplication by 1e6, so the expected text can be worked out for it.
  for (const double v : {0.0078125, 0.5e-6, 1.5e-6, 2.5e-6, 123456.0000005, 1e300, -1e300, 0.1 + 0.2})
    EXPECT_EQ(number(v), six_decimals(v)) << fmt::format("{:.17g}", v);
  // Decimals written from whole millionths: zeros inside the fraction, a
  // single millionth, and both sides of the largest value written that way.
  for (const double v : {0.000001, -0.000001, 1.000001, -0.010203, 12.3000004, 7.10000049, -0.5000005, 0.0000015,
                         999999999.999999, -999999999.9999994, 999999999.9999996, 1e9 - 0.25, 1e9 + 0.25,
                         -1e9 - 0.000125, 4294967295.5, 72.000001 * 3})
    EXPECT_EQ(number(v), six_decimals(v)) << fmt::format("{:.17g}", v);
  // The string starts with a character of its own, so a function that overwrote instead of
  // appending would be caught. The values include zero, which must still give one digit, and the
  // largest 32-bit and 64-bit numbers.
  for (const uint64_t v : {uint64_t{0}, uint64_t{7}, uint64_t{4294967295u}, UINT64_MAX}) {
    std::string out = "x";
    append_uint(out, v);
    EXPECT_EQ(out, "x" + std::to_string(v));
  }

  // One character outside printable ASCII, tab, CR and LF moves the whole string to UTF-16, as the
  // last entry shows with its plain "a". U+1F600 lies past FFFF and takes the pair D83D DE00.
  // Malformed input gives one FFFD for each bad byte, so the three bytes of the encoded surrogate
  // give three. The literal of the last entry is split because the hex escape would otherwise take
  // in the "a".
  const struct {
    std::string in;
    const char* out;
  } texts[] = {// Printable ASCII keeps its bytes (PDFDocEncoding), so readers that
               // show a title's raw bytes show it right.
               {"A", "<41>"},
               {"", "<>"},
               {") /JS (x", "<29202F4A53202878>"},
               {"a\tb\r\n", "<6109620D0A>"},
               // Anything else is UTF-16BE behind a byte-order mark.
               {"\xC3\xA9", "<FEFF00E9>"},
               {"\xF0\x9F\x98\x80", "<FEFFD83DDE00>"},
               {"\xFF", "<FEFFFFFD>"},
               // An encoded surrogate is no character: no lone surrogate reaches UTF-16.
               {"\xED\xA0\x80", "<FEFFFFFDFFFDFFFD>"},
               {"\x7F", "<FEFF007F>"},
               {"\x01" "a", "<FEFF00010061>"}};
  // Hex form needs no escapes: the bracket in ") /JS (x" becomes 29 and cannot close the string.
  for (const auto& c : texts) EXPECT_EQ(text_string(c.in), c.out) << c.in;
  // Bytes go out as they are here, with no choice of encoding and no byte-order mark.
  EXPECT_EQ(hex_string(")\\\n"), "<295C0A>");
  // A byte that may not stand in a name is written as # and two hex digits: space is 20, slash 2F.
  // The # itself has to become 23, or a reader would take what follows it for an escape.
  EXPECT_EQ(name("a b/c#"), "/a#20b#2Fc#23");
  // Every delimiter, the ends of the regular range and bytes past it.
  EXPECT_EQ(name("#()<>[]{}/%"), "/#23#28#29#3C#3E#5B#5D#7B#7D#2F#25");
  // The characters ! (21) and ~ (7E) are the first and last that may stand unescaped. 7F, the
  // bytes above it and control bytes are escaped.
  EXPECT_EQ(name("!~\x7F\x80\xFF\x01"), "/!~#7F#80#FF#01");
  EXPECT_EQ(name(""), "/");
  std::string appended = "x ";
  append_name(appended, "Span");
  EXPECT_EQ(appended, "x /Span");
  // Both forms pad every field to two digits, so May is 05, and give the offset as zero. The PDF
  // form separates the offset's parts with apostrophes, the XMP form with a colon.
  EXPECT_EQ(pdf_date({2024, 5, 7, 0, 0, 0}), "D:20240507000000+00'00'");
  EXPECT_EQ(xmp_date({2024, 5, 7, 23, 59, 59}), "2024-05-07T23:59:59+00:00");
  // The control byte 01 is dropped and not escaped, because XML 1.0 does not allow that character
  // even as a reference.
  EXPECT_EQ(xml_escape("a<b>&\"'\x01z"), "a&lt;b&gt;&amp;&quot;&apos;z");
}

// Each case draws on a page of its own; the page's content after the
// opening transform is compared.
struct OpCase {
  // Shown as the trace when a case fails. The expected content is written with "#" for object
  // numbers, so it must be compared with normalized text.
  const char* name;
  std::function<void(Surface&)> draw;
  const char* content;
};

// The path is closed, so it is written with an h. The corners run from the origin along x first,
// which is the order the expected operators rely on.
Path square() { return Path::rect({0, 0, 10, 10}); }

// Left open on purpose: the expected operators go straight from l to S or f, with no h between
// them.
Path segment() {
  Path p;
  p.move_to(0, 0);
  p.line_to(10, 0);
  return p;
}

// Cap, join, miter limit, dash and opacity keep their defaults. They are expected as "0 J 0 j 10
// M", no d operator and no ExtGState.
Stroke plain_stroke() {
  Stroke s;
  s.paint = Paint{BLUE};
  s.width = 2;
  return s;
}

TEST(PdfWriter, ContentOperatorsReadBack) {
  // The order counts: the checks after the loop look at pages 5, 7 and 12 by index, so a new case
  // belongs at the end. In the image case the box at 10, 20 of size 30 by 40 becomes "30 0 0 -40
  // 10 60": a PDF image fills a unit square with y upwards, so it is turned over and placed from
  // its lower edge, 20 + 40 = 60.
  const OpCase cases[] = {
      {"transform", [](Surface& s) { s.push_transform({1, 0, 0, 1, 5, 6}); s.pop(); }, "q 1 0 0 1 5 6 cm\nQ\n"},
      {"clip non-zero", [](Surface& s) { s.push_clip(square()); s.pop(); },
       "q 0 0 m 10 0 l 10 10 l 0 10 l h W n\nQ\n"},
      {"clip even-odd", [](Surface& s) { s.push_clip(square(), FillRule::EvenOdd); s.pop(); },
       "q 0 0 m 10 0 l 10 10 l 0 10 l h W* n\nQ\n"},
      {"fill non-zero",
       [](Surface& s) { s.set_fill(Fill{Paint{RED}, 1, FillRule::NonZero}); s.draw_path(square()); },
       "q 1 0 0 rg 0 0 m 10 0 l 10 10 l 0 10 l h f Q\n"},
      {"fill even-odd",
       [](Surface& s) { s.set_fill(Fill{Paint{RED}, 1, FillRule::EvenOdd}); s.draw_path(square()); },
       "q 1 0 0 rg 0 0 m 10 0 l 10 10 l 0 10 l h f* Q\n"},
      {"fill with opacity",
       [](Surface& s) { s.set_fill(Fill{Paint{RED}, 0.5f, FillRule::NonZero}); s.draw_path(square()); },
       "q /GS# gs 1 0 0 rg 0 0 m 10 0 l 10 10 l 0 10 l h f Q\n"},
      {"stroke",
       [](Surface& s) { s.set_stroke(plain_stroke()); s.draw_path(segment()); },
       "q 0 0 1 RG 2 w 0 J 0 j 10 M 0 0 m 10 0 l S Q\n"},
      {"stroke caps joins miter dash",
       [](Surface& s) {
         // Each setting differs from its default, so one that was left out would show in the
         // operators. Opacity has no operator of its own and goes through the ExtGState, whose /CA
         // is checked as 0.25 further down.
         Stroke st = plain_stroke();
         st.cap = LineCap::Round;
         st.join = LineJoin::Bevel;
         st.miter_limit = 4;
         st.dash = Dash{{3, 1}, 2};
         st.opacity = 0.25f;
         s.set_stroke(st);
         s.draw_path(segment());
       },
       "q /GS# gs 0 0 1 RG 2 w 1 J 2 j 4 M [3 1] 2 d 0 0 m 10 0 l S Q\n"},
      {"fill then stroke",
       [](Surface& s) {
         // With both paints set, the path is written twice, each time inside its own q and Q, and
         // the fill comes first so that the stroke lies on top.
         s.set_fill(Fill{Paint{RED}, 1, FillRule::NonZero});
         s.set_stroke(plain_stroke());
         s.draw_path(segment());
       },
       "q 1 0 0 rg 0 0 m 10 0 l f Q\nq 0 0 1 RG 2 w 0 J 0 j 10 M 0 0 m 10 0 l S Q\n"},
      {"curves",
       [](Surface& s) {
         // PDF has no quadratic curve, so the writer raises it to a cubic whose control points lie
         // two thirds of the way to the quadratic's. From 0,0 by 3,6 to 6,0 these are 2,4 and 4,4,
         // hence "2 4 4 4 6 0 c".
         Path p;
         p.move_to(0, 0);
         p.quad_to(3, 6, 6, 0);
         p.cubic_to(1, 2, 3, 4, 5, 6);
         s.set_stroke(plain_stroke());
         s.draw_path(p);
       },
       "q 0 0 1 RG 2 w 0 J 0 j 10 M 0 0 m 2 4 4 4 6 0 c 1 2 3 4 5 6 c S Q\n"},
      {"empty path", [](Surface& s) { s.set_fill(Fill{Paint{RED}, 1, FillRule::NonZero}); s.draw_path({}); }, ""},
      {"image", [](Surface& s) { s.draw_image({7, 2, 2}, {10, 20, 30, 40}); }, "q 30 0 0 -40 10 60 cm /Im# Do Q\n"},
      {"group",
       [](Surface& s) {
         // What is drawn between push and pop goes to a form of its own. The page gets just the
         // graphics state with the alpha and the Do, so the opacity acts on the group as a whole
         // and not on its parts.
         s.push_group(0.5f);
         s.set_fill(Fill{Paint{RED}, 1, FillRule::NonZero});
         s.draw_path(square());
         s.pop_group();
       },
       "q /GS# gs /Fm# Do Q\n"},
      {"span", [](Surface& s) { s.begin_tagged("Span"); s.end_marked(); }, "/Span << /MCID 0 >> BDC\nEMC\n"},
      {"artifact", [](Surface& s) { s.begin_artifact(Artifact::Plain); s.end_marked(); }, "/Artifact BMC\nEMC\n"},
      {"watermark", [](Surface& s) { s.begin_artifact(Artifact::Watermark); s.end_marked(); },
       "/Artifact << /Type /Pagination /Subtype /Watermark >> BDC\nEMC\n"},
  };
  Writer w;
  std::vector<std::string> drawn;
  for (const OpCase& c : cases) {
    Surface& s = w.begin_page(200, 100);
    c.draw(s);
    // The next case has to start with neither paint set: "stroke" expects no fill, although the
    // case before it set one.
    s.set_fill(std::nullopt);
    s.set_stroke(std::nullopt);
    // This is taken while the page is still open and lacks the transform that starts the finished
    // page, which is why the two comparisons below differ by that prefix.
    drawn.push_back(s.content(true));
  }
  const auto bytes = w.finish();
  ASSERT_TRUE(bytes) << bytes.error().text();
  auto pdf = read_pdf(*bytes);
  std::vector<QPDFObjectHandle> pages = pdf->getAllPages();
  // The loop and the checks after it index into the pages, so a wrong count has to end the test
  // here.
  ASSERT_EQ(pages.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(normalized(drawn[i]), cases[i].content);
    // Drawing uses y downwards from the top, PDF y upwards from the bottom. The opening matrix
    // turns a height of y into 100 - y, the page being 100 high, so a point at 20 lands at 80.
    EXPECT_EQ(normalized(test::page_content(*pdf, i)), std::string("1 0 0 -1 0 100 cm\n") + cases[i].content);
    auto box = pages[i].getKey("/MediaBox");
    EXPECT_EQ(box.unparse(), "[ 0 0 200 100 ]");
  }
  // The opacity cases name ExtGStates with their alphas.
  auto gs = pages[5].getKey("/Resources").getKey("/ExtGState");
  ASSERT_TRUE(gs.isDictionary());
  // The key holds an object number, so the entry is taken by position and not by name. This works
  // because the page has one opacity.
  auto state = gs.getKey(gs.getKeys().begin()->c_str());
  EXPECT_EQ(state.getKey("/ca").getNumericValue(), 0.5);
  // A fill's opacity sets the alpha for fills and leaves the one for strokes at 1.
  EXPECT_EQ(state.getKey("/CA").getNumericValue(), 1);
  auto stroke_gs = pages[7].getKey("/Resources").getKey("/ExtGState");
  EXPECT_EQ(stroke_gs.getKey(stroke_gs.getKeys().begin()->c_str()).getKey("/CA").getNumericValue(), 0.25);
  // The group is a transparency-group form whose content is the fill.
  auto xobjects = pages[12].getKey("/Resources").getKey("/XObject");
  auto form = xobjects.getKey(xobjects.getKeys().begin()->c_str());
  EXPECT_EQ(form.getDict().getKey("/Subtype").getName(), "/Form");
  EXPECT_EQ(form.getDict().getKey("/Group").getKey("/S").getName(), "/Transparency");
  // The form holds the opaque fill alone. The 0.5 must appear in the page's state and not here, or
  // it would be applied twice.
  EXPECT_EQ(test::stream_text(form), "q 1 0 0 rg 0 0 m 10 0 l 10 10 l 0 10 l h f Q\n");
  auto group_gs = pages[12].getKey("/Resources").getKey("/ExtGState");
  EXPECT_EQ(group_gs.getKey(group_gs.getKeys().begin()->c_str()).getKey("/ca").getNumericValue(), 0.5);
}

TEST(PdfWriter, GlyphRunsWriteEveryCodeWithItsAdjustments) {
  // Runs around the lengths at which codes are gathered before writing,
  // with a glyph moved off its advance every fifth glyph (a TJ adjustment
  // before it and after it) and the baseline left after glyph 130 (a new
  // text matrix): each code is written once, in order, with the numbers
  // between them where they belong.
  const std::string data = ::brivel::test::read_file(std::string(BRIVEL_TEST_DATA) + "/refused.ttf");
  // The span only views the string's memory. The string is declared outside the loop so that it
  // outlives every writer made from it.
  const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  // 63, 64 and 65 lie around 64, and 129 is one past twice that. Of these lengths only 300 reaches
  // glyph 131, the first that leaves the baseline, so the shorter runs keep one text matrix.
  for (const size_t n : {size_t{1}, size_t{63}, size_t{64}, size_t{65}, size_t{129}, size_t{131}, size_t{300}}) {
    SCOPED_TRACE(n);
    Writer writer;
    Surface& s = writer.begin_page(100, 100);
    // A width of 500 thousandths equals the advance of 0.5 used below, so a glyph that is not
    // moved needs no adjustment.
    const auto font = writer.add_font(bytes, 0, {}, [](uint32_t) { return 500.0; });
    ASSERT_TRUE(font);
    s.set_fill(Fill{Paint{doc::Rgb{0, 0, 0}}, 1, FillRule::NonZero});
    std::vector<PdfGlyph> glyphs(n);
    std::string text;
    for (size_t j = 0; j < n; ++j) {
      // Offsets and advances are fractions of the font size: at size 10 an advance of 0.5 is 5
      // units and an offset of 0.1 is 1 unit. Each glyph owns one byte of the text, so there are
      // no shared ranges to handle.
      glyphs[j] = PdfGlyph{.id = uint32_t(0x1A0 + j), .start = uint32_t(j), .end = uint32_t(j + 1), .x_advance = 0.5f};
      if (j % 5 == 3) glyphs[j].x_offset = 0.1f;
      if (j > 130) glyphs[j].y_offset = 0.25f;
      text += char('a' + j % 26);
    }
    s.draw_glyphs(10, 50, glyphs, *font, text, 10);

    // The font is selected at size 1 and the matrix carries the size of 10. Its negative y scale
    // undoes the page's turn, so that the letters stand upright.
    std::string want = "10 0 0 -10 10 50 Tm [";
    // Here pen is where the layout stands and cur_x is where a reader stands after the glyphs
    // shown so far. They part after a glyph that was moved off its place.
    double pen = 10, cur_x = 0;
    for (size_t j = 0; j < n; ++j) {
      const double gx = pen + 10.0 * glyphs[j].x_offset;
      // The glyphs from 131 on share one y offset, so a single new matrix serves the rest of the
      // run. Its baseline is 50 - 10 × 0.25 = 47.5. The matrix sets x as well, so no adjustment is
      // written before that glyph.
      if (j == 131) want += fmt::format("] TJ\n10 0 0 -10 {} 47.5 Tm [", number(gx));
      else if (const double adjust = (cur_x - gx) / 10 * 1000.0; j > 0 && std::abs(adjust) > 0.001)
        want += number(adjust) + " ";
      want += fmt::format("<{:04X}>", glyphs[j].id);
      cur_x = gx + 5;
      pen += 5;
    }
    want += "] TJ\nET Q\n";
    const std::string ops = s.content(true);
    const size_t body = ops.find(" Tr\n");
    ASSERT_NE(body, std::string::npos) << ops;
    // Four is the length of " Tr" and its newline, so the comparison starts right after the text
    // setup. The assertion before it keeps npos from being used as a position.
    EXPECT_EQ(ops.substr(body + 4), want);
  }
}

TEST(PdfFontSet, RunsKeepEachGlyphsFirstTextAndShowOtherTextsThroughVariants) {
  // Runs in turn on one font: a glyph keeps the first text it was drawn
  // for in the font's own map; drawn for another text it is shown through
  // the first variant that gives it that text, a new one when none does.
  // A glyph showing nothing keeps no text in the font's own map. A run
  // reads back when every glyph found its variant, none showing nothing
  // has a text of its own, and no range overlaps the one before. Widths
  // are asked once per glyph.
  const fonts::FontFace& face = *fonts::word::resolve("Source Serif 4", false, false).face;
  ObjectStore objects;
  FontSet set;
  // Counts how often the width callback is asked for a glyph, over all the runs together.
  std::map<uint32_t, int> asked;
  const auto font = set.add(objects, face.data.bytes(), face.index, {}, [&](uint32_t glyph) {
    ++asked[glyph];
    // A width that is not finite must not reach the font's width table. The checks below expect 0
    // for this glyph.
    return glyph == 9 ? std::numeric_limits<double>::infinity() : 100.0 + glyph;
  });
  ASSERT_TRUE(font);
  using G = PdfGlyph;
  const uint32_t big = 0x12345;
  // The runs build on one another through the state of the font set, so their order matters. Glyph
  // 1 gets "a" in the font's own map, then variant 1 for "x" and variant 2 for "ab", which makes
  // "xaab" read 1, 0, 2. A run that is turned down leaves its marks too: glyph 5 needs variant 1
  // for "e" because the overlapping run had already recorded it. The variants of such a run are
  // not compared, so they are left empty.
  const struct {
    const char* name;
    std::vector<G> glyphs;
    std::string text;
    bool faithful;
    std::vector<uint8_t> variants;
  } runs[] = {
      {"first texts", {{.id = 1, .start = 0, .end = 1}, {.id = 2, .start = 1, .end = 2}}, "ab", true, {0, 0}},
      {"another text for a known glyph", {{.id = 1, .start = 0, .end = 1}}, "x", true, {1}},
      {"a longer text for it", {{.id = 1, .start = 0, .end = 2}}, "ab", true, {2}},
      {"each text keeps its variant", {{.id = 1, .start = 0, .end = 1}, {.id = 1, .start = 1, .end = 2},
                                       {.id = 1, .start = 2, .end = 4}}, "xaab", true, {1, 0, 2}},
      {"an accent sharing its base's range", {{.id = 1, .start = 0, .end = 1}, {.id = 3, .start = 0, .end = 1}},
       "a", true, {0, 0}},
      {"the accent's own text later", {{.id = 3, .start = 0, .end = 1}}, "c", true, {1}},
      {"the accent again, still showing nothing", {{.id = 1, .start = 0, .end = 1}, {.id = 3, .start = 0, .end = 1}},
       "a", true, {0, 0}},
      {"a glyph with a text, then showing nothing", {{.id = 2, .start = 0, .end = 1}, {.id = 2, .start = 0, .end = 1}},
       "b", false, {}},
      {"an overlapping range", {{.id = 4, .start = 0, .end = 1}, {.id = 5, .start = 0, .end = 2}}, "de", false, {}},
      {"the overlapped glyphs alone", {{.id = 4, .start = 0, .end = 1}, {.id = 5, .start = 1, .end = 2}}, "de", true,
       {0, 1}},
      {"ranges past the text show nothing", {{.id = 7, .start = 1, .end = 0}, {.id = 6, .start = 5, .end = 9}}, "ab",
       true, {0, 0}},
      {"those glyphs given texts", {{.id = 6, .start = 0, .end = 1}, {.id = 7, .start = 1, .end = 2}}, "fg", true,
       {1, 1}},
      {"a glyph beyond two bytes", {{.id = big, .start = 0, .end = 1}}, "z", true, {0}},
      {"the same again", {{.id = big, .start = 0, .end = 1}, {.id = 9, .start = 1, .end = 3}}, "z\xC3\xA9", true,
       {0, 0}},
      {"multi-byte text compared whole", {{.id = 9, .start = 0, .end = 2}}, "\xC3\xA8", true, {1}},
      {"the missing glyph stands for many characters", {{.id = 0, .start = 0, .end = 1}}, "\xC3\xA8", true, {0}},
      {"and has no variants", {{.id = 0, .start = 0, .end = 1}}, "x", false, {}},
  };
  // These are reused from run to run with their old contents. A call has to bring both to the
  // length of its own run, which the size checks below hold it to.
  std::vector<double> widths;
  std::vector<uint8_t> variants;
  for (const auto& r : runs) {
    SCOPED_TRACE(r.name);
    // The answer says whether the variants alone give back the run's text. Widths have to be
    // filled in either way, since they are checked even for runs that are not faithful.
    EXPECT_EQ(set.use_run(objects, *font, r.glyphs, r.text, widths, variants), r.faithful);
    ASSERT_EQ(widths.size(), r.glyphs.size());
    ASSERT_EQ(variants.size(), r.glyphs.size());
    if (r.faithful) {
      EXPECT_EQ(variants, r.variants);
    }
    for (size_t i = 0; i < widths.size(); ++i) {
      const uint32_t id = r.glyphs[i].id;
      EXPECT_EQ(widths[i], id == 9 ? 0.0 : 100.0 + id) << id;
      EXPECT_EQ(set.width(*font, id), widths[i]);
    }
  }
  // Every glyph was drawn in several runs or looked up again by width, yet the count must be 1:
  // the width is kept after the first use.
  for (const auto& [glyph, count] : asked) EXPECT_EQ(count, 1) << glyph;
  // A glyph drawn for more texts than there are variants: the run carries
  // its text otherwise.
  for (int k = 0; k < 8; ++k) {
    const std::string text(1, static_cast<char>('A' + k));
    EXPECT_TRUE(set.use_run(objects, *font, std::vector<G>{{.id = 20, .start = 0, .end = 1}}, text, widths, variants));
  }
  EXPECT_EQ(variants, std::vector<uint8_t>{7});
  EXPECT_TRUE(set.use_run(objects, *font, std::vector<G>{{.id = 20, .start = 0, .end = 1}}, "I", widths, variants));
  EXPECT_FALSE(set.use_run(objects, *font, std::vector<G>{{.id = 20, .start = 0, .end = 1}}, "J", widths, variants));
}

// One glyph drawn for two texts, in one run: the array ends where the
// variant changes, the variant is selected and the text goes on from the
// same place; the variant is a Type0 font over the same CIDFont whose own
// ToUnicode map gives the glyph its other text. A run the variants cannot
// give back carries /ActualText inside its text object, where the reader
// still has the glyphs' font and size.
TEST(PdfWriter, GlyphsSharedByTextsReadBackThroughVariants) {
  const fonts::FontFace& face = *fonts::word::resolve("Source Serif 4", false, false).face;
  Writer w;
  const auto font = w.add_font(face.data.bytes(), face.index, {}, [](uint32_t) { return 500.0; });
  ASSERT_TRUE(font);
  const uint32_t space = face.glyph_for(U' '), a = face.glyph_for(U'a');
  // The test depends on this: if the face had a separate glyph for the no-break space, no glyph
  // would be shared between texts and no variant would be needed.
  ASSERT_EQ(face.glyph_for(0xA0), space);
  Surface& s = w.begin_page(200, 100);
  s.set_fill(Fill{Paint{RED}, 1, FillRule::NonZero});
  // "a a\u00A0a": the space glyph for a space, then for a no-break space.
  const std::string text = "a a\xC2\xA0" "a";
  const std::vector<PdfGlyph> glyphs = {{.id = a, .start = 0, .end = 1, .x_advance = 0.5f},
                                        {.id = space, .start = 1, .end = 2, .x_advance = 0.5f},
                                        {.id = a, .start = 2, .end = 3, .x_advance = 0.5f},
                                        {.id = space, .start = 3, .end = 5, .x_advance = 0.5f},
                                        {.id = a, .start = 5, .end = 6, .x_advance = 0.5f}};
  s.draw_glyphs(10, 50, glyphs, *font, text, 10);
  // Glyph 0 drawn for two characters no face covers: no variant for it.
  const std::vector<PdfGlyph> missing = {{.id = 0, .start = 0, .end = 3, .x_advance = 0.5f},
                                         {.id = 0, .start = 3, .end = 6, .x_advance = 0.5f}};
  // The text is two characters of three bytes each, both shown by glyph 0. That gives one glyph
  // two texts, and since it gets no variants the run has to fall back on /ActualText.
  s.draw_glyphs(10, 70, missing, *font, "\xE4\xB8\xAD\xE6\x96\x87", 10);
  const std::string ops = s.content(true);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(ops, m, std::regex("BT /(F[0-9]+) 1 Tf"))) << ops;
  const std::string base = m[1];
  // No Tm may stand between the two arrays: the switch changes the font alone, and the text goes
  // on from where the last glyph ended.
  const std::regex variant_switch("\\] TJ\n/(F[0-9]+) 1 Tf\n\\[");
  ASSERT_TRUE(std::regex_search(ops, m, variant_switch)) << ops;
  const std::string other = m[1];
  EXPECT_NE(other, base);
  // The first three glyphs share an array in the base font. The second space is shown through the
  // variant under the same code, and the last letter goes back to the base font.
  EXPECT_NE(ops.find(fmt::format("[<{0:04X}><{1:04X}><{0:04X}>] TJ\n/{2} 1 Tf\n[<{1:04X}>] TJ\n/{3} 1 Tf\n[<{0:04X}>]", a,
                                 space, other, base)),
            std::string::npos)
      << ops;
  // The replacement text lies inside BT … ET.
  const size_t actual = ops.find("/Span << /ActualText");
  ASSERT_NE(actual, std::string::npos) << ops;
  // If no BT comes before the marker, rfind gives npos, the largest value there is, and the check
  // fails as it should.
  EXPECT_LT(ops.rfind("BT ", actual), actual);
  const size_t closed = ops.find("EMC\nET Q\n", actual);
  ASSERT_NE(closed, std::string::npos) << ops;
  // "EMC" and its newline are four characters, so this says that the first ET after the
  // replacement text is the one right behind its EMC. No text object ends in between.
  EXPECT_EQ(closed + 4, ops.find("ET Q", actual)) << ops;
  auto bytes = w.finish();
  ASSERT_TRUE(bytes) << bytes.error().text();
  auto pdf = read_pdf(*bytes);
  QPDFObjectHandle fonts = test::page(*pdf, 0).getKey("/Resources").getKey("/Font");
  QPDFObjectHandle own = fonts.getKey("/" + base), variant = fonts.getKey("/" + other);
  ASSERT_TRUE(own.isDictionary() && variant.isDictionary());
  EXPECT_EQ(variant.getKey("/Subtype").getName(), "/Type0");
  // Comparing object numbers shows that both fonts point to the very same CIDFont and not to two
  // equal copies.
  EXPECT_EQ(variant.getKey("/DescendantFonts").getArrayItem(0).getObjGen(),
            own.getKey("/DescendantFonts").getArrayItem(0).getObjGen());
  const auto maps = [&](QPDFObjectHandle f) { return test::stream_text(f.getKey("/ToUnicode")); };
  const std::string space_entry = fmt::format("<{:04X}> <", space);
  EXPECT_NE(maps(own).find(space_entry + "0020>"), std::string::npos) << maps(own);
  EXPECT_NE(maps(variant).find(space_entry + "00A0>"), std::string::npos) << maps(variant);
  // The letter was drawn for one text throughout, so the variant's map has no entry for it. A
  // variant lists what it was needed for.
  EXPECT_EQ(maps(variant).find(fmt::format("<{:04X}> <", a)), std::string::npos) << maps(variant);
}

TEST(PdfWriter, RunsNameTheirFontAndColourWhereverTheyAreDrawn) {
  // Runs in turn of two fonts and two colours, on the page, inside a
  // group and on a second page: each run selects its own font and colour,
  // and every content stream lists the fonts its runs use.
  const fonts::FontFace& face = *fonts::word::resolve("Source Serif 4", false, false).face;
  Writer writer;
  const auto width = [](uint32_t) { return 500.0; };
  const auto one = writer.add_font(face.data.bytes(), face.index, {}, width);
  // The same face is added a second time and must count as a font of its own, so that a switch
  // between the two can be seen in the output.
  const auto two = writer.add_font(face.data.bytes(), face.index, {}, width);
  ASSERT_TRUE(one && two);
  const doc::Rgb black{0, 0, 0}, red{255, 0, 0};
  const PdfGlyph glyph{.id = face.glyph_for(U'a'), .start = 0, .end = 1, .x_advance = 0.5f};
  // The fill is cleared after the run, so the next one cannot lean on a colour that was left set.
  const auto run = [&](Surface& s, FontRef font, doc::Rgb color) {
    s.set_fill(Fill{Paint{color}, 1, FillRule::NonZero});
    s.draw_glyphs(10, 50, std::span(&glyph, 1), font, "a", 10);
    s.set_fill(std::nullopt);
  };
  // Neighbouring runs change the colour alone, the font alone, both, or neither across a group's
  // border. A writer that remembered its last font or colour for too long would go wrong at one of
  // these steps.
  const struct {
    FontRef font;
    doc::Rgb color;
    bool grouped;
  } runs[] = {{*one, black, false}, {*one, red, false},   {*two, red, false},   {*one, black, false},
              {*one, red, true},    {*two, black, true},   {*two, black, false}, {*one, black, false}};
  Surface* s = &writer.begin_page(100, 100);
  std::string page_ops, group_ops;
  bool in_group = false;
  for (const auto& r : runs) {
    if (r.grouped != in_group) {
      if (r.grouped) s->push_group(1);
      else s->pop_group();
      in_group = r.grouped;
    }
    // Measured after the group has been closed, so the operators that place the group on the page
    // stay out of page_ops and just the run's own text is kept.
    const size_t before = s->content(true).size();
    run(*s, r.font, r.color);
    if (!r.grouped) page_ops += s->content(true).substr(before);
  }
  Surface& second = writer.begin_page(100, 100);
  run(second, *two, red);
  const std::string second_ops = second.content(true);
  const auto result = writer.finish();
  ASSERT_TRUE(result) << result.error().text();
  auto pdf = read_pdf(*result);
  auto pages = pdf->getAllPages();
  ASSERT_EQ(pages.size(), 2u);

  // Gives "0 0 0 /F7" for a run that sets black and then font F7. The colour must come directly
  // before BT and the font directly after it, so a run that relied on an earlier colour or font
  // would be missing from the list.
  const auto selected = [](const std::string& ops) {
    std::vector<std::string> out;
    static const std::regex pick(R"((\S+ \S+ \S+) rg BT (/F\d+) 1 Tf)");
    for (auto it = std::sregex_iterator(ops.begin(), ops.end(), pick); it != std::sregex_iterator(); ++it)
      out.push_back((*it)[1].str() + " " + (*it)[2].str());
    return out;
  };
  // Fonts are numbered as they are added: the first has the lower object.
  auto page_resources = pages[0].getKey("/Resources");
  std::vector<int> objects;
  for (const std::string& key : page_resources.getKey("/Font").getKeys())
    objects.push_back(page_resources.getKey("/Font").getKey(key).getObjectID());
  ASSERT_EQ(objects.size(), 2u);
  std::ranges::sort(objects);
  // Looks a font up by its object number, so the answer does not depend on the name a resource
  // dictionary gives it. A font that is not listed yields "missing", which then shows up in the
  // failed comparison.
  const auto font_name = [&](QPDFObjectHandle resources, FontRef font) {
    auto fonts = resources.getKey("/Font");
    for (const std::string& key : fonts.getKeys())
      if (fonts.getKey(key).getObjectID() == objects[font == *one ? 0 : 1]) return key;
    return std::string("missing");
  };
  const std::string f1 = font_name(page_resources, *one), f2 = font_name(page_resources, *two);
  // Six entries for eight runs: the two drawn in the group belong to the form and are checked
  // there.
  EXPECT_EQ(selected(page_ops), (std::vector<std::string>{"0 0 0 " + f1, "1 0 0 " + f1, "1 0 0 " + f2,
                                                          "0 0 0 " + f1, "0 0 0 " + f2, "0 0 0 " + f1}));
  auto xobjects = page_resources.getKey("/XObject");
  // Both grouped runs follow one another, so they share a single group and a single form.
  ASSERT_EQ(xobjects.getKeys().size(), 1u);
  auto form = xobjects.getKey(xobjects.getKeys().begin()->c_str());
  auto form_resources = form.getDict().getKey("/Resources");
  EXPECT_EQ(form_resources.getKey("/Font").getKeys().size(), 2u);
  EXPECT_EQ(selected(test::stream_text(form)),
            (std::vector<std::string>{"1 0 0 " + font_name(form_resources, *one),
                                      "0 0 0 " + font_name(form_resources, *two)}));
  auto second_resources = pages[1].getKey("/Resources");
  // The first page used both fonts, but this page drew with one of them and may list no other.
  EXPECT_EQ(second_resources.getKey("/Font").getKeys().size(), 1u);
  EXPECT_EQ(selected(second_ops), (std::vector<std::string>{"1 0 0 " + font_name(second_resources, *two)}));
}

/// The only shading, ExtGState or pattern of a page's resources.
QPDFObjectHandle only(QPDFObjectHandle page, const char* kind) {
  auto dict = page.getKey("/Resources").getKey(kind);
  // None or several entries give null, so a caller does not look at an arbitrary one. The gradient
  // test also uses this to see that a page has no ExtGState at all.
  if (!dict.isDictionary() || dict.getKeys().size() != 1) return QPDFObjectHandle::newNull();
  return dict.getKey(dict.getKeys().begin()->c_str());
}

TEST(PdfWriter, GradientsAsAxialShadingsWithStitchingAndSoftMasks) {
  // Three stops make two colour segments that meet at 0.5. The last stop's alpha of 0.25 is what
  // calls for a soft mask.
  const LinearGradient three{{0, 0}, {100, 0}, {{0, RED, 1}, {0.5f, BLUE, 1}, {1, RED, 0.25f}}};
  const LinearGradient opaque{{10, 0}, {90, 0}, {{0.2f, RED, 1}, {0.8f, BLUE, 1}}};
  Writer w;
  Surface& s1 = w.begin_page(200, 100);
  s1.set_fill(Fill{Paint{three}, 1, FillRule::NonZero});
  s1.draw_path(square());
  const std::string fill_ops = normalized(s1.content(true));
  Surface& s2 = w.begin_page(200, 100);
  s2.set_fill(Fill{Paint{opaque}, 1, FillRule::EvenOdd});
  s2.draw_path(square());
  const std::string opaque_ops = normalized(s2.content(true));
  Surface& s3 = w.begin_page(200, 100);
  // The scale and shift are there for the pattern's matrix, which has to take them in together
  // with the page's own turn.
  s3.push_transform({2, 0, 0, 2, 5, 5});
  Stroke st = plain_stroke();
  st.paint = Paint{three};
  s3.set_stroke(st);
  s3.draw_path(segment());
  s3.pop();
  const std::string stroke_ops = normalized(s3.content(true));
  Surface& s4 = w.begin_page(200, 100);
  s4.set_fill(Fill{Paint{LinearGradient{{0, 0}, {1, 0}, {}}}, 1, FillRule::NonZero});
  s4.draw_path(square());
  const std::string empty_ops = s4.content(true);
  const auto bytes = w.finish();
  ASSERT_TRUE(bytes);
  auto pdf = read_pdf(*bytes);
  std::vector<QPDFObjectHandle> pages = pdf->getAllPages();

  // A gradient fill is painted by clipping to the path and running the shading over it. The state
  // with the soft mask is set before sh, as it must already be in force when the shading is
  // painted.
  EXPECT_EQ(fill_ops, "q 0 0 m 10 0 l 10 10 l 0 10 l h W n /GS# gs /Sh# sh Q\n");
  auto sh = only(pages[0], "/Shading");
  EXPECT_EQ(sh.getKey("/ShadingType").getIntValue(), 2);
  EXPECT_EQ(sh.getKey("/ColorSpace").getName(), "/DeviceRGB");
  EXPECT_EQ(sh.getKey("/Coords").unparse(), "[ 0 0 100 0 ]");
  EXPECT_EQ(sh.getKey("/Extend").unparse(), "[ true true ]");
  auto fn = sh.getKey("/Function");
  EXPECT_EQ(fn.getKey("/FunctionType").getIntValue(), 3);
  EXPECT_EQ(fn.getKey("/Bounds").unparse(), "[ 0.5 ]");
  EXPECT_EQ(fn.getKey("/Functions").getArrayNItems(), 2);
  EXPECT_EQ(fn.getKey("/Functions").getArrayItem(0).getKey("/C0").unparse(), "[ 1 0 0 ]");
  // The second segment runs from blue to the last stop, so its end colour is red again. The alpha
  // of that stop does not show here and goes to the mask alone.
  EXPECT_EQ(fn.getKey("/Functions").getArrayItem(1).getKey("/C1").unparse(), "[ 1 0 0 ]");
  // Stop alphas become a luminosity mask painted from a grey shading.
  auto mask = only(pages[0], "/ExtGState").getKey("/SMask");
  EXPECT_EQ(mask.getKey("/S").getName(), "/Luminosity");
  auto g = mask.getKey("/G");
  EXPECT_EQ(g.getDict().getKey("/Group").getKey("/CS").getName(), "/DeviceGray");
  auto grey = g.getDict().getKey("/Resources").getKey("/Shading");
  auto grey_fn = grey.getKey(grey.getKeys().begin()->c_str()).getKey("/Function");
  // The mask repeats the gradient's segments with the alphas as grey levels. In a luminosity mask
  // brightness is coverage, so 0.25 lets a quarter through at the end.
  EXPECT_EQ(grey_fn.getKey("/Functions").getArrayItem(1).getKey("/C1").unparse(), "[ 0.25 ]");
  EXPECT_EQ(normalized(test::stream_text(g)), "/Sh# sh\n");

  // Opaque stops need no mask; stops inside 0..1 are carried out to the ends.
  EXPECT_EQ(opaque_ops, "q 0 0 m 10 0 l 10 10 l 0 10 l h W* n /Sh# sh Q\n");
  EXPECT_TRUE(only(pages[1], "/ExtGState").isNull());
  auto fn2 = only(pages[1], "/Shading").getKey("/Function");
  // Bounds at both 0.2 and 0.8 mean three pieces: one before the first stop, the blend, and one
  // after the last stop.
  EXPECT_EQ(fn2.getKey("/Bounds").unparse(), "[ 0.2 0.8 ]");

  // A gradient stroke is a shading pattern in the transform it is used in.
  EXPECT_EQ(stroke_ops,
            "q 2 0 0 2 5 5 cm\nq /GS# gs /Pattern CS /P# SCN 2 w 0 J 0 j 10 M 0 0 m 10 0 l S Q\nQ\n");
  auto pattern = only(pages[2], "/Pattern");
  EXPECT_EQ(pattern.getKey("/PatternType").getIntValue(), 2);
  // A pattern's matrix starts from the page's default space and ignores the cm in force, so the
  // writer has to multiply the transforms in. A y becomes 2y + 5 and then 100 - (2y + 5) = 95 -
  // 2y, which gives the -2 and the 95.
  EXPECT_EQ(pattern.getKey("/Matrix").unparse(), "[ 2 0 0 -2 5 95 ]");

  // A gradient without stops paints nothing.
  EXPECT_EQ(empty_ops, "");
}

TEST(PdfWriter, ImagesReadBack) {
  const std::vector<uint8_t> grey = test::make_jpeg(8, 4, true, 128, 128, 128);
  const std::vector<uint8_t> rgb = test::make_jpeg(6, 5, false, 200, 10, 10);
  std::vector<uint8_t> rgba(4 * 3 * 4, 255);
  // Byte 3 is the alpha of the first pixel. This one value decides that the image needs a soft
  // mask, while the fully opaque one below gets none.
  rgba[3] = 0;  // one clear pixel
  std::vector<uint8_t> solid(2 * 2 * 4, 255);
  Writer w;
  w.begin_page(100, 100);
  const auto a = w.add_jpeg(grey);
  const auto b = w.add_jpeg(rgb);
  const auto c = w.add_rgba(4, 3, rgba);
  const auto d = w.add_rgba(2, 2, solid);
  ASSERT_TRUE(a && b && c && d);
  EXPECT_EQ(a->width, 8u);
  EXPECT_EQ(b->height, 5u);
  for (const ImageRef& im : {*a, *b, *c, *d}) w.surface().draw_image(im, {0, 0, 10, 10});

  // Refused: not a JPEG, pixels of the wrong count, sizes out of range.
  const struct {
    const char* name;
    std::expected<ImageRef, PdfError> result;
  } bad[] = {
      {"junk", w.add_jpeg(std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0x00})},
      {"empty", w.add_jpeg(std::vector<uint8_t>{})},
      {"short pixels", w.add_rgba(2, 2, std::vector<uint8_t>(15))},
      {"zero width", w.add_rgba(0, 2, {})},
      {"too wide", w.add_rgba(30001, 1, std::vector<uint8_t>(30001 * 4))},
  };
  for (const auto& c2 : bad) EXPECT_FALSE(c2.result) << c2.name;

  const auto bytes = w.finish();
  ASSERT_TRUE(bytes);
  auto pdf = read_pdf(*bytes);
  auto obj = [&](const ImageRef& r) { return pdf->getObjectByID(static_cast<int>(r.object), 0); };
  EXPECT_EQ(obj(*a).getDict().getKey("/Filter").getName(), "/DCTDecode");
  EXPECT_EQ(obj(*a).getDict().getKey("/ColorSpace").getName(), "/DeviceGray");
  EXPECT_EQ(obj(*b).getDict().getKey("/ColorSpace").getName(), "/DeviceRGB");
  // The JPEG's bytes are kept unchanged.
  auto raw = obj(*b).getRawStreamData();
  // Raw data is read without undoing the filter, so this compares the JPEG itself and not its
  // decoded pixels.
  EXPECT_EQ(std::vector<uint8_t>(raw->getBuffer(), raw->getBuffer() + raw->getSize()), rgb);
  EXPECT_EQ(obj(*c).getDict().getKey("/Filter").getName(), "/FlateDecode");
  auto smask = obj(*c).getDict().getKey("/SMask");
  ASSERT_TRUE(smask.isStream());
  EXPECT_EQ(smask.getDict().getKey("/ColorSpace").getName(), "/DeviceGray");
  const std::string alpha = test::stream_text(smask);
  // One alpha byte for each of the 4 × 3 pixels. The colour stream next to it holds three bytes
  // for each, 36 in all, so alpha is split off completely.
  ASSERT_EQ(alpha.size(), 12u);
  EXPECT_EQ(static_cast<uint8_t>(alpha[0]), 0);
  EXPECT_EQ(static_cast<uint8_t>(alpha[1]), 255);
  EXPECT_EQ(test::stream_text(obj(*c)).size(), 36u);
  EXPECT_FALSE(obj(*d).getDict().hasKey("/SMask"));
}

TEST(PdfWriter, LinksOutlineMetadataAndTagsReadBack) {
  Writer w({.compress = true, .tagged = true});
  Metadata m;
  m.title = "Report";
  m.authors = {"Ann", "Bo"};
  m.subject = "Sums";
  m.keywords = {"one", "two"};
  m.language = "de-DE";
  m.created = DateTime{2024, 5, 7, 10, 0, 0};
  w.set_metadata(m);
  Surface& p0 = w.begin_page(200, 100);
  // Marked content is numbered from 0 on each page. Both pages therefore have an id 0 and an id 1,
  // and a reference needs its page to be clear.
  const McRef span0 = p0.begin_tagged("Span");
  p0.end_marked();
  const McRef head = p0.begin_tagged("Span");
  p0.end_marked();
  w.add_link({10, 20, 50, 30, std::string("https://example.org/a b"), "https://example.org/a b"});
  // Page indices count from 0 and the target is a page that has not begun yet, so destinations can
  // be checked and resolved only when the file is put together.
  w.add_link({10, 40, 50, 50, Destination{1, 5, 10}, "#mark"});
  w.add_link({0, 0, 1, 1, Destination{9, 0, 0}, "#nowhere"});
  Surface& p1 = w.begin_page(300, 400);
  const McRef span1 = p1.begin_tagged("Span");
  p1.end_marked();
  const McRef fig = p1.begin_tagged("Figure");
  p1.end_marked();
  // Three points to an earlier place than Two but the order here is the order of the list, which
  // must be kept without sorting. Nested entries become children.
  w.set_outline({{"One", {0, 0, 10}, {{"Three", {0, 0, 50}, {}}, {"Two", {1, 7, 100}, {}}}}});
  std::vector<TagNode> tags;
  // This element gathers content from two pages, so its references cannot share a single page.
  tags.push_back({"P", {}, {}, {TagChild{span0}, TagChild{span1}}});
  tags.push_back({"H1", "Title text", {}, {TagChild{head}}});
  TagNode figure{"Figure", {}, "a chart", {TagChild{fig}}};
  tags.push_back({"Div", {}, {}, {TagChild{figure}}});
  w.set_tags(tags);
  const auto bytes = w.finish();
  ASSERT_TRUE(bytes);
  auto pdf = read_pdf(*bytes);
  auto trailer = pdf->getTrailer();
  auto root = pdf->getRoot();
  std::vector<QPDFObjectHandle> pages = pdf->getAllPages();

  // Links: boxes turned over, URI and destination, alt text kept.
  auto annots = pages[0].getKey("/Annots");
  ASSERT_EQ(annots.getArrayNItems(), 2);  // the one to a missing page is left out
  auto uri = annots.getArrayItem(0);
  EXPECT_EQ(uri.getKey("/Subtype").getName(), "/Link");
  // The box is given as left, top, right and bottom with y downwards. On a page 100 high, 20 and
  // 30 become 80 and 70, and the lower edge has to come first in the rectangle.
  EXPECT_EQ(uri.getKey("/Rect").unparse(), "[ 10 70 50 80 ]");
  EXPECT_EQ(uri.getKey("/A").getKey("/URI").getStringValue(), "https://example.org/a b");
  EXPECT_EQ(uri.getKey("/Contents").getUTF8Value(), "https://example.org/a b");
  auto dest = annots.getArrayItem(1).getKey("/Dest");
  EXPECT_EQ(dest.getArrayItem(0).getObjGen(), pages[1].getObjGen());
  EXPECT_EQ(dest.getArrayItem(1).getName(), "/XYZ");
  EXPECT_EQ(dest.getArrayItem(2).getNumericValue(), 5);
  EXPECT_EQ(dest.getArrayItem(3).getNumericValue(), 390);  // 400 − 10
  EXPECT_TRUE(dest.getArrayItem(4).isNull());

  // The outline: One holds Three and Two, in that order.
  auto outlines = root.getKey("/Outlines");
  // The root counts all three open entries, whereas "One" counts the two below it.
  EXPECT_EQ(outlines.getKey("/Count").getIntValue(), 3);
  auto one = outlines.getKey("/First");
  EXPECT_EQ(one.getKey("/Title").getUTF8Value(), "One");
  EXPECT_EQ(one.getKey("/Count").getIntValue(), 2);
  auto three = one.getKey("/First");
  EXPECT_EQ(three.getKey("/Title").getUTF8Value(), "Three");
  EXPECT_EQ(three.getKey("/Parent").getObjGen(), one.getObjGen());
  auto two = three.getKey("/Next");
  EXPECT_EQ(two.getKey("/Title").getUTF8Value(), "Two");
  EXPECT_EQ(two.getKey("/Prev").getObjGen(), three.getObjGen());
  EXPECT_EQ(one.getKey("/Last").getObjGen(), two.getObjGen());
  EXPECT_EQ(two.getKey("/Dest").getArrayItem(3).getNumericValue(), 300);

  // Metadata: the information dictionary and the XMP packet.
  auto info = trailer.getKey("/Info");
  EXPECT_EQ(info.getKey("/Producer").getUTF8Value(), "Brivel");
  EXPECT_EQ(info.getKey("/Creator").getUTF8Value(), "Brivel");
  EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "Report");
  // The information dictionary has a single string for the authors, so they are joined with "; ",
  // and the keywords with ", ". The XMP packet keeps a list item for each author.
  EXPECT_EQ(info.getKey("/Author").getUTF8Value(), "Ann; Bo");
  EXPECT_EQ(info.getKey("/Subject").getUTF8Value(), "Sums");
  EXPECT_EQ(info.getKey("/Keywords").getUTF8Value(), "one, two");
  EXPECT_EQ(info.getKey("/CreationDate").getUTF8Value(), "D:20240507100000+00'00'");
  EXPECT_EQ(root.getKey("/Lang").getUTF8Value(), "de-DE");
  const std::string xmp = test::stream_text(root.getKey("/Metadata"));
  for (const char* part : {"<pdf:Producer>Brivel</pdf:Producer>", "<xmp:CreatorTool>Brivel</xmp:CreatorTool>",
                           "<rdf:li xml:lang=\"x-default\">Report</rdf:li>", "<rdf:li>Bo</rdf:li>",
                           "<xmp:CreateDate>2024-05-07T10:00:00+00:00</xmp:CreateDate>", "<rdf:li>de-DE</rdf:li>"})
    EXPECT_NE(xmp.find(part), std::string::npos) << part;

  // Tags: the tree, marked content references, parent tree and MarkInfo.
  EXPECT_TRUE(root.getKey("/MarkInfo").getKey("/Marked").getBoolValue());
  auto tree = root.getKey("/StructTreeRoot");
  // One Document element under the root holds the document's elements.
  auto document = tree.getKey("/K");
  ASSERT_TRUE(document.isDictionary());
  EXPECT_EQ(document.getKey("/S").getName(), "/Document");
  EXPECT_EQ(document.getKey("/P").getObjGen(), tree.getObjGen());
  auto kids = document.getKey("/K");
  ASSERT_EQ(kids.getArrayNItems(), 3);
  auto p = kids.getArrayItem(0);
  EXPECT_EQ(p.getKey("/S").getName(), "/P");
  EXPECT_EQ(p.getKey("/P").getObjGen(), document.getObjGen());
  EXPECT_EQ(p.getKey("/K").getArrayNItems(), 2);
  // The id 0 also exists on the first page, so the reference must name the second page to lead to
  // the right content.
  EXPECT_EQ(p.getKey("/K").getArrayItem(1).getKey("/Pg").getObjGen(), pages[1].getObjGen());
  EXPECT_EQ(p.getKey("/K").getArrayItem(1).getKey("/MCID").getIntValue(), 0);
  auto h1 = kids.getArrayItem(1);
  EXPECT_EQ(h1.getKey("/S").getName(), "/H1");
  EXPECT_EQ(h1.getKey("/T").getUTF8Value(), "Title text");
  auto div = kids.getArrayItem(2);
  EXPECT_EQ(div.getKey("/S").getName(), "/Div");
  auto fig_el = div.getKey("/K").getArrayItem(0);
  EXPECT_EQ(fig_el.getKey("/S").getName(), "/Figure");
  EXPECT_EQ(fig_el.getKey("/Alt").getUTF8Value(), "a chart");
  EXPECT_EQ(fig_el.getKey("/P").getObjGen(), div.getObjGen());
  EXPECT_EQ(pages[0].getKey("/StructParents").getIntValue(), 0);
  EXPECT_EQ(pages[1].getKey("/StructParents").getIntValue(), 1);
  auto nums = tree.getKey("/ParentTree").getKey("/Nums");
  // The array holds pairs of a page's /StructParents number and its list, two pairs here, so the
  // lists stand at 1 and 3. Within a list the position is the marked content id: id 1 on the first
  // page leads to the heading, id 1 on the second to the figure.
  ASSERT_EQ(nums.getArrayNItems(), 4);
  EXPECT_EQ(nums.getArrayItem(1).getArrayItem(0).getObjGen(), p.getObjGen());
  EXPECT_EQ(nums.getArrayItem(1).getArrayItem(1).getObjGen(), h1.getObjGen());
  EXPECT_EQ(nums.getArrayItem(3).getArrayItem(1).getObjGen(), fig_el.getObjGen());
  // This is the first number not yet taken as a key, so it has to be above the last page's
  // /StructParents of 1.
  EXPECT_EQ(tree.getKey("/ParentTreeNextKey").getIntValue(), 2);
}

TEST(PdfWriter, FileFrameIsDeterministicAndChecked) {
  const auto make = [](const std::string& title, bool compress) {
    Writer w({.compress = compress, .tagged = false});
    w.set_metadata({.title = title});
    Surface& s = w.begin_page(612, 792);
    s.set_fill(Fill{Paint{RED}, 1, FillRule::NonZero});
    s.draw_path(square());
    return w.finish();
  };
  const auto a = make("A", true), a2 = make("A", true), b = make("B", true), raw = make("A", false);
  ASSERT_TRUE(a && a2 && b && raw);
  // Equal input must give equal bytes, so nothing may come from the clock or from chance. The /ID
  // still has to tell documents apart, which is why it is compared with that of a file differing
  // only in its title.
  EXPECT_EQ(*a, *a2);
  auto pa = read_pdf(*a), pb = read_pdf(*b);
  auto id = pa->getTrailer().getKey("/ID");
  ASSERT_EQ(id.getArrayNItems(), 2);
  EXPECT_EQ(id.getArrayItem(0).getStringValue().size(), 16u);
  EXPECT_NE(id.unparse(), pb->getTrailer().getKey("/ID").unparse());
  EXPECT_EQ(a->substr(0, 9), "%PDF-1.7\n");
  EXPECT_EQ(a->substr(a->size() - 6), "%%EOF\n");
  // Compression is a choice: off, the content stream has no filter.
  auto praw = read_pdf(*raw);
  EXPECT_FALSE(test::page(*praw, 0).getKey("/Contents").getDict().hasKey("/Filter"));
  EXPECT_EQ(test::page(*pa, 0).getKey("/Contents").getDict().getKey("/Filter").getName(), "/FlateDecode");
  // Untagged files carry no structure.
  EXPECT_FALSE(pa->getRoot().hasKey("/StructTreeRoot"));
  EXPECT_FALSE(pa->getRoot().hasKey("/MarkInfo"));

  // Failures: no page; a page left with a push open.
  Writer none;
  EXPECT_EQ(none.finish().error().text(), "the document has no pages to export");
  Writer open;
  // The push has no matching pop. The mistake is reported by finish, with the page counted from 1
  // and the number of open levels.
  open.begin_page(100, 100).push_transform({1, 0, 0, 1, 0, 0});
  const auto failed = open.finish();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(),
            "PDF writing failed: page 1 was finished with 1 transforms, clips or groups still open");
  EXPECT_EQ((PdfError{PdfError::Kind::NoSuchPage, 6, {}}.text()), "page 6 does not exist");
}

// A prepared file is handed out piece by piece: joined, the pieces are the
// file `finish` makes (structure tree, parent tree, links and outline
// included), and a sink that refuses a piece stops the writing there.
TEST(PdfWriter, PreparedFileIsHandedOutAsFinishMakesIt) {
  // Builds the same document anew on every call, because writing one out uses the writer up.
  const auto make = [] {
    auto w = std::make_unique<Writer>(WriterOptions{.compress = true, .tagged = true});
    w->set_metadata({.title = "Pieces", .created = DateTime{2024, 5, 7, 10, 0, 0}});
    Surface& p0 = w->begin_page(200, 100);
    const McRef a = p0.begin_tagged("Span");
    p0.end_marked();
    const McRef b = p0.begin_tagged("Span");
    p0.end_marked();
    w->add_link({10, 20, 50, 30, Destination{1, 5, 10}, "#mark"});
    Surface& p1 = w->begin_page(300, 400);
    const McRef c = p1.begin_tagged("Span");
    p1.end_marked();
    p1.begin_tagged("Span");  // owned by no element: null in the parent tree
    p1.end_marked();
    w->set_outline({{"One", {0, 0, 10}, {{"Two", {1, 7, 100}, {}}}}});
    std::vector<TagNode> tags;
    TagNode inner{"P", {}, {}, {TagChild{c}}};
    // An id the page never gave and a page that does not exist are left out.
    tags.push_back({"Div", {}, "alt", {TagChild{a}, TagChild{inner}, TagChild{McRef{0, 7}}, TagChild{McRef{5, 0}}}});
    tags.push_back({"H1", "Title", {}, {TagChild{b}}});
    w->set_tags(std::move(tags));
    return w;
  };
  const auto whole = make()->finish();
  ASSERT_TRUE(whole);

  auto w = make();
  ASSERT_TRUE(w->prepare());
  std::vector<std::string> pieces;
  ASSERT_TRUE(w->write_prepared([&](std::string_view piece) {
    // A piece is a view that belongs to the writer, so it is copied before the sink returns.
    pieces.emplace_back(piece);
    return true;
  }));
  std::string joined;
  for (const std::string& piece : pieces) joined += piece;
  // Compared inside EXPECT_TRUE, so that a failure does not print two whole binary files.
  EXPECT_TRUE(joined == *whole);
  // Without this a writer that gave out the file as one piece would pass, and the refusals at
  // piece 3 and at the last piece below would mean little.
  EXPECT_GT(pieces.size(), 10u);
  auto pdf = read_pdf(joined);
  auto nums = pdf->getRoot().getKey("/StructTreeRoot").getKey("/ParentTree").getKey("/Nums");
  ASSERT_EQ(nums.getArrayNItems(), 4);
  EXPECT_TRUE(nums.getArrayItem(3).getArrayItem(0).isDictionary());
  EXPECT_TRUE(nums.getArrayItem(3).getArrayItem(1).isNull());
  // Spent: nothing more is handed out.
  EXPECT_FALSE(w->write_prepared([](std::string_view) { return true; }));

  for (const size_t refused : {size_t{0}, size_t{3}, pieces.size() - 1}) {
    auto again = make();
    ASSERT_TRUE(again->prepare());
    size_t calls = 0;
    // The sink accepts pieces until the count reaches the refused one. Refusing the first, the
    // fourth or the last must give failure alike, and a count of refused + 1 shows that the sink
    // is not called again afterwards.
    EXPECT_FALSE(again->write_prepared([&](std::string_view) { return calls++ != refused; })) << refused;
    EXPECT_EQ(calls, refused + 1) << refused;
  }

  // prepare fails where finish fails, and nothing is handed out unprepared.
  Writer none;
  EXPECT_EQ(none.prepare().error().text(), "the document has no pages to export");
  Writer unprepared;
  unprepared.begin_page(100, 100);
  size_t calls = 0;
  // The sink would accept anything, so the failure has to come from the missing prepare, and the
  // count of 0 shows that the sink was never reached.
  EXPECT_FALSE(unprepared.write_prepared([&](std::string_view) { return ++calls > 0; }));
  EXPECT_EQ(calls, 0u);
}

// Document strings reach PDF syntax in titles, authors, keywords, outline
// titles, link targets and descriptions, alternative texts and the
// language; none may end its string and add syntax of its own.
TEST(PdfWriter, DocumentStringsCannotInjectSyntax) {
  // Each string tries to leave its place in another way: a closing bracket, a backslash, line
  // breaks, the brackets of a hex string, and bytes that are not UTF-8.
  const std::string hostile[] = {
      "a) /S /JavaScript /JS (app.alert(1)",
      "back\\slash) >> endobj 99 0 obj << /JavaScript",
      "line\nbreak\r) /OpenAction << /S /JavaScript >>",
      "<FEFF> /JS",
      "\xFF\xFE broken utf-8 ) (",
  };
  for (const std::string& text : hostile) {
    SCOPED_TRACE(text);
    Writer w({.compress = true, .tagged = true});
    w.set_metadata({.title = text, .authors = {text}, .subject = text, .keywords = {text}, .language = text});
    Surface& s = w.begin_page(100, 100);
    const McRef mc = s.begin_tagged("Figure");
    s.end_marked();
    // The prefix gives the target an allowed scheme, so the text does reach a /URI string and is
    // not turned away beforehand.
    w.add_link({0, 0, 10, 10, "https://x.test/" + text, text});
    w.set_outline({{text, {0, 0, 0}, {}}});
    w.set_tags({{"Div", {}, {}, {TagChild{TagNode{"Figure", text, text, {TagChild{mc}}}}}}});
    const auto bytes = w.finish();
    ASSERT_TRUE(bytes);
    auto pdf = read_pdf(*bytes);
    // Valid UTF-8 comes back as it went in; broken bytes as U+FFFD.
    const bool valid = text[0] != '\xFF';
    auto info = pdf->getTrailer().getKey("/Info");
    if (valid) {
      EXPECT_EQ(info.getKey("/Title").getUTF8Value(), text);
      EXPECT_EQ(pdf->getRoot().getKey("/Outlines").getKey("/First").getKey("/Title").getUTF8Value(), text);
      EXPECT_EQ(pdf->getRoot().getKey("/Lang").getUTF8Value(), text);
    }
    auto link = test::page(*pdf, 0).getKey("/Annots").getArrayItem(0);
    // The target has to match byte for byte even for the broken string: unlike a title it is not
    // re-encoded as text.
    EXPECT_EQ(link.getKey("/A").getKey("/URI").getStringValue(), "https://x.test/" + text);
    EXPECT_EQ(link.getKey("/A").getKey("/S").getName(), "/URI");
    // No object anywhere carries an action or key that the strings named.
    for (QPDFObjectHandle o : pdf->getAllObjects()) {
      // A stream keeps its keys in a dictionary of its own, so that one is looked at in place of
      // the stream.
      QPDFObjectHandle dict = o.isStream() ? o.getDict() : o;
      if (!dict.isDictionary()) continue;
      EXPECT_FALSE(dict.hasKey("/JS"));
      EXPECT_FALSE(dict.hasKey("/JavaScript"));
      EXPECT_FALSE(dict.hasKey("/OpenAction"));
    }
    const std::string xmp = test::stream_text(pdf->getRoot().getKey("/Metadata"));
    // This sequence could appear in the packet only if the "<" had gone into the XML unescaped, so
    // it guards the escaping there as the checks above guard the PDF strings.
    EXPECT_EQ(xmp.find("<FEFF> /JS</"), std::string::npos);
  }
}

TEST(PdfWriter, ScriptAndDataTargetsGetNoUriAction) {
  // The scheme is judged without regard to case, to spaces in front of it or to a tab inside it. A
  // target with no scheme, such as a file name, gets its action, and "javascript:" inside a query
  // is not a scheme.
  const struct {
    const char* target;
    bool action;
  } cases[] = {
      {"https://example.org", true},        {"mailto:a@b.test", true},
      {"file.docx", true},                  {"javascript:alert(1)", false},
      {"JavaScript:alert(1)", false},       {"  javascript:alert(1)", false},
      {"java\tscript:alert(1)", false},     {"data:text/html;base64,PHNjcmlwdD4=", false},
      {"DATA:text/plain,x", false},         {"https://x.test/?q=javascript:", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // The check and the written file are tested against the same answer, so the writer cannot
    // decide differently from uri_allowed.
    EXPECT_EQ(uri_allowed(c.target), c.action);
    Writer w;
    w.begin_page(100, 100);
    w.add_link({0, 0, 10, 10, std::string(c.target), c.target});
    const auto bytes = w.finish();
    ASSERT_TRUE(bytes);
    auto pdf = read_pdf(*bytes);
    auto link = test::page(*pdf, 0).getKey("/Annots").getArrayItem(0);
    // A refused target loses its action but not its annotation: the link object must still be
    // there, or the lookup above would have nothing to find.
    EXPECT_EQ(link.hasKey("/A"), c.action);
    // The description stays for readers of the page.
    EXPECT_EQ(link.getKey("/Contents").getUTF8Value(), c.target);
  }
}

}  // namespace
}  // namespace brivel::pdf
