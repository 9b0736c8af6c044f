// The list of tracked changes and the walk through it.

#include "review_support.h"

namespace brivel::engine {
namespace {

using namespace review_test;

// Builds one run carrying two tracked changes at once: insertion i and a bold format change under
// revision rev. The listing must then give two entries over the same range.
doc::CharProps inserted_bold(uint32_t i, uint32_t rev) {
  doc::CharProps p = bolded(rev);
  p.ins = i;
  return p;
}

TEST(ReviewList, ChangesOfRunsMarksAndParagraphs) {
  struct Case {
    const char* name;
    std::vector<doc::Paragraph> paras;
    // Expected output of changes_text: "kind start-end" entries joined by "; ", where a position
    // is path@offset. "format 0@2-0@4" is a format change over offsets 2 to 4 of body block 0, and
    // an empty string means nothing is listed.
    std::string want;
  };
  doc::Paragraph numbered = para({{"item"}});
  // Records a numbering change under revision 2 and nothing else, so the empty result expected
  // below can only come from the listing passing over num_change.
  numbered.props.make_mut().num_change = doc::NumChange{2, "old"};
  // Format runs join only when they touch and agree in both revision and recorded difference. With
  // "ab", "x", "cd" the plain "x" takes offset 2 to 3, so the second change starts at 3 and cannot
  // join the one ending at 2.
  const Case cases[] = {
      {"runs alike under one revision merge, even when split by italics",
       {para({{"ab", bolded(2)}, {"cd", bolded(2, std::nullopt, true)}})},
       "format 0@0-0@4"},
      {"runs whose differences differ stay apart",
       {para({{"ab", bolded(2)}, {"cd", bolded(2, 14)}})},
       "format 0@0-0@2; format 0@2-0@4"},
      {"another revision stays apart", {para({{"ab", bolded(2)}, {"cd", bolded(1)}})}, "format 0@0-0@2; format 0@2-0@4"},
      {"a gap between formatted runs stays apart",
       {para({{"ab", bolded(2)}, {"x"}, {"cd", bolded(2)}})},
       "format 0@0-0@2; format 0@3-0@5"},
      {"insertions apart are listed apart", {para({{"ab", ins(0)}, {"cd", bolded(2)}, {"ef", ins(0)}})},
       "insert 0@0-0@2; format 0@2-0@4; insert 0@4-0@6"},
      {"an inserted run also formatted: the insertion, then the format change",
       {para({{"ab", inserted_bold(0, 2)}})},
       "insert 0@0-0@2; format 0@0-0@2"},
      {"inserted by one revision and deleted by another: two changes", {para({{"ab", both(0, 1)}})},
       "insert 0@0-0@2; delete 0@0-0@2"},
      {"a move's halves", {para({{"gone", del(3)}, {" here", ins(4)}})}, "moveFrom 0@0-0@4; moveTo 0@4-0@9"},
      {"a split paragraph's mark runs to the next paragraph", {para({{"one"}}, ins(0)), para({{"two"}})},
       "insert 0@3-1@0"},
      {"the last paragraph's mark covers nothing", {para({{"one"}}), para({{"two"}}, del(1))}, "delete 1@3-1@3"},
      {"a numbering change alone is not listed", {numbered}, ""},
  };
  for (const Case& c : cases) {
    Session s = session_of(c.paras);
    EXPECT_EQ(changes_text(s), c.want) << c.name;
  }
}

TEST(ReviewList, JsonFormsWithAuthorsTextsAndDescriptions) {
  // Index 9 names no entry in the revision table, so that deletion is still listed, but with a
  // null author and date. The move sits on the first paragraph's mark, which is why its text is a
  // single line feed and its range runs from 0@6 to 1@0.
  Session s = session_of({para({{"one", ins(0)}, {"two", del(9)}}, ins(4)), para({{"next", bolded(2)}})});
  // The comparison is on the exact text, so key order counts as well as content. Optional members
  // such as "description", "move" and "props" are left out where a change has none, not written as
  // null.
  EXPECT_EQ(
      outcome(s, "review.changes"),
      R"([{"author":"Ann","date":"2024-01-01T00:00:00Z","end":{"off":3,"path":[0],"story":"body"},"kind":"insert",)"
      R"("start":{"off":0,"path":[0],"story":"body"},"text":"one"},)"
      R"({"author":null,"date":null,"end":{"off":6,"path":[0],"story":"body"},"kind":"delete",)"
      R"("start":{"off":3,"path":[0],"story":"body"},"text":"two"},)"
      R"({"author":"Cy","date":"2024-01-04T00:00:00Z","description":"Moved to","end":{"off":0,"path":[1],"story":"body"},)"
      R"("kind":"moveTo","move":"move1","start":{"off":6,"path":[0],"story":"body"},"text":"\n"},)"
      R"({"author":"Bob","date":"2024-01-03T00:00:00Z","description":"Formatted: Bold","end":{"off":4,"path":[1],"story":"body"},)"
      R"("kind":"format","props":[{"prop":"bold","value":true}],"start":{"off":0,"path":[1],"story":"body"},"text":"next"}])");
}

// Gives a 2 by 2 table with three changes: a new width on the table, a new vertical alignment on
// the last cell, and an inserted "a" in the first cell. Tests that use it rely on exactly these,
// so adding a change here alters their expected lists.
doc::Table changed_table() {
  doc::Table t = doc::Table::make(2, 2, 100);
  doc::TableProps wide = t.props;
  wide.width = 500;
  // The recorded old properties must be taken while t.props still holds them, before the
  // assignment below replaces them with the wide ones.
  wide.fmt_change = doc::PropChange<doc::TableProps>{2, t.props};
  t.props = wide;
  doc::CellProps shaded = t.rows[1].cells[1].props;
  shaded.valign = doc::VAlign::Center;
  shaded.fmt_change = doc::PropChange<doc::CellProps>{2, t.rows[1].cells[1].props};
  t.rows[1].cells[1].props = shaded;
  // The cell's initial content is dropped so that the inserted paragraph becomes block 0 of the
  // cell. Its path then ends in 0/0/0, the place where the table's own change is listed too.
  t.rows[0].cells[0].blocks.clear();
  t.rows[0].cells[0].blocks.push_back(doc::para_block(para({{"a", ins(0)}})));
  return t;
}

// Paths read block/row/cell/block, so 1/0/0/0 is the first paragraph of the table at body block 1.
// Table and cell changes have no text of their own and appear as empty ranges at offset 0; on a
// tie with the inserted "a" the table's change comes first.
TEST(ReviewList, TableChangesSitBeforeTheirFirstParagraphsOwn) {
  Session s = session_of({para({{"before"}})});
  s.doc.body.push_back(doc::make_block(doc::Block(changed_table())));
  s.doc.body.push_back(doc::para_block(para({{"after"}})));
  // The whole table's change once, at its first cell; the cell's at its own.
  EXPECT_EQ(changes_text(s), "format 1/0/0/0@0-1/0/0/0@0; insert 1/0/0/0@0-1/0/0/0@1; format 1/1/1/0@0-1/1/1/0@0");
}

// A table of one cell holding `depth` tables one inside another, each
// with a recorded table change; the innermost cell's paragraph inserted,
// and a deleted paragraph after each nested table.
doc::Table tower(uint32_t depth) {
  // Calls itself with depth - 1 until depth is 1, so tower(20) is twenty tables deep with nineteen
  // deleted "x" paragraphs, and the one inserted paragraph at the bottom.
  doc::Table t = doc::Table::make(1, 1, 100);
  doc::TableProps wide = t.props;
  wide.width = 500;
  wide.fmt_change = doc::PropChange<doc::TableProps>{2, t.props};
  t.props = wide;
  doc::BlockList& blocks = t.rows[0].cells[0].blocks;
  blocks.clear();
  if (depth > 1) {
    // The nested table goes in before the paragraph, so the cell starts with a table. That gives
    // the outer tables no first paragraph to list their own change at, and puts each "x" at block
    // 1 of its cell.
    blocks.push_back(doc::make_block(doc::Block(tower(depth - 1))));
    blocks.push_back(doc::para_block(para({{"x", del(1)}})));
  } else {
    blocks.push_back(doc::para_block(para({{"in", ins(0)}})));
  }
  return t;
}

// Changes at the top level, in cells of a table whose second cell holds
// a table, in a tower of tables deeper than the model lists paragraphs,
// on paragraph marks and at the last section; one in a header too.
Session walk_document() {
  // The body ends up with seven blocks: two paragraphs, the changed table at 2, "ef" at 3, "mid"
  // at 4, the tower at 5 and the last paragraph at 6. Expected paths and counts in the tests below
  // depend on this order.
  Session s = session_of({para({{"ab", ins(0)}, {"cd"}}), para({{"plain"}})});
  doc::Table t = changed_table();
  doc::Table inner = doc::Table::make(1, 2, 50);
  inner.rows[0].cells[1].blocks.clear();
  inner.rows[0].cells[1].blocks.push_back(doc::para_block(para({{"p"}}, ins(0))));
  // Two touching runs with the same format change, which must be listed as one change over offsets
  // 0 to 2.
  inner.rows[0].cells[1].blocks.push_back(doc::para_block(para({{"q", bolded(2)}, {"r", bolded(2)}})));
  t.rows[0].cells[1].blocks.clear();
  t.rows[0].cells[1].blocks.push_back(doc::para_block(para({{"before"}})));
  t.rows[0].cells[1].blocks.push_back(doc::make_block(doc::Block(std::move(inner))));
  s.doc.body.push_back(doc::make_block(doc::Block(std::move(t))));
  s.doc.body.push_back(doc::para_block(para({{"ef"}}, del(1))));
  s.doc.body.push_back(doc::para_block(para({{"mid"}})));
  s.doc.body.push_back(doc::make_block(doc::Block(tower(20))));
  s.doc.body.push_back(doc::para_block(para({{"gh", ins(0)}, {"ij", del(1)}})));
  doc::SectionProps old = s.doc.last_section;
  // The old section properties are copied first, as the change is stored inside the very object it
  // describes. It is listed as an empty range at the end of the last paragraph, 6@4-6@4.
  s.doc.last_section.fmt_change = doc::PropChange<doc::SectionProps>{2, old};
  doc::Part header;
  header.blocks.push_back(doc::para_block(para({{"head", ins(0)}})));
  // The insertion in this part must not show up in the list, which covers the body: the 26 changes
  // counted below leave it out.
  s.doc.parts.emplace(3, std::move(header));
  return s;
}

TEST(ReviewList, ReadingOrderThroughNestedTablesAndTheSameJsonEveryWay) {
  Session s = walk_document();
  const std::vector<cmd::review::Change> list = cmd::review::changes(s.doc);
  // Every change starts in a paragraph of the model's list of paragraphs
  // (tables nested beyond its depth are not searched), in its order.
  const std::vector<doc::Path> paths = s.doc.para_paths(doc::StoryRef::body());
  size_t at = 0;
  for (const cmd::review::Change& c : list) {
    // The search resumes at the paragraph found last, not after it, because several changes can
    // start in one paragraph. A change out of reading order would not be found from there on.
    const auto it = std::find(paths.begin() + static_cast<std::ptrdiff_t>(at), paths.end(), c.start.path);
    ASSERT_NE(it, paths.end()) << pos_text(c.start);
    at = static_cast<size_t>(it - paths.begin());
  }
  const std::string text = changes_text(s);
  // Pins the first seven changes exactly and stops inside the path of the eighth, whose many
  // indices are checked by length further down.
  EXPECT_TRUE(text.starts_with("insert 0@0-0@2; format 2/0/0/0@0-2/0/0/0@0; insert 2/0/0/0@0-2/0/0/0@1; "
                               "insert 2/0/1/1/0/1/0@1-2/0/1/1/0/1/1@0; format 2/0/1/1/0/1/1@0-2/0/1/1/0/1/1@2; "
                               "format 2/1/1/0@0-2/1/1/0@0; delete 3@2-4@0; delete 5/0/0/0/"))
      << text;
  EXPECT_TRUE(text.ends_with("insert 6@0-6@2; delete 6@2-6@4; format 6@4-6@4")) << text;
  // The tower: its deleted paragraphs from the deepest listed one out, the
  // tables' own changes never (no cell of theirs starts with a paragraph).
  ASSERT_EQ(list.size(), 26u);
  // Entries 0 to 6 come before the tower and the last three after it, leaving 16 deletions at 7 to
  // 22. Each table level adds three indices to a path: entry 22 is in the outermost table with 1 +
  // 3 = 4 indices, entry 7 is sixteen tables deep with 49. Anything deeper is not listed.
  for (size_t k = 7; k < 23; ++k) {
    EXPECT_EQ(list[k].kind, "delete");
    EXPECT_EQ(list[k].start.path.size(), 1 + 3 * (23 - k)) << k;
  }
  // The listing is each change's own JSON form, nested paths included.
  json::Value want = json::Value::array();
  for (const cmd::review::Change& c : list) want.push(cmd::review::change_json(s.doc, c));
  EXPECT_EQ(outcome(s, "review.changes"), want.to_compact());
}

TEST(ReviewList, TheResultReadsAsEachChangesOwnJsonWhateverItsTexts) {
  struct Case {
    const char* name;
    std::vector<doc::Paragraph> paras;
    std::string author;
  };
  const Case cases[] = {
      {"plain text", {para({{"one", ins(0)}, {"two", del(1)}})}, "Ann"},
      {"text to escape and beyond ASCII",
       {para({{"say \"hi\"\t\\ ", ins(0)}, {"\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80", del(1)}})},
       "A \"quoted\" \\ name\n"},
      {"a changed size and a move",
       {para({{"x", ins(0)}, {"ab", bolded(2, 10.5f)}, {"gone", del(3)}, {"here", ins(4)}})},
       "Ann"},
      {"an author's name that is not UTF-8", {para({{"one", ins(0)}})}, "Ann\xff"},
  };
  for (const Case& c : cases) {
    Session s = session_of(c.paras);
    // Every case begins with a run inserted under revision 0, so this author must come back in the
    // first listed change, which is checked at the end of the loop.
    s.doc.revisions[0].author = c.author;
    json::Value want = json::Value::array();
    for (const cmd::review::Change& change : cmd::review::changes(s.doc)) {
      want.push(cmd::review::change_json(s.doc, change));
    }
    auto got = s.run("review.changes", params("{}"));
    ASSERT_TRUE(got) << c.name;
    // Equal as values, read member by member, and written alike both ways;
    // the name that is not UTF-8 is read as its very bytes.
    EXPECT_EQ(*got, want) << c.name;
    ASSERT_NE(got->as_array(), nullptr) << c.name;
    ASSERT_EQ(got->as_array()->size(), want.as_array()->size()) << c.name;
    for (size_t k = 0; k < want.as_array()->size(); ++k) {
      for (const char* key : {"author", "kind", "text", "props", "start"}) {
        const json::Value* a = got->at(k)->get(key);
        const json::Value* b = want.at(k)->get(key);
        // Some members, such as "props", exist only for certain kinds of change. Both forms must
        // have the member or both must lack it, and only then is it compared.
        ASSERT_EQ(a == nullptr, b == nullptr) << c.name << " " << k << " " << key;
        if (a) {
          EXPECT_EQ(*a, *b) << c.name << " " << k << " " << key;
        }
      }
    }
    EXPECT_EQ(*got->at(0)->get("author")->as_string(), c.author) << c.name;
    EXPECT_EQ(got->to_compact(), want.to_compact()) << c.name;
    EXPECT_EQ(got->to_pretty(), want.to_pretty()) << c.name;
  }
}

TEST(ReviewWalk, FromEverySelectionTheSameChangeAsTheWholeListGives) {
  Session s = walk_document();
  const std::vector<cmd::review::Change> list = cmd::review::changes(s.doc);
  ASSERT_EQ(list.size(), 26u);
  // Carets at the start, middle and end of every paragraph, the deepest
  // ones too, and one in the header.
  std::vector<doc::Pos> carets;
  std::vector<doc::Path> paths = s.doc.para_paths(doc::StoryRef::body());
  // Spells out the path of the innermost paragraph: block 5, then row 0, cell 0, block 0 for each
  // of the twenty tables. para_paths stops short of that depth, so it has to be added by hand.
  doc::Path deep{5};
  for (int d = 0; d < 20; ++d) deep.indices.insert(deep.indices.end(), {0, 0, 0});
  paths.push_back(deep);
  for (const doc::Path& path : paths) {
    const doc::Paragraph* p = s.doc.para(doc::StoryRef::body(), path);
    ASSERT_NE(p, nullptr) << path.to_string();
    for (uint64_t off : {uint64_t{0}, p->text.size() / 2, p->text.size()}) {
      carets.push_back(doc::Pos{doc::StoryRef::body(), path, off});
    }
  }
  // Sorting makes the entry three places on lie at or after the current one, so the ranges built
  // from such pairs run backwards, anchor behind focus. The header caret is appended after the
  // sort and stays last.
  std::sort(carets.begin(), carets.end());
  carets.push_back(doc::Pos{doc::StoryRef::part(3), doc::Path{0}, 2});
  std::vector<Selection> selections;
  for (size_t k = 0; k < carets.size(); ++k) {
    selections.push_back(Selection::caret(carets[k]));
    if (k + 3 < carets.size()) selections.push_back(Selection{carets[k + 3], carets[k]});
  }
  // Also starts from each change's own range, which is the selection a previous step of the walk
  // leaves behind.
  for (const cmd::review::Change& c : list) selections.push_back(Selection{c.start, c.end});
  for (const Selection& from : selections) {
    const auto [lo, hi] = from.ordered();
    // Starts as the first change, so the walk wraps around when nothing follows the selection.
    const cmd::review::Change* next = &list.front();
    for (const cmd::review::Change& c : list) {
      // The second condition matters only for a caret, where lo equals hi: it rules out an empty
      // change exactly there. Without it the walk would select that same change again and never
      // get past it.
      if (c.start >= hi && (c.start > lo || c.end > hi)) {
        next = &c;
        break;
      }
    }
    const cmd::review::Change* previous = &list.back();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      // Mirror of the rule for the next change: the last one ending at or before the selection,
      // again passing over an empty change right at the caret.
      if (it->end <= lo && (it->end < hi || it->start < lo)) {
        previous = &*it;
        break;
      }
    }
    for (const auto& [id, want] : {std::pair{"review.nextChange", next}, std::pair{"review.previousChange", previous}}) {
      // Set again for each command, since the one before has moved the selection.
      s.sel = from;
      ok(s, id);
      EXPECT_EQ(sel_text(s), pos_text(want->start) + "-" + pos_text(want->end))
          << id << " from " << pos_text(from.anchor) << "-" << pos_text(from.focus);
    }
  }
}

TEST(ReviewWalk, NextAndPreviousWrapAndSkipEmptyChanges) {
  Session s = session_of({para({{"ab", ins(0)}, {"cd"}}), para({{"ef"}}, del(1)), para({{"gh", ins(0)}})});
  ASSERT_EQ(changes_text(s), "insert 0@0-0@2; delete 1@2-2@0; insert 2@0-2@2");
  struct Case {
    Selection from;
    const char* id;
    std::string want;
  };
  const auto at = [](uint32_t b, uint64_t o) { return Selection::caret(doc::Pos::body(b, o)); };
  // A change counts as next only if it starts at or after the selection's end, and as previous
  // only if it ends at or before its start. A caret at 0@1 is inside the first change, which ends
  // at 0@2, so going back finds nothing before it and wraps to the last.
  const Case cases[] = {
      {at(0, 0), "review.nextChange", "0@0-0@2"},  // a change starting at the caret
      {Selection{doc::Pos::body(0, 0), doc::Pos::body(0, 2)}, "review.nextChange", "1@2-2@0"},
      {at(1, 2), "review.nextChange", "1@2-2@0"},
      {Selection{doc::Pos::body(1, 2), doc::Pos::body(2, 0)}, "review.nextChange", "2@0-2@2"},
      {at(2, 1), "review.nextChange", "0@0-0@2"},  // wraps to the first
      {at(0, 1), "review.previousChange", "2@0-2@2"},  // wraps to the last
      {at(2, 2), "review.previousChange", "2@0-2@2"},
      {Selection{doc::Pos::body(2, 0), doc::Pos::body(2, 2)}, "review.previousChange", "1@2-2@0"},
      {at(1, 0), "review.previousChange", "0@0-0@2"},
  };
  for (const Case& c : cases) {
    s.sel = c.from;
    ok(s, c.id);
    EXPECT_EQ(sel_text(s), c.want) << c.id << " from " << pos_text(c.from.anchor);
  }
}

TEST(ReviewWalk, ZeroLengthChangeAtTheCaretIsPassed) {
  // The mark of the last paragraph covers nothing.
  Session s = session_of({para({{"ab", ins(0)}}), para({{"cd"}}, ins(0))});
  ASSERT_EQ(changes_text(s), "insert 0@0-0@2; insert 1@2-1@2");
  // The second change starts and ends at this caret, so it is passed over; nothing follows it and
  // the walk wraps to the first change.
  s.sel = Selection::caret(doc::Pos::body(1, 2));
  ok(s, "review.nextChange");
  EXPECT_EQ(sel_text(s), "0@0-0@2");
}

TEST(ReviewWalk, NoChangesLeaveTheSelection) {
  Session s = session_of({para({{"plain"}})});
  // A range is used, not a caret, so that a command which collapsed the selection or moved either
  // end would be noticed. Both commands must still succeed with nothing to go to.
  s.sel = Selection{doc::Pos::body(0, 1), doc::Pos::body(0, 3)};
  EXPECT_EQ(outcome(s, "review.changes"), "[]");
  for (const char* id : {"review.nextChange", "review.previousChange"}) {
    ok(s, id);
    EXPECT_EQ(sel_text(s), "0@1-0@3") << id;
  }
}

}  // namespace
}  // namespace brivel::engine
