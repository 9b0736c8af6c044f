// Find and replace through Session::run: units, marks, deleted text,
// stepping, listing, replacing, undo and the engine's limits.

#include "engine/cmd/edit/edit.h"
#include "engine/cmd/registry.h"
#include "nav_support.h"

#include <gtest/gtest.h>

namespace brivel::engine {
namespace {

using nav_test::at;
using nav_test::js;
using nav_test::para;
using nav_test::paras;
using nav_test::result_of;
using nav_test::run;
using nav_test::show;

Session session_of(doc::Document d) {
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };
  return s;
}

std::string outcome(Session& s, std::string_view id, std::string_view params) {
  auto r = s.run(id, js(params));
  return r ? r->to_compact() : r.error().to_string();
}

// The matches of the story at the focus as "path:off-path:off" items.
std::string hits(Session& s, std::string_view params) {
  s.find = {};
  auto r = s.run("edit.advancedFind", js(params));
  if (!r) return r.error().to_string();
  std::string out;
  for (const auto& [start, end] : s.find.hits) {
    if (!out.empty()) out += ' ';
    out += show(start) + "-" + show(end);
  }
  return out;
}

std::string body_text(const Session& s) {
  std::string out;
  for (const doc::Path& path : s.doc.para_paths(doc::StoryRef::body())) {
    if (!out.empty()) out += '|';
    out += s.doc.para(doc::StoryRef::body(), path)->text;
  }
  return out;
}

// Three paragraphs, the second ending a section, then a table of two
// cells and a last paragraph.
doc::Document mixed() {
  doc::Document d = paras({"one", "two", "three"});
  MUST(d.para_mut(doc::StoryRef::body(), doc::Path{1}))->section = doc::SectionProps{};
  d.body.push_back(nav_test::table({{"c1", "c2"}, {"d1"}}));
  d.body.push_back(para("after"));
  return d;
}

TEST(Find, UnitsMarksAndTables) {
  Session s = session_of(mixed());
  EXPECT_EQ(show(at(0, 0)), "0:0");
  struct Case {
    const char* params;
    const char* expected;
  };
  const Case cases[] = {
      // "^p" joins siblings only; the section's end is U+001D.
      {R"({"text": "e^p"})", "0:2-1:0"},
      {R"({"text": "o^b"})", "1:2-2:0"},
      {R"({"text": "^p"})", "0:3-1:0 3/0/0/0:2-3/0/0/1:0"},
      {R"({"text": "^b^p"})", ""},
      // A cell's last paragraph and the one after the table are no siblings.
      {R"({"text": "2^p"})", ""},
      {R"({"text": "1^p", "matchCase": true})", "3/0/0/0:1-3/0/0/1:0"},
      {R"({"text": "1^pd"})", ""},
      {R"({"text": "e^pa"})", ""},
      {R"({"text": "t", "wildcards": true})", "1:0-1:1 2:0-2:1 4:2-4:3"},
      {R"({"text": "c?", "wildcards": true})", "3/0/0/0:0-3/0/0/0:2 3/0/0/1:0-3/0/0/1:2"},
      {R"({"text": "[!a-z]", "wildcards": true})", "3/0/0/0:1-3/0/0/0:2 3/0/0/1:1-3/0/0/1:2 3/0/1/0:1-3/0/1/0:2"},
      {R"({"text": "e*e", "wildcards": true})", "2:3-2:5"},
      // Empty matches are skipped.
      {R"({"text": "x*", "regex": true})", ""},
      {R"({"text": "..", "ignorePunct": true})", ""},
      {R"({"text": "^$^$^$^$^$", "matchCase": true})", "2:0-2:5 4:0-4:5"},
  };
  for (const Case& c : cases) EXPECT_EQ(hits(s, c.params), c.expected) << c.params;
}

TEST(Find, DeletedTextIsHiddenAndJoinsWhatIsAroundIt) {
  doc::Document d = paras({"a-xb ab"});
  doc::Paragraph& p = *MUST(d.para_mut(doc::StoryRef::body(), doc::Path{0}));
  doc::CharProps deleted;
  deleted.del = 1;
  p.runs = {doc::Run{1, {}}, doc::Run{2, deleted}, doc::Run{4, {}}};
  Session s = session_of(std::move(d));
  // A reader sees "ab ab": the first match runs over the deleted text.
  EXPECT_EQ(hits(s, R"({"text": "ab"})"), "0:0-0:4 0:5-0:7");
  EXPECT_EQ(hits(s, R"({"text": "b"})"), "0:3-0:4 0:6-0:7");
  EXPECT_EQ(hits(s, R"({"text": "x"})"), "");
  // A word boundary sees the text as a reader does: "b" after the deletion
  // does not start a word, since "a" stands before it.
  EXPECT_EQ(hits(s, R"({"text": "\\bb", "regex": true})"), "");
  EXPECT_EQ(hits(s, R"({"text": "\\ba", "regex": true})"), "0:0-0:1 0:5-0:6");
}

// A long body is searched through what the last search learnt of its
// unchanged chunks of blocks. Through tracked and plain edits, undo and
// redo, every search must list what a search that starts afresh lists.
TEST(Find, RememberedChunksAgreeWithAFreshSearch) {
  doc::Document d;
  d.body.clear();
  for (size_t k = 0; k < 700; ++k) {
    d.body.push_back(para("cat " + std::to_string(k) + " dog"));
    if (k == 300) d.body.push_back(nav_test::table({{"cat a", "cat b"}}));
  }
  d.ensure_nonempty();
  Session s = session_of(std::move(d));
  auto listed = [](const Session& session) {
    std::string out;
    for (const auto& [start, end] : session.find.hits) out += show(start) + "-" + show(end) + ' ';
    return out;
  };
  // Options persist between searches: each pattern sets the one it uses.
  const char* const patterns[] = {R"({"text": "cat", "regex": false})", R"({"text": "g^pcat 4", "regex": false})",
                                  R"({"text": "t 4[0-9]+ d", "regex": true})"};
  auto agree = [&](const std::string& step) {
    std::vector<size_t> counts;
    for (const char* params : patterns) {
      Session fresh = session_of(s.doc);
      const bool ran = s.run("edit.advancedFind", js(params)) && fresh.run("edit.advancedFind", js(params));
      EXPECT_TRUE(ran) << step << ": " << params;
      EXPECT_EQ(listed(s), listed(fresh)) << step << ": " << params;
      counts.push_back(s.find.hits.size());
    }
    return counts;
  };
  EXPECT_EQ(agree("first")[0], 702u);
  agree("again");
  s.doc.settings.track_changes = true;
  EXPECT_EQ(result_of(s, "edit.replaceAll", R"({"text": "cat 45", "with": "x"})"), R"({"replaced":11})");
  EXPECT_EQ(agree("tracked")[0], 702u - 11u) << "deleted text is not found";
  EXPECT_EQ(run(s, "edit.undo"), "");
  agree("undone");
  EXPECT_EQ(run(s, "edit.redo"), "");
  agree("redone");
  s.doc.settings.track_changes = false;
  EXPECT_EQ(result_of(s, "edit.replaceAll", R"({"text": "dog", "with": "cat"})"), R"({"replaced":700})");
  EXPECT_EQ(agree("replaced")[0], 702u - 11u + 700u);
}

TEST(Find, RunsCaseFoldingAndWordEdges) {
  doc::Document d = paras({"ab cd", "\u212Aelvin k \u017Fun", "caf\u00e9the the\u00e9 the"});
  doc::CharProps bold;
  bold.bold = true;
  MUST(d.para_mut(doc::StoryRef::body(), doc::Path{0}))->runs = {doc::Run{1, bold}, doc::Run{4, {}}};
  Session s = session_of(std::move(d));
  struct Case {
    const char* params;
    const char* expected;
  };
  const Case cases[] = {
      // A match across two runs of one paragraph.
      {R"({"text": "ab"})", "0:0-0:2"},
      {R"({"text": "b c", "matchCase": true})", "0:1-0:4"},
      // Case folding to a character of another length: KELVIN SIGN (3
      // bytes) is a k, LONG S (2 bytes) an s.
      {R"({"text": "k"})", "1:0-1:3 1:9-1:10"},
      {R"({"text": "k", "matchCase": true})", "1:9-1:10"},
      {R"({"text": "sun"})", "1:11-1:15"},
      // A letter outside ASCII is a word character.
      {R"({"text": "the", "wholeWord": true})", "2:15-2:18"},
      {R"({"text": "the", "matchPrefix": true})", "2:9-2:12 2:15-2:18"},
      {R"({"text": "the", "matchSuffix": true})", "2:5-2:8 2:15-2:18"},
  };
  for (const Case& c : cases) EXPECT_EQ(hits(s, c.params), c.expected) << c.params;
}

TEST(Find, StepsWrapAndPersistOptions) {
  Session s = session_of(paras({"Cat cat", "cat"}));
  EXPECT_EQ(outcome(s, "edit.find", R"({"text": "cat", "matchCase": true})"),
            R"({"count":2,"matches":[{"end":{"off":7,"path":[0],"story":"body"},"start":{"off":4,"path":[0],"story":"body"}},{"end":{"off":3,"path":[1],"story":"body"},"start":{"off":0,"path":[1],"story":"body"}}]})");
  EXPECT_EQ(show(s.sel), "0:4..0:7");
  EXPECT_EQ(result_of(s, "edit.find", R"({"text": "cat"})"), R"({"count":2,"matches":[{"end":{"off":7,"path":[0],"story":"body"},"start":{"off":4,"path":[0],"story":"body"}},{"end":{"off":3,"path":[1],"story":"body"},"start":{"off":0,"path":[1],"story":"body"}}]})")
      << "matchCase persists";
  EXPECT_EQ(show(s.sel), "1:0..1:3") << "a second find moves on";
  EXPECT_EQ(result_of(s, "edit.findNext", R"({"matchCase": false})"), R"({"count":3,"index":0})");
  EXPECT_EQ(result_of(s, "edit.findNext"), R"({"count":3,"index":1})");
  EXPECT_EQ(result_of(s, "edit.findPrevious"), R"({"count":3,"index":0})");
  EXPECT_EQ(result_of(s, "edit.findPrevious"), R"({"count":3,"index":2})") << "wraps to the last";
  s.sel = Selection::caret(at(1, 3));
  EXPECT_EQ(result_of(s, "edit.find", R"({"text": "cat"})").substr(0, 10), R"({"count":3)");
  EXPECT_EQ(show(s.sel), "0:0..0:3") << "wraps to the first";
  // Only options: the pane opens, the options are kept, nothing is searched.
  EXPECT_EQ(result_of(s, "edit.find", R"({"wholeWord": true})"), R"({"count":3})");
  EXPECT_TRUE(s.find.options.whole_word);
  EXPECT_TRUE(s.view.nav_pane);
  EXPECT_EQ(s.ui_requests.back().to_compact(), R"({"open":"find"})");
  const auto undo_depth = s.undo_stack.size();
  EXPECT_EQ(run(s, "edit.findNext", R"({"text": "dog"})"), "no matches");
  EXPECT_EQ(show(s.sel), "0:0..0:3");
  EXPECT_EQ(s.undo_stack.size(), undo_depth) << "finds take no undo step";
  EXPECT_EQ(result_of(s, "edit.find", R"({"text": ""})"), R"({"count":0,"matches":[]})");
}

TEST(Find, AdvancedFindAndErrors) {
  Session s = session_of(paras({"ab ab ab"}));
  struct Case {
    const char* id;
    const char* params;
    const char* expected;
  };
  const Case cases[] = {
      {"edit.advancedFind", R"({"text": "ab", "in": "selection"})", "bad parameters: `in: selection` needs a selection"},
      {"edit.advancedFind", R"({"text": "ab", "in": "x"})", "bad parameters: `in` is main or selection, not `x`"},
      {"edit.find", R"({"text": "[a", "wildcards": true})", "bad parameters: a [ needs a closing ]"},
      {"edit.find", R"({"text": "(a", "wildcards": true})",
       "bad parameters: bad pattern: missing closing parenthesis"},
      {"edit.find", R"({"text": "a{1001}", "wildcards": true})", "bad parameters: counts go up to 1000"},
      {"edit.find", R"({"text": "a{3,2}", "wildcards": true})", "bad parameters: {3,2} is not a valid count"},
      {"edit.find", R"({"text": "\\1", "wildcards": true})",
       "bad parameters: back-references (\\1) work in Replace with, not in Find what"},
      {"edit.find", R"({"text": "\\C", "regex": true})", "bad parameters: bad pattern: using \\C is disabled by the application"},
      {"edit.replaceAll", R"({"text": "(", "regex": true, "with": "x"})",
       "bad parameters: bad pattern: missing closing parenthesis"},
  };
  for (const Case& c : cases) EXPECT_EQ(outcome(s, c.id, c.params), c.expected) << c.params;
  s.find = {};
  s.sel = Selection{at(0, 7), at(0, 1)};
  EXPECT_EQ(outcome(s, "edit.advancedFind", R"({"text": "ab", "in": "selection", "highlight": true})"),
            R"({"count":1,"highlight":true,"matches":[{"end":{"off":5,"path":[0],"story":"body"},"start":{"off":3,"path":[0],"story":"body"}}]})");
  EXPECT_EQ(show(s.sel), "0:7..0:1") << "the selection stays";
  EXPECT_EQ(outcome(s, "edit.advancedFind", "{}"), R"({"count":1})");
}

TEST(Find, LimitsOfMatchesAndEngine) {
  Session s = session_of(paras({std::string(100'500, 'a')}));
  auto r = s.run("edit.find", js(R"({"text": "a"})"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->get("count")->u64_value(), 100'000u);
  EXPECT_EQ(r->get("matches")->as_array()->size(), 200u);
  // A pattern that backtracks without end is refused, not run for ever.
  Session slow = session_of(paras({std::string(100'000, 'a')}));
  EXPECT_EQ(outcome(slow, "edit.find", R"({"text": "(a+)+b", "regex": true})").substr(0, 35),
            "bad parameters: bad pattern: match ");
  EXPECT_EQ(outcome(slow, "edit.replaceAll", R"({"text": "(a+)+b", "regex": true, "with": ""})").substr(0, 35),
            "bad parameters: bad pattern: match ");
  EXPECT_EQ(slow.doc.body.size(), 1u);
  EXPECT_EQ(body_text(slow).size(), 100'000u) << "nothing was replaced";
}

TEST(Replace, ReplacesTheSelectedMatchThenSteps) {
  Session s = session_of(paras({"cat cat cat"}));
  EXPECT_EQ(result_of(s, "edit.replace", R"({"text": "cat", "with": "dog"})"), R"({"remaining":3})");
  EXPECT_EQ(body_text(s), "cat cat cat") << "the caret was no match";
  EXPECT_EQ(show(s.sel), "0:0..0:3");
  const std::string before = doc::write_document_file(s.doc);
  EXPECT_EQ(result_of(s, "edit.replace"), R"({"remaining":2})");
  EXPECT_EQ(body_text(s), "dog cat cat");
  EXPECT_EQ(show(s.sel), "0:4..0:7");
  EXPECT_EQ(run(s, "edit.undo"), "");
  EXPECT_EQ(doc::write_document_file(s.doc), before);
}

TEST(Replace, AllLastToFirstWithCodesGroupsAndClipboard) {
  struct Case {
    std::vector<std::string_view> paras;
    const char* params;
    const char* result;
    const char* text;
  };
  const Case cases[] = {
      {{"sun sea moon"}, R"({"text": "<(s*)>", "with": "\\1\\1", "wildcards": true})", R"({"replaced":2})",
       "sunsun seasea moon"},
      {{"a,b"}, R"({"text": ",", "with": "^p"})", R"({"replaced":1})", "a|b"},
      {{"one", "two"}, R"({"text": "e^pt", "with": "-"})", R"({"replaced":1})", "on-wo"},
      {{"x y"}, R"({"text": " ", "with": "[^&^c]"})", R"({"replaced":1})", "x[ c1|c2|c3]y"},
      {{"a^p"}, R"({"text": "^p", "with": "^p", "regex": true, "special": true})", R"({"message":"All done. We made 0 replacements.","replaced":0})", "a^p"},
      {{"a.b"}, R"({"text": ".", "with": "^t", "regex": true})", R"({"replaced":3})", "^t^t^t"},
      {{"ab"}, R"({"text": "", "with": "x"})", R"({"message":"All done. We made 0 replacements.","replaced":0})", "ab"},
      // Replacements longer and shorter than their matches, several in a
      // paragraph.
      {{"cat cat", "a cat"}, R"({"text": "cat", "with": "lion"})", R"({"replaced":3})", "lion lion|a lion"},
      {{"cat cat", "a cat"}, R"({"text": "cat", "with": ""})", R"({"replaced":3})", " |a "},
      {{"\u212Aa ka"}, R"({"text": "ka", "with": "x"})", R"({"replaced":2})", "x x"},
  };
  for (const Case& c : cases) {
    doc::Document d;
    d.body.clear();
    for (auto t : c.paras) d.body.push_back(para(t));
    Session s = session_of(std::move(d));
    s.clipboard_text = "c1\r\nc2\nc3";
    const std::string before = doc::write_document_file(s.doc);
    EXPECT_EQ(result_of(s, "edit.replaceAll", c.params), c.result) << c.params;
    EXPECT_EQ(body_text(s), c.text) << c.params;
    const uint64_t n = js(c.result).get("replaced")->u64_value();
    EXPECT_EQ(s.message, "All done. We made " + std::to_string(n) + " replacements.");
    if (body_text(s) != std::string(c.text) || std::string(c.result).find("\"replaced\":0}") != std::string::npos) continue;
    EXPECT_EQ(run(s, "edit.undo"), "");
    EXPECT_EQ(doc::write_document_file(s.doc), before) << "undo gives the document back: " << c.params;
  }
}

TEST(Replace, AllWithTrackedChangesRecordsAndUndoes) {
  Session s = session_of(paras({"a cat, a cat"}));
  s.doc.settings.track_changes = true;
  const std::string before = doc::write_document_file(s.doc);
  EXPECT_EQ(result_of(s, "edit.replaceAll", R"({"text": "cat", "with": "dog"})"), R"({"replaced":2})");
  EXPECT_EQ(body_text(s), "a dogcat, a dogcat");
  EXPECT_EQ(hits(s, R"({"text": "cat"})"), "") << "deleted text is not found again";
  EXPECT_EQ(show(s.sel), "0:5") << "the caret after the first replacement";
  EXPECT_EQ(run(s, "edit.undo"), "");
  EXPECT_EQ(doc::write_document_file(s.doc), before);
}

TEST(Replace, AllKeepsTheFirstCharactersFormatting) {
  doc::Document d = paras({"ab"});
  doc::Paragraph& p = *MUST(d.para_mut(doc::StoryRef::body(), doc::Path{0}));
  doc::CharProps bold;
  bold.bold = true;
  p.runs = {doc::Run{1, bold}, doc::Run{1, {}}};
  Session s = session_of(std::move(d));
  EXPECT_EQ(result_of(s, "edit.replaceAll", R"({"text": "ab", "with": "xyz"})"), R"({"replaced":1})");
  const doc::Paragraph* after = s.doc.para(doc::StoryRef::body(), doc::Path{0});
  ASSERT_EQ(after->text, "xyz");
  EXPECT_EQ(after->props_at(3).bold, std::optional<bool>(true));
}

// Replace All makes the replacements of a paragraph in one pass where it
// can; the document must come out exactly as replacing one match at a
// time (last to first: the range deleted, the text inserted with the
// first matched character's formatting) leaves it.
doc::Document one_by_one(Session& s) {
  auto found = cmd::edit::search_full(s, doc::StoryRef::body(), true);
  EXPECT_TRUE(found);
  doc::Document d = s.doc;
  for (auto it = found->rbegin(); it != found->rend(); ++it) {
    const doc::Paragraph* para = d.para(it->start.story, it->start.path);
    doc::CharProps props = para->mark;
    for (const doc::RunRange& run : para->run_ranges())
      if (run.range.end > it->start.off) {
        props = *run.props;
        break;
      }
    doc::Pos pos = MUST(d.delete_range(it->start, it->end));
    const std::string& text = *it->replacement;
    size_t from = 0;
    for (size_t cut = text.find('\r'); ; cut = text.find('\r', from)) {
      const std::string piece = text.substr(from, cut == std::string::npos ? cut : cut - from);
      if (!piece.empty()) pos = MUST(d.insert_text(pos, piece, props));
      if (cut == std::string::npos) break;
      pos = MUST(d.split_paragraph(pos));
      from = cut + 1;
    }
  }
  d.ensure_nonempty();
  return d;
}

TEST(Replace, AllInOnePassEqualsOneAtATime) {
  doc::CharProps bold;
  bold.bold = true;
  doc::CharProps italic;
  italic.italic = true;
  // "the cat sat on the mat": "the " bold, "cat " plain, "sat on " bold,
  // "the mat" plain; the mark italic.
  auto formatted = [&](std::string_view text, std::vector<doc::Run> runs) {
    Arc<doc::Block> block = para(text);
    doc::Paragraph& p = *block.make_mut().para();
    p.runs = std::move(runs);
    p.mark = italic;
    return block;
  };
  auto with_object = [&](std::string_view text) {
    Arc<doc::Block> block = formatted(text, {doc::Run{text.size(), bold}});
    doc::Paragraph& p = *block.make_mut().para();
    MUST(p.insert_object(3, doc::InlineObject(doc::obj::BookmarkStart{"here"}), bold));
    return block;
  };
  struct Case {
    std::vector<Arc<doc::Block>> blocks;
    const char* params;
  };
  const Case cases[] = {
      // Several matches, formatting changing inside and between them.
      {{formatted("the cat sat on the mat", {doc::Run{4, bold}, doc::Run{4, {}}, doc::Run{7, bold}, doc::Run{7, {}}})},
       R"({"text": "at", "with": "OG"})"},
      {{formatted("the cat sat on the mat", {doc::Run{4, bold}, doc::Run{4, {}}, doc::Run{7, bold}, doc::Run{7, {}}})},
       R"({"text": "t ", "with": ""})"},
      {{formatted("the cat sat on the mat", {doc::Run{2, {}}, doc::Run{20, bold}})},
       R"({"text": "the", "with": "a longer text"})"},
      // All the text deleted: the mark takes the first run's formatting,
      // with one match or with the last ones emptied first.
      {{formatted("cat", {doc::Run{1, bold}, doc::Run{2, {}}})}, R"({"text": "cat", "with": ""})"},
      {{formatted("catcat", {doc::Run{3, bold}, doc::Run{3, {}}})}, R"({"text": "cat", "with": ""})"},
      {{formatted("catcat", {doc::Run{3, bold}, doc::Run{3, {}}})}, R"({"text": "cat", "with": "x"})"},
      {{formatted("a cat", {doc::Run{5, bold}})}, R"({"text": "a cat", "with": "dog"})"},
      // Runs that are not yet normalized: empty and equal neighbours.
      {{formatted("cat cat", {doc::Run{0, italic}, doc::Run{2, bold}, doc::Run{2, bold}, doc::Run{3, {}}})},
       R"({"text": "cat", "with": "dog"})"},
      // Case folding that changes the length; groups.
      {{formatted("\u212Aa ka KA", {doc::Run{4, bold}, doc::Run{6, {}}})}, R"({"text": "ka", "with": "^&^&"})"},
      {{formatted("sun sea moon", {doc::Run{6, bold}, doc::Run{6, {}}})},
       R"({"text": "<(s*)>", "with": "\\1-\\1", "wildcards": true})"},
      // Made one at a time: a paragraph with an object, a break in the
      // replacement, a match across paragraphs, beside ones made in one pass.
      {{with_object("cat cat"), formatted("cat", {doc::Run{3, bold}})}, R"({"text": "cat", "with": "dog"})"},
      {{formatted("a cat cat", {doc::Run{9, bold}})}, R"({"text": "cat", "with": "x^py"})"},
      {{formatted("one cat", {doc::Run{7, bold}}), formatted("cat two", {doc::Run{7, {}}})},
       R"({"text": "cat^pcat", "with": "-"})"},
      {{formatted("one cat", {doc::Run{7, bold}}), formatted("cat cat cat", {doc::Run{7, {}}, doc::Run{4, bold}})},
       R"({"text": "t^pc", "with": "-"})"},
      // A match ending just after a mark, the next one starting there: the
      // paragraph after the mark takes its matches in one pass.
      {{formatted("cat", {doc::Run{3, bold}}), formatted("t t t", {doc::Run{2, {}}, doc::Run{3, bold}})},
       R"({"text": "t^13{0,1}", "with": "-", "wildcards": true})"},
  };
  for (const Case& c : cases) {
    doc::Document d;
    d.body.clear();
    for (const auto& b : c.blocks) d.body.push_back(b);
    Session s = session_of(std::move(d));
    s.find = {};
    ASSERT_EQ(s.run("edit.advancedFind", js(c.params)).has_value(), true) << c.params;
    const std::string expected = doc::write_document_file(one_by_one(s));
    const std::string before = doc::write_document_file(s.doc);
    ASSERT_TRUE(s.run("edit.replaceAll", js(c.params))) << c.params;
    EXPECT_EQ(doc::write_document_file(s.doc), expected) << c.params;
    EXPECT_NE(doc::write_document_file(s.doc), before) << c.params;
    EXPECT_EQ(run(s, "edit.undo"), "");
    EXPECT_EQ(doc::write_document_file(s.doc), before) << "undo gives the document back: " << c.params;
  }
}

}  // namespace
}  // namespace brivel::engine
