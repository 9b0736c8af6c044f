// Bullets, numbering, list levels and restarting through Session::run:
// toggling, continuing, reusing, the joining and leaving steps, and the
// restart walk.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "json/codec.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using namespace cmd_test;

doc::ParaProps& list_props(Session& s, uint32_t block) { return s.doc.body[block].make_mut().para()->props.make_mut(); }

void run_list_ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
}

// Each paragraph's numbering: "-" unset, else "num:level".
std::string membership(const Session& s) {
  std::string out;
  for (size_t k = 0; k < s.doc.body.size(); ++k) {
    const auto& n = s.doc.body[k]->para()->props->numbering;
    out += n ? std::to_string(n->num) + ":" + std::to_string(n->level) : "-";
    out += k + 1 < s.doc.body.size() ? " " : "";
  }
  return out;
}

std::string first_text(const Session& s, uint32_t num) {
  const doc::Level* level = s.doc.numbering.level(num, 0);
  return level ? level->text : "?";
}

TEST(ListButtons, JoiningAndToggling) {
  Session s = real_session({"a", "b", "c"});
  list_props(s, 1).style = "Heading1";
  list_props(s, 0).indent_left = 40;
  list_props(s, 0).indent_right = 7;
  select(s, 0, 0, 1, 1);
  run_list_ok(s, "para.bullets");
  EXPECT_EQ(membership(s), "1:0 1:0 -");
  EXPECT_EQ(first_text(s, 1), "\u2022");
  const doc::ParaProps& joined = s.doc.body[0]->para()->props;
  EXPECT_EQ(joined.style, std::optional<std::string>("ListParagraph"));
  EXPECT_FALSE(joined.indent_left);
  EXPECT_EQ(joined.indent_right, std::optional<float>(7));
  EXPECT_EQ(s.doc.body[1]->para()->props->style, std::optional<std::string>("Heading1"));

  // All items of a bulleted list: the same button takes them out.
  run_list_ok(s, "para.bullets");
  EXPECT_EQ(membership(s), "0:0 0:0 -");
  EXPECT_FALSE(s.doc.body[0]->para()->props->style);
  EXPECT_EQ(s.doc.body[1]->para()->props->style, std::optional<std::string>("Heading1"));

  // A bullet list of the kind exists: it is reused, not made again.
  select(s, 2, 0, 2, 0);
  run_list_ok(s, "para.bullets");
  EXPECT_EQ(membership(s), "0:0 0:0 1:0");
  EXPECT_EQ(s.doc.numbering.nums.size(), 1u);
}

TEST(ListButtons, KindsAndTheKindTest) {
  struct Case {
    const char* first;   // command and params on paragraph 0
    const char* second;  // command and params on paragraph 1 (after it)
    const char* want;
  };
  const Case cases[] = {
      // A numbered list just before is continued.
      {"para.numbering {}", "para.numbering {}", "1:0 1:0"},
      // "lowerLetter" compares texts: "%1)" is not "%1.", so a new list.
      {"para.numbering {}", R"(para.numbering {"kind":"lowerLetter"})", "1:0 2:0"},
      // "upperLetter" has "%1." too, but another format: a new list.
      {"para.numbering {}", R"(para.numbering {"kind":"upperLetter"})", "1:0 2:0"},
      // The same kind named again continues.
      {R"(para.numbering {"kind":"lowerRoman"})", R"(para.numbering {"kind":"lowerRoman"})", "1:0 1:0"},
      // An unknown kind falls back to numbered but still compares texts.
      {R"(para.numbering {"kind":"lowerLetter"})", R"(para.numbering {"kind":"nope"})", "1:0 2:0"},
      // A bullet list before a numbered request does not continue.
      {"para.bullets {}", "para.numbering {}", "1:0 2:0"},
      // "kind":"bullet" through para.numbering acts as bullets.
      {"para.bullets {}", R"(para.numbering {"kind":"bullet"})", "1:0 1:0"},
      // A glyph kind: its own list, found again by kind.
      {R"(para.bullets {"kind":"-"})", R"(para.multilevel {"kind":"-"})", "1:0 1:0"},
      // "off" works whatever the command.
      {"para.numbering {}", R"(para.multilevel {"off":true})", "1:0 0:0"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"a", "b"});
    for (int k = 0; k < 2; ++k) {
      const std::string call = k == 0 ? c.first : c.second;
      const size_t space = call.find(' ');
      select(s, static_cast<uint32_t>(k), 0, static_cast<uint32_t>(k), 0);
      run_list_ok(s, call.substr(0, space), call.substr(space + 1));
    }
    EXPECT_EQ(membership(s), c.want) << c.first << " then " << c.second;
  }
}

// Asking for another format of a numbered list switches the format: the
// whole first level (format, text, first number) is compared, and the
// second level tells a legal list (1.1.) from a plain one.
TEST(ListButtons, AnotherFormatSwitchesTheList) {
  struct Case {
    const char* command;
    const char* params;
    const char* want;         // membership afterwards
    const char* first_level;  // the first level's format (JSON) and text, "" when out of lists
    const char* second_text;  // the second level's text
  };
  const Case cases[] = {
      {"para.numbering", R"({"kind":"lowerRoman"})", "2:0 2:0 2:0", R"("lowerRoman" %1.)", "%2."},
      {"para.numbering", R"({"kind":"upperLetter"})", "2:0 2:0 2:0", R"("upperLetter" %1.)", "%2."},
      {"para.multilevel", R"({"kind":"legal"})", "2:0 2:0 2:0", R"("decimal" %1.)", "%1.%2."},
      {"para.multilevel", R"({"kind":"outline"})", "2:0 2:0 2:0", R"("upperRoman" %1.)", "%2."},
      // The same format asked for takes the paragraphs out, as the button does.
      {"para.numbering", R"({"kind":"number"})", "0:0 0:0 0:0", "", ""},
      {"para.numbering", "{}", "0:0 0:0 0:0", "", ""},
      {"para.multilevel", "{}", "0:0 0:0 0:0", "", ""},
  };
  for (const Case& c : cases) {
    Session s = real_session({"a", "b", "c"});
    select(s, 0, 0, 2, 1);
    run_list_ok(s, "para.numbering");  // "1. 2. 3."
    ASSERT_EQ(membership(s), "1:0 1:0 1:0");
    run_list_ok(s, c.command, c.params);
    EXPECT_EQ(membership(s), c.want) << c.command << " " << c.params;
    const auto& ref = s.doc.body[0]->para()->props->numbering;
    if (*c.first_level == '\0') continue;
    ASSERT_TRUE(ref && ref->num != 0) << c.params;
    const doc::Level* first = s.doc.numbering.level(ref->num, 0);
    const doc::Level* second = s.doc.numbering.level(ref->num, 1);
    ASSERT_TRUE(first && second) << c.params;
    EXPECT_EQ(json::to_value(first->format).to_compact() + " " + first->text, c.first_level) << c.params;
    EXPECT_EQ(second->text, c.second_text) << c.params;
    // Asked again, the same kind now takes them out.
    run_list_ok(s, c.command, c.params);
    EXPECT_EQ(membership(s), "0:0 0:0 0:0") << c.command << " " << c.params << " twice";
  }
}

TEST(ListButtons, GlyphListsKeepTheDefaultDeeperBullets) {
  Session s = real_session({"a"});
  run_list_ok(s, "para.bullets", R"({"kind":"-"})");
  const doc::AbstractNum* abstract = s.doc.numbering.abstract_of(1);
  ASSERT_TRUE(abstract);
  EXPECT_EQ(abstract->levels[0].text, "-");
  EXPECT_FALSE(abstract->levels[0].chr.font);
  EXPECT_EQ(abstract->levels[1].text, "\u25CB");
  EXPECT_EQ(abstract->levels[2].text, "\u25AA");
  EXPECT_EQ(abstract->levels[3].text, "\u2022");
}

TEST(ListButtons, NumberingTwiceRemovesItAndLevelsAreKept) {
  Session s = real_session({"a", "b", "c"});
  select(s, 0, 0, 2, 0);  // ends at offset 0 of "c": "c" is left out
  run_list_ok(s, "para.numbering");
  EXPECT_EQ(membership(s), "1:0 1:0 -");
  run_list_ok(s, "para.numbering");
  EXPECT_EQ(membership(s), "0:0 0:0 -");

  // A level-3 item joining another list keeps level 3.
  list_props(s, 0).numbering = doc::NumRef{1, 3};
  select(s, 0, 0, 1, 1);
  run_list_ok(s, "para.bullets");
  EXPECT_EQ(membership(s), "2:3 2:0 -");
}

TEST(ListButtons, ListLevel) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"level":12})", "1:8 0:8 -"}, {R"({"level":-1})", "1:0 0:0 -"}, {"{}", "1:0 0:0 -"},
      {R"({"level":2.7})", "1:2 0:2 -"}, {R"({"level":"3"})", "1:0 0:0 -"},
  };
  for (const auto& [p, want] : cases) {
    Session s = real_session({"a", "b", "c"});
    list_props(s, 0).numbering = doc::NumRef{1, 4};
    list_props(s, 1).numbering = doc::NumRef{0, 4};
    select(s, 0, 0, 2, 1);
    run_list_ok(s, "para.listLevel", p);
    EXPECT_EQ(membership(s), want) << p;
  }
}

TEST(ListButtons, RestartNumbering) {
  Session s = real_session({"one", "two", "three", "", "four", "other", "text", "five"});
  select(s, 0, 0, 4, 1);
  run_list_ok(s, "para.numbering");
  list_props(s, 3).numbering.reset();  // an empty paragraph between items
  list_props(s, 5).numbering = doc::NumRef{0, 0};
  list_props(s, 7).numbering = doc::NumRef{1, 1};
  EXPECT_EQ(membership(s), "1:0 1:0 1:0 - 1:0 0:0 - 1:1");
  select(s, 0, 0, 2, 1);  // only the caret counts
  run_list_ok(s, "para.restartNumbering");
  // From the third item on, up to "text" (plain, not empty), which stops it.
  EXPECT_EQ(membership(s), "1:0 1:0 2:0 - 2:0 0:0 - 1:1");
  const doc::Num* fresh = s.doc.numbering.num(2);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->abstract_id, s.doc.numbering.num(1)->abstract_id);
  EXPECT_EQ(fresh->start_overrides.size(), 9u);

  select(s, 6, 0, 6, 0);
  EXPECT_EQ(outcome(s, "para.restartNumbering"), "not in a numbered list");
  list_props(s, 6).numbering = doc::NumRef{42, 0};
  EXPECT_EQ(outcome(s, "para.restartNumbering"), "bad list");
}

TEST(ListButtons, UndoGivesTheJsonBack) {
  const char* calls[][2] = {
      {"para.bullets", "{}"},        {"para.numbering", R"({"kind":"lowerLetter"})"},
      {"para.multilevel", "{}"},     {"para.listLevel", R"({"level":3})"},
      {"para.restartNumbering", "{}"}, {"para.sort", R"({"descending":true})"},
  };
  for (const auto& call : calls) {
    Session s = real_session({"b", "a", "c"});
    list_props(s, 0).numbering = doc::NumRef{1, 0};
    list_props(s, 1).numbering = doc::NumRef{1, 1};
    s.doc.numbering.add_list(doc::ListKind(doc::ListKind::Number));
    select(s, 2, 1, 1, 0);  // the caret in the level-1 item
    const std::string before = json::to_compact(s.doc);
    run_list_ok(s, call[0], call[1]);
    EXPECT_TRUE(json::to_compact(s.doc) != before) << call[0];
    run_list_ok(s, "edit.undo");
    EXPECT_TRUE(json::to_compact(s.doc) == before) << call[0];
  }
}

}  // namespace
}  // namespace brivel::engine
