// Answering changes one by one, in whatever order, gives what answering
// them all at once gives. The hard cases are paragraph breaks an answer
// removes where nothing follows to join them to (a table, the end of the
// body) while text of another change is left in the paragraph: the
// paragraph cannot go yet, and the break must still go with the last of
// that text when it is answered the same way.

#include "harness.h"

#include <fmt/format.h>

#include <functional>

namespace brivel::engine {
namespace {

using namespace answers;

// Ann's insertion (0) and deletion (1), Cy's move ("move1": 3 deletes, 4
// inserts), and Bob's deletion (5).
constexpr uint32_t ANN_INS = 0;
constexpr uint32_t ANN_DEL = 1;
constexpr uint32_t MOVE_FROM = 3;
constexpr uint32_t MOVE_TO = 4;
constexpr uint32_t BOB_DEL = 5;

doc::Document document_of(std::vector<doc::Block> blocks) {
  doc::Document d;
  d.body.clear();
  for (doc::Block& b : blocks) d.body.push_back(doc::make_block(std::move(b)));
  d.revisions = revisions();
  d.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, "Bob", "2024-01-05T00:00:00Z"));
  return d;
}

doc::Block p(std::initializer_list<R> runs, doc::CharProps mark = {}) { return doc::Block(para(runs, mark)); }

// A 1×2 table; its rows deleted under `deleted` when given.
doc::Block table(std::optional<uint32_t> deleted = std::nullopt) {
  doc::Table t = doc::Table::make(1, 2, 100);
  for (uint32_t c = 0; c < 2; ++c) {
    t.rows[0].cells[c].blocks.clear();
    const doc::CharProps marks = deleted ? del(*deleted) : doc::CharProps{};
    t.rows[0].cells[c].blocks.push_back(doc::para_block(para({{c == 0 ? "a" : "b", marks}})));
  }
  if (deleted) t.rows[0].props.del = *deleted;
  return doc::Block(std::move(t));
}

// Where the paragraph under test stands, and what follows it.
enum class Next { Table, Para, DeletedTable, Nothing };

std::vector<doc::Block> around(doc::Block first, doc::Block under_test, Next next) {
  std::vector<doc::Block> out;
  out.push_back(std::move(first));
  out.push_back(p({{"Keep."}}));
  out.push_back(std::move(under_test));
  switch (next) {
    case Next::Table:
      out.push_back(table());
      out.push_back(p({{"After."}}));
      break;
    case Next::Para:
      out.push_back(p({{"Next."}}));
      break;
    case Next::DeletedTable:
      out.push_back(table(ANN_DEL));
      out.push_back(p({{"Next."}}));
      break;
    case Next::Nothing:
      break;
  }
  return out;
}

// The text moved to: a paragraph inserted whole under the move.
doc::Block moved_to() { return p({{"Moved.", ins(MOVE_TO)}}, ins(MOVE_TO)); }
// The text moved from: a paragraph deleted whole under the move.
doc::Block moved_from() { return p({{"Was here.", del(MOVE_FROM)}}, del(MOVE_FROM)); }

// Every way of answering the changes of `d` one at a time, walked to and
// answered alike: each must leave no change and the whole document `want`.
// `trail` names the changes answered so far.
void every_order(const doc::Document& d, bool accept, const doc::Document& want, const std::string& trail,
                 std::vector<std::string>& failures, int depth = 0) {
  const std::vector<cmd::review::Change> listed = cmd::review::changes(d);
  if (listed.empty()) {
    if (const std::string differs = answer_difference(d, want, accept); !differs.empty()) {
      failures.push_back(trail + "\n" + differs);
    }
    return;
  }
  if (depth > 12) {
    failures.push_back(trail + ": changes are still listed");
    return;
  }
  for (size_t i = 0; i < listed.size(); ++i) {
    Session s = session_over(d);
    s.sel = Selection::caret(doc::Pos::body(0, 0));
    for (size_t k = 0; k <= i; ++k) ASSERT_TRUE(s.run("review.nextChange", params("{}")));
    const std::string step = trail + " > " + listed[i].kind + " " + pos_text(listed[i].start) + "-" + pos_text(listed[i].end);
    auto r = s.run(accept ? "review.accept" : "review.reject", params("{}"));
    if (!r) {
      failures.push_back(step + ": " + r.error().to_string());
      continue;
    }
    if (cmd::review::changes(s.doc).size() >= listed.size()) {
      failures.push_back(step + ": answering it left as many changes, before" + listed_positions(d) + ", after" +
                         listed_positions(s.doc));
      continue;
    }
    every_order(s.doc, accept, want, step, failures, depth + 1);
  }
}

struct Case {
  const char* name;
  std::function<doc::Document()> make;
  /// The body once every change is accepted, and once every one is
  /// rejected ("" to leave it to the comparison alone).
  const char* accepted;
  const char* rejected;
};

std::string body_of(const doc::Document& d) {
  std::string out;
  for (size_t k = 0; k < d.body.size(); ++k) {
    if (k > 0) out += '|';
    const doc::Block& block = *d.body[k];
    out += block.para() ? block.para()->text : std::string("[table]");
  }
  return out;
}

std::vector<Case> cases() {
  // Deleted text, then the rest of the paragraph moved away with its break.
  const auto deleted_then_moved = [](Next next) {
    return [next] {
      return document_of(
          around(moved_to(), p({{"Gone", del(ANN_DEL)}, {" moved", del(MOVE_FROM)}}, del(MOVE_FROM)), next));
    };
  };
  // Typed text, then text moved in with a break: rejecting takes all away.
  const auto typed_then_moved_in = [](Next next) {
    return [next] {
      return document_of(
          around(moved_from(), p({{"New", ins(ANN_INS)}, {" moved", ins(MOVE_TO)}}, ins(MOVE_TO)), next));
    };
  };
  return {
      {"deleted text, then a part moved away with the break, a table next", deleted_then_moved(Next::Table),
       "Moved.|Keep.|[table]|After.", "Keep.|Gone moved|[table]|After."},
      {"deleted text, then a part moved away with the break, a paragraph next", deleted_then_moved(Next::Para),
       "Moved.|Keep.|Next.", "Keep.|Gone moved|Next."},
      {"deleted text, then a part moved away with the break, a table deleted whole next",
       deleted_then_moved(Next::DeletedTable), "Moved.|Keep.|Next.", "Keep.|Gone moved|[table]|Next."},
      {"deleted text, then a part moved away with the break, at the end", deleted_then_moved(Next::Nothing),
       "Moved.|Keep.", "Keep.|Gone moved"},
      {"a part moved away, then deleted text with the break, a table next",
       [] {
         return document_of(around(
             moved_to(), p({{"Gone", del(MOVE_FROM)}, {" deleted", del(ANN_DEL)}}, del(ANN_DEL)), Next::Table));
       },
       "Moved.|Keep.|[table]|After.", "Keep.|Gone deleted|[table]|After."},
      {"the break deleted with the first part, a part moved away after it, a table next",
       [] {
         return document_of(around(
             moved_to(), p({{"Gone", del(ANN_DEL)}, {" moved", del(MOVE_FROM)}}, del(ANN_DEL)), Next::Table));
       },
       "Moved.|Keep.|[table]|After.", "Keep.|Gone moved|[table]|After."},
      {"two authors' deletions, the second with the break, a table next",
       [] {
         return document_of(
             around(p({{"First."}}), p({{"Ann's", del(ANN_DEL)}, {" Bob's", del(BOB_DEL)}}, del(BOB_DEL)), Next::Table));
       },
       "First.|Keep.|[table]|After.", "First.|Keep.|Ann's Bob's|[table]|After."},
      {"typed text inserted and deleted, then deleted text with the break, a table next",
       [] {
         return document_of(around(p({{"First."}}),
                                   p({{"Typed", both(ANN_INS, BOB_DEL)}, {" gone", del(ANN_DEL)}}, del(ANN_DEL)),
                                   Next::Table));
       },
       "First.|Keep.|[table]|After.", "First.|Keep.| gone|[table]|After."},
      {"a paragraph typed by one author and deleted by another, a table next",
       [] {
         return document_of(
             around(p({{"First."}}), p({{"Typed", both(ANN_INS, BOB_DEL)}}, both(ANN_INS, BOB_DEL)), Next::Table));
       },
       "First.|Keep.|[table]|After.", "First.|Keep.|[table]|After."},
      {"typed text, then text moved in with the break, a table next", typed_then_moved_in(Next::Table),
       "Keep.|New moved|[table]|After.", "Was here.|Keep.|[table]|After."},
      {"typed text, then text moved in with the break, a paragraph next", typed_then_moved_in(Next::Para),
       "Keep.|New moved|Next.", "Was here.|Keep.|Next."},
      {"typed text, then text moved in with the break, a table deleted whole next",
       typed_then_moved_in(Next::DeletedTable), "Keep.|New moved|Next.", "Was here.|Keep.|[table]|Next."},
      {"typed text, then text moved in with the break, at the end", typed_then_moved_in(Next::Nothing),
       "Keep.|New moved", "Was here.|Keep."},
      // The text moved away, its paragraph left reading empty with a
      // break made bold: answering the move keeps the break as it shows.
      {"text moved away from a paragraph whose break was made bold",
       [] { return document_of(around(moved_to(), p({{"Was here.", del(MOVE_FROM)}}, bolded(2)), Next::Para)); },
       "Moved.|Keep.||Next.", "Keep.|Was here.|Next."},
      // The edit that showed it: two paragraphs joined by a tracked
      // deletion, then the paragraph they make moved past the table in
      // Outline view.
      {"a deletion joining two paragraphs, then what they make moved down past a table",
       [] {
         Session s = session_over(read_docx(data_bytes("table.docx")));
         EXPECT_TRUE(s.run("review.trackChanges", params(R"({"value":true})")));
         const Steps steps = {range(0, 2, 1, 10), "text.delete", "view.outline", caret(1, 25), "outline.moveDown"};
         EXPECT_EQ(try_steps(s, steps), "");
         return std::move(s.doc);
       },
       "", ""},
  };
}

TEST(ReviewAnswerOrder, AnsweringOneByOneInEveryOrderGivesWhatAnsweringAllGives) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const doc::Document d = c.make();
    ASSERT_FALSE(cmd::review::changes(d).empty());
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(accept ? "accepting" : "rejecting");
      const doc::Document all = resolved(d, accept);
      const std::string expected = accept ? c.accepted : c.rejected;
      if (!expected.empty()) {
        EXPECT_EQ(body_of(all), expected);
      }
      std::vector<std::string> failures;
      every_order(d, accept, all, "", failures);
      EXPECT_TRUE(failures.empty()) << failures.size() << " orders differ, the first:\n"
                                    << (failures.empty() ? "" : failures.front());
    }
  }
}

}  // namespace
}  // namespace brivel::engine
