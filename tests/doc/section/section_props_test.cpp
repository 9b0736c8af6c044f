// Section properties as records: the default page setup, the names read from
// WordprocessingML, equality and deep copies, note options resolved against
// the settings, and the column and grid geometry.
#include "doc/section/section_props.h"

#include <gtest/gtest.h>

#include "float_values.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "doc/document/document.h"
#include "json/codec.h"
#include "json/value.h"

namespace brivel::doc {
namespace {

using test_floats::NaN;
using test_floats::INF;

// The floats are compared exactly, which works because the defaults are whole points. With 612
// wide and 72 on each side, the text area is 468 by 648, and the column and grid tests further
// down derive their numbers from that.
TEST(SectionProps, DefaultIsTheNewDocumentsPageSetup) {
  const SectionProps s;
  EXPECT_EQ(s.start, SectionStart::NextPage);
  EXPECT_EQ(s.page_w, 612);
  EXPECT_EQ(s.page_h, 792);
  EXPECT_FALSE(s.landscape);
  EXPECT_EQ(s.margin_top, 72);
  EXPECT_EQ(s.margin_bottom, 72);
  EXPECT_EQ(s.margin_left, 72);
  EXPECT_EQ(s.margin_right, 72);
  EXPECT_EQ(s.header, 36);
  EXPECT_EQ(s.footer, 36);
  EXPECT_EQ(s.gutter, 0);
  EXPECT_EQ(s.columns.count, 1u);
  EXPECT_EQ(s.columns.space, 36);
  EXPECT_FALSE(s.columns.separator);
  EXPECT_TRUE(s.columns.widths.empty());
  EXPECT_EQ(s.headers, HeaderSet{});
  // These members are tested for presence, not for a nonzero value: a part index of 0 counts as
  // set, as the "header part" case of the equality test shows by assigning 0 to even.
  EXPECT_FALSE(s.headers.default_ || s.headers.first || s.headers.even);
  EXPECT_EQ(s.footers, HeaderSet{});
  EXPECT_FALSE(s.title_page);
  EXPECT_FALSE(s.page_num_start);
  EXPECT_EQ(s.page_num_format, NumFormat::Decimal);
  EXPECT_FALSE(s.line_numbers);
  EXPECT_EQ(s.valign, VAlign::Top);
  EXPECT_FALSE(s.page_borders);
  EXPECT_FALSE(s.rtl);
  EXPECT_EQ(s.text_direction, TextDirection::Horizontal);
  EXPECT_FALSE(s.fmt_change);
  EXPECT_FALSE(s.doc_grid);
  EXPECT_TRUE(s.footnote_pr.is_empty());
  EXPECT_TRUE(s.endnote_pr.is_empty());

  // A default section carries neither line numbering nor a grid, so the defaults of both records
  // are checked on objects of their own. They matter once one is switched on without further
  // values: a bare DocGrid{} has a pitch of 18.
  const LineNumbering ln;
  EXPECT_EQ(ln.count_by, 1u);
  EXPECT_EQ(ln.start, 1u);
  EXPECT_EQ(ln.distance, 0);
  EXPECT_EQ(ln.restart, LineNumberRestart::Page);
  const DocGrid g;
  EXPECT_EQ(g.type, DocGridType::Default);
  EXPECT_EQ(g.line_pitch, 18);
  EXPECT_EQ(g.char_space, 0);
}

TEST(SectionProps, NamesFromWordprocessingML) {
  EXPECT_EQ(note_pos_from_ooxml("docEnd"), NotePos::DocEnd);
  EXPECT_EQ(note_pos_from_ooxml("pageBottom"), NotePos::PageBottom);
  EXPECT_EQ(note_pos_from_ooxml("beneathText"), NotePos::BeneathText);
  EXPECT_EQ(note_pos_from_ooxml("sectEnd"), NotePos::SectEnd);
  // Matching is exact: a different capital, a space on either side or an empty string yields
  // nullopt rather than a nearest guess, so the caller can tell an unknown name from a real one.
  for (const char* no : {"PageBottom", " pageBottom", "pageBottom ", ""}) {
    EXPECT_EQ(note_pos_from_ooxml(no), std::nullopt) << '"' << no << '"';
  }

  EXPECT_EQ(note_restart_from_ooxml("continuous"), NoteRestart::Continuous);
  EXPECT_EQ(note_restart_from_ooxml("eachSect"), NoteRestart::EachSect);
  EXPECT_EQ(note_restart_from_ooxml("eachPage"), NoteRestart::EachPage);
  for (const char* no : {"eachSection", "EachSect", ""}) {
    EXPECT_EQ(note_restart_from_ooxml(no), std::nullopt) << '"' << no << '"';
  }
  // The view is nine characters long and includes the NUL, so it must not match the
  // eight-character name. A comparison that stopped at the NUL, as C string functions do, would
  // wrongly accept it.
  EXPECT_EQ(note_restart_from_ooxml(std::string_view("eachSect\0", 9)), std::nullopt);

  EXPECT_EQ(doc_grid_type_from_ooxml("default"), DocGridType::Default);
  EXPECT_EQ(doc_grid_type_from_ooxml("lines"), DocGridType::Lines);
  EXPECT_EQ(doc_grid_type_from_ooxml("linesAndChars"), DocGridType::LinesAndChars);
  EXPECT_EQ(doc_grid_type_from_ooxml("snapToChars"), DocGridType::SnapToChars);
  // "none" has no enumerator of its own here and is refused like any unknown name; it does not
  // turn into Default.
  for (const char* no : {"none", "Lines", "", "lines "}) {
    EXPECT_EQ(doc_grid_type_from_ooxml(no), std::nullopt) << '"' << no << '"';
  }
}

// Emptiness is about which members are set, not about their values. A start of 0 is a stored
// choice, and it later hides the start in the settings, so treating it as empty would change how
// notes are numbered.
TEST(SectionProps, NotePropsWithOnlyAZeroStartIsNotEmpty) {
  NoteProps p;
  EXPECT_TRUE(p.is_empty());
  p.num_start = 0;
  EXPECT_FALSE(p.is_empty());
}

// Builds a chain of three states: the result is landscape, its change record (rev 2) holds a state
// with a top page border, and that state's record (rev 1) holds the oldest one, with a 100-point
// column. Each level differs in a different member, so a copy or comparison that stops early shows
// up.
SectionProps with_two_earlier_states() {
  SectionProps oldest;
  oldest.columns.widths = {{100, 10}};
  SectionProps older;
  older.page_borders = Borders{};
  older.page_borders->top = Border{BorderStyle::Single, 1, std::nullopt, 0};
  // The chain is built from the inside out, because each Box takes the finished earlier state: a
  // change made to oldest after this line would not be part of the chain.
  older.fmt_change = PropChange<SectionProps>{1, Box<SectionProps>(oldest)};
  SectionProps s;
  s.landscape = true;
  s.fmt_change = PropChange<SectionProps>{2, Box<SectionProps>(older)};
  return s;
}

TEST(SectionProps, EqualityAndDeepCopies) {
  EXPECT_EQ(SectionProps{}, SectionProps{});
  SectionProps wider;
  wider.page_w = 612.5f;
  EXPECT_NE(wider, SectionProps{});

  SectionProps nan_gutter;
  // Equality follows float comparison, in which NaN differs from itself. A section holding NaN is
  // therefore unequal even to its own copy, so inequality alone doesn't prove that something was
  // edited.
  nan_gutter.gutter = NaN;
  const SectionProps nan_copy = nan_gutter;
  EXPECT_NE(nan_gutter, nan_copy);

  SectionProps negative_zero;
  // The opposite case: -0.0f and 0 have different bits but compare equal, so the comparison can't
  // be replaced by one of raw memory.
  negative_zero.gutter = -0.0f;
  EXPECT_EQ(negative_zero, SectionProps{});

  // Every kind of member takes part.
  struct Case {
    const char* what;
    // The lambdas capture nothing, so they convert to plain function pointers. Each one changes a
    // single member of a fresh section.
    void (*change)(SectionProps&);
  } cases[] = {
      {"column width",
       [](SectionProps& s) {
         s.columns.widths = {{100, 0}};
       }},
      {"header part", [](SectionProps& s) { s.headers.even = 0; }},
      {"footer part", [](SectionProps& s) { s.footers.first = 1; }},
      {"line numbers", [](SectionProps& s) { s.line_numbers = LineNumbering{}; }},
      {"page borders", [](SectionProps& s) { s.page_borders = Borders{}; }},
      {"grid", [](SectionProps& s) { s.doc_grid = DocGrid{}; }},
      {"grid pitch",
       [](SectionProps& s) {
         s.doc_grid = DocGrid{DocGridType::Default, 18.5f, 0};
       }},
      {"endnote options", [](SectionProps& s) { s.endnote_pr.num_restart = NoteRestart::EachPage; }},
      {"earlier state", [](SectionProps& s) { s.fmt_change = PropChange<SectionProps>{}; }},
  };
  for (const auto& c : cases) {
    SectionProps changed;
    c.change(changed);
    // The first check fails if equality ignores the member, the second if the copy constructor
    // drops it. A member added to the record needs a case in the table to be covered by both.
    EXPECT_NE(changed, SectionProps{}) << c.what;
    EXPECT_EQ(changed, SectionProps(changed)) << c.what;
  }

  // A copy owns its earlier states, to any depth.
  const SectionProps original = with_two_earlier_states();
  SectionProps copy = original;
  EXPECT_EQ(copy, original);
  // The write goes through two boxes to the oldest state. If a copy shared its boxes with the
  // source, the original's width would change from 100 to 99 as well.
  copy.fmt_change->old->fmt_change->old->columns.widths[0].first = 99;
  EXPECT_NE(copy, original);
  EXPECT_EQ(original.fmt_change->old->fmt_change->old->columns.widths[0].first, 100);
  SectionProps changed_rev = original;
  // Only the revision number deep in the chain changes here, while every property value stays the
  // same; that must still make the sections unequal.
  changed_rev.fmt_change->old->fmt_change->rev = 7;
  EXPECT_NE(changed_rev, original);
}

TEST(NoteOptions, ResolvedFromSectionAndSettings) {
  // With nothing set in the section or the settings, the two kinds of note already differ in place
  // and number format, which is why the kind is passed as an argument.
  const Document fresh;
  const SectionProps plain;
  EXPECT_EQ(fresh.note_options(plain, false),
            (NoteOptions{NotePos::PageBottom, NumFormat::Decimal, 1, NoteRestart::Continuous}));
  EXPECT_EQ(fresh.note_options(plain, true),
            (NoteOptions{NotePos::DocEnd, NumFormat::LowerRoman, 1, NoteRestart::Continuous}));

  // Each member is resolved on its own: the section's value comes first, then the settings' value,
  // then a default. The number format is the exception, as its fallback is the settings'
  // footnote_format or endnote_format. Limits apply after the choice: a section start of 0 beats
  // the settings' 9 and only then becomes 1. A place that doesn't suit the kind of note falls back
  // to that kind's default place.
  struct Case {
    const char* what;
    NoteProps section;
    NoteProps doc;
    bool endnotes;
    NoteOptions expected;
  } cases[] = {
      {"footnotes placed at the end of the document are at the page bottom",
       {NotePos::DocEnd, {}, {}, {}},
       {},
       false,
       {NotePos::PageBottom, NumFormat::Decimal, 1, NoteRestart::Continuous}},
      {"footnotes beneath the text stay",
       {NotePos::BeneathText, {}, {}, {}},
       {},
       false,
       {NotePos::BeneathText, NumFormat::Decimal, 1, NoteRestart::Continuous}},
      {"endnotes at the page bottom are at the document end",
       {},
       {NotePos::PageBottom, {}, {}, {}},
       true,
       {NotePos::DocEnd, NumFormat::LowerRoman, 1, NoteRestart::Continuous}},
      {"endnotes at the section end stay",
       {},
       {NotePos::SectEnd, {}, {}, {}},
       true,
       {NotePos::SectEnd, NumFormat::LowerRoman, 1, NoteRestart::Continuous}},
      {"the section's place wins",
       {NotePos::SectEnd, {}, {}, {}},
       {NotePos::DocEnd, {}, {}, {}},
       true,
       {NotePos::SectEnd, NumFormat::LowerRoman, 1, NoteRestart::Continuous}},
      {"start 0 becomes 1",
       {{}, {}, 0u, {}},
       {{}, {}, 9u, {}},
       false,
       {NotePos::PageBottom, NumFormat::Decimal, 1, NoteRestart::Continuous}},
      {"start above 32767 becomes 32767",
       {{}, {}, 40000u, {}},
       {},
       false,
       {NotePos::PageBottom, NumFormat::Decimal, 32767, NoteRestart::Continuous}},
      {"start from the settings",
       {},
       {{}, {}, 5u, {}},
       false,
       {NotePos::PageBottom, NumFormat::Decimal, 5, NoteRestart::Continuous}},
      {"the settings' note format, not their options' one",
       {},
       {{}, NumFormat::UpperRoman, {}, {}},
       false,
       {NotePos::PageBottom, NumFormat::Decimal, 1, NoteRestart::Continuous}},
      {"the section's format",
       {{}, NumFormat::Chicago, {}, {}},
       {{}, NumFormat::UpperRoman, {}, {}},
       true,
       {NotePos::DocEnd, NumFormat::Chicago, 1, NoteRestart::Continuous}},
      {"restart from the settings",
       {},
       {{}, {}, {}, NoteRestart::EachPage},
       false,
       {NotePos::PageBottom, NumFormat::Decimal, 1, NoteRestart::EachPage}},
      {"the section's restart wins",
       {{}, {}, {}, NoteRestart::EachSect},
       {{}, {}, {}, NoteRestart::EachPage},
       false,
       {NotePos::PageBottom, NumFormat::Decimal, 1, NoteRestart::EachSect}},
  };
  for (const auto& c : cases) {
    SectionProps section;
    Document d;
    Settings& s = d.settings;
    // Both formats are set explicitly so that the expected values don't lean on the defaults of
    // Settings. They are the source of Decimal and LowerRoman wherever the section names no
    // format.
    s.footnote_format = NumFormat::Decimal;
    s.endnote_format = NumFormat::LowerRoman;
    (c.endnotes ? section.endnote_pr : section.footnote_pr) = c.section;
    (c.endnotes ? s.endnote_pr : s.footnote_pr) = c.doc;
    // The other kind's options must play no part.
    (c.endnotes ? section.footnote_pr : section.endnote_pr) = {NotePos::BeneathText, NumFormat::Hex, 77u,
                                                               NoteRestart::EachPage};
    (c.endnotes ? s.footnote_pr : s.endnote_pr) = {NotePos::SectEnd, NumFormat::Hex, 88u, NoteRestart::EachSect};
    EXPECT_EQ(d.note_options(section, c.endnotes), c.expected) << c.what;
  }

  Document other_formats;
  // Confirms that the fallback format is really read from the settings: LowerRoman for endnotes is
  // only the initial value there, not a constant in the resolver.
  other_formats.settings.endnote_format = NumFormat::UpperLetter;
  EXPECT_EQ(other_formats.note_options(plain, true).num_fmt, NumFormat::UpperLetter);
}

TEST(NoteOptions, WrittenAsAValueWithAllFourKeys) {
  const Document fresh;
  const NoteOptions footnotes = fresh.note_options(fresh.last_section, false);
  // The keys come out in alphabetical order, not in the order of the struct's members, and the
  // enums are written with the same spelling that the WordprocessingML readers accept. The whole
  // string is compared, so a renamed, added or missing key fails.
  EXPECT_EQ(json::to_value(footnotes).to_compact(),
            R"({"numFmt":"decimal","numRestart":"continuous","numStart":1,"pos":"pageBottom"})");
  const NoteOptions other{NotePos::SectEnd, NumFormat::LowerRoman, 32767, NoteRestart::EachSect};
  EXPECT_EQ(json::to_value(other).to_compact(),
            R"({"numFmt":"lowerRoman","numRestart":"eachSect","numStart":32767,"pos":"sectEnd"})");
}

// ----------------------------------------------------------------- geometry

std::vector<ColumnBox> boxes(std::initializer_list<std::pair<float, float>> xs) {
  // Turns pairs of x and width into column boxes, so the tables below can list their expected
  // geometry briefly. x is measured from the left edge of the text area, not of the page.
  std::vector<ColumnBox> out;
  for (auto [x, w] : xs) out.push_back({x, w});
  return out;
}

TEST(ColumnBoxes, EqualAndExplicitColumns) {
  // Equal columns share what the spaces leave: for two columns (468 - 36) / 2 = 216, and the
  // second starts at 216 + 36 = 252. The boxes are listed in reading order, so in a right-to-left
  // section the first box is the rightmost one.
  struct Case {
    const char* what;
    void (*setup)(SectionProps&);
    std::vector<ColumnBox> expected;
  } cases[] = {
      {"the default page", [](SectionProps&) {}, boxes({{0, 468}})},
      {"two columns", [](SectionProps& s) { s.columns.count = 2; }, boxes({{0, 216}, {252, 216}})},
      {"two columns right to left",
       [](SectionProps& s) {
         s.columns.count = 2;
         s.rtl = true;
       },
       boxes({{252, 216}, {0, 216}})},
      {"count 0 is one column", [](SectionProps& s) { s.columns.count = 0; }, boxes({{0, 468}})},
      {"explicit widths",
       [](SectionProps& s) {
         // Each pair is a width and the space after it, and the starts add up: 100 + 20 = 120,
         // then 120 + 150 + 10 = 280. The section's common space of 36 plays no part.
         s.columns.count = 3;
         s.columns.widths = {{100, 20}, {150, 10}, {200, 0}};
       },
       boxes({{0, 100}, {120, 150}, {280, 200}})},
      {"explicit widths right to left",
       [](SectionProps& s) {
         s.columns.count = 3;
         s.columns.widths = {{100, 20}, {150, 10}, {200, 0}};
         // Each box is mirrored within the text width as 468 - x - width: 468 - 0 - 100 = 368, 468
         // - 120 - 150 = 198 and 468 - 280 - 200 = -12. The widths add up to more than the text
         // area, so the last column starts left of it; it is not clamped or scaled.
         s.rtl = true;
       },
       boxes({{368, 100}, {198, 150}, {-12, 200}})},
      {"widths that don't match the count give equal columns",
       [](SectionProps& s) {
         // Three stored widths against a count of 2: the count wins and the whole list is ignored,
         // not cut to its first two entries.
         s.columns.count = 2;
         s.columns.widths = {{100, 20}, {150, 10}, {200, 0}};
       },
       boxes({{0, 216}, {252, 216}})},
      {"a narrow explicit column is widened, the next starts after the stored one",
       [](SectionProps& s) {
         s.columns.count = 2;
         // Both columns get the minimum width of 18, but the second start is taken from the stored
         // numbers, 10 + 5 = 15, so the two boxes overlap by 3 points. NaN counts as too narrow as
         // well.
         s.columns.widths = {{10, 5}, {NaN, 0}};
       },
       boxes({{0, 18}, {15, 18}})},
      {"a negative space counts as 0",
       [](SectionProps& s) {
         s.columns.count = 2;
         // Without the limit at 0, a negative space would widen the columns and make them overlap:
         // (468 + 10) / 2 = 239 instead of 234.
         s.columns.space = -10;
       },
       boxes({{0, 234}, {234, 234}})},
      {"a NaN space counts as 0",
       [](SectionProps& s) {
         s.columns.count = 2;
         s.columns.space = NaN;
       },
       boxes({{0, 234}, {234, 234}})},
      {"a page narrower than its margins has a text width of 18", [](SectionProps& s) { s.page_w = 100; },
       boxes({{0, 18}})},
      {"a NaN page width gives a text width of 18", [](SectionProps& s) { s.page_w = NaN; }, boxes({{0, 18}})},
      {"the gutter narrows the text area",
       [](SectionProps& s) {
         // The gutter is taken from the text width before it is split: 468 - 36 = 432, then (432 -
         // 36) / 2 = 198. The x values still begin at 0, since they are relative to the text area.
         s.gutter = 36;
         s.columns.count = 2;
       },
       boxes({{0, 198}, {234, 198}})},
  };
  for (const auto& c : cases) {
    SectionProps s;
    c.setup(s);
    EXPECT_EQ(s.column_boxes(), c.expected) << c.what;
  }
}

TEST(ColumnBoxes, AtMost45ColumnsOfAtLeast18Points) {
  SectionProps s;
  // The spaces alone take 44 * 36 = 1584 points, more than the 468 available, so every width falls
  // to the minimum of 18. Starts are then 18 + 36 = 54 apart, the last at 44 * 54 = 2376, far
  // outside the text area.
  s.columns.count = 46;
  const auto b = s.column_boxes();
  // An ASSERT rather than an EXPECT, because the loop and back() below rely on the size.
  ASSERT_EQ(b.size(), 45u);
  for (size_t i = 0; i < b.size(); ++i) {
    EXPECT_EQ(b[i].width, 18) << i;
    EXPECT_EQ(b[i].x, 54.0f * static_cast<float>(i)) << i;
  }
  EXPECT_EQ(b.back().x, 2376);
  // The largest count a 32-bit field can hold. The limit has to apply before the count is used for
  // a size or a loop.
  s.columns.count = 4294967295u;
  EXPECT_EQ(s.column_boxes().size(), 45u);
}

TEST(DocGrid, Pitches) {
  // The pitch is the font size plus char_space / 4096, held between 1 and 1584: 10.5 + 4096 / 4096
  // = 11.5, and 10.5 - 100000 / 4096 is about -13.9 and becomes 1. A font size that is NaN or
  // infinite counts as 10.5, whereas a finite one that is too large, such as 5000, ends at the
  // limit.
  struct Case {
    int32_t char_space;
    float font_size;
    float expected;
  } char_cases[] = {
      {0, 10.5f, 10.5f},         {4096, 10.5f, 11.5f},        {0, NaN, 10.5f}, {0, INF, 10.5f}, {-100000, 10.5f, 1},
      {2147483647, 10.5f, 1584}, {-2147483647 - 1, 10.5f, 1}, {0, 0.25f, 1},   {0, 5000, 1584},
  };
  for (const auto& c : char_cases) {
    DocGrid g;
    g.char_space = c.char_space;
    EXPECT_EQ(g.char_pitch(c.font_size), c.expected) << c.char_space << " " << c.font_size;
  }

  // Values that are not finite give the default of 18, even the infinities, while finite ones go
  // to the nearer end of 1 to 1584. A pitch within the range passes through unrounded.
  struct LineCase {
    float pitch;
    float expected;
  } line_cases[] = {{NaN, 18}, {INF, 18}, {-INF, 18}, {0.5f, 1}, {2000, 1584}, {12.25f, 12.25f}};
  for (const auto& c : line_cases) {
    DocGrid g;
    g.line_pitch = c.pitch;
    EXPECT_EQ(g.clamped_line_pitch(), c.expected) << c.pitch;
  }
}

TEST(DocGrid, CharSpaceForAPitch) {
  // 1/8192 is half of one char_space step of 1/4096. The two cases that use it show that a half is
  // rounded away from zero, to 1 and to -1.
  const float eighth_of_a_4096th = 1.0f / 8192.0f;
  // The inverse of char_pitch: (pitch - font size) * 4096, rounded, so 12 at a size of 10.5 gives
  // 1.5 * 4096 = 6144. A pitch that isn't finite is replaced by the font size, which gives 0 for a
  // usable size. The result stays within 1584 * 4096 = 6488064 either way.
  struct Case {
    float pitch;
    float font_size;
    int32_t expected;
  } cases[] = {
      {12, 10.5f, 6144},
      {10.5f + eighth_of_a_4096th, 10.5f, 1},
      {10.5f - eighth_of_a_4096th, 10.5f, -1},
      {NaN, 12, 0},
      {INF, 12, 0},
      {NaN, NaN, 0},
      {1584, 1, 6483968},  // (1584 - 1) * 4096
      {1, 1584, -6483968},
      {5000, 10.5f, 6445056},  // the pitch is limited to 1584 first: (1584 - 10.5) * 4096
      {INF, INF, 6488064},     // the font size stands in for the pitch unclamped: beyond every bound
      {-INF, -INF, -6488064},  // beyond every bound: the least char_space
      {11.5f, NaN, 4096},      // an unusable font size counts as 10.5
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DocGrid::char_space_for(c.pitch, c.font_size), c.expected) << c.pitch << " " << c.font_size;
  }
  // For pitches within range, char_pitch gives the pitch back.
  for (float pitch : {1.0f, 7.25f, 10.5f, 12.0f, 100.0f, 1584.0f}) {
    DocGrid g;
    g.char_space = DocGrid::char_space_for(pitch, 10.5f);
    // Exact equality holds because each of these pitches is a whole number of 4096ths away from
    // 10.5; 7.25, for instance, gives -3.25 * 4096 = -13312. A pitch between two steps would come
    // back rounded.
    EXPECT_EQ(g.char_pitch(10.5f), pitch);
  }
}

TEST(SectionGrid, PitchesByGridType) {
  SectionProps s;
  EXPECT_EQ(s.grid_char_pitch(10.5f), std::nullopt);
  EXPECT_EQ(s.grid_line_pitch(), std::nullopt);

  // Nullopt means the grid doesn't apply in that direction. Lines governs line pitch only, the two
  // character types govern both, and Default governs neither, even though it stores the same 20
  // and 4096 as the others.
  struct Case {
    DocGridType type;
    std::optional<float> char_pitch;
    std::optional<float> line_pitch;
  } cases[] = {
      {DocGridType::Default, std::nullopt, std::nullopt},
      {DocGridType::Lines, std::nullopt, 20},
      {DocGridType::LinesAndChars, 11.5f, 20},
      {DocGridType::SnapToChars, 11.5f, 20},
  };
  for (const auto& c : cases) {
    s.doc_grid = DocGrid{c.type, 20, 4096};
    EXPECT_EQ(s.grid_char_pitch(10.5f), c.char_pitch) << static_cast<int>(c.type);
    EXPECT_EQ(s.grid_line_pitch(), c.line_pitch) << static_cast<int>(c.type);
  }
  // A line grid with an unusable pitch still applies, so the result is the default of 18 and not
  // nullopt.
  s.doc_grid = DocGrid{DocGridType::Lines, NaN, 0};
  EXPECT_EQ(s.grid_line_pitch(), 18);
}

TEST(SectionGrid, CharactersPerLineAndLinesPerPage) {
  // Unlike the pitches above, these counts ignore the grid type and fall back to default grid
  // values when there is no grid. The division is rounded down: 468 / 10.5 = 44.6 gives 44
  // characters, and 648 / 18 gives 36 lines.
  struct Case {
    const char* what;
    void (*setup)(SectionProps&);
    float font_size;
    uint32_t chars;
    uint32_t lines;
  } cases[] = {
      {"no grid", [](SectionProps&) {}, 10.5f, 44, 36},
      {"a line grid still counts its char_space",
       [](SectionProps& s) {
         // The character pitch is 10.5 + 1 = 11.5, and 468 / 11.5 = 40.7 gives 40, although
         // grid_char_pitch returns nullopt for this type.
         s.doc_grid = DocGrid{DocGridType::Lines, 18, 4096};
       },
       10.5f, 40, 36},
      {"a default grid still counts its pitch",
       [](SectionProps& s) {
         s.doc_grid = DocGrid{DocGridType::Default, 24, 0};
       },
       10.5f, 44, 27},
      {"the allowance reaches the next whole line",
       [](SectionProps& s) {
         // 648 / 59 has no exact float value, so dividing 648 by it may land just below 59. The
         // count allows for that small error; plain rounding down could lose a line.
         s.doc_grid = DocGrid{DocGridType::Lines, 648.0f / 59.0f, 0};
       },
       10.5f, 44, 59},
      {"a NaN line pitch counts as 18",
       [](SectionProps& s) {
         s.doc_grid = DocGrid{DocGridType::Lines, NaN, 0};
       },
       10.5f, 44, 36},
      {"at least one character and one line",
       [](SectionProps& s) {
         s.page_w = 0;
         // With no room on the page and the largest pitch, the quotients lie below 1. The lower
         // limit of 1 keeps zero out of whatever divides by these counts.
         s.page_h = 0;
         s.doc_grid = DocGrid{DocGridType::LinesAndChars, 1584, 0};
       },
       1584, 1, 1},
      {"the finest pitch on the default page",
       [](SectionProps& s) {
         // The stored values are out of range on purpose: the line pitch of 0 rises to 1, and so
         // does 10.5 - 1584. One point per cell then gives the text area itself, 468 by 648.
         s.doc_grid = DocGrid{DocGridType::LinesAndChars, 0, -6488064};
       },
       10.5f, 468, 648},
      {"a NaN font size counts as 10.5", [](SectionProps&) {}, NaN, 44, 36},
      {"a huge page",
       [](SectionProps& s) {
         // The quotients are far above what uint32_t can hold. Converting such a float directly is
         // undefined in C++, so the counts must be limited to 4294967295 beforehand.
         s.page_w = 3e38f;
         s.page_h = 3e38f;
       },
       10.5f, 4294967295u, 4294967295u},
  };
  for (const auto& c : cases) {
    SectionProps s;
    c.setup(s);
    EXPECT_EQ(s.grid_chars_per_line(c.font_size), c.chars) << c.what;
    EXPECT_EQ(s.grid_lines_per_page(), c.lines) << c.what;
  }
}

TEST(DocumentSections, EmptyBodyAndABreakOnTheLastBlock) {
  Document empty;
  // Even a body without blocks has one section, reported as ending at block 0 although no such
  // block exists. Code that uses the index to reach into the body must check for this case.
  empty.body.clear();
  const auto only = empty.sections();
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only[0].first, 0u);
  // Addresses are compared, not values: sections() hands out pointers into the document itself, so
  // they last no longer than the document does.
  EXPECT_EQ(only[0].second, &empty.last_section);
  EXPECT_EQ(&empty.section_mut(0), &empty.last_section);

  // A break on the body's last paragraph ends a section of its own; the
  // last section then ends at the same block, and the block belongs to the
  // first of the two.
  Document d;
  Paragraph last = Paragraph::with_text("end", CharProps{});
  last.section = SectionProps{};
  last.section->page_w = 500;
  d.body = {para_block(std::move(last))};
  const auto both = d.sections();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0].first, 0u);
  EXPECT_EQ(both[0].second->page_w, 500);
  EXPECT_EQ(both[1].first, 0u);
  EXPECT_EQ(both[1].second, &d.last_section);
  // Two sections end at block 0, and section_mut picks the first, whose width is 500. The last
  // section can't be reached by block index in this layout, only through last_section.
  EXPECT_EQ(d.section_mut(0).page_w, 500);
}

TEST(DocumentSections, ChangingASectionLeavesCopiesAlone) {
  Document d;
  Paragraph brk = Paragraph::with_text("b", CharProps{});
  brk.section = SectionProps{};
  d.body = {para_block(Paragraph::with_text("a", CharProps{})), para_block(std::move(brk)),
            para_block(Paragraph::with_text("c", CharProps{}))};
  const Document snapshot = d;  // shares the blocks, as an undo step does
  // Block 0 carries no break, so its section is the one stored on the next paragraph that does,
  // body[1]. Block 2 follows the final break and therefore belongs to last_section.
  d.section_mut(0).margin_left = 90;
  d.section_mut(2).margin_left = 100;
  EXPECT_EQ(d.body[1]->para()->section->margin_left, 90);
  EXPECT_EQ(d.last_section.margin_left, 100);
  // The snapshot keeps the default of 72 in both places: the break's paragraph was shared and had
  // to be copied before the write, while last_section is a plain member that the document copy had
  // already duplicated.
  EXPECT_EQ(snapshot.body[1]->para()->section->margin_left, 72);
  EXPECT_EQ(snapshot.last_section.margin_left, 72);
  // The other blocks stay shared.
  EXPECT_EQ(d.body[0].get(), snapshot.body[0].get());
  // Only the block that holds the changed section gets a new address. Cloning the whole body would
  // pass the margin checks but give up the sharing that keeps snapshots cheap.
  EXPECT_NE(d.body[1].get(), snapshot.body[1].get());
}

}  // namespace
}  // namespace brivel::doc
