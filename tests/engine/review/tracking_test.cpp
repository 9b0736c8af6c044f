// The tracking switch, the markup display and the tracking options; undo
// of every mutating review command.

#include "review_support.h"

namespace brivel::engine {
namespace {

using namespace review_test;

// Runs review commands by id on small in-memory documents and compares the JSON or error text they
// answer, then the document, its list of changes or the undo stack. Commands within a test share
// one session, so a step often starts from the state the step before left. Tests that compare
// outcomes build a fresh session per case, or put the same tracked document into two sessions, so
// that one result cannot leak into the next. DEFAULTS is compared as a whole string, so key order
// and spacing count as well as the values.
const std::string DEFAULTS =
    R"({"balloons":"commentsAndFormatting","changedLines":"outside","changedLinesColor":"auto","comments":true,)"
    R"("deleteColor":"byAuthor","deleteMark":"strikethrough","formatting":true,"ink":true,"insertColor":"byAuthor",)"
    R"("insertMark":"underline","insertionsDeletions":true,"trackFormatting":true})";

TEST(ReviewTracking, SwitchTurnsOverOrTakesTheValue) {
  Session s = real_session({"text"});
  EXPECT_EQ(outcome(s, "review.trackChanges"), R"({"value":true})");
  EXPECT_EQ(outcome(s, "review.trackChanges"), R"({"value":false})");
  EXPECT_EQ(outcome(s, "review.trackChanges", R"({"value": true})"), R"({"value":true})");
  // The same value given again must stay on; only a call without a value turns the switch over.
  EXPECT_EQ(outcome(s, "review.trackChanges", R"({"value": true})"), R"({"value":true})");
  // A string is taken as a value too: "no" reads as false. This is the one step the undo below
  // takes back, which is why tracking is on again afterwards.
  EXPECT_EQ(outcome(s, "review.trackChanges", R"({"value": "no"})"), R"({"value":false})");
  ok(s, "edit.undo");
  EXPECT_TRUE(s.doc.settings.track_changes);
}

TEST(ReviewTracking, MarkupDisplay) {
  Session s = real_session({"text"});
  // The rows run in order on one session. The last has no value and follows a row that left the
  // markup shown, so it must come out hidden.
  const std::pair<std::string_view, std::string_view> steps[] = {
      {R"({"value": "original"})", R"({"showMarkup":false})"},
      {R"({"value": "simple"})", R"({"showMarkup":true})"},
      {R"({"value": "noMarkup"})", R"({"showMarkup":false})"},
      {R"({"value": 3})", R"({"showMarkup":true})"},
      {"{}", R"({"showMarkup":false})"},
  };
  for (const auto& [p, want] : steps) EXPECT_EQ(outcome(s, "review.markup", p), want) << p;
}

TEST(ReviewTracking, OptionsAreReadSetAndRefused) {
  struct Case {
    std::string_view params;
    std::string_view want;  // the error, or a piece of the result
  };
  // A colour is trimmed, loses its # and is put in capitals: " #ff80a0 " becomes FF80A0. Names are
  // matched with their case, so "Inline" is refused. The row with `ink` pairs a good key with a
  // bad colour, to show that the good one is not kept either.
  const Case cases[] = {
      {R"({"insertColor": " #ff80a0 "})", R"("insertColor":"FF80A0")"},
      {R"({"changedLinesColor": "00ff00", "balloons": "inline", "deleteMark": "hash"})", R"("balloons":"inline")"},
      {R"({"comments": "no"})", R"("comments":true)"},
      {R"({"trackFormatting": false, "insertMark": "colorOnly"})", R"("insertMark":"colorOnly")"},
      {R"({"balloons": "Inline"})", "bad parameters: `balloons`: revisions|inline|commentsAndFormatting"},
      {R"({"insertMark": "wavy"})", "bad parameters: unknown `insertMark`"},
      {R"({"deleteMark": "none"})", "bad parameters: unknown `deleteMark`"},
      {R"({"changedLines": "top"})", "bad parameters: unknown `changedLines`"},
      {R"({"ink": false, "insertColor": "red"})", R"(bad parameters: `insertColor`: "byAuthor" or RRGGBB)"},
      {R"({"deleteColor": "auto"})", R"(bad parameters: `deleteColor`: "byAuthor" or RRGGBB)"},
      {R"({"changedLinesColor": "byAuthor"})", R"(bad parameters: `changedLinesColor`: "auto" or RRGGBB)"},
  };
  for (const Case& c : cases) {
    Session s = real_session({"text"});
    const std::string got = outcome(s, "review.trackingOptions", c.params);
    EXPECT_NE(got.find(c.want), std::string::npos) << c.params << " gave " << got;
    // Wanted pieces of a result start with a quote, so the prefix "bad" picks out just the refused
    // cases.
    if (c.want.starts_with("bad")) {
      // Nothing changes after a failure, not even the keys before the bad one.
      EXPECT_EQ(outcome(s, "review.trackingOptions"), DEFAULTS) << c.params;
    }
  }
  Session s = real_session({"text"});
  EXPECT_EQ(outcome(s, "review.trackingOptions"), DEFAULTS);
}

TEST(ReviewTracking, WithoutTrackFormattingBoldIsNotRecorded) {
  Session s = real_session({"some text"});
  ok(s, "review.trackChanges", R"({"value": true})");
  ok(s, "review.trackingOptions", R"({"trackFormatting": false})");
  select(s, 0, 0, 0, 4);
  ok(s, "format.bold");
  // Offset 9 is the end of "some text", outside the bold word, so the typed text is a change of
  // its own.
  s.sel = Selection::caret(doc::Pos::body(0, 9));
  ok(s, "text.insert", R"({"text": "!"})");
  std::string kinds;
  for (const auto& c : cmd::review::changes(s.doc)) kinds += c.kind + " ";
  // The insertion shows that tracking was still on; a recorded bold would add a second kind to the
  // string.
  EXPECT_EQ(kinds, "insert ");
}

TEST(ReviewUndo, EveryMutatingCommandUndoneGivesTheDocumentBack) {
  const std::pair<std::string_view, std::string_view> commands[] = {
      {"review.trackChanges", "Track Changes"}, {"review.acceptAll", "Accept All Changes"},
      {"review.rejectAll", "Reject All Changes"}, {"review.accept", "Accept"}, {"review.reject", "Reject"},
  };
  for (const auto& [id, label] : commands) {
    Session s = session_of({para({{"a", ins(0)}, {"b", del(1)}, {"c", bolded(2)}}, ins(0)), para({{"d"}}, del(3))});
    // The caret stands between "a" and "b", where Accept and Reject find a change to answer.
    s.sel = Selection::caret(doc::Pos::body(0, 1));
    const std::string before = doc_json(s);
    const size_t steps = s.undo_stack.size();
    ok(s, id);
    // Without this check a command that did nothing would pass the comparison after undo.
    EXPECT_NE(doc_json(s), before) << id;
    // One command must add exactly one undo step, since a single undo has to restore everything.
    // It is an ASSERT because the next line reads the top of the stack.
    ASSERT_EQ(s.undo_stack.size(), steps + 1) << id;
    EXPECT_EQ(s.undo_stack.back()->label, label) << id;
    ok(s, "edit.undo");
    EXPECT_EQ(doc_json(s), before) << id;
  }
  // Commands that move, list, read or switch the display must leave no undo step, though
  // review.markup does change what is shown.
  for (std::string_view id : {"review.nextChange", "review.previousChange", "review.markup", "review.trackingOptions",
                              "review.changes"}) {
    Session s = session_of({para({{"a", ins(0)}})});
    ok(s, id);
    EXPECT_TRUE(s.undo_stack.empty()) << id;
  }
}

}  // namespace
}  // namespace brivel::engine

namespace brivel::engine {
namespace {

using namespace review_test;

// Paste Formatting under tracking paints formatting only: text a reviewer
// typed stays inserted (Reject All takes it out), text picked from an
// insertion gives no insertion mark to what it is painted on, and the
// paint is a formatting change Reject All undoes.
TEST(ReviewTracking, PaintedFormattingLeavesRevisionMarksAlone) {
  Session s = real_session({"alpha beta gamma"});
  ok(s, "review.trackChanges", R"({"value": true})");
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  ok(s, "text.insert", R"({"text": "new "})");
  // Bold picked from the original text and painted over the insertion.
  select(s, 0, 10, 0, 14);
  // "new " moved the original text by four, so 10 to 14 is "beta".
  ok(s, "format.bold");
  ok(s, "edit.copyFormat");
  select(s, 0, 0, 0, 3);
  ok(s, "edit.pasteFormat");
  // Formatting picked from the insertion, painted over original text.
  select(s, 0, 0, 0, 3);
  ok(s, "edit.copyFormat");
  // 15 to 20 is "gamma", text that was there before tracking began.
  select(s, 0, 15, 0, 20);
  ok(s, "edit.pasteFormat");
  Session rejected = real_session({"x"});
  rejected.doc = s.doc;
  ok(rejected, "review.rejectAll");
  EXPECT_EQ(body_text(rejected), "alpha beta gamma");
  // Bold left behind on "beta" or "gamma" would not show in the plain text, so the runs are
  // compared too.
  EXPECT_EQ(runs_text(rejected, 0), "<alpha beta gamma>");
  Session accepted = real_session({"x"});
  accepted.doc = s.doc;
  ok(accepted, "review.acceptAll");
  EXPECT_EQ(body_text(accepted), "new alpha beta gamma");
  std::string bold;
  for (const doc::RunRange& r : accepted.doc.body[0]->para()->run_ranges()) {
    if (r.props->bold.value_or(false)) bold += accepted.doc.body[0]->para()->text.substr(r.range.start, r.range.end - r.range.start) + "|";
  }
  // Each bold run ends with a bar. The space after "new" was not painted and "alpha" was never
  // touched, so three separate words are expected.
  EXPECT_EQ(bold, "new|beta|gamma|");
}

// A format switched on at the caret is for what is typed there: replacing
// with tracking on gives the replacements their matches' formatting, as
// replacing without tracking does.
TEST(ReviewTracking, ReplacementsTakeNoFormatSetAtTheCaret) {
  for (const char* id : {"edit.replaceAll", "edit.replace"}) {
    for (const bool tracked : {false, true}) {
      SCOPED_TRACE(std::string(id) + (tracked ? " tracked" : " untracked"));
      Session s = real_session({"the cat and the dog"});
      ok(s, "review.trackChanges", tracked ? R"({"value": true})" : R"({"value": false})");
      s.sel = Selection::caret(doc::Pos::body(0, 4));
      // Nothing is selected, so the bold waits at the caret before "cat" and changes no text yet.
      ok(s, "format.bold");
      // Selects the first "the", a match for the replacement that follows.
      select(s, 0, 0, 0, 3);
      ok(s, id, R"({"text": "the", "with": "a"})");
      // Accepting takes out the replaced words, so the runs checked below are those of the final
      // text.
      ok(s, "review.acceptAll");
      for (const doc::RunRange& r : s.doc.body[0]->para()->run_ranges()) EXPECT_FALSE(r.props->bold.value_or(false));
    }
  }
}

}  // namespace
}  // namespace brivel::engine
