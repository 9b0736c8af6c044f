// A paragraph whose whole text goes by resolving a change, or by deleting
// one's own tracked typing, keeps a paragraph break nobody changed: no
// change is left in the list and no mark carries an insertion, deletion or
// move in the document's JSON form.

#include "review_support.h"

#include "json/reader.h"

#include <functional>

namespace brivel::engine {
namespace {

using namespace review_test;

Session tracked(const std::vector<std::string_view>& texts) {
  Session s = real_session({"x"});
  s.doc.body.clear();
  for (std::string_view text : texts) s.doc.body.push_back(doc::para_block(doc::Paragraph::with_text(text, {})));
  s.user_name = "Ann";
  s.doc.settings.track_changes = true;
  return s;
}

void caret(Session& s, uint32_t block, uint64_t off) { s.sel = Selection::caret(doc::Pos::body(block, off)); }

// The revision keys found on any paragraph's "mark" in the JSON form, as
// "ins", "del" (a move is one of these with a named revision).
void marked_marks(const json::Value& v, std::string& out) {
  if (const json::Object* members = v.as_object()) {
    for (const auto& [key, value] : *members) {
      if (key == "mark") {
        for (const char* k : {"ins", "del"}) {
          if (value.get(k)) out += std::string(k) + " ";
        }
      }
      marked_marks(value, out);
    }
  } else if (const json::Array* items = v.as_array()) {
    for (const json::Value& item : *items) marked_marks(item, out);
  }
}

std::string marks_in_json(const doc::Document& d) {
  const json::Value form = MUST(json::parse(doc::write_document_file(d)));
  std::string out;
  marked_marks(form, out);
  return out;
}

struct Case {
  const char* name;
  std::vector<std::string_view> texts;
  std::function<void(Session&)> edit;
  /// The command run at the caret the edit leaves.
  const char* resolve;
  std::string body;
};

TEST(ReviewEmptiedParagraph, ItsBreakKeepsNoRevisionOfItsText) {
  const auto delete_text = [](Session& s) {
    select(s, 1, 0, 1, 16);  // "Whole para goes."
    ASSERT_TRUE(s.run("text.delete", params("{}")));
    caret(s, 1, 3);
  };
  const auto type_text = [](Session& s) {
    caret(s, 1, 0);
    ASSERT_TRUE(s.run("text.insert", params(R"({"text": "New words here."})")));
    caret(s, 1, 3);
  };
  const auto move_text = [](Session& s) {
    select(s, 1, 0, 1, 16);
    ASSERT_TRUE(s.run("edit.cut", params("{}")));
    caret(s, 2, 0);
    ASSERT_TRUE(s.run("edit.paste", params("{}")));
    caret(s, 1, 0);
  };
  const Case cases[] = {
      {"a deleted text accepted", {"Keep this.", "Whole para goes.", "End."}, delete_text, "review.accept",
       "Keep this.||End."},
      {"a deleted text rejected", {"Keep this.", "Whole para goes.", "End."}, delete_text, "review.reject",
       "Keep this.|Whole para goes.|End."},
      {"an inserted text rejected", {"Keep this.", "", "End."}, type_text, "review.reject", "Keep this.||End."},
      {"an inserted text accepted", {"Keep this.", "", "End."}, type_text, "review.accept",
       "Keep this.|New words here.|End."},
      {"a moved text accepted", {"Keep this.", "Whole para goes.", "End."}, move_text, "review.accept",
       "Keep this.||Whole para goes.End."},
      {"a moved text rejected", {"Keep this.", "Whole para goes.", "End."}, move_text, "review.reject",
       "Keep this.|Whole para goes.|End."},
      {"one's own typing deleted", {"Keep this.", "", "End."},
       [&](Session& s) {
         type_text(s);
         select(s, 1, 0, 1, 15);
         ASSERT_TRUE(s.run("text.delete", params("{}")));
       },
       nullptr, "Keep this.||End."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s = tracked(c.texts);
    c.edit(s);
    if (c.resolve) {
      ASSERT_TRUE(s.run(c.resolve, params("{}")));
    }
    EXPECT_EQ(body_text(s), c.body);
    EXPECT_EQ(outcome(s, "review.changes"), "[]");
    EXPECT_EQ(marks_in_json(s.doc), "");
    // Accepting and rejecting what is left changes nothing more.
    for (const char* all : {"review.acceptAll", "review.rejectAll"}) {
      Session again = tracked({"x"});
      again.doc = s.doc;
      ASSERT_TRUE(again.run(all, params("{}")));
      EXPECT_EQ(body_text(again), c.body) << all;
    }
  }
}


// What fills an empty paragraph under tracking leaves its break as it was,
// so rejecting it gives the break back with the formatting it had; a whole
// text deleted and accepted leaves the break with that text's formatting,
// as the deletion untracked does. Notes go in as objects (resolved piece
// by piece), typed text as plain runs (resolved whole), and either answer
// runs over the whole document or the change at the caret.
TEST(ReviewEmptiedParagraph, ItsMarkIsWhatTheEditUntrackedLeaves) {
  struct Fill {
    const char* name;
    std::vector<std::string> steps;
  };
  const Fill fills[] = {
      {"an endnote", {R"(references.endnote={"text":"End."})"}},
      {"a footnote", {R"(references.footnote={"text":"Foot."})"}},
      {"bold typing", {"format.bold", R"(text.insert={"text":"Bold words"})"}},
      {"a note after typing", {R"(text.insert={"text":"Words "})", R"(references.footnote={"text":"Foot."})"}},
  };
  const auto mark_of = [](const Session& s) {
    const doc::Paragraph* p = s.doc.para(doc::StoryRef::body(), doc::Path{1});
    std::string out = "none";
    if (p) doc::append_debug(out = "", *p->mark);
    return out;
  };
  for (const Fill& fill : fills) {
    for (const char* answer : {"review.rejectAll", "review.reject"}) {
      SCOPED_TRACE(std::string(fill.name) + ", " + answer);
      Session s = tracked({"Keep this.", "", "End."});
      // The break has formatting of its own, which nothing here changes.
      doc::CharProps italic;
      italic.italic = true;
      s.doc.body[1].make_mut().para()->mark = italic;
      const std::string before = mark_of(s);
      caret(s, 1, 0);
      for (const std::string& step : fill.steps) {
        const size_t eq = step.find('=');
        ok(s, step.substr(0, eq), eq == std::string::npos ? "{}" : step.substr(eq + 1));
      }
      caret(s, 1, 0);
      for (int k = 0; k < 5 && outcome(s, "review.changes") != "[]"; ++k) ASSERT_TRUE(s.run(answer, params("{}")));
      EXPECT_EQ(outcome(s, "review.changes"), "[]");
      EXPECT_EQ(body_text(s), "Keep this.||End.");
      EXPECT_EQ(mark_of(s), before);
    }
  }
  // A whole text deleted: accepted, the break takes the text's look, as
  // the same deletion untracked gives it.
  for (const bool tracking : {false, true}) {
    Session s = tracked({"Keep this.", "Whole para goes.", "End."});
    s.doc.settings.track_changes = tracking;
    select(s, 1, 0, 1, 16);
    ok(s, "format.bold");
    ok(s, "text.delete");
    if (tracking) ok(s, "review.acceptAll");
    EXPECT_EQ(body_text(s), "Keep this.||End.");
    EXPECT_NE(mark_of(s).find("bold"), std::string::npos) << (tracking ? "tracked" : "untracked");
  }
}

}  // namespace
}  // namespace brivel::engine
