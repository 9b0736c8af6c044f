// The options command and the overtype switch: every check before any
// change, the dialog request, the user word list; neither takes an undo
// step.

#include "engine/cmd/options/options.h"
#include "proof/proof_lang.h"
#include "proof/user_words.h"
#include "text_support.h"

#include <gtest/gtest.h>

#include <string>

namespace brivel::engine {
namespace {

using namespace text_test;

// Runs a command that must succeed and hands back its value. The streamed message is evaluated
// only when the check fails, so error() isn't called on a success; a failure is recorded and the
// test goes on with a default value.
json::Value run_value(Session& s, std::string_view id, std::string_view p) {
  auto r = s.run(id, params(p));
  EXPECT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
  return r ? *r : json::Value();
}

TEST(TextOptions, TwoRowsThatChangeNoDocument) {
  const auto specs = cmd::options::specs();
  // A fatal check, because the lines below index both rows.
  ASSERT_EQ(specs.size(), 2u);
  EXPECT_EQ(specs[0].id, "file.options");
  EXPECT_EQ(specs[1].id, "text.overtype");
  EXPECT_FALSE(specs[0].mutates);
  EXPECT_FALSE(specs[1].mutates);
  EXPECT_EQ(specs[1].params, R"({"value"?: bool (default: toggle)})");
}

TEST(TextOptions, WithoutSettingsItAsksForTheDialog) {
  // All of these count as giving no setting: null parameters, a null value, an empty word list. A
  // pane that isn't a string falls back to general, while an unknown pane name is an error, as the
  // next test shows.
  for (const char* p : {"{}", "null", R"({"overtype":null})", R"({"addWords":[]})", R"({"pane":3})",
                        R"({"pane":"proofing"})"}) {
    Session s = real_session({"a"});
    const json::Value out = run_value(s, "file.options", p);
    EXPECT_EQ(*out.get("opened"), json::Value(true)) << p;
    ASSERT_EQ(s.ui_requests.size(), 1u) << p;
    // The expected pane is read off the parameter text itself: only the last case names one.
    const char* pane = std::string_view(p).find("proofing") != std::string_view::npos ? "proofing" : "general";
    EXPECT_EQ(s.ui_requests[0], json::Value::object({{"open", json::Value("options")}, {"pane", json::Value(pane)}}));
  }
  Session s = real_session({"a"});
  const json::Value out = run_value(s, "file.options", "{}");
  // Comparing the whole text pins the defaults and the key order. The dictionary is spliced in
  // from the output itself because the user word list belongs to the process, not the session, and
  // other tests may have added to it.
  EXPECT_EQ(out.to_compact(),
            R"({"author":"Brivel User","checkSpelling":true,"dictionary":)" +
                json::Value(*out.get("dictionary")).to_compact() +
                R"(,"ignoreInternet":true,"ignoreNumbers":true,"ignoreUppercase":true,"initials":"BU","insertKeyOvertype":false,"markGrammar":true,"marks":{"hidden":false,"paragraphs":false,"spaces":false,"tabs":false},"opened":true,"overtype":false,"typingReplacesSelection":true,"units":"inches"})");
}

TEST(TextOptions, EveryCheckComesBeforeAnyChange) {
  // Pairs of parameters and the full error text. Words are trimmed before they are quoted, so two
  // spaces are reported as "", and quotes and control characters appear escaped. A blank author is
  // reported under `name`.
  const char* cases[][2] = {
      {R"({"pane":"colors"})",
       "bad parameters: unknown pane `colors`; one of general, display, proofing, save, language, accessibility, "
       "advanced, agents"},
      {R"({"author":1})", "bad parameters: `author` must be a string"},
      {R"({"initials":[]})", "bad parameters: `initials` must be a string"},
      {R"({"units":"in"})", "bad parameters: `units` is one of inches, centimeters, millimeters, points, picas"},
      {R"({"overtype":"yes"})", "bad parameters: `overtype` must be true or false"},
      {R"({"marks":true})", "bad parameters: `marks` must be an object of true/false"},
      {R"({"marks":{"tabs":"x"}})", "bad parameters: `marks.tabs` must be true or false"},
      {R"({"checkSpelling":0})", "bad parameters: `checkSpelling` must be true or false"},
      {R"({"addWords":"word"})", "bad parameters: `addWords` must be a list of words"},
      {R"({"removeWords":[1]})", "bad parameters: `removeWords` must be a list of words"},
      {R"({"addWords":["two words"]})",
       "bad parameters: `addWords`: \"two words\" isn't a single word of at most 64 characters"},
      {R"({"addWords":["  "]})", "bad parameters: `addWords`: \"\" isn't a single word of at most 64 characters"},
      {R"({"addWords":["a\"b\u0001"]})",
       "bad parameters: `addWords`: \"a\\\"b\\u0001\" isn't a single word of at most 64 characters"},
      {R"({"author":"   "})", "bad parameters: `name` must not be blank"},
  };
  for (const auto& c : cases) {
    Session s = real_session({"a"});
    // Earlier keys that would pass must not be applied either.
    std::string p = c[0];
    // Inserted right after the opening brace, so {"author":1} becomes
    // {"units":"points","ignoreNumbers":false,"author":1}. The trailing comma is valid because
    // each case has a key of its own. In the `units` case the key then occurs twice, and the
    // expected error shows that the later value counts.
    p.insert(1, R"("units":"points","ignoreNumbers":false,)");
    EXPECT_EQ(outcome(s, "file.options", p), c[1]) << p;
    // Comparing with a default Prefs catches a change to any preference, not just the two added
    // keys; the user name lives on the session and needs its own check.
    EXPECT_EQ(s.prefs, Prefs{}) << p;
    EXPECT_EQ(s.user_name, "Brivel User");
    EXPECT_TRUE(s.ui_requests.empty());
  }
  Session s = real_session({"a"});
  // One character over the limit of 64.
  std::string long_word(65, 'x');
  EXPECT_EQ(outcome(s, "file.options", R"({"addWords":[")" + long_word + R"("]})"),
            "bad parameters: `addWords`: \"" + long_word + "\" isn't a single word of at most 64 characters");
  json::Value many = json::Value::array();
  // One entry over the limit. The same word is repeated, so the limit applies to entries, not to
  // distinct words.
  for (int k = 0; k < 1001; ++k) many.push(json::Value("w"));
  EXPECT_EQ(outcome_of(s, "file.options", json::Value::object({{"addWords", many}})),
            "bad parameters: `addWords` takes at most 1000 words");
}

TEST(TextOptions, SettingsAreAppliedWithoutADialogOrUndoStep) {
  Session s = real_session({"abc"});
  // The unknown mark `other` is ignored even though its value is no boolean, whereas a known mark
  // such as `tabs` would be refused for that.
  const json::Value out = run_value(
      s, "file.options",
      R"({"author":"Ada Lovelace","units":"picas","overtype":true,"marks":{"hidden":true,"other":1},"checkSpelling":false,"markGrammar":false})");
  EXPECT_EQ(*out.get("opened"), json::Value(false));
  EXPECT_EQ(*out.get("author"), json::Value("Ada Lovelace"));
  // No initials were given, so they are derived from the new author name.
  EXPECT_EQ(*out.get("initials"), json::Value("AL"));
  EXPECT_TRUE(s.prefs.overtype && s.prefs.marks.hidden && !s.prefs.mark_grammar);
  EXPECT_EQ(s.prefs.units, "picas");
  // `checkSpelling` is kept in the view, unlike `markGrammar`, which is a preference.
  EXPECT_FALSE(s.view.proofing);
  EXPECT_TRUE(s.ui_requests.empty());
  EXPECT_TRUE(s.undo_stack.empty());
  // Overtype now overwrites.
  select(s, 0, 1, 0, 1);
  // With the caret after "a", the typed X takes the place of "b"; without overtype the result
  // would be "aXbc". This comes after the undo check because typing adds a step.
  run_ok(s, "text.insert", R"({"text":"X"})");
  EXPECT_EQ(body(s), "aXc");

  // Initials: trimmed, controls dropped, nine characters kept; empty
  // brings the derived ones back.
  run_value(s, "file.options", R"({"initials":" \u0007ABCDEFGHIJKL "})");
  // Of the twelve letters A to L the first nine remain, once the outer spaces and the control
  // character are gone.
  EXPECT_EQ(s.user_initials(), "ABCDEFGHI");
  run_value(s, "file.options", R"({"initials":""})");
  EXPECT_EQ(s.user_initials(), "AL");
}

TEST(TextOptions, TheUserWordList) {
  Session s = real_session({"a"});
  const uint64_t generation = proof::dictionary_generation();
  json::Value out = run_value(s, "file.options", R"({"addWords":["  Frobnix ","zebrula","Zebrula"]})");
  // Three entries raise the generation by two: "zebrula" and "Zebrula" become the same lower-case
  // word, and a duplicate doesn't count. This relies on neither word being in the list beforehand.
  EXPECT_EQ(proof::dictionary_generation(), generation + 2);
  EXPECT_TRUE(proof::in_user_dictionary("frobnix"));
  // The lookup compares exactly with the stored lower-case form, so a caller has to lower-case the
  // word first.
  EXPECT_FALSE(proof::in_user_dictionary("Frobnix"));
  const json::Array& words = *out.get("dictionary")->as_array();
  EXPECT_NE(std::find(words.begin(), words.end(), json::Value("frobnix")), words.end());
  // A word in both lists ends up removed; removing an absent word changes
  // nothing.
  run_value(s, "file.options", R"({"addWords":["Quux\u00C9"],"removeWords":["QUUX\u00C9","frobnix","absent"]})");
  // Folding covers letters beyond ASCII: the capital É was added and removed, and the small form
  // is absent.
  EXPECT_FALSE(proof::in_user_dictionary("quux\u00E9"));
  EXPECT_FALSE(proof::in_user_dictionary("frobnix"));
  EXPECT_TRUE(proof::in_user_dictionary("zebrula"));
  proof::add_word("apple");
  proof::add_word("\u00C9mile");
  const std::vector<std::string> all = proof::user_dictionary();
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  // Sorting is by bytes, not by alphabet: é starts with a UTF-8 byte above that of "z", so this
  // word comes after "zebrula".
  EXPECT_EQ(all.back(), "\u00E9mile");
}

TEST(TextOptions, OvertypeSwitch) {
  Session s = real_session({"a"});
  // Without a value the switch flips, and null parameters count as none: off to on, then on to
  // off.
  EXPECT_EQ(run_value(s, "text.overtype", "{}").to_compact(), R"({"value":true})");
  EXPECT_EQ(run_value(s, "text.overtype", "null").to_compact(), R"({"value":false})");
  EXPECT_EQ(run_value(s, "text.overtype", R"({"value":true})").to_compact(), R"({"value":true})");
  // An explicit value sets the state instead of flipping it, so repeating it changes nothing.
  EXPECT_EQ(run_value(s, "text.overtype", R"({"value":true})").to_compact(), R"({"value":true})");
  // A value that isn't a boolean is no error here, unlike `overtype` in file.options; with the
  // switch on, the result is off.
  EXPECT_EQ(run_value(s, "text.overtype", R"({"value":"no"})").to_compact(), R"({"value":false})");
  EXPECT_TRUE(s.undo_stack.empty());
  EXPECT_FALSE(s.dirty);
}

}  // namespace
}  // namespace brivel::engine
