/*
 * Checks how WordprocessingML names map to underline and highlight values, and how those values,
 * together with vertical alignment, are named in JSON and in debug text. The three sets of names
 * differ, so a name from one set must not be looked up in another.
 */
#include <gtest/gtest.h>

#include <string>

#include "doc/core/debug_text.h"
#include "doc/props/highlight.h"
#include "doc/props/underline.h"
#include "doc/props/vert_align.h"

namespace brivel::doc {
namespace {

TEST(UnderlineFromOoxml, MapsEveryValueAndFallsBackToSingle) {
  struct Case {
    std::string input;
    Underline expected;
  };
  // Names must match exactly: a capital or a leading blank is enough to miss, and a miss gives
  // Single, so " none" draws a line where "none" does not. Several names share one result, such as
  // the four other dash forms that become Dash, so the original name cannot be recovered from the
  // value.
  const Case cases[] = {
      {"none", Underline::None},
      {"single", Underline::Single},
      {"words", Underline::Words},
      {"double", Underline::Double},
      {"thick", Underline::Thick},
      {"dotted", Underline::Dotted},
      {"dottedHeavy", Underline::Dotted},
      {"dash", Underline::Dash},
      {"dashedHeavy", Underline::Dash},
      {"dashLong", Underline::Dash},
      {"dashLongHeavy", Underline::Dash},
      {"thickDash", Underline::Dash},
      {"dotDash", Underline::DotDash},
      {"dashDotHeavy", Underline::DotDash},
      {"dotDotDash", Underline::DotDotDash},
      {"dashDotDotHeavy", Underline::DotDotDash},
      {"wave", Underline::Wave},
      {"wavyHeavy", Underline::Wave},
      {"wavyDouble", Underline::DoubleWave},
      // The JSON name is not a WordprocessingML value.
      {"doubleWave", Underline::Single},
      {"Single", Underline::Single},
      {"None", Underline::Single},
      {"", Underline::Single},
      {" none", Underline::Single},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(underline_from_ooxml(c.input), c.expected) << "input: [" << c.input << "]";
  }
}

TEST(HighlightFromOoxml, MapsWordprocessingValuesNotJsonNames) {
  struct Case {
    std::string input;
    Highlight expected;
  };
  // Unknown names give None here, unlike the underline's fallback. The greens are easy to swap:
  // "green" is BrightGreen, while "darkGreen" is Green. JSON names such as "gray25" are not
  // accepted.
  const Case cases[] = {
      {"none", Highlight::None},
      {"yellow", Highlight::Yellow},
      {"green", Highlight::BrightGreen},
      {"cyan", Highlight::Turquoise},
      {"magenta", Highlight::Pink},
      {"blue", Highlight::Blue},
      {"red", Highlight::Red},
      {"darkBlue", Highlight::DarkBlue},
      {"darkCyan", Highlight::Teal},
      {"darkGreen", Highlight::Green},
      {"darkMagenta", Highlight::Violet},
      {"darkRed", Highlight::DarkRed},
      {"darkYellow", Highlight::DarkYellow},
      {"darkGray", Highlight::Gray50},
      {"lightGray", Highlight::Gray25},
      {"black", Highlight::Black},
      {"white", Highlight::White},
      {"Yellow", Highlight::None},
      {"gray25", Highlight::None},
      {"brightGreen", Highlight::None},
      {"", Highlight::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(highlight_from_ooxml(c.input), c.expected) << "input: [" << c.input << "]";
  }
}

TEST(EnumNames, JsonNamesFollowDeclarationOrder) {
  // The arrays are indexed by the enumerator's number, so reordering an enum without its array
  // would give values the wrong JSON names.
  EXPECT_EQ(UNDERLINE_NAMES[static_cast<size_t>(Underline::DoubleWave)], "doubleWave");
  EXPECT_EQ(UNDERLINE_NAMES[static_cast<size_t>(Underline::DotDotDash)], "dotDotDash");
  EXPECT_EQ(HIGHLIGHT_NAMES[static_cast<size_t>(Highlight::Green)], "green");
  EXPECT_EQ(HIGHLIGHT_NAMES[static_cast<size_t>(Highlight::BrightGreen)], "brightGreen");
  EXPECT_EQ(HIGHLIGHT_NAMES[static_cast<size_t>(Highlight::Gray50)], "gray50");
  EXPECT_EQ(HIGHLIGHT_NAMES[static_cast<size_t>(Highlight::White)], "white");
  EXPECT_EQ(VERT_ALIGN_NAMES[static_cast<size_t>(VertAlign::Subscript)], "subscript");
}

TEST(EnumDebugText, ShowsVariantNames) {
  // Debug text uses the enumerator's spelling with a capital, where JSON has "dotDotDash".
  EXPECT_EQ(debug_text(Underline::DotDotDash), "DotDotDash");
  EXPECT_EQ(debug_text(Highlight::Gray25), "Gray25");
  EXPECT_EQ(debug_text(VertAlign::Superscript), "Superscript");
}

}  // namespace
}  // namespace brivel::doc
