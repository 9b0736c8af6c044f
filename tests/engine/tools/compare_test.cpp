// Comparing and combining: tokens, the edit script, block texts and marked
// copies, and "review.compare" / "review.combine" through Session::run.

#include "doc/object/inline_object.h"
#include "engine/cmd/compare/compare.h"
#include "engine/io/io.h"
#include "tools_support.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace brivel::engine {
namespace {

using namespace tools_test;
namespace compare = cmd::compare;

// The brackets make token borders visible: "<a ><b>" shows that the space stayed with the first
// word. An empty list gives an empty string, while a list of one empty token would give "<>", so
// the rows for empty text really demand no tokens.
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += "<" + item + ">";
  return out;
}

// By words, the cut comes after each plain space, so a space belongs to the word before it and a
// second space in a row is a token of its own: "to be  or" gives "to ", "be ", " " and "or". Tabs,
// line breaks and no-break spaces do not cut. By characters, a letter and its combining accent are
// two tokens.
TEST(Compare, TokensCutAfterSpacesOrIntoCharacters) {
  struct Case {
    std::string_view text;
    bool characters;
    std::string_view expected;
  };
  const Case cases[] = {
      {"a b", false, "<a ><b>"},
      {"to be  or", false, "<to ><be >< ><or>"},
      {"a bc  d", false, "<a ><bc >< ><d>"},
      {"x ", false, "<x >"},
      {"a\tb\nc\u00A0d", false, "<a\tb\nc\u00A0d>"},
      {"", false, ""},
      {"", true, ""},
      {"\u00E9a", true, "<\u00E9><a>"},
      {"e\u0301", true, "<e><\u0301>"},
      {"a b", true, "<a>< ><b>"},
  };
  for (const Case& c : cases) EXPECT_EQ(joined(compare::tokens(c.text, c.characters)), c.expected) << c.text;
}

// Each option says whether that kind of difference counts, so true leaves the text as it is. With
// `white_space` off, runs of spaces, tabs and no-break spaces become one space and the ends are
// trimmed, so "   " has an empty key. With `case_changes` off, letters outside ASCII are folded
// too.
TEST(Compare, KeysFollowTheOptions) {
  struct Case {
    bool case_changes;
    bool white_space;
    std::string_view text;
    std::string_view key;
  };
  const Case cases[] = {
      {true, true, "  A\tb  ", "  A\tb  "},
      {true, false, "  A\tb \u00A0 c ", "A b c"},
      {false, true, "\u00C9A ", "\u00E9a "},
      {false, false, " \u03A3A  B", "\u03C3a b"},
      {true, false, "   ", ""},
  };
  for (const Case& c : cases) {
    compare::CompareOptions options;
    options.case_changes = c.case_changes;
    options.white_space = c.white_space;
    EXPECT_EQ(options.key(c.text), c.key) << c.text;
  }
}

// The script as runs: "K2 D1 I3".
std::string runs_of(const std::vector<compare::Op>& ops) {
  std::string out;
  // The loop header has no increment because the body moves `k` to the end of the run it has just
  // counted.
  for (size_t k = 0; k < ops.size();) {
    size_t n = k;
    while (n < ops.size() && ops[n] == ops[k]) ++n;
    if (!out.empty()) out += ' ';
    // The op's numeric value picks the letter, so this relies on keep, delete and insert being
    // numbered 0, 1 and 2 in that order.
    out += "KDI"[static_cast<int>(ops[k])];
    out += std::to_string(n - k);
    k = n;
  }
  return out;
}

// Cuts by byte, one element each, which is enough for the plain ASCII letters of the script cases.
std::vector<std::string> letters(std::string_view text) {
  std::vector<std::string> out;
  for (char c : text) out.emplace_back(1, c);
  return out;
}

// Pins which of several equally long scripts is chosen. "ab" to "ba" could keep either letter; the
// script deletes "a", keeps "b" and inserts "a". "ab" to "abab" matches the common start first,
// giving K2 I2 rather than I2 K2. Where both kinds of edit meet, the deletion comes first, as in
// "abc" to "axc".
TEST(Compare, TheEditScriptTrimsAlignsAndDeletesBeforeInserting) {
  struct Case {
    std::string_view first;
    std::string_view second;
    std::string_view expected;
  };
  const Case cases[] = {
      {"abc", "abc", "K3"}, {"", "ab", "I2"},         {"ab", "", "D2"},          {"", "", ""},
      {"ab", "ba", "D1 K1 I1"}, {"abc", "axc", "K1 D1 I1 K1"}, {"abcd", "acbd", "K1 D1 K1 I1 K1"},
      {"xaby", "xy", "K1 D2 K1"}, {"ab", "abab", "K2 I2"},
  };
  for (const Case& c : cases) {
    const auto ops = compare::lcs_ops(letters(c.first), letters(c.second));
    ASSERT_TRUE(ops);
    EXPECT_EQ(runs_of(*ops), c.expected) << c.first << " / " << c.second;
  }
}

// The lists are 100 elements longer than the window, and the expected K4100 fixes `WINDOW` at
// 4000: a new value for the constant needs a new expectation here.
TEST(Compare, LongListsAreAlignedThroughout) {
  const size_t n = compare::WINDOW + 100;
  std::vector<std::string> first;
  // The extra "Y" in front moves every common element along by one, so the two lists have no
  // common start that could be trimmed away.
  std::vector<std::string> second{"Y"};
  for (size_t k = 0; k < n; ++k) first.push_back("k" + std::to_string(k));
  second.insert(second.end(), first.begin(), first.end());
  // Different last elements rule out a common end as well. With neither end to trim, the whole
  // length has to be aligned: insert "Y", keep the k elements, delete "X", insert "Z".
  first.push_back("X");
  second.push_back("Z");
  const auto ops = compare::lcs_ops(first, second);
  ASSERT_TRUE(ops);
  // Longer than one exact fill, and still every common element kept.
  EXPECT_EQ(runs_of(*ops), "I1 K4100 D1 I1");
}

// A table nested `levels` deep: each level's cell holds a paragraph with
// its level and the next table.
doc::Block nested(uint32_t level, uint32_t levels) {
  // Builds from the outside in and recurses while a deeper level remains. With `levels` 17 the
  // paragraphs read "0" to "16", and the innermost cell holds its paragraph alone.
  doc::Table table;
  doc::Row row;
  doc::Cell cell = doc::Cell::empty();
  // Replaces the block that an empty cell already has, so the paragraph sits at index 0 and the
  // next table, if there is one, at index 1. The walk over the marked copy relies on these two
  // places.
  cell.blocks[0] = doc::para_block(doc::Paragraph::with_text(std::to_string(level), {}));
  if (level + 1 < levels) cell.blocks.push_back(doc::make_block(nested(level + 1, levels)));
  row.cells.push_back(std::move(cell));
  table.rows.push_back(std::move(row));
  table.grid = {100.0f};
  return doc::Block(std::move(table));
}

// Checks the two helpers that work on whole blocks: the text they give for a table and the copy
// they make with every run, paragraph mark and row marked. The last argument is the depth to start
// from, and both stop at the same depth.
TEST(Compare, BlockTextsAndMarkedCopies) {
  doc::Table grid = *row_table({"a", "b"}).table();
  grid.rows.push_back(row_table({"c", "d"}).table()->rows[0]);
  grid.props.style = std::string("TableGrid");
  const doc::Block table(grid);
  // Cells are joined by tabs across rows as well, so the text alone does not tell where a row
  // ends.
  EXPECT_EQ(compare::block_text(table, 0), "a\tb\tc\td");
  EXPECT_EQ(compare::block_text(doc::Block(doc::Paragraph()), 0), "");

  // Seventeen levels: the seventeenth (depth 16) gives no text and stays
  // unmarked.
  const doc::Block deep = nested(0, 17);
  // The expected text is "0", tab, "1", tab and so on to "15" and a final tab: the tab after "15"
  // stands although the seventeenth table adds no text behind it.
  std::string expected;
  for (int k = 0; k < 16; ++k) expected += std::to_string(k) + "\t";
  EXPECT_EQ(compare::block_text(deep, 0), expected);

  // The 7 serves as a revision number that only has to turn up again in the copy; the expected row
  // further down is built with the same value.
  const auto mark = [](doc::CharProps& p) { p.del = 7; };
  const doc::Block marked = compare::mark_block(deep, mark, 0);
  // Points into `marked` and steps down one nested table per round, so `marked` has to stay alive
  // and unchanged during the walk.
  const doc::Block* level = &marked;
  for (uint32_t k = 0; k < 17; ++k) {
    const doc::Cell& cell = level->table()->rows[0].cells[0];
    const doc::Paragraph& p = *cell.blocks[0]->para();
    // Level 3 is drawn as "{-3-}", while level 16, past the depth limit, is drawn as plain "16".
    EXPECT_EQ(drawn(p), k < 16 ? "{-" + std::to_string(k) + "-}" : std::to_string(k)) << k;
    // The paragraph break and the row go with the text.
    EXPECT_EQ(p.mark->del.has_value(), k < 16) << k;
    EXPECT_EQ(level->table()->rows[0].props.del.has_value(), k < 16) << k;
    // The innermost cell has no second block, so the step down is left out in the last round.
    if (k + 1 < 17) level = &*cell.blocks[1];
  }
  // The block passed in is untouched.
  EXPECT_EQ(drawn(*deep.table()->rows[0].cells[0].blocks[0]->para()), "0");

  const doc::Block marked_grid = compare::mark_block(table, mark, 0);
  EXPECT_EQ(marked_grid.table()->props, grid.props);
  EXPECT_EQ(marked_grid.table()->grid, grid.grid);
  // The expected row starts from the original's properties and gets only the deletion, so a copy
  // that lost or changed any other row property would fail the comparison.
  doc::RowProps deleted_row = grid.rows[1].props;
  deleted_row.del = 7;
  EXPECT_EQ(marked_grid.table()->rows[1].props, deleted_row);
  EXPECT_EQ(drawn_body(doc::BlockList{doc::make_block(marked_grid)}), "[{-a-},{-b-};{-c-},{-d-}]");

  // An empty paragraph has no text to carry a mark, and marking it must not create an empty run.
  const doc::Block empty = compare::mark_block(doc::Block(doc::Paragraph()), mark, 0);
  EXPECT_TRUE(empty.para()->run_ranges().empty());
}

// A folder for the files of one test, removed with it.
struct Folder {
  std::filesystem::path path;
  // The process id and the test's name keep test programs running side by side, and tests within
  // one program, out of each other's files. The name is asked from GoogleTest, so a Folder can be
  // made only while a test is running.
  Folder() {
    path = std::filesystem::temp_directory_path() /
           ("brivel-compare-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  // Returns the full path, ready to be put into the command's parameters. A failed save is
  // reported as a test failure but does not stop the test, and the path is returned all the same.
  std::string save(std::string_view name, const doc::Document& d) const {
    const std::string file = (path / name).string();
    EXPECT_TRUE(io::save_path(file, d));
    return file;
  }
};

doc::Document document_of(std::vector<Arc<doc::Block>> blocks) {
  doc::Document d;
  // Cleared first, so that the body holds exactly the given blocks, whatever a new document starts
  // with.
  d.body.clear();
  for (Arc<doc::Block>& b : blocks) d.body.push_back(std::move(b));
  return d;
}

// Puts the given blocks in place of the session's "x" paragraph. An empty list leaves a body
// without blocks, which suits only a caller that sets a whole document next.
Session session_of(std::vector<Arc<doc::Block>> blocks) {
  Session s = real_session({"x"});
  s.doc.body.clear();
  for (Arc<doc::Block>& b : blocks) s.doc.body.push_back(std::move(b));
  return s;
}

Arc<doc::Block> text_para(std::string_view text, doc::CharProps props = {}) {
  return doc::para_block(doc::Paragraph::with_text(text, std::move(props)));
}

std::vector<Arc<doc::Block>> paras(std::initializer_list<std::string_view> texts) {
  std::vector<Arc<doc::Block>> out;
  for (std::string_view t : texts) out.push_back(text_para(t));
  return out;
}

struct TextCase {
  std::string_view name;
  std::vector<std::string> original;
  /// The parameters of "review.compare".
  std::string params;
  // The body as drawn after the comparison: paragraphs joined by "|", deleted text in {-...-} and
  // inserted text in {+...+}.
  std::string expected;
  // The number the command reports. A deletion with the insertion that replaces it counts once, so
  // "{-cat-}{+cut+}" is one change.
  uint64_t changes;
  /// What rejecting every change gives when it is not the original: the
  /// differences the options do not count come from the revised text.
  std::optional<std::string> rejected = std::nullopt;
};

TEST(Compare, RevisedTextsAsTrackedChanges) {
  // These two strings lie on either side of a length limit. With one more letter they make 2,000
  // characters, still compared by characters, and 2,500, compared by words. Without a space the
  // longer text is a single word, so it is replaced whole.
  const std::string a1999(1999, 'a');
  const std::string a2499(2499, 'a');
  // In the first row "b" and "b " are different tokens, so "b" is replaced by "b c". With white
  // space not counted they share a key, only "c" is inserted, and the kept token is the revised "b
  // ". That is why rejecting leaves "a b " there, with a space the original did not have.
  const TextCase cases[] = {
      {"a word added", {"a b"}, R"({"text": "a b c"})", "a {-b-}{+b c+}", 1},
      {"white space not counted", {"a b"}, R"({"text": "a b c", "whiteSpace": false})", "a b {+c+}", 1, "a b "},
      {"case not counted", {"Hello World"}, R"({"text": "hello world", "caseChanges": false})", "hello world", 0,
       "hello world"},
      {"case counted", {"Hello World"}, R"({"text": "hello world"})", "{-Hello World-}{+hello world+}", 1},
      {"by characters", {"cat"}, R"({"text": "cut", "level": "character"})", "c{-a-}{+u+}t", 1},
      {"by characters, short", {"cat"}, R"({"text": "cut", "level": "char"})", "c{-a-}{+u+}t", 1},
      {"another level is words", {"cat"}, R"({"text": "cut", "level": "letters"})", "{-cat-}{+cut+}", 1},
      {"the paragraph that was edited", {"a", "one two three", "four five six", "z"},
       R"({"text": "a\nfour five SIX\nz"})", "a|{-one two three-}|four five {-six-}{+SIX+}|z", 2},
      {"unlike paragraphs written whole", {"a", "one two", "three four", "z"}, R"({"text": "a\nfive six\nseven eight\nz"})",
       "a|{-one two-}|{+five six+}|{-three four-}|{+seven eight+}|z", 2},
      {"one against one", {"a", "one two", "z"}, R"({"text": "a\nfive six\nz"})", "a|{-one two-}{+five six+}|z", 1},
      {"the last paragraphs end both bodies", {"a", "b", "c"}, R"({"text": "a\nx"})", "a|{-b-}|{-c-}{+x+}", 2},
      {"an empty original", {""}, R"({"text": "x\ny\nz"})", "{+x+}|{+y+}|{+z+}", 3},
      {"paragraphs added at the end", {"a"}, R"({"text": "a\nb\nc"})", "a|{+b+}|{+c+}", 2},
      {"paragraphs removed at the end", {"a", "b", "c"}, R"({"text": "a"})", "a|{-b-}|{-c-}", 2},
      {"nothing differs", {"a", "b"}, R"({"text": "a\nb\r"})", "a|b", 0},
      {"2,000 characters by characters", {a1999 + "b"}, R"({"text": ")" + a1999 + R"(c", "level": "character"})",
       a1999 + "{-b-}{+c+}", 1},
      {"2,500 characters by words", {a2499 + "b"}, R"({"text": ")" + a2499 + R"(c", "level": "character"})",
       "{-" + a2499 + "b-}{+" + a2499 + "c+}", 1},
      {"a paragraph moved", {"a", "b", "c"}, R"({"text": "b\nc\na"})", "{-a-}|b|c|{+a+}", 2},
  };
  for (const TextCase& c : cases) {
    Session s = real_session({"x"});
    s.doc.body.clear();
    for (const std::string& t : c.original) s.doc.body.push_back(text_para(t));
    s.path = "doc.docx";
    // The comparison's revisions are looked up from this count on, so the check does not depend on
    // the session starting without any.
    const size_t revisions = s.doc.revisions.size();
    auto r = s.run("review.compare", params(c.params));
    ASSERT_TRUE(r) << c.name << ": " << r.error().to_string();
    EXPECT_EQ(drawn_body(s), c.expected) << c.name;
    EXPECT_EQ(r->get("changes")->u64_value(), c.changes) << c.name;
    // Two revisions, an insertion and a deletion, even when nothing differs.
    ASSERT_EQ(s.doc.revisions.size(), revisions + 2) << c.name;
    EXPECT_EQ(s.doc.revisions[revisions].kind, doc::RevisionKind::Insert);
    EXPECT_EQ(s.doc.revisions[revisions + 1].kind, doc::RevisionKind::Delete);
    EXPECT_EQ(s.path, std::optional<std::string>("doc.docx")) << c.name;
    EXPECT_EQ(s.sel.focus, doc::Pos::body(0, 0)) << c.name;
    // One undo step takes the whole comparison back.
    run_ok(s, "edit.undo");
    std::string before;
    for (size_t k = 0; k < c.original.size(); ++k) before += (k ? "|" : "") + std::string(c.original[k]);
    EXPECT_EQ(drawn_body(s), before) << c.name;
    // Accepting every change gives the revised text, rejecting the original.
    std::string after = params(c.params).get("text")->string_value();
    std::erase(after, '\r');
    std::replace(after.begin(), after.end(), '\n', '|');
    for (const auto& [resolve, wanted] : {std::pair<const char*, std::string>{"review.acceptAll", after},
                                          {"review.rejectAll", c.rejected.value_or(before)}}) {
      // Each way of resolving starts from a fresh comparison, since the one in `s` has been
      // undone. This `r` is a session and hides the command result of the same name above.
      Session r = real_session({"x"});
      r.doc.body.clear();
      for (const std::string& t : c.original) r.doc.body.push_back(text_para(t));
      run_ok(r, "review.compare", c.params);
      run_ok(r, resolve);
      EXPECT_EQ(drawn_body(r), wanted) << c.name << " " << resolve;
    }
  }
}

TEST(Compare, ParametersAuthorAndResult) {
  struct Case {
    std::string_view params;
    std::string_view outcome;
  };
  // A blank author, or one that is not a string, falls back to the default name, and other names
  // are trimmed. An option that is not honoured is listed because it is present, whatever its
  // value (1, false or null), and in a fixed order: "fields" is given first but listed last. The
  // values of `showIn` are case-sensitive.
  const Case cases[] = {
      {R"({"text": "b"})", R"({"author":"Brivel User","changes":1,"notHonoured":[]})"},
      {R"({"text": "b", "author": "  Ann  "})", R"({"author":"Ann","changes":1,"notHonoured":[]})"},
      {R"({"text": "b", "author": " "})", R"({"author":"Brivel User","changes":1,"notHonoured":[]})"},
      {R"({"text": "b", "author": 5})", R"({"author":"Brivel User","changes":1,"notHonoured":[]})"},
      {R"({"text": "b", "fields": 1, "tables": true, "moves": false, "comments": null, "textBoxes": "x"})",
       R"({"author":"Brivel User","changes":1,"notHonoured":["moves","comments","textBoxes","fields"]})"},
      {R"({"text": "b", "headersFooters": true, "footnotes": false})",
       R"({"author":"Brivel User","changes":1,"notHonoured":["headersFooters","footnotes"]})"},
      {R"({"text": "b", "caseChanges": "no", "whiteSpace": 0, "formatting": null})",
       R"({"author":"Brivel User","changes":1,"notHonoured":[]})"},
      {R"({})", "bad parameters: `path` or `text` of the revised document is required"},
      {R"({"text": 5, "path": null})", "bad parameters: `path` or `text` of the revised document is required"},
      {R"([1])", "bad parameters: `path` or `text` of the revised document is required"},
      {R"({"text": "b", "showIn": "side"})", R"(bad parameters: `showIn` is "original", "revised" or "new")"},
      {R"({"text": "b", "showIn": "Original"})", R"(bad parameters: `showIn` is "original", "revised" or "new")"},
      {R"({"path": "/no/such/file.docx"})", "/no/such/file.docx: No such file or directory"},
  };
  for (const Case& c : cases) {
    for (const char* id : {"review.compare", "review.combine"}) {
      Session s = real_session({"a"});
      // On success `outcome` gives the result as compact JSON and on failure the error's text, so
      // one expected string covers both kinds of row. Each run needs its own session because a
      // comparison changes the document.
      EXPECT_EQ(outcome(s, id, c.params), c.outcome) << id << " " << c.params;
    }
  }
  // The revisions carry the author and the session's time.
  Session s = real_session({"a"});
  run_ok(s, "review.combine", R"({"text": "b", "author": "Ann"})");
  ASSERT_EQ(s.doc.revisions.size(), 2u);
  EXPECT_EQ(s.doc.revisions[0].author, "Ann");
  EXPECT_EQ(s.doc.revisions[0].date, s.now_iso());
  EXPECT_EQ(drawn_body(s), "{-a-}{+b+}");
  // A failure changes nothing.
  Session failed = real_session({"a"});
  // The text alone would be a valid request; only `showIn` is wrong. The error therefore has to
  // come before any revision is added or an undo step is recorded.
  EXPECT_FALSE(failed.run("review.compare", params(R"({"text": "b", "showIn": "x"})")));
  EXPECT_TRUE(failed.doc.revisions.empty());
  EXPECT_TRUE(failed.undo_stack.empty());
}

TEST(Compare, ShowInAndTheOriginalFile) {
  Folder folder;
  const std::string original = folder.save("original.json", document_of(paras({"one", "two"})));
  const std::string revised = folder.save("revised.json", document_of(paras({"one", "too"})));
  struct Case {
    std::string params;
    // Whether the session still has its file path afterwards. It does only when its own document
    // served as the original and the result is shown there. Showing it in "revised" or "new", or
    // reading the original from a file, clears the path, even with `showIn` set to "original".
    bool keeps_path;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"path": ")" + revised + R"("})", true, "one|{-two-}{+too+}"},
      {R"({"path": ")" + revised + R"(", "showIn": "original"})", true, "one|{-two-}{+too+}"},
      {R"({"path": ")" + revised + R"(", "showIn": "revised"})", false, "one|{-two-}{+too+}"},
      {R"({"path": ")" + revised + R"(", "showIn": "new"})", false, "one|{-two-}{+too+}"},
      {R"({"text": "one\ntoo", "original": ")" + original + R"("})", false, "one|{-two-}{+too+}"},
      {R"({"path": ")" + revised + R"(", "original": ")" + original + R"(", "showIn": "original"})", false,
       "one|{-two-}{+too+}"},
  };
  for (const Case& c : cases) {
    // The session's text equals that of original.json, so every row draws the same result and the
    // rows differ only in what happens to the path.
    Session s = session_of(paras({"one", "two"}));
    s.path = "mine.docx";
    auto r = s.run("review.compare", params(c.params));
    ASSERT_TRUE(r) << c.params << ": " << r.error().to_string();
    EXPECT_EQ(drawn_body(s), c.expected) << c.params;
    EXPECT_EQ(s.path.has_value(), c.keeps_path) << c.params;
  }
  // An "original" that does not open leaves everything as it was.
  Session s = real_session({"mine"});
  const std::string missing = (folder.path / "missing.json").string();
  // The file is missing although the revised text is valid, so the session's own paragraph must
  // not have been replaced or marked by the time the error comes back.
  EXPECT_EQ(outcome(s, "review.compare", R"({"text": "x", "original": ")" + missing + R"("})"),
            missing + ": No such file or directory");
  EXPECT_EQ(drawn_body(s), "mine");
}

TEST(Compare, BlocksThatAreNotTwoParagraphsAreWrittenWhole) {
  Folder folder;
  // A paragraph facing a table, and a table facing a changed table.
  Session s = session_of({text_para("p"), doc::make_block(row_table({"a", "b"})), text_para("end")});
  const std::string revised = folder.save(
      "revised.json", document_of({doc::make_block(row_table({"p"})), doc::make_block(row_table({"a", "c"})),
                                   text_para("end")}));
  auto r = s.run("review.compare", params(R"({"path": ")" + revised + R"("})"));
  ASSERT_TRUE(r) << r.error().to_string();
  // Each facing pair is written as the old block deleted and then the new one inserted. Tables are
  // not compared cell by cell: "a" stands in both second tables and is still marked on both sides.
  // Each pair counts as one change, which makes two.
  EXPECT_EQ(drawn_body(s), "{-p-}|[{+p+}]|[{-a-},{-b-}]|[{+a+},{+c+}]|end");
  EXPECT_EQ(r->get("changes")->u64_value(), 2u);

  // An unchanged table is taken from the revised document, shared.
  Session same = session_of({doc::make_block(row_table({"a"})), text_para("x")});
  const doc::Document revised_doc = document_of({doc::make_block(row_table({"a"})), text_para("y")});
  const std::string path = folder.save("same.json", revised_doc);
  run_ok(same, "review.compare", R"({"path": ")" + path + R"("})");
  EXPECT_EQ(drawn_body(same), "[a]|{-x-}{+y+}");
  // A table's key is not its text: a paragraph of the same text differs.
  Session table_text = session_of({doc::make_block(row_table({"a"}))});
  auto keyed = table_text.run("review.compare", params(R"({"text": "a"})"));
  ASSERT_TRUE(keyed);
  // Both sides have the block text "a". If the keys were made from that text alone, the table
  // would count as unchanged and the paragraph would be lost.
  EXPECT_EQ(drawn_body(table_text), "[{-a-}]|{+a+}");
}

// A paragraph that anchors an object is never rebuilt from its text: the
// pair is written whole, so the object stays.
TEST(Compare, AParagraphWithAnObjectKeepsIt) {
  Folder folder;
  doc::Paragraph with_mark = doc::Paragraph::with_text("pic X", {});
  // Offset 4 lies between "pic " and "X". The object takes up one character of the text there, the
  // U+FFFC that the expected strings spell out as three bytes.
  ASSERT_TRUE(with_mark.insert_object(4, doc::InlineObject(doc::InlineObject::BookmarkStart{"here"}), {}));
  struct Case {
    bool object_in_original;
    std::string expected;
  };
  // Two plain paragraphs facing each other would be merged into one, as "a b" and "a b c" are
  // above. An object on either side is enough to prevent that, so both directions are tried.
  const Case cases[] = {
      {true, "{-pic \xEF\xBF\xBCX-}|{+pic Y+}"},
      {false, "{-pic Y-}|{+pic \xEF\xBF\xBCX+}"},
  };
  for (const Case& c : cases) {
    Session s = session_of({c.object_in_original ? doc::para_block(with_mark) : text_para("pic Y")});
    const std::string revised = folder.save(
        "revised.json", document_of({c.object_in_original ? text_para("pic Y") : doc::para_block(with_mark)}));
    auto r = s.run("review.compare", params(R"({"path": ")" + revised + R"("})"));
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(drawn_body(s), c.expected);
    EXPECT_EQ(r->get("changes")->u64_value(), 1u);
    // The deleted original comes first and the inserted revised paragraph second, so the index
    // follows the side that has the object.
    const doc::Paragraph& kept = *s.doc.body[c.object_in_original ? 0 : 1]->para();
    ASSERT_EQ(kept.objects.size(), 1u);
    EXPECT_EQ(kept.objects[0], with_mark.objects[0]);
  }
}

// Merged tokens keep the formatting of their own paragraph's runs, and the
// merged paragraph keeps the revised one's section break (both end a
// section: one that ends a section is never merged with one that does not)
// and mark.
TEST(Compare, MergedTokensKeepTheirOwnFormatting) {
  Folder folder;
  doc::CharProps bold;
  bold.bold = true;
  doc::CharProps italic;
  italic.italic = true;
  doc::CharProps red;
  red.color = doc::TextColor::of(doc::Rgb{255, 0, 0});
  // Each piece gets a format of its own (original red, revised "a " bold, revised "c" italic), so
  // the format found on a merged character tells which paragraph it came from.
  doc::Paragraph original = doc::Paragraph::with_text("a b", red);
  original.section = doc::SectionProps{};
  doc::Paragraph revised = doc::Paragraph::with_text("a ", bold);
  ASSERT_TRUE(revised.insert_text(2, "c", italic));
  revised.section = doc::SectionProps{};
  revised.mark = italic;
  Session s = session_of({doc::para_block(original), text_para("end")});
  const std::string path =
      folder.save("revised.json", document_of({doc::para_block(revised), text_para("end")}));
  run_ok(s, "review.compare", R"({"path": ")" + path + R"("})");
  const doc::Paragraph& merged = *s.doc.body[0]->para();
  EXPECT_EQ(drawn(merged), "a {-b-}{+c+}");
  // `props_at` answers for the character before the offset. The merged text is "a bc" with the
  // deleted "b" still in it, so 1 is the kept "a" in the revised bold, 3 is "b" in the original
  // red and 4 is "c" in italic.
  EXPECT_EQ(merged.props_at(1).bold, std::optional<bool>(true));
  EXPECT_EQ(merged.props_at(3).color, red.color);
  EXPECT_EQ(merged.props_at(4).italic, std::optional<bool>(true));
  EXPECT_TRUE(merged.section);
  EXPECT_EQ(merged.mark->italic, std::optional<bool>(true));
}

TEST(Compare, FormattingOfUnchangedParagraphsIsTracked) {
  Folder folder;
  doc::CharProps bold;
  bold.bold = true;
  const std::string path = folder.save("revised.json", document_of({text_para("same", bold), text_para("b")}));
  struct Case {
    std::string_view options;
    uint64_t changes;
    bool recorded;
  };
  // The options are pasted into the JSON behind the path, which is why the second one starts with
  // a comma.
  const Case cases[] = {{"", 1, true}, {R"(, "formatting": false)", 0, false}};
  for (const Case& c : cases) {
    Session s = session_of(paras({"same", "b"}));
    auto r = s.run("review.compare", params(R"({"path": ")" + path + R"(")" + std::string(c.options) + "}"));
    ASSERT_TRUE(r) << r.error().to_string();
    EXPECT_EQ(r->get("changes")->u64_value(), c.changes) << c.options;
    const doc::Paragraph& p = *s.doc.body[0]->para();
    // Bold in both cases, since a kept paragraph takes the revised look. The option decides only
    // whether the earlier formatting is recorded and counted, and so whether it can be rejected.
    EXPECT_EQ(p.props_at(2).bold, std::optional<bool>(true));
    EXPECT_EQ(p.props_at(2).fmt_change.has_value(), c.recorded) << c.options;
    // The recorder's revision comes after the comparison's two.
    EXPECT_EQ(s.doc.revisions.size(), c.recorded ? 3u : 2u);
  }
}

// A difference of formatting alone, however small (a space made bold),
// in a paragraph whose text is the same or in the words a changed
// paragraph keeps, and a changed paragraph's style: rejecting every change
// gives the original formatting back, accepting keeps the revised one.
TEST(Compare, FormattingDifferencesResolveToEitherSide) {
  doc::CharProps bold;
  bold.bold = true;
  const auto with_bold = [&](std::string_view text, uint64_t from, uint64_t to) {
    doc::Paragraph p = doc::Paragraph::with_text(text, {});
    // The range is half open: 3 to 4 in "one two" is just the space.
    EXPECT_TRUE(p.format(from, to, [&](doc::CharProps& c) { c.bold = true; }));
    return p;
  };
  const auto styled = [](std::string_view text, std::string_view style) {
    doc::Paragraph p = doc::Paragraph::with_text(text, {});
    p.props.make_mut().style = std::string(style);
    return p;
  };
  struct Case {
    const char* what;
    doc::Paragraph original;
    doc::Paragraph revised;
  };
  const Case cases[] = {
      {"a bold space, same text", doc::Paragraph::with_text("one two", {}), with_bold("one two", 3, 4)},
      {"a bold space kept in a changed paragraph", doc::Paragraph::with_text("one two", {}),
       with_bold("one two three", 3, 4)},
      {"a plain space kept in a changed paragraph", with_bold("one two", 3, 4), doc::Paragraph::with_text("one two", {})},
      {"another style of a changed paragraph", styled("one two", "Heading2"), styled("one two three", "Heading3")},
  };
  // Each offset's boldness and the paragraph's style.
  const auto look = [](const doc::Paragraph& p) {
    // One string holds all that is compared, so a failure shows both looks side by side. "one two"
    // with its space bold reads "-:....B..", where "-" stands for an unset style.
    std::string out = (p.props->style ? *p.props->style : std::string("-")) + ":";
    for (uint64_t k = 0; k < p.text.size(); ++k) out += p.props_at(k).bold.value_or(false) ? 'B' : '.';
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder folder;
    const std::string path = folder.save("revised.json", document_of({doc::para_block(c.revised), text_para("end")}));
    for (const bool accept : {true, false}) {
      // Starts again from the original for each direction, because resolving uses up the changes.
      // The file with the revised paragraph is written once and serves both.
      Session s = session_of({doc::para_block(c.original), text_para("end")});
      run_ok(s, "review.compare", R"({"path": ")" + path + R"("})");
      run_ok(s, accept ? "review.acceptAll" : "review.rejectAll");
      const doc::Paragraph& want = accept ? c.revised : c.original;
      const doc::Paragraph& got = *s.doc.body[0]->para();
      EXPECT_EQ(got.text, want.text) << (accept ? "accepted" : "rejected");
      EXPECT_EQ(look(got), look(want)) << (accept ? "accepted" : "rejected");
    }
  }
}

// The revised paragraphs keep their look once taken over: a style the
// original lacks comes with the styles it is based on, and a list that
// means something else in the original (bullets there, numbers here) comes
// as a list of its own; the original's own paragraphs keep its lists.
TEST(Compare, StylesAndListsOfTheRevisedDocumentComeAlong) {
  doc::Paragraph bullet = doc::Paragraph::with_text("item", {});
  // Both documents refer to list 1, level 0, but the list is bullets here and numbers in the
  // revised document. Copying the reference unchanged would silently turn the numbered paragraph
  // into a bullet.
  bullet.props.make_mut().numbering = doc::NumRef{1, 0};
  doc::Paragraph numbered = doc::Paragraph::with_text("item two", {});
  numbered.props.make_mut().numbering = doc::NumRef{1, 0};
  doc::Paragraph custom = doc::Paragraph::with_text("quoted", {});
  custom.props.make_mut().style = std::string("Custom");

  Session s = session_of({doc::para_block(bullet), text_para("end")});
  // Starting both documents from an empty numbering makes `add_list` return 1 in each, so the ids
  // are sure to collide. The assertions stop the test if they do not.
  s.doc.numbering = doc::Numbering();
  ASSERT_EQ(s.doc.numbering.add_list(doc::ListKind::Bullet), 1u);
  doc::Document revised = document_of({doc::para_block(numbered), doc::para_block(custom), text_para("end")});
  revised.numbering = doc::Numbering();
  ASSERT_EQ(revised.numbering.add_list(doc::ListKind::Number), 1u);
  doc::Style base;
  base.id = base.name = "CustomBase";
  base.chr.italic = true;
  doc::Style style;
  style.id = style.name = "Custom";
  // No paragraph uses "CustomBase" directly; it can be found only through this link, so its
  // arrival shows that the chain of base styles is followed.
  style.based_on = "CustomBase";
  revised.styles.make_mut().upsert(base);
  revised.styles.make_mut().upsert(style);
  ASSERT_FALSE(s.doc.styles->get("Custom"));
  Folder folder;
  const std::string path = folder.save("revised.json", revised);
  run_ok(s, "review.compare", R"({"path": ")" + path + R"("})");
  ASSERT_TRUE(s.doc.styles->get("Custom"));
  ASSERT_TRUE(s.doc.styles->get("CustomBase"));
  // Looks the list up in the document the paragraph belongs to, because a list id means nothing
  // outside its own numbering. A reference without a level gives None instead of a null access.
  const auto format_of = [](const doc::Document& d, const doc::Paragraph& p) {
    const doc::Level* level = d.numbering.level(p.props->numbering->num, p.props->numbering->level);
    return level ? level->format : doc::NumFormat::None;
  };
  const doc::Level* number = revised.numbering.level(1, 0);
  // Read after the comparison, so the check that the two formats differ also shows that list 1 of
  // the original has not been overwritten by the revised one.
  const doc::Level* bullets = s.doc.numbering.level(1, 0);
  ASSERT_TRUE(number && bullets);
  ASSERT_NE(number->format, bullets->format);

  // Accepts on a copy in another session, so that `s` keeps its tracked changes and can be
  // rejected afterwards.
  const doc::Document accepted = [&] {
    Session a = session_of({});
    a.doc = s.doc;
    run_ok(a, "review.acceptAll");
    return a.doc;
  }();
  // Compares the list's format and not its id, since the list taken over may come under any free
  // id.
  EXPECT_EQ(format_of(accepted, *accepted.body[0]->para()), number->format);
  EXPECT_EQ(accepted.body[1]->para()->props->style, std::optional<std::string>("Custom"));
  run_ok(s, "review.rejectAll");
  // After rejecting, the first paragraph must again point to the bullets, which needs both its old
  // reference and the old list to be intact.
  EXPECT_EQ(format_of(s.doc, *s.doc.body[0]->para()), bullets->format);
}

// Runs both commands with the same parameters on equal sessions and expects the same result and
// the same drawn body, once by words with the default author and once by characters with a given
// one.
TEST(Compare, CombineIsCompare) {
  for (const char* p : {R"({"text": "a c\nd"})", R"({"text": "x", "level": "character", "author": "Bo"})"}) {
    Session one = real_session({"a b", "d"});
    Session two = real_session({"a b", "d"});
    const std::string a = outcome(one, "review.compare", p);
    const std::string b = outcome(two, "review.combine", p);
    EXPECT_EQ(a, b);
    EXPECT_EQ(drawn_body(one), drawn_body(two));
  }
}

}  // namespace
}  // namespace brivel::engine
