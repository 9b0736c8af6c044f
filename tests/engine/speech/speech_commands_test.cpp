// The read-aloud commands through Session::run, on a muted engine, and
// moving the caret past citations.

#include "engine/cmd/registry.h"
#include "engine/speech/sentences.h"

#include "cmd_support.h"
#include "speech/speech_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace brivel::engine::speech {
namespace {

using cmd_test::outcome;
using speech_test::document_of;
using speech_test::field_end;
using speech_test::field_start;
using speech_test::para;
using speech_test::simple_field;

Session muted_session(doc::Document d) {
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  Options options;
  options.muted = true;
  s.read_aloud = ReadAloud(std::move(options));
  return s;
}

Session muted_session(std::initializer_list<std::string_view> texts) {
  std::vector<doc::Paragraph> paras;
  for (std::string_view t : texts) paras.push_back(para(t));
  return muted_session(document_of(std::move(paras)));
}

// "state index/count current-text" of a status result, or the error.
std::string brief(Session& s, std::string_view id, std::string_view params = "{}") {
  auto r = s.run(id, cmd_test::params(params));
  if (!r) return r.error().to_string();
  const json::Value* current = r->get("current");
  std::string text = current && current->is_object() ? current->get("text")->string_value() : "-";
  return r->get("state")->string_value() + " " + std::to_string(r->get("index")->u64_value()) + "/" +
         std::to_string(r->get("count")->u64_value()) + " " + text;
}

TEST(ReadAloudCommands, StartPauseResumeAndMoves) {
  Session s = muted_session({"One. Two. Three."});
  EXPECT_EQ(brief(s, "readAloud.status"), "stopped 0/0 -");
  EXPECT_EQ(brief(s, "review.readAloud"), "playing 0/3 One.");
  EXPECT_EQ(brief(s, "review.readAloud"), "paused 0/3 One.");
  EXPECT_EQ(brief(s, "review.readAloud"), "playing 0/3 One.");
  EXPECT_EQ(brief(s, "readAloud.previous"), "playing 0/3 One.");
  EXPECT_EQ(brief(s, "readAloud.next"), "playing 1/3 Two.");
  EXPECT_EQ(brief(s, "readAloud.next"), "playing 2/3 Three.");
  EXPECT_EQ(brief(s, "readAloud.next"), "playing 2/3 Three.");
  EXPECT_EQ(brief(s, "readAloud.playPause"), "paused 2/3 Three.");
  EXPECT_EQ(brief(s, "readAloud.playPause"), "playing 2/3 Three.");
  // Stopped, "next" plays on from the sentence after.
  EXPECT_EQ(brief(s, "readAloud.previous"), "playing 1/3 Two.");
  EXPECT_EQ(brief(s, "readAloud.stop"), "stopped 1/3 -");
  EXPECT_EQ(outcome(s, "readAloud.status"),
            R"({"count":3,"current":null,"error":null,"index":1,"open":false,"rate":1.0,"skipCitations":true,)"
            R"("state":"stopped"})");
  EXPECT_EQ(brief(s, "readAloud.next"), "playing 2/3 Three.");
  EXPECT_EQ(brief(s, "readAloud.stop"), "stopped 2/3 -");
  // After a stop, play/pause resumes the old list where it stopped, while
  // "review.readAloud" builds a new one from the caret.
  EXPECT_EQ(brief(s, "readAloud.playPause"), "playing 2/3 Three.");
  EXPECT_EQ(brief(s, "readAloud.stop"), "stopped 2/3 -");
  cmd_test::select(s, 0, 5, 0, 5);
  EXPECT_EQ(brief(s, "review.readAloud"), "playing 0/2 Two.");
  EXPECT_EQ(outcome(s, "readAloud.status"),
            R"({"count":2,"current":{"end":{"off":9,"path":[0],"story":"body"},"start":{"off":5,"path":[0],)"
            R"("story":"body"},"text":"Two."},"error":null,"index":0,"open":true,"rate":1.0,"skipCitations":true,)"
            R"("state":"playing"})");
  EXPECT_EQ(brief(s, "readAloud.stop"), "stopped 0/2 -");
}

TEST(ReadAloudCommands, WhatIsRead) {
  // The caret after the last word reads the whole story.
  Session end = muted_session({"First. Second.", "Last."});
  cmd_test::select(end, 1, 5, 1, 5);
  EXPECT_EQ(brief(end, "review.readAloud"), "playing 0/3 First.");
  (void)end.run("readAloud.stop", json::Value::object());

  // A selection inside one paragraph reads the selected characters only.
  Session sel = muted_session({"One. Two. Three."});
  cmd_test::select(sel, 0, 13, 0, 5);
  auto r = sel.run("review.readAloud", json::Value::object());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->get("count")->u64_value(), 2u);
  EXPECT_EQ(r->get("current")->get("start")->to_compact(), R"({"off":5,"path":[0],"story":"body"})");
  EXPECT_EQ(brief(sel, "readAloud.next"), "playing 1/2 Thr");
  (void)sel.run("readAloud.stop", json::Value::object());

  // Nothing readable: the state stays as it was. Play/pause with no list
  // acts as "review.readAloud".
  Session empty = muted_session({""});
  EXPECT_EQ(brief(empty, "review.readAloud"), "there's nothing to read");
  EXPECT_EQ(brief(empty, "readAloud.playPause"), "there's nothing to read");
  EXPECT_EQ(brief(empty, "readAloud.status"), "stopped 0/0 -");
  Session dots = muted_session({"\u2026 !", "[]"});
  EXPECT_EQ(brief(dots, "review.readAloud"), "there's nothing to read");
  Session plain = muted_session({"Hello there."});
  EXPECT_EQ(brief(plain, "readAloud.playPause"), "playing 0/1 Hello there.");
  EXPECT_EQ(brief(plain, "readAloud.playPause"), "paused 0/1 Hello there.");
  (void)plain.run("readAloud.stop", json::Value::object());
}

TEST(ReadAloudCommands, Speed) {
  Session s = muted_session({"One."});
  struct Case {
    std::string_view params;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {R"({"value":5})", "3.0"},
      {R"({"rate":0.75})", "0.75"},
      {R"({"value":1.2})", "1.2000000476837158"},
      {R"({"value":"fast","rate":2})", "2.0"},
      {R"({"value":0})", "0.5"},
      {R"({"value":1e300})", "bad parameters: `value` (number, 0.5…3) is required"},
      {R"({"value":"fast"})", "bad parameters: `value` (number, 0.5…3) is required"},
      {R"({})", "bad parameters: `value` (number, 0.5…3) is required"},
      {R"([1])", "bad parameters: `value` (number, 0.5…3) is required"},
  };
  for (const Case& c : cases) {
    auto r = s.run("readAloud.speed", cmd_test::params(c.params));
    EXPECT_EQ(r ? r->get("rate")->to_compact() : r.error().to_string(), c.expected) << c.params;
  }
  // A failed call leaves the rate as it was.
  EXPECT_EQ(s.read_aloud.rate(), 0.5f);
}

TEST(ReadAloudCommands, SwitchingCitations) {
  const std::string zotero = "ADDIN ZOTERO_ITEM CSL_CITATION {}";
  Session s = muted_session(document_of({
      para("Intro here. A citation (#12#) here. Then more.", {field_start(zotero), field_end()}),
  }));
  auto skip = [&](std::string_view p) {
    auto r = s.run("readAloud.skipCitations", cmd_test::params(p));
    return r ? r->get("skipCitations")->to_compact() : r.error().to_string();
  };
  EXPECT_EQ(skip("{}"), "false");
  EXPECT_EQ(skip("{}"), "true");
  EXPECT_EQ(skip(R"({"value":"yes"})"), "false");
  EXPECT_EQ(skip(R"({"value":true})"), "true");

  EXPECT_EQ(brief(s, "review.readAloud"), "playing 0/3 Intro here.");
  EXPECT_EQ(brief(s, "readAloud.next"), "playing 1/3 A citation here.");
  // The same value changes nothing, even while reading.
  const uint64_t generation = s.read_aloud.generation();
  EXPECT_EQ(skip(R"({"value":true})"), "true");
  EXPECT_EQ(s.read_aloud.generation(), generation);
  EXPECT_EQ(brief(s, "readAloud.status"), "playing 1/3 A citation here.");
  // Switching rebuilds the list from the current sentence and keeps a pause.
  EXPECT_EQ(brief(s, "readAloud.playPause"), "paused 1/3 A citation here.");
  EXPECT_EQ(skip(R"({"value":false})"), "false");
  EXPECT_EQ(brief(s, "readAloud.status"), "paused 0/2 A citation (12) here.");
  EXPECT_EQ(skip("{}"), "true");
  EXPECT_EQ(brief(s, "readAloud.status"), "paused 0/2 A citation here.");
  (void)s.run("readAloud.stop", json::Value::object());
  // "review.readAloud" stores the flag for later readings.
  EXPECT_EQ(outcome(s, "review.readAloud", R"({"skipCitations":false})").find(R"("skipCitations":false)") !=
                std::string::npos,
            true);
  EXPECT_FALSE(s.read_aloud.skip_citations);
  (void)s.run("readAloud.stop", json::Value::object());
}

TEST(ReadAloudCommands, MovingPastCitations) {
  const std::string cite = "CITATION Key2020";
  // Paragraph 0: "See [1], [2]; [3] and # end." — three complex citation
  // fields separated by ", " and "; ", then a citation field object.
  Session s = muted_session(document_of({
      para("See #[1]#, #[2]#; #[3]# and # end.",
           {field_start(cite), field_end(), field_start(cite), field_end(), field_start(cite), field_end(),
            simple_field("ADDIN EN.CITE", "(4)")}),
      para("No citations here."),
  }));
  // Offsets: "See " 0-3; start [1] at 4, its end anchor at 10 (past 13);
  // ", " 13-14; [2] 15..24; "; " 24-25; [3] 26..35; " and " 35-39;
  // the object at 40 (past 43).
  struct Case {
    uint64_t anchor;
    uint64_t focus;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {0, 0, "35"},    // before the first: past the whole cluster
      {4, 4, "35"},    // at a citation's start
      {7, 7, "35"},    // inside a citation
      {13, 13, "35"},  // exactly at the end of [1]: past the next ones
      {35, 35, "43"},  // at the end of [3]: past the field object
      {36, 36, "43"},
      {43, 43, "there's no citation after the caret"},
      {0, 38, "43"},   // a selection: its later end
      {38, 0, "43"},
  };
  for (const Case& c : cases) {
    cmd_test::select(s, 0, c.anchor, 0, c.focus);
    s.goal_x = 12.0f;
    auto r = s.run("caret.pastCitation", json::Value::object());
    if (!r) {
      EXPECT_EQ(r.error().to_string(), c.expected) << c.anchor;
      EXPECT_EQ(s.sel, (Selection{doc::Pos::body(0, c.anchor), doc::Pos::body(0, c.focus)}));
      continue;
    }
    EXPECT_EQ(std::to_string(s.sel.focus.off), c.expected) << c.anchor << "-" << c.focus;
    EXPECT_TRUE(s.sel.is_collapsed());
    EXPECT_FALSE(s.goal_x);
    EXPECT_EQ(r->get("focus")->get("off")->u64_value(), s.sel.focus.off);
  }
  // In the next paragraph there is none.
  cmd_test::select(s, 1, 0, 1, 0);
  EXPECT_EQ(outcome(s, "caret.pastCitation"), "there's no citation after the caret");
}

TEST(ReadAloudCommands, RowsOfTheTable) {
  const Registry registry = cmd::registry();
  const std::vector<std::string_view> ids = {"review.readAloud",        "readAloud.playPause", "readAloud.next",
                                             "readAloud.previous",      "readAloud.stop",      "readAloud.speed",
                                             "readAloud.skipCitations", "readAloud.status",    "caret.pastCitation"};
  std::vector<std::string_view> found;
  for (const CommandSpec& spec : registry.specs()) {
    if (std::find(ids.begin(), ids.end(), spec.id) != ids.end()) {
      found.push_back(spec.id);
      EXPECT_FALSE(spec.mutates) << spec.id;
    }
  }
  EXPECT_EQ(found, ids);
  EXPECT_EQ(registry.get("review.readAloud")->shortcut, "Mod+Alt+Space");
  EXPECT_EQ(registry.get("caret.pastCitation")->location, "Zotero › Citations");
}

}  // namespace
}  // namespace brivel::engine::speech
