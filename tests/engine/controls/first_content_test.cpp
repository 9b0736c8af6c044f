// What first goes into a control showing its placeholder replaces the
// placeholder, whatever command puts it there; and a control that a table
// or a paragraph break went into is saved holding what it held in the
// session, no more.

#include "control_support.h"
#include "doc/document/control.h"
#include "doc/table/table.h"
#include "engine/io/io.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brivel::engine {
namespace {

using namespace controls_test;

// A 1 × 1 PNG.
constexpr std::string_view PNG =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

TEST(ControlFirstContent, ReplacesTheShownPlaceholder) {
  struct Case {
    std::string_view control;
    std::string_view command;
    std::string params;
    std::string_view shown;  // the body afterwards, anchors drawn
  };
  const Case cases[] = {
      {"developer.richText", "insert.link", R"({"url":"https://example.org","text":"ln"})", "[ln]"},
      {"developer.richText", "text.insert", R"({"text":"typed"})", "[typed]"},
      {"developer.richText", "insert.field", R"({"instr":"PAGE"})", "[*]"},
      {"developer.richText", "insert.picture", R"({"data":")" + std::string(PNG) + R"("})", "[*]"},
      {"developer.plainText", "insert.link", R"({"url":"https://example.org","text":"ln"})", "[ln]"},
      {"developer.comboBox", "insert.link", R"({"url":"https://example.org","text":"ln"})", "[ln]"},
      {"developer.dropDown", "insert.link", R"({"url":"https://example.org","text":"ln"})", "[ln]"},
      {"developer.dropDown", "insert.field", R"({"instr":"PAGE"})", "[*]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.control) + " then " + std::string(c.command));
    Session s = session_of("");
    run_ok(s, c.control);
    ASSERT_TRUE(first(s).showing_placeholder);
    run_ok(s, c.command, c.params);
    EXPECT_EQ(body(s), c.shown);
    EXPECT_FALSE(first(s).showing_placeholder);
  }
}

// A drop-down list showing its placeholder takes the first typed text in
// place of the placeholder, as it takes a field; once it shows that it
// takes no more typing.
TEST(ControlFirstContent, ADropDownListTakesTheFirstTextForItsPlaceholder) {
  Session s = session_of("");
  run_ok(s, "developer.dropDown", R"({"items":["one","two"]})");
  ASSERT_TRUE(first(s).showing_placeholder);
  run_ok(s, "text.insert", R"({"text":"typed"})");
  EXPECT_EQ(body(s), "[typed]");
  EXPECT_FALSE(first(s).showing_placeholder);
  EXPECT_EQ(style_at(s, 0, 3), "");
  select(s, 0, 5, 0, 5);
  auto r = s.run("text.insert", params(R"({"text":"x"})"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "Choose an entry from the list.");
  EXPECT_EQ(body(s), "[typed]");
  // A locked one still refuses.
  Session locked = session_of("");
  run_ok(locked, "developer.dropDown", R"({"items":["one"]})");
  run_ok(locked, "developer.properties", R"({"lockEdit":true})");
  select(locked, 0, 5, 0, 5);
  const std::string before = body(locked);
  EXPECT_FALSE(locked.run("text.insert", params(R"({"text":"x"})")));
  EXPECT_EQ(body(locked), before);
}

// The plain text of a story's paragraphs and tables, cells joined by "|".
std::string flat(const doc::Document& d, const doc::BlockList& blocks) {
  std::string out;
  for (const Arc<doc::Block>& b : blocks) {
    if (const doc::Paragraph* p = b->para()) {
      out += draw(*p) + "/";
    } else if (const doc::Table* t = b->table()) {
      out += "{";
      for (const doc::Row& row : t->rows) {
        for (const doc::Cell& cell : row.cells) out += flat(d, cell.blocks) + "|";
      }
      out += "}/";
    }
  }
  return out;
}

// The text a control holds, from its content start to its end anchor,
// paragraphs and tables between included.
std::string held(const doc::Document& d, const doc::ControlRange& r) {
  std::string out;
  const std::vector<doc::Path> paths = d.para_paths(doc::StoryRef::body());
  bool inside = false;
  for (const doc::Path& path : paths) {
    const doc::Paragraph* p = d.para(doc::StoryRef::body(), path);
    const std::string drawn = draw(*p);
    (void)drawn;
    const uint64_t from = path == r.start.path ? r.start.off + doc::OBJECT_ANCHOR.size() : 0;
    if (path == r.start.path) inside = true;
    if (!inside) continue;
    const uint64_t to = path == r.end.path ? r.end.off : p->text.size();
    for (uint64_t k = from; k < to;) {
      if (std::string_view(p->text).substr(k).starts_with(doc::OBJECT_ANCHOR)) {
        k += doc::OBJECT_ANCHOR.size();
        continue;
      }
      out += p->text[k++];
    }
    out += "/";
    if (path == r.end.path) break;
  }
  return out;
}

// A rich-text control typed into after "Before " and given a table holds
// the table, not the text before it, in the session and once saved and
// opened again.
TEST(ControlFirstContent, AControlHoldingATableIsSavedAsItIs) {
  struct Case {
    std::string_view before;
    std::string_view after;
  };
  const Case cases[] = {{"Before ", ""}, {"Before ", " after"}, {"", " after"}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + std::string(c.before) + "\" \"" + std::string(c.after) + "\"");
    Session s = session_of(std::string(c.before) + std::string(c.after));
    select(s, 0, c.before.size(), 0, c.before.size());
    run_ok(s, "developer.richText", R"({"tag":"rt"})");
    run_ok(s, "insert.table", R"({"rows":2,"cols":2})");
    run_ok(s, "text.insert", R"({"text":"Z"})");
    ASSERT_EQ(ranges(s).size(), 1u);
    const std::string in_session = held(s.doc, ranges(s)[0]);
    EXPECT_EQ(in_session.find("Before"), std::string::npos) << in_session;
    EXPECT_EQ(in_session.find("after"), std::string::npos) << in_session;
    EXPECT_NE(in_session.find('Z'), std::string::npos) << in_session;
    const std::string text = flat(s.doc, s.doc.body);

    auto saved = io::save_bytes_opts("rt.docx", s.doc, std::nullopt);
    ASSERT_TRUE(saved) << saved.error();
    auto reopened = io::open_bytes("rt.docx", saved->bytes);
    ASSERT_TRUE(reopened) << reopened.error();
    const std::vector<doc::ControlRange> read = reopened->control_ranges(doc::StoryRef::body());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].control.tag, "rt");
    EXPECT_EQ(held(*reopened, read[0]), in_session);
    EXPECT_EQ(flat(*reopened, reopened->body), text);
  }
}

// A paragraph break of any kind inside a control round words of one
// paragraph leaves the words beside the control outside it, in the
// session and once saved and opened again, which shows a control that
// spans paragraphs only around whole ones.
TEST(ControlFirstContent, AControlABreakGoesIntoIsSavedAsItIs) {
  const std::vector<std::pair<std::string_view, std::string_view>> breaks = {
      {"text.insert", R"({"text":"\r"})"},
      {"text.insert", R"({"text":"one\rtwo\rthree"})"},
      {"insert.blankPage", "{}"},
      {"insert.table", R"({"rows":1,"cols":1})"},
  };
  for (const auto& [command, given] : breaks) {
    SCOPED_TRACE(std::string(command) + " " + std::string(given));
    Session s = session_of("Before middle after");
    select(s, 0, 7, 0, 13);
    run_ok(s, "developer.richText", R"({"tag":"rt"})");
    select(s, 0, 13, 0, 13);
    run_ok(s, command, given);
    ASSERT_EQ(ranges(s).size(), 1u);
    const std::string in_session = held(s.doc, ranges(s)[0]);
    EXPECT_EQ(in_session.find("Before"), std::string::npos) << in_session;
    EXPECT_EQ(in_session.find("after"), std::string::npos) << in_session;
    EXPECT_NE(in_session.find("mid"), std::string::npos) << in_session;
    EXPECT_NE(in_session.find("dle"), std::string::npos) << in_session;
    const std::string text = flat(s.doc, s.doc.body);

    auto saved = io::save_bytes_opts("rt.docx", s.doc, std::nullopt);
    ASSERT_TRUE(saved) << saved.error();
    auto reopened = io::open_bytes("rt.docx", saved->bytes);
    ASSERT_TRUE(reopened) << reopened.error();
    const std::vector<doc::ControlRange> read = reopened->control_ranges(doc::StoryRef::body());
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(held(*reopened, read[0]), in_session);
    EXPECT_EQ(flat(*reopened, reopened->body), text);
  }
}

}  // namespace
}  // namespace brivel::engine
