/*
 * Exercises the character property record: equality, copying, overlaying one record on another,
 * subtracting one from another, splitting, unlinking, the emptiness check and the debug text. Its
 * fields can each be unset, and much of the testing turns on telling unset from a set value such
 * as false, 0 or an empty string. Small helpers build the inputs, up to whole records that carry a
 * chain of earlier properties. The overlay and minus tables run edits on fresh records, apply the
 * operation and compare the result with a record built by a further edit. No state passes from one
 * test to another.
 */
#include "doc/props/char_props.h"

#include <gtest/gtest.h>

#include "float_values.h"
#include "support/equality.h"

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doc/core/debug_text.h"

namespace brivel::doc {
namespace {

using test_floats::NaN;

// Effects with the named parts ("fill", "shadow", "glow"); each value text
// stands for a distinct value of its part.
TextEffects effects(std::initializer_list<std::pair<std::string_view, std::string_view>> parts) {
  TextEffects fx;
  for (auto [part, value] : parts) {
    // The sum is cut to eight bits, so it wraps: "solid" gives 5 * 40 + 100 = 300, stored as 44,
    // while "F" gives 40 + 70 = 110 and "F2" gives 80 + 50 = 130. Texts of equal length that end
    // in the same character share a tone, so a case that needs two different values must pick
    // texts whose tones differ.
    const auto tone = static_cast<uint8_t>(value.size() * 40 + static_cast<uint8_t>(value.back()));
    // Each part puts the tone in its own colour channel. A part name that matches none of the
    // three is ignored without a failure, so a misspelt name yields effects that lack the part.
    if (part == "fill") fx.fill = TextFill::solid(Rgb{tone, 0, 0});
    if (part == "shadow") fx.shadow = Shadow{.color = Rgb{0, tone, 0}};
    if (part == "glow") fx.glow = Glow{.color = Rgb{0, 0, tone}};
  }
  return fx;
}

// Takes the earlier properties by value and moves them into the box, so a caller's record stays as
// it was and can be used again.
PropChange<CharProps> char_change(uint32_t rev, CharProps old) {
  return PropChange<CharProps>{rev, Box<CharProps>(std::move(old))};
}

// Every field set, each to a value that differs from its default.
CharProps char_full() {
  // The booleans mix true and false on purpose of the checks: a false that was set must survive
  // wherever an unset field would be dropped. No value is NaN, because a record holding one would
  // not equal itself and could not serve as an expected result.
  CharProps p;
  p.style = "Emphasis";
  p.font = "Arial";
  p.size = 11;
  p.bold = true;
  p.italic = false;
  p.underline = Underline::DotDash;
  p.underline_color = Rgb{1, 2, 3};
  p.strike = true;
  p.double_strike = false;
  p.color = TextColor::of(Rgb{4, 5, 6});
  p.highlight = Highlight::Yellow;
  p.shading = Rgb{7, 8, 9};
  p.border = Border{BorderStyle::Double, 0.5f, Rgb{10, 11, 12}, 1};
  p.vert_align = VertAlign::Superscript;
  p.caps = true;
  p.small_caps = false;
  p.hidden = true;
  p.spacing = -0.5f;
  p.scale = 90;
  p.position = 3;
  p.kern = 14;
  p.outline = true;
  p.shadow = false;
  p.emboss = true;
  p.engrave = false;
  p.text_effects = effects({{"fill", "solid"}});
  p.lang = "en-GB";
  p.no_proof = true;
  p.rtl = false;
  p.cs = true;
  p.font_cs = "Arial Unicode";
  p.font_ea = "MS Mincho";
  p.size_cs = 12;
  p.bold_cs = true;
  p.italic_cs = false;
  p.lang_bidi = "ar-SA";
  p.link = "https://example.com";
  p.ins = 3;
  p.del = 4;
  // The earlier record has a font and nothing else, and its revision is 5. The debug text test
  // looks for exactly this, and two of its edits, revision 6 and an old size of 1, count on
  // differing from it.
  CharProps old;
  old.font = "Times";
  p.fmt_change = char_change(5, old);
  return p;
}

// A record with a two-level chain of earlier properties.
CharProps chained() {
  // Built from the inside out, because each record is copied into the change that holds it. The
  // result is bold with revision 2, whose old record has the font "Times" and revision 1, whose
  // old record has size 9. Later edits to first or second would not reach p.
  CharProps second;
  second.size = 9;
  CharProps first;
  first.font = "Times";
  first.fmt_change = char_change(1, second);
  CharProps p;
  p.bold = true;
  p.text_effects = effects({{"glow", "soft"}});
  p.fmt_change = char_change(2, first);
  return p;
}

using Edit = std::function<void(CharProps&)>;

// The expected text pins the spelling and the order of the fields as well as their unset state. A
// new, renamed or moved field therefore needs a change here, and the count in the test name goes
// with it.
TEST(CharPropsRecord, DefaultIsEmptyAndRendersFortySixUnsetFields) {
  CharProps p;
  EXPECT_EQ(p, CharProps{});
  EXPECT_TRUE(p.is_empty());
  EXPECT_EQ(debug_text(p),
            "CharProps { style: unset, font: unset, size: unset, bold: unset, italic: unset, underline: unset, "
            "underlineColor: unset, strike: unset, doubleStrike: unset, color: unset, highlight: unset, "
            "shading: unset, border: unset, vertAlign: unset, caps: unset, smallCaps: unset, hidden: unset, "
            "spacing: unset, scale: unset, position: unset, kern: unset, outline: unset, shadow: unset, "
            "emboss: unset, engrave: unset, textEffects: unset, lang: unset, noProof: unset, rtl: unset, "
            "cs: unset, fontCs: unset, fontEa: unset, sizeCs: unset, boldCs: unset, italicCs: unset, "
            "langBidi: unset, link: unset, ins: unset, del: unset, fmtChange: unset, fontHansi: unset, "
            "fontTheme: unset, fontHansiTheme: unset, fontEaTheme: unset, fontCsTheme: unset, langEa: unset }");
}

TEST(CharPropsRecord, EqualityTellsUnsetFromEveryValueAndReachesEveryField) {
  // Each row holds a label, an edit for either side and whether the two sides should be equal.
  // Floats compare by value, so 0 equals -0 and NaN differs from NaN. The negative zero has to be
  // written -0.0f, since an integer -0 is plain 0 and would test nothing.
  const test::EqualityCase<CharProps> cases[] = {
      {"bold unset / false", [](CharProps&) {}, [](CharProps& p) { p.bold = false; }, false},
      {"style unset / empty", [](CharProps&) {}, [](CharProps& p) { p.style = ""; }, false},
      {"size unset / 0", [](CharProps&) {}, [](CharProps& p) { p.size = 0; }, false},
      {"size 0 / -0", [](CharProps& p) { p.size = 0; }, [](CharProps& p) { p.size = -0.0f; }, true},
      {"size NaN / NaN", [](CharProps& p) { p.size = NaN; }, [](CharProps& p) { p.size = NaN; }, false},
      {"font case", [](CharProps& p) { p.font = "arial"; }, [](CharProps& p) { p.font = "Arial"; }, false},
      {"color auto / black", [](CharProps& p) { p.color = TextColor::automatic(); },
       [](CharProps& p) {
         p.color = TextColor::of(Rgb{0, 0, 0});
       },
       false},
      {"only link", [](CharProps&) {}, [](CharProps& p) { p.link = "#top"; }, false},
      {"only ins", [](CharProps& p) { p.ins = 1; }, [](CharProps& p) { p.ins = 2; }, false},
      {"only del", [](CharProps&) {}, [](CharProps& p) { p.del = 0; }, false},
      {"fmt_change rev", [](CharProps& p) { p.fmt_change = char_change(1, {}); },
       [](CharProps& p) { p.fmt_change = char_change(2, {}); }, false},
      {"fmt_change absent / present", [](CharProps&) {}, [](CharProps& p) { p.fmt_change = char_change(0, {}); }, false},
      {"second-level fmt_change",
       [](CharProps& p) {
         // Both sides agree on revisions 1 and 7 and differ in one bold flag two levels down, so a
         // comparison that stopped at the first earlier record would wrongly call them equal.
         CharProps old;
         old.fmt_change = char_change(7, {});
         p.fmt_change = char_change(1, old);
       },
       [](CharProps& p) {
         CharProps inner;
         inner.bold = true;
         CharProps old;
         old.fmt_change = char_change(7, inner);
         p.fmt_change = char_change(1, old);
       },
       false},
      {"empty text effects / absent", [](CharProps&) {}, [](CharProps& p) { p.text_effects = TextEffects::empty(); },
       false},
      {"border colour",
       [](CharProps& p) {
         // A border without a colour is not the same as one coloured black, although the rest of
         // the two borders matches.
         p.border = Border{BorderStyle::Single, 1, std::nullopt, 0};
       },
       [](CharProps& p) {
         p.border = Border{BorderStyle::Single, 1, Rgb{0, 0, 0}, 0};
       },
       false},
      {"border width 0 / -0",
       [](CharProps& p) {
         p.border = Border{BorderStyle::Single, 0, std::nullopt, 0};
       },
       [](CharProps& p) {
         p.border = Border{BorderStyle::Single, -0.0f, std::nullopt, 0};
       },
       true},
  };
  test::expect_equality_cases<CharProps>(char_full(), cases);

  // A record with a NaN size is unequal even to itself and to its own copy. Tests that expect a
  // NaN in a result must compare something else, as the minus test does with debug texts.
  CharProps nan;
  nan.size = NaN;
  CharProps copy = nan;
  EXPECT_NE(nan, nan);
  EXPECT_NE(nan, copy);
}

TEST(CharPropsRecord, CopyIsDeepToAnyDepth) {
  const CharProps source = chained();
  // This snapshot is made by the same copying that is under test. If copies shared their boxes,
  // the snapshot would change along with the source and still match it, which is why the literal
  // values are checked as well further down.
  const CharProps before = source;
  CharProps copy = source;
  EXPECT_EQ(copy, source);

  (*copy.text_effects)->overlay(effects({{"fill", "red"}}));
  // The edits go through the boxes at the first and the second level, so a copy that duplicated
  // just the outer record would let them show in the source.
  copy.fmt_change->old->font = "Courier";
  copy.fmt_change->old->fmt_change->old->size = 20;

  EXPECT_EQ(source, before);
  EXPECT_EQ(source.fmt_change->old->font, "Times");
  EXPECT_EQ(source.fmt_change->old->fmt_change->old->size, 9.0f);
  EXPECT_EQ(**source.text_effects, effects({{"glow", "soft"}}));
  // Confirms that the edits took hold in the copy; without a difference here the checks on the
  // source would prove nothing.
  EXPECT_NE(copy, source);
}

TEST(CharPropsOverlay, SetFieldsOfTheUpperRecordWin) {
  // Each edit starts from an empty record, so the expected column must spell out all the fields
  // that survive, those inherited from the lower record included.
  struct Case {
    const char* what;
    Edit lower;
    Edit upper;
    Edit expected;
  };
  const Case cases[] = {
      {"nothing set above", [](CharProps& p) { p = char_full(); }, [](CharProps&) {}, [](CharProps& p) { p = char_full(); }},
      {"everything set above onto nothing", [](CharProps&) {}, [](CharProps& p) { p = char_full(); },
       [](CharProps& p) { p = char_full(); }},
      {"bold false over true", [](CharProps& p) { p.bold = true; }, [](CharProps& p) { p.bold = false; },
       [](CharProps& p) { p.bold = false; }},
      {"auto colour over rgb",
       [](CharProps& p) {
         // The automatic colour is a set value, not an absence, so it replaces an RGB colour
         // beneath it.
         p.color = TextColor::of(Rgb{1, 1, 1});
       },
       [](CharProps& p) { p.color = TextColor::automatic(); }, [](CharProps& p) { p.color = TextColor::automatic(); }},
      {"empty font over a name", [](CharProps& p) { p.font = "Arial"; }, [](CharProps& p) { p.font = ""; },
       [](CharProps& p) { p.font = ""; }},
      {"link and revisions overwritten",
       [](CharProps& p) {
         p.link = "a";
         p.ins = 1;
         p.del = 2;
       },
       [](CharProps& p) {
         p.link = "b";
         p.ins = 3;
         p.del = 4;
       },
       [](CharProps& p) {
         p.link = "b";
         p.ins = 3;
         p.del = 4;
       }},
      {"link and revisions survive",
       [](CharProps& p) {
         // Overlaying does not clear what the upper record leaves unset: link, ins and del stay
         // and italic is added beside them.
         p.link = "a";
         p.ins = 1;
         p.del = 2;
       },
       [](CharProps& p) { p.italic = true; },
       [](CharProps& p) {
         p.link = "a";
         p.ins = 1;
         p.del = 2;
         p.italic = true;
       }},
      {"border replaced whole",
       [](CharProps& p) {
         // The border is one unit. The upper border has no colour, and the lower colour 1, 2, 3
         // must not show through in the result.
         p.border = Border{BorderStyle::Double, 2, Rgb{1, 2, 3}, 4};
       },
       [](CharProps& p) {
         p.border = Border{BorderStyle::Single, 1, std::nullopt, 0};
       },
       [](CharProps& p) {
         p.border = Border{BorderStyle::Single, 1, std::nullopt, 0};
       }},
      {"zero size over a size", [](CharProps& p) { p.size = 12; }, [](CharProps& p) { p.size = 0; },
       [](CharProps& p) { p.size = 0; }},
      {"fmt_change replaced", [](CharProps& p) { p.fmt_change = char_change(1, char_full()); },
       [](CharProps& p) { p.fmt_change = char_change(2, {}); }, [](CharProps& p) { p.fmt_change = char_change(2, {}); }},
      {"empty effects onto none", [](CharProps&) {}, [](CharProps& p) { p.text_effects = TextEffects::empty(); },
       [](CharProps& p) { p.text_effects = TextEffects::empty(); }},
      {"effects merged part by part",
       [](CharProps& p) {
         // Effects differ from the border in that they merge by part: fill and shadow come from
         // below, glow from above, and the result has all three.
         p.text_effects = effects({{"fill", "F"}, {"shadow", "S"}});
       },
       [](CharProps& p) {
         p.text_effects = effects({{"glow", "G"}});
       },
       [](CharProps& p) {
         p.text_effects = effects({{"fill", "F"}, {"shadow", "S"}, {"glow", "G"}});
       }},
      {"effects part replaced",
       [](CharProps& p) {
         // A part present on both sides is taken from above. Fill goes from tone 110 for "F" to
         // 130 for "F2", and glow stays since the upper effects do not mention it.
         p.text_effects = effects({{"fill", "F"}, {"glow", "G"}});
       },
       [](CharProps& p) {
         p.text_effects = effects({{"fill", "F2"}});
       },
       [](CharProps& p) {
         p.text_effects = effects({{"fill", "F2"}, {"glow", "G"}});
       }},
  };
  for (const auto& c : cases) {
    CharProps lower, upper, expected;
    c.lower(lower);
    c.upper(upper);
    c.expected(expected);
    // Kept to show that the overlay only reads its argument and does not move boxed effects or
    // changes out of it.
    const CharProps upper_before = upper;

    // The operation has two forms: overlay changes the record it is called on, overlaid returns
    // the result. The first runs on a copy, so that lower is still intact for the second.
    CharProps in_place = lower;
    in_place.overlay(upper);
    EXPECT_EQ(in_place, expected) << c.what << "\n" << debug_text(in_place);
    EXPECT_EQ(upper, upper_before) << c.what;
    EXPECT_EQ(lower.overlaid(upper), expected) << c.what;
    // Calls overlaid on a temporary as well, so the result must not depend on whether the record
    // is a named object or one about to be destroyed.
    EXPECT_EQ(CharProps(lower).overlaid(upper), expected) << c.what;
  }
}

// A theme font name belongs to its face. If the upper record names a face but no theme font for
// it, keeping the lower theme name would leave "Arial" paired with the theme of "Aptos". Setting
// font clears both font_theme and font_hansi_theme, while the East Asian theme stays.
TEST(CharPropsOverlay, AFaceWithoutItsThemeFontDropsTheOneBeneath) {
  CharProps lower;
  lower.font = "Aptos";
  lower.font_theme = "minorHAnsi";
  lower.font_hansi_theme = "minorHAnsi";
  lower.font_ea_theme = "minorEastAsia";
  CharProps upper;
  upper.font = "Arial";
  const CharProps out = lower.overlaid(upper);
  EXPECT_EQ(out.font, "Arial");
  EXPECT_EQ(out.font_theme, std::nullopt);
  EXPECT_EQ(out.font_hansi_theme, std::nullopt);
  EXPECT_EQ(out.font_ea_theme, "minorEastAsia");  // the East Asian face was not given
  // With a theme name given next to the face, the upper name is taken over instead of being
  // cleared.
  upper.font_theme = "majorHAnsi";
  EXPECT_EQ(lower.overlaid(upper).font_theme, "majorHAnsi");
}

// Effects that hold no part still count as a set field, so overlaying them onto an empty record
// makes it non-empty.
TEST(CharPropsOverlay, EmptyEffectsMakeRecordNonEmpty) {
  CharProps p;
  CharProps upper;
  upper.text_effects = TextEffects::empty();
  p.overlay(upper);
  ASSERT_TRUE(p.text_effects.has_value());
  EXPECT_FALSE(p.is_empty());
}

TEST(CharPropsOverlay, CopiedChangeIsIndependentOfTheUpperRecord) {
  CharProps upper = chained();
  CharProps p;
  // Gives the record a change of its own, revision 9, so the comparison after the overlay shows
  // that the whole chain was replaced and not merged.
  p.fmt_change = char_change(9, char_full());
  p.overlay(upper);
  EXPECT_EQ(p.fmt_change, upper.fmt_change);

  // Editing the upper record at both levels after the overlay would show in p if the two shared a
  // box; p must still read "Times" and 9.
  upper.fmt_change->old->font = "Changed";
  upper.fmt_change->old->fmt_change->old->size = 1;
  EXPECT_EQ(p.fmt_change->old->font, "Times");
  EXPECT_EQ(p.fmt_change->old->fmt_change->old->size, 9.0f);
}

// Subtraction keeps a field when it is set here and differs from the other record, and unsets it
// when the two are equal. A field unset here is never filled in from the other side.
TEST(CharPropsMinus, UnsetsFieldsEqualToTheOther) {
  struct Case {
    const char* what;
    Edit self;
    Edit other;
    Edit expected;
  };
  const Case cases[] = {
      {"equal copy leaves only the uncompared fields", [](CharProps& p) { p = char_full(); },
       [](CharProps& p) { p = char_full(); },
       [](CharProps& p) {
         // Three fields take no part in the comparison: font_ea, text_effects and fmt_change
         // remain although the other record holds the same values. A field added to that group, or
         // removed from it, changes this expectation.
         const CharProps f = char_full();
         p.font_ea = f.font_ea;
         p.text_effects = f.text_effects;
         p.fmt_change = f.fmt_change;
       }},
      {"NaN size kept", [](CharProps& p) { p.size = NaN; }, [](CharProps& p) { p.size = NaN; },
       [](CharProps& p) { p.size = NaN; }},
      {"0 and -0 size unset", [](CharProps& p) { p.size = 0; }, [](CharProps& p) { p.size = -0.0f; },
       [](CharProps&) {}},
      {"set here, unset there: kept", [](CharProps& p) { p.italic = true; }, [](CharProps&) {},
       [](CharProps& p) { p.italic = true; }},
      {"unset here, set there: stays unset", [](CharProps&) {}, [](CharProps& p) { p.bold = true; }, [](CharProps&) {}},
      {"different value kept", [](CharProps& p) { p.font = "Arial"; }, [](CharProps& p) { p.font = "arial"; },
       [](CharProps& p) { p.font = "Arial"; }},
      {"border differing only in colour presence kept",
       [](CharProps& p) {
         // Width, style and space match, yet the border stays whole because one side lacks a
         // colour. Subtraction does not break a border into its parts.
         p.border = Border{BorderStyle::Single, 1, Rgb{0, 0, 0}, 2};
       },
       [](CharProps& p) {
         p.border = Border{BorderStyle::Single, 1, std::nullopt, 2};
       },
       [](CharProps& p) {
         p.border = Border{BorderStyle::Single, 1, Rgb{0, 0, 0}, 2};
       }},
      {"equal border unset",
       [](CharProps& p) {
         p.border = Border{BorderStyle::Single, 1, Rgb{0, 0, 0}, 2};
       },
       [](CharProps& p) {
         p.border = Border{BorderStyle::Single, 1, Rgb{0, 0, 0}, 2};
       },
       [](CharProps&) {}},
      {"auto colour against auto", [](CharProps& p) { p.color = TextColor::automatic(); },
       [](CharProps& p) { p.color = TextColor::automatic(); }, [](CharProps&) {}},
      {"auto colour against black kept", [](CharProps& p) { p.color = TextColor::automatic(); },
       [](CharProps& p) {
         p.color = TextColor::of(Rgb{0, 0, 0});
       },
       [](CharProps& p) { p.color = TextColor::automatic(); }},
      {"font_ea kept beside an equal font_cs",
       [](CharProps& p) {
         // Equal font_cs is removed while equal font_ea stays, which separates the two similar
         // fields in one row.
         p.font_cs = "A";
         p.font_ea = "B";
       },
       [](CharProps& p) {
         p.font_cs = "A";
         p.font_ea = "B";
       },
       [](CharProps& p) { p.font_ea = "B"; }},
      {"revision ids and link compared",
       [](CharProps& p) {
         // Link and ins match and go; del is 2 against 3, so it remains with the value from this
         // record.
         p.link = "x";
         p.ins = 1;
         p.del = 2;
       },
       [](CharProps& p) {
         p.link = "x";
         p.ins = 1;
         p.del = 3;
       },
       [](CharProps& p) { p.del = 2; }},
  };
  for (const auto& c : cases) {
    CharProps self, other, expected;
    c.self(self);
    c.other(other);
    c.expected(expected);
    const CharProps other_before = other;
    CharProps result = self.minus(other);
    // NaN fields never compare equal, so compare the texts.
    EXPECT_EQ(debug_text(result), debug_text(expected)) << c.what;
    // Repeats the call on a temporary, which has to give the same text as the call on the named
    // record.
    EXPECT_EQ(debug_text(CharProps(self).minus(other)), debug_text(expected)) << c.what;
    EXPECT_EQ(debug_text(other), debug_text(other_before)) << c.what;
  }
}

// Splits a record into two halves with no field in common: cleared keeps link, ins, del and
// fmt_change, and formatting keeps the rest.
TEST(CharPropsSplit, FormattingAndClearedPartitionTheFields) {
  const CharProps f = char_full();
  CharProps formatting = f.formatting();
  CharProps cleared = f.cleared();

  CharProps expected_cleared;
  expected_cleared.link = f.link;
  expected_cleared.ins = f.ins;
  expected_cleared.del = f.del;
  expected_cleared.fmt_change = f.fmt_change;
  EXPECT_EQ(cleared, expected_cleared);

  // Starts from the full record and takes the four fields away, so a field that formatting lost by
  // mistake shows up as a difference.
  CharProps expected_formatting = f;
  expected_formatting.link.reset();
  expected_formatting.ins.reset();
  expected_formatting.del.reset();
  expected_formatting.fmt_change.reset();
  EXPECT_EQ(formatting, expected_formatting);
  EXPECT_TRUE(formatting.style && formatting.text_effects);

  // Together they give back the record.
  EXPECT_EQ(formatting.overlaid(cleared), f);
  // Taking the opposite half of either half leaves nothing, which proves that no field lands in
  // both.
  EXPECT_TRUE(cleared.formatting().is_empty());
  EXPECT_TRUE(formatting.cleared().is_empty());
}

TEST(CharPropsUnlinked, DropsLinkAndItsHyperlinkStyle) {
  struct Case {
    const char* what;
    std::optional<std::string> link;
    std::optional<std::string> style;
    std::optional<std::string> expected_style;
  };
  // The style is dropped on two conditions: a link is set, even an empty one, and the style is
  // exactly "Hyperlink" with that capital. A Hyperlink style without a link is left alone.
  const Case cases[] = {
      {"link and Hyperlink style", "https://x", "Hyperlink", std::nullopt},
      {"lower-case hyperlink style stays", "https://x", "hyperlink", "hyperlink"},
      {"other style stays", "#mark", "Strong", "Strong"},
      {"empty link still a link", "", "Hyperlink", std::nullopt},
      {"no link: Hyperlink style stays", std::nullopt, "Hyperlink", "Hyperlink"},
      {"no style", "https://x", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    CharProps p;
    // Bold and ins are set so that the comparison also shows that unrelated fields, a revision id
    // among them, are kept.
    p.bold = true;
    p.ins = 7;
    p.link = c.link;
    p.style = c.style;
    CharProps expected = p;
    expected.link.reset();
    expected.style = c.expected_style;
    EXPECT_EQ(p.unlinked(), expected) << c.what;
  }
}

TEST(CharPropsIsEmpty, AnySetFieldCounts) {
  struct Case {
    const char* what;
    Edit edit;
    bool empty;
  };
  // What counts is whether a field is set, not what it holds: 0, false, NaN, an empty link and a
  // change with an empty old record each make the record non-empty.
  const Case cases[] = {
      {"all unset", [](CharProps&) {}, true},
      {"only ins", [](CharProps& p) { p.ins = 0; }, false},
      {"no_proof false", [](CharProps& p) { p.no_proof = false; }, false},
      {"NaN size", [](CharProps& p) { p.size = NaN; }, false},
      {"empty text effects", [](CharProps& p) { p.text_effects = TextEffects::empty(); }, false},
      {"fmt_change with empty old", [](CharProps& p) { p.fmt_change = char_change(0, {}); }, false},
      {"empty link", [](CharProps& p) { p.link = ""; }, false},
  };
  for (const auto& c : cases) {
    CharProps p;
    c.edit(p);
    EXPECT_EQ(p.is_empty(), c.empty) << c.what;
  }
}

TEST(CharPropsDebugText, DiffersWheneverAnyFieldDiffers) {
  // Each edit is applied to a fresh full record, and the first must stay the unchanged one because
  // the last checks read its text by index 0. The next float after 11 is about 11.00000095, so
  // sizes need enough digits to differ. The font_ea value holds a quote followed by what looks
  // like another field, so quotes inside a value must not pass for the end of it.
  const std::vector<std::pair<const char*, Edit>> edits = {
      {"unchanged", [](CharProps&) {}},
      {"style empty", [](CharProps& p) { p.style = ""; }},
      {"style unset", [](CharProps& p) { p.style.reset(); }},
      {"size -0", [](CharProps& p) { p.size = -0.0f; }},
      {"size 0", [](CharProps& p) { p.size = 0; }},
      {"size NaN", [](CharProps& p) { p.size = NaN; }},
      {"size next float", [](CharProps& p) { p.size = std::nextafter(11.0f, 12.0f); }},
      {"color auto", [](CharProps& p) { p.color = TextColor::automatic(); }},
      {"color black",
       [](CharProps& p) {
         p.color = TextColor::of(Rgb{0, 0, 0});
       }},
      {"border colour unset", [](CharProps& p) { p.border->color.reset(); }},
      {"effects empty", [](CharProps& p) { p.text_effects = TextEffects::empty(); }},
      {"effects unset", [](CharProps& p) { p.text_effects.reset(); }},
      {"font_ea quote", [](CharProps& p) { p.font_ea = "MS\", lang_bidi: \"x"; }},
      {"deep old size", [](CharProps& p) { p.fmt_change->old->size = 1; }},
      {"old rev", [](CharProps& p) { p.fmt_change->rev = 6; }},
      {"deep second level", [](CharProps& p) { p.fmt_change->old->fmt_change = char_change(0, {}); }},
      {"link unset", [](CharProps& p) { p.link.reset(); }},
      {"del 40", [](CharProps& p) { p.del = 40; }},
  };
  std::vector<std::string> texts;
  for (const auto& [what, edit] : edits) {
    CharProps p = char_full();
    edit(p);
    std::string text = debug_text(p);
    EXPECT_EQ(text, debug_text(CharProps(p))) << what;  // a copy renders the same
    // Compares with the texts gathered so far, which covers each pair once: 18 edits give 153
    // comparisons. The text is added after the loop, or it would be compared with itself and fail.
    for (size_t i = 0; i < texts.size(); ++i) {
      EXPECT_NE(text, texts[i]) << what << " renders like " << edits[i].first;
    }
    texts.push_back(std::move(text));
  }
  // Distinct texts alone would not fix the format, so two nested parts are checked literally. The
  // border's space was set to the integer 1 and still renders as 1.0.
  EXPECT_NE(texts[0].find("border: Border { style: Double, width: 0.5, color: Rgb(10, 11, 12), space: 1.0 }"),
            std::string::npos);
  EXPECT_NE(texts[0].find("fmtChange: PropChange { rev: 5, old: CharProps { style: unset, font: \"Times\""),
            std::string::npos);
}

}  // namespace
}  // namespace brivel::doc
