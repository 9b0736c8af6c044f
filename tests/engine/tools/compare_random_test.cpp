// Random pairs of documents compared and resolved: a small document
// (headings, paragraphs, a list, a table, a footnote) and the same
// document after a random sequence of ordinary edits made without
// tracking (typing, deleting inside, across and whole paragraphs, Enter,
// pasting lines, bold, italics, styles, alignment and indents, table rows,
// section breaks). Compared both ways round,
// accepting every change gives the revised document and rejecting every
// change the original, in text, blocks, tables, paragraph styles and list
// levels, with no change left; so does walking the changes with
// "review.nextChange" and resolving each in turn, and resolving after the
// comparison was saved as Word and read back. Over the same document with
// three sections, each with its own margins, the answers give either
// document whole, as the document file holds it: every paragraph with its
// mark, its section break and the section's settings.
//
// The seeds are fixed; BRIVEL_COMPARE_SEEDS=n runs n more, from a seed
// taken from the clock (printed), BRIVEL_COMPARE_SECTIONS=n runs n seeds
// with section breaks among the edits in place of the usual 100, and
// BRIVEL_COMPARE_WHOLE_SECTIONS=n (from BRIVEL_COMPARE_WHOLE_FIRST) n
// pairs with sections compared whole in place of 100. A failing pair is
// shrunk, edit by edit, to the shortest sequence that still fails, and
// printed with its seed.

#include "compare_resolve_support.h"
#include "../review/whole_document.h"
#include "json/reader.h"
#include "support/seeds.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace brivel::engine {
namespace {

using namespace tools_test;

// One command of an edit, kept so that a shrunk sequence replays it.
struct Step {
  std::string id;
  json::Value params;
};

struct Edit {
  std::vector<Step> steps;
  std::string describe() const {
    std::string out;
    for (const Step& s : steps) out += (out.empty() ? "" : " ; ") + s.id + "=" + s.params.to_compact();
    return out;
  }
};

// Runs the steps of an edit until one fails (an edit whose place is gone
// after shrinking does nothing, or less).
void apply(Session& s, const Edit& edit) {
  for (const Step& step : edit.steps) {
    if (!s.run(step.id, step.params)) return;
  }
}

json::Value at(const doc::Pos& pos) { return json::Value::object({{"pos", doc::pos_to_value(pos)}}); }
json::Value range(const doc::Pos& a, const doc::Pos& b) {
  return json::Value::object({{"anchor", doc::pos_to_value(a)}, {"focus", doc::pos_to_value(b)}});
}

// The small document every pair starts from.
doc::Document fixture() {
  Session s = real_session({"Title of the piece", "An opening paragraph with several words in it.",
                            "First section", "Body of the first section goes here.", "Alpha item",
                            "Beta item", "Gamma item", "Second section",
                            "A paragraph with a note after this word", "End."});
  const auto style = [&](uint32_t block, std::string_view name) {
    s.sel = Selection::caret(doc::Pos::body(block, 0));
    run_ok(s, "para.style", json::Value::object({{"style", json::Value(name)}}).to_compact());
  };
  style(0, "Heading1");
  style(2, "Heading2");
  style(7, "Heading2");
  s.sel = Selection{doc::Pos::body(4, 0), doc::Pos::body(6, 2)};
  run_ok(s, "para.bullets");
  s.sel = Selection::caret(doc::Pos::body(5, 0));
  run_ok(s, "para.demote");
  s.sel = Selection::caret(doc::Pos::body(8, s.doc.body[8]->para()->text.size()));
  run_ok(s, "references.footnote");
  s.sel = Selection::caret(doc::Pos::body(7, 0));
  run_ok(s, "insert.table", R"({"rows":2,"cols":2})");
  const std::vector<doc::Path> cells = s.doc.para_paths(doc::StoryRef::body());
  const char* texts[] = {"a1", "b1", "a2", "b2"};
  size_t k = 0;
  for (const doc::Path& path : cells) {
    if (path.size() < 4 || k == 4) continue;
    s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), path, 0});
    run_ok(s, "text.insert", json::Value::object({{"text", json::Value(texts[k++])}}).to_compact());
  }
  return s.doc;
}

class Generator {
 public:
  Generator(uint64_t seed, bool sections) : m_rng(seed), m_sections(sections) {}

  size_t below(size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }

  // A random edit of the document as it now is.
  Edit edit(const doc::Document& d) {
    const std::vector<doc::Path> paths = d.para_paths(doc::StoryRef::body());
    std::vector<doc::Path> top;
    std::vector<doc::Path> cells;
    for (const doc::Path& p : paths) (p.size() == 1 ? top : cells).push_back(p);
    const doc::Path& any = paths[below(paths.size())];
    const auto pos_in = [&](const doc::Path& path) { return doc::Pos{doc::StoryRef::body(), path, offset(d, path)}; };
    const auto words = [&] {
      static const char* const WORDS[] = {"new ", "word", "X", "more text ", " and", "Zed. "};
      return json::Value::object({{"text", json::Value(WORDS[below(6)])}});
    };
    Edit e;
    switch (below(m_sections ? 14 : 13)) {
      case 0:  // typing
        e.steps = {{"caret.set", at(pos_in(any))}, {"text.insert", words()}};
        break;
      case 1: {  // deleting inside a paragraph
        doc::Pos a = pos_in(any);
        doc::Pos b = pos_in(any);
        e.steps = {{"select.range", range(a, b)}, {"text.delete", json::Value::object()}};
        break;
      }
      case 2: {  // deleting across paragraphs
        const size_t i = below(top.size());
        const size_t j = std::min(top.size() - 1, i + 1 + below(2));
        e.steps = {{"select.range", range(pos_in(top[i]), pos_in(top[j]))}, {"text.delete", json::Value::object()}};
        break;
      }
      case 3: {  // deleting whole paragraphs
        const size_t i = below(top.size());
        const uint32_t first = top[i].last();
        const doc::Pos end = first + 1 < d.body.size() ? doc::Pos::body(first + 1, 0)
                                                       : doc::Pos::body(first, d.body[first]->para()->text.size());
        e.steps = {{"select.range", range(doc::Pos::body(first, 0), end)}, {"text.delete", json::Value::object()}};
        break;
      }
      case 4:  // Enter
        e.steps = {{"caret.set", at(pos_in(any))}, {"text.newParagraph", json::Value::object()}};
        break;
      case 5: {  // pasting lines copied from elsewhere
        const size_t i = below(top.size());
        const size_t j = std::min(top.size() - 1, i + below(2));
        e.steps = {{"select.range", range(pos_in(top[i]), pos_in(top[j]))},
                   {"edit.copy", json::Value::object()},
                   {"caret.set", at(pos_in(paths[below(paths.size())]))},
                   {"edit.paste", json::Value::object()}};
        break;
      }
      case 6:  // pasting lines of text
        e.steps = {{"caret.set", at(pos_in(any))},
                   {"edit.paste", json::Value::object({{"text", json::Value("Pasted one\nPasted two")}})}};
        break;
      case 7:  // bold
        e.steps = {{"select.range", range(pos_in(any), pos_in(any))}, {"format.bold", json::Value::object()}};
        break;
      case 8: {  // a paragraph style
        static const char* const STYLES[] = {"Heading1", "Heading2", "Heading3", "Normal", "Quote", "ListBullet"};
        e.steps = {{"caret.set", at(pos_in(top[below(top.size())]))},
                   {"para.style", json::Value::object({{"style", json::Value(STYLES[below(6)])}})}};
        break;
      }
      case 9: {  // table rows
        if (cells.empty()) return edit_typing(d, any);
        static const char* const ROWS[] = {"table.insertRowBelow", "table.insertRowAbove", "table.deleteRow"};
        e.steps = {{"caret.set", at(pos_in(cells[below(cells.size())]))},
                   {ROWS[below(3)], json::Value::object()}};
        break;
      }
      case 11:  // italics
        e.steps = {{"select.range", range(pos_in(any), pos_in(any))}, {"format.italic", json::Value::object()}};
        break;
      case 12: {  // alignment and indents
        static const char* const ALIGN[] = {"para.alignCenter", "para.alignRight", "para.indent"};
        e.steps = {{"caret.set", at(pos_in(top[below(top.size())]))}, {ALIGN[below(3)], json::Value::object()}};
        break;
      }
      case 13: {  // a section break
        static const char* const KINDS[] = {"continuous", "nextPage"};
        e.steps = {{"caret.set", at(pos_in(top[below(top.size())]))},
                   {"layout.break", json::Value::object({{"kind", json::Value(KINDS[below(2)])}})}};
        break;
      }
      default:  // a list level
        e.steps = {{"caret.set", at(pos_in(any))}, {below(2) ? "para.demote" : "para.promote", json::Value::object()}};
        break;
    }
    return e;
  }

 private:
  Edit edit_typing(const doc::Document& d, const doc::Path& path) {
    return Edit{{{"caret.set", at(doc::Pos{doc::StoryRef::body(), path, offset(d, path)})},
                 {"text.insert", json::Value::object({{"text", json::Value("typed")}})}}};
  }

  // A character boundary of the paragraph, its ends more often than not.
  uint64_t offset(const doc::Document& d, const doc::Path& path) {
    const doc::Paragraph* p = d.para(doc::StoryRef::body(), path);
    if (!p || p->text.empty()) return 0;
    const size_t n = p->text.size();
    const size_t pick = below(4);
    if (pick == 0) return 0;
    if (pick == 1) return n;
    uint64_t off = below(n + 1);
    while (off > 0 && !p->is_boundary(off)) --off;
    return off;
  }

  std::mt19937_64 m_rng;
  bool m_sections;
};

// What went wrong with one pair, or nothing.
std::string failure(const doc::Document& original, const std::vector<Edit>& edits, const std::string& dir) {
  Session s = real_session({"x"});
  s.doc = original;
  s.clamp_selection();
  for (const Edit& e : edits) apply(s, e);
  const doc::Document& revised = s.doc;
  const doc::Document* sides[2] = {&original, &revised};
  for (const bool forwards : {true, false}) {
    const doc::Document& from = *sides[forwards ? 0 : 1];
    const doc::Document& to = *sides[forwards ? 1 : 0];
    const std::string way = forwards ? "original -> revised" : "revised -> original";
    const Session cmp = compared_docs(from, to, dir);
    const doc::Document word = through_word(cmp.doc);
    for (const bool accept : {true, false}) {
      const doc::Document& want = accept ? to : from;
      const std::string what = way + (accept ? ", accepted" : ", rejected");
      std::string left;
      const std::string got = shape_of(resolved_all(cmp.doc, accept, &left));
      if (got != shape_of(want)) {
        return what + ":\n  got  " + got + "\n  want " + shape_of(want) + "\n  compared " + marked_shape(cmp.doc.body);
      }
      if (left != "[]") return what + ": changes left " + left;
      if (std::string more = unlike(resolved_all(cmp.doc, accept), want); !more.empty()) {
        return what + ": " + more + "\n  compared " + marked_shape(cmp.doc.body);
      }
      bool stuck = false;
      const std::string walked = shape_of(resolved_walking(cmp.doc, accept, stuck));
      if (stuck) return what + " walking: the walk did not end";
      if (walked != got) return what + " walking:\n  got  " + walked + "\n  all  " + got;
      const std::string reread = shape_of(resolved_all(word, accept, &left));
      const std::string want_word = shape_of(through_word(want));
      if (reread != want_word) return what + " after Word:\n  got  " + reread + "\n  want " + want_word;
      if (left != "[]") return what + " after Word: changes left " + left;
    }
  }
  return {};
}

// The seed's edit sequence: 1 to 8 edits.
std::vector<Edit> edits_of(const doc::Document& original, uint64_t seed, bool sections) {
  Generator gen(seed, sections);
  Session s = real_session({"x"});
  s.doc = original;
  s.clamp_selection();
  std::vector<Edit> out;
  const size_t n = 1 + gen.below(8);
  for (size_t k = 0; k < n; ++k) {
    out.push_back(gen.edit(s.doc));
    apply(s, out.back());
  }
  return out;
}

// Drops edits one at a time while the pair still fails.
std::vector<Edit> shrunk(const doc::Document& original, std::vector<Edit> edits, const std::string& dir) {
  for (bool dropped = true; dropped;) {
    dropped = false;
    for (size_t k = 0; k < edits.size(); ++k) {
      std::vector<Edit> fewer = edits;
      fewer.erase(fewer.begin() + static_cast<ptrdiff_t>(k));
      if (!failure(original, fewer, dir).empty()) {
        edits = std::move(fewer);
        dropped = true;
        break;
      }
    }
  }
  return edits;
}

void check_seeds(uint64_t first, size_t count, bool sections = false) {
  const doc::Document original = fixture();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  size_t failed = 0;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    const std::vector<Edit> edits = edits_of(original, seed, sections);
    if (failure(original, edits, dir.path()).empty()) continue;
    const std::vector<Edit> smallest = shrunk(original, edits, dir.path());
    std::string steps;
    for (const Edit& e : smallest) steps += "\n    " + e.describe();
    ADD_FAILURE() << "seed " << seed << ": " << failure(original, smallest, dir.path()) << "\n  edits:" << steps;
    if (++failed == 5) return;
  }
}

// The small document with three sections: a next-page break after the
// opening paragraph and a continuous one after the list, each with its
// own margins, so that a break that moves or is left behind shows.
doc::Document sections_fixture() {
  Session s = real_session({"x"});
  s.doc = fixture();
  s.clamp_selection();
  s.sel = Selection::caret(doc::Pos::body(1, s.doc.body[1]->para()->text.size()));
  run_ok(s, "layout.break", R"({"kind":"nextPage"})");
  s.sel = Selection::caret(doc::Pos::body(1, 0));
  run_ok(s, "layout.margins", R"({"preset":"narrow"})");
  // The list's last item, now a block further on.
  s.sel = Selection::caret(doc::Pos::body(7, s.doc.body[7]->para()->text.size()));
  run_ok(s, "layout.break", R"({"kind":"continuous"})");
  s.sel = Selection::caret(doc::Pos::body(7, 0));
  run_ok(s, "layout.margins", R"({"preset":"wide"})");
  return s.doc;
}

// What is wrong with one pair compared whole, as the document file holds
// it: accepting every change gives the revised document and rejecting
// every change the original, every paragraph with its section break and
// the section's settings. The styles and lists are left out: the
// revised document's come along where the original lacks them, and no
// answer takes a definition back.
// Whether the answers are also checked after saving as Word: the document
// file the revised document is read from holds no picture bytes, so a
// picture it adds cannot be saved.
enum class Word : uint8_t { Checked, Skipped };

// The pair compared whole: what differs, or nothing.
std::string pair_failure(const doc::Document& original, const doc::Document& revised, const std::string& dir,
                         Word word_check = Word::Checked) {
  static constexpr std::string_view LEFT_OUT[] = {"styles", "numbering"};
  const Session cmp = compared_docs(original, revised, dir);
  for (const bool accept : {true, false}) {
    const doc::Document& want = accept ? revised : original;
    const std::string d = answers::whole_difference(resolved_all(cmp.doc, accept), want, LEFT_OUT);
    if (!d.empty()) {
      return std::string(accept ? "accepted" : "rejected") + " differs at " + d + "\n  compared " +
             marked_shape(cmp.doc.body) + "\n  revised " + marked_shape(revised.body) + "\n  got " +
             marked_shape(resolved_all(cmp.doc, accept).body);
    }
  }
  if (word_check == Word::Skipped) return {};
  // Saved as Word and read back, the answers give either document as both
  // read back from Word (which keeps no note that nothing refers to).
  const doc::Document word = through_word(cmp.doc);
  for (const bool accept : {true, false}) {
    const doc::Document want = through_word(accept ? revised : original);
    const std::string d = answers::whole_difference(through_word(resolved_all(word, accept)), want, LEFT_OUT);
    if (!d.empty()) {
      return std::string(accept ? "accepted" : "rejected") + " after Word differs at " + d + "\n  compared " +
             marked_shape(word.body) + "\n  got " + marked_shape(resolved_all(word, accept).body);
    }
  }
  return {};
}

std::string whole_failure(const doc::Document& original, const std::vector<Edit>& edits, const std::string& dir) {
  Session s = real_session({"x"});
  s.doc = original;
  s.clamp_selection();
  for (const Edit& e : edits) apply(s, e);
  return pair_failure(original, s.doc, dir);
}

// Section settings the revised document changed where both keep the
// break, or in the last section, are tracked: rejecting gives them back.
TEST(CompareRandom, ChangedSectionSettingsAreTracked) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> steps;
  };
  const Case cases[] = {
      {"a continuous break inside a section: the section after it starts on the same page",
       {{"caret.set", R"({"pos":{"off":9,"path":[6],"story":"body"}})"}, {"layout.break", R"({"kind":"continuous"})"}}},
      {"a next-page break in the last section", 
       {{"caret.set", R"({"pos":{"off":0,"path":[9],"story":"body"}})"}, {"layout.break", R"({"kind":"nextPage"})"}}},
      {"the margins of the last section",
       {{"caret.set", R"({"pos":{"off":0,"path":[12],"story":"body"}})"}, {"layout.margins", R"({"preset":"narrow"})"}}},
      {"the margins of the first section",
       {{"caret.set", R"({"pos":{"off":0,"path":[0],"story":"body"}})"}, {"layout.margins", R"({"preset":"wide"})"}}},
  };
  const doc::Document original = sections_fixture();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const Case& c : cases) {
    Edit e;
    for (const auto& [id, params] : c.steps) e.steps.push_back(Step{id, MUST(json::parse(params))});
    EXPECT_EQ(whole_failure(original, {e}, dir.path()), "") << c.what;
  }
}

// Pairs that once failed compared whole, shrunk: the blocks right after a
// section break deleted, a table among them (the break's own mark stays);
// a paragraph that ends a section split before a table; an empty
// paragraph whose mark's look changed before paragraphs replaced whole.
TEST(CompareRandom, SectionBreaksAndMarksNextToReplacedBlocks) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::pair<const char*, const char*>>> edits;
  };
  const Case cases[] = {
      {"the empty paragraph and the table after a section break",
       {{{"select.range", R"({"anchor":{"off":0,"path":[8],"story":"body"},"focus":{"off":0,"path":[10],"story":"body"}})"},
         {"text.delete", "{}"}}}},
      {"the table and the heading after it, the empty paragraph before them left",
       {{{"select.range", R"({"anchor":{"off":0,"path":[9],"story":"body"},"focus":{"off":0,"path":[11],"story":"body"}})"},
         {"text.delete", "{}"}}}},
      {"the blocks after a section break deleted twice over",
       {{{"select.range", R"({"anchor":{"off":0,"path":[8],"story":"body"},"focus":{"off":36,"path":[11],"story":"body"}})"},
         {"text.delete", "{}"}},
        {{"select.range", R"({"anchor":{"off":0,"path":[8],"story":"body"},"focus":{"off":0,"path":[9],"story":"body"}})"},
         {"text.delete", "{}"}}}},
      {"the paragraph ending a section split before the table",
       {{{"select.range", R"({"anchor":{"off":0,"path":[8],"story":"body"},"focus":{"off":0,"path":[9],"story":"body"}})"},
         {"text.delete", "{}"}},
        {{"caret.set", R"({"pos":{"off":8,"path":[7],"story":"body"}})"}, {"text.newParagraph", "{}"}}}},
      {"an empty paragraph's mark in italics, the heading after it replaced",
       {{{"caret.set", R"({"pos":{"off":12,"path":[3],"story":"body"}})"},
         {"edit.paste", R"({"text":"Pasted one\nPasted two"})"}},
        {{"select.range", R"({"anchor":{"off":0,"path":[2],"story":"body"},"focus":{"off":0,"path":[2],"story":"body"}})"},
         {"format.italic", "{}"}}}},
      {"a bold mark kept by the end of a paragraph whose start went with the paragraphs before it",
       {{{"select.range", R"({"anchor":{"off":36,"path":[4],"story":"body"},"focus":{"off":0,"path":[4],"story":"body"}})"},
         {"format.bold", "{}"}},
        {{"select.range", R"({"anchor":{"off":0,"path":[2],"story":"body"},"focus":{"off":26,"path":[4],"story":"body"}})"},
         {"text.delete", "{}"}},
        {{"caret.set", R"({"pos":{"off":0,"path":[2],"story":"body"}})"}, {"text.newParagraph", "{}"}}}},
      // Without its reference the paragraph reads as before: it is no
      // paragraph kept, or rejecting would leave the note unreferenced.
      {"a paragraph split right before its note's reference",
       {{{"caret.set", R"({"pos":{"off":39,"path":[11],"story":"body"}})"}, {"text.newParagraph", "{}"}}}},
      {"the note's own text changed",
       {{{"caret.set", R"({"pos":{"off":3,"path":[0],"story":{"part":1}}})"}, {"text.insert", R"({"text":"Changed"})"}}}},
      {"the note's own text made bold",
       {{{"select.range", R"({"anchor":{"off":0,"path":[0],"story":{"part":1}},"focus":{"off":6,"path":[0],"story":{"part":1}}})"},
         {"format.bold", "{}"}}}},
      // The copy comes first and takes the original's note; the note the
      // comparison adds for the other reference marks itself, not that one.
      {"a paragraph with a note copied in before its reference",
       {{{"select.range", R"({"anchor":{"off":0,"path":[11],"story":"body"},"focus":{"off":4,"path":[12],"story":"body"}})"},
         {"edit.copy", "{}"},
         {"caret.set", R"({"pos":{"off":36,"path":[11],"story":"body"}})"},
         {"edit.paste", "{}"}}}},
      {"Enter just before a note reference that ends its paragraph",
       {{{"caret.set", R"({"pos":{"off":39,"path":[11],"story":"body"}})"}, {"text.newParagraph", "{}"}}}},
      // The empty paragraph before the table goes, and the section break
      // before it moves down past a new empty list item: kept, that item
      // would stand between the break deleted and the break inserted.
      {"the empty paragraph before the table deleted, Enter after the list item before the section break",
       {{{"select.range", R"({"anchor":{"off":0,"path":[8],"story":"body"},"focus":{"off":0,"path":[9],"story":"body"}})"},
         {"text.delete", "{}"}},
        {{"caret.set", R"({"pos":{"off":9,"path":[6],"story":"body"}})"}, {"text.newParagraph", "{}"}}}},
      // The last paragraph left is an empty one with a bold mark, all after
      // it deleted: the last break of the body ends it once accepted.
      {"the blocks after an empty paragraph deleted, its mark made bold",
       {{{"select.range", R"({"anchor":{"off":2,"path":[5],"story":"body"},"focus":{"off":0,"path":[7],"story":"body"}})"},
         {"text.delete", "{}"}},
        {{"select.range", R"({"anchor":{"off":0,"path":[10],"story":"body"},"focus":{"off":4,"path":[10],"story":"body"}})"},
         {"text.delete", "{}"}},
        {{"select.range", R"({"anchor":{"off":0,"path":[10],"story":"body"},"focus":{"off":0,"path":[10],"story":"body"}})"},
         {"format.bold", "{}"}},
        {{"select.range", R"({"anchor":{"off":0,"path":[9],"story":"body"},"focus":{"off":0,"path":[10],"story":"body"}})"},
         {"text.delete", "{}"}},
        {{"select.range", R"({"anchor":{"off":0,"path":[6],"story":"body"},"focus":{"off":10,"path":[8],"story":"body"}})"},
         {"text.delete", "{}"}}}},
      // After the table every block to the end of the body is replaced:
      // the break that ends the new section's paragraph on the accepted
      // side is another paragraph's, and carries the section break.
      {"a heading after the table split by a section break, the paragraphs after it joined",
       {{{"caret.set", R"({"pos":{"off":8,"path":[10],"story":"body"}})"}, {"layout.break", R"({"kind":"nextPage"})"}},
        {{"select.range", R"({"anchor":{"off":42,"path":[12],"story":"body"},"focus":{"off":3,"path":[13],"story":"body"}})"},
         {"text.delete", "{}"}}}},
  };
  const doc::Document original = sections_fixture();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const Case& c : cases) {
    std::vector<Edit> edits;
    for (const auto& steps : c.edits) {
      Edit& e = edits.emplace_back();
      for (const auto& [id, params] : steps) e.steps.push_back(Step{id, MUST(json::parse(params))});
    }
    EXPECT_EQ(whole_failure(original, edits, dir.path()), "") << c.what;
  }
}

// Paragraphs of the same text whose objects differ (a note reference, a
// picture, a text box, a field and its result as plain text) are not the same
// paragraph: compared either way round, the object is a tracked change,
// and accepting gives the revised document, rejecting the original, whole.
TEST(CompareRandom, ParagraphsWhoseObjectsDifferResolveWhole) {
  // A 1 × 1 PNG.
  static constexpr std::string_view PNG =
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
  const std::string picture = R"({"data":")" + std::string(PNG) + R"("})";
  struct Case {
    const char* what;
    // Made on both documents, then on the second only.
    std::vector<std::pair<std::string, std::string>> both;
    std::vector<std::pair<std::string, std::string>> second;
    Word word = Word::Checked;
  };
  const Case cases[] = {
      {"a note reference at the end of its paragraph",
       {},
       {{"select.range", R"({"anchor":{"off":39,"path":[11],"story":"body"},"focus":{"off":42,"path":[11],"story":"body"}})"},
        {"text.delete", "{}"}}},
      {"a note reference in the middle of its paragraph",
       {{"caret.set", R"({"pos":{"off":39,"path":[11],"story":"body"}})"}, {"text.insert", R"({"text":" and more"})"}},
       {{"select.range", R"({"anchor":{"off":39,"path":[11],"story":"body"},"focus":{"off":42,"path":[11],"story":"body"}})"},
        {"text.delete", "{}"}}},
      {"an inline picture at the end of a paragraph",
       {},
       {{"caret.set", R"({"pos":{"off":4,"path":[12],"story":"body"}})"}, {"insert.picture", picture}},
       Word::Skipped},
      {"an inline picture in an otherwise empty paragraph",
       {},
       {{"caret.set", R"({"pos":{"off":0,"path":[2],"story":"body"}})"}, {"insert.picture", picture}},
       Word::Skipped},
      // A text box is a story of the revised document: it comes along
      // with its shape, and a box whose text changed is another shape.
      {"a text box at the end of a paragraph",
       {},
       {{"caret.set", R"({"pos":{"off":4,"path":[12],"story":"body"}})"}, {"insert.textBox", R"({"text":"boxed"})"}}},
      {"a text box in the note",
       {},
       {{"caret.set", R"({"pos":{"off":3,"path":[0],"story":{"part":1}}})"}, {"insert.textBox", R"({"text":"boxed"})"}}},
      {"a text box whose text changed",
       {{"caret.set", R"({"pos":{"off":4,"path":[12],"story":"body"}})"}, {"insert.textBox", R"({"text":"boxed"})"}},
       {{"caret.set", R"({"pos":{"off":0,"path":[0],"story":{"part":2}}})"}, {"text.insert", R"({"text":"re"})"}}},
      {"a field turned into its result as plain text",
       {{"caret.set", R"({"pos":{"off":4,"path":[12],"story":"body"}})"},
        {"insert.field", R"({"instr":"PAGE","result":"1"})"}},
       {{"select.range", R"({"anchor":{"off":0,"path":[12],"story":"body"},"focus":{"off":7,"path":[12],"story":"body"}})"},
        {"fields.unlink", "{}"}}},
  };
  const auto run_all = [](Session& s, const std::vector<std::pair<std::string, std::string>>& steps,
                          const char* what) {
    for (const auto& [id, params] : steps) {
      ASSERT_TRUE(s.run(id, MUST(json::parse(params)))) << what << ": " << id;
    }
  };
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const Case& c : cases) {
    Session s = real_session({"x"});
    s.doc = sections_fixture();
    s.clamp_selection();
    run_all(s, c.both, c.what);
    const doc::Document first = s.doc;
    run_all(s, c.second, c.what);
    const doc::Document second = s.doc;
    EXPECT_EQ(pair_failure(first, second, dir.path(), c.word), "") << c.what << ", made in the revised";
    EXPECT_EQ(pair_failure(second, first, dir.path(), c.word), "") << c.what << ", undone in the revised";
  }
}

// A shape showing the text box `story`.
doc::InlineObject box_shape(uint32_t story) {
  doc::InlineObject::Shape shape;
  shape.kind = doc::ShapeKind::TextBox;
  shape.w = 100;
  shape.h = 50;
  shape.story = story;
  return doc::InlineObject(std::move(shape));
}

// The document with `depth` text boxes at the end of its last paragraph,
// each inside the one before: box k holds "level k " and the shape of box
// k + 1.
doc::Document with_nested_boxes(doc::Document d, size_t depth) {
  std::optional<uint32_t> inner;
  for (size_t k = depth; k-- > 0;) {
    doc::Paragraph para = doc::Paragraph::with_text("level " + std::to_string(k) + " ", {});
    if (inner) MUST(para.insert_object(para.text.size(), box_shape(*inner), {}));
    doc::BlockList blocks;
    blocks.push_back(doc::para_block(std::move(para)));
    inner = MUST(d.add_part(doc::PartKind::TextBox, std::move(blocks)));
  }
  doc::Paragraph& last = *d.body[d.body.size() - 1].make_mut().para();
  MUST(last.insert_object(last.text.size(), box_shape(*inner), {}));
  return d;
}

// Text boxes inside text boxes come along with the shape that shows the
// outer one, inner ones first; the same boxes on both sides are the same
// stories. Past eight levels the boxes left out are said.
TEST(CompareRandom, BoxesInsideBoxesComeAlong) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const doc::Document plain = sections_fixture();
  const doc::Document boxed = with_nested_boxes(plain, 3);
  EXPECT_EQ(pair_failure(plain, boxed, dir.path()), "") << "boxes added";
  EXPECT_EQ(pair_failure(boxed, plain, dir.path()), "") << "boxes taken away";
  const auto boxes = [](const doc::Document& d) {
    size_t n = 0;
    for (const auto& [id, part] : d.parts) n += part.kind == doc::PartKind::TextBox;
    return n;
  };
  const std::string path = dir.path() + "/boxed.json";
  ASSERT_TRUE(io::save_path(path, boxed));
  {
    Session s = real_session({"x"});
    s.doc = boxed;
    s.clamp_selection();
    const json::Value r = MUST(s.run("review.compare", json::Value::object({{"path", json::Value(path)}})));
    EXPECT_EQ(r.get("changes")->u64_value(), 0u) << "the same boxes";
    EXPECT_EQ(boxes(s.doc), 3u) << "the same boxes";
  }
  const std::string deep = dir.path() + "/deep.json";
  ASSERT_TRUE(io::save_path(deep, with_nested_boxes(plain, 9)));
  Session s = real_session({"x"});
  s.doc = plain;
  s.clamp_selection();
  const json::Value r = MUST(s.run("review.compare", json::Value::object({{"path", json::Value(deep)}})));
  ASSERT_TRUE(r.get("warnings")) << r.to_compact();
  EXPECT_EQ(r.get("warnings")->to_compact(),
            R"(["1 text box of the revised document nested too deep or past the most taken over was left out"])");
  EXPECT_EQ(boxes(s.doc), 8u);
}

// Pairs over the document with sections, section breaks among the edits,
// compared whole: 100 seeds, or BRIVEL_COMPARE_WHOLE_SECTIONS=n from
// BRIVEL_COMPARE_WHOLE_FIRST.
TEST(CompareRandom, PairsWithSectionsResolveWhole) {
  const doc::Document original = sections_fixture();
  size_t sections = 0;
  for (const Arc<doc::Block>& b : original.body) sections += b->para() && b->para()->section;
  ASSERT_EQ(sections, 2u);
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const size_t count = static_cast<size_t>(::brivel::test::env_number("BRIVEL_COMPARE_WHOLE_SECTIONS", 100));
  const uint64_t first = ::brivel::test::env_number("BRIVEL_COMPARE_WHOLE_FIRST", 1);
  size_t failed = 0;
  for (uint64_t seed = first; seed < first + count; ++seed) {
    std::vector<Edit> edits = edits_of(original, seed, true);
    if (whole_failure(original, edits, dir.path()).empty()) continue;
    for (bool dropped = true; dropped;) {
      dropped = false;
      for (size_t k = 0; k < edits.size() && edits.size() > 1; ++k) {
        std::vector<Edit> fewer = edits;
        fewer.erase(fewer.begin() + static_cast<ptrdiff_t>(k));
        if (!whole_failure(original, fewer, dir.path()).empty()) {
          edits = std::move(fewer);
          dropped = true;
          break;
        }
      }
    }
    std::string steps;
    for (const Edit& e : edits) steps += "\n    " + e.describe();
    ++failed;
    if (failed <= 5 || ::brivel::test::env_on("BRIVEL_COMPARE_SHOW_ALL")) {
      ADD_FAILURE() << "seed " << seed << ": " << whole_failure(original, edits, dir.path()) << "\n  edits:" << steps;
    }
  }
  EXPECT_EQ(failed, 0u) << failed << " of " << count << " pairs failed";
}

TEST(CompareRandom, FixtureHasWhatTheEditsWorkOn) {
  const doc::Document d = fixture();
  EXPECT_EQ(shape_of(d),
            "Heading1:Title of the piece | Normal:An opening paragraph with several words in it. | "
            "Heading2:First section | Normal:Body of the first section goes here. | ListParagraph#0:Alpha item | "
            "ListParagraph#1:Beta item | ListParagraph#0:Gamma item | [Normal:a1 , Normal:b1 ; Normal:a2 , Normal:b2] | "
            "Heading2:Second section | Normal:A paragraph with a note after this word | Normal:End.");
}

TEST(CompareRandom, PairsResolveToEitherSide) { check_seeds(1, 300); }

// Pairs that once failed, shrunk: a paragraph that ends a section on one
// side only, right before a table that stays or goes, or before the
// paragraphs and the table that go on the other side (with another such
// paragraph among them), or with a run of paragraphs that go on both sides
// before a table or at the end of the body.
TEST(CompareRandom, SectionBreaksOnOneSideNextToTables) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::pair<const char*, const char*>>> edits;
  };
  const Case cases[] = {
      {"a break right before a table that stays",
       {{{"caret.set", R"({"pos":{"off":35,"path":[6],"story":"body"}})"},
         {"layout.break", R"({"kind":"nextPage"})"}},
        {{"select.range", R"({"anchor":{"off":0,"path":[7],"story":"body"},"focus":{"off":0,"path":[8],"story":"body"}})"},
         {"text.delete", "{}"}}}},
      {"a break right before a table that goes",
       {{{"caret.set", R"({"pos":{"off":42,"path":[9],"story":"body"}})"},
         {"layout.break", R"({"kind":"continuous"})"}},
        {{"select.range", R"({"anchor":{"off":5,"path":[6],"story":"body"},"focus":{"off":42,"path":[9],"story":"body"}})"},
         {"text.delete", "{}"}}}},
      {"a break among paragraphs of both sides before a table",
       {{{"select.range", R"({"anchor":{"off":31,"path":[2],"story":"body"},"focus":{"off":0,"path":[4],"story":"body"}})"},
         {"text.delete", "{}"}},
        {{"caret.set", R"({"pos":{"off":7,"path":[4],"story":"body"}})"}, {"layout.break", R"({"kind":"continuous"})"}}}},
      {"a break before paragraphs and a table that go",
       {{{"select.range", R"({"anchor":{"off":2,"path":[5],"story":"body"},"focus":{"off":14,"path":[8],"story":"body"}})"},
         {"text.delete", "{}"}},
        {{"caret.set", R"({"pos":{"off":3,"path":[4],"story":"body"}})"}, {"layout.break", R"({"kind":"nextPage"})"}},
        {{"select.range", R"({"anchor":{"off":0,"path":[5],"story":"body"},"focus":{"off":7,"path":[5],"story":"body"}})"},
         {"text.delete", "{}"}}}},
      {"two breaks, one before paragraphs and a table that go",
       {{{"select.range", R"({"anchor":{"off":0,"path":[5],"story":"body"},"focus":{"off":1,"path":[8],"story":"body"}})"},
         {"text.delete", "{}"}},
        {{"caret.set", R"({"pos":{"off":0,"path":[6],"story":"body"}})"}, {"layout.break", R"({"kind":"nextPage"})"}},
        {{"caret.set", R"({"pos":{"off":0,"path":[5],"story":"body"}})"}, {"layout.break", R"({"kind":"nextPage"})"}},
        {{"select.range", R"({"anchor":{"off":0,"path":[6],"story":"body"},"focus":{"off":0,"path":[7],"story":"body"}})"},
         {"text.delete", "{}"}}}},
      {"a break among paragraphs of both sides at the end of the body",
       {{{"select.range", R"({"anchor":{"off":42,"path":[9],"story":"body"},"focus":{"off":4,"path":[10],"story":"body"}})"},
         {"text.delete", "{}"}},
        {{"caret.set", R"({"pos":{"off":6,"path":[9],"story":"body"}})"}, {"layout.break", R"({"kind":"continuous"})"}}}},
  };
  const doc::Document original = fixture();
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  for (const Case& c : cases) {
    std::vector<Edit> edits;
    for (const auto& steps : c.edits) {
      Edit& e = edits.emplace_back();
      for (const auto& [id, params] : steps) e.steps.push_back(Step{id, MUST(json::parse(params))});
    }
    EXPECT_EQ(failure(original, edits, dir.path()), "") << c.what;
  }
}

// Section breaks among the edits: 100 seeds, or BRIVEL_COMPARE_SECTIONS=n.
TEST(CompareRandom, PairsWithSectionBreaksResolveToEitherSide) {
  check_seeds(1, static_cast<size_t>(::brivel::test::env_number("BRIVEL_COMPARE_SECTIONS", 100)), true);
}

// More pairs on request: BRIVEL_COMPARE_SEEDS=n.
TEST(CompareRandom, MoreSeedsOnRequest) {
  const uint64_t more = ::brivel::test::env_number("BRIVEL_COMPARE_SEEDS", 0);
  if (!more) GTEST_SKIP() << "set BRIVEL_COMPARE_SEEDS=n to compare n more random pairs";
  const auto first = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
  std::printf("first seed %llu\n", static_cast<unsigned long long>(first));
  check_seeds(first, static_cast<size_t>(more));
}

}  // namespace
}  // namespace brivel::engine
