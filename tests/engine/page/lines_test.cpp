// Line numbers and the document grid through Session::run.
#include "page_support.h"

#include "doc/style/style_sheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace brivel::engine {
namespace {

using namespace page_test;

// A usable countBy, start or distance edits the numbering the section has, or the defaults 1, 1,
// 0, continuous if it has none. Without one the numbering starts from those defaults, and only the
// restart named by `value` is taken over. So {"countBy": 2} turns 5, 10, 18, page into 2, 10, 18,
// page, while {"value": "restartSection"} gives 1, 1, 0, section.
TEST(PageLineNumbers, BaseValuesClampsAndRefusals) {
  // Count, start, distance and restart all differ from the defaults, so a result shows which of
  // the two it was built on.
  const doc::LineNumbering set{5, 10, 18, doc::LineNumberRestart::Page};
  using R = doc::LineNumberRestart;
  struct Case {
    const char* params;
    bool numbered;  // the section has `set` before
    // Nullopt means the section ends up without line numbers, as "none" does even beside a
    // countBy.
    std::optional<doc::LineNumbering> want;
    // Null where the command must succeed. A refused row has `set` as its `want`, since nothing
    // may change.
    const char* error;
  };
  // Values out of range are clamped: start to 1..32767, countBy to at most 100, distance to
  // 0..1584. A distance of 1e39 does not fit a float and counts as absent, so that row falls back
  // to the defaults; a `value` that is no string is likewise ignored.
  const Case cases[] = {
      {"{}", false, doc::LineNumbering{1, 1, 0, R::Continuous}, nullptr},
      {"{}", true, doc::LineNumbering{1, 1, 0, R::Continuous}, nullptr},
      {R"({"value": "restartSection"})", true, doc::LineNumbering{1, 1, 0, R::Section}, nullptr},
      {R"({"value": "restartPage"})", false, doc::LineNumbering{1, 1, 0, R::Page}, nullptr},
      {R"({"countBy": 2})", true, doc::LineNumbering{2, 10, 18, R::Page}, nullptr},
      {R"({"countBy": 2, "value": "continuous"})", true, doc::LineNumbering{2, 10, 18, R::Continuous}, nullptr},
      {R"({"countBy": 2})", false, doc::LineNumbering{2, 1, 0, R::Continuous}, nullptr},
      {R"({"start": 0})", true, doc::LineNumbering{5, 1, 18, R::Page}, nullptr},
      {R"({"start": 40000})", true, doc::LineNumbering{5, 32767, 18, R::Page}, nullptr},
      {R"({"start": 2.9})", true, doc::LineNumbering{5, 2, 18, R::Page}, nullptr},
      // A negative start counts as absent: with nothing else given, the
      // numbering starts afresh.
      {R"({"start": -3})", true, doc::LineNumbering{1, 1, 0, R::Continuous}, nullptr},
      {R"({"start": -3, "countBy": 4})", true, doc::LineNumbering{4, 10, 18, R::Page}, nullptr},
      {R"({"countBy": 250})", true, doc::LineNumbering{100, 10, 18, R::Page}, nullptr},
      {R"({"distance": -5})", true, doc::LineNumbering{5, 10, 0, R::Page}, nullptr},
      {R"({"distance": 2000})", true, doc::LineNumbering{5, 10, 1584, R::Page}, nullptr},
      {R"({"distance": 1e39})", true, doc::LineNumbering{1, 1, 0, R::Continuous}, nullptr},
      {R"({"value": "none", "countBy": 3})", true, std::nullopt, nullptr},
      {R"({"value": 7})", true, doc::LineNumbering{1, 1, 0, R::Continuous}, nullptr},
      {R"({"value": "None"})", true, set, "bad parameters: unknown value `None`"},
      {R"({"value": "restartpage", "countBy": 3})", true, set, "bad parameters: unknown value `restartpage`"},
  };
  for (const Case& c : cases) {
    Session s = sectioned(2, {});
    if (c.numbered) s.doc.last_section.line_numbers = set;
    auto r = s.run("layout.lineNumbers", params(c.params));
    if (c.error) {
      ASSERT_FALSE(r) << c.params;
      EXPECT_EQ(r.error().to_string(), c.error) << c.params;
    } else {
      ASSERT_TRUE(r) << c.params << ": " << r.error().to_string();
    }
    // Checked after success and refusal alike, which is what shows that a refused call left the
    // section alone.
    EXPECT_EQ(s.doc.last_section.line_numbers, c.want) << c.params;
  }
}

TEST(PageLineNumbers, NoneOverTwoSections) {
  Session s = sectioned(4, {1});
  // section_mut takes a body index and section() a section index: blocks 0 and 3 lie in sections 0
  // and 1, as the first section ends at block 1.
  s.doc.section_mut(0).line_numbers = doc::LineNumbering{};
  s.doc.section_mut(3).line_numbers = doc::LineNumbering{};
  cmd_test::select(s, 0, 0, 3, 0);
  const json::Value r = ok(s, "layout.lineNumbers", R"({"value": "none"})");
  EXPECT_FALSE(section(s, 0).line_numbers);
  EXPECT_FALSE(section(s, 1).line_numbers);
  const json::Value* numbers = r.get("lineNumbers");
  // The answer may leave the key out or carry a null; both mean no numbering.
  EXPECT_TRUE(!numbers || numbers->is_null());
}

// The size that "Normal" text gets with no direct formatting, which the character pitch starts
// from.
float normal_size(const Session& s) {
  return s.doc.styles->resolve_char_in(std::string_view("Normal"), nullptr, doc::CharProps{}).size;
}

// The text area is 648 pt high and 468 pt wide. Lines are 648 / pitch and characters 468 /
// character pitch, both rounded down: 648 / 18 = 36 and 468 / 10.5 = 44.
TEST(PageGrid, ReportsCountsAndRefusals) {
  struct Case {
    const char* params;
    // Null in the refused rows, where only `error` is compared.
    const char* type;
    float line_pitch;
    // Extra width per character in 1/4096 pt, added to the 10.5 pt size: 8192 adds 2 pt, and 468 /
    // 12.5 gives 37 characters.
    int64_t char_space;
    uint64_t lines, chars;
    const char* error;
  };
  // A count is turned into a pitch: 40 lines make 648 / 40 = 16.2, and 40 characters make 11.7,
  // which is 1.2 * 4096 = 4915 in char space. A given linePitch wins over linesPerPage, so 20
  // gives 32 lines. A count of 0 is taken as 1, and no line pitch falls below 1. The char space
  // stops at -1584 * 4096 = -6488064, where the character pitch is held at 1 and 468 characters
  // fit.
  const Case cases[] = {
      {"{}", "none", 18, 0, 36, 44, nullptr},
      {R"({"linesPerPage": 40})", "none", 16.2f, 0, 40, 44, nullptr},
      {R"({"linesPerPage": 40, "linePitch": 20})", "none", 20, 0, 32, 44, nullptr},
      {R"({"linesPerPage": 0})", "none", 648, 0, 1, 44, nullptr},
      {R"({"linesPerPage": 5000})", "none", 1, 0, 648, 44, nullptr},
      {R"({"linePitch": 0.5})", "none", 1, 0, 648, 44, nullptr},
      {R"({"charsPerLine": 0, "type": "linesAndChars"})", "linesAndChars", 18, 1873920, 36, 1, nullptr},
      {R"({"charSpace": 8192, "type": "snapToChars"})", "snapToChars", 18, 8192, 36, 37, nullptr},
      {R"({"charsPerLine": 40, "type": "lines"})", "lines", 18, 4915, 36, 40, nullptr},
      {R"({"charSpace": -99999999.7})", "none", 18, -6488064, 36, 468, nullptr},
      {R"({"charSpace": 1000.9})", "none", 18, 1000, 36, 43, nullptr},
      {R"({"type": "default"})", "none", 18, 0, 36, 44, nullptr},
      {R"({"type": "grid"})", nullptr, 0, 0, 0, 0, "bad parameters: unknown grid type `grid`"},
      {R"({"type": "Lines", "linePitch": 20})", nullptr, 0, 0, 0, 0, "bad parameters: unknown grid type `Lines`"},
  };
  for (const Case& c : cases) {
    Session s = sectioned(2, {});
    // Every case is worked out at the "Normal" size of 10.5 pt.
    doc::StyleSheet& sheet = s.doc.styles.make_mut();
    sheet = doc::StyleSheet::empty();
    sheet.default_chr.size = 10.5f;
    ASSERT_EQ(normal_size(s), 10.5f);
    // Taken after the style sheet was replaced, so that the comparisons below see only what the
    // command changed.
    const std::string before = doc_json(s.doc);
    auto r = s.run("layout.documentGrid", params(c.params));
    if (c.error) {
      ASSERT_FALSE(r) << c.params;
      EXPECT_EQ(r.error().to_string(), c.error) << c.params;
      // An unknown type refuses the whole call; the linePitch given beside "Lines" is not applied
      // either.
      EXPECT_EQ(doc_json(s.doc), before) << c.params;
      continue;
    }
    ASSERT_TRUE(r) << c.params << ": " << r.error().to_string();
    EXPECT_EQ(*r->get("type"), json::Value(c.type)) << c.params;
    EXPECT_EQ(num(*r, "linePitch"), c.line_pitch) << c.params;
    EXPECT_EQ(r->get("charSpace")->as_i64(), c.char_space) << c.params;
    EXPECT_EQ(num(*r, "charPitch"),
              std::clamp(static_cast<float>(c.char_space) / 4096.0f + 10.5f, 1.0f, 1584.0f))
        << c.params;
    EXPECT_EQ(r->get("linesPerPage")->as_u64(), c.lines) << c.params;
    EXPECT_EQ(r->get("charsPerLine")->as_u64(), c.chars) << c.params;
    if (std::string_view(c.params) == "{}") {
      // Without parameters the command only reports; the grid it answers with is not written into
      // the section.
      EXPECT_EQ(doc_json(s.doc), before);
    }
  }
}

TEST(PageGrid, TypeNoneKeepsPitchesAndEachSectionUsesItsOwnPage) {
  Session s = sectioned(4, {1});
  // Pitches other than the defaults, so that losing them on the way to type none would show.
  s.doc.section_mut(0).doc_grid = doc::DocGrid{doc::DocGridType::Lines, 20, 100};
  s.doc.section_mut(0).page_h = 420;
  cmd_test::select(s, 0, 0, 0, 0);
  const json::Value r = ok(s, "layout.documentGrid", R"({"type": "none"})");
  EXPECT_EQ(*r.get("type"), json::Value("none"));
  EXPECT_EQ(section(s, 0).doc_grid, (doc::DocGrid{doc::DocGridType::Default, 20, 100}));
  cmd_test::select(s, 0, 0, 3, 0);
  ok(s, "layout.documentGrid", R"({"linesPerPage": 10})");
  // The shorter page leaves 420 - 144 = 276 pt for text, so ten lines are 27.6 pt apart; the other
  // section has 648 pt and gets 64.8.
  EXPECT_EQ(section(s, 0).doc_grid->line_pitch, 27.6f);
  EXPECT_EQ(section(s, 1).doc_grid->line_pitch, 64.8f);
  EXPECT_EQ(section(s, 1).doc_grid->type, doc::DocGridType::Default);
}

}  // namespace
}  // namespace brivel::engine
