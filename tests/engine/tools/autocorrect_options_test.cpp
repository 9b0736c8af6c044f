// "tools.autocorrect": the switches, the entry and exception lists with
// their limits and messages, and the lookups typing uses.

#include "engine/cmd/tools/autocorrect_options.h"
#include "tools_support.h"

namespace brivel::engine {
namespace {

using namespace tools_test;

// "from" texts of "entries", space-separated, user entries marked with *.
std::string froms(const json::Value& result) {
  std::string out;
  for (const json::Value& e : *result.get("entries")->as_array()) {
    if (!out.empty()) out += ' ';
    out += e.get("from")->string_value();
    if (!e.get("builtIn")->bool_value()) out += '*';
  }
  return out;
}

// Joins a JSON array into one space-separated line, so that a whole list can be compared at once.
// An element that is not a string is written as compact JSON, so a wrong type shows up in the
// failure text.
std::string strings(const json::Value& list) {
  std::string out;
  for (const json::Value& e : *list.as_array()) {
    if (!out.empty()) out += ' ';
    out += e.is_string() ? e.string_value() : e.to_compact();
  }
  return out;
}

// In listing order, since froms() keeps the order of the result: by the bytes of the text, so
// punctuation and digits come before letters and ":)" before ":-(". No star follows a word, so the
// comparison also checks that each entry is marked as built in.
constexpr std::string_view BUILTIN_FROMS =
    "(c) (r) (tm) -> ... 1/2 1/4 3/4 :( :) :-( :-) :| <- => accomodate acheive adn alot becuase beleive calender "
    "cant definately didnt doesnt dont goverment i isnt occured recieve recieved seperate teh thier tommorow untill "
    "wich wierd wont";
// Sorted by bytes as well: "p." comes before "p.m." and that before "pp.", because a period sorts
// below a letter.
constexpr std::string_view BUILTIN_EXCEPTIONS =
    "a.m. approx. ca. cf. co. dr. e.g. etc. fig. i.e. inc. jr. ltd. mr. mrs. ms. no. p. p.m. pp. sr. st. vol. vs.";

TEST(AutoCorrectOptions, ANewSessionShowsTheBuiltInLists) {
  Session s = real_session({""});
  const json::Value r = MUST(s.run("tools.autocorrect", params("{}")));
  // The thirteen switches start out on. Together with "entries", "exceptions" and "user" they make
  // up the sixteen keys counted below.
  for (const char* name : {"borderLines", "bullets", "capCells", "capDays", "capSentences", "dashes", "enabled",
                           "fractions", "links", "numbering", "ordinals", "replaceText", "smartQuotes"}) {
    // Stops the test on a missing key, because the next line dereferences the value.
    ASSERT_TRUE(r.get(name)) << name;
    EXPECT_EQ(*r.get(name), json::Value(true)) << name;
  }
  EXPECT_EQ(froms(r), BUILTIN_FROMS);
  EXPECT_EQ(strings(*r.get("exceptions")), BUILTIN_EXCEPTIONS);
  // Only pairs added by the user are listed here; the built-in ones appear under "entries" alone.
  EXPECT_EQ(r.get("user")->to_compact(), "[]");
  // Exactly these keys.
  EXPECT_EQ(r.as_object()->size(), 16u);
  // The symbols and the apostrophes exactly.
  const auto entry = [&](std::string_view from) {
    for (const json::Value& e : *r.get("entries")->as_array()) {
      if (e.get("from")->string_value() == from) return e.get("to")->string_value();
    }
    // Equal to none of the expected texts, so a missing entry fails its comparison.
    return std::string("?");
  };
  EXPECT_EQ(entry(":|"), "\U0001F610");
  EXPECT_EQ(entry("dont"), "don't");
  EXPECT_EQ(entry("isnt"), "isn't");
  EXPECT_EQ(entry("(tm)"), "\u2122");
  EXPECT_EQ(entry("=>"), "\u21D2");
}

// One call of the command and the state expected after it. Because an empty text means "not
// checked", an emptied list of user entries has to be written as "[]". The parameters own their
// text, as two steps build theirs at run time; the views point at constants or at strings that
// outlive the steps.
struct Step {
  std::string params;
  /// The error's display text, or empty for success.
  std::string_view error;
  /// After the step (success or not): "entries" froms, "user", "exceptions"
  /// and "enabled"; an empty text is not checked.
  std::string_view entries;
  // Compact JSON: an array of [from, to] pairs in the order they are stored, not sorted as
  // "entries" is.
  std::string_view user;
  std::string_view exceptions;
  std::string_view enabled;
};

// Shared by five steps: a blank "from", a line break in either text, and a "from" or a "to" that
// is one character too long.
constexpr std::string_view LENGTH =
    "bad parameters: an entry replaces 1\u2013255 characters (one line) with at most 2000";
// Expected when "to" is missing and when "add" is a string, null or a number. An explicit null is
// not taken as leaving the key out.
constexpr std::string_view SHAPE = R"(bad parameters: `add` is {"from": string, "to": string})";
// Expected for an exception that is blank or has a space inside, such as "e. g."; spaces around it
// are trimmed, as the step with " Approx. " shows.
constexpr std::string_view ONE_ABBREVIATION = R"(bad parameters: an exception is one abbreviation, like "approx.")";

// One session through the steps in order: each sees what the ones before
// left, failed ones included.
TEST(AutoCorrectOptions, EditsAndTheirMessages) {
  const std::string long_from(256, 'x');
  // 254 one-byte letters and one two-byte letter: 255 characters in 256 bytes. The refused
  // long_from has as many bytes but 256 characters, so the two together tell a limit in characters
  // from one in bytes.
  const std::string max_from = std::string(254, 'x') + "\u00E9";
  const std::string long_to(2001, 'y');
  std::string without_teh(BUILTIN_FROMS);
  // Takes the space before the word along, which leaves "seperate thier" with a single space
  // between them.
  without_teh.erase(without_teh.find(" teh"), 4);
  // Deleting "teh" once removes the user's pair and hides the built-in one too, so the second
  // delete finds nothing. Adding an existing "from" drops the old pair and appends the new one, so
  // "abc" moves behind "zz"; "Abc" is a separate entry. When one call both adds and deletes "Abc",
  // the delete wins. The call with "add": 5 fails, yet its "enabled" has taken effect. Exceptions
  // are lower-cased, a duplicate changes nothing, a deleted built-in one can be added back, and
  // deleting an unknown one is no error.
  const std::vector<Step> steps = {
      {R"({"add": {"from": "teh", "to": "THE"}})", "", "", R"([["teh","THE"]])", "", ""},
      {R"({"delete": "teh"})", "", "", "[]", "", ""},
      {R"({"delete": "teh"})", R"(bad parameters: no AutoCorrect entry "teh")", "", "[]", "", ""},
      {R"({"delete": "a\"b"})", R"(bad parameters: no AutoCorrect entry "a\"b")", "", "", "", ""},
      {R"({"add": {"from": "teh", "to": "the"}})", "", "", R"([["teh","the"]])", "", ""},
      {R"({"delete": "teh"})", "", "", "[]", "", ""},
      {R"({"add": {"from": "  ", "to": "x"}})", LENGTH, "", "", "", ""},
      {R"({"add": {"from": "a\nb", "to": "x"}})", LENGTH, "", "", "", ""},
      {R"({"add": {"from": "ab", "to": "x\ry"}})", LENGTH, "", "", "", ""},
      {R"({"add": {"from": ")" + long_from + R"(", "to": "x"}})", LENGTH, "", "", "", ""},
      {R"({"add": {"from": "ab", "to": ")" + long_to + R"("}})", LENGTH, "", "", "", ""},
      {R"({"add": {"from": "x"}})", SHAPE, "", "", "", ""},
      {R"({"add": "x"})", SHAPE, "", "", "", ""},
      {R"({"add": null})", SHAPE, "", "", "", ""},
      {R"({"enabled": false, "add": 5})", SHAPE, "", "", "", "false"},
      {R"({"enabled": true})", "", "", "", "", "true"},
      {R"({"add": {"from": "abc", "to": "1"}})", "", "", R"([["abc","1"]])", "", ""},
      {R"({"add": {"from": "zz", "to": "2"}})", "", "", R"([["abc","1"],["zz","2"]])", "", ""},
      {R"({"add": {"from": "abc", "to": " 3 "}})", "", "", R"([["zz","2"],["abc"," 3 "]])", "", ""},
      {R"({"add": {"from": "Abc", "to": "4"}})", "", "", R"([["zz","2"],["abc"," 3 "],["Abc","4"]])", "", ""},
      {R"({"delete": "abc"})", "", "", R"([["zz","2"],["Abc","4"]])", "", ""},
      {R"({"delete": "Abc", "add": {"from": "Abc", "to": "5"}})", "", "", R"([["zz","2"]])", "", ""},
      {R"({"delete": "zz"})", "", "", "[]", "", ""},
      {R"({"addException": " Approx. "})", "", "", "", BUILTIN_EXCEPTIONS, ""},
      {R"({"deleteException": "approx."})", "", "", "",
       "a.m. ca. cf. co. dr. e.g. etc. fig. i.e. inc. jr. ltd. mr. mrs. ms. no. p. p.m. pp. sr. st. vol. vs.", ""},
      {R"({"addException": "approx."})", "", "", "", BUILTIN_EXCEPTIONS, ""},
      {R"({"addException": "e. g."})", ONE_ABBREVIATION, "", "", BUILTIN_EXCEPTIONS, ""},
      {R"({"addException": "   "})", ONE_ABBREVIATION, "", "", "", ""},
      {R"({"addException": "Zz.", "deleteException": "E.G."})", "", "", "",
       "a.m. approx. ca. cf. co. dr. etc. fig. i.e. inc. jr. ltd. mr. mrs. ms. no. p. p.m. pp. sr. st. vol. vs. zz.",
       ""},
      {R"({"addException": "zz."})", "", "", "",
       "a.m. approx. ca. cf. co. dr. etc. fig. i.e. inc. jr. ltd. mr. mrs. ms. no. p. p.m. pp. sr. st. vol. vs. zz.",
       ""},
      {R"({"deleteException": "ZZ.", "addException": "e.g."})", "", "", "", BUILTIN_EXCEPTIONS, ""},
      {R"({"deleteException": "not-there"})", "", "", "", BUILTIN_EXCEPTIONS, ""},
      // "teh" stays deleted; the fractions stay listed.
      {R"({"fractions": false})", "", without_teh, "", "", ""},
  };
  Session s = real_session({""});
  for (const Step& step : steps) {
    auto r = s.run("tools.autocorrect", params(step.params));
    if (step.error.empty()) {
      // Stops at the first wrong outcome, since the later steps build on the state this one
      // leaves.
      ASSERT_TRUE(r) << step.params << ": " << r.error().to_string();
    } else {
      ASSERT_FALSE(r) << step.params;
      EXPECT_EQ(r.error().to_string(), step.error) << step.params;
    }
    // Empty parameters change nothing and return the current lists. The second call is needed
    // because a failed step has no result to inspect.
    const json::Value now = MUST(s.run("tools.autocorrect", params("{}")));
    if (!step.entries.empty()) {
      EXPECT_EQ(froms(now), step.entries) << step.params;
    }
    if (!step.user.empty()) {
      EXPECT_EQ(now.get("user")->to_compact(), step.user) << step.params;
    }
    if (!step.exceptions.empty()) {
      EXPECT_EQ(strings(*now.get("exceptions")), step.exceptions) << step.params;
    }
    if (!step.enabled.empty()) {
      EXPECT_EQ(now.get("enabled")->to_compact(), step.enabled) << step.params;
    }
    // Options are no change to the document.
    EXPECT_TRUE(s.undo_stack.empty()) << step.params;
  }
  // A "from" of 255 characters (not bytes) is taken.
  auto taken = s.run("tools.autocorrect",
                     json::Value::object({{"add", json::Value::object({{"from", json::Value(max_from)},
                                                                       {"to", json::Value(std::string(2000, 'y'))}})}}));
  EXPECT_TRUE(taken) << taken.error().to_string();
}

TEST(AutoCorrectOptions, EntriesOfUsersSortAmongTheBuiltIns) {
  Session s = real_session({""});
  run_ok(s, "tools.autocorrect", R"({"add": {"from": "Zeta", "to": "z"}})");
  run_ok(s, "tools.autocorrect", R"({"add": {"from": "b", "to": "z"}})");
  // Added after "b" but listed before it, which shows that the order comes from sorting and not
  // from the order of adding.
  run_ok(s, "tools.autocorrect", R"({"add": {"from": "B", "to": "z"}})");
  run_ok(s, "tools.autocorrect", R"({"delete": "teh"})");
  const json::Value r = MUST(s.run("tools.autocorrect", params("{}")));
  const std::string listed = froms(r);
  // By the lower-cased "from", then by the "from": "B" before "b".
  EXPECT_NE(listed.find("alot B* b* becuase"), std::string::npos) << listed;
  // Sorted by its raw bytes, "Zeta" would stand before the lower-case words, as "Z" is below "a";
  // lower-cased, it follows "wont".
  EXPECT_NE(listed.find("wont Zeta*"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("teh "), std::string::npos) << listed;
}

TEST(AutoCorrectOptions, ListsAreBoundedAtTenThousandItems) {
  Session s = real_session({""});
  // A reference into the session's own preferences: the commands below see the lists filled here,
  // and their changes can be read back through it.
  AutoCorrectOptions& options = s.prefs.autocorrect;
  for (size_t k = 0; k < cmd::tools::MAX_USER_ITEMS; ++k) {
    options.user_entries.emplace_back("w" + std::to_string(k), "x");
    options.user_exceptions.push_back("a" + std::to_string(k) + ".");
  }
  EXPECT_EQ(outcome(s, "tools.autocorrect", R"({"add": {"from": "new", "to": "x"}})").substr(0, 60),
            "bad parameters: too many AutoCorrect entries");
  // Replacing an entry frees its place first.
  auto replaced = s.run("tools.autocorrect", params(R"({"add": {"from": "w5", "to": "y"}})"));
  ASSERT_TRUE(replaced) << replaced.error().to_string();
  // The old pair is removed and the new one appended, so "w5" is now last and the count is still
  // at the limit.
  EXPECT_EQ(options.user_entries.back(), (std::pair<std::string, std::string>("w5", "y")));
  // A full exception list takes no more, silently.
  auto full = s.run("tools.autocorrect", params(R"({"addException": "new."})"));
  ASSERT_TRUE(full);
  // The call reports success although nothing was stored, so only the unchanged size shows the
  // limit at work.
  EXPECT_EQ(options.user_exceptions.size(), cmd::tools::MAX_USER_ITEMS);
}

TEST(AutoCorrectOptions, ReplacementLooksUpUsersFirstThenBuiltIns) {
  AutoCorrectOptions options;
  // The command cannot produce two pairs with the same "from", since adding replaces the older
  // one. Set directly, they show that the first match wins.
  options.user_entries = {{"abc", "xyz"}, {"abc", "second"}};
  options.deleted_entries = {"adn"};
  struct Lookup {
    std::string_view word;
    std::optional<std::string> expected;
  };
  // A built-in word matches as written, with a first capital or all in capitals; both capital
  // forms of "teh" give "The", while "tEh" gives nothing. "(C)" is not found, and user entries
  // match exactly. "I" does match, as the capital form of "i", and yields itself.
  const Lookup lookups[] = {
      {"teh", "the"},   {"Teh", "The"},    {"TEH", "The"},      {"tEh", std::nullopt}, {"abc", "xyz"},
      {"Abc", std::nullopt}, {"adn", std::nullopt}, {"(c)", "\u00A9"}, {"(C)", std::nullopt}, {"I", "I"},
      {"Alot", "A lot"}, {"1/2", "\u00BD"}, {"", std::nullopt},   {"Dont", "Don't"},
  };
  for (const Lookup& l : lookups) EXPECT_EQ(cmd::tools::replacement(options, l.word), l.expected) << l.word;
  // Takes the built-in fractions out of the lookup only; the command goes on listing them, as the
  // last step of the edits test shows.
  options.fractions = false;
  EXPECT_EQ(cmd::tools::replacement(options, "1/2"), std::nullopt);
  // The switch does not reach the user's entries, so the same "from" is found again.
  options.user_entries = {{"1/2", "half"}};
  EXPECT_EQ(cmd::tools::replacement(options, "1/2"), "half");
}

}  // namespace
}  // namespace brivel::engine
