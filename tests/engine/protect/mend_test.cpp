// What the guards compare besides text, marks and objects (sections,
// tables, styles, settings and the other document-wide records), filling
// in forms, and the shortcut over shared blocks held to the full
// comparison.

#include "doc/table/table.h"
#include "protect_support.h"

#include <gtest/gtest.h>

#include <random>

namespace brivel::engine {
namespace {

using namespace protect_test;
namespace protect = cmd::protect;

// Checks what the guards compare apart from paragraph text: sections, tables, styles, settings and
// other records of the whole document, and the controls of a form. Commands start with the caret
// in a place that may be edited, so they are refused for what they change elsewhere, and the
// document must then equal the copy taken before. The last test makes random documents and edits
// and holds the quick comparison, which relies on blocks shared between copies, to the full one.
constexpr std::string_view OUTSIDE = "only the editable regions of this protected document can change";

// A read-only session whose one paragraph "a<0b>0c" has the caret in its
// region (just before "b").
Session read_only_with_region() {
  Session s = session_of({"a<0b>0c"}, "readOnly");
  // The start anchor takes offsets 1 to 3, so 4 is the first place inside the region.
  select(s, 0, 4, 0, 4);
  return s;
}

TEST(ProtectMend, ChangesBeyondParagraphContentAreRolledBack) {
  struct Case {
    std::string_view id;
    std::string_view p;
  };
  // Each of these commands changes something that belongs to no paragraph. A comparison of
  // paragraph pieces alone would let them through.
  const std::vector<Case> cases = {
      {"layout.orientation", R"({"value":"landscape"})"},
      {"layout.margins", R"({"top":100,"bottom":100,"left":100,"right":100})"},
      {"design.pageColor", R"({"color":"FF0000"})"},
      {"styles.create", R"({"name":"Mine"})"},
  };
  for (const Case& c : cases) {
    Session s = read_only_with_region();
    const doc::Document before = s.doc;
    auto r = s.run(c.id, params(c.p));
    ASSERT_FALSE(r) << c.id;
    EXPECT_EQ(r.error().to_string(), "not available: " + std::string(c.id) + ": " + std::string(OUTSIDE));
    EXPECT_TRUE(s.doc == before) << c.id;
  }
  // Typing in the region still passes.
  Session s = read_only_with_region();
  ASSERT_TRUE(s.run("text.insert", params(R"({"text":"x"})")));
  EXPECT_EQ(texts(s), "a#xb#c");
}

TEST(ProtectMend, SectionBreaksAndTablesOutsideTheRegions) {
  // A section ends with the first paragraph, whose mark lies outside its
  // region.
  Session s = session_of({"a<0b>0", "c"}, "readOnly");
  // Giving the paragraph a section of its own makes it end one. The orientation command then has
  // this section to change, not just the document's last one.
  s.doc.body[0].make_mut().para()->section = s.doc.last_section;
  select(s, 0, 4, 0, 4);
  auto r = s.run("layout.orientation", params(R"({"value":"landscape"})"));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().to_string().find(OUTSIDE), std::string::npos);
  // The section break itself is no obstacle: typing in the region still passes after the refusal.
  ASSERT_TRUE(s.run("text.insert", params(R"({"text":"x"})")));

  // A region inside a table cell: a row inserted below changes the table.
  Session t = session_of({"before"});
  ASSERT_TRUE(t.run("insert.table", params(R"({"rows":2,"cols":2})")));
  doc::Path cell_para;
  for (const doc::Path& path : t.doc.para_paths(doc::StoryRef::body())) {
    // A path with one step is a paragraph directly in the body; a longer one leads into a
    // container, here a table cell. The first such paragraph is taken.
    if (path.size() > 1) {
      cell_para = path;
      break;
    }
  }
  ASSERT_FALSE(cell_para.empty());
  doc::Paragraph& in_cell = *MUST(t.doc.para_mut(doc::StoryRef::body(), cell_para));
  // Both anchors go in at offset 0, the end first, so that the start pushes it to the right. The
  // result is an empty region with its start at 0 to 2 and its end at 3 to 5, and the caret at 3
  // lies between them.
  ASSERT_TRUE(in_cell.insert_object(0, InlineObject(InlineObject::PermEnd{0}), doc::CharProps{}));
  ASSERT_TRUE(in_cell.insert_object(0, InlineObject(InlineObject::PermStart{0, "everyone", ""}), doc::CharProps{}));
  // Protection comes last, because under it the table could not have been inserted.
  t.doc.settings.protection = "readOnly";
  t.sel = Selection::caret(doc::Pos{doc::StoryRef::body(), cell_para, 3});
  const doc::Document before = t.doc;
  auto row = t.run("table.insertRowBelow", params("{}"));
  ASSERT_FALSE(row);
  EXPECT_NE(row.error().to_string().find(OUTSIDE), std::string::npos);
  EXPECT_TRUE(t.doc == before);
  // Typing at the old caret passes, so the rollback has left the selection in the region.
  ASSERT_TRUE(t.run("text.insert", params(R"({"text":"x"})")));
}

TEST(ProtectMend, DocumentWideRecordsCompared) {
  const doc::Document before = document_of({"a<0b>0c"});
  using Change = void (*)(doc::Document&);
  // Each entry alters one record and no paragraph, so each must make the comparison fail by
  // itself.
  const std::vector<std::pair<std::string_view, Change>> changes = {
      {"numbering", [](doc::Document& d) { d.numbering.nums.emplace_back(); }},
      {"sources", [](doc::Document& d) { d.sources.emplace_back(); }},
      {"custom", [](doc::Document& d) { d.set_custom_prop("Client", "Acme"); }},
      {"core", [](doc::Document& d) { d.core.title = "Other"; }},
      {"settings", [](doc::Document& d) { d.settings.default_tab = 20; }},
      {"protection", [](doc::Document& d) { d.settings.protection = "none"; }},
      {"last section", [](doc::Document& d) { d.last_section.page_w += 10; }},
      {"styles", [](doc::Document& d) { d.styles.make_mut().styles.pop_back(); }},
  };
  for (const auto& [name, change] : changes) {
    // A fresh copy each time, so that an earlier change can't be the reason for a later failure.
    doc::Document after = before;
    change(after);
    EXPECT_FALSE(protect::outside_unchanged(before, after, "Bo", protect::Scope::Regions)) << name;
  }
  // Change tracking may change: the engine switches it on itself.
  doc::Document tracked = before;
  tracked.settings.track_changes = true;
  EXPECT_TRUE(protect::outside_unchanged(before, tracked, "Bo", protect::Scope::Regions));
}

// The brackets in the pattern mark where the control starts and ends. There is no editable region:
// under "forms" the controls alone decide what can be filled in.
Session form(std::string_view pattern, std::vector<doc::ContentControl> controls) {
  doc::Document d;
  d.body.clear();
  d.body.push_back(doc::para_block(para_of(pattern, std::move(controls))));
  return session_over(std::move(d), "forms");
}

doc::ContentControl control(doc::ControlKind kind, doc::ControlLock lock = doc::ControlLock::Unlocked) {
  doc::ContentControl c = doc::ContentControl::make(std::move(kind));
  c.lock = lock;
  c.showing_placeholder = false;
  return c;
}

TEST(ProtectMend, FormsAreFilledInsideOpenControlsOnly) {
  // "a" 0, start anchor 1-3, "bc" 4-5, end anchor 6-8, "d" 9.
  const doc::ContentControl open = control(doc::ControlKind::RichText{});
  const doc::ContentControl locked = control(doc::ControlKind::RichText{}, doc::ControlLock::ContentLocked);
  // This lock holds the control itself in place but leaves its contents open, so typing passes;
  // `ContentLocked` is the one that refuses it.
  const doc::ContentControl fixed = control(doc::ControlKind::RichText{}, doc::ControlLock::SdtLocked);
  const std::string read_only = "not available: text.insert: the document is protected (read only)";
  struct Case {
    doc::ContentControl control;
    uint64_t a, f;
    std::string_view id;
    std::string want;
  };
  // Both ends of a selection must lie in the control: 0 to 5 ends inside but starts before it and
  // is refused. The ends may come in either order, as 5 to 4 shows. A new paragraph is refused
  // even inside an open control.
  const std::vector<Case> cases = {
      {open, 5, 5, "text.insert", "a#bxc#d"},
      {fixed, 4, 4, "text.insert", "a#xbc#d"},
      {open, 4, 5, "text.delete", "a#c#d"},
      {open, 5, 4, "text.backspace", "a#c#d"},
      {open, 0, 0, "text.insert", read_only},
      {open, 9, 10, "text.delete", "not available: text.delete: the document is protected (read only)"},
      {open, 0, 5, "text.insert", read_only},
      {locked, 5, 5, "text.insert", read_only},
      {open, 5, 5, "text.newParagraph", "not available: text.newParagraph: the document is protected (read only)"},
  };
  for (const Case& c : cases) {
    Session s = form("a[bc]d", {c.control});
    select(s, 0, c.a, 0, c.f);
    auto r = s.run(c.id, params(R"({"text":"x"})"));
    EXPECT_EQ(r ? texts(s) : r.error().to_string(), c.want) << c.id << " " << c.a << "-" << c.f;
  }
}

TEST(ProtectMend, FormCheckBoxesToggleUnlessLocked) {
  Session s = form("Agree: [\u2610]", {control(doc::ControlKind::CheckBox{})});
  // "Agree: " takes 7 bytes and the start anchor 3, so 10 is just before the box.
  select(s, 0, 10, 0, 10);
  ASSERT_TRUE(s.run("developer.toggleCheckBox", params("{}")));
  EXPECT_EQ(texts(s), "Agree: #\u2612#");

  Session l = form("Agree: [\u2610]", {control(doc::ControlKind::CheckBox{}, doc::ControlLock::ContentLocked)});
  select(l, 0, 10, 0, 10);
  EXPECT_FALSE(l.run("developer.toggleCheckBox", params("{}")));
  EXPECT_EQ(texts(l), "Agree: #\u2610#");
}

// Random documents with regions and random edits: the shortcut over shared
// blocks always answers as the full comparison does.
TEST(ProtectMend, ShortcutAgreesWithFullComparison) {
  // A fixed seed gives the same documents and edits on each run, so a failure can be repeated.
  std::mt19937 rng(108);
  const auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  // Some shapes open a range without closing it, or close one they never opened. Put together at
  // random they make regions over several paragraphs, such as "<1open" closed further on by
  // "x>1y".
  const std::vector<std::string_view> shapes = {"plain text", "a<0bc>0d", "<1open", "x>1y", "(2ann>2", "e<3f", "g>3h",
                                                "", "more words here"};
  size_t equal = 0;
  size_t differ = 0;
  size_t proved = 0;
  for (int round = 0; round < 400; ++round) {
    doc::Document before;
    before.body.clear();
    // Some documents span several chunks of the block list, whose checked
    // marks let the walks step over blocks without objects.
    const size_t count = round % 8 == 0 ? 600 + pick(600) : 3 + pick(40);
    for (size_t i = 0; i < count; ++i) before.body.push_back(doc::para_block(para_of(shapes[pick(shapes.size())])));
    if (pick(3) == 0) {
      (void)before.add_part(doc::PartKind::Footer, {});
      before.parts.mut().begin()->second.blocks.push_back(doc::para_block(para_of(shapes[pick(shapes.size())])));
    }
    before.ensure_nonempty();
    // Blocks that no edit touches stay shared between the two copies, which is what the shortcut
    // builds on.
    doc::Document after = before;
    const size_t edits = 1 + pick(3);
    for (size_t e = 0; e < edits; ++e) {
      // There are at least 3 paragraphs and at most 3 edits, so one is left to pick even if the
      // first two edits each remove one.
      const uint32_t block = static_cast<uint32_t>(pick(after.body.size()));
      const doc::Paragraph* para = after.body[block]->para();
      // A random byte offset can fall inside a character or an anchor; `clamp` moves it to a valid
      // place.
      const uint64_t off = para->clamp(pick(para->text.size() + 1));
      const doc::Pos at = doc::Pos::body(block, off);
      switch (pick(6)) {
        case 0: (void)after.insert_text(at, "z", doc::CharProps{}); break;
        case 1: (void)after.delete_range(at, doc::Pos::body(block, para->clamp(off + 1 + pick(4)))); break;
        case 2: (void)after.split_paragraph(at); break;
        case 3: {
          doc::CharProps bold;
          bold.bold = true;
          (void)after.insert_text(at, "B", bold);
          break;
        }
        case 4: (void)after.remove_block(doc::StoryRef::body(), doc::Path({block})); break;
        case 5: (void)after.format_paragraphs(at, at, [](doc::ParaProps& p) { p.keep_next = true; }); break;
      }
    }
    // Ann may also edit the range in "(2ann>2", so the same two documents can give her another
    // answer than Bo.
    for (std::string_view user : {"Bo", "Ann"}) {
      const bool full = protect::outside_unchanged_full(before, after, user, protect::Scope::Regions);
      EXPECT_EQ(protect::outside_unchanged(before, after, user, protect::Scope::Regions), full) << round << user;
      // A yes from the shortcut is a proof. A no only means undecided, and says nothing about
      // whether the documents differ.
      const bool proven = protect::shortcut_proves_unchanged(before, after, user, protect::Scope::Regions);
      // The shortcut never proves what isn't so.
      EXPECT_TRUE(!proven || full) << round << user;
      (full ? equal : differ) += 1;
      proved += proven;
    }
  }
  // Both answers came up, and the shortcut settled most equal ones itself.
  EXPECT_GT(equal, 50u);
  EXPECT_GT(differ, 50u);
  // More than three quarters of the equal answers, written without a division. With 100 equal
  // answers the shortcut must have proved at least 76.
  EXPECT_GT(proved * 4, equal * 3);
}

}  // namespace
}  // namespace brivel::engine
