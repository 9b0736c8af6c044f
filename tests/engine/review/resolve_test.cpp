// Accepting and rejecting tracked changes at the caret, in a selection and
// everywhere.

#include "review_support.h"

#include <functional>

namespace brivel::engine {
namespace {

using namespace review_test;

struct Case {
  const char* name;
  std::vector<doc::Paragraph> paras;
  Selection sel;
  const char* id;
  std::string body;
  std::string runs0;  // the first paragraph's runs afterwards
};

Selection caret(uint32_t b, uint64_t o) { return Selection::caret(doc::Pos::body(b, o)); }
Selection range(uint32_t a, uint64_t ao, uint32_t f, uint64_t fo) {
  return Selection{doc::Pos::body(a, ao), doc::Pos::body(f, fo)};
}

TEST(ReviewResolve, AcceptAndRejectByKind) {
  const Case cases[] = {
      {"reject an inserted run", {para({{"a"}, {"bc", ins(0)}, {"d"}})}, caret(0, 2), "review.reject", "ad", "<ad>"},
      {"accept an inserted run", {para({{"a"}, {"bc", ins(0)}, {"d"}})}, caret(0, 2), "review.accept", "abcd",
       "<abcd>"},
      {"accept a deleted run", {para({{"a"}, {"bc", del(1)}, {"d"}})}, caret(0, 2), "review.accept", "ad", "<ad>"},
      {"reject a deleted run", {para({{"a"}, {"bc", del(1)}, {"d"}})}, caret(0, 2), "review.reject", "abcd",
       "<abcd>"},
      {"inserted then deleted by another: accepting at the caret answers the insertion alone",
       {para({{"a"}, {"bc", both(0, 1)}})}, caret(0, 2), "review.accept", "abc", "<a><bc d1>"},
      {"inserted then deleted goes on reject", {para({{"a"}, {"bc", both(0, 1)}})}, caret(0, 2), "review.reject",
       "a", "<a>"},
      {"a caret between runs belongs to the left one", {para({{"ab", ins(0)}, {"cd", del(1)}})}, caret(0, 2),
       "review.accept", "abcd", "<ab><cd d1>"},
      {"reject a formatting change", {para({{"ab", bolded(2)}})}, caret(0, 1), "review.reject", "ab", "<ab>"},
      {"half of an inserted run rejected", {para({{"abcd", ins(0)}})}, range(0, 0, 0, 2), "review.reject", "cd",
       "<cd i0>"},
      {"reject an inserted paragraph joins it with the next",
       {para({{"new", ins(0)}}, ins(0)), para({{"old"}})}, range(0, 0, 1, 0), "review.reject", "old", "<old>"},
      {"accept a deleted mark joins the paragraphs", {para({{"one"}}, del(1)), para({{"two"}})}, caret(0, 3),
       "review.accept", "onetwo", "<onetwo>"},
      {"reject a deleted mark keeps them apart", {para({{"one"}}, del(1)), para({{"two"}})}, caret(0, 3),
       "review.reject", "one|two", "<one>"},
      {"reject an inserted mark at the end joins", {para({{"one"}}, ins(0)), para({{"two"}})}, caret(0, 3),
       "review.reject", "onetwo", "<onetwo>"},
      {"a change on the last run wins over another revision's mark",
       {para({{"on"}, {"e", ins(0)}}, ins(9)), para({{"two"}})}, caret(0, 3), "review.reject", "on|two", "<on>¶i"},
      {"the last run's insertion takes the mark of the same edit with it",
       {para({{"on"}, {"e", ins(0)}}, ins(0)), para({{"two"}})}, caret(0, 3), "review.reject", "ontwo", "<ontwo>"},
      {"the last paragraph's inserted mark is cleared, not joined", {para({{"one"}}), para({{"two"}}, ins(0))},
       caret(1, 3), "review.reject", "one|two", "<one>"},
      {"accept every change", {para({{"a", ins(0)}, {"b", del(1)}, {"c", bolded(2)}}, ins(0)), para({{"d"}}, del(1))},
       caret(0, 0), "review.acceptAll", "ac|d", "<a><c>"},
      {"reject every change", {para({{"a", ins(0)}, {"b", del(1)}, {"c", bolded(2)}}, ins(0)), para({{"d"}}, del(1))},
       caret(0, 0), "review.rejectAll", "bcd", "<bcd>"},
  };
  for (const Case& c : cases) {
    Session s = session_of(c.paras);
    s.sel = c.sel;
    ok(s, c.id);
    EXPECT_EQ(body_text(s), c.body) << c.name;
    EXPECT_EQ(runs_text(s, 0), c.runs0) << c.name;
  }
}

TEST(ReviewResolve, ASelectionAnswersEveryChangeInsideItWhicheverWayItWasMade) {
  // An insertion with a reviewer's deletion inside it, and one with a
  // formatting change inside: selecting just the insertion answers what
  // lies inside too, forwards or backwards.
  const auto nested = [] { return para({{"quartz ", ins(0)}, {"ember ", both(0, 1)}, {"nova ", ins(0)}, {"tail."}}); };
  const auto formatted = [] { return para({{"ab ", ins(0)}, {"cd", [] { doc::CharProps p = bolded(2); p.ins = 0; return p; }()}, {" tail."}}); };
  struct Answer {
    const char* name;
    std::function<doc::Paragraph()> make;
    uint64_t end;
    const char* id;
    const char* body;
  };
  const Answer cases[] = {
      {"accept an insertion holding a deletion", nested, 18, "review.accept", "quartz nova tail."},
      {"reject an insertion holding a deletion", nested, 18, "review.reject", "tail."},
      {"accept an insertion holding a formatting change", formatted, 5, "review.accept", "ab cd tail."},
      {"reject an insertion holding a formatting change", formatted, 5, "review.reject", " tail."},
  };
  for (const Answer& c : cases) {
    for (const bool backwards : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (backwards ? ", selected backwards" : ""));
      Session s = session_of({c.make()});
      s.sel = backwards ? range(0, c.end, 0, 0) : range(0, 0, 0, c.end);
      ok(s, c.id);
      EXPECT_EQ(body_text(s), c.body);
      EXPECT_EQ(changes_text(s), "");
      EXPECT_EQ(sel_text(s), "0@0-0@0");
    }
  }
}

TEST(ReviewResolve, NothingAtTheCaretSelectsTheNextChange) {
  Session s = session_of({para({{"ab", ins(0)}, {"plain text"}})});
  const std::string before = doc_json(s);
  s.sel = caret(0, 6);
  ok(s, "review.accept");
  EXPECT_EQ(doc_json(s), before);
  EXPECT_EQ(sel_text(s), "0@0-0@2");  // wrapped to the first change
}

TEST(ReviewResolve, TheCaretEndsAtTheStartOfTheResolvedRange) {
  Session s = session_of({para({{"xx"}, {"abc", ins(0)}})});
  s.sel = caret(0, 4);
  ok(s, "review.accept");
  EXPECT_EQ(sel_text(s), "0@2-0@2");
  // Accept keeps the revision records; only the "All" commands empty them.
  EXPECT_EQ(outcome(s, "review.changes"), "[]");
  EXPECT_EQ(s.doc.revisions.size(), 5u);
  ok(s, "review.acceptAll");
  EXPECT_TRUE(s.doc.revisions.empty());
}

TEST(ReviewResolve, EitherHalfOfAMoveResolvesBoth) {
  struct M {
    const char* id;
    uint64_t at;  // a caret in the half to resolve
    std::string body;
  };
  const M cases[] = {
      {"review.accept", 9, "keep|there gone"},  // the moveTo half accepted
      {"review.reject", 9, "gone keep|there"},
      {"review.accept", 1, "keep|there gone"},  // the moveFrom half accepted
      {"review.reject", 1, "gone keep|there"},
  };
  for (const M& m : cases) {
    // "gone " was moved from the first paragraph to the end of the second.
    Session s = session_of({para({{"gone ", del(3)}, {"keep"}}), para({{"there"}, {" gone", ins(4)}})});
    s.sel = caret(m.at == 1 ? 0 : 1, m.at == 1 ? 1 : 7);
    ok(s, m.id);
    EXPECT_EQ(body_text(s), m.body) << m.id << " at " << m.at;
    EXPECT_EQ(outcome(s, "review.changes"), "[]") << m.id;
  }
}

// A table of one cell nested `depth` tables deep, each table, row and cell
// with a recorded change and the innermost paragraph inserted.
doc::Table nested(uint32_t depth) {
  doc::Table t = doc::Table::make(1, 1, 100);
  doc::TableProps wide = t.props;
  wide.width = 500;
  wide.fmt_change = doc::PropChange<doc::TableProps>{2, t.props};
  t.props = wide;
  doc::RowProps tall = t.rows[0].props;
  tall.height = 40;
  tall.fmt_change = doc::PropChange<doc::RowProps>{2, t.rows[0].props};
  t.rows[0].props = tall;
  doc::CellProps centred = t.rows[0].cells[0].props;
  centred.valign = doc::VAlign::Center;
  centred.fmt_change = doc::PropChange<doc::CellProps>{2, t.rows[0].cells[0].props};
  t.rows[0].cells[0].props = centred;
  doc::BlockList& blocks = t.rows[0].cells[0].blocks;
  blocks.clear();
  if (depth > 1) blocks.push_back(doc::make_block(doc::Block(nested(depth - 1))));
  blocks.push_back(doc::para_block(para({{"in", ins(0)}, {"out", del(1)}}, ins(0))));
  return t;
}

// Tables, rows, cells, runs and marks that still point into the revision list.
int marks_left(const doc::BlockList& top) {
  int left = 0;
  std::vector<const doc::BlockList*> stack{&top};
  while (!stack.empty()) {
    const doc::BlockList* blocks = stack.back();
    stack.pop_back();
    for (const auto& b : *blocks) {
      if (const doc::Paragraph* p = b->para()) {
        left += p->mark->ins || p->mark->del || p->mark->fmt_change;
        for (const doc::Run& r : p->runs) left += r.props->ins || r.props->del || r.props->fmt_change;
      } else if (const doc::Table* t = b->table()) {
        left += t->props.fmt_change.has_value();
        for (const doc::Row& r : t->rows) {
          left += r.props.fmt_change.has_value();
          for (const doc::Cell& c : r.cells) {
            left += c.props.fmt_change.has_value();
            stack.push_back(&c.blocks);
          }
        }
      }
    }
  }
  return left;
}

TEST(ReviewResolve, AllReachesTablesTwentyDeep) {
  for (const char* id : {"review.acceptAll", "review.rejectAll"}) {
    Session s = session_of({para({{"top"}})});
    s.doc.body.push_back(doc::make_block(doc::Block(nested(20))));
    s.doc.body.push_back(doc::para_block(para({{"end"}})));
    ASSERT_GT(marks_left(s.doc.body), 20 * 3);
    ok(s, id);
    EXPECT_EQ(marks_left(s.doc.body), 0) << id;
    EXPECT_TRUE(s.doc.revisions.empty()) << id;
    // The innermost text: kept inserted text on accept, deleted text back on reject.
    const doc::Table* t = s.doc.body[1]->table();
    for (int d = 1; d < 20; ++d) t = t->rows[0].cells[0].blocks[0]->table();
    const doc::Paragraph* inner = t->rows[0].cells[0].blocks[0]->para();
    EXPECT_EQ(inner->text, std::string_view(id) == "review.acceptAll" ? "in" : "out") << id;
    EXPECT_EQ(t->props.width.has_value(), std::string_view(id) == "review.acceptAll") << id;
  }
}

TEST(ReviewResolve, AllReachesHeadersAndNotes) {
  Session s = session_of({para({{"body", ins(0)}})});
  doc::Part part;
  part.blocks.push_back(doc::para_block(para({{"head", ins(0)}, {"er", del(1)}})));
  s.doc.parts.emplace(7, std::move(part));
  ok(s, "review.rejectAll");
  EXPECT_EQ(s.doc.parts.at(7).blocks[0]->para()->text, "er");
  EXPECT_EQ(marks_left(s.doc.parts.at(7).blocks), 0);
}

// A built-in style a tracked insertion brought in goes when Reject All
// takes the insertion away and nothing else names it; accepted, it stays
// as the edit untracked leaves it. A style the file held before, unused,
// of its own making, or still named, stays either way.
TEST(ReviewResolve, RejectAllTakesAwayABuiltInStyleOnlyTheRejectedInsertionNamed) {
  struct Case {
    const char* name;
    std::function<void(Session&)> before;  // made untracked, as the file came
    bool kept;                             // the table style is left after Reject All
  };
  const Case cases[] = {
      {"the document lacks it", [](Session&) {}, false},
      {"a paragraph names it too",
       [](Session& s) {
         ok(s, "insert.table", R"({"rows":1,"cols":1})");
         ok(s, "table.deleteTable");
         s.doc.body[0].make_mut().para()->mark.make_mut().style = "TableGrid";
       },
       true},
      {"the file holds it unused",
       [](Session& s) {
         ok(s, "insert.table", R"({"rows":1,"cols":1})");
         ok(s, "table.deleteTable");
       },
       true},
      {"the file defines it its own way",
       [](Session& s) {
         ok(s, "insert.table", R"({"rows":1,"cols":1})");
         ok(s, "table.deleteTable");
         doc::Style own = *s.doc.styles->get("TableGrid");
         own.name = "My grid";
         s.doc.styles.make_mut().upsert(own);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s = real_session({"Before.", "After."});
    s.user_name = "Ann";
    s.doc.styles.make_mut().remove("TableGrid");
    c.before(s);
    const bool had = s.doc.styles->get("TableGrid") != nullptr;
    ok(s, "review.trackChanges", R"({"value":true})");
    s.sel = Selection::caret(doc::Pos::body(1, 0));
    ok(s, "insert.table", R"({"rows":2,"cols":2})");
    ASSERT_NE(s.doc.styles->get("TableGrid"), nullptr);
    Session accepted = real_session({"x"});
    accepted.doc = s.doc;
    ok(accepted, "review.acceptAll");
    EXPECT_NE(accepted.doc.styles->get("TableGrid"), nullptr);
    ok(s, "review.rejectAll");
    EXPECT_EQ(body_text(s), "Before.|After.");
    EXPECT_EQ(s.doc.styles->get("TableGrid") != nullptr, c.kept);
    EXPECT_EQ(had, c.kept);
  }
}

// A quick table's style builds on "TableNormal", which comes along when the
// document lacks it. Reject All gives the style sheet as it was, whoever
// else named that base: a style of the file that named it without
// defining it (as pandoc's "Table" style does) keeps the name and nothing
// more. A base of the file's own, or one an untracked style built on
// since, stays.
TEST(ReviewResolve, RejectAllTakesAwayTheBaseAQuickTableStyleBroughtAlong) {
  const auto table_style = [](std::string id, std::optional<std::string> based_on) {
    doc::Style style;
    style.id = style.name = std::move(id);
    style.kind = doc::StyleKind::Table;
    style.based_on = std::move(based_on);
    return style;
  };
  struct Case {
    const char* name;
    std::function<void(Session&)> before;  // the file as it came
    std::function<void(Session&)> between;  // untracked, after the tracked table
    bool base_kept;                         // TableNormal is left after Reject All
  };
  const Case cases[] = {
      {"nothing names the base", [](Session&) {}, [](Session&) {}, false},
      {"the file's own style names it undefined",
       [&](Session& s) { s.doc.styles.make_mut().upsert(table_style("Table", "TableNormal")); }, [](Session&) {},
       false},
      {"the file defines it", [&](Session& s) { s.doc.styles.make_mut().upsert(table_style("TableNormal", {})); },
       [](Session&) {}, true},
      {"a style added untracked builds on it", [](Session&) {},
       [&](Session& s) { s.doc.styles.make_mut().upsert(table_style("Mine", "TableNormal")); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s = real_session({"Before.", "After."});
    s.user_name = "Ann";
    for (const char* id : {"TableNormal", "GridTable4AccentBlue"}) s.doc.styles.make_mut().remove(id);
    c.before(s);
    const doc::StyleSheet original = *s.doc.styles;
    ok(s, "review.trackChanges", R"({"value":true})");
    s.sel = Selection::caret(doc::Pos::body(1, 0));
    ok(s, "table.quick");
    ASSERT_NE(s.doc.styles->get("GridTable4AccentBlue"), nullptr);
    ASSERT_NE(s.doc.styles->get("TableNormal"), nullptr);
    ok(s, "review.trackChanges", R"({"value":false})");
    c.between(s);
    Session accepted = real_session({"x"});
    accepted.doc = s.doc;
    ok(accepted, "review.acceptAll");
    EXPECT_NE(accepted.doc.styles->get("GridTable4AccentBlue"), nullptr);
    EXPECT_NE(accepted.doc.styles->get("TableNormal"), nullptr);
    ok(s, "review.rejectAll");
    EXPECT_EQ(body_text(s), "Before.|After.");
    EXPECT_EQ(s.doc.styles->get("GridTable4AccentBlue"), nullptr);
    EXPECT_EQ(s.doc.styles->get("TableNormal") != nullptr, c.base_kept);
    if (!s.doc.styles->get("Mine")) {
      EXPECT_EQ(*s.doc.styles, original);
    }
  }
}

}  // namespace
}  // namespace brivel::engine
