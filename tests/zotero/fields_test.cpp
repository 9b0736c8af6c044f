// Zotero's fields in the document and its preferences in custom properties.

#include "support.h"

#include "zotero/fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace brivel::zotero {
namespace {

using test::Rig;
using test::session_with;

TEST(ZoteroFields, CodesAndPreferenceNames) {
  // An empty string and nullopt are different answers: "ADDIN ZOTERO_" is a Zotero field whose
  // code is empty, while "ADDIN ZOTERO" without the underscore isn't one at all. The prefix
  // matches in any letter case and after leading blanks, but with exactly one space inside it.
  const std::vector<std::pair<std::string, std::optional<std::string>>> codes = {
      {"  ADDIN ZOTERO_ITEM CSL_CITATION   ", "ITEM CSL_CITATION"},
      {"addin zotero_BIBL {}", "BIBL {}"},
      {"ADDIN ZOTERO_", ""},
      {"\tADDIN ZOTERO_  ", ""},
      {"ADDIN EN.CITE x", std::nullopt},
      {"ADDIN ZOTERO", std::nullopt},
      {"ADDIN  ZOTERO_x", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [instruction, code] : codes) EXPECT_EQ(fields::zotero_code(instruction), code) << instruction;
  // The outer blanks are dropped before the prefix goes on, so the code comes back from
  // zotero_code without them.
  EXPECT_EQ(fields::stored_code("  ITEM x  "), "ADDIN ZOTERO_ITEM x");

  // The index must take up the whole rest of the name: a leading plus is accepted, a minus or a
  // trailing space isn't. One past UINT64_MAX gives nullopt instead of wrapping round to 0.
  const std::vector<std::pair<std::string, std::optional<uint64_t>>> names = {
      {"ZOTERO_PREF_12", 12},
      {"zotero_pref_+3", 3},
      {"ZOTERO_PREF_0", 0},
      {"ZOTERO_PREF_18446744073709551615", UINT64_MAX},
      {"ZOTERO_PREF_18446744073709551616", std::nullopt},
      {"ZOTERO_PREF_", std::nullopt},
      {"ZOTERO_PREF_+", std::nullopt},
      {"ZOTERO_PREF_-1", std::nullopt},
      {"ZOTERO_PREF_1 ", std::nullopt},
      {"ZOTERO_PREFS_1", std::nullopt},
  };
  for (const auto& [name, index] : names) EXPECT_EQ(fields::pref_index(name), index) << name;
}

TEST(ZoteroFields, PreferencesInPieces) {
  doc::Document d;
  d.custom_props.push_back(doc::CustomProp{"Client", "lpwstr", "kept"});
  // This spelling is never written by set_prefs but still parses as index 7, so the next write has
  // to clear it along with the usual names.
  d.custom_props.push_back(doc::CustomProp{"zotero_pref_+7", "lpwstr", "stale"});

  // Pieces count characters, not bytes.
  std::string text;
  // Each "é" is two bytes in UTF-8: 600 characters are 1200 bytes, and split as 255 + 255 + 90.
  for (int i = 0; i < 600; ++i) text += "é";
  ASSERT_TRUE(fields::set_prefs(d, text));
  // "Client" and three new pieces; the stale piece 7 is gone.
  ASSERT_EQ(d.custom_props.size(), 4u);
  EXPECT_EQ(d.custom_props[0].name, "Client");
  const std::vector<std::pair<std::string, size_t>> pieces = {
      {"ZOTERO_PREF_1", 255}, {"ZOTERO_PREF_2", 255}, {"ZOTERO_PREF_3", 90}};
  for (size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(d.custom_props[i + 1].name, pieces[i].first);
    EXPECT_EQ(d.custom_props[i + 1].kind, "lpwstr");
    // size() counts bytes, hence twice the number of characters.
    EXPECT_EQ(d.custom_props[i + 1].value.size(), pieces[i].second * 2);
  }
  EXPECT_EQ(fields::get_prefs(d), text);

  // A shorter text must also remove the old pieces 2 and 3, or reading would carry on into them
  // after the new piece 1.
  ASSERT_TRUE(fields::set_prefs(d, std::string(100, 'x')));
  ASSERT_EQ(d.custom_props.size(), 2u);
  EXPECT_EQ(d.custom_props[1].name, "ZOTERO_PREF_1");
  EXPECT_EQ(fields::get_prefs(d), std::string(100, 'x'));

  // Stored the way Word's plugin reads it, handed back as Zotero wrote it.
  const std::string mark = R"(<pref name="fieldType" value="ReferenceMark"/>)";
  ASSERT_TRUE(fields::set_prefs(d, mark));
  EXPECT_EQ(d.custom_props[1].value, R"(<pref name="fieldType" value="Field"/>)");
  EXPECT_EQ(fields::get_prefs(d), mark);

  // A gap ends the text.
  doc::Document gap;
  gap.custom_props = {{"ZOTERO_PREF_1", "lpwstr", "a"}, {"zotero_pref_3", "lpwstr", "c"}};
  EXPECT_EQ(fields::get_prefs(gap), "a");
  // An empty text leaves no piece behind, not even piece 3, which reading never reached.
  ASSERT_TRUE(fields::set_prefs(gap, ""));
  EXPECT_TRUE(gap.custom_props.empty());

  // Past the last piece: refused whole, nothing changed.
  doc::Document full;
  // Exactly full: 10,000 pieces of 255 characters are 2,550,000 characters.
  ASSERT_TRUE(fields::set_prefs(full, std::string(10'000 * 255, 'p')));
  EXPECT_EQ(full.custom_props.size(), 10'000u);
  EXPECT_EQ(fields::get_prefs(full).size(), 10'000u * 255);
  // One character more would need piece 10,001. It is written with another letter so that the last
  // check can tell the old text from a partial overwrite.
  auto over = fields::set_prefs(full, std::string(10'000 * 255 + 1, 'q'));
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "Zotero's document preferences are longer than 10000 pieces of 255 characters");
  EXPECT_EQ(full.custom_props.size(), 10'000u);
  EXPECT_EQ(full.custom_props[0].value[0], 'p');
}

// The note reference objects of the body, in order.
std::vector<doc::obj::NoteRef*> note_refs(engine::Session& s) {
  // The pointers lead into the paragraphs' own objects, so use them before any edit that could
  // move those objects.
  std::vector<doc::obj::NoteRef*> out;
  for (const doc::Path& path : s.doc.para_paths(doc::StoryRef::body())) {
    doc::Paragraph* p = *s.doc.para_mut(doc::StoryRef::body(), path);
    for (doc::InlineObject& o : p->objects) {
      if (auto* ref = std::get_if<doc::obj::NoteRef>(&o.value)) out.push_back(ref);
    }
  }
  return out;
}

TEST(ZoteroFields, ListInReadingOrderWithNoteNumbers) {
  Rig rig(session_with({"Text "}));
  rig.cite("P");
  rig.cite("Q", 1);   // a new footnote; the caret stays in it
  rig.cite("R");      // after Q in the same note
  // Without this move "S" would land in the footnote too and get index 1 instead of 0.
  rig.session->sel = engine::Selection::caret(rig.session->doc.end_of(doc::StoryRef::body()));
  rig.cite("S");

  const std::vector<ZField> list = fields::list(rig.session->doc);
  ASSERT_EQ(list.size(), 4u);
  // Index 0 means the field stands in the body; Q and R share note 1.
  const std::vector<std::pair<std::string, uint32_t>> want = {{"P", 0}, {"Q", 1}, {"R", 1}, {"S", 0}};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(list[i].code, want[i].first);
    EXPECT_EQ(list[i].note_index, want[i].second);
  }
  EXPECT_EQ(rig.text("Document_getFields", "[1]"), R"([[1,2,3,4],["P","Q","R","S"],[0,1,1,0]])");

  // Where a field's result starts and ends.
  const ZField& p = list[0];
  // The start itself is outside, while everything from content_start up to and including end is
  // inside.
  EXPECT_FALSE(p.contains(p.start));
  EXPECT_TRUE(p.contains(p.content_start()));
  EXPECT_TRUE(p.contains(p.end));
  EXPECT_FALSE(p.contains(p.after()));
  EXPECT_FALSE(p.contains(list[1].content_start()));

  // Headers take no citation; notes do.
  EXPECT_TRUE(fields::can_insert_at(rig.session->doc, list[1].start));
  EXPECT_TRUE(fields::can_insert_at(rig.session->doc, p.start));
  doc::BlockList header;
  header.push_back(doc::para_block(doc::Paragraph::with_text("Head", {})));
  const uint32_t id = *rig.session->doc.add_part(doc::PartKind::Header, std::move(header));
  EXPECT_FALSE(fields::can_insert_at(rig.session->doc, doc::Pos{doc::StoryRef::part(id), doc::Path{0}, 0}));
  // No part has this id: the answer is a plain false, not a failure.
  EXPECT_FALSE(fields::can_insert_at(rig.session->doc, doc::Pos{doc::StoryRef::part(999), doc::Path{0}, 0}));
}

TEST(ZoteroFields, CustomMarkedNotesTakeTheLastNumber) {
  // A custom mark first: note 1 all the same; after two numbered notes: 2.
  Rig rig(session_with({"A"}));
  // At the very start, so that this note comes before the others in reading order.
  rig.session->sel = engine::Selection::caret(doc::Pos::body(0, 0));
  rig.cite("first", 1);
  rig.session->sel = engine::Selection::caret(rig.session->doc.end_of(doc::StoryRef::body()));
  rig.cite("second", 1);
  rig.session->sel = engine::Selection::caret(rig.session->doc.end_of(doc::StoryRef::body()));
  rig.cite("third", 1);
  rig.session->sel = engine::Selection::caret(rig.session->doc.end_of(doc::StoryRef::body()));
  rig.cite("fourth", 1);
  std::vector<doc::obj::NoteRef*> refs = note_refs(*rig.session);
  ASSERT_EQ(refs.size(), 4u);
  // The marks are set on the objects directly, after all four insertions, so the list below has to
  // work the numbers out from the document as it now stands.
  refs[0]->custom = "*";
  refs[3]->custom = "†";
  std::vector<uint32_t> numbers;
  for (const ZField& f : fields::list(rig.session->doc)) numbers.push_back(f.note_index);
  // In order: "*" has no numbered note before it and takes 1, the second note is 1, the third is
  // 2, and "†" repeats that 2.
  EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 1, 2, 2}));
}

}  // namespace
}  // namespace brivel::zotero
