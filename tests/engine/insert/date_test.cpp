// Date pictures, the date of a moment, and insert.dateTime through
// Session::run with a fixed clock.

#include "cmd_support.h"
#include "doc/document/document.h"
#include "engine/cmd/insert/date_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace brivel::engine {
namespace {

using cmd::insert::DateParts;
using cmd::insert::format_date;
using cmd::insert::format_date_parts;
using namespace cmd_test;

// 2024-03-05 14:07:09, a Tuesday: 19787 days after 1970-01-01.
constexpr DateParts TUESDAY{2024, 3, 5, 14, 7, 9, 19787};

TEST(DatePicture, EveryLetterRunAndTheCopiedRest) {
  const struct {
    std::string_view picture;
    std::string_view text;
  } cases[] = {
      {"M/d/yyyy", "3/5/2024"},
      {"MM/dd/yy", "03/05/24"},
      {"dddd, MMMM d, yyyy", "Tuesday, March 5, 2024"},
      {"ddd MMM", "Tue Mar"},
      {"dddddd MMMMMM", "Tuesday March"},
      {"h:mm am/pm", "2:07 PM"},
      // Two letters or more pad to two digits, the 12-hour clock as well.
      {"hh:mm:ss", "02:07:09"},
      {"hhh", "02"},
      {"HH:mm:ss", "14:07:09"},
      {"H:m:s", "14:7:9"},
      {"yyyy-MM-dd", "2024-03-05"},
      {"y", "24"},
      {"yyy", "24"},
      {"yyyyy", "2024"},
      // "am/pm" first, any case; then "a/p"; then a run of A or a.
      {"AM/PM", "PM"},
      {"Am/pM", "PM"},
      {"A/P", "P"},
      {"a/p", "P"},
      {"A", "PM"},
      {"aa", "PM"},
      {"am/p", "PM7/p"},
      // No quoting: quotes and other letters are copied.
      {"'Week' d", "'Week' 5"},
      {"\"d\"", "\"5\""},
      {"YDS", "YDS"},
      {"Ωd", "Ω5"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(format_date_parts(c.picture, TUESDAY), c.text) << c.picture;
}

TEST(DatePicture, HoursYearsMonthsAndWeekdaysAtTheirEdges) {
  const struct {
    DateParts parts;
    std::string_view picture;
    std::string_view text;
  } cases[] = {
      {{2024, 3, 5, 0, 30, 0, 0}, "h a", "12 AM"},
      {{2024, 3, 5, 0, 30, 0, 0}, "hh:mm A/P", "12:30 A"},
      {{2024, 3, 5, 12, 0, 0, 0}, "h A", "12 PM"},
      {{2024, 3, 5, 11, 59, 0, 0}, "h am/pm", "11 AM"},
      {{2024, 3, 5, 23, 0, 0, 0}, "h:mm a/p", "11:00 P"},
      {{987, 1, 1, 0, 0, 0, 0}, "yyyy", "0987"},
      {{987, 1, 1, 0, 0, 0, 0}, "yy", "87"},
      {{12345, 1, 1, 0, 0, 0, 0}, "yyyy yy", "12345 45"},
      {{2024, 13, 1, 0, 0, 0, 0}, "MMMM", "January"},
      {{2024, 13, 1, 0, 0, 0, 0}, "MMM M", "Jan 13"},
      {{2024, 0, 1, 0, 0, 0, 0}, "MMMM MM", "January 00"},
      {{1970, 1, 1, 0, 0, 0, 0}, "dddd", "Thursday"},
      {{1969, 12, 31, 0, 0, 0, -1}, "dddd", "Wednesday"},
      {{1969, 12, 25, 0, 0, 0, -7}, "ddd", "Thu"},
      {{1969, 12, 24, 0, 0, 0, -8}, "dddd", "Wednesday"},
      {{1970, 1, 4, 0, 0, 0, 3}, "dddd", "Sunday"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_date_parts(c.picture, c.parts), c.text) << c.picture;
}

TEST(DatePicture, AMomentGivesOneDateTimeAndWeekday) {
  const std::string_view picture = "dddd yyyy-MM-dd HH:mm:ss";
  const struct {
    int64_t seconds;
    std::string_view text;
  } cases[] = {
      {0, "Thursday 1970-01-01 00:00:00"},
      {86399, "Thursday 1970-01-01 23:59:59"},
      {-1, "Wednesday 1969-12-31 23:59:59"},
      {-86400, "Wednesday 1969-12-31 00:00:00"},
      {1709683199, "Tuesday 2024-03-05 23:59:59"},
      {1709683200, "Wednesday 2024-03-06 00:00:00"},
      {1709208000, "Thursday 2024-02-29 12:00:00"},
      {951825600, "Tuesday 2000-02-29 12:00:00"},
      {4102444800, "Friday 2100-01-01 00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_date(picture, c.seconds), c.text) << c.seconds;
}

TEST(DatePicture, TheSessionClockIsReadOnce) {
  // A clock at the last second of a day that moves on to the next day
  // whenever it is read again: every part of the text comes from the one
  // reading, so the weekday and the date agree.
  Session s = real_session({""});
  int reads = 0;
  s.clock = [&reads] { return int64_t{1709683199} + reads++; };
  EXPECT_EQ(format_date(s, "dddd M/d/yyyy h:mm:ss am/pm"), "Tuesday 3/5/2024 11:59:59 PM");
  EXPECT_EQ(reads, 1);
  s.clock = [] { return int64_t{1709683200}; };
  EXPECT_EQ(format_date(s, "dddd M/d/yyyy h:mm:ss am/pm"), "Wednesday 3/6/2024 12:00:00 AM");
}

const doc::InlineObject::Field* only_field(const Session& s) {
  const doc::Paragraph* para = s.doc.body[0]->para();
  if (!para || para->objects.size() != 1) return nullptr;
  return para->objects[0].as<doc::InlineObject::Field>();
}

TEST(InsertDateTime, TextOrAFieldThatKeepsThePicture) {
  const struct {
    std::string_view params;
    std::string_view text;   // the paragraph's plain text after
    std::string_view instr;  // the field's instruction, when one is made
  } cases[] = {
      {"{}", "3/5/2024", ""},
      {R"({"format": "yyyy-MM-dd"})", "2024-03-05", ""},
      {R"({"format": 5})", "3/5/2024", ""},
      {R"({"update": "yes"})", "3/5/2024", ""},
      {R"({"format": "dddd h:mm a/p"})", "Tuesday 9:07 A", ""},
      // A quotation mark is fine in plain text.
      {R"({"format": "d \"x\""})", "5 \"x\"", ""},
      {R"({"update": true})", "3/5/2024", R"(DATE \@ "M/d/yyyy")"},
      {R"({"format": "HH:mm", "update": true})", "09:07", R"(DATE \@ "HH:mm")"},
      {R"({"format": "", "update": true})", "", R"(DATE \@ "")"},
  };
  for (const auto& c : cases) {
    Session s = real_session({""});
    // The test sessions' clock stands at 2024-03-05T09:07:02Z.
    auto r = s.run("insert.dateTime", params(c.params));
    ASSERT_TRUE(r) << c.params << ": " << r.error().to_string();
    EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), c.text) << c.params;
    const doc::InlineObject::Field* f = only_field(s);
    if (c.instr.empty()) {
      EXPECT_EQ(f, nullptr) << c.params;
      EXPECT_EQ(s.sel.focus.off, c.text.size()) << c.params;
    } else {
      ASSERT_NE(f, nullptr) << c.params;
      EXPECT_EQ(f->instr, c.instr);
      EXPECT_EQ(f->result, c.text);
      EXPECT_FALSE(f->locked);
      EXPECT_EQ(s.sel.focus.off, 3u);
    }
  }
}

TEST(InsertDateTime, NothingToInsertAndAQuotedPictureForAField) {
  // An empty picture as text inserts nothing and leaves no undo step.
  Session s = real_session({"ab"});
  s.sel = Selection::caret(doc::Pos::body(0, 1));
  const size_t steps = s.undo_stack.size();
  EXPECT_NE(outcome(s, "insert.dateTime", R"({"format": ""})").find("\"off\":1"), std::string::npos);
  EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), "ab");
  EXPECT_EQ(s.undo_stack.size(), steps);

  // A quotation mark would end the field's quoted picture early: refused
  // before anything changes, the selection included.
  select(s, 0, 0, 0, 2);
  EXPECT_EQ(outcome(s, "insert.dateTime", R"({"format": "d \"of\" MMMM", "update": true})"),
            "bad parameters: a date field's format can't contain a quotation mark");
  EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), "ab");
  EXPECT_EQ(s.sel.anchor.off, 0u);
  EXPECT_EQ(s.sel.focus.off, 2u);

  // With a selection the date replaces it.
  ASSERT_EQ(outcome(s, "insert.dateTime", R"({"format": "yy"})").find("bad"), std::string::npos);
  EXPECT_EQ(s.doc.plain_text(doc::StoryRef::body()), "24");
}

}  // namespace
}  // namespace brivel::engine
