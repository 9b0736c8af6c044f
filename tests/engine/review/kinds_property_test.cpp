// Edits of kinds that each record a change of their own sort under
// tracking, or are refused there: moves in Outline view, column inserts and
// deletes, typing that AutoCorrect corrects, and a second author deleting
// what the first inserted. Accepting every change must give the same edits
// made untracked, rejecting every change the document as it was, and the
// same after the tracked document is saved as Word and read again.
//
// BRIVEL_REVIEW_KINDS_SEQUENCES=n runs n sequences per fixture (the default
// keeps the suite quick); BRIVEL_REVIEW_KINDS_SEED=s runs only that seed.

#include "harness.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <iterator>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace answers;

// "kind author "text"" for each listed change, joined by "; ".
std::string listed(Session& s) {
  auto r = s.run("review.changes", params("{}"));
  EXPECT_TRUE(r);
  std::string out;
  if (!r || !r->as_array()) return out;
  for (const json::Value& c : *r->as_array()) {
    if (!out.empty()) out += "; ";
    const json::Value* author = c.get("author");
    out += fmt::format("{} {} \"{}\"", *c.get("kind")->as_string(),
                       author && author->as_string() ? *author->as_string() : "-", *c.get("text")->as_string());
  }
  return out;
}

doc::Pos body(uint32_t block, uint64_t off) { return doc::Pos::body(block, off); }

std::string text_of(const Session& s, uint32_t block) {
  const doc::Paragraph* p = s.doc.para(doc::StoryRef::body(), doc::Path{block});
  return p ? p->text : "(no paragraph)";
}

// The text a reader sees in a paragraph: what is not marked deleted.
std::string seen_of(const Session& s, uint32_t block) {
  const doc::Paragraph* p = s.doc.para(doc::StoryRef::body(), doc::Path{block});
  if (!p) return "(no paragraph)";
  std::string out;
  for (const doc::RunRange& r : p->run_ranges()) {
    if (!r.props->del) out += p->text.substr(r.range.start, r.range.end - r.range.start);
  }
  return out;
}

void must(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << ": " << r.error().to_string();
}

// ------------------------------------------------------------ a second author

// Ann inserts a phrase at the start of paragraph 1, Bob deletes [from, to)
// of the paragraph.
doc::Document two_authors(std::string_view inserted, uint64_t from, uint64_t to) {
  Session s = session_over(read_docx(data_bytes("paras.docx")));
  must(s, "review.trackChanges", R"({"value": true})");
  s.sel = Selection::caret(body(1, 0));
  must(s, "text.insert", fmt::format(R"({{"text": "{}"}})", inserted));
  s.user_name = "Bob";
  s.sel = Selection{body(1, from), body(1, to)};
  must(s, "text.delete");
  return std::move(s.doc);
}

TEST(ReviewKinds, ASecondAuthorsDeletionInsideAnInsertionIsItsOwnChangeAndAnsweredWithIt) {
  const doc::Document made = two_authors("alpha beta gamma ", 6, 11);
  const std::string tail = "Bravo second paragraph here.";
  struct Case {
    const char* name;
    int change;  // 0: Ann's insertion, 1: Bob's deletion; -1: a caret in "beta"
    bool accept;
    std::string seen;  // paragraph 1 as a reader sees it after the answer
    const char* left;  // the changes left
    // Paragraph 1 after accepting, and after rejecting, all that is left.
    std::string accepted;
    std::string rejected;
  };
  const std::string kept = "alpha beta gamma " + tail;
  const std::string dropped = "alpha gamma " + tail;
  const Case cases[] = {
      {"accept the deletion", 1, true, dropped, "insert Ann \"alpha gamma \"", dropped, tail},
      {"reject the deletion", 1, false, kept, "insert Ann \"alpha beta gamma \"", kept, tail},
      // The insertion selected holds the deletion: both are answered.
      {"accept the insertion", 0, true, dropped, "", dropped, dropped},
      {"reject the insertion", 0, false, tail, "", tail, tail},
      {"accept at a caret in the deleted word", -1, true, dropped, "delete Bob \"beta \"", dropped, kept},
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round ? "after saving as Word" : "in memory");
    const doc::Document d = round ? docx_round_trip(made) : made;
    {
      Session s = session_over(d);
      EXPECT_EQ(listed(s), "insert Ann \"alpha beta gamma \"; delete Bob \"beta \"");
      // The walk meets both, in list order, and wraps.
      s.sel = Selection::caret(body(0, 0));
      for (const char* want : {"alpha beta gamma ", "beta ", "alpha beta gamma "}) {
        must(s, "review.nextChange");
        const auto [a, b] = s.sel.ordered();
        EXPECT_EQ(text_of(s, 1).substr(a.off, b.off - a.off), want);
      }
      EXPECT_EQ(text_of(session_over(resolved(d, true)), 1), dropped);
      EXPECT_EQ(text_of(session_over(resolved(d, false)), 1), tail);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      Session s = session_over(d);
      if (c.change < 0) {
        s.sel = Selection::caret(body(1, 8));
      } else {
        s.sel = Selection::caret(body(0, 0));
        for (int k = 0; k <= c.change; ++k) must(s, "review.nextChange");
      }
      must(s, c.accept ? "review.accept" : "review.reject");
      EXPECT_EQ(seen_of(s, 1), c.seen);
      EXPECT_EQ(listed(s), c.left);
      EXPECT_EQ(text_of(session_over(resolved(s.doc, true)), 1), c.accepted);
      EXPECT_EQ(text_of(session_over(resolved(s.doc, false)), 1), c.rejected);
    }
  }
}

TEST(ReviewKinds, ASecondAuthorsDeletionOfAWholeInsertionIsOneStopAnsweredWithIt) {
  // Both changes cover one range: the walk selects that range once,
  // forwards, and goes on (here round to it again); the selection stands
  // for both, whichever way it was made, and answering it answers both.
  const doc::Document d = two_authors("alpha ", 0, 6);
  const std::string tail = "Bravo second paragraph here.";
  Session s = session_over(d);
  EXPECT_EQ(listed(s), "insert Ann \"alpha \"; delete Bob \"alpha \"");
  s.sel = Selection::caret(body(0, 0));
  must(s, "review.nextChange");
  EXPECT_EQ(s.sel.anchor, body(1, 0));
  EXPECT_EQ(s.sel.focus, body(1, 6));
  must(s, "review.nextChange");
  EXPECT_EQ(s.sel.anchor, body(1, 0));
  EXPECT_EQ(s.sel.focus, body(1, 6));
  must(s, "review.previousChange");
  EXPECT_EQ(s.sel.anchor, body(1, 0));
  EXPECT_EQ(s.sel.focus, body(1, 6));
  for (const char* id : {"review.reject", "review.accept"}) {
    for (const bool backwards : {false, true}) {
      SCOPED_TRACE(fmt::format("{}{}", id, backwards ? " over a selection made backwards" : ""));
      Session t = session_over(d);
      t.sel = backwards ? Selection{body(1, 6), body(1, 0)} : Selection{body(1, 0), body(1, 6)};
      must(t, id);
      EXPECT_EQ(listed(t), "");
      EXPECT_EQ(seen_of(t, 1), tail);
    }
  }
}

TEST(ReviewKinds, ASecondAuthorsDeletionAcrossTheEndOfAnInsertionIsOneChange) {
  // Bob's deletion runs from inside Ann's insertion into the text that was
  // there (or from the text before it into it): one change of Bob's, and
  // Ann's insertion stays one change.
  {
    Session before = session_over(read_docx(data_bytes("paras.docx")));
    must(before, "review.trackChanges", R"({"value": true})");
    before.sel = Selection::caret(body(1, 6));
    must(before, "text.insert", R"({"text": "one two "})");
    before.user_name = "Bob";
    before.sel = Selection{body(1, 2), body(1, 10)};
    must(before, "text.delete");
    EXPECT_EQ(listed(before), "delete Bob \"avo one \"; insert Ann \"one two \"");
  }
  const doc::Document d = two_authors("alpha beta ", 6, 17);
  Session s = session_over(d);
  EXPECT_EQ(listed(s), "insert Ann \"alpha beta \"; delete Bob \"beta Bravo \"");
  s.sel = Selection::caret(body(0, 0));
  must(s, "review.nextChange");
  must(s, "review.nextChange");
  must(s, "review.reject");
  EXPECT_EQ(listed(s), "insert Ann \"alpha beta \"");
  EXPECT_EQ(seen_of(s, 1), "alpha beta Bravo second paragraph here.");
  // A paragraph mark Ann inserted and Bob deleted: two changes too.
  Session m = session_over(read_docx(data_bytes("paras.docx")));
  must(m, "review.trackChanges", R"({"value": true})");
  m.sel = Selection::caret(body(1, 5));
  must(m, "text.newParagraph");
  m.user_name = "Bob";
  m.sel = Selection{body(1, 5), body(2, 0)};
  must(m, "text.delete");
  EXPECT_EQ(listed(m), "insert Ann \"\n\"; delete Bob \"\n\"");
  // Both changes cover the same place: the walk selects it once, and
  // answering the selection answers both (a break inserted and deleted
  // goes either way).
  for (const char* id : {"review.reject", "review.accept"}) {
    SCOPED_TRACE(id);
    Session kept = session_over(m.doc);
    kept.sel = Selection::caret(body(0, 0));
    must(kept, "review.nextChange");
    must(kept, id);
    EXPECT_EQ(listed(kept), "");
    EXPECT_EQ(text_of(kept, 1), "Bravo second paragraph here.");
  }
  Session joined = session_over(resolved(m.doc, true));
  EXPECT_EQ(text_of(joined, 1), "Bravo second paragraph here.");
}

// ------------------------------------------------------------ Outline view

TEST(ReviewKinds, AcceptingAMoveLeavesNoFormattingChangeBehind) {
  // The paragraph moved away took the next one's properties as a change of
  // its own (rejecting gives its own back); accepting either half of the
  // move leaves the next paragraph as it was, with no change listed on it
  // or on any other paragraph the move did not take.
  const doc::Document original = read_docx(data_bytes("headings.docx"));
  for (const char* id : {"para.moveUp", "para.moveDown"}) {
    for (uint32_t at : {1u, 2u, 4u}) {
      Session s = session_over(original);
      must(s, "review.trackChanges", R"({"value": true})");
      s.sel = Selection::caret(body(at, 0));
      must(s, id);
      for (const char* half : {"moveFrom", "moveTo"}) {
        SCOPED_TRACE(fmt::format("{} at paragraph {}, accepting at the {} half", id, at, half));
        Session t = session_over(s.doc);
        const std::vector<cmd::review::Change> list = cmd::review::changes(t.doc);
        const auto it = std::ranges::find_if(list, [&](const cmd::review::Change& c) { return c.kind == half; });
        ASSERT_NE(it, list.end()) << listed(t);
        t.sel = Selection::caret(it->start);
        must(t, "review.accept");
        // What a move to the top of the list records on the moved
        // paragraph itself (its place's formatting) is its own matter.
        for (const cmd::review::Change& c : cmd::review::changes(t.doc)) {
          const doc::Paragraph* p = t.doc.para(c.start.story, c.start.path);
          EXPECT_TRUE(p && p->text == original.body[at]->para()->text) << listed(t);
        }
      }
    }
  }
}

TEST(ReviewKinds, MovesInOutlineViewAreTrackedMoves) {
  const doc::Document original = read_docx(data_bytes("headings.docx"));
  for (const char* id : {"outline.moveUp", "outline.moveDown", "para.moveUp", "para.moveDown"}) {
    for (uint32_t at : {1u, 2u, 3u}) {
      SCOPED_TRACE(fmt::format("{} at paragraph {}", id, at));
      Session plain = session_over(original);
      must(plain, "view.outline");
      plain.sel = Selection::caret(body(at, 0));
      must(plain, id);
      Session s = session_over(original);
      must(s, "review.trackChanges", R"({"value": true})");
      must(s, "view.outline");
      s.sel = Selection::caret(body(at, 0));
      must(s, id);
      const std::string list = listed(s);
      EXPECT_NE(list.find("moveFrom"), std::string::npos) << list;
      EXPECT_NE(list.find("moveTo"), std::string::npos) << list;
      EXPECT_EQ(rule_broken_kept(s.doc, plain.doc, original), "");
    }
  }
}

// ------------------------------------------------------------ columns

TEST(ReviewKinds, TableShapeEditsAreRefusedUnderTracking) {
  // Edits of a table's shape that have no tracked form: refused under
  // tracking with the document as it was, made untracked.
  const doc::Document original = read_docx(data_bytes("table.docx"));
  const doc::Pos cell{doc::StoryRef::body(), doc::Path{2, 1, 1, 0}, 0};
  const doc::Pos next_cell{doc::StoryRef::body(), doc::Path{2, 1, 2, 0}, 2};
  struct Case {
    const char* id;
    const char* params;
    Selection sel;
  };
  const Case cases[] = {
      {"table.insertColumnLeft", "{}", Selection::caret(cell)},
      {"table.insertColumnRight", "{}", Selection::caret(cell)},
      {"table.deleteColumn", "{}", Selection::caret(cell)},
      {"table.deleteCells", "{}", Selection::caret(cell)},
      {"table.merge", "{}", Selection{cell, next_cell}},
      {"table.split", "{}", Selection::caret(cell)},
      {"table.splitTable", "{}", Selection::caret(cell)},
      {"table.sort", R"({"descending": true})", Selection::caret(cell)},
      {"table.toText", "{}", Selection::caret(cell)},
      {"table.fromText", "{}", Selection{body(0, 0), body(1, 3)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Session s = session_over(original);
    must(s, "review.trackChanges", R"({"value": true})");
    s.sel = c.sel;
    auto r = s.run(c.id, params(c.params));
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().to_string().find("can't be tracked: turn off Track Changes"), std::string::npos)
        << r.error().to_string();
    EXPECT_EQ(shape(s.doc), shape(original));
    EXPECT_EQ(listed(s), "");
    Session plain = session_over(original);
    plain.sel = c.sel;
    must(plain, c.id, c.params);
    EXPECT_NE(shape(plain.doc), shape(original));
  }
  // Deleting every column deletes the table, and that is a tracked row
  // deletion, answered like any other.
  Session s = session_over(original);
  must(s, "review.trackChanges", R"({"value": true})");
  s.sel = Selection::caret(cell);
  must(s, "table.selectRow");
  must(s, "table.deleteColumn");
  EXPECT_NE(listed(s), "");
  EXPECT_EQ(answer_difference(resolved(s.doc, false), original, false), "");
}

// ------------------------------------------------------------ AutoCorrect

TEST(ReviewKinds, AutoCorrectReadsWhatTheReaderSees) {
  struct Case {
    const char* name;
    const char* text;                 // the one paragraph
    uint64_t delete_from, delete_to;  // deleted first
    uint64_t at;                      // where typing starts, after the deleted text
    std::vector<std::string> typed;   // each typed as one command ("\n": Enter)
  };
  const Case cases[] = {
      // The reader sees "lp|ha": the word to capitalise at Enter is "lp".
      {"a word whose first letter is deleted", "Alpha one.", 0, 1, 3, {"\n"}},
      // The reader sees "teh" before the space, which is corrected.
      {"a word with a deleted letter at its end", "I saw tehx here.", 9, 10, 10, {" "}},
      // The full stop is deleted: the next word starts no sentence.
      {"a full stop that is deleted", "Alpha one paragraph text.", 24, 25, 25, {" word", " "}},
      // A quote after a deleted space follows a letter: it closes.
      {"a quote after a deleted space", "Alpha one.", 5, 6, 6, {"\"", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const doc::Document original = test::document({c.text});
    Session plain = session_over(original);
    plain.sel = Selection{body(0, c.delete_from), body(0, c.delete_to)};
    must(plain, "text.delete");
    Session s = session_over(original);
    must(s, "review.trackChanges", R"({"value": true})");
    s.sel = Selection{body(0, c.delete_from), body(0, c.delete_to)};
    must(s, "text.delete");
    s.sel = Selection::caret(body(0, c.at));
    plain.sel = Selection::caret(body(0, c.at - (c.delete_to - c.delete_from)));
    for (const std::string& t : c.typed) {
      for (Session* one : {&s, &plain}) {
        if (t == "\n") {
          must(*one, "text.newParagraph");
        } else {
          json::Object p;
          p.insert_or_assign("text", json::Value(t));
          auto r = one->run("text.insert", json::Value(std::move(p)));
          ASSERT_TRUE(r) << r.error().to_string();
        }
      }
    }
    EXPECT_EQ(rule_broken(s.doc, plain.doc, original), "");
  }
  {
    // A paragraph whose break is deleted runs on into the next: the reader
    // sees "Alpha one.bravo two.", and "one.bravo" is no word to begin a
    // sentence with a capital.
    SCOPED_TRACE("a deleted break before the caret's paragraph");
    const doc::Document original = test::document({"Alpha one.", "bravo two."});
    Session plain = session_over(original);
    plain.sel = Selection{body(0, 10), body(1, 0)};
    must(plain, "text.delete");
    Session s = session_over(original);
    must(s, "review.trackChanges", R"({"value": true})");
    s.sel = Selection{body(0, 10), body(1, 0)};
    must(s, "text.delete");
    s.sel = Selection::caret(body(1, 5));
    plain.sel = Selection::caret(body(0, 15));
    for (Session* one : {&s, &plain}) must(*one, "text.insert", R"({"text": " "})");
    EXPECT_EQ(rule_broken(s.doc, plain.doc, original), "");
  }
  {
    // A deletion across a table deletes the table whole: the reader sees
    // "fore ota" run on past it, so the word typed after "ta" starts no
    // sentence.
    SCOPED_TRACE("a table deleted whole before the caret's paragraph");
    const doc::Document original = read_docx(data_bytes("table.docx"));
    Session plain = session_over(original);
    plain.sel = Selection{body(0, 8), body(3, 10)};
    must(plain, "text.delete");
    Session s = session_over(original);
    must(s, "review.trackChanges", R"({"value": true})");
    s.sel = Selection{body(0, 8), body(3, 10)};
    must(s, "text.delete");
    for (Session* one : {&s, &plain}) {
      one->sel = Selection{body(0, 0), body(0, 2)};
      must(*one, "text.delete");
    }
    s.sel = Selection::caret(body(3, 12));
    plain.sel = Selection::caret(body(0, 8));
    for (Session* one : {&s, &plain}) {
      must(*one, "text.insert", R"({"text": "red"})");
      must(*one, "text.insert", R"({"text": " "})");
    }
    EXPECT_EQ(rule_broken(s.doc, plain.doc, original), "");
  }
}

// ------------------------------------------------------------ random sequences

enum class Kind {
  Type,
  TypeCorrected,
  DeleteLetters,
  DeleteAcross,
  Enter,
  OutlineMove,
  ParaMove,
  Column,
  SwitchAuthor,
};
constexpr int KINDS = 9;

struct Edit {
  Kind kind;
  uint64_t seed;
};

// Runs the commands in both sessions in turn, the selection given in the
// paragraphs a reader sees; a command refused with tracking on, the
// document left as it was, stops the list.
std::string both(Pair& pair, const std::vector<std::pair<std::string, std::string>>& commands, const Target& a,
                 const Target& f) {
  for (Session* s : {&pair.untracked, &pair.tracked}) s->sel = Selection{at(*s, a), at(*s, f)};
  for (const auto& [id, p] : commands) {
    bool refused = false;
    if (std::string fail = both_here(pair, id, p, &refused, {}, true); !fail.empty()) return fail;
    if (refused) return "";
  }
  return "";
}

// Words that AutoCorrect changes when a space or full stop follows.
const char* const CORRECTED[] = {"teh", "i", "monday", "1st", "dont", "hello. world", "www.example.com", "x..."};
const char* const WORDS[] = {"red", "Green", "blue sky", "x", "Oak tree."};

std::string apply(Pair& pair, const Edit& edit, std::string& log) {
  Rng rng(edit.seed);
  if (std::string differs = same_reading(pair); !differs.empty()) return differs;
  const std::vector<Visible> u = visible(pair.untracked.doc);
  if (u.empty()) return "";
  const auto spot = [&] {
    const size_t i = static_cast<size_t>(pick(rng, u.size()));
    return Target{i, offset_in(rng, u[i])};
  };
  const auto name = [&](const Target& x) {
    return fmt::format("({}:{})", x.para, x.off) + (u[x.para].container.empty() ? "" : " in a cell");
  };
  const auto typing = [](std::string_view word) {
    return std::pair<std::string, std::string>{"text.insert", fmt::format(R"({{"text":"{}"}})", word)};
  };
  switch (edit.kind) {
    case Kind::Type:
    case Kind::TypeCorrected: {
      const Target x = spot();
      const std::string word =
          edit.kind == Kind::Type ? WORDS[pick(rng, std::size(WORDS))] : CORRECTED[pick(rng, std::size(CORRECTED))];
      const char* ender = rng() % 3 == 0 ? "." : " ";
      log = fmt::format("type \"{}{}\" at {}", word, ender, name(x));
      return both(pair, {typing(word), typing(ender)}, x, x);
    }
    case Kind::DeleteLetters: {
      Target a = spot();
      Target b = a;
      b.off = std::min<uint64_t>(u[a.para].text.size(), a.off + 1 + pick(rng, 3));
      while (b.off < u[a.para].text.size() && (static_cast<unsigned char>(u[a.para].text[b.off]) & 0xC0) == 0x80) ++b.off;
      log = fmt::format("delete {}-{}", name(a), name(b));
      return both(pair, {{"text.delete", "{}"}}, a, b);
    }
    case Kind::DeleteAcross: {
      const Target a = spot();
      std::vector<size_t> later;
      for (size_t j = a.para + 1; j < u.size() && later.size() < 2; ++j) {
        if (u[j].container == u[a.para].container) later.push_back(j);
      }
      if (later.empty()) return "";
      const size_t j = later[pick(rng, later.size())];
      const Target b{j, offset_in(rng, u[j])};
      log = fmt::format("delete {}-{}", name(a), name(b));
      return both(pair, {{"text.delete", "{}"}}, a, b);
    }
    case Kind::Enter: {
      const Target x = spot();
      log = fmt::format("Enter at {}", name(x));
      return both(pair, {{"text.newParagraph", "{}"}}, x, x);
    }
    case Kind::OutlineMove:
    case Kind::ParaMove: {
      const Target x = spot();
      static const char* const IDS[] = {"outline.moveUp", "outline.moveDown", "para.moveUp", "para.moveDown"};
      const char* id = IDS[edit.kind == Kind::ParaMove ? 2 + pick(rng, 2) : pick(rng, 4)];
      const bool outline = edit.kind == Kind::OutlineMove;
      log = fmt::format("{}{} at {}", id, outline ? " in Outline view" : "", name(x));
      if (outline) {
        for (Session* s : {&pair.tracked, &pair.untracked}) {
          if (!s->run("view.outline", params("{}"))) return "view.outline failed";
        }
      }
      std::string fail = both(pair, {{id, "{}"}}, x, x);
      for (Session* s : {&pair.tracked, &pair.untracked}) {
        if (!s->run("view.printLayout", params("{}"))) return "view.printLayout failed";
      }
      return fail;
    }
    case Kind::Column: {
      std::vector<size_t> cells;
      for (size_t k = 0; k < u.size(); ++k) {
        if (!u[k].container.empty()) cells.push_back(k);
      }
      if (cells.empty()) return "";
      const Target x{cells[pick(rng, cells.size())], 0};
      static const char* const IDS[] = {"table.insertColumnLeft", "table.insertColumnRight", "table.deleteColumn",
                                        "table.deleteCells", "table.split", "table.sort"};
      const char* id = IDS[pick(rng, std::size(IDS))];
      log = fmt::format("{} at {}", id, name(x));
      return both(pair, {{id, "{}"}}, x, x);
    }
    case Kind::SwitchAuthor: {
      pair.tracked.user_name = pair.tracked.user_name == "Ann" ? "Bob" : "Ann";
      log = fmt::format("the author becomes {}", pair.tracked.user_name);
      return "";
    }
  }
  return "";
}

std::string check(const doc::Document& original, const std::vector<Edit>& edits) {
  Session untracked = session_over(original);
  Session tracked = session_over(original);
  if (!tracked.run("review.trackChanges", params(R"({"value": true})"))) return "tracking did not start";
  Pair pair{untracked, tracked};
  std::string steps;
  for (const Edit& edit : edits) {
    std::string line;
    std::string fail = apply(pair, edit, line);
    if (!line.empty()) steps += "  " + line + "\n";
    if (!fail.empty()) return steps + "  -> " + fail;
    if (std::string broken = rule_broken(tracked.doc, untracked.doc, original); !broken.empty()) {
      return steps + "  -> " + broken;
    }
  }
  if (std::string broken = rule_broken(tracked.doc, untracked.doc, original, Answering::OneByOne); !broken.empty()) {
    return steps + "  -> " + broken;
  }
  if (std::string broken = rule_broken(tracked.doc, untracked.doc, original, Answering::All, Saved::AsWord);
      !broken.empty()) {
    return steps + "  -> after saving as Word: " + broken;
  }
  return "";
}

std::vector<Edit> sequence(uint64_t seed) {
  Rng rng(seed);
  std::vector<Edit> out(1 + rng() % 8);
  for (Edit& e : out) e = Edit{static_cast<Kind>(rng() % KINDS), rng()};
  return out;
}

TEST(ReviewKinds, RandomEditsOfEveryKindResolveToTheEditAndToTheOriginal) {
  const SeedRun seeds("BRIVEL_REVIEW_KINDS_SEQUENCES", 60, "BRIVEL_REVIEW_KINDS_SEED");
  size_t failures = 0;
  size_t run = 0;
  for (const char* file : {"paras.docx", "headings.docx", "table.docx"}) {
    const doc::Document original = read_docx(data_bytes(file));
    for (uint64_t n = 1; n <= seeds.count; ++n) {
      const uint64_t seed = seeds.seed(n, [&](uint64_t k) { return k * 104729 + std::string_view(file).size(); });
      const std::vector<Edit> edits = sequence(seed);
      ++run;
      if (check(original, edits).empty()) continue;
      if (++failures > 5) continue;
      const std::vector<Edit> shortest =
          shrink<Edit>(edits, [&](const std::vector<Edit>& fewer) { return !check(original, fewer).empty(); });
      ADD_FAILURE() << "fixture " << file << ", seed " << seed << " " << seeds.replay(seed)
                    << ", shortest failing sequence:\n"
                    << check(original, shortest);
    }
  }
  EXPECT_EQ(failures, 0u) << failures << " of " << run << " sequences failed";
}

}  // namespace
}  // namespace brivel::engine
