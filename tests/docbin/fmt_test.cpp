// Property modifiers: the walk of a modifier list, and each character and
// paragraph modifier into the model's properties.
#include "docbin/fmt.h"
#include "docbin/sprm.h"

#include "doc_builder.h"
#include "doc/props/char_props.h"
#include "doc/props/para_props.h"

#include <gtest/gtest.h>

#include <functional>

namespace brivel::docbin {
namespace {

using namespace test;
using doc::CharProps;
using doc::ParaProps;

// Tests property modifiers in two stages. The walk of a packed list is checked by reading it
// through SprmCursor and comparing the op numbers it yields. The effect of a modifier is checked
// by handing one Sprm, built from an op and raw operand bytes, to fmt::apply_char or
// fmt::apply_para and looking at the returned property set. Properties are optional, so an unset
// one means the modifier left it alone, which differs from an explicit false, zero or None.
// Multi-byte ops and operands are written low byte first.
std::vector<uint16_t> ops_of(const Bytes& grpprl) {
  std::vector<uint16_t> out;
  SprmCursor cursor(grpprl);
  for (Sprm sprm; cursor.next(sprm);) out.push_back(sprm.op);
  return out;
}

TEST(DocbinSprm, ListWalkStopsAtAModifierCutShort) {
  struct Case {
    const char* what;
    Bytes grpprl;
    std::vector<uint16_t> ops;
  };
  // The top three bits of an op give its operand size: 0x0835 and 0x2403 take one byte, 0x4A43
  // two, 0x6870 four and 0xE60A three. 0xC615 carries a size byte before its data. 0xD608 has a
  // two-byte size that is one more than the bytes after it, so size 3 is followed by two bytes and
  // 0x0835 is then found. A cut modifier ends the walk, but those before it are kept.
  const std::vector<Case> cases = {
      {"sizes by spra", {0x35, 0x08, 1, 0x03, 0x24, 1, 0x43, 0x4A, 20, 0, 0x70, 0x68, 1, 2, 3, 4, 0x0A, 0xE6, 1, 2, 3},
       {0x0835, 0x2403, 0x4A43, 0x6870, 0xE60A}},
      {"operand cut short", {0x35, 0x08, 1, 0x43, 0x4A, 20}, {0x0835}},
      {"variable size", {0x15, 0xC6, 2, 9, 9, 0x35, 0x08, 1}, {0xC615, 0x0835}},
      {"variable size past the end", {0x35, 0x08, 1, 0x15, 0xC6, 5, 9, 9}, {0x0835}},
      {"variable size byte missing", {0x35, 0x08, 1, 0x15, 0xC6}, {0x0835}},
      {"table definition sized by a u16", {0x08, 0xD6, 3, 0, 9, 9, 0x35, 0x08, 1}, {0xD608, 0x0835}},
      {"table definition size missing", {0x08, 0xD6, 3}, {}},
      {"a lone byte", {0x35}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ops_of(c.grpprl), c.ops) << c.what;
}

// start holds what the properties were before the modifier, while base is what a relative toggle
// is measured against. Font operands index the two names here, so 0 and 1 are the valid numbers.
CharProps char_after(uint16_t op, Bytes operand, const CharProps& start = {}, const CharProps& base = {}) {
  static const std::vector<std::string> fonts = {"Times New Roman", "Arial"};
  CharProps props = start;
  fmt::apply_char(props, Sprm{op, operand}, base, fonts);
  return props;
}

TEST(DocbinModifiers, Toggles) {
  CharProps bold;
  bold.bold = true;
  struct Case {
    const char* what;
    uint8_t operand;
    CharProps base;
    std::optional<bool> expected;
  };
  // The start value is empty in these cases, so 0x80 with a bold base must give an unset result:
  // keeping does not copy from the base. 0x81 is the one operand here whose result depends on the
  // base, and an unset base counts as false. 0x7F shows that a nonzero value other than 1 also
  // switches on.
  for (const Case& c : {Case{"0 sets false", 0, bold, false}, Case{"1 sets true", 1, {}, true},
                        Case{"0x80 keeps", 0x80, bold, std::nullopt}, Case{"0x81 inverts a bold base", 0x81, bold, false},
                        Case{"0x81 over an unset base sets", 0x81, {}, true}, Case{"0x7F sets true", 0x7F, {}, true}}) {
    EXPECT_EQ(char_after(0x0835, {c.operand}, {}, c.base).bold, c.expected) << c.what;
  }
  // Each toggle sets its own field.
  using Field = std::optional<bool> CharProps::*;
  const std::vector<std::pair<uint16_t, Field>> toggles = {
      {0x0835, &CharProps::bold},       {0x0836, &CharProps::italic}, {0x0837, &CharProps::strike},
      {0x083A, &CharProps::small_caps}, {0x083B, &CharProps::caps},   {0x083C, &CharProps::hidden},
  };
  // Comparing the whole property set, not just the one field, also catches a toggle that writes a
  // second property.
  for (const auto& [op, field] : toggles) {
    CharProps expected;
    expected.*field = true;
    EXPECT_EQ(char_after(op, {1}), expected) << op;
  }
  // Outline and shadow are not read.
  EXPECT_TRUE(char_after(0x0838, {1}).is_empty());
  EXPECT_TRUE(char_after(0x0839, {1}).is_empty());
}

TEST(DocbinModifiers, ColoursHighlightsUnderlines) {
  using doc::Highlight;
  using doc::Rgb;
  using doc::TextColor;
  using doc::Underline;
  // Colour numbers index a fixed palette: 0 is automatic, 1 to 16 are real colours, and 17 is out
  // of range and keeps the colour already there.
  EXPECT_EQ(char_after(0x2A42, {1}).color, TextColor::of(Rgb{0, 0, 0}));
  EXPECT_EQ(char_after(0x2A42, {0}).color, TextColor::automatic());
  EXPECT_EQ(char_after(0x2A42, {6}).color, TextColor::of(Rgb{255, 0, 0}));
  EXPECT_EQ(char_after(0x2A42, {16}).color, TextColor::of(Rgb{192, 192, 192}));
  CharProps red;
  red.color = TextColor::of(Rgb{255, 0, 0});
  EXPECT_EQ(char_after(0x2A42, {17}, red).color, red.color);
  // The direct colour is red, green, blue and a fourth byte that does not alter the result here.
  // An operand of two bytes instead of four sets nothing.
  EXPECT_EQ(char_after(0x6870, {0x12, 0x34, 0x56, 0xFF}).color, TextColor::of(Rgb{0x12, 0x34, 0x56}));
  EXPECT_FALSE(char_after(0x6870, {0x12, 0x34}).color);

  struct H {
    uint8_t index;
    std::optional<Highlight> expected;
  };
  // Index 0 sets an explicit None, which can override an inherited highlight, while 17 is past the
  // palette and leaves the property unset.
  for (const H& h : {H{0, Highlight::None}, H{1, Highlight::Black}, H{4, Highlight::BrightGreen}, H{7, Highlight::Yellow},
                     H{9, Highlight::DarkBlue}, H{14, Highlight::DarkYellow}, H{15, Highlight::Gray50},
                     H{16, Highlight::Gray25}, H{17, std::nullopt}}) {
    EXPECT_EQ(char_after(0x2A0C, {h.index}).highlight, h.expected) << int{h.index};
  }
  struct U {
    uint8_t code;
    Underline expected;
  };
  // Codes with no matching style in the model, such as 5, 15, 22, 28 and 43, become Single, so the
  // text stays underlined. Codes 20 and 24 to 26 share the styles of 4, 7, 9 and 10.
  for (const U& u : {U{0, Underline::None}, U{1, Underline::Single}, U{2, Underline::Words}, U{3, Underline::Double},
                     U{4, Underline::Dotted}, U{5, Underline::Single}, U{6, Underline::Thick}, U{7, Underline::Dash},
                     U{9, Underline::DotDash}, U{10, Underline::DotDotDash}, U{11, Underline::Wave},
                     U{15, Underline::Single}, U{20, Underline::Dotted}, U{22, Underline::Single},
                     U{23, Underline::Thick}, U{24, Underline::Dash}, U{25, Underline::DotDash},
                     U{26, Underline::DotDotDash}, U{27, Underline::DoubleWave}, U{28, Underline::Single},
                     U{43, Underline::Single}}) {
    EXPECT_EQ(char_after(0x2A3E, {u.code}).underline, u.expected) << int{u.code};
  }
}

TEST(DocbinModifiers, SizesPositionsFonts) {
  struct S {
    uint16_t half_points;
    float points;
  };
  // Sizes are halved and then held between 1 and 1638 points: 1 gives 0.5 and is raised to 1, 25
  // gives 12.5, and 4000 gives 2000 and is cut to 1638.
  for (const S& s : {S{0, 1.0f}, S{1, 1.0f}, S{24, 12.0f}, S{25, 12.5f}, S{3276, 1638.0f}, S{4000, 1638.0f}}) {
    Bytes operand;
    add16(operand, s.half_points);
    EXPECT_EQ(char_after(0x4A43, operand).size, s.points) << s.half_points;
  }
  // The operand is a signed 16-bit offset and its sign picks the side: 6 is raised, 0xFFFA is -6
  // and lowered, and 0 sets Baseline explicitly.
  EXPECT_EQ(char_after(0x4845, {6, 0}).vert_align, doc::VertAlign::Superscript);
  EXPECT_EQ(char_after(0x4845, {0xFA, 0xFF}).vert_align, doc::VertAlign::Subscript);
  EXPECT_EQ(char_after(0x4845, {0, 0}).vert_align, doc::VertAlign::Baseline);
  EXPECT_EQ(char_after(0x4A4F, {1, 0}).font, "Arial");
  CharProps courier;
  courier.font = "Courier";
  EXPECT_EQ(char_after(0x4A4F, {2, 0}, courier).font, "Courier");  // number equal to the list's length
  EXPECT_EQ(char_after(0x4A4F, {0xFF, 0xFF}, courier).font, "Courier");
}

// start is taken by value, so the modifier works on a copy and a caller can reuse its own
// properties for another check.
ParaProps para_after(uint16_t op, Bytes operand, ParaProps start = {}) {
  fmt::apply_para(start, Sprm{op, operand});
  return start;
}

TEST(DocbinModifiers, Paragraphs) {
  using doc::Align;
  using doc::LineSpacing;
  struct A {
    uint16_t op;
    uint8_t value;
    Align expected;
  };
  // Both alignment ops, 0x2403 and 0x2461, set the same property. An unknown value such as 9 falls
  // back to Left instead of leaving it unset.
  for (const A& a : {A{0x2403, 0, Align::Left}, A{0x2403, 1, Align::Center}, A{0x2403, 2, Align::Right},
                     A{0x2461, 3, Align::Justify}, A{0x2461, 4, Align::Distribute}, A{0x2461, 9, Align::Left}}) {
    EXPECT_EQ(para_after(a.op, {a.value}).align, a.expected) << a.op << " " << int{a.value};
  }
  // Flags set true and never false.
  ParaProps kept;
  kept.keep_lines = true;
  // A zero operand neither clears a flag that is set nor writes false to an unset one. Operands
  // 0x80 and 0x81, which are relative for character toggles, also leave paragraph flags unset,
  // whereas 2 counts as true.
  EXPECT_EQ(para_after(0x2405, {0}, kept).keep_lines, true);
  EXPECT_FALSE(para_after(0x2405, {0}).keep_lines);
  EXPECT_FALSE(para_after(0x2406, {0x80}).keep_next);
  EXPECT_FALSE(para_after(0x2407, {0x81}).page_break_before);
  EXPECT_EQ(para_after(0x2406, {1}).keep_next, true);
  EXPECT_EQ(para_after(0x2407, {2}).page_break_before, true);
  EXPECT_TRUE(para_after(0x2404, {1}).is_empty());

  // Outline levels: 0 to 8 as they are, 9 (and above) body text.
  for (const auto& [stored, level] : std::vector<std::pair<uint8_t, uint8_t>>{{0, 0}, {3, 3}, {8, 8}, {9, 9}, {12, 9}}) {
    EXPECT_EQ(para_after(0x2640, {stored}).outline_level, level) << int{stored};
  }

  // The cast keeps the two's complement bits, so negative distances reach the parser as they are
  // stored.
  auto twips = [](int16_t v) {
    Bytes b;
    add16(b, static_cast<uint16_t>(v));
    return b;
  };
  // Twentieths of a point become points, so 720 gives 36. Indents are held within 1000 points
  // either way: 30000 would be 1500. Left, right and first-line indents can each be set by two
  // different ops.
  EXPECT_EQ(para_after(0x845E, twips(30000)).indent_left, 1000.0f);
  EXPECT_EQ(para_after(0x840F, twips(-30000)).indent_left, -1000.0f);
  EXPECT_EQ(para_after(0x845D, twips(720)).indent_right, 36.0f);
  EXPECT_EQ(para_after(0x840E, twips(240)).indent_right, 12.0f);
  EXPECT_EQ(para_after(0x8460, twips(-360)).indent_first, -18.0f);
  EXPECT_EQ(para_after(0x8411, twips(360)).indent_first, 18.0f);
  // Spacing cannot go below zero, unlike indents. The largest stored value, 32767, passes through
  // as 1638.35 without meeting the 1000-point limit of indents.
  EXPECT_EQ(para_after(0xA413, twips(-100)).space_before, 0.0f);
  EXPECT_EQ(para_after(0xA413, twips(240)).space_before, 12.0f);
  EXPECT_EQ(para_after(0xA414, twips(32767)).space_after, 1638.35f);
  // These indents are in hundredths of a character, so 150 is 1.5, and negative values are kept.
  EXPECT_EQ(para_after(0x4456, twips(150)).indent_left_chars, 1.5f);
  EXPECT_EQ(para_after(0x4455, twips(-200)).indent_right_chars, -2.0f);
  EXPECT_EQ(para_after(0x4457, twips(100)).indent_first_chars, 1.0f);

  auto line = [](int16_t dya, int16_t mult) {
    Bytes b;
    add16(b, static_cast<uint16_t>(dya));
    add16(b, static_cast<uint16_t>(mult));
    return b;
  };
  // With a second word of 1 the first counts 240ths of a line: 360 / 240 = 1.5. The sign is
  // dropped, and 1 / 240 is raised to the minimum of 0.06.
  EXPECT_EQ(para_after(0x6412, line(360, 1)).line_spacing, (LineSpacing{LineSpacing::Rule::Multiple, 1.5f}));
  EXPECT_EQ(para_after(0x6412, line(-480, 1)).line_spacing, (LineSpacing{LineSpacing::Rule::Multiple, 2.0f}));
  EXPECT_EQ(para_after(0x6412, line(1, 1)).line_spacing, (LineSpacing{LineSpacing::Rule::Multiple, 0.06f}));
  // With a second word of 0 the first is in twips, and its sign chooses the rule: positive is
  // AtLeast, negative is Exactly with the magnitude. Results stay between 0.7 and 1584 points, so
  // -1 (0.05) is raised and 32767 (1638.35) is cut.
  EXPECT_EQ(para_after(0x6412, line(360, 0)).line_spacing, (LineSpacing{LineSpacing::Rule::AtLeast, 18.0f}));
  EXPECT_EQ(para_after(0x6412, line(-240, 0)).line_spacing, (LineSpacing{LineSpacing::Rule::Exactly, 12.0f}));
  EXPECT_EQ(para_after(0x6412, line(-1, 0)).line_spacing, (LineSpacing{LineSpacing::Rule::Exactly, 0.7f}));
  EXPECT_EQ(para_after(0x6412, line(32767, 0)).line_spacing, (LineSpacing{LineSpacing::Rule::AtLeast, 1584.0f}));
  // A two-byte operand lacks the second word, which then reads as 0, so -240 means exactly 12
  // points. A single byte is too short to be used.
  EXPECT_EQ(para_after(0x6412, twips(-240)).line_spacing, (LineSpacing{LineSpacing::Rule::Exactly, 12.0f}));
  // Short operands change nothing.
  EXPECT_FALSE(para_after(0x845E, {1}).indent_left);
  EXPECT_FALSE(para_after(0x6412, {1}).line_spacing);
}

}  // namespace
}  // namespace brivel::docbin
