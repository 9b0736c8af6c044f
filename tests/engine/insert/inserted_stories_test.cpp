// Text inserted from another file brings its notes, comments, headers and
// footers under ids of the document it goes into: every reference points at
// the story it pointed at in the file, in the session and after a save.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/io/io.h"
#include "support/commands.h"
#include "support/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace cmd_test;
using doc::InlineObject;
using doc::NoteKind;
using doc::PartKind;

void run_ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
}

// The story's text without object anchors and the space after a note's mark.
std::string text_of(const doc::Document& d, uint32_t part) {
  std::string out;
  const std::string text = d.plain_text(doc::StoryRef::part(part));
  for (size_t at = 0; at < text.size();) {
    if (text.compare(at, doc::OBJECT_ANCHOR.size(), doc::OBJECT_ANCHOR) == 0) {
      at += doc::OBJECT_ANCHOR.size();
      continue;
    }
    out += text[at++];
  }
  while (!out.empty() && out.front() == ' ') out.erase(0, 1);
  return out;
}

void add_object(doc::Paragraph& p, uint64_t at, InlineObject object) {
  ASSERT_TRUE(p.insert_object(at, std::move(object), doc::CharProps{}));
}

doc::Paragraph note_para(NoteKind kind, uint32_t id, std::string_view text) {
  doc::Paragraph p = doc::Paragraph::with_text(std::string(" ") + std::string(text), {});
  EXPECT_TRUE(p.insert_object(0, InlineObject(doc::obj::NoteRef{kind, id, ""}), doc::CharProps{}));
  return p;
}

void put(doc::Document& d, uint32_t id, PartKind kind, doc::Paragraph p) {
  doc::Part part;
  part.kind = kind;
  part.blocks.push_back(doc::para_block(std::move(p)));
  d.parts.emplace(id, std::move(part));
}

// A file whose ids all collide with those of the document it goes into: a
// footnote and an endnote, a comment thread (a reply too), a comment on a
// note's text, a section break naming a header and a footer, a text box
// holding a footnote, and a note nothing refers to. `for_peers` leaves out
// the comments and the note in the box: LibreOffice refuses any file with a
// note in a text box or a comment in a note, and draws no footnote text on
// a page whose text holds a comment.
doc::Document source_document(bool for_peers = false) {
  doc::Document d = test::document({"See note", "Boxed", "Last"});
  doc::Paragraph& first = *d.body[0].make_mut().para();
  add_object(first, first.text.size(), InlineObject(doc::obj::NoteRef{NoteKind::Footnote, 1, ""}));
  if (!for_peers) {
    add_object(first, 3, InlineObject(doc::obj::CommentEnd{0}));
    add_object(first, 0, InlineObject(doc::obj::CommentStart{0}));
  }
  doc::Paragraph& boxed = *d.body[1].make_mut().para();
  InlineObject::Shape shape;
  shape.kind = doc::ShapeKind::TextBox;
  shape.w = 100;
  shape.h = 50;
  shape.story = 5;
  add_object(boxed, 0, InlineObject(shape));
  boxed.section = doc::SectionProps();
  boxed.section->headers.default_ = 6;
  boxed.section->footers.default_ = 7;
  doc::Paragraph& last = *d.body[2].make_mut().para();
  add_object(last, last.text.size(), InlineObject(doc::obj::NoteRef{NoteKind::Endnote, 2, ""}));

  doc::Paragraph one = note_para(NoteKind::Footnote, 1, "note one");
  if (!for_peers) {
    add_object(one, one.text.size(), InlineObject(doc::obj::CommentEnd{1}));
    add_object(one, 3 + 1, InlineObject(doc::obj::CommentStart{1}));
  }
  put(d, 1, PartKind::Footnote, std::move(one));
  put(d, 2, PartKind::Endnote, note_para(NoteKind::Endnote, 2, "end two"));
  put(d, 3, PartKind::Comment, doc::Paragraph::with_text("first remark", {}));
  put(d, 4, PartKind::Comment, doc::Paragraph::with_text("on the note", {}));
  doc::Paragraph in_box = doc::Paragraph::with_text("in box", {});
  if (!for_peers) add_object(in_box, in_box.text.size(), InlineObject(doc::obj::NoteRef{NoteKind::Footnote, 9, ""}));
  put(d, 5, PartKind::TextBox, std::move(in_box));
  put(d, 6, PartKind::Header, doc::Paragraph::with_text("the header", {}));
  put(d, 7, PartKind::Footer, doc::Paragraph::with_text("the footer", {}));
  put(d, 8, PartKind::Comment, doc::Paragraph::with_text("reply", {}));
  put(d, 9, PartKind::Footnote, note_para(NoteKind::Footnote, 9, "box note"));
  put(d, 10, PartKind::Footnote, note_para(NoteKind::Footnote, 10, "orphan"));
  doc::Comment c0;
  c0.author = "A";
  c0.part = 3;
  doc::Comment c1 = c0;
  c1.part = 4;
  doc::Comment c2 = c0;
  c2.part = 8;
  c2.parent = 0;
  d.comments.mut().emplace(0, c0);
  d.comments.mut().emplace(1, c1);
  d.comments.mut().emplace(2, c2);
  return d;
}

// Every way a reference can point at the wrong story, one line each.
std::string faults(const doc::Document& d) {
  std::string out;
  std::vector<doc::StoryRef> stories{doc::StoryRef::body()};
  for (const auto& [id, part] : d.parts) stories.push_back(doc::StoryRef::part(id));
  for (const doc::StoryRef story : stories) {
    const auto own = story.is_body() ? d.parts.end() : d.parts.find(story.id);
    const bool in_note = own != d.parts.end() &&
                         (own->second.kind == PartKind::Footnote || own->second.kind == PartKind::Endnote);
    bool first_object = true;
    for (const doc::Path& path : d.para_paths(story)) {
      const doc::Paragraph* p = d.para(story, path);
      for (const InlineObject& o : p->objects) {
        const bool first = std::exchange(first_object, false);
        if (const auto* ref = o.as<InlineObject::NoteRef>()) {
          const auto note = d.parts.find(ref->id);
          const PartKind kind = ref->kind == NoteKind::Endnote ? PartKind::Endnote : PartKind::Footnote;
          if (note == d.parts.end() || note->second.kind != kind) out += "a reference to a missing note\n";
          if (in_note && (!first || ref->id != story.id)) out += "a note reference inside a note\n";
        }
        uint32_t comment = 0;
        bool anchor = false;
        if (const auto* s = o.as<InlineObject::CommentStart>()) comment = s->id, anchor = true;
        if (const auto* e = o.as<InlineObject::CommentEnd>()) comment = e->id, anchor = true;
        if (anchor && !d.comments.contains(comment)) out += "an anchor of a missing comment\n";
      }
      if (p->section) {
        for (const doc::HeaderSet* set : {&p->section->headers, &p->section->footers}) {
          for (const std::optional<uint32_t>& id : {set->default_, set->first, set->even}) {
            const auto part = id ? d.parts.find(*id) : d.parts.end();
            if (id && (part == d.parts.end() || (part->second.kind != PartKind::Header &&
                                                 part->second.kind != PartKind::Footer))) {
              out += "a section naming a missing header\n";
            }
          }
        }
      }
    }
    if (in_note && first_object) out += "a note without its mark\n";
  }
  for (const auto& [id, c] : d.comments) {
    const auto part = d.parts.find(c.part);
    if (part == d.parts.end() || part->second.kind != PartKind::Comment) out += "a comment without its text\n";
    if (c.parent && !d.comments.contains(*c.parent)) out += "a reply to a missing comment\n";
  }
  return out;
}

// What the body shows, in reading order: each note by its text, each
// comment's text where its range starts, each header and footer by its text.
std::vector<std::string> shown(const doc::Document& d) {
  std::vector<std::string> out;
  std::vector<doc::StoryRef> stories{doc::StoryRef::body()};
  for (size_t k = 0; k < stories.size() && k < 64; ++k) {
    const doc::StoryRef story = stories[k];
    for (const doc::Path& path : d.para_paths(story)) {
      const doc::Paragraph* p = d.para(story, path);
      for (const InlineObject& o : p->objects) {
        if (const auto* ref = o.as<InlineObject::NoteRef>()) {
          if (ref->id == story.id && !story.is_body()) continue;
          out.push_back("note: " + text_of(d, ref->id));
          stories.push_back(doc::StoryRef::part(ref->id));
        }
        if (const auto* s = o.as<InlineObject::CommentStart>(); s && d.comments.contains(s->id)) {
          out.push_back("comment: " + text_of(d, d.comments.at(s->id).part));
          for (const auto& [id, c] : d.comments) {
            if (c.parent == s->id) out.push_back("reply: " + text_of(d, c.part));
          }
        }
        for (uint32_t box : o.text_boxes()) stories.push_back(doc::StoryRef::part(box));
      }
      if (p->section && p->section->headers.default_) {
        out.push_back("header: " + text_of(d, *p->section->headers.default_));
      }
      if (p->section && p->section->footers.default_) {
        out.push_back("footer: " + text_of(d, *p->section->footers.default_));
      }
    }
  }
  return out;
}

TEST(InsertTextFromFile, TheFilesNotesCommentsAndHeadersComeUnderFreshIds) {
  ::brivel::test::TempDir dir("inserted-stories");
  const doc::Document source = source_document();
  ASSERT_EQ(faults(source), "");
  // The same document as this program's own file and as a Word file.
  {
    std::ofstream(dir.path() / "source.json", std::ios::binary) << doc::write_document_file(source);
    auto docx = io::save_bytes_opts("source.docx", source, std::nullopt);
    ASSERT_TRUE(docx) << docx.error();
    std::ofstream(dir.path() / "source.docx", std::ios::binary)
        .write(reinterpret_cast<const char*>(docx->bytes.data()), static_cast<std::streamsize>(docx->bytes.size()));
  }
  const std::vector<std::string> expected = {
      "note: own",        "comment: mine",      "note: note one", "comment: on the note", "comment: first remark",
      "reply: reply",     "header: the header", "footer: the footer", "note: end two", "note: box note",
  };
  for (const char* command : {"insert.textFromFile", "insert.object"}) {
    for (const char* file : {"source.json", "source.docx"}) {
      SCOPED_TRACE(std::string(command) + " of " + file);
      // The document's own footnote (part 1) and comment (id 0) first.
      Session s = real_session({"mine"});
      select(s, 0, 0, 0, 4);
      run_ok(s, "review.newComment", R"({"text":"mine"})");
      s.sel = Selection::caret(doc::Pos::body(0, s.doc.body[0]->para()->text.size()));
      run_ok(s, "references.footnote", R"({"text":"own"})");
      s.sel = Selection::caret(doc::Pos::body(0, s.doc.body[0]->para()->text.size()));
      const auto r = s.run(command, json::Value::object({{"path", json::Value((dir.path() / file).string())}}));
      ASSERT_TRUE(r) << r.error().to_string();
      EXPECT_EQ(faults(s.doc), "");
      std::vector<std::string> seen = shown(s.doc);
      // The comment on the note is shown where the note is visited.
      std::vector<std::string> sorted_seen = seen, sorted_expected = expected;
      std::sort(sorted_seen.begin(), sorted_seen.end());
      std::sort(sorted_expected.begin(), sorted_expected.end());
      EXPECT_EQ(sorted_seen, sorted_expected);
      for (const auto& [id, part] : s.doc.parts) EXPECT_NE(text_of(s.doc, id), "orphan");

      // Saved and opened again, and once more: the same stories.
      auto saved = io::save_bytes_opts("out.docx", s.doc, std::nullopt);
      ASSERT_TRUE(saved) << saved.error();
      auto reopened = io::open_bytes("out.docx", saved->bytes);
      ASSERT_TRUE(reopened) << reopened.error();
      EXPECT_EQ(faults(*reopened), "");
      std::vector<std::string> again = shown(*reopened);
      std::sort(again.begin(), again.end());
      EXPECT_EQ(again, sorted_expected);
      auto resaved = io::save_bytes_opts("again.docx", *reopened, std::nullopt);
      ASSERT_TRUE(resaved) << resaved.error();
      auto twice = io::open_bytes("again.docx", resaved->bytes);
      ASSERT_TRUE(twice) << twice.error();
      std::vector<std::string> third = shown(*twice);
      std::sort(third.begin(), third.end());
      EXPECT_EQ(third, sorted_expected);

      // Undo takes every added story away again.
      run_ok(s, "edit.undo");
      EXPECT_EQ(faults(s.doc), "");
    }
  }
}

// LibreOffice as a witness: it opens the saved file (a note reference in a
// note makes it refuse) and shows every note's text.
TEST(InsertTextFromFile, LibreOfficeShowsTheBroughtNotes) {
  if (!::brivel::test::succeeds("soffice --version")) GTEST_SKIP() << "LibreOffice is not installed";
  if (!::brivel::test::succeeds("pdftotext -v")) GTEST_SKIP() << "pdftotext is not installed";
  ::brivel::test::TempDir dir("inserted-stories-peer");
  {
    auto docx = io::save_bytes_opts("source.docx", source_document(true), std::nullopt);
    ASSERT_TRUE(docx) << docx.error();
    std::ofstream(dir.path() / "source.docx", std::ios::binary)
        .write(reinterpret_cast<const char*>(docx->bytes.data()), static_cast<std::streamsize>(docx->bytes.size()));
  }
  Session s = real_session({"mine"});
  s.sel = Selection::caret(doc::Pos::body(0, 4));
  run_ok(s, "references.footnote", R"({"text":"own"})");
  s.sel = Selection::caret(doc::Pos::body(0, s.doc.body[0]->para()->text.size()));
  const auto r = s.run("insert.object", json::Value::object({{"path", json::Value((dir.path() / "source.docx").string())}}));
  ASSERT_TRUE(r) << r.error().to_string();
  auto saved = io::save_bytes_opts("out.docx", s.doc, std::nullopt);
  ASSERT_TRUE(saved) << saved.error();
  std::ofstream(dir.path() / "out.docx", std::ios::binary)
      .write(reinterpret_cast<const char*>(saved->bytes.data()), static_cast<std::streamsize>(saved->bytes.size()));
  const std::string converted = ::brivel::test::command_output(
      "cd " + dir.path().string() + " && timeout 300 soffice --headless -env:UserInstallation=file://" +
      (dir.path() / "lo").string() + " --convert-to pdf --outdir " + (dir.path() / "out").string() + " out.docx 2>&1");
  const std::filesystem::path pdf = dir.path() / "out" / "out.pdf";
  if (!std::filesystem::exists(pdf)) {
    // Whether it reads the inserted file itself.
    const std::string original = ::brivel::test::command_output(
        "cd " + dir.path().string() + " && timeout 300 soffice --headless -env:UserInstallation=file://" +
        (dir.path() / "lo").string() + " --convert-to pdf --outdir " + (dir.path() / "in").string() +
        " source.docx 2>&1");
    if (!std::filesystem::exists(dir.path() / "in" / "source.pdf")) {
      GTEST_SKIP() << "LibreOffice cannot read the inserted file: " << original;
    }
  }
  ASSERT_TRUE(std::filesystem::exists(pdf)) << "LibreOffice did not open the saved file: " << converted;
  const std::string text = ::brivel::test::command_output("pdftotext " + pdf.string() + " - 2>&1");
  for (const char* shown : {"own", "note one", "end two", "See note", "Last", "the header", "the footer"}) {
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in\n" << text;
  }
}

}  // namespace
}  // namespace brivel::engine
