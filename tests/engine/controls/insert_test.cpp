// Inserting content controls: ids, placement around paragraphs, around the
// selected text or at the caret, cleaned texts and list items, dates.

#include "control_support.h"
#include "engine/cmd/controls/controls.h"

#include <gtest/gtest.h>

namespace brivel::engine {
namespace {

using namespace controls_test;
using cmd::controls::Ymd;
using doc::ControlLock;

// The first id tried is 1000000 plus the number of ids in use, and taken ids are then stepped
// over. The third control has no id, so it doesn't count; the low id 7 does.
TEST(ControlInsert, NewIdsStepPastTheOnesInUse) {
  Session s = session_of("ab");
  EXPECT_EQ(cmd::controls::new_id(s), 1000000);
  ContentControl seven = control(ControlKind::RichText{});
  seven.id = 7;
  ContentControl taken = seven;
  taken.id = 1000002;
  ContentControl none = control(ControlKind::RichText{});
  Session used = session_of("[a][b][c]", {seven, taken, none});
  // Two ids in use: 1000002 is taken, so one more.
  EXPECT_EQ(cmd::controls::new_id(used), 1000003);
  // A control in a header counts too.
  doc::Part header;
  // This control is a copy of the first with the id handed out just above. Three ids are now in
  // use, so the first try is 1000003 and the result 1000004; counting the body alone would give
  // 1000003 a second time.
  header.blocks.push_back(doc::para_block(para_of("[h]", {[&] {
                                                    ContentControl c = seven;
                                                    c.id = 1000003;
                                                    return c;
                                                  }()})));
  used.doc.parts.emplace(1, std::move(header));
  EXPECT_EQ(cmd::controls::new_id(used), 1000004);
}

// Runs each command on a fresh document and checks what it leaves. In the expected texts brackets
// are the control's edges and a bar is a paragraph break. Selections are byte offsets in which an
// edge takes three bytes, so in "one [two]" the word starts at 4 + 3 = 7 and ends at 10.
TEST(ControlInsert, EachCommandPlacesItsControl) {
  struct Case {
    std::vector<std::string_view> paras;
    // Anchor and focus of the selection: ab and fb are paragraph numbers, a and f the byte offsets
    // within them.
    uint32_t ab, fb;
    uint64_t a, f;
    std::string_view id, p;
    std::string body, sel;
    bool block, showing;
  };
  const Case cases[] = {
      // At the caret in an empty paragraph: an inline control showing its
      // placeholder, the caret in front of it.
      {{""}, 0, 0, 0, 0, "developer.richText", "{}", "[Type here.]", "0@3", false, true},
      // A whole non-empty paragraph selected: wrapped as a block.
      {{"hello"}, 0, 0, 0, 5, "developer.richText", "{}", "[hello]", "0@3", true, false},
      // A word: wrapped and still selected inside the control.
      {{"one two"}, 0, 0, 4, 7, "developer.plainText", "{}", "one [two]", "0@7-0@10", false, false},
      {{"one two"}, 0, 0, 4, 7, "developer.richText", "{}", "one [two]", "0@7-0@10", false, false},
      {{"one two"}, 0, 0, 4, 7, "developer.picture", "{}", "one [two]", "0@7-0@10", false, false},
      // Over two paragraphs a rich-text control wraps both (other kinds
      // refuse: see ControlInsert.ValueControlsNeverTakeParagraphs).
      {{"ab", "cd"}, 0, 1, 1, 1, "developer.richText", "{}", "[ab|cd]", "0@3", true, false},
      {{"ab"}, 0, 0, 1, 1, "developer.checkBox", R"({"checked":true})", "a[\u2612]b", "0@4", false, false},
      {{"ab"}, 0, 0, 1, 1, "developer.checkBox", "{}", "a[\u2610]b", "0@4", false, false},
      {{"ab"}, 0, 0, 1, 1, "developer.picture", "{}", "a[]b", "0@4", false, true},
      {{"ab"}, 0, 0, 1, 1, "developer.dropDown", "{}", "a[Pick an option.]b", "0@4", false, true},
      // Galleries and repeating sections always go around paragraphs.
      {{""}, 0, 0, 0, 0, "developer.buildingBlock", "{}", "[Type here.]", "0@3", true, true},
      {{"text"}, 0, 0, 2, 2, "developer.repeatingSection", "{}", "[[text]]", "0@6", true, false},
      {{"ab", "cd"}, 0, 0, 1, 1, "developer.buildingBlock", "{}", "[ab]|cd", "0@3", true, false},
  };
  for (const Case& c : cases) {
    std::vector<doc::Paragraph> paras;
    for (std::string_view t : c.paras) paras.push_back(doc::Paragraph::with_text(t, {}));
    Session s = session_of(std::move(paras));
    // Given a value so that the last check can tell a goal that was reset from one that was never
    // set.
    s.goal_x = 10.0f;
    select(s, c.ab, c.a, c.fb, c.f);
    run_ok(s, c.id, c.p);
    EXPECT_EQ(body(s), c.body) << c.id << " " << c.body;
    EXPECT_EQ(sel_text(s), c.sel) << c.id << " " << c.body;
    const ContentControl made = first(s);
    EXPECT_EQ(made.block, c.block) << c.id << " " << c.body;
    EXPECT_EQ(made.showing_placeholder, c.showing) << c.id << " " << c.body;
    // Each document starts without controls, so the first number is free. For the repeating
    // section this is the outer control; its item takes the next id.
    EXPECT_EQ(made.id, std::optional<int64_t>(1000000)) << c.id;
    // The remembered caret x goes with the paragraph and caret placements.
    EXPECT_EQ(s.goal_x.has_value(), c.sel.find('-') != std::string::npos) << c.id << " " << c.body;
  }
}

TEST(ControlInsert, PlaceholderAndAnchorFormatting) {
  Session s = session_of("");
  run_ok(s, "developer.richText");
  // The style covers the placeholder's own bytes and not the edges: the opening edge is at 0 to 2,
  // the ten bytes of "Type here." at 3 to 12, and the closing edge starts at 13.
  EXPECT_EQ(style_at(s, 0, 0), "");
  EXPECT_EQ(style_at(s, 0, 3), "PlaceholderText");
  EXPECT_EQ(style_at(s, 0, 13), "");
  // Even a picture control's empty text brings the style in.
  Session p = session_of("ab");
  select(p, 0, 1, 0, 1);
  run_ok(p, "developer.picture");
  EXPECT_TRUE(p.doc.styles->get("PlaceholderText"));
}

TEST(ControlInsert, RepeatingSectionAndItemHaveDistinctIds) {
  // Alone: the section and its item take n and n + 1.
  Session s = session_of("text");
  run_ok(s, "developer.repeatingSection");
  auto all = ranges(s);
  ASSERT_EQ(all.size(), 2u);
  // Inner pairs first.
  EXPECT_TRUE(all[0].control.kind.is<ControlKind::RepeatingSectionItem>());
  EXPECT_EQ(all[1].control.id, std::optional<int64_t>(1000000));
  EXPECT_EQ(all[0].control.id, std::optional<int64_t>(1000001));
  EXPECT_TRUE(all[0].control.block && all[1].control.block);

  // Beside a control already using 1000002, the item must not take it too.
  ContentControl taken = control(ControlKind::RichText{});
  // With one id in use the section gets 1000001. The next number, which the item would take, is
  // the one used here, so the item has to move on to 1000003.
  taken.id = 1000002;
  std::vector<doc::Paragraph> paras;
  paras.push_back(para_of("[x]", {taken}));
  paras.push_back(doc::Paragraph::with_text("sec", {}));
  Session t = session_of(std::move(paras));
  select(t, 1, 1, 1, 1);
  run_ok(t, "developer.repeatingSection");
  std::vector<int64_t> ids;
  for (const doc::ControlRange& r : ranges(t)) ids.push_back(*r.control.id);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int64_t>{1000001, 1000002, 1000003}));
}

TEST(ControlInsert, DatesListsAndCleanedTexts) {
  struct Case {
    std::string_view id, p;
    std::string want;
  };
  // A date that can't be parsed refuses the insert, but a date of the wrong JSON type counts as
  // none and gives the placeholder. A blank format falls back to M/d/yyyy.
  const Case cases[] = {
      {"developer.datePicker", R"({"date":"2024-02-29"})", "[2/29/2024]"},
      {"developer.datePicker", R"({"date":"2024-02-29","format":"yyyy-MM-dd"})", "[2024-02-29]"},
      {"developer.datePicker", R"({"date":"2024-02-29","format":"  "})", "[2/29/2024]"},
      {"developer.datePicker", R"({"date":"2023-02-29"})", "bad parameters: date: YYYY-MM-DD"},
      {"developer.datePicker", R"({"date":"2024-2-9"})", "bad parameters: date: YYYY-MM-DD"},
      {"developer.datePicker", R"({"date":5})", "[Pick a date.]"},
      {"developer.datePicker", "{}", "[Pick a date.]"},
  };
  for (const Case& c : cases) {
    Session s = session_of("");
    auto r = s.run(c.id, params(c.p));
    EXPECT_EQ(r ? body(s) : r.error().to_string(), c.want) << c.p;
  }
  Session s = session_of("");
  run_ok(s, "developer.datePicker", R"({"date":"2024-02-29"})");
  const ContentControl made = first(s);
  const auto& date = std::get<ControlKind::Date>(made.kind.value);
  EXPECT_EQ(date.full_date, "2024-02-29T00:00:00Z");
  EXPECT_EQ(date.format, "M/d/yyyy");
  EXPECT_EQ(date.lid, "en-US");
  EXPECT_EQ(date.calendar, "gregorian");
  EXPECT_EQ(date.store_as, "dateTime");
  EXPECT_FALSE(first(s).showing_placeholder);

  Session combo = session_of("");
  // A plain string serves as both display and value. The object without a display, the number and
  // the empty string are dropped, which leaves two entries.
  run_ok(combo, "developer.comboBox", R"({"items":["A",{"display":"B","value":"b"},{"value":"x"},5,""]})");
  const auto items = std::get<ControlKind::ComboBox>(first(combo).kind.value).items;
  EXPECT_EQ(items, (std::vector<doc::ListItem>{{"A", "A"}, {"B", "b"}}));

  // Only the first 1000 elements are looked at.
  json::Value many = json::Value::array();
  // Elements 0 to 998 are numbers, which make no entries, and 999 to 1199 are strings. Only "999"
  // lies within the limit, so the limit counts elements examined, not entries kept.
  for (int k = 0; k < 1200; ++k) many.push(json::Value(k < 999 ? json::Value(5) : json::Value(std::to_string(k))));
  EXPECT_EQ(cmd::controls::items_param(many), (std::vector<doc::ListItem>{{"999", "999"}}));

  Session titled = session_of("");
  std::string title = "a\tb\nc";
  title += std::string(2000, 'x');
  json::Value p = json::Value::object({{"title", json::Value(title)}, {"tag", json::Value("t\u0085\uFFFCg\x7F")}});
  ASSERT_TRUE(titled.run("developer.richText", p));
  // Cleaning comes before the cut: the tab and newline go, then 1024 characters are kept, abc and
  // 1021 x. Cutting first would leave only 1019 x.
  EXPECT_EQ(first(titled).title, "abc" + std::string(1021, 'x'));
  EXPECT_EQ(first(titled).tag, "tg");
  // U+0080 is a control character and goes; the soft hyphen and the no-break space lie above that
  // range and stay.
  EXPECT_EQ(cmd::controls::clean_text("\u00E9\u00AD\u0080\u00A0"), "\u00E9\u00AD\u00A0");
  EXPECT_EQ(cmd::controls::clean_text(std::string(1100, 'a') + "\u00E9").size(), 1024u);
  std::string wide;
  for (int k = 0; k < 1100; ++k) wide += "\u00E9";
  // Each é is two bytes, so 1024 kept characters make 2048 bytes: the limit counts characters, not
  // bytes.
  EXPECT_EQ(cmd::controls::clean_text(wide).size(), 2048u);
}

TEST(ControlInsert, InsideLockedControls) {
  struct Case {
    ControlLock lock;
    std::string want;
  };
  // Both locks on the contents refuse a new control inside them. SdtLocked guards the control
  // itself, so its contents can still take one.
  const Case cases[] = {
      {ControlLock::ContentLocked, "The contents of this content control can't be edited."},
      {ControlLock::SdtContentLocked, "The contents of this content control can't be edited."},
      {ControlLock::SdtLocked, "[c[Type here.]d]"},
      {ControlLock::Unlocked, "[c[Type here.]d]"},
  };
  for (const Case& c : cases) {
    Session s = session_of("[cd]", {control(ControlKind::RichText{}, c.lock)});
    select(s, 0, 4, 0, 4);
    auto r = s.run("developer.plainText", params("{}"));
    EXPECT_EQ(r ? body(s) : r.error().to_string(), c.want);
    if (!r) {
      // The refusal must also be left in the session, not just returned to the caller.
      EXPECT_EQ(s.last_error, c.want);
    }
  }
  // Across stories there is no paragraph to place it in.
  Session s = session_of("ab");
  doc::Part header;
  header.blocks.push_back(doc::para_block(doc::Paragraph::with_text("head", {})));
  s.doc.parts.emplace(1, std::move(header));
  s.sel = Selection{doc::Pos::body(0, 1), doc::Pos{doc::StoryRef::part(1), doc::Path::top(0), 2}};
  EXPECT_EQ(outcome(s, "developer.richText"), "no paragraph at the selection");
}

TEST(ControlInsert, ParseAndFormatDates) {
  // Space around the text is trimmed and a time after the date is ignored. The fields are four,
  // two and two characters wide, but a plus sign may fill a place, so "+202" is the year 202. Days
  // are checked against month and leap year: 2000 has a February 29, 2100 has none. Year zero and
  // negative years are refused.
  const std::pair<std::string_view, std::optional<Ymd>> parsed[] = {
      {"2024-02-29", Ymd{2024, 2, 29}},
      {" 2024-02-29\t", Ymd{2024, 2, 29}},
      {"2024-02-29T10:00:00Z", Ymd{2024, 2, 29}},
      {"2000-02-29", Ymd{2000, 2, 29}},
      {"9999-12-31", Ymd{9999, 12, 31}},
      {"+202-01-01", Ymd{202, 1, 1}},
      {"2024-+2-09", Ymd{2024, 2, 9}},
      {"2023-02-29", std::nullopt},
      {"2100-02-29", std::nullopt},
      {"2024-2-9", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-04-31", std::nullopt},
      {"0000-01-01", std::nullopt},
      {"-001-01-01", std::nullopt},
      {"20x4-01-01", std::nullopt},
      {"2024/01/01", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : parsed) EXPECT_EQ(cmd::controls::parse_date(text), want) << text;

  // Weekdays have to be right on both sides of 1970-01-01, a Thursday: the day before it gives
  // Wednesday, and year 1 begins on a Monday. yyyy pads to four digits, so year 1 prints as 0001,
  // while d and M print bare numbers.
  const std::tuple<std::string_view, Ymd, std::string> formatted[] = {
      {"M/d/yyyy", {2024, 2, 29}, "2/29/2024"},
      {"dddd", {1970, 1, 1}, "Thursday"},
      {"dddd", {1969, 12, 31}, "Wednesday"},
      {"ddd d MMM yyyy", {1, 1, 1}, "Mon 1 Jan 0001"},
      {"dddd, MMMM d, yyyy", {2024, 3, 5}, "Tuesday, March 5, 2024"},
  };
  for (const auto& [picture, date, want] : formatted) {
    EXPECT_EQ(cmd::controls::format_date_value(picture, date), want) << picture;
  }
}

}  // namespace
}  // namespace brivel::engine
