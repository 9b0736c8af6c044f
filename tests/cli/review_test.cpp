// The Review tab from the command line, as a user runs it: a tracked edit
// of the handbook saved and resolved, and a comment with its answer on a
// pandoc-made document, with what pandoc reads in the saved files (the
// pandoc parts are skipped when pandoc is missing).

#include "cli.h"
#include "cli_support.h"
#include "json/reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace brivel::cli {
namespace {

namespace fs = std::filesystem;

using support::call;
using support::Result;

// Drives the review commands through `call`, saves a DOCX and checks it from two sides: the JSON
// that `--print` writes, and what pandoc reads in the saved file. The program's own output is
// checked first, so those checks still run where pandoc is missing and the rest is skipped. Both
// tests take a work folder of the same name and remove it on the skip path as well as at the end.
bool have_pandoc() { return std::system("pandoc --version >/dev/null 2>&1") == 0; }

// Reads pandoc's standard output through a pipe until it ends. Its error text is discarded, and a
// pipe that can't be opened gives an empty string.
std::string pandoc(const std::string& args) {
  std::string out;
  if (FILE* pipe = ::popen(("pandoc " + args + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// The printed result of one command of a run.
json::Value printed(const Result& r, std::string_view id) {
  // The colon and space belong to the match: `review.changes` finds `review.changes: [...]` but
  // not a line of a longer command name that merely starts the same way. The first matching line
  // wins.
  const std::string prefix = std::string(id) + ": ";
  for (const std::string& line : support::lines_of(r.out)) {
    if (line.starts_with(prefix)) return json::parse(line.substr(prefix.size())).value();
  }
  // No such line gives a default value; the callers' `is_array` assertion then fails and shows the
  // whole output.
  return json::Value();
}

TEST(CliReview, TrackedEditsSavedListedAndResolvedAsPandocReadsThem) {
  const fs::path dir = support::work_dir("review");
  const std::string handbook = std::string(BRIVEL_EXAMPLES) + "/handbook.docx";
  const std::string tracked = (dir / "tracked.docx").string();
  // The commands share one document and run in order. Tracking goes on first so that each later
  // edit is recorded, and each `select.text` chooses what the next command works on: the insertion
  // replaces its selection, and the cut sentence is pasted at the end of the document.
  // `review.changes` comes last so that it lists them all.
  Result r = call({"run", "--file", handbook, "--author", "Reviewer", "--cmd", R"(review.trackChanges={"value":true})",
                   "--cmd", R"(select.text={"text":"word-processing engine"})", "--cmd",
                   R"(text.insert={"text":"document engine"})", "--cmd", R"(select.text={"text":" with undo"})",
                   "--cmd", "text.delete", "--cmd",
                   R"(select.text={"text":"Every change is a command with a name and JSON parameters."})", "--cmd",
                   "edit.cut", "--cmd", "caret.docEnd", "--cmd", "edit.paste", "--cmd", "review.changes", "--print",
                   "--save", tracked});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> seen;
  const json::Value listed = printed(r, "review.changes");
  ASSERT_TRUE(listed.is_array()) << r.out;
  for (const json::Value& change : *listed.as_array()) {
    std::string item = *change.get("kind")->as_string() + " " + *change.get("author")->as_string();
    // The cut and the paste carry the same move name, which ties the two halves together; the
    // other changes have none.
    if (const json::Value* move = change.get("move")) item += " " + *move->as_string();
    item += " " + *change.get("text")->as_string();
    seen.push_back(item);
  }
  // The insertion is listed ahead of the deletion it replaces. The two spaces before "with undo"
  // are right: one joins the fields, the other belongs to the deleted text.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "insert Reviewer document engine",
                      "delete Reviewer word-processing engine",
                      "delete Reviewer  with undo",
                      "moveFrom Reviewer move1 Every change is a command with a name and JSON parameters.",
                      "moveTo Reviewer move1 Every change is a command with a name and JSON parameters.",
                  }));
  // Opened again, the saved changes are there to resolve.
  const std::string accepted = (dir / "accepted.docx").string();
  const std::string rejected = (dir / "rejected.docx").string();
  // Both runs start from the tracked file, not from each other's result, so each one resolves the
  // full set of changes.
  ASSERT_EQ(call({"run", "--file", tracked, "--cmd", "review.acceptAll", "--save", accepted}).code, 0);
  ASSERT_EQ(call({"run", "--file", tracked, "--cmd", "review.rejectAll", "--save", rejected}).code, 0);
  if (!have_pandoc()) {
    fs::remove_all(dir);
    GTEST_SKIP() << "pandoc is not installed";
  }
  const std::string plain = "-t plain --wrap=none ";
  // Resolving here and saving must read the same as pandoc resolving the unresolved file itself.
  // The last comparison closes the circle: with everything rejected, the text is the handbook's
  // again.
  EXPECT_EQ(pandoc(plain + "'" + accepted + "'"), pandoc("--track-changes=accept " + plain + "'" + tracked + "'"));
  EXPECT_EQ(pandoc(plain + "'" + rejected + "'"), pandoc("--track-changes=reject " + plain + "'" + tracked + "'"));
  EXPECT_EQ(pandoc(plain + "'" + rejected + "'"), pandoc(plain + "'" + handbook + "'"));
  fs::remove_all(dir);
}

TEST(CliReview, ACommentAndItsAnswerOnAPandocDocument) {
  const fs::path dir = support::work_dir("review");
  const std::string in = std::string(BRIVEL_COMMENTS_DATA) + "/prose.docx";
  const std::string saved = (dir / "c.docx").string();
  // The reply names id 0, the comment made by the command before it, so the order of the two
  // matters.
  Result r = call({"run", "--file", in, "--author", "Reviewer", "--cmd", R"(select.text={"text":"plain words"})",
                   "--cmd", R"(review.newComment={"text":"Check this"})", "--cmd",
                   R"(review.reply={"id":0,"text":"Done"})", "--save", saved});
  ASSERT_EQ(r.code, 0) << r.err;
  Result listed = call({"run", "--file", saved, "--cmd", "review.comments", "--print"});
  ASSERT_EQ(listed.code, 0) << listed.err;
  const json::Value comments = printed(listed, "review.comments");
  ASSERT_TRUE(comments.is_array()) << listed.out;
  ASSERT_EQ(comments.as_array()->size(), 2u) << listed.out;
  const json::Value& first = *comments.at(0);
  EXPECT_EQ(first.get("anchor")->to_compact(), R"({"off":6,"path":[0],"story":"body"})");
  EXPECT_EQ(*first.get("author")->as_string(), "Reviewer");
  EXPECT_EQ(*first.get("text")->as_string(), "Check this");
  const json::Value& answer = *comments.at(1);
  // An answer has no place of its own in the text; it is tied to the document through its parent's
  // id.
  EXPECT_TRUE(answer.get("anchor")->is_null());
  EXPECT_EQ(answer.get("parent")->to_compact(), "0");
  EXPECT_EQ(*answer.get("text")->as_string(), "Done");
  if (!have_pandoc()) {
    fs::remove_all(dir);
    GTEST_SKIP() << "pandoc is not installed";
  }
  // pandoc shows the comment by its author around the commented words.
  const std::string native = pandoc("--track-changes=all -t native '" + saved + "'");
  const size_t span = native.find("comment-start");
  ASSERT_NE(span, std::string::npos) << native.substr(0, 600);
  // Only the 400 characters from the first comment mark on are searched, so the same words further
  // on in the document can't satisfy the checks.
  const std::string after = native.substr(span, 400);
  EXPECT_NE(after.find(R"("author")"), std::string::npos) << after;
  EXPECT_NE(after.find(R"("Reviewer")"), std::string::npos) << after;
  EXPECT_NE(after.find(R"(Str "Check")"), std::string::npos) << after;
  EXPECT_NE(after.find(R"(Str "this")"), std::string::npos) << after;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace brivel::cli
