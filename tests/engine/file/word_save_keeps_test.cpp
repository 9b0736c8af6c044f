// What the user made survives a save as Word and a reopen, and a second
// save and reopen: automatic equation numbers, a text box holding a
// picture, the citation style, a comment on note or comment text, a drop
// cap (also through ODT; RTF says it leaves the drop cap out).

#include "cmd_support.h"
#include "doc/document/document.h"
#include "doc/math/math.h"
#include "doc/text/paragraph.h"
#include "engine/io/io.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using cmd_test::outcome;
using cmd_test::real_session;
using IO = doc::InlineObject;

// A 1 × 1 PNG.
constexpr std::string_view PNG_BASE64 =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";

// The document saved under `name` and opened again.
doc::Document round_trip(const doc::Document& d, std::string_view name, std::vector<std::string>* warnings = nullptr) {
  // The extension in `name` picks the format, and the same name is used for saving and opening, so
  // both halves agree on it. A failure is recorded here and an empty document returned; the caller
  // can then go on, and its own check reports what is missing.
  auto saved = io::save_bytes_with(name, d, std::nullopt, std::nullopt);
  EXPECT_TRUE(saved) << (saved ? "" : saved.error());
  if (!saved) return doc::Document::from_text("");
  // Only the save's warnings are handed out, and they replace what the vector held. They are
  // copied before reopening, so a caller has them even if the open fails.
  if (warnings) *warnings = saved->warnings;
  auto opened = io::open_bytes_with(name, saved->bytes, std::nullopt);
  EXPECT_TRUE(opened) << (opened ? "" : opened.error());
  if (!opened) return doc::Document::from_text("");
  return std::move(opened->doc);
}

// A caret is a selection whose two ends are the same position, so a command run after it inserts
// and replaces nothing.
void caret(Session& s, uint32_t block, uint64_t off) { cmd_test::select(s, block, off, block, off); }

// The equations of the body in reading order.
std::vector<const IO::Equation*> equations(const doc::Document& d) {
  // The pointers lead into `d`: they hold only while that document lives and its body is
  // unchanged. Only top-level paragraphs are walked; a block for which para() is null is passed
  // over along with anything inside it.
  std::vector<const IO::Equation*> out;
  for (const auto& block : d.body)
    if (const doc::Paragraph* p = block->para())
      for (const IO& o : p->objects)
        if (const auto* e = o.as<IO::Equation>()) out.push_back(e);
  return out;
}

// Empty when the equation is one row that ends in its number mark (an
// automatic number); else what it is.
std::string automatic_number(const IO::Equation& e) {
  // An automatic number is a bare `#` closing the row, with nothing behind it. A row whose last
  // run ends in, say, `#(1)` has the number written out as text and is reported as fixed.
  const auto* arr = e.math.nodes.size() == 1 ? e.math.nodes[0].as<doc::mnode::EqArr>() : nullptr;
  // The order of the tests matters: the row count guards rows[0], and the empty test guards back()
  // below.
  if (!arr || arr->rows.size() != 1 || arr->rows[0].empty()) return "not one numbered row: " + e.linear;
  const auto* last = arr->rows[0].back().as<doc::MRun>();
  if (!last || !last->text.ends_with('#')) return "a fixed number: " + e.linear;
  return {};
}

// The story of the first part of the kind, and its first paragraph.
const doc::Paragraph* first_para_of(const doc::Document& d, doc::PartKind kind, uint32_t* id = nullptr) {
  // Without a matching part the result is null and `id` keeps its old value, so callers set it to
  // 0 first. The result can also be null with `id` set, when the part's first block is no
  // paragraph.
  for (const auto& [part_id, part] : d.parts)
    if (part.kind == kind && !part.blocks.empty()) {
      if (id) *id = part_id;
      return part.blocks[0]->para();
    }
  return nullptr;
}

// The comment ids whose start marker stands in the paragraph.
std::vector<uint32_t> comment_starts(const doc::Paragraph* p) {
  // Null counts as a paragraph without comments, so the result of first_para_of can be passed
  // straight in.
  std::vector<uint32_t> out;
  if (!p) return out;
  for (const IO& o : p->objects)
    if (const auto* c = o.as<IO::CommentStart>()) out.push_back(c->id);
  return out;
}

// One row of the table. `make` runs once on a fresh session; `check` runs three times, on that
// session and on the two reopened ones, so it may rely only on what a saved file can carry and not
// on ids or selections left by `make`.
struct Case {
  const char* what;
  // Each text becomes one body paragraph, so its index here is the block number that `make` passes
  // to caret().
  std::vector<std::string_view> texts;
  // The user's commands; the session is saved and reopened between them
  // where the case does.
  std::function<void(Session&)> make;
  // Empty when the reopened session holds what the user made.
  std::function<std::string(const Session&)> check;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"equation numbers stay automatic",
       {"first", "second"},
       [](Session& s) {
         // Offset 6 is the end of "second", so the first equation goes into the later of the two
         // paragraphs.
         caret(s, 1, 6);
         outcome(s, "insert.equation", R"({"linear":"a+b"})");
         outcome(s, "equation.number", R"({"value":true})");
         s.set_document(round_trip(s.doc, "eq.docx"));
         // The new equation goes in front of the reloaded one, which should now count as the
         // second. A number frozen into text by the save would still say it is the first, and that
         // is what the check looks for.
         caret(s, 0, 0);
         outcome(s, "insert.equation", R"({"linear":"c+d"})");
         outcome(s, "equation.number", R"({"value":true})");
       },
       [](const Session& s) -> std::string {
         const auto eqs = equations(s.doc);
         // The count comes first: with an equation lost, the loop below would have less to look at
         // and could pass.
         if (eqs.size() != 2) return std::to_string(eqs.size()) + " equations";
         for (const IO::Equation* e : eqs)
           if (std::string why = automatic_number(*e); !why.empty()) return why;
         return {};
       }},
      {"a text box holding a picture stays a box with its text",
       {"one", "two"},
       [](Session& s) {
         caret(s, 1, 0);
         outcome(s, "insert.textBox", R"({"text":"hello"})");
         // The selection is not set again after insert.textBox. The picture goes wherever that
         // command left it, and the check requires that to be inside the box.
         outcome(s, "insert.picture", R"({"data":")" + std::string(PNG_BASE64) + R"("})");
       },
       [](const Session& s) -> std::string {
         // The conditional in the inner loop yields a temporary copy of the objects, which the
         // range-for keeps alive until it ends. `shape` points into that copy, while `text` below
         // points into the document itself.
         for (const auto& block : s.doc.body)
           for (const IO& o : block->para() ? block->para()->objects : std::vector<IO>{})
             if (const auto* shape = o.as<IO::Shape>(); shape && shape->story) {
               // The shape holds only the id of its story; the text lives in the document's parts.
               // A dangling id makes at() throw, which fails the test. Text and picture are both
               // expected in the story's first paragraph.
               const doc::Paragraph* text = s.doc.parts.at(*shape->story).blocks.at(0)->para();
               if (text->text.find("hello") == std::string::npos) return "box text: " + text->text;
               for (const IO& inner : text->objects)
                 if (inner.as<IO::Image>()) return {};
               return "no picture in the box";
             }
         return "no text box";
       }},
      {"the citation style Chicago", {"x"},
       [](Session& s) { outcome(s, "references.citationStyle", R"({"style":"Chicago"})"); },
       [](const Session& s) { return s.citation_style == "Chicago" ? std::string() : "style " + s.citation_style; }},
      {"the citation style MLA", {"x"},
       [](Session& s) { outcome(s, "references.citationStyle", R"({"style":"MLA"})"); },
       [](const Session& s) { return s.citation_style == "MLA" ? std::string() : "style " + s.citation_style; }},
      {"the citation style IEEE", {"x"},
       [](Session& s) { outcome(s, "references.citationStyle", R"({"style":"IEEE"})"); },
       [](const Session& s) { return s.citation_style == "IEEE" ? std::string() : "style " + s.citation_style; }},
      {"a comment on footnote text and one on comment text",
       {"body text"},
       [](Session& s) {
         // Offset 9 is the end of "body text", so the footnote's mark follows the last letter.
         caret(s, 0, 9);
         outcome(s, "references.footnote", R"({"text":"the note text"})");
         uint32_t note = 0;
         const doc::Paragraph* p = first_para_of(s.doc, doc::PartKind::Footnote, &note);
         // A failed ASSERT leaves only this lambda. The test goes on to `check`, which then
         // reports the missing comments too.
         ASSERT_TRUE(p);
         // The word is looked up in the stored paragraph, so the selection does not depend on what
         // else the note may hold in front of it.
         const size_t at = p->text.find("note");
         ASSERT_NE(at, std::string::npos);
         s.sel = Selection{doc::Pos{doc::StoryRef::part(note), {0}, at}, doc::Pos{doc::StoryRef::part(note), {0}, at + 4}};
         outcome(s, "review.newComment", R"({"text":"on the note"})");
         uint32_t first = 0;
         // Only one comment exists at this point, so the first comment part found is the one just
         // made. After the next command that would no longer be certain.
         const doc::Paragraph* c = first_para_of(s.doc, doc::PartKind::Comment, &first);
         ASSERT_TRUE(c);
         s.sel = Selection{doc::Pos{doc::StoryRef::part(first), {0}, 0}, doc::Pos{doc::StoryRef::part(first), {0}, 2}};
         outcome(s, "review.newComment", R"({"text":"on the comment"})");
       },
       [](const Session& s) -> std::string {
         if (s.doc.comments.size() != 2) return std::to_string(s.doc.comments.size()) + " comments";
         // Exactly one: a second marker here would mean that the comment on comment text was
         // anchored in the note instead.
         if (comment_starts(first_para_of(s.doc, doc::PartKind::Footnote)).size() != 1)
           return "the note holds no comment anchor";
         // The first comment's text holds the second's anchor.
         const doc::Comment& first = s.doc.comments.begin()->second;
         // Ids may change on reopening, so none is compared with a fixed number. The marker must
         // name a comment that exists and is not the one whose text holds it.
         const std::vector<uint32_t> starts = comment_starts(s.doc.parts.at(first.part).blocks.at(0)->para());
         if (starts.size() != 1 || !s.doc.comments.contains(starts[0]) || starts[0] == s.doc.comments.begin()->first)
           return "the first comment's text holds no anchor of the second";
         return {};
       }},
      {"a drop cap on a paragraph that starts with a comment", {"Drop cap here", "next"},
       [](Session& s) {
         // The comment covers "Drop", offsets 0 to 4, and is made before the drop cap. Its start
         // marker thus already stands at the paragraph's front when the cap is applied.
         cmd_test::select(s, 0, 0, 0, 4);
         outcome(s, "review.newComment", R"({"text":"on the first word"})");
         caret(s, 0, 0);
         outcome(s, "insert.dropCap", R"({"lines":3})");
       },
       [](const Session& s) -> std::string {
         const doc::Paragraph* p = s.doc.body.at(0)->para();
         if (comment_starts(p).size() != 1) return "no comment on the paragraph";
         const auto lines = p->props->drop_cap;
         // A lost drop cap is reported as "drop cap 0", a wrong one by its line count.
         return lines == std::optional<uint8_t>(3) ? std::string() : "drop cap " + std::to_string(lines.value_or(0));
       }},
      {"a drop cap", {"Drop cap here", "next"},
       [](Session& s) {
         caret(s, 0, 0);
         outcome(s, "insert.dropCap", R"({"lines":3})");
       },
       [](const Session& s) -> std::string {
         const doc::Paragraph* p = s.doc.body.at(0)->para();
         // Word's format keeps the dropped letter in a framed paragraph of its own. The whole text
         // is compared to show that the reader joined the letter to the rest again, and did not
         // leave "rop cap here" behind.
         if (p->text != "Drop cap here") return "text " + p->text;
         const auto lines = p->props->drop_cap;
         return lines == std::optional<uint8_t>(3) ? std::string() : "drop cap " + std::to_string(lines.value_or(0));
       }},
  };
  return all;
}

// Checking before the first save tells a command that did not work from a save that lost
// something. The second trip starts from the reopened document, so it catches what is read
// correctly but not written out again.
TEST(WordSaveKeeps, WhatTheUserMade) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    Session s = real_session({""});
    doc::Document start = doc::Document::from_text("");
    // Whatever block from_text gives for an empty text has to go, or the case's paragraphs would
    // not start at block 0 and the carets would miss them.
    start.body.clear();
    for (const std::string_view text : c.texts) start.body.push_back(doc::para_block(doc::Paragraph::with_text(text, {})));
    s.set_document(std::move(start));
    c.make(s);
    EXPECT_EQ(c.check(s), "") << "before saving";
    // A new session takes the citation style from the document, as opening
    // a file does.
    Session once = real_session({""});
    once.set_document(round_trip(s.doc, "keep.docx"));
    EXPECT_EQ(c.check(once), "") << "saved and reopened";
    Session twice = real_session({""});
    twice.set_document(round_trip(once.doc, "keep.docx"));
    EXPECT_EQ(c.check(twice), "") << "saved and reopened twice";
  }
}

TEST(WordSaveKeeps, DropCapsInOtherFormats) {
  Session s = real_session({"Drop cap here", "next"});
  caret(s, 0, 0);
  outcome(s, "insert.dropCap", R"({"lines":3})");
  const doc::Document odt = round_trip(s.doc, "keep.odt");
  EXPECT_EQ(odt.body.at(0)->para()->props->drop_cap, std::optional<uint8_t>(3));
  EXPECT_EQ(odt.body.at(0)->para()->text, "Drop cap here");
  std::vector<std::string> warnings;
  (void)round_trip(s.doc, "keep.rtf", &warnings);
  // ASSERT, because the next line reads warnings[0]. The reopened RTF document is dropped;
  // round_trip has still checked that it saves and opens.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "keep.rtf: the drop cap of 1 paragraph not written: a .rtf file holds only the body");
}

}  // namespace
}  // namespace brivel::engine
