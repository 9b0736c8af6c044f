// The command listing's parameter texts against what the handlers read: a
// key that a handler looks up and its text does not name is a key that no
// user of the listing can find.

#include "engine/cmd/registry.h"
#include "engine/p.h"
#include "engine/session.h"
#include "json/reader.h"
#include "cmd_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

// A session with the caret in a plain paragraph, or in the first cell of a
// two-by-two table.
Session listing_session(bool in_table) {
  Session s = cmd_test::real_session({"alpha beta", "one\ttwo", "three\tfour", "omega"});
  if (in_table) {
    cmd_test::select(s, 1, 0, 2, 10);
    MUST(s.run("table.fromText", json::Value::object()));
    s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), doc::Path{1, 0, 0, 0}, 0});
  } else {
    s.sel = Selection::caret(doc::Pos::body(0, 2));
  }
  return s;
}

TEST(ParamsText, KeyLogSeesTheReadersOnce) {
  const json::Value params = cmd_test::params(R"({"a": 1, "b": "x", "n": {"e": 2}})");
  p::KeyLog log(params);
  (void)p::f32(params, "a");
  (void)p::str(params, "b");
  (void)p::boolean(params, "c");
  (void)p::get(params, "a");
  // A member's members and other objects are not the command's keys.
  (void)p::f32(*params.get("n"), "e");
  const json::Value copy = params;
  (void)p::f32(copy, "f");
  {
    p::KeyLog inner(params);
    (void)p::u64(params, "d");
    EXPECT_EQ(inner.keys(), std::vector<std::string>{"d"});
  }
  EXPECT_EQ(log.keys(), (std::vector<std::string>{"a", "b", "c"}));
}

// Rows whose published text leaves out a key that the handler reads: the
// listing's texts of these commands are kept as they have always read.
bool published_without(std::string_view id, std::string_view key) {
  constexpr std::pair<std::string_view, std::string_view> KNOWN[] = {
      {"layout.verticalAlign", "value"},
      {"layout.differentFirstPage", "value"},
      {"layout.differentOddEven", "value"},
      // Text Fill takes "color" when "fill" is absent, though its text names
      // only "fill".
      {"wordArt.textFill", "color"},
      // The diagram colour readers take "variant" before "colors", the
      // legend "position" when "pos" is no string, the data labels "value"
      // when "on" is no bool.
      {"insert.smartArt", "variant"},
      {"smartArt.colors", "colors"},
      {"chart.legend", "position"},
      {"chart.dataLabels", "value"},
      // The mail-merge switches take an optional "value" and Find
      // Recipient its "text", as their published texts have never said.
      {"mailings.highlightFields", "value"},
      {"mailings.preview", "value"},
      {"mailings.findRecipient", "text"},
      // Resolve, Ignore All, the proofing marks and the thesaurus read a key
      // that their published "{}" leaves out.
      {"review.resolveComment", "id"},
      {"review.resolveComment", "value"},
      {"review.ignoreAll", "word"},
      {"review.proofing", "value"},
      {"review.thesaurus", "word"},
      // AutoSave takes an optional "value", and AutoText deletes as Quick
      // Parts does, though their texts say neither.
      {"file.autosave", "value"},
      {"insert.autoText", "delete"},
      // Reading Speed takes "rate" when "value" is no usable number, and
      // Play/Pause with nothing to play acts as Read Aloud with its
      // "skipCitations".
      {"readAloud.speed", "rate"},
      {"readAloud.playPause", "skipCitations"},
      // The tools rows whose published texts are "{}": the Border Painter's
      // borders, Show Markup's switch and the effects' name.
      {"table.borderPainter", "kind"},
      {"table.borderPainter", "width"},
      {"table.borderPainter", "color"},
      {"review.showMarkup", "value"},
      {"design.effects", "name"},
  };
  for (const auto& [known_id, known_key] : KNOWN) {
    if (known_id == id && known_key == key) return true;
  }
  return false;
}

TEST(ParamsText, EveryCommandNamesTheKeysItsHandlerReads) {
  const Registry registry = cmd::registry();
  for (const CommandSpec& spec : registry.specs()) {
    std::vector<std::string> unnamed;
    for (const bool in_table : {false, true}) {
      Session s = listing_session(in_table);
      const json::Value params = json::Value::object();
      p::KeyLog log(params);
      (void)s.run(spec.id, params);
      for (const std::string& key : log.keys()) {
        const bool named =
            spec.params.find("\"" + key + "\"") != std::string_view::npos || published_without(spec.id, key);
        if (!named && std::find(unnamed.begin(), unnamed.end(), key) == unnamed.end()) unnamed.push_back(key);
      }
    }
    std::string list;
    for (const std::string& key : unnamed) list += " `" + key + "`";
    EXPECT_TRUE(unnamed.empty()) << spec.id << " reads" << list << ", which its text does not name: " << spec.params;
  }
}

}  // namespace
}  // namespace brivel::engine
