// Text inserted from another file brings what the file holds besides its
// text: its lists keep numbering (as lists of their own, or continuing this
// document's where they are its own), its tracked changes keep who made
// them and when, and a bookmark whose name this document already uses is
// renamed, with the references to it, and said. Inserted into a comment,
// the file's comments stay behind, and that is said too.

#include "cmd_support.h"
#include "doc/block/block.h"
#include "doc/document/document.h"
#include "engine/cmd/insert/bring.h"
#include "engine/io/io.h"
#include "support/commands.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brivel::engine {
namespace {

using namespace cmd_test;
using doc::InlineObject;

// A failed ASSERT leaves just this helper, not the test that called it: the failure is recorded
// and the caller goes on without the object.
void add_object(doc::Paragraph& p, uint64_t at, InlineObject object, doc::CharProps props = {}) {
  ASSERT_TRUE(p.insert_object(at, std::move(object), props));
}

// Goes through make_mut, so the reference returned is to a block that can be changed. The pointer
// from para() is followed unchecked: `block` must be a valid index and name a paragraph.
doc::Paragraph& para_of(doc::Document& d, size_t block) { return *d.body[block].make_mut().para(); }

// Writes the document as this program's own file and as a Word file;
// returns their paths.
std::vector<std::string> write_both(const std::filesystem::path& dir, const std::string& stem, const doc::Document& d) {
  const std::string json_path = (dir / (stem + ".json")).string();
  const std::string docx_path = (dir / (stem + ".docx")).string();
  // The stream is a temporary, closed at the end of the statement, so the file is complete on disk
  // before a test reads it back.
  std::ofstream(json_path, std::ios::binary) << doc::write_document_file(d);
  auto docx = io::save_bytes_opts(docx_path, d, std::nullopt);
  EXPECT_TRUE(docx) << docx.error();
  // When the Word save fails, the failure is recorded and nothing is written, yet the path is
  // still returned, so the caller's round for that path fails as well.
  if (docx) {
    std::ofstream(docx_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(docx->bytes.data()), static_cast<std::streamsize>(docx->bytes.size()));
  }
  return {json_path, docx_path};
}

// Inserts at the session's present selection, so set `s.sel` first. A failed command is recorded
// and gives a null value, which lets the caller's later checks still run and report.
json::Value insert_file(Session& s, const std::string& path, std::string_view command = "insert.textFromFile") {
  auto r = s.run(command, json::Value::object({{"path", json::Value(path)}}));
  EXPECT_TRUE(r) << r.error().to_string();
  return r ? *r : json::Value();
}

// A result without a "warnings" key gives the empty string, while an empty array would give "[]".
// The compact JSON keeps quotes and escapes, so tests can compare the whole wording exactly.
std::string warnings_of(const json::Value& result) {
  const json::Value* w = result.get("warnings");
  return w ? w->to_compact() : "";
}

// The numbering reference of the body paragraph whose text begins with
// `text`.
std::optional<doc::NumRef> list_of(const doc::Document& d, std::string_view text) {
  // Looks at the top-level blocks alone, and the first match wins. Two kinds of absence stay
  // apart: no such paragraph gives nullopt, a paragraph outside any list gives a default NumRef,
  // whose num is 0.
  for (const Arc<doc::Block>& block : d.body) {
    const doc::Paragraph* p = block->para();
    if (p && p->text.starts_with(text)) return p->props->numbering ? *p->props->numbering : doc::NumRef{};
  }
  return std::nullopt;
}

// The levels of the list a num id names, for comparing definitions.
std::vector<doc::Level> levels_of(const doc::Document& d, uint32_t num) {
  // Two steps: the id finds a num, and the num's abstract_id finds the definition holding the
  // levels. An id that leads to no definition gives an empty vector.
  for (const doc::Num& n : d.numbering.nums) {
    if (n.id != num) continue;
    for (const doc::AbstractNum& a : d.numbering.abstracts) {
      if (a.id == n.abstract_id) return a.levels;
    }
  }
  return {};
}

// Replaces the paragraph's whole numbering reference. Levels count from 0, so the default is the
// outermost one.
void set_list(doc::Paragraph& p, uint32_t num, uint8_t level = 0) {
  p.props.make_mut().numbering = doc::NumRef{num, level};
}

TEST(InsertedFileBrings, ItsListsAsListsOfTheirOwnOrContinuingTheDocumentsOwn) {
  ::brivel::test::TempDir dir("inserted-lists");
  // The file: a numbered list and a bulleted one.
  doc::Document file = test::document({"one", "two", "dot", "plain"});
  const uint32_t numbered = file.numbering.add_list(doc::ListKind(doc::ListKind::Number));
  const uint32_t bulleted = file.numbering.add_list(doc::ListKind(doc::ListKind::Bullet));
  set_list(para_of(file, 0), numbered);
  // One level down in the same list, to see that an item's level comes along as well as its list.
  set_list(para_of(file, 1), numbered, 1);
  set_list(para_of(file, 2), bulleted);

  for (const std::string& path : write_both(dir.path(), "lists", file)) {
    SCOPED_TRACE(path);
    // A document with a list of its own under the file's first id, of
    // another kind: the file's lists come as lists of their own.
    Session s = real_session({"Target", "end"});
    // Each document hands out its own ids, so the first list here gets the id the file's numbered
    // list has. The ASSERT below makes sure of that clash, without which the test would prove
    // nothing.
    const uint32_t own = s.doc.numbering.add_list(doc::ListKind(doc::ListKind::LowerRoman));
    ASSERT_EQ(own, numbered);
    set_list(para_of(s.doc, 0), own);
    s.sel = Selection::caret(doc::Pos::body(1, 0));
    insert_file(s, path);
    const auto one = list_of(s.doc, "one");
    const auto two = list_of(s.doc, "two");
    const auto dot = list_of(s.doc, "dot");
    // Guards the dereferences below: a missing paragraph ends the test here instead of reading an
    // empty optional.
    ASSERT_TRUE(one && two && dot);
    EXPECT_NE(one->num, 0u);
    EXPECT_NE(one->num, own);
    // The two items shared a list in the file and must still share one, whatever new id it was
    // given.
    EXPECT_EQ(two->num, one->num);
    EXPECT_EQ(two->level, 1);
    EXPECT_NE(dot->num, 0u);
    EXPECT_NE(dot->num, one->num);
    // The ids differ between the two documents, so each side is looked up by its own id and the
    // definitions are compared by their levels.
    EXPECT_EQ(levels_of(s.doc, one->num), levels_of(file, numbered));
    EXPECT_EQ(levels_of(s.doc, dot->num), levels_of(file, bulleted));
    EXPECT_EQ(list_of(s.doc, "Target")->num, own);
    EXPECT_EQ(list_of(s.doc, "plain")->num, 0u);
  }

  // The file saved from this document: its list is the document's own, and
  // the inserted items continue it.
  Session s = real_session({"first item", "after"});
  const uint32_t own = s.doc.numbering.add_list(doc::ListKind(doc::ListKind::Number));
  set_list(para_of(s.doc, 0), own);
  // Counted before anything is inserted: continuing an existing list must add neither a num nor a
  // definition.
  const size_t lists_before = s.doc.numbering.nums.size();
  const size_t definitions_before = s.doc.numbering.abstracts.size();
  const doc::Document saved = s.doc;
  for (const std::string& path : write_both(dir.path(), "own", saved)) {
    SCOPED_TRACE(path);
    // Each round starts from the saved copy, so the items inserted from the first file don't count
    // in the second round.
    Session again(saved, std::make_shared<const Registry>(cmd::registry()));
    again.sel = Selection::caret(doc::Pos::body(1, 0));
    insert_file(again, path);
    size_t items = 0;
    for (const Arc<doc::Block>& block : again.doc.body) {
      const doc::Paragraph* p = block->para();
      if (p && p->text.starts_with("first item")) {
        ++items;
        ASSERT_TRUE(p->props->numbering);
        EXPECT_EQ(p->props->numbering->num, own);
      }
    }
    // The document's own "first item" and the inserted one. Fewer would mean that nothing came in,
    // and the check on the num above would then have passed on the original alone.
    EXPECT_EQ(items, 2u);
    EXPECT_EQ(again.doc.numbering.nums.size(), lists_before);
    EXPECT_EQ(again.doc.numbering.abstracts.size(), definitions_before);
  }
}

TEST(InsertedFileBrings, ItsTrackedChangesWithTheirAuthorsAndDates) {
  ::brivel::test::TempDir dir("inserted-changes");
  doc::Document file = test::document({"kept inserted deleted", "restyled"});
  // Text refers to a revision by its index in this vector, so the order of these three matters: 0
  // is the insertion, 1 the deletion, 2 the formatting change.
  file.revisions.push_back(doc::Revision::make(doc::RevisionKind::Insert, "Ins Author", "2024-02-02T00:00:00Z"));
  file.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, "Del Author", "2024-03-03T00:00:00Z"));
  file.revisions.push_back(doc::Revision::make(doc::RevisionKind::Format, "Fmt Author", "2024-04-04T00:00:00Z"));
  doc::Paragraph& first = para_of(file, 0);
  // Offsets are half open: in "kept inserted deleted", 5 to 13 covers "inserted" and 14 to 21
  // covers "deleted".
  ASSERT_TRUE(first.format(5, 13, [&](doc::CharProps& p) { p.ins = 0; }));
  ASSERT_TRUE(first.format(14, 21, [&](doc::CharProps& p) { p.del = 1; }));
  doc::Paragraph& second = para_of(file, 1);
  doc::ParaProps before;
  second.props.make_mut().style = std::string("Heading1");
  // The tracked change holds the properties from before it, here the defaults, while the paragraph
  // itself already has the new style.
  second.props.make_mut().fmt_change = doc::PropChange<doc::ParaProps>{2, before};

  for (const std::string& path : write_both(dir.path(), "changes", file)) {
    SCOPED_TRACE(path);
    Session s = real_session({"Target"});
    // The document's own changes hold the ids the file's use.
    s.doc.revisions.push_back(doc::Revision::make(doc::RevisionKind::Insert, "Own", "2020-01-01T00:00:00Z"));
    s.doc.revisions.push_back(doc::Revision::make(doc::RevisionKind::Delete, "Own", "2020-01-01T00:00:00Z"));
    // A copy, as the insertion may append to the session's vector.
    const std::vector<doc::Revision> own = s.doc.revisions;
    s.sel = Selection::caret(doc::Pos::body(0, 6));
    insert_file(s, path);
    // A multiset, so the order of the changes doesn't matter but a change listed twice fails. No
    // text carries the document's own two revisions, so just the file's three are expected.
    std::multiset<std::string> seen;
    const json::Value changes = MUST(s.run("review.changes", json::Value::object()));
    for (const json::Value& c : *changes.as_array()) {
      const json::Value* author = c.get("author");
      const json::Value* date = c.get("date");
      // A missing author or date shows as "-", so a lost one appears in the failure message.
      seen.insert(std::string(author && author->as_string() ? *author->as_string() : "-") + " " +
                  std::string(date && date->as_string() ? *date->as_string() : "-"));
    }
    EXPECT_EQ(seen, (std::multiset<std::string>{"Ins Author 2024-02-02T00:00:00Z", "Del Author 2024-03-03T00:00:00Z",
                                                 "Fmt Author 2024-04-04T00:00:00Z"}));
    // The document's own revisions stay as they were.
    ASSERT_GE(s.doc.revisions.size(), own.size());
    // Own revisions must keep their index as well as their content, since text refers to them by
    // index. The ASSERT above keeps the indexing within bounds.
    for (size_t k = 0; k < own.size(); ++k) EXPECT_EQ(s.doc.revisions[k], own[k]);
  }
}

// A document whose bookmark "mark1" the file uses too, with references to
// it of every kind.
doc::Document bookmark_file() {
  doc::Document d = test::document({"Heading", "See above", "Link"});
  doc::Paragraph& heading = para_of(d, 0);
  // The mark1 pair encloses the heading's text. The mark2 pair is put at its end with nothing
  // between. The size is read anew for each call, so each object goes after what is there by then.
  add_object(heading, heading.text.size(), InlineObject(doc::obj::BookmarkEnd{"mark1"}));
  add_object(heading, 0, InlineObject(doc::obj::BookmarkStart{"mark1"}));
  add_object(heading, heading.text.size(), InlineObject(doc::obj::BookmarkStart{"mark2"}));
  add_object(heading, heading.text.size(), InlineObject(doc::obj::BookmarkEnd{"mark2"}));
  doc::Paragraph& refs = para_of(d, 1);
  add_object(refs, refs.text.size(), InlineObject(doc::obj::Field{"REF mark1 \\h", "Heading", false, false}));
  add_object(refs, refs.text.size(), InlineObject(doc::obj::Field{"PAGEREF \"mark1\" \\h", "1", false, false}));
  add_object(refs, refs.text.size(), InlineObject(doc::obj::Field{"REF mark2", "", false, false}));
  doc::Paragraph& link = para_of(d, 2);
  // A link names its bookmark in the character properties, after a "#", and not in a field
  // instruction, so renaming has to reach it separately.
  EXPECT_TRUE(link.format(0, 4, [](doc::CharProps& p) { p.link = std::string("#mark1"); }));
  return d;
}

// Collects starts and not ends, so a bookmark counts once. Names come in the order of the text and
// duplicates are kept, so a clash left in place would show as the same name twice.
std::vector<std::string> bookmark_names(const doc::Document& d) {
  std::vector<std::string> out;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    for (const InlineObject& o : d.para(doc::StoryRef::body(), path)->objects) {
      if (const auto* b = o.as<InlineObject::BookmarkStart>()) out.push_back(b->name);
    }
  }
  return out;
}

std::vector<std::string> instructions(const doc::Document& d) {
  std::vector<std::string> out;
  for (const doc::Path& path : d.para_paths(doc::StoryRef::body())) {
    for (const InlineObject& o : d.para(doc::StoryRef::body(), path)->objects) {
      // A field may stand as one object or begin with a FieldStart. Both are gathered, so the
      // check holds for either form.
      if (const auto* f = o.as<InlineObject::Field>()) out.push_back(f->instr);
      if (const auto* f = o.as<InlineObject::FieldStart>()) out.push_back(f->instr);
    }
  }
  return out;
}

TEST(InsertedFileBrings, ABookmarkOfATakenNameRenamedWithItsReferencesAndSaid) {
  ::brivel::test::TempDir dir("inserted-bookmarks");
  for (const std::string& path : write_both(dir.path(), "marks", bookmark_file())) {
    for (const char* command : {"insert.textFromFile", "insert.object"}) {
      SCOPED_TRACE(path + " " + command);
      Session s = real_session({"Own heading", "after"});
      select(s, 0, 0, 0, 3);
      ASSERT_TRUE(s.run("insert.bookmark", params(R"({"name":"mark1"})")));
      // The caret is in the second paragraph, so the document's own mark1 comes before the
      // inserted names in the lists expected below.
      s.sel = Selection::caret(doc::Pos::body(1, 0));
      const json::Value result = insert_file(s, path, command);
      EXPECT_EQ(warnings_of(result),
                R"(["1 bookmark of the inserted file renamed, as this document has one of that name: \"mark1\" is \"mark1_1\""])");
      EXPECT_EQ(bookmark_names(s.doc), (std::vector<std::string>{"mark1", "mark1_1", "mark2"}));
      EXPECT_EQ(instructions(s.doc),
                (std::vector<std::string>{"REF mark1_1 \\h", "PAGEREF \"mark1_1\" \\h", "REF mark2"}));
      // Stays false when no "Link" paragraph arrived, so a lost paragraph fails the test just as a
      // link left on the old name does.
      bool linked = false;
      for (const Arc<doc::Block>& block : s.doc.body) {
        const doc::Paragraph* p = block->para();
        if (!p || !p->text.starts_with("Link")) continue;
        linked = p->runs.front().props->link == std::string("#mark1_1");
      }
      EXPECT_TRUE(linked);

      // Saved, every bookmark has a name and an id of its own.
      auto saved = io::save_bytes_opts("out.docx", s.doc, std::nullopt);
      ASSERT_TRUE(saved) << saved.error();
      auto reopened = io::open_bytes("out.docx", saved->bytes);
      ASSERT_TRUE(reopened) << reopened.error();
      EXPECT_EQ(bookmark_names(*reopened), (std::vector<std::string>{"mark1", "mark1_1", "mark2"}));
    }
  }
}

TEST(InsertedFileBrings, NoWordAboutBookmarksWhenNoNameClashes) {
  ::brivel::test::TempDir dir("inserted-bookmarks-apart");
  const std::vector<std::string> paths = write_both(dir.path(), "marks", bookmark_file());
  Session s = real_session({"Own", "after"});
  select(s, 0, 0, 0, 3);
  ASSERT_TRUE(s.run("insert.bookmark", params(R"({"name":"other"})")));
  s.sel = Selection::caret(doc::Pos::body(1, 0));
  const json::Value result = insert_file(s, paths[0]);
  // Empty means that the result has no "warnings" key at all.
  EXPECT_EQ(warnings_of(result), "");
  EXPECT_EQ(bookmark_names(s.doc), (std::vector<std::string>{"other", "mark1", "mark2"}));
}

TEST(InsertedFileBrings, RenamedInstructions) {
  struct Case {
    std::string_view instr;
    std::optional<std::string_view> renamed;
  };
  // Old name to new. The second pair has letters of more than one byte in UTF-8.
  const std::map<std::string, std::string> renames = {{"mark1", "mark1_1"}, {"Ünï", "Ünï_1"}};
  // The field's name matches in either case, and spaces, quotes and switches are kept. HYPERLINK
  // names a bookmark just after its \l switch, so "mark1" as its plain argument is left alone.
  // Names match whole: mark10 is not mark1. Where nothing is renamed the result is nullopt, not an
  // unchanged copy.
  const std::vector<Case> cases = {
      {"REF mark1 \\h", "REF mark1_1 \\h"},
      {" ref mark1", " ref mark1_1"},
      {"PAGEREF \"mark1\" \\h", "PAGEREF \"mark1_1\" \\h"},
      {"NOTEREF mark1 \\f \\h", "NOTEREF mark1_1 \\f \\h"},
      {"REF Ünï", "REF Ünï_1"},
      {"HYPERLINK \\l \"mark1\"", "HYPERLINK \\l \"mark1_1\""},
      {"HYPERLINK \"https://example.org\" \\l mark1 \\o \"tip\"", "HYPERLINK \"https://example.org\" \\l mark1_1 \\o \"tip\""},
      {"HYPERLINK \"mark1\"", std::nullopt},
      {"REF mark10", std::nullopt},
      {"REF", std::nullopt},
      {"TOC \\o \"1-3\"", std::nullopt},
      {"mark1", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.instr));
    const std::optional<std::string> got = cmd::insert::renamed_instr(c.instr, renames);
    EXPECT_EQ(got, c.renamed ? std::optional<std::string>(std::string(*c.renamed)) : std::nullopt);
  }
}

TEST(InsertedFileBrings, ARenamedBookmarkStaysWithinFortyCharacters) {
  ::brivel::test::TempDir dir("inserted-long-mark");
  // Word allows at most 40 characters in a bookmark name, so this one leaves no room for a suffix.
  const std::string long_name(40, 'x');
  doc::Document file = test::document({"Long"});
  doc::Paragraph& p = para_of(file, 0);
  add_object(p, p.text.size(), InlineObject(doc::obj::BookmarkEnd{long_name}));
  add_object(p, 0, InlineObject(doc::obj::BookmarkStart{long_name}));
  const std::vector<std::string> paths = write_both(dir.path(), "long", file);
  Session s = real_session({"Own", "after"});
  select(s, 0, 0, 0, 3);
  ASSERT_TRUE(s.run("insert.bookmark", json::Value::object({{"name", json::Value(long_name)}})));
  s.sel = Selection::caret(doc::Pos::body(1, 0));
  insert_file(s, paths[0]);
  // The name gives up its last two characters for the suffix: 38 + 2 = 40.
  EXPECT_EQ(bookmark_names(s.doc), (std::vector<std::string>{long_name, std::string(38, 'x') + "_1"}));
}

TEST(InsertedFileBrings, IntoACommentItsCommentsStayBehindAndThatIsSaid) {
  ::brivel::test::TempDir dir("inserted-into-comment");
  doc::Document file = test::document({"commented words", "more", "last"});
  // A section break with a header, which a comment has no place for.
  doc::Part header;
  header.kind = doc::PartKind::Header;
  header.blocks.push_back(doc::para_block(doc::Paragraph::with_text("their header", {})));
  file.parts.emplace(2, std::move(header));
  para_of(file, 1).section = doc::SectionProps();
  // The section refers to its header by the key the part was stored under above.
  para_of(file, 1).section->headers.default_ = 2;
  doc::Part text;
  text.kind = doc::PartKind::Comment;
  text.blocks.push_back(doc::para_block(doc::Paragraph::with_text("their remark", {})));
  file.parts.emplace(1, std::move(text));
  doc::Comment c;
  c.author = "Them";
  c.part = 1;
  // Comment ids and part ids are separate numbers: comment 0 keeps its text in part 1, and the
  // markers in the text carry the comment's id, 0.
  file.comments.mut().emplace(0, c);
  doc::Paragraph& first = para_of(file, 0);
  // The end goes in first, so that 9, the length of "commented", is counted in text that nothing
  // has been added to yet.
  add_object(first, 9, InlineObject(doc::obj::CommentEnd{0}));
  add_object(first, 0, InlineObject(doc::obj::CommentStart{0}));

  for (const std::string& path : write_both(dir.path(), "commented", file)) {
    SCOPED_TRACE(path);
    Session s = real_session({"Own words"});
    select(s, 0, 0, 0, 3);
    ASSERT_TRUE(s.run("review.newComment", params(R"({"text":"mine"})")));
    // The session has one comment at this point, so the first entry is the one just made. The
    // caret then goes to the start of that comment's own text.
    const uint32_t own_part = s.doc.comments.begin()->second.part;
    s.sel = Selection::caret(doc::Pos{doc::StoryRef::part(own_part), doc::Path{0}, 0});
    const json::Value result = insert_file(s, path);
    EXPECT_EQ(warnings_of(result),
              R"(["1 comment of the inserted file left out: a comment can't hold comments",)"
              R"("1 section break of the inserted file left out, with its headers and footers: sections divide only the main text"])");
    EXPECT_EQ(s.doc.comments.size(), 1u);
    // Parts are checked besides the comments themselves: a comment or header left out must not
    // leave its part behind in the document.
    size_t comment_parts = 0;
    for (const auto& [id, part] : s.doc.parts) {
      comment_parts += part.kind == doc::PartKind::Comment ? 1 : 0;
      EXPECT_NE(part.kind, doc::PartKind::Header);
    }
    EXPECT_EQ(comment_parts, 1u);
    // The markers must go too, or they would refer to a comment that was not brought along.
    for (const doc::Path& path_in : s.doc.para_paths(doc::StoryRef::part(own_part))) {
      for (const InlineObject& o : s.doc.para(doc::StoryRef::part(own_part), path_in)->objects) {
        EXPECT_FALSE(o.is<InlineObject::CommentStart>() || o.is<InlineObject::CommentEnd>());
      }
    }
    // Leaving the comments out must not cost the words they were attached to.
    EXPECT_NE(s.doc.plain_text(doc::StoryRef::part(own_part)).find("commented words"), std::string::npos);
  }
}

}  // namespace
}  // namespace brivel::engine
