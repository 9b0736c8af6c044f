// The property writers of Word packages: run and paragraph properties,
// borders, number text and change elements, checked as exact XML and read
// back through our own property reader.

#include "docx/write/props.h"

#include "doc/props/char_props.h"
#include "doc/props/para_props.h"
#include "docx/read/props.h"
#include "docx/write/props_support.h"
#include "docx/xml/writer.h"
#include "read_support.h"
#include "write_support.h"

#include <gtest/gtest.h>

#include "../doc/float_values.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace brivel::docx {
namespace {

namespace props = write::props;
using doc::CharProps;
using doc::ParaProps;
using doc::Rgb;

using doc::test_floats::NaN;
using doc::test_floats::INF;

// What one writer call appends, without the declaration every W starts with.
std::string fragment(const std::function<void(W&)>& write) {
  // A new W already holds the XML declaration, so the length is taken before the writer call and
  // only the text after it is returned. Without that cut, each expected string would have to begin
  // with the declaration.
  W w;
  const size_t start = w.buf.size();
  write(w);
  return w.buf.substr(start);
}

// Uses the inner writer, which adds no w:rPr wrapper, so expected strings hold just the child
// elements and an unset record gives an empty string.
std::string rpr_of(const CharProps& p) {
  return fragment([&](W& w) { props::rpr_inner(w, p); });
}
// The defaults describe an ordinary paragraph: no split-off capital and no numbering change. The
// change attributes go in by pointer, so null means no change element at all, as opposed to one
// with an empty attribute list.
std::string ppr_of(const ParaProps& p, bool drop_cap = false, const props::ChangeAttrs* num_change = nullptr) {
  return fragment([&](W& w) { props::ppr_inner(w, p, drop_cap, num_change); });
}

// Installs a fresh, empty set of effects and hands back a reference into its box. A second call on
// the same record discards what the first one set, and the reference must not be used after
// text_effects is assigned again.
doc::TextEffects& effects(CharProps& p) {
  p.text_effects = Box<doc::TextEffects>(doc::TextEffects{});
  return **p.text_effects;
}

// ------------------------------------------------------------ number text

TEST(WritePropNumbers, RoundingSaturationAndNonFinite) {
  using props::detail::int_text;
  using props::detail::scaled;
  // The table holds doubles, so the double-to-text step is tested on its own, before any unit or
  // range comes into play.
  struct Case {
    double value;
    std::string_view text;
  };
  // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3, and a small negative such as
  // -0.4 gives "0" without a minus sign. Finite values outside the signed 64-bit range stop at its
  // ends: 9.3e18 is just above the maximum of about 9.22e18 and already saturates. NaN and both
  // infinities give 0.
  const Case ints[] = {
      {0, "0"},        {-0.0, "0"},          {-0.4, "0"},   {2.5, "3"},   {-2.5, "-3"},
      {0.5, "1"},      {-0.5, "-1"},         {1.4999, "1"}, {20.5, "21"}, {1e30, "9223372036854775807"},
      {-1e30, "-9223372036854775808"},       {9.3e18, "9223372036854775807"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},      {INF, "0"},   {-INF, "0"},
  };
  // The streamed value names the failing row, since the rows carry no label of their own.
  for (const Case& c : ints) EXPECT_EQ(int_text(c.value), c.text) << c.value;
  // Infinity is not taken as the bound: it is no number at all.
  EXPECT_EQ(scaled(INF, 0, 1584, 20), "0");
  // Clamping first would have given -31680 here; the result 0 shows that the finiteness check
  // comes before the range.
  EXPECT_EQ(scaled(-INF, -1584, 1584, 20), "0");
  // The range 1 to 2 does not contain 0, so this proves that the fallback for NaN is not pulled up
  // to the lower bound afterwards.
  EXPECT_EQ(scaled(NaN, 1, 2, 20), "0");
  // The bounds apply to the value before scaling: 2000 is cut to 1584, and 1584 times 20 gives
  // 31680.
  EXPECT_EQ(scaled(2000, -1584, 1584, 20), "31680");
  EXPECT_EQ(scaled(-2000, -1584, 1584, 20), "-31680");
  // Rounding comes after scaling. Rounding 0.025 first would lose the value and give 0.
  EXPECT_EQ(scaled(0.025, 0, 10, 20), "1");  // 0.5 twips rounds up
}

// -------------------------------------------------------- run properties

TEST(WriteRunProps, OnOffElementsOnAndOff) {
  // A pointer to member lets one loop drive the same three checks over many optional switches. A
  // new switch needs only a row in the table.
  struct Flag {
    std::optional<bool> CharProps::*field;
    std::string_view name;
  };
  // Several element names differ from the field names, such as engrave with w:imprint and hidden
  // with w:vanish, so the pairs are spelled out here instead of being derived.
  const Flag flags[] = {
      {&CharProps::bold, "w:b"},         {&CharProps::bold_cs, "w:bCs"},       {&CharProps::italic, "w:i"},
      {&CharProps::italic_cs, "w:iCs"},  {&CharProps::caps, "w:caps"},         {&CharProps::small_caps, "w:smallCaps"},
      {&CharProps::strike, "w:strike"},  {&CharProps::double_strike, "w:dstrike"}, {&CharProps::outline, "w:outline"},
      {&CharProps::shadow, "w:shadow"},  {&CharProps::emboss, "w:emboss"},     {&CharProps::engrave, "w:imprint"},
      {&CharProps::no_proof, "w:noProof"}, {&CharProps::hidden, "w:vanish"},   {&CharProps::rtl, "w:rtl"},
      {&CharProps::cs, "w:cs"},
  };
  // An on/off property has three states. Unset writes nothing and leaves the value to inheritance,
  // true writes the bare element, and false writes w:val="0". The explicit off must be written,
  // because dropping it would let a style's bold or italic show through again.
  for (const Flag& f : flags) {
    CharProps p;
    EXPECT_EQ(rpr_of(p), "");
    p.*f.field = true;
    EXPECT_EQ(rpr_of(p), "<" + std::string(f.name) + "/>");
    p.*f.field = false;
    EXPECT_EQ(rpr_of(p), "<" + std::string(f.name) + " w:val=\"0\"/>");
  }
}

// Lengths are held in points and written in the unit of the element: spacing in twentieths of a
// point (1.5 gives 30), kerning, position and size in half-points (12 gives 24), border width in
// eighths (0.5 gives 4). Scale is a percentage and is only rounded and clamped.
TEST(WriteRunProps, ValueRows) {
  // The setter fills one record and xml is the complete expected output, so a row also fails when
  // the writer adds an element nobody asked for.
  struct Case {
    std::string_view what;
    std::function<void(CharProps&)> set;
    std::string_view xml;
  };
  // Limits seen in the rows: spacing and position stop at 1584 points either way (31680 twips,
  // 3168 half-points), scale stays within 1 to 600, kerning within 0 to 1638 points, and size
  // within 1 to 1638 points. A size that is negative, NaN or infinite becomes 2 half-points, not
  // 0, while spacing turns NaN and infinity into 0. Halves round away from zero: position 1.25 is
  // 2.5 half-points and becomes 3, and -1.25 becomes -3.
  const Case cases[] = {
      {"style", [](CharProps& p) { p.style = "Emphasis"; }, R"(<w:rStyle w:val="Emphasis"/>)"},
      {"font", [](CharProps& p) { p.font = "Aptos"; }, R"(<w:rFonts w:ascii="Aptos" w:hAnsi="Aptos"/>)"},
      {"east asian font", [](CharProps& p) { p.font_ea = "MS Mincho"; }, R"(<w:rFonts w:eastAsia="MS Mincho"/>)"},
      {"cs font", [](CharProps& p) { p.font_cs = "Arial"; }, R"(<w:rFonts w:cs="Arial"/>)"},
      {"three fonts",
       [](CharProps& p) {
         // Assigned in the opposite order to the attributes, to show that the writer fixes their
         // order. One Latin face fills both w:ascii and w:hAnsi as long as no separate hAnsi face
         // is set.
         p.font_cs = "C";
         p.font_ea = "E";
         p.font = "L";
       },
       R"(<w:rFonts w:ascii="L" w:hAnsi="L" w:eastAsia="E" w:cs="C"/>)"},
      {"colour auto", [](CharProps& p) { p.color = doc::TextColor::automatic(); }, R"(<w:color w:val="auto"/>)"},
      {"colour", [](CharProps& p) { p.color = doc::TextColor::of(Rgb{31, 78, 121}); }, R"(<w:color w:val="1F4E79"/>)"},
      {"colour hex case", [](CharProps& p) { p.color = doc::TextColor::of(Rgb{0xAB, 0xCD, 0x0F}); },
       R"(<w:color w:val="ABCD0F"/>)"},
      {"spacing", [](CharProps& p) { p.spacing = 1.5f; }, R"(<w:spacing w:val="30"/>)"},
      {"spacing low", [](CharProps& p) { p.spacing = -2000; }, R"(<w:spacing w:val="-31680"/>)"},
      {"spacing nan", [](CharProps& p) { p.spacing = NaN; }, R"(<w:spacing w:val="0"/>)"},
      {"spacing inf", [](CharProps& p) { p.spacing = INF; }, R"(<w:spacing w:val="0"/>)"},
      {"scale 0", [](CharProps& p) { p.scale = 0; }, R"(<w:w w:val="1"/>)"},
      {"scale 1000", [](CharProps& p) { p.scale = 1000; }, R"(<w:w w:val="600"/>)"},
      {"scale half", [](CharProps& p) { p.scale = 99.5f; }, R"(<w:w w:val="100"/>)"},
      {"kern", [](CharProps& p) { p.kern = 12; }, R"(<w:kern w:val="24"/>)"},
      {"kern negative", [](CharProps& p) { p.kern = -3; }, R"(<w:kern w:val="0"/>)"},
      {"kern high", [](CharProps& p) { p.kern = 5000; }, R"(<w:kern w:val="3276"/>)"},
      {"position half", [](CharProps& p) { p.position = 1.25f; }, R"(<w:position w:val="3"/>)"},
      {"position negative half", [](CharProps& p) { p.position = -1.25f; }, R"(<w:position w:val="-3"/>)"},
      {"position low", [](CharProps& p) { p.position = -2000; }, R"(<w:position w:val="-3168"/>)"},
      {"size small", [](CharProps& p) { p.size = 0.25f; }, R"(<w:sz w:val="2"/>)"},
      {"size large", [](CharProps& p) { p.size = 2000; }, R"(<w:sz w:val="3276"/>)"},
      {"size half", [](CharProps& p) { p.size = 10.25f; }, R"(<w:sz w:val="21"/>)"},
      {"size nan", [](CharProps& p) { p.size = NaN; }, R"(<w:sz w:val="2"/>)"},
      {"size inf", [](CharProps& p) { p.size = INF; }, R"(<w:sz w:val="2"/>)"},
      {"size negative", [](CharProps& p) { p.size = -12; }, R"(<w:sz w:val="2"/>)"},
      {"size cs", [](CharProps& p) { p.size_cs = 11; }, R"(<w:szCs w:val="22"/>)"},
      {"size cs nan", [](CharProps& p) { p.size_cs = -NaN; }, R"(<w:szCs w:val="2"/>)"},
      {"highlight none", [](CharProps& p) { p.highlight = doc::Highlight::None; }, R"(<w:highlight w:val="none"/>)"},
      {"underline", [](CharProps& p) { p.underline = doc::Underline::DoubleWave; }, R"(<w:u w:val="wavyDouble"/>)"},
      {"underline colour",
       [](CharProps& p) {
         // The colour is an attribute of w:u, so it can be written only together with an underline
         // style. The row after this one sets the colour alone and expects no output.
         p.underline = doc::Underline::Single;
         p.underline_color = Rgb{255, 0, 16};
       },
       R"(<w:u w:val="single" w:color="FF0010"/>)"},
      {"underline colour alone", [](CharProps& p) { p.underline_color = Rgb{1, 2, 3}; }, ""},
      {"border", [](CharProps& p) { p.border = doc::Border{doc::BorderStyle::Single, 0.5f, std::nullopt, 1}; },
       R"(<w:bdr w:val="single" w:sz="4" w:space="1" w:color="auto"/>)"},
      {"shading", [](CharProps& p) { p.shading = Rgb{0xFF, 0xEE, 0x00}; },
       R"(<w:shd w:val="clear" w:color="auto" w:fill="FFEE00"/>)"},
      {"baseline", [](CharProps& p) { p.vert_align = doc::VertAlign::Baseline; }, R"(<w:vertAlign w:val="baseline"/>)"},
      {"superscript", [](CharProps& p) { p.vert_align = doc::VertAlign::Superscript; },
       R"(<w:vertAlign w:val="superscript"/>)"},
      {"subscript", [](CharProps& p) { p.vert_align = doc::VertAlign::Subscript; },
       R"(<w:vertAlign w:val="subscript"/>)"},
      {"lang", [](CharProps& p) { p.lang = "en-GB"; }, R"(<w:lang w:val="en-GB"/>)"},
      {"lang bidi", [](CharProps& p) { p.lang_bidi = "ar-SA"; }, R"(<w:lang w:bidi="ar-SA"/>)"},
      {"both langs",
       [](CharProps& p) {
         // Both languages share one w:lang element, with w:val before w:bidi whatever the order of
         // assignment.
         p.lang_bidi = "he-IL";
         p.lang = "de-DE";
       },
       R"(<w:lang w:val="de-DE" w:bidi="he-IL"/>)"},
      {"link, revisions and change are not formatting",
       [](CharProps& p) {
         // These fields describe where a run stands, its hyperlink and its tracked revisions, and
         // not how it looks. The inner writer must skip them, or they would turn up as formatting
         // inside w:rPr.
         p.link = "https://example.com/";
         p.ins = 1;
         p.del = 2;
         p.fmt_change = doc::PropChange<CharProps>{3, Box<CharProps>(CharProps{})};
       },
       ""},
  };
  // A new record per row keeps a field set by one case from leaking into the next.
  for (const Case& c : cases) {
    CharProps p;
    c.set(p);
    EXPECT_EQ(rpr_of(p), c.xml) << c.what;
  }
}

TEST(WriteRunProps, HighlightAndUnderlineNames) {
  // The position in this list is the numeric value of the enumerator. Inserting or reordering
  // values of doc::Highlight breaks this test until the list follows.
  const std::string_view highlights[] = {
      "none",      "yellow",      "green",   "cyan",       "magenta",  "blue",      "red",   "darkBlue", "darkCyan",
      "darkGreen", "darkMagenta", "darkRed", "darkYellow", "darkGray", "lightGray", "black", "white",
  };
  for (size_t i = 0; i < std::size(highlights); ++i) {
    CharProps p;
    // The cast from the index visits the enumerators without naming them, which is why the list
    // must have neither gaps nor extra entries.
    p.highlight = static_cast<doc::Highlight>(i);
    EXPECT_EQ(rpr_of(p), "<w:highlight w:val=\"" + std::string(highlights[i]) + "\"/>") << i;
  }
  // Same link between position and enumerator as for the highlights. Some XML names are not the
  // enumerator names: DoubleWave, for one, is written as wavyDouble.
  const std::string_view underlines[] = {
      "none", "single", "words", "double", "thick", "dotted", "dash", "dotDash", "dotDotDash", "wave", "wavyDouble",
  };
  for (size_t i = 0; i < std::size(underlines); ++i) {
    CharProps p;
    p.underline = static_cast<doc::Underline>(i);
    EXPECT_EQ(rpr_of(p), "<w:u w:val=\"" + std::string(underlines[i]) + "\"/>") << i;
  }
}

TEST(WriteRunProps, ChildOrderFollowsTheSchema) {
  // The assignments from lang down to style run exactly backwards through the expected output, so
  // a writer that followed anything but its own fixed order would fail at once.
  CharProps p;
  // Set in an order unlike the schema's, to see the writer sort them.
  p.lang = "fr-FR";
  // Many switches are set to false on purpose: an explicit off takes its place in the sequence
  // just like an on.
  p.cs = false;
  p.rtl = true;
  p.vert_align = doc::VertAlign::Superscript;
  p.shading = Rgb{1, 2, 3};
  // One point is eight eighths, hence w:sz="8", while the distance to the text stays in whole
  // points and is written as 2.
  p.border = doc::Border{doc::BorderStyle::Double, 1, Rgb{0, 0, 255}, 2};
  p.underline = doc::Underline::Words;
  p.highlight = doc::Highlight::Yellow;
  p.size_cs = 9;
  p.size = 12;
  p.position = 3;
  p.kern = 8;
  p.scale = 90;
  // Half a point tighter is -0.5 times 20, so -10 twips.
  p.spacing = -0.5f;
  p.color = doc::TextColor::automatic();
  p.hidden = false;
  p.no_proof = true;
  p.engrave = false;
  p.emboss = false;
  p.shadow = false;
  p.outline = false;
  p.double_strike = false;
  p.strike = true;
  p.small_caps = true;
  p.caps = false;
  p.italic_cs = true;
  p.italic = false;
  p.bold_cs = false;
  p.bold = true;
  p.font = "F";
  p.style = "S";
  // The text effects live in the w14 namespace and follow the last w: element. The radius is in
  // English Metric Units at 12700 to the point, so 5 points give 63500, and a transparency of 0
  // leaves out the w14:alpha child.
  effects(p).glow = doc::Glow{Rgb{0x10, 0x20, 0x30}, 5, 0};
  // Compared as one string, so a missing element, a wrong value and a wrong position are all
  // caught by the same check. When a property is added to the writer, its place in this sequence
  // has to be decided here too.
  EXPECT_EQ(rpr_of(p),
            R"(<w:rStyle w:val="S"/><w:rFonts w:ascii="F" w:hAnsi="F"/><w:b/><w:bCs w:val="0"/><w:i w:val="0"/>)"
            R"(<w:iCs/><w:caps w:val="0"/><w:smallCaps/><w:strike/><w:dstrike w:val="0"/><w:outline w:val="0"/>)"
            R"(<w:shadow w:val="0"/><w:emboss w:val="0"/><w:imprint w:val="0"/><w:noProof/><w:vanish w:val="0"/>)"
            R"(<w:color w:val="auto"/><w:spacing w:val="-10"/><w:w w:val="90"/><w:kern w:val="16"/>)"
            R"(<w:position w:val="6"/><w:sz w:val="24"/><w:szCs w:val="18"/><w:highlight w:val="yellow"/>)"
            R"(<w:u w:val="words"/><w:bdr w:val="double" w:sz="8" w:space="2" w:color="0000FF"/>)"
            R"(<w:shd w:val="clear" w:color="auto" w:fill="010203"/><w:vertAlign w:val="superscript"/><w:rtl/>)"
            R"(<w:cs w:val="0"/><w:lang w:val="fr-FR"/>)"
            R"(<w14:glow w14:rad="63500"><w14:srgbClr w14:val="102030"/></w14:glow>)");
}

TEST(WriteRunProps, WrapperOnlyForFormatting) {
  // A record that holds only a link, an insertion and a recorded change counts as unformatted:
  // has_rpr is false and rpr writes not even an empty wrapper.
  CharProps p;
  p.link = "#here";
  p.ins = 4;
  p.fmt_change = doc::PropChange<CharProps>{0, Box<CharProps>(CharProps{})};
  EXPECT_FALSE(props::has_rpr(p));
  EXPECT_EQ(fragment([&](W& w) { props::rpr(w, p); }), "");
  EXPECT_EQ(fragment([&](W& w) { props::rpr_inner(w, p); }), "");
  // One real property is enough to bring the wrapper back, and the link and revision marks still
  // add nothing to it.
  p.italic = true;
  EXPECT_TRUE(props::has_rpr(p));
  EXPECT_EQ(fragment([&](W& w) { props::rpr(w, p); }), "<w:rPr><w:i/></w:rPr>");
  // An empty but present set of text effects is still formatting; it writes
  // no effect element but keeps its wrapper, as the record asks.
  CharProps fx;
  // The box is present but none of its effects is set, so has_rpr must go by the presence of the
  // box and not by the text that comes out.
  effects(fx);
  EXPECT_TRUE(props::has_rpr(fx));
  EXPECT_EQ(fragment([&](W& w) { props::rpr(w, fx); }), "<w:rPr></w:rPr>");
}

// Lengths are written in English Metric Units (12700 to the point), percentages in thousandths of
// a percent and angles in sixty-thousandths of a degree, so each expected number can be worked out
// from its setter.
TEST(WriteRunProps, TextEffects) {
  struct Case {
    std::string_view what;
    // The setter sees only the effects. The loop below installs the empty set it works on.
    std::function<void(doc::TextEffects&)> set;
    std::string_view xml;
  };
  // Angles are brought into the range from 0 to under 360 degrees: -90 becomes 270, and 270 times
  // 60000 is 16200000, while 360 becomes 0. w14:alpha carries the transparency itself, so 40 gives
  // 40000, but a reflection's w14:stA carries what is left of 100, so 30 gives 70000. In a
  // reflection, NaN transparency and infinite size both fall back to 50000, while a negative
  // distance and a NaN blur become 0. A glow of size 0 writes nothing.
  const Case cases[] = {
      {"glow with transparency",
       [](doc::TextEffects& fx) { fx.glow = doc::Glow{Rgb{0xAA, 0xBB, 0xCC}, 10, 40}; },
       R"(<w14:glow w14:rad="127000"><w14:srgbClr w14:val="AABBCC"><w14:alpha w14:val="40000"/></w14:srgbClr></w14:glow>)"},
      {"glow without size is dropped", [](doc::TextEffects& fx) { fx.glow = doc::Glow{Rgb{}, 0, 0}; }, ""},
      {"shadow at -90 degrees",
       [](doc::TextEffects& fx) { fx.shadow = doc::Shadow{Rgb{0, 0, 0}, 0, 4, 3, -90, false}; },
       R"(<w14:shadow w14:blurRad="50800" w14:dist="38100" w14:dir="16200000" w14:sx="100000" w14:sy="100000" )"
       R"(w14:kx="0" w14:ky="0" w14:algn="ctr"><w14:srgbClr w14:val="000000"/></w14:shadow>)"},
      {"shadow at 360 degrees",
       [](doc::TextEffects& fx) { fx.shadow = doc::Shadow{Rgb{1, 1, 1}, 60, 0, 0, 360, false}; },
       R"(<w14:shadow w14:blurRad="0" w14:dist="0" w14:dir="0" w14:sx="100000" w14:sy="100000" )"
       R"(w14:kx="0" w14:ky="0" w14:algn="ctr"><w14:srgbClr w14:val="010101"><w14:alpha w14:val="60000"/>)"
       R"(</w14:srgbClr></w14:shadow>)"},
      {"reflection",
       [](doc::TextEffects& fx) { fx.reflection = doc::Reflection{30, 55.5f, 2, 0.5f}; },
       R"(<w14:reflection w14:blurRad="6350" w14:stA="70000" w14:stPos="0" w14:endA="0" w14:endPos="55500" )"
       R"(w14:dist="25400" w14:dir="5400000" w14:fadeDir="5400000" w14:sx="100000" w14:sy="-100000" w14:kx="0" )"
       R"(w14:ky="0" w14:algn="bl"/>)"},
      {"reflection of broken numbers",
       [](doc::TextEffects& fx) { fx.reflection = doc::Reflection{NaN, INF, -5, NaN}; },
       R"(<w14:reflection w14:blurRad="0" w14:stA="50000" w14:stPos="0" w14:endA="0" w14:endPos="50000" )"
       R"(w14:dist="0" w14:dir="5400000" w14:fadeDir="5400000" w14:sx="100000" w14:sy="-100000" w14:kx="0" )"
       R"(w14:ky="0" w14:algn="bl"/>)"},
      {"outline with colour",
       [](doc::TextEffects& fx) { fx.outline = doc::TextOutline{Rgb{0xFF, 0, 0}, 1, 25}; },
       R"(<w14:textOutline w14:w="12700" w14:cap="flat" w14:cmpd="sng" w14:algn="ctr"><w14:solidFill>)"
       R"(<w14:srgbClr w14:val="FF0000"><w14:alpha w14:val="25000"/></w14:srgbClr></w14:solidFill>)"
       R"(<w14:prstDash w14:val="solid"/><w14:round/></w14:textOutline>)"},
      {"outline without colour",
       [](doc::TextEffects& fx) { fx.outline = doc::TextOutline{std::nullopt, 0.75f, 0}; },
       R"(<w14:textOutline w14:w="9525" w14:cap="flat" w14:cmpd="sng" w14:algn="ctr"><w14:noFill/>)"
       R"(<w14:prstDash w14:val="solid"/><w14:round/></w14:textOutline>)"},
      {"no fill", [](doc::TextEffects& fx) { fx.fill = doc::TextFill::none(); },
       R"(<w14:textFill><w14:noFill/></w14:textFill>)"},
      {"solid fill", [](doc::TextEffects& fx) { fx.fill = doc::TextFill::solid(Rgb{0x12, 0x34, 0x56}, 0); },
       R"(<w14:textFill><w14:solidFill><w14:srgbClr w14:val="123456"/></w14:solidFill></w14:textFill>)"},
      {"gradient fill",
       [](doc::TextEffects& fx) {
         // The stops are given with 100 before 0 and come out sorted by position. Only the stop
         // with transparency 50 gets a w14:alpha child. The angle -45 becomes 315 degrees, and 315
         // times 60000 is 18900000.
         fx.fill = doc::TextFill::gradient({{100, Rgb{0, 0, 0xFF}, 0}, {0, Rgb{0xFF, 0, 0}, 50}}, -45);
       },
       R"(<w14:textFill><w14:gradFill><w14:gsLst><w14:gs w14:pos="0"><w14:srgbClr w14:val="FF0000">)"
       R"(<w14:alpha w14:val="50000"/></w14:srgbClr></w14:gs><w14:gs w14:pos="100000"><w14:srgbClr w14:val="0000FF"/>)"
       R"(</w14:gs></w14:gsLst><w14:lin w14:ang="18900000" w14:scaled="0"/></w14:gradFill>)"
       R"(</w14:textFill>)"},
      {"gradient without stops is dropped", [](doc::TextEffects& fx) { fx.fill = doc::TextFill::gradient({}, 0); },
       ""},
      {"all five in order",
       [](doc::TextEffects& fx) {
         // Set from last to first; the output order is glow, shadow, reflection, outline, fill.
         fx.fill = doc::TextFill::none();
         // An outline of width 0 is still written, with w14:w="0", and so is the shadow of zeros
         // below. Only the glow needs a size, which is why it gets 1 here.
         fx.outline = doc::TextOutline{std::nullopt, 0, 0};
         fx.reflection = doc::Reflection{100, 0, 0, 0};
         fx.shadow = doc::Shadow{Rgb{}, 0, 0, 0, 0, false};
         fx.glow = doc::Glow{Rgb{}, 1, 0};
       },
       R"(<w14:glow w14:rad="12700"><w14:srgbClr w14:val="000000"/></w14:glow>)"
       R"(<w14:shadow w14:blurRad="0" w14:dist="0" w14:dir="0" w14:sx="100000" w14:sy="100000" w14:kx="0" )"
       R"(w14:ky="0" w14:algn="ctr"><w14:srgbClr w14:val="000000"/></w14:shadow>)"
       R"(<w14:reflection w14:blurRad="0" w14:stA="0" w14:stPos="0" w14:endA="0" w14:endPos="0" w14:dist="0" )"
       R"(w14:dir="5400000" w14:fadeDir="5400000" w14:sx="100000" w14:sy="-100000" w14:kx="0" w14:ky="0" )"
       R"(w14:algn="bl"/><w14:textOutline w14:w="0" w14:cap="flat" w14:cmpd="sng" w14:algn="ctr"><w14:noFill/>)"
       R"(<w14:prstDash w14:val="solid"/><w14:round/></w14:textOutline><w14:textFill><w14:noFill/></w14:textFill>)"},
  };
  for (const Case& c : cases) {
    CharProps p;
    // effects(p) must run before the setter, because a new CharProps has no box to write into.
    c.set(effects(p));
    EXPECT_EQ(rpr_of(p), c.xml) << c.what;
  }
}

// ----------------------------------------------------------------- borders

TEST(WriteBorders, OneBorder) {
  // Tests the writer of a single border by itself; run borders, paragraph borders and border sets
  // use the same attribute layout.
  struct Case {
    doc::Border border;
    std::string_view xml;
  };
  // Width is in eighths of a point and stops at 96, so 20 points are cut to 12. The space is in
  // whole points from 0 to 31, so 40 becomes 31 and -3 becomes 0. NaN and infinity give 0 for
  // both. Rounding goes upwards at the half: 0.1875 times 8 is 1.5 and gives 2, and a space of 2.5
  // gives 3. A border of style None is written as "nil" and keeps its width and colour.
  const Case cases[] = {
      {{doc::BorderStyle::Single, 0.5f, std::nullopt, 0}, R"(<w:x w:val="single" w:sz="4" w:space="0" w:color="auto"/>)"},
      {{doc::BorderStyle::None, 1, Rgb{0xC0, 0xFF, 0xEE}, 1}, R"(<w:x w:val="nil" w:sz="8" w:space="1" w:color="C0FFEE"/>)"},
      {{doc::BorderStyle::Thick, 20, std::nullopt, 40}, R"(<w:x w:val="thick" w:sz="96" w:space="31" w:color="auto"/>)"},
      {{doc::BorderStyle::Dotted, -1, std::nullopt, -3}, R"(<w:x w:val="dotted" w:sz="0" w:space="0" w:color="auto"/>)"},
      {{doc::BorderStyle::Wave, NaN, std::nullopt, INF}, R"(<w:x w:val="wave" w:sz="0" w:space="0" w:color="auto"/>)"},
      {{doc::BorderStyle::Double, 0.1875f, std::nullopt, 2.5f},
       R"(<w:x w:val="double" w:sz="2" w:space="3" w:color="auto"/>)"},
  };
  // The element name comes from the caller and has no influence on the attributes, so a made-up
  // one serves here.
  for (const Case& c : cases) EXPECT_EQ(fragment([&](W& w) { props::border_el(w, "w:x", c.border); }), c.xml);
  // Listed by enumerator value, as with the highlights. The first entry is "nil", where the
  // underline and highlight lists use "none".
  const std::string_view styles[] = {"nil", "single", "double", "dotted", "dashed", "thick", "triple", "dotDash", "wave"};
  for (size_t i = 0; i < std::size(styles); ++i) {
    const doc::Border b{static_cast<doc::BorderStyle>(i), 0, std::nullopt, 0};
    EXPECT_EQ(fragment([&](W& w) { props::border_el(w, "w:top", b); }),
              "<w:top w:val=\"" + std::string(styles[i]) + "\" w:sz=\"0\" w:space=\"0\" w:color=\"auto\"/>");
  }
}

TEST(WriteBorders, SidesAndTheFifthSlot) {
  // One border is used for every side, so the expected strings differ only in which elements
  // appear and in what order.
  const doc::Border b{doc::BorderStyle::Single, 0.5f, std::nullopt, 0};
  const std::string one = R"(w:val="single" w:sz="4" w:space="0" w:color="auto"/>)";
  doc::Borders all{b, b, b, b, b, b};
  // The optional name decides what happens to the inner borders. Without it they are skipped,
  // "w:between" writes one element, and "w:insideH" writes that element and w:insideV after it.
  const auto write = [&](const doc::Borders& set, std::optional<std::string_view> fifth,
                         const props::ChangeAttrs& attrs = {}) {
    return fragment([&](W& w) { props::borders(w, "w:set", set, fifth, attrs); });
  };
  // The outer sides come in the order top, left, bottom, right. The closing part of each tag is
  // shared through the string above.
  const std::string four = "<w:top " + one + "<w:left " + one + "<w:bottom " + one + "<w:right " + one;
  EXPECT_EQ(write(all, std::nullopt), "<w:set>" + four + "</w:set>");
  EXPECT_EQ(write(all, "w:between"), "<w:set>" + four + "<w:between " + one + "</w:set>");
  EXPECT_EQ(write(all, "w:insideH"), "<w:set>" + four + "<w:insideH " + one + "<w:insideV " + one + "</w:set>");
  // Nothing set: the element still opens and closes.
  EXPECT_EQ(write(doc::Borders{}, "w:insideH"), "<w:set></w:set>");
  doc::Borders some;
  // inside_v is set without its horizontal partner. It is dropped under "w:between", since
  // paragraph borders have no vertical inner line, and under "w:insideH" it is written although
  // w:insideH itself is absent.
  some.inside_v = b;
  some.bottom = b;
  EXPECT_EQ(write(some, "w:between"), "<w:set><w:bottom " + one + "</w:set>");
  EXPECT_EQ(write(some, "w:insideH"), "<w:set><w:bottom " + one + "<w:insideV " + one + "</w:set>");
  // The attributes belong to the opening tag of the set and keep the order of the list.
  EXPECT_EQ(write(doc::Borders{}, std::nullopt, {{"w:offsetFrom", "page"}, {"w:display", "allPages"}}),
            R"(<w:set w:offsetFrom="page" w:display="allPages"></w:set>)");
}

TEST(WriteBorders, ChangeElementsCarryTheirAttributes) {
  // The author's ampersand checks that the values are escaped on their way into the attribute.
  const props::ChangeAttrs attrs = {{"w:id", "3"}, {"w:author", "A & B"}, {"w:date", "2026-01-01T00:00:00Z"}};
  EXPECT_EQ(fragment([&](W& w) {
              // open_change only opens the element. The caller writes the content and must close
              // it under the same name, as here, or the XML stays unbalanced.
              props::open_change(w, "w:rPrChange", attrs);
              w.close("w:rPrChange");
            }),
            R"(<w:rPrChange w:id="3" w:author="A &amp; B" w:date="2026-01-01T00:00:00Z"></w:rPrChange>)");
}

// ------------------------------------------------------ paragraph properties

TEST(WriteParaProps, OnOffElementsOnAndOff) {
  // The same scheme as for the run switches, on the fields of ParaProps.
  struct Flag {
    std::optional<bool> ParaProps::*field;
    std::string_view name;
  };
  const Flag flags[] = {
      {&ParaProps::keep_next, "w:keepNext"},
      {&ParaProps::keep_lines, "w:keepLines"},
      {&ParaProps::page_break_before, "w:pageBreakBefore"},
      {&ParaProps::widow_control, "w:widowControl"},
      {&ParaProps::suppress_line_numbers, "w:suppressLineNumbers"},
      {&ParaProps::suppress_hyphens, "w:suppressAutoHyphens"},
      {&ParaProps::kinsoku, "w:kinsoku"},
      {&ParaProps::word_wrap, "w:wordWrap"},
      {&ParaProps::overflow_punct, "w:overflowPunct"},
      {&ParaProps::top_line_punct, "w:topLinePunct"},
      {&ParaProps::auto_space_de, "w:autoSpaceDE"},
      {&ParaProps::auto_space_dn, "w:autoSpaceDN"},
      {&ParaProps::bidi, "w:bidi"},
      {&ParaProps::snap_to_grid, "w:snapToGrid"},
      {&ParaProps::contextual_spacing, "w:contextualSpacing"},
      {&ParaProps::mirror_indents, "w:mirrorIndents"},
  };
  // The first check in the loop also shows that a new ParaProps sets none of its fields to a
  // default that would be written out.
  for (const Flag& f : flags) {
    ParaProps p;
    EXPECT_EQ(ppr_of(p), "");
    p.*f.field = true;
    EXPECT_EQ(ppr_of(p), "<" + std::string(f.name) + "/>");
    p.*f.field = false;
    EXPECT_EQ(ppr_of(p), "<" + std::string(f.name) + " w:val=\"0\"/>");
  }
}

// Spacing, indents and tab positions go from points to twentieths of a point, character indents to
// hundredths of a character, and multiple line spacing to 240ths of a line.
TEST(WriteParaProps, ValueRows) {
  using Rule = doc::LineSpacing::Rule;
  struct Case {
    std::string_view what;
    std::function<void(ParaProps&)> set;
    std::string_view xml;
  };
  // Distances stop at 14400 points, which is 288000 twips, and space before cannot go below 0.
  // Line multiples run from 14 to 31680 (132 lines), so 0.01 gives 14 and not 2. An exact height
  // of -12 falls back to 240 twips, or 12 points, while "at least" with NaN gives 0. Levels are
  // capped as well: numbering at 8 and outline at 9.
  const Case cases[] = {
      {"style", [](ParaProps& p) { p.style = "Heading1"; }, R"(<w:pStyle w:val="Heading1"/>)"},
      {"numbering", [](ParaProps& p) { p.numbering = doc::NumRef{7, 2}; },
       R"(<w:numPr><w:ilvl w:val="2"/><w:numId w:val="7"/></w:numPr>)"},
      {"numbering level capped", [](ParaProps& p) { p.numbering = doc::NumRef{0, 12}; },
       R"(<w:numPr><w:ilvl w:val="8"/><w:numId w:val="0"/></w:numPr>)"},
      {"borders", [](ParaProps& p) {
         // Paragraph borders are written with "w:between" as the inner slot, so the inside_v set
         // two lines below leaves no trace in the output.
         doc::Borders b;
         b.between = doc::Border{doc::BorderStyle::Single, 1, std::nullopt, 0};
         b.inside_v = b.between;
         p.borders = b;
       },
       R"(<w:pBdr><w:between w:val="single" w:sz="8" w:space="0" w:color="auto"/></w:pBdr>)"},
      {"shading", [](ParaProps& p) { p.shading = Rgb{0xD9, 0xD9, 0xD9}; },
       R"(<w:shd w:val="clear" w:color="auto" w:fill="D9D9D9"/>)"},
      {"empty tab list", [](ParaProps& p) { p.tabs = std::vector<doc::TabStop>{}; }, ""},
      {"tabs",
       [](ParaProps& p) {
         // Stops keep the order of the list and are not sorted by position. A leader of None omits
         // the attribute, 72.5 points give 1450 twips, -20000 is cut to -14400 points, and a NaN
         // position becomes 0 without losing its stop.
         p.tabs = std::vector<doc::TabStop>{{36, doc::TabAlign::Left, doc::TabLeader::None},
                                            {72.5f, doc::TabAlign::Center, doc::TabLeader::Dot},
                                            {-20000, doc::TabAlign::Right, doc::TabLeader::Hyphen},
                                            {NaN, doc::TabAlign::Decimal, doc::TabLeader::Underscore},
                                            {1, doc::TabAlign::Bar, doc::TabLeader::MiddleDot},
                                            {2, doc::TabAlign::Clear, doc::TabLeader::None}};
       },
       R"(<w:tabs><w:tab w:val="left" w:pos="720"/><w:tab w:val="center" w:leader="dot" w:pos="1450"/>)"
       R"(<w:tab w:val="right" w:leader="hyphen" w:pos="-288000"/>)"
       R"(<w:tab w:val="decimal" w:leader="underscore" w:pos="0"/>)"
       R"(<w:tab w:val="bar" w:leader="middleDot" w:pos="20"/><w:tab w:val="clear" w:pos="40"/></w:tabs>)"},
      {"space before", [](ParaProps& p) { p.space_before = 6; }, R"(<w:spacing w:before="120"/>)"},
      {"negative space before", [](ParaProps& p) { p.space_before = -5; }, R"(<w:spacing w:before="0"/>)"},
      {"space after high", [](ParaProps& p) { p.space_after = 20000; }, R"(<w:spacing w:after="288000"/>)"},
      {"single spacing", [](ParaProps& p) { p.line_spacing = doc::LineSpacing{Rule::Multiple, 1}; },
       R"(<w:spacing w:line="240" w:lineRule="auto"/>)"},
      {"tiny multiple", [](ParaProps& p) { p.line_spacing = doc::LineSpacing{Rule::Multiple, 0.01f}; },
       R"(<w:spacing w:line="14" w:lineRule="auto"/>)"},
      {"huge multiple", [](ParaProps& p) { p.line_spacing = doc::LineSpacing{Rule::Multiple, 1000}; },
       R"(<w:spacing w:line="31680" w:lineRule="auto"/>)"},
      {"exactly negative", [](ParaProps& p) { p.line_spacing = doc::LineSpacing{Rule::Exactly, -12}; },
       R"(<w:spacing w:line="240" w:lineRule="exact"/>)"},
      {"at least", [](ParaProps& p) { p.line_spacing = doc::LineSpacing{Rule::AtLeast, 99999}; },
       R"(<w:spacing w:line="288000" w:lineRule="atLeast"/>)"},
      {"at least nan", [](ParaProps& p) { p.line_spacing = doc::LineSpacing{Rule::AtLeast, NaN}; },
       R"(<w:spacing w:line="0" w:lineRule="atLeast"/>)"},
      {"all spacing",
       [](ParaProps& p) {
         // The three settings share one w:spacing element in the order before, after, line. The
         // zero space before is written because it is set, which is not the same as leaving it
         // out.
         p.line_spacing = doc::LineSpacing{Rule::Multiple, 1.5f};
         p.space_after = 8;
         p.space_before = 0;
       },
       R"(<w:spacing w:before="0" w:after="160" w:line="360" w:lineRule="auto"/>)"},
      {"hanging", [](ParaProps& p) { p.indent_first = -18; }, R"(<w:ind w:hanging="360"/>)"},
      {"first line zero", [](ParaProps& p) { p.indent_first = 0; }, R"(<w:ind w:firstLine="0"/>)"},
      {"first line high", [](ParaProps& p) { p.indent_first = 99999; }, R"(<w:ind w:firstLine="288000"/>)"},
      {"hanging chars", [](ParaProps& p) { p.indent_first_chars = -2.5f; }, R"(<w:ind w:hangingChars="250"/>)"},
      {"first line chars", [](ParaProps& p) { p.indent_first_chars = 5000; }, R"(<w:ind w:firstLineChars="158400"/>)"},
      {"left and right keep their sign",
       [](ParaProps& p) {
         // Unlike the first-line indent, left and right keep negative numbers: -36 points give
         // -720, and -20000 stops at -288000.
         p.indent_right = -20000;
         p.indent_left = -36;
       },
       R"(<w:ind w:left="-720" w:right="-288000"/>)"},
      {"all six indents",
       [](ParaProps& p) {
         // The sign of the first-line indent picks the attribute, and it does so for points and
         // characters separately: 12 points give w:firstLine="240" while -1 character gives
         // w:hangingChars="100". Character indents stop at 1584, so -2000 gives -158400. The float
         // 1.005f lies just below 1.005, so a hundred times it is just under 100.5 and rounds to
         // 100.
         p.indent_first = 12;
         p.indent_first_chars = -1;
         p.indent_right = 3;
         p.indent_right_chars = -2000;
         p.indent_left = 1;
         p.indent_left_chars = 1.005f;
       },
       R"(<w:ind w:leftChars="100" w:left="20" w:rightChars="-158400" w:right="60" w:hangingChars="100" )"
       R"(w:firstLine="240"/>)"},
      {"indent nan", [](ParaProps& p) { p.indent_left = NaN; }, R"(<w:ind w:left="0"/>)"},
      {"align left", [](ParaProps& p) { p.align = doc::Align::Left; }, R"(<w:jc w:val="left"/>)"},
      {"align center", [](ParaProps& p) { p.align = doc::Align::Center; }, R"(<w:jc w:val="center"/>)"},
      {"align right", [](ParaProps& p) { p.align = doc::Align::Right; }, R"(<w:jc w:val="right"/>)"},
      {"justify", [](ParaProps& p) { p.align = doc::Align::Justify; }, R"(<w:jc w:val="both"/>)"},
      {"distribute", [](ParaProps& p) { p.align = doc::Align::Distribute; }, R"(<w:jc w:val="distribute"/>)"},
      {"outline level", [](ParaProps& p) { p.outline_level = 3; }, R"(<w:outlineLvl w:val="3"/>)"},
      {"outline level capped", [](ParaProps& p) { p.outline_level = 12; }, R"(<w:outlineLvl w:val="9"/>)"},
      {"drop cap without the flag", [](ParaProps& p) { p.drop_cap = 3; }, ""},
  };
  for (const Case& c : cases) {
    ParaProps p;
    c.set(p);
    EXPECT_EQ(ppr_of(p), c.xml) << c.what;
  }
}

TEST(WriteParaProps, DropCapOnlyOnTheSplitLetter) {
  // The percent sign is only a placeholder for the line count and is replaced in the helper below;
  // it never reaches the writer.
  const std::string frame = R"(<w:framePr w:dropCap="drop" w:lines="%" w:wrap="around" w:vAnchor="text" w:hAnchor="text"/>)";
  const auto with_lines = [&](std::string_view n) {
    // Works on a copy, so the pattern can be filled in again for the next line count.
    std::string s = frame;
    return s.replace(s.find('%'), 1, n);
  };
  ParaProps p;
  // The flag alone writes no frame; a line count above 0 is needed too, as the check with 0 lines
  // shows.
  EXPECT_EQ(ppr_of(p, true), "");
  p.drop_cap = 0;
  EXPECT_EQ(ppr_of(p, true), "");
  p.drop_cap = 3;
  EXPECT_EQ(ppr_of(p, true), with_lines("3"));
  // The reverse case: the count is set, but this paragraph is not the split-off letter, so nothing
  // is written.
  EXPECT_EQ(ppr_of(p, false), "");
  // The count is capped at 10 lines, so 15 is written as 10.
  p.drop_cap = 15;
  EXPECT_EQ(ppr_of(p, true), with_lines("10"));
  p.drop_cap = 2;
  // A capital in the margin changes two attributes, w:dropCap and w:hAnchor, which then refers to
  // the page instead of the text.
  p.drop_cap_kind = doc::DropCapKind::Margin;
  EXPECT_EQ(ppr_of(p, true),
            R"(<w:framePr w:dropCap="margin" w:lines="2" w:wrap="around" w:vAnchor="text" w:hAnchor="page"/>)");
  EXPECT_EQ(ppr_of(p, false), "");
}

TEST(WriteParaProps, SpacingUnitsAndTextFrames) {
  // Point, line and automatic spacing are independent of each other. Six points give 120, 1.5
  // lines give 150 hundredths, and the automatic flag is written although no space before in
  // points is set.
  ParaProps p;
  p.space_after = 6;
  p.space_before_auto = true;
  p.space_after_lines = 1.5f;
  EXPECT_EQ(ppr_of(p), R"(<w:spacing w:beforeAutospacing="1" w:after="120" w:afterLines="150"/>)");
  ParaProps framed;
  doc::TextFrame f;
  // The width is in points, so 100 gives 2000 twips. Of the alignment and anchor names, those the
  // format knows are written as they are.
  f.width = 100;
  f.wrap = "around";
  f.x_align = "diagonal";  // not a name of the format: left out
  f.v_anchor = "page";
  framed.frame = Box<doc::TextFrame>(f);
  // Set after the frame but written before it, because w:keepNext precedes w:framePr.
  framed.keep_next = true;
  EXPECT_EQ(ppr_of(framed), R"(<w:keepNext/><w:framePr w:w="2000" w:wrap="around" w:vAnchor="page"/>)");
  // The split-off letter of a dropped capital carries only the drop frame.
  framed.drop_cap = 2;
  // Looks only for the width of the ordinary frame; the exact form of the drop frame is checked in
  // the test of the split letter.
  EXPECT_EQ(ppr_of(framed, true).find("w:w=\"2000\""), std::string::npos);
}

TEST(WriteParaProps, NumberingChangeLivesInsideNumPr) {
  // Attributes for a change in the numbering, passed next to the properties because ParaProps
  // itself does not hold them.
  const props::ChangeAttrs change = {{"w:id", "5"}, {"w:author", "Ann"}, {"w:original", "1.1"}};
  ParaProps p;
  // The change element has no place outside w:numPr, so for a paragraph without numbering it is
  // silently left out.
  EXPECT_EQ(ppr_of(p, false, &change), "");
  // With numbering present, the change comes last inside w:numPr, after the level and the id.
  p.numbering = doc::NumRef{3, 0};
  EXPECT_EQ(ppr_of(p, false, &change),
            R"(<w:numPr><w:ilvl w:val="0"/><w:numId w:val="3"/>)"
            R"(<w:numberingChange w:id="5" w:author="Ann" w:original="1.1"></w:numberingChange></w:numPr>)");
}

TEST(WriteParaProps, SeventyTabsWriteTheFirstSixtyFour) {
  ParaProps p;
  // The list is optional, so it must be created before stops can be added to it.
  p.tabs.emplace();
  // Stop i stands at i points, so the positions in the output tell which stops were kept.
  for (int i = 0; i < 70; ++i) p.tabs->push_back({static_cast<float>(i), doc::TabAlign::Left, doc::TabLeader::None});
  const std::string xml = ppr_of(p);
  size_t count = 0;
  // The space after w:tab in the search text keeps the enclosing w:tabs element from being
  // counted.
  for (size_t at = xml.find("<w:tab "); at != std::string::npos; at = xml.find("<w:tab ", at + 1)) ++count;
  EXPECT_EQ(count, 64u);
  // Stop 63 is the 64th and stands at 63 times 20, or 1260 twips. Finding it directly before the
  // closing tag shows that the last six stops were dropped and not the first six.
  EXPECT_NE(xml.find(R"(<w:tab w:val="left" w:pos="1260"/></w:tabs>)"), std::string::npos);  // stop 63 at 63 pt
}

TEST(WriteParaProps, ChildOrderFollowsTheSchema) {
  // As in the run test, the fields are set exactly backwards compared with the expected order.
  ParaProps p;
  p.outline_level = 1;
  p.align = doc::Align::Justify;
  p.mirror_indents = false;
  p.contextual_spacing = true;
  p.indent_left = 10;
  p.space_after = 1;
  p.snap_to_grid = false;
  p.bidi = false;
  p.auto_space_dn = true;
  p.auto_space_de = true;
  p.top_line_punct = false;
  p.overflow_punct = true;
  p.word_wrap = false;
  p.kinsoku = true;
  p.suppress_hyphens = true;
  p.tabs = std::vector<doc::TabStop>{{10, doc::TabAlign::Left, doc::TabLeader::None}};
  p.shading = Rgb{0, 0, 0};
  // An empty set of borders still writes an empty w:pBdr, whereas an empty tab list writes no
  // element at all.
  p.borders = doc::Borders{};
  p.suppress_line_numbers = true;
  p.numbering = doc::NumRef{1, 0};
  p.widow_control = false;
  // The drop frame has its place between w:pageBreakBefore and w:widowControl, so the record is
  // written with the drop cap flag on.
  p.drop_cap = 2;
  p.page_break_before = true;
  p.keep_lines = true;
  p.keep_next = true;
  p.style = "P";
  EXPECT_EQ(ppr_of(p, true),
            R"(<w:pStyle w:val="P"/><w:keepNext/><w:keepLines/><w:pageBreakBefore/>)"
            R"(<w:framePr w:dropCap="drop" w:lines="2" w:wrap="around" w:vAnchor="text" w:hAnchor="text"/>)"
            R"(<w:widowControl w:val="0"/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/></w:numPr>)"
            R"(<w:suppressLineNumbers/><w:pBdr></w:pBdr><w:shd w:val="clear" w:color="auto" w:fill="000000"/>)"
            R"(<w:tabs><w:tab w:val="left" w:pos="200"/></w:tabs><w:suppressAutoHyphens/><w:kinsoku/>)"
            R"(<w:wordWrap w:val="0"/><w:overflowPunct/><w:topLinePunct w:val="0"/><w:autoSpaceDE/><w:autoSpaceDN/>)"
            R"(<w:bidi w:val="0"/><w:snapToGrid w:val="0"/><w:spacing w:after="20"/><w:ind w:left="200"/>)"
            R"(<w:contextualSpacing/><w:mirrorIndents w:val="0"/><w:jc w:val="both"/><w:outlineLvl w:val="1"/>)");
}

// ------------------------------------------------------ text from documents

// Style ids, font names and language tags come from documents; whatever
// they hold, the part must stay well-formed XML 1.0.
TEST(WritePropText, CharactersXmlCannotHoldAreDropped) {
  // The strings are built with explicit lengths so that control characters and NUL bytes get
  // through. The literal here has seven characters, and the length of 8 takes in its closing NUL
  // as well, which must also vanish.
  CharProps p;
  p.style = std::string("Sty\x01le\x1F", 8);
  p.font = std::string("A\x0B<B>&\"'", 8);
  // A NUL in the middle. Without the length the string would end at "E", and the test would prove
  // nothing about what follows.
  p.font_ea = std::string("E\0a", 3);
  p.font_cs = "C\xEF\xBF\xBE\xEF\xBF\xBFs";  // U+FFFE and U+FFFF
  // Not a forbidden character but a broken byte, so it is replaced by U+FFFD instead of being
  // dropped.
  p.lang = "en\x80US";                           // a stray continuation byte
  // The tab must be written as a character reference, since an XML parser turns a literal tab in
  // an attribute into a space.
  p.lang_bidi = "ar\tSA";
  const std::string xml = rpr_of(p);
  EXPECT_EQ(xml, "<w:rStyle w:val=\"Style\"/>"
                 "<w:rFonts w:ascii=\"A&lt;B&gt;&amp;&quot;&apos;\" w:hAnsi=\"A&lt;B&gt;&amp;&quot;&apos;\" "
                 "w:eastAsia=\"Ea\" w:cs=\"Cs\"/>"
                 "<w:lang w:val=\"en\xEF\xBF\xBDUS\" w:bidi=\"ar&#9;SA\"/>");
  // Reading back shows that the escapes return to the original characters and that the dropped
  // ones leave no gap. The tag with the replaced byte is not compared here.
  const El el = test::wml("<w:rPr>" + xml + "</w:rPr>");
  const CharProps back = read::PropCtx{}.rpr(el);
  EXPECT_EQ(back.style, "Style");
  EXPECT_EQ(back.font, "A<B>&\"'");
  EXPECT_EQ(back.font_ea, "Ea");
  EXPECT_EQ(back.font_cs, "Cs");
  EXPECT_EQ(back.lang_bidi, "ar\tSA");

  // Bytes that are no UTF-8 (a surrogate, an overlong form, a code point
  // past U+10FFFF, a cut sequence) become U+FFFD; characters XML 1.0 allows
  // (DEL, C1 controls, astral planes) pass unchanged.
  struct Bad {
    // Raw input bytes and the expected bytes in the attribute. None of the rows needs XML
    // escaping, so a difference comes from the UTF-8 handling alone.
    std::string_view in, out;
  };
  // The surrogate, the overlong form and the value past the limit give one U+FFFD for each byte,
  // so three, two and four. The sequence cut off at the end of the text, E2 82, is a valid
  // beginning and gives only one for its two bytes.
  const Bad bad[] = {
      {"a\xED\xA0\x80z", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"a\xC0\x80z", "a\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"a\xF4\x90\x80\x80z", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"a\xE2\x82", "a\xEF\xBF\xBD"},
      {"a\x7F\xC2\x85z", "a\x7F\xC2\x85z"},
      {"a\xF0\x9F\x98\x80z", "a\xF0\x9F\x98\x80z"},
  };
  for (const Bad& b : bad) {
    CharProps one;
    one.style = std::string(b.in);
    EXPECT_EQ(rpr_of(one), "<w:rStyle w:val=\"" + std::string(b.out) + "\"/>") << b.in;
    // Beyond the exact bytes, our own parser must accept the result. The namespace declarations
    // are added because the fragment uses the w: prefix without declaring it.
    EXPECT_TRUE(xml::parse("<w:rPr" + test::ns_decls() + ">" + rpr_of(one) + "</w:rPr>")) << b.in;
  }

  ParaProps para;
  para.style = std::string("H\x02", 2);
  // The literal is split in two because a hex escape takes as many hex digits as follow: in one
  // piece, the final "b" would become part of the escape.
  const props::ChangeAttrs change = {{"w:author", std::string("Bo\x08" "b", 4)}};
  para.numbering = doc::NumRef{1, 0};
  EXPECT_EQ(ppr_of(para, false, &change),
            R"(<w:pStyle w:val="H"/><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1"/>)"
            R"(<w:numberingChange w:author="Bob"></w:numberingChange></w:numPr>)");
}

// ------------------------------------------------------------- round trips

CharProps read_rpr(const CharProps& p) {
  // Goes through the wrapping writer, which writes nothing for an unformatted record, so a record
  // passed in must hold at least one formatting property to leave an element to parse.
  const std::string xml = fragment([&](W& w) { props::rpr(w, p); });
  return read::PropCtx{}.rpr(test::wml(xml));
}

ParaProps read_ppr(const ParaProps& p, bool drop_cap) {
  // The wrapper is added by hand because ppr_of gives only the children. The reader returns a
  // pair, and just its first half, the properties, is compared.
  const std::string xml = "<w:pPr>" + ppr_of(p, drop_cap) + "</w:pPr>";
  return read::PropCtx{}.ppr(test::wml(xml)).first;
}

TEST(WritePropsRoundTrip, RunRecordsReadBackEqual) {
  // For a record to come back equal, its numbers must fall on whole units of the format and within
  // the limits. Values that get rounded or clamped belong in the tables above.
  std::vector<CharProps> records;
  {
    // True and false alternate, so a reader that took an explicit off for unset, or mixed up
    // neighbouring fields, would return a different record.
    CharProps p;
    p.style = "Strong";
    p.font = "Aptos";
    p.font_ea = "SimSun";
    p.font_cs = "Arial";
    p.bold = true;
    p.bold_cs = false;
    p.italic = false;
    p.italic_cs = true;
    p.caps = true;
    p.small_caps = false;
    p.strike = true;
    p.double_strike = false;
    p.outline = true;
    p.shadow = false;
    p.emboss = true;
    p.engrave = false;
    p.no_proof = true;
    p.hidden = false;
    p.rtl = true;
    p.cs = false;
    records.push_back(p);
  }
  {
    CharProps p;
    p.color = doc::TextColor::automatic();
    // Exact in the written unit: -1.5 points are -30 twips, and the size of 10.5 below is 21
    // half-points. The 1638 for size_cs is the highest size that is not cut.
    p.spacing = -1.5f;
    p.scale = 80;
    p.kern = 14;
    p.position = -3;
    p.size = 10.5f;
    p.size_cs = 1638;
    p.lang = "en-US";
    p.lang_bidi = "ar-EG";
    records.push_back(p);
  }
  {
    CharProps p;
    p.color = doc::TextColor::of(Rgb{0x1F, 0x4E, 0x79});
    p.underline = doc::Underline::Dotted;
    p.underline_color = Rgb{0xFF, 0, 0};
    // A width of 1.5 points is 12 eighths and so comes back without loss.
    p.border = doc::Border{doc::BorderStyle::DotDash, 1.5f, Rgb{0, 0x80, 0}, 4};
    p.shading = Rgb{0xFF, 0xFF, 0x00};
    p.vert_align = doc::VertAlign::Subscript;
    records.push_back(p);
  }
  // The bound is the number of highlight values and matches the name list in the test above.
  // Adding an enumerator means raising both.
  for (size_t i = 0; i < 17; ++i) {
    CharProps p;
    p.highlight = static_cast<doc::Highlight>(i);
    records.push_back(p);
  }
  for (size_t i = 0; i < 11; ++i) {
    CharProps p;
    p.underline = static_cast<doc::Underline>(i);
    records.push_back(p);
  }
  for (size_t i = 0; i < 9; ++i) {
    CharProps p;
    // Widths grow in quarter points, which are two eighths each, so they stay whole. The index
    // thus varies style and width together.
    p.border = doc::Border{static_cast<doc::BorderStyle>(i), 0.25f * static_cast<float>(i), std::nullopt, 0};
    records.push_back(p);
  }
  for (size_t i = 0; i < 3; ++i) {
    CharProps p;
    p.vert_align = static_cast<doc::VertAlign>(i);
    records.push_back(p);
  }
  {
    // Theme fonts, a second Latin face and the East Asian language.
    CharProps p;
    // Two different Latin faces, so w:ascii and w:hAnsi must be read back into separate fields
    // instead of being merged into one.
    p.font = "Minor Face";
    p.font_hansi = "Times New Roman";
    p.font_ea = "SimSun";
    p.font_theme = "minorHAnsi";
    p.font_hansi_theme = "majorHAnsi";
    p.font_ea_theme = "minorEastAsia";
    p.font_cs_theme = "majorBidi";
    p.lang = "en-US";
    p.lang_ea = "zh-CN";
    records.push_back(p);
  }
  // The comparison covers whole records, so a property invented by the reader fails it just as a
  // lost one does.
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(read_rpr(records[i]), records[i]) << "record " << i;
}

TEST(WriteRunProps, ThemeFontsAndEastAsianLanguage) {
  CharProps p;
  // With font_hansi set, the main face goes to w:ascii only. Faces and theme names are written
  // side by side, and neither replaces the other.
  p.font = "Arial";
  p.font_hansi = "Times";
  p.font_theme = "minorHAnsi";
  p.font_ea_theme = "minorEastAsia";
  p.font_cs_theme = "not a theme";  // never written: Word refuses unknown names
  p.lang_ea = "ja-JP";
  EXPECT_EQ(rpr_of(p), R"(<w:rFonts w:ascii="Arial" w:hAnsi="Times" w:asciiTheme="minorHAnsi" )"
                       R"(w:eastAsiaTheme="minorEastAsia"/><w:lang w:eastAsia="ja-JP"/>)");
  // A theme name is enough to produce w:rFonts without any face. The attribute is spelled
  // w:cstheme, in lower case, unlike w:asciiTheme.
  CharProps only_theme;
  only_theme.font_cs_theme = "minorBidi";
  EXPECT_EQ(rpr_of(only_theme), R"(<w:rFonts w:cstheme="minorBidi"/>)");
}

TEST(WritePropsRoundTrip, ParagraphRecordsReadBackEqual) {
  using Rule = doc::LineSpacing::Rule;
  std::vector<ParaProps> records;
  {
    // The paragraph switches alternate between on and off as in the run record, together with a
    // style, a level and an alignment.
    ParaProps p;
    p.style = "Heading2";
    p.keep_next = true;
    p.keep_lines = false;
    p.page_break_before = true;
    p.widow_control = false;
    p.suppress_line_numbers = true;
    p.suppress_hyphens = false;
    p.kinsoku = true;
    p.word_wrap = false;
    p.overflow_punct = true;
    p.top_line_punct = false;
    p.auto_space_de = true;
    p.auto_space_dn = false;
    p.bidi = true;
    p.snap_to_grid = false;
    p.contextual_spacing = true;
    p.mirror_indents = false;
    p.outline_level = 1;
    p.align = doc::Align::Center;
    records.push_back(p);
  }
  {
    ParaProps p;
    // The list id comes first and the level second; they are written in the opposite order, w:ilvl
    // before w:numId.
    p.numbering = doc::NumRef{12, 3};
    p.shading = Rgb{0xEE, 0xEE, 0xEE};
    doc::Borders b;
    b.top = doc::Border{doc::BorderStyle::Single, 0.5f, std::nullopt, 1};
    b.left = doc::Border{doc::BorderStyle::Double, 0.75f, Rgb{0x12, 0x34, 0x56}, 4};
    // Exactly at the limits, 12 points wide (96 eighths) and 31 points of space, so nothing may be
    // cut.
    b.bottom = doc::Border{doc::BorderStyle::Thick, 12, std::nullopt, 31};
    // An explicit border of style None must return as a set border and not as an absent side.
    b.right = doc::Border{doc::BorderStyle::None, 0, std::nullopt, 0};
    b.between = doc::Border{doc::BorderStyle::Wave, 1, std::nullopt, 0};
    p.borders = b;
    // The stops are deliberately out of order, with one negative, since the list must come back in
    // the same sequence. 216.5 points are 4330 twips, so the half survives.
    p.tabs = std::vector<doc::TabStop>{{36, doc::TabAlign::Left, doc::TabLeader::None},
                                       {216.5f, doc::TabAlign::Decimal, doc::TabLeader::Dot},
                                       {400, doc::TabAlign::Right, doc::TabLeader::Underscore},
                                       {-10, doc::TabAlign::Bar, doc::TabLeader::MiddleDot},
                                       {50, doc::TabAlign::Clear, doc::TabLeader::Hyphen},
                                       {60, doc::TabAlign::Center, doc::TabLeader::None}};
    records.push_back(p);
  }
  {
    ParaProps p;
    p.space_before = 12;
    p.space_after = 0;
    p.line_spacing = doc::LineSpacing{Rule::Multiple, 1.5f};
    // All three indents are given in points and in characters at once, and the two units must be
    // read back into separate fields. The negative first line travels as w:hanging, so the reader
    // has to restore its sign.
    p.indent_left = 36;
    p.indent_right = -9;
    p.indent_first = -18;
    p.indent_left_chars = 2;
    p.indent_right_chars = -1.5f;
    p.indent_first_chars = -2;
    p.align = doc::Align::Distribute;
    records.push_back(p);
  }
  {
    ParaProps p;
    p.line_spacing = doc::LineSpacing{Rule::Exactly, 14};
    p.indent_first = 24;
    p.indent_first_chars = 1.25f;
    p.align = doc::Align::Justify;
    // 9 is the highest outline level the writer leaves unchanged.
    p.outline_level = 9;
    records.push_back(p);
  }
  {
    ParaProps p;
    // Half a point is 10 twips, a small height that the "at least" rule keeps as it is.
    p.line_spacing = doc::LineSpacing{Rule::AtLeast, 0.5f};
    p.align = doc::Align::Right;
    records.push_back(p);
  }
  {
    // Automatic and line-unit spacing, and a text frame.
    ParaProps p;
    // The points are kept next to the automatic flag, and the explicit false for the space after
    // must not turn into unset.
    p.space_before = 14;
    p.space_before_auto = true;
    p.space_after_auto = false;
    p.space_before_lines = 0.5f;
    p.space_after_lines = 1;
    // Fills the frame with names the format accepts, because an unknown one would be left out by
    // the writer and the record would not come back equal.
    doc::TextFrame f;
    f.width = 144;
    f.height = 72;
    f.height_rule = "atLeast";
    f.h_space = 9;
    f.v_space = 0;
    f.wrap = "notBeside";
    f.h_anchor = "page";
    f.v_anchor = "text";
    f.x = 36;
    // A vertical offset may be negative and must keep its sign.
    f.y = -12;
    f.x_align = "center";
    f.y_align = "inline";
    f.anchor_lock = false;
    p.frame = Box<doc::TextFrame>(f);
    records.push_back(p);
  }
  for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(read_ppr(records[i], false), records[i]) << "record " << i;
  // Tested apart from the list because a drop cap is written only with the flag on. Its kind stays
  // at the default, which must also be what the reader returns.
  ParaProps drop;
  drop.drop_cap = 4;
  EXPECT_EQ(read_ppr(drop, true), drop);
}

}  // namespace
}  // namespace brivel::docx
