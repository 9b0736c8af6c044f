// Inserting commands that keep what they touch: the first content of a
// control replaces its placeholder, note references go only where notes may
// stand, and a link or index entry over a check box goes beside it.

#include "base/try.h"
#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/control.h"
#include "doc/document/document.h"
#include "engine/cmd/controls/controls.h"
#include "engine/cmd/insert/base64.h"
#include "support/picture_bytes.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace brivel::engine::keeps_what_it_touches {
namespace {

using namespace cmd_test;

void run(Session& s, std::string_view id, std::string_view p) {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
}

std::string picture_params() {
  const std::vector<uint8_t> png = ::brivel::test::png_bytes(::brivel::test::Pixels::filled(4, 4, 0x3366CCFF));
  return json::Value::object({{"data", json::Value(cmd::insert::base64_encode(png))}}).to_compact();
}

// The objects of the body's first paragraph between the control's anchors,
// by kind index.
std::vector<size_t> kinds_inside(const doc::Paragraph& p) {
  std::vector<size_t> out;
  bool inside = false;
  for (const doc::InlineObject& o : p.objects) {
    if (o.as<doc::InlineObject::ControlStart>()) {
      inside = true;
    } else if (o.as<doc::InlineObject::ControlEnd>()) {
      inside = false;
    } else if (inside) {
      out.push_back(o.value.index());
    }
  }
  return out;
}

TEST(PlaceholderReplaced, TheFirstObjectInAControlReplacesItsPlaceholder) {
  struct Case {
    std::string_view command;
    std::string params;
  };
  const std::vector<Case> cases = {
      {"insert.picture", picture_params()},
      {"insert.shape", R"({"kind":"rectangle"})"},
      {"insert.textBox", R"({"text":"boxed"})"},
      {"insert.equation", R"({"linear":"x^2","edit":false})"},
      {"insert.dateField", "{}"},
  };
  // The caret at the placeholder's start, inside it and at its end.
  const uint64_t places[] = {0, 1, 10};
  for (const Case& c : cases) {
    for (uint64_t place : places) {
      Session s = real_session({""});
      run(s, "developer.richText", R"({"tag":"rt"})");
      const doc::Paragraph* before = s.doc.para(doc::StoryRef::body(), doc::Path::top(0));
      ASSERT_NE(before, nullptr);
      ASSERT_NE(before->text.find("Type here."), std::string::npos);
      s.sel = Selection::caret(doc::Pos::body(0, 3 + place));
      run(s, c.command, c.params);
      const doc::Paragraph* p = s.doc.para(doc::StoryRef::body(), doc::Path::top(0));
      ASSERT_NE(p, nullptr);
      const std::string where = fmt::format("{} at {}", c.command, place);
      EXPECT_EQ(p->text.find("Type"), std::string::npos) << where;
      EXPECT_EQ(p->text.find("here."), std::string::npos) << where;
      EXPECT_EQ(kinds_inside(*p).size(), 1u) << where;
      const auto control = s.run("developer.control", params(R"({"control":"rt"})"));
      ASSERT_TRUE(control) << where;
      EXPECT_EQ(control->to_compact().find(R"("showingPlaceholder":true)"), std::string::npos) << where;

      // Typing after it keeps it.
      s.sel = Selection::caret(doc::Pos::body(0, p->text.size() - doc::OBJECT_ANCHOR.size()));
      run(s, "text.insert", R"({"text":"Z"})");
      const doc::Paragraph* typed = s.doc.para(doc::StoryRef::body(), doc::Path::top(0));
      EXPECT_EQ(kinds_inside(*typed).size(), 1u) << where;
      EXPECT_NE(typed->text.find('Z'), std::string::npos) << where;
    }
  }
}

size_t note_refs(const doc::BlockList& blocks) {
  size_t n = 0;
  for (const Arc<doc::Block>& b : blocks) {
    if (const doc::Paragraph* p = b->para()) {
      for (const doc::InlineObject& o : p->objects) n += o.as<doc::InlineObject::NoteRef>() ? 1 : 0;
    }
  }
  return n;
}

std::string warnings_of(const json::Value& result) {
  const json::Value* w = result.is_object() ? result.get("warnings") : nullptr;
  return w ? w->to_compact() : "";
}

// A paragraph with a footnote copied and pasted into a header, a footer, a
// note and a comment: the text goes in, the reference is left out and said;
// in the body and a text box the reference goes in.
TEST(NoteReferencesOnlyWhereNotesStand, PasteLeavesThemOutOfHeadersFootersNotesAndComments) {
  struct Case {
    std::string_view name;
    std::string_view make;  // the command that puts the caret in the story
    std::string_view params;
    bool takes;
    // A text box made in that story, the caret in the box.
    bool in_box = false;
  };
  const Case cases[] = {
      {"header", "insert.header", R"({"text":"H"})", false},
      {"footer", "insert.footer", R"({"text":"F"})", false},
      {"note", "references.footnote", R"({"text":"other note"})", false},
      {"comment", "review.newComment", R"({"text":"c"})", false},
      {"text box", "insert.textBox", R"({"text":"in box"})", true},
      // A box belongs to the story that shows it.
      {"header", "insert.header", R"({"text":"H"})", false, true},
      {"footer", "insert.footer", R"({"text":"F"})", false, true},
      {"note", "references.footnote", R"({"text":"other note"})", false, true},
  };
  for (const Case& c : cases) {
    Session s = real_session({"", "second"});
    run(s, "text.insert", R"({"text":"with a note"})");
    run(s, "references.footnote", R"({"text":"the note"})");
    s.sel = Selection{doc::Pos::body(0, 0), doc::Pos::body(1, 0)};
    run(s, "edit.copy", "{}");
    s.sel = Selection{doc::Pos::body(1, 0), doc::Pos::body(1, 6)};
    run(s, c.make, c.params);
    if (c.name == "header") run(s, "insert.editHeader", "{}");
    if (c.name == "footer") run(s, "insert.editFooter", "{}");
    const doc::PartKind kind = c.name == "text box" ? doc::PartKind::TextBox : doc::PartKind::Comment;
    if (c.name == "text box" || c.name == "comment") {
      // The caret into the new box's or comment's story.
      for (const auto& [id, part] : s.doc.parts) {
        if (part.kind == kind) s.sel = Selection::caret(s.doc.end_of(doc::StoryRef::part(id)));
      }
    }
    if (c.in_box) {
      const doc::StoryRef holder = s.sel.focus.story;
      run(s, "insert.textBox", R"({"text":"boxed"})");
      for (const auto& [id, part] : s.doc.parts) {
        if (part.kind == doc::PartKind::TextBox) s.sel = Selection::caret(s.doc.end_of(doc::StoryRef::part(id)));
      }
      ASSERT_NE(s.sel.focus.story, holder) << c.name;
    }
    const doc::StoryRef story = s.sel.focus.story;
    ASSERT_FALSE(story.is_body()) << c.name;
    const doc::BlockList* blocks = s.doc.story(story);
    ASSERT_NE(blocks, nullptr) << c.name;
    // A note's story starts with its own mark.
    const size_t before = note_refs(*blocks);
    const auto notes = [&] {
      return std::ranges::count_if(s.doc.parts, [](const auto& entry) {
        return entry.second.kind == doc::PartKind::Footnote || entry.second.kind == doc::PartKind::Endnote;
      });
    };
    const auto notes_before = notes();
    auto pasted = s.run("edit.paste", params("{}"));
    ASSERT_TRUE(pasted) << c.name << ": " << pasted.error().to_string();
    blocks = s.doc.story(story);
    EXPECT_EQ(note_refs(*blocks), before + (c.takes ? 1u : 0u)) << c.name << c.in_box;
    // The pasted reference brings a note of its own; one left out, none.
    EXPECT_EQ(notes(), notes_before + (c.takes ? 1 : 0)) << c.name << c.in_box;
    const std::string said = warnings_of(*pasted);
    if (c.takes) {
      EXPECT_EQ(said, "") << c.name;
    } else {
      EXPECT_NE(said.find("1 note reference left out: notes can't go in a " + std::string(c.name)), std::string::npos)
          << c.name << c.in_box << said;
    }
    std::string text;
    for (const Arc<doc::Block>& b : *blocks) {
      if (const doc::Paragraph* p = b->para()) text += p->text;
    }
    EXPECT_NE(text.find("with a note"), std::string::npos) << c.name;
  }
}

std::string story_text(const Session& s, doc::StoryRef story) {
  std::string text;
  if (const doc::BlockList* blocks = s.doc.story(story)) {
    for (const Arc<doc::Block>& b : *blocks) {
      if (const doc::Paragraph* p = b->para()) text += p->text;
    }
  }
  return text;
}

// A file's text inserted in a footer leaves its note reference out and says
// so; inserted in the body, each reference brings its own note along under
// a fresh id, never pointing at a note of this document.
TEST(NoteReferencesOnlyWhereNotesStand, TextFromFileBringsItsNotesOrLeavesThemOut) {
  ::brivel::test::TempDir dir("insert-notes");
  {
    Session file = real_session({""});
    run(file, "text.insert", R"({"text":"from the file"})");
    run(file, "references.footnote", R"({"text":"the file's note"})");
    std::ofstream out(dir.path() / "notes.json", std::ios::binary);
    out << doc::write_document_file(file.doc);
  }
  const json::Value from = json::Value::object({{"path", json::Value((dir.path() / "notes.json").string())}});

  Session s = real_session({"", "end"});
  run(s, "text.insert", R"({"text":"mine"})");
  run(s, "references.footnote", R"({"text":"my own note"})");
  s.sel = Selection::caret(doc::Pos::body(1, 3));
  auto inserted = s.run("insert.textFromFile", from);
  ASSERT_TRUE(inserted) << inserted.error().to_string();
  std::vector<std::string> notes;
  for (const Arc<doc::Block>& b : s.doc.body) {
    const doc::Paragraph* p = b->para();
    if (!p) continue;
    for (const doc::InlineObject& o : p->objects) {
      if (const auto* ref = o.as<doc::InlineObject::NoteRef>()) notes.push_back(story_text(s, doc::StoryRef::part(ref->id)));
    }
  }
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NE(notes[0].find("my own note"), std::string::npos);
  EXPECT_NE(notes[1].find("the file's note"), std::string::npos);

  Session f = real_session({""});
  run(f, "insert.footer", R"({"text":"F"})");
  run(f, "insert.editFooter", "{}");
  const doc::StoryRef footer = f.sel.focus.story;
  auto in_footer = f.run("insert.textFromFile", from);
  ASSERT_TRUE(in_footer) << in_footer.error().to_string();
  EXPECT_NE(story_text(f, footer).find("from the file"), std::string::npos);
  EXPECT_EQ(note_refs(*f.doc.story(footer)), 0u);
  EXPECT_NE(warnings_of(*in_footer).find("1 note reference left out: notes can't go in a footer"), std::string::npos);

  // A text box in a header is the header's: the reference is left out
  // there too, and the file's note does not come along.
  Session h = real_session({""});
  run(h, "insert.header", R"({"text":"H"})");
  run(h, "insert.editHeader", "{}");
  run(h, "insert.textBox", R"({"text":"boxed"})");
  std::optional<uint32_t> box;
  for (const auto& [id, part] : h.doc.parts) {
    if (part.kind == doc::PartKind::TextBox) box = id;
  }
  ASSERT_TRUE(box);
  h.sel = Selection::caret(h.doc.end_of(doc::StoryRef::part(*box)));
  auto in_box = h.run("insert.textFromFile", from);
  ASSERT_TRUE(in_box) << in_box.error().to_string();
  EXPECT_NE(story_text(h, doc::StoryRef::part(*box)).find("from the file"), std::string::npos);
  EXPECT_EQ(note_refs(*h.doc.story(doc::StoryRef::part(*box))), 0u);
  EXPECT_NE(warnings_of(*in_box).find("1 note reference left out: notes can't go in a header"), std::string::npos);
  for (const auto& [id, part] : h.doc.parts) {
    EXPECT_NE(part.kind, doc::PartKind::Footnote) << story_text(h, doc::StoryRef::part(id));
  }
}

// The entry or link goes after the box, never inside it: with the whole
// box selected, and (Mark All) with its symbol as the word.
TEST(CheckBoxGuard, LinksAndIndexEntriesGoBesideTheBox) {
  const auto box_session = [] {
    Session s = real_session({""});
    run(s, "text.insert", R"({"text":"Tick "})");
    run(s, "developer.checkBox", R"({"tag":"cb"})");
    run(s, "text.insert", R"({"text":" then more."})");
    return s;
  };
  Session s = box_session();
  auto found = cmd::controls::target(s, params(R"({"control":"cb"})"));
  ASSERT_TRUE(found);
  const doc::Pos start = found->start;
  const doc::Pos after{found->end.story, found->end.path, found->end.off + doc::OBJECT_ANCHOR.size()};
  s.sel = Selection{start, after};
  run(s, "insert.link", R"({"url":"https://example.com/","text":"site"})");
  auto box = cmd::controls::target(s, params(R"({"control":"cb"})"));
  ASSERT_TRUE(box);
  const doc::Paragraph* p = s.doc.para(doc::StoryRef::body(), doc::Path::top(0));
  ASSERT_NE(p, nullptr);
  // The box holds its symbol alone, unlinked; "site" follows it, linked.
  const uint64_t inside = box->start.off + doc::OBJECT_ANCHOR.size();
  EXPECT_EQ(p->text.substr(inside, box->end.off - inside), "\xE2\x98\x90");
  EXPECT_FALSE(p->props_at(box->end.off).link);
  const size_t site = p->text.find("site");
  ASSERT_NE(site, std::string::npos);
  EXPECT_GT(site, box->end.off);
  EXPECT_TRUE(p->props_at(site + 1).link);

  Session all = box_session();
  auto in = cmd::controls::target(all, params(R"({"control":"cb"})"));
  ASSERT_TRUE(in);
  const uint64_t symbol = in->start.off + doc::OBJECT_ANCHOR.size();
  all.sel = Selection{doc::Pos::body(0, symbol), in->end};
  run(all, "references.markEntry", R"({"entry":"tick","all":true})");
  auto after_mark = cmd::controls::target(all, params(R"({"control":"cb"})"));
  ASSERT_TRUE(after_mark);
  const doc::Paragraph* q = all.doc.para(doc::StoryRef::body(), doc::Path::top(0));
  EXPECT_EQ(q->text.substr(symbol, after_mark->end.off - symbol), "\xE2\x98\x90");
}

}  // namespace
}  // namespace brivel::engine::keeps_what_it_touches
