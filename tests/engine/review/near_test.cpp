// Accepting or rejecting at the caret and the walk look only at the changes
// near the selection, not at the whole list. What they find must be what
// the whole list says: the same changes, joined the same way, in the same
// order. Checked over random documents holding every kind of change (runs
// and marks inserted, deleted or both, by authors and at times alike and
// not, moves, formatting of runs, marks, paragraphs, rows, cells, tables
// and the last section, rows inserted or deleted whole, nested tables) and
// over random tracked edits made with the commands. A failure names the
// seed. The listing, written in one walk, is checked against the whole
// list too.

#include "review_support.h"

#include "json/value.h"

#include <random>

namespace brivel::engine {
namespace {

using namespace review_test;
using cmd::review::Change;
using cmd::review::ChangeGroup;
using cmd::review::ChangePiece;

using Rng = std::mt19937;

size_t pick(Rng& rng, size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); }
bool chance(Rng& rng, int percent) { return static_cast<int>(pick(rng, 100)) < percent; }

// Insertions by Ann, by Bob, by Ann later; deletions by Ann under two
// revisions alike; a move's halves; a format change; and index 9 names no
// revision.
std::vector<doc::Revision> random_revisions() {
  std::vector<doc::Revision> out = {
      doc::Revision::make(doc::RevisionKind::Insert, "Ann", "2024-01-01T00:00:00Z"),
      doc::Revision::make(doc::RevisionKind::Delete, "Ann", "2024-01-01T00:00:00Z"),
      doc::Revision::make(doc::RevisionKind::Insert, "Bob", "2024-01-01T00:00:00Z"),
      doc::Revision::make(doc::RevisionKind::Delete, "Ann", "2024-01-01T00:00:00Z"),
      doc::Revision::make(doc::RevisionKind::Insert, "Ann", "2024-01-02T00:00:00Z"),
      doc::Revision::make(doc::RevisionKind::Delete, "Cy", "2024-01-03T00:00:00Z"),
      doc::Revision::make(doc::RevisionKind::Insert, "Cy", "2024-01-03T00:00:00Z"),
      doc::Revision::make(doc::RevisionKind::Format, "Bob", "2024-01-04T00:00:00Z"),
  };
  out[5].move_name = "move1";
  out[6].move_name = "move1";
  return out;
}

constexpr uint32_t INSERTS[] = {0, 2, 4, 6, 9};
constexpr uint32_t DELETES[] = {1, 3, 5, 9};
constexpr uint32_t FORMAT = 7;

doc::CharProps random_char(Rng& rng, bool mark) {
  switch (pick(rng, mark ? 7 : 9)) {
    case 0: return ins(INSERTS[pick(rng, std::size(INSERTS))]);
    case 1: return del(DELETES[pick(rng, std::size(DELETES))]);
    case 2: return both(INSERTS[pick(rng, std::size(INSERTS))], DELETES[pick(rng, std::size(DELETES))]);
    case 3: return bolded(FORMAT);
    case 4: {
      doc::CharProps p = bolded(FORMAT);
      p.ins = 0;
      return p;
    }
    case 5: return bolded(FORMAT, 14);
    default: return {};
  }
}

doc::Paragraph random_para(Rng& rng) {
  static const char* const TEXTS[] = {"a", "bc", "def", "gh ", "ij."};
  doc::Paragraph p;
  const size_t runs = pick(rng, 4);
  for (size_t k = 0; k < runs; ++k) {
    EXPECT_TRUE(p.insert_text(p.text.size(), TEXTS[pick(rng, std::size(TEXTS))], random_char(rng, false)));
  }
  p.mark = random_char(rng, true);
  if (chance(rng, 10)) {
    doc::ParaProps changed = *p.props;
    changed.align = doc::Align::Center;
    changed.fmt_change = doc::PropChange<doc::ParaProps>{FORMAT, *p.props};
    p.props = changed;
  }
  return p;
}

void random_blocks(Rng& rng, doc::BlockList& out, size_t count, int depth);

doc::Table random_table(Rng& rng, int depth) {
  doc::Table t = doc::Table::make(static_cast<uint32_t>(1 + pick(rng, 3)), static_cast<uint32_t>(1 + pick(rng, 2)), 100);
  if (chance(rng, 15)) t.props.fmt_change = doc::PropChange<doc::TableProps>{FORMAT, t.props};
  for (doc::Row& row : t.rows) {
    if (chance(rng, 30)) {
      if (chance(rng, 50)) row.props.ins = INSERTS[pick(rng, 3)];
      else row.props.del = DELETES[pick(rng, 2)];
    }
    if (chance(rng, 10)) row.props.fmt_change = doc::PropChange<doc::RowProps>{FORMAT, row.props};
    for (doc::Cell& cell : row.cells) {
      if (chance(rng, 10)) cell.props.fmt_change = doc::PropChange<doc::CellProps>{FORMAT, cell.props};
      cell.blocks.clear();
      random_blocks(rng, cell.blocks, 1 + pick(rng, 2), depth + 1);
    }
  }
  return t;
}

void random_blocks(Rng& rng, doc::BlockList& out, size_t count, int depth) {
  for (size_t k = 0; k < count; ++k) {
    // A cell's first block is a paragraph as often as not.
    if (depth < 2 && chance(rng, depth == 0 ? 20 : 10)) {
      out.push_back(doc::make_block(doc::Block(random_table(rng, depth))));
    } else {
      out.push_back(doc::para_block(random_para(rng)));
    }
  }
}

Session random_document(Rng& rng) {
  Session s = session_of({});
  s.doc.revisions = random_revisions();
  random_blocks(rng, s.doc.body, 1 + pick(rng, 12), 0);
  if (!s.doc.body.back()->is_para()) s.doc.body.push_back(doc::para_block(random_para(rng)));
  if (chance(rng, 20)) s.doc.last_section.fmt_change = doc::PropChange<doc::SectionProps>{FORMAT, s.doc.last_section};
  // As every command leaves a document: a cell ends with a paragraph.
  s.doc.ensure_nonempty();
  return s;
}

// A random position in a paragraph of the body.
doc::Pos random_pos(Rng& rng, const doc::Document& d) {
  const std::vector<doc::Path> paths = d.para_paths(doc::StoryRef::body());
  const doc::Path& path = paths[pick(rng, paths.size())];
  const doc::Paragraph* p = d.para(doc::StoryRef::body(), path);
  uint64_t off = pick(rng, p->text.size() + 1);
  while (!p->is_boundary(off)) --off;
  return doc::Pos{doc::StoryRef::body(), path, off};
}

// Random edits with tracking on, by two authors at two times, over
// paragraphs and a table.
Session random_edits(Rng& rng) {
  Session s = real_session({"Alpha beta gamma.", "Delta epsilon.", "Zeta eta theta.", "Iota kappa."});
  doc::Table t = doc::Table::make(2, 2, 100);
  for (uint32_t r = 0; r < 2; ++r) {
    for (uint32_t c = 0; c < 2; ++c) {
      t.rows[r].cells[c].blocks.clear();
      t.rows[r].cells[c].blocks.push_back(doc::para_block(doc::Paragraph::with_text("cell " + std::to_string(r * 2 + c), {})));
    }
  }
  s.doc.body.insert(s.doc.body.begin() + 2, doc::make_block(doc::Block(std::move(t))));
  s.doc.settings.track_changes = true;
  const size_t steps = 1 + pick(rng, 8);
  for (size_t k = 0; k < steps; ++k) {
    s.user_name = chance(rng, 70) ? "Ann" : "Bob";
    const int64_t when = chance(rng, 70) ? 1709629622 : 1709729622;
    s.clock = [when] { return when; };
    s.sel = Selection::caret(random_pos(rng, s.doc));
    const auto run = [&](std::string_view id, std::string_view p = "{}") { (void)s.run(id, params(p)); };
    switch (pick(rng, 11)) {
      case 0: run("text.insert", R"({"text": "new words"})"); break;
      case 1: run("text.newParagraph"); break;
      case 2:
        s.sel.focus = random_pos(rng, s.doc);
        run("text.delete");
        break;
      case 3: run("text.backspace"); break;
      case 4: run("text.delete"); break;
      case 5: run("edit.paste", R"({"text": "P1\nP2 more"})"); break;
      case 6:
        s.sel.focus = random_pos(rng, s.doc);
        run("format.bold");
        break;
      case 7:
        run("select.paragraph");
        run("edit.cut");
        s.sel = Selection::caret(random_pos(rng, s.doc));
        run("edit.paste");
        break;
      case 8: run(chance(rng, 50) ? "para.moveDown" : "para.moveUp"); break;
      case 9: run(chance(rng, 50) ? "table.insertRowBelow" : "table.deleteRow"); break;
      default: run("para.alignCenter"); break;
    }
  }
  s.sel = Selection::caret(doc::Pos::body(0, 0));
  return s;
}

std::string group_text(const ChangeGroup& g) {
  std::string out = g.change.kind + " " + pos_text(g.change.start) + "-" + pos_text(g.change.end);
  if (g.change.rev) out += " r" + std::to_string(*g.change.rev);
  for (const json::Value& p : g.change.props) out += " " + p.to_compact();
  for (const ChangePiece& piece : g.pieces) {
    out += " [" + piece.path.to_string() + "@" + std::to_string(piece.from) + "-" + std::to_string(piece.to) + " " +
           std::to_string(static_cast<int>(piece.part)) + " r" + std::to_string(piece.rev) + "]";
  }
  return out;
}

std::vector<std::string> texts_of(const std::vector<ChangeGroup>& groups) {
  std::vector<std::string> out;
  for (const ChangeGroup& g : groups) out.push_back(group_text(g));
  return out;
}

bool touches_block(const ChangeGroup& g, uint32_t block) {
  if (g.change.start.path.empty() || !g.change.start.story.is_body()) return false;
  if (g.change.start.path[0] == block) return true;
  return std::any_of(g.pieces.begin(), g.pieces.end(), [&](const ChangePiece& p) { return p.path[0] == block; });
}

// The changes near each top-level block are a stretch of the whole list,
// as it has them, holding every change that starts in the block or has a
// piece there.
void check_near(const doc::Document& d) {
  const std::vector<ChangeGroup> whole = cmd::review::change_groups(d);
  const std::vector<std::string> all = texts_of(whole);
  for (uint32_t k = 0; k < d.body.size(); ++k) {
    SCOPED_TRACE("near block " + std::to_string(k));
    const std::vector<std::string> near = texts_of(cmd::review::change_groups_near(d, k));
    size_t first = all.size();
    if (!near.empty()) {
      first = static_cast<size_t>(std::find(all.begin(), all.end(), near.front()) - all.begin());
      ASSERT_LT(first, all.size()) << near.front();
      ASSERT_LE(first + near.size(), all.size());
      for (size_t i = 0; i < near.size(); ++i) ASSERT_EQ(near[i], all[first + i]);
    }
    for (size_t i = 0; i < whole.size(); ++i) {
      if (touches_block(whole[i], k)) {
        EXPECT_TRUE(i >= first && i < first + near.size()) << "missing: " << all[i];
      }
    }
  }
  EXPECT_TRUE(cmd::review::change_groups_near(d, d.body.size()).empty());
}

// The walk from carets and selections everywhere selects what the whole
// list's order says.
void check_walk(Rng& rng, Session& s) {
  const std::vector<Change> list = cmd::review::changes(s.doc);
  std::vector<Selection> from;
  for (const doc::Path& path : s.doc.para_paths(doc::StoryRef::body())) {
    const doc::Paragraph* p = s.doc.para(doc::StoryRef::body(), path);
    for (uint64_t off : {uint64_t{0}, p->text.size()}) from.push_back(Selection::caret({doc::StoryRef::body(), path, off}));
  }
  for (int k = 0; k < 8; ++k) from.push_back(Selection{random_pos(rng, s.doc), random_pos(rng, s.doc)});
  for (const Change& c : list) from.push_back(Selection{c.start, c.end});
  for (const Selection& sel : from) {
    const auto [lo, hi] = sel.ordered();
    const Change* next = list.empty() ? nullptr : &list.front();
    for (const Change& c : list) {
      if (c.start >= hi && (c.start > lo || c.end > hi)) {
        next = &c;
        break;
      }
    }
    const Change* previous = list.empty() ? nullptr : &list.back();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      if (it->end <= lo && (it->end < hi || it->start < lo)) {
        previous = &*it;
        break;
      }
    }
    // From a selected change (with every other over just its range: one
    // stop, whichever way it was selected) the walk goes on to the next in
    // the list when that starts inside it, and back to the one before when
    // that ends inside it.
    if (lo != hi) {
      std::optional<size_t> first;
      std::optional<size_t> last;
      for (size_t j = 0; j < list.size(); ++j) {
        if (list[j].start != lo || list[j].end != hi) continue;
        if (!first) first = j;
        last = j;
      }
      if (last && *last + 1 < list.size() && list[*last + 1].start < hi) next = &list[*last + 1];
      if (first && *first > 0 && list[*first - 1].end > lo) previous = &list[*first - 1];
    }
    for (const auto& [id, want] : {std::pair{"review.nextChange", next}, std::pair{"review.previousChange", previous}}) {
      s.sel = sel;
      ok(s, id);
      const std::string expected = !want ? pos_text(sel.anchor) + "-" + pos_text(sel.focus)
                                         : pos_text(want->start) + "-" + pos_text(want->end);
      EXPECT_EQ(sel_text(s), expected) << id << " from " << pos_text(sel.anchor) << "-" << pos_text(sel.focus);
    }
  }
}

// The listing, written as it is walked, is each change of the whole list
// in its JSON form.
void check_listing(Session& s) {
  json::Value want = json::Value::array();
  for (const Change& c : cmd::review::changes(s.doc)) want.push(cmd::review::change_json(s.doc, c));
  EXPECT_EQ(outcome(s, "review.changes"), want.to_compact());
}

// The listed insertion, deletion, move or row change of the whole list
// that a caret touches, by the rules of accepting at the caret: a marked
// run holding it (the left one first), the caret paragraph's mark right
// after it, the mark of the paragraph before right before it, a marked row
// around it. None where the caret resolves something else or nothing.
std::optional<ChangeGroup> touched_in_whole_list(const doc::Document& d, const doc::Pos& caret) {
  const std::vector<ChangeGroup> whole = cmd::review::change_groups(d);
  const auto with_piece = [&](auto&& is) -> std::optional<ChangeGroup> {
    for (const ChangeGroup& g : whole) {
      if (std::any_of(g.pieces.begin(), g.pieces.end(), is)) return g;
    }
    return std::nullopt;
  };
  const doc::Paragraph* p = d.para(caret.story, caret.path);
  const uint64_t o = caret.off;
  for (const doc::RunRange& run : p->run_ranges()) {
    const doc::CharProps& props = *run.props;
    if (run.range.start > o || o > run.range.end || (!props.ins && !props.del && !props.fmt_change)) continue;
    if (!props.ins && !props.del) return std::nullopt;
    return with_piece([&](const ChangePiece& piece) {
      return piece.part == ChangePiece::Part::Text && piece.path == caret.path && piece.from <= run.range.start &&
             run.range.start < piece.to;
    });
  }
  const auto mark = cmd::review::mark_change(d, caret.story, caret.path);
  if (mark && mark->start == caret) {
    return with_piece([&](const ChangePiece& piece) { return piece.part == ChangePiece::Part::Mark && piece.path == caret.path; });
  }
  if ((o == p->text.size() && p->mark->fmt_change) || p->props->fmt_change || p->props->num_change) return std::nullopt;
  if (o == 0 && caret.path.last() > 0) {
    const doc::Path before = caret.path.with_last(caret.path.last() - 1);
    const auto previous = cmd::review::mark_change(d, caret.story, before);
    if (previous && previous->end == caret) {
      return with_piece([&](const ChangePiece& piece) { return piece.part == ChangePiece::Part::Mark && piece.path == before; });
    }
  }
  if (const auto cell = caret.path.cell()) {
    const doc::Table* t = d.table(caret.story, cell->table);
    if (t->props.fmt_change || t->rows[cell->row].props.fmt_change || t->rows[cell->row].cells[cell->cell].props.fmt_change) {
      return std::nullopt;
    }
  }
  return with_piece([&](const ChangePiece& piece) {
    if (piece.part != ChangePiece::Part::Row) return false;
    doc::Path row = piece.path;
    row.pop();
    row.pop();
    return caret.path.size() > row.size() && std::equal(row.indices.begin(), row.indices.end(), caret.path.indices.begin());
  });
}

// At random carets, one accept or reject resolves the change of the whole
// list that the caret touches, as resolving that change by itself does.
void check_caret(Rng& rng, const Session& original) {
  for (int k = 0; k < 6; ++k) {
    const doc::Pos caret = random_pos(rng, original.doc);
    const std::optional<ChangeGroup> touched = touched_in_whole_list(original.doc, caret);
    if (!touched) continue;
    const bool accept = chance(rng, 50);
    SCOPED_TRACE("caret " + pos_text(caret) + (accept ? ", accepted: " : ", rejected: ") + group_text(*touched));
    Session s = session_of({});
    s.doc = original.doc;
    s.sel = Selection::caret(caret);
    ok(s, accept ? "review.accept" : "review.reject");
    doc::Document want = original.doc;
    ASSERT_TRUE(cmd::review::resolve_group(want, *touched, accept));
    EXPECT_EQ(doc::write_document_file(s.doc), doc::write_document_file(want));
  }
}

std::string kinds(const doc::Document& d) {
  std::string out;
  for (const ChangeGroup& g : cmd::review::change_groups(d)) out += group_text(g) + "\n";
  return out;
}

TEST(ReviewNear, TheChangesNearTheSelectionAreTheWholeListsOnRandomDocuments) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    Rng rng(seed);
    Session s = random_document(rng);
    SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + kinds(s.doc));
    check_near(s.doc);
    check_walk(rng, s);
    check_listing(s);
    check_caret(rng, s);
    if (HasFailure()) return;
  }
}

TEST(ReviewNear, TheChangesNearTheSelectionAreTheWholeListsAfterRandomTrackedEdits) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    Rng rng(seed);
    Session s = random_edits(rng);
    SCOPED_TRACE("edits of seed " + std::to_string(seed) + "\n" + kinds(s.doc));
    check_near(s.doc);
    check_walk(rng, s);
    check_listing(s);
    check_caret(rng, s);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace brivel::engine
