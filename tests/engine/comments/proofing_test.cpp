// The proofing review through Session::run over a checker of the test's
// own (it flags "teh" and "xq" as spelling, "a apple" as grammar): the walk
// with its start paragraph, wrap and end; the listing's bound; suggestions
// at both ends of an issue; Change, Add to Dictionary, Ignore All and the
// marks switch. And the real proofing service behind the same commands.

#include "comments_support.h"
#include "proof/user_words.h"

namespace brivel::engine {
namespace {

using namespace comments_test;

// Stands in for the checker with a finder of fixed strings, so that the proofing commands can be
// tested against known offsets. A test installs it through a ScopedChecker, builds a session, sets
// the caret or selection and compares what a command returns or leaves behind. The last test
// installs none and so gets the real service. The user dictionary is shared between sessions,
// which is why tests that add words remove them again.
std::vector<proof::Issue> test_issues(const doc::Paragraph& para) {
  std::vector<proof::Issue> out;
  const std::string_view text(para.text);
  for (std::string_view word : {"teh", "xq"}) {
    for (size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
      out.push_back(proof::Issue{"Possible spelling mistake", {}, at, at + word.size(), proof::IssueKind::Spelling,
                                 proof::ProofLang::English});
    }
  }
  for (size_t at = text.find("a apple"); at != std::string_view::npos; at = text.find("a apple", at + 1)) {
    // Only the article is the issue, not the whole match: in "take a apple" it runs from 5 to 6,
    // so putting "an" there gives "take an apple".
    out.push_back(proof::Issue{"Use \"an\" before a vowel sound", {"an"}, at, at + 1, proof::IssueKind::Grammar,
                               proof::ProofLang::English});
  }
  // "zz" stands for a finding in a language without a checker; "qq" for one
  // whose offsets run past the text.
  if (const size_t at = text.find("zz"); at != std::string_view::npos) {
    out.push_back(proof::Issue{"Other", {}, at, at + 2, proof::IssueKind::Spelling, proof::ProofLang::Other});
  }
  if (const size_t at = text.find("qq"); at != std::string_view::npos) {
    out.push_back(proof::Issue{"Past", {}, at, text.size() + 4, proof::IssueKind::Spelling,
                               proof::ProofLang::Polish});
  }
  // The searches run word by word, so "xq teh" yields "teh" at 3 before "xq" at 0. Sorting by
  // start, then end, puts the findings in text order.
  std::sort(out.begin(), out.end(), [](const proof::Issue& a, const proof::Issue& b) {
    return a.start != b.start ? a.start < b.start : a.end < b.end;
  });
  return out;
}

// The selection after each call, or "done".
std::string walk(Session& s) {
  // Runs one step and describes where it left the selection: anchor position, focus offset and the
  // issue's text, as in "2@3-6 teh". A failure comes back as its error text, so it shows up in the
  // caller's comparison. Only the presence of "done" is looked at, not its value.
  auto r = s.run("review.spelling", json::Value::object());
  if (!r) return r.error().to_string();
  if (r->get("done")) return "done";
  return pos_text(s.sel.anchor) + "-" + std::to_string(s.sel.focus.off) + " " + *r->get("text")->as_string();
}

TEST(ProofingReview, TheWalkStartsAtTheSelectionWrapsAndEnds) {
  // Held by name for the whole test; a temporary would be destroyed at the end of this statement.
  const cmd::review::ScopedChecker checker(test_issues);
  struct Case {
    std::string_view name;
    std::vector<std::string_view> paras;
    doc::Pos caret;
    std::vector<std::string_view> steps;
  };
  // The steps of a case are successive calls on one session, each starting from the selection the
  // last one left. In the first case the caret is in paragraph 1, so both issues of paragraph 2
  // come first, then the walk wraps to paragraph 0 and comes round to paragraph 2 again. It keeps
  // circling while issues remain; "done" appears only when there are none.
  const Case cases[] = {
      {"from a paragraph without issues, on and round",
       {"good teh one", "plain", "xq teh"},
       doc::Pos::body(1, 0),
       {"2@0-2 xq", "2@3-6 teh", "0@5-8 teh", "2@0-2 xq"}},
      {"issues before the caret in its paragraph come last, after the wrap",
       {"teh x", "plain"},
       doc::Pos::body(0, 4),
       {"0@0-3 teh", "0@0-3 teh"}},
      {"round the story back to the caret's paragraph, its earlier text only",
       {"xq teh", "plain", "ok"},
       doc::Pos::body(0, 4),
       {"0@0-2 xq", "0@3-6 teh", "0@0-2 xq"}},
      {"an issue starting at the caret is taken",
       {"xq teh", "plain"},
       doc::Pos::body(0, 3),
       {"0@3-6 teh", "0@0-2 xq"}},
      {"one paragraph: from the caret on, then round to its start",
       {"teh and teh"},
       doc::Pos::body(0, 0),
       {"0@0-3 teh", "0@8-11 teh", "0@0-3 teh"}},
      {"one paragraph with the caret at its end",
       {"teh and xq"},
       doc::Pos::body(0, 10),
       {"0@0-3 teh", "0@8-10 xq", "0@0-3 teh"}},
      {"nothing at all", {"plain", "words"}, doc::Pos::body(0, 0), {"done"}},
  };
  for (const Case& c : cases) {
    Session s = real_session({"x"});
    s.doc.body.clear();
    for (std::string_view text : c.paras) s.doc.body.push_back(doc::para_block(doc::Paragraph::with_text(text, {})));
    // The caret is set after the body is replaced, since it refers to the new paragraphs.
    s.sel = Selection::caret(c.caret);
    for (std::string_view step : c.steps) EXPECT_EQ(walk(s), step) << c.name;
  }
  // The end leaves the selection and says so in the last-error text.
  Session s = real_session({"teh", "plain"});
  EXPECT_EQ(walk(s), "0@0-3 teh");
  // Inserting over the selection the walk left turns the only "teh" into "the", so the next call
  // finds nothing. The caret then stays at offset 3, right after the new word.
  ASSERT_TRUE(s.run("text.insert", json::Value::object({{"text", "the"}})));
  EXPECT_EQ(walk(s), "done");
  EXPECT_EQ(s.last_error, "The spelling and grammar check is complete.");
  EXPECT_EQ(pos_text(s.sel.anchor) + "-" + std::to_string(s.sel.focus.off), "0@3-3");
  s.doc.body.clear();
  s.doc.body.push_back(doc::para_block(doc::Paragraph::with_text("teh", {})));
  s.doc.body.push_back(doc::para_block(doc::Paragraph::with_text("plain", {})));
  // The search runs in the story of the selection's later end.
  select(s, 1, 5, 0, 0);
  // The selection runs backward, from the end of "plain" to the start of "teh". Going on from its
  // later end, the walk wraps round to paragraph 0.
  EXPECT_EQ(walk(s), "0@0-3 teh");
}

TEST(ProofingReview, IssueObjects) {
  const cmd::review::ScopedChecker checker(test_issues);
  Session s = real_session({"take a apple zz qq"});
  const std::string listed = outcome(s, "review.issues");
  // The members of each object are in alphabetical order. The text is 18 bytes long, so the "qq"
  // issue starts at 16 and ends at 18 + 4 = 22; that end is listed as the checker gave it, but the
  // text is empty because the range doesn't fit. A language without a checker is listed as "".
  EXPECT_EQ(listed,
            R"([{"end":{"off":6,"path":[0],"story":"body"},"kind":"grammar","lang":"en",)"
            R"("message":"Use \"an\" before a vowel sound","start":{"off":5,"path":[0],"story":"body"},)"
            R"("suggestions":["an"],"text":"a"},)"
            R"({"end":{"off":15,"path":[0],"story":"body"},"kind":"spelling","lang":"","message":"Other",)"
            R"("start":{"off":13,"path":[0],"story":"body"},"suggestions":[],"text":"zz"},)"
            R"({"end":{"off":22,"path":[0],"story":"body"},"kind":"spelling","lang":"pl","message":"Past",)"
            R"("start":{"off":16,"path":[0],"story":"body"},"suggestions":[],"text":""}])");
  // A spelling issue in English gets at most six suggestions.
  Session spelt = real_session({"teh"});
  auto r = spelt.run("review.suggestions", json::Value::object());
  ASSERT_TRUE(r && r->is_object());
  // The test's checker gives "teh" no suggestions of its own, so whatever stands in this list was
  // added by the command.
  EXPECT_LE(r->get("suggestions")->as_array()->size(), 6u);
  EXPECT_EQ(*r->get("text")->as_string(), "teh");
}

TEST(ProofingReview, TheListingStopsAtFiveHundred) {
  const cmd::review::ScopedChecker checker(test_issues);
  Session s = real_session({"x"});
  s.doc.body.clear();
  // Two issues in each of 300 paragraphs make 600, more than the listing holds. The first 500 fill
  // paragraphs 0 to 249, so the last one listed is the "xq" at offset 4 of paragraph 249.
  for (int k = 0; k < 300; ++k) s.doc.body.push_back(doc::para_block(doc::Paragraph::with_text("teh xq", {})));
  auto r = s.run("review.issues", json::Value::object());
  ASSERT_TRUE(r);
  const json::Array& issues = *r->as_array();
  ASSERT_EQ(issues.size(), 500u);
  EXPECT_EQ(issues.back().get("start")->to_compact(), R"({"off":4,"path":[249],"story":"body"})");
  // Headers are not searched.
  Session h = real_session({"plain"});
  doc::BlockList header;
  // The flagged word stands only in the header, so any entry in the listing would have to come
  // from there.
  header.push_back(doc::para_block(doc::Paragraph::with_text("teh", {})));
  (void)MUST(h.doc.add_part(doc::PartKind::Header, std::move(header)));
  EXPECT_EQ(outcome(h, "review.issues"), "[]");
}

TEST(ProofingReview, SuggestionsTakeEitherEndOfAnIssue) {
  const cmd::review::ScopedChecker checker(test_issues);
  Session s = real_session({"good teh one"});
  struct Case {
    std::string_view params;
    uint64_t caret;
    std::string_view text;  // of the issue found, or "null"
  };
  // "teh" covers 5 to 8: carets at both ends find it, while 4 and 9 miss by one. A position in the
  // parameters goes before the caret and may be given as a block or as a full path. One that can't
  // be read is passed over, and the caret at 6 decides.
  const Case cases[] = {
      {"{}", 5, "teh"},
      {"{}", 8, "teh"},
      {"{}", 4, "null"},
      {"{}", 9, "null"},
      {R"({"pos":{"block":0,"off":6}})", 0, "teh"},
      {R"({"pos":{"story":"body","path":[0],"off":8}})", 0, "teh"},
      {R"({"pos":"nonsense"})", 6, "teh"},
  };
  for (const Case& c : cases) {
    s.sel = Selection::caret(doc::Pos::body(0, c.caret));
    auto r = s.run("review.suggestions", params(c.params));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->is_null() ? "null" : *r->get("text")->as_string(), c.text) << c.params << " " << c.caret;
  }
}

TEST(ProofingReview, ChangeReplacesTheIssueOrInsertsAtTheCaret) {
  const cmd::review::ScopedChecker checker(test_issues);
  struct Case {
    uint64_t anchor;
    uint64_t focus;
    std::string_view text;
  };
  // A caret in the issue or at its end replaces "teh". At 0 there is no issue, so the text is
  // inserted. With "good" selected, the selection is replaced and the issue further on is left
  // alone.
  const Case cases[] = {
      {6, 6, "good the one"},
      {8, 8, "good the one"},
      {0, 0, "thegood teh one"},
      {0, 4, "the teh one"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"good teh one"});
    // Clears the history first, so the single undo step counted below is the command's own.
    s.reset_history();
    select(s, 0, c.anchor, 0, c.focus);
    ok(s, "review.applySuggestion", R"({"text":"the"})");
    EXPECT_EQ(s.doc.body[0]->para()->text, c.text);
    // back() on an empty stack would be undefined, so a wrong count must end the test here.
    ASSERT_EQ(s.undo_stack.size(), 1u);
    EXPECT_EQ(s.undo_stack.back()->label, "Change");
  }
  Session s = real_session({"good teh one"});
  EXPECT_EQ(outcome(s, "review.applySuggestion"), "bad parameters: `text` (string) is required");
  // Under tracking the replacement is a tracked deletion and insertion.
  s.doc.settings.track_changes = true;
  s.sel = Selection::caret(doc::Pos::body(0, 6));
  ok(s, "review.applySuggestion", R"({"text":"the"})");
  // A tracked deletion keeps the old word in the paragraph's text, so "teh" must still be found
  // there; the change listing below shows that it is marked as deleted.
  EXPECT_EQ(s.doc.body[0]->para()->text.find("teh") != std::string::npos, true);
  EXPECT_EQ(outcome(s, "review.changes").find("\"kind\":\"delete\"") != std::string::npos, true);
}

TEST(ProofingReview, DictionaryWordsAndTheMarksSwitch) {
  const cmd::review::ScopedChecker checker(test_issues);
  Session s = real_session({"good teh one"});
  struct Case {
    std::string_view id;
    std::string_view params;
    uint64_t caret;
    std::string_view expected;
  };
  // The cases run in order on one session. A word in the parameters is used as given; without one,
  // the issue at the caret supplies it. With neither, adding is an error, while ignoring answers
  // with an empty word. The last case still finds "teh" after it was added, because the test's
  // checker doesn't look at the dictionary.
  const Case cases[] = {
      {"review.addToDictionary", R"({"word":""})", 0, "bad parameters: no word"},
      {"review.addToDictionary", "{}", 0, "bad parameters: no word"},
      {"review.addToDictionary", "{}", 6, R"({"added":"teh"})"},
      {"review.addToDictionary", R"({"word":"Brivelword"})", 0, R"({"added":"Brivelword"})"},
      {"review.ignoreAll", R"({"word":""})", 0, R"({"ignored":""})"},
      {"review.ignoreAll", "{}", 0, R"({"ignored":""})"},
      {"review.ignoreAll", "{}", 7, R"({"ignored":"teh"})"},
  };
  for (const Case& c : cases) {
    s.sel = Selection::caret(doc::Pos::body(0, c.caret));
    EXPECT_EQ(outcome(s, c.id, c.params), c.expected) << c.id << " " << c.params;
  }
  // The lookup is made in lower case although the word was added as "Brivelword".
  EXPECT_TRUE(proof::in_user_dictionary("brivelword"));
  EXPECT_TRUE(proof::in_user_dictionary("teh"));
  // The words would otherwise stay in the dictionary for the tests that run after this one.
  for (std::string_view word : {"brivelword", "teh", ""}) proof::remove_word(word);
  // None of them is an undo step.
  EXPECT_TRUE(s.undo_stack.empty());

  // Starting from off, an explicit false keeps it off. A call without a value flips it to on, and
  // so does a value that isn't a boolean: "no" turns it from on to off.
  s.view.proofing = false;
  EXPECT_EQ(outcome(s, "review.proofing", R"({"value":false})"), R"({"value":false})");
  EXPECT_EQ(outcome(s, "review.proofing"), R"({"value":true})");
  EXPECT_TRUE(s.view.proofing);
  EXPECT_EQ(outcome(s, "review.proofing", R"({"value":"no"})"), R"({"value":false})");
  EXPECT_TRUE(s.undo_stack.empty());
}

TEST(ProofingReview, TheProofingServiceBehindTheCommands) {
  // Grammar is checked whatever the marks option says.
  Session s = real_session({"We saw a apple today."});
  s.prefs.mark_grammar = false;
  const std::string listed = outcome(s, "review.issues");
  EXPECT_NE(listed.find(R"("kind":"grammar")"), std::string::npos) << listed;
  // A word added to the dictionary stops being reported in every session.
  Session first = real_session({"Zorblattic words."});
  const std::string before = outcome(first, "review.issues");
  // The word has to be reported first, or the empty listing at the end would prove nothing.
  // Stopping here also comes before the word is added, so nothing is left in the dictionary.
  ASSERT_NE(before.find("Zorblattic"), std::string::npos) << before;
  EXPECT_EQ(outcome(first, "review.addToDictionary", R"({"word":"Zorblattic"})"), R"({"added":"Zorblattic"})");
  EXPECT_TRUE(proof::in_user_dictionary("zorblattic"));
  // A new session with the same text, made after the word was added, shows that the dictionary
  // isn't tied to the session that added it.
  Session second = real_session({"Zorblattic words."});
  EXPECT_EQ(outcome(second, "review.issues"), "[]");
  proof::remove_word("zorblattic");
}

}  // namespace
}  // namespace brivel::engine
