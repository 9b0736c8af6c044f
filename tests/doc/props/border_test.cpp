/*
 * Checks a single border line and the set of six optional sides built from it: reading a style
 * name, deciding whether a set shows anything, equality, and debug text. Style names and
 * visibility are checked from tables, and each failure message carries the row's input or
 * description. Equality follows float rules, so the two zeros match and a NaN matches nothing, not
 * even itself. Debug text is the stricter view, since it keeps the sign of a zero that equality
 * ignores.
 */
#include "doc/props/border.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <limits>
#include <string>

#include "doc/core/debug_text.h"

namespace brivel::doc {
namespace {

using test_floats::NaN;

TEST(BorderStyleFromOoxml, MapsNamesExactlyAndFallsBackToSingle) {
  struct Case {
    std::string input;
    BorderStyle expected;
  };
  // The match is on the exact string: "Double" and " nil" miss on case and on a leading space. A
  // miss gives Single, not None, so an unknown name still yields a line. Several names share a
  // style, as dotDash and dotDotDash do, so the original name cannot be recovered from the enum.
  const Case cases[] = {
      {"nil", BorderStyle::None},
      {"none", BorderStyle::None},
      {"single", BorderStyle::Single},
      {"double", BorderStyle::Double},
      {"dotted", BorderStyle::Dotted},
      {"dashed", BorderStyle::Dashed},
      {"dashSmallGap", BorderStyle::Dashed},
      {"thick", BorderStyle::Thick},
      {"triple", BorderStyle::Triple},
      {"dotDash", BorderStyle::DotDash},
      {"dotDotDash", BorderStyle::DotDash},
      {"wave", BorderStyle::Wave},
      {"doubleWave", BorderStyle::Wave},
      {"Double", BorderStyle::Single},
      {"", BorderStyle::Single},
      {" nil", BorderStyle::Single},
      {"thinThickSmallGap", BorderStyle::Single},
      {"threeDEmboss", BorderStyle::Single},
      {"apples", BorderStyle::Single},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(border_style_from_ooxml(c.input), c.expected) << "input: [" << c.input << "]";
  }
  // The name table is indexed by the enum's number, so its order has to follow the order of
  // BorderStyle.
  EXPECT_EQ(BORDER_STYLE_NAMES[static_cast<size_t>(BorderStyle::DotDash)], "dotDash");
}

TEST(BordersAnyVisible, NeedsSetSideWithStyleAndPositiveWidth) {
  struct Case {
    const char* what;
    Borders borders;
    bool expected;
  };
  Border single_quarter{BorderStyle::Single, 0.25f, std::nullopt, 0};
  // Initialisers run style, width, colour, space. Colour and space have no say in visibility: the
  // red line with style None and the zero-width line with space 4 both stay invisible.
  const Case cases[] = {
      {"default set", Borders{}, false},
      {"style none, width 2", Borders{.top = Border{BorderStyle::None, 2, Rgb{255, 0, 0}, 0}}, false},
      {"single, width 0", Borders{.left = Border{BorderStyle::Single, 0, std::nullopt, 4}}, false},
      {"single, width -0", Borders{.left = Border{BorderStyle::Single, -0.0f, std::nullopt, 0}}, false},
      {"single, negative width", Borders{.bottom = Border{BorderStyle::Single, -1, std::nullopt, 0}}, false},
      {"single, NaN width", Borders{.right = Border{BorderStyle::Single, NaN, std::nullopt, 0}}, false},
      {"single, 0.25 on top", Borders{.top = single_quarter}, true},
      {"single, 0.25 only inside_v", Borders{.inside_v = single_quarter}, true},
      {"single, 0.25 only between", Borders{.between = single_quarter}, true},
      {"one invisible, one visible",
       Borders{.top = Border{BorderStyle::None, 3, std::nullopt, 0},
               .right = Border{BorderStyle::Wave, 1, std::nullopt, 0}},
       true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.borders.any_visible(), c.expected) << c.what;
  }
}

TEST(BorderEquality, ComparesFloatsAsNumbersAndColourPresence) {
  Border base{BorderStyle::Single, 1, Rgb{0, 0, 0}, 2};
  Border zero{BorderStyle::Single, 0, std::nullopt, 0};
  Border minus_zero{BorderStyle::Single, -0.0f, std::nullopt, -0.0f};
  EXPECT_EQ(zero, minus_zero);

  // One NaN in either float is enough to make a border unequal to itself, so equality cannot serve
  // as an identity check for such values.
  Border nan = base;
  nan.width = NaN;
  EXPECT_NE(nan, nan);
  nan = base;
  nan.space = NaN;
  EXPECT_NE(nan, nan);

  Border no_color = base;
  no_color.color.reset();
  EXPECT_NE(base, no_color);  // absent colour is not black
  Border other_style = base;
  other_style.style = BorderStyle::Double;
  EXPECT_NE(base, other_style);
  EXPECT_EQ(base, Border(base));

  EXPECT_EQ(Border{}, (Border{BorderStyle::None, 0, std::nullopt, 0}));
}

TEST(BordersEquality, ComparesEachOfTheSixSides) {
  Border line{BorderStyle::Single, 1, std::nullopt, 0};
  EXPECT_EQ(Borders{}, Borders{});
  EXPECT_NE(Borders{}, Borders{.inside_v = line});
  // The same line on another side is a different set.
  EXPECT_NE(Borders{.top = line}, Borders{.bottom = line});
  EXPECT_EQ((Borders{.top = line, .between = line}), (Borders{.top = line, .between = line}));
  Border nan_line = line;
  nan_line.width = NaN;
  // The NaN rule carries through the optional side up to the whole set.
  Borders with_nan{.left = nan_line};
  EXPECT_NE(with_nan, with_nan);
}

TEST(BorderDebugText, ListsEveryField) {
  EXPECT_EQ(debug_text(Border{BorderStyle::DotDash, 0.5f, Rgb{255, 0, 0}, 1.5f}),
            "Border { style: DotDash, width: 0.5, color: Rgb(255, 0, 0), space: 1.5 }");
  EXPECT_EQ(debug_text(Borders{.inside_v = Border{}}),
            "Borders { top: unset, left: unset, bottom: unset, right: unset, between: unset, "
            "inside_v: Border { style: None, width: 0.0, color: unset, space: 0.0 } }");
  // These two borders compare equal, yet their texts must differ.
  EXPECT_NE(debug_text(Border{BorderStyle::Single, 0, std::nullopt, 0}),
            debug_text(Border{BorderStyle::Single, -0.0f, std::nullopt, 0}));
}

}  // namespace
}  // namespace brivel::doc
