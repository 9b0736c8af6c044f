// The page setup record and the section options through Session::run.
#include "page_support.h"

#include "json/codec.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using namespace page_test;

// Without a `section` the command only asks for the dialog and answers with the current
// properties, leaving the document and the undo stack alone. With an unreadable one it fails as
// BadParams and changes nothing.
TEST(PageSetup, DialogRequestAndUnreadableRecords) {
  Session s = sectioned(2, {});
  const std::string before = doc_json(s.doc);
  const size_t steps = s.undo_stack.size();
  const json::Value r = ok(s, "layout.pageSetup");
  EXPECT_EQ(r, json::to_value(s.doc.last_section));
  ASSERT_EQ(s.ui_requests.size(), 1u);
  EXPECT_EQ(s.ui_requests[0].to_compact(), R"({"open":"pageSetup"})");
  EXPECT_EQ(doc_json(s.doc), before);
  EXPECT_EQ(s.undo_stack.size(), steps);
  // The null for pageW is refused because a page always has a width; the next test shows nulls
  // accepted for fields that can be cleared.
  for (const char* bad : {R"({"section": null})", R"({"section": 5})", R"({"section": {"valign": "middle"}})",
                          R"({"section": {"pageW": "wide"}})", R"({"section": {"pageW": null}})"}) {
    auto failed = s.run("layout.pageSetup", params(bad));
    ASSERT_FALSE(failed) << bad;
    EXPECT_EQ(failed.error().kind(), CmdError::Kind::BadParams) << bad;
    EXPECT_EQ(doc_json(s.doc), before) << bad;
  }
  // Still the one request from the first call: a bad record does not fall back to opening the
  // dialog.
  EXPECT_EQ(s.ui_requests.size(), 1u);
}

TEST(PageSetup, PartialRecordsChangeOnlyTheirKeys) {
  Session s = sectioned(4, {1});
  // Body indices, one in each section: the first section ends at block 1, and block 3 belongs to
  // the last.
  for (size_t block : {0u, 3u}) {
    doc::SectionProps& p = s.doc.section_mut(block);
    p.headers.default_ = 4;
    p.footers.first = 5;
    p.line_numbers = doc::LineNumbering{};
    p.columns.count = 2;
    p.footnote_pr.num_start = 3;
  }
  // Only the first section gets this margin. If the command copied one section's whole record over
  // the range, the margins would come out equal instead of 50 and 72.
  s.doc.section_mut(0).margin_top = 50;
  cmd_test::select(s, 0, 0, 3, 0);
  ok(s, "layout.pageSetup", R"({"section": {"pageW": 500}})");
  for (size_t i = 0; i < 2; ++i) {
    const doc::SectionProps& p = section(s, i);
    EXPECT_EQ(p.page_w, 500) << i;
    // The height was not in the record and keeps its default, although the width beside it
    // changed.
    EXPECT_EQ(p.page_h, 792) << i;
    EXPECT_EQ(p.headers.default_, 4u) << i;
    EXPECT_EQ(p.footers.first, 5u) << i;
    EXPECT_TRUE(p.line_numbers) << i;
    EXPECT_EQ(p.columns.count, 2u) << i;
    EXPECT_EQ(p.footnote_pr.num_start, 3u) << i;
  }
  EXPECT_EQ(section(s, 0).margin_top, 50);
  EXPECT_EQ(section(s, 1).margin_top, 72);
  // A null clears an optional field.
  ok(s, "layout.pageSetup", R"({"section": {"lineNumbers": null, "footnotePr": null}})");
  EXPECT_FALSE(section(s, 0).line_numbers);
  EXPECT_FALSE(section(s, 1).footnote_pr.num_start);
  // Clearing two fields by null leaves the others alone, the header reference among them.
  EXPECT_EQ(section(s, 1).headers.default_, 4u);
}

// Takes the record that layout.section answers for the first section and applies it to both. The
// result must be an exact copy, including the fields the first section does not have set.
TEST(PageSetup, TheSectionQueryRoundTripsAsAWholeRecord) {
  Session s = sectioned(4, {1});
  // Set only in the section that is to be overwritten, so the record has to remove it, not merely
  // add values.
  s.doc.section_mut(3).line_numbers = doc::LineNumbering{};
  s.doc.section_mut(0).margin_left = 10;
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  const size_t steps = s.undo_stack.size();
  const std::string before = doc_json(s.doc);
  const json::Value caret = ok(s, "layout.section");
  // The query reads only: it changes no content and adds no undo step.
  EXPECT_EQ(doc_json(s.doc), before);
  EXPECT_EQ(s.undo_stack.size(), steps);
  // 600 is the width sectioned gives the first section, which shows that the caret's section was
  // answered and not the last one at 612.
  EXPECT_EQ(num(caret, "pageW"), 600);
  json::Value p = json::Value::object();
  p.set("section", caret);
  cmd_test::select(s, 0, 0, 3, 0);
  ASSERT_TRUE(s.run("layout.pageSetup", p));
  // The other section takes everything, its line numbers dropped too.
  EXPECT_EQ(section(s, 1), section(s, 0));
  EXPECT_EQ(section(s, 1).margin_left, 10);
  EXPECT_FALSE(section(s, 1).line_numbers);
}

// An alignment that is unknown, spelt with a capital or missing means top and is not refused. The
// flags take a boolean `value` as it is and toggle on anything else, such as "yes".
TEST(PageOptions, FlagsAndAlignment) {
  struct Case {
    const char* id;
    const char* params;
    doc::VAlign valign;
  };
  for (const Case& c : {Case{"layout.verticalAlign", R"({"value": "center"})", doc::VAlign::Center},
                        Case{"layout.verticalAlign", R"({"value": "bottom"})", doc::VAlign::Bottom},
                        Case{"layout.verticalAlign", R"({"value": "Center"})", doc::VAlign::Top},
                        Case{"layout.verticalAlign", R"({"value": "justify"})", doc::VAlign::Top},
                        Case{"layout.verticalAlign", "{}", doc::VAlign::Top}}) {
    Session s = sectioned(2, {});
    // Starts away from Top, so that falling back to Top is a visible change and not just the
    // default left in place.
    s.doc.last_section.valign = doc::VAlign::Bottom;
    ok(s, c.id, c.params);
    EXPECT_EQ(s.doc.last_section.valign, c.valign) << c.params;
  }

  // Only the caret's section, or all three under a selection across them.
  Session s = sectioned(6, {1, 3});
  // The sections hold blocks 0-1, 2-3 and 4-5, so this caret is in the middle one.
  s.sel = Selection::caret(doc::Pos::body(2, 0));
  ok(s, "layout.verticalAlign", R"({"value": "center"})");
  EXPECT_EQ(section(s, 0).valign, doc::VAlign::Top);
  EXPECT_EQ(section(s, 1).valign, doc::VAlign::Center);
  EXPECT_EQ(section(s, 2).valign, doc::VAlign::Top);
  cmd_test::select(s, 0, 0, 5, 0);
  ok(s, "layout.verticalAlign", R"({"value": "bottom"})");
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(section(s, i).valign, doc::VAlign::Bottom) << i;

  // A toggle follows the caret's section and makes the range equal.
  s.doc.section_mut(0).rtl = true;
  // Selected backwards, from block 3 to the caret in block 0. The caret's section is right to
  // left, so the toggle turns the range off; following the other end would have turned it on. The
  // third section is outside the range and was off already.
  cmd_test::select(s, 3, 0, 0, 0);
  ok(s, "layout.sectionRtl");
  for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(section(s, i).rtl) << i;
  ok(s, "layout.sectionRtl", R"({"value": true})");
  EXPECT_TRUE(section(s, 1).rtl);

  // Turning on a different first page or different odd and even pages sets a flag only. The count
  // is compared at the end to show that no header or footer part was created.
  const size_t parts = s.doc.parts.size();
  ok(s, "layout.differentFirstPage", R"({"value": true})");
  EXPECT_TRUE(section(s, 0).title_page);
  EXPECT_FALSE(section(s, 0).headers.first);
  // A string is no boolean, so this toggles the flag that the call before turned on.
  ok(s, "layout.differentFirstPage", R"({"value": "yes"})");
  EXPECT_FALSE(section(s, 1).title_page);

  const bool odd_even = s.doc.settings.even_odd_headers;
  // This flag belongs to the document's settings and not to a section, so the command answers with
  // the selection result instead of section properties.
  EXPECT_EQ(ok(s, "layout.differentOddEven"), cmd::sel_result(s));
  EXPECT_EQ(s.doc.settings.even_odd_headers, !odd_even);
  EXPECT_EQ(ok(s, "layout.differentOddEven"), cmd::sel_result(s));
  EXPECT_EQ(s.doc.settings.even_odd_headers, odd_even);
  ok(s, "layout.differentOddEven", R"({"value": true})");
  EXPECT_TRUE(s.doc.settings.even_odd_headers);
  EXPECT_FALSE(section(s, 0).headers.even);
  EXPECT_EQ(s.doc.parts.size(), parts);
}

// The two fields treat missing input differently. A format that is absent or no string keeps the
// current one, while an unknown name gives decimal. The start is replaced on every call: without a
// usable number it is cleared, so the 9 set below never survives.
TEST(PageOptions, PageNumberFormat) {
  struct Case {
    const char* params;
    doc::NumFormat format;
    std::optional<uint32_t> start;
  };
  // A start above 100000 is held there and 3.7 is cut to 3. Zero is a valid start, but -2, 1e39
  // and the string "4" leave none.
  const Case cases[] = {
      {R"({"format": "upperRoman", "start": 1})", doc::NumFormat::UpperRoman, 1},
      {R"({"format": "chicago"})", doc::NumFormat::Chicago, std::nullopt},
      {R"({"format": "dollarText", "start": 0})", doc::NumFormat::DollarText, 0},
      {R"({"format": "Roman"})", doc::NumFormat::Decimal, std::nullopt},
      {R"({"start": 250000})", doc::NumFormat::LowerLetter, 100000},
      {R"({"start": 3.7})", doc::NumFormat::LowerLetter, 3},
      {R"({"start": -2})", doc::NumFormat::LowerLetter, std::nullopt},
      {R"({"start": 1e39})", doc::NumFormat::LowerLetter, std::nullopt},
      {R"({"format": 5, "start": "4"})", doc::NumFormat::LowerLetter, std::nullopt},
  };
  for (const Case& c : cases) {
    Session s = sectioned(2, {});
    // Neither the default nor a format that a row asks for, so lower letter in a result means the
    // format was kept.
    s.doc.last_section.page_num_format = doc::NumFormat::LowerLetter;
    s.doc.last_section.page_num_start = 9;
    ok(s, "layout.pageNumberFormat", c.params);
    EXPECT_EQ(s.doc.last_section.page_num_format, c.format) << c.params;
    EXPECT_EQ(s.doc.last_section.page_num_start, c.start) << c.params;
  }
  // Every one of the format names is taken as it is spelt.
  for (size_t k = 0; k < doc::NUM_FORMAT_NAMES.size(); ++k) {
    Session s = sectioned(1, {});
    const std::string p = R"({"format": ")" + std::string(doc::NUM_FORMAT_NAMES[k]) + R"("})";
    const json::Value r = ok(s, "layout.pageNumberFormat", p);
    // The position of a name in NUM_FORMAT_NAMES must equal the enum value it stands for;
    // inserting into one without the other breaks this check.
    EXPECT_EQ(static_cast<size_t>(s.doc.last_section.page_num_format), k) << p;
    EXPECT_EQ(*r.get("pageNumFormat"), json::Value(doc::NUM_FORMAT_NAMES[k])) << p;
  }
}

}  // namespace
}  // namespace brivel::engine
