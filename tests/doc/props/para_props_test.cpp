#include "doc/props/para_props.h"

#include <gtest/gtest.h>

#include "float_values.h"
#include "support/equality.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "doc/core/debug_text.h"

namespace brivel::doc {
namespace {

using test_floats::NaN;
using test_floats::INF;

PropChange<ParaProps> change(uint32_t rev, ParaProps old) {
  return PropChange<ParaProps>{rev, Box<ParaProps>(std::move(old))};
}

Box<NumChange> num_change(uint32_t rev, std::string original) {
  return Box<NumChange>(NumChange{rev, std::move(original)});
}

Border line(BorderStyle style = BorderStyle::Single) { return Border{style, 1, std::nullopt, 0}; }

// Every field set, each to a value that differs from its default.
ParaProps full() {
  ParaProps p;
  p.style = "Heading1";
  p.align = Align::Justify;
  p.indent_left = 36;
  p.indent_right = 18;
  p.indent_first = -18;
  p.indent_left_chars = 2;
  p.indent_right_chars = 1;
  p.indent_first_chars = -1.5f;
  p.space_before = 12;
  p.space_after = 6;
  p.line_spacing = LineSpacing{LineSpacing::Rule::AtLeast, 14};
  p.contextual_spacing = true;
  p.mirror_indents = false;
  p.keep_next = true;
  p.keep_lines = false;
  p.page_break_before = true;
  p.widow_control = false;
  p.outline_level = 2;
  p.numbering = NumRef{7, 1};
  p.tabs = std::vector<TabStop>{{72, TabAlign::Decimal, TabLeader::Dot}, {144, TabAlign::Clear, TabLeader::None}};
  p.shading = Rgb{1, 2, 3};
  p.borders = Borders{.top = line(), .bottom = line(BorderStyle::Double)};
  p.suppress_hyphens = true;
  p.suppress_line_numbers = false;
  p.bidi = true;
  p.drop_cap = 3;
  p.kinsoku = false;
  p.word_wrap = true;
  p.overflow_punct = false;
  p.top_line_punct = true;
  p.auto_space_de = false;
  p.auto_space_dn = true;
  p.num_change = num_change(4, "1.");
  ParaProps old;
  old.align = Align::Left;
  p.fmt_change = change(5, old);
  p.snap_to_grid = false;
  return p;
}

// full() without the two change records.
ParaProps full_formatting() {
  ParaProps p = full();
  p.num_change.reset();
  p.fmt_change.reset();
  return p;
}

// A record with a three-level chain of earlier properties.
ParaProps chained() {
  ParaProps third;
  third.space_after = 3;
  ParaProps second;
  second.tabs = std::vector<TabStop>{{10, TabAlign::Left, TabLeader::None}};
  second.fmt_change = change(1, third);
  ParaProps first;
  first.indent_left = 5;
  first.fmt_change = change(2, second);
  ParaProps p;
  p.keep_next = true;
  p.tabs = std::vector<TabStop>{{20, TabAlign::Right, TabLeader::Hyphen}};
  p.fmt_change = change(3, first);
  return p;
}

using Edit = std::function<void(ParaProps&)>;

TEST(ParaPropsRecord, DefaultIsEmptyAndRendersFortyUnsetFields) {
  ParaProps p;
  EXPECT_EQ(p, ParaProps{});
  EXPECT_EQ(p, ParaProps(p));
  EXPECT_TRUE(p.is_empty());
  EXPECT_EQ(debug_text(p),
            "ParaProps { style: unset, align: unset, indentLeft: unset, indentRight: unset, indentFirst: unset, "
            "indentLeftChars: unset, indentRightChars: unset, indentFirstChars: unset, spaceBefore: unset, "
            "spaceAfter: unset, lineSpacing: unset, contextualSpacing: unset, mirrorIndents: unset, "
            "keepNext: unset, keepLines: unset, pageBreakBefore: unset, widowControl: unset, "
            "outlineLevel: unset, numbering: unset, tabs: unset, shading: unset, borders: unset, "
            "suppressHyphens: unset, suppressLineNumbers: unset, bidi: unset, dropCap: unset, kinsoku: unset, "
            "wordWrap: unset, overflowPunct: unset, topLinePunct: unset, autoSpaceDE: unset, "
            "autoSpaceDN: unset, numChange: unset, fmtChange: unset, snapToGrid: unset, "
            "spaceBeforeAuto: unset, spaceAfterAuto: unset, spaceBeforeLines: unset, spaceAfterLines: unset, "
            "frame: unset, dropCapKind: unset }");
}

TEST(ParaPropsRecord, EqualityTellsUnsetFromEveryValueAndReachesEveryField) {
  const test::EqualityCase<ParaProps> cases[] = {
      {"indent_left 0 / -0", [](ParaProps& p) { p.indent_left = 0; }, [](ParaProps& p) { p.indent_left = -0.0f; },
       true},
      {"flag false / unset", [](ParaProps& p) { p.keep_lines = false; }, [](ParaProps& p) { p.keep_lines.reset(); },
       false},
      {"empty tabs / unset", [](ParaProps& p) { p.tabs = std::vector<TabStop>{}; },
       [](ParaProps& p) { p.tabs.reset(); }, false},
      {"tabs in another order",
       [](ParaProps& p) {
         p.tabs = std::vector<TabStop>{{1, TabAlign::Left, TabLeader::None}, {2, TabAlign::Left, TabLeader::None}};
       },
       [](ParaProps& p) {
         p.tabs = std::vector<TabStop>{{2, TabAlign::Left, TabLeader::None}, {1, TabAlign::Left, TabLeader::None}};
       },
       false},
      {"tab position 0 / -0",
       [](ParaProps& p) {
         p.tabs = std::vector<TabStop>{{0, TabAlign::Bar, TabLeader::Dot}};
       },
       [](ParaProps& p) {
         p.tabs = std::vector<TabStop>{{-0.0f, TabAlign::Bar, TabLeader::Dot}};
       },
       true},
      {"tab leader",
       [](ParaProps& p) {
         p.tabs = std::vector<TabStop>{{0, TabAlign::Bar, TabLeader::Dot}};
       },
       [](ParaProps& p) {
         p.tabs = std::vector<TabStop>{{0, TabAlign::Bar, TabLeader::MiddleDot}};
       },
       false},
      {"numbering {0,0} / unset",
       [](ParaProps& p) {
         p.numbering = NumRef{0, 0};
       },
       [](ParaProps& p) { p.numbering.reset(); }, false},
      {"numbering level",
       [](ParaProps& p) {
         p.numbering = NumRef{7, 1};
       },
       [](ParaProps& p) {
         p.numbering = NumRef{7, 2};
       },
       false},
      {"line spacing rule",
       [](ParaProps& p) {
         p.line_spacing = LineSpacing{LineSpacing::Rule::AtLeast, 14};
       },
       [](ParaProps& p) {
         p.line_spacing = LineSpacing{LineSpacing::Rule::Exactly, 14};
       },
       false},
      {"line spacing -0",
       [](ParaProps& p) {
         p.line_spacing = LineSpacing{LineSpacing::Rule::Exactly, 0};
       },
       [](ParaProps& p) {
         p.line_spacing = LineSpacing{LineSpacing::Rule::Exactly, -0.0f};
       },
       true},
      {"borders: empty set / unset", [](ParaProps& p) { p.borders = Borders{}; },
       [](ParaProps& p) { p.borders.reset(); }, false},
      {"borders side", [](ParaProps& p) { p.borders = Borders{.top = line()}; },
       [](ParaProps& p) { p.borders = Borders{.left = line()}; }, false},
      {"shading",
       [](ParaProps& p) {
         p.shading = Rgb{0, 0, 0};
       },
       [](ParaProps& p) {
         p.shading = Rgb{0, 0, 1};
       },
       false},
      {"num_change rev", [](ParaProps& p) { p.num_change = num_change(1, "a"); },
       [](ParaProps& p) { p.num_change = num_change(2, "a"); }, false},
      {"num_change original", [](ParaProps& p) { p.num_change = num_change(1, "a"); },
       [](ParaProps& p) { p.num_change = num_change(1, "A"); }, false},
      {"fmt_change rev only", [](ParaProps& p) { p.fmt_change = change(1, full_formatting()); },
       [](ParaProps& p) { p.fmt_change = change(2, full_formatting()); }, false},
      {"deep old", [](ParaProps& p) { p.fmt_change = chained().fmt_change; },
       [](ParaProps& p) {
         p.fmt_change = chained().fmt_change;
         p.fmt_change->old->fmt_change->old->fmt_change->old->space_after = 4;
       },
       false},
      {"last field", [](ParaProps& p) { p.snap_to_grid = true; }, [](ParaProps& p) { p.snap_to_grid = false; }, false},
  };
  test::expect_equality_cases<ParaProps>(full(), cases);

  ParaProps nan;
  nan.indent_left = NaN;
  EXPECT_NE(nan, ParaProps(nan));
  nan = ParaProps{};
  nan.space_before = NaN;
  EXPECT_NE(nan, nan);
}

TEST(ParaPropsRecord, DifferingOnlyInChangeRecordsDifferButTheirFormattingIsEqual) {
  ParaProps a = full();
  ParaProps b = full();
  b.fmt_change = change(5, full_formatting());
  EXPECT_NE(a, b);
  EXPECT_EQ(a.formatting(), b.formatting());
  b.num_change.reset();
  EXPECT_EQ(a.formatting(), b.formatting());
}

TEST(ParaPropsRecord, CopyIsDeepToAnyDepth) {
  const ParaProps source = chained();
  const ParaProps before = source;
  ParaProps copy = source;
  EXPECT_EQ(copy, source);

  (*copy.tabs)[0].pos = 99;
  copy.fmt_change->old->indent_left = 6;
  (*copy.fmt_change->old->fmt_change->old->tabs)[0].leader = TabLeader::Underscore;
  copy.fmt_change->old->fmt_change->old->fmt_change->old->space_after = 1;

  EXPECT_EQ(source, before);
  EXPECT_EQ((*source.tabs)[0].pos, 20.0f);
  EXPECT_EQ(source.fmt_change->old->fmt_change->old->fmt_change->old->space_after, 3.0f);
  EXPECT_NE(copy, source);
}

TEST(ChangeRecords, CompareRevThenContent) {
  PropChange<ParaProps> a = change(1, full_formatting());
  EXPECT_EQ(a, PropChange<ParaProps>(a));
  EXPECT_NE(a, change(2, full_formatting()));
  ParaProps with_nan;
  with_nan.indent_right = NaN;
  PropChange<ParaProps> nan = change(1, with_nan);
  EXPECT_NE(nan, PropChange<ParaProps>(nan));

  EXPECT_EQ((NumChange{1, "x"}), (NumChange{1, "x"}));
  EXPECT_NE((NumChange{1, "x"}), (NumChange{2, "x"}));
  EXPECT_NE((NumChange{1, "x"}), (NumChange{1, ""}));
}

TEST(ParaPropsOverlay, SetFieldsWinAndChangeRecordsStay) {
  struct Case {
    const char* what;
    Edit lower;
    Edit upper;
    Edit expected;
  };
  const auto tabs_a =
      std::vector<TabStop>{{36, TabAlign::Left, TabLeader::None}, {72, TabAlign::Right, TabLeader::Dot}};
  const Case cases[] = {
      {"nothing set above", [](ParaProps& p) { p = full(); }, [](ParaProps&) {}, [](ParaProps& p) { p = full(); }},
      {"everything set above onto nothing", [](ParaProps&) {}, [](ParaProps& p) { p = full(); },
       [](ParaProps& p) { p = full_formatting(); }},
      {"empty tab list empties", [&](ParaProps& p) { p.tabs = tabs_a; },
       [](ParaProps& p) { p.tabs = std::vector<TabStop>{}; }, [](ParaProps& p) { p.tabs = std::vector<TabStop>{}; }},
      {"unset tab list keeps", [&](ParaProps& p) { p.tabs = tabs_a; }, [](ParaProps& p) { p.bidi = true; },
       [&](ParaProps& p) {
         p.tabs = tabs_a;
         p.bidi = true;
       }},
      {"tab lists replaced, never merged", [&](ParaProps& p) { p.tabs = tabs_a; },
       [](ParaProps& p) {
         p.tabs = std::vector<TabStop>{{50, TabAlign::Center, TabLeader::None}};
       },
       [](ParaProps& p) {
         p.tabs = std::vector<TabStop>{{50, TabAlign::Center, TabLeader::None}};
       }},
      {"borders replaced whole", [](ParaProps& p) { p.borders = Borders{.top = line(), .bottom = line()}; },
       [](ParaProps& p) { p.borders = Borders{.left = line()}; },
       [](ParaProps& p) { p.borders = Borders{.left = line()}; }},
      {"numbering taken whole",
       [](ParaProps& p) {
         p.numbering = NumRef{7, 0};
       },
       [](ParaProps& p) {
         p.numbering = NumRef{7, 1};
       },
       [](ParaProps& p) {
         p.numbering = NumRef{7, 1};
       }},
      {"line spacing taken whole",
       [](ParaProps& p) {
         p.line_spacing = LineSpacing{LineSpacing::Rule::Exactly, 12};
       },
       [](ParaProps& p) {
         p.line_spacing = LineSpacing{LineSpacing::Rule::Multiple, 12};
       },
       [](ParaProps& p) {
         p.line_spacing = LineSpacing{LineSpacing::Rule::Multiple, 12};
       }},
      {"keep_next false over true", [](ParaProps& p) { p.keep_next = true; }, [](ParaProps& p) { p.keep_next = false; },
       [](ParaProps& p) { p.keep_next = false; }},
      {"empty style over a style", [](ParaProps& p) { p.style = "Title"; }, [](ParaProps& p) { p.style = ""; },
       [](ParaProps& p) { p.style = ""; }},
      {"both hold change records: this one's stay",
       [](ParaProps& p) {
         p.num_change = num_change(1, "a");
         p.fmt_change = change(1, {});
       },
       [](ParaProps& p) {
         p.num_change = num_change(2, "b");
         p.fmt_change = change(2, full_formatting());
       },
       [](ParaProps& p) {
         p.num_change = num_change(1, "a");
         p.fmt_change = change(1, {});
       }},
      {"only the other holds change records", [](ParaProps&) {},
       [](ParaProps& p) {
         p.num_change = num_change(2, "b");
         p.fmt_change = change(2, {});
       },
       [](ParaProps&) {}},
  };
  for (const auto& c : cases) {
    ParaProps lower, upper, expected;
    c.lower(lower);
    c.upper(upper);
    c.expected(expected);
    const ParaProps upper_before = upper;
    lower.overlay(upper);
    EXPECT_EQ(lower, expected) << c.what << "\n" << debug_text(lower);
    EXPECT_EQ(upper, upper_before) << c.what;
  }
}

TEST(ParaPropsOverlay, CopiedTabsAreIndependent) {
  ParaProps upper;
  upper.tabs = std::vector<TabStop>{{1, TabAlign::Left, TabLeader::None}};
  ParaProps p;
  p.overlay(upper);
  (*upper.tabs)[0].pos = 2;
  EXPECT_EQ((*p.tabs)[0].pos, 1.0f);
}

TEST(ParaPropsFormatting, DropsOnlyTheChangeRecords) {
  EXPECT_EQ(full().formatting(), full_formatting());
  ParaProps only_changes;
  only_changes.num_change = num_change(1, "1.");
  only_changes.fmt_change = change(1, full());
  EXPECT_TRUE(only_changes.formatting().is_empty());
  EXPECT_FALSE(only_changes.is_empty());
}

TEST(ParaPropsCancelCharIndents, SetsChosenCharacterIndentsToZero) {
  struct Case {
    const char* what;
    bool left, right, first;
    Edit before;
    Edit expected;
  };
  const Case cases[] = {
      {"no flags", false, false, false,
       [](ParaProps& p) {
         p.indent_left_chars = 2;
         p.indent_left = 10;
       },
       [](ParaProps& p) {
         p.indent_left_chars = 2;
         p.indent_left = 10;
       }},
      {"left on unset", true, false, false, [](ParaProps& p) { p.indent_left = 10; },
       [](ParaProps& p) {
         p.indent_left = 10;
         p.indent_left_chars = 0;
       }},
      {"first on 2", false, false, true,
       [](ParaProps& p) {
         p.indent_first_chars = 2;
         p.indent_first = -18;
       },
       [](ParaProps& p) {
         p.indent_first_chars = 0;
         p.indent_first = -18;
       }},
      {"right only", false, true, false,
       [](ParaProps& p) {
         p.indent_left_chars = 1;
         p.indent_right_chars = NaN;
       },
       [](ParaProps& p) {
         p.indent_left_chars = 1;
         p.indent_right_chars = 0;
       }},
      {"all three on nothing", true, true, true, [](ParaProps&) {},
       [](ParaProps& p) {
         p.indent_left_chars = 0;
         p.indent_right_chars = 0;
         p.indent_first_chars = 0;
       }},
  };
  for (const auto& c : cases) {
    ParaProps p, expected;
    c.before(p);
    c.expected(expected);
    p.cancel_char_indents(c.left, c.right, c.first);
    EXPECT_EQ(p, expected) << c.what;
    // An explicit zero, not an unset field.
    if (c.left) {
      EXPECT_FALSE(std::signbit(*p.indent_left_chars)) << c.what;
    }
  }
}

TEST(ParaPropsIsEmpty, AnySetFieldCounts) {
  struct Case {
    const char* what;
    Edit edit;
    bool empty;
  };
  const Case cases[] = {
      {"all unset", [](ParaProps&) {}, true},
      {"only fmt_change", [](ParaProps& p) { p.fmt_change = change(0, {}); }, false},
      {"only num_change", [](ParaProps& p) { p.num_change = num_change(0, ""); }, false},
      {"empty tab list", [](ParaProps& p) { p.tabs = std::vector<TabStop>{}; }, false},
      {"border set with no side", [](ParaProps& p) { p.borders = Borders{}; }, false},
      {"drop cap 0", [](ParaProps& p) { p.drop_cap = 0; }, false},
      {"NaN indent", [](ParaProps& p) { p.indent_first = NaN; }, false},
  };
  for (const auto& c : cases) {
    ParaProps p;
    c.edit(p);
    EXPECT_EQ(p.is_empty(), c.empty) << c.what;
  }
}

TEST(ParaPropsDebugText, UsesNestedFormsAndDiffersWheneverAnyFieldDiffers) {
  const std::string text = debug_text(full());
  for (const char* part : {
           "style: \"Heading1\", align: Justify, indentLeft: 36.0, ",
           "indentFirstChars: -1.5, ",
           "lineSpacing: AtLeast(14.0), ",
           "outlineLevel: 2, numbering: NumRef { num: 7, level: 1 }, ",
           "tabs: [TabStop { pos: 72.0, align: Decimal, leader: Dot }, TabStop { pos: 144.0, align: Clear, leader: "
           "None }], ",
           "shading: Rgb(1, 2, 3), borders: Borders { top: Border { style: Single, width: 1.0, color: unset, space: "
           "0.0 }, left: unset, ",
           "numChange: NumChange { rev: 4, original: \"1.\" }, ",
           "fmtChange: PropChange { rev: 5, old: ParaProps { style: unset, align: Left, ",
           "snapToGrid: false, spaceBeforeAuto: unset, ",
           "frame: unset, dropCapKind: unset }",
       }) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\nin: " << text;
  }

  const std::vector<std::pair<const char*, Edit>> edits = {
      {"unchanged", [](ParaProps&) {}},
      {"indent_left -0", [](ParaProps& p) { p.indent_left = -0.0f; }},
      {"indent_left 0", [](ParaProps& p) { p.indent_left = 0; }},
      {"space_after inf", [](ParaProps& p) { p.space_after = INF; }},
      {"space_after NaN", [](ParaProps& p) { p.space_after = NaN; }},
      {"space_after next float", [](ParaProps& p) { p.space_after = std::nextafter(6.0f, 7.0f); }},
      {"tabs empty", [](ParaProps& p) { p.tabs = std::vector<TabStop>{}; }},
      {"tabs unset", [](ParaProps& p) { p.tabs.reset(); }},
      {"tabs swapped", [](ParaProps& p) { std::swap((*p.tabs)[0], (*p.tabs)[1]); }},
      {"line spacing rule", [](ParaProps& p) { p.line_spacing->rule = LineSpacing::Rule::Exactly; }},
      {"borders empty", [](ParaProps& p) { p.borders = Borders{}; }},
      {"inside_v", [](ParaProps& p) { p.borders->inside_v = line(); }},
      {"num_change text", [](ParaProps& p) { p.num_change->get()->original = "1.\""; }},
      {"fmt_change rev", [](ParaProps& p) { p.fmt_change->rev = 6; }},
      {"deep old", [](ParaProps& p) { p.fmt_change->old->fmt_change = change(0, {}); }},
      {"outline level", [](ParaProps& p) { p.outline_level = 9; }},
      {"drop cap", [](ParaProps& p) { p.drop_cap = 2; }},
      {"auto_space_dn", [](ParaProps& p) { p.auto_space_dn.reset(); }},
      {"style quote", [](ParaProps& p) { p.style = "Heading1\", align: Justify"; }},
  };
  std::vector<std::string> texts;
  for (const auto& [what, edit] : edits) {
    ParaProps p = full();
    edit(p);
    std::string t = debug_text(p);
    EXPECT_EQ(t, debug_text(ParaProps(p))) << what;
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_NE(t, texts[i]) << what << " renders like " << edits[i].first;
    }
    texts.push_back(std::move(t));
  }
}

}  // namespace
}  // namespace brivel::doc
