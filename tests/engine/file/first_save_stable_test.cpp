// A Word save keeps what the document holds, and the first save is already
// the stable one: saved, reopened and saved again, the document is the same
// as the document file holds it from the first save on. The cases are the
// objects whose first save once gave another document than later ones (a
// text box at the start of a note, a comment at the start of a paragraph in
// a block control, notes whose file showed no mark, a note whose mark is
// not in its first paragraph) or whose save lost a value (a table of
// contents cut into by a deletion, a canvas's border width, a floating
// shape's vertical reference, a control's placeholder, the placeholder of
// its own that a filled control keeps).
// A seeded random mix of them is held to the same; BRIVEL_STABLE_SEED (one
// seed) and BRIVEL_STABLE_COUNT (how many, 40 by default) run others.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "doc/document/fields.h"
#include "doc/object/inline_object.h"
#include "docx/package/package.h"
#include "docx/uris.h"
#include "json/codec.h"
#include "engine/io/io.h"
#include "support/seeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace cmd_test;
using doc::InlineObject;
using ::brivel::test::env_number;

struct Reopened {
  doc::Document doc;
  std::string part_xml;  // of the part a case looks into
};

// Saved as Word and opened again.
std::expected<Reopened, std::string> trip(const doc::Document& d, std::string_view part = "word/document.xml") {
  auto saved = io::save_bytes_opts("trip.docx", d, std::nullopt);
  if (!saved) return std::unexpected("not saved: " + saved.error());
  auto opened = io::open_bytes("trip.docx", saved->bytes);
  if (!opened) return std::unexpected("not opened again: " + opened.error());
  auto pkg = docx::Package::open(saved->bytes);
  std::string xml;
  if (pkg) {
    if (auto bytes = pkg->get(part)) xml.assign(bytes->begin(), bytes->end());
  }
  return Reopened{std::move(*opened), std::move(xml)};
}

// Where two documents first part as the document file holds them, or
// nothing when they are the same.
std::string first_difference(const doc::Document& a, const doc::Document& b) {
  const std::string x = doc::write_document_file(a);
  const std::string y = doc::write_document_file(b);
  if (x == y) return "";
  size_t at = 0;
  while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
  const size_t from = at > 160 ? at - 160 : 0;
  return "first save: ..." + x.substr(from, 320) + "\nsecond: ..." + y.substr(from, 320);
}

void run_ok(Session& s, std::string_view id, std::string_view p = "{}") {
  auto r = s.run(id, params(p));
  ASSERT_TRUE(r) << id << " " << p << ": " << r.error().to_string();
}

// The caret at the start of the last footnote's text.
void caret_in_last_note(Session& s) {
  std::optional<uint32_t> last;
  for (const auto& [id, part] : s.doc.parts)
    if (part.kind == doc::PartKind::Footnote) last = id;
  ASSERT_TRUE(last);
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::part(*last), doc::Path{0}, 0});
}

// A Word file of one paragraph with a footnote whose text has no mark of
// its own (no w:footnoteRef), as some programs write them.
doc::Document notes_without_marks() {
  const std::string ns = " xmlns:w=\"" + std::string(docx::uri::NS_W) + "\" xmlns:r=\"" + std::string(docx::uri::NS_R) + "\"";
  const std::string od = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  const std::vector<std::pair<std::string, std::string>> parts = {
      {"[Content_Types].xml",
       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
       "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
       "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
       "<Override PartName=\"/word/document.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
       "<Override PartName=\"/word/footnotes.xml\" "
       "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml\"/></Types>"},
      {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"" + od + "officeDocument\" Target=\"word/document.xml\"/>"
                      "</Relationships>"},
      {"word/_rels/document.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" + od + "footnotes\" Target=\"footnotes.xml\"/></Relationships>"},
      {"word/document.xml", "<w:document" + ns + "><w:body><w:p><w:r><w:t>Noted</w:t></w:r>"
                            "<w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p></w:body></w:document>"},
      {"word/footnotes.xml", "<w:footnotes" + ns + "><w:footnote w:id=\"1\"><w:p><w:r><w:t>the note</w:t></w:r>"
                             "</w:p></w:footnote></w:footnotes>"},
  };
  std::vector<docx::package::Entry> entries;
  for (const auto& [name, text] : parts) entries.emplace_back(name, std::vector<uint8_t>(text.begin(), text.end()));
  auto bytes = docx::package::zip_entries(entries);
  EXPECT_TRUE(bytes);
  auto opened = io::open_bytes("marks.docx", bytes ? *bytes : std::vector<uint8_t>{});
  EXPECT_TRUE(opened) << (opened ? "" : opened.error());
  return opened ? std::move(*opened) : doc::Document();
}

// A paragraph wholly inside a block-level control, as a file's w:sdt around
// a w:p reads.
doc::Document block_control_document() {
  doc::Document d = test::document({"Before", "Grouped words", "After"});
  doc::Paragraph& p = *d.body[1].make_mut().para();
  doc::ContentControl control = doc::ContentControl::make(doc::ControlKind::RichText{});
  control.block = true;
  control.id = 7;
  EXPECT_TRUE(p.insert_object(p.text.size(), InlineObject(doc::obj::ControlEnd{}), doc::CharProps{}));
  EXPECT_TRUE(p.insert_object(0, InlineObject(doc::obj::ControlStart{Box<doc::ContentControl>(std::move(control))}),
                              doc::CharProps{}));
  return d;
}

// A table of contents of two entries, its end in the paragraph of the page
// break after them, then the heading the entries point at.
doc::Document toc_document() {
  doc::Document d = test::document({"Title\t", "Title2\t", "\f", "Title"});
  doc::Paragraph& first = *d.body[0].make_mut().para();
  EXPECT_TRUE(first.insert_object(first.text.size(), InlineObject(doc::obj::Field{"PAGEREF _Toc2 \\h", "2", false, false}),
                                  doc::CharProps{}));
  EXPECT_TRUE(first.insert_object(0, InlineObject(doc::obj::FieldStart{"TOC \\o \"1-3\" \\u", false}), doc::CharProps{}));
  doc::Paragraph& second = *d.body[1].make_mut().para();
  EXPECT_TRUE(second.insert_object(second.text.size(), InlineObject(doc::obj::Field{"PAGEREF _Toc3 \\h", "2", false, false}),
                                   doc::CharProps{}));
  doc::Paragraph& end = *d.body[2].make_mut().para();
  EXPECT_TRUE(end.insert_object(0, InlineObject(doc::obj::FieldEnd{}), doc::CharProps{}));
  doc::Paragraph& heading = *d.body[3].make_mut().para();
  EXPECT_TRUE(heading.insert_object(heading.text.size(), InlineObject(doc::obj::BookmarkEnd{"_Toc2"}), doc::CharProps{}));
  EXPECT_TRUE(heading.insert_object(0, InlineObject(doc::obj::BookmarkStart{"_Toc2"}), doc::CharProps{}));
  return d;
}

std::vector<std::string> field_instrs(const doc::Document& d) {
  std::vector<std::string> out;
  for (const doc::FieldRange& r : d.field_ranges(doc::StoryRef::body())) out.push_back(r.instr);
  return out;
}

// The floats and canvas styles of the body's objects, as text.
std::string placements(const doc::Document& d) {
  std::string out;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    for (const InlineObject& o : d.para(doc::StoryRef::body(), path)->objects) {
      if (const auto* s = o.as<InlineObject::Shape>()) {
        out += "shape " + json::Codec<doc::Wrap>::to_value(s->float_.wrap).to_compact() + " h " + json::Codec<doc::Anchor>::to_value(s->float_.h_rel).to_compact() +
               " v " + json::Codec<doc::Anchor>::to_value(s->float_.v_rel).to_compact() + "; ";
      }
      if (const auto* g = o.as<InlineObject::Group>(); g && g->canvas) {
        out += "canvas border " + json::Codec<float>::to_value(g->canvas->stroke_width).to_compact() + "; ";
      }
    }
  }
  return out;
}

std::string placeholder_texts(const doc::Document& d) {
  std::string out;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    for (const InlineObject& o : d.para(doc::StoryRef::body(), path)->objects) {
      if (const auto* c = o.as<InlineObject::ControlStart>()) out += c->control->placeholder_text + "; ";
    }
  }
  return out;
}

struct Case {
  std::string what;
  std::function<doc::Document()> start;
  std::function<void(Session&)> edit;
  // What the first save must keep, as text taken from a document; the
  // same for the document as edited and as reopened.
  std::function<std::string(const doc::Document&)> kept;
  // What `kept` gives for the document as edited.
  std::string want;
  // The part whose saved markup `markup` looks at, and what it must not
  // hold.
  std::string part = "word/document.xml";
  std::function<std::string(const std::string&)> markup = nullptr;
};

// Whether the saved footnotes part holds a note's own mark inside a text
// box.
std::string mark_in_box(const std::string& xml) {
  const size_t box = xml.find("<w:txbxContent");
  const size_t end = xml.find("</w:txbxContent>");
  if (box == std::string::npos || end == std::string::npos) return "no text box saved";
  return xml.substr(box, end - box).find("w:footnoteRef") == std::string::npos ? "" : "the note's mark is in the box";
}

std::string first_note_objects(const doc::Document& d) {
  std::string out;
  for (const auto& [id, part] : d.parts) {
    if (part.kind != doc::PartKind::Footnote) continue;
    for (const doc::Path& path : d.para_paths(doc::StoryRef::part(id))) {
      for (const InlineObject& o : d.para(doc::StoryRef::part(id), path)->objects) {
        out += o.is<InlineObject::NoteRef>() ? "mark " : o.is<InlineObject::Shape>() ? "box " : "other ";
      }
    }
    break;
  }
  return out;
}

// Where each footnote's own mark stands: the paragraph it is in, from 0.
std::string note_mark_places(const doc::Document& d) {
  std::string out;
  for (const auto& [id, part] : d.parts) {
    if (part.kind != doc::PartKind::Footnote) continue;
    const std::vector<doc::Path> paths = d.para_paths(doc::StoryRef::part(id));
    for (size_t k = 0; k < paths.size(); ++k) {
      for (const InlineObject& o : d.para(doc::StoryRef::part(id), paths[k])->objects) {
        if (o.is<InlineObject::NoteRef>()) out += "mark in paragraph " + std::to_string(k) + "; ";
      }
    }
  }
  return out;
}

// The placeholder texts of the body's controls that show their value.
std::string own_placeholders(const doc::Document& d) {
  std::string out;
  for (const doc::ControlRange& r : d.control_ranges(doc::StoryRef::body())) {
    if (!r.control.showing_placeholder) out += r.control.placeholder_text + "; ";
  }
  return out;
}

std::vector<Case> cases() {
  const auto plain = [] { return test::document({"First words here", "Second"}); };
  const auto note_then = [](std::string command) {
    return [command](Session& s) {
      s.sel = Selection::caret(doc::Pos::body(0, 5));
      run_ok(s, "references.footnote", R"({"text":"note text"})");
      caret_in_last_note(s);
      const size_t space = command.find(' ');
      run_ok(s, command.substr(0, space), command.substr(space + 1));
    };
  };
  return {
      {"a text box at the start of a footnote", plain, note_then(R"(insert.textBox {"text":"tb"})"), first_note_objects,
       "box mark ", "word/footnotes.xml", mark_in_box},
      {"WordArt at the start of a footnote", plain, note_then(R"(insert.wordArt {"text":"Art"})"), first_note_objects,
       "box mark ", "word/footnotes.xml", mark_in_box},
      {"a comment at the start of a paragraph in a block control", block_control_document,
       [](Session& s) {
         s.sel = Selection::caret(doc::Pos::body(1, 0));
         run_ok(s, "review.newComment", R"({"text":"note"})");
       },
       [](const doc::Document& d) { return std::to_string(d.comments.size()) + " comment"; }, "1 comment"},
      {"notes whose file shows no mark", notes_without_marks, [](Session&) {}, first_note_objects, "mark "},
      {"a deletion from inside a table of contents into the paragraph after it", toc_document,
       [](Session& s) {
         s.sel = Selection{doc::Pos::body(1, 5), doc::Pos::body(2, s.doc.body[2]->para()->text.size())};
         run_ok(s, "text.delete");
       },
       [](const doc::Document& d) {
         std::string out;
         for (const std::string& instr : field_instrs(d)) out += instr + "; ";
         return out;
       },
       "TOC \\o \"1-3\" \\u; "},
      {"a canvas without a border", plain, [](Session& s) { run_ok(s, "insert.canvas", R"({"fill":"00FF00"})"); },
       placements, "canvas border 0.75; "},
      {"a floating shape", plain,
       [](Session& s) {
         run_ok(s, "insert.shape", R"({"kind":"rectangle"})");
         run_ok(s, "arrange.wrap", R"({"wrap":"square"})");
       },
       placements, "shape \"square\" h \"column\" v \"paragraph\"; "},
      {"a connector", plain, [](Session& s) { run_ok(s, "insert.shape", R"({"kind":"straightConnector"})"); },
       placements, "shape \"inFrontOfText\" h \"column\" v \"paragraph\"; "},
      {"a footnote whose mark follows an empty paragraph", plain, note_then("text.newParagraph {}"), note_mark_places,
       "mark in paragraph 1; "},
      {"a footnote whose mark is in its second paragraph", plain,
       [](Session& s) {
         s.sel = Selection::caret(doc::Pos::body(0, 5));
         run_ok(s, "references.footnote", R"({"text":"note text"})");
         caret_in_last_note(s);
         run_ok(s, "text.insert", R"({"text":"Lead\r"})");
       },
       note_mark_places, "mark in paragraph 1; "},
      {"controls that show their value keep a placeholder of their own", plain,
       [](Session& s) {
         for (const char* kind : {"developer.richText", "developer.plainText", "developer.comboBox", "developer.datePicker"}) {
           s.sel = Selection::caret(doc::Pos::body(1, 0));
           run_ok(s, kind);
           run_ok(s, "developer.properties", R"({"placeholder":"Your own words"})");
           run_ok(s, "text.insert", R"({"text":"filled"})");
         }
       },
       own_placeholders, "Your own words; Your own words; Your own words; Your own words; "},
      {"a building-block control over text", plain,
       [](Session& s) {
         select(s, 0, 0, 0, 5);
         run_ok(s, "developer.buildingBlock");
       },
       placeholder_texts, "Type here.; "},
  };
}

Session session_of(doc::Document d) {
  Session s(std::move(d), std::make_shared<const Registry>(cmd::registry()));
  s.clock = [] { return int64_t{1709629622}; };
  return s;
}

TEST(FirstSave, KeepsWhatTheDocumentHoldsAndIsTheStableOne) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    Session s = session_of(c.start());
    c.edit(s);
    EXPECT_EQ(c.kept(s.doc), c.want);
    const auto first = trip(s.doc, c.part);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(c.kept(first->doc), c.want);
    if (c.markup) {
      EXPECT_EQ(c.markup(first->part_xml), "");
    }
    const auto second = trip(first->doc, c.part);
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(first_difference(first->doc, second->doc), "");
    if (c.markup) {
      EXPECT_EQ(c.markup(second->part_xml), "");
    }
  }
}

// The reopened file of a table of contents cut into still holds it as a
// field, and the save says nothing was left out.
TEST(FirstSave, AFieldCutIntoByADeletionStaysWhole) {
  Session s = session_of(toc_document());
  s.sel = Selection{doc::Pos::body(1, 5), doc::Pos::body(2, s.doc.body[2]->para()->text.size())};
  run_ok(s, "text.delete");
  EXPECT_FALSE(s.doc.has_unbalanced_field_ranges());
  auto saved = io::save_bytes_opts("toc.docx", s.doc, std::nullopt);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->warnings.size(), 0u);
}

// A field left without its end (by a file or a program) is left out of the
// save, which says so.
TEST(FirstSave, ALoneFieldMarkLeftOutIsSaid) {
  doc::Document d = test::document({"open field"});
  doc::Paragraph& p = *d.body[0].make_mut().para();
  ASSERT_TRUE(p.insert_object(0, InlineObject(doc::obj::FieldStart{"TOC", false}), doc::CharProps{}));
  auto saved = io::save_bytes_opts("lone.docx", d, std::nullopt);
  ASSERT_TRUE(saved) << saved.error();
  ASSERT_EQ(saved->warnings.size(), 1u);
  EXPECT_EQ(saved->warnings[0], "lone.docx: left out 1 field mark without a partner (a field's start or end alone)");
}

// One step of the random mix, at a place the generator picks.
using Rng = std::mt19937_64;
size_t pick(Rng& rng, size_t n) { return n == 0 ? 0 : static_cast<size_t>(rng() % n); }

void quietly(Session& s, std::string_view id, std::string_view p) { (void)s.run(id, params(p)); }

void random_step(Session& s, Rng& rng) {
  const std::vector<doc::Path> paths = s.doc.para_paths(doc::StoryRef::body());
  const doc::Path path = paths[pick(rng, paths.size())];
  const doc::Paragraph* para = s.doc.para(doc::StoryRef::body(), path);
  const uint64_t len = para ? para->text.size() : 0;
  s.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), path, 0});
  switch (pick(rng, 11)) {
    case 0:
    case 1: {
      quietly(s, "references.footnote", R"({"text":"note words"})");
      std::optional<uint32_t> last;
      for (const auto& [id, part] : s.doc.parts)
        if (part.kind == doc::PartKind::Footnote) last = id;
      if (!last) return;
      s.sel = Selection::caret(doc::Pos{doc::StoryRef::part(*last), doc::Path{0}, 0});
      quietly(s, pick(rng, 2) ? "insert.textBox" : "insert.wordArt", R"({"text":"in box"})");
      return;
    }
    case 2: quietly(s, "review.newComment", R"({"text":"remark"})"); return;
    case 3: quietly(s, "insert.canvas", pick(rng, 2) ? "{}" : R"({"outline":"FF0000"})"); return;
    case 4:
      quietly(s, "insert.shape", R"({"kind":"ellipse"})");
      quietly(s, "arrange.wrap", pick(rng, 2) ? R"({"wrap":"square"})" : R"({"wrap":"behindText"})");
      return;
    case 5: quietly(s, "insert.shape", R"({"kind":"elbowConnector"})"); return;
    case 6:
      s.sel = Selection{doc::Pos{doc::StoryRef::body(), path, 0}, doc::Pos{doc::StoryRef::body(), path, len}};
      quietly(s, pick(rng, 2) ? "developer.buildingBlock" : "developer.richText", "{}");
      return;
    case 7: {
      // From inside this paragraph into the next one, untracked.
      const size_t at = static_cast<size_t>(std::find(paths.begin(), paths.end(), path) - paths.begin());
      if (at + 1 >= paths.size() || paths[at + 1].size() != path.size()) return;
      const doc::Paragraph* next = s.doc.para(doc::StoryRef::body(), paths[at + 1]);
      s.sel = Selection{doc::Pos{doc::StoryRef::body(), path, len / 2},
                        doc::Pos{doc::StoryRef::body(), paths[at + 1], next ? next->text.size() : 0}};
      quietly(s, "text.delete", "{}");
      return;
    }
    case 8: {
      quietly(s, "references.footnote", R"({"text":"note words"})");
      std::optional<uint32_t> last;
      for (const auto& [id, part] : s.doc.parts)
        if (part.kind == doc::PartKind::Footnote) last = id;
      if (!last) return;
      s.sel = Selection::caret(doc::Pos{doc::StoryRef::part(*last), doc::Path{0}, 0});
      quietly(s, "text.insert", pick(rng, 2) ? R"({"text":"\r"})" : R"({"text":"lead\r"})");
      return;
    }
    case 9: {
      static const char* KINDS[] = {"developer.richText", "developer.plainText", "developer.comboBox", "developer.datePicker"};
      quietly(s, KINDS[pick(rng, 4)], "{}");
      quietly(s, "developer.properties", pick(rng, 2) ? R"({"placeholder":"Own prompt"})" : R"({"placeholder":"Other"})");
      if (pick(rng, 2)) quietly(s, "text.insert", R"({"text":"value"})");
      return;
    }
    default: quietly(s, "text.insert", R"({"text":"typed "})"); return;
  }
}

TEST(FirstSave, RandomMixesOfTheseObjectsAreStableFromTheFirstSave) {
  const std::vector<std::function<doc::Document()>> starts = {
      [] { return test::document({"One paragraph of words", "Another one", "A third"}); },
      block_control_document, notes_without_marks, toc_document};
  // Steps past the mix's own: a note whose mark is not in its first
  // paragraph, and a filled control with a placeholder of its own.
  const uint64_t only = env_number("BRIVEL_STABLE_SEED", 0);
  const uint64_t count = only ? 1 : env_number("BRIVEL_STABLE_COUNT", 40);
  size_t failures = 0;
  for (uint64_t k = 0; k < count && failures < 3; ++k) {
    const uint64_t seed = only ? only : 1 + k;
    Rng rng(seed);
    Session s = session_of(starts[pick(rng, starts.size())]());
    const size_t steps = 1 + pick(rng, 6);
    for (size_t i = 0; i < steps; ++i) random_step(s, rng);
    const auto first = trip(s.doc);
    const auto second = first ? trip(first->doc) : first;
    if (!first || !second) {
      ++failures;
      ADD_FAILURE() << "seed " << seed << ": " << (first ? second.error() : first.error());
      continue;
    }
    if (const std::string d = first_difference(first->doc, second->doc); !d.empty()) {
      ++failures;
      ADD_FAILURE() << "seed " << seed << " (BRIVEL_STABLE_SEED=" << seed << "):\n" << d;
    }
  }
}

}  // namespace
}  // namespace brivel::engine
