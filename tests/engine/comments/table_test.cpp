// The Review tab's rows in the command table: their order in the listing,
// labels, places, shortcuts and whether they change the document; and that
// rows which do not change it leave no undo step.

#include "comments_support.h"
#include "engine/cmd/registry.h"
#include "proof/user_words.h"

#include <algorithm>

namespace brivel::engine {
namespace {

using namespace comments_test;

// Compares the live registry with a written-out copy of the review rows and uses the same copy to
// choose which commands to run. The first test finds the block by its first id and matches the
// rest by position, so order counts as much as content. The second runs each row marked as not
// mutating, with empty parameters, on a new session and checks that document and undo stack are
// untouched.
struct Row {
  std::string_view id;
  std::string_view label;
  std::string_view location;
  std::string_view shortcut;
  bool mutates;
};

// Adding, moving or relabelling a command in the registry's block needs the same change here. A
// row belongs by its id, not by its place: review.proofing sits under File › Options and is still
// part of the block.
constexpr Row ROWS[] = {
    {"review.newComment", "New Comment", "Review › Comments", "Mod+Alt+M", true},
    {"review.reply", "Reply", "Review › Comments", "", true},
    {"review.editComment", "Edit Comment", "Review › Comments", "", true},
    {"review.deleteComment", "Delete", "Review › Comments", "", true},
    {"review.resolveComment", "Resolve", "Review › Comments", "", true},
    {"review.nextComment", "Next", "Review › Comments", "", false},
    {"review.previousComment", "Previous", "Review › Comments", "", false},
    {"review.comments", "Show Comments", "Review › Comments", "", false},
    {"review.trackChanges", "Track Changes", "Review › Tracking", "Mod+Shift+E", true},
    {"review.acceptAll", "Accept All Changes", "Review › Changes", "", true},
    {"review.rejectAll", "Reject All Changes", "Review › Changes", "", true},
    {"review.accept", "Accept", "Review › Changes", "", true},
    {"review.reject", "Reject", "Review › Changes", "", true},
    {"review.nextChange", "Next Change", "Review › Changes", "", false},
    {"review.previousChange", "Previous Change", "Review › Changes", "", false},
    {"review.markup", "Display for Review", "Review › Tracking", "", false},
    {"review.trackingOptions", "Track Changes Options", "Review › Tracking", "", false},
    {"review.wordCount", "Word Count", "Review › Proofing", "Mod+Shift+G", false},
    {"review.changes", "Reviewing Pane", "Review › Tracking", "", false},
    {"review.spelling", "Spelling & Grammar", "Review › Proofing", "F7 / Alt+F7", false},
    {"review.issues", "Proofing Issues", "Review › Proofing", "", false},
    {"review.suggestions", "Spelling Suggestions", "Review › Proofing", "", false},
    {"review.addToDictionary", "Add to Dictionary", "Review › Proofing", "", false},
    {"review.ignoreAll", "Ignore All", "Review › Proofing", "", false},
    {"review.applySuggestion", "Change", "Review › Proofing", "", true},
    {"review.proofing", "Check Spelling as You Type", "File › Options › Proofing", "", false},
    {"review.thesaurus", "Thesaurus", "Review › Proofing", "Shift+F7", false},
};

TEST(ReviewTable, RowsInTheirOrderBetweenTableResizingAndFiles) {
  const Registry registry = cmd::registry();
  const auto specs = registry.specs();
  const auto first = std::find_if(specs.begin(), specs.end(),
                                  [](const CommandSpec& spec) { return spec.id == "review.newComment"; });
  ASSERT_NE(first, specs.end());
  // Enough entries must follow the first one, since the loop indexes the registry from there
  // without further checks.
  ASSERT_GE(static_cast<size_t>(specs.end() - first), std::size(ROWS));
  for (size_t k = 0; k < std::size(ROWS); ++k) {
    const CommandSpec& spec = first[static_cast<std::ptrdiff_t>(k)];
    const Row& row = ROWS[k];
    EXPECT_EQ(spec.id, row.id) << k;
    EXPECT_EQ(spec.label, row.label) << row.id;
    EXPECT_EQ(spec.location, row.location) << row.id;
    EXPECT_EQ(spec.shortcut, row.shortcut) << row.id;
    EXPECT_EQ(spec.mutates, row.mutates) << row.id;
  }
  // The file commands follow; the table-resizing commands come before.
  const auto after = first + static_cast<std::ptrdiff_t>(std::size(ROWS));
  ASSERT_NE(after, specs.end());
  // The loop stops at the last known row, so an extra review command appended to the block would
  // go unnoticed without this check.
  EXPECT_FALSE(after->id.starts_with("review.")) << after->id;
  EXPECT_FALSE((first - 1)->id.starts_with("review.")) << (first - 1)->id;
}

TEST(ReviewTable, RowsThatChangeNothingLeaveNoUndoStep) {
  for (const Row& row : ROWS) {
    if (row.mutates) continue;
    Session s = real_session({"alpha beta", "gamma"});
    // Gives the commands that step through or list comments something to find. Its own undo step
    // is cleared next, so the stack is empty before the command under test runs.
    ok(s, "review.newComment", R"({"text":"x"})");
    s.reset_history();
    // Taken after the comment is added, so the comparison covers only what the command does. It
    // also catches a change made without an undo step.
    const std::string before = doc_json(s);
    (void)s.run(row.id, json::Value::object());
    // The command's result is dropped: with empty parameters it may fail, and even then it must
    // leave no step and no change.
    EXPECT_TRUE(s.undo_stack.empty()) << row.id;
    EXPECT_EQ(doc_json(s), before) << row.id;
  }
  // The proofing words added on the way are taken back.
  proof::remove_word("");
}

}  // namespace
}  // namespace brivel::engine
