// One accept or reject at the caret resolves the change the caret touches,
// at whichever end of it or inside it the caret stands: before, inside and
// at the end of inserted or deleted text, right before and right after an
// inserted or deleted paragraph mark, in a row inserted or deleted whole,
// in a table deleted with the paragraphs before it, on either half of a
// move. One step does what walking to the change and resolving it does.

#include "review_support.h"

#include <functional>

namespace brivel::engine {
namespace {

using namespace review_test;

doc::Pos at(uint32_t block, uint64_t off) { return doc::Pos::body(block, off); }
doc::Pos in_cell(uint32_t table, uint32_t row, uint32_t cell, uint64_t off) {
  return doc::Pos{doc::StoryRef::body(), doc::Path{table, row, cell, 0}, off};
}

Session tracked_of(std::initializer_list<std::string_view> texts) {
  Session s = real_session(texts);
  s.user_name = "Ann";
  s.doc.settings.track_changes = true;
  return s;
}

// "New first para." typed at the start, then Enter: its text and its mark
// inserted, the caret at the start of the paragraph after it.
Session typed_paragraph() {
  Session s = tracked_of({"First.", "Second."});
  s.sel = Selection::caret(at(0, 0));
  ok(s, "text.insert", R"({"text": "New first para."})");
  ok(s, "text.newParagraph");
  return s;
}

// "Second para." cut and pasted before "First.": the moved-to copy first,
// the moved-from text third.
Session moved_paragraph() {
  Session s = tracked_of({"First.", "Second para.", "Third."});
  ok(s, "select.text", R"({"text": "Second"})");
  ok(s, "select.paragraph");
  ok(s, "edit.cut");
  s.sel = Selection::caret(at(0, 0));
  ok(s, "edit.paste");
  return s;
}

// A table of "before", a row, a row inserted (or deleted) whole with its
// cells' text, and "after".
Session marked_row(bool inserted, bool with_text) {
  Session s = session_of({para({{"before"}})});
  doc::Table t = doc::Table::make(2, 2, 100);
  const uint32_t rev = inserted ? 0 : 1;
  if (inserted) t.rows[1].props.ins = rev;
  else t.rows[1].props.del = rev;
  for (uint32_t c = 0; c < 2; ++c) {
    t.rows[1].cells[c].blocks.clear();
    const doc::CharProps mark = inserted ? ins(rev) : del(rev);
    if (with_text) {
      t.rows[1].cells[c].blocks.push_back(doc::para_block(para({{c == 0 ? "x" : "y", mark}}, mark)));
    } else {
      t.rows[1].cells[c].blocks.push_back(doc::para_block(para({}, mark)));
    }
  }
  s.doc.body.push_back(doc::make_block(doc::Block(std::move(t))));
  s.doc.body.push_back(doc::para_block(para({{"after"}})));
  return s;
}

// "keep", then "gone" and a one-row table deleted in one edit, then
// "after": the table's row belongs to the deletion of the paragraph before.
// Its cell holds deleted text, or nothing.
Session table_deleted_with_paragraph(bool with_text) {
  Session s = session_of({para({{"keep"}}), para({{"gone", del(1)}}, del(1))});
  doc::Table t = doc::Table::make(1, 1, 100);
  t.rows[0].props.del = 1;
  t.rows[0].cells[0].blocks.clear();
  t.rows[0].cells[0].blocks.push_back(doc::para_block(with_text ? para({{"cell", del(1)}}) : para({})));
  s.doc.body.push_back(doc::make_block(doc::Block(std::move(t))));
  s.doc.body.push_back(doc::para_block(para({{"after"}})));
  return s;
}

struct Place {
  const char* name;
  std::function<Session()> make;
  doc::Pos caret;
  /// The listed change the caret touches.
  size_t change;
  /// The body's text afterwards ("" to leave it to the comparison alone).
  const char* accepted;
  const char* rejected;
};

std::vector<Place> places() {
  const auto text_of = [](doc::CharProps props) {
    return [props] { return session_of({para({{"xx"}, {"ab", props}, {"yy"}}), para({{"next"}})}); };
  };
  const auto mark_of = [](doc::CharProps props) {
    return [props] { return session_of({para({{"First"}}, props), para({{"Second"}})}); };
  };
  return {
      {"before inserted text", text_of(ins(0)), at(0, 2), 0, "xxabyy|next", "xxyy|next"},
      {"inside inserted text", text_of(ins(0)), at(0, 3), 0, "xxabyy|next", "xxyy|next"},
      {"at the end of inserted text", text_of(ins(0)), at(0, 4), 0, "xxabyy|next", "xxyy|next"},
      {"before deleted text", text_of(del(1)), at(0, 2), 0, "xxyy|next", "xxabyy|next"},
      {"inside deleted text", text_of(del(1)), at(0, 3), 0, "xxyy|next", "xxabyy|next"},
      {"at the end of deleted text", text_of(del(1)), at(0, 4), 0, "xxyy|next", "xxabyy|next"},
      {"right before an inserted mark", mark_of(ins(0)), at(0, 5), 0, "First|Second", "FirstSecond"},
      {"right after an inserted mark", mark_of(ins(0)), at(1, 0), 0, "First|Second", "FirstSecond"},
      {"right before a deleted mark", mark_of(del(1)), at(0, 5), 0, "FirstSecond", "First|Second"},
      {"right after a deleted mark", mark_of(del(1)), at(1, 0), 0, "FirstSecond", "First|Second"},
      {"after a paragraph typed with Enter", typed_paragraph, at(1, 0), 0, "New first para.|First.|Second.",
       "First.|Second."},
      {"inside a paragraph typed with Enter", typed_paragraph, at(0, 4), 0, "New first para.|First.|Second.",
       "First.|Second."},
      {"in an empty cell of an inserted row", [] { return marked_row(true, false); }, in_cell(1, 1, 0, 0), 0, "", ""},
      {"in the text of an inserted row", [] { return marked_row(true, true); }, in_cell(1, 1, 1, 1), 0, "", ""},
      {"in an empty cell of a deleted row", [] { return marked_row(false, false); }, in_cell(1, 1, 1, 0), 0, "", ""},
      {"at the start of a deleted row's text", [] { return marked_row(false, true); }, in_cell(1, 1, 0, 0), 0, "",
       ""},
      {"in the text of a table deleted with the paragraph before it", [] { return table_deleted_with_paragraph(true); },
       in_cell(2, 0, 0, 2), 0, "", ""},
      {"in the empty cell of a table deleted with the paragraph before it",
       [] { return table_deleted_with_paragraph(false); }, in_cell(2, 0, 0, 0), 0, "", ""},
      {"inside the moved-to text", moved_paragraph, at(0, 3), 0, "Second para.|First.|Third.",
       "First.|Second para.|Third."},
      {"right after the moved-to mark", moved_paragraph, at(1, 0), 0, "Second para.|First.|Third.",
       "First.|Second para.|Third."},
      {"inside the moved-from text", moved_paragraph, at(2, 3), 1, "Second para.|First.|Third.",
       "First.|Second para.|Third."},
      {"right after the moved-from mark", moved_paragraph, at(3, 0), 1, "Second para.|First.|Third.",
       "First.|Second para.|Third."},
  };
}

std::string listing(const Session& s) {
  std::string out;
  for (const cmd::review::ChangeGroup& g : cmd::review::change_groups(s.doc)) {
    out += g.change.kind + " " + pos_text(g.change.start) + "-" + pos_text(g.change.end) + "; ";
  }
  return out;
}

TEST(ReviewCaret, OneStepResolvesTheChangeTheCaretTouchesWhateverItsEnd) {
  for (const Place& p : places()) {
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(std::string(p.name) + (accept ? ", accepted" : ", rejected"));
      const char* id = accept ? "review.accept" : "review.reject";
      Session s = p.make();
      const std::vector<cmd::review::Change> before = cmd::review::changes(s.doc);
      ASSERT_LT(p.change, before.size()) << listing(s);
      const cmd::review::Change touched = before[p.change];
      // The caret touches the change: at one of its ends or between them.
      ASSERT_LE(touched.start, p.caret);
      ASSERT_LE(p.caret, touched.end);

      // What walking to the change and resolving it gives.
      Session walked = p.make();
      walked.sel = Selection{touched.start, touched.end};
      ok(walked, id);

      s.sel = Selection::caret(p.caret);
      ok(s, id);
      EXPECT_EQ(doc_json(s), doc_json(walked)) << listing(s);
      EXPECT_EQ(listing(s), listing(walked));
      for (const cmd::review::Change& c : cmd::review::changes(s.doc)) {
        EXPECT_FALSE(c.kind == touched.kind && c.rev == touched.rev) << "still listed: " << listing(s);
      }
      EXPECT_EQ(s.sel.anchor, s.sel.focus);
      const char* want = accept ? p.accepted : p.rejected;
      if (*want) {
        EXPECT_EQ(body_text(s), want);
      }
    }
  }
}

// A caret that touches no change still resolves nothing and selects the
// next change, even with an inserted mark two paragraphs back.
TEST(ReviewCaret, NothingTouchedSelectsTheNextChange) {
  Session s = session_of({para({{"one"}}, ins(0)), para({{"two"}}), para({{"three"}}), para({{"four", del(1)}})});
  const std::string before = doc_json(s);
  for (const doc::Pos& caret : {at(1, 1), at(2, 0)}) {
    s.sel = Selection::caret(caret);
    ok(s, "review.accept");
    EXPECT_EQ(doc_json(s), before);
    EXPECT_EQ(sel_text(s), "3@0-3@4");
  }
}

}  // namespace
}  // namespace brivel::engine
